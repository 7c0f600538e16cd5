/*
 * Reads a binary ZQF file and writes it out as a survey file through CKVFileUtil. LoadFile drives
 * the steps: the text header gives the channel list, record length and interpolation count, a
 * first pass over the records groups them into lines, and WriteToSVYFile then declares lines and
 * channels and fills in the values. The steps share the member fields, so each relies on the ones
 * before it. A record holds its channels side by side while the survey data is written channel by
 * channel, so WriteData reads the records again for each survey channel.
 */
#include "kv/exchange/zqf_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "kv/exchange/ascii_text.h"
#include "kv/exchange/progress_dlg.h"
#include "kv/prompt.h"

namespace {
// Line lengths are held to 32 bits, whatever the width of long on the platform.
constexpr long long kMaxLocations = std::numeric_limits<std::int32_t>::max();

bool has(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string_view base(std::string_view type)
{
    if (!type.empty() && type.back() == '*') type.remove_suffix(1);
    return type;
}

bool isArray(std::string_view type)
{
    return has(type, "*");
}

// The type must be exactly "as": with an array mark, "as*" is neither text nor an integer array,
// and such a channel is left out of the survey.
bool isText(const ZqfChannelInfo& c)
{
    return c.type == "as";
}

bool isIntegerArray(const ZqfChannelInfo& c)
{
    const auto b = base(c.type);
    return isArray(c.type) && (b == "by" || b == "si" || b == "in" || b == "wd" || b == "li");
}

// Starts from the highest byte, so the result does not depend on the byte order of the machine:
// bytes 34 12 give 0x1234. At most 4 bytes fit.
std::uint32_t little(const unsigned char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The decimal integer at the start of a field: leading white space, an optional sign, digits; none gives 0.
long long leadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long v = 0;
    // Clamping at each digit keeps v * 10 within long long however many digits follow: 99999999999
    // gives 2147483647, which still fits an int.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (text[i] - '0'), std::numeric_limits<std::int32_t>::max());
    return negative ? -v : v;
}

float leadingFloat(std::string_view text)
{
    double v = 0;
    return kvx::LeadingNumber(text, v) ? static_cast<float>(v) : 0.0f;
}

// The line name of a record: the field of the line channel as text.
std::string lineName(const std::vector<unsigned char>& record, long long at, int bytes)
{
    // Without a LINE channel the position stays -1 and each record gets the same empty name, so
    // the whole file becomes one line.
    if (at < 0) return {};
    return CZqfFileRead::GetCharacter(record.data(), static_cast<std::size_t>(at), bytes, "as");
}

int fail(const std::string& message)
{
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    return 0;
}

// Reads records of one length from a file, from the header on.
struct RecordFile {
    std::FILE* f = nullptr;
    std::vector<unsigned char> record;
    long long start = 0;
    // Allocates the record buffer at once, so the length must first be checked against the file
    // size, as GetProfiles does.
    RecordFile(const std::string& path, long long headerLength, long long length)
        : f(std::fopen(path.c_str(), "rb")), record(static_cast<std::size_t>(length)), start(headerLength)
    {
    }
    ~RecordFile()
    {
        if (f) std::fclose(f);
    }
    // Must come before the first next(): a newly opened file stands at the header, not at the
    // records.
    bool rewind() { return f && fseeko(f, start, SEEK_SET) == 0; }
    // A short read counts as the end, so bytes left over after the last whole record are dropped.
    bool next() { return f && std::fread(record.data(), 1, record.size(), f) == record.size(); }
};
}  // namespace

CZqfFileRead::CZqfFileRead() = default;
CZqfFileRead::CZqfFileRead(std::string zqfFile, std::string svyFile)
    : m_zqfFile(std::move(zqfFile)), m_svyFile(std::move(svyFile))
{
}
CZqfFileRead::~CZqfFileRead() = default;

// Bytes per element. The 0 for an unknown code makes ParseChannelLine refuse the channel, so a
// type added here needs its conversion in ConvertByte too.
int CZqfFileRead::WidthOf(std::string_view type)
{
    const auto b = base(type);
    if (b == "by" || b == "si" || b == "as") return 1;
    if (b == "in" || b == "wd") return 2;
    if (b == "li" || b == "fl") return 4;
    if (b == "db") return 8;
    return 0;
}

// The casts bring back the sign: bytes FF FF read as "in" give -1, while ConvertByteToLong reads
// them as "wd" to 65535. Each converter gives 0 for a type that is not its own.
int CZqfFileRead::ConvertByteToInt(const unsigned char* buffer, std::size_t offset, std::string_view type)
{
    const auto b = base(type);
    const unsigned char* p = buffer + offset;
    if (b == "by") return p[0];
    if (b == "si") return static_cast<std::int8_t>(p[0]);
    if (b == "in") return static_cast<std::int16_t>(little(p, 2));
    return 0;
}

long CZqfFileRead::ConvertByteToLong(const unsigned char* buffer, std::size_t offset, std::string_view type)
{
    const auto b = base(type);
    const unsigned char* p = buffer + offset;
    if (b == "li") return static_cast<std::int32_t>(little(p, 4));
    if (b == "wd") return static_cast<long>(little(p, 2));
    return 0;
}

float CZqfFileRead::ConvertByteToFloat(const unsigned char* buffer, std::size_t offset, std::string_view type)
{
    if (base(type) != "fl") return 0;
    float v;
    // Copied rather than read through a cast pointer, since a field may begin at an unaligned
    // offset. The bytes are taken in the machine's own order.
    std::memcpy(&v, buffer + offset, sizeof v);
    return v;
}

double CZqfFileRead::ConvertByteToDouble(const unsigned char* buffer, std::size_t offset, std::string_view type)
{
    if (base(type) != "db") return 0;
    double v;
    std::memcpy(&v, buffer + offset, sizeof v);
    return v;
}

double CZqfFileRead::ConvertByte(const unsigned char* buffer, std::size_t offset, std::string_view type)
{
    const auto b = base(type);
    if (b == "by" || b == "si" || b == "in") return ConvertByteToInt(buffer, offset, type);
    if (b == "wd" || b == "li") return static_cast<double>(ConvertByteToLong(buffer, offset, type));
    if (b == "fl") return ConvertByteToFloat(buffer, offset, type);
    if (b == "db") return ConvertByteToDouble(buffer, offset, type);
    return 0;
}

std::string CZqfFileRead::GetCharacter(const unsigned char* buffer, std::size_t offset, int width,
                                       std::string_view type)
{
    if (base(type) != "as" || width <= 0) return {};
    const char* p = reinterpret_cast<const char*>(buffer + offset);
    // The field need not hold a null: strnlen stops at the first one or at the width, so it does
    // not run into the next channel.
    const std::size_t n = strnlen(p, static_cast<std::size_t>(width));
    return std::string(kvx::Trim(std::string_view(p, n)));
}

// Splits a line into name, samples, type, scale, offset, units and a free comment.
// "MAG,10,fl,0.1,,nT,total field" gives 10 floats scaled by 0.1, the default offset, units nT and
// the comment "total field". Returns false with a reason when the samples or the type cannot be
// used.
bool CZqfFileRead::ParseChannelLine(std::string_view line, ZqfChannelInfo& info, std::string& reason)
{
    info = ZqfChannelInfo();
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // A field is taken only when a comma follows it: fields[i] for i < commas.
    const std::size_t commas = fields.size() - 1;
    info.name = std::string(fields[0]);
    if (fields.size() > 1) info.samples = static_cast<int>(leadingInteger(fields[1]));
    if (commas > 2) info.type = std::string(fields[2]);
    if (commas > 3 && !fields[3].empty()) info.scale = leadingFloat(fields[3]);
    if (commas > 4 && !fields[4].empty()) info.offset = leadingFloat(fields[4]);
    if (commas > 5 && !fields[5].empty()) info.units = std::string(fields[5]);
    // The comment starts after the sixth comma, or after the last one in a shorter line, and keeps
    // its own commas. Its start is the lengths of the fields before it plus one comma each.
    const std::size_t used = std::min<std::size_t>(commas, 6);
    std::size_t at = 0;
    for (std::size_t i = 0; i < used; ++i) at += fields[i].size() + 1;
    info.comment = std::string(line.substr(std::min(at, line.size())));
    info.width = WidthOf(info.type);
    // Past this test samples is at least 1, so InterpolationCount and WriteData can divide by it.
    if (info.samples < 1) {
        reason = "its samples per record are below 1";
        return false;
    }
    if (info.width == 0) {
        reason = "its type code \"" + info.type + "\" is unknown";
        return false;
    }
    return true;
}

// Finds a number of locations per record that each sample count divides, so that samples fall on
// whole locations. Where the larger number is no multiple of the smaller it takes their product,
// which need not be the least: 2 and 10 give 10, 4 and 6 give 24. A real count is at least 1, so 0
// can stand for too large.
long long CZqfFileRead::InterpolationCount(const std::vector<ZqfChannelInfo>& channels)
{
    long long m = 1;
    for (const auto& c : channels) {
        // Text and arrays are not interpolated, so their element count must not multiply the
        // locations.
        const long long n = (isText(c) || isArray(c.type)) ? 1 : c.samples;
        long long other = n;
        if (n > m) {
            other = m;
            m = n;
        }
        if (other > 0 && m % other != 0) m *= other;
        if (m > kMaxInterpolation) return 0;
    }
    return m;
}

int CZqfFileRead::ParseHeader(std::string_view bytes, std::string& message)
{
    m_channels.clear();
    std::string text;
    text.reserve(bytes.size());
    // Null bytes are left out before the split into lines, so they do not end up in names or type
    // codes.
    for (char c : bytes)
        if (c != '\0') text += c;
    bool begun = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!begun) {
            if (has(line, "END")) break;
            if (has(line, "BEGIN")) begun = true;
            continue;
        }
        // A channel named with END (TREND) does not end the list: its line holds the commas of its fields.
        if (has(line, "END") && !has(line, ",")) break;
        if (kvx::Trim(line).empty()) continue;
        ZqfChannelInfo info;
        std::string reason;
        if (!ParseChannelLine(line, info, reason)) {
            message = "The ZQF file cannot be imported: the channel line\n" + std::string(line) + "\n" + reason + ".";
            return 0;
        }
        m_channels.push_back(info);
        // Tested after each channel so that the message can name the line that takes the count
        // over the limit.
        if (InterpolationCount(m_channels) == 0) {
            message = "The ZQF file cannot be imported: the channel line\n" + std::string(line) +
                      "\nmakes the number of locations between two records too large.";
            return 0;
        }
    }
    if (m_channels.empty()) {
        message = "The ZQF file holds no channel lines between BEGIN and END.";
        return 0;
    }
    m_recordLength = 0;
    // A record is the channels' fields packed in header order without gaps; GetProfiles and
    // WriteData find a field by the same sum.
    for (const auto& c : m_channels) m_recordLength += static_cast<long long>(c.samples) * c.width;
    m_interpolation = InterpolationCount(m_channels);
    return static_cast<int>(m_channels.size());
}

