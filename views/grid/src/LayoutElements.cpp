/*
 * Draws the movable items laid over the grid map: the colour legend, scale bar, north arrow and
 * free text. An item keeps its extent in m_rect and its place in m_x and m_y, and the two are
 * added for drawing, hit testing and the selection tracker. Legend, scale bar and text measure
 * their extent while drawing, so a hit test relies on an earlier Draw. For printing, places and
 * sizes are scaled from window to page and the trackers stay as they were.
 * CKVGridView::DrawLayoutElements drives it all, taking the legend from a cached layer bitmap
 * unless it draws into a foreign context.
 */
#include "LayoutElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GridAxes.h"
#include "KVGridView.h"

using kvgrid::PixelsPerMillimetre;
#include "kv/grid/KVGridDoc.h"

LOGFONT MakeGridFont(const char* face, LONG height, LONG weight, BYTE outPrecision, BYTE clipPrecision, BYTE quality)
{
    LOGFONT f;
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfCharSet = 0;
    f.lfOutPrecision = outPrecision;
    f.lfClipPrecision = clipPrecision;
    f.lfQuality = quality;
    f.lfPitchAndFamily = 0x26;
    // A face name too long for the field is cut and still ends in a null character.
    std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", face);
    return f;
}

LOGFONT GetDefaultTextFont()
{
    return MakeGridFont("Times New Roman", -12, 400);
}

