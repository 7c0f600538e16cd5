/*
 * Draws the curves and turns mouse, scroll bar and command input into changes of the windows
 * shown. The document holds a minimum and a maximum to display for each curve, and the pixel
 * mappings read those, so zooming, scrolling and fitting change the windows and then ask for a
 * redraw. The plot frame handles the axes and ticks, and the zoom factors size the scrolled area.
 * X is mapped through the document's copy of curve 0's window, so a change of that window must be
 * followed by RefreshXWindow before pixels are computed. Messages about the session go on to the
 * document, whose UpdateAllViews leads back to the drawing.
 */
#include "PlotterView.h"

#include <algorithm>
#include <cmath>

#include "ChannelStyleDlg.h"
#include "ChildFrame.h"
#include "PlotSettingsDlgs.h"
#include "PlotterDoc.h"
#include "TrendRemovalDlg.h"
#include "kv/plotter/KVPlotter.h"
#include "kv/ui/bars.h"
#include "kv/ui/frame.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/view_host.h"
#include "kv/user_messages.h"

BEGIN_MESSAGE_MAP(CKVPlotterView, CScrollView)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_SETCURSOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_COMMAND(ID_PLOT_STYLE, &CKVPlotterView::OnStyle)
ON_COMMAND(ID_PLOT_ZOOM, &CKVPlotterView::OnZoom)
ON_UPDATE_COMMAND_UI(ID_PLOT_ZOOM, &CKVPlotterView::OnUpdateZoom)
ON_COMMAND(ID_PLOT_HOME, &CKVPlotterView::OnHome)
ON_COMMAND(ID_PLOT_X_CHANNEL, &CKVPlotterView::OnXChannel)
ON_COMMAND(ID_PLOT_X_SCALING, &CKVPlotterView::OnXScaling)
ON_COMMAND(ID_PLOT_PANEL, &CKVPlotterView::OnPanel)
ON_COMMAND(ID_PLOT_PREV_SEGMENT, &CKVPlotterView::OnPrevSegment)
ON_UPDATE_COMMAND_UI(ID_PLOT_PREV_SEGMENT, &CKVPlotterView::OnUpdatePrevSegment)
ON_COMMAND(ID_PLOT_NEXT_SEGMENT, &CKVPlotterView::OnNextSegment)
ON_UPDATE_COMMAND_UI(ID_PLOT_NEXT_SEGMENT, &CKVPlotterView::OnUpdateNextSegment)
ON_CBN_SELCHANGE(ID_PLOT_SEGMENT_LIST, &CKVPlotterView::OnSegmentList)
ON_COMMAND(ID_PLOT_TREND, &CKVPlotterView::OnTrend)
ON_COMMAND(ID_PLOT_SAVE_AS, &CKVPlotterView::OnSaveAs)
ON_COMMAND(ID_PLOT_Y_RESCALE, &CKVPlotterView::OnYRescale)
ON_UPDATE_COMMAND_UI(ID_PLOT_Y_RESCALE, &CKVPlotterView::OnUpdateYRescale)
ON_MESSAGE(UM_SESSION_END, &CKVPlotterView::OnSessionEnd)
ON_MESSAGE(UM_SHOW_CURRENT_COLUMN, &CKVPlotterView::OnShowCurrentColumn)
ON_MESSAGE(UM_REMOVE_CURRENT_COLUMN, &CKVPlotterView::OnRemoveColumn)
ON_MESSAGE(UM_REFRESH_CHANNEL_DATA, &CKVPlotterView::OnRefreshChannelData)
ON_MESSAGE(UM_REFRESH_CUR_LOC, &CKVPlotterView::OnRefreshCurLoc)
END_MESSAGE_MAP()

CKVPlotterView::CKVPlotterView() : m_zoomCursor(LoadCursor(nullptr, IDC_PLOT_ZOOM_CURSOR))
{
}

// The view owns the trend dialog. Its window has to be destroyed while the C++ object still
// exists, so DestroyWindow comes before delete.
CKVPlotterView::~CKVPlotterView()
{
    if (m_trendDlg) {
        m_trendDlg->DestroyWindow();
        delete m_trendDlg;
    }
}

CKVPlotterDoc* CKVPlotterView::GetDocument() const
{
    return dynamic_cast<CKVPlotterDoc*>(m_pDocument);
}

// Calls CView directly and passes over CScrollView, so a scroll offset applied there does not
// reach the DC. Drawing stays in client pixels, because scrolling moves the display windows and
// not the picture.
void CKVPlotterView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    CView::OnPrepareDC(dc, info);
}

// The setup runs once; a later call only renews the title. m_doc is set before the base call, so
// that whatever this call triggers already finds the document.
void CKVPlotterView::OnInitialUpdate()
{
    if (m_initialised) {
        if (m_doc) m_doc->SetTitle(m_doc->TitleText());
        return;
    }
    m_initialised = TRUE;
    m_doc = GetDocument();
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(100, 100));
    m_plotFrame.m_doc = m_doc;
    m_plotFrame.m_view = this;
    m_plotFrame.m_fontSize = 12;
    CViewHost* host = KVGetViewHost();
    m_trendDlg = new CTrendRemovalDlg(this);
    m_trendDlg->Create(IDD_TREND_REMOVAL, nullptr);
    m_trendDlg->ShowWindow(SW_HIDE);
    if (host && host->ReopenPending() && m_frame) m_frame->RestorePlacement();
}

void CKVPlotterView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    if (activate) {
        if (m_doc && m_doc->m_session) m_doc->RefillSegmentList();
        if (CViewHost* host = KVGetViewHost()) host->ViewActivated(KVViewKind::Plotter);
    }
    CScrollView::OnActivateView(activate, activateView, deactiveView);
}

// ------------------------------------------------------------------------------------------------ mappings

