#pragma once
// Helpers of the session and user-folder tests: an unprivileged child process, a scripted file-dialog service
// that can also tick the read-only box and pick a filter, and the files of a folder.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/sys/file_dialog.h"

// Runs body in a child process as the user "nobody" (as the current user when that is not the administrator) and
// returns the text it produced. Gives "cannot drop" when the change of user failed.
inline std::string RunAsUnprivileged(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        bool dropped = true;
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("nobody");
            dropped = pw && ::setgroups(0, nullptr) == 0 && ::setgid(pw->pw_gid) == 0 && ::setuid(pw->pw_uid) == 0;
        }
        out = dropped ? body() : "cannot drop";
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) out += " [child ended abnormally]";
    return out;
}

// Makes path belong to the user the child runs as.
inline void GiveToUnprivileged(const std::string& path)
{
    if (::geteuid() != 0) return;
    if (const passwd* pw = ::getpwnam("nobody")) ::chown(path.c_str(), pw->pw_uid, pw->pw_gid);
}

// A file-dialog service answering from a script: each step looks at the request and answers it (false: cancel).
class ScriptedFileDialogs : public KVFileDialogService {
public:
    using Step = std::function<bool(KVFileDialogRequest&)>;
    ScriptedFileDialogs() = default;
    bool Run(KVFileDialogRequest& request) override
    {
        seen.push_back(request);
        if (steps.empty()) return false;
        Step step = std::move(steps.front());
        steps.pop_front();
        return step(request);
    }
    std::deque<Step> steps;
    std::vector<KVFileDialogRequest> seen;  // every request as it came in
};

// Installs a scripted service for a scope.
class ScopedFileDialogs {
public:
    ScopedFileDialogs() : m_service(std::make_shared<ScriptedFileDialogs>())
    {
        m_previous = KVSetFileDialogService(m_service);
    }
    ~ScopedFileDialogs() { KVSetFileDialogService(m_previous); }
    ScriptedFileDialogs& operator*() { return *m_service; }
    ScriptedFileDialogs* operator->() { return m_service.get(); }

private:
    std::shared_ptr<ScriptedFileDialogs> m_service;
    std::shared_ptr<KVFileDialogService> m_previous;
};

// An answer step: choose path (with the read-only box and the filter as given).
inline ScriptedFileDialogs::Step Choose(std::string path, bool readOnly = false, int filterIndex = 0)
{
    return [=](KVFileDialogRequest& r) {
        r.paths = {path};
        r.readOnly = readOnly;
        if (filterIndex > 0) r.filterIndex = filterIndex;
        return true;
    };
}
inline ScriptedFileDialogs::Step Cancel()
{
    return [](KVFileDialogRequest&) {
        return false;
    };
}

// The names of the entries of a folder, hidden ones included, sorted; empty when the folder does not exist.
inline std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}
