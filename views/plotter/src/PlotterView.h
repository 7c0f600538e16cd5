#pragma once
// The plot pane: every Y curve of the current line against the X curve, the X axis, the current-location
// marker; zooming, picking, scrolling and the segments of long lines.
#include <string>
#include <vector>

#include "PlotFrame.h"
#include "kv/ui/gdi.h"
#include "kv/ui/view.h"

class CChildFrame;
class CKVPlotterDoc;
class CTrendRemovalDlg;
class CAxesSettingDlg;
class CPanelSettingsDlg;

// The name a plot image is first offered under: the survey file's name up to the dot of its extension.
std::string ProposedImageName(const std::string& surveyFile);
// The path a plot image is written to: a file name without an extension takes the chosen filter's (".jpg" when
// the filter gives none, or only a wildcard).
std::string ImageSavePath(const std::string& path, const std::string& filterExtension);

class CKVPlotterView : public CScrollView {
    DECLARE_MESSAGE_MAP()
public:
    CKVPlotterView();
    ~CKVPlotterView() override;

    CKVPlotterDoc* GetDocument() const;
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    // The picture is drawn in client coordinates: the scroll bars move the display windows, not the picture.
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;

    // Coordinate mappings over the document's X window and a curve's display window.
    int XToPixel(double x) const;
    double PixelToX(int px) const;
    int YToPixel(int curve, double y) const;
    double PixelToY(int curve, int py) const;
    double XScale() const;
    double YScale(int curve) const;
    // The row a curve's value is drawn at (the marker and picking use it too).
    int DrawnY(int curve, double y, double ky, double ymin) const;
    // The location of a curve drawn nearest to a pixel, and that distance.
    long NearestCurveLocation(int curve, CPoint point, double* distance = nullptr) const;

    void HomeView();
    void ApplyZoom(RECT rect);
    // The Y windows fitted to the visible part of the X window; zoom factor X recomputed when asked.
    void AutoYRescale(bool recomputeZoomX = true);
    // The Y windows fitted after the scale mode changed.
    void FitYWindows();
    // The export drawing (white, the margin axis, no marker) on a DC of the client's size.
    void DrawExport(CDC* dc);
    // Renders the plot and writes it as an image of the type of the path's extension; false (with a message)
    // when nothing was written.
    bool ExportImage(const std::string& path);
    // Applies a confirmed Axes Setting, Set X Axis result and Panel Settings.
    void ApplyAxesSetting(const CAxesSettingDlg& dlg);
    void ApplyXChannel(int displayIndex);
    void ApplyPanelSettings(const CPanelSettingsDlg& dlg);
    // Whether the X axis layout was made for another X channel or line.
    bool LayoutStale() const;
    void UpdateScrollSizes();
    void SyncScrollPosition();
    void FontLayout(CDC* dc = nullptr);
    void RefreshXFormat();
    // Home View when the axis layout belongs to another line.
    void CheckLayoutLine();
    // The trend dialog, when shown, takes the session's current location.
    void PassLocationToTrend();
    void ShiftWindow(int curve, UINT code, int pos);
    void ChangeSegment(int segment);
    void DrawRubberBand(CDC* dc);

    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return 0; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnVScroll(UINT code, UINT pos, CWnd* bar);

    void OnZoom();
    void OnUpdateZoom(CCmdUI* ui);
    void OnHome();
    void OnPrevSegment();
    void OnUpdatePrevSegment(CCmdUI* ui);
    void OnNextSegment();
    void OnUpdateNextSegment(CCmdUI* ui);
    void OnSegmentList();
    void OnYRescale();
    void OnUpdateYRescale(CCmdUI* ui);
    void OnStyle();
    void OnXChannel();
    void OnXScaling();
    void OnPanel();
    void OnTrend();
    void OnSaveAs();
    void OnUpdateEnabled(CCmdUI* ui);

    LRESULT OnSessionEnd(WPARAM, LPARAM);
    LRESULT OnShowCurrentColumn(WPARAM, LPARAM);
    LRESULT OnRemoveColumn(WPARAM, LPARAM);
    LRESULT OnRefreshChannelData(WPARAM, LPARAM);
    LRESULT OnRefreshCurLoc(WPARAM, LPARAM);

    CKVPlotterDoc* m_doc = nullptr;
    CChildFrame* m_frame = nullptr;
    RECT m_client{};
    int m_left = 0, m_bottom = 0, m_right = 0, m_top = 0;
    RECT m_printStrip{};
    CPlotFrame m_plotFrame;
    int m_mode = 0;
    BOOL m_initialised = FALSE;
    RECT m_zoomRect{};
    BOOL m_capturing = FALSE;
    double m_zoomX = 1.0, m_zoomY = 1.0;
    int m_scrollX = 0, m_scrollY = 0;
    HCURSOR m_zoomCursor = nullptr;
    BOOL m_firstDrawingDone = FALSE;
    BOOL m_exportMode = FALSE;
    BOOL m_autoYRescale = FALSE;
    CBitmap m_exportBitmap;
    CTrendRemovalDlg* m_trendDlg = nullptr;

private:
    // The print and export layout of the drawing (the screen layout is restored afterwards).
    void drawOutput(CDC* dc);
    int yLabelWidth(CDC* dc, int curve);
    void drawMarginAxis(CDC* dc, bool printing);
    // The least and greatest values of a curve at locations start to end that the drawing shows.
    bool visibleRange(int curve, long start, long end, double& min, double& max) const;
    bool visibleIndexRange(long& start, long& end) const;
    void drawCurves(CDC* dc);
    void drawMarker(CDC* dc);
    // The range a window of curve c moves within.
    void scrollRange(int curve, double& rmin, double& rmax) const;
    std::vector<POINT> m_points;  // the visible points of one curve, kept between paints for their room only
};
