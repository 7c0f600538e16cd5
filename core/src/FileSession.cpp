// The session's lifecycle: opening through a work copy, saving, saving in another format, and the end.
#include "kv/core/FileSession.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include "kv/core/ImportExport.h"
#include "kv/core/PercentDialog.h"
#include "kv/core/UAC.h"
#include "kv/prompt.h"
#include "kv/sys/copy.h"
#include "kv/sys/error.h"
#include "kv/sys/file_dialog.h"
#include "kv/sys/folders.h"
#include "kv/sys/library.h"
#include "kv/ui/doc.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"

namespace {

// One entry point of the import and export library, bound for one call: the library is freed when the binding
// goes, also when the call throws.
template <class Proc>
class PluginEntry {
public:
    explicit PluginEntry(const char* entry)
    {
        m_library = LoadLibrary(KV_IMPORT_LIBRARY);
        if (!m_library) {
            AfxMessageBox("Unable to load import module");
            return;
        }
        m_proc = reinterpret_cast<Proc>(GetProcAddress(m_library, entry));
        if (!m_proc) AfxMessageBox("Function to import data file was not found");
    }
    ~PluginEntry()
    {
        if (m_library) FreeLibrary(m_library);
    }
    PluginEntry(const PluginEntry&) = delete;
    PluginEntry& operator=(const PluginEntry&) = delete;
    Proc get() const { return m_proc; }

private:
    HMODULE m_library = nullptr;
    Proc m_proc = nullptr;
};

bool pathTaken(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// The file name without its extension: up to the last "." of its last component.
std::string withoutExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Copies the open file from into the new file to: shared blocks where the file system offers them, else the
// kernel's copy in steps of a sixty-fourth of the file (1 MiB at least, so that the progress moves), else read and
// write here. Nothing is flushed to disk. 0 or the error.
int copyInto(int from, int to, std::int64_t total, const KVCopyProgressRoutine& progress)
{
    std::int64_t copied = 0;
    progress(0, total);
    if (total > 0 && ::ioctl(to, FICLONE, from) == 0) {
        progress(total, total);
        return 0;
    }
    constexpr std::int64_t kMiB = std::int64_t(1) << 20;
    const std::int64_t step = std::max(kMiB, (total / 64 + kMiB - 1) / kMiB * kMiB);
    bool viaKernel = total > 0;
    while (viaKernel && copied < total) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(step), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Not across these file systems or not on this kernel: the plain loop goes on where this stopped.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
            return errno;
        }
        if (n == 0) return 0;  // the source got shorter meanwhile
        copied += n;
        progress(copied, total);
    }
    if (copied >= total && total > 0) return 0;
    std::vector<char> buffer(static_cast<std::size_t>(kMiB));
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            done += w;
        }
        copied += n;
        progress(copied, std::max(total, copied));
    }
}

// A new scratch copy of source at target, with source's permission bits; an existing target is refused. A failed
// copy leaves nothing at target. 0 or the error.
int scratchCopy(const std::string& source, const std::string& target, const KVCopyProgressRoutine& progress)
{
    Descriptor in;
    in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return errno;
    struct stat st { };
    if (::fstat(in.fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    Descriptor out;
    out.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out.fd < 0) return errno;
    int error = copyInto(in.fd, out.fd, static_cast<std::int64_t>(st.st_size), progress);
    if (!error && ::fchmod(out.fd, st.st_mode & 07777) != 0) error = errno;
    if (!error && ::close(out.fd) != 0 && errno != EINTR) error = errno;
    out.fd = -1;
    if (error) ::unlink(target.c_str());
    return error;
}

}  // namespace

CFileSession::CFileSession()
    : currentProfile(0),
      prevLocation(0),
      currentLocation(0),
      currentChannel(0),
      changed(FALSE),
      ssCreated(FALSE),
      plotCreated(FALSE),
      gridCreated(FALSE),
      ssShown(FALSE),
      plotShown(FALSE),
      gridShown(FALSE),
      ssDocument(nullptr),
      plotterDocument(nullptr),
      gridDocument(nullptr),
      readOnly(FALSE),
      ownWorkCopy(false),
      undoStack(std::make_unique<CUndoInfoStack>())
{
}

CFileSession::~CFileSession()
{
    Terminate();
    ClosePercentWindow();
}

// ------------------------------------------------------------------------------------------------ opening

