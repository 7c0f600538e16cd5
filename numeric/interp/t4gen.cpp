// TILE4 construction: incremental insertion of points (walk to the nearest accepted point, then carve the new
// tile out of its neighbours' tiles) and the build of a whole store.
#include <algorithm>
#include <new>
#include <vector>

#include "t4cycle.h"
#include "tile4.h"

namespace tile4 {

namespace {
// The nearest-point walk of an insertion. With a hint, the walk starts near (X, Y); its result is taken only
// when every point neighbour of the point it reached is clearly farther away, which makes the nearest point
// unique, so the walk from NSTART ends at the same point. Otherwise the walk runs from NSTART.
int Locate(const Store& s, float X, float Y, int& N0, const WalkHint* hint)
{
    float dsq;
    if (hint) {
        const int h = hint->Find(X, Y);
        if (h > 0 && s.lpt(h) > 0) {
            int st = Tile4Nearest(s, h, s.EPS, X, Y, N0, dsq);
            if (st == kOk) {
                // The slack of 1/1024 absorbs float rounding: with dsq = 4 the margin is
                // 4.00390625, so a neighbour at squared distance 4.002 counts as a possible tie
                // and the walk is repeated from NSTART. The negated test below makes a NaN
                // distance count as not clear too.
                const float margin = dsq + dsq * (1.0f / 1024.0f);
                const int A = s.lpt(N0);
                const int n = s.heap(A + 1);
                bool clear = dsq > 0.0f;
                for (int k = 0; k < n && clear; ++k) {
                    const int e = s.heap(A + 2 + k);
                    if (e <= 0) continue;
                    const float dx = X - s.pt(1, e), dy = Y - s.pt(2, e);
                    if (!(dx * dx + dy * dy > margin)) clear = false;
                }
                if (clear) return kOk;
            }
        }
    }
    return Tile4Nearest(s, s.NSTART, s.EPS, X, Y, N0, dsq);
}
}  // namespace

// A point is its own reference; a side's is the mirror image of (X, Y) in the line a x + b y + c =
// 0. For the line x = 1 (a = 1, b = 0, c = -1) and the point (3, 2), num is 2 and t is 4, which
// gives (-1, 2).
void Tile4Reference(const Store& s, int C, float X, float Y, float& QX, float& QY)
{
    if (C > 0) {
        QX = s.pt(1, C);
        QY = s.pt(2, C);
        return;
    }
    const int j = -C;
    const float a = s.cn(1, j), b = s.cn(2, j), c = s.cn(3, j);
    const float num = a * X + b * Y + c;
    const float t = 2.0f * num / (a * a + b * b);
    QX = X - t * a;
    QY = Y - t * b;
}

// Picks the entry of N0's list with the smallest V among those of sense 1, where the walk around
// the new tile goes first. The status is kOk even when no entry qualifies; choice is then 0, which
// the caller has to test.
int Tile4FirstNeighbour(const Store& s, float X, float Y, int N0, int& choice, bool& tie)
{
    choice = 0;
    tie = false;
    const float QX = s.pt(1, N0), QY = s.pt(2, N0);
    const int A = s.lpt(N0);
    const int n = s.heap(A + 1);
    float cv = 0.0f;
    int cidx = 0;
    for (int k = 1; k <= n; ++k) {
        const int e = s.heap(A + 1 + k);
        float V;
        int sense;
        if (const int st = Tile4Bisect(s, X, Y, QX, QY, e, V, sense); st != kOk) return st;
        if (sense != 1) continue;
        if (choice == 0) {
            choice = e, cv = V, cidx = k, tie = false;
            continue;
        }
        const float diff = cv - V;
        if (diff > 0.0f) {
            choice = e, cv = V, cidx = k, tie = false;
        } else if (diff == 0.0f) {
            // Of two entries that tie, the one earlier in the cyclic order: the last one when the first ties.
            tie = true;
            // With n = 5, a tie of entries 2 and 3 keeps 2, but a tie of 1 and 5 moves to 5, which
            // comes just before 1 in the cycle.
            if (k == n && cidx == 1) choice = e, cidx = k;
        }
    }
    return kOk;
}

// Takes a free location, walks once around the new tile rewriting the list of each neighbour it
// meets, and stores the new point's own list last. NEW is the new index on success; when the
// search for the nearest point ends in another status, it is the point that search gave, so a
// caller learns which point coincides.
int Tile4Add(Store& s, float X, float Y, int& NEW, WalkHint* hint)
{
    int jnear;
    float dmax;
    int st = Tile4Inside(s, X, Y, jnear, dmax);
    NEW = jnear;
    if (st != kOk) return st;

    const int NB = s.nb();
    if (s.NACPT < 1) {
        if (s.NFREE > s.NPT) return kNoFreeLocation;
        NEW = s.NFREE;
        // Free locations are chained through lpt by negated indices: lpt(4) = -7 makes 7 the next
        // head. A head beyond NPT means none is left.
        s.NFREE = -s.lpt(NEW);
        s.pt(1, NEW) = X;
        s.pt(2, NEW) = Y;
        s.NACPT = 1;
        if (s.LTOP < 6 * NB + s.LFREE + 1) return kHeapFull;
        int A = s.LFREE;
        s.heap(A) = NEW;
        s.heap(A + 1) = NB;
        for (int k = 0; k < NB; ++k) s.heap(A + 2 + k) = s.heap(2 + NB - k);
        s.lpt(NEW) = A;
        A += NB + 2;
        auto side = [&](int m) {  // the side at boundary position m (cyclic)
            m = ((m - 1) % NB + NB) % NB + 1;
            return s.heap(2 + m);
        };
        for (int m = 1; m <= NB; ++m) {
            const int j = -side(m);
            s.SIDES.InsertAfter(j, 0, side(m - 1));
            s.SIDES.InsertAfter(j, 0, NEW);
            s.SIDES.InsertAfter(j, 0, side(m + 1));
        }
        s.LFREE = A;
        s.NSTART = NEW;
        if (hint) hint->Note(X, Y, NEW);
        return kOk;
    }

    int N0 = 0;
    st = Locate(s, X, Y, N0, hint);
    NEW = N0;
    if (st != kOk) return st;
    if (s.NFREE > s.NPT) return kNoFreeLocation;
    NEW = s.NFREE;
    s.NFREE = -s.lpt(NEW);
    s.pt(1, NEW) = X;
    s.pt(2, NEW) = Y;
    ++s.NACPT;

    int choice = 0;
    bool tie = false;
    if ((st = Tile4FirstNeighbour(s, X, Y, N0, choice, tie)) != kOk) return st;

    // Walk around the new tile, rewriting each neighbour's list.
    int S = s.LTOP;
    // N0 is the first PREV, but its own list is rewritten last, when the walk comes back to it and
    // stops. The neighbours are stacked downwards from LTOP with S as the next free cell, so room
    // is measured up to S.
    int C = N0;
    for (;;) {
        const int PREV = C;
        C = choice;
        const bool TIE = tie;
        if (C == 0) return kCheckNoFirstNeighbour;
        float QX, QY;
        Tile4Reference(s, C, X, Y, QX, QY);
        if (C > 0) {
            if (s.LFREE + 5 > S) {
                Tile4Collect(s);
                ++s.NGCOL;
                if (s.LFREE + 5 > S) return kHeapFull;
            }
            int old = s.block(C);
            const int n = s.heap(old + 1);
            Crossing k;
            if ((st = CrossTile<true>(s, HeapCycle{s, old}, PREV, TIE, X, Y, QX, QY, choice, tie, k)) != kOk) return st;
            // C's new list: NEW, the next neighbour (unless it tied), then the entries from stopIdx to stopPos.
            const int kept = (k.stopPos - k.stopIdx + n) % n + 1;
            // With n = 6, stopIdx = 5 and stopPos = 2, kept is (2 - 5 + 6) % 6 + 1 = 4: entries 5,
            // 6, 1 and 2. Without a tie m is 6 and fills the old block exactly. With a tie m is 5,
            // and the single spare cell cannot hold the two-cell header of a dead block, so the
            // list moves to the free end.
            const int m = (k.tieStop ? 1 : 2) + kept;
            if (m == n || m + 2 <= n) {
                // It fits the old block: written over it, the rest of the block left as a dead one.
                int local[64];
                // The list is put together aside because the kept entries lie in the same cells it
                // will overwrite.
                std::vector<int> wide;
                int* list = local;
                if (m > 64) {
                    wide.resize(std::size_t(m));
                    list = wide.data();
                }
                int w = 0;
                list[w++] = NEW;
                if (!k.tieStop) list[w++] = choice;
                for (int e = k.stopIdx;; e = e == n ? 1 : e + 1) {
                    list[w++] = s.heap(old + 1 + e);
                    if (e == k.stopPos) break;
                }
                for (int i = 0; i < m; ++i) s.heap(old + 2 + i) = list[i];
                s.heap(old + 1) = m;
                if (m < n) {
                    // A dead block has owner 0 and its own length. With n = 8 and m = 5, rest is
                    // old + 7 and the length is 1, so 7 live and 3 dead cells fill the old block's
                    // 10.
                    const int rest = old + 2 + m;
                    s.heap(rest) = 0;
                    s.heap(rest + 1) = n - m - 2;
                    if (s.LDEAD != 0 && rest < s.LDEAD) s.LDEAD = rest;
                }
            } else {
                if (s.LFREE + n + 5 > S) {
                    Tile4Collect(s);
                    ++s.NGCOL;
                    if (s.LFREE + n + 5 > S) return kHeapFull;
                    old = s.block(C);
                }
                // This changes the owner cell only, so the entries can still be copied below,
                // provided no collection comes in between.
                s.heap(old) = 0;
                if (s.LDEAD != 0 && old < s.LDEAD) s.LDEAD = old;
                const int B = s.LFREE;
                s.heap(B) = C;
                s.heap(B + 1) = m;
                s.heap(B + 2) = NEW;
                s.LFREE = B + 3;
                if (!k.tieStop) s.heap(s.LFREE++) = choice;
                for (int e = k.stopIdx;; e = e == n ? 1 : e + 1) {
                    s.heap(s.LFREE++) = s.heap(old + 1 + e);
                    if (e == k.stopPos) break;
                }
                s.lpt(C) = B;
            }
        } else {
            // A side's list: the same new list (NEW, the next neighbour, then the entries kept), spliced in place.
            if (s.LFREE + 5 > S) {
                Tile4Collect(s);
                ++s.NGCOL;
                if (s.LFREE + 5 > S) return kHeapFull;
            }
            SideLists& L = s.SIDES;
            const int side = -C;
            Crossing k;
            if ((st = CrossTile<true>(s, SideCycle{L, side}, PREV, TIE, X, Y, QX, QY, choice, tie, k)) != kOk)
                return st;
            L.RemoveBetween(side, k.stopPos, k.stopIdx);
            const int e = L.InsertAfter(side, k.stopPos, NEW);
            if (!k.tieStop) L.InsertAfter(side, e, choice);
            L.SetFirst(side, e);
        }
        s.heap(S) = C;
        --S;
        if (C == N0) break;
    }

    const int A = s.LFREE;
    const int count = s.LTOP - S;
    s.heap(A) = NEW;
    s.heap(A + 1) = count;
    // The stack grew downwards, so reading it upwards reverses the walk: neighbours visited as 7,
    // -2, 4 are stored as 4, -2, 7, with N0 first.
    for (int k = 0; k < count; ++k) s.heap(A + 2 + k) = s.heap(S + 1 + k);
    s.lpt(NEW) = A;
    s.LFREE = A + 2 + count;
    if (hint) hint->Note(X, Y, NEW);
    return kOk;
}

// Finds the accepted point nearest to the mean of all accepted points. The tolerance passed is 0,
// and a mean that falls on a point is a success, not a refusal.
int Tile4Restart(const Store& s, float& XC, float& YC, int& NEAR)
{
    if (s.NACPT < 1) return kOutside;
    float sx = 0.0f, sy = 0.0f;
    for (int i = 1; i <= s.NPT; ++i) {
        if (s.lpt(i) <= 0) continue;
        sx += s.pt(1, i);
        sy += s.pt(2, i);
    }
    XC = sx / float(s.NACPT);
    YC = sy / float(s.NACPT);
    float dsq;
    const int st = Tile4Nearest(s, s.NSTART, 0.0f, XC, YC, NEAR, dsq);
    return st == kCoincident ? kOk : st;
}

namespace {
int Build(Store& s, WalkHint* hint)
{
    int st = Tile4Window(s);
    if (st != kOk) return st;
    // Read before the first insertion sets NSTART. A negative value asks that each walk start at
    // the point accepted last.
    const bool follow = s.NSTART < 0;
    Tile4Clear(s);
    int P = 2;
    int W = 0;
    for (int I = 1; I <= s.NPT; ++I) {
        const float X = s.pt(1, I), Y = s.pt(2, I);
        int NEW = 0;
        st = Tile4Add(s, X, Y, NEW, hint);
        if (st == kOk) {
            if (follow) {
                s.NSTART = NEW;
            } else if (s.NACPT >= P) {
                // The start is moved back to the middle after 2, 4, 8, ... accepted points, so 100
                // points cost six restarts.
                P *= 2;
                float xc, yc;
                int near = 0;
                const int rs = Tile4Restart(s, xc, yc, near);
                if (rs == kOutside) return kCheckRestartOutside;
                if (rs == kBadStart) return kCheckRestartStart;
                s.NSTART = near;
            }
        } else if (st == kOutside || st == kCoincident) {
            if (st == kOutside)
                W = kOutside;
            else if (W == 0)
                W = kCoincident;
            const int t = -s.lpt(s.NPT);
            s.lpt(s.NPT) = -I;
            s.NFREE = -s.lpt(I);
            s.lpt(I) = -t;
        } else {
            return st;
        }
    }
    Tile4Collect(s);
    return W;
}
}  // namespace

int Tile4Build(Store& s, WalkHint* hint)
{
    if (s.NCN < 1 || s.NPT < 1 || s.LTOP < 1) return kCheckBuildArgs;
    try {
        return Build(s, hint);
    } catch (const std::bad_alloc&) {
        return kAllocationFailed;  // the sides' lists could not grow
    }
}

}  // namespace tile4
