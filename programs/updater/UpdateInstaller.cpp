/*
 * Checks a signed update archive and installs it into the program folder. Opening reads archive
 * and signature into memory and hands the archive on only if the signature verifies; extraction
 * needs that open archive. It then works in three passes: every entry name is vetted, all entries
 * are unpacked into a staging folder, and the results are renamed into place while the files they
 * replace wait in a backup folder. A failed rename undoes the earlier ones in reverse, and both
 * temporary folders are removed at the end.
 */
#include "UpdateInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "../common/PendingUpdates.h"
#include "ArchiveNames.h"
#include "UpdateLog.h"
#include "UpdaterMessages.h"
#include "kv/sys/error.h"
#include "kv/sys/folders.h"

namespace {
constexpr std::size_t kMaxSignature = 4096;

bool readFile(const std::string& path, std::string& out, std::size_t limit)
{
    // A symbolic link as the last path component makes the open fail, so only a regular file
    // reached directly is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return false;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        // The size from fstat is only a snapshot; this second test catches a file that grows while
        // it is read.
        if (out.size() > limit) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

// The components of a stored name, split at "/" and "\" (empty ones dropped).
std::vector<std::string> componentsOf(const std::string& name)
{
    // Both separators count whatever the platform: "a\b//c/" gives "a", "b", "c".
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// One entry on its way into the program folder.
struct Item {
    int index;
    std::string relative;  // below the program folder
    bool directory;
    unsigned mode;
};

// The renames of one installation and their undoing.
struct Swap {
    std::string folder, backup;
    struct Placed {
        std::string target, saved;  // saved is empty when nothing stood at the target
    };
    std::vector<Placed> placed;
    std::vector<std::string> createdFolders;
    int savedCount = 0;
    int error = 0;  // errno of the failure

    // A folder that already exists is fine but is not recorded, so rollBack removes only folders
    // made here. Because lstat does not follow links, a symbolic link to a folder counts as
    // ENOTDIR and cannot lead files out of the program folder.
    bool makeFolder(const std::string& path)
    {
        if (::mkdir(path.c_str(), 0755) == 0) {
            createdFolders.push_back(path);
            return true;
        }
        error = errno;
        struct stat st { };
        if (error == EEXIST && ::lstat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return true;
            error = ENOTDIR;
        }
        return false;
    }
    // Creates every component but the last, from the top down: "a/b/f" makes "a" and then "a/b".
    // Folders therefore enter createdFolders with parents before children.
    bool makeParents(const std::string& relative)
    {
        std::string path = folder;
        const auto parts = componentsOf(relative);
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            path = KVJoinPath(path, parts[i]);
            if (!makeFolder(path)) {
                if (parts[i] == kPendingUpdateFolder) UpdateLog("Failed to create update directory");
                return false;
            }
        }
        return true;
    }
    // Moves one staged file to its target, first setting aside whatever stands there. A symbolic
    // link at the target is moved itself, not what it points to; a folder there is an error. On
    // failure, error holds the errno for the caller's log.
    bool place(const std::string& staged, const std::string& relative)
    {
        if (!makeParents(relative)) return false;
        const std::string target = KVJoinPath(folder, relative);
        struct stat st { };
        std::string saved;
        if (::lstat(target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                error = EISDIR;
                return false;
            }
            // A running number keeps files of the same name from different folders apart in the
            // flat backup folder.
            saved = KVJoinPath(backup, std::to_string(savedCount++));
            if (::rename(target.c_str(), saved.c_str()) != 0) {
                error = errno;
                return false;
            }
        }
        if (::rename(staged.c_str(), target.c_str()) != 0) {
            error = errno;
            // This pair is not yet in placed, so rollBack would not know of it and the old file
            // must go back here. The errno was saved first because this rename can change it.
            if (!saved.empty()) ::rename(saved.c_str(), target.c_str());
            return false;
        }
        placed.push_back({target, saved});
        return true;
    }
    // Restores old files and deletes new ones that replaced nothing, then removes the created
    // folders, children before parents. Files must go first because rmdir fails on a folder that
    // is not empty. The backup folder must still exist when this runs.
    void rollBack()
    {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            if (it->saved.empty())
                ::unlink(it->target.c_str());
            else
                ::rename(it->saved.c_str(), it->target.c_str());
        }
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) ::rmdir(it->c_str());
        placed.clear();
        createdFolders.clear();
    }
};

