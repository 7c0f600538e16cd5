// Benchmarks of the magnetics libraries.
//
// Derivatives: the x, y and vertical derivative grids of a 2048 x 2048 grid (10 % tapers) by WaveDeriv, and
// the same set by FFTW with measured plans: the same mean removal and taper, one real-to-complex transform,
// the three half spectra and three complex-to-real transforms. Each iteration starts from a fresh copy of
// the grid (copied outside the timing). The FFTW run also reports the largest difference between the two
// sets, relative to the largest derivative.
//
// Field model: IncDecUpdated at a million random points, heights and dates (a new date at every call, so the
// coefficients are interpolated every time), and at a million points of one date as the IGRF calculator
// calls it; items per second on one thread.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kv/magnetics/field_model.h"
#include "kv/magnetics/wave_deriv.h"

namespace {

constexpr int kN = 2048;
constexpr float kDx = 25.0f, kDy = 40.0f;
constexpr double kPi = 3.141592653589793;

// A smooth random field: a few dozen waves plus a little noise.
std::vector<double> MakeGrid()
{
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> g(std::size_t(kN) * kN, 0.0);
    for (int w = 0; w < 24; ++w) {
        const double kx = 2 * kPi * (1 + 60 * u(gen)) / kN, ky = 2 * kPi * (1 + 60 * u(gen)) / kN;
        const double a = 100 * u(gen), p = 2 * kPi * u(gen);
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) g[std::size_t(i) * kN + j] += a * std::cos(kx * i + ky * j + p);
    }
    for (double& v : g) v += 50000 + u(gen);
    return g;
}

const std::vector<double>& Grid()
{
    static const std::vector<double> g = MakeGrid();
    return g;
}

struct Rows {
    std::vector<double> cells;
    std::vector<double*> rows;
    Rows() : cells(std::size_t(kN) * kN), rows(kN)
    {
        for (int i = 0; i < kN; ++i) rows[i] = cells.data() + std::size_t(i) * kN;
    }
};

struct Set {
    Rows x, y, z;
};

void WaveDerivSet(Rows& grid, Set& out)
{
    Export_ComputeFFTDerivativesKnowPercent(10, 10, kN, kN, kDx, kDy, grid.rows.data(), out.x.rows.data(),
                                            out.y.rows.data(), out.z.rows.data());
}

// The same derivative set with FFTW.
class FftwSet {
public:
    FftwSet()
        : m_real(fftw_alloc_real(std::size_t(kN) * kN)),
          m_half(fftw_alloc_complex(std::size_t(kN) * (kN / 2 + 1))),
          m_work(fftw_alloc_complex(std::size_t(kN) * (kN / 2 + 1)))
    {
        m_forward = fftw_plan_dft_r2c_2d(kN, kN, m_real, m_half, FFTW_MEASURE);
        m_inverse = fftw_plan_dft_c2r_2d(kN, kN, m_work, m_real, FFTW_MEASURE);
    }
    ~FftwSet()
    {
        fftw_destroy_plan(m_forward);
        fftw_destroy_plan(m_inverse);
        fftw_free(m_real);
        fftw_free(m_half);
        fftw_free(m_work);
    }

    void Run(const std::vector<double>& grid, Set& out)
    {
        const std::size_t n = std::size_t(kN) * kN;
        double sum = 0;
        for (std::size_t k = 0; k < n; ++k) sum += grid[k];
        const double mean = sum / n;
        const std::vector<double> w = Weights();
        double level = 0;
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) {
                const double v = w[i] * w[j] * (grid[std::size_t(i) * kN + j] - mean);
                m_real[std::size_t(i) * kN + j] = v;
                level += v;
            }
        level /= n;
        for (std::size_t k = 0; k < n; ++k) m_real[k] -= level;
        fftw_execute(m_forward);

