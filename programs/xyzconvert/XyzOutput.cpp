#include "XyzOutput.h"

#include <sys/stat.h>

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
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
    return "The output file could not be written:\n" + m_path + "\n" + std::strerror(m_error ? m_error : EIO) +
           "\nThe file was left as it was.";
}

}  // namespace xyz
