// The File Cutter's counting pass and writer over real files, held against awk and split doing the same cut,
// and the writer's failures: the old output stays whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileCutter.h"
#include "XyzOutput.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"

using namespace xyz;
namespace fs = std::filesystem;

namespace {

// A survey line's header and records of five columns, the values telling line, record and column apart.
std::string surveyLine(const std::string& header, int line, int records)
{
    // The header goes in exactly as given, case and blanks included, so a test can see what the
    // cutter makes of it.
    std::string text = header + "\n";
    for (int r = 0; r < records; ++r) {
        for (int c = 0; c < 5; ++c) text += (c ? " " : "") + std::to_string(line * 100000 + r * 10 + c);
        text += "\n";
    }
    return text;
}

// Runs the counting pass alone, with a reader of its own. The checks in this helper are EXPECT and
// not ASSERT, because a fatal assertion returns without a value and so cannot stand in a function
// that returns one.
std::vector<CutterLine> scan(const std::string& path)
{
    CXyzTextReader reader;
    EXPECT_TRUE(reader.Open(path));
    std::vector<CutterLine> lines;
    ScanLines(reader, lines);
    return lines;
}

// What one run leaves behind: the writer's own verdict, the bytes of the output file, and each
// progress value in the order it was reported.
struct Cut {
    CutResult result;
    std::string output;
    std::vector<int> progress;
    std::int64_t readTo = 0;  // where the reader stood at the end
    std::int64_t length = 0;
};

// Cuts path into out with the lines of the given names and the columns ticked.
Cut cut(const std::string& path, const std::vector<std::string>& names, std::vector<bool> columns,
        std::int64_t labelLine = -1, const std::string& out = kvtest::TestPath("out.xyz"))
{
    // One reader serves both passes. It is not rewound here between them, so WriteCut has to find
    // its own way back to the start after ScanLines.
    CXyzTextReader reader;
    EXPECT_TRUE(reader.Open(path));
    std::vector<CutterLine> lines;
    ScanLines(reader, lines);
    // The "line.selected ||" keeps an earlier match. With the names LINE1 and LINE2, the line
    // LINE1 is marked by the first name and would be unmarked again by the second without it.
    for (auto& line : lines)
        for (const auto& name : names) line.selected = line.selected || line.name == name;
    XyzOutput output;
    EXPECT_TRUE(output.Open(out));
    Cut c;
    // A label line of -1 means that no line of the file is rewritten as labels.
    c.result = WriteCut(reader, output, lines, CutSettings{std::move(columns), labelLine},
                        [&](int value) { c.progress.push_back(value); });
    // Taken only after the writer is done: a position short of the file's length shows that it
    // stopped before the end.
    c.readTo = reader.Position();
    c.length = reader.FileLength();
    // Nothing here calls Commit, so the bytes are found under this name only if WriteCut has put
    // the file in place itself.
    c.output = kvtest::ReadBytes(out);
    return c;
}
}  // namespace

// Checks that a name is the header's first two words joined in upper case, and that comments,
// empty lines and records ahead of the first header are not counted for a line.
TEST(FileCutter, CountingPassListsTheSurveyLines)
{
    const std::string path = kvtest::WriteTestFile("scan.xyz", "/ X Y\n9 9\n" + surveyLine("Line 10", 1, 3) +
                                                                   "/ note\n\n" + surveyLine("TIE 5", 2, 2) +
                                                                   surveyLine("LINE 11", 3, 0));
    const auto lines = scan(path);
    ASSERT_EQ(lines.size(), 3u);
    const struct {
        const char* name;
        std::int64_t records, headerLine;
    } expected[] = {{"LINE10", 3, 3}, {"TIE5", 2, 9}, {"LINE11", 0, 12}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].name, expected[i].name);
        EXPECT_EQ(lines[i].records, expected[i].records) << lines[i].name;
        EXPECT_EQ(lines[i].headerLine, expected[i].headerLine) << lines[i].name;
        EXPECT_FALSE(lines[i].selected);
    }
    // No line header at all: no lines; an empty file too, its progress complete at once.
    EXPECT_TRUE(scan(kvtest::WriteTestFile("none.xyz", "/ X\n1 2\n3 4\n")).empty());
    std::vector<float> seen;
    CXyzTextReader reader;
    ASSERT_TRUE(reader.Open(kvtest::WriteTestFile("empty.xyz", "")));
    std::vector<CutterLine> none;
    ScanLines(reader, none, [&](float p, const std::string&) { seen.push_back(p); });
    EXPECT_TRUE(none.empty());
    // A length of zero cannot be divided by, and there is nothing left to read, so it counts as
    // complete.
    EXPECT_EQ(ProgressPercent(0, 0), 100);
    EXPECT_EQ(ProgressPercent(50, 200), 25);
}

