// The layout elements in the program's grid view: the page layout's fixed places, the elements on a printer
// (scaled from the window to the page, printer font heights), and pressing, dragging and sizing them with the
// mouse through their trackers; the legend's place when it is switched on.
#include <algorithm>

#include "grid_test_util.h"
#include "kv/ui/tracker.h"

using namespace kvgridtest;

namespace {

const KVDrawOp* textOp(const std::vector<KVDrawOp>& all, const std::string& s)
{
    for (const KVDrawOp& o : all)
        if (o.op == "TextOut" && o.text == s) return &o;
    return nullptr;
}

std::unique_ptr<MapRun> layoutMap(const std::string& name)
{
    auto run = std::make_unique<MapRun>(surveyFile(name + ".kvt", threeLines()), 800, 600);
    if (run->view) run->Paint();
    return run;
}

}  // namespace

TEST(MapLayout, TheWindowIsLaidOutOnceForItsFirstPictureAndAgainOnlyWhenItsSizeChanges)
{
    GridRun run(surveyFile("layout-once.kvt", threeLines()), 2);
    CKVGridDoc* doc = run.StartGridWithPreset(2, 0, 1);
    ASSERT_TRUE(doc && !doc->Views().empty());
    auto* v = dynamic_cast<CKVGridView*>(doc->Views().front());
    ASSERT_NE(v, nullptr);
    const auto paintWindow = [&] {
        v->Invalidate(FALSE);
        run.Pump();
    };
    // Opened, shown and sized by its frame, then painted: one layout, for the size it shows at.
    paintWindow();
    EXPECT_EQ(v->LayoutCount(), 1);
    RECT client;
    v->GetClientRect(&client);
    const RECT& d = v->m_rcDevice;  // left, yBottom, right, yTop
    EXPECT_TRUE(d.left > 0 && d.right < client.right && d.bottom > 0 && d.top < client.bottom)
        << d.left << " " << d.top << " " << d.right << " " << d.bottom;
    // Nothing changed: none; a new size: one more.
    paintWindow();
    EXPECT_EQ(v->LayoutCount(), 1);
    CFrameWnd* frame = v->GetParentFrame();
    RECT outer;
    frame->GetWindowRect(&outer);
    frame->SetWindowPos(nullptr, 0, 0, outer.right - outer.left - 60, outer.bottom - outer.top - 40,
                        SWP_NOZORDER | SWP_NOMOVE);
    paintWindow();
    EXPECT_EQ(v->LayoutCount(), 2);
}

