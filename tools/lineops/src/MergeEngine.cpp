// The merge engine's common part and the union: records of both files in the order of their base channels, one
// result channel after the other, each read whole, merged and written as one block.
#include "MergeEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "LineInterp.h"
#include "MergeRead.h"
#include "ValueConvert.h"
#include "kv/user_messages.h"

using kvlineops::IsMissing;
using kvlineops::kMissing;

namespace {

using kvlineops::readNumbers;
using kvlineops::readTexts;
using kvlineops::storeNumbers;

std::string cut50(const std::string& text)
{
    return text.substr(0, 50);
}

}  // namespace

// The records of one line pair (or of the whole files): the merge codes and where each file's records start.
struct CMergeEngine::Pair {
    std::vector<MergeCode> codes;
    // Offsets into the arrays read for the whole file; they stay 0 when whole files are merged.
    long first1 = 0, first2 = 0;
    long count1 = 0, count2 = 0;
    std::string name;
};

CMergeEngine::CMergeEngine(HWND window) : m_window(window)
{
}

CMergeEngine::~CMergeEngine() = default;

// The return value is 1 whatever happened; a union tells its outcome through the keyword it posts
// at the end.
unsigned MergeThreadProc(void* engine)
{
    static_cast<CMergeEngine*>(engine)->Run();
    return 1;
}

// The distance below which two base values count as equal: a precision of 3 gives 0.001.
double CMergeEngine::eps() const
{
    return 1.0 / std::pow(10.0, m_precision);
}

// Without a flag set by the owner the run cannot be cancelled.
bool CMergeEngine::cancelled() const
{
    return m_cancel && m_cancel->load() != 0;
}

void CMergeEngine::send(const char* keyword, const std::string& value)
{
    // SendMessage returns after the window has handled the message, so the pointer into value
    // stays valid even when the caller passed a temporary.
    SendMessage(m_window, UM_TEXT, reinterpret_cast<WPARAM>(value.c_str()), reinterpret_cast<LPARAM>(keyword));
}

void CMergeEngine::post(const char* keyword)
{
    PostMessageText(m_window, UM_TEXT, 0, keyword);
}

bool CMergeEngine::writeBlock(const void* data, std::size_t bytes)
{
    // Written here rather than through the core's block write, which would show its message from this thread:
    // the dialog shows the failure when the worker has ended.
    try {
        if (bytes) m_result->file.Write(data, bytes);
        m_result->file.Seek(0, CFile::current);
        return true;
    } catch (const CFileException& e) {
        // Kept for endUnion, which puts its general text in only when no message is stored yet.
        m_failure = e.GetErrorMessage();
        return false;
    }
}

void CMergeEngine::Run()
{
    m_failure.clear();
    if (m_mode == MM_UPDATE) {
        UpdateFile1();
        return;
    }
    if (m_linePairs)
        UnionOfLinePairs();
    else
        UnionOfWholeFiles();
}

// ------------------------------------------------------------------------------------------------ order and codes

int CMergeEngine::GetBaseOrder(CKVFileUtil* file, int channel, std::vector<double>& values)
{
    values.clear();
    // The union orders and matches numbers only: a text base is never in order.
    if (file->GetChannelDataType(channel) == DT_TEXT) return 0;
    values = readNumbers(file, channel);
    if (values.empty()) return 0;
    // The sign comes from the first and last value, then each step is held against it. Equal
    // neighbours pass: 1, 2, 2, 5 gives 1, while 5, 3, 4 gives 0 because its last step rises
    // against a falling span.
    const double span = values.back() - values.front();
    const int direction = span > 0 ? 1 : span < 0 ? -1 : 0;
    if (std::fabs(span) >= eps()) {
        for (std::size_t k = 1; k < values.size(); ++k) {
            const double step = values[k] - values[k - 1];
            if ((direction > 0 && step < 0) || (direction < 0 && step > 0)) return 0;
        }
    }
    return direction;
}

