// The application object: start-up, and the list of open sessions with the file commands.
#include "kv/app/KavrelApp.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>

#include "CmdLineSwitches.h"
#include "FileManagerDlg.h"
#include "MainFrm.h"
#include "SplashWnd.h"
#include "automation.h"
#include "kv/core/FileSession.h"
#include "kv/sys/file_dialog.h"
#include "kv/sys/folders.h"
#include "kv/ui/automation.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/doc.h"
#include "kv/ui/help.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"
#include "view_host.h"
#include "view_libraries.h"

namespace {
constexpr UINT ID_FILE_NEW_KVT = 2825, ID_SHOW_SPREADSHEET = 2771, ID_SHOW_PLOTTER = 2773, ID_SHOW_GRID = 2774;
constexpr UINT ID_FILE_SAVE_KVT = 2784, ID_FILE_SAVE_AS_KVT = 2785, ID_FILE_CLOSE_KVT = 2797, ID_FILE_IMPORT = 2772;
constexpr UINT ID_FILE_MANAGER = 2783, ID_SPREADSHEET_FONT = 2818;
// The recent files have 16 command ids, 57616 to 57631; OnOpenRecentFile subtracts the first to
// get the list index.
constexpr UINT ID_FILE_OPEN = 57601, ID_FILE_MRU_FIRST = 57616, ID_FILE_MRU_LAST = 57631, ID_APP_EXIT = 57665;
constexpr UINT ID_APP_ABOUT = 57664, ID_HELP_FINDER = 57670;
constexpr UINT IDP_OLE_INIT_FAILED = 100;
const char* const kSurveyFilter = "KVT files (*.kvt;*.svy)|*.kvt;*.svy|";

// The open dialog of the open routine; false when cancelled.
bool askSurveyFile(HWND owner, const std::string& proposed, std::string& chosen)
{
    // The proposed path supplies the file name and, through KVFolderOf, the starting folder.
    // chosen is written only on success, so Cancel leaves the caller's string as it was.
    KVFileDialogRequest request;
    request.open = true;
    request.owner = owner;
    request.title = "Open KVT file";
    request.filter = kSurveyFilter;
    request.fileName = proposed;
    request.initialFolder = proposed.empty() ? std::string() : KVFolderOf(proposed);
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    if (!KVRunFileDialog(request) || request.paths.empty()) return false;
    chosen = request.paths.front();
    return true;
}

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can have as plain char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares the names as text without regard to case, so "/data/A.KVT" and "/data/a.kvt" count as
// the same; relative paths and links are not resolved.
bool sameFile(const std::string& a, const std::string& b)
{
    return lower(a) == lower(b);
}

HWND mainHwnd()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

// SendMessage returns only after the command has been handled, so callers can go on to use the
// view it opened. Without a main window nothing happens.
void sendToMainFrame(UINT command)
{
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, command, 0);
}
}  // namespace

// QFontInfo describes the font really in use, not the one asked for. The height is negated because
// a negative lfHeight means character height in pixels: 13 pixels give -13.
LOGFONT KVMessageFont()
{
    // Qt's application object comes with the first window, or here.
    if (!QCoreApplication::instance()) KVPumpMessages();
    LOGFONT lf;
    const QFont font = QApplication::font("QMessageBox");
    const QFontInfo info(font);
    lf.lfHeight = -info.pixelSize();
    lf.lfWeight = info.bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = info.italic() ? 1 : 0;
    const std::string face = info.family().toStdString();
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return lf;
}

