// The dialogs of the map view offscreen: the table of the registered points (editing in place, deleting, Show
// Point, OK and Cancel), the draw style with its sample, and the annotation's text and font; the frame of a
// drawn object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnnotationDlg.h"
#include "DrawObject.h"
#include "DrawStyleDlg.h"
#include "EditPointsDlg.h"
#include "SampleView.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/dc.h"
#include "kv/ui/richedit.h"
#include "map_run.h"
#include <cstring>

namespace {

// A program with a 400 x 300 raster and three registered points, its table open.
struct PointsOpen : Opened {
    // Sets the points before the table is opened, since the dialog edits a working copy of the
    // document's points and not the points themselves.
    PointsOpen() : Opened(400, 300)
    {
        // An ASSERT_ macro cannot be used in a constructor, so a failed start only leaves dlg
        // null; a test has to check dlg before it uses it.
        if (!view) return;
        // Each point is column, row, X, Y. They fit one scale exactly: X = 900 + 2 * column and Y
        // = 5100 - 2 * row, so column 300 gives 1500 and row 250 gives 4600.
        Doc()->m_points = {{100, 50, 1100, 5000}, {300, 250, 1500, 4600}, {200, 100, 1300, 4900}};
        view->OnEditPoints();
        dlg = view->EditPointsDialog();
    }
    // Types text into a cell's editor and closes it, as a user does.
    void Edit(int row, int column, const std::string& text)
    {
        // A failed ASSERT_ leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(dlg->List().StartCellEdit(row, column));
        CWnd* editor = dlg->List().GetCellEditor();
        ASSERT_NE(editor, nullptr);
        editor->SetWindowText(text);
        // The dialog judges the text as the editor closes, so a test that expects the refusal
        // message must set up its responder before it calls Edit.
        dlg->List().EndCellEdit(true);
        KVPumpMessages();
    }
    // Reads the texts the list shows, which can differ from the numbers held in WorkingCopy().
    std::vector<std::string> Row(int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < 5; ++c) cells.push_back(dlg->List().GetItemText(row, c));
        return cells;
    }
    // Not freed here. Once OK or Cancel has closed the table this pointer is out of date, so tests
    // then ask view->EditPointsDialog() instead.
    CEditPointsDlg* dlg = nullptr;
};

}  // namespace

TEST(EditPoints, TheTableOfThePoints)
{
    PointsOpen run;
    ASSERT_NE(run.dlg, nullptr);
    CListCtrl& list = run.dlg->List();
    CRect r;
    list.GetWindowRect(&r);
    const int w = r.Width();
    // Whole-number division: a list 402 pixels wide gives 100, 49, 49, 100 and 100. The sum, 398
    // here, stays at least 2 below the list's width.
    const std::vector<int> widths = {w / 4, w / 8 - 1, w / 8 - 1, w / 4, w / 4};
    const std::vector<std::string> headings = {"Index", "X", "Y", "UTM X", "UTM Y"};
    ASSERT_EQ(list.GetColumnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(list.GetColumnWidth(c), widths[std::size_t(c)]) << c;
        EXPECT_EQ(list.GetColumnHeading(c), headings[std::size_t(c)]);
    }
    EXPECT_EQ(list.GetExtendedStyle(), 0x221u);
    ASSERT_EQ(list.GetItemCount(), 3);
    // The index counts from 1, so row 1 shows 2. Column and row appear as whole numbers, the map
    // coordinates with two decimals.
    EXPECT_EQ(run.Row(1), (std::vector<std::string>{"2", "300", "250", "1500.00", "4600.00"}));
    // The last row is chosen when no row is current; the index cannot be edited, the others can.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_FALSE(list.StartCellEdit(0, 0));
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(list.GetCellKind(0, c), CListCtrl::EditCell);
    // Only one table at a time.
    run.view->OnEditPoints();
    EXPECT_EQ(run.view->EditPointsDialog(), run.dlg);
}

