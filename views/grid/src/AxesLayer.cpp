// The coordinate grid and axes of the grid view, and its latitude/longitude lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "GridAxes.h"
#include "KVGridView.h"
#include "kv/grid/KVCoordinates.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/gdi.h"

using kvgrid::PixelsPerMillimetre;

// Builds the printf format first, then the text: 1234.5 with 2 decimals and no exponent gives "
// 1234.50 ". A decimals value outside 0..7 counts as 8. The blank on either side belongs to the
// label, so it is part of the extents measured for placing and margins.
std::string FormatLabelValue(double value, BOOL exponent, int decimals)
{
    const int n = decimals >= 0 && decimals <= 7 ? decimals : 8;
    char format[16];
    std::snprintf(format, sizeof format, exponent ? " %%.%de " : " %%.%df ", n);
    char text[512];
    // 512 characters hold the longest result: the largest double in fixed notation has 309 digits
    // before the point, and at most 8 follow it.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

namespace kvgrid {

// The point is meant for the alignment DrawXLabels sets: centre and top for level text, right and
// top for turned text. cx and cy are those of the unturned text, so a turned label is cy wide and
// cx high. Outside the top edge at yTop 100, a level label with cy 12 starts at 85 and ends at 97,
// 3 pixels clear of the frame.
POINT XLabelAnchor(const AxisFrameRect& f, bool top, bool vertical, bool outside, int x, int cx, int cy, bool last)
{
    if (!vertical) {
        if (!outside) {
            // Inside the frame the last label gives way by one pixel when x + cx passes the right
            // edge: x 390 with cx 20 and right 400 becomes 389.
            const int shifted = last && x + cx > f.right ? x - 1 : x;
            return top ? POINT{shifted, f.yTop + 3} : POINT{shifted, f.yBottom - cy - 3};
        }
        return top ? POINT{x, f.yTop - cy - 3} : POINT{x, f.yBottom + 3};
    }
    // Turned text aligned to its top has its left side at the anchor, so half of cy centres it on
    // the tick.
    const int xv = x - cy / 2;
    if (!outside) return top ? POINT{xv, f.yTop + 3} : POINT{xv, f.yBottom - cx - 3};
    return top ? POINT{xv, f.yTop - cx - 3} : POINT{xv, f.yBottom + 3};
}

// Level labels on the left are right-aligned, so x is where the text ends; on the right they are
// left-aligned and x is where it starts. Inside the left edge at 100 with cx 40, x is 143 and the
// text fills 103 to 143. Turned labels are right-aligned on both sides, which makes the point
// their upper left corner. A change here must go with the alignment chosen in DrawYLabels.
POINT YLabelAnchor(const AxisFrameRect& f, bool left, bool vertical, bool outside, int y, int cx, int cy)
{
    if (!vertical) {
        const int yh = y - cy / 2;
        if (!outside) return left ? POINT{f.left + cx + 3, yh} : POINT{f.right - cx - 3, yh};
        return left ? POINT{f.left - 2, yh} : POINT{f.right + 1, yh};
    }
    const int yv = y - cx / 2;
    if (!outside) return left ? POINT{f.left + 1, yv} : POINT{f.right - cy - 1, yv};
    return left ? POINT{f.left - cy - 1, yv} : POINT{f.right + 1, yv};
}

}  // namespace kvgrid

// The drawing code counts on yTop being the smaller device y: its loops run from yTop up to
// yBottom.
kvgrid::AxisFrameRect CKVGridView::axisFrame() const
{
    return {m_rcDevice.left, m_rcDevice.right, m_rcDevice.bottom, m_rcDevice.top};
}

// Minor lines go first, so that the solid major lines cover the dotted ones where they coincide.
// The labels of an axis hang on its major lines: with those switched off, its labels are not drawn
// either.
void CKVGridView::DrawAxes(CDC* dc)
{
    CKVGridDoc* doc = m_pDoc;
    if (!doc) return;
    const kvgrid::AxisFrameRect f = axisFrame();
    // The gaps of the dotted lines keep what lies under them.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(m_axes.colour[0]);
    // S and T are the pixels of one tick step, measured between the frame's edge and the tick
    // before it. They bound the loops and place the subdivisions; the ticks themselves are
    // converted from map coordinates one by one, so rounding does not add up across the frame.
    const double S = f.right - WorldToDeviceX(doc->m_dAxisX1 - doc->m_dXTickStep);
    const float T = static_cast<float>(f.yBottom - WorldToDeviceY(doc->m_dAxisY0 + doc->m_dYTickStep));
    const int n = doc->m_nXTicks, m = doc->m_nYTicks;
    // At least 1, since both are divisors below.
    const int xSub = std::max(m_axes.xSubTicks, 1), ySub = std::max(m_axes.ySubTicks, 1);
    // The old pen is selected back before the new one is destroyed at the end of the call; a pen
    // must not go while the context still holds it.
    const auto drawWith = [&](int style, COLORREF colour, auto body) {
        CPen pen(style, 1, colour);
        CPen* old = dc->SelectObject(&pen);
        body();
        dc->SelectObject(old);
    };
    if (m_axes.xMinorLines && S > 0)
        drawWith(PS_DOT, m_axes.colour[2], [&] {
            // With S 100 and 5 subdivisions the lines of a step lie 0, 20, 40, 60 and 80 pixels
            // after its tick. The second test ends the subdivisions at the right edge when the
            // last step reaches past it.
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < xSub && i * S + f.left + k * S / xSub < f.right; ++k) {
                    const int x = WorldToDeviceX(doc->m_dAxisX0 + i * doc->m_dXTickStep) +
                                  static_cast<int>(k * S / xSub);
                    dc->MoveTo(x, f.yBottom);
                    dc->LineTo(x, f.yTop);
                }
        });
    if (m_axes.xMajorLines) {
        drawWith(PS_SOLID, m_axes.colour[2], [&] {
            // A step of less than a pixel (S of 0 or below) leaves just the first line, as the
            // position test could not end the loop then. The strict comparison leaves out a tick
            // on the right edge itself: with left 0, right 1000 and S 100, the tick at i = 10 is
            // not drawn.
            for (int i = 0; i < n && (S <= 0 ? i == 0 : i * S + f.left < f.right); ++i) {
                const int x = WorldToDeviceX(doc->m_dAxisX0 + i * doc->m_dXTickStep);
                dc->MoveTo(x, f.yTop);
                dc->LineTo(x, f.yBottom);
            }
        });
        DrawXLabels(dc);
    }
    if (m_axes.yMinorLines && T > 0)
        drawWith(PS_DOT, m_axes.colour[3], [&] {
            // The test counts down from yTop while the lines are laid upwards from the lower edge,
            // hence the minus in y; the number of lines that fit is the same either way.
            for (int j = 0; j < m; ++j)
                for (int k = 0; k < ySub && j * T + f.yTop + k * T / ySub < f.yBottom; ++k) {
                    const int y = WorldToDeviceY(doc->m_dAxisY0 + j * doc->m_dYTickStep) -
                                  static_cast<int>(k * T / static_cast<float>(ySub));
                    dc->MoveTo(f.right, y);
                    dc->LineTo(f.left, y);
                }
        });
    if (m_axes.yMajorLines) {
        drawWith(PS_SOLID, m_axes.colour[3], [&] {
            for (int j = 0; j < m && (T <= 0 ? j == 0 : j * T + f.yTop < f.yBottom); ++j) {
                const int y = WorldToDeviceY(doc->m_dAxisY0 + j * doc->m_dYTickStep);
                dc->MoveTo(f.right, y);
                dc->LineTo(f.left, y);
            }
        });
        DrawYLabels(dc);
    }
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
}

