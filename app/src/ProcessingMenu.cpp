// The Processing menu: the application's group table and the popup the frame builds from it; and the tool
// commands of the Processing, Tools and File menus. LineOps, FilterTool and MagTools are loaded by file name
// for one command and freed when it ends, on every path; GravTools is loaded at the first gravity command and
// stays with the frame. A library or entry that is missing is told in a message box and the command ends.
#include "ProcessingMenu.h"

#include <algorithm>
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
using SessionToolProc = int (*)(CFileSession* session, CWnd* parent);
using LineToolProc = int (*)(CFileSession* session, int line, int channel, CWnd* parent);
using GravityTerrainCorrectionProc = int (*)(CFileSession* session, CWnd* parent, int* newChannel);
using IGRFCalculatorProc = int (*)(CFileSession* session, int channel, CWnd* parent);
using DerivativesFFTProc = int (*)(CFileSession* session, CWnd* parent, int* nodesU, int* nodesV);

const char* const kGravTools = "GravTools.dll";

const char* const kGravToolsMissing = "Unable to load gravity correction module";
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
    // The rows of the frame's table that name the group, after its own items.
    auto appendRows = [this](CMenu& popup, int group) {
        for (const KVProcessingTool& tool : m_processingTools)
            if (tool.group == group && tool.text) popup.AppendMenu(MF_STRING, tool.command, tool.text);
    };
    auto hasRows = [this](int group) {
        return std::any_of(m_processingTools.begin(), m_processingTools.end(),
                           [group](const KVProcessingTool& tool) { return tool.group == group && tool.text; });
    };
    for (int index = 0; index < app->GetProcessingGroupCount(); ++index) {
        const int id = app->GetProcessingGroupId(index);
        if (id == 2 || id == 3) {
            AppendProcessingItem(m_processingMenu, id == 2 ? 14 : 13);
            appendRows(m_processingMenu, id);
        } else if (id == 0) {
            CMenu* gravity = keep(std::make_unique<CMenu>());
            gravity->CreatePopupMenu();
            CMenu* corrections = keep(std::make_unique<CMenu>());
            corrections->CreatePopupMenu();
            for (int code : {4, 7, 6, 8, 5}) AppendProcessingItem(*corrections, code);
            gravity->InsertMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(corrections), "Corrections");
            AppendProcessingItem(*gravity, 12);
            appendRows(*gravity, id);
            m_processingMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(gravity), app->GetProcessingGroupTitle(0));
        } else if (const int count = app->GetProcessingGroupItemCount(id); count > 0 || hasRows(id)) {
            CMenu* popup = keep(std::make_unique<CMenu>());
            popup->CreatePopupMenu();
            for (int item = 0; item < count; ++item)
                AppendProcessingItem(*popup, app->GetProcessingGroupItem(index, item));
            appendRows(*popup, id);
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

// ------------------------------------------------------------------------------------------------ the tools

namespace {

const KVProcessingTool kTools[] = {
#define KV_PROCESSING_TOOL_ROW(id, enabled, library, entry, libraryMissing, entryMissing, call)                        \
    {id, KVToolEnabled::enabled, library, entry, libraryMissing, entryMissing, KVToolCall::call},
    KV_PROCESSING_TOOLS(KV_PROCESSING_TOOL_ROW)
#undef KV_PROCESSING_TOOL_ROW
};

// The tool's entry as the function type its call takes.
template <class Proc>
Proc entryOf(FARPROC proc)
{
    return reinterpret_cast<Proc>(proc);
}

// Calls the entry as the row says and does what follows it.
void runTool(CMainFrame& frame, const KVProcessingTool& tool, FARPROC proc)
{
    switch (tool.call) {
    case KVToolCall::MergeFiles: {
        std::string result;
        int readOnly = 0;
        if (entryOf<MergeFilesProc>(proc)(&result, &readOnly, &frame)) openResult(result, readOnly);
        return;
    }
    case KVToolCall::AppendFiles: {
        std::string result;
        if (!entryOf<AppendFilesProc>(proc)(&result, &frame)) return;
        closeReplacedSession(result);
        if (AfxMessageBox("Do you want to open the result file?", MB_YESNO) == IDYES) openResult(result, 0);
        return;
    }
    case KVToolCall::NewFile: {
        std::string result;
        if (entryOf<CreateNewFileProc>(proc)(&result, &frame)) openResult(result, 0);
        return;
    }
    case KVToolCall::StackData: {
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|",
                           &frame);
        dialog.m_ofn.lpstrTitle = "Open KVT file";
        if (dialog.DoModal() != IDOK) return;
        std::string result;
        if (entryOf<StackDataProc>(proc)(dialog.GetPathName(), &result, &frame)) openResult(result, 1);
        return;
    }
    default: break;
    }
    // The rest work on the active session, which they write into.
    CFileSession* s = sessionForTool();
    if (!s) return;
    const LineAcrossTool line(frame, s);
    switch (tool.call) {
    case KVToolCall::LineTool:
        entryOf<LineToolProc>(proc)(s, s->GetCurrentProfile(), s->GetCurrentChannel(), &frame);
        break;
    case KVToolCall::SessionTool:
    case KVToolCall::TopoGrid:
        if (entryOf<SessionToolProc>(proc)(s, &frame)) updateSpreadsheetViews(*s);
        break;
    case KVToolCall::Sort:
        if (!entryOf<SortAllByChannelProc>(proc)(s, s->GetCurrentProfile(), s->GetCurrentChannel(), &frame)) {
            AfxMessageBox("Sorting procedure failed");
            break;
        }
        s->RefreshSSViews();
        s->SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 1, 3);
        s->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, -1);
        break;
    case KVToolCall::Drift:
        if (!entryOf<DriftCorrectionProc>(proc)(s, s->GetCurrentProfile(), s->GetCurrentChannel(), &frame)) break;
        s->RefreshSSViews();
        s->SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 1, 2);
        s->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, -1);
        break;
    case KVToolCall::Filter: entryOf<DoFilterToolProc>(proc)(s); break;
    case KVToolCall::Terrain: {
        int newChannel = -1;
        if (entryOf<GravityTerrainCorrectionProc>(proc)(s, &frame, &newChannel))
            s->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, newChannel);
        break;
    }
    case KVToolCall::Igrf:
        if (entryOf<IGRFCalculatorProc>(proc)(s, s->GetDisplayCurrentChanIndex(), &frame)) updateSpreadsheetViews(*s);
        break;
    case KVToolCall::FftDerivatives:
        // The grid size of the last run is where the next one starts.
        entryOf<DerivativesFFTProc>(proc)(s, &frame, &frame.m_fftNodesU, &frame.m_fftNodesV);
        break;
    default: break;
    }
}

}  // namespace

