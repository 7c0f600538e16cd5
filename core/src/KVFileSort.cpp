// Sorting the locations of survey lines by a channel. The order is computed on index arrays; every channel is
// then permuted by the same order, so each location keeps its values across all channels. The permuted blocks
// are staged in a scratch file beside the survey file and copied over the old ones only when all of them were
// written, so a failure leaves the file as it was.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <unistd.h>

#include "kv/core/KVFileUtil.h"
#include "kv/core/helpers.h"
#include "kv/core/label_sort.h"
#include "survey_internal.h"

using namespace kvcore;

namespace {

// Sort keys of one line: numbers, or texts of the channel's width.
class Keys {
public:
    // Loads the keys of all n locations of one line. Marked locations are asked for too
    // (withoutDeleted is 0), so key k belongs to location k and the index arrays can address the
    // file's blocks directly.
    Keys(CKVFileUtil& f, int chan, int line, long n) : m_text(f.channels[chan].dataType == DT_TEXT)
    {
        long count = 0;
        if (m_text) {
            const long width = std::max(0, f.channels[chan].arraySize);
            char* block = nullptr;
            f.FillCharArrTotalChanData(chan, count, block, 0, line);
            // Each text takes width + 1 bytes, and the zero fill leaves the last one as the
            // terminator that strcmp needs. With width 8 and n 3 this is 27 bytes, with texts at
            // 0, 9 and 18. The storage must not be resized afterwards, since m_texts points into
            // it.
            m_storage.assign(static_cast<std::size_t>(n * (width + 1)), '\0');
            m_texts.resize(static_cast<std::size_t>(n));
            for (long k = 0; k < n; ++k) {
                char* t = m_storage.data() + k * (width + 1);
                // Locations past the end of a short file sort as blanks, the missing text.
                if (block && k < count)
                    std::memcpy(t, block + k * width, static_cast<std::size_t>(width));
                else
                    std::memset(t, ' ', static_cast<std::size_t>(width));
                m_texts[k] = t;
            }
            delete[] block;
        } else {
            double* values = nullptr;
            f.FillDblArrTotalChanData(chan, count, values, 0, line);
            m_values.assign(static_cast<std::size_t>(n), KV_MISSING_DOUBLE);  // a short file reads as missing
            if (values) std::copy(values, values + std::min(count, n), m_values.begin());
            delete[] values;
        }
    }

    // Sorts positions lo..hi ascending, carrying idx along.
    void Sort(long* idx, long lo, long hi)
    {
        // Both bounds are inclusive. Keys and idx move together, so position j of the one goes on
        // describing position j of the other.
        if (m_text) {
            char** texts = m_texts.data();
            quick_sort_char(texts, idx, static_cast<int>(lo), static_cast<int>(hi));
        } else {
            double* values = m_values.data();
            quick_sort(values, idx, lo, hi);
        }
    }

    // Reverses only the keys of lo..hi, both included; the caller has to reverse the same stretch
    // of its index array to keep the two in step.
    void Reverse(long lo, long hi)
    {
        if (m_text)
            std::reverse(m_texts.begin() + lo, m_texts.begin() + hi + 1);
        else
            std::reverse(m_values.begin() + lo, m_values.begin() + hi + 1);
    }

    // Puts the keys in the order of idx (key j becomes the key of location idx[j]).
    void Arrange(const long* idx, long n)
    {
        if (m_text) {
            // Only the pointers are rearranged; the characters stay where they are in m_storage.
            std::vector<char*> t(static_cast<std::size_t>(n));
            for (long j = 0; j < n; ++j) t[j] = m_texts[idx[j]];
            m_texts.swap(t);
        } else {
            std::vector<double> v(static_cast<std::size_t>(n));
            for (long j = 0; j < n; ++j) v[j] = m_values[idx[j]];
            m_values.swap(v);
        }
    }

