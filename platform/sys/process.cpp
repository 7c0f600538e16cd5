/*
 * Starts a child process with posix_spawn and collects its exit status. Start records the pid, and
 * reap, the one place that calls waitpid, sets m_ended and the exit code for Wait and IsRunning.
 * An object can start another program only after the earlier one has been collected.
 */
#include "kv/sys/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "kv/sys/access.h"
#include "kv/sys/clock.h"
#include "kv/sys/error.h"
#include "kv/sys/folders.h"

extern char** environ;

CProcess::CProcess() = default;

CProcess::~CProcess() = default;

bool CProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder)
{
    if (m_pid > 0 && !m_ended) {
        SetLastError(EBUSY);
        return false;
    }
    m_pid = -1;
    m_exitCode = -1;
    m_ended = false;

    std::string path = program;
    bool searchPath = false;
    // A bare name is looked for in the program's own folder first, then on PATH; a name with a
    // slash is used as it stands.
    if (program.find('/') == std::string::npos) {
        const std::string local = KVJoinPath(KVProgramFolder(), program);
        if (KVCanAccess(local, KV_ACCESS_EXECUTE))
            path = local;
        else
            searchPath = true;
    }
    std::vector<std::string> argStore;
    argStore.reserve(arguments.size() + 1);
    argStore.push_back(path);
    argStore.insert(argStore.end(), arguments.begin(), arguments.end());
    // These pointers lead into argStore, so they are taken once it has stopped growing, and it has
    // to outlive the spawn call.
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = -1;
    const int rc = searchPath ? ::posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv.data(), environ)
                              : ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        SetLastError(static_cast<DWORD>(rc));
        return false;
    }
    m_pid = pid;
    return true;
}

bool CProcess::reap(bool block)
{
    if (m_ended) return true;
    if (m_pid <= 0) return false;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            SetLastError(static_cast<DWORD>(errno));
            // With nothing left to collect, the process counts as ended and the exit code stays
            // -1.
            m_ended = true;
            return true;
        }
        if (r == 0) return false;
        break;
    }
    m_ended = true;
    // A death by signal is reported as 128 plus the signal's number: SIGTERM, 15, gives 143.
    if (WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_exitCode = 128 + WTERMSIG(status);
    return true;
}

DWORD CProcess::Wait(DWORD milliseconds)
{
    if (m_pid <= 0) {
        SetLastError(ECHILD);
        return WAIT_FAILED;
    }
    if (milliseconds == INFINITE) {
        reap(true);
        return WAIT_OBJECT_0;
    }
    const std::uint64_t end = GetTickCount64() + milliseconds;
    // Polls with naps growing from 1 to 10 ms, cut to the time left; a timeout of 0 checks without
    // sleeping.
    DWORD nap = 1;
    for (;;) {
        if (reap(false)) return WAIT_OBJECT_0;
        const std::uint64_t now = GetTickCount64();
        if (now >= end) return WAIT_TIMEOUT;
        Sleep(static_cast<DWORD>(std::min<std::uint64_t>(nap, end - now)));
        if (nap < 10) ++nap;
    }
}

bool CProcess::IsRunning()
{
    return m_pid > 0 && !reap(false);
}

void CProcess::Terminate()
{
    // Once a process is reaped, the system may give its pid to another one, which must not be
    // signalled.
    if (m_pid > 0 && !m_ended) ::kill(m_pid, SIGTERM);
}
