#include "kv/sys/copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "kv/sys/error.h"
#include "kv/sys/folders.h"

namespace {
constexpr std::size_t kChunk = 1 << 20;
// The kernel copies as much between two progress reports as the plain loop does.
constexpr std::size_t kKernelChunk = kChunk;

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
    struct stat st{};
    if (::fstat(in.fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    struct stat tst{};
    const bool targetExists = ::stat(to.c_str(), &tst) == 0;
    if (targetExists) {
        if (failIfExists) return fail(EEXIST);
        if (tst.st_dev == st.st_dev && tst.st_ino == st.st_ino) return fail(EINVAL);  // a file onto itself
        if (S_ISDIR(tst.st_mode)) return fail(EISDIR);
    }

    // The copy is written beside the target and renamed over it at the end.
    std::string tmp = KVJoinPath(KVFolderOf(to), "." + KVFileNameOf(to) + ".copy-XXXXXX");
    Fd out;
    out.fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out.fd < 0) return fail(errno);
    auto abandon = [&](int code) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(tmp.c_str());
        return fail(code);
    };

    const std::int64_t total = st.st_size;
    std::int64_t copied = 0;
    auto stopped = [&] {
        if (cancel && cancel->load(std::memory_order_relaxed)) return true;
        return progress && progress(copied, total) == KVCopyProgress::Cancel;
    };
    if (stopped()) return abandon(ECANCELED);
    // A file system that shares blocks makes the copy at once; otherwise the kernel copies in chunks (no bytes pass
    // through this process), and where it cannot, the bytes are read and written here.
    // A file that tells no size (a pipe, a kernel file) is read as it comes.
    bool viaKernel = total > 0;
    if (total > 0 && ::ioctl(out.fd, FICLONE, in.fd) == 0) {
        copied = total;
        if (stopped()) return abandon(ECANCELED);
    } else {
        while (viaKernel && copied < total) {
            const ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, kKernelChunk, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Not across these file systems or not on this kernel: the plain loop takes over where it stopped.
                if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                    viaKernel = false;
                    break;
                }
                return abandon(errno);
            }
            if (n == 0) break;  // the source got shorter meanwhile
            copied += n;
            if (stopped()) return abandon(ECANCELED);
        }
    }
    if (!viaKernel) {
        if (::lseek(in.fd, copied, SEEK_SET) < 0 || ::lseek(out.fd, copied, SEEK_SET) < 0) return abandon(errno);
        std::vector<char> buf(kChunk);
        for (;;) {
            ssize_t n = ::read(in.fd, buf.data(), buf.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return abandon(errno);
            }
            if (n == 0) break;
            for (ssize_t done = 0; done < n;) {
                ssize_t w = ::write(out.fd, buf.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    return abandon(errno);
                }
                if (w == 0) return abandon(ENOSPC);
                done += w;
            }
            copied += n;
            if (stopped()) return abandon(ECANCELED);
        }
    }
    if (::fchmod(out.fd, st.st_mode & 07777) != 0) return abandon(errno);
    // A copy that replaces a file reaches the disk before it takes the file's name, so a crash leaves the old file
    // or the whole new one. A new file has nothing to lose: it is not forced to the disk.
    if (targetExists && ::fsync(out.fd) != 0 && errno != EINVAL) return abandon(errno);
    if (::close(out.fd) != 0) {
        out.fd = -1;
        int e = errno;
        ::unlink(tmp.c_str());
        return fail(e);
    }
    out.fd = -1;
    if (failIfExists) {
        // link fails when the target appeared meanwhile, so nothing is overwritten.
        if (::link(tmp.c_str(), to.c_str()) != 0) {
            int e = errno;
            ::unlink(tmp.c_str());
            return fail(e);
        }
        ::unlink(tmp.c_str());
    } else if (::rename(tmp.c_str(), to.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        return fail(e);
    }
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
