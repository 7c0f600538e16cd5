// The spreadsheet document: grid coordinates to the session's channels and locations, checked cell writes, the
// list of rows picked one by one, row averaging through the line-operations library, record insertion and reload.
#include "kv/spreadsheet/KVSpreadSheetDoc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "kv/core/KVDateTime.h"
#include "kv/core/SessionChannels.h"
#include "kv/core/UAC.h"
#include "kv/lineops/LineOps.h"
#include "kv/missing.h"
#include "kv/prompt.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/sys/library.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"
#include "kv/ui/view_host.h"
#include "kv/user_messages.h"

// Ties a spreadsheet grid to one session, a pointer borrowed from the view host. Grid columns and
// rows count from 1, display positions and locations from 0, and GetFileChanIndex turns a position
// into the channel index used for data access. An edit goes from text through CheckCellText into
// the session's alter calls, and NotifyChannelData then tells the spreadsheet, plotter and grid.
// The current channel, the two block ends and the picked rows live in the session, so its other
// views share them. Without a session the getters give neutral values and the edits do nothing.
IMPLEMENT_DYNCREATE(CKVSpreadSheetDoc, CDocument)

namespace {

// The pattern must take exactly one double. Output is bounded by the buffer, so anything past 63
// characters is cut.
std::string format(const char* pattern, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Uses a tolerance, so a missing value that picked up rounding on its way still counts. A NaN
// fails the comparison and is not missing.
bool nearMissing(double value)
{
    return std::fabs(value - kv::kMissing) < kv::kMissingTolerance;
}

// "%.<precision>g" of a value, as printf writes it.
std::string general(double value, int precision)
{
    // to_chars ignores the locale, so the decimal sign stays a point. It writes no terminator,
    // which is why the string is built from the end pointer.
    char buffer[64];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision).ptr;
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

// The stored forms of a float and a double ("*" for the missing value).
std::string storedFloat(float f)
{
    // Nine significant digits are enough to bring any float back unchanged: 0.1f becomes
    // 0.100000001. Either the exact float marker or a value near the double marker gives "*".
    return f == KV_MISSING_FLOAT || nearMissing(static_cast<double>(f)) ? "*" : general(static_cast<double>(f), 9);
}
std::string storedDouble(double d)
{
    // A double needs 17 significant digits for the same round trip, so 0.1 becomes
    // 0.10000000000000001.
    return nearMissing(d) ? "*" : general(d, 17);
}

}  // namespace

CKVSpreadSheetDoc::CKVSpreadSheetDoc() = default;
CKVSpreadSheetDoc::~CKVSpreadSheetDoc() = default;

void CKVSpreadSheetDoc::SetTitle(const std::string& title)
{
    CDocument::SetTitle(title);
}

// Succeeds only while the host has an active session, which becomes the one behind this document.
// The session is not owned here and can disappear first; HasLiveSession tests for that.
BOOL CKVSpreadSheetDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return FALSE;
    CViewHost* host = KVGetViewHost();
    CFileSession* session = host ? host->GetActiveSession() : nullptr;
    if (!session) return FALSE;
    m_session = session;
    m_sessionIndex = host->GetActiveIndex();
    return TRUE;
}

// Attaches no session; that is done in OnNewDocument.
BOOL CKVSpreadSheetDoc::OnOpenDocument(const std::string& path)
{
    return CDocument::OnOpenDocument(path);
}

// With a live session that still names this document, closing only hides: the calculator is put
// away, the frames are hidden and the session is told, while the document and its views stay
// alive.
void CKVSpreadSheetDoc::OnCloseDocument()
{
    // A document whose session is gone, or does not stand behind it, is closed for real.
    if (!HasLiveSession() || m_session->GetSSDocument() != this) {
        CloseDocument();
        return;
    }
    // Loops over a copy of the view list, so a call that changes the list cannot upset the
    // iteration.
    for (CView* view : std::vector<CView*>(Views())) {
        if (auto* ss = dynamic_cast<CKVSpreadSheetView*>(view)) ss->ShowFormulaCalculator(0);
        if (CFrameWnd* frame = view->GetParentFrame()) frame->ShowWindow(SW_HIDE);
        if (m_session) m_session->ShowSS(0);
    }
}

// The answer is always FALSE, because OnCloseDocument has by then hidden the frame or closed the
// document itself, and the caller must not go on to close the frame.
BOOL CKVSpreadSheetDoc::CanCloseFrame(CFrameWnd*)
{
    OnCloseDocument();
    return FALSE;
}

void CKVSpreadSheetDoc::CloseDocument()
{
    // The qualified call reaches the base class. An unqualified one would enter the override
    // above, which calls back here when the session is gone.
    CDocument::OnCloseDocument();
}

