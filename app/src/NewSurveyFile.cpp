/*
 * Completes the name chosen for a new survey file and refuses one that is empty or leads to the
 * open survey or its work copy. KVIsSameFile makes that comparison on the files themselves where
 * it can, and on the paths otherwise.
 */
#include "NewSurveyFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "kv/core/UAC.h"
#include "kv/prompt.h"
#include "kv/sys/file_dialog.h"

const char* const kNewSurveyFilter = "KVT File (*.kvt)|*.kvt| All Files (*.*)|*.*||";
const DWORD kNewSurveyBrowseFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;

std::string KVWithSurveyExtension(const std::string& path)
{
    if (path.empty()) return path;
    // Only the last part counts: "/data.v2/line" becomes "/data.v2/line.kvt", while "line.dat"
    // stays.
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.find('.') == std::string::npos ? path + ".kvt" : path;
}

std::string KVChosenSurveyName(const std::string& path)
{
    const std::string name = KVWithSurveyExtension(path);
    // The browser asked about the name as chosen; a file of the completed name is asked about here.
    if (name != path && !CUAC::ConfirmReplace(name)) return {};
    return name;
}

bool KVIsSameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) return false;
    struct stat sa {
    }, sb{};
    // stat follows symlinks, and device plus inode identify a file, so differently spelled paths
    // and hard links match.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // A new file often does not exist yet; weakly_canonical resolves the part of the path that
    // does.
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
    if (ea || eb) return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
    return ca == cb;
}

bool KVAcceptNewSurveyName(const std::string& newFile, const std::string& surveyPath, const std::string& workPath)
{
    // An empty surveyPath or workPath matches nothing and so refuses no name.
    if (!newFile.empty() && !KVIsSameFile(newFile, surveyPath) && !KVIsSameFile(newFile, workPath)) return true;
    AfxMessageBox("Please input a new KVT filename.");
    return false;
}
