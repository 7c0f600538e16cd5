// SvdSolve's decomposition against LAPACK dgesvd with thin U and full V (JOBU 'S', JOBVT 'A'), on the same
// matrices; and Export_SVD_SOLVERC on the Savitzky–Golay design matrices (window × order + 1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "kv/linalg/svdsolve.h"

// LAPACK's Fortran entry point: each argument goes by pointer, and the two trailing size_t values
// are the hidden lengths of jobu and jobvt, hence the 1, 1 at the end of both calls.
extern "C" void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda,
                        double* s, double* u, const int* ldu, double* vt, const int* ldvt, double* work,
                        const int* lwork, int* info, std::size_t, std::size_t);

namespace {

// The seed depends only on the shape, so Dsvd and Dgesvd decompose identical matrices for the same
// m and n.
std::vector<double> RandomRowMajor(int m, int n)
{
    std::mt19937 gen(12345u + static_cast<unsigned>(m * 7 + n));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(m) * n);
    for (double& v : a) v = u(gen);
    return a;
}

void Dsvd(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const std::vector<double> source = RandomRowMajor(m, n);
    std::vector<double> a(source.size()), v(static_cast<std::size_t>(n) * n), w(static_cast<std::size_t>(n));
    std::vector<double*> rows(static_cast<std::size_t>(m)), vrows(static_cast<std::size_t>(n));
    for (int i = 0; i < m; ++i) rows[i] = a.data() + static_cast<std::size_t>(i) * n;
    for (int i = 0; i < n; ++i) vrows[i] = v.data() + static_cast<std::size_t>(i) * n;
    for (auto _ : state) {
        // Refills the input inside the timed loop, as Dgesvd does too. The sizes match, so the
        // assignment reuses the buffer and the pointers in rows stay valid.
        a = source;
        if (dsvd(rows.data(), m, n, w.data(), vrows.data()) != 1) state.SkipWithError("dsvd failed");
        benchmark::DoNotOptimize(w.data());
    }
}

void Dgesvd(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const std::vector<double> rowMajor = RandomRowMajor(m, n);
    std::vector<double> source(rowMajor.size());
    // LAPACK expects column-major storage, so element (i, j) moves from i * n + j to j * m + i;
    // with m = 1000 and n = 100, element (2, 3) goes from 203 to 3002.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            source[static_cast<std::size_t>(j) * m + i] = rowMajor[static_cast<std::size_t>(i) * n + j];
    // Thin U has min(m, n) columns, so m * n values are its exact size only while m >= n, which
    // holds for the registered shapes.
    std::vector<double> a(source.size()), s(static_cast<std::size_t>(n)), u(static_cast<std::size_t>(m) * n),
        vt(static_cast<std::size_t>(n) * n);
    int info = 0, query = -1;
    double size = 0.0;
    // With lwork = -1 this call decomposes nothing and only stores the best workspace length in
    // size.
    dgesvd_("S", "A", &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &n, &size, &query, &info, 1, 1);
    const int lwork = static_cast<int>(size);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    for (auto _ : state) {
        // dgesvd destroys its input matrix, so every iteration needs a fresh copy.
        a = source;
        dgesvd_("S", "A", &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &n, work.data(), &lwork, &info, 1,
                1);
        if (info != 0) state.SkipWithError("dgesvd failed");
        benchmark::DoNotOptimize(s.data());
    }
}

// The least-squares solve of one Savitzky–Golay coefficient set: A[q][j] = X[q]^j, e the unit vector at the
// window's centre.
void SavitzkyGolay(benchmark::State& state)
{
    const int np = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
    const int half = np / 2;
    std::vector<double> a(static_cast<std::size_t>(np) * cols), e(static_cast<std::size_t>(np), 0.0),
        x(static_cast<std::size_t>(cols));
    std::vector<double*> rows(static_cast<std::size_t>(np));
    // Row q holds the powers of its offset from the centre: for np = 5 and cols = 3, row 0 is 1,
    // -2, 4 and the centre row is 1, 0, 0, as pow(0, 0) is 1.
    for (int q = 0; q < np; ++q) {
        rows[q] = a.data() + static_cast<std::size_t>(q) * cols;
        for (int j = 0; j < cols; ++j) rows[q][j] = std::pow(static_cast<double>(q - half), j);
    }
    e[static_cast<std::size_t>(half)] = 1.0;
    for (auto _ : state) {
        Export_SVD_SOLVERC(rows.data(), e.data(), np, cols, x.data());
        benchmark::DoNotOptimize(x.data());
    }
}

}  // namespace

BENCHMARK(Dsvd)->Args({1000, 100})->Args({10000, 50})->Args({500, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(Dgesvd)->Args({1000, 100})->Args({10000, 50})->Args({500, 500})->Unit(benchmark::kMillisecond);
// Arguments are window length and column count, the polynomial order plus one; odd windows make np
// / 2 the exact centre.
BENCHMARK(SavitzkyGolay)
    ->Args({5, 3})
    ->Args({11, 3})
    ->Args({21, 4})
    ->Args({51, 5})
    ->Args({101, 6})
    ->Args({201, 6})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
