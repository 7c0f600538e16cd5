// The spreadsheet's context menus in the running program, offscreen: right-clicks on the real grid, which menu
// opens and how the selection moves, the items grayed or removed, and each chosen item reaching its command.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <functional>

#include "kv/testing/ui_driver.h"
#include "kv/ui/menu.h"
#include "ss_program.h"

using sstest::Channel;

namespace {

// What a shown menu held: every command item (those of submenus too) and the grayed ones.
struct MenuSeen {
    bool shown = false;
    std::vector<UINT> items, grayed, pictured;
    bool Has(UINT id) const { return std::find(items.begin(), items.end(), id) != items.end(); }
    bool Grayed(UINT id) const { return std::find(grayed.begin(), grayed.end(), id) != grayed.end(); }
};

void collect(const CMenu& menu, MenuSeen& seen)
{
    for (const CMenu::Item& item : menu.Items()) {
        if (item.separator) continue;
        if (const CMenu* sub = item.popupRef ? item.popupRef : item.popup.get()) {
            collect(*sub, seen);
            continue;
        }
        seen.items.push_back(item.id);
        if (!item.enabled) seen.grayed.push_back(item.id);
        if (item.image) seen.pictured.push_back(item.id);
    }
}

constexpr UINT kColumnFirst = ID_SS_PLOT_CHANNEL, kRowFirst = ID_SS_DELETE_POINTS, kCellsFirst = ID_SS_STATISTICS;

struct MenuFixture : sstest::SheetFixture {
    void Open(int readOnly = 0, bool oneChannel = false)
    {
        kvtest::SurveyFixture f;
        f.lines = {{"L1", 6}};
        f.channels = {Channel("G", "", 1, {1, 2, 3, 4, 5, 6}, 0, 2)};
        if (!oneChannel) {
            f.channels.push_back(Channel("H", "", 0, {7, 8, 9, 10, 11, 12}, 0, 1));
            f.channels.push_back(Channel("Name", "", 4, {}));
            f.channels.back().texts = {"a", "b", "c", "d", "e", "f"};
            f.channels.back().width = 4;
        }
        OpenFile(f, readOnly);
        grid = view->GetGrid();
    }
    // A right-click on a cell of the grid; the menu that shows, if any, is looked at and choose picked from it;
    // then lays out what the chosen command brings up.
    MenuSeen RightClick(int row, int column, bool menuExpected, UINT choose = 0,
                        const std::function<void(kvtest::Responder&)>& then = {})
    {
        MenuSeen seen;
        kvtest::Responder r;
        if (menuExpected)
            r.ExpectModal("menu", 0, [&](void* object) -> std::intptr_t {
                seen.shown = true;
                collect(*static_cast<CMenu*>(object), seen);
                return choose;
            });
        if (then) then(r);
        CRect cell;
        grid->GetCellRect(row, column, &cell);
        kvtest::ClickAt(grid, cell.CenterPoint(), kvtest::None, true);
        KVPumpMessages();
        EXPECT_TRUE(r.Done());
        return seen;
    }
    CCellRange Range() const { return grid->GetSelectedRange(); }
    CGridCtrl* grid = nullptr;
};

bool operator==(const CCellRange& a, const CCellRange& b)
{
    return a.minRow == b.minRow && a.minCol == b.minCol && a.maxRow == b.maxRow && a.maxCol == b.maxCol;
}

}  // namespace