int CKVPlotterView::XToPixel(double x) const
{
    // Maps the X window linearly onto m_left to m_right: with 0 to 100 shown over pixels 0 to 500,
    // x = 25 lands on 125. A window of 1e-4 or less has no usable scale, so every x goes to the
    // middle.
    const double xmin = m_doc->m_xDisplayMin, xmax = m_doc->m_xDisplayMax;
    if (std::fabs(xmax - xmin) <= 1e-4) return m_left + (m_right - m_left) / 2;
    const double p = m_left + (m_right - m_left) * (x - xmin) / (xmax - xmin);
    const double r = RoundToDecimals(p, 0);
    return r > 2e9 ? 2000000000 : r < -2e9 ? -2000000000 : static_cast<int>(r);
}

double CKVPlotterView::PixelToX(int px) const
{
    const double xmin = m_doc->m_xDisplayMin, xmax = m_doc->m_xDisplayMax;
    if (m_right == m_left) return xmin;
    return xmin + (xmax - xmin) * (px - m_left) / (m_right - m_left);
}

// m_top is smaller than m_bottom, so the factor is negative and larger values go up: bottom 400,
// top 20 and a window of 0 to 10 put y = 5 at 400 - 190 = 210.
int CKVPlotterView::YToPixel(int curve, double y) const
{
    double ymin, ymax;
    m_doc->GetDisplayExtremes(curve, ymin, ymax);
    if (std::fabs(ymax - ymin) >= 1e-25) {
        const double t = std::trunc((m_top - m_bottom) * (y - ymin) / (ymax - ymin));
        return m_bottom + static_cast<int>(std::clamp(t, -2e9, 2e9));
    }
    return m_bottom + (m_top - m_bottom) / 2;
}

double CKVPlotterView::PixelToY(int curve, int py) const
{
    double ymin, ymax;
    m_doc->GetDisplayExtremes(curve, ymin, ymax);
    if (m_top == m_bottom) return ymin;
    return ymin + (py - m_bottom) * (ymax - ymin) / (m_top - m_bottom);
}

double CKVPlotterView::XScale() const
{
    const double d = m_doc->m_xDisplayMax - m_doc->m_xDisplayMin;
    return std::fabs(d) <= 1e-4 ? (m_right - m_left) / 2.0 : (m_right - m_left) / d;
}

// Pixels per Y unit, negative because pixel rows grow downward. The result 0 marks a window
// without height; DrawnY tests for it and places the curve in the middle.
double CKVPlotterView::YScale(int curve) const
{
    double ymin, ymax;
    m_doc->GetDisplayExtremes(curve, ymin, ymax);
    return std::fabs(ymax - ymin) <= 1e-25 ? 0.0 : (m_top - m_bottom) / (ymax - ymin);
}

namespace {
// The limits come before the cast, since casting a double that an int cannot hold is undefined.
// Points far outside a deep zoom can reach such values.
int pixel(double v)
{
    const double t = std::trunc(v);
    return static_cast<int>(std::clamp(t, -2e9, 2e9));
}
}  // namespace

// Curves, the marker box and the nearest-point search all place points with this, so a click is
// measured against the pixels drawn. With scale -38, bottom 400 and ymin 0, y = 5 gives 400 - 190
// - 2 = 208, which is 2 pixels above YToPixel's result.
int CKVPlotterView::DrawnY(int, double y, double ky, double ymin) const
{
    if (std::fabs(ky) >= 1e-25) return pixel((y - ymin) * ky) + m_bottom - 2;
    return m_top + (m_bottom - m_top) / 2;
}

