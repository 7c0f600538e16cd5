/*
 * Keeps the state of one map: it reads the X, Y and value of each location from the session's grid
 * data and derives ranges, classes and the axis frame from them. OpenOn binds the session, then
 * OnNewDocument attaches the document, chooses the channels and computes that state. Interpolate
 * later replaces the ranges and classes with those of the grid nodes, in the same members, so
 * these describe whichever source was computed last. Range and class passes skip lines and
 * locations marked as deleted. New channels drop the grid, and the views are told through
 * UpdateAllViews.
 */
#include "kv/grid/KVGridDoc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "GridFormats.h"
#include "GridHost.h"
#include "SetChannelsDlg.h"
#include "kv/core/FileSession.h"
#include "kv/core/GridAppData.h"
#include "kv/grid/KVCoordinates.h"
#include "kv/grid/KVGridding.h"
#include "kv/missing.h"
#include "kv/prompt.h"
#include "kv/ui/image.h"
#include "kv/ui/view.h"

// The name must stay equal to the document class name that InitKVGrid gives the template, or the
// template cannot create this class.
static KVClassRegistration kvRegisterGridDoc("KVGrid.CKVGridDoc",
                                             [] { return static_cast<CCmdTarget*>(new CKVGridDoc); });

namespace {

// How far outside the value range a value still counts when a range is clipped.
constexpr double kClipMargin = 1e-11;

// False for NaN, because comparisons with NaN fail; minMax therefore tests for NaN separately.
bool nearMissing(double v)
{
    return std::fabs(v - kv::kMissing) <= kv::kMissingTolerance;
}

// Minimum and maximum of the entries that are not missing; (1e30, -1e30) when there is none.
void minMax(const std::vector<double>& values, double& min, double& max)
{
    min = 1e30;
    max = -1e30;
    for (double v : values) {
        if (nearMissing(v) || v != v) continue;
        // Two separate tests rather than an else, so that a single value sets both ends: for 5
        // alone the range is 5 to 5.
        if (v <= min) min = v;
        if (v >= max) max = v;
    }
}

// The clipped range over the collected values: the entries at trunc(n x fraction) and trunc(n x (1 - fraction))
// of the values in ascending order (an index past the end takes the last); the range stays when nothing was
// collected. The two entries are selected in place, which gives what a full sort would.
void clipRange(std::vector<double>& in, double fraction, double& min, double& max)
{
    if (in.empty()) return;
    const auto n = static_cast<double>(in.size());
    const auto index = [&](double position) {
        const auto k = static_cast<std::size_t>(std::max(0.0, position));
        // Fraction 0 puts the upper position at n, one past the end; the cap turns it into the
        // last entry, so the full range is kept.
        return std::min(k, in.size() - 1);
    };
    // With 8 values and a fraction of 0.25 the indexes are 2 and 6, so the range runs from the
    // third to the seventh smallest value.
    const std::size_t low = index(n * fraction), high = index(n * (1 - fraction));
    std::nth_element(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(low), in.end());
    const double lowValue = in[low];
    const auto at = [&](std::size_t k) {
        return in.begin() + static_cast<std::ptrdiff_t>(k);
    };
    // After the first selection no entry behind low is smaller than in[low], so the upper entry
    // can be sought in that part alone. With a fraction above 0.5 high falls below low and the
    // front part is searched instead; when they are equal the entry is already in place.
    if (high > low) std::nth_element(at(low + 1), at(high), in.end());
    if (high < low) std::nth_element(in.begin(), at(high), at(low));
    const double highValue = in[high];
    min = lowValue;
    max = highValue;
}

}  // namespace

CKVGridDoc::CKVGridDoc() = default;

CKVGridDoc::~CKVGridDoc()
{
    // A session that still names this document must not reach it any more.
    if (m_pSession && m_pSession->GetGridDocument() == this) m_pSession->SetGridDocument(nullptr);
}

void CKVGridDoc::SetTitle(const std::string& title)
{
    // Bound to a session, the document is named after its file whatever the framework proposes.
    CDocument::SetTitle(m_pSession ? "Grid: " + m_pSession->GetFileName() : title);
}

