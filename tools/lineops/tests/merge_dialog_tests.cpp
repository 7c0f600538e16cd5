// Merge Files through its entry with the scripted responder: the mode question, the Merge-button rule, the
// sub-dialogs, the worker's outcomes as the dialog takes them, and what MergeFiles hands back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <filesystem>

#include "AppendFilesDlg.h"
#include "LinesLinkTableDlg.h"
#include "MergeFilesDlg.h"
#include "MergingModeDlg.h"
#include "NextStepDlg.h"
#include "SelectColumnsDlg.h"
#include "kv/core/UAC.h"
#include "kv/lineops/LineOps.h"
#include "kv/sys/folders.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "merge_fixture.h"

using lotest::M;
using lotest::Num;
using lotest::Text;

namespace {

using Body = std::function<void(CMergeFilesDlg&)>;

// MergeFiles with the mode chosen and the body run on the Merge Files dialog; the dialog is exited unless the
// body ended it.
int runMerge(int mode, const Body& body, std::string& path, int& nextStep)
{
    // Scripts both dialogs in the order MergeFiles shows them. The lambdas may refer to the
    // caller's body because they run inside the MergeFiles call below.
    kvtest::Responder r;
    r.ExpectDialog<CMergingModeDlg>(IDD_MERGING_MODE, [mode](CMergingModeDlg& d) -> std::intptr_t {
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_MODE_UPDATE));  // update is the default
        // Unchecks the other button of the range as it checks the chosen one, so the preset update
        // mode does not stay on beside the union.
        d.CheckRadioButton(IDC_MODE_UNION, IDC_MODE_UPDATE, mode == MM_UNION ? IDC_MODE_UNION : IDC_MODE_UPDATE);
        return IDOK;
    });
    r.ExpectDialog<CMergeFilesDlg>(IDD_MERGE_FILES, [&](CMergeFilesDlg& d) -> std::intptr_t {
        body(d);
        return IDCANCEL;
    });
    const int got = MergeFiles(&path, &nextStep, nullptr);
    // Holds only when both dialogs were shown, so a MergeFiles that returns early fails here even
    // if its result happens to match.
    EXPECT_TRUE(r.Done());
    return got;
}

// Presses a browse button and answers the file dialog with the path. A message is given when the
// dialog should refuse the file, as with the unreadable ones in FieldsAndChoicesItRefuses.
void chooseFile(CMergeFilesDlg& d, int button, const std::string& path, const std::string& message = {})
{
    kvtest::Responder files;
    files.ExpectOpenFile({path});
    if (!message.empty()) files.Expect(message, IDOK);
    kvtest::ClickItem(&d, button);
    // Shows that the file dialog and, where given, the message really appeared; without it a dead
    // button would pass unnoticed.
    EXPECT_TRUE(files.Done());
}

// Like chooseFile, for the result. An existing file brings the overwrite question first, answered
// with Yes; choosing an input file as the result therefore scripts the question and then the
// refusal.
void chooseResult(CMergeFilesDlg& d, const std::string& path, const std::string& message = {})
{
    kvtest::Responder files;
    files.ExpectSaveFile(path);
    // Looks at the disk at the moment of choosing, so a test that creates or removes the result
    // file has to do so before the call.
    if (std::filesystem::exists(path)) files.ExpectContaining("already exists", IDYES);
    if (!message.empty()) files.Expect(message, IDOK);
    kvtest::ClickItem(&d, IDC_MF_BROWSE_RESULT);
    EXPECT_TRUE(files.Done());
}

// IDOK is the Merge button, so this reads the outcome of the rule that decides whether a merge may
// start.
bool mergeEnabled(CMergeFilesDlg& d)
{
    return d.GetDlgItem(IDOK)->IsWindowEnabled();
}

// Presses Merge and pumps until the dialog ended or the worker was forgotten.
void mergeAndWait(CMergeFilesDlg& d)
{
    // The worker reports through the dialog's messages, so the wait has to pump them; a plain
    // sleep would never see the end. KVEnded covers merges that close the dialog, !IsWorking those
    // that leave it open, such as unordered bases.
    kvtest::ClickItem(&d, IDOK);
    EXPECT_TRUE(KVPumpUntil([&] { return d.KVEnded() || !d.IsWorking(); }, 20000));
}

// Chooses an entry of a drop-down cell as a user does.
void chooseCell(CListCtrl& list, int row, int column, int entry)
{
    // ASSERT in a helper leaves only the helper. The calling test goes on, and its own checks then
    // fail on the unchanged cell.
    ASSERT_TRUE(list.StartCellEdit(row, column));
    auto* combo = qobject_cast<QComboBox*>(list.GetCellEditor()->Widget());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(entry);
    // Ends the edit with the choice accepted; the tests read the cell or the table right after
    // this call.
    list.EndCellEdit(true);
}

// Scripts the question that follows a merge. choice serves as the index into ids, so that array
// must keep the order of the CNextStepDlg values.
void expectNextStep(kvtest::Responder& r, int choice)
{
    r.ExpectDialog<CNextStepDlg>(IDD_NEXT_STEP, [choice](CNextStepDlg& n) -> std::intptr_t {
        // Opening read-only is the preset answer, whatever this test then chooses.
        EXPECT_EQ(n.m_choice, CNextStepDlg::OpenReadOnly);
        const int ids[] = {IDC_NEXT_ANOTHER, IDC_NEXT_READ_ONLY, IDC_NEXT_READ_WRITE, IDC_NEXT_EXIT};
        // Sets each of the four buttons explicitly, so the preset one cannot stay checked beside
        // the chosen one.
        for (int id : ids) n.CheckDlgButton(id, id == ids[choice] ? 1 : 0);
        return IDOK;
    });
}

