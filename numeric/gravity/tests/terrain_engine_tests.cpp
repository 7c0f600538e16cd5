// The terrain correction engine: cell classification and clipping, prisms between the station's level and the
// terrain, station statuses, and the innermost zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "kv/gravity/grav_reduce.h"
#include "terrain_engine.h"
#include "test_support.h"

using namespace kvgrav;

namespace {

using gravtest::kPi;

// A regular grid centred on the origin with nodes every d metres out to +-half.
struct Dem {
    double d, half;
    int n;
    std::vector<double> z, rho;
    Dem(double cell, double halfWidth, const std::function<double(double, double)>& height, double density = 2.67)
        : d(cell), half(halfWidth)
    {
        n = static_cast<int>(std::lround(2 * half / d)) + 1;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                z.push_back(height(-half + i * d, -half + j * d));
                rho.push_back(density);
            }
    }
    int Correct(float r1, float r2, double sx, double sy, double sz, double& c, int method = 1)
    {
        return Export_TOPOCORRECTION(method, r1, r2, -half, half, -half, half, n, n, z.data(), rho.data(), sx, sy, sz,
                                     c, nullptr);
    }
};

double Annulus(double r1, double r2, double h, double rho)
{
    return 2 * kPi * gravtest::kG * rho * ((r2 - r1) + std::sqrt(r1 * r1 + h * h) - std::sqrt(r2 * r2 + h * h));
}

TEST(TerrainEngine, FlatPlateauAgreesWithTheAnnulus)
{
    struct Case {
        double r1, r2, h, cell, tolerance;
    };
    // The circles are followed by chords across the cells they cut, and cells whose corners all lie outside
    // the inner circle count whole: ground inside r1 comes in, so the tolerance grows with cell / r1.
    const Case cases[] = {
        {1000, 22000, 500, 500, 2.5e-2}, {1000, 22000, 500, 250, 7e-3}, {200, 3000, 100, 50, 6e-3},
        {200, 3000, -100, 50, 6e-3},     {500, 2000, 30, 25, 5e-4},     {50, 1500, 200, 40, 2e-2},
        {0, 1500, 20, 40, 1e-5},
    };
    for (const Case& c : cases) {
        Dem dem(c.cell, c.r2 + 2 * c.cell, [&](double, double) { return 100 + c.h; });
        double corr = -1;
        ASSERT_EQ(dem.Correct(static_cast<float>(c.r1), static_cast<float>(c.r2), 0, 0, 100, corr), 1);
        const double expected = Annulus(c.r1, c.r2, std::fabs(c.h), 2670);
        EXPECT_NEAR(corr, expected, c.tolerance * expected) << c.r1 << " " << c.r2 << " " << c.h << " " << c.cell;
    }
    // The review's figure for 1000 to 22000 m at 500 m and 2.67 g/cm3.
    EXPECT_NEAR(Annulus(1000, 22000, 500, 2670), 12.572, 5e-4);
}

TEST(TerrainEngine, CellsInsideTheRingAreTheirPrismColumns)
{
    // Two cells of a flat step 40 m above the station, wholly inside the ring, against the box formula.
    const double x0 = 300, y0 = -150, d = 30, h = 40;
    CornerRing cell;
    cell.n = 4;
    const double xs[4] = {x0, x0 + d, x0 + d, x0}, ys[4] = {y0, y0, y0 + d, y0 + d};
    for (int k = 0; k < 4; ++k) {
        cell.x[k] = xs[k];
        cell.y[k] = ys[k];
        cell.h[k] = h;
        cell.d[k] = 2670;
    }
    BoundaryPoints boundary;
    const double g = CellTerrainCorrection(1, 100, 5000, cell, boundary);
    const double expected = gravtest::BoxAttraction(x0, x0 + d, y0, y0 + d, 0, h, 2670);
    EXPECT_NEAR(g, expected, 1e-7 * expected);
    EXPECT_TRUE(boundary.x.empty());
}

TEST(TerrainEngine, TerrainBelowAndAboveGiveTheSameCorrection)
{
    auto hill = [](double x, double y) {
        return 60 * std::exp(-(x * x + y * y) / 4e5) + 0.01 * x;
    };
    Dem up(40, 1200, [&](double x, double y) { return 500 + hill(x, y); });
    Dem down(40, 1200, [&](double x, double y) { return 500 - hill(x, y); });
    double a = 0, b = 0;
    ASSERT_EQ(up.Correct(100, 1000, 13, -7, 500, a), 1);
    ASSERT_EQ(down.Correct(100, 1000, 13, -7, 500, b), 1);
    EXPECT_GT(a, 0);
    EXPECT_NEAR(a, b, 1e-12 * a);
}