// Distances are in pixels, so X and Y count alike however much their scales differ. The whole line
// is searched, including points outside the window shown; with no usable point the result is -1
// and the distance 1e30.
long CKVPlotterView::NearestCurveLocation(int curve, CPoint point, double* distance) const
{
    long best = -1;
    double bestDistance = 1e30;
    const double* xs = m_doc->CurveData(0);
    const double* ys = m_doc->CurveData(curve);
    if (xs && ys) {
        const double kx = XScale(), ky = YScale(curve);
        double ymin, ymax;
        m_doc->GetDisplayExtremes(curve, ymin, ymax);
        const long n = m_doc->GetPointCount();
        for (long i = 0; i < n; ++i) {
            if (m_doc->IsLocationDeleted(i)) continue;
            if (IsPlotMissing(xs[i]) || IsPlotMissing(ys[i])) continue;
            const double px = pixel((xs[i] - m_doc->m_xDisplayMin) * kx) + m_left;
            const double py = DrawnY(curve, ys[i], ky, ymin);
            const double d = std::sqrt((px - point.x) * (px - point.x) + (py - point.y) * (py - point.y));
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    }
    if (distance) *distance = bestDistance;
    return best;
}

// ------------------------------------------------------------------------------------------------ layout

void CKVPlotterView::UpdateScrollSizes()
{
    // The scrolled area grows with the zoom: a client width of 850 at zoom 4 gives (850 - 50) * 4
    // = 3200. A pane smaller than the margins gives a negative size, and the previous scroll sizes
    // are then kept.
    const int width = static_cast<int>(std::trunc((m_client.right - m_client.left - 50) * std::min(m_zoomX, 1e6)));
    const int height = static_cast<int>(std::trunc((m_client.bottom - m_client.top - 62.5) * std::min(m_zoomY, 1e6)));
    if (width >= 0 && height >= 0) SetScrollSizes(MM_TEXT, CSize(width, height));
}

void CKVPlotterView::OnSize(UINT type, int cx, int cy)
{
    if (cx == 0 || cy == 0) return;
    CScrollView::OnSize(type, cx, cy);
    GetClientRect(&m_client);
    m_plotFrame.m_client = m_client;
    m_left = m_client.left;
    m_right = m_client.right - 20;
    // Top and bottom are provisional; FontLayout below replaces them with values from the font
    // heights. The scroll sizes are set before SyncScrollPosition, which reads them.
    m_top = m_client.top + 12;
    m_bottom = m_client.top + cy - 50;
    m_plotFrame.SetPlotArea(m_left, m_right, m_bottom, m_top);
    UpdateScrollSizes();
    if (m_doc && m_doc->m_session && m_doc->m_plotData && m_doc->GetCurveCount() >= 2) SyncScrollPosition();
    if (m_doc) m_doc->m_plotWindowWidth = cx;
    FontLayout();
    if (m_doc) m_doc->UpdateAllViews(nullptr);
}

// Reserves room for the axis texts: below the plot, two X font heights plus 9, or the Y font
// height plus 6 if that is more. With both heights 15 and a client area from 0 to 400, bottom is
// 400 - 39 - 2 = 359 and top is 17. Callers without a DC measure on a recording one.
void CKVPlotterView::FontLayout(CDC* dc)
{
    if (!m_doc) return;
    CDC probe;
    if (!dc) {
        probe.CreateRecording();
        dc = &probe;
    }
    const int hX = GetFontTextHeight(dc, m_doc->m_xFont);
    const int hY = GetFontTextHeight(dc, m_doc->m_yFont);
    m_bottom = m_client.bottom - std::max(2 * hX + 9, hY + 6) - 2;
    m_top = m_client.top + hY + 2;
    m_plotFrame.SetPlotArea(m_left, m_right, m_bottom, m_top);
    m_doc->m_plotBottom = m_bottom;
    m_doc->m_plotTop = m_top;
    m_doc->m_yFontHeight = hY;
}

void CKVPlotterView::RefreshXFormat()
{
    m_plotFrame.RefreshFormat();
}

void CKVPlotterView::PassLocationToTrend()
{
    if (m_trendDlg && m_trendDlg->IsWindowVisible()) m_trendDlg->LocationPicked();
}

// Returns to the home view when the session has moved to another line than the one the frame was
// laid out for. Before the first drawing this is left to OnDraw, which makes its own test for a
// stale layout.
void CKVPlotterView::CheckLayoutLine()
{
    if (m_doc && m_doc->m_session && m_plotFrame.m_layoutLine != m_doc->m_session->GetCurrentProfile() &&
        m_firstDrawingDone)
        HomeView();
}

// ------------------------------------------------------------------------------------------------ drawing

void CKVPlotterView::OnPaint()
{
    KVPaintDoubleBuffered(this);
}

void CKVPlotterView::OnDraw(CDC* dc)
{
    if (dc->IsPrinting() || m_exportMode) {
        drawOutput(dc);
        return;
    }
    dc->SetBkColor(RGB(255, 255, 255));
    if (!m_doc || !m_doc->m_extremesValid || !m_doc->m_plotData) return;
    dc->SetBkMode(TRANSPARENT);
    FontLayout(dc);
    // A stale layout is reset before anything is drawn. RefreshXWindow follows because XScale and
    // XToPixel read the copied X window, and the frame comes last so that it lies over the curves
    // and the marker.
    if (LayoutStale()) HomeView();
    m_doc->RefreshXWindow();
    if (!m_plotFrame.HasLayout()) return;
    if (m_doc->GetCurveCount() >= 2) drawCurves(dc);
    drawMarker(dc);
    m_plotFrame.Draw(dc, dc->IsPrinting() != 0, m_exportMode != 0);
    m_firstDrawingDone = TRUE;
}

void CKVPlotterView::drawCurves(CDC* dc)
{
    const bool printing = dc->IsPrinting() != 0;
    const bool clip = printing || m_exportMode;
    const long n = m_doc->GetPointCount();
    const int count = m_doc->m_segmentsOn && m_doc->m_segmentCount > 0 ? m_doc->m_segmentCount : 1;
    const int k = count == 1 ? 0 : m_doc->m_currentSegment;
    // Neighbouring segments meet without gap or overlap: 25000 points in 3 segments give 0 to
    // 8333, 8333 to 16666 and 16666 to 25000, each end left out. The product is formed in long
    // long because k * n can exceed the 32 bits of a Windows long.
    const long from = static_cast<long>(static_cast<long long>(k) * n / count);
    const long to = static_cast<long>(static_cast<long long>(k + 1) * n / count);
    const double* xs = m_doc->CurveData(0);
    if (!xs) return;
    const double kx = XScale();
    const double xmin = m_doc->m_xDisplayMin;
    CPlotterAppData* data = m_doc->m_plotData;
    dc->KVBeginBatch();
    for (int c = 1; c < m_doc->GetCurveCount(); ++c) {
        const double* ys = m_doc->CurveData(c);
        if (!ys) continue;
        const COLORREF color = data->GetCurveColor(c);
        const int lineStyle = data->GetCurveLineStyle(c);
        const int symbol = data->GetCurveSymbolStyle(c);
        const int size = data->GetCurveSymbolSize(c) * (printing ? 4 : 1);
        CPen linePen;
        CreateStylePen(linePen, lineStyle, data->GetCurveLineWidth(c), color);
        CPen symbolPen(PS_INSIDEFRAME, 1, color);
        CBrush brush(color);
        CPen* oldPen = dc->SelectObject(&linePen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        double ymin, ymax;
        m_doc->GetDisplayExtremes(c, ymin, ymax);
        const double ky = YScale(c);
        bool started = false;
        for (long i = from; i < to; ++i) {
            if (m_doc->IsLocationDeleted(i)) continue;
            const double x = xs[i], y = ys[i];
            // A skipped point does not clear started, so the line runs straight from the last good
            // point to the next one.
            if (IsPlotMissing(x) || IsPlotMissing(y) || std::fabs(y) >= 1e30) continue;
            const int px = pixel((x - xmin) * kx) + m_left;
            int py = DrawnY(c, y, ky, ymin);
            // In print and export, points beside the plot area are dropped and those below it are
            // pulled up to the bottom edge. The test py != m_bottom further down then keeps
            // symbols off the points pulled up.
            if (clip) {
                if (px < m_left || px >= m_right) continue;
                if (py > m_bottom) py = m_bottom;
            }
            // LS_NO_LINE only moves the pen, so just the symbols appear.
            if (!started || lineStyle == LS_NO_LINE)
                dc->MoveTo(px, py);
            else
                dc->LineTo(px, py);
            started = true;
            if (symbol != SS_NONE && py != m_bottom) {
                dc->SelectObject(&symbolPen);
                DrawSymbol(dc, px, py, symbol, size);
                dc->SelectObject(&linePen);
            }
        }
        // The old objects go back before linePen and brush are destroyed at the end of the loop
        // body, since a GDI object should not be deleted while it is selected into a DC.
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
        if (printing)
            dc->FillSolidRect(m_left, m_bottom, m_right + 150 - m_left, m_client.bottom - m_bottom, RGB(255, 255, 255));
    }
    dc->KVEndBatch();
}

void CKVPlotterView::drawMarker(CDC* dc)
{
    if (dc->IsPrinting() || m_exportMode) return;
    double x;
    if (!m_doc->GetXAtCurrentLocation(x)) return;
    const int px = XToPixel(x);
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_HIGHLIGHT));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(px, 0);
    dc->LineTo(px, m_client.bottom);
    const int curve = m_doc->CurrentCurve();
    double y;
    // A location on the line can still hold 1e30 for no value; the vertical line is then drawn
    // without the box.
    if (curve > 0 && m_doc->GetCurveValueAtCurrentLocation(curve, y) && std::fabs(y - 1e30) > 1e-5) {
        double ymin, ymax;
        m_doc->GetDisplayExtremes(curve, ymin, ymax);
        const int py = DrawnY(curve, y, YScale(curve), ymin);
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(px - 5, py - 5, px + 5, py + 5);
        dc->SelectObject(static_cast<CBrush*>(oldBrush));
    }
    dc->SelectObject(old);
}

