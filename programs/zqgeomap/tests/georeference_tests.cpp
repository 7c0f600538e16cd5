// The fit, the resampling's sizing and mapping, and the provisional extent, called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GeoReference.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"

namespace {

// The constant comes first, then the step per column, then the step per row. Every expected
// position in these tests relies on this order.
double mapX(const AffineCoefficients& c, double col, double row)
{
    return c.x[0] + c.x[1] * col + c.x[2] * row;
}
double mapY(const AffineCoefficients& c, double col, double row)
{
    return c.y[0] + c.y[1] * col + c.y[2] * row;
}

// Arguments run in the order constant, column, row, first for X and then for Y. A north-up raster
// therefore has a1 positive, b2 negative, and a2 and b1 zero.
AffineCoefficients coefficients(double a0, double a1, double a2, double b0, double b1, double b2)
{
    AffineCoefficients c;
    c.x[0] = a0, c.x[1] = a1, c.x[2] = a2;
    c.y[0] = b0, c.y[1] = b1, c.y[2] = b2;
    return c;
}

// Three points that are not collinear fix all six coefficients, so the least-squares fit leaves no
// residual and must return the points themselves.
TEST(AffineFit, ThreePointsAreReproducedExactly)
{
    struct Case {
        const char* name;
        std::vector<RegisteredPoint> points;
    };
    const std::vector<Case> cases = {
        {"north up", {{0, 0, 500000, 6000000}, {1000, 0, 501000, 6000000}, {0, 800, 500000, 5999200}}},
        {"rotated and sheared",
         {{12, 7, 431250.5, 7101344.25}, {3981, 140, 433990.125, 7100010.5}, {55, 2870, 429001.75, 7098123.0}}},
        // The largest element lies off the diagonal: the pivot search must exchange rows.
        {"pivot off the diagonal", {{20000, 3, -12.5, 88.0}, {1, 30000, 4.0, -7.25}, {7, 5, 1e6, 2e6}}},
    };
    for (const Case& c : cases) {
        const AffineCoefficients k = FitAffine(c.points);
        for (const RegisteredPoint& p : c.points) {
            // The tolerance is relative but never tighter than 1e-9: about 0.006 for a Y of
            // 6000000, and 1e-9 for values of magnitude 1 or less.
            EXPECT_NEAR(mapX(k, p.column, p.row), p.X, 1e-9 * std::max(1.0, std::fabs(p.X))) << c.name;
            EXPECT_NEAR(mapY(k, p.column, p.row), p.Y, 1e-9 * std::max(1.0, std::fabs(p.Y))) << c.name;
        }
    }
}

// With twelve noisy points no affine map passes through all of them, so the coefficients are
// checked against an independent solver. Python with numpy must be available through KV_PYTHON.
TEST(AffineFit, NoisyPointsMatchNumpyLeastSquares)
{
    // The fixed seed makes runs repeatable. The expected values are computed from the same points,
    // so another random sequence would not invalidate the comparison.
    std::mt19937 random(20261217);
    std::normal_distribution<double> noise(0.0, 2.5);
    std::uniform_int_distribution<int> pixel(0, 4000);
    std::vector<RegisteredPoint> points;
    for (int i = 0; i < 12; ++i) {
        RegisteredPoint p;
        p.column = pixel(random);
        p.row = pixel(random);
        p.X = 612000.0 + 2.0 * p.column + 0.35 * p.row + noise(random);
        p.Y = 5170000.0 - 0.3 * p.column - 2.0 * p.row + noise(random);
        points.push_back(p);
    }
    const AffineCoefficients k = FitAffine(points);

    std::ostringstream script;
    // Seventeen significant digits carry a double through text unchanged, so numpy solves exactly
    // the same points as FitAffine.
    script.precision(17);
    script << "import numpy as np\nP=np.array([";
    for (const RegisteredPoint& p : points)
        script << "[" << p.column << "," << p.row << "," << p.X << "," << p.Y << "],";
    // The matrix columns are one, column and row, matching the order of x[0] to x[2]. Data columns
    // 2 and 3 are X and Y, so the script prints one line of three numbers for each.
    script << "])\nA=np.column_stack([np.ones(len(P)),P[:,0],P[:,1]])\n"
              "for col in (2,3):\n"
              "    s=np.linalg.lstsq(A,P[:,col],rcond=None)[0]\n"
              "    print(' '.join(repr(float(v)) for v in s))\n";
    const kvtest::ProgramResult r = kvtest::RunProgram({KV_PYTHON, "-c", script.str()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream in(r.output);
    double expected[6];
    // Extraction skips the line break between the two printed rows, so values 0 to 2 belong to X
    // and 3 to 5 to Y.
    for (double& v : expected) ASSERT_TRUE(in >> v) << r.output;
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(k.x[j], expected[j], 1e-9 * std::max(1.0, std::fabs(expected[j]))) << "a" << j;
        EXPECT_NEAR(k.y[j], expected[3 + j], 1e-9 * std::max(1.0, std::fabs(expected[3 + j]))) << "b" << j;
    }
}

// The fit's result is not inspected here; the refusal has to show in the plan made from it. In the
// first case column always equals row, so their effects cannot be told apart, and in the last
// nothing shows how X or Y changes along a row of pixels.
TEST(AffineFit, DegeneratePointsAreRefusedByTheResampling)
{
    const std::vector<std::vector<RegisteredPoint>> cases = {
        {{0, 0, 0, 0}, {10, 10, 10, 10}, {20, 20, 20, 20}},  // collinear
        {{5, 5, 100, 200}, {5, 5, 100, 200}, {5, 5, 100, 200}},  // one point three times
        {{0, 0, 0, 0}, {0, 100, 0, 100}, {0, 300, 0, 300}},  // one column
    };
    for (const auto& points : cases) {
        const ResamplePlan plan = PlanResample(FitAffine(points), 400, 300, false);
        EXPECT_FALSE(plan.ok);
        EXPECT_FALSE(plan.message.empty());
    }
}

TEST(ResamplePlan, SizesBoundsAndCellFollowTheCoefficients)
{
    // Half a map unit per pixel, north up: twice as many pixels as map units in the bounds.
    const ResamplePlan half = PlanResample(coefficients(1000.2, 0.5, 0, 2000.7, 0, -0.5), 100, 60, false);
    ASSERT_TRUE(half.ok) << half.message;
    EXPECT_FLOAT_EQ(half.cell, 0.5f);
    // X floored at column 0 and ceiled at column W; Y floored at row 0 and ceiled at row H.
    EXPECT_EQ(half.minX, 1000);
    // X at column 100 is 1000.2 + 100 * 0.5 = 1050.2, which is ceiled to 1051.
    EXPECT_EQ(half.maxX, 1051);
    EXPECT_EQ(half.maxY, 2000);
    // Y at row 60 is 2000.7 - 60 * 0.5 = 1970.7, ceiled to 1971. The size follows from the rounded
    // bounds: 51 / 0.5 = 102 columns and 29 / 0.5 = 58 rows.
    EXPECT_EQ(half.minY, 1971);
    EXPECT_EQ(half.width, 102);
    EXPECT_EQ(half.height, 58);

    // Resizing takes a cell of one unit whatever the coefficients say.
    const ResamplePlan modify = PlanResample(coefficients(0, 2, 0, 300, 0, -2), 200, 150, true);
    ASSERT_TRUE(modify.ok) << modify.message;
    EXPECT_FLOAT_EQ(modify.cell, 1.0f);
    // The bounds span 400 by 300 units. A cell of 2 taken from the coefficients would have given
    // 200 by 150 instead.
    EXPECT_EQ(modify.width, 400);
    EXPECT_EQ(modify.height, 300);

    // A rotated raster: the bounds enclose all four mapped corners.
    const double a = 30.0 * M_PI / 180.0;
    const AffineCoefficients rot = coefficients(100, std::cos(a), std::sin(a), 500, std::sin(a), -std::cos(a));
    const ResamplePlan rp = PlanResample(rot, 40, 20, false);
    ASSERT_TRUE(rp.ok) << rp.message;
    // One unit of slack is needed because the bounds are rounded to integers, and flooring the top
    // edge can leave it below the mapped corner, as 2000 against 2000.7 above.
    for (double c : {0.0, 40.0})
        for (double r : {0.0, 20.0}) {
            EXPECT_GE(mapX(rot, c, r), rp.minX - 1);
            EXPECT_LE(mapX(rot, c, r), rp.maxX + 1);
            EXPECT_GE(mapY(rot, c, r), rp.minY - 1);
            EXPECT_LE(mapY(rot, c, r), rp.maxY + 1);
        }
}

TEST(ResamplePlan, RefusesWhatItCannotMake)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        AffineCoefficients c;
        std::int64_t w, h;
        bool modify;
        const char* message;
    };
    // Each row isolates one reason for refusal. In "cell 0" the corners do span a range, but x[1]
    // and y[2] are both zero. 10001 by 10000 is 100010000 pixels, just over the limit, while the
    // tiny cell cuts a range of one unit into about a million steps on each side.
    const Case cases[] = {
        {"no X range (width box 0)", coefficients(0, 0, 0, 150, 0, -1), 200, 150, true, kWrongParametersMessage},
        {"no Y range", coefficients(0, 1, 0, 7, 0, 0), 200, 150, false, kWrongParametersMessage},
        {"cell 0", coefficients(0, 0, 1, 0, 1, 0), 200, 150, false, kWrongParametersMessage},
        {"NaN coefficient", coefficients(nan, 1, 0, 0, 0, -1), 200, 150, false, kWrongParametersMessage},
        {"infinite coefficient", coefficients(0, inf, 0, 0, 0, -1), 200, 150, false, kWrongParametersMessage},
        {"corner beyond 32 bits", coefficients(0, 1e30, 0, 0, 0, -1e30), 200, 150, false, kWrongParametersMessage},
        {"corner beyond 32 bits, negative", coefficients(-3e9, 1, 0, 0, 0, -1), 200, 150, false,
         kWrongParametersMessage},
        {"just above 1e8 pixels", coefficients(0, 1, 0, 10001, 0, -1), 10001, 10000, false, kTooBigMessage},
        {"tiny cell", coefficients(0, 1e-6, 0, 0, 0, -1e-6), 1000000, 1000000, false, kTooBigMessage},
    };
    for (const Case& c : cases) {
        const ResamplePlan plan = PlanResample(c.c, c.w, c.h, c.modify);
        EXPECT_FALSE(plan.ok) << c.name;
        EXPECT_EQ(plan.message, c.message) << c.name;
    }
    // Exactly 1e8 pixels is made.
    const ResamplePlan edge = PlanResample(coefficients(0, 1, 0, 10000, 0, -1), 10000, 10000, false);
    // The limit is inclusive: 10000 * 10000 equals kMaxResamplePixels and must still succeed.
    EXPECT_TRUE(edge.ok) << edge.message;
    EXPECT_EQ(edge.width * edge.height, kMaxResamplePixels);
}

