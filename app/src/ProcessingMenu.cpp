// The Processing menu: the application's group table and the popup the frame builds from it; and the tool
// commands of the Processing, Tools and File menus. LineOps, FilterTool and MagTools are loaded by file name
// for one command and freed when it ends, on every path; GravTools is loaded at the first gravity command and
// stays with the frame. A library or entry that is missing is told in a message box and the command ends.
#include "ProcessingMenu.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "NewSurveyFile.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/sys/error.h"
#include "kv/sys/library.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/doc.h"
#include "kv/user_messages.h"

namespace {

// The entries of the filter, gravity and magnetics libraries, as they are looked up by name.
using DoFilterToolProc = int (*)(CFileSession* session);
using GravCorrectionProc = int (*)(CFileSession* session, CWnd* parent);
using GravityTerrainCorrectionProc = int (*)(CFileSession* session, CWnd* parent, int* newChannel);
using IGRFCalculatorProc = int (*)(CFileSession* session, int channel, CWnd* parent);
using MagCompensationProc = int (*)(CFileSession* session, CWnd* parent);
using DerivativesFFTProc = int (*)(CFileSession* session, CWnd* parent, int* nodesU, int* nodesV);

const char* const kLineOps = "LineOps.dll";
const char* const kFilterTool = "FilterTool.dll";
const char* const kGravTools = "GravTools.dll";
const char* const kMagTools = "MagTools.dll";

const char* const kLineOpsMissing = "Unable to load module with functions";
const char* const kGravToolsMissing = "Unable to load gravity correction module";
const char* const kMagToolsMissing = "Unable to load magnetic library module";
const char* const kNoWritableFile = "There is no active file opened in Read-Write Mode";
const char* const kNotOpened = "File could not be open";

// The entries of the item codes 0 to 14.
const KVProcessingItem kItems[] = {
    {nullptr, 0},
    {"Stack Data", ID_TOOL_STACK_DATA},
    {"Convert waveform", ID_TOOL_CONVERT_WAVEFORM},
    {"Bin Data", ID_TOOL_BIN_DATA},
    {"Latitude, Free Air, Tide, Bouguer", ID_TOOL_GRAVITY_CORRECTION},
    {"Absolute Gravity Calculation", ID_TOOL_ABSOLUTE_GRAVITY},
    {"Regional Terrain Correction", ID_TOOL_REGIONAL_TERRAIN},
    {"Create Regional Topography Grid", ID_TOOL_REGIONAL_TOPO_GRID},
    {"Local Terrain Correction", ID_TOOL_LOCAL_TERRAIN},
    {"IGRF Calculator", ID_TOOL_IGRF},
    {"Magnetic Compensation", ID_TOOL_MAG_COMPENSATION},
    {"Derivatives By FFT", ID_TOOL_DERIVATIVES_FFT},
    {"Derivatives By FFT", ID_TOOL_DERIVATIVES_FFT},
    {"Drift Correction", ID_TOOL_DRIFT_CORRECTION},
    {"Filters", ID_TOOL_FILTERS},
};
constexpr int kItemCount = static_cast<int>(sizeof(kItems) / sizeof(kItems[0]));

// The items each group of the start-up table gets.
std::vector<std::int32_t> groupItems(int id)
{
    switch (id) {
    case 0: return {12};
    case 1: return {9, 10, 11};
    case 4: return {1, 3};
    default: return {};
    }
}

// A library loaded for one command and freed when the command ends.
class CommandLibrary {
public:
    explicit CommandLibrary(const char* file) : m_module(LoadLibrary(file)) { }
    ~CommandLibrary()
    {
        if (m_module) FreeLibrary(m_module);
    }
    CommandLibrary(const CommandLibrary&) = delete;
    CommandLibrary& operator=(const CommandLibrary&) = delete;

