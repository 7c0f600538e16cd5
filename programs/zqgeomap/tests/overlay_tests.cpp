// What the view lays over the raster: the drawn objects and the selection handles on the screen, the overlays
// burnt into a raster against small golden pictures, and the program's pictures (the point button's symbol,
// the toolbar strip, the cursors and the icon).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DrawObject.h"
#include "MainFrm.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dc.h"
#include "kv/ui/image.h"
#include "kv/ui/resource.h"
#include "map_run.h"

using kvtest::TestPath;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// A golden picture: '#' marks a pixel of the colour, anything else one that keeps its own.
Pixels golden(const std::vector<std::string>& rows)
{
    Pixels at;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == '#') at.insert({int(c), int(r)});
    return at;
}

// The pixels as a picture of w x h, for the failure message.
std::string picture(const Pixels& at, int w, int h)
{
    std::string out = "\n";
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) out += at.count({c, r}) ? '#' : '.';
        out += '\n';
    }
    return out;
}

std::unique_ptr<CDrawObject> object(int kind, int x1, int y1, int x2, int y2, COLORREF colour)
{
    auto o = std::make_unique<CDrawObject>();
    o->kind = kind;
    o->x1 = x1, o->y1 = y1, o->x2 = x2, o->y2 = y2;
    o->colour = colour;
    return o;
}

std::vector<KVDrawOp> drawn(CZQGeoMapView* view)
{
    CDC dc;
    EXPECT_TRUE(dc.CreateRecording(600, 400));
    std::vector<KVDrawOp> ops;
    dc.StartRecording(&ops);
    view->OnDraw(&dc);
    dc.StopRecording();
    return ops;
}

// The ops of a colour (pen or brush), raster and markers left out.
std::vector<KVDrawOp> opsOf(const std::vector<KVDrawOp>& ops, COLORREF colour)
{
    std::vector<KVDrawOp> out;
    for (const KVDrawOp& op : ops)
        if (op.op != "MoveTo" && (op.penColor == colour || (op.op == "FillRect" && op.argBrushColor == colour)))
            out.push_back(op);
    return out;
}

constexpr COLORREF kInk = RGB(0, 120, 200);

TEST(Overlay, EachSymbolIsDrawnAtTheZoomWithItsShape)
{
    Opened run(200, 150);
    ASSERT_NE(run.view, nullptr);
    run.view->SetZoom(2.0f);
    // The box (10, 20) to (18, 26) at zoom 2: x 20, y 40, w 16, h 12.
    struct Case {
        int shape;
        const char* op;
        std::vector<std::vector<int>> args;
    };
    const std::vector<std::vector<int>> upright = {{28, 40, 28, 52}, {20, 46, 36, 46}};
    const Case cases[] = {
        {1, "Ellipse", {{20, 40, 36, 52}}},
        {2, "Polyline", {{20, 40, 35, 40, 35, 51, 20, 51, 20, 40}}},
        {3, "Polyline", {{28, 41, 31, 46, 28, 51, 24, 46, 28, 41}}},
        {4, "Ellipse", {{20, 40, 36, 52}}},
        {5, "FillRect", {{20, 40, 36, 52}}},
        {6, "Polygon", {{28, 41, 31, 46, 28, 51, 24, 46}}},
        {7, "LineTo", upright},
        {8, "LineTo", {{20, 40, 36, 52}, {36, 40, 20, 52}}},
        {0, "LineTo", upright},  // "None" and unknown shapes draw the upright cross
        {42, "LineTo", upright},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        run.view->m_objects.clear();
        run.view->m_objects.push_back(object(CDrawObject::Point, 10, 20, 18, 26, kInk));
        run.view->m_objects.back()->symbol = c.shape;
        const std::vector<KVDrawOp> ops = opsOf(drawn(run.view), kInk);
        std::vector<std::vector<int>> args;
        for (const KVDrawOp& op : ops) {
            EXPECT_EQ(op.op, c.op) << op.Describe();
            if (op.op != "FillRect") {
                EXPECT_EQ(op.penWidth, 2) << op.Describe();
            }
            args.push_back(op.args);
        }
        EXPECT_EQ(args, c.args);
        // The outlines leave the inside alone; the filled shapes fill it with the colour.
        for (const KVDrawOp& op : ops)
            if (op.op == "Ellipse" || op.op == "Polygon") {
                EXPECT_EQ(op.brushStyle == BS_NULL, c.shape == 1) << op.Describe();
            }
    }
}

