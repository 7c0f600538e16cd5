// CHANNEL DELETE in the running program offscreen: the channel check list through real clicks with Shift and
// Ctrl, Apply with its undo records, and the dialog following the active window.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <functional>

#include "ChannelDeleteDlg.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/system.h"
#include "kv/user_messages.h"
#include "ss_fixture.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;
using sstest::waitFor;

namespace {

std::string writeChannels(const std::string& name, int count)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}, {"L2", 2}};
    for (int i = 0; i < count; ++i)
        f.channels.push_back(Channel("C" + std::to_string(i), "", 1, {1.0 * i, 2, 3, 4, 5}));
    return f.Write(kvtest::TestPath(name));
}

CChannelDeleteDlg* openDialog(CKVSpreadSheetView* view)
{
    view->SendMessage(WM_COMMAND, ID_SS_DELETE_CHANNELS, 0);
    KVPumpMessages();
    return dynamic_cast<CChannelDeleteDlg*>(view->m_channelDeleteDialog);
}

std::vector<int> checks(CChannelDeleteDlg* dlg)
{
    std::vector<int> out;
    for (int i = 0; i < dlg->List().GetItemCount(); ++i) out.push_back(dlg->CheckList().IsChecked(i) ? 1 : 0);
    return out;
}

std::vector<int> marks(CFileSession* s)
{
    std::vector<int> out;
    for (int i = 0; i < s->GetChannelNumber(); ++i) out.push_back(s->IsChannelMarkedToDelete(i) ? 1 : 0);
    return out;
}

void clickCell(CChannelDeleteDlg* dlg, int row, int column, unsigned modifiers = kvtest::None)
{
    CRect r;
    if (row >= 0) {
        ASSERT_TRUE(dlg->List().GetSubItemRect(row, column, LVIR_BOUNDS, r));
    } else {
        // Below the last row.
        dlg->List().GetSubItemRect(dlg->List().GetItemCount() - 1, 2, LVIR_BOUNDS, r);
        r.OffsetRect(0, 3 * r.Height());
    }
    kvtest::ClickAt(&dlg->List(), CPoint(column == 0 ? r.left + 8 : r.CenterPoint().x, r.CenterPoint().y), modifiers);
    KVPumpMessages();
}

}  // namespace

TEST(ChannelCheckList, ClicksWithShiftAndCtrlFollowTheCheckRules)
{
    Program p;
    CFileSession* s = p.Open(writeChannels("checklist.kvt", 10));
    ASSERT_NE(s, nullptr);
    CChannelDeleteDlg* dlg = openDialog(Program::View(s));
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(waitFor([&] { return dlg->CheckList().currentRow == 0; }));
    dlg->CheckList().SetChecked(0, FALSE);  // the opening tick's preselection is not part of this table
    KVChannelCheckList& list = dlg->CheckList();
    using V = std::vector<int>;

    const struct Step {
        const char* what;
        int row, column;
        unsigned keys;
        V checks, multi, selected;
        int current;
    } steps[] = {
        {"a plain click on a name", 2, 2, kvtest::None, V(10, 0), {}, {2}, 2},
        {"Shift click: rows 2..5", 5, 2, kvtest::Shift, V(10, 0), {2, 3, 4, 5}, {2, 3, 4, 5}, 2},
        {"the check of 3: 2..5 take its state",
         3,
         0,
         kvtest::None,
         {0, 0, 1, 1, 1, 1, 0, 0, 0, 0},
         {2, 3, 4, 5},
         {2, 3, 4, 5},
         2},
        {"the check of 3 again: 2..5 cleared", 3, 0, kvtest::None, V(10, 0), {2, 3, 4, 5}, {2, 3, 4, 5}, 2},
        {"the check of 8: 8 alone", 8, 0, kvtest::None, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {2, 3, 4, 5}, {2, 3, 4, 5}, 2},
        {"a plain click on a name ends the multi-selection",
         7,
         1,
         kvtest::None,
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
         {},
         {7},
         7},
        {"a plain check with no multi-selection: that row, current",
         1,
         0,
         kvtest::None,
         {0, 1, 0, 0, 0, 0, 0, 0, 1, 0},
         {},
         {1},
         1},
        {"Ctrl click on a name adds a row", 6, 2, kvtest::Ctrl, {0, 1, 0, 0, 0, 0, 0, 0, 1, 0}, {1, 6}, {1, 6}, 1},
        {"Ctrl on a check box collects the selection",
         9,
         0,
         kvtest::Ctrl,
         {0, 1, 0, 0, 0, 0, 0, 0, 1, 1},
         {1, 6, 9},
         {1, 6, 9},
         1},
        {"the check of 6 gives 1, 6 and 9 its state",
         6,
         0,
         kvtest::None,
         {0, 1, 0, 0, 0, 0, 1, 0, 1, 1},
         {1, 6, 9},
         {1, 6, 9},
         1},
        {"outside any row: nothing current", -1, 2, kvtest::None, {0, 1, 0, 0, 0, 0, 1, 0, 1, 1}, {}, {}, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clickCell(dlg, step.row, step.column, step.keys);
        EXPECT_EQ(checks(dlg), step.checks);
        EXPECT_EQ(list.multiSelection, step.multi);
        if (step.row >= 0) EXPECT_EQ(dlg->List().SelectedItems(), step.selected);
        EXPECT_EQ(list.currentRow, step.current);
    }
    // A name click made that channel the spreadsheet's current column; the marks of the file are untouched.
    EXPECT_EQ(s->GetDisplayCurrentChanIndex(), 1);
    EXPECT_EQ(marks(s), V(10, 0));
}

TEST(ChannelDelete, TheFileNameAndTheRowsAreInBold)
{
    Program p;
    CFileSession* s = p.Open(writeChannels("bold.kvt", 3));
    ASSERT_NE(s, nullptr);
    s->DeleteChannel(1, 1);
    CChannelDeleteDlg* dlg = openDialog(Program::View(s));
    ASSERT_NE(dlg, nullptr);
    CWnd* file = dlg->GetDlgItem(IDC_CD_FILE);
    ASSERT_NE(file->GetFont(), nullptr);
    LOGFONT lf;
    file->GetFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, 15);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(file->Widget()->font().bold());
    EXPECT_EQ(file->GetWindowText(), s->GetFileName());
    // Index and name of every row, marked or not, in bold; the check column holds no text.
    QWidget* widget = dlg->List().Widget();
    auto* tree = qobject_cast<QTreeWidget*>(widget);
    if (!tree) tree = widget->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QTreeWidgetItem* item = tree->topLevelItem(row);
        EXPECT_TRUE(item->font(1).bold());
        EXPECT_TRUE(item->font(2).bold());
        EXPECT_TRUE(item->text(0).isEmpty());
    }
}

