// Resampling of a line every `step` of distance along it, with a value from the samples within R of each new
// position.
#include <algorithm>
#include <cmath>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"
#include "spatial_reference.h"

namespace {

using zdz::IsValidValue;

// Estimates the value at position s from the window's distances and values; false skips the position.
template <class Estimator>
void Decimate(const double* x, const double* y, double* v, int n, double step, double R, Estimator estimate,
              double* outValues, double* outX, double* outY, int* count)
{
    // Written as a negation so that a NaN step is refused too.
    if (n < 2 || !(step > 0)) {
        *count = 0;
        return;
    }
    const std::vector<double> d = zdz::CumulativeDistance(x, y, n);
    zdz::MergeCoincident(x, y, v, n);
    int written = 0;
    // Catches a line of zero length and, because comparisons with NaN are false, one with unusable
    // coordinates. The merge above may already have changed v by then.
    if (!(d[0] < d[n - 1]) || !std::isfinite(d[n - 1])) {
        *count = 0;
        return;
    }
    std::vector<double> wd, wv;
    // k is the first sample at or beyond s; lo and hi bound the window inclusively, and hi = -1
    // means nothing has been taken in yet. None of them moves back, which relies on s growing.
    int k = 0, lo = 0, hi = -1;
    // The end itself is excluded: a length of 10 with step 4 gives positions 0, 4 and 8.
    for (double s = 0.0; s < d[n - 1];) {
        while (k < n - 1 && d[k] < s) ++k;
        // Sample k serves when s falls on it. Otherwise the position is interpolated on the
        // segment from k - 1 to k: distances 3 and 5 with s = 4 give its midpoint.
        double px = x[k], py = y[k];
        if (d[k] != s && k > 0) {
            const double dx = x[k] - x[k - 1], dy = y[k] - y[k - 1];
            const double len = std::sqrt(dx * dx + dy * dy);
            if (len != 0.0) {
                px = x[k - 1] + dx * (s - d[k - 1]) / len;
                py = y[k - 1] + dy * (s - d[k - 1]) / len;
            }
        }
        // The window: samples with |d[j] - s| <= R, a run that moves forward with s.
        while (lo < n && !(std::fabs(d[lo] - s) <= R) && d[lo] < s) ++lo;
        // When lo has overtaken hi, the scan must restart at lo. Otherwise it would test a sample
        // already behind the window, fail at once and leave the window empty from then on.
        if (hi < lo - 1) hi = lo - 1;
        while (hi + 1 < n && std::fabs(d[hi + 1] - s) <= R) ++hi;
        wd.clear();
        wv.clear();
        for (int j = lo; j <= hi; ++j)
            if (std::fabs(d[j] - s) <= R && IsValidValue(v[j])) {
                wd.push_back(d[j]);
                wv.push_back(v[j]);
            }
        double value = 0.0;
        // Skipped positions leave no hole: the outputs stay packed, and count can be lower than
        // the number of positions visited.
        if (estimate(wd, wv, s, value)) {
            outValues[written] = value;
            outX[written] = px;
            outY[written] = py;
            ++written;
        }
        const double next = s + step;
        if (!(next > s)) break;  // the step no longer moves the position on
        s = next;
    }
    *count = written;
}

// An empty window still yields an entry, marked as a dummy, so the output positions stay evenly
// spaced.
bool MeanEstimate(const std::vector<double>&, std::vector<double>& wv, double, double& value)
{
    if (wv.empty()) {
        value = zdz::kDummy;
        return true;
    }
    double sum = 0.0;
    for (double v : wv) sum += v;
    value = sum / static_cast<double>(wv.size());
    return true;
}

// The values arrive by non-const reference and may be rearranged, since Decimate refills them for
// each position.
bool MedianEstimate(const std::vector<double>&, std::vector<double>& wv, double, double& value)
{
    value = wv.empty() ? zdz::kDummy : zdz::MedianOf(wv);
    return true;
}

// Least-squares polynomial in the centred, decimally scaled distance, evaluated at the position.
bool SavitzkyEstimate(const std::vector<double>& wd, const std::vector<double>& wv, double s, int order, double& value)
{
    const int c = static_cast<int>(wd.size());
    if (c == 0) return false;  // no data to fit
    // Centring and scaling keep the powers in the fit at comparable sizes, so that higher degrees
    // stay solvable.
    double mean = 0.0;
    for (double t : wd) mean += t;
    mean /= c;
    std::vector<double> X(c);
    double a = 0.0;
    for (int q = 0; q < c; ++q) {
        X[q] = wd[q] - mean;
        a += std::fabs(X[q]);
    }
    a /= c;
    // The evaluation point must get the same shift and scale as X, or the polynomial would be read
    // at the wrong place.
    double t = s - mean;
    int e = 0;
    // Brings the mean magnitude to between 0.1 and 1: 250 takes three divisions, so X and t are
    // divided by 1000. In the other branch 0.004 takes two steps and they are multiplied by 100. A
    // mean magnitude of 0, as with one sample, needs no scaling and would never leave that second
    // loop.
    if (a > 1) {
        while (a > 1) {
            a /= 10;
            ++e;
        }
        double scale = 1.0;
        for (int i = 0; i < e; ++i) scale *= 10.0;
        for (double& xq : X) xq /= scale;
        t /= scale;
    } else if (a > 0 && a < 0.1) {
        while (a < 0.1) {
            a *= 10;
            ++e;
        }
        double scale = 1.0;
        for (int i = 0; i < e; ++i) scale *= 10.0;
        for (double& xq : X) xq *= scale;
        t *= scale;
    }
    // c samples determine a polynomial of degree c - 1 at most: a single sample with order 3 falls
    // back to a constant. A negative order is refused below, which skips the position.
    int degree = order;
    while (degree > 0 && degree > c - 1) --degree;
    if (degree < 0) return false;
    std::vector<double> coef;
    if (!zdz::SolvePolynomial(X, wv, degree, coef)) return false;
    value = zdz::PolynomialValue(coef, t);
    return true;
}

}  // namespace

