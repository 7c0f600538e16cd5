/*
 * Draws the filter dialog's three views: a grid of one line's values, a plot of a channel against
 * row number, and a plot of a spectrum segment. Each view takes a state through Show, which copies
 * it and asks for a repaint; the two plots also read their values into vectors there, so that
 * painting works from memory. The plots share a base that holds the pens, the frame, the axes and
 * the zoom box. A mouse drag goes through BeginZoomBox, DragZoomBox and EndZoomBox, whose ranges
 * the next Draw uses in place of the full ones. The views reach their owner window by sending it
 * messages.
 */
#include "FilterViews.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FilterModel.h"
#include "FilterRun.h"
#include "kv/core/FileSession.h"
#include "kv/ui/app.h"
#include "kv/ui/msgmap.h"

namespace kvfilter {

namespace {

constexpr int kTick = 8;

// Half the size is used each way from the point, so a size of 6 reaches 3 pixels out. LineTo
// leaves out its end pixel, hence the extra 1 that makes both arms of the cross symmetrical. The
// ellipse takes the current brush, which drawCurve sets to none so that the circle stays hollow.
void drawMarker(CDC* dc, POINT p, int size, bool cross)
{
    const int h = size / 2;
    if (cross) {
        dc->MoveTo(p.x - h, p.y - h);
        dc->LineTo(p.x + h + 1, p.y + h + 1);
        dc->MoveTo(p.x + h, p.y - h);
        dc->LineTo(p.x - h - 1, p.y + h + 1);
    } else {
        dc->Ellipse(p.x - h, p.y - h, p.x + h, p.y + h);
    }
}

// Each run is a separate piece of the curve, and no line joins one run to the next. A run of one
// point has no line and can be seen only when markers are on.
void drawCurve(CDC* dc, CPen* pen, const std::vector<std::vector<POINT>>& runs, bool markers, int size, bool cross)
{
    const int saved = dc->SaveDC();
    dc->SelectObject(pen);
    dc->SelectStockObject(NULL_BRUSH);
    for (const std::vector<POINT>& run : runs) {
        if (run.size() >= 2) dc->Polyline(run.data(), static_cast<int>(run.size()));
        if (markers)
            for (const POINT& p : run) drawMarker(dc, p, size, cross);
    }
    dc->RestoreDC(saved);
}

// The two axes with their ticks (labels are the caller's).
void drawAxes(CDC* dc, const PlotFrame& f)
{
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(f.X(f.xMin), f.Y(f.yMin));
    dc->LineTo(f.X(f.xMax), f.Y(f.yMin));
    dc->MoveTo(f.X(f.xMin), f.Y(f.yMin));
    dc->LineTo(f.X(f.xMin), f.Y(f.yMax));
    // The old pen goes back in before the local one is destroyed, since a GDI object must not be
    // deleted while it is selected.
    dc->SelectObject(old);
}

// The mode combines the pen with the pixels already there, so drawing the same rectangle a second
// time restores the picture. The zoom box relies on this: each outline drawn must be drawn once
// more with the same corners to remove it.
void drawBoxOutline(CDC* dc, const RECT& r)
{
    const int saved = dc->SaveDC();
    dc->SetROP2(R2_NOTXORPEN);
    CPen pen(PS_SOLID, 0, RGB(0, 0, 160));
    dc->SelectObject(&pen);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
    dc->LineTo(r.left, r.top);
    // Brings back the drawing mode and also deselects the pen before its destructor runs.
    dc->RestoreDC(saved);
}

}  // namespace

// ------------------------------------------------------------------------------------------------ line grid

BEGIN_MESSAGE_MAP(CListGridView, CView)
ON_NOTIFY(NM_CLICK, IDC_LIST_GRID, &CListGridView::OnGridClick)
ON_WM_SIZE()
END_MESSAGE_MAP()

CListGridView::CListGridView()
{
    m_bAutoDelete = false;
}
CListGridView::~CListGridView() = default;

void CListGridView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    createGrid();
    refresh();
}

