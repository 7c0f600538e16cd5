// Local thin-plate splines: the data rectangle cut into overlapping regions of about ten points each, an exact
// thin-plate spline with a linear part per region, and a smooth blend of the (up to four) regions over each node.
#include "lotps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace scatterfit {

namespace {

// Interpolates scattered points on a grid by blending local thin-plate splines. LOTPS draws region
// lines from the sorted coordinates with RegionBounds, collects the points of nr x nr overlapping
// regions, solves one linear system per region with Factor and Solve, and evaluates each node from
// one, two or four splines. All systems are solved before the first node is written, so a nonzero
// return leaves plane untouched. Factor must run before Solve, which reads the factors and row
// swaps that Factor leaves in place of the matrix and in piv.
float Kernel(float ua, float va, float ub, float vb)
{
    const float d2 = (ua - ub) * (ua - ub) + (va - vb) * (va - vb);
    // The tiny term keeps the logarithm finite for coincident points, where the product is then 0.
    return d2 * std::log(d2 + 1e-20f);
}

float Blend(float t)
{
    // Falls from 1 at t = 0 to 0 at t = 1 with zero slope at both ends, so neighbouring regions
    // join without a crease. For example, t = 0.25 gives 1 - 0.0625 * 2.5 = 0.84375.
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

// LU factorisation with partial pivoting of the m x m system (row-major) and its reciprocal condition number in
// the 1-norm (from the explicit inverse, exact for these small orders); rcond 0 when a pivot vanishes.
double Factor(std::vector<float>& a, int m, std::vector<int>& piv)
{
    // The norm has to be taken now, because the elimination below overwrites the matrix.
    double anorm = 0;
    for (int c = 0; c < m; ++c) {
        double s = 0;
        for (int r = 0; r < m; ++r) s += std::fabs(a[std::size_t(r) * m + c]);
        anorm = std::max(anorm, s);
    }
    for (int c = 0; c < m; ++c) {
        int p = c;
        for (int r = c + 1; r < m; ++r)
            if (std::fabs(a[std::size_t(r) * m + c]) > std::fabs(a[std::size_t(p) * m + c])) p = r;
        piv[c] = p;
        if (a[std::size_t(p) * m + c] == 0) return 0;
        if (p != c)
            for (int k = 0; k < m; ++k) std::swap(a[std::size_t(p) * m + k], a[std::size_t(c) * m + k]);
        for (int r = c + 1; r < m; ++r) {
            const float f = a[std::size_t(r) * m + c] / a[std::size_t(c) * m + c];
            // The multiplier is kept in the place of the eliminated entry, where Solve finds the
            // lower triangle.
            a[std::size_t(r) * m + c] = f;
            for (int k = c + 1; k < m; ++k) a[std::size_t(r) * m + k] -= f * a[std::size_t(c) * m + k];
        }
    }
    double inorm = 0;
    std::vector<float> e(m);
    // Solving for each unit vector yields one column of the inverse, and the largest absolute
    // column sum is its 1-norm.
    for (int c = 0; c < m; ++c) {
        std::fill(e.begin(), e.end(), 0.0f);
        e[c] = 1;
        Solve(a, m, piv, e.data());
        double s = 0;
        for (float v : e) s += std::fabs(v);
        // An overflow in the inverse is reported like a vanished pivot.
        if (!std::isfinite(s)) return 0;
        inorm = std::max(inorm, s);
    }
    return (anorm > 0 && inorm > 0) ? 1.0 / (anorm * inorm) : 0;
}

}  // namespace

// Overwrites b with the solution. The diagonal is divided by without a test, so lu must come from
// a Factor call that returned a nonzero value.
void Solve(const std::vector<float>& lu, int m, const std::vector<int>& piv, float* b)
{
    // The factorisation swapped whole rows: all swaps first, then the unit lower triangle.
    for (int c = 0; c < m; ++c) std::swap(b[c], b[piv[c]]);
    for (int c = 0; c < m; ++c)
        for (int r = c + 1; r < m; ++r) b[r] -= lu[std::size_t(r) * m + c] * b[c];
    for (int r = m - 1; r >= 0; --r) {
        float s = b[r];
        for (int k = r + 1; k < m; ++k) s -= lu[std::size_t(r) * m + k] * b[k];
        b[r] = s / lu[std::size_t(r) * m + r];
    }
}

int RegionCount(int n)
{
    // A region spans two of the nr + 1 intervals per axis, so it holds about 4 * n / (nr + 1)^2
    // points. Solving for nr and rounding gives this formula: at ten points per region, n = 1000
    // gives sqrt(400) - 0.5 = 19.5, cut to 19.
    const int nr = int(std::sqrt(float(4 * n) / float(kPointsPerRegion)) - 0.5f);
    return std::max(1, nr);
}

void RegionBounds(const float* c, int n, int nr, float* bounds)
{
    // Sorting a copy keeps the caller's order, on which the point indices in LOTPS depend. At
    // least one point is needed.
    std::vector<float> s(c, c + n);
    std::sort(s.begin(), s.end());
    const float step = float(n - 1) / float(nr + 1);
    bounds[0] = s[0];
    bounds[nr + 1] = s[n - 1];
    for (int r = 1; r <= nr; ++r) {
        // t is a 1-based rank among the sorted values, so each interval holds about equally many
        // points. With n = 11 and nr = 4 the step is 2, and bounds[1] has rank 3, which is s[2].
        // Repeated coordinates can make neighbouring bounds equal.
        const float t = float(r) * step + 1.0f;
        const int k = int(t);
        const float a = t - float(k);
        bounds[r] = s[std::min(k, n - 1)] * a + (1.0f - a) * s[k - 1];
    }
}

int LOTPS(int n, const float* x, const float* y, const float* f, int nx, const float* xg, int ny, const float* yg,
          int intWork, int realWork, float* plane)
{
    const int nr = RegionCount(n);
    std::vector<float> xr(nr + 2), yr(nr + 2);
    RegionBounds(x, n, nr, xr.data());
    RegionBounds(y, n, nr, yr.data());

    // Points of each region, region after region (s outer, r inner).
    std::vector<int> ptr(1, 0), list;
    std::vector<float> d(n);
    int largest = 0;
    for (int s = 0; s < nr; ++s)
        for (int r = 0; r < nr; ++r) {
            const float xc = 0.5f * (xr[r] + xr[r + 2]), yc = 0.5f * (yr[s] + yr[s + 2]);
            const float hx = xr[r + 2] - xr[r], hy = yr[s + 2] - yr[s];
            int q = 0;
            for (int i = 0; i < n; ++i) {
                d[i] = std::max(std::fabs(x[i] - xc) / hx, std::fabs(y[i] - yc) / hy);
                // The region's own edge lies at 0.5 in these units, so points up to 0.1125 of its
                // width outside are taken too.
                if (d[i] <= 0.6125f) {
                    list.push_back(i);
                    // Marks the point as taken, so that the nearest-point search below passes over
                    // it.
                    d[i] = 1e10f;
                    ++q;
                }
            }
            // The linear part has three coefficients, so a sparse region is filled up with its
            // nearest outside points to three, or to n if there are fewer.
            while (q < 3 && q < n) {
                int best = -1;
                for (int i = 0; i < n; ++i)
                    if (d[i] < 1e10f && (best < 0 || d[i] < d[best])) best = i;
                if (best < 0) break;
                list.push_back(best);
                d[best] = 1e10f;
                ++q;
            }
            largest = std::max(largest, q);
            ptr.push_back(int(list.size()));
        }
    const long long entries = static_cast<long long>(list.size());
    // The work sizes act only as limits here; the storage itself comes from the vectors.
    const long long needInt = entries + static_cast<long long>(nr) * nr + largest + 6;
    const long long needReal = 2LL * nr + 4 + 3LL * nr * nr + entries +
                               static_cast<long long>(largest + 3) * (largest + 5);
    if (intWork < needInt || realWork < needReal) {
        XERROR("LOTPS-WORK ARRAYS IWK AND/OR WK NOT DIMENSIONED LAR  GE ENOUGH", 4, 2);
        return 4;
    }

    // The local splines. A region of zero width cannot be normalised: it counts as singular.
    std::vector<float> weights(list.size()), coef(3 * std::size_t(nr) * nr);
    std::vector<float> a, u, v;
    std::vector<int> piv;
    for (int s = 0; s < nr; ++s)
        for (int r = 0; r < nr; ++r) {
            const int k = s * nr + r, q = ptr[k + 1] - ptr[k], m = q + 3;
            const float wx = xr[r + 2] - xr[r], wy = yr[s + 2] - yr[s];
            double rcond = 0;
            a.assign(std::size_t(m) * m, 0.0f);
            piv.assign(m, 0);
            std::vector<float> rhs(m, 0.0f);
            if (wx > 0 && wy > 0) {
                u.resize(q), v.resize(q);
                for (int e = 0; e < q; ++e) {
                    const int i = list[ptr[k] + e];
                    // Coordinates are scaled by the region's width and height, and value() must
                    // scale nodes and points the same way for the weights to fit.
                    u[e] = (x[i] - xr[r]) / wx;
                    v[e] = (y[i] - yr[s]) / wy;
                    rhs[e] = f[i];
                }
                for (int e = 0; e < q; ++e) {
                    for (int g = 0; g < q; ++g)
                        a[std::size_t(e) * m + g] = e == g ? 0.0f : Kernel(u[e], v[e], u[g], v[g]);
                    // The linear terms border the kernel matrix on both sides. The last three
                    // rows, with right-hand side 0, make the weights sum to zero and have no first
                    // moments.
                    const float row[3] = {1.0f, u[e], v[e]};
                    for (int c = 0; c < 3; ++c) {
                        a[std::size_t(e) * m + q + c] = row[c];
                        a[std::size_t(q + c) * m + e] = row[c];
                    }
                }
                rcond = Factor(a, m, piv);
            }
            // True when a tenth of rcond is lost in adding it to 1, that is for rcond up to about
            // 1.1e-15. A zero-width region arrives here with rcond still 0.
            if (1.0 + 0.1 * rcond == 1.0) {
                XERROR("LOTPS-SINGULAR MATRIX IN LOCAL; INCREAS  E NPPR OR SPECIFY OWN GRID LINES", 1, 2);
                return 1;
            }
            Solve(a, m, piv, rhs.data());
            for (int e = 0; e < q; ++e) weights[ptr[k] + e] = rhs[e];
            for (int c = 0; c < 3; ++c) coef[3 * std::size_t(k) + c] = rhs[q + c];
        }

    auto value = [&](int r, int s, float px, float py) {
        const int k = s * nr + r;
        const float wx = xr[r + 2] - xr[r], wy = yr[s + 2] - yr[s];
        const float pu = (px - xr[r]) / wx, pv = (py - yr[s]) / wy;
        float sum = coef[3 * std::size_t(k)] + coef[3 * std::size_t(k) + 1] * pu + coef[3 * std::size_t(k) + 2] * pv;
        for (int e = ptr[k]; e < ptr[k + 1]; ++e) {
            const int i = list[e];
            sum += weights[e] * Kernel((x[i] - xr[r]) / wx, (y[i] - yr[s]) / wy, pu, pv);
        }
        return sum;
    };
    // Region columns (or rows) over a coordinate: first, second (== first when only one) and the first's weight.
    auto span = [&](const std::vector<float>& b, float c, int& lo, int& hi, float& w) {
        // Before b[1] and from b[nr] on, one region answers alone, so nodes beyond the data are
        // extrapolated by an edge region. With nr = 1 these two cases cover the whole axis.
        if (c < b[1]) {
            lo = hi = 0, w = 1;
        } else if (c >= b[nr]) {
            lo = hi = nr - 1, w = 1;
        } else {
            // Regions ai - 1 and ai both cover this interval. With nr = 4 and c midway between
            // b[2] and b[3], ai is 2, the regions are 1 and 2, and w is 0.5. Empty intervals are
            // stepped over, so the division below has a positive width.
            int ai = 1;  // interval [b[ai], b[ai + 1]), 1 <= ai <= nr - 1
            while (ai + 1 < nr && !(c < b[ai + 1])) ++ai;
            lo = ai - 1, hi = ai;
            w = Blend((c - b[ai]) / (b[ai + 1] - b[ai]));
        }
    };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            int r0, r1, s0, s1;
            float wx, wy;
            span(xr, xg[i], r0, r1, wx);
            span(yr, yg[j], s0, s1, wy);
            // The weights of the regions used add up to 1, and the second one along an axis gets
            // what the first leaves.
            float val;
            if (r0 == r1 && s0 == s1)
                val = value(r0, s0, xg[i], yg[j]);
            else if (r0 == r1)
                val = wy * value(r0, s0, xg[i], yg[j]) + (1 - wy) * value(r0, s1, xg[i], yg[j]);
            else if (s0 == s1)
                val = wx * value(r0, s0, xg[i], yg[j]) + (1 - wx) * value(r1, s0, xg[i], yg[j]);
            else
                val = wx * (wy * value(r0, s0, xg[i], yg[j]) + (1 - wy) * value(r0, s1, xg[i], yg[j])) +
                      (1 - wx) * (wy * value(r1, s0, xg[i], yg[j]) + (1 - wy) * value(r1, s1, xg[i], yg[j]));
            plane[std::size_t(j) * nx + i] = val;
        }
    return 0;
}

