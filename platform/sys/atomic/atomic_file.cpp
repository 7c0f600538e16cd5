#include "kv/sys/atomic_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "atomic_file_calls.h"

namespace kvsys {

AtomicFileCalls& AtomicFileSystemCalls()
{
    static AtomicFileCalls calls{
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); },
        [](int to, int from) { return ::ioctl(to, FICLONE, from); },
        [](int from, int to, size_t count) { return ::copy_file_range(from, nullptr, to, nullptr, count, 0); },
        [](int fd) { return ::fsync(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](int fd) { return ::fsync(fd); },
    };
    return calls;
}

namespace {

constexpr std::size_t kChunk = std::size_t(1) << 20;

AtomicFileCalls& sys()
{
    return AtomicFileSystemCalls();
}

// Where a file of the target's name goes: the file itself when the target is a link to one, its folder, and the
// permission bits it is to keep.
struct Place {
    std::string path, folder;
    bool exists = false;
    unsigned mode = 0;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a newly created file gets: 0666 less the umask, read without changing it where the system tells it.
unsigned usualMode()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return 0666u & ~mask;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

bool placeOf(const std::string& target, Place& place)
{
    if (target.empty()) {
        errno = ENOENT;
        return false;
    }
    place.path = target;
    struct stat st { };
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link that names nothing is replaced itself.
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            place.path = real;
            std::free(real);
        }
    }
    place.exists = ::stat(place.path.c_str(), &st) == 0;
    if (place.exists) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return false;
        }
        place.mode = st.st_mode & 07777u;
    } else {
        place.mode = usualMode();
    }
    place.folder = folderOf(place.path);
    return true;
}

// Flushes the folder so that a rename inside it survives a crash. A folder that cannot be opened for reading, or a
// file system that does not flush folders, is left as it is.
bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool ok = sys().fsyncFolder(fd) == 0 || errno == EINVAL;
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

// A file system that cannot flush a file (EINVAL) keeps nothing back either.
bool syncFile(int fd)
{
    return sys().fsync(fd) == 0 || errno == EINVAL;
}

}  // namespace

AtomicFile::~AtomicFile()
{
    Cancel();
}

bool AtomicFile::fail(int error)
{
    Cancel();
    m_error = error;
    errno = error;
    return false;
}

void AtomicFile::Cancel()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_copy.empty()) {
        ::unlink(m_copy.c_str());
        m_copy.clear();
        if (!m_error) m_error = ECANCELED;
    }
}

bool AtomicFile::Open(const std::string& target)
{
    Cancel();
    m_error = 0;
    m_replaced = false;
    Place place;
    if (!placeOf(target, place)) return fail(errno);
    m_target = place.path;
    m_folder = place.folder;
    m_mode = place.mode;

    // A hidden name in the same folder, short enough for any file system's limit on names.
    std::string base = m_target.substr(m_target.rfind('/') == std::string::npos ? 0 : m_target.rfind('/') + 1);
    if (base.size() > 160) base.resize(160);
    const std::string stem = (m_folder == "/" ? "/" : m_folder + "/") + "." + base + ".save";
    thread_local std::mt19937_64 random(std::random_device{}() ^ (std::uint64_t(::getpid()) << 32));
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int k = 0; k < 6; ++k) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
        // Private while it is written; the file's own permissions come with the commit.
        const int fd = sys().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_fd = fd;
            m_copy = name;
            return true;
        }
        if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
}

