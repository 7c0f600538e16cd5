/*
 * Computes where the map lies in the window or on paper, converts between world and device
 * coordinates, and turns user actions and message parameters into new state. The functions keep no
 * state of their own: callers pass in the previous layout, location or tool and store the result.
 * ComputeMapLayout works from the outside in, from paper or window through legend and margins to
 * the map rectangle, whose edges can then serve as origin and span for the transforms.
 */
#include "GridMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kvgrid {

namespace {

// A paper size no larger than this in magnitude is no paper: the scale is 1.
constexpr double kNoPaper = 1e-8;

// NaN is caught before the clamp, and the clamp comes before the cast, because converting NaN or
// an out-of-range double to int is undefined.
int clampDevice(double v)
{
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -double(kDeviceLimit), double(kDeviceLimit)));
}

}  // namespace

int WorldToDevice(double v, double low, double high, int origin, int span)
{
    double range = high - low;
    if (range < 1e-18) range = 1.0;
    // The 0 for a missing value is also a valid coordinate, so a caller that must tell them apart
    // has to test the value itself.
    if (v >= kFloat1e20 || std::isnan(v)) return 0;
    const double offset = std::trunc(span * (v - low) / range);
    return clampDevice(origin + offset);
}

double DeviceToWorld(int d, double low, double high, int origin, int span)
{
    const double s = span == 0 ? 1.0 : double(span);
    return low + (high - low) * (double(d) - origin) / s;
}

void DigitsForRange(double range, int* digits, BOOL* exponent)
{
    *exponent = FALSE;
    const double r = std::fabs(range);
    if (!(r > 0) || r > 1.0 || std::isnan(range)) {
        *digits = 0;
        return;
    }
    *digits = static_cast<int>(std::ceil(std::fabs(std::log10(r))));
    // A range of 0.05 has a log10 of about -1.3 and gets 2 decimals; 3e-7 would need 7, so it
    // switches to exponent notation.
    if (*digits > 5) {
        *exponent = TRUE;
        *digits = 4;
    }
}

void PixelsPerMillimetre(int horzSize, int vertSize, int horzRes, int vertRes, double* x, double* y)
{
    *x = 1.0;
    *y = 1.0;
    if (horzSize != 0 && vertSize != 0) {
        *x = double(horzRes) / horzSize;
        *y = double(vertRes) / vertSize;
    }
}