namespace {

// A COLORREF holds red in its lowest byte: 50 is a very dark red, 0xC0C0FF a pale red (255, 192,
// 192). They fill the boxes beyond the highest and the lowest class.
constexpr COLORREF kDark = 50, kLight = 0xC0C0FF;

// The right and bottom edges lie outside, so an empty rectangle contains no point.
bool inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

RECT offset(const RECT& r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Both sides are at least 1, even without a view or window, because printerFactors divides by
// them.
SIZE clientSize(const CKVGridView* view)
{
    RECT c{0, 0, 0, 0};
    if (view && view->GetSafeHwnd()) view->GetClientRect(&c);
    return {std::max<LONG>(c.right - c.left, 1), std::max<LONG>(c.bottom - c.top, 1)};
}

// The window-to-page factors of a printing context.
void printerFactors(CDC* dc, const CKVGridView* view, double& X, double& Y)
{
    // A page 4800 dots wide against a window of 1200 pixels gives X = 4, so an item at x = 100
    // prints at 400. The two factors are independent, so proportions follow the page.
    const SIZE s = clientSize(view);
    X = static_cast<double>(dc->GetDeviceCaps(HORZRES)) / s.cx;
    Y = static_cast<double>(dc->GetDeviceCaps(VERTRES)) / s.cy;
}

// Takes only the width and height of r; the place comes from x and y. Corner and size are
// truncated separately: X = 2.5, x = 3 and width 5 give left 7 and right 7 + 12 = 19.
RECT printerRect(CDC* dc, const CKVGridView* view, const RECT& r, int x, int y)
{
    double X, Y;
    printerFactors(dc, view, X, Y);
    const int left = static_cast<int>(X * x), top = static_cast<int>(Y * y);
    return {left, top, left + static_cast<int>(X * (r.right - r.left)), top + static_cast<int>(Y * (r.bottom - r.top))};
}

// Takes edges, not a size, and skips boxes that are empty or turned inside out.
void fill(CDC* dc, int l, int t, int r, int b, COLORREF c)
{
    if (r > l && b > t) dc->FillSolidRect(l, t, r - l, b - t, c);
}

std::string weightText(int count)
{
    char text[32];
    std::snprintf(text, sizeof text, "(%i)", count);
    return text;
}

}  // namespace

// Scales a copy, so the item's own font keeps its screen height for the next drawing.
LOGFONT FontForContext(CDC* dc, const LOGFONT& lf)
{
    LOGFONT f = lf;
    if (dc->IsPrinting()) f.lfHeight = GetPrinterFontHeight(dc, lf.lfHeight);
    return f;
}

// Centres the block of lines on the anchor, down the page or, for orientation 1, across it. Three
// lines with step.cy = 12 lie at -12, 0 and 12 from the anchor, two at -6 and 6. Only step.cy is
// used.
void DrawMultilineText(CDC* dc, POINT anchor, SIZE step, const std::string& text, int orientation)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    // The piece after the last line feed is always added, even when empty: "a\n" counts as two
    // lines for the centring, and empty text as one.
    for (;;) {
        const std::size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    const int n = static_cast<int>(lines.size());
    const double half = (n - 1) * 0.5;
    for (int i = 0; i < n; ++i) {
        std::string& line = lines[static_cast<std::size_t>(i)];
        // The carriage return of a line-feed pair shows as a blank.
        if (const std::size_t cr = line.find('\r'); cr != std::string::npos) line[cr] = ' ';
        const double offset = (i - half) * step.cy;
        if (orientation == 1)
            dc->TextOut(static_cast<int>(std::trunc(offset + anchor.x + 0.5)), anchor.y, line);
        else
            dc->TextOut(anchor.x, static_cast<int>(std::trunc(offset + anchor.y + 0.5)), line);
    }
}

// ------------------------------------------------------------------------------------------------ legend

CLegendElement::CLegendElement(CKVGridView* view) : m_pView(view), m_lf(MakeGridFont("Arial", -10, 400, 3, 2, 1))
{
    m_tracker.m_nHandleSize = 5;
    // The view sets the orientation once its own members are made.
    m_bVertical = TRUE;
}

BOOL CLegendElement::HitTest(int x, int y) const
{
    return inside(offset(m_rect, m_x, m_y), x, y) ? TRUE : FALSE;
}

namespace {

// The labelled indexes from the highest of first + k * step not above top down to first (step at least 1, first
// within 0..45).
std::vector<int> labelIndexes(int step, int first, double top)
{
    // With step 5 and first 0, a top of 45 gives 45, 40 down to 0, and a top of 44 gives 40 down
    // to 0. If first is 45 and top 44, the list is empty.
    const int s = std::max(step, 1), f = std::clamp(first, 0, 45);
    std::vector<int> out;
    for (int i = s * static_cast<int>(std::floor((top - f) / s)) + f; i >= f; i -= s) out.push_back(i);
    return out;
}

}  // namespace

// The 45 classes have 46 bounds, so value labels may reach index 45.
std::vector<int> CLegendElement::ValueLabelIndexes(int step, int first)
{
    return labelIndexes(step, first, 45.0);
}

// Counts belong to the classes themselves, so their last index is 44.
std::vector<int> CLegendElement::WeightLabelIndexes(int step, int first)
{
    return labelIndexes(step, first, 44.0);
}

// Works in three modes: scaled to the page when printing, at its own origin for the cached layer,
// and at its place in the window when m_bDirect is set. The boxes run from the highest class to
// the lowest, top down or left to right, with one extra box at each end.
void CLegendElement::Draw(CDC* dc)
{
    m_nBounds = 46;
    m_nExtraRows = 2;
    const bool printing = dc->IsPrinting() != FALSE;
    double ppmX = 1, ppmY = 1;
    PixelsPerMillimetre(dc->GetDeviceCaps(HORZSIZE), dc->GetDeviceCaps(VERTSIZE), dc->GetDeviceCaps(HORZRES),
                        dc->GetDeviceCaps(VERTRES), &ppmX, &ppmY);
    RECT R;
    // Remembered now because m_bReset is cleared during the layout, while the fitting at the end
    // still needs to know.
    const bool sized = !printing && m_bReset;
    if (printing) {
        R = printerRect(dc, m_pView, m_rect, m_x, m_y);
    } else {
        if (m_bReset) {
            const SIZE s = clientSize(m_pView);
            // For a vertical legend only the height matters here; the width is worked out again
            // from the boxes and labels below.
            m_rect = m_bVertical ? RECT{0, 50, static_cast<int>(s.cx * 0.15), s.cy - 30}
                                 : RECT{0, 0, static_cast<int>(s.cx * 0.75), static_cast<int>(s.cy * 0.15)};
        }
        // The cached layer holds the legend without its offset, which DrawLayoutElements adds when
        // copying the bitmap.
        R = m_bDirect ? offset(m_rect, m_x, m_y) : m_rect;
    }
    // Escapement counts tenths of a degree: a horizontal legend turns its text by 90 degrees, so
    // label widths V and C take up height there. It must be set before the font is made.
    m_lf.lfEscapement = m_bVertical ? 0 : 900;
    CFont font;
    const LOGFONT lf = FontForContext(dc, m_lf);
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldText = dc->SetTextColor(m_clrText);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);

