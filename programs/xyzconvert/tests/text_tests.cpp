// The XYZ format's rules as plain functions and the reader over real files: line kinds, the field split, the
// column count, labels, output names, and the bad inputs a reader of outside files meets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "XyzText.h"
#include "XyzTextReader.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"

using namespace xyz;

namespace {
std::string upper(std::string s)
{
    UpperCase(s);
    return s;
}

std::vector<std::string> split(const std::string& record, int count)
{
    std::vector<std::string> fields;
    SplitLine(record, count, fields);
    return fields;
}

// Every line the reader hands over, with its number.
std::vector<std::pair<std::string, std::int64_t>> readAll(CXyzTextReader& reader)
{
    std::vector<std::pair<std::string, std::int64_t>> lines;
    std::string line;
    std::int64_t number = 0;
    while (reader.ReadLine(line, number)) lines.emplace_back(line, number);
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(reader.EndReached());
    return lines;
}
}  // namespace

TEST(XyzLines, KindsAndNames)
{
    const struct {
        const char* raw;
        LineKind kind;
        const char* name;  // of a header
    } cases[] = {
        {"/ comment", LineKind::Comment, ""},
        {"\\ X Y Z", LineKind::Comment, ""},
        {"  / comment", LineKind::Record, ""},  // a blank first: never a comment
        {"/ LINE NUMBERS", LineKind::Comment, ""},
        {"Line 7 tie", LineKind::Header, "LINE7"},
        {"LINE 10", LineKind::Header, "LINE10"},
        {"tie 5", LineKind::Header, "TIE5"},
        {"  LINE\t12  extra", LineKind::Header, "LINE12"},
        {"PIPELINE 3 4", LineKind::Header, "PIPELINE3"},  // LINE anywhere
        {"", LineKind::Record, ""},
        {"12.5\t3", LineKind::Record, ""},
        {"linear 1", LineKind::Header, "LINEAR1"},
    };
    for (const auto& c : cases) {
        const std::string line = upper(c.raw);
        EXPECT_EQ(Classify(line), c.kind) << c.raw;
        if (c.kind == LineKind::Header) EXPECT_EQ(HeaderName(line), c.name) << c.raw;
    }
}

TEST(XyzLines, UpperCaseTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(upper("abz AZ 09 _{}"), "ABZ AZ 09 _{}");
    // UTF-8 bytes (é, ß) and a NUL are kept byte for byte.
    const std::string odd("caf\xc3\xa9 stra\xc3\x9f"
                          "e\0x",
                          14);
    EXPECT_EQ(upper(odd), std::string("CAF\xc3\xa9 STRA\xc3\x9f"
                                      "E\0X",
                                      14));
}

TEST(XyzLines, SplitLineTable)
{
    const struct {
        const char* record;
        int count;
        std::vector<std::string> fields;
    } cases[] = {
        {"12.5\t\t3", 3, {"12.5", "", "3"}},
        {"12.5   3", 3, {"12.5", "3", ""}},
        {"1,2 3", 2, {"1,2", "3"}},
        {"1,2,3", 3, {"1", "2", "3"}},
        {"1, 2", 2, {"1,", "2"}},
        {"a b c d", 2, {"a", "b"}},  // more fields than columns: the rest dropped
        {"a", 3, {"a", "", ""}},  // fewer: the last ones empty
        {"", 2, {"", ""}},
        {"//x /y z", 3, {"x", "y", "z"}},  // leading "/" of each field vanish
        {"  x  ", 2, {"x", ""}},
        {"x y\tz", 2, {"x y", "z"}},  // a tab anywhere wins over the blanks
        {"x\ty z", 3, {"x", "y", "z"}},
        {"a b", 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.record, c.count), c.fields) << c.record;
    // Bytes of no separator pass into the fields as they are.
    EXPECT_EQ(split(std::string("a\0b c", 5), 2), (std::vector<std::string>{std::string("a\0b", 3), "c"}));
    EXPECT_EQ(split("\xc3\xa9 \xff", 2), (std::vector<std::string>{"\xc3\xa9", "\xff"}));
    // A record of a megabyte in one field and in many.
    const std::string big(1 << 20, '7');
    EXPECT_EQ(split(big + " 1", 2), (std::vector<std::string>{big, "1"}));
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "1 ";
    const auto fields = split(many, 100000);
    EXPECT_EQ(fields.front(), "1");
    EXPECT_EQ(fields.back(), "1");
}

TEST(XyzLines, CountTokens)
{
    const struct {
        const char* line;
        std::int64_t tokens;
    } cases[] = {{"1 2 3", 3}, {"1,2\t3#4", 4}, {"", 1}, {"   ", 1}, {"a,,b", 2}, {"LINE 10", 2}, {"/ X Y", 3}};
    for (const auto& c : cases) EXPECT_EQ(CountTokens(c.line), c.tokens) << c.line;
}

