// The grid view in the program: painting and its layer cache, the shapes and the data layer, the grid layers,
// the pointing tool and the other views' moves, the keys, the tools, and bad input.
#include <QImage>
#include <QToolButton>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include "GridIds.h"
#include "KVGridView.h"
#include "grid_test_util.h"
#include "kv/imaging/color_scale.h"
#include "kv/testing/run_program.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/bars.h"
#include "kv/ui/dc.h"
#include "kv/ui/view_host.h"
#include "kv/user_messages.h"

using namespace kvgridtest;

namespace {

// Runs the grid view inside the program on small survey files written for the tests, and checks it
// from outside. Commands, mouse, key and user messages go in through SendMessage; pixels, recorded
// drawing calls, the document's ranges, dirty flags and status bar panes come out. MapRun holds
// the session, document and view of a run. A paint lays out the map first, so tests paint before
// they ask Device for the pixel of a survey position. Switches set directly on the view do not
// redraw a cached layer by themselves, which is why SetLayerDirty comes before the next paint.
constexpr double kMissing = kvtest::kMissing;

}  // namespace

TEST(GridView, OpenedFromTheGridRoadItShowsTheSymbolsInTheirClassColours)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    EXPECT_EQ(run.doc->GetTitle(), "Grid: " + run.session->GetFileName());
    EXPECT_EQ(run.view->m_pDoc, run.doc);
    // The palette has 46 entries, one for each value class, and starts as the default colour
    // scale.
    ASSERT_EQ(run.view->m_palette.colours.size(), 46u);
    std::vector<COLORREF> expected;
    GetDefaultColorScale(&expected, 46, 0);
    EXPECT_EQ(run.view->m_palette.colours, expected);
    // The mark of the current location and the strokes between the points would cover the pixels
    // read at the symbol centres.
    run.view->m_show.currentLocation = FALSE;
    run.view->m_lines.joined = FALSE;
    // The symbols alone: the coordinate grid's lines would darken those on a tick.
    run.view->m_axes.show = FALSE;
    // A window wider than the data, so that no symbol lies on the frame.
    run.doc->SetXRange(-50, 250);
    run.doc->SetYRange(-50, 150);
    // The ranges only state the wanted window; the frame that the paint maps from is computed
    // here, so this call follows both of them.
    run.doc->ComputeAxisFrame();
    run.Paint();
    for (int line = 0; line < 3; ++line)
        for (int loc = 0; loc < 3; ++loc) {
            // The centre pixel of a symbol must have the colour that ValueToColour gives for the
            // value of the location.
            const POINT p = run.Device(run.doc->GetX(line, loc), run.doc->GetY(line, loc));
            EXPECT_EQ(run.At(p.x, p.y), run.view->ValueToColour(run.doc->GetValue(line, loc))) << line << "," << loc;
        }
    // The frame is drawn and outside it the window stays white.
    const RECT& d = run.view->m_rcDevice;
    EXPECT_EQ(run.At(d.left, (d.top + d.bottom) / 2), RGB(0, 0, 0));
    EXPECT_EQ(run.At(1, 1), RGB(255, 255, 255));
    // The status bar shows the session's current location.
    CStatusBar* bar = KVGetViewHost()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // The session counts lines and locations from 0, the pane from 1.
    EXPECT_EQ(bar->GetPaneText(1), "Line:1   Rec:1");
    EXPECT_EQ(bar->GetPaneText(2), "X:0.00");
}

// The status bar is shared between the views. A repaint may come at any time and must not replace
// what another view wrote, while activation, reloaded data or a new current location make the grid
// write its own position.
TEST(GridView, APaintLeavesTheStatusBarToTheViewsThatWroteItAndTheGridWritesItsOwnWhenItHasNews)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    CStatusBar* bar = KVGetViewHost()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* pane1;
    };
    const Case cases[] = {
        {"a paint", [&] { run.Paint(); }, "Line:7   Rec:7"},
        {"activated", [&] { v.OnActivateView(TRUE, &v, nullptr); }, "Line:1   Rec:1"},
        {"its data reloaded", [&] { v.SendMessage(UM_REFRESH_CHANNEL_DATA, 0, 0); }, "Line:1   Rec:1"},
        {"another location current",
         [&] {
             run.session->SetCurrentProfile(2);
             run.session->SetCurrentLocation(1);
             v.SendMessage(UM_REFRESH_CUR_LOC);
         },
         "Line:3   Rec:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What another view wrote last.
        bar->SetPaneText(1, "Line:7   Rec:7");
        c.act();
        EXPECT_EQ(bar->GetPaneText(1), c.pane1);
    }
}

TEST(GridView, LayersAreAndedAndOnlyTheDirtyOnesAreRedrawn)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    // A 4 x 4 grid over the survey, all its cells red; the mesh lines blue.
    Install(*run.doc, MakeGrid(4, 4, 0, 0, 200.0 / 3, 100.0 / 3, 0, [](int i, int j) { return 1.0 + i + j; }));
    // With one colour in the whole palette the class of a cell no longer matters for the pixels
    // compared below.
    std::fill(v.m_palette.colours.begin(), v.m_palette.colours.end(), RGB(255, 0, 0));
    v.m_mesh.lineColour = RGB(0, 0, 255);
    v.m_show.grid = TRUE;
    v.m_mesh.lines = TRUE;
    v.m_lines.show = FALSE;
    v.m_show.currentLocation = FALSE;
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    // inCell is the middle of the first cell. onMesh lies on the second north-south mesh line,
    // halfway between two east-west ones, so that only one line crosses it.
    const POINT inCell = run.Device(200.0 / 6, 100.0 / 6), onMesh = run.Device(200.0 / 3, 100.0 / 6);
    EXPECT_EQ(run.At(inCell.x, inCell.y), RGB(255, 0, 0)) << "a red cell over white";
    // The layers are combined bit by bit: red 0x0000FF AND blue 0xFF0000 leaves 0, which is black,
    // while white keeps whatever lies beneath.
    EXPECT_EQ(run.At(onMesh.x, onMesh.y), RGB(0, 0, 0)) << "blue AND red";
    const RECT& d = v.m_rcDevice;
    EXPECT_EQ(run.At(d.right + 2, (d.top + d.bottom) / 2), RGB(255, 255, 255));
    v.m_show.grid = FALSE;
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    EXPECT_EQ(run.At(inCell.x, inCell.y), RGB(255, 255, 255)) << "white keeps the lower layers";
    EXPECT_EQ(run.At(onMesh.x, onMesh.y), RGB(0, 0, 255));

    // Redraws: nothing dirty, one layer, everything; 7 to 9 name nothing drawn.
    v.m_show.grid = v.m_show.contours = v.m_pContour->m_bFilled = v.m_legend.show = v.m_lines.show = TRUE;
    v.m_map.drawImage = TRUE;
    QImage map(8, 8, QImage::Format_RGB32);
    map.fill(Qt::white);
    const std::string png = kvtest::TestPath("map.png");
    ASSERT_TRUE(map.save(QString::fromStdString(png)));
    // The image layer needs a loaded picture as well as its switch, so a small white one is saved
    // and read back.
    ASSERT_TRUE(run.doc->LoadMapImage(png));
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    struct Row {
        int layer, redraws;
    };
    // -100 is a marker of the table for marking nothing. One named layer costs one redraw, 8 costs
    // none, and 10, 12 and -1 each stand for everything.
    for (const Row& r : {Row{-100, 0}, Row{CKVGridView::LayerContours, 1}, Row{CKVGridView::LayerData, 1}, Row{8, 0},
                         Row{10, 9}, Row{12, 9}, Row{-1, 9}}) {
        if (r.layer != -100) v.SetLayerDirty(r.layer);
        // RedrawCount runs on over the life of the view, so only the difference across one paint
        // is meaningful.
        const int before = v.RedrawCount();
        run.Paint();
        EXPECT_EQ(v.RedrawCount() - before, r.redraws) << r.layer;
    }
    // A paint flips no switch: the grid layers switched on over a document whose grid is gone are not drawn
    // (the cells' red is gone, the mesh lines stay over white) and stay switched on.
    v.m_legend.show = v.m_pContour->m_bFilled = v.m_show.contours = FALSE;
    v.m_map.drawImage = FALSE;
    // Clearing the flag directly bypasses DropGrid, so the view is not told and keeps its
    // switches; the paint itself has to notice that there is no grid.
    run.doc->m_bHasGrid = FALSE;
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    EXPECT_EQ(run.At(inCell.x, inCell.y), RGB(255, 255, 255));
    EXPECT_EQ(run.At(onMesh.x, onMesh.y), RGB(0, 0, 255));
    EXPECT_TRUE(v.m_show.grid);
    // Where the document drops its grid (a new data channel or new channels) the view takes them off at once.
    v.m_show.contours = v.m_pContour->m_bFilled = TRUE;
    // DropGrid goes through the document to its views, and there the switches for cells, contour
    // lines and filled contours are cleared.
    run.doc->DropGrid();
    EXPECT_FALSE(v.m_show.grid);
    EXPECT_FALSE(v.m_show.contours);
    EXPECT_FALSE(v.m_pContour->m_bLines);
    EXPECT_FALSE(v.m_pContour->m_bFilled);
}

