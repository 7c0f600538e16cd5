#include "kv/exchange/value_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kvx {
namespace {
constexpr double kPow10[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                             1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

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
    // The scaled value carries an error of at most half a unit in its last place (a unit being at most s * 2^-52);
    // a fraction that close to one half could round either way, and a value past 2^53 has no exact integer part:
    // those go the long way.
    if (!(s < 9007199254740992.0)) return standard(v, decimals, std::chars_format::fixed, out);
    const double whole = std::floor(s);
    const double fraction = s - whole;
    const double margin = s * 2.3e-16 + 1e-300;
    if (std::fabs(fraction - 0.5) <= margin) return standard(v, decimals, std::chars_format::fixed, out);
    std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    // Digits from the right, two at a time.
    static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                "8081828384858687888990919293949596979899";
    // The digits end halfway along, so that the copies below may take a fixed 24 bytes wherever the digits start.
    char digits[48] = {};
    char* end = digits + 24;
    char* p = end;
    while (n >= 100) {
        const unsigned k = static_cast<unsigned>(n % 100);
        n /= 100;
        p -= 2;
        p[0] = pairs[2 * k];
        p[1] = pairs[2 * k + 1];
    }
    if (n >= 10) {
        p -= 2;
        p[0] = pairs[2 * n];
        p[1] = pairs[2 * n + 1];
    } else {
        *--p = static_cast<char>('0' + n);
    }
    while (end - p < decimals + 1) *--p = '0';
    const std::size_t count = static_cast<std::size_t>(end - p);
    char* o = out;
    if (negative) *o++ = '-';
    const std::size_t intDigits = count - static_cast<std::size_t>(decimals);
    // At most 1 + 17 + 1 + 24 bytes of out are touched, well within it; the bytes past the text are not part of it.
    std::memcpy(o, p, 24);
    o += intDigits;
    if (decimals > 0) {
        *o++ = '.';
        std::memcpy(o, p + intDigits, 24);
        o += decimals;
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t FormatScientific(double v, int decimals, char* out)
{
    if (decimals < 0) decimals = 6;
    if (decimals > 17) decimals = 17;
    return standard(v, decimals, std::chars_format::scientific, out);
}

}  // namespace kvx
