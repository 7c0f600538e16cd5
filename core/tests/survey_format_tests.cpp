// The bytes of a survey file and the rules by which its header is read.
#include <gtest/gtest.h>

#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"
#include "survey_test_util.h"

using kvtest::FixtureChannel;
using kvtest::SurveyFixture;

namespace {
// Display format 1, 4 decimals and template 0 all differ from what the reader fills in for absent
// fields (-1, 2, -1), so a test can tell a value that was read from a default. fields says how
// many comma-separated fields the record gets; 8 is a full one.
FixtureChannel numeric(const std::string& name, int type, int fields = 8)
{
    FixtureChannel c;
    c.name = name;
    c.units = "u";
    c.dataType = type;
    c.fields = fields;
    c.displayFormat = 1;
    c.decimals = 4;
    c.templateFormat = 0;
    return c;
}

// Values run on across the lines: locations 0 to 2 belong to L1, 3 and 4 to L2. A is five doubles
// (40 bytes) and B five floats (20 bytes). B comes last, so cutting the end of the data hits B
// first.
SurveyFixture twoLines()
{
    SurveyFixture s;
    s.lines = {{"L1", 3}, {"L2", 2}};
    s.channels = {numeric("A", 1), numeric("B", 0)};
    s.channels[0].values = {1, 2, 3, 4, 5};
    s.channels[1].values = {10, 20, 30, 40, 50};
    return s;
}
}  // namespace

TEST(SurveyFormat, HeaderVariantsReadAlike)
{
    struct Variant {
        const char* what;
        void (*change)(SurveyFixture&);
    } variants[] = {
        {"plain",
         [](SurveyFixture&) {
         }},
        {"CR LF header",
         [](SurveyFixture& s) {
             s.crlf = true;
         }},
        {"text outside the sections",
         [](SurveyFixture& s) {
             s.preamble = "written by hand\n\n";
         }},
        {"blanks around commas",
         [](SurveyFixture& s) {
             s.blanksAroundCommas = true;
         }},
    };
    for (const auto& v : variants) {
        SurveyFixture s = twoLines();
        v.change(s);
        const std::string path = writeFixture(s);
        CKVFileUtil f;
        ASSERT_EQ(f.SetFileName(path, SVY_READ_ONLY, nullptr), 1) << v.what;
        // The expected start comes from the changed fixture: added header characters move every
        // block, and the offsets checked below have to move with it.
        EXPECT_EQ(f.dataStart, s.DataStart()) << v.what;
        ASSERT_EQ(f.GetProfileNumber(), 2) << v.what;
        ASSERT_EQ(f.GetChannelNumber(), 2) << v.what;
        std::string name;
        long count = -1;
        int mark = 9;
        f.GetProfileInfo(1, name, count, mark);
        EXPECT_EQ(count, 2) << v.what;
        EXPECT_EQ(mark, 0) << v.what;
        // A blank before a comma stays in the field; the one after it goes.
        EXPECT_EQ(name, s.blanksAroundCommas ? "L2 " : "L2") << v.what;
        EXPECT_EQ(f.GetChannelUnits(0), s.blanksAroundCommas ? "u " : "u") << v.what;
        EXPECT_EQ(f.GetChannelDataType(1), DT_FLOAT) << v.what;
        EXPECT_EQ(f.GetChannelDisplayFormat(1), 1) << v.what;
        EXPECT_EQ(f.GetChannelNumDecPlaces(1), 4) << v.what;
        EXPECT_EQ(f.GetChannelTemplateFormat(1), 0) << v.what;
        for (int c = 0; c < 2; ++c) EXPECT_EQ(f.channels[c].dataOffset, s.BlockStart(c)) << v.what;
        long n = 0;
        double* values = nullptr;
        // The last argument picks a line, with -1 for all of them, and the 0 before it keeps
        // deleted locations in. The array is allocated by the call and released by the caller.
        // Index 4 is the second location of L2: 3 + 1.
        f.FillDblArrTotalChanData(1, n, values, 0, -1);
        ASSERT_EQ(n, 5) << v.what;
        EXPECT_EQ(values[4], 50.0) << v.what;
        delete[] values;
    }
}

TEST(SurveyFormat, ShortChannelRecordsTakeTheReaderDefaults)
{
    // Fields after the fifth are optional and come in the order display format, decimals,
    // template. With 6 fields the format alone is read, giving 1, 2, -1; with 7 the 4 decimals are
    // read as well.
    struct Case {
        int fields;
        int format, decimals, templ;
    } cases[] = {
        {5, -1, 2, -1},
        {6, 1, 2, -1},
        {7, 1, 4, -1},
        {8, 1, 4, 0},
    };
    for (const auto& c : cases) {
        SurveyFixture s = twoLines();
        s.channels[0].fields = c.fields;
        CKVFileUtil f;
        ASSERT_EQ(f.SetFileName(writeFixture(s), SVY_READ_ONLY, nullptr), 1);
        EXPECT_EQ(f.GetChannelDisplayFormat(0), c.format) << c.fields;
        EXPECT_EQ(f.GetChannelNumDecPlaces(0), c.decimals) << c.fields;
        EXPECT_EQ(f.GetChannelTemplateFormat(0), c.templ) << c.fields;
        // The shortened record of A must not shift or spoil the one after it.
        EXPECT_EQ(f.channels[1].dataOffset, s.BlockStart(1));
    }
}

