/*
 * Keeps the current application object and carries it from command line to exit. The constructor
 * publishes itself through g_app and derives the names that select the settings store;
 * ParseCommandLine then sorts the arguments into switches and a file name. The profile methods and
 * the recent file list share m_profile, so SetRegistryKey, which replaces it, has to come before
 * LoadStdProfileSettings. Run alternates between pumping messages, idle work and sleeping until
 * Quit is called or the main window is gone.
 */
#include <QApplication>
#include <QEventLoop>

#include <filesystem>

#include "kv/sys/folders.h"
#include "kv/ui/app.h"
#include "kv/ui/automation.h"
#include "ui_private.h"

namespace {
// Not owned: the latest CWinApp constructed, or null before the first and after that object is
// destroyed.
CWinApp* g_app = nullptr;
}

CCommandLineInfo::~CCommandLineInfo() = default;

void CCommandLineInfo::ParseParam(const std::string& param, BOOL isFlag, BOOL)
{
    if (isFlag) {
        m_switches.push_back(param);
        // The order of arguments does not matter: "-p a.txt" keeps FilePrint because only FileNew
        // becomes FileOpen, and "a.txt -p" goes to FileOpen first and is then overwritten here.
        if (param == "p") m_nShellCommand = FilePrint;
        if (KVSameTextNoCase(param, "Embedding")) m_bRunEmbedded = TRUE;
        if (KVSameTextNoCase(param, "Automation")) m_bRunAutomated = TRUE;
        if (m_bRunEmbedded || m_bRunAutomated) m_bShowSplash = FALSE;
        return;
    }
    // Only the first plain argument becomes the document; later ones are dropped.
    if (m_strFileName.empty()) {
        m_strFileName = param;
        if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    }
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

// Qt's application object is made later, from the real command line (AfxWinMain), or by the first window.
CWinApp::CWinApp(const std::string& appName)
{
    g_app = this;
    // The order counts: the executable's name is the fallback for the application name, which in
    // turn names the profile opened last.
    m_pszExeName = KVFileNameOf(KVProgramPath());
    m_pszHelpFilePath = KVProgramPath() + ".hlp";
    m_pszAppName = appName.empty() ? m_pszExeName : appName;
    m_pszProfileName = m_pszAppName;
    m_profile = CProfileStore::ForUser({}, m_pszProfileName);
}

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        const std::string& a = m_arguments[i];
        // "-x" is a switch; "/x" too, unless it names a file (paths here begin with a slash).
        std::error_code ec;
        // "/p" becomes the switch "p" unless a file /p exists, "/home/a.txt" is a file because of
        // its second slash, and a lone "-" is passed on as a file name. The error code keeps
        // exists() from throwing.
        const bool flag = a.size() > 1 && (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == std::string::npos &&
                                                           !std::filesystem::exists(a, ec)));
        info.ParseParam(flag ? a.substr(1) : a, flag, i + 1 == m_arguments.size());
    }
}

void CWinApp::SetRegistryKey(const std::string& company)
{
    m_pszRegistryKey = company;
    m_profile = CProfileStore::ForUser(company, m_pszProfileName);
}

void CWinApp::LoadStdProfileSettings(UINT maxMru)
{
    m_recent = std::make_unique<CRecentFileList>("Recent File List", static_cast<int>(maxMru));
    m_recent->ReadList(m_profile);
    m_pRecentFileList = m_recent.get();
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry, const std::string& def)
{
    return m_profile.GetProfileString(section, entry, def);
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    return m_profile.WriteProfileString(section, entry, value);
}

UINT CWinApp::GetProfileInt(const std::string& section, const std::string& entry, int def)
{
    // A stored negative number wraps in the cast: -1 comes back as 4294967295.
    return static_cast<UINT>(m_profile.GetProfileInt(section, entry, def));
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    return m_profile.WriteProfileInt(section, entry, value);
}

BOOL CWinApp::GetProfileBinary(const std::string& section, const std::string& entry, std::vector<std::uint8_t>& bytes)
{
    return m_profile.GetProfileBinary(section, entry, bytes);
}

BOOL CWinApp::WriteProfileBinary(const std::string& section, const std::string& entry, const void* data, UINT size)
{
    return m_profile.WriteProfileBinary(section, entry, data, size);
}

void CWinApp::AddToRecentFileList(const std::string& path)
{
    if (!m_pRecentFileList) return;
    m_pRecentFileList->Add(path);
    m_pRecentFileList->WriteList(m_profile);
}

BOOL CWinApp::OnIdle(long)
{
    if (m_pMainWnd) m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    // The pointer is tested again because a handler reached by the first call may have closed the
    // window.
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    return FALSE;
}

void CWinApp::Quit(int code)
{
    // Only sets a flag; Run sees it once the current handler returns. Run clears it on entry, so a
    // Quit before Run has no effect.
    m_quit = true;
    m_exitCode = code;
}

int CWinApp::Run()
{
    m_quit = false;
    bool idleDue = true;
    while (!m_quit && m_pMainWnd && m_pMainWnd->GetSafeHwnd()) {
        KVPumpMessages();
        // Pumping may have closed the window; without this second test the loop could go to sleep
        // with nothing left to wake it.
        if (m_quit || !m_pMainWnd || !m_pMainWnd->GetSafeHwnd()) break;
        if (idleDue) {
            // The queue is empty: the idle work runs once (as long as it asks for more), and what it queued (a
            // repaint of what changed) is handled before the loop sleeps.
            idleDue = false;
            for (long count = 0; OnIdle(count) && !m_quit; ++count) KVPumpMessages();
            continue;
        }
        // Sleep until an event, a timer or a posted message arrives; no time-out, so an idle program does no work.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        idleDue = true;
    }
    // ExitInstance runs however the loop ended, but its result counts only when Quit was not
    // called.
    const int r = ExitInstance();
    return m_quit ? m_exitCode : r;
}

// Counts nested requests: the codes 1, 1, -1, -1 show the cursor at the first and remove it at the
// last. A surplus -1 and a code of 0 change nothing.
void CWinApp::DoWaitCursor(int code)
{
    if (code > 0) {
        if (m_wait++ == 0) BeginWaitCursor();
    } else if (code < 0 && m_wait > 0) {
        if (--m_wait == 0) EndWaitCursor();
    }
}
