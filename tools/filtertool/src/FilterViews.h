#pragma once
// The three views of the filter dialog: the cell grid of the current line (where a click on a column heading
// picks the channel), the profile plot of the unfiltered and filtered values of the selected rows, and the
// spectrum plot of one segment. The dialog hands each view what it shows whenever that changes; a view reads
// its values once per change, never per paint.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilterPlots.h"
#include "kv/core/KVFileUtil.h"
#include "kv/ui/grid.h"
#include "kv/ui/view.h"

class CFileSession;

namespace kvfilter {

struct LineGridState {
    int line = -1;  // line record
    int channel = -1;  // file channel index
};

struct ResultPlotState {
    int line = -1, channel = -1;
    long firstRow = 0, lastRow = -1;  // 0-based selection of the line
    int page = -1;
    long pageSize = 0;
    bool plotAll = false, plotPage = false, zoom = false;
    bool filteredReady = false;
    std::string filteredPath;  // empty when there are no filtered values to show
    CKVFileUtil* filtered = nullptr;  // the open filtered file, or none
};

struct SpectrumPlotState {
    int line = -1;
    int page = -1;  // the segment shown
    int fftLength = 0;
    bool spectraReady = false, filteredReady = false;
    bool show = false;  // a page is chosen and its segment could be transformed
    bool zoom = false, logFrequency = false, logAmplitude = false;
    std::string spectrumPath;  // empty when there is no spectrum to show
    CKVFileUtil* spectrum = nullptr;
};

// The grid control's id in the line grid.
constexpr UINT IDC_LIST_GRID = 16526;

// "RefreshResultView" goes to the owner (UM_TEXT_OTHER) when a column heading has been clicked.
class CListGridView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    CListGridView();
    ~CListGridView() override;

    CFileSession* m_session = nullptr;
    HWND m_owner = nullptr;
    int m_columnCount = 0;  // channel slots: channels + 1
    long m_rowCount = 0;  // locations + 1
    int m_currentChannel = -1;  // file channel index
    COLORREF m_headerColor = RGB(128, 128, 128), m_deletedColor = RGB(255, 128, 128);
    std::unique_ptr<CGridCtrl> m_grid;
    LineGridState m_state;  // the last state shown

    // Line, channel and counts from the session, then the grid redrawn.
    void Show(const LineGridState& state);
    void OnInitialUpdate() override;
    void OnDraw(CDC*) override { }
    // The text and colours of one cell.
    void FillCell(GV_ITEM& item);
    // The file channel shown in grid column c (display position c - 1), -1 for none.
    int ChannelOfColumn(int column) const;
    void OnGridClick(NMHDR* hdr, LRESULT* result);
    void OnSize(UINT type, int cx, int cy);

private:
    void createGrid();
    void refresh();
};

// What the two plots share: their pens and margins, the frame and ranges of their last drawing, the double-buffered
// paint, and the zoom box a drag draws (NOT-XOR, with the mouse captured) while the zoom mode is on.
class CZoomPlotView : public CView {
public:
    CZoomPlotView();

    HWND m_owner = nullptr;
    CPen m_unfilteredPen, m_filteredPen;
    int m_leftMargin = 120, m_rightMargin = 40;
    PlotFrame m_frame;
    AxisRange m_x, m_y;
    bool m_dragging = false, m_zoomed = false, m_markers = false, m_zoomMode = false;
    int m_markerSize = 6;
    RECT m_zoomRect{};

    void SetZoomMode(bool on);
    // The drawing into a client rectangle (the paint and the tests come here).
    virtual void Draw(CDC* dc, const CRect& client) = 0;
    void OnDraw(CDC* dc) override;
    void OnPaint();

protected:
    void BeginZoomBox(CPoint point);
    void DragZoomBox(CPoint point);
    // Ends the drag at point: true, with the box's ranges, when something is plotted and the box is large enough.
    bool EndZoomBox(CPoint point, bool plotted, ZoomRanges& z);
    // The ticks of m_x and m_y on the frame with their labels: the X labels centred below their tick, xGap(i)
    // pixels under the axis in boxes xBoxExtra pixels taller than a text line; the Y labels right-aligned left of
    // theirs.
    void drawTicks(CDC* dc, const std::function<std::string(double)>& xLabel,
                   const std::function<std::string(double)>& yLabel, const std::function<int(int)>& xGap,
                   int xBoxExtra);
    double m_zoomXMin = 0, m_zoomXMax = 1, m_zoomYMin = 0, m_zoomYMax = 1;
};

// The profile plot: the shown rows unfiltered (red) and, when ready, filtered (blue).
class CResultView : public CZoomPlotView {
    DECLARE_MESSAGE_MAP()
public:
    CResultView();
    ~CResultView() override;

    CFileSession* m_session = nullptr;
    ResultPlotState m_state;
    bool m_hasData = false;
    DataType m_type = DT_DOUBLE;
    // The values of the shown rows, read once per change: x (1-based rows), unfiltered, filtered.
    std::vector<double> m_rows, m_unfiltered, m_filtered;
    ShownRows m_shown;
    bool m_fullData = false;
    double m_fullYMin = 0, m_fullYMax = 1;
    // The curves' pixels, kept while the values and the frame stay as they were.
    std::vector<std::vector<POINT>> m_redRuns, m_blueRuns;
    PlotFrame m_runsFrame;
    bool m_runsValid = false;

    void Show(const ResultPlotState& state);
    void Draw(CDC* dc, const CRect& client) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

private:
    void readValues();
};

// The spectrum plot: the amplitude spectrum of one segment (red) and the filtered one (blue).
class CSpectralView : public CZoomPlotView {
    DECLARE_MESSAGE_MAP()
public:
    CSpectralView();
    ~CSpectralView() override;

    SpectrumPlotState m_state;
    bool m_staggered = false;
    // The segment, read once per change: f(i), and the amplitudes for i = 0 .. N - 1.
    std::vector<double> m_frequencies, m_amplitudes, m_filteredAmplitudes;
    bool m_drawn = false;  // the last drawing showed a spectrum

    void Show(const SpectrumPlotState& state);
    void Draw(CDC* dc, const CRect& client) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    // The readout at a client point as the owner is sent it.
    std::string ReadoutAt(CPoint point) const;

private:
    void readSegment();
};

}  // namespace kvfilter
