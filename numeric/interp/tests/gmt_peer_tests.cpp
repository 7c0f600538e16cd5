// Minimum curvature (method 5) beside `gmt surface -T0 -Z1.0` (a test peer only, run as a separate program) on
// survey-like data, with the same tolerance and sweep limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kv/interp/scatter_fit.h"
#include "kv/testing/temp_dir.h"

namespace {
constexpr double kSize = 10000.0;
constexpr int kNodes = 101;  // cells of 100
constexpr double kCell = kSize / (kNodes - 1);

// A potential-field-like surface: a regional gradient, long-wavelength anomalies and one compact body.
float Field(double x, double y)
{
    const double pi = 3.14159265358979;
    const double r2 = (x - 6500.0) * (x - 6500.0) + (y - 3500.0) * (y - 3500.0);
    return float(0.004 * x - 0.002 * y + 30.0 * std::sin(2 * pi * x / 5000.0) * std::cos(2 * pi * y / 7000.0) +
                 45.0 / (1.0 + r2 / (600.0 * 600.0)));
}

struct Survey {
    std::vector<float> x, y, z, v;
    float lo = 0, hi = 0;  // value range
};

// Lines along y between `margin` and kSize - margin, with readings every few metres and some jitter across.
template <class F>
Survey Lines(int lines, int perLine, double margin, F f)
{
    std::mt19937 rng(5);
    const double span = kSize - 2 * margin;
    std::normal_distribution<double> jitter(0.0, span / lines * 0.05);
    Survey s;
    for (int l = 0; l < lines; ++l)
        for (int k = 0; k < perLine; ++k) {
            const double x = std::clamp(margin + span * (l + 0.5) / lines + jitter(rng), margin, kSize - margin);
            const double y = margin + span * (k + 0.5) / perLine;
            s.x.push_back(float(x)), s.y.push_back(float(y)), s.z.push_back(0.0f), s.v.push_back(f(x, y));
        }
    const auto [lo, hi] = std::minmax_element(s.v.begin(), s.v.end());
    s.lo = *lo, s.hi = *hi;
    return s;
}

std::vector<float> Ours(Survey& s, float tolerance, int maxIterations)
{
    OutputGrid g{0.0f, float(kSize), 0.0f, float(kSize), 0.0f, 0.0f, 0.0f, kNodes, kNodes};
    std::vector<float> out(std::size_t(kNodes) * kNodes, 1e30f);
    float level = 0.0f;
    int status = 0, iterations = 0;
    Interp_2D_3D_MinCurv_no_grad(int(s.x.size()), s.x.data(), s.y.data(), s.z.data(), s.v.data(), kMinimumCurvature, &g,
                                 &level, out.data(), &status, tolerance, maxIterations, iterations, nullptr);
    return out;
}

// gmt surface on the same data and nodes in the test's folder, read back as x y z text; empty when gmt fails.
std::vector<float> Gmt(const Survey& s, float tolerance, int maxIterations)
{
    const std::string& dir = kvtest::TestDir();
    std::remove((dir + "/out.xyz").c_str());  // nothing of the case before is read back
    {
        std::ofstream f(dir + "/data.xyz");
        char line[96];
        for (std::size_t k = 0; k < s.x.size(); ++k) {
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", s.x[k], s.y[k], s.v[k]);
            f << line;
        }
    }
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd,
                  "cd %s && gmt surface data.xyz -R0/%.9g/0/%.9g -I%.9g -T0 -Z1.0 -C%.9g -N%d -Gout.nc 2>/dev/null "
                  "&& gmt grd2xyz out.nc > out.xyz",
                  dir.c_str(), kSize, kSize, kCell, double(tolerance), maxIterations);
    std::vector<float> grid;
    if (std::system(cmd) == 0) {
        grid.assign(std::size_t(kNodes) * kNodes, NAN);
        std::ifstream in(dir + "/out.xyz");
        double x, y, z;
        while (in >> x >> y >> z) {
            const long i = std::lround(x / kCell), j = std::lround(y / kCell);
            if (i >= 0 && i < kNodes && j >= 0 && j < kNodes) grid[std::size_t(i + j * kNodes)] = float(z);
        }
    }
    return grid;
}