// Only stores the session and the preset. The data is read in OnNewDocument, so this must come
// first.
void CKVGridDoc::OpenOn(CFileSession* session, const KVGridChannelPreset& preset)
{
    m_pSession = session;
    m_preset = preset;
}

BOOL CKVGridDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return FALSE;
    if (!m_pSession) return FALSE;
    // Attached before the channels are chosen, so each refusal below has to go through refuse() to
    // detach again.
    m_pSession->SetGridDocument(this);
    m_pGridData = m_pSession->GetGridAppData();
    m_pGridding = std::make_unique<CKVGridding>(this);
    m_pCoordSystem = std::make_unique<CKVCoordinates>(this);
    // Refused from here on, the document goes: the session is told first, so that it keeps no pointer to it.
    const auto refuse = [this] {
        m_pSession->SetGridDocument(nullptr);
        m_pGridData = nullptr;
        // Without a session, OnCloseDocument takes its final branch instead of merely hiding the
        // frames.
        m_pSession = nullptr;
        return FALSE;
    };
    m_nDataChannel = m_pSession->GetCurrentChannel();
    // A session with no current channel has no value to map, so the document is refused.
    // Cancelling the channel dialog below ends the same way.
    if (m_nDataChannel < 0) return refuse();
    m_bChannelsSet = TRUE;
    if (!ChooseChannels()) return refuse();
    // Comes after ChooseChannels, which computes the axis frame, because the scale is chosen from
    // the tick steps.
    m_nScale = ScaleForTicks(static_cast<float>(m_dXTickStep), static_cast<float>(m_dYTickStep));
    SetScaleIntervals(m_nScale);
    if (m_nCoordMode != 2) BuildLatLonLines();
    SetTitle("Grid: " + m_pSession->GetFileName());
    // Raised last, once channels, ranges, scale and title are all in place.
    m_bReady = TRUE;
    return TRUE;
}

void CKVGridDoc::OnCloseDocument()
{
    // The end of the session, a document refused while it was made, or the last view gone: closed for good.
    if (m_closing || !m_pSession || Views().empty()) {
        CDocument::OnCloseDocument();
        return;
    }
    // An ordinary close only hides the frames and tells the session that the grid is not shown;
    // the document with its channels and grid stays alive.
    for (CView* view : Views())
        if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr) frame->ShowWindow(SW_HIDE);
    if (m_pSession) m_pSession->ShowGrid(0);
}

void CKVGridDoc::CloseDocument()
{
    // Makes OnCloseDocument skip the hiding and close for good, even while a session and views are
    // still there.
    m_closing = true;
    OnCloseDocument();
}

// ------------------------------------------------------------------------------------------------ the data

int CKVGridDoc::GetLineCount() const
{
    return m_pSession ? m_pSession->GetRealProfileNumber() : 0;
}

BOOL CKVGridDoc::IsLineDeleted(int line) const
{
    return m_pSession && m_pSession->IsProfileMarkedToDelete(line) ? TRUE : FALSE;
}

int CKVGridDoc::GetLocationCount(int line) const
{
    const GridProfileData* r = m_pGridData ? m_pGridData->GetRecord(line) : nullptr;
    // A line without a record counts as empty, so loops over its locations simply do not run.
    return r ? static_cast<int>(r->count) : 0;
}

BOOL CKVGridDoc::IsLocationDeleted(int line, int loc) const
{
    return m_pSession && m_pSession->fileAccess.IsLocMarkedToDelete(line, loc) ? TRUE : FALSE;
}

namespace {
// Shared by GetX, GetY and GetValue, which pass the member array to read. The index is checked
// against the length of that array, not against the record's count, so an array shorter than the
// count yields 1e30 instead of a read past its end.
double cell(const CGridAppData* data, int line, int loc, std::vector<double> GridProfileData::*array)
{
    const GridProfileData* r = data ? data->GetRecord(line) : nullptr;
    if (!r || loc < 0 || static_cast<std::size_t>(loc) >= (r->*array).size()) return 1e30;
    return (r->*array)[static_cast<std::size_t>(loc)];
}
}  // namespace