    // Whether the key at position a counts as equal to the one at position b.
    bool Same(long a, long b) const
    {
        if (m_text) return std::strcmp(m_texts[a], m_texts[b]) == 0;
        // Numbers closer than 0.00001 count as equal. This is not transitive: 1.0 equals 1.000006,
        // which equals 1.000012, yet 1.0 and 1.000012 differ. The result therefore depends on
        // which key a run is compared with.
        return std::fabs(m_values[a] - m_values[b]) < 0.00001;
    }

private:
    // Chosen once from the channel's type. It decides whether m_values or the pair m_storage and
    // m_texts is filled; the other stays empty.
    bool m_text;
    std::vector<double> m_values;
    std::vector<char> m_storage;
    std::vector<char*> m_texts;
};

// Place j receives the element that idx[j] names: idx {2, 0, 1} turns {10, 20, 30} into {30, 10,
// 20}. The result must not overlap the values, because an element could be overwritten before it
// is fetched.
template <class T>
void gather(long n, const long* idx, const T* values, T* result)
{
    for (long j = 0; j < n; ++j) result[j] = values[idx[j]];
}

// Permutes n locations of `bytes` bytes each.
void permute(const char* src, char* dst, const long* idx, long n, long bytes)
{
    // Locations of 1, 2, 4 or 8 bytes move as one integer of that size. A float or double is thus
    // carried bit for bit, with no conversion.
    switch (bytes) {
    case 1: gather(n, idx, src, dst); return;
    case 2: gather(n, idx, reinterpret_cast<const std::int16_t*>(src), reinterpret_cast<std::int16_t*>(dst)); return;
    case 4: gather(n, idx, reinterpret_cast<const std::int32_t*>(src), reinterpret_cast<std::int32_t*>(dst)); return;
    case 8: gather(n, idx, reinterpret_cast<const std::int64_t*>(src), reinterpret_cast<std::int64_t*>(dst)); return;
    default:
        for (long j = 0; j < n; ++j)
            std::memcpy(dst + j * bytes, src + idx[j] * bytes, static_cast<std::size_t>(bytes));
    }
}

// The scratch file of a sort: permuted blocks are appended to it with the place they belong to, and copied over
// those places once all were written.
class Stage {
public:
    explicit Stage(const std::string& beside) : m_path(createSiblingFile(beside, "sort"))
    {
        // The destructor does not run when a constructor throws, so a failed open has to remove
        // the scratch file itself before passing the error on.
        CFileException e;
        if (!m_file.Open(m_path, CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary, &e)) {
            ::unlink(m_path.c_str());
            throw e;
        }
    }
    ~Stage()
    {
        // Runs after a finished sort and during an exception alike, so the scratch file does not
        // outlive the sort either way.
        m_file.Abort();
        ::unlink(m_path.c_str());
    }
    // A copy would remove the same scratch file a second time, possibly while the other object
    // still needs it.
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Blocks lie back to back in the scratch file, in the order of m_pieces. Only the place in the
    // survey file is recorded, since CopyBack reads the scratch file from its start in that same
    // order.
    void Append(const char* data, long bytes, long offset)
    {
        m_file.Write(data, static_cast<std::size_t>(bytes));
        m_pieces.push_back({offset, bytes});
    }

    void CopyBack(CStdioFile& target, ByteBuffer& buffer)
    {
        // A piece is copied in steps of at most 8 MB, so a 20 MB piece goes over as 8, 8 and 4.
        // The buffer's earlier contents are lost.
        constexpr long chunk = 8L << 20;
        char* data = buffer.Get(chunk);
        m_file.Seek(0, CFile::begin);
        for (const auto& p : m_pieces) {
            target.Seek(p.offset, CFile::begin);
            for (long done = 0; done < p.bytes;) {
                const long n = std::min(chunk, p.bytes - done);
                // Going on after a short read would write stale buffer bytes into the survey file,
                // so it ends the copy as an end-of-file error.
                if (static_cast<long>(m_file.Read(data, static_cast<std::size_t>(n))) != n)
                    throw CFileException(CFileException::endOfFile, 0, m_path);
                target.Write(data, static_cast<std::size_t>(n));
                done += n;
            }
        }
        pushOut(target);
    }

private:
    struct Piece {
        long offset, bytes;
    };
    std::string m_path;
    CFile m_file;
    std::vector<Piece> m_pieces;
};

// Index arrays owned until the end of a sort.
struct IndexArrays {
    // Takes over the raw arrays that GetChannelSortIndexes hands out and frees them on every way
    // out of the sort, exceptions included.
    std::vector<long*> arrays;
    ~IndexArrays()
    {
        for (long* a : arrays) delete[] a;
    }
};

// Sorting reads blocks and writes them back, so only a file opened for both will do. A file in
// create mode is opened for writing alone and is refused.
bool canRewrite(const CKVFileUtil& f, int chan)
{
    return validChannel(f, chan) && f.file.IsOpen() && f.fileMode == SVY_READ_WRITE;
}

}  // namespace

