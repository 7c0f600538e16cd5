/*
 * Wraps a POSIX descriptor in CFile, which turns errno into CFileException, and adds buffering in
 * CStdioFile. CStdioFile uses one buffer for both directions: m_rpos and m_rlen bound the unread
 * bytes, m_wlen counts the bytes waiting to be written, and m_filePos follows the descriptor's
 * offset. Reading first writes out what waits, and writing first drops unread input, so the buffer
 * does not hold both at once. Open reports failure by its result, while the operations on an open
 * file throw.
 */
#include "kv/sys/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 1 << 16;

// Each text must hold exactly one %s, because GetErrorMessage uses it as the snprintf format with
// the file name as the only argument.
const char* causeText(int cause)
{
    switch (cause) {
    case CFileException::fileNotFound: return "%s was not found.";
    case CFileException::badPath: return "%s contains an invalid path.";
    case CFileException::tooManyOpenFiles: return "%s could not be opened because there are too many open files.";
    case CFileException::accessDenied: return "Access to %s was denied.";
    case CFileException::invalidFile: return "An unsupported operation was attempted on %s.";
    case CFileException::removeCurrentDir: return "%s could not be removed because it is the current folder.";
    case CFileException::directoryFull: return "%s could not be created because the folder is full.";
    case CFileException::badSeek: return "A seek failed on %s.";
    case CFileException::hardIO: return "A hardware I/O error was reported while accessing %s.";
    case CFileException::sharingViolation: return "A sharing violation occurred while accessing %s.";
    case CFileException::lockViolation: return "A locking violation occurred while accessing %s.";
    case CFileException::diskFull: return "The disk is full while accessing %s.";
    case CFileException::endOfFile: return "An attempt was made to access %s past its end.";
    default: return "An unexpected error occurred while accessing %s.";
    }
}
}  // namespace

CFileException::CFileException(int cause, int osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
{
    // Built once here so that what(), which must not throw, only hands out a pointer into the
    // exception.
    m_message = GetErrorMessage();
}

const char* CFileException::what() const noexcept
{
    return m_message.c_str();
}

std::string CFileException::GetErrorMessage() const
{
    const std::string name = m_strFileName.empty() ? std::string("an unnamed file") : m_strFileName;
    char buf[4096];
    std::snprintf(buf, sizeof buf, causeText(m_cause), name.c_str());
    return buf;
}

// Several errors share a cause: EACCES, EISDIR and EEXIST all become accessDenied. The exception's
// m_lOsError still tells them apart.
int CFileException::OsErrorToCause(int e)
{
    switch (e) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return removeCurrentDir;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case EWOULDBLOCK: return sharingViolation;
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

// ---------------------------------------------------------------------------------------------- CFile

CFile::CFile() = default;

CFile::CFile(const std::string& path, unsigned flags)
{
    CFileException e;
    if (!CFile::Open(path, flags, &e)) throw e;
}

CFile::~CFile()
{
    // The result is ignored because a destructor has no good way to report it; a caller who needs
    // to know uses Close.
    if (m_fd >= 0) ::close(m_fd);
}

void CFile::fail(int osError) const
{
    throw CFileException(CFileException::OsErrorToCause(osError), osError, m_path);
}

// A descriptor still held is closed first. On failure the answer is false, error is filled when
// given, and m_fd stays -1.
bool CFile::Open(const std::string& path, unsigned flags, CFileException* error)
{
    if (m_fd >= 0) Abort();
    m_path = path;
    auto report = [&](int err, int cause) {
        if (error) *error = CFileException(cause, err, path);
        return false;
    };
    if (path.empty()) return report(ENOENT, CFileException::badPath);

    int oflags = O_CLOEXEC;
    switch (flags & 3u) {
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
    }
    if (flags & modeCreate) oflags |= O_CREAT;
    int fd = ::open(path.c_str(), oflags, 0666);
    if (fd < 0) return report(errno, CFileException::OsErrorToCause(errno));
    struct stat st { };
    // Opening a folder for reading succeeds on POSIX systems, so it has to be refused here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return report(EISDIR, CFileException::accessDenied);
    }

    int lock = 0;
    // flock is advisory: it only holds off openers that ask for a lock too. Two openers with
    // shareDenyWrite can share the file, while an exclusive lock admits no other lock.
    switch (flags & 0x70u) {
    case shareExclusive:
    case shareDenyRead: lock = LOCK_EX; break;
    case shareDenyWrite: lock = LOCK_SH; break;
    default: break;
    }
    if (lock && ::flock(fd, lock | LOCK_NB) != 0) {
        // Saved before close, which may change errno.
        int err = errno;
        ::close(fd);
        return report(err, err == EWOULDBLOCK ? CFileException::sharingViolation : CFileException::OsErrorToCause(err));
    }
    // Emptying comes after the lock, so an open that is refused never clobbers the holder's file.
    if ((flags & modeCreate) && !(flags & modeNoTruncate) && ::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        return report(err, CFileException::OsErrorToCause(err));
    }
    m_fd = fd;
    return true;
}

void CFile::Close()
{
    if (m_fd < 0) return;
    int fd = m_fd;
    // Cleared before closing, so a failed close is not repeated by the destructor on a number that
    // may by then belong to another file.
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(errno);
}

void CFile::Abort()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// Repeats short reads until count is reached, so a smaller result means the end of the file.
std::size_t CFile::Read(void* buffer, std::size_t count)
{
    if (m_fd < 0) fail(EBADF);
    char* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, std::size_t count)
{
    if (m_fd < 0) fail(EBADF);
    const char* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        // Without this check a write that accepts nothing would loop forever.
        if (n == 0) fail(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

std::int64_t CFile::Seek(std::int64_t offset, SeekPosition from)
{
    if (m_fd < 0) fail(EBADF);
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    // Thrown directly to keep the cause badSeek; through fail, the EINVAL of a negative offset
    // would become badPath.
    if (r < 0) throw CFileException(CFileException::badSeek, errno, m_path);
    return r;
}

std::int64_t CFile::GetPosition() const
{
    if (m_fd < 0) fail(EBADF);
    off_t r = ::lseek(m_fd, 0, SEEK_CUR);
    if (r < 0) fail(errno);
    return r;
}

std::int64_t CFile::GetLength() const
{
    if (m_fd < 0) fail(EBADF);
    struct stat st { };
    if (::fstat(m_fd, &st) != 0) fail(errno);
    return st.st_size;
}

// ftruncate does not move the offset, so after shortening the file the position may lie past its
// end.
void CFile::SetLength(std::int64_t length)
{
    if (m_fd < 0) fail(EBADF);
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) fail(errno);
}

void CFile::Flush()
{
    if (m_fd < 0) return;
    // EINVAL comes from descriptors that cannot be synced, such as pipes, and does not count as a
    // failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
}

void CFile::Remove(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        int e = errno;
        throw CFileException(CFileException::OsErrorToCause(e), e, path);
    }
}

void CFile::Rename(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int e = errno;
        throw CFileException(CFileException::OsErrorToCause(e), e, from);
    }
}

