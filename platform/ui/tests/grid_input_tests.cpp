// The grid of cells under the mouse and the keyboard: which notices reach the owner, in which order, with
// which cell and keys, and what ends up selected, cell by cell.
#include "grid_fixture.h"

using namespace gridtest;

namespace {

constexpr int SEL = GVN_SELCHANGING, SELD = GVN_SELCHANGED, EXT = GVN_SELEXTEND;

// The helpers below fill this by position, so the order of the members matters: key() passes an
// empty cell list and the modifiers before the key code.
struct Input {
    enum Kind { Press, Right, Double, Drag, Key } kind;
    std::vector<CCellID> cells;  // one for presses, the path of a drag
    unsigned mods = kvtest::None;
    int key = 0;
};
Input press(int r, int c, unsigned m = kvtest::None)
{
    return {Input::Press, {{r, c}}, m};
}
Input right(int r, int c)
{
    return {Input::Right, {{r, c}}};
}
Input dbl(int r, int c)
{
    return {Input::Double, {{r, c}}};
}
Input drag(std::vector<CCellID> path, unsigned m = kvtest::None)
{
    return {Input::Drag, std::move(path), m};
}
Input key(int vk, unsigned m = kvtest::None)
{
    return {Input::Key, {}, m, vk};
}

// Turns cells into window points just before the input is sent. at() asks the grid where a cell
// lies now, so the cell must have a rectangle at the current scroll position.
void give(Grid& g, const Input& in)
{
    switch (in.kind) {
    case Input::Press: kvtest::ClickAt(&g.grid, g.at(in.cells[0].row, in.cells[0].col), in.mods); break;
    case Input::Right: kvtest::ClickAt(&g.grid, g.at(in.cells[0].row, in.cells[0].col), in.mods, true); break;
    case Input::Double: kvtest::ClickAt(&g.grid, g.at(in.cells[0].row, in.cells[0].col), in.mods, false, true); break;
    case Input::Drag: {
        // The points of a drag are worked out before it starts. Scrolling or selecting during the
        // drag does not move them.
        std::vector<CPoint> path;
        for (const CCellID& c : in.cells) path.push_back(g.at(c.row, c.col));
        kvtest::Drag(&g.grid, path, in.mods);
        break;
    }
    case Input::Key: kvtest::PressKey(&g.grid, in.key, in.mods); break;
    }
}

// One row of the table below. The inputs in before build up the state, then a single input is
// judged by its notices, the selected cells and the focus, which need not be the cell pressed.
struct Case {
    const char* name;
    std::vector<Input> before;  // inputs whose notices are not looked at
    Input input;  // the input under test
    std::vector<Notice> notices;  // what it sends, in order
    std::vector<CCellRange> selection;  // what is selected after it
    CCellID focus;
    // Runs on a new grid before any input. A case that leaves it out keeps the settings of the
    // fixture.
    std::function<void(CGridCtrl&)> setup = nullptr;
};

// Short names for the last two fields of a Notice, Shift and Ctrl, as the owner read them while
// the notice ran.
constexpr bool S = true, C = true, _ = false;
// The grid has rows 1..20, columns 1..6; 12 whole rows show below the heading.
const int kLast = 20, kCols = 6, kAll = kCols;

// Notices must match in order and in number, while selections are compared cell by cell, so the
// order of their ranges does not matter. GVN_SELEXTEND appears for Shift, Ctrl or a drag that
// changes the selection, and NM_CLICK when the button is released on the cell it was pressed on. A
// drag from row 2 that ends elsewhere therefore has no click, but one that comes back has. PgDn
// moves by the 12 whole rows shown, so row 2 goes to 14. A press in the number column keeps the
// focus column: from (2,2), pressing (5,0) gives (5,2).
const Case kCases[] = {
    {"a press selects its cell",
     {},
     press(2, 3),
     {{SEL, 2, 3, _, _}, {SELD, 2, 3, _, _}, {NM_CLICK, 2, 3, _, _}},
     {{2, 3, 2, 3}},
     {2, 3}},
    {"Shift widens from the anchor",
     {press(2, 2)},
     press(4, 3, kvtest::Shift),
     {{SEL, 4, 3, S, _}, {SELD, 4, 3, S, _}, {EXT, 4, 3, S, _}, {NM_CLICK, 4, 3, S, _}},
     {{2, 2, 4, 3}},
     {4, 3}},
    {"Shift keeps to one column when asked",
     {press(2, 2)},
     press(4, 3, kvtest::Shift),
     {{SEL, 4, 3, S, _}, {SELD, 4, 3, S, _}, {EXT, 4, 3, S, _}, {NM_CLICK, 4, 3, S, _}},
     {{2, 2, 4, 2}},
     {4, 3},
     [](CGridCtrl& g) {
         // The focus still goes to the pressed cell (4,3), but the selection stays in the anchor's
         // column 2, rows 2 to 4.
         g.SetSingleColSelection(true);
     }},
    {"Ctrl adds a cell to the set",
     {press(2, 2)},
     press(4, 4, kvtest::Ctrl),
     {{SEL, 4, 4, _, C}, {SELD, 4, 4, _, C}, {EXT, 4, 4, _, C}, {NM_CLICK, 4, 4, _, C}},
     {{2, 2, 2, 2}, {4, 4, 4, 4}},
     {4, 4}},
    {"Ctrl takes a selected cell out",
     {press(2, 2), press(2, 4, kvtest::Shift)},
     press(2, 3, kvtest::Ctrl),
     {{SEL, 2, 3, _, C}, {SELD, 2, 3, _, C}, {EXT, 2, 3, _, C}, {NM_CLICK, 2, 3, _, C}},
     {{2, 2, 2, 2}, {2, 4, 2, 4}},
     {2, 3}},
    {"a drag selects the rectangle of the cells it enters",
     {},
     drag({{2, 2}, {2, 3}, {3, 3}, {3, 4}}),
     {{SEL, 2, 2, _, _}, {SELD, 2, 2, _, _}, {EXT, 2, 3, _, _}, {EXT, 3, 3, _, _}, {EXT, 3, 4, _, _}},
     {{2, 2, 3, 4}},
     {3, 4}},
    {"a drag back to the pressed cell clicks it",
     {},
     drag({{2, 2}, {3, 2}, {2, 2}}),
     {{SEL, 2, 2, _, _}, {SELD, 2, 2, _, _}, {EXT, 3, 2, _, _}, {EXT, 2, 2, _, _}, {NM_CLICK, 2, 2, _, _}},
     {{2, 2, 2, 2}},
     {2, 2}},
    {"a Ctrl drag adds its rectangle to the set",
     {press(1, 1)},
     drag({{3, 3}, {4, 4}}, kvtest::Ctrl),
     {{SEL, 3, 3, _, C}, {SELD, 3, 3, _, C}, {EXT, 3, 3, _, C}, {EXT, 4, 4, _, C}},
     {{1, 1, 1, 1}, {3, 3, 4, 4}},
     {4, 4}},
    {"a press in the number column selects its row",
     {press(2, 2)},
     press(5, 0),
     {{SEL, 5, 0, _, _}, {SELD, 5, 0, _, _}, {NM_CLICK, 5, 0, _, _}},
     {{5, 1, 5, kAll}},
     {5, 2}},
    {"Ctrl presses in the number column build the rows",
     {press(3, 0)},
     press(5, 0, kvtest::Ctrl),
     {{SEL, 5, 0, _, C}, {SELD, 5, 0, _, C}, {EXT, 5, 0, _, C}, {NM_CLICK, 5, 0, _, C}},
     {{3, 1, 3, kAll}, {5, 1, 5, kAll}},
     {5, 1}},
    {"Shift in the number column takes the rows between",
     {press(3, 0)},
     press(6, 0, kvtest::Shift),
     {{SEL, 6, 0, S, _}, {SELD, 6, 0, S, _}, {EXT, 6, 0, S, _}, {NM_CLICK, 6, 0, S, _}},
     {{3, 1, 6, kAll}},
     {6, 1}},
    {"a drag in the number column selects rows",
     {},
     drag({{2, 0}, {3, 0}, {3, 2}, {4, 1}}),
     {{SEL, 2, 0, _, _}, {SELD, 2, 0, _, _}, {EXT, 3, 0, _, _}, {EXT, 4, 0, _, _}},
     {{2, 1, 4, kAll}},
     {4, 1}},
    {"a heading press tells its column and leaves the selection",
     {press(2, 2)},
     press(0, 3),
     {{SEL, 0, 3, _, _}, {SELD, 0, 3, _, _}, {NM_CLICK, 0, 3, _, _}},
     {{2, 2, 2, 2}},
     {2, 2}},
    {"a heading press selects its column when asked",
     {press(2, 2)},
     press(0, 3),
     {{SEL, 0, 3, _, _}, {SELD, 0, 3, _, _}, {NM_CLICK, 0, 3, _, _}},
     {{1, 3, kLast, 3}},
     {2, 3},
     [](CGridCtrl& g) {
         // Now the heading press takes column 3 from row 1 to 20. The focus changes column and
         // keeps its row, from (2,2) to (2,3).
         g.SetFixedRowSelection(true);
     }},
    {"a press in the number column without row selection",
     {press(2, 2)},
     press(5, 0),
     {{SEL, 5, 0, _, _}, {SELD, 5, 0, _, _}, {NM_CLICK, 5, 0, _, _}},
     {{2, 2, 2, 2}},
     {2, 2},
     [](CGridCtrl& g) {
         // The fixture turns this on, so the case has to turn it off. The notices are the same as
         // with it on, but selection and focus stay at (2,2).
         g.SetFixedColumnSelection(false);
     }},
    {"a Ctrl heading press without column selection extends nothing",
     {press(2, 2)},
     press(0, 3, kvtest::Ctrl),
     {{SEL, 0, 3, _, C}, {SELD, 0, 3, _, C}, {NM_CLICK, 0, 3, _, C}},
     {{2, 2, 2, 2}},
     {2, 2}},
    {"the corner only clicks", {press(2, 2)}, press(0, 0), {{NM_CLICK, 0, 0, _, _}}, {{2, 2, 2, 2}}, {2, 2}},
    {"a right click keeps focus and selection",
     {press(2, 2)},
     right(4, 4),
     {{NM_RCLICK, 4, 4, _, _}},
     {{2, 2, 2, 2}},
     {2, 2}},
    {"a double click",
     {},
     dbl(3, 3),
     {{SEL, 3, 3, _, _}, {SELD, 3, 3, _, _}, {NM_CLICK, 3, 3, _, _}, {NM_DBLCLK, 3, 3, _, _}},
     {{3, 3, 3, 3}},
     {3, 3}},
    {"Down moves the focus",
     {press(2, 2)},
     key(VK_DOWN),
     {{SEL, 3, 2, _, _}, {SELD, 3, 2, _, _}},
     {{3, 2, 3, 2}},
     {3, 2}},
    {"Shift Right widens",
     {press(2, 2)},
     key(VK_RIGHT, kvtest::Shift),
     {{SEL, 2, 3, S, _}, {SELD, 2, 3, S, _}, {EXT, 2, 3, S, _}},
     {{2, 2, 2, 3}},
     {2, 3}},
    {"Up at the top row moves nothing", {press(1, 2)}, key(VK_UP), {}, {{1, 2, 1, 2}}, {1, 2}},
    {"Left stops at the first column", {press(2, 1)}, key(VK_LEFT), {}, {{2, 1, 2, 1}}, {2, 1}},
    {"PgDn moves a page",
     {press(2, 2)},
     key(VK_NEXT),
     {{SEL, 14, 2, _, _}, {SELD, 14, 2, _, _}},
     {{14, 2, 14, 2}},
     {14, 2}},
    {"Shift PgDn widens a page",
     {press(2, 2)},
     key(VK_NEXT, kvtest::Shift),
     {{SEL, 14, 2, S, _}, {SELD, 14, 2, S, _}, {EXT, 14, 2, S, _}},
     {{2, 2, 14, 2}},
     {14, 2}},
    {"Ctrl End goes to the last cell",
     {press(2, 2)},
     key(VK_END, kvtest::Ctrl),
     {{SEL, kLast, kCols, _, C}, {SELD, kLast, kCols, _, C}, {EXT, kLast, kCols, _, C}},
     {{kLast, kCols, kLast, kCols}},
     {kLast, kCols}},
    {"Ctrl Shift End selects to the last cell",
     {press(2, 2)},
     key(VK_END, kvtest::Ctrl | kvtest::Shift),
     {{SEL, kLast, kCols, S, C}, {SELD, kLast, kCols, S, C}, {EXT, kLast, kCols, S, C}},
     {{2, 2, kLast, kCols}},
     {kLast, kCols}},
    {"a first key takes the first cell",
     {},
     key(VK_DOWN),
     {{SEL, 1, 1, _, _}, {SELD, 1, 1, _, _}},
     {{1, 1, 1, 1}},
     {1, 1}},
};

}  // namespace