// Together with file2 the bases are 1, 3, 5 and 2, 3, 4: they share only 3, so the union has the
// five records 1 to 5, and A has no value of its own at 2 and 4.
std::string file1()
{
    return lotest::Write1("f1.kvt", {Num("X", 1, {1, 3, 5}), Num("A", 0, {10, 30, 50})});
}
// The base is named T here and X in file1, so the two are paired as bases without having the same
// name.
std::string file2()
{
    return lotest::Write1("f2.kvt", {Num("T", 1, {2, 3, 4}), Num("B", 2, {200, 300, 400})});
}

}  // namespace

// The browse buttons of Merge Files and Append Files show the folder picture in place of their "...".
void expectBrowsePictures(CDialog& d, std::initializer_list<int> buttons)
{
    for (int id : buttons) {
        SCOPED_TRACE(id);
        // The picture is a property of the Qt button behind the window; if the cast fails, the
        // ASSERT leaves the helper before b is used.
        auto* b = qobject_cast<QPushButton*>(d.GetDlgItem(id)->Widget());
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->text().toStdString(), "");
        // The folder's yellow stands out of the grey button face.
        const QImage shown = b->grab().toImage();
        // Counts pixels of the button as drawn. An icon that is set but not painted passes the
        // isNull check above and fails here.
        int yellow = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // Adds 1 for a yellow pixel and 0 otherwise. Grey has nearly equal parts, so it
                // cannot have red above 200 and blue below 120 at once.
                yellow += c.red() > 200 && c.green() > 140 && c.blue() < 120;
            }
        EXPECT_GT(yellow, 20);
    }
}

TEST(FileToolDialogs, TheBrowseButtonsShowTheFolderPicture)
{
    std::string path;
    int nextStep = 0;
    runMerge(
        MM_UNION,
        [](CMergeFilesDlg& d) {
            expectBrowsePictures(d, {IDC_MF_BROWSE1, IDC_MF_BROWSE2, IDC_MF_BROWSE_RESULT});
        },
        path, nextStep);
    // runMerge's own script is gone by now, so Append Files needs one of its own.
    kvtest::Responder r;
    r.ExpectDialog<CAppendFilesDlg>(IDD_APPEND_FILES, [](CAppendFilesDlg& d) -> std::intptr_t {
        expectBrowsePictures(d, {IDC_AF_BROWSE1, IDC_AF_BROWSE2, IDC_AF_BROWSE_RESULT});
        return IDCANCEL;
    });
    AppendFiles(&path, nullptr);
    EXPECT_TRUE(r.Done());
}

// Only the mode question is scripted. The path keeps its text, but nextStep is set to 1 in place
// of the 7 even though nothing was merged.
TEST(MergeFilesEntry, CancelInMergingModeShowsNoMergeDialog)
{
    kvtest::Responder r;
    r.ExpectDialog<CMergingModeDlg>(IDD_MERGING_MODE, [](CMergingModeDlg&) -> std::intptr_t { return IDCANCEL; });
    std::string path = "untouched";
    int next = 7;
    EXPECT_EQ(MergeFiles(&path, &next, nullptr), 0);
    EXPECT_EQ(path, "untouched");
    EXPECT_EQ(next, 1);
    EXPECT_TRUE(r.Done());
}

