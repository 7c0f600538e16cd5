#include "kv/gridding/leading_digits.h"

#include <cmath>
#include <cstdint>

namespace kvgrid {

double RoundToLeadingDigits(double v)
{
    if (!std::isfinite(v)) return 0.0;
    double w = v * 0.1;
    int n = 0;
    while (std::fabs(w) >= 1.0) {
        w *= 0.1;
        ++n;
    }
    const double power = std::trunc(std::pow(10.0, n - 1));
    const double digits = std::trunc(100.0 * w);
    // Beyond 64 bits the integers cannot be formed; their product in double is then the nearest value.
    if (power >= 9.0e18 / 100.0) return power * digits;
    return static_cast<double>(static_cast<std::int64_t>(power) * static_cast<std::int64_t>(digits));
}

}  // namespace kvgrid