int CZqfFileRead::GetZqfDataChannels(std::string& message)
{
    m_channels.clear();
    std::FILE* f = std::fopen(m_zqfFile.c_str(), "rb");
    if (!f) {
        message = "The ZQF file " + m_zqfFile + " cannot be opened.";
        return 0;
    }
    // The header is kept only up to a bound: a file without its end mark, or with a header no survey has, is
    // refused without being loaded whole.
    std::string header;
    long long length = 0;
    bool ended = false;
    char buffer[65536];
    std::size_t got;
    while (!ended && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        const void* mark = std::memchr(buffer, 26, got);
        const std::size_t take = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - buffer) : got;
        if (header.size() + take <= kMaxHeaderBytes) header.append(buffer, take);
        // Counted even when the piece is no longer kept, so a header over the bound is refused
        // below instead of being parsed cut short.
        length += static_cast<long long>(take);
        ended = mark != nullptr;
    }
    std::fclose(f);
    if (!ended) {
        message = "The ZQF file has no end of its header (the byte 26).";
        return 0;
    }
    if (length > static_cast<long long>(kMaxHeaderBytes)) {
        message = "The ZQF file cannot be imported: its header is longer than " +
                  std::to_string(kMaxHeaderBytes >> 20) + " MB.";
        return 0;
    }
    // One more for the end mark itself: a mark at offset 500 puts the first record at 501.
    m_headerLength = length + 1;
    return ParseHeader(header, message);
}