TEST(PageLayout, SlotsTheirRectanglesAndOnlyTheVisibleOnesDrawn)
{
    auto run = layoutMap("page");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    CPageLayout& page = *v.m_pLayout;
    page.m_slots[3].w = 30.9;
    page.RecalcSlots();
    const RECT expected[5] = {
        {0, 0, 30, 50}, {100, 100, 130, 150}, {100, 200, 130, 250}, {0, 1850, 30, 1900}, {150, 200, 200, 260}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.m_rcSlots[i].left, expected[i].left);
        EXPECT_EQ(page.m_rcSlots[i].top, expected[i].top);
        EXPECT_EQ(page.m_rcSlots[i].right, expected[i].right);
        EXPECT_EQ(page.m_rcSlots[i].bottom, expected[i].bottom);
    }
    for (const CPageLayout::Slot& s : page.m_slots) EXPECT_FALSE(s.visible);
    {
        RecordingContext rec(false);
        page.DrawPage(&rec.dc);
        EXPECT_TRUE(rec.list.empty()) << "no slot visible";
    }
    // The scale bar waits for a scale; slots 0 and 3 never draw.
    page.m_slots[0].visible = page.m_slots[1].visible = page.m_slots[3].visible = TRUE;
    {
        RecordingContext rec(false);
        page.DrawPage(&rec.dc);
        EXPECT_TRUE(rec.list.empty());
    }
    v.m_pScaleBar->m_fScaleFactor = 0.2f;
    v.m_pText->m_strText = "one\ntwo";
    page.m_slots[2].visible = page.m_slots[4].visible = TRUE;
    page.m_clrText = RGB(0, 0, 200);
    RecordingContext rec(false);
    page.DrawPage(&rec.dc);
    const double sx = v.m_dScaleX, sy = v.m_dScaleY;
    ASSERT_GT(sx, 1);
    const int x0 = 100, y0 = 100, xe = static_cast<int>(x0 + 50 * sx), yb = static_cast<int>(y0 + 2 * sy);
    // The scale bar: the last label without its unit, the unit beside the bar's end, the title 6 mm above.
    const KVDrawOp* last = textOp(rec.list, "2000");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->args[0], static_cast<int>(x0 + 50 * sx));
    EXPECT_EQ(last->args[1], static_cast<int>(yb + sy));
    EXPECT_EQ(last->textColor, COLORREF(0x808080));
    EXPECT_EQ(last->textAlign, UINT(TA_CENTER | TA_TOP));
    EXPECT_EQ(textOp(rec.list, "2000m"), nullptr);
    const KVDrawOp* unit = textOp(rec.list, "m");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->args[0], static_cast<int>(xe + 5 * sx));
    EXPECT_EQ(unit->args[1], static_cast<int>(yb + sy));
    const KVDrawOp* title = textOp(rec.list, "Scale 1:50000");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->args[0], static_cast<int>(x0 + (xe - x0) * 0.5));
    EXPECT_EQ(title->args[1], static_cast<int>(y0 - 6 * sy));
    EXPECT_EQ(title->bkColor, COLORREF(0xFFFFFF));
    EXPECT_EQ(opsOf(rec.list, "Rectangle").size(), 5u);
    // The text at its slot's corner, its two lines half a line above and below it.
    const KVDrawOp* one = textOp(rec.list, "one");
    const KVDrawOp* two = textOp(rec.list, "two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->args[0], 100);
    EXPECT_EQ(one->args[1], 200 - 6);
    EXPECT_EQ(two->args[1], 200 + 6);
    EXPECT_EQ(one->textColor, RGB(0, 0, 200));
    EXPECT_EQ(one->fontFace, "Times New Roman");
    // The north arrow in slot 4: two triangles from the tip at the middle of 150..200.
    const auto polygons = opsOf(rec.list, "Polygon");
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0]->args[0], 175);
    EXPECT_EQ(polygons[0]->args[1], 200);
    EXPECT_EQ(polygons[0]->brushColor, COLORREF(0xFAFAFA));
    EXPECT_EQ(polygons[1]->brushColor, RGB(0, 0, 0));
    EXPECT_NE(textOp(rec.list, "N"), nullptr);
    // Nothing of the elements' own state changes.
    EXPECT_EQ(v.m_pText->m_rect.right, 200);
    run->session->changed = FALSE;
}

