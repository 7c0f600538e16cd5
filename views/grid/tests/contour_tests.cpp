// The contours of the grid view: levels, the vertex order of a triangle, its segments and bands, the labels, and
// whole grids traced in the program's view (a plane, band areas, bad grids, GDAL's contours of the same grid).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "grid_test_util.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"

using namespace kvgridtest;

namespace {

// The view of a 400 x 300 map without margins over a survey of 0..390 x 0..290, nodes every spacing world
// units from the origin, so that world unit = device pixel.
struct ContourRun : MapRun {
    ContourRun() : MapRun(surveyFile("three.kvt", threeLines()), 400, 300)
    {
        if (!view) return;
        std::fill(std::begin(view->m_margins.map), std::end(view->m_margins.map), 0);
        view->m_lines.show = view->m_axes.show = view->m_show.currentLocation = FALSE;
        doc->SetXRange(0, 400);
        doc->SetYRange(0, 300);
        doc->ComputeAxisFrame();
        Paint();
    }
    CContourMap& C() { return *view->m_pContour; }
    // The document's display range and its classes.
    void Range(double min, double max)
    {
        doc->m_dValueMin = min;
        doc->m_dValueMax = max;
        doc->ComputeNodeClasses(min, max, 0);
    }
    // The contour object set to fill bands at these levels over the display range min..max.
    CContourMap& Bands(double min, double max, std::vector<double> levels)
    {
        Range(min, max);
        C().m_bFilled = TRUE;
        C().m_levels = std::move(levels);
        return C();
    }
    // A grid whose values are a function of the nodes' device positions.
    void Grid(int nU, int nV, double spacing, const std::function<double(double, double)>& f)
    {
        Install(*doc, MakeGrid(nU, nV, 0, 0, spacing, spacing, 0, [&](int i, int j) {
            return f(view->WorldToDeviceX(i * spacing), view->WorldToDeviceY(j * spacing));
        }));
        double zmin = 0, zmax = 0;
        doc->GetNodeValueRange(zmin, zmax);
        Range(zmin, zmax);
    }
};

// The area of a convex set of points: the fan of its points ordered by angle about their centroid.
double hullArea(std::vector<std::pair<double, double>> p)
{
    if (p.size() < 3) return 0;
    double mx = 0, my = 0;
    for (const auto& q : p) {
        mx += q.first / p.size();
        my += q.second / p.size();
    }
    std::sort(p.begin(), p.end(), [&](const auto& a, const auto& b) {
        return std::atan2(a.second - my, a.first - mx) < std::atan2(b.second - my, b.first - mx);
    });
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& u = p[i];
        const auto& w = p[(i + 1) % p.size()];
        a += u.first * w.second - w.first * u.second;
    }
    return std::fabs(a) / 2;
}

// The areas of the last triangle's bands added up.
double bandsArea(const CContourMap& c)
{
    double sum = 0;
    for (const ContourBand& b : c.m_bands) {
        std::vector<std::pair<double, double>> p;
        for (int k = 0; k < b.count; ++k) p.emplace_back(b.x[k], b.y[k]);
        sum += hullArea(p);
    }
    return sum;
}

// A context that draws nothing and keeps what it is given.
struct Recorder {
    Recorder()
    {
        dc.CreateRecording(400, 300, 96);
        dc.StartRecording(&ops);
    }
    CDC dc;
    std::vector<KVDrawOp> ops;
};

double polygonArea(const std::vector<int>& args)
{
    double a = 0;
    const std::size_t n = args.size() / 2;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t m = (k + 1) % n;
        a += double(args[2 * k]) * args[2 * m + 1] - double(args[2 * m]) * args[2 * k + 1];
    }
    return a / 2;
}

}  // namespace

TEST(Contours, LevelsFromTheDocumentsRangeByRepeatedAddition)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.C();
    struct Row {
        int count;
        double min, max;
        std::vector<double> expected;
    };
    std::vector<double> ints, drift{0};
    for (int k = 0; k <= 44; ++k) ints.push_back(k);
    for (int k = 1; k <= 10; ++k) drift.push_back(drift.back() + 0.1 / 10);
    for (const Row& r : {Row{1, 3, 7, {3}}, Row{0, 3, 7, {3}}, Row{45, 0, 44, ints}, Row{11, 0, 0.1, drift}}) {
        run.doc->m_dValueMin = r.min;
        run.doc->m_dValueMax = r.max;
        c.m_nLevels = r.count;
        c.ComputeLevels();
        EXPECT_EQ(c.m_levels, r.expected) << r.count;
    }
    // The drift is kept: the last of 11 levels over 0..0.1 is not 0.1.
    EXPECT_NE(c.m_levels.back(), 0.1);
    EXPECT_EQ(c.m_levels.back(), 0.09999999999999999);
}

