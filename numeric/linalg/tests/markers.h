#pragma once
// Values the solver tests share: the missing-value marker, a value no solver writes, the double epsilon.
#include "kv/missing.h"
namespace linalgtest {
using kv::kMissing;
inline constexpr double kUnset = -777.0;
inline constexpr double kEps = 2.220446049250313e-16;
}  // namespace linalgtest