BEGIN_MESSAGE_MAP(CKavrelApp, CWinApp)
ON_COMMAND(ID_FILE_OPEN, &CKavrelApp::OnFileOpen)
ON_COMMAND(ID_FILE_IMPORT, &CKavrelApp::OnFileImport)
ON_COMMAND_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, &CKavrelApp::OnOpenRecentFile)
ON_COMMAND(ID_FILE_SAVE_KVT, &CKavrelApp::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS_KVT, &CKavrelApp::OnFileSaveAs)
ON_COMMAND(ID_FILE_CLOSE_KVT, &CKavrelApp::OnFileClose)
ON_COMMAND(ID_FILE_MANAGER, &CKavrelApp::OnFileManager)
ON_COMMAND(ID_SPREADSHEET_FONT, &CKavrelApp::OnSpreadsheetFont)
ON_COMMAND(ID_APP_ABOUT, &CKavrelApp::OnAppAbout)
ON_COMMAND(2805, &CKavrelApp::OnMapCalibration)
ON_COMMAND(2814, &CKavrelApp::OnXyzFileUtilities)
ON_COMMAND(ID_HELP_FINDER, &CKavrelApp::OnKavrelHelp)
ON_COMMAND(2848, &CKavrelApp::OnCheckForUpdates)
ON_COMMAND(ID_APP_EXIT, &CKavrelApp::OnAppExit)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_KVT, &CKavrelApp::OnUpdateFileSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS_KVT, &CKavrelApp::OnUpdateFileSaveAs)
ON_UPDATE_COMMAND_UI(ID_FILE_IMPORT, &CKavrelApp::OnUpdateFileImport)
END_MESSAGE_MAP()

CKavrelApp::CKavrelApp() : CWinApp("Kavrel"), m_viewHost(KVMakeProgramViewHost(*this))
{
    KVSetViewHost(m_viewHost.get());
}

// No question about unsaved edits is put here; that is done in CloseSession. The view host is a
// member and so still exists while the sessions are destroyed.
CKavrelApp::~CKavrelApp()
{
    for (CFileSession* s : m_sessions) delete s;
    m_sessions.clear();
}

