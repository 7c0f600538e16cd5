/*
 * Works out which rows of each line a filter run covers, cuts them into FFT segments or space-mode
 * blocks, reads cell values under one rule for missing data, and builds the filter gains. Free
 * functions hold the arithmetic, while CFilterModel holds the state: one LineSelection per line
 * record plus the dialog fields. Load must come first, because it sizes the selections that
 * currentLine indexes. A new row range or typed length ends in SetLineSegments and then
 * showCurrent, which copies the current line's result back into the fields. RunRefusal sums the
 * listed selections to decide whether a run may start.
 */
#include "FilterModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kv/core/FileSession.h"
#include "kv/filters/zuduzuvado.h"

namespace kvfilter {

namespace {

// Indexed by the value of FilterKind, so the order here must match the enum; FilterIndex hands
// back the same positions.
const char* const kNames[kFilterCount] = {"Low pass filter",    "High pass filter", "Band pass filter",
                                          "Band remove filter", "Mean filter",      "Median filter",
                                          "Gaussian filter"};

// The value of a cell as read in its channel's type (text channels, the missing markers and values that are no
// finite number give 1e30).
double convert(DataType type, float f, double d, int i, std::int32_t l)
{
    switch (type) {
    case DT_FLOAT: {
        const double v = f;
        // Compared with the float marker because 1e30 rounded to float and widened again differs
        // from the double 1e30 by about 1.5e22, far beyond the tolerance.
        return !std::isfinite(f) || std::fabs(v - double(kv::kMissingFloat)) < kv::kMissingTolerance ? kMissing : v;
    }
    case DT_DOUBLE: return !std::isfinite(d) || std::fabs(d - kMissing) < kv::kMissingTolerance ? kMissing : d;
    case DT_INT:
    // Both integer types arrive in l; only DT_SHORT is taken from i.
    case DT_LONG: return l == 2147483647 ? kMissing : static_cast<double>(l);
    case DT_SHORT: return i == 32767 ? kMissing : static_cast<double>(i);
    default: return kMissing;
    }
}

}  // namespace

const char* FilterName(FilterKind kind)
{
    return kNames[static_cast<int>(kind)];
}

int FilterIndex(const std::string& name)
{
    for (int k = 0; k < kFilterCount; ++k)
        if (name == kNames[k]) return k;
    return -1;
}

// The result is 0 or a power of two from 4 up that never exceeds count. Passing the row count for
// both arguments gives the largest power of two that fits, which is how shrinkFft uses it.
int GetFftLength(long wanted, long count)
{
    if (count < 2) return 0;
    const long long m = std::min(wanted, count);
    if (m < 4) return 0;
    long long p = 8;
    while (p <= m) p *= 2;
    if (p > count) return static_cast<int>(p / 2);
    // The nearer power wins and a tie goes up: with ample data, 90 lies between 64 and 128 and
    // gives 64, while 96 gives 128.
    return static_cast<int>(p - m > m - p / 2 ? p / 2 : p);
}

// A line whose FFT length is above the typed replace count takes that count as it is. A shorter
// line scales it by its own length over the field's: length 64 with replace 128 and field 256
// gives 64 * 128 / 256 = 32.
void SetLineSegments(LineSelection& line, long replace, long fftField)
{
    const long c = line.Rows();
    if (c < 4) {
        line.fftLength = line.replaceCount = line.segmentCount = 0;
        return;
    }
    const long e = line.fftLength;
    long r;
    if (fftField < 1)
        r = 0;
    else if (e > replace)
        r = e;
    else
        r = static_cast<long>(
            std::trunc(static_cast<double>(e) * static_cast<double>(replace) / static_cast<double>(fftField)));
    r = std::min(r, replace);
    line.replaceCount = static_cast<std::int32_t>(r);
    // Rounded up so a short last segment still covers the tail: 100 rows at 32 per segment make 4
    // segments.
    line.segmentCount = r < 1 ? 0 : static_cast<std::int32_t>((c + r - 1) / r);
}

// The replaced rows sit in the middle of the window where the selection allows it. With rows
// 0..99, length 64 and replace 32, segment 1 replaces 32..63 and reads from 32 - 16 = 16.
SegmentWindow WindowOf(const LineSelection& line, int segment)
{
    const long a = line.firstRow, b = line.lastRow, n = line.fftLength, r = line.replaceCount;
    const long p = a + r * segment;
    long w = p - (n - r) / 2;
    if (w < a) w = a;
    // Near the end the window slides back instead of shrinking, since the transform needs all n
    // rows: segment 3 of that example starts at 100 - 64 = 36 and replaces 96..99.
    if (w + n > b) w = std::max(a, b - n + 1);
    const long last = segment == line.segmentCount - 1 ? b : std::min(b, p + r - 1);
    return {w, p, last};
}

// Blocks written do not overlap, but the windows read do, by halfWidth rows on each side. Row
// first lies at offset first - start in the window, which is less than halfWidth at the start of
// the selection.
BlockWindow BlockOf(const LineSelection& line, int block, int blockSize, int halfWidth)
{
    const long a = line.firstRow, b = line.lastRow;
    BlockWindow out;
    out.first = a + static_cast<long>(blockSize) * block;
    out.last = std::min(out.first + blockSize - 1, b);
    out.start = std::max(out.first - halfWidth, a);
    out.length = blockSize + 2L * halfWidth;
    // Cut at the selection's end: rows 0..99, block size 10 and half width 2 give block 9 a start
    // of 88 and a length of 12.
    if (out.start + 2L * halfWidth + blockSize > b) out.length = b - out.start + 1;
    return out;
}

int BlockSize(std::int64_t total)
{
    const std::int64_t q = total / 100;
    if (q > 10000) return 1000;
    // The floor keeps small totals from being split into tiny blocks: 300 rows give 10 per block,
    // not 3.
    if (q < 10) return 10;
    return static_cast<int>(q);
}

int PageCount(long rows, long pageSize)
{
    if (rows <= 0 || pageSize <= 0) return 0;
    if (rows <= pageSize) return 1;
    // Rounded up, so 101 rows at 50 per page need 3 pages.
    return static_cast<int>((rows + pageSize - 1) / pageSize);
}

// The interval must not be 0, as it is part of the divisor. For n = 8 and interval 0.5 the step is
// 0.25: entry 4 is 1.0, and entry 5 mirrors entry 3 at 0.75.
int BuildFrequencies(double interval, int n, std::vector<double>& frequencies)
{
    frequencies.assign(std::max(n, 0), 0.0);
    for (int i = 0; i < n; ++i) frequencies[i] = (i <= n / 2 ? i : n - i) / (static_cast<double>(n) * interval);
    return n / 2;
}

void BuildResponse(const FilterParameters& p, const std::vector<double>& frequencies, std::vector<double>& response)
{
    const int n = static_cast<int>(frequencies.size());
    const int h = n / 2 + 1;
    // Starts at 1, so a kind without a case below leaves the spectrum unchanged.
    std::vector<double> gain(h, 1.0);
    switch (p.kind) {
    case FilterKind::HighPass:
        Export_Hign_Pass_One_Dimention_Butter_Filter_Double_Version(h, frequencies.data(), p.highCut, p.highOrder,
                                                                    gain.data());
        break;
    case FilterKind::LowPass:
        Export_Low_Pass_One_Dimention_Butter_Filter_Double_Version(h, frequencies.data(), p.lowCut, p.lowOrder,
                                                                   gain.data());
        break;
    case FilterKind::BandPass:
        Export_Band_Pass_One_Dimention_Butter_Filter(h, frequencies.data(), p.bandLow, p.bandHigh, p.bandOrder,
                                                     gain.data());
        break;
    case FilterKind::BandRemove:
        Export_Band_Stop_One_Dimention_Butter_Filter(h, frequencies.data(), p.bandLow, p.bandHigh, p.bandOrder,
                                                     gain.data());
        break;
    default: break;
    }
    response.assign(n, 1.0);
    // The upper half repeats the gains of the matching negative frequencies, so a real signal
    // stays real after the inverse transform. For n = 8, entry 5 takes gain[3].
    for (int i = 0; i < n; ++i) response[i] = i < h ? gain[i] : gain[n - i];
}

// The deletion mark is checked before the cell is read, so a deleted row is missing whatever
// number it still stores.
double GetValue(CFileSession& session, int line, int channel, long row)
{
    if (session.IsLocMarkedToDelete(line, row)) return kMissing;
    float f = 0;
    double d = 0;
    int i = 0;
    std::int32_t l = 0;
    std::string s;
    DataType type = DT_TEXT;
    session.GetProfileData(line, channel, row, f, d, i, l, s, type);
    return convert(session.GetColumnDataType(channel), f, d, i, l);
}

void ReadWorkValues(CKVFileUtil* file, int channel, int line, long first, long count, double* out)
{
    // Filled before the argument checks, so an early return still leaves every requested value
    // missing.
    std::fill(out, out + std::max(count, 0L), kMissing);
    if (!file || count <= 0 || line < 0 || first < 0) return;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(double);
    const std::size_t got = file->ReadHuge(out, bytes, channel, line, first);
    // The division drops a partly read double, and the loop overwrites it along with the rest of
    // the tail.
    for (std::size_t k = got / sizeof(double); k < static_cast<std::size_t>(count); ++k) out[k] = kMissing;
}

// Reads the raw bytes in one call and decodes them here. Text channels, array channels and a short
// read fall back to GetValue for every cell, so a partly filled buffer is not used.
void ReadValues(CFileSession& session, int line, int channel, long first, long count, double* out)
{
    if (count <= 0) return;
    const DataType type = session.GetColumnDataType(channel);
    const int size = type == DT_FLOAT ? 4 : type == DT_DOUBLE ? 8 : type == DT_SHORT ? 2 : 4;
    std::vector<unsigned char> raw;
    bool block = type != DT_TEXT && session.GetChannelArraySize(channel) == 1;
    if (block) {
        raw.resize(static_cast<std::size_t>(count) * size);
        block = session.fileAccess.ReadHuge(raw.data(), raw.size(), channel, line, first) == raw.size();
    }
    for (long k = 0; k < count; ++k) {
        if (!block) {
            out[k] = GetValue(session, line, channel, first + k);
            continue;
        }
        // The raw bytes carry no deletion marks, so each row is still checked.
        if (session.IsLocMarkedToDelete(line, first + k)) {
            out[k] = kMissing;
            continue;
        }
        const unsigned char* p = raw.data() + static_cast<std::size_t>(k) * size;
        float f = 0;
        double d = 0;
        std::int32_t l = 0;
        short sh = 0;
        switch (type) {
        case DT_FLOAT: std::memcpy(&f, p, 4); break;
        case DT_DOUBLE: std::memcpy(&d, p, 8); break;
        case DT_SHORT: std::memcpy(&sh, p, 2); break;
        default: std::memcpy(&l, p, 4); break;
        }
        out[k] = convert(type, f, d, sh, l);
    }
}

// n rows span n - 1 intervals: 5 rows from 0 to 2 give 0.5 and a rate of 2. One row, or equal
// ends, gives 0 for both instead of dividing by zero.
Interval IntervalFromTime(double first, double last, long rows)
{
    const double dt = rows > 1 ? (last - first) / static_cast<double>(rows - 1) : 0.0;
    return {dt, dt == 0.0 ? 0.0 : 1.0 / dt};
}

// ------------------------------------------------------------------------------------------------ the model

bool CFilterModel::Load(CFileSession& session)
{
    channel = session.GetCurrentChannel();
    const int channels = session.GetChannelNumber();
    session.GetProfileList(lines);
    if (channels <= 0 || lines.empty()) return false;
    // Entry 0 is the empty choice, so file channel c sits at position c + 1.
    channelNames.assign(1, "");
    for (int c = 0; c < channels; ++c) channelNames.push_back(session.GetChannelFullName(c));
    listed.clear();
    longestLine = 0;
    // Deleted lines get a selection too, so lines and selections share one index; listed holds the
    // record numbers that are in use.
    selections.assign(lines.size(), LineSelection{});
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const bool deleted = lines[k].markedToDelete != 0;
        selections[k].lastRow = deleted ? 0 : static_cast<std::int32_t>(std::max(0L, lines[k].locationNum - 1));
        if (deleted) continue;
        listed.push_back(static_cast<int>(k));
        longestLine = std::max(longestLine, lines[k].locationNum);
    }
    if (listed.empty()) return false;
    currentLine = listed.front();
    fromRow = 1;
    toRow = TotalRows();
    return true;
}

