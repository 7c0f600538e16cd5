#pragma once
// Numbers as text for the exports, always in the C locale: fixed with a number of decimals exactly as printf's
// "%.Nf" gives them (a scaled integer for nearly every value, the standard conversion near a halfway case), and
// scientific as "%.Ne".
#include <cstddef>

namespace kvx {

// The longest text of either form (a fixed 1e308 with 17 decimals).
inline constexpr std::size_t kMaxNumberText = 400;
// Writes v with the decimals (0 to 17) into out (kMaxNumberText bytes); returns the length.
std::size_t FormatFixed(double v, int decimals, char* out);
std::size_t FormatScientific(double v, int decimals, char* out);

}  // namespace kvx
