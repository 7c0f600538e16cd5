#pragma once
// Values the solver tests share: the missing-value marker, a value no solver writes, the double epsilon.
namespace linalgtest {
inline constexpr double kMissing = 1e30;
inline constexpr double kUnset = -777.0;
inline constexpr double kEps = 2.220446049250313e-16;
}  // namespace linalgtest