// Entry i belongs to record listed[i], not to record i. With record 2 deleted, the numbers run 1,
// 3 and so on.
std::vector<std::string> CFilterModel::LineListTexts() const
{
    std::vector<std::string> out;
    char buffer[64];
    for (int k : listed) {
        std::snprintf(buffer, sizeof buffer, "%d   ", k + 1);
        out.push_back(buffer + lines[k].name);
    }
    return out;
}

// In frequency mode the page size follows the replace count, so one page shows one segment. In
// space mode the length fields and page size keep their values.
void CFilterModel::showCurrent()
{
    const LineSelection& s = selections[currentLine];
    fromRow = s.firstRow + 1;
    toRow = s.lastRow + 1;
    if (frequencyMode) {
        fftField = s.fftLength;
        replaceField = s.replaceCount;
        pageSize = s.replaceCount;
    }
}

void CFilterModel::SetCurrentLine(int line)
{
    if (line < 0 || line >= static_cast<int>(lines.size()) || line == currentLine) return;
    currentLine = line;
    showCurrent();
}

// Only ever lowers the length: 256 on a selection cut to 100 rows becomes 64, and widening the
// rows later does not bring 256 back.
void CFilterModel::shrinkFft(LineSelection& s)
{
    if (s.Rows() < s.fftLength) s.fftLength = GetFftLength(s.Rows(), s.Rows());
}

