// The spreadsheet in the running program, offscreen: files opened as the program opens them, the view's cell
// texts and looks, selection through the real grid with the session's position checked after each step, frame
// placement, and the main frame's view activation with two files.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "app_test_util.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/spreadsheet/SSToolBar.h"
#include "kv/testing/pictures.h"
#include "kv/testing/ui_driver.h"
#include "kv/user_messages.h"
#include "ss_fixture.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;

namespace {

// The client point in the middle of a grid cell.
CPoint Middle(CGridCtrl* grid, int row, int col)
{
    CRect r;
    grid->GetCellRect(row, col, &r);
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

GV_ITEM Cell(CKVSpreadSheetView* view, int row, int col)
{
    GV_ITEM item;
    item.row = row;
    item.col = col;
    EXPECT_EQ(view->FillCell(item), 1);
    return item;
}

}  // namespace

TEST(SpreadsheetCells, ColumnLettersAndTheirInverse)
{
    const struct {
        int position;
        const char* letters;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CKVSpreadSheetView::GetColumnLetters(c.position + 1), c.letters);
        EXPECT_EQ(CKVSpreadSheetView::GetColumnIndexFromLetters(c.letters), c.position);
    }
    EXPECT_EQ(CKVSpreadSheetView::GetColumnIndexFromLetters(""), -1);
    EXPECT_EQ(CKVSpreadSheetView::GetColumnLetters(0), "");
}

TEST(SpreadsheetCells, EachTypeAndDisplayFormatGivesItsText)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}, {"Empty", 0}};
    f.channels = {Channel("Grav", "mGal", 0, {kvtest::kMissing, 1.5}, 0, 3),
                  Channel("Depth", "", 1, {2.25, -1}),
                  Channel("Count", "", 2, {2147483647, 32767}),
                  Channel("Small", "", 5, {kvtest::kMissing, -12}),
                  Channel("Round", "", 1, {3.7, 2.2}, 0, -1),
                  Channel("Sci", "", 1, {1234.5, 0}, 1, 2),
                  Channel("Time", "", 1, {12.5, 0}, 2, 0, 1),
                  Channel("Date", "", 1, {2009 + 123.0 / 365, 0}, 3, 0, 0),
                  Channel("Lat", "", 1, {45.5125, 0}, 4, 3, 0)};
    f.channels.push_back(Channel("Name", "", 4, {}));
    f.channels.back().width = 4;
    f.channels.back().texts = {"ab", "wxyz"};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("types.kvt")));
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    ASSERT_NE(view, nullptr);
    const struct {
        int row, col;
        const char* text;
    } cases[] = {
        {0, 0, "N"},
        {0, 1, "A: Grav(mGal)"},
        {0, 2, "B: Depth"},
        {1, 0, "1"},
        {2, 0, "2"},
        {1, 1, "*"},
        {2, 1, "1.500"},
        {1, 2, "2.250000"},
        {2, 2, "-1.000000"},
        {1, 3, "*"},
        {2, 3, "32767"},
        {1, 4, "*"},
        {2, 4, "-12"},
        {1, 5, "4"},
        {2, 5, "2"},
        {1, 6, "1.23e+03"},
        {1, 7, "12:30:00"},
        {1, 8, "2009/05/03"},
        {1, 9, "45.30.45.000"},
        {1, 10, "ab  "},
        {2, 10, "wxyz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view->GetCellText(c.row, c.col), c.text) << c.row << "," << c.col;
        EXPECT_EQ(view->GetGrid()->GetItemText(c.row, c.col), c.text) << c.row << "," << c.col;
    }
    s->SetChannelFullName(s->GetFileChanIndex(1), "Depth", "m");
    EXPECT_EQ(view->GetCellText(0, 2), "B: Depth(m)");
    // A line without locations shows the header row only.
    s->SetCurrentProfile(1);
    s->RefreshSSViews();
    EXPECT_EQ(view->GetGrid()->GetRowCount(), 1);
    EXPECT_EQ(view->GetGrid()->GetColumnCount(), 11);
    GV_ITEM past;
    past.row = 1;
    EXPECT_EQ(view->FillCell(past), 0);
}

