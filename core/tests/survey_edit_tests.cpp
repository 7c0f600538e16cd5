// Changes in place: appended channels, typed texts into cells, arithmetic on cells and channels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kv/prompt.h"
#include "kv/testing/responder.h"
#include "survey_test_util.h"

using kvtest::FixtureChannel;
using kvtest::kMissing;
using kvtest::SurveyFixture;

namespace {

struct Cell {
    float f;
    double d;
    int i;
    std::int32_t l;
    std::string s;
};

Cell cell(CKVFileUtil& file, int chan, int line, long location)
{
    Cell c{};
    DataType t;
    file.GetData(chan, line, location, c.f, c.d, c.i, c.l, c.s, t);
    return c;
}

FixtureChannel channel(const char* name, int type, std::vector<double> values, int width = 1)
{
    FixtureChannel c;
    c.name = name;
    c.dataType = type;
    c.width = width;
    c.values = std::move(values);
    return c;
}

// One line of 12 locations over a channel of every type (file indexes 0 float, 1 double, 2 int, 3 long, 4 text of
// width 4, 5 short) and a second double channel.
SurveyFixture oneLine()
{
    SurveyFixture s;
    s.lines = {{"L", 12}};
    std::vector<double> v;
    for (int k = 0; k < 12; ++k) v.push_back(k + 1);
    s.channels = {channel("F", 0, v),     channel("D", 1, v), channel("I", 2, v), channel("G", 3, v),
                  channel("T", 4, {}, 4), channel("S", 5, v), channel("E", 1, v)};
    s.channels[4].texts.assign(12, "ab");
    s.channels[1].values[5] = kMissing;
    s.channels[2].values[5] = kMissing;
    return s;
}

class SurveyEdit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(file.SetFileName(writeFixture(oneLine()), SVY_READ_WRITE, nullptr), 1); }
    std::string Bytes() { return kvtest::ReadBytes(file.GetKVFileName()); }
    CKVFileUtil file;
};

}  // namespace

TEST(SurveyInsert, NewChannelGoesAtTheEndAndShowsAtItsPosition)
{
    SurveyFixture s;
    s.lines = {{"A", 600}, {"B", 400}};
    s.channels = {channel("a", 1, std::vector<double>(1000, 1.0)), channel("b", 0, std::vector<double>(1000, 2.0))};
    const std::string original = s.Bytes();
    const std::string data = original.substr(0, original.size() - 9);  // without "DATA END\n"
    struct Case {
        DataType type;  // DT_TEXT: a text channel of width 6
        std::string element;
    } cases[] = {
        {DT_DOUBLE, kvtest::EncodeValue(1, kMissing)}, {DT_FLOAT, kvtest::EncodeValue(0, kMissing)},
        {DT_INT, kvtest::EncodeValue(2, kMissing)},    {DT_LONG, kvtest::EncodeValue(3, kMissing)},
        {DT_SHORT, kvtest::EncodeValue(5, kMissing)},  {DT_TEXT, "      "},
    };
    for (const auto& c : cases) {
        CKVFileUtil f;
        ASSERT_EQ(f.SetFileName(writeFixture(s), SVY_READ_WRITE, nullptr), 1);
        const int done = c.type == DT_TEXT ? f.InsertCharColumn(0, "new", "u", 6)
                                           : f.InsertColumn(0, c.type, "new", "u");
        ASSERT_EQ(done, 1) << c.type;
        std::string block;
        for (int k = 0; k < 1000; ++k) block += c.element;
        EXPECT_EQ(kvtest::ReadBytes(f.GetKVFileName()), data + block + "DATA END\n") << c.type;
        ASSERT_EQ(f.GetChannelNumber(), 3);
        EXPECT_EQ(f.GetFileChanIndex(0), 2);
        EXPECT_EQ(f.GetFileChanIndex(1), 0);
        EXPECT_EQ(f.GetFileChanIndex(2), 1);
        const KVChannelStruct& n = f.channels[2];
        EXPECT_EQ(n.dataOffset, static_cast<long>(data.size()));
        EXPECT_EQ(n.dataType, c.type);
        EXPECT_EQ(n.recordType, c.type == DT_TEXT ? RT_TEXT : RT_NUMERIC);
        EXPECT_EQ(n.arraySize, c.type == DT_TEXT ? 6 : 1);
        EXPECT_EQ(n.displayFormat, DF_NOT_GIVEN);
        EXPECT_EQ(n.numDecPlaces, -1);
        EXPECT_EQ(n.templateFormat, -1);
        // A second insert after the last shown channel goes behind the first one.
        ASSERT_EQ(f.InsertColumn(3, DT_SHORT, "more", ""), 1);
        EXPECT_EQ(f.GetFileChanIndex(3), 3);
        EXPECT_EQ(f.channels[3].dataOffset, static_cast<long>(data.size() + block.size()));
        EXPECT_EQ(cell(f, 3, 1, 399).i, 32767);
    }
}