    // The entry, or null after the message of what is missing.
    template <class Proc>
    Proc Bind(const char* loadFailed, const char* entry, const char* entryMissing) const
    {
        if (!m_module) {
            AfxMessageBox(loadFailed);
            return nullptr;
        }
        auto proc = reinterpret_cast<Proc>(GetProcAddress(m_module, entry));
        if (!proc) AfxMessageBox(entryMissing);
        return proc;
    }

private:
    HMODULE m_module;
};

// The active session when it is open for writing; null otherwise.
CFileSession* writableSession()
{
    CKavrelApp* app = KavrelApp();
    CFileSession* session = app ? app->GetActiveSession() : nullptr;
    return session && session->GetFileMode() != SVY_READ_ONLY ? session : nullptr;
}

// The active session for a tool that writes into it; null after the refusal.
CFileSession* sessionForTool()
{
    CFileSession* session = writableSession();
    if (!session) AfxMessageBox(kNoWritableFile);
    return session;
}

// Keeps the line box and the views of a session on one line across a tool: a tool may leave another line current
// (or show one in a view and go back without saying so); afterwards the box names the session's current line and,
// when that is not the line it had before the tool, every view is brought to it as a choice in the box does.
class LineAcrossTool {
public:
    LineAcrossTool(CMainFrame& frame, CFileSession* session)
        : m_frame(frame), m_session(session), m_line(session ? session->currentProfile : -1)
    {
    }
    ~LineAcrossTool()
    {
        CKavrelApp* app = KavrelApp();
        if (!m_session || !app || app->GetActiveSession() != m_session) return;
        m_frame.SelectCurrentLineInCombo();
        if (m_session->currentProfile != m_line) m_session->RefreshViews();
    }
    LineAcrossTool(const LineAcrossTool&) = delete;
    LineAcrossTool& operator=(const LineAcrossTool&) = delete;

private:
    CMainFrame& m_frame;
    CFileSession* m_session;
    int m_line;
};

void updateSpreadsheetViews(CFileSession& session)
{
    if (CDocument* document = session.GetSSDocument()) document->UpdateAllViews(nullptr);
}

// Opens a tool's result file as a session; tells the user when it could not be opened.
void openResult(const std::string& path, int readOnly)
{
    CKavrelApp* app = KavrelApp();
    if (path.empty() || !app || !app->OpenSurveyFile(OSM_OPEN, nullptr, path, readOnly)) AfxMessageBox(kNotOpened);
}

// The session of the file a tool has just written anew goes without its save question: saving it would put
// the old data over the result. Unsaved changes it had are told.
void closeReplacedSession(const std::string& path)
{
    CKavrelApp* app = KavrelApp();
    if (!app) return;
    std::vector<CFileSession*>& sessions = app->GetSessionList();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        CFileSession* session = sessions[i];
        if (!KVIsSameFile(session->GetFileName(), path)) continue;
        if (session->IsFileChanged()) {
            AfxMessageBox("The result replaced an open file; its unsaved changes were not saved.");
            session->changed = FALSE;
        }
        app->CloseSession(static_cast<int>(i));
        app->SelectActiveSession();
        return;
    }
}

// The gravity library, loaded once and kept by the frame; null (and the handle left empty for the next try)
// when it does not load.
HMODULE gravityLibrary(CMainFrame& frame, bool tellErrorCode)
{
    if (!frame.m_gravityLibrary) frame.m_gravityLibrary = LoadLibrary(kGravTools);
    if (frame.m_gravityLibrary) return frame.m_gravityLibrary;
    if (tellErrorCode) {
        char text[32];
        std::snprintf(text, sizeof text, "Error code %d", static_cast<int>(GetLastError()));
        AfxMessageBox(text);
    }
    AfxMessageBox(kGravToolsMissing);
    return nullptr;
}

template <class Proc>
Proc gravityEntry(CMainFrame& frame, const char* entry, const char* entryMissing, bool tellErrorCode = false)
{
    HMODULE library = gravityLibrary(frame, tellErrorCode);
    if (!library) return nullptr;
    auto proc = reinterpret_cast<Proc>(GetProcAddress(library, entry));
    if (!proc) AfxMessageBox(entryMissing);
    return proc;
}

}  // namespace

const KVProcessingItem* KVProcessingItemOf(int code)
{
    return code >= 0 && code < kItemCount ? &kItems[code] : nullptr;
}

// ------------------------------------------------------------------------------------------------ group table

void CKavrelApp::AddProcessingGroup(int id)
{
    m_groups.push_back({id, groupItems(id)});
}