TEST(XyzLabels, LinesHeadingsAndNames)
{
    EXPECT_EQ(LabelOfLine("EASTING: metres"), "EASTING");
    EXPECT_EQ(LabelOfLine("Northing"), "Northing");
    EXPECT_EQ(LabelOfLine("a:b:c"), "a");
    EXPECT_EQ(LabelOfLine(""), "");
    EXPECT_EQ(LabelsFromLine("/\\ / X  Y\tZ", 4), (std::vector<std::string>{"X  Y", "Z", "", ""}));
    EXPECT_EQ(ColumnHeading(2, "Z"), "3: Z");
    EXPECT_EQ(ColumnHeading(0, ""), "1: ");

    const struct {
        const char* input;
        const char* suffix;
        const char* output;
    } names[] = {
        {"/d/survey.xyz", "_cut", "/d/survey_cut.xyz"},
        {"/d/a.b/survey.dat.xyz", "_cut", "/d/a.b/survey.dat_cut.xyz"},
        {"survey", "_cut", "_cut.xyz"},
        {"", "_utm", "_utm.xyz"},
    };
    for (const auto& n : names) EXPECT_EQ(MakeOutputName(n.input, n.suffix), n.output) << n.input;
}

TEST(XyzLabels, LabelFile)
{
    std::vector<std::string> labels = {"a", "b", "c"};
    // Fewer lines than columns: the last label stays; the case is kept, CR LF ends are taken off.
    ASSERT_TRUE(ReadLabelFile(kvtest::WriteTestFile("two.lbl", "Easting: metres\r\nnorthing\r\n"), labels));
    EXPECT_EQ(labels, (std::vector<std::string>{"Easting", "northing", "c"}));
    // More lines than columns: the rest ignored, even a million of them.
    std::string many;
    for (int i = 0; i < 1000000; ++i) many += "L" + std::to_string(i) + "\n";
    ASSERT_TRUE(ReadLabelFile(kvtest::WriteTestFile("many.lbl", many), labels));
    EXPECT_EQ(labels, (std::vector<std::string>{"L0", "L1", "L2"}));
    // No final line feed, an empty file, a missing file.
    ASSERT_TRUE(ReadLabelFile(kvtest::WriteTestFile("last.lbl", "x\ny"), labels));
    EXPECT_EQ(labels, (std::vector<std::string>{"x", "y", "L2"}));
    ASSERT_TRUE(ReadLabelFile(kvtest::WriteTestFile("empty.lbl", ""), labels));
    EXPECT_FALSE(ReadLabelFile(kvtest::TestPath("none.lbl"), labels));
    EXPECT_EQ(labels, (std::vector<std::string>{"x", "y", "L2"}));
}

TEST(XyzReader, LinesNumbersAndHeader)
{
    const std::string path = kvtest::WriteTestFile("header.xyz", "/ Survey 1\r\n"
                                                                 "LINE 1\r\n"
                                                                 "\\ x y z\r\n"
                                                                 "1 2 3\r\n"
                                                                 "line 2\n"
                                                                 "4 5 6");
    CXyzTextReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.FileLength(), 48);
    std::vector<XyzHeaderEntry> header;
    reader.ReadHeader(header);
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[0].text, "/ SURVEY 1");
    EXPECT_EQ(header[0].lineNumber, 1);
    EXPECT_EQ(header[1].text, "\\ X Y Z");
    EXPECT_EQ(header[1].lineNumber, 3);
    EXPECT_EQ(reader.DataStart(), 29);  // the first data record's beginning
    EXPECT_EQ(reader.LineCounter(), 4);
    EXPECT_EQ(reader.HeaderLinesNotKept(), 0);

    // The data start reads the first record again; the counter goes on.
    reader.SeekDataStart();
    std::string line;
    std::int64_t number = 0;
    ASSERT_TRUE(reader.ReadLine(line, number));
    EXPECT_EQ(line, "1 2 3");
    EXPECT_EQ(number, 5);

    reader.Rewind();
    const auto lines = readAll(reader);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], (std::pair<std::string, std::int64_t>{"LINE 2", 5}));
    EXPECT_EQ(lines[5], (std::pair<std::string, std::int64_t>{"4 5 6", 6}));  // no final line feed

    // Close keeps the path and the data start; Reopen opens it again, CloseAndReset forgets it.
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(reader.Reopen());
    EXPECT_EQ(reader.DataStart(), 29);
    reader.CloseAndReset();
    EXPECT_FALSE(reader.PathKnown());
    EXPECT_FALSE(reader.Reopen());
}

