// The update of file 1: for every record of file 1 the record of file 2 with the same base value gives its value
// to the chosen channels (replaced, averaged or filled where missing), optionally interpolated between the two
// nearest file-2 records when none matches. Works on file 1's work copy; the dialog saves file 1 from it.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MergeEngine.h"
#include "MergeRead.h"
#include "ValueConvert.h"
#include "kv/core/helpers.h"

using kvlineops::IsMissing;
using kvlineops::kMissing;
using kvlineops::readNumbers;
using kvlineops::readTexts;

namespace {

// The keys of one file-2 line: its records in ascending base order, and the base values (or padded texts) in
// that order.
struct LineKeys {
    // Sorted place j holds record order[j] of the line, and its key is numbers[j] or texts[j]. The
    // type of the base channel decides which of the two is filled; the other stays empty.
    std::vector<long> order;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    // Points into the strings of texts, so it is filled once texts is complete; a later push_back
    // there could move the strings and leave these pointers dangling.
    std::vector<char*> textPtrs;
    long Count() const { return static_cast<long>(order.size()); }
};

// Takes width characters from text, which need not end in a zero, and returns exactly to
// characters: blanks fill a short text and a long one is cut. With width 3 and to 5, "ABC" becomes
// "ABC" and two blanks.
std::string padded(const char* text, int width, int to)
{
    std::string s(text, static_cast<std::size_t>(std::max(0, width)));
    s.resize(static_cast<std::size_t>(std::max(to, width)), ' ');
    s.resize(static_cast<std::size_t>(to));
    return s;
}

// Where a searched record was found: a match (its place in the line's sorted keys), or a kept bracket of sorted
// places.
struct Found {
    int line = -1;
    // A place among the sorted keys, not a record number; order[at] gives the record. While line
    // is -1 nothing was found and the places mean nothing.
    long at = -1;
    long low = -1, high = -1;
    bool Matched() const { return at >= 0; }
};

}  // namespace

