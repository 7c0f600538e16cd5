// The line dialogs of the program, each run modally under the scripted responder on a session of a real survey
// file, and driven by clicks and keys as a user gives them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../src/BreakLinesDlg.h"
#include "../src/InsertRecordsDlg.h"
#include "../src/LineInfoDlg.h"
#include "../src/MergeProfilesDlg.h"
#include "kv/core/FileSession.h"
#include "kv/sys/file_dialog.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"

namespace {

// The expected texts are written as the boxes show them, so the space after the line break belongs
// to this one. It is expected both while the dialog opens and on a double click.
const std::string kOnlyLine = "This is the only profile.\n You can not delete it.";
// Merge Profiles and Break Lines both show this text, and they show it for an empty name as well
// as for a name that leads to the open file.
const std::string kNewName = "Please input a new KVT filename.";

// Builds a channel of n locations in which location i holds the number i and the text "T" followed
// by i. Both are filled whatever the type, so one helper serves numeric and text channels. The
// count has to match the total points of the lines, for example 5 for lines of 3 and 2 points.
kvtest::FixtureChannel channel(const std::string& name, int type, long n)
{
    kvtest::FixtureChannel c;
    c.name = name;
    c.dataType = type;
    for (long i = 0; i < n; ++i) {
        c.values.push_back(static_cast<double>(i));
        c.texts.push_back("T" + std::to_string(i));
    }
    return c;
}

// A session opened for writing on a survey file of the given lines and a double channel "X" (more channels may
// be given); the locations listed per line are marked deleted.
struct Survey {
    // Writes the fixture file, opens it, and then sets the deletion marks through the session, so
    // the marks are never part of the written file. The outer index of deleted is the line and the
    // inner values are locations, both counted from 0; lines beyond the end of the list keep all
    // their points.
    explicit Survey(const std::vector<kvtest::FixtureLine>& lines, std::vector<std::vector<long>> deleted = {},
                    std::vector<kvtest::FixtureChannel> channels = {})
    {
        kvtest::SurveyFixture f;
        f.lines = lines;
        // The default channel takes its length from the lines, so f.lines has to be filled before
        // this.
        if (channels.empty()) channels.push_back(channel("X", 1, f.TotalLocations()));
        f.channels = channels;
        path = f.Write(kvtest::TestPath("survey.kvt"));
        // Open gets a copy, so path still holds the name the fixture wrote, whatever the call does
        // with its argument.
        std::string p = path;
        EXPECT_EQ(session.Open(OSM_OPEN, nullptr, p, 0), 1);
        for (std::size_t l = 0; l < deleted.size(); ++l)
            for (long loc : deleted[l]) session.MarkLocation(static_cast<int>(l), loc, 1);
        // Cleared after the set-up marks, so that a test reading changed later sees what happened
        // since and not the preparation.
        session.changed = FALSE;
    }
    // The name of the file the session works on. The merge dialog is given it next to the survey's
    // own path, because neither may be chosen as the new file.
    std::string WorkCopy() const { return session.fileAccess.GetKVFileName(); }
    std::string path;
    CFileSession session;
};

// Makes n lines of the same length. The names count from 1 but rows and session indexes from 0, so
// in lines(3) row 1 is "L2", and with the default of two points the file has 6 locations.
std::vector<kvtest::FixtureLine> lines(int n, long points = 2)
{
    std::vector<kvtest::FixtureLine> out;
    for (int i = 0; i < n; ++i) out.push_back({"L" + std::to_string(i + 1), points});
    return out;
}

// Gives a point 20 pixels in from the left edge of the row and at half its height, in the list's
// own coordinates, which is what ClickAt is given along with the list. The rectangle is asked for
// at each click, since rows move as a script goes on.
CPoint rowPoint(CListCtrl& list, int row)
{
    CRect r;
    list.GetItemRect(row, &r, LVIR_BOUNDS);
    return CPoint(r.left + 20, r.CenterPoint().y);
}

// The same for a list box, whose rows have no columns: the middle of the row.
CPoint rowPoint(CListBox& list, int row)
{
    CRect r;
    list.GetItemRect(row, &r);
    return r.CenterPoint();
}

// Collects the texts in display order, so one comparison checks the content, the order and the
// number of rows together.
std::vector<std::string> rowsOf(const CListBox& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetText(i));
    return out;
}

// The control is used without a null test, so the id must belong to the dialog passed in.
bool enabled(CDialog& dlg, int id)
{
    return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// Each dialog's table: its caption, size and font, and the controls with their kinds and texts.
TEST(LineDialogResources, EachTableHasTheCaptionSizeFontAndControls)
{
    struct Control {
        int id;
        KVCtl kind;
        std::string text;
    };
    const struct {
        int id;
        std::string caption;
        int cx, cy;
        std::vector<Control> controls;
    } cases[] = {
        {133,
         "Line Info",
         318,
         154,
         {{1, KVCtl::PushButton, "OK"},
          {2, KVCtl::PushButton, "Cancel"},
          {1002, KVCtl::ListView, ""},
          {1005, KVCtl::Edit, ""},
          {1006, KVCtl::PushButton, "Set Name"},
          {1007, KVCtl::Edit, ""},
          {1008, KVCtl::Edit, ""},
          {1014, KVCtl::PushButton, "Delete/Restore Selected Lines"}}},
        {179,
         "Merge Profiles",
         342,
         209,
         {{1, KVCtl::PushButton, "OK"},
          {2, KVCtl::PushButton, "Cancel"},
          {1102, KVCtl::ListBox, ""},
          {1103, KVCtl::ListBox, ""},
          {1104, KVCtl::PushButton, ">>"},
          {1105, KVCtl::PushButton, ">"},
          {1106, KVCtl::PushButton, "<"},
          {1107, KVCtl::PushButton, "<<"},
          {1108, KVCtl::PushButton, "Merge"},
          {1109, KVCtl::Edit, ""},
          {1110, KVCtl::PushButton, "Browser"}}},
        {178,
         "Break Lines",
         285,
         119,
         {{1, KVCtl::PushButton, "OK"},
          {2, KVCtl::PushButton, "Cancel"},
          {1099, KVCtl::Edit, ""},
          {1100, KVCtl::PushButton, "Browser"},
          {1101, KVCtl::ComboBox, ""},
          {1111, KVCtl::CheckBox, "Sort the selected break"}}},
        {177,
         "Insert data record(s)",
         173,
         189,
         {{1, KVCtl::PushButton, "OK"},
          {2, KVCtl::PushButton, "Cancel"},
          {1093, KVCtl::RadioButton, "All Lines"},
          {1094, KVCtl::RadioButton, "Current Line"},
          {1095, KVCtl::Edit, ""},
          {1096, KVCtl::RadioButton, "Insert before the location"},
          {1097, KVCtl::RadioButton, "Insert after the location"},
          {1098, KVCtl::Edit, ""}}},
    };
    // The tables are read directly and no dialog is opened, so a failure here points at the
    // resource itself and not at a dialog's start-up code. The trace adds the caption to each
    // message, as the checks are the same for all four cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const KVDialogTemplate* t = KVFindDialog(c.id);
        // A missing table ends the test here, since everything below reads through the pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->caption, c.caption);
        EXPECT_EQ(t->cx, c.cx);
        EXPECT_EQ(t->cy, c.cy);
        EXPECT_EQ(t->fontName, "MS Sans Serif");
        EXPECT_EQ(t->fontSize, 8);
        // Each listed id is looked up through the whole table and counted, so an absent control
        // gives 0 and a repeated id gives 2, and both fail the check for 1. Table rows with an id
        // not listed here are passed over, so adding such a control does not break the test.
        for (const Control& want : c.controls) {
            int found = 0;
            for (const KVControlTemplate& row : t->controls) {
                if (row.id != want.id) continue;
                ++found;
                EXPECT_EQ(row.kind, want.kind) << "control " << want.id;
                EXPECT_EQ(row.text, want.text) << "control " << want.id;
                // Every control lies inside the dialog.
                EXPECT_LE(row.x + row.cx, t->cx) << "control " << want.id;
                EXPECT_LE(row.y + row.cy, t->cy) << "control " << want.id;
            }
            EXPECT_EQ(found, 1) << "control " << want.id;
        }
    }
}