// Needs the lengths and the interpolation count from GetZqfDataChannels. A line is a run of
// consecutive records with one name, so a name that comes back later opens a second entry in
// m_lines.
int CZqfFileRead::GetProfiles(std::string& message)
{
    m_lines.clear();
    std::error_code ec;
    const auto size = static_cast<long long>(std::filesystem::file_size(m_zqfFile, ec));
    // A record longer than the file holds (a sample count far too large) is no whole record.
    if (ec || m_recordLength > size - m_headerLength) {
        message = "The ZQF file holds no whole record after its header.";
        return 0;
    }
    RecordFile in(m_zqfFile, m_headerLength, m_recordLength);
    if (!in.rewind()) {
        message = "The ZQF file " + m_zqfFile + " cannot be read.";
        return 0;
    }
    long long lineAt = -1, at = 0;
    int lineBytes = 0;
    for (const auto& c : m_channels) {
        // The first channel named LINE, in any case, is taken. WriteData must use the same rule,
        // or its line breaks would not match the counts made here.
        if (lineAt < 0 && kvx::Upper(c.name) == "LINE") {
            lineAt = at;
            lineBytes = c.samples * c.width;
        }
        at += static_cast<long long>(c.samples) * c.width;
    }
    std::string current;
    long long records = 0;
    const auto close = [&]() {
        // Each record but the last of a line stands for m_interpolation locations, the last for
        // one: 3 records at 10 give 21. WriteData must write exactly as many.
        const long long locations = (records - 1) * m_interpolation + 1;
        if (locations > kMaxLocations) {
            message = "The line \"" + current + "\" of the ZQF file has more locations than a survey file can hold.";
            return false;
        }
        m_lines.emplace_back(current, static_cast<long>(locations));
        return true;
    };
    while (in.next()) {
        std::string name = lineName(in.record, lineAt, lineBytes);
        if (records > 0 && name != current) {
            if (!close()) return 0;
            records = 0;
        }
        current = std::move(name);
        ++records;
    }
    if (records > 0 && !close()) return 0;
    if (m_lines.empty()) {
        message = "The ZQF file holds no whole record after its header.";
        return 0;
    }
    return 1;
}

