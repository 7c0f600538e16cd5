// The arithmetic of the map on its own: transforms, layout, decimals, message decoding, tools, zooms, stepping
// through locations and cell values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GridMapping.h"

using namespace kvgrid;

// Checks the arithmetic of the map without opening a window: the functions take plain numbers or a
// filled input struct, and the tests compare what comes back with values worked out by hand.
// Mostly a table of rows runs through one function, with the row's text or input printed when it
// fails. The layout tests start from window(), change a few fields, and compare rectangles through
// expectRect(). In a device rectangle the top member holds yBottom and the bottom member yTop, so
// top is normally the larger number. No state passes from one test to the next.
TEST(MapTransforms, WorldToDeviceTruncatesTheProductAndMapsMissingValuesToZero)
{
    struct Row {
        const char* what;
        double v, low, high;
        // origin is the pixel of low, and span the signed pixel distance from there to high. Y
        // rows have a negative span because pixels count downwards while survey Y grows upwards.
        int origin, span, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The product is truncated before origin is added: -0.5 of 100 on a span of 100 gives -0.5,
    // which becomes 0 and so pixel 10, where truncating the sum 9.5 would give 9. In the same way
    // 0.5 on a span of -260 gives -1.3, then -1, then 279. An extent that is empty, reversed or
    // under 1e-18 divides by 1, so 50 in 100..0 with span 2 gives (50 - 100) * 2 + 10 = -90.
    const Row rows[] = {
        {"low edge", 0, 0, 100, 10, 200, 10},
        {"high edge", 100, 0, 100, 10, 200, 210},
        {"middle", 50, 0, 100, 10, 200, 110},
        {"y low edge at yBottom", 0, 0, 100, 280, -260, 280},
        {"y high edge at yTop", 100, 0, 100, 280, -260, 20},
        {"truncation toward zero, not floor", -0.5, 0, 100, 10, 100, 10},
        {"truncation of a negative span", 0.5, 0, 100, 280, -260, 279},
        {"missing 1e30", 1e30, 0, 100, 10, 200, 0},
        {"single-precision 1e20", 1.0000000200408773e20, 0, 100, 10, 200, 0},
        {"double 1e20 is a value (clamped)", 1e20, 0, 100, 10, 200, kDeviceLimit},
        {"far below (clamped)", -1e19, 0, 100, 10, 200, -kDeviceLimit},
        {"not a number", nan, 0, 100, 10, 200, 0},
        {"empty extent divides by 1", 5, 5, 5, 10, 200, 10},
        {"empty extent, beside it", 6, 5, 5, 10, 200, 210},
        {"reversed extent divides by 1", 50, 100, 0, 10, 2, -90},
        {"tiny extent below 1e-18", 1e-19, 0, 1e-19, 0, 100, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(WorldToDevice(r.v, r.low, r.high, r.origin, r.span), r.expected) << r.what;
}

TEST(MapTransforms, DeviceToWorldIsTheInverseAndAZeroSpanCountsAsOne)
{
    EXPECT_DOUBLE_EQ(DeviceToWorld(10, 0, 100, 10, 200), 0);
    EXPECT_DOUBLE_EQ(DeviceToWorld(210, 0, 100, 10, 200), 100);
    EXPECT_DOUBLE_EQ(DeviceToWorld(20, 0, 100, 280, -260), 100);
    // A zero span is replaced by 1, so two pixels past the origin count as two whole extents: (12
    // - 10) / 1 * 100 = 200.
    EXPECT_DOUBLE_EQ(DeviceToWorld(12, 0, 100, 10, 0), 200);
    // Pixel 37 becomes world 13.5, which maps back to a product of 27 and pixel 37. Since the way
    // back truncates, an inverse that came out slightly low would lose one pixel here.
    for (int d : {10, 37, 110, 209}) EXPECT_EQ(WorldToDevice(DeviceToWorld(d, 0, 100, 10, 200), 0, 100, 10, 200), d);
}

TEST(MapDecimals, DigitsForRange)
{
    struct Row {
        double range;
        int digits;
        BOOL exponent;
    };
    // The digits reach the first significant decimal of the range, whatever its sign: 0.05 needs 2
    // and 0.001 needs 3. This goes on down to 1e-5 with 5 digits; from 1e-6 the exponent form with
    // 4 digits takes over. Ranges of 1 and more, and a range of zero, need none.
    const Row rows[] = {{0.05, 2, FALSE},  {0.0000001, 4, TRUE}, {250.0, 0, FALSE}, {1.0, 0, FALSE},
                        {0.5, 1, FALSE},   {0.001, 3, FALSE},    {1e-5, 5, FALSE},  {1e-6, 4, TRUE},
                        {-0.05, 2, FALSE}, {0.0, 0, FALSE},      {-3.0, 0, FALSE}};
    for (const Row& r : rows) {
        // The starting values -7 and 7 occur in no row, so an output that the function leaves
        // unwritten fails the comparison.
        int digits = -7;
        BOOL exponent = 7;
        DigitsForRange(r.range, &digits, &exponent);
        EXPECT_EQ(digits, r.digits) << r.range;
        EXPECT_EQ(exponent, r.exponent) << r.range;
    }
}

namespace {

// A window of 400 by 300 pixels that measures 100 by 75 mm (4 px/mm), margins of 5 mm, the frame 0..1000 by
// 0..500.
MapLayoutInput window(int w = 400, int h = 300)
{
    // The margins are not set here, so they keep the initial values of the struct; the 20 pixels
    // in the expected rectangles are 5 mm at 4 px/mm.
    MapLayoutInput in;
    in.client = {0, 0, w, h};
    in.horzSize = 100;
    in.vertSize = 75;
    in.horzRes = 400;
    in.vertRes = 300;
    in.ready = TRUE;
    in.x0 = 0;
    in.x1 = 1000;
    in.y0 = 0;
    in.y1 = 500;
    return in;
}

// The sides come in RECT order. For a device rectangle that means left, yBottom, right, yTop, so b
// is usually greater than d.
void expectRect(const RECT& r, LONG a, LONG b, LONG c, LONG d, const char* what)
{
    EXPECT_EQ(r.left, a) << what;
    EXPECT_EQ(r.top, b) << what;
    EXPECT_EQ(r.right, c) << what;
    EXPECT_EQ(r.bottom, d) << what;
}

}  // namespace

// Two rectangles are checked for each input: client is the window less margins and legend, and
// device is where the frame lands inside it. Only the proportional and fixed-scale modes make the
// two differ.
TEST(MapLayout, MarginsLegendReserveProportionalAndFixedScale)
{
    struct Row {
        const char* what;
        MapLayoutInput in;
        RECT client, device;  // device: left, yBottom, right, yTop
    };
    std::vector<Row> rows;
    rows.push_back({"margins only", window(), {20, 20, 380, 280}, {20, 280, 380, 20}});
    {
        MapLayoutInput in = window();
        // The initial legendVertical puts the legend at the right: 85 % of 400 is 340, less the
        // margin of 20 gives 320. Cleared below, it leaves the full width and takes height
        // instead: 80 % of 300 is 240, less 20 gives 220.
        in.showLegend = TRUE;
        rows.push_back({"legend at the right: 85 % of the width", in, {20, 20, 320, 280}, {20, 280, 320, 20}});
        in.legendVertical = FALSE;
        rows.push_back({"legend below: 80 % of the height", in, {20, 20, 380, 220}, {20, 220, 380, 20}});
    }
    {
        // Twice as wide as high in a square map: full width, the top comes down to half the height.
        MapLayoutInput in = window(220, 220);
        // 220 pixels over 55 mm are again 4 px/mm, so the margins stay at 20 pixels and the map is
        // 180 by 180.
        in.vertSize = 55;
        in.vertRes = 220;
        in.horzSize = 55;
        in.horzRes = 220;
        in.proportional = TRUE;
        // An extent of 200 by 100 uses the full 180 pixels of width and 90 of height, so yTop is
        // 200 - 90 = 110. With 100 by 200 the width shrinks instead, and right becomes 20 + 90 =
        // 110.
        in.x1 = 200;
        in.y1 = 100;
        rows.push_back({"proportional, wide extent", in, {20, 20, 200, 200}, {20, 200, 200, 110}});
        in.x1 = 100;
        in.y1 = 200;
        rows.push_back({"proportional, tall extent", in, {20, 20, 200, 200}, {20, 200, 110, 20}});
    }
    {
        // 1:10000 at 4 px/mm: a 1000 m wide frame is 400 px wide, 500 m high 200 px; larger than the map.
        MapLayoutInput in = window();
        in.scaleFactor = 1.0f;
        // The fixed scale wins over the proportional switch, which alone would fit the frame into
        // the 360 pixels of width. Measured from the lower left corner, right is 20 + 400 = 420
        // and yTop is 280 - 200 = 80, so device may reach past client.
        in.proportional = TRUE;
        rows.push_back({"fixed scale 1:10000", in, {20, 20, 380, 280}, {20, 280, 420, 80}});
    }
    rows.push_back({"a 50 x 50 window", window(50, 50), {20, 20, 30, 30}, {20, 30, 30, 20}});
    {
        // The margins take more than the window: the proportional step is skipped (it divided by zero).
        MapLayoutInput in = window(30, 30);
        in.proportional = TRUE;
        // 30 - 20 = 10 lies left of the margin at 20. The crossed rectangle is returned as it is,
        // so callers can meet a right side smaller than the left.
        rows.push_back({"margins larger than the window", in, {20, 20, 10, 10}, {20, 10, 10, 20}});
    }
    for (const Row& r : rows) {
        const MapLayout out = ComputeMapLayout(r.in, MapLayout{});
        expectRect(out.client, r.client.left, r.client.top, r.client.right, r.client.bottom, r.what);
        expectRect(out.device, r.device.left, r.device.top, r.device.right, r.device.bottom, r.what);
        // lastClient records the whole window, before margins and legend are taken off.
        expectRect(out.lastClient, r.in.client.left, r.in.client.top, r.in.client.right, r.in.client.bottom, r.what);
    }
}

TEST(MapLayout, PaperUsesTenthsOfMillimetresForTheOffsetsToo)
{
    // A4 at 600 dpi with 6.35 mm unprintable edges: 197 x 284 mm printable, 150 px offsets = 63.5 tenths.
    MapLayoutInput in = window(2097, 2967);
    in.printLayout = TRUE;
    in.hasPrinter = TRUE;
    in.printerHorzSize = 197;
    in.printerVertSize = 284;
    // 150 pixels at 600 dpi are 6.35 mm. Both edges added to the printable size give 1970 + 127 =
    // 2097 tenths across and 2840 + 127 = 2967 down, the paper size expected below.
    in.printerOffsetX = in.printerOffsetY = 150;
    in.printerDpiX = in.printerDpiY = 600;
    in.ready = FALSE;  // paper layout does not wait for the document
    const MapLayout out = ComputeMapLayout(in, MapLayout{});
    EXPECT_EQ(out.paperWidth, 2097);
    EXPECT_EQ(out.paperHeight, 2967);
    // The window has as many pixels as the paper has tenths of a millimetre, so one paper unit is
    // one pixel.
    EXPECT_DOUBLE_EQ(out.paperScale, 1.0);
    // The outline ends at 2095 and 2965, and the unprintable 63.5 comes off both sides: 2095 -
    // 63.5 = 2031.5, truncated to 2031. The margins of 20 pixels then go inside that.
    expectRect(out.client, 63 + 20, 63 + 20, 2031 - 20, 2901 - 20, "paper");
    expectRect(out.paper, 0, 0, 2095, 2965, "paper outline");
    // The fixed scale on paper: ten paper units per millimetre.
    in.scaleFactor = 1.0f;
    // Half the window brings the paper scale to about one half, so a result that left the paper
    // scale out would no longer agree.
    in.client = {0, 0, 2097 / 2, 2967 / 2};
    const MapLayout scaled = ComputeMapLayout(in, MapLayout{});
    EXPECT_NEAR(scaled.scaleX, 10 * scaled.paperScale, 1e-12);
    // At 1:10000 a metre is 0.1 mm on paper, so the frame of 1000 m is 100 mm or 1000 paper units
    // wide, times the paper scale.
    EXPECT_EQ(scaled.device.right - scaled.device.left, static_cast<int>(1000 * 10 * scaled.paperScale * 0.1));
}

// While the view is not ready, the map rectangles come from the previous layout, and only
// lastClient takes the new window.
TEST(MapLayout, AViewNotReadyKeepsThePreviousMap)
{
    MapLayout previous;
    previous.device = {1, 2, 3, 4};
    previous.client = {5, 6, 7, 8};
    MapLayoutInput in = window();
    in.ready = FALSE;
    const MapLayout out = ComputeMapLayout(in, previous);
    expectRect(out.device, 1, 2, 3, 4, "device");
    expectRect(out.client, 5, 6, 7, 8, "client");
    expectRect(out.lastClient, 0, 0, 400, 300, "last client");
}

TEST(MapLayout, ADeviceWithoutPhysicalSizeHasOnePixelAMillimetre)
{
    double x = 0, y = 0;
    // One missing physical size sets both directions to 1, although the vertical pair alone would
    // give 300 / 75 = 4.
    PixelsPerMillimetre(0, 75, 400, 300, &x, &y);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 1.0);
    PixelsPerMillimetre(100, 75, 400, 300, &x, &y);
    EXPECT_EQ(x, 4.0);
    EXPECT_EQ(y, 4.0);
}

TEST(MapMessages, RefreshChannelDataDecodesTheSendersCodes)
{
    struct Row {
        WPARAM w;
        LPARAM l;
        int code;
        BOOL recompute;
    };
    // With w of 1 the code is l itself. With 0 or 2 the code is -1 whatever l holds, and only 2
    // asks for a recomputation.
    const Row rows[] = {{1, 3, 3, FALSE},  {1, 2, 2, FALSE},  {2, -1, -1, TRUE},
                        {0, 0, -1, FALSE}, {0, 5, -1, FALSE}, {2, 0, -1, TRUE}};
    for (const Row& r : rows) {
        int code = 99;
        BOOL recompute = 99;
        DecodeRefreshChannel(r.w, r.l, &code, &recompute);
        EXPECT_EQ(code, r.code) << r.w << "," << r.l;
        EXPECT_EQ(recompute, r.recompute) << r.w << "," << r.l;
    }
}

TEST(MapMessages, TextsFromTheColourDialogAndTheInterpolation)
{
    struct Row {
        const char* text;
        GridText kind;
        int position;  // -1: unchanged
    };
    // Progress needs a number after the percent sign: "Gridding % 45" gives 45, while a number in
    // front of the sign gives Other. START counts anywhere in the text. Only a progress text
    // writes the position.
    const Row rows[] = {
        {nullptr, GridText::Ignored, -1},
        {"ColorScale Apply", GridText::ColorScaleApply, -1},
        {"45 %", GridText::Other, -1},
        {"Gridding % 45", GridText::Progress, 45},
        {"Gridding 45 % done", GridText::Other, -1},
        {"row 3 START at 12", GridText::Start, -1},
        {" START ", GridText::Start, -1},
        {"Interpolating", GridText::Other, -1},
        {"", GridText::Other, -1},
    };
    for (const Row& r : rows) {
        int position = -1;
        EXPECT_EQ(DecodeGridText(r.text, &position), r.kind) << (r.text ? r.text : "(null)");
        EXPECT_EQ(position, r.position) << (r.text ? r.text : "(null)");
    }
}

TEST(MapTools, TransitionsOfTheToolState)
{
    struct Row {
        int tool;
        ToolEvent event;
        int after;
    };
    // Pressing the active click zoom again returns to pointing. KeepClickZoom spares the two click
    // zooms and ends the other tools tried here, whereas DropDown and EndAll end a click zoom too.
    const Row rows[] = {
        {ToolPointing, ToolEvent::ZoomIn, ToolZoomIn},
        {ToolZoomIn, ToolEvent::ZoomIn, ToolPointing},
        {ToolZoomIn, ToolEvent::ZoomOut, ToolZoomOut},
        {ToolZoomOut, ToolEvent::ZoomOut, ToolPointing},
        {ToolMove, ToolEvent::ZoomIn, ToolZoomIn},
        {ToolZoomIn, ToolEvent::KeepClickZoom, ToolZoomIn},
        {ToolZoomOut, ToolEvent::KeepClickZoom, ToolZoomOut},
        {ToolMove, ToolEvent::KeepClickZoom, ToolPointing},
        {ToolZoomBox, ToolEvent::KeepClickZoom, ToolPointing},
        {ToolMove, ToolEvent::DropDown, ToolPointing},
        {ToolZoomIn, ToolEvent::DropDown, ToolPointing},
        {ToolZoomIn, ToolEvent::Pointing, ToolPointing},
        {ToolZoomBox, ToolEvent::ZoomBox, ToolZoomBox},
        {ToolZoomBox, ToolEvent::EndAll, ToolPointing},
        {ToolZoomIn, ToolEvent::EndAll, ToolPointing},
        {ToolPointing, ToolEvent::Move, ToolMove},
        {ToolPointing, ToolEvent::Distance, ToolDistance},
        {ToolDistance, ToolEvent::Finished, ToolPointing},
        {ToolPointing, ToolEvent::ElementPress, ToolElement},
        {ToolElement, ToolEvent::Finished, ToolPointing},
    };
    for (const Row& r : rows) {
        ToolState s;
        s.tool = r.tool;
        // The two flags repeat what the tool already says, so the state passed in has to agree
        // with itself; the result is held to the same rule below.
        s.zoomIn = r.tool == ToolZoomIn;
        s.zoomOut = r.tool == ToolZoomOut;
        const ToolState out = ReduceTool(s, r.event);
        EXPECT_EQ(out.tool, r.after) << r.tool << " " << static_cast<int>(r.event);
        EXPECT_EQ(out.zoomIn, r.after == ToolZoomIn ? TRUE : FALSE);
        EXPECT_EQ(out.zoomOut, r.after == ToolZoomOut ? TRUE : FALSE);
    }
    EXPECT_EQ(ToolButtonImage(ToolZoomBox), 15035u);
    EXPECT_EQ(ToolButtonImage(ToolMove), 15036u);
    // Only the zoom box and the move tool have a picture of their own; the others share the
    // pointing image.
    for (int t : {ToolPointing, ToolDistance, ToolZoomIn, ToolZoomOut, ToolElement})
        EXPECT_EQ(ToolButtonImage(t), 15034u);
}

TEST(MapTools, ClickZoomsHalveAndDoubleTheWindowAroundThePoint)
{
    double x0 = 0, x1 = 100, y0 = 0, y1 = 50;
    // The clicked point becomes the centre. Zooming in turns the width of 100 into 50, so x runs
    // from 20 - 25 = -5 to 45; zooming out makes it 200, from -80 to 120.
    ZoomWindow(x0, x1, y0, y1, 20, 10, true);
    EXPECT_EQ(x0, -5);
    EXPECT_EQ(x1, 45);
    EXPECT_EQ(y0, -2.5);
    EXPECT_EQ(y1, 22.5);
    // ZoomWindow writes the new window into its arguments, so the start has to be set again.
    x0 = 0, x1 = 100, y0 = 0, y1 = 50;
    ZoomWindow(x0, x1, y0, y1, 20, 10, false);
    EXPECT_EQ(x0, -80);
    EXPECT_EQ(x1, 120);
    EXPECT_EQ(y0, -40);
    EXPECT_EQ(y1, 60);
}

TEST(MapTools, ArrowKeysWrapAndStepOverLinesWithoutLocations)
{
    struct Row {
        std::vector<int> counts;
        int line, record;
        bool forward;
        bool moved;
        int toLine, toRecord;
    };
    const Row rows[] = {
        {{3, 0, 2}, 0, 1, true, true, 0, 2},  {{3, 0, 2}, 0, 2, true, true, 2, 0},  // the empty line is stepped over
        {{3, 0, 2}, 2, 1, true, true, 0, 0},  // after the last line the first
        {{3, 0, 2}, 0, 0, false, true, 2, 1},  // before the first line the last
        {{3, 0, 2}, 2, 0, false, true, 0, 2}, {{0, 4, 0}, 1, 3, true, true, 1, 0},  // one line with locations: round it
        {{0, 0}, 0, 0, true, false, 0, 0},    {{}, 0, 0, false, false, 0, 0},
        {{3, 2}, 5, 0, true, true, 0, 0},  // a line index past the end starts over
    };
    for (const Row& r : rows) {
        int line = r.line, record = r.record;
        EXPECT_EQ(StepLocation(r.counts, line, record, r.forward), r.moved);
        EXPECT_EQ(line, r.toLine);
        EXPECT_EQ(record, r.toRecord);
    }
}

TEST(MapCells, TheCellValueIsTheMeanOfItsPresentCorners)
{
    const double m = 1e30, f20 = 1.0000000200408773e20, nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double a, b, c, d, expected;
    };
    // The divisor is the number of corners that have a value: {missing, 2, 3, 4} gives 9 / 3 = 3.
    // Not-a-number and the single-precision 1e20 count as missing, the double 1e20 does not, and
    // four missing corners give 1e30.
    const Row rows[] = {{1, 2, 3, 4, 2.5}, {m, 2, 3, 4, 3},   {1, m, m, 4, 2.5}, {m, m, m, 8, 8},
                        {m, m, m, m, m},   {f20, 2, 2, 2, 2}, {nan, 1, 3, m, 2}, {1e20, 0, 0, 0, 2.5e19}};
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(CellValue(r.a, r.b, r.c, r.d), r.expected);
}