// The loop labels the inner ticks 1 to n - 2, so an axis of two ticks or fewer gets no labels. The
// values at the frame's two ends (F and L) are added outside the frame alone, on the line of the
// inner labels.
void CKVGridView::DrawXLabels(CDC* dc)
{
    CKVGridDoc* doc = m_pDoc;
    const int n = doc->m_nXTicks;
    if (n <= 2) return;
    const kvgrid::AxisFrameRect f = axisFrame();
    LOGFONT lf = m_axes.xLabelFont;
    // Escapement counts tenths of a degree: 900 turns the text a quarter turn, reading upwards.
    lf.lfEscapement = m_axes.xLabelsVertical ? 900 : 0;
    CFont font;
    lf = FontForContext(dc, lf);
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldText = dc->SetTextColor(m_axes.xLabelColour);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const std::string F = FormatLabelValue(doc->m_dAxisX0, m_axes.xExponent, m_axes.xDigits);
    const std::string L = FormatLabelValue(doc->m_dAxisX1, m_axes.xExponent, m_axes.xDigits);
    for (int side = 0; side < 2; ++side) {
        const bool top = side == 0;
        if (top ? !m_axes.labelsTop : !m_axes.labelsBottom) continue;
        // XLabelAnchor works out its points for exactly these alignments.
        const UINT oldAlign = dc->SetTextAlign(m_axes.xLabelsVertical ? (TA_RIGHT | TA_TOP) : (TA_CENTER | TA_TOP));
        for (int i = 1; i <= n - 2; ++i) {
            const std::string text = FormatLabelValue(doc->m_dAxisX0 + i * doc->m_dXTickStep, m_axes.xExponent,
                                                      m_axes.xDigits);
            const CSize ext = dc->GetTextExtent(text);
            const int X = WorldToDeviceX(doc->m_dAxisX0 + i * doc->m_dXTickStep);
            const POINT p = kvgrid::XLabelAnchor(f, top, m_axes.xLabelsVertical, m_axes.xLabelsOutside, X, ext.cx,
                                                 ext.cy, i == n - 2);
            dc->TextOut(p.x, p.y, text);
            if (!m_axes.xLabelsOutside) continue;
            if (i == 1) dc->TextOut(f.left, p.y, F);
            if (i == n - 2) {
                // The end label is placed by the extent of the last inner label, not its own.
                // Level text is drawn just when that inner label leaves room: with right 1000 and
                // cx 60, lx is 969, so an inner tick at 900 lets it through (960) and one at 920
                // does not (980). Turned text is merely cy wide and skips the test.
                const int lx = m_axes.xLabelsVertical ? f.right - ext.cy / 2 - 1 : f.right - ext.cx / 2 - 1;
                if (m_axes.xLabelsVertical || X + ext.cx < lx) dc->TextOut(lx, p.y, L);
            }
        }
        dc->SetTextAlign(oldAlign);
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
}

// Works as DrawXLabels does, with one difference: both end values are written along with the first
// inner label, at its x and without a test for room.
void CKVGridView::DrawYLabels(CDC* dc)
{
    CKVGridDoc* doc = m_pDoc;
    const int m = doc->m_nYTicks;
    if (m <= 2) return;
    const kvgrid::AxisFrameRect f = axisFrame();
    LOGFONT lf = m_axes.yLabelFont;
    lf.lfEscapement = m_axes.yLabelsVertical ? 900 : 0;
    CFont font;
    lf = FontForContext(dc, lf);
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldText = dc->SetTextColor(m_axes.yLabelColour);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const std::string F = FormatLabelValue(doc->m_dAxisY0, m_axes.yExponent, m_axes.yDigits);
    const std::string L = FormatLabelValue(doc->m_dAxisY1, m_axes.yExponent, m_axes.yDigits);
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        if (left ? !m_axes.labelsLeft : !m_axes.labelsRight) continue;
        // Level labels on the right are the one case aligned to the left; YLabelAnchor counts on
        // it.
        const UINT align = left || m_axes.yLabelsVertical ? (TA_RIGHT | TA_TOP) : (TA_LEFT | TA_TOP);
        const UINT oldAlign = dc->SetTextAlign(align);
        for (int j = 1; j <= m - 2; ++j) {
            const std::string text = FormatLabelValue(doc->m_dAxisY0 + j * doc->m_dYTickStep, m_axes.yExponent,
                                                      m_axes.yDigits);
            const CSize ext = dc->GetTextExtent(text);
            const int Y = WorldToDeviceY(doc->m_dAxisY0 + j * doc->m_dYTickStep);
            const POINT p = kvgrid::YLabelAnchor(f, left, m_axes.yLabelsVertical, m_axes.yLabelsOutside, Y, ext.cx,
                                                 ext.cy);
            dc->TextOut(p.x, p.y, text);
            if (m_axes.yLabelsOutside && j == 1) {
                // The lower end value is raised by a label's height so that it stops at the
                // frame's lower edge: yBottom 800 with cy 14 gives 786. Turned text is cx high
                // instead.
                dc->TextOut(p.x, f.yBottom - (m_axes.yLabelsVertical ? ext.cx : ext.cy), F);
                dc->TextOut(p.x, f.yTop + 1, L);
            }
        }
        dc->SetTextAlign(oldAlign);
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
}

namespace {

// The extent of a sample text in a font on a context (a screen's memory context without one); on a printer the
// font takes the printer's height.
CSize sampleExtent(const LOGFONT& lf, CDC* dc, const char* sample)
{
    // Declared outside the test, because dc may point to it until the function returns.
    CDC screen;
    if (!dc) {
        screen.CreateCompatibleDC(nullptr);
        dc = &screen;
    }
    const LOGFONT f = FontForContext(dc, lf);
    CFont font;
    font.CreateFontIndirect(&f);
    CFont* old = dc->SelectObject(&font);
    const CSize extent = dc->GetTextExtent(sample);
    dc->SelectObject(old);
    return extent;
}

}  // namespace

int CKVGridView::GetSampleTextHeight(const LOGFONT& lf, CDC* dc)
{
    return sampleExtent(lf, dc, "1234567890.e+-ABab").cy;
}

// Twelve characters stand for a latitude or longitude label of whatever length, so the margins do
// not change with the label texts.
int CKVGridView::GetSampleTextWidth(const LOGFONT& lf, CDC* dc)
{
    return sampleExtent(lf, dc, "1234567890.e").cx;
}

// Works out the room around the map in whole millimetres: pixel extents divided by the screen's
// pixels per millimetre, plus a few millimetres of space, cut to an integer. It reads the axis
// frame, the tick steps and the show flags of the document, so it must run after these have
// changed. The scale it finds stays in m_dScaleX and m_dScaleY.
void CKVGridView::UpdateLabelMargins()
{
    CKVGridDoc* doc = m_pDoc;
    if (!doc) return;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // The millimetres are the screen's: a memory context of no size of its own has none (its scale would be 1, and
    // pixels would count as millimetres).
    CDC screen;
    screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    PixelsPerMillimetre(screen.GetDeviceCaps(HORZSIZE), screen.GetDeviceCaps(VERTSIZE), screen.GetDeviceCaps(HORZRES),
                        screen.GetDeviceCaps(VERTRES), &m_dScaleX, &m_dScaleY);
    // DT_CALCRECT makes DrawText size the rectangle without drawing anything.
    const auto measure = [&](const LOGFONT& lf, const std::string& text, UINT format) {
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = dc.SelectObject(&font);
        RECT r{0, 0, 0, 0};
        dc.DrawText(text, &r, DT_CALCRECT | format);
        dc.SelectObject(old);
        return CSize(r.right - r.left, r.bottom - r.top);
    };
    // A scale of zero or below would spoil the divisions, so 1 takes its place.
    const double sx = m_dScaleX > 0 ? m_dScaleX : 1, sy = m_dScaleY > 0 ? m_dScaleY : 1;
    const int llh = GetSampleTextHeight(m_axes.latLonFont, &dc), llw = GetSampleTextWidth(m_axes.latLonFont, &dc);
    const CSize xs = measure(m_axes.xLabelFont,
                             FormatLabelValue(doc->m_dAxisX0 + doc->m_dXTickStep, m_axes.xExponent, m_axes.xDigits),
                             DT_CENTER);
    // These 5 millimetres stand when the labels are inside and no longitude lines are shown.
    int tb = 5;
    if (!m_axes.xLabelsOutside) {
        if (doc->m_bShowLonLines) tb = static_cast<int>((m_axes.xLabelsVertical ? llw : llh) / sy + 3);
    } else if (!m_axes.xLabelsVertical) {
        // Level labels outside need two rows, the X labels and beyond them the longitude labels,
        // whether or not those lines are shown: heights of 16 pixels at 4 pixels per millimetre
        // give 4 + 4 + 5 = 13.
        tb = static_cast<int>(xs.cy / sy + llh / sy + 5);
    } else {
        // Turned labels outside: the larger of what the labels and the latitude/longitude labels need.
        tb = std::max(static_cast<int>(xs.cx / sx + 5), static_cast<int>(llw / sy + 3));
    }
    m_margins.map[0] = m_margins.map[3] = tb;
    const CSize ys = measure(m_axes.yLabelFont,
                             FormatLabelValue(doc->m_dAxisY1 - doc->m_dYTickStep, m_axes.yExponent, m_axes.yDigits),
                             DT_RIGHT);
    int lr = 5;
    if (!m_axes.yLabelsOutside) {
        if (doc->m_bShowLatLines) lr = static_cast<int>(m_axes.yLabelsVertical ? llh / sy + 3 : llw / sx + 3);
    } else if (!m_axes.yLabelsVertical) {
        lr = doc->m_bShowLatLines ? static_cast<int>(llw / sx + 3) : static_cast<int>(ys.cx / sx + 6);
    } else {
        lr = static_cast<int>(ys.cy / sy + 3);
        // Turned latitude labels stand beyond the turned Y labels, so the widths add up: with both
        // 16 pixels high at 4 per millimetre, 7 becomes 4 + 7 + 3 = 14.
        if (doc->m_bShowLatLines) lr = static_cast<int>(llh / sy + lr + 3);
    }
    m_margins.map[1] = m_margins.map[2] = lr;
}

// Draws a line as a chain from its first traced point through its crossings with the other family
// to its last point, which lets it follow the curve of the projection. Both arrays are therefore
// used even when one family is shown. The line ends carry the labels.
void CKVGridView::DrawCoordinateGrid(CDC* dc)
{
    CKVGridDoc* doc = m_pDoc;
    if (!doc || (!doc->m_bShowLatLines && !doc->m_bShowLonLines)) return;
    // Must come before the crossings are worked out, as it rebuilds the arrays they are sized and
    // indexed by. In other states the lines stay as they were last built.
    if (doc->m_bClipToFrame || m_nTool == kvgrid::ToolMove) doc->BuildLatLonLines();
    // The lines and labels in one batch: the painter is kept from one primitive to the next.
    dc->KVBeginBatch();
    CPen pen(PS_SOLID, 1, m_axes.latLonLineColour);
    CPen* oldPen = dc->SelectObject(&pen);
    const COLORREF oldText = dc->SetTextColor(m_axes.latLonColour);
    const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const int ax0 = WorldToDeviceX(doc->m_dAxisX0), ax1 = WorldToDeviceX(doc->m_dAxisX1);
    const int ay0 = WorldToDeviceY(doc->m_dAxisY0), ay1 = WorldToDeviceY(doc->m_dAxisY1);
    const int left = std::min(ax0, ax1), right = std::max(ax0, ax1);
    const int top = std::min(ay0, ay1), bottom = std::max(ay0, ay1);
    // B and H keep turned latitude labels clear of Y labels outside the frame; B is 0 when those
    // are inside.
    const int B = m_axes.yLabelsOutside ? GetSampleTextHeight(m_axes.yLabelFont, dc) : 0;
    const int H = GetSampleTextHeight(m_axes.latLonFont, dc);
    // The crossings of the latitudes and longitudes, converted once for both families: crossings[i * lon + j] is
    // latitude i's with longitude j.
    const std::size_t lonCount = doc->m_lonLines.size();
    // With 4 latitudes and 6 longitudes there are 24 entries, and latitude 2 with longitude 3 is
    // entry 15.
    std::vector<std::pair<double, double>> crossings(doc->m_latLines.size() * lonCount);
    for (std::size_t i = 0; i < doc->m_latLines.size(); ++i)
        for (std::size_t j = 0; j < lonCount; ++j) {
            // A failed conversion leaves 1e30 here, which the 1e29 limit in crossing() rejects;
            // the return value is not needed.
            double x = 1e30, y = 1e30;
            LatLonToMap(doc->m_nProjection, doc->m_nHemisphere, doc->m_nEastWest, doc->m_lonLines[j].value,
                        doc->m_latLines[i].value, doc->m_nEllipsoid, &x, &y);
            crossings[i * lonCount + j] = {x, y};
        }
    // A crossing is drawn when strictly inside the box of the line's two ends.
    const auto crossing = [&](const KVLatLonLine& line, std::size_t lat, std::size_t lon, POINT& p) {
        const auto [x, y] = crossings[lat * lonCount + lon];
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 1e29) return false;
        // The strict test also means that a line whose ends share the same x or y takes no
        // crossings and is drawn straight from end to end.
        if (!(x > std::min(line.x1, line.x2) && x < std::max(line.x1, line.x2) && y > std::min(line.y1, line.y2) &&
              y < std::max(line.y1, line.y2)))
            return false;
        p = {WorldToDeviceX(x), WorldToDeviceY(y)};
        return true;
    };
    if (doc->m_bShowLatLines) {
        LOGFONT lf = m_axes.latLonFont;
        lf.lfEscapement = m_axes.yLabelsVertical ? 900 : 0;
        CFont font;
        lf = FontForContext(dc, lf);
        font.CreateFontIndirect(&lf);
        CFont* oldFont = dc->SelectObject(&font);
        for (std::size_t i = 0; i < doc->m_latLines.size(); ++i) {
            const KVLatLonLine& L = doc->m_latLines[i];
            const int x1 = WorldToDeviceX(L.x1), y1 = WorldToDeviceY(L.y1);
            dc->MoveTo(x1, y1);
            // An end within a pixel of the upper or lower edge left the frame there and not at its
            // side, so a label beside the frame would not belong to it.
            if (std::abs(y1 - top) > 1 && std::abs(y1 - bottom) > 1) {
                if (m_axes.yLabelsVertical) {
                    // The bottom of turned text faces right, so the label ends 3 pixels short of
                    // the Y labels and extends leftwards.
                    dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
                    dc->TextOut(left - B - 3, y1, L.label);
                } else {
                    dc->SetTextAlign(TA_RIGHT | TA_BASELINE);
                    dc->TextOut(left - 5, y1, L.label);
                }
            }
            // Crossings are joined in array order, so the longitudes must follow one another from
            // the line's first end to its last, or the line would double back.
            for (std::size_t j = 0; j < lonCount; ++j) {
                POINT p;
                if (crossing(L, i, j, p)) dc->LineTo(p.x, p.y);
            }
            const int x2 = WorldToDeviceX(L.x2), y2 = WorldToDeviceY(L.y2);
            dc->LineTo(x2, y2);
            if (std::abs(y2 - top) > 1 && std::abs(y2 - bottom) > 1) {
                if (m_axes.yLabelsVertical) {
                    dc->SetTextAlign(TA_RIGHT | TA_BASELINE);
                    // Measured from its baseline, turned text lies mostly to the left; adding H
                    // moves it clear of the frame and the Y labels.
                    dc->TextOut(right + B + H + 1, y2, L.label);
                } else {
                    dc->SetTextAlign(TA_LEFT | TA_BASELINE);
                    dc->TextOut(right + 5, y2, L.label);
                }
            }
        }
        dc->SelectObject(oldFont);
    }
    if (doc->m_bShowLonLines) {
        LOGFONT lf = m_axes.latLonFont;
        lf.lfEscapement = m_axes.xLabelsVertical ? 900 : 0;
        CFont font;
        lf = FontForContext(dc, lf);
        font.CreateFontIndirect(&lf);
        CFont* oldFont = dc->SelectObject(&font);
        // The height of the X labels plus a pixel, which moves level longitude labels beyond them
        // when they are outside.
        const int h = m_axes.xLabelsOutside ? GetSampleTextHeight(m_axes.xLabelFont, dc) + 1 : 0;
        const bool south = doc->m_nHemisphere == 1;
        // A text's extent is as high as its font, whatever the text: measured once. A labelled end lies on the
        // lower edge (the first, in the north) or the upper one (the last), within one step of the tracing: the
        // label keeps its distance from the edge itself, so that on paper, where a step spans many pixels, it
        // stays off the X labels inside the frame.
        const int cy = lonCount > 0 ? dc->GetTextExtent(doc->m_lonLines.front().label).cy : 0;
        for (std::size_t j = 0; j < lonCount; ++j) {
            const KVLatLonLine& M = doc->m_lonLines[j];
            const int x1 = WorldToDeviceX(M.x1), y1 = WorldToDeviceY(M.y1);
            dc->MoveTo(x1, y1);
            if (std::abs(x1 - left) > 1 && std::abs(x1 - right) > 1) {
                if (m_axes.xLabelsVertical) {
                    dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
                    dc->TextOut(x1, top - 5, M.label);
                } else {
                    dc->SetTextAlign(TA_CENTER | TA_TOP);
                    // Both edges get a gap of half the text height: with cy 12 and h 0 the upper
                    // label starts 18 pixels above the frame and ends 6 above it, and the lower
                    // one starts 6 below.
                    dc->TextOut(x1, south ? top - static_cast<int>(1.5 * cy) - h : bottom + cy / 2 + h, M.label);
                }
            }
            // Here the latitudes run and the longitude is fixed, but the table is indexed by
            // latitude first all the same.
            for (std::size_t i = 0; i < doc->m_latLines.size(); ++i) {
                POINT p;
                if (crossing(M, i, j, p)) dc->LineTo(p.x, p.y);
            }
            const int x2 = WorldToDeviceX(M.x2), y2 = WorldToDeviceY(M.y2);
            dc->LineTo(x2, y2);
            if (std::abs(x2 - left) > 2 && std::abs(x2 - right) > 2) {
                if (m_axes.xLabelsVertical) {
                    dc->SetTextAlign(TA_RIGHT | TA_TOP);
                    dc->TextOut(x2, bottom + 5, M.label);
                } else {
                    dc->SetTextAlign(TA_CENTER | TA_TOP);
                    dc->TextOut(x2, south ? bottom + cy / 2 + h : top - static_cast<int>(1.5 * cy) - h, M.label);
                }
            }
        }
        dc->SelectObject(oldFont);
    }
    dc->SetBkMode(oldMode);
    dc->SetTextAlign(oldAlign);
    dc->SetTextColor(oldText);
    // The pen is released before it is destroyed on return. The early return lies ahead of
    // KVBeginBatch, so a batch once begun is ended here.
    dc->SelectObject(oldPen);
    dc->KVEndBatch();
}