// No particular result is expected for any round. What must hold is that a plan is either usable
// and within the limit, or refused with one of the two known messages.
TEST(ResamplePlan, SeededFuzzGivesARefusalOrAtMostTheLimit)
{
    std::mt19937_64 random(53);
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(), 1e30, -1e30, 0.0, 1e-30, 1e8, -1e8,
                               std::numeric_limits<double>::infinity()};
    std::uniform_real_distribution<double> value(-1e7, 1e7);
    // Pixel positions may be negative or far outside the raster. Picks 0 to 7 index the eight
    // special values, and 8 and 9 leave an ordinary number.
    std::uniform_int_distribution<int> pick(0, 9), pixel(-10, 70000);
    for (int round = 0; round < 2000; ++round) {
        std::vector<RegisteredPoint> points;
        const int n = 3 + round % 5;
        for (int i = 0; i < n; ++i) {
            RegisteredPoint p;
            p.column = pixel(random);
            p.row = pixel(random);
            const int k = pick(random);
            // Special X values occur only in every third round and special Y values in every
            // fourth, so rounds with both, one or neither kind are all covered.
            p.X = k < 8 && round % 3 == 0 ? specials[k] : value(random);
            p.Y = pick(random) < 8 && round % 4 == 0 ? specials[pick(random) % 8] : value(random);
            points.push_back(p);
            if (round % 7 == 0) points.push_back(p);  // duplicates
        }
        const ResamplePlan plan = PlanResample(FitAffine(points), 1 + round % 9000, 1 + (round * 7) % 9000, false);
        if (plan.ok) {
            EXPECT_GT(plan.width, 0);
            EXPECT_GT(plan.height, 0);
            EXPECT_LE(plan.width * plan.height, kMaxResamplePixels) << "round " << round;
        } else {
            EXPECT_TRUE(plan.message == kWrongParametersMessage || plan.message == kTooBigMessage);
        }
    }
}