TEST(ChannelDelete, ApplyMarksFromTheChecksAndRecordsTheMarksBefore)
{
    Program p;
    CFileSession* s = p.Open(writeChannels("apply.kvt", 4));
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    s->SetDisplayCurrentChannel(2);
    CChannelDeleteDlg* dlg = openDialog(view);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(view->m_channelDeleteOpened);
    using V = std::vector<int>;
    // The top record as the undo executor reads it.
    auto top = [&] {
        KVUndoInfo r;
        r.undoType = s->GetUndoType();
        r.profile = s->GetUndoProfile();
        r.totalChanRow = s->GetUndoTotalChanRow();
        for (long i = 0; i < r.totalChanRow; ++i) r.chanRowIndex.push_back(s->GetUndoChanRowIndex(i));
        return r;
    };

    // The first tick checks the current channel's row: Apply right away marks it deleted.
    ASSERT_TRUE(waitFor([&] { return dlg->CheckList().currentRow == 2; }));
    EXPECT_EQ(checks(dlg), (V{0, 0, 1, 0}));
    const int before = s->GetUndoInfoIndex();
    kvtest::ClickItem(dlg, IDOK);
    EXPECT_EQ(marks(s), (V{0, 0, 1, 0}));
    EXPECT_EQ(s->GetUndoInfoIndex(), before + 1);
    KVUndoInfo first = top();
    EXPECT_EQ(first.undoType, UNDO_CHANNEL_MARKS);
    EXPECT_EQ(first.profile, s->GetCurrentProfile());
    EXPECT_EQ(first.totalChanRow, 4);
    EXPECT_EQ(first.chanRowIndex, (std::vector<long>{0, 0, 0, 0}));
    EXPECT_TRUE(dlg->IsWindowVisible()) << "Apply leaves the dialog open";

    // Unchecking the deleted channel restores it; the second record holds the marks of the first Apply.
    clickCell(dlg, 2, 0);
    clickCell(dlg, 0, 0);
    clickCell(dlg, 3, 0);
    kvtest::ClickItem(dlg, IDOK);
    EXPECT_EQ(marks(s), (V{1, 0, 0, 1}));
    EXPECT_EQ(s->GetUndoInfoIndex(), before + 2);
    EXPECT_EQ(top().chanRowIndex, (std::vector<long>{0, 0, 1, 0}));
    // Undo takes the second Apply back, and the list shows the marks again.
    view->SendMessage(UM_UNDO, 0, 0);
    KVPumpMessages();
    EXPECT_EQ(marks(s), (V{0, 0, 1, 0}));
    EXPECT_EQ(s->GetUndoInfoIndex(), before + 1);
    EXPECT_EQ(checks(dlg), (V{0, 0, 1, 0}));
    clickCell(dlg, 2, 0);
    clickCell(dlg, 0, 0);
    clickCell(dlg, 3, 0);
    kvtest::ClickItem(dlg, IDOK);
    EXPECT_EQ(marks(s), (V{1, 0, 0, 1}));
    // A record is pushed also when nothing changes.
    kvtest::ClickItem(dlg, IDOK);
    EXPECT_EQ(s->GetUndoInfoIndex(), before + 3);
    EXPECT_EQ(top().chanRowIndex, (std::vector<long>{1, 0, 0, 1}));

    // Every channel checked: the message, no mark changed, no record.
    clickCell(dlg, 1, 0);
    clickCell(dlg, 2, 0);
    kvtest::ClickItem(dlg, IDOK);
    EXPECT_EQ(dlg->Message(), "You can not delete all channels.");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_CD_MESSAGE), "You can not delete all channels.");
    EXPECT_EQ(marks(s), (V{1, 0, 0, 1}));
    EXPECT_EQ(s->GetUndoInfoIndex(), before + 3);
    // The next click clears the message.
    clickCell(dlg, 1, 0);
    EXPECT_EQ(dlg->Message(), "");

    // Exit hides the dialog and lets the command open it again.
    kvtest::ClickItem(dlg, IDCANCEL);
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_FALSE(view->m_channelDeleteOpened);
    EXPECT_EQ(dlg->CheckList().currentRow, -1);
    EXPECT_EQ(openDialog(view), dlg);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(checks(dlg), (V{1, 0, 0, 1})) << "reopened, the checks are the marks";
}