// Runs the same union once for each way of leaving it. Both open choices return 1 and differ in
// nextStep, 0 for read-write and 1 for read-only; Leave returns 0 but still has to leave a
// complete result on disk.
TEST(MergeFilesEntry, UnionEndToEndOpensTheResultAsChosen)
{
    const struct {
        int choice;
        int result;
        int next;
    } cases[] = {{CNextStepDlg::OpenReadOnly, 1, 1}, {CNextStepDlg::OpenReadWrite, 1, 0}, {CNextStepDlg::Leave, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const std::string p1 = file1(), p2 = file2(), result = kvtest::TestPath("merged.kvt");
        // Without this the file of the previous case would remain, and the read-back could pass on
        // it.
        std::filesystem::remove(result);
        std::string path = "untouched";
        int next = -1;
        EXPECT_EQ(runMerge(
                      MM_UNION,
                      [&](CMergeFilesDlg& d) {
                          // Choosing update columns belongs to the update mode and stays disabled
                          // in a union.
                          EXPECT_FALSE(d.GetDlgItem(IDC_MF_SET_CHANNELS)->IsWindowEnabled());
                          chooseFile(d, IDC_MF_BROWSE1, p1);
                          chooseFile(d, IDC_MF_BROWSE2, p2);
                          // Two files are not enough for a union; Merge also waits for a result
                          // path.
                          EXPECT_FALSE(mergeEnabled(d));
                          // Another extension is replaced: merged.dat is shown as merged.kvt,
                          // which the next check compares.
                          chooseResult(d, kvtest::TestPath("merged.dat"));
                          EXPECT_EQ(d.GetDlgItemText(IDC_MF_RESULT), result);
                          // One line each: one line kept, no pairs.
                          EXPECT_TRUE(d.IsDlgButtonChecked(IDC_MF_KEEP_ONE_LINE));
                          EXPECT_FALSE(d.GetDlgItem(IDC_MF_SET_MERGE_PAIRS)->IsWindowEnabled());
                          EXPECT_TRUE(mergeEnabled(d));
                          // With interpolation off, the records that come only from file 2 stay
                          // missing in A, as the read-back below expects.
                          kvtest::ClickItem(&d, IDC_MF_INTERPOLATE);  // on by default: now off
                          // This responder hides the outer int of the same name; the int is filled
                          // by MergeFiles and checked after runMerge.
                          kvtest::Responder next;
                          expectNextStep(next, c.choice);
                          mergeAndWait(d);
                          EXPECT_TRUE(next.Done());
                          EXPECT_TRUE(d.KVEnded());
                      },
                      path, next),
                  c.result);
        // The path is handed back only together with the result 1; otherwise the caller's text
        // stays.
        EXPECT_EQ(path, c.result ? result : "untouched");
        EXPECT_EQ(next, c.next);
        kvtest::SurveyReadBack s(result);
        ASSERT_TRUE(s.ok);
        // The records are the bases 1 to 5. A has 10, 30 and 50 at the odd ones and nothing at 2
        // and 4.
        EXPECT_EQ(s.Numbers("A"), (std::vector<double>{10, M, 30, M, 50}));
        // Only the result is left in its folder: no work file.
        int files = 0;
        // Counts names that begin with a dot and the result's name, the form a work file beside
        // the result would have.
        for (const auto& e : std::filesystem::directory_iterator(kvtest::TestDir()))
            if (e.path().filename().string().rfind(".merged", 0) == 0) ++files;
        EXPECT_EQ(files, 0);
    }
}

// After this answer the dialog stays open and empty, and runMerge leaves it with Exit. So
// MergeFiles returns 0 and the path is untouched, although the first result is complete on disk.
TEST(MergeFilesEntry, AnotherMergeStartsAfresh)
{
    const std::string p1 = file1(), p2 = file2(), result = kvtest::TestPath("first.kvt");
    std::string path = "untouched";
    int next = -1;
    EXPECT_EQ(runMerge(
                  MM_UNION,
                  [&](CMergeFilesDlg& d) {
                      chooseFile(d, IDC_MF_BROWSE1, p1);
                      chooseFile(d, IDC_MF_BROWSE2, p2);
                      chooseResult(d, result);
                      kvtest::Responder next;
                      expectNextStep(next, CNextStepDlg::AnotherMerge);
                      mergeAndWait(d);
                      EXPECT_TRUE(next.Done());
                      EXPECT_FALSE(d.KVEnded());
                      for (int id : {IDC_MF_FILE1, IDC_MF_FILE2, IDC_MF_RESULT}) EXPECT_EQ(d.GetDlgItemText(id), "");
                      // Merge has to be off again, because the files and the result it depends on
                      // are gone.
                      EXPECT_FALSE(mergeEnabled(d));
                      EXPECT_EQ(d.m_base1Combo.GetCount(), 0);
                      EXPECT_FALSE(d.m_base2Combo.IsWindowEnabled());
                      // File 1 must also be closed, not just cleared from the field; otherwise it
                      // would stay open behind an empty dialog.
                      EXPECT_FALSE(d.m_file1.IsFileOpen());
                  },
                  path, next),
              0);
    EXPECT_EQ(path, "untouched");
    kvtest::SurveyReadBack s(result);
    EXPECT_TRUE(s.ok);
}

// C is missing throughout and U has 20 and 30 at the bases 2 and 3, so each value found in C
// afterwards must come from the update.
TEST(MergeFilesEntry, UpdateReplacesFile1OnlyWhenDone)
{
    const std::string p1 = lotest::Write1("f1.kvt", {Num("X", 1, {1, 2, 3}), Num("C", 1, {M, M, M})});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("X", 1, {2, 3}), Num("U", 1, {20, 30})});
    // Compared after the merge to show that file 1 itself was replaced, not just its work copy.
    const std::string before = kvtest::ReadBytes(p1);
    std::string path;
    int next = -1;
    EXPECT_EQ(runMerge(
                  MM_UPDATE,
                  [&](CMergeFilesDlg& d) {
                      // An update writes back to file 1, so there is no result to browse for and
                      // no choice of lines; interpolation starts off here but on in a union.
                      EXPECT_FALSE(d.GetDlgItem(IDC_MF_BROWSE_RESULT)->IsWindowEnabled());
                      EXPECT_FALSE(d.GetDlgItem(IDC_MF_KEEP_ONE_LINE)->IsWindowEnabled());
                      EXPECT_FALSE(d.IsDlgButtonChecked(IDC_MF_INTERPOLATE));
                      chooseFile(d, IDC_MF_BROWSE1, p1);
                      EXPECT_EQ(d.GetDlgItemText(IDC_MF_RESULT), p1);
                      // File 1 is worked on through a copy in the user's tmp folder.
                      EXPECT_EQ(d.m_file1.GetKVFileName(), d.m_workCopyPath);
                      std::string tmp;
                      CUAC::GetUserKavrelTempDirectory(tmp);
                      EXPECT_EQ(KVFolderOf(d.m_workCopyPath), tmp);
                      chooseFile(d, IDC_MF_BROWSE2, p2);
                      EXPECT_FALSE(mergeEnabled(d));  // no update column yet
                      kvtest::Responder cols;
                      cols.ExpectDialog<CSelectColumnsDlg>(IDD_SELECT_COLUMNS,
                                                           [](CSelectColumnsDlg& s) -> std::intptr_t {
                                                               // One row for each channel of file 2, here X and U.
                                                               EXPECT_EQ(s.m_list.GetItemCount(), 2);
                                                               // Setting the check from code does not stand for a
                                                               // user's click, so the message on the next line
                                                               // tells the dialog about row 1, column 0.
                                                               s.m_list.SetCellCheck(1, 0, 1);
                                                               s.SendMessage(WM_XLISTCTRL_CHECKBOX_CLICKED, 1, 0);
                                                               // Entry 2 is C because the list starts with "* New
                                                               // Column" and then X. Choosing a channel brings
                                                               // "Replace" as the mode.
                                                               chooseCell(s.m_list, 1, 2, 2);  // "C"
                                                               EXPECT_EQ(s.m_list.GetItemText(1, 3), "Replace");
                                                               return IDOK;
                                                           });
                      kvtest::ClickItem(&d, IDC_MF_SET_CHANNELS);
                      EXPECT_TRUE(cols.Done());
                      // The order is channel of file 1, channel of file 2, mode: U, channel 1 of
                      // file 2, replaces C, channel 1 of file 1.
                      EXPECT_EQ(d.m_updateColumns, (std::vector<UpdateColumn>{{1, 1, UPD_REPLACE}}));
                      EXPECT_TRUE(mergeEnabled(d));
                      // Kept before the merge, so the check that the copy is gone does not depend
                      // on what the dialog still holds.
                      const std::string work = d.m_workCopyPath;
                      kvtest::Responder next;
                      expectNextStep(next, CNextStepDlg::OpenReadOnly);
                      mergeAndWait(d);
                      EXPECT_TRUE(next.Done());
                      EXPECT_FALSE(std::filesystem::exists(work));
                  },
                  path, next),
              1);
    EXPECT_EQ(path, p1);
    EXPECT_EQ(next, 1);
    EXPECT_NE(kvtest::ReadBytes(p1), before);
    kvtest::SurveyReadBack s(p1);
    // Base 1 has no partner in file 2 and stays missing; bases 2 and 3 take 20 and 30.
    EXPECT_EQ(s.Numbers("C"), (std::vector<double>{M, 20, 30}));
}

