// Gridding of scattered points by the smooth surface fit, alone and behind the regional grid builder.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kv/gravity/grav_reduce.h"
#include "projection.h"
#include "regional_grid.h"
#include "scattered_grid.h"
#include "test_support.h"

using namespace kvgrav;

namespace {

// A linear function, so the fitted surface can be checked against it at any node. At (4.2, 3.3) it
// gives 12.5 + 3.15 - 0.825 = 14.825.
double Tilted(double x, double y)
{
    return 12.5 + 0.75 * x - 0.25 * y;
}

// Points of a slightly jittered lattice over [0, 10] x [0, 8] on the plane Tilted.
struct Scatter {
    std::vector<double> x, y, z;
    // Makes 11 by 9, or 99 points. The shifts stay within 0.13 in x and 0.11 in y, so no two
    // points meet, while the regular pattern with its many equal distances is broken. The values
    // are taken at the shifted positions.
    Scatter()
    {
        for (int j = 0; j <= 8; ++j)
            for (int i = 0; i <= 10; ++i) {
                x.push_back(i + 0.13 * std::sin(3.1 * i + 7.7 * j));
                y.push_back(j + 0.11 * std::cos(5.3 * i - 2.9 * j));
                z.push_back(Tilted(x.back(), y.back()));
            }
    }
    int n() const { return static_cast<int>(x.size()); }
};

TEST(ScatteredGrid, OneNodeGridAndColumnOrder)
{
    Scatter s;
    gravtest::ChannelWindow window;
    double one = 7;
    // Single values serve as axes of length one, passed by address.
    const double x0 = 4.2, y0 = 3.3;
    ASSERT_EQ(GridScattered(s.n(), s.x.data(), s.y.data(), s.z.data(), 1, 1, &x0, &y0, &one), 1);
    EXPECT_NEAR(one, Tilted(x0, y0), 1e-9);

    // With nx = 3 and ny = 5 the sixth value is the surface at (xg(2), yg(1)): the grid runs y fastest.
    const std::vector<double> xg = {1, 2.5, 9}, yg = {1.5, 2, 4, 6, 7.5};
    std::vector<double> out(15, 7);
    ASSERT_EQ(GridScattered(s.n(), s.x.data(), s.y.data(), s.z.data(), 3, 5, xg.data(), yg.data(), out.data()), 1);
    double sixth = 0;
    ASSERT_EQ(GridScattered(s.n(), s.x.data(), s.y.data(), s.z.data(), 1, 1, &xg[1], &yg[0], &sixth), 1);
    // Index 5 is 1 * 5 + 0, the first y of the second x. Exact equality also shows that a node's
    // value does not depend on which other nodes are asked for.
    EXPECT_EQ(out[5], sixth);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_NEAR(out[i * 5 + j], Tilted(xg[i], yg[j]), 1e-9) << i << " " << j;
    const auto texts = window.Texts();
    // Three calls with two texts each; a successful fit adds none of its own.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Starting Grid Interpolation.");
    EXPECT_EQ(texts[1], "Please wait...");
}

TEST(ScatteredGrid, RefusalsAreSaidAndLeaveBlanks)
{
    // Each case breaks one condition: three points only, a fifth point that repeats the first at
    // (0, 0), and four good points with x nodes that run from 1 down to 0.
    struct Case {
        std::vector<double> x, y, xg;
        const char* text;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {0, 1}, "SURFACE FIT: FEWER THAN 4 DATA POINTS"},
        {{0, 1, 0, 1, 0}, {0, 0, 1, 1, 0}, {0, 1}, "SURFACE FIT: TWO DATA POINTS AT THE SAME POSITION"},
        {{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0}, "SURFACE FIT: GRID NODE COORDINATES NOT INCREASING"},
    };
    const std::vector<double> yg = {0, 1};
    for (const Case& c : cases) {
        gravtest::ChannelWindow window;
        std::vector<double> z(c.x.size(), 3), out(4, 7);
        EXPECT_EQ(GridScattered(static_cast<int>(c.x.size()), c.x.data(), c.y.data(), z.data(), 2, 2, c.xg.data(),
                                yg.data(), out.data()),
                  -1);
        // All four nodes are overwritten with the blank, also in the last case, where the points
        // themselves could be fitted.
        EXPECT_EQ(out, std::vector<double>(4, 1e30));
        const auto texts = window.Texts();
        // The two opening texts are sent before the refusal, so the reason is the third.
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[2], c.text);
    }
}

// A plane in the projected coordinates of zone 34 (central meridian 21).
double ProjectedPlane(double lat, double lon)
{
    double e = 0, n = 0;
    ProjectUtmUps(lon, lat, 20.0, false, e, n);
    // Linear in the projected coordinates and not in degrees, since the gridding works on the
    // projected plane.
    return 300 + 0.004 * (e - 390000) - 0.002 * (n - 1100000);
}