// Compares the pointer with the host's list without following it, so the test also works after the
// session has been destroyed. With no host to ask, a non-null session counts as live.
bool CKVSpreadSheetDoc::HasLiveSession() const
{
    if (!m_session) return false;
    CViewHost* host = KVGetViewHost();
    if (!host) return true;
    const std::vector<CFileSession*>& sessions = host->GetSessionList();
    return std::find(sessions.begin(), sessions.end(), m_session) != sessions.end();
}

// ------------------------------------------------------------------------------------------------ sizes

int CKVSpreadSheetDoc::GetColumnCount() const
{
    // One more than the channels, because column 0 holds no channel: 5 channels give 6 columns,
    // numbered 0 to 5. Without a session only that column is left.
    return m_session ? m_session->GetChannelNumber() + 1 : 1;
}
long CKVSpreadSheetDoc::GetRowCount() const
{
    // Covers the current profile only, plus row 0; GetTotalLocationNum adds up the locations of
    // the whole file.
    return m_session ? m_session->GetCurProfileLocNumber() + 1 : 1;
}
int CKVSpreadSheetDoc::GetProfileCount() const
{
    return m_session ? m_session->GetRealProfileNumber() : 0;
}

long CKVSpreadSheetDoc::GetProfileLocationNum(int line) const
{
    return m_session ? m_session->GetProfileLocationNum(line, 0) : 0;
}

long CKVSpreadSheetDoc::GetTotalLocationNum() const
{
    // Stays 0 without a session, since GetProfileCount is then 0 and the loop does not run.
    long total = 0;
    for (int line = 0; line < GetProfileCount(); ++line) total += GetProfileLocationNum(line);
    return total;
}

int CKVSpreadSheetDoc::GetVisibleProfilesNumber() const
{
    return m_session ? m_session->GetVisibleProfilesNumber() : 0;
}
int CKVSpreadSheetDoc::GetUnDeletedChannelNumber() const
{
    return m_session ? m_session->GetUnDeletedChannelNumber() : 0;
}
int CKVSpreadSheetDoc::GetChannelNumber() const
{
    return m_session ? m_session->GetChannelNumber() : 0;
}

// ------------------------------------------------------------------------------------------------ names

std::string CKVSpreadSheetDoc::GetColumnTitle(int column) const
{
    // Column 0 has no title here. The full name is used only when the channel has units; otherwise
    // the bare name is returned.
    if (!m_session || column < 1) return {};
    const int channel = GetFileChanIndex(column - 1);
    return m_session->GetChannelUnits(channel).empty() ? m_session->GetChannelName(channel)
                                                       : m_session->GetChannelFullName(channel);
}

std::string CKVSpreadSheetDoc::GetColumnName(int column) const
{
    return m_session && column >= 1 ? m_session->GetChannelName(GetFileChanIndex(column - 1)) : std::string();
}

std::string CKVSpreadSheetDoc::GetColumnUnits(int column) const
{
    return m_session && column >= 1 ? m_session->GetChannelUnits(GetFileChanIndex(column - 1)) : std::string();
}

std::string CKVSpreadSheetDoc::GetChannelName(int fileIndex) const
{
    return m_session ? m_session->GetChannelName(fileIndex) : std::string();
}

std::string CKVSpreadSheetDoc::GetProfileName(int line) const
{
    return m_session ? m_session->GetProfileName(line) : std::string();
}

std::string CKVSpreadSheetDoc::GetFileName() const
{
    return m_session ? m_session->GetFileName() : std::string();
}
SVYFileMode CKVSpreadSheetDoc::GetFileMode() const
{
    return m_session ? m_session->GetFileMode() : SVY_CLOSED;
}

// ------------------------------------------------------------------------------------------------ cells

void CKVSpreadSheetDoc::GetCellData(int column, long row, float& f, double& d, int& i, std::int32_t& l, std::string& s,
                                    DataType& type)
{
    // Counted before the guard, so requests that read nothing are included. On those the output
    // arguments keep what the caller put in them.
    ++m_cellReads;
    if (!m_session || column < 1 || row < 1) return;
    m_session->GetData(GetFileChanIndex(column - 1), row - 1, f, d, i, l, s, type);
}

void CKVSpreadSheetDoc::GetProfileCellData(int line, int column, long row, float& f, double& d, int& i, std::int32_t& l,
                                           std::string& s, DataType& type)
{
    ++m_cellReads;
    // Row 1 is location 0 and column 1 is display position 0, hence both subtractions. Row 0 and
    // column 0 are refused.
    if (!m_session || column < 1 || row < 1) return;
    m_session->GetProfileData(line, GetFileChanIndex(column - 1), row - 1, f, d, i, l, s, type);
}

