#pragma once
// Numeric constants shared by the libraries. kPi is the exact value. The other values of pi are approximations
// that parts of the libraries have always computed with: their results (grid nodes, projected coordinates,
// corrections) are stored in users' survey and grid files and compared with what a later run gives, so each of
// those formulas keeps its own approximation, under its own name.
#include <numbers>

namespace kvnum {

inline constexpr double kPi = std::numbers::pi;
inline constexpr long double kPiLong = std::numbers::pi_v<long double>;

// 3.14159265: the double-precision grid geometry (the angle of the grid and of the survey lines).
inline constexpr double kPi8Places = 3.14159265;
// pi rounded to a float: the single-precision grid geometry, and the astronomical arguments of the earth tide.
inline constexpr double kPiFloat = static_cast<double>(3.1415927f);
// 3.14159265359: the degree and radian factors of the map projections (their half and quarter pi are taken from
// the same value).
inline constexpr double kPi11Places = 3.14159265359;
// 3.1415926: the degrees per radian of the line headings of the magnetic compensation.
inline constexpr double kPi7Places = 3.1415926;
// 3.1415925 (rounded down in its last place): the rotation of points into the frame of a rotated grid, when
// values are interpolated from a grid or from lines onto lines; in long double where that rotation works in
// long double.
inline constexpr double kPiGridRotation = 3.1415925;
inline constexpr long double kPiGridRotationLong = 3.1415925L;

}  // namespace kvnum
