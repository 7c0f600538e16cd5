// The colour classes: bounds and counts in both modes, and the colour a value is drawn in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "kv/grid/ColorClasses.h"

using kvgrid::ClassColour;
using kvgrid::ComputeClasses;

namespace {

std::vector<double> ramp(int n, double first = 0, double step = 1)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = first + i * step;
    return v;
}

struct Classes {
    double b[46];
    int c[46];
};

Classes classes(const std::vector<double>& values, double min, double max, int mode)
{
    Classes out;
    std::fill(std::begin(out.b), std::end(out.b), -7.0);
    std::fill(std::begin(out.c), std::end(out.c), -7);
    ComputeClasses(values.data(), values.size(), min, max, mode, out.b, out.c);
    return out;
}

// A palette whose entry i is the colour i, so that a lookup names its class.
std::vector<COLORREF> indexPalette()
{
    std::vector<COLORREF> p(46);
    std::iota(p.begin(), p.end(), COLORREF(1000));
    return p;
}

}  // namespace

TEST(ColourClasses, EqualRangeStepsOfAFortyFifthCountBothNeighboursOfABound)
{
    // 0..45 with the value 1 on a bound: counted in classes 0 and 1; 45 only in class 44.
    const Classes k = classes({1.0, 45.0, 22.5, -1.0, 1e30}, 0, 45, kvgrid::EqualRange);
    for (int i = 0; i <= 45; ++i) EXPECT_NEAR(k.b[i], i, 1e-12) << i;
    EXPECT_EQ(k.b[45], 45.0);
    std::vector<int> expected(46, 0);
    expected[0] = expected[1] = 1;  // the 1
    expected[44] += 1;  // the 45
    expected[22] += 1;  // 22.5 inside class 22 only
    EXPECT_EQ(std::vector<int>(k.c, k.c + 46), expected);
}

TEST(ColourClasses, TheLastBoundIsForcedToTheMaximum)
{
    // A step that does not add up exactly to the range: the accumulated last bound is replaced.
    const double min = 0.1, max = 0.7;
    const Classes k = classes({}, min, max, kvgrid::EqualRange);
    double b = min;
    const double step = (max - min) * 0.022222222222222223;
    for (int i = 1; i < 45; ++i) {
        b += step;
        EXPECT_EQ(k.b[i], b) << i;
    }
    EXPECT_EQ(k.b[45], max);
    for (int i = 0; i < 46; ++i) EXPECT_EQ(k.c[i], 0);
}

TEST(ColourClasses, AnEmptyRangeCountsItsValueInEveryClass)
{
    const Classes k = classes({3.0, 3.0 + 2e-8}, 3, 3, kvgrid::EqualRange);
    for (int i = 0; i < 46; ++i) EXPECT_EQ(k.b[i], 3.0);
    for (int i = 0; i < 45; ++i) EXPECT_EQ(k.c[i], 1) << i;
    EXPECT_EQ(k.c[45], 0);
    const auto p = indexPalette();
    EXPECT_EQ(ClassColour(3.0, k.b, p.data(), 3, 3), p[1]);
}

TEST(ColourClasses, EqualWeightTakesBoundsFromTheSortedValues)
{
    struct Case {
        int n;
        int k;
    };
    for (const Case c : {Case{100, 2}, Case{44, 0}, Case{45, 1}, Case{91, 2}}) {
        SCOPED_TRACE(c.n);
        // Values given in reverse order; one outside the range is not collected.
        std::vector<double> v = ramp(c.n, 10.0 * c.n, -10);
        v.push_back(1e30);
        const double max = 10.0 * c.n;
        const Classes k = classes(v, 10, max, kvgrid::EqualWeight);
        std::vector<double> sorted = ramp(c.n, 10, 10);
        for (int i = 0; i < 45; ++i) EXPECT_EQ(k.b[i], sorted[static_cast<std::size_t>(i * c.k)]) << i;
        EXPECT_EQ(k.b[45], max);
        for (int i = 0; i < 46; ++i) EXPECT_EQ(k.c[i], c.k) << i;
    }
}

TEST(ColourClasses, EqualWeightWithNothingInRangeSpansTheRange)
{
    const Classes k = classes({-5.0, 99.0}, 0, 10, kvgrid::EqualWeight);
    for (int i = 0; i < 45; ++i) EXPECT_EQ(k.b[i], 0.0);
    EXPECT_EQ(k.b[45], 10.0);
    for (int i = 0; i < 46; ++i) EXPECT_EQ(k.c[i], 0);
    const Classes none = classes({}, 0, 10, kvgrid::EqualWeight);
    EXPECT_EQ(none.b[45], 10.0);
}

TEST(ColourClasses, AValueTakesTheColourOfTheFirstClassThatHoldsIt)
{
    const Classes k = classes({}, 0, 45, kvgrid::EqualRange);
    const auto p = indexPalette();
    struct Case {
        double v;
        COLORREF colour;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case c : {Case{1.0, p[1]}, Case{0.0, p[1]}, Case{45.0, p[45]}, Case{44.5, p[45]},
                         Case{1.0 + 5e-14, p[1]}, Case{1.0 + 1e-12, p[2]}, Case{45.0 + 1e-12, RGB(5, 0, 0)},
                         Case{1e30, RGB(5, 0, 0)}, Case{-1e-12, RGB(250, 125, 125)}, Case{nan, RGB(250, 125, 125)}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(ClassColour(c.v, k.b, p.data(), 0, 45), c.colour);
    }
    // Bounds of another range: a value inside the display range that no class holds.
    EXPECT_EQ(ClassColour(60.0, k.b, p.data(), 0, 100), RGB(250, 0, 0));
    // Palette entry 0 is never returned.
    for (double v = -1; v < 47; v += 0.25) EXPECT_NE(ClassColour(v, k.b, p.data(), 0, 45), p[0]);
}
