/*
 * Hands out a file's lines one at a time from a buffer that is refilled with pread, so the read
 * position lives in the object and not in the descriptor. The buffer's first byte is file offset
 * m_bufferPos, and m_begin to m_end marks what is read but not yet handed out. Next and NextPrefix
 * consume that window, fill slides and extends it, and Seek empties it. Without a successful Open
 * both line methods return false; a read error throws CFileException.
 */
#include "kv/exchange/line_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    struct stat st { };
    if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        Close();
        return false;
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_path = path;
    // Taken once, and used in fill only to size the buffer. The end of the file is where pread
    // returns 0.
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

// Reads nothing itself. Clearing m_eof is what lets a file that was read to its end be read again.
// The position should be a line start, such as an offset Next gave in after.
void CLineSource::Seek(std::int64_t position)
{
    m_bufferPos = position;
    m_begin = m_end = 0;
    m_eof = false;
}

// Unread bytes are given up, and the Seek makes the next fill read them again. Swapping in a new
// vector releases the memory, which resize would keep as capacity.
void CLineSource::Shrink()
{
    if (m_buffer.size() <= kBlock) return;
    Seek(m_bufferPos + static_cast<std::int64_t>(m_begin));
    std::vector<char>(kBlock).swap(m_buffer);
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
    if (m_end == m_buffer.size()) {
        // Doubles, but never far past what the file still holds: a line as long as the file takes about its
        // size once, not twice.
        const std::int64_t left = m_length - m_bufferPos - static_cast<std::int64_t>(m_end);
        std::size_t grown = m_buffer.size() * 2;
        // A full 4 MiB buffer with half a MiB left in the file grows to 5.5 MiB, not 8. The extra
        // block keeps room for the last read: a pread of zero bytes returns 0 and would pass for
        // the end of the file.
        if (left >= 0 && static_cast<std::uint64_t>(left) + kBlock < grown - m_buffer.size())
            grown = m_buffer.size() + static_cast<std::size_t>(left) + kBlock;
        m_buffer.resize(grown);
    }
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

// The view points into m_buffer and holds only until the next call that moves or refills it. For
// "ab\r\ncd" the calls give "ab" with after 4, then "cd" with after 6, then false.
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
        // fill may have moved the unread bytes or reallocated the buffer, so the place is rebuilt
        // from a count. Only the new bytes are searched.
        scanned = m_begin + kept;
    }
}

bool CLineSource::NextPrefix(std::string& prefix, std::size_t limit)
{
    prefix.clear();
    if (m_fd < 0) return false;
    bool any = false, whole = true;
    for (;;) {
        if (m_begin == m_end && (m_eof || !fill())) {
            if (any && whole && !prefix.empty() && prefix.back() == '\r') prefix.pop_back();
            return any;
        }
        any = true;
        const char* start = m_buffer.data() + m_begin;
        const std::size_t available = m_end - m_begin;
        const void* lf = std::memchr(start, '\n', available);
        const std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : available;
        const std::size_t room = limit - std::min(limit, prefix.size());
        // Once text was cut, a trailing '\r' in the prefix is not the line's end and stays: with
        // limit 3, "ab\rcd" gives "ab\r".
        if (length > room) whole = false;
        prefix.append(start, std::min(length, room));
        if (lf) {
            m_begin += length + 1;
            if (whole && !prefix.empty() && prefix.back() == '\r') prefix.pop_back();
            return true;
        }
        m_begin = m_end;  // all of it taken: the buffer is filled again from its start, never grown
    }
}

}  // namespace kvx
