// The recursive Butterworth filter against scipy's digital Butterworth, its stored design, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "oracle.h"
#include "test_util.h"

using zdztest::kSentinel;
using zdztest::RandomSeries;
using zdztest::RelativeError;

namespace {

const double kRate = 100.0;

std::vector<double> TimeDomain(int init, int kind, double f1, double f2, int order, const std::vector<double>& x)
{
    std::vector<double> y(x.size(), kSentinel);
    Export_ButterworthFilterTimeDomain(init, kind, f1, f2, order, kRate, static_cast<int>(x.size()), x.data(),
                                       y.data());
    return y;
}

std::vector<double> Magnitude(int init, int kind, double f1, double f2, int order, int n)
{
    std::vector<double> freq(n, kSentinel), mag(n, kSentinel);
    Export_ComputeMagnitudeResponse(init, kind, f1, f2, order, kRate, n, freq.data(), mag.data());
    return mag;
}

}  // namespace

TEST(Recursive, EqualsScipyLfilterOfTheDigitalButterworth)
{
    const std::vector<double> x = RandomSeries(300, 21);
    struct Case {
        int kind;
        double f1, f2;  // low-pass corner f2, high-pass corner f1; band: low at f1 then high at f2
        int order;
    };
    const Case cases[] = {{1, 0, 10, 1}, {1, 0, 5, 4},  {1, 0, 20, 8}, {2, 15, 0, 2},
                          {2, 3, 0, 5},  {2, 30, 0, 8}, {3, 20, 5, 2}, {3, 12, 4, 4}};
    const int count = sizeof cases / sizeof cases[0];
    zdztest::Arrays in;
    for (int k = 0; k < count; ++k) {
        const Case& c = cases[k];
        zdztest::AddCase(in, k,
                         {{"x", x},
                          {"rate", {kRate}},
                          {"order", {double(c.order)}},
                          {"kind", {double(c.kind)}},
                          {"f1", {c.f1}},
                          {"f2", {c.f2}}});
    }
    const zdztest::Arrays ref = zdztest::RunOracle("lfilter", in);
    for (int k = 0; k < count; ++k) {
        const Case& c = cases[k];
        // scipy's design has unit gain in the pass band; ours divides the input by |H| at the pass band's
        // reference point, which the same design meets within rounding.
        const std::vector<double> y = TimeDomain(1, c.kind, c.f1, c.f2, c.order, x);
        EXPECT_LT(RelativeError(y, zdztest::CaseOutput(ref, "y", k)), 1e-9) << c.kind << " order " << c.order;
    }
}

TEST(Recursive, MagnitudeResponseEqualsScipyFreqzScaled)
{
    struct Case {
        int kind;
        double f1, f2;
        int order;
    };
    const Case cases[] = {{1, 0, 10, 3}, {2, 25, 0, 4}, {3, 20, 5, 3}, {3, 30, 10, 10}};
    const int n = 64, count = sizeof cases / sizeof cases[0];
    zdztest::Arrays in;
    for (int k = 0; k < count; ++k) {
        const Case& c = cases[k];
        zdztest::AddCase(in, k,
                         {{"n", {double(n)}},
                          {"rate", {kRate}},
                          {"order", {double(c.order)}},
                          {"kind", {double(c.kind)}},
                          {"f1", {c.f1}},
                          {"f2", {c.f2}}});
    }
    const zdztest::Arrays ref = zdztest::RunOracle("freqz", in);
    for (int k = 0; k < count; ++k) {
        const Case& c = cases[k];
        const std::vector<double> mag = Magnitude(1, c.kind, c.f1, c.f2, c.order, n);
        EXPECT_LT(RelativeError(mag, zdztest::CaseOutput(ref, "mag", k)), 1e-9) << c.kind << " order " << c.order;
    }
    std::vector<double> freq(8), mag(8);
    Export_ComputeMagnitudeResponse(1, 1, 0, 10, 2, kRate, 8, freq.data(), mag.data());
    EXPECT_EQ(freq[0], 0.0);
    EXPECT_DOUBLE_EQ(freq[7], 50.0 * 7 / 8);
    EXPECT_DOUBLE_EQ(mag[0], 1.0);
}