TEST(Contours, VertexOrderAndTheTieRulesInTheirOrder)
{
    struct Row {
        double z[3];
        int order[3];
        BOOL descending;
    };
    const Row rows[] = {
        {{1, 2, 3}, {0, 1, 2}, FALSE},     {{3, 2, 1}, {2, 1, 0}, FALSE},    {{2, 3, 1}, {2, 0, 1}, FALSE},
        {{2, 2, 5}, {2, 0, 1}, TRUE},      {{5, 5, 2}, {2, 0, 1}, FALSE},    {{5, 2, 2}, {0, 1, 2}, TRUE},
        {{1, 3, 3}, {0, 1, 2}, FALSE},     {{2, 5, 2}, {1, 0, 2}, TRUE},     {{5, 2, 5}, {1, 0, 2}, FALSE},
        {{4, 4, 4}, {1, 0, 2}, FALSE},     {{0, 5e-16, 3}, {2, 0, 1}, TRUE}, {{0, 2e-15, 3}, {0, 1, 2}, FALSE},
        {{-1e30, 0, 1}, {0, 1, 2}, FALSE},
    };
    for (const Row& r : rows) {
        int order[3] = {-1, -1, -1};
        const BOOL down = CContourMap::OrderTriangle(r.z, order);
        EXPECT_EQ(down, r.descending) << r.z[0] << " " << r.z[1] << " " << r.z[2];
        EXPECT_EQ(std::vector<int>(order, order + 3), std::vector<int>(r.order, r.order + 3))
            << r.z[0] << " " << r.z[1] << " " << r.z[2];
    }
    // Values past the starting bounds still give an order of the three vertices.
    const double beyond[3] = {-2e30, -3e30, -4e30};
    int order[3];
    CContourMap::OrderTriangle(beyond, order);
    EXPECT_EQ(order[0] + order[1] + order[2], 3);
    EXPECT_TRUE(order[0] != order[1] && order[1] != order[2] && order[0] != order[2]);
}

TEST(Contours, SegmentsOfOneLevelCrossInclusivelyAndTheThirdEdgeIsAlwaysSecond)
{
    // T0 = (0, 0) at 0, T1 = (10, 0) at 1, T2 = (0, 12) at 3.
    const ContourTriangle t{{0, 10, 0}, {0, 0, 12}, {0, 1, 3}, FALSE};
    struct Row {
        double level;
        BOOL found;
        double x[2], y[2];
    };
    const Row rows[] = {
        {0.5, TRUE, {5, 0}, {0, 2}},  // E0, then E2
        {2, TRUE, {5, 0}, {6, 8}},  // E1, then E2
        {1, TRUE, {10, 0}, {0, 4}},  // through T1: E0 and E1 at T1, E2 replaces the second
        {0, TRUE, {0, 0}, {0, 0}},  // at T0: a segment of one point
        {3, TRUE, {0, 0}, {12, 12}}, {3.5, FALSE, {0, 0}, {0, 0}}, {-0.5, FALSE, {0, 0}, {0, 0}},
    };
    for (const Row& r : rows) {
        double x[2] = {-1, -1}, y[2] = {-1, -1};
        EXPECT_EQ(CContourMap::LevelSegment(r.level, t, x, y), r.found) << r.level;
        if (!r.found) continue;
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(x[k], r.x[k], 1e-12) << r.level << " " << k;
            EXPECT_NEAR(y[k], r.y[k], 1e-12) << r.level << " " << k;
        }
    }
    // Edges flatter than 1e-13 are never crossed: the flat triangle at its own level has no segment, and a
    // level half way up an edge 5e-14 high meets the third edge alone (a segment of one point near T0).
    const ContourTriangle flat{{0, 10, 0}, {0, 0, 10}, {2, 2, 2}, FALSE};
    double x[2], y[2];
    EXPECT_FALSE(CContourMap::LevelSegment(2, flat, x, y));
    const ContourTriangle nearlyFlat{{0, 10, 0}, {0, 0, 10}, {2, 2 + 5e-14, 4}, FALSE};
    ASSERT_TRUE(CContourMap::LevelSegment(2 + 2.5e-14, nearlyFlat, x, y));
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(x[k], 0, 1e-9);
        EXPECT_NEAR(y[k], 0, 1e-9);
    }
}

