// The map window's pointer work through real mouse events: the zoom and pan tools, presets and the drop-down,
// the status read-out, printing, and the tools that draw, select, move and reshape objects.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "RegisterPointDlg.h"
#include "kv/testing/responder.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dc.h"
#include "kv/ui/menu.h"
#include "kv/ui/view.h"
#include "map_run.h"

namespace {

// The map window at a size of its own.
void sizeWindow(Opened& run, int w, int h)
{
    CMDIChildWnd* child = run.Frame()->MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->MoveWindow(0, 0, w, h);
    KVPumpMessages();
}

const CMenu::Item* itemOf(const CMenu& menu, UINT id)
{
    for (const CMenu::Item& i : menu.Items())
        if (i.id == id) return &i;
    return nullptr;
}

// The zoom drop-down as it opens: the state of each of its items.
struct MenuState {
    bool enabled = false, checked = false;
};
std::map<UINT, MenuState> openZoomMenu(CZQGeoMapView* view)
{
    std::map<UINT, MenuState> seen;
    kvtest::Responder responder;
    responder.ExpectModal("menu", 0, [&](void* object) -> std::intptr_t {
        const CMenu* menu = static_cast<CMenu*>(object);
        for (const CMenu::Item& i : menu->Items()) seen[i.id] = {i.enabled, i.checked};
        return 0;
    });
    command(view, ID_ZOOM_SELECTION);
    EXPECT_TRUE(responder.Done());
    return seen;
}

}  // namespace

TEST(Zoom, TheCapPresetsAndTheDropDown)
{
    {
        Opened run(100, 100);
        ASSERT_NE(run.view, nullptr);
        sizeWindow(run, 500, 400);
        CZQGeoMapView* v = run.view;
        command(v, ID_ACTUAL_SIZE);
        command(v, ID_ZOOM_IN);
        EXPECT_EQ(v->m_tool, ToolZoomIn);
        // Clicks double the zoom until the cap, 32767 / 100 (the magnifier loses its plus there).
        v->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(KVCurrentCursor(), int(IDC_ZOOM_IN_CURSOR));
        for (int i = 0; i < 12; ++i) kvtest::ClickAt(v, CPoint(5, 5));
        EXPECT_FLOAT_EQ(v->Zoom(), 327.67f);
        EXPECT_EQ(run.Frame()->ToolBar().m_zoomEdit.GetWindowText(), "32767%");
        v->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
        EXPECT_EQ(KVCurrentCursor(), int(IDC_MAGNIFIER_CURSOR));
        // The second Zoom In leaves the tool; Zoom In and Zoom Out clear the preset and the fit.
        command(v, ID_ZOOM_IN);
        EXPECT_EQ(v->m_tool, ToolNone);
        auto menu = openZoomMenu(v);
        EXPECT_TRUE(menu[ID_ZOOM_6400].enabled);
        for (UINT id : {ID_ZOOM_100, ID_ZOOM_ACTUAL, ID_FIT_CLIENT}) EXPECT_FALSE(menu[id].checked) << id;
    }
    {
        Opened run(1000, 600);
        ASSERT_NE(run.view, nullptr);
        sizeWindow(run, 500, 400);
        CZQGeoMapView* v = run.view;
        // Fitted at the start: the fit is checked; 6400% lies beyond 32.767, 3200% does not.
        auto menu = openZoomMenu(v);
        EXPECT_TRUE(menu[ID_FIT_CLIENT].checked);
        EXPECT_FALSE(menu[ID_ZOOM_6400].enabled);
        EXPECT_TRUE(menu[ID_ZOOM_3200].enabled);
        EXPECT_TRUE(menu[ID_ZOOM_100].enabled);
        // A preset beyond the cap is taken by command, and keeps the zoom centre.
        const CPoint centre = v->ZoomCentre();
        command(v, ID_ZOOM_6400);
        EXPECT_FLOAT_EQ(v->Zoom(), 64.0f);
        EXPECT_EQ(v->PresetIndex(), 13);
        EXPECT_EQ(v->ZoomCentre(), centre);
        // After a preset a resize does not refit.
        v->RefitZoom();
        EXPECT_FLOAT_EQ(v->Zoom(), 64.0f);
        // "Actual Size" of the drop-down and 100% record the same index: both are checked.
        command(v, ID_ZOOM_ACTUAL);
        menu = openZoomMenu(v);
        EXPECT_TRUE(menu[ID_ZOOM_100].checked);
        EXPECT_TRUE(menu[ID_ZOOM_ACTUAL].checked);
        EXPECT_FALSE(menu[ID_FIT_CLIENT].checked);
        // Actual Size by command: no tool, the top-left corner, index 5.
        command(v, ID_ZOOM_IN);
        kvtest::ClickAt(v, CPoint(400, 300));
        EXPECT_NE(v->GetScrollPosition(), CPoint(0, 0));
        command(v, ID_ACTUAL_SIZE);
        EXPECT_EQ(v->m_tool, ToolNone);
        EXPECT_FLOAT_EQ(v->Zoom(), 1.0f);
        EXPECT_EQ(v->ZoomCentre(), CPoint(0, 0));
        EXPECT_EQ(v->PresetIndex(), 5);
        EXPECT_EQ(v->GetScrollPosition(), CPoint(0, 0));
        // 100% shows the top-left corner whatever the zoom centre.
        command(v, ID_ZOOM_400);
        command(v, ID_ZOOM_IN);
        kvtest::ClickAt(v, CPoint(450, 350));
        command(v, ID_ZOOM_IN);
        command(v, ID_ZOOM_100);
        EXPECT_GT(v->ZoomCentre().x, 0);
        EXPECT_EQ(v->GetScrollPosition(), CPoint(0, 0));
        // A fit is checked after its command, and a refit follows it.
        command(v, ID_FIT_WIDTH);
        EXPECT_EQ(v->FitMode(), 15);
        menu = openZoomMenu(v);
        EXPECT_TRUE(menu[ID_FIT_WIDTH].checked);
        EXPECT_FALSE(menu[ID_ZOOM_100].checked);
    }
}