TEST(SpreadsheetCells, DeletedRowsTheBlockCurvesAndTheGriddedChannel)
{
    Program p;
    CFileSession* s = p.Open(sstest::WriteThreeChannels("look.kvt"));
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    ASSERT_NE(view, nullptr);
    s->MarkLocation(0, 1, 1);
    s->MarkLocation(0, 3, 1);
    s->prevLocation = 0;
    s->currentLocation = 1;
    s->SetDisplayCurrentChannel(1);
    const COLORREF deleted = RGB(255, 128, 128), block = RGB(128, 128, 128);
    // A deleted location inside the block: grey index with the deleted image, the other cells deleted-red.
    GV_ITEM index = Cell(view, 2, 0);
    EXPECT_EQ(index.crBkClr, block);
    EXPECT_EQ(index.iImage, 2);
    EXPECT_TRUE(index.nState & GVIS_READONLY);
    EXPECT_EQ(Cell(view, 2, 2).crBkClr, deleted);
    EXPECT_EQ(Cell(view, 2, 2).iImage, -1);
    // Outside the block: the deleted colour on the index as well.
    GV_ITEM outside = Cell(view, 4, 0);
    EXPECT_EQ(outside.crBkClr, deleted);
    EXPECT_EQ(outside.iImage, 2);
    // A kept location in the block, one outside, and the current channel's header.
    EXPECT_EQ(Cell(view, 1, 0).crBkClr, block);
    EXPECT_EQ(Cell(view, 3, 0).crBkClr, CLR_NONE);
    EXPECT_EQ(Cell(view, 1, 1).crBkClr, CLR_NONE);
    EXPECT_EQ(Cell(view, 0, 2).crBkClr, block);
    EXPECT_EQ(Cell(view, 0, 1).crBkClr, CLR_NONE);
    // A deleted channel colours its whole column.
    s->DeleteChannel(2, 1);
    EXPECT_EQ(Cell(view, 1, 3).crBkClr, deleted);
    EXPECT_EQ(Cell(view, 0, 3).crBkClr, CLR_NONE);

    // Plotted channels colour their headers (curve 0, the axis, does not); the last curve of a channel wins.
    s->SetPlotterDocument(&p.plotter);
    CPlotterAppData* plot = s->GetPlotterAppData();
    ASSERT_NE(plot, nullptr);
    plot->InsertChannel(0, -1);
    plot->InsertChannel(1, -1);
    plot->InsertChannel(1, -1);
    ASSERT_GE(plot->GetCurveNumber(), 2);
    const int last = plot->GetCurveNumber() - 1;
    plot->SetCurveColor(0, RGB(0, 0, 200));
    for (int c = 1; c <= last; ++c) plot->SetCurveColor(c, RGB(10 * c, 150, 0));
    const int axisColumn = s->GetDisplayChanIndex(plot->GetChannelIndex(0)) + 1;
    if (axisColumn != 2) EXPECT_NE(Cell(view, 0, axisColumn).crFgClr, RGB(0, 0, 200));
    EXPECT_EQ(Cell(view, 0, 2).crFgClr, RGB(10 * last, 150, 0));
    EXPECT_EQ(Cell(view, 1, 2).crFgClr, KavrelApp()->GetSpreadsheetFontColor());
    // The gridded channel's header shows image 1.
    s->SetGridDocument(&p.grid);
    s->GetGridAppData()->SetChannelIndex(0, 1, 2);
    EXPECT_EQ(Cell(view, 0, 3).iImage, 1);
    EXPECT_EQ(Cell(view, 0, 2).iImage, -1);
    EXPECT_EQ(Cell(view, 1, 3).iImage, -1);
}