// Gives the survey channels for one ZQF channel: one for text or a single number, one per element
// for an integer array, none for other arrays. WriteData relies on the same order and leaves out
// the same channels, so the two must change together.
std::vector<KVChannelStruct> CZqfFileRead::GetKVChannels(int c) const
{
    const ZqfChannelInfo& info = m_channels[static_cast<std::size_t>(c)];
    std::vector<KVChannelStruct> out;
    const auto make = [&](std::string name, DataType type, RecordType record, int width) {
        KVChannelStruct s;
        s.name = std::move(name);
        s.units = info.units;
        s.dataType = type;
        s.recordType = record;
        s.arraySize = width;
        s.dataOffset = 0;
        s.displayFormat = DF_FIXED;
        s.numDecPlaces = 2;
        s.templateFormat = -1;
        s.markedToDelete = 0;
        out.push_back(s);
    };
    if (isText(info)) {
        make(info.name, DT_TEXT, RT_TEXT, info.samples);
    } else if (isIntegerArray(info)) {
        // A survey channel holds one number per location: an array of several elements is one channel each.
        if (info.samples == 1)
            make(info.name, DT_LONG, RT_NUMERIC, 1);
        else
            for (int k = 1; k <= info.samples; ++k) make(info.name + "_" + std::to_string(k), DT_LONG, RT_NUMERIC, 1);
    } else if (!isArray(info.type)) {
        make(info.name, DT_DOUBLE, RT_NUMERIC, 1);
    }
    return out;
}

