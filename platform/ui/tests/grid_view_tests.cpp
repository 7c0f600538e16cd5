// The grid of cells as it looks and as its owner feeds it.
#include "grid_fixture.h"

using namespace gridtest;

#include <QImage>
#include <QScrollBar>

#include "kv/ui/clipboard.h"

#include <climits>

namespace {

QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}
// A COLORREF holds red in its lowest byte, so it is taken apart by channel rather than handed to
// QColor as one number.
QColor rgb(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
// A point inside a cell away from its text (left aligned) and its focus frame.
CPoint quiet(CGridCtrl& g, int row, int col)
{
    // Eight pixels in from the right also clears the grid line, which lies at right - 1.
    RECT r;
    EXPECT_TRUE(g.GetCellRect(row, col, &r));
    return CPoint(r.right - 8, r.top + 5);
}
// The picture goes through a file, so a failed write or load yields a null image; check isNull
// before reading pixels.
QImage rendered(CGridCtrl& g, const char* name)
{
    const std::string path = kvtest::ArtefactPath(name);
    EXPECT_TRUE(kvtest::RenderToPng(&g, path));
    return QImage(QString::fromStdString(path));
}

// The CF_TEXT on the clipboard.
std::string clipboardText()
{
    // The marker text makes a comparison fail visibly. Since this opens the clipboard itself, a
    // test that holds it open must close it first.
    if (!OpenClipboard()) return "(clipboard taken)";
    std::string text;
    // The characters are copied into the string before the clipboard closes, because the handle
    // belongs to the clipboard. With no text there, the result stays empty.
    if (HANDLE h = GetClipboardData(CF_TEXT)) text = static_cast<const char*>(GlobalLock(h));
    CloseClipboard();
    return text;
}

// Builds 32-bit pixels with alpha on top and then red, green and blue, the reverse of COLORREF's
// channel order: RGB(0, 0, 255) becomes 0xFF0000FF.
void solid(CBitmap& b, COLORREF c)
{
    std::vector<std::uint32_t> bits(16 * 16, 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    b.CreateBitmap(16, 16, 1, 32, bits.data());
}

}  // namespace

TEST(GridView, DefaultColoursGiveWayToTheCellsOwnAndTheHighlightToBoth)
{
    Grid g;
    // All these colours differ, so a single pixel tells which of the competing backgrounds won.
    const COLORREF fixedBk = RGB(227, 227, 227), dataBk = RGB(250, 250, 240), line = RGB(0, 0, 0),
                   highlight = RGB(0, 0, 160), deleted = RGB(255, 128, 128), header = RGB(128, 128, 128),
                   red = RGB(255, 0, 0);
    g.grid.SetFixedBkColor(fixedBk);
    g.grid.SetTextBkColor(dataBk);
    g.grid.SetGridLineColor(line);
    g.grid.SetHighlightBkColor(highlight);
    CImageList images;
    images.Create(16, 16, ILC_COLOR32, 0, 2);
    CBitmap green, blue;
    solid(green, RGB(0, 160, 0));
    solid(blue, RGB(0, 0, 255));
    // The list starts with no images, so green gets index 0 and blue index 1. Cell (2, 1) asks for
    // 1, which shows that the index is honoured and not just the first image drawn.
    images.Add(&green, CLR_NONE);
    images.Add(&blue, CLR_NONE);
    g.grid.SetImageList(&images);
    g.owner.fill = [&](GV_ITEM& item) {
        // The wide letters leave enough solid strokes for the count of red pixels further down.
        item.strText = item.row == 4 && item.col == 3 ? "WWWWWW" : std::to_string(item.row);
        if (item.row == 3) item.crBkClr = deleted;
        if (item.row == 0 && item.col == 2) item.crBkClr = header;
        if (item.row == 4 && item.col == 3) item.crFgClr = red;
        if (item.row == 2 && item.col == 1) item.iImage = 1;
        if (item.row == 6 && item.col == 2) {
            // Answered 0: the grid keeps its defaults.
            item.strText = "never shown";
            // Text and colour are set on purpose before answering 0; the checks on cell (6, 2)
            // expect the data background and an empty text, so both must be dropped.
            item.crBkClr = red;
            return LRESULT(0);
        }
        return LRESULT(1);
    };
    // The click comes before the rendering, so cell (5, 4) is already selected in the picture.
    kvtest::ClickAt(&g.grid, g.at(5, 4));
    const QImage png = rendered(g.grid, "grid-colours.png");
    ASSERT_FALSE(png.isNull());
    auto at = [&](CPoint p) {
        return pixel(png, p.x, p.y);
    };
    EXPECT_EQ(at(quiet(g.grid, 0, 4)), rgb(fixedBk));
    EXPECT_EQ(at(quiet(g.grid, 0, 0)), rgb(fixedBk));
    EXPECT_EQ(at(quiet(g.grid, 7, 0)), rgb(fixedBk));
    EXPECT_EQ(at(quiet(g.grid, 0, 2)), rgb(header));
    EXPECT_EQ(at(quiet(g.grid, 2, 2)), rgb(dataBk));
    EXPECT_EQ(at(quiet(g.grid, 3, 2)), rgb(deleted));
    EXPECT_EQ(at(quiet(g.grid, 3, 0)), rgb(deleted));  // the cell's own colour goes before the fixed one
    EXPECT_EQ(at(quiet(g.grid, 5, 4)), rgb(highlight));
    EXPECT_EQ(at(quiet(g.grid, 6, 2)), rgb(dataBk));
    EXPECT_EQ(g.grid.GetItemText(6, 2), "");
    // Lines on the right and bottom edge of every cell.
    RECT r;
    ASSERT_TRUE(g.grid.GetCellRect(2, 2, &r));
    // A rectangle's right and bottom lie just outside the cell, so its last pixels, where the
    // lines run, are at right - 1 and bottom - 1.
    EXPECT_EQ(pixel(png, r.right - 1, r.top + 10), rgb(line));
    EXPECT_EQ(pixel(png, r.left + 10, r.bottom - 1), rgb(line));
    // The image stands at the left of its cell.
    ASSERT_TRUE(g.grid.GetCellRect(2, 1, &r));
    // Ten pixels in from the left and the top falls inside the 16 by 16 image, and blue proves it
    // is the one at index 1.
    EXPECT_EQ(pixel(png, r.left + 10, r.top + 10), QColor(0, 0, 255));
    // Red text: some of its pixels are (nearly) pure red.
    ASSERT_TRUE(g.grid.GetCellRect(4, 3, &r));
    int reddish = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // Smoothed edges blend red with the background, so the limits are loose; still,
            // neither the data background nor the light red of row 3 would pass them.
            const QColor c = pixel(png, x, y);
            reddish += c.red() > 200 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(reddish, 5);
    // Past the last column the window shows the data background.
    CRect client;
    g.grid.GetClientRect(&client);
    ASSERT_TRUE(g.grid.GetCellRect(5, 6, &r));
    // Makes sure a strip remains to the right of the last column; without it the pixel below would
    // belong to a cell.
    ASSERT_LT(r.right + 5, client.right);
    EXPECT_EQ(pixel(png, client.right - 3, 40), rgb(dataBk));
}

TEST(GridView, ACellsFontReachesTheDC)
{
    Grid g;
    // Starting from the grid's own font keeps every field that is not overridden below at a usable
    // value.
    LOGFONT big = g.grid.GetCellFont();
    // A negative height asks for a character height of 17 units rather than a line height.
    big.lfHeight = -17;
    big.lfWeight = FW_BOLD;
    std::strcpy(big.lfFaceName, "Courier New");
    g.owner.fill = [&](GV_ITEM& item) {
        item.strText = std::to_string(item.row) + ":" + std::to_string(item.col);
        if (item.row == 2 && item.col == 2) item.lfFont = big;
        item.nFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
        return LRESULT(1);
    };
    CDC rec;
    rec.CreateRecording(800, 600, 96);
    std::vector<KVDrawOp> ops;
    rec.StartRecording(&ops);
    g.grid.DrawCells(&rec, CRect(0, 0, 400, 100), 0, 0);
    int seen = 0;
    for (const KVDrawOp& op : ops)
        if (op.op == "DrawText" && op.text == "2:2") {
            ++seen;
            EXPECT_EQ(op.fontFace, "Courier New");
            EXPECT_EQ(op.fontHeight, -17);
            // The format flags are masked because the cell combines several of them and only the
            // alignment matters here.
            EXPECT_EQ(op.args[4] & DT_RIGHT, DT_RIGHT);
        } else if (op.op == "DrawText" && op.text == "2:3") {
            // The neighbouring cell sets no font of its own, so it must get the default back; a
            // font left selected from cell (2, 2) would show here.
            EXPECT_EQ(op.fontHeight, g.grid.GetCellFont().lfHeight);
        }
    // Without this count the test would pass even if the cell were never drawn.
    EXPECT_EQ(seen, 1);
}

TEST(GridView, TheOwnerIsAskedOnlyForCellsPaintedCopiedOrSized)
{
    Grid g;
    // A paint: every cell shown (twelve whole rows and a half one below the heading, seven columns), once.
    g.owner.asked.clear();
    g.paint();
    std::set<std::pair<int, int>> shown;
    // Fourteen rows by seven columns, 98 cells in all.
    for (int r = 0; r <= 13; ++r)
        for (int c = 0; c <= 6; ++c) shown.insert({r, c});
    // The sizes are compared before the sets because a set hides duplicates. Equal sizes and equal
    // sets together prove that each cell was asked for exactly once.
    EXPECT_EQ(g.owner.asked.size(), shown.size());
    const std::set<std::pair<int, int>> asked(g.owner.asked.begin(), g.owner.asked.end());
    EXPECT_EQ(asked, shown);
    // The scroll bar's thumb at the end: the last page, and only it.
    Grid tall(1000000, 6);
    QScrollBar* bar = nullptr;
    for (QScrollBar* b : tall.grid.Widget()->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) bar = b;
    ASSERT_NE(bar, nullptr);
    // Holding the slider down while it moves imitates a drag of the thumb, not a jump made by the
    // program.
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum());
    bar->setSliderDown(false);
    // The top row is 999988, counted from 0 among the data rows, so the first row shown is 999989,
    // the 1000000 - 11 used below.
    EXPECT_EQ(tall.grid.GetTopRow(), 1000000 - 12);
    tall.owner.asked.clear();
    tall.paint();
    std::set<std::pair<int, int>> lastPage;
    // The heading and twelve data rows by seven columns make 91 cells. No half row is expected
    // here, since nothing follows the last row.
    for (int c = 0; c <= 6; ++c) {
        lastPage.insert({0, c});
        for (int r = 1000000 - 11; r <= 1000000; ++r) lastPage.insert({r, c});
    }
    EXPECT_EQ(tall.owner.asked.size(), lastPage.size());
    const std::set<std::pair<int, int>> askedAtEnd(tall.owner.asked.begin(), tall.owner.asked.end());
    EXPECT_EQ(askedAtEnd, lastPage);
    // Selecting, scrolling and keys on a grid not shown ask nothing.
    Grid hidden(1000, 6, false);
    hidden.grid.SetSelectedRange(2, 2, 40, 4);
    hidden.grid.SetFocusCell(40, 4);
    hidden.grid.EnsureVisible(900, 6);
    hidden.grid.ScrollTo(500, 2);
    // The keys are sent straight to the grid's window because a hidden window cannot be relied on
    // to hold the keyboard focus.
    hidden.grid.SendMessage(WM_KEYDOWN, VK_NEXT, 0);
    hidden.grid.SendMessage(WM_KEYDOWN, VK_END, 0);
    // Selection, focus and scrolling must work from the counts alone; asking for texts here would
    // cost an owner with a million rows dearly.
    EXPECT_TRUE(hidden.owner.asked.empty());
    // A copy: the selected cells, row by row.
    hidden.grid.SetSelectedRange(2, 2, 3, 4);
    hidden.owner.asked.clear();
    EXPECT_EQ(hidden.grid.GetSelectionText(), "2:2\t2:3\t2:4\n3:2\t3:3\t3:4");
    // Compared as a list and not as a set, so the order and the absence of repeats are checked as
    // well.
    EXPECT_EQ(hidden.owner.asked, (std::vector<std::pair<int, int>>{{2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}, {3, 4}}));
}