MapLayout ComputeMapLayout(const MapLayoutInput& in, const MapLayout& previous)
{
    // Starting from the previous layout lets the early return for a view that is not ready change
    // nothing but lastClient.
    MapLayout out = previous;
    out.lastClient = in.client;
    const int clientW = in.client.right - in.client.left, clientH = in.client.bottom - in.client.top;
    if (in.printLayout) {
        // The printer's offsets are pixels: in tenths of a millimetre they join its size.
        const double offX = in.hasPrinter && in.printerDpiX ? in.printerOffsetX * 254.0 / in.printerDpiX : 0;
        const double offY = in.hasPrinter && in.printerDpiY ? in.printerOffsetY * 254.0 / in.printerDpiY : 0;
        const double sizeX = in.hasPrinter ? 10.0 * in.printerHorzSize : 2100.0;
        const double sizeY = in.hasPrinter ? 10.0 * in.printerVertSize : 2970.0;
        // The offset is added on both sides: a 200 mm printable width with an offset of 100 pixels
        // at 600 dpi gives 2000 + 2 * 42.33, so 2085 tenths of a millimetre.
        out.paperWidth = static_cast<int>(std::lround(sizeX + 2 * offX));
        out.paperHeight = static_cast<int>(std::lround(sizeY + 2 * offY));
        const double sx = std::abs(out.paperWidth) > kNoPaper ? double(clientW) / out.paperWidth : 1.0;
        const double sy = std::abs(out.paperHeight) > kNoPaper ? double(clientH) / out.paperHeight : 1.0;
        // The smaller ratio makes the whole sheet fit the window: 800 x 1000 pixels for 2100 x
        // 2970 gives min(0.381, 0.337).
        const double s = sx <= sy ? sx : sy;
        out.paperScale = s;
        out.client = {clampDevice(std::trunc(offX * s)), clampDevice(std::trunc(offY * s)),
                      clampDevice(std::trunc((offX + sizeX) * s)) - 2, clampDevice(std::trunc((offY + sizeY) * s)) - 2};
        out.paper = {0, 0, clampDevice(std::trunc(out.paperWidth * s - 2.0)),
                     clampDevice(std::trunc(out.paperHeight * s - 2.0))};
    } else {
        if (!in.ready) return out;
        out.client = in.client;
    }
    // area keeps the full rectangle; the legend and margins below shrink client alone.
    out.area = out.client;
    PixelsPerMillimetre(in.horzSize, in.vertSize, in.horzRes, in.vertRes, &out.scaleX, &out.scaleY);
    if (in.showLegend) {
        const int w = out.area.right - out.area.left, h = out.area.bottom - out.area.top;
        if (in.legendVertical)
            out.client = {0, 0, static_cast<int>(w * double(0.85f)), h};
        else
            out.client = {0, 0, w, static_cast<int>(h * 0.8)};
    }
    // Margins are stored bottom, left, right, top, hence the indices 1, 3, 2, 0. At 3.78 pixels
    // per millimetre a margin of 5 takes 18 pixels.
    out.client.left += clampDevice(std::trunc(in.margins[1] * out.scaleX));
    out.client.top += clampDevice(std::trunc(in.margins[3] * out.scaleY));
    out.client.right -= clampDevice(std::trunc(in.margins[2] * out.scaleX));
    out.client.bottom -= clampDevice(std::trunc(in.margins[0] * out.scaleY));
    // The map rectangle in the order left, yBottom, right, yTop: RECT's top holds yBottom, its bottom yTop.
    RECT& d = out.device;
    d = {out.client.left, out.client.bottom, out.client.right, out.client.top};
    LONG& yBottom = d.top;
    LONG& yTop = d.bottom;
    const double dx = in.x1 - in.x0, dy = in.y1 - in.y0;
    // A fixed scale takes precedence over the proportional view. The left and bottom edges stay
    // put while right and top follow from the scale, even past the margins. With factor 1
    // (1:10000) and 4 pixels per millimetre, 1000 world units span 400 pixels, which is 100 mm.
    if (in.scaleFactor != 0) {
        if (in.printLayout) {
            // Paper units are tenths of a millimetre: a paper millimetre is ten of them on the scaled paper.
            out.scaleX = 10.0 * out.paperScale;
            out.scaleY = 10.0 * out.paperScale;
        }
        const double f = in.scaleFactor;
        d.right = clampDevice(d.left - std::trunc(dx * f * out.scaleX * -0.1));
        yTop = clampDevice(yBottom - std::trunc((in.y0 - in.y1) * f * out.scaleY * -0.1));
    } else if (in.proportional) {
        const double w = double(d.right) - d.left, h = double(yBottom) - yTop;
        if (w > 0 && h > 0) {
            // The axis with more world units per pixel keeps its full length and the other is
            // shortened. For a 1000 x 1000 frame in 800 x 600 pixels, 1.25 <= 1.67, so the width
            // becomes 600.
            if (dx / w <= dy / h) {
                if (dy != 0) d.right = clampDevice(std::trunc(h * dx / dy + d.left));
            } else if (dx != 0) {
                yTop = clampDevice(std::trunc(yBottom - w * dy / dx));
            }
        }
    }
    return out;
}

void ZoomWindow(double& x0, double& x1, double& y0, double& y1, double wx, double wy, bool in)
{
    const double k = in ? 0.25 : 1.0;
    // Both half-widths are taken before the limits are overwritten. From 0..100 at 30, zooming in
    // gives 5..55 and zooming out -70..130.
    const double qx = k * (x1 - x0), qy = k * (y1 - y0);
    x0 = wx - qx;
    x1 = wx + qx;
    y0 = wy - qy;
    y1 = wy + qy;
}