// The records that count are L1 with 2 locations, Empty with 0 and L3 with 1, then Z as shorts and
// Code as texts of width 3. A line record needs two fields and a channel record five, so "lonely"
// and "too,few,0,1" are passed over. Three locations make Z 3 * 2 = 6 bytes and Code 3 * 3 = 9.
TEST(SurveyFormat, HandWrittenHeaderWithSkippedAndOddLines)
{
    // Markers inside longer lines, records with too few fields, extra fields, a 0-location line.
    std::string header = "junk\n"
                         "-- PROFILES START --\n"
                         "lonely\n"
                         "L1,2,extra\n"
                         "Empty,0\n"
                         "L3,1\n"
                         "PROFILES END\n"
                         "CHANNELS START\n"
                         "too,few,0,1\n"
                         "Z,m,0,1,5\n"
                         "Code,,1,3,4,-1,-1,-1,ignored\n"
                         "CHANNELS END and more\n"
                         "xx DATA START xx\n";
    std::string data;
    for (short v : {short(7), short(-8), short(9)}) data.append(reinterpret_cast<char*>(&v), 2);
    data += "ab cd efg";
    writeBytes(kvtest::TestPath("hand.kvt"), header + data + "DATA END\n");
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(kvtest::TestPath("hand.kvt"), SVY_READ_WRITE, nullptr), 1);
    ASSERT_EQ(f.GetProfileNumber(), 3);
    EXPECT_EQ(f.profiles[1].name, "Empty");
    EXPECT_EQ(f.profiles[1].locationNum, 0);
    ASSERT_EQ(f.GetChannelNumber(), 2);
    EXPECT_EQ(f.dataStart, long(header.size()));
    EXPECT_EQ(f.channels[1].dataOffset, long(header.size() + 6));
    EXPECT_EQ(f.GetChannelFullName(1), "Code()");

    float fl;
    double d;
    int i;
    std::int32_t l;
    std::string s;
    DataType t;
    ASSERT_EQ(f.GetData(0, 2, 0, fl, d, i, l, s, t), 1);  // line 3 follows the empty line
    EXPECT_EQ(i, 9);
    EXPECT_EQ(t, DT_SHORT);
    // Location 1 of a text of width 3 starts at byte 3 of the block; its trailing blank is part of
    // the value.
    f.GetData(1, 0, 1, fl, d, i, l, s, t);
    EXPECT_EQ(s, "cd ");
    f.GetData(1, 2, 0, fl, d, i, l, s, t);
    EXPECT_EQ(s, "efg");
}

TEST(SurveyFormat, EmptyLineSectionPutsEveryBlockAtTheDataStart)
{
    // With no lines there are 0 locations, so a block takes 0 bytes whatever its type or width,
    // and the second starts where the first does.
    SurveyFixture s;
    s.channels = {numeric("A", 1), numeric("B", 4)};
    s.channels[1].width = 8;
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(s), SVY_READ_ONLY, nullptr), 1);
    EXPECT_EQ(f.GetProfileNumber(), 0);
    EXPECT_EQ(f.channels[0].dataOffset, f.dataStart);
    EXPECT_EQ(f.channels[1].dataOffset, f.dataStart);
    long n = 7;
    // Not a real address: the call has to replace it with null and must not read or free it.
    double* values = reinterpret_cast<double*>(1);
    f.FillDblArrTotalChanData(0, n, values, 0, -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(values, nullptr);
}

TEST(SurveyFormat, CheckSendsOneProgressMessagePerHeaderLine)
{
    SurveyFixture s = twoLines();
    const std::string path = writeFixture(s);
    const std::string bytes = s.Bytes();
    kvtest::RecordingTarget progress;
    progress.TextParams(UM_STATUS_PROGRESS, false, true);
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(path, SVY_READ_ONLY, &progress), 1);
    auto msgs = progress.Messages(UM_STATUS_PROGRESS);
    // Header: PROFILES START, 2 lines, PROFILES END, CHANNELS START, 2 channels, CHANNELS END, DATA START.
    ASSERT_EQ(msgs.size(), 9u);
    long pos = 0;
    for (std::size_t k = 0; k < msgs.size(); ++k) {
        // pos ends up just past the newline of header line k, and the message carries that
        // position as a whole percentage, rounded down. In a file of 200 bytes a first line of 15
        // bytes would give 1500 / 200 = 7.
        pos = long(bytes.find('\n', pos)) + 1;
        EXPECT_EQ(msgs[k].wParam, 0u);
        EXPECT_EQ(msgs[k].lText, std::to_string(pos * 100 / long(bytes.size()))) << k;
    }
}