// ---------------------------------------------------------------------------------------------- Line Info

TEST(LineInfo, OpeningListsTheLinesAndMarksALineWithoutPointsDeleted)
{
    // A of 3 points, B whose 2 points are deleted, C of 4 points one of which is deleted.
    Survey run({{"A", 3}, {"B", 2}, {"C", 4}}, {{}, {0, 1}, {2}});
    CLineInfoDlg dlg(&run.session);
    kvtest::Responder r;
    // The script has to be registered before DoModal, which runs it while the dialog is open.
    // Inside it the real controls and the session can both be examined; the value it returns is
    // the button that closes the dialog.
    r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
        // The third column counts the points that are not deleted: all 3 of A, none of the 2 of B,
        // and 4 less 1 for C.
        const std::vector<std::vector<std::string>> rows = {{"1", "A", "3"}, {"2", "B", "0"}, {"3", "C", "3"}};
        if (d.m_lineList.GetItemCount() != 3) return IDOK;
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(d.m_lineList.GetItemText(i, c), rows[i][c]) << i << "," << c;
        EXPECT_EQ(d.m_lineList.GetItemImage(0), CLineInfoDlg::ImageShown);
        EXPECT_EQ(d.m_lineList.GetItemImage(1), CLineInfoDlg::ImageDeleted);
        EXPECT_EQ(d.m_lineList.GetItemImage(2), CLineInfoDlg::ImageShown);
        // The set-up deleted only B's points and not the line, so this mark was made by opening
        // the dialog.
        EXPECT_TRUE(run.session.IsProfileMarkedToDelete(1));
        // The totals count the shown lines and all their points, the deleted point of C included.
        EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_LINES), "2");
        // A's 3 points and C's 4 make 7, although C's own row reads 3. B is no longer shown and
        // adds nothing.
        EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_POINTS), "7");
        EXPECT_EQ(d.m_lineList.SelectedItems(), std::vector<int>{0});
        EXPECT_EQ(d.GetDlgItemText(IDC_LI_NAME), "A");
        // Delete/Restore is meant for several chosen lines. With a single row chosen it stays off,
        // and that line is switched by a double click instead.
        EXPECT_FALSE(enabled(d, IDC_LI_DELETE));
        EXPECT_FALSE(d.GetDlgItem(IDCANCEL)->IsWindowVisible());
        // The columns share the list's width by its formulas.
        CRect list;
        d.m_lineList.GetWindowRect(&list);
        // The formulas work in whole numbers and multiply before they divide. A list 201 wide
        // gives columns of 50, 71 and 71: 200 / 4, then 200 * 3 / 8 - 4 twice.
        const int w = list.Width();
        EXPECT_EQ(d.m_lineList.GetColumnWidth(0), (w - 1) / 4);
        EXPECT_EQ(d.m_lineList.GetColumnWidth(1), (w - 1) * 3 / 8 - 4);
        EXPECT_EQ(d.m_lineList.GetColumnWidth(2), (w - 1) * 3 / 8 - 4);
        EXPECT_TRUE(d.m_lineList.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
        EXPECT_TRUE(d.m_lineList.GetExtendedStyle() & LVS_EX_GRIDLINES);
        // Two pictures: an empty one (transparent) and a red cross.
        EXPECT_EQ(d.m_images.GetImageCount(), 2);
        CBitmap shown, deleted;
        EXPECT_TRUE(d.m_images.GetImage(0, shown) && d.m_images.GetImage(1, deleted));
        // Compares the middle of the empty picture with a corner of the crossed one. Both must
        // show the same background, whatever its colour is, while the next check finds the cross
        // at the middle of the second picture.
        EXPECT_EQ(shown.GetPixel(8, 8), deleted.GetPixel(1, 1));
        EXPECT_EQ(deleted.GetPixel(8, 8), RGB(224, 0, 0));
        // Leaves a picture of the dialog among the test artefacts; no check depends on what it
        // shows.
        kvtest::RenderToPng(&d, kvtest::ArtefactPath("line-info.png"));
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(r.Done());
    // OK recorded one undo step holding the state after opening: B deleted.
    EXPECT_EQ(run.session.GetUndoInfoIndex(), 1);
    EXPECT_EQ(run.session.GetUndoType(), UNDO_LINE_NAMES_AND_MARKS);
    EXPECT_EQ(run.session.GetUndoProfile(), 0);
    // Stops here unless there is one entry per line, as the reads below go by index. For this type
    // of step the index array holds each line's deletion mark, 0, 1, 0 for A, B and C, and the
    // data array holds the names.
    ASSERT_EQ(run.session.GetUndoTotalChanRow(), 3);
    EXPECT_EQ(run.session.GetUndoChanRowIndex(0), 0);
    EXPECT_EQ(run.session.GetUndoChanRowIndex(1), 1);
    EXPECT_EQ(run.session.GetUndoChanRowIndex(2), 0);
    EXPECT_EQ(run.session.GetUndoChanRowData(1), "B");
    EXPECT_EQ(dlg.m_currentLine, 0);
    // The prepared record's arrays went with the push.
    EXPECT_TRUE(run.session.undoInfo.chanRowIndex.empty());
    EXPECT_TRUE(run.session.undoInfo.chanRowData.empty());
}

