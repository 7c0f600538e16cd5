// Smoothers over windows of a distance R: along the line (the difference of the cumulative distances) or in the
// plane (the straight-line distance).
//
// Every sum runs over the window in sample order, the order in which a loop over all pairs of samples adds
// the contributions of a sample, so the windowed filters give the same bits as that loop. Along the line the
// window of a sample is a run of neighbours (the cumulative distance never decreases); in the plane the
// candidates come from a grid of cells of size R. Lines or points whose coordinates are not all finite, and an
// infinite R, take the loop over all pairs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"
#include "spatial_reference.h"

namespace zdz {

std::vector<double> CumulativeDistance(const double* x, const double* y, int n)
{
    std::vector<double> d(n > 0 ? n : 0);
    if (n <= 0) return d;
    d[0] = 0.0;
    for (int i = 1; i < n; ++i) {
        const double dx = x[i] - x[i - 1], dy = y[i] - y[i - 1];
        d[i] = d[i - 1] + std::sqrt(dx * dx + dy * dy);
    }
    return d;
}

void MergeCoincident(const double* x, const double* y, double* v, int n)
{
    if (n <= 1) return;
    // Samples at one position end up next to each other, in sample order; a position that is not a number
    // equals nothing, not even itself.
    std::vector<int> order;
    order.reserve(n);
    for (int i = 0; i < n; ++i)
        if (!std::isnan(x[i]) && !std::isnan(y[i])) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (x[a] != x[b]) return x[a] < x[b];
        if (y[a] != y[b]) return y[a] < y[b];
        return a < b;
    });
    std::vector<double> merged(v, v + n);
    std::vector<int> members;
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && x[order[end]] == x[order[start]] && y[order[end]] == y[order[start]]) ++end;
        members.clear();
        for (std::size_t k = start; k < end; ++k)
            if (!IsDummyMagnitude(v[order[k]])) members.push_back(order[k]);
        if (members.size() >= 2) {
            double sum = 0.0;
            for (int j : members) sum += v[j];
            const double mean = sum / static_cast<double>(members.size());
            for (int j : members) merged[j] = mean;
        }
        start = end;
    }
    std::copy(merged.begin(), merged.end(), v);
}

double GaussWeight(double distance, double sigma)
{
    return std::exp(-(distance * distance) / (2.0 * sigma * sigma));
}
double GaussWeightSquared(double squared, double sigma)
{
    return std::exp(-squared / (2.0 * sigma * sigma));
}

double PlaneDistanceSquared(const double* x, const double* y, int a, int b)
{
    const double dx = x[a] - x[b], dy = y[a] - y[b];
    return dx * dx + dy * dy;
}

double MedianOf(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    const std::size_t c = values.size();
    return c % 2 == 1 ? values[c / 2] : (values[c / 2 - 1] + values[c / 2]) * 0.5;
}

bool AllFinite(const std::vector<double>& d)
{
    for (double v : d)
        if (!std::isfinite(v)) return false;
    return true;
}

// Mean spacing along the line: sigma = 3 s, R = 3 sigma + s.
void AutoSigmaRadius(const std::vector<double>& d, double& sigma, double& R)
{
    const int n = static_cast<int>(d.size());
    double sum = 0.0;
    for (int i = 0; i + 1 < n; ++i) sum += std::fabs(d[i + 1] - d[i]);
    const double s = sum / (n - 1);
    sigma = 3.0 * s;
    R = 3.0 * sigma + s;
}

}  // namespace zdz