KVCellValue CKVSpreadSheetDoc::ReadCell(int line, int column, long row)
{
    // A negative line means a read through GetCellData, which names no line to the session. If the
    // guards refuse the cell, the value comes back just as KVCellValue constructs it.
    KVCellValue v;
    if (line < 0)
        GetCellData(column, row, v.f, v.d, v.i, v.l, v.s, v.type);
    else
        GetProfileCellData(line, column, row, v.f, v.d, v.i, v.l, v.s, v.type);
    return v;
}

// Takes a location counted from 0, not a grid row, and asks about the current profile only.
int CKVSpreadSheetDoc::IsRowDeleted(long location) const
{
    return m_session ? m_session->IsLocOfCurrProfileMarkedToDelete(location) : 0;
}

void CKVSpreadSheetDoc::WriteColumnData(const std::string* texts, long count, int column, int line, int start)
{
    // The texts go to the session as given: unlike WriteColumnTexts, this neither runs
    // CheckCellText nor calls NotifyChannelData, so both are up to the caller.
    if (!m_session || column < 1) return;
    m_session->WriteProfChanDataToFile(texts, count, GetFileChanIndex(column - 1), line, start);
}

// ------------------------------------------------------------------------------------------------ format

DataType CKVSpreadSheetDoc::GetColumnDataType(int column) const
{
    return m_session && column >= 1 ? m_session->GetColumnDataType(GetFileChanIndex(column - 1))
                                    : static_cast<DataType>(-1);
}

DisplayFormat CKVSpreadSheetDoc::GetColumnDisplayFormat(int column) const
{
    // DF_NOT_GIVEN, returned when there is no session or channel column, makes CheckCellText
    // accept a text unchanged.
    return m_session && column >= 1 ? m_session->GetChannelDisplayFormat(GetFileChanIndex(column - 1)) : DF_NOT_GIVEN;
}

int CKVSpreadSheetDoc::GetColumnTemplate(int column) const
{
    return m_session && column >= 1 ? m_session->GetChannelTemplateFormat(GetFileChanIndex(column - 1)) : -1;
}

int CKVSpreadSheetDoc::GetColumnDecimals(int column) const
{
    return m_session && column >= 1 ? m_session->GetChannelNumDecPlaces(GetFileChanIndex(column - 1)) : -1;
}

int CKVSpreadSheetDoc::GetColumnWidth(int column) const
{
    return m_session && column >= 1 ? m_session->GetChannelArraySize(GetFileChanIndex(column - 1)) : 0;
}

void CKVSpreadSheetDoc::GetCurrentColumnFormat(DisplayFormat& format, int& decimals) const
{
    // The current index is a position, or -1 when there is no current channel. Adding 1 then gives
    // column 0, which both getters refuse, so the result is DF_NOT_GIVEN and -1.
    const int column = GetCurrentColumnIndex() + 1;
    format = GetColumnDisplayFormat(column);
    decimals = GetColumnDecimals(column);
}

// The channel is a file index and is passed on unmapped; a caller holding a grid column must
// convert it with GetFileChanIndex first.
void CKVSpreadSheetDoc::SetChannelFormat(DisplayFormat format, int decimals, int channel)
{
    if (!m_session) return;
    m_session->SetChannelDisplayFormat(channel, format);
    m_session->SetChannelNumDecPlaces(channel, decimals);
}

void CKVSpreadSheetDoc::SetChannelNumDecPlaces(int channel, int decimals)
{
    if (m_session) m_session->SetChannelNumDecPlaces(channel, decimals);
}

void CKVSpreadSheetDoc::SetChannelTemplateFormat(int channel, int templateFormat)
{
    if (m_session) m_session->SetChannelTemplateFormat(channel, templateFormat);
}

// ------------------------------------------------------------------------------------------------ structure

void CKVSpreadSheetDoc::SetChannelFullName(int column, const std::string& name, const std::string& units)
{
    if (m_session && column >= 1) m_session->SetChannelFullName(GetFileChanIndex(column - 1), name, units);
}

void CKVSpreadSheetDoc::InsertColumn(int column, DataType type, const std::string& name, const std::string& units)
{
    // The session takes a display position here, so column - 1 is not mapped to a file index,
    // unlike in SetChannelFullName. The delete calls below follow the same rule.
    if (m_session && column >= 1) m_session->InsertColumn(column - 1, type, name, units);
}

void CKVSpreadSheetDoc::InsertCharColumn(int column, const std::string& name, const std::string& units, int width)
{
    if (m_session && column >= 1) m_session->InsertCharColumn(column - 1, name, units, width);
}