std::span<const KVProcessingTool> KVBuiltInProcessingTools()
{
    return kTools;
}

void CMainFrame::SetProcessingTools(std::span<const KVProcessingTool> tools)
{
    m_processingTools = tools;
    using ThisClass = CMainFrame;
    m_toolCommands.entries.clear();
    for (const KVProcessingTool& tool : tools)
        m_toolCommands.entries.insert(m_toolCommands.entries.end(),
                                      {ON_COMMAND_RANGE(tool.command, tool.command, &CMainFrame::OnProcessingTool)
                                           ON_UPDATE_COMMAND_UI_RANGE(tool.command, tool.command,
                                                                      &CMainFrame::OnUpdateProcessingTool)});
    if (m_processingMenu.IsValid()) BuildProcessingMenu();
}

const KVProcessingTool* CMainFrame::ProcessingToolOf(UINT command) const
{
    for (const KVProcessingTool& tool : m_processingTools)
        if (tool.command == command) return &tool;
    return nullptr;
}

void CMainFrame::OnProcessingTool(UINT command)
{
    const KVProcessingTool* tool = ProcessingToolOf(command);
    if (!tool) return;
    if (std::string(tool->library) == kGravTools) {
        // Loaded at the first gravity command and kept with the frame.
        HMODULE library = gravityLibrary(*this, tool->call == KVToolCall::TopoGrid);
        if (!library) return;
        FARPROC proc = GetProcAddress(library, tool->entry);
        if (!proc) {
            AfxMessageBox(tool->entryMissing);
            return;
        }
        runTool(*this, *tool, proc);
        return;
    }
    // Loaded for this command and freed when it ends.
    const kvsys::LoadedLibrary library(tool->library);
    if (auto proc = library.Bind<FARPROC>(tool->libraryMissing, tool->entry, tool->entryMissing))
        runTool(*this, *tool, proc);
}

void CMainFrame::OnUpdateProcessingTool(CCmdUI* ui)
{
    const KVProcessingTool* tool = ProcessingToolOf(ui->m_nID);
    if (!tool) return;
    switch (tool->enabled) {
    case KVToolEnabled::Always: ui->Enable(TRUE); break;
    case KVToolEnabled::Never: ui->Enable(FALSE); break;
    case KVToolEnabled::WritableSession: ui->Enable(writableSession() != nullptr); break;
    }
}
