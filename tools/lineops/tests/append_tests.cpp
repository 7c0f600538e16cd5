// Append Files: the partner rule, the conversion of a block to a channel's type, and the dialog run through
// AppendFiles on real files (line layouts, unpaired channels, Exit, refusals, a full disk).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "AppendFilesDlg.h"
#include "kv/lineops/LineOps.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "merge_fixture.h"

using lotest::M;
using lotest::Num;
using lotest::Text;

namespace {

// The block of a channel as raw bytes, one value after the other. The type numbers used below
// match the forms beside them: 0 float, 1 double, 2 int, 3 long, 5 short.
std::vector<char> bytesOf(int type, std::vector<double> values)
{
    std::string s;
    for (double v : values) s += kvtest::EncodeValue(type, v);
    return {s.begin(), s.end()};
}

// Describes one side of a conversion. The last three arguments stay at -1 except in the time case,
// which needs a display format, a template and decimals.
AppendChannelForm form(int type, int width = 1, int displayFormat = -1, int templateFormat = -1, int decimals = -1)
{
    AppendChannelForm f;
    f.dataType = type;
    f.width = width;
    f.displayFormat = displayFormat;
    f.templateFormat = templateFormat;
    f.decimals = decimals;
    return f;
}

// The dialog driven through the entry: file 1, file 2, the result, then the body's own steps.
struct AppendScript {
    std::string file1, file2, result;
    // Nonzero keeps the lines separate, 0 puts everything into one line.
    int layout = 1;
    // Runs after the three files are chosen, and its return value ends the dialog. Left empty, the
    // dialog ends with IDOK, which is the plain append.
    std::function<std::intptr_t(CAppendFilesDlg&)> more;
};

// Two responders are nested: the outer one answers the Append dialog itself, the inner one the
// file dialogs and questions that its buttons raise. Each answer is queued before the click that
// needs it, because the click does not return until the dialog it opens has been answered. The
// return value is that of AppendFiles: the tests expect 1 after an append and 0 after Exit.
int runAppend(const AppendScript& s, std::string& resultPath)
{
    kvtest::Responder r;
    r.ExpectDialog<CAppendFilesDlg>(IDD_APPEND_FILES, [&](CAppendFilesDlg& dlg) -> std::intptr_t {
        kvtest::Responder files;
        files.ExpectOpenFile({s.file1});
        kvtest::ClickItem(&dlg, IDC_AF_BROWSE1);
        files.ExpectOpenFile({s.file2});
        kvtest::ClickItem(&dlg, IDC_AF_BROWSE2);
        files.ExpectSaveFile(s.result);
        // The overwrite question comes only for a file that exists; queued without need, it would
        // stay unanswered and fail the Done check below.
        if (std::filesystem::exists(s.result)) files.ExpectContaining("already exists", IDYES);
        kvtest::ClickItem(&dlg, IDC_AF_BROWSE_RESULT);
        EXPECT_TRUE(files.Done());
        dlg.CheckRadioButton(IDC_AF_ONE_LINE, IDC_AF_SEPARATE_LINES,
                             s.layout ? IDC_AF_SEPARATE_LINES : IDC_AF_ONE_LINE);
        return s.more ? s.more(dlg) : IDOK;
    });
    const int got = AppendFiles(&resultPath, nullptr);
    EXPECT_TRUE(r.Done());
    return got;
}

}  // namespace