TEST(GridInput, EachInputSendsItsNoticesAndSelectsItsCells)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new grid and owner for each case, so no selection, scroll position or setting carries
        // over to the next.
        Grid g(kLast, kCols);
        if (c.setup) c.setup(g.grid);
        // The page keys in the table count on this number. If the window showed another number of
        // rows, PgDn would not go from 2 to 14.
        ASSERT_EQ(g.grid.GetVisibleNonFixedRowCount(), 12);
        for (const Input& in : c.before) give(g, in);
        // Drops what the preparing inputs sent, so the comparison covers the input under test
        // alone.
        g.owner.notices.clear();
        give(g, c.input);
        EXPECT_EQ(g.owner.notices, c.notices);
        // selected() asks about the heading row and number column too, 21 by 7 cells here, so a
        // heading cell wrongly marked as selected would fail this.
        EXPECT_EQ(g.selected(), cells(c.selection));
        EXPECT_EQ(g.grid.GetFocusCell(), c.focus);
        // Once the input is over no key counts as held.
        EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
        EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
    }
}

TEST(GridInput, TheRangeIsTheBoundsOfACtrlSet)
{
    Grid g;
    kvtest::ClickAt(&g.grid, g.at(2, 2));
    kvtest::ClickAt(&g.grid, g.at(5, 4), kvtest::Ctrl);
    // The range is the box around the set: (2,2) and (5,4) give 4 rows by 3 columns, though just
    // two of those 12 cells are selected. IsCellSelected is what decides about a single cell.
    EXPECT_EQ(g.grid.GetSelectedRange(), CCellRange(2, 2, 5, 4));
    EXPECT_FALSE(g.grid.IsCellSelected(3, 3));
    // Taking both cells out leaves nothing selected.
    kvtest::ClickAt(&g.grid, g.at(2, 2), kvtest::Ctrl);
    kvtest::ClickAt(&g.grid, g.at(5, 4), kvtest::Ctrl);
    EXPECT_FALSE(g.grid.GetSelectedRange().IsValid());
    EXPECT_TRUE(g.selected().empty());
}