TEST(MergeFilesEntry, ExitDuringAUnionLeavesTheChosenResultUntouched)
{
    const std::string p1 = lotest::Write1("f1.kvt", {Num("X", 1, {1, 3}), Num("A", 1, {1, 2}), Num("C", 1, {3, 4})});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("X", 1, {2, 4}), Num("B", 1, {5, 6})});
    const std::string result = kvtest::TestPath("keep.kvt");
    // These bytes are no survey, so the slightest write to the file would show in the comparison.
    kvtest::WriteBytes(result, "an older result");
    std::string path = "untouched";
    int next = -1;
    EXPECT_EQ(runMerge(
                  MM_UNION,
                  [&](CMergeFilesDlg& d) {
                      chooseFile(d, IDC_MF_BROWSE1, p1);
                      chooseFile(d, IDC_MF_BROWSE2, p2);
                      chooseResult(d, result);
                      // Choosing it leaves it as it was.
                      EXPECT_EQ(kvtest::ReadBytes(result), "an older result");
                      // Scripted before Merge is sent, because the message comes up later, while
                      // the loop below is pumping.
                      kvtest::Responder says;
                      says.Expect("The merging process has been terminated!", IDOK);
                      // Merge, then Exit before the first text of the worker has been taken: the worker stops
                      // before its first channel after the base.
                      d.SendMessage(WM_COMMAND, IDOK, 0);
                      // SendMessage returns once the command is handled and no messages are pumped
                      // between the two, so Exit arrives while the worker still runs.
                      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
                      // Exit during a merge only asks the worker to stop. The dialog ends later,
                      // after the termination message has been answered.
                      EXPECT_FALSE(d.KVEnded());
                      EXPECT_TRUE(KVPumpUntil([&] { return d.KVEnded(); }, 20000));
                      EXPECT_TRUE(says.Done());
                  },
                  path, next),
              0);
    EXPECT_EQ(path, "untouched");
    EXPECT_EQ(kvtest::ReadBytes(result), "an older result");
    // The interrupted union must not leave its work file behind either; that name would begin with
    // ".keep".
    for (const auto& e : std::filesystem::directory_iterator(kvtest::TestDir()))
        EXPECT_EQ(e.path().filename().string().rfind(".keep", 0), std::string::npos) << e.path();
}

TEST(MergeFilesEntry, AWorkerThatKeepsSendingEndsWhenTheDialogGoes)
{
    // Many channels: the worker sends two texts per channel while the dialog, ended under it, waits.
    std::vector<kvtest::FixtureChannel> channels = {Num("X", 1, {1, 3})};
    // 300 channels at two texts each make some 600 texts, so the worker is still sending when the
    // dialog goes.
    for (int c = 0; c < 300; ++c) channels.push_back(Num("C" + std::to_string(c), 1, {1, 2}));
    const std::string p1 = lotest::Write1("f1.kvt", channels);
    const std::string p2 = lotest::Write1("f2.kvt", {Num("X", 1, {2, 4}), Num("B", 1, {5, 6})});
    std::string path;
    int next = -1;
    EXPECT_EQ(runMerge(
                  MM_UNION,
                  [&](CMergeFilesDlg& d) {
                      chooseFile(d, IDC_MF_BROWSE1, p1);
                      chooseFile(d, IDC_MF_BROWSE2, p2);
                      chooseResult(d, kvtest::TestPath("many.kvt"));
                      d.SendMessage(WM_COMMAND, IDOK, 0);
                      EXPECT_TRUE(d.IsWorking());
                      // Ends the dialog directly, without the Exit command and its message, hence
                      // no scripted answer. The test would hang if the worker waited for good on a
                      // dialog that no longer takes its texts.
                      d.EndDialog(IDCANCEL);
                  },
                  path, next),
              0);
    // A merge cut off this way must not leave a result under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("many.kvt")));
}