// Walks both sorted runs side by side. With b1 = 1, 2, 4 and b2 = 2, 3, rising, the codes are
// FILE1, BOTH, FILE2, FILE1. Each record of either file is counted in exactly one code, which is
// what lets the merge functions find a record by counting codes. A direction of 0 would be treated
// as falling, so callers sort that case out first.
void CMergeEngine::BuildMergeCodes(const double* b1, long n1, const double* b2, long n2, int direction,
                                   std::vector<MergeCode>& codes) const
{
    codes.clear();
    codes.reserve(static_cast<std::size_t>(n1 + n2));
    const double e = eps();
    long i1 = 0, i2 = 0;
    while (i1 < n1 && i2 < n2) {
        const double d = b1[i1] - b2[i2];
        if (std::fabs(d) < e) {
            // One record is matched with one: for 5, 5 against a single 5, the first pair gives
            // BOTH and the second 5 is left as FILE1.
            codes.push_back(MC_BOTH);
            ++i1;
            ++i2;
        } else if (direction > 0 ? d < 0 : d > 0) {
            codes.push_back(MC_FILE1);
            ++i1;
        } else {
            codes.push_back(MC_FILE2);
            ++i2;
        }
    }
    for (; i1 < n1; ++i1) codes.push_back(MC_FILE1);
    for (; i2 < n2; ++i2) codes.push_back(MC_FILE2);
}

// Finds which merged records belong to each line of file 1. A line runs from its own first record
// to just before the next line's, and the last one to the end. With codes FILE2, FILE1, FILE1,
// FILE2, FILE1 and lines of two and one records, the lines cover 1 to 3 and 4 to 4; merged record
// 0 belongs to none.
void CMergeEngine::MapFile1LineBounds()
{
    m_lineStart.clear();
    m_lineEnd.clear();
    const long total = static_cast<long>(m_codes.size());
    // The merged position of every file-1 record.
    std::vector<long> position;
    for (long k = 0; k < total; ++k)
        if (m_codes[k] != MC_FILE2) position.push_back(k);
    long first = 0;
    const int lines = m_file1->GetProfileNumber();
    for (int l = 0; l < lines; ++l) {
        // An empty line starts where the next one does, so its end falls one before its start and
        // its length is 0.
        m_lineStart.push_back(first < static_cast<long>(position.size()) ? position[first] : total);
        first += m_file1->GetProfileLocationNum(l, 0);
    }
    for (std::size_t l = 0; l < m_lineStart.size(); ++l)
        m_lineEnd.push_back(l + 1 < m_lineStart.size() ? m_lineStart[l + 1] - 1 : total - 1);
}

// ------------------------------------------------------------------------------------------------ result header

bool CMergeEngine::BuildResultLines()
{
    // The record counts announced here have to agree with the data written later, including what
    // CompactToLineBounds leaves out.
    const long total = static_cast<long>(m_codes.size());
    if (m_lineBounds == 1 && !m_keepOneLine) {
        for (int l = 0; l < m_file1->GetProfileNumber(); ++l) {
            std::string name;
            long count = 0;
            int mark = 0;
            m_file1->GetProfileInfo(l, name, count, mark);
            if (!m_result->AddProfileToStructure(name, m_lineEnd[l] - m_lineStart[l] + 1)) return false;
        }
        return true;
    }
    long records = total;
    if (m_lineBounds == 1) {
        // Records ahead of the first line's start are not counted, as they are dropped from the
        // data too.
        records = 0;
        for (std::size_t l = 0; l < m_lineStart.size(); ++l) records += m_lineEnd[l] - m_lineStart[l] + 1;
    }
    if (!m_keepOneLine && m_splitSize >= 1 && records > m_splitSize) {
        // Rounds up, and the last line takes the rest: 2500 records split by 1000 give lines of
        // 1000, 1000 and 500. Exactly 1000 records do not get here and stay one line.
        const long lines = (records + m_splitSize - 1) / m_splitSize;
        for (long l = 0; l < lines; ++l) {
            char name[32];
            std::snprintf(name, sizeof name, "LINE%ld", l + 1);
            const long count = l + 1 < lines ? m_splitSize : records - (lines - 1) * m_splitSize;
            if (!m_result->AddProfileToStructure(name, count)) return false;
        }
        return true;
    }
    return m_result->AddProfileToStructure("LINE1", records) != 0;
}

bool CMergeEngine::BuildResultChannels()
{
    auto add = [&](CKVFileUtil* f, int c) {
        return m_result->AddChannelToStructure(f->GetChannelName(c), f->GetChannelUnits(c),
                                               DataType(f->GetChannelDataType(c)),
                                               RecordType(f->GetChannelRecordType(c)), f->GetChannelArraySize(c), 0,
                                               DisplayFormat(f->GetChannelDisplayFormat(c)),
                                               f->GetChannelNumDecPlaces(c), f->GetChannelTemplateFormat(c)) != 0;
    };
    // The merged base comes first, then the rest of file 1, then the rest of file 2.
    // WriteMergedData writes its blocks in this same order, so a change to one needs the same
    // change in the other. File 2's base gets no channel of its own, since its values go into the
    // merged base.
    if (!add(m_file1, m_base1)) return false;
    for (int c = 0; c < m_file1->GetChannelNumber(); ++c)
        if (c != m_base1 && !add(m_file1, c)) return false;
    for (int c = 0; c < m_file2->GetChannelNumber(); ++c)
        if (c != m_base2 && !add(m_file2, c)) return false;
    return true;
}