int CKavrelApp::GetProcessingGroupCount() const
{
    return static_cast<int>(m_groups.size());
}

int CKavrelApp::GetProcessingGroupId(int index) const
{
    return index >= 0 && index < GetProcessingGroupCount() ? m_groups[static_cast<std::size_t>(index)].id : -1;
}

int CKavrelApp::GetProcessingGroupItemCount(int id) const
{
    for (const KVProcessingGroup& group : m_groups)
        if (group.id == id) return static_cast<int>(group.items.size());
    return 0;
}

int CKavrelApp::GetProcessingGroupItem(int index, int item) const
{
    if (index < 0 || index >= GetProcessingGroupCount()) return -1;
    const std::vector<std::int32_t>& items = m_groups[static_cast<std::size_t>(index)].items;
    return item >= 0 && item < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(item)] : -1;
}

std::string CKavrelApp::GetProcessingGroupTitle(int id) const
{
    switch (id) {
    case 0: return "Gravity Data Processing";
    case 1: return "Magnetic Data Processing";
    case 2: return "Filters";
    case 3: return "Drift";
    case 4: return "Stack Utilities";
    default: return {};
    }
}

// ------------------------------------------------------------------------------------------------ the popup

void CMainFrame::AppendProcessingItem(CMenu& popup, int code)
{
    const KVProcessingItem* item = KVProcessingItemOf(code);
    if (!item) return;
    if (!item->text)
        popup.AppendMenu(MF_SEPARATOR);
    else
        popup.AppendMenu(MF_STRING, item->command, item->text);
}

void CMainFrame::BuildProcessingMenu()
{
    CKavrelApp* app = KavrelApp();
    m_processingMenu.DestroyMenu();
    m_processingMenu.CreatePopupMenu();
    m_processingSubmenus.clear();
    if (!app) return;
    auto keep = [this](std::unique_ptr<CMenu> menu) {
        m_processingSubmenus.push_back(std::move(menu));
        return m_processingSubmenus.back().get();
    };
    for (int index = 0; index < app->GetProcessingGroupCount(); ++index) {
        const int id = app->GetProcessingGroupId(index);
        if (id == 2) {
            AppendProcessingItem(m_processingMenu, 14);
        } else if (id == 3) {
            AppendProcessingItem(m_processingMenu, 13);
        } else if (id == 0) {
            CMenu* gravity = keep(std::make_unique<CMenu>());
            gravity->CreatePopupMenu();
            CMenu* corrections = keep(std::make_unique<CMenu>());
            corrections->CreatePopupMenu();
            for (int code : {4, 7, 6, 8, 5}) AppendProcessingItem(*corrections, code);
            gravity->InsertMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(corrections), "Corrections");
            AppendProcessingItem(*gravity, 12);
            m_processingMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(gravity), app->GetProcessingGroupTitle(0));
        } else if (const int count = app->GetProcessingGroupItemCount(id); count > 0) {
            CMenu* popup = keep(std::make_unique<CMenu>());
            popup->CreatePopupMenu();
            for (int item = 0; item < count; ++item)
                AppendProcessingItem(*popup, app->GetProcessingGroupItem(index, item));
            m_processingMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), app->GetProcessingGroupTitle(id));
        }
    }
}

void CMainFrame::InsertProcessingMenu(CMenu& menu)
{
    UINT at = 1;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        std::string text;
        menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        if (text == "&Tools") {
            at = static_cast<UINT>(i + 1);
            break;
        }
    }
    menu.InsertMenu(at, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(&m_processingMenu), "&Processing");
}

// ------------------------------------------------------------------------------------------------ file tools

void CMainFrame::OnMergeFiles()
{
    CommandLibrary library(kLineOps);
    auto merge = library.Bind<MergeFilesProc>("Unable to load dll with functions", "MergeFiles",
                                              "Function MergeFiles not found");
    if (!merge) return;
    std::string result;
    int readOnly = 0;
    if (merge(&result, &readOnly, this)) openResult(result, readOnly);
}