TEST(Overlay, TheWindowShowsTheRasterAtTheZoomFromTheScrollPosition)
{
    Opened run(200, 150);
    ASSERT_NE(run.view, nullptr);
    CMDIChildWnd* child = run.Frame()->MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->MoveWindow(0, 0, 400, 300);
    KVPumpMessages();
    run.Doc()->m_points = {{40, 30, 0, 0}};
    run.view->SetZoom(4.0f);
    run.view->ScrollToPosition(CPoint(100, 60));
    run.view->Invalidate();
    KVPumpMessages();
    const CPoint scroll = run.view->GetScrollPosition();
    ASSERT_EQ(scroll, CPoint(100, 60));
    const std::string shot = kvtest::ArtefactPath("zqgeomap-view-zoom4.png");
    ASSERT_TRUE(kvtest::RenderToPng(run.view, shot));
    CxImage shown(shot, CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(shown.IsValid());
    CRect client;
    run.view->GetClientRect(&client);
    ASSERT_GT(client.Width(), 100);
    ASSERT_GT(client.Height(), 80);
    auto colourAt = [&](int x, int y) {
        const RGBQUAD q = shown.GetPixelColor(x, y, false);
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    // Client (x, y) shows raster pixel ((x + 100) / 4, (y + 60) / 4) of the pattern the raster was made with.
    for (const CPoint p : {CPoint(2, 2), CPoint(97, 5), CPoint(30, 77), CPoint(client.Width() - 3, 10)}) {
        const int c = (p.x + scroll.x) / 4, r = (p.y + scroll.y) / 4;
        EXPECT_EQ(colourAt(p.x, p.y), RGB(c * 3 % 256, r * 5 % 256, 90)) << p.x << "," << p.y;
    }
    // The marker of the point (40, 30) is at (160, 120) less the scroll position: its red arm crosses (62, 60).
    EXPECT_EQ(colourAt(62, 60), RGB(255, 0, 0));
    EXPECT_EQ(colourAt(60, 50), RGB(255, 0, 0));
}

TEST(Overlay, AnnotationsAreCentredInTheirBoxInAZoomedFont)
{
    Opened run(200, 150);
    ASSERT_NE(run.view, nullptr);
    auto note = object(CDrawObject::Annotation, 10, 20, 50, 30, kInk);
    note->text = "Gravity base";
    std::strcpy(note->font.lfFaceName, "DejaVu Sans");
    note->font.lfHeight = -12;
    note->font.lfWeight = 700;
    note->font.lfItalic = 1;
    note->font.lfWidth = 9;  // not taken over
    run.view->m_objects.push_back(std::move(note));
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        run.view->SetZoom(zoom);
        std::vector<KVDrawOp> texts;
        for (const KVDrawOp& op : drawn(run.view))
            if (op.op == "DrawText") texts.push_back(op);
        ASSERT_EQ(texts.size(), 1u);
        const KVDrawOp& t = texts[0];
        const int z = int(zoom);
        EXPECT_EQ(t.args, (std::vector<int>{10 * z, 20 * z, 50 * z, 30 * z, int(DT_CENTER)}));
        EXPECT_EQ(t.text, "Gravity base");
        EXPECT_EQ(t.textColor, kInk);
        EXPECT_EQ(t.bkMode, TRANSPARENT);
        EXPECT_EQ(t.fontFace, "DejaVu Sans");
        EXPECT_EQ(t.fontHeight, -12 * z);
        EXPECT_EQ(t.fontWeight, 700);
        EXPECT_TRUE(t.fontItalic);
        EXPECT_FALSE(t.fontUnderline);
    }
    // The box the tracker follows is the object's own, in raster pixels.
    EXPECT_EQ(run.view->m_objects[0]->tracker.m_rect, CRect(10, 20, 50, 30));
}

TEST(Overlay, SelectionHandlesOnlyForTheSelectedObjectWithTheSelectionTool)
{
    Opened run(200, 150);
    ASSERT_NE(run.view, nullptr);
    auto line = object(CDrawObject::Line, 10, 20, 40, 20, kInk);
    line->size = 2;
    line->lineStyle = 1;
    run.view->m_objects.push_back(std::move(line));
    run.view->m_objects.push_back(object(CDrawObject::Point, 10, 20, 18, 26, kInk));
    run.view->m_objects.back()->symbol = 5;
    run.view->m_objects.push_back(object(CDrawObject::Annotation, 10, 20, 18, 26, kInk));
    struct Case {
        ViewTool tool;
        int selected;
        float zoom;
        std::vector<std::vector<int>> squares;
    };
    // A line: squares of side trunc(width zoom) + trunc(6 zoom) beyond its two ends; a symbol or a text: squares
    // of side trunc(6 zoom) outside the four corners of its box.
    const Case cases[] = {
        {ToolSelected, 0, 1.0f, {{2, 16, 10, 24}, {40, 16, 48, 24}}},
        {ToolSelected, 0, 2.0f, {{4, 32, 20, 48}, {80, 32, 96, 48}}},
        {ToolSelected, 1, 2.0f, {{8, 28, 20, 40}, {36, 52, 48, 64}, {8, 52, 20, 64}, {36, 28, 48, 40}}},
        {ToolSelected, 2, 1.0f, {{4, 14, 10, 20}, {18, 26, 24, 32}, {4, 26, 10, 32}, {18, 14, 24, 20}}},
        {ToolNone, 0, 1.0f, {}},
        {ToolLine, 1, 1.0f, {}},
        {ToolSelected, -1, 1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.tool)) + " " + std::to_string(c.selected) + " " + std::to_string(c.zoom));
        run.view->m_tool = c.tool;
        run.view->m_selected = c.selected;
        run.view->SetZoom(c.zoom);
        std::vector<std::vector<int>> squares;
        for (const KVDrawOp& op : drawn(run.view))
            if (op.op == "Rectangle") {
                squares.push_back(op.args);
                EXPECT_EQ(op.penStyle, PS_DASH);
                EXPECT_EQ(op.penWidth, 2);
                EXPECT_EQ(op.penColor, RGB(0, 0, 0));
                EXPECT_EQ(op.brushColor, RGB(255, 255, 255));
            }
        EXPECT_EQ(squares, c.squares);
    }
    // A new raster leaves nothing selected.
    run.view->m_tool = ToolSelected;
    run.view->m_selected = 0;
    run.view->ResetView();
    EXPECT_EQ(run.view->m_selected, -1);
    EXPECT_EQ(run.view->m_tool, ToolNone);
}