// Appends one array per line, allocated with new[] and owned by the caller. Entry j is the
// location that belongs at place j: the values 5, 1, 3 give {1, 2, 0} ascending and {0, 2, 1}
// descending. Unusable arguments append nothing.
void CKVFileUtil::GetChannelSortIndexes(int chan, HWND, std::vector<long*>& indexes, int order, int line, int subChan,
                                        int subOrder)
{
    if ((order != 1 && order != -1) || !validChannel(*this, chan)) return;
    if (line != -1 && !validLine(*this, line)) return;
    // An unusable second channel or order is not an error; the lines are then sorted by the first
    // channel alone.
    const bool bySecond = subChan != -1 && (subOrder == 1 || subOrder == -1) && validChannel(*this, subChan);
    const int first = line == -1 ? 0 : line;
    const int last = line == -1 ? static_cast<int>(profiles.size()) - 1 : line;
    for (int l = first; l <= last; ++l) {
        const long n = profiles[l].locationNum;
        std::unique_ptr<long[]> idx(new long[static_cast<std::size_t>(n)]);
        std::iota(idx.get(), idx.get() + n, 0L);
        if (n > 1) {
            Keys keys(*this, chan, l, n);
            keys.Sort(idx.get(), 0, n - 1);
            // Descending order is the ascending one turned round. The keys are turned as well,
            // because Same below compares them by position.
            if (order == -1) {
                std::reverse(idx.get(), idx.get() + n);
                keys.Reverse(0, n - 1);
            }
            if (bySecond) {
                Keys second(*this, subChan, l, n);
                // The second keys are loaded in file order. They must first follow the order found
                // so far, or Sort would pair them with the wrong entries of idx.
                second.Arrange(idx.get(), n);
                // Walks the runs s..e of equal first keys. Each key is compared with the first of
                // its run, not with its neighbour, so a slow drift of values cannot join into one
                // long run.
                for (long s = 0; s < n;) {
                    long e = s;
                    while (e + 1 < n && keys.Same(e + 1, s)) ++e;
                    if (e > s) {
                        second.Sort(idx.get(), s, e);
                        // Only idx is turned here, because the second keys of a finished run are
                        // not looked at again.
                        if (subOrder == -1) std::reverse(idx.get() + s, idx.get() + e + 1);
                    }
                    s = e + 1;
                }
            }
        }
        // Lines with no location or just one get their array too, so entry k stays the array of
        // line first + k.
        indexes.push_back(idx.release());
    }
}

int CKVFileUtil::SortByChannel(HWND window, int chan, int order, int subChan, int subOrder, int line)
{
    if (order != 1 && order != -1) return 0;
    if (!canRewrite(*this, chan) || (line != -1 && !validLine(*this, line))) return 0;
    IndexArrays sorted;
    GetChannelSortIndexes(chan, window, sorted.arrays, order, line, subChan, subOrder);
    const int first = line == -1 ? 0 : line;
    // starts[k] is the number of locations that precede line first + k in each channel. Lines of
    // 100, 40 and 60 locations give 0, 100 and 140.
    std::vector<long> starts(sorted.arrays.size());
    for (std::size_t k = 0; k < starts.size(); ++k)
        starts[k] = k == 0 ? locationsBefore(*this, first) : starts[k - 1] + profiles[first + k - 1].locationNum;
    try {
        Stage stage(fileName);
        ByteBuffer from, to;
        for (const KVChannelStruct& c : channels) {
            const long bytes = locationBytes(c);
            if (bytes <= 0) continue;
            for (std::size_t k = 0; k < sorted.arrays.size(); ++k) {
                const long n = profiles[first + k].locationNum;
                if (n == 0) continue;
                const std::size_t size = static_cast<std::size_t>(n * bytes);
                char* src = from.Get(size);
                char* dst = to.Get(size);
                readLocations(*this, c, starts[k], n, src);
                permute(src, dst, sorted.arrays[k], n, bytes);
                // The block returns to the place it was read from. With a data offset of 1000, 8
                // bytes per location and a start of 100, that is byte 1800.
                stage.Append(dst, n * bytes, c.dataOffset + starts[k] * bytes);
            }
        }
        // The permuted blocks are all in the scratch file by now, so the read buffer is free to
        // serve as the copy buffer.
        stage.CopyBack(file, from);
    } catch (const CFileException& e) {
        // Returning here leaves the marks in their old order.
        showFileError(e);
        return 0;
    }
    // Marks move with their locations.
    for (std::size_t k = 0; k < sorted.arrays.size(); ++k) {
        const int l = first + static_cast<int>(k);
        if (l >= static_cast<int>(locationMarks.size()) || locationMarks[l].empty()) continue;
        const auto& old = locationMarks[l];
        // A marks array may be shorter than its line; a location past its end counts as unmarked.
        // The moved array covers the whole line and holds just 0 or 1.
        const long n = profiles[l].locationNum, marked = static_cast<long>(old.size());
        std::vector<std::int32_t> moved(static_cast<std::size_t>(n), 0);
        for (long j = 0; j < n; ++j) {
            const long from = sorted.arrays[k][j];
            moved[j] = from < marked && old[from] != 0 ? 1 : 0;
        }
        locationMarks[l].swap(moved);
    }
    return 1;
}

