// The session's cells, channels, statistics and lines: reads pass through to the file access object; writes
// also keep the plotter settings and grid data in step, set the changed flag and reset the cached statistics.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kv/core/FileSession.h"
#include "kv/user_messages.h"
#include "session_values.h"

using kvcore::CellAsDouble;

namespace {

constexpr double kFloatLimit = 3.4028234663852886e38;

bool nearMissing(double v)
{
    return std::fabs(v - KV_MISSING_DOUBLE) < KV_FLOAT_MISSING_TOLERANCE;
}

// The leading decimal number of a text; 0 when it starts with none.
double leadingNumber(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// The decimal integer of a text in an integer type whose largest value is its missing marker; the marker for a
// missing text and for a number outside -marker .. marker.
template <typename T>
T clampedInteger(bool missing, const std::string& text, T marker)
{
    if (missing) return marker;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return (v > marker || v < -static_cast<long long>(marker)) ? marker : static_cast<T>(v);
}

// One element of a numeric channel from a text; "*" (the whole text) gives the type's missing value, as does a
// number outside the type's range.
void textToElement(DataType type, const std::string& text, unsigned char* out)
{
    const bool missing = text == "*";
    switch (type) {
    case DT_FLOAT: {
        const double v = missing ? KV_MISSING_DOUBLE : std::strtod(text.c_str(), nullptr);
        const float f = (missing || std::fabs(v) > kFloatLimit) ? KV_MISSING_FLOAT : static_cast<float>(v);
        std::memcpy(out, &f, 4);
        break;
    }
    case DT_DOUBLE: {
        const double v = missing ? KV_MISSING_DOUBLE : std::strtod(text.c_str(), nullptr);
        std::memcpy(out, &v, 8);
        break;
    }
    case DT_INT:
    case DT_LONG: {
        const std::int32_t i = clampedInteger<std::int32_t>(missing, text, KV_MISSING_INT);
        std::memcpy(out, &i, 4);
        break;
    }
    case DT_SHORT: {
        const std::int16_t s = clampedInteger<std::int16_t>(missing, text, KV_MISSING_SHORT);
        std::memcpy(out, &s, 2);
        break;
    }
    default: break;
    }
}

void numberToElement(DataType type, double v, unsigned char* out)
{
    const bool missing = nearMissing(v) || std::isnan(v);
    switch (type) {
    case DT_FLOAT: {
        const float f = (!missing && v >= -kFloatLimit && v <= kFloatLimit) ? static_cast<float>(v) : KV_MISSING_FLOAT;
        std::memcpy(out, &f, 4);
        break;
    }
    case DT_DOUBLE: std::memcpy(out, &v, 8); break;
    case DT_INT:
    case DT_LONG: {
        const std::int32_t i = (!missing && v >= -2147483647.0 && v <= 2147483647.0)
                                   ? static_cast<std::int32_t>(std::trunc(v))
                                   : KV_MISSING_INT;
        std::memcpy(out, &i, 4);
        break;
    }
    case DT_SHORT: {
        const std::int16_t s = (!missing && v >= -32767.0 && v <= 32767.0) ? static_cast<std::int16_t>(std::trunc(v))
                                                                           : KV_MISSING_SHORT;
        std::memcpy(out, &s, 2);
        break;
    }
    default: break;
    }
}

// Statistics gathered over pieces of values. Within a piece the valid values are summed in four lanes (first
// pass) and their squared distances from the piece's mean taken (second pass); the pieces are then combined
// exactly as the two-pass formulas over all values would be, up to rounding: sum of squares =
// sum over pieces of (their own sum of squares + n * (piece mean - mean)^2).
class StatisticsSum {
public:
    static constexpr long kChunk = 8192;

    void Add(const double* v, long n)
    {
        m_count += n;
        // Eight lanes in vectors of two, without branches: a missing value adds 0 to the sum, 1 to the missing
        // count, and takes part in the minimum and the maximum as "not a number", which they pass over.
        Lanes sum{}, missing{}, lo, hi;
        const Vec one{1, 1};
        for (int l = 0; l < kLanes; ++l) lo[l] = Vec{HUGE_VAL, HUGE_VAL}, hi[l] = Vec{-HUGE_VAL, -HUGE_VAL};
        const long whole = n - n % (2 * kLanes);
        auto take = [&](Vec x, int l) {
            const Bits bad = invalid(x);
            const Vec low = orBits(x, bad);
            lo[l] = vmin(low, lo[l]);
            hi[l] = vmax(low, hi[l]);
            sum[l] += andNot(bad, x);
            missing[l] += andBits(one, bad);
        };
        for (long j = 0; j < whole; j += 2 * kLanes)
            for (int l = 0; l < kLanes; ++l) take(load(v + j + 2 * l), l);
        for (long j = whole; j < n; ++j) take(Vec{v[j], KV_MISSING_DOUBLE}, 0);
        // The tail's second lanes were missing values of our own.
        const long k = n - (static_cast<long>(total(missing)) - (n - whole));
        m_missing += n - k;
        if (k == 0) return;
        const double pieceSum = total(sum);
        const double pieceMean = pieceSum / static_cast<double>(k);
        const Vec mean{pieceMean, pieceMean};
        Lanes sq{};
        auto square = [&](Vec x, int l) {
            const Vec d = andNot(invalid(x), x - mean);
            sq[l] += d * d;
        };
        for (long j = 0; j < whole; j += 2 * kLanes)
            for (int l = 0; l < kLanes; ++l) square(load(v + j + 2 * l), l);
        for (long j = whole; j < n; ++j) square(Vec{v[j], KV_MISSING_DOUBLE}, 0);
        m_pieces.push_back({k, pieceSum, pieceMean, total(sq)});
        for (int l = 0; l < kLanes; ++l)
            for (int e = 0; e < 2; ++e) {
                m_min = std::min(m_min, lo[l][e]);
                m_max = std::max(m_max, hi[l][e]);
            }
    }

    // n values that are all missing, counted without being looked at.
    void AddMissing(long n)
    {
        m_count += n;
        m_missing += n;
    }

    void Finish(KVStatistics& out) const
    {
        out = KVStatistics{};
        out.count = m_count;
        out.missing = m_missing;
        long valid = 0;
        double sum = 0;
        for (const Piece& p : m_pieces) {
            valid += p.count;
            sum += p.sum;
        }
        if (valid == 0) {
            out.minimum = out.maximum = out.mean = out.standardDeviation = KV_MISSING_DOUBLE;
            return;
        }
        out.minimum = m_min;
        out.maximum = m_max;
        out.mean = sum / static_cast<double>(valid);
        double squares = 0;
        for (const Piece& p : m_pieces) {
            const double d = p.mean - out.mean;
            squares += p.squares + static_cast<double>(p.count) * d * d;
        }
        out.standardDeviation = valid > 1 ? std::sqrt(squares / static_cast<double>(valid - 1)) : KV_MISSING_DOUBLE;
    }

private:
    struct Piece {
        long count;
        double sum, mean, squares;
    };
    using Vec = double __attribute__((vector_size(16)));
    using Bits = std::int64_t __attribute__((vector_size(16)));
    static constexpr int kLanes = 4;
    using Lanes = Vec[kLanes];
    static Vec load(const double* p)
    {
        Vec x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    static Bits bits(Vec x) { return reinterpret_cast<Bits>(x); }
    static Vec orBits(Vec x, Bits b) { return reinterpret_cast<Vec>(bits(x) | b); }
    static Vec andBits(Vec x, Bits b) { return reinterpret_cast<Vec>(bits(x) & b); }
    static Vec andNot(Bits b, Vec x) { return reinterpret_cast<Vec>(~b & bits(x)); }
    // All ones where a value is missing: within 1e-4 of 1e30, of magnitude 1e30 or more, or not a number (the
    // doubles next to 1e30 lie much farther than 1e-4 from it, so the first test is part of the second).
    static Bits invalid(Vec x)
    {
        const Vec big{KV_MISSING_DOUBLE, KV_MISSING_DOUBLE};
        return ~(reinterpret_cast<Vec>(bits(x) & INT64_MAX) < big);
    }
    // The smaller and the larger of each lane, a "not a number" in a given up for b.
#if defined(__SSE2__)
    static Vec vmin(Vec a, Vec b)
    {
        return _mm_min_pd(a, b);
    }
    static Vec vmax(Vec a, Vec b)
    {
        return _mm_max_pd(a, b);
    }
#else
    static Vec vmin(Vec a, Vec b)
    {
        return a < b ? a : b;
    }
    static Vec vmax(Vec a, Vec b)
    {
        return a > b ? a : b;
    }
#endif
    static double total(const Lanes& lanes)
    {
        const Vec a = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        return a[0] + a[1];
    }

    long m_count = 0, m_missing = 0;
    double m_min = HUGE_VAL, m_max = -HUGE_VAL;
    std::vector<Piece> m_pieces;
};

// Locations read at once for the statistics of a whole channel.
constexpr long kReadBlock = 1L << 16;

// n stored elements of a numeric type as doubles, the missing markers of the integer types as 1e30 (float and
// double markers are recognised as they are).
void widenStored(int type, const char* raw, long n, double* out)
{
    auto widen = [&](auto element, auto convert) {
        using T = decltype(element);
        for (long k = 0; k < n; ++k) {
            T v;
            std::memcpy(&v, raw + k * static_cast<long>(sizeof(T)), sizeof(T));
            out[k] = convert(v);
        }
    };
    switch (type) {
    case DT_FLOAT: widen(float{}, [](float v) { return static_cast<double>(v); }); break;
    case DT_DOUBLE:
        if (n > 0 && reinterpret_cast<const char*>(out) != raw)
            std::memcpy(out, raw, static_cast<std::size_t>(n) * sizeof(double));
        break;
    case DT_INT:
    case DT_LONG:
        widen(std::int32_t{}, [](std::int32_t v) { return v == KV_MISSING_INT ? KV_MISSING_DOUBLE : double(v); });
        break;
    case DT_SHORT:
        widen(std::int16_t{}, [](std::int16_t v) { return v == KV_MISSING_SHORT ? KV_MISSING_DOUBLE : double(v); });
        break;
    default: std::fill(out, out + n, KV_MISSING_DOUBLE); break;
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------------ reads

void CFileSession::GetData(int channel, long location, float& f, double& d, int& i, std::int32_t& l, std::string& s,
                           DataType& type)
{
    fileAccess.GetData(channel, currentProfile, location, f, d, i, l, s, type);
}

void CFileSession::GetProfileData(int line, int channel, long location, float& f, double& d, int& i, std::int32_t& l,
                                  std::string& s, DataType& type)
{
    fileAccess.GetData(channel, line, location, f, d, i, l, s, type);
}

void CFileSession::FillDblArrTotalChanData(int channel, long& count, double*& values, int skipDeleted, int line)
{
    fileAccess.FillDblArrTotalChanData(channel, count, values, skipDeleted, line);
}

void CFileSession::FillCorArrTotalChanData(int channel, long& count, float*& f, double*& d, int*& i, std::int32_t*& l,
                                           char*& s, int skipDeleted, int line)
{
    fileAccess.FillCorArrTotalChanData(channel, count, f, d, i, l, s, skipDeleted, line);
}

void CFileSession::ReadChannelDataToArray(int line, int channel, float*& values, long& count, int skipDeleted)
{
    fileAccess.ReadChannelDataToArray(line, channel, values, count, skipDeleted);
}

long CFileSession::GetCurProfileLocNumber() const
{
    return fileAccess.GetProfileLocationNum(currentProfile, 0);
}

long CFileSession::GetProfileLocationNum(int line, int withoutDeleted) const
{
    return fileAccess.GetProfileLocationNum(line, withoutDeleted);
}

long CFileSession::GetTotalLocationNum(int withoutDeleted) const
{
    return fileAccess.GetTotalLocationNum(withoutDeleted);
}

long CFileSession::GetRealLocationIndex(int line, long n) const
{
    return fileAccess.GetRealLocationIndex(line, n);
}

int CFileSession::IsLocMarkedToDelete(int line, long location) const
{
    return fileAccess.IsLocMarkedToDelete(line, location);
}

int CFileSession::IsProfileLocMarkedToDelete(int line, long location) const
{
    return fileAccess.IsLocMarkedToDelete(line, location);
}

int CFileSession::IsLocOfCurrProfileMarkedToDelete(long location) const
{
    return fileAccess.IsLocMarkedToDelete(currentProfile, location);
}

// ------------------------------------------------------------------------------------------------ writes

void CFileSession::AlterData(int line, long* locations, std::string* values, long count, int channel)
{
    if (!fileAccess.AlterData(line, channel, locations, values, count)) return;
    std::vector<KVCell> cells(static_cast<std::size_t>(std::max(count, 0L)));
    for (long k = 0; k < count; ++k) cells[static_cast<std::size_t>(k)] = KVCell{locations[k], channel};
    if (plotterAppData) plotterAppData->RefreshData(cells.data(), count);
    if (gridAppData) gridAppData->RefreshProfileChanData(line, channel);
    changed = TRUE;
    InitializeStatArray(channel);
}

void CFileSession::AlterCurLocData(std::string value)
{
    const long first = std::min(prevLocation, currentLocation);
    const long last = std::max(prevLocation, currentLocation);
    std::vector<KVCell> cells;
    cells.reserve(static_cast<std::size_t>(last - first + 1));
    for (long k = first; k <= last; ++k) cells.push_back(KVCell{k, currentChannel});
    const double number = value.find('*') != std::string::npos ? KV_MISSING_DOUBLE : leadingNumber(value);
    const long n = static_cast<long>(cells.size());
    fileAccess.DoOperationWithCells(currentProfile, OT_ASSIGN, cells.data(), n, number);
    if (plotterAppData) plotterAppData->RefreshData(cells.data(), n);
    if (gridAppData) gridAppData->RefreshData(cells.data(), n);
    changed = TRUE;
    InitializeStatArray(currentChannel);
}

void CFileSession::WriteProfChanDataToFile(const std::string* values, long count, int channel, int line, int start)
{
    const int type = fileAccess.GetChannelDataType(channel);
    if (type < 0 || type > DT_SHORT || count < 0) return;
    const int width = std::max(fileAccess.GetChannelArraySize(channel), 1);
    std::vector<unsigned char> buffer;
    if (type == DT_TEXT) {
        buffer.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(width), ' ');
        for (long k = 0; k < count; ++k) {
            const std::string& text = values[k];
            std::memcpy(buffer.data() + static_cast<std::size_t>(k) * width, text.data(),
                        std::min(text.size(), static_cast<std::size_t>(width)));
        }
    } else {
        const int size = KVElementSize(type);
        buffer.resize(static_cast<std::size_t>(count) * size);
        for (long k = 0; k < count; ++k)
            textToElement(static_cast<DataType>(type), values[k], buffer.data() + static_cast<std::size_t>(k) * size);
    }
    fileAccess.WriteProfChanDataToFile(buffer.data(), buffer.size(), channel, line, start);
    changed = TRUE;
    InitializeStatArray(channel);
}

void CFileSession::WriteProfChanDataToFile(const double* values, long count, int channel, int line, int start)
{
    const int type = fileAccess.GetChannelDataType(channel);
    if (type < 0 || type > DT_SHORT || type == DT_TEXT || count < 0) return;
    const int size = KVElementSize(type);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(count) * size);
    for (long k = 0; k < count; ++k)
        numberToElement(static_cast<DataType>(type), values[k], buffer.data() + static_cast<std::size_t>(k) * size);
    fileAccess.WriteProfChanDataToFile(buffer.data(), buffer.size(), channel, line, start);
    changed = TRUE;
    InitializeStatArray(channel);
}

void CFileSession::MarkLocation(int line, long location, int mark)
{
    fileAccess.MarkLocation(line, location, mark);
    if (plotterAppData) plotterAppData->RecalculateExtremes();
    changed = TRUE;
    InitializeStatArray(-1);
}

// ------------------------------------------------------------------------------------------------ channels

int CFileSession::GetChannelNumber() const
{
    return fileAccess.GetChannelNumber();
}
int CFileSession::GetUnDeletedChannelNumber() const
{
    return fileAccess.GetUnDeletedChannelNumber();
}
int CFileSession::GetFileChanIndex(int position) const
{
    return fileAccess.GetFileChanIndex(position);
}
int CFileSession::GetDisplayChanIndex(int fileIndex) const
{
    return fileAccess.GetDisplayChanIndex(fileIndex);
}
int CFileSession::GetCurrentChannel() const
{
    return currentChannel;
}
void CFileSession::SetCurrentChannel(int channel)
{
    currentChannel = channel;
}
int CFileSession::GetDisplayCurrentChanIndex() const
{
    return fileAccess.GetDisplayChanIndex(currentChannel);
}
void CFileSession::SetDisplayCurrentChannel(int position)
{
    currentChannel = fileAccess.GetFileChanIndex(position);
}
std::string CFileSession::GetChannelName(int channel) const
{
    return fileAccess.GetChannelName(channel);
}
std::string CFileSession::GetChannelUnits(int channel) const
{
    return fileAccess.GetChannelUnits(channel);
}
std::string CFileSession::GetChannelFullName(int channel) const
{
    return fileAccess.GetChannelFullName(channel);
}

void CFileSession::SetChannelFullName(int channel, std::string name, std::string units)
{
    fileAccess.SetChannelFullName(channel, std::move(name), std::move(units));
    changed = TRUE;
    SendMessageToApp(APP_SPREADSHEET, UM_CHANNEL_RENAMED, 0, 0);
}

DataType CFileSession::GetColumnDataType(int channel) const
{
    return static_cast<DataType>(fileAccess.GetChannelDataType(channel));
}

int CFileSession::GetChannelArraySize(int channel) const
{
    if (channel >= fileAccess.GetChannelNumber()) return -1;
    return fileAccess.GetChannelArraySize(channel);
}

RecordType CFileSession::GetChannelRecordType(int channel) const
{
    if (channel >= fileAccess.GetChannelNumber()) return RT_NOT_GIVEN;
    return static_cast<RecordType>(fileAccess.GetChannelRecordType(channel));
}

DisplayFormat CFileSession::GetChannelDisplayFormat(int channel) const
{
    return static_cast<DisplayFormat>(fileAccess.GetChannelDisplayFormat(channel));
}

void CFileSession::SetChannelDisplayFormat(int channel, DisplayFormat format)
{
    fileAccess.SetChannelDisplayFormat(channel, format);
    changed = TRUE;
}

int CFileSession::GetChannelNumDecPlaces(int channel) const
{
    return fileAccess.GetChannelNumDecPlaces(channel);
}

void CFileSession::SetChannelNumDecPlaces(int channel, int decimals)
{
    fileAccess.SetChannelNumDecPlaces(channel, decimals);
    changed = TRUE;
}

int CFileSession::GetChannelTemplateFormat(int channel) const
{
    return fileAccess.GetChannelTemplateFormat(channel);
}

void CFileSession::SetChannelTemplateFormat(int channel, int templateFormat)
{
    fileAccess.SetChannelTemplateFormat(channel, templateFormat);
    changed = TRUE;
}

void CFileSession::InsertColumn(int position, DataType type, std::string name, std::string units)
{
    if (!fileAccess.InsertColumn(position, type, std::move(name), std::move(units))) return;
    changed = TRUE;
    CreateTotalStatisticsArray();
}

void CFileSession::InsertCharColumn(int position, std::string name, std::string units, int width)
{
    if (!fileAccess.InsertCharColumn(position, std::move(name), std::move(units), width)) return;
    changed = TRUE;
    CreateTotalStatisticsArray();
}

int CFileSession::DeleteChannel(int position, int mark)
{
    const int done = fileAccess.DeleteChannel(position, mark);
    if (done) changed = TRUE;
    return done;
}

int CFileSession::DeleteFileChannel(int fileIndex, int mark)
{
    if (fileIndex < 0) return 0;
    const int done = fileAccess.DeleteFileChannel(fileIndex, mark);
    if (done) changed = TRUE;
    return done;
}

int CFileSession::IsChannelMarkedToDelete(int position) const
{
    return fileAccess.GetFileChanIndex(position) < 0 ? 0 : fileAccess.IsChannelMarkedToDelete(position);
}

int CFileSession::IsFileChannelMarkedToDelete(int fileIndex) const
{
    return fileIndex < 0 ? 0 : fileAccess.IsFileChannelMarkedToDelete(fileIndex);
}

// ------------------------------------------------------------------------------------------------ statistics

void CFileSession::InitializeStatArray(int channel)
{
    if (channel < 0) {
        for (StatisticsEntry& e : statistics) e = StatisticsEntry{};
    } else if (channel < static_cast<int>(statistics.size())) {
        statistics[static_cast<std::size_t>(channel)] = StatisticsEntry{};
    }
}

void CFileSession::CalculateStatistics(const double* values, long n, KVStatistics& out) const
{
    StatisticsSum sum;
    for (long j = 0; j < n; j += StatisticsSum::kChunk) sum.Add(values + j, std::min(n - j, StatisticsSum::kChunk));
    sum.Finish(out);
}

std::vector<double> CFileSession::FillDataArr(int line, const long* locations, long count, int channel)
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::max(count, 0L)));
    for (long k = 0; k < count; ++k) {
        if (fileAccess.IsLocMarkedToDelete(line, locations[k])) continue;
        double v;
        CellAsDouble(*this, line, channel, locations[k], v);
        values.push_back(v);
    }
    return values;
}

