// Minimum-curvature gridding after Briggs (1974): the discrete biharmonic equation at every free node, free-edge
// conditions along the border, data either holding their nearest node or entering its equation through their exact
// position, solved by Gauss-Seidel sweeps in coarse-to-fine stages from an inverse-distance start surface.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <climits>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_MINC_AVX2 1
#endif

#include "inter3d.h"
#include "minc.h"

namespace scatterfit {

namespace {
constexpr int NB = 4;

using Clock = std::chrono::steady_clock;
MincTimings g_timings;
std::atomic<bool> g_vectorSearch{true};
double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}  // bins searched beyond the first in each direction

// trunc(q) toward zero as an int, with values beyond any index (and NaN) pinned far outside every table.
int Trunc(float q)
{
    if (!(q > -1.0e9f)) return -1000000000;
    if (!(q < 1.0e9f)) return 1000000000;
    return int(q);
}

// A data tie that constrains an interior node: the point, and what the sweep needs of it at the current step.
struct Constraint {
    int p = 0;  // 0-based index into the binned arrays
    int q = 0;  // quadrant of the point about its node, 1..4
    float bv = 0, D = 0;
    float w[4] = {0, 0, 0, 0};
    std::ptrdiff_t off[4] = {0, 0, 0, 0};
};

// The start surface's private index of the binned points: inside each bin, strips along x whose points are sorted
// by y, so that a node reads only the runs of each strip that can lie within R. Points whose position is not
// finite lie within no radius and are left out. Eight entries of NaN follow the last point, so that a block of
// eight may be read past it.
// Storage on 64-byte boundaries, so that every block of eight points the start surface reads is one aligned load.
template <class T>
struct Aligned64 {
    using value_type = T;
    Aligned64() = default;
    template <class U>
    Aligned64(const Aligned64<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t(64)); }
    template <class U>
    bool operator==(const Aligned64<U>&) const noexcept
    {
        return true;
    }
};

struct StartIndex {
    static constexpr int kStrips = 16;  // strips per bin
    std::vector<float, Aligned64<float>> x, y, v;
    std::vector<int> binned;  // the point's place in the binned arrays (the scan order of the bins)
    struct Strip {
        int begin = 0, end = 0;
        float xmin = 0, xmax = 0;
    };
    std::vector<Strip> strips;  // kStrips per bin, bins in the order of the bin table
};