TEST(GridView, CopiesGiveTheCellsAsShownWithTabsAndLineFeeds)
{
    Grid g;
    // One cell answers "*" instead of its position, so the copy must carry the owner's answer.
    g.owner.fill = [](GV_ITEM& item) {
        item.strText = item.row == 3 && item.col == 4 ? "*" : std::to_string(item.row) + "." + std::to_string(item.col);
        return LRESULT(1);
    };
    // Nothing selected: nothing copied, the clipboard as it was.
    ASSERT_TRUE(KVSetClipboardText("before"));
    // The text put there beforehand shows that a refused copy does not empty the clipboard either.
    EXPECT_FALSE(g.grid.CopySelection());
    EXPECT_EQ(clipboardText(), "before");
    // The clipboard open elsewhere: refused.
    kvtest::ClickAt(&g.grid, g.at(2, 2));
    ASSERT_TRUE(OpenClipboard());
    EXPECT_FALSE(g.grid.CopySelection());
    // This has to come before clipboardText, which opens the clipboard itself and would otherwise
    // return its marker text.
    CloseClipboard();
    EXPECT_EQ(clipboardText(), "before");
    // Two columns by three rows, chosen with the mouse.
    kvtest::ClickAt(&g.grid, g.at(2, 3));
    // Shift extends the selection from the cell clicked before, giving rows 2 to 4 of columns 3
    // and 4.
    kvtest::ClickAt(&g.grid, g.at(4, 4), kvtest::Shift);
    g.owner.asked.clear();
    ASSERT_TRUE(g.grid.CopySelection());
    // Tabs and line feeds stand only between cells and rows; neither follows the last one.
    EXPECT_EQ(clipboardText(), "2.3\t2.4\n3.3\t*\n4.3\t4.4");
    EXPECT_EQ(g.owner.asked.size(), 6u);
    // A Ctrl set: the cells of its bounds that are not in it are empty.
    kvtest::ClickAt(&g.grid, g.at(2, 2));
    kvtest::ClickAt(&g.grid, g.at(4, 4), kvtest::Ctrl);
    kvtest::ClickAt(&g.grid, g.at(3, 3), kvtest::Ctrl);
    g.owner.asked.clear();
    ASSERT_TRUE(g.grid.CopySelection());
    // The bounds are three by three, so each line has two tabs however few of its cells are
    // selected.
    EXPECT_EQ(clipboardText(), "2.2\t\t\n\t3.3\t\n\t\t4.4");
    // The six blank places of the bounds must not be asked for; only the three selected cells are.
    EXPECT_EQ(g.owner.asked.size(), 3u);
    // Whole rows from the number column.
    kvtest::ClickAt(&g.grid, g.at(5, 0));
    ASSERT_TRUE(g.grid.CopySelection());
    // The row number in column 0 is what was clicked, but it is not part of the copied text.
    EXPECT_EQ(clipboardText(), "5.1\t5.2\t5.3\t5.4\t5.5\t5.6");
}