// ------------------------------------------------------------------------------------------------ the data

// The merged records of one channel over the pairs. file 1 or 2: that file's channel, missing where the other
// file alone holds the record; file 0: the base, file 1's value where it holds the record, else file 2's.
template <class PairT>
static std::vector<double> mergeNumbers(const std::vector<PairT>& pairs, int file, int width,
                                        const std::vector<double>& a1, const std::vector<double>& a2)
{
    std::vector<double> out;
    const std::size_t w = static_cast<std::size_t>(std::max(1, width));
    for (const PairT& p : pairs) {
        // The cursors index the whole file's array, so each pair starts at the first record of its
        // own lines.
        long i1 = p.first1, i2 = p.first2;
        for (MergeCode code : p.codes) {
            const bool from1 = file == 1 || (file == 0 && code != MC_FILE2);
            const bool has = file == 0 || (file == 1 ? code != MC_FILE2 : code != MC_FILE1);
            const std::vector<double>& a = from1 ? a1 : a2;
            // Values of array channels lie together by record: with a width of 3, record 2 starts
            // at element 6.
            const std::size_t at = static_cast<std::size_t>(from1 ? i1 : i2) * w;
            for (std::size_t e = 0; e < w; ++e) out.push_back(has && at + e < a.size() ? a[at + e] : kMissing);
            // Both cursors follow the codes whichever file is being read, which keeps them in step
            // with the merged records.
            if (code != MC_FILE2) ++i1;
            if (code != MC_FILE1) ++i2;
        }
    }
    return out;
}

template <class PairT>
static std::vector<char> mergeTexts(const std::vector<PairT>& pairs, int file, int width, const std::vector<char>& t)
{
    std::vector<char> out;
    const std::size_t w = static_cast<std::size_t>(std::max(0, width));
    for (const PairT& p : pairs) {
        long i1 = p.first1, i2 = p.first2;
        for (MergeCode code : p.codes) {
            const bool has = file == 1 ? code != MC_FILE2 : code != MC_FILE1;
            const std::size_t at = static_cast<std::size_t>(file == 1 ? i1 : i2) * w;
            // A record is copied whole or filled with blanks, also when the text data ends before
            // it is complete.
            if (has && at + w <= t.size())
                out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(at),
                           t.begin() + static_cast<std::ptrdiff_t>(at + w));
            else
                out.insert(out.end(), w, ' ');
            if (code != MC_FILE2) ++i1;
            if (code != MC_FILE1) ++i2;
        }
    }
    return out;
}

void CMergeEngine::CompactToLineBounds(std::vector<char>& block, std::size_t recordBytes) const
{
    // Each line ends right before the next begins, so what falls away is the stretch of file-2
    // records before the first line.
    std::vector<char> kept;
    for (std::size_t l = 0; l < m_lineStart.size(); ++l)
        for (long k = m_lineStart[l]; k <= m_lineEnd[l]; ++k)
            kept.insert(kept.end(), block.begin() + static_cast<std::ptrdiff_t>(k * recordBytes),
                        block.begin() + static_cast<std::ptrdiff_t>((k + 1) * recordBytes));
    block.swap(kept);
}