TEST(GridView, AResizeStretchesTheCachedLayersUntilTheNextCommand)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    // The size message keeps the cached bitmaps and only sets the stretch flag, so dragging a
    // window edge does not redraw the data each time.
    v.SendMessage(WM_SIZE, 0, MAKELPARAM(600, 450));
    EXPECT_TRUE(v.m_bStretchLayers);
    EXPECT_FALSE(v.IsLayerDirty(CKVGridView::LayerData));
    // Paint uses this rectangle, so it has to follow the size sent to the view.
    run.client = {0, 0, 600, 450};
    const int before = v.RedrawCount();
    run.Paint();
    EXPECT_EQ(v.RedrawCount() - before, 2) << "the base and the axes; the data layer is stretched";
    EXPECT_FALSE(v.IsLayerDirty(CKVGridView::LayerData));
    // The symbol of the middle location in the stretched layer lands where the new map puts it.
    const POINT mid = run.Device(100, 50);
    // The middle location of the survey has the value 5.
    const COLORREF colour = v.ValueToColour(5);
    bool found = false;
    // Stretching a bitmap rounds positions, so the symbol's colour is looked for within two pixels
    // either way instead of at one exact point.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) found = found || run.At(mid.x + dx, mid.y + dy) == colour;
    EXPECT_TRUE(found);
    EXPECT_EQ(run.At(590, 440), RGB(255, 255, 255)) << "the stretched layer covers the new map only";
    // A command redraws everything at the new size.
    v.SendMessage(WM_COMMAND, ID_GRID_SHOW_COORD_GRID);
    EXPECT_FALSE(v.m_bStretchLayers);
    EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerData));
    EXPECT_FALSE(v.m_axes.show);
}

// Positions of layout elements are scaled by new size over old size, in x and y separately, and
// only for elements that are shown. The last client rectangle supplies the old size.
TEST(GridView, AResizeKeepsTheShownLayoutElementsInTheirRelativePlaces)
{
    struct Place {
        int x, y;
        bool operator==(const Place& o) const { return x == o.x && y == o.y; }
    };
    // Legend, scale bar, text, north arrow.
    using Places = std::array<Place, 4>;
    const auto placesOf = [](const CKVGridView& v) {
        return Places{Place{v.m_pLegend->m_x, v.m_pLegend->m_y}, Place{v.m_pScaleBar->m_x, v.m_pScaleBar->m_y},
                      Place{v.m_pText->m_x, v.m_pText->m_y}, Place{v.m_pNorthArrow->m_x, v.m_pNorthArrow->m_y}};
    };
    const auto show = [](CKVGridView& v, bool legend, bool others) {
        v.m_legend.show = legend;
        v.m_legend.drawScale = v.m_legend.drawText = v.m_legend.drawNorthArrow = others;
    };
    // Turns the four places into one string, so that a failed comparison shows all the coordinates
    // at once.
    const auto text = [](const Places& p) {
        std::string s;
        for (const Place& q : p) s += "(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ") ";
        return s;
    };

    // The first resize comes before any layout: the old size is 0 and the elements stay where they are.
    GridRun run(surveyFile("elements.kvt", threeLines()), 2);
    Places first{}, before{};
    CKVGridView* view = nullptr;
    // The callback runs while the Set Channels dialog is open. The view already exists then but
    // has not been laid out, which is the state the first resize needs.
    CKVGridDoc* doc = run.StartGrid([&](CSetChannelsDlg& d) {
        // Cancelling makes StartGrid return no document, so a missing view ends the test at the
        // assertion below instead of through a null pointer.
        if (!d.m_pDoc || d.m_pDoc->Views().empty()) return IDCANCEL;
        view = dynamic_cast<CKVGridView*>(d.m_pDoc->Views().front());
        if (!view) return IDCANCEL;
        show(*view, true, true);
        view->m_pLegend->SetPosition(40, 30);
        before = placesOf(*view);
        view->SendMessage(WM_SIZE, 0, MAKELPARAM(600, 450));
        first = placesOf(*view);
        return IDOK;
    });
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(text(before), "(40, 30) (200, 100) (100, 200) (100, 100) ");
    EXPECT_EQ(text(first), text(before));

    // Laid out at 400 x 300, then resized.
    const Places start{Place{40, 30}, Place{201, 100}, Place{-10, 200}, Place{399, 299}};
    struct Row {
        const char* what;
        bool legend, others;
        std::vector<std::pair<int, int>> sizes;
        Places expected;
    };
    // A dimension of zero leaves its coordinate alone: at 0 by 150 the x values stay and the y
    // values halve, 299 becoming 149. Minimising to 0 by 0 and restoring to 400 by 300 therefore
    // returns the starting places.
    const Row rows[] = {
        {"smaller, truncated toward zero", true, true, {{300, 150}}, {{{30, 15}, {150, 50}, {-7, 100}, {299, 149}}}},
        {"larger", true, true, {{800, 600}}, {{{80, 60}, {402, 200}, {-20, 400}, {798, 598}}}},
        {"only the legend shown", true, false, {{800, 600}}, {{{80, 60}, {201, 100}, {-10, 200}, {399, 299}}}},
        {"only the others shown", false, true, {{200, 600}}, {{{40, 30}, {100, 200}, {-5, 400}, {199, 598}}}},
        {"minimised and restored", true, true, {{0, 0}, {400, 300}}, start},
        {"no width", true, true, {{0, 150}}, {{{40, 15}, {201, 50}, {-10, 100}, {399, 149}}}},
    };
    CKVGridView& v = *view;
    MapRun::Canvas canvas(400, 300);
    for (const Row& r : rows) {
        // Painting at 400 by 300 with the geometry marked renews the last client rectangle.
        // Otherwise the row would be scaled from the size that the row before it left behind.
        v.SetLayerDirty(CKVGridView::LayerGeometry);
        v.PaintInto(&canvas.dc, RECT{0, 0, 400, 300});
        ASSERT_EQ(v.m_rcLastClient.right - v.m_rcLastClient.left, 400) << r.what;
        ASSERT_EQ(v.m_rcLastClient.bottom - v.m_rcLastClient.top, 300) << r.what;
        show(v, r.legend, r.others);
        // The places are set after that paint and before the size messages, so the messages alone
        // account for any change.
        v.m_pLegend->SetPosition(start[0].x, start[0].y);
        v.m_pScaleBar->m_x = start[1].x, v.m_pScaleBar->m_y = start[1].y;
        v.m_pText->m_x = start[2].x, v.m_pText->m_y = start[2].y;
        v.m_pNorthArrow->m_x = start[3].x, v.m_pNorthArrow->m_y = start[3].y;
        for (const auto& [cx, cy] : r.sizes) v.SendMessage(WM_SIZE, 0, MAKELPARAM(cx, cy));
        EXPECT_EQ(text(placesOf(v)), text(r.expected)) << r.what;
        EXPECT_TRUE(v.m_bStretchLayers) << r.what;
    }
}

