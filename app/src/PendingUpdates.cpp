// Pending updates: the Updater leaves the files it cannot replace while it runs in a folder of the program
// folder; at the next start the program installs them before anything else is loaded. The program file has two
// roles: the installer ("-copy"), which moves the files and reports through a small shared memory, and the normal
// role, which starts the installer as a child and waits for its answer.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "PendingUpdates.h"
#include "kv/app/KavrelApp.h"
#include "kv/prompt.h"
#include "kv/sys/copy.h"
#include "kv/sys/process.h"
#include "kv/sys/shared_memory.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kRunProduct = "runproduct";

std::vector<fs::path> pendingFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::error_code kind;
        if (!e.is_directory(kind)) files.push_back(e.path());
    }
    return files;
}

// Copies from over to, whole or not at all: the copy is written beside the target and renamed over it.
bool installOne(const fs::path& from, const fs::path& to)
{
    return KVCopyFile(from.string(), to.string());
}
}  // namespace

std::string CKavrelApp::PendingUpdateFolder() const
{
    std::string folder = m_programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + kPendingUpdateFolder + "/";
}

std::string CKavrelApp::UpdateMemoryName()
{
    return "Global\\Kavrel." + std::to_string(::geteuid());
}

int CKavrelApp::BuildUpdateSecurityDescriptor(unsigned& mode)
{
    mode = 0600;
    return 1;
}

bool CKavrelApp::HasPendingUpdates() const
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(PendingUpdateFolder(), ec)) {
        std::error_code kind;
        if (!e.is_directory(kind)) return true;
    }
    return false;
}

bool CKavrelApp::InstallPendingUpdates()
{
    bool all = true;
    const fs::path target(m_programFolder);
    for (const fs::path& file : pendingFiles(PendingUpdateFolder())) {
        if (installOne(file, target / file.filename())) {
            std::error_code ec;
            fs::remove(file, ec);  // a file that stays is copied again at the next start
            continue;
        }
        MessageBox(nullptr,
                   "Could not install file " + file.string() + "\nPlease move this file to the BIN directory manually",
                   "Installation of updates failed", MB_OK | MB_ICONERROR);
        all = false;
    }
    return all;
}

void CKavrelApp::RunUpdateInstallerRole()
{
    unsigned mode = 0;
    // The answer outlives this process: the waiting role reads it after the installer ended, then removes it.
    // Started with nothing to install (by hand), it leaves nothing behind.
    const bool pending = HasPendingUpdates();
    // Never destroyed while it holds the answer, and kept where the process can still reach it.
    static CSharedMemory* volatile memory = nullptr;
    memory = new CSharedMemory;
    const bool made = BuildUpdateSecurityDescriptor(mode) && memory->Create(UpdateMemoryName(), kUpdateMemorySize);
    const bool installed = InstallPendingUpdates();
    if (made && installed) std::memcpy(memory->Data(), kRunProduct, std::strlen(kRunProduct));
    if (!made || !pending) {
        delete memory;
        memory = nullptr;
    }
}

bool CKavrelApp::InstallPendingUpdatesFirst()
{
    if (!HasPendingUpdates()) return true;
    const std::string system = CSharedMemory::SystemName(UpdateMemoryName());
    // A segment a crashed installer left must not answer for this one.
    ::shm_unlink(system.c_str());
    const std::string folder = PendingUpdateFolder();
    const std::string failed = "The updates waiting in " + folder +
                               " could not be installed: their installer did not start.";
    CProcess installer;
    if (!installer.Start(m_programFolder + (m_programFolder.empty() || m_programFolder.back() == '/' ? "" : "/") +
                             "Kavrel",
                         {"-copy"})) {
        AfxMessageBox(failed, MB_OK | MB_ICONERROR);
        return false;
    }
    CSharedMemory answer;
    for (;;) {
        if (!answer.IsOpen()) answer.Open(UpdateMemoryName(), kUpdateMemorySize, true);
        if (installer.Wait(answer.IsOpen() ? INFINITE : 20) != WAIT_TIMEOUT) break;
    }
    if (!answer.IsOpen()) answer.Open(UpdateMemoryName(), kUpdateMemorySize, true);
    ::shm_unlink(system.c_str());
    if (!answer.IsOpen()) {
        AfxMessageBox(failed, MB_OK | MB_ICONERROR);
        return false;
    }
    const char* text = static_cast<const char*>(answer.Data());
    return std::strncmp(text, kRunProduct, kUpdateMemorySize) == 0 && text[std::strlen(kRunProduct)] == '\0';
}