void CListGridView::createGrid()
{
    // The grid is made once; later calls keep the existing one.
    if (m_grid) return;
    CWaitCursor wait;
    m_grid = std::make_unique<CGridCtrl>();
    CRect client;
    GetClientRect(&client);
    m_grid->Create(client, this, IDC_LIST_GRID, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    m_grid->SetVirtualMode(true);
    // In virtual mode the grid stores no cell text but asks for it through this callback. The
    // callback holds the view's pointer, so the grid must not be used after the view is gone.
    m_grid->SetCallbackFunc([this](GV_DISPINFO& info) { FillCell(info.item); });
    m_grid->SetGridLines(GVL_BOTH);
    // The fixed row and column set below need at least one row and one column to exist, even when
    // there is nothing to show.
    m_grid->SetColumnCount(std::max(m_columnCount, 1));
    m_grid->SetRowCount(std::max(m_rowCount, 1L));
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
}

void CListGridView::Show(const LineGridState& state)
{
    CWaitCursor wait;
    m_state = state;
    m_currentChannel = state.channel;
    // One is added for the column of row numbers, and in the next statement one for the header
    // row. Without a session both counts are 0, and refresh puts up a single empty cell.
    m_columnCount = m_session ? m_session->GetUnDeletedChannelNumber() + 1 : 0;
    m_rowCount = m_session && state.line >= 0 ? m_session->GetProfileLocationNum(state.line, 0) + 1 : 0;
    refresh();
}

void CListGridView::refresh()
{
    if (!m_grid) return;
    m_grid->SetColumnCount(std::max(m_columnCount, 1));
    m_grid->SetRowCount(std::max(m_rowCount, 1L));
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetColumnWidth(0, 40);
    // Every other column at least 80 pixels, and as wide as its header and the values shown need: a cut number
    // reads as another.
    for (int c = 1; c < m_grid->GetColumnCount(); ++c) {
        // The width is read before AutoSizeColumn changes it, so a column can grow but not shrink:
        // one of 120 pixels stays at 120 when its contents need only 95.
        const int before = m_grid->GetColumnWidth(c);
        m_grid->AutoSizeColumn(c, GVS_BOTH);
        m_grid->SetColumnWidth(c, std::max({m_grid->GetColumnWidth(c), before, 80}));
    }
    m_grid->Invalidate();
}

// Column 0 holds the row numbers, so column 1 stands for position 0 among the channels that are
// not deleted. The session turns that position into a file channel index; -1 means that the column
// has no channel.
int CListGridView::ChannelOfColumn(int column) const
{
    if (!m_session || column < 1 || column >= m_columnCount) return -1;
    return m_session->GetFileChanIndex(column - 1);
}

// Called by the grid for a cell it needs. Row 0 is the header, and grid row r shows location r - 1
// of the line, numbered from 1. A colour takes effect only when its bit is set in the mask, so
// each branch sets the bits for the colours it wants.
void CListGridView::FillCell(GV_ITEM& item)
{
    const int r = item.row, c = item.col;
    item.mask |= GVIF_TEXT;
    item.strText.clear();
    // Also covers the placeholder cell of an empty grid, whose text stays empty.
    if (r >= m_rowCount || !m_session) return;
    if (r == 0 || c == 0) item.crFgClr = RGB(0, 0, 0);
    if (r == 0 && c == 0) {
        item.strText = "N";
        item.crBkClr = m_headerColor;
        item.mask |= GVIF_BKCLR | GVIF_FGCLR;
        return;
    }
    if (c == 0) {
        item.strText = std::to_string(r);
        item.mask |= GVIF_FGCLR;
        return;
    }
    const int channel = ChannelOfColumn(c);
    if (channel < 0) return;
    if (r == 0) {
        item.strText = ColumnLetters(c) + ": " + m_session->GetChannelFullName(channel);
        item.mask |= GVIF_FGCLR;
        if (channel == m_currentChannel) {
            item.crBkClr = m_headerColor;
            item.mask |= GVIF_BKCLR;
        }
        return;
    }
    float f = 0;
    double d = 0;
    int i = 0;
    std::int32_t l = 0;
    std::string s;
    DataType type = DT_TEXT;
    // There is one variable for each kind of value, and the type reported with them lets CellText
    // choose how to write the text.
    m_session->GetProfileData(m_state.line, channel, r - 1, f, d, i, l, s, type);
    item.strText = CellText(type, f, d, i, l, s);
    // Deleted locations keep their place in the grid and are only given another background.
    if (m_session->IsProfileLocMarkedToDelete(m_state.line, r - 1)) {
        item.crBkClr = m_deletedColor;
        item.mask |= GVIF_BKCLR;
    }
}

void CListGridView::OnGridClick(NMHDR* hdr, LRESULT*)
{
    const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(hdr);
    const int r = nm->iRow, c = nm->iColumn;
    // The column of row numbers and clicks outside the cells are ignored.
    if (c < 1 || r < 0) return;
    const int channel = ChannelOfColumn(c);
    if (channel < 0) return;
    m_currentChannel = channel;
    // A click on a value only records its channel; a click on the header goes on to select the
    // column and tell the owner.
    if (r != 0) return;
    if (m_grid) {
        // Selects the data rows without the header: with m_rowCount at 51 these are rows 1 to 50.
        // The lower limit of 1 keeps the range valid for a line without rows.
        m_grid->SetSelectedRange(1, c, static_cast<int>(std::max(m_rowCount - 1, 1L)), c);
        m_grid->Invalidate();
    }
    if (m_owner) ::SendMessage(m_owner, UM_TEXT_OTHER, 0, reinterpret_cast<LPARAM>("RefreshResultView"));
}

void CListGridView::OnSize(UINT, int cx, int cy)
{
    // A size message can arrive before createGrid has run, when there is no grid to move.
    if (m_grid && m_grid->m_hWnd) m_grid->MoveWindow(0, 0, cx, cy);
}

// ------------------------------------------------------------------------------------------------ plots

CZoomPlotView::CZoomPlotView()
    : m_unfilteredPen(PS_SOLID, 1, RGB(255, 0, 0)), m_filteredPen(PS_SOLID, 1, RGB(0, 0, 255))
{
    m_bAutoDelete = false;
}

// Switching off drops a zoom that is waiting to be drawn and repaints. Switching on changes
// nothing on the screen until a box is dragged.
void CZoomPlotView::SetZoomMode(bool on)
{
    m_zoomMode = on;
    if (!on) {
        m_zoomed = false;
        if (m_hWnd) Invalidate();
    }
}

void CZoomPlotView::OnPaint()
{
    KVPaintDoubleBuffered(this);
}

void CZoomPlotView::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    Draw(dc, client);
}

