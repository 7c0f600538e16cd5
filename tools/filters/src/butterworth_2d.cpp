// Butterworth filters of regular grids through the two-dimensional fast transform, and their gain tables.
#include <cmath>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"

namespace {

using zdz::HighPassButterGain;
using zdz::LowPassButterGain;
using zdz::NextPowerOfTwo;

// Axis of the direct transform (the coefficient n/2 is positive) and of the fast transform (it is negative).
double DirectAxis(int k, int n, double dt)
{
    // With n = 8 and dt = 1/7 the step is 0.875: k = 4 gives 3.5 and k = 5 gives -2.625.
    return (k <= n / 2 ? static_cast<double>(k) : static_cast<double>(k - n)) / (n * dt);
}
double FastAxis(int k, int n, double dt)
{
    // Same numbers as above except at the middle: k = 4 of 8 gives -3.5. The gains ignore the
    // sign, so the difference shows up in exported axes but not in filtered values.
    return (2 * k < n ? static_cast<double>(k) : static_cast<double>(k - n)) / (n * dt);
}

// The spacing of a padded length N, as if the padded grid spanned a length of 1. A single sample spans
// nothing: its only frequency is 0 and its spacing counts as 1.
double PaddedSpacing(int N)
{
    // Cut-offs of the grid filters are therefore in cycles per padded extent, not per sample: for
    // N = 8 the highest frequency is 3.5.
    return N > 1 ? 1.0 / (N - 1) : 1.0;
}

// Frequencies of the separable filters: rows on the direct axis, columns on the fast axis.
struct GridAxes {
    // The constructor's initialisers build on one another: lengths, then spacings, then vectors.
    // Members are initialised in order of declaration, so this order must stay.
    int N1 = 1, N2 = 1;
    double d1 = 1.0, d2 = 1.0;
    std::vector<double> f1, f2;
    GridAxes(int rows, int cols)
        : N1(NextPowerOfTwo(rows)),
          N2(NextPowerOfTwo(cols)),
          d1(PaddedSpacing(N1)),
          d2(PaddedSpacing(N2)),
          f1(N1),
          f2(N2)
    {
        for (int r = 0; r < N1; ++r) f1[r] = N1 > 1 ? DirectAxis(r, N1, d1) : 0.0;
        for (int c = 0; c < N2; ++c) f2[c] = N2 > 1 ? FastAxis(c, N2, d2) : 0.0;
    }
};

// The separable low-pass gains of both axes.
void SeparableGains(const GridAxes& axes, float fcRows, float fcCols, int order, std::vector<float>& g1,
                    std::vector<float>& g2)
{
    // One vector per axis is enough because the gain of a cell is g1[r] * g2[c]; this takes N1 +
    // N2 gain evaluations instead of N1 * N2.
    g1.resize(axes.N1);
    g2.resize(axes.N2);
    for (int r = 0; r < axes.N1; ++r) g1[r] = LowPassButterGain(order, fcRows, static_cast<float>(axes.f1[r]));
    for (int c = 0; c < axes.N2; ++c) g2[c] = LowPassButterGain(order, fcCols, static_cast<float>(axes.f2[c]));
}

// Sums in double to limit rounding on large grids. An empty grid would divide by zero, so the
// callers check rows and cols first.
double GridMean(const float* in, int rows, int cols)
{
    double sum = 0.0;
    const long count = static_cast<long>(rows) * cols;
    for (long i = 0; i < count; ++i) sum += in[i];
    return sum / static_cast<double>(count);
}

}  // namespace

