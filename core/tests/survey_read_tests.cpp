// Reading cells and channels: typed cells, raw blocks, whole channels with and without deleted locations.
#include <gtest/gtest.h>

#include <cstring>

#include "survey_test_util.h"

using kvtest::kMissing;

namespace {
// GetData hands one cell back in several types at once. t names the type that holds the value; for
// a float cell the other numbers carry their missing values and s is empty.
struct Cell {
    float f;
    double d;
    int i;
    std::int32_t l;
    std::string s;
    DataType t;
    int result;
};

Cell cell(CKVFileUtil& file, int chan, int line, long loc)
{
    Cell c{};
    c.t = DataType(-7);
    c.result = file.GetData(chan, line, loc, c.f, c.d, c.i, c.l, c.s, c.t);
    return c;
}

class SurveyRead : public ::testing::Test {
protected:
    // Runs before each test, so marks set by one test are not seen by the next. The fixture is
    // kept because expected offsets are computed from it.
    void SetUp() override
    {
        fixture = kvtest::AllTypesFixture();
        ASSERT_EQ(file.SetFileName(writeFixture(fixture), SVY_READ_WRITE, nullptr), 1);
    }
    kvtest::SurveyFixture fixture;
    CKVFileUtil file;
};
}  // namespace

TEST_F(SurveyRead, CellsOfEveryTypeWithTheirMissingValues)
{
    // Line L30 is line 2; its location 0 is location 2 of the file (line L20 has none).
    Cell c = cell(file, 0, 0, 1);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.t, DT_FLOAT);
    EXPECT_EQ(c.f, -2.25f);
    EXPECT_EQ(c.d, 1e30);
    EXPECT_EQ(c.i, 32767);
    EXPECT_EQ(c.l, 2147483647);
    EXPECT_EQ(c.s, "");
    EXPECT_EQ(cell(file, 0, 2, 0).f, 1e30f);
    EXPECT_EQ(cell(file, 1, 2, 2).d, 500040.0);
    EXPECT_EQ(cell(file, 2, 0, 0).l, -7);
    EXPECT_EQ(cell(file, 2, 2, 1).l, 2147483647);
    Cell lng = cell(file, 3, 0, 1);
    EXPECT_EQ(lng.t, DT_LONG);
    EXPECT_EQ(lng.l, -100000);
    Cell sh = cell(file, 5, 0, 0);
    EXPECT_EQ(sh.t, DT_SHORT);
    EXPECT_EQ(sh.i, -5);
    EXPECT_EQ(cell(file, 5, 2, 0).i, 32767);
    EXPECT_EQ(cell(file, 4, 0, 0).s, "ab    ");
    EXPECT_EQ(cell(file, 4, 0, 1).s, "      ");
    EXPECT_EQ(cell(file, 4, 2, 1).s, "x y   ");
    // One past the channels: 0, and every value missing.
    Cell none = cell(file, 6, 0, 0);
    EXPECT_EQ(none.result, 0);
    EXPECT_EQ(none.f, 1e30f);
    EXPECT_EQ(none.d, 1e30);
    EXPECT_EQ(none.i, 32767);
    EXPECT_EQ(none.l, 2147483647);
}

TEST_F(SurveyRead, OffsetsFollowTheLayout)
{
    EXPECT_EQ(file.GetOffset(0, -1, 0), fixture.BlockStart(0));
    EXPECT_EQ(file.GetOffset(0, 0, 0), fixture.BlockStart(0));
    EXPECT_EQ(file.GetOffset(1, 2, 1), fixture.BlockStart(1) + (2 + 1) * 8);
    EXPECT_EQ(file.GetOffset(4, 2, 2), fixture.BlockStart(4) + (2 + 2) * 6);
    EXPECT_EQ(file.GetOffset(5, 2, 2), fixture.BlockStart(5) + 4 * 2);
    char raw[12];
    EXPECT_EQ(file.ReadHuge(raw, 12, 4, 0, 0), 12u);
    EXPECT_EQ(std::string(raw, 12), "ab          ");
    // A read past the end gives what is there.
    EXPECT_EQ(file.ReadHuge(raw, 12, 5, 2, 2), 2u + 9u);
}

TEST_F(SurveyRead, ShortValuesOutsideTheirRangeAreMissing)
{
    struct Case {
        int in;
        short want;
    } cases[] = {
        {32766, 32766}, {-32766, -32766}, {0, 0}, {-32767, 32767}, {32767, 32767}, {40000, 32767}, {-40000, 32767},
    };
    // Of the 16-bit range only -32766 to 32766 passes; -32767 turns into 32767, the missing value,
    // just as 40000 does.
    for (const auto& c : cases) EXPECT_EQ(CKVFileUtil::GetShortData(c.in), c.want) << c.in;
}