// File 2 runs 5, 3, 1. The worker reports this and the dialog stays usable, so other files or
// bases can be chosen without starting again.
TEST(MergeFilesEntry, BasesNotInOrderKeepTheDialogOpen)
{
    const std::string p1 = lotest::Write1("f1.kvt", {Num("X", 1, {1, 3, 5})});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("X", 1, {5, 3, 1})});
    std::string path;
    int next = -1;
    EXPECT_EQ(runMerge(
                  MM_UNION,
                  [&](CMergeFilesDlg& d) {
                      chooseFile(d, IDC_MF_BROWSE1, p1);
                      chooseFile(d, IDC_MF_BROWSE2, p2);
                      chooseResult(d, kvtest::TestPath("r.kvt"));
                      kvtest::Responder says;
                      says.Expect("Base channel of one of files is not ordered.\nMerging could not be completed", IDOK);
                      mergeAndWait(d);
                      EXPECT_TRUE(says.Done());
                      EXPECT_FALSE(d.KVEnded());
                      // Nothing chosen was cleared by the failure, so Merge is available at once.
                      EXPECT_TRUE(mergeEnabled(d));
                  },
                  path, next),
              0);
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("r.kvt")));
}

// Each row sets up one dialog and reads three buttons. A union needs a result, an update needs a
// column, and the two bases must be of one kind, both numeric or both text.
TEST(MergeFilesDialog, TheMergeButtonRule)
{
    const std::string num = lotest::Write1("num.kvt", {Num("X", 1, {1, 2}), Num("V", 1, {1, 2})});
    const std::string txt = lotest::Write1("txt.kvt", {Text("S", 3, {"a", "b"}), Num("V", 1, {1, 2})});
    // The text base is wider than in txt.kvt, 5 against 3; bases of different width still count as
    // the same kind.
    const std::string txt2 = lotest::Write1("txt2.kvt", {Text("S", 5, {"a", "b"}), Num("W", 1, {1, 2})});
    // Has a channel but no line, so there is nothing to link the lines of file 1 to.
    const std::string noLines = lotest::Write("nolines.kvt", {}, {Num("X", 1, {})});
    const struct {
        const char* what;
        int mode;
        std::string f1, f2;
        // Steps to carry out: choose a result, set an update column, switch to respective lines.
        bool result, column, respective;
        // States expected afterwards. Precision is off with text bases, and in a union also before
        // the result is chosen; interpolation of bases not found is on only in updates with
        // numeric bases.
        bool merge, precision, interpolateNotFound;
    } cases[] = {
        {"union, no result", MM_UNION, num, num, false, false, false, false, false, false},
        {"union, all set", MM_UNION, num, num, true, false, false, true, true, false},
        {"text base against a numeric base", MM_UNION, txt, num, true, false, false, false, false, false},
        {"two text bases", MM_UNION, txt, txt2, true, false, false, true, false, false},
        {"update without columns", MM_UPDATE, num, num, false, false, false, false, true, true},
        {"update with a column", MM_UPDATE, num, num, false, true, false, true, true, true},
        {"update, respective lines, linked", MM_UPDATE, num, num, false, true, true, true, true, true},
        {"update, respective lines, file 2 without lines", MM_UPDATE, num, noLines, false, true, true, false, true,
         true},
        {"update with text bases", MM_UPDATE, txt, txt2, false, true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path;
        int next;
        runMerge(
            c.mode,
            [&](CMergeFilesDlg& d) {
                chooseFile(d, IDC_MF_BROWSE1, c.f1);
                chooseFile(d, IDC_MF_BROWSE2, c.f2);
                if (c.result) chooseResult(d, kvtest::TestPath("rule.kvt"));
                if (c.column) {
                    // Sets the column directly instead of through Select Columns, so the rule has
                    // to be applied by hand on the next line.
                    d.m_updateColumns = {{-1, 1, UPD_NEW_CHANNEL}};
                    d.UpdateMergeButton();
                }
                // With one line in each file the lines are linked at once and Merge stays on;
                // against the file without lines no link is possible and it goes off.
                if (c.respective) kvtest::ClickItem(&d, IDC_MF_RESPECTIVE);
                EXPECT_EQ(mergeEnabled(d), c.merge);
                EXPECT_EQ(d.GetDlgItem(IDC_MF_PRECISION)->IsWindowEnabled(), c.precision);
                EXPECT_EQ(d.GetDlgItem(IDC_MF_INTERP_NOT_FOUND)->IsWindowEnabled(), c.interpolateNotFound);
            },
            path, next);
    }
}

// Lines A and B hold 7 and 2 of the nine records, and choosing the file puts the 7 into the split
// field.
TEST(MergeFilesDialog, ChoosingFile1SetsNAndEmptiesColumnsAndLinks)
{
    const std::string p1 = lotest::Write("f1.kvt", {{"A", 7}, {"B", 2}}, {Num("X", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9})});
    const std::string p2 = lotest::Write("f2.kvt", {{"A", 1}, {"B", 1}}, {Num("X", 1, {1, 2})});
    std::string path;
    int next;
    runMerge(
        MM_UPDATE,
        [&](CMergeFilesDlg& d) {
            chooseFile(d, IDC_MF_BROWSE1, p1);
            EXPECT_EQ(d.GetDlgItemText(IDC_MF_SPLIT_N), "7");
            chooseFile(d, IDC_MF_BROWSE2, p2);
            kvtest::ClickItem(&d, IDC_MF_RESPECTIVE);
            EXPECT_EQ(d.m_lineLinks, (LineLinkTable{0, 1}));  // equal line counts: i to i
            // Gives the second choice of file 1 something to empty.
            d.m_updateColumns = {{-1, 0, UPD_NEW_CHANNEL}};
            // Even the same file empties both tables: they hold channel and line numbers, which
            // mean nothing once file 1 is opened anew.
            chooseFile(d, IDC_MF_BROWSE1, p1);
            EXPECT_TRUE(d.m_updateColumns.empty());
            EXPECT_TRUE(d.m_lineLinks.empty());
        },
        path, next);
}

