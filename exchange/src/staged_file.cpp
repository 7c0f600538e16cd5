/*
 * Writes a file by way of a staged copy, collecting small writes in a buffer. Create comes first,
 * then the writes, then Commit, which flushes the rest before it commits m_file. Failed writes
 * throw CFileException, while Create and Commit return false.
 */
#include "kv/exchange/staged_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kv/prompt.h"
#include "kv/sys/file.h"

namespace kvx {
namespace {
constexpr std::size_t kBuffer = std::size_t(1) << 20;
}

CStagedFile::CStagedFile(std::string target) : m_target(std::move(target))
{
}

CStagedFile::~CStagedFile() = default;

bool CStagedFile::fail(int error)
{
    m_error = std::strerror(error);
    return false;
}

bool CStagedFile::Create(bool keepOpen)
{
    if (!m_file.Open(m_target)) return fail(errno);
    m_staged = m_file.CopyPath();
    if (keepOpen) m_buffer.resize(kBuffer);
    return true;
}

void CStagedFile::flush()
{
    const std::size_t n = m_used;
    // Reset before the write, so that bytes whose write threw are not sent again by a later flush.
    m_used = 0;
    put(m_buffer.data(), n);
}

void CStagedFile::put(const void* bytes, std::size_t n)
{
    if (!m_file.Write(bytes, n)) {
        // Saved at once, since later calls may change errno.
        const int e = errno;
        m_error = std::strerror(e);
        throw CFileException(CFileException::OsErrorToCause(e), e, m_staged);
    }
}

void CStagedFile::Write(const void* bytes, std::size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    if (n >= m_buffer.size() && !m_buffer.empty()) {
        // A block at least the buffer's size goes to the file as it is, after what is buffered.
        if (m_used) flush();
        put(p, n);
        return;
    }
    while (n > 0) {
        // A full buffer is written only when more bytes arrive; with 1,000,000 bytes held, 100,000
        // more put 48,576 in, flush, and leave 51,424.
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
    try {
        if (m_used) flush();
    } catch (const CFileException&) {
        return false;
    }
    // Makes a second Commit return false.
    m_staged.clear();
    return m_file.Commit() || fail(errno);
}

void ShowFileError(const std::string& text)
{
    MessageBox(nullptr, text, "Error", MB_OK | MB_ICONINFORMATION);
}

}  // namespace kvx
