// The three column tools over real files: interpolation tables and numpy.interp on a large file, the shift's
// proposals and texts, the conversion's records and label line against cs2cs, the work files' failures, and a
// table of bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ColumnInterpolation.h"
#include "CoordConversion.h"
#include "ShiftColumn.h"
#include "XyzOutput.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"

using namespace xyz;
namespace fs = std::filesystem;

namespace {

std::string peerScript(const std::string& name)
{
    return std::string(KV_XYZ_PEERS_DIR) + "/" + name;
}

// Opens path as the main dialog does: the header block read, the data start set.
void openLikeTheDialog(CXyzTextReader& reader, const std::string& path)
{
    // A failed ASSERT returns from this helper alone, so the calling code still runs on; callers
    // see the failure in the report, not as a stop.
    ASSERT_TRUE(reader.Open(path));
    std::vector<XyzHeaderEntry> header;
    // The entries are not looked at. The call is made for its effect on the reader, which then
    // stands at the data start that the passes begin from.
    reader.ReadHeader(header);
}

// What one run leaves behind: the returned counts and errors, the bytes of the output path, and
// the progress captions in the order they came.
struct Interpolated {
    InterpolationResult result;
    std::string output;
    std::vector<std::string> captions;
};

// Writes input to a file, opens it as the dialog does, runs Interpolate over it and reads the
// output path back. The file names are fixed within the test's folder, so a second call replaces
// the first one's input and output. Columns count from 0.
Interpolated interpolate(const std::string& input, std::vector<std::int64_t> columns, std::int64_t columnCount,
                         const std::string& workParent = kvtest::TestPath("work"))
{
    Interpolated got;
    const std::string path = kvtest::WriteTestFile("interp-in.xyz", input);
    fs::create_directories(workParent);
    CXyzTextReader reader;
    openLikeTheDialog(reader, path);
    XyzOutput out;
    const std::string outPath = kvtest::TestPath("interp-out.xyz");
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(out.Open(outPath));
    InterpolationSettings settings;
    settings.columns = std::move(columns);
    // One heading per chosen column, in the same order. The number shown counts from 1: column 1
    // gives "2: C", as the captions expected further down show.
    for (auto c : settings.columns) settings.headings.push_back(ColumnHeading(c, "C"));
    settings.columnCount = columnCount;
    settings.workParent = workParent;
    InterpolationProgress progress;
    progress.caption = [&](const std::string& c) {
        got.captions.push_back(c);
    };
    got.result = Interpolate(reader, out, settings, progress);
    // Read on failure too. A caller that put a file there beforehand can then see whether the
    // failed run left it alone.
    got.output = kvtest::ReadBytes(outPath);
    return got;
}

std::string f7(double v)
{
    // A filled or copied value of a chosen column is 15 characters wide with 7 decimals, then a
    // tab: 12.5 becomes five spaces, "12.5000000" and the tab.
    return FormatNumber("%15.7f", v) + "\t";
}
}  // namespace

// ------------------------------------------------------------------------------------------ interpolation

