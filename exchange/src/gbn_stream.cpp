/*
 * Encodes and decodes the records of a GBN file, assembling numbers low byte first so that the
 * result does not depend on the host's byte order. The record members such as m_channel, m_line
 * and m_data are the exchange area: a caller fills one before its write call, or looks at it after
 * its read call succeeds. When reading, the header and its text come first, then a kind byte, then
 * the matching record body, and after a data head its values one by one. Everything passes through
 * write, readExactly or ReadHeader, which keep m_position in step, and the value readers turn the
 * file's dummies into the program's missing values.
 */
#include "kv/exchange/gbn_stream.h"

#include <algorithm>
#include <cstring>

#include "kv/missing.h"
#include "kv/sys/file.h"

namespace {
constexpr std::int32_t kLongMissing = 2147483647;
constexpr double kFloatMissing = kv::kMissing;
constexpr float kGbnFloatDummy = -1e32f;
constexpr double kGbnDoubleDummy = -1e32;

// Lowest byte first: 0x01020304 is laid down as 04 03 02 01, and get32 rebuilds it from the top
// byte down.
void put32(unsigned char* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
}
std::uint32_t get32(const unsigned char* p)
{
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | p[k];
    return v;
}
void put64(unsigned char* p, std::uint64_t v)
{
    for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
}
std::uint64_t get64(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
    return v;
}
// Copies the bit pattern through memcpy, since reading a double through an integer pointer would
// break the aliasing rules.
std::uint64_t doubleBits(double d)
{
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    return v;
}
double bitsDouble(std::uint64_t v)
{
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
std::int32_t asInt(std::uint32_t v)
{
    std::int32_t i;
    std::memcpy(&i, &v, 4);
    return i;
}
// Stops at the first zero byte or after n, so a field filled to its end without a terminator is
// still read within bounds.
std::string fieldText(const char* bytes, std::size_t n)
{
    return std::string(bytes, std::find(bytes, bytes + n, '\0'));
}
}  // namespace

// A negative type is a text of that many bytes, so -20 gives 20. The 64-bit parameter lets the
// lowest 32-bit type be negated without overflow.
std::int64_t GbnValueWidth(std::int64_t type)
{
    switch (type) {
    case GBN_INT8: return 1;
    case GBN_UINT16:
    case GBN_INT16: return 2;
    case GBN_INT32:
    case GBN_FLOAT: return 4;
    case GBN_DOUBLE: return 8;
    default: return type < 0 ? -type : 0;
    }
}

// Clears the field first so no bytes of an earlier name reach the file, and cuts the text one
// short so a terminating zero remains.
void GbnChannelRecord::SetName(const std::string& text)
{
    std::memset(name, 0, sizeof name);
    std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
}

std::string GbnChannelRecord::Name() const
{
    return fieldText(name, sizeof name);
}

CGbnStream::CGbnStream(CFile& file) : m_file(file)
{
}

CGbnStream::~CGbnStream() = default;

void CGbnStream::write(const void* bytes, std::size_t n)
{
    m_file.Write(bytes, n);
    m_position += static_cast<std::int64_t>(n);
}

// Repeats the read because one call may deliver less than asked; a read of zero ends it. The
// position moves by the bytes actually received, even when the result is false.
bool CGbnStream::readExactly(void* bytes, std::size_t n)
{
    std::size_t got = 0;
    auto* p = static_cast<char*>(bytes);
    while (got < n) {
        const std::size_t r = m_file.Read(p + got, n - got);
        if (r == 0) break;
        got += r;
    }
    m_position += static_cast<std::int64_t>(got);
    return got == n;
}

void CGbnStream::WriteHeader()
{
    write(kSignature, std::strlen(kSignature));
    write("\r\n", 2);
}

void CGbnStream::WriteTextEnd()
{
    const unsigned char b = kTextEnd;
    write(&b, 1);
}

// Dots become underscores in m_channel itself, so "mag.raw" stays "mag_raw" there after the call.
// The 81 bytes are the kind, 64 of name and four 32-bit fields.
void CGbnStream::WriteChannelRecord()
{
    std::replace(std::begin(m_channel.name), std::end(m_channel.name), '.', '_');
    unsigned char b[81];
    b[0] = 1;
    std::memcpy(b + 1, m_channel.name, 64);
    put32(b + 65, static_cast<std::uint32_t>(m_channel.valueType));
    put32(b + 69, static_cast<std::uint32_t>(m_channel.displayFormat));
    put32(b + 73, static_cast<std::uint32_t>(m_channel.width));
    put32(b + 77, static_cast<std::uint32_t>(m_channel.decimals));
    write(b, sizeof b);
}

void CGbnStream::WriteLineRecord()
{
    // The field order is the file's order and must match the list in ReadLineRecord.
    const std::int32_t f[7] = {m_line.number, m_line.version, m_line.reserved, m_line.secondNumber,
                               m_line.year,   m_line.month,   m_line.day};
    unsigned char b[29];
    b[0] = 2;
    for (int k = 0; k < 7; ++k) put32(b + 1 + 4 * k, static_cast<std::uint32_t>(f[k]));
    write(b, sizeof b);
}

// Writes only the head: kind, channel, type, two doubles and count, 29 bytes. A reader takes
// exactly count values of that type right after it, so the caller must write just as many.
void CGbnStream::WriteDataRecord()
{
    unsigned char b[29];
    b[0] = 3;
    put32(b + 1, static_cast<std::uint32_t>(m_data.channel));
    put32(b + 5, static_cast<std::uint32_t>(m_data.valueType));
    put64(b + 9, doubleBits(m_data.firstFiducial));
    put64(b + 17, doubleBits(m_data.fiducialIncrement));
    put32(b + 25, static_cast<std::uint32_t>(m_data.count));
    write(b, sizeof b);
}

void CGbnStream::WriteInt32(std::int32_t value)
{
    unsigned char b[4];
    put32(b, static_cast<std::uint32_t>(value));
    write(b, 4);
}

void CGbnStream::WriteFloat(float value)
{
    std::uint32_t v;
    std::memcpy(&v, &value, 4);
    unsigned char b[4];
    put32(b, v);
    write(b, 4);
}

// Only the low 16 bits are kept, so signed and unsigned values share this call: -1 and 65535 both
// give FF FF.
void CGbnStream::WriteInt16(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    write(b, 2);
}

void CGbnStream::WriteDouble(double value)
{
    unsigned char b[8];
    put64(b, doubleBits(value));
    write(b, 8);
}

void CGbnStream::WriteText(const char* bytes, std::size_t n)
{
    write(bytes, n);
}

// The zero byte is the kind that ReadRecordKind reports as the end.
void CGbnStream::WriteEnd()
{
    const unsigned char b = 0;
    write(&b, 1);
}

// A shorter file yields a shorter string rather than an error, so the caller's comparison with the
// signature decides. What follows these bytes is left to SkipHeaderText.
std::string CGbnStream::ReadHeader()
{
    char b[17];
    std::size_t got = 0;
    while (got < sizeof b) {
        const std::size_t r = m_file.Read(b + got, sizeof b - got);
        if (r == 0) break;
        got += r;
    }
    m_position += static_cast<std::int64_t>(got);
    return std::string(b, got);
}

// Reads byte by byte so that it stops right behind the end mark, where the first record's kind
// stands. Without a mark it runs to the end of the file and returns false.
bool CGbnStream::SkipHeaderText()
{
    unsigned char b;
    while (readExactly(&b, 1))
        if (b == kTextEnd) return true;
    return false;
}

// Returns 0 for the end byte and also when the file simply runs out, so both end a record loop
// alike.
int CGbnStream::ReadRecordKind()
{
    unsigned char b;
    return readExactly(&b, 1) ? b : 0;
}

// Offsets are one lower than in WriteChannelRecord because the kind byte has already been taken.
// The body is read whole first, so a short one leaves m_channel as it was.
bool CGbnStream::ReadChannelRecord()
{
    unsigned char b[80];
    if (!readExactly(b, sizeof b)) return false;
    std::memcpy(m_channel.name, b, 64);
    m_channel.valueType = asInt(get32(b + 64));
    m_channel.displayFormat = asInt(get32(b + 68));
    m_channel.width = asInt(get32(b + 72));
    m_channel.decimals = asInt(get32(b + 76));
    return true;
}

bool CGbnStream::ReadLineRecord()
{
    unsigned char b[28];
    if (!readExactly(b, sizeof b)) return false;
    std::int32_t* f[7] = {&m_line.number, &m_line.version, &m_line.reserved, &m_line.secondNumber,
                          &m_line.year,   &m_line.month,   &m_line.day};
    for (int k = 0; k < 7; ++k) *f[k] = asInt(get32(b + 4 * k));
    return true;
}

bool CGbnStream::ReadDataRecord()
{
    unsigned char b[28];
    if (!readExactly(b, sizeof b)) return false;
    m_data.channel = asInt(get32(b));
    m_data.valueType = asInt(get32(b + 4));
    m_data.firstFiducial = bitsDouble(get64(b + 8));
    m_data.fiducialIncrement = bitsDouble(get64(b + 16));
    m_data.count = asInt(get32(b + 24));
    return true;
}

bool CGbnStream::ReadKind4Record()
{
    // 64 bytes of name and five 32-bit values.
    unsigned char b[84];
    if (!readExactly(b, sizeof b)) return false;
    std::memcpy(m_kind4.name, b, 64);
    for (int k = 0; k < 5; ++k) m_kind4.values[k] = asInt(get32(b + 64 + 4 * k));
    return true;
}

bool CGbnStream::ReadKind5Record()
{
    char b[192];
    if (!readExactly(b, sizeof b)) return false;
    std::memcpy(m_kind5.first, b, 64);
    std::memcpy(m_kind5.second, b + 64, 128);
    return true;
}

bool CGbnStream::ReadInt8(std::int16_t& value)
{
    // The signed type makes the byte FF read as -1 on any platform, where plain char may be
    // unsigned.
    signed char b;
    if (!readExactly(&b, 1)) return false;
    value = b;
    return true;
}

bool CGbnStream::ReadUInt16(std::int32_t& value)
{
    unsigned char b[2];
    if (!readExactly(b, 2)) return false;
    const std::int32_t v = b[0] | (b[1] << 8);
    // 65535 is the unsigned dummy. The 32-bit result has room for both 40000 and the missing
    // marker.
    value = v == 65535 ? kLongMissing : v;
    return true;
}

bool CGbnStream::ReadInt16(std::int16_t& value)
{
    unsigned char b[2];
    if (!readExactly(b, 2)) return false;
    // Passing through the unsigned type turns FF FF into -1. No dummy is translated here; 32767
    // comes back unchanged.
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    return true;
}

bool CGbnStream::ReadInt32(std::int32_t& value)
{
    unsigned char b[4];
    if (!readExactly(b, 4)) return false;
    const std::int32_t v = asInt(get32(b));
    // The file's dummy is -2147483647, which becomes +2147483647.
    value = v == -kLongMissing ? kLongMissing : v;
    return true;
}

bool CGbnStream::ReadFloat(float& value)
{
    unsigned char b[4];
    if (!readExactly(b, 4)) return false;
    const std::uint32_t bits = get32(b);
    float v;
    std::memcpy(&v, &bits, 4);
    // The comparison is made in float, because -1e32 rounds differently in float and double;
    // ReadDouble therefore has its own constant.
    value = v == kGbnFloatDummy ? static_cast<float>(kFloatMissing) : v;
    return true;
}

bool CGbnStream::ReadDouble(double& value)
{
    unsigned char b[8];
    if (!readExactly(b, 8)) return false;
    const double v = bitsDouble(get64(b));
    value = v == kGbnDoubleDummy ? kFloatMissing : v;
    return true;
}

// Takes all n bytes even if the text ends sooner, which keeps the next value aligned. On a short
// read value is left unchanged.
bool CGbnStream::ReadText(std::size_t n, std::string& value)
{
    std::string b(n, '\0');
    if (!readExactly(b.data(), n)) return false;
    value = fieldText(b.data(), n);
    return true;
}

// Reads and discards instead of seeking, so a file that ends too early is noticed and the position
// stays right. Skipping 10000 bytes takes steps of 4096, 4096 and 1808; zero or less does nothing.
bool CGbnStream::Skip(std::int64_t n)
{
    char b[4096];
    while (n > 0) {
        const auto step = static_cast<std::size_t>(std::min<std::int64_t>(n, sizeof b));
        if (!readExactly(b, step)) return false;
        n -= static_cast<std::int64_t>(step);
    }
    return true;
}
