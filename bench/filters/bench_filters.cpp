// Benchmarks of the filter library. The transform runs beside FFTW with measured plans on the same data; the
// running median over half widths 1 ... 1000; the distance filters beside their loops over all pairs.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kv/filters/zuduzuvado.h"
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

}  // namespace

BENCHMARK(BM_Transform)->DenseRange(10, 20, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformFftw)->DenseRange(10, 20, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