TEST(GridInput, KeysScrollTheFocusIntoView)
{
    // The checks here use the focus and scroll position and leave selected() alone, which would
    // ask about some 41 million cells on a grid of this size.
    Grid g(1000000, 40);
    kvtest::ClickAt(&g.grid, g.at(1, 1));
    for (int k = 0; k < 100; ++k) kvtest::PressKey(&g.grid, VK_NEXT);
    // A hundred pages of 12 rows from row 1 lead to row 1201.
    EXPECT_EQ(g.grid.GetFocusCell(), CCellID(1 + 100 * 12, 1));
    // The top row counts the rows scrolled away, so the whole rows shown are top + 1 to top + 12.
    // Row 1201 is then the last whole one, with a top row of 1189.
    EXPECT_EQ(g.grid.GetTopRow() + 12, 1 + 100 * 12);
    kvtest::PressKey(&g.grid, VK_END, kvtest::Ctrl);
    EXPECT_EQ(g.grid.GetFocusCell(), CCellID(1000000, 40));
    EXPECT_EQ(g.grid.GetTopRow() + 12, 1000000);
    RECT r;
    // The last cell must lie wholly inside the window, so Ctrl End has to scroll sideways as well
    // as down.
    ASSERT_TRUE(g.grid.GetCellRect(1000000, 40, &r));
    CRect client;
    g.grid.GetClientRect(&client);
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
    kvtest::PressKey(&g.grid, VK_HOME, kvtest::Ctrl);
    EXPECT_EQ(g.grid.GetFocusCell(), CCellID(1, 1));
    EXPECT_EQ(g.grid.GetTopRow(), 0);
    EXPECT_EQ(g.grid.GetLeftCol(), 0);
}

