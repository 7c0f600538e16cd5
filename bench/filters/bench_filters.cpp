// Benchmarks of the filter library. The transform runs beside FFTW with measured plans on the same data; the
// running median over half widths 1 ... 1000; the distance filters beside their loops over all pairs.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "filters_internal.h"
#include "spatial_reference.h"

namespace {

std::vector<double> Random(std::size_t n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = dist(gen);
    return v;
}

void BM_Transform(benchmark::State& state) {
    const unsigned long n = 1ul << state.range(0);
    std::vector<double> data = Random(2 * n + 1, 1);
    for (auto _ : state) {
        Export_Fourier_Transform_1D_Double(data.data(), n, 1);
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TransformFftw(benchmark::State& state) {
    const int n = 1 << state.range(0);
    fftw_complex* data = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<double> src = Random(2 * n, 1);
    std::memcpy(data, src.data(), sizeof(double) * 2 * n);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    fftw_destroy_plan(plan);
    fftw_free(data);
}

// Running median of 10^6 samples, half width w.
void BM_RunningMedian(benchmark::State& state) {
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
    explicit Line(int n) : x(n), y(n), v(Random(n, 3)) {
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

// The distance filters on lines of range(0) points (radius 10, sigma 3); range(1) = 0 windowed, 1 pair loop.
void BM_SpatialMean(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Line line(n);
    std::vector<double> out(n);
    const std::vector<double> d = zdz::CumulativeDistance(line.x.data(), line.y.data(), n);
    for (auto _ : state) {
        if (state.range(1) == 0)
            Export_Mean_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 10.0, out.data());
        else
            zdz::reference::MeanAlongLine(d, line.v.data(), 10.0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_SpatialGaussian(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Line line(n);
    std::vector<double> out(n);
    const std::vector<double> d = zdz::CumulativeDistance(line.x.data(), line.y.data(), n);
    for (auto _ : state) {
        if (state.range(1) == 0)
            Export_Gaussian_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 3.0, 10.0,
                                                    out.data());
        else
            zdz::reference::GaussianAlongLine(d, line.v.data(), 3.0, 10.0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_SpatialPlaneMedian(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Line line(n);
    std::vector<double> out(n);
    for (auto _ : state) {
        if (state.range(1) == 0)
            Export_Two_Dimensinal_Median_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 10.0,
                                                                 out.data());
        else
            zdz::reference::MedianPlane(line.x.data(), line.y.data(), line.v.data(), n, 10.0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

// Checks once that the windowed filters give the pair loops' bits on a line of n points.
bool SpatialMatchesPairLoops(int n) {
    Line line(n);
    const std::vector<double> d = zdz::CumulativeDistance(line.x.data(), line.y.data(), n);
    std::vector<double> a(n), b(n);
    bool same = true;
    Export_Mean_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 10.0, a.data());
    zdz::reference::MeanAlongLine(d, line.v.data(), 10.0, b.data());
    same = same && a == b;
    Export_Gaussian_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 3.0, 10.0, a.data());
    zdz::reference::GaussianAlongLine(d, line.v.data(), 3.0, 10.0, b.data());
    same = same && a == b;
    Export_One_Dimensinal_Median_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 10.0,
                                                         a.data());
    zdz::reference::MedianAlongLine(d, line.v.data(), 10.0, b.data());
    same = same && a == b;
    Export_Two_Dimensinal_Mean_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 10.0, a.data());
    zdz::reference::MeanPlane(line.x.data(), line.y.data(), line.v.data(), n, 10.0, b.data());
    same = same && a == b;
    Export_2D_Gaussian_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 3.0, 10.0, a.data());
    zdz::reference::GaussianPlane(line.x.data(), line.y.data(), line.v.data(), n, 3.0, 10.0, b.data());
    same = same && a == b;
    Export_Two_Dimensinal_Median_Filter_Spatial_Distance(line.x.data(), line.y.data(), line.v.data(), n, 10.0,
                                                         a.data());
    zdz::reference::MedianPlane(line.x.data(), line.y.data(), line.v.data(), n, 10.0, b.data());
    same = same && a == b;
    return same;
}

// Accuracy of the transform: RMS error against a long-double direct transform, in units of eps * log2 N.
double TransformAccuracy(int logn) {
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

BENCHMARK(BM_Transform)->DenseRange(10, 20, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformFftw)->DenseRange(10, 20, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunningMedian)->Arg(1)->Arg(3)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpatialMean)->Args({100000, 0})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpatialGaussian)->Args({100000, 0})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpatialPlaneMedian)->Args({100000, 0})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("windowed distance filters equal the pair loops on 20000 points: %s\n",
                SpatialMatchesPairLoops(20000) ? "yes" : "NO");
    for (int logn : {10, 16, 20})
        std::printf("transform of 2^%d: RMS error %.2f eps log2 N\n", logn, TransformAccuracy(logn));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