        const int h = kN / 2 + 1;
        std::vector<double> ox(kN), oy(h);
        for (int i = 0; i < kN; ++i) ox[i] = 2 * kPi * (i <= kN / 2 ? i : i - kN) / (kN * double(kDx));
        for (int j = 0; j < h; ++j) oy[j] = 2 * kPi * j / (kN * double(kDy));
        const double scale = 1.0 / n;
        for (int d = 0; d < 3; ++d) {
            for (int i = 0; i < kN; ++i)
                for (int j = 0; j < h; ++j) {
                    const std::size_t k = std::size_t(i) * h + j;
                    const double re = m_half[k][0], im = m_half[k][1];
                    if (d == 2) {
                        const double f = -std::sqrt(ox[i] * ox[i] + oy[j] * oy[j]);
                        m_work[k][0] = f * re, m_work[k][1] = f * im;
                    } else {
                        // i * w * F, without the Nyquist terms (their real part vanishes).
                        double f = d == 0 ? ox[i] : oy[j];
                        if ((d == 0 && i == kN / 2) || (d == 1 && j == kN / 2)) f = 0;
                        m_work[k][0] = -f * im, m_work[k][1] = f * re;
                    }
                }
            fftw_execute(m_inverse);
            Rows& target = d == 0 ? out.x : d == 1 ? out.y : out.z;
            for (std::size_t k = 0; k < n; ++k) target.cells[k] = m_real[k] * scale;
        }
    }

private:
    static std::vector<double> Weights()
    {
        const int e = int(10 * 0.01f * float(kN / 2));
        std::vector<double> w(kN, 1.0);
        for (int i = 0; i < kN; ++i) {
            if (i < e)
                w[i] = 0.5 * (1 + std::cos(kPi * (i - e) / e));
            else if (i >= kN - e)
                w[i] = 0.5 * (1 + std::cos(kPi * (i - (kN - e)) / e));
        }
        return w;
    }
    double* m_real;
    fftw_complex* m_half;
    fftw_complex* m_work;
    fftw_plan m_forward, m_inverse;
};

void BM_DerivativesWaveDeriv(benchmark::State& state)
{
    Rows grid;
    Set out;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(Grid().begin(), Grid().end(), grid.cells.begin());
        state.ResumeTiming();
        WaveDerivSet(grid, out);
        benchmark::DoNotOptimize(out.z.cells.data());
    }
}

void BM_DerivativesFftw(benchmark::State& state)
{
    FftwSet fftw;
    Set out;
    for (auto _ : state) {
        fftw.Run(Grid(), out);
        benchmark::DoNotOptimize(out.z.cells.data());
    }
    // The largest difference from WaveDeriv's set, relative to the largest derivative.
    Rows grid;
    std::copy(Grid().begin(), Grid().end(), grid.cells.begin());
    Set ours;
    WaveDerivSet(grid, ours);
    double diff = 0, top = 0;
    const Rows* a[] = {&ours.x, &ours.y, &ours.z};
    const Rows* b[] = {&out.x, &out.y, &out.z};
    for (int d = 0; d < 3; ++d)
        for (std::size_t k = 0; k < a[d]->cells.size(); ++k) {
            diff = std::max(diff, std::fabs(a[d]->cells[k] - b[d]->cells[k]));
            top = std::max(top, std::fabs(b[d]->cells[k]));
        }
    state.counters["max_diff"] = diff;
    state.counters["max_diff_rel"] = diff / top;
}

struct Sample {
    int frame, year, month, day;
    float colatitude, longitude, altitude;
};

std::vector<Sample> Samples(bool oneDate)
{
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Sample> s(1000000);
    for (Sample& p : s) {
        p.frame = u(gen) < 0.5 ? 1 : 2;
        p.year = oneDate ? 2024 : 1900 + int(130 * u(gen));
        p.month = oneDate ? 6 : 1 + int(12 * u(gen));
        p.day = oneDate ? 15 : 1 + int(28 * u(gen));
        p.colatitude = float(std::acos(1 - 2 * u(gen)) * 180 / kPi);
        p.longitude = float(-180 + 360 * u(gen));
        p.altitude = float(-1 + 11 * u(gen));
    }
    return s;
}

void FieldModelRun(benchmark::State& state, bool oneDate)
{
    if (FieldModelStatus(nullptr, 0) != kFieldModelLoaded) {
        state.SkipWithError("the coefficient table is missing (scripts/setup-deps <build folder>)");
        return;
    }
    const std::vector<Sample> samples = Samples(oneDate);
    double sum = 0;
    for (auto _ : state) {
        for (const Sample& p : samples) {
            BFieldBlock b;
            IncDecUpdated(p.frame, p.year, p.month, p.day, 0, p.colatitude, p.longitude, p.altitude, &b);
            sum += b.totalIntensity;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(samples.size()));
}

void BM_FieldModelRandomDates(benchmark::State& state)
{
    FieldModelRun(state, false);
}
void BM_FieldModelOneDate(benchmark::State& state)
{
    FieldModelRun(state, true);
}

}  // namespace

BENCHMARK(BM_DerivativesWaveDeriv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DerivativesFftw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FieldModelRandomDates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldModelOneDate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