    // Before the first classes there are no bounds or counts: the boxes are drawn without labels.
    CKVGridDoc* doc = m_pView ? m_pView->m_pDoc : nullptr;
    const double* b = doc ? static_cast<const double*>(doc->m_pClassBounds) : nullptr;
    const int* c = doc ? static_cast<const int*>(doc->m_pClassCounts) : nullptr;
    const std::vector<int> values = ValueLabelIndexes(m_nLabelStep, m_nFirstLabel);
    const std::vector<int> weights = WeightLabelIndexes(m_nLabelStep, m_nFirstLabel);
    // One sample with digits, point, exponent and signs gives a common line height for all labels.
    m_nTextHeight = dc->GetTextExtent("1234567890.e+-").cy;
    m_nValueWidth = 0;
    m_nWeightWidth = 0;
    if (b)
        for (int i : values)
            m_nValueWidth = std::max<int>(m_nValueWidth,
                                          dc->GetTextExtent(FormatLabelValue(b[i], m_bExponent, m_nDecimals)).cx);
    if (c)
        for (int i : weights) m_nWeightWidth = std::max<int>(m_nWeightWidth, dc->GetTextExtent(weightText(c[i])).cx);
    const int T = m_nTextHeight, V = m_nValueWidth, C = m_nWeightWidth, g = m_nGap;
    const std::vector<COLORREF>* palette = m_pView ? &m_pView->m_palette.colours : nullptr;
    const auto classColour = [&](int i) {
        // Class i is coloured on the map by palette entry i + 1; the legend shows the same.
        return palette && static_cast<int>(palette->size()) > i + 1 ? (*palette)[static_cast<std::size_t>(i + 1)]
                                                                    : RGB(255, 255, 255);
    };
    if (m_bVertical) {
        // A reset legend gets boxes 11 mm wide; otherwise the boxes take what gaps and labels
        // leave. At width 100 with g = 4, C = 20 and V = 30, that is 100 - 16 - 20 - 30 = 34 with
        // counts shown.
        int bw = m_bReset ? static_cast<int>(11 * ppmX)
                          : (m_bShowWeight ? (R.right - R.left) - 4 * g - C - V : (R.right - R.left) - 3 * g - V);
        if (sized && m_pView && m_pView->m_legend.show) {
            // A legend sized anew fits between the map and the window's edge: its swatches narrow rather than
            // its labels being cut.
            const int room = clientSize(m_pView).cx - (m_pView->m_rcDevice.right + 1) - 1;
            // For a window 1000 wide and a map ending at 850, room is 148; with C = 20, g = 4 and
            // V = 30 the labels and gaps need 66, so a box gets at most 82.
            bw = std::min(bw, room - (C + 4 * g + V));
        }
        // Very narrow legends would otherwise give a zero or negative box width.
        bw = std::max(bw, 1);
        // Height is shared by 48 rows, the top one blank, plus a text line for the units. At 500
        // high with T = 16, bh is 10 and the legend shrinks to 496, from which the next drawing
        // gets 10 again.
        const int bh = std::max((R.bottom - R.top - T) / 48, 1);
        m_rcBox = {0, 0, bw, bh};
        const int width = m_bShowWeight || m_bReset ? C + bw + 4 * g + V : bw + 3 * g + V;
        // The rectangle is rebuilt at the origin, so the printing or direct offset has to be
        // applied once more.
        R = {0, 0, width, 48 * bh + T};
        if (printing) {
            double X, Y;
            printerFactors(dc, m_pView, X, Y);
            R = offset(R, static_cast<int>(X * m_x), static_cast<int>(Y * m_y));
        } else if (m_bDirect) {
            R = offset(R, m_x, m_y);
        }
        m_bReset = FALSE;
        if (b) {
            // Labels end at a common right edge and are centred on the lines between boxes: bound
            // 45 on the top of class 44 at row 2, bound 0 on the bottom of class 0 at row 47.
            dc->SetTextAlign(TA_RIGHT | TA_TOP);
            for (int i : values)
                dc->TextOut(R.left + g + V, R.top + (47 - i) * bh - T / 2,
                            FormatLabelValue(b[i], m_bExponent, m_nDecimals));
        }
        const int x = R.left + 2 * g + V;
        fill(dc, x, R.top + bh, x + bw, R.top + 2 * bh, kDark);
        // Class 44 fills row 2 and class 0 row 46, between the two end boxes.
        for (int i = 0; i <= 44; ++i) fill(dc, x, R.top + (46 - i) * bh, x + bw, R.top + (47 - i) * bh, classColour(i));
        fill(dc, x, R.top + 47 * bh, x + bw, R.top + 48 * bh, kLight);
        if (m_bShowWeight && c) {
            dc->SetTextAlign(TA_LEFT | TA_TOP);
            // Counts are centred on the height of their class's box, not on its edges.
            for (int i : weights)
                dc->TextOut(R.left + 3 * g + V + bw, R.top + (46 - i) * bh + (bh - T) / 2, weightText(c[i]));
        }
        dc->SetTextAlign(TA_CENTER | TA_TOP);
        dc->TextOut(R.left + (R.right - R.left) / 2, R.top + 48 * bh, m_strUnits);
    } else {
        m_bReset = FALSE;
        // Here 47 boxes lie side by side, 45 classes and two ends, with T kept free on the right
        // for the turned units text.
        const int bw = std::max((R.right - R.left - T) / 47, 1);
        const int top = m_bShowWeight ? R.top + C + g : R.top;
        // The turned counts stand above the boxes and the values below, so both are taken off the
        // height; at least one pixel remains.
        const int bottom = std::max(m_bShowWeight ? R.bottom - g - V : R.bottom - 2 * g - V, top + 1);
        const int bh = bottom - top;
        m_rcBox = {0, top, bw, bottom};
        if (b) {
            dc->SetTextAlign(TA_RIGHT | TA_TOP);
            // Bound i is the right edge of class i, as values fall from left to right; half the
            // text height centres the turned label on it.
            for (int i : values)
                dc->TextOut(R.left + (46 - i) * bw - T / 2, bottom + 1,
                            FormatLabelValue(b[i], m_bExponent, m_nDecimals));
        }
        const int y0 = m_bShowWeight ? R.top + C + 1 : R.top;
        fill(dc, R.left, y0, R.left + bw, y0 + bh, kDark);
        for (int i = 0; i <= 44; ++i)
            fill(dc, R.left + (45 - i) * bw, y0, R.left + (46 - i) * bw, y0 + bh, classColour(i));
        fill(dc, R.left + 46 * bw, y0, R.left + 47 * bw, y0 + bh, kLight);
        if (m_bShowWeight && c) {
            dc->SetTextAlign(TA_RIGHT | TA_TOP);
            for (int i : weights) dc->TextOut(R.left + (45 - i) * bw, R.top, weightText(c[i]));
        }
        dc->SetTextAlign(TA_CENTER | TA_TOP);
        dc->TextOut(R.left + 47 * bw, top + bh / 2, m_strUnits);
    }
    dc->SetTextAlign(oldAlign);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    // The old font goes back before the local one is destroyed, since a font must not be deleted
    // while selected.
    dc->SelectObject(oldFont);
    // Only the drawing for the cached layer stores its extent; a printed one is in page units, and
    // a direct one must leave the screen state alone.
    if (!printing && !m_bDirect) {
        // A legend sized anew (shown, or its window resized) stays inside the window: its place moves left or up
        // by what would be cut.
        if (sized) {
            // Never onto the map, though: a legend wider than its room is cut at the window's edge rather than
            // laid over the map.
            const SIZE s = clientSize(m_pView);
            const RECT map = m_pView ? m_pView->m_rcDevice : RECT{0, 0, 0, 0};  // left, yBottom, right, yTop
            // A legend 120 wide at x = 900 in a window of 1000 moves to 879. The map limits below
            // come afterwards and so take precedence: a map ending at 890 pushes it to 891.
            m_x = std::max(0, std::min<int>(m_x, s.cx - (R.right - R.left) - 1));
            m_y = std::max(0, std::min<int>(m_y, s.cy - (R.bottom - R.top) - 1));
            if (m_bVertical && m_pView && m_pView->m_legend.show) m_x = std::max<int>(m_x, map.right + 1);
            if (!m_bVertical && m_pView && m_pView->m_legend.show) m_y = std::max<int>(m_y, map.top + 1);
        }
        // The stored extent stays at the origin while the tracker, which is drawn in the window,
        // gets the offset.
        m_rect = R;
        m_tracker.m_rect = offset(R, m_x, m_y);
    }
}