TEST(EditPoints, ACellThatIsNotOneNumberIsRefusedAndShowsItsValueAgain)
{
    PointsOpen run;
    ASSERT_NE(run.dlg, nullptr);
    struct Case {
        int column;
        std::string text;
        bool taken;
        std::string shown;
    };
    // X and Y are whole pixels, so 1.5 is refused there, and 99999999999 is beyond a 32-bit int.
    // In the UTM columns nan is refused, and 1e400 is beyond a double's range of about 1.8e308. An
    // accepted text stays as typed, with its leading blank and without the two decimals. The
    // accepted cases come last because the cases share one table: the change of column 3 would
    // spoil the 1500.00 expected by the refused ones.
    const Case cases[] = {
        {1, "12abc", false, "300"},       {1, "x", false, "300"},           {1, "1.5", false, "300"},
        {1, "99999999999", false, "300"}, {3, "1000.5x", false, "1500.00"}, {3, "x", false, "1500.00"},
        {4, "nan", false, "4600.00"},     {4, "1e400", false, "4600.00"},   {2, "-7", true, "-7"},
        {3, " 1000.5", true, " 1000.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RegisteredPoint before = run.dlg->WorkingCopy()[1];
        kvtest::Responder responder;
        if (!c.taken) responder.Expect("Input data format is wrong. \nPlease input it again", IDOK);
        run.Edit(1, c.column, c.text);
        EXPECT_EQ(run.dlg->List().GetItemText(1, c.column), c.shown);
        const RegisteredPoint after = run.dlg->WorkingCopy()[1];
        // The row is not compared, because no refused case edits column 2.
        if (!c.taken) {
            EXPECT_EQ(after.column, before.column);
            EXPECT_EQ(after.X, before.X);
            EXPECT_EQ(after.Y, before.Y);
        }
    }
    EXPECT_EQ(run.dlg->WorkingCopy()[1].row, -7);
    EXPECT_EQ(run.dlg->WorkingCopy()[1].X, 1000.5);
    // The document is not touched by the edits.
    EXPECT_EQ(run.Doc()->m_points[1].row, 250);
    EXPECT_EQ(run.Doc()->m_points[1].X, 1500);
}

TEST(EditPoints, ShowPointWritesTheEditsAndCancelKeepsWhatWasShown)
{
    PointsOpen run;
    ASSERT_NE(run.dlg, nullptr);
    run.Edit(1, 3, "1000.5");
    run.Edit(2, 4, "4444");
    EXPECT_EQ(run.Doc()->m_points[1].X, 1500);
    // Writes the pending edits of both rows at once and leaves the table open, which makes this
    // the state that a later Cancel falls back to.
    kvtest::ClickItem(run.dlg, IDC_SHOW_POINT);
    EXPECT_EQ(run.Doc()->m_points[1].X, 1000.5);
    EXPECT_EQ(run.Doc()->m_points[2].Y, 4444);
    ASSERT_EQ(run.view->EditPointsDialog(), run.dlg);
    // Edits after Show Point are dropped by Cancel; the view forgets the table.
    run.Edit(0, 1, "7");
    kvtest::ClickItem(run.dlg, IDCANCEL);
    KVPumpMessages();
    EXPECT_EQ(run.view->EditPointsDialog(), nullptr);
    EXPECT_EQ(run.Doc()->m_points[1].X, 1000.5);
    EXPECT_EQ(run.Doc()->m_points[0].column, 100);
}

TEST(EditPoints, OkTakesTheEditsAndTheExtentFollows)
{
    PointsOpen run;
    ASSERT_NE(run.dlg, nullptr);
    // Two points are enough for an extent, and the numbers can then be checked by hand. The
    // document is changed behind the dialog's back, so Refresh has to reload the working copy, or
    // OK would write three points back.
    run.Doc()->m_points.resize(2);
    run.dlg->Refresh();
    ASSERT_EQ(run.dlg->List().GetItemCount(), 2);
    run.Edit(1, 3, "1700");
    run.dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    KVPumpMessages();
    EXPECT_EQ(run.view->EditPointsDialog(), nullptr);
    EXPECT_EQ(run.Doc()->m_points[1].X, 1700);
    // Columns 100 and 300 at X 1100 and 1700: 3 map units a pixel over 400 pixels, from 800.
    EXPECT_EQ(run.Doc()->m_fMinX, 800);
    EXPECT_EQ(run.Doc()->m_fMaxX, 2000);
    EXPECT_TRUE(run.Doc()->m_bGeoReferenced);
}

TEST(EditPoints, TheOpenTableFollowsARegistrationAndItsOkKeepsTheNewExtent)
{
    // Register creates a new raster and clears the points: the open table empties with them, and its OK then
    // writes no old points back nor an extent estimated from them.
    PointsOpen run;
    ASSERT_NE(run.dlg, nullptr);
    CZQGeoMapDoc* doc = run.Doc();
    // Three corners of the 400 x 300 raster at one map unit a pixel: X = 1000 + column, Y = 5000 -
    // row.
    doc->m_points = {{0, 0, 1000, 5000}, {400, 0, 1400, 5000}, {0, 300, 1000, 4700}};
    run.dlg->Refresh();
    ASSERT_EQ(run.dlg->List().GetItemCount(), 3);
    // Sent as the menu command, so the view's own command handling runs and not just the
    // document's part.
    run.view->SendMessage(WM_COMMAND, MAKEWPARAM(ID_IMAGE_REGISTER, 0), 0);
    KVPumpMessages();
    ASSERT_TRUE(doc->m_points.empty());
    ASSERT_EQ(run.view->EditPointsDialog(), run.dlg);
    EXPECT_EQ(run.dlg->List().GetItemCount(), 0);
    // Saved before OK so that the comparison below shows whether OK has estimated the extent anew.
    const float extent[4] = {doc->m_fMinX, doc->m_fMinY, doc->m_fMaxX, doc->m_fMaxY};
    // The raster's top left corner lies at X 1000, Y 5000. Rows grow downwards while Y falls, so
    // that corner gives the smallest X and the largest Y.
    EXPECT_EQ(extent[0], 1000);
    EXPECT_EQ(extent[3], 5000);
    run.dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    KVPumpMessages();
    EXPECT_TRUE(doc->m_points.empty());
    EXPECT_EQ((std::vector<float>{doc->m_fMinX, doc->m_fMinY, doc->m_fMaxX, doc->m_fMaxY}),
              (std::vector<float>(extent, extent + 4)));

    // A new raster opened while the table shows points empties it as well.
    doc->m_points = {{10, 10, 1, 2}};
    run.view->OnEditPoints();
    // OK closed the first table, so run.dlg must not be used from here on.
    CEditPointsDlg* again = run.view->EditPointsDialog();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->List().GetItemCount(), 1);
    // Loads the raster of the fixture a second time; it counts as a new one and clears the points.
    ASSERT_TRUE(doc->LoadRaster(run.path));
    EXPECT_EQ(again->List().GetItemCount(), 0);
    again->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    KVPumpMessages();
    EXPECT_TRUE(doc->m_points.empty());
}

