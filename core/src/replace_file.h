#pragma once
// Writing a file that replaces another only once it is complete: the new contents go to a file beside the
// target, which is flushed to disk and then renamed over the target. Until that rename the target stays as it
// was, whatever fails on the way.
#include <string>

#include "kv/sys/atomic_file.h"
#include "kv/sys/file.h"

namespace kvcore {

class ReplacingFile {
public:
    ReplacingFile() = default;
    // Removes the new file unless it was committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Prepares the replacement of target: refuses a target that another opener holds for writing, and creates
    // the new file in the target's folder. Throws CFileException when either fails.
    void Begin(const std::string& target);
    // The new file, open for writing in binary mode.
    CStdioFile& File() { return m_file; }
    // Flushes the new file to disk, gives it the target's permissions, renames it over the target and flushes the
    // folder.
    // Throws CFileException; the target is then untouched.
    void Commit();

private:
    std::string m_target;
    std::string m_temp;
    kvsys::AtomicFile m_copy;
    CStdioFile m_file;
    CFile m_guard;  // holds the existing target against exclusive openers while the new file is written
    bool m_committed = false;
};

}  // namespace kvcore
