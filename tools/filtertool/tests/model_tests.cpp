// The rules of the filter dialog without a window: FFT lengths, segments and their windows, blocks, pages, the
// values read from the session and the checks of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "filter_fixture.h"

using namespace kvfilter;
using fttest::M;

TEST(FilterRules, FftLengthOfWantedLengthAndCount)
{
    struct Case {
        long wanted, count;
        int expected;
    };
    const Case cases[] = {{100, 1, 0},
                          {100, 3, 0},
                          {4, 100, 4},
                          {5, 100, 4},
                          {6, 100, 8},
                          {7, 100, 8},
                          {12, 100, 16},
                          {11, 100, 8},
                          {100, 100, 64},
                          {1000, 100, 64},
                          {64, 64, 64},
                          {6, 7, 4},
                          {3, 100, 0},
                          {2147483647L, 100, 64},
                          {2147483647L, 2147483647L, 1073741824}};
    for (const Case& c : cases) EXPECT_EQ(GetFftLength(c.wanted, c.count), c.expected) << c.wanted << " " << c.count;
}

TEST(FilterRules, PagesAndBlockSizes)
{
    struct Page {
        long rows, size;
        int pages;
    };
    for (const Page& p :
         {Page{0, 10, 0}, Page{10, 0, 0}, Page{5, 10, 1}, Page{10, 10, 1}, Page{11, 10, 2}, Page{100, 7, 15}})
        EXPECT_EQ(PageCount(p.rows, p.size), p.pages) << p.rows << " " << p.size;
    struct Block {
        std::int64_t total;
        int size;
    };
    // The quotient total / 100 above 10000 falls to 1000; below 10 it rises to 10.
    for (const Block& b : {Block{2000000, 1000}, Block{500000, 5000}, Block{500, 10}, Block{0, 10},
                           Block{1000000, 10000}, Block{1000100, 1000}, Block{1099, 10}, Block{1100, 11}})
        EXPECT_EQ(BlockSize(b.total), b.size) << b.total;
}

// Over random lines: every window lies inside the selection and holds N rows and its replaced rows, and the
// replaced rows of the segments tile the selection once.
TEST(FilterRules, SegmentWindowsTileTheSelection)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 400; ++trial) {
        LineSelection s;
        s.firstRow = std::uniform_int_distribution<int>(0, 50)(random);
        s.lastRow = s.firstRow + std::uniform_int_distribution<int>(3, 300)(random);
        s.fftLength = GetFftLength(std::uniform_int_distribution<int>(4, 400)(random), s.Rows());
        ASSERT_GE(s.fftLength, 4);
        const int r = std::uniform_int_distribution<int>(1, s.fftLength)(random);
        SetLineSegments(s, r, s.fftLength);
        ASSERT_EQ(s.replaceCount, r);
        std::vector<int> covered(s.Rows(), 0);
        for (int k = 0; k < s.segmentCount; ++k) {
            const SegmentWindow w = WindowOf(s, k);
            EXPECT_GE(w.start, s.firstRow);
            EXPECT_LE(w.start + s.fftLength - 1, s.lastRow);
            EXPECT_LE(w.start, w.first);
            EXPECT_LE(w.last, w.start + s.fftLength - 1);
            for (long row = w.first; row <= w.last; ++row) ++covered[row - s.firstRow];
        }
        for (int c : covered)
            ASSERT_EQ(c, 1) << "a " << s.firstRow << " b " << s.lastRow << " N " << s.fftLength << " r " << r;
    }
    // Four rows, FFT length 4 and replace count 2: two segments, both windows rows a .. a+3.
    LineSelection four;
    four.firstRow = 10;
    four.lastRow = 13;
    four.fftLength = 4;
    SetLineSegments(four, 2, 4);
    ASSERT_EQ(four.segmentCount, 2);
    EXPECT_EQ(WindowOf(four, 0).start, 10);
    EXPECT_EQ(WindowOf(four, 1).start, 10);
    EXPECT_EQ(WindowOf(four, 1).first, 12);
    EXPECT_EQ(WindowOf(four, 1).last, 13);
}

