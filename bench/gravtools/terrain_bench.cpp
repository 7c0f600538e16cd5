// The regional terrain correction of many stations on a 2000 x 2000 grid of 50 m cells (r1 1 km, r2 10 km, so a
// window of 403 x 403 nodes a station): the pool of threads against one thread on the same stations (bit for bit
// the same), beside the speed-up that as many single-threaded processes reach when they share the stations, on
// the cores this run may use. The goal: the pool's speed-up at least 0.9 of the processes'. Cost grows as
// (r2/cell)^2, so the per-station time is reported too. With more stations than are compared, the pool then runs
// over all of them. The first five stations are set beside numpy's box-per-cell sum (its time and value) and the
// sub-cell sum of bench/gravity/terrain_check.py. The load average is printed beside each figure.
//   build/bin/kv_bench_terrain [stations, default 1000] [compared, default the stations up to 1000]
#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "TerrainCorrection.h"

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// The load average of the last minute, as text for the figures beside it.
const char* load()
{
    static char text[32];
    double avg[1] = {0};
    if (getloadavg(avg, 1) != 1) return "load ?";
    std::snprintf(text, sizeof text, "load %.2f", avg[0]);
    return text;
}

kvgrav::TerrainStations first(const kvgrav::TerrainStations& s, int n)
{
    kvgrav::TerrainStations part;
    part.x.assign(s.x.begin(), s.x.begin() + n);
    part.y.assign(s.y.begin(), s.y.begin() + n);
    part.z.assign(s.z.begin(), s.z.begin() + n);
    return part;
}

kvgrav::TerrainRun run(const kvgrav::TerrainGrid& g, const kvgrav::TerrainStations& s, unsigned threads)
{
    std::atomic<bool> cancel{false};
    return kvgrav::CorrectTerrain(g, 2.67, 1000, 10000, s, threads, {}, cancel);
}

}  // namespace

int main(int argc, char** argv)
{
    const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int n = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, total) : std::min(total, 1000);
    kvgrav::TerrainGrid g;
    g.nU = g.nV = 2000;
    g.xMin = 500000, g.yMin = 4000000;
    g.xMax = g.xMin + 1999 * 50.0, g.yMax = g.yMin + 1999 * 50.0;
    g.elevations.resize(2000u * 2000u);
    for (int j = 0; j < 2000; ++j)
        for (int i = 0; i < 2000; ++i)
            g.elevations[i + 2000u * j] = 800 + 300 * std::sin(i * 0.013) * std::cos(j * 0.011) +
                                          40 * std::sin(i * 0.21 + j * 0.17);
    std::mt19937 random(52);
    std::uniform_real_distribution<double> inside(10500, 99950 - 10500);
    kvgrav::TerrainStations everyStation;
    for (int k = 0; k < total; ++k) {
        everyStation.x.push_back(g.xMin + inside(random));
        everyStation.y.push_back(g.yMin + inside(random));
        everyStation.z.push_back(900);
    }
    const kvgrav::TerrainStations s = first(everyStation, n);
    const unsigned cores = usableCores();
    std::printf("%d stations compared on %u cores, %s\n", n, cores, load());
    std::fflush(stdout);

    double t = now();
    const auto one = run(g, s, 1);
    const double tOne = now() - t;
    std::printf("one thread %.2f s (%.1f ms a station), %s\n", tOne, 1000 * tOne / n, load());
    std::fflush(stdout);
    t = now();
    const auto all = run(g, s, cores);
    const double tAll = now() - t;
    std::printf("the pool %.2f s, %s\n", tAll, load());
    std::fflush(stdout);
    const bool same = one.values.size() == all.values.size() &&
                      std::memcmp(one.values.data(), all.values.data(), one.values.size() * sizeof(double)) == 0;

    // The same stations shared by as many single-threaded processes.
    t = now();
    std::vector<pid_t> children;
    for (unsigned p = 0; p < cores; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            kvgrav::TerrainStations part;
            for (int k = static_cast<int>(p); k < n; k += static_cast<int>(cores)) {
                part.x.push_back(s.x[k]);
                part.y.push_back(s.y[k]);
                part.z.push_back(s.z[k]);
            }
            run(g, part, 1);
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    const double tProcesses = now() - t;
    std::printf("%u processes %.2f s, %s\n", cores, tProcesses, load());
    std::fflush(stdout);

    // numpy's box-per-cell sum over the windows of the first stations (its time and its value) and the sub-cell
    // sum, beside ours.
    for (int k = 0; k < std::min(n, 5); ++k) {
        char command[512];
        std::snprintf(command, sizeof command, "/usr/bin/python3 %s %.6f %.6f %.6f --subcells", KV_TERRAIN_BOX, s.x[k],
                      s.y[k], s.z[k]);
        FILE* peer = popen(command, "r");
        double value = 0, ms = 0, subcells = 0;
        const bool read = peer && std::fscanf(peer, "%lf %lf %lf", &value, &ms, &subcells) == 3;
        if (peer) pclose(peer);
        if (read)
            std::printf("station %d: ours %.6f mGal (%.1f ms a station on one thread), numpy's boxes %.6f mGal "
                        "(%+.3f %%) in %.1f ms, sub-cells %.6f mGal (%+.3f %%), %s\n",
                        k, one.values[k], 1000 * tOne / n, value, 100 * (one.values[k] - value) / value, ms, subcells,
                        100 * (one.values[k] - subcells) / subcells, load());
    }
    std::printf("%d stations, %u cores: one thread %.2f s (%.1f ms a station), the pool %.2f s, %u processes %.2f s\n",
                n, cores, tOne, 1000 * tOne / n, tAll, cores, tProcesses);
    std::printf("speed-up: pool %.2f, processes %.2f, ratio %.2f (goal 0.9); results bit-identical: %s; failed %d\n",
                tOne / tAll, tOne / tProcesses, tProcesses / tAll, same ? "yes" : "NO", all.failed);
    std::fflush(stdout);
    if (total > n) {
        t = now();
        const auto every = run(g, everyStation, cores);
        const double tEvery = now() - t;
        std::printf("%d stations, the pool on %u cores: %.2f s (%.1f ms a station), failed %d, %s\n", total, cores,
                    tEvery, 1000 * tEvery / total, every.failed, load());
    }
    return same ? 0 : 1;
}