// ------------------------------------------------------------------------------------------------ scale bar

CScaleBarElement::CScaleBarElement(CKVGridView* view) : m_pView(view), m_lf(GetDefaultTextFont())
{
}

// The title stands above the stored rectangle, so the area is extended upwards by half of
// m_nExtraHeight, which is one title height.
BOOL CScaleBarElement::HitTest(int x, int y) const
{
    RECT r = offset(m_rect, m_x, m_y);
    r.top -= m_nExtraHeight / 2;
    return inside(r, x, y) ? TRUE : FALSE;
}

// Builds the title and the four tick labels; a zero, infinite or undefined factor gives empty
// texts. A factor of 0.25 means 1:40000, where 10 mm are 400 m, and the labels read 400, 0, 800
// and 1600.
CScaleBarElement::Texts CScaleBarElement::TextsFor(float scaleFactor, bool unitOnLast)
{
    Texts t;
    if (scaleFactor == 0 || !std::isfinite(scaleFactor)) return t;
    const float S = 10000.0f / scaleFactor;
    // From 1:100000 on the labels are in kilometres: at 1:200000 they read 2, 0, 4 and 8.
    const bool metres = S < 100000;
    const double d = metres ? 100 : 100000;
    t.unit = metres ? "m" : "km";
    const double u = S / d;
    char text[64];
    std::snprintf(text, sizeof text, "%s%.0f", "Scale 1:", static_cast<double>(S));
    t.title = text;
    const int ks[4] = {0, 1, 3, 5};
    for (int n = 0; n < 4; ++n) {
        // Distances count from the second tick, so zero lies one division in from the left end,
        // and the absolute value makes the label left of it positive.
        const double value = std::fabs(ks[n] * static_cast<double>(S) / d - u);
        if (ks[n] == 5 && unitOnLast)
            std::snprintf(text, sizeof text, "%.0f%s", value, t.unit.c_str());
        else
            std::snprintf(text, sizeof text, "%.0f", value);
        t.labels[n] = text;
    }
    return t;
}