int CKVSpreadSheetDoc::IsColumnDeleted(int column) const
{
    return m_session && column >= 1 ? m_session->IsChannelMarkedToDelete(column - 1) : 0;
}

int CKVSpreadSheetDoc::DeleteColumn(int column, int mark)
{
    return m_session && column >= 1 ? m_session->DeleteChannel(column - 1, mark) : 0;
}

int CKVSpreadSheetDoc::IsChannelMarkedToDelete(int position) const
{
    return m_session ? m_session->IsChannelMarkedToDelete(position) : 0;
}

// Maps display order to file order for the column methods, which pass column - 1. It gives -1
// without a session.
int CKVSpreadSheetDoc::GetFileChanIndex(int position) const
{
    return m_session ? m_session->GetFileChanIndex(position) : -1;
}

// ------------------------------------------------------------------------------------------------ position

int CKVSpreadSheetDoc::GetCurrentProfile() const
{
    return m_session ? m_session->currentProfile : -1;
}
long CKVSpreadSheetDoc::GetCurrentLocation() const
{
    return m_session ? m_session->currentLocation : -1;
}
long CKVSpreadSheetDoc::GetPreviousLocation() const
{
    return m_session ? m_session->prevLocation : -1;
}

void CKVSpreadSheetDoc::SetPreviousLocation(long location)
{
    // Only stores the value. The previous and current locations are the two ends of a block and
    // may stand in either order.
    if (m_session) m_session->prevLocation = location;
}

void CKVSpreadSheetDoc::SetCurrentLocation(long location)
{
    if (!m_session) return;
    // Must be set before the two refresh calls, which take no location and so depend on what the
    // session holds.
    m_session->currentLocation = location;
    m_session->RefreshPlotCurLoc();
    m_session->RefreshGridCurLoc();
}

int CKVSpreadSheetDoc::GetCurrentColumnIndex() const
{
    // The session keeps the current channel as a file index, so it is mapped back to a display
    // position. A negative channel means none is current and gives -1.
    return m_session && m_session->currentChannel >= 0 ? m_session->GetDisplayChanIndex(m_session->currentChannel) : -1;
}

void CKVSpreadSheetDoc::GetCurrentPosition(long& current, long& previous, int& position) const
{
    current = GetCurrentLocation();
    previous = GetPreviousLocation();
    position = GetCurrentColumnIndex();
}

void CKVSpreadSheetDoc::SetCurrentColumn(int column)
{
    if (!m_session || column < 1) return;
    m_session->SetDisplayCurrentChannel(column - 1);
    // Statistics are worked out for the session's current channel, so the views are refreshed only
    // after that channel has changed.
    for (CView* view : Views())
        if (auto* ss = dynamic_cast<CKVSpreadSheetView*>(view)) ss->RefreshStatistics();
}

int CKVSpreadSheetDoc::GetActiveSessionIndex()
{
    // Asks for the active session at this moment, which need not be the one behind this document;
    // m_sessionIndex keeps the index found when the document was made.
    CViewHost* host = KVGetViewHost();
    return host ? host->GetActiveIndex() : -1;
}

BOOL CKVSpreadSheetDoc::IsSpreadSheetShown() const
{
    return m_session ? m_session->GetSSShowStatus() : FALSE;
}

// ------------------------------------------------------------------------------------------------ other views

void CKVSpreadSheetDoc::PlotCurrentColumn()
{
    if (!m_session) return;
    m_session->PlotCurrentColumn();
    // Tested after the plot call, which may have left no plot. In that case there is nothing to
    // show or activate.
    if (!m_session->IfPlotCreated()) return;
    if (!m_session->GetPlotShowStatus()) m_session->ShowPlotter(1);
    m_session->ActivatePlotView();
    m_session->RefreshSSViews();
}

void CKVSpreadSheetDoc::RemoveCurrentColumnFromPlot()
{
    if (!m_session) return;
    m_session->RemoveCurrentColumn();
    if (!m_session->IfPlotCreated()) return;
    if (!m_session->GetPlotShowStatus()) m_session->ShowPlotter(1);
    m_session->RefreshSSViews();
    m_session->ActivatePlotView();
    m_session->RefreshPlotViews();
}

void CKVSpreadSheetDoc::GridCurrentColumn()
{
    if (!m_session) return;
    // Without a grid the session is only told to get ready, and this call neither grids the column
    // nor shows or refreshes anything.
    if (!m_session->IfGridCreated()) {
        m_session->BeReadyToGrid();
        return;
    }
    m_session->GridCurrentColumn();
    if (!m_session->GetGridShowStatus()) m_session->ShowGrid(1);
    m_session->ActivateGridView();
    m_session->RefreshSSViews();
}