TEST(XyzReader, SurveyLinesKeepTheFileLineNumber)
{
    const std::string path = kvtest::WriteTestFile("lines.xyz",
                                                   "/ X Y\n"
                                                   "0 0\n"  // before the first header: no line's
                                                   "LINE 10\n"
                                                   "1 1\n"
                                                   "\n"
                                                   "/ note\n"
                                                   "2 22\n"
                                                   "TIE 5\n"
                                                   "3 3\n");
    CXyzTextReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::int64_t counter = 0;
    std::string name;
    reader.FindNextLine(name, counter);
    EXPECT_EQ(name, "LINE10");
    EXPECT_EQ(counter, 3);
    std::int64_t records = 0, characters = 0;
    reader.CountLineBlock(counter, name, records, characters);
    EXPECT_EQ(name, "TIE5");
    EXPECT_EQ(counter, 8);
    EXPECT_EQ(records, 2);  // the empty line and the comment count nothing
    EXPECT_EQ(characters, 7);
    EXPECT_FALSE(reader.EndReached());
    reader.CountLineBlock(counter, name, records, characters);
    EXPECT_TRUE(reader.EndReached());
    EXPECT_EQ(records, 1);
    EXPECT_EQ(counter, 8);
}

TEST(XyzReader, BadInput)
{
    const struct {
        const char* what;
        std::string bytes;
        std::size_t lines;
        std::size_t headerEntries;
        std::int64_t firstHeader = 0;  // the line number of the first line header; 0: none
    } cases[] = {
        {"empty", "", 0, 0},
        {"only comments", "/a\n/b\n\\c\n", 3, 3},
        {"only headers", "LINE 1\nLINE 2\n", 2, 0, 1},
        {"no final line feed", "/a\n1 2", 2, 1},
        {"CR-only ends", "/a\r1 2\r3 4\r", 1, 1},
        {"NUL bytes", std::string("/a\0b\n1\0 2\n", 10), 2, 1},
        {"invalid UTF-8", "/\xff\xfe\n\xc3\x28 1\n", 2, 1},
        {"garbage", "\x01\x02\x7f\n\x80\x81\n", 2, 0},
        {"a 100 MB line", "", 2, 0},
    };
    for (const auto& c : cases) {
        std::string path = kvtest::WriteTestFile("bad.xyz", c.bytes);
        if (c.bytes.empty() && c.lines) {
            // Written in pieces, so that the test holds the line only where the reader does.
            std::FILE* file = std::fopen(path.c_str(), "wb");
            const std::string piece(1 << 20, 'x');
            for (int i = 0; i < 100; ++i) std::fwrite(piece.data(), 1, piece.size(), file);
            std::fputs("\n1 2\n", file);
            std::fclose(file);
        }
        CXyzTextReader reader;
        ASSERT_TRUE(reader.Open(path)) << c.what;
        std::vector<XyzHeaderEntry> header;
        reader.ReadHeader(header);
        EXPECT_EQ(header.size(), c.headerEntries) << c.what;
        reader.Rewind();
        std::string line;
        std::int64_t number = 0;
        std::size_t lines = 0;
        while (reader.ReadLine(line, number)) ++lines;
        EXPECT_EQ(lines, c.lines) << c.what;
        std::int64_t counter = 0;
        std::string name;
        reader.Rewind();
        reader.FindNextLine(name, counter);
        EXPECT_EQ(counter, c.firstHeader ? c.firstHeader : static_cast<std::int64_t>(c.lines)) << c.what;
        EXPECT_EQ(name.empty(), c.firstHeader == 0) << c.what;
    }
}

TEST(XyzReader, OpenFailureIsSaidOnce)
{
    kvtest::Responder responder;
    responder.Expect("Could not open file!", IDOK);
    CXyzTextReader reader;
    EXPECT_FALSE(reader.Open(kvtest::TestPath("missing.xyz")));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.PathKnown());
}

TEST(XyzReader, AHeaderOfManyCommentsKeepsTheFirstAndCountsTheRest)
{
    // 5000 comment lines: the first 1000 are kept with their line numbers, the others counted; the data start
    // stays the first record's.
    std::string text;
    for (int i = 1; i <= 5000; ++i) text += "/ comment " + std::to_string(i) + "\n";
    text += "1 2 3\n4 5 6\n";
    CXyzTextReader reader;
    ASSERT_TRUE(reader.Open(kvtest::WriteTestFile("comments.xyz", text)));
    std::vector<XyzHeaderEntry> header;
    reader.ReadHeader(header);
    ASSERT_EQ(header.size(), CXyzTextReader::kHeaderLinesKept);
    EXPECT_EQ(header.back().text, "/ COMMENT 1000");
    EXPECT_EQ(header.back().lineNumber, 1000);
    EXPECT_EQ(reader.HeaderLinesNotKept(), 4000);
    EXPECT_EQ(reader.DataStart(), std::int64_t(text.find("1 2 3")));
}
