/*
 * Drives a grid control in virtual mode, where each cell's text comes from a callback at the
 * moment it is needed. A shared fixture builds a parent window and a grid of 1,000,001 rows by 50
 * columns, and its callback records which cells were asked for. The tests scroll, click, press
 * keys or draw, then compare those records, the grid's state and the notices the parent received.
 * The records add up from construction on, so a test has to reset them, through the fixture's
 * paint helper or by hand, before it counts anything.
 */
#include <gtest/gtest.h>

#include <set>

#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/grid.h"

namespace {
// Records the grid's notices to its parent.
class GridOwner : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> notices;
    void OnClick(NMHDR* h, LRESULT*) { note("click", h); }
    void OnDbl(NMHDR* h, LRESULT*) { note("dblclick", h); }
    void OnRight(NMHDR* h, LRESULT*) { note("rclick", h); }
    void OnSel(NMHDR* h, LRESULT*) { note("selchanged", h); }
    // The cast is valid only for notices that carry the grid's larger structure, so route no other
    // control's notices here.
    void note(const char* what, NMHDR* h)
    {
        auto* g = reinterpret_cast<NM_GRIDVIEW*>(h);
        notices.push_back(std::string(what) + " " + std::to_string(g->iRow) + "," + std::to_string(g->iColumn));
    }
};
// The id 300 must match the one passed to grid.Create in the fixture; otherwise the notices vector
// stays empty.
BEGIN_MESSAGE_MAP(GridOwner, CWnd)
ON_NOTIFY(NM_CLICK, 300, &GridOwner::OnClick)
ON_NOTIFY(NM_DBLCLK, 300, &GridOwner::OnDbl)
ON_NOTIFY(NM_RCLICK, 300, &GridOwner::OnRight)
ON_NOTIFY(GVN_SELCHANGED, 300, &GridOwner::OnSel)
END_MESSAGE_MAP()

struct Fixture {
    // The owner is declared before the grid so that the grid is destroyed first, while its parent
    // still exists.
    GridOwner owner;
    CGridCtrl grid;
    // Counts repeated requests too, whereas the set below folds duplicates into one entry.
    long long calls = 0;
    std::set<std::pair<long long, int>> asked;
    Fixture()
    {
        owner.Create(nullptr, "grid", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400), nullptr, 0);
        grid.Create(CRect(0, 0, 640, 400), &owner, 300);
        grid.SetVirtualMode(true);
        grid.SetFixedRowSelection(true);
        grid.SetFixedColumnSelection(true);
        grid.SetCallbackFunc([this](GV_DISPINFO& info) {
            ++calls;
            asked.insert({info.item.row, info.item.col});
            const int r = info.item.row, c = info.item.col;
            // Row 0 gives headings and column 0 row numbers, with an empty corner; cell (11, 1)
            // becomes "11:1", which the printing test looks for.
            if (r == 0)
                info.item.strText = c == 0 ? "" : "C" + std::to_string(c);
            else if (c == 0)
                info.item.strText = std::to_string(r);
            else
                info.item.strText = std::to_string(r) + ":" + std::to_string(c);
            if (r > 0 && c == 3) info.item.crBkClr = RGB(255, 255, 0);
        });
        grid.SetColumnCount(50);
        grid.SetRowCount(1000001);  // the heading row and a million rows
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        grid.SetDefaultRowHeight(20);
        for (int c = 0; c < 50; ++c) grid.SetColumnWidth(c, 60);
        owner.ShowWindow(SW_SHOW);
    }
    // Clears the records first, then forces the repaint at once through UpdateWindow, so that on
    // return they describe this paint.
    void paint()
    {
        calls = 0;
        asked.clear();
        grid.Invalidate();
        grid.UpdateWindow();
    }
    CPoint cellPoint(long long row, int col)
    {
        CRect r;
        EXPECT_TRUE(grid.GetCellRect(row, col, &r)) << row << "," << col;
        return r.CenterPoint();
    }
};
}  // namespace

TEST(Grid, AMillionRowsAskOnlyForTheVisibleCells)
{
    Fixture f;
    f.paint();
    // Two rows are added for the heading and a partly shown last row. 640 / 60 + 1 is 11: ten
    // whole columns and one cut off.
    const int rows = f.grid.GetVisibleNonFixedRowCount() + 2, cols = 640 / 60 + 1;
    ASSERT_GT(f.calls, 0);
    EXPECT_LE(f.calls, rows * cols);
    for (const auto& [r, c] : f.asked) {
        EXPECT_LT(r, rows);
        EXPECT_LT(c, cols);
    }
    // Far down: the rows asked for are the ones shown, and nothing near the top.
    f.grid.ScrollTo(500000, 20);
    f.paint();
    EXPECT_LE(f.calls, rows * cols);
    // Starts above any row in the grid; the heading row is skipped below because it would always
    // win as row 0.
    long long lowest = 1 << 30;
    for (const auto& [r, c] : f.asked)
        if (r > 0) lowest = std::min(lowest, r);
    // Scroll positions count from the first row that is not fixed, so position 500000 shows row
    // 500001 first, and column position 20 shows column 21.
    EXPECT_EQ(lowest, 500001);
    EXPECT_TRUE(f.asked.count({500001, 21}));
    EXPECT_TRUE(f.asked.count({500001, 0}));  // the fixed column stays
    EXPECT_TRUE(f.asked.count({0, 21}));  // and the heading row
    ASSERT_TRUE(kvtest::RenderToPng(&f.grid, kvtest::ArtefactPath("grid-far-down.png")));
    f.grid.ScrollTo(2000000, 0);  // past the end: the last page
    EXPECT_EQ(f.grid.GetTopRow(), 1000000 - f.grid.GetVisibleNonFixedRowCount());
}

