// The smooth surface fit and the local thin-plate splines beside scipy's interpolants (scatter_oracle.py, run by
// the oracle interpreter, KV_PYTHON).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kv/interp/surface_fit.h"
#include "kv/testing/temp_dir.h"
#include "lotps.h"
#include "scatter_fixture.h"

namespace {

struct Job {
    std::string kind;  // "ct" or "tps"
    std::vector<double> x, y, value;  // the data
    std::vector<double> qx, qy;  // where to evaluate
};

// Runs the jobs through the oracle in one process; the values of all jobs, one after the other.
std::vector<double> Oracle(const std::vector<Job>& jobs)
{
    const std::string in = kvtest::TestPath("oracle.in"), out = kvtest::TestPath("oracle.out");
    {
        std::FILE* f = std::fopen(in.c_str(), "w");
        for (const Job& j : jobs) {
            std::fprintf(f, "%s\n%zu\n", j.kind.c_str(), j.x.size());
            for (std::size_t i = 0; i < j.x.size(); ++i)
                std::fprintf(f, "%.17g %.17g %.17g\n", j.x[i], j.y[i], j.value[i]);
            std::fprintf(f, "%zu\n", j.qx.size());
            for (std::size_t i = 0; i < j.qx.size(); ++i) std::fprintf(f, "%.17g %.17g\n", j.qx[i], j.qy[i]);
        }
        std::fclose(f);
    }
    const std::string cmd = std::string(KV_PYTHON " '") + KV_SCATTER_ORACLE + "' '" + in + "' '" + out + "'";
    EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
    std::vector<double> values;
    std::ifstream f(out);
    std::string word;
    while (f >> word) values.push_back(std::strtod(word.c_str(), nullptr));
    return values;
}

using scatterfit_test::Franke;
// Franke's gentle dome and his saddle, two more of his smooth test functions.
double Dome(double x, double y)
{
    return std::exp(-81.0 / 16 * ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5))) / 3;
}
double Saddle(double x, double y)
{
    return (1.25 + std::cos(5.4 * y)) / (6 * (1 + (3 * x - 1) * (3 * x - 1)));
}

// Both are C1 interpolants after the same idea (a polynomial piece per Delaunay triangle on derivatives estimated at
// the data points), so on smooth data they differ by about their approximation errors. scipy estimates the gradients
// globally (least curvature) and is the more accurate of the two; ours estimates them locally from the nearest points
// after Akima, and its error is dominated by the peaks of the functions. The bounds, fractions of the function's range
// over the grid, are about 1.5 times the differences measured on these data (largest and mean).
TEST(SurfaceFitPeer, AgreesWithCloughTocherOnFrankesFunctions)
{
    struct Case {
        const char* what;
        double (*f)(double, double);
        int n;
        double largest, mean;  // of the range
    } cases[] = {
        {"Franke, 500 points", Franke, 500, 0.06, 0.003},
        {"Franke, 3000 points", Franke, 3000, 0.015, 0.0005},
        {"dome, 500 points", Dome, 500, 0.025, 0.002},
        {"saddle, 1000 points", Saddle, 1000, 0.015, 0.001},
    };
    std::vector<Job> jobs;
    std::vector<std::vector<double>> ours;
    const int m = 41;
    std::vector<double> axis(m);
    for (int i = 0; i < m; ++i) axis[i] = 0.05 + 0.9 * i / (m - 1);
    for (const Case& c : cases) {
        std::mt19937 rng(unsigned(c.n) + 17);
        std::uniform_real_distribution<double> d(0.0, 1.0);
        Job j;
        j.kind = "ct";
        // The corners make the hull the unit square.
        for (auto [cx, cy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}})
            j.x.push_back(cx), j.y.push_back(cy);
        while (int(j.x.size()) < c.n) j.x.push_back(d(rng)), j.y.push_back(d(rng));
        for (std::size_t i = 0; i < j.x.size(); ++i) j.value.push_back(c.f(j.x[i], j.y[i]));
        for (int a = 0; a < m; ++a)
            for (int b = 0; b < m; ++b) j.qx.push_back(axis[a]), j.qy.push_back(axis[b]);
        std::vector<double> out(std::size_t(m) * m);
        ASSERT_EQ(kSurfaceOk, ScatterSurfaceFit(c.n, j.x.data(), j.y.data(), j.value.data(), m, m, axis.data(),
                                                axis.data(), out.data()))
            << c.what;
        ours.push_back(out);
        jobs.push_back(j);
    }
    const std::vector<double> peer = Oracle(jobs);
    ASSERT_EQ(std::size_t(m) * m * std::size(cases), peer.size());
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const double* p = peer.data() + k * m * m;
        const auto [lo, hi] = std::minmax_element(p, p + m * m);
        double worst = 0, sum = 0;
        for (int e = 0; e < m * m; ++e) {
            const double diff = std::fabs(ours[k][e] - p[e]);
            worst = std::max(worst, diff), sum += diff;
        }
        const double range = *hi - *lo;
        EXPECT_LT(worst, cases[k].largest * range) << cases[k].what;
        EXPECT_LT(sum / (m * m), cases[k].mean * range) << cases[k].what;
    }
}

