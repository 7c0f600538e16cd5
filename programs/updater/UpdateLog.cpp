/*
 * Appends time-stamped lines to one log file shared by the whole process. Open picks the folder by
 * role and leaves the file pointer null when it fails, after which Write returns false until
 * another Open succeeds. One mutex guards file, role and path, so threads may log at the same
 * time. It is not recursive: a method holding it must not call another that locks it.
 */
#include "UpdateLog.h"

#include <cstdlib>
#include <ctime>

CUpdateLog& CUpdateLog::Instance()
{
    static CUpdateLog log;
    return log;
}

std::string CUpdateLog::FolderFor(const std::string& programFolder, const std::string& role)
{
    if (role != "HELPER") return programFolder;
    // The user's application data folder, else the profile folder.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return data;
    const char* home = std::getenv("HOME");
    // With neither variable set the result is empty, and Open then leaves logging off.
    return home ? home : "";
}

std::string CUpdateLog::FormatLine(long long time, const std::string& role, const std::string& text)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64] = {};
    // asctime's layout: "Tue Jan 15 10:23:45 2008".
    std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", &local);
    return std::string(stamp) + ": " + role + ": " + text;
}

void CUpdateLog::Open(const std::string& programFolder, const std::string& role)
{
    std::lock_guard lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_path.clear();
    m_role = role;
    std::string folder = FolderFor(programFolder, role);
    if (folder.empty()) return;
    if (folder.back() != '/') folder += '/';
    const std::string path = folder + kFileName;
    // Appended, created when missing (readable by others), the content kept.
    m_file = std::fopen(path.c_str(), "ab");
    if (m_file) m_path = path;
}

bool CUpdateLog::Write(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (!m_file) return false;
    // One line per event: line ends and other control characters inside a text (a server's reply) become blanks.
    std::string clean = text;
    // The cast keeps bytes from 0x80 up, such as UTF-8 text, which a signed char would count as
    // below 0x20. An a, CR, LF, b comes out as a, two blanks, b.
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    const std::string line = FormatLine(static_cast<long long>(std::time(nullptr)), m_role, clean) + "\r\n";
    const bool ok = std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
    // The flush stands first so that it runs even after a short write; both must succeed for true.
    return std::fflush(m_file) == 0 && ok;
}

void CUpdateLog::Close()
{
    std::lock_guard lock(m_mutex);
    if (!m_file) return;
    std::fputs("\r\n", m_file);
    std::fclose(m_file);
    m_file = nullptr;
    m_path.clear();
}

bool CUpdateLog::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_file != nullptr;
}

std::string CUpdateLog::Path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

bool UpdateLog(const std::string& text)
{
    return CUpdateLog::Instance().Write(text);
}