TEST(SurveyFormat, FilesWithoutAllMarkersOrWithUnplaceableRecordsAreNotOpened)
{
    const SurveyFixture good = twoLines();
    const std::string header = good.Header(), bytes = good.Bytes();
    // The extra character is the newline after the marker, so no empty line stays behind. Just the
    // first occurrence goes, and a marker that is not in the file would make erase throw.
    auto without = [&](const std::string& marker) {
        std::string b = bytes;
        b.erase(b.find(marker), marker.size() + 1);
        return b;
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string b = bytes;
        b.replace(b.find(from), from.size(), to);
        return b;
    };
    // The third, fourth and fifth fields of a channel record are the text flag, the width and the
    // element type, which have to agree. The garbage string is given its length because it begins
    // with a zero byte. The huge count still fits a signed 64-bit integer; multiplying by the
    // element size is what overflows.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"garbage", std::string("\x00\x01\x02 binary \xff\n\n", 15)},
        {"no PROFILES START", without("PROFILES START")},
        {"no PROFILES END", without("PROFILES END")},
        {"no CHANNELS START", without("CHANNELS START")},
        {"no CHANNELS END", without("CHANNELS END")},
        {"no DATA START", without("DATA START")},
        {"header cut before the data", header.substr(0, header.size() - 12)},
        {"negative location count", replaced("L2,2", "L2,-2")},
        {"element type above 5", replaced("B,u,0,1,0", "B,u,0,1,6")},
        {"element type below 0", replaced("B,u,0,1,0", "B,u,0,1,-1")},
        {"numeric channel of width 2", replaced("B,u,0,1,0", "B,u,0,2,0")},
        {"text channel with numeric records", replaced("B,u,0,1,0", "B,u,0,1,4")},
        {"negative text width", replaced("B,u,0,1,0", "B,u,1,-3,4")},
        {"sizes that overflow 64 bits", replaced("L2,2", "L2,9223372036854775000")},
    };
    for (const auto& c : cases) {
        const std::string path = kvtest::TestPath("bad.kvt");
        writeBytes(path, c.bytes);
        for (SVYFileMode mode : {SVY_READ_ONLY, SVY_READ_WRITE}) {
            CKVFileUtil f;
            EXPECT_EQ(f.SetFileName(path, mode, nullptr), 0) << c.what;
            EXPECT_EQ(f.IsFileOpen(), 0) << c.what;
            EXPECT_EQ(f.GetChannelNumber(), 0) << c.what;
            EXPECT_EQ(f.GetProfileNumber(), 0) << c.what;
            // What is wrong is kept for the program to tell.
            EXPECT_NE(f.GetOpenProblem(), "") << c.what;
        }
    }
    // After refusing, nothing holds the file: it can be opened exclusively again.
    CKVFileUtil again;
    writeBytes(kvtest::TestPath("bad.kvt"), bytes);
    EXPECT_EQ(again.SetFileName(kvtest::TestPath("bad.kvt"), SVY_READ_WRITE, nullptr), 1);
}

TEST(SurveyFormat, DataSectionShorterThanTheHeaderOpensAndReadsShort)
{
    SurveyFixture s = twoLines();
    // B has 20 bytes, so 10 are left: 10 / 4 gives two whole floats, and the half one is dropped.
    s.cutData = 4 + 4 + 2;  // the last two floats of B and half of the one before
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(s), SVY_READ_ONLY, nullptr), 1);
    long n = 0;
    double* values = nullptr;
    f.FillDblArrTotalChanData(1, n, values, 0, -1);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(values[1], 20.0);
    delete[] values;
    // L2 starts at byte 3 * 4 = 12 of the block, beyond the 10 that are there, so no array comes
    // back.
    f.FillDblArrTotalChanData(1, n, values, 0, 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(values, nullptr);
    float fl;
    double d;
    int i;
    std::int32_t l;
    std::string str;
    DataType t;
    // A single cell behaves differently: the call still returns 1 and the value is the missing
    // one.
    EXPECT_EQ(f.GetData(1, 1, 1, fl, d, i, l, str, t), 1);
    EXPECT_EQ(fl, 1e30f);
    // Whole-channel reads with marks never keep what was not read.
    f.MarkLocation(0, 0, 1);
    // The mark drops location 0 and the cut drops 2 to 4, which leaves the 20 at location 1.
    f.FillDblArrTotalChanData(1, n, values, 1, -1);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(values[0], 20.0);
    delete[] values;
}

TEST(SurveyFormat, HeaderReadingStopsAtTheDataStart)
{
    // A line section that is never closed before the data must not take binary data for header text.
    SurveyFixture s = twoLines();
    std::string bytes = s.Bytes();
    bytes.erase(bytes.find("PROFILES END\n"), 13);
    // A file with no PROFILES END at all is refused; here the marker is found behind the data, so
    // the file still opens.
    bytes += "PROFILES END\n";  // present, but only after the data
    writeBytes(kvtest::TestPath("late.kvt"), bytes);
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(kvtest::TestPath("late.kvt"), SVY_READ_ONLY, nullptr), 1);
    // The channel lines and "DATA START" fall inside the open line section: they read as line records with
    // their second field as a count, and nothing after the data start is read.
    EXPECT_EQ(f.GetProfileNumber(), 2 + 2);
    EXPECT_EQ(f.GetChannelNumber(), 2);
}