TEST(LayoutElements, OnAPrinterPlacesScaleFromTheWindowToThePageAndFontsTakePrinterHeights)
{
    auto run = layoutMap("printer");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    RECT c;
    v.GetClientRect(&c);
    const double X = 4960.0 / (c.right - c.left), Y = 7016.0 / (c.bottom - c.top);
    const auto scaled = [&](int x, int y, int w, int h) {
        const int l = static_cast<int>(X * x), t = static_cast<int>(Y * y);
        return RECT{l, t, l + static_cast<int>(X * w), t + static_cast<int>(Y * h)};
    };
    // Fonts take the printer's heights: LOGPIXELSY / 80 of theirs (600 dpi: -14 -> -105, -12 -> -90).
    CNorthArrowElement& arrow = *v.m_pNorthArrow;
    const CRect trackerBefore = arrow.m_tracker.m_rect;
    {
        RecordingContext rec(true);
        arrow.Draw(&rec.dc);
        const RECT r = scaled(100, 100, 50, 60);
        const auto polygons = opsOf(rec.list, "Polygon");
        ASSERT_EQ(polygons.size(), 2u);
        // light: tip, notch, bottom-left; dark: tip, notch, bottom-right.
        EXPECT_EQ(polygons[0]->args[0], (r.left + r.right) / 2);
        EXPECT_EQ(polygons[0]->args[1], r.top);
        EXPECT_EQ(polygons[0]->args[4], r.left);
        EXPECT_EQ(polygons[0]->args[5], r.bottom);
        EXPECT_EQ(polygons[1]->args[4], r.right);
        const KVDrawOp* n = textOp(rec.list, "N");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->fontHeight, -105);
        EXPECT_EQ(arrow.m_tracker.m_rect, trackerBefore) << "a printed page leaves the tracker";
    }
    CTextElement& label = *v.m_pText;
    label.m_strText = "Survey";
    {
        RecordingContext rec(true);
        label.Draw(&rec.dc);
        const RECT r = scaled(100, 200, 200, 50);
        const KVDrawOp* t = textOp(rec.list, "Survey");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->args[0], r.left);
        EXPECT_EQ(t->args[1], r.top);
        EXPECT_EQ(t->fontHeight, -90);
    }
    CScaleBarElement& bar = *v.m_pScaleBar;
    bar.m_fScaleFactor = 1.0f;
    bar.m_rect = {0, 0, 250, 60};
    {
        RecordingContext rec(true);
        bar.Draw(&rec.dc);
        const RECT r = scaled(200, 100, 250, 60);
        const auto rectangles = opsOf(rec.list, "Rectangle");
        ASSERT_EQ(rectangles.size(), 5u);
        EXPECT_EQ(rectangles[0]->args[0], r.left);
        EXPECT_EQ(rectangles[0]->args[1], r.top);
        const KVDrawOp* title = textOp(rec.list, "Scale 1:10000");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->fontHeight, -90);
    }
    // The legend on a printer: from its scaled place, its window extent and tracker left alone.
    v.m_legend.show = TRUE;
    v.Invalidate(FALSE);
    run->Paint();
    CLegendElement& legend = *v.m_pLegend;
    legend.SetPosition(600, 40);
    const RECT rectBefore = legend.m_rect;
    const CRect legendTracker = legend.m_tracker.m_rect;
    {
        RecordingContext rec(true);
        legend.Draw(&rec.dc);
        const auto fills = opsOf(rec.list, "FillSolidRect");
        ASSERT_FALSE(fills.empty());
        const int left = static_cast<int>(X * 600) + 2 * legend.m_nGap + legend.m_nValueWidth;
        EXPECT_EQ(fills.front()->args[0], left);
        EXPECT_GE(fills.front()->args[1], static_cast<int>(Y * 40));
        for (const KVDrawOp* o : opsOf(rec.list, "TextOut")) EXPECT_EQ(o->fontHeight, -75) << o->text;
    }
    EXPECT_EQ(legend.m_rect.right, rectBefore.right);
    EXPECT_EQ(legend.m_rect.bottom, rectBefore.bottom);
    EXPECT_EQ(legend.m_tracker.m_rect, legendTracker);
    run->session->changed = FALSE;
}

