#pragma once
// Internal helpers of the survey file code (not exported).
#include <limits>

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

}  // namespace kvcore