int CKVSpreadSheetDoc::GetCurveNumber() const
{
    // No plot counts as zero curves, so loops over the curves simply do not run.
    const CPlotterAppData* plot = m_session ? m_session->GetPlotterAppData() : nullptr;
    return plot ? plot->GetCurveNumber() : 0;
}

int CKVSpreadSheetDoc::GetCurveColumnIndex(int curve) const
{
    const CPlotterAppData* plot = m_session ? m_session->GetPlotterAppData() : nullptr;
    if (!plot) return -1;
    // The plot stores file channel indexes while callers compare display positions. A curve
    // without a channel gives -1, as does a missing plot.
    const int channel = plot->GetChannelIndex(curve);
    return channel < 0 ? -1 : m_session->GetDisplayChanIndex(channel);
}

bool CKVSpreadSheetDoc::IsPlottedBeyondFirstCurve(int position) const
{
    // Starts at 1 to leave out curve 0: with three curves, 1 and 2 are tested. The position should
    // not be negative, since -1 is also the answer for a curve without a channel.
    for (int curve = 1; curve < GetCurveNumber(); ++curve)
        if (GetCurveColumnIndex(curve) == position) return true;
    return false;
}

COLORREF CKVSpreadSheetDoc::GetCurveColor(int curve) const
{
    const CPlotterAppData* plot = m_session ? m_session->GetPlotterAppData() : nullptr;
    return plot ? plot->GetCurveColor(curve) : 0;
}

int CKVSpreadSheetDoc::GetGridColumnIndex() const
{
    const CGridAppData* grid = m_session ? m_session->GetGridAppData() : nullptr;
    if (!grid || grid->GetDataChannelIndex() < 0) return -1;
    return m_session->GetDisplayChanIndex(grid->GetDataChannelIndex());
}

// ------------------------------------------------------------------------------------------------ statistics

void CKVSpreadSheetDoc::GetSelectionStatistics(const long* rows, long count, KVStatistics& out)
{
    // The rows are read in the current profile and channel of the session. Without a session the
    // output is left untouched.
    if (m_session) m_session->GetStatistics(m_session->currentProfile, rows, count, m_session->currentChannel, out);
}

void CKVSpreadSheetDoc::GetTotalStatistics(KVStatistics& out)
{
    if (m_session) m_session->GetStatisticsTotal(m_session->currentChannel, out);
}

// ------------------------------------------------------------------------------------------------ edits

int CKVSpreadSheetDoc::CheckCellText(std::string& text, int column) const
{
    // The column's own format decides how the text is read. Time, date and geographic texts are
    // replaced by a plain decimal number, the form handed on for storage; a return of 0 means the
    // text was refused.
    const DisplayFormat displayFormat = GetColumnDisplayFormat(column);
    const int templateNumber = GetColumnTemplate(column);
    const int decimals = GetColumnDecimals(column);
    double value = 0.0;
    switch (displayFormat) {
    case DF_TIME: {
        const CKVDateTime dates;
        // The template test comes first, so the conversion sees only texts that fit the template.
        if (!dates.CheckTemplateTime(text, templateNumber) ||
            !dates.GetDoubleTime(text, templateNumber, decimals, value))
            return 0;
        text = format("%f", value);
        return 1;
    }
    case DF_DATE: {
        const CKVDateTime dates;
        if (!dates.CheckTemplateDate(text, templateNumber) || !dates.GetDoubleDate(text, templateNumber, value))
            return 0;
        text = format("%f", value);
        return 1;
    }
    case DF_GEOGRAPHIC: {
        const CKVGeographic degrees;
        int secondDecimals = 0;
        std::string shown;
        // The value must also format back under the same template. The resulting string is
        // dropped; only the success of the call matters.
        if (!degrees.GetDoubleData(text, templateNumber, value, secondDecimals) ||
            !degrees.GetString(value, templateNumber, secondDecimals, shown))
            return 0;
        // Ten decimals instead of the six of "%f", because the unit is a degree: six would round
        // to 0.000001 degree, or 0.0036 of an arc second. A value of 45.5 becomes 45.5000000000.
        text = format("%.10f", value);
        return 1;
    }
    // Other formats pass unchanged, without a check that the text is a number.
    default: return 1;
    }
}

// Call it after the write: the messages carry no cell values, so the receivers have to fetch the
// data again from the session.
void CKVSpreadSheetDoc::NotifyChannelData()
{
    if (!m_session) return;
    m_session->SendMessageToApp(APP_SPREADSHEET, UM_REFRESH_CHANNEL_DATA, 0, 0);
    m_session->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 0, 0);
    m_session->SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 2, -1);
}