CMainFrame* CKavrelApp::MainFrame() const
{
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

// ------------------------------------------------------------------------------------------------ start-up

BOOL CKavrelApp::InitInstance()
{
    // 1. The framework's command line: the automation and embedding switches show no splash.
    CCommandLineInfo first;
    ParseCommandLine(first);
    m_automation = false;
    // Case does not matter, so "Automation" and "EMBEDDING" both count. The flag is needed this
    // early because it decides about the splash now and about showing the frame later.
    for (const std::string& s : first.m_switches)
        if (lower(s) == "automation" || lower(s) == "embedding") m_automation = true;
    CSplashWindow::EnableSplashScreen(!m_automation);
    // An automation server ends when it is told to, from the start on.
    if (m_automation) KVQuitOnTermination();

    // The spreadsheet starts with the system message font.
    m_ssFont = KVMessageFont();

    // 2.-3. OLE (there is nothing to initialise, so this holds), the controls, and the profile of the company with
    // 8 recent files.
    if (!AfxOleInit()) {
        AfxMessageBox(KVLoadString(IDP_OLE_INIT_FAILED));
        return FALSE;
    }
    AfxEnableControlContainer();
    SetRegistryKey("Zolvar Quentis");
    LoadStdProfileSettings(8);

    // 4. The program folder, with its trailing separator.
    m_programFolder = KVProgramFolder();
    if (m_programFolder.empty() || m_programFolder.back() != '/') m_programFolder += '/';

    // 5. The installer of pending updates ends here without a window.
    std::vector<const char*> argv{m_pszExeName.c_str()};
    for (const std::string& a : Arguments()) argv.push_back(a.c_str());
    CCmdLineSwitches switches;
    // This test stands before InstallPendingUpdatesFirst, so that the process started with "-copy"
    // does the copying itself instead of starting a further one.
    if (switches.Parse(static_cast<int>(argv.size()), argv.data()) > 0 && switches.HasSwitch("-copy")) {
        RunUpdateInstallerRole();
        return FALSE;
    }
    // 6. Pending updates are installed before anything of the program is loaded.
    if (!InstallPendingUpdatesFirst()) return FALSE;

    // 7. The view libraries register their templates, the spreadsheet's first.
    KVInitViewLibraries();

    // 8. The automation object of the program.
    KVClaimAutomationName("Kavrel.Application");

    // 9. The help pages: the installed help folder.
    m_pszHelpFilePath = KVHelpFolder();

    // 10.-12. The processing groups, the main frame and its menus.
    buildProcessingGroups();
    auto* frame = new CMainFrame;
    // The frame is the main window already while it makes its bars (its progress bar finds the status bar so).
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        m_pMainWnd = nullptr;
        // m_pMainWnd is cleared first, so nothing finds the failed frame through it. A frame that
        // got a window goes through DestroyWindow; one without a window has only the object to
        // delete.
        if (frame->GetSafeHwnd())
            frame->DestroyWindow();
        else
            delete frame;
        return FALSE;
    }
    // Needs both the templates registered in step 7 and the loaded frame, so it cannot move ahead
    // of either.
    for (CDocTemplate* t : DocTemplates()) t->m_mainFrame = frame;
    frame->InitMenus();

    // 13. Started for automation the program runs without a window, until it is told to end.
    if (m_automation) return TRUE;

    // 14.-16.
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    frame->UpdateWindow();
    // Replaces the message font only if the profile holds a usable one, and must come before the
    // first file's spreadsheet is shown with it.
    LoadSpreadsheetFont();
    // The condition is never true, so messages are handled for the full m_startPauseMs, 1750 ms
    // unless changed.
    KVPumpUntil([] { return false; }, m_startPauseMs);
    // The window stays usable during the pause; closed meanwhile, the program ends without opening anything.
    if (!m_pMainWnd || m_pMainWnd != frame) return FALSE;

    // 17. The first file.
    m_firstRunFolder.clear();
    if (!first.m_strFileName.empty()) {
        // The file is remembered by its full path (the recent files and "LastPath" outlive this folder).
        std::error_code ec;
        // Started in "/home/u/work" with "../data/a.kvt", this gives "/home/u/data/a.kvt".
        // Normalising is done on the text alone and follows no links; if absolute fails, the name
        // is used as typed.
        const std::filesystem::path full = std::filesystem::absolute(first.m_strFileName, ec);
        OpenSurveyFile(OSM_OPEN, nullptr, ec ? first.m_strFileName : full.lexically_normal().string(), 0);
    } else if (!m_pRecentFileList || (*m_pRecentFileList)[0].empty()) {
        // The folder above the program folder, whose "Examples" the open dialog shows.
        std::string folder = m_programFolder;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // "/opt/kavrel/" loses its trailing separator and then its last part, leaving "/opt". For
        // "/kavrel/" nothing is left before the slash, which is why an empty result becomes "/".
        const auto slash = folder.find_last_of('/');
        m_firstRunFolder = slash == std::string::npos ? folder : folder.substr(0, slash);
        if (m_firstRunFolder.empty()) m_firstRunFolder = "/";
        OpenSurveyFile(OSM_OPEN, nullptr, {}, 0);
    } else {
        const std::string last = (*m_pRecentFileList)[0];
        if (AfxMessageBox("The last opened file is " + last + "\nDo you want to open the file ?", MB_YESNO) == IDYES) {
            OpenSurveyFile(OSM_OPEN, nullptr, last, 0);
        } else if (CMenu* menu = frame->GetMainMenu()) {
            if (CMenu* file = menu->GetSubMenu(0)) file->TrackPopupMenu(TPM_LEFTALIGN, 0, 38, frame);
        }
    }
    return TRUE;
}

void CKavrelApp::buildProcessingGroups()
{
    // Clearing first keeps a second call from adding the groups twice. Ids 0 to 4 go in ascending
    // order, so each group's index equals its id.
    m_groups.clear();
    for (int id = 0; id < 5; ++id) AddProcessingGroup(id);
}

// ------------------------------------------------------------------------------------------------ opening