TEST(AppendPartner, NearestEntryOfTheSameNameIgnoringCase)
{
    // The answers are indexes into this list. Entry 0, "*", stands for no partner, so 0 is also
    // the answer for a name that is not found.
    const std::vector<std::string> entries = {"*", "x", "mag", "y", "z", "MAG", "Alt"};
    const struct {
        const char* name;
        int row;
        int entry;
    } cases[] = {
        {"Mag", 4, 5},  // mag at 2 is 2 away, MAG at 5 only 1
        {"Mag", 3, 2},  // a tie: the earlier
        {"Mag", 0, 2},   {"ALT", 1, 6},  // one entry
        {"Depth", 2, 0},  // none: "*"
        {"*", 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAppendFilesDlg::FindPartnerChannel(entries, c.name, c.row), c.entry) << c.name << c.row;
    // Only the first ten of a name count.
    std::vector<std::string> many = {"*"};
    // The names fill entries 1 to 12. From row 12 the nearest would be entry 12, but the search
    // stops counting at the tenth match, entry 10.
    for (int k = 0; k < 12; ++k) many.push_back("A");
    EXPECT_EQ(CAppendFilesDlg::FindPartnerChannel(many, "a", 12), 10);
}

TEST(AppendConvert, BlocksTakeTheTargetTypeAndWidth)
{
    // Each case holds the source bytes, the two forms and the exact bytes expected. Numbers turned
    // into text are printed and then cut to the width: 3.5 through %6f gives "3.500000", of which
    // 6 characters leave "3.5000". The time 12.5 is in hours, hence 12:30:00.
    const struct {
        const char* what;
        std::vector<char> source;
        AppendChannelForm from, to;
        std::vector<char> expected;
    } cases[] = {
        {"a number into text of width 6 through %6f",
         bytesOf(1, {3.5}),
         form(DT_DOUBLE),
         form(DT_TEXT, 6),
         {'3', '.', '5', '0', '0', '0'}},
        {"an integer into text through %4d", bytesOf(2, {7}), form(DT_INT), form(DT_TEXT, 4), {' ', ' ', ' ', '7'}},
        {"a missing number into text", bytesOf(0, {M}), form(DT_FLOAT), form(DT_TEXT, 3), {'*', ' ', ' '}},
        {"a time into text by its template",
         bytesOf(1, {12.5}),
         form(DT_DOUBLE, 1, DF_TIME, 1, 0),
         form(DT_TEXT, 8),
         {'1', '2', ':', '3', '0', ':', '0', '0'}},
        {"the int missing value into float", bytesOf(2, {2147483647, 5}), form(DT_INT), form(DT_FLOAT),
         bytesOf(0, {M, 5})},
        {"text 12.5 into int", {'1', '2', '.', '5'}, form(DT_TEXT, 4), form(DT_INT), bytesOf(2, {12})},
        {"text into double", {'-', '2', '.', '5'}, form(DT_TEXT, 4), form(DT_DOUBLE), bytesOf(1, {-2.5})},
        {"blank text into short", {' ', ' '}, form(DT_TEXT, 2), form(DT_SHORT), bytesOf(5, {M})},
        {"70000 into short is missing, not its low bits", bytesOf(2, {70000, -32000}), form(DT_INT), form(DT_SHORT),
         bytesOf(5, {M, -32000})},
        {"doubles truncate toward zero into int", bytesOf(1, {7.9, -7.9, 3e9}), form(DT_DOUBLE), form(DT_LONG),
         bytesOf(3, {7, -7, M})},
        {"short missing into double", bytesOf(5, {32767, -3}), form(DT_SHORT), form(DT_DOUBLE), bytesOf(1, {M, -3})},
        {"double rounded to float", bytesOf(1, {0.1}), form(DT_DOUBLE), form(DT_FLOAT), bytesOf(0, {0.1})},
        {"text cut to a shorter width", {'a', 'b', 'c', 'd', 'e'}, form(DT_TEXT, 5), form(DT_TEXT, 2), {'a', 'b'}},
        {"text padded to a longer width", {'a', 'b'}, form(DT_TEXT, 2), form(DT_TEXT, 4), {'a', 'b', ' ', ' '}},
        {"int and long are one form", bytesOf(2, {2147483647}), form(DT_INT), form(DT_LONG), bytesOf(3, {M})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record count follows from the expected bytes: two shorts are 4 bytes at 2 per
        // record, so 2 records, and 6 characters of text of width 6 are 1 record. A new case must
        // therefore expect whole records.
        const long records = static_cast<long>(c.expected.size() / (KVElementSize(c.to.dataType) * c.to.width));
        EXPECT_EQ(CAppendFilesDlg::ConvertChannelData(c.source, records, c.from, c.to), c.expected);
    }
    // The filler for records without a source differs from a converted missing number in text: it
    // is all blanks, while the table above expects "*" followed by blanks.
    EXPECT_EQ(CAppendFilesDlg::FillMissingBlock(form(DT_SHORT), 2), bytesOf(5, {M, M}));
    EXPECT_EQ(CAppendFilesDlg::FillMissingBlock(form(DT_TEXT, 3), 1), (std::vector<char>{' ', ' ', ' '}));
}

TEST(AppendFiles, LineLayoutsPartnersAndUnpairedChannels)
{
    // The values 0 to 29 run through both lines of file 1, 10 records and then 20, so a record
    // lost or moved at the line boundary shows.
    std::vector<double> a1;
    for (int k = 0; k < 30; ++k) a1.push_back(k);
    const std::string p1 = lotest::Write("f1.kvt", {{"L10", 10}, {"L20", 20}},
                                         {Num("Mag", 1, a1), Num("Alt", 0, a1),
                                          Text("Tag", 3, std::vector<std::string>(30, "abc"))});
    // The partners differ from file 1 in case and in type: "mag" is int against the double "Mag",
    // and "TAG" is double against text of width 3. The third value of "mag" is the int missing
    // marker and must arrive as the double one.
    const std::string p2 = lotest::Write("f2.kvt", {{"R", 5}},
                                         {Num("x", 1, {9, 9, 9, 9, 9}), Num("mag", 2, {100, 101, 2147483647, 103, 104}),
                                          Num("TAG", 1, {1.5, 2, 3, 4, 5})});
    // Separate lines keep their names and counts, with R added at the end. As one line, all 10 +
    // 20 + 5 = 35 records go under the name of the first line, L10.
    const struct {
        int layout;
        std::vector<std::pair<std::string, long>> lines;
    } cases[] = {{1, {{"L10", 10}, {"L20", 20}, {"R", 5}}}, {0, {{"L10", 35}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string result = kvtest::TestPath(c.layout ? "separate.kvt" : "one.kvt");
        // A value that no run would return, so the check below proves that a successful append
        // sets the path.
        std::string path = "untouched";
        EXPECT_EQ(runAppend({p1, p2, result, c.layout, nullptr}, path), 1);
        EXPECT_EQ(path, result);
        kvtest::SurveyReadBack s(result);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.Lines(), c.lines);
        ASSERT_EQ(s.f.GetChannelNumber(), 3);  // file 1's channels only; "x" has no row
        std::vector<double> mag = a1;
        for (double v : {100.0, 101.0, M, 103.0, 104.0}) mag.push_back(v);
        EXPECT_EQ(s.Numbers("Mag"), mag);
        std::vector<double> alt = a1;
        alt.insert(alt.end(), 5, M);  // no partner: missing in every file-2 record
        EXPECT_EQ(s.Numbers("Alt"), alt);
        const std::vector<std::string> tags = s.Texts("Tag");
        // 30 records of file 1 and 5 of file 2, so index 29 is the last of the first file and
        // index 30 the first of the second.
        ASSERT_EQ(tags.size(), 35u);
        EXPECT_EQ(tags[29], "abc");
        EXPECT_EQ(tags[30], "1.5");  // %3f of 1.5 cut to 3 characters
        // The work file has the result's name with its last character replaced by "~", as in
        // "separate.kv~"; it must be gone after a successful run.
        EXPECT_FALSE(std::filesystem::exists(result.substr(0, result.size() - 1) + "~"));
    }
}

TEST(AppendFiles, ExitLeavesTheResultAndRemovesTheWorkFile)
{
    const std::string p1 = lotest::Write1("f1.kvt", {Num("A", 1, {1, 2})});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("A", 1, {3})});
    const std::string result = kvtest::TestPath("old.kvt");
    // The old content is no survey file, so any write to it would show. runAppend agrees to the
    // overwrite question, yet that consent alone must not change the file.
    kvtest::WriteBytes(result, "old result");
    std::string path = "untouched";
    EXPECT_EQ(runAppend({p1, p2, result, 1,
                         [](CAppendFilesDlg& dlg) -> std::intptr_t {
                             EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
                             // The work file exists as soon as the files are chosen, before Append
                             // is pressed, so Exit has something to clean up.
                             EXPECT_TRUE(std::filesystem::exists(kvtest::TestPath("old.kv~")));
                             return IDCANCEL;
                         }},
                        path),
              0);
    EXPECT_EQ(path, "untouched");
    EXPECT_EQ(kvtest::ReadBytes(result), "old result");
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("old.kv~")));
}

