#pragma once
// The plotter's document: bound to one session and to its plotter settings (the curves, their values and the
// windows shown), with the state of the plotter window: the X window, the scale mode, the segments of a long
// line and the axis fonts.
#include <string>

#include "kv/core/FileSession.h"
#include "kv/core/PlotterAppData.h"
#include "kv/missing.h"
#include "kv/ui/doc.h"
#include "kv/ui/gdi.h"

class CKVPlotterToolBar;

// Lines of more points than this are shown by segments.
constexpr long SegmentPointLimit = 10000;

// Whether a stored value counts as missing for the plot.
inline bool IsPlotMissing(double v)
{
    return v - kv::kMissing <= kv::kMissingTolerance && v - kv::kMissing >= -kv::kMissingTolerance;
}

class CKVPlotterDoc : public CDocument {
public:
    CKVPlotterDoc();
    ~CKVPlotterDoc() override;

    BOOL OnNewDocument() override;
    // The close command hides the plotter; CloseForReal closes it when its session ends.
    void OnCloseDocument() override;
    void CloseForReal();
    // Binds the document to a session (what creation does with the active one).
    void Bind(CFileSession* session);

    void AddCurrentChannel();
    void AddChannel(int channel);
    void RemoveCurrentChannel();
    void RemoveChannel(int channel);
    // code -2: every curve, -1: none (redraw only), other: that file channel.
    void RefreshChannelData(int code);
    void CurrentLocationChanged();
    // The core's messages: channel 0 means nothing, -1 the session's current channel.
    void ShowColumnMessage(LPARAM channel);
    void RemoveColumnMessage(LPARAM channel);
    // The refresh code of a data-changed message: the channel, all curves (-2) or none (-1).
    static int RefreshCode(WPARAM flag, LPARAM channel);
    void SetXChannel(int displayIndex);
    void ResetDisplayExtremes(BOOL update);
    void SegmentCheck();
    void RefillSegmentList();

    int GetCurveCount() const;
    long GetPointCount() const;
    int GetCurveChannel(int curve) const;
    COLORREF GetCurveColor(int curve) const;
    double GetXValue(long location) const;
    double GetCurveValue(int curve, long location) const;
    const double* CurveData(int curve) const;
    bool GetXAtCurrentLocation(double& x) const;
    bool GetCurveValueAtCurrentLocation(int curve, double& y) const;
    bool IsLocationDeleted(long location) const;
    long NearestLocation(double x) const;
    int CurrentCurve();
    void SetCurrentLocation(long location);
    void SetCurrentChannelFromCurve(int curve);
    void GetDisplayExtremes(int curve, double& min, double& max) const;
    void SetDisplayExtremes(int curve, double min, double max);
    void GetDataRange(int curve, double& min, double& max) const;
    void GetXDataExtremes(int channel, double& min, double& max) const;
    std::string GetCurveName(int curve) const;
    std::string GetCurveUnits(int curve) const;
    // The text of a curve's value by its channel's display format.
    void FormatCurveValue(int curve, double value, std::string& text) const;
    std::string TitleText() const;
    // The X window copied from curve 0.
    void RefreshXWindow();

    CFileSession* m_session = nullptr;
    CPlotterAppData* m_plotData = nullptr;
    double m_xDisplayMin = 1e30, m_xDisplayMax = -1e30;
    int m_currentCurve = -1;
    BOOL m_extremesValid = FALSE;
    BOOL m_sameScale = FALSE;
    BOOL m_zoomed = FALSE;
    BOOL m_segmentsOn = FALSE;
    int m_segmentCount = 1;
    int m_currentSegment = 0;
    CKVPlotterToolBar* m_toolbar = nullptr;
    int m_plotBottom = -35, m_plotTop = -14;
    int m_yFontHeight = -1;
    int m_plotWindowWidth = 0;
    COLORREF m_xFontColor = RGB(0, 0, 0), m_yFontColor = RGB(0, 0, 0);
    LOGFONT m_xFont, m_yFont;

private:
    bool m_closing = false;
};