TEST(Recursive, OrderOneStepResponseApproachesOne)
{
    std::vector<double> step(200, 1.0);
    const std::vector<double> y = TimeDomain(1, 1, 0, 0.1 * kRate, 1, step);
    EXPECT_NEAR(y.back(), 1.0, 1e-9);
    EXPECT_LT(y[0], 1.0);
}

TEST(Recursive, StoredDesignAcrossCalls)
{
    const std::vector<double> x = RandomSeries(50, 22);
    // Repeated identical calls give identical output: no state accumulates.
    const std::vector<double> a = TimeDomain(1, 2, 15, 0, 3, x);
    EXPECT_EQ(TimeDomain(1, 2, 15, 0, 3, x), a);
    // init 0 reuses the stored high-pass; kind 2 normalises as before.
    EXPECT_EQ(TimeDomain(0, 2, 99, 99, 9, x), a);
    // kind 1 with the stored high-pass: its gain at zero frequency is 0, so the input is not scaled.
    const std::vector<double> unscaled = TimeDomain(0, 1, 0, 0, 0, x);
    const double ratio = unscaled[10] / a[10];  // the gain at the Nyquist frequency that a was divided by
    EXPECT_GT(std::fabs(ratio - 1.0), 1e-3);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(unscaled[i], ratio * a[i], 1e-12);
    // A kind without a prototype passes the input through.
    EXPECT_EQ(TimeDomain(1, 7, 10, 10, 3, x), x);
    EXPECT_EQ(Magnitude(1, 7, 10, 10, 3, 8), std::vector<double>(8, 0.0));
    // The magnitude response of a band designs it in one piece and leaves it stored: a later time-domain
    // call with init 0 and kind 3 filters with it, unlike the two-pass band of an initialising call.
    Magnitude(1, 3, 20, 5, 3, 16);
    const std::vector<double> onePiece = TimeDomain(0, 3, 0, 0, 0, x);
    const std::vector<double> twoPass = TimeDomain(1, 3, 20, 5, 3, x);
    EXPECT_NE(onePiece, twoPass);
    EXPECT_EQ(TimeDomain(0, 2, 0, 0, 0, x), TimeDomain(1, 2, 0, 5, 3, x));  // the two-pass band left its high-pass
}

TEST(Recursive, OrdersBeyondTheCapacityAreRefused)
{
    const std::vector<double> x = RandomSeries(40, 23);
    const std::vector<double> stored = TimeDomain(1, 1, 0, 10, 2, x);
    // Over 20 poles: refused, outputs untouched, the stored design unchanged.
    EXPECT_EQ(TimeDomain(1, 1, 0, 10, 21, x), std::vector<double>(40, kSentinel));
    EXPECT_EQ(TimeDomain(1, 2, 10, 0, 40, x), std::vector<double>(40, kSentinel));
    EXPECT_EQ(Magnitude(1, 1, 0, 10, 21, 8), std::vector<double>(8, kSentinel));
    EXPECT_EQ(Magnitude(1, 3, 20, 5, 11, 8), std::vector<double>(8, kSentinel));  // a band of 22 poles
    EXPECT_EQ(TimeDomain(0, 1, 0, 0, 0, x), stored);
    // The time-domain band runs as two passes of `order` poles each: order 20 fits.
    EXPECT_NE(TimeDomain(1, 3, 20, 5, 20, x), std::vector<double>(40, kSentinel));
    EXPECT_NE(Magnitude(1, 3, 20, 5, 10, 8), std::vector<double>(8, kSentinel));
    EXPECT_NE(Magnitude(1, 1, 0, 10, 20, 8), std::vector<double>(8, kSentinel));
}