TEST_F(MenuFixture, TheClickedCellAndTheSelectionChooseTheMenu)
{
    const struct {
        const char* what;
        bool oneChannel;
        CCellRange selection;  // set before the click; invalid: as the file opened
        int row, column;
        UINT first;  // the first item of the menu that opens, 0 for none
        CCellRange after;
        long location;  // the current location after the click (-1: unchanged)
        int position;  // the current channel after the click
    } cases[] = {
        {"a heading", false, {}, 0, 2, kColumnFirst, {1, 2, 1, 2}, -1, 1},
        {"the corner", false, {}, 0, 0, 0, {}, -1, 0},
        {"a cell outside the selection", false, {}, 4, 2, kCellsFirst, {4, 2, 4, 2}, 3, 1},
        {"an Index cell outside the selection", false, {}, 3, 0, kRowFirst, {3, 1, 3, 3}, 2, 0},
        {"a cell inside a block", false, {2, 1, 4, 1}, 3, 1, kCellsFirst, {2, 1, 4, 1}, -1, 0},
        {"an Index cell inside selected rows", false, {2, 1, 4, 3}, 3, 0, kRowFirst, {2, 1, 4, 3}, -1, 0},
        {"a cell inside several columns", false, {2, 1, 3, 2}, 2, 2, 0, {2, 1, 3, 2}, -1, 0},
        {"a cell of a file with one channel", true, {}, 2, 1, kCellsFirst, {2, 1, 2, 1}, 1, 0},
        {"an Index cell of a file with one channel", true, {}, 2, 0, kRowFirst, {2, 1, 2, 1}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(0, c.oneChannel);
        Select(0, 0, 0);
        if (c.selection.IsValid()) grid->SetSelectedRange(c.selection);
        const MenuSeen seen = RightClick(c.row, c.column, c.first != 0);
        EXPECT_EQ(seen.shown, c.first != 0);
        if (seen.shown) {
            EXPECT_EQ(seen.items.front(), c.first);
        }
        if (c.after.IsValid()) {
            EXPECT_TRUE(Range() == c.after)
                << Range().minRow << "," << Range().minCol << " " << Range().maxRow << "," << Range().maxCol;
        }
        if (c.location >= 0) {
            EXPECT_EQ(s->currentLocation, c.location);
            EXPECT_EQ(s->prevLocation, c.location);
        }
        EXPECT_EQ(doc->GetCurrentColumnIndex(), c.position);
        EXPECT_EQ(view->m_rowSelectionMode, c.column == 0 && c.row > 0);
    }
}

TEST_F(MenuFixture, TheColumnMenuFollowsTheChannel)
{
    Open();
    // A channel in use: Delete and no Restore; nothing is plotted beyond the first curve.
    MenuSeen seen = RightClick(0, 1, true);
    EXPECT_TRUE(seen.Has(ID_SS_DELETE_CHANNEL));
    EXPECT_FALSE(seen.Has(ID_SS_RESTORE_CHANNEL));
    EXPECT_EQ(seen.grayed, (std::vector<UINT>{ID_SS_REMOVE_FROM_PLOT}));
    // Pictures from the toolbar strip and the menu strip.
    EXPECT_EQ(seen.pictured, (std::vector<UINT>{ID_SS_PLOT_CHANNEL, ID_SS_GRID_CHANNEL, ID_SS_RENAME_CHANNEL,
                                                ID_SS_STATISTICS, ID_SS_SORT, ID_SS_FILTERS, ID_SS_COLUMN_FORMAT}));
    // A text channel has no statistics.
    seen = RightClick(0, 3, true);
    EXPECT_EQ(seen.grayed, (std::vector<UINT>{ID_SS_REMOVE_FROM_PLOT, ID_SS_STATISTICS}));
    // A deleted channel: Restore instead of Delete, and what needs its data grayed.
    doc->DeleteColumn(2, 1);
    seen = RightClick(0, 2, true);
    EXPECT_FALSE(seen.Has(ID_SS_DELETE_CHANNEL));
    EXPECT_TRUE(seen.Has(ID_SS_RESTORE_CHANNEL));
    EXPECT_EQ(seen.grayed,
              (std::vector<UINT>{ID_SS_PLOT_CHANNEL, ID_SS_REMOVE_FROM_PLOT, ID_SS_GRID_CHANNEL, ID_SS_RENAME_CHANNEL,
                                 ID_SS_INSERT_CHANNEL, ID_SS_STATISTICS, ID_SS_COLUMN_FORMAT}));
    // Restore Channel from that menu takes the mark away.
    RightClick(0, 2, true, ID_SS_RESTORE_CHANNEL);
    EXPECT_FALSE(doc->IsColumnDeleted(2));
}

TEST_F(MenuFixture, AReadOnlyFileGraysWhatWouldWriteIt)
{
    Open(1);
    QGuiApplication::clipboard()->setText("5");
    MenuSeen seen = RightClick(0, 1, true);
    EXPECT_EQ(seen.grayed,
              (std::vector<UINT>{ID_SS_REMOVE_FROM_PLOT, ID_SS_INSERT_CHANNEL, ID_SS_SORT, ID_SS_FILTERS}));
    seen = RightClick(2, 1, true);
    EXPECT_EQ(seen.grayed, (std::vector<UINT>{ID_SS_TRANSFORM, ID_SS_SET_DUMMY, ID_EDIT_PASTE}));
    grid->SetSelectedRange(2, 1, 3, 3);
    seen = RightClick(2, 0, true);
    EXPECT_EQ(seen.grayed,
              (std::vector<UINT>{ID_SS_RESTORE_POINTS, ID_SS_AVERAGE_DATA, ID_SS_INSERT_POINT, ID_SS_INSERT_POINTS}));
}

TEST_F(MenuFixture, TheCellsMenuOffersPasteOnlyWithTextOnTheClipboard)
{
    Open();
    QGuiApplication::clipboard()->clear();
    MenuSeen seen = RightClick(2, 1, true);
    EXPECT_EQ(seen.grayed, (std::vector<UINT>{ID_EDIT_PASTE}));
    EXPECT_EQ(seen.pictured, (std::vector<UINT>{ID_SS_STATISTICS, ID_SS_TRANSFORM, ID_EDIT_COPY, ID_EDIT_PASTE}));
    QGuiApplication::clipboard()->setText("42.5");
    EXPECT_TRUE(RightClick(2, 1, true, ID_EDIT_PASTE).grayed.empty());
    EXPECT_EQ(doc->GetStoredCellText(0, 0, 1), "42.5");
    // Copy from the menu puts the cell on the clipboard as it is shown.
    RightClick(4, 2, true, ID_EDIT_COPY);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "10.0");
}