int CKavrelApp::OpenSurveyFile(int mode, HWND owner, std::string name, int readOnly)
{
    // While the first-run folder is set, the file chosen in this dialog replaces any name passed
    // in. Cancel returns before the folder is cleared, so the next open proposes "Examples" again.
    if (!m_firstRunFolder.empty()) {
        std::string chosen;
        if (!askSurveyFile(owner, KVJoinPath(KVJoinPath(m_firstRunFolder, "Examples"), "*.kvt"), chosen)) return 0;
        m_firstRunFolder.clear();
        name = chosen;
    }
    // The pointer owns the session until addSession takes it, so every earlier return destroys it.
    auto session = std::make_unique<CFileSession>();
    // An import session is not listed and ends with this call. What stays is the name in
    // m_importResult, which OnFileImport reads and may open as a survey file.
    if (mode == OSM_IMPORT) {
        const int result = session->Open(OSM_IMPORT, owner, name, readOnly);
        m_importResult = name;
        return result;
    }
    const std::string lastPath = GetProfileString("LastPath", "KVT");
    if (name.empty() && !askSurveyFile(owner, lastPath, name)) return 0;
    const int opened = session->Open(static_cast<OpenSaveMode>(mode), owner, name, readOnly);
    // Stands before the failure return so that a refused file is reported too.
    tellSurveyDamage(*session, name, opened != 0);
    if (!opened) return 0;
    addSession(std::move(session), name);
    return 1;
}

void CKavrelApp::tellSurveyDamage(const CFileSession& session, const std::string& name, bool opened)
{
    // A failed copy has shown the system's text already; only what the reader found is told here.
    const std::string what = opened ? session.fileAccess.GetOpenWarning() : session.fileAccess.GetOpenProblem();
    if (!what.empty())
        AfxMessageBox("The survey file " + name + " is damaged: " + what,
                      MB_OK | (opened ? MB_ICONEXCLAMATION : MB_ICONERROR));
}

void CKavrelApp::addSession(std::unique_ptr<CFileSession> session, const std::string& name)
{
    // The list and the active index must be set before the command is sent, because the view's
    // document takes the active session from here. With two sessions open, the new one gets index
    // 2 and becomes active.
    m_sessions.push_back(session.release());
    m_activeIndex = static_cast<int>(m_sessions.size()) - 1;
    sendToMainFrame(ID_SHOW_SPREADSHEET);
    AddToRecentFileList(m_sessions.back()->GetFileName());
    WriteProfileString("LastPath", "KVT", name);
}

void CKavrelApp::OnFileOpen()
{
    // A line kept for an earlier reopening must not be applied to a file the user picks now.
    m_reloadLine = -1;
    OpenSurveyFile(OSM_OPEN, mainHwnd(), {}, 0);
}

void CKavrelApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList) return;
    // Command 57618 gives index 2. There may be fewer entries than command ids; an index past the
    // end gives an empty path, and then nothing is opened or removed.
    const int index = static_cast<int>(id - ID_FILE_MRU_FIRST);
    const std::string path = index < m_pRecentFileList->Count() ? (*m_pRecentFileList)[index] : std::string();
    bool opened = false;
    if (!path.empty()) {
        m_reloadLine = -1;
        auto session = std::make_unique<CFileSession>();
        std::string name = path;
        opened = session->Open(OSM_OPEN, mainHwnd(), name, 0) != 0;
        tellSurveyDamage(*session, path, opened);
        if (opened) addSession(std::move(session), name);
    }
    // An entry that did not open is dropped, and the list is written at once so that it does not
    // come back at the next start.
    if (!opened && index < m_pRecentFileList->Count()) {
        m_pRecentFileList->Remove(index);
        m_pRecentFileList->WriteList(Profile());
    }
}

void CKavrelApp::OnFileImport()
{
    // Otherwise OpenSurveyFile would begin with the dialog for the examples instead of the import.
    m_firstRunFolder.clear();
    if (OpenSurveyFile(OSM_IMPORT, mainHwnd(), m_importResult, 0)) {
        const std::string file = m_importResult;
        if (AfxMessageBox("Import succeeded!\nThe imported file is " + file + "\nDo you want to open the file ?",
                          MB_YESNO) == IDYES)
            OpenSurveyFile(OSM_OPEN, nullptr, file, 0);
    }
    // Done after success and failure alike, so the next import starts without a name.
    m_importResult.clear();
}