int CFileSession::Open(OpenSaveMode mode, HWND owner, std::string& path, int ro)
{
    if (path.empty()) {
        if (mode == OSM_OPEN) {
            FileType type = FT_SURVEY;
            if (!PromptForFileName(path, 0, OFN_FILEMUSTEXIST, OSM_OPEN, type, ro)) return 0;
        } else if (mode == OSM_IMPORT) {
            // The import library writes a new survey file through the lent file access object and names it in
            // path; the caller opens that file in a session of its own.
            PluginEntry<KVImportDataFileProc> entry(KV_IMPORT_ENTRY);
            if (!entry.get()) return 0;
            return entry.get()(&fileAccess, &path, owner);
        }
    }
    if (path.empty()) return 0;
    fileName = path;
    readOnly = ro ? TRUE : FALSE;
    if (readOnly) {
        workFileName = fileName;
        return ReadKVFile(owner, SVY_READ_ONLY) ? 1 : 0;
    }
    if (!CreateWorkFile()) return 0;
    if (ReadKVFile(owner, SVY_READ_WRITE)) return 1;
    // Not a survey file: its copy goes at once.
    DeleteWorkFile();
    return 0;
}

int CFileSession::PromptForFileName(std::string& name, UINT, DWORD flags, OpenSaveMode mode, FileType&, int& ro)
{
    KVFileDialogRequest request;
    if (mode == OSM_OPEN) {
        request.open = true;
        request.filter = "KVT files (*.kvt;*.svy)|*.kvt;*.svy|";
        request.title = "Open KVT file";
    } else if (mode == OSM_SAVE_AS) {
        request.open = false;
        request.filter = "KVT files (*.kvt)|*.kvt|";
        request.title = "Save As";
    } else {
        return 0;
    }
    request.fileName = name;
    request.flags = flags;
    if (!KVRunFileDialog(request) || request.paths.empty()) return 0;
    name = request.paths.front();
    ro = request.readOnly ? 1 : 0;
    return 1;
}

int CFileSession::ReadKVFile(HWND owner, SVYFileMode mode)
{
    const int done = fileAccess.SetFileName(workFileName, mode, owner);
    CreateTotalStatisticsArray();
    return done;
}