// The burns of lines and symbols, pixel for pixel. Each mask holds the segment (or shape) one pixel in from its
// edges, the last pixel of a segment left out, and is laid with its left column on the smaller x and its bottom
// row on the larger y: so a line's pixels sit one row below the segment between its two points.
TEST(Burns, LinesAgainstGoldenPictures)
{
    struct Case {
        const char* what;
        int x1, y1, x2, y2, style, width;
        std::vector<std::string> golden;
        // Tolerance: the layer's line leaves out the pixel of one end of a segment drawn leftwards, but not always
        // the last one; the pixels of the segment's two ends, where the picture may differ.
        std::vector<std::pair<int, int>> ends = {};
    };
    const std::vector<std::string> fallingRight = {
        "..........", "..........", "..........", "..........", "...#......",
        "....#.....", ".....#....", "......#...", "..........", "..........",
    };
    const std::vector<std::string> horizontal = {
        "..........", "..........", "..........", "..........", "..........",
        "...#####..", "..........", "..........", "..........", "..........",
    };
    const Case cases[] = {
        {"right and down", 2, 2, 8, 8, 1, 1, fallingRight},
        {"right and up",
         2,
         8,
         8,
         2,
         1,
         1,
         {"..........", "..........", "..........", "..........", "..........", "......#...", ".....#....",
          "....#.....", "...#......", ".........."}},
        {"left and down",
         8,
         2,
         2,
         8,
         1,
         1,
         {"..........", "..........", "..........", "..........", ".......#..", "......#...", ".....#....",
          "....#.....", "..........", ".........."},
         {{7, 4}, {3, 8}}},
        {"left and up",
         8,
         8,
         2,
         2,
         1,
         1,
         {"..........", "..........", "..........", "..........", "..........", "....#.....", ".....#....",
          "......#...", ".......#..", ".........."},
         {{7, 8}, {3, 4}}},
        // The style of index 0 ("No Line") and unknown ones are solid; width 0 is one pixel.
        {"no line", 2, 2, 8, 8, 0, 1, fallingRight},
        {"unknown style", 2, 2, 8, 8, 9, 1, fallingRight},
        {"width 0", 2, 2, 8, 8, 1, 0, fallingRight},
        // A flat line: the mask is 2 rows high, the segment on its bottom row.
        {"horizontal", 2, 5, 9, 5, 1, 1, horizontal},
        {"horizontal, backwards",
         9,
         5,
         2,
         5,
         1,
         1,
         {"..........", "..........", "..........", "..........", "..........", "....#####.", "..........",
          "..........", "..........", ".........."},
         {{8, 5}, {3, 5}}},
        // Upright: 2 columns wide; downwards the segment is on the mask's right column.
        {"vertical",
         4,
         1,
         4,
         8,
         1,
         1,
         {"..........", "..........", "..........", ".....#....", ".....#....", ".....#....", ".....#....",
          ".....#....", "..........", ".........."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CxImage image = white(10, 10);
        CZQGeoMapView::BurnLine(image, c.x1, c.y1, c.x2, c.y2, c.style, c.width, RGB(0, 0, 255));
        const Pixels at = burnt(image, RGB(0, 0, 255)), want = golden(c.golden);
        if (c.ends.empty()) {
            EXPECT_EQ(at, want) << picture(at, 10, 10);
        } else {
            EXPECT_EQ(at.size(), want.size()) << picture(at, 10, 10);
            const Pixels ends(c.ends.begin(), c.ends.end());
            for (const auto& p : at) EXPECT_TRUE(want.count(p) || ends.count(p)) << picture(at, 10, 10);
            for (const auto& p : want) EXPECT_TRUE(at.count(p) || ends.count(p)) << picture(at, 10, 10);
        }
        EXPECT_EQ(burnt(image, RGB(255, 255, 255)).size() + at.size(), 100u) << "only the line's colour is burnt";
    }
    // Dotted and dashed lines burn part of the solid one's pixels, and not all of them.
    CxImage solid = white(60, 4);
    CZQGeoMapView::BurnLine(solid, 0, 2, 59, 2, 1, 1, RGB(0, 0, 255));
    const Pixels full = burnt(solid, RGB(0, 0, 255));
    for (int style : {2, 3, 4}) {
        CxImage image = white(60, 4);
        CZQGeoMapView::BurnLine(image, 0, 2, 59, 2, style, 1, RGB(0, 0, 255));
        const Pixels at = burnt(image, RGB(0, 0, 255));
        EXPECT_FALSE(at.empty()) << style;
        EXPECT_LT(at.size(), full.size()) << style;
        for (const auto& p : at) EXPECT_TRUE(full.count(p)) << style;
    }
}

TEST(Burns, ALongLineBurntTileByTileIsTheLineDrawnWhole)
{
    // Lines over several tiles (dotted, dashed, wide, leaving the raster) burn the line drawn at once over its
    // whole box; the masks stay the size of a tile.
    struct Case {
        int x1, y1, x2, y2, style, width;
    };
    const Case cases[] = {
        {5, 7, 1290, 1090, 1, 1},     {5, 7, 1290, 1090, 3, 1},     {1290, 40, 3, 1000, 2, 3},
        {-300, 600, 1700, 580, 1, 5}, {700, -200, 650, 1500, 4, 2}, {20, 1050, 1250, 1049, 1, 1},
    };
    const int W = 1300, H = 1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        CxImage burnt;
        ASSERT_TRUE(burnt.Create(W, H, 24));
        CZQGeoMapView::BurnLine(burnt, c.x1, c.y1, c.x2, c.y2, c.style, c.width, RGB(255, 0, 0));
        // The same segment drawn once over its whole box.
        const int w = std::max(std::abs(c.x2 - c.x1), 2), h = std::max(std::abs(c.y2 - c.y1), 2);
        const int left = std::min(c.x1, c.x2), top = std::max(c.y1, c.y2) - (h - 1);
        CBitmap whole;
        ASSERT_TRUE(whole.CreateCompatibleBitmap(nullptr, w, h));
        {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CBitmap* old = dc.SelectObject(&whole);
            dc.FillSolidRect(0, 0, w, h, RGB(0, 0, 0));
            CPen pen(CZQGeoMapView::PenStyleFromIndex(c.style), c.width, RGB(255, 255, 255));
            CPen* oldPen = dc.SelectObject(&pen);
            dc.SetBkColor(RGB(0, 0, 0));
            dc.SetBkMode(OPAQUE);
            const bool right = c.x1 < c.x2, down = c.y1 < c.y2;
            dc.MoveTo(right ? 1 : w - 1, down ? 1 : h - 1);
            dc.LineTo(right ? w - 1 : 1, down ? h - 1 : 1);
            dc.SelectObject(oldPen);
            dc.SelectObject(old);
        }
        std::vector<std::uint8_t> bits(std::size_t(w) * h * 4);
        whole.GetBitmapBits(DWORD(bits.size()), bits.data());
        auto inWhole = [&](int x, int y) {
            const int mx = x - left, my = y - top;
            return mx >= 0 && mx < w && my >= 0 && my < h && bits[(std::size_t(my) * w + mx) * 4] != 0;
        };
        auto near = [](auto&& lit, int x, int y) {
            for (int v = -1; v <= 1; ++v)
                for (int u = -1; u <= 1; ++u)
                    if (lit(x + u, y + v)) return true;
            return false;
        };
        auto burntAt = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= W || y >= H) return false;
            const RGBQUAD q = burnt.GetPixelColor(x, y, false);
            return q.rgbRed == 255 && q.rgbGreen == 0;
        };
        // The line clipped at a tile's edge may enter it a pixel aside: every pixel burnt lies within a pixel of
        // the whole line and nearly every pixel of the whole line (on the raster) within a pixel of one burnt, and
        // as many are burnt.
        long lit = 0, expectedLit = 0, astray = 0, missing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (burntAt(x, y)) {
                    ++lit;
                    astray += !near(inWhole, x, y);
                }
                if (inWhole(x, y)) {
                    ++expectedLit;
                    missing += !near(burntAt, x, y);
                }
            }
        EXPECT_GT(lit, 400);
        EXPECT_EQ(astray, 0);
        EXPECT_LE(missing, expectedLit / 100);  // a dot where a tile's edge cuts it
        EXPECT_LE(std::abs(lit - expectedLit), expectedLit / 50) << lit << " burnt, " << expectedLit << " whole";
    }
}