void CFileSession::GetStatistics(int line, const long* locations, long count, int channel, KVStatistics& out)
{
    const std::vector<double> values = FillDataArr(line, locations, count, channel);
    CalculateStatistics(values.data(), static_cast<long>(values.size()), out);
}

void CFileSession::GetStatisticsTotal(int channel, KVStatistics& out)
{
    const bool cached = channel >= 0 && channel < static_cast<int>(statistics.size());
    if (cached && statistics[static_cast<std::size_t>(channel)].valid) {
        out = statistics[static_cast<std::size_t>(channel)].statistics;
        return;
    }
    // The channel is read a few megabytes at a time and summed in pieces small enough to stay in the cache for
    // both passes; lines marked deleted are skipped, marked locations squeezed out before the sums.
    StatisticsSum sum;
    if (channel >= 0 && channel < fileAccess.GetChannelNumber()) {
        const KVChannelStruct& c = fileAccess.channels[static_cast<std::size_t>(channel)];
        const bool numeric = c.dataType != DT_TEXT && c.dataType >= DT_FLOAT && c.dataType <= DT_SHORT;
        const long size = numeric ? KVElementSize(c.dataType) : 0;
        const std::unique_ptr<double[]> values(new double[static_cast<std::size_t>(kReadBlock)]);
        const std::unique_ptr<char[]> raw(new char[static_cast<std::size_t>(kReadBlock * std::max(size, 1L))]);
        long first = 0;  // the line's first location in the block
        bool ended = false;
        for (std::size_t l = 0; l < fileAccess.profiles.size() && !ended; ++l) {
            const KVProfileStruct& line = fileAccess.profiles[l];
            const long start = first;
            first += line.locationNum;
            if (line.markedToDelete || line.locationNum <= 0) continue;
            const std::vector<std::int32_t>* marks = l < fileAccess.locationMarks.size() ? &fileAccess.locationMarks[l]
                                                                                         : nullptr;
            if (!numeric) {
                // A text channel reads as missing values throughout: they are counted, not read (a header may
                // claim more locations than any file holds).
                long kept = line.locationNum;
                if (marks)
                    for (std::int32_t mark : *marks) kept -= mark != 0;
                sum.AddMissing(kept);
                continue;
            }
            const std::int64_t offset = c.dataOffset + start * size;
            if (offset >= fileAccess.file.GetLength()) break;  // the data section ends before this line
            fileAccess.file.Seek(offset, CFile::begin);
            for (long at = 0; at < line.locationNum && !ended; at += kReadBlock) {
                long m = std::min(kReadBlock, line.locationNum - at);
                if (numeric) {
                    // Doubles are read where they are summed; the other types are widened there.
                    char* to = c.dataType == DT_DOUBLE ? reinterpret_cast<char*>(values.get()) : raw.get();
                    const long got = static_cast<long>(fileAccess.file.Read(to, static_cast<std::size_t>(m * size))) /
                                     size;
                    ended = got < m;  // a data section cut short ends the channel there
                    m = got;
                    if (c.dataType != DT_DOUBLE) widenStored(c.dataType, raw.get(), m, values.get());
                } else {
                    std::fill(values.get(), values.get() + m, KV_MISSING_DOUBLE);
                }
                long kept = m;
                if (marks && at < static_cast<long>(marks->size())) {
                    const long covered = std::min(at + m, static_cast<long>(marks->size()));
                    const auto from = marks->begin() + at;
                    if (std::any_of(from, marks->begin() + covered, [](std::int32_t mark) { return mark != 0; })) {
                        kept = 0;
                        for (long k = 0; k < m; ++k)
                            if (at + k >= covered || (*marks)[static_cast<std::size_t>(at + k)] == 0)
                                values[kept++] = values[k];
                    }
                }
                for (long j = 0; j < kept; j += StatisticsSum::kChunk)
                    sum.Add(values.get() + j, std::min(kept - j, StatisticsSum::kChunk));
            }
        }
    }
    sum.Finish(out);
    if (cached) statistics[static_cast<std::size_t>(channel)] = StatisticsEntry{out, TRUE};
}