TEST(FilterRules, BlockWindowsHoldTheirContext)
{
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        LineSelection s;
        s.firstRow = std::uniform_int_distribution<int>(0, 30)(random);
        s.lastRow = s.firstRow + std::uniform_int_distribution<int>(1, 200)(random);
        const int size = std::uniform_int_distribution<int>(10, 40)(random);
        const int w = std::uniform_int_distribution<int>(1, 4)(random);
        const int blocks = (s.Rows() + size - 1) / size;
        long next = s.firstRow;
        for (int c = 0; c < blocks; ++c) {
            const BlockWindow b = BlockOf(s, c, size, w);
            EXPECT_EQ(b.first, next);
            next = b.last + 1;
            EXPECT_GE(b.start, s.firstRow);
            EXPECT_LE(b.start + b.length - 1, s.lastRow);
            EXPECT_LE(b.start, std::max<long>(b.first - w, s.firstRow));
            EXPECT_GE(b.start + b.length - 1, std::min<long>(b.last + w, s.lastRow));
        }
        EXPECT_EQ(next, s.lastRow + 1);
    }
}

TEST(FilterRules, FrequenciesAreMirroredAboveHalf)
{
    std::vector<double> f;
    EXPECT_EQ(BuildFrequencies(0.5, 8, f), 4);
    EXPECT_EQ(f, (std::vector<double>{0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25}));
    // The response is the gains of the first N/2 + 1 frequencies, mirrored.
    FilterParameters p;
    p.kind = FilterKind::LowPass;
    p.lowCut = 0.5f;
    p.lowOrder = 2;
    std::vector<double> r;
    BuildResponse(p, f, r);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_DOUBLE_EQ(r[0], 1.0);
    EXPECT_NEAR(r[2], 1 / std::sqrt(2.0), 1e-7);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(r[i], r[8 - i]);
}

// Every type's value, missing marker and deleted location; the block read gives the same as the cell reads.
TEST(FilterRules, ValuesOfEveryTypeWithMarkersAndDeletedLocations)
{
    const std::vector<double> v{3.0, M, -2.0, 7.0};
    kvtest::FixtureChannel text;
    text.name = "T";
    text.dataType = 4;
    text.width = 3;
    text.texts = {"1", "2", "3", "4"};
    fttest::Opened o(
        fttest::Survey({{"L1", 4}}, {fttest::Numeric("F", v, 0), fttest::Numeric("D", v, 1), fttest::Numeric("I", v, 2),
                                     fttest::Numeric("L", v, 3), text, fttest::Numeric("S", v, 5)}));
    ASSERT_TRUE(o.ok);
    o.s.MarkLocation(0, 3, 1);
    struct Case {
        int channel;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {0, {3.0, M, -2.0, M}}, {1, {3.0, M, -2.0, M}}, {2, {3.0, M, -2.0, M}},
        {3, {3.0, M, -2.0, M}}, {4, {M, M, M, M}},      {5, {3.0, M, -2.0, M}},
    };
    for (const Case& c : cases) {
        std::vector<double> cells, block(4, 0.0);
        for (long row = 0; row < 4; ++row) cells.push_back(GetValue(o.s, 0, c.channel, row));
        ReadValues(o.s, 0, c.channel, 0, 4, block.data());
        EXPECT_EQ(cells, c.expected) << "channel " << c.channel;
        EXPECT_EQ(block, c.expected) << "channel " << c.channel;
    }
    o.s.changed = FALSE;

    // A value that is no finite number is missing too, in floats and doubles.
    const std::vector<double> odd{std::nan(""), HUGE_VAL, -HUGE_VAL, 1.5};
    fttest::Opened n(fttest::Survey({{"L1", 4}}, {fttest::Numeric("F", odd, 0), fttest::Numeric("D", odd, 1)}));
    ASSERT_TRUE(n.ok);
    for (int channel : {0, 1}) {
        std::vector<double> cells, block(4, 0.0);
        for (long row = 0; row < 4; ++row) cells.push_back(GetValue(n.s, 0, channel, row));
        ReadValues(n.s, 0, channel, 0, 4, block.data());
        EXPECT_EQ(cells, (std::vector<double>{M, M, M, 1.5})) << "channel " << channel;
        EXPECT_EQ(block, (std::vector<double>{M, M, M, 1.5})) << "channel " << channel;
    }
}

