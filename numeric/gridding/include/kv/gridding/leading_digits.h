#pragma once
// The round reference offset taken off large coordinates before they go into single precision.
#include "kv/export.h"

namespace kvgrid {

// v cut to its two leading decimal digits at its magnitude: 12345 gives 12000, 55 gives 55, -12345 gives
// -12000 and every |v| below 10 gives 0. The digits come from v scaled by 0.1 until below 1 in magnitude; the
// power of ten and the two digits are truncated to integers and multiplied in 64 bits (the same result as in
// 32 bits wherever that holds). A value that is not finite gives 0, an offset that changes nothing.
KV_EXPORT double RoundToLeadingDigits(double v);

}  // namespace kvgrid
