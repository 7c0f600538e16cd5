#pragma once
// ZQF files: a text header between BEGIN and END that lists the channels of a record, ended by a byte 26, then
// fixed-length little-endian binary records. Records with equal line names form a line; between two records of a
// line the reader writes a fixed number of locations, so that channels sampled several times per record fall on
// locations of their own, the values between samples interpolated.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/message.h"

struct ZqfChannelInfo {
    std::string name;
    int samples = 0;  // samples per record
    std::string type;
    float scale = 1;
    float offset = 0;
    std::string units;
    std::string comment;
    int width = 0;  // bytes of one sample
};

class KV_EXPORT CZqfFileRead {
public:
    CZqfFileRead();
    CZqfFileRead(std::string zqfFile, std::string svyFile);
    virtual ~CZqfFileRead();

    void SetZQFFileName(const std::string& name) { m_zqfFile = name; }
    void SetSVYFileName(const std::string& name) { m_svyFile = name; }
    // The whole import into the survey file the caller has created in file; nonzero on success. A file that
    // cannot be imported is named in a message box.
    int LoadFile(CKVFileUtil* file, HWND owner);

    // Parses one channel line; false with the reason when the line cannot describe a channel.
    static bool ParseChannelLine(std::string_view line, ZqfChannelInfo& info, std::string& reason);
    // The interpolation count of a channel table (a common multiple of the sample counts), 0 when it would
    // exceed kMaxInterpolation.
    static long long InterpolationCount(const std::vector<ZqfChannelInfo>& channels);
    static constexpr long long kMaxInterpolation = 1000000;
    // The longest text header read.
    static constexpr std::size_t kMaxHeaderBytes = std::size_t(16) << 20;
    // Bytes of one sample of a type code ("*" for arrays ignored), 0 for a code outside the table.
    static int WidthOf(std::string_view type);

    // Decoders of a value at offset of a buffer.
    static double ConvertByte(const unsigned char* buffer, std::size_t offset, std::string_view type);
    static int ConvertByteToInt(const unsigned char* buffer, std::size_t offset, std::string_view type);
    static long ConvertByteToLong(const unsigned char* buffer, std::size_t offset, std::string_view type);
    static float ConvertByteToFloat(const unsigned char* buffer, std::size_t offset, std::string_view type);
    static double ConvertByteToDouble(const unsigned char* buffer, std::size_t offset, std::string_view type);
    static std::string GetCharacter(const unsigned char* buffer, std::size_t offset, int width, std::string_view type);

    // The header from any bytes: the channel table, or 0 with the message (for tests and the header check).
    int ParseHeader(std::string_view bytes, std::string& message);

    const std::vector<ZqfChannelInfo>& Channels() const { return m_channels; }
    const std::vector<KVProfileStruct>& Lines() const { return m_lines; }
    long long HeaderLength() const { return m_headerLength; }
    long long RecordLength() const { return m_recordLength; }
    long long InterpolationCount() const { return m_interpolation; }

protected:
    int GetZqfDataChannels(std::string& message);
    int GetProfiles(std::string& message);
    int WriteToSVYFile(CKVFileUtil* file, HWND owner);
    int WriteData(CKVFileUtil* file, HWND owner);
    // The survey channels of ZQF channel c: one, none ("fl*", "db*", "as*"), or one per element of an integer
    // array of several elements.
    std::vector<KVChannelStruct> GetKVChannels(int c) const;

private:
    std::string m_zqfFile;
    std::string m_svyFile;
    long long m_headerLength = 0;
    long long m_recordLength = 0;
    long long m_interpolation = 0;
    std::vector<ZqfChannelInfo> m_channels;
    std::vector<KVProfileStruct> m_lines;
};
