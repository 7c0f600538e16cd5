/*
 * Starts programs from a Windows-style request. ShellExecuteEx checks the verb, has resolve find
 * the executable, splits the parameters into arguments and runs CProcess::Start; ShellExecute
 * fills in the same structure and returns its hInstApp. The CProcess outlives the call, held
 * either by a ProcessHandle for the caller or by a detached thread that waits for the end.
 */
#include "kv/sys/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <strings.h>
#include <thread>

#include "kv/sys/access.h"
#include "kv/sys/error.h"
#include "kv/sys/folders.h"

namespace {

class ProcessHandle : public KVWaitable {
public:
    explicit ProcessHandle(std::unique_ptr<CProcess> p) : m_process(std::move(p)) { }
    DWORD Wait(DWORD ms) override { return m_process->Wait(ms); }
    DWORD ExitCode() override
    {
        // IsRunning collects the exit status if the process has ended, so it has to be asked
        // before ExitCode.
        if (m_process->IsRunning()) return STILL_ACTIVE;
        return static_cast<DWORD>(m_process->ExitCode());
    }
    bool IsThread() const override { return false; }

private:
    std::unique_ptr<CProcess> m_process;
};

std::string currentFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

bool isExecutableFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && KVCanAccess(path, KV_ACCESS_EXECUTE);
}

bool endsWithExe(const std::string& name)
{
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

// The absolute path of the file to start, or empty (errno-style code in error).
std::string resolve(const std::string& file, const std::string& directory, DWORD& error)
{
    std::string path = file;
    if (path.empty() || path[0] != '/') {
        // With the current folder /opt, the directory tools and the file run give /opt/tools/run.
        const std::string base = directory.empty()     ? currentFolder()
                                 : directory[0] == '/' ? directory
                                                       : KVJoinPath(currentFolder(), directory);
        path = KVJoinPath(base, file);
    }
    // The ending goes only when the full name cannot be run and the shorter one can; otherwise the
    // name is kept and the checks below choose the error.
    if (!isExecutableFile(path) && endsWithExe(path) && isExecutableFile(path.substr(0, path.size() - 4)))
        path.resize(path.size() - 4);
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        error = ENOENT;
        return {};
    }
    if (!S_ISREG(st.st_mode) || !KVCanAccess(path, KV_ACCESS_EXECUTE)) {
        error = EACCES;
        return {};
    }
    return path;
}

}  // namespace

std::vector<std::string> KVSplitCommandLine(const std::string& line)
{
    std::vector<std::string> out;
    std::string current;
    // inWord is kept apart from current so that an empty pair of quotes still yields an argument:
    // a "b c" "" gives a, then b c, then an empty one.
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Only a backslash right before a quote is special; others, as in C:\dir, are kept.
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
            current += '"';
            inWord = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) out.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    // An unclosed quote runs to the end of the line, and its text is still returned.
    if (inWord) out.push_back(current);
    return out;
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info)
{
    if (!info || !info->lpFile) {
        SetLastError(EINVAL);
        return FALSE;
    }
    // Cleared before the verb and file checks, so the caller finds no old handle after they
    // refuse.
    info->hProcess = nullptr;
    const std::string verb = info->lpVerb ? info->lpVerb : "";
    if (!verb.empty() && verb != "open" && verb != "runas") {
        KVSetLastErrorText(EINVAL, "\"" + verb + "\" is not a way to start a program (open or runas).");
        info->hInstApp = 31;
        return FALSE;
    }
    DWORD error = 0;
    const std::string directory = info->lpDirectory ? info->lpDirectory : "";
    const std::string path = resolve(info->lpFile, directory, error);
    if (path.empty()) {
        SetLastError(error);
        info->hInstApp = error == ENOENT ? 2 : 5;
        return FALSE;
    }
    auto process = std::make_unique<CProcess>();
    // The path holds a slash, so Start uses it without a search; when Start fails it has already
    // set the last error.
    if (!process->Start(path, KVSplitCommandLine(info->lpParameters ? info->lpParameters : ""), directory)) {
        info->hInstApp = 5;
        return FALSE;
    }
    info->hInstApp = 42;
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
        info->hProcess = KVMakeHandle(new ProcessHandle(std::move(process)));
    } else {
        // Nobody waits on it: the layer reaps it when it ends.
        std::thread([p = std::shared_ptr<CProcess>(std::move(process))] { p->Wait(INFINITE); }).detach();
    }
    return TRUE;
}

std::intptr_t ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                           const char* directory, int show)
{
    SHELLEXECUTEINFO info;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteEx(&info);
    // With no file name ShellExecuteEx leaves hInstApp at 0, which is not above 32 and so still
    // reads as failure.
    return info.hInstApp;
}
