/*
 * Copies and deletes files, handing failures on as last-error codes. KVCopyFile checks the source
 * and target first, then fills an AtomicFile and commits it, so a cancel during the copy leaves
 * the target as it was.
 */
#include "kv/sys/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kv/sys/atomic_file.h"
#include "kv/sys/error.h"

namespace {
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool fail(int code)
{
    SetLastError(static_cast<DWORD>(code));
    return false;
}
}  // namespace

bool KVCopyFile(const std::string& from, const std::string& to, bool failIfExists,
                const KVCopyProgressRoutine& progress, const std::atomic<bool>* cancel)
{
    Fd in;
    in.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return fail(errno);
    struct stat st { };
    if (::fstat(in.fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    struct stat tst { };
    if (::stat(to.c_str(), &tst) == 0) {
        if (failIfExists) return fail(EEXIST);
        // Device and inode together identify a file, so a link to the source is caught as well as
        // the same path.
        if (tst.st_dev == st.st_dev && tst.st_ino == st.st_ino) return fail(EINVAL);  // a file onto itself
    }

    // The copy is written beside the target and takes its name at the end, with the source's permissions.
    kvsys::AtomicFile out;
    if (!out.Open(to)) return fail(errno);
    const std::int64_t total = st.st_size;
    auto proceed = [&](std::int64_t copied) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        return !progress || progress(copied, total) == KVCopyProgress::Continue;
    };
    // Asked once before any byte is copied, so a cancel already set also stops an empty file.
    if (!proceed(0)) return fail(ECANCELED);
    if (!out.CopyFrom(in.fd, proceed)) return fail(errno);
    // Must come before the commit, which applies the mode; Open had chosen the target's own.
    out.SetMode(st.st_mode & 07777);
    if (!(failIfExists ? out.CommitNew() : out.Commit())) return fail(errno);
    SetLastError(0);
    return true;
}

BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists)
{
    return KVCopyFile(from, to, failIfExists != 0) ? TRUE : FALSE;
}

BOOL DeleteFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        SetLastError(static_cast<DWORD>(errno));
        return FALSE;
    }
    return TRUE;
}
