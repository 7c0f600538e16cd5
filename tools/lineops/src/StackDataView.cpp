/*
 * Holds curves as panes stacked over one rectangle and draws them through a shared X segment.
 * SetData copies arrays into a pane, whose first array fixes the point count; ComputeSegments,
 * called once pane 0 has its X values, then sets the visible range in each pane. OnDraw maps the
 * points with ToPixel, and OnMouseMove goes the other way with ToData to report the cursor to the
 * owner. Pane 0 supplies the outline, the label, the segments and the cursor coordinates for the
 * whole view.
 */
#include "StackDataView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kv/missing.h"
#include "kv/ui/msgmap.h"

namespace {

using kv::kMissing;

// A value the tools carry as missing.
bool Missing(double v)
{
    return std::fabs(v - kMissing) <= 1e-4;
}

// A pixel offset from a data position, truncated toward zero (kept within what an int holds).
int Offset(double v)
{
    // The clamp comes before the cast because converting a double beyond int's range is undefined.
    // The limit of 1e8 also leaves room to add the plot edge. 12.9 gives 12 and -12.9 gives -12.
    return static_cast<int>(std::trunc(std::clamp(v, -1e8, 1e8)));
}

}  // namespace

// ------------------------------------------------------------------------------------------------ pane

CStackPlotPane::CStackPlotPane() = default;

CStackPlotPane::~CStackPlotPane() = default;

// The wider margins are on the left and at the bottom: 0, 0, 400, 200 gives a plot from 10, 5 to
// 395, 190. A client area 15 pixels wide leaves a plot width of 0, which ToData has to allow for.
void CStackPlotPane::SetRect(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    m_plotLeft = left + 10;
    m_plotTop = top + 5;
    m_plotRight = right - 5;
    m_plotBottom = bottom - 10;
}

void CStackPlotPane::SetCount(int n)
{
    // A negative count becomes 0, which SetX and SetY treat as having no data.
    n = std::max(n, 0);
    // Arrays of another number of points go.
    if (n != m_count) {
        // Both arrays are sized by m_count, so they must be dropped together with the old count;
        // otherwise the loops would run past their ends.
        m_x.reset();
        m_y.reset();
    }
    m_count = n;
}

// The caller must supply at least m_count values, as that many are copied. A null pointer drops
// the array but leaves the ranges alone.
void CStackPlotPane::SetY(const double* values)
{
    if (!values || m_count <= 0) {
        m_y.reset();
        return;
    }
    // The number of points never changes while an array is held: the array is reused.
    if (!m_y) m_y = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(m_count));
    std::memcpy(m_y.get(), values, sizeof(double) * static_cast<std::size_t>(m_count));
    computeYExtremes();
    // Narrows the Y range just computed to the range already marked, so new Y data can arrive
    // after the X range has been set.
    SetXRange(m_markLow, m_markHigh);
}

// The first present value replaces the extremes of the previous data. If every value is missing,
// the old extremes remain.
void CStackPlotPane::computeYExtremes()
{
    bool any = false;
    for (int i = 0; i < m_count; ++i) {
        const double y = m_y[i];
        if (Missing(y)) continue;
        if (!any || y < m_yMin) m_yMin = y;
        if (!any || y > m_yMax) m_yMax = y;
        any = true;
    }
}

// Updates only the X extent. The marked and visible ranges stay as they were until SetXRange runs,
// for instance through ComputeSegments.
void CStackPlotPane::SetX(const double* values)
{
    if (!values || m_count <= 0) {
        m_x.reset();
        m_xMin = m_xMax = 0;
        return;
    }
    if (!m_x) m_x = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(m_count));
    std::memcpy(m_x.get(), values, sizeof(double) * static_cast<std::size_t>(m_count));
    m_xMin = m_xMax = m_x[0];
    for (int i = 1; i < m_count; ++i) {
        m_xMin = std::min(m_xMin, m_x[i]);
        m_xMax = std::max(m_xMax, m_x[i]);
    }
}