int CFileSession::CreateWorkFile()
{
    std::string folder;
    if (!CUAC::GetUserKavrelTempDirectory(folder)) return 0;
    std::string name = KVFileNameOf(fileName);
    if (!name.empty()) name.pop_back();
    const std::string base = KVJoinPath(folder, name + "~");
    // Copies already in the folder may belong to another session or hold what a crash left: they are skipped,
    // never replaced.
    for (long n = 1; n < LONG_MAX; ++n) {
        const std::string candidate = base + std::to_string(n);
        if (pathTaken(candidate)) continue;
        long error = 0;
        if (CopyFileWithProgress(fileName, candidate, error, true)) {
            // The copy keeps the file's permissions; a read-only survey file still gets a copy the user can edit.
            struct stat st { };
            if (::stat(candidate.c_str(), &st) == 0)
                ::chmod(candidate.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
            workFileName = candidate;
            ownWorkCopy = true;
            return 1;
        }
        if (error == EEXIST) continue;  // taken since the look
        DisplayLastSystemError(error);
        return 0;
    }
    return 0;
}

int CFileSession::CopyFileWithProgress(std::string source, std::string target, long& error, bool scratch)
{
    OpenPercentWindow("File Copy");
    const HWND window = percentDialog ? percentDialog->GetSafeHwnd() : nullptr;
    auto progress = [window](std::int64_t copied, std::int64_t total) {
        const int percent = total > 0 ? static_cast<int>(copied * 100 / total) : 0;
        SendMessage(window, UM_COPY_PERCENT, static_cast<WPARAM>(percent), 0);
        return KVCopyProgress::Continue;
    };
    bool done = false;
    try {
        if (scratch) {
            const int failed = scratchCopy(source, target, progress);
            done = failed == 0;
            SetLastError(static_cast<DWORD>(failed));
        } else {
            done = KVCopyFile(source, target, false, progress);
        }
    } catch (...) {
        ClosePercentWindow();
        throw;
    }
    if (!done) error = static_cast<long>(GetLastError());
    ClosePercentWindow();
    return done ? 1 : 0;
}

void CFileSession::OpenPercentWindow(const std::string& caption)
{
    ClosePercentWindow();
    percentDialog = CPercentDialog::Make();
    if (!percentDialog) return;
    percentDialog->Create(CPercentDialog::IDD, nullptr);
    percentDialog->SetPercent(0);
    percentDialog->SetWindowText(caption);
}

void CFileSession::ClosePercentWindow()
{
    if (!percentDialog) return;
    percentDialog->DestroyWindow();
    percentDialog.reset();
}

void CFileSession::DisplayLastSystemError(long error)
{
    if (error == 0) return;
    MessageBox(nullptr, KVErrorText(static_cast<DWORD>(error)), "Error", MB_OK | MB_ICONINFORMATION);
}

void CFileSession::CreateTotalStatisticsArray()
{
    const int n = fileAccess.GetChannelNumber();
    statistics.resize(static_cast<std::size_t>(n > 0 ? n : 0));
}

// ------------------------------------------------------------------------------------------------ saving

int CFileSession::SaveFile(HWND owner)
{
    // A read-only session's work file is the survey file itself; it is saved only through Save As.
    if (readOnly || !ownWorkCopy) return 0;
    const int access = CUAC::GetUserAccess(fileName);
    if (access != UAC_FILE_WRITABLE && access != UAC_FOLDER_WRITABLE) {
        AfxMessageBox("Access denied!");
        return 0;
    }
    if (!fileAccess.SaveFile(fileName, owner)) return 0;
    changed = FALSE;
    return 1;
}

int CFileSession::SaveFileAs(HWND owner)
{
    lastSaveAsName.clear();
    const std::string base = withoutExtension(fileName);
    int written = 0;
    {
        PluginEntry<KVExportDataFileProc> entry(KV_EXPORT_ENTRY);
        if (!entry.get()) return 0;
        written = entry.get()(&fileAccess, base, &lastSaveAsName, owner);
    }
    if (!written) return 0;
    AfxMessageBox("Output file is written!");
    // Only a survey file holds every edit; after any other format the edits are still unsaved.
    if (!lastSaveAsName.empty()) changed = FALSE;
    return 1;
}

std::string CFileSession::GetFileName() const
{
    return fileName;
}

SVYFileMode CFileSession::GetFileMode() const
{
    return static_cast<SVYFileMode>(fileAccess.GetFileMode());
}

int CFileSession::IsFileChanged() const
{
    return changed;
}

// ------------------------------------------------------------------------------------------------ the end

void CFileSession::Terminate()
{
    struct Registered {
        CDocument*& document;
        BOOL& created;
    };
    for (Registered r : {Registered{ssDocument, ssCreated}, Registered{plotterDocument, plotCreated},
                         Registered{gridDocument, gridCreated}}) {
        if (!r.document) continue;
        POSITION pos = r.document->GetFirstViewPosition();
        CView* view = pos ? r.document->GetNextView(pos) : nullptr;
        if (view) SendMessage(view->GetSafeHwnd(), UM_SESSION_END, 0, 0);
        r.created = FALSE;
    }
    DeleteWorkFile();
}

void CFileSession::DeleteWorkFile()
{
    fileAccess.CloseCurFile();
    if (ownWorkCopy && !readOnly) DeleteFile(workFileName);
    ownWorkCopy = false;
}

// ------------------------------------------------------------------------------------------------ undo

void CFileSession::SetUndoInfoIndex(int position)
{
    undoStack->SetUndoInfoIndex(position);
}
int CFileSession::GetUndoInfoIndex() const
{
    return undoStack->GetUndoInfoIndex();
}
void CFileSession::SetUndoInfoData(KVUndoInfo info)
{
    undoStack->SetUndoInfoData(std::move(info));
}
void CFileSession::SetUndoInfoDataAt(int index, KVUndoInfo info)
{
    undoStack->SetUndoInfoDataAt(index, std::move(info));
}
void CFileSession::RemoveUndoInfo(int index)
{
    undoStack->RemoveUndoInfo(index);
}
int CFileSession::GetUndoType() const
{
    return undoStack->GetUndoType();
}
int CFileSession::GetUndoProfile() const
{
    return undoStack->GetUndoProfile();
}
int CFileSession::GetUndoSelChan() const
{
    return undoStack->GetUndoSelChan();
}
long CFileSession::GetUndoPrevLocation() const
{
    return undoStack->GetUndoPrevLocation();
}
long CFileSession::GetUndoCurLocation() const
{
    return undoStack->GetUndoCurLocation();
}
long CFileSession::GetUndoTotalChanRow() const
{
    return undoStack->GetUndoTotalChanRow();
}
long CFileSession::GetUndoChanRowIndex(long i) const
{
    return undoStack->GetUndoChanRowIndex(i);
}
std::string CFileSession::GetUndoChanRowData(long i) const
{
    return undoStack->GetUndoChanRowData(i);
}
int CFileSession::GetUndoDisplayFormat() const
{
    return undoStack->GetUndoDisplayFormat();
}
int CFileSession::GetUndoDecimal() const
{
    return undoStack->GetUndoDecimal();
}
int CFileSession::GetUndoTemplate() const
{
    return undoStack->GetUndoTemplate();
}
int CFileSession::GetUndoTotalProfile() const
{
    return undoStack->GetUndoTotalProfile();
}
int CFileSession::GetUndoStartLocaton(int line, int i) const
{
    return undoStack->GetUndoStartLocaton(line, i);
}
int CFileSession::GetUndoEndLocation(int line, int i) const
{
    return undoStack->GetUndoEndLocation(line, i);
}
std::string CFileSession::GetUndoCellValue(int line, int i) const
{
    return undoStack->GetUndoCellValue(line, i);
}
