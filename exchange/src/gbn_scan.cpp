/*
 * Reads a GBN file from front to back in one pass and gathers its channels and lines into a
 * GbnScan whose buffers hold one fixed-size element per location. Run takes a kind byte, lets the
 * stream decode that record, and passes data records on to readValues, which appends to the
 * channel's buffer. When a new line's first data arrives, and once more at the end, endLine pads
 * the shorter channels so that they stay in step. A damaged or cut file ends the walk with a stop
 * message and what was gathered so far, and a memory budget tied to the file length limits the
 * buffers. GbnStore and GbnLoad define the element layout, including how missing values are
 * marked.
 */
#include "kv/exchange/gbn_scan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kv/exchange/gbn_stream.h"
#include "kv/missing.h"
#include "kv/sys/file.h"

namespace {
constexpr std::int32_t kLongMissing = 2147483647;
constexpr std::int16_t kShortMissing = 32767;
using kv::kMissing;

// Both arguments go in as long long, so %lld fits on platforms where int64_t is a plain long. A
// pattern that uses only the first leaves b unread, which printf permits.
std::string format(const char* pattern, long long a, long long b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

std::string cutMessage(std::int64_t at)
{
    return format("The GBN file ends inside a record at byte %lld; the records before it are read.", at);
}

std::string damagedMessage(std::int64_t at)
{
    return format("The GBN file is damaged at byte %lld (a record does not fit the file, or the file is not "
                  "little-endian).",
                  at);
}

// Copies the value in host byte order, the order in which GbnLoad copies it back.
template <class T>
void append(std::vector<char>& out, T v)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

// A text read as a number; false when it holds none.
bool textNumber(const std::string& text, bool integer, double& out)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Integer columns take only the leading whole number, so "12.7" gives 12 and "12abc" gives 12
    // as well. Text without digits leaves end at s and fails.
    if (integer) {
        const long long v = std::strtoll(s, &end, 10);
        if (end == s || errno == ERANGE) return false;
        out = static_cast<double>(v);
    } else {
        const double v = std::strtod(s, &end);
        if (end == s || errno == ERANGE) return false;
        out = v;
    }
    return true;
}

class Walk {
public:
    // The budget is 16 times the file length plus 1 MiB, so a 1000-byte file may fill 1,064,576
    // bytes of buffers. It is needed because a few bytes can expand greatly: a one-byte text value
    // in a channel 100 wide takes 100 bytes. A negative length counts as zero.
    Walk(CFile& file, std::int64_t length)
        : m_stream(file), m_length(length), m_budget(16 * std::max<std::int64_t>(length, 0) + (1 << 20))
    {
    }
    GbnScan Run(const std::function<void(std::int64_t)>& progress);

private:
    bool makeBuffer(GbnChannelItem& item, long prefill);
    bool readValues(std::int64_t at);
    bool readOne(std::int32_t type, GbnValue& value);
    bool endLine(std::int64_t at);
    std::int64_t held() const;
    CGbnStream m_stream;
    std::int64_t m_length;
    std::int64_t m_budget;
    GbnScan m_scan;
    long m_done = 0;  // locations of the completed lines
    // Per channel item: the fiducials of its first data record in the current line.
    std::vector<std::pair<double, double>> m_lineFiducials;
};

// Summed afresh on each call, so no running total has to follow the places where buffers grow or
// are cut back. Callers compare it with m_budget before they allocate.
std::int64_t Walk::held() const
{
    std::int64_t n = 0;
    for (const auto& c : m_scan.channels) n += static_cast<std::int64_t>(c.buffer.bytes.size());
    return n;
}

// Starts a channel's buffer with prefill missing elements, so that a channel declared after data
// has begun lines up with the m_done locations already completed. On false the item has no buffer,
// and the caller must drop it or stop.
bool Walk::makeBuffer(GbnChannelItem& item, long prefill)
{
    // A text width comes straight from the record, so one larger than the whole file is refused
    // before it can size anything.
    if (item.width > m_length) return false;
    const auto need = static_cast<std::int64_t>(GbnElementBytes(item.sourceType, item.width)) * prefill;
    if (held() + need > m_budget) return false;
    item.hasBuffer = true;
    GbnAppendMissing(item.buffer, item.sourceType, item.width, prefill);
    return true;
}

// Reads one value of the record's type, which may differ from the channel's type; GbnStore
// converts it later. False means the file ended inside the value.
bool Walk::readOne(std::int32_t type, GbnValue& v)
{
    v = GbnValue();
    switch (type) {
    // One-byte values have no missing marker here: the whole range from -128 to 127 is data.
    case GBN_INT8: {
        std::int16_t x;
        if (!m_stream.ReadInt8(x)) return false;
        v.integer = true;
        v.number = x;
        return true;
    }
    case GBN_INT16: {
        std::int16_t x;
        if (!m_stream.ReadInt16(x)) return false;
        v.integer = true;
        v.number = x;
        v.missing = x == kShortMissing;
        return true;
    }
    // ReadUInt16 already turns 65535 into kLongMissing, so one test serves both types.
    case GBN_UINT16:
    case GBN_INT32: {
        std::int32_t x;
        if (!(type == GBN_UINT16 ? m_stream.ReadUInt16(x) : m_stream.ReadInt32(x))) return false;
        v.integer = true;
        v.number = x;
        v.missing = x == kLongMissing;
        return true;
    }
    case GBN_FLOAT: {
        float x;
        if (!m_stream.ReadFloat(x)) return false;
        v.number = x;
        v.missing = x == static_cast<float>(kMissing);
        return true;
    }
    case GBN_DOUBLE: {
        double x;
        if (!m_stream.ReadDouble(x)) return false;
        v.number = x;
        v.missing = x == kMissing;
        return true;
    }
    // A negative type is a text of that many bytes. Widening to 64 bits before negating keeps the
    // lowest 32-bit value from overflowing.
    default:
        v.isText = true;
        return m_stream.ReadText(static_cast<std::size_t>(-static_cast<std::int64_t>(type)), v.text);
    }
}

// Appends the values of the data record whose head was just read. Run has already checked count
// and type against the rest of the file, and at is the record's start, used only in messages.
bool Walk::readValues(std::int64_t at)
{
    const GbnDataHead head = m_stream.m_data;
    GbnChannelItem* item = nullptr;
    std::size_t index = 0;
    for (std::size_t k = 0; k < m_scan.channels.size(); ++k)
        if (m_scan.channels[k].gbnIndex == head.channel && m_scan.channels[k].hasBuffer) {
            item = &m_scan.channels[k];
            index = k;
        }
    // Indexes taken by kind 4 records match no channel item. Their values must still be stepped
    // over, or the next kind byte would be read from the middle of them.
    if (!item) {
        if (!m_stream.Skip(static_cast<std::int64_t>(head.count) * GbnValueWidth(head.valueType))) {
            m_scan.stopMessage = cutMessage(at);
            return false;
        }
        return true;
    }
    const std::size_t element = GbnElementBytes(item->sourceType, item->width);
    if (held() + static_cast<std::int64_t>(element) * head.count > m_budget) {
        m_scan.stopMessage = damagedMessage(at);
        return false;
    }
    GbnChannelBuffer& b = item->buffer;
    // A count still equal to m_done means this channel has nothing in the current line yet, so its
    // fiducials describe the line's start. Later records of the same line change only the buffer's
    // own copy.
    if (b.count == m_done) m_lineFiducials[index] = {head.firstFiducial, head.fiducialIncrement};
    b.firstFiducial = head.firstFiducial;
    b.fiducialIncrement = head.fiducialIncrement;
    b.bytes.reserve(b.bytes.size() + element * static_cast<std::size_t>(head.count));
    GbnValue v;
    for (std::int32_t k = 0; k < head.count; ++k) {
        if (!readOne(head.valueType, v)) {
            // The count grows only after a whole record, so cutting back to count elements removes
            // the part just read and keeps bytes and count in agreement.
            b.bytes.resize(static_cast<std::size_t>(b.count) * element);
            m_scan.stopMessage = cutMessage(at);
            return false;
        }
        GbnStore(b.bytes, item->sourceType, item->width, v);
    }
    b.count += head.count;
    return true;
}

// Completes the current line by padding each buffered channel to the longest one. With m_done at
// 100, A at 150 and B at 120, B gains 30 missing elements, the line has 50 locations and m_done
// becomes 150. Afterwards the buffered channels all hold m_done elements, which readValues and
// makeBuffer rely on. Without a line there is nothing to do.
bool Walk::endLine(std::int64_t at)
{
    if (m_scan.lines.empty()) return true;
    long longest = m_done;
    std::size_t which = m_scan.channels.size();
    for (std::size_t k = 0; k < m_scan.channels.size(); ++k) {
        const auto& c = m_scan.channels[k];
        // The strict comparison lets the first of several equally long channels supply the line's
        // fiducials. If no channel grew, which stays past the end and the line keeps its default
        // fiducials.
        if (c.hasBuffer && c.buffer.count > longest) {
            longest = c.buffer.count;
            which = k;
        }
    }
    // The padding is costed before any is added, because one long channel can force it on many
    // wide ones.
    std::int64_t need = 0;
    for (const auto& c : m_scan.channels)
        if (c.hasBuffer)
            need += static_cast<std::int64_t>(GbnElementBytes(c.sourceType, c.width)) * (longest - c.buffer.count);
    if (held() + need > m_budget) {
        // The line cannot be completed within bounds: it is dropped whole.
        for (auto& c : m_scan.channels) {
            if (!c.hasBuffer) continue;
            c.buffer.count = std::min(c.buffer.count, m_done);
            c.buffer.bytes.resize(static_cast<std::size_t>(c.buffer.count) * GbnElementBytes(c.sourceType, c.width));
        }
        m_scan.lines.pop_back();
        m_scan.stopMessage = damagedMessage(at);
        return false;
    }
    for (auto& c : m_scan.channels)
        if (c.hasBuffer) GbnAppendMissing(c.buffer, c.sourceType, c.width, longest - c.buffer.count);
    GbnLineItem& line = m_scan.lines.back();
    line.locations = longest - m_done;
    if (which < m_scan.channels.size()) {
        line.firstFiducial = m_lineFiducials[which].first;
        line.fiducialIncrement = m_lineFiducials[which].second;
    }
    m_done = longest;
    return true;
}

// Maps a channel record to an item with a wider or equal storage type. Unsigned 16-bit goes to
// DT_LONG, since 40000 does not fit a short.
GbnChannelItem itemOf(const GbnChannelRecord& r, int index)
{
    GbnChannelItem item;
    item.gbnIndex = index;
    item.name = r.Name();
    switch (r.valueType) {
    case GBN_INT8:
    case GBN_INT16: item.dataType = DT_SHORT; break;
    case GBN_UINT16:
    case GBN_INT32: item.dataType = DT_LONG; break;
    case GBN_FLOAT: item.dataType = DT_FLOAT; break;
    case GBN_DOUBLE: item.dataType = DT_DOUBLE; break;
    default: {
        item.dataType = DT_TEXT;
        item.recordType = RT_TEXT;
        // The stored width is one less than the record's text size, but at least 1: type -11 gives
        // 10 and type -1 gives 1. llabs on a long long also copes with the lowest 32-bit value.
        const std::int64_t w = std::llabs(static_cast<long long>(r.valueType)) - 1;
        item.width = static_cast<int>(std::clamp<std::int64_t>(w, 1, 2147483647));
    }
    }
    item.sourceType = item.dataType;
    switch (r.displayFormat) {
    case DF_SCIENTIFIC:
    case DF_TIME:
    case DF_DATE:
    case DF_GEOGRAPHIC: item.displayFormat = r.displayFormat; break;
    default: item.displayFormat = DF_FIXED;
    }
    if (item.displayFormat == DF_TIME) item.templateFormat = 2;
    if (item.displayFormat == DF_DATE) item.templateFormat = 0;
    item.decimals = r.decimals;
    return item;
}

// Drives the walk and may be called once only, since it moves the result out at the end. Leaving
// the loop for any reason still goes through the closing endLine, so the last line gets its
// padding and location count.
GbnScan Walk::Run(const std::function<void(std::int64_t)>& progress)
{
    m_scan.signatureMatches = m_stream.ReadHeader() == CGbnStream::kSignature;
    m_stream.SkipHeaderText();
    int counter = -1;
    // Starting with a pending line gives data that comes before any line record a line of its own,
    // named from the default lineRecord.
    bool anyData = false, linePending = true;
    GbnLineRecord lineRecord;
    for (;;) {
        const std::int64_t at = m_stream.Position();
        if (progress) progress(at);
        const int kind = m_stream.ReadRecordKind();
        if (kind == 0) break;
        if (kind == 1) {
            if (!m_stream.ReadChannelRecord()) {
                m_scan.stopMessage = cutMessage(at);
                break;
            }
            // The counter runs over kind 1 and kind 4 records together, because data records
            // address channels by that common index. With kinds 1, 4, 1 the two items get indexes
            // 0 and 2.
            GbnChannelItem item = itemOf(m_stream.m_channel, ++counter);
            m_scan.channels.push_back(std::move(item));
            // Kept parallel to the channels, one entry per item, since readValues and endLine use
            // the same index for both.
            m_lineFiducials.emplace_back(1.0, 1.0);
            if (anyData && !makeBuffer(m_scan.channels.back(), m_done)) {
                m_scan.channels.pop_back();
                m_scan.stopMessage = damagedMessage(at);
                break;
            }
        } else if (kind == 2) {
            if (!m_stream.ReadLineRecord()) {
                m_scan.stopMessage = cutMessage(at);
                break;
            }
            // The line is only noted here and is created when data follows, so a line record with
            // no data before the next one leaves no line.
            lineRecord = m_stream.m_line;
            linePending = true;
        } else if (kind == 3) {
            if (!m_stream.ReadDataRecord()) {
                m_scan.stopMessage = cutMessage(at);
                break;
            }
            const GbnDataHead& h = m_stream.m_data;
            const std::int64_t width = GbnValueWidth(h.valueType);
            const std::int64_t left = m_length - m_stream.Position();
            // Count and type are tested before anything is allocated. Both factors stay within
            // 2^31, so the 64-bit product cannot overflow. A count of 1 stored high byte first
            // reads as 16777216, which is how a file in the wrong byte order usually shows itself
            // here.
            if (h.count < 0 || h.valueType > GBN_DOUBLE || static_cast<std::int64_t>(h.count) * width > left) {
                m_scan.stopMessage = damagedMessage(at);
                break;
            }
            // Channels declared so far get empty buffers at the first data record; those declared
            // later are prefilled when their record is read.
            if (!anyData) {
                bool fits = true;
                for (auto& c : m_scan.channels) fits = fits && makeBuffer(c, 0);
                if (!fits) {
                    for (auto& c : m_scan.channels) c.hasBuffer = false;
                    m_scan.stopMessage = damagedMessage(at);
                    break;
                }
                anyData = true;
            }
            if (linePending) {
                // The previous line must be closed before the new one is pushed, because endLine
                // works on the last entry in lines.
                if (!endLine(at)) break;
                GbnLineItem line;
                // Zero parts are left out: number 10, version 1 and second number 2 give "10.1:2",
                // and without a version "10:2".
                line.name = std::to_string(lineRecord.number);
                if (lineRecord.version) line.name += "." + std::to_string(lineRecord.version);
                if (lineRecord.secondNumber) line.name += ":" + std::to_string(lineRecord.secondNumber);
                m_scan.lines.push_back(line);
                linePending = false;
            }
            if (!readValues(at)) break;
        } else if (kind == 4) {
            if (!m_stream.ReadKind4Record()) {
                m_scan.stopMessage = cutMessage(at);
                break;
            }
            ++counter;
        } else if (kind == 5) {
            if (!m_stream.ReadKind5Record()) {
                m_scan.stopMessage = cutMessage(at);
                break;
            }
        } else {
            // Only the kind byte is consumed, so the next byte is tried as a kind and the walk may
            // find its place again.
            if (m_scan.skippedBytes++ == 0) m_scan.firstSkipped = at;
        }
    }
    // The first reason for stopping is kept if closing the last line fails too.
    const std::string stop = m_scan.stopMessage;
    if (!endLine(m_stream.Position()) && !stop.empty()) m_scan.stopMessage = stop;
    return std::move(m_scan);
}
}  // namespace