TEST(Contours, BandsOfATriangleTheirPointsReferencesAndColours)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.Bands(0, 3, {0.5, 2});
    // The values 0, 1, 3 given out of order: T0 is the vertex at 0.
    double x[3] = {10, 0, 0}, y[3] = {0, 12, 0}, v[3] = {1, 3, 0};
    ASSERT_TRUE(c.TraceTriangle(nullptr, x, y, v));
    ASSERT_EQ(c.m_triangleSegments.size(), 2u);
    EXPECT_EQ(c.m_triangleSegments[0].level, 0.5);
    EXPECT_EQ(c.m_triangleSegments[1].level, 2);
    ASSERT_EQ(c.m_bands.size(), 3u);
    const auto has = [](const ContourBand& b, double px, double py) {
        for (int k = 0; k < b.count; ++k)
            if (std::fabs(b.x[k] - px) < 1e-9 && std::fabs(b.y[k] - py) < 1e-9) return true;
        return false;
    };
    // First band: T0 and the ends of the 0.5 segment; the middle band holds T1; the last band T2.
    EXPECT_EQ(c.m_bands[0].count, 3);
    EXPECT_TRUE(has(c.m_bands[0], 0, 0));
    EXPECT_EQ(c.m_bands[1].count, 5);
    EXPECT_TRUE(has(c.m_bands[1], 10, 0));
    EXPECT_EQ(c.m_bands[2].count, 3);
    EXPECT_TRUE(has(c.m_bands[2], 0, 12));
    const double refs[3] = {0, 0.5, 3};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c.m_bands[k].reference, refs[k]) << k;
        EXPECT_EQ(c.m_bands[k].colour, c.BandColour(refs[k])) << k;
    }
    // BandColour: the lower level of the band holding the value, else the value's own class.
    EXPECT_EQ(c.BandColour(1.9), run.view->ValueToColour(0.5));
    EXPECT_EQ(c.BandColour(0.5), run.view->ValueToColour(0.5));
    EXPECT_EQ(c.BandColour(0.2), run.view->ValueToColour(0.2));
    EXPECT_EQ(c.BandColour(2.7), run.view->ValueToColour(2.7));
    EXPECT_NE(run.view->ValueToColour(0.5), run.view->ValueToColour(1.9));

    // Uncut triangles take the level below them: inside a band, flat, a tie; at a level exactly, flat, it keeps
    // its value (no level lies strictly below and above).
    c.m_levels = {0.5, 2, 2.5};
    struct Uncut {
        double v[3];
        double reference;
    };
    for (const Uncut& u : {Uncut{{0.7, 1.1, 1.9}, 0.5}, Uncut{{1.2, 1.2, 1.2}, 0.5}, Uncut{{2.1, 2.1, 2.3}, 2},
                           Uncut{{2, 2, 2}, 2}, Uncut{{0.1, 0.2, 0.3}, 0.1}}) {
        double vv[3] = {u.v[0], u.v[1], u.v[2]};
        ASSERT_TRUE(c.TraceTriangle(nullptr, x, y, vv));
        EXPECT_TRUE(c.m_triangleSegments.empty());
        ASSERT_EQ(c.m_bands.size(), 1u);
        EXPECT_EQ(c.m_bands[0].count, 3);
        EXPECT_EQ(c.m_bands[0].reference, u.reference) << u.v[0];
        EXPECT_EQ(c.m_bands[0].colour, c.BandColour(u.reference));
    }
    // A band whose mean lies above the document's maximum takes the colour of the mean.
    run.doc->m_dValueMax = 2.2;
    c.m_levels = {0.5, 2};
    ASSERT_TRUE(c.TraceTriangle(nullptr, x, y, v));
    EXPECT_GT(c.m_bands[2].mean, 2.2);
    EXPECT_EQ(c.m_bands[2].colour, c.BandColour(c.m_bands[2].mean));
    // Blank triangles make nothing.
    for (double blank : {1.0000000150474662e29 * 1.0000001, 1e30, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        double vv[3] = {0, blank, 1};
        EXPECT_FALSE(c.TraceTriangle(nullptr, x, y, vv)) << blank;
    }
    double atThreshold[3] = {0, 1.0000000150474662e29, 1};
    EXPECT_TRUE(c.TraceTriangle(nullptr, x, y, atThreshold));
}

TEST(Contours, ADescendingTriangleColoursEachBandByItsLowerBoundAsAnAscendingOneDoes)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.Bands(0, 5, {0.5, 1.5, 2.5, 3.5, 4.5});
    double x[3] = {0, 40, 0}, y[3] = {0, 0, 40};
    // (0, 0, 5): the odd vertex is the highest, the levels are visited downwards; (0, 5, 5) is its ascending
    // twin.
    const auto bands = [&](double a, double b, double d) {
        double v[3] = {a, b, d};
        EXPECT_TRUE(c.TraceTriangle(nullptr, x, y, v));
        return c.m_bands;
    };
    const auto down = bands(0, 0, 5);
    ASSERT_EQ(c.m_triangleSegments.size(), 5u);
    EXPECT_EQ(c.m_triangleSegments.front().level, 4.5) << "visited downwards";
    const auto up = bands(0, 5, 5);
    EXPECT_EQ(c.m_triangleSegments.front().level, 0.5);
    ASSERT_EQ(down.size(), 6u);
    ASSERT_EQ(up.size(), 6u);
    // Each band between two levels takes the lower one, in both; the band at the bottom the value there.
    std::vector<double> downRefs, upRefs;
    for (std::size_t k = 1; k + 1 < down.size(); ++k) {
        downRefs.push_back(down[k].reference);
        EXPECT_EQ(down[k].colour, run.view->ValueToColour(down[k].reference));
    }
    for (std::size_t k = 1; k + 1 < up.size(); ++k) upRefs.push_back(up[k].reference);
    EXPECT_EQ(downRefs, (std::vector<double>{3.5, 2.5, 1.5, 0.5}));
    EXPECT_EQ(upRefs, (std::vector<double>{0.5, 1.5, 2.5, 3.5}));
    EXPECT_EQ(down.back().reference, 0) << "the lower vertices' value";
    EXPECT_EQ(down.back().colour, up.front().colour);
    EXPECT_NE(run.view->ValueToColour(0.5), run.view->ValueToColour(1.5));
}