// ------------------------------------------------------------------------------------------------ Home View, zoom

void CKVPlotterView::HomeView()
{
    // Undoes zoom and scrolling, leaves zoom mode and gives the curves their full windows, with X
    // limited to the current segment. The windows are reset before ComputeTicks so that the ticks
    // can follow them. The flag passed to ResetDisplayExtremes only decides whether that call
    // updates the views too; the last line does so in any case.
    if (!m_doc) return;
    m_zoomX = m_zoomY = 1.0;
    m_mode = 0;
    m_zoomRect = RECT{};
    UpdateScrollSizes();
    ScrollToPosition(CPoint(0, 0));
    m_scrollX = m_scrollY = 0;
    m_doc->ResetDisplayExtremes(m_firstDrawingDone);
    m_doc->m_zoomed = FALSE;
    m_plotFrame.m_autoIncrement = TRUE;
    m_plotFrame.ComputeTicks();
    m_plotFrame.m_formatInUse = m_plotFrame.m_numberFormat;
    FontLayout();
    m_doc->RefreshXWindow();
    m_doc->UpdateAllViews(nullptr);
}

// The user may drag in any direction, so the edges are put in order first. A drag is ignored only
// if both sides are under 10 pixels; a strip 5 wide and 200 high still zooms.
void CKVPlotterView::ApplyZoom(RECT r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    {
        CClientDC dc(this);
        OnPrepareDC(&dc);
        dc.LPtoDP(&r);
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w < 10 && h < 10) return;
    if (!m_doc || m_doc->GetCurveCount() < 1) return;
    m_doc->RefreshXWindow();
    // The new limits are read while the old windows are still in force, because changing a window
    // first would change what its pixels mean.
    const double x1 = PixelToX(r.left), x2 = PixelToX(r.right);
    std::vector<std::pair<double, double>> ys;
    for (int c = 1; c < m_doc->GetCurveCount(); ++c) {
        const double a = PixelToY(c, r.bottom), b = PixelToY(c, r.top);
        ys.emplace_back(std::min(a, b), std::max(a, b));
    }
    m_doc->SetDisplayExtremes(0, x1, x2);
    // Successive zooms multiply: a rectangle 200 wide in a client area of 800 makes the X zoom 4
    // times larger.
    if (w > 0) m_zoomX *= double(m_client.right - m_client.left) / w;
    const int decimals = m_plotFrame.m_decimals;
    for (int c = 1; c < m_doc->GetCurveCount(); ++c)
        m_doc->SetDisplayExtremes(c, ys[static_cast<std::size_t>(c - 1)].first,
                                  ys[static_cast<std::size_t>(c - 1)].second);
    if (h > 0) m_zoomY *= double(m_client.bottom - m_client.top) / h;
    if (m_plotFrame.m_autoIncrement) {
        // Five steps fit across the window: 10 to 12 gives 0.4. The decimals are raised if the
        // step needs more, but not lowered.
        const double increment = (x2 - x1) * 0.2;
        if (m_doc->GetCurveChannel(0) != -1 && DecimalsNeeded(increment) > decimals)
            m_plotFrame.m_decimals = DecimalsNeeded(increment);
        m_plotFrame.SetIncrement(increment);
    }
    m_plotFrame.SetFirstTick(x1);
    m_plotFrame.m_formatInUse = m_plotFrame.m_numberFormat;
    UpdateScrollSizes();
    m_doc->RefreshXWindow();
    SyncScrollPosition();
    m_doc->m_zoomed = TRUE;
    // With the option on, the fit to the visible values takes over from the heights of the
    // rectangle.
    if (m_autoYRescale) AutoYRescale();
    FontLayout();
    m_doc->UpdateAllViews(nullptr);
}

bool CKVPlotterView::visibleIndexRange(long& start, long& end) const
{
    // X may fall along the line, so the two indices are put in order. The result is false when no
    // location is left to measure from.
    const long i1 = m_doc->NearestLocation(m_doc->m_xDisplayMin), i2 = m_doc->NearestLocation(m_doc->m_xDisplayMax);
    if (i1 < 0 || i2 < 0) return false;
    start = std::min(i1, i2);
    end = std::max(i1, i2);
    return true;
}

// The fits take the values the drawing shows: deleted locations and missing values are left out.
bool CKVPlotterView::visibleRange(int c, long start, long end, double& mn, double& mx) const
{
    const double* ys = m_doc->CurveData(c);
    mn = 1e30;
    mx = -1e30;
    if (!ys) return false;
    for (long i = start; i <= end; ++i) {
        if (m_doc->IsLocationDeleted(i)) continue;
        const double y = ys[i];
        if (IsPlotMissing(y) || std::fabs(y) >= 1e30) continue;
        mn = std::min(mn, y);
        mx = std::max(mx, y);
    }
    return mn <= mx;
}