TEST(GridView, CommandsMarkWhatTheyChangeAndTheColourDialogsTextRepaintsAll)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    // Symbols and labels live in the cached data layer: their switches mark it.
    for (UINT id : {ID_GRID_SHOW_SYMBOLS, ID_GRID_SHOW_LABELS}) {
        // A paint clears the dirty flags, so the flag seen after the command comes from that
        // command alone.
        run.Paint();
        ASSERT_FALSE(v.IsLayerDirty(CKVGridView::LayerData));
        v.SendMessage(WM_COMMAND, id);
        EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerData)) << id;
    }
    // Both commands toggle: symbols started on and are now off, labels started off and are now on.
    EXPECT_FALSE(v.m_lines.symbols);
    EXPECT_TRUE(v.m_lines.labels);
    run.Paint();
    // A null text is ignored.
    EXPECT_EQ(v.SendMessage(UM_TEXT, 0, 0), 0);
    EXPECT_FALSE(v.IsLayerDirty(CKVGridView::LayerData));
    // "ColorScale Apply" after a resize: all layers, no stretching.
    v.SendMessage(WM_SIZE, 0, MAKELPARAM(500, 400));
    // Changes the first palette colour behind the view's back, so that the first colour it keeps
    // separately can only match if the text makes the view read the palette again.
    v.m_palette.colours[0] = RGB(1, 2, 3);
    v.SendMessage(UM_TEXT, 0, reinterpret_cast<LPARAM>("ColorScale Apply"));
    EXPECT_FALSE(v.m_bStretchLayers);
    EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerData));
    EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerGrid));
    EXPECT_EQ(v.m_palette.first, RGB(1, 2, 3));
    // The interpolation's progress.
    v.SendMessage(UM_TEXT, 0, reinterpret_cast<LPARAM>("Gridding % 45"));
    EXPECT_EQ(v.m_nProgress, 45);
    v.SendMessage(UM_TEXT, 0, reinterpret_cast<LPARAM>("45 %"));
    EXPECT_EQ(v.m_nProgress, 45);
    // The blanking progress arrives as a bare number, without the percent sign that the gridding
    // text carries.
    v.SendMessage(UM_BLANKING_PROGRESS, 0, reinterpret_cast<LPARAM>("12"));
    EXPECT_EQ(v.m_nProgress, 12);
    // Tools that the toolbar shows on its pointing button.
    v.SendMessage(WM_COMMAND, ID_GRID_MOVE);
    // The tool numbers seen here are 9 for move, 11 for zoom in and -1 for pointing.
    EXPECT_EQ(v.m_nTool, 9);
    v.SendMessage(WM_COMMAND, ID_GRID_ZOOM_IN);
    EXPECT_EQ(v.m_nTool, 11);
    EXPECT_TRUE(v.m_bZoomIn);
    v.SendMessage(WM_COMMAND, ID_GRID_TOOLS);
    EXPECT_EQ(v.m_nTool, 11) << "Tools keeps an armed click zoom";
    v.SendMessage(WM_COMMAND, ID_GRID_ZOOM_IN);
    EXPECT_EQ(v.m_nTool, -1);
    EXPECT_FALSE(v.m_bZoomIn);
    // New channel data ends the tool and marks the data layer only.
    v.SendMessage(WM_COMMAND, ID_GRID_ZOOM_SELECTED);
    run.Paint();
    // A w of 2 asks for a recomputation. Neither the axes nor the geometry depend on the channel's
    // values, so those stay clean.
    v.SendMessage(UM_REFRESH_CHANNEL_DATA, 2, 0);
    EXPECT_EQ(v.m_nTool, -1);
    EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerData));
    EXPECT_FALSE(v.IsLayerDirty(CKVGridView::LayerAxes));
    EXPECT_FALSE(v.IsGeometryDirty());
}

// Symbols are checked pixel by pixel on a 32 by 32 canvas with the centre at 16, 16. Filled shapes
// leave out the right and bottom edges: shape 5 covers 12 to 19, and 20 stays white.
TEST(GridView, SymbolsHavePixelEdgesAndTheOutlinesLeaveThePositionAtTheCentre)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    v.m_dScaleX = v.m_dScaleY = 4.0;  // size 2 mm: half sizes 4, the rectangle 12..20 around 16
    const COLORREF c = RGB(0, 0, 255);
    struct Row {
        int shape;
        std::vector<POINT> on, off;
        // Set for shapes that must leave the pen at the centre. LineTo starts at the current
        // position, so a survey line drawn on from there would otherwise begin at the symbol's
        // outline.
        bool centreBack;
    };
    // The points in on must have the colour and those in off must stay white, which tells outlines
    // from filled shapes. A shape number that is not known draws the single centre pixel.
    const Row rows[] = {
        {1, {{12, 16}, {16, 12}}, {{16, 16}, {20, 16}}, false},
        {2, {{12, 12}, {19, 12}, {12, 19}}, {{16, 16}}, true},
        {3, {{16, 12}, {12, 16}}, {{16, 16}, {12, 12}}, true},
        {4, {{16, 16}, {12, 16}, {19, 16}}, {{12, 12}, {20, 16}, {16, 20}}, false},
        {5, {{12, 12}, {19, 19}, {16, 16}}, {{20, 16}, {16, 20}, {11, 16}}, false},
        {6, {{16, 16}, {16, 13}}, {{12, 12}, {19, 19}}, false},
        {7, {{16, 12}, {16, 19}, {12, 16}, {16, 16}}, {{12, 12}, {18, 18}}, true},
        {8, {{12, 12}, {18, 18}, {18, 14}, {16, 16}}, {{16, 12}, {12, 16}}, true},
        {99, {{16, 16}}, {{15, 16}, {17, 16}, {16, 15}}, false},
    };
    for (const Row& r : rows) {
        MapRun::Canvas canvas(32, 32);
        canvas.dc.FillSolidRect(0, 0, 32, 32, RGB(255, 255, 255));
        // Puts the pen away from the centre, so that finding it at 16, 16 afterwards is the work
        // of DrawSymbol.
        canvas.dc.MoveTo(0, 0);
        v.DrawSymbol(&canvas.dc, 16, 16, r.shape, c, FALSE, 2);
        for (const POINT& p : r.on) EXPECT_EQ(canvas.dc.GetPixel(p.x, p.y), c) << r.shape << " " << p.x << "," << p.y;
        for (const POINT& p : r.off)
            EXPECT_EQ(canvas.dc.GetPixel(p.x, p.y), RGB(255, 255, 255)) << r.shape << " " << p.x << "," << p.y;
        // No smoothing: every pixel is white or the colour, and none lies past the right or bottom edge + 1.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const COLORREF px = canvas.dc.GetPixel(x, y);
                EXPECT_TRUE(px == c || px == RGB(255, 255, 255)) << r.shape << " " << x << "," << y;
                if (px == c) {
                    EXPECT_GE(x, 12);
                    EXPECT_LE(x, 20);
                    EXPECT_GE(y, 12);
                    EXPECT_LE(y, 20);
                }
            }
        if (r.centreBack) {
            EXPECT_EQ(canvas.dc.GetCurrentPosition().x, 16) << r.shape;
            EXPECT_EQ(canvas.dc.GetCurrentPosition().y, 16) << r.shape;
        }
    }
}

TEST(GridView, TheDataLayerKeepsThePenDownOverSkippedLocationsAndSkipsMissingCoordinates)
{
    // Line 1: its middle location has no Y, line 2: the middle one no X. Neither is drawn; the lines join the
    // two others.
    MapRun run(surveyFile("gaps.kvt", {{{0, 0, 1}, {100, kMissing, 2}, {200, 0, 3}},
                                       {{0, 100, 4}, {kMissing, 100, 5}, {200, 100, 6}}}));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    CDC rec;
    // A recording DC keeps the drawing calls as a list. Its size equals that of the painted
    // window, so the coordinates agree with those from Device.
    rec.CreateRecording(400, 300, 96);
    std::vector<KVDrawOp> ops;
    rec.StartRecording(&ops);
    v.DrawDataLayer(&rec);
    const auto lines = opsOf(ops, "LineTo");
    // One stroke for each line: the missing middle location neither ends the line nor adds a
    // corner, and the stroke runs from the first point straight to the last.
    ASSERT_EQ(lines.size(), 2u);
    for (int l = 0; l < 2; ++l) {
        const POINT a = run.Device(0, l * 100), b = run.Device(200, l * 100);
        EXPECT_EQ(lines[l]->args, (std::vector<int>{a.x, a.y, b.x, b.y})) << l;
    }
    // Symbols (filled squares) only at the four located points: none on the frame at y 0.
    std::set<int> symbolRows;
    // args[1] of a filled rectangle is its top, which shows where a location with a missing Y
    // would have been put.
    for (const KVDrawOp* f : opsOf(ops, "FillSolidRect")) symbolRows.insert(f->args[1]);
    for (const int y : symbolRows) EXPECT_GT(y, 0);
    EXPECT_EQ(opsOf(ops, "FillSolidRect").size(), 4u);
    // Neither has a mark: the current location without Y draws nothing and keeps the last mark's point.
    v.DrawCurrentLocation(0, 0, &rec);
    const POINT mark = v.m_ptMark;
    ops.clear();
    v.DrawCurrentLocation(0, 1, &rec);
    v.DrawCurrentLocation(1, 1, &rec);
    EXPECT_TRUE(ops.empty());
    EXPECT_EQ(v.m_ptMark.x, mark.x);
    EXPECT_EQ(v.m_ptMark.y, mark.y);
}