TEST(EditPoints, DeletingTheLastOfThreeThenTheOnlyPoint)
{
    PointsOpen run;
    ASSERT_NE(run.dlg, nullptr);
    CListCtrl& list = run.dlg->List();
    // A pending edit is dropped by the deletion.
    run.Edit(0, 3, "1");
    // Editing a cell of row 0 has not moved the selection from the last row, so the click below
    // deletes row 2.
    ASSERT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    kvtest::ClickItem(run.dlg, IDC_DELETE_POINT);
    ASSERT_EQ(run.Doc()->m_points.size(), 2u);
    EXPECT_EQ(run.Doc()->m_points[1].column, 300);
    // With no row after the deleted one, the new last row becomes current: 2 of three rows turns
    // into 1 of two.
    EXPECT_EQ(run.dlg->CurrentRow(), 1);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    // The edit had put 1 here. The old value is back because the table is filled again from the
    // document after a deletion.
    EXPECT_EQ(list.GetItemText(0, 3), "1100.00");
    EXPECT_TRUE(run.Doc()->m_bGeoReferenced);
    // The first row deleted: the row after it becomes current.
    list.SetItemState(1, 0, LVIS_SELECTED);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    kvtest::ClickItem(run.dlg, IDC_DELETE_POINT);
    ASSERT_EQ(run.Doc()->m_points.size(), 1u);
    EXPECT_EQ(run.Doc()->m_points[0].column, 300);
    EXPECT_EQ(run.dlg->CurrentRow(), 0);
    // The only point: an empty table, no extent.
    kvtest::ClickItem(run.dlg, IDC_DELETE_POINT);
    EXPECT_TRUE(run.Doc()->m_points.empty());
    EXPECT_EQ(list.GetItemCount(), 0);
    // An empty table has no current row, and -1 is what lets the next click on Delete pass without
    // effect.
    EXPECT_EQ(run.dlg->CurrentRow(), -1);
    EXPECT_EQ(run.Doc()->m_fMinX, 0);
    EXPECT_EQ(run.Doc()->m_fMaxX, 0);
    EXPECT_EQ(run.Doc()->m_fMinY, 0);
    EXPECT_EQ(run.Doc()->m_fMaxY, 0);
    EXPECT_FALSE(run.Doc()->m_bGeoReferenced);
    // Nothing left: nothing happens.
    kvtest::ClickItem(run.dlg, IDC_DELETE_POINT);
    EXPECT_EQ(list.GetItemCount(), 0);
}