TEST(SurveyInsert, RefusedAndFailedInsertsLeaveTheFileAsItWas)
{
    SurveyFixture s = oneLine();
    const std::string path = writeFixture(s);
    const std::string original = kvtest::ReadBytes(path);
    {
        CKVFileUtil f;
        ASSERT_EQ(f.SetFileName(path, SVY_READ_WRITE, nullptr), 1);
        EXPECT_EQ(f.InsertColumn(0, DT_TEXT, "t", ""), 0);
        EXPECT_EQ(f.InsertColumn(0, DataType(9), "t", ""), 0);
        EXPECT_EQ(f.InsertCharColumn(0, "t", "", 0), 0);
        kvtest::PromptRecorder prompts;
        prompts.ExpectContaining("disk is full", IDOK);
        {
            FileSizeLimit limit(original.size() + 20);  // room for a part of the block only
            EXPECT_EQ(f.InsertColumn(1, DT_DOUBLE, "new", ""), 0);
        }
        EXPECT_EQ(f.GetChannelNumber(), 7);
        EXPECT_EQ(f.GetFileChanIndex(1), 1);
        EXPECT_EQ(kvtest::ReadBytes(path), original);
        // And the next insert, with room, works on the intact file.
        ASSERT_EQ(f.InsertColumn(1, DT_DOUBLE, "new", ""), 1);
        EXPECT_EQ(cell(f, 7, 0, 11).d, 1e30);
        EXPECT_EQ(cell(f, 6, 0, 11).d, 12.0);
    }
    CKVFileUtil reader;
    ASSERT_EQ(reader.SetFileName(path, SVY_READ_ONLY, nullptr), 1);
    EXPECT_EQ(reader.GetChannelNumber(), 7);  // the insert is in the data, the header is written by a save
    EXPECT_EQ(reader.InsertColumn(0, DT_DOUBLE, "x", ""), 0);
}

