// Grid corners and extremes, clipping of the lines against the grid, assignment.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

namespace {

using gridtest::AddLine;

template <class G>
class CornerTest : public gridtest::SurveyTest<G> {
protected:
    // An unrotated grid 0..10 by 0..10 centred at (5, 5), 11 nodes each way, over the given lines.
    void Square(const std::vector<std::vector<std::pair<double, double>>>& lines)
    {
        for (const auto& xy : lines) this->Line(xy);
        auto& grid = this->grid;
        grid.Initialize(0, 1);
        grid.angle = 0;
        grid.uMin = 0, grid.uMax = 10, grid.vMin = 0, grid.vMax = 10;
        grid.nU = grid.nV = 11;
        grid.CalculateDeltaU();
        grid.CalculateDeltaV();
        grid.xCenter = 5, grid.yCenter = 5;
        grid.ReCalculateUVCenter();
        grid.ReCalculateUVEnd();
    }
};
TYPED_TEST_SUITE(CornerTest, gridtest::Geometries);

std::vector<std::pair<double, double>> Row(double x0, double x1, double y, int n)
{
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < n; ++i) xy.emplace_back(x0 + (x1 - x0) * i / (n - 1), y);
    return xy;
}

TYPED_TEST(CornerTest, CornersAndExtremes)
{
    this->Square({Row(1, 9, 5, 5)});
    auto& g = this->grid;
    int a, b, c, d;
    g.GetMinMaxPointIndex(a, b, c, d);
    EXPECT_EQ(a, 0);  // ties keep the lower number
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 1);

    g.SetXYGridExtreme(12, 1);  // the corner with the largest X moves to X = 12
    EXPECT_EQ(g.uMax, 12);
    EXPECT_EQ(g.vMax, 10);
    EXPECT_EQ(g.uMin, 0);
    EXPECT_EQ(g.vMin, 0);
    EXPECT_EQ(g.GetNU(), 11);
    g.SetXYGridExtreme(99, 7);  // no such extreme
    EXPECT_EQ(g.uMax, 12);

    g.uMax = 3, g.vMax = 4;
    EXPECT_FLOAT_EQ(g.GetRealDistance(0, 2), 5);
    EXPECT_EQ(g.GetRealDistance(1, 1), 0);
    EXPECT_EQ(g.GetRealDistance(0, 4), 0);
    EXPECT_EQ(g.GetRealDistance(-1, 2), 0);
    EXPECT_FLOAT_EQ(g.GetDistance(0, 3, 0, 4), 5);

    // Turned by 90 degrees: corner (uMin, vMin) = (0, 0), (uMax, vMax) = (3, 4) becomes (-4, 3).
    g.angle = M_PI / 2;
    g.CalculateRealGridBound();
    EXPECT_NEAR(g.corners[2][0], -4, 1e-6);
    EXPECT_NEAR(g.corners[2][1], 3, 1e-6);
    typename TestFixture::Real x0, x1, y0, y1;
    g.GetXYGridExtreme(x0, x1, y0, y1);
    EXPECT_NEAR(x0, -4, 1e-6);
    EXPECT_NEAR(x1, 0, 1e-6);
    EXPECT_NEAR(y0, 0, 1e-6);
    EXPECT_NEAR(y1, 3, 1e-6);
    EXPECT_FLOAT_EQ(g.GetRealDistance(0, 2), 5);
}

TYPED_TEST(CornerTest, SegmentIntersections)
{
    using Real = typename TestFixture::Real;
    auto& g = this->grid;
    int found = 7;
    Real x = 0, y = 0;
    g.Find_Intersection(0, 0, 0, 10, -5, 5, 5, 5, found, x, y);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 5);
    g.Find_Intersection(0, 0, 4, 4, 0, 4, 4, 0, found, x, y);
    EXPECT_EQ(found, 1);
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_FLOAT_EQ(y, 2);
    const struct {
        Real s[8];
    } none[] = {
        {{0, 0, 4, 4, 2, 2, 6, 6}},  // on one straight line, overlapping
        {{0, 0, 0, 4, 1, 0, 1, 4}},  // both vertical
        {{0, 0, 4, 0, 0, 1, 4, 1}},  // parallel
        {{0, 0, 1, 1, 3, 0, 3, 9}},  // the lines meet beyond the first segment
    };
    for (const auto& c : none) {
        g.Find_Intersection(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7], found, x, y);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(x, Real(1e30));
        EXPECT_EQ(y, Real(1e30));
    }
}

TYPED_TEST(CornerTest, LinesClippedToTheGrid)
{
    this->Square({Row(-5, 5, 5, 11), Row(2, 8, 3, 4), Row(20, 30, 5, 3), Row(-5, 15, 7, 21)});
    auto& g = this->grid;
    g.AdjustProfileToGrid();
    const auto& entering = *g.profInfo[0];
    EXPECT_EQ(entering.edgeCrossed[0], 1);
    EXPECT_EQ(entering.edgeCrossed[1] + entering.edgeCrossed[2] + entering.edgeCrossed[3], 0);
    EXPECT_EQ(entering.crossing[0][0], 0);
    EXPECT_EQ(entering.crossing[0][1], 5);
    int first, last;
    EXPECT_EQ(g.GetProfileSegmentInfo(0, first, last), 2);
    EXPECT_EQ(first, 4);  // the last location still outside, at x = -1
    EXPECT_EQ(last, 10);
    EXPECT_EQ(g.GetProfileSegmentInfo(1, first, last), 1);  // wholly on the grid
    EXPECT_EQ(first, -1);
    EXPECT_EQ(g.GetProfileSegmentInfo(2, first, last), 0);  // wholly off it
    EXPECT_EQ(g.GetProfileSegmentInfo(3, first, last), 2);  // through it: last outside at x = -1, last inside at x = 9
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 14);
    EXPECT_EQ(g.GetProfileSegmentInfo(4, first, last), -1);
    EXPECT_EQ(g.GetProfileSegmentInfo(-1, first, last), -1);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    g.TakePartOfProfile(9, g.profInfo[0]);  // no such line: nothing happens
    EXPECT_EQ(g.profInfo[0]->firstLoc, 4);
}

TYPED_TEST(CornerTest, AssignmentReplacesTheRecords)
{
    using Store = typename TestFixture::Store;
    using Real = typename TestFixture::Real;
    this->Square({Row(1, 9, 2, 5), Row(1, 9, 6, 5), Row(1, 9, 8, 5)});
    Store other;
    AddLine<Store, Real>(other, Row(0, 50, 0, 6));
    AddLine<Store, Real>(other, Row(0, 50, 20, 6));
    TypeParam target(&other, 5);
    target.Initialize(0, 1);
    ASSERT_EQ(target.profInfo.size(), 2u);
    target = this->grid;
    target = this->grid;
    EXPECT_EQ(target.profInfo.size(), 3u);
    EXPECT_EQ(target.lines, &other);  // keeps its own line store
    EXPECT_EQ(target.fitEndCount, 20);
    EXPECT_EQ(target.uMax, 10);
    EXPECT_EQ(target.GetXCenter(), 5);
    EXPECT_EQ(target.profInfo[1]->yStart, this->grid.profInfo[1]->yStart);
    EXPECT_NE(target.profInfo[1], this->grid.profInfo[1]);
    target = target;
    EXPECT_EQ(target.profInfo.size(), 3u);
}

}  // namespace