// The sums of one node over eight lanes: lane l takes the points at index positions l, l + 8, ... of the index,
// each lane in increasing position, so that the sums depend only on which points lie within R, never on how the
// runs were cut, on the processor or on the threads. hit: the first exact hit in the bins' scan order.
struct alignas(32) LaneSums {
    float sum[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float wsum[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int any[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int hit = INT_MAX;
    long long tested = 0;
};

struct SearchConstants {
    float R, R2, EPS;
};

// Index positions b..e-1 into one node's lane sums, one lane at a time.
void AccumulatePlain(const StartIndex& ix, int b, int e, float xn, float yn, const SearchConstants& c, LaneSums& s)
{
    for (int k0 = b & ~7; k0 < e; k0 += 8)
        for (int l = 0; l < 8; ++l) {
            const std::size_t k = std::size_t(k0 + l);
            const float dx = ix.x[k] - xn, dy = ix.y[k] - yn;
            const float d2 = dx * dx + dy * dy;
            const bool in = k0 + l >= b && k0 + l < e && d2 < c.R2;
            if (in && d2 < c.EPS) s.hit = std::min(s.hit, ix.binned[k]);
            const float d = std::sqrt(d2);
            const float w = (c.R - d) * (c.R - d) / d2;
            s.sum[l] = s.sum[l] + (in ? w * ix.v[k] : 0.0f);
            s.wsum[l] = s.wsum[l] + (in ? w : 0.0f);
            s.any[l] |= in ? 1 : 0;
        }
    s.tested += e - b;
}

#if KV_MINC_AVX2
// Eight lanes per instruction: the same correctly rounded operations on the same lanes as AccumulatePlain, for the
// runs of several nodes of one row in one strip. Each block of eight points is loaded once for all of them,
// each node keeping its own lane sums. The blocks cover [B, E), the union of the nodes' own runs b[g]..e[g]-1;
// a point of the strip outside a node's own run lies surely beyond R of it (the runs are cut so), so it adds
// nothing there, as the masked lanes of a run add nothing. Where no lane of a block is within R of a node, its
// square roots and divisions are left out. Exact hits are looked up after the runs.
__attribute__((target("avx2"))) void AccumulateAvx2Group(const StartIndex& ix, int B, int E, const int* b, const int* e,
                                                         const float* xn, int count, float yn, const SearchConstants& c,
                                                         LaneSums* s)
{
    const __m256 Y = _mm256_set1_ps(yn), R = _mm256_set1_ps(c.R);
    const __m256 R2 = _mm256_set1_ps(c.R2), EPS = _mm256_set1_ps(c.EPS);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i first = _mm256_set1_epi32(B - 1), end = _mm256_set1_epi32(E);
    const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    __m256 X[8], sum[8], wsum[8], any[8], hits[8];
    for (int g = 0; g < count; ++g) {
        X[g] = _mm256_set1_ps(xn[g]);
        sum[g] = _mm256_load_ps(s[g].sum), wsum[g] = _mm256_load_ps(s[g].wsum);
        any[g] = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(s[g].any)));
        hits[g] = _mm256_setzero_ps();
    }
    const float *px = ix.x.data(), *py = ix.y.data(), *pv = ix.v.data();
    for (int k0 = B & ~7; k0 < E; k0 += 8) {
        __m256 inRun = all;
        if (k0 < B || k0 + 8 > E) {
            const __m256i pos = _mm256_add_epi32(_mm256_set1_epi32(k0), lane);
            inRun = _mm256_castsi256_ps(_mm256_and_si256(_mm256_cmpgt_epi32(pos, first), _mm256_cmpgt_epi32(end, pos)));
        }
        const __m256 x = _mm256_load_ps(px + k0), y = _mm256_load_ps(py + k0), v = _mm256_load_ps(pv + k0);
        const __m256 dy = _mm256_sub_ps(y, Y);
        const __m256 dy2 = _mm256_mul_ps(dy, dy);
        for (int g = 0; g < count; ++g) {
            const __m256 dx = _mm256_sub_ps(x, X[g]);
            const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), dy2);
            const __m256 in = _mm256_and_ps(inRun, _mm256_cmp_ps(d2, R2, _CMP_LT_OQ));
            if (!_mm256_movemask_ps(in)) continue;
            hits[g] = _mm256_or_ps(hits[g], _mm256_and_ps(in, _mm256_cmp_ps(d2, EPS, _CMP_LT_OQ)));
            const __m256 t = _mm256_sub_ps(R, _mm256_sqrt_ps(d2));
            const __m256 w = _mm256_div_ps(_mm256_mul_ps(t, t), d2);
            sum[g] = _mm256_add_ps(sum[g], _mm256_and_ps(in, _mm256_mul_ps(w, v)));
            wsum[g] = _mm256_add_ps(wsum[g], _mm256_and_ps(in, w));
            any[g] = _mm256_or_ps(any[g], in);
        }
    }
    for (int g = 0; g < count; ++g) {
        _mm256_store_ps(s[g].sum, sum[g]);
        _mm256_store_ps(s[g].wsum, wsum[g]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(s[g].any),
                           _mm256_and_si256(_mm256_castps_si256(any[g]), _mm256_set1_epi32(1)));
        if (b[g] >= e[g]) continue;
        s[g].tested += e[g] - b[g];
        if (_mm256_movemask_ps(hits[g]))
            for (int k = b[g]; k < e[g]; ++k) {
                const float dx = px[k] - xn[g], dy = py[k] - yn;
                const float d2 = dx * dx + dy * dy;
                if (d2 < c.R2 && d2 < c.EPS) s[g].hit = std::min(s[g].hit, ix.binned[std::size_t(k)]);
            }
    }
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// The node's start value from its lane sums, the lanes added in one fixed order. found as in Search.
float FinishSums(const LaneSums& s, const std::vector<float>& VS, int& found)
{
    if (s.hit != INT_MAX) {
        found = 2;
        return VS[std::size_t(s.hit)];
    }
    int any = 0;
    for (int l = 0; l < 8; ++l) any |= s.any[l];
    if (!any) {
        found = 0;
        return 0.0f;
    }
    found = 1;
    auto total = [](const float* a) {
        return ((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7]));
    };
    return total(s.sum) / total(s.wsum);
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Gridding {
    // Geometry.
    int nx = 0, ny = 0, NXa = 0, NYa = 0;
    float XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0, DX = 0, DY = 0;
    float R = 0, R2 = 0, EPS = 0, HMIN = 0;
    // Bins.
    int NBX = 1, NBY = 1;
    float BX = 0, BY = 0;
    std::vector<float> XS, YS, VS;
    std::vector<int> FIRST;  // NBX * NBY starts (x bin outer), then n
    int n = 0;
    StartIndex index;
    // Surface and ties.
    float* Z = nullptr;
    int* T = nullptr;
    std::vector<Constraint> cons;
    int status = 0;
    float tolerance = 0;
    int maxIterations = 0, iterations = 0;
    int threads = 1;
    MincTimings timings;

    std::size_t At(int i, int j) const { return std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(nx); }

    // --- binning -----------------------------------------------------------------------------------------------
    int ColumnOf(float x) const
    {
        if (x <= XMIN) return 1;
        const float q = (x - XMIN) / BX;
        if (!(q < float(NBX))) return NBX;  // beyond the last bin, or rounding just below XMAX: the last bin
        return std::min(Trunc(q) + 1, NBX);
    }
    bool InRow(float y, int iy) const
    {
        if (Trunc((y - YMIN) / BY) == iy - 1) return true;
        return (iy == 1 && y <= YMIN) || (iy == NBY && y >= YMAX);
    }
    void Bin(const float* points)
    {
        // Columns in input order, as repeated scans of the input for each column append them.
        std::vector<int> count(static_cast<std::size_t>(NBX) + 2, 0), col(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            col[std::size_t(k)] = ColumnOf(points[3 * std::size_t(k)]);
            ++count[std::size_t(col[std::size_t(k)]) + 1];
        }
        for (int c = 1; c <= NBX + 1; ++c) count[std::size_t(c)] += count[std::size_t(c) - 1];
        std::vector<int> next(count.begin(), count.end() - 1);
        for (int k = 0; k < n; ++k) {
            const int L = next[std::size_t(col[std::size_t(k)])]++;
            XS[std::size_t(L)] = points[3 * std::size_t(k)];
            YS[std::size_t(L)] = points[3 * std::size_t(k) + 1];
            VS[std::size_t(L)] = points[3 * std::size_t(k) + 2];
        }
        // Rows inside each column: each row's points are swapped to the front of what is left. Points that fit no
        // row stay behind the last one and so belong to it.
        for (int ix = 1; ix <= NBX; ++ix) {
            int F = count[std::size_t(ix)];
            const int L = count[std::size_t(ix) + 1];
            for (int iy = 1; iy <= NBY; ++iy) {
                FIRST[std::size_t(ix - 1) * std::size_t(NBY) + std::size_t(iy - 1)] = F;
                for (int s = F; s < L; ++s) {
                    if (!InRow(YS[std::size_t(s)], iy)) continue;
                    std::swap(XS[std::size_t(s)], XS[std::size_t(F)]);
                    std::swap(YS[std::size_t(s)], YS[std::size_t(F)]);
                    std::swap(VS[std::size_t(s)], VS[std::size_t(F)]);
                    ++F;
                }
            }
        }
        FIRST[std::size_t(NBX) * std::size_t(NBY)] = n;
    }

    // --- start surface -----------------------------------------------------------------------------------------
    // Inverse-distance mean of the data within r of (xn, yn) over bins ix1..ix2 x iy1..iy2. found: 0 none,
    // 1 weighted, 2 an exact hit.
    float Search(float xn, float yn, float r, int ix1, int ix2, int iy1, int iy2, int& found) const
    {
        ix1 = std::clamp(ix1, 1, NBX), ix2 = std::clamp(ix2, 1, NBX);
        iy1 = std::clamp(iy1, 1, NBY), iy2 = std::clamp(iy2, 1, NBY);
        const float r2 = r * r;
        float sum = 0.0f, wsum = 0.0f;
        int count = 0;
        for (int ix = ix1; ix <= ix2; ++ix) {
            const std::size_t base = std::size_t(ix - 1) * std::size_t(NBY);
            const int b = FIRST[base + std::size_t(iy1 - 1)], e = FIRST[base + std::size_t(iy2)];
            for (int k = b; k < e; ++k) {
                const float dx = XS[std::size_t(k)] - xn, dy = YS[std::size_t(k)] - yn;
                const float d2 = dx * dx + dy * dy;
                if (!(d2 < r2)) continue;  // beyond R, or a position that is not a number
                if (d2 < EPS) {
                    found = 2;
                    return VS[std::size_t(k)];
                }
                const float d = std::sqrt(d2);
                const float w = (r - d) * (r - d) / d2;
                sum += w * VS[std::size_t(k)];
                wsum += w;
                ++count;
            }
        }
        found = count >= 1 ? 1 : 0;
        return count >= 1 ? sum / wsum : 0.0f;
    }
    // The index of the start surface: each bin's points cut into strips by x, each strip sorted by y.
    void BuildIndex()
    {
        StartIndex& ix = index;
        const int bins = NBX * NBY, S = StartIndex::kStrips;
        ix.strips.assign(std::size_t(bins) * S, StartIndex::Strip{});
        std::vector<int> stripOf(static_cast<std::size_t>(n), -1), count(std::size_t(bins) * S + 1, 0);
        const double width = double(BX) / S;
        for (int b = 0; b < bins; ++b) {
            const double lo = double(XMIN) + double(b / NBY) * double(BX);
            for (int p = FIRST[std::size_t(b)]; p < FIRST[std::size_t(b) + 1]; ++p) {
                const float x = XS[std::size_t(p)], y = YS[std::size_t(p)];
                if (!std::isfinite(x) || !std::isfinite(y)) continue;
                const double q = std::floor((double(x) - lo) / width);
                const int strip = b * S + int(std::clamp(q, 0.0, double(S - 1)));
                stripOf[std::size_t(p)] = strip;
                ++count[std::size_t(strip) + 1];
            }
        }
        for (std::size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
        const std::size_t used = std::size_t(count.back());
        ix.x.assign(used + 8, NAN), ix.y.assign(used + 8, NAN), ix.v.assign(used + 8, NAN);
        ix.binned.assign(used + 8, INT_MAX);
        std::vector<int> order(used), next(count.begin(), count.end() - 1);
        for (int p = 0; p < n; ++p)
            if (stripOf[std::size_t(p)] >= 0) order[std::size_t(next[std::size_t(stripOf[std::size_t(p)])]++)] = p;
        for (std::size_t t = 0; t < ix.strips.size(); ++t) {
            StartIndex::Strip& st = ix.strips[t];
            st.begin = count[t], st.end = count[t + 1];
            std::sort(order.begin() + st.begin, order.begin() + st.end, [&](int a, int b) {
                return YS[std::size_t(a)] < YS[std::size_t(b)] || (YS[std::size_t(a)] == YS[std::size_t(b)] && a < b);
            });
            st.xmin = INFINITY, st.xmax = -INFINITY;
            for (int k = st.begin; k < st.end; ++k) {
                const int p = order[std::size_t(k)];
                ix.x[std::size_t(k)] = XS[std::size_t(p)], ix.y[std::size_t(k)] = YS[std::size_t(p)];
                ix.v[std::size_t(k)] = VS[std::size_t(p)], ix.binned[std::size_t(k)] = p;
                st.xmin = std::min(st.xmin, XS[std::size_t(p)]), st.xmax = std::max(st.xmax, XS[std::size_t(p)]);
            }
        }
    }
    // The start values of `count` nodes of one row that share their bins ix1..ix2 x iy1..iy2 (before clamping):
    // the data within R, by the index. found as in Search; tested counts the points tested.
    void IndexedSearch(const float* xn, int count, float yn, int ix1, int ix2, int iy1, int iy2, float* out, int* found,
                       bool vector, long long& tested) const
    {
        ix1 = std::clamp(ix1, 1, NBX), ix2 = std::clamp(ix2, 1, NBX);
        iy1 = std::clamp(iy1, 1, NBY), iy2 = std::clamp(iy2, 1, NBY);
        const SearchConstants c{R, R * R, EPS};
        // A run is cut where the points beyond it are surely beyond R, whatever the rounding of the float test.
        const double reach2 = double(R) * double(R) * (1.0 + 1e-5) + 1e-36;
        constexpr int kGroup = 8;
        LaneSums sums[kGroup];
#if KV_MINC_AVX2
        const bool avx2 = vector && HaveAvx2();
#else
        (void)vector;
#endif
        const StartIndex& ix = index;
        for (int bx = ix1; bx <= ix2; ++bx)
            for (int by = iy1; by <= iy2; ++by) {
                const std::size_t bin = std::size_t(bx - 1) * std::size_t(NBY) + std::size_t(by - 1);
                for (int t = 0; t < StartIndex::kStrips; ++t) {
                    const StartIndex::Strip& st = ix.strips[bin * StartIndex::kStrips + std::size_t(t)];
                    if (st.begin == st.end) continue;
                    // One run for the whole group: the nodes share the row, so the run of the node nearest the
                    // strip covers the runs of the others; a point of it beyond another node's own run lies surely
                    // beyond R of that node and adds nothing there. Nodes that the strip cannot reach take no run.
                    double nearest = INFINITY;
                    bool reached[kGroup];
                    for (int g = 0; g < count; ++g) {
                        const double gap = std::max({0.0, double(st.xmin) - xn[g], double(xn[g]) - st.xmax});
                        reached[g] = gap * gap < reach2;
                        if (reached[g]) nearest = std::min(nearest, gap);
                    }
                    if (nearest == INFINITY) continue;
                    const double h = std::sqrt(reach2 - nearest * nearest);
                    const float* y0 = ix.y.data() + st.begin;
                    const float* y1 = ix.y.data() + st.end;
                    const int B = int(
                        std::lower_bound(y0, y1, double(yn) - h, [](float a, double q) { return double(a) < q; }) -
                        ix.y.data());
                    const int E = int(
                        std::upper_bound(y0, y1, double(yn) + h, [](double q, float a) { return q < double(a); }) -
                        ix.y.data());
                    if (B >= E) continue;
                    int b[kGroup], e[kGroup];
                    for (int g = 0; g < count; ++g) b[g] = reached[g] ? B : 0, e[g] = reached[g] ? E : 0;
#if KV_MINC_AVX2
                    if (avx2) {
                        AccumulateAvx2Group(ix, B, E, b, e, xn, count, yn, c, sums);
                        continue;
                    }
#endif
                    for (int g = 0; g < count; ++g)
                        if (reached[g]) AccumulatePlain(ix, B, E, xn[g], yn, c, sums[g]);
                }
            }
        for (int g = 0; g < count; ++g) {
            out[g] = FinishSums(sums[g], VS, found[g]);
            tested += sums[g].tested;
        }
    }
    // The start values of the nodes a = 0..nsx-1 of one row, into out[a * stride]; nodes that share their bins are
    // searched together (the same values as one at a time).
    void StartRow(const float* xs, int nsx, float yn, float* out, int stride, bool& widened, long long& tested) const
    {
        const bool vector = g_vectorSearch.load(std::memory_order_relaxed);
        const int group = vector ? 8 : 1;
        const int iy1 = Trunc((yn - R - YMIN) / BY) + 1;
        auto bins = [&](float xn) {
            const int ix1 = Trunc((xn - R - XMIN) / BX) + 1;
            return std::make_pair(std::clamp(ix1, 1, NBX), std::clamp(ix1 + NB, 1, NBX));
        };
        for (int a = 0; a < nsx;) {
            const auto r0 = bins(xs[a]);
            int count = 1;
            while (count < group && a + count < nsx && bins(xs[a + count]) == r0) ++count;
            float v[8];
            int found[8];
            IndexedSearch(xs + a, count, yn, r0.first, r0.second, iy1, iy1 + NB, v, found, vector, tested);
            for (int g = 0; g < count; ++g) {
                if (!found[g]) v[g] = Widened(xs[a + g], yn), widened = true;
                out[std::size_t(a + g) * stride] = v[g];
            }
            a += count;
        }
    }
    // No data within R: the radius doubles, over every bin it reaches, until some data answer.
    float Widened(float xn, float yn) const
    {
        int found = 0;
        float r = R;
        for (int k = 0; k < 128; ++k) {
            r *= 2.0f;
            const float v = Search(xn, yn, r, Trunc((xn - r - XMIN) / BX) + 1, Trunc((xn + r - XMIN) / BX) + 1,
                                   Trunc((yn - r - YMIN) / BY) + 1, Trunc((yn + r - YMIN) / BY) + 1, found);
            if (found) return v;
        }
        return 0.0f;
    }
    void StartSurface(int K)
    {
        const int nsx = (NXa - 1) / K + 1, nsy = (NYa - 1) / K + 1;
        std::vector<float> xs(static_cast<std::size_t>(nsx)), ys(static_cast<std::size_t>(nsy));
        const float KDX = float(K) * DX, KDY = float(K) * DY;
        float p = XMIN;
        for (int a = 0; a < nsx; ++a, p += KDX) xs[std::size_t(a)] = p;
        p = YMIN;
        for (int b = 0; b < nsy; ++b, p += KDY) ys[std::size_t(b)] = p;
        const long long total = (long long)nsx * nsy;

        std::atomic<int> nextRow{0};
        std::vector<std::atomic<int>> done(static_cast<std::size_t>(nsy));
        for (auto& d : done) d.store(0);
        std::atomic<bool> anyWidened{false};
        std::atomic<long long> allTested{0};
        std::atomic<double> cpu{0.0};
        auto work = [&] {
            const double c0 = ThreadSeconds();
            bool widened = false;
            long long tested = 0;
            for (;;) {
                const int b = nextRow.fetch_add(1);
                if (b >= nsy) break;
                const int j = 1 + b * K;
                StartRow(xs.data(), nsx, ys[std::size_t(b)], Z + At(1, j), K, widened, tested);
                done[std::size_t(b)].store(1, std::memory_order_release);
                done[std::size_t(b)].notify_one();
            }
            if (widened) anyWidened = true;
            allTested += tested;
            const double used = ThreadSeconds() - c0;
            for (double seen = cpu.load(); !cpu.compare_exchange_weak(seen, seen + used);) { }
        };
        std::vector<std::thread> pool;
        const int want = std::clamp(threads, 1, std::max(1, nsy));
        if (want > 1 && total >= 1024) {
            try {
                for (int t = 0; t < want; ++t) pool.emplace_back(work);
            } catch (const std::system_error&) {
                // The threads started, or none, finish the rows; the calling thread helps below when none did.
            }
        }
        if (pool.empty()) work();
        // Progress goes out from the calling thread, node by node in row order.
        for (int b = 0; b < nsy; ++b) {
            done[std::size_t(b)].wait(0, std::memory_order_acquire);
            for (int a = 0; a < nsx; ++a) ReportPercent((long long)b * nsx + a + 1, total, 100);
        }
        for (auto& t : pool) t.join();
        if (anyWidened) status = 1;
        timings.startTests = allTested.load();
        timings.startCpuSeconds = cpu.load();
    }

    // --- data ties ---------------------------------------------------------------------------------------------
    // Position of binned point p in stage units of step K (1-based node numbers) and its offsets from the node.
    void StageOffsets(int p, float rX, float rY, float& X, float& Y, float& u, float& v, int& a, int& b) const
    {
        X = (XS[std::size_t(p)] - XMIN) * rX + 1.0f;
        Y = (YS[std::size_t(p)] - YMIN) * rY + 1.0f;
        a = Trunc(X + 0.5f);
        b = Trunc(Y + 0.5f);
        u = X - float(a);
        v = Y - float(b);
    }
    float Dist2(int p, float rX, float rY) const
    {
        float X, Y, u, v;
        int a, b;
        StageOffsets(p, rX, rY, X, Y, u, v, a, b);
        return u * u + v * v;
    }
    void Tie(int K, float rX, float rY)
    {
        const int nsx = (NXa - 1) / K + 1, nsy = (NYa - 1) / K + 1;
        const float KDX = float(K) * DX, KDY = float(K) * DY;
        cons.clear();
        for (int p = 0; p < n; ++p) {
            float X, Y, u, v;
            int a, b;
            StageOffsets(p, rX, rY, X, Y, u, v, a, b);
            if (a < 1 || a > nsx || b < 1 || b > nsy) continue;
            const int q = u > 0 ? (v > 0 ? 1 : 4) : (v > 0 ? 2 : 3);
            const int i = (a - 1) * K + 1, j = (b - 1) * K + 1;
            const std::size_t node = At(i, j);
            int& t = T[node];
            const bool interior = K + 1 < i && i < NXa - K && K + 1 < j && j < NYa - K;
            if (interior) {
                // Held when the point lies within HMIN of the node, both offsets measured in coordinate units.
                if (std::fabs(u) * KDX < HMIN && std::fabs(v) * KDY < HMIN) {
                    t = -(p + 1);
                    Z[node] = VS[std::size_t(p)];
                } else if (t == 0) {
                    cons.push_back(Constraint{});
                    cons.back().p = p, cons.back().q = q;
                    t = int(cons.size());
                } else if (t > 0) {
                    Constraint& c = cons[std::size_t(t - 1)];
                    if (u * u + v * v < Dist2(c.p, rX, rY)) c.p = p, c.q = q;
                }
            } else {
                if (t == 0) {
                    t = -(p + 1);
                    Z[node] = VS[std::size_t(p)];
                } else if (t < 0 && u * u + v * v < Dist2(-t - 1, rX, rY)) {
                    t = -(p + 1);
                    Z[node] = VS[std::size_t(p)];
                }
            }
        }
        // What the sweep needs of each constraint, once per stage.
        const std::ptrdiff_t sx = K, sy = std::ptrdiff_t(K) * nx;
        for (Constraint& c : cons) {
            float X, Y, u, v;
            int a, b;
            StageOffsets(c.p, rX, rY, X, Y, u, v, a, b);
            const float xi = std::fabs(X - float(Trunc(X + 0.5f)));
            const float eta = std::fabs(Y - float(Trunc(Y + 0.5f)));
            const float cc = 2.0f / (xi + eta + 1.0f);
            const float b5 = cc * 2.0f / (xi + eta);
            const float b1 = 1.0f - xi * (xi + 1.0f) * b5 / 2.0f;
            const float b2 = 1.0f - eta * (eta + 1.0f) * b5 / 2.0f;
            const float b3 = (xi + 1.0f - eta) * cc;
            const float b4 = (eta + 1.0f - xi) * cc;
            c.w[0] = b2, c.w[1] = b1, c.w[2] = b3, c.w[3] = b4;
            switch (c.q) {
            case 1: c.off[0] = -sx + sy, c.off[1] = sx - sy, c.off[2] = -sy, c.off[3] = -sx; break;
            case 2: c.off[0] = sx + sy, c.off[1] = -sx - sy, c.off[2] = -sy, c.off[3] = sx; break;
            case 3: c.off[0] = sx - sy, c.off[1] = -sx + sy, c.off[2] = sy, c.off[3] = sx; break;
            default: c.off[0] = -sx - sy, c.off[1] = sx + sy, c.off[2] = sy, c.off[3] = -sx; break;
            }
            c.bv = b5 * VS[std::size_t(c.p)];
            c.D = 4.0f * (1.0f + b1 + b2 + b3 + b4 + b5);
        }
    }

    // --- relaxation --------------------------------------------------------------------------------------------
    // Position class along an axis of ns stage nodes: 0 first/last, 1 second/second-last, 2 between; s mirrors.
    static void Class(int a, int ns, int& cat, int& s)
    {
        if (a == 0)
            cat = 0, s = 1;
        else if (a == 1)
            cat = 1, s = 1;
        else if (a == ns - 1)
            cat = 0, s = -1;
        else if (a == ns - 2)
            cat = 1, s = -1;
        else
            cat = 2, s = 1;
    }
    // A node of the border band (T = 0): the free-edge equations, mirrored for the far sides.
    float Border(const float* z0, int cx, int cy, std::ptrdiff_t ox, std::ptrdiff_t oy) const
    {
        auto z = [&](int a, int b) {
            return z0[a * ox + b * oy];
        };
        switch (cx * 3 + cy) {
        case 0: return z(1, 0) + z(0, 1) - (z(2, 0) + z(0, 2)) / 2.0f;
        case 3:  // second along x, first along y
            return (2.0f * z(-1, 0) + 4.0f * (z(1, 0) + z(0, 1)) - z(2, 0) - z(0, 2) - z(1, 1) - z(-1, 1)) / 6.0f;
        case 1: return (2.0f * z(0, -1) + 4.0f * (z(0, 1) + z(1, 0)) - z(0, 2) - z(2, 0) - z(1, 1) - z(1, -1)) / 6.0f;
        case 6:  // between along x, on the first row
            return (4.0f * (z(-1, 0) + z(1, 0) + z(0, 1)) - z(-2, 0) - z(2, 0) - z(0, 2) - z(-1, 1) - z(1, 1)) / 7.0f;
        case 2:
            return (4.0f * (z(0, -1) + z(0, 1) + z(1, 0)) - z(0, -2) - z(0, 2) - z(2, 0) - z(1, -1) - z(1, 1)) / 7.0f;
        case 4:
            return (4.0f * (z(-1, 0) + z(0, -1)) + 8.0f * (z(1, 0) + z(0, 1)) - z(2, 0) - z(0, 2) - z(-1, 1) -
                    z(1, -1) - 2.0f * z(1, 1)) /
                   18.0f;
        case 7:
            return (4.0f * z(0, -1) + 8.0f * (z(-1, 0) + z(1, 0) + z(0, 1)) - z(-2, 0) - z(2, 0) - z(0, 2) -
                    2.0f * (z(-1, 1) + z(1, 1)) - z(-1, -1) - z(1, -1)) /
                   19.0f;
        case 5:
            return (4.0f * z(-1, 0) + 8.0f * (z(0, -1) + z(0, 1) + z(1, 0)) - z(0, -2) - z(0, 2) - z(2, 0) -
                    2.0f * (z(1, -1) + z(1, 1)) - z(-1, -1) - z(-1, 1)) /
                   19.0f;
        default: return *z0;
        }
    }
    // One interior node; returns its change.
    // left1, left2: the values at z[-sx] and z[-2 * sx].
    float Interior(float* z, int t, std::ptrdiff_t sx, std::ptrdiff_t sy, float left1, float left2) const
    {
        const float old = *z;
        const float near4 = left1 + z[sx] + z[-sy] + z[sy];
        const float far4 = left2 + z[2 * sx] + z[-2 * sy] + z[2 * sy];
        const float diag = z[-sx - sy] + z[sx - sy] + z[-sx + sy] + z[sx + sy];
        float nv;
        if (t == 0) {
            nv = (8.0f * near4 - 2.0f * diag - far4) * 0.05f;
        } else {
            const Constraint& c = cons[std::size_t(t - 1)];
            const float S = c.w[0] * z[c.off[0]] + c.w[1] * z[c.off[1]] + c.w[2] * z[c.off[2]] + c.w[3] * z[c.off[3]];
            nv = (4.0f * (c.bv + S) + 4.0f * near4 - far4 - 2.0f * diag) / c.D;
        }
        *z = nv;
        return std::fabs(nv - old);
    }
    // Columns a0..a1-1 of stage row b, in order: the border nodes by their equations, the interior ones between;
    // returns the largest interior change.
    float SweepRow(int K, int b, int a0, int a1)
    {
        const int nsx = (NXa - 1) / K + 1, nsy = (NYa - 1) / K + 1;
        const std::ptrdiff_t sx = K, sy = std::ptrdiff_t(K) * nx;
        float largest = 0.0f;
        int cy, syn;
        Class(b, nsy, cy, syn);
        if (cy != 2) {
            for (int a = a0; a < a1; ++a) BorderNode(a, nsx, b, nsy, K, sx, sy);
            return largest;
        }
        // The two nodes at each end of the row are border nodes; the ones between are interior.
        for (int a = a0; a < std::min(a1, 2); ++a) BorderNode(a, nsx, b, nsy, K, sx, sy);
        const int i0 = std::max(a0, 2), i1 = std::min(a1, nsx - 2);
        if (i0 < i1) {
            const int j = 1 + b * K;
            float* z = Z + At(1 + i0 * K, j);
            const int* t = T + At(1 + i0 * K, j);
            // The two nodes to the left, as they stand after their own update, kept in registers: each node
            // waits on the one before it, and reading it back from memory would add a store's latency.
            float left2 = z[-2 * sx], left1 = z[-sx];
            for (int a = i0; a < i1; ++a, z += sx, t += sx) {
                float now = *z;
                if (*t >= 0) {
                    const float d = Interior(z, *t, sx, sy, left1, left2);
                    now = *z;
                    if (d > largest) largest = d;
                }
                left2 = left1, left1 = now;
            }
        }
        for (int a = std::max(a0, nsx - 2); a < a1; ++a) BorderNode(a, nsx, b, nsy, K, sx, sy);
        return largest;
    }
    float Sweep(int K)
    {
        const int nsx = (NXa - 1) / K + 1, nsy = (NYa - 1) / K + 1;
        float largest = 0.0f;
        for (int b = 0; b < nsy; ++b) largest = std::max(largest, SweepRow(K, b, 0, nsx));
        return largest;
    }
    void BorderNode(int a, int nsx, int b, int nsy, int K, std::ptrdiff_t sx, std::ptrdiff_t sy)
    {
        const std::size_t node = At(1 + a * K, 1 + b * K);
        if (T[node] != 0) return;
        int cx, cy, s1, s2;
        Class(a, nsx, cx, s1);
        Class(b, nsy, cy, s2);
        Z[node] = Border(Z + node, cx, cy, s1 * sx, s2 * sy);
    }
    void Relax(int K)
    {
        iterations = 0;
        timings.relaxationSteps.push_back(K);
        const long long stageNodes = (long long)((NXa - 1) / K + 1) * ((NYa - 1) / K + 1);
        for (;;) {
            const auto t0 = Clock::now();
            const float largest = Sweep(K);
            timings.sweepSeconds += Seconds(t0);
            timings.nodeUpdates += stageNodes;
            ++timings.sweeps;
            ++iterations;
            if (largest == 0.0f) return;
            ReportPercent(iterations, maxIterations, 100);
            if (iterations > 1 && (largest < tolerance || iterations >= maxIterations)) {
                ReportPercent(iterations, iterations, 100);
                return;
            }
        }
    }

    // --- refinement --------------------------------------------------------------------------------------------
    void Refine(int& K)
    {
        const int h = K / 2;
        for (int j = 1; j <= NYa - K; j += K) {
            for (int i = 1; i <= NXa - K; i += K) {
                const float z = Z[At(i, j)];
                Z[At(i + h, j)] = Z[At(i, j + h)] = Z[At(i + h, j + h)] = z;
                T[At(i, j)] = -1;
                T[At(i + h, j)] = T[At(i, j + h)] = T[At(i + h, j + h)] = 0;
            }
            Z[At(NXa, j + h)] = Z[At(NXa, j)];
            T[At(NXa, j)] = -1;
            T[At(NXa, j + h)] = 0;
        }
        for (int i = 1; i <= NXa - K; i += K) {
            Z[At(i + h, NYa)] = Z[At(i, NYa)];
            T[At(i, NYa)] = -1;
            T[At(i + h, NYa)] = 0;
        }
        T[At(NXa, NYa)] = -1;
        K = h;
    }

    void Stages(int& K)
    {
        HMIN = DX / 100.0f;
        if (DY < DX / 100.0f) HMIN = DY / 100.0f;
        const auto t0 = Clock::now();
        StartSurface(K);
        timings.startSeconds = Seconds(t0);
        for (;;) {
            for (int j = 1; j <= NYa; j += K)
                for (int i = 1; i <= NXa; i += K) T[At(i, j)] = 0;
            Tie(K, 1.0f / (float(K) * DX), 1.0f / (float(K) * DY));
            Relax(K);
            if (K == 1) return;
            Refine(K);
            Relax(K);
        }
    }
};

// Nodes of the active grid along one axis: the passed extent in steps of d, cut to a multiple of K, at most n.
int ActiveNodes(float lo, float hi, float d, int K, int n)
{
    int m = Trunc((hi - lo) / d + 0.001f) + 1;
    m = std::min(m, n);
    if (m < 1) return 0;
    return ((m - 1) / K) * K + 1;
}
}  // namespace