TEST(Zoom, OutStopsAtTheFloorAndInStopsAtTheCapOnThinRasters)
{
    struct Case {
        int w, h;
        float cap;
    };
    for (const Case c : {Case{1, 1, 32767.0f}, Case{32767, 1, 1.0f}, Case{300, 200, 32767.0f / 300}}) {
        Opened run(c.w, c.h);
        ASSERT_NE(run.view, nullptr);
        sizeWindow(run, 400, 300);
        CZQGeoMapView* v = run.view;
        command(v, ID_ZOOM_IN);
        for (int i = 0; i < 20; ++i) kvtest::ClickAt(v, CPoint(0, 0));
        EXPECT_FLOAT_EQ(v->Zoom(), c.cap) << c.w << "x" << c.h;
        command(v, ID_ZOOM_OUT);
        ASSERT_EQ(v->m_tool, ToolZoomOut);
        for (int i = 0; i < 40; ++i) kvtest::ClickAt(v, CPoint(2, 2));
        // Halving stops where the whole raster is one screen pixel: never 0.
        EXPECT_FLOAT_EQ(v->Zoom(), 1.0f / float(std::max(c.w, c.h))) << c.w << "x" << c.h;
        EXPECT_GT(v->GetTotalSize().cx, 0);
    }
}

TEST(Zoom, ABandZoomsToItsBoxAndAShortOneDoublesAtTheRelease)
{
    Opened run(400, 300);
    ASSERT_NE(run.view, nullptr);
    sizeWindow(run, 500, 400);
    CZQGeoMapView* v = run.view;
    command(v, ID_ACTUAL_SIZE);
    command(v, ID_ZOOM_IN);
    CRect client;
    v->GetClientRect(&client);
    // 4 pixels one way: a click, centred on the raster pixel under the release.
    kvtest::Drag(v, {CPoint(100, 100), CPoint(102, 140), CPoint(104, 160)});
    EXPECT_FLOAT_EQ(v->Zoom(), 2.0f);
    EXPECT_EQ(v->ZoomCentre(), CPoint(104, 160));
    // A band of 50 x 20 at zoom 2: min(client width / 51, client height / 21) times the zoom, centred on its
    // middle.
    command(v, ID_ACTUAL_SIZE);
    command(v, ID_ZOOM_IN);
    kvtest::ClickAt(v, CPoint(10, 10));
    ASSERT_FLOAT_EQ(v->Zoom(), 2.0f);
    const CPoint scroll = v->GetScrollPosition();
    kvtest::Drag(v, {CPoint(60, 40), CPoint(90, 50), CPoint(110, 60)});
    const float expected = std::min(float(client.Width()) / 51, float(client.Height()) / 21) * 2.0f;
    EXPECT_FLOAT_EQ(v->Zoom(), expected);
    EXPECT_EQ(v->ZoomCentre(), CPoint(int((85 + scroll.x) / 2.0f), int((50 + scroll.y) / 2.0f)));
}

