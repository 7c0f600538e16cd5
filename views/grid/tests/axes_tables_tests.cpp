// Tables of the map's frame and labels: the tick rounding, the scale from the ticks, the degree labels, the spacing
// cut, the value format, the label anchors, the legend's labelled rows, the scale bar's texts and the hit areas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GridAxes.h"
#include "LayoutElements.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"

namespace {

// 176 is the degree sign as one byte in Latin-1 and Windows-1252. A sign typed into a UTF-8 source
// would be two bytes and would not equal the labels' single one.
constexpr char kDeg = static_cast<char>(176);

// Joins the text on both sides of the degree byte. Written as one literal with a hex escape, the
// minute digits after the sign would be read as part of the escape.
std::string deg(const std::string& before, const std::string& after)
{
    return before + kDeg + after;
}

}  // namespace

// The frame may be wider than the data: 3..97 gets ticks 0, 10 ... 100, eleven of them, while the
// maximum stays 97. From 100.05 the frame starts at the edge itself, so the ticks are 110 ... 200,
// ten of them. Ranges that give no usable step fall back to 0..10 in steps of 1.
TEST(AxisTicks, RoundStepsAndFramesThatHoldTheViewWindow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Neighbouring doubles near 6.3e6 lie about 9e-10 apart. A tenth of that, added to the value,
    // rounds away, so a loop that adds such a step would never advance.
    const double deep = 6.3e6;
    struct Case {
        const char* what;
        double min, max;
        // The expected results; maxAfter is separate from max because the call may change the
        // maximum it is given, as for 5..5, which becomes 5..15.
        double step, start, end, maxAfter;
        int ticks;
    } cases[] = {
        {"0..1000", 0, 1000, 100, 0, 1000, 1000, 11},
        {"3..97", 3, 97, 10, 0, 100, 97, 11},
        {"an edge within 0.1 % above a tick stays the frame edge", 100.05, 200, 10, 100.05, 200, 200, 10},
        {"zero width gains 10 and moves the maximum", 5, 5, 1, 5, 15, 15, 11},
        {"0..1", 0, 1, 0.1, 0, 1, 1, 11},
        {"no data (1e30 .. -1e30)", 1e30, -1e30, 1, 0, 10, 10, 11},
        {"not finite", nan, 5, 1, 0, 10, 10, 11},
        {"infinite", 0, inf, 1, 0, 10, 10, 11},
        {"a step lost in the magnitude", deep, std::nextafter(deep, 1e300), 1, 0, 10, 10, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs start at -1, which no case expects, so a value the call leaves unwritten
        // fails the test.
        double step = -1, min = c.min, max = c.max, start = -1, end = -1;
        const int n = CKVGridDoc::ComputeAxisTicks(step, min, max, start, end);
        EXPECT_EQ(n, c.ticks);
        EXPECT_NEAR(step, c.step, 1e-12);
        EXPECT_NEAR(start, c.start, 1e-9);
        EXPECT_NEAR(end, c.end, 1e-9);
        EXPECT_NEAR(max, c.maxAfter, 1e-9);
        // Compared with min and max as the call left them, not with the case's inputs. A NaN still
        // in min would fail here, since a comparison with NaN is false, so the fallback has to
        // replace the range too.
        EXPECT_LE(start, min + 1e-9);
        EXPECT_GE(end, max - 1e-9);
    }
}

// The smaller of the two steps decides: 250 with 1000 gives 10000, as 250 alone would, and not the
// 25000 of 1000. A NaN beside 50 gives the first scale, 1000, although 50 by itself lies in the
// range of 2500.
TEST(AxisTicks, TheScaleFollowsTheSmallerStepAtEachBoundary)
{
    struct Case {
        float x, y;
        // The interval is in seconds of arc, so 3600 is one degree.
        int scale, interval;
    } cases[] = {
        {20, 5000, 1000, 5},
        {20.9f, 21, 1000, 5},
        {21, 21, 2500, 30},
        {100, 100, 2500, 30},
        {101, 101, 5000, 30},
        {200, 200, 5000, 30},
        {201, 201, 10000, 60},
        {500, 900, 10000, 60},
        {250, 1000, 10000, 60},
        {501, 501, 25000, 300},
        {1000, 1000, 25000, 300},
        {1001, 1001, 50000, 300},
        {5000, 5000, 50000, 300},
        {5001, 5001, 250000, 900},
        {10000, 10000, 250000, 900},
        {10001, 10001, 500000, 1800},
        {std::numeric_limits<float>::quiet_NaN(), 50, 1000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        const int scale = CKVGridDoc::ScaleForTicks(c.x, c.y);
        EXPECT_EQ(scale, c.scale);
        CKVGridDoc doc;
        doc.SetScaleIntervals(scale);
        EXPECT_EQ(doc.m_nLineInterval, c.interval);
        EXPECT_EQ(doc.m_nLabelInterval, c.interval);
    }
    // One document takes both calls: a scale above 500000 gives whole degrees, and the later 2500
    // must replace that interval, not keep the wider one.
    CKVGridDoc doc;
    doc.SetScaleIntervals(500001);
    EXPECT_EQ(doc.m_nLineInterval, 3600);
    doc.SetScaleIntervals(2500);
    EXPECT_EQ(doc.m_nLineInterval, 30);
}

// Degrees fill three places with leading blanks, minutes and seconds two with leading zeros.
// Seconds appear at the intervals 5 and 30 and are left out from 60 up. South is given as a
// negative angle, and its label shows no sign.
TEST(LatLonLabels, DegreesMinutesAndSecondsWithTheHemisphereLetter)
{
    // 45.5 degrees reached by additions lies just below: the label still reads 30 minutes.
    double byAdditions = 45;
    // 1/120 has no exact binary form, so sixty additions end slightly under 45.5. Cutting that to
    // whole minutes would print 29 instead of 30.
    for (int k = 0; k < 60; ++k) byAdditions += 1.0 / 120;
    // Guards the premise: if the sum reached 45.5 exactly, the case named "by additions" would
    // repeat the first one and prove nothing.
    ASSERT_LT(byAdditions, 45.5);
    struct Case {
        const char* what;
        bool latitude;
        double degrees;
        // Hemisphere 0 is north and 1 south; eastWest 1 is east and -1 west.
        int interval, hemisphere, eastWest;
        std::string label;
    } cases[] = {
        {"45.5 at 300 s", true, 45.5, 300, 0, 1, deg(" 45", "30'N")},
        {"45.5 at 5 s", true, 45.5, 5, 0, 1, deg(" 45", "30'00\"N")},
        {"south", true, -45.5, 300, 1, 1, deg(" 45", "30'S")},
        {"west", false, 71.25, 900, 0, -1, deg(" 71", "15'W")},
        {"east", false, 12.0, 60, 0, 1, deg(" 12", "00'E")},
        {"179 59", false, 179 + 59.0 / 60, 60, 0, 1, deg("179", "59'E")},
        {"seconds below ten", true, 10 + 1.0 / 60 + 7.0 / 3600, 30, 0, 1, deg(" 10", "01'07\"N")},
        {"by additions", true, byAdditions, 300, 0, 1, deg(" 45", "30'N")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKVGridDoc doc;
        doc.m_nLabelInterval = c.interval;
        doc.m_nHemisphere = c.hemisphere;
        doc.m_nEastWest = c.eastWest;
        // The formatters take seconds of arc, so 45.5 degrees goes in as 163800.
        EXPECT_EQ(c.latitude ? doc.FormatLatitude(c.degrees * 3600) : doc.FormatLongitude(c.degrees * 3600), c.label);
    }
}

// Digits are dropped, not rounded: 123.456 gives 123.45. The cases from 1 up keep two decimals,
// those below 1 two significant digits, so 0.0345 gives 0.034 and not 0.03. The value 1e300 comes
// back as it is; it fits no integer type, so a cut by way of an integer would break on it.
TEST(GridNumbers, SpacingsAreCutForDisplayAndNothingPositiveGivesZero)
{
    struct Case {
        double x, cut;
    } cases[] = {
        {123.456, 123.45},
        {0.0345, 0.034},
        {1, 1},
        {1e6 + 0.129, 1e6 + 0.12},
        {0.00012345, 0.00012},
        {0, 0},
        {-3, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {1e300, 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The tolerance is relative, so it also suits 1e300. For an expected 0 it is 0 as well,
        // and the result must be exactly zero.
        EXPECT_NEAR(kvgrid::TruncateSpacing(c.x), c.cut, std::fabs(c.cut) * 1e-12);
    }
}

// The digit counts 9 and -1 both give eight decimals, while 7 is taken as it stands. With no
// decimals 1234.5 reads 1234, because printf-style formatting rounds an exact tie to the even
// digit.
TEST(GridNumbers, LabelValuesHaveOneBlankEachSide)
{
    struct Case {
        double v;
        BOOL exponent;
        int decimals;
        const char* text;
    } cases[] = {
        {1234.5, FALSE, 0, " 1234 "},          {1234.5, FALSE, 2, " 1234.50 "},
        {1234.5, FALSE, 9, " 1234.50000000 "}, {1234.5, FALSE, -1, " 1234.50000000 "},
        {1234.5, FALSE, 7, " 1234.5000000 "},  {1234.5, TRUE, 2, " 1.23e+03 "},
        {1234.5, TRUE, 0, " 1e+03 "},          {-0.000123, TRUE, 9, " -1.23000000e-04 "},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatLabelValue(c.v, c.exponent, c.decimals), c.text) << c.decimals;
}

// Inside the frame an unturned X label keeps 3 pixels from the edge: 20 + 3 = 23 at the top, 320 -
// 12 - 3 = 305 at the bottom. Its x stays at the tick, 200. Turned, it is centred on the tick, 200
// - 12 / 2 = 194, and its length counts downwards: 320 - 40 - 3 = 277.
TEST(AxisLabels, AnchorsOnEachSideInsideOutsideAndTurned)
{
    // The order is left, right, top, bottom.
    const kvgrid::AxisFrameRect f{10, 410, 20, 320};
    // The text's length and height before turning; a turned label takes up cy across and cx down.
    const int cx = 40, cy = 12;
    struct Case {
        // The first side is the top for X labels and the left for Y labels.
        bool x, first, vertical, outside;
        POINT at;
    } cases[] = {
        // X labels at device x 200: top, bottom.
        {true, true, false, false, {200, 23}},
        {true, false, false, false, {200, 305}},
        {true, true, false, true, {200, 5}},
        {true, false, false, true, {200, 323}},
        {true, true, true, false, {194, 23}},
        {true, false, true, false, {194, 277}},
        {true, true, true, true, {194, -23}},
        {true, false, true, true, {194, 323}},
        // Y labels at device y 100: left, right.
        {false, true, false, false, {53, 94}},
        {false, false, false, false, {367, 94}},
        {false, true, false, true, {8, 94}},
        {false, false, false, true, {411, 94}},
        {false, true, true, false, {11, 80}},
        {false, false, true, false, {397, 80}},
        {false, true, true, true, {-3, 80}},
        {false, false, true, true, {411, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x ? "X " : "Y ") + (c.first ? "first side " : "second side ") +
                     (c.vertical ? "turned " : "") + (c.outside ? "outside" : "inside"));
        const POINT p = c.x ? kvgrid::XLabelAnchor(f, c.first, c.vertical, c.outside, 200, cx, cy, false)
                            : kvgrid::YLabelAnchor(f, c.first, c.vertical, c.outside, 100, cx, cy);
        EXPECT_EQ(p.x, c.at.x);
        EXPECT_EQ(p.y, c.at.y);
    }
    // The last inside label that would run over the right edge moves one pixel left.
    EXPECT_EQ(kvgrid::XLabelAnchor(f, true, false, false, 380, cx, cy, true).x, 379);
    // The label would end at 380 + 40 = 420, ten pixels past the right edge at 410, yet it moves
    // by one pixel only. Without the flag for the last label the same position is kept.
    EXPECT_EQ(kvgrid::XLabelAnchor(f, true, false, false, 380, cx, cy, false).x, 380);
}

// Bounds run from 0 to 45 but weights only to 44, as there is one class fewer than bounds. Step 5
// therefore labels bound 45 but starts its weights at 40, and a first label of 45 leaves no weight
// at all. Both lists run downwards, and the comparison checks that order too.
TEST(Legend, LabelledBoundsAndWeightsForStepAndFirstLabel)
{
    // Counts down from one index to the other, both included if the step meets them. The step must
    // be positive, or the loop would not end; the rows for steps 0 and -4 therefore pass 1 here.
    const auto down = [](int from, int to, int step) {
        std::vector<int> v;
        for (int i = from; i >= to; i -= step) v.push_back(i);
        return v;
    };
    struct Case {
        int step, first;
        std::vector<int> values, weights;
    } cases[] = {
        {2, 0, down(44, 0, 2), down(44, 0, 2)},
        {5, 0, down(45, 0, 5), down(40, 0, 5)},
        {1, 45, {45}, {}},
        // A step below 1 would never end: it counts as 1.
        {0, 0, down(45, 0, 1), down(44, 0, 1)},
        {-4, 0, down(45, 0, 1), down(44, 0, 1)},
        // A first label outside 0..45 is clamped.
        {5, -3, down(45, 0, 5), down(40, 0, 5)},
        {5, 60, {45}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + "/" + std::to_string(c.first));
        EXPECT_EQ(CLegendElement::ValueLabelIndexes(c.step, c.first), c.values);
        EXPECT_EQ(CLegendElement::WeightLabelIndexes(c.step, c.first), c.weights);
    }
}

// The title's number is 10000 divided by the factor. As 0.2f is slightly more than 0.2, the exact
// quotient lies just under 50000 and has to be rounded, not cut. Four times the scale number gives
// four times the distances: 1000 m becomes 4 km. The unit is attached to the last label alone.
TEST(ScaleBar, TitleAndLabelsOfTheScaleFactor)
{
    const auto a = CScaleBarElement::TextsFor(0.2f);
    EXPECT_EQ(a.title, "Scale 1:50000");
    EXPECT_EQ(a.unit, "m");
    EXPECT_EQ(a.labels[0], "500");
    EXPECT_EQ(a.labels[1], "0");
    EXPECT_EQ(a.labels[2], "1000");
    EXPECT_EQ(a.labels[3], "2000m");
    const auto b = CScaleBarElement::TextsFor(0.05f);
    EXPECT_EQ(b.title, "Scale 1:200000");
    EXPECT_EQ(b.unit, "km");
    EXPECT_EQ(b.labels[0], "2");
    EXPECT_EQ(b.labels[1], "0");
    EXPECT_EQ(b.labels[2], "4");
    EXPECT_EQ(b.labels[3], "8km");
    // A factor of 0 has no scale number, as it would mean a division by zero; the title stays
    // empty.
    const auto none = CScaleBarElement::TextsFor(0);
    EXPECT_TRUE(none.title.empty());
}

// An element of 10 by 20 at (5, 5) covers x 5 to 14 and y 5 to 24, so 15 and 25 are already
// outside.
TEST(LayoutElements, HitAreasIncludeLeftAndTopEdgesOnly)
{
    CLegendElement legend(nullptr);
    legend.SetBounds(0, 0, 10, 20);
    legend.SetPosition(5, 5);
    CTextElement text(nullptr);
    text.m_rect = {0, 0, 10, 20};
    text.m_x = text.m_y = 5;
    CNorthArrowElement arrow(nullptr);
    arrow.m_rect = {0, 0, 10, 20};
    arrow.m_x = arrow.m_y = 5;
    CScaleBarElement bar(nullptr);
    bar.m_rect = {0, 0, 10, 20};
    bar.m_x = bar.m_y = 5;
    // The extra height widens the bar's hit area upwards by 5, which is 11 / 2 in whole numbers: y
    // 0 hits and -1 does not. The lower edge stays where it was.
    bar.m_nExtraHeight = 11;
    struct Case {
        int x, y;
        bool in, barIn;
    } cases[] = {
        {5, 5, true, true},   {14, 24, true, true}, {15, 5, false, false}, {5, 25, false, false},
        {4, 5, false, false}, {5, 4, false, true},  {5, 0, false, true},   {5, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(bool(legend.HitTest(c.x, c.y)), c.in);
        EXPECT_EQ(bool(text.HitTest(c.x, c.y)), c.in);
        EXPECT_EQ(bool(arrow.HitTest(c.x, c.y)), c.in);
        EXPECT_EQ(bool(bar.HitTest(c.x, c.y)), c.barIn);
    }
    legend.Select(TRUE);
    EXPECT_TRUE(legend.IsSelected());
    EXPECT_EQ(legend.m_tracker.m_nStyle, 17u);
    legend.Select(FALSE);
    EXPECT_FALSE(legend.IsSelected());
}

// In a box 50 wide and 60 high the tip is at the middle, 100 + 25 = 125, and the notch at 100 + 60
// * 2 / 3 = 140. The light half ends at the left foot, the dark half at the right one.
TEST(LayoutElements, TheNorthArrowsNotchLiesTwoThirdsDown)
{
    POINT light[3], dark[3], letter;
    CNorthArrowElement::Shape({100, 100, 150, 160}, 4.0, light, dark, letter);
    EXPECT_EQ(light[0].x, 125);
    EXPECT_EQ(light[0].y, 100);
    EXPECT_EQ(light[1].y, 140);
    EXPECT_EQ(light[2].x, 100);
    EXPECT_EQ(dark[2].x, 150);
    EXPECT_EQ(dark[2].y, 160);
    EXPECT_EQ(letter.x, 130);
    EXPECT_EQ(letter.y, 100);
}