// Three ways of trying to lose the last shown line: twice while the dialog opens and once by a
// double click. Each brings the message, and the line stays shown.
TEST(LineInfo, TheOnlyShownLineIsNotDeleted)
{
    // Opening: one shown line and a deleted line without points.
    {
        Survey run({{"A", 2}, {"B", 2}}, {{}, {0, 1}});
        // Marks the second line itself as deleted, which leaves the first as the only shown one
        // before the dialog opens.
        run.session.MarkProfileRealIndex(1, 1);
        CLineInfoDlg dlg(&run.session);
        kvtest::Responder r;
        // Registered ahead of the dialog's script because the message comes up while the dialog is
        // being set up, before the script gets its turn.
        r.Expect(kOnlyLine, IDOK);
        r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
            EXPECT_EQ(d.m_lineList.GetItemImage(1), CLineInfoDlg::ImageDeleted);
            EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_LINES), "1");
            return IDOK;
        });
        dlg.DoModal();
        EXPECT_TRUE(r.Done());
        EXPECT_FALSE(run.session.IsProfileMarkedToDelete(0));
        EXPECT_TRUE(run.session.IsProfileMarkedToDelete(1));
    }
    // Opening: the only shown line has no point left; it stays shown, and its row says so.
    {
        // Here the line without points is the shown one. Opening would mark it deleted as it does
        // B in the test above, but that would leave no shown line, so the mark is withheld and the
        // row shows a count of 0.
        Survey run({{"A", 2}, {"B", 2}}, {{0, 1}, {}});
        run.session.MarkProfileRealIndex(1, 1);
        CLineInfoDlg dlg(&run.session);
        kvtest::Responder r;
        r.Expect(kOnlyLine, IDOK);
        r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
            EXPECT_EQ(d.m_lineList.GetItemImage(0), CLineInfoDlg::ImageShown);
            EXPECT_EQ(d.m_lineList.GetItemText(0, 2), "0");
            return IDOK;
        });
        dlg.DoModal();
        EXPECT_TRUE(r.Done());
        EXPECT_FALSE(run.session.IsProfileMarkedToDelete(0));
    }
    // A double click on the only shown line.
    {
        Survey run({{"A", 2}, {"B", 2}});
        run.session.MarkProfileRealIndex(1, 1);
        // Marking the line was part of the set-up. With the flag cleared, the check at the end
        // shows that the refused double click changed nothing in the session.
        run.session.changed = FALSE;
        CLineInfoDlg dlg(&run.session);
        kvtest::Responder r;
        r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
            // Registered inside the script, just before the click that causes it; Done right after
            // the click then shows that the message has already come and gone.
            r.Expect(kOnlyLine, IDOK);
            kvtest::ClickAt(&d.m_lineList, rowPoint(d.m_lineList, 0), kvtest::None, false, true);
            EXPECT_TRUE(r.Done());
            EXPECT_EQ(d.m_lineList.GetItemImage(0), CLineInfoDlg::ImageShown);
            EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_LINES), "1");
            EXPECT_TRUE(enabled(d, IDC_LI_SET_NAME));
            return IDOK;
        });
        dlg.DoModal();
        EXPECT_FALSE(run.session.IsProfileMarkedToDelete(0));
        EXPECT_FALSE(run.session.changed);
    }
}

// A double click is a switch: the first one marks the line, the second takes the mark away. The
// mark, the picture, the totals and the renaming controls all have to follow it.
TEST(LineInfo, DoubleClickDeletesAndRestoresALine)
{
    Survey run(lines(3));
    CLineInfoDlg dlg(&run.session);
    kvtest::Responder r;
    r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
        kvtest::ClickAt(&d.m_lineList, rowPoint(d.m_lineList, 1), kvtest::None, false, true);
        EXPECT_TRUE(run.session.IsProfileMarkedToDelete(1));
        EXPECT_EQ(d.m_lineList.GetItemImage(1), CLineInfoDlg::ImageDeleted);
        EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_LINES), "2");
        // Two of the three lines are still shown, with two points each, so 4 of the 6 points are
        // counted.
        EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_POINTS), "4");
        // A deleted line offers no renaming.
        EXPECT_FALSE(enabled(d, IDC_LI_SET_NAME));
        EXPECT_FALSE(enabled(d, IDC_LI_NAME));
        kvtest::ClickAt(&d.m_lineList, rowPoint(d.m_lineList, 1), kvtest::None, false, true);
        EXPECT_FALSE(run.session.IsProfileMarkedToDelete(1));
        EXPECT_EQ(d.m_lineList.GetItemImage(1), CLineInfoDlg::ImageShown);
        EXPECT_TRUE(enabled(d, IDC_LI_SET_NAME));
        return IDOK;
    });
    dlg.DoModal();
    EXPECT_TRUE(r.Done());
}

// The delete button switches every chosen line by itself instead of giving them all one state. A
// mixed choice therefore comes out mixed, with deleted lines restored and shown ones deleted by
// the same click. The selection survives the click.
TEST(LineInfo, ShiftAndCtrlChoicesToggleEachChosenLine)
{
    // Six lines of two points, the third deleted; the second is current.
    Survey run(lines(6));
    run.session.MarkProfileRealIndex(2, 1);
    // Opening selects the current line, so row 1 is chosen before the first click, and the Shift
    // click on it leaves it as the single chosen row from which the range starts.
    run.session.currentProfile = 1;
    CLineInfoDlg dlg(&run.session);
    kvtest::Responder r;
    r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
        CListCtrl& list = d.m_lineList;
        // Shift on rows 2 and then 5: rows 2 to 5, and only the delete button offered.
        kvtest::ClickAt(&list, rowPoint(list, 1), kvtest::Shift);
        EXPECT_EQ(list.SelectedItems(), std::vector<int>{1});
        kvtest::ClickAt(&list, rowPoint(list, 4), kvtest::Shift);
        EXPECT_EQ(list.SelectedItems(), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_TRUE(enabled(d, IDC_LI_DELETE));
        EXPECT_FALSE(enabled(d, IDC_LI_SET_NAME));
        EXPECT_FALSE(enabled(d, IDC_LI_NAME));
        kvtest::ClickItem(&d, IDC_LI_DELETE);
        // Before the click the marks are 0, 0, 1, 0, 0, 0. Switching rows 1 to 4 gives 0, 1, 0, 1,
        // 1, 0. The same numbers serve for the pictures, as the shown picture is 0 and the deleted
        // one 1.
        const std::vector<int> afterShift = {0, 1, 0, 1, 1, 0};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(run.session.IsProfileMarkedToDelete(i) != 0, afterShift[static_cast<std::size_t>(i)] != 0) << i;
            EXPECT_EQ(list.GetItemImage(i), afterShift[static_cast<std::size_t>(i)]) << i;
        }
        EXPECT_EQ(list.SelectedItems(), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_LINES), "3");
        // Ctrl: a plain click on row 2, Ctrl on rows 4 and 6; the deleted lines come back, the shown one goes.
        kvtest::ClickAt(&list, rowPoint(list, 1));
        // The plain click replaced the range by one row, which turns the button off again.
        EXPECT_FALSE(enabled(d, IDC_LI_DELETE));
        kvtest::ClickAt(&list, rowPoint(list, 3), kvtest::Ctrl);
        kvtest::ClickAt(&list, rowPoint(list, 5), kvtest::Ctrl);
        EXPECT_EQ(list.SelectedItems(), (std::vector<int>{1, 3, 5}));
        EXPECT_TRUE(enabled(d, IDC_LI_DELETE));
        EXPECT_FALSE(enabled(d, IDC_LI_SET_NAME));
        kvtest::ClickItem(&d, IDC_LI_DELETE);
        // Starts from the marks the Shift step left, 0, 1, 0, 1, 1, 0, and switches rows 1, 3 and
        // 5. Four lines remain shown, which makes the 8 points checked below.
        const std::vector<int> afterCtrl = {0, 0, 0, 0, 1, 1};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(run.session.IsProfileMarkedToDelete(i) != 0, afterCtrl[static_cast<std::size_t>(i)] != 0) << i;
        EXPECT_EQ(list.SelectedItems(), (std::vector<int>{1, 3, 5}));
        EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_LINES), "4");
        EXPECT_EQ(d.GetDlgItemText(IDC_LI_TOTAL_POINTS), "8");
        // A Ctrl click that leaves one row offers its renaming again.
        kvtest::ClickAt(&list, rowPoint(list, 1));
        kvtest::ClickAt(&list, rowPoint(list, 3), kvtest::Ctrl);
        // The second Ctrl click on the same row takes it out of the selection again, which leaves
        // row 1 alone.
        kvtest::ClickAt(&list, rowPoint(list, 3), kvtest::Ctrl);
        EXPECT_EQ(list.SelectedItems(), std::vector<int>{1});
        EXPECT_TRUE(enabled(d, IDC_LI_SET_NAME));
        EXPECT_FALSE(enabled(d, IDC_LI_DELETE));
        return IDOK;
    });
    dlg.DoModal();
    EXPECT_TRUE(r.Done());
}