void CMainFrame::OnAppendFiles()
{
    CommandLibrary library(kLineOps);
    auto append = library.Bind<AppendFilesProc>(kLineOpsMissing, "AppendFiles",
                                                "Function to append files was not found");
    if (!append) return;
    std::string result;
    if (!append(&result, this)) return;
    closeReplacedSession(result);
    if (AfxMessageBox("Do you want to open the result file?", MB_YESNO) == IDYES) openResult(result, 0);
}

void CMainFrame::OnNewFile()
{
    CommandLibrary library(kLineOps);
    auto create = library.Bind<CreateNewFileProc>(kLineOpsMissing, "CreateNewFile", "New file could not be created");
    if (!create) return;
    std::string result;
    if (create(&result, this)) openResult(result, 0);
}

void CMainFrame::OnStackData()
{
    CommandLibrary library(kLineOps);
    auto stack = library.Bind<StackDataProc>(kLineOpsMissing, "StackData", "Function to stack the data not found");
    if (!stack) return;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|",
                       this);
    dialog.m_ofn.lpstrTitle = "Open KVT file";
    if (dialog.DoModal() != IDOK) return;
    std::string result;
    if (stack(dialog.GetPathName(), &result, this)) openResult(result, 1);
}

// ------------------------------------------------------------------------------------------------ line tools

namespace {
// A line tool over the active session's current line and channel; its result is not used.
template <class Proc>
void runLineTool(CMainFrame& frame, const char* entry, const char* entryMissing)
{
    CommandLibrary library(kLineOps);
    auto tool = library.Bind<Proc>(kLineOpsMissing, entry, entryMissing);
    if (!tool) return;
    if (CFileSession* s = sessionForTool()) {
        const LineAcrossTool line(frame, s);
        tool(s, s->GetCurrentProfile(), s->GetCurrentChannel(), &frame);
    }
}
}  // namespace

void CMainFrame::OnInterpolateChannels()
{
    runLineTool<ChannelInterpolationProc>(*this, "ChannelInterpolation",
                                          "Function to interpolate channel data was not found");
}

void CMainFrame::OnConvertWaveform()
{
    runLineTool<HalfSineFlipProc>(*this, "HalfSineFlip", "Function HalfSineFlip not found");
}

void CMainFrame::OnBinData()
{
    runLineTool<BinDataProc>(*this, "BinData", "Function ti bin the data was not found");
}

void CMainFrame::OnShiftCoordinates()
{
    CommandLibrary library(kLineOps);
    auto shift = library.Bind<CoordShiftProc>(kLineOpsMissing, "CoordShift",
                                              "Function to shift the coordinates was not found");
    if (!shift) return;
    CFileSession* s = sessionForTool();
    const LineAcrossTool line(*this, s);
    if (s && shift(s, this)) updateSpreadsheetViews(*s);
}

void CMainFrame::OnSortAllByChannel()
{
    CommandLibrary library(kLineOps);
    auto sort = library.Bind<SortAllByChannelProc>(kLineOpsMissing, "SortAllByChannel",
                                                   "Sorfing function was not found");
    if (!sort) return;
    CFileSession* s = sessionForTool();
    if (!s) return;
    const LineAcrossTool line(*this, s);
    if (!sort(s, s->GetCurrentProfile(), s->GetCurrentChannel(), this)) {
        AfxMessageBox("Sorting procedure failed");
        return;
    }
    s->RefreshSSViews();
    s->SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 1, 3);
    s->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, -1);
}

void CMainFrame::OnDriftCorrection()
{
    CommandLibrary library(kLineOps);
    auto drift = library.Bind<DriftCorrectionProc>(kLineOpsMissing, "DriftCorrection",
                                                   "Drift correction function was not found");
    if (!drift) return;
    CFileSession* s = sessionForTool();
    const LineAcrossTool line(*this, s);
    if (!s || !drift(s, s->GetCurrentProfile(), s->GetCurrentChannel(), this)) return;
    s->RefreshSSViews();
    s->SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 1, 2);
    s->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, -1);
}

void CMainFrame::OnFilters()
{
    CommandLibrary library(kFilterTool);
    auto filter = library.Bind<DoFilterToolProc>("Unable to load filters", "DoFilterTool",
                                                 "Function to do filter operations not found");
    if (!filter) return;
    if (CFileSession* s = sessionForTool()) {
        const LineAcrossTool line(*this, s);
        filter(s);
    }
}