TEST(GridInput, TheChangingNoticeComesBeforeTheChangeAndTheOthersAfter)
{
    Grid g;
    kvtest::ClickAt(&g.grid, g.at(2, 2));
    // Forgets the first press, so the list starts with the notices of the Shift press.
    g.owner.ranges.clear();
    kvtest::ClickAt(&g.grid, g.at(4, 4), kvtest::Shift);
    // Four notices came: changing, changed, extend and click. The first still sees the old single
    // cell, the other three the widened range. An owner that needs the old selection must read it
    // in the changing notice.
    EXPECT_EQ(g.owner.ranges, (std::vector<CCellRange>{{2, 2, 2, 2}, {2, 2, 4, 4}, {2, 2, 4, 4}, {2, 2, 4, 4}}));
    EXPECT_EQ(g.grid.GetSelectionAnchor(), CCellID(2, 2));
    g.owner.ranges.clear();
    kvtest::PressKey(&g.grid, VK_DOWN);
    // A plain key moves from the focus (4,4) to (5,4) and drops the widened range, so there are
    // two notices and no extend.
    EXPECT_EQ(g.owner.ranges, (std::vector<CCellRange>{{2, 2, 4, 4}, {5, 4, 5, 4}}));
    // A plain move takes the anchor along, whereas the Shift press above left it at (2,2).
    EXPECT_EQ(g.grid.GetSelectionAnchor(), CCellID(5, 4));
}

