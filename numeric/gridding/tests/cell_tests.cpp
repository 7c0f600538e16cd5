// Cell sizes from the survey spacing, node counts and the editing operations of the grid dialogs.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

namespace {

using gridtest::AddLine;
using gridtest::AddSurvey;
using gridtest::Straight;

// Makes the protected RoundDelta public so that the tests can call it directly, and keeps the
// constructors of the geometry under test.
template <class G>
struct Exposed : G {
    using G::G;
    using G::RoundDelta;
};

// Runs each typed test on every geometry in the Geometries list, with a grid whose RoundDelta can
// be called.
template <class G>
class CellTest : public gridtest::SurveyTest<G, Exposed<G>> {
protected:
    using Real = typename gridtest::Kit<G>::Real;
    using Store = typename gridtest::Kit<G>::Store;
    // Lines of one X each (along V), `count` locations `step` apart.
    void VerticalSurvey(int lines, double spacing, int count, double step)
    {
        for (int k = 0; k < lines; ++k) {
            std::vector<std::pair<double, double>> xy;
            for (int i = 0; i < count; ++i) xy.emplace_back(k * spacing, i * step);
            AddLine<Store, Real>(this->store, xy);
        }
    }
    // Changes the U bounds alone. The V bounds are handed back relative to the centre, as
    // SetLocalGridBounds expects, so they keep their place.
    void Local(Real lo, Real hi)
    {
        auto& g = this->grid;
        g.SetLocalGridBounds(lo, hi, g.vMin - g.vCenter, g.vMax - g.vCenter);
    }
};
TYPED_TEST_SUITE(CellTest, gridtest::Geometries);

// Location and line spacing become the cell sizes along and across the lines, whichever grid axis runs
// along them.
TYPED_TEST(CellTest, CellSizesFollowTheSurveySpacing)
{
    // The third case is for double precision only, because single precision rounds to hundredths.
    // There 0.9 is halved to 0.45 and cut to its first digit, 0.4, while 0.37 is halved to 0.185
    // and cut to 0.1.
    const bool single = std::is_same_v<TypeParam, CDataGridding>;
    struct Case {
        double step, spacing, along, across;
        bool singleToo;
    } cases[] = {
        {10, 100, 12.5, 50, true},  // 10 stays, 100 halved, then 10 raised to a quarter of 50
        {30, 100, 15, 50, true},  // both halved
        {0.37, 0.9, 0.1, 0.4, false},
    };
    for (const Case& c : cases) {
        if (single && !c.singleToo) continue;
        for (bool vertical : {false, true}) {
            // The grid is built on a store that is still empty. That works because the lines are
            // read by Initialize, which therefore has to come after the last line is added.
            typename TestFixture::Store store;
            Exposed<TypeParam> g(&store, 20);
            if (vertical) {
                for (int k = 0; k < 4; ++k) {
                    std::vector<std::pair<double, double>> xy;
                    for (int i = 0; i < 11; ++i) xy.emplace_back(k * c.spacing, i * c.step);
                    AddLine<typename TestFixture::Store, typename TestFixture::Real>(store, xy);
                }
            } else {
                AddSurvey<typename TestFixture::Store, typename TestFixture::Real>(store, 1, 4, c.spacing, 11, c.step);
            }
            g.Initialize(0, 1);
            g.AutoCalculGridCell();
            // The tolerance scales with the spacing, since single-precision coordinates carry only
            // about seven digits.
            EXPECT_NEAR(g.GetAverDistBtwLocs(), c.step, 1e-5 * c.step);
            EXPECT_NEAR(g.GetAverDistBtwLines(), c.spacing, 1e-5 * c.spacing);
            EXPECT_EQ(g.linesAlongV, vertical ? 1 : 0);
            // The cell size along the lines is deltaY when they run along V and deltaX otherwise,
            // so one pair of expected numbers serves both orientations.
            const double along = vertical ? g.GetDeltaY() : g.GetDeltaX();
            const double across = vertical ? g.GetDeltaX() : g.GetDeltaY();
            EXPECT_NEAR(along, c.along, 1e-6) << c.step << " " << vertical;
            EXPECT_NEAR(across, c.across, 1e-6) << c.spacing << " " << vertical;
            EXPECT_EQ(g.keepingDeltaXConst, 0);
            EXPECT_EQ(g.keepingDeltaYConst, 0);
        }
    }
}

// With cells of 10 starting at 0, an upper bound of 96 is 9.6 cells and becomes 10 cells, 11
// nodes, ending at 100. 95 is exactly 9.5 cells and goes down to 9, ending at 90. 14 is 1.4 cells
// and leaves one cell, the least a grid may have with its two nodes.
TEST(CellDouble, NodeCountsEndWithinHalfACellOfTheUpperBound)
{
    const struct {
        double hi, end;
        int count;
    } cases[] = {{96, 100, 11}, {95, 90, 10}, {14, 10, 2}};
    for (const auto& c : cases) {
        CProfileGeometry_dbl store;
        AddSurvey<CProfileGeometry_dbl, double>(store, 1, 4, 80, 11, 10);  // cells of 10 and 40
        CDataGridding_dbl g(&store, 20);
        g.Initialize(0, 1);
        // The bounds are set by hand between the two calls: Initialize would overwrite them if it
        // came later, and AutoCalculGridCell works from them. Only the upper bound may then move.
        g.uMin = 0;
        g.uMax = c.hi;
        const double vMin = g.vMin;
        g.AutoCalculGridCell();
        EXPECT_DOUBLE_EQ(g.GetDeltaX(), 10);
        EXPECT_DOUBLE_EQ(g.GetDeltaY(), 40);
        EXPECT_EQ(g.uMin, 0);
        EXPECT_DOUBLE_EQ(g.uMax, c.end) << c.hi;
        EXPECT_EQ(g.GetNU(), c.count) << c.hi;
        EXPECT_EQ(g.vMin, vMin);
    }
}

// Here both ends move, unlike in double precision. The range 0 to 95 holds 7 whole cells of 12.5,
// which is 87.5; the 7.5 left over is split into 3.75 at each end, giving 3.75 to 91.25 with 8
// nodes.
TEST(CellSingle, SizesAreAppliedWithTrimmedBounds)
{
    CProfileGeometry store;
    AddSurvey<CProfileGeometry, float>(store, 1, 4, 100, 11, 10);
    CDataGridding g(&store, 20);
    g.Initialize(0, 1);
    g.uMin = 0;
    g.uMax = 95;
    g.AutoCalculGridCell();
    EXPECT_FLOAT_EQ(g.GetDeltaX(), 12.5f);
    EXPECT_FLOAT_EQ(g.GetDeltaY(), 50.0f);
    EXPECT_EQ(g.GetNU(), 8);
    EXPECT_FLOAT_EQ(g.uMin, 3.75f);
    EXPECT_FLOAT_EQ(g.uMax, 91.25f);
    // Automatic sizing leaves the grid in node-count mode, although a SetDeltaX call by the user
    // switches to cell-size mode.
    EXPECT_EQ(g.keepingDeltaXConst, 0);
}

// From 1 upward both precisions go to the nearest quarter: 1.13 is 4.52 quarters, so 5 of them,
// 1.25. Below 1 the double rule cuts to the first significant digit, 0.375 to 0.3, while the
// single rule rounds to hundredths, 0.375 to 0.38.
TYPED_TEST(CellTest, RoundDeltaTidiesSizes)
{
    using Real = typename TestFixture::Real;
    const bool single = std::is_same_v<TypeParam, CDataGridding>;
    struct Case {
        double in, dbl, sgl;
    } cases[] = {
        {12.5, 12.5, 12.5},
        {1.9, 2, 2},
        {1.13, 1.25, 1.25},
        {7.1, 7, 7},
        {1.0, 1.0, 1.0},
        {0.37, 0.3, 0.37},
        {0.374, 0.3, 0.37},
        {0.375, 0.3, 0.38},
        {0.052, 0.05, 0.05},
        {0.0051, 0.005, 0.01},
        // Below half a hundredth the single-precision rule keeps the first significant digit too.
        {0.0037, 0.003, 0.003},
        {0.00049, 0.0004, 0.0004},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(this->grid.RoundDelta(static_cast<Real>(c.in)), single ? c.sgl : c.dbl, 1e-7) << c.in;
    // Zero and NaN come back as they are, so a caller can still recognise a size that could not be
    // measured.
    EXPECT_EQ(this->grid.RoundDelta(0), 0);
    EXPECT_TRUE(std::isnan(this->grid.RoundDelta(std::numeric_limits<Real>::quiet_NaN())));
}

// A survey in degrees: sizes far below a hundredth are kept, not rounded to nothing.
TYPED_TEST(CellTest, SurveyInDegreesGetsCells)
{
    // Both spacings are powers of two, so the coordinates are exact even as floats. The line
    // spacing 0.0039 is halved to 0.00195 and cut to 0.001; the location spacing 0.000488 is cut
    // to 0.0004.
    this->VerticalSurvey(5, 1.0 / 256, 8, 1.0 / 2048);
    this->grid.Initialize(0, 1);
    this->grid.AutoCalculGridCell();
    EXPECT_NEAR(this->grid.GetDeltaX(), 0.001, 1e-9);
    EXPECT_NEAR(this->grid.GetDeltaY(), 0.0004, 1e-9);
    EXPECT_GE(this->grid.GetNU(), 2);
    EXPECT_GE(this->grid.GetNV(), 2);
}

// Spacings that cannot be measured (stations of one reading, repeated readings at one spot) never turn into
// a NaN geometry.
TYPED_TEST(CellTest, UnmeasurableSpacingsAreGuarded)
{
    using Real = typename TestFixture::Real;
    using Store = typename TestFixture::Store;
    // An expected size of 0 means that the value is not fixed: the size need only be positive,
    // with finite bounds and at least two nodes per axis.
    const auto check = [](Store& store, double expectX, double expectY) {
        Exposed<TypeParam> g(&store, 20);
        g.Initialize(0, 1);
        g.AutoCalculGridCell();
        OutputGrid out{};
        g.GetGridInOutputStruct(&out, 1);
        for (float v : {out.uMin, out.uMax, out.vMin, out.vMax, out.xCenter, out.yCenter, out.angle})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_GT(g.GetDeltaX(), 0);
        EXPECT_GT(g.GetDeltaY(), 0);
        EXPECT_GE(out.nU, 2);
        EXPECT_GE(out.nV, 2);
        if (expectX > 0) {
            EXPECT_NEAR(g.GetDeltaX(), expectX, 1e-6);
        }
        if (expectY > 0) {
            EXPECT_NEAR(g.GetDeltaY(), expectY, 1e-6);
        }
    };
    {
        // Single readings on vertical lines 100 apart: the line spacing serves for both axes (halved).
        Store store;
        for (int k = 0; k < 4; ++k) AddLine<Store, Real>(store, {{100.0 * k, 0}});
        check(store, 50, 50);
    }
    {
        // Repeated readings at one spot on each line, lines 20 apart.
        Store store;
        for (int k = 0; k < 4; ++k) AddLine<Store, Real>(store, {{20.0 * k, 5}, {20.0 * k, 5}, {20.0 * k, 5}});
        check(store, 10, 10);
    }
    {
        // Everything at one spot.
        Store store;
        // Neither spacing can be measured here, since both are 0, so only the general guarantees
        // are checked.
        for (int k = 0; k < 3; ++k) AddLine<Store, Real>(store, {{7, 7}, {7, 7}});
        check(store, 0, 0);
    }
    {
        Store store;
        AddLine<Store, Real>(store, {{7, 7}});
        check(store, 0, 0);
    }
}

TYPED_TEST(CellTest, CellSizeAndNodeCountEditing)
{
    using Real = typename TestFixture::Real;
    auto& g = this->grid;
    // No line is loaded and Initialize is not called, so the bounds are set directly and the
    // centre stays at 0. A width of 100 holds 3 cells of 30; the remaining 10 is split evenly,
    // giving 5 to 95 with 4 nodes.
    g.uMin = 0, g.uMax = 100, g.vMin = 0, g.vMax = 50;
    g.SetDeltaX(30);
    EXPECT_EQ(g.GetNU(), 4);
    EXPECT_EQ(g.uMin, 5);
    EXPECT_EQ(g.uMax, 95);
    EXPECT_EQ(g.keepingDeltaXConst, 1);

    g.uMin = 0, g.uMax = 100;
    // The size is limited to the width of the grid, which leaves a single cell and so two nodes.
    g.SetDeltaX(200);  // wider than the grid
    EXPECT_EQ(g.GetDeltaX(), 100);
    EXPECT_EQ(g.GetNU(), 2);
    EXPECT_EQ(g.uMin, 0);
    EXPECT_EQ(g.uMax, 100);

    // Refused: nothing changes.
    for (Real bad : {Real(0), Real(-3), std::numeric_limits<Real>::quiet_NaN()}) {
        // NaN has to be refused as well, and a plain test for d <= 0 would let it through.
        g.SetDeltaX(bad);
        g.SetDeltaY(bad);
        g.SetUniGrid(bad);
        EXPECT_EQ(g.GetDeltaX(), 100);
        EXPECT_EQ(g.GetNU(), 2);
    }
    for (int bad : {1, 0, -4}) {
        g.SetNU(bad);
        g.SetNV(bad);
        EXPECT_EQ(g.GetNU(), 2);
        // The V axis still has its initial 100 nodes, because every edit of it so far was refused.
        EXPECT_EQ(g.GetNV(), 100);
        EXPECT_EQ(g.keepingDeltaXConst, 1);
    }

    // Node-count mode: new bounds are divided into the same number of cells.
    g.SetNU(11);
    EXPECT_EQ(g.keepingDeltaXConst, 0);
    EXPECT_EQ(g.GetDeltaX(), 10);
    this->Local(-40, 60);  // centre at 0
    EXPECT_EQ(g.GetNU(), 11);
    EXPECT_EQ(g.GetDeltaX(), 10);
    // The 10 cells are kept and stretched over the new width: 50 / 10 gives 5.
    this->Local(0, 50);
    EXPECT_EQ(g.GetDeltaX(), 5);

    // Cell-size mode: new bounds are trimmed to whole cells.
    g.SetDeltaX(10);
    // 95 holds 9 whole cells of 10, and the 5 left over is shared as 2.5 at each end.
    this->Local(0, 95);
    EXPECT_EQ(g.GetNU(), 10);
    EXPECT_EQ(g.uMin, 2.5);
    EXPECT_EQ(g.uMax, 92.5);
}

TYPED_TEST(CellTest, GeneralAngleSelectsTheDominantLines)
{
    using Real = typename TestFixture::Real;
    using Store = typename TestFixture::Store;
    {
        Store store;
        AddLine<Store, Real>(store, Straight(0, 0, 10, 5, 20));
        AddLine<Store, Real>(store, Straight(0, 100, 12, 5, 20));
        AddLine<Store, Real>(store, Straight(0, 200, 40, 5, 20));
        TypeParam g(&store, 20);
        g.Initialize(0, 1);
        // The caller supplies the buffer, with room for one entry per line. The selected line
        // indices are written to it in store order.
        int selected[3] = {-1, -1, -1};
        int* order = selected;
        int count = 0;
        // The bin of 10 wins with 2; widened in steps of 5 until at 35 degrees all three fall in it.
        EXPECT_NEAR(g.CalculateGeneralAngle(order, count), 10, 1e-4);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(selected[0], 0);
        EXPECT_EQ(selected[2], 2);
    }
    {
        // The directions are 40 degrees apart, too far for the widening to join them. Each bin
        // holds one line, and the first line wins the tie.
        Store store;
        AddLine<Store, Real>(store, Straight(0, 0, 10, 5, 20));
        AddLine<Store, Real>(store, Straight(0, 100, 50, 7, 20));
        TypeParam g(&store, 20);
        g.Initialize(0, 1);
        int selected[2] = {-1, -1};
        int* order = selected;
        int count = 0;
        EXPECT_NEAR(g.CalculateGeneralAngle(order, count), 10, 1e-4);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(selected[0], 0);
        g.AutoCalculGridCell();
        // One selected line has no neighbour to measure a line spacing from, so the location
        // spacing stands in for it. The value is 5, from the selected line alone; the other line's
        // 7 is not averaged in.
        EXPECT_EQ(g.GetAverDistBtwLines(), g.GetAverDistBtwLocs());
        EXPECT_NEAR(g.GetAverDistBtwLocs(), 5, 1e-5);
    }
}

TYPED_TEST(CellTest, DistanceFromPointToLine)
{
    auto& g = this->grid;
    // The shortcut measures from the first end point, 7 - 2. The true perpendicular distance is
    // about 4.998, which this comparison would reject.
    EXPECT_FLOAT_EQ(g.GetDistanceFrmPointToLine(2, 0, 2.005f, 9, 7, 3), 5);  // near vertical: X difference
    EXPECT_FLOAT_EQ(g.GetDistanceFrmPointToLine(0, 1, 9, 1.005f, 4, -2), 3);  // near horizontal: Y difference
    EXPECT_NEAR(g.GetDistanceFrmPointToLine(0, 0, 4, 4, 0, 4), std::sqrt(8.0), 1e-5);
}

TYPED_TEST(CellTest, OutputRecordBothWays)
{
    using Real = typename TestFixture::Real;
    this->Survey(30, 4, 50, 30, 5);
    auto& g = this->grid;
    g.Initialize(0, 1);
    g.AutoCalculGridCell();
    OutputGrid out{};
    g.GetGridInOutputStruct(&out, 1);
    Real uLo, uHi, vLo, vHi;
    g.GetLocalGridBounds(uLo, uHi, vLo, vHi);
    // The record holds floats, so the double-precision values must be narrowed in the same way
    // before an exact comparison.
    EXPECT_EQ(out.uMin, static_cast<float>(uLo));
    EXPECT_EQ(out.vMax, static_cast<float>(vHi));
    EXPECT_EQ(out.xCenter, static_cast<float>(g.GetXCenter()));
    EXPECT_NEAR(out.angle, 30, 1e-4);
    EXPECT_EQ(out.nU, g.GetNU());
    g.GetGridInOutputStruct(&out, 0);
    EXPECT_NEAR(out.angle, 30 * M_PI / 180, 1e-6);

    // 31 nodes make 30 cells over a U width of 300, and 11 nodes make 10 cells over a V width of
    // 100, so both cell sizes are 10. The bounds are relative to the centre.
    OutputGrid in{-100, 200, -50, 50, 1000, 2000, 45, 31, 11};
    g.GetGridFromOutputStruct(&in, 1);
    EXPECT_NEAR(g.GetAngle(1), 45, 1e-5);
    EXPECT_EQ(g.GetXCenter(), 1000);
    EXPECT_EQ(g.GetNU(), 31);
    EXPECT_NEAR(g.GetDeltaX(), 10, 1e-3);
    EXPECT_NEAR(g.GetDeltaY(), 10, 1e-3);
    EXPECT_NEAR(g.uMin - g.GetUCenter(), -100, 1e-3);
    // A record with fewer than two nodes on an axis is refused.
    OutputGrid bad = in;
    // The angle is changed too, so that a record applied in part before being refused would show
    // up as 10 instead of 45.
    bad.nV = 1;
    bad.angle = 10;
    g.GetGridFromOutputStruct(&bad, 1);
    EXPECT_NEAR(g.GetAngle(1), 45, 1e-5);
    EXPECT_EQ(g.GetNV(), 11);
}

TYPED_TEST(CellTest, AngleAndCentreKeepTheLocalBounds)
{
    using Real = typename TestFixture::Real;
    this->Survey(20, 4, 50, 30, 5);
    auto& g = this->grid;
    g.Initialize(0, 1);
    g.AutoCalculGridCell();
    Real a[4], b[4];
    g.GetLocalGridBounds(a[0], a[1], a[2], a[3]);
    // Moving the centre carries the absolute bounds along with it, which is why the local ones are
    // compared.
    g.SetCenter(500, 600);
    g.GetLocalGridBounds(b[0], b[1], b[2], b[3]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], 1e-3);
    EXPECT_EQ(g.GetXCenter(), 500);
    const int nU = g.GetNU();
    // Turning the grid works out the centre again from the data, so a centre set earlier is lost.
    // To keep one, call SetCenter after SetAngle.
    g.SetAngle(35, 1);
    EXPECT_NEAR(g.GetAngle(1), 35, 1e-4);
    g.GetLocalGridBounds(b[0], b[1], b[2], b[3]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], 1e-3);
    EXPECT_EQ(g.GetNU(), nU);
    EXPECT_NE(g.GetXCenter(), 500);  // back at the middle of the data
}

TEST(CellPrecision, DegreesConvertWithEachClassesPi)
{
    CProfileGeometry_dbl sd;
    CProfileGeometry ss;
    CDataGridding_dbl d(&sd, 20);
    CDataGridding s(&ss, 20);
    d.SetAngle(90, 1);
    s.SetAngle(90, 1);
    // The comparison is exact, so the factors must be multiplied in this same order. The
    // single-precision class widens the float pi to double, which makes the two angles differ
    // slightly.
    EXPECT_EQ(d.angle, 90 * 3.14159265 * 0.005555555555555556);
    EXPECT_EQ(s.angle, 90 * static_cast<double>(3.1415927f) * 0.005555555555555556);
}

}  // namespace