std::string makeTempFolder(const std::string& folder, const char* stem)
{
    // mkdtemp overwrites the six X characters in this string, so the pattern becomes the path of
    // the new folder.
    std::string pattern = KVJoinPath(folder, std::string(stem) + "XXXXXX");
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

void removeTree(const std::string& path)
{
    // The backup path is empty when its folder could not be created.
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
}  // namespace

CUpdateInstaller::CUpdateInstaller(HWND dialog) : m_dialog(dialog)
{
}

CUpdateInstaller::~CUpdateInstaller()
{
    Close();
}

std::string CUpdateInstaller::folderPath(const std::string& relative) const
{
    return m_folder.empty() ? relative : KVJoinPath(m_folder, relative);
}

bool CUpdateInstaller::IsPendingEntry(const std::string& name)
{
    // The full entry name is compared, so "Updater" matches at the top of the archive but
    // "tools/Updater" does not.
    for (const char* own : {"Updater.exe", "libcurl-4.dll", "libssl32.dll", "libeay32.dll", "Updater"})
        if (CompareNoCase(name, own) == 0) return true;
    return false;
}

std::string CUpdateInstaller::RefusalOf(const CZipFileHeader& header)
{
    const std::string& name = header.name;
    if (name.empty()) return "it has no name";
    if (name.find('\0') != std::string::npos) return "its name holds a zero byte";
    if (name[0] == '/' || name[0] == '\\') return "its path is absolute";
    if (name.size() >= 2 && name[1] == ':') return "its path names a drive";
    const auto parts = componentsOf(name);
    if (parts.empty()) return "it has no name";
    // Only a component that is exactly ".." is refused, so "a/../b" fails while "a/..b" passes.
    for (const auto& part : parts)
        if (part == "..") return "its path leads out of the program folder";
    if (header.isSymlink) return "it is a symbolic link";
    if (header.isSpecial) return "it is no file or folder";
    return {};
}

bool CUpdateInstaller::Open(const std::string& name)
{
    // Closing first means that a refused archive leaves nothing open, and ExtractAll then returns
    // false instead of installing the previous one.
    Close();
    m_name = name;
    if (!m_key) {
        UpdateLog("No update key in the settings: " + name + " cannot be checked and is not installed");
        return false;
    }
    std::string bytes, signature;
    if (!readFile(folderPath(name), bytes, static_cast<std::size_t>(1) << 31)) {
        UpdateLog("Could not read " + name);
        return false;
    }
    if (!readFile(folderPath(name + ".sig"), signature, kMaxSignature)) {
        UpdateLog("No signature for " + name + ": it is not installed");
        return false;
    }
    if (!VerifyUpdateSignature(bytes, signature, *m_key)) {
        UpdateLog("The signature of " + name + " does not verify: it is not installed");
        return false;
    }
    // The archive is opened from the same bytes that were verified, so a later change to the file
    // on disk has no effect on what is installed.
    m_archive.OpenFromMemory(std::move(bytes));
    return true;
}

void CUpdateInstaller::Close()
{
    m_archive.Close();
}

bool CUpdateInstaller::ExtractAll(const std::atomic<bool>& abort)
{
    if (m_archive.IsClosed()) return false;
    PostMessage(m_dialog, UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>("RESET-PROGRESS"), 0);
    const std::string folder = m_folder.empty() ? std::filesystem::current_path().string() : m_folder;
    UpdateLog("CWD: " + folder);

    // Every entry is looked at before anything is written.
    const int count = m_archive.GetCount();
    std::vector<Item> items;
    std::string previous;
    for (int i = 0; i < count; ++i) {
        CZipFileHeader header;
        if (!m_archive.GetFileInfo(header, i)) {
            // The header of this entry could not be read, so the log names the one before it.
            UpdateLog("Failed to unzip " + previous + ". Couldn't get information for entry #" + std::to_string(i));
            return false;
        }
        previous = header.name;
        const std::string refusal = RefusalOf(header);
        if (!refusal.empty()) {
            UpdateLog("Refused " + Printable(header.name) + ": " + refusal);
            UpdateLog("Failed to unzip " + Printable(header.name));
            return false;
        }
        std::string relative;
        // Rebuilds the path with single forward slashes: "a\b//c" becomes "a/b/c".
        for (const auto& part : componentsOf(header.name)) relative = relative.empty() ? part : relative + "/" + part;
        if (IsPendingEntry(header.name)) relative = std::string(kPendingUpdateFolder) + "/" + relative;
        // Executable when the stored mode says so; never set-user or set-group.
        const unsigned mode = (header.unixMode & 0111) ? 0755 : 0644;
        items.push_back({i, relative, header.isDirectory, mode});
    }

    // Staging lies inside the program folder because rename cannot move files between file
    // systems.
    const std::string staging = makeTempFolder(folder, ".update-staging-");
    if (staging.empty()) {
        UpdateLog("Failed to create the staging folder in " + folder + ": " + KVErrorText(static_cast<DWORD>(errno)));
        return false;
    }
    // Unpacked into the staging folder first: a failure there leaves the program folder as it was.
    int done = 0;
    for (const Item& item : items) {
        if (abort.load()) break;
        const std::string path = KVJoinPath(staging, item.relative);
        bool ok = true;
        std::error_code error;
        const std::string parent = item.directory ? path : KVFolderOf(path);
        std::filesystem::create_directories(parent, error);
        if (error) ok = false;
        if (ok && !item.directory) {
            try {
                m_archive.ExtractFileTo(item.index, path, item.mode);
            } catch (const CZipException& e) {
                UpdateLog("Zip Error: " + e.GetErrorDescription());
                ok = false;
            }
        }
        if (!ok) {
            UpdateLog("Failed to unzip " + Printable(item.relative));
            removeTree(staging);
            return false;
        }
        ++done;
        // Integer percentage: 3 of 7 entries give 300 / 7 = 42. The division runs only inside the
        // loop, so the item count is not zero.
        PostMessage(m_dialog, UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>("SET-PROGRESS"),
                    static_cast<LPARAM>(done * 100 / static_cast<int>(items.size())));
    }
    // The last point where an abort is honoured; once the renames start, they run to completion or
    // are rolled back.
    if (abort.load()) {
        removeTree(staging);
        return false;
    }

    // Then renamed into place, the replaced files set aside until every rename succeeded.
    Swap swap;
    swap.folder = folder;
    swap.backup = makeTempFolder(folder, ".update-replaced-");
    // Without a backup folder the loop is skipped, rollBack has nothing to undo, and the result is
    // false.
    bool ok = !swap.backup.empty();
    for (std::size_t k = 0; ok && k < items.size(); ++k) {
        const Item& item = items[k];
        if (item.directory) {
            // makeParents leaves out the last component, so the dummy "x" gets the entry's own
            // folder created; "x" itself is never made.
            ok = swap.makeParents(item.relative + "/x");
        } else {
            ok = swap.place(KVJoinPath(staging, item.relative), item.relative);
        }
        if (!ok)
            UpdateLog("Failed to unzip " + Printable(item.relative) + ": " +
                      KVErrorText(static_cast<DWORD>(swap.error)));
    }
    // Must come before the backup folder is removed, since the replaced files are restored from
    // there.
    if (!ok) swap.rollBack();
    removeTree(staging);
    removeTree(swap.backup);
    return ok;
}
