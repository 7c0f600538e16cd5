/*
 * Keeps the state behind one plot window and answers questions about its curves, reading nearly
 * everything through the bound session and its plotter settings. Curve 0 holds the X values and
 * the Y curves start at 1, so loops over Y begin there. Until Bind has run there is no data, and
 * the readers return placeholders such as 0 points, channel -1 or the value 1e30. Adding, removing
 * or refreshing a channel ends in UpdateAllViews, while SetDisplayExtremes only stores a window
 * and leaves the redraw to its caller.
 */
#include "PlotterDoc.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "PlotterView.h"
#include "kv/core/KVDateTime.h"
#include "kv/plotter/KVPlotter.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"
#include "kv/ui/view_host.h"

static KVClassRegistration kvRegisterPlotterDoc("KVPlotter.CKVPlotterDoc",
                                                [] { return static_cast<CCmdTarget*>(new CKVPlotterDoc); });

namespace {

LOGFONT axisFont()
{
    LOGFONT f;
    f.lfHeight = -11;
    f.lfWidth = 0;
    f.lfEscapement = 0;
    f.lfOrientation = 0;
    f.lfWeight = 700;
    f.lfItalic = 0;
    f.lfUnderline = 0;
    f.lfStrikeOut = 0;
    f.lfCharSet = 0;
    f.lfOutPrecision = 4;
    f.lfClipPrecision = 0x20;
    f.lfQuality = 2;
    f.lfPitchAndFamily = 0x26;
    std::strcpy(f.lfFaceName, "Times New Roman");
    return f;
}

std::string printed(const char* format, double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Builds the printf format first and prints with it second: 3 decimals turn into "%.3f" or "%.3e".
// With -1 no precision is given, so printf uses its default of 6 decimals.
std::string fixedOrE(double value, int decimals, bool scientific)
{
    char format[32];
    if (decimals == -1)
        std::snprintf(format, sizeof format, scientific ? "%%e" : "%%f");
    else
        std::snprintf(format, sizeof format, scientific ? "%%.%de" : "%%.%df", decimals);
    return printed(format, value);
}

}  // namespace

CKVPlotterDoc::CKVPlotterDoc() : m_xFont(axisFont()), m_yFont(axisFont())
{
}

CKVPlotterDoc::~CKVPlotterDoc() = default;

BOOL CKVPlotterDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return FALSE;
    CViewHost* host = KVGetViewHost();
    CFileSession* session = host ? host->GetActiveSession() : nullptr;
    if (!session) return FALSE;
    Bind(session);
    return TRUE;
}

// m_plotData has to be set before SegmentCheck, which counts the points through it and would see 0
// otherwise.
void CKVPlotterDoc::Bind(CFileSession* session)
{
    m_session = session;
    session->SetPlotterDocument(this);
    m_plotData = session->GetPlotterAppData();
    SegmentCheck();
}

// A close command arrives with m_closing still false, so the frame is only hidden and the document
// lives on with its curves and windows. CloseForReal sets the flag before it calls this, and then
// the base class really closes the document.
void CKVPlotterDoc::OnCloseDocument()
{
    if (m_closing) {
        CDocument::OnCloseDocument();
        return;
    }
    POSITION pos = GetFirstViewPosition();
    CView* view = pos ? GetNextView(pos) : nullptr;
    if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr) frame->ShowWindow(SW_HIDE);
    if (m_session) m_session->ShowPlotter(0);
}

void CKVPlotterDoc::CloseForReal()
{
    m_closing = true;
    OnCloseDocument();
}

// The number of segments is rounded up: 25000 points give (25000 + 9999) / 10000 = 3, and 10000
// points give no split. A shorter line changes nothing here, so segments set earlier stay on.
void CKVPlotterDoc::SegmentCheck()
{
    const long n = GetPointCount();
    if (n > SegmentPointLimit) {
        m_segmentCount = static_cast<int>((n + SegmentPointLimit - 1) / SegmentPointLimit);
        m_currentSegment = 0;
        m_segmentsOn = TRUE;
    }
}

void CKVPlotterDoc::RefillSegmentList()
{
    if (!m_toolbar || !m_toolbar->m_segments.GetSafeHwnd()) return;
    m_toolbar->m_segments.ResetContent();
    for (int i = 1; i <= m_segmentCount; ++i) m_toolbar->m_segments.AddString(std::to_string(i));
    m_toolbar->m_segments.SetCurSel(m_currentSegment);
}

// ------------------------------------------------------------------------------------------------ curves

void CKVPlotterDoc::AddCurrentChannel()
{
    if (m_session) AddChannel(m_session->GetCurrentChannel());
}