// ------------------------------------------------------------------------------------------------ lines

int CFileSession::GetRealProfileNumber() const
{
    return fileAccess.GetProfileNumber();
}
int CFileSession::GetVisibleProfilesNumber() const
{
    return fileAccess.GetVisibleProfilesNumber();
}
int CFileSession::GetRealProfileIndex(int n) const
{
    return fileAccess.GetRealProfileIndex(n);
}
int CFileSession::GetNextVisProf(int line) const
{
    return fileAccess.GetNextVisProf(line);
}
int CFileSession::IsProfileMarkedToDelete(int line) const
{
    return fileAccess.IsProfileMarkedToDelete(line);
}

std::string CFileSession::GetProfileName(int line) const
{
    if (line < 0 || line >= fileAccess.GetProfileNumber()) return {};
    return fileAccess.profiles[static_cast<std::size_t>(line)].name;
}

void CFileSession::GetProfileList(std::vector<KVProfileStruct>& list) const
{
    list = fileAccess.profiles;
}

void CFileSession::MarkProfileRealIndex(int line, int mark)
{
    fileAccess.MarkProfileRealIndex(line, mark);
    changed = TRUE;
    InitializeStatArray(-1);
}

void CFileSession::RenameProfile(int line, std::string name)
{
    fileAccess.RenameProfile(line, std::move(name));
}

