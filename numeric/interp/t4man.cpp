// TILE4 store management: the window, the empty point set, point location and heap compaction.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tile4.h"

namespace tile4 {

// Keeps the store in which the tessellation lives. Half-planes a*x + b*y + c <= 0 bound the
// window; Tile4Window puts the effective ones at the bottom of the heap and sets LBASE, which
// Tile4Clear then needs to empty the store above them. A positive code is a data point, whose
// neighbour list is a heap block found through LPT; a negative code is a window side, whose list
// is a ring in SideLists. Tile4Inside, Tile4Nearest and Tile4Offset only read this state, while
// Tile4Collect moves the blocks.
int Tile4Box(float* CN, int NCN, float XMIN, float XMAX, float YMIN, float YMAX)
{
    if (NCN < 4) return kUnbounded;
    if (!(XMAX > XMIN && YMAX > YMIN)) return kEmptyWindow;
    auto set = [CN](int j, float a, float b, float c) {
        CN[(j - 1) * 3] = a;
        CN[(j - 1) * 3 + 1] = b;
        CN[(j - 1) * 3 + 2] = c;
    };
    set(1, 1.0f, 0.0f, -XMAX);
    set(2, 0.0f, -1.0f, YMIN);
    set(3, -1.0f, 0.0f, XMIN);
    set(4, 0.0f, 1.0f, -YMAX);
    // Spare slots repeat side 1 further out, so Tile4Window drops them as redundant instead of
    // rejecting a zero normal.
    const float beyond = -(XMAX + 1.0f);
    for (int j = 5; j <= NCN; ++j) set(j, 1.0f, 0.0f, beyond);
    return kOk;
}

void Tile4Cross(float A1, float B1, float C1, float A2, float B2, float C2, float& T, int& SENSE)
{
    const float d1 = A2 * B1;
    const float d2 = B2 * A1;
    const float D = d1 - d2;
    const float dot = A2 * A1 + B2 * B1;
    const float len = A1 * A1 + B1 * B1;
    const float num = dot * C1;
    const float q = num / len;
    T = q - C2;
    if (D < 0.0f) {
        SENSE = -1;
    } else if (D > 0.0f) {
        SENSE = 1;
    } else {
        SENSE = 0;
        return;
    }
    T = T / D;
}

namespace {
// The projection ratio of constraint K's normal on constraint J's.
float NormalRatio(const Store& s, int J, int K)
{
    const float dot = s.cn(1, K) * s.cn(1, J) + s.cn(2, K) * s.cn(2, J);
    const float len = s.cn(1, J) * s.cn(1, J) + s.cn(2, J) * s.cn(2, J);
    return dot / len;
}

void Cross(const Store& s, int line1, int line2, float& T, int& SENSE)
{
    Tile4Cross(s.cn(1, line1), s.cn(2, line1), s.cn(3, line1), s.cn(1, line2), s.cn(2, line2), s.cn(3, line2), T,
               SENSE);
}
}  // namespace

// Finds one constraint that really bounds the window, then goes from corner to corner until that
// side comes up again. heap(2) receives the number of sides and heap(3) onwards their negated
// numbers: a box gives 4, then -1, -2, -3, -4, with LBASE 7. LCN ends as 1 for a side, and as -1
// or 0 for a constraint that is none.
int Tile4Window(Store& s)
{
    if (s.LTOP < 5) return kHeapFull;
    if (s.NCN < 2) return kUnbounded;
    for (int j = 1; j <= s.NCN; ++j) {
        s.lcn(j) = 0;
        if (s.cn(1, j) == 0.0f && s.cn(2, j) == 0.0f) return kDudConstraint;
    }
    s.LBASE = 3;
    int decided = 0;

    // The first side: a constraint whose segment on the window has positive length.
    int first = 0, next = 0;
    for (int J = 1; J <= s.NCN && first == 0; ++J) {
        if (s.lcn(J) != 0) continue;
        bool haveLower = false, haveUpper = false, redundant = false;
        float lower = 0.0f, upper = 0.0f;
        int upperK = 0;
        for (int K = 1; K <= s.NCN; ++K) {
            if (K == J || s.lcn(K) != 0) continue;
            float T;
            int sense;
            Cross(s, J, K, T, sense);
            if (sense == -1) {
                if (!haveLower || T > lower) lower = T;
                haveLower = true;
            } else if (sense == 1) {
                if (!haveUpper || T < upper) {
                    upper = T;
                    upperK = K;
                }
                haveUpper = true;
            } else {
                const float R = NormalRatio(s, J, K);
                // Line J lies on or beyond line K. If they face opposite ways, no interior is
                // left; if they face the same way, K already bounds all that J would, so J is
                // dropped.
                if (T <= 0.0f) {
                    if (R < 0.0f) return kEmptyWindow;
                    if (R == 0.0f) return kDudConstraint;
                    if (R > 0.0f) {
                        redundant = true;
                        break;
                    }
                } else {
                    if (R == 0.0f) return kDudConstraint;
                    if (R > 0.0f) s.lcn(K) = -1;
                }
            }
        }
        if (!redundant) {
            if (!haveLower || !haveUpper) return kUnbounded;
            if (lower < upper) {
                first = J;
                next = upperK;
                break;
            }
        }
        s.lcn(J) = -1;
        ++decided;
    }
    if (first == 0) return kEmptyWindow;

    // Walk around the window.
    int J = first;
    for (;;) {
        s.heap(s.LBASE) = -J;
        s.lcn(J) = 1;
        ++s.LBASE;
        if (s.LBASE > s.LTOP) return kHeapFull;
        // The next side is not counted yet, so a consistent walk stays below NCN; the test also
        // keeps the loop finite.
        if (++decided >= s.NCN) return kCheckWalkLength;

        float start;
        int sense;
        Cross(s, next, J, start, sense);
        if (sense != -1) return kCheckWindowStart;

        bool haveCandidate = false;
        float best = 0.0f;
        int candidate = 0;
        for (int K = 1; K <= s.NCN; ++K) {
            // The first side is already marked 1 but must stay eligible, since meeting it again is
            // what closes the window.
            if (K == next || !(K == first || s.lcn(K) == 0)) continue;
            float T;
            Cross(s, next, K, T, sense);
            if (sense == -1) {
                // A constraint that begins after the start would cut off the corner just reached,
                // contradicting the choice of next.
                if (K != first && T > start) return kCheckWindowOrder;
            } else if (sense == 0) {
                const float R = NormalRatio(s, next, K);
                if (T <= 0.0f) {
                    if (R < 0.0f) return kEmptyWindow;
                    if (R == 0.0f) return kDudConstraint;
                    return kCheckWindowOrder;
                }
                if (R == 0.0f) return kDudConstraint;
            } else {
                if (!haveCandidate || T < best) {
                    best = T;
                    candidate = K;
                }
                haveCandidate = true;
            }
        }
        if (!haveCandidate) return kUnbounded;
        if (candidate == first) {
            s.heap(s.LBASE) = -next;
            s.lcn(next) = 1;
            ++s.LBASE;
            if (s.LBASE > s.LTOP) return kHeapFull;
            s.heap(2) = s.LBASE - 3;
            return kOk;
        }
        J = next;
        next = candidate;
    }
}

void SideLists::Reset(int sides)
{
    pool_.assign(1, Entry{});
    free_.clear();
    sides_.assign(std::size_t(sides) + 1, Side{});
}

int SideLists::Find(int side, int code) const
{
    const Side& c = sides_[std::size_t(side)];
    const auto it = c.where.find(code);
    if (it == c.where.end()) return 0;
    if (it->second.count == 1) return it->second.entry;
    for (int e = c.first, k = 0; k < c.size; e = Next(e), ++k)
        if (Code(e) == code) return e;
    return 0;
}

// Links the code after entry e, or at the tail when e is 0: the entry before the first is the
// ring's last, so 5, 8 becomes 5, 8, 9.
int SideLists::InsertAfter(int side, int e, int code)
{
    Side& c = sides_[std::size_t(side)];
    int n;
    if (!free_.empty()) {
        n = free_.back();
        free_.pop_back();
    } else {
        n = int(pool_.size());
        pool_.emplace_back();
    }
    // Taken only now, because growing the pool above may move its entries.
    Entry& x = pool_[std::size_t(n)];
    x.code = code;
    if (c.size == 0) {
        x.next = x.prev = n;
        c.first = n;
    } else {
        const int after = e ? e : Prev(c.first);
        x.prev = after;
        x.next = Next(after);
        pool_[std::size_t(x.next)].prev = n;
        pool_[std::size_t(after)].next = n;
    }
    ++c.size;
    Place& p = c.where[code];
    if (p.count++ == 0) p.entry = n;
    return n;
}

// Drops the entries strictly between from and to, going forward round the ring. Both ends stay, so
// the list cannot become empty here.
void SideLists::RemoveBetween(int side, int from, int to)
{
    Side& c = sides_[std::size_t(side)];
    for (int e = Next(from); e != to;) {
        const int next = Next(e);
        const int code = Code(e);
        pool_[std::size_t(Prev(e))].next = next;
        pool_[std::size_t(next)].prev = Prev(e);
        if (c.first == e) c.first = next;
        --c.size;
        free_.push_back(e);
        const auto it = c.where.find(code);
        if (--it->second.count == 0) {
            c.where.erase(it);
        } else if (it->second.entry == e) {
            // A code listed twice (only degenerate windows do that): the index points at another of its entries.
            for (int f = next;; f = Next(f))
                if (Code(f) == code) {
                    it->second.entry = f;
                    break;
                }
        }
        e = next;
    }
}

std::vector<int> SideLists::List(int side) const
{
    std::vector<int> l;
    const Side& c = sides_[std::size_t(side)];
    for (int e = c.first, k = 0; k < c.size; e = Next(e), ++k) l.push_back(Code(e));
    return l;
}

std::vector<int> Tile4List(const Store& s, int c)
{
    if (c < 0) return s.SIDES.List(-c);
    const int a = s.lpt(c);
    return std::vector<int>(&s.heap(a + 2), &s.heap(a + 2) + s.heap(a + 1));
}

void Tile4Clear(Store& s)
{
    // A value below 1 marks a point without a block, which Tile4Nearest refuses as a start. The
    // negated links chain the points in order from NFREE: three points give -2, -3, -4.
    for (int i = 1; i <= s.NPT; ++i) s.lpt(i) = -(i + 1);
    s.NFREE = 1;
    s.NSTART = 0;
    s.NACPT = 0;
    s.LFREE = s.LBASE;
    s.NGCOL = 0;
    s.LDEAD = kNoneDead;
    s.SIDES.Reset(s.NCN);
}

// Distances are negative inside, so the largest belongs to the nearest side. In a window 0..100,
// (30, 60) has -70, -60, -30 and -40, giving DMAX = -30 and JNEAR = -3.
int Tile4Inside(const Store& s, float X, float Y, int& JNEAR, float& DMAX)
{
    bool any = false;
    DMAX = 0.0f;
    JNEAR = 0;
    for (int j = 1; j <= s.NCN; ++j) {
        if (s.lcn(j) <= 0) continue;
        const float a = s.cn(1, j), b = s.cn(2, j), c = s.cn(3, j);
        const float ax = a * X;
        const float num = ax + c + b * Y;
        const float len = std::sqrt(a * a + b * b);
        const float d = num / len;
        if (!any || d > DMAX) {
            DMAX = d;
            JNEAR = -j;
            any = true;
        }
    }
    const float limit = s.EPSW > 0.0f ? -s.EPSW : 0.0f;
    // A point is inside only when it is strictly nearer the inside than the limit (a NaN position is not).
    return DMAX < limit ? kOk : kOutside;
}

// Steps to the first neighbour found nearer, not the nearest one, until none is nearer. In a
// Delaunay tessellation that point is the nearest of all, and the strict decrease of DSQ rules out
// cycles. NEAR is set for kCoincident too.
int Tile4Nearest(const Store& s, int start, float eps, float X, float Y, int& NEAR, float& DSQ)
{
    if (start < 1 || start > s.NPT || s.lpt(start) < 1) return kBadStart;
    int C = start;
    auto dist = [&](int i) {
        const float dx = X - s.pt(1, i);
        const float dy = Y - s.pt(2, i);
        return dx * dx + dy * dy;
    };
    DSQ = dist(C);
    for (;;) {
        const int A = s.lpt(C);
        const int n = s.heap(A + 1);
        int closer = 0;
        for (int k = 0; k < n; ++k) {
            const int e = s.heap(A + 2 + k);
            if (e <= 0) continue;
            const float d = dist(e);
            if (d < DSQ) {
                closer = e;
                DSQ = d;
                break;
            }
        }
        if (closer == 0) break;
        C = closer;
    }
    NEAR = C;
    // Squares are compared, so points within 2 * eps coincide: eps 1e-5 gives a limit of 4e-10.
    const float limit = eps > 0.0f ? 4.0f * eps * eps : 0.0f;
    return DSQ <= limit ? kCoincident : kOk;
}

// Slides live blocks down over dead ones, whose owner cell is 0, keeping their order. With 5 dead
// cells at 7 and a live block of 6 cells at 12, LFREE falls from 18 to 13. Block addresses read
// before the call may be stale after it.
void Tile4Collect(Store& s)
{
    if (s.LFREE == s.LBASE) return;
    // Blocks below the first one freed are all live: they would stay where they are.
    const int first = s.LDEAD >= s.LBASE ? s.LDEAD : s.LBASE;
    s.LDEAD = kNoneDead;
    if (first >= s.LFREE) return;
    int to = first;
    int from = first;
    while (from < s.LFREE) {
        if (s.heap(from) == 0) {
            from += s.heap(from + 1) + 2;
            continue;
        }
        // A run of live blocks moves down as one.
        const int run = from;
        // LPT is set while the headers are still at their old addresses, because the move may
        // overwrite them.
        for (; from < s.LFREE && s.heap(from) != 0; from += s.heap(from + 1) + 2)
            s.lpt(s.heap(from)) = to + (from - run);
        if (to != run) std::memmove(&s.heap(to), &s.heap(run), std::size_t(from - run) * sizeof(int));
        to += from - run;
    }
    s.LFREE = to;
}

// For a side, the offset leads to the mirror image of (X, Y): with x <= 100 and (70, 40), num =
// -30 and t = -60, so the offset is (60, 0). ierr is written only for K = 0, so the caller must
// set it beforehand.
void Tile4Offset(const Store& s, float X, float Y, int K, float& DX, float& DY, int& ierr)
{
    if (K > 0) {
        DX = s.pt(1, K) - X;
        DY = s.pt(2, K) - Y;
        return;
    }
    if (K == 0) {
        ierr = kCheckOffsetZero;
        return;
    }
    const int j = -K;
    const float a = s.cn(1, j), b = s.cn(2, j), c = s.cn(3, j);
    const float yb = Y * b;
    const float num = yb + X * a + c;
    const float len = b * b + a * a;
    const float t = 2.0f * num / len;
    DX = -a * t;
    DY = -b * t;
}

void WalkHint::Setup(float xmin, float xmax, float ymin, float ymax, int npt)
{
    const double cellsWanted = std::max(1.0, npt / 2.0);
    const double w = std::max(1e-30, double(xmax) - xmin), h = std::max(1e-30, double(ymax) - ymin);
    double side = std::sqrt(w * h / cellsWanted);
    // Aims at two points per cell: 200 points in a 100 by 100 window give side 10, so 10 by 10
    // cells. The scales below use the rounded counts, so the cells still span the window.
    nx = int(std::clamp(w / side, 1.0, 16384.0));
    ny = int(std::clamp(h / side, 1.0, 16384.0));
    x0 = xmin;
    y0 = ymin;
    sx = float(nx / w);
    sy = float(ny / h);
    cells.assign(std::size_t(nx) * ny, 0);
    last = 0;
}

int WalkHint::Cell(float x, float y) const
{
    const float fx = (x - x0) * sx, fy = (y - y0) * sy;
    // The window's upper edge falls into the last cell, and a NaN or a position below the window
    // into the first.
    const int ix = fx >= 0.0f ? std::min(nx - 1, int(fx)) : 0;
    const int iy = fy >= 0.0f ? std::min(ny - 1, int(fy)) : 0;
    return iy * nx + ix;
}

int WalkHint::Find(float x, float y) const
{
    if (cells.empty()) return last;
    const int c = Cell(x, y);
    return cells[c] ? cells[c] : last;
}

void WalkHint::Note(float x, float y, int point)
{
    last = point;
    if (!cells.empty()) cells[Cell(x, y)] = point;
}

}  // namespace tile4
