#pragma once
// Internal helpers of the survey file code (not exported).
#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "kv/core/KVFileUtil.h"

namespace kvcore {

inline bool validChannel(const CKVFileUtil& f, int chan)
{
    return chan >= 0 && chan < static_cast<int>(f.channels.size());
}

inline bool validLine(const CKVFileUtil& f, int line)
{
    return line >= 0 && line < static_cast<int>(f.profiles.size());
}

// Elements per location of a channel: its width for text records, else 1.
inline long elementsPerLocation(const KVChannelStruct& c)
{
    return c.recordType != RT_NUMERIC ? c.arraySize : 1;
}

// Locations of the lines before line (none for line < 1).
inline long locationsBefore(const CKVFileUtil& f, int line)
{
    long n = 0;
    const int end = line < static_cast<int>(f.profiles.size()) ? line : static_cast<int>(f.profiles.size());
    for (int l = 0; l < end; ++l) n += f.profiles[l].locationNum;
    return n;
}

// Locations covered by a read of line (all lines for -1).
inline long locationsOf(const CKVFileUtil& f, int line)
{
    if (line == -1) {
        long t = 0;
        for (const auto& p : f.profiles) t += p.locationNum;
        return t;
    }
    return validLine(f, line) ? f.profiles[line].locationNum : 0;
}

// A channel record with the given fields and no mark.
inline KVChannelStruct makeChannel(std::string name, std::string units, DataType dataType, RecordType recordType,
                                   int width, long dataOffset, DisplayFormat displayFormat, int decimals,
                                   int templateFormat)
{
    KVChannelStruct c;
    c.name = std::move(name);
    c.units = std::move(units);
    c.dataType = dataType;
    c.recordType = recordType;
    c.arraySize = width;
    c.dataOffset = dataOffset;
    c.displayFormat = displayFormat;
    c.numDecPlaces = decimals;
    c.templateFormat = templateFormat;
    return c;
}

// All locations of all lines, marked ones included.
inline long totalLocations(const CKVFileUtil& f)
{
    return locationsOf(f, -1);
}

// Bytes of one location of a channel.
inline long locationBytes(const KVChannelStruct& c)
{
    return elementsPerLocation(c) * KVElementSize(c.dataType);
}

// The location's deleted mark (marks are kept lazily: past the end of a line's array nothing is marked).
inline bool isMarked(const CKVFileUtil& f, int line, long location)
{
    if (line < 0 || line >= static_cast<int>(f.locationMarks.size())) return false;
    const auto& marks = f.locationMarks[line];
    return location >= 0 && location < static_cast<long>(marks.size()) && marks[location] != 0;
}

// A value read as a double that stands for a missing cell: 1e30, or the float marker widened.
inline bool isMissingValue(double v)
{
    return v == KV_MISSING_DOUBLE || v == static_cast<double>(KV_MISSING_FLOAT);
}

// Whether a name or units text can stand in a header record: it holds no comma and no line break. When it
// cannot, the user is told and the result is false.
bool checkHeaderText(const std::string& text);

// Shows the standard message of a file error.
void showFileError(const CFileException& e);

// Makes the bytes buffered in the file reach the system, so that a failed write shows here and not in a later,
// unrelated call.
void pushOut(CStdioFile& file);

// Fills count locations of the channel with its missing value (blanks for text).
void fillMissing(char* buffer, long count, const KVChannelStruct& c);

// Creates an empty, unique, hidden file in the folder of path (named after it, with the tag) and returns its
// name. Throws CFileException when none can be created there.
std::string createSiblingFile(const std::string& path, const char* tag);

// Reads count locations of the channel, starting at location first counted over the whole file, into out as
// stored. What lies past the end of a short file reads as missing values.
void readLocations(CKVFileUtil& f, const KVChannelStruct& c, long first, long count, char* out);

// A byte buffer that grows and is never cleared (the bytes are always written before they are read).
class ByteBuffer {
public:
    char* Get(std::size_t bytes)
    {
        if (bytes > m_size) {
            m_data.reset(new char[bytes]);
            m_size = bytes;
        }
        return m_data.get();
    }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
};

}  // namespace kvcore