// Fits Y to the values inside the X window. With separate scales the current curve is fitted and
// the others follow in proportion; with a shared scale all Y curves get the union of their visible
// values. Callers pass recomputeZoomX as false to keep an X zoom they have already worked out.
void CKVPlotterView::AutoYRescale(bool recomputeZoomX)
{
    if (!m_doc || m_doc->GetCurveCount() < 2) return;
    m_doc->RefreshXWindow();
    long start, end;
    if (!visibleIndexRange(start, end)) return;
    double xdmin, xdmax;
    m_doc->GetXDataExtremes(m_doc->GetCurveChannel(0), xdmin, xdmax);
    const int n = m_doc->GetCurveCount();
    if (!m_doc->m_sameScale) {
        const int cur = m_doc->CurrentCurve();
        if (cur < 1) return;
        double mn, mx;
        if (!visibleRange(cur, start, end, mn, mx)) return;
        double rmin, rmax, dmin, dmax;
        m_doc->GetDataRange(cur, rmin, rmax);
        m_doc->GetDisplayExtremes(cur, dmin, dmax);
        mn = std::max(mn, rmin);
        mx = std::min(mx, rmax);
        const double range = rmax - rmin;
        // p is how far the lower edge moves, in percent of the curve's data range. If the curve
        // holds and shows 0 to 100 and its visible values are 20 to 70, p is 20 and m_zoomY is 2.
        // Another curve holding and showing 0 to 10 then runs from 0 + 20 * 10 / 100 = 2 to 2 + 10
        // / 2 = 7.
        const double p = std::fabs(range) > 0 ? (mn - dmin) * 100 / range : 0;
        if (std::fabs(mx - mn) > 1e-6) m_zoomY = range / (mx - mn);
        if (recomputeZoomX && end - start > 0 && xdmax - xdmin > 1e-6) m_zoomX = (xdmax - xdmin) / (end - start);
        m_doc->SetDisplayExtremes(cur, mn, mx);
        if (n > 2)
            for (int c = 1; c < n; ++c) {
                if (c == cur) continue;
                double cmin, cmax, crmin, crmax;
                m_doc->GetDisplayExtremes(c, cmin, cmax);
                m_doc->GetDataRange(c, crmin, crmax);
                const double newMin = cmin + p * (crmax - crmin) / 100;
                m_doc->SetDisplayExtremes(c, newMin, newMin + (crmax - crmin) / m_zoomY);
            }
    } else {
        double mn = 1e30, mx = -1e30, umin = 1e30, umax = -1e30;
        for (int c = 1; c < n; ++c) {
            double a, b;
            if (visibleRange(c, start, end, a, b)) {
                mn = std::min(mn, a);
                mx = std::max(mx, b);
            }
            m_doc->GetDataRange(c, a, b);
            umin = std::min(umin, a);
            umax = std::max(umax, b);
        }
        // With nothing visible in any curve the windows stay as they are, instead of taking the
        // inverted pair mn and mx began with.
        if (!(mn <= mx)) return;
        for (int c = 1; c < n; ++c) m_doc->SetDisplayExtremes(c, mn, mx);
        if (mx - mn > 1e-6) m_zoomY = (umax - umin) / (mx - mn);
        if (recomputeZoomX && end > start) m_zoomX = (xdmax - xdmin) / (end - start);
    }
    UpdateScrollSizes();
}

// Unlike AutoYRescale, this fits each curve to its own visible values when the scales are
// separate, and a curve with none keeps its window. Only the current curve sets m_zoomY, because
// the vertical scroll position follows that curve.
void CKVPlotterView::FitYWindows()
{
    if (!m_doc || m_doc->GetCurveCount() < 2) return;
    if (m_doc->m_sameScale) {
        AutoYRescale();
        return;
    }
    m_doc->RefreshXWindow();
    long start, end;
    if (!visibleIndexRange(start, end)) return;
    double xdmin, xdmax;
    m_doc->GetXDataExtremes(m_doc->GetCurveChannel(0), xdmin, xdmax);
    if (end - start > 1e-6) m_zoomX = (xdmax - xdmin) / (end - start);
    const int cur = m_doc->CurrentCurve();
    for (int c = 1; c < m_doc->GetCurveCount(); ++c) {
        double mn, mx, rmin, rmax;
        if (!visibleRange(c, start, end, mn, mx)) continue;
        m_doc->GetDataRange(c, rmin, rmax);
        mn = std::max(mn, rmin);
        mx = std::min(mx, rmax);
        m_doc->SetDisplayExtremes(c, mn, mx);
        if (c == cur && mx - mn > 1e-6) m_zoomY = (rmax - rmin) / (mx - mn);
    }
    UpdateScrollSizes();
}

// ------------------------------------------------------------------------------------------------ scrolling

void CKVPlotterView::SyncScrollPosition()
{
    // Derives the scroll position from the windows: with a total width of 3200, ticks from 0 to
    // 100 and a window starting at 25, m_scrollX is 800. Y is measured from the top, so it uses
    // the distance from the window's maximum up to the data maximum.
    if (!m_doc) return;
    const CSize total = GetTotalSize();
    double tmin, tmax, d0, d0max;
    m_plotFrame.GetTickRange(tmin, tmax);
    m_doc->GetDisplayExtremes(0, d0, d0max);
    const double fx = std::fabs(tmax - tmin) <= 1e-5 ? (d0 - tmin) * 0.5 : (d0 - tmin) / (tmax - tmin);
    m_scrollX = pixel(total.cx * fx);
    const int cur = m_doc->CurrentCurve();
    if (cur <= 0) return;
    double rmin, rmax, dmin, dmax;
    m_doc->GetDataRange(cur, rmin, rmax);
    m_doc->GetDisplayExtremes(cur, dmin, dmax);
    const double fy = std::fabs(rmax - rmin) <= 1e-5 ? (rmax - dmax) * 0.5 : (rmax - dmax) / (rmax - rmin);
    m_scrollY = pixel(total.cy * fy);
    ScrollToPosition(CPoint(m_scrollX, m_scrollY));
}

