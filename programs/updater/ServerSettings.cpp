/*
 * Reads the login and address of the update server from a small ini file, refusing the file at the
 * first condition that fails. The descriptor is opened once, its type, owner and permissions are
 * checked, and only then is the text read and parsed line by line. The URL is checked last, and
 * the caller's settings are replaced only after everything has passed.
 */
#include "ServerSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ArchiveNames.h"
#include "UpdateLog.h"
#include "UpdaterRegistry.h"
#include "kv/sys/error.h"

namespace {
std::string trim(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

bool CServerSettings::Load(const std::string& path, CServerSettings& settings)
{
    const std::string refused = "The update server settings " + path + " are not used: ";
    // O_NOFOLLOW makes the open fail on a symbolic link, and since the checks below use fstat on
    // this descriptor, they concern the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        UpdateLog(refused + KVErrorText(static_cast<DWORD>(errno)));
        return false;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        UpdateLog(refused + "not a file");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        UpdateLog(refused + "the file belongs to another user");
        return false;
    }
    // Mode 0600 passes; 0640 is refused for its group read bit.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        UpdateLog(refused + "others than its owner may read or change the file");
        return false;
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Exactly 65536 bytes are still accepted; one more ends the reading and is refused below.
        if (bytes.size() > 65536) break;
    }
    ::close(fd);
    if (bytes.size() > 65536 || !CUpdaterRegistry::IsWellFormed(bytes)) {
        UpdateLog(refused + "it is not a settings file");
        return false;
    }

    CServerSettings read;
    std::string section;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = trim(bytes.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Drops the first and last character: "[Server]" has 8, and the 6 from index 1 give
            // "Server".
            section = trim(line.substr(1, line.size() - 2));
            continue;
        }
        if (section != "Server") continue;
        const auto eq = line.find('=');
        const std::string name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (name == "Url")
            read.url = value;
        else if (name == "User")
            read.user = value;
        else if (name == "Password")
            read.password = value;
        else if (name == "CAFile")
            read.caFile = value;
    }

    const bool ftp = CompareNoCase(read.url.substr(0, 6), "ftp://") == 0;
    const bool ftps = CompareNoCase(read.url.substr(0, 7), "ftps://") == 0;
    // An empty URL matches neither scheme, so back() is not called on an empty string.
    if ((!ftp && !ftps) || read.url.back() != '/') {
        UpdateLog(refused + "Url is no FTP folder URL (ftp://host/folder/)");
        return false;
    }
    const std::size_t authority = read.url.find("//") + 2;
    const std::size_t pathStart = read.url.find('/', authority);
    // Only the part between "//" and the next "/" is searched, so an "@" in the folder path is
    // allowed.
    if (read.url.substr(authority, pathStart - authority).find('@') != std::string::npos) {
        UpdateLog(refused + "Url must not carry the login; give it as User and Password");
        return false;
    }
    settings = std::move(read);
    return true;
}