bool CMergeEngine::WriteMergedData(const std::vector<Pair>& pairs, const std::vector<double>& b1,
                                   const std::vector<double>& b2, bool compact)
{
    // The line and channel structures have to be complete by now, as they are saved before the
    // first data block; a failed step stops the ones after it.
    if (!m_result->SaveProfileStructure() || !m_result->SaveChannelStructure() || !m_result->StartWriteData())
        return false;
    // x of the gap filling: the merged base values, pair by pair.
    const std::vector<double> x = mergeNumbers(pairs, 0, 1, b1, b2);
    auto write = [&](std::vector<double>& values, int type, int width, bool fill) {
        // Array channels are not filled. Each pair is filled on its own, so no straight line is
        // drawn from the end of one line pair to the start of the next.
        if (fill && width == 1) {
            std::size_t at = 0;
            for (const Pair& p : pairs) {
                double* d = values.data() + at;
                // The cast is there for the parameter type alone; FillGaps reads the base values
                // and does not change them.
                FillGaps(const_cast<double*>(x.data()) + at, static_cast<long>(p.codes.size()), nullptr, &d, nullptr,
                         nullptr);
                at += p.codes.size();
            }
        }
        std::vector<char> block;
        storeNumbers(values, type, block);
        // Compacting comes after filling, so a file-2 value that is dropped here can still have
        // served as one end of a filled gap.
        if (compact) CompactToLineBounds(block, static_cast<std::size_t>(KVElementSize(type) * std::max(1, width)));
        return writeBlock(block.data(), block.size());
    };

    send("MESSAGE", cut50(m_file1->GetChannelName(m_base1)));
    // A copy, because write takes a changeable vector while x is still needed as the base for the
    // other channels. The base itself is not filled.
    std::vector<double> base = x;
    if (!write(base, m_file1->GetChannelDataType(m_base1), 1, false)) return false;
    const int total = m_file1->GetChannelNumber() + m_file2->GetChannelNumber();
    int k = 0;
    for (int file = 1; file <= 2; ++file) {
        CKVFileUtil* f = file == 1 ? m_file1 : m_file2;
        const int skip = file == 1 ? m_base1 : m_base2;
        for (int c = 0; c < f->GetChannelNumber(); ++c) {
            if (c == skip) continue;
            // Cancelling is not reported as a failure here; endUnion asks for the flag again and
            // posts TERMINATED.
            if (cancelled()) return true;
            ++k;
            send("MESSAGE", cut50(std::string(file == 1 ? "File 1: " : "File 2: ") + f->GetChannelName(c)));
            // The total includes both bases but k does not, so the figure stops short of 100: with
            // 5 and 4 channels it ends at 77.
            send("PERCENT", std::to_string(100 * k / total));
            const int type = f->GetChannelDataType(c), width = f->GetChannelArraySize(c);
            bool ok;
            if (type == DT_TEXT) {
                std::vector<char> block = mergeTexts(pairs, file, width, readTexts(f, c));
                if (compact) CompactToLineBounds(block, static_cast<std::size_t>(std::max(0, width)));
                ok = writeBlock(block.data(), block.size());
            } else {
                const std::vector<double> a = readNumbers(f, c);
                std::vector<double> v = file == 1 ? mergeNumbers(pairs, 1, width, a, {})
                                                  : mergeNumbers(pairs, 2, width, {}, a);
                ok = write(v, type, width, m_interpolate);
            }
            if (!ok) return false;
        }
    }
    return true;
}

// Finishes a union that got as far as the result file, whatever its outcome. A cancelled run
// without an error posts TERMINATED with m_failure left empty, which sets it apart from a failed
// one.
void CMergeEngine::endUnion(bool written)
{
    bool ok = written;
    try {
        // The data section is ended only after a complete write, but the file is closed in either
        // case; that is why the close is called before ok is tested.
        if (ok && !m_result->EndWriteData()) ok = false;
        if (!m_result->CloseCurFile() && ok) ok = false;
    } catch (const CFileException& e) {
        if (m_failure.empty()) m_failure = e.GetErrorMessage();
        ok = false;
        m_result->CloseCurFile();
    }
    if (!ok && m_failure.empty()) m_failure = "The result file could not be written.";
    post(cancelled() || !ok ? "TERMINATED" : "DONE");
}

void CMergeEngine::UnionOfWholeFiles()
{
    std::vector<double> b1, b2;
    const int d1 = GetBaseOrder(m_file1, m_base1, b1);
    const int d2 = GetBaseOrder(m_file2, m_base2, b2);
    // Both bases have to run the same way. Nothing has been added to the result yet, so this
    // leaves without endUnion.
    if (d1 == 0 || d1 != d2) {
        post("NO_ORDER");
        return;
    }
    BuildMergeCodes(b1.data(), static_cast<long>(b1.size()), b2.data(), static_cast<long>(b2.size()), d1, m_codes);
    // Needs m_codes, and has to run before BuildResultLines and the compacting, which read the
    // bounds.
    if (m_lineBounds == 1) MapFile1LineBounds();
    std::vector<Pair> pairs(1);
    pairs[0].codes = m_codes;
    bool ok = false;
    try {
        // Each step needs the one before: lines and channels are declared first, then their
        // structures are saved and the data written.
        ok = BuildResultLines() && BuildResultChannels() && WriteMergedData(pairs, b1, b2, m_lineBounds == 1);
    } catch (const CFileException& e) {
        m_failure = e.GetErrorMessage();
        ok = false;
    }
    endUnion(ok);
}