int CKVSpreadSheetDoc::ApplyCellText(std::string text)
{
    if (!m_session) return 0;
    const int column = GetCurrentColumnIndex() + 1;
    // In a numeric column "*" stands for the missing value and skips the format check, which could
    // refuse it. In a text column it is ordinary text.
    const bool missing = text == "*" && GetColumnDataType(column) != DT_TEXT;
    if (!missing && !CheckCellText(text, column)) return 0;
    if (GetColumnDataType(column) == DT_TEXT) {
        // A text goes into every location of the block, both ends included: with previous 7 and
        // current 4 it is written to 4, 5, 6 and 7. Other column types hand the one text to
        // AlterCurLocData.
        const long first = std::min(m_session->prevLocation, m_session->currentLocation);
        const long last = std::max(m_session->prevLocation, m_session->currentLocation);
        std::vector<long> locations;
        for (long k = first; k <= last; ++k) locations.push_back(k);
        std::vector<std::string> texts(locations.size(), text);
        m_session->AlterData(m_session->currentProfile, locations.data(), texts.data(),
                             static_cast<long>(locations.size()), m_session->currentChannel);
    } else {
        m_session->AlterCurLocData(text);
    }
    NotifyChannelData();
    return 1;
}

void CKVSpreadSheetDoc::WriteColumnTexts(int line, const long* locations, std::vector<std::string> texts, long count,
                                         int position)
{
    if (!m_session || count <= 0) return;
    // Makes the list exactly as long as the count passed on: a short one is filled up with empty
    // texts, a long one is cut.
    texts.resize(static_cast<std::size_t>(count));
    for (std::string& text : texts)
        if (!CheckCellText(text, position + 1)) text = "*";
    // Copies the caller's read-only array, which must hold at least count locations, so that the
    // session works on its own list.
    std::vector<long> where(locations, locations + count);
    m_session->AlterData(line, where.data(), texts.data(), count, GetFileChanIndex(position));
    NotifyChannelData();
}

// ------------------------------------------------------------------------------------------------ selected rows

void CKVSpreadSheetDoc::SelectSingleRow(long location)
{
    if (m_session) m_session->selectedRows = {location};
}

void CKVSpreadSheetDoc::AddSelectedRow(long location)
{
    if (!m_session) return;
    std::vector<long>& rows = m_session->selectedRows;
    // Keeps the smallest location in front and the largest at the back, which the other methods
    // use as the ends of the selection. The middle is not sorted: picking 5, 9, 7, 6, 8 gives 5,
    // 8, 6, 7, 9. A location picked twice is stored twice.
    if (rows.empty()) {
        rows.push_back(location);
    } else if (rows.size() == 1) {
        if (location < rows.front())
            rows.insert(rows.begin(), location);
        else
            rows.push_back(location);
    } else if (location <= rows.front()) {
        rows.insert(rows.begin(), location);
    } else if (location > rows.back()) {
        rows.push_back(location);
    } else {
        rows.insert(rows.begin() + 1, location);
    }
}

void CKVSpreadSheetDoc::KeepLastSelectedRow()
{
    // The back is the largest location, not necessarily the one picked last.
    if (m_session && !m_session->selectedRows.empty()) m_session->selectedRows = {m_session->selectedRows.back()};
}

void CKVSpreadSheetDoc::ClearSelectedRows()
{
    if (m_session) m_session->selectedRows.clear();
}

void CKVSpreadSheetDoc::MarkSelectedLocations(int mark)
{
    if (!m_session) return;
    const std::vector<long>& rows = m_session->selectedRows;
    const int line = m_session->currentProfile;
    // Two or more picked rows take precedence over the block. With one or none, the block between
    // the previous and current locations is marked instead.
    if (rows.size() >= 2) {
        m_session->currentLocation = rows.back();
        m_session->prevLocation = rows.front();
        // Loops over a copy because rows refers to the session's own list, which the marking calls
        // could change.
        for (long location : std::vector<long>(rows)) m_session->MarkLocation(line, location, mark);
    } else {
        const long first = std::min(m_session->prevLocation, m_session->currentLocation);
        const long last = std::max(m_session->prevLocation, m_session->currentLocation);
        for (long k = first; k <= last; ++k) m_session->MarkLocation(line, k, mark);
        // After a block is marked, a new current location is sought from its last row; the first
        // row is tried only if that search fails.
        if (!m_session->SetNearestCurrentLocation(last, 0)) m_session->SetNearestCurrentLocation(first, 1);
    }
    m_session->RefreshViews();
}

