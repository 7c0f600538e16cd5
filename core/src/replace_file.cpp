#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

unsigned currentUmask()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// Makes a rename inside the folder durable.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string createSiblingFile(const std::string& path, const char* tag)
{
    // A hidden name in the same folder, short enough for any file system's name limit.
    std::string base = baseOf(path);
    if (base.size() > 160) base.resize(160);
    std::string name = folderOf(path) + "/." + base + "." + tag + "XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) fail(errno, path);
    ::close(fd);
    return buf.data();
}

ReplacingFile::~ReplacingFile()
{
    if (!m_committed && !m_temp.empty()) {
        m_file.Abort();
        ::unlink(m_temp.c_str());
    }
    m_guard.Abort();
}

void ReplacingFile::Begin(const std::string& target)
{
    m_target = target;
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail(EISDIR, target);
        // The new file goes beside the file itself, not beside a link to it.
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved)) m_target = resolved;
        m_mode = st.st_mode & 07777;
        CFileException e;
        if (!m_guard.Open(m_target, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &e) &&
            e.m_cause == CFileException::sharingViolation)
            throw e;
    } else {
        m_mode = 0666u & ~currentUmask();
    }
    m_temp = createSiblingFile(m_target, "save");
    CFileException e;
    if (!m_file.Open(m_temp, CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary, &e)) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        throw e;
    }
}

void ReplacingFile::Commit()
{
    if (::fchmod(m_file.Descriptor(), static_cast<mode_t>(m_mode)) != 0) fail(errno, m_temp);
    m_file.Flush();
    m_file.Close();
    CFile::Rename(m_temp, m_target);
    m_committed = true;
    m_guard.Abort();
    syncFolder(folderOf(m_target));
}

}  // namespace kvcore
