// Zero-phase Butterworth filtering in the frequency domain: gain tables and filters of series.
#include <cmath>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"

namespace zdz {

// The ratio f/fc is raised to an even power, so the sign of f drops out and mirrored frequencies
// share one gain. At f = fc the gain is sqrt(1/2), about 0.707, for any positive order; at twice
// the cut-off with order 2 it is sqrt(1/17), about 0.243.
float LowPassButterGain(int order, float fc, float f)
{
    // Tested before the division, because fc is the divisor below; a cut-off this small blocks
    // even f = 0.
    if (std::fabs(fc) <= 1e-10f) return 0.0f;
    const long double r = static_cast<long double>(f) / static_cast<long double>(fc);
    return static_cast<float>(std::sqrt(1.0L / (1.0L + std::pow(r, 2.0L * order))));
}

// Shares its denominator with LowPassButterGain, so the squares of the two gains add up to 1: with
// order 2 and f = 2*fc they are about 0.970 and 0.243.
float HighPassButterGain(int order, float fc, float f)
{
    if (std::fabs(fc) <= 1e-10f) return 1.0f;
    const long double r = static_cast<long double>(f) / static_cast<long double>(fc);
    // The numerator needs the magnitude, since an odd order would turn a negative frequency into a
    // negative gain.
    return static_cast<float>(std::pow(std::fabs(r), static_cast<long double>(order)) /
                              std::sqrt(1.0L + std::pow(r, 2.0L * order)));
}

}  // namespace zdz

namespace {

using zdz::HighPassButterGain;
using zdz::LowPassButterGain;

// Double-precision gains of the series filters.
double LowGain(double f, double fc, int order)
{
    // Needs no guard of its own: Accepts has refused a cut-off near zero before SeriesGain is
    // called. The magnitude gives f and -f one real gain, which scales a coefficient without
    // shifting its phase.
    const double r = std::fabs(f / fc);
    return 1.0 / std::sqrt(1.0 + std::pow(r, 2.0 * order));
}
double HighGain(double f, double fc, int order)
{
    const double r = std::fabs(f / fc);
    return std::pow(r, static_cast<double>(order)) / std::sqrt(1.0 + std::pow(r, 2.0 * order));
}

enum class Kind { Low, High, Band };

// fLow matters for Band alone, where the two gains multiply: f = 2, fLow = 1, fc = 4 and order 1
// give 0.894 * 0.894 = 0.8.
double SeriesGain(Kind kind, double f, double fc, double fLow, int order)
{
    switch (kind) {
    case Kind::Low: return LowGain(f, fc, order);
    case Kind::High: return HighGain(f, fc, order);
    default: return LowGain(f, fc, order) * HighGain(f, fLow, order);
    }
}

// fc is the cut-off of the low- or high-pass, or the upper edge of the band (fLow its lower edge).
bool Accepts(Kind kind, double dt, double fc, double fLow)
{
    if (std::fabs(dt) < 1e-10) return false;
    // Both edges are divisors in the gains, so neither may be near zero; equal or swapped edges
    // are refused as well.
    if (kind == Kind::Band) return fLow < fc && std::fabs(fc) >= 1e-10 && std::fabs(fLow) >= 1e-10;
    return std::fabs(fc) >= 1e-10;
}

// Fast-transform filter: zero-padded to a power of two; with `replace` every coefficient becomes the gain.
void FftFilter(Kind kind, bool replace, double dt, const double* in, double* outRe, double* outIm, int n, double fc,
               double fLow, int order)
{
    // Above 2^30 samples the next power of two would no longer fit in an int. The test comes
    // before any write, so a refused call leaves the outputs as they were.
    if (n <= 0 || !Accepts(kind, dt, fc, fLow) || n > (1 << 30)) return;
    const int N = zdz::NextPowerOfTwo(n);
    std::vector<double> re(N, 0.0), im(N, 0.0), freq(N);
    // The rest of re stays zero: 1000 samples give N = 1024 with 24 zeros at the end. Gaps are not
    // filled here, unlike in DirectFilter, so the input must already be free of dummies.
    for (int i = 0; i < n; ++i) re[i] = in[i];
    // Runs in place: re and im are both input and output, and freq receives the frequencies that
    // the gains below depend on.
    Export_FFTFourierTransform(dt, N, re.data(), im.data(), re.data(), im.data(), freq.data(), 1);
    for (int k = 0; k < N; ++k) {
        const double g = SeriesGain(kind, freq[k], fc, fLow, order);
        if (replace) {
            // Both parts of the transformed input are overwritten; what the forward call still
            // contributes is freq.
            re[k] = g;
            im[k] = g;
        } else {
            re[k] *= g;
            im[k] *= g;
        }
    }
    Export_FFTFourierTransform(dt, N, re.data(), im.data(), re.data(), im.data(), freq.data(), -1);
    // The padding is dropped. The input was copied before the transform, so outRe may be the same
    // array as in.
    for (int i = 0; i < n; ++i) outRe[i] = re[i];
    if (outIm)
        for (int i = 0; i < n; ++i) outIm[i] = im[i];
}

// Time-series filter: gaps filled, then the direct transform of the whole series.
void DirectFilter(Kind kind, double dt, int n, const double* data, double fc, double fLow, int order, double* out)
{
    if (n <= 0 || !Accepts(kind, dt, fc, fLow)) return;
    std::vector<double> t(n), work(n), im(n, 0.0), outRe(n), outIm(n), freq(n);
    for (int i = 0; i < n; ++i) t[i] = i * dt;
    // Has to precede the transform: a single 1e30 left in the series would leak into every
    // coefficient and swamp the real samples.
    zdz::FillGaps(t.data(), data, n, work.data());
    DiscreteFourierTransform(dt, n, work.data(), im.data(), outRe.data(), outIm.data(), freq.data(), 1);
    for (int k = 0; k < n; ++k) {
        const double g = SeriesGain(kind, freq[k], fc, fLow, order);
        outRe[k] *= g;
        outIm[k] *= g;
    }
    // The filtered spectrum goes back into work and im, whose earlier contents are no longer
    // needed; work then holds the filtered series.
    DiscreteFourierTransform(dt, n, outRe.data(), outIm.data(), work.data(), im.data(), freq.data(), -1);
    for (int i = 0; i < n; ++i) out[i] = work[i];
}

}  // namespace