TEST(Contours, LabelIndexesFromTheSixthRecordAndTheStepEnds)
{
    struct Row {
        std::size_t count;
        int density;
        std::size_t labels, first, second, last;
    };
    const Row rows[] = {
        {1000, 50, 50, 5, 25, 985},  // every 20th from the sixth
        {5, 50, 0, 0, 0, 0},  // five records or fewer: none
        {0, 50, 0, 0, 0, 0},        {6, 50, 1, 5, 0, 5},  // fewer records than the density: a step of 1
        {30, 100, 25, 5, 6, 29},    {1000, 1, 1, 5, 0, 5}, {1000, 0, 0, 0, 0, 0}, {1000, -3, 995, 5, 6, 999},
    };
    for (const Row& r : rows) {
        const auto k = CContourMap::LabelIndexes(r.count, r.density);
        ASSERT_EQ(k.size(), r.labels) << r.count << " at " << r.density;
        if (k.empty()) continue;
        EXPECT_EQ(k.front(), r.first);
        if (k.size() > 1) {
            EXPECT_EQ(k[1], r.second);
        }
        EXPECT_EQ(k.back(), r.last);
    }
    // Drawn: one centred text per labelled record, in the colour of the mode.
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.C();
    run.Grid(3, 3, 10, [](double, double) { return 1.0; });
    c.m_allSegments.clear();
    for (int k = 0; k < 1000; ++k) c.m_allSegments.push_back({10.0f, 20.0f, 30.0f, 60.0f, 12.345});
    c.m_bLabels = TRUE;
    c.m_nDecimals = 1;
    Recorder recorder;
    CDC& rec = recorder.dc;
    std::vector<KVDrawOp>& ops = recorder.ops;
    c.DrawLinesAndLabels(&rec);
    std::vector<const KVDrawOp*> texts, lines;
    for (const KVDrawOp& op : ops) {
        if (op.op == "TextOut") texts.push_back(&op);
        if (op.op == "LineTo") lines.push_back(&op);
    }
    ASSERT_EQ(texts.size(), 50u);
    EXPECT_EQ(lines.size(), 1000u);
    EXPECT_EQ(texts[0]->text, FormatLabelValue(12.345, FALSE, 1));
    EXPECT_EQ(texts[0]->textAlign, TA_CENTER | TA_TOP);
    EXPECT_EQ(texts[0]->bkMode, TRANSPARENT);
    EXPECT_EQ(texts[0]->textColor, RGB(10, 10, 10));
    EXPECT_EQ(lines[0]->penColor, RGB(10, 10, 10));
    EXPECT_EQ(texts[0]->args[0], 20);
    EXPECT_LT(texts[0]->args[1], 40);
    // Restored afterwards.
    EXPECT_EQ(rec.SetTextAlign(TA_LEFT), TA_LEFT | TA_TOP);
    EXPECT_EQ(rec.SetBkMode(OPAQUE), OPAQUE);
}

TEST(Contours, APlaneGivesStraightContoursExactlyWhereTheyBelong)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.C();
    // z = 0.3 x + 0.7 y over device positions, cells of 10 pixels (their centres fall on whole pixels).
    const auto plane = [](double x, double y) {
        return 0.3 * x + 0.7 * y + 1.25;
    };
    run.Grid(31, 21, 10, plane);
    ASSERT_EQ(run.view->WorldToDeviceX(300), 300);
    c.m_levels.clear();
    for (int k = 0; k < 12; ++k) c.m_levels.push_back(20.0 + 17.3 * k);
    c.m_bLines = TRUE;
    c.Draw(nullptr);
    ASSERT_FALSE(c.m_allSegments.empty());
    std::map<double, double> length;
    double worst = 0;
    for (const ContourSegmentRecord& s : c.m_allSegments) {
        worst = std::max({worst, std::fabs(plane(s.x1, s.y1) - s.level), std::fabs(plane(s.x2, s.y2) - s.level)});
        length[s.level] += std::hypot(double(s.x1) - s.x2, double(s.y1) - s.y2);
    }
    EXPECT_LT(worst, 1e-3);
    // Drawn per triangle in black (single colour), kept and drawn again in 0x0A0A0A.
    Recorder rec;
    c.Draw(&rec.dc);
    c.DrawLinesAndLabels(&rec.dc);
    std::size_t black = 0, grey = 0;
    for (const KVDrawOp& op : rec.ops) {
        if (op.op != "LineTo") continue;
        black += op.penColor == RGB(0, 0, 0);
        grey += op.penColor == RGB(10, 10, 10);
    }
    EXPECT_EQ(black, c.m_allSegments.size());
    EXPECT_EQ(grey, c.m_allSegments.size());
    // Each level's pieces add up to its line across the grid's rectangle (x 0..300, device y 100..300).
    for (double L : c.m_levels) {
        double x0 = 0, x1 = 300;
        // y = (L - 1.25 - 0.3 x) / 0.7 inside [100, 300].
        const auto xAt = [&](double y) {
            return (L - 1.25 - 0.7 * y) / 0.3;
        };
        const double a = std::max(x0, std::min(xAt(300), xAt(100))), b = std::min(x1, std::max(xAt(300), xAt(100)));
        const double expected = b > a ? (b - a) * std::hypot(1.0, 0.3 / 0.7) : 0;
        EXPECT_NEAR(length[L], expected, 1e-3 * std::max(expected, 1.0)) << L;
    }
}