// Gives the limits a window may move within: the tick range for X, the union of the Y ranges under
// a shared scale, otherwise the curve's own data range.
void CKVPlotterView::scrollRange(int curve, double& rmin, double& rmax) const
{
    if (curve == 0) {
        m_plotFrame.GetTickRange(rmin, rmax);
        return;
    }
    if (m_doc->m_sameScale) {
        rmin = 1e30;
        rmax = -1e30;
        for (int c = 1; c < m_doc->GetCurveCount(); ++c) {
            double a, b;
            m_doc->GetDataRange(c, a, b);
            rmin = std::min(rmin, a);
            rmax = std::max(rmax, b);
        }
        return;
    }
    m_doc->GetDataRange(curve, rmin, rmax);
}

// Moves a window without changing its width. A line step is 1 % of the range from scrollRange and
// is shortened at an edge: with limits 0 to 100 and a window starting at 0.4, a step left moves
// 0.4 and not 1.
void CKVPlotterView::ShiftWindow(int curve, UINT code, int pos)
{
    double dmin, dmax, rmin, rmax;
    m_doc->GetDisplayExtremes(curve, dmin, dmax);
    scrollRange(curve, rmin, rmax);
    if (!(rmin <= rmax)) return;
    const double step = (rmax - rmin) * 0.01;
    const CSize total = GetTotalSize();
    double delta = 0;
    if (code == SB_LINELEFT) {
        delta = dmin - step < rmin ? rmin - dmin : -step;
    } else if (code == SB_LINERIGHT) {
        delta = dmax + step > rmax ? rmax - dmax : step;
    } else if (code == SB_THUMBTRACK) {
        // The thumb's travel from the stored position is scaled back to data units. The Y term is
        // reversed because scroll positions grow downward while values grow upward.
        if (curve == 0)
            delta = total.cx > 0 ? (pos - m_scrollX) * (rmax - rmin) / total.cx : 0;
        else
            delta = total.cy > 0 ? (m_scrollY - pos) * (rmax - rmin) / total.cy : 0;
        if (dmin + delta < rmin) delta = rmin - dmin;
        if (dmax + delta > rmax) delta = rmax - dmax;
    }
    m_doc->SetDisplayExtremes(curve, dmin + delta, dmax + delta);
    if (curve == 0) m_plotFrame.SetFirstTick(dmin + delta);
}

void CKVPlotterView::OnHScroll(UINT code, UINT pos, CWnd*)
{
    if (!m_doc || m_doc->GetCurveCount() < 1) return;
    if (code != SB_LINELEFT && code != SB_LINERIGHT && code != SB_THUMBTRACK) return;
    double dmin, dmax, xdmin, xdmax, tmin, tmax;
    m_doc->GetDisplayExtremes(0, dmin, dmax);
    m_doc->GetDataRange(0, xdmin, xdmax);
    m_plotFrame.GetTickRange(tmin, tmax);
    const double s = std::min(m_plotFrame.m_increment, (tmax - tmin) * 0.01);
    // A step left is refused once the window starts at or below the data minimum, and a step right
    // once its left edge comes within one step of the data maximum. ShiftWindow applies the limits
    // of the tick range on top of this.
    if (code == SB_LINELEFT && dmin <= xdmin) return;
    if (code == SB_LINERIGHT && dmin + s >= xdmax) return;
    ShiftWindow(0, code, static_cast<int>(pos));
    UpdateScrollSizes();
    m_doc->RefreshXWindow();
    if (m_autoYRescale) AutoYRescale();
    m_doc->UpdateAllViews(nullptr);
    SyncScrollPosition();
}

void CKVPlotterView::OnVScroll(UINT code, UINT pos, CWnd*)
{
    if (!m_doc || m_doc->GetCurveCount() < 2) return;
    if (code != SB_LINEUP && code != SB_LINEDOWN && code != SB_THUMBTRACK) return;
    const int cur = m_doc->CurrentCurve();
    if (cur < 1) return;
    double dmin, dmax, rmin, rmax;
    m_doc->GetDisplayExtremes(cur, dmin, dmax);
    scrollRange(cur, rmin, rmax);
    const CSize total = GetTotalSize();
    UINT shift = code;
    if (code == SB_THUMBTRACK) {
        const double newMin = total.cy > 0 ? dmin + (m_scrollY - int(pos)) * (rmax - rmin) / total.cy : dmin;
        if (newMin < rmin || newMin > rmax) return;
    } else if (code == SB_LINEUP) {
        if (!(dmax < rmax)) return;
        // ShiftWindow takes left as down in value and right as up. Windows gives SB_LINEUP the
        // same number as SB_LINELEFT, so passing the code on unchanged would move the curves the
        // wrong way.
        shift = SB_LINERIGHT;
    } else {
        if (!(dmin > rmin)) return;
        shift = SB_LINELEFT;
    }
    // Each Y curve moves by a share of its own scroll range, so the curves keep in step unless one
    // reaches its limit. m_scrollY changes only after the loop, so they all see the same thumb
    // travel.
    for (int c = 1; c < m_doc->GetCurveCount(); ++c) ShiftWindow(c, shift, static_cast<int>(pos));
    double d0, d0max;
    m_doc->GetDisplayExtremes(0, d0, d0max);
    m_plotFrame.SetFirstTick(d0);
    m_doc->UpdateAllViews(nullptr);
    SyncScrollPosition();
}

// ------------------------------------------------------------------------------------------------ mouse

void CKVPlotterView::DrawRubberBand(CDC* dc)
{
    // With R2_NOTXORPEN a second pass over the same rectangle restores the pixels, so OnMouseMove
    // calls this once to erase and once to draw. RestoreDC deselects the pen before it is
    // destroyed.
    const int saved = dc->SaveDC();
    dc->SetROP2(R2_NOTXORPEN);
    CPen pen(PS_SOLID, 0, RGB(0, 0, 160));
    dc->SelectObject(&pen);
    const RECT& r = m_zoomRect;
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
    dc->LineTo(r.left, r.top);
    dc->RestoreDC(saved);
}

