/*
 * Lays out the X axis from the data range of curve 0 and paints it, and holds the number, pen,
 * symbol and Y scale helpers that curve drawing shares. ComputeTicks turns the range into a first
 * tick, an increment and a tick count, and records whether a layout exists. Draw works from that
 * stored state and paints ticks and labels just when the layout is valid, so ComputeTicks has to
 * run first. The document, the view, the client rectangle and the plot area must be set before
 * Draw as well.
 */
#include "PlotFrame.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "PlotterDoc.h"
#include "PlotterView.h"

// Rounds through text, so the result is the double nearest to the printed decimal: 2.346 with 2
// decimals prints "2.35" and reads back as 2.35. Infinities and NaN come back unchanged.
double RoundToDecimals(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    if (decimals < 0) decimals = 0;
    if (decimals > 30) decimals = 30;
    // The largest double has 309 digits before the point; with a sign, the point and 30 decimals
    // that is 341 characters, so the clamp above keeps the text within the buffer.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return std::strtod(buffer, nullptr);
}

int DecimalsNeeded(double value)
{
    value = std::fabs(value);
    if (value >= 1 || value == 0 || !std::isfinite(value)) return 0;
    int n = 0;
    // Each step shifts one decimal place: 0.04 becomes 0.4 and then 4, giving 2. The cap of 30
    // matches the limit in RoundToDecimals and ends the loop for tiny magnitudes.
    while (value < 1 && n < 30) {
        value *= 10;
        ++n;
    }
    return n;
}

std::string FormatAxisNumber(double value, int format, int decimals)
{
    char buffer[400];
    const bool e = format == 1;
    // Just -1 selects the C default of six decimals; other negative counts are clamped to 0 below.
    if (decimals == -1)
        std::snprintf(buffer, sizeof buffer, e ? "%e" : "%f", value);
    else
        std::snprintf(buffer, sizeof buffer, e ? "%.*e" : "%.*f",
                      decimals < 0    ? 0
                      : decimals > 30 ? 30
                                      : decimals,
                      value);
    return buffer;
}

void CreateStylePen(CPen& pen, int lineStyle, int width, COLORREF color)
{
    int style = PS_SOLID;
    switch (lineStyle) {
    case LS_DASH: style = PS_DASH; break;
    case LS_DOT: style = PS_DOT; break;
    case 4: style = PS_DASHDOT; break;
    default: break;
    }
    pen.CreatePen(style, width, color);
}

void DrawSymbol(CDC* dc, int x, int y, int symbolStyle, int s)
{
    switch (symbolStyle) {
    case SS_TRANSPARENT_CIRCLE: {
        CGdiObject* old = dc->SelectStockObject(NULL_BRUSH);
        dc->Ellipse(x - s, y - s, x + s, y + s);
        dc->SelectObject(static_cast<CBrush*>(old));
        break;
    }
    case SS_TRANSPARENT_SQUARE: {
        CGdiObject* old = dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(x - s, y - s, x + s, y + s);
        dc->SelectObject(static_cast<CBrush*>(old));
        break;
    }
    case SS_TRANSPARENT_ROMB: {
        // Polyline neither closes nor fills a figure, so the first point is repeated to complete
        // the outline. Polygon in case 6 closes itself and needs four points.
        const POINT p[5] = {{x - s + 1, y}, {x, y - s}, {x + s - 1, y}, {x, y + s}, {x - s + 1, y}};
        dc->Polyline(p, 5);
        break;
    }
    case 4: dc->Ellipse(x - s, y - s, x + s, y + s); break;
    case 5: dc->Rectangle(x - s, y - s, x + s, y + s); break;
    case 6: {
        // The diamond of the open symbol, filled with the brush.
        const POINT p[4] = {{x - s + 1, y}, {x, y - s}, {x + s - 1, y}, {x, y + s}};
        dc->Polygon(p, 4);
        break;
    }
    case 7:
        dc->MoveTo(x - s, y);
        dc->LineTo(x + s, y);
        dc->MoveTo(x, y - s);
        dc->LineTo(x, y + s);
        break;
    default: break;
    }
    // The plus sign moves the current position, so it is put back here for a caller that goes on
    // drawing a line from this point.
    dc->MoveTo(x, y);
}

int GetFontTextHeight(CDC* dc, const LOGFONT& lf)
{
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&font);
    // The sample text covers the characters that axis numbers are made of. The font is selected
    // out again before the local CFont is destroyed.
    const int h = dc->GetTextExtent("1234567890.e+-").cy;
    dc->SelectObject(old);
    return h;
}

std::string CurveScaleTitle(const CKVPlotterDoc* doc, int curve)
{
    if (doc->GetCurveChannel(curve) == -1) return "N";
    return doc->GetCurveName(curve) + "\n" + doc->GetCurveUnits(curve);
}

