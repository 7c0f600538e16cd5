/*
 * Works out which of the installed programs are running. The caller passes in a list of process
 * names, and the selection picks one folder, gathers its extensionless executables and keeps those
 * whose names are in that list. Matching goes by name alone, so where a process was started from
 * plays no part.
 */
#include "RunningApps.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ArchiveNames.h"
#include "UpdaterRegistry.h"
#include "kv/sys/folders.h"
#include "kv/sys/process_list.h"

namespace {
bool runs(const std::string& file, const std::vector<std::string>& running)
{
    return std::any_of(running.begin(), running.end(),
                       [&](const std::string& name) { return CompareNoCase(name, file) == 0; });
}
bool isRegularFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::vector<std::string> RunningExecutableNames()
{
    std::vector<std::string> names;
    for (const KVProcessEntry& process : KVListProcesses()) names.push_back(process.name);
    return names;
}

std::vector<std::string> ProgramFilesOf(const std::string& folder)
{
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The dot test also drops hidden files and libraries: "Kavrel" stays, ".lock" and
        // "libkv.so" go.
        if (name == "." || name == ".." || name.find('.') != std::string::npos) continue;
        const std::string path = KVJoinPath(folder, name);
        // Folders usually carry execute permission too, so X_OK alone would let them in.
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
        if (registry.GetProgramFolder(folder))
            candidates = ProgramFilesOf(folder);
        else
            candidates = {"Kavrel"};
    }
    std::vector<std::string> listed;
    for (const auto& file : candidates)
        if (file != "Updater" && runs(file, running)) listed.push_back(file);
    // Also reached when the candidate list is empty because the folder could not be opened; a main
    // program started elsewhere is still found by name.
    if (listed.empty() && runs("Kavrel", running)) listed.push_back("Kavrel");
    return listed;
}
