#pragma once
// A file written under a name of its own beside its target, which takes the target's name only once it is
// complete and on disk; on every other path it goes, and an existing target stays as it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kv/sys/atomic_file.h"

namespace kvx {

class CStagedFile {
public:
    explicit CStagedFile(std::string target);
    ~CStagedFile();
    CStagedFile(const CStagedFile&) = delete;
    CStagedFile& operator=(const CStagedFile&) = delete;

    // Creates the file beside the target; keepOpen leaves it open for Write, otherwise another writer fills it
    // through Path(). false when it cannot be made (ErrorText says why).
    bool Create(bool keepOpen = true);
    const std::string& Path() const { return m_staged; }
    const std::string& Target() const { return m_target; }
    // Buffered writes (a block of at least the buffer's size goes straight to the file); a failed write throws
    // CFileException.
    void Write(const void* bytes, std::size_t n);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Writes what is buffered, flushes the file to disk, closes it, renames it over the target and flushes the
    // folder.
    bool Commit();
    // The system's text for the last failure.
    const std::string& ErrorText() const { return m_error; }

private:
    void flush();
    void put(const void* bytes, std::size_t n);
    bool fail(int error);
    std::string m_target;
    std::string m_staged;
    kvsys::AtomicFile m_file;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    std::string m_error;
};

// The box a writer shows when its output cannot be made, written or put in place: the system's text, captioned
// "Error".
void ShowFileError(const std::string& text);

}  // namespace kvx