TEST(MapPixels, ForwardMappingPaintsOncePerSourcePixel)
{
    // Doubling both sides: every second column and row stays white.
    const std::int64_t W = 6, H = 4;
    std::vector<std::uint32_t> source(W * H);
    // Values 1 to 24 are all different and none is white, so a pixel painted in the wrong place is
    // noticed.
    for (std::int64_t i = 0; i < W * H; ++i) source[i] = std::uint32_t(i + 1);
    // The four corners give X = 2 * column and Y = 8 - 2 * row.
    const AffineCoefficients twice = FitAffine({{0, 0, 0, 8}, {6, 0, 12, 8}, {0, 4, 0, 0}, {6, 4, 12, 0}});
    const ResamplePlan plan = PlanResample(twice, W, H, true);
    ASSERT_TRUE(plan.ok);
    // The size is asserted, not just expected, because the loops below derive source indices from
    // it, and a larger plan would read past the source.
    ASSERT_EQ(plan.width, 12);
    ASSERT_EQ(plan.height, 8);
    // The caller fills the target with white beforehand; cells that no source pixel reaches keep
    // that value.
    std::vector<std::uint32_t> target(plan.width * plan.height, 0xFFFFFF);
    MapPixels(twice, plan, source.data(), W, H, target.data());
    for (std::int64_t r = 0; r < plan.height; ++r)
        for (std::int64_t c = 0; c < plan.width; ++c) {
            const std::uint32_t v = target[r * plan.width + c];
            // For example, target row 2, column 4 comes from source row 1, column 2, which is
            // index 8 and value 9.
            if (r % 2 == 0 && c % 2 == 0)
                EXPECT_EQ(v, source[(r / 2) * W + c / 2]) << r << "," << c;
            else
                EXPECT_EQ(v, 0xFFFFFFu) << r << "," << c;
        }

    // Rotated 30 degrees: the corners of the footprint carry the source's corners, outside it stays white.
    const double a = 30.0 * M_PI / 180.0;
    const std::int64_t w = 40, h = 20;
    // A uniform grey tests only which cells are covered, not which source pixel reached them.
    std::vector<std::uint32_t> grey(w * h, 0x808080);
    const AffineCoefficients rot = coefficients(100, std::cos(a), std::sin(a), 500, std::sin(a), -std::cos(a));
    const ResamplePlan rp = PlanResample(rot, w, h, false);
    ASSERT_TRUE(rp.ok);
    std::vector<std::uint32_t> out(rp.width * rp.height, 0xFFFFFF);
    MapPixels(rot, rp, grey.data(), w, h, out.data());
    // Turns a source position into its target cell, counting columns from minX and rows downward
    // from maxY. Taking the absolute value keeps the index from going negative when rounding left
    // a bound slightly inside the mapped point.
    auto at = [&](double col, double row) {
        const double tx = RoundHalfUp(std::fabs(mapX(rot, col, row) - rp.minX) / rp.cell);
        const double ty = RoundHalfUp(std::fabs(rp.maxY - mapY(rot, col, row)) / rp.cell);
        return out[std::int64_t(ty) * rp.width + std::int64_t(tx)];
    };
    EXPECT_EQ(at(0, 0), 0x808080u);
    // The last source pixel is w - 1, whereas the plan's bounds are computed from the outer edge
    // at w.
    EXPECT_EQ(at(w - 1, 0), 0x808080u);
    EXPECT_EQ(at(0, h - 1), 0x808080u);
    EXPECT_EQ(at(w - 1, h - 1), 0x808080u);
    EXPECT_EQ(out[0], 0xFFFFFFu);  // the top-left corner of the bounds
    EXPECT_EQ(out[rp.width * rp.height - 1], 0xFFFFFFu);  // the bottom-right one
}