TEST(ColumnInterpolation, FillsRunsAndLeavesOutWhatCannotBeFilled)
{
    // One survey line of two columns: the record number and the chosen column's text.
    auto file = [](const std::vector<std::string>& values) {
        std::string text = "/ N V\nLINE 1\n";
        // A value starting with "/" becomes a line of its own instead of a record, yet it still
        // uses up an index. In the comment case the records are therefore numbered 0, 1, 3, 4 and
        // 5.
        for (std::size_t i = 0; i < values.size(); ++i)
            text += values[i].rfind("/", 0) == 0 ? values[i] + "\n" : std::to_string(i) + " " + values[i] + "\n";
        return text;
    };
    auto rec = [](int n, double v) {
        return std::to_string(n) + "\t" + f7(v) + "\n";
    };
    const std::string head = "/ N V\nLINE 1\n";
    // leftOut counts the records dropped because a chosen column stayed unfilled. In the comment
    // case record 1 has 4 before it and record 3 has 8 after it, but the comment line between them
    // keeps the two from forming one gap, so both are dropped.
    const struct {
        const char* what;
        std::vector<std::string> values;
        std::string want;
        std::int64_t leftOut;
    } cases[] = {
        {"a gap between 10 and 20",
         {"10", "*", "*", "*", "20"},
         head + rec(0, 10) + rec(1, 12.5) + rec(2, 15) + rec(3, 17.5) + rec(4, 20),
         0},
        {"a leading gap", {"*", "4", "6"}, head + rec(1, 4) + rec(2, 6), 1},
        {"a trailing gap", {"4", "6", "*"}, head + rec(0, 4) + rec(1, 6), 1},
        {"missing throughout", {"*", "", "*"}, head, 3},
        {"a comment ends the run",
         {"4", "*", "/ note", "*", "8", "10"},
         head + rec(0, 4) + "/ NOTE\n" + rec(4, 8) + rec(5, 10),
         2},
        {"1e30 in the input cannot be filled", {"5", "1e30", "7"}, head + rec(0, 5) + rec(2, 7), 1},
        {"a star anywhere in a field is missing", {"1", "2*", "3"}, head + rec(0, 1) + rec(1, 2) + rec(2, 3), 0},
        {"no gap", {"1.5", "-2.25"}, head + rec(0, 1.5) + rec(1, -2.25), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Interpolated got = interpolate(file(c.values), {1}, 2);
        EXPECT_TRUE(got.result.written);
        EXPECT_EQ(got.output, c.want);
        EXPECT_EQ(got.result.leftOut, c.leftOut);
    }
}

TEST(ColumnInterpolation, TwoColumnsCaptionsAndCopiedFields)
{
    // Column 3 is not chosen: its fields are written as split ("/" at their start dropped), the header and
    // comment lines as read. The passes start at the data start, after the first line header.
    const std::string input = "/ X A B C\nLINE 10\n0 1 * /q\n1 * 10 r\n2 3 * s\n3 * 30 t\nTIE 2\n0 * 5 u\n1 2 6 v\n";
    // Column 1 reads 1, *, 3, * on the first line, so record 1 gets 2 and record 3 has no
    // right-hand value. Column 2 reads *, 10, *, 30, so record 2 gets 20 and record 0 has no
    // left-hand value. A record is written only when both columns are filled, which leaves records
    // 1 and 2.
    const Interpolated got = interpolate(input, {1, 2}, 4);
    ASSERT_TRUE(got.result.written);
    const std::string want = "/ X A B C\nLINE 10\n1\t" + f7(2) + f7(10) + "R\t\n2\t" + f7(3) + f7(20) +
                             "S\t\nTIE 2\n1\t" + f7(2) + f7(6) + "V\t\n";
    EXPECT_EQ(got.output, want);
    EXPECT_EQ(got.result.records, 6);
    EXPECT_EQ(got.result.leftOut, 3);
    const std::vector<std::string> captions = {"Column Interpolation: 2: C", "Column Interpolation: 2: C  TIE 2",
                                               "Column Interpolation: 3: C", "Column Interpolation: 3: C  TIE 2",
                                               "Save File"};
    EXPECT_EQ(got.captions, captions);
}

TEST(ColumnInterpolation, FillGapAndTheRunFiller)
{
    // FillGap works in place on a run whose first and last entries are the values on either side
    // of the gap. Four steps lead from 10 to 20, so each adds 2.5. The end values keep their own
    // text with the blanks around it trimmed.
    std::vector<std::string> run = {" 10 ", "*", "*", "*", "20\t"};
    FillGap(run);
    EXPECT_EQ(run, (std::vector<std::string>{"10", "     12.5000000", "     15.0000000", "     17.5000000", "20"}));
    // With one end missing there is nothing to interpolate between, so the missing end and the gap
    // take this marker text, while the end that holds a number stays. A text that is no number,
    // such as "x", is replaced like a star.
    const std::string unfilled = "1.000000e+30";
    run = {" * ", "x", "5"};
    FillGap(run);
    EXPECT_EQ(run, (std::vector<std::string>{unfilled, unfilled, "5"}));
    run = {"5", "x", ""};
    FillGap(run);
    EXPECT_EQ(run, (std::vector<std::string>{"5", unfilled, unfilled}));

    // One value per record in file order, whatever the runs.
    std::vector<double> values;
    // Values reach the callback in record order, with 1e30 for those that cannot be filled. Close
    // ends a run: without the first Close the star after 4 would lie between 4 and 7 and come out
    // as 5.5 instead of 1e30.
    RunFiller filler([&](double v) { values.push_back(v); });
    for (const char* f : {"*", "2", "*", "4", "*"}) filler.Field(f);
    filler.Close();
    for (const char* f : {"7", "*", "9"}) filler.Field(f);
    filler.Close();
    EXPECT_EQ(values, (std::vector<double>{1e30, 2, 3, 4, 1e30, 7, 8, 9}));
    // Close leaves no pending fields, so the same filler can take the next run.
    EXPECT_EQ(filler.RunLength(), 0u);
}

TEST(ColumnInterpolation, AgreesWithNumpyInterpOnALargeFile)
{
    // 10^5 records in lines of 1 to 2000 records, gaps of random length in columns 2 and 4 (from 1).
    std::mt19937 random(56);
    // A column without an open gap starts one with a chance of one in ten per record, and the gap
    // then lasts 1 to 40 records.
    std::uniform_int_distribution<int> lineLength(1, 2000), gapChance(0, 9), gapLength(1, 40);
    std::uniform_real_distribution<double> value(-5000.0, 5000.0);
    std::string text = "/ LINE X VALUE Y OTHER\n";
    // Records still to be starred, one counter per chosen column. The counters are not reset at a
    // new line header, so a gap can end one line and go on into the next, giving trailing and
    // leading gaps that cannot be filled.
    int gap[2] = {0, 0};
    int records = 0, line = 0;
    char field[64];
    while (records < 100000) {
        text += "LINE " + std::to_string(++line) + "\n";
        // The last line is cut short so that the file ends at exactly 100000 records, the number
        // checked below.
        for (int n = std::min(lineLength(random), 100000 - records); n > 0; --n, ++records) {
            text += std::to_string(records);
            for (int c = 0; c < 2; ++c) {
                if (gap[c] == 0 && gapChance(random) == 0) gap[c] = gapLength(random);
                if (gap[c] > 0) {
                    --gap[c];
                    text += " *";
                } else {
                    std::snprintf(field, sizeof field, " %.3f", value(random));
                    text += field;
                }
                // A full column between the two with gaps. Each record thus has four fields, while
                // five columns are asked for below, so the last column has no text in the input.
                if (c == 0) text += " " + std::to_string(records % 7);
            }
            text += "\n";
        }
    }
    // Columns count from 0 here, so 1 and 3 are the two columns with gaps. The peer script is
    // given the same two numbers.
    const Interpolated got = interpolate(text, {1, 3}, 5);
    ASSERT_TRUE(got.result.written);
    EXPECT_EQ(got.result.records, 100000);
    // The same text under another name, for the peer script to work out the expected values from.
    kvtest::WriteBytes(kvtest::TestPath("in.xyz"), text);
    const auto peer = kvtest::RunProgram({"/usr/bin/python3", peerScript("interp_check.py"), kvtest::TestPath("in.xyz"),
                                          kvtest::TestPath("interp-out.xyz"), "1", "3"});
    EXPECT_EQ(peer.exitCode, 0) << peer.output;
    EXPECT_EQ(peer.output, "left out " + std::to_string(got.result.leftOut) + "\n");
    // Guards the comparison above: without dropped records, equal counts of 0 would say nothing
    // about the gaps that cannot be filled.
    EXPECT_GT(got.result.leftOut, 0);
}

TEST(ColumnInterpolation, WorkFilesArePrivateAndGone)
{
    // A user's file of the old work name in the current folder stays as it was; nothing is left in the
    // work folder's parent; two runs at once do not meet.
    const std::string work = kvtest::TestPath("work");
    fs::create_directories(work);
    const std::string mine = kvtest::TestPath("dump_0.dmp");
    kvtest::WriteBytes(mine, "mine");
    // The current folder belongs to the whole process, so it is changed before the threads start
    // and put back only after both are joined.
    const fs::path before = fs::current_path();
    fs::current_path(kvtest::TestDir());
    std::string outputs[2];
    std::thread runs[2];
    // Each thread has its own input, output and slot in outputs. The work folder's parent is the
    // one path both use, so a clash of work file names would show as wrong values in one of the
    // outputs.
    for (int k = 0; k < 2; ++k)
        runs[k] = std::thread([&, k] {
            const std::string in = kvtest::TestPath("in" + std::to_string(k) + ".xyz");
            std::string text = "LINE 1\n";
            // Records 1, 4, 7 and so on are missing. The values rise by k + 1 per record, so a
            // filled value equals the one left out: for k = 1, record 4 lies between 6 and 10 and
            // becomes 8.
            for (int r = 0; r < 20000; ++r)
                text += (r % 3 == 1 ? std::string("*") : std::to_string(r * (k + 1))) + "\n";
            kvtest::WriteBytes(in, text);
            CXyzTextReader reader;
            openLikeTheDialog(reader, in);
            XyzOutput out;
            const std::string outPath = kvtest::TestPath("out" + std::to_string(k) + ".xyz");
            ASSERT_TRUE(out.Open(outPath));
            InterpolationSettings settings{{0}, {"1: "}, 1, work};
            EXPECT_TRUE(Interpolate(reader, out, settings).written);
            outputs[k] = kvtest::ReadBytes(outPath);
        });
    for (auto& t : runs) t.join();
    fs::current_path(before);
    for (int k = 0; k < 2; ++k) {
        std::istringstream lines(outputs[k]);
        std::string l;
        std::getline(lines, l);
        // One less than the 20000 records: 19999 leaves remainder 1 when divided by 3, so the last
        // record is missing with no value after it and is not written.
        for (int r = 0; r < 19999; ++r) {
            ASSERT_TRUE(std::getline(lines, l));
            ASSERT_EQ(std::stod(l), r * (k + 1.0)) << k << " " << r;
        }
    }
    EXPECT_EQ(kvtest::ReadBytes(mine), "mine");
    // Both runs have ended, so whatever they made under the shared parent must be gone again.
    EXPECT_TRUE(fs::is_empty(work));
}

TEST(ColumnInterpolation, WorkFolderFullOrUnwritableWritesNothing)
{
    // 6 kB of input, 24 kB of work file.
    std::string text = "LINE 1\n";
    // Each record takes two bytes of input but eight bytes of work file, so a size limit can be
    // set that the input passes and the work file does not.
    for (int r = 0; r < 3000; ++r) text += r % 2 ? "*\n" : "1\n";
    const std::string old = kvtest::TestPath("interp-out.xyz");
    {
        // The work file cannot grow past 8 kB: a message, the old output kept, nothing left behind.
        kvtest::WriteBytes(old, "old");
        const std::string work = kvtest::TestPath("work");
        // Declared outside the block below so that the limit is lifted again before the results
        // are checked.
        Interpolated got;
        {
            // The limit also covers the input that interpolate writes. At 6007 bytes that file
            // stays under 8192, while the work file would need 24000, so the failure falls on the
            // work file.
            kvtest::FileSizeLimit limit(8192);
            got = interpolate(text, {0}, 1, work);
        }
        EXPECT_FALSE(got.result.written);
        EXPECT_TRUE(got.result.workFailed);
        EXPECT_NE(got.result.workError.find("A work file could not be written"), std::string::npos)
            << got.result.workError;
        // interpolate had opened this very path for output, so opening alone must not empty or
        // replace a file that is already there.
        EXPECT_EQ(got.output, "old");
        EXPECT_TRUE(fs::is_empty(work));
        // Compares the full listing of the test's folder, so a temporary output left beside
        // interp-out.xyz would be noticed as well as a work file.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(kvtest::TestDir())) names.insert(entry.path().filename());
        EXPECT_EQ(names, (std::set<std::string>{".config", ".local", "interp-in.xyz", "interp-out.xyz", "work"}));
    }
    {
        // A work folder whose parent an unprivileged user may not write to.
        const std::string shut = kvtest::TestPath("shut");
        const std::string open = kvtest::TestPath("open");
        fs::create_directories(shut);
        fs::create_directories(open);
        const std::string in = kvtest::WriteTestFile("open/in.xyz", text);
        ::chmod(kvtest::TestDir().c_str(), 0755);
        ::chmod(shut.c_str(), 0555);
        ::chmod(open.c_str(), 0777);
        ::chmod(in.c_str(), 0644);
        // Giving up privileges cannot be undone within a process, so a child does it. The child
        // reports through its exit code and leaves by _exit, so it does not go on to run the
        // remaining tests a second time.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to change first, since after setuid the process no longer has the
            // right to change it. A process that may not change its ids at all ends with 100.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
            CXyzTextReader reader;
            if (!reader.Open(in)) ::_exit(101);
            std::vector<XyzHeaderEntry> header;
            reader.ReadHeader(header);
            XyzOutput out;
            if (!out.Open(open + "/out.xyz")) ::_exit(102);
            const InterpolationResult r = Interpolate(reader, out, InterpolationSettings{{0}, {"1: "}, 1, shut});
            // The message must begin with these words and name the parent folder, hence a position
            // of 0 and not just a match somewhere.
            const bool said = r.workError.find("The work folder could not be made in " + shut) == 0;
            ::_exit(!r.written && r.workFailed && said ? 0 : 103);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // 0 means the run failed in the expected way; 100 to 103 tell which step of the child went
        // wrong.
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(fs::exists(open + "/out.xyz"));
        // Only in.xyz may remain. _exit runs no destructors, so a temporary output that
        // Interpolate had not removed itself would still be here.
        EXPECT_EQ(std::distance(fs::directory_iterator(open), fs::directory_iterator{}), 1);
    }
}

// ------------------------------------------------------------------------------------------ numbers

TEST(ColumnTools, FixedNumbersAsPrintfWritesThem)
{
    // The tools' numbers are made without printf: the same text, ties, signs, non-finite values and widths.
    const double values[] = {0.0,      -0.0, 0.125,  2.5,    -2.5, 2.675,    1.005,     0.0000005,
                             67123.45, 1e30, -1e300, 5e-324, NAN,  INFINITY, -INFINITY, 12345678.123456789,
                             -0.04};
    // Values close to a rounding edge are the point: 2.5 without decimals gives "2", 0.125 with
    // two gives "0.12", 2.675 with two gives "2.67" because the stored double lies just below it,
    // and -0.04 with one keeps its sign as "-0.0".
    for (double v : values)
        for (int decimals : {0, 1, 2, 6, 7})
            for (int width : {0, 15}) {
                // A width of 0 gives, for example, "%0.7f", where printf takes the 0 as the
                // padding flag with no width, so nothing is padded.
                const std::string format = "%" + std::to_string(width) + "." + std::to_string(decimals) + "f";
                EXPECT_EQ(FormatFixed(v, decimals, width), FormatNumber(format.c_str(), v)) << format << " " << v;
            }
}

// ------------------------------------------------------------------------------------------ shift

TEST(ShiftColumn, ProposalsAndTexts)
{
    // Accuracy 0 keeps the first two characters of the number and puts zeros for the other digits
    // before the point; accuracy 1 keeps one; accuracy 2 proposes no shift. A minus sign counts as
    // a character, so -4567123.45 gives -4000000 and not -4500000. Text that is no number, or is
    // too large for a double, gives 0.
    const struct {
        const char* value;
        int accuracy;
        double shift;
    } proposals[] = {
        {"4567123.45", 0, 4500000},
        {"4567123.45", 1, 4000000},
        {"4567123.45", 2, 0},
        {"-4567123.45", 0, -4000000},
        {"12.5", 0, 12},
        {"7", 0, 7},
        {"*", 0, 0},
        {"", 1, 0},
        {"1e400", 0, 0},
        {"abc", 0, 0},
        {"123456789012345678901234", 0, 1.2e23},
    };
    for (const auto& p : proposals)
        EXPECT_EQ(DefaultShift(p.value, p.accuracy), p.shift) << p.value << " " << p.accuracy;

    // The shift is subtracted. Accuracy 0 writes two decimals, 1 writes one, 2 writes none, and 3
    // gives an empty text. Missing values keep their text.
    const struct {
        const char* value;
        double shift;
        int accuracy;
        const char* text;
    } texts[] = {
        {"4567123.45", 4500000, 0, "67123.45"},
        {"4567123.45", 4500000, 2, "67123"},
        {"4567123.45", 4500000, 1, "67123.5"},
        {"*", 4500000, 0, "*"},
        {"", 4500000, 0, ""},
        {"-4567123.45", -4000000, 0, "-567123.45"},
        {"12.5", 12, 0, "0.50"},
        {"4567123.45", 0, 0, "4567123.45"},
        {"5", 1, 3, ""},
        {"5", INFINITY, 0, "-inf"},
    };
    for (const auto& t : texts) EXPECT_EQ(ShiftedText(t.value, t.shift, t.accuracy), t.text) << t.value;

    // Each setting is column, shift and accuracy, and the settings need not be in column order.
    // Column 5 lies beyond the four columns and has no effect, the fifth field "extra" is dropped,
    // and "/k" loses its slash. 312345.6 less 300000 is 12345.6, written without decimals as
    // 12346.
    const std::vector<ShiftSetting> settings = {{2, 4500000, 0}, {0, 300000, 2}, {5, 1, 0}};
    EXPECT_EQ(ShiftRecord("312345.6 /k 4567123.45 * extra", settings, 4), "12346\tk\t67123.45\t*\t");
}

TEST(ShiftColumn, WritesTheFile)
{
    const std::string in = kvtest::WriteTestFile("in.xyz", "/ X Y\nLINE 5\n4567123.45 312345.678\n* 300000\n");
    CXyzTextReader reader;
    openLikeTheDialog(reader, in);
    XyzOutput out;
    ASSERT_TRUE(out.Open(kvtest::TestPath("out.xyz")));
    std::vector<int> progress;
    const ShiftResult r = WriteShift(reader, out, {{1, 300000, 1}, {0, 4500000, 0}}, 2,
                                     [&](int v) { progress.push_back(v); });
    EXPECT_TRUE(r.written);
    EXPECT_EQ(kvtest::ReadBytes(kvtest::TestPath("out.xyz")), "/ X Y\nLINE 5\n67123.45\t12345.7\t\n*\t0.0\t\n");
    // Fatal, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
}

// ------------------------------------------------------------------------------------------ conversion

namespace {
// Settings for zone 17 west, northern unless a caller sets south. For direction 0, first is the
// longitude column and second the latitude column, both counted from 0; for direction 1 they are
// easting and northing.
ConversionSettings utm17(std::int64_t first, std::int64_t second, std::int64_t columns, bool replace = false)
{
    ConversionSettings s;
    s.zone = 17;
    s.eastWest = -1;
    s.first = first;
    s.second = second;
    s.columnCount = columns;
    s.replace = replace;
    return s;
}
}  // namespace

TEST(CoordConversion, RecordsAndTheLabelLine)
{
    const ConversionSettings add = utm17(1, 2, 5);
    // Add: the results right after column 3 (the larger source column), every field followed by a tab.
    double e = 0, n = 0;
    // ConvertPoint takes latitude before longitude, the reverse of the column order in these
    // records. -81 is the central meridian of zone 17, so the easting is the false easting of
    // 500000.
    ASSERT_TRUE(ConvertPoint(add, 40.0, -81.0, e, n));
    EXPECT_NEAR(e, 500000.0, 1e-6);
    // Built from ConvertPoint's own results, so the records below check layout and number format;
    // the positions themselves are checked against cs2cs.
    const std::string en = FormatNumber("%f", e) + "\t" + FormatNumber("%f", n) + "\t";
    EXPECT_EQ(ConvertRecord(add, "7 -81 40 9.8 x extra"), "7\t-81\t40\t" + en + "9.8\tx\t");
    EXPECT_EQ(RewriteHeaderLine(add, "/ id lon lat g h"), "/id\tlon\tlat\tUTM_X\tUTM_Y\tg\th\t");
    // Replace: the easting over the longitude, the northing over the latitude.
    const ConversionSettings replace = utm17(1, 2, 5, true);
    EXPECT_EQ(ConvertRecord(replace, "7 -81 40 9.8 x"), "7\t" + en + "9.8\tx\t");
    EXPECT_EQ(RewriteHeaderLine(replace, "/ id lon lat g h"), "/id\tUTM_X\tUTM_Y\tg\th\t");
    // The source columns in the other order: the insertion column is still the larger.
    const ConversionSettings swapped = utm17(2, 1, 3);
    EXPECT_EQ(ConvertRecord(swapped, "7 40 -81"), "7\t40\t-81\t" + en);

    // Sources that are no number, coordinates beyond the globe and points the library cannot convert give "*"
    // for both results.
    const struct {
        // "1 *" has no third field: when adding, it is written as an empty field ahead of the
        // stars, and when replacing, a star takes its place.
        const char* record;
        std::string add, replace;
    } stars[] = {
        {"1 -81 *", "1\t-81\t*\t*\t*\t", "1\t*\t*\t"},       {"1 *", "1\t*\t\t*\t*\t", "1\t*\t*\t"},
        {"1 nan 40", "1\tnan\t40\t*\t*\t", "1\t*\t*\t"},     {"1 -81 inf", "1\t-81\tinf\t*\t*\t", "1\t*\t*\t"},
        {"1 1e400 40", "1\t1e400\t40\t*\t*\t", "1\t*\t*\t"}, {"1 --5 40", "1\t--5\t40\t*\t*\t", "1\t*\t*\t"},
        {"1 -81 95", "1\t-81\t95\t*\t*\t", "1\t*\t*\t"},     {"1 -81 40m", "1\t-81\t40m\t*\t*\t", "1\t*\t*\t"},
        {"1 400 40", "1\t400\t40\t*\t*\t", "1\t*\t*\t"},     {"1 -81 -90.5", "1\t-81\t-90.5\t*\t*\t", "1\t*\t*\t"},
    };
    for (const auto& s : stars) {
        EXPECT_EQ(ConvertRecord(utm17(1, 2, 3), s.record), s.add) << s.record;
        EXPECT_EQ(ConvertRecord(utm17(1, 2, 3, true), s.record), s.replace) << s.record;
    }

    // Lambert: a southern point on northern parallels is refused by the library.
    ConversionSettings lambert = utm17(0, 1, 2);
    // Projection 1 is Lambert. The parameters are false easting, false northing, origin latitude,
    // central meridian and the two standard parallels.
    lambert.projection = 1;
    lambert.lambert = {0, 0, 23, -96, 45, 33};
    EXPECT_EQ(ConvertTexts(lambert, "-96", "-10"), (std::pair<std::string, std::string>{"*", "*"}));
    EXPECT_NE(ConvertTexts(lambert, "-96", "30").first, "*");
    EXPECT_EQ(NewColumnNames(lambert), (std::pair<std::string, std::string>{"X", "Y"}));
    lambert.direction = 1;
    EXPECT_EQ(NewColumnNames(lambert), (std::pair<std::string, std::string>{"Lat", "Lon"}));
    EXPECT_FALSE(LambertParametersUsable(LambertParameters{}));
    EXPECT_FALSE(LambertParametersUsable({0, 0, 91, 0, 45, 33}));
    EXPECT_FALSE(LambertParametersUsable({0, 0, 0, -181, 45, 33}));
    // The limits themselves are usable: 90 degrees of latitude and 180 of longitude, with either
    // sign.
    EXPECT_TRUE(LambertParametersUsable({0, 0, -90, 180, -90, 90}));
}

TEST(CoordConversion, SignedValuesChooseTheirHemisphere)
{
    // With North and East chosen, a negative latitude is southern and a negative longitude western; positive
    // values take what was chosen.
    ConversionSettings s = utm17(0, 1, 2);
    s.eastWest = 1;
    s.south = 0;
    double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
    // The signs alone must put this point south and west, against the settings. The second call
    // gives the same place with positive values and the matching settings, so both results must be
    // equal to the last bit.
    ASSERT_TRUE(ConvertPoint(s, -10.0, -81.0, e1, n1));
    s.eastWest = -1;
    s.south = 1;
    ASSERT_TRUE(ConvertPoint(s, 10.0, 81.0, e2, n2));
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(n1, n2);
    // 10 degrees south lies about 1.1 million metres below the equator, so the northing is near
    // 8.89 million.
    EXPECT_GT(n1, 8.8e6);  // southern: the false northing of 10^7 m
}

namespace {
// Appended to the geographic and the projected definitions alike, so that both sides use one
// ellipsoid. The leading space separates it from the text before it.
constexpr const char* kWgs84 = " +a=6378137 +rf=298.257223563";

// One projection to compare: our settings, the same projection in the peer's words, and the box of
// longitudes and latitudes the random points are drawn from.
struct PeerCase {
    const char* what;
    ConversionSettings settings;  // direction 0, columns 1 and 2 of 3
    std::string projected;  // cs2cs's definition of the projected side
    double lon0, lon1, lat0, lat1;
};

// Runs cs2cs over "x y" pairs, returning its pairs.
std::vector<std::pair<double, double>> cs2cs(const std::string& from, const std::string& to,
                                             const std::vector<std::pair<double, double>>& points)
{
    std::string text;
    // 17 significant digits bring a double back unchanged, so the peer works on the same numbers
    // as the caller.
    for (const auto& p : points) text += FormatNumber("%.17g", p.first) + " " + FormatNumber("%.17g", p.second) + "\n";
    kvtest::WriteBytes(kvtest::TestPath("cs2cs-in.txt"), text);
    // The definitions stay unquoted so that the shell splits them into separate arguments; only
    // the file paths are quoted.
    const std::string command = "cs2cs -f %.9f " + from + " +to " + to + " < '" + kvtest::TestPath("cs2cs-in.txt") +
                                "' > '" + kvtest::TestPath("cs2cs-out.txt") + "'";
    const auto run = kvtest::RunProgram({"sh", "-c", command});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::pair<double, double>> out;
    std::istringstream lines(kvtest::ReadBytes(kvtest::TestPath("cs2cs-out.txt")));
    // The peer writes a height after each pair. It is read into c and dropped, or it would be
    // taken for the next pair's first value.
    std::string a, b, c;
    while (lines >> a >> b >> c) out.emplace_back(std::stod(a), std::stod(b));
    return out;
}

// The fields of a written file's data records.
std::vector<std::vector<std::string>> dataFields(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(kvtest::ReadBytes(path));
    std::string l;
    while (std::getline(lines, l)) {
        if (l.empty() || l[0] == '/' || l.find("LINE") != std::string::npos) continue;
        std::vector<std::string> fields;
        std::size_t at = 0, tab;
        // A tab ends each field, so only text followed by a tab counts and no empty field is added
        // at the end of a row.
        while ((tab = l.find('\t', at)) != std::string::npos) {
            fields.push_back(l.substr(at, tab - at));
            at = tab + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

ConversionResult convertFile(const ConversionSettings& s, const std::string& in, const std::string& out)
{
    CXyzTextReader reader;
    openLikeTheDialog(reader, in);
    XyzOutput output;
    EXPECT_TRUE(output.Open(out));
    return WriteConversion(reader, output, s, 1);
}
}  // namespace

TEST(CoordConversion, AgreesWithCs2csBothWays)
{
    const double a = 6378137.0;
    std::vector<PeerCase> cases;
    {
        // s is reused for the next two cases, so its changes add up: zone 23 south takes over the
        // columns from here and sets the hemisphere anew.
        ConversionSettings s = utm17(1, 2, 3);
        cases.push_back({"zone 17 west", s, "+proj=utm +zone=17" + std::string(kWgs84), -84, -78, 0.5, 60});
        s.zone = 33;
        s.eastWest = 1;
        cases.push_back({"zone 33", s, "+proj=utm +zone=33" + std::string(kWgs84), 12, 18, 0.5, 70});
        s.zone = 23;
        s.eastWest = -1;
        s.south = 1;
        s.replace = true;
        cases.push_back({"zone 23 south", s, "+proj=utm +zone=23 +south" + std::string(kWgs84), -48, -42, -70, -0.5});
        ConversionSettings polar = utm17(1, 2, 3);
        polar.polar = true;
        polar.eastWest = 1;
        cases.push_back({"north polar", polar, "+proj=ups" + std::string(kWgs84), -179, 179, 84, 89.9});
        polar.south = 1;
        cases.push_back({"south polar", polar, "+proj=ups +south" + std::string(kWgs84), -179, 179, -89.9, -80});
        ConversionSettings lcc = utm17(1, 2, 3);
        lcc.projection = 1;
        lcc.lambert = {500000, 100000, 23, -96, 45, 33};
        cases.push_back(
            {"Lambert north", lcc,
             "+proj=lcc +lat_1=45 +lat_2=33 +lat_0=23 +lon_0=-96 +x_0=500000 +y_0=100000" + std::string(kWgs84), -110,
             -80, 20, 55});
        lcc.lambert = {1000000, 2000000, -27, 134, -18, -36};
        lcc.replace = true;
        cases.push_back(
            {"Lambert south", lcc,
             "+proj=lcc +lat_1=-18 +lat_2=-36 +lat_0=-27 +lon_0=134 +x_0=1000000 +y_0=2000000" + std::string(kWgs84),
             115, 150, -45, -10});
    }
    std::mt19937 random(17);
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::uniform_real_distribution<double> lon(c.lon0, c.lon1), lat(c.lat0, c.lat1);
        std::vector<std::pair<double, double>> points;
        std::string text = "/ ID LON LAT\nLINE 1\n";
        for (int i = 0; i < 10000; ++i) {
            points.emplace_back(lon(random), lat(random));
            text += std::to_string(i) + " " + FormatNumber("%.6f", points.back().first) + " " +
                    FormatNumber("%.6f", points.back().second) + "\n";
            // The points are cut to the six decimals that the file holds. Half a unit in the sixth
            // decimal of a degree is about 5.6 cm on the ground, far more than the 1 mm allowed
            // below.
            points.back() = {std::stod(FormatNumber("%.6f", points.back().first)),
                             std::stod(FormatNumber("%.6f", points.back().second))};
        }
        const std::string in = kvtest::WriteTestFile("geo.xyz", text);
        const ConversionResult forward = convertFile(c.settings, in, kvtest::TestPath("projected.xyz"));
        ASSERT_TRUE(forward.written);
        EXPECT_EQ(forward.unconverted, 0);
        const auto peer = cs2cs("+proj=longlat" + std::string(kWgs84), c.projected, points);
        ASSERT_EQ(peer.size(), points.size());
        const auto rows = dataFields(kvtest::TestPath("projected.xyz"));
        ASSERT_EQ(rows.size(), points.size());
        // Columns 1 and 2 hold the source pair. Replacing puts the results there; adding puts them
        // right after, in columns 3 and 4.
        const std::size_t ce = c.settings.replace ? 1 : 3, cn = c.settings.replace ? 2 : 4;
        double worst = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            worst = std::max(worst, std::hypot(std::stod(rows[i][ce]) - peer[i].first,
                                               std::stod(rows[i][cn]) - peer[i].second));
        EXPECT_LE(worst, 1e-3);
        testing::Test::RecordProperty(std::string(c.what) + " forward (m)", FormatNumber("%.3g", worst));

        // Back: the written eastings and northings to latitude and longitude, against cs2cs on the same pairs.
        std::vector<std::pair<double, double>> projected;
        std::string back = "/ ID E N\nLINE 1\n";
        for (const auto& r : rows) {
            // Both sides start from the written texts, so rounding in the forward output does not
            // count as an error of the inverse.
            projected.emplace_back(std::stod(r[ce]), std::stod(r[cn]));
            back += r[0] + " " + r[ce] + " " + r[cn] + "\n";
        }
        ConversionSettings inverse = c.settings;
        inverse.direction = 1;
        // Flipped so that the way back also tries the other layout for each projection.
        inverse.replace = !c.settings.replace;
        const ConversionResult backward = convertFile(inverse, kvtest::WriteTestFile("proj.xyz", back),
                                                      kvtest::TestPath("geographic.xyz"));
        ASSERT_TRUE(backward.written);
        const auto peerBack = cs2cs(c.projected, "+proj=longlat" + std::string(kWgs84), projected);
        const auto geo = dataFields(kvtest::TestPath("geographic.xyz"));
        ASSERT_EQ(geo.size(), peerBack.size());
        // The inverse writes latitude before longitude, while cs2cs gives longitude first.
        const std::size_t clat = inverse.replace ? 1 : 3, clon = inverse.replace ? 2 : 4;
        worst = 0;
        for (std::size_t i = 0; i < geo.size(); ++i) {
            const double la = std::stod(geo[i][clat]), lo = std::stod(geo[i][clon]);
            double dLon = lo - peerBack[i].first;
            dLon -= 360.0 * std::round(dLon / 360.0);
            const double rad = M_PI / 180.0;
            // Degrees become metres on a sphere of the ellipsoid's radius. A degree of longitude
            // shrinks with the cosine of the latitude, which matters most in the polar cases.
            worst = std::max(worst,
                             std::hypot((la - peerBack[i].second) * rad * a, dLon * rad * a * std::cos(la * rad)));
        }
        EXPECT_LE(worst, 0.1);
        testing::Test::RecordProperty(std::string(c.what) + " inverse (m)", FormatNumber("%.3g", worst));
    }
}

// ------------------------------------------------------------------------------------------ bad input

TEST(ColumnTools, BadInputTable)
{
    std::string wide;
    for (int i = 0; i < 10000; ++i) wide += std::to_string(i) + " ";
    // The null byte needs its own string of length 1, since a literal that begins with one would
    // be taken as empty.
    const std::vector<std::string> records = {wide,         "nan inf 1e400",
                                              "--5 1e30 *", "-81 95 1",
                                              "400 40 2",   "1e30 1e30 1e30",
                                              "",           "   ",
                                              "\t\t",       std::string(1, '\0') + "5 6"};
    std::string text = "/ LON LAT V\nLINE 1\n";
    for (const auto& r : records) text += r + "\n";
    const std::string in = kvtest::WriteTestFile("bad.xyz", text);
    // 10^4 fields as the column count, and as many settings.
    for (std::int64_t columns : {3, 10000}) {
        SCOPED_TRACE(columns);
        ConversionSettings s = utm17(0, 1, columns);
        const ConversionResult r = convertFile(s, in, kvtest::TestPath("conv.xyz"));
        EXPECT_TRUE(r.written);
        const auto rows = dataFields(kvtest::TestPath("conv.xyz"));
        // Blank records count too: they come out as tabs and stars, not as empty lines, so
        // dataFields keeps them and the rows stay in step with the records.
        ASSERT_EQ(rows.size(), records.size());
        // Only the first record (0, 1) gives numbers; every other result is "*".
        EXPECT_NE(rows[0][2], "*");
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][2], "*") << i;

        std::vector<ShiftSetting> shifts;
        // Shifts alternate between 1e30 and infinity and the accuracies run through 0, 1 and 2, so
        // huge and infinite results meet each number of decimals.
        for (std::int64_t c = 0; c < columns; ++c) shifts.push_back({c, c % 2 ? INFINITY : 1e30, int(c % 3)});
        CXyzTextReader reader;
        openLikeTheDialog(reader, in);
        XyzOutput out;
        ASSERT_TRUE(out.Open(kvtest::TestPath("shift.xyz")));
        EXPECT_TRUE(WriteShift(reader, out, shifts, columns).written);

        std::vector<std::int64_t> chosen;
        // For three columns this picks column 0 alone; for 10000 it picks eleven, from 0 to 9970,
        // each with its own pass over the file.
        for (std::int64_t c = 0; c < columns; c += 997) chosen.push_back(c);
        const Interpolated got = interpolate(text, chosen, columns);
        EXPECT_TRUE(got.result.written);
    }
}