// Whichever channel is gridded, its header shows the channel icon and its whole text beside it: the column was sized
// with room for the icon. The headers are drawn as the grid draws them and measured in their own font.
TEST(SpreadsheetCells, TheChannelIconLeavesTheHeaderTextWhole)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    f.channels = {Channel("Gravity", "mGal", 1, {980837.842, 980838.5, 980839.25}, 0, 3),
                  Channel("Elevation", "m", 1, {12.5, 13.5, 14.5}, 0, 2), Channel("Z", "", 1, {1, 2, 3})};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("icons.kvt")));
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    ASSERT_NE(view, nullptr);
    CGridCtrl* grid = view->GetGrid();
    s->SetGridDocument(&p.grid);
    for (int column = 1; column <= 3; ++column) {
        s->GetGridAppData()->SetChannelIndex(0, 1, column - 1);
        ASSERT_EQ(Cell(view, 0, column).iImage, 1);
        CDC rec;
        rec.CreateRecording(2000, 200);
        std::vector<KVDrawOp> ops;
        rec.StartRecording(&ops);
        grid->DrawCells(&rec, CRect(0, 0, 2000, 200), 0, 0);
        const std::string header = view->GetCellText(0, column);
        bool drawn = false;
        for (const KVDrawOp& op : ops) {
            if (op.op != "DrawText" || op.text != header) continue;
            drawn = true;
            CDC measure;
            measure.CreateRecording(200, 50);
            LOGFONT lf;
            lf.lfHeight = op.fontHeight;
            lf.lfWeight = op.fontWeight;
            std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", op.fontFace.c_str());
            CFont font;
            font.CreateFontIndirect(&lf);
            measure.SelectObject(&font);
            EXPECT_LE(measure.GetTextExtent(header).cx, op.args[2] - op.args[0]) << header << " is cut";
        }
        EXPECT_TRUE(drawn) << header;
    }
}

// Clicks and drags on the real grid, as the user gives them; after each the session's block and channel.
TEST(SpreadsheetSelection, ClicksAndDragsKeepTheSessionsBlockRowsAndChannelInStep)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 10}};
    f.channels = {Channel("A", "", 1, std::vector<double>(10, 1.0)), Channel("B", "", 1, std::vector<double>(10, 2.0)),
                  Channel("C", "", 1, std::vector<double>(10, 3.0))};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("select.kvt")));
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    ASSERT_NE(view, nullptr);
    CGridCtrl* grid = view->GetGrid();
    p.run.Frame()->ShowWindow(SW_SHOWMAXIMIZED);
    KVPumpMessages();
    auto block = [&] {
        return std::make_pair(s->prevLocation, s->currentLocation);
    };

    // A data cell, then a header once (the current row's cell in that column), then the same header again
    // (the whole column, the block over the whole line).
    kvtest::ClickAt(grid, Middle(grid, 4, 1));
    EXPECT_EQ(block(), std::make_pair(3L, 3L));
    EXPECT_EQ(s->GetDisplayCurrentChanIndex(), 0);
    kvtest::ClickAt(grid, Middle(grid, 0, 2));
    EXPECT_EQ(s->GetDisplayCurrentChanIndex(), 1);
    EXPECT_EQ(block(), std::make_pair(3L, 3L));
    EXPECT_EQ(grid->GetSelectedRange(), CCellRange(4, 2, 4, 2));
    kvtest::ClickAt(grid, Middle(grid, 0, 2));
    EXPECT_EQ(block(), std::make_pair(0L, 9L));
    EXPECT_EQ(grid->GetSelectedRange(), CCellRange(1, 2, 10, 2));

    // A Shift drag grows the block from where it began.
    kvtest::ClickAt(grid, Middle(grid, 3, 1));
    EXPECT_EQ(block(), std::make_pair(2L, 2L));
    kvtest::Drag(grid, {Middle(grid, 4, 1), Middle(grid, 5, 1), Middle(grid, 6, 1)}, kvtest::Shift);
    EXPECT_EQ(block(), std::make_pair(2L, 5L));
    EXPECT_EQ(s->GetDisplayCurrentChanIndex(), 0);
    EXPECT_TRUE(s->selectedRows.empty());

    // Row headers: a plain click picks one row, Ctrl clicks add to the list by its rule.
    kvtest::ClickAt(grid, Middle(grid, 6, 0));
    EXPECT_EQ(s->selectedRows, (std::vector<long>{5}));
    kvtest::ClickAt(grid, Middle(grid, 3, 0), kvtest::Ctrl);
    EXPECT_EQ(s->selectedRows, (std::vector<long>{2, 5}));
    EXPECT_EQ(s->currentLocation, 2);
    kvtest::ClickAt(grid, Middle(grid, 5, 0), kvtest::Ctrl);
    EXPECT_EQ(s->selectedRows, (std::vector<long>{2, 4, 5}));
    // With two or more rows picked, the focus and the toolbar go to the cell below the last one.
    s->RefreshSSViews();
    EXPECT_EQ(grid->GetFocusCell(), CCellID(7, 1));
    EXPECT_EQ(p.run.Frame()->m_ssToolBar.m_nameBox.GetWindowText(), "A5");
    // The last location picked: the focus stays on the last row.
    kvtest::ClickAt(grid, Middle(grid, 10, 0), kvtest::Ctrl);
    EXPECT_EQ(s->selectedRows, (std::vector<long>{2, 4, 5, 9}));
    s->RefreshSSViews();
    EXPECT_EQ(grid->GetFocusCell(), CCellID(10, 1));
    // A plain click on a data cell ends the row list.
    kvtest::ClickAt(grid, Middle(grid, 2, 3));
    EXPECT_TRUE(s->selectedRows.empty());
    EXPECT_EQ(block(), std::make_pair(1L, 1L));
    EXPECT_EQ(s->GetDisplayCurrentChanIndex(), 2);
    // The current location moved elsewhere (the plotter, the grid view): the focus follows.
    s->currentLocation = s->prevLocation = 7;
    s->RefreshSSCurLoc();
    EXPECT_EQ(grid->GetFocusCell(), CCellID(8, 3));
    EXPECT_EQ(view->m_currentGridRow, 8);
}