TEST(GridView, StoredTextsAsAPreviewShowsThem)
{
    // One heading row of labels, no fixed column, rows of a file; the owner is never asked.
    Owner owner;
    owner.Create(nullptr, "preview", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300), nullptr, 0);
    CGridCtrl grid;
    grid.Create(CRect(0, 0, 500, 300), &owner, kGridId);
    // The counts must come before the texts, since SetItemText refuses a cell outside the grid.
    // Virtual mode is not turned on here, so the grid keeps the texts itself.
    ASSERT_TRUE(grid.SetColumnCount(3));
    ASSERT_TRUE(grid.SetRowCount(101));
    ASSERT_TRUE(grid.SetFixedRowCount(1));
    const std::vector<std::string> labels = {"X", "A rather long label", "Z"};
    for (int c = 0; c < 3; ++c) ASSERT_TRUE(grid.SetItemText(0, c, labels[static_cast<std::size_t>(c)]));
    for (int r = 1; r <= 100; ++r) {
        grid.SetItemText(r, 0, std::to_string(r));
        grid.SetItemText(r, 1, "1.5");
        // The one long value sits far below what a 300 pixel high window shows, so measuring only
        // visible rows would leave the column too narrow.
        grid.SetItemText(r, 2, r == 90 ? "a value far down the file, out of view" : "7");
    }
    // Headings and data both have to count: the label is the widest text of column 1, a data row
    // that of column 2.
    grid.AutoSizeColumns(GVS_BOTH);
    // The expected widths are measured with the grid's own cell font selected; with another font
    // the comparisons would mean nothing.
    CClientDC dc(&grid);
    LOGFONT lf = grid.GetCellFont();
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    // The label decides column 1, a row out of view column 2: stored texts are all measured.
    EXPECT_GE(grid.GetColumnWidth(1), dc.GetTextExtent(labels[1]).cx + 4);
    EXPECT_GE(grid.GetColumnWidth(2), dc.GetTextExtent("a value far down the file, out of view").cx + 4);
    EXPECT_LT(grid.GetColumnWidth(0), grid.GetColumnWidth(1));
    ASSERT_TRUE(grid.SetSelectedRange(1, 0, 100, 0));
    ASSERT_TRUE(grid.SetFocusCell(1, 0));
    owner.ShowWindow(SW_SHOW);
    grid.Invalidate();
    grid.UpdateWindow();
    // Even a full paint must take its texts from the grid's store.
    EXPECT_TRUE(owner.asked.empty());
    EXPECT_EQ(grid.GetItemText(0, 1), labels[1]);
    EXPECT_EQ(grid.GetItemText(90, 2), "a value far down the file, out of view");
    // A click on column 2: its cell selected, the click told.
    CRect r;
    ASSERT_TRUE(grid.GetCellRect(3, 2, &r));
    kvtest::ClickAt(&grid, r.CenterPoint());
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    // The plain click replaces the selection of a hundred rows with the single cell.
    EXPECT_EQ(grid.GetSelectedRange(), CCellRange(3, 2, 3, 2));
    ASSERT_FALSE(owner.notices.empty());
    // The click has to be the last notice, after any about the selection.
    EXPECT_EQ(owner.notices.back(), (Notice{NM_CLICK, 3, 2, false, false}));
    EXPECT_TRUE(owner.asked.empty());
    // Fewer rows drop the texts past them for good.
    ASSERT_TRUE(grid.SetRowCount(50));
    ASSERT_TRUE(grid.SetRowCount(101));
    // Growing back to 101 rows gives row 90 an empty text. The smaller count included the heading,
    // so rows 0 to 49 survived and row 49 still has its "7".
    EXPECT_EQ(grid.GetItemText(90, 2), "");
    EXPECT_EQ(grid.GetItemText(49, 2), "7");
}

