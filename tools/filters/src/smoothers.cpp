// Linear interpolation over dummies, the trend line, and the fixed-kernel compensation smoothers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"
#include "kv/linalg/svdsolve.h"
#include "kv/numeric/constants.h"

namespace {

using zdz::IsDummyMagnitude;

// Two other places depend on this value: the 79 and 805 in SavitzkyKernel fit a half width of 11
// and no other, and Spread writes 2 * kHalfTaps as a literal 22.
constexpr int kHalfTaps = 11;  // the kernels have 2 * 11 + 1 taps

// The line is not clamped to the two points, so a q outside them extrapolates: (0, 0), (10, 5) and
// q = 12 give 6.
double Interpolate(double x0, double y0, double x1, double y1, double q)
{
    // Abscissae this close would make the division below meaningless, so the mean of the two
    // values replaces the line.
    if (std::fabs(x0 - x1) < 1e-10) return (y0 + y1) / 2;
    return y0 + (y1 - y0) * (q - x0) / (x1 - x0);
}

// The 23 taps of the quadratic Savitzky-Golay kernel.
std::vector<double> SavitzkyKernel()
{
    std::vector<double> w(2 * kHalfTaps + 1);
    // The centre tap is 79/805 and the end taps are (79 - 121)/805 = -42/805; from |k| = 9
    // outwards the taps are negative. Together they add up to 805/805, so a constant series passes
    // unchanged.
    for (int k = -kHalfTaps; k <= kHalfTaps; ++k) w[k + kHalfTaps] = (79.0 - k * k) / 805.0;
    return w;
}

// The 23 taps of the Gaussian kernel, normalised to a sum of 1.
std::vector<double> GaussianKernel(double sigma)
{
    std::vector<double> w(2 * kHalfTaps + 1);
    const double norm = 1.0 / (sigma * std::sqrt(2.0 * kvnum::kPi));
    double sum = 0.0;
    for (int k = -kHalfTaps; k <= kHalfTaps; ++k) {
        // k counts taps, not samples, so once the kernel is spread by s its width is sigma * s
        // samples.
        w[k + kHalfTaps] = std::exp(-(k * k) / (2.0 * sigma * sigma)) * norm;
        sum += w[k + kHalfTaps];
    }
    // However small the sum, a positive one is normalised (a very wide Gaussian is a flat mean).
    if (sum > 0 && std::isfinite(sum))
        for (double& t : w) t /= sum;
    return w;
}

// Spread form: tap t (0 ... 22 s) is w(t/s - 11) at the multiples of s and 0 elsewhere.
std::vector<double> Spread(const std::vector<double>& w, int s)
{
    // s = 3 gives 67 taps, the last weight sitting at index 66. The cast comes before the product
    // so that a large s does not overflow an int.
    std::vector<double> taps(22 * static_cast<std::size_t>(s) + 1, 0.0);
    for (int k = 0; k <= 2 * kHalfTaps; ++k) taps[static_cast<std::size_t>(k) * s] = w[k];
    return taps;
}

// The kernel w spread over every s-th sample, truncated and renormalised at the ends and around dummies.
void SpreadSmooth(const std::vector<double>& w, int s, const double* v, int n, double* out)
{
    // out must not overlap v: later samples still read the unsmoothed neighbours of earlier ones.
    for (int i = 0; i < n; ++i) {
        double sum = 0.0, W = 0.0;
        for (int k = 0; k <= 2 * kHalfTaps; ++k) {
            const long j = i + static_cast<long>(k - kHalfTaps) * s;
            // A dropped tap leaves both sums. With the quadratic kernel and s = 1, sample 0 of a
            // dummy-free long series keeps k = 11 ... 22, whose weights add up to 442/805, and the
            // division by W makes up for the rest. A dummy at i itself still receives the mean of
            // its neighbours.
            if (j < 0 || j >= n || IsDummyMagnitude(v[j])) continue;
            sum += w[k] * v[j];
            W += w[k];
        }
        // W is near zero when no tap found a value, and can also be so when positive and negative
        // taps cancel; the sample then keeps its input.
        out[i] = std::fabs(W) < 1e-10 ? v[i] : sum / W;
    }
}

// The gap filler on the sample index.
std::vector<double> FilledByIndex(const double* data, int n)
{
    std::vector<double> t(n), filled(n);
    for (int i = 0; i < n; ++i) t[i] = i;
    zdz::FillGaps(t.data(), data, n, filled.data());
    return filled;
}

}  // namespace