void CKVPlotterView::OnLButtonDown(UINT, CPoint point)
{
    Default();
    if (!m_doc || m_doc->GetCurveCount() < 2) return;
    // In zoom mode the press starts a rectangle. Otherwise it picks the point of the current curve
    // nearest to the mouse and makes it the session's current location.
    if (m_mode == 2) {
        m_capturing = TRUE;
        SetCapture();
        m_zoomRect = RECT{point.x, point.y, point.x, point.y};
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
    } else if (!m_capturing) {
        m_capturing = TRUE;
        SetCapture();
        const long loc = NearestCurveLocation(m_doc->CurrentCurve(), point);
        m_doc->SetCurrentLocation(loc);
        if (m_trendDlg && m_trendDlg->IsWindowVisible()) m_trendDlg->LocationPicked();
        Invalidate(FALSE);
    }
}

void CKVPlotterView::OnMouseMove(UINT, CPoint point)
{
    Default();
    if (CViewHost* host = KVGetViewHost())
        if (CStatusBar* bar = host->GetStatusBar())
            for (int i = 1; i <= 3 && i < bar->GetCount(); ++i) bar->SetPaneText(i, "");
    if (m_capturing && m_mode == 2) {
        CClientDC dc(this);
        DrawRubberBand(&dc);
        m_zoomRect.right = point.x;
        m_zoomRect.bottom = point.y;
        DrawRubberBand(&dc);
    }
}

void CKVPlotterView::OnLButtonUp(UINT, CPoint)
{
    Default();
    if (!m_capturing) return;
    m_capturing = FALSE;
    ReleaseCapture();
    // Zoom mode stays on, so further rectangles can be drawn until OnZoom or HomeView ends it. A
    // click without movement leaves an empty rectangle, which ApplyZoom ignores.
    if (m_mode == 2) ApplyZoom(m_zoomRect);
}

void CKVPlotterView::OnLButtonDblClk(UINT, CPoint point)
{
    if (m_doc && m_doc->GetCurveCount() >= 2) {
        if (point.y <= m_top || point.y >= m_bottom) {
            const RECT& t = m_plotFrame.m_titleRect;
            if (point.x > t.left && point.x < t.right && point.y > t.top && point.y < t.bottom)
                SendMessage(WM_COMMAND, ID_PLOT_X_CHANNEL, 0);
            else if (point.y > m_bottom)
                SendMessage(WM_COMMAND, ID_PLOT_X_SCALING, 0);
        } else {
            // Inside the plot the search covers all Y curves, so a double click can change the
            // current channel, while a single click stays on the current curve.
            long best = -1;
            int bestCurve = -1;
            double bestDistance = 1e30;
            for (int c = 1; c < m_doc->GetCurveCount(); ++c) {
                double d;
                const long loc = NearestCurveLocation(c, point, &d);
                if (loc != -1 && d < bestDistance) {
                    bestDistance = d;
                    best = loc;
                    bestCurve = c;
                }
            }
            if (bestCurve > 0) m_doc->SetCurrentChannelFromCurve(bestCurve);
            if (best != -1 && !m_capturing) {
                // Windows sends one more button-up after a double click, and OnLButtonUp then
                // releases this capture.
                m_capturing = TRUE;
                SetCapture();
                m_doc->SetCurrentLocation(best);
                m_doc->UpdateAllViews(nullptr);
            }
        }
    }
    Default();
}

BOOL CKVPlotterView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (hitTest == HTCLIENT) {
        SetCursor(m_mode == 2 ? m_zoomCursor : LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    }
    return CScrollView::OnSetCursor(wnd, hitTest, message);
}

// ------------------------------------------------------------------------------------------------ commands

void CKVPlotterView::OnZoom()
{
    m_mode = m_mode == 2 ? 0 : 2;
}

void CKVPlotterView::OnUpdateZoom(CCmdUI* ui)
{
    ui->SetCheck(m_mode == 2);
}

void CKVPlotterView::OnHome()
{
    HomeView();
}

void CKVPlotterView::ChangeSegment(int segment)
{
    if (!m_doc) return;
    // The index is not tested here; the callers keep it within 0 to m_segmentCount - 1. It is
    // stored before HomeView, which takes the X range of the current segment. Selecting a list
    // entry from code sends no CBN_SELCHANGE, so OnSegmentList is not called in turn.
    m_doc->m_currentSegment = segment;
    HomeView();
    if (m_doc->m_toolbar && m_doc->m_toolbar->m_segments.GetSafeHwnd()) m_doc->m_toolbar->m_segments.SetCurSel(segment);
}

void CKVPlotterView::OnPrevSegment()
{
    if (m_doc && m_doc->m_currentSegment > 0) ChangeSegment(m_doc->m_currentSegment - 1);
}

void CKVPlotterView::OnUpdatePrevSegment(CCmdUI* ui)
{
    ui->Enable(m_doc && m_doc->m_segmentCount > 1 && m_doc->m_currentSegment > 0);
}

void CKVPlotterView::OnNextSegment()
{
    if (m_doc && m_doc->m_currentSegment < m_doc->m_segmentCount - 1) ChangeSegment(m_doc->m_currentSegment + 1);
}

void CKVPlotterView::OnUpdateNextSegment(CCmdUI* ui)
{
    ui->Enable(m_doc && m_doc->m_segmentCount > 1 && m_doc->m_currentSegment < m_doc->m_segmentCount - 1);
}

void CKVPlotterView::OnSegmentList()
{
    if (!m_doc || !m_doc->m_toolbar) return;
    const int sel = m_doc->m_toolbar->m_segments.GetCurSel();
    if (sel >= 0 && sel < m_doc->m_segmentCount) ChangeSegment(sel);
}

