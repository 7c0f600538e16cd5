// The magnetics tools on large surveys, each beside the library work it is made of, in the same run:
// - Derivatives by FFT (the tool's run behind "Apply", overwriting three channels) on 1000 lines of 1000
//   locations and on 500 lines of 500, beside its library calls alone on the same points and grid (the
//   gridding, the wave-number derivatives and the interpolation of the three grids back to the locations, in one
//   call as the tool makes it and in three calls of one grid each, whose values it must give bit for bit). The
//   difference is the tool's own share (reads, points, copies, writes); the goal is a share of at most 10 %. The
//   library calls and the session's reads and writes inside the tool's run are timed as they happen (the linker
//   routes them through the timers below), which splits the run itself; the library calls alone, on inputs made
//   beforehand, are timed beside it (the engine's own computation, timed by the same timers). The peer, in the same
//   run: the same steps in numpy and scipy (fft_peer.py: griddata, numpy.fft, RegularGridInterpolator) on the same
//   points and grid; goals: the interpolation back within 10 times RegularGridInterpolator's, the whole run within 1.5
//   times the peer's.
// - The IGRF calculator on 10^6 locations beside the bare loop of field-model calls with the same three reads
//   and three writes through the session; the goal is at most 1.2 times the bare loop.
// Each figure is the median of a few runs, taken turn about with its peer (the machine may be shared); the load
// average is printed beside them.
// The derivatives on 10^6 locations take minutes a run, so they run once unless asked otherwise.
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_magtools [folder] [runs, default 3] [runs on 10^6, default 1]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FFTDerivatives.h"
#include "IGRFCalc.h"
#include "kv/core/FileSession.h"
#include "kv/interp/profile_interp.h"
#include "kv/interp/scatter_fit.h"
#include "kv/magnetics/field_model.h"
#include "kv/magnetics/wave_deriv.h"
#include "kv/testing/survey_fixture.h"

// The timers the linker puts in front of the library calls and the session's whole-channel reads and writes
// (--wrap): each adds its call's seconds to its total.
namespace {
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
struct InRun {
    double gridding = 0, derivatives = 0, back = 0, reads = 0, writes = 0;
    bool compareThree = false;  // the interpolation back also made in one call a grid, as before
    double backThree = 0;
    bool identical = true;
} g_inRun;
}  // namespace