namespace {
// A stored value in a form that converts back to it exactly ("*" for the missing value).
std::string storedText(const KVCellValue& v)
{
    // The result is for storing and restoring, not for display. The largest 32-bit and 16-bit
    // integers serve as missing markers, so they come back as "*"; an unknown type gives an empty
    // text.
    switch (v.type) {
    case DT_FLOAT: return storedFloat(v.f);
    case DT_DOUBLE: return storedDouble(v.d);
    case DT_INT:
    case DT_LONG: return v.l == 2147483647 ? "*" : std::to_string(v.l);
    case DT_SHORT: return v.i == 32767 ? "*" : std::to_string(v.i);
    case DT_TEXT: return v.s;
    default: return {};
    }
}
}  // namespace

std::string CKVSpreadSheetDoc::GetStoredCellText(int line, int position, long location)
{
    if (!m_session) return {};
    KVCellValue v;
    // Position and location both count from 0 and only the position is mapped. The read goes
    // straight to the session and does not raise m_cellReads.
    m_session->GetProfileData(line, GetFileChanIndex(position), location, v.f, v.d, v.i, v.l, v.s, v.type);
    return storedText(v);
}

// Returns count texts, one for each location from first onward, including locations outside the
// line's block.
std::vector<std::string> CKVSpreadSheetDoc::GetStoredColumnTexts(int line, int position, long first, long count)
{
    std::vector<std::string> texts;
    if (!m_session || count <= 0) return texts;
    texts.reserve(static_cast<std::size_t>(count));
    const int channel = GetFileChanIndex(position);
    KVCellValue v;
    v.type = m_session->GetColumnDataType(channel);
    // The range test relies on the numeric types lying between DT_FLOAT and DT_SHORT in the
    // enumeration.
    const bool numeric = v.type != DT_TEXT && v.type >= DT_FLOAT && v.type <= DT_SHORT;
    long n = 0;
    float* f = nullptr;
    double* d = nullptr;
    int* i = nullptr;
    std::int32_t* l = nullptr;
    char* c = nullptr;
    // One read of the line's block; cells it does not hold (and channels of other kinds) are read one by one.
    if (numeric && m_session->GetChannelArraySize(channel) == 1)
        m_session->FillCorArrTotalChanData(channel, n, f, d, i, l, c, 0, line);
    for (long k = first; k < first + count; ++k) {
        // When no block was read, n is still 0 and every cell takes the single read. With n = 10,
        // first = 8 and count = 4, locations 8 and 9 come from the block and 10 and 11 are read
        // singly.
        if (k < 0 || k >= n || !(f || d || i || l)) {
            texts.push_back(GetStoredCellText(line, position, k));
            continue;
        }
        // The arrays that exist show which field to fill; v.type, set before the loop, then
        // selects that field in storedText.
        if (f) v.f = f[k];
        if (d) v.d = d[k];
        if (l) v.l = l[k];
        if (i) v.i = i[k] == KV_MISSING_INT ? 32767 : i[k];  // short values come widened, missing as the int marker
        texts.push_back(storedText(v));
    }
    // The arrays filled by the session belong to this method. Those left null may be deleted as
    // well.
    delete[] f;
    delete[] d;
    delete[] i;
    delete[] l;
    delete[] c;
    return texts;
}

std::vector<std::string> CKVSpreadSheetDoc::GetStoredCellTexts(int line, int position,
                                                               const std::vector<long>& locations)
{
    std::vector<std::string> texts;
    texts.reserve(locations.size());
    // The answer follows the order of the requested locations, which may have gaps or repeats.
    const int channel = GetFileChanIndex(position);
    const DataType type = GetColumnDataType(position + 1);
    // A float or double channel of one value a location: its line read at once.
    if (m_session && channel >= 0 && (type == DT_FLOAT || type == DT_DOUBLE) &&
        m_session->GetChannelArraySize(channel) <= 1) {
        long count = 0;
        float* f = nullptr;
        double* d = nullptr;
        int* i = nullptr;
        std::int32_t* l = nullptr;
        char* c = nullptr;
        m_session->FillCorArrTotalChanData(channel, count, f, d, i, l, c, 0, line);
        // Ownership is taken at once, so the arrays are freed both on the early return and when
        // the block turns out not to be usable.
        const std::unique_ptr<float[]> floats(f);
        const std::unique_ptr<double[]> doubles(d);
        const std::unique_ptr<int[]> shorts(i);
        const std::unique_ptr<std::int32_t[]> longs(l);
        const std::unique_ptr<char[]> chars(c);
        // The block is trusted only if the array of the channel's type is there and its length
        // equals the line's location count; otherwise all cells are read one by one.
        if ((type == DT_FLOAT ? f != nullptr : d != nullptr) && count == m_session->GetProfileLocationNum(line, 0)) {
            for (long location : locations) {
                if (location < 0 || location >= count)
                    texts.push_back(GetStoredCellText(line, position, location));
                else
                    texts.push_back(type == DT_FLOAT ? storedFloat(f[location]) : storedDouble(d[location]));
            }
            return texts;
        }
    }
    for (long location : locations) texts.push_back(GetStoredCellText(line, position, location));
    return texts;
}

