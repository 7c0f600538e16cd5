/*
 * Exercises the drawing layer by running the same kinds of calls on window, memory, recording,
 * printer and metafile devices and checking what comes out. Results are judged in three ways: by
 * the list of primitives a DC records, by the numbers it reports or converts, and by pixels or
 * text read back from the bitmap, PDF or SVG. One sample drawing is shared by the view and
 * metafile tests, and the pixel tests start from a memory DC with its own filled bitmap. The tests
 * share no state, but the first one needs the pdftotext program on the machine.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "kv/sys/process.h"
#include "kv/testing/responder.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dc.h"
#include "kv/ui/view.h"

namespace {
// A profile-like drawing in tenths of a millimetre that never asks what it draws on.
void drawProfile(CDC* dc)
{
    // In this mode y grows upwards, so everything below the origin has a negative y. The rectangle
    // from (100, -100) to (1500, -900) therefore starts 10 mm right and 10 mm down and is 140 mm
    // by 80 mm.
    dc->SetMapMode(MM_LOMETRIC);
    CPen frame(PS_SOLID, 5, RGB(0, 0, 128));
    CPen dashed(PS_DASH, 0, RGB(200, 0, 0));
    CBrush fill(RGB(230, 240, 255));
    CBrush hatch(HS_DIAGCROSS, RGB(0, 128, 0));
    // The previous pen and brush are kept because the ones made here are locals. They have to be
    // out of the DC before this function returns, as the DC outlives them.
    CPen* oldPen = dc->SelectObject(&frame);
    CBrush* oldBrush = dc->SelectObject(&fill);
    dc->Rectangle(100, -100, 1500, -900);
    dc->SelectObject(&dashed);
    const POINT curve[] = {{150, -800}, {400, -300}, {700, -650}, {1000, -250}, {1400, -500}};
    dc->Polyline(curve, 5);
    dc->SelectObject(&hatch);
    dc->Ellipse(1100, -600, 1300, -800);
    // MoveTo only sets the current position. The primitives that callers can count are the
    // rectangle, polyline, ellipse, line, two TextOut calls and DrawText, seven in all, and a test
    // below relies on that number.
    dc->MoveTo(100, -950);
    dc->LineTo(1500, -950);
    LOGFONT lf;
    // A negative height asks for the character height without internal leading, here 50 units or 5
    // mm.
    lf.lfHeight = -50;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_BASELINE | TA_CENTER);
    dc->TextOut(800, -1000, "Profile L10");
    // Escapement is in tenths of a degree, so 900 turns the text by 90 degrees. The first font was
    // already created from this structure and stays horizontal.
    lf.lfEscapement = 900;
    CFont rotated;
    rotated.CreateFontIndirect(&lf);
    dc->SelectObject(&rotated);
    dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
    dc->TextOut(80, -800, "mGal");
    dc->SelectObject(&font);
    // Top is the larger number, -1050 against -1150, because y grows upwards in this mode.
    CRect box(100, -1050, 1500, -1150);
    dc->DrawText("Line L10 from 1 to 5", &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// Keeps one list of primitives and one resolution per OnDraw call, in call order, so a test can
// tell the devices apart by index.
class ProfileView : public CView {
public:
    std::vector<std::vector<KVDrawOp>> drawings;
    std::vector<int> dpis;
    void OnDraw(CDC* dc) override
    {
        drawings.emplace_back();
        dpis.push_back(dc->GetDeviceCaps(LOGPIXELSX));
        // The DC writes through a pointer to the newest list. Recording has to stop before OnDraw
        // returns, since the next emplace_back may move the lists and leave such a pointer
        // dangling.
        dc->StartRecording(&drawings.back());
        drawProfile(dc);
        dc->StopRecording();
    }
};

// A memory DC drawing on its own bitmap, filled with one colour.
struct Canvas {
    CDC dc;
    CBitmap bmp;
    Canvas(int w, int h, COLORREF fill)
    {
        // The order matters: the bitmap is created from the DC, and it must be selected before the
        // fill, or the colour would not land on it.
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
};

}  // namespace

TEST(Drawing, AViewRecordsTheSamePrimitivesOnScreenInMemoryAndOnPaper)
{
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Profiles", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 520)));
    auto* view = new ProfileView;
    ASSERT_TRUE(view->Create(nullptr, {}, WS_CHILD | WS_VISIBLE, CRect(0, 0, 680, 480), frame, AFX_IDW_PANE_FIRST));
    // The render, the direct OnDraw call and the print below must each draw exactly once and in
    // this order. Index 0 is then the screen, 1 the memory DC and 2 the paper.
    frame->ShowWindow(SW_SHOW);
    // On screen: the view's own paint.
    ASSERT_TRUE(kvtest::RenderToPng(view, kvtest::ArtefactPath("profile-view.png")));
    ASSERT_FALSE(view->drawings.empty());
    // In memory.
    Canvas canvas(640, 480, RGB(255, 255, 255));
    CDC& mem = canvas.dc;
    CBitmap& bmp = canvas.bmp;
    view->OnDraw(&mem);
    // On a PDF page, through the print protocol.
    CPrintInfo info;
    info.m_printer.pdfPath = kvtest::TestPath("profile.pdf");
    info.SetMaxPage(1);
    ASSERT_TRUE(view->PrintTo(info));
    ASSERT_EQ(view->drawings.size(), 3u);
    // A memory DC created without a reference DC follows the screen, so both report the same
    // resolution. Only the printed page differs.
    EXPECT_EQ(view->dpis[0], view->dpis[1]);
    EXPECT_EQ(view->dpis[2], 600);
    const auto& screen = view->drawings[0];
    ASSERT_EQ(screen.size(), 7u);
    // The screen's list is the reference. The size is asserted first so that the element loop
    // cannot run past a shorter list, and equality with the 600 dpi page means the recorded
    // primitives must not vary with the resolution.
    for (std::size_t k = 1; k < 3; ++k) {
        ASSERT_EQ(view->drawings[k].size(), screen.size()) << k;
        for (std::size_t i = 0; i < screen.size(); ++i)
            EXPECT_EQ(view->drawings[k][i], screen[i])
                << k << ": " << view->drawings[k][i].Describe() << " vs " << screen[i].Describe();
    }
    // The memory picture has the frame's pen where the mapping puts the rectangle's corner.
    POINT corner{100, -100};
    // The corner is converted in the mode the drawing used, then the DC goes back to pixels. At 96
    // dpi, 10 mm is about 38 pixels. The sample lies one pixel further in, where the 0.5 mm pen
    // still covers it.
    mem.SetMapMode(MM_LOMETRIC);
    mem.LPtoDP(&corner);
    mem.SetMapMode(MM_TEXT);
    EXPECT_EQ(bmp.GetPixel(corner.x + 1, corner.y + 1), RGB(0, 0, 128));
    // Finding whole phrases in the extracted text shows that the PDF carries real characters
    // rather than mere outlines.
    const std::string text = kvtest::RunProgram({"pdftotext", info.m_printer.pdfPath, "-"}).output;
    EXPECT_NE(text.find("Profile L10"), std::string::npos) << text;
    EXPECT_NE(text.find("Line L10 from 1 to 5"), std::string::npos) << text;
    frame->DestroyWindow();
}

TEST(Drawing, DeviceCapabilitiesDifferTruthfully)
{
    CDC screen, printer, recording;
    screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    KVPrinterSetup a4;
    a4.pdfPath = kvtest::TestPath("caps.pdf");
    ASSERT_TRUE(printer.CreatePrinterDC(a4));
    recording.CreateRecording(300, 200, 144);
    EXPECT_EQ(screen.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(printer.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
    // A4 at 600 dpi: 4961 × 7016 pixels of paper, with the unprintable edge at each side.
    EXPECT_NEAR(printer.GetDeviceCaps(PHYSICALWIDTH), 4961, 4);
    EXPECT_NEAR(printer.GetDeviceCaps(PHYSICALHEIGHT), 7016, 4);
    // At 600 dpi, 150 pixels is a quarter of an inch.
    EXPECT_NEAR(printer.GetDeviceCaps(PHYSICALOFFSETX), 150, 2);
    EXPECT_EQ(printer.GetDeviceCaps(HORZRES),
              printer.GetDeviceCaps(PHYSICALWIDTH) - 2 * printer.GetDeviceCaps(PHYSICALOFFSETX));
    // The printable width is about 4961 - 2 × 150 = 4661 pixels, which at 600 dpi is 7.77 inches
    // or 197 mm, not the 210 mm of the sheet.
    EXPECT_NEAR(printer.GetDeviceCaps(HORZSIZE), 197, 1);
    EXPECT_EQ(recording.GetDeviceCaps(HORZRES), 300);
    EXPECT_EQ(recording.GetDeviceCaps(LOGPIXELSY), 144);
    // A screen has no sheet of paper, so the physical size is zero.
    EXPECT_EQ(screen.GetDeviceCaps(PHYSICALWIDTH), 0);
}

TEST(Drawing, MappingModesPlaceLogicalUnits)
{
    CDC dc;
    // At 100 dpi an inch is 100 pixels, so the inputs below come out as whole pixels and x can be
    // converted back without rounding loss. For example, 1440 twips are one inch, hence 100.
    dc.CreateRecording(1000, 1000, 100);
    struct Case {
        int mode;
        POINT in;
        POINT out;
    } cases[] = {
        {MM_TEXT, {10, 20}, {10, 20}},
        {MM_LOMETRIC, {254, -254}, {100, 100}},  // one inch right and down
        {MM_HIENGLISH, {1000, -500}, {100, 50}},
        {MM_TWIPS, {1440, -720}, {100, 50}},
    };
    for (const auto& c : cases) {
        dc.SetMapMode(c.mode);
        POINT p = c.in;
        dc.LPtoDP(&p);
        EXPECT_EQ(p.x, c.out.x) << c.mode;
        EXPECT_EQ(p.y, c.out.y) << c.mode;
        dc.DPtoLP(&p);
        EXPECT_EQ(p.x, c.in.x) << c.mode;
    }
    // Anisotropic: a window of 0..2000 × 0..100 on a viewport of 400 × -200 pixels from (50, 250).
    dc.SetMapMode(MM_ANISOTROPIC);
    // The mode is set first because the fixed modes ignore changes to the extents.
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(2000, 100);
    dc.SetViewportOrg(50, 250);
    dc.SetViewportExt(400, -200);
    // x is 50 + 1000 × 400 / 2000 = 250 and y is 250 + 50 × -200 / 100 = 150. The negative
    // viewport height turns the y axis upwards, as a plot needs.
    POINT p{1000, 50};
    dc.LPtoDP(&p);
    EXPECT_EQ(p.x, 250);
    EXPECT_EQ(p.y, 150);
    // Isotropic keeps units square: the smaller scale wins.
    dc.SetMapMode(MM_ISOTROPIC);
    // The window extent goes first because the viewport is fitted to it. The scales would be 400 /
    // 100 = 4 and 200 / 100 = 2, so the width is cut to 200 to match the 2.
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(400, 200);
    EXPECT_EQ(dc.GetViewportExt(), CSize(200, 200));
}

TEST(Drawing, RasterOperationsOnImages)
{
    Canvas canvas(40, 40, RGB(10, 100, 200));
    CDC& dc = canvas.dc;
    CBitmap& bmp = canvas.bmp;
    std::vector<COLORREF> before;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) before.push_back(bmp.GetPixel(x, y));
    // Compares the whole bitmap with the snapshot, which was stored row by row, so pixel (x, y)
    // sits at y * 40 + x.
    auto same = [&] {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (bmp.GetPixel(x, y) != before[size_t(y * 40 + x)]) return false;
        return true;
    };
    // A rubber band drawn twice with XOR (white pen), NOT-XOR (black pen) or NOT leaves nothing behind.
    for (int rop : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
        // Each pen is chosen so that its operation inverts the destination: XOR with white, or
        // NOT-XOR with black. The background (10, 100, 200) becomes (245, 155, 55) and the second
        // pass brings it back. R2_NOT ignores the pen colour.
        CPen pen(PS_SOLID, 0, rop == R2_NOTXORPEN ? RGB(0, 0, 0) : RGB(255, 255, 255));
        dc.SelectObject(&pen);
        // Without a brush only the outline is drawn, as for a rubber band.
        dc.SelectStockObject(NULL_BRUSH);
        dc.SetROP2(rop);
        for (int k = 0; k < 2; ++k) {
            dc.Rectangle(5, 5, 30, 25);
            dc.MoveTo(0, 39);
            dc.LineTo(39, 0);
        }
        EXPECT_TRUE(same()) << rop;
        // An odd number of passes has to show. Without this check, the test would also pass if
        // nothing were drawn at all. The next rectangle undoes it, so the following operation
        // starts from the original picture.
        dc.Rectangle(5, 5, 30, 25);
        EXPECT_FALSE(same()) << rop;
        dc.Rectangle(5, 5, 30, 25);
        dc.SetROP2(R2_COPYPEN);
        // The cast picks the pen overload. The loop's pen is destroyed at the end of this pass, so
        // it is taken out of the DC while it still exists.
        dc.SelectObject(static_cast<CPen*>(nullptr));
    }
    // SRCAND keeps the destination under white and darkens it under a colour (layer transparency).
    Canvas layer(40, 40, RGB(255, 255, 255));
    layer.dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    // ANDing with white (255, 255, 255) changes nothing. ANDing (10, 100, 200) with red (255, 0,
    // 0) leaves (10, 0, 0).
    dc.BitBlt(0, 0, 40, 40, &layer.dc, 0, 0, SRCAND);
    EXPECT_EQ(bmp.GetPixel(20, 20), RGB(10, 100, 200));
    EXPECT_EQ(bmp.GetPixel(5, 5), RGB(10, 0, 0));
    // HALFTONE stretching averages; COLORONCOLOR picks pixels.
    Canvas chess(2, 2, RGB(0, 0, 0));
    CDC& small = chess.dc;
    small.SetPixel(0, 0, RGB(0, 0, 0));
    small.SetPixel(1, 1, RGB(0, 0, 0));
    small.SetPixel(1, 0, RGB(255, 255, 255));
    small.SetPixel(0, 1, RGB(255, 255, 255));
    dc.SetStretchBltMode(HALFTONE);
    // Two black and two white pixels shrink to one. An average lies near 127, while picking a
    // single pixel would give 0 or 255, so the wide limits still separate the two modes.
    dc.StretchBlt(0, 0, 1, 1, &small, 0, 0, 2, 2, SRCCOPY);
    const int grey = GetRValue(bmp.GetPixel(0, 0));
    EXPECT_GT(grey, 60);
    EXPECT_LT(grey, 200);
    dc.SetStretchBltMode(COLORONCOLOR);
    // Each source pixel becomes a 4 × 4 block. Pixel (1, 1) comes from the black source pixel (0,
    // 0), and (6, 1) from the white one at (1, 0).
    dc.StretchBlt(0, 0, 8, 8, &small, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(bmp.GetPixel(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(bmp.GetPixel(6, 1), RGB(255, 255, 255));
}

// Shapes one after another in a batch, as a plot draws its points: each call still draws with the pen, brush,
// raster operation and clip of the moment, whatever the one before left on the painter.
TEST(Drawing, ShapesInABatchFollowEveryChangeOfState)
{
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    Canvas canvas(60, 60, white);
    CDC& dc = canvas.dc;
    CBitmap& bmp = canvas.bmp;
    // The pixel checks below run before the batch ends, so shapes have to reach the bitmap as they
    // are drawn, not only at KVEndBatch.
    dc.KVBeginBatch();
    CPen pen(PS_SOLID, 1, red);
    CBrush brush(red);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.MoveTo(0, 2);
    dc.LineTo(60, 2);
    EXPECT_EQ(bmp.GetPixel(30, 2), red);
    // The same pen and brush objects made again while selected.
    pen.CreatePen(PS_SOLID, 1, blue);
    brush.DeleteObject();
    brush.CreateSolidBrush(blue);
    dc.MoveTo(0, 4);
    dc.LineTo(60, 4);
    dc.Rectangle(2, 6, 12, 16);
    dc.Ellipse(14, 6, 24, 16);
    EXPECT_EQ(bmp.GetPixel(30, 4), blue);
    EXPECT_EQ(bmp.GetPixel(7, 11), blue);
    EXPECT_EQ(bmp.GetPixel(19, 11), blue);
    // XOR twice leaves nothing, then the copy mode draws again with the same pen.
    dc.SetROP2(R2_XORPEN);
    // Blue XORed onto white gives (255, 255, 0), and the second pass turns it back to white, for
    // the line and for the filled rectangle alike.
    for (int k = 0; k < 2; ++k) {
        dc.MoveTo(0, 20);
        dc.LineTo(60, 20);
        dc.Rectangle(30, 6, 40, 16);
    }
    EXPECT_EQ(bmp.GetPixel(30, 20), white);
    EXPECT_EQ(bmp.GetPixel(35, 11), white);
    dc.SetROP2(R2_COPYPEN);
    dc.MoveTo(0, 22);
    dc.LineTo(60, 22);
    EXPECT_EQ(bmp.GetPixel(30, 22), blue);
    // A clip set between two shapes holds for the second, and lifting it frees the third.
    dc.IntersectClipRect(0, 24, 30, 60);
    dc.MoveTo(0, 26);
    dc.LineTo(60, 26);
    dc.Ellipse(40, 30, 50, 40);
    EXPECT_EQ(bmp.GetPixel(10, 26), blue);
    EXPECT_EQ(bmp.GetPixel(45, 26), white);
    EXPECT_EQ(bmp.GetPixel(45, 35), white);
    dc.SelectClipRgn(nullptr);
    dc.Ellipse(40, 30, 50, 40);
    EXPECT_EQ(bmp.GetPixel(45, 35), blue);
    // A text clipped to its rectangle leaves no clip behind for the line after it.
    CRect box(0, 42, 10, 50);
    // Without DT_NOCLIP the text is cut to its 10-pixel box. If that clip stayed on, the line
    // below would be missing at x 50.
    dc.DrawText("WWWW", &box, DT_SINGLELINE);
    dc.MoveTo(0, 55);
    dc.LineTo(60, 55);
    EXPECT_EQ(bmp.GetPixel(50, 55), blue);
    dc.KVEndBatch();
}

// Filled ellipses and rectangles on an image cover exactly the pixels of their filled outline path (the
// ellipse smoothed, the rectangle not), with the pen's outline drawn over them.
TEST(Drawing, FilledShapesCoverThePixelsOfTheirOutlinePath)
{
    // One shape size with its pen. The list includes shapes no larger than the pen is wide, such
    // as 1 × 1 with a pen of 1, where the outline has no inner area left.
    struct Case {
        int width, height, penWidth, penStyle;
        bool hollow = false;  // the null brush
    };
    const Case cases[] = {{4, 4, 1, PS_INSIDEFRAME}, {5, 5, 1, PS_SOLID},  {2, 2, 1, PS_SOLID},
                          {9, 6, 1, PS_SOLID},       {7, 11, 3, PS_SOLID}, {8, 8, 1, PS_NULL},
                          {1, 1, 1, PS_SOLID},       {13, 3, 2, PS_SOLID}, {6, 6, 1, PS_SOLID, true},
                          {9, 5, 2, PS_SOLID, true}};
    // The same two colours are written out again as QColor values in the reference picture below
    // and have to be changed together.
    const COLORREF ink = RGB(20, 120, 220), fill = RGB(200, 40, 10);
    for (const Case& c : cases)
        for (bool ellipse : {true, false}) {
            Canvas canvas(40, 40, RGB(255, 255, 255));
            CPen pen(c.penStyle, c.penWidth, ink);
            CBrush brush(fill);
            canvas.dc.SelectObject(&pen);
            if (c.hollow)
                canvas.dc.SelectStockObject(NULL_BRUSH);
            else
                canvas.dc.SelectObject(&brush);
            canvas.dc.KVBeginBatch();
            for (int k = 0; k < 3; ++k) {  // a few in a row, at whole and odd positions
                // The shapes start at (3, 5), (15, 8) and (27, 11). The widest case, 13, ends
                // exactly at the right edge of the 40-pixel canvas, so wider cases need a larger
                // one.
                const int x = 3 + 12 * k, y = 5 + 3 * k;
                if (ellipse)
                    canvas.dc.Ellipse(x, y, x + c.width, y + c.height);
                else
                    canvas.dc.Rectangle(x, y, x + c.width, y + c.height);
            }
            canvas.dc.KVEndBatch();

            // The expected picture is painted directly with Qt, so it does not depend on the code
            // under test.
            QImage want(40, 40, QImage::Format_RGB32);
            want.fill(Qt::white);
            QPainter p(&want);
            for (int k = 0; k < 3; ++k) {
                const int x = 3 + 12 * k, y = 5 + 3 * k;
                const QRectF area(x, y, c.width, c.height);
                QPainterPath path;
                p.setRenderHint(QPainter::Antialiasing, ellipse);
                ellipse ? path.addEllipse(area) : path.addRect(area);
                // The fill covers the full box and goes down before the outline. With smoothed
                // edges the order affects the blended colours, so swapping the two would change
                // pixels.
                if (!c.hollow) p.fillPath(path, QColor(200, 40, 10));
                // A null pen leaves the fill alone, still over the full box.
                if (c.penStyle == PS_NULL) continue;
                const double w = c.penWidth;
                QPen outline(QColor(20, 120, 220), w, Qt::SolidLine, w > 1 ? Qt::RoundCap : Qt::FlatCap, Qt::RoundJoin);
                p.setPen(outline);
                p.setBrush(Qt::NoBrush);
                // The pen straddles its path, so the path is moved in by half the pen width to
                // keep the stroke inside the box. A 7 × 11 shape with a pen of 3 is stroked along
                // a 4 × 8 path starting 1.5 pixels in, and the ink again reaches 7 × 11.
                const QRectF inside(x + w / 2, y + w / 2, c.width - w, c.height - w);
                ellipse ? p.drawEllipse(inside) : p.drawRect(inside);
            }
            // The painter is finished before the image's pixels are read.
            p.end();
            int differing = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    const QRgb q = want.pixel(x, y);
                    // Adds one for each pixel that is not exactly equal. There is no tolerance,
                    // even for smoothed edges.
                    differing += canvas.bmp.GetPixel(x, y) != RGB(qRed(q), qGreen(q), qBlue(q));
                }
            EXPECT_EQ(differing, 0) << (ellipse ? "ellipse " : "rectangle ") << c.width << "x" << c.height << " pen "
                                    << c.penWidth;
        }
}

TEST(Drawing, TextExtentsAlignmentAndClipping)
{
    Canvas canvas(200, 100, RGB(255, 255, 255));
    CDC& dc = canvas.dc;
    CBitmap& bmp = canvas.bmp;
    LOGFONT lf;
    lf.lfHeight = -20;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Courier New");
    CFont mono;
    mono.CreateFontIndirect(&lf);
    dc.SelectObject(&mono);
    const CSize one = dc.GetTextExtent("W"), ten = dc.GetTextExtent("WWWWWWWWWW");
    // In a fixed-width font ten letters take ten times the width of one, with two pixels allowed
    // for rounding.
    EXPECT_NEAR(ten.cx, 10 * one.cx, 2);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // DT_CALCRECT measures without drawing.
    CRect r(0, 0, 60, 0);
    const int h = dc.DrawText("one two three four", &r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GT(h, one.cy);
    EXPECT_LE(r.Width(), 60);
    // This also guarantees a white canvas for the scan below, where every other colour is taken as
    // ink from the clipped text.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(bmp.GetPixel(x, y), RGB(255, 255, 255));
    // Clipped text leaves the area outside the clip untouched.
    dc.IntersectClipRect(0, 0, 100, 100);
    dc.SetTextAlign(TA_RIGHT | TA_TOP);
    // Right alignment makes the text end at x 150, so it runs across the clip edge at 100. It
    // would leave ink on both sides if the clip were ignored.
    dc.TextOut(150, 10, "WWWWWW");
    bool inkRight = false, inkLeft = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            if (bmp.GetPixel(x, y) == RGB(255, 255, 255)) continue;
            (x >= 100 ? inkRight : inkLeft) = true;
        }
    EXPECT_TRUE(inkLeft);
    EXPECT_FALSE(inkRight);
    RECT clip;
    dc.GetClipBox(&clip);
    EXPECT_EQ(CRect(clip), CRect(0, 0, 100, 100));
}

TEST(Drawing, MetafilesBecomeSvg)
{
    CMetaFileDC meta;
    // Metafile bounds are in hundredths of a millimetre, so 5080 is 50.8 mm.
    CRect bounds(0, 0, 5080, 2540);  // 2 × 1 inches
    ASSERT_TRUE(meta.CreateEnhanced(nullptr, nullptr, &bounds, "profile"));
    EXPECT_EQ(meta.GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
    std::vector<KVDrawOp> ops;
    meta.StartRecording(&ops);
    drawProfile(&meta);
    // The metafile is closed before its SVG text is read, and the second one before its file is
    // read.
    ASSERT_TRUE(meta.CloseEnhanced());
    const std::string svg = meta.SvgText();
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // This label is placed 80 mm right and 100 mm down, beyond the 50.8 × 25.4 mm bounds, so it
    // has to be in the SVG even where the bounds do not reach it.
    EXPECT_NE(svg.find("Profile L10"), std::string::npos);
    EXPECT_FALSE(ops.empty());
    const std::string path = kvtest::TestPath("plot.svg");
    // With a file name the SVG goes to disk, whereas the metafile above had none and was read from
    // memory.
    CMetaFileDC file;
    ASSERT_TRUE(file.CreateEnhanced(nullptr, path.c_str(), &bounds, nullptr));
    drawProfile(&file);
    EXPECT_TRUE(file.CloseEnhanced());
    EXPECT_NE(kvtest::ReadBytes(path).find("Line L10 from 1 to 5"), std::string::npos);
}

TEST(Drawing, ImagesSaveByExtensionAndRefuseUnknownFormats)
{
    Canvas canvas(8, 8, RGB(1, 2, 3));
    CBitmap& bmp = canvas.bmp;
    for (const char* ext : {"png", "bmp", "jpg", "tif"}) {
        const std::string path = kvtest::TestPath(std::string("img.") + ext);
        std::string error;
        EXPECT_TRUE(bmp.Save(path, &error)) << ext << ": " << error;
        CBitmap back;
        EXPECT_TRUE(back.LoadFile(path)) << ext;
        // Only the size is compared, because JPEG is lossy and need not return the exact colours.
        EXPECT_EQ(back.GetSize(), CSize(8, 8));
    }
    std::string error;
    // An unknown extension must fail and also say why, so callers can show the message.
    EXPECT_FALSE(bmp.Save(kvtest::TestPath("img.xyz"), &error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos);
}

namespace {
// Fills its page red and, clipped to the middle of the page, blue.
class ClipView : public CView {
public:
    void OnDraw(CDC* dc) override
    {
        const int w = dc->GetDeviceCaps(HORZRES), h = dc->GetDeviceCaps(VERTRES);
        dc->FillSolidRect(0, 0, w, h, RGB(255, 0, 0));
        // The clip is bracketed by save and restore so that it does not stay on the DC after the
        // page is drawn.
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(w / 4, h / 4, 3 * w / 4, 3 * h / 4);
        dc->FillSolidRect(0, 0, w, h, RGB(0, 0, 255));
        dc->RestoreDC(saved);
    }
};
}  // namespace

TEST(Drawing, APreviewPageClipsWhereThePrintedPageDoes)
{
    // The pages are drawn without the view's window.
    ClipView view;
    // The view is a local variable, so it must not delete itself.
    view.m_bAutoDelete = false;
    CPrintInfo info;
    info.m_printer.pdfPath = kvtest::TestPath("clip.pdf");
    KVPrintPreview preview;
    ASSERT_TRUE(view.Preview(info, preview, 96));
    ASSERT_EQ(preview.pages.size(), 1u);
    const CBitmap& page = *preview.pages.front();
    const CSize s = page.GetSize();
    // The page at the preview's scale: blue over the middle half only.
    EXPECT_EQ(page.GetPixel(s.cx / 2, s.cy / 2), RGB(0, 0, 255));
    // On a drawing area 800 pixels wide, blue would cover 200 to 599. The samples at one eighth
    // and seven eighths, 100 and 700, lie well clear of those edges, so rounding in the preview's
    // scale cannot tip them.
    EXPECT_EQ(page.GetPixel(s.cx / 8, s.cy / 2), RGB(255, 0, 0));
    EXPECT_EQ(page.GetPixel(s.cx * 7 / 8, s.cy / 2), RGB(255, 0, 0));
    EXPECT_EQ(page.GetPixel(s.cx / 2, s.cy * 7 / 8), RGB(255, 0, 0));
}