extern "C" {

void Export_Linear_Interpolation(const double* x, const double* y, int n, const double* xq, int m, double* yq)
{
    if (n < 1 || m < 1) return;
    std::vector<double> X, Y;
    for (int i = 0; i < n; ++i)
        if (!IsDummyMagnitude(y[i])) {
            X.push_back(x[i]);
            Y.push_back(y[i]);
        }
    const int c = static_cast<int>(X.size());
    // One point defines no line; yq is left as it was.
    if (c < 2) return;
    for (int j = 0; j < m; ++j) {
        const double q = xq[j];
        for (int k = 0; k + 1 < c; ++k) {
            // The first matching interval wins, so at a repeated abscissa the interval before it
            // decides. For X = 1, 2, 2, 3 and q = 2 the result is Y[1], not the mean of the two.
            if (X[k] <= q && q <= X[k + 1]) {
                yq[j] = Interpolate(X[k], Y[k], X[k + 1], Y[k + 1], q);
                break;
            }
            // Both tests take X[0] as the smallest and X[c - 1] as the largest abscissa, so x has
            // to ascend. Outside that range the nearest two points are extended.
            if (q < X[0]) yq[j] = Interpolate(X[0], Y[0], X[1], Y[1], q);
            if (q > X[c - 1]) yq[j] = Interpolate(X[c - 2], Y[c - 2], X[c - 1], Y[c - 1], q);
        }
    }
}

void Get_Linear_Interpolation_Arrays(const double* x, const double* y, int n, double threshold, double** knownX,
                                     double** knownY, int* knownCount, double** gapX, int* gapCount, int** gapIndex)
{
    if (n < 1) return;
    std::vector<int> known, gaps;
    for (int i = 0; i < n; ++i) {
        // A value equal to the threshold, or NaN, joins neither list. A gap needs a known sample
        // before it.
        if (y[i] < threshold)
            known.push_back(i);
        else if (y[i] > threshold && !known.empty())
            gaps.push_back(i);
    }
    if (!known.empty()) {
        const int lastKnown = known.back();
        // Gaps behind the last known sample have no right-hand neighbour. With y = 9, 1, 9, 2, 9
        // and threshold 5 the known samples are 1 and 3, and only gap 2 remains.
        gaps.erase(std::remove_if(gaps.begin(), gaps.end(), [&](int g) { return g > lastKnown; }), gaps.end());
    }
    // A descending line is turned round so that both x lists ascend; gapIndex still holds
    // positions in the input.
    if (x[0] > x[n - 1]) {
        std::reverse(known.begin(), known.end());
        std::reverse(gaps.begin(), gaps.end());
    }
    // The four arrays below pass to the caller, who has to release them with delete[], even at
    // length 0.
    const int kc = static_cast<int>(known.size()), gc = static_cast<int>(gaps.size());
    *knownX = new double[kc];
    *knownY = new double[kc];
    *gapX = new double[gc];
    *gapIndex = new int[gc];
    for (int k = 0; k < kc; ++k) {
        (*knownX)[k] = x[known[k]];
        (*knownY)[k] = y[known[k]];
    }
    for (int k = 0; k < gc; ++k) {
        (*gapX)[k] = x[gaps[k]];
        (*gapIndex)[k] = gaps[k];
    }
    *knownCount = kc;
    *gapCount = gc;
}

// Only fits the line; y itself is not changed.
void Export_Remove_Linear_Trend(const double* x, const double* y, int n, double* slope, double* intercept)
{
    if (n < 1) return;
    // Points at one abscissa count with their mean; a dummy takes part in no group and is left out.
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        if (!IsDummyMagnitude(y[i])) order.push_back(i);
    // NaN abscissae go last, which keeps the comparison a valid ordering. The stable sort leaves
    // equal abscissae in sample order, which fixes the order of the sums.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return !std::isnan(x[a]) && (std::isnan(x[b]) || x[a] < x[b]); });
    std::vector<double> averaged(n);
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && x[order[end]] == x[order[start]]) ++end;
        double sum = 0.0;
        for (std::size_t k = start; k < end; ++k) sum += y[order[k]];
        for (std::size_t k = start; k < end; ++k)
            averaged[order[k]] = end - start < 2 ? y[order[k]] : sum / static_cast<double>(end - start);
        start = end;
    }
    std::vector<double> keptX, keptY;
    // A group keeps its number of points and so its weight in the fit: (1, 2), (1, 4), (3, 6)
    // become (1, 3), (1, 3), (3, 6).
    for (int i = 0; i < n; ++i)
        if (!IsDummyMagnitude(y[i])) {
            keptX.push_back(x[i]);
            keptY.push_back(averaged[i]);
        }
    if (keptX.size() < 2) return;
    double coef[2] = {0.0, 0.0};
    Export_Polynomial(keptX.data(), keptY.data(), static_cast<int>(keptX.size()), 1, coef);
    *slope = coef[1];
    *intercept = coef[0];
}