void Butter_Filter_2D(float* in, float* out, int rows, int cols, float fcRows, float fcCols, int order)
{
    if (rows < 1 || cols < 1) return;
    const GridAxes axes(rows, cols);
    const int N1 = axes.N1, N2 = axes.N2;
    // With the mean removed, the zeros of the padding lie at the average level of the data, which
    // softens the step at the grid's edge. The mean is added back at the end and so passes
    // unfiltered.
    const float mean = static_cast<float>(GridMean(in, rows, cols));
    // fourn counts from 1: element 0 is unused, and a cell's real part sits at 2*i + 1 with its
    // imaginary part next to it. Cell (1, 2) with N2 = 8 has i = 10, so it uses elements 21 and
    // 22.
    std::vector<float> work(2 * static_cast<std::size_t>(N1) * N2 + 1, 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) work[2 * (static_cast<std::size_t>(r) * N2 + c) + 1] = in[r * cols + c] - mean;
    // Entry 0 is unused here too. The last dimension varies fastest, so rows come first and
    // columns second, matching the r * N2 + c layout.
    std::uint32_t dims[3] = {0, static_cast<std::uint32_t>(N1), static_cast<std::uint32_t>(N2)};
    fourn(work.data(), dims, 2, 1);
    std::vector<float> g1, g2;
    SeparableGains(axes, fcRows, fcCols, order, g1, g2);
    for (int r = 0; r < N1; ++r)
        for (int c = 0; c < N2; ++c) {
            // A real gain applied to both parts keeps the phase. A zero cut-off on either axis
            // makes all products 0, and the output is then the mean everywhere.
            const float g = g1[r] * g2[c];
            const std::size_t k = 2 * (static_cast<std::size_t>(r) * N2 + c) + 1;
            work[k] *= g;
            work[k + 1] *= g;
        }
    fourn(work.data(), dims, 2, -1);
    // The forward and inverse calls of fourn do not normalise; together they multiply the data by
    // N1 * N2.
    const float scale = static_cast<float>(N1) * static_cast<float>(N2);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out[r * cols + c] = work[2 * (static_cast<std::size_t>(r) * N2 + c) + 1] / scale + mean;
}

// The amplitude arrays need N1 * N2 entries and the frequency arrays N1 and N2, the padded sizes:
// a 5 by 6 grid fills 64 amplitudes and 8 frequencies per axis.
void Output_WaveNumber_TwoD_Butter_Filter(float* in, float* ampBefore, float* ampAfter, float* freqRows,
                                          float* freqCols, int rows, int cols, float fcRows, float fcCols, int order)
{
    if (rows < 1 || cols < 1) return;
    const GridAxes axes(rows, cols);
    const int N1 = axes.N1, N2 = axes.N2;
    const float mean = static_cast<float>(GridMean(in, rows, cols));
    const std::size_t count = static_cast<std::size_t>(N1) * N2;
    std::vector<float> work(2 * count + 1, 0.0f);
    // Here the mean fills the padding instead of being subtracted, so it remains visible in the
    // zero-frequency amplitude.
    for (std::size_t k = 0; k < count; ++k) work[2 * k + 1] = mean;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) work[2 * (static_cast<std::size_t>(r) * N2 + c) + 1] = in[r * cols + c];
    std::uint32_t dims[3] = {0, static_cast<std::uint32_t>(N1), static_cast<std::uint32_t>(N2)};
    fourn(work.data(), dims, 2, 1);
    const float area = static_cast<float>(axes.d1 * axes.d2);
    // Multiplying the sums by the cell area approximates the continuous transform; an 8 by 8
    // padded grid has an area of 1/49.
    for (std::size_t k = 1; k <= 2 * count; ++k) work[k] *= area;
    std::vector<float> g1, g2;
    SeparableGains(axes, fcRows, fcCols, order, g1, g2);
    for (int r = 0; r < N1; ++r)
        for (int c = 0; c < N2; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * N2 + c;
            const float re = work[2 * i + 1], im = work[2 * i + 2];
            ampBefore[i] = std::sqrt(re * re + im * im);
            const float g = g1[r] * g2[c];
            const float fr = re * g, fi = im * g;
            ampAfter[i] = std::sqrt(fr * fr + fi * fi);
        }
    // The axes keep the transform's order, zero frequency first and negative ones in the second
    // half, and match the amplitudes index by index.
    for (int c = 0; c < N2; ++c) freqCols[c] = static_cast<float>(axes.f2[c]);
    for (int r = 0; r < N1; ++r) freqRows[r] = static_cast<float>(axes.f1[r]);
}

namespace {

// Unlike GridAxes, this takes the sample spacings from the caller, and they must not be zero. With
// len1 = 5 and d1 = 1, g1 gets 8 gains for 0, 0.125 and so on up to 0.5, then -0.375 to -0.125.
template <bool High>
void GainVectors(int len1, int len2, float d1, float d2, float fc1, float fc2, int order, float* g1, float* g2)
{
    if (len1 < 1 || len2 < 1) return;
    const int N1 = NextPowerOfTwo(len1), N2 = NextPowerOfTwo(len2);
    for (int k = 0; k < N1; ++k) {
        const float f = static_cast<float>(DirectAxis(k, N1, d1));
        g1[k] = High ? HighPassButterGain(order, fc1, f) : LowPassButterGain(order, fc1, f);
    }
    for (int k = 0; k < N2; ++k) {
        const float f = static_cast<float>(FastAxis(k, N2, d2));
        g2[k] = High ? HighPassButterGain(order, fc2, f) : LowPassButterGain(order, fc2, f);
    }
}

float EllipticalLowPassButterGain(int order, float c1, float c2, float f1, float f2)
{
    const float q = (f1 / c1) * (f1 / c1) + (f2 / c2) * (f2 / c2);
    return 1.0f / std::sqrt(1.0f + std::pow(q, static_cast<float>(order)));
}

// The ratios are inverted, so the frequencies become divisors. A zero on either axis returns 0,
// which blocks the whole zero row and column and not just the origin.
float EllipticalHighPassButterGain(int order, float c1, float c2, float f1, float f2)
{
    if (std::fabs(f1) < 1e-20f || std::fabs(f2) < 1e-20f) return 0.0f;
    const float q = (c1 / f1) * (c1 / f1) + (c2 / f2) * (c2 / f2);
    return 1.0f / std::sqrt(1.0f + std::pow(q, static_cast<float>(order)));
}

}  // namespace

