#pragma once
// The file side of the tools' save flow: whether the chosen output is the input itself, whether it exists, and
// the writer. The writer fills a copy beside the output that replaces it only once the whole pass has been
// written, so a failed pass leaves the old output as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "XyzTextReader.h"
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

// The bar's value from the reader's position: position x 100 / length, 100 for an empty file.
int ProgressPercent(std::int64_t position, std::int64_t length);

struct PassOutcome {
    bool written = false;  // the output is whole and in place
    bool readFailed = false;  // the input could not be read to its end
};

// One pass over the reader's file, from its first line, into out, which is open: `each` gets every line with its
// file line number and writes what it makes of it; when it returns false the pass ends there, as finished.
// progress hears the bar's value whenever it changes, and 100 at the end. The output is committed only when every
// line read was written and the input was read to its end (or to where `each` ended it); else it is cancelled.
PassOutcome WritePass(CXyzTextReader& reader, XyzOutput& out, const std::function<void(int)>& progress,
                      const std::function<bool(const std::string& line, std::int64_t number)>& each);

}  // namespace xyz