// File 1 has the lines A, B, C and file 2 has C, A, so pairing by position and pairing by name
// give different tables. Update mode shows the first, the union the second.
TEST(MergeFilesDialog, LinesLinkTableDefaultsAndUnionPairs)
{
    const std::string three = lotest::Write("f1.kvt", {{"A", 1}, {"B", 1}, {"C", 1}}, {Num("X", 1, {1, 2, 3})});
    const std::string two = lotest::Write("f2.kvt", {{"C", 1}, {"A", 1}}, {Num("X", 1, {1, 2})});
    std::string path;
    int next;
    // Update form: 3 lines against 2 give the links 0, 1, 0; a choice changes its row at once.
    runMerge(
        MM_UPDATE,
        [&](CMergeFilesDlg& d) {
            chooseFile(d, IDC_MF_BROWSE1, three);
            chooseFile(d, IDC_MF_BROWSE2, two);
            kvtest::ClickItem(&d, IDC_MF_RESPECTIVE);
            // With unequal line counts no links are made in advance; they appear when the table is
            // opened.
            EXPECT_TRUE(d.m_lineLinks.empty());
            kvtest::Responder links;
            links.ExpectDialog<CLinesLinkTableDlg>(IDD_LINES_LINK_TABLE, [&](CLinesLinkTableDlg& l) -> std::intptr_t {
                // Line i of file 1 gets line i modulo 2 of file 2, so the third line starts again
                // at 0, which is C.
                EXPECT_EQ(*l.m_links, (LineLinkTable{0, 1, 0}));
                EXPECT_EQ(l.m_list.GetItemText(2, 1), "C");
                chooseCell(l.m_list, 2, 1, 1);
                return IDCANCEL;
            });
            kvtest::ClickItem(&d, IDC_MF_SET_PAIRS);
            // The choice is kept although the dialog was left with Cancel.
            EXPECT_EQ(d.m_lineLinks, (LineLinkTable{0, 1, 1}));
        },
        path, next);
    // Union form: lines of the same name are paired on every opening; "*" unlinks.
    runMerge(
        MM_UNION,
        [&](CMergeFilesDlg& d) {
            chooseFile(d, IDC_MF_BROWSE1, three);
            chooseFile(d, IDC_MF_BROWSE2, two);
            chooseResult(d, kvtest::TestPath("pairs.kvt"));
            // With several lines in the files, a single result line is no longer the preset.
            EXPECT_FALSE(d.IsDlgButtonChecked(IDC_MF_KEEP_ONE_LINE));
            EXPECT_TRUE(d.GetDlgItem(IDC_MF_SET_MERGE_PAIRS)->IsWindowEnabled());
            EXPECT_FALSE(mergeEnabled(d));  // waits for the pairs
            for (int opening = 0; opening < 2; ++opening) {
                kvtest::Responder links;
                links.ExpectDialog<CLinesLinkTableDlg>(IDD_LINES_LINK_TABLE,
                                                       [&](CLinesLinkTableDlg& l) -> std::intptr_t {
                                                           EXPECT_EQ(*l.m_links, (LineLinkTable{-1, 1, -1, 0}));
                                                           EXPECT_EQ(l.m_list.GetItemText(1, 1), "*");
                                                           // Clears entry 1. The second opening must find it
                                                           // back at 1, because the pairs are formed from the
                                                           // names again.
                                                           chooseCell(l.m_list, 0, 1, 0);  // A: "*"
                                                           EXPECT_EQ(*l.m_links, (LineLinkTable{-1, -1, -1, 0}));
                                                           return IDOK;
                                                       });
                kvtest::ClickItem(&d, IDC_MF_SET_MERGE_PAIRS);
                EXPECT_TRUE(links.Done());
            }
            // Setting the pairs is enough to allow the merge, even with A and B left unpaired.
            EXPECT_TRUE(mergeEnabled(d));
        },
        path, next);
}