TEST(GridView, LineLabelsSkipModeAndTheirDirection)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    v.m_lines.labels = TRUE;
    // Place 1 alternates: the first line is labelled at its start, the second at its end, the
    // third at its start again.
    v.m_lines.labelPlace = 1;
    CDC rec;
    rec.CreateRecording(400, 300, 96);
    std::vector<KVDrawOp> ops;
    rec.StartRecording(&ops);
    v.DrawDataLayer(&rec);
    const auto texts = opsOf(ops, "TextOut");
    ASSERT_EQ(texts.size(), 3u);
    // Start of line 1, end of line 2, start of line 3 (lines run to the right: forward).
    const POINT s1 = run.Device(0, 0), e2 = run.Device(200, 50), s3 = run.Device(0, 100);
    EXPECT_EQ(texts[0]->args[0], s1.x);
    EXPECT_EQ(texts[0]->args[1], s1.y);
    EXPECT_EQ(texts[0]->text, "L1 ->");
    // The text is aligned away from the line: right-aligned at the start so that it ends there,
    // left-aligned at the end so that it begins there.
    EXPECT_EQ(texts[0]->textAlign, TA_RIGHT);
    EXPECT_EQ(texts[1]->args[0], e2.x);
    EXPECT_EQ(texts[1]->args[1], e2.y);
    EXPECT_EQ(texts[1]->text, "L2 ->");
    EXPECT_EQ(texts[1]->textAlign, TA_LEFT);
    EXPECT_EQ(texts[2]->args[0], s3.x);
    EXPECT_EQ(texts[2]->text, "L3 ->");

    struct Row {
        int dx, dy;
        const char* suffix;
        int escapement;
    };
    // dx and dy lead from the label to the neighbouring point in pixels. A level step reads as
    // forward only when it is more than 10 pixels: 11 gives the right arrow, 10 the left one. A
    // steep line turns the text to 900 tenths of a degree, with the right arrow when dy is
    // negative, which is upwards on the screen. Two equal points count as steep.
    const Row rows[] = {{-20, 0, " <-", 0},  {10, 0, " <-", 0},  {11, 0, " ->", 0},    {5, -30, " ->", 900},
                        {5, 30, " <-", 900}, {0, 0, " ->", 900}, {20, -20, " ->", 440}};  // 45 degrees computed just
                                                                                          // under: truncated to 44
    for (const Row& r : rows) {
        ops.clear();
        v.DrawLineLabel(&rec, 100, 100, 100 + r.dx, 100 + r.dy, "A", TRUE, 0);
        const auto t = opsOf(ops, "TextOut");
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0]->text, std::string("A") + r.suffix) << r.dx << "," << r.dy;
        EXPECT_EQ(t[0]->fontEscapement, r.escapement) << r.dx << "," << r.dy;
    }
}

TEST(GridView, EachLabelPlaceLabelsItsEndsAndTheLinesJoinTheirPointsOrNot)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    v.m_lines.labels = TRUE;
    // Without symbols the recorded strokes belong to the survey lines alone.
    v.m_lines.symbols = FALSE;
    // A label as (its text, the point it stands at): each line runs from x = 0 to x = 200 at y = 0, 50, 100.
    const auto start = [&](int line) {
        return std::make_pair("L" + std::to_string(line + 1) + " ->", run.Device(0, 50.0 * line));
    };
    const auto end = [&](int line) {
        return std::make_pair("L" + std::to_string(line + 1) + " ->", run.Device(200, 50.0 * line));
    };
    using Label = std::pair<std::string, POINT>;
    struct Case {
        int place;
        std::vector<Label> labels;
    };
    // Place 0 labels both ends, 1 alternates between them, 2 takes the starts and 3 the ends. The
    // order of the labels follows the lines, with the start before the end.
    const Case cases[] = {
        {0, {start(0), end(0), start(1), end(1), start(2), end(2)}},
        {1, {start(0), end(1), start(2)}},
        {2, {start(0), start(1), start(2)}},
        {3, {end(0), end(1), end(2)}},
    };
    for (const Case& c : cases)
        for (BOOL joined : {TRUE, FALSE}) {
            SCOPED_TRACE(testing::Message() << "place " << c.place << (joined ? " joined" : " points only"));
            v.m_lines.labelPlace = c.place;
            v.m_lines.joined = joined;
            CDC rec;
            rec.CreateRecording(400, 300, 96);
            std::vector<KVDrawOp> ops;
            rec.StartRecording(&ops);
            v.DrawDataLayer(&rec);
            std::vector<Label> drawn;
            for (const KVDrawOp* t : opsOf(ops, "TextOut")) drawn.push_back({t->text, POINT{t->args[0], t->args[1]}});
            // An assertion, because the loop below indexes both lists with the same counter.
            ASSERT_EQ(drawn.size(), c.labels.size());
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                EXPECT_EQ(drawn[i].first, c.labels[i].first) << i;
                EXPECT_EQ(drawn[i].second.x, c.labels[i].second.x) << i;
                EXPECT_EQ(drawn[i].second.y, c.labels[i].second.y) << i;
            }
            // Two strokes a line of three points when they are joined; none otherwise.
            EXPECT_EQ(opsOf(ops, "LineTo").size(), joined ? 6u : 0u);
        }
}
TEST(GridView, TheFortySecondLineTakesTheFirstColourOfTheCycleAgain)
{
    std::vector<std::vector<Location>> lines;
    // Two locations a line make one stroke a line, so the index of a stroke is the index of its
    // line.
    for (int l = 0; l < 42; ++l) lines.push_back({{0, double(l), 1}, {100, double(l), 2}});
    MapRun run(surveyFile("many.kvt", lines));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    v.m_lines.differentColours = TRUE;
    CDC rec;
    rec.CreateRecording(400, 300, 96);
    std::vector<KVDrawOp> ops;
    rec.StartRecording(&ops);
    v.DrawDataLayer(&rec);
    const auto segments = opsOf(ops, "LineTo");
    ASSERT_EQ(segments.size(), 42u);
    for (int l = 0; l < 41; ++l) EXPECT_EQ(segments[l]->penColor, CKVGridView::LineColours()[l]) << l;
    // The cycle has 41 colours and the last line has index 41, so it is back at entry 0. A
    // COLORREF keeps red in the low byte, so 0x0000FF is pure red.
    EXPECT_EQ(segments[41]->penColor, 0x0000FFu);
}

