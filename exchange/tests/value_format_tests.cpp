/*
 * Holds the number formatters to the text that snprintf gives, first on a table of chosen values,
 * then on ten million random ones. Both tests send the same value and decimal count through
 * FormatFixed and through the C library and compare the characters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "kv/exchange/value_format.h"

using namespace kvx;

namespace {
// The returned length alone bounds the text; no closing zero byte is relied on.
std::string fixed(double v, int d)
{
    char b[kMaxNumberText];
    return std::string(b, FormatFixed(v, d, b));
}
std::string printf(const char* pattern, double v, int d)
{
    // 1e300 with nine decimals needs 301 digits, a point and 9 more, 311 characters, so 512 leaves
    // room.
    char b[512];
    std::snprintf(b, sizeof b, pattern, d, v);
    return b;
}
}  // namespace

TEST(ValueFormat, FixedMatchesPrintfOnATable)
{
    const double values[] = {0.0,    -0.0,      0.5,        1.5,     2.5,  -2.5,   0.125,  0.0625, 1.0005,
                             1.0015, 0.1 + 0.2, 123456.789, -0.0004, 1e-9, 9.9995, 99.995, 1e15,   9007199254740993.0,
                             1e300,  -1e30,     4.35,       2.675,   1e22, 5e-324, 0.045,  1.25e-2};
    for (double v : values)
        for (int d = 0; d <= 9; ++d) EXPECT_EQ(fixed(v, d), printf("%.*f", v, d)) << v << " " << d;
    EXPECT_EQ(fixed(NAN, 3), "nan");
    EXPECT_EQ(fixed(-INFINITY, 3), "-inf");
    char b[kMaxNumberText];
    EXPECT_EQ(std::string(b, FormatScientific(12.345, 3, b)), printf("%.*e", 12.345, 3));
    EXPECT_EQ(std::string(b, FormatScientific(-1e-300, 0, b)), printf("%.*e", -1e-300, 0));
}

TEST(ValueFormat, FixedMatchesPrintfOnTenMillionRandomValues)
{
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 12);
    std::uniform_int_distribution<int> decimals(0, 9);
    char mine[kMaxNumberText], theirs[512];
    long mismatches = 0;
    for (long k = 0; k < 10000000; ++k) {
        // Values of every size, and values on a decimal grid (where halfway cases live).
        double v = mantissa(random) * std::pow(10.0, exponent(random));
        // Rounding to thousandths and adding 0.0005 gives values such as 1.2345, a near tie at
        // three decimals.
        if (k % 3 == 0) v = std::round(v * 1000.0) / 1000.0 + 0.0005;
        const int d = decimals(random);
        const std::size_t n = FormatFixed(v, d, mine);
        std::snprintf(theirs, sizeof theirs, "%.*f", d, v);
        // The count goes on past the ninth mismatch, but only the first nine are printed.
        if (std::string_view(mine, n) != theirs && ++mismatches < 10) ADD_FAILURE() << v << " " << d << ": " << theirs;
    }
    EXPECT_EQ(mismatches, 0);
}