void CKavrelApp::ReopenFile(const std::string& name, long location)
{
    if (!OpenSurveyFile(OSM_OPEN, mainHwnd(), name, 0)) {
        m_reloadLine = -1;
        return;
    }
    // A successful open has just made the new session the active one, so this is the reopened
    // file.
    CFileSession* session = GetActiveSession();
    if (!session) return;
    // With channels 4 and 7 kept, 4 is made current and the frame's command shows the plotter with
    // it, then 7 is made current and plotted in addition. The channel has to be set before either
    // call.
    for (std::size_t i = 0; i < m_reloadChannels.size(); ++i) {
        session->SetCurrentChannel(m_reloadChannels[i]);
        if (i == 0)
            sendToMainFrame(ID_SHOW_PLOTTER);
        else
            session->PlotCurrentColumn();
    }
    // -1 stands for no channel, and the grid needs both x and y. They are reset after use, so a
    // later reopening does not bring up a grid nobody asked for.
    if (m_gridPreset.x != -1 && m_gridPreset.y != -1) {
        sendToMainFrame(ID_SHOW_GRID);
        m_gridPreset.x = -1;
        m_gridPreset.y = -1;
    }
    // The position is set after the views are up, so a single RefreshViews brings them all to it.
    // Previous and current location are made equal.
    session->SetCurrentProfile(m_reloadLine);
    session->SetCurrentLocation(location);
    session->SetPreviousLocation(location);
    session->RefreshViews();
    session->ActivateSSView();
    m_reloadLine = -1;
}

// ------------------------------------------------------------------------------------------------ saving

void CKavrelApp::OnFileSave()
{
    CFileSession* session = GetActiveSession();
    if (!session) return;
    std::vector<KVProfileStruct> lines;
    session->GetProfileList(lines);
    // Lines whose every location is deleted go as lines (without undo); they come back when nothing is left.
    std::vector<int> emptied;
    int left = 0;
    for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
        if (session->IsProfileMarkedToDelete(line)) continue;
        if (session->GetProfileLocationNum(line, 1) == 0) {
            session->MarkProfileRealIndex(line, 1);
            emptied.push_back(line);
        } else {
            ++left;
        }
    }
    if (left == 0) {
        AfxMessageBox("All points are deleted!\nYou can not save the file.");
        // Only the marks set in this call are taken back; lines the user had deleted before stay
        // marked.
        for (int line : emptied) session->MarkProfileRealIndex(line, 0);
        return;
    }
    session->SaveFile(mainHwnd());
}

void CKavrelApp::OnFileSaveAs()
{
    CFileSession* session = GetActiveSession();
    if (!session) return;
    // Unlike OnFileSave, this only counts the remaining locations and marks no line.
    long left = 0;
    for (int line = 0; line < session->GetRealProfileNumber(); ++line) left += session->GetProfileLocationNum(line, 1);
    if (left == 0) {
        AfxMessageBox("All points are deleted!\nCan not save to file");
        return;
    }
    if (!session->SaveFileAs(mainHwnd())) return;
    // An empty name means there is nothing to offer. The new file opens as a further session
    // beside the present one, and read-only if that one is.
    if (!session->lastSaveAsName.empty()) {
        const std::string name = session->lastSaveAsName;
        if (AfxMessageBox("Load the new file : \n" + name + "?", MB_OKCANCEL) == IDOK)
            OpenSurveyFile(OSM_OPEN, mainHwnd(), name, session->GetFileMode() == SVY_READ_ONLY ? 1 : 0);
    }
}

void CKavrelApp::OnUpdateFileSave(CCmdUI* ui)
{
    const CFileSession* session = GetActiveSession();
    // Save is off without a session and for a read-only file, which can still be stored through
    // Save As.
    ui->Enable(session && session->GetFileMode() != SVY_READ_ONLY);
}

