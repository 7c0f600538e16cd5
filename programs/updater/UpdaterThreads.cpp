/*
 * Runs the updater's slow work and reports its outcome to the dialog as command messages.
 * UpdateCheckThread reads the recorded state, has the CFtp object look for newer archives and ends
 * a successful check with "OK-DOWNLOAD". DownloadInstallThread has a CFtp object download its
 * updates and installs them one at a time; RecordUpdate stores what was installed and removes the
 * downloads. The threads test the abort flag between steps, and an abort seen there ends them
 * without a closing command.
 */
#include "UpdaterThreads.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "ArchiveNames.h"
#include "Ftp.h"
#include "UpdateInstaller.h"
#include "UpdateLog.h"
#include "UpdaterMessages.h"
#include "UpdaterRegistry.h"
#include "kv/sys/clock.h"
#include "kv/sys/folders.h"

namespace {
// Only pointers travel in the message. Callers pass the c_str() of local strings, which relies on
// SendMessage returning after the dialog has handled the text. Without an argument, lParam is 0.
LRESULT sendCommand(HWND dialog, const char* command, const char* argument = nullptr)
{
    return SendMessage(dialog, UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>(command),
                       reinterpret_cast<LPARAM>(argument));
}
}  // namespace

void UpdateCheckThread(const CUpdaterThreadParams& p)
{
    if (!p.registry->IsOpen()) {
        sendCommand(p.dialog, "NO-ADMIN-PRIVS");
        return;
    }
    // A failed read leaves these values alone, so without a build date the search starts from
    // 19940101, and without a last file the name stays empty.
    std::string lastFilename, builtDay = "19940101";
    p.registry->GetLastFilename(lastFilename);
    std::int64_t lastTime = 0;
    const bool haveTime = p.registry->GetLastUpdateTime(lastTime) != 0;
    p.registry->GetBuiltDate(builtDay);

    CServerSettings server;
    bool found = CServerSettings::Load(KVJoinPath(p.programFolder, CServerSettings::kFileName), server);
    if (found) {
        p.ftp->SetServer(server);
        found = haveTime ? p.ftp->FindUpdates(builtDay, LocalDay(lastTime), *p.abort, lastFilename)
                         : p.ftp->FindUpdates(builtDay, *p.abort, lastFilename);
    }
    if (p.abort->load()) return;
    if (!found) {
        sendCommand(p.dialog, "ERROR", "Update: Could not find updates");
        sendCommand(p.dialog, "SET-MESSAGE", "Server error: could not find any updates");
        return;
    }
    if (p.ftp->GetUpdateCount() == 0) {
        sendCommand(p.dialog, "NO-UPDATE-FOUND");
        return;
    }
    // Posted rather than sent, so the thread can end without waiting for the dialog. That works
    // because the command is a string literal, which outlives the thread.
    PostMessage(p.dialog, UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>("OK-DOWNLOAD"), 0);
}

void DownloadInstallThread(const CUpdaterThreadParams& p)
{
    if (p.abort->load()) return;
    std::string error;
    if (!p.ftp->DownloadUpdates(*p.abort, error)) {
        sendCommand(p.dialog, "DOWNLOAD-FAILED", error.c_str());
        return;
    }
    if (p.abort->load()) return;

    std::vector<std::string> names;
    p.ftp->GetUpdateNames(names);
    const int n = static_cast<int>(names.size());
    std::string lastInstalled;
    bool failed = false;
    int i = 0;
    for (; i < n && !p.abort->load(); ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        UpdateLog("Unzipping " + name);
        char text[96];
        std::snprintf(text, sizeof text, "Installing update %d out of %d...", i + 1, n);
        SendMessage(p.dialog, UM_UPDATER_TEXT, 0, reinterpret_cast<LPARAM>(text));
        bool ok = false;
        try {
            ok = p.installer->Open(name) && p.installer->ExtractAll(*p.abort);
        } catch (const CZipException& e) {
            UpdateLog("Zip Error: " + e.GetErrorDescription());
            ok = false;
        }
        // Reached after a CZipException too, so the installer is closed before the next archive is
        // opened.
        p.installer->Close();
        UpdateLog(ok ? "Unzipped " + name + " successfully" : name + " failed to unzip");
        Sleep(p.installPauseMs);
        if (!ok) {
            failed = true;
            break;
        }
        lastInstalled = name;
    }
    // A failed archive outranks an abort: when both happen, "FAILED-UNZIP" is still sent. An abort
    // alone, even one raised during the last archive, sends no command.
    const bool aborted = p.abort->load() && !failed;
    if (!aborted) {
        if (!lastInstalled.empty()) UpdateLog("Last file installed - " + lastInstalled);
        if (!failed)
            sendCommand(p.dialog, "DONE-INSTALL", lastInstalled.c_str());
        else
            sendCommand(p.dialog, "FAILED-UNZIP", kFailedUnzipText);
    } else {
        UpdateLog("Aborted installation");
    }
}

void RecordUpdate(CUpdaterRegistry& registry, const CFtp& ftp, const std::string& lastInstalled,
                  const std::string& programFolder)
{
    UpdateLog("Installation complete; updating registry");
    std::vector<std::string> names;
    ftp.GetUpdateNames(names);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // Taking back() as the newest archive relies on the names being in ascending order.
    registry.SetLastUpdateTime(names.empty() ? now : UpdateTimeFromName(names.back(), now));
    registry.SetLastFilename(lastInstalled);
    UpdateLog("Registry updated");
    for (const auto& name : names) {
        // For "kavrel-20240101-001.zip" this removes that file and "kavrel-20240101-001.zip.sig".
        // A file that cannot be deleted is logged, and the rest are still tried.
        for (const std::string& file : {name, name + ".sig"}) {
            const std::string path = KVJoinPath(programFolder, file);
            UpdateLog((::unlink(path.c_str()) == 0 ? "Deleted " : "Couldn't delete ") + file);
        }
    }
}