TEST(LayoutElements, TheMouseDragsTheArrowScaleBarAndTextAndSelectsMovesAndSizesTheLegend)
{
    auto run = layoutMap("mouse");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    CKVGridDoc& doc = *run->doc;
    ASSERT_TRUE(doc.m_bReady);
    v.m_legend.drawNorthArrow = v.m_legend.drawScale = v.m_legend.drawText = TRUE;
    v.m_legend.scaleFactor = 0.2f;
    v.m_pText->m_strText = "Text";
    v.m_pText->m_x = 500;
    v.m_pText->m_y = 400;
    run->Paint();
    const int line = doc.m_nCurLine, location = doc.m_nCurLocation;
    struct Drag {
        const char* name;
        int& x;
        int& y;
        CPoint press;
    };
    CNorthArrowElement& arrow = *v.m_pNorthArrow;
    CScaleBarElement& bar = *v.m_pScaleBar;
    CTextElement& label = *v.m_pText;
    Drag drags[] = {{"arrow", arrow.m_x, arrow.m_y, {arrow.m_x + 25, arrow.m_y + 30}},
                    {"scale bar", bar.m_x, bar.m_y, {bar.m_x + 10, bar.m_y + 3}},
                    {"text", label.m_x, label.m_y, {label.m_x + 2, label.m_y + 2}}};
    for (Drag& d : drags) {
        SCOPED_TRACE(d.name);
        const int x = d.x, y = d.y;
        run->responder.ExpectModal("tracker", 0, [&](void* o) -> std::intptr_t {
            auto* t = static_cast<CRectTracker*>(o);
            EXPECT_EQ(t->KVDragHandle(), CRectTracker::hitMiddle);
            t->KVDragTo(CPoint(d.press.x + 40, d.press.y + 30));
            return IDOK;
        });
        v.OnLButtonDown(0, d.press);
        EXPECT_EQ(d.x, x + 40);
        EXPECT_EQ(d.y, y + 30);
        // The drag ended with its button: the next press points again, and no location was picked.
        EXPECT_EQ(v.m_nTool, kvgrid::ToolPointing);
        EXPECT_EQ(doc.m_nCurLine, line);
        EXPECT_EQ(doc.m_nCurLocation, location);
        run->Paint();
    }
    // A cancelled drag leaves the element where it was.
    const int ax = arrow.m_x;
    run->responder.ExpectModal("tracker", 0, [&](void* o) -> std::intptr_t {
        static_cast<CRectTracker*>(o)->KVDragTo(CPoint(ax + 100, 10));
        return IDCANCEL;
    });
    v.OnLButtonDown(0, CPoint(arrow.m_x + 25, arrow.m_y + 30));
    EXPECT_EQ(arrow.m_x, ax);

    // The legend: switched on it stands at the right of the map.
    v.OnShowLegend();
    const int w = v.m_rcClient.right - v.m_rcClient.left;
    EXPECT_EQ(v.m_pLegend->m_x, static_cast<int>(0.9 * w));
    EXPECT_EQ(v.m_pLegend->m_y, 30);
    run->Paint();
    CLegendElement& legend = *v.m_pLegend;
    ASSERT_GT(legend.m_rect.bottom, 0);
    // A press that does not move selects it; its tracker then sizes from the handles outside.
    const CPoint inside(legend.m_x + 5, legend.m_y + 5);
    run->responder.ExpectModal("tracker", 0, [](void*) -> std::intptr_t { return IDOK; });
    v.OnLButtonDown(0, inside);
    EXPECT_TRUE(legend.IsSelected());
    EXPECT_EQ(v.m_nTool, kvgrid::ToolPointing);
    EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerLegend));
    run->Paint();
    const CRect before = legend.m_tracker.m_rect;
    CRect handles;
    legend.m_tracker.GetTrueRect(&handles);
    const CPoint corner(handles.right - 1, handles.bottom - 1);
    run->responder.ExpectModal("tracker", 0, [&](void* o) -> std::intptr_t {
        auto* t = static_cast<CRectTracker*>(o);
        EXPECT_EQ(t->KVDragHandle(), CRectTracker::hitBottomRight);
        t->KVDragTo(CPoint(corner.x + 30, corner.y - 100));
        return IDOK;
    });
    v.OnLButtonDown(0, corner);
    EXPECT_EQ(legend.m_x, before.left);
    EXPECT_EQ(legend.m_y, before.top);
    EXPECT_EQ(legend.m_rect.left, 0);
    EXPECT_EQ(legend.m_rect.right, before.Width() + 30);
    EXPECT_EQ(legend.m_rect.bottom, before.Height() - 100);
    EXPECT_EQ(v.m_nTool, kvgrid::ToolPointing);
    // The next drawing lays the legend into its new size: wider boxes, lower rows.
    const int boxWidth = legend.m_rcBox.right, boxHeight = legend.m_rcBox.bottom;
    run->Paint();
    EXPECT_EQ(legend.m_rcBox.right, boxWidth + 30);
    EXPECT_LT(legend.m_rcBox.bottom, boxHeight);
    // Moving it by the middle.
    run->responder.ExpectModal("tracker", 0, [&](void* o) -> std::intptr_t {
        static_cast<CRectTracker*>(o)->KVDragTo(CPoint(legend.m_x + 5 - 200, legend.m_y + 5 + 20));
        return IDOK;
    });
    const int lx = legend.m_x, ly = legend.m_y;
    v.OnLButtonDown(0, CPoint(legend.m_x + 5, legend.m_y + 5));
    EXPECT_EQ(legend.m_x, lx - 200);
    EXPECT_EQ(legend.m_y, ly + 20);
    run->Paint();
    // A press beside it unselects it without a drag; the elements under the legend are not reached.
    arrow.m_x = legend.m_x + 2;
    arrow.m_y = legend.m_y + 2;
    run->Paint();
    run->responder.ExpectModal("tracker", 0, [](void*) -> std::intptr_t { return IDOK; });
    v.OnLButtonDown(0, CPoint(legend.m_x + 10, legend.m_y + 10));
    EXPECT_EQ(arrow.m_x, legend.m_x + 2);
    EXPECT_TRUE(legend.IsSelected());
    v.OnLButtonUp(0, CPoint(legend.m_x + 10, legend.m_y + 10));
    v.OnLButtonDown(0, CPoint(10, v.m_rcDevice.bottom + 10));
    EXPECT_FALSE(legend.IsSelected());
    v.OnLButtonUp(0, CPoint(10, v.m_rcDevice.bottom + 10));
    EXPECT_TRUE(run->responder.Done());
    run->session->changed = FALSE;
}

