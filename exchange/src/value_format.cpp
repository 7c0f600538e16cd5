#include "kv/exchange/value_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kvx {
namespace {
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17};

std::size_t standard(double v, int decimals, std::chars_format format, char* out)
{
    const auto r = std::to_chars(out, out + kMaxNumberText, v, format, decimals);
    return static_cast<std::size_t>(r.ptr - out);
}
}  // namespace

std::size_t FormatFixed(double v, int decimals, char* out)
{
    if (decimals < 0) decimals = 6;
    if (decimals > 17) decimals = 17;
    if (!std::isfinite(v)) return standard(v, decimals, std::chars_format::fixed, out);
    const bool negative = std::signbit(v);
    const double a = negative ? -v : v;
    const double s = a * kPow10[decimals];
    // The scaled value carries an error of at most half a unit in its last place; a fraction that close to
    // one half could round either way, and a value past 2^53 has no exact integer part: those go the long way.
    if (!(s < 9007199254740992.0)) return standard(v, decimals, std::chars_format::fixed, out);
    const double whole = std::floor(s);
    const double fraction = s - whole;
    const double margin = std::nextafter(s, INFINITY) - s;
    if (std::fabs(fraction - 0.5) <= margin) return standard(v, decimals, std::chars_format::fixed, out);
    std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    while (count < decimals + 1) digits[count++] = '0';
    char* p = out;
    if (negative) *p++ = '-';
    for (int k = count - 1; k >= decimals; --k) *p++ = digits[k];
    if (decimals > 0) {
        *p++ = '.';
        for (int k = decimals - 1; k >= 0; --k) *p++ = digits[k];
    }
    return static_cast<std::size_t>(p - out);
}

std::size_t FormatScientific(double v, int decimals, char* out)
{
    if (decimals < 0) decimals = 6;
    if (decimals > 17) decimals = 17;
    return standard(v, decimals, std::chars_format::scientific, out);
}

}  // namespace kvx