namespace {

// The direction of a run of base values: the sign of last - first, 0 when a step runs against it or the run
// has fewer than two values.
int runDirection(const std::vector<double>& b, long first, long count)
{
    // A run reaching past the values read also counts as having no order, which keeps the indexing
    // below within the array.
    if (count < 2 || first < 0 || static_cast<std::size_t>(first + count) > b.size()) return 0;
    const double span = b[first + count - 1] - b[first];
    const int direction = span > 0 ? 1 : span < 0 ? -1 : 0;
    if (direction == 0) return 0;
    for (long k = first + 1; k < first + count; ++k) {
        const double step = b[k] - b[k - 1];
        if ((direction > 0 && step < 0) || (direction < 0 && step > 0)) return 0;
    }
    return direction;
}

// Where each line of a file starts among its records.
std::vector<long> lineFirsts(CKVFileUtil* f)
{
    // Lines of 3, 0 and 2 records start at 0, 3 and 3.
    std::vector<long> first;
    long at = 0;
    for (int l = 0; l < f->GetProfileNumber(); ++l) {
        first.push_back(at);
        at += f->GetProfileLocationNum(l, 0);
    }
    return first;
}

}  // namespace

void CMergeEngine::UnionOfLinePairs()
{
    std::vector<double> b1, b2;
    // A text base leaves its vector empty, which gives every line the direction 0 and so no pairs.
    if (m_file1->GetChannelDataType(m_base1) != DT_TEXT) b1 = readNumbers(m_file1, m_base1);
    if (m_file2->GetChannelDataType(m_base2) != DT_TEXT) b2 = readNumbers(m_file2, m_base2);
    const std::vector<long> first1 = lineFirsts(m_file1), first2 = lineFirsts(m_file2);
    std::vector<Pair> pairs;
    for (int i = 0; i < m_file1->GetProfileNumber(); ++i) {
        const long n1 = m_file1->GetProfileLocationNum(i, 0);
        // The link of line i is in slot i + 1, as the union form of the link table stores it; a
        // missing table or slot counts as no link.
        const int link = m_links && static_cast<std::size_t>(i + 1) < m_links->size() ? (*m_links)[i + 1] : -1;
        const int d1 = b1.empty() ? 0 : runDirection(b1, first1[i], n1);
        int d2 = 0;
        long n2 = 0;
        if (link >= 0 && link < m_file2->GetProfileNumber() && !b2.empty()) {
            n2 = m_file2->GetProfileLocationNum(link, 0);
            d2 = runDirection(b2, first2[link], n2);
        }
        // A line without a link, or whose partner runs the other way, is left out of the result.
        // NO_ORDER is posted only when no pair remains.
        if (d1 == 0 || d1 != d2) continue;
        Pair p;
        p.first1 = first1[i];
        p.first2 = first2[link];
        p.count1 = n1;
        p.count2 = n2;
        std::string name;
        long count = 0;
        int mark = 0;
        m_file1->GetProfileInfo(i, name, count, mark);
        p.name = name;
        // The codes count from the start of the pair, while first1 and first2 lead back to the
        // place in the file.
        BuildMergeCodes(b1.data() + p.first1, n1, b2.data() + p.first2, n2, d1, p.codes);
        pairs.push_back(std::move(p));
    }
    if (pairs.empty()) {
        post("NO_ORDER");
        return;
    }
    bool ok = true;
    try {
        if (m_keepOneLine) {
            // As one line, the result holds the pairs one after the other, so its length is the
            // sum of their codes.
            long sum = 0;
            for (const Pair& p : pairs) sum += static_cast<long>(p.codes.size());
            ok = m_result->AddProfileToStructure("LINE1", sum) != 0;
        } else {
            for (const Pair& p : pairs)
                ok = ok && m_result->AddProfileToStructure(p.name, static_cast<long>(p.codes.size())) != 0;
        }
        // No compacting: each pair's line is declared with all its merged records, those of file 2
        // included.
        ok = ok && BuildResultChannels() && WriteMergedData(pairs, b1, b2, false);
    } catch (const CFileException& e) {
        m_failure = e.GetErrorMessage();
        ok = false;
    }
    endUnion(ok);
}
