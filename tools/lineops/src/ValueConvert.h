#pragma once
// Storing computed doubles (missing value 1e30) into a channel's own element type: float rounded to single
// precision, double as is, int and long truncated toward zero, short truncated toward zero. A value that the
// type cannot hold, the missing value included, is stored as the type's missing value: 1e30 for float,
// 2147483647 for int and long, 32767 for short (so 70000 into a short gives 32767, not its low 16 bits).
#include <cmath>
#include <cstdint>

#include "kv/missing.h"

namespace kvlineops {

using kv::kMissing;
constexpr std::int32_t kMissingInt = kv::kMissingLong;
using kv::kMissingShort;

// Missing as the survey file stores it: doubles within 1e-5 of 1e30, a float of 1e30, the integer markers.
inline bool IsMissing(double v)
{
    return std::fabs(v - kMissing) <= 1e-5;
}
inline bool IsMissingFloat(float v)
{
    return std::fabs(v - 1e30f) <= 1e-5f;
}

inline float StoreFloat(double v)
{
    if (IsMissing(v) || !(std::fabs(v) <= 3.4028234663852886e38)) return 1e30f;
    return static_cast<float>(v);
}

inline std::int32_t StoreInt32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0)) return kMissingInt;  // NaN and 1e30 included
    return static_cast<std::int32_t>(std::trunc(v));
}

inline short StoreShort(double v)
{
    if (!(v >= -32767.0 && v <= 32767.0)) return kMissingShort;
    return static_cast<short>(std::trunc(v));
}

}  // namespace kvlineops