void DrawCurveScale(CDC* dc, const CKVPlotterDoc* doc, int curve, int axis, int bottom, int top, int tick,
                    int labelLeft, int labelHeight, int titleSpan)
{
    double dmin, dmax;
    doc->GetDisplayExtremes(curve, dmin, dmax);
    // Integer division drops the remainder: with bottom 403 and top 100 the step is 75, so the top
    // tick lands at 103 rather than 100 while still carrying the value dmax.
    const int q = (bottom - top) / 4;
    for (int i = 0; i <= 4; ++i) {
        const int y = bottom - q * i;
        const double value = dmin + (dmax - dmin) * i * 0.25;
        dc->MoveTo(axis, y);
        dc->LineTo(axis - tick, y);
        std::string label;
        doc->FormatCurveValue(curve, value, label);
        // The label's row ends at the tick's y, so the text stands above its tick. DT_NOCLIP lets
        // a number wider than the row run out to the left instead of being cut.
        RECT r{labelLeft, y - labelHeight, axis - tick, y};
        dc->DrawText(label, &r, DT_RIGHT | DT_SINGLELINE | DT_NOCLIP);
    }
    const std::string title = CurveScaleTitle(doc, curve);
    RECT t{0, 0, 0, 0};
    // This first call measures the title, which may have two lines, without drawing it. For a span
    // of 100 and a width of 40 the title then starts at 30.
    dc->DrawText(title, &t, DT_CALCRECT | DT_CENTER);
    const int w = t.right - t.left, h = t.bottom - t.top;
    t.left = (titleSpan - w) / 2;
    t.right = t.left + w;
    t.top = bottom + 5;
    t.bottom = t.top + h;
    dc->DrawText(title, &t, DT_CENTER);
}

CPlotFrame::CPlotFrame() = default;
CPlotFrame::~CPlotFrame() = default;

void CPlotFrame::SetPlotArea(int left, int right, int bottom, int top)
{
    m_left = left;
    m_right = right;
    m_bottom = bottom;
    m_top = top;
}

// Copies the number format of curve 0, the X curve, from the plot data. A display format other
// than fixed or scientific falls back to fixed with 5 decimals for a channel and none for location
// numbers. Without plot data the previous format stays.
void CPlotFrame::takeFormat()
{
    if (!m_doc || !m_doc->m_plotData) return;
    const int format = m_doc->m_plotData->GetCurveDisplayFormat(0);
    const bool channel = m_doc->GetCurveChannel(0) != -1;
    if (format == DF_FIXED || format == DF_SCIENTIFIC) {
        m_numberFormat = format;
        m_decimals = m_doc->m_plotData->GetCurveNumDecPlaces(0);
    } else {
        m_numberFormat = 0;
        m_decimals = channel ? 5 : 0;
    }
    m_formatInUse = m_numberFormat;
}

void CPlotFrame::RefreshFormat()
{
    takeFormat();
    m_refreshPending = FALSE;
}

bool CPlotFrame::ComputeTicks()
{
    if (!m_doc) return false;
    // A pending refresh also switches the automatic increment back on, so an increment set by hand
    // lasts until the next refresh is requested.
    if (m_refreshPending) {
        m_autoIncrement = TRUE;
        RefreshFormat();
    }
    double xmin, xmax;
    m_doc->GetDataRange(0, xmin, xmax);
    // The line and channel are recorded before the range is tested, so a range that gives no
    // layout still counts as up to date in LayoutStale.
    m_layoutLine = m_doc->m_session ? m_doc->m_session->GetCurrentProfile() : -1;
    m_layoutChannel = m_doc->GetCurveChannel(0);
    // An unset or empty range (no valid X value) gives no layout.
    if (!(xmin <= xmax) || std::fabs(xmin) >= 1e29 || std::fabs(xmax) >= 1e29) {
        m_layoutValid = false;
        m_tickCount = 0;
        return false;
    }
    // Worked example: 0 to 103 in 5 intervals gives 20.6, truncated to 20. Ticks 0 to 100 fit, so
    // the count is 6 and the window ends at 0 + 6 * 20 = 120. A small step such as 0.27 is rounded
    // to its first significant digit, 0.3.
    double step = (xmax - xmin) / m_targetIntervals;
    m_tickCount = m_targetIntervals;
    if (std::fabs(step) >= 1e-6) {
        if (step > 5) {
            xmin = std::trunc(xmin);
            step = std::trunc(step);
        }
        if (step > 1)
            step = std::trunc(step);
        else
            step = RoundToDecimals(step, DecimalsNeeded(step));
        if (step <= 0) step = (xmax - xmin) / m_targetIntervals;
        m_firstTick = RoundToDecimals(xmin, m_decimals);
        int count = 0;
        while (count < kMaxTicks && m_firstTick + count * step <= xmax) ++count;
        m_tickCount = count;
        const double zoom = m_view ? m_view->m_zoomX : 1.0;
        // The display window is rewritten just at zoom 1; at another zoom factor the visible
        // window must survive a new layout.
        if (std::fabs(zoom - 1.0) <= 1e-4) {
            m_xMin = xmin;
            m_xMax = xmin + m_tickCount * step;
            m_doc->SetDisplayExtremes(0, m_xMin, m_xMax);
        }
        if (m_autoIncrement) m_increment = step;
    } else {
        // The range is too narrow to divide, for instance when the X values are equal. With an
        // increment of 0 Draw computes the same position twice, and its overlap test drops the
        // second label.
        m_tickCount = 1;
        m_increment = 0;
        m_firstTick = xmin;
        m_xMin = xmin;
        m_xMax = xmax;
    }
    m_layoutValid = true;
    return true;
}