TEST(Contours, BandsTileEveryTriangleAndTheDrawnPolygonsTheMap)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    std::vector<double> levels;
    for (int k = 0; k < 10; ++k) levels.push_back(0.37 + k);
    CContourMap& c = run.Bands(0, 10, levels);
    // Triangles of every shape and order, ties among them; no level on a vertex value.
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24);
    };
    int triangles = 0;
    for (int n = 0; n < 3000; ++n) {
        double x[3], y[3], v[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = std::floor(next() * 60);
            y[k] = std::floor(next() * 60);
            v[k] = std::floor(next() * 100) / 10 + 0.05;
        }
        if (n % 3 == 0) v[n % 2] = v[2];
        const double area = hullArea({{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}});
        ASSERT_TRUE(c.TraceTriangle(nullptr, x, y, v));
        const double sum = bandsArea(c);
        EXPECT_NEAR(sum, area, 1.0) << n << ": " << v[0] << " " << v[1] << " " << v[2];
        ++triangles;
    }
    EXPECT_EQ(triangles, 3000);
    // Levels on the vertex values (whole numbers): a middle vertex on a level is not taken into the last band
    // again.
    c.m_levels = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int n = 0; n < 2000; ++n) {
        double x[3], y[3], v[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = std::floor(next() * 60);
            y[k] = std::floor(next() * 60);
            v[k] = std::floor(next() * 10);
        }
        ASSERT_TRUE(c.TraceTriangle(nullptr, x, y, v));
        const double sum = bandsArea(c);
        EXPECT_NEAR(sum, hullArea({{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}}), 1.0)
            << n << ": " << v[0] << " " << v[1] << " " << v[2];
    }

    // A whole grid drawn: the convex polygons cover its rectangle, each once.
    run.Grid(31, 21, 10, [](double x, double y) { return 5 + 4 * std::sin(x / 40) * std::cos(y / 30); });
    c.m_levels.clear();
    for (int k = 0; k < 9; ++k) c.m_levels.push_back(1.17 + k);
    Recorder recorder;
    CDC& rec = recorder.dc;
    std::vector<KVDrawOp>& ops = recorder.ops;
    c.Draw(&rec);
    double total = 0;
    int polygons = 0;
    for (const KVDrawOp& op : ops) {
        if (op.op != "Polygon") continue;
        std::vector<std::pair<double, double>> p;
        for (std::size_t k = 0; k + 1 < op.args.size(); k += 2) p.emplace_back(op.args[k], op.args[k + 1]);
        const double a = polygonArea(op.args);
        EXPECT_NEAR(std::fabs(a), hullArea(p), 1e-9) << "drawn in convex order";
        EXPECT_EQ(op.penColor, op.brushColor);
        total += std::fabs(a);
        ++polygons;
    }
    EXPECT_GT(polygons, 2400);
    EXPECT_NEAR(total, 300.0 * 200.0, 300.0 * 200.0 * 1e-3);
}