bool StepLocation(const std::vector<int>& counts, int& line, int& record, bool forward)
{
    const int n = static_cast<int>(counts.size());
    // This check also covers an empty list, and it guarantees that the modulo and the two skipping
    // loops below are valid and end.
    if (std::none_of(counts.begin(), counts.end(), [](int c) { return c > 0; })) return false;
    int l = line, r = record;
    if (l < 0 || l >= n) {
        // An invalid line is placed just before the first location or just after the last in
        // wrapping order, so the step lands on that first or last location.
        l = forward ? n - 1 : 0;
        r = forward ? counts[static_cast<std::size_t>(l)] : 0;
    }
    if (forward) {
        ++r;
        if (r >= counts[static_cast<std::size_t>(l)]) {
            do l = (l + 1) % n;
            while (counts[static_cast<std::size_t>(l)] <= 0);
            r = 0;
        }
    } else {
        --r;
        if (r < 0 || r >= counts[static_cast<std::size_t>(l)]) {
            do l = (l + n - 1) % n;
            while (counts[static_cast<std::size_t>(l)] <= 0);
            r = counts[static_cast<std::size_t>(l)] - 1;
        }
    }
    line = l;
    record = r;
    return true;
}

double CellValue(double a, double b, double c, double d)
{
    double sum = 0;
    int n = 0;
    for (double v : {a, b, c, d})
        if (v < kFloat1e20) {
            sum += v;
            ++n;
        }
    return n ? sum / n : a;
}

ToolState ReduceTool(ToolState s, ToolEvent e)
{
    // The result starts as pointing with both flags off; the old state matters just to the
    // click-zoom events, which toggle or keep the tool.
    ToolState out;
    switch (e) {
    case ToolEvent::Pointing:
    case ToolEvent::DropDown:
    case ToolEvent::EndAll:
    case ToolEvent::Finished: out.tool = ToolPointing; break;
    case ToolEvent::ZoomBox: out.tool = ToolZoomBox; break;
    case ToolEvent::Move: out.tool = ToolMove; break;
    case ToolEvent::Distance: out.tool = ToolDistance; break;
    case ToolEvent::ElementPress: out.tool = ToolElement; break;
    case ToolEvent::ZoomIn: out.tool = s.tool == ToolZoomIn ? ToolPointing : ToolZoomIn; break;
    case ToolEvent::ZoomOut: out.tool = s.tool == ToolZoomOut ? ToolPointing : ToolZoomOut; break;
    case ToolEvent::KeepClickZoom:
        out.tool = s.tool == ToolZoomIn || s.tool == ToolZoomOut ? s.tool : int(ToolPointing);
        break;
    }
    out.zoomIn = out.tool == ToolZoomIn;
    out.zoomOut = out.tool == ToolZoomOut;
    return out;
}

UINT ToolButtonImage(int tool)
{
    // These numbers must match IDB_GRID_ZOOM_BOX, IDB_GRID_MOVE and IDB_GRID_POINTING in
    // GridIds.h.
    return tool == ToolZoomBox ? 15035 : tool == ToolMove ? 15036 : 15034;
}

void DecodeRefreshChannel(WPARAM wParam, LPARAM lParam, int* code, BOOL* recompute)
{
    *code = -1;
    *recompute = FALSE;
    // A code of 0 cannot be sent: wParam 2 with lParam 0 asks for a recompute with the code still
    // -1.
    if (wParam != 0) {
        if (lParam != 0) *code = static_cast<int>(lParam);
        if (wParam == 2) *recompute = TRUE;
    }
}

GridText DecodeGridText(const char* text, int* position)
{
    if (!text) return GridText::Ignored;
    if (std::strstr(text, "ColorScale Apply")) return GridText::ColorScaleApply;
    if (std::strstr(text, " %")) {
        char a[256], b[256];
        int value = 0;
        // "Grid done 40 %" yields 40. The widths leave room for the terminator in each buffer, and
        // the local value keeps *position untouched when the read fails.
        if (std::sscanf(text, "%255s%255s%d", a, b, &value) == 3) {
            *position = value;
            return GridText::Progress;
        }
        return GridText::Other;
    }
    if (std::strstr(text, " START ")) return GridText::Start;
    return GridText::Other;
}

}  // namespace kvgrid