namespace {
// The set-up of one gridding: geometry, bins and the adjusted XMAX and YMAX; 0 or kMincGridTooSmall.
int Prepare(Gridding& g, int n, int nx, int ny, float R, float XMIN, float& XMAX, float YMIN, float& YMAX, int K,
            float DX, float DY)
{
    const bool cellsOk = std::isfinite(DX) && std::isfinite(DY) && DX > 0.0f && DY > 0.0f && std::isfinite(XMIN) &&
                         std::isfinite(XMAX) && std::isfinite(YMIN) && std::isfinite(YMAX);
    if (!cellsOk || !(R > 0.0f) || !std::isfinite(R)) return kMincGridTooSmall;
    g.nx = nx, g.ny = ny, g.n = n;
    g.XMIN = XMIN, g.XMAX = XMAX, g.YMIN = YMIN, g.YMAX = YMAX, g.DX = DX, g.DY = DY;
    g.R = R, g.R2 = R * R;
    g.timings.radius = R;
    g.EPS = 0.0001f * (XMAX - XMIN);
    g.NBX = std::max(1, std::min(Trunc((XMAX - XMIN) * float(NB) / (2.0f * R) + 0.0001f), 4096));
    g.NBY = std::max(1, std::min(Trunc((YMAX - YMIN) * float(NB) / (2.0f * R) + 0.0001f), 4096));
    g.BX = (XMAX - XMIN) / float(g.NBX);
    g.BY = (YMAX - YMIN) / float(g.NBY);
    g.NXa = ActiveNodes(XMIN, XMAX, DX, K, nx);
    g.NYa = ActiveNodes(YMIN, YMAX, DY, K, ny);
    // The equations reach three steps from every corner.
    if (g.NXa < 3 * K + 1 || g.NYa < 3 * K + 1 || !(g.BX > 0.0f) || !(g.BY > 0.0f)) return kMincGridTooSmall;
    XMAX = float(g.NXa - 1) * DX + XMIN;
    YMAX = float(g.NYa - 1) * DY + YMIN;
    g.XMAX = XMAX, g.YMAX = YMAX;
    return 0;
}

void BinPoints(Gridding& g, const float* points)
{
    g.XS.resize(std::size_t(g.n));
    g.YS.resize(std::size_t(g.n));
    g.VS.resize(std::size_t(g.n));
    g.FIRST.resize(std::size_t(g.NBX) * std::size_t(g.NBY) + 1);
    g.Bin(points);
    g.BuildIndex();
}
}  // namespace

