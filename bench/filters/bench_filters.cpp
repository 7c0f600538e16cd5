// Benchmarks of the filter library. The transform runs beside FFTW with measured plans on the same data; the
// running median over half widths 1 ... 1000; the six distance filters on lines of 10^5 points beside their
// loops over all pairs. Before the timings it checks that the windowed filters give the pair loops' bits and
// that the running median gives what sorting every window gives.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"
#include "spatial_reference.h"

namespace {

std::vector<double> Random(std::size_t n, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = dist(gen);
    return v;
}

void BM_Transform(benchmark::State& state)
{
    const unsigned long n = 1ul << state.range(0);
    std::vector<double> data = Random(2 * n + 1, 1);
    for (auto _ : state) {
        Export_Fourier_Transform_1D_Double(data.data(), n, 1);
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(n),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void BM_TransformFftw(benchmark::State& state)
{
    const int n = 1 << state.range(0);
    fftw_complex* data = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<double> src = Random(2 * n, 1);
    std::memcpy(data, src.data(), sizeof(double) * 2 * n);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(n),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    fftw_destroy_plan(plan);
    fftw_free(data);
}

// Running median of 10^6 samples, half width w.
void BM_RunningMedian(benchmark::State& state)
{
    const int n = 1000000;
    const int w = static_cast<int>(state.range(0));
    std::vector<double> in = Random(n, 2), out(n);
    for (auto _ : state) {
        Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(in.data(), out.data(), n, w);
        benchmark::DoNotOptimize(out.data());
    }
}

// A survey line of n points, about one unit apart, with a few dummies.
struct Line {
    std::vector<double> x, y, v;
    explicit Line(int n) : x(n), y(n), v(Random(n, 3))
    {
        const std::vector<double> step = Random(n, 4), turn = Random(n, 5);
        double heading = 0;
        for (int i = 1; i < n; ++i) {
            heading += 0.2 * turn[i];
            const double s = 1.0 + 0.5 * step[i];
            x[i] = x[i - 1] + s * std::cos(heading);
            y[i] = y[i - 1] + s * std::sin(heading);
        }
        for (int i = 7; i < n; i += 101) v[i] = 1e30;
    }
};

// The six distance filters, each in its windowed form (the export) and as the loop over all pairs.
constexpr const char* kSpatialNames[] = {"mean along the line", "median along the line", "Gaussian along the line",
                                         "mean in the plane",   "median in the plane",   "Gaussian in the plane"};
constexpr double kRadius = 10.0, kSigma = 3.0;

void SpatialWindowed(int kind, Line& line, double* out)
{
    double* x = line.x.data();
    double* y = line.y.data();
    double* v = line.v.data();
    const int n = static_cast<int>(line.v.size());
    switch (kind) {
    case 0: Export_Mean_Filter_Spatial_Distance(x, y, v, n, kRadius, out); break;
    case 1: Export_One_Dimensinal_Median_Filter_Spatial_Distance(x, y, v, n, kRadius, out); break;
    case 2: Export_Gaussian_Filter_Spatial_Distance(x, y, v, n, kSigma, kRadius, out); break;
    case 3: Export_Two_Dimensinal_Mean_Filter_Spatial_Distance(x, y, v, n, kRadius, out); break;
    case 4: Export_Two_Dimensinal_Median_Filter_Spatial_Distance(x, y, v, n, kRadius, out); break;
    default: Export_2D_Gaussian_Filter_Spatial_Distance(x, y, v, n, kSigma, kRadius, out); break;
    }
}

// The pair loops; along the line they take the cumulative distance (the line has no coincident points, so
// the merge changes nothing).
void SpatialPairLoop(int kind, const Line& line, const std::vector<double>& d, double* out)
{
    const double* x = line.x.data();
    const double* y = line.y.data();
    const double* v = line.v.data();
    const int n = static_cast<int>(line.v.size());
    switch (kind) {
    case 0: zdz::reference::MeanAlongLine(d, v, kRadius, out); break;
    case 1: zdz::reference::MedianAlongLine(d, v, kRadius, out); break;
    case 2: zdz::reference::GaussianAlongLine(d, v, kSigma, kRadius, out); break;
    case 3: zdz::reference::MeanPlane(x, y, v, n, kRadius, out); break;
    case 4: zdz::reference::MedianPlane(x, y, v, n, kRadius, out); break;
    default: zdz::reference::GaussianPlane(x, y, v, n, kSigma, kRadius, out); break;
    }
}

// range(0): the filter (kSpatialNames); range(1): the number of points; range(2): 0 windowed, 1 pair loop.
void BM_Spatial(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    Line line(n);
    std::vector<double> out(n);
    const std::vector<double> d = zdz::CumulativeDistance(line.x.data(), line.y.data(), n);
    for (auto _ : state) {
        if (state.range(2) == 0)
            SpatialWindowed(kind, line, out.data());
        else
            SpatialPairLoop(kind, line, d, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::string(kSpatialNames[kind]) + (state.range(2) == 0 ? ", windowed" : ", pair loop"));
}

// Checks once that each windowed filter gives the pair loop's bits on a line of n points.
void SpatialMatchesPairLoops(int n)
{
    Line line(n);
    const std::vector<double> d = zdz::CumulativeDistance(line.x.data(), line.y.data(), n);
    std::vector<double> a(n), b(n);
    for (int kind = 0; kind < 6; ++kind) {
        SpatialWindowed(kind, line, a.data());
        SpatialPairLoop(kind, line, d, b.data());
        std::printf("%s on %d points equals the pair loop bit for bit: %s\n", kSpatialNames[kind], n,
                    a == b ? "yes" : "NO");
    }
}

// The running median against sorting every window afresh (the rule as written), on the first n samples of
// the benchmark's series.
void MedianMatchesWindowSort(int n, int w)
{
    std::vector<double> in = Random(1000000, 2);
    in.resize(n);
    std::vector<double> src = in, out(n), window;
    Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(src.data(), out.data(), n, w);
    bool same = true;
    for (int i = 0; i < n && same; ++i) {
        window.assign(in.begin() + std::max(0, i - w), in.begin() + std::min(n - 1, i + w) + 1);
        std::sort(window.begin(), window.end());
        const std::size_t c = window.size();
        const double m = c % 2 ? window[c / 2] : (window[c / 2 - 1] + window[c / 2]) * 0.5;
        same = out[i] == m;
    }
    std::printf("running median of %d samples, half width %d, equals sorting every window: %s\n", n, w,
                same ? "yes" : "NO");
}

// Accuracy of the transform: RMS error against a long-double direct transform, in units of eps * log2 N.
double TransformAccuracy(int logn)
{
    const std::size_t n = std::size_t{1} << logn;
    const std::vector<double> src = Random(2 * n + 1, 6);
    std::vector<double> data = src;
    Export_Fourier_Transform_1D_Double(data.data(), n, 1);
    double err = 0, norm = 0;
    const std::size_t probes = 64;
    for (std::size_t p = 0; p < probes; ++p) {
        const std::size_t j = (p * 2654435761u) % n;
        long double re = 0, im = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const long double a = 6.283185307179586476925286766559L * static_cast<long double>((j * k) % n) / n;
            const long double c = std::cos(a), s = std::sin(a);
            re += c * src[2 * k + 1] - s * src[2 * k + 2];
            im += s * src[2 * k + 1] + c * src[2 * k + 2];
        }
        const double dr = static_cast<double>(data[2 * j + 1] - re), di = static_cast<double>(data[2 * j + 2] - im);
        err += dr * dr + di * di;
        norm += static_cast<double>(re * re + im * im);
    }
    return std::sqrt(err / norm) / (2.220446049250313e-16 * logn);
}

}  // namespace

BENCHMARK(BM_Transform)->DenseRange(10, 20, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformFftw)->DenseRange(10, 20, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunningMedian)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spatial)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SpatialMatchesPairLoops(100000);
    MedianMatchesWindowSort(1000000, 3);
    MedianMatchesWindowSort(1000000, 30);
    MedianMatchesWindowSort(100000, 1000);
    for (int logn : {10, 16, 20})
        std::printf("transform of 2^%d: RMS error %.2f eps log2 N\n", logn, TransformAccuracy(logn));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