// The first Y curve needs no matching window. From the second on, a shared scale is rebuilt by
// HomeView, while separate scales copy the relative position of curve 1's window.
void CKVPlotterDoc::AddChannel(int channel)
{
    if (!m_plotData || channel < 0) return;
    m_plotData->AddChannelData(channel);
    const int curve = m_plotData->GetCurveIndex(channel);
    const int count = GetCurveCount();
    if (count > 2 && curve > 1) {
        if (m_sameScale) {
            for (CView* v : Views())
                if (auto* plot = dynamic_cast<CKVPlotterView*>(v)) plot->HomeView();
        } else {
            double d1min, d1max, r1min, r1max, rmin, rmax;
            GetDisplayExtremes(1, d1min, d1max);
            GetDataRange(1, r1min, r1max);
            GetDataRange(curve, rmin, rmax);
            if (d1max - d1min > 1e-7 && r1max - r1min > 1e-7) {
                // The new window covers the same share of its data as curve 1's does. With curve 1
                // holding 0 to 100 and showing 25 to 75, a curve holding 0 to 10 gets min 0 + 25 *
                // 10 / 100 = 2.5 and max 2.5 + 10 * 50 / 100 = 7.5.
                const double min = rmin + (d1min - r1min) * (rmax - rmin) / (r1max - r1min);
                const double max = min + (rmax - rmin) * (d1max - d1min) / (r1max - r1min);
                SetDisplayExtremes(curve, min, max);
            }
        }
    }
    m_extremesValid = TRUE;
    if (count < 3) SegmentCheck();
    UpdateAllViews(nullptr);
}

void CKVPlotterDoc::RemoveCurrentChannel()
{
    if (m_session) RemoveChannel(m_session->GetCurrentChannel());
}

void CKVPlotterDoc::RemoveChannel(int channel)
{
    if (!m_plotData) return;
    m_plotData->RemoveChannelData(channel);
    UpdateAllViews(nullptr);
}

void CKVPlotterDoc::RefreshChannelData(int code)
{
    if (m_plotData) {
        if (code == -2) {
            for (int c = 0; c < GetCurveCount(); ++c) m_plotData->RefreshChannelData(m_plotData->GetChannelIndex(c));
        } else if (code != -1) {
            m_plotData->RefreshChannelData(code);
        }
    }
    for (CView* v : Views())
        if (auto* plot = dynamic_cast<CKVPlotterView*>(v)) plot->RefreshXFormat();
    UpdateAllViews(nullptr);
}

void CKVPlotterDoc::CurrentLocationChanged()
{
    for (CView* v : Views())
        if (auto* plot = dynamic_cast<CKVPlotterView*>(v)) {
            plot->CheckLayoutLine();
            plot->PassLocationToTrend();
        }
    UpdateAllViews(nullptr);
}

void CKVPlotterDoc::ShowColumnMessage(LPARAM channel)
{
    if (channel == 0) return;
    if (channel == -1)
        AddCurrentChannel();
    else
        AddChannel(static_cast<int>(channel));
}

void CKVPlotterDoc::RemoveColumnMessage(LPARAM channel)
{
    if (channel == 0) return;
    if (channel == -1)
        RemoveCurrentChannel();
    else
        RemoveChannel(static_cast<int>(channel));
}

int CKVPlotterDoc::RefreshCode(WPARAM flag, LPARAM channel)
{
    if (flag && channel != 0 && channel != -1) return static_cast<int>(channel);
    return flag ? -2 : -1;
}

void CKVPlotterDoc::SetXChannel(int displayIndex)
{
    if (!m_plotData || !m_session) return;
    const int channel = displayIndex == -1 ? -1 : m_session->GetFileChanIndex(displayIndex);
    m_plotData->ChangeXArrayChannel(channel);
    double min, max;
    GetDataRange(0, min, max);
    SetDisplayExtremes(0, min, max);
    // A range still at 1e30 or -1e30 means there are no usable X values, and the flag then stops
    // OnDraw. Doubles of that size lie about 1e14 apart, so the small tolerance amounts to an
    // exact match.
    m_extremesValid = !(std::fabs(std::fabs(min) - 1e30) <= 1e-8 || std::fabs(std::fabs(max) - 1e30) <= 1e-8);
    UpdateAllViews(nullptr);
}

// The first pass finds the union of the Y ranges; the second gives it to the Y curves under a
// shared scale, or gives each curve its own range. Curve 0 stays out of the union because X has
// its own window.
void CKVPlotterDoc::ResetDisplayExtremes(BOOL update)
{
    const int n = GetCurveCount();
    double umin = 1e30, umax = -1e30;
    for (int c = 1; c < n; ++c) {
        double min, max;
        GetDataRange(c, min, max);
        if (min < umin) umin = min;
        if (max > umax) umax = max;
    }
    for (int c = 0; c < n; ++c) {
        double min, max;
        GetDataRange(c, min, max);
        if (m_sameScale && c > 0)
            SetDisplayExtremes(c, umin, umax);
        else
            SetDisplayExtremes(c, min, max);
    }
    if (update) UpdateAllViews(nullptr);
}