// RMS and largest difference of a and b at the nodes at least `inside` cells inside [lo, hi]^2.
void Compare(const std::vector<float>& a, const std::vector<float>& b, double lo, double hi, int inside, double& rms,
             double& worst)
{
    double sum = 0;
    long count = 0;
    worst = 0;
    for (int j = 0; j < kNodes; ++j)
        for (int i = 0; i < kNodes; ++i) {
            const double x = i * kCell, y = j * kCell, m = inside * kCell;
            if (x < lo + m || x > hi - m || y < lo + m || y > hi - m) continue;
            const double d = double(a[std::size_t(i + j * kNodes)]) - b[std::size_t(i + j * kNodes)];
            sum += d * d, ++count;
            worst = std::max(worst, std::fabs(d));
        }
    rms = count ? std::sqrt(sum / count) : NAN;
}
}  // namespace

// The table: survey-like data over the whole grid against gmt, RMS at nodes three cells inside the data within 1 %
// of the data range; planes and constants from data at least two cells inside the border reproduced (and gmt gives
// the same surface).
TEST(MinCurvVersusGmt, SurveyPlaneAndConstant)
{
    struct Case {
        const char* name;
        float (*f)(double, double);
        double margin;  // data this far inside the border
        bool exact;  // the function itself is the answer
    };
    const Case cases[] = {
        {"survey field", Field, 0.1 * kCell, false},
        {"plane", [](double x, double y) { return float(3.0 + 0.002 * x - 0.001 * y); }, 2.2 * kCell, true},
        {"constant", [](double, double) { return 12.5f; }, 2.2 * kCell, true},
    };
    for (const Case& c : cases) {
        Survey s = Lines(30, 300, c.margin, c.f);
        const double range = s.hi - s.lo;
        const float tolerance = float(std::max(range, 1.0) * 1e-5);
        const int maxIterations = 2000;
        const std::vector<float> ours = Ours(s, tolerance, maxIterations);
        const std::vector<float> gmt = Gmt(s, tolerance, maxIterations);
        ASSERT_FALSE(gmt.empty()) << "gmt surface failed";
        double rms, worst;
        Compare(ours, gmt, c.margin, kSize - c.margin, 3, rms, worst);
        std::printf("%-13s range %8.4g  ours - gmt: rms %.3g (%.3g of the range), max %.3g\n", c.name, range, rms,
                    range > 0 ? rms / range : 0.0, worst);
        EXPECT_LE(rms, 0.01 * std::max(range, 1e-6)) << c.name;
        if (c.exact) {
            // At the shared tolerance the relaxation stops before the last digits settle: at the nodes inside the
            // data ours is as near the function as gmt's. Relaxed to a hundredth of it, every node takes the
            // function, the border nodes outside the data too.
            std::vector<float> exact(ours.size());
            for (int j = 0; j < kNodes; ++j)
                for (int i = 0; i < kNodes; ++i) exact[std::size_t(i + j * kNodes)] = c.f(i * kCell, j * kCell);
            double oursInside, gmtInside, converged;
            Compare(ours, exact, c.margin, kSize - c.margin, 0, rms, oursInside);
            Compare(gmt, exact, c.margin, kSize - c.margin, 0, rms, gmtInside);
            Compare(Ours(s, tolerance / 100, 20000), exact, 0.0, kSize, 0, rms, converged);
            std::printf("%-13s largest departure from the function: inside the data ours %.3g, gmt %.3g; relaxed "
                        "to tolerance / 100, at every node %.3g\n",
                        c.name, oursInside, gmtInside, converged);
            EXPECT_LE(oursInside, 2 * std::max(gmtInside, double(tolerance))) << c.name;
            EXPECT_LE(converged, 1e-4 * std::max(range, 1.0)) << c.name;
        }
    }
}