TEST(GridView, GridLayerModesMeshStepsAndThinning)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    CDC rec;
    rec.CreateRecording(400, 300, 96);
    std::vector<KVDrawOp> ops;
    rec.StartRecording(&ops);
    // The result points into ops, and the next call clears ops, so a list has to be used up before
    // polygons runs again.
    const auto polygons = [&](int mode) {
        ops.clear();
        v.m_mesh.drawMode = mode;
        v.DrawGridLayer(&rec);
        return opsOf(ops, "Polygon");
    };
    // A 5 x 5 grid with one blank corner cell node: 16 cells, each drawn (a cell needs one corner).
    Install(*run.doc, MakeGrid(5, 5, 0, 0, 50, 25, 0, [](int i, int j) { return i == 0 && j == 0 ? 1e30 : 1.0; }));
    // Mode 1 draws the cells between nodes: 4 by 4 make 16, and the cell at the blank corner still
    // has three values to average.
    EXPECT_EQ(polygons(1).size(), 16u);
    // Mode 2 draws a cell around each node that has a value: 25 nodes less the blank one.
    EXPECT_EQ(polygons(2).size(), 24u) << "one per node with a value";
    // The mesh: every s-th row and column; a step of 0 counts as 1.
    struct Row {
        int skipY, skipX;
        std::size_t segments;
    };
    for (const Row& r : {Row{1, 1, 10}, Row{2, 1, 8}, Row{2, 2, 6}, Row{0, -3, 10}}) {
        ops.clear();
        v.m_mesh.skipY = r.skipY;
        v.m_mesh.skipX = r.skipX;
        v.DrawMeshLayer(&rec);
        EXPECT_EQ(opsOf(ops, "LineTo").size(), r.segments) << r.skipY << "," << r.skipX;
    }
    // Under two nodes along U or V the cell modes draw nothing.
    Install(*run.doc, MakeGrid(1, 6, 0, 0, 50, 20, 0, [](int, int) { return 1.0; }));
    EXPECT_TRUE(polygons(1).empty());
    EXPECT_TRUE(polygons(2).empty());
    // Cells around the nodes of a grid at 30 degrees are centred on their nodes.
    Install(*run.doc, MakeGrid(4, 4, 50, 0, 30, 30, 30, [](int i, int) { return double(i); }));
    const auto around = polygons(2);
    ASSERT_EQ(around.size(), 16u);
    for (std::size_t k = 0; k < around.size(); ++k) {
        // The arguments are x and y pairs, so entries 0, 1 and 4, 5 are opposite corners, and
        // their mean is the centre of the cell. One pixel is allowed for the rounding of the
        // corners.
        const auto& a = around[k]->args;
        const POINT p = run.Device(run.doc->m_pNodeX[k], run.doc->m_pNodeY[k]);
        EXPECT_NEAR((a[0] + a[4]) / 2.0, p.x, 1.0) << k;
        EXPECT_NEAR((a[1] + a[5]) / 2.0, p.y, 1.0) << k;
        // The diagonals are those of the first cell: the cells keep the grid's turn.
        EXPECT_NE(a[0], a[4]);
        EXPECT_NE(a[1], a[5]);
    }
    // Thinning: 500 x 500 nodes into about 50 x 50 pixels.
    Install(*run.doc, MakeGrid(500, 500, 0, 0, 200.0 / 499, 100.0 / 499, 0, [](int, int) { return 1.0; }));
    // Top is yBottom and bottom is yTop, so this is a map 50 pixels wide and high. Its 2500 pixels
    // cannot show 250000 nodes, and the layer has to skip most of them.
    v.m_rcDevice = {v.m_rcDevice.left, v.m_rcDevice.left + 50, v.m_rcDevice.left + 50, v.m_rcDevice.left};
    // Only the count is kept, since the recorded calls are of no further use.
    const std::size_t drawn = polygons(2).size();
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, 500u * 500u / 8);
}

TEST(GridView, ACurrentLocationOutsideTheMapRecentresTheWindow)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    // The window shows 0..100 x 0..50 only.
    run.doc->SetXRange(0, 100);
    run.doc->SetYRange(0, 50);
    run.doc->ComputeAxisFrame();
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    run.session->SetCurrentProfile(2);
    run.session->SetCurrentLocation(2);  // (200, 100)
    v.SendMessage(UM_REFRESH_CUR_LOC);
    // The sum of the two ends is twice the centre: 400 puts the centre at x = 200. The width of
    // 100 must not change, so the window is moved and not zoomed.
    EXPECT_NEAR(run.doc->m_dAxisX0 + run.doc->m_dAxisX1, 400, 1.0);
    EXPECT_NEAR(run.doc->m_dAxisX1 - run.doc->m_dAxisX0, 100, 1e-9);
    EXPECT_NEAR(run.doc->m_dAxisY0 + run.doc->m_dAxisY1, 200, 1.0);
    EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerData));
    // Inside the map only the mark moves.
    run.Paint();
    const double x0 = run.doc->m_dAxisX0;
    // The same location again, which now lies inside the recentred window, so the frame has to
    // stay exactly as it was.
    run.session->SetCurrentLocation(2);
    v.SendMessage(UM_REFRESH_CUR_LOC);
    EXPECT_EQ(run.doc->m_dAxisX0, x0);
}

TEST(GridView, ArrowKeysStepThroughTheLinesAndOverAnEmptyOne)
{
    MapRun run(surveyFile("keys.kvt", {{{0, 0, 1}, {100, 0, 2}}, {}, {{0, 100, 3}, {100, 100, 4}}}));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    // Sets the view's own position to the last location of the first line; the session is not told
    // and learns of the move only through the key.
    v.m_nCurLine = 0;
    v.m_nCurRecord = 1;
    v.SendMessage(WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(v.m_nCurLine, 2);
    EXPECT_EQ(v.m_nCurRecord, 0);
    EXPECT_EQ(run.session->GetCurrentProfile(), 2);
    EXPECT_EQ(run.session->GetCurrentLocation(), 0);
    v.SendMessage(WM_KEYDOWN, VK_UP);
    v.SendMessage(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(v.m_nCurLine, 0) << "after the last line the first";
    EXPECT_EQ(v.m_nCurRecord, 0);
    // Left and Down step backward. From the very first location Left wraps to the last one, and
    // Down then goes back to record 0 of that line.
    v.SendMessage(WM_KEYDOWN, VK_LEFT);
    EXPECT_EQ(v.m_nCurLine, 2);
    EXPECT_EQ(v.m_nCurRecord, 1);
    v.SendMessage(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(v.m_nCurRecord, 0);
}

TEST(GridView, TheMoveToolShiftsTheDrawnFrameAndTheZoomBoxZoomsEitherWay)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    const double x0 = run.doc->m_dXMin, y0 = run.doc->m_dYMin;
    v.SendMessage(WM_COMMAND, ID_GRID_MOVE);
    // The drag goes 50 to the right and 25 down in survey units. The content follows the mouse, so
    // the window itself shifts the opposite way: its X minimum falls by 50 and its Y minimum rises
    // by 25.
    const POINT a = run.Device(100, 50), b = run.Device(150, 25);
    v.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(a.x, a.y));
    v.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
    EXPECT_NEAR(run.doc->m_dXMin, x0 - 50, 1.0) << "the map follows the drag";
    EXPECT_NEAR(run.doc->m_dYMin, y0 + 25, 1.0);
    // The frame holds the moved window.
    EXPECT_LE(run.doc->m_dAxisX0, run.doc->m_dXMin);
    EXPECT_GE(run.doc->m_dAxisX1, run.doc->m_dXMax);
    EXPECT_EQ(v.m_nTool, 9) << "the move tool stays";
    EXPECT_TRUE(v.IsLayerDirty(CKVGridView::LayerData));
    // Home, then a zoom box dragged either way gives the same window.
    v.SendMessage(WM_COMMAND, ID_GRID_HOME);
    EXPECT_EQ(v.m_nTool, -1);
    run.Paint();
    double frames[2][4];
    for (int way = 0; way < 2; ++way) {
        // Both ways start from the home window, laid out by a paint, so that the same survey
        // corners give the same pixels.
        v.SendMessage(WM_COMMAND, ID_GRID_HOME);
        run.Paint();
        v.SendMessage(WM_COMMAND, ID_GRID_ZOOM_SELECTED);
        // p is the upper left and q the lower right corner of the box 50..150 by 25..75.
        const POINT p = run.Device(50, 75), q = run.Device(150, 25);
        const POINT from = way ? q : p, to = way ? p : q;
        v.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(from.x, from.y));
        v.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y));
        v.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        frames[way][0] = run.doc->m_dAxisX0;
        frames[way][1] = run.doc->m_dAxisX1;
        frames[way][2] = run.doc->m_dAxisY0;
        frames[way][3] = run.doc->m_dAxisY1;
        EXPECT_EQ(v.m_nTool, 4);
    }
    // Exact equality holds because both drags use the same two pixels; the corners are only put in
    // order. The comparison with the wanted window needs a tolerance, as mouse positions are whole
    // pixels.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[0][i], frames[1][i]);
    EXPECT_NEAR(frames[0][0], 50, 1.0);
    EXPECT_NEAR(frames[0][1], 150, 1.0);
    EXPECT_NEAR(frames[0][2], 25, 1.0);
    EXPECT_NEAR(frames[0][3], 75, 1.0);
}

