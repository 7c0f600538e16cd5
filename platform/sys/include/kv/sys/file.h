#pragma once
// Files with exceptions. CFile is an unbuffered binary file over a descriptor; CStdioFile adds a buffer and
// line reading. Share modes are advisory locks: an exclusive opener holds an exclusive lock, a deny-write
// opener a shared one, and an open that cannot get its lock fails with a sharing violation.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "kv/export.h"

class KV_EXPORT CFileException : public std::exception {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(int cause = none, int osError = 0, std::string fileName = {});
    const char* what() const noexcept override;
    // The plain sentence shown to the user, naming the file.
    std::string GetErrorMessage() const;
    // The cause that goes with an errno value.
    static int OsErrorToCause(int osError);

    int m_cause;
    long m_lOsError;
    std::string m_strFileName;

private:
    std::string m_message;
};

class KV_EXPORT CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens at once; throws CFileException on failure.
    CFile(const std::string& path, unsigned flags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens; on failure returns false and, when error is given, fills it.
    virtual bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr);
    // Closes; a failure of the final write-out throws.
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    // Reads up to count bytes; fewer only at the end of the file. Throws on a read error.
    virtual std::size_t Read(void* buffer, std::size_t count);
    // Writes all bytes or throws (a full disk is diskFull).
    virtual void Write(const void* buffer, std::size_t count);
    virtual std::int64_t Seek(std::int64_t offset, SeekPosition from);
    void SeekToBegin() { Seek(0, begin); }
    std::int64_t SeekToEnd() { return Seek(0, end); }
    virtual std::int64_t GetPosition() const;
    virtual std::int64_t GetLength() const;
    virtual void SetLength(std::int64_t length);
    // Writes buffered bytes and asks the system to keep them (fsync).
    virtual void Flush();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetFilePath() const { return m_path; }
    int Descriptor() const { return m_fd; }

    static void Remove(const std::string& path);
    static void Rename(const std::string& from, const std::string& to);

protected:
    [[noreturn]] void fail(int osError) const;
    int m_fd = -1;
    std::string m_path;
};

class KV_EXPORT CStdioFile : public CFile {
public:
    CStdioFile();
    CStdioFile(const std::string& path, unsigned flags);
    ~CStdioFile() override;

    bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr) override;
    void Close() override;
    void Abort() override;
    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::int64_t GetPosition() const override;
    std::int64_t GetLength() const override;
    void SetLength(std::int64_t length) override;
    void Flush() override;

    // Reads the bytes up to and including the next line feed; the line feed is dropped, a carriage return
    // before it is kept. False at the end of the file when nothing was read.
    bool ReadString(std::string& line);
    void WriteString(const std::string& text);

private:
    void flushWrite();
    void dropRead();
    std::vector<char> m_buf;
    std::size_t m_rpos = 0, m_rlen = 0;  // read buffer window
    std::size_t m_wlen = 0;  // pending written bytes
    std::int64_t m_filePos = 0;  // position of the descriptor
};