// Columns are given as indexes from 0, and every field asked for ends in a tab, the last one too.
// A run of blanks and tabs is one separator, and leading blanks make no empty field.
TEST(FileCutter, BuildRecordTable)
{
    const struct {
        const char* record;
        std::vector<std::int64_t> columns;
        const char* built;
    } cases[] = {
        {"1 2 3 4", {0, 2}, "1\t3\t"},
        {"1\t2  3", {1, 2}, "2\t3\t"},
        {"1 2", {0, 3}, "1\t\t"},  // beyond the record: empty
        {"", {0}, "\t"},
        {"  a  b ", {0, 1}, "a\tb\t"},
        {"1,2 3", {0, 1}, "1,2\t3\t"},  // commas do not separate words here
    };
    for (const auto& c : cases) EXPECT_EQ(BuildRecord(c.record, c.columns), c.built) << c.record;
    // Words of any length and any number of them.
    const std::string longWord(100000, 'w');
    std::string many;
    // The words run from 0 to 99999, so index 99999 asks for the last of them and the answer is
    // the word's own number.
    for (int i = 0; i < 100000; ++i) many += std::to_string(i) + " ";
    EXPECT_EQ(BuildRecord(longWord + " x", {0, 1}), longWord + "\tx\t");
    EXPECT_EQ(BuildRecord(many, {99999}), "99999\t");
}

// Feeds the same file and the same choices to an awk program and to the cutter and wants equal
// bytes. The awk program states the rules independently: upper case throughout, comments written
// whether or not their line is chosen, and an exit at the first line header after the last chosen
// line.
TEST(FileCutter, SameCutAsAwk)
{
    std::string input = "/ Gravity survey\n"
                        "/ x y z g t\n"
                        "1 2 3 4 5\n"  // before the first line header: always written
                        "line 1\n";
    for (int line = 1; line <= 6; ++line) {
        if (line > 1) input += (line == 4 ? "Tie " : "Line ") + std::to_string(line) + "\n";
        for (int r = 0; r < 50 + line * 7; ++r) {
            // Blanks and a tab are mixed between the five fields, so both have to separate words
            // in the cutter as they do in awk.
            input += std::to_string(line) + "." + std::to_string(r) + " " + std::to_string(r * 3) + "\t" +
                     std::to_string(-r) + " e" + std::to_string(r) + " " + std::to_string(line * r) + "\n";
            if (r == 10) input += "/ remark " + std::to_string(line) + "\n";
        }
    }
    const std::string path = kvtest::WriteTestFile("awk.xyz", input);
    const std::string program = R"AWK(
BEGIN { n = split(sel, s, ","); for (i = 1; i <= n; i++) want[s[i]] = 1; left = n; m = split(cols, c, ","); take = 1 }
{ line = toupper($0) }
line ~ /^[\/\\]/ {
  if (NR == lbl) { l = line; sub(/^[\/ ]+/, "", l); split(l, w); o = "/"; for (j = 1; j <= m; j++) o = o w[c[j]] "\t"; print o }
  else print line
  next
}
line ~ /LINE|TIE/ {
  if (left == 0) exit
  split(line, h); name = h[1] h[2]; take = (name in want)
  if (take) { delete want[name]; left--; print line }
  next
}
take { $0 = line; o = ""; for (j = 1; j <= m; j++) o = o $(c[j]) "\t"; print o }
)AWK";
    // Columns 1, 3 and 5 are counted from 1 here and match the ticks at indexes 0, 2 and 4 below.
    // The label line number counts from 1 on both sides.
    const auto awk = kvtest::RunProgram(
        {"mawk", "-v", "sel=LINE2,TIE4,LINE5", "-v", "cols=1,3,5", "-v", "lbl=2", program, path});
    ASSERT_EQ(awk.exitCode, 0) << awk.output;
    const Cut c = cut(path, {"LINE2", "TIE4", "LINE5"}, {true, false, true, false, true}, 2);
    EXPECT_TRUE(c.result.written);
    EXPECT_TRUE(c.result.stoppedEarly);  // LINE 6 is not read
    EXPECT_LT(c.readTo, c.length);
    EXPECT_EQ(c.output, awk.output);
    // A check that does not lean on awk: the four lines are 17, 8, 7 and 11 bytes long, 43
    // together.
    EXPECT_EQ(c.output.substr(0, 43), "/ GRAVITY SURVEY\n/X\tZ\tT\t\n1\t3\t5\t\n/ REMARK 1\n");
    EXPECT_EQ(c.progress.front(), 0);
    // Sorted still allows repeats; the next check rules those out, so the two together mean
    // strictly rising values.
    EXPECT_TRUE(std::is_sorted(c.progress.begin(), c.progress.end()));
    EXPECT_EQ(std::adjacent_find(c.progress.begin(), c.progress.end()), c.progress.end());  // only changes
}