TEST(AppendFiles, AppendWaitsForFile2AfterFile1IsChosenAgain)
{
    // The two channel names differ, so no partner is found and the dialog starts with nothing to
    // append.
    const std::string p1 = lotest::Write1("f1.kvt", {Num("A", 1, {1, 2})});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("B", 1, {3})});
    std::string path;
    EXPECT_EQ(runAppend({p1, p2, kvtest::TestPath("r.kvt"), 1,
                         [&](CAppendFilesDlg& dlg) -> std::intptr_t {
                             // Only "*" partners: nothing to append.
                             EXPECT_EQ(dlg.m_list.GetItemText(0, 1), "*");
                             EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
                             // Picks entry 1 as the partner in row 0, column 1. The message has to
                             // be sent as well, since it tells the dialog of the choice and lets
                             // it enable the button.
                             dlg.m_list.SetComboList(0, 1, dlg.m_entries, 1);
                             dlg.SendMessage(WM_XLISTCTRL_COMBO_SELECTION, 0, 1);
                             EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
                             kvtest::Responder again;
                             again.ExpectOpenFile({p1});
                             kvtest::ClickItem(&dlg, IDC_AF_BROWSE1);
                             // Choosing file 1 anew, even the same file, drops file 2, so the
                             // partner picked above no longer counts and the button is disabled.
                             EXPECT_EQ(dlg.GetDlgItemText(IDC_AF_FILE2), "");
                             EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
                             return IDCANCEL;
                         }},
                        path),
              0);
}

