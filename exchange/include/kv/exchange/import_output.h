#pragma once
// The output of every record importer: the survey file is written channel after channel, while a source gives
// its values record by record. One data pass appends each channel's elements to a temporary file of its own;
// the copy pass then moves the files, in fixed-size chunks, into the data section one after another.
// Temporary files live in a private folder of the import, which goes with its content on every path.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/exchange/import_channel.h"

class CKVFileUtil;
class CImportProgressDlg;

namespace kvx {

// One line of an importer's line table.
struct ImportLineRecord {
    std::string name;
    long locations = 0;
    std::int64_t endPosition = 0;  // the source position just after the line's last record
};

// A folder of its own for one import, inside the user's Kavrel temporary folder; removed with everything in it
// when the object goes.
class CImportScratch {
public:
    CImportScratch() = default;
    ~CImportScratch();
    CImportScratch(const CImportScratch&) = delete;
    CImportScratch& operator=(const CImportScratch&) = delete;
    // false when the temporary folder cannot be had or made.
    bool Create();
    const std::string& Path() const { return m_path; }
    // A path inside the folder.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The temporary channel files "<base>.<i>", one per channel-table entry, written through buffers.
class CChannelFiles {
public:
    CChannelFiles() = default;
    ~CChannelFiles();
    CChannelFiles(const CChannelFiles&) = delete;
    CChannelFiles& operator=(const CChannelFiles&) = delete;
    // Creates count empty files; false (none left) when one cannot be created.
    bool Create(const std::string& base, std::size_t count);
    // Appends bytes to file i; a failed write throws CFileException.
    void Append(std::size_t i, const void* bytes, std::size_t n)
    {
        Buffer& b = m_files[i];
        if (b.used + n > b.data.size()) flush(b, n);
        std::copy_n(static_cast<const char*>(bytes), n, b.data.data() + b.used);
        b.used += n;
    }
    // Writes what is buffered (a failure throws CFileException).
    void FlushAll();
    // The bytes written to file i.
    std::int64_t Length(std::size_t i) const;
    // Reads file i from its start in chunks of at most chunkBytes; sink returns false to stop. false when the
    // file could not be read or the sink stopped.
    bool ReadChunks(std::size_t i, std::size_t chunkBytes, const std::function<bool(const char*, std::size_t)>& sink);
    // Closes and deletes file i.
    void Remove(std::size_t i);
    std::size_t Count() const { return m_files.size(); }
    const std::string& Name(std::size_t i) const { return m_files[i].path; }

private:
    struct Buffer {
        std::string path;
        int fd = -1;
        std::vector<char> data;
        std::size_t used = 0;
        std::int64_t written = 0;
    };
    void flush(Buffer& b, std::size_t need = 0);
    std::vector<Buffer> m_files;
};

// The base of the temporary file names: the source's file name without its extension, in the scratch folder.
std::string TemporaryBase(const std::string& scratchFolder, const std::string& sourcePath);

// The chunk the copy pass moves at a time.
inline constexpr std::size_t kCopyChunkBytes = std::size_t(4) << 20;

// Writes the survey file through out (created empty by the engine): line and channel headers, the data pass
// into the temporary files, the copy pass into the data section, then closes the file. progress gets the
// captions and texts of an import (it may be null). dataPass appends the elements of each imported entry and
// returns false to end the import with 0. 1 when the survey file was written and closed, 0 otherwise.
struct SurveyOutputJob {
    CKVFileUtil* out = nullptr;
    CImportProgressDlg* progress = nullptr;
    std::string sourcePath;
    std::string scratchFolder;
    const std::vector<ImportLineRecord>* lines = nullptr;
    std::vector<ImportChannel>* channels = nullptr;
    std::function<bool(CChannelFiles&)> dataPass;
};
int BuildSurveyFile(SurveyOutputJob& job);

}  // namespace kvx