// The working copy must be emptied along with the list, otherwise a later OK would write the
// cleared points back.
TEST(EditPoints, ClearingThePointsEmptiesAnOpenTable)
{
    PointsOpen run;
    ASSERT_NE(run.dlg, nullptr);
    run.view->OnClearPoints();
    EXPECT_EQ(run.dlg->List().GetItemCount(), 0);
    EXPECT_TRUE(run.dlg->WorkingCopy().empty());
}

namespace {
// Filled by position in shownBy: swapping the two int fields or the two colours would still
// compile but mix up the values.
struct StyleShown {
    std::string lineStyle, symbol;
    int width = 0, size = 0;
    COLORREF line = 0, symbolColour = 0;
};
// Texts and positions come from the controls, so they show what the user sees; the colours are
// read from the dialog's members.
StyleShown shownBy(CDrawStyleDlg& d)
{
    return {d.m_lineStyle.GetLBText(d.m_lineStyle.GetCurSel()),
            d.m_symbol.GetLBText(d.m_symbol.GetCurSel()),
            d.m_lineWidth.GetPos(),
            d.m_symbolSize.GetPos(),
            d.m_crLine,
            d.m_crSymbol};
}
}  // namespace

TEST(DrawStyle, TheDefaultsAreShownAndCancelWritesNothing)
{
    Opened run(60, 40);
    ASSERT_NE(run.view, nullptr);
    CZQGeoMapDoc* doc = run.Doc();
    kvtest::Responder responder;
    // The lambda stands in for the user while the modal dialog is up, and its return value is the
    // button pressed. It has to be registered before OnDrawOption, which comes back only after the
    // dialog has closed.
    responder.ExpectDialog<CDrawStyleDlg>(int(IDD_DRAW_STYLE), [](CDrawStyleDlg& d) -> std::intptr_t {
        const StyleShown s = shownBy(d);
        EXPECT_EQ(s.lineStyle, "Solid Line");
        EXPECT_EQ(s.symbol, "Filled Square");
        EXPECT_EQ(s.width, 1);
        EXPECT_EQ(s.size, 20);
        EXPECT_EQ(s.line, RGB(100, 100, 100));
        EXPECT_EQ(s.symbolColour, RGB(255, 0, 0));
        EXPECT_EQ(d.m_lineStyle.GetCount(), 5);
        EXPECT_EQ(d.m_symbol.GetCount(), 9);
        EXPECT_EQ(d.m_symbol.GetLBText(8), "Rotated Chrest");
        // The colour fields are the statics shrunk by 2 at the left and top, 1 at the right and bottom.
        CRect field;
        d.GetDlgItem(int(IDC_LINE_COLOR))->GetWindowRect(&field);
        d.ScreenToClient(&field);
        EXPECT_EQ(d.m_lineField, CRect(field.left + 2, field.top + 2, field.right - 1, field.bottom - 1));
        // The sample stands over its frame.
        CRect frame, sample;
        d.GetDlgItem(int(IDC_SAMPLE))->GetWindowRect(&frame);
        d.m_pSample->GetWindowRect(&sample);
        EXPECT_EQ(frame, sample);
        EXPECT_EQ(d.m_pSample->m_nSymbol, 5);
        EXPECT_EQ(d.m_pSample->m_nSymbolSize, 20);
        // These changes are made so that Cancel has something to drop; the document must still
        // hold 1 and 20 afterwards.
        d.m_lineStyle.SetCurSel(3);
        d.m_symbolSize.SetPos(60);
        return IDCANCEL;
    });
    run.view->OnDrawOption();
    EXPECT_EQ(doc->m_nLineStyle, 1);
    EXPECT_EQ(doc->m_nSymbolSize, 20);
    // Proves that the dialog came up at all; without it the checks inside the lambda could be
    // skipped unnoticed.
    EXPECT_TRUE(responder.Done());
}