extern "C" {
void __real_Interp_2D_3D_no_grad_remove(int, float*, float*, float*, float*, int, OutputGrid*, float*, float*, int*,
                                        HWND);
int __real_Export_ComputeFFTDerivativesKnowPercent(int, int, int, int, float, float, double**, double**, double**,
                                                   double**);
int __real_Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(float, float, float, float*, int, float*, float*,
                                                                      float*, float*, float, int, float*, float*,
                                                                      float*, float*, HWND);
int __real_Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfoSets(float, float, float, float*, int, float*,
                                                                          float*, float*, float**, float, int, float*,
                                                                          float*, float*, float**, int, HWND);
void __real__ZN12CFileSession23FillDblArrTotalChanDataEiRlRPdii(CFileSession*, int, long&, double*&, int, int);
void __real__ZN12CFileSession23WriteProfChanDataToFileEPKdliii(CFileSession*, const double*, long, int, int, int);

void __wrap_Interp_2D_3D_no_grad_remove(int n, float* x, float* y, float* z, float* v, int method, OutputGrid* grid,
                                        float* level, float* out, int* status, HWND window)
{
    const double start = now();
    __real_Interp_2D_3D_no_grad_remove(n, x, y, z, v, method, grid, level, out, status, window);
    g_inRun.gridding += now() - start;
}
int __wrap_Export_ComputeFFTDerivativesKnowPercent(int ax, int ay, int nx, int ny, float dx, float dy, double** grid,
                                                   double** u, double** v, double** z)
{
    const double start = now();
    const int r = __real_Export_ComputeFFTDerivativesKnowPercent(ax, ay, nx, ny, dx, dy, grid, u, v, z);
    g_inRun.derivatives += now() - start;
    return r;
}
int __wrap_Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(float sx, float sy, float angle, float* origin,
                                                                      int nOut, float* xOut, float* yOut, float* zOut,
                                                                      float* vOut, float level, int nIn, float* xIn,
                                                                      float* yIn, float* zIn, float* vIn, HWND window)
{
    const double start = now();
    const int r = __real_Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(sx, sy, angle, origin, nOut, xOut,
                                                                                    yOut, zOut, vOut, level, nIn, xIn,
                                                                                    yIn, zIn, vIn, window);
    g_inRun.back += now() - start;
    return r;
}
int __wrap_Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfoSets(
    float sx, float sy, float angle, float* origin, int nOut, float* xOut, float* yOut, float* zOut, float** vOut,
    float level, int nIn, float* xIn, float* yIn, float* zIn, float** vIn, int sets, HWND window)
{
    const double start = now();
    const int r = __real_Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfoSets(sx, sy, angle, origin, nOut,
                                                                                        xOut, yOut, zOut, vOut, level,
                                                                                        nIn, xIn, yIn, zIn, vIn, sets,
                                                                                        window);
    g_inRun.back += now() - start;
    if (g_inRun.compareThree) {
        // The same sets one call each, as the tool made them before: their time, and whether the bits agree.
        std::vector<float> one(static_cast<std::size_t>(nOut));
        for (int k = 0; k < sets; ++k) {
            std::fill(one.begin(), one.end(), 1e30f);
            const double t0 = now();
            __real_Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(sx, sy, angle, origin, nOut, xOut, yOut,
                                                                              zOut, one.data(), level, nIn, xIn, yIn,
                                                                              zIn, vIn[k], window);
            g_inRun.backThree += now() - t0;
            g_inRun.identical = g_inRun.identical && std::memcmp(one.data(), vOut[k], one.size() * sizeof(float)) == 0;
        }
    }
    return r;
}
void __wrap__ZN12CFileSession23FillDblArrTotalChanDataEiRlRPdii(CFileSession* s, int channel, long& count,
                                                                double*& values, int first, int line)
{
    const double start = now();
    __real__ZN12CFileSession23FillDblArrTotalChanDataEiRlRPdii(s, channel, count, values, first, line);
    g_inRun.reads += now() - start;
}
void __wrap__ZN12CFileSession23WriteProfChanDataToFileEPKdliii(CFileSession* s, const double* values, long count,
                                                               int channel, int line, int first)
{
    const double start = now();
    __real__ZN12CFileSession23WriteProfChanDataToFileEPKdliii(s, values, count, channel, line, first);
    g_inRun.writes += now() - start;
}
}