bool AtomicFile::Write(const void* bytes, std::size_t count)
{
    if (m_fd < 0) return fail(m_error ? m_error : EBADF);
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = sys().write(m_fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) return fail(ENOSPC);
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::CopyFrom(int from, const std::function<bool(std::int64_t)>& proceed)
{
    if (m_fd < 0) return fail(m_error ? m_error : EBADF);
    struct stat st { };
    if (::fstat(from, &st) != 0) return fail(errno);
    const std::int64_t total = st.st_size;
    std::int64_t copied = 0;
    auto go = [&] {
        return !proceed || proceed(copied);
    };
    // A file system that shares blocks makes the copy at once; otherwise the kernel copies in chunks (no bytes pass
    // through this process), and where it cannot, the bytes are read and written here.
    if (::lseek(from, 0, SEEK_SET) < 0) return fail(errno);
    if (total > 0 && sys().clone(m_fd, from) == 0) {
        copied = total;
        if (!go()) return fail(ECANCELED);
        return ::lseek(m_fd, 0, SEEK_END) >= 0 || fail(errno);
    }
    // A file that tells no size (a kernel file) is read as it comes.
    bool viaKernel = total > 0;
    while (viaKernel && copied < total) {
        const ssize_t n = sys().copyRange(from, m_fd, kChunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Not across these file systems or not on this kernel: the plain loop takes over where it stopped.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                viaKernel = false;
                break;
            }
            return fail(errno);
        }
        if (n == 0) break;  // the source got shorter meanwhile
        copied += n;
        if (!go()) return fail(ECANCELED);
    }
    if (viaKernel) return true;
    if (::lseek(from, copied, SEEK_SET) < 0 || ::lseek(m_fd, copied, SEEK_SET) < 0) return fail(errno);
    std::vector<char> buf(kChunk);
    for (;;) {
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) break;
        if (!Write(buf.data(), static_cast<std::size_t>(n))) return false;
        copied += n;
        if (!go()) return fail(ECANCELED);
    }
    return true;
}

bool AtomicFile::finish(bool replace)
{
    if (m_fd < 0) return fail(m_error ? m_error : EBADF);
    if (::fchmod(m_fd, static_cast<mode_t>(m_mode)) != 0) return fail(errno);
    if (!syncFile(m_fd)) return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) return fail(errno);
    if (replace) {
        if (sys().rename(m_copy.c_str(), m_target.c_str()) != 0) return fail(errno);
    } else {
        // link refuses a name that exists, so nothing that appeared meanwhile is replaced.
        if (::link(m_copy.c_str(), m_target.c_str()) != 0) return fail(errno);
        ::unlink(m_copy.c_str());
    }
    m_copy.clear();
    m_error = 0;
    m_replaced = true;
    if (!syncFolder(m_folder)) {
        m_error = errno;
        return false;
    }
    return true;
}

bool AtomicFile::Commit()
{
    return finish(true);
}

bool AtomicFile::CommitNew()
{
    return finish(false);
}

bool WriteFileAtomically(const std::string& target, const std::function<bool(AtomicFile&)>& fill)
{
    AtomicFile file;
    if (!file.Open(target)) return false;
    if (!fill(file)) {
        const int error = file.Error() ? file.Error() : ECANCELED;
        file.Cancel();
        errno = error;
        return false;
    }
    return file.Commit();
}

bool WriteFileAtomically(const std::string& target, std::string_view bytes)
{
    return WriteFileAtomically(target, [&](AtomicFile& f) { return f.Write(bytes); });
}

bool MoveFileOver(const std::string& from, const std::string& target)
{
    Place place;
    if (!placeOf(target, place)) return false;
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto closeWith = [fd](int error) {
        ::close(fd);
        errno = error;
        return false;
    };
    struct stat st { };
    if (::fstat(fd, &st) != 0) return closeWith(errno);
    if (!S_ISREG(st.st_mode)) return closeWith(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const mode_t before = st.st_mode & 07777;
    if (::fchmod(fd, static_cast<mode_t>(place.mode)) != 0 || !syncFile(fd)) {
        const int e = errno;
        ::fchmod(fd, before);
        return closeWith(e);
    }
    if (sys().rename(from.c_str(), place.path.c_str()) == 0) {
        ::close(fd);
        return syncFolder(place.folder);
    }
    const int renameError = errno;
    ::fchmod(fd, before);
    if (renameError != EXDEV) return closeWith(renameError);
    // Another file system: a copy beside the target takes its place, then the file goes.
    AtomicFile copy;
    const bool copied = copy.Open(place.path) && copy.CopyFrom(fd);
    const int copyError = errno;
    ::close(fd);
    if (!copied) {
        errno = copyError;
        return false;
    }
    const bool committed = copy.Commit();
    const int commitError = errno;
    if (copy.Replaced()) ::unlink(from.c_str());
    errno = committed ? 0 : commitError;
    return committed;
}

}  // namespace kvsys