void CZoomPlotView::BeginZoomBox(CPoint point)
{
    if (!m_zoomMode) return;
    // With the mouse captured, moves and the release of the button reach this view even when the
    // pointer leaves it.
    SetCapture();
    m_dragging = true;
    // The box starts with no extent, so the first outline that DragZoomBox draws to erase it
    // leaves no mark.
    m_zoomRect = RECT{point.x, point.y, point.x, point.y};
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
}

void CZoomPlotView::DragZoomBox(CPoint point)
{
    if (!m_dragging) return;
    CClientDC dc(this);
    // Removes the previous outline by drawing it again, which has to happen before the corner
    // moves.
    drawBoxOutline(&dc, m_zoomRect);
    m_zoomRect.right = point.x;
    m_zoomRect.bottom = point.y;
    drawBoxOutline(&dc, m_zoomRect);
}

// Uses m_x, m_y and m_frame, so Draw must set them first. An axis with 8 intervals gets 9 ticks,
// both ends included. xGap gives the distance from the axis down to the label of tick i, which
// lets a caller put neighbouring labels at different heights.
void CZoomPlotView::drawTicks(CDC* dc, const std::function<std::string(double)>& xLabel,
                              const std::function<std::string(double)>& yLabel, const std::function<int(int)>& xGap,
                              int xBoxExtra)
{
    const int h = dc->GetTextExtent("0").cy;
    for (int i = 0; i <= m_x.intervals; ++i) {
        const double x = m_x.min + i * m_x.step;
        const int px = m_frame.X(x), py = m_frame.Y(m_y.min);
        dc->MoveTo(px, py - kTick / 2);
        dc->LineTo(px, py + kTick / 2);
        const std::string text = xLabel(x);
        const int w = dc->GetTextExtent(text).cx + 10;
        const int below = xGap(i);
        // The label is centred on its tick. Taking w - w / 2 on the right keeps the full width
        // when w is odd.
        RECT box{px - w / 2, py + below, px + w - w / 2, py + below + h + xBoxExtra};
        dc->DrawText(text, &box, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    }
    for (int i = 0; i <= m_y.intervals; ++i) {
        const double y = m_y.min + i * m_y.step;
        const int px = m_frame.X(m_x.min), py = m_frame.Y(y);
        dc->MoveTo(px - kTick / 2, py);
        dc->LineTo(px + kTick / 2, py);
        const std::string text = yLabel(y);
        const int w = dc->GetTextExtent(text).cx;
        // The y labels end 10 pixels to the left of the axis, which is why the views add 15 to the
        // label width for their left margin.
        RECT box{px - w - 10, py - h / 2 - 3, px - 10, py + h / 2 + 3};
        dc->DrawText(text, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    }
}

// Ends the drag and gives back the mouse even when nothing is plotted. The ranges in z are to be
// used only when the result is true, which needs a drag in progress, a plot and a box that
// ZoomFromBox accepts.
bool CZoomPlotView::EndZoomBox(CPoint point, bool plotted, ZoomRanges& z)
{
    if (!m_dragging) return false;
    m_dragging = false;
    ReleaseCapture();
    {
        CClientDC dc(this);
        // The last outline is erased with its old corner, before the release point replaces it.
        drawBoxOutline(&dc, m_zoomRect);
    }
    m_zoomRect.right = point.x;
    m_zoomRect.bottom = point.y;
    return plotted &&
           ZoomFromBox(m_frame, POINT{m_zoomRect.left, m_zoomRect.top}, POINT{m_zoomRect.right, m_zoomRect.bottom}, z);
}

// ------------------------------------------------------------------------------------------------ profile plot

BEGIN_MESSAGE_MAP(CResultView, CView)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CResultView::CResultView() = default;
CResultView::~CResultView() = default;

void CResultView::Show(const ResultPlotState& state)
{
    m_state = state;
    readValues();
    if (m_hWnd) Invalidate();
}

void CResultView::readValues()
{
    const ResultPlotState& s = m_state;
    m_rows.clear();
    m_unfiltered.clear();
    m_filtered.clear();
    m_shown = {};
    // The cached curves were built from the old values, so they must be rebuilt even if the frame
    // stays the same.
    m_runsValid = false;
    if (!m_session || s.line < 0 || s.channel < 0 || s.channel >= m_session->GetChannelNumber()) return;
    if (!s.plotAll && !s.plotPage) return;
    m_type = m_session->GetColumnDataType(s.channel);
    const long rows = m_session->GetProfileLocationNum(s.line, 0);
    ShownRows shown = RowsShown(s.firstRow, s.lastRow, s.plotPage, s.page, s.pageSize);
    // The wanted rows are cut to those the line has. A page beyond its end leaves an empty range,
    // and nothing is read.
    shown.first = std::max(shown.first, 0L);
    shown.last = std::min(shown.last, rows - 1);
    if (shown.Empty()) return;
    m_shown = shown;
    const long count = shown.last - shown.first + 1;
    m_rows.resize(static_cast<std::size_t>(count));
    // The x values are row numbers counted from 1: rows 0 to 9 of the file are plotted at 1 to 10.
    for (long k = 0; k < count; ++k) m_rows[static_cast<std::size_t>(k)] = static_cast<double>(shown.first + k + 1);
    m_unfiltered.resize(static_cast<std::size_t>(count));
    ReadValues(*m_session, s.line, s.channel, shown.first, count, m_unfiltered.data());
    if (s.filteredReady) {
        m_filtered.resize(static_cast<std::size_t>(count));
        ReadWorkValues(s.filtered, 0, s.line, shown.first, count, m_filtered.data());
    }
    // The full y range: the unfiltered values, and the filtered ones when there is an unfiltered one; equal
    // ends widened by 1 each way.
    bool any = false;
    double lo = 0, hi = 0;
    // Missing and non-finite values are passed over, and the first usable one sets both ends. As
    // lo, hi and any are shared by both calls, the second only widens the range: unfiltered values
    // from 3 to 8 and filtered ones from 2 to 6 give 2 to 8.
    auto scan = [&](const std::vector<double>& values) {
        for (double v : values) {
            if (IsMissing(v) || !std::isfinite(v)) continue;
            if (!any) lo = hi = v;
            any = true;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    scan(m_unfiltered);
    m_fullData = any;
    if (any) scan(m_filtered);
    // A constant curve at 5 gets the range 4 to 6, since an axis of no height could not be scaled.
    if (any && lo == hi) {
        lo -= 1;
        hi += 1;
    }
    m_fullYMin = lo;
    m_fullYMax = hi;
}

void CResultView::Draw(CDC* dc, const CRect& client)
{
    const ResultPlotState& s = m_state;
    m_markers = false;
    m_hasData = false;
    if ((!s.plotAll && !s.plotPage) || !m_fullData) {
        m_zoomed = false;
        return;
    }
    m_hasData = true;
    m_frame.top = client.top + 20;
    m_frame.bottom = client.bottom - 50;
    const bool oneRow = s.firstRow == s.lastRow;
    double yMin = 0, yMax = 1;
    long xMin = 0, xMax = 1;
    if (!m_zoomed) {
        yMin = m_fullYMin;
        yMax = m_fullYMax;
        const ProfileXRange x = ProfileFullX(s.firstRow, s.lastRow, s.plotPage, s.page, s.pageSize);
        xMin = x.min;
        xMax = x.max;
    } else {
        xMin = static_cast<long>(m_zoomXMin);
        xMax = static_cast<long>(m_zoomXMax);
        yMin = m_zoomYMin;
        yMax = m_zoomYMax;
    }
    // A zoom serves one drawing. The flag is cleared once its ranges are taken, so a later paint
    // starts from the full ranges unless another box has been dragged.
    m_zoomed = false;
    m_x = ProfileXAxis(xMin, xMax, oneRow);
    m_y = ProfileYAxis(yMin, yMax, oneRow);
    const bool integer = m_type == DT_INT || m_type == DT_LONG || m_type == DT_SHORT;
    // Labels of integer channels are cut towards zero, so a tick at 12.5 reads 12.
    auto yLabel = [&](double v) {
        return integer ? std::to_string(static_cast<long long>(std::trunc(v))) : FixedLabel(v);
    };
    // The x labels are centred on their ticks, so half of the last one reaches past the right end
    // of the axis and needs room there.
    m_rightMargin = dc->GetTextExtent(std::to_string(static_cast<long long>(m_x.max))).cx / 2 + 10;
    m_leftMargin = dc->GetTextExtent(FixedLabel(m_y.max)).cx + 15;
    m_frame.left = client.left + m_leftMargin;
    m_frame.right = client.right - m_rightMargin;
    m_frame.xMin = m_x.min;
    m_frame.xMax = m_x.max;
    m_frame.yMin = m_y.min;
    m_frame.yMax = m_y.max;
    // Markers need at least 3 pixels for each row: 600 pixels over 100 rows show them, over 400
    // rows they do not.
    m_markers = (m_frame.right - m_frame.left) / (m_x.max - m_x.min) >= 3;

    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    drawAxes(dc, m_frame);
    drawTicks(
        dc, [](double x) { return std::to_string(static_cast<long long>(x)); }, yLabel, [](int) { return 10; }, 15);
    // The curves are kept between paints and rebuilt only when the frame has changed, as after a
    // resize or a zoom, or when readValues has loaded new values.
    if (!m_runsValid || !(m_runsFrame == m_frame)) {
        m_redRuns = CurveRuns(m_frame, m_rows, m_unfiltered);
        m_blueRuns = s.filteredReady ? CurveRuns(m_frame, m_rows, m_filtered) : std::vector<std::vector<POINT>>();
        m_runsFrame = m_frame;
        m_runsValid = true;
    }
    drawCurve(dc, &m_unfilteredPen, m_redRuns, m_markers, m_markerSize, false);
    if (s.filteredReady) drawCurve(dc, &m_filteredPen, m_blueRuns, m_markers, m_markerSize, true);
}

void CResultView::OnLButtonDown(UINT, CPoint point)
{
    BeginZoomBox(point);
}

void CResultView::OnMouseMove(UINT, CPoint point)
{
    DragZoomBox(point);
}

void CResultView::OnLButtonUp(UINT, CPoint point)
{
    ZoomRanges z{};
    if (!EndZoomBox(point, m_hasData, z)) return;
    // Rows are whole numbers on this axis.
    m_zoomXMin = std::trunc(z.xMin);
    m_zoomXMax = std::trunc(z.xMax);
    // A box from 3.7 to 3.9 is cut to 3 at both ends and would have no width, so it becomes 3 to
    // 4.
    if (!(m_zoomXMax > m_zoomXMin)) m_zoomXMax = m_zoomXMin + 1;
    m_zoomYMin = z.yMin;
    m_zoomYMax = z.yMax;
    m_zoomed = true;
    Invalidate();
}

// ------------------------------------------------------------------------------------------------ spectrum plot

BEGIN_MESSAGE_MAP(CSpectralView, CView)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSpectralView::CSpectralView() = default;
CSpectralView::~CSpectralView() = default;

void CSpectralView::Show(const SpectrumPlotState& state)
{
    m_state = state;
    readSegment();
    if (m_hWnd) Invalidate();
}

void CSpectralView::readSegment()
{
    const SpectrumPlotState& s = m_state;
    m_frequencies.clear();
    m_amplitudes.clear();
    m_filteredAmplitudes.clear();
    if (!s.show || !s.spectraReady || !s.spectrum || s.page < 0 || s.fftLength < 2 || s.line < 0) return;
    // Each page is one segment of fftLength rows, so page 3 with a length of 1024 starts at row
    // 3072.
    const long n = s.fftLength, at = static_cast<long>(std::int64_t(s.page) * n);
    std::vector<double> re(n), im(n);
    m_frequencies.resize(n);
    // Channel 0 of the work file holds the frequencies, 1 and 2 the two parts of the unfiltered
    // spectrum, 3 and 4 those of the filtered one.
    ReadWorkValues(s.spectrum, 0, s.line, at, n, m_frequencies.data());
    ReadWorkValues(s.spectrum, 1, s.line, at, n, re.data());
    ReadWorkValues(s.spectrum, 2, s.line, at, n, im.data());
    m_amplitudes.resize(n);
    for (long i = 0; i < n; ++i) m_amplitudes[i] = Amplitude(re[i], im[i]);
    // The buffers re and im are used again, which is possible because the unfiltered amplitudes
    // are already computed. Without filtered data m_filteredAmplitudes stays empty, and Draw takes
    // that as the sign to leave out the second curve.
    if (s.filteredReady) {
        ReadWorkValues(s.spectrum, 3, s.line, at, n, re.data());
        ReadWorkValues(s.spectrum, 4, s.line, at, n, im.data());
        m_filteredAmplitudes.resize(n);
        for (long i = 0; i < n; ++i) m_filteredAmplitudes[i] = Amplitude(re[i], im[i]);
    }
}

void CSpectralView::Draw(CDC* dc, const CRect& client)
{
    const SpectrumPlotState& s = m_state;
    m_markers = false;
    m_drawn = false;
    if (!s.show || !s.spectraReady || m_frequencies.size() < 2) {
        m_zoomed = false;
        return;
    }
    m_frame.top = client.top + 20;
    m_frame.bottom = client.bottom - 50;
    const bool logX = s.logFrequency, logY = s.logAmplitude;
    double xMin, xMax, yMin, yMax;
    if (!m_zoomed) {
        const SpectrumRanges r = SpectrumFull(m_frequencies, m_amplitudes, m_filteredAmplitudes, logX, logY);
        xMin = r.xMin;
        xMax = r.xMax;
        yMin = r.yMin;
        yMax = r.yMax;
    } else {
        xMin = m_zoomXMin;
        xMax = m_zoomXMax;
        yMin = m_zoomYMin;
        yMax = m_zoomYMax;
    }
    // The axis code below still has to know whether this drawing is zoomed, so the flag is copied
    // before it is cleared.
    const bool zoomed = m_zoomed;
    m_zoomed = false;
    // The ticks: whole decades on a log axis as it opens; a zoomed log axis keeps the zoom's ends.
    auto axis = [&](double lo, double hi, bool log, int most) {
        AxisRange a;
        if (log) {
            a = LogAxis(lo, hi, most);
            if (zoomed) {
                a.min = lo;
                a.max = hi;
                a.step = (hi - lo) / a.intervals;
            }
        } else {
            a.intervals = most;
            a.min = lo;
            a.max = hi;
            a.step = (hi - lo) / most;
        }
        return a;
    };
    m_x = axis(xMin, xMax, logX, 8);
    m_y = axis(yMin, yMax, logY, 5);
    auto label = [](double v, bool log) {
        return log ? LogLabel(v) : FixedLabel(v);
    };
    const int frequencyLabel = dc->GetTextExtent(label(m_x.min, logX)).cx;
    m_leftMargin = dc->GetTextExtent(label(m_y.max, logY)).cx + 15;
    m_rightMargin = frequencyLabel / 2 + 10;
    m_frame.left = client.left + m_leftMargin;
    m_frame.right = client.right - m_rightMargin;
    m_frame.xMin = m_x.min;
    m_frame.xMax = m_x.max;
    m_frame.yMin = m_y.min;
    m_frame.yMax = m_y.max;
    // Labels go to two alternating heights when they would crowd each other. With 480 pixels and 8
    // intervals each has 60; a label 52 wide needs 62 with its gap, so the labels are staggered.
    m_staggered = (m_frame.right - m_frame.left) / m_x.intervals <= frequencyLabel + 10;

    // Only the points up to the middle of the segment are drawn, 0 to 512 for a length of 1024. A
    // log frequency axis starts at point 1, as a frequency of zero has no logarithm.
    const std::size_t n = m_frequencies.size(), half = n / 2, i0 = logX ? 1 : 0;
    std::vector<double> xs, red, blue;
    for (std::size_t i = i0; i <= half; ++i) {
        const double f = m_frequencies[i];
        // A value without a logarithm becomes missing instead of being skipped, so xs, red and
        // blue stay equal in length and an index means the same point in each.
        xs.push_back(logX ? (f > 0 && !IsMissing(f) ? std::log10(f) : kMissing) : f);
        auto y = [&](double a) {
            return IsMissing(a) ? kMissing : !logY ? a : a > 0 ? std::log10(a) : kMissing;
        };
        red.push_back(y(m_amplitudes[i]));
        if (!m_filteredAmplitudes.empty()) blue.push_back(y(m_filteredAmplitudes[i]));
    }
    const long inside = std::count_if(xs.begin(), xs.end(),
                                      [&](double x) { return x >= m_frame.xMin && x <= m_frame.xMax; });
    // Only points within the visible frequencies count, so zooming in can bring the markers out.
    // This is a whole number division: 300 points on 900 pixels get markers, 301 do not. The test
    // for zero comes first to protect the division.
    m_markers = inside > 0 && (m_frame.right - m_frame.left) / inside >= 3;

    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    drawAxes(dc, m_frame);
    const int h = dc->GetTextExtent("0").cy;
    drawTicks(
        dc, [&](double x) { return label(x, logX); }, [&](double y) { return label(y, logY); },
        [&](int i) { return !m_staggered ? 10 : (i % 2 == 0 ? 5 : h + 10); }, 5);
    drawCurve(dc, &m_unfilteredPen, CurveRuns(m_frame, xs, red), m_markers, m_markerSize, false);
    if (!blue.empty()) drawCurve(dc, &m_filteredPen, CurveRuns(m_frame, xs, blue), m_markers, m_markerSize, true);
    m_drawn = true;
}

std::string CSpectralView::ReadoutAt(CPoint point) const
{
    // The frame is meaningful only after a completed drawing; until then the text is empty.
    if (!m_drawn) return {};
    return Readout(m_frame, point.x, point.y, m_state.logFrequency, m_state.logAmplitude);
}

void CSpectralView::OnLButtonDown(UINT, CPoint point)
{
    BeginZoomBox(point);
}

void CSpectralView::OnMouseMove(UINT, CPoint point)
{
    if (m_state.show && m_state.spectraReady && m_owner) {
        // SendMessage returns only after the owner has handled the text, so this local string
        // lives long enough. An owner that needs the text later must copy it.
        const std::string text = ReadoutAt(point);
        ::SendMessage(m_owner, UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    DragZoomBox(point);
}

void CSpectralView::OnLButtonUp(UINT, CPoint point)
{
    ZoomRanges z{};
    if (!EndZoomBox(point, m_drawn, z)) return;
    // The ranges are kept in the units of the axes, which are logarithms on a log axis, and Draw
    // takes them back unchanged. Unlike the row axis, the frequency axis is not cut to whole
    // numbers.
    m_zoomXMin = z.xMin;
    m_zoomXMax = z.xMax;
    m_zoomYMin = z.yMin;
    m_zoomYMax = z.yMax;
    m_zoomed = true;
    Invalidate();
}

}  // namespace kvfilter