TEST(FilterRules, IntervalFromTimeChannel)
{
    EXPECT_DOUBLE_EQ(IntervalFromTime(10, 20, 11).interval, 1.0);
    EXPECT_DOUBLE_EQ(IntervalFromTime(10, 20, 11).rate, 1.0);
    EXPECT_DOUBLE_EQ(IntervalFromTime(0, 2, 5).rate, 2.0);
    // Equal ends: interval and rate 0; a decreasing channel: a negative interval. Run refuses both.
    EXPECT_EQ(IntervalFromTime(5, 5, 4).interval, 0.0);
    EXPECT_EQ(IntervalFromTime(5, 5, 4).rate, 0.0);
    EXPECT_LT(IntervalFromTime(9, 3, 4).interval, 0.0);
}

namespace {

struct ModelRun {
    explicit ModelRun(std::vector<kvtest::FixtureLine> lines, std::vector<int> deleted = {})
        : o(fttest::Survey(lines, {fttest::Numeric("V", std::vector<double>(total(lines), 1.0))}))
    {
        for (int l : deleted) o.s.MarkProfileRealIndex(l, 1);
        loaded = m.Load(o.s);
    }
    static std::size_t total(const std::vector<kvtest::FixtureLine>& lines)
    {
        std::size_t n = 0;
        for (const auto& l : lines) n += l.count;
        return n;
    }
    ~ModelRun() { o.s.changed = FALSE; }
    fttest::Opened o;
    CFilterModel m;
    bool loaded = false;
};

}  // namespace

TEST(FilterModel, LineListSkipsDeletedLinesAndKeepsRecordNumbers)
{
    ModelRun r({{"L1", 10}, {"L2", 30}, {"L3", 20}}, {1});
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.m.LineListTexts(), (std::vector<std::string>{"1   L1", "3   L3"}));
    EXPECT_EQ(r.m.currentLine, 0);
    EXPECT_EQ(r.m.longestLine, 20);
    EXPECT_EQ(r.m.TotalRows(), 10);
    EXPECT_EQ(r.m.selections[1].lastRow, 0);
    // Space-mode totals count the listed lines only.
    r.m.SetFilter(FilterKind::Mean);
    std::int64_t total = 0;
    EXPECT_EQ(r.m.RunRefusal(&total), "");
    EXPECT_EQ(total, 30);
}

TEST(FilterModel, NoChannelOrNoLineLoadsNothing)
{
    kvtest::SurveyFixture empty = fttest::Survey({}, {fttest::Numeric("V", {})});
    fttest::Opened noLines(empty);
    CFilterModel m;
    EXPECT_FALSE(m.Load(noLines.s));
    ModelRun onlyDeleted({{"L1", 3}}, {0});
    EXPECT_FALSE(onlyDeleted.loaded);
}

TEST(FilterModel, TypedLengthsCascade)
{
    ModelRun r({{"L1", 200}, {"L2", 40}, {"L3", 5}});
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.m.TypeFftLength(3), "Number of data used for Fast FT can't be less than 4.");
    EXPECT_EQ(r.m.fftField, 0);
    EXPECT_EQ(r.m.TypeFftLength(32), "");
    EXPECT_EQ(r.m.fftField, 32);
    EXPECT_EQ(r.m.replaceField, 16);
    // A replace count above the FFT length asks for twice it: 80 gives 64 on the long line.
    EXPECT_EQ(r.m.TypeReplaceCount(40), "");
    EXPECT_EQ(r.m.fftField, 64);
    EXPECT_EQ(r.m.replaceField, 40);
    EXPECT_EQ(r.m.selections[0].segmentCount, 5);
    // The other lines' replace counts scale with the current line's FFT length: 32 * 40 / 64.
    EXPECT_EQ(r.m.selections[1].fftLength, 32);
    EXPECT_EQ(r.m.selections[1].replaceCount, 20);
    EXPECT_EQ(r.m.TypeReplaceCount(0), "Number of replace data must be greater than 0.");
    EXPECT_EQ(r.m.replaceField, 40);

    // Five rows asking for 8: FFT length 4, replace count 2, three segments.
    ModelRun five({{"L1", 5}});
    EXPECT_EQ(five.m.TypeFftLength(8), "");
    EXPECT_EQ(five.m.selections[0].fftLength, 4);
    EXPECT_EQ(five.m.selections[0].replaceCount, 2);
    EXPECT_EQ(five.m.selections[0].segmentCount, 3);
}