// Lines and channels are declared and saved before the data starts. SaveData is told neither
// channel nor location, so the order of the calls alone decides where a value belongs.
int CZqfFileRead::WriteToSVYFile(CKVFileUtil* file, HWND owner)
{
    for (const auto& line : m_lines)
        if (!file->AddProfileToStructure(line.name, line.locationNum)) return 0;
    if (!file->SaveProfileStructure()) return 0;
    for (int c = 0; c < static_cast<int>(m_channels.size()); ++c)
        for (const auto& s : GetKVChannels(c))
            if (!file->AddChannelToStructure(s.name, s.units, s.dataType, s.recordType, s.arraySize, 0, DF_NOT_GIVEN,
                                             -1, -1))
                return 0;
    if (!file->SaveChannelStructure()) return 0;
    if (!file->StartWriteData() || !WriteData(file, owner) || !file->EndWriteData()) return 0;
    return file->CloseCurFile() ? 1 : 0;
}

namespace {
// The values of one survey channel in one record.
struct Values {
    std::string text;
    std::vector<double> samples;
    std::int32_t element = 0;
};

// Scales one array element and cuts it toward zero: at scale 0.5 and offset 0, 7 gives 3 and -7
// gives -3.
std::int32_t scaledElement(double v, float scale, float offset)
{
    const double x = std::trunc(v * static_cast<double>(scale) + static_cast<double>(offset));
    // The negated test also catches NaN, which fails both comparisons; the cast below would be
    // undefined for NaN or a value out of range.
    if (!(x >= std::numeric_limits<std::int32_t>::min() && x < kvx::kMissingLong)) return kvx::kMissingLong;
    return static_cast<std::int32_t>(x);
}
}  // namespace

