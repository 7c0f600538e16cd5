// The grid view's tools in the program: the cursor each tool shows, the double click's order, the bands the
// current-location mark repaints, the default printer's paper, the raster picture of the first update, and the
// sample texts and multi-line texts the titles, axes and layout elements measure and draw.
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <set>

#include "GridIds.h"
#include "KVGridView.h"
#include "LayoutElements.h"
#include "LegendFormatDlg.h"
#include "grid_test_util.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/view_host.h"
#include "kv/user_messages.h"

using namespace kvgridtest;

namespace {

// The regions a widget is asked to paint.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~PaintRegions() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) seen += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion seen;

private:
    QWidget* m_widget;
};

std::string statusPane(int pane)
{
    CStatusBar* bar = KVGetViewHost() ? KVGetViewHost()->GetStatusBar() : nullptr;
    return bar ? bar->GetPaneText(pane) : std::string("(no status bar)");
}

}  // namespace

// ------------------------------------------------------------------------------------------------------ cursors

TEST(GridViewTools, EachToolShowsItsOwnCursor)
{
    MapRun run(surveyFile("cursors.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    v.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &v) << "the cursors are the focused view's";
    struct Row {
        UINT command;
        int tool, cursor;
    };
    const Row rows[] = {
        {ID_GRID_ZOOM_SELECTED, 4, static_cast<int>(IDC_GRID_ZOOM_BOX)},
        {ID_GRID_MOVE, 9, static_cast<int>(IDC_GRID_MOVE)},
        {ID_GRID_DISTANCE, 10, static_cast<int>(IDC_GRID_DISTANCE)},
        {ID_GRID_ZOOM_IN, 11, static_cast<int>(IDC_GRID_ZOOM_IN)},
        {ID_GRID_ZOOM_OUT, 12, static_cast<int>(IDC_GRID_ZOOM_OUT)},
        {ID_GRID_POINTING, -1, IDC_ARROW},
    };
    for (const Row& r : rows) {
        v.SendMessage(WM_COMMAND, r.command, 0);
        EXPECT_EQ(v.m_nTool, r.tool) << r.command;
        ASSERT_NE(LoadCursor(nullptr, r.cursor), nullptr) << r.cursor;
        EXPECT_EQ(v.m_hCursor, LoadCursor(nullptr, r.cursor)) << r.command;
        EXPECT_EQ(KVCurrentCursor(), r.cursor) << r.command;
        // The mouse over the view asks again: the same cursor.
        ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
        v.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(v.GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(KVCurrentCursor(), r.cursor) << r.command << " after WM_SETCURSOR";
    }
    // While the box is dragged the cursor is the cross hair.
    v.SendMessage(WM_COMMAND, ID_GRID_ZOOM_SELECTED, 0);
    const POINT p = run.Device(50, 50);
    v.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(KVCurrentCursor(), IDC_CROSS);
    v.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));

    // The pictures: our own files, of the table's size with the hot spot inside, and five different ones (zoom in
    // and zoom out told apart).
    // (The library and the test's copy of it register the same rows.)
    std::vector<KVImageResource> cursors;
    std::set<UINT> ids;
    for (const KVImageResource& r : KVImageResources())
        if (r.kind == KVResourceKind::Cursor && r.file.find("/cursor-150") != std::string::npos &&
            ids.insert(r.id).second)
            cursors.push_back(r);
    ASSERT_EQ(cursors.size(), 5u);
    EXPECT_EQ(KVCheckImageResources(cursors), std::vector<std::string>{});
    std::set<std::string> pictures;
    for (const KVImageResource& r : cursors) {
        const QImage image(QString::fromStdString(r.file));
        ASSERT_FALSE(image.isNull()) << r.file;
        pictures.insert(std::string(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(pictures.size(), 5u);
    const POINT hot = KVCursorHotSpot(LoadCursor(nullptr, IDC_GRID_ZOOM_IN));
    EXPECT_EQ(hot.x, 12);
    EXPECT_EQ(hot.y, 12);
}

// ------------------------------------------------------------------------------------------------- double click

TEST(GridViewTools, ADoubleClickOnTheLegendMakesTheStationCurrentFirstThenOpensTheLegendFormat)
{
    // The middle station of line 2 carries no value.
    std::vector<std::vector<Location>> lines = threeLines();
    lines[2][2].v = 1e30;
    MapRun run(surveyFile("double.kvt", lines));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    ASSERT_EQ(run.session->GetCurrentProfile(), 0);
    ASSERT_EQ(statusPane(1), "Line:1   Rec:1");
    // The legend shown over the station at (100, 50): line 2, record 2.
    const POINT p = run.Device(100, 50);
    v.m_legend.show = TRUE;
    v.m_pLegend->SetPosition(p.x - 10, p.y - 10);
    v.m_pLegend->SetBounds(0, 0, 20, 20);
    ASSERT_TRUE(v.m_pLegend->HitTest(p.x, p.y));
    std::vector<std::string> order;
    run.responder.ExpectDialog<CLegendFormatDlg>(IDD_LEGEND_FORMAT, [&](CLegendFormatDlg&) -> std::intptr_t {
        order.push_back("legend format with line " + std::to_string(run.session->GetCurrentProfile()) + " record " +
                        std::to_string(run.session->GetCurrentLocation()) + ", " + statusPane(1));
        return IDCANCEL;
    });
    v.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(order, std::vector<std::string>{"legend format with line 1 record 1, Line:2   Rec:2"});
    EXPECT_TRUE(run.responder.Done());
    EXPECT_EQ(v.m_nCurLine, 0) << "the view's own current location is the pointing tool's";

    // A station without a value: the current location stays, the status shows the station found.
    const POINT q = run.Device(200, 100);
    v.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(q.x, q.y));
    EXPECT_EQ(run.session->GetCurrentProfile(), 1);
    EXPECT_EQ(run.session->GetCurrentLocation(), 1);
    EXPECT_EQ(statusPane(1), "Line:3   Rec:3");

    // Not ready: nothing at all, the legend's format neither.
    run.doc->m_bReady = FALSE;
    const POINT r = run.Device(0, 0);
    v.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    v.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.x, r.y));
    EXPECT_EQ(run.session->GetCurrentProfile(), 1);
    EXPECT_EQ(statusPane(1), "Line:3   Rec:3");
    run.doc->m_bReady = TRUE;
}

// --------------------------------------------------------------------------------------------------- the mark

TEST(GridViewTools, AnotherViewsStationRepaintsOnlyTheBandsThroughTheOldAndTheNewMark)
{
    MapRun run(surveyFile("bands.kvt", threeLines()), 400, 300);
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    v.Widget()->repaint();
    run.Pump();
    const POINT old = v.m_ptMark;
    ASSERT_EQ(old.x, run.Device(0, 0).x);
    const int half = v.m_nMarkerHalf;
    ASSERT_GT(half, 0);
    PaintRegions regions(v.Widget());
    // The session makes line 2, record 2 current (as the spreadsheet does).
    run.session->SetCurrentProfile(1);
    run.session->currentLocation = run.session->prevLocation = 1;
    v.SendMessage(UM_REFRESH_CUR_LOC, 0, 0);
    run.Pump();
    const POINT now = run.Device(100, 50);
    EXPECT_EQ(v.m_ptMark.x, now.x);
    EXPECT_EQ(v.m_ptMark.y, now.y);
    const QRegion& seen = regions.seen;
    ASSERT_FALSE(seen.isEmpty());
    for (const POINT& at : {old, now}) {
        EXPECT_TRUE(seen.contains(QPoint((v.m_rcDevice.left + v.m_rcDevice.right) / 2, at.y))) << "across";
        EXPECT_TRUE(seen.contains(QPoint(at.x, (v.m_rcDevice.top + v.m_rcDevice.bottom) / 2))) << "down";
        EXPECT_TRUE(seen.contains(QPoint(at.x + half - 1, at.y + half - 1))) << "the mark's square";
    }
    // A point on neither band is left alone.
    const QPoint away((old.x + now.x) / 2 + 3, (old.y + now.y) / 2 + 3);
    ASSERT_GT(std::abs(away.x() - now.x), half);
    EXPECT_FALSE(seen.contains(away)) << "the whole view was repainted";
}

// ------------------------------------------------------------------------------------------------------ paper

TEST(GridViewTools, ThePaperOfTheDefaultPrinterInTenthsOfAMillimetre)
{
    KVPrinterSetup& printer = KVDefaultPrinter();
    const KVPrinterSetup saved = printer;
    struct Row {
        int paper;
        bool landscape;
        int width, height;
    };
    const Row rows[] = {{DMPAPER_A4, false, 2100, 2970},
                        {DMPAPER_A4, true, 2970, 2100},
                        {DMPAPER_LETTER, false, 2159, 2794},
                        {DMPAPER_A3, true, 4200, 2970}};
    for (const Row& r : rows) {
        printer.paper = r.paper;
        printer.landscape = r.landscape;
        int w = -1, h = -1;
        CKVGridView::GetPaperSize(&w, &h);
        EXPECT_EQ(w, r.width) << r.paper << " " << r.landscape;
        EXPECT_EQ(h, r.height) << r.paper << " " << r.landscape;
    }
    printer = saved;
}

// ------------------------------------------------------------------------------------------ the first update

TEST(GridViewTools, TheFirstUpdateInRasterModeDrawsTheWholeMapPicture)
{
    MapRun run(surveyFile("raster.kvt", threeLines()), 320, 240);
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    EXPECT_FALSE(v.m_bmpMap.IsValid()) << "no picture outside raster mode";
    run.doc->m_bRasterMode = TRUE;
    v.OnInitialUpdate();
    ASSERT_TRUE(v.m_bmpMap.IsValid());
    RECT client;
    v.GetClientRect(&client);
    EXPECT_EQ(v.m_rcBitmap.right, client.right - client.left);
    EXPECT_EQ(v.m_rcBitmap.bottom, client.bottom - client.top);
    // The picture holds the map: the survey's symbols are in it.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* old = memory.SelectObject(&v.m_bmpMap);
    int coloured = 0;
    for (int y = 0; y < v.m_rcBitmap.bottom; y += 1)
        for (int x = 0; x < v.m_rcBitmap.right; x += 1) {
            const COLORREF c = memory.GetPixel(x, y);
            if (c != RGB(255, 255, 255) && GetRValue(c) != GetGValue(c)) ++coloured;
        }
    memory.SelectObject(old);
    EXPECT_GT(coloured, 10);
    run.doc->m_bRasterMode = FALSE;
}

// ------------------------------------------------------------------------------------------------ sample texts

TEST(GridViewTools, SampleTextsAreMeasuredOnTheirContextAndAPrinterTakesItsHeight)
{
    LOGFONT lf;
    lf.lfHeight = -20;
    lf.lfWeight = 700;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Times New Roman");
    const auto extent = [](CDC& dc, LOGFONT f, const char* text) {
        CFont font;
        font.CreateFontIndirect(&f);
        CFont* old = dc.SelectObject(&font);
        const CSize s = dc.GetTextExtent(text);
        dc.SelectObject(old);
        return s;
    };
    RecordingContext screen(false), printer(true);
    const int printerHeight = GetPrinterFontHeight(&printer.dc, lf.lfHeight);
    ASSERT_EQ(printerHeight, -150);
    LOGFONT large = lf;
    large.lfHeight = printerHeight;
    // The width sample is the number characters, not a latitude label.
    EXPECT_EQ(CKVGridView::GetSampleTextWidth(lf, &screen.dc), extent(screen.dc, lf, "1234567890.e").cx);
    EXPECT_NE(CKVGridView::GetSampleTextWidth(lf, &screen.dc), extent(screen.dc, lf,
                                                                      " 000\xB0"
                                                                      "00'00\"W")
                                                                   .cx);
    EXPECT_EQ(CKVGridView::GetSampleTextHeight(lf, &screen.dc), extent(screen.dc, lf, "1234567890.e+-ABab").cy);
    // On the printer the font is the printer's height: as wide as that font's sample, far wider than on screen.
    const int w = CKVGridView::GetSampleTextWidth(lf, &printer.dc);
    EXPECT_EQ(w, extent(printer.dc, large, "1234567890.e").cx);
    EXPECT_GT(w, 5 * CKVGridView::GetSampleTextWidth(lf, &screen.dc));
    EXPECT_EQ(CKVGridView::GetSampleTextHeight(lf, &printer.dc), extent(printer.dc, large, "1234567890.e+-ABab").cy);
    // Measuring leaves the context's font as it was.
    CFont mine;
    mine.CreateFontIndirect(&lf);
    CFont* before = screen.dc.SelectObject(&mine);
    CKVGridView::GetSampleTextWidth(large, &screen.dc);
    EXPECT_EQ(screen.dc.SelectObject(before), &mine);
}

TEST(GridViewTools, MultilineTextsAreCentredOnTheAnchorInEitherOrientation)
{
    struct Row {
        const char* text;
        int orientation;
        std::vector<std::pair<std::string, POINT>> lines;
    };
    // Anchor (100, 200), 15 pixels a line; positions trunc(offset + anchor + 0.5).
    const Row rows[] = {
        {"one", 0, {{"one", {100, 200}}}},
        {"a\nb", 0, {{"a", {100, 193}}, {"b", {100, 208}}}},
        {"a\nb\nc", 0, {{"a", {100, 185}}, {"b", {100, 200}}, {"c", {100, 215}}}},
        {"a\nb", 1, {{"a", {93, 200}}, {"b", {108, 200}}}},
        {"a\nb\nc", 1, {{"a", {85, 200}}, {"b", {100, 200}}, {"c", {115, 200}}}},
        // A carriage return before the line feed shows as a blank.
        {"Survey\r\nBlock", 0, {{"Survey ", {100, 193}}, {"Block", {100, 208}}}},
    };
    for (const Row& r : rows) {
        RecordingContext rec(false);
        DrawMultilineText(&rec.dc, {100, 200}, {0, 15}, r.text, r.orientation);
        const auto texts = opsOf(rec.list, "TextOut");
        ASSERT_EQ(texts.size(), r.lines.size()) << r.text;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i]->text, r.lines[i].first) << r.text;
            EXPECT_EQ(texts[i]->args[0], r.lines[i].second.x) << r.text << " " << i;
            EXPECT_EQ(texts[i]->args[1], r.lines[i].second.y) << r.text << " " << i;
        }
    }
    // Above the window's top the half is added before the truncation toward zero.
    RecordingContext rec(false);
    DrawMultilineText(&rec.dc, {0, -20}, {0, 15}, "a\nb", 0);
    const auto texts = opsOf(rec.list, "TextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->args[1], -27);
    EXPECT_EQ(texts[1]->args[1], -12);
}