TEST(Pan, AMoveDragScrollsByItsLengthOnRelease)
{
    Opened run(1000, 800);
    ASSERT_NE(run.view, nullptr);
    sizeWindow(run, 400, 300);
    CZQGeoMapView* v = run.view;
    command(v, ID_ACTUAL_SIZE);
    command(v, ID_IMAGE_MOVE);
    EXPECT_EQ(v->m_tool, ToolMove);
    v->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(KVCurrentCursor(), int(IDC_HAND_CURSOR));
    v->ScrollToPosition(CPoint(200, 100));
    kvtest::Drag(v, {CPoint(150, 120), CPoint(120, 110), CPoint(100, 90)});
    EXPECT_EQ(v->GetScrollPosition(), CPoint(250, 130));
    // Back past the start: clamped at 0.
    kvtest::Drag(v, {CPoint(10, 10), CPoint(290, 200)});
    EXPECT_EQ(v->GetScrollPosition(), CPoint(0, 0));
}

TEST(Status, ThePanesShowTheMapCoordinatesAndTheClientPoint)
{
    Opened run(200, 100);
    ASSERT_NE(run.view, nullptr);
    sizeWindow(run, 500, 400);
    CZQGeoMapView* v = run.view;
    CZQGeoMapDoc* doc = run.Doc();
    doc->m_fMinX = 1000;
    doc->m_fMaxX = 3000;
    doc->m_fMinY = 500;
    doc->m_fMaxY = 1500;
    command(v, ID_ZOOM_200);
    ASSERT_EQ(v->GetScrollPosition(), CPoint(0, 0));
    v->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    CStatusBar& bar = run.Frame()->StatusBar();
    // Raster pixel (5, 10): X = 1000 + 2000 * 5 / 200, Y = 1500 - 1000 * 10 / 100.
    EXPECT_EQ(bar.GetPaneText(1), "X : 1050.00");
    EXPECT_EQ(bar.GetPaneText(2), "Y : 1400.00");
    EXPECT_EQ(bar.GetPaneText(3), "(10, 20)");
    EXPECT_EQ(v->ImageToMapX(200), 3000);
    EXPECT_EQ(v->ImageToMapY(100), 500);
}

TEST(Zoom, TheRubberBandDrawnTwiceLeavesTheWindowAsItWas)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(nullptr, 60, 40);
    dc.SelectObject(&bitmap);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) dc.SetPixel(x, y, RGB(x * 4, y * 6, 77));
    auto pixels = [&] {
        std::vector<std::uint32_t> px(60 * 40);
        bitmap.GetBitmapBits(DWORD(px.size() * 4), px.data());
        for (auto& p : px) p &= 0xFFFFFF;
        return px;
    };
    const auto before = pixels();
    const CRect band(5, 4, 50, 30);
    CZQGeoMapView::DrawRubberRect(&dc, band);
    const auto shown = pixels();
    EXPECT_NE(shown, before);
    // NOT-XOR of RGB(0, 0, 160): a side pixel becomes ~(pixel ^ pen).
    const std::uint32_t side = shown[4 * 60 + 20], under = before[4 * 60 + 20];
    EXPECT_EQ(side, ~(under ^ 0x0000A0u) & 0xFFFFFFu);  // the bits hold 0xRRGGBB
    EXPECT_EQ(shown[20 * 60 + 20], before[20 * 60 + 20]);  // inside the band: untouched
    CZQGeoMapView::DrawRubberRect(&dc, band);
    EXPECT_EQ(pixels(), before);
}

