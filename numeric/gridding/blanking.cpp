// The grid nodes that have data near them: the plain search over a list of nodes, and the search over a
// regular grid by recursive subdivision, whole or in tiles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "kv/gridding/blanking.h"
#include "kv/user_messages.h"

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

double Distance(const Point_dbl& a, double x, double y)
{
    const double dx = a.x - x, dy = a.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

// ---------------------------------------------------------------------------------------------------------
// Plain search

// Answers "the first data point, in data order, strictly closer than r to (x, y)" from square buckets of at
// least r, each holding its points in data order; only the buckets that the circle can reach are read.
class FirstPointIndex {
public:
    FirstPointIndex(const std::vector<Point_dbl>& data, const std::vector<Point_dbl>& nodes, double r) : r_(r)
    {
        // The reach of the nodes: a point farther than r outside their box can never be near one of them.
        double nx0 = std::numeric_limits<double>::infinity(), ny0 = nx0, nx1 = -nx0, ny1 = -nx0;
        for (const Point_dbl& p : nodes)
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                nx0 = std::min(nx0, p.x), nx1 = std::max(nx1, p.x);
                ny0 = std::min(ny0, p.y), ny1 = std::max(ny1, p.y);
            }
        if (!(nx0 <= nx1)) return;
        const double magnitude = std::max({std::fabs(nx0), std::fabs(nx1), std::fabs(ny0), std::fabs(ny1)}) + r;
        const double margin = r + 16 * kEps * magnitude;
        nx0 -= margin, nx1 += margin, ny0 -= margin, ny1 += margin;

        std::vector<std::uint32_t> kept;
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        for (std::size_t i = 0; i < data.size(); ++i) {
            const Point_dbl& p = data[i];
            if (!(p.x >= nx0 && p.x <= nx1 && p.y >= ny0 && p.y <= ny1)) continue;  // also drops NaN
            kept.push_back(static_cast<std::uint32_t>(i));
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        if (kept.empty()) return;

        // Buckets of side r, made coarser until there are at most about two per kept point.
        ox_ = x0;
        oy_ = y0;
        const double cap = std::max(1024.0, 2.0 * static_cast<double>(kept.size()));
        double c = r;
        const auto buckets = [&](double side) {
            return (std::floor((x1 - x0) / side) + 1) * (std::floor((y1 - y0) / side) + 1);
        };
        while (!(buckets(c) <= cap)) c *= 2;
        cell_ = c;
        nbx_ = static_cast<long long>(std::floor((x1 - x0) / c)) + 1;
        nby_ = static_cast<long long>(std::floor((y1 - y0) / c)) + 1;
        slack_ = 16 * kEps * (std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)}) + r) / c;

        // Counting sort by bucket keeps data order within every bucket.
        start_.assign(static_cast<std::size_t>(nbx_ * nby_) + 1, 0);
        std::vector<std::uint32_t> key(kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const Point_dbl& p = data[kept[k]];
            key[k] = static_cast<std::uint32_t>(Bucket(p.y, oy_, nby_) * nbx_ + Bucket(p.x, ox_, nbx_));
            ++start_[key[k] + 1];
        }
        for (std::size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
        entries_.resize(kept.size());
        std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const Point_dbl& p = data[kept[k]];
            entries_[fill[key[k]]++] = {p.x, p.y, kept[k]};
        }
    }

    // Index of the first point closer than r, or -1.
    long long First(double x, double y) const
    {
        if (entries_.empty() || !std::isfinite(x) || !std::isfinite(y)) return -1;
        long long bx0, bx1, by0, by1;
        if (!Range(x, ox_, nbx_, bx0, bx1) || !Range(y, oy_, nby_, by0, by1)) return -1;
        std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
        for (long long by = by0; by <= by1; ++by)
            for (long long bx = bx0; bx <= bx1; ++bx) {
                const std::size_t b = static_cast<std::size_t>(by * nbx_ + bx);
                for (std::uint32_t e = start_[b]; e < start_[b + 1]; ++e) {
                    const Entry& p = entries_[e];
                    if (p.index >= best) break;
                    const double dx = p.x - x, dy = p.y - y;
                    if (std::sqrt(dx * dx + dy * dy) < r_) {
                        best = p.index;
                        break;
                    }
                }
            }
        return best == std::numeric_limits<std::uint32_t>::max() ? -1 : static_cast<long long>(best);
    }