TEST(FileCutter, LongLinesInPartsAsSplitCutsThem)
{
    const std::string records40000 = surveyLine("  Line 1 ", 1, 40000).substr(10);
    const std::string path = kvtest::WriteTestFile("long.xyz",
                                                   "  Line 1 \n" + records40000 + surveyLine("LINE 2", 2, 32000));
    const std::string recordsFile = kvtest::WriteTestFile("records.txt", records40000);
    const std::string prefix = kvtest::TestPath("part_");
    // 40000 records in pieces of 32000 give "aa" with 32000 and "ab" with 8000, so a file "ac"
    // must not exist.
    ASSERT_EQ(kvtest::RunProgram({"split", "-l", "32000", recordsFile, prefix}).exitCode, 0);
    const std::string first = kvtest::ReadBytes(prefix + "aa"), rest = kvtest::ReadBytes(prefix + "ab");
    ASSERT_FALSE(fs::exists(prefix + "ac"));

    // All columns ticked: the records as read; the header of the second part trimmed, with "_1".
    const Cut c = cut(path, {"LINE1", "LINE2"}, std::vector<bool>(5, true));
    ASSERT_TRUE(c.result.written);
    EXPECT_EQ(c.output, "  LINE 1 \n" + first + "LINE 1_1\n" + rest + surveyLine("LINE 2", 2, 32000));
    // A line of exactly 32000 records is one part.
    const Cut second = cut(path, {"LINE2"}, std::vector<bool>(5, true));
    EXPECT_EQ(second.output, surveyLine("LINE 2", 2, 32000));
}

TEST(FileCutter, AllColumnsKeepRecordsWhole)
{
    // The records have more words than there are ticks, which shows whether a record is copied or
    // rebuilt. The carriage return must not reach the output.
    const std::string path =
        kvtest::WriteTestFile("whole.xyz", "/ a b\nLINE 1\n1 2 3 4 5 6 7  extra,text\t\tend\r\n\nx\nLINE 2\n9 9\n");
    const Cut c = cut(path, {"LINE1"}, {true, true});
    EXPECT_EQ(c.output, "/ A B\nLINE 1\n1 2 3 4 5 6 7  EXTRA,TEXT\t\tEND\n\nX\n");
    // One column left out: every record rebuilt, the empty one included.
    const Cut d = cut(path, {"LINE1"}, {false, true});
    // Only index 1 is ticked: the first record gives "2", while the empty record and "x" have no
    // second word and give a lone tab.
    EXPECT_EQ(d.output, "/ A B\nLINE 1\n2\t\n\t\n\t\n");
}