TEST(DrawStyle, SlidersClampAndOkWritesTheStyle)
{
    Opened run(60, 40);
    ASSERT_NE(run.view, nullptr);
    CZQGeoMapDoc* doc = run.Doc();
    // Both values lie outside their sliders' ranges: 150 is shown as 100 and 0 as 1. OK then
    // writes the clamped values to the document even though neither slider was moved.
    doc->m_nSymbolSize = 150;
    doc->m_nLineWidth = 0;
    EXPECT_EQ(buttonPicture(run.Frame()), expectedPicture(IDB_SYMBOL_FILLED_SQUARE));
    kvtest::Responder responder;
    responder.ExpectDialog<CDrawStyleDlg>(int(IDD_DRAW_STYLE), [](CDrawStyleDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.m_symbolSize.GetPos(), 100);
        EXPECT_EQ(d.m_lineWidth.GetPos(), 1);
        EXPECT_EQ(d.m_pSample->m_nSymbolSize, 100);
        // A choice reaches the sample at once.
        d.m_symbol.SetCurSel(7);
        // SetCurSel sends no notification to the parent, as in Win32, so the test sends the
        // CBN_SELCHANGE that a user's choice would cause.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SYMBOL_SHAPE, CBN_SELCHANGE), LPARAM(d.m_symbol.GetSafeHwnd()));
        EXPECT_EQ(d.m_pSample->m_nSymbol, 7);
        d.m_lineStyle.SetCurSel(2);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LINE_STYLE, CBN_SELCHANGE), LPARAM(d.m_lineStyle.GetSafeHwnd()));
        EXPECT_EQ(d.m_pSample->m_nLineStyle, 2);
        return IDOK;
    });
    run.view->OnDrawOption();
    EXPECT_EQ(doc->m_nSymbolSize, 100);
    EXPECT_EQ(doc->m_nLineWidth, 1);
    EXPECT_EQ(doc->m_nSymbol, 7);
    EXPECT_EQ(doc->m_nLineStyle, 2);
    // The point tool's button shows the symbol chosen.
    EXPECT_EQ(buttonPicture(run.Frame()), expectedPicture(IDB_SYMBOL_CROSS));
}