void CKavrelApp::OnUpdateFileSaveAs(CCmdUI* ui)
{
    ui->Enable(GetActiveSession() != nullptr);
}

void CKavrelApp::OnUpdateFileImport(CCmdUI* ui)
{
    ui->Enable(TRUE);
}

// ------------------------------------------------------------------------------------------------ closing

void CKavrelApp::OnFileClose()
{
    if (!GetActiveSession()) return;
    CloseSession(m_activeIndex);
    SelectActiveSession();
}

// Asks about unsaved edits, then removes and destroys the session. It offers no way to keep the
// file open: answering No and saving successfully both lead to the close. An index out of range
// does nothing. It only keeps the active index within the list, so callers follow it with
// SelectActiveSession.
void CKavrelApp::CloseSession(int index)
{
    if (index < 0 || index >= static_cast<int>(m_sessions.size())) return;
    CFileSession* session = m_sessions[static_cast<std::size_t>(index)];
    // The edits go only when the user says No: a save that fails asks again.
    while (session->IsFileChanged()) {
        if (AfxMessageBox("Do you want to save the changes you made?", MB_YESNO | MB_ICONQUESTION) != IDYES) break;
        int saved = 0;
        // Edits to a read-only file can only go to another file, hence Save As. A zero result
        // leads back to the question.
        if (session->GetFileMode() == SVY_READ_ONLY) {
            saved = session->SaveFileAs(mainHwnd());
            if (!saved) AfxMessageBox("File can not be saved");
        } else {
            saved = session->SaveFile(mainHwnd());
        }
        if (saved) break;
    }
    if (m_sessions.size() > 1)
        for (std::size_t i = static_cast<std::size_t>(index); i < m_sessions.size(); ++i)
            m_sessions[i]->SendMessageToApp(APP_SPREADSHEET, UM_REFRESH_CHANNEL_DATA, 1, 0);
    // The session leaves the list before it is destroyed, so code run by its destruction no longer
    // finds it there. The active index may point past the end until the next lines, and
    // GetActiveSession returns null for that.
    m_sessions.erase(m_sessions.begin() + index);
    delete session;
    // If the last of three sessions was active and is closed, index 2 becomes 1; closing the only
    // session gives -1.
    if (m_activeIndex >= static_cast<int>(m_sessions.size())) m_activeIndex = static_cast<int>(m_sessions.size()) - 1;
}

void CKavrelApp::CloseAllSessions()
{
    // The count is taken beforehand because the list shrinks with each close; index 0 is then the
    // next file each time.
    const std::size_t n = m_sessions.size();
    for (std::size_t i = 0; i < n; ++i) CloseSession(0);
    SelectActiveSession();
    m_activeIndex = -1;
}

// Sees to it that the active session is one with a view on screen, looking from the present index
// to the end of the list and only then at the lower ones. When no session shows a view, the index
// stays and the main window is told "NoApplicationView".
void CKavrelApp::SelectActiveSession()
{
    auto noView = [] {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>("NoApplicationView"));
    };
    CFileSession* active = GetActiveSession();
    if (!active) {
        noView();
        return;
    }
    if (active->GetSSShowStatus() && active->GetPlotShowStatus() && active->GetGridShowStatus()) return;
    auto showsAView = [](const CFileSession* s) {
        return s->GetSSShowStatus() || s->GetPlotShowStatus() || s->GetGridShowStatus();
    };
    bool found = false;
    // Kept apart because m_activeIndex changes during the search, while the second loop still has
    // to start below the original position.
    const int from = m_activeIndex;
    for (int i = from; i < static_cast<int>(m_sessions.size()); ++i)
        if (showsAView(m_sessions[static_cast<std::size_t>(i)])) {
            m_activeIndex = i;
            m_sessions[static_cast<std::size_t>(i)]->RefreshViews();
            found = true;
        }
    if (found) return;
    for (int i = from - 1; i >= 0; --i)
        if (showsAView(m_sessions[static_cast<std::size_t>(i)])) {
            m_activeIndex = i;
            m_sessions[static_cast<std::size_t>(i)]->RefreshViews();
            found = true;
        }
    if (!found) noView();
}

