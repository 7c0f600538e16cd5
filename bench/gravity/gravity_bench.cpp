// Speed of the prism attraction and of terrain corrections on a 1201 x 1201 DEM at 90 m.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "dem.h"
#include "kv/gravity/grav_reduce.h"
#include "regional_grid.h"
#include "terrain_engine.h"
#include "topo_density.h"

// Every heap allocation of the process is counted, so that the prism benchmarks can show none per call.
namespace {
// Constant-initialized, so the count is ready before the first dynamic initializer of the program
// calls operator new.
std::atomic<long long> g_allocations{0};
}
// The library's default operator new[] forwards here, so array allocations are counted too; direct
// calls of malloc are not.
void* operator new(std::size_t size)
{
    // Relaxed order is enough: the count guards no other data, and the benchmarks that read it
    // take a difference around their loop.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replacement pair allocates with malloc and frees with free; the compiler cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The size is ignored because free finds it itself; both forms must end in free, since the memory
// came from malloc.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Processor time of the whole process (all threads), in seconds.
double ProcessSeconds()
{
    // This clock adds up all threads: four threads busy for 2 s advance it by 8 s, which is why it
    // is reported beside the wall time.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Heap allocations per iteration of a benchmark loop, from the counts before and after it.
void CountAllocations(benchmark::State& state, long long before)
{
    // The floor of 1 avoids a division by zero if the loop ran no iteration.
    const double calls = static_cast<double>(std::max<long long>(1, state.iterations()));
    // The count covers the whole process, so before must be read after the samples are built.
    // Three allocations over 1000 iterations show as 0.003.
    state.counters["allocs/call"] = static_cast<double>(g_allocations.load() - before) / calls;
}

// 4096 right triangles with legs of 20 to 90 along the axes. The right angle is corner 0, corner 1
// lies d further in x and corner 2 d further in y. The fixed seed gives the prism benchmarks the
// same shapes in each run.
struct Triangles {
    std::vector<std::array<double, 9>> t;  // x[3], y[3], h[3]
    Triangles()
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> pos(-20000, 20000), off(20, 90), h(1, 300);
        // The count must stay a power of two and agree with the mask 4095 in the loops below.
        for (int i = 0; i < 4096; ++i) {
            const double x = pos(rng), y = pos(rng), d = off(rng);
            // Braces evaluate their elements from left to right, so the three heights are drawn in
            // corner order.
            t.push_back({x, x + d, x, y, y, y + d, h(rng), h(rng), h(rng)});
        }
    }
};
const Triangles& Samples()
{
    // Built on the first call; the benchmarks call it before their loops, so the construction is
    // neither timed nor counted.
    static Triangles s;
    return s;
}

void BM_EngineTriangularPrism(benchmark::State& state)
{
    const auto& s = Samples().t;
    const double rho[3] = {2670, 2670, 2670};
    std::size_t i = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        // The mask wraps the index without a division: 4095 is followed by 4096 & 4095 = 0.
        const auto& t = s[i++ & 4095];
        // One row of nine splits into x at offset 0, y at 3 and h at 6. DoNotOptimize keeps the
        // otherwise unused result from being dropped.
        benchmark::DoNotOptimize(kvgrav::TriangularPrismAttraction(1, t.data(), t.data() + 3, t.data() + 6, rho));
    }
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineTriangularPrism);

// The same prisms in the same order as in the engine's benchmark, handed over as six corner
// points, so the two times can be set side by side.
void BM_ExportedTriprismGrav(benchmark::State& state)
{
    const auto& s = Samples().t;
    double rho[6] = {2670, 2670, 2670, 2670, 2670, 2670}, p[3] = {0, 0, 0};
    std::size_t i = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        const auto& t = s[i++ & 4095];
        // A, B, C form the base at z = 0, and D, E, F stand above them at the corner heights.
        // Filling these stack arrays is part of the timed work but allocates nothing.
        double A[3] = {t[0], t[3], 0}, B[3] = {t[1], t[4], 0}, C[3] = {t[2], t[5], 0};
        double D[3] = {t[0], t[3], t[6]}, E[3] = {t[1], t[4], t[7]}, F[3] = {t[2], t[5], t[8]};
        double g = 0;
        int err = 0;
        TRIPRISM_GRAV(p, rho, A, B, C, D, E, F, g, err);
        benchmark::DoNotOptimize(g);
    }
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExportedTriprismGrav);

