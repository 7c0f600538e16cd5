/*
 * Gathers a tool's lines in memory and passes them in blocks of about a megabyte to an atomic
 * file, which takes the output's place only on Commit. The first failure sticks: after it
 * WriteLine and Commit answer false until Open starts afresh. WritePass drives a whole run: it
 * rewinds the reader, hands its lines to the caller's function, then commits or cancels.
 */
#include "XyzOutput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace xyz {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

bool SameFile(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    // stat follows symbolic links, so a link and its target, or two hard links, count as one file.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Reached when at least one path cannot be examined, such as an output not made yet. An error
    // in either conversion counts as different files.
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(a, ea);
    const auto cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

bool OutputExists(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool XyzOutput::Open(const std::string& path)
{
    m_path = path;
    m_buffer.clear();
    m_failed = false;
    m_error = 0;
    if (m_file.Open(path)) return true;
    m_failed = true;
    m_error = errno;
    return false;
}

bool XyzOutput::flush()
{
    if (m_failed) return false;
    if (!m_buffer.empty() && !m_file.Write(m_buffer)) {
        m_failed = true;
        m_error = m_file.Error();
    }
    m_buffer.clear();
    return !m_failed;
}

bool XyzOutput::WriteLine(std::string_view text)
{
    if (m_failed) return false;
    m_buffer.append(text);
    m_buffer += '\n';
    // True may only mean that the line is held in memory; a full disk can show at a later line or
    // in Commit.
    return m_buffer.size() < kBufferSize || flush();
}

bool XyzOutput::Commit()
{
    if (!flush()) return false;
    if (m_file.Commit()) return true;
    m_failed = true;
    m_error = m_file.Error();
    return false;
}

void XyzOutput::Cancel()
{
    m_file.Cancel();
    m_buffer.clear();
}

std::string XyzOutput::FailureText() const
{
    // EIO stands in when no error number was recorded, since strerror(0) would describe a success.
    return "The output file could not be written:\n" + m_path + "\n" + std::strerror(m_error ? m_error : EIO) +
           "\nThe file was left as it was.";
}

int ProgressPercent(std::int64_t position, std::int64_t length)
{
    if (length <= 0) return 100;
    // 50 of 200 bytes gives 25; a position beyond the length is held at 100.
    return static_cast<int>(std::clamp<std::int64_t>(position * 100 / length, 0, 100));
}

PassOutcome WritePass(CXyzTextReader& reader, XyzOutput& out, const std::function<void(int)>& progress,
                      const std::function<bool(const std::string& line, std::int64_t number)>& each)
{
    PassOutcome result;
    reader.Rewind();
    const std::int64_t length = reader.FileLength();
    // No percentage is -1, so the first call of tell reports even a 0.
    int shown = -1;
    auto tell = [&] {
        const int value = ProgressPercent(reader.Position(), length);
        if (value != shown && progress) progress(value);
        shown = value;
    };
    tell();
    std::string line;
    std::int64_t number = 0;
    while (!out.Failed() && reader.ReadLine(line, number)) {
        tell();
        if (!each(line, number)) break;
    }
    result.readFailed = reader.ReadFailed();
    if (out.Failed() || result.readFailed) {
        out.Cancel();
        return result;
    }
    result.written = out.Commit();
    if (result.written && progress && shown != 100) progress(100);
    return result;
}

}  // namespace xyz
