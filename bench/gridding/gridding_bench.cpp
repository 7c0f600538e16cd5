// Blanking a 2000 x 2000 grid against a million points at a radius of 2 cells, by the plain search and by the
// tiled grid search; the geometry of 10^4 survey lines. The same data are timed with scipy's cKDTree by
// ckdtree_peer.py beside this file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kv/gridding/blanking.h"
#include "kv/gridding/grid_layout.h"

namespace {

constexpr int kN = 2000;
constexpr double kRadius = 2.0;

// Survey-like: 400 lines 5 cells apart along V, 2500 readings 0.8 cells apart, wandering a little.
// Scattered: a million points spread evenly over the grid.
std::vector<Point_dbl> Data(bool scattered)
{
    std::vector<Point_dbl> p;
    p.reserve(1000000);
    if (scattered) {
        for (int i = 0; i < 1000000; ++i) {
            const double a = std::sin(i * 12.9898) * 43758.5453, b = std::sin(i * 78.233) * 43758.5453;
            p.push_back({(a - std::floor(a)) * kN, (b - std::floor(b)) * kN});
        }
    } else {
        for (int j = 0; j < 400; ++j)
            for (int k = 0; k < 2500; ++k) p.push_back({j * 5.0 + 0.3 * std::sin(k * 0.01 + j), k * 0.8});
    }
    return p;
}

std::vector<Point_dbl> Nodes()
{
    std::vector<Point_dbl> n;
    n.reserve(static_cast<std::size_t>(kN) * kN);
    for (int j = 0; j < kN; ++j)
        for (int i = 0; i < kN; ++i) n.push_back({double(i), double(j)});
    return n;
}

void PlainSearch(benchmark::State& state)
{
    std::vector<Point_dbl> data = Data(state.range(0) != 0), nodes = Nodes();
    std::vector<int> list(nodes.size());
    int count = 0;
    for (auto _ : state) {
        int* buffer = list.data();
        Find_Invalid_Data_Locus(&data, &nodes, kRadius, &buffer, &count);
        benchmark::DoNotOptimize(count);
    }
    state.counters["near"] = count;
}

void GridSearch(benchmark::State& state)
{
    const std::vector<Point_dbl> original = Data(state.range(0) != 0);
    std::vector<int> list(static_cast<std::size_t>(kN) * kN);
    int count = 0;
    for (auto _ : state) {
        std::vector<Point_dbl> data = original;  // the grid view hands over a copy, shifted in place
        int* buffer = list.data();
        Find_Invalid_Data_LocusFastSplit(3, &data, 0, 0, 0, 0, 1, 1, kN, kN, 0, kRadius, &buffer, &count, nullptr);
        benchmark::DoNotOptimize(count);
    }
    state.counters["near"] = count;
}

// 10^4 lines of 200 readings in a few directions around 30 degrees, fitted, sized and given cells.
void Geometry(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* store = new CProfileGeometry_dbl;
        for (int l = 0; l < 10000; ++l) {
            const double a = (30 + (l % 7) - 3) * M_PI / 180, ox = -std::sin(a) * 25 * l, oy = std::cos(a) * 25 * l;
            auto** loc = new double*[200];
            for (int i = 0; i < 200; ++i)
                loc[i] = new double[3]{ox + i * 5 * std::cos(a), oy + i * 5 * std::sin(a) + 0.1 * std::sin(i), 0};
            store->SetProfile(loc, 200, "L");
        }
        state.ResumeTiming();
        CDataGridding_dbl grid(store, 20);
        grid.Initialize(0, 1);
        grid.AutoCalculGridCell();
        benchmark::DoNotOptimize(grid.GetNU());
        state.PauseTiming();
        delete store;
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(PlainSearch)->Arg(0)->Arg(1)->ArgName("scattered")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GridSearch)->Arg(0)->Arg(1)->ArgName("scattered")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Geometry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