void One_Dimentional_Low_Pass_Butter_Filter(int n, float* f, float fc, int order, float* out)
{
    for (int i = 0; i < n; ++i) out[i] = LowPassButterGain(order, fc, f[i]);
}

void One_Dimentional_High_Pass_Butter_Filter(int n, float* f, float fc, int order, float* out)
{
    for (int i = 0; i < n; ++i) out[i] = HighPassButterGain(order, fc, f[i]);
}

extern "C" {

void Export_Low_Pass_One_Dimention_Butter_Filter_Double_Version(int n, const double* f, double fc, int order,
                                                                double* out)
{
    for (int i = 0; i < n; ++i) out[i] = LowPassButterGain(order, static_cast<float>(fc), static_cast<float>(f[i]));
}

void Export_Hign_Pass_One_Dimention_Butter_Filter_Double_Version(int n, const double* f, double fc, int order,
                                                                 double* out)
{
    for (int i = 0; i < n; ++i) out[i] = HighPassButterGain(order, static_cast<float>(fc), static_cast<float>(f[i]));
}

// The edges are not compared here. A zero fLow makes the high-pass factor 1 and leaves a plain
// low-pass; a zero fHigh makes the whole table 0.
void Export_Band_Pass_One_Dimention_Butter_Filter(int n, const double* f, double fLow, double fHigh, int order,
                                                  double* out)
{
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(f[i]);
        out[i] = HighPassButterGain(order, static_cast<float>(fLow), fi) *
                 LowPassButterGain(order, static_cast<float>(fHigh), fi);
    }
}

void Export_Band_Stop_One_Dimention_Butter_Filter(int n, const double* f, double fLow, double fHigh, int order,
                                                  double* out)
{
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(f[i]);
        out[i] = 1.0f - HighPassButterGain(order, static_cast<float>(fLow), fi) *
                            LowPassButterGain(order, static_cast<float>(fHigh), fi);
    }
}

void Export_OneD_Butter_LowPassFilter_FFT(double dt, const double* in, double* out, int n, double fc, int order)
{
    FftFilter(Kind::Low, false, dt, in, out, nullptr, n, fc, 0.0, order);
}

void Export_OneD_Butter_HighPassFilter_FFT(double dt, const double* in, double* out, int n, double fc, int order)
{
    FftFilter(Kind::High, false, dt, in, out, nullptr, n, fc, 0.0, order);
}

// Takes the upper edge before the lower one, the reverse of the gain tables above; the upper edge
// fills the fc slot of FftFilter.
void Export_OneD_Butter_BandPassFilter_FFT(double dt, const double* in, double* out, int n, double fHigh, double fLow,
                                           int order)
{
    FftFilter(Kind::Band, false, dt, in, out, nullptr, n, fHigh, fLow, order);
}

// The input must still be readable for n values, as it is copied and transformed before the gains
// replace it.
void Export_OneD_Butter_HighPassFilter_FFT_XY(double dt, const double* in, double* outRe, double* outIm, int n,
                                              double fc, int order)
{
    FftFilter(Kind::High, true, dt, in, outRe, outIm, n, fc, 0.0, order);
}

void Export_LowPassTimeSeries(double dt, int n, const double* data, int order, double fc, double* out)
{
    DirectFilter(Kind::Low, dt, n, data, fc, 0.0, order, out);
}

void Export_HighPassTimeSeries(double dt, int n, const double* data, int order, double fc, double* out)
{
    DirectFilter(Kind::High, dt, n, data, fc, 0.0, order, out);
}

void Export_BandPassTimeSeries(double dt, int n, const double* data, int order, double fHigh, double fLow, double* out)
{
    DirectFilter(Kind::Band, dt, n, data, fHigh, fLow, order, out);
}

}  // extern "C"