// Draws a bar 50 units long and 2 high, with sx and sy as pixels per unit. Its filled look comes
// from lines three pixels thick through the middle of alternate boxes.
void CScaleBarElement::DrawBar(CDC* dc, int x0, int y0, double sx, double sy, const Texts& t)
{
    const int xe = static_cast<int>(x0 + 50 * sx), yb = static_cast<int>(y0 + 2 * sy), ym = static_cast<int>(y0 + sy);
    dc->MoveTo(x0, yb);
    dc->LineTo(xe, yb);
    const auto xk = [&](int k) {
        return static_cast<int>(x0 + k * 10 * sx);
    };
    const auto bars = [&](int a, int e) {
        for (int yy : {ym - 1, ym, ym + 1}) {
            dc->MoveTo(a, yy);
            dc->LineTo(e, yy);
        }
    };
    int label = 0;
    for (int k = 0; k <= 5; ++k) {
        if (k < 5) dc->Rectangle(xk(k), y0, xk(k + 1), yb);
        if (k == 2 || k == 4) bars(xk(k), xk(k + 1));
        // Labels are taken in sequence, so these ticks must match the 0, 1, 3, 5 that TextsFor
        // uses.
        if (k == 0 || k == 1 || k == 3 || k == 5) dc->TextOut(xk(k), static_cast<int>(yb + sy), t.labels[label++]);
    }
    // Divides the first box, the one left of zero, into fifths of 2 units and marks the first,
    // third and fifth.
    for (int j = 0; j <= 4; j += 2) {
        const int a = static_cast<int>(x0 + 2 * j * sx), e = static_cast<int>(x0 + 2 * (j + 1) * sx);
        bars(a, e);
        for (int xx : {a, e}) {
            dc->MoveTo(xx, y0);
            dc->LineTo(xx, yb);
        }
    }
}