// Nothing is compared after the paints: the test passes when extreme surveys, tiny windows and
// one-row grids go through painting, keys and clicks without a crash.
TEST(GridView, BadInputPaintsWithoutFault)
{
    const double f20 = 1.0000000200408773e20, nan = std::nan("");
    const std::vector<std::vector<std::vector<Location>>> surveys = {
        {{{kMissing, 0, 1}, {kMissing, 5, 2}}},  // all X missing
        {{{10, 10, 1}}},  // one location
        {{{0, 0, 5}, {10, 10, 5}}},  // min = max
        {{{0, 0, f20}, {10, 10, nan}, {20, 20, 1}}},  // values at 1e20f and not a number
        {{{7, 0, 1}, {7, 10, 2}}},  // zero-width extent
    };
    for (std::size_t i = 0; i < surveys.size(); ++i) {
        MapRun run(surveyFile("bad" + std::to_string(i) + ".kvt", surveys[i]));
        ASSERT_NE(run.view, nullptr) << i;
        run.doc->m_bHasGrid = FALSE;
        for (const RECT size : {RECT{0, 0, 0, 0}, RECT{0, 0, 1, 1}, RECT{0, 0, 50, 50}}) {
            run.client = size;
            run.view->SetLayerDirty(CKVGridView::LayerAll);
            // An empty client rectangle is not painted, but the key and the clicks still reach a
            // view of that size.
            if (size.right > 0) run.Paint();
            run.view->SendMessage(WM_KEYDOWN, VK_RIGHT);
            run.view->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(size.right / 2, size.bottom / 2));
            run.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(size.right / 2, size.bottom / 2));
        }
        // A 1 x N grid and a mesh step of 0.
        Install(*run.doc, MakeGrid(1, 5, 0, 0, 1, 1, 0, [](int, int) { return 1.0; }));
        run.view->m_show.grid = run.view->m_mesh.lines = TRUE;
        run.view->m_mesh.skipX = run.view->m_mesh.skipY = 0;
        run.client = {0, 0, 60, 40};
        run.view->SetLayerDirty(CKVGridView::LayerAll);
        run.Paint();
        run.view->SendMessage(UM_REFRESH_CUR_LOC);
    }
}

TEST(GridView, TheToolbarsDropDownsReachTheViewThroughTheFrame)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    CToolBar* bar = KVGetViewHost()->GetViewToolBar(KVViewKind::Grid);
    ASSERT_NE(bar, nullptr);
    // The buttons carry their tooltips as names, as assistive software reads them.
    std::set<std::string> names;
    // The buttons are looked up through Qt by their accessible names, which come from the
    // tooltips.
    for (QToolButton* b : bar->Widget()->findChildren<QToolButton*>()) names.insert(b->accessibleName().toStdString());
    EXPECT_TRUE(names.count("Pointing"));
    EXPECT_TRUE(names.count("Show Layers"));

    // "Show" while the move tool is on: the checks follow the view, the tool ends, the choice comes back.
    v.SendMessage(WM_COMMAND, ID_GRID_MOVE);
    std::vector<std::pair<UINT, bool>> seen;
    // The answer has to be in place before the drop-down opens, because a menu is modal. The
    // callback receives the menu, notes each item with its check, and returns the id that counts
    // as chosen.
    run.responder.ExpectModal("menu", 0, [&](void* m) -> std::intptr_t {
        for (const CMenu::Item& item : static_cast<CMenu*>(m)->Items()) seen.emplace_back(item.id, item.checked);
        return ID_GRID_SHOW_LINES;
    });
    bar->KVDropDown(bar->CommandToIndex(ID_GRID_SHOW_LAYERS));
    run.Pump();
    // Opening the drop-down ends the move tool, and the chosen command then toggles the survey
    // lines off.
    EXPECT_EQ(v.m_nTool, -1);
    EXPECT_FALSE(v.m_lines.show);
    ASSERT_EQ(seen.size(), 7u);
    // The checks mirror the view's switches in menu order: lines and coordinate grid are on, the
    // grid is off.
    EXPECT_EQ(seen[0], (std::pair<UINT, bool>{ID_GRID_SHOW_LINES, true}));
    EXPECT_EQ(seen[1], (std::pair<UINT, bool>{ID_GRID_SHOW_COORD_GRID, true}));
    EXPECT_EQ(seen[2], (std::pair<UINT, bool>{ID_GRID_SHOW_GRID, false}));
    // "Zoom" while the distance tool is on shows it checked; choosing Move arms the move tool.
    v.SendMessage(WM_COMMAND, ID_GRID_DISTANCE);
    seen.clear();
    run.responder.ExpectModal("menu", 0, [&](void* m) -> std::intptr_t {
        for (const CMenu::Item& item : static_cast<CMenu*>(m)->Items()) seen.emplace_back(item.id, item.checked);
        return ID_GRID_MOVE;
    });
    bar->KVDropDown(bar->CommandToIndex(ID_GRID_POINTING));
    run.Pump();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[3], (std::pair<UINT, bool>{ID_GRID_MOVE, false}));
    // The distance tool appears checked, although opening a drop-down returns the tool to
    // pointing; the choice made in the menu then arms move.
    EXPECT_EQ(seen[4], (std::pair<UINT, bool>{ID_GRID_DISTANCE, true}));
    EXPECT_EQ(v.m_nTool, 9);
}

TEST(GridView, GridChannelOnAnotherChannelRecoloursAndClosingOnlyHides)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    // V rises along the line while W falls, so the first location changes from the lowest class to
    // the highest when the data channel changes.
    f.channels = {kvtest::Numeric("X", {0, 100, 200}), kvtest::Numeric("Y", {0, 50, 100}),
                  kvtest::Numeric("V", {1, 2, 3}), kvtest::Numeric("W", {30, 20, 10})};
    MapRun run(f.Write(kvtest::TestPath("two.kvt")));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    const COLORREF before = v.ValueToColour(run.doc->GetValue(0, 0));
    // "Grid Channel" on W.
    run.session->SetCurrentChannel(3);
    run.session->GridCurrentColumn();
    run.Pump();
    EXPECT_EQ(run.doc->m_nDataChannel, 3);
    EXPECT_EQ(run.doc->GetValue(0, 0), 30);
    EXPECT_NE(v.ValueToColour(run.doc->GetValue(0, 0)), before) << "the highest value of W, the lowest of V";
    // Closing the window hides it; showing it again brings the same document and view.
    CFrameWnd* frame = v.GetParentFrame();
    ASSERT_NE(frame, nullptr);
    // With no other view of the file shown, the session offers to close the file; No hides the views only.
    run.responder.Expect("Do you want to close file?\nYes - Close file\nNo - Hide all file views", IDNO);
    run.doc->OnCloseDocument();
    run.Pump();
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(run.session->GetGridDocument(), run.doc);
    // Asks for the grid again. The session still holds the hidden document, so the same frame,
    // document and view return and nothing is built anew.
    run.session->BeReadyToGrid();
    run.Pump();
    EXPECT_TRUE(frame->IsWindowVisible());
    ASSERT_FALSE(run.doc->Views().empty());
    EXPECT_EQ(run.doc->Views().front(), &v);
}

TEST(GridView, CancelInSetChannelsLeavesNoFrame)
{
    GridRun run(surveyFile("three.kvt", threeLines()), 2);
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    // The cancelled dialog gives no document. The session must not hold a half-made one either,
    // and no grid view may be left active in the main window.
    EXPECT_EQ(run.StartGrid(), nullptr);
    EXPECT_EQ(run.session->GetGridDocument(), nullptr);
    EXPECT_FALSE(run.session->IfGridCreated());
    auto* main = dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(dynamic_cast<CKVGridView*>(main->GetActiveView()), nullptr);
}

