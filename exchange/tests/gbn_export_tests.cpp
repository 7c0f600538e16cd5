/*
 * Exports a small survey to a GBN file and checks the result in three ways: through a separate
 * Python reader, through ScanGbn, and through a full import compared with the source value by
 * value. These tests share GbnSurvey and exportAll, so a change to the survey's values also
 * changes the expected text, the scanned values and the index tables. The last test needs no file
 * and checks how channel names and line numbers are derived.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/gbn_export.h"
#include "kv/exchange/gbn_import.h"
#include "kv/exchange/gbn_scan.h"
#include "kv/sys/file.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"

namespace {

// Returns what the command writes to its standard output, or an empty string when the pipe cannot
// be opened. The exit status is not looked at, so a failing command shows up through the text that
// is compared.
std::string run(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Two lines (the second location of the first is deleted) and a channel of every type, one named with blanks
// only and one with points and a colon.
struct GbnSurvey {
    CKVFileUtil f;
    GbnSurvey()
    {
        // The value lists run through both lines: the first three entries belong to L100 and the
        // last two to L205. A missing value in fourth place is therefore the first location of
        // L205.
        const double m = kvtest::kMissing;
        kvtest::SurveyFixture s;
        s.lines = {{"L100", 3}, {"L205", 2}};
        kvtest::FixtureChannel a, b, blank, i, l, h, t;
        a.name = " Mag.raw:1 ", a.dataType = 0, a.displayFormat = 0, a.decimals = 3;
        a.values = {1.25, 9, -2.5, m, 0.5};
        b.name = "Day", b.dataType = 1, b.displayFormat = 3, b.decimals = -1, b.templateFormat = 0;
        b.values = {2003.5, 1, 2, m, 1e-300};
        blank.name = "   ", blank.dataType = 1, blank.values = {1, 2, 3, 4, 5};
        i.name = "I", i.dataType = 2, i.values = {-7, 1, 2, m, 6};
        l.name = "L", l.dataType = 3, l.values = {1, 2, 3, m, -2147483646};
        h.name = "S", h.dataType = 5, h.displayFormat = 1, h.decimals = 0, h.values = {-32767, 0, 1, m, 42};
        t.name = "T", t.dataType = 4, t.width = 8, t.texts = {"ABC", "x", "yy", "12345678", ""};
        s.channels = {a, b, blank, i, l, h, t};
        // EXPECT is used because gtest's ASSERT macros return from the function and cannot stand
        // in a constructor.
        EXPECT_EQ(f.SetFileName(s.Write(kvtest::TestPath("survey.kvt")), SVY_READ_ONLY, nullptr), 1);
        f.MarkLocation(0, 1, 1);
    }
};

int exportAll(GbnSurvey& s, const std::string& out)
{
    CExportToGbnFile x(&s.f, out, nullptr);
    std::vector<std::string> names;
    // The profile list is filled before the selection of both lines is applied to it. Write then
    // gets all seven channel indices, including the blank-named channel, which it leaves out
    // itself.
    x.FillProfileArray(names);
    const int lines[] = {0, 1};
    x.AdjustProfileToSelected(2, lines);
    return x.Write({0, 1, 2, 3, 4, 5, 6});
}

TEST(GbnExport, AnIndependentReaderFindsEveryRecordAndValue)
{
    GbnSurvey s;
    const std::string out = kvtest::TestPath("out.gbn");
    ASSERT_EQ(exportAll(s, out), 1);
    // Line records carry the date of the export, so the expected text is built from the local
    // clock. tm_year counts from 1900 and tm_mon from 0.
    const std::time_t now = std::time(nullptr);
    std::tm d{};
    localtime_r(&now, &d);
    char date[64];
    std::snprintf(date, sizeof date, "%d %d %d", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
    // Mag's 1.25, 9, -2.5 come out as 1.25 -2.5 because the deleted location is left out. A text
    // of width 8 is written as type -9, one byte more than its width. Missing values become -1e32
    // in floats and doubles, -2147483647 in longs and 32767 in shorts; -1.0000000331813535e+32 is
    // the float nearest to -1e32.
    const std::string expected = "header 20 0d0a\n"
                                 "channel Mag_raw_1 padded 4 0 12 3\n"
                                 "channel Day padded 5 3 12 6\n"
                                 "channel I padded 3 0 12 6\n"
                                 "channel L padded 3 0 12 6\n"
                                 "channel S padded 2 1 12 0\n"
                                 "channel T padded -9 0 12 6\n"
                                 "line 1 0 0 100 " +
                                 std::string(date) +
                                 "\n"
                                 "data 0 4 1000.0 1.0 2: 1.25 -2.5\n"
                                 "data 1 5 1000.0 1.0 2: 2003.5 2.0\n"
                                 "data 2 3 1000.0 1.0 2: -7 2\n"
                                 "data 3 3 1000.0 1.0 2: 1 3\n"
                                 "data 4 2 1000.0 1.0 2: -32767 1\n"
                                 "data 5 -9 1000.0 1.0 2: ABC     . yy      .\n"
                                 "line 2 0 0 205 " +
                                 std::string(date) +
                                 "\n"
                                 "data 0 4 1000.0 1.0 2: -1.0000000331813535e+32 0.5\n"
                                 "data 1 5 1000.0 1.0 2: -1e+32 1e-300\n"
                                 "data 2 3 1000.0 1.0 2: -2147483647 6\n"
                                 "data 3 3 1000.0 1.0 2: -2147483647 -2147483646\n"
                                 "data 4 2 1000.0 1.0 2: 32767 42\n"
                                 "data 5 -9 1000.0 1.0 2: 12345678.         .\n"
                                 "end 0\n";
    EXPECT_EQ(run("/usr/bin/python3 " KV_PEERS_DIR "/read_gbn.py " + out + " 2>&1"), expected);
}

TEST(GbnExport, OurReaderTakesTheDummiesBackAsMissingValues)
{
    GbnSurvey s;
    const std::string out = kvtest::TestPath("out.gbn");
    ASSERT_EQ(exportAll(s, out), 1);
    CStdioFile in(out, CFile::modeRead);
    const GbnScan scan = ScanGbn(in, in.GetLength());
    EXPECT_EQ(scan.stopMessage, "");
    ASSERT_EQ(scan.channels.size(), 6u);
    ASSERT_EQ(scan.lines.size(), 2u);
    EXPECT_EQ(scan.lines[0].name, "1:100");
    EXPECT_EQ(scan.lines[1].name, "2:205");
    // The first location of the second line: missing in every numeric channel, a full text.
    std::vector<std::string> got;
    for (const auto& c : scan.channels) {
        // The buffer holds the lines one after the other: 2 kept locations of L100, then 2 of
        // L205. Element 2 is thus the first location of L205, and GbnNumberText gives an empty
        // string for a missing value.
        ASSERT_EQ(c.buffer.count, 4) << c.name;
        got.push_back(GbnNumberText(
            GbnLoad(c.buffer.bytes.data() + 2 * GbnElementBytes(c.sourceType, c.width), c.sourceType, c.width)));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"", "", "", "", "", "12345678"}));
}

TEST(GbnExport, ImportingTheFileGivesBackEveryValueAndLine)
{
    GbnSurvey s;
    const std::string gbn = kvtest::TestPath("out.gbn");
    ASSERT_EQ(exportAll(s, gbn), 1);
    CGbnFileRead r;
    r.path = gbn;
    // With the fiducial channel on, the file would have seven channels and the indices in the
    // tables below would be off by one.
    r.fiducial = 0;
    ASSERT_TRUE(r.Scan());
    CKVFileUtil back;
    const std::string kvt = kvtest::TestPath("back.kvt");
    ASSERT_EQ(back.SetFileName(kvt, SVY_CREATE, nullptr), 1);
    ASSERT_EQ(r.WriteSurvey(&back), 1);
    ASSERT_EQ(back.SetFileName(kvt, SVY_READ_ONLY, nullptr), 1);
    ASSERT_EQ(back.GetChannelNumber(), 6);
    const int source[] = {0, 1, 3, 4, 5, 6};  // the blank-named channel is not exported
    const DataType types[] = {DT_FLOAT, DT_DOUBLE, DT_LONG, DT_LONG, DT_SHORT, DT_TEXT};
    const char* names[] = {"Mag_raw_1", "Day", "I", "L", "S", "T"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(back.GetChannelDataType(c), types[c]) << c;
        EXPECT_EQ(back.GetChannelName(c), names[c]) << c;
    }
    EXPECT_EQ(back.GetChannelArraySize(5), 8);
    EXPECT_EQ(back.GetChannelDisplayFormat(1), DF_DATE);
    const long kept[2][2] = {{0, 2}, {0, 1}};  // the deleted second location of the first line is dropped
    for (int line = 0; line < 2; ++line) {
        std::string name;
        long count = 0;
        int mark = 0;
        back.GetProfileInfo(line, name, count, mark);
        EXPECT_EQ(name, line ? "2:205" : "1:100");
        ASSERT_EQ(count, 2);
        for (int c = 0; c < 6; ++c)
            for (long k = 0; k < 2; ++k) {
                float f1 = 0, f2 = 0;
                double d1 = 0, d2 = 0;
                int i1 = 0, i2 = 0;
                std::int32_t l1 = 0, l2 = 0;
                std::string t1, t2;
                DataType y1, y2;
                s.f.GetData(source[c], line, kept[line][k], f1, d1, i1, l1, t1, y1);
                back.GetData(c, line, k, f2, d2, i2, l2, t2, y2);
                EXPECT_EQ(f1, f2);
                EXPECT_EQ(d1, d2);
                EXPECT_EQ(i1, i2);
                EXPECT_EQ(l1, l2);
                EXPECT_EQ(t1, t2) << c << " " << line << " " << k;
            }
    }
}

TEST(GbnExport, NamesAndLineNumbers)
{
    struct Row {
        const char* in;
        const char* channel;
        int line;
    };
    // Outer blanks are cut, and points and colons become underscores. The line number is 0 for
    // Mag.raw:1 although it ends in a digit, -4 for LINE-4, and 99999999999 is held at the largest
    // int.
    const Row rows[] = {
        {" Mag.raw:1 ", "Mag_raw_1", 0}, {"   ", "", 0},           {"Line 205", "Line 205", 205},
        {"l.12x", "l_12x", 12},          {"LINE-4", "LINE-4", -4}, {"99999999999", "99999999999", 2147483647},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CExportToGbnFile::AdjustChannelName(r.in), r.channel) << r.in;
        EXPECT_EQ(CExportToGbnFile::LineNumberOf(r.in), r.line) << r.in;
    }
}

}  // namespace