void CScaleBarElement::Draw(CDC* dc)
{
    // Without a scale nothing is drawn, and the extent and tracker keep their earlier values.
    if (m_fScaleFactor == 0) return;
    const double sx = m_pView ? m_pView->m_dScaleX : 1, sy = m_pView ? m_pView->m_dScaleY : 1;
    const bool printing = dc->IsPrinting() != FALSE;
    CFont font;
    const LOGFONT lf = FontForContext(dc, m_lf);
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldText = dc->SetTextColor(m_clrText);
    const Texts t = TextsFor(m_fScaleFactor);
    RECT tr{0, 0, 0, 0}, ur{0, 0, 0, 0};
    // DT_CALCRECT only measures, and it needs the font already selected.
    dc->DrawText(t.title, &tr, DT_CALCRECT);
    dc->DrawText(t.unit, &ur, DT_CALCRECT);
    const int titleH = tr.bottom - tr.top, unitW = ur.right - ur.left, unitH = ur.bottom - ur.top;
    const RECT r = printing ? printerRect(dc, m_pView, m_rect, m_x, m_y) : offset(m_rect, m_x, m_y);
    const int x0 = r.left, y0 = r.top;
    const int xe = static_cast<int>(x0 + 50 * sx);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    DrawBar(dc, x0, y0, sx, sy, t);
    const COLORREF oldBk = dc->SetBkColor(0xFFFFFF);
    dc->TextOut(static_cast<int>(x0 + (xe - x0) * 0.5), y0 - titleH - 3, t.title);
    dc->SetBkColor(oldBk);
    // The height covers the bar (2 sy), the gap below it (sy) and one row of labels; the title is
    // left to m_nExtraHeight.
    m_rect = {0, 0, static_cast<int>(50 * sx), static_cast<int>(unitH + 3 * sy)};
    m_nExtraWidth = static_cast<int>(unitW + 5 * sx + 10);
    m_nExtraHeight = 2 * titleH;
    dc->SelectObject(oldFont);
    dc->SetTextColor(oldText);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    if (!printing) m_tracker.m_rect = offset(m_rect, m_x, m_y);
}

// ------------------------------------------------------------------------------------------------ north arrow

BOOL CNorthArrowElement::HitTest(int x, int y) const
{
    return inside(offset(m_rect, m_x, m_y), x, y) ? TRUE : FALSE;
}

// Two triangles share the line from the tip to a notch two thirds of the way down, the light one
// on the left. In a box 30 wide and 60 high the line runs at x = 15 from 0 to 40. The letter is
// placed 7.5 mm from the left, whatever the box's width.
void CNorthArrowElement::Shape(const RECT& r, double pixelsPerMmX, POINT light[3], POINT dark[3], POINT& letter)
{
    const float t = 1.0f / 3.0f;
    const int xm = static_cast<int>((r.left + r.right) * 0.5);
    const int yk = static_cast<int>(r.top + 2.0 * (r.bottom - r.top) * static_cast<double>(t));
    light[0] = {xm, r.top};
    light[1] = {xm, yk};
    light[2] = {r.left, r.bottom};
    dark[0] = {xm, r.top};
    dark[1] = {xm, yk};
    dark[2] = {r.right, r.bottom};
    letter = {static_cast<int>(r.left + pixelsPerMmX * 15 * 0.5), r.top};
}

void CNorthArrowElement::DrawIn(CDC* dc, const RECT& r, double pixelsPerMmX)
{
    POINT light[3], dark[3], letter;
    Shape(r, pixelsPerMmX, light, dark, letter);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush lightBrush(0xFAFAFA), darkBrush(RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&lightBrush);
    dc->Polygon(light, 3);
    dc->SelectObject(&darkBrush);
    dc->Polygon(dark, 3);
    // The default text font, bold and 14 high.
    LOGFONT lf = GetDefaultTextFont();
    lf.lfHeight = -14;
    lf.lfWeight = 700;
    // Scaling follows the change of height, so the 14 high letter grows with the page when
    // printing.
    lf = FontForContext(dc, lf);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // Bottom alignment at the top edge puts the letter above the tip, outside the rectangle used
    // for hit tests.
    dc->SetTextAlign(TA_CENTER | TA_BOTTOM);
    dc->TextOut(letter.x, letter.y, "N");
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
    // Brush and pen are put back before the local ones go out of scope.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
}

