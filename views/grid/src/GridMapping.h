#pragma once
// The arithmetic of the grid map, apart from any window: the world/device transforms, the layout of the map
// rectangle in the window or on paper, the decimals of a range, the click zooms, the stepping through locations,
// the tool states and the decoding of the messages the view receives.
#include <vector>

#include "kv/sys/types.h"

namespace kvgrid {

// The single-precision 1e20 and 1e29 widened: values from there up are missing in the layers and the mark.
constexpr double kFloat1e20 = 1.0000000200408773e20;
constexpr double kFloat1e29 = 1.0000000150474662e29;
// Device coordinates are kept within this magnitude, so that sums of a few of them stay ints.
constexpr int kDeviceLimit = 1 << 29;

// World to device along one axis: origin + trunc(span * (v - low) / range), the product first; a range below
// 1e-18 (signed) counts as 1; values from the single-precision 1e20 up (and NaN) give 0; the result is clamped.
int WorldToDevice(double v, double low, double high, int origin, int span);
// Device to world: low + (high - low) * (d - origin) / span, a span of 0 taken as 1.
double DeviceToWorld(int d, double low, double high, int origin, int span);

// The decimals needed for values of a range: 0 above 1, else ceil(|log10(range)|); beyond 5 the exponent
// notation with 4 decimals. A range of 0, negative or not a number gives 0 without exponent.
void DigitsForRange(double range, int* digits, BOOL* exponent);

// What the layout reads.
struct MapLayoutInput {
    RECT client{};  // the window's client rectangle
    // The window context: size in millimetres and pixels.
    int horzSize = 0, vertSize = 0, horzRes = 0, vertRes = 0;
    // Paper layout, on the default printer (its size in millimetres, offsets in pixels at its resolution).
    BOOL printLayout = FALSE;
    BOOL hasPrinter = FALSE;
    int printerHorzSize = 0, printerVertSize = 0, printerOffsetX = 0, printerOffsetY = 0, printerDpiX = 0,
        printerDpiY = 0;
    BOOL ready = FALSE;
    BOOL showLegend = FALSE, legendVertical = TRUE, proportional = FALSE;
    float scaleFactor = 0;  // the scale bar's 10000 / N for 1:N, 0 for no fixed scale
    int margins[4] = {5, 5, 5, 5};  // millimetres: bottom, left, right, top
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the axis frame
};

// What it computes. device holds left, yBottom, right, yTop.
struct MapLayout {
    RECT lastClient{};
    RECT client{};
    RECT area{};
    RECT paper{};
    int paperWidth = 0, paperHeight = 0;
    double paperScale = 1.0;
    double scaleX = 1.0, scaleY = 1.0;
    RECT device{0, 0, 1, 1};
};

// The layout of the map: paper or window, legend reserve, margins, proportional view or fixed scale. A view that
// is not ready (outside paper layout) keeps the previous rectangles. Margins that leave no room skip the
// proportional step.
MapLayout ComputeMapLayout(const MapLayoutInput& in, const MapLayout& previous);

// Pixels per millimetre of a context of this size; 1 when the device reports no physical size.
void PixelsPerMillimetre(int horzSize, int vertSize, int horzRes, int vertRes, double* x, double* y);

// The view window after a click zoom at (wx, wy): halved (in) or doubled (out) around the point.
void ZoomWindow(double& x0, double& x1, double& y0, double& y1, double wx, double wy, bool in);

// The next (forward) or previous location over lines of these location counts, wrapping at the ends. Lines
// without locations are stepped over; FALSE (nothing changed) when no line has one.
bool StepLocation(const std::vector<int>& counts, int& line, int& record, bool forward);

// The mean of a cell's corner values that are present (below the single-precision 1e20); with none present,
// the first corner's value.
double CellValue(double a, double b, double c, double d);

// ---- the tools
enum Tool {
    ToolPointing = -1,
    ToolElement = 1,
    ToolZoomBox = 4,
    ToolMove = 9,
    ToolDistance = 10,
    ToolZoomIn = 11,
    ToolZoomOut = 12
};
enum class ToolEvent {
    Pointing,  // the Pointing command, "Show Layers" pressed
    ZoomBox,  // Zoom Selected
    Move,
    Distance,
    ZoomIn,  // the click-zoom commands, which toggle
    ZoomOut,
    DropDown,  // a toolbar drop-down opens
    KeepClickZoom,  // Interpolate, Tools, Change Channels, ColorScale: an armed click zoom stays
    EndAll,  // a new channel, new data, Home
    ElementPress,  // a press on a shown layout element
    Finished  // the end of an element drag or of a distance measurement
};
struct ToolState {
    int tool = ToolPointing;
    BOOL zoomIn = FALSE, zoomOut = FALSE;
};
// The tool after an event. The click-zoom flags are set exactly while their tool is active.
ToolState ReduceTool(ToolState state, ToolEvent event);
// The picture of the toolbar's pointing button for a tool: 15035 zoom box, 15036 move, else 15034.
UINT ToolButtonImage(int tool);

// ---- the messages
// UM_REFRESH_CHANNEL_DATA: code -1 and no recompute, unless wParam is set: then the code is lParam when it is
// not 0, and wParam 2 asks for the recompute.
void DecodeRefreshChannel(WPARAM wParam, LPARAM lParam, int* code, BOOL* recompute);
enum class GridText { Ignored, ColorScaleApply, Progress, Start, Other };
// UM_TEXT: null is ignored; "ColorScale Apply"; an interpolation progress text with " %" read as two words and
// an integer (the position, written only when all three are read); " START "; anything else.
GridText DecodeGridText(const char* text, int* position);

}  // namespace kvgrid