// Tag is text and W is numeric, so their rows offer different channels of file 1. Width and number
// type do not matter: Tag of width 2 may go to Name of width 4.
TEST(MergeFilesDialog, SelectColumnsOffersChannelsOfTheSameKind)
{
    const std::string p1 = lotest::Write1("f1.kvt", {Num("X", 1, {1}), Text("Name", 4, {"a"}), Num("V", 5, {1})});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("X", 1, {1}), Text("Tag", 2, {"b"}), Num("W", 0, {2})});
    std::string path;
    int next;
    runMerge(
        MM_UPDATE,
        [&](CMergeFilesDlg& d) {
            chooseFile(d, IDC_MF_BROWSE1, p1);
            chooseFile(d, IDC_MF_BROWSE2, p2);
            // Stands for a column chosen earlier: W is averaged into V, and the dialog has to show
            // it on opening.
            d.m_updateColumns = {{2, 2, UPD_AVERAGE}};
            kvtest::Responder cols;
            cols.ExpectDialog<CSelectColumnsDlg>(IDD_SELECT_COLUMNS, [](CSelectColumnsDlg& s) -> std::intptr_t {
                EXPECT_EQ(s.m_candidateNames[1], (std::vector<std::string>{"* New Column", "Name"}));
                EXPECT_EQ(s.m_candidateNames[2], (std::vector<std::string>{"* New Column", "X", "V"}));
                // The stored column is shown checked with its channel and mode.
                EXPECT_EQ(s.m_list.GetCellCheck(2, 0), 1);
                EXPECT_EQ(s.m_list.GetItemText(2, 2), "V");
                EXPECT_EQ(s.m_list.GetItemText(2, 3), "Average");
                // Checking a row offers "* New Column" and no mode; a channel then brings "Replace".
                s.m_list.SetCellCheck(1, 0, 1);
                // The cells of the row follow from this message, not from the check itself.
                s.SendMessage(WM_XLISTCTRL_CHECKBOX_CLICKED, 1, 0);
                EXPECT_EQ(s.m_list.GetItemText(1, 2), "* New Column");
                // A new column has nothing to replace or average with, so there is no mode to
                // choose.
                EXPECT_FALSE(s.m_list.IsCellEnabled(1, 3));
                chooseCell(s.m_list, 1, 2, 1);
                EXPECT_EQ(s.m_list.GetItemText(1, 3), "Replace");
                // Going back to the new column has to remove the "Replace" that the channel
                // brought.
                chooseCell(s.m_list, 1, 2, 0);
                EXPECT_EQ(s.m_list.GetItemText(1, 3), "");
                // Unchecking empties both.
                s.m_list.SetCellCheck(2, 0, 0);
                s.SendMessage(WM_XLISTCTRL_CHECKBOX_CLICKED, 2, 0);
                EXPECT_EQ(s.m_list.GetItemText(2, 2), "");
                return IDOK;
            });
            kvtest::ClickItem(&d, IDC_MF_SET_CHANNELS);
            // Row 2 was unchecked and is dropped. Row 1 remains: -1 for a new column, channel 1 of
            // file 2, and -1 for no mode.
            EXPECT_EQ(d.m_updateColumns, (std::vector<UpdateColumn>{{-1, 1, -1}}));
        },
        path, next);
}

TEST(MergeFilesDialog, FieldsAndChoicesItRefuses)
{
    const std::string p1 = lotest::Write1("f1.kvt", {Num("X", 1, {1, 2, 3})});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("X", 1, {1.5, 4})});
    std::string path;
    int next;
    runMerge(
        MM_UNION,
        [&](CMergeFilesDlg& d) {
            chooseFile(d, IDC_MF_BROWSE1, p1);
            chooseFile(d, IDC_MF_BROWSE2, p2);
            // The result may not be one of the inputs.
            chooseResult(d, p1, "The result file must not be one of the files to merge.");
            // The refused path must not stay in the field, or Merge could be pressed with it.
            EXPECT_EQ(d.GetDlgItemText(IDC_MF_RESULT), "");
            chooseResult(d, kvtest::TestPath("out.kvt"));
            EXPECT_EQ(d.GetDlgItemText(IDC_MF_SPLIT_N), "3");
            // Lines of their own: the bounds of file 1 at first, then split every N points.
            kvtest::ClickItem(&d, IDC_MF_KEEP_ONE_LINE);
            EXPECT_TRUE(d.IsDlgButtonChecked(IDC_MF_KEEP_BOUNDS));
            EXPECT_FALSE(d.GetDlgItem(IDC_MF_SPLIT_N)->IsWindowEnabled());
            kvtest::ClickItem(&d, IDC_MF_SPLIT_AT);
            EXPECT_TRUE(d.GetDlgItem(IDC_MF_SPLIT_N)->IsWindowEnabled());
            // The texts typed, the message they bring and the field that gets the focus. After the
            // first row the precision is valid, so N alone is at fault.
            const struct {
                const char* precision;
                const char* n;
                const char* message;
                int focus;
            } cases[] = {
                {"x", "10", "Please enter an integer.", IDC_MF_PRECISION},
                {"6", "1.5", "Please enter an integer.", IDC_MF_SPLIT_N},
                {"6", "0", "Please enter 1 or more points for the lines of the result.", IDC_MF_SPLIT_N},
                {"6", "-3", "Please enter 1 or more points for the lines of the result.", IDC_MF_SPLIT_N},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.message);
                d.SetDlgItemText(IDC_MF_PRECISION, c.precision);
                d.SetDlgItemText(IDC_MF_SPLIT_N, c.n);
                kvtest::Responder says;
                says.Expect(c.message, IDOK);
                // The command is sent directly, and the message is answered before this call
                // returns.
                d.SendMessage(WM_COMMAND, IDOK, 0);
                EXPECT_TRUE(says.Done());
                // The fields are checked before the worker starts, so a refused entry must leave
                // none running.
                EXPECT_FALSE(d.IsWorking());
                // The field at fault gets the focus, which tells the two "Please enter an
                // integer." cases apart.
                EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(c.focus));
            }
        },
        path, next);
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("out.kvt")));

    // Files that cannot be read whole: the path is emptied, and no work copy is left.
    kvtest::WriteBytes(kvtest::TestPath("junk.kvt"), "not a survey\n");
    // A survey whose data is cut short, beside junk.kvt, which is no survey at all: opening has to
    // fail for both with the same message.
    kvtest::SurveyFixture cut;
    cut.lines = {{"L", 3}};
    cut.channels = {Num("X", 1, {1, 2, 3})};
    cut.cutData = 8;
    for (const std::string& bad : {kvtest::TestPath("junk.kvt"), cut.Write(kvtest::TestPath("cut.kvt"))}) {
        SCOPED_TRACE(bad);
        const std::string before = kvtest::ReadBytes(bad);
        // Update works on a copy of file 1, so there a failed opening also has to remove the copy;
        // the union has to end in the same state.
        for (int mode : {MM_UPDATE, MM_UNION})
            runMerge(
                mode,
                [&](CMergeFilesDlg& d) {
                    chooseFile(d, IDC_MF_BROWSE1, bad, "File could not be open");
                    EXPECT_EQ(d.GetDlgItemText(IDC_MF_FILE1), "");
                    EXPECT_FALSE(d.m_base1Combo.IsWindowEnabled());
                    EXPECT_TRUE(d.m_workCopyPath.empty());
                    chooseFile(d, IDC_MF_BROWSE2, bad, "File could not be open");
                    EXPECT_EQ(d.GetDlgItemText(IDC_MF_FILE2), "");
                },
                path, next);
        // The refused file itself must keep its bytes in both modes.
        EXPECT_EQ(kvtest::ReadBytes(bad), before);
        std::string tmp;
        CUAC::GetUserKavrelTempDirectory(tmp);
        // Looks at the whole folder, so anything left there by an earlier test would fail this one
        // too.
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
    }
}

