// Savitzky-Golay smoothing and the gap filler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "oracle.h"
#include "test_util.h"

using zdztest::kSentinel;
using zdztest::RandomSeries;

namespace {
using zdztest::D;

std::vector<double> Fill(std::vector<double> x, std::vector<double> y)
{
    std::vector<double> out(x.size(), kSentinel);
    Export_Savitzky_Golay_InterpolateSingleVariable(x.data(), y.data(), static_cast<int>(x.size()), out.data());
    return out;
}
}  // namespace

TEST(SavitzkyCoefficients, EqualScipySavgolCoeffs)
{
    // The smoother applied to an impulse at the centre of a long series reads back its coefficients.
    struct Case {
        int nl, nr, m;
    };
    const Case cases[] = {{2, 2, 2}, {3, 3, 2}, {5, 5, 4}, {4, 2, 3}, {1, 5, 2}, {6, 0, 2}, {7, 7, 0}};
    zdztest::Arrays in;
    for (const Case& c : cases) {
        in["nl"].push_back(c.nl);
        in["nr"].push_back(c.nr);
        in["m"].push_back(c.m);
    }
    const zdztest::Arrays ref = zdztest::RunOracle("savgol", in);
    ASSERT_EQ(ref.count("c"), 1u);
    std::size_t at = 0;
    for (const Case& c : cases) {
        const int np = c.nl + c.nr + 1, n = 41, centre = 20;
        // Output i = sum_k c[k] x[i + k - nl]: an impulse at `centre` gives c[k] at i = centre - k + nl.
        std::vector<float> impulse(n, 0.0f), out(n);
        impulse[centre] = 1.0f;
        OneDimensional_Savitzky_Filter(impulse.data(), out.data(), n, c.nl, c.nr, c.m);
        for (int k = 0; k < np; ++k)
            EXPECT_NEAR(out[centre - k + c.nl], ref.at("c")[at + k], 1e-6) << c.nl << c.nr << c.m;
        at += np;
    }
}

TEST(SavitzkySmoothing, CutWindowsAreRenormalisedNotRefitted)
{
    std::vector<float> line(10), out(10);
    for (int i = 0; i < 10; ++i) line[i] = static_cast<float>(i);
    OneDimensional_Savitzky_Filter(line.data(), out.data(), 10, 2, 2, 2);
    EXPECT_NEAR(out[0], 6.0 / 26.0, 1e-6);
    for (int i = 2; i < 8; ++i) EXPECT_NEAR(out[i], i, 1e-5);
    std::vector<float> constant(7, 3.5f), cOut(7);
    OneDimensional_Savitzky_Filter(constant.data(), cOut.data(), 7, 2, 2, 2);
    for (float v : cOut) EXPECT_NEAR(v, 3.5f, 1e-5);
}

TEST(SavitzkySmoothing, RefusedWindowReturnsTheGapFilledSeries)
{
    std::vector<float> in = {1, 2, 1e30f, 4, 5}, out(5, kSentinel);
    OneDimensional_Savitzky_Filter(in.data(), out.data(), 5, 1, 1, 3);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(GapFiller, SmallCases)
{
    struct Case {
        std::vector<double> x, y, out;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, {0, 1, D, 9, 16}, {0, 1, 4, 9, 16}},  // exact quadratic from four neighbours
        {{0, 1, 2, 3, 4}, {D, D, 5, 7, 9}, {1, 3, 5, 7, 9}},  // no left neighbour: four on the right
        {{0, 1, 2, 3, 4}, {1, 3, 5, D, D}, {1, 3, 5, 7, 9}},  // no right neighbour
        {{0, 1, 2}, {2, D, 6}, {2, 4, 6}},  // two neighbours give their mean
        {{0, 1, 2, 3}, {D, 4, D, D}, {D, 4, D, D}},  // one valid value: unchanged
        {{4, 0, 3, 1, 2}, {16, 0, 9, 1, D}, {16, 0, 9, 1, 4}},  // unsorted abscissae, input order kept
        {{0, 1, 2, 3, 4, 5, 6}, {0, 1, D, D, D, 25, 36}, {0, 1, 4, 9, 16, 25, 36}},
        // Neighbours at one abscissa fit no more terms than they have distinct abscissae: their mean here,
        // a line through two abscissae below (a degree-2 fit would be singular and fill with noise).
        {{0, 0, 0, 1}, {1, 2, 3, D}, {1, 2, 3, 2}},
        {{0, 1, 1, 1, 2, 3}, {1, 2, 2.1, 2.2, D, 5}, {1, 2, 2.1, 2.2, 3.55, 5}},
    };
    for (const Case& c : cases) {
        const std::vector<double> out = Fill(c.x, c.y);
        ASSERT_EQ(out.size(), c.out.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-9) << i;
    }
    std::vector<double> none(3, kSentinel);
    Export_Savitzky_Golay_InterpolateSingleVariable(nullptr, nullptr, 0, none.data());
    EXPECT_EQ(none, std::vector<double>(3, kSentinel));
}

TEST(GapFiller, QuadraticsOnIrregularAbscissaeAreFilledExactly)
{
    const int n = 80;
    std::vector<double> x = RandomSeries(n, 90, 0, 100);
    std::sort(x.begin(), x.end());
    std::vector<double> y(n), truth(n);
    for (int i = 0; i < n; ++i) truth[i] = y[i] = 0.5 * x[i] * x[i] - 3 * x[i] + 7;
    for (int i : {0, 1, 10, 11, 12, 30, 55, 56, 79}) y[i] = D;
    // Permuting the input permutes the output.
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    std::reverse(perm.begin() + 20, perm.end());
    std::vector<double> px(n), py(n);
    for (int i = 0; i < n; ++i) {
        px[i] = x[perm[i]];
        py[i] = y[perm[i]];
    }
    const std::vector<double> out = Fill(x, y), pout = Fill(px, py);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(out[i], truth[i], 1e-8 * std::max(1.0, std::fabs(truth[i]))) << i;
        EXPECT_EQ(pout[i], out[perm[i]]) << i;
    }
}

TEST(GapFiller, AlongTheLineUsesTheCumulativeDistance)
{
    // Points on a 3-4-5 diagonal: distances 0, 5, 10, 15, 20; values linear in the distance.
    std::vector<double> x = {0, 3, 6, 9, 12}, y = {0, 4, 8, 12, 16}, v = {1, 2, D, 4, 5}, out(5);
    Export_Savitzky_Golay_Interpolate(x.data(), y.data(), v.data(), 5, out.data());
    EXPECT_NEAR(out[2], 3.0, 1e-9);
}