// The arrow is fitted to m_rect rather than measured, so its size must be set beforehand; drawing
// on screen updates the tracker alone.
void CNorthArrowElement::Draw(CDC* dc)
{
    const bool printing = dc->IsPrinting() != FALSE;
    const RECT r = printing ? printerRect(dc, m_pView, m_rect, m_x, m_y) : offset(m_rect, m_x, m_y);
    DrawIn(dc, r, m_pView ? m_pView->m_dScaleX : 1);
    if (!printing) m_tracker.m_rect = offset(m_rect, m_x, m_y);
}

// ------------------------------------------------------------------------------------------------ text

CTextElement::CTextElement(CKVGridView* view) : m_pView(view), m_lf(GetDefaultTextFont())
{
}

BOOL CTextElement::HitTest(int x, int y) const
{
    return inside(offset(m_rect, m_x, m_y), x, y) ? TRUE : FALSE;
}

void CTextElement::Draw(CDC* dc)
{
    const bool printing = dc->IsPrinting() != FALSE;
    const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
    CFont font;
    const LOGFONT lf = FontForContext(dc, m_lf);
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const RECT r = printing ? printerRect(dc, m_pView, m_rect, m_x, m_y) : offset(m_rect, m_x, m_y);
    const COLORREF oldText = dc->SetTextColor(m_clrText);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // A font height given as a character height is negative; taken as it is, it would stack the
    // lines upwards.
    DrawMultilineText(dc, {r.left, r.top}, {0, std::abs(static_cast<int>(lf.lfHeight))}, m_strText);
    RECT extent{0, 0, 0, 0};
    // Measured while the text's own font is still selected, or the extent would fit another font.
    dc->DrawText(m_strText, &extent, DT_CALCRECT);
    m_rect = {0, 0, extent.right - extent.left, extent.bottom - extent.top};
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
    dc->SetTextAlign(oldAlign);
    if (!printing) m_tracker.m_rect = offset(m_rect, m_x, m_y);
}

// ------------------------------------------------------------------------------------------------ in the view

void CKVGridView::DrawLayoutElements(CDC* dc, const RECT& client)
{
    if (m_legend.show && m_pLegend) {
        if (m_bDrawingToDC) {
            // Into a foreign context the legend draws at its own place, leaving its screen extent alone.
            m_pLegend->m_bDirect = TRUE;
            m_pLegend->Draw(dc);
            m_pLegend->m_bDirect = FALSE;
        } else {
            // The layer is redrawn only when marked dirty, and before the legend's rectangle and
            // place are read for the copy.
            if (IsLayerDirty(LayerLegend)) redrawLayer(LayerLegend, client);
            CDC layerDC;
            layerDC.CreateCompatibleDC(dc);
            CBitmap* old = layerDC.SelectObject(&m_layers[static_cast<std::size_t>(LayerLegend)]);
            const RECT& r = m_pLegend->m_rect;
            dc->BitBlt(m_pLegend->m_x, m_pLegend->m_y, r.right - r.left, r.bottom - r.top, &layerDC, r.left, r.top,
                       SRCCOPY);
            // The layer bitmap belongs to the view and can be selected into only one context at a
            // time, so it is released here.
            layerDC.SelectObject(old);
            // Selection handles go onto the target, not into the layer, so selecting the legend
            // does not make the cached picture stale.
            if (m_pLegend->IsSelected()) m_pLegend->m_tracker.Draw(dc);
        }
    }
    if (m_legend.drawScale && m_pScaleBar) {
        // The factor is copied before each drawing, so the bar follows the view's settings; zero
        // hides it.
        m_pScaleBar->m_fScaleFactor = m_legend.scaleFactor;
        m_pScaleBar->Draw(dc);
    }
    if (m_legend.drawText && m_pText) m_pText->Draw(dc);
    // Drawn last, the arrow lies over the other items where they overlap.
    if (m_legend.drawNorthArrow && m_pNorthArrow) m_pNorthArrow->Draw(dc);
}