// The caller's kernel must have room for 22 * s + 1 values; s < 1 writes neither kernel nor
// length.
void Export_LowPassStatic(int s, double* kernel, int* length)
{
    if (s < 1) return;
    const std::vector<double> taps = Spread(SavitzkyKernel(), s);
    *length = static_cast<int>(taps.size());
    std::copy(taps.begin(), taps.end(), kernel);
}

void Export_LowPassStaticGaussian(double sigma, int s, double* kernel, int* length)
{
    if (s < 1) return;
    const std::vector<double> taps = Spread(GaussianKernel(sigma), s);
    *length = static_cast<int>(taps.size());
    std::copy(taps.begin(), taps.end(), kernel);
}

void Export_LP_FilterMagComp(int s, const double* data, int n, double* out)
{
    if (s < 1 || n < 1) return;
    // Gaps are filled first, so former dummies weigh in like samples and receive smoothed values
    // themselves.
    const std::vector<double> filled = FilledByIndex(data, n);
    SpreadSmooth(SavitzkyKernel(), s, filled.data(), n, out);
}

void Export_HP_FilterMagComp(int s, const double* data, int n, double* out)
{
    if (s < 1 || n < 1) return;
    std::vector<double> smooth(n);
    // The raw data goes in here, unlike in the low-pass above: SpreadSmooth skips the dummies, and
    // the loop below hands them back unchanged.
    SpreadSmooth(SavitzkyKernel(), s, data, n, smooth.data());
    for (int i = 0; i < n; ++i) out[i] = IsDummyMagnitude(data[i]) ? data[i] : data[i] - smooth[i];
}

void Export_LP_FilterMagCompGaussian(double sigma, int s, const double* data, int n, double* out)
{
    if (s < 1 || n < 1) return;
    // No gap filling and no copy: data is read while out is written, so the two must be separate
    // arrays.
    SpreadSmooth(GaussianKernel(sigma), s, data, n, out);
}

void Export_HP_FilterMagCompGaussian(double sigma, int s, const double* data, int n, double* out)
{
    if (s < 1 || n < 1) return;
    const std::vector<double> v = FilledByIndex(data, n);
    std::vector<double> r(n);
    SpreadSmooth(GaussianKernel(sigma), s, v.data(), n, r.data());
    // Former gaps yield filled value minus smooth here, not the dummy. A value still at or above
    // kDummy after the filling is passed on without a subtraction.
    for (int i = 0; i < n; ++i) out[i] = (v[i] >= zdz::kDummy || r[i] >= zdz::kDummy) ? v[i] : v[i] - r[i];
}

void Export_MagConvolution(const double* data, int n, double* out)
{
    if (n < 1) return;
    const std::vector<double> w = SavitzkyKernel();
    std::vector<double> sub, smooth;
    std::vector<int> where;
    // The series is split into four interleaved ones, for n = 10 phase 1 being samples 1, 5 and 9.
    // Dummies are removed before smoothing, so the kernel closes up over a gap, whereas a spread
    // of s = 4 would leave a hole.
    for (int phase = 0; phase < 4; ++phase) {
        sub.clear();
        where.clear();
        for (int i = phase; i < n; i += 4)
            if (!IsDummyMagnitude(data[i])) {
                sub.push_back(data[i]);
                where.push_back(i);
            }
        smooth.resize(sub.size());
        SpreadSmooth(w, 1, sub.data(), static_cast<int>(sub.size()), smooth.data());
        // where leads back to the input positions; out is not written at dummies.
        for (std::size_t k = 0; k < sub.size(); ++k) out[where[k]] = smooth[k];
    }
}

}  // extern "C"
