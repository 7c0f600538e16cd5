// The smooth surface fit: its double-precision export and gridding method 2 through the front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kv/interp/scatter_fit.h"
#include "kv/interp/surface_fit.h"
#include "scatter_fixture.h"

namespace {

// Fits scattered data two ways and compares the result with the function the data came from.
// Direct calls to ScatterSurfaceFit take points and nodes from the helpers below, and cover
// planes, data points, dense data, smoothness and the order of refusals. The gridding tests go
// through Interp_2D_3D_no_grad with single-precision data, where the outcome shows in the status
// argument and in the texts caught by the one StatusTarget. Refusals are checked against preset
// outputs, so a partly written grid would show as well as a wrong code.
struct Points {
    std::vector<double> x, y, z;
    int n() const { return int(x.size()); }
};

// Samples f at n points of the square [lo, hi]^2. The fixed seed makes a test use the same points
// on each run, and x is drawn before y.
template <class F>
Points Random(int n, unsigned seed, F f, double lo = 0, double hi = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    Points p;
    for (int i = 0; i < n; ++i) {
        const double x = d(rng), y = d(rng);
        p.x.push_back(x), p.y.push_back(y), p.z.push_back(f(x, y));
    }
    return p;
}

std::vector<double> Axis(int n, double lo, double hi)
{
    std::vector<double> a(n);
    // A single node takes lo, because the general formula would divide 0 by 0. Otherwise both ends
    // are included: Axis(31, -0.5, 1.5) steps by 2/30.
    for (int i = 0; i < n; ++i) a[i] = n == 1 ? lo : lo + (hi - lo) * i / (n - 1);
    return a;
}

using scatterfit_test::Franke;

// Inside the convex hull of random points in the unit square (well away from its border).
bool Inner(double x, double y)
{
    return x > 0.1 && x < 0.9 && y > 0.1 && y < 0.9;
}

TEST(SurfaceFit, ReproducesPlanesInsideAndOutsideTheHull)
{
    auto plane = [](double x, double y) {
        return 3.0 - 2.0 * x + 5.0 * y;
    };
    const Points p = Random(300, 1, plane);
    // Both axes reach beyond the unit square that holds the data, so the outer nodes test
    // extrapolation. The differing counts, 31 and 23, make a swapped index show.
    const auto xg = Axis(31, -0.5, 1.5), yg = Axis(23, -0.4, 1.4);
    std::vector<double> out(xg.size() * yg.size(), -1);
    ASSERT_EQ(kSurfaceOk, ScatterSurfaceFit(p.n(), p.x.data(), p.y.data(), p.z.data(), int(xg.size()), int(yg.size()),
                                            xg.data(), yg.data(), out.data()));
    // In this export y runs fastest: node (i, j) is at i * ny + j. The front end's float grid has
    // its first index fastest instead.
    for (std::size_t i = 0; i < xg.size(); ++i)
        for (std::size_t j = 0; j < yg.size(); ++j)
            EXPECT_NEAR(plane(xg[i], yg[j]), out[i * yg.size() + j], 1e-8) << xg[i] << " " << yg[j];
}

TEST(SurfaceFit, TakesTheDataValuesAtTheDataPoints)
{
    const Points p = Random(60, 2, Franke);
    for (int k = 0; k < p.n(); ++k) {
        // Each data point gets its own fit on a 1 x 1 grid whose only node is that point, since
        // random coordinates would not form increasing axes.
        double v = 0;
        ASSERT_EQ(kSurfaceOk, ScatterSurfaceFit(p.n(), p.x.data(), p.y.data(), p.z.data(), 1, 1, &p.x[k], &p.y[k], &v));
        EXPECT_NEAR(p.z[k], v, 1e-12);
    }
}

TEST(SurfaceFit, ApproximatesAQuadraticOnDenseData)
{
    auto quad = [](double x, double y) {
        return x * x + x * y - 2 * y * y + x;
    };
    const Points p = Random(3000, 3, quad);
    const auto xg = Axis(41, 0, 1), yg = Axis(41, 0, 1);
    std::vector<double> out(xg.size() * yg.size());
    ASSERT_EQ(kSurfaceOk,
              ScatterSurfaceFit(p.n(), p.x.data(), p.y.data(), p.z.data(), 41, 41, xg.data(), yg.data(), out.data()));
    double worst = 0;
    // Nodes near the border may lie outside the hull of the random points, where the fit
    // extrapolates, so they are left out. With a step of 0.025 and strict limits, indices 5 to 35
    // count on each axis.
    for (int i = 0; i < 41; ++i)
        for (int j = 0; j < 41; ++j)
            if (Inner(xg[i], yg[j])) worst = std::max(worst, std::fabs(out[i * 41 + j] - quad(xg[i], yg[j])));
    EXPECT_LT(worst, 2e-3);  // the function's range is about 3
}

TEST(SurfaceFit, RefusesInOrder)
{
    const std::vector<double> g{0, 1};
    // Several cases break more than one rule, which pins the order of the checks: point count,
    // repeated points, collinearity, then nodes. For example, the repeated point on a line also
    // has decreasing nodes, yet the duplicate is what gets reported.
    struct Case {
        const char* what;
        std::vector<double> x, y, xg;
        int expected;
    } cases[] = {
        {"three points", {0, 1, 0}, {0, 0, 1}, g, kSurfaceTooFewPoints},
        {"three points, two equal", {0, 0, 1}, {0, 0, 1}, g, kSurfaceTooFewPoints},
        {"a repeated point", {0, 1, 0, 1, 0}, {0, 0, 1, 1, 1}, g, kSurfaceDuplicatePoints},
        {"a repeated point on a line", {0, 1, 2, 1}, {0, 1, 2, 1}, {1, 0}, kSurfaceDuplicatePoints},
        {"points on a line", {0, 1, 2, 3}, {1, 3, 5, 7}, {1, 0}, kSurfaceCollinear},
        {"decreasing nodes", {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0}, kSurfaceBadNodes},
        {"equal nodes", {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1}, kSurfaceBadNodes},
        {"no nodes", {0, 1, 0, 1}, {0, 0, 1, 1}, {}, kSurfaceBadNodes},
    };
    for (const Case& c : cases) {
        // Four sevens fill the 2 x 2 output, and a refused call must leave them as they are.
        std::vector<double> z(c.x.size(), 1.0), out(4, 7.0);
        EXPECT_EQ(c.expected, ScatterSurfaceFit(int(c.x.size()), c.x.data(), c.y.data(), z.data(), int(c.xg.size()), 2,
                                                c.xg.data(), g.data(), out.data()))
            << c.what;
        EXPECT_EQ(std::vector<double>(4, 7.0), out) << c.what;
        EXPECT_STRNE("", ScatterSurfaceFitText(c.expected));
    }
}

TEST(SurfaceFit, IsSmoothAcrossTriangleEdges)
{
    // A fine walk across the data: neighbouring samples never jump and the slope changes gradually.
    const Points p = Random(40, 5, Franke);
    // 2001 nodes over a length of 0.5 give a step of 0.00025.
    const int m = 2001;
    const auto xg = Axis(m, 0.25, 0.75);
    const double y0 = 0.47;
    std::vector<double> out(m);
    ASSERT_EQ(kSurfaceOk,
              ScatterSurfaceFit(p.n(), p.x.data(), p.y.data(), p.z.data(), m, 1, xg.data(), &y0, out.data()));
    const double h = xg[1] - xg[0];
    for (int i = 2; i < m; ++i) {
        // A kink at a triangle edge would change the slope by an amount that does not shrink with
        // the step. On a smooth stretch the change is about the second derivative times h: 100
        // would give only 0.025, well under the limit.
        const double s1 = (out[i] - out[i - 1]) / h, s0 = (out[i - 1] - out[i - 2]) / h;
        EXPECT_LT(std::fabs(s1 - s0), 0.2) << xg[i];
    }
}

TEST(SurfaceGridding, MethodTwoGridsAPlaneOnATurnedGrid)
{
    const auto t = scatterfit_test::ExpectPlaneOnTurnedGrid(kSurfaceFit, 200, 7);
    // The helper has already checked the node values; here the exact list of texts shows that a
    // successful run adds nothing after the progress lines.
    EXPECT_EQ((std::vector<std::string>{" Initializing...", " START   1 OUT OF   1 PLANE INTERPOLATIONS"}), t);
}

TEST(SurfaceGridding, ARefusalEndsTheCallWithThePresetKept)
{
    const std::vector<float> square{0, 1, 0, 1}, square2{0, 0, 1, 1};
    const OutputGrid grid{-1, 1, -1, 1, 0.5f, 0.5f, 0, 3, 3};
    OutputGrid reversed = grid, flat = grid;
    // The v nodes now run from 1 down to -1; in the flat grid the three u nodes coincide. Both
    // break the rule that nodes increase.
    reversed.vMin = 1, reversed.vMax = -1;
    flat.uMax = flat.uMin;
    struct Case {
        const char* what;
        std::vector<float> x, y;
        OutputGrid g;
        const char* text;
    } cases[] = {
        {"three points", {0, 1, 0}, {0, 0, 1}, grid, "SURFACE FIT: FEWER THAN 4 DATA POINTS"},
        {"a repeated point",
         {0, 1, 0, 1, 1},
         {0, 0, 1, 1, 1},
         grid,
         "SURFACE FIT: TWO DATA POINTS AT THE SAME POSITION"},
        {"a line", {0, 1, 2, 3}, {0, 1, 2, 3}, grid, "SURFACE FIT: ALL DATA POINTS ON ONE LINE"},
        {"nodes running backwards", square, square2, reversed, "SURFACE FIT: GRID NODE COORDINATES NOT INCREASING"},
        {"a grid of no width", square, square2, flat, "SURFACE FIT: GRID NODE COORDINATES NOT INCREASING"},
    };
    for (Case& k : cases) {
        std::vector<float> z(k.x.size(), 0.0f), v(k.x.size(), 2.0f), out(9, -7.0f);
        float level = 0;
        int status = -99;
        scatterfit_test::Recorder& r = scatterfit_test::StatusTarget();
        Interp_2D_3D_no_grad(int(k.x.size()), k.x.data(), k.y.data(), z.data(), v.data(), kSurfaceFit, &k.g, &level,
                             out.data(), &status, &r);
        // A successful call leaves the caller's -99 in place, so -1 marks the refusal.
        EXPECT_EQ(-1, status) << k.what;
        EXPECT_EQ(std::vector<float>(9, -7.0f), out) << k.what;
        EXPECT_EQ(std::vector<float>(k.x.size(), 2.0f), v) << k.what;
        const auto t = r.Texts();
        // The refusal comes third, after two other texts. The size is asserted first because t[2]
        // is read next.
        ASSERT_EQ(3u, t.size()) << k.what;
        EXPECT_EQ(k.text, t[2]);
    }
}

}  // namespace