int CFileSession::SplitProfileAtLocation(int line, long location)
{
    if (location == 0) return 1;
    if (line >= fileAccess.GetProfileNumber()) return 2;
    if (gridAppData) gridAppData->SplitProfileAtLocation(line, location);
    if (plotterAppData) plotterAppData->SplitProfileAtLocation(location);
    fileAccess.SplitProfileAtLocation(line, location);
    changed = TRUE;
    return 0;
}

void CFileSession::JoinProfileAtLocation(int line, long location)
{
    if (gridAppData) gridAppData->JoinProfileAtLocation(line, location);
    if (plotterAppData) plotterAppData->SplitProfileAtLocation(location);
    fileAccess.JoinProfileAtLocation(line, location);
    changed = TRUE;
}

int CFileSession::GetCurrentProfile() const
{
    return currentProfile;
}

void CFileSession::SetCurrentProfile(int line)
{
    if (line == currentProfile) return;
    currentProfile = line;
    if (currentLocation == -1) {
        prevLocation = 0;
        currentLocation = 0;
    } else {
        const long last = fileAccess.GetProfileLocationNum(line, 0) - 1;
        currentLocation = std::min(currentLocation, last);
        prevLocation = std::min(prevLocation, last);
    }
    if (plotterAppData) plotterAppData->ChangeProfile();
}