// The eight-corner closed form of a right rectangular prism (Nagy), in double.
double BoxAttraction(double x1, double x2, double y1, double y2, double z1, double z2, double rho)
{
    // The corner coordinates are relative to the station. No corner may have y + r or x + r equal
    // to zero, as with x = z = 0 and y < 0, because the logarithm has no finite value there.
    double sum = 0;
    const double xs[2] = {x1, x2}, ys[2] = {y1, y2}, zs[2] = {z1, z2};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const double x = xs[i], y = ys[j], z = zs[k];
                const double r = std::sqrt(x * x + y * y + z * z);
                double v = x * std::log(y + r) + y * std::log(x + r);
                // The term tends to 0 with z, as the arctangent is bounded. Skipping it avoids 0/0
                // when x * y is 0 as well; the benchmark's base at z = 0 takes this path for four
                // of the eight corners.
                if (z != 0) v -= z * std::atan(x * y / (z * r));
                // The sign alternates with the parity of the indices: corner (1,1,0) counts plus
                // and (1,1,1) minus, so a box from z = 0 upward gives a positive sum.
                sum += ((i + j + k) % 2 ? -1.0 : 1.0) * v;
            }
    return 6.67e-6 * rho * sum;
}

void BM_RectangularPrismEightCorners(benchmark::State& state)
{
    const auto& s = Samples().t;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& t = s[i++ & 4095];
        // The box is the full d by d square at the height of corner 0, twice the triangle's base.
        // It compares the cost of the formulas, not their values.
        benchmark::DoNotOptimize(BoxAttraction(t[0], t[1], t[3], t[5], 0, t[6], 2670));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RectangularPrismEightCorners);

// The DEM as scattered latitude, longitude points and 200 stations on the ground inside it.
struct Survey {
    // Parallel arrays: the first four hold one entry per DEM point, the three with s one per
    // station.
    std::vector<double> lat, lon, elev, rho, sLat, sLon, sElev;
    Survey()
    {
        for (int j = 0; j < 1201; ++j)
            for (int i = 0; i < 1201; ++i) {
                // Steps of 1/1200 degree are 3 arc seconds; index 1200 lands exactly on 1 and 21
                // degrees. Longitude runs fastest.
                const double la = j / 1200.0, lo = 20.0 + i / 1200.0;
                lat.push_back(la);
                lon.push_back(lo);
                elev.push_back(gravbench::TerrainAt(la, lo));
                rho.push_back(2.67);
            }
        std::mt19937 rng(11);
        // At least 0.26 degree to each edge is about 28.7 km in latitude, more than the 22000 m
        // passed to the corrections, so the DEM surrounds the stations to that distance.
        std::uniform_real_distribution<double> u(0.26, 0.74);
        for (int k = 0; k < 200; ++k) {
            sLat.push_back(u(rng));
            sLon.push_back(20.0 + u(rng));
            sElev.push_back(gravbench::TerrainAt(sLat.back(), sLon.back()));
        }
    }
};
const Survey& TheSurvey()
{
    static Survey s;
    return s;
}

