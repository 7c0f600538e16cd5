#pragma once
// The Updater's machine-wide settings: the INI file "Kavrel.ini" in the program folder, section "Kavrel",
// which stands for the machine-wide key of the installation. It persists between runs.
//
// Entries: "lastFilename" (the last archive installed), "lastUpdateTime" (seconds since 1970 UTC, 8 bytes
// little-endian as hex; a 4-byte value of an older installation still reads), "Built Date" (yyyymmdd, by the
// setup), "Path" (the program folder, by the setup) and "Update Key" (the hex text of the 32-byte Ed25519
// public key that update archives are signed against, by the setup).
#include <array>
#include <cstdint>
#include <string>

class CUpdaterRegistry {
public:
    static constexpr const char* kSection = "Kavrel";
    static constexpr const char* kLastFilename = "lastFilename";
    static constexpr const char* kLastUpdateTime = "lastUpdateTime";
    static constexpr const char* kBuiltDate = "Built Date";
    static constexpr const char* kPath = "Path";
    static constexpr const char* kUpdateKey = "Update Key";

    // The settings of the running program's folder.
    CUpdaterRegistry();
    // The settings file at a path. Opens it for reading and writing, creating it when missing; a file that
    // cannot be opened so, or that is not a settings file, is logged ("Registry error: ") and stays closed.
    explicit CUpdaterRegistry(std::string settingsPath);

    static std::string DefaultPath();
    const std::string& SettingsPath() const { return m_path; }
    bool IsOpen() const { return m_open; }

    // Each returns 1 on success; a failure logs "Couldn't get " or "Couldn't set " and the name, and gives 0.
    int GetLastFilename(std::string& name);
    int SetLastFilename(const std::string& name);
    int GetLastUpdateTime(std::int64_t& time);
    int SetLastUpdateTime(std::int64_t time);
    int GetBuiltDate(std::string& day);
    // Any text entry by name, read with room for maxBytes (its terminating zero included).
    int GetValue(const std::string& name, std::string& value, std::size_t maxBytes = 200);
    int SetValue(const std::string& name, const std::string& value);
    // The program folder: "Path", else the running program's folder when "Kavrel" lies there.
    int GetProgramFolder(std::string& folder);
    // The public key that update archives are signed against. The key is taken only from a settings file that
    // nobody but its owner (the user the Updater runs as, or root) can write.
    bool GetUpdateKey(std::array<std::uint8_t, 32>& key);

    // Whether a text is a settings file: text lines that are empty, comments, "[section]" or "name=value".
    static bool IsWellFormed(const std::string& bytes);

private:
    std::string m_path;
    bool m_open = false;
};