TEST(LineInfo, OkMakesTheChosenLineOrTheNearestShownOneCurrent)
{
    const struct {
        std::vector<int> deleted;
        int row;  // the row clicked before OK, -1 for none
        int current;
    } cases[] = {
        {{2, 3}, 3, 1},  // every later line deleted: the nearest earlier shown one
        {{1, 2}, 1, 3},  // the first shown line after it
        {{}, 2, 2},  // a shown line is made current
        {{}, -1, 0},  // no row: the current line stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // A new session for each case, because deletion marks and undo steps would otherwise carry
        // over into the next one.
        Survey run(lines(4));
        for (int l : c.deleted) run.session.MarkProfileRealIndex(l, 1);
        CLineInfoDlg dlg(&run.session);
        kvtest::Responder r;
        r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
            // Opening has already selected row 0, so the case without a row has to clear that
            // selection; OK then finds nothing chosen and keeps the current line.
            if (c.row >= 0)
                kvtest::ClickAt(&d.m_lineList, rowPoint(d.m_lineList, c.row));
            else
                d.m_lineList.SetItemState(0, 0, LVIS_SELECTED);
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_currentLine, c.current);
        // OK records its step in each case, even when no row is chosen and nothing was changed in
        // the dialog.
        EXPECT_EQ(run.session.GetUndoInfoIndex(), 1);
    }
}

// A comma or a line break in a name cannot be stored in the file, so the dialog refuses it with a
// message. After a refusal the row and the session both still hold "L2" and the session is not
// marked as changed; an accepted name, the empty one included, reaches both and sets the flag.
TEST(LineInfo, SetNameRenamesTheLineAndRefusesANameTheFileCannotHold)
{
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"North 1", true}, {"", true},  // an empty name is taken
        {"N,1", false},    {"N\n1", false}, {"N\r1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Survey run(lines(2));
        CLineInfoDlg dlg(&run.session);
        kvtest::Responder r;
        r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
            kvtest::ClickAt(&d.m_lineList, rowPoint(d.m_lineList, 1));
            d.SetDlgItemText(IDC_LI_NAME, c.name);
            // The refusal shows once: the core is not asked.
            if (!c.accepted)
                r.Expect("\"" + c.name +
                             "\" cannot be stored in a survey file: names and units may not contain a comma or a line "
                             "break.",
                         IDOK);
            kvtest::ClickItem(&d, IDC_LI_SET_NAME);
            EXPECT_TRUE(r.Done());
            EXPECT_EQ(d.m_lineList.GetItemText(1, 1), c.accepted ? c.name : "L2");
            return IDOK;
        });
        dlg.DoModal();
        EXPECT_EQ(run.session.GetProfileName(1), c.accepted ? c.name : "L2");
        EXPECT_EQ(run.session.changed != 0, c.accepted);
    }
}

// Set Name writes to the session at once, so leaving without OK cannot take the new name back.
// What is lost is what OK does at the end: the undo step and the move to the chosen line.
TEST(LineInfo, TheCloseBoxKeepsTheChangesAndRecordsNoUndoStep)
{
    // The close box, and Escape, which ends the dialog the same way (its Cancel button cannot be used).
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        Survey run(lines(3));
        run.session.currentProfile = 0;
        CLineInfoDlg dlg(&run.session);
        kvtest::Responder r;
        r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
            kvtest::ClickAt(&d.m_lineList, rowPoint(d.m_lineList, 2));
            // Emptied first, because the typed letters go into the text already there, which is
            // "L3" after the click.
            d.SetDlgItemText(IDC_LI_NAME, "");
            kvtest::Type(d.GetDlgItem(IDC_LI_NAME), "East");
            kvtest::ClickItem(&d, IDC_LI_SET_NAME);
            if (escape)
                kvtest::PressKey(&d, VK_ESCAPE);
            else
                d.SendMessage(WM_CLOSE);
            // The key or the message must have ended the dialog on its own, before the script
            // returns its value.
            EXPECT_TRUE(d.KVEnded());
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(run.session.GetProfileName(2), "East");
        EXPECT_TRUE(run.session.changed);
        EXPECT_EQ(run.session.GetUndoInfoIndex(), 0);
        EXPECT_EQ(dlg.m_currentLine, 0);
        // The undo record is prepared when the dialog opens, so its arrays have to be emptied on
        // this way out too, though nothing was pushed.
        EXPECT_TRUE(run.session.undoInfo.chanRowIndex.empty());
        EXPECT_TRUE(run.session.undoInfo.chanRowData.empty());
    }
}

// Sends the timer message directly instead of waiting for a real timer. The selection is taken
// away by hand first, so finding row 2 chosen again can only come from the handler.
TEST(LineInfo, TheTimerSelectsTheCurrentLineAgain)
{
    Survey run(lines(3));
    run.session.currentProfile = 2;
    CLineInfoDlg dlg(&run.session);
    kvtest::Responder r;
    r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
        d.m_lineList.SetItemState(2, 0, LVIS_SELECTED);
        d.SendMessage(WM_TIMER, 1, 0);
        EXPECT_EQ(d.m_lineList.SelectedItems(), std::vector<int>{2});
        return IDOK;
    });
    dlg.DoModal();
    EXPECT_TRUE(r.Done());
}