// Export_TopoCorrectionDensity's work on 1 thread (0: all cores), gridding of the model included. The run on
// all cores compares its corrections bit for bit with the one-thread run (identical = 1), and reports the
// processor time of all threads beside the wall time.
void BM_TopoCorrectionDensity(benchmark::State& state)
{
    const Survey& s = TheSurvey();
    // Static, so the result of the one-thread run is still there when the all-cores run begins.
    static std::vector<double> oneThread;
    std::vector<double> out(200);
    const double cpu0 = ProcessSeconds();
    for (auto _ : state) {
        kvgrav::TopoCorrectionDensity(static_cast<int>(s.lat.size()), s.lat.data(), s.lon.data(), s.elev.data(),
                                      s.rho.data(), s.sLat.data(), s.sLon.data(), s.sElev.data(), 200, 100, 22000,
                                      out.data(), nullptr, static_cast<unsigned>(state.range(0)));
    }
    state.counters["process_cpu_s"] = (ProcessSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.counters["stations/s"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
    int computed = 0;
    // Values of 1e29 and above, and NaN, do not count as computed.
    for (double c : out) computed += c < 1e29 ? 1 : 0;
    state.counters["computed"] = computed;
    if (state.range(0) == 1) {
        oneThread = out;
    } else if (!oneThread.empty()) {
        // memcmp compares bits: unlike ==, it tells 0.0 from -0.0 and accepts equal NaN patterns.
        state.counters["identical"] = std::memcmp(oneThread.data(), out.data(), out.size() * sizeof(double)) == 0;
    }
}
// Arg(1) must stay ahead of Arg(0), or there is no baseline and the identical counter is left out.
// Real time matters because the main thread's processor time would miss the workers.
BENCHMARK(BM_TopoCorrectionDensity)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The station phase of Export_TopoCorrectionDensity alone, on the model it grids (30 arc-second cells, the
// density constant): 1 thread, or all cores with a bit-for-bit comparison against the one-thread run.
void BM_TopoCorrectionDensityStations(benchmark::State& state)
{
    const Survey& s = TheSurvey();
    static std::vector<double> xAxis(kvgrav::kMaxAxisValues), yAxis(kvgrav::kMaxAxisValues), elevation, density;
    static int nx = 0, ny = 0;
    static std::vector<double> oneThread;
    // The model is gridded once, outside the timing, and shared by both thread counts; nx and ny
    // are static for the same reason.
    if (elevation.empty()) {
        elevation.resize(kvgrav::kMaxGridNodes);
        kvgrav::GridElevationModel(1, 0, static_cast<int>(s.lat.size()), s.lat.data(), s.lon.data(), s.elev.data(),
                                   s.sLat.data(), s.sLon.data(), 200, 22000, xAxis.data(), yAxis.data(), nx, ny,
                                   elevation.data(), nullptr);
        density.assign(static_cast<std::size_t>(nx) * ny, 2.67);
    }
    // The axis vectors have their maximum size, so the last coordinate in use is at nx - 1 or ny -
    // 1, not at the end of the vector.
    const kvgrav::StationGrid grid{xAxis[0], xAxis[nx - 1],    yAxis[0],      yAxis[ny - 1], nx,
                                   ny,       elevation.data(), density.data()};
    double zoneLongitude = 0;
    for (double lo : s.lon) zoneLongitude += lo;
    // The mean longitude of the points, 20.5 degrees for this tile.
    zoneLongitude /= static_cast<double>(s.lon.size());
    std::vector<double> out(200);
    const double cpu0 = ProcessSeconds();
    for (auto _ : state)
        kvgrav::CorrectStations(grid, zoneLongitude, false, s.sLat.data(), s.sLon.data(), s.sElev.data(), 200, 100,
                                22000, out.data(), static_cast<unsigned>(state.range(0)));
    state.counters["process_cpu_s"] = (ProcessSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.counters["stations/s"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
    if (state.range(0) == 1) {
        oneThread = out;
    } else if (!oneThread.empty()) {
        state.counters["identical"] = std::memcmp(oneThread.data(), out.data(), out.size() * sizeof(double)) == 0;
    }
}
BENCHMARK(BM_TopoCorrectionDensityStations)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The gridding step of Export_TopoCorrectionDensity alone (30 arc-second cells around the stations).
void BM_GridElevationModel(benchmark::State& state)
{
    const Survey& s = TheSurvey();
    // Allocated at full capacity before the loop, so the timing leaves these buffers out.
    std::vector<double> xAxis(kvgrav::kMaxAxisValues), yAxis(kvgrav::kMaxAxisValues), grid(kvgrav::kMaxGridNodes);
    int nx = 0, ny = 0;
    for (auto _ : state)
        kvgrav::GridElevationModel(1, 0, static_cast<int>(s.lat.size()), s.lat.data(), s.lon.data(), s.elev.data(),
                                   s.sLat.data(), s.sLon.data(), 200, 22000, xAxis.data(), yAxis.data(), nx, ny,
                                   grid.data(), nullptr);
    state.counters["nodes"] = nx * ny;
}
BENCHMARK(BM_GridElevationModel)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The engine on the DEM itself (planar, 90 m nodes): stations per second of Export_TOPOCORRECTION.
void BM_TopoCorrectionNativeGrid(benchmark::State& state)
{
    static std::vector<double> z, rho;
    const int n = 1201;
    if (z.empty())
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // Rows run along x, and 1200 steps of 90 m give the extent of 108000 passed below.
                z.push_back(gravbench::Terrain(i * 90.0, j * 90.0));
                rho.push_back(2.67);
            }
    std::mt19937 rng(5);
    // Stations keep 23000 m from the edges (108000 - 85000), just beyond the 22000 m radius.
    std::uniform_real_distribution<double> u(23000, 85000);
    int stations = 0;
    for (auto _ : state) {
        const double x = u(rng), y = u(rng);
        double c = 0;
        benchmark::DoNotOptimize(Export_TOPOCORRECTION(1, 100, 22000, 0, 108000, 0, 108000, n, n, z.data(), rho.data(),
                                                       x, y, gravbench::Terrain(x, y), c, nullptr));
        ++stations;
    }
    state.counters["stations/s"] = benchmark::Counter(stations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TopoCorrectionNativeGrid)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// 48 stations on the 90 m grid, spread over 1 thread or all cores (per-call state, so stations run side by side).
void BM_NativeGridStationsInParallel(benchmark::State& state)
{
    const int n = 1201, stations = 48;
    std::vector<double> z, rho;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            z.push_back(gravbench::Terrain(i * 90.0, j * 90.0));
            rho.push_back(2.67);
        }
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(23000, 85000);
    std::vector<double> sx(stations), sy(stations), out(stations);
    for (int k = 0; k < stations; ++k) {
        sx[k] = u(rng);
        sy[k] = u(rng);
    }
    const kvgrav::StationGrid grid{0, 108000, 0, 108000, n, n, z.data(), rho.data()};
    unsigned threads = static_cast<unsigned>(state.range(0));
    if (threads == 0) threads = std::thread::hardware_concurrency();
    const double cpu0 = ProcessSeconds();
    for (auto _ : state) {
        // Made anew in each iteration, so the stations are handed out again from 0.
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                // Declared before capture, so it is destroyed after the object that refers to it.
                std::vector<std::string> texts;
                kvgrav::TextCapture capture(texts);
                // fetch_add gives each index to one thread, so the writes to out[k] need no lock.
                // Each thread stops on its first index of 48 or more; with 8 threads next ends at
                // 56.
                for (int k; (k = next.fetch_add(1)) < stations;)
                    kvgrav::TerrainCorrectionAtStation(1, 100, 22000, grid, sx[k], sy[k],
                                                       gravbench::Terrain(sx[k], sy[k]), out[k]);
            });
        // The threads hold references to next and the arrays, so they must be joined before the
        // iteration ends.
        for (auto& t : pool) t.join();
    }
    state.counters["process_cpu_s"] = (ProcessSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.counters["stations/s"] = benchmark::Counter(stations * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeGridStationsInParallel)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
