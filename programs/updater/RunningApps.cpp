#include "RunningApps.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ArchiveNames.h"
#include "UpdaterRegistry.h"
#include "kv/sys/folders.h"

namespace {
bool runs(const std::string& file, const std::vector<std::string>& running)
{
    return std::any_of(running.begin(), running.end(),
                       [&](const std::string& name) { return CompareNoCase(name, file) == 0; });
}
bool isRegularFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::vector<std::string> RunningExecutableNames()
{
    std::vector<std::string> names;
    DIR* proc = ::opendir("/proc");
    if (!proc) return names;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        char target[4096];
        const ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        std::string path(target, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        names.push_back(KVFileNameOf(path));
    }
    ::closedir(proc);
    return names;
}

std::vector<std::string> ProgramFilesOf(const std::string& folder)
{
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name.find('.') != std::string::npos) continue;
        const std::string path = KVJoinPath(folder, name);
        if (isRegularFile(path) && ::access(path.c_str(), X_OK) == 0) files.push_back(name);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> RunningApplications(CUpdaterRegistry& registry, const std::string& currentFolder,
                                             const std::vector<std::string>& running)
{
    std::vector<std::string> candidates;
    if (isRegularFile(KVJoinPath(currentFolder, "Kavrel"))) {
        candidates = ProgramFilesOf(currentFolder);
    } else {
        std::string folder;
        if (registry.GetProgramFolder(folder)) candidates = ProgramFilesOf(folder);
        else candidates = {"Kavrel"};
    }
    std::vector<std::string> listed;
    for (const auto& file : candidates)
        if (file != "Updater" && runs(file, running)) listed.push_back(file);
    if (listed.empty() && runs("Kavrel", running)) listed.push_back("Kavrel");
    return listed;
}