int minc_grid(const float* points, int n, int nx, int ny, float* Z, int* T, float R, float XMIN, float& XMAX,
              float YMIN, float& YMAX, int& K, float DX, float DY, int& status, float tolerance, int& iterations,
              int maxIterations, int threads)
{
    status = 0;
    if (K < 1) K = 1;
    Gridding g;
    if (const int st = Prepare(g, n, nx, ny, R, XMIN, XMAX, YMIN, YMAX, K, DX, DY)) return st;
    g.Z = Z, g.T = T;
    g.tolerance = tolerance;
    g.maxIterations = maxIterations;
    g.threads = threads;
    try {
        g.cons.reserve(std::size_t(std::min(n, g.NXa * 4)));
        const auto t0 = Clock::now();
        BinPoints(g, points);
        g.timings.binSeconds = Seconds(t0);
        g.Stages(K);
    } catch (const std::bad_alloc&) {
        AllocationError();
        return kMincAllocationFailed;
    }
    status = g.status;
    iterations = g.iterations;
    g_timings = g.timings;
    return 0;
}

int MincStartValues(const float* points, int n, int nx, int ny, float R, float XMIN, float XMAX, float YMIN, float YMAX,
                    int K, float DX, float DY, const float* xn, const float* yn, int count, float* values, int* found)
{
    Gridding g;
    if (const int st = Prepare(g, n, nx, ny, R, XMIN, XMAX, YMIN, YMAX, K, DX, DY)) return st;
    try {
        BinPoints(g, points);
    } catch (const std::bad_alloc&) {
        AllocationError();
        return kMincAllocationFailed;
    }
    const bool vector = g_vectorSearch.load(std::memory_order_relaxed);
    long long tested = 0;
    for (int k = 0; k < count; ++k) {
        const int ix1 = Trunc((xn[k] - R - g.XMIN) / g.BX) + 1, iy1 = Trunc((yn[k] - R - g.YMIN) / g.BY) + 1;
        g.IndexedSearch(xn + k, 1, yn[k], ix1, ix1 + NB, iy1, iy1 + NB, values + k, found + k, vector, tested);
        if (!found[k]) values[k] = g.Widened(xn[k], yn[k]);
    }
    return 0;
}