void CFilterModel::carryToAllLines()
{
    const long lo = std::min(fromRow, toRow), hi = std::max(fromRow, toRow);
    for (int k : listed) {
        LineSelection& s = selections[k];
        const long count = lines[k].locationNum;
        if (selectAll) {
            s.firstRow = 0;
            s.lastRow = static_cast<std::int32_t>(std::max(0L, count - 1));
        } else {
            s.firstRow = static_cast<std::int32_t>(std::max(0L, std::min(lo, count) - 1));
            s.lastRow = static_cast<std::int32_t>(std::max(0L, std::min(hi, count) - 1));
        }
        shrinkFft(s);
    }
    for (int k : listed) SetLineSegments(selections[k], replaceField, fftField);
}

// Switching off only records the flag; the present rows stay until SetRows changes them.
void CFilterModel::SetSelectAll(bool on)
{
    selectAll = on;
    if (!on) return;
    fromRow = 1;
    toRow = TotalRows();
    if (allLines) {
        carryToAllLines();
    } else {
        // No shrinkFft is needed, because the whole line is the largest selection it can have.
        LineSelection& s = selections[currentLine];
        s.firstRow = 0;
        s.lastRow = static_cast<std::int32_t>(std::max(0L, TotalRows() - 1));
        SetLineSegments(s, replaceField, fftField);
    }
    showCurrent();
}