// ----------------------------------------------------------------------------------------- CStdioFile

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(const std::string& path, unsigned flags)
{
    CFileException e;
    if (!Open(path, flags, &e)) throw e;
}

CStdioFile::~CStdioFile()
{
    // Has to run here, since the base destructor then closes the descriptor without knowing of the
    // waiting bytes.
    if (m_fd >= 0 && m_wlen) {
        try {
            flushWrite();
        } catch (...) {
            // A destructor cannot report; callers that care call Close.
        }
    }
}

bool CStdioFile::Open(const std::string& path, unsigned flags, CFileException* error)
{
    m_rpos = m_rlen = m_wlen = 0;
    m_filePos = 0;
    if (!CFile::Open(path, flags, error)) return false;
    m_buf.resize(kBufferSize);
    return true;
}

void CStdioFile::Close()
{
    if (m_fd < 0) return;
    try {
        flushWrite();
    } catch (...) {
        // The descriptor is released even when the last write fails, and the caller still gets the
        // exception.
        CFile::Abort();
        throw;
    }
    m_rpos = m_rlen = 0;
    CFile::Close();
}

// Bytes waiting to be written are discarded, unlike in Close.
void CStdioFile::Abort()
{
    m_rpos = m_rlen = m_wlen = 0;
    CFile::Abort();
}

void CStdioFile::flushWrite()
{
    if (!m_wlen) return;
    std::size_t n = m_wlen;
    // Zeroed before the write, so after a failure neither Close nor the destructor writes the same
    // bytes again.
    m_wlen = 0;
    CFile::Write(m_buf.data(), n);
    m_filePos += static_cast<std::int64_t>(n);
}

// Moves the descriptor back to where the caller has read to. With m_filePos and m_rlen at 65536
// and m_rpos at 100, it seeks to 65536 - 65436 = 100.
void CStdioFile::dropRead()
{
    if (m_rpos < m_rlen) {
        // The descriptor is ahead of the logical position by the unread part of the buffer.
        m_filePos = CFile::Seek(m_filePos - static_cast<std::int64_t>(m_rlen - m_rpos), begin);
    }
    m_rpos = m_rlen = 0;
}