// ---------------------------------------------------------------------------------------------- Merge Profiles

// The dialog set up by the command for a file of five lines L1..L5.
struct MergeRun {
    MergeRun() : run(lines(5))
    {
        // The merge dialog has no session to ask. It works on the names and the two paths given
        // here, which must be set before DoModal, as the start-up fills the list from them.
        dlg.SetLineNames({"L1", "L2", "L3", "L4", "L5"});
        dlg.SetSourcePath(run.path);
        dlg.SetWorkPath(run.WorkCopy());
    }
    Survey run;
    CMergeProfilesDlg dlg;
};

// A merged line is named after its members, joined with an underscore, and takes them in file
// order, not in the order of the clicks. Its members are kept as line numbers from 0, so L1 and L3
// are 0 and 2.
TEST(MergeProfiles, MergeJoinsTheChosenLinesInFileOrder)
{
    MergeRun m;
    kvtest::Responder r;
    r.ExpectDialog<CMergeProfilesDlg>(CMergeProfilesDlg::IDD, [&](CMergeProfilesDlg& d) -> std::intptr_t {
        CListBox& existing = d.m_existingList;
        EXPECT_EQ(rowsOf(existing), (std::vector<std::string>{"L1", "L2", "L3", "L4", "L5"}));
        EXPECT_EQ(existing.GetSelItems(), std::vector<int>{0});
        EXPECT_FALSE(enabled(d, IDC_MP_ALL_RIGHT));
        // L3, then L1 with Ctrl.
        kvtest::ClickAt(&existing, rowPoint(existing, 2));
        kvtest::ClickAt(&existing, rowPoint(existing, 0), kvtest::Ctrl);
        EXPECT_EQ(existing.GetSelItems(), (std::vector<int>{0, 2}));
        kvtest::ClickItem(&d, IDC_MP_MERGE);
        EXPECT_EQ(rowsOf(d.m_newList), std::vector<std::string>{"L1_L3"});
        EXPECT_EQ(d.m_newLines.size(), 1u);
        if (d.m_newLines.size() == 1) {
            EXPECT_EQ(d.m_newLines[0]->members, (std::vector<int>{0, 2}));
        }
        // Once L1 is gone L3 stands at row 1, and when it is taken out as well L4 moves up to that
        // row. This is why row 1 is the chosen one afterwards.
        EXPECT_EQ(rowsOf(existing), (std::vector<std::string>{"L2", "L4", "L5"}));
        // The selection goes where the last line was taken out.
        EXPECT_EQ(existing.GetSelItems(), std::vector<int>{1});
        // Merge with one line chosen, by a plain click or by Ctrl, does nothing.
        kvtest::ClickAt(&existing, rowPoint(existing, 1));
        kvtest::ClickItem(&d, IDC_MP_MERGE);
        // Takes L4 out of the selection with Ctrl, and the next click adds L5. One row is chosen
        // again, this time reached through Ctrl, and Merge must treat it like a plain click.
        kvtest::ClickAt(&existing, rowPoint(existing, 1), kvtest::Ctrl);
        kvtest::ClickAt(&existing, rowPoint(existing, 2), kvtest::Ctrl);
        EXPECT_EQ(existing.GetSelItems(), std::vector<int>{2});
        kvtest::ClickItem(&d, IDC_MP_MERGE);
        EXPECT_EQ(d.m_newLines.size(), 1u);
        EXPECT_EQ(rowsOf(existing), (std::vector<std::string>{"L2", "L4", "L5"}));
        EXPECT_FALSE(enabled(d, IDC_MP_ALL_RIGHT));
        kvtest::RenderToPng(&d, kvtest::ArtefactPath("merge-profiles.png"));
        return IDCANCEL;
    });
    EXPECT_EQ(m.dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(r.Done());
}

// Follows lines across and back. The new list grows at its end, while lines given back go in by
// their number in the file, so the existing list stays in file order however the moves are mixed.
TEST(MergeProfiles, LinesMoveOverAndBackToTheirFilePositions)
{
    MergeRun m;
    kvtest::Responder r;
    r.ExpectDialog<CMergeProfilesDlg>(CMergeProfilesDlg::IDD, [&](CMergeProfilesDlg& d) -> std::intptr_t {
        CListBox& existing = d.m_existingList;
        // Three lines chosen with Ctrl, in the order L4, L1, L2: three new lines in file order.
        kvtest::ClickAt(&existing, rowPoint(existing, 3));
        kvtest::ClickAt(&existing, rowPoint(existing, 0), kvtest::Ctrl);
        kvtest::ClickAt(&existing, rowPoint(existing, 1), kvtest::Ctrl);
        kvtest::ClickItem(&d, IDC_MP_RIGHT);
        EXPECT_EQ(rowsOf(d.m_newList), (std::vector<std::string>{"L1", "L2", "L4"}));
        EXPECT_EQ(rowsOf(existing), (std::vector<std::string>{"L3", "L5"}));
        // All back, then L2 and L4 merged and L5 by a double click.
        kvtest::ClickItem(&d, IDC_MP_ALL_LEFT);
        EXPECT_EQ(rowsOf(existing), (std::vector<std::string>{"L1", "L2", "L3", "L4", "L5"}));
        EXPECT_TRUE(rowsOf(d.m_newList).empty());
        EXPECT_TRUE(d.m_newLines.empty());
        EXPECT_EQ(existing.GetSelItems(), std::vector<int>{0});
        kvtest::ClickAt(&existing, rowPoint(existing, 1));
        kvtest::ClickAt(&existing, rowPoint(existing, 3), kvtest::Ctrl);
        kvtest::ClickItem(&d, IDC_MP_MERGE);
        // After the merge the existing list holds L1, L3 and L5, so row 2 is L5. The double click
        // moves it alone, behind the merged line.
        kvtest::ClickAt(&existing, rowPoint(existing, 2), kvtest::None, false, true);
        EXPECT_EQ(rowsOf(d.m_newList), (std::vector<std::string>{"L2_L4", "L5"}));
        EXPECT_EQ(rowsOf(existing), (std::vector<std::string>{"L1", "L3"}));
        // Giving the merged line back puts L2 and L4 where they stand in the file.
        kvtest::ClickAt(&d.m_newList, rowPoint(d.m_newList, 0));
        kvtest::ClickItem(&d, IDC_MP_LEFT);
        EXPECT_EQ(rowsOf(existing), (std::vector<std::string>{"L1", "L2", "L3", "L4"}));
        // L4, the last line put back, landed at row 3 and is the one left chosen.
        EXPECT_EQ(existing.GetSelItems(), std::vector<int>{3});
        EXPECT_EQ(rowsOf(d.m_newList), std::vector<std::string>{"L5"});
        EXPECT_EQ(d.m_newLines.size(), 1u);
        if (d.m_newLines.size() == 1) {
            EXPECT_EQ(d.m_newLines[0]->members, std::vector<int>{4});
        }
        // A Shift range of the existing list, moved over: each its own new line.
        kvtest::ClickAt(&existing, rowPoint(existing, 1));
        kvtest::ClickAt(&existing, rowPoint(existing, 3), kvtest::Shift);
        EXPECT_EQ(existing.GetSelItems(), (std::vector<int>{1, 2, 3}));
        kvtest::ClickItem(&d, IDC_MP_RIGHT);
        // L5 was there before and keeps its place; the three moved lines are added behind it. File
        // order holds within one move, not across the whole new list.
        EXPECT_EQ(rowsOf(d.m_newList), (std::vector<std::string>{"L5", "L2", "L3", "L4"}));
        EXPECT_EQ(rowsOf(existing), std::vector<std::string>{"L1"});
        // The new list's Shift range given back with a double click of its own.
        kvtest::ClickAt(&d.m_newList, rowPoint(d.m_newList, 1));
        kvtest::ClickAt(&d.m_newList, rowPoint(d.m_newList, 3), kvtest::Shift);
        kvtest::ClickItem(&d, IDC_MP_LEFT);
        EXPECT_EQ(rowsOf(d.m_newList), std::vector<std::string>{"L5"});
        EXPECT_EQ(rowsOf(existing), (std::vector<std::string>{"L1", "L2", "L3", "L4"}));
        EXPECT_FALSE(enabled(d, IDC_MP_ALL_RIGHT));
        return IDCANCEL;
    });
    m.dlg.DoModal();
    EXPECT_TRUE(r.Done());
}

// OK looks at the file name first and at the new lines second. The first press lacks both and
// brings only the message about the name; the one about new lines appears once a name is there.
TEST(MergeProfiles, OkNeedsANewFileAndNewLinesAndBrowserSetsTheName)
{
    MergeRun m;
    // The folder's name has a dot of its own, so a search for a dot through the whole path would
    // wrongly find an extension in "my.surveys/merged".
    const std::string folder = kvtest::TestPath("my.surveys");
    std::filesystem::create_directories(folder);
    kvtest::Responder r;
    r.ExpectDialog<CMergeProfilesDlg>(CMergeProfilesDlg::IDD, [&](CMergeProfilesDlg& d) -> std::intptr_t {
        r.Expect(kNewName, IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_FALSE(d.KVEnded());
        // Browser asks with no starting name; a name without a dot gets ".kvt", even in a folder with a dot.
        r.ExpectSaveFile(folder + "/merged", [](const KVFileDialogRequest& q) {
            EXPECT_EQ(q.filter, "KVT File (*.kvt)|*.kvt| All Files (*.*)|*.*||");
            EXPECT_EQ(q.fileName, "");
            EXPECT_TRUE(q.flags & OFN_OVERWRITEPROMPT);
            EXPECT_TRUE(q.flags & OFN_HIDEREADONLY);
        });
        kvtest::ClickItem(&d, IDC_MP_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_MP_FILE), folder + "/merged.kvt");
        r.ExpectSaveFile(folder + "/merged.dat");
        kvtest::ClickItem(&d, IDC_MP_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_MP_FILE), folder + "/merged.dat");
        // Cancelling Browser empties the name.
        r.ExpectFileDialogCancel(false);
        kvtest::ClickItem(&d, IDC_MP_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_MP_FILE), "");
        d.SetDlgItemText(IDC_MP_FILE, folder + "/merged.kvt");
        r.Expect("Please select new lines.", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_FALSE(d.KVEnded());
        // Row 0 is still chosen from the opening, so this moves L1 over and gives OK the new line
        // it asked for.
        kvtest::ClickItem(&d, IDC_MP_RIGHT);
        EXPECT_TRUE(r.Done());
        return IDOK;
    });
    EXPECT_EQ(m.dlg.DoModal(), IDOK);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(m.dlg.m_newFile, folder + "/merged.kvt");
    ASSERT_EQ(m.dlg.m_newLines.size(), 1u);
    EXPECT_EQ(m.dlg.m_newLines[0]->name, "L1");
    // The dialog only hands back the name and the lines; closing it with OK does not create the
    // file.
    EXPECT_FALSE(std::filesystem::exists(folder + "/merged.kvt"));
}