TEST(SpreadsheetSelection, KeyMovesShowTheirCellInTheReferenceAndValueBoxes)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 40}};
    std::vector<double> a(40), b(40), c(40);
    for (int i = 0; i < 40; ++i) {
        a[i] = 100 + i;
        b[i] = 200 + i;
        c[i] = 300 + i;
    }
    f.channels = {Channel("A", "", 1, a), Channel("B", "", 1, b), Channel("C", "", 1, c)};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("keys.kvt")));
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    ASSERT_NE(view, nullptr);
    CGridCtrl* grid = view->GetGrid();
    p.run.Frame()->ShowWindow(SW_SHOWMAXIMIZED);
    KVPumpMessages();
    CMainFrame* frame = p.run.Frame();
    kvtest::ClickAt(grid, Middle(grid, 5, 2));
    ASSERT_EQ(frame->m_ssToolBar.m_nameBox.GetWindowText(), "B5");

    // Each move, from where the one before left the focus: the boxes name the focus cell and show its value.
    const int page = grid->GetVisibleNonFixedRowCount();
    ASSERT_GT(page, 1);
    ASSERT_LT(page, 30);
    struct Move {
        int key;
        unsigned modifiers;
        int row, col;
    };
    const Move moves[] = {
        {VK_END, kvtest::None, 5, 3},   {VK_HOME, kvtest::None, 5, 1},        {VK_END, kvtest::Ctrl, 40, 3},
        {VK_HOME, kvtest::Ctrl, 1, 1},  {VK_NEXT, kvtest::None, 1 + page, 1}, {VK_PRIOR, kvtest::None, 1, 1},
        {VK_RIGHT, kvtest::None, 1, 2}, {VK_DOWN, kvtest::None, 2, 2},
    };
    for (const Move& m : moves) {
        kvtest::PressKey(grid, m.key, m.modifiers);
        KVPumpMessages();
        const std::string where = std::string(1, static_cast<char>('A' + m.col - 1)) + std::to_string(m.row);
        ASSERT_EQ(grid->GetFocusCell(), CCellID(m.row, m.col)) << where;
        EXPECT_EQ(frame->m_ssToolBar.m_nameBox.GetWindowText(), where);
        const std::string value = frame->m_ssToolBar.m_valueBox.GetWindowText();
        EXPECT_EQ(value, Cell(view, m.row, m.col).strText) << where;
        EXPECT_EQ(std::atof(value.c_str()), 100 * m.col + m.row - 1) << where;
        EXPECT_EQ(s->currentLocation, m.row - 1) << where;
    }
}