void CFilterModel::SetAllLines(bool on)
{
    allLines = on;
    if (!on) return;
    carryToAllLines();
    showCurrent();
}

// With allLines on, typed rows take effect only while selectAll is off, since carryToAllLines
// otherwise selects whole lines. The closing showCurrent puts the clamped numbers back into the
// fields.
void CFilterModel::SetRows(long from, long to)
{
    from = std::max(from, 1L);
    to = std::max(to, 1L);
    if (from > to) std::swap(from, to);
    fromRow = from;
    toRow = to;
    if (allLines) {
        carryToAllLines();
    } else {
        LineSelection& s = selections[currentLine];
        const long last = std::max(0L, TotalRows() - 1);
        s.firstRow = static_cast<std::int32_t>(std::min(std::max(0L, from - 1), last));
        s.lastRow = static_cast<std::int32_t>(std::min(std::max(0L, to - 1), last));
        shrinkFft(s);
        SetLineSegments(s, replaceField, fftField);
    }
    showCurrent();
}

void CFilterModel::ApplyFftLength(long m)
{
    for (LineSelection& s : selections) s.fftLength = GetFftLength(m, s.Rows());
}

void CFilterModel::ApplyReplaceCount(long n)
{
    for (LineSelection& s : selections) SetLineSegments(s, n, fftField);
}