// With X = 0, 1, 2, 3, Y = 5, 1, 9, 2 and the range 2 to 3, the Y values 5, 9 and 2 count, and the
// Y range becomes 2 to 9. Without X values the range cannot be tested and every present Y counts.
void CStackPlotPane::SetXRange(double low, double high)
{
    // Stored ahead of the early return, so a range set before any Y data is there for SetY to
    // apply.
    m_markLow = m_visX0 = low;
    m_markHigh = m_visX1 = high;
    if (!m_y || m_count <= 0) return;
    // The first point always counts, the later ones where their X is in the range; missing values never.
    bool any = false;
    double min = 0, max = 0;
    for (int i = 0; i < m_count; ++i) {
        const double y = m_y[i];
        if (Missing(y)) continue;
        if (i > 0 && m_x && !(m_x[i] >= low && m_x[i] <= high)) continue;
        if (!any || y < min) min = y;
        if (!any || y > max) max = y;
        any = true;
    }
    if (!any) return;
    m_markYMin = m_yMin = m_visY0 = min;
    m_markYMax = m_yMax = m_visY1 = max;
}

void CStackPlotPane::GetMarkedRange(double& low, double& high) const
{
    low = m_markLow;
    high = m_markHigh;
}

void CStackPlotPane::GetXExtent(double& min, double& max) const
{
    min = m_xMin;
    max = m_xMax;
}

void CStackPlotPane::GetYRange(double& min, double& max) const
{
    min = m_yMin;
    max = m_yMax;
}

void CStackPlotPane::GetVisibleRange(double& x0, double& x1, double& y0, double& y1) const
{
    x0 = m_visX0;
    x1 = m_visX1;
    y0 = m_visY0;
    y1 = m_visY1;
}

CRect CStackPlotPane::GetPlotRect() const
{
    return CRect(m_plotLeft, m_plotTop, m_plotRight, m_plotBottom);
}

double CStackPlotPane::GetX(int i) const
{
    if (!m_x || i < 0 || i >= m_count) return kMissing;
    return m_x[i];
}

// Setting the count to 0 is what lets the next SetData choose a new number of points.
void CStackPlotPane::Clear()
{
    m_x.reset();
    m_y.reset();
    m_markLow = m_markHigh = m_markYMin = m_markYMax = 0;
    m_xMin = m_xMax = m_yMin = m_yMax = 0;
    m_visX0 = m_visX1 = m_visY0 = m_visY1 = 0;
    m_count = 0;
}

// Y grows upward in data and downward in pixels, so it is measured from the bottom edge. For a
// plot from 10 to 395 and a visible X range of 0 to 100, x = 50 gives 192.5, cut to 192, and pixel
// 202. A range of 0.0001 or less, such as a constant curve, is centred instead of being divided
// by.
CPoint CStackPlotPane::ToPixel(double x, double y) const
{
    const int w = m_plotRight - m_plotLeft, h = m_plotBottom - m_plotTop;
    const int px = std::fabs(m_visX1 - m_visX0) <= 0.0001
                       ? m_plotLeft + w / 2
                       : m_plotLeft + Offset(w * (x - m_visX0) / (m_visX1 - m_visX0));
    const int py = std::fabs(m_visY1 - m_visY0) <= 0.0001
                       ? m_plotBottom - h / 2
                       : m_plotBottom - Offset(h * (y - m_visY0) / (m_visY1 - m_visY0));
    return CPoint(px, py);
}

// Undoes ToPixel except for the truncated fraction: in the same plot, pixel 202 gives about 49.87.
// Pixels in the margins give values beyond the visible range, and a plot without width or height
// gives the low end.
void CStackPlotPane::ToData(CPoint p, double& x, double& y) const
{
    const int w = m_plotRight - m_plotLeft, h = m_plotBottom - m_plotTop;
    x = w ? m_visX0 + (m_visX1 - m_visX0) * (p.x - m_plotLeft) / w : m_visX0;
    y = h ? m_visY0 + (m_visY1 - m_visY0) * (m_plotBottom - p.y) / h : m_visY0;
}