TEST(SpreadsheetPlacement, CascadedByFileRestoredOnReopenAndMaximisedComesBackNormal)
{
    Program p;
    kvtest::SurveyFixture one;
    one.lines = {{"L1", 3}};
    one.channels = {Channel("G", "", 1, {1, 2, 3})};
    ASSERT_NE(p.Open(sstest::WriteThreeChannels("a.kvt")), nullptr);
    ASSERT_NE(p.Open(sstest::WriteThreeChannels("b.kvt")), nullptr);
    CFileSession* third = p.Open(one.Write(kvtest::TestPath("c.kvt")));
    ASSERT_NE(third, nullptr);
    CFrameWnd* frame = Program::View(third)->GetParentFrame();
    const CRect at = kvtest::Geometry(frame);
    EXPECT_EQ(at.left, 44);
    EXPECT_EQ(at.top, 44);
    // One channel: 80 pixels for it and 100 for the index column and the frame.
    EXPECT_EQ(at.Width(), 80 * 1 + 100);

    // The session ends with its frame maximised: the placement kept is a normal one at 0.92 of the main window.
    CKavrelApp& app = *p.run.app;
    static_cast<CMDIChildWnd*>(frame)->MDIMaximize();
    KVPumpMessages();
    app.CloseSession(2);
    CRect client;
    p.run.Frame()->GetClientRect(&client);
    const WINDOWPLACEMENT kept = app.SpreadsheetPlacement();
    EXPECT_EQ(kept.flags, 0u);
    EXPECT_EQ(kept.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(CRect(kept.rcNormalPosition),
              CRect(client.left, client.top, client.right, static_cast<int>(client.bottom * 0.92)));

    // The later file's spreadsheet knows its session's new place in the list.
    CFileSession* second = app.GetSessionList()[1];
    app.CloseSession(0);
    EXPECT_EQ(Program::Doc(second)->GetSessionIndex(), 0);

    // A reopen takes the placement kept.
    app.SpreadsheetPlacement().rcNormalPosition = RECT{30, 40, 330, 240};
    app.ReloadLine() = 0;
    CFileSession* again = p.Open(kvtest::TestPath("c.kvt"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kvtest::Geometry(Program::View(again)->GetParentFrame()), CRect(30, 40, 330, 240));
    app.ReloadLine() = -1;
}

TEST(ViewActivation, TwoFilesShareTheToolbarAndTheLineSelectorFollowsTheActiveFile)
{
    Program p;
    kvtest::SurveyFixture three;
    three.lines = {{"P1", 1}, {"P2", 1}, {"P3", 2}};
    three.channels = {Channel("G", "", 1, {1, 2, 3, 4})};
    CFileSession* first = p.Open(three.Write(kvtest::TestPath("three.kvt")));
    CFileSession* second = p.Open(sstest::WriteThreeChannels("two.kvt"));
    ASSERT_TRUE(first && second);
    CMainFrame* main = p.run.Frame();
    CComboBox& combo = main->m_lineCombo;
    auto items = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < combo.GetCount(); ++i) out.push_back(combo.GetLBText(i));
        return out;
    };
    EXPECT_TRUE(main->m_ssToolBarShown);
    EXPECT_TRUE(main->m_ssToolBar.IsWindowVisible());
    // The toolbar's strip and the strip of the menu pictures: a picture of its own for each of nine commands.
    EXPECT_EQ(kvtest::ToolbarStripFaults(IDR_SPREADSHEET_TOOLBAR_BITMAP, 9), std::vector<std::string>{});
    EXPECT_EQ(kvtest::ToolbarStripFaults(IDB_SS_MENU_IMAGES, 9), std::vector<std::string>{});
    EXPECT_EQ(p.run.app->GetActiveIndex(), 1);
    EXPECT_EQ(items(), (std::vector<std::string>{"L1", "L2"}));

    // Activating the first file's view keeps the toolbar and refills the selector; the session follows.
    CEdit* nameBox = &main->m_ssToolBar.m_nameBox;
    const HWND box = nameBox->GetSafeHwnd();
    auto activate = [&](CFileSession* s) {
        main->MDIActivate(Program::View(s)->GetParentFrame());
        KVPumpMessages();
    };
    activate(first);
    EXPECT_EQ(p.run.app->GetActiveIndex(), 0);
    EXPECT_EQ(items(), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_TRUE(main->m_ssToolBarShown);
    EXPECT_EQ(nameBox->GetSafeHwnd(), box);

    // Choosing the line that is current does not refresh the views; another line does.
    auto choose = [&](int item) {
        auto* box = qobject_cast<QComboBox*>(combo.Widget());
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(item);
        QMetaObject::invokeMethod(box, "activated", Qt::DirectConnection, Q_ARG(int, item));
    };
    CGridCtrl* grid = Program::View(first)->GetGrid();
    grid->SetSelectedRange(1, 0, 1, 0);
    choose(0);
    EXPECT_EQ(grid->GetSelectedRange(), CCellRange(1, 0, 1, 0));
    choose(2);
    EXPECT_EQ(first->currentProfile, 2);
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetSelectedRange(), CCellRange(1, 1, 1, 1));
    // The grid view's notice shows the current line again.
    combo.SetCurSel(0);
    EXPECT_EQ(main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>("SetCurrentProfileToList")), 1);
    EXPECT_EQ(combo.GetCurSel(), 2);

    // A file whose lines are all deleted: an empty selector that stays enabled.
    second->MarkProfileRealIndex(0, 1);
    second->MarkProfileRealIndex(1, 1);
    activate(second);
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_TRUE(combo.IsWindowEnabled());

    // No view: every view toolbar hidden and the selector off; the next activation loads the bar again
    // (first-time flag 0: the same boxes).
    EXPECT_EQ(main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>("NoApplicationView")), 1);
    EXPECT_FALSE(main->m_ssToolBarShown);
    EXPECT_FALSE(main->m_ssToolBar.IsWindowVisible());
    EXPECT_FALSE(combo.IsWindowEnabled());
    activate(first);
    EXPECT_TRUE(main->m_ssToolBarShown);
    EXPECT_TRUE(main->m_ssToolBar.IsWindowVisible());
    EXPECT_EQ(nameBox->GetSafeHwnd(), box);
    EXPECT_EQ(main->m_ssToolBar.CommandToIndex(IDC_VALUE_BOX), 5);

    // Two keywords in one text: the first in the fixed order is the one handled.
    EXPECT_EQ(main->SendMessage(UM_VIEW_COMMAND, 0,
                                reinterpret_cast<LPARAM>("NoApplicationView ActivateSpreadSheetView")),
              1);
    EXPECT_TRUE(main->m_ssToolBarShown);
    EXPECT_TRUE(combo.IsWindowEnabled());
    EXPECT_EQ(main->SendMessage(UM_VIEW_COMMAND, 0,
                                reinterpret_cast<LPARAM>("SetCurrentProfileToList NoApplicationView")),
              1);
    EXPECT_FALSE(main->m_ssToolBarShown);
    EXPECT_EQ(main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>("Nothing to do")), 0);
    EXPECT_EQ(main->SendMessage(UM_VIEW_COMMAND, 0, 0), 0);
}

