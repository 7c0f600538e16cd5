// Gridding methods 2 (smooth surface fit), 3 (modified quadratic Shepard) and 4 (local thin-plate splines) on
// 10^4 scattered points onto a 500 x 500 grid, and the surface fit beside scipy's CloughTocher2DInterpolator on the
// same points and nodes (run through the oracle interpreter KV_PYTHON, timed inside the peer process). Run by hand:
//   interp_surface_bench [points] [nodes] [repeats]
// Every figure is the best of `repeats` runs (default 3), wall time and processor time of this process; all methods
// run on the calling thread.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_field.h"
#include "kv/interp/scatter_fit.h"
#include "kv/interp/surface_fit.h"

namespace {
using Clock = std::chrono::steady_clock;

double ProcessorSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct Timing {
    double wall = 1e300, cpu = 1e300;
};
template <class F>
Timing Best(int repeats, F run)
{
    Timing t;
    for (int r = 0; r < repeats; ++r) {
        const double c0 = ProcessorSeconds();
        const auto w0 = Clock::now();
        run();
        t.wall = std::min(t.wall, std::chrono::duration<double>(Clock::now() - w0).count());
        t.cpu = std::min(t.cpu, ProcessorSeconds() - c0);
    }
    return t;
}

using kvbench::Field;

// scipy's Clough-Tocher interpolant on the points of `in` (n x 3 doubles) at the nodes (axes of `axes`, x fastest
// in the output), timed inside the peer; writes the values to `out` and prints the seconds.
const char* kPeer = R"(
import sys, time, numpy as np
from scipy.interpolate import CloughTocher2DInterpolator
n, nodes = int(sys.argv[1]), int(sys.argv[2])
d = np.fromfile(sys.argv[3], dtype=np.float64).reshape(n, 3)
ax = np.fromfile(sys.argv[4], dtype=np.float64)
best = 1e300
for r in range(int(sys.argv[6])):
    t0 = time.perf_counter()
    gx, gy = np.meshgrid(ax[:nodes], ax[nodes:], indexing='xy')
    f = CloughTocher2DInterpolator(d[:, :2], d[:, 2])
    v = f(gx, gy)
    best = min(best, time.perf_counter() - t0)
v.astype(np.float64).tofile(sys.argv[5])
print(best)
)";

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int nodes = argc > 2 ? std::atoi(argv[2]) : 500;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const double size = 1000.0;

    // Points in the square with its corners (so the hull is the whole grid); heights vary for the 3-D Shepard method.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> d(0.0, size), h(-20.0, 20.0);
    std::vector<double> xd, yd, vd;
    for (auto [cx, cy] : {std::pair{0.0, 0.0}, {size, 0.0}, {0.0, size}, {size, size}})
        xd.push_back(cx), yd.push_back(cy);
    while (int(xd.size()) < n) xd.push_back(d(rng)), yd.push_back(d(rng));
    std::vector<float> x, y, z, v;
    for (int i = 0; i < n; ++i) {
        vd.push_back(Field(xd[i], yd[i], size));
        x.push_back(float(xd[i])), y.push_back(float(yd[i])), z.push_back(float(h(rng))), v.push_back(float(vd[i]));
    }
    std::vector<double> axis(nodes);
    for (int i = 0; i < nodes; ++i) axis[i] = size * i / (nodes - 1);

    std::printf("%d points onto a %d x %d grid, best of %d; machine shared with other jobs (%ld processors online)\n",
                n, nodes, nodes, repeats, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-44s %10s %10s\n", "", "wall s", "cpu s");

    // The three methods through the gridding entry point (single precision, the front end's rotation and centring).
    OutputGrid g{0.0f, float(size), 0.0f, float(size), 0.0f, 0.0f, 0.0f, nodes, nodes};
    std::vector<float> out(std::size_t(nodes) * nodes);
    struct Method {
        int code;
        const char* name;
        std::vector<float>* z;
    };
    std::vector<float> flat(n, 0.0f);
    const Method methods[] = {{kSurfaceFit, "method 2, surface fit (z = 0)", &flat},
                              {kQuadraticShepard, "method 3, quadratic Shepard (z in +-20)", &z},
                              {kThinPlateSplines, "method 4, local thin-plate splines (z = 0)", &flat}};
    std::vector<float> surface;
    for (const Method& m : methods) {
        int status = 0;
        float level = 0.0f;
        const Timing t = Best(repeats, [&] {
            status = 0;
            std::fill(out.begin(), out.end(), 1e30f);
            Interp_2D_3D_no_grad(n, x.data(), y.data(), m.z->data(), v.data(), m.code, &g, &level, out.data(), &status,
                                 nullptr);
        });
        double worst = 0;
        for (int j = 0; j < nodes; ++j)
            for (int i = 0; i < nodes; ++i)
                worst = std::max(worst, std::fabs(out[std::size_t(j) * nodes + i] - Field(axis[i], axis[j], size)));
        std::printf("%-44s %10.3f %10.3f   status %d, largest error %.3g\n", m.name, t.wall, t.cpu, status, worst);
        if (m.code == kSurfaceFit) surface = out;
    }

    // The double-precision surface fit (the same routine without the float front end) beside scipy.
    std::vector<double> ours(std::size_t(nodes) * nodes);
    int code = 0;
    const Timing t = Best(repeats, [&] {
        code = ScatterSurfaceFit(n, xd.data(), yd.data(), vd.data(), nodes, nodes, axis.data(), axis.data(),
                                 ours.data());
    });
    std::printf("%-44s %10.3f %10.3f   result %d\n", "surface fit, double-precision export", t.wall, t.cpu, code);

    char dir[] = "/tmp/interp_surface_benchXXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string in = std::string(dir) + "/points", ax = std::string(dir) + "/axes",
                      res = std::string(dir) + "/out", script = std::string(dir) + "/peer.py";
    {
        std::vector<double> pts;
        for (int i = 0; i < n; ++i) pts.insert(pts.end(), {xd[i], yd[i], vd[i]});
        std::FILE* f = std::fopen(in.c_str(), "wb");
        std::fwrite(pts.data(), sizeof(double), pts.size(), f);
        std::fclose(f);
        f = std::fopen(ax.c_str(), "wb");
        std::fwrite(axis.data(), sizeof(double), axis.size(), f);
        std::fwrite(axis.data(), sizeof(double), axis.size(), f);
        std::fclose(f);
        f = std::fopen(script.c_str(), "w");
        std::fputs(kPeer, f);
        std::fclose(f);
    }
    const std::string cmd = std::string(KV_PYTHON " ") + script + " " + std::to_string(n) + " " +
                            std::to_string(nodes) + " " + in + " " + ax + " " + res + " " + std::to_string(repeats);
    std::FILE* p = popen(cmd.c_str(), "r");
    double peerSeconds = -1;
    if (!p || std::fscanf(p, "%lf", &peerSeconds) != 1) peerSeconds = -1;
    if (p) pclose(p);
    std::vector<double> peer(std::size_t(nodes) * nodes, NAN);
    if (std::FILE* f = std::fopen(res.c_str(), "rb")) {
        if (std::fread(peer.data(), sizeof(double), peer.size(), f) != peer.size()) peerSeconds = -1;
        std::fclose(f);
    }
    std::remove(in.c_str()), std::remove(ax.c_str()), std::remove(res.c_str()), std::remove(script.c_str());
    rmdir(dir);
    if (peerSeconds < 0) {
        std::printf("scipy peer did not run\n");
        return 1;
    }
    std::printf("%-44s %10.3f %10s\n", "scipy CloughTocher2DInterpolator", peerSeconds, "(in peer)");
    // ours[i * nodes + j] is node (x_i, y_j); the peer's values run x fastest.
    double diff = 0, errOurs = 0, errPeer = 0, diffFloat = 0;
    for (int j = 0; j < nodes; ++j)
        for (int i = 0; i < nodes; ++i) {
            const double truth = Field(axis[i], axis[j], size), o = ours[std::size_t(i) * nodes + j],
                         q = peer[std::size_t(j) * nodes + i];
            diff = std::max(diff, std::fabs(o - q));
            errOurs = std::max(errOurs, std::fabs(o - truth));
            errPeer = std::max(errPeer, std::fabs(q - truth));
            diffFloat = std::max(diffFloat, std::fabs(double(surface[std::size_t(j) * nodes + i]) - o));
        }
    std::printf("surface fit / scipy time: %.2f (target: at most 3); largest difference %.3g, largest errors: ours "
                "%.3g, scipy %.3g (values span about 100); method 2 against the double export %.3g\n",
                t.wall / peerSeconds, diff, errOurs, errPeer, diffFloat);
    return 0;
}