TEST(MapPixels, HalfUpRounding)
{
    // Ties go toward positive infinity: 2.5 becomes 3, not the even 2, and -0.5 becomes 0, where
    // std::round would give -1.
    const double cases[][2] = {{0.0, 0.0}, {0.49, 0.0}, {0.5, 1.0}, {2.5, 3.0}, {-0.5, 0.0}, {-0.51, -1.0}, {7.0, 7.0}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfUp(c[0]), c[1]) << c[0];
}

TEST(EstimateExtent, ExtremesTiesAndMissingScales)
{
    // Two points: the extent follows their scale.
    PointExtent e = EstimateExtent({{100, 50, 1100, 5000}, {300, 250, 1500, 4600}}, 400, 300);
    // The X scale is (1500 - 1100) / (300 - 100) = 2, so minX = 1100 - 100 * 2 = 900 and maxX =
    // 900 + 400 * 2 = 1700. Y also has scale 2: maxY = 5000 + 50 * 2 and minY = 5100 - 300 * 2.
    EXPECT_FLOAT_EQ(e.minX, 900);
    EXPECT_FLOAT_EQ(e.maxX, 1700);
    EXPECT_FLOAT_EQ(e.maxY, 5100);
    EXPECT_FLOAT_EQ(e.minY, 4500);
    EXPECT_TRUE(e.georeferenced);

    // Ties within 0.001: the later point is the minimum, the earlier one the maximum.
    e = EstimateExtent({{0, 0, 10.0, 20.0}, {10, 10, 10.0005, 20.0005}, {100, 100, 110, 120}}, 200, 200);
    // The minimum in X is the second point (column 10), so minX = 10.0005 - 10 * scale.
    const double scaleX = (110.0 - double(10.0005f)) / 90.0;
    // This comes to about -1.11. Had the first point been taken as the minimum, the scale would be
    // 1 and minX would be 10, so the check tells the two choices apart.
    EXPECT_NEAR(e.minX, double(10.0005f) - 10 * scaleX, 1e-4);
    e = EstimateExtent({{0, 0, 10, 20}, {50, 50, 110, 120}, {60, 60, 110.0005, 120.0005}}, 200, 200);
    // The maximum stays the earlier point (column 50): scale = 100 / 50.
    EXPECT_NEAR(e.minX, 10.0, 1e-4);
    // Choosing the later point would give a scale of about 100 / 60 and a maxX near 343 instead of
    // 410.
    EXPECT_NEAR(e.maxX, 10.0 + 200 * 2.0, 1e-3);

    // Fewer than two points: all zero.
    e = EstimateExtent({{5, 5, 1, 1}}, 10, 10);
    EXPECT_EQ(e.minX, 0);
    EXPECT_EQ(e.maxY, 0);
    EXPECT_FALSE(e.georeferenced);

    // The extreme points of X share a column: X has no scale, its values are 0 (not inf or NaN), no flag.
    e = EstimateExtent({{7, 0, 100, 100}, {7, 90, 200, 10}}, 50, 100);
    EXPECT_EQ(e.minX, 0);
    EXPECT_EQ(e.maxX, 0);
    EXPECT_TRUE(std::isfinite(e.minY) && std::isfinite(e.maxY));
    // Y is still worked out although X failed: its scale is (100 - 10) / 90 = 1 and the maximum
    // lies at row 0. The georeferenced flag needs both axes.
    EXPECT_NEAR(e.maxY, 100.0, 1e-4);
    EXPECT_FALSE(e.georeferenced);
    // And Y sharing a row.
    e = EstimateExtent({{0, 3, 100, 100}, {90, 3, 200, 10}}, 100, 50);
    EXPECT_EQ(e.minY, 0);
    EXPECT_EQ(e.maxY, 0);
    EXPECT_FALSE(e.georeferenced);
}

TEST(MaxZoom, KeepsZoomedCoordinatesInSixteenBits)
{
    EXPECT_FLOAT_EQ(MaxZoomFor(32767, 100), 1.0f);
    // The longer side decides: 400 * 81.9175 is 32767, the largest signed 16-bit value.
    EXPECT_FLOAT_EQ(MaxZoomFor(100, 400), float(32767.0 / 400));
    // A zero side gives zoom 0 even though the other side alone would allow 3276.7.
    EXPECT_EQ(MaxZoomFor(0, 10), 0.0f);
}

}  // namespace