TEST(GridView, SizesAndCellsBeyondTheGridAreRefused)
{
    // Twenty data rows and six data columns plus the fixed ones give rows 0 to 20 and columns 0 to
    // 6, so 21 and 7 are the first values out of range in the calls below.
    Grid g(20, 6, false);
    // Selection, focus and anchor are moved off their starting values, so a refused call that
    // resets them is noticed.
    g.grid.SetSelectedRange(2, 2, 3, 3);
    g.grid.SetFocusCell(3, 3);
    g.grid.SetSelectionAnchor(2, 2);
    // Puts what a refused call might disturb into one string: counts, widths, selection, focus,
    // anchor, scroll position and one text. The selection above, for example, adds "/2233". A new
    // setter's state belongs here too if its refusal is to be tested.
    auto state = [&] {
        std::string s = std::to_string(g.grid.GetRowCount()) + "/" + std::to_string(g.grid.GetColumnCount()) + "/" +
                        std::to_string(g.grid.GetFixedRowCount()) + "/" + std::to_string(g.grid.GetFixedColumnCount()) +
                        "/";
        for (int c = 0; c < g.grid.GetColumnCount(); ++c) s += std::to_string(g.grid.GetColumnWidth(c)) + ",";
        const CCellRange r = g.grid.GetSelectedRange();
        s += "/" + std::to_string(r.minRow) + std::to_string(r.minCol) + std::to_string(r.maxRow) +
             std::to_string(r.maxCol);
        s += "/" + std::to_string(g.grid.GetFocusCell().row) + "," + std::to_string(g.grid.GetFocusCell().col);
        s += "/" + std::to_string(g.grid.GetSelectionAnchor().row) + "," +
             std::to_string(g.grid.GetSelectionAnchor().col);
        s += "/" + std::to_string(g.grid.GetTopRow()) + "," + std::to_string(g.grid.GetLeftCol());
        return s + "/" + g.grid.GetItemText(1, 1);
    };
    const std::string before = state();
    // Pairs a description with a call that returns true if the grid accepted the request, so every
    // entry is expected to return false.
    struct Refusal {
        const char* what;
        std::function<bool()> call;
    };
    RECT rect;
    const Refusal refusals[] = {
        {"negative rows",
         [&] {
             return g.grid.SetRowCount(-1);
         }},
        {"rows past a 32-bit count",
         [&] {
             // The sum is made in long long, because INT_MAX + 1 would overflow an int. Cut down
             // to 32 bits, the value would no longer be the count that was asked for.
             return g.grid.SetRowCount(static_cast<long long>(INT_MAX) + 1);
         }},
        {"negative columns",
         [&] {
             return g.grid.SetColumnCount(-1);
         }},
        {"more fixed rows than rows",
         [&] {
             // The total is 21 with the heading, so 22 is one too many; 8 fixed columns against 7
             // is the same case.
             return g.grid.SetFixedRowCount(22);
         }},
        {"more fixed columns than columns",
         [&] {
             return g.grid.SetFixedColumnCount(8);
         }},
        {"a width for a column past the last",
         [&] {
             return g.grid.SetColumnWidth(7, 30);
         }},
        {"a negative width",
         [&] {
             return g.grid.SetColumnWidth(2, -5);
         }},
        {"a text past the last row",
         [&] {
             return g.grid.SetItemText(21, 1, "x");
         }},
        {"a text past the last column",
         [&] {
             return g.grid.SetItemText(1, 7, "x");
         }},
        {"a range past the last row",
         [&] {
             // The first corner is valid, yet the whole range is refused rather than trimmed to
             // the grid.
             return g.grid.SetSelectedRange(1, 1, 21, 2);
         }},
        {"a range past the last column",
         [&] {
             return g.grid.SetSelectedRange(1, 1, 2, 7);
         }},
        {"a range from a negative row",
         [&] {
             return g.grid.SetSelectedRange(-3, 1, 2, 2);
         }},
        {"a focus past the last row",
         [&] {
             return g.grid.SetFocusCell(21, 1);
         }},
        {"a focus half cleared",
         [&] {
             // One negative coordinate beside a valid one names no cell, so it must not be taken
             // as clearing the focus.
             return g.grid.SetFocusCell(-1, 3);
         }},
        {"an anchor past the last column",
         [&] {
             return g.grid.SetSelectionAnchor(1, 7);
         }},
        {"scrolling to a row past the last",
         [&] {
             // Unlike ScrollTo, which stops at the last page, this refuses a target outside the
             // grid.
             return g.grid.EnsureVisible(21, 1);
         }},
        {"scrolling to a negative column",
         [&] {
             return g.grid.EnsureVisible(1, -1);
         }},
        {"the rectangle of a cell past the last row",
         [&] {
             return g.grid.GetCellRect(21, 1, &rect);
         }},
        {"the rectangle of a cell into a null",
         [&] {
             return g.grid.GetCellRect(1, 1, nullptr);
         }},
        {"sizing a column past the last",
         [&] {
             return g.grid.AutoSizeColumn(7);
         }},
        {"the text of a cell past the last",
         [&] {
             // GetItemText has no success value, so the test is turned round: the call returns
             // true only if either text is not empty.
             return !g.grid.GetItemText(21, 1).empty() || !g.grid.GetItemText(1, -2).empty();
         }},
    };
    for (const Refusal& r : refusals) {
        // Adds the description to any failure below, as all entries share the same two checks.
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(r.call());
        // Checked after every call and not once at the end, so a change is pinned on the entry
        // that caused it.
        EXPECT_EQ(state(), before);
    }
    // Scrolling past the end stops at the last page instead.
    g.grid.ScrollTo(1000, 1000);
    // Twenty data rows less the twelve that fit leave 8 as the last top row.
    EXPECT_EQ(g.grid.GetTopRow(), 20 - 12);
    // Only a bound is checked for the columns, as the exact stop depends on how many of them fit
    // the width.
    EXPECT_LT(g.grid.GetLeftCol(), 6);
}