TEST(ViewActivation, AViewKindWithoutItsLibraryOpensNothingAndItsCommandIsOff)
{
    Program p;
    CFileSession* s = p.Open(sstest::WriteThreeChannels("kinds.kvt"));
    ASSERT_NE(s, nullptr);
    CMainFrame* main = p.run.Frame();
    const std::size_t children = main->Children().size();
    const bool plotter = main->FindTemplate("KVPlotter") != nullptr, grid = main->FindTemplate("KVGrid") != nullptr;
    for (UINT id : {2773u, 2774u}) {
        // Only the kinds whose library the program lacks.
        if ((id == 2773 && plotter) || (id == 2774 && grid)) continue;
        main->SendMessage(WM_COMMAND, id, 0);
        CCmdUI ui;
        ui.m_nID = id;
        if (id == 2773)
            main->OnUpdateShowPlotter(&ui);
        else
            main->OnUpdateShowGrid(&ui);
        EXPECT_FALSE(ui.enabled) << id;
    }
    EXPECT_EQ(main->Children().size(), children);
    if (!plotter) {
        EXPECT_FALSE(s->IfPlotCreated());
        EXPECT_EQ(s->GetPlotterDocument(), nullptr);
    }
    if (!grid) EXPECT_FALSE(s->IfGridCreated());
    CCmdUI ui;
    main->OnUpdateShowSpreadsheet(&ui);
    EXPECT_TRUE(ui.enabled);
    EXPECT_EQ(ui.checked, 1);
}