TEST(LayoutElements, TheLegendIsPlacedBesideOrBelowTheMapAndStaysWhereItIsWhenHidden)
{
    auto run = layoutMap("place");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    CLegendElement& legend = *v.m_pLegend;
    const int w = v.m_rcClient.right - v.m_rcClient.left, h = v.m_rcClient.bottom - v.m_rcClient.top;
    v.OnShowLegend();
    EXPECT_EQ(legend.m_x, static_cast<int>(0.9 * w));
    EXPECT_EQ(legend.m_y, 30);
    EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerData));
    EXPECT_FALSE(v.m_bStretchLayers);
    legend.SetPosition(7, 9);
    v.OnShowLegend();
    EXPECT_FALSE(v.m_legend.show);
    v.PlaceLegend();
    EXPECT_EQ(legend.m_x, 7) << "a hidden legend is not moved";
    v.m_legend.vertical = FALSE;
    v.OnShowLegend();
    EXPECT_EQ(legend.m_x, static_cast<int>(0.25 * w));
    EXPECT_EQ(legend.m_y, static_cast<int>(0.85 * h));
    run->session->changed = FALSE;
}

TEST(Titles, FourTitlesAroundTheMapAtTheirMarginsOnScreenAndOnAPrinter)
{
    auto run = layoutMap("titles");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    // The map rectangle (left, yBottom, right, yTop) and the margins (bottom, left, right, top) in millimetres.
    v.m_rcDevice = {100, 500, 700, 50};
    const int margins[4] = {5, 6, 7, 8};
    std::copy(std::begin(margins), std::end(margins), v.m_margins.title);
    // Titles left, right, bottom, top; the top one of two lines.
    const std::string texts[4] = {"West side", "East side", "Easting", "Survey 12\nBlock 3"};
    const COLORREF colours[4] = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        v.m_margins.text[i] = texts[i];
        v.m_margins.colour[i] = colours[i];
        v.m_margins.font[i].lfHeight = -20;
        v.m_margins.font[i].lfEscapement = 0;
    }
    for (bool printer : {false, true}) {
        SCOPED_TRACE(printer ? "printer" : "screen");
        RecordingContext rec(printer);
        v.m_dScaleX = printer ? 23.6 : 4.0;
        v.m_dScaleY = printer ? 23.7 : 3.5;
        const int height = printer ? GetPrinterFontHeight(&rec.dc, -20) : -20;
        ASSERT_EQ(height, printer ? -150 : -20) << "600 dpi: LOGPIXELSY / 80 of the height";
        LOGFONT top = v.m_margins.font[3];
        top.lfHeight = height;
        const int h = CKVGridView::GetSampleTextHeight(top), step = std::abs(height);
        const int midX = 100 + 300, midY = 500 - 225;
        const int topY = 50 - static_cast<int>(h + 8 * v.m_dScaleY);
        struct Expected {
            const char* text;
            int x, y;
            UINT align;
            int escapement;
            COLORREF colour;
        };
        // Two lines one step apart, symmetric about the anchor, each rounded up from the half (toward zero below
        // the window's top); the upright titles turned by 89.9 degrees.
        const auto lineY = [&](int i) {
            return static_cast<int>(std::trunc((i - 0.5) * step + topY + 0.5));
        };
        const Expected rows[] = {
            {"Survey 12", midX, lineY(0), TA_CENTER | TA_TOP, 0, colours[3]},
            {"Block 3", midX, lineY(1), TA_CENTER | TA_TOP, 0, colours[3]},
            {"Easting", midX, 500 + static_cast<int>(5 * v.m_dScaleY), TA_CENTER | TA_TOP, 0, colours[2]},
            // Left of the window on the printer: the half added before the truncation toward zero.
            {"West side", static_cast<int>(std::trunc(100 - static_cast<int>(6 * v.m_dScaleX) + 0.5)), midY,
             TA_CENTER | TA_BOTTOM, 899, colours[0]},
            {"East side", 700 + static_cast<int>(7 * v.m_dScaleX), midY, TA_CENTER | TA_TOP, 899, colours[1]},
        };
        v.DrawTitles(&rec.dc);
        const auto texts = opsOf(rec.list, "TextOut");
        ASSERT_EQ(texts.size(), 5u);
        for (const Expected& e : rows) {
            const KVDrawOp* o = textOp(rec.list, e.text);
            ASSERT_NE(o, nullptr) << e.text;
            EXPECT_EQ(o->args[0], e.x) << e.text;
            EXPECT_EQ(o->args[1], e.y) << e.text;
            EXPECT_EQ(o->textAlign, e.align) << e.text;
            EXPECT_EQ(o->fontEscapement, e.escapement) << e.text;
            EXPECT_EQ(o->fontHeight, height) << e.text;
            EXPECT_EQ(o->textColor, e.colour) << e.text;
        }
        // The escapement is kept in the stored fonts of the upright titles; the fonts' heights are not.
        EXPECT_EQ(v.m_margins.font[0].lfEscapement, 899);
        EXPECT_EQ(v.m_margins.font[1].lfEscapement, 899);
        EXPECT_EQ(v.m_margins.font[2].lfEscapement, 0);
        EXPECT_EQ(v.m_margins.font[3].lfHeight, -20);
    }
    // Two-line upright titles stack to the right, one step apart.
    v.m_margins.text[0] = "A\nB";
    RecordingContext rec(false);
    v.m_dScaleX = v.m_dScaleY = 4.0;
    v.DrawTitles(&rec.dc);
    const KVDrawOp *a = textOp(rec.list, "A"), *b = textOp(rec.list, "B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->args[0], 76 - 10);
    EXPECT_EQ(b->args[0], 76 + 10);
    EXPECT_EQ(a->args[1], b->args[1]);
}

