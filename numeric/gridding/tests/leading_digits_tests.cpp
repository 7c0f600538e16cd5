// The reference offset: two leading digits at the value's magnitude.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kv/gridding/leading_digits.h"

namespace {

TEST(LeadingDigits, CutsToTwoLeadingDigitsAtTheMagnitude)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v, expected;
    } cases[] = {
        {12345.0, 12000.0},
        {-12345.0, -12000.0},
        {55.0, 55.0},
        {10.0, 10.0},
        {9.999, 0.0},
        {-9.5, 0.0},
        {0.0, 0.0},
        {6350622.0, 6300000.0},
        {10001.0, 10000.0},
        {4123456.7, 4100000.0},
        // Past 32 bits the product still holds.
        {3.7e12, 3.7e12},
        {inf, 0.0},
        {-inf, 0.0},
        {std::nan(""), 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(kvgrid::RoundToLeadingDigits(c.v), c.expected) << c.v;
    // Far past 64 bits it gives a finite value of the same sign and magnitude.
    const double big = kvgrid::RoundToLeadingDigits(1.234e300);
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_NEAR(big / 1.2e300, 1.0, 1e-9);
}

}  // namespace