TEST(Grid, ClicksAndKeysSelectCellsRowsAndColumns)
{
    Fixture f;
    f.paint();
    kvtest::ClickAt(&f.grid, f.cellPoint(3, 2));
    EXPECT_EQ(f.grid.GetFocusCell(), (CCellID{3, 2}));
    EXPECT_TRUE(f.grid.IsCellSelected(3, 2));
    kvtest::ClickAt(&f.grid, f.cellPoint(5, 4), kvtest::Shift);
    const CCellRange r = f.grid.GetSelectedRange();
    EXPECT_EQ(r.minRow, 3);
    EXPECT_EQ(r.maxRow, 5);
    EXPECT_EQ(r.minCol, 2);
    EXPECT_EQ(r.maxCol, 4);
    // A heading selects its column, a row number its row.
    kvtest::ClickAt(&f.grid, f.cellPoint(0, 6));
    // This row was never painted, so selecting a column cannot depend on which cells are on
    // screen.
    EXPECT_TRUE(f.grid.IsCellSelected(999999, 6));
    EXPECT_FALSE(f.grid.IsCellSelected(1, 5));
    kvtest::ClickAt(&f.grid, f.cellPoint(7, 0));
    EXPECT_TRUE(f.grid.IsCellSelected(7, 49));
    EXPECT_FALSE(f.grid.IsCellSelected(8, 1));
    // The two flags give a right click and a double click on the same cell; their notices are
    // looked up at the end of the test.
    kvtest::ClickAt(&f.grid, f.cellPoint(2, 2), kvtest::None, true);
    kvtest::ClickAt(&f.grid, f.cellPoint(2, 2), kvtest::None, false, true);
    // Keys move the focus cell and scroll to keep it shown.
    kvtest::ClickAt(&f.grid, f.cellPoint(1, 1));
    kvtest::PressKey(&f.grid, VK_DOWN);
    kvtest::PressKey(&f.grid, VK_RIGHT);
    EXPECT_EQ(f.grid.GetFocusCell(), (CCellID{2, 2}));
    kvtest::PressKey(&f.grid, VK_END, kvtest::Ctrl);
    EXPECT_EQ(f.grid.GetFocusCell(), (CCellID{1000000, 49}));
    EXPECT_EQ(f.grid.GetTopRow() + f.grid.GetVisibleNonFixedRowCount(), 1000000);
    f.paint();
    EXPECT_TRUE(f.asked.count({1000000, 49}));
    kvtest::PressKey(&f.grid, VK_HOME, kvtest::Ctrl);
    // Ctrl+Home stops at the first cell that is not fixed, not at the corner (0, 0).
    EXPECT_EQ(f.grid.GetFocusCell(), (CCellID{1, 1}));
    EXPECT_EQ(f.grid.GetTopRow(), 0);
    // Guards the iterator arithmetic below, which needs two entries. The selection change must be
    // told before the click that caused it.
    ASSERT_GE(f.owner.notices.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(f.owner.notices.begin(), f.owner.notices.begin() + 2),
              (std::vector<std::string>{"selchanged 3,2", "click 3,2"}));
    EXPECT_NE(std::find(f.owner.notices.begin(), f.owner.notices.end(), "rclick 2,2"), f.owner.notices.end());
    EXPECT_NE(std::find(f.owner.notices.begin(), f.owner.notices.end(), "dblclick 2,2"), f.owner.notices.end());
}

TEST(Grid, PrintsThroughAnyDC)
{
    Fixture f;
    CDC rec;
    rec.CreateRecording(2000, 1000, 300);
    std::vector<KVDrawOp> ops;
    rec.StartRecording(&ops);
    // Showing the window may already have called the callback, so the count restarts here.
    f.calls = 0;
    f.grid.DrawCells(&rec, CRect(0, 0, 600, 100), 10, 0);
    // 5 rows of 20 (the heading and rows 11-14) × 10 columns of 60.
    EXPECT_EQ(f.calls, 50);
    int texts = 0;
    bool sawRow11 = false;
    for (const auto& op : ops)
        if (op.op == "DrawText") {
            ++texts;
            sawRow11 |= op.text == "11:1";
        }
    EXPECT_EQ(texts, 49);  // every cell but the empty corner
    EXPECT_TRUE(sawRow11);
}