TEST(TerrainEngine, StationStatuses)
{
    Dem dem(10, 100, [](double, double) { return 5; });
    struct Case {
        const char* name;
        std::function<int(double&)> run;
        int status;
    };
    const std::vector<Case> cases = {
        {"extent beyond 1e7",
         [&](double& c) {
             return Export_TOPOCORRECTION(1, 0, 50, -2e7, 100, -100, 100, dem.n, dem.n, dem.z.data(), dem.rho.data(), 0,
                                          0, 0, c, nullptr);
         },
         -1},
        {"one column",
         [&](double& c) {
             return Export_TOPOCORRECTION(1, 0, 50, -100, 100, -100, 100, 1, dem.n, dem.z.data(), dem.rho.data(), 0, 0,
                                          0, c, nullptr);
         },
         -1},
        {"no extent",
         [&](double& c) {
             return Export_TOPOCORRECTION(1, 0, 50, 5, 5, -100, 100, dem.n, dem.n, dem.z.data(), dem.rho.data(), 5, 0,
                                          0, c, nullptr);
         },
         -1},
        {"outer square beyond the grid by a little", [&](double& c) { return dem.Correct(0, 80, 20.001, 0, 0, c); },
         -2},
        {"window off the grid", [&](double& c) { return dem.Correct(0, 90, 10, 0, 0, c); }, -3},
        {"window reaching the last node", [&](double& c) { return dem.Correct(0, 84, 15, 0, 0, c); }, 1},
        {"window reaching the first node", [&](double& c) { return dem.Correct(0, 84, -5, 0, 0, c); }, 1},
    };
    for (const Case& c : cases) {
        double corr = 123;
        EXPECT_EQ(c.run(corr), c.status) << c.name;
        if (c.status < 0 && c.status != -4) {
            EXPECT_EQ(corr, 123) << c.name << ": the correction stays untouched";
        }
    }
    // More than 600000 nodes in the window.
    Dem big(1, 400, [](double, double) { return 0; });
    double corr = 0;
    EXPECT_EQ(big.Correct(0, 390, 0, 0, 0, corr), -4);
    EXPECT_EQ(big.Correct(0, 380, 0, 0, 0, corr), 1);
}

TEST(TerrainEngine, MissingNodeSkipsOnlyItsCells)
{
    gravtest::ChannelWindow window;
    auto height = [](double x, double y) {
        return 20 + 0.05 * x - 0.02 * y;
    };
    Dem full(10, 100, height);
    Dem holed(10, 100, height);
    const int node = 14 + holed.n * 9;  // x = 40, y = -10: four cells use it
    holed.z[node] = 1e30;
    double a = 0, b = 0;
    ASSERT_EQ(full.Correct(0, 75, 0, 0, 0, a), 1);
    window.Clear();
    ASSERT_EQ(holed.Correct(0, 75, 0, 0, 0, b), 1);
    std::vector<std::string> texts;
    for (const auto& t : window.Texts())
        if (!t.empty()) texts.push_back(t);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "Starting Terrain Correction.");
    for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(texts[i], "Grid contains ZQ_NODATA in elevation.");
    // The four cells around the node, each 10 m square at about 40 m.
    EXPECT_LT(b, a);
    EXPECT_GT(b, 0.9 * a);
}

TEST(TerrainEngine, CornerClassification)
{
    struct Case {
        double x[4], y[4];
        int code;
    };
    // Radius 10; the cells' corners run counter-clockwise.
    const Case cases[] = {
        {{20, 30, 30, 20}, {0, 0, 10, 10}, 1234},
        {{6, 8, 8, 6}, {-8, -6, 6, 8}, 1234},  // all four exactly on the circle
        {{-2, 12, 12, -2}, {-2, -2, 12, 12}, 234},
        {{0, 8, 8, 0}, {0, 0, 12, 12}, 34},
        {{1, 9, 9, 1}, {1, 1, 9, 9}, 3},
        {{0, 5, 5, 0}, {0, 0, 5, 5}, 0},
        {{0, 6, 6, 0}, {0, 0, 8, 8}, 0},  // one corner exactly on the circle counts inside here
        {{-12, 0, 0, -12}, {0, 0, 12, 12}, 341},
        {{-9, 9, 9, -9}, {-9, -9, 9, 9}, 1234},
        {{-5, 12, 12, -5}, {-5, -5, 12, 12}, 234},
        {{-12, 5, 5, -12}, {-12, -12, 5, 5}, 412},
        {{1, 20, 20, 1}, {1, 1, 1.5, 1.5}, 23},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyCellCorners(10, c.x, c.y), c.code) << c.code;
}