// The names of the open file that a new file may not have: the file, its work copy, and other names of them.
std::vector<std::string> namesOfTheOpenFile(const Survey& run)
{
    const std::string link = kvtest::TestPath("link.kvt");
    const std::string hard = kvtest::TestPath("hard.kvt");
    // A symbolic link can be resolved to the survey's path, but a hard link is an equal name of
    // the same file, so comparing resolved paths is not enough to recognise it.
    std::filesystem::create_symlink(run.path, link);
    std::filesystem::create_hard_link(run.path, hard);
    // The folder must exist, or the path through "sub/.." would lead nowhere and would not name
    // the survey file.
    std::filesystem::create_directories(kvtest::TestPath("sub"));
    return {run.path, run.WorkCopy(), link, hard, kvtest::TestPath("sub/../survey.kvt")};
}

TEST(MergeProfiles, TheOpenFileIsRefusedAsTheNewFile)
{
    MergeRun m;
    const std::vector<std::string> refused = namesOfTheOpenFile(m.run);
    const std::string survey = "PROFILES START";
    kvtest::Responder r;
    r.ExpectDialog<CMergeProfilesDlg>(CMergeProfilesDlg::IDD, [&](CMergeProfilesDlg& d) -> std::intptr_t {
        // A new line is moved over first, so the file name is the one thing left that OK can
        // refuse.
        kvtest::ClickItem(&d, IDC_MP_RIGHT);
        for (const std::string& name : refused) {
            SCOPED_TRACE(name);
            d.SetDlgItemText(IDC_MP_FILE, name);
            r.Expect(kNewName, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(r.Done());
            EXPECT_FALSE(d.KVEnded());
        }
        d.SetDlgItemText(IDC_MP_FILE, kvtest::TestPath("other.kvt"));
        return IDOK;
    });
    EXPECT_EQ(m.dlg.DoModal(), IDOK);
    EXPECT_EQ(m.dlg.m_newFile, kvtest::TestPath("other.kvt"));
    // The survey file still has content after all the refused names, so none of the attempts
    // emptied it.
    EXPECT_GT(std::filesystem::file_size(m.run.path), 0u);
}

// ---------------------------------------------------------------------------------------------- Break Lines

// X and Y numeric, a text channel ID and a deleted channel Z.
struct BreakRun {
    // The five values of each channel match the 3 + 2 points of the lines. Channel 3 is deleted
    // after opening, so it keeps its number in the file and is missing only from what is shown.
    // The dialog gets a pointer to the session, which is why run is declared before dlg and
    // destroyed after it.
    BreakRun()
        : run({{"A", 3}, {"B", 2}}, {},
              {channel("X", 1, 5), channel("Y", 0, 5), channel("ID", 4, 5), channel("Z", 1, 5)})
    {
        run.session.DeleteFileChannel(3, 1);
        dlg.m_session = &run.session;
    }
    Survey run;
    CBreakLinesDlg dlg;
};

std::vector<std::string> itemsOf(const CComboBox& box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(box.GetLBText(i));
    return out;
}

// The channel the session has as current is a number in the file, while the choice is a row of the
// list. They agree for X and Y; the text channel 2 and the deleted channel 3 have no row, and the
// first one is chosen instead.
TEST(BreakLines, TheListHoldsTheNumericChannelsShownWithTheCurrentOneChosen)
{
    const struct {
        int current;
        int chosen;
    } cases[] = {{1, 1}, {0, 0}, {2, 0}, {3, 0}};  // Y; X; the text channel and the deleted one: the first item
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        BreakRun b;
        b.run.session.currentChannel = c.current;
        kvtest::Responder r;
        r.ExpectDialog<CBreakLinesDlg>(CBreakLinesDlg::IDD, [&](CBreakLinesDlg& d) -> std::intptr_t {
            EXPECT_EQ(itemsOf(d.m_channelList), (std::vector<std::string>{"X", "Y"}));
            EXPECT_EQ(d.m_channelList.GetItemData(1), 1u);
            EXPECT_EQ(d.m_channelIndexes, (std::vector<int>{0, 1}));
            EXPECT_EQ(d.m_channelList.GetCurSel(), c.chosen);
            EXPECT_EQ(d.GetDlgItemText(IDC_BL_FILE), "");
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_BL_SORT), 0u);
            kvtest::RenderToPng(&d, kvtest::ArtefactPath("break-lines.png"));
            return IDCANCEL;
        });
        EXPECT_EQ(b.dlg.DoModal(), IDCANCEL);
        // After Cancel no channel has been taken over, and -1 says so.
        EXPECT_EQ(b.dlg.m_channel, -1);
    }
}