TEST(DrawStyle, AColourFieldOpensTheColourDialogPresetToItsColour)
{
    Opened run(60, 40);
    ASSERT_NE(run.view, nullptr);
    kvtest::Responder responder;
    // Captures the responder because the colour dialog opens on top of this one, and its answer
    // must be registered before the click that opens it.
    responder.ExpectDialog<CDrawStyleDlg>(int(IDD_DRAW_STYLE), [&](CDrawStyleDlg& d) -> std::intptr_t {
        responder.ExpectModal("color", 0, [](void* object) -> std::intptr_t {
            auto* c = static_cast<CColorDialog*>(object);
            EXPECT_EQ(c->GetColor(), RGB(255, 0, 0));
            c->SetCurrentColor(RGB(0, 0, 200));
            return IDOK;
        });
        kvtest::ClickItem(&d, IDC_SYMBOL_COLOR);
        EXPECT_EQ(d.m_crSymbol, RGB(0, 0, 200));
        EXPECT_EQ(d.m_pSample->m_crSymbol, RGB(0, 0, 200));
        // Only the field that was clicked may change; the line colour keeps its default.
        EXPECT_EQ(d.m_crLine, RGB(100, 100, 100));
        return IDOK;
    });
    run.view->OnDrawOption();
    EXPECT_EQ(run.Doc()->m_crSymbol, RGB(0, 0, 200));
    EXPECT_EQ(run.Doc()->m_crLine, RGB(100, 100, 100));
}

TEST(Sample, SymbolsAreAFifthOfTheSizeAcrossAndRotatedChrestDrawsNothing)
{
    Opened run(60, 40);
    ASSERT_NE(run.view, nullptr);
    struct Case {
        int style, shape, size;
        int lines, ellipses, fills;
    };
    // Nine segments of the polyline; a shape at each of the ten points.
    const Case cases[] = {
        {1, 4, 20, 9, 10, 0}, {0, 4, 20, 0, 10, 0}, {1, 0, 20, 9, 0, 0},
        {1, 8, 20, 9, 0, 0},  {2, 5, 20, 9, 0, 10}, {1, 7, 20, 9 + 20, 0, 0},
    };
    // Style 0 draws no polyline, so its case expects 0 lines. Shapes 0 and 8 add nothing to the 9
    // segments, and shape 7 adds two strokes at each of ten points: 9 + 20 = 29.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.shape);
        CDC dc;
        ASSERT_TRUE(dc.CreateRecording(200, 200));
        std::vector<KVDrawOp> ops;
        dc.StartRecording(&ops);
        DrawCentredSymbol(&dc, 50, 60, c.shape, c.size, RGB(1, 2, 3));
        CSampleView sample;
        sample.m_nLineStyle = c.style;
        sample.m_nSymbol = c.shape;
        sample.m_nSymbolSize = c.size;
        // Gives the sample its ten points directly, from (0, 0) to (90, 45), so no window has to
        // be created or sized.
        for (int i = 0; i < 10; ++i) {
            sample.m_x[i] = 10 * i;
            sample.m_y[i] = 5 * i;
        }
        // Drops what the single symbol above recorded, so that the counts cover OnDraw alone.
        ops.clear();
        sample.OnDraw(&dc);
        dc.StopRecording();
        int lines = 0, ellipses = 0, fills = 0;
        for (const KVDrawOp& op : ops) {
            // The comparison counts as 0 or 1, which adds one for each matching operation.
            lines += op.op == "LineTo";
            if (op.op == "Ellipse") {
                ++ellipses;
                // r = size / 5 around the point.
                EXPECT_EQ(op.args[2] - op.args[0], 2 * (c.size / 5));
            }
            fills += op.op == "FillRect";
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(ellipses, c.ellipses);
        EXPECT_EQ(fills, c.fills);
    }
}

