#pragma once
// The values that stand for a missing reading, in each type a survey channel stores, and in the computations over
// channels. Every library and tool takes them from here.
#include <cstdint>

namespace kv {

inline constexpr double kMissing = 1e30;
inline constexpr float kMissingFloat = 1e30f;
inline constexpr std::int32_t kMissingLong = 2147483647;
inline constexpr std::int16_t kMissingShort = 32767;
// How near kMissing a value is to count as missing where a reader compares rather than tests equality.
inline constexpr double kMissingTolerance = 1e-4;

}  // namespace kv