TEST_F(SurveyEdit, TypedTextsBecomeCellsOfTheChannelsType)
{
    struct Case {
        int chan;
        std::string text;
        double want;  // the value read back as stored (missing markers as kMissing)
        std::string wantText = {};
    } cases[] = {
        {2, "12.7", 12},
        {2, "-12.7", -12},
        {2, "3e9", kMissing},
        {2, "-3e9", kMissing},
        {2, "abc", 0},
        {2, "12abc", 12},
        {2, "*", kMissing},
        {2, "1*", kMissing},
        {2, "-2147483647", -2147483647},
        {3, "  +42", 42},
        {3, "2147483648", kMissing},
        {5, "40000", kMissing},
        {5, "-32767", kMissing},
        {5, "-32766", -32766},
        {5, "-5.9", -5},
        {0, "2.5", 2.5},
        {0, "*", kMissing},
        {0, "1e300", INFINITY},
        {1, "1e300", 1e300},
        {1, " -0.125e1", -1.25},
        {1, "nonsense", 0},
        {1, "x*", kMissing},
        {4, "AB", 0, "AB  "},
        {4, "ABCDEFG", 0, "ABCD"},
        {4, "*", 0, "    "},
        {4, "12", 0, "12  "},
    };
    for (const auto& c : cases) {
        long location = 3;
        std::string text = c.text;
        ASSERT_EQ(file.AlterData(0, c.chan, &location, &text, 1), 1);
        const Cell got = cell(file, c.chan, 0, 3);
        switch (c.chan) {
        case 0: EXPECT_EQ(got.f, c.want == kMissing ? 1e30f : float(c.want)) << c.text; break;
        case 1: EXPECT_EQ(got.d, c.want) << c.text; break;
        case 2:
        case 3: EXPECT_EQ(got.l, c.want == kMissing ? 2147483647 : std::int32_t(c.want)) << c.text; break;
        case 4: EXPECT_EQ(got.s, c.wantText) << c.text; break;
        case 5: EXPECT_EQ(got.i, c.want == kMissing ? 32767 : int(c.want)) << c.text; break;
        }
    }
    // Several cells at once; a marked location and a location outside the line are not written.
    file.MarkLocation(0, 1, 1);
    long locations[] = {0, 1, 2, 12, -1};
    std::string texts[] = {"7", "8", "9", "10", "11"};
    const std::string before = Bytes();
    ASSERT_EQ(file.AlterData(0, 1, locations, texts, 5), 1);
    EXPECT_EQ(cell(file, 1, 0, 0).d, 7);
    EXPECT_EQ(cell(file, 1, 0, 1).d, 2);
    EXPECT_EQ(cell(file, 1, 0, 2).d, 9);
    EXPECT_EQ(cell(file, 6, 0, 0).d, 1);  // the next channel's first cell is untouched
    EXPECT_EQ(Bytes().size(), before.size());
}

