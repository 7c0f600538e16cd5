// The companion programs (the map viewer, the XYZ file utility, the Updater), started as processes of their own
// without a wait, and the help's start page.
#include <unistd.h>

#include <filesystem>

#include "MainFrm.h"
#include "kv/app/KavrelApp.h"
#include "kv/prompt.h"
#include "kv/sys/file_dialog.h"
#include "kv/sys/shell.h"
#include "kv/ui/help.h"

namespace {
// Started by absolute path as a child, no shell, no arguments, no wait.
bool start(const std::string& path)
{
    SHELLEXECUTEINFO info;
    info.lpVerb = "open";
    info.lpFile = path.c_str();
    info.hwnd = AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr;
    return ShellExecuteEx(&info) != FALSE;
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return {};
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
}  // namespace

void CKavrelApp::BrowseForProgram(std::string& path)
{
    KVFileDialogRequest request;
    request.open = true;
    request.owner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    request.title = "Executable file";
    request.filter = "Executable Files (*.exe)|*.exe||";
    const auto slash = path.find_last_of('/');
    request.fileName = slash == std::string::npos ? std::string("*.exe") : path.substr(slash + 1);
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP;
    if (KVRunFileDialog(request) && !request.paths.empty()) path = request.paths.front();
}

void CKavrelApp::StartCompanionProgram(const std::string& name)
{
    std::string path = GetProfileString("ExeLocs", name);
    if (path.empty()) path = joined(m_programFolder, name);
    if (path.empty() || ::access(path.c_str(), R_OK) != 0) {
        if (AfxMessageBox("Cannot locate " + name + ".exe \nWould you like to browse for it!",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        BrowseForProgram(path);
    }
    WriteProfileString("ExeLocs", name, path);
    start(path);  // a failed start says nothing
}

void CKavrelApp::OnMapCalibration()
{
    StartCompanionProgram("ZQGeoMap");
}

void CKavrelApp::OnXyzFileUtilities()
{
    StartCompanionProgram("XyzConvert");
}

void CKavrelApp::OnKavrelHelp()
{
    // The help is the installed folder of pages; its start page is opened when it is there.
    std::error_code ec;
    if (m_pszHelpFilePath.empty() || !std::filesystem::exists(joined(m_pszHelpFilePath, "what_is_kavrel.htm"), ec))
        return;
    HtmlHelp(nullptr, (m_pszHelpFilePath + "::/html/what_is_kavrel.htm").c_str(), HH_DISPLAY_TOPIC, 0);
}

void CKavrelApp::OnCheckForUpdates()
{
    CloseAllSessions();
    if (!start(joined(m_programFolder, "Updater"))) return;  // the program stays, without files
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->SendMessage(WM_CLOSE);
}