void Two_Dimentional_Low_Pass_Butter_Filter(int len1, int len2, float d1, float d2, float fc1, float fc2, int order,
                                            float* g1, float* g2)
{
    GainVectors<false>(len1, len2, d1, d2, fc1, fc2, order, g1, g2);
}

void Two_Dimentional_High_Pass_Butter_Filter(int len1, int len2, float d1, float d2, float fc1, float fc2, int order,
                                             float* g1, float* g2)
{
    GainVectors<true>(len1, len2, d1, d2, fc1, fc2, order, g1, g2);
}

// Overload chosen by the float* axes; it neither pads nor builds frequencies, so the table has
// exactly len1 * len2 entries.
void Two_Dimentional_Low_Pass_Butter_Filter(int len1, int len2, float* f1, float* f2, float c1, float c2, int order,
                                            float* out)
{
    for (int i = 0; i < len1; ++i)
        for (int j = 0; j < len2; ++j) out[i * len2 + j] = EllipticalLowPassButterGain(order, c1, c2, f1[i], f2[j]);
}

void Two_Dimentional_High_Pass_Butter_Filter(int len1, int len2, float* f1, float* f2, float c1, float c2, int order,
                                             float* out)
{
    for (int i = 0; i < len1; ++i)
        for (int j = 0; j < len2; ++j) out[i * len2 + j] = EllipticalHighPassButterGain(order, c1, c2, f1[i], f2[j]);
}

// The weight has no square root, so it equals the squared Butterworth gain: 0.5 at the cut-off
// instead of 0.707. fc is in cycles per sample, where 0.5 is the highest frequency along an axis.
int Tovin_butterflt(double* in, double* out, int nx, int ny, double fc, int order)
{
    if (nx < 1 || ny < 1) return 0;
    const int Nx = NextPowerOfTwo(nx), Ny = NextPowerOfTwo(ny);
    double mean = 0.0;
    for (long i = 0; i < static_cast<long>(nx) * ny; ++i) mean += in[i];
    mean /= static_cast<double>(nx) * ny;
    std::vector<double> work(2 * static_cast<std::size_t>(Nx) * Ny + 1, 0.0);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) work[2 * (static_cast<std::size_t>(r) * Nx + c) + 1] = in[r * nx + c] - mean;
    std::uint32_t dims[3] = {0, static_cast<std::uint32_t>(Ny), static_cast<std::uint32_t>(Nx)};
    fourn_dbl(work.data(), dims, 2, 1);
    // A cut-off of zero passes nothing but the mean.
    const bool none = std::fabs(fc) <= 1e-10;
    for (int r = 0; r < Ny; ++r) {
        // Folds the upper half back to magnitudes: with Ny = 8, row 5 gives 3/8 = 0.375, the same
        // as row 3.
        const double ky = (r <= Ny / 2 ? r : Ny - r) / static_cast<double>(Ny);
        for (int c = 0; c < Nx; ++c) {
            const double kx = (c <= Nx / 2 ? c : Nx - c) / static_cast<double>(Nx);
            // kx = 0.3 and ky = 0.4 give a squared radius of 0.25; with fc = 0.5 the ratio is 1
            // and w is 0.5 for any order.
            const double w = none ? 0.0 : 1.0 / (1.0 + std::pow((kx * kx + ky * ky) / (fc * fc), order));
            const std::size_t k = 2 * (static_cast<std::size_t>(r) * Nx + c) + 1;
            work[k] *= w;
            work[k + 1] *= w;
        }
    }
    fourn_dbl(work.data(), dims, 2, -1);
    const double scale = static_cast<double>(Nx) * Ny;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c)
            out[r * nx + c] = work[2 * (static_cast<std::size_t>(r) * Nx + c) + 1] / scale + mean;
    return 0;
}
