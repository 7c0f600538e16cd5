#include "kv/exchange/line_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kv/sys/file.h"

namespace kvx {
namespace {
constexpr std::size_t kBlock = std::size_t(1) << 20;
}

CLineSource::~CLineSource()
{
    Close();
}

bool CLineSource::Open(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return false;
    struct stat st{};
    if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        Close();
        return false;
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_path = path;
    m_length = st.st_size;
    m_buffer.resize(kBlock);
    Seek(0);
    return true;
}

void CLineSource::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_begin = m_end = 0;
}

void CLineSource::Seek(std::int64_t position)
{
    m_bufferPos = position;
    m_begin = m_end = 0;
    m_eof = false;
}

bool CLineSource::fill()
{
    // Keeps the unread part, then reads behind it; a line longer than the buffer grows it.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_bufferPos += static_cast<std::int64_t>(m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
    for (;;) {
        const ssize_t n = ::pread(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end,
                                  m_bufferPos + static_cast<std::int64_t>(m_end));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw CFileException(CFileException::OsErrorToCause(errno), errno, m_path);
        if (n == 0) {
            m_eof = true;
            return false;
        }
        m_end += static_cast<std::size_t>(n);
        return true;
    }
}

bool CLineSource::Next(std::string_view& line, std::int64_t& after)
{
    if (m_fd < 0) return false;
    std::size_t scanned = m_begin;
    for (;;) {
        const char* start = m_buffer.data() + scanned;
        const void* lf = std::memchr(start, '\n', m_end - scanned);
        if (lf) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - m_buffer.data());
            std::size_t stop = at;
            if (stop > m_begin && m_buffer[stop - 1] == '\r') --stop;
            line = std::string_view(m_buffer.data() + m_begin, stop - m_begin);
            m_begin = at + 1;
            after = m_bufferPos + static_cast<std::int64_t>(m_begin);
            return true;
        }
        const std::size_t kept = m_end - m_begin;
        if (m_eof || !fill()) {
            if (m_end == m_begin) return false;
            // The last line has no line feed.
            std::size_t stop = m_end;
            if (stop > m_begin && m_buffer[stop - 1] == '\r') --stop;
            line = std::string_view(m_buffer.data() + m_begin, stop - m_begin);
            m_begin = m_end;
            after = m_bufferPos + static_cast<std::int64_t>(m_end);
            return true;
        }
        scanned = m_begin + kept;
    }
}

}  // namespace kvx
