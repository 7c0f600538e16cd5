// CHANNEL DELETE in the running program offscreen: the channel check list through real clicks with Shift and
// Ctrl, Apply with its undo records, and the dialog following the active window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include "ChannelDeleteDlg.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/system.h"
#include "ss_fixture.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;

namespace {

// Runs the event loop (timers included) until the condition holds, at most two seconds.
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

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
        {"the check of 3: 2..5 take its state", 3, 0, kvtest::None, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}, {2, 3, 4, 5},
         {2, 3, 4, 5}, 2},
        {"the check of 3 again: 2..5 cleared", 3, 0, kvtest::None, V(10, 0), {2, 3, 4, 5}, {2, 3, 4, 5}, 2},
        {"the check of 8: 8 alone", 8, 0, kvtest::None, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {2, 3, 4, 5}, {2, 3, 4, 5}, 2},
        {"a plain click on a name ends the multi-selection", 7, 1, kvtest::None, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {},
         {7}, 7},
        {"a plain check with no multi-selection: that row, current", 1, 0, kvtest::None,
         {0, 1, 0, 0, 0, 0, 0, 0, 1, 0}, {}, {1}, 1},
        {"Ctrl click on a name adds a row", 6, 2, kvtest::Ctrl, {0, 1, 0, 0, 0, 0, 0, 0, 1, 0}, {1, 6}, {1, 6}, 1},
        {"Ctrl on a check box collects the selection", 9, 0, kvtest::Ctrl, {0, 1, 0, 0, 0, 0, 0, 0, 1, 1}, {1, 6, 9},
         {1, 6, 9}, 1},
        {"the check of 6 gives 1, 6 and 9 its state", 6, 0, kvtest::None, {0, 1, 0, 0, 0, 0, 1, 0, 1, 1}, {1, 6, 9},
         {1, 6, 9}, 1},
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