// Goes through the records once per survey channel, holding two neighbours at a time. Records of
// lines A, A, B at 10 locations per record give 10 locations, then 1 to close A and 1 for B, which
// matches the 11 and 1 counted by GetProfiles.
int CZqfFileRead::WriteData(CKVFileUtil* file, HWND)
{
    RecordFile in(m_zqfFile, m_headerLength, m_recordLength);
    if (!in.rewind() || !in.next()) return 0;
    long long lineAt = -1;
    int lineBytes = 0;
    {
        long long at = 0;
        for (const auto& c : m_channels) {
            if (lineAt < 0 && kvx::Upper(c.name) == "LINE") {
                lineAt = at;
                lineBytes = c.samples * c.width;
            }
            at += static_cast<long long>(c.samples) * c.width;
        }
    }
    CImportProgressStep step("Import", m_zqfFile.c_str());
    CImportProgressDlg& progress = step.dlg;
    progress.ResetBars();

    const long long n = m_interpolation;
    const int channels = static_cast<int>(m_channels.size());
    long long fieldAt = 0;
    for (int c = 0; c < channels; ++c) {
        const ZqfChannelInfo& info = m_channels[static_cast<std::size_t>(c)];
        const std::size_t field = static_cast<std::size_t>(fieldAt);
        // Advanced before the skip below, since a channel left out of the survey still takes up
        // its bytes in the record.
        fieldAt += static_cast<long long>(info.samples) * info.width;
        const bool text = isText(info), array = isIntegerArray(info);
        if (isArray(info.type) && !array) continue;
        const int parts = array ? info.samples : 1;
        for (int part = 0; part < parts; ++part) {
            KVSendImportProgress(&progress, "ChannelName", info.name);
            KVSendImportProgress(&progress, "FilePercent", static_cast<int>(100LL * (c + 1) / channels));
            // Decodes the channel from the record now in the buffer, so it must run before the
            // following in.next().
            const auto read = [&](Values& v) {
                const unsigned char* r = in.record.data();
                if (text) {
                    v.text = GetCharacter(r, field, info.samples, "as");
                } else if (array) {
                    const std::size_t at = field + static_cast<std::size_t>(part) * info.width;
                    const auto b = base(info.type);
                    const double raw = (b == "wd" || b == "li")
                                           ? static_cast<double>(ConvertByteToLong(r, at, info.type))
                                           : ConvertByteToInt(r, at, info.type);
                    v.element = scaledElement(raw, info.scale, info.offset);
                } else {
                    v.samples.resize(static_cast<std::size_t>(info.samples));
                    for (int s = 0; s < info.samples; ++s) {
                        const double x = ConvertByte(r, field + static_cast<std::size_t>(s) * info.width, info.type) *
                                             static_cast<double>(info.scale) +
                                         static_cast<double>(info.offset);
                        // NaN and infinity, from the file or from the scaling, become the missing
                        // marker and so do not spread into interpolated values.
                        v.samples[static_cast<std::size_t>(s)] = std::isfinite(x) ? x : kvx::kMissingDouble;
                    }
                }
            };
            // Pads with blanks to the channel's width, since the text was trimmed and each
            // location must take the same number of characters.
            const auto writeText = [&](const std::string& t) {
                for (int i = 0; i < info.samples; ++i) {
                    const char ch = i < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(i)] : ' ';
                    file->SaveData(DT_TEXT, &ch);
                }
            };
            const auto writeDouble = [&](double d) {
                file->SaveData(DT_DOUBLE, &d);
            };
            const auto writeLong = [&](std::int32_t l) {
                file->SaveData(DT_LONG, &l);
            };
            // The last record of a line has no successor to interpolate toward, so it gives one
            // location, from its first sample.
            const auto closing = [&](const Values& e) {
                if (text)
                    writeText(e.text);
                else if (array)
                    writeLong(e.element);
                else
                    writeDouble(e.samples[0]);
            };
            // Writes the n locations from one record up to, but not including, the next. Text is
            // repeated at each; an array element stands at the first, with -1 at the others.
            const auto interval = [&](const Values& e, const Values& l) {
                const long long step = text || array ? 1 : n / info.samples;
                for (long long k = 0; k < n; ++k) {
                    KVSendImportProgress(&progress, "ChannelPercent", static_cast<int>(100 * (k + 1) / n));
                    if (text) {
                        writeText(e.text);
                    } else if (array) {
                        writeLong(k == 0 ? e.element : -1);
                    } else {
                        // Sample q lies at location q * step. With n = 10 and 5 samples the step
                        // is 2, so k = 3 gives q = 1 and r = 1, halfway between samples 1 and 2.
                        const std::size_t q = static_cast<std::size_t>(k / step);
                        const long long r = k % step;
                        const double a = e.samples[q];
                        if (r == 0) {
                            writeDouble(a);
                        } else {
                            // Past the record's last sample the line runs on to the first sample
                            // of the next record.
                            const double b = q + 1 < e.samples.size() ? e.samples[q + 1] : l.samples[0];
                            // The missing marker is an ordinary number, so without this test
                            // values would be interpolated toward it.
                            const bool missing = a == kvx::kMissingDouble || b == kvx::kMissingDouble;
                            writeDouble(missing ? kvx::kMissingDouble
                                                : a + (b - a) / static_cast<double>(step) * static_cast<double>(r));
                        }
                    }
                }
            };
            if (!in.rewind() || !in.next()) return 0;
            Values earlier, later;
            read(earlier);
            std::string earlierLine = lineName(in.record, lineAt, lineBytes);
            while (in.next()) {
                read(later);
                std::string name = lineName(in.record, lineAt, lineBytes);
                if (name != earlierLine)
                    closing(earlier);
                else
                    interval(earlier, later);
                std::swap(earlier, later);
                earlierLine = std::move(name);
            }
            closing(earlier);
        }
    }
    return 1;
}

// The channels must be read before the profiles, which need the record length. Both fill in a
// message when they fail; a failure in the writing step is passed on as 0 without one from here.
int CZqfFileRead::LoadFile(CKVFileUtil* file, HWND owner)
{
    if (m_zqfFile.empty() || !file) return 0;
    std::string message;
    if (!GetZqfDataChannels(message) || !GetProfiles(message)) return fail(message);
    return WriteToSVYFile(file, owner);
}