TEST(Contours, ConvexOrderMendsWhatTheWrappingMissesOnIntegerPoints)
{
    // Points of a convex set in scrambled order, with axis-parallel edges and a repeated point.
    struct Row {
        std::vector<POINT> points;
    };
    const Row rows[] = {
        {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
        {{{5, 0}, {5, 0}, {0, 5}, {10, 5}, {5, 10}}},
        {{{0, 0}, {4, 0}, {8, 0}, {8, 8}, {0, 8}}},
        {{{3, 7}, {3, 7}, {9, 7}, {9, 1}}},
        {{{2, 2}, {2, 9}, {7, 9}, {11, 4}, {7, 0}}},
        // The wrapping alone gives these no area at all: a point on an edge, a point twice.
        {{{5, 0}, {2, 5}, {4, 5}, {5, 5}}},
        {{{5, 6}, {0, 0}, {0, 6}, {0, 5}, {0, 6}}},
    };
    for (const Row& r : rows) {
        std::vector<POINT> p = r.points;
        CContourMap::ConvexOrder(p.data(), static_cast<int>(p.size()));
        std::vector<int> args;
        std::vector<std::pair<double, double>> hull;
        for (const POINT& q : p) {
            args.push_back(q.x);
            args.push_back(q.y);
            hull.emplace_back(q.x, q.y);
        }
        std::vector<std::pair<double, double>> original;
        for (const POINT& q : r.points) original.emplace_back(q.x, q.y);
        EXPECT_NEAR(std::fabs(polygonArea(args)), hullArea(original), 1e-9) << r.points.size();
    }
}

TEST(Contours, BadGridsTraceWithoutFault)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.C();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        int nU, nV;
        std::function<double(int, int)> value;
        bool segments;
    };
    const Row rows[] = {
        {"0 x 0", 0, 0, [](int, int) { return 1.0; }, false},
        {"1 x 1", 1, 1, [](int, int) { return 1.0; }, false},
        {"1 x N", 1, 9, [](int, int j) { return double(j); }, false},
        {"N x 1", 9, 1, [](int i, int) { return double(i); }, false},
        {"all blank", 6, 6, [](int, int) { return 1e30; }, false},
        {"not a number", 6, 6, [nan](int i, int j) { return (i + j) % 2 ? nan : double(i); }, false},
        {"+1e29", 6, 6, [](int i, int) { return i == 2 ? 1e29 : double(i); }, true},
        {"-1e29", 6, 6, [](int i, int) { return i == 2 ? -1e29 : double(i); }, true},
        {"flat", 6, 6, [](int, int) { return 7.0; }, false},
        {"huge", 6, 6, [](int i, int j) { return (i - j) * 1e300; }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        NodeGrid g = MakeGrid(r.nU, r.nV, 0, 0, 50, 50, 0, r.value);
        Install(*run.doc, g);
        double zmin = 0, zmax = 0;
        run.doc->GetNodeValueRange(zmin, zmax);
        run.doc->m_dValueMin = zmin;
        run.doc->m_dValueMax = zmax;
        c.m_nLevels = 45;
        c.ComputeLevels();
        c.m_bLines = c.m_bFilled = c.m_bLabels = TRUE;
        c.m_nLabelDensity = 100;
        c.Draw(nullptr);
        EXPECT_EQ(!c.m_allSegments.empty(), r.segments);
        Recorder rec;
        c.Draw(&rec.dc);
        c.DrawLinesAndLabels(&rec.dc);
        run.view->m_show.contours = TRUE;
        run.view->SetLayerDirty(CKVGridView::LayerAll);
        run.Paint();
    }
    // The levels of an empty document.
    run.doc->m_dValueMin = nan;
    run.doc->m_dValueMax = nan;
    c.ComputeLevels();
    Install(*run.doc, MakeGrid(4, 4, 0, 0, 50, 50, 0, [](int i, int) { return double(i); }));
    c.Draw(nullptr);
    EXPECT_TRUE(c.m_allSegments.empty());
}

TEST(Contours, TheViewsTwoLayersDrawLinesAndBandsEachWithTheOtherOff)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    CContourMap& c = run.C();
    run.Grid(41, 31, 10, [](double x, double) { return x; });
    c.m_levels = {100.5, 200.5, 300.5};
    c.m_nColourMode = ContourClassColours;
    // Filled only: a point inside the band 100.5..200.5 shows its lower level's colour.
    c.m_bFilled = TRUE;
    v.m_show.contours = c.m_bLines = FALSE;
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    EXPECT_EQ(run.At(150, 150), v.ValueToColour(100.5));
    EXPECT_EQ(run.At(250, 150), v.ValueToColour(200.5));
    // Lines only: the line at x = 100.5 (pixel 100), white between.
    c.m_bFilled = FALSE;
    v.m_show.contours = c.m_bLines = TRUE;
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    EXPECT_EQ(run.At(100, 150), v.ValueToColour(100.5));
    EXPECT_EQ(run.At(150, 150), RGB(255, 255, 255));
    // Both: the layers are drawn with the other switch off, and the switches come back.
    c.m_bFilled = TRUE;
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    EXPECT_TRUE(c.m_bFilled);
    EXPECT_TRUE(c.m_bLines);
    EXPECT_EQ(run.At(150, 150), v.ValueToColour(100.5));
    EXPECT_EQ(run.At(100, 150) & v.ValueToColour(100.5), run.At(100, 150));
    // A labelled, filled map as the window shows it.
    c.m_bLabels = TRUE;
    c.m_nLabelDensity = 10;
    v.SetLayerDirty(CKVGridView::LayerAll);
    v.Invalidate(FALSE);
    KVPumpMessages();
    EXPECT_TRUE(kvtest::RenderToPng(&v, kvtest::ArtefactPath("contours-filled-labelled.png")));
    // The view's command switches both line switches together.
    v.OnShowContourLines();
    EXPECT_FALSE(v.m_show.contours);
    EXPECT_FALSE(c.m_bLines);
}

