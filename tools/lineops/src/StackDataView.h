#pragma once
// The small plot of the waveform tools (stacking and binning): panes of one X and one Y array each, drawn on top
// of each other over the view's client rectangle, with vertical divisions, display segments of about 10 000
// points, and the data coordinates under the mouse reported to the owner dialog.
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/view.h"

// Sent to the owner on a mouse move over the view: wParam 0, lParam the address of two doubles (x, y) under the
// mouse, in pane 0's data coordinates.
constexpr UINT UM_STACK_CURSOR = WM_USER + 5;

// One curve: its X and Y values (doubles, missing 1e30), the marked and visible ranges, its rectangles, colours,
// label and divisions.
class CStackPlotPane {
public:
    CStackPlotPane();
    virtual ~CStackPlotPane();
    CStackPlotPane(const CStackPlotPane&) = delete;
    CStackPlotPane& operator=(const CStackPlotPane&) = delete;

    // The outer rectangle (client pixels); the plot rectangle is 10, 5, 5 and 10 pixels inside it.
    void SetRect(int left, int top, int right, int bottom);
    void SetCount(int n);
    int GetCount() const { return m_count; }
    // Copies the pane's number of points of values as Y (the Y extremes, then the Y range of the marked range)
    // or as X (the X extent).
    void SetY(const double* values);
    void SetX(const double* values);
    // Marks and shows [low, high]; the Y range becomes that of the present Y values in it (the first point
    // always counts); with no present value it stays as it was.
    void SetXRange(double low, double high);
    void GetMarkedRange(double& low, double& high) const;
    void GetXExtent(double& min, double& max) const;
    void GetYRange(double& min, double& max) const;
    void GetVisibleRange(double& x0, double& x1, double& y0, double& y1) const;
    CRect GetPlotRect() const;
    void SetCurveColour(COLORREF c) { m_curveColour = c; }
    COLORREF GetCurveColour() const { return m_curveColour; }
    COLORREF GetFrameColour() const { return m_frameColour; }
    void SetLabel(const std::string& text) { m_label = text; }
    const std::string& GetLabel() const { return m_label; }
    void SetDivisions(int n) { m_divisions = n; }
    int GetDivisions() const { return m_divisions; }
    // The X value of point i; 1e30 past the last point.
    double GetX(int i) const;
    const double* GetXValues() const { return m_x.get(); }
    const double* GetYValues() const { return m_y.get(); }
    // Forgets the arrays, the ranges and the number of points (rectangles, colours, label and divisions stay).
    void Clear();

    // Data to plot pixels and back, through the visible ranges.
    CPoint ToPixel(double x, double y) const;
    void ToData(CPoint p, double& x, double& y) const;
    // The curve: the present points within the visible X range joined in index order.
    void DrawCurve(CDC* dc) const;
    // The plot rectangle's outline and the d − 1 inner vertical lines of d divisions.
    void DrawDivisions(CDC* dc) const;
    void DrawOutline(CDC* dc) const;

private:
    void computeYExtremes();
    std::unique_ptr<double[]> m_x, m_y;
    double m_markLow = 0, m_markHigh = 0;
    double m_markYMin = 0, m_markYMax = 0;
    double m_xMin = 0, m_xMax = 0;
    double m_yMin = 0, m_yMax = 0;
    double m_visX0 = 0, m_visX1 = 0;
    double m_visY0 = 0, m_visY1 = 0;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_plotLeft = 0, m_plotTop = 0, m_plotRight = 0, m_plotBottom = 0;
    int m_count = 0;
    COLORREF m_curveColour = 0, m_frameColour = 0;
    std::string m_label;
    int m_divisions = 0;
};

class CStackDataView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    // The dialog that gets UM_STACK_CURSOR (none when made by class name).
    explicit CStackDataView(CWnd* owner = nullptr);
    ~CStackDataView() override;

    void OnDraw(CDC* dc) override;

    // Appends a pane with this label and lays every pane out over the client rectangle.
    void AddPane(const std::string& label);
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    CStackPlotPane* GetPane(int pane) const;
    void SetCurveColour(int pane, COLORREF colour);
    // Values as Y (isY nonzero) or X of a pane. The first array sets the pane's number of points; a later count
    // that differs from it is ignored.
    void SetData(int isY, int pane, const double* values, int count);
    // Cuts pane 0's X extent into segments of about 10 000 points and shows the first in every pane.
    void ComputeSegments();
    int GetSegmentCount() const { return m_segmentCount; }
    void GetSegmentRange(double& low, double& high) const;
    double GetSegmentWidth() const { return m_segmentWidth; }
    // The pane's number of divisions (at least 1).
    void SetDivisions(int pane, int n);
    // Every pane forgets its data; one segment of width 0.
    void Clear();
    CWnd* GetOwnerDialog() const { return m_ownerDialog; }

    void OnSize(UINT type, int cx, int cy);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);

    static constexpr int kSegmentPoints = 10000;

private:
    void layout();
    CWnd* m_ownerDialog;
    double m_segmentLow = 0, m_segmentHigh = 0, m_segmentWidth = 0;
    int m_segmentCount = 1;
    std::vector<std::unique_ptr<CStackPlotPane>> m_panes;
};