double CKVGridDoc::GetX(int line, int loc) const
{
    return cell(m_pGridData, line, loc, &GridProfileData::X);
}

double CKVGridDoc::GetY(int line, int loc) const
{
    return cell(m_pGridData, line, loc, &GridProfileData::Y);
}

double CKVGridDoc::GetValue(int line, int loc) const
{
    return cell(m_pGridData, line, loc, &GridProfileData::values);
}

// Counts deleted lines and locations too. That makes it an upper bound, which is what the reserve
// calls need; GetUsableLocationCount gives the number really in use.
int CKVGridDoc::GetTotalLocationCount() const
{
    int total = 0;
    for (int line = 0; line < GetLineCount(); ++line) total += GetLocationCount(line);
    return total;
}

// Calls visit(line, loc) line by line in ascending order, leaving out whatever is marked as
// deleted. Missing values are still visited, so the visitor has to deal with them.
template <class Visit>
void CKVGridDoc::forUsedLocations(Visit visit) const
{
    for (int line = 0; line < GetLineCount(); ++line) {
        if (IsLineDeleted(line)) continue;
        const int n = GetLocationCount(line);
        for (int loc = 0; loc < n; ++loc)
            if (!IsLocationDeleted(line, loc)) visit(line, loc);
    }
}

int CKVGridDoc::GetUsableLocationCount() const
{
    int n = 0;
    forUsedLocations([&](int, int) { ++n; });
    return n;
}

BOOL CKVGridDoc::IsInFrame(int line, int loc) const
{
    if (!m_bClipToFrame) return TRUE;
    const double x = GetX(line, loc), y = GetY(line, loc);
    // The edges belong to the frame. A NaN coordinate fails the comparisons and counts as outside.
    return x >= m_dAxisX0 && x <= m_dAxisX1 && y >= m_dAxisY0 && y <= m_dAxisY1 ? TRUE : FALSE;
}

void CKVGridDoc::SetClipToFrame(BOOL clip)
{
    m_bClipToFrame = clip;
    // The gridding is told because clipping changes which locations IsInFrame accepts. It does not
    // exist before OnNewDocument, hence the test.
    if (m_pGridding) m_pGridding->m_bExtentChanged = TRUE;
}

// Takes the ends in either order: (10, 2) is stored as 2 to 10.
void CKVGridDoc::SetXRange(double a, double b)
{
    m_dXMin = std::min(a, b);
    m_dXMax = std::max(a, b);
}

void CKVGridDoc::SetYRange(double a, double b)
{
    m_dYMin = std::min(a, b);
    m_dYMax = std::max(a, b);
}

// ------------------------------------------------------------------------------------------------ ranges

void CKVGridDoc::ComputeDataRanges()
{
    // Gathers all three arrays in one pass. With no usable location each range becomes 1e30 to
    // -1e30, the empty result of minMax.
    std::vector<double> xs, ys, vs;
    const auto total = static_cast<std::size_t>(GetTotalLocationCount());
    xs.reserve(total);
    ys.reserve(total);
    vs.reserve(total);
    forUsedLocations([&](int line, int loc) {
        xs.push_back(GetX(line, loc));
        ys.push_back(GetY(line, loc));
        vs.push_back(GetValue(line, loc));
    });
    minMax(xs, m_dXMin, m_dXMax);
    minMax(ys, m_dYMin, m_dYMax);
    minMax(vs, m_dValueMin, m_dValueMax);
    // Keeps the full range of the data, since ClipValueRange goes on to narrow m_dValueMin and
    // m_dValueMax.
    m_dDataMin = m_dValueMin;
    m_dDataMax = m_dValueMax;
}

