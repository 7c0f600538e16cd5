#include "kv/exchange/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kv/prompt.h"
#include "kv/sys/error.h"
#include "kv/sys/file.h"
#include "kv/sys/folders.h"

namespace kvx {
namespace {
constexpr std::size_t kBuffer = std::size_t(1) << 20;
}

CStagedFile::CStagedFile(std::string target) : m_target(std::move(target)) {}

CStagedFile::~CStagedFile()
{
    if (m_fd >= 0) ::close(m_fd);
    if (!m_staged.empty()) ::unlink(m_staged.c_str());
}

bool CStagedFile::fail(int error)
{
    m_error = std::strerror(error);
    return false;
}

bool CStagedFile::Create(bool keepOpen)
{
    const std::string folder = KVFolderOf(m_target);
    std::string pattern = KVJoinPath(folder.empty() ? "." : folder, "." + KVFileNameOf(m_target) + ".XXXXXX");
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail(errno);
    m_staged = pattern;
    // The new file gets the permissions a newly created one would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (keepOpen) {
        m_fd = fd;
        m_buffer.resize(kBuffer);
    } else {
        ::close(fd);
    }
    return true;
}

void CStagedFile::flush()
{
    std::size_t done = 0;
    while (done < m_used) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_used - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            m_error = std::strerror(e);
            throw CFileException(CFileException::OsErrorToCause(e), e, m_staged);
        }
        done += static_cast<std::size_t>(n);
    }
    m_used = 0;
}

void CStagedFile::Write(const void* bytes, std::size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        if (m_used == m_buffer.size()) flush();
        const std::size_t k = std::min(n, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, p, k);
        m_used += k;
        p += k;
        n -= k;
    }
}

bool CStagedFile::Commit()
{
    if (m_staged.empty()) return false;
    if (m_fd >= 0) {
        try {
            flush();
        } catch (const CFileException&) {
            return false;
        }
        if (::fsync(m_fd) != 0) return fail(errno);
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0) return fail(errno);
    } else {
        const int fd = ::open(m_staged.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        const bool synced = ::fsync(fd) == 0;
        const int e = errno;
        ::close(fd);
        if (!synced) return fail(e);
    }
    if (std::rename(m_staged.c_str(), m_target.c_str()) != 0) return fail(errno);
    m_staged.clear();
    const std::string folder = KVFolderOf(m_target);
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void ShowFileError(const std::string& text)
{
    MessageBox(nullptr, text, "Error", MB_OK | MB_ICONINFORMATION);
}

}  // namespace kvx