void CStackPlotPane::DrawCurve(CDC* dc) const
{
    if (!m_x || !m_y) return;
    CPen pen(PS_SOLID, 1, m_curveColour);
    CPen* old = dc->SelectObject(&pen);
    // Missing values are stepped over: the line goes on from the last present point to the next one.
    bool first = true;
    for (int i = 0; i < m_count; ++i) {
        if (!(m_x[i] >= m_visX0 && m_x[i] <= m_visX1) || Missing(m_y[i])) continue;
        const CPoint p = ToPixel(m_x[i], m_y[i]);
        if (first)
            dc->MoveTo(p);
        else
            dc->LineTo(p);
        first = false;
    }
    // The old pen must be back in the device context before the local pen is destroyed, since GDI
    // cannot delete a selected pen.
    dc->SelectObject(old);
}

// LineTo leaves out its end point, so each side starts by drawing the corner that the previous one
// left open.
void CStackPlotPane::DrawOutline(CDC* dc) const
{
    CPen pen(PS_SOLID, 1, m_frameColour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(m_plotLeft, m_plotTop);
    dc->LineTo(m_plotRight, m_plotTop);
    dc->LineTo(m_plotRight, m_plotBottom);
    dc->LineTo(m_plotLeft, m_plotBottom);
    dc->LineTo(m_plotLeft, m_plotTop);
    dc->SelectObject(old);
}

void CStackPlotPane::DrawDivisions(CDC* dc) const
{
    const int d = m_divisions;
    if (d < 1) return;
    DrawOutline(dc);
    CPen pen(PS_SOLID, 1, m_frameColour);
    CPen* old = dc->SelectObject(&pen);
    const long long w = m_plotRight - m_plotLeft;
    // Also catches a plot with no width, where d is at least 1 and the loop below draws nothing.
    if (d > w) {
        // Lines closer than a pixel fill every inner column: one line per column, whatever the count.
        for (int x = m_plotLeft + 1; x < m_plotRight; ++x) {
            dc->MoveTo(x, m_plotTop);
            dc->LineTo(x, m_plotBottom);
        }
        dc->SelectObject(old);
        return;
    }
    for (int i = 1; i < d; ++i) {
        // L + i(R − L)/d to the nearest pixel, an exact half down: floor((2n + d − 1) / 2d) of n = Ld + i(R − L).
        const long long n = static_cast<long long>(m_plotLeft) * d + i * w;
        const long long twice = 2 * n + d - 1, den = 2LL * d;
        // Integer division cuts toward zero, so a negative numerator needs its own form to get the
        // floor: -3 over 8 must give -1, not 0.
        const long long q = twice >= 0 ? twice / den : -((-twice + den - 1) / den);
        const int x = static_cast<int>(q);
        dc->MoveTo(x, m_plotTop);
        dc->LineTo(x, m_plotBottom);
    }
    dc->SelectObject(old);
}

// ------------------------------------------------------------------------------------------------ view

IMPLEMENT_DYNCREATE(CStackDataView, CView)

BEGIN_MESSAGE_MAP(CStackDataView, CView)
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CStackDataView::CStackDataView(CWnd* owner) : m_ownerDialog(owner)
{
}

CStackDataView::~CStackDataView() = default;

CStackPlotPane* CStackDataView::GetPane(int pane) const
{
    if (pane < 0 || pane >= GetPaneCount()) return nullptr;
    return m_panes[static_cast<std::size_t>(pane)].get();
}

// Does nothing before the window exists; panes added by then get their rectangle from OnSize. They
// all get the same one, so pane 0's plot rectangle holds for the others.
void CStackDataView::layout()
{
    if (!GetSafeHwnd()) return;
    RECT r{};
    GetClientRect(&r);
    for (auto& p : m_panes) p->SetRect(r.left, r.top, r.right, r.bottom);
}

void CStackDataView::AddPane(const std::string& label)
{
    auto pane = std::make_unique<CStackPlotPane>();
    pane->SetLabel(label);
    m_panes.push_back(std::move(pane));
    layout();
    if (GetSafeHwnd()) Invalidate();
}

void CStackDataView::SetCurveColour(int pane, COLORREF colour)
{
    CStackPlotPane* p = GetPane(pane);
    if (!p) return;
    p->SetCurveColour(colour);
    if (GetSafeHwnd()) {
        const CRect r = p->GetPlotRect();
        InvalidateRect(&r);
    }
}

// If X arrives with 500 points, a Y of 400 is dropped without notice until Clear resets the count.
// No repaint is requested here; ComputeSegments does that once the arrays are in.
void CStackDataView::SetData(int isY, int pane, const double* values, int count)
{
    CStackPlotPane* p = GetPane(pane);
    if (!p) return;
    if (p->GetCount() == 0)
        p->SetCount(count);
    else if (count != p->GetCount())
        return;
    if (isY)
        p->SetY(values);
    else
        p->SetX(values);
}

void CStackDataView::ComputeSegments()
{
    CStackPlotPane* first = GetPane(0);
    if (!first) return;
    const int n = first->GetCount();
    double xmin = 0, xmax = 0;
    first->GetXExtent(xmin, xmax);
    if (n <= kSegmentPoints) {
        m_segmentCount = 1;
        m_segmentWidth = xmax - xmin;
    } else {
        m_segmentCount = (n + kSegmentPoints - 1) / kSegmentPoints;
        m_segmentWidth = (xmax - xmin) / m_segmentCount;
    }
    m_segmentLow = xmin;
    m_segmentHigh = xmin + m_segmentWidth;
    // The other panes follow pane 0's range, whatever their own X extent is, which keeps the
    // curves aligned.
    for (auto& p : m_panes) p->SetXRange(m_segmentLow, m_segmentHigh);
    if (GetSafeHwnd()) Invalidate();
}

void CStackDataView::GetSegmentRange(double& low, double& high) const
{
    low = m_segmentLow;
    high = m_segmentHigh;
}

void CStackDataView::SetDivisions(int pane, int n)
{
    CStackPlotPane* p = GetPane(pane);
    if (!p) return;
    // A pane starts with 0 divisions, and OnDraw then skips DrawDivisions. From here on it has at
    // least 1, which draws the outline without inner lines.
    p->SetDivisions(std::max(n, 1));
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// The panes themselves stay, with their labels and colours, ready for arrays of another length.
void CStackDataView::Clear()
{
    for (auto& p : m_panes) p->Clear();
    m_segmentLow = m_segmentHigh = m_segmentWidth = 0;
    m_segmentCount = 1;
}

void CStackDataView::OnDraw(CDC* dc)
{
    if (m_panes.empty()) return;
    const CStackPlotPane& first = *m_panes.front();
    first.DrawOutline(dc);
    const CRect r = first.GetPlotRect();
    dc->TextOut(r.left + 1, r.top + 10, first.GetLabel());
    // Panes are drawn in the order they were added, so a later curve lies over an earlier one.
    for (auto& p : m_panes) {
        if (p->GetDivisions() > 0) p->DrawDivisions(dc);
        p->DrawCurve(dc);
    }
}

void CStackDataView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    // Pixel positions depend on the plot rectangles, so these are renewed before the whole view is
    // repainted.
    layout();
    Invalidate();
}

void CStackDataView::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_panes.empty()) {
        RECT r{};
        GetClientRect(&r);
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom && m_ownerDialog) {
            double xy[2] = {0, 0};
            m_panes.front()->ToData(point, xy[0], xy[1]);
            // SendMessage returns only after the owner has handled the message, so the address of
            // the local array holds just that long. The owner must copy the two values, and
            // posting the message instead would leave it with a dead pointer.
            m_ownerDialog->SendMessage(UM_STACK_CURSOR, 0, reinterpret_cast<LPARAM>(xy));
        }
    }
    CView::OnMouseMove(flags, point);
}

void CStackDataView::OnLButtonDown(UINT flags, CPoint point)
{
    CView::OnLButtonDown(flags, point);
}

BOOL CStackDataView::OnEraseBkgnd(CDC* dc)
{
    return CView::OnEraseBkgnd(dc);
}