CornerRing Square(double x0, double y0, double d, double h)
{
    CornerRing c;
    c.n = 4;
    const double xs[4] = {x0, x0 + d, x0 + d, x0}, ys[4] = {y0, y0, y0 + d, y0 + d};
    for (int k = 0; k < 4; ++k) {
        c.x[k] = xs[k];
        c.y[k] = ys[k];
        c.h[k] = h;
        c.d[k] = 2670;
    }
    return c;
}

TEST(TerrainEngine, ClippingByTheTwoCircles)
{
    BoundaryPoints boundary;
    CornerRing poly;
    // All four corners outside the inner circle while it passes through the cell: kept whole.
    ASSERT_EQ(ClipCellToOuterRadius(12, 100, Square(-10, -10, 20, 5), poly, boundary), 1);
    EXPECT_EQ(poly.n, 4);
    EXPECT_TRUE(boundary.x.empty());
    // All four inside the inner circle: nothing.
    EXPECT_EQ(ClipCellToOuterRadius(50, 100, Square(0, 0, 20, 5), poly, boundary), -1);
    // One corner inside the inner circle: five vertices, two of them on the circle.
    ASSERT_EQ(ClipCellToOuterRadius(10, 100, Square(5, 5, 20, 5), poly, boundary), 1);
    EXPECT_EQ(poly.n, 5);
    ASSERT_EQ(boundary.x.size(), 2u);
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(std::hypot(boundary.x[k], boundary.y[k]), 10, 1e-12);
    EXPECT_EQ(CheckPointsOnCircle(boundary.x.data(), boundary.y.data(), 2, 10), 1);
    // A cell across the outer circle is cut by it only, even where the inner circle crosses it too.
    boundary = {};
    ASSERT_EQ(ClipCellToOuterRadius(5, 30, Square(0, 0, 28, 5), poly, boundary), 1);
    EXPECT_EQ(poly.n, 5);
    EXPECT_TRUE(boundary.x.empty());
    for (int k = 0; k < poly.n; ++k) EXPECT_LE(std::hypot(poly.x[k], poly.y[k]), 30 + 1e-9);
}

TEST(TerrainEngine, CornersAtTheStationLevelKeepTheirTriangle)
{
    const double x[3] = {100, 130, 100}, y[3] = {50, 50, 80}, rho[3] = {2670, 2670, 2670};
    // One or two corners exactly at the station's level: the rest of the prism still counts.
    const double one[3] = {0, 12, 7}, two[3] = {0, 0, 9};
    const double oneLifted[3] = {1e-6, 12, 7}, twoLifted[3] = {1e-6, 1e-6, 9};
    const double a = TriangularPrismAttraction(1, x, y, one, rho);
    const double b = TriangularPrismAttraction(1, x, y, two, rho);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NEAR(a, TriangularPrismAttraction(1, x, y, oneLifted, rho), 1e-6 * a);
    EXPECT_NEAR(b, TriangularPrismAttraction(1, x, y, twoLifted, rho), 1e-6 * b);
    // The alternative split agrees where it fills the prism.
    EXPECT_NEAR(TriangularPrismAttraction(2, x, y, one, rho), a, 1e-9 * a);
    // A corner at the level between one above and one below it: the triangle is cut where its ground crosses the
    // level (a third of the way from the corner at 6 to the one at -3) and the two parts add, the lower as the
    // upper; either order of the corners.
    const double mixed[3] = {0, 6, -3};
    const double cx = x[1] + (x[2] - x[1]) * 6 / 9, cy = y[1] + (y[2] - y[1]) * 6 / 9;
    const double upperX[3] = {x[0], x[1], cx}, upperY[3] = {y[0], y[1], cy}, upper[3] = {0, 6, 0};
    const double lowerX[3] = {x[0], cx, x[2]}, lowerY[3] = {y[0], cy, y[2]}, lower[3] = {0, 0, -3};
    const double parts = TriangularPrismAttraction(1, upperX, upperY, upper, rho) +
                         TriangularPrismAttraction(1, lowerX, lowerY, lower, rho);
    EXPECT_GT(TriangularPrismAttraction(1, lowerX, lowerY, lower, rho), 0);
    EXPECT_NEAR(TriangularPrismAttraction(1, x, y, mixed, rho), parts, 1e-12 * parts);
    const double rx[3] = {x[1], x[2], x[0]}, ry[3] = {y[1], y[2], y[0]}, rotated[3] = {6, -3, 0};
    EXPECT_NEAR(TriangularPrismAttraction(1, rx, ry, rotated, rho), parts, 1e-12 * parts);
    // Mixed signs without a corner at the level: the mean height, as before.
    const double meanMixed[3] = {7, 5, -3}, mean[3] = {3, 3, 3};
    EXPECT_NEAR(TriangularPrismAttraction(1, x, y, meanMixed, rho), TriangularPrismAttraction(1, x, y, mean, rho),
                1e-15);
    const double zeroMean[3] = {4, -2, -2};
    EXPECT_EQ(TriangularPrismAttraction(1, x, y, zeroMean, rho), 0);

    // A whole-metre DEM around a station at its lowest height: many corners lie exactly at the station's level.
    gravtest::ChannelWindow window;
    auto terrain = [](double x, double y) {
        return std::round(100 + 8 * std::sin(x / 70) + 5 * std::cos(y / 50));
    };
    Dem dem(10, 700, terrain);
    const double lowest = *std::min_element(dem.z.begin(), dem.z.end());
    const auto atLevel = std::count(dem.z.begin(), dem.z.end(), lowest);
    EXPECT_GT(atLevel, 100);
    double c = 0, below = 0;
    ASSERT_EQ(dem.Correct(30, 600, 0, 0, lowest, c), 1);
    ASSERT_EQ(dem.Correct(30, 600, 0, 0, lowest - 1e-6, below), 1);
    EXPECT_NEAR(c, below, 1e-6 * below);
    for (const auto& t : window.Texts()) {
        if (t.empty()) continue;
        EXPECT_EQ(t, "Starting Terrain Correction.");
    }
}

