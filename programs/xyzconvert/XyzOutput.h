#pragma once
// The file side of the tools' save flow: whether the chosen output is the input itself, whether it exists, and
// the writer. The writer fills a copy beside the output that replaces it only once the whole pass has been
// written, so a failed pass leaves the old output as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "kv/sys/atomic_file.h"

namespace xyz {

// Whether two paths name one file: by device and inode when both exist, else by their canonical paths.
bool SameFile(const std::string& a, const std::string& b);
// Whether a file of that name can be opened for reading.
bool OutputExists(const std::string& path);

class XyzOutput {
public:
    // Makes the copy beside path; false when it cannot be made.
    bool Open(const std::string& path);
    // Appends text and a line break.
    bool WriteLine(std::string_view text);
    // Writes what is held back and puts the copy in place of the output.
    bool Commit();
    // Drops the copy; the output stays as it was.
    void Cancel();
    bool Failed() const { return m_failed; }
    const std::string& Path() const { return m_path; }
    // The system's reason of the failure.
    int Error() const { return m_error; }
    // The sentence said when writing failed, naming the output.
    std::string FailureText() const;

private:
    bool flush();
    kvsys::AtomicFile m_file;
    std::string m_path;
    std::string m_buffer;
    bool m_failed = false;
    int m_error = 0;
};

}  // namespace xyz