TEST_F(SurveyRead, WholeChannelsAsDoubles)
{
    struct Case {
        int chan;
        std::vector<double> want;
    } cases[] = {
        {0, {1.5, -2.25, kMissing, 4.0, 5.5}},  {1, {500000.125, 500010.25, 500020.5, kMissing, 500040.0}},
        {2, {-7, 0, 2147483000, kMissing, 12}}, {3, {100000, -100000, 3, 4, kMissing}},
        {5, {-5, 32766, kMissing, -32766, 0}},
    };
    for (const auto& c : cases) {
        long n = 0;
        double* v = nullptr;
        file.FillDblArrTotalChanData(c.chan, n, v, 0, -1);
        ASSERT_EQ(n, 5) << c.chan;
        EXPECT_EQ(std::vector<double>(v, v + n), c.want) << c.chan;  // the float marker is exactly 1e30
        delete[] v;
        file.FillDblArrTotalChanData(c.chan, n, v, 0, 2);
        ASSERT_EQ(n, 3) << c.chan;
        EXPECT_EQ(v[0], c.want[2]) << c.chan;
        delete[] v;
        file.FillDblArrTotalChanData(c.chan, n, v, 0, 1);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(v, nullptr);
    }
}

// A channel of tens of megabytes is read in large pieces at once: whole, and from files whose data end part way
// through it (every whole value before the end, nothing after), with the file left where a plain read leaves it.
TEST(SurveyReadLarge, ChannelsOfManyMegabytesReadWholeOrToTheEndOfTheData)
{
    constexpr long kValues = 9500000;  // 76 MB of doubles
    // Every value is different and a multiple of 0.5, which a double holds exactly, so a piece
    // read to the wrong place shows up and equality can be tested with no tolerance.
    auto value = [](long k) {
        return double(k) * 0.5 - 1000.0;
    };
    kvtest::SurveyFixture s;
    s.lines = {{"A", 3}, {"B", kValues - 3}};
    kvtest::FixtureChannel c;
    c.name = "V";
    c.dataType = 1;
    c.values.resize(kValues);
    for (long k = 0; k < kValues; ++k) c.values[k] = value(k);
    s.channels = {std::move(c)};
    // A cut of 27 bytes takes three values and part of a fourth, so 4 are lost; 30000005 / 8 =
    // 3750000.6 loses 3750001. The last case leaves 20 bytes, two and a half values; its 0 just
    // marks it, and 2 is what the check expects.
    struct Case {
        long cutBytes, expected;
    } cases[] = {{0, kValues}, {8 * 3 + 3, kValues - 4}, {30000005, kValues - 3750001}, {8 * kValues - 20, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cutBytes);
        s.cutData = k.cutBytes;
        const std::string path = writeFixture(s, "large.kvt");
        CKVFileUtil file;
        ASSERT_EQ(file.SetFileName(path, SVY_READ_ONLY, nullptr), 1);
        long n = -1;
        double* v = nullptr;
        file.FillDblArrTotalChanData(0, n, v, 0, -1);
        // Two and a half values at the end of the data are no whole value.
        ASSERT_EQ(n, k.expected == 0 ? 2 : k.expected);
        long wrong = 0;
        // Mismatches are counted, not checked one by one, so a failure gives one message and not
        // millions.
        for (long i = 0; i < n; ++i) wrong += v[i] != value(i);
        EXPECT_EQ(wrong, 0);
        delete[] v;
        std::string text;
        float f;
        double d;
        int i;
        std::int32_t l;
        DataType type;
        // Location 1 is bytes 8 to 15 of the block, which are present even when just 20 bytes are
        // left.
        ASSERT_EQ(file.GetData(0, 0, 1, f, d, i, l, text, type), 1);
        EXPECT_EQ(d, value(1));
        file.CloseCurFile();
    }
}

