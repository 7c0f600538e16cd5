// Create New Image of an n x n RGB raster, rotated (10 degrees) or axis-aligned: the white fill and the forward
// mapping over plain pixel rows, and the document's whole resampling with its raster copies. The peer, GDAL's
// nearest-neighbour warp of the same raster onto the same grid, is timed at the end of the run
// (gdal_warp_peer.py beside this file).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GeoReference.h"
#include "ZQGeoMapApp.h"
#include "ZQGeoMapDoc.h"

namespace {

AffineCoefficients rotated(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    AffineCoefficients c;
    c.x[1] = std::cos(a), c.x[2] = std::sin(a);
    c.y[1] = std::sin(a), c.y[2] = -std::cos(a);
    return c;
}

std::vector<std::uint32_t> source(std::int64_t n)
{
    std::vector<std::uint32_t> s(std::size_t(n * n));
    for (std::int64_t r = 0; r < n; ++r)
        for (std::int64_t c = 0; c < n; ++c) s[std::size_t(r * n + c)] = std::uint32_t((c * 7 + r * 5) & 0xFFFFFF);
    return s;
}

void FillAndMap(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const AffineCoefficients c = rotated(double(state.range(1)));
    const std::vector<std::uint32_t> from = source(n);
    const ResamplePlan plan = PlanResample(c, n, n, false);
    std::vector<std::uint32_t> to(std::size_t(plan.width * plan.height));
    for (auto _ : state) {
        std::fill(to.begin(), to.end(), 0x00FFFFFFu);
        MapPixels(c, plan, from.data(), n, n, to.data());
        benchmark::DoNotOptimize(to.data());
    }
    state.counters["ns/px"] = benchmark::Counter(double(n * n), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

void CreateNewImage(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const AffineCoefficients c = rotated(double(state.range(1)));
    CxImage::SetPixelLimit(CZQGeoMapApp::kPixelLimit, CZQGeoMapApp::kSideLimit);
    CxImage raster;
    raster.Create(DWORD(n), DWORD(n), 24);
    CZQGeoMapDoc doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.m_pImage = std::make_unique<CxImage>(raster);
        std::copy(c.x, c.x + 3, doc.m_coefX);
        std::copy(c.y, c.y + 3, doc.m_coefY);
        state.ResumeTiming();
        doc.Resample();
        benchmark::DoNotOptimize(doc.m_pImage.get());
    }
    state.counters["ns/px"] = benchmark::Counter(double(n * n), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

BENCHMARK(FillAndMap)->ArgsProduct({{2000, 4000, 8000}, {0, 10}})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(CreateNewImage)->ArgsProduct({{2000, 8000}, {0, 10}})->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The peer, same raster sizes and grids.
    for (const char* n : {"2000", "8000"})
        for (const char* angle : {"0", "10"}) {
            const std::string command = std::string(KV_PYTHON) + " " + KV_GDAL_PEER + " " + n + " " + angle;
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the GDAL peer did not run\n");
        }
    return 0;
}
