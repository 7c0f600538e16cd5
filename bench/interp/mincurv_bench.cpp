// Minimum curvature beside `gmt surface` (a benchmark peer only, run as a separate program), and the tiled
// point-to-point interpolation beside one global build. Run by hand (the accuracy table beside gmt is the unit test
// scatterfit_gmt_peer_tests):
//   interp_mincurv_bench speed [points] [nodes] [scalar|vector] [save:FILE|FILE]
//                                                 10^6 points onto a 2001 x 2001 grid, ours and gmt's times
//                                                 ("scalar": the start surface's lanes one at a time); the surface
//                                                 saved to FILE, or compared with one saved before; beside it
//                                                 the start surface's tests per second per core against the
//                                                 same arithmetic over points in cache (the roofline), and the
//                                                 rest of the gridding (binning and index, sweeps, the driver,
//                                                 ties and refinements) with its share of the time. The
//                                                 threads: KV_NUMERIC_THREADS (1 for one thread)
//   interp_mincurv_bench ours [...]               the same without gmt (for timing the two from outside; gmt's
//                                                 input goes into a private folder of the temporary
//                                                 directory, kept after a speed run when KV_KEEP_GMT_INPUT is set)
//   interp_mincurv_bench tiled [nodes] [targets] [runs] [save:FILE|FILE]
//                                                 2 x 10^6 lattice nodes onto 10^6 survey locations: one global
//                                                 build, and the tiled path on 1, 2 and all the cores the process
//                                                 may use (medians); the tiled values saved to FILE, or every
//                                                 tiled run's values compared with those saved before
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_field.h"
#include "kv/interp/point_sets.h"
#include "kv/interp/profile_interp.h"
#include "kv/interp/scatter_fit.h"
#include "minc.h"