std::size_t CStdioFile::Read(void* buffer, std::size_t count)
{
    if (m_fd < 0) fail(EBADF);
    flushWrite();
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    std::size_t avail = m_rlen - m_rpos;
    if (avail) {
        std::size_t n = avail < count ? avail : count;
        std::memcpy(out, m_buf.data() + m_rpos, n);
        m_rpos += n;
        done = n;
    }
    // Also ends a read of zero bytes before it could refill the buffer.
    if (done == count) return done;
    if (count - done >= m_buf.size()) {
        // Large reads go straight into the caller's memory.
        std::size_t n = CFile::Read(out + done, count - done);
        m_filePos += static_cast<std::int64_t>(n);
        return done + n;
    }
    // The unread part is used up by now, so refilling from the start overwrites nothing still
    // wanted.
    m_rpos = 0;
    m_rlen = CFile::Read(m_buf.data(), m_buf.size());
    m_filePos += static_cast<std::int64_t>(m_rlen);
    std::size_t n = m_rlen < count - done ? m_rlen : count - done;
    std::memcpy(out + done, m_buf.data(), n);
    m_rpos = n;
    return done + n;
}

// Gives the line without its newline; a carriage return stays. An empty line answers true with
// empty text, and false means the end with nothing read. The text "a\n\nb" gives "a", "", "b",
// then false.
bool CStdioFile::ReadString(std::string& line)
{
    if (m_fd < 0) fail(EBADF);
    flushWrite();
    line.clear();
    bool any = false;
    for (;;) {
        if (m_rpos == m_rlen) {
            m_rpos = 0;
            m_rlen = CFile::Read(m_buf.data(), m_buf.size());
            m_filePos += static_cast<std::int64_t>(m_rlen);
            if (m_rlen == 0) return any;
        }
        const char* start = m_buf.data() + m_rpos;
        const void* nl = std::memchr(start, '\n', m_rlen - m_rpos);
        if (nl) {
            std::size_t n = static_cast<const char*>(nl) - start;
            line.append(start, n);
            // Steps over the newline too: for "ab\n" n is 2 and the position moves by 3.
            m_rpos += n + 1;
            return true;
        }
        line.append(start, m_rlen - m_rpos);
        m_rpos = m_rlen;
        // Remembers a last line without a newline, so that reaching the end still returns it.
        any = true;
    }
}

void CStdioFile::Write(const void* buffer, std::size_t count)
{
    if (m_fd < 0) fail(EBADF);
    dropRead();
    const char* p = static_cast<const char*>(buffer);
    // Waiting bytes go out first to keep the order. With 65000 waiting, 1000 more would pass
    // 65536, so the buffer is written and then holds just the 1000. A block as large as the buffer
    // skips it.
    if (m_wlen + count > m_buf.size()) {
        flushWrite();
        if (count >= m_buf.size()) {
            CFile::Write(p, count);
            m_filePos += static_cast<std::int64_t>(count);
            return;
        }
    }
    std::memcpy(m_buf.data() + m_wlen, p, count);
    m_wlen += count;
}

void CStdioFile::WriteString(const std::string& text)
{
    Write(text.data(), text.size());
}

std::int64_t CStdioFile::Seek(std::int64_t offset, SeekPosition from)
{
    if (m_fd < 0) fail(EBADF);
    flushWrite();
    std::int64_t target;
    if (from == current) {
        // Counted from the caller's position, as the descriptor may already be ahead by the unread
        // bytes.
        target = GetPosition() + offset;
    } else if (from == end) {
        // The flush above makes the length on disk include everything written so far.
        target = CFile::GetLength() + offset;
    } else {
        target = offset;
    }
    if (target < 0) throw CFileException(CFileException::badSeek, EINVAL, m_path);
    // A seek inside the read buffer keeps it.
    const std::int64_t bufStart = m_filePos - static_cast<std::int64_t>(m_rlen);
    if (m_rlen && target >= bufStart && target <= m_filePos) {
        m_rpos = static_cast<std::size_t>(target - bufStart);
        return target;
    }
    m_rpos = m_rlen = 0;
    m_filePos = CFile::Seek(target, begin);
    return m_filePos;
}

std::int64_t CStdioFile::GetPosition() const
{
    if (m_fd < 0) fail(EBADF);
    // Unread bytes are taken off and waiting ones added: 65536 read in with 10 consumed gives 10,
    // and 3 bytes waiting at offset 100 give 103.
    return m_filePos - static_cast<std::int64_t>(m_rlen - m_rpos) + static_cast<std::int64_t>(m_wlen);
}

std::int64_t CStdioFile::GetLength() const
{
    std::int64_t onDisk = CFile::GetLength();
    // Bytes still buffered may lengthen the file; a seek past the end alone does not.
    if (m_wlen == 0) return onDisk;
    // With 100 bytes on disk, 10 waiting at offset 95 give 105, while 10 waiting at offset 40
    // leave the length at 100.
    std::int64_t end = m_filePos + static_cast<std::int64_t>(m_wlen);
    return end > onDisk ? end : onDisk;
}

void CStdioFile::SetLength(std::int64_t length)
{
    // Written before the cut, since bytes flushed later could lengthen the file again; unread
    // input is dropped because it may lie past the new end.
    flushWrite();
    dropRead();
    CFile::SetLength(length);
}

void CStdioFile::Flush()
{
    // fsync knows only what the system has been given, so the buffer must be written out first.
    flushWrite();
    CFile::Flush();
}