TEST(FilterModel, RowSelection)
{
    ModelRun r({{"L1", 100}, {"L2", 10}});
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.m.TypeFftLength(64), "");
    // One line: From above To swaps, From below 1 becomes 1, To past the end stops at the last location.
    r.m.SetAllLines(false);
    r.m.SetSelectAll(false);
    struct Case {
        long from, to;
        long first, last, shownFrom, shownTo;
    };
    for (const Case& c : {Case{50, 20, 19, 49, 20, 50}, Case{0, 30, 0, 29, 1, 30}, Case{-5, 500, 0, 99, 1, 100},
                          Case{90, 95, 89, 94, 90, 95}}) {
        r.m.SetRows(c.from, c.to);
        EXPECT_EQ(r.m.selections[0].firstRow, c.first) << c.from << " " << c.to;
        EXPECT_EQ(r.m.selections[0].lastRow, c.last) << c.from << " " << c.to;
        EXPECT_EQ(r.m.fromRow, c.shownFrom);
        EXPECT_EQ(r.m.toRow, c.shownTo);
    }
    // Six rows are fewer than the FFT length 64: it shrinks to what they hold.
    EXPECT_EQ(r.m.selections[0].fftLength, 4);
    EXPECT_EQ(r.m.selections[1].lastRow, 9);
    // Carried to every line, each bound cut to the line.
    r.m.SetRows(3, 20);
    r.m.SetAllLines(true);
    EXPECT_EQ(r.m.selections[0].firstRow, 2);
    EXPECT_EQ(r.m.selections[0].lastRow, 19);
    EXPECT_EQ(r.m.selections[1].firstRow, 2);
    EXPECT_EQ(r.m.selections[1].lastRow, 9);
    EXPECT_EQ(r.m.selections[0].fftLength, 4);
    // All rows again.
    r.m.SetSelectAll(true);
    EXPECT_EQ(r.m.selections[0].lastRow, 99);
    EXPECT_EQ(r.m.selections[1].lastRow, 9);
    EXPECT_EQ(r.m.fromRow, 1);
    EXPECT_EQ(r.m.toRow, 100);
}

TEST(FilterModel, RunRefusalsInOrder)
{
    ModelRun r({{"L1", 1}, {"L2", 1}, {"L3", 3}});
    ASSERT_TRUE(r.loaded);
    r.m.interval = 0;
    EXPECT_EQ(r.m.RunRefusal(), "Sample interval must be greater than 0.");
    r.m.interval = std::nan("");
    EXPECT_EQ(r.m.RunRefusal(), "Sample interval must be greater than 0.");
    r.m.interval = 1;
    // Frequency mode without an FFT length: nothing to transform.
    EXPECT_EQ(r.m.RunRefusal(), "Number of data used for Fast FT can't be less than 4.");
    r.m.SetFilter(FilterKind::Median);
    EXPECT_EQ(r.m.RunRefusal(), "");
    // Space mode where no selected line holds two rows: nothing to filter.
    r.m.SetAllLines(false);
    r.m.SetSelectAll(false);
    r.m.SetCurrentLine(2);
    r.m.SetRows(2, 2);
    EXPECT_EQ(r.m.RunRefusal(), "Please select data first.");
}