// With at most 15 points there is one region, spanning the data's extent, and every node takes its one thin-plate
// spline: the exact interpolant with a linear part in the region's unit square. scipy gets the same scaled
// coordinates. The extents differ a lot between x and y, so scaling them alike would not agree.
TEST(ThinPlatePeer, AgreesWithRbfThinPlateOnFifteenPointsOrFewer)
{
    struct Case {
        int n;
        unsigned seed;
    } cases[] = {{4, 1}, {7, 2}, {10, 3}, {13, 4}, {15, 5}};
    std::vector<Job> jobs;
    std::vector<std::vector<float>> ours;
    std::vector<float> scale;
    const int nx = 9, ny = 7;
    for (const Case& c : cases) {
        ASSERT_EQ(1, scatterfit::RegionCount(c.n));
        std::mt19937 rng(c.seed);
        std::uniform_real_distribution<float> d(0.0f, 1.0f);
        std::vector<float> x, y, f;
        for (int i = 0; i < c.n; ++i) {
            const float a = d(rng), b = d(rng);
            x.push_back(200.0f + 1000.0f * a), y.push_back(-30.0f + 70.0f * b);
            f.push_back(float(100.0 * Franke(a, b) - 40.0));
        }
        float xr[3], yr[3];
        scatterfit::RegionBounds(x.data(), c.n, 1, xr);
        scatterfit::RegionBounds(y.data(), c.n, 1, yr);
        std::vector<float> xg, yg;
        for (int i = 0; i < nx; ++i) xg.push_back(100.0f + 1200.0f * i / (nx - 1));
        for (int j = 0; j < ny; ++j) yg.push_back(-40.0f + 90.0f * j / (ny - 1));
        std::vector<float> out(std::size_t(nx) * ny, -7.0f);
        ASSERT_EQ(0, scatterfit::LOTPS(c.n, x.data(), y.data(), f.data(), nx, xg.data(), ny, yg.data(), 100 * c.n,
                                       12000 + 100 * c.n, out.data()))
            << c.n;
        ours.push_back(out);
        Job j;
        j.kind = "tps";
        const double wx = double(xr[2]) - xr[0], wy = double(yr[2]) - yr[0];
        for (int i = 0; i < c.n; ++i) {
            j.x.push_back((x[i] - xr[0]) / wx), j.y.push_back((y[i] - yr[0]) / wy);
            j.value.push_back(f[i]);
        }
        for (int jj = 0; jj < ny; ++jj)
            for (int i = 0; i < nx; ++i) j.qx.push_back((xg[i] - xr[0]) / wx), j.qy.push_back((yg[jj] - yr[0]) / wy);
        float big = 0;
        for (float v : f) big = std::max(big, std::fabs(v));
        scale.push_back(big);
        jobs.push_back(j);
    }
    const std::vector<double> peer = Oracle(jobs);
    ASSERT_EQ(std::size_t(nx) * ny * std::size(cases), peer.size());
    for (std::size_t k = 0; k < std::size(cases); ++k)
        for (int e = 0; e < nx * ny; ++e)
            EXPECT_NEAR(peer[k * nx * ny + e], ours[k][e], 1e-4 * scale[k])
                << cases[k].n << " points, node " << e % nx << " " << e / nx;
}

}  // namespace