// Width matters for text only, where a negative one counts as zero. The result must equal what
// GbnStore appends for the same type, since counts are turned into byte sizes with it.
std::size_t GbnElementBytes(DataType type, int width)
{
    switch (type) {
    case DT_FLOAT: return 4;
    case DT_DOUBLE: return 8;
    case DT_INT:
    case DT_LONG: return 4;
    case DT_TEXT: return static_cast<std::size_t>(std::max(width, 0));
    case DT_SHORT: return 2;
    default: return 0;
    }
}

// Encodes one missing element through GbnStore and repeats it, so padding looks just like a stored
// missing value. Zero or negative n changes nothing.
void GbnAppendMissing(GbnChannelBuffer& buffer, DataType type, int width, long n)
{
    if (n <= 0) return;
    GbnValue missing;
    missing.missing = true;
    std::vector<char> one;
    GbnStore(one, type, width, missing);
    buffer.bytes.reserve(buffer.bytes.size() + one.size() * static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k) buffer.bytes.insert(buffer.bytes.end(), one.begin(), one.end());
    buffer.count += n;
}

// The reverse of GbnStore for one element; e must point to at least GbnElementBytes bytes. The
// missing flag is worked out from the marker value, and for text from a field that is blank once
// its padding is stripped.
GbnValue GbnLoad(const char* e, DataType type, int width)
{
    GbnValue v;
    switch (type) {
    case DT_FLOAT: {
        float f;
        std::memcpy(&f, e, 4);
        v.number = f;
        v.missing = f == static_cast<float>(kMissing);
        break;
    }
    case DT_DOUBLE: {
        std::memcpy(&v.number, e, 8);
        v.missing = v.number == kMissing;
        break;
    }
    case DT_INT:
    case DT_LONG: {
        std::int32_t i;
        std::memcpy(&i, e, 4);
        v.integer = true;
        v.number = i;
        v.missing = i == kLongMissing;
        break;
    }
    case DT_SHORT: {
        std::int16_t s;
        std::memcpy(&s, e, 2);
        v.integer = true;
        v.number = s;
        v.missing = s == kShortMissing;
        break;
    }
    case DT_TEXT: {
        v.isText = true;
        v.text.assign(e, static_cast<std::size_t>(std::max(width, 0)));
        while (!v.text.empty() && (v.text.back() == ' ' || v.text.back() == '\0')) v.text.pop_back();
        v.missing = v.text.empty();
        break;
    }
    default: v.missing = true;
    }
    return v;
}