TEST(Annotation, TheTextAndTheFontWithItsColour)
{
    Opened run(60, 40);
    ASSERT_NE(run.view, nullptr);
    CAnnotationDlg dlg(run.view);
    std::strcpy(dlg.m_logFont.lfFaceName, "DejaVu Sans");
    // A negative height gives the size of the characters themselves rather than of the line cell,
    // as in a Win32 LOGFONT.
    dlg.m_logFont.lfHeight = -12;
    dlg.m_crText = RGB(10, 20, 30);
    dlg.m_strText = "Gravity base";
    kvtest::Responder responder;
    responder.ExpectDialog<CAnnotationDlg>(int(IDD_ANNOTATION), [&](CAnnotationDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetDlgItem(int(IDC_ANNOTATION_TEXT))->GetWindowText(), "Gravity base");
        responder.ExpectModal("font", 0, [](void* object) -> std::intptr_t {
            auto* f = static_cast<CFontDialog*>(object);
            // CF_EFFECTS is what makes the font dialog offer underline and colour; the colour
            // travels in rgbColors, apart from the LOGFONT.
            EXPECT_TRUE(f->m_cf.Flags & CF_EFFECTS);
            EXPECT_TRUE(f->m_cf.Flags & CF_SCREENFONTS);
            EXPECT_EQ(f->m_cf.rgbColors, RGB(10, 20, 30));
            EXPECT_EQ(std::string(f->m_lf.lfFaceName), "DejaVu Sans");
            f->m_lf.lfUnderline = 1;
            f->m_lf.lfHeight = -20;
            f->m_cf.rgbColors = RGB(0, 128, 0);
            return IDOK;
        });
        kvtest::ClickItem(&d, IDC_FONT);
        d.GetDlgItem(int(IDC_ANNOTATION_TEXT))->SetWindowText("Line 1\r\nLine 2");
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The line break comes back as the edit control holds it, a carriage return and a line feed.
    EXPECT_EQ(dlg.m_strText, "Line 1\r\nLine 2");
    EXPECT_EQ(dlg.m_logFont.lfUnderline, 1);
    EXPECT_EQ(dlg.m_logFont.lfHeight, -20);
    EXPECT_EQ(dlg.m_crText, RGB(0, 128, 0));

    // Cancel of the font dialog keeps the font and colour.
    responder.ExpectDialog<CAnnotationDlg>(int(IDD_ANNOTATION), [&](CAnnotationDlg& d) -> std::intptr_t {
        responder.ExpectModal("font", 0, [](void*) -> std::intptr_t { return IDCANCEL; });
        kvtest::ClickItem(&d, IDC_FONT);
        return IDCANCEL;
    });
    // The same dialog object runs a second time and starts from the values its first OK left, so
    // those are what must survive both cancels.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_crText, RGB(0, 128, 0));
    EXPECT_EQ(dlg.m_logFont.lfHeight, -20);
}

TEST(DrawObject, TheFrameFollowsTheCornersExceptOnAPrinter)
{
    CDrawObject object;
    EXPECT_EQ(object.tracker.m_nHandleSize, 5);
    object.x1 = 10;
    object.y1 = 20;
    object.x2 = 110;
    object.y2 = 70;
    CDC screen;
    ASSERT_TRUE(screen.CreateRecording(200, 200));
    // Copies the corners x1, y1, x2, y2 into the tracker's rectangle, since the two are stored
    // separately.
    object.SyncTracker(&screen);
    EXPECT_EQ(object.tracker.m_rect, CRect(10, 20, 110, 70));
    KVPrinterSetup setup;
    setup.pdfPath = kvtest::TestPath("objects/page.pdf");
    // The folder for the page must exist before the printer's device context is created on that
    // path.
    std::filesystem::create_directories(std::filesystem::path(setup.pdfPath).parent_path());
    CDC printer;
    ASSERT_TRUE(printer.CreatePrinterDC(setup));
    // Moves a corner first, so that a copy made for the printer would show as 300. The frame
    // belongs to the screen and must keep its 110 while a page is drawn.
    object.x2 = 300;
    object.SyncTracker(&printer);
    EXPECT_EQ(object.tracker.m_rect, CRect(10, 20, 110, 70));
}