// The order matters: SetLineSegments scales by fftField, so the current line's new length must be
// in the field before the replace count is applied.
std::string CFilterModel::TypeFftLength(long m)
{
    if (m < 4) return "Number of data used for Fast FT can't be less than 4.";
    ApplyFftLength(m);
    fftField = selections[currentLine].fftLength;
    // Half the FFT length is the fallback: typing 100 on a 1000-row line gives 128, and an old
    // replace count of 200 becomes 64.
    if (replaceField < 1 || replaceField > fftField) replaceField = fftField / 2;
    ApplyReplaceCount(replaceField);
    showCurrent();
    return {};
}

std::string CFilterModel::TypeReplaceCount(long n)
{
    if (n < 1) return "Number of replace data must be greater than 0.";
    replaceField = n;
    // A replace count above the FFT length asks for twice its size. Typing 100 on 1000 rows yields
    // length 256 and keeps 100; on 90 rows the length stops at 64 and the count drops to 32.
    if (fftField < 1 || n > fftField) {
        ApplyFftLength(2 * n);
        fftField = selections[currentLine].fftLength;
        if (replaceField < 1 || replaceField > fftField) replaceField = fftField / 2;
    }
    ApplyReplaceCount(replaceField);
    showCurrent();
    return {};
}

void CFilterModel::SetFilter(FilterKind kind)
{
    filter = kind;
    frequencyMode = IsFrequencyFilter(kind);
    if (frequencyMode) showCurrent();
}

int CFilterModel::Pages() const
{
    const LineSelection& s = selections[currentLine];
    if (frequencyMode) return s.segmentCount;
    return PageCount(s.Rows(), pageSize);
}

// Only listed lines are summed, in 64 bits because segments times length can pass the 32-bit
// range. The total is written before the data checks, but not when the interval is refused.
std::string CFilterModel::RunRefusal(std::int64_t* total) const
{
    // The self-comparison is false only for NaN, which the first test lets through.
    if (interval <= 0 || !(interval == interval)) return "Sample interval must be greater than 0.";
    std::int64_t data = 0, replaced = 0, filterable = 0;
    for (int k : listed) {
        const LineSelection& s = selections[k];
        if (frequencyMode) {
            // Windows overlap, so this counts values transformed, not rows selected: 100 rows with
            // length 64 and replace 32 count 4 * 64 = 256.
            data += static_cast<std::int64_t>(s.segmentCount) * s.fftLength;
            replaced += static_cast<std::int64_t>(s.segmentCount) * s.replaceCount;
        } else {
            data += s.Rows();
            // One-row lines count as data but not as filterable, so a selection made only of them
            // is refused.
            if (s.Rows() > 1) filterable += s.Rows();
        }
    }
    if (!frequencyMode) replaced = data;
    if (total) *total = frequencyMode ? data : filterable;
    if (!frequencyMode && (data < 1 || filterable == 0)) return "Please select data first.";
    if (frequencyMode && data < 4) return "Number of data used for Fast FT can't be less than 4.";
    if (replaced <= 0) return "Number of replaced data must be greater than 0.";
    return {};
}

}  // namespace kvfilter