// Missing gives an empty string, which GbnStore pads to a blank field and GbnLoad reads as missing
// again. Fractions get six decimals, so 1.5 becomes "1.500000"; the largest double needs under 320
// characters, well within the buffer.
std::string GbnNumberText(const GbnValue& v)
{
    if (v.missing) return {};
    if (v.isText) return v.text;
    char text[512];
    if (v.integer)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v.number));
    else
        std::snprintf(text, sizeof text, "%f", v.number);
    return text;
}

// Appends exactly one element, converting between text and numbers as needed. What cannot be
// converted or does not fit becomes the type's missing marker, so the buffer never loses step with
// its count.
void GbnStore(std::vector<char>& out, DataType type, int width, const GbnValue& v)
{
    if (type == DT_TEXT) {
        std::string t = GbnNumberText(v);
        // Longer text is cut to the width and shorter text is filled with spaces.
        t.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
        out.insert(out.end(), t.begin(), t.end());
        return;
    }
    double x = v.number;
    bool missing = v.missing;
    if (!missing && v.isText) missing = !textNumber(v.text, type == DT_LONG || type == DT_INT || type == DT_SHORT, x);
    if (!missing && std::isnan(x)) missing = true;
    switch (type) {
    case DT_FLOAT:
        // Tested before the cast, as converting a double outside the float range is undefined.
        // Infinity is caught here as well.
        if (!missing && std::fabs(x) > 3.4028234663852886e38) missing = true;
        append(out, missing ? static_cast<float>(kMissing) : static_cast<float>(x));
        break;
    case DT_DOUBLE: append(out, missing ? kMissing : x); break;
    case DT_INT:
    case DT_LONG: {
        // Truncation goes toward zero, so -0.9 is stored as 0. The range test is made on the
        // truncated value and before the cast; 2147483647 passes but equals the marker, so it
        // loads as missing.
        const double t = std::trunc(x);
        if (!missing && !(t >= -2147483648.0 && t <= 2147483647.0)) missing = true;
        append(out, missing ? kLongMissing : static_cast<std::int32_t>(t));
        break;
    }
    case DT_SHORT: {
        const double t = std::trunc(x);
        if (!missing && !(t >= -32768.0 && t <= 32767.0)) missing = true;
        append(out, missing ? kShortMissing : static_cast<std::int16_t>(t));
        break;
    }
    default: break;
    }
}

GbnScan ScanGbn(CFile& file, std::int64_t length, const std::function<void(std::int64_t)>& progress)
{
    Walk walk(file, length);
    return walk.Run(progress);
}

// Empty when nothing was skipped, so a caller can test the text itself.
std::string GbnSkippedNotice(const GbnScan& scan)
{
    if (scan.skippedBytes == 0) return {};
    return format("%lld unknown bytes between the records of the GBN file were skipped, the first at byte %lld; "
                  "the values after them may be misread.",
                  scan.skippedBytes, scan.firstSkipped);
}