// The shipped gravity example as the program shows it: a row per location of the current line and a column per
// channel, each value in its channel's format, on grey 227 header bands crossed by black lines.
TEST(SpreadsheetExample, TheGravityExampleShowsItsFirstLine)
{
    Program p;
    CFileSession* s = p.Open(KV_EXAMPLE_GRAVITY);
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    ASSERT_NE(view, nullptr);
    CGridCtrl* grid = view->GetGrid();
    const long locations = s->GetCurProfileLocNumber();
    const int channels = s->GetChannelNumber();
    EXPECT_GT(locations, 0);
    EXPECT_EQ(grid->GetRowCount(), locations + 1);
    EXPECT_EQ(grid->GetColumnCount(), channels + 1);
    for (int c = 1; c <= channels; ++c) {
        const int channel = s->GetFileChanIndex(c - 1);
        const std::string units = s->GetChannelUnits(channel);
        EXPECT_EQ(grid->GetItemText(0, c), CKVSpreadSheetView::GetColumnLetters(c) + ": " + s->GetChannelName(channel) +
                                               (units.empty() ? "" : "(" + units + ")"));
        if (s->GetChannelDisplayFormat(channel) != DF_FIXED) continue;
        for (long r : {1L, locations / 2, locations}) {
            float f;
            double d;
            int i;
            std::int32_t l;
            std::string text;
            DataType type;
            s->GetData(channel, r - 1, f, d, i, l, text, type);
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*f", std::max(0, s->GetChannelNumDecPlaces(channel)),
                          type == DT_FLOAT ? static_cast<double>(f) : d);
            EXPECT_EQ(grid->GetItemText(static_cast<int>(r), c), expected) << r << "," << c;
        }
    }
    EXPECT_EQ(grid->GetItemText(static_cast<int>(locations), 0), std::to_string(locations));
    // The grid as the view makes it.
    EXPECT_TRUE(grid->GetVirtualMode());
    EXPECT_TRUE(grid->GetFixedColumnSelection());
    EXPECT_FALSE(grid->GetFixedRowSelection());
    EXPECT_TRUE(grid->GetSingleColSelection());
    EXPECT_EQ(grid->GetFixedRowCount(), 1);
    EXPECT_EQ(grid->GetFixedColumnCount(), 1);
    EXPECT_EQ(grid->GetColumnWidth(0), 40);
    for (int c = 1; c <= channels; ++c) EXPECT_GE(grid->GetColumnWidth(c), 80);
    EXPECT_EQ(grid->GetGridLineColor(), RGB(0, 0, 0));
    EXPECT_EQ(grid->GetFixedBkColor(), RGB(227, 227, 227));
    ASSERT_NE(grid->GetImageList(), nullptr);
    EXPECT_EQ(grid->GetImageList()->GetImageCount(), 3);
    EXPECT_EQ(grid->GetDlgCtrlID(), 7005);

    p.run.Frame()->ShowWindow(SW_SHOWMAXIMIZED);
    KVPumpMessages();
    const std::string shot = kvtest::ArtefactPath("spreadsheet-gravity-example.png");
    ASSERT_TRUE(kvtest::RenderToPng(grid, shot));
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    CRect header;
    grid->GetCellRect(0, 2, &header);
    const int y = (header.top + header.bottom) / 2;
    int grey = 0, black = 0;
    for (int x = header.left; x < header.right; ++x) {
        const QRgb px = image.pixel(x, y);
        if (qRed(px) == 227 && qGreen(px) == 227 && qBlue(px) == 227) ++grey;
    }
    for (int yy = 0; yy < image.height() && yy < 200; ++yy) {
        const QRgb px = image.pixel(header.right - 1, yy);
        if (qRed(px) == 0 && qGreen(px) == 0 && qBlue(px) == 0) ++black;
    }
    EXPECT_GT(grey, (header.right - header.left) / 3);
    EXPECT_GT(black, 100);
}