TEST_F(MenuFixture, TheRowMenuFollowsTheMarksOfTheRowsAndPreparesTheUndoOfItsDelete)
{
    Open();
    // One row: no average; nothing deleted, so nothing to restore.
    EXPECT_EQ(RightClick(2, 0, true).grayed, (std::vector<UINT>{ID_SS_RESTORE_POINTS, ID_SS_AVERAGE_DATA}));
    // A block of three rows, deleted from the menu with its record; the menu then offers Restore only.
    grid->SetSelectedRange(2, 1, 4, 3);
    Select(0, 1, 3);
    EXPECT_EQ(RightClick(3, 0, true, ID_SS_DELETE_POINTS).grayed, (std::vector<UINT>{ID_SS_RESTORE_POINTS}));
    for (long k = 0; k < 6; ++k) EXPECT_EQ(s->IsLocMarkedToDelete(0, k), k >= 1 && k <= 3) << k;
    EXPECT_EQ(s->GetUndoType(), UNDO_DELETE_BLOCK);
    grid->SetSelectedRange(2, 1, 4, 3);
    EXPECT_EQ(RightClick(3, 0, true).grayed, (std::vector<UINT>{ID_SS_DELETE_POINTS}));
    s->DoUndoFrmApp();
    for (long k = 0; k < 6; ++k) EXPECT_FALSE(s->IsLocMarkedToDelete(0, k)) << k;

    // Rows picked one by one: Restore only when every one of them is deleted.
    for (long row : {0L, 2L, 5L}) doc->AddSelectedRow(row);
    grid->SetSelectedRange(1, 1, 1, 3);
    EXPECT_EQ(RightClick(1, 0, true, ID_SS_DELETE_POINTS).grayed,
              (std::vector<UINT>{ID_SS_RESTORE_POINTS, ID_SS_AVERAGE_DATA}));
    EXPECT_EQ(s->GetUndoType(), UNDO_DELETE_SELECTED);
    EXPECT_EQ(s->GetUndoTotalChanRow(), 3);
    for (long row : {0L, 2L, 5L}) doc->AddSelectedRow(row);
    grid->SetSelectedRange(1, 1, 1, 3);
    EXPECT_EQ(RightClick(1, 0, true).grayed, (std::vector<UINT>{ID_SS_DELETE_POINTS, ID_SS_AVERAGE_DATA}));
}

TEST_F(MenuFixture, EveryItemReachesItsCommand)
{
    Open();
    // Every command of the three menus has its handler in the view.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_SS_CONTEXT_MENU));
    MenuSeen all;
    collect(menu, all);
    EXPECT_EQ(all.items.size(), 22u);
    for (UINT id : all.items) EXPECT_TRUE(view->OnCmdMsg(id, KV_CN_PROBE, nullptr)) << id;

    // The items that open a dialog open it.
    const struct {
        int row, column;
        UINT id;
        int dialog;
    } dialogs[] = {{0, 1, ID_SS_RENAME_CHANNEL, 7012},
                   {0, 1, ID_SS_INSERT_CHANNEL, 7013},
                   {0, 1, ID_SS_COLUMN_FORMAT, 5136}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.id);
        RightClick(d.row, d.column, true, d.id, [&](kvtest::Responder& r) {
            r.ExpectModal("dialog", d.dialog, [](void*) -> std::intptr_t { return IDCANCEL; });
        });
    }
    RightClick(0, 1, true, ID_SS_OUTLIER_REMOVAL);
    ASSERT_NE(view->m_outlierDialog, nullptr);
    EXPECT_TRUE(view->m_outlierDialog->IsWindowVisible());
    RightClick(2, 1, true, ID_SS_STATISTICS);
    EXPECT_NE(view->m_statisticsDialog, nullptr);
    // The point and channel commands act on what the click made current.
    RightClick(3, 1, true, ID_SS_SET_DUMMY);
    EXPECT_EQ(doc->GetStoredCellText(0, 0, 2), "*");
    RightClick(0, 2, true, ID_SS_DELETE_CHANNEL);
    EXPECT_TRUE(doc->IsColumnDeleted(2));
}