TEST(BreakLines, TheListFollowsTheDisplayOrderAndEachItemKeepsItsChannel)
{
    BreakRun b;
    // A channel inserted in front: last in the file, first on display.
    b.run.session.InsertColumn(0, DT_DOUBLE, "W", "m");
    // Asks for the file number of the first channel on display. The file already held channels 0
    // to 3, the deleted one included, so the inserted one gets 4.
    const int w = b.run.session.GetFileChanIndex(0);
    ASSERT_EQ(w, 4);
    kvtest::Responder r;
    r.ExpectDialog<CBreakLinesDlg>(CBreakLinesDlg::IDD, [&](CBreakLinesDlg& d) -> std::intptr_t {
        EXPECT_EQ(itemsOf(d.m_channelList), (std::vector<std::string>{"W", "X", "Y"}));
        EXPECT_EQ(d.m_channelIndexes, (std::vector<int>{4, 0, 1}));
        EXPECT_EQ(d.m_channelList.GetItemData(0), 4u);
        d.m_channelList.SetCurSel(2);
        d.SetDlgItemText(IDC_BL_FILE, kvtest::TestPath("pieces.kvt"));
        return IDOK;
    });
    EXPECT_EQ(b.dlg.DoModal(), IDOK);
    // The chosen row was 2, but the result is Y's number in the file, 1. Taking the row for the
    // channel would pick the text channel ID here.
    EXPECT_EQ(b.dlg.m_channel, 1);
}

// The warning comes when the box is switched on and not when it is switched off. It informs
// without asking: the box stays on after it, and the third click leaves the sort chosen.
TEST(BreakLines, TheSortBoxWarnsAtEachSwitchOn)
{
    BreakRun b;
    kvtest::Responder r;
    r.ExpectDialog<CBreakLinesDlg>(CBreakLinesDlg::IDD, [&](CBreakLinesDlg& d) -> std::intptr_t {
        const std::string warning = "Warning : current data order will be changed !";
        r.Expect(warning, IDOK);
        kvtest::ClickItem(&d, IDC_BL_SORT);
        EXPECT_TRUE(r.Done());
        kvtest::ClickItem(&d, IDC_BL_SORT);
        EXPECT_TRUE(r.Done());
        r.Expect(warning, IDOK);
        kvtest::ClickItem(&d, IDC_BL_SORT);
        EXPECT_TRUE(r.Done());
        d.SetDlgItemText(IDC_BL_FILE, kvtest::TestPath("pieces.kvt"));
        return IDOK;
    });
    EXPECT_EQ(b.dlg.DoModal(), IDOK);
    EXPECT_EQ(b.dlg.m_sort, 1);
}