namespace {

using namespace zdz;

// Calls f(i, lo, hi) for every sample: lo <= i <= hi, and the samples lo ... hi other than i are those within R
// of i along the line (d never decreases, so they form a run).
template <class F>
void ForEachLineWindow(const std::vector<double>& d, double R, F f)
{
    const int n = static_cast<int>(d.size());
    int lo = 0, hi = 0;
    for (int i = 0; i < n; ++i) {
        while (lo < i && !(std::fabs(d[i] - d[lo]) <= R)) ++lo;
        if (hi < i) hi = i;
        while (hi + 1 < n && std::fabs(d[hi + 1] - d[i]) <= R) ++hi;
        f(i, lo, hi);
    }
}

// Candidates within R in the plane from a grid of cells a little larger than R, kept as sample indices sorted
// by cell.
class PlaneIndex {
public:
    PlaneIndex(const double* x, const double* y, int n, double R) : x_(x), y_(y), R_(R)
    {
        if (std::isnan(R) || R < 0) return;  // nothing is within reach
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        bool any = false;
        for (int i = 0; i < n; ++i) {
            if (!Finite(i)) continue;
            if (!any) {
                xmin = xmax = x[i];
                ymin = ymax = y[i];
                any = true;
            }
            xmin = std::min(xmin, x[i]);
            xmax = std::max(xmax, x[i]);
            ymin = std::min(ymin, y[i]);
            ymax = std::max(ymax, y[i]);
        }
        if (!any) return;
        xmin_ = xmin;
        ymin_ = ymin;
        const double extent = std::max(xmax - xmin, ymax - ymin);
        double h = std::max(R, extent / 16777216.0);  // at most 2^24 cells along an axis
        if (!(h > 0) || !std::isfinite(h)) h = 1.0;
        cell_ = h * (1.0 + 1e-6);
        cells_.reserve(n);
        for (int i = 0; i < n; ++i)
            if (Finite(i)) cells_.push_back({CellOf(y[i] - ymin_), CellOf(x[i] - xmin_), i});
        std::sort(cells_.begin(), cells_.end());
    }

    // The samples other than i within R of it, ascending.
    void Others(int i, std::vector<int>& out) const
    {
        out.clear();
        if (cells_.empty() || !Finite(i)) return;
        const std::int64_t cy = CellOf(y_[i] - ymin_), cx = CellOf(x_[i] - xmin_);
        for (std::int64_t row = cy - 1; row <= cy + 1; ++row) {
            auto first = std::lower_bound(cells_.begin(), cells_.end(), Entry{row, cx - 1, -1});
            auto last = std::upper_bound(cells_.begin(), cells_.end(), Entry{row, cx + 1, 1 << 30});
            for (auto it = first; it != last; ++it) {
                const int j = it->index;
                if (j != i && std::sqrt(PlaneDistanceSquared(x_, y_, i, j)) <= R_) out.push_back(j);
            }
        }
        std::sort(out.begin(), out.end());
    }

private:
    struct Entry {
        std::int64_t cy, cx;
        int index;
        bool operator<(const Entry& o) const
        {
            if (cy != o.cy) return cy < o.cy;
            if (cx != o.cx) return cx < o.cx;
            return index < o.index;
        }
    };
    bool Finite(int i) const { return std::isfinite(x_[i]) && std::isfinite(y_[i]); }
    std::int64_t CellOf(double offset) const { return static_cast<std::int64_t>(std::floor(offset / cell_)); }