long CFileSession::GetCurrentLocation() const
{
    return currentLocation;
}
void CFileSession::SetCurrentLocation(long location)
{
    currentLocation = location;
}
long CFileSession::GetPreviousLocation() const
{
    return prevLocation;
}
void CFileSession::SetPreviousLocation(long location)
{
    prevLocation = location;
}

int CFileSession::SetNearestCurrentLocation(long location, int backwards)
{
    const long n = GetCurProfileLocNumber();
    if (backwards) {
        if (location < 0) return 0;
        for (long p = std::min(location, n - 1); p >= 0; --p) {
            if (!IsLocOfCurrProfileMarkedToDelete(p)) {
                currentLocation = p;
                return 1;
            }
        }
        return 0;
    }
    if (location >= n) return 0;
    for (long p = std::max(location, 0L); p < n; ++p) {
        if (!IsLocOfCurrProfileMarkedToDelete(p)) {
            currentLocation = p;
            return 1;
        }
    }
    return 0;
}

int CFileSession::SortByChannel(HWND owner, int channel, int order, int secondChannel, int secondOrder, int line)
{
    const int done = fileAccess.SortByChannel(owner, channel, order, secondChannel, secondOrder, line);
    if (done) changed = TRUE;
    return done;
}

int CFileSession::FindSelectedProfiles(int line, const std::vector<int>& lines)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end() ? 1 : 0;
}