void CKVSpreadSheetDoc::AverageSelectedRows()
{
    if (!m_session) return;
    // The library object lives until the method ends, so the function bound from it remains
    // callable. If binding fails, the method leaves before changing the session.
    const kvsys::LoadedLibrary library("LineOps.dll");
    auto average = library.Bind<AverageDataOfRowsProc>("Unable to load module with functions", "AverageDataOfRows",
                                                       "Function to average data was not found");
    if (!average) return;
    CFileSession& s = *m_session;
    const int line = s.currentProfile;
    const int channels = s.GetChannelNumber();
    KVUndoInfo record;
    record.profile = line;
    std::vector<long> rows;
    long first = 0;
    if (s.selectedRows.size() >= 2) {
        // Works because AddSelectedRow keeps the smallest location in front and the largest at the
        // back.
        s.prevLocation = s.selectedRows.front();
        s.currentLocation = s.selectedRows.back();
        for (long location : s.selectedRows)
            if (!s.fileAccess.IsLocMarkedToDelete(line, location)) rows.push_back(location);
        // The first picked row is the target even if it is marked deleted. Deleted rows are left
        // out of the averaging list but stay in the undo record.
        first = s.selectedRows.front();
        record.undoType = UNDO_AVERAGE_SELECTED;
        record.selChan = channels;
        record.prevLocation = record.curLocation = first;
        record.totalChanRow = static_cast<long>(s.selectedRows.size());
        record.chanRowIndex = s.selectedRows;
    } else {
        first = std::min(s.prevLocation, s.currentLocation);
        const long last = std::max(s.prevLocation, s.currentLocation);
        for (long k = first; k <= last; ++k)
            if (!s.fileAccess.IsLocMarkedToDelete(line, k)) rows.push_back(k);
        record.undoType = UNDO_AVERAGE_BLOCK;
        // A block record is filled differently from a picked-rows record: selChan is the current
        // position, totalChanRow the channel count and chanRowIndex the columns, so 3 channels
        // give 1, 2, 3. Picked rows store the channel count, the row count and the locations
        // instead.
        record.selChan = GetCurrentColumnIndex();
        record.prevLocation = first;
        record.curLocation = last;
        record.totalChanRow = channels;
        for (int c = 1; c <= channels; ++c) record.chanRowIndex.push_back(c);
    }
    // The old values of the first row, every channel in display order, in a form that converts back exactly.
    for (int position = 0; position < channels; ++position)
        record.chanRowData.push_back(GetStoredCellText(line, position, first));
    // The index moves forward first because SetUndoInfoData takes none. The record is complete and
    // stored before the averaging runs, while the old values can still be read.
    s.SetUndoInfoIndex(s.GetUndoInfoIndex() + 1);
    s.SetUndoInfoData(std::move(record));
    m_locationToSelect = first;
    average(m_session, line, static_cast<int>(rows.size()), rows.data());
    NotifyChannelData();
}

void CKVSpreadSheetDoc::InsertDataRecords(int line, int location, int count, std::vector<int>& lines)
{
    if (!m_session) return;
    // From Vista on the user's access to the file is checked, and only the codes 0 and 1 go on.
    // Older systems skip the check.
    if (CUAC::IsVistaOrLater()) {
        const int access = CUAC::GetUserAccess(m_session->GetFileName());
        if (access != 0 && access != 1) {
            AfxMessageBox("You don't have permission to modify the file.");
            return;
        }
    }
    if (!m_session->AddDataRecord(line, location, count, 1, lines)) return;
    // Must stay the last step, since reloading can destroy this document.
    ReloadFile(m_session->GetFileName());
}

// The path is taken by value because closing the file may destroy the session that supplied the
// name.
void CKVSpreadSheetDoc::ReloadFile(std::string path)
{
    CViewHost* host = KVGetViewHost();
    if (!m_session || !host) return;
    // The state to restore is captured while the session still exists; the close message below may
    // remove it.
    host->RequestReopen(ReopenStateOf(*m_session));
    const long location = m_session->currentLocation;
    // This document may be gone after the first message; only the copies above are used from here on.
    CWnd* main = AfxGetMainWnd();
    if (!main) return;
    // SendMessage returns only after the message is handled, so the close is finished before the
    // open is sent, and the local path stays valid while its pointer is in use.
    main->SendMessage(UM_CLOSE_ACTIVE_FILE, 0, 0);
    main->SendMessage(UM_OPEN_FILE, static_cast<WPARAM>(location), reinterpret_cast<LPARAM>(path.c_str()));
}