// Compares the painted cells with an independent calculation in Python. The view paints a grid,
// the test writes class bounds, colours, node values and one pixel a cell into a text file, and
// the peer program counts the cells that differ.
TEST(GridView, EachCellTakesThePaletteEntryNumpyPicksForItsMean)
{
    MapRun run(surveyFile("three.kvt", threeLines()), 400, 300);
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    // A 40 x 30 grid at 10 m on a 400 x 300 map (no margins), a few blank nodes.
    const int nU = 40, nV = 30;
    Install(*run.doc, MakeGrid(nU, nV, 0, 0, 10, 10, 0, [](int i, int j) {
        // The blank nodes are one inside the grid, a run of four at the lower edge and a block in
        // the upper right corner, so cells with one, two and four missing corners occur.
        if ((i == 5 && j == 5) || (i == 20 && j <= 3) || (i >= 30 && j >= 25)) return 1e30;
        return 50 * std::sin(0.3 * i) + 30 * std::cos(0.2 * j) + 0.1 * i * j;
    }));
    double zmin = 0, zmax = 0;
    run.doc->GetNodeValueRange(zmin, zmax);
    run.doc->m_dValueMin = zmin;
    run.doc->m_dValueMax = zmax;
    // The class bounds follow from the range of the node values, so they are computed after the
    // range is known and before the paint that uses them.
    run.doc->ComputeNodeClasses(zmin, zmax, 0);
    run.doc->SetXRange(0, (nU - 1) * 10);
    run.doc->SetYRange(0, (nV - 1) * 10);
    run.doc->ComputeAxisFrame();
    // Without margins the map fills the whole window, and the 390 by 290 extent is spread over 400
    // by 300 pixels.
    std::fill(std::begin(v.m_margins.map), std::end(v.m_margins.map), 0);
    v.m_show.grid = TRUE;
    v.m_mesh.drawMode = 1;
    v.m_lines.show = v.m_axes.show = v.m_show.currentLocation = FALSE;
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    ASSERT_EQ(v.m_rcDevice.right - v.m_rcDevice.left, 400);
    // Top less bottom, because the top member holds yBottom.
    ASSERT_EQ(v.m_rcDevice.top - v.m_rcDevice.bottom, 300);

    const std::string path = kvtest::TestPath("cells.txt");
    {
        std::ofstream out(path);
        // 17 significant digits bring a double back unchanged when the peer reads it; with fewer,
        // a value next to a class bound could change its class.
        out.precision(17);
        out << nU << ' ' << nV << '\n';
        for (int k = 0; k < 46; ++k) out << run.doc->m_pClassBounds[k] << ' ';
        out << '\n';
        for (int k = 0; k < 46; ++k) out << v.m_palette.colours[k] << ' ';
        out << '\n';
        for (int k = 0; k < nU * nV; ++k) out << run.doc->m_pNodeZ[k] << ' ';
        out << '\n';
        for (int j = 0; j + 1 < nV; ++j)
            for (int i = 0; i + 1 < nU; ++i) {
                // The pixel is read at the centre of the cell, away from its edges. The cells are
                // written row by row from the lowest, the order in which the nodes are stored.
                const POINT p = run.Device(i * 10 + 5, j * 10 + 5);
                out << run.At(p.x, p.y) << ' ';
            }
    }
    // The block above has closed the file by now, so its last lines are on disk when the peer
    // opens it.
    const auto r = kvtest::RunProgram({KV_PYTHON, KV_CELL_PEER, path});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // 40 by 30 nodes enclose 39 * 29 = 1131 cells. Requiring the number as well as the zero keeps
    // a peer that read too little from passing.
    EXPECT_NE(r.output.find("cells 1131 differing 0"), std::string::npos) << r.output;
}

// Small cells can be written straight into the bitmap instead of being drawn as polygons. Both
// ways paint the same grid here and must give identical pixels, turned or not and at several
// zooms.
TEST(GridView, SmallCellsWrittenDirectlyAreThePolygonPathsPixels)
{
    MapRun run(surveyFile("three.kvt", threeLines()), 400, 300);
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    // Draws the grid layer alone on a fresh white canvas, with the direct way allowed or not, and
    // returns the raw pixels.
    const auto pixels = [&](BOOL direct) {
        MapRun::Canvas canvas(400, 300);
        canvas.dc.FillSolidRect(0, 0, 400, 300, RGB(255, 255, 255));
        v.m_bDirectCells = direct;
        v.m_mesh.drawMode = 1;
        v.DrawGridLayer(&canvas.dc);
        canvas.dc.SelectObject(static_cast<CBitmap*>(nullptr));
        std::vector<DWORD> px(400 * 300);
        canvas.bitmap.GetBitmapBits(static_cast<DWORD>(px.size() * 4), px.data());
        return px;
    };
    struct Row {
        float angle;
        double zoom;  // the window's share of the grid's extent
    };
    // A zoom of 1.3 shows white around the turned grid, and smaller ones cut it off at the window.
    // At 0.05 the window holds about ten of the 200 cells across, so a cell is some tens of pixels
    // wide.
    for (const Row& r : {Row{0, 1.0}, Row{0, 0.25}, Row{30, 1.3}, Row{30, 0.3}, Row{0, 0.05}}) {
        Install(*run.doc, MakeGrid(201, 201, 0, 0, 1, 0.5, r.angle, [](int i, int j) {
            // Scatters blank nodes over the grid, about one in fifty, so that cells with missing
            // corners are compared too.
            return (i * 7 + j * 3) % 50 == 0 ? 1e30 : std::sin(0.05 * i) * std::cos(0.07 * j);
        }));
        double zmin = 0, zmax = 0;
        run.doc->GetNodeValueRange(zmin, zmax);
        run.doc->m_dValueMin = zmin;
        run.doc->m_dValueMax = zmax;
        run.doc->ComputeNodeClasses(zmin, zmax, 0);
        double x0, x1, y0, y1;
        run.doc->GetNodeExtent(x0, x1, y0, y1);
        // The window keeps the centre of the grid and takes the given share of its extent, half of
        // it to each side.
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) * r.zoom / 2, hy = (y1 - y0) * r.zoom / 2;
        run.doc->SetXRange(cx - hx, cx + hx);
        run.doc->SetYRange(cy - hy, cy + hy);
        run.doc->ComputeAxisFrame();
        const auto polygons = pixels(FALSE);
        const int before = v.m_nDirectCellLayers;
        const auto direct = pixels(TRUE);
        // Cells of a few pixels go the direct way; larger ones (the closest zoom) keep the polygons.
        EXPECT_EQ(v.m_nDirectCellLayers - before, r.zoom > 0.1 ? 1 : 0) << r.angle << " " << r.zoom;
        std::size_t differing = 0, coloured = 0;
        for (std::size_t k = 0; k < polygons.size(); ++k) {
            // The mask drops the high byte of each pixel, which carries no colour.
            differing += (polygons[k] & 0xFFFFFF) != (direct[k] & 0xFFFFFF);
            coloured += (polygons[k] & 0xFFFFFF) != 0xFFFFFF;
        }
        EXPECT_EQ(differing, 0u) << r.angle << " " << r.zoom;
        // Makes sure that a good part of the 120000 pixels was painted, as two blank canvases
        // would also be equal.
        EXPECT_GT(coloured, 10000u) << r.angle << " " << r.zoom;
    }
}

TEST(GridView, TheColourDialogsApplyRepaintsTheMap)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    v.SendMessage(WM_COMMAND, ID_GRID_MOVE);
    // Resized since: the layers would be stretched until the next full redraw.
    v.SendMessage(WM_SIZE, 0, MAKELPARAM(420, 320));
    ASSERT_TRUE(v.m_bStretchLayers);
    bool shown = false;
    run.responder.ExpectModal("dialog", 16001, [&](void* object) -> std::intptr_t {
        shown = true;
        // Apply is pressed first and the dialog then ends with Cancel, so the repaint has to come
        // from Apply itself.
        kvtest::ClickItem(static_cast<CDialog*>(object), 16014);  // Apply
        return IDCANCEL;
    });
    v.SendMessage(WM_COMMAND, ID_GRID_COLOUR_SCALE);
    run.Pump();
    EXPECT_TRUE(shown);
    EXPECT_EQ(v.m_nTool, -1) << "ColorScale ends the move tool";
    EXPECT_FALSE(v.m_bStretchLayers) << "the applied colours redraw every layer";
    // The separately kept end colours must match the ends of the palette after Apply.
    EXPECT_EQ(v.m_palette.first, v.m_palette.colours.front());
    EXPECT_EQ(v.m_palette.last, v.m_palette.colours.back());
}

TEST(GridView, TheDistanceToolShowsTheWorldDistanceAndEnds)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    v.SendMessage(WM_COMMAND, ID_GRID_DISTANCE);
    // Both points have y = 50, so the distance is simply the difference in x, 100 survey units.
    const POINT a = run.Device(0, 50), b = run.Device(100, 50);
    v.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(a.x, a.y));
    v.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(b.x, b.y));
    v.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
    CStatusBar* bar = KVGetViewHost()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const std::string text = bar->GetPaneText(4);
    ASSERT_EQ(text.rfind("Dist:", 0), 0u) << text;
    // Skips the five characters of "Dist:". The tolerance covers the rounding of both ends to
    // whole pixels.
    EXPECT_NEAR(std::atof(text.c_str() + 5), 100, 1.0) << text;
    EXPECT_EQ(v.m_nTool, -1);
    // A double click on a station makes it current and shows it.
    const POINT c = run.Device(200, 100);
    // The last location of the third line lies at 200, 100, which is index 2 for both line and
    // location, and 3 in the pane.
    v.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(run.session->GetCurrentProfile(), 2);
    EXPECT_EQ(run.session->GetCurrentLocation(), 2);
    EXPECT_EQ(bar->GetPaneText(1), "Line:3   Rec:3");
}