TEST(MergeFilesEntry, AFailedSaveOfFile1LeavesItAsItWas)
{
    std::vector<double> x, c;
    // Both pushes run in each round, joined by the comma: x counts 0 to 4999 and c is missing
    // throughout.
    for (int k = 0; k < 5000; ++k) x.push_back(k), c.push_back(M);
    // The target first: its values are rewritten in place well inside the size limit, which only the new
    // file 1 written by the save reaches.
    const std::string p1 = lotest::Write1("f1.kvt", {Num("C", 1, c), Num("X", 1, x)});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("X", 1, {1, 2}), Num("U", 1, {5, 6})});
    const std::string before = kvtest::ReadBytes(p1);
    std::string path = "untouched";
    int next = -1;
    EXPECT_EQ(runMerge(
                  MM_UPDATE,
                  [&](CMergeFilesDlg& d) {
                      chooseFile(d, IDC_MF_BROWSE1, p1);
                      chooseFile(d, IDC_MF_BROWSE2, p2);
                      // C comes first in this file, so the base X has to be picked by hand; it is
                      // entry 1.
                      d.m_base1Combo.SetCurSel(1);
                      // Channel 1 of file 2, U, replaces channel 0 of file 1, C. Set directly,
                      // hence the call to UpdateMergeButton.
                      d.m_updateColumns = {{0, 1, UPD_REPLACE}};
                      d.UpdateMergeButton();
                      const std::string work = d.m_workCopyPath;
                      kvtest::Responder says;
                      says.Expect("File could not be saved", IDOK);
                      {
                          // One byte less than file 1 has now, so a full new copy cannot be
                          // finished. The braces lift the limit before the checks that follow.
                          kvtest::FileSizeLimit limit(static_cast<rlim_t>(before.size() - 1));
                          mergeAndWait(d);
                      }
                      EXPECT_TRUE(says.Done());
                      // Unlike with unordered bases, a failed save ends the dialog, and the work
                      // copy is removed as well.
                      EXPECT_TRUE(d.KVEnded());
                      EXPECT_FALSE(std::filesystem::exists(work));
                  },
                  path, next),
              0);
    EXPECT_EQ(path, "untouched");
    // The save must not touch file 1 until the new one is complete; writing over it directly would
    // leave it cut short here.
    EXPECT_EQ(kvtest::ReadBytes(p1), before);
}

TEST(MergeFilesEntry, AFullDiskDuringTheUnionEndsTerminated)
{
    std::vector<double> a, b;
    // Even numbers go to a and odd ones to b, 10000 each. The bases interleave without a common
    // value, so the union needs 20000 records.
    for (int k = 0; k < 20000; ++k) (k % 2 ? b : a).push_back(k);
    const std::string p1 = lotest::Write1("f1.kvt", {Num("X", 1, a), Num("A", 1, a)});
    const std::string p2 = lotest::Write1("f2.kvt", {Num("X", 1, b)});
    std::string path = "untouched";
    int next = -1;
    EXPECT_EQ(runMerge(
                  MM_UNION,
                  [&](CMergeFilesDlg& d) {
                      chooseFile(d, IDC_MF_BROWSE1, p1);
                      chooseFile(d, IDC_MF_BROWSE2, p2);
                      chooseResult(d, kvtest::TestPath("big.kvt"));
                      kvtest::Responder says;
                      // Two messages in turn: the first names the file that could not be written,
                      // the second is the one also shown after Exit during a merge.
                      says.ExpectContaining("big.kvt", IDOK);
                      says.Expect("The merging process has been terminated!", IDOK);
                      {
                          // Far below what the result needs, so writing fails during the merge
                          // itself. The input files are already on disk and are not affected.
                          kvtest::FileSizeLimit limit(100000);
                          mergeAndWait(d);
                      }
                      EXPECT_TRUE(says.Done());
                  },
                  path, next),
              0);
    // What was written before the failure must not be left under the name the user chose.
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("big.kvt")));
}
