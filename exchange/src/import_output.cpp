/*
 * Builds a survey file from imported data by way of one temporary file per channel.
 * BuildSurveyFile registers lines and channels, lets the caller's data pass fill the buffered
 * channel files, then copies these one after another into the output. That way the source can be
 * read row by row although the survey data is written channel by channel. CImportScratch owns a
 * temporary folder and deletes it with its contents when destroyed.
 */
#include "kv/exchange/import_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "kv/core/KVFileUtil.h"
#include "kv/core/UAC.h"
#include "kv/exchange/progress_dlg.h"
#include "kv/sys/file.h"

namespace kvx {

CImportScratch::~CImportScratch()
{
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// mkdtemp replaces the XXXXXX in place with a unique suffix. m_path is set after it succeeds, so
// the destructor has nothing to delete after a failure.
bool CImportScratch::Create()
{
    std::string tmp;
    if (!CUAC::GetUserKavrelTempDirectory(tmp) || tmp.empty()) return false;
    std::string pattern = tmp + "/import-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    m_path = pattern;
    return true;
}

CChannelFiles::~CChannelFiles()
{
    for (std::size_t i = 0; i < m_files.size(); ++i) Remove(i);
}

bool CChannelFiles::Create(const std::string& base, std::size_t count)
{
    // Buffers share about 16 MB, each between 4 KB and 256 KB.
    const std::size_t each = std::clamp<std::size_t>(count ? (std::size_t(16) << 20) / count : 0, 4096, 256 * 1024);
    // With 64 channels or fewer a buffer gets the full 256 KB, with 1024 it gets 16 KB; above 4096
    // channels the 4 KB floor lifts the total past 16 MB.
    m_files.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Buffer& b = m_files[i];
        b.path = base + "." + std::to_string(i);
        b.fd = ::open(b.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (b.fd < 0) {
            // Closes and deletes the files opened so far, so a failed call leaves none behind.
            for (std::size_t k = 0; k < i; ++k) Remove(k);
            m_files.clear();
            return false;
        }
        b.data.resize(each);
    }
    return true;
}

// write may take fewer bytes than asked or be interrupted by a signal, hence the loop. The buffer
// counts as empty once all of it is out; it then grows if the next piece of need bytes would not
// fit.
void CChannelFiles::flush(Buffer& b, std::size_t need)
{
    std::size_t done = 0;
    while (done < b.used) {
        const ssize_t n = ::write(b.fd, b.data.data() + done, b.used - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw CFileException(CFileException::OsErrorToCause(errno), errno, b.path);
        }
        done += static_cast<std::size_t>(n);
    }
    b.written += static_cast<std::int64_t>(b.used);
    b.used = 0;
    if (need > b.data.size()) b.data.resize(need);
}

void CChannelFiles::FlushAll()
{
    for (auto& b : m_files)
        if (b.fd >= 0) flush(b);
}

std::int64_t CChannelFiles::Length(std::size_t i) const
{
    return m_files[i].written + static_cast<std::int64_t>(m_files[i].used);
}

// Flushes first so that buffered bytes are read back too. Returns false if the file ends early, a
// read fails or sink refuses a block.
bool CChannelFiles::ReadChunks(std::size_t i, std::size_t chunkBytes,
                               const std::function<bool(const char*, std::size_t)>& sink)
{
    Buffer& b = m_files[i];
    if (b.fd < 0) return false;
    flush(b);
    // The minimum of 1 applies to an empty channel, which skips the loop and succeeds without
    // calling sink.
    std::vector<char> chunk(
        std::min<std::size_t>(chunkBytes, static_cast<std::size_t>(std::max<std::int64_t>(b.written, 1))));
    std::int64_t at = 0;
    while (at < b.written) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(b.written - at, static_cast<std::int64_t>(chunk.size())));
        const ssize_t n = ::pread(b.fd, chunk.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (!sink(chunk.data(), static_cast<std::size_t>(n))) return false;
        at += n;
    }
    return true;
}

// Can be called again for the same channel, because fd is -1 after the first time; the destructor
// relies on this.
void CChannelFiles::Remove(std::size_t i)
{
    Buffer& b = m_files[i];
    if (b.fd >= 0) {
        ::close(b.fd);
        b.fd = -1;
        ::unlink(b.path.c_str());
    }
    b.data = {};
    b.used = 0;
}

std::string TemporaryBase(const std::string& scratchFolder, const std::string& sourcePath)
{
    const auto slash = sourcePath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // The last extension goes, so a.b.xyz becomes a.b, but a name whose only dot comes first is
    // kept.
    if (dot != std::string::npos && dot != 0) name.erase(dot);
    return scratchFolder + "/" + name;
}

int BuildSurveyFile(SurveyOutputJob& job)
{
    CKVFileUtil& out = *job.out;
    auto& channels = *job.channels;
    CImportProgressDlg* progress = job.progress;

    for (const auto& line : *job.lines)
        if (!out.AddProfileToStructure(line.name, line.locations)) return 0;
    for (auto& c : channels) {
        if (c.Skipped()) continue;
        if (c.dataType == DT_TEXT)
            c.recordType = RT_TEXT;
        else
            c.width = 1;
        if (!out.AddChannelToStructure(c.ToRecord())) return 0;
    }
    if (progress) {
        progress->SetWindowText("Import");
        progress->ResetBars();
        progress->SetFileText(job.sourcePath);
    }
    if (!out.SaveProfileStructure() || !out.SaveChannelStructure() || !out.StartWriteData()) return 0;
    if (job.scratchFolder.empty()) return 0;

    CChannelFiles files;
    // Skipped channels get a file as well, so that an index means the same channel here, in the
    // data pass and in the copy loop.
    if (!files.Create(TemporaryBase(job.scratchFolder, job.sourcePath), channels.size())) return 0;
    if (!job.dataPass(files)) return 0;
    files.FlushAll();

    if (progress) {
        progress->SetWindowText("Writting down data to file");
        progress->SetFileText("Please wait a second");
        progress->ResetBars();
    }
    const std::size_t n = channels.size();
    for (std::size_t i = 0; i < n; ++i) {
        KVSendImportProgress(progress, "ChannelPercent", static_cast<int>(100 * i / n));
        if (!channels[i].Skipped()) {
            const bool copied = files.ReadChunks(i, kCopyChunkBytes, [&](const char* block, std::size_t bytes) {
                return out.WriteHuge(block, bytes) != 0;
            });
            if (!copied) return 0;
        }
        // Deleting a file as soon as it is copied gives back its disk space while the output
        // grows.
        files.Remove(i);
    }
    if (!out.EndWriteData()) return 0;
    return out.CloseCurFile() ? 1 : 0;
}

}  // namespace kvx