TEST(GridView, ClosingTheFileEndsTheDocumentAndTheView)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    run.Paint();
    int views = 0;
    for (CDocTemplate* t : run.app.DocTemplates())
        if (t) views += static_cast<int>(t->Documents().size());
    // Shows that documents were open before the close; otherwise finding no grid document
    // afterwards would prove nothing.
    ASSERT_GT(views, 0);
    run.CloseSession(0);
    run.Pump();
    // The session has ended with CloseSession, so the pointer held by the run must not be used any
    // more.
    run.session = nullptr;
    EXPECT_TRUE(run.host.sessions.empty());
    for (CDocTemplate* t : run.app.DocTemplates())
        for (CDocument* d : t->Documents()) EXPECT_EQ(dynamic_cast<CKVGridDoc*>(d), nullptr);
}

TEST(GridView, TheLayoutReadsTheCapsOfTheWindowAndOfTheDefaultPrinter)
{
    MapRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    CDC screen;
    // A dot density of 254 per inch is 10 pixels a millimetre, so the margins of 5 mm come to 50
    // pixels and the map runs from 50 to 950 across and from 750 up to 50.
    screen.CreateRecording(1000, 800, 254);  // 100 x 80 mm: 10 px/mm
    const RECT client{0, 0, 1000, 800};
    v.RecalcMapLayout(&screen, nullptr, &client);
    EXPECT_EQ(v.m_dScaleX, 10.0);
    EXPECT_EQ(v.m_rcDevice.left, 50);
    EXPECT_EQ(v.m_rcDevice.top, 750) << "yBottom";
    EXPECT_EQ(v.m_rcDevice.right, 950);
    EXPECT_EQ(v.m_rcDevice.bottom, 50) << "yTop";
    // Paper: A4 with 6.35 mm edges, in tenths of a millimetre with the offsets converted.
    KVPrinterSetup a4;
    a4.pdfPath = kvtest::TestPath("unused.pdf");
    CDC printer;
    ASSERT_TRUE(printer.CreatePrinterDC(a4));
    v.m_legend.printLayout = TRUE;
    v.RecalcMapLayout(&screen, &printer, &client);
    // The paper size is put together from the printable size and the edges, which are rounded
    // figures, so it comes out near 2100 by 2970 and not exactly there.
    EXPECT_NEAR(v.m_nPaperWidth, 2100, 5);
    EXPECT_NEAR(v.m_nPaperHeight, 2970, 5);
    // The height limits the paper: 800 / 2970 is about 0.27, while the width would allow 1000 /
    // 2100, about 0.48.
    EXPECT_NEAR(v.m_dPaperScale, 800.0 / v.m_nPaperHeight, 1e-12);
    // The unprintable edge is in paper units and is scaled, whereas the margin is already in
    // window pixels: about 17 + 50 = 67.
    EXPECT_NEAR(v.m_rcClient.left, 63.5 * v.m_dPaperScale + 50, 1.0);
    // 1:10000 on paper: ten paper units a millimetre.
    v.m_legend.scaleFactor = 1.0f;
    v.RecalcMapLayout(&screen, &printer, &client);
    EXPECT_NEAR(v.m_dScaleX, 10 * v.m_dPaperScale, 1e-12);
}

TEST(GridView, AfterAResizeTheRasterMapIsDrawnAgainAndNothingOfTheOldSizeShows)
{
    MapRun run(surveyFile("three.kvt", threeLines()), 300, 200);
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    QImage map(8, 8, QImage::Format_RGB32);
    map.fill(QColor(0, 255, 0));
    const std::string png = kvtest::TestPath("green.png");
    ASSERT_TRUE(map.save(QString::fromStdString(png)));
    ASSERT_TRUE(run.doc->LoadMapImage(png));
    // The picture reaches far beyond the survey on all sides, so any pixel inside the map
    // rectangle has to be green.
    run.doc->m_fMapLeft = -1000;
    run.doc->m_fMapBottom = -1000;
    run.doc->m_fMapRight = 1000;
    run.doc->m_fMapTop = 1000;
    v.m_map.drawImage = TRUE;
    v.m_lines.show = FALSE;
    v.m_show.currentLocation = FALSE;
    v.m_axes.show = FALSE;
    // The survey lines last drawn in a larger window than the next ones: the layers kept from then were drawn
    // at a map rectangle that lies partly outside the later windows.
    v.m_lines.show = TRUE;
    run.client = RECT{0, 0, 900, 700};
    run.Paint();
    // Switching the lines off leaves their old bitmap, drawn for 900 by 700, in the cache; it must
    // not show in the smaller window.
    v.m_lines.show = FALSE;
    run.client = RECT{0, 0, 300, 200};
    run.Paint();
    ASSERT_EQ(run.At(150, 100), RGB(0, 255, 0));
    // Larger and smaller, with and without a resize message first: the map covers the new map rectangle, no
    // black shows.
    const struct {
        // Without the size message the paint has to find out by itself that its rectangle has
        // changed.
        RECT client;
        bool resized;
    } steps[] = {{{0, 0, 500, 400}, true}, {{0, 0, 640, 480}, false}, {{0, 0, 260, 180}, true}};
    for (const auto& [client, resized] : steps) {
        run.client = client;
        if (resized) v.SendMessage(WM_SIZE, 0, MAKELPARAM(run.client.right, run.client.bottom));
        run.Paint();
        const RECT& d = v.m_rcDevice;
        // The probes lie three pixels inside the right corners, plus the centre. Since bottom is
        // yTop, adding 3 to it moves down into the map, and subtracting 3 from top moves up.
        for (const POINT p : {POINT{d.right - 3, d.bottom + 3}, POINT{d.right - 3, d.top - 3},
                              POINT{(d.left + d.right) / 2, (d.top + d.bottom) / 2}})
            EXPECT_EQ(run.At(p.x, p.y), RGB(0, 255, 0))
                << client.right << "x" << client.bottom << " " << resized << " " << p.x << "," << p.y;
    }
}

TEST(GridView, ATextDataChannelPaintsWithoutFault)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    kvtest::FixtureChannel note;
    note.name = "NOTE";
    note.dataType = 4;
    note.width = 4;
    note.texts = {"a", "b", "c"};
    f.channels = {kvtest::Numeric("X", {0, 100, 200}), kvtest::Numeric("Y", {0, 50, 100}), note};
    GridRun run(f.Write(kvtest::TestPath("text.kvt")), 2);
    // The preset picks channel 2, the text channel, as data, with X from channel 0 and Y from
    // channel 1.
    CKVGridDoc* doc = run.StartGridWithPreset(2, 0, 1);
    // The document takes the text channel as its data (its values all missing): the map draws grey circles.
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->Views().empty());
    EXPECT_EQ(doc->m_nDataChannel, 2);
    auto* view = dynamic_cast<CKVGridView*>(doc->Views().front());
    ASSERT_NE(view, nullptr);
    MapRun::Canvas canvas(200, 150);
    view->SetLayerDirty(CKVGridView::LayerAll);
    view->PaintInto(&canvas.dc, RECT{0, 0, 200, 150});
    // The key, the click and the column message all make the view look at values of the text
    // channel; the second paint shows that it still draws after them.
    view->SendMessage(WM_KEYDOWN, VK_RIGHT);
    view->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 75));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 75));
    view->SendMessage(UM_SHOW_CURRENT_COLUMN);
    view->PaintInto(&canvas.dc, RECT{0, 0, 200, 150});
}

// The status bar's "Data:" pane shows the map's channel with that channel's decimals, also once another channel
// became the session's current one (a tool that adds channels makes one of them current).
TEST(GridView, TheDataPaneKeepsTheMapsChannelsDecimals)
{
    MapRun run(surveyFile("decimals.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    // Three decimals for the map's channel and none for X, so 5.000 against 5 tells whose setting
    // was used.
    run.session->SetChannelNumDecPlaces(2, 3);
    run.session->SetChannelNumDecPlaces(0, 0);
    CStatusBar* bar = KVGetViewHost()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // First the map's own channel is current, then X, which must make no difference to the pane.
    for (int current : {2, 0}) {
        SCOPED_TRACE(current);
        run.session->SetCurrentChannel(current);
        run.view->UpdateStatusLocation(1, 1);
        EXPECT_EQ(bar->GetPaneText(4), "Data:5.000");
    }
    // Setting the decimals changed the session; clearing the flag lets the run end as with an
    // unchanged file.
    run.session->changed = FALSE;
}