// Recounts the ticks over the displayed range, not the data range: 0 to 100 by 25 gives 5. The
// negated comparison also refuses NaN, and the cap stops a tiny increment from looping on.
void CPlotFrame::SetIncrement(double increment)
{
    if (!(increment > 0) || !m_doc) return;
    m_increment = increment;
    double min, max;
    m_doc->GetDisplayExtremes(0, min, max);
    int count = 0;
    if (min <= max)
        while (count < kMaxTicks && min + count * increment <= max) ++count;
    m_tickCount = count;
}

void CPlotFrame::SetFirstTick(double x)
{
    m_firstTick = RoundToDecimals(x, m_decimals);
}

void CPlotFrame::Draw(CDC* dc, bool printing, bool exporting)
{
    if (!m_view || !m_doc) return;
    dc->FillSolidRect(m_client.left, m_bottom + 1, m_client.right - m_client.left, m_client.bottom - m_bottom - 1,
                      dc->GetBkColor());
    const int s = printing ? 6 : 1;
    LOGFONT lf = m_doc->m_xFont;
    if (printing) lf.lfHeight = GetPrinterFontHeight(dc, lf.lfHeight);
    CFont font;
    font.CreateFontIndirect(&lf);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CFont* oldFont = dc->SelectObject(&font);
    CPen* oldPen = dc->SelectObject(&pen);
    const COLORREF oldText = dc->SetTextColor(m_doc->m_xFontColor);

    if (m_layoutValid) {
        const bool screen = !printing && !exporting;
        const int limit = m_right + (screen ? 15 : 60);
        bool first = true;
        int previousRight = 0;
        const int count = m_tickCount < kMaxTicks ? m_tickCount : kMaxTicks;
        // The loop goes one past the count; ticks beyond the right edge are skipped below.
        for (int i = 0; i <= count; ++i) {
            const double value = m_firstTick + i * m_increment;
            int px = m_view->XToPixel(value);
            if (printing && i == 0 && px < m_left) px = m_left;
            if (px > m_right) continue;
            const int tickEnd = m_bottom + static_cast<int>(7 * s);
            dc->MoveTo(px, m_bottom);
            dc->LineTo(px, tickEnd);
            if (!screen && px < m_left) continue;
            const std::string label = FormatAxisNumber(RoundToDecimals(value, m_decimals), m_formatInUse, m_decimals);
            const CSize size = dc->GetTextExtent(label);
            RECT r{px, tickEnd, px + size.cx, tickEnd + size.cy};
            // A label that would pass the limit is shifted left as a whole and keeps its width.
            if (r.right > limit) {
                r.left -= r.right - limit;
                r.right = limit;
            }
            // A label is left out when it would touch the one before. After a right edge of 140,
            // the next may start at 141 on screen but at 142 on paper or in an image.
            const bool fits = first || (screen ? r.left > previousRight : r.left >= previousRight + 2);
            if (!fits) continue;
            dc->DrawText(label, &r, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
            previousRight = r.right;
            first = false;
        }
    }
    // The title.
    const std::string title = m_doc->GetCurveName(0);
    const CSize size = dc->GetTextExtent(title);
    RECT t;
    t.right = m_client.right - 25;
    t.left = t.right - size.cx - 20 * s;
    t.bottom = m_client.bottom - 2 * s;
    t.top = t.bottom - size.cy - 2 * s;
    dc->DrawText(title, &t, DT_SINGLELINE | DT_VCENTER);
    m_titleRect = t;
    dc->MoveTo(m_left, m_bottom);
    dc->LineTo(m_right, m_bottom);
    // The local font and pen must be out of the DC before their destructors run.
    dc->SetTextColor(oldText);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}
