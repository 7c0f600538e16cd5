// Grid geometry from survey lines: per-line fits and directions, the mean direction, bounds and centre.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

namespace {

using gridtest::AddLine;
using gridtest::AddSurvey;
using gridtest::Straight;

template <class G>
class GeometryTest : public gridtest::SurveyTest<G> {
protected:
    double AngleDegrees() const { return this->grid.angle * 180.0 / M_PI; }
    double RecordDegrees(int i) const { return this->grid.profInfo[i]->angle * 180.0 / M_PI; }
};
TYPED_TEST_SUITE(GeometryTest, gridtest::Geometries);

// The distance of an angle from a multiple of 90 degrees (a grid turned by 90 degrees is the same grid).
double OffFold(double degrees, double target)
{
    const double d = std::fmod(std::fabs(degrees - target), 90.0);
    return std::min(d, 90.0 - d);
}

TYPED_TEST(GeometryTest, OneLineSpansTheDataBox)
{
    this->Line({{1, 5}, {4, 2}, {3, 8}});
    this->grid.Initialize(0, 1);
    ASSERT_EQ(this->grid.profInfo.size(), 1u);
    const auto& r = *this->grid.profInfo[0];
    EXPECT_EQ(r.xStart, 1);
    EXPECT_EQ(r.yStart, 2);
    EXPECT_EQ(r.xEnd, 4);
    EXPECT_EQ(r.yEnd, 8);
    EXPECT_EQ(r.angle, 0.0);
    EXPECT_EQ(this->grid.angle, 0.0);
    EXPECT_EQ(this->grid.uMin, 1);
    EXPECT_EQ(this->grid.vMax, 8);
}

// Parallel lines in one direction: the direction of every record, the grid angle and whether the lines are
// taken to run along V.
TYPED_TEST(GeometryTest, LineDirectionsFoldOntoTheGridAxes)
{
    struct Case {
        double degrees, record;
        int alongV;
    } cases[] = {
        {30, 30, 0},
        {3, 3, 0},
        {85, 85, 0},
        {89.6, 0, 1},  // rounds to 90: along V, parallel to the Y axis
        {92, 2, 1},
        {95, 5, 1},
        {135, 45, 1},  // down to the right
        {170, 80, 1},
        // Slightly down to the right, within 5 degrees of the X axis: turned onto the X axis, along U.
        {177, 0, 0},
        {0, 0, 0},  // exactly horizontal: along U
    };
    for (const Case& c : cases) {
        typename TestFixture::Store store;
        AddSurvey<typename TestFixture::Store, typename TestFixture::Real>(store, c.degrees, 3, 40, 30, 5);
        TypeParam grid(&store, 20);
        grid.Initialize(0, 1);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(grid.profInfo[i]->angle * 180 / M_PI, c.record, 1e-5) << c.degrees;
        EXPECT_NEAR(grid.angle * 180 / M_PI, c.record, 1e-5) << c.degrees;
        EXPECT_EQ(grid.linesAlongV, c.alongV) << c.degrees;
    }
}

TYPED_TEST(GeometryTest, NearlyHorizontalLinesKeepTheirFittedEnds)
{
    // Down to the right, 3 degrees below the X axis (folded direction 177): the ends stay on the fitted line,
    // the start above the end.
    this->Survey(-3, 2, 40, 30, 5);
    this->grid.Initialize(0, 1);
    const auto& r = *this->grid.profInfo[0];
    EXPECT_EQ(r.angle, 0.0);
    EXPECT_EQ(this->grid.linesAlongV, 0);
    EXPECT_GT(r.yStart, r.yEnd);
    EXPECT_NEAR(r.yEnd - r.yStart, 145 * std::sin(-3 * M_PI / 180), 1e-3);
}

TYPED_TEST(GeometryTest, LinesWithOneXRunAlongVAndSpanTheirY)
{
    this->Line({{0, 10}, {0, 7}, {0, 0}});  // going down
    this->Line({{50, 0}, {50, 4}, {50, 10}});
    this->grid.Initialize(0, 1);
    const auto& r = *this->grid.profInfo[0];
    EXPECT_EQ(r.angle, 0.0);
    EXPECT_EQ(r.xStart, 0);
    EXPECT_EQ(r.yStart, 0);
    EXPECT_EQ(r.yEnd, 10);
    EXPECT_EQ(this->grid.linesAlongV, 1);
    EXPECT_EQ(this->grid.angle, 0.0);
}

// Lines on both sides of the Y axis average across the fold: 5 degrees either side gives a grid along the Y
// axis, and the side holding the greater weight decides which way it leans.
TYPED_TEST(GeometryTest, MeanDirectionAcrossTheFold)
{
    struct Case {
        int at85, at95;
        double angle;
        int alongV;
    } cases[] = {{2, 3, 1, 1}, {3, 2, 89, 0}};
    for (const Case& c : cases) {
        typename TestFixture::Store store;
        for (int k = 0; k < c.at85; ++k)
            AddLine<typename TestFixture::Store, typename TestFixture::Real>(store, Straight(100.0 * k, 0, 85, 4, 26));
        for (int k = 0; k < c.at95; ++k)
            AddLine<typename TestFixture::Store, typename TestFixture::Real>(store,
                                                                             Straight(100.0 * k + 50, 0, 95, 4, 26));
        TypeParam grid(&store, 20);
        grid.Initialize(0, 1);
        EXPECT_NEAR(grid.angle * 180 / M_PI, c.angle, 1e-3) << c.at85 << "/" << c.at95;
        EXPECT_EQ(grid.linesAlongV, c.alongV) << c.at85 << "/" << c.at95;
        // The records keep their own folded directions.
        EXPECT_NEAR(grid.profInfo[0]->angle * 180 / M_PI, 85, 1e-5);
        EXPECT_NEAR(grid.profInfo[c.at85]->angle * 180 / M_PI, 5, 1e-5);
    }
    this->Line(Straight(0, 0, 85, 4, 26));
    this->Line(Straight(50, 0, 95, 4, 26));
    this->grid.Initialize(0, 1);
    EXPECT_LT(OffFold(this->AngleDegrees(), 0), 1e-3);  // not 45

    // 80 and 5 degrees lie 15 degrees apart across the fold.
    typename TestFixture::Store other;
    AddLine<typename TestFixture::Store, typename TestFixture::Real>(other, Straight(0, 0, 80, 4, 26));
    AddLine<typename TestFixture::Store, typename TestFixture::Real>(other, Straight(0, 200, 5, 4, 26));
    TypeParam g(&other, 20);
    g.Initialize(0, 1);
    EXPECT_NEAR(g.angle * 180 / M_PI, 87.5, 1e-3);
}

// Directions on one side of the fold average exactly as weighted by length and location count.
TYPED_TEST(GeometryTest, MeanDirectionWeightsLengthAndLocations)
{
    this->Line(Straight(0, 0, 30, 100, 10));
    this->Line(Straight(0, 500, 60, 900.0 / 999, 1000));
    this->grid.Initialize(0, 1);
    EXPECT_NEAR(this->RecordDegrees(0), 30, 1e-5);
    EXPECT_NEAR(this->RecordDegrees(1), 60, 1e-5);
    double sum = 0, sumW = 0, total = 0;
    double len[2];
    const int n[2] = {10, 1000};
    for (int i = 0; i < 2; ++i) {
        const auto& r = *this->grid.profInfo[i];
        len[i] = std::hypot(double(r.xEnd) - r.xStart, double(r.yEnd) - r.yStart);
        total += len[i];
    }
    for (int i = 0; i < 2; ++i) {
        const double w = (len[i] / total) * (n[i] / 1010.0);
        sum += (i == 0 ? 30 : 60) * w;
        sumW += w;
    }
    const double tolerance = std::is_same_v<TypeParam, CDataGridding_dbl> ? 1e-9 : 2e-5;
    EXPECT_NEAR(this->grid.GetAngle(1), sum / sumW, tolerance);
    EXPECT_NEAR(this->AngleDegrees(), 59.70, 0.01);
}

TYPED_TEST(GeometryTest, FitUsesOnlyTheEndsOfLongLines)
{
    auto xy = Straight(0, 0, 30, 2, 100);
    for (int i = 20; i < 50; ++i) xy[i].second += 500;  // the middle is far off the line
    this->Line(xy);
    this->Line(Straight(0, 300, 30, 2, 100));
    this->grid.Initialize(0, 1);
    EXPECT_NEAR(this->RecordDegrees(0), 30, 1e-5);
    // With every location fitted, the middle pulls the direction away.
    this->grid.CalculateProfileInfo(60);
    EXPECT_GT(std::fabs(this->RecordDegrees(0) - 30), 5);
}

TYPED_TEST(GeometryTest, BoundsHoldEveryLocationAndTheRoundedEnds)
{
    this->Survey(30, 4, 25, 40, 3);
    this->grid.Initialize(0, 1);
    double uLo = 1e300, uHi = -1e300, vLo = 1e300, vHi = -1e300;
    for (const auto* line : this->store.profiles)
        for (int i = 0; i < line->count; ++i) {
            typename TestFixture::Real u, v;
            this->grid.CalcRotation(line->GetX(i), line->GetY(i), u, v);
            uLo = std::min<double>(uLo, u), uHi = std::max<double>(uHi, u);
            vLo = std::min<double>(vLo, v), vHi = std::max<double>(vHi, v);
        }
    EXPECT_LE(this->grid.uMin, uLo);
    EXPECT_GE(this->grid.uMax, uHi);
    EXPECT_LE(this->grid.vMin, vLo);
    EXPECT_GE(this->grid.vMax, vHi);
    EXPECT_LE(this->grid.uMin, this->grid.profInfo[0]->uStart);
}

TYPED_TEST(GeometryTest, InitializeWithSwappedCoordinates)
{
    this->Survey(30, 3, 25, 40, 3);
    this->grid.Initialize(1, 0);
    // Fitted with X and Y in their stored roles...
    EXPECT_NEAR(this->AngleDegrees(), 30, 1e-5);
    // ...then bounded and centred with the two swapped.
    EXPECT_EQ(this->grid.xIndex, 1);
    EXPECT_EQ(this->grid.yIndex, 0);
    for (const auto* line : this->store.profiles)
        for (int i = 0; i < line->count; ++i) {
            typename TestFixture::Real u, v;
            this->grid.CalcRotation(line->GetY(i), line->GetX(i), u, v);
            EXPECT_LE(this->grid.uMin, u);
            EXPECT_GE(this->grid.vMax, v);
        }
    typename TestFixture::Real lo, hi;
    this->store.GetMinMaxCoord(1, lo, hi);
    EXPECT_NEAR(this->grid.GetXCenter(), (lo + hi) / 2, 1.0);
}

TYPED_TEST(GeometryTest, CentreOfTheData)
{
    this->Line({{1, 10}, {4, 13}});
    this->grid.Initialize(0, 1);
    // The double-precision grid centres on a whole number, the single-precision one exactly.
    const double expected = std::is_same_v<TypeParam, CDataGridding_dbl> ? 2.0 : 2.5;
    EXPECT_EQ(this->grid.GetXCenter(), expected);
    EXPECT_EQ(this->grid.GetYCenter(), expected + 9);
    typename TestFixture::Real u, v;
    this->grid.CalcRotation(this->grid.GetXCenter(), this->grid.GetYCenter(), u, v);
    EXPECT_EQ(this->grid.GetUCenter(), u);
    EXPECT_EQ(this->grid.GetVCenter(), v);
}

TYPED_TEST(GeometryTest, RotationAndItsInverse)
{
    this->grid.angle = 30 * M_PI / 180;
    typename TestFixture::Real u, v, x, y;
    this->grid.CalcRotation(2, 0, u, v);
    EXPECT_NEAR(u, 2 * std::cos(M_PI / 6), 1e-6);
    EXPECT_NEAR(v, -1.0, 1e-6);
    this->grid.CalcDeRotation(x, y, u, v);
    EXPECT_NEAR(x, 2, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
}

TYPED_TEST(GeometryTest, SmallHelpers)
{
    using Real = typename TestFixture::Real;
    auto& g = this->grid;
    const struct {
        Real in, out;
    } rounds[] = {{2.5, 3}, {-2.5, -3}, {2.49f, 2}, {0.5, 1}, {-0.3f, 0}};
    for (const auto& c : rounds) EXPECT_EQ(g.RoundOff(c.in), c.out) << c.in;
    EXPECT_TRUE(std::signbit(g.RoundOff(Real(-0.3))));

    Real steady[] = {1, Real(1.005), Real(1.01)};
    Real jump[] = {1, Real(1.005), Real(1.03), Real(1.03)};
    EXPECT_EQ(g.IsXEqual(0, nullptr), 1);
    EXPECT_EQ(g.IsXEqual(1, jump), 1);
    EXPECT_EQ(g.IsXEqual(3, steady), 1);
    EXPECT_EQ(g.IsXEqual(4, jump), 0);

    this->Line({{0, 0}, {1, 1}, {2, 2}});
    this->Line({{0, 5}, {1, 6}});
    g.Initialize(0, 1);
    Real value = 42;
    g.GetLocInfo(3, 0, 0, value);  // no such coordinate
    EXPECT_EQ(value, 42);
    g.GetLocInfo(1, 0, 2, value);
    EXPECT_EQ(value, 2);
    g.GetLocInfo(1, 0, 3, value);
    EXPECT_EQ(value, Real(1e30));
    value = 42;
    g.GetLocInfo(1, -1, 0, value);
    EXPECT_EQ(value, Real(1e30));
    EXPECT_NEAR(g.GetProfAngle(0, 1), 45, 1e-4);
    EXPECT_EQ(g.GetProfAngle(2, 1), Real(1e30));
    EXPECT_EQ(g.GetProfAngle(-1, 0), Real(1e30));
    EXPECT_EQ(g.CalculDistBtwLines(-1, 0), 0);
    EXPECT_EQ(g.CalculDistBtwLines(0, 2), 0);
    EXPECT_NEAR(g.CalculDistBtwLines(0, 1), 5 / std::sqrt(2.0), 1e-5);
    g.SetCoordinates(0, 3);  // no such coordinate: refused
    EXPECT_EQ(g.yIndex, 1);
}

TEST(GeometryDouble, AutoAdjustExtremesRoundsOutward)
{
    CProfileGeometry_dbl store;
    CDataGridding_dbl g(&store, 20);
    const struct {
        double lo, hi, outLo, outHi;
    } cases[] = {{2.34, 2.71, 2.3, 2.8},
                 {-3.5, 7.2, -4, 8},
                 {0.5, 0.5000001, 0.5, 0.5000001},
                 {0.012, 0.0171, 0.012, 0.018}};
    for (const auto& c : cases) {
        double lo = c.lo, hi = c.hi;
        g.AutoAdjustExtremes(lo, hi);
        EXPECT_NEAR(lo, c.outLo, 1e-12) << c.lo;
        EXPECT_NEAR(hi, c.outHi, 1e-12) << c.hi;
    }
}

TYPED_TEST(GeometryTest, DegenerateStoresGiveAFiniteGeometry)
{
    using Real = typename TestFixture::Real;
    const auto finite = [](const TypeParam& g) {
        for (Real v : {g.uMin, g.uMax, g.vMin, g.vMax, g.deltaX, g.deltaY, g.xCenter, g.yCenter})
            if (!std::isfinite(v)) return false;
        return std::isfinite(g.angle) && g.nU >= 2 && g.nV >= 2;
    };
    {
        typename TestFixture::Store empty;
        TypeParam g(&empty, 20);
        g.Initialize(0, 1);
        g.AutoCalculGridCell();
        EXPECT_TRUE(finite(g));
    }
    {
        typename TestFixture::Store store;
        AddLine<typename TestFixture::Store, Real>(store, {});
        AddLine<typename TestFixture::Store, Real>(store, {{3, 4}, {5, 6}});
        TypeParam g(&store, 0);  // no fit end count: every location is fitted
        g.Initialize(0, 1);
        g.AutoCalculGridCell();
        EXPECT_TRUE(finite(g));
        EXPECT_NEAR(g.profInfo[1]->angle * 180 / M_PI, 45, 1e-4);
        EXPECT_GT(g.uMin, 3);  // the empty line takes no part in the bounds
    }
}

}  // namespace