TEST(GridInput, BorderDragsInTheHeadingResizeColumns)
{
    Grid g;
    RECT r;
    ASSERT_TRUE(g.grid.GetCellRect(0, 2, &r));
    RECT next;
    // Taken before the drag, to compare with where column 3 lies afterwards.
    ASSERT_TRUE(g.grid.GetCellRect(0, 3, &next));
    g.owner.notices.clear();
    // The column is grabbed one pixel inside its right border and let go 29 pixels beyond it. The
    // width grows by the distance moved, 30, from 50 to 80, and not by the distance from the
    // border.
    kvtest::Drag(&g.grid,
                 {CPoint(r.right - 1, r.top + 10), CPoint(r.right + 9, r.top + 10), CPoint(r.right + 29, r.top + 10)});
    EXPECT_EQ(g.grid.GetColumnWidth(2), 80);
    EXPECT_EQ(g.grid.GetColumnWidth(3), 50);
    ASSERT_TRUE(g.grid.GetCellRect(0, 3, &r));
    // Column 3 keeps its width and moves right by the 30 pixels that column 2 gained.
    EXPECT_EQ(r.left, next.left + 30);
    EXPECT_TRUE(g.owner.notices.empty());
    // Narrower, and never below nothing.
    ASSERT_TRUE(g.grid.GetCellRect(0, 2, &r));
    // Moving 200 pixels to the left is more than the 80 the column has, so the width stops at 0
    // instead of turning negative.
    kvtest::Drag(&g.grid, {CPoint(r.right, r.top + 5), CPoint(r.right - 200, r.top + 5)});
    EXPECT_EQ(g.grid.GetColumnWidth(2), 0);
    // A column shrunk to nothing is grabbed again at its border.
    ASSERT_TRUE(g.grid.GetCellRect(0, 2, &r));
    // With no width, column 2 has its right border at the same place as column 1. The drag must
    // widen column 2 to 40 and leave column 1 at 50.
    kvtest::Drag(&g.grid, {CPoint(r.right, r.top + 5), CPoint(r.right + 40, r.top + 5)});
    EXPECT_EQ(g.grid.GetColumnWidth(2), 40);
    EXPECT_EQ(g.grid.GetColumnWidth(1), 50);
    // Below the heading a border is just cells.
    ASSERT_TRUE(g.grid.GetCellRect(3, 4, &r));
    // The same movement as in the heading, but in row 3, where it counts as a drag over cells and
    // leaves the width alone.
    kvtest::Drag(&g.grid, {CPoint(r.right - 1, r.top + 5), CPoint(r.right + 29, r.top + 5)});
    EXPECT_EQ(g.grid.GetColumnWidth(4), 50);
}