TEST(Titles, ShownOverTheWindowsMapOnlyWithDrawTitles)
{
    auto run = layoutMap("shown");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    v.m_margins.text[2] = "WWWWWWWW";
    v.m_margins.font[2].lfHeight = -24;
    // Room under the map for the title.
    v.m_margins.map[0] = 40;
    // Dark pixels in the band under the map where the bottom title goes.
    const auto inkBelow = [&] {
        v.SetLayerDirty(CKVGridView::LayerAll);
        run->Paint();
        const RECT& d = v.m_rcDevice;
        // The map rectangle is kept as left, yBottom, right, yTop.
        const int y0 = d.top + static_cast<int>(v.m_margins.title[0] * v.m_dScaleY) + 2;
        int ink = 0;
        for (int y = y0; y < y0 + 14; ++y)
            for (int x = (d.left + d.right) / 2 - 40; x < (d.left + d.right) / 2 + 40; ++x)
                ink += GetRValue(run->At(x, y)) < 128;
        return ink;
    };
    v.m_margins.drawTitles = FALSE;
    const int without = inkBelow();
    v.m_margins.drawTitles = TRUE;
    const int with = inkBelow();
    EXPECT_GT(with, without + 50) << without;
}

// The legend drawn in the window lies wholly in the room the layout keeps for it: right of the map frame (or below
// it), inside the window, whatever the window's shape, also when the window is resized after the legend was
// shown and when it is placed again while shown.
TEST(LayoutElements, TheLegendStaysInItsRoomBesideOrBelowTheMap)
{
    struct Case {
        const char* name;
        int w, h;
        bool vertical;
        int resizeW, resizeH;  // 0: not resized
        bool placeAgain;
    };
    const Case cases[] = {
        {"beside, 800 x 600", 800, 600, true, 0, 0, false},
        {"beside, wide and low", 1200, 300, true, 0, 0, false},
        {"beside, narrow and tall", 620, 700, true, 0, 0, false},
        {"beside, a small window: narrower swatches", 420, 300, true, 0, 0, false},
        {"beside, placed again while shown", 800, 600, true, 0, 0, true},
        {"beside, the window tiled smaller", 1000, 700, true, 600, 350, false},
        {"below, 800 x 600", 800, 600, false, 0, 0, false},
        {"below, placed again while shown", 800, 600, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapRun run(surveyFile("room.kvt", threeLines()), c.w, c.h);
        ASSERT_NE(run.view, nullptr);
        CKVGridView& v = *run.view;
        v.MoveWindow(CRect(0, 0, c.w, c.h), TRUE);
        run.Pump();
        v.m_legend.vertical = c.vertical ? TRUE : FALSE;
        v.m_pLegend->m_bVertical = v.m_legend.vertical;
        v.OnShowLegend();
        run.Paint();
        if (c.placeAgain) {
            v.PlaceLegend();
            run.Paint();
        }
        if (c.resizeW) {
            v.MoveWindow(CRect(0, 0, c.resizeW, c.resizeH), TRUE);
            run.Pump();
            run.client = {0, 0, c.resizeW, c.resizeH};
            run.Paint();
        }
        const RECT legend = v.m_pLegend->m_tracker.m_rect;
        // The map frame: left, yBottom (top), right, yTop (bottom).
        const RECT frame = v.m_rcDevice;
        EXPECT_GT(legend.right - legend.left, 10);
        if (c.vertical)
            EXPECT_GE(legend.left, frame.right) << "the legend reaches into the map";
        else
            EXPECT_GE(legend.top, frame.top) << "the legend reaches into the map";
        EXPECT_GE(legend.left, 0);
        EXPECT_GE(legend.top, 0);
        EXPECT_LE(legend.right, run.client.right) << "cut at the right";
        EXPECT_LE(legend.bottom, run.client.bottom) << "cut at the bottom";
        run.session->changed = FALSE;
    }
}
