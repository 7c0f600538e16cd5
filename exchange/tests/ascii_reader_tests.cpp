/*
 * Runs ASCII sources through the import and checks the survey file that comes out, from single
 * values to a whole file compared byte for byte. Reader writes a source into the test folder,
 * opens it and analyses its settings; a test may then change channel kinds before import() writes
 * out.kvt, which Survey reads back. The last tests look at the temporary channel files and at two
 * imports running as separate processes.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/ascii_reader.h"
#include "kv/exchange/ascii_settings.h"
#include "kv/exchange/import_output.h"
#include "kv/sys/folders.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/survey_readback.h"
#include "kv/testing/temp_dir.h"

using namespace kvx;

namespace {
std::string write(const std::string& name, const std::string& text)
{
    const std::string path = kvtest::TestPath(name);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A reader on a source with its settings analysed as the dialog would, before the dialog opens.
struct Reader {
    // The settings below hold pointers into this reader, so a copied Reader would still point at
    // the channels of the first one.
    CAsciiFileReader r;
    CAsciiImportSettings s;
    explicit Reader(const std::string& text, int csv = 0)
    {
        r.csv = csv;
        EXPECT_EQ(r.OpenAsciiFile(write("source.xyz", text)), 1);
        s.csv = csv;
        s.channels = &r.Channels();
        s.previewLines = &r.PreviewLines();
        s.Analyse();
        s.ApplyKinds();
    }
    // Imports into out.kvt; the survey file is read back.
    int import(int rowsToSkip = -1, int labelColumn = -1)
    {
        CKVFileUtil out;
        EXPECT_EQ(out.SetFileName(kvtest::TestPath("out.kvt"), SVY_CREATE, nullptr), 1);
        // A negative count takes the number of rows found by the analysis, while 0 skips none.
        return r.ImportWithSettings(&out, rowsToSkip < 0 ? s.rowsToSkip : rowsToSkip, labelColumn);
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const auto& l : r.Lines()) out.push_back(l.name + ":" + std::to_string(l.locations));
        return out;
    }
};

// The reader's output read back.
struct Survey : kvtest::SurveyReadBack {
    Survey() : SurveyReadBack(kvtest::TestPath("out.kvt")) { }
};
using Names = std::vector<std::string>;
using Values = std::vector<double>;
}  // namespace

// Each expected entry is a line name and its number of locations, so "A:1", "A:2" are two separate
// lines both named A.
TEST(AsciiReader, LinesFromHeaders)
{
    struct Case {
        const char* text;
        Names lines;
    } cases[] = {
        {"1 2 3\n4 5 6\n", {"LINE1:2"}},
        {"Line 12\n1 2 3\nLINE:13\n1 2 3\nline-14\n1 2 3\n", {"12:1", "13:1", "14:1"}},
        // A header without a name keeps the one before it, or gets a number.
        {"Line 12 East\n1 2 3\nLINE 5\n1 2 3\nLINE 5 6\n1 2 3\n", {"LINE1:1", "5:1", "5:1"}},
        // A comment line between data lines splits the line; the second part keeps the name.
        {"LINE A\n1 2 3\n/ note\n1 2 3\n1 2 3\n", {"A:1", "A:2"}},
        // A data row holding "line" in any case is a header.
        {"LINE 1\n1 2 3\n4 Pipeline 6\n7 8 9\n", {"1:1", "1:1"}},
        {"LINE10\n1 2 3\nLINE_11\n1 2 3\n", {"LINE10:1", "LINE_11:1"}},
        // Blank lines neither split nor count.
        {"LINE 1\n1 2 3\n\n   \n4 5 6\n", {"1:2"}},
    };
    for (const auto& c : cases) {
        Reader r(c.text);
        ASSERT_EQ(r.import(0), 1) << c.text;
        EXPECT_EQ(r.lines(), c.lines) << c.text;
    }
}

TEST(AsciiReader, LinesFromALabelColumn)
{
    // The label * keeps the one before it, so the first A covers three rows; the A that returns
    // after B starts a new line.
    Reader r("1 A 10\n2 A 11\n3 * 12\n4 B 13\n5 A 14\n");
    r.s.SetLineLabel(1, true);
    ASSERT_EQ(r.import(0, 1), 1);
    EXPECT_EQ(r.lines(), (Names{"A:3", "B:1", "A:1"}));
    Survey s;
    EXPECT_EQ(s.f.GetChannelNumber(), 2);  // the label column is not imported
    // Survey channel 1 is the third source column, moved up because the label column is gone.
    EXPECT_EQ(s.Numbers(1), (Values{10, 11, 12, 13, 14}));
}

TEST(AsciiReader, RowsToSkipAreNeitherCountedNorImported)
{
    Reader r("LINE 7\n100 100 100\n200 200 200\n300 300 300\n1 2 3\n4 5 6\n");
    // The header is one of the three rows; its name still names the line.
    ASSERT_EQ(r.import(3), 1);
    EXPECT_EQ(r.lines(), (Names{"7:3"}));
    Survey s;
    // Column 0 begins at 300, so the header and the rows of 100 and 200 were the three skipped.
    EXPECT_EQ(s.Numbers(0), (Values{300, 1, 4}));
}

TEST(AsciiReader, ValuesByType)
{
    // The kinds are set by hand below, so that each column tries the limits of a chosen type
    // whatever the analysis found.
    Reader r("1 1 1 1 1 x\n2e30 40000 -3e9 12.9 N/A \"a b\"\n-1 -12.9 7 * 12.5m \"\"q\"\n");
    auto& t = r.r.Channels();
    ASSERT_EQ(t.size(), 6u);
    t[0].dataType = DT_FLOAT;
    t[1].dataType = DT_SHORT;
    t[2].dataType = DT_LONG;
    t[3].dataType = DT_SHORT;
    t[4].dataType = DT_DOUBLE;
    t[4].displayFormat = DF_FIXED;
    t[5].dataType = DT_TEXT;
    t[5].width = 3;
    ASSERT_EQ(r.import(0), 1);
    Survey s;
    EXPECT_EQ(s.Numbers(0), (Values{1, 1e30, -1}));
    // 40000 does not fit 16 bits and reads back as missing, 1e30; -12.9 is cut toward zero. In the
    // next column -3e9 is below the 32-bit range.
    EXPECT_EQ(s.Numbers(1), (Values{1, 1e30, -12}));
    EXPECT_EQ(s.Numbers(2), (Values{1, 1e30, 7}));
    EXPECT_EQ(s.Numbers(3), (Values{1, 12, 1e30}));
    // N/A has no number to read, while 12.5m gives the number it starts with.
    EXPECT_EQ(s.Numbers(4), (Values{1, 1e30, 12.5}));
    // Blank-separated: the quoted blank splits; quotes go; texts are padded.
    EXPECT_EQ(s.Texts(5)[0], "x  ");
    EXPECT_EQ(s.Texts(5)[1], "a  ");
    EXPECT_EQ(s.Texts(5)[2], "q  ");
}

TEST(AsciiReader, CsvTokensAndQuotedBlanks)
{
    // In CSV an empty token is a missing value, and a blank within quotes belongs to the text
    // instead of splitting it.
    Reader r("1,,3,\"a b\"\n1, 2,3,c\n", 1);
    auto& t = r.r.Channels();
    ASSERT_EQ(t.size(), 4u);
    t[3].dataType = DT_TEXT;
    t[3].width = 3;
    ASSERT_EQ(r.import(0), 1);
    Survey s;
    EXPECT_EQ(s.Numbers(1), (Values{1e30, 2}));
    EXPECT_EQ(s.Texts(3)[0], "a b");
}

TEST(AsciiReader, DatesTimesAndDegrees)
{
    Reader r("2003/05/12 10:30:15.25 45.30.00.0 1\n2003/05/13 10:30:15 -45.30.00.0 2\n");
    auto& t = r.r.Channels();
    // Nothing is set by hand here: the analysis itself must recognise the three formats before the
    // values can be right.
    ASSERT_EQ(t[0].displayFormat, DF_DATE);
    ASSERT_EQ(t[1].displayFormat, DF_TIME);
    ASSERT_EQ(t[2].displayFormat, DF_GEOGRAPHIC);
    ASSERT_EQ(r.import(0), 1);
    Survey s;
    const Values dates = s.Numbers(0);
    // 12 May is day 132 of 2003 (31 + 28 + 31 + 30 + 12); that day number, not the 131 days before
    // it, is divided by 365.
    EXPECT_NEAR(dates[0], 2003 + 132.0 / 365, 1e-9);
    const Values times = s.Numbers(1);
    // Times are in hours: 10:30 is 10.5, and the seconds add 15.25 / 3600.
    EXPECT_NEAR(times[0], 10.5 + 15.25 / 3600, 1e-12);  // two decimals of the seconds
    EXPECT_NEAR(times[1], 10.5 + 15.0 / 3600, 1e-12);
    const Values degrees = s.Numbers(2);
    EXPECT_NEAR(degrees[0], 45.5, 1e-12);
    EXPECT_NEAR(degrees[1], -45.5, 1e-12);
}

TEST(AsciiReader, BadSourcesEndInAValueOrAMessage)
{
    // The binary source needs its explicit length, as the first null byte would otherwise end the
    // string; 22 bytes reach the final 8, so its last row has no line break. The long line starts
    // with 1048576 digits, far past the range of a double.
    struct Case {
        const char* name;
        std::string text;
        Values first;  // channel 0 as read back
    } cases[] = {
        {"short lines", "1 2 3\n4\n", {1, 4}},
        {"more tokens", "1 2 3\n4 5 6 7 8\n", {1, 4}},
        {"non-numeric", "1 2 3\nx y z\n", {1, 1e30}},
        {"long line", "1 2 3\n" + std::string(1 << 20, '7') + " 2 3\n", {1, 1e30}},
        {"binary", std::string("1 2 3\n\x01\x02\xff\xfe 9 9\n\0\0\0 8 8\n", 22), {1, 1e30, 1e30}},
    };
    for (const auto& c : cases) {
        Reader r(c.text);
        for (auto& e : r.r.Channels()) e.dataType = DT_DOUBLE;
        ASSERT_EQ(r.import(0), 1) << c.name;
        Survey s;
        EXPECT_EQ(s.Numbers(0), c.first) << c.name;
        // A short or unreadable row must still give column 1 a value, so that both columns keep
        // one value per row.
        EXPECT_EQ(s.Numbers(1).size(), c.first.size()) << c.name;
    }
}

TEST(AsciiReader, MissingSourceIsNamed)
{
    kvtest::Responder responder;
    const std::string path = kvtest::TestPath("nowhere.xyz");
    // Set before the open that brings the message box.
    responder.Expect("Couldn't open the file : " + path, IDOK);
    CAsciiFileReader r;
    EXPECT_EQ(r.OpenAsciiFile(path), 0);
    EXPECT_EQ(r.OpenAsciiFile(""), 0);
}

TEST(AsciiReader, FilePercent)
{
    EXPECT_EQ(CAsciiFileReader::FilePercent(0, 0), 0);
    EXPECT_EQ(CAsciiFileReader::FilePercent(30, 60), 50);
    EXPECT_EQ(CAsciiFileReader::FilePercent(60, 60), 100);
    // 450 and 1000 become 4 and 10, which gives 40 and not 45. A size of 60 would become 0 that
    // way, so 30 of 60 above shows that small sizes are counted in bytes.
    EXPECT_EQ(CAsciiFileReader::FilePercent(450, 1000), 40);  // whole hundreds of bytes
    EXPECT_EQ(CAsciiFileReader::FilePercent(199, 1000), 10);
}

// The expected bytes come from the fixture's own list of lines and channels, so a difference in a
// header field shows as well as one in a value.
TEST(ImportOutput, SurveyFileBytesMatchTheFixtureWriter)
{
    Reader r("LINE 1\n1.5 7 abcdefg 9\n2.5 -8 xy 9\nLINE 2\n3.5 9 z 9\n");
    auto& t = r.r.Channels();
    ASSERT_EQ(t.size(), 4u);
    t[2].dataType = DT_TEXT;
    // Cuts "abcdefg" to "abcde", while "xy" and "z" are shorter than the width.
    t[2].width = 5;
    t[3].dataType = kSkip;
    ASSERT_EQ(r.import(0), 1);

    kvtest::SurveyFixture f;
    f.lines = {{"1", 2}, {"2", 1}};
    kvtest::FixtureChannel a, b, c;
    a.name = "Ch1", a.dataType = 0, a.displayFormat = 0, a.decimals = 4, a.values = {1.5, 2.5, 3.5};
    b.name = "Ch2", b.dataType = 5, b.displayFormat = 0, b.decimals = 2, b.values = {7, -8, 9};
    c.name = "Ch3", c.dataType = 4, c.width = 5, c.displayFormat = 0, c.decimals = 2, c.texts = {"abcde", "xy", "z"};
    f.channels = {a, b, c};
    EXPECT_EQ(bytesOf(kvtest::TestPath("out.kvt")), f.Bytes());
}

TEST(ImportOutput, HeaderLinesWithoutDataGiveAnEmptyDataSection)
{
    Reader r("/ title\nLINE 1\n");
    ASSERT_EQ(r.import(), 1);
    const std::string bytes = bytesOf(kvtest::TestPath("out.kvt"));
    // The two marks must follow each other directly, with no data between them.
    EXPECT_NE(bytes.find("DATA START\nDATA END\n"), std::string::npos) << bytes;
}

TEST(ImportOutput, TemporaryFilesLiveInThePrivateFolderAndGo)
{
    CImportScratch scratch;
    ASSERT_TRUE(scratch.Create());
    EXPECT_EQ(TemporaryBase(scratch.Path(), "/data/line7.xyz"), scratch.Path() + "/line7");
    // A dot at the start of a name begins no extension, so the name is kept whole.
    EXPECT_EQ(TemporaryBase(scratch.Path(), "/data/.hidden"), scratch.Path() + "/.hidden");
    {
        // Leaving the block destroys this object, which must delete its channel files and leave
        // the folder itself in place.
        CChannelFiles files;
        ASSERT_TRUE(files.Create(TemporaryBase(scratch.Path(), "line7.xyz"), 2));
        EXPECT_TRUE(std::filesystem::exists(scratch.Path() + "/line7.1"));
        const char bytes[3] = {1, 2, 3};
        for (int k = 0; k < 100000; ++k) files.Append(0, bytes, 3);
        std::size_t seen = 0, chunks = 0;
        ASSERT_TRUE(files.ReadChunks(0, 4096, [&](const char*, std::size_t n) {
            seen += n;
            ++chunks;
            return true;
        }));
        EXPECT_EQ(seen, 300000u);
        // 300000 bytes make 73 full chunks of 4096 and a last one of 992, so 74 in all.
        EXPECT_EQ(chunks, (300000u + 4095) / 4096);
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
    const std::string folder = scratch.Path();
    // Destroyed by hand so that the folder can be checked within the test. The object is then
    // built again in place, because its destructor runs once more at the end of the scope.
    scratch.~CImportScratch();
    new (&scratch) CImportScratch();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(ImportOutput, ImportsOfSourcesWithOneStemRunAtOnce)
{
    // Two folders, one file name: the temporary channel files would share their names without a folder of their
    // own per import.
    std::filesystem::create_directories(kvtest::TestPath("a"));
    std::filesystem::create_directories(kvtest::TestPath("b"));
    std::string rows = "LINE 1\n";
    for (int i = 0; i < 20000; ++i) rows += std::to_string(i) + " " + std::to_string(2 * i) + " 3.5\n";
    write("a/line7.xyz", rows);
    // One row more than the other source, so that a mix-up between the two imports would show in
    // the location counts below.
    write("b/line7.xyz", rows + "1 2 3\n");
    const std::string child = (std::filesystem::path(KVProgramPath()).parent_path() / "exchange_import_child").string();
    pid_t pids[2];
    // Both children are started before either is waited for, so that their imports can overlap.
    for (int k = 0; k < 2; ++k) {
        const std::string folder = kvtest::TestPath(k ? "b" : "a");
        std::string src = folder + "/line7.xyz", out = folder + "/line7.kvt";
        char* args[] = {const_cast<char*>(child.c_str()), src.data(), out.data(), nullptr};
        ASSERT_EQ(posix_spawn(&pids[k], child.c_str(), nullptr, nullptr, args, environ), 0);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (const char* k : {"a", "b"}) {
        CKVFileUtil f;
        ASSERT_EQ(f.SetFileName(kvtest::TestPath(std::string(k) + "/line7.kvt"), SVY_READ_ONLY, nullptr), 1);
        EXPECT_EQ(f.GetTotalLocationNum(0), *k == 'a' ? 20000 : 20001);
    }
    // Both children have ended by now, so no temporary folder of theirs may remain.
    EXPECT_TRUE(std::filesystem::is_empty(KVUserKavrelTempFolder(true)));
}
