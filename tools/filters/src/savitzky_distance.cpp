// Savitzky-Golay smoothing of unevenly spaced line values, on the cumulative distance along the line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"

namespace {

using zdz::IsDummyMagnitude;

constexpr double kSameDistance = 1e-6;

// The smoothed value of the centre row `centre` of the fit lists (X, Y), or false when the fit fails.
bool CentreFit(std::vector<double> X, std::vector<double> Y, int centre, int order, double& value)
{
    const int np = static_cast<int>(X.size());
    double meanX = 0.0, meanY = 0.0;
    for (int q = 0; q < np; ++q) {
        meanX += X[q];
        meanY += Y[q];
    }
    meanX /= np;
    meanY /= np;
    for (int q = 0; q < np; ++q) {
        X[q] -= meanX;
        Y[q] -= meanY;
    }
    if (order >= np) return false;
    std::vector<double> e(np, 0.0), a;
    e[centre] = 1.0;
    if (!zdz::SolvePolynomial(X, e, order, a)) return false;
    double f = 0.0, s = 0.0;
    for (int q = 0; q < np; ++q) {
        const double c = zdz::PolynomialValue(a, X[q]);
        f += c * Y[q];
        s += c;
    }
    if (std::fabs(s) < 1e-10) return false;
    if (!(0.1 < std::fabs(s) && std::fabs(s) < 2.0 && s >= -0.1)) return false;
    value = f / s + meanY;
    return true;
}

// The routine of both exports: a count window (nl, nr) when byRadius is false, else every retained sample
// within R. v is merged in place.
void SavitzkyOnDistance(const double* x, const double* y, double* v, int n, bool byRadius, int nl, int nr, double R,
                        int order, double* output)
{
    if (n <= 0) return;
    const std::vector<double> d = zdz::CumulativeDistance(x, y, n);
    zdz::MergeCoincident(x, y, v, n);
    // Retained samples: runs at one distance keep their first point.
    std::vector<double> rd, rv;
    rd.reserve(n);
    rv.reserve(n);
    rd.push_back(d[0]);
    rv.push_back(v[0]);
    for (int i = 1; i < n; ++i)
        if (std::fabs(d[i] - rd.back()) > kSameDistance) {
            rd.push_back(d[i]);
            rv.push_back(v[i]);
        }
    const int m = static_cast<int>(rd.size());
    std::vector<double> result(m);
    std::vector<double> X, Y;
    int first = 0, last = -1;  // the radius window
    for (int k = 0; k < m; ++k) {
        int lo, hi;
        if (byRadius) {
            while (first < k && !(std::fabs(rd[first] - rd[k]) <= R)) ++first;
            if (last < k - 1) last = k - 1;
            while (last + 1 < m && std::fabs(rd[last + 1] - rd[k]) <= R) ++last;
            lo = first;
            hi = last;
        } else {
            lo = std::max(0, k - nl);
            hi = std::min(m - 1, k + nr);
        }
        X.clear();
        Y.clear();
        int L = 0, Rc = 0;
        bool centreTaken = false;
        for (int j = lo; j <= hi; ++j) {
            if (j == k && byRadius && !(std::fabs(rd[k] - rd[k]) <= R)) continue;
            if (IsDummyMagnitude(rv[j])) continue;
            if (!X.empty() && !(std::fabs(rd[j] - X.back()) > kSameDistance)) continue;
            X.push_back(rd[j]);
            Y.push_back(rv[j]);
            if (j < k) ++L;
            if (j > k) ++Rc;
            if (j == k) centreTaken = true;
        }
        result[k] = rv[k];
        if (rv[k] >= zdz::kDummy) continue;
        if (!centreTaken) {
            // The last sample taken before the centre serves as the centre; with none, there is nothing to fit.
            if (L == 0) continue;
            --L;
        }
        int degree = order;
        while (degree > 0 && degree > L + Rc - 1) --degree;
        double value = 0.0;
        if (CentreFit(X, Y, L, degree, value)) result[k] = value;
    }
    // Every input sample takes the result of the retained sample at its distance.
    const std::vector<double> savedV(v, v + n);
    int pos = 0;
    for (int i = 0; i < n; ++i) {
        int found = -1;
        for (int k = pos; k < m; ++k) {
            if (std::fabs(rd[k] - d[i]) <= kSameDistance) {
                found = k;
                break;
            }
            if (rd[k] > d[i] + kSameDistance) break;  // later retained samples lie further still
        }
        if (found >= 0) {
            output[i] = result[found];
            pos = found;
        } else {
            output[i] = savedV[i];
        }
    }
}

}  // namespace

extern "C" {

void Export_Savitzky_Filter_Spatial_Ondistance(double* x, double* y, double* v, int n, int nl, int nr, int order,
                                               double* output)
{
    if (n <= 0 || nl < 0 || nr < 0 || order < 0) return;
    std::vector<double> t(n), work(n);
    for (int i = 0; i < n; ++i) t[i] = i;
    zdz::FillGaps(t.data(), v, n, work.data());
    SavitzkyOnDistance(x, y, work.data(), n, false, nl, nr, 0.0, order, output);
}

void Export_Savitzky_Filter_Spatial_Ondistance_Spatial_Radius(double* x, double* y, double* v, int n, double R,
                                                              int order, double* output)
{
    if (n <= 0 || order < 0) return;
    SavitzkyOnDistance(x, y, v, n, true, 0, 0, R, order, output);
}

}  // extern "C"