void CKVPlotterView::OnYRescale()
{
    m_autoYRescale = !m_autoYRescale;
    AutoYRescale();
    if (m_doc) m_doc->UpdateAllViews(nullptr);
}

void CKVPlotterView::OnUpdateYRescale(CCmdUI* ui)
{
    ui->SetCheck(m_autoYRescale);
}

void CKVPlotterView::OnStyle()
{
    CChannelStyleDlg dlg(this);
    dlg.DoModal();
}

void CKVPlotterView::OnXScaling()
{
    if (!m_doc || !m_doc->m_plotData || m_doc->GetCurveCount() < 1) return;
    CAxesSettingDlg dlg(this, m_doc);
    if (dlg.DoModal() == IDOK) {
        ApplyAxesSetting(dlg);
    } else {
        // Fonts chosen in the dialog stay chosen.
        FontLayout();
        m_doc->UpdateAllViews(nullptr);
    }
}

void CKVPlotterView::ApplyAxesSetting(const CAxesSettingDlg& dlg)
{
    if (dlg.m_minChanged || dlg.m_maxChanged) {
        double dmin, dmax, xdmin, xdmax;
        m_doc->GetDisplayExtremes(0, dmin, dmax);
        // Only an edge the user edited replaces the stored one.
        if (dlg.m_minChanged) dmin = dlg.m_minX;
        if (dlg.m_maxChanged) dmax = dlg.m_maxX;
        m_doc->SetDisplayExtremes(0, dmin, dmax);
        m_doc->RefreshXWindow();
        m_doc->GetXDataExtremes(m_doc->GetCurveChannel(0), xdmin, xdmax);
        // With data from 0 to 100 and a window of 20 to 45 the zoom is 100 / 25 = 4.
        if (std::fabs(dlg.m_maxX - dlg.m_minX) > 1e-6) m_zoomX = (xdmax - xdmin) / (dlg.m_maxX - dlg.m_minX);
        // Passing false keeps the X zoom just computed. The Y fit is tied to a changed X window,
        // so the option does nothing when neither limit was edited.
        if (dlg.m_rescaleY) AutoYRescale(false);
        m_plotFrame.SetFirstTick(dlg.m_minX);
        UpdateScrollSizes();
        SyncScrollPosition();
    }
    m_plotFrame.m_decimals = dlg.m_decimals;
    m_plotFrame.SetIncrement(dlg.m_increment);
    if (dlg.m_fontSizeChanged) m_plotFrame.m_fontSize = dlg.m_fontSize;
    m_plotFrame.m_formatInUse = m_plotFrame.m_numberFormat = dlg.m_numberFormat;
    m_plotFrame.m_autoIncrement = dlg.m_autoIncrement ? TRUE : FALSE;
    FontLayout();
    m_doc->UpdateAllViews(nullptr);
}

void CKVPlotterView::OnXChannel()
{
    if (!m_doc || !m_doc->m_plotData) return;
    CSetXAxisDlg dlg(this);
    dlg.DoModal();
    ApplyXChannel(dlg.m_result);
}

void CKVPlotterView::ApplyXChannel(int displayIndex)
{
    m_doc->SetXChannel(displayIndex);
    m_plotFrame.m_refreshPending = TRUE;
    HomeView();
    if (m_trendDlg && m_trendDlg->IsWindowVisible()) m_trendDlg->XChannelChanged(displayIndex);
}

void CKVPlotterView::OnPanel()
{
    if (!m_doc) return;
    CPanelSettingsDlg dlg(this);
    if (dlg.DoModal() == IDOK) ApplyPanelSettings(dlg);
}

void CKVPlotterView::ApplyPanelSettings(const CPanelSettingsDlg& dlg)
{
    if ((dlg.m_sameScale != 0) != (m_doc->m_sameScale != 0)) {
        // Stored first, because FitYWindows chooses its way of fitting by this flag.
        m_doc->m_sameScale = dlg.m_sameScale ? TRUE : FALSE;
        FitYWindows();
        m_doc->UpdateAllViews(nullptr);
    }
    const bool on = dlg.m_bySegments != 0;
    const int count = on ? std::max(1, dlg.m_segmentCount) : 1;
    // Without a real change the current segment is kept. With a new count the old index could lie
    // past the end, so it goes back to 0.
    if (on != (m_doc->m_segmentsOn != 0) || (on && count != m_doc->m_segmentCount)) {
        m_doc->m_segmentsOn = on ? TRUE : FALSE;
        m_doc->m_segmentCount = count;
        m_doc->m_currentSegment = 0;
        m_plotFrame.ComputeTicks();
        m_doc->RefillSegmentList();
    }
    Invalidate();
}

void CKVPlotterView::OnTrend()
{
    if (m_trendDlg && !m_trendDlg->IsWindowVisible()) m_trendDlg->Show();
}

void CKVPlotterView::OnUpdateEnabled(CCmdUI* ui)
{
    ui->Enable(TRUE);
}

// ------------------------------------------------------------------------------------------------ messages

LRESULT CKVPlotterView::OnSessionEnd(WPARAM, LPARAM)
{
    // The ordinary close would only hide the plotter, but the session it reads from is ending.
    if (m_doc) m_doc->CloseForReal();
    return 0;
}

LRESULT CKVPlotterView::OnShowCurrentColumn(WPARAM, LPARAM channel)
{
    if (m_doc) m_doc->ShowColumnMessage(channel);
    return 0;
}

LRESULT CKVPlotterView::OnRemoveColumn(WPARAM, LPARAM channel)
{
    if (m_doc) m_doc->RemoveColumnMessage(channel);
    return 0;
}

LRESULT CKVPlotterView::OnRefreshChannelData(WPARAM flag, LPARAM channel)
{
    Invalidate(FALSE);
    UpdateWindow();
    if (m_doc) m_doc->RefreshChannelData(CKVPlotterDoc::RefreshCode(flag, channel));
    return 0;
}

LRESULT CKVPlotterView::OnRefreshCurLoc(WPARAM, LPARAM)
{
    if (m_doc) m_doc->CurrentLocationChanged();
    return 0;
}