// Narrows the range already stored, so ComputeDataRanges must come first for a fresh result. With
// the values 1 to 8 and a fraction of 0.25 the first call gives 3 to 7, and a second call in a row
// would give 4 to 6.
void CKVGridDoc::ClipValueRange()
{
    std::vector<double> in;
    in.reserve(static_cast<std::size_t>(GetTotalLocationCount()));
    // The margin keeps values that sit on the ends of the range from being lost to rounding.
    const double lo = m_dValueMin - kClipMargin, hi = m_dValueMax + kClipMargin;
    // The missing mark in single precision, widened to double, can differ from the double
    // constant, so the exact comparison below uses the widened value.
    constexpr double kSingleMissing = static_cast<double>(kv::kMissingFloat);
    forUsedLocations([&](int line, int loc) {
        const double v = GetValue(line, loc);
        if (v != kSingleMissing && v >= lo && v <= hi) in.push_back(v);
    });
    clipRange(in, m_dClipFraction, m_dValueMin, m_dValueMax);
}

// On entry min and max hold the range to clip and on return the clipped one, so they must be set
// beforehand, as Interpolate does with GetNodeValueRange. They stay as they are when no node lies
// inside.
void CKVGridDoc::ClipNodeValueRange(double& min, double& max) const
{
    std::vector<double> in;
    in.reserve(static_cast<std::size_t>(m_nNodeCount));
    const double lo = min - kClipMargin, hi = max + kClipMargin;
    constexpr double kSingleMissing = static_cast<double>(kv::kMissingFloat);
    for (long k = 0; k < m_nNodeCount; ++k) {
        const double v = m_pNodeZ[k];
        if (v != kSingleMissing && v >= lo && v <= hi) in.push_back(v);
    }
    clipRange(in, m_dClipFraction, min, max);
}

void CKVGridDoc::RecomputeFromData()
{
    // The order matters: clipping starts from the fresh ranges, and the scale is read from the
    // tick steps after the axis frame is done. The classes are not recomputed here.
    ComputeDataRanges();
    ClipValueRange();
    ComputeAxisFrame();
    m_nScale = ScaleForTicks(static_cast<float>(m_dXTickStep), static_cast<float>(m_dYTickStep));
    SetScaleIntervals(m_nScale);
}

// Takes the searched point in x and y and returns the value of the location found, with its
// coordinates in x and y. When no line is close enough, the result, x and y are 1e30 and line and
// loc keep what the caller had in them.
double CKVGridDoc::FindNearestLocation(double& x, double& y, int& line, int& loc)
{
    // The reach is 2 percent of the axis frame, so a frame 1000 units wide gives 20 units. If the
    // frame is flat in one direction, the reach of the other is used for both.
    double tx = 0.02 * (m_dAxisX1 - m_dAxisX0), ty = 0.02 * (m_dAxisY1 - m_dAxisY0);
    if (tx == 0) tx = ty;
    if (ty == 0) ty = tx;
    double best = 1e30;
    int bestLine = -1, bestLoc = -1;
    for (int l = 0; l < GetLineCount(); ++l) {
        if (IsLineDeleted(l)) continue;
        const int n = GetLocationCount(l);
        std::vector<double> xs, ys;
        for (int i = 0; i < n; ++i)
            if (!IsLocationDeleted(l, i)) {
                xs.push_back(GetX(l, i));
                ys.push_back(GetY(l, i));
            }
        double xmin, xmax, ymin, ymax;
        minMax(xs, xmin, xmax);
        minMax(ys, ymin, ymax);
        // Skips lines whose bounding box, widened by the reach, does not hold the point. The reach
        // applies to this box only, not to the distance of the single location. A line with no
        // usable coordinates has the box 1e30 to -1e30 and drops out here too.
        if (!(xmin - tx <= x && x <= xmax + tx && ymin - ty <= y && y <= ymax + ty)) continue;
        for (int i = 0; i < n; ++i) {
            if (IsLocationDeleted(l, i)) continue;
            const double d = std::hypot(GetX(l, i) - x, GetY(l, i) - y);
            // The strict comparison keeps the first of several equally near locations, and a NaN
            // distance is not taken.
            if (d < best) {
                best = d;
                bestLine = l;
                bestLoc = i;
            }
        }
    }
    if (bestLine < 0) {
        x = y = 1e30;
        return 1e30;
    }
    x = GetX(bestLine, bestLoc);
    y = GetY(bestLine, bestLoc);
    line = bestLine;
    loc = bestLoc;
    return GetValue(bestLine, bestLoc);
}