TEST(AppendFiles, InputsThatAreNotSurveyFilesAreRefused)
{
    const std::string good = lotest::Write1("good.kvt", {Num("A", 1, {1, 2})});
    // The header will announce two records while the data falls short of them, so this file is
    // refused for its length and not for its header.
    kvtest::SurveyFixture truncated;
    truncated.lines = {{"L", 2}};
    truncated.channels = {Num("A", 1, {1, 2})};
    // Each lambda is called on the spot, so all four files are written while the array is filled.
    // The last one uses the fixture by reference, which must therefore be set up before.
    const std::string bad[] = {
        [] {
            kvtest::WriteBytes(kvtest::TestPath("text.kvt"), "just some text\n");
            return kvtest::TestPath("text.kvt");
        }(),
        [] {
            kvtest::WriteBytes(kvtest::TestPath("empty.kvt"), "");
            return kvtest::TestPath("empty.kvt");
        }(),
        [] {
            kvtest::WriteBytes(kvtest::TestPath("half.kvt"), "PROFILES START\nL,2\n");
            return kvtest::TestPath("half.kvt");
        }(),
        [&] {
            truncated.cutData = 3;  // the data section ends inside the last value
            return truncated.Write(kvtest::TestPath("cut.kvt"));
        }(),
    };
    for (const std::string& b : bad) {
        SCOPED_TRACE(b);
        kvtest::Responder r;
        // runAppend does not fit here, as it expects both files to be accepted without a message.
        r.ExpectDialog<CAppendFilesDlg>(IDD_APPEND_FILES, [&](CAppendFilesDlg& dlg) -> std::intptr_t {
            kvtest::Responder says;
            says.ExpectOpenFile({b});
            says.Expect("File could not be open", IDOK);
            kvtest::ClickItem(&dlg, IDC_AF_BROWSE1);
            EXPECT_EQ(dlg.GetDlgItemText(IDC_AF_FILE1), "");
            EXPECT_EQ(dlg.m_list.GetItemCount(), 0);
            // A good file 1 follows so that the same bad file can also be tried as file 2; this
            // also shows that a refusal leaves the dialog usable.
            says.ExpectOpenFile({good});
            kvtest::ClickItem(&dlg, IDC_AF_BROWSE1);
            says.ExpectOpenFile({b});
            says.Expect("File could not be open", IDOK);
            kvtest::ClickItem(&dlg, IDC_AF_BROWSE2);
            EXPECT_EQ(dlg.GetDlgItemText(IDC_AF_FILE2), "");
            EXPECT_TRUE(says.Done());
            return IDCANCEL;
        });
        std::string path;
        EXPECT_EQ(AppendFiles(&path, nullptr), 0);
    }
}

TEST(AppendFiles, AFullDiskKeepsTheOldResultAndTheDialogOpen)
{
    // 20000 doubles take 160000 bytes. One file's values fit under the limit of 200000 set below,
    // but the 320000 bytes of both do not, so the append fails on the way.
    std::vector<double> big(20000, 1.0);
    const std::string p1 = lotest::Write1("f1.kvt", {Num("A", 1, big)});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("A", 1, big)});
    const std::string result = kvtest::TestPath("full.kvt");
    kvtest::WriteBytes(result, "old result");
    std::string path;
    EXPECT_EQ(runAppend({p1, p2, result, 1,
                         [&](CAppendFilesDlg& dlg) -> std::intptr_t {
                             kvtest::Responder says;
                             // The message names the work file, since that is the one being
                             // written when the space runs out.
                             says.ExpectContaining("full.kv~", IDOK);
                             {
                                 // The limit lasts only for this block, so it covers the Append
                                 // press and nothing that the test does before or after.
                                 kvtest::FileSizeLimit limit(200000);
                                 dlg.SendMessage(WM_COMMAND, IDOK, 0);
                             }
                             EXPECT_TRUE(says.Done());
                             // The failure must not end the dialog, so the user can still choose
                             // another result; only the return below closes it.
                             EXPECT_FALSE(dlg.KVEnded());
                             EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("full.kv~")));
                             return IDCANCEL;
                         }},
                        path),
              0);
    // Read after the dialog has gone, so neither the failed append nor the Exit that followed has
    // touched the old result.
    EXPECT_EQ(kvtest::ReadBytes(result), "old result");
}