TEST(ScatteredGrid, RegionalGridOfALinearFunction)
{
    std::vector<double> lat, lon, value;
    // The slack of 1e-9 keeps the last step in spite of accumulated rounding, which gives 11
    // values per axis and 121 points.
    for (double a = 9.5; a <= 10.5 + 1e-9; a += 0.1)
        for (double o = 19.5; o <= 20.5 + 1e-9; o += 0.1) {
            lat.push_back(a);
            lon.push_back(o);
            value.push_back(ProjectedPlane(a, o));
        }
    std::vector<double> sLat = {9.9, 10.1}, sLon = {19.9, 20.1};
    std::vector<double> xAxis(kMaxAxisValues), yAxis(kMaxAxisValues);
    // One vector for each x index, each with room for the longest y axis; a node is therefore read
    // as rows[k][l], x first.
    std::vector<std::vector<double>> rows(kMaxAxisValues, std::vector<double>(kMaxAxisValues, -7));
    std::vector<double*> grid;
    for (auto& r : rows) grid.push_back(r.data());
    int nx = -1, ny = -1;
    gravtest::ChannelWindow window;
    ASSERT_EQ(CreateRegionalGridNoTest(0, static_cast<int>(lat.size()), lat.data(), lon.data(), value.data(),
                                       sLat.data(), sLon.data(), 2, 1000, xAxis.data(), yAxis.data(), nx, ny,
                                       grid.data()),
              1);
    // Makes sure that the loops below compare a grid of some size.
    ASSERT_GT(nx, 5);
    ASSERT_GT(ny, 5);
    // Every node lies inside the model's points, so the surface is the plane up to rounding.
    for (int k = 0; k < nx; ++k)
        for (int l = 0; l < ny; ++l) {
            const double expected = 300 + 0.004 * (xAxis[k] - 390000) - 0.002 * (yAxis[l] - 1100000);
            // The tolerance can be this small because the surface fit reproduces a plane itself,
            // without an error that grows with the spacing of the points.
            EXPECT_NEAR(rows[k][l], expected, 1e-6) << k << " " << l;
        }
}

TEST(ScatteredGrid, RegionalGridsRefusedByTheSurfaceFitWriteNothing)
{
    // Three model points cover the stations, but the surface fit needs four: both exports return -1 with a text
    // and leave the axes, counts and grid as the caller filled them.
    std::vector<double> lat = {9.0, 11.0, 10.0}, lon = {19.0, 19.0, 21.0}, value = {100, 200, 300};
    std::vector<double> sLat = {10.0}, sLon = {20.0};
    for (bool testForm : {false, true}) {
        // The buffers are made anew for each export, so the second check cannot be affected by the
        // first call.
        std::vector<double> xAxis(kMaxAxisValues, -7), yAxis(kMaxAxisValues, -7);
        std::vector<std::vector<double>> rows(kMaxAxisValues, std::vector<double>(kMaxAxisValues, -7));
        std::vector<double*> grid;
        for (auto& r : rows) grid.push_back(r.data());
        int nx = -1, ny = -1;
        gravtest::ChannelWindow window;
        const int status = testForm ? CreateRegionalGrid(0, 3, lat.data(), lon.data(), value.data(), sLat.data(),
                                                         sLon.data(), 1, 5000, xAxis.data(), yAxis.data(), nx, ny,
                                                         grid.data(), grid.data(), grid.data(), grid.data())
                                    : CreateRegionalGridNoTest(0, 3, lat.data(), lon.data(), value.data(), sLat.data(),
                                                               sLon.data(), 1, 5000, xAxis.data(), yAxis.data(), nx, ny,
                                                               grid.data());
        EXPECT_EQ(status, -1) << testForm;
        const auto texts = window.Texts();
        // Two opening texts, the reason given by the surface fit, and then the text of the grid
        // builder itself.
        ASSERT_EQ(texts.size(), 4u) << testForm;
        EXPECT_EQ(texts[2], "SURFACE FIT: FEWER THAN 4 DATA POINTS");
        EXPECT_EQ(texts[3], "Regional grid not created: the interpolation of the elevation points failed.");
        EXPECT_EQ(nx, -1);
        EXPECT_EQ(ny, -1);
        EXPECT_EQ(xAxis[0], -7);
        EXPECT_EQ(yAxis[0], -7);
        // An assertion, so that a grid that was written stops the test at the first changed row
        // and does not report each one.
        for (const auto& r : rows) ASSERT_EQ(r, std::vector<double>(kMaxAxisValues, -7)) << testForm;
    }
}

}  // namespace
