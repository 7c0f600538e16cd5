// New survey files from an open session: lines broken by the values of a channel, lines merged, and empty
// records inserted into the survey file itself. Each new file replaces its target only once it is complete.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kv/core/FileSession.h"
#include "kv/core/PercentDialog.h"
#include "kv/core/UAC.h"
#include "kv/prompt.h"
#include "kv/sys/copy.h"
#include "kv/sys/folders.h"
#include "kv/user_messages.h"
#include "replace_file.h"
#include "survey_internal.h"

using namespace kvcore;

namespace {

// Stands for locations whose value has no usable integer part. It is an ordinary int, so such
// pieces take part in sorting by its size, and they are named "*" instead of by number.
constexpr int kMissingKey = 1234567890;

// Truncates toward zero, so 2.9 gives 2, and both 0.7 and -0.7 give 0. Neighbouring values with
// equal keys stay in one piece.
int pieceKey(double v)
{
    // Must come before the cast, because converting NaN or a value outside the int range is
    // undefined. NaN needs its own test, since both comparisons are false for it.
    if (std::isnan(v) || v > 2147483647.0 || v < -2147483648.0) return kMissingKey;
    return static_cast<int>(std::trunc(v));
}

// Used to refuse an output path that names one of the session's own files.
bool samePath(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // Compares the files themselves, so two spellings of one path or a link match. It cannot
    // succeed while either file does not exist, which is usual for a new target, hence the
    // comparison of resolved paths below.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    // A failed resolution gives an empty path; without this test two failures would count as the
    // same file.
    return !ca.empty() && ca == cb;
}

// Removes a file when the scope ends.
class TempFile {
public:
    explicit TempFile(std::string path) : m_path(std::move(path)) { }
    ~TempFile()
    {
        // An empty path means no file was made, so there is nothing to remove.
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    // A copy would unlink the same path a second time, and the first to go would take the file
    // from under the other.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A line's first location in a channel block and its number of locations, for every line.
std::vector<std::pair<long, long>> lineSpans(const CKVFileUtil& f)
{
    std::vector<std::pair<long, long>> spans;
    long first = 0;
    for (const KVProfileStruct& p : f.profiles) {
        spans.emplace_back(first, p.locationNum);
        first += p.locationNum;
    }
    return spans;
}

}  // namespace

// Creates an empty file and returns its path, or an empty string on failure. The caller has to
// remove the file; both callers here hand the path to a TempFile.
std::string CFileSession::makeTempFile(const std::string& stem)
{
    std::string folder;
    if (!CUAC::GetUserKavrelTempDirectory(folder)) return {};
    std::string pattern = KVJoinPath(folder, stem + "_XXXXXX.kvt");
    // The 4 is the length of ".kvt", which follows the X's. The call writes the unique name into
    // pattern and creates the file at once, so no other process can take the name in between.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

// Writes the line records, then the channel records, then one data block per kept channel in
// display order. writeChannel must write exactly as many locations as the counts in lines add up
// to, since nothing here compares them. Returns 1 once committed, otherwise 0.
int CFileSession::WriteNewSurvey(const std::string& target, CKVFileUtil& source,
                                 const std::vector<KVProfileStruct>& lines, const std::string& caption,
                                 const ChannelWriter& writeChannel, std::string* failure)
{
    ReplacingFile out;
    try {
        out.Begin(target);
    } catch (const CFileException&) {
        // The caller may already have opened the window, as SeparateProfiles does. failure is left
        // untouched on this path.
        ClosePercentWindow();
        return 0;
    }
    if (!percentDialog)
        OpenPercentWindow(caption);
    else
        percentDialog->SetWindowText(caption);
    try {
        CStdioFile& o = out.File();
        if (!source.SaveChangedProfileStructureToFile(&o, lines) || !source.SaveChannelStructureToFile(&o))
            throw CFileException(CFileException::invalidFile, 0, target);
        // The data must follow both structure blocks, so this comes after they are saved.
        source.StartWriteDataToFile(&o);
        const HWND window = percentDialog ? percentDialog->GetSafeHwnd() : nullptr;
        const int n = source.GetChannelNumber();
        for (int d = 0; d < n; ++d) {
            // Progress by display position: with 4 channels it reports 0, 25, 50 and 75.
            SendMessage(window, UM_COPY_PERCENT, static_cast<WPARAM>(100 * d / n), 0);
            const int chan = source.GetFileChanIndex(d);
            // Channels marked deleted get no data block; the position still counts toward the
            // progress.
            if (chan < 0 || source.IsFileChannelMarkedToDelete(chan)) continue;
            writeChannel(o, source.channels[static_cast<std::size_t>(chan)]);
        }
        source.EndWriteDataToFile(&o);
        // Last step inside the try, so an exception from any earlier write leaves the target
        // unreplaced.
        out.Commit();
    } catch (const CFileException& e) {
        ClosePercentWindow();
        if (failure) *failure = e.GetErrorMessage();
        return 0;
    }
    ClosePercentWindow();
    return 1;
}

// ------------------------------------------------------------------------------------------------ break lines

int CFileSession::SeparateProfiles(std::string newFile, int channel, int sort)
{
    if (samePath(newFile, fileName) || samePath(newFile, workFileName)) return 0;
    const int position = fileAccess.GetDisplayChanIndex(channel);
    if (position < 0 || fileAccess.IsFileChannelMarkedToDelete(channel)) return 0;
    // The channel's place among the channels a compacted copy keeps.
    int kept = 0;
    // For a channel at display position 3 with one of positions 0 to 2 marked deleted, kept is 2.
    for (int p = 0; p < position; ++p) kept += !fileAccess.IsFileChannelMarkedToDelete(fileAccess.GetFileChanIndex(p));

    std::string stem = KVFileNameOf(fileName);
    if (const auto dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
    // Declared before copy, so it is destroyed after it and the file is removed only when no
    // longer in use.
    TempFile temp(makeTempFile(stem + "_temp"));
    if (temp.path().empty()) return 0;
    if (!fileAccess.SaveFile(temp.path(), nullptr)) return 0;
    CKVFileUtil copy;
    if (!copy.SetFileName(temp.path(), SVY_READ_ONLY, nullptr)) return 0;

    OpenPercentWindow("");
    struct Piece {
        int key;
        long first;
        long count;
    };
    std::vector<Piece> pieces;
    const auto spans = lineSpans(copy);
    for (int line = 0; line < copy.GetProfileNumber(); ++line) {
        long count = 0;
        double* raw = nullptr;
        copy.FillDblArrTotalChanData(kept, count, raw, 0, line);
        // Takes over the array, so it is freed on every way out of the loop body.
        std::unique_ptr<double[]> values(raw);
        if (!raw) continue;
        // Pieces hold locations counted over the whole channel block, not within the line, so that
        // the writer can use them directly as offsets.
        const long first = spans[static_cast<std::size_t>(line)].first;
        for (long k = 0; k < count; ++k) {
            const int key = pieceKey(values[k]);
            // The test k > 0 both keeps a piece from running across two lines and guarantees that
            // back() exists. Values 1.2, 1.9, 2.0, 1.5 give key 1 with 2 locations, key 2 with 1,
            // and key 1 again with 1.
            if (k > 0 && pieces.back().key == key)
                ++pieces.back().count;
            else
                pieces.push_back({key, first + k, 1});
        }
    }
    if (sort) {
        if (percentDialog) percentDialog->SetWindowText("Sorting...    Please wait a second.");
        // Pieces of equal key keep their file order and remain separate lines; they only become
        // neighbours. Keys 1, 2, 1 come out as 1, 1, 2.
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.key < b.key; });
    }
    std::vector<KVProfileStruct> lines;
    // Built after the sort, so the line records follow the same order as the data written below.
    for (const Piece& p : pieces) lines.emplace_back(p.key == kMissingKey ? "*" : std::to_string(p.key), p.count, 0);

    const long total = copy.GetTotalLocationNum(0);
    std::vector<char> block;
    const int done = WriteNewSurvey(newFile, copy, lines, "Write data to the new file",
                                    [&](CStdioFile& o, const KVChannelStruct& c) {
                                        const long bytes = locationBytes(c);
                                        block.resize(static_cast<std::size_t>(total * bytes));
                                        readLocations(copy, c, 0, total, block.data());
                                        // Unsorted pieces are still in file order, so the channel
                                        // block can go out in one write.
                                        if (!sort) {
                                            o.Write(block.data(), block.size());
                                            return;
                                        }
                                        // Each piece is copied from its old offset in the order of
                                        // the new lines. This repeats for each channel, so the
                                        // channels stay aligned location by location.
                                        for (const Piece& p : pieces)
                                            o.Write(block.data() + p.first * bytes,
                                                    static_cast<std::size_t>(p.count * bytes));
                                    });
    copy.CloseCurFile();
    return done;
}

// ------------------------------------------------------------------------------------------------ merge lines

int CFileSession::MergeProfiles(std::string newFile, std::vector<KVProfileStruct>& lines, std::vector<int>& sources)
{
    if (samePath(newFile, fileName) || samePath(newFile, workFileName)) return 0;
    const auto spans = lineSpans(fileAccess);
    // Checked before anything is written, as each source is used as an unchecked index into spans.
    for (int s : sources)
        if (s < 0 || s >= static_cast<int>(spans.size())) return 0;
    std::vector<char> block;
    return WriteNewSurvey(newFile, fileAccess, lines, "Insert record(s) to file",
                          [&](CStdioFile& o, const KVChannelStruct& c) {
                              const long bytes = locationBytes(c);
                              for (int src : sources) {
                                  const auto [first, count] = spans[static_cast<std::size_t>(src)];
                                  block.resize(static_cast<std::size_t>(count * bytes));
                                  readLocations(fileAccess, c, first, count, block.data());
                                  // The locations marked deleted are squeezed out in place.
                                  long keptBytes = 0;
                                  // keptBytes never passes k * bytes, so a move cannot overwrite a
                                  // record not yet examined. With 8-byte records and location 1 of
                                  // 3 deleted, location 2 moves from offset 16 to 8 and 16 bytes
                                  // are written.
                                  for (long k = 0; k < count; ++k) {
                                      if (fileAccess.IsLocMarkedToDelete(src, k)) continue;
                                      if (keptBytes != k * bytes)
                                          std::memmove(block.data() + keptBytes, block.data() + k * bytes,
                                                       static_cast<std::size_t>(bytes));
                                      keptBytes += bytes;
                                  }
                                  o.Write(block.data(), static_cast<std::size_t>(keptBytes));
                              }
                          });
}

// ------------------------------------------------------------------------------------------------ insert records

int CFileSession::AddDataRecord(int line, int location, int count, int after, std::vector<int>& chosen)
{
    // A read-only session's work file is the survey file itself: compacting and deleting it would lose it.
    if (readOnly || !ownWorkCopy) {
        AfxMessageBox("Records cannot be inserted into a file opened read-only.");
        return 0;
    }
    if (count < 1) return 0;
    // 1. The place among the locations not marked deleted, counting at most the line's locations.
    long L = location;
    if (location > 0) {
        // With several lines addressed there is no single line to count in, so the current one
        // decides the place for them all.
        const int at = line < 0 ? currentProfile : line;
        const long n = std::min<long>(location, fileAccess.GetProfileLocationNum(at, 0));
        long kept = 0;
        for (long k = 0; k < n; ++k) kept += !fileAccess.IsLocMarkedToDelete(at, k);
        // Location 5 with two of the first five marked deleted becomes 3. The lower bound of 1
        // keeps a positive location from turning into 0, which means the start of the line.
        L = std::max(kept, 1L);
    }
    // Line indexes of the compacted file: deleted lines go, so later ones move up.
    std::vector<int> compacted(static_cast<std::size_t>(fileAccess.GetProfileNumber()), -1);
    for (int l = 0, next = 0; l < fileAccess.GetProfileNumber(); ++l)
        if (!fileAccess.IsProfileMarkedToDelete(l)) compacted[static_cast<std::size_t>(l)] = next++;
    // Takes a line index of the compacted file, while line and chosen hold indexes from before
    // compaction. A deleted line maps to -1 and so never matches.
    auto chosenLine = [&](int compactedLine) {
        if (line == -1) return true;
        if (line == -2) {
            for (int c : chosen)
                if (c >= 0 && c < static_cast<int>(compacted.size()) &&
                    compacted[static_cast<std::size_t>(c)] == compactedLine)
                    return true;
            return false;
        }
        return line >= 0 && line < static_cast<int>(compacted.size()) &&
               compacted[static_cast<std::size_t>(line)] == compactedLine;
    };

    // 2. The temporary copy and the survey file's access.
    std::string folder;
    if (!CUAC::GetUserKavrelTempDirectory(folder)) {
        AfxMessageBox("GetUserKavrelTempDirectory failed");
        return 0;
    }
    // Asked before the work copy is changed, so a refusal leaves the session as it was.
    const int access = CUAC::GetUserAccess(fileName);
    if (access != UAC_FILE_WRITABLE && access != UAC_FOLDER_WRITABLE) {
        AfxMessageBox(fileName + " couldn't be open");
        return 0;
    }

    // 3. Compaction of the work copy. Each step that fails ends the operation with the survey file untouched.
    {
        TempFile temp(makeTempFile("Temp"));
        if (temp.path().empty() || !fileAccess.SaveFile(temp.path(), nullptr)) {
            if (temp.path().empty()) AfxMessageBox("The temporary file for the inserted records could not be made.");
            return 0;
        }
        // The copy replaces the work copy only when complete; after a failed one the session goes on with its
        // marks as they were.
        const auto profiles = fileAccess.profiles;
        const auto channels = fileAccess.channels;
        const auto marks = fileAccess.locationMarks;
        const auto order = fileAccess.displayOrder;
        // The work copy has to be closed before its contents are overwritten, and is opened again
        // below whether or not the copying succeeded.
        fileAccess.CloseCurFile();
        long error = 0;
        const bool copied = CopyFileWithProgress(temp.path(), workFileName, error) != 0;
        if (!fileAccess.SetFileName(workFileName, SVY_READ_WRITE, nullptr)) {
            AfxMessageBox("The work copy of " + fileName + " could not be opened again.");
            return 0;
        }
        if (!copied) {
            fileAccess.profiles = profiles;
            fileAccess.channels = channels;
            fileAccess.locationMarks = marks;
            fileAccess.displayOrder = order;
            DisplayLastSystemError(error);
            return 0;
        }
    }
    // The old statistics belong to the lines and channels before compaction.
    statistics.clear();
    CreateTotalStatisticsArray();

    // 4. The new line records.
    std::vector<KVProfileStruct> lines = fileAccess.profiles;
    for (int l = 0; l < static_cast<int>(lines.size()); ++l) {
        lines[static_cast<std::size_t>(l)].markedToDelete = 0;
        if (chosenLine(l)) lines[static_cast<std::size_t>(l)].locationNum += count;
    }

    // 5.-10. The survey file anew, each chosen line with the block of empty records at its place.
    const auto spans = lineSpans(fileAccess);
    std::vector<char> records, empty;
    std::string failure;
    const int done = WriteNewSurvey(
        fileName, fileAccess, lines, "Insert record(s) to file",
        [&](CStdioFile& o, const KVChannelStruct& c) {
            const long bytes = locationBytes(c);
            // Rebuilt for each channel, since the record size and the missing value depend on the
            // channel.
            empty.resize(static_cast<std::size_t>(count * bytes));
            fillMissing(empty.data(), count, c);
            for (std::size_t l = 0; l < spans.size(); ++l) {
                const auto [first, R] = spans[l];
                records.resize(static_cast<std::size_t>(R * bytes));
                readLocations(fileAccess, c, first, R, records.data());
                auto put = [&](long from, long to) {  // records from..to, counted from 1
                    // An empty range writes nothing, so put(1, 0) is valid at the start of a line
                    // and put(R + 1, R) at its end.
                    if (to >= from)
                        o.Write(records.data() + (from - 1) * bytes, static_cast<std::size_t>((to - from + 1) * bytes));
                };
                if (!chosenLine(static_cast<int>(l))) {
                    put(1, R);
                    continue;
                }
                // Worked out anew for each line, because L is shared while the lines differ in
                // length.
                long at = L;
                bool behind = after != 0;
                // A place past the end of a shorter line becomes the end: L = 7 with R = 4 puts
                // the block behind record 4, whatever after says.
                if (at >= 1 && at > R) {
                    at = R;
                    behind = true;
                }
                if (at == -1 || (at == 0 && R == 0)) {
                    put(1, R);
                    o.Write(empty.data(), empty.size());
                } else if (at == 0) {
                    o.Write(empty.data(), empty.size());
                    put(1, R);
                } else if (behind) {
                    put(1, at);
                    o.Write(empty.data(), empty.size());
                    put(at + 1, R);
                } else {
                    put(1, at - 1);
                    o.Write(empty.data(), empty.size());
                    put(at, R);
                }
            }
        },
        &failure);
    if (!done) {
        // The text stays empty when the new file could not even be begun.
        if (!failure.empty()) AfxMessageBox(failure, MB_OK | MB_ICONERROR);
        return 0;
    }
    // Only after the commit, because the work copy supplied the records for the new survey file.
    DeleteWorkFile();
    changed = FALSE;
    return 1;
}