void CKavrelApp::ShowSessionViews(int index)
{
    if (index < 0 || index >= static_cast<int>(m_sessions.size())) return;
    // Set before any view is shown, since the views take the active session from here. Only views
    // already created are brought back; none is created.
    m_activeIndex = index;
    CFileSession* s = m_sessions[static_cast<std::size_t>(index)];
    if (s->IfSSCreated()) {
        s->ShowSS(1);
        s->ActivateSSView();
    }
    if (s->IfPlotCreated()) s->ShowPlotter(1);
    if (s->IfGridCreated()) s->ShowGrid(1);
}

void CKavrelApp::CloseSessionOfFile(const std::string& path)
{
    for (std::size_t i = 0; i < m_sessions.size(); ++i)
        if (sameFile(m_sessions[i]->GetFileName(), path)) {
            // The loop must end after this call, because closing shifts the later sessions down by
            // one.
            CloseSession(static_cast<int>(i));
            SelectActiveSession();
            return;
        }
}

void CKavrelApp::OnFileManager()
{
    CFileManagerDlg dialog;
    dialog.DoModal();
    // The dialog may have closed files, so the session to return to is looked up only now.
    if (m_activeIndex < 0 || m_sessions.empty())
        m_activeIndex = -1;
    else if (CFileSession* s = GetActiveSession())
        s->ActivateSSView();
}

// ------------------------------------------------------------------------------------------------ font

void CKavrelApp::OnSpreadsheetFont()
{
    // The dialog works on a copy and starts from the current font; Cancel leaves m_ssFont and the
    // colour unchanged.
    LOGFONT font = m_ssFont;
    CFontDialog dialog(&font, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT);
    dialog.m_cf.rgbColors = m_ssFontColor;
    if (dialog.DoModal() != IDOK) return;
    dialog.GetCurrentFont(&m_ssFont);
    m_ssFontColor = dialog.GetColor();
    // The font is shared by all files, so each spreadsheet is redrawn; sessions without a
    // spreadsheet document are skipped.
    for (CFileSession* s : m_sessions)
        if (CDocument* doc = s->GetSSDocument()) doc->UpdateAllViews(nullptr);
    SaveSpreadsheetFont();
}

void CKavrelApp::LoadSpreadsheetFont()
{
    std::vector<std::uint8_t> bytes;
    // The font is stored as the raw bytes of LOGFONT, so a value of another size is ignored and
    // the present font stays. The last character of the face name is set to zero because stored
    // bytes need not end the string.
    if (GetProfileBinary("", "SS_Font", bytes) && bytes.size() == sizeof(LOGFONT)) {
        std::memcpy(&m_ssFont, bytes.data(), sizeof(LOGFONT));
        m_ssFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    }
    bytes.clear();
    // Read independently of the font: either value can be missing without affecting the other.
    if (GetProfileBinary("", "SS_Font_Color", bytes) && bytes.size() == sizeof(COLORREF))
        std::memcpy(&m_ssFontColor, bytes.data(), sizeof(COLORREF));
}

void CKavrelApp::SaveSpreadsheetFont()
{
    // Whatever changes the size of LOGFONT makes fonts saved earlier unreadable to
    // LoadSpreadsheetFont.
    WriteProfileBinary("", "SS_Font", &m_ssFont, sizeof(LOGFONT));
    WriteProfileBinary("", "SS_Font_Color", &m_ssFontColor, sizeof(COLORREF));
}

// ------------------------------------------------------------------------------------------------ help, exit

void CKavrelApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void CKavrelApp::OnAppExit()
{
    // Leaving by the menu sends the same message as closing the window, so both take the same path
    // through the frame.
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}