void CKVGridDoc::SetCurrentLocation(int line, int loc)
{
    if (!m_pSession) return;
    // m_bReady is down while the session changes line and the list is told to follow, and up again
    // before the location is set.
    m_bReady = FALSE;
    m_pSession->SetCurrentProfile(line);
    kvgridhost::SendViewCommand("SetCurrentProfileToList");
    m_bReady = TRUE;
    // Previous and current location receive the same value, so no step between two locations is
    // left in the session after the jump.
    m_pSession->SetPreviousLocation(loc);
    m_pSession->SetCurrentLocation(loc);
    m_pSession->RefreshViews();
}

BOOL CKVGridDoc::Interpolate(HWND view)
{
    // When the run fails, the answer is whether a grid already exists: an earlier grid stays valid
    // and the call still returns TRUE.
    if (!m_pGridding || !m_pGridding->Interpolate(view)) return m_bHasGrid;
    // Must be set before GetNodeExtent, which leaves its arguments untouched while there is no
    // grid.
    m_bHasGrid = TRUE;
    GetNodeExtent(m_dXMin, m_dXMax, m_dYMin, m_dYMax);
    GetNodeValueRange(m_dValueMin, m_dValueMax);
    ClipNodeValueRange(m_dValueMin, m_dValueMax);
    ComputeNodeClasses(m_dValueMin, m_dValueMax, m_nClassMode);
    m_nScale = ScaleForTicks(static_cast<float>(m_dXTickStep), static_cast<float>(m_dYTickStep));
    SetScaleIntervals(m_nScale);
    return TRUE;
}

void CKVGridDoc::ResetChannelData()
{
    if (!m_pSession) return;
    kvgridhost::Progress progress("Loading...", 100, 6, FALSE, 0);
    // A new gridding object replaces the old one with all the state it held.
    m_pGridding = std::make_unique<CKVGridding>(this);
    DropGrid();
    m_nDataChannel = m_pSession->GetCurrentChannel();
    m_pSession->SetGridAppChannels(m_nXChannel, m_nYChannel, m_nDataChannel);
    // Text cannot be mapped, so the reset ends here with the grid dropped, while ranges and
    // classes keep their former values.
    if (HasTextChannel()) return;
    progress.Step();
    ComputeDataRanges();
    progress.Step();
    ClipValueRange();
    progress.Step();
    ComputeDataClasses(m_dValueMin, m_dValueMax, m_nClassMode);
    m_bHasGrid = FALSE;
    // Mode 2 is the one for which OnNewDocument builds no latitude and longitude lines.
    m_nCoordMode = 2;
    UpdateAllViews(nullptr);
}

// Here which is the array to refresh, 0, 1 or 2, with 3 for all three. The value -1 also takes all
// three and computes the axis frame as well.
void CKVGridDoc::ReloadChannelData(int which, BOOL recompute)
{
    if (!m_pGridData) return;
    if (which == -1) {
        // With -1 and no recompute nothing happens at all, not even a refresh of the arrays.
        if (!recompute) return;
        for (int array : {0, 1, 2}) m_pGridData->RefreshChannelData(array);
        ComputeDataRanges();
        ClipValueRange();
        ComputeDataClasses(m_dValueMin, m_dValueMax, m_nClassMode);
        ComputeAxisFrame();
        return;
    }
    for (int array : {0, 1})
        if (which == array || which == 3) {
            m_pGridData->RefreshChannelData(array);
            if (recompute) ComputeDataRanges();
        }
    if (which == 2 || which == 3) {
        m_pGridData->RefreshChannelData(2);
        if (recompute) {
            ClipValueRange();
            ComputeDataClasses(m_dValueMin, m_dValueMax, m_nClassMode);
        }
    }
}