// Sorts the locations of all lines as one sequence. The lines keep their counts, so a location can
// end up in another line than before.
int CKVFileUtil::SortByChannelForAll(HWND, int chan, int order, int line)
{
    if (order != 1 && order != -1) return 0;
    if (line != -1) return 1;
    if (!canRewrite(*this, chan)) return 0;
    const long total = totalLocations(*this);
    // The labels that carry the order are 32-bit, so a larger total could not be numbered.
    if (total > std::numeric_limits<std::int32_t>::max()) return 0;
    std::vector<long> idx(static_cast<std::size_t>(total));
    {
        long count = 0;
        double* values = nullptr;
        FillDblArrTotalChanData(chan, count, values, 0, -1);
        // One record per location ties a value to its old place. The enclosing block frees the
        // records before the channel buffers are taken.
        std::vector<set_element_label> records(static_cast<std::size_t>(total));
        for (long k = 0; k < total; ++k) {
            records[k].value = k < count ? values[k] : KV_MISSING_DOUBLE;
            records[k].label = static_cast<std::int32_t>(k);
        }
        delete[] values;
        if (total > 1) QuickSort_Double_Ele_Label(records, 0, total - 1);
        if (order == -1) std::reverse(records.begin(), records.end());
        for (long k = 0; k < total; ++k) idx[k] = records[k].label;
    }
    try {
        Stage stage(fileName);
        ByteBuffer from, to;
        for (const KVChannelStruct& c : channels) {
            const long bytes = locationBytes(c);
            if (bytes <= 0 || total == 0) continue;
            // Both buffers hold a whole channel at once, since a location may move from any line
            // to any other.
            const std::size_t size = static_cast<std::size_t>(total * bytes);
            char* src = from.Get(size);
            char* dst = to.Get(size);
            readLocations(*this, c, 0, total, src);
            permute(src, dst, idx.data(), total, bytes);
            stage.Append(dst, total * bytes, c.dataOffset);
        }
        stage.CopyBack(file, from);
    } catch (const CFileException& e) {
        showFileError(e);
        return 0;
    }
    // The location at place j of the file takes the mark of the location that moved there.
    std::vector<std::int32_t> old(static_cast<std::size_t>(total), 0);
    bool anyMark = false;
    // The base advances by the count of the line just handled before l moves on; swapping the two
    // steps would add the wrong line's count.
    for (long l = 0, base = 0; l < static_cast<long>(profiles.size()); base += profiles[l].locationNum, ++l) {
        if (l >= static_cast<long>(locationMarks.size())) break;
        const auto& marks = locationMarks[l];
        for (std::size_t k = 0; k < marks.size(); ++k) {
            old[base + k] = marks[k];
            anyMark = anyMark || marks[k] != 0;
        }
    }
    // Without a mark there is nothing to move, and the empty arrays stay empty.
    if (!anyMark) return 1;
    for (long l = 0, base = 0; l < static_cast<long>(profiles.size()); base += profiles[l].locationNum, ++l) {
        if (l >= static_cast<long>(locationMarks.size())) break;
        auto& marks = locationMarks[l];
        // Each array is brought to its line's full length, because any place may now receive a
        // mark.
        marks.assign(static_cast<std::size_t>(profiles[l].locationNum), 0);
        for (long k = 0; k < profiles[l].locationNum; ++k) marks[k] = old[idx[base + k]];
    }
    return 1;
}

// In these overloads the caller provides room for n elements in result; the pointer itself is not
// changed.
void CKVFileUtil::GetOrderedData(long n, long* indexes, float* values, float*& result)
{
    gather(n, indexes, values, result);
}

void CKVFileUtil::GetOrderedData(long n, long* indexes, double* values, double*& result)
{
    gather(n, indexes, values, result);
}

void CKVFileUtil::GetOrderedData(long n, long* indexes, std::int32_t* values, std::int32_t*& result)
{
    gather(n, indexes, values, result);
}

void CKVFileUtil::GetOrderedData(long n, long* indexes, long* values, long*& result)
{
    gather(n, indexes, values, result);
}

void CKVFileUtil::GetOrderedData(long n, long* indexes, short* values, short*& result)
{
    gather(n, indexes, values, result);
}

// Here the first argument counts bytes while the indexes count texts: 40 bytes of width 8 are 5
// texts. An incomplete text at the end is not copied.
void CKVFileUtil::GetOrderedData(long byteCount, long* indexes, char* block, char*& result, int width)
{
    if (width <= 0) return;
    permute(block, result, indexes, byteCount / width, width);
}