// Error reports: a table of distinct messages (first 20 characters, number, level) counted for the process.
namespace {
struct Entry {
    char start[21];
    int number, level, count;
};
Entry g_table[10];
int g_used = 0, g_overflow = 0, g_current = 0;
}  // namespace

void XERROR(const char* message, int number, int level)
{
    g_current = number;
    char start[21] = {};
    // Padding and cutting to exactly 20 characters makes the key: messages that differ only later
    // share an entry if number and level agree.
    std::snprintf(start, sizeof start, "%-20.20s", message);
    int count = 0;
    for (int e = 0; e < g_used && count == 0; ++e)
        if (std::strcmp(g_table[e].start, start) == 0 && g_table[e].number == number && g_table[e].level == level)
            count = ++g_table[e].count;
    if (count == 0) {
        if (g_used < 10) {
            Entry& e = g_table[g_used++];
            std::memcpy(e.start, start, sizeof start);
            e.number = number, e.level = level, e.count = count = 1;
        } else {
            // With the table full, a new message is only added to the overflow total; its count of
            // 1 means it is still printed each time.
            ++g_overflow;
            count = 1;
        }
    }
    // A tabulated message is printed for its first ten reports; later ones only raise its count.
    if (count > 10) return;
    std::string out = " FATAL ERROR IN...\n";
    const std::string m(message);
    for (std::size_t p = 0; p < m.size(); p += 72) out += " " + m.substr(p, 72) + "\n";
    char line[128];
    std::snprintf(line, sizeof line, " ERROR NUMBER =%10d\n", number);
    out += line;
    out += "0          ERROR MESSAGE SUMMARY\n MESSAGE START             NERR     LEVEL     COUNT\n";
    for (int e = 0; e < g_used; ++e) {
        std::snprintf(line, sizeof line, " %.20s%10d%10d%10d\n", g_table[e].start, g_table[e].number, g_table[e].level,
                      g_table[e].count);
        out += line;
    }
    if (g_overflow != 0) {
        std::snprintf(line, sizeof line, "0OTHER ERRORS NOT INDIVIDUALLY TABULATED=%10d\n", g_overflow);
        out += line;
    }
    out += " \n";
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace scatterfit