    const double* x_;
    const double* y_;
    double R_;
    double xmin_ = 0, ymin_ = 0, cell_ = 1;
    std::vector<Entry> cells_;
};

// ---- along the line -----------------------------------------------------------------------------------------

void MeanAlongLine(const std::vector<double>& d, const double* v, double R, double* output)
{
    if (!AllFinite(d)) return reference::MeanAlongLine(d, v, R, output);
    ForEachLineWindow(d, R, [&](int i, int lo, int hi) {
        double S = 0.0, C = 0.0;
        for (int j = lo; j <= hi; ++j)
            if (IsValidValue(v[j])) {
                S += v[j];
                C += 1.0;
            }
        output[i] = C == 0.0 ? v[i] : S / C;
    });
}

void MedianAlongLine(const std::vector<double>& d, const double* v, double R, double* output)
{
    if (!AllFinite(d)) return reference::MedianAlongLine(d, v, R, output);
    std::vector<double> window;
    ForEachLineWindow(d, R, [&](int i, int lo, int hi) {
        window.clear();
        for (int j = lo; j <= hi; ++j)
            if ((j != i || std::fabs(d[i] - d[i]) <= R) && IsValidValue(v[j])) window.push_back(v[j]);
        output[i] = window.empty() ? v[i] : MedianOf(window);
    });
}

void GaussianAlongLine(const std::vector<double>& d, const double* v, double sigma, double R, double* output)
{
    if (!AllFinite(d)) return reference::GaussianAlongLine(d, v, sigma, R, output);
    ForEachLineWindow(d, R, [&](int i, int lo, int hi) {
        double S = 0.0, W = 0.0;
        for (int j = lo; j <= hi; ++j) {
            if (!IsValidValue(v[j])) continue;
            const double g = j == i ? 1.0 : GaussWeight(std::fabs(d[j] - d[i]), sigma);
            S += j == i ? v[j] : g * v[j];
            W += g;
        }
        output[i] = W == 0.0 ? v[i] : S / W;
        if (!IsValidValue(v[i])) output[i] = v[i];
    });
}

// ---- in the plane ---------------------------------------------------------------------------------------------

// Calls f(j, isSelf) for the window of i in sample order: the samples within R and i itself.
template <class F>
void ForEachWithSelf(int i, const std::vector<int>& others, F f)
{
    bool selfDone = false;
    for (int j : others) {
        if (!selfDone && j > i) {
            f(i, true);
            selfDone = true;
        }
        f(j, false);
    }
    if (!selfDone) f(i, true);
}

void MeanPlane(const double* x, const double* y, const double* v, int n, double R, double* output)
{
    if (std::isinf(R)) return reference::MeanPlane(x, y, v, n, R, output);
    const PlaneIndex index(x, y, n, R);
    std::vector<int> others;
    for (int i = 0; i < n; ++i) {
        index.Others(i, others);
        double S = 0.0, C = 0.0;
        ForEachWithSelf(i, others, [&](int j, bool) {
            if (IsValidValue(v[j])) {
                S += v[j];
                C += 1.0;
            }
        });
        output[i] = std::fabs(C) <= 1e-10 ? v[i] : S / C;
    }
}

void MedianPlane(const double* x, const double* y, const double* v, int n, double R, double* output)
{
    if (std::isinf(R)) return reference::MedianPlane(x, y, v, n, R, output);
    const PlaneIndex index(x, y, n, R);
    std::vector<int> others;
    std::vector<double> window;
    for (int i = 0; i < n; ++i) {
        index.Others(i, others);
        window.clear();
        ForEachWithSelf(i, others, [&](int j, bool self) {
            if (self && !(std::sqrt(PlaneDistanceSquared(x, y, i, i)) <= R)) return;
            if (IsValidValue(v[j])) window.push_back(v[j]);
        });
        output[i] = window.empty() ? v[i] : MedianOf(window);
    }
}

void GaussianPlane(const double* x, const double* y, const double* v, int n, double sigma, double R, double* output)
{
    if (std::isinf(R)) return reference::GaussianPlane(x, y, v, n, sigma, R, output);
    const PlaneIndex index(x, y, n, R);
    std::vector<int> others;
    for (int i = 0; i < n; ++i) {
        index.Others(i, others);
        double S = 0.0, W = 0.0;
        ForEachWithSelf(i, others, [&](int j, bool self) {
            if (!IsValidValue(v[j])) return;
            if (self) {
                S += v[j];
                W += 1.0;
            } else {
                const double g = GaussWeightSquared(PlaneDistanceSquared(x, y, i, j), sigma);
                S += g * v[j];
                W += g;
            }
        });
        output[i] = std::fabs(W) <= 1e-10 ? v[i] : S / W;
    }
}

}  // namespace

extern "C" {

void Export_Mean_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double R, double* output)
{
    if (n <= 0) return;
    MeanAlongLine(CumulativeDistance(x, y, n), v, R, output);
}

void Export_One_Dimensinal_Median_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double R,
                                                          double* output)
{
    if (n <= 0) return;
    const std::vector<double> d = CumulativeDistance(x, y, n);
    MergeCoincident(x, y, v, n);
    MedianAlongLine(d, v, R, output);
}

void Export_Gaussian_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double sigma, double R,
                                             double* output)
{
    if (n <= 0) return;
    const std::vector<double> d = CumulativeDistance(x, y, n);
    MergeCoincident(x, y, v, n);
    if (sigma == -1.0 && n > 1) AutoSigmaRadius(d, sigma, R);
    GaussianAlongLine(d, v, sigma, R, output);
}

void Export_Auto_Sigma_Radius_Gaussian_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double, double R,
                                                               double* output)
{
    Export_Gaussian_Filter_Spatial_Distance(x, y, v, n, -1.0, R, output);
}

void Export_Two_Dimensinal_Mean_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double R,
                                                        double* output)
{
    if (n <= 0) return;
    MeanPlane(x, y, v, n, R, output);
}

void Export_Two_Dimensinal_Median_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double R,
                                                          double* output)
{
    if (n <= 0) return;
    MedianPlane(x, y, v, n, R, output);
}

void Export_2D_Gaussian_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double sigma, double R,
                                                double* output)
{
    if (n <= 0) return;
    GaussianPlane(x, y, v, n, sigma, R, output);
}

}  // extern "C"