// ------------------------------------------------------------------------------------------------ gravity

void CMainFrame::OnGravityCorrection()
{
    auto correct = gravityEntry<GravCorrectionProc>(*this, "GravCorrection",
                                                    "Function to correct the gravity was not found");
    if (!correct) return;
    CFileSession* s = sessionForTool();
    const LineAcrossTool line(*this, s);
    if (s && correct(s, this)) updateSpreadsheetViews(*s);
}

void CMainFrame::OnAbsoluteGravity()
{
    auto absolute = gravityEntry<GravCorrectionProc>(*this, "AbsGravityCalculation",
                                                     "Function to calculate the absolute gravity was not found");
    if (!absolute) return;
    CFileSession* s = sessionForTool();
    const LineAcrossTool line(*this, s);
    if (s && absolute(s, this)) updateSpreadsheetViews(*s);
}

void CMainFrame::OnRegionalTopoGrid()
{
    auto grid = gravityEntry<GravCorrectionProc>(*this, "RegionalTopoGrid", "Function was not found", true);
    if (!grid) return;
    CFileSession* s = sessionForTool();
    const LineAcrossTool line(*this, s);
    if (s && grid(s, this)) updateSpreadsheetViews(*s);
}

namespace {
void runTerrainCorrection(CMainFrame& frame, const char* entry)
{
    auto terrain = gravityEntry<GravityTerrainCorrectionProc>(frame, entry, "Function was not found");
    if (!terrain) return;
    CFileSession* s = sessionForTool();
    if (!s) return;
    const LineAcrossTool line(frame, s);
    int newChannel = -1;
    if (terrain(s, &frame, &newChannel)) s->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, newChannel);
}
}  // namespace

void CMainFrame::OnRegionalTerrainCorrection()
{
    runTerrainCorrection(*this, "GravityTerrainCorrection");
}

void CMainFrame::OnLocalTerrainCorrection()
{
    runTerrainCorrection(*this, "LocalGravityTerrainCorrection");
}

// ------------------------------------------------------------------------------------------------ magnetics

void CMainFrame::OnIGRFCalculator()
{
    CommandLibrary library(kMagTools);
    auto igrf = library.Bind<IGRFCalculatorProc>(kMagToolsMissing, "IGRFCalculator",
                                                 "Function to calculate IGRF was not found");
    if (!igrf) return;
    CFileSession* s = sessionForTool();
    const LineAcrossTool line(*this, s);
    if (s && igrf(s, s->GetDisplayCurrentChanIndex(), this)) updateSpreadsheetViews(*s);
}

void CMainFrame::OnMagCompensation()
{
    CommandLibrary library(kMagTools);
    auto compensate = library.Bind<MagCompensationProc>(kMagToolsMissing, "MagCompensation",
                                                        "Function to MagCompensation was not found");
    if (!compensate) return;
    CFileSession* s = sessionForTool();
    const LineAcrossTool line(*this, s);
    if (s && compensate(s, this)) updateSpreadsheetViews(*s);
}

void CMainFrame::OnDerivativesFFT()
{
    CommandLibrary library(kMagTools);
    auto derivatives = library.Bind<DerivativesFFTProc>(kMagToolsMissing, "DerivativesFFT",
                                                        "Function to Derivatives by FFT was not found");
    if (!derivatives) return;
    // The grid size of the last run is where the next one starts.
    if (CFileSession* s = sessionForTool()) {
        const LineAcrossTool line(*this, s);
        derivatives(s, this, &m_fftNodesU, &m_fftNodesV);
    }
}

// ------------------------------------------------------------------------------------------------ update rules

void CMainFrame::OnUpdateToolAlways(CCmdUI* ui)
{
    ui->Enable(TRUE);
}

void CMainFrame::OnUpdateToolNever(CCmdUI* ui)
{
    ui->Enable(FALSE);
}

void CMainFrame::OnUpdateSessionTool(CCmdUI* ui)
{
    ui->Enable(writableSession() != nullptr);
}