TEST(ChannelDelete, ShownOnlyWhileItsFilesWindowIsActive)
{
    Program p;
    CFileSession* first = p.Open(writeChannels("first.kvt", 3));
    CFileSession* second = p.Open(writeChannels("second.kvt", 3));
    ASSERT_TRUE(first && second);
    CMainFrame* main = p.run.Frame();
    auto activate = [&](CFileSession* s) {
        main->MDIActivate(Program::View(s)->GetParentFrame());
        main->SetActiveWindow();
        KVPumpMessages();
    };
    activate(first);
    CChannelDeleteDlg* dlg = openDialog(Program::View(first));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->PlainTitle(), "Kavrel - " + first->GetFileName());
    EXPECT_EQ(dlg->BracketedTitle(), "Kavrel - [" + first->GetFileName() + "]");
    main->SetActiveWindow();
    ASSERT_TRUE(waitFor([&] { return dlg->CheckList().currentRow == 0; }));
    clickCell(dlg, 1, 0);
    const std::vector<int> before = checks(dlg);
    main->SetActiveWindow();
    KVPumpMessages();
    EXPECT_EQ(main->GetWindowText(), dlg->PlainTitle());
    ASSERT_TRUE(waitFor([&] { return dlg->IsWindowVisible() != FALSE; }));

    // Another file's window: hidden; back: shown, checks unchanged.
    activate(second);
    EXPECT_TRUE(waitFor([&] { return !dlg->IsWindowVisible(); })) << main->GetWindowText();
    activate(first);
    EXPECT_TRUE(waitFor([&] { return dlg->IsWindowVisible() != FALSE; })) << main->GetWindowText();
    EXPECT_EQ(checks(dlg), before);
    EXPECT_TRUE(dlg->CheckList().multiSelection.empty());

    // A maximised child: the main window's title brackets the file; the dialog stays.
    Program::View(first)->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    main->SetActiveWindow();
    KVPumpMessages();
    EXPECT_EQ(main->GetWindowText(), dlg->BracketedTitle());
    EXPECT_TRUE(waitFor([&] { return dlg->IsWindowVisible() != FALSE; }));
    // The dialog itself active: shown while its file is the active one.
    dlg->SetActiveWindow();
    KVPumpMessages();
    ASSERT_EQ(CWnd::GetActiveWindow(), dlg);
    EXPECT_TRUE(waitFor([&] { return dlg->IsWindowVisible() != FALSE; }));
    p.run.app->SetActiveIndex(1);
    EXPECT_TRUE(waitFor([&] { return !dlg->IsWindowVisible(); }));
    p.run.app->SetActiveIndex(0);
    activate(first);
    EXPECT_TRUE(waitFor([&] { return dlg->IsWindowVisible() != FALSE; }));

    // A hidden spreadsheet hides it even while the file's window is active.
    kvtest::Responder r;
    r.ExpectContaining("Do you want to close file?", IDNO);
    first->ShowSS(0);
    main->SetActiveWindow();
    EXPECT_TRUE(waitFor([&] { return !dlg->IsWindowVisible(); }));
}