TEST(HitTests, LinesAndTheirEnds)
{
    auto line = [](int x1, int y1, int x2, int y2, int width = 1) {
        CDrawObject o;
        o.kind = CDrawObject::Line;
        o.x1 = x1;
        o.y1 = y1;
        o.x2 = x2;
        o.y2 = y2;
        o.size = width;
        return o;
    };
    struct Case {
        CDrawObject l;
        CPoint p;
        bool hit;
    };
    const CDrawObject flat = line(0, 0, 100, 50), steep = line(10, 0, 11, 11), lessSteep = line(10, 0, 11, 10),
                      vertical = line(30, 10, 30, 60);
    const Case cases[] = {
        // Flat: within 5 above or below the line's y at the column, inside its x range.
        {flat, {40, 20}, true},
        {flat, {40, 25}, true},
        {flat, {40, 15}, true},
        {flat, {40, 26}, false},
        {flat, {40, 14}, false},
        {flat, {101, 50}, false},
        {flat, {-1, 0}, false},
        {flat, {100, 45}, true},
        // Steepness 11: 2 pixels beside the x range, inside the y range.
        {steep, {8, 5}, true},
        {steep, {13, 5}, true},
        {steep, {7, 5}, false},
        {steep, {14, 5}, false},
        {steep, {10, 12}, false},
        {vertical, {28, 60}, true},
        {vertical, {32, 10}, true},
        {vertical, {33, 30}, false},
        // Steepness 10 is flat: only its x range counts.
        {lessSteep, {9, 5}, false},
        {lessSteep, {10, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZQGeoMapView::HitTestLine(c.l, c.p), c.hit)
            << c.l.x1 << "," << c.l.y1 << "-" << c.l.x2 << "," << c.l.y2 << " at " << c.p.x << "," << c.p.y;

    // A line 20 pixels wide from (100, 50) to (200, 80): 26-pixel boxes left of the first end and right of the
    // second, half-open.
    Opened run(300, 200);
    ASSERT_NE(run.view, nullptr);
    CZQGeoMapView* v = run.view;
    v->m_objects.push_back(std::make_unique<CDrawObject>(line(100, 50, 200, 80, 20)));
    struct End {
        CPoint p;
        int hit;
    };
    for (const End e : {End{{74, 37}, 1}, End{{99, 62}, 1}, End{{100, 50}, -1}, End{{73, 50}, -1}, End{{80, 36}, -1},
                        End{{80, 63}, -1}, End{{200, 67}, 2}, End{{225, 92}, 2}, End{{226, 80}, -1}, End{{199, 80}, -1},
                        End{{210, 93}, -1}})
        EXPECT_EQ(v->HitLineEnd(0, e.p), e.hit) << e.p.x << "," << e.p.y;
    EXPECT_EQ(v->HitLineEnd(-1, CPoint(80, 50)), -1);
    EXPECT_EQ(v->HitLineEnd(5, CPoint(80, 50)), -1);
}

TEST(Tools, DrawSelectMoveAndReshapeThroughTheMouse)
{
    Opened run(400, 300);
    ASSERT_NE(run.view, nullptr);
    sizeWindow(run, 500, 400);
    CZQGeoMapView* v = run.view;
    CZQGeoMapDoc* doc = run.Doc();
    command(v, ID_ACTUAL_SIZE);
    ASSERT_EQ(v->ClientToImage(CPoint(50, 50)), CPoint(50, 50));

    // A symbol of size 21 at (50, 50).
    doc->m_nSymbolSize = 21;
    command(v, ID_DRAW_POINT);
    EXPECT_EQ(v->m_tool, ToolPoint);
    kvtest::ClickAt(v, CPoint(50, 50));
    ASSERT_EQ(v->m_objects.size(), 1u);
    const CDrawObject& symbol = *v->m_objects[0];
    EXPECT_EQ(CRect(symbol.x1, symbol.y1, symbol.x2, symbol.y2), CRect(40, 40, 60, 60));
    EXPECT_EQ(v->m_tool, ToolSelected);
    EXPECT_EQ(v->m_previousTool, ToolPoint);
    command(v, ID_DRAW_POINT);  // with the point tool's object selected: no tool
    EXPECT_EQ(v->m_tool, ToolNone);

    // With the line tool a click on the symbol selects it and starts no line.
    command(v, ID_DRAW_LINE);
    ASSERT_EQ(v->m_tool, ToolLine);
    kvtest::ClickAt(v, CPoint(45, 55));
    EXPECT_EQ(v->m_tool, ToolSelected);
    EXPECT_EQ(v->m_selected, 0);
    EXPECT_EQ(v->m_selectedKind, int(CDrawObject::Point));
    EXPECT_EQ(v->m_objects.size(), 1u);
    // The next press on the bare raster goes back to the line tool and starts a line there: (100, 50) to
    // (102, 53) is too short, to (105, 50) it stays and is selected.
    kvtest::Drag(v, {CPoint(100, 50), CPoint(102, 53)});
    EXPECT_EQ(v->m_tool, ToolLine);
    EXPECT_EQ(v->m_objects.size(), 1u);
    kvtest::Drag(v, {CPoint(100, 50), CPoint(103, 50), CPoint(105, 50)});
    ASSERT_EQ(v->m_objects.size(), 2u);
    const CDrawObject& l = *v->m_objects[1];
    EXPECT_EQ(CRect(l.x1, l.y1, l.x2, l.y2), CRect(100, 50, 105, 50));
    EXPECT_EQ(v->m_tool, ToolSelected);
    EXPECT_EQ(v->m_selected, 1);
    EXPECT_EQ(v->m_previousTool, ToolLine);

    // The second end (grab box 105..111 x 47..53) dragged left of the first: the ends swap.
    kvtest::Drag(v, {CPoint(108, 50), CPoint(95, 55), CPoint(90, 60)});
    EXPECT_EQ(CRect(l.x1, l.y1, l.x2, l.y2), CRect(90, 60, 100, 50));
    EXPECT_EQ(v->m_tool, ToolSelected);
    EXPECT_EQ(v->LineEndHit(), -1);
    // Dragging the selected line moves it.
    kvtest::Drag(v, {CPoint(95, 55), CPoint(105, 60), CPoint(115, 75)});
    EXPECT_EQ(CRect(l.x1, l.y1, l.x2, l.y2), CRect(110, 80, 120, 70));

    // Undo takes the last object; the tool goes.
    command(v, ID_DRAW_POINT);
    kvtest::ClickAt(v, CPoint(300, 200));
    ASSERT_EQ(v->m_objects.size(), 3u);
    command(v, ID_UNDO_DRAW);
    EXPECT_EQ(v->m_objects.size(), 2u);
    EXPECT_EQ(v->m_tool, ToolNone);
    EXPECT_EQ(v->m_objects[1]->kind, int(CDrawObject::Line));

    // A double click with a selection only leaves the selection tool; with none it picks the pixel.
    command(v, ID_DRAW_LINE);
    kvtest::ClickAt(v, CPoint(50, 50));
    ASSERT_EQ(v->m_tool, ToolSelected);
    kvtest::ClickAt(v, CPoint(50, 50), kvtest::None, false, true);
    EXPECT_EQ(v->m_tool, ToolNone);
    EXPECT_EQ(v->RegisterPointDialog(), nullptr);
}

TEST(Tools, ThePopupGreysByKindAndItsCommandsAct)
{
    Opened run(400, 300);
    ASSERT_NE(run.view, nullptr);
    sizeWindow(run, 500, 400);
    CZQGeoMapView* v = run.view;
    command(v, ID_ACTUAL_SIZE);
    auto add = [&](int kind, CRect r) {
        auto o = std::make_unique<CDrawObject>();
        o->kind = kind;
        o->x1 = r.left;
        o->y1 = r.top;
        o->x2 = r.right;
        o->y2 = r.bottom;
        o->size = 20;
        o->text = "note";
        o->tracker.m_rect = r;
        v->m_objects.push_back(std::move(o));
    };
    add(CDrawObject::Point, CRect(40, 40, 60, 60));
    add(CDrawObject::Annotation, CRect(100, 100, 160, 120));
    struct Case {
        CPoint at;
        bool drawOption, annotation;
        UINT choose;
    };
    for (const Case c : {Case{{50, 50}, true, false, 0}, Case{{120, 110}, false, true, ID_OBJECT_DELETE}}) {
        kvtest::Responder responder;
        responder.ExpectModal("menu", 0, [&](void* object) -> std::intptr_t {
            const CMenu* menu = static_cast<CMenu*>(object);
            EXPECT_EQ(itemOf(*menu, ID_OBJECT_DRAW_OPTION)->enabled, c.drawOption) << c.at.x;
            EXPECT_EQ(itemOf(*menu, ID_OBJECT_ANNOTATION)->enabled, c.annotation) << c.at.x;
            EXPECT_TRUE(itemOf(*menu, ID_OBJECT_DELETE)->enabled);
            EXPECT_EQ(v->m_tool, ToolSelected);
            return c.choose;
        });
        kvtest::ClickAt(v, c.at, kvtest::None, true);
        KVPumpMessages();
        EXPECT_TRUE(responder.Done());
        // The tool goes back; the selection stays (or went with its object).
        EXPECT_EQ(v->m_tool, ToolNone);
    }
    ASSERT_EQ(v->m_objects.size(), 1u);
    EXPECT_EQ(v->m_objects[0]->kind, int(CDrawObject::Point));
    EXPECT_EQ(v->m_selected, -1);
    // The zoom tools open no pop-up.
    command(v, ID_ZOOM_OUT);
    {
        kvtest::Responder none;
        kvtest::ClickAt(v, CPoint(50, 50), kvtest::None, true);
    }
}

TEST(Tools, SymbolsLinesAndNotesAtTheEdgesDrawWithoutFault)
{
    Opened run(120, 90);
    ASSERT_NE(run.view, nullptr);
    sizeWindow(run, 300, 250);
    CZQGeoMapView* v = run.view;
    CZQGeoMapDoc* doc = run.Doc();
    command(v, ID_ACTUAL_SIZE);
    for (int size : {0, 1, 100}) {
        doc->m_nSymbolSize = size;
        command(v, ID_DRAW_POINT);
        if (v->m_tool != ToolPoint) command(v, ID_DRAW_POINT);
        kvtest::ClickAt(v, CPoint(119, 0));
        kvtest::ClickAt(v, CPoint(0, 89));
    }
    command(v, ID_RELEASE_SELECTION);
    command(v, ID_DRAW_LINE);
    // Lines ending beyond the raster and beyond the window.
    kvtest::Drag(v, {CPoint(100, 80), CPoint(200, 150), CPoint(290, 240)});
    kvtest::Drag(v, {CPoint(5, 5), CPoint(0, 0)});
    // An empty note.
    {
        kvtest::Responder responder;
        responder.ExpectModal("dialog", int(IDD_ANNOTATION), [](void*) -> std::intptr_t { return IDOK; });
        command(v, ID_ANNOTATION);
    }
    EXPECT_EQ(v->m_tool, ToolAnnotation);
    kvtest::ClickAt(v, CPoint(60, 20));
    ASSERT_FALSE(v->m_objects.empty());
    EXPECT_EQ(v->m_objects.back()->kind, int(CDrawObject::Annotation));
    EXPECT_EQ(v->m_objects.back()->text, "");
    v->Invalidate();
    KVPumpMessages();
    CxImage copy(*doc->m_pImage);
    v->BurnObjects(copy);
    EXPECT_EQ(copy.GetWidth(), 120u);
}

TEST(Print, ThePageShowsTheWindowsPartWithTheBurntOverlays)
{
    Opened run(300, 200);
    ASSERT_NE(run.view, nullptr);
    sizeWindow(run, 300, 250);
    CZQGeoMapView* v = run.view;
    CZQGeoMapDoc* doc = run.Doc();
    command(v, ID_ZOOM_200);
    v->ScrollToPosition(CPoint(100, 60));
    ASSERT_EQ(v->GetScrollPosition(), CPoint(100, 60));
    // A black filled square over raster (70, 50)-(90, 70) and a registered point at (120, 80).
    auto o = std::make_unique<CDrawObject>();
    o->kind = CDrawObject::Point;
    o->symbol = 5;
    o->colour = RGB(0, 0, 0);
    o->x1 = 70;
    o->y1 = 50;
    o->x2 = 90;
    o->y2 = 70;
    v->m_objects.push_back(std::move(o));
    doc->m_points = {{120, 80, 0, 0}};
    v->SetPickPoint(CPoint(10, 10));

    CPrintInfo info;
    info.m_printer.pdfPath = kvtest::TestPath("print/view.pdf");
    info.m_printer.dpi = 72;
    std::filesystem::create_directories(std::filesystem::path(info.m_printer.pdfPath).parent_path());
    ASSERT_TRUE(v->PrintTo(info));
    CRect client;
    v->GetClientRect(&client);
    const float s = v->PrintScale();
    ASSERT_GT(s, 0.0f);
    const std::string stem = kvtest::TestPath("print/page");
    CDC printer;
    ASSERT_TRUE(printer.CreatePrinterDC(info.m_printer));
    const int edge = int(std::lround(info.m_printer.marginMm / 25.4 * 72));
    EXPECT_FLOAT_EQ(s, std::min(float(printer.GetDeviceCaps(HORZRES)) / client.Width(),
                                float(printer.GetDeviceCaps(VERTRES)) / client.Height()));
    const auto r = kvtest::RunProgram({"pdftoppm", "-r", "72", "-png", "-singlefile", info.m_printer.pdfPath, stem});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::filesystem::copy_file(stem + ".png", kvtest::ArtefactPath("zqgeomap-print.png"),
                               std::filesystem::copy_options::overwrite_existing);
    CxImage page(stem + ".png", CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(page.IsValid());
    auto colourAt = [&](double x, double y) {
        const RGBQUAD q = page.GetPixelColor(long(x) + edge, long(y) + edge, false);
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    auto pageOf = [&](double column, double row) {
        // Raster pixel (column, row) is at its zoomed place less the scroll, scaled to the page.
        return std::pair{((column + 0.5) * 2 - 100) * s, ((row + 0.5) * 2 - 60) * s};
    };
    auto expectRaster = [&](int c, int row) {
        const auto [x, y] = pageOf(c, row);
        const COLORREF got = colourAt(x, y);
        const int dr = std::abs(int(GetRValue(got)) - c * 3 % 256), dg = std::abs(int(GetGValue(got)) - row * 5 % 256);
        EXPECT_LE(dr + dg, 6) << c << "," << row;
    };
    // The window's top-left raster pixel (50, 30) starts the page; pixels of the raster follow.
    for (const auto& [c, row] : {std::pair{52, 33}, std::pair{60, 40}, std::pair{140, 100}}) expectRaster(c, row);
    // The object and the point marker are burnt in; the pick marker is not printed.
    // (The page's pixels come through the PDF's image compression: near, not exact.)
    const auto [sx, sy] = pageOf(80, 60);
    const COLORREF square = colourAt(sx, sy);
    EXPECT_LT(GetRValue(square) + GetGValue(square) + GetBValue(square), 40) << std::hex << square;
    const auto [mx, my] = pageOf(119, 80);
    const COLORREF arm = colourAt(mx, my);
    EXPECT_GT(GetRValue(arm), 120) << std::hex << arm;
    EXPECT_LT(GetGValue(arm), 90) << std::hex << arm;
    // Around the pick, (10, 10), the raster is untouched: it is outside the window's part anyway, and the
    // window's own corner pixel (50, 30) shows the raster, not a marker.
    expectRaster(50, 30);
    // The preview's scale: A = the main frame's client height - 121, s = min(A (pw / ph) / vw, A / vh).
    CPrintInfo preview;
    preview.m_printer = info.m_printer;
    KVPrintPreview pages;
    ASSERT_TRUE(v->Preview(preview, pages));
    CRect main;
    run.Frame()->GetClientRect(&main);
    const double a = main.Height() - 121.0, pw = printer.GetDeviceCaps(HORZRES), ph = printer.GetDeviceCaps(VERTRES);
    EXPECT_FLOAT_EQ(v->PrintScale(), float(std::min(a * (pw / ph) / client.Width(), a / client.Height())));
    // An empty window prints an empty page.
    doc->m_pImage.reset();
    CPrintInfo empty;
    empty.m_printer.pdfPath = kvtest::TestPath("print/empty.pdf");
    EXPECT_TRUE(v->PrintTo(empty));
}

namespace {
// The address space this process holds now, in bytes.
rlim_t addressSpaceNow()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return rlim_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}
}  // namespace

TEST(Print, APageOfABigRasterCopiesOnlyItsOwnPart)
{
    // A raster of 256 MB, a red square drawn near its corner: the page prints that corner with the square burnt
    // in, with far less room left than a copy of the whole raster would take.
    Opened run(300, 200);
    ASSERT_NE(run.view, nullptr);
    sizeWindow(run, 300, 250);
    CZQGeoMapView* v = run.view;
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_TRUE(doc->m_pImage->Create(8000, 8000, 24));
    v->SetZoom(1.0f);
    v->ScrollToPosition(CPoint(0, 0));
    auto o = std::make_unique<CDrawObject>();
    o->kind = CDrawObject::Point;
    o->symbol = 5;
    o->colour = RGB(255, 0, 0);
    o->x1 = 40;
    o->y1 = 40;
    o->x2 = 80;
    o->y2 = 80;
    v->m_objects.push_back(std::move(o));
    CPrintInfo info;
    info.m_printer.pdfPath = kvtest::TestPath("print/big.pdf");
    info.m_printer.dpi = 72;
    std::filesystem::create_directories(std::filesystem::path(info.m_printer.pdfPath).parent_path());
    std::filesystem::remove(info.m_printer.pdfPath);

    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = addressSpaceNow() + (rlim_t(150) << 20);
        setrlimit(RLIMIT_AS, &limit);
        _exit(v->PrintTo(info) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string stem = kvtest::TestPath("print/big");
    const auto r = kvtest::RunProgram({"pdftoppm", "-r", "72", "-png", "-singlefile", info.m_printer.pdfPath, stem});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    CxImage page(stem + ".png", CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(page.IsValid());
    // The scale the child printed at: the page over the window's client area.
    CDC printer;
    ASSERT_TRUE(printer.CreatePrinterDC(info.m_printer));
    CRect client;
    v->GetClientRect(&client);
    const double s = std::min(double(printer.GetDeviceCaps(HORZRES)) / client.Width(),
                              double(printer.GetDeviceCaps(VERTRES)) / client.Height());
    const int edge = int(std::lround(info.m_printer.marginMm / 25.4 * 72));
    auto colourAt = [&](double column, double row) {
        const RGBQUAD q = page.GetPixelColor(long((column + 0.5) * s) + edge, long((row + 0.5) * s) + edge, false);
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    const COLORREF square = colourAt(60, 60), raster = colourAt(150, 150);
    EXPECT_GT(GetRValue(square), 200) << std::hex << square;
    EXPECT_LT(GetGValue(square) + GetBValue(square), 60) << std::hex << square;
    EXPECT_LT(GetRValue(raster) + GetGValue(raster) + GetBValue(raster), 40) << std::hex << raster;
}
