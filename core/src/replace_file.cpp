/*
 * Writes new contents to a copy beside the target and lets the copy take effect only on Commit.
 * Begin prepares the copy, tries to hold the target against other writers and opens the copy for
 * writing. Without a Commit the destructor aborts the written file. Failures are reported as
 * CFileException.
 */
#include "replace_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "survey_internal.h"

namespace kvcore {

namespace {

[[noreturn]] void fail(int err, const std::string& path)
{
    throw CFileException(CFileException::OsErrorToCause(err), err, path);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string createSiblingFile(const std::string& path, const char* tag)
{
    // A hidden name in the same folder, short enough for any file system's name limit.
    std::string base = baseOf(path);
    if (base.size() > 160) base.resize(160);
    std::string name = folderOf(path) + "/." + base + "." + tag + "XXXXXX";
    // mkstemp writes the final name over the six X characters, so it needs a writable buffer that
    // ends in zero.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) fail(errno, path);
    ::close(fd);
    return buf.data();
}

ReplacingFile::~ReplacingFile()
{
    if (!m_committed) m_file.Abort();
    m_guard.Abort();
}

void ReplacingFile::Begin(const std::string& target)
{
    if (!m_copy.Open(target)) fail(errno, target);
    // The copy goes beside the file itself, not beside a link to it.
    m_target = m_copy.Target();
    m_temp = m_copy.CopyPath();
    CFileException e;
    // Only a sharing violation stops the work here. A target that does not exist yet, or fails to
    // open for another reason, is replaced without the guard.
    if (::access(m_target.c_str(), F_OK) == 0 &&
        !m_guard.Open(m_target, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &e) &&
        e.m_cause == CFileException::sharingViolation) {
        m_copy.Cancel();
        throw e;
    }
    if (!m_file.Open(m_temp, CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary, &e)) {
        m_copy.Cancel();
        throw e;
    }
}

void ReplacingFile::Commit()
{
    // The file is closed first, so the copy is complete before it is committed; the guard is held
    // until after that.
    m_file.Close();
    if (!m_copy.Commit()) fail(errno, m_temp);
    m_committed = true;
    m_guard.Abort();
}

}  // namespace kvcore
