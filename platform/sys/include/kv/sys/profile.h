#pragma once
// The profile store in place of the registry: INI files of sections and entries. A program's per-user
// key lives in $XDG_CONFIG_HOME/<company>/<program>.ini; a machine-wide key in <program folder>/<name>.ini.
// Binary values are stored as hex text. Every call reads or writes the file at once.
#include <cstdint>
#include <string>
#include <vector>

#include "kv/export.h"

class KV_EXPORT CProfileStore {
public:
    CProfileStore() = default;
    explicit CProfileStore(std::string iniPath) : m_path(std::move(iniPath)) { }
    // The per-user store of a program of a company; a company left empty puts the file straight into
    // $XDG_CONFIG_HOME.
    static CProfileStore ForUser(const std::string& company, const std::string& program);
    // The machine-wide store named name, in the program folder.
    static CProfileStore ForMachine(const std::string& name);

    const std::string& Path() const { return m_path; }
    bool HasEntry(const std::string& section, const std::string& entry) const;

    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue = {}) const;
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
    // An entry that is missing or not a whole number gives the default.
    int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) const;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
    // False when the entry is missing or not hex text of whole bytes.
    bool GetProfileBinary(const std::string& section, const std::string& entry, std::vector<std::uint8_t>& bytes) const;
    bool WriteProfileBinary(const std::string& section, const std::string& entry, const void* data, std::size_t size);
    // Removes one entry, or a whole section.
    bool DeleteEntry(const std::string& section, const std::string& entry);
    bool DeleteSection(const std::string& section);

private:
    std::string m_path;
};

// The recent-file list: up to size paths, newest first, kept in a section as File1..FileN.
class KV_EXPORT CRecentFileList {
public:
    CRecentFileList(std::string section, int size, std::string entryFormat = "File%d");
    int GetSize() const { return m_size; }
    // The entry at index (empty when the list is shorter).
    std::string operator[](int index) const;
    int Count() const { return static_cast<int>(m_files.size()); }
    // Puts a path first; an equal path further down goes away, the oldest drops off a full list.
    void Add(const std::string& path);
    void Remove(int index);
    void ReadList(const CProfileStore& store);
    bool WriteList(CProfileStore& store) const;

private:
    std::string m_section, m_format;
    int m_size;
    std::vector<std::string> m_files;
};
