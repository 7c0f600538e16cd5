#pragma once
// Reading zip archives (over libzip): open read-only from a file or from bytes in memory, the entries and
// their information, extraction of an entry to a file, and the kit's exceptions with their message.
#include <cstdint>
#include <stdexcept>
#include <string>

class CZipException : public std::exception {
public:
    explicit CZipException(std::string description);
    const char* what() const noexcept override { return m_description.c_str(); }
    // The kit's message (at most 1024 characters).
    const std::string& GetErrorDescription() const { return m_description; }

private:
    std::string m_description;
};

struct CZipFileHeader {
    std::string name;  // the stored path and name
    bool isDirectory = false;  // a folder entry (its name ends in "/")
    bool isSymlink = false;
    bool isSpecial = false;  // a device, pipe or socket
    unsigned unixMode = 0;  // the stored Unix mode (0 when the archive keeps none)
    std::uint64_t size = 0;  // uncompressed
};

class CZipArchive {
public:
    CZipArchive();
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Read-only; throws CZipException when the archive cannot be read.
    void Open(const std::string& path);
    void OpenFromMemory(std::string bytes);
    bool IsClosed() const { return m_zip == nullptr; }
    void Close();
    int GetCount() const;
    // False when the entry's information cannot be read.
    bool GetFileInfo(CZipFileHeader& header, int index) const;
    // Writes the entry's data to a new file at path with the given mode (the file must not exist); throws
    // CZipException when the data cannot be read or the file cannot be written.
    void ExtractFileTo(int index, const std::string& path, unsigned mode);

private:
    void openSource(void* source);
    void* m_zip = nullptr;
    std::string m_bytes;
};