// Works with two numberings: x, y and data are display positions, while the m_n...Channel members
// hold file channels. GetFileChanIndex leads from the first to the second, GetDisplayChanIndex
// back.
BOOL CKVGridDoc::ChooseChannels()
{
    if (!m_pSession) return FALSE;
    m_bChannelsSet = TRUE;
    // The preset counts for the first choice only; a later one asks the user.
    int data = m_preset.data, x = m_preset.x, y = m_preset.y;
    m_preset = {};
    // A position counts when a channel that is not text is shown there.
    const auto listed = [this](int position) {
        const int channel = m_pSession->GetFileChanIndex(position);
        return position >= 0 && channel >= 0 && m_pSession->GetColumnDataType(channel) != DT_TEXT;
    };
    // The dialog appears when X or Y cannot be used. If only the data position is unusable, the
    // present data channel is taken without asking.
    if (!listed(x) || !listed(y)) {
        CSetChannelsDlg dialog(m_nXChannel, m_nYChannel, m_nDataChannel, this, kvgridhost::MainWindow());
        // Cancelling returns before any channel member has changed, so an existing map keeps its
        // channels.
        if (dialog.DoModal() != IDOK) return FALSE;
        CWaitCursor wait;
        dialog.GetChannels(x, y, data);
    } else if (!listed(data)) {
        data = m_pSession->GetDisplayChanIndex(m_nDataChannel);
    }
    const int fx = m_pSession->GetFileChanIndex(x), fy = m_pSession->GetFileChanIndex(y);
    if ((fx != m_nXChannel || fy != m_nYChannel) && m_pGridding) m_pGridding->m_bDataChanged = TRUE;
    m_nXChannel = fx;
    m_nYChannel = fy;
    m_nDataChannel = m_pSession->GetFileChanIndex(data);
    kvgridhost::Progress progress("Loading...", 100, 6, FALSE, 0);
    progress.Step();
    // The session follows the map: its current channel becomes the data channel, and the grid data
    // must have the new channels before the ranges are computed from it.
    m_pSession->SetCurrentChannel(m_nDataChannel);
    m_pSession->SetGridAppChannels(m_nXChannel, m_nYChannel, m_nDataChannel);
    progress.Step();
    ComputeDataRanges();
    progress.Step();
    ClipValueRange();
    progress.Step();
    ComputeDataClasses(m_dValueMin, m_dValueMax, m_nClassMode);
    progress.Step();
    ComputeAxisFrame();
    // Comes last, so that views redrawing on the hint find the new ranges, classes and frame.
    DropGrid();
    return TRUE;
}

void CKVGridDoc::DropGrid()
{
    // Only the flag falls; the node arrays remain until SetNodes or FreeNodes replaces or releases
    // them.
    m_bHasGrid = FALSE;
    UpdateAllViews(nullptr, kHintGridDropped);
}

// ------------------------------------------------------------------------------------------------ classes

void CKVGridDoc::allocateClasses()
{
    m_pClassBounds.Make(kvgrid::kClassBounds);
    m_pClassCounts.Make(kvgrid::kClassBounds);
}

void CKVGridDoc::ComputeDataClasses(double min, double max, int mode)
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(GetTotalLocationCount()));
    forUsedLocations([&](int line, int loc) { values.push_back(GetValue(line, loc)); });
    allocateClasses();
    kvgrid::ComputeClasses(values.data(), values.size(), min, max, mode, m_pClassBounds, m_pClassCounts);
}

void CKVGridDoc::ComputeNodeClasses(double min, double max, int mode)
{
    // Uses the same bound and count arrays as ComputeDataClasses, so the classes of the data are
    // overwritten.
    allocateClasses();
    kvgrid::ComputeClasses(m_pNodeZ, static_cast<std::size_t>(m_nNodeCount), min, max, mode, m_pClassBounds,
                           m_pClassCounts);
}

// ------------------------------------------------------------------------------------------------ nodes