TEST_F(SurveyRead, DeletedLocationsAndLinesAreLeftOut)
{
    // Line L30 of 3 locations plus 2 more on a five-location line: mark 1 and 3 of a new file.
    kvtest::SurveyFixture five;
    five.lines = {{"P", 5}, {"Q", 2}};
    kvtest::FixtureChannel c;
    c.name = "V";
    c.dataType = 0;
    c.values = {0, 1, 2, 3, 4, 5, 6};
    five.channels = {c};
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(five, "five.kvt"), SVY_READ_ONLY, nullptr), 1);
    f.MarkLocation(0, 1, 1);
    f.MarkLocation(0, 3, 1);
    long n = 0;
    double* v = nullptr;
    f.FillDblArrTotalChanData(0, n, v, 1, 0);
    EXPECT_EQ(std::vector<double>(v, v + n), (std::vector<double>{0, 2, 4}));
    delete[] v;
    // Q holds 5 and 6; with the line marked they drop out of the whole-channel read, though none
    // of its locations is marked by itself. Passing 0 ignores both kinds of mark and gives all 7.
    f.MarkProfileRealIndex(1, 1);
    f.FillDblArrTotalChanData(0, n, v, 1, -1);
    EXPECT_EQ(std::vector<double>(v, v + n), (std::vector<double>{0, 2, 4}));
    delete[] v;
    f.FillDblArrTotalChanData(0, n, v, 0, -1);
    EXPECT_EQ(n, 7);
    delete[] v;
    float* fl = nullptr;
    // This call takes the line first and the channel second, the reverse of the Fill calls.
    f.ReadChannelDataToArray(0, 0, fl, n, 1);
    EXPECT_EQ(std::vector<float>(fl, fl + n), (std::vector<float>{0, 2, 4}));
    delete[] fl;
}

TEST_F(SurveyRead, WholeChannelsInTheirOwnTypes)
{
    long n = 0;
    float* f = nullptr;
    double* d = nullptr;
    int* i = nullptr;
    std::int32_t* l = nullptr;
    char* s = nullptr;
    // Of the five arrays only the one matching the channel's type is filled. Shorts come as int,
    // and their missing value is then 2147483647, not the 32767 that GetData gives.
    file.FillCorArrTotalChanData(5, n, f, d, i, l, s, 0, -1);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(std::vector<int>(i, i + n), (std::vector<int>{-5, 32766, 2147483647, -32766, 0}));
    delete[] i;
    i = nullptr;
    file.FillCorArrTotalChanData(4, n, f, d, i, l, s, 0, -1);
    ASSERT_EQ(n, 30);  // 5 locations of width 6
    EXPECT_EQ(std::string(s, 12), "ab          ");
    delete[] s;
    s = nullptr;
    file.MarkLocation(2, 1, 1);
    // n counts characters here, 2 kept locations * 6 = 12; FillCharArrTotalChanData counts
    // locations for the same channel.
    file.FillCorArrTotalChanData(4, n, f, d, i, l, s, 1, 2);
    ASSERT_EQ(n, 12);
    EXPECT_EQ(std::string(s, 12), "abcdefzz    ");
    delete[] s;
    s = nullptr;
    // The marked location is file location 2 + 1 = 3, so 4.0 drops out and 5.5 moves up to index
    // 3.
    file.FillCorArrTotalChanData(0, n, f, d, i, l, s, 1, -1);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(f[2], 1e30f);
    EXPECT_EQ(f[3], 5.5f);
    delete[] f;
    file.FillCorArrTotalChanData(2, n, f, d, i, l, s, 0, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(l[0], -7);
    delete[] l;
    file.FillCorArrTotalChanData(1, n, f, d, i, l, s, 0, 2);
    EXPECT_EQ(d[2], 500040.0);
    delete[] d;
}

TEST_F(SurveyRead, TextBlocksAndFloatArrays)
{
    long n = 0;
    char* block = new char[3];  // a block handed in is released first
    file.FillCharArrTotalChanData(4, n, block, 0, 2);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(block, 18), "abcdefx y   zz    ");
    delete[] block;
    block = nullptr;
    file.FillCharArrTotalChanData(0, n, block, 0, -1);
    EXPECT_EQ(block, nullptr);

    // An invented address that the call must replace with null. n keeps its 42 for a text channel,
    // whereas an empty line sets it to 0.
    float* v = reinterpret_cast<float*>(16);
    n = 42;
    file.ReadChannelDataToArray(0, 4, v, n, 0);  // a text channel gives nothing
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(n, 42);
    // Doubles are narrowed to float: 500020.5 fits exactly and 1e30 becomes the float missing
    // value.
    file.ReadChannelDataToArray(2, 1, v, n, 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(v[0], 500020.5f);
    EXPECT_EQ(v[1], 1e30f);
    delete[] v;
    file.ReadChannelDataToArray(1, 1, v, n, 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(n, 0);
}