private:
    struct Entry {
        double x, y;
        std::uint32_t index;
    };

    long long Bucket(double p, double origin, long long n) const
    {
        const double b = std::floor((p - origin) / cell_);
        return static_cast<long long>(std::clamp(b, 0.0, static_cast<double>(n - 1)));
    }

    bool Range(double p, double origin, long long n, long long& lo, long long& hi) const
    {
        const double a = std::floor((p - r_ - origin) / cell_ - slack_);
        const double b = std::floor((p + r_ - origin) / cell_ + slack_);
        if (b < 0 || a > static_cast<double>(n - 1)) return false;
        lo = static_cast<long long>(std::max(a, 0.0));
        hi = static_cast<long long>(std::min(b, static_cast<double>(n - 1)));
        return true;
    }

    double r_;
    double ox_ = 0, oy_ = 0, cell_ = 1, slack_ = 0;
    long long nbx_ = 0, nby_ = 0;
    std::vector<std::uint32_t> start_;
    std::vector<Entry> entries_;
};

// The first point, in data order, strictly closer than r, by a pass over the data (for an unbounded radius).
long long FirstByScan(const std::vector<Point_dbl>& data, double x, double y, double r)
{
    for (std::size_t i = 0; i < data.size(); ++i)
        if (Distance(data[i], x, y) < r) return static_cast<long long>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Grid search

struct Lattice {
    double uMin, vMin, dU, dV;
    double U(long long i) const { return uMin + static_cast<double>(i) * dU; }
    double V(long long j) const { return vMin + static_cast<double>(j) * dV; }
};

// Marks the nodes of the grid that have no data point in their closed square of half-width r. A region of
// nodes keeps copies of only the points in its reach (the box from its lowest square corner to its highest) and is
// halved along its longer side until it is settled: no point left makes all of it far, a point in every
// node's square makes all of it near, and a small region is tested node by node. Node positions come from
// one formula everywhere, so a point in a node's square is in the reach of every region holding that node
// and the outcome is exact.
class RegionBlanker {
public:
    RegionBlanker(const Lattice& g, double r, const std::vector<Point_dbl>& pts, long long nU,
                  std::vector<std::uint8_t>& far)
        : g_(g), r_(r), pts_(pts), nU_(nU), far_(far)
    {
    }

    // Settles the region of nodes i0..i0+ni-1 by j0..j0+nj-1 against every point.
    void Run(long long i0, long long ni, long long j0, long long nj)
    {
        double ua, ub, va, vb;
        Extent(i0, ni, j0, nj, ua, ub, va, vb);
        list_.clear();
        Keep(pts_.data(), pts_.data() + pts_.size(), ua - r_, ub + r_, va - r_, vb + r_);
        Region(i0, ni, j0, nj, 0, list_.size());
        list_.clear();
    }

private:
    void Extent(long long i0, long long ni, long long j0, long long nj, double& ua, double& ub, double& va,
                double& vb) const
    {
        ua = g_.U(i0), ub = g_.U(i0 + ni - 1);
        va = g_.V(j0), vb = g_.V(j0 + nj - 1);
        if (ua > ub) std::swap(ua, ub);
        if (va > vb) std::swap(va, vb);
    }

    // Appends the points of [p, end) that lie in the box, bounds included (a point with a NaN never does).
    void Keep(const Point_dbl* p, const Point_dbl* end, double lu, double hu, double lv, double hv)
    {
        for (; p != end; ++p)
            if (p->x >= lu && p->x <= hu && p->y >= lv && p->y <= hv) list_.push_back(*p);
    }

    void MarkAll(long long i0, long long ni, long long j0, long long nj)
    {
        for (long long i = i0; i < i0 + ni; ++i)
            for (long long j = j0; j < j0 + nj; ++j) far_[static_cast<std::size_t>(i + j * nU_)] = 1;
    }

    void Region(long long i0, long long ni, long long j0, long long nj, std::size_t b, std::size_t e)
    {
        if (b == e) {
            MarkAll(i0, ni, j0, nj);
            return;
        }
        double ua, ub, va, vb;
        Extent(i0, ni, j0, nj, ua, ub, va, vb);
        // A point in the square of every node settles the whole region as near.
        const double cu0 = ub - r_, cu1 = ua + r_, cv0 = vb - r_, cv1 = va + r_;
        if (cu0 <= cu1 && cv0 <= cv1)
            for (std::size_t k = b; k < e; ++k) {
                const Point_dbl& p = list_[k];
                if (p.x >= cu0 && p.x <= cu1 && p.y >= cv0 && p.y <= cv1) return;
            }
        if (ni * nj <= 16 || e - b <= 16) {
            for (long long i = i0; i < i0 + ni; ++i) {
                const double u = g_.U(i);
                for (long long j = j0; j < j0 + nj; ++j) {
                    const double v = g_.V(j);
                    bool near = false;
                    for (std::size_t k = b; k < e && !near; ++k) {
                        const Point_dbl& p = list_[k];
                        near = p.x >= u - r_ && p.x <= u + r_ && p.y >= v - r_ && p.y <= v + r_;
                    }
                    if (!near) far_[static_cast<std::size_t>(i + j * nU_)] = 1;
                }
            }
            return;
        }
        // Halves along the longer side; from a first half of two or more the second starts one row earlier.
        long long a[2][4];
        if (ni >= nj) {
            const long long h = ni / 2, back = h >= 2 ? 1 : 0;
            a[0][0] = i0, a[0][1] = h, a[0][2] = j0, a[0][3] = nj;
            a[1][0] = i0 + h - back, a[1][1] = ni - h + back, a[1][2] = j0, a[1][3] = nj;
        } else {
            const long long h = nj / 2, back = h >= 2 ? 1 : 0;
            a[0][0] = i0, a[0][1] = ni, a[0][2] = j0, a[0][3] = h;
            a[1][0] = i0, a[1][1] = ni, a[1][2] = j0 + h - back, a[1][3] = nj - h + back;
        }
        for (auto& half : a) {
            if (half[1] < 1 || half[3] < 1) continue;
            Extent(half[0], half[1], half[2], half[3], ua, ub, va, vb);
            const double lu = ua - r_, hu = ub + r_, lv = va - r_, hv = vb + r_;
            const std::size_t hb = list_.size();
            // The half's points are copied from the region's, which must not move meanwhile.
            if (list_.capacity() < hb + (e - b)) list_.reserve(std::max(hb + (e - b), 2 * list_.capacity()));
            Keep(list_.data() + b, list_.data() + e, lu, hu, lv, hv);
            Region(half[0], half[1], half[2], half[3], hb, list_.size());
            list_.resize(hb);
        }
    }

    Lattice g_;
    double r_;
    const std::vector<Point_dbl>& pts_;
    long long nU_;
    std::vector<std::uint8_t>& far_;
    std::vector<Point_dbl> list_;  // copies of the data of the regions on the way down, one after another
};

// Shifts the caller's points by (-x0, -y0) in place and gives them turned into the grid axes.
std::vector<Point_dbl> ToGridFrame(std::vector<Point_dbl>* data, double x0, double y0, double angle)
{
    std::vector<Point_dbl> out;
    if (!data) return out;
    out.resize(data->size());
    const bool rotate = std::fabs(angle) > 1e-6;
    const double c = std::cos(angle), s = std::sin(angle);
    for (std::size_t k = 0; k < data->size(); ++k) {
        Point_dbl& p = (*data)[k];
        p.x -= x0;
        p.y -= y0;
        out[k] = rotate ? Point_dbl{p.x * c + p.y * s, p.y * c - p.x * s} : p;
    }
    return out;
}

// Near-equal parts of n: the first n mod k parts one larger.
std::vector<long long> SplitCount(long long n, long long k)
{
    std::vector<long long> parts;
    if (k < 1) return parts;
    const long long q = n / k, m = n % k;
    for (long long p = 0; p < k; ++p) parts.push_back(q + (p < m ? 1 : 0));
    return parts;
}

// Lists every node not marked far, i outer and j inner.
void ListNear(const std::vector<std::uint8_t>& far, long long nU, long long nV, int* list, int* count)
{
    long long n = 0;
    for (long long i = 0; i < nU; ++i)
        for (long long j = 0; j < nV; ++j)
            if (far.empty() || !far[static_cast<std::size_t>(i + j * nU)]) list[n++] = static_cast<int>(i + j * nU);
    *count = static_cast<int>(n);
}

constexpr long long kTile = 256;

}  // namespace