namespace {

constexpr double kPi = 3.14159265358979323846;

kvtest::FixtureChannel channel(const std::string& name, std::vector<double> values)
{
    kvtest::FixtureChannel c;
    c.name = name;
    c.dataType = 1;
    c.values = std::move(values);
    return c;
}

// Lines at 20 degrees, 10 m apart, a location every 10 m, over a smooth field of two anomalies; three empty
// channels to overwrite.
std::string writeGridSurvey(const std::string& folder, int lines, int perLine)
{
    kvtest::SurveyFixture f;
    const std::size_t n = static_cast<std::size_t>(lines) * perLine;
    std::vector<double> x, y, v;
    x.reserve(n), y.reserve(n), v.reserve(n);
    const double t = 20 * kPi / 180, half = 5.0 * perLine;
    for (int l = 0; l < lines; ++l) {
        f.lines.push_back({"L" + std::to_string(l + 1), perLine});
        const double across = 10.0 * l - 5.0 * lines;
        for (int k = 0; k < perLine; ++k) {
            const double along = 10.0 * k - half;
            const double px = along * std::cos(t) - across * std::sin(t) + 500000,
                         py = along * std::sin(t) + across * std::cos(t) + 6000000;
            x.push_back(px), y.push_back(py);
            const double a = std::hypot(along - 0.2 * half, across), b = std::hypot(along + 0.3 * half, across - 800);
            v.push_back(52000 + 300 * std::exp(-a * a / 2e5) - 150 * std::exp(-b * b / 5e5));
        }
    }
    f.channels = {channel("X", x),
                  channel("Y", y),
                  channel("MAG", v),
                  channel("DX", std::vector<double>(n, 0.0)),
                  channel("DY", std::vector<double>(n, 0.0)),
                  channel("DZ", std::vector<double>(n, 0.0))};
    return f.Write(folder + "/magtools-fft-" + std::to_string(n) + ".kvt");
}

std::string writeFieldSurvey(const std::string& folder, int lines, int perLine)
{
    kvtest::SurveyFixture f;
    std::vector<double> lat, lon, alt;
    for (int l = 0; l < lines; ++l) {
        f.lines.push_back({"L" + std::to_string(l + 1), perLine});
        for (int k = 0; k < perLine; ++k) {
            lat.push_back(-60 + 120.0 * l / lines + 0.001 * k);
            lon.push_back(-180 + 360.0 * k / perLine);
            alt.push_back(100 + (k % 50) * 20.0);
        }
    }
    const std::size_t n = lat.size();
    f.channels = {channel("LAT", lat),
                  channel("LONG", lon),
                  channel("ALT", alt),
                  channel("IGRF_Incl", std::vector<double>(n, 0.0)),
                  channel("IGRF_Decl", std::vector<double>(n, 0.0)),
                  channel("IGRF_Intens", std::vector<double>(n, 0.0))};
    return f.Write(folder + "/magtools-igrf-" + std::to_string(n) + ".kvt");
}

bool open(CFileSession& s, std::string path)
{
    return s.Open(OSM_OPEN, nullptr, path, 0) == 1;
}

struct LibraryTimes {
    double gridding = 0, derivatives = 0, back = 0, backThree = 0;
    bool identical = true;
    double Total() const { return gridding + derivatives + back; }
};

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double load()
{
    double l[3] = {0, 0, 0};
    return getloadavg(l, 3) > 0 ? l[0] : -1;
}

// The job of the peer: the points and the grid's geometry.
void writePeerJob(const std::string& path, kvmag::CFFTDerivativeEngine& engine,
                  const kvmag::CFFTDerivativeEngine::Points& p)
{
    OutputGrid g{};
    engine.Geometry()->GetGridInOutputStruct(&g, 1);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const std::int32_t head[3] = {static_cast<std::int32_t>(p.x.size()), g.nU, g.nV};
    const double geometry[7] = {g.uMin, g.uMax, g.vMin, g.vMax, g.xCenter, g.yCenter, g.angle};
    std::fwrite(head, sizeof head, 1, f);
    std::fwrite(geometry, sizeof geometry, 1, f);
    for (const std::vector<float>* a : {&p.x, &p.y, &p.v}) std::fwrite(a->data(), sizeof(float), a->size(), f);
    std::fclose(f);
}

// The library calls of one run of the engine's own computation on the points and grid (the points read
// beforehand), timed by the linker's timers; the interpolation back is also made in one call a grid, as before,
// and compared bit for bit.
LibraryTimes libraryCalls(kvmag::CFFTDerivativeEngine& engine, const kvmag::CFFTDerivativeEngine::Points& p)
{
    const long locations = p.at.empty() ? 0 : *std::max_element(p.at.begin(), p.at.end()) + 1;
    std::vector<double> dx(static_cast<std::size_t>(locations), 1e30), dy = dx, dz = dx;
    g_inRun = InRun();
    g_inRun.compareThree = true;
    engine.Compute(10, 10, p, dx, dy, dz, nullptr);
    LibraryTimes t;
    t.gridding = g_inRun.gridding, t.derivatives = g_inRun.derivatives, t.back = g_inRun.back;
    t.backThree = g_inRun.backThree, t.identical = g_inRun.identical;
    g_inRun = InRun();
    return t;
}

void benchFFT(const std::string& folder, int lines, int perLine, int runs)
{
    const long n = static_cast<long>(lines) * perLine;
    const std::string path = writeGridSurvey(folder, lines, perLine);
    CFileSession s;
    if (!open(s, path)) {
        std::printf("cannot open %s\n", path.c_str());
        return;
    }
    kvmag::CFFTDerivativeEngine engine;
    engine.SetChannels(&s, 0, 1, 2);
    engine.BuildGeometry();
    kvmag::FFTSettings settings;
    settings.x = 0, settings.y = 1, settings.data = 2;
    settings.grid = engine.ProposedGrid();
    settings.create = false;
    settings.dxTarget = 3, settings.dyTarget = 4, settings.dzTarget = 5;
    std::printf("Derivatives by FFT, %ld locations (%d lines of %d), grid %d x %d:\n", n, lines, perLine,
                settings.grid.nU, settings.grid.nV);

    std::vector<double> applies, peers, peerBacks;
    std::vector<InRun> splits;
    std::vector<LibraryTimes> alones;
    const std::string job = folder + "/magtools-fft-peer-" + std::to_string(n) + ".bin";
    const std::string peer = std::string(KV_FFT_PEER) + " '" + job + "' 1";
    bool identical = true;
    for (int r = 0; r < runs; ++r) {
        g_inRun = InRun();
        const double start = now();
        const kvmag::FFTResult result = kvmag::RunFFTDerivatives(s, settings);
        applies.push_back(now() - start);
        splits.push_back(g_inRun);
        if (result.status != KVToolStatus::Done) std::printf("  the run did not end well\n");

        // The library calls alone, on the points and grid of the same survey.
        kvmag::CFFTDerivativeEngine steps;
        steps.SetChannels(&s, 0, 1, 2);
        steps.BuildGeometry();
        const kvmag::CFFTDerivativeEngine::Points p = steps.ReadPoints();
        steps.Apply(settings.grid);
        alones.push_back(libraryCalls(steps, p));
        identical = identical && alones.back().identical;

        // The peer on the same points and grid, in turn.
        if (r == 0) writePeerJob(job, steps, p);
        std::FILE* out = popen(peer.c_str(), "r");
        double pg = 0, pd = 0, pb = 0, pt = 0;
        if (!out || std::fscanf(out, "gridding %lf derivatives %lf back %lf total %lf", &pg, &pd, &pb, &pt) != 4)
            std::printf("  the peer did not run (%s)\n", peer.c_str());
        if (out) pclose(out);
        peers.push_back(pt), peerBacks.push_back(pb);
    }
    std::filesystem::remove(job);
    auto pick = [](const auto& v, auto field) {
        std::vector<double> x;
        for (const auto& e : v) x.push_back(e.*field);
        return medianOf(x);
    };
    const double apply = medianOf(applies);
    InRun split;
    split.gridding = pick(splits, &InRun::gridding), split.derivatives = pick(splits, &InRun::derivatives);
    split.back = pick(splits, &InRun::back), split.reads = pick(splits, &InRun::reads);
    split.writes = pick(splits, &InRun::writes);
    LibraryTimes alone;
    alone.gridding = pick(alones, &LibraryTimes::gridding),
    alone.derivatives = pick(alones, &LibraryTimes::derivatives);
    alone.back = pick(alones, &LibraryTimes::back), alone.backThree = pick(alones, &LibraryTimes::backThree);
    const double library = split.gridding + split.derivatives + split.back;
    const double share = apply - library;
    std::printf("  Apply (the tool's run)                  %8.3f s\n", apply);
    std::printf("    library calls in the run              %8.3f s  (gridding %.3f, derivatives %.3f, "
                "interpolation back %.3f)\n",
                library, split.gridding, split.derivatives, split.back);
    std::printf("    the tool's own share                  %8.3f s  = %.2f %% of Apply (goal: at most 10 %%)\n", share,
                100 * share / apply);
    std::printf("      reads of the channels               %8.3f s\n", split.reads);
    std::printf("      writes of the three channels        %8.3f s\n", split.writes);
    std::printf("      points, nodes, copies and the rest  %8.3f s\n", share - split.reads - split.writes);
    std::printf("  library calls alone, same data          %8.3f s  (gridding %.3f, derivatives %.3f, "
                "interpolation back %.3f)\n",
                alone.Total(), alone.gridding, alone.derivatives, alone.back);
    std::printf("    interpolation back in three calls     %8.3f s  (the values of the one call: %s)\n",
                alone.backThree, identical ? "bit for bit" : "NOT THE SAME");
    const double peerTotal = medianOf(peers), peerBack = medianOf(peerBacks);
    std::printf("  peer, numpy and scipy, same data        %8.3f s  (RegularGridInterpolator back %.3f)\n", peerTotal,
                peerBack);
    std::printf("    interpolation back / the peer's       %8.2f (goal: at most 10)\n", alone.back / peerBack);
    std::printf("    Apply / the peer's run                %8.2f (goal: at most 1.5)\n", apply / peerTotal);
    std::printf("  medians of %d runs, load %.1f\n", runs, load());
    s.changed = FALSE;
}

void benchIGRF(const std::string& folder, int lines, int perLine, int runs)
{
    const long n = static_cast<long>(lines) * perLine;
    const std::string path = writeFieldSurvey(folder, lines, perLine);
    CFileSession s;
    if (!open(s, path)) {
        std::printf("cannot open %s\n", path.c_str());
        return;
    }
    kvmag::IGRFSettings settings;
    settings.latitude = 0, settings.longitude = 1, settings.altitude = 2;
    settings.year = 2020, settings.month = 6, settings.day = 15;
    settings.create = false;
    settings.inclination = 3, settings.declination = 4, settings.intensity = 5;

    double run = 1e30, bare = 1e30;
    for (int r = 0; r < runs; ++r) {
        double start = now();
        if (kvmag::RunIGRF(s, settings).status != KVToolStatus::Done) std::printf("  the run did not end well\n");
        run = std::min(run, now() - start);

        // The bare loop: the three reads, the field-model calls, the three writes.
        start = now();
        long count = 0;
        double *lat = nullptr, *lon = nullptr, *alt = nullptr;
        s.FillDblArrTotalChanData(0, count, lat, 0, -1);
        s.FillDblArrTotalChanData(1, count, lon, 0, -1);
        s.FillDblArrTotalChanData(2, count, alt, 0, -1);
        std::vector<double> f(count), d(count), i(count);
        for (long k = 0; k < count; ++k) {
            BFieldBlock b{};
            IncDecUpdated(1, 2020, 6, 15, 0, static_cast<float>(90.0 - lat[k]), static_cast<float>(lon[k]),
                          static_cast<float>(alt[k] * 0.001), &b);
            f[k] = b.totalIntensity, d[k] = b.declination, i[k] = b.inclination;
        }
        s.WriteProfChanDataToFile(i.data(), count, 3, 0, 0);
        s.WriteProfChanDataToFile(d.data(), count, 4, 0, 0);
        s.WriteProfChanDataToFile(f.data(), count, 5, 0, 0);
        delete[] lat, delete[] lon, delete[] alt;
        bare = std::min(bare, now() - start);
    }
    std::printf("IGRF Calculate, %ld locations:\n", n);
    std::printf("  the tool's run                     %8.3f s\n", run);
    std::printf("  bare loop with its reads and writes%8.3f s\n", bare);
    std::printf("  ratio                              %8.2f (goal: at most 1.2)\n", run / bare);
    s.changed = FALSE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int largeRuns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    benchIGRF(folder, 1000, 1000, runs);
    benchFFT(folder, 500, 500, runs);
    benchFFT(folder, 1000, 1000, largeRuns);
    return 0;
}