TEST(FileCutter, LabelLineByItsFileLineNumber)
{
    // The line header in the header block stands above the label line: the label line is line 3, not the
    // header index + 1 (2), which would turn LINE 9 into a comment.
    const std::string path = kvtest::WriteTestFile("labels.xyz", "/ title\nLINE 9\n/ X Y Z\n1 2 3\n4 5 6\n");
    CXyzTextReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::vector<XyzHeaderEntry> header;
    reader.ReadHeader(header);
    ASSERT_EQ(header.size(), 2u);
    const Cut c = cut(path, {"LINE9"}, {true, false, true}, header[1].lineNumber);
    EXPECT_EQ(c.output, "/ TITLE\nLINE 9\n/X\tZ\t\n1\t3\t\n4\t6\t\n");
}

TEST(FileCutter, FailedWriteLeavesTheOldOutput)
{
    // Each record is five words of six digits, four blanks and a line end, 35 bytes, so the cut
    // needs about 1.4 million bytes and cannot fit the 65536 allowed below.
    const std::string path = kvtest::WriteTestFile("in.xyz", surveyLine("LINE 1", 1, 40000));
    const std::string out = kvtest::WriteTestFile("old.xyz", "old contents\n");
    CXyzTextReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::vector<CutterLine> lines;
    ScanLines(reader, lines);
    lines[0].selected = true;
    XyzOutput output;
    ASSERT_TRUE(output.Open(out));
    CutResult result;
    {
        // The limit lives only in this block, so the checks after it run without it.
        kvtest::FileSizeLimit limit(64 * 1024);
        result = WriteCut(reader, output, lines, CutSettings{std::vector<bool>(5, true), -1});
    }
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(output.Failed());
    // The message has to name the file the user chose.
    EXPECT_NE(output.FailureText().find(out), std::string::npos);
    EXPECT_EQ(kvtest::ReadBytes(out), "old contents\n");
    // Nothing is left beside it.
    std::vector<std::string> left;
    // The output object is still alive here, so the failed write must already have cleared up
    // after itself and not left that to its destructor.
    for (const auto& e : fs::directory_iterator(kvtest::TestDir()))
        if (e.is_regular_file()) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.xyz", "old.xyz"}));
}

TEST(XyzOutputFile, SameFileByIdentity)
{
    const std::string input = kvtest::WriteTestFile("in.xyz", "1 2\n");
    const std::string other = kvtest::WriteTestFile("other.xyz", "1 2\n");
    // Both links reach the input under another name, so comparing path texts would miss them.
    fs::create_symlink(input, kvtest::TestPath("link.xyz"));
    fs::create_hard_link(input, kvtest::TestPath("hard.xyz"));
    // The working directory belongs to the whole process. It is changed so that "./in.xyz"
    // resolves, and put back before the test ends.
    const std::string cwd = fs::current_path();
    fs::current_path(kvtest::TestDir());
    const struct {
        std::string output;
        bool same;
    } cases[] = {
        {input, true},
        {"./in.xyz", true},
        {kvtest::TestPath("link.xyz"), true},
        {kvtest::TestPath("hard.xyz"), true},
        {kvtest::TestDir() + "/./sub/../in.xyz", true},
        {other, false},
        {kvtest::TestPath("new.xyz"), false},
    };
    // The path through "sub/.." resolves only if that folder exists, so it is made before the loop
    // looks at the table.
    fs::create_directory(kvtest::TestPath("sub"));
    // The other file holds the same bytes as the input and must still count as different. A name
    // with no file behind it is not the same file either.
    for (const auto& c : cases) EXPECT_EQ(SameFile(input, c.output), c.same) << c.output;
    fs::current_path(cwd);
    EXPECT_TRUE(OutputExists(other));
    EXPECT_FALSE(OutputExists(kvtest::TestPath("new.xyz")));
    // A folder in the way cannot be written.
    fs::create_directory(kvtest::TestPath("folder.xyz"));
    XyzOutput output;
    // Any of the three steps may be the one that refuses; the && stops at the first that does.
    EXPECT_FALSE(output.Open(kvtest::TestPath("folder.xyz")) && output.WriteLine("x") && output.Commit());
}