// ------------------------------------------------------------------------------------------------ reading

int CKVPlotterDoc::GetCurveCount() const
{
    return m_plotData ? m_plotData->GetCurveNumber() : 0;
}

long CKVPlotterDoc::GetPointCount() const
{
    return m_plotData ? m_plotData->GetSizeData() : 0;
}

int CKVPlotterDoc::GetCurveChannel(int curve) const
{
    return m_plotData ? m_plotData->GetChannelIndex(curve) : -1;
}

COLORREF CKVPlotterDoc::GetCurveColor(int curve) const
{
    return m_plotData && curve >= 0 && curve < GetCurveCount() ? m_plotData->GetCurveColor(curve) : 0;
}

const double* CKVPlotterDoc::CurveData(int curve) const
{
    return m_plotData ? m_plotData->GetCurvePtrData(curve) : nullptr;
}

double CKVPlotterDoc::GetXValue(long location) const
{
    return GetCurveValue(0, location);
}

double CKVPlotterDoc::GetCurveValue(int curve, long location) const
{
    const double* data = CurveData(curve);
    return data && location >= 0 && location < GetPointCount() ? data[location] : 1e30;
}

bool CKVPlotterDoc::GetXAtCurrentLocation(double& x) const
{
    if (!m_session) return false;
    const long loc = m_session->GetCurrentLocation();
    if (loc < 0 || loc >= GetPointCount()) return false;
    x = GetXValue(loc);
    return std::fabs(x - 1e30) > 0.001;
}

// True says only that the location is on the line. The value may still be 1e30, so drawMarker
// tests it again.
bool CKVPlotterDoc::GetCurveValueAtCurrentLocation(int curve, double& y) const
{
    if (!m_session) return false;
    const long loc = m_session->GetCurrentLocation();
    if (loc < 0 || loc >= GetPointCount()) return false;
    y = GetCurveValue(curve, loc);
    return true;
}

bool CKVPlotterDoc::IsLocationDeleted(long location) const
{
    return m_session && m_session->IsLocMarkedToDelete(m_session->GetCurrentProfile(), location) != 0;
}

// Goes through all points, so X need not be sorted. Deleted locations are skipped, the first of
// two equally near points wins, and -1 comes back without X data or when every point is deleted.
long CKVPlotterDoc::NearestLocation(double x) const
{
    const long n = GetPointCount();
    const double* xs = CurveData(0);
    if (!xs) return -1;
    long best = -1;
    double distance = 0;
    for (long i = 0; i < n; ++i) {
        if (IsLocationDeleted(i)) continue;
        const double d = std::fabs(xs[i] - x);
        if (best == -1 || d < distance) {
            best = i;
            distance = d;
        }
    }
    return best;
}

// Falls back to the last curve when the session's current channel is not plotted, and to -1
// without a Y curve. m_currentCurve changes only on a real match, so it can differ from the value
// returned.
int CKVPlotterDoc::CurrentCurve()
{
    const int n = GetCurveCount();
    const int channel = m_session ? m_session->GetCurrentChannel() : -1;
    for (int c = 1; c < n; ++c) {
        if (channel != -1 && GetCurveChannel(c) == channel) {
            m_currentCurve = c;
            return c;
        }
    }
    return n >= 2 ? n - 1 : -1;
}

void CKVPlotterDoc::SetCurrentLocation(long location)
{
    // The nearest-point searches return -1 when they find nothing; ignoring it keeps the current
    // location.
    if (location == -1 || !m_session) return;
    m_session->SetPreviousLocation(location);
    m_session->SetCurrentLocation(location);
    m_session->RefreshSSCurLoc();
    m_session->RefreshGridCurLoc();
}

void CKVPlotterDoc::SetCurrentChannelFromCurve(int curve)
{
    if (m_session) m_session->SetCurrentChannel(GetCurveChannel(curve));
}

void CKVPlotterDoc::GetDisplayExtremes(int curve, double& min, double& max) const
{
    min = 1e30;
    max = -1e30;
    if (m_plotData) m_plotData->GetCurveDisplayExtremes(curve, min, max);
}

void CKVPlotterDoc::SetDisplayExtremes(int curve, double min, double max)
{
    if (!m_plotData) return;
    m_plotData->SetCurveDisplayExtremeMin(curve, min);
    m_plotData->SetCurveDisplayExtremeMax(curve, max);
}

