#pragma once
// The application object of Kavrel. It owns the list of open sessions and the index of the active one, runs the
// start-up, and keeps the state the view libraries share with the program: their documents take the active
// session from here, the spreadsheet reads its font, a view about to be reopened leaves its frame placement and
// the channels to show again. The views reach it through the view host the object registers while it lives
// (kv/ui/view_host.h); the program itself is AfxGetApp() cast to this class (KavrelApp()).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kv/export.h"
#include "kv/ui/app.h"
#include "kv/ui/gdi.h"
#include "kv/ui/view_host.h"
#include "kv/ui/wnd.h"

class CFileSession;
class CMainFrame;

// One group of the Processing menu: its id and the codes of its items, in their order.
struct KVProcessingGroup {
    std::int32_t id = 0;
    std::vector<std::int32_t> items;
};

class KV_EXPORT CKavrelApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
public:
    CKavrelApp();
    // Destroys every session still listed, in list order.
    ~CKavrelApp() override;

    BOOL InitInstance() override;

    // ---- the state shared with the view libraries
    std::vector<CFileSession*>& GetSessionList() { return m_sessions; }
    int GetActiveIndex() const { return m_activeIndex; }
    void SetActiveIndex(int index) { m_activeIndex = index; }
    // The active session, or null when none is active.
    CFileSession* GetActiveSession() const
    {
        return m_activeIndex >= 0 && m_activeIndex < static_cast<int>(m_sessions.size())
                   ? m_sessions[static_cast<std::size_t>(m_activeIndex)]
                   : nullptr;
    }
    LOGFONT& GetSpreadsheetFont() { return m_ssFont; }
    COLORREF& GetSpreadsheetFontColor() { return m_ssFontColor; }
    const std::string& GetVersionText() const { return m_version; }
    const std::string& GetRegistryKeyPath() const { return m_registryKeyPath; }
    const std::string& GetProgramFolder() const { return m_programFolder; }
    // The help file path (the program path with the extension ".chm"; the import library reads it).
    const std::string& GetHelpFilePath() const { return m_pszHelpFilePath; }
    std::vector<int>& GetReloadChannels() { return m_reloadChannels; }
    KVGridChannelPreset& GridChannelPreset() { return m_gridPreset; }
    int& ReloadGridDataChannel() { return m_gridPreset.data; }
    int& ReloadGridXChannel() { return m_gridPreset.x; }
    int& ReloadGridYChannel() { return m_gridPreset.y; }
    int& ReloadLine() { return m_reloadLine; }
    // Keeps what the file reopened next shows again (the views' and the line commands' rewrites).
    void RequestReopen(const KVReopenState& state)
    {
        m_reloadLine = state.line;
        m_reloadChannels = state.plotterChannels;
        m_gridPreset = state.grid;
    }
    WINDOWPLACEMENT& SpreadsheetPlacement() { return m_ssPlacement; }
    WINDOWPLACEMENT& PlotterPlacement() { return m_plotPlacement; }
    WINDOWPLACEMENT& GridPlacement() { return m_gridPlacement; }
    std::vector<KVProcessingGroup>& GetProcessingGroups() { return m_groups; }

    // ---- the Processing menu's group table (ProcessingMenu.cpp)
    // Appends the group with its items (groups 0 to 4 have items; any other id none).
    void AddProcessingGroup(int id);
    int GetProcessingGroupCount() const;
    // The id of the group record at index; -1 when out of range.
    int GetProcessingGroupId(int index) const;
    // The item count of the first record with the id; 0 when none has it.
    int GetProcessingGroupItemCount(int id) const;
    // An item code of the record at index; -1 when either index is out of range.
    int GetProcessingGroupItem(int index, int item) const;
    // The popup title of a group id; empty for ids without one.
    std::string GetProcessingGroupTitle(int id) const;

    // ---- session list and file commands
    // Opens a survey file (mode OSM_OPEN, or OSM_IMPORT to run the import library); nonzero on success.
    int OpenSurveyFile(int mode, HWND owner, std::string name, int readOnly);
    void OnFileOpen();
    void OnFileImport();
    void OnOpenRecentFile(UINT id);
    void ReopenFile(const std::string& name, long location);
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();
    void CloseSession(int index);
    void CloseAllSessions();
    void SelectActiveSession();
    void ShowSessionViews(int index);
    void CloseSessionOfFile(const std::string& path);
    void OnFileManager();
    void OnSpreadsheetFont();
    void LoadSpreadsheetFont();
    void SaveSpreadsheetFont();
    void OnAppAbout();
    void OnAppExit();
    void OnUpdateFileSave(CCmdUI* ui);
    void OnUpdateFileSaveAs(CCmdUI* ui);
    void OnUpdateFileImport(CCmdUI* ui);

    // ---- companion programs and help
    // Finds (the "ExeLocs" entry, else the program folder), confirms (asking to browse when it is missing),
    // records and starts a companion program.
    void StartCompanionProgram(const std::string& name);
    // The open-file dialog for a program file; Cancel leaves the path as it was.
    void BrowseForProgram(std::string& path);
    void OnMapCalibration();
    void OnXyzFileUtilities();
    void OnKavrelHelp();
    void OnCheckForUpdates();

    // ---- pending updates: the files an update left in the program folder's pending-update folder
    // The folder (program folder + the Updater's folder name, with a trailing separator).
    std::string PendingUpdateFolder() const;
    bool HasPendingUpdates() const;
    // Copies every pending file over the program folder and deletes it; true when all were installed.
    bool InstallPendingUpdates();
    // The installer role ("-copy"): installs and leaves its answer in the shared memory for the waiting role.
    void RunUpdateInstallerRole();
    // The normal role: with pending files, starts this program with "-copy" and waits; true when start-up goes on.
    bool InstallPendingUpdatesFirst();
    // The shared memory of the two roles: the user's own ("Global\Kavrel" with the user id), 256 bytes.
    static std::string UpdateMemoryName();
    static constexpr std::size_t kUpdateMemorySize = 256;
    // The access of the shared memory: the owner only, both roles running as the same user. 1 when given.
    static int BuildUpdateSecurityDescriptor(unsigned& mode);
    // Tests may set the program folder the roles work in.
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }

    // ---- start-up
    // The first-run folder: set only while the first start's open dialog is to be shown in its "Examples".
    std::string m_firstRunFolder;
    std::string m_importResult;
    // How long start-up pauses before it opens the first file (tests shorten it).
    unsigned m_startPauseMs = 1750;
    // Started for automation: no window, no splash, no file; runs until SIGTERM or SIGINT.
    bool IsAutomation() const { return m_automation; }

    CMainFrame* MainFrame() const;
    std::string m_pszHelpFilePath;