void CKVGridDoc::SetNodes(std::unique_ptr<double[]> x, std::unique_ptr<double[]> y, std::unique_ptr<double[]> z,
                          long count)
{
    // The document takes over the three arrays and releases them in FreeNodes. Each must hold at
    // least count entries, since the loops here run up to m_nNodeCount.
    m_pNodeX.Reset(std::move(x));
    m_pNodeY.Reset(std::move(y));
    m_pNodeZ.Reset(std::move(z));
    // If one of the arrays is null the count becomes 0, which keeps the node loops from touching a
    // null pointer.
    m_nNodeCount = m_pNodeX && m_pNodeY && m_pNodeZ ? count : 0;
}

void CKVGridDoc::FreeNodes()
{
    m_pNodeX.Reset();
    m_pNodeY.Reset();
    m_pNodeZ.Reset();
    m_nNodeCount = 0;
}

void CKVGridDoc::GetNodeExtent(double& xmin, double& xmax, double& ymin, double& ymax) const
{
    if (!m_bHasGrid) return;
    // A grid without nodes answers 1e30 for all four ends, whereas without a grid the arguments
    // keep their values.
    if (m_nNodeCount == 0) {
        xmin = xmax = ymin = ymax = 1e30;
        return;
    }
    const double *x = m_pNodeX, *y = m_pNodeY;
    minMax(std::vector<double>(x, x + m_nNodeCount), xmin, xmax);
    minMax(std::vector<double>(y, y + m_nNodeCount), ymin, ymax);
}

void CKVGridDoc::GetNodeValueRange(double& min, double& max) const
{
    if (m_nNodeCount == 0) {
        min = max = 1e30;
        return;
    }
    // When nodes exist but all are blank, the result stays at 1e30 and -1e30, unlike the two equal
    // 1e30 for no nodes.
    min = 1e30;
    max = -1e30;
    for (long k = 0; k < m_nNodeCount; ++k) {
        const double v = m_pNodeZ[k];
        if (kvgrid::IsBlankNode(v)) continue;
        if (v <= min) min = v;
        if (v >= max) max = v;
    }
}

void CKVGridDoc::GetNodeMean(double& mean) const
{
    double sum = 0;
    long n = 0;
    for (long k = 0; k < m_nNodeCount; ++k)
        if (!kvgrid::IsBlankNode(m_pNodeZ[k])) {
            sum += m_pNodeZ[k];
            ++n;
        }
    // Blank nodes count neither in the sum nor in the divisor; 1e30 means there was nothing to
    // average.
    mean = n > 0 ? sum / n : 1e30;
}

// ------------------------------------------------------------------------------------------------ the session

int CKVGridDoc::UpdateCurrentLine()
{
    if (m_pSession) m_nCurLine = m_pSession->GetCurrentProfile();
    // Without a session the last known line is returned, and UpdateCurrentLocation does the same
    // for the location.
    return m_nCurLine;
}

int CKVGridDoc::UpdateCurrentLocation()
{
    if (m_pSession) m_nCurLocation = static_cast<int>(m_pSession->GetCurrentLocation());
    return m_nCurLocation;
}

std::string CKVGridDoc::GetFilePath() const
{
    return m_pSession ? m_pSession->GetFileName() : std::string();
}

std::string CKVGridDoc::GetLineName(int line) const
{
    return m_pSession ? m_pSession->GetProfileName(line) : std::string();
}

int CKVGridDoc::GetChannelCount() const
{
    return m_pSession ? m_pSession->GetChannelNumber() : 0;
}

std::string CKVGridDoc::GetChannelFullName(int channel) const
{
    return m_pSession ? m_pSession->GetChannelFullName(channel) : std::string();
}

int CKVGridDoc::GetDisplayIndex(int channel) const
{
    return m_pSession ? m_pSession->GetDisplayChanIndex(channel) : -1;
}

int CKVGridDoc::GetDisplayChannelType(int position) const
{
    if (!m_pSession) return -1;
    const int channel = m_pSession->GetFileChanIndex(position);
    // A position without a channel gives -1, the same answer as no session, so the column type is
    // not asked for a negative channel.
    return channel < 0 ? -1 : static_cast<int>(m_pSession->GetColumnDataType(channel));
}