extern "C" {

void Export_Mean_Filter_Spatial_Decimation(double* x, double* y, double* v, int n, double step, double R,
                                           double* outValues, double* outX, double* outY, int* count)
{
    Decimate(x, y, v, n, step, R, MeanEstimate, outValues, outX, outY, count);
}

void Export_Median_Filter_Spatial_Decimation(double* x, double* y, double* v, int n, double step, double R,
                                             double* outValues, double* outX, double* outY, int* count)
{
    Decimate(x, y, v, n, step, R, MedianEstimate, outValues, outX, outY, count);
}

void Export_Gaussian_Filter_Spatial_Decimation(double* x, double* y, double* v, int n, double step, double R,
                                               double sigma, double* outValues, double* outX, double* outY, int* count)
{
    // Dividing by the sum of the weights keeps the level right where the window is cut off at an
    // end or thinned by dummies. The sum is 0 for an empty window or when the weights vanish, and
    // the result is then a dummy.
    auto gaussian = [sigma](const std::vector<double>& wd, std::vector<double>& wv, double s, double& value) {
        double S = 0.0, W = 0.0;
        for (std::size_t j = 0; j < wv.size(); ++j) {
            const double g = zdz::GaussWeight(wd[j] - s, sigma);
            S += g * wv[j];
            W += g;
        }
        value = W == 0.0 ? zdz::kDummy : S / W;
        return true;
    };
    Decimate(x, y, v, n, step, R, gaussian, outValues, outX, outY, count);
}

void Export_Savitzky_Filter_Spatial_Decimation(double* x, double* y, double* v, int n, double step, double R, int order,
                                               double* outValues, double* outX, double* outY, int* count)
{
    // Binds the order to the estimator signature. Unlike the other three estimators, this one can
    // drop positions without data or a solvable fit.
    auto savitzky = [order](const std::vector<double>& wd, std::vector<double>& wv, double s, double& value) {
        return SavitzkyEstimate(wd, wv, s, order, value);
    };
    Decimate(x, y, v, n, step, R, savitzky, outValues, outX, outY, count);
}

}  // extern "C"
