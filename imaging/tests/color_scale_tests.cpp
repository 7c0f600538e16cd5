// The colour tables and the scales derived from them, through the published functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color_fixture.h"
#include "color_table.h"
#include "kv/imaging/color_scale.h"

namespace {

using Colors = std::vector<COLORREF>;

using cstest::Table;

// Checks a spectrum table of 1541 colours and a grey table of 184 levels, then the scales that the
// published functions sample or pad from them. Many expected colours are looked up by table
// position, and some scales are turned back into positions, so that a wrong sampling step shows up
// as a wrong index. Several tests pass one vector to call after call, so a result that is compared
// later has to be copied out first. Where a call must refuse its input, the vector is filled
// beforehand to show whether it was touched.
COLORREF Spectrum(int i)
{
    return Table().m_colors[i];
}

using cstest::Gray;

// The spectrum positions of a scale.
std::vector<int> Indices(const Colors& scale)
{
    std::vector<int> out;
    // A colour outside the spectrum becomes -1 here, so it shows in the comparison instead of
    // being dropped and shifting the later positions.
    for (COLORREF c : scale) out.push_back(CColorTable::ColorIndex(c));
    return out;
}

TEST(ColorTables, SegmentEndsAndSizes)
{
    // Neighbouring segments share no colour: position 388 is still RGB(255, 254, 0) and full
    // yellow opens the next segment at 389. The sizes are 134, five times 255, and 132, which add
    // up to 1541.
    struct End {
        int index;
        COLORREF color;
    };
    // First and last entry of each of the seven segments.
    const End ends[] = {{0, RGB(121, 0, 0)},      {133, RGB(254, 0, 0)},     {134, RGB(255, 0, 0)},
                        {388, RGB(255, 254, 0)},  {389, RGB(255, 255, 0)},   {643, RGB(1, 255, 0)},
                        {644, RGB(0, 255, 0)},    {898, RGB(0, 255, 254)},   {899, RGB(0, 255, 255)},
                        {1153, RGB(0, 1, 255)},   {1154, RGB(0, 0, 255)},    {1408, RGB(254, 0, 255)},
                        {1409, RGB(255, 0, 255)}, {1540, RGB(255, 131, 255)}};
    for (const End& e : ends) EXPECT_EQ(Spectrum(e.index), e.color) << e.index;
    // Grey levels rise by one per entry, so the last of the 184 entries is 54 + 183 = 237.
    EXPECT_EQ(Table().m_grays[0], Gray(54));
    EXPECT_EQ(Table().m_grays[183], Gray(237));
    EXPECT_EQ(GetTotalNumberOfColors(), 1541);
    EXPECT_EQ(GetTotalNumberOfGrays(), 184);
    EXPECT_EQ(GetDarkColor(), 50u);
    EXPECT_EQ(GetLightColor(), 12632319u);
}

TEST(ColorTables, EverySpectrumColourFindsItsOwnIndex)
{
    // Finding each position again also proves that no colour occurs twice in the table, since a
    // repeated colour could give only one of its positions. ASSERT stops at the first mismatch,
    // which keeps one shifted entry from producing a flood of failures.
    for (int k = 0; k < 1541; ++k) ASSERT_EQ(CColorTable::ColorIndex(Spectrum(k)), k) << k;
    EXPECT_EQ(CColorTable::ColorIndex(RGB(10, 20, 30)), -1);
}

TEST(ColorScales, PublishedCases)
{
    // Rows hold their own copies of the scale, because c is overwritten by the next call. They are
    // compared together at the end of the test.
    struct Case {
        std::string name;
        Colors got;
        Colors want;
    };
    std::vector<Case> cases;
    Colors c;

    GetDefaultColorScale(&c, 46, 1);
    const Colors ascending = c;
    const std::vector<int> up = Indices(ascending);
    // The positions are multiples of 1540 / 45 = 34.22 cut to whole numbers: 3 * 34.22 = 102.67
    // gives 102, and 5 * 34.22 = 171.1 gives 171.
    EXPECT_EQ(std::vector<int>(up.begin(), up.begin() + 6), (std::vector<int>{0, 34, 68, 102, 136, 171}));
    // Exact arithmetic would put the 46th colour at 1540. The expected 1539 pins the rounding of
    // the step as part of the result, so computing it more precisely would change the published
    // scale.
    EXPECT_EQ(std::vector<int>(up.end() - 3, up.end()), (std::vector<int>{1471, 1505, 1539}));
    GetDefaultColorScale(&c, 46, 0);
    EXPECT_EQ(c.front(), Spectrum(1539));
    EXPECT_EQ(c.back(), RGB(121, 0, 0));
    cases.push_back({"46 colours descending", c, Colors(ascending.rbegin(), ascending.rend())});
    GetDefaultColorScale(&c, 2, 1);
    cases.push_back({"2 colours ascending", c, {Spectrum(0), RGB(255, 131, 255)}});
    GetDefaultColorScale(&c, 10, 1);
    // With ten colours the step is 1540 / 9 and the last position does come out at 1540, so ending
    // one short is a matter of the count and not a general rule.
    EXPECT_EQ(c.back(), Spectrum(1540)) << "10 colours end on the last spectrum colour";

    Colors greys;
    // The 184 greys divide into 46 groups of four and the highest of each group is taken: 54 + 3 =
    // 57 first, then every fourth level up to 237.
    for (int level = 57; level <= 237; level += 4) greys.push_back(Gray(level));
    GetDefaultGrayDistribution(&c, 46, 1);
    cases.push_back({"46 greys ascending", c, greys});
    GetDefaultGrayDistribution(&c, 46, 0);
    cases.push_back({"46 greys descending", c, Colors(greys.rbegin(), greys.rend())});
    GetDefaultGrayDistribution(&c, 200, 1);
    // Asking for more greys than the table's 184 gives the lightest level throughout; the default
    // distribution does not pad at both ends as the two-colour functions do.
    cases.push_back({"200 greys", c, Colors(200, Gray(237))});

    // Red to yellow: 256 table colours padded to 300 with 22 copies at each end.
    ASSERT_EQ(GetColorScale(RGB(255, 0, 0), RGB(255, 255, 0), &c, 300, 1), 300);
    {
        Colors want(22, RGB(255, 0, 0));
        for (int g = 0; g < 256; ++g) want.push_back(RGB(255, g, 0));
        want.insert(want.end(), 22, RGB(255, 255, 0));
        cases.push_back({"red to yellow, 300", c, want});
    }
    // The same pair sampled to 46 with the single-precision step.
    ASSERT_EQ(GetColorScale(RGB(255, 0, 0), RGB(255, 255, 0), &c, 46, 1), 46);
    const std::vector<int> idx = Indices(c);
    // The step is 255 / 45 = 5.667 from position 134. The fourth colour would be 134 + 17 = 151 in
    // exact arithmetic, but the single-precision product falls just short and is cut to 150.
    EXPECT_EQ(std::vector<int>(idx.begin(), idx.begin() + 5), (std::vector<int>{134, 139, 145, 150, 156}));
    EXPECT_EQ(std::vector<int>(idx.end() - 3, idx.end()), (std::vector<int>{377, 383, 389}));
    // Descending: the same pair gives the high colour first.
    ASSERT_EQ(GetColorScale(RGB(255, 0, 0), RGB(255, 255, 0), &c, 46, 0), 46);
    EXPECT_EQ(c.front(), RGB(255, 255, 0));
    EXPECT_EQ(c.back(), RGB(255, 0, 0));
    // An odd surplus puts the extra copy at the high end ascending and the low-colour end descending.
    GetGrayDistribution(Gray(100), Gray(102), &c, 6, 1);
    cases.push_back({"3 greys to 6 ascending", c, {Gray(100), Gray(100), Gray(101), Gray(102), Gray(102), Gray(102)}});
    GetGrayDistribution(Gray(100), Gray(102), &c, 6, 0);
    // This is not the ascending result reversed: the surplus of three again puts one copy in front
    // and two behind, so here the low grey appears three times.
    cases.push_back({"3 greys to 6 descending", c, {Gray(102), Gray(102), Gray(101), Gray(100), Gray(100), Gray(100)}});

    for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.name;
}

TEST(ColorScales, CountsBelowTwo)
{
    Colors c{1, 2, 3};
    GetDefaultColorScale(&c, 1, 0);
    // A single default colour is the first of the spectrum although descending order was asked
    // for, while a single default grey is the lightest one.
    EXPECT_EQ(c, Colors{Spectrum(0)});
    GetDefaultGrayDistribution(&c, 1, 1);
    EXPECT_EQ(c, Colors{Gray(237)});
    // The default functions empty the vector for a count of zero or less. The two-colour functions
    // further down return 0 and leave its contents alone, and callers can see the difference.
    for (int n : {0, -1}) {
        c = {1, 2, 3};
        GetDefaultColorScale(&c, n, 0);
        EXPECT_TRUE(c.empty()) << n;
        c = {1, 2, 3};
        GetDefaultGrayDistribution(&c, n, 0);
        EXPECT_TRUE(c.empty()) << n;
    }
    // Between two colours: one colour is the low one ascending, the high one descending.
    EXPECT_EQ(GetColorScale(RGB(255, 255, 0), RGB(255, 0, 0), &c, 1, 1), 1);
    EXPECT_EQ(c, Colors{RGB(255, 0, 0)});
    EXPECT_EQ(GetGrayDistribution(Gray(60), Gray(200), &c, 1, 0), 1);
    EXPECT_EQ(c, Colors{Gray(200)});
    for (int n : {0, -1}) {
        c = {7, 8};
        EXPECT_EQ(GetColorScale(RGB(255, 0, 0), RGB(255, 255, 0), &c, n, 1), 0);
        EXPECT_EQ(c, (Colors{7, 8}));
        EXPECT_EQ(GetGrayDistribution(Gray(60), Gray(200), &c, n, 1), 0);
        EXPECT_EQ(c, (Colors{7, 8}));
        COLORREF a = Gray(200), b = Gray(60);
        EXPECT_EQ(GetColorOrGrayDistribution(&a, &b, &c, n, 1), 0);
        // The slots hold the higher grey first, an order that a successful call would swap; with
        // no colours to deliver they stay as passed.
        EXPECT_EQ(a, Gray(200));
    }
}

TEST(ColorScales, ColoursOutsideTheirTableAreRefused)
{
    const Colors before{11, 22, 33};
    struct Case {
        const char* name;
        int result;
    };
    Colors c = before;
    // The calls run while this array is being initialised, all on the same vector. The loop below
    // therefore sees the vector as it is after the last call, and a change made by one of them is
    // reported under each name.
    const Case cases[] = {
        {"black as second colour", GetColorScale(RGB(255, 0, 0), RGB(0, 0, 0), &c, 10, 1)},
        {"dark red below the spectrum", GetColorScale(RGB(120, 0, 0), RGB(255, 0, 0), &c, 10, 1)},
        {"grey level 53", GetGrayDistribution(Gray(53), Gray(100), &c, 10, 1)},
        {"grey level 238", GetGrayDistribution(Gray(100), Gray(238), &c, 10, 1)},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.result, 0) << k.name;
        EXPECT_EQ(c, before) << k.name;
    }
    // The first colour is in the spectrum and the second in neither table, so one valid end is not
    // enough, and neither slot may be changed.
    COLORREF a = RGB(255, 0, 0), b = RGB(1, 2, 3);
    EXPECT_EQ(GetColorOrGrayDistribution(&a, &b, &c, 10, 1), 0);
    EXPECT_EQ(c, before);
    EXPECT_EQ(a, RGB(255, 0, 0));
    EXPECT_EQ(b, RGB(1, 2, 3));
}