// Reads and sorts the keys of file 2 once, then takes one column at a time: it finds or adds the
// target channel, loads the source channel and rewrites the target line by line. Lines written
// before a cancel or a failure stay written in file 1.
void CMergeEngine::UpdateFile1()
{
    const bool textBase = m_file1->GetChannelDataType(m_base1) == DT_TEXT;
    const int width1 = m_file1->GetChannelArraySize(m_base1), width2 = m_file2->GetChannelArraySize(m_base2);
    // Keys of both files are brought to the wider of the two text widths, so texts of 8 and 12
    // characters are both compared as 12.
    const int keyWidth = std::max(width1, width2);
    const int lines1 = m_file1->GetProfileNumber(), lines2 = m_file2->GetProfileNumber();
    // Without a link table a record is searched in all lines of file 2, otherwise only in the line
    // linked to its own.
    const bool allLines = !m_links || m_links->empty();
    bool ok = true;

    try {
        // Keys of file 2, per line.
        std::vector<long*> indexes;
        m_file2->GetChannelSortIndexes(m_base2, nullptr, indexes, 1, -1, -1, 1);
        std::vector<LineKeys> keys(static_cast<std::size_t>(lines2));
        for (int l = 0; l < lines2; ++l) {
            LineKeys& k = keys[l];
            const long n = m_file2->GetProfileLocationNum(l, 0);
            // The index arrays are the caller's to free, so each goes to a unique_ptr at once. A
            // line without one keeps zero keys and the search passes over it.
            std::unique_ptr<long[]> idx(static_cast<std::size_t>(l) < indexes.size() ? indexes[l] : nullptr);
            if (!idx) continue;
            k.order.assign(idx.get(), idx.get() + n);
            if (textBase) {
                const std::vector<char> t = readTexts(m_file2, m_base2, l);
                for (long j = 0; j < n; ++j)
                    k.texts.push_back(
                        padded(t.data() + static_cast<std::size_t>(k.order[j]) * width2, width2, keyWidth));
                for (std::string& s : k.texts) k.textPtrs.push_back(s.data());
            } else {
                const std::vector<double> b = readNumbers(m_file2, m_base2, l);
                for (long j = 0; j < n; ++j)
                    k.numbers.push_back(static_cast<std::size_t>(k.order[j]) < b.size() ? b[k.order[j]] : kMissing);
            }
        }
        for (std::size_t l = keys.size(); l < indexes.size(); ++l) delete[] indexes[l];

        // The search of one file-1 record.
        auto search = [&](int line1, double x, const std::string& key) {
            Found found;
            const int firstLine = allLines ? 0 : (line1 < static_cast<int>(m_links->size()) ? (*m_links)[line1] : -1);
            const int lastLine = allLines ? lines2 - 1 : firstLine;
            if (firstLine < 0 || firstLine >= lines2) return found;
            // Lines are tried in ascending order and the first accepted result ends the search,
            // even when a later line holds the same key.
            for (int l = firstLine; l <= lastLine; ++l) {
                LineKeys& k = keys[l];
                const long n = k.Count();
                if (n == 0) continue;
                if (textBase) {
                    // Searched without the order: the place among the sorted keys comes back (the record is
                    // order[place]), so that the values can be read in key order.
                    const int r = find_index_char_array(n, nullptr, k.textPtrs.data(), const_cast<char*>(key.c_str()));
                    if (r >= 0) {
                        found.line = l;
                        found.at = r;
                        return found;
                    }
                    continue;
                }
                long low = 0, high = n - 1;
                const int r = find_index_dbl_array(n, nullptr, k.numbers.data(), x, m_precision, low, high);
                if (r >= 0 || n == 2 || (low != 0 && high != n - 1)) {
                    found.line = l;
                    found.at = r;
                    found.low = low;
                    found.high = high;
                    return found;
                }
            }
            return found;
        };

        for (const UpdateColumn& column : *m_columns) {
            // Also ends the work after a cancel inside the line loop below, whose break leaves
            // just that inner loop.
            if (cancelled()) break;
            // The target channel.
            int target = column.file1Channel;
            const int source = column.file2Channel;
            const int sourceType = m_file2->GetChannelDataType(source);
            const int sourceWidth = m_file2->GetChannelArraySize(source);
            if (target < 0) {
                // The channel goes in behind the existing ones, so the base channel and the
                // targets of later columns keep their indexes. With 5 channels it is inserted at
                // 5, the count becomes 6 and target is 5.
                const int position = m_file1->GetChannelNumber();
                const std::string name = m_file2->GetChannelName(source), units = m_file2->GetChannelUnits(source);
                const int added = sourceType == DT_TEXT
                                      ? m_file1->InsertCharColumn(position, name, units, sourceWidth)
                                      : m_file1->InsertColumn(position, DataType(sourceType), name, units);
                if (!added) {
                    ok = false;
                    m_failure = "The channel " + name + " could not be added.";
                    break;
                }
                target = m_file1->GetChannelNumber() - 1;
                if (sourceType != DT_TEXT) {
                    m_file1->SetChannelNumDecPlaces(target, m_file2->GetChannelNumDecPlaces(source));
                    m_file1->SetChannelDisplayFormat(target, DisplayFormat(m_file2->GetChannelDisplayFormat(source)));
                    m_file1->SetChannelTemplateFormat(target, m_file2->GetChannelTemplateFormat(source));
                }
            }
            const int targetType = m_file1->GetChannelDataType(target);
            const int targetWidth = m_file1->GetChannelArraySize(target);
            const bool textTarget = targetType == DT_TEXT;
            // A channel just added has no old values to weigh, so the mode chosen for the column
            // is not used.
            const int mode = column.file1Channel < 0 ? UPD_NEW_CHANNEL : column.mode;
            const bool interpolate = m_interpolateNotFound && !textBase && !textTarget &&
                                     m_file2->GetChannelDataType(m_base2) != DT_TEXT && sourceType != DT_TEXT;

            // The file-2 channel, line by line.
            std::vector<std::vector<double>> numbers2(static_cast<std::size_t>(lines2));
            std::vector<std::vector<char>> texts2(static_cast<std::size_t>(lines2));
            for (int l = 0; l < lines2; ++l) {
                if (sourceType == DT_TEXT)
                    texts2[l] = readTexts(m_file2, source, l);
                else
                    numbers2[l] = readNumbers(m_file2, source, l);
            }
            // The numbers in the order of each line's keys.
            for (int l = 0; l < lines2; ++l) {
                std::vector<double>& v = numbers2[l];
                if (v.empty()) continue;
                // From here on numbers2 is indexed by sorted place, like keys[l].numbers, so at,
                // low and high can be used directly. With order {2, 0, 1} the values {10, 20, 30}
                // become {30, 10, 20}. texts2 stays in record order.
                std::vector<double> sorted(keys[l].order.size(), kMissing);
                for (std::size_t j = 0; j < sorted.size(); ++j)
                    if (static_cast<std::size_t>(keys[l].order[j]) < v.size()) sorted[j] = v[keys[l].order[j]];
                v.swap(sorted);
            }
            auto value2 = [&](int l, long at) {
                const std::vector<double>& v = numbers2[l];
                return at >= 0 && static_cast<std::size_t>(at) < v.size() ? v[at] : kMissing;
            };

            for (int i = 0; i < lines1 && ok; ++i) {
                if (cancelled()) break;
                const long n = m_file1->GetProfileLocationNum(i, 0);
                if (n == 0) continue;
                std::vector<double> base;
                std::vector<char> baseTexts;
                if (textBase)
                    baseTexts = readTexts(m_file1, m_base1, i);
                else
                    base = readNumbers(m_file1, m_base1, i);
                std::vector<double> values;
                std::vector<char> texts;
                if (textTarget)
                    texts = readTexts(m_file1, target, i);
                else
                    values = readNumbers(m_file1, target, i);
                // A line whose target values came back short is left as it is, since the write
                // below covers the whole line in one block.
                if (textTarget ? texts.size() < static_cast<std::size_t>(n * std::max(0, targetWidth))
                               : values.size() < static_cast<std::size_t>(n))
                    continue;

                for (long k = 0; k < n; ++k) {
                    std::string key;
                    double x = 0;
                    if (textBase) {
                        key = padded(baseTexts.data() + static_cast<std::size_t>(k) * width1, width1, keyWidth);
                    } else {
                        x = static_cast<std::size_t>(k) < base.size() ? base[k] : kMissing;
                        // A record without a base value has nothing to be matched by.
                        if (IsMissing(x)) continue;
                    }
                    const Found f = search(i, x, key);
                    if (f.line < 0) continue;
                    if (textTarget) {
                        // Texts cannot be interpolated, and a numeric source is not converted to
                        // text, so both cases leave the cell unchanged.
                        if (!f.Matched() || sourceType != DT_TEXT) continue;
                        const std::vector<char>& t = texts2[f.line];
                        const std::size_t w = static_cast<std::size_t>(std::max(0, targetWidth));
                        // A wider source is cut and a narrower one is followed by the blanks set
                        // below: 5 characters in a cell of 8 leave 3 blanks.
                        const std::size_t take =
                            std::min<std::size_t>(w, static_cast<std::size_t>(std::max(0, sourceWidth)));
                        char* cell = texts.data() + static_cast<std::size_t>(k) * w;
                        std::memset(cell, ' ', w);
                        // order turns the sorted place into a record number, because texts2 was
                        // not sorted as numbers2 was.
                        const std::size_t from = static_cast<std::size_t>(keys[f.line].order[f.at]) *
                                                 static_cast<std::size_t>(sourceWidth);
                        if (from + take <= t.size()) std::memcpy(cell, t.data() + from, take);
                        continue;
                    }
                    double u;
                    if (f.Matched()) {
                        u = value2(f.line, f.at);
                    } else {
                        if (!interpolate) continue;
                        const LineKeys& lk = keys[f.line];
                        const double kLow = lk.numbers[f.low], kHigh = lk.numbers[f.high];
                        const double vLow = value2(f.line, f.low), vHigh = value2(f.line, f.high);
                        if (IsMissing(vLow) || IsMissing(vHigh)) continue;
                        // Straight line between the two neighbours: keys 100 and 110 with values 5
                        // and 7 give 5 + 4 * 2 / 10 = 5.8 at x = 104. Keys no more than 0.001
                        // apart take the lower neighbour's value, which also keeps the divisor
                        // from being zero.
                        u = kHigh - kLow <= 0.001 ? vLow : vLow + (x - kLow) * (vHigh - vLow) / (kHigh - kLow);
                    }
                    double& c = values[k];
                    // These two modes copy u even when it is missing, so an old value can be
                    // overwritten with missing.
                    if (mode == UPD_NEW_CHANNEL || mode == UPD_REPLACE) {
                        c = u;
                    } else if (IsMissing(c)) {
                        // With nothing to average against, averaging takes the file-2 value alone,
                        // as filling does.
                        if (mode == UPD_AVERAGE || mode == UPD_REPLACE_NO_DATA) c = u;
                    } else if (mode == UPD_AVERAGE && !IsMissing(u)) {
                        // 4 and 6 give 5; a missing u leaves c as it was.
                        c = (c + u) * 0.5;
                    }
                    if (IsMissing(c)) c = kMissing;
                }

                // The line's values back in place, in the target's own type.
                std::vector<char> block;
                if (textTarget)
                    block.swap(texts);
                else
                    kvlineops::storeNumbers(values, targetType, block);
                try {
                    m_file1->file.Seek(m_file1->GetOffset(target, i, 0), CFile::begin);
                    m_file1->file.Write(block.data(), block.size());
                    m_file1->file.Seek(0, CFile::current);
                } catch (const CFileException& e) {
                    m_failure = e.GetErrorMessage();
                    ok = false;
                }
            }
            if (!ok) break;
        }
    } catch (const CFileException& e) {
        m_failure = e.GetErrorMessage();
        ok = false;
    }
    m_file2->CloseCurFile();
    // A cancel and a failure end with the same text; in this method only a failure sets m_failure.
    post(cancelled() || !ok ? "TERMINATED" : "DONE");
}