double MincStartKernelRate(int points, int nodes, double seconds)
{
#if KV_MINC_AVX2
    if (!HaveAvx2() || points < 8 || nodes < 1) return 0.0;
    nodes = std::min(nodes, 8);
    StartIndex ix;
    const std::size_t n = std::size_t(points);
    ix.x.assign(n + 8, NAN), ix.y.assign(n + 8, NAN), ix.v.assign(n + 8, NAN);
    ix.binned.assign(n + 8, INT_MAX);
    // Points spread over a unit square, nodes beside it, R reaching all of them: every test is a lane within R.
    for (std::size_t k = 0; k < n; ++k) {
        ix.x[k] = float(k % 97) / 97.0f, ix.y[k] = float(k % 89) / 89.0f + 0.5f, ix.v[k] = float(k % 13);
        ix.binned[k] = int(k);
    }
    const SearchConstants c{8.0f, 64.0f, 1e-12f};
    float xn[8];
    int b[8], e[8];
    for (int g = 0; g < nodes; ++g) xn[g] = 0.25f + 0.0625f * float(g), b[g] = 0, e[g] = points;
    LaneSums sums[8];
    long long repeats = 0;
    const double c0 = ThreadSeconds();
    double used = 0;
    do {
        for (int r = 0; r < 64; ++r) AccumulateAvx2Group(ix, 0, points, b, e, xn, nodes, 0.0f, c, sums);
        repeats += 64;
        used = ThreadSeconds() - c0;
    } while (used < seconds);
    float keep = 0;
    for (int g = 0; g < nodes; ++g) keep += sums[g].sum[0];
    volatile float sink = keep;
    (void)sink;
    return double(repeats) * double(points) * double(nodes) / used;
#else
    (void)points, (void)nodes, (void)seconds;
    return 0.0;
#endif
}

MincTimings LastMincTimings()
{
    return g_timings;
}

void MincVectorSearch(bool on)
{
    g_vectorSearch = on;
}

}  // namespace scatterfit
