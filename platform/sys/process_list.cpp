/*
 * Reads /proc to list running processes and offers Windows-style calls on top. nameOf finds the
 * name behind a pid, and KVListProcesses gathers these sorted by pid for KVIsProgramRunning and
 * EnumProcesses. OpenProcess gives a handle that holds just the pid, so GetModuleBaseName looks
 * the name up anew and fails when none is found.
 */
#include "kv/sys/process_list.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <strings.h>

#include "kv/sys/error.h"
#include "kv/sys/folders.h"

namespace {

bool isPid(const char* s)
{
    // Without this check an empty name would pass as a number, since the loop below would find no
    // wrong character.
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The executable's file name of a process; empty when it has gone.
std::string nameOf(DWORD pid)
{
    const std::string base = "/proc/" + std::to_string(pid);
    char target[4096];
    const ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, static_cast<std::size_t>(n));
        // A program whose file was replaced while it runs.
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        return KVFileNameOf(path);
    }
    // The exe link cannot be read for kernel threads or, without the rights, for other users'
    // processes; comm still gives a name, which Linux cuts to 15 characters for ordinary programs.
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class ProcessQuery : public KVWaitable {
public:
    explicit ProcessQuery(DWORD pid) : pid(pid) { }
    // Another program's process is not ours to wait for or to ask its exit code.
    DWORD Wait(DWORD) override { return WAIT_FAILED; }
    DWORD ExitCode() override { return STILL_ACTIVE; }
    bool IsThread() const override { return false; }
    DWORD pid;
};

}  // namespace

std::vector<KVProcessEntry> KVListProcesses()
{
    std::vector<KVProcessEntry> out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (!isPid(e->d_name)) continue;
        KVProcessEntry p;
        p.pid = static_cast<DWORD>(std::strtoul(e->d_name, nullptr, 10));
        p.name = nameOf(p.pid);
        // A process can end between the directory read and the name lookup.
        if (!p.name.empty()) out.push_back(std::move(p));
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const KVProcessEntry& a, const KVProcessEntry& b) { return a.pid < b.pid; });
    return out;
}

bool KVIsProgramRunning(const std::string& name)
{
    std::string wanted = name;
    // Tool.exe therefore finds a running program called tool; case is ignored in both the ending
    // and the name.
    if (wanted.size() > 4 && strcasecmp(wanted.c_str() + wanted.size() - 4, ".exe") == 0)
        wanted.resize(wanted.size() - 4);
    for (const KVProcessEntry& p : KVListProcesses())
        if (strcasecmp(p.name.c_str(), wanted.c_str()) == 0) return true;
    return false;
}

BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* needed)
{
    if (!ids || !needed) {
        SetLastError(EINVAL);
        return FALSE;
    }
    const auto list = KVListProcesses();
    // Only whole ids fit: 10 bytes take two. The count given back through needed is the bytes
    // written, not the size of the full list.
    const std::size_t n = std::min<std::size_t>(list.size(), bytes / sizeof(DWORD));
    for (std::size_t i = 0; i < n; ++i) ids[i] = list[i].pid;
    *needed = static_cast<DWORD>(n * sizeof(DWORD));
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD pid)
{
    if (nameOf(pid).empty()) {
        SetLastError(ESRCH);
        return nullptr;
    }
    return KVMakeHandle(new ProcessQuery(pid));
}

DWORD GetModuleBaseName(HANDLE process, HMODULE module, char* name, DWORD size)
{
    auto* q = dynamic_cast<ProcessQuery*>(KVHandleObject(process));
    if (!q || module || !name || size == 0) {
        SetLastError(EINVAL);
        return 0;
    }
    const std::string n = nameOf(q->pid);
    if (n.empty()) {
        SetLastError(ESRCH);
        return 0;
    }
    // Room is kept for the final zero: with size 5, kavrel becomes kavr and 4 is returned.
    const std::size_t len = std::min<std::size_t>(n.size(), size - 1);
    std::memcpy(name, n.data(), len);
    name[len] = '\0';
    return static_cast<DWORD>(len);
}