void CKVPlotterDoc::GetDataRange(int curve, double& min, double& max) const
{
    min = 1e30;
    max = -1e30;
    if (!m_plotData || curve < 0 || curve >= GetCurveCount()) return;
    min = m_plotData->GetCurveYMin(curve);
    max = m_plotData->GetCurveYMax(curve);
    if (curve == 0 && m_segmentsOn && m_segmentCount != 1 && m_segmentCount > 0) {
        // Segments cut the X range into equal pieces by value: 0 to 300 in 3 segments with segment
        // 1 current gives a slice of 100, so min 100 and max 200. The maximum is built from the
        // minimum already moved, so the order matters.
        const double slice = (max - min) / m_segmentCount;
        min = min + m_currentSegment * slice;
        max = min + slice;
    }
}

// Scans the values instead of taking the stored range, so deleted and missing points are left out
// and segments do not narrow the result. Channel -1, or one that is not plotted, falls back to
// curve 0.
void CKVPlotterDoc::GetXDataExtremes(int channel, double& min, double& max) const
{
    min = 1e30;
    max = -1e30;
    if (!m_plotData) return;
    const int curve = channel == -1 ? 0 : m_plotData->GetCurveIndex(channel);
    const double* data = CurveData(curve == -1 ? 0 : curve);
    if (!data) return;
    const long n = GetPointCount();
    for (long i = 0; i < n; ++i) {
        if (IsLocationDeleted(i) || IsPlotMissing(data[i])) continue;
        if (data[i] < min) min = data[i];
        if (data[i] > max) max = data[i];
    }
}

std::string CKVPlotterDoc::GetCurveName(int curve) const
{
    const int channel = GetCurveChannel(curve);
    return channel == -1 || !m_session ? "N" : m_session->GetChannelName(channel);
}

std::string CKVPlotterDoc::GetCurveUnits(int curve) const
{
    const int channel = GetCurveChannel(curve);
    return channel == -1 || !m_session ? "" : m_session->GetChannelUnits(channel);
}

// The curve's display format decides first; if it is none of the cases below, the column's data
// type does. A curve without a channel is then printed as an integer, and a type not listed leaves
// the text empty.
void CKVPlotterDoc::FormatCurveValue(int curve, double value, std::string& text) const
{
    text.clear();
    if (!m_plotData) return;
    const int format = m_plotData->GetCurveDisplayFormat(curve);
    const int templ = m_plotData->GetCurveTemplateFormat(curve);
    const int decimals = m_plotData->GetCurveNumDecPlaces(curve);
    switch (format) {
    // Above 1e7 the fixed format gives way to "%e" and the decimals are ignored: 12345678 becomes
    // 1.234568e+07.
    case DF_FIXED: text = std::fabs(value) > 1e7 ? printed("%e", value) : fixedOrE(value, decimals, false); return;
    case DF_SCIENTIFIC: text = fixedOrE(value, decimals, true); return;
    case DF_TIME: CKVDateTime().GetStringTime(value, templ, decimals, text); return;
    case DF_DATE: CKVDateTime().GetStringDate(value, templ, text); return;
    case DF_GEOGRAPHIC: CKVGeographic().GetString(value, templ, decimals, text); return;
    default: break;
    }
    const int channel = GetCurveChannel(curve);
    const DataType type = channel == -1 || !m_session ? DT_LONG : m_session->GetColumnDataType(channel);
    switch (type) {
    case DT_INT:
    case DT_LONG:
    case DT_SHORT: {
        char buffer[32];
        // Truncated toward zero, within the range an int holds.
        const double t = std::trunc(value);
        // The limits are tested on the double before the cast, because casting a double outside
        // the target's range is undefined in C++. A value of 3e9 prints as 2147483647.
        const long long v = t >= 2147483647.0 ? 2147483647LL : t <= -2147483648.0 ? -2147483648LL : (long long)t;
        std::snprintf(buffer, sizeof buffer, "%lld", v);
        text = buffer;
        return;
    }
    case DT_FLOAT:
    case DT_DOUBLE: text = printed(std::fabs(value) > 1e7 ? "%e" : "%f", value); return;
    default: return;
    }
}

std::string CKVPlotterDoc::TitleText() const
{
    return "Plotter: " + (m_session ? m_session->GetFileName() : std::string());
}

// The view's X mappings read these two members, not curve 0 itself. After a SetDisplayExtremes on
// curve 0 the copy is stale until this runs.
void CKVPlotterDoc::RefreshXWindow()
{
    GetDisplayExtremes(0, m_xDisplayMin, m_xDisplayMax);
}