TEST(Contours, EveryVertexOfGdalsContoursOnACellEdgeIsOneOfOurSegmentEnds)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.C();
    // Nodes 4 pixels apart, no blanks, an analytic surface; levels off the node values.
    const auto f = [](double x, double y) {
        return 10 * std::sin(x / 37.0) * std::cos(y / 23.0) + 0.01 * x +
               2 * std::exp(-((x - 200) * (x - 200) + (y - 150) * (y - 150)) / 3000.0);
    };
    const int nU = 90, nV = 60;
    run.Grid(nU, nV, 4, f);
    c.m_levels.clear();
    for (int k = 0; k < 15; ++k) c.m_levels.push_back(-9.1 + 1.3 * k + 0.000123);
    c.Draw(nullptr);
    ASSERT_FALSE(c.m_allSegments.empty());
    const std::string path = kvtest::TestPath("contours.txt");
    {
        std::ofstream out(path);
        out.precision(17);
        out << nU << ' ' << nV << ' ' << run.view->WorldToDeviceX(0) << ' ' << run.view->WorldToDeviceY(0) << ' '
            << run.view->WorldToDeviceX(4) - run.view->WorldToDeviceX(0) << ' '
            << run.view->WorldToDeviceY(4) - run.view->WorldToDeviceY(0) << '\n';
        for (double L : c.m_levels) out << L << ' ';
        out << '\n';
        for (int j = 0; j < nV; ++j)
            for (int i = 0; i < nU; ++i) out << run.doc->m_pNodeZ[j * nU + i] << ' ';
        out << '\n';
        for (const ContourSegmentRecord& s : c.m_allSegments)
            out << s.x1 << ' ' << s.y1 << ' ' << s.x2 << ' ' << s.y2 << ' ' << s.level << '\n';
    }
    const auto r = kvtest::RunProgram({KV_PYTHON, KV_CONTOUR_PEER, path});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::printf("%s", r.output.c_str());
    std::istringstream in(r.output.substr(r.output.find("vertices")));
    std::string word;
    long vertices = 0, far = 0;
    double worstDistance = 0, worstLength = 0;
    in >> word >> vertices >> word >> far >> word >> worstDistance >> word >> worstLength;
    EXPECT_GT(vertices, 500) << r.output;
    EXPECT_EQ(far, 0) << r.output;
    EXPECT_LT(worstDistance, 1e-3) << r.output;
    EXPECT_LT(worstLength, 0.02) << r.output;
}

TEST(Contours, OnAPrinterOnlyLinesAndLabelsInsideThePrintAreaAreDrawn)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.C();
    run.Grid(3, 3, 10, [](double, double) { return 1.0; });
    run.view->m_rcClient = {10, 10, 110, 110};
    c.m_allSegments.clear();
    // Inside, one end on the area's edge, one end outside, all inside again: every second record from index 5
    // carries a label (count 12 at density 6 gives a step of 2).
    const ContourSegmentRecord inside{20, 20, 60, 60, 1}, onEdge{11, 20, 60, 60, 1}, outside{5, 20, 60, 60, 1};
    for (int k = 0; k < 12; ++k) c.m_allSegments.push_back(k == 5 ? outside : k == 7 ? onEdge : inside);
    c.m_bLabels = TRUE;
    c.m_nLabelDensity = 6;
    KVPrinterSetup setup;
    setup.pdfPath = kvtest::TestPath("contours.pdf");
    CDC printer;
    ASSERT_TRUE(printer.CreatePrinterDC(setup));
    ASSERT_TRUE(printer.IsPrinting());
    std::vector<KVDrawOp> ops;
    printer.StartRecording(&ops);
    c.DrawLinesAndLabels(&printer);
    std::size_t lines = 0, labels = 0;
    for (const KVDrawOp& op : ops) {
        lines += op.op == "LineTo";
        labels += op.op == "TextOut";
        // The label font at the printer's height, as every layer sizes its fonts on paper.
        if (op.op == "TextOut") EXPECT_EQ(op.fontHeight, GetPrinterFontHeight(&printer, c.m_lfLabels.lfHeight));
    }
    EXPECT_NE(GetPrinterFontHeight(&printer, c.m_lfLabels.lfHeight), c.m_lfLabels.lfHeight);
    EXPECT_EQ(lines, 11u) << "the record with an end outside is left out";
    EXPECT_EQ(labels, 3u) << "labels at 7, 9 and 11; 5 starts outside";
}

