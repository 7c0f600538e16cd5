#pragma once
// Records and typed values of the GBN binary exchange format, moved between holding areas and an open file.
// All numbers are little-endian. Every read says whether it came up complete; a read that comes up short leaves
// its holding area or out-value as it was, so no bytes of an earlier record are ever taken for the new one.
#include <cstdint>
#include <string>

class CFile;

// Value type codes of channel and data records; negative codes are texts of that many bytes.
enum GbnValueType : std::int32_t {
    GBN_INT8 = 0,
    GBN_UINT16 = 1,
    GBN_INT16 = 2,
    GBN_INT32 = 3,
    GBN_FLOAT = 4,
    GBN_DOUBLE = 5,
};

// Bytes of one value of the type; 0 for a code outside the table.
std::int64_t GbnValueWidth(std::int64_t type);

struct GbnChannelRecord {
    char name[64] = {};
    std::int32_t valueType = 0;
    std::int32_t displayFormat = 0;
    std::int32_t width = 6;
    std::int32_t decimals = 1;
    // Puts the name into the zero-filled field, cut to 63 bytes so that the field ends in a zero byte.
    void SetName(const std::string& text);
    // The bytes up to the first zero, at most 64.
    std::string Name() const;
};

struct GbnKind4Record {
    char name[64] = {};
    std::int32_t values[5] = {0, 0, 0, 6, 1};
};

struct GbnLineRecord {
    std::int32_t number = 0, version = 0, reserved = 0, secondNumber = 0, year = 0, month = 0, day = 0;
};

struct GbnDataHead {
    std::int32_t channel = 0;
    std::int32_t valueType = 0;
    double firstFiducial = 1.0;
    double fiducialIncrement = 1.0;
    std::int32_t count = 0;
};

struct GbnKind5Record {
    char first[64] = {};
    char second[128] = {};
};

class CGbnStream {
public:
    static constexpr const char* kSignature = "OASIS BINARY DATA";
    static constexpr int kTextEnd = 26;

    // Over an open file, not owned; the stream never opens, closes or seeks it.
    explicit CGbnStream(CFile& file);
    virtual ~CGbnStream();

    void WriteHeader();
    void WriteTextEnd();
    void WriteChannelRecord();  // every "." of the name field becomes "_"
    void WriteLineRecord();
    void WriteDataRecord();
    void WriteInt32(std::int32_t value);
    void WriteFloat(float value);  // the bits of the single float
    void WriteInt16(std::int32_t value);  // the low 2 bytes
    void WriteDouble(double value);
    void WriteText(const char* bytes, std::size_t n);
    void WriteEnd();

    // The first 17 bytes (fewer at the end of the file).
    std::string ReadHeader();
    // Reads up to and including the first byte 26; false when the file ends first.
    bool SkipHeaderText();
    // The next kind byte (0 to 255); 0 at the end of the file.
    int ReadRecordKind();
    bool ReadChannelRecord();
    bool ReadLineRecord();
    bool ReadDataRecord();
    bool ReadKind4Record();
    bool ReadKind5Record();
    // Value reads with the format's dummies turned into this system's missing values: type 1 65535 and type 3
    // -2147483647 give 2147483647, a float or double -1e32 gives 1e30.
    bool ReadInt8(std::int16_t& value);
    bool ReadUInt16(std::int32_t& value);
    bool ReadInt16(std::int16_t& value);
    bool ReadInt32(std::int32_t& value);
    bool ReadFloat(float& value);
    bool ReadDouble(double& value);
    // n bytes of a text value: the bytes up to the first zero, at most n.
    bool ReadText(std::size_t n, std::string& value);
    // Skips n bytes; false when the file ends first.
    bool Skip(std::int64_t n);

    // Bytes read or written so far (the file's position when the stream started at its beginning).
    std::int64_t Position() const { return m_position; }

    GbnChannelRecord m_channel;
    GbnKind4Record m_kind4;
    GbnLineRecord m_line;
    GbnDataHead m_data;
    GbnKind5Record m_kind5;

private:
    bool readExactly(void* bytes, std::size_t n);
    void write(const void* bytes, std::size_t n);
    CFile& m_file;
    std::int64_t m_position = 0;
};