protected:
    // A session whose file was opened joins the list as the active one: its spreadsheet is shown, its file goes
    // first in the recent files and is the last path.
    void addSession(std::unique_ptr<CFileSession> session, const std::string& name);
    // After an open of the survey file name: why the file was refused, or what is wrong with the data of the
    // file that opened; nothing for a sound file or a failure already shown.
    static void tellSurveyDamage(const CFileSession& session, const std::string& name, bool opened);
    // Builds the Processing menu's group table (the groups of the tool commands).
    void buildProcessingGroups();

private:
    std::vector<CFileSession*> m_sessions;
    int m_activeIndex = -1;
    LOGFONT m_ssFont;
    COLORREF m_ssFontColor = 0;
    std::string m_version = "2.2.0.0";
    std::string m_registryKeyPath = "SOFTWARE\\Zolvar Quentis\\Kavrel";
    std::string m_programFolder;
    std::vector<int> m_reloadChannels;
    KVGridChannelPreset m_gridPreset;
    int m_reloadLine = -1;
    WINDOWPLACEMENT m_ssPlacement{}, m_plotPlacement{}, m_gridPlacement{};
    std::vector<KVProcessingGroup> m_groups;
    bool m_automation = false;
    // What the view libraries see of this object, registered from construction to destruction.
    std::unique_ptr<CViewHost> m_viewHost;
};

// The running program's application object (null when none exists).
inline CKavrelApp* KavrelApp()
{
    return dynamic_cast<CKavrelApp*>(AfxGetApp());
}

// The system message font, as the spreadsheet starts with it.
KV_EXPORT LOGFONT KVMessageFont();
