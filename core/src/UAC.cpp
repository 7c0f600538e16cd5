/*
 * Finds out where the user may write and runs the Save As dialog until it yields a usable place.
 * GetUserAccess judges a path by the file itself if it exists and otherwise by its folder. Both
 * browse methods share one loop that relies on this answer, asks before replacing a file when the
 * flags demand it, and can suggest the user's own folder instead. No state is kept between calls.
 */
#include "kv/core/UAC.h"

#include <sys/stat.h>

#include <vector>

#include "kv/core/helpers.h"
#include "kv/prompt.h"
#include "kv/sys/access.h"
#include "kv/sys/file_dialog.h"
#include "kv/sys/folders.h"

namespace {

const char kNoPermission[] =
    "You don't have permission to save in this location.\nContact the administrator to obtain permission\n\n"
    "Would you like to save in your Personal folder instead?";

// Any failure of stat counts as missing, also when a folder on the way may not be searched. Links
// are followed, so a link to nothing does not exist.
bool exists(const std::string& path, bool folder)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) return false;
    return !folder || S_ISDIR(st.st_mode);
}

// An empty name stands for failure; the caller's folder is then emptied as well.
int folderResult(const std::string& made, std::string& folder)
{
    folder = made;
    return made.empty() ? 0 : 1;
}

// The browse loop of both Save As browsers: the dialog comes back until the user cancels or picks a place that
// may be written (and, with OFN_OVERWRITEPROMPT, agrees to replace a file that is there).
int browse(DWORD flags, const std::string& filter, std::string& path, const std::string& initialName,
           std::string* extension)
{
    KVFileDialogRequest request;
    request.open = false;
    request.title = "Save As";
    request.filter = filter;
    request.flags = flags;
    request.fileName = initialName;
    path.clear();
    for (;;) {
        // The request is reused in each round, so the pick of the previous round has to go before
        // the dialog runs again.
        request.paths.clear();
        if (!KVRunFileDialog(request) || request.paths.empty()) {
            // An earlier round may have left a refused path here; on cancel the caller must not
            // see it.
            path.clear();
            return 0;
        }
        path = request.paths.front();
        // Set anew in each round, so it matches the filter chosen along with the accepted path.
        if (extension) *extension = CUAC::GetExtention(filter, request.filterIndex);
        const int access = CUAC::GetUserAccess(path);
        if (access == UAC_FILE_WRITABLE || access == UAC_FOLDER_WRITABLE) {
            if ((flags & OFN_OVERWRITEPROMPT) && !CUAC::ConfirmReplace(path)) continue;
            return 1;
        }
        // No does not cancel: the dialog opens again with the same suggestion, and the user leaves
        // the loop by cancelling there.
        if (AfxMessageBox(kNoPermission, MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
        std::string personal;
        if (!CUAC::GetUserKavrelDirectory(personal)) {
            AfxMessageBox("Your Personal folder could not be found");
            continue;
        }
        // Only a suggestion that keeps the chosen file name; what the user then picks passes the
        // same checks in the next round.
        request.fileName = KVJoinPath(personal, KVFileNameOf(path));
    }
}

}  // namespace

CUAC::~CUAC() = default;

int CUAC::ConfirmReplace(std::string path)
{
    // With nothing to replace, the answer is yes without a question.
    if (!exists(path, false)) return 1;
    return MessageBox(nullptr, KVFileNameOf(path) + " already exists.\nDo you want to replace it?", "Confirm Save As",
                      MB_YESNO | MB_ICONWARNING) == IDYES
               ? 1
               : 0;
}

int CUAC::IsVistaOrLater()
{
    return 1;
}

int CUAC::IsAdmin()
{
    return KVIsAdmin() ? 1 : 0;
}

int CUAC::GetUserAccess(std::string path)
{
    if (path.empty()) return UAC_NOT_FOUND;
    if (exists(path, false)) return KVCanAccess(path, KV_ACCESS_WRITE) ? UAC_FILE_WRITABLE : UAC_FILE_NOT_WRITABLE;
    const auto slash = path.rfind('/');
    // A bare name that does not exist is not looked up in the current folder.
    if (slash == std::string::npos) return UAC_NOT_FOUND;
    // For "/a.dat" the part before the slash is empty, so the root is named explicitly;
    // "/data/a.dat" gives "/data".
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (!exists(folder, true)) return UAC_NOT_FOUND;
    // A new file needs the right to write into the folder and to pass through it.
    return KVCanAccess(folder, KV_ACCESS_WRITE | KV_ACCESS_EXECUTE) ? UAC_FOLDER_WRITABLE : UAC_FOLDER_NOT_WRITABLE;
}

std::string CUAC::GetUserDirectory()
{
    return KVHomeFolder();
}

int CUAC::GetUserKavrelDirectory(std::string& folder)
{
    return folderResult(KVUserKavrelFolder(true), folder);
}

int CUAC::GetUserKavrelTempDirectory(std::string& folder)
{
    return folderResult(KVUserKavrelTempFolder(true), folder);
}

int CUAC::BrowseFileToSave(DWORD flags, std::string filter, std::string& path)
{
    return browse(flags, filter, path, std::string(), nullptr);
}

int CUAC::BrowseFileToSaveGetExt(DWORD flags, std::string filter, std::string& path, std::string initialName,
                                 std::string& extension)
{
    return browse(flags, filter, path, initialName, &extension);
}

std::string CUAC::GetExtention(std::string filter, int index)
{
    // Filter indexes start at 1; an index of 0 would wrap around in the unsigned arithmetic below.
    if (index < 1) return {};
    std::vector<std::string> tokens;
    GetTokens(filter, tokens, "|");
    // Tokens alternate between description and pattern. In "Grid|*.grd|All|*.*" index 1 leads to
    // token 1 and "grd", index 2 to token 3 and "*".
    const std::size_t t = 2 * static_cast<std::size_t>(index) - 1;
    if (t >= tokens.size()) return {};
    const auto dot = tokens[t].find('.');
    if (dot == std::string::npos) return {};
    // At most three characters are taken, so a pattern list such as "*.dat;*.txt" gives "dat".
    return tokens[t].substr(dot + 1, 3);
}
