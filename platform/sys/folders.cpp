/*
 * Works out the user's and the program's folders, and splits and joins paths as plain text. The
 * environment comes first, then fixed places under the home folder. The Kavrel folders build on
 * the data home and are created on request through KVMakeFolders, which leaves the error code for
 * the caller.
 */
#include "kv/sys/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kv/sys/error.h"

namespace fs = std::filesystem;

namespace {
std::string absoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    // Unset, empty and relative values all come back empty, so callers need one test before they
    // fall back.
    return v && v[0] == '/' ? std::string(v) : std::string();
}
}  // namespace

std::string KVHomeFolder()
{
    std::string home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string KVDataHome()
{
    std::string d = absoluteEnv("XDG_DATA_HOME");
    return d.empty() ? KVHomeFolder() + "/.local/share" : d;
}

std::string KVConfigHome()
{
    std::string d = absoluteEnv("XDG_CONFIG_HOME");
    return d.empty() ? KVHomeFolder() + "/.config" : d;
}

bool KVMakeFolders(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // The folder's presence decides, not ec, so one that already exists counts as success.
    if (fs::is_directory(path)) return true;
    SetLastError(static_cast<DWORD>(ec ? ec.value() : ENOTDIR));
    return false;
}

static std::string made(const std::string& path, bool create)
{
    // Without create the path is returned unchecked and may not exist.
    if (create && !KVMakeFolders(path)) return {};
    return path;
}

std::string KVUserKavrelFolder(bool create)
{
    return made(KVDataHome() + "/Kavrel", create);
}

std::string KVUserKavrelTempFolder(bool create)
{
    return made(KVDataHome() + "/Kavrel/tmp", create);
}

std::string KVProgramPath()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string KVProgramFolder()
{
    // If the link cannot be read the path is empty, and KVFolderOf turns that into ".".
    return KVFolderOf(KVProgramPath());
}

std::string KVFolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // The root keeps its slash: "/etc" gives "/", where substr would give an empty string.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string KVFileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string KVJoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder adds no slash, otherwise the relative name "a.txt" would become "/a.txt" in
    // the root.
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}
