/*
 * Checks the float line fit LeastSqFit against hand-worked lines, numpy's polyfit and input it
 * must refuse. Most tests go through Fit, which hands over the samples and returns intercept,
 * slope and the twelve statistics in a Line. A Line starts out filled with -777, so an output the
 * routine left alone can be told from a computed one. The numpy comparison queues its data sets
 * first, runs the oracle once and only then fits and compares.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kv/linalg/lsqline.h"
#include "oracle.h"

namespace {

struct Line {
    float b0 = -777.0f, b1 = -777.0f;
    float stat[12];
    Line() { std::fill(std::begin(stat), std::end(stat), -777.0f); }
};

// The count is taken from x alone, so y must hold at least as many values.
Line Fit(std::vector<float> x, std::vector<float> y)
{
    Line l;
    int n = static_cast<int>(x.size());
    LeastSqFit(&n, x.data(), y.data(), &l.b0, &l.b1, l.stat);
    return l;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LeastSqFit, ExactLines)
{
    struct Case {
        const char* name;
        std::vector<float> x, y;
        float b0, b1;
    } cases[] = {
        {"two points", {1.0f, 3.0f}, {2.0f, 8.0f}, -1.0f, 3.0f},
        {"horizontal", {0.0f, 1.0f, 5.0f, 9.0f}, {4.5f, 4.5f, 4.5f, 4.5f}, 4.5f, 0.0f},
        {"one point", {2.0f}, {7.0f}, 7.0f, 0.0f},
        {"all x equal", {3.0f, 3.0f, 3.0f}, {1.0f, 2.0f, 6.0f}, 3.0f, 0.0f},
        {"NaN pairs skipped", {0.0f, kNaN, 1.0f, 2.0f, 5.0f}, {1.0f, 4.0f, 3.0f, kNaN, 11.0f}, 1.0f, 2.0f},
        {"descending", {10.0f, 20.0f, 30.0f}, {-1.0f, -3.0f, -5.0f}, 1.0f, -0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Line l = Fit(c.x, c.y);
        // The tolerance is relative for large values and absolute near zero: for an expected
        // intercept of -1 it is 2e-5.
        EXPECT_NEAR(l.b0, c.b0, 1e-5f * (1.0f + std::fabs(c.b0)));
        EXPECT_NEAR(l.b1, c.b1, 1e-6f * (1.0f + std::fabs(c.b1)));
    }
}

// The grid geometry recognises a line along its second axis by a slope of exactly 0 and an intercept within
// 0.001 of the mean y.
TEST(LeastSqFit, VerticalLineGivesZeroSlopeAndMeanIntercept)
{
    std::vector<float> x(50, 512345.25f), y(50);
    // The y values are multiples of 0.5 and so exact as floats. Their mean, 6.1e6 + 25 · 24.5 =
    // 6100612.5, is exact too. Floats of this size lie 0.5 apart, so the 0.001 bound accepts no
    // other float.
    double sum = 0.0;
    for (int i = 0; i < 50; ++i) {
        y[i] = 6.1e6f + 25.0f * static_cast<float>(i);
        sum += y[i];
    }
    const Line l = Fit(x, y);
    EXPECT_EQ(l.b1, 0.0f);
    EXPECT_LT(std::fabs(l.b0 - sum / 50.0), 0.001);
}

TEST(LeastSqFit, AgreesWithNumpyOnNoisyLines)
{
    linalgtest::Oracle oracle;
    struct Case {
        std::vector<float> x, y;
        int request;
    };
    std::vector<Case> cases;
    const double offsets[] = {0.0, 1000.0, 5.0e5};
    unsigned seed = 11;
    for (double off : offsets) {
        for (int n : {3, 17, 400}) {
            const linalgtest::Mat noise = linalgtest::Random(n, 2, seed++);
            Case c;
            for (int i = 0; i < n; ++i) {
                c.x.push_back(static_cast<float>(off + 10.0 * noise(i, 0)));
                // y is computed from the x already rounded to float, so that rounding at offset
                // 5e5 does not add to the noise.
                c.y.push_back(static_cast<float>(2.5 - 0.75 * (c.x.back() - off) + 0.1 * noise(i, 1)));
            }
            std::vector<double> xd(c.x.begin(), c.x.end()), yd(c.y.begin(), c.y.end());
            c.request = oracle.Add("polyfit", {linalgtest::Mat::Vector(xd), linalgtest::Mat::Vector(yd),
                                               linalgtest::Mat::Scalar(1)});
            cases.push_back(std::move(c));
        }
    }
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (const Case& c : cases) {
        const Line l = Fit(c.x, c.y);
        // Coefficients come in ascending order: a[0] is the intercept, a[1] the slope.
        const auto& ref = oracle.Result(c.request)[0];
        EXPECT_NEAR(l.b1, ref.a[1], 1e-6 * (1.0 + std::fabs(ref.a[1])));
        // The intercept at x = 0 inherits the slope's error times the offset of the abscissae.
        const double mx = [&] {
            double s = 0;
            for (float v : c.x) s += v;
            return s / c.x.size();
        }();
        // At offset 5e5 the mean term allows about 1.0, on an intercept near 375002.5.
        EXPECT_NEAR(l.b0, ref.a[0], 1e-6 * (1.0 + std::fabs(ref.a[0])) + 2e-6 * std::fabs(mx));
    }
}

TEST(LeastSqFit, StatisticsOfTheFit)
{
    // The NaN drops the third pair, leaving (1,2), (2,4), (3,6), (4,9): mean y is 21/4 = 5.25, and
    // four pairs less two coefficients leave 2 degrees of freedom.
    const Line l = Fit({1.0f, 2.0f, kNaN, 3.0f, 4.0f}, {2.0f, 4.0f, 1.0f, 6.0f, 9.0f});
    EXPECT_FLOAT_EQ(l.stat[0], 2.5f);  // mean x
    EXPECT_FLOAT_EQ(l.stat[1], 5.25f);  // mean y
    EXPECT_NEAR(l.stat[4], 0.994377, 1e-6);  // correlation
    EXPECT_FLOAT_EQ(l.stat[9], 2.0f);  // error degrees of freedom
    EXPECT_FLOAT_EQ(l.stat[11], 1.0f);  // pairs skipped
}

TEST(LeastSqFit, RefusedInputWritesNothing)
{
    struct Case {
        const char* name;
        int n;
        std::vector<float> x, y;
    } cases[] = {
        {"no points", 0, {1.0f}, {1.0f}},
        {"negative count", -3, {1.0f}, {1.0f}},
        {"every pair has a NaN", 3, {kNaN, 1.0f, kNaN}, {0.0f, kNaN, kNaN}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line l;
        // Called directly because Fit derives the count from the vector and could not pass 0 or -3
        // here.
        LeastSqFit(&c.n, c.x.data(), c.y.data(), &l.b0, &l.b1, l.stat);
        EXPECT_EQ(l.b0, -777.0f);
        EXPECT_EQ(l.b1, -777.0f);
        for (float s : l.stat) EXPECT_EQ(s, -777.0f);
    }
}

}  // namespace