// The file name is checked before the channel, so the refused names are tried while a listed
// channel is chosen, and a usable name is set before the channel is spoiled. An existing channel
// such as ID is refused as well, because it is not in the list.
TEST(BreakLines, OkRefusesAMissingOrOpenFileNameAndAChannelNotListed)
{
    BreakRun b;
    b.run.session.currentChannel = 0;
    const std::vector<std::string> refused = namesOfTheOpenFile(b.run);
    kvtest::Responder r;
    r.ExpectDialog<CBreakLinesDlg>(CBreakLinesDlg::IDD, [&](CBreakLinesDlg& d) -> std::intptr_t {
        r.Expect(kNewName, IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_FALSE(d.KVEnded());
        for (const std::string& name : refused) {
            SCOPED_TRACE(name);
            d.SetDlgItemText(IDC_BL_FILE, name);
            r.Expect(kNewName, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(r.Done());
            EXPECT_FALSE(d.KVEnded());
        }
        d.SetDlgItemText(IDC_BL_FILE, kvtest::TestPath("pieces.kvt"));
        // A typed name that no listed channel has, a text channel's, and one of another case.
        for (const char* typed : {"Q", "ID", ""}) {
            SCOPED_TRACE(typed);
            // Clears the box first, so the typed text stands alone and is not added to the name
            // shown there.
            d.m_channelList.SetWindowText("");
            kvtest::Type(&d.m_channelList, typed);
            r.Expect("Please select a channel for breaking lines.", IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(r.Done());
            EXPECT_FALSE(d.KVEnded());
        }
        // The typed name of a listed channel chooses it.
        d.m_channelList.SetWindowText("");
        kvtest::Type(&d.m_channelList, "Y");
        return IDOK;
    });
    EXPECT_EQ(b.dlg.DoModal(), IDOK);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(b.dlg.m_channel, 1);
    EXPECT_EQ(b.dlg.m_newFile, kvtest::TestPath("pieces.kvt"));
    EXPECT_EQ(b.dlg.m_sort, 0);
}

// Unlike the merge dialog, which starts its file dialog with no name, this one proposes the
// survey's own path. Cancelling empties the name field in both.
TEST(BreakLines, BrowserStartsFromTheSurveyFile)
{
    BreakRun b;
    kvtest::Responder r;
    r.ExpectDialog<CBreakLinesDlg>(CBreakLinesDlg::IDD, [&](CBreakLinesDlg& d) -> std::intptr_t {
        r.ExpectSaveFile(kvtest::TestPath("pieces"), [&](const KVFileDialogRequest& q) {
            EXPECT_EQ(q.fileName, b.run.path);
            EXPECT_EQ(q.filter, "KVT File (*.kvt)|*.kvt| All Files (*.*)|*.*||");
            EXPECT_TRUE(q.flags & OFN_OVERWRITEPROMPT);
        });
        kvtest::ClickItem(&d, IDC_BL_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_BL_FILE), kvtest::TestPath("pieces.kvt"));
        r.ExpectFileDialogCancel(false);
        kvtest::ClickItem(&d, IDC_BL_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_BL_FILE), "");
        // A file of the completed name is there: the user is asked before it is taken.
        kvtest::SurveyFixture other;
        other.Write(kvtest::TestPath("pieces.kvt"));
        // The file dialog could only ask about the name as it was given, "pieces", which does not
        // exist. The name becomes that of an existing file once ".kvt" is added, so the question
        // has to be asked after that.
        const std::string replace = "pieces.kvt already exists.\nDo you want to replace it?";
        for (int answer : {IDNO, IDYES}) {
            r.ExpectSaveFile(kvtest::TestPath("pieces"));
            r.Expect(replace, answer);
            kvtest::ClickItem(&d, IDC_BL_BROWSE);
            EXPECT_TRUE(r.Done());
            // Answering No leaves the field empty, just as cancelling the file dialog does.
            EXPECT_EQ(d.GetDlgItemText(IDC_BL_FILE), answer == IDYES ? kvtest::TestPath("pieces.kvt") : "");
        }
        return IDCANCEL;
    });
    b.dlg.DoModal();
    EXPECT_TRUE(r.Done());
}

// ---------------------------------------------------------------------------------------------- Insert records

const std::string kInsertQuestion = "The file will be saved and KVSpreadSheet will be reload.\n"
                                    "Do you want to insert data record(s) to the file (Yes/No)?\n";

// Uses the first and the last location of a line of five points. The session counts locations from
// 0 and the dialog shows them from 1, so 0 appears as 1 and 4 as 5.
TEST(InsertRecords, TheDialogStartsOnTheCurrentLineAfterTheLocation)
{
    for (long location : {0L, 4L}) {
        SCOPED_TRACE(location);
        Survey run(lines(2, 5));
        run.session.currentLocation = location;
        CInsertRecordsDlg dlg;
        dlg.m_session = &run.session;
        kvtest::Responder r;
        r.ExpectDialog<CInsertRecordsDlg>(CInsertRecordsDlg::IDD, [&](CInsertRecordsDlg& d) -> std::intptr_t {
            EXPECT_EQ(d.GetDlgItemText(IDC_IR_LOCATION), std::to_string(location + 1));
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_IR_CURRENT_LINE), 1u);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_IR_ALL_LINES), 0u);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_IR_AFTER), 1u);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_IR_BEFORE), 0u);
            EXPECT_EQ(d.GetDlgItemText(IDC_IR_COUNT), "1");
            kvtest::RenderToPng(&d, kvtest::ArtefactPath("insert-records.png"));
            return IDCANCEL;
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_FALSE(dlg.m_confirmed);
    }
}

TEST(InsertRecords, ACountOutsideTheRangeIsRefusedBeforeTheQuestion)
{
    Survey run(lines(2, 5));
    CInsertRecordsDlg dlg;
    dlg.m_session = &run.session;
    kvtest::Responder r;
    r.ExpectDialog<CInsertRecordsDlg>(CInsertRecordsDlg::IDD, [&](CInsertRecordsDlg& d) -> std::intptr_t {
        const struct {
            std::string typed, message;
        } refused[] = {
            {"0", "Please enter an integer between 1 and 10000."},
            {"10001", "Please enter an integer between 1 and 10000."},
            {"-3", "Please enter an integer between 1 and 10000."},
            {"12a", "Please enter an integer."},
            {"", "Please enter an integer."},
        };
        // 0 and 10001 lie just outside the range and get the message with its limits. Text that is
        // not a whole number gets the other one, and "12a" is not read as 12. The question about
        // saving is not expected in any of these cases, so it must come after the check.
        for (const auto& c : refused) {
            SCOPED_TRACE(c.typed);
            d.SetDlgItemText(IDC_IR_COUNT, c.typed);
            r.Expect(c.message, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(r.Done());
            EXPECT_FALSE(d.KVEnded());
        }
        // No ends the dialog with OK all the same.
        d.SetDlgItemText(IDC_IR_COUNT, "10000");
        r.Expect(kInsertQuestion, IDNO);
        kvtest::ClickItem(&d, IDOK);
        // The dialog ends although the answer was No. DoModal returns IDOK for both answers, so a
        // caller has to read m_confirmed to know whether to insert; the count is filled in either
        // way.
        EXPECT_TRUE(d.KVEnded());
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(r.Done());
    EXPECT_FALSE(dlg.m_confirmed);
    EXPECT_EQ(dlg.m_count, 10000);
}

// Both radio choices are turned from what the dialog opens with. In the results 0 stands for all
// lines and for inserting before the location, and the location is handed over as shown, counted
// from 1: the session's 2 becomes 3.
TEST(InsertRecords, YesConfirmsTheChoices)
{
    Survey run(lines(2, 5));
    run.session.currentLocation = 2;
    CInsertRecordsDlg dlg;
    dlg.m_session = &run.session;
    kvtest::Responder r;
    r.ExpectDialog<CInsertRecordsDlg>(CInsertRecordsDlg::IDD, [&](CInsertRecordsDlg& d) -> std::intptr_t {
        for (int id : {IDC_IR_ALL_LINES, IDC_IR_BEFORE})
            kvtest::ClickAt(d.GetDlgItem(id), CPoint(6, kvtest::Geometry(d.GetDlgItem(id)).Height() / 2));
        d.SetDlgItemText(IDC_IR_COUNT, "");
        kvtest::Type(d.GetDlgItem(IDC_IR_COUNT), "25");
        // Nothing in the script presses OK. Returning IDOK runs the dialog's own OK step, so the
        // question comes after the script has returned and has to be registered before that.
        r.Expect(kInsertQuestion, IDYES);
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(dlg.m_confirmed);
    EXPECT_EQ(dlg.m_lines, 0);
    EXPECT_EQ(dlg.m_position, 0);
    EXPECT_EQ(dlg.m_count, 25);
    EXPECT_EQ(dlg.m_location, 3);
}

}  // namespace