namespace {
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

float Field(double x, double y, double size)
{
    return float(kvbench::Field(x, y, size));
}

// Survey lines along y, spaced `lines` across [0, size], with `perLine` readings each and a little jitter.
struct Survey {
    std::vector<float> x, y, z, v;
};
template <class F>
Survey Lines(int lines, int perLine, double size, F f, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> jitter(0.0, size / lines * 0.05);
    Survey s;
    for (int l = 0; l < lines; ++l)
        for (int k = 0; k < perLine; ++k) {
            const double x = size * (l + 0.5) / lines + jitter(rng);
            const double y = size * (k + 0.5) / perLine;
            s.x.push_back(float(x)), s.y.push_back(float(y)), s.z.push_back(0.0f), s.v.push_back(f(x, y));
        }
    return s;
}

// Processor time of this process (all its threads), and of its finished children.
double Cpu(int who)
{
    struct rusage ru;
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

struct Ours {
    std::vector<float> grid;
    double seconds = 0, cpu = 0;
    int iterations = 0;
    scatterfit::MincTimings timings;
};
Ours RunOurs(Survey& s, double size, int nodes, float tolerance, int maxIterations)
{
    OutputGrid g{0.0f, float(size), 0.0f, float(size), 0.0f, 0.0f, 0.0f, nodes, nodes};
    Ours r;
    r.grid.assign(std::size_t(nodes) * nodes, 0.0f);
    float level = 0.0f;
    int status = 0;
    const auto t0 = Clock::now();
    const double c0 = Cpu(RUSAGE_SELF);
    Interp_2D_3D_MinCurv_no_grad(int(s.x.size()), s.x.data(), s.y.data(), s.z.data(), s.v.data(), kMinimumCurvature, &g,
                                 &level, r.grid.data(), &status, tolerance, maxIterations, r.iterations, nullptr);
    r.seconds = Since(t0);
    r.cpu = Cpu(RUSAGE_SELF) - c0;
    r.timings = scatterfit::LastMincTimings();
    return r;
}

// gmt surface on the same data and nodes; the grid comes back as x y z text.
bool RunGmt(const Survey& s, double size, int nodes, float tolerance, int maxIterations, std::vector<float>& grid,
            double& seconds, double& cpu)
{
    // A folder of this run's own: another run, or another user's, never writes into it.
    std::string pattern = (std::filesystem::temp_directory_path() / "kv_mincurv_bench.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return false;
    const std::string dir = pattern;
    struct Gone {
        std::string dir;
        bool keep;
        ~Gone()
        {
            if (!keep) std::filesystem::remove_all(dir);
        }
    } gone{dir, std::getenv("KV_KEEP_GMT_INPUT") != nullptr};
    if (gone.keep) std::printf("gmt's input and output: %s\n", dir.c_str());
    {
        std::ofstream f(dir + "/data.xyz");
        char line[96];
        for (std::size_t k = 0; k < s.x.size(); ++k) {
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", s.x[k], s.y[k], s.v[k]);
            f << line;
        }
    }
    const double step = size / (nodes - 1);
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd,
                  "cd %s && gmt surface data.xyz -R0/%.9g/0/%.9g -I%.9g -T0 -Z1.0 -C%.9g -N%d -Gout.nc 2>/dev/null",
                  dir.c_str(), size, size, step, double(tolerance), maxIterations);
    const auto t0 = Clock::now();
    const double c0 = Cpu(RUSAGE_CHILDREN);
    if (std::system(cmd) != 0) return false;
    seconds = Since(t0);
    cpu = Cpu(RUSAGE_CHILDREN) - c0;
    std::snprintf(cmd, sizeof cmd, "cd %s && gmt grd2xyz out.nc > out.xyz", dir.c_str());
    if (std::system(cmd) != 0) return false;
    std::ifstream in(dir + "/out.xyz");
    grid.assign(std::size_t(nodes) * nodes, NAN);
    double x, y, z;
    while (in >> x >> y >> z) {
        const int i = int(std::lround(x / step)), j = int(std::lround(y / step));
        if (i >= 0 && i < nodes && j >= 0 && j < nodes) grid[std::size_t(i) + std::size_t(j) * nodes] = float(z);
    }
    return true;
}

// With "save:FILE" the values are written to FILE (true, nothing in `before`); otherwise `before` receives the values
// saved in the file before (false, with a note, when there are none).
bool SavedValues(const std::string& path, const std::vector<float>& values, const char* what,
                 std::vector<float>& before)
{
    if (path.rfind("save:", 0) == 0) {
        std::ofstream f(path.substr(5), std::ios::binary);
        f.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
        std::printf("%s saved to %s\n", what, path.substr(5).c_str());
        return false;
    }
    before.assign(values.size(), 0.0f);
    std::ifstream f(path, std::ios::binary);
    if (!f.read(reinterpret_cast<char*>(before.data()), std::streamsize(before.size() * sizeof(float)))) {
        std::printf("no saved values in %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string Differing(const std::vector<float>& a, const std::vector<float>& b)
{
    std::size_t differing = 0;
    for (std::size_t k = 0; k < a.size(); ++k) differing += std::memcmp(&a[k], &b[k], sizeof(float)) != 0;
    return differing ? std::to_string(differing) + " values differ in their bits" : "identical bit for bit";
}

// The largest difference of the surface from one saved by an earlier build (raw floats), in units of the
// relaxation tolerance. With "save" the surface is written there instead.
void Compare(const std::string& path, const std::vector<float>& grid, float tolerance)
{
    std::vector<float> before;
    if (!SavedValues(path, grid, "surface", before)) return;
    double worst = 0;
    for (std::size_t k = 0; k < grid.size(); ++k) worst = std::max(worst, std::fabs(double(grid[k]) - before[k]));
    std::printf("largest difference from the saved surface: %.4g (%.3f tolerances); %s\n", worst, worst / tolerance,
                Differing(grid, before).c_str());
}

int Speed(int points, int nodes, bool vector, const std::string& compareWith, bool withGmt)
{
    scatterfit::MincVectorSearch(vector);
    const double size = 100000.0;
    const int lines = int(std::sqrt(points / 4.0));
    Survey s = Lines(
        lines, points / lines, size, [](double x, double y) { return Field(x, y, 100000.0); }, 9);
    const auto [lo, hi] = std::minmax_element(s.v.begin(), s.v.end());
    const float tolerance = float((*hi - *lo) * 0.001);
    const int maxIterations = 250;
    std::printf("%zu points on %d lines -> %d x %d nodes, tolerance %.4g, sweep limit %d\n", s.x.size(), lines, nodes,
                nodes, double(tolerance), maxIterations);
    Ours ours = RunOurs(s, size, nodes, tolerance, maxIterations);
    const auto& t = ours.timings;
    std::printf("ours (%s start-surface search): total %.2f s (processor %.2f s), start surface %.2f s (processor "
                "%.2f s, %.3g points tested, %.3g per second per core), sweeps %.2f s (%d sweeps, %lld node updates, "
                "%.2f ns per node and sweep), last relaxation %d sweeps\n",
                vector ? "eight-lane" : "lane-by-lane", ours.seconds, ours.cpu, t.startSeconds, t.startCpuSeconds,
                double(t.startTests), t.startCpuSeconds > 0 ? double(t.startTests) / t.startCpuSeconds : 0.0,
                t.sweepSeconds, t.sweeps, t.nodeUpdates,
                t.nodeUpdates ? 1e9 * t.sweepSeconds / double(t.nodeUpdates) : 0.0, ours.iterations);
    cpu_set_t allowed;
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    double load[1] = {0.0};
    getloadavg(load, 1);
    const char* threads = std::getenv("KV_NUMERIC_THREADS");
    const double rate = t.startCpuSeconds > 0 ? double(t.startTests) / t.startCpuSeconds : 0.0;
    const double roofline = scatterfit::MincStartKernelRate(2048, 8, 0.5);
    std::printf("start surface %.3g tests per second per core, roofline %.3g (the same eight-lane arithmetic, 2048 "
                "points in cache, 8 nodes, every lane within R): %.0f %%; start surface %.0f %% of the time; threads "
                "%s, %d of %u cores usable, load %.2f\n",
                rate, roofline, roofline > 0 ? 100.0 * rate / roofline : 0.0,
                ours.seconds > 0 ? 100.0 * t.startSeconds / ours.seconds : 0.0, threads ? threads : "(default)", cores,
                std::thread::hardware_concurrency(), load[0]);
    const double rest = ours.seconds - t.startSeconds;
    std::printf("the rest of the gridding %.2f s, %.1f %% of the time: binning and index %.2f s, sweeps %.2f s, the "
                "driver, ties and refinements %.2f s\n",
                rest, ours.seconds > 0 ? 100.0 * rest / ours.seconds : 0.0, t.binSeconds, t.sweepSeconds,
                rest - t.binSeconds - t.sweepSeconds);
    std::fflush(stdout);
    if (!compareWith.empty()) Compare(compareWith, ours.grid, tolerance);
    if (!withGmt) return 0;
    std::vector<float> gmt;
    double gs = 0, gc = 0;
    if (RunGmt(s, size, nodes, tolerance, maxIterations, gmt, gs, gc))
        std::printf("gmt surface: total %.2f s (processor %.2f s); ratio ours / gmt = %.2f\n", gs, gc,
                    ours.seconds / gs);
    else
        std::printf("gmt surface failed\n");
    return 0;
}

// Runs f in a child process: its wall time, processor time and peak resident memory.
struct Run {
    double wall = 0, cpu = 0, peakMB = 0;
};
template <class F>
Run Measured(F f)
{
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        _exit(0);
    }
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    Run r;
    r.wall = Since(t0);
    r.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    r.peakMB = ru.ru_maxrss / 1024.0;
    return r;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The tiled values saved to the file (save:FILE) or compared bit for bit with the ones saved there before.
void CompareValues(const std::string& path, const std::vector<float>& values, int threads)
{
    std::vector<float> before;
    if (path.empty() || !SavedValues(path, values, "  tiled values", before)) return;
    std::printf("  tiled values of %d thread(s) against the saved ones: %s\n", threads,
                Differing(values, before).c_str());
}

int Tiled(int nodes, int targets, int repeats, const std::string& compareWith)
{
    // A derivative grid's nodes (the magnetics case): a lattice of cells of 25 m, and survey lines across it.
    const int side = int(std::sqrt(double(nodes)));
    const float step = 25.0f;
    std::vector<float> x, y, z, v;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < nodes / side; ++i) {
            x.push_back(500000.0f + step * i), y.push_back(7000000.0f + step * j), z.push_back(1.0f);
            v.push_back(Field(step * i, step * j, step * side));
        }
    const double extent = step * side;
    Survey s = Lines(
        int(std::sqrt(targets / 4.0)), targets / int(std::sqrt(targets / 4.0)), extent * 0.98,
        [](double, double) { return 0.0f; }, 3);
    for (auto& f : s.x) f += 500000.0f + float(extent * 0.01);
    for (auto& f : s.y) f += 7000000.0f + float(extent * 0.01);
    // The cores this process may run on (a taskset narrows them), not the machine's count.
    cpu_set_t allowed;
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? std::max(1, CPU_COUNT(&allowed))
                          : int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("%zu lattice nodes -> %zu survey locations, medians of %d runs, each in a process of its own; %d of "
                "%u cores usable\n",
                x.size(), s.x.size(), repeats, cores, std::thread::hardware_concurrency());
    std::fflush(stdout);
    std::vector<float> out(s.x.size());
    auto tiled = [&](int threads) {
        return Measured([&, threads] {
            setenv("KV_NUMERIC_THREADS", std::to_string(threads).c_str(), 1);
            float origin[2] = {500000.0f, 7000000.0f};
            Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(step, step, 0.0f, origin, int(s.x.size()),
                                                                       s.x.data(), s.y.data(), s.z.data(), out.data(),
                                                                       1.0f, int(x.size()), x.data(), y.data(),
                                                                       z.data(), v.data(), nullptr);
            CompareValues(compareWith, out, threads);
            std::fflush(stdout);
        });
    };
    auto global = [&] {
        return Measured([&] {
            std::vector<float*> cells;
            for (float& f : v) cells.push_back(&f);
            float* o = out.data();
            Interp_From_Profiles_To_ProfilesNoGridInfo(int(s.x.size()), s.x.data(), s.y.data(), s.z.data(), &o, 1.0f,
                                                       int(x.size()), x.data(), y.data(), z.data(), cells.data(),
                                                       nullptr);
        });
    };
    std::vector<int> counts = {1, 2};
    if (cores > 2) counts.push_back(cores);
    std::vector<std::vector<Run>> runs(counts.size() + 1);
    auto show = [](const char* name, int threads, const Run& r) {
        double load[1] = {0.0};
        getloadavg(load, 1);
        std::printf("  run: %-8s %2d thread(s) %8.2f s wall %8.2f s processor %8.1f MB peak  load %5.2f\n", name,
                    threads, r.wall, r.cpu, r.peakMB, load[0]);
        std::fflush(stdout);
    };
    for (int r = 0; r < repeats; ++r) {  // the configurations in turn, so that a change of load meets them all
        runs[0].push_back(global());
        show("global", 1, runs[0].back());
        for (std::size_t c = 0; c < counts.size(); ++c) {
            runs[c + 1].push_back(tiled(counts[c]));
            show("tiled", counts[c], runs[c + 1].back());
        }
    }
    auto med = [](const std::vector<Run>& rs, double Run::*m) {
        std::vector<double> v;
        for (const Run& r : rs) v.push_back(r.*m);
        return Median(v);
    };
    const double gWall = med(runs[0], &Run::wall), gPeak = med(runs[0], &Run::peakMB);
    const double oneWall = med(runs[1], &Run::wall);
    std::printf("%-30s %9s %11s %10s %9s %13s\n", "", "wall s", "processor s", "peak MB", "speed-up", "/ global time");
    std::printf("%-30s %9.2f %11.2f %10.1f %9s %13.2f\n", "one global build (one thread)", gWall,
                med(runs[0], &Run::cpu), gPeak, "", 1.0);
    for (std::size_t c = 0; c < counts.size(); ++c) {
        const double wall = med(runs[c + 1], &Run::wall);
        char name[48];
        std::snprintf(name, sizeof name, "tiled, %d thread%s", counts[c], counts[c] > 1 ? "s" : "");
        std::printf("%-30s %9.2f %11.2f %10.1f %9.2f %13.2f\n", name, wall, med(runs[c + 1], &Run::cpu),
                    med(runs[c + 1], &Run::peakMB), oneWall / wall, wall / gWall);
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "speed";
    if (mode == "speed" || mode == "ours")
        return Speed(argc > 2 ? std::atoi(argv[2]) : 1000000, argc > 3 ? std::atoi(argv[3]) : 2001,
                     !(argc > 4 && std::string(argv[4]) == "scalar"), argc > 5 ? argv[5] : "", mode == "speed");
    if (mode == "tiled")
        return Tiled(argc > 2 ? std::atoi(argv[2]) : 2000000, argc > 3 ? std::atoi(argv[3]) : 1000000,
                     argc > 4 ? std::atoi(argv[4]) : 5, argc > 5 ? argv[5] : "");
    std::fprintf(
        stderr,
        "usage: %s speed|ours [points] [nodes] [scalar|vector] [save:FILE|FILE] | tiled [nodes] [targets] [runs] "
        "[save:FILE|FILE]\n",
        argv[0]);
    return 2;
}