TEST(Burns, SymbolsAgainstGoldenPictures)
{
    struct Case {
        int shape;
        std::vector<std::string> golden;
    };
    // The box (1, 1) to (9, 9): an 8 x 8 mask laid on columns 1 to 8 and rows 2 to 9.
    const Case cases[] = {
        {5,
         {"..........", "..........", ".########.", ".########.", ".########.", ".########.", ".########.",
          ".########.", ".########.", ".########."}},
        {2,
         {"..........", "..........", "..........", "..#######.", "..#.....#.", "..#.....#.", "..#.....#.",
          "..#.....#.", "..#.....#.", "..#######."}},
        {7,
         {"..........", "..........", ".....#....", ".....#....", ".....#....", ".....#....", ".########.",
          ".....#....", ".....#....", ".....#...."}},
        {8,
         {"..........", "..........", ".#........", "..#.....#.", "...#...#..", "....#.#...", ".....#....",
          "....#.#...", "...#...#..", "..#.....#."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        CxImage image = white(10, 10);
        CZQGeoMapView::BurnSymbol(image, 1, 1, 9, 9, c.shape, RGB(200, 0, 0));
        const Pixels at = burnt(image, RGB(200, 0, 0));
        EXPECT_EQ(at, golden(c.golden)) << picture(at, 10, 10);
    }
    // The round and slanted shapes within a pixel and a half of their ideal outline (box (2, 2) to (18, 18), a
    // 16 x 16 mask laid on columns 2 to 17 and rows 3 to 18): every pixel burnt lies near the outline (or inside
    // it, when filled), every part of the outline has a pixel near it, and a filled shape covers its inside.
    struct Curve {
        int shape;
        bool filled;
    };
    using Pt = std::pair<double, double>;
    const std::vector<Pt> romb = {{8, 1}, {11, 8}, {8, 15}, {4, 8}};  // (w/2, 1), (w - w/4 - 1, h/2), ...
    auto segmentDistance = [](Pt p, Pt a, Pt b) {
        const double dx = b.first - a.first, dy = b.second - a.second;
        double t = ((p.first - a.first) * dx + (p.second - a.second) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.first - a.first - t * dx, p.second - a.second - t * dy);
    };
    for (const Curve& c : {Curve{1, false}, Curve{4, true}, Curve{3, false}, Curve{6, true}}) {
        SCOPED_TRACE(c.shape);
        const bool round = c.shape == 1 || c.shape == 4;
        // Distance to the outline, and whether a point lies inside, in mask coordinates.
        auto outline = [&](Pt p) {
            if (round) return std::fabs(std::hypot(p.first - 8, p.second - 8) - 8);
            double d = 1e9;
            for (std::size_t i = 0; i < romb.size(); ++i)
                d = std::min(d, segmentDistance(p, romb[i], romb[(i + 1) % 4]));
            return d;
        };
        auto inside = [&](Pt p) {
            if (round) return std::hypot(p.first - 8, p.second - 8) < 8;
            for (std::size_t i = 0; i < romb.size(); ++i) {
                const Pt a = romb[i], b = romb[(i + 1) % 4];
                if ((b.first - a.first) * (p.second - a.second) - (b.second - a.second) * (p.first - a.first) < 0)
                    return false;
            }
            return true;
        };
        CxImage image = white(24, 24);
        CZQGeoMapView::BurnSymbol(image, 2, 2, 18, 18, c.shape, RGB(200, 0, 0));
        const Pixels at = burnt(image, RGB(200, 0, 0));
        auto centre = [](int col, int row) {
            return Pt{col - 2 + 0.5, row - 3 + 0.5};
        };
        for (const auto& [col, row] : at) {
            const Pt p = centre(col, row);
            EXPECT_TRUE(outline(p) <= 1.5 || (c.filled && inside(p))) << col << "," << row << picture(at, 24, 24);
        }
        for (int row = 0; row < 24; ++row)
            for (int col = 0; col < 24; ++col) {
                const Pt p = centre(col, row);
                if (inside(p) && outline(p) > 1.5) {
                    EXPECT_EQ(at.count({col, row}) == 1, c.filled) << col << "," << row << picture(at, 24, 24);
                }
            }
        // Along the outline, a burnt pixel at most 1.5 away.
        std::vector<Pt> along;
        if (round)
            for (double a = 0; a < 6.28; a += 0.05) along.push_back({8 + 7.5 * std::cos(a), 8 + 7.5 * std::sin(a)});
        else
            for (std::size_t i = 0; i < romb.size(); ++i)
                for (double t = 0; t <= 1; t += 0.05) {
                    const Pt a = romb[i], b = romb[(i + 1) % 4];
                    along.push_back({a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)});
                }
        for (const Pt& q : along) {
            bool near = false;
            for (const auto& [col, row] : at)
                near = near || std::hypot(centre(col, row).first - q.first, centre(col, row).second - q.second) <= 1.5;
            EXPECT_TRUE(near) << q.first << "," << q.second << picture(at, 24, 24);
        }
    }
}

TEST(Burns, AnnotationsStandOnTheBottomOfTheirBox)
{
    Opened run(120, 60);
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_NE(doc, nullptr);
    *doc->m_pImage = white(120, 60);
    auto note = object(CDrawObject::Annotation, 10, 10, 100, 40, RGB(0, 0, 200));
    note->text = "NW";
    std::strcpy(note->font.lfFaceName, "DejaVu Sans");
    note->font.lfHeight = -20;
    note->font.lfWeight = 700;
    run.view->m_objects.push_back(std::move(note));
    const std::string out = TestPath("view/annotated.bmp");
    ASSERT_TRUE(doc->SaveRaster(out, CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(burnt(*doc->m_pImage, RGB(255, 255, 255)).size(), 120u * 60u) << "the raster shown keeps no text";
    CxImage saved(out, CXIMAGE_FORMAT_BMP);
    ASSERT_TRUE(saved.IsValid());
    const Pixels text = burnt(saved, RGB(0, 0, 200));
    // Drawn without smoothing: only the text's colour and white.
    EXPECT_EQ(burnt(saved, RGB(255, 255, 255)).size() + text.size(), 120u * 60u);
    ASSERT_GT(text.size(), 40u);
    int minCol = 999, maxCol = 0, minRow = 999, maxRow = 0;
    for (const auto& [c, r] : text) {
        minCol = std::min(minCol, c), maxCol = std::max(maxCol, c);
        minRow = std::min(minRow, r), maxRow = std::max(maxRow, r);
    }
    // From the box's left edge, above its bottom row, about 20 pixels high.
    EXPECT_GE(minCol, 10);
    EXPECT_LE(minCol, 13);
    EXPECT_LT(maxRow, 40);
    EXPECT_GE(maxRow, 33);
    EXPECT_GE(maxRow - minRow, 11);
    EXPECT_LE(maxRow - minRow, 22);
    EXPECT_GT(maxCol - minCol, 20) << "two wide letters";
}

TEST(Burns, TextIntoTheRasterDirectly)
{
    RGBQUAD red{};
    red.rgbRed = 255;
    struct Case {
        const char* what;
        long x, y;
        const char* text;
        bool drawn;
    };
    const Case cases[] = {
        {"inside", 4, 30, "Ab", true},
        {"partly outside on the left and the top", -6, 8, "Ab", true},
        {"wholly outside", 500, 500, "Ab", false},
        {"empty", 4, 30, "", false},
        {"two lines", 4, 38, "A\nB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CxImage image = white(40, 40);
        const long width = image.DrawString(c.x, c.y, c.text, red, "DejaVu Sans", -14, 400, 0, 0, false);
        const Pixels at = burnt(image, RGB(255, 0, 0));
        EXPECT_EQ(!at.empty(), c.drawn) << picture(at, 40, 40);
        EXPECT_EQ(width > 0, *c.text != 0);
        for (const auto& [col, row] : at) {
            EXPECT_GE(col, c.x);
            EXPECT_LT(row, c.y);
        }
    }
    // Two lines are about twice as high as one.
    CxImage one = white(40, 60), two = white(40, 60);
    one.DrawString(4, 50, "A", red, "DejaVu Sans", -14);
    two.DrawString(4, 50, "A\nA", red, "DejaVu Sans", -14);
    EXPECT_EQ(burnt(two, RGB(255, 0, 0)).size(), 2 * burnt(one, RGB(255, 0, 0)).size());
    // A palette raster takes the nearest colour of its palette.
    CxImage grey;
    ASSERT_TRUE(grey.Create(40, 40, 8));
    EXPECT_GT(grey.DrawString(4, 30, "Ab", red, "DejaVu Sans", -14), 0);
}

TEST(Pictures, EveryPictureIsThereWithItsSize)
{
    MapRun run;
    kvtest::Responder start;
    start.Expect(CZQGeoMapApp::Instructions(), IDOK);
    start.ExpectOpenFile({});
    ASSERT_TRUE(run.Start());
    std::vector<KVImageResource> rows;
    for (const KVImageResource& row : KVImageResources())
        if (row.file.find(ZQGeoMapPictureFolder()) == 0) rows.push_back(row);
    EXPECT_EQ(rows.size(), 14u);
    EXPECT_EQ(KVCheckImageResources(rows), std::vector<std::string>{});
    for (int id : {IDC_ZOOM_IN_CURSOR, IDC_ZOOM_OUT_CURSOR, IDC_MAGNIFIER_CURSOR, IDC_HAND_CURSOR})
        EXPECT_NE(LoadCursor(nullptr, id), nullptr) << id;
    HICON icon = LoadIcon(nullptr, IDR_ZQGEOMAP);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(run.Frame()->GetIcon(TRUE), icon);
    // The strip gives every button of the toolbar its picture.
    CImageList* list = run.Frame()->ToolBar().GetToolBarCtrl().GetImageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetImageCount(), 26);
}

TEST(Pictures, ThePointButtonShowsTheChosenSymbol)
{
    Opened run(40, 30);
    ASSERT_NE(run.view, nullptr);
    CMainFrame* frame = run.Frame();
    // The reset after the load shows the filled square.
    EXPECT_EQ(buttonPicture(frame), expectedPicture(IDB_SYMBOL_FILLED_SQUARE));
    const std::pair<int, UINT> cases[] = {
        {1, IDB_SYMBOL_CIRCLE},        {2, IDB_SYMBOL_SQUARE},        {3, IDB_SYMBOL_ROMB},
        {4, IDB_SYMBOL_FILLED_CIRCLE}, {6, IDB_SYMBOL_FILLED_ROMB},   {7, IDB_SYMBOL_CROSS},
        {8, IDB_SYMBOL_ROTATED_CROSS}, {0, IDB_SYMBOL_FILLED_SQUARE}, {5, IDB_SYMBOL_FILLED_SQUARE},
    };
    std::set<std::vector<std::uint32_t>> distinct;
    for (const auto& [shape, bitmap] : cases) {
        SCOPED_TRACE(shape);
        run.view->SetSymbolButtonImage(shape);
        const std::vector<std::uint32_t> shown = buttonPicture(frame);
        EXPECT_EQ(shown, expectedPicture(bitmap));
        distinct.insert(shown);
        // Some pixels show the bar, some the symbol.
        EXPECT_GT(std::count(shown.begin(), shown.end(), 0u), 0);
        EXPECT_LT(std::count(shown.begin(), shown.end(), 0u), 16 * 16);
    }
    EXPECT_EQ(distinct.size(), 8u) << "eight pictures for the nine shapes";
    // Other values change nothing; the other buttons keep theirs.
    CBitmap before;
    frame->ToolBar().GetToolBarCtrl().GetImageList()->GetImage(kPointButtonImage - 1, before);
    const std::vector<std::uint32_t> last = buttonPicture(frame);
    run.view->SetSymbolButtonImage(9);
    run.view->SetSymbolButtonImage(-1);
    EXPECT_EQ(buttonPicture(frame), last);
    EXPECT_EQ(CZQGeoMapView::SymbolBitmapOf(9), 0u);
}

}  // namespace