TEST(SurveyArithmetic, OperationTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Doubles
    struct D {
        OperationType op;
        double value, operand, want;
    } doubles[] = {
        {OT_ADD, 2, 3, 5},
        {OT_SUBTRACT, 2, 3, -1},
        {OT_MULTIPLY, 2, 3, 6},
        {OT_DIVIDE, 3, 2, 1.5},
        {OT_ASSIGN, 2, 3, 3},
        {OperationType(5), 2, 3, 3},
        {OT_DIVIDE, 10, 0, inf},
        {OT_DIVIDE, -10, 0, -inf},
        // A missing value on either side stays missing; assign gives the operand.
        {OT_ADD, 1e30, 5, 1e30},
        {OT_MULTIPLY, 1e30, 2, 1e30},
        {OT_SUBTRACT, 1e30, 1e30, 1e30},
        {OT_MULTIPLY, 5, 1e30, 1e30},
        {OT_SUBTRACT, 5, 1e30, 1e30},
        {OT_DIVIDE, 1e30, 0, 1e30},
        {OT_ASSIGN, 1e30, 4, 4},
        {OT_ASSIGN, 4, 1e30, 1e30},
    };
    for (const auto& c : doubles)
        EXPECT_EQ(CKVFileUtil::Operation(c.op, c.value, c.operand), c.want) << c.op << " " << c.value;
    EXPECT_TRUE(std::isnan(CKVFileUtil::Operation(OT_DIVIDE, 0.0, 0.0)));

    // Integers truncate; out of range, not a number and division by zero give the missing value.
    struct I {
        OperationType op;
        int value;
        double operand;
        int want;
    } ints[] = {
        {OT_DIVIDE, 7, 2, 3},
        {OT_DIVIDE, -7, 2, -3},
        {OT_DIVIDE, 10, 0, 2147483647},
        {OT_MULTIPLY, 2000000000, 2, 2147483647},
        {OT_MULTIPLY, -2000000000, 2, 2147483647},
        {OT_ADD, -2147483646, -1, -2147483647},
        {OT_DIVIDE, 0, 0, 2147483647},
        {OT_ADD, 2147483647, 1, 2147483647},
        {OT_MULTIPLY, 2147483647, 0, 2147483647},
        {OT_ASSIGN, 2147483647, 7, 7},
        {OT_ASSIGN, 7, 1e30, 2147483647},
        {OT_ADD, 7, 1e30, 2147483647},
    };
    for (const auto& c : ints) {
        EXPECT_EQ(CKVFileUtil::Operation(c.op, c.value, c.operand), c.want) << c.op << " " << c.value;
        EXPECT_EQ(CKVFileUtil::Operation(c.op, long(c.value), c.operand), long(c.want)) << c.op << " " << c.value;
    }
    struct S {
        OperationType op;
        short value;
        double operand;
        short want;
    } shorts[] = {
        {OT_MULTIPLY, 20000, 2, 32767}, {OT_MULTIPLY, -20000, 2, 32767}, {OT_SUBTRACT, -32766, 0.5, -32766},
        {OT_ADD, 32767, 1, 32767},      {OT_ASSIGN, 32767, -3.9, -3},    {OT_DIVIDE, 5, 0, 32767},
    };
    for (const auto& c : shorts) EXPECT_EQ(CKVFileUtil::Operation(c.op, c.value, c.operand), c.want) << c.value;
    // Floats round; the float marker counts as missing.
    EXPECT_EQ(CKVFileUtil::Operation(OT_ADD, 0.1f, 0.2), float(0.1f + 0.2));
    EXPECT_EQ(CKVFileUtil::Operation(OT_MULTIPLY, 1e30f, 2.0), 1e30f);
    EXPECT_EQ(CKVFileUtil::Operation(OT_MULTIPLY, 3e38f, 10.0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(CKVFileUtil::Operation(OT_DIVIDE, 1.0f, 0.0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(CKVFileUtil::Operation(OT_ASSIGN, 1.0f, 1e30), 1e30f);
}

TEST_F(SurveyEdit, OperationsOnListedCells)
{
    file.MarkLocation(0, 4, 1);
    std::vector<KVCell> cells;
    for (int chan : {0, 1, 2, 3, 4, 5}) cells.push_back({5, chan});  // location 5: double and int are missing
    cells.push_back({4, 1});  // marked
    cells.push_back({6, 2});
    cells.push_back({6, 9});  // no such channel
    cells.push_back({40, 1});  // no such location
    ASSERT_EQ(file.DoOperationWithCells(0, OT_MULTIPLY, cells.data(), long(cells.size()), 2.0), 1);
    EXPECT_EQ(cell(file, 0, 0, 5).f, 12.0f);
    EXPECT_EQ(cell(file, 1, 0, 5).d, 1e30);  // not 2e30
    EXPECT_EQ(cell(file, 2, 0, 5).l, 2147483647);
    EXPECT_EQ(cell(file, 3, 0, 5).l, 12);
    EXPECT_EQ(cell(file, 4, 0, 5).s, "ab  ");
    EXPECT_EQ(cell(file, 5, 0, 5).i, 12);
    EXPECT_EQ(cell(file, 1, 0, 4).d, 5);
    EXPECT_EQ(cell(file, 2, 0, 6).l, 14);
    // Assign is how a block of cells is set; a missing operand makes every cell missing.
    KVCell block[] = {{0, 0}, {0, 1}, {0, 2}, {0, 5}};
    file.DoOperationWithCells(0, OT_ASSIGN, block, 4, 1e30);
    EXPECT_EQ(cell(file, 0, 0, 0).f, 1e30f);
    EXPECT_EQ(cell(file, 1, 0, 0).d, 1e30);
    EXPECT_EQ(cell(file, 2, 0, 0).l, 2147483647);
    EXPECT_EQ(cell(file, 5, 0, 0).i, 32767);
}

TEST_F(SurveyEdit, OperationsOverARangeOfLocations)
{
    // The range may come in either order; both ends are included; marked locations are skipped.
    file.MarkLocation(0, 6, 1);
    MathOperation op;
    op.operation = OT_ASSIGN;
    op.fromLocation = 9;
    op.toLocation = 3;
    op.targetChannel = 6;
    op.secondConstant = -4;
    ASSERT_EQ(file.DoOperation(0, op), 1);
    for (long k = 0; k < 12; ++k) {
        const bool written = k >= 3 && k <= 9 && k != 6;
        EXPECT_EQ(cell(file, 6, 0, k).d, written ? -4.0 : double(k + 1)) << k;
    }

    // Channel operands: missing int cells become 1e30 for a double target and stay missing for an int target.
    struct Case {
        OperationType operation;
        int first;  // channel, or -1 for the constant 3
        int second;  // channel, or -1 for the constant 0.5
        int target;
        long location;
        double want;  // as read back (kMissing for the type's marker)
    } cases[] = {
        {OT_ASSIGN, -1, 2, 1, 5, kMissing},  {OT_ASSIGN, -1, 2, 3, 5, kMissing},
        {OT_ASSIGN, -1, 2, 1, 7, 8},         {OT_ASSIGN, -1, 2, 3, 7, 8},
        {OT_ADD, 2, -1, 1, 2, 3.5},          {OT_ADD, 2, -1, 3, 2, 4},  // 3.5 rounds half away
        {OT_SUBTRACT, -1, 0, 3, 6, -4},      {OT_MULTIPLY, 1, -1, 3, 0, 1},  // 0.5 rounds to 1
        {OT_MULTIPLY, 1, 2, 0, 5, kMissing}, {OT_MULTIPLY, 2, 1, 5, 5, kMissing},
        {OT_SUBTRACT, 1, 1, 1, 5, kMissing}, {OT_DIVIDE, 3, -1, 2, 1, 4},
        {OT_ADD, 4, -1, 1, 1, kMissing},     {OT_ASSIGN, -1, 5, 6, 5, kMissing},  // a missing short
        {OT_ASSIGN, -1, 5, 2, 9, 10},        {OT_SUBTRACT, 5, -1, 5, 9, 10},  // 9.5 rounds to 10
    };
    file.MarkLocation(0, 6, 0);
    for (const auto& c : cases) {
        MathOperation m;
        m.operation = c.operation;
        m.fromLocation = m.toLocation = c.location;
        m.targetChannel = c.target;
        m.firstChannel = c.first;
        m.firstConstant = 3;
        m.secondChannel = c.second;
        m.secondConstant = 0.5;
        ASSERT_EQ(file.DoOperation(0, m), 1);
        const Cell got = cell(file, c.target, 0, c.location);
        const char* what = "case";
        switch (c.target) {
        case 0: EXPECT_EQ(got.f, c.want == kMissing ? 1e30f : float(c.want)) << what << c.operation; break;
        case 1:
        case 6: EXPECT_EQ(got.d, c.want) << what << c.operation << " at " << c.location; break;
        case 2:
        case 3:
            EXPECT_EQ(got.l, c.want == kMissing ? 2147483647 : std::int32_t(c.want))
                << c.operation << " at " << c.location;
            break;
        case 5: EXPECT_EQ(got.i, c.want == kMissing ? 32767 : int(c.want)) << c.operation; break;
        }
    }

    // A text target takes the text of a text first operand, blanks otherwise.
    long location = 2;
    std::string text = "QQ";
    file.AlterData(0, 4, &location, &text, 1);
    MathOperation t;
    t.fromLocation = 0;
    t.toLocation = 2;
    t.targetChannel = 4;
    t.firstChannel = 4;
    t.secondChannel = 1;
    file.DoOperation(0, t);
    EXPECT_EQ(cell(file, 4, 0, 2).s, "QQ  ");
    EXPECT_EQ(cell(file, 4, 0, 0).s, "ab  ");
    t.firstChannel = 1;
    file.DoOperation(0, t);
    EXPECT_EQ(cell(file, 4, 0, 2).s, "    ");

    // Nothing to do for a line or target that does not exist.
    t.targetChannel = 7;
    EXPECT_EQ(file.DoOperation(0, t), 0);
    t.targetChannel = 1;
    EXPECT_EQ(file.DoOperation(1, t), 0);
}
