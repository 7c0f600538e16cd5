/*
 * Keeps the updater's state in one section of an INI file and checks what it reads back. The
 * constructor opens the file once to prove that it is writable and parses as settings, and notes
 * the result in m_open; later calls build their own CProfileStore on m_path and fail while m_open
 * is false, except that GetProgramFolder can still fall back on the running program's folder. Text
 * entries pass through GetValue and SetValue, while the update time is stored as binary. The
 * getters that return 0 on failure leave their output argument as it was, so a caller's default
 * survives.
 */
#include "UpdaterRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Signature.h"
#include "UpdateLog.h"
#include "kv/sys/error.h"
#include "kv/sys/folders.h"
#include "kv/sys/profile.h"

namespace {
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// A read interrupted by a signal is retried. The size is checked after each block, so the text can
// pass 1048576 bytes by at most one 8192-byte buffer before the read is given up.
bool readAll(int fd, std::string& out)
{
    out.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > kMaxSettingsBytes) return false;
    }
}
}  // namespace

std::string CUpdaterRegistry::DefaultPath()
{
    return CProfileStore::ForMachine("Kavrel").Path();
}

CUpdaterRegistry::CUpdaterRegistry() : CUpdaterRegistry(DefaultPath())
{
}

// Empty text counts as settings, which lets a file just created by the constructor pass. The text
// "a=1\r\nb" fails: its first line is cut to "a=1" and has a name and a sign, but the second, "b",
// has no '='.
bool CUpdaterRegistry::IsWellFormed(const std::string& bytes)
{
    if (bytes.size() > kMaxSettingsBytes) return false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Without the cast, bytes from 0x80 up, such as those of UTF-8 letters, could compare as
        // negative and be refused as control characters.
        for (char c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return false;
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const char lead = line[first];
        if (lead == ';' || lead == '#') continue;
        if (lead == '[') {
            const auto close = line.find_last_not_of(" \t");
            // "[" fails because its last character is not ']', and "[]" because the section name
            // is empty.
            if (line[close] != ']' || close == first + 1) return false;
            continue;
        }
        const auto eq = line.find('=');
        // A '=' as the first character after the blanks leaves no name, so "  =x" is refused,
        // while "x=" passes with an empty value.
        if (eq == std::string::npos || eq == first) return false;
    }
    return true;
}

CUpdaterRegistry::CUpdaterRegistry(std::string settingsPath) : m_path(std::move(settingsPath))
{
    // Full access: the file must be open for writing by this process, and be a settings file.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        UpdateLog("Registry error: " + KVErrorText(static_cast<DWORD>(errno)));
        return;
    }
    std::string bytes;
    const bool read = readAll(fd, bytes);
    ::close(fd);
    if (!read || !IsWellFormed(bytes)) {
        UpdateLog("Registry error: " + m_path + " is not a settings file; it is left as it is");
        return;
    }
    m_open = true;
}

int CUpdaterRegistry::GetValue(const std::string& name, std::string& value, std::size_t maxBytes)
{
    const CProfileStore store(m_path);
    if (!m_open || !store.HasEntry(kSection, name)) {
        UpdateLog("Couldn't get " + name);
        return 0;
    }
    std::string text = store.GetProfileString(kSection, name);
    // The limit counts a terminating zero: with 200, a text of 199 characters fits, and one of 200
    // is refused whole rather than cut.
    if (text.size() + 1 > maxBytes) {
        UpdateLog("Couldn't get " + name);
        return 0;
    }
    value = std::move(text);
    return 1;
}

int CUpdaterRegistry::SetValue(const std::string& name, const std::string& value)
{
    CProfileStore store(m_path);
    if (!m_open || !store.WriteProfileString(kSection, name, value)) {
        UpdateLog("Couldn't set " + name);
        return 0;
    }
    return 1;
}

int CUpdaterRegistry::GetLastFilename(std::string& name)
{
    return GetValue(kLastFilename, name, 200);
}

int CUpdaterRegistry::SetLastFilename(const std::string& name)
{
    return SetValue(kLastFilename, name);
}

int CUpdaterRegistry::GetLastUpdateTime(std::int64_t& time)
{
    const CProfileStore store(m_path);
    std::vector<std::uint8_t> bytes;
    if (!m_open || !store.GetProfileBinary(kSection, kLastUpdateTime, bytes) ||
        (bytes.size() != 4 && bytes.size() != 8)) {
        UpdateLog(std::string("Couldn't get ") + kLastUpdateTime);
        return 0;
    }
    std::uint64_t v = 0;
    // The lowest byte is stored first, so the number is built from the last byte down: 10 27 00 00
    // gives 0x2710, which is 10000. Four bytes of FF give 4294967295 and not -1, because v is
    // unsigned and 64 bits wide.
    for (std::size_t i = bytes.size(); i-- > 0;) v = (v << 8) | bytes[i];
    // An older 4-byte value holds the seconds as an unsigned 32-bit number.
    time = static_cast<std::int64_t>(v);
    return 1;
}

int CUpdaterRegistry::SetLastUpdateTime(std::int64_t time)
{
    std::uint8_t bytes[8];
    auto v = static_cast<std::uint64_t>(time);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(v & 0xFF);
        v >>= 8;
    }
    CProfileStore store(m_path);
    if (!m_open || !store.WriteProfileBinary(kSection, kLastUpdateTime, bytes, sizeof bytes)) {
        UpdateLog(std::string("Couldn't set ") + kLastUpdateTime);
        return 0;
    }
    return 1;
}

int CUpdaterRegistry::GetBuiltDate(std::string& day)
{
    std::string text;
    if (!GetValue(kBuiltDate, text, 9)) return 0;
    // A build day is eight digits; anything else counts as missing.
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos) {
        UpdateLog(std::string("Couldn't get ") + kBuiltDate);
        return 0;
    }
    day = text;
    return 1;
}

int CUpdaterRegistry::GetProgramFolder(std::string& folder)
{
    std::string path;
    if (GetValue(kPath, path, 260) && !path.empty()) {
        folder = path;
        return 1;
    }
    // In place of the program's registered path: the running program's folder, when the main program lies there.
    const std::string own = KVProgramFolder();
    const std::string appPath = KVJoinPath(own, "Kavrel");
    struct stat st { };
    // stat follows symbolic links, so a link to a regular file counts as the main program, but a
    // folder of that name does not.
    if (own.empty() || ::stat(appPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        UpdateLog("Couldn't open " + appPath);
        return 0;
    }
    folder = own;
    return 1;
}

bool CUpdaterRegistry::GetUpdateKey(std::array<std::uint8_t, 32>& key)
{
    std::string hex;
    // 64 hex digits, two for each of the 32 key bytes, and the terminating zero.
    if (!GetValue(kUpdateKey, hex, 65)) return false;
    struct stat st { };
    // Mode 0644 passes; 0664 does not, since the group could write the file.
    if (::stat(m_path.c_str(), &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0) ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        UpdateLog(std::string("The update key is not used: others than its owner may change ") + m_path);
        return false;
    }
    if (!FromHex(hex, key.data(), key.size())) {
        UpdateLog(std::string("Couldn't get ") + kUpdateKey);
        return false;
    }
    return true;
}