extern "C" void Find_Invalid_Data_Locus(std::vector<Point_dbl>* data, std::vector<Point_dbl>* nodes, double radius,
                                        int** nodeList, int* count)
{
    if (!nodeList || !count) return;
    int listed = 0;
    // A distance is never below a radius that is not positive.
    if (data && nodes && !data->empty() && !nodes->empty() && radius > 0) {
        int* list = *nodeList;
        const bool unbounded = !std::isfinite(radius);
        std::unique_ptr<FirstPointIndex> index;
        if (!unbounded) index = std::make_unique<FirstPointIndex>(*data, *nodes, radius);
        long long remembered = -1;
        for (std::size_t k = 0; k < nodes->size(); ++k) {
            const Point_dbl& node = (*nodes)[k];
            if (remembered >= 0 && Distance((*data)[static_cast<std::size_t>(remembered)], node.x, node.y) <= radius) {
                list[listed++] = static_cast<int>(k);
                continue;
            }
            const long long hit = unbounded ? FirstByScan(*data, node.x, node.y, radius) : index->First(node.x, node.y);
            if (hit >= 0) {
                list[listed++] = static_cast<int>(k);
                remembered = hit;
            }
        }
    }
    *count = listed;
}

extern "C" void Find_Invalid_Data_LocusFastSplit(int mode, std::vector<Point_dbl>* data, double x0, double y0,
                                                 double uMin, double vMin, double dU, double dV, int nU, int nV,
                                                 double angle, double radius, int** nodeList, int* count,
                                                 HWND progressWindow)
{
    if (mode == 3 && nU <= kTile && nV <= kTile) mode = 1;
    if (mode != 1 && mode != 3) return;
    if (!nodeList || !count) return;
    const std::vector<Point_dbl> pts = ToGridFrame(data, x0, y0, angle);
    if (nU < 1 || nV < 1) {
        *count = 0;
        return;
    }
    const long long gu = nU, gv = nV;
    std::vector<std::uint8_t> far(static_cast<std::size_t>(gu * gv), 0);
    const Lattice g{uMin, vMin, dU, dV};
    RegionBlanker blanker(g, radius, pts, gu, far);
    if (mode == 1) {
        blanker.Run(0, gu, 0, gv);
    } else {
        const long long tU = (gu + kTile - 1) / kTile, tV = (gv + kTile - 1) / kTile;
        const std::vector<long long> partU = SplitCount(gu, tU), partV = SplitCount(gv, tV);
        long long i0 = 0;
        for (long long tu = 0; tu < tU; ++tu) {
            long long j0 = 0;
            for (long long tv = 0; tv < tV; ++tv) {
                if (tU * tV > 1) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%d", static_cast<int>((tu * tV + tv) * 100 / (tU * tV)));
                    SendMessage(progressWindow, UM_BLANKING_PROGRESS, 0, reinterpret_cast<LPARAM>(text));
                }
                blanker.Run(i0, partU[tu], j0, partV[tv]);
                j0 += partV[tv];
            }
            i0 += partU[tu];
        }
    }
    ListNear(far, gu, gv, *nodeList, count);
}

extern "C" void Find_Invalid_Data_LocusFast(std::vector<Point_dbl>* data, double x0, double y0, double /*uMin*/,
                                            double /*vMin*/, double /*dU*/, double /*dV*/, int nU, int nV, double angle,
                                            double /*radius*/, int** nodeList, int* count)
{
    if (!nodeList || !count) return;
    ToGridFrame(data, x0, y0, angle);
    if (nU < 1 || nV < 1) {
        *count = 0;
        return;
    }
    ListNear({}, nU, nV, *nodeList, count);
}