TEST(ColorScales, RangeAndOrderQueries)
{
    struct Case {
        COLORREF color;
        int inColors, inGrays, gray;
    };
    // The rows sit on both sides of each table's limits. RGB(120, 0, 0) lies just below the
    // spectrum yet counts as within the greys, because its red value 120 is between 54 and 237.
    const Case cases[] = {
        {RGB(0, 0, 0), 0, 0, 1},       {RGB(120, 0, 0), 0, 1, 0},     {RGB(121, 0, 0), 1, 1, 0},
        {RGB(53, 53, 53), 0, 0, 1},    {RGB(54, 54, 54), 0, 1, 1},    {RGB(237, 237, 237), 0, 1, 1},
        {RGB(238, 238, 238), 0, 0, 1}, {RGB(255, 131, 255), 1, 0, 0}, {RGB(255, 132, 255), 0, 0, 0},
        {RGB(100, 0, 0), 0, 1, 0},  // the grey index reads red only
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ColorInRange(k.color), k.inColors) << std::hex << k.color;
        EXPECT_EQ(GrayInRange(k.color), k.inGrays) << std::hex << k.color;
        EXPECT_EQ(IsColorGray(k.color), k.gray) << std::hex << k.color;
    }
    // The result is 1 when the first colour comes earlier in its table and 0 when it comes later.
    EXPECT_EQ(GetColorOrderType(RGB(255, 0, 0), RGB(0, 0, 255)), 1);
    EXPECT_EQ(GetColorOrderType(RGB(0, 0, 255), RGB(255, 0, 0)), 0);
    EXPECT_EQ(GetColorOrderType(Gray(60), Gray(61)), 1);
    EXPECT_EQ(GetColorOrderType(Gray(61), Gray(60)), 0);
    // A grey first colour compares grey levels (red) even when the second is a colour.
    EXPECT_EQ(GetColorOrderType(Gray(60), RGB(200, 0, 255)), 1);
    EXPECT_EQ(GetColorOrderType(Gray(60), RGB(59, 255, 0)), 0);
}

TEST(ColorScales, SlotsReceiveTheLowerAndHigherColour)
{
    Colors c;
    COLORREF first = RGB(255, 255, 0), second = RGB(255, 0, 0);  // higher index first
    // On success the caller's two variables are rewritten as low and high, whatever the direction
    // of the scale; the descending call below swaps them as well.
    ASSERT_EQ(GetColorOrGrayDistribution(&first, &second, &c, 5, 1), 5);
    EXPECT_EQ(first, RGB(255, 0, 0));
    EXPECT_EQ(second, RGB(255, 255, 0));
    EXPECT_EQ(c.front(), RGB(255, 0, 0));
    COLORREF g1 = Gray(200), g2 = Gray(60);
    ASSERT_EQ(GetColorOrGrayDistribution(&g1, &g2, &c, 3, 0), 3);
    EXPECT_EQ(g1, Gray(60));
    EXPECT_EQ(g2, Gray(200));
    // Three greys over the 140 levels from 60 to 200 give a step of 70, hence 130 in the middle.
    EXPECT_EQ(c, (Colors{Gray(200), Gray(130), Gray(60)}));
}

}  // namespace