TEST(TerrainEngine, InnerCircleWithoutCellsAndWithManyCrossings)
{
    // r1 = 0: no clipping, the boundary list stays empty, the station's own cell counts whole.
    BoundaryPoints boundary;
    const float own = CellTerrainCorrection(1, 0, 100, Square(-5, -5, 10, 3), boundary);
    EXPECT_NEAR(own, gravtest::BoxAttraction(-5, 5, -5, 5, 0, 3, 2670), 1e-6 * own);
    EXPECT_TRUE(boundary.x.empty());
    // An inner circle cut by well over a thousand cells on a fine grid.
    Dem fine(2, 700, [](double x, double) { return 50 + 0.1 * x; });
    double c = 0;
    EXPECT_EQ(fine.Correct(600, 640, 0, 0, 50, c), 1);
    EXPECT_GT(c, 0);
}

TEST(InnermostZone, FanAroundTheStation)
{
    // Four points at the corners of a square, h above the station: the square column less the inverted
    // pyramid whose apex is the station.
    const double a = 8, h = 3;
    std::vector<double> x = {a, -a, -a, a}, y = {a, a, -a, -a}, z(4, h), rho(4, 2.5);
    double corr = -1;
    EXPECT_EQ(Export_CalculateInnerMostTerrainCorrection(4, x.data(), y.data(), z.data(), rho.data(), corr), 1);
    const double solid = 4 * std::asin(a * a / (a * a + h * h));
    const double expected = gravtest::BoxAttraction(-a, a, -a, a, 0, h, 2500) - gravtest::kG * 2500 * h * solid;
    EXPECT_NEAR(corr, expected, 1e-9 * expected);
    for (double r : rho) EXPECT_NEAR(r, 2.5, 1e-12);

    std::vector<double> x2 = {3, -3}, y2 = {1, 1}, z2 = {2, 2}, rho2 = {2.67, 2.67};
    EXPECT_EQ(Export_CalculateInnerMostTerrainCorrection(2, x2.data(), y2.data(), z2.data(), rho2.data(), corr), 1);
    EXPECT_EQ(corr, 0);
    std::vector<double> x3 = {3, 0.005, -3, 0}, y3 = {0, 0, 0, 3}, z3(4, 2), rho3(4, 2.67);
    corr = -1;
    EXPECT_EQ(Export_CalculateInnerMostTerrainCorrection(4, x3.data(), y3.data(), z3.data(), rho3.data(), corr), 1);
    EXPECT_EQ(corr, 0);
}

}  // namespace