std::string CKVGridDoc::GetDisplayChannelName(int position) const
{
    return m_pSession ? m_pSession->GetChannelName(m_pSession->GetFileChanIndex(position)) : std::string();
}

BOOL CKVGridDoc::HasTextChannel() const
{
    if (!m_pSession) return FALSE;
    for (int channel : {m_nXChannel, m_nYChannel, m_nDataChannel})
        if (channel >= 0 && m_pSession->GetColumnDataType(channel) == DT_TEXT) return TRUE;
    return FALSE;
}

void CKVGridDoc::GetDataDecimals(int& decimals) const
{
    // The decimals of the channel the map shows: the session's current channel may have moved on (a tool that
    // adds channels makes one of them current) while the map still shows its own.
    if (!m_pSession) return;
    const int channel = m_nDataChannel >= 0 ? m_nDataChannel : m_pSession->GetCurrentChannel();
    decimals = m_pSession->GetChannelNumDecPlaces(channel);
}

int CKVGridDoc::GetLabelDecimals() const
{
    // Both ends must be small for more decimals: -0.004 to 0.008 gives 4, but 0.0005 to 3 gives 2.
    const double a = std::fabs(m_dValueMin), b = std::fabs(m_dValueMax);
    if (a <= 0.001 && b <= 0.001) return 5;
    if (a <= 0.01 && b <= 0.01) return 4;
    if (a <= 0.1 && b <= 0.1) return 3;
    return 2;
}

std::string CKVGridDoc::GetEllipsoidName(int index) const
{
    return m_pCoordSystem ? m_pCoordSystem->GetEllipsoidName(index) : std::string(" ");
}

BOOL CKVGridDoc::UpdateGriddingDefaults()
{
    return m_pGridding ? m_pGridding->UpdateDefaults() : FALSE;
}

BOOL CKVGridDoc::LoadMapImage(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // Needs a real extension in the file name itself: "maps.v2/plan" has its dot before the last
    // slash and "plan." has nothing after it, so both are refused. An image loaded earlier stays
    // in that case.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return FALSE;
    std::string ext = path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative char values,
    // which letters beyond ASCII can have.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An extension outside the table keeps this value and the load is still tried; IsValid then
    // decides.
    DWORD format = CXIMAGE_FORMAT_UNKNOWN;
    const std::pair<const char*, DWORD> formats[] = {{"bmp", CXIMAGE_FORMAT_BMP},   {"gif", CXIMAGE_FORMAT_GIF},
                                                     {"jpg", CXIMAGE_FORMAT_JPG},   {"jpeg", CXIMAGE_FORMAT_JPG},
                                                     {"png", CXIMAGE_FORMAT_PNG},   {"ico", CXIMAGE_FORMAT_ICO},
                                                     {"tif", CXIMAGE_FORMAT_TIF},   {"tiff", CXIMAGE_FORMAT_TIF},
                                                     {"tga", CXIMAGE_FORMAT_TGA},   {"pcx", CXIMAGE_FORMAT_PCX},
                                                     {"wbmp", CXIMAGE_FORMAT_WBMP}, {"wmf", CXIMAGE_FORMAT_WMF},
                                                     {"emf", CXIMAGE_FORMAT_WMF}};
    for (const auto& [name, code] : formats)
        if (ext == name) format = code;
    auto image = std::make_unique<CxImage>(path, format);
    if (!image->IsValid()) {
        AfxMessageBox(image->GetLastError());
        // A failed load also discards the image shown before, so m_pMapImage is null afterwards.
        m_pMapImage.reset();
        return FALSE;
    }
    m_pMapImage = std::move(image);
    m_nMapImageWidth = static_cast<int>(m_pMapImage->GetWidth());
    m_nMapImageHeight = static_cast<int>(m_pMapImage->GetHeight());
    return TRUE;
}

void CKVGridDoc::RemoveLatLonLines()
{
    // Clears the lines together with their show flags, so neither flag stays on for an empty set.
    // m_nCoordMode is left as it is.
    m_latLines.clear();
    m_lonLines.clear();
    m_bShowLatLines = FALSE;
    m_bShowLonLines = FALSE;
}