TEST(GridInput, ADoubleClickOnABorderFitsTheColumnToTheRowsShown)
{
    Grid g(1000, 6);
    // Row 500 is far out of view: its long text does not count.
    g.owner.fill = [](GV_ITEM& item) {
        // Three kinds of text: the 80 letters in row 500 would make the column far too wide if
        // counted, the longer one in cell (3,2) has to set the width, and the rest are short.
        item.strText = item.row == 500                  ? std::string(80, 'W')
                       : item.row == 3 && item.col == 2 ? "a much longer text"
                                                        : "1";
        return LRESULT(1);
    };
    RECT r;
    ASSERT_TRUE(g.grid.GetCellRect(0, 2, &r));
    // Emptied just before the double click, so the list holds what the fitting and the repaint
    // after it asked for.
    g.owner.asked.clear();
    g.owner.notices.clear();
    kvtest::ClickAt(&g.grid, CPoint(r.right - 1, r.top + 10), kvtest::None, false, true);
    const int fitted = g.grid.GetColumnWidth(2);
    // Measures the text with the grid's own cell font, so the expected width follows whatever font
    // the machine supplies.
    CClientDC dc(&g.grid);
    LOGFONT lf = g.grid.GetCellFont();
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    const int text = dc.GetTextExtent("a much longer text").cx;
    // The limits leave between 4 and 12 pixels for the margins around the longest text shown.
    EXPECT_GE(fitted, text + 4);
    EXPECT_LE(fitted, text + 12);
    // Only the heading and the rows shown of that column were asked for (the repaint aside).
    std::set<std::pair<int, int>> ofColumn;
    // A set is used because fitting and repainting may ask for the same cell more than once.
    for (const auto& a : g.owner.asked)
        if (a.second == 2) ofColumn.insert(a);
    for (const auto& a : ofColumn) EXPECT_LE(a.first, 14);
    // The heading's text counts towards the width as well, so its cell must be among those asked
    // for.
    EXPECT_TRUE(ofColumn.count({0, 2}));
    // A border is no cell: no notice at all.
    EXPECT_TRUE(g.owner.notices.empty());
}

TEST(GridInput, ADragPastTheBottomScrollsARowAtATime)
{
    Grid g(100, 6);
    CRect client;
    g.grid.GetClientRect(&client);
    // Ten pixels under the window's lower edge, in line with column 2, so the drag leaves the grid
    // without changing column.
    const CPoint below(g.at(5, 2).x, client.bottom + 10);
    g.owner.notices.clear();
    kvtest::Drag(&g.grid, {g.at(5, 2), below, below, below});
    // The path has three points below the edge and each scrolls one row, so the top row goes from
    // 0 to 3.
    EXPECT_EQ(g.grid.GetTopRow(), 3);
    // The drag ends on the row at the bottom edge: 12 whole rows from row 4, then row 16 in part.
    EXPECT_EQ(g.grid.GetFocusCell(), CCellID(3 + 13, 2));
    // The anchor stays at row 5 although the grid scrolled, so the selection runs from row 5 to
    // row 16 in column 2.
    EXPECT_EQ(g.selected(), cells({{5, 2, 16, 2}}));
    ASSERT_FALSE(g.owner.notices.empty());
    EXPECT_EQ(g.owner.notices.back(), (Notice{GVN_SELEXTEND, 16, 2, false, false}));
}

TEST(GridInput, AnOwnerThatShrinksTheGridInTheChangingNoticeLeavesNothingPastTheEnd)
{
    Grid g;
    // Worked out while row 9 still exists, and before the hook that takes it away is set.
    const CPoint row9 = g.at(9, 2);
    // The hook runs inside the changing notice, after the cell was picked but before it is
    // selected. A count of 5 includes the heading, so rows 1 to 4 remain.
    g.owner.during = [&](const Notice& n) {
        if (n.code == GVN_SELCHANGING) g.grid.SetRowCount(5);
    };
    kvtest::ClickAt(&g.grid, row9);
    // Row 9 is gone when the notice returns, so the grid must look at the target again and select
    // nothing, rather than keep a cell beyond its end.
    EXPECT_FALSE(g.grid.GetSelectedRange().IsValid());
    EXPECT_FALSE(g.grid.GetFocusCell().IsValid());
    // The hook is taken off while the rows come back and the focus is placed, so the grid keeps
    // its 21 rows until the key is pressed.
    g.owner.during = nullptr;
    g.grid.SetRowCount(21);
    // Row 4 is the last row that survives the shrinking, so the focus itself stays valid and just
    // the target of the key disappears.
    g.grid.SetFocusCell(4, 2);
    g.owner.during = [&](const Notice& n) {
        if (n.code == GVN_SELCHANGING) g.grid.SetRowCount(5);
    };
    kvtest::PressKey(&g.grid, VK_DOWN);
    // Down aimed at row 5, which the owner removed during the notice, so the focus stays where it
    // was.
    EXPECT_EQ(g.grid.GetFocusCell(), CCellID(4, 2));
}