TEST(Contours, VisitingOnlyATrianglesOwnLevelsChangesNothing)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.C();
    run.Grid(31, 21, 10, [](double x, double y) { return 5 + 4 * std::sin(x / 40) * std::cos(y / 30); });
    c.m_nColourMode = ContourClassColours;
    c.m_bLines = TRUE;
    // Ascending levels are searched (and cells no level reaches passed over); a level that is no number makes the
    // tracing visit every level of every triangle in turn.
    const auto trace = [&](std::vector<double> levels) {
        c.m_levels = std::move(levels);
        Recorder rec;
        c.Draw(&rec.dc);
        std::vector<KVDrawOp> ops = rec.ops;
        return std::make_pair(c.m_allSegments, ops);
    };
    std::vector<double> levels;
    for (int k = 0; k < 20; ++k) levels.push_back(1 + 0.4 * k);
    levels.push_back(3.4);  // twice
    std::sort(levels.begin(), levels.end());
    for (BOOL filled : {FALSE, TRUE}) {
        SCOPED_TRACE(filled ? "lines and bands" : "lines");
        c.m_bFilled = filled;
        std::vector<double> all = levels;
        const auto searched = trace(all);
        all.push_back(std::numeric_limits<double>::quiet_NaN());
        const auto visited = trace(all);
        ASSERT_GT(searched.first.size(), 100u);
        ASSERT_EQ(searched.first.size(), visited.first.size());
        for (std::size_t k = 0; k < searched.first.size(); ++k) {
            const ContourSegmentRecord &a = searched.first[k], &b = visited.first[k];
            ASSERT_TRUE(a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.level == b.level) << k;
        }
        ASSERT_EQ(searched.second.size(), visited.second.size());
        for (std::size_t k = 0; k < searched.second.size(); ++k)
            ASSERT_EQ(searched.second[k], visited.second[k]) << k << " " << searched.second[k].Describe();
    }
}

// The bands of a redraw without lines go straight into the layer's bitmap; its pixels are those of the polygon
// path, pixel for pixel, on grids of a node per pixel, of small cells and of cells too large to be kept by shape,
// with levels ascending and descending, blank nodes, band edges through pixel centres (diagonal ones), and a grid
// reaching past the bitmap's edges.
TEST(Contours, BandsStraightIntoTheLayerGiveThePixelsOfThePolygonPath)
{
    ContourRun run;
    ASSERT_NE(run.view, nullptr);
    CContourMap& c = run.C();
    c.m_bLines = FALSE;
    c.m_bFilled = TRUE;
    c.m_nColourMode = ContourClassColours;
    struct Case {
        const char* name;
        int nU, nV;
        double spacing;
        std::function<double(double, double)> f;
        bool descending, blanks;
    };
    const auto wave = [](double x, double y) {
        return 5 + 4 * std::sin(x / 17) * std::cos(y / 13) + 0.01 * x;
    };
    const Case cases[] = {
        {"a node per pixel", 400, 300, 1, wave, false, false},
        {"a node per pixel, levels descending, blanks", 400, 300, 1, wave, true, true},
        {"cells of 3 pixels", 134, 101, 3, wave, false, true},
        {"cells of 7 pixels, levels descending", 58, 44, 7, wave, true, false},
        {"cells of 23 pixels", 19, 15, 23, wave, false, true},
        {"diagonal band edges through pixel centres", 101, 76, 4, [](double x, double y) { return (x + y) / 60; },
         false, false},
        {"past the bitmap's edges", 90, 70, 5, wave, false, false},
    };
    for (const Case& t : cases) {
        run.Grid(t.nU, t.nV, t.spacing, t.f);
        if (t.blanks)
            for (long k = 0; k < long(t.nU) * t.nV; k += 97) run.doc->m_pNodeZ[k] = 1e30;
        c.m_levels.clear();
        for (int k = 0; k < 12; ++k) c.m_levels.push_back(1.25 + 0.7 * k);
        if (t.descending) std::reverse(c.m_levels.begin(), c.m_levels.end());
        auto draw = [&](bool direct) {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CBitmap bitmap;
            bitmap.CreateCompatibleBitmap(&dc, 400, 300);
            CBitmap* old = dc.SelectObject(&bitmap);
            dc.FillSolidRect(0, 0, 400, 300, RGB(255, 255, 255));
            dc.KVBeginBatch();
            c.m_directFill = direct;
            c.Draw(&dc);
            dc.KVEndBatch();
            dc.SelectObject(old);
            std::vector<std::uint32_t> bits(400 * 300);
            bitmap.GetBitmapBits(DWORD(bits.size() * 4), bits.data());
            return bits;
        };
        const std::vector<std::uint32_t> polygons = draw(false), direct = draw(true);
        c.m_directFill = true;
        long differ = 0, painted = 0;
        for (std::size_t k = 0; k < polygons.size(); ++k) {
            differ += polygons[k] != direct[k];
            painted += polygons[k] != 0xFFFFFFFFu;
        }
        EXPECT_EQ(differ, 0) << t.name;
        EXPECT_GT(painted, 20000) << t.name;
    }
}
