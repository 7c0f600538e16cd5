#pragma once
// The WORKER's two threads, the update check and the download and install, and the recording of an
// installed update. They talk to the dialog only through UM_UPDATER_COMMAND and UM_UPDATER_TEXT and stop at
// the abort flag.
#include <atomic>
#include <string>

#include "kv/message.h"

class CFtp;
class CUpdaterRegistry;
class CUpdateInstaller;

struct CUpdaterThreadParams {
    HWND dialog = nullptr;
    CFtp* ftp = nullptr;
    CUpdaterRegistry* registry = nullptr;
    CUpdateInstaller* installer = nullptr;
    std::atomic<bool>* abort = nullptr;
    std::string programFolder;
    unsigned installPauseMs = 100;  // after each archive installed
};

void UpdateCheckThread(const CUpdaterThreadParams& params);
void DownloadInstallThread(const CUpdaterThreadParams& params);
// Records the last update (its time from the newest archive's name, and the archive installed last), then
// deletes the downloaded archives and their signatures from the program folder.
void RecordUpdate(CUpdaterRegistry& registry, const CFtp& ftp, const std::string& lastInstalled,
                  const std::string& programFolder);

inline constexpr const char* kFailedUnzipText =
    "Couldn't install all updates. Please try again later\nor contact Zolvar Quentis support if the problem persists.";
