#pragma once
// Reading whole channels (or one line of them) of an open survey file into plain arrays, deleted records
// included, and storing computed doubles back in a channel's own element type.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ValueConvert.h"
#include "kv/core/KVFileUtil.h"

namespace kvlineops {

// A channel's values as doubles over all lines (deleted records included unless withoutDeleted is set),
// missing values as 1e30.
inline std::vector<double> readNumbers(CKVFileUtil* f, int channel, int line = -1, int withoutDeleted = 0)
{
    long n = 0;
    double* values = nullptr;
    f->FillDblArrTotalChanData(channel, n, values, withoutDeleted, line);
    std::vector<double> out(values ? values : nullptr, values ? values + std::max(0L, n) : nullptr);
    delete[] values;
    return out;
}

// A text channel's characters over all lines: width characters per record.
inline std::vector<char> readTexts(CKVFileUtil* f, int channel, int line = -1)
{
    long n = 0;
    char* block = nullptr;
    f->FillCharArrTotalChanData(channel, n, block, 0, line);
    const long width = std::max(0, f->GetChannelArraySize(channel));
    std::vector<char> out(block ? block : nullptr, block ? block + std::max(0L, n) * width : nullptr);
    delete[] block;
    return out;
}

// The bytes of merged doubles in a channel's own type.
inline void storeNumbers(const std::vector<double>& v, int type, std::vector<char>& out)
{
    const std::size_t size = static_cast<std::size_t>(KVElementSize(type));
    out.resize(v.size() * size);
    char* p = out.data();
    for (double x : v) {
        switch (type) {
        case DT_FLOAT: {
            const float f = StoreFloat(x);
            std::memcpy(p, &f, 4);
            break;
        }
        case DT_DOUBLE: std::memcpy(p, &x, 8); break;
        case DT_INT:
        case DT_LONG: {
            const std::int32_t i = StoreInt32(x);
            std::memcpy(p, &i, 4);
            break;
        }
        case DT_SHORT: {
            const short s = StoreShort(x);
            std::memcpy(p, &s, 2);
            break;
        }
        default: break;
        }
        p += size;
    }
}

}  // namespace kvlineops
