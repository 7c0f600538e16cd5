// Linear interpolation over dummies, the trend line and the compensation smoothers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "test_util.h"

using zdztest::kSentinel;
using zdztest::RandomSeries;

namespace {
using zdztest::D;

// The 23-tap kernel w spread over every s-th sample, truncated and renormalised over the samples with data.
std::vector<double> MaskedSmooth(const std::vector<double>& w, int s, const std::vector<double>& v)
{
    const int n = static_cast<int>(v.size());
    std::vector<double> out(n);
    for (int i = 0; i < n; ++i) {
        double S = 0, W = 0;
        for (int k = -11; k <= 11; ++k) {
            const int j = i + k * s;
            if (j < 0 || j >= n || std::fabs(v[j]) >= D) continue;
            S += w[k + 11] * v[j];
            W += w[k + 11];
        }
        out[i] = std::fabs(W) < 1e-10 ? v[i] : S / W;
    }
    return out;
}

std::vector<double> SavitzkyTaps()
{
    std::vector<double> w(23);
    for (int k = -11; k <= 11; ++k) w[k + 11] = (79.0 - k * k) / 805.0;
    return w;
}
}  // namespace

TEST(LinearInterpolation, SkipsDummiesAndExtrapolates)
{
    const std::vector<double> x = {0, 1, 2, 3}, y = {0, 10, D, 30};
    const std::vector<double> q = {2, -1, 4, 0.5, 3};
    std::vector<double> out(5, kSentinel);
    Export_Linear_Interpolation(x.data(), y.data(), 4, q.data(), 5, out.data());
    EXPECT_EQ(out, (std::vector<double>{20, -10, 40, 5, 30}));
    const std::vector<double> y2 = {D, 10, 20, 30};
    const double q2 = -0.5;
    double out2 = kSentinel;
    Export_Linear_Interpolation(x.data(), y2.data(), 4, &q2, 1, &out2);
    EXPECT_DOUBLE_EQ(out2, -5.0);  // the first retained segment (1, 10)-(2, 20) extrapolates
    // Equal abscissae give the mean of the two values; fewer than two points leave the output alone.
    const std::vector<double> xs = {1, 1}, ys = {2, 6};
    const double q3 = 1;
    double out3 = kSentinel;
    Export_Linear_Interpolation(xs.data(), ys.data(), 2, &q3, 1, &out3);
    EXPECT_DOUBLE_EQ(out3, 4.0);
    const std::vector<double> one = {5, D};
    out3 = kSentinel;
    Export_Linear_Interpolation(xs.data(), one.data(), 2, &q3, 1, &out3);
    EXPECT_EQ(out3, kSentinel);
}

TEST(LinearInterpolation, ArraysSplitAtTheThreshold)
{
    const std::vector<double> x = {0, 1, 2, 3, 4}, y = {D, 5, D, 7, D};
    double *kx = nullptr, *ky = nullptr, *gx = nullptr;
    int *gi = nullptr, kc = -1, gc = -1;
    Get_Linear_Interpolation_Arrays(x.data(), y.data(), 5, 1e29, &kx, &ky, &kc, &gx, &gc, &gi);
    ASSERT_EQ(kc, 2);
    ASSERT_EQ(gc, 1);
    EXPECT_EQ(kx[0], 1);
    EXPECT_EQ(ky[1], 7);
    EXPECT_EQ(gx[0], 2);
    EXPECT_EQ(gi[0], 2);
    delete[] kx;
    delete[] ky;
    delete[] gx;
    delete[] gi;
    // With the threshold equal to the dummies they join neither list; descending abscissae come back ascending.
    const std::vector<double> xd = {4, 3, 2, 1, 0}, yd = {1, D, 3, 4, D};
    Get_Linear_Interpolation_Arrays(xd.data(), yd.data(), 5, D, &kx, &ky, &kc, &gx, &gc, &gi);
    EXPECT_EQ(kc, 3);
    EXPECT_EQ(gc, 0);
    EXPECT_EQ(kx[0], 1);
    EXPECT_EQ(kx[2], 4);
    EXPECT_EQ(ky[0], 4);
    delete[] kx;
    delete[] ky;
    delete[] gx;
    delete[] gi;
    Get_Linear_Interpolation_Arrays(xd.data(), yd.data(), 5, 3.5, &kx, &ky, &kc, &gx, &gc, &gi);
    EXPECT_EQ(kc, 2);  // 1 and 3
    EXPECT_EQ(gc, 1);  // the dummy between them (4 comes after the last known point)
    EXPECT_EQ(gi[0], 1);
    delete[] kx;
    delete[] ky;
    delete[] gx;
    delete[] gi;
}

TEST(TrendLine, GroupsOfOneAbscissaCountWithTheirMean)
{
    const std::vector<double> x = {0, 1, 1, 2}, y = {0, 1, 3, 4};
    double slope = kSentinel, intercept = kSentinel;
    Export_Remove_Linear_Trend(x.data(), y.data(), 4, &slope, &intercept);
    EXPECT_NEAR(slope, 2.0, 1e-12);
    EXPECT_NEAR(intercept, 0.0, 1e-12);
    // A dummy inside a group takes no part in its mean (it would otherwise turn the group into a huge value).
    const std::vector<double> yd = {0, 2, D, 4};
    Export_Remove_Linear_Trend(x.data(), yd.data(), 4, &slope, &intercept);
    EXPECT_NEAR(slope, 2.0, 1e-12);
    EXPECT_NEAR(intercept, 0.0, 1e-12);
    // Fewer than two points: no line, nothing written.
    slope = intercept = kSentinel;
    const std::vector<double> lone = {D, 5, D, D};
    Export_Remove_Linear_Trend(x.data(), lone.data(), 4, &slope, &intercept);
    EXPECT_EQ(slope, kSentinel);
    EXPECT_EQ(intercept, kSentinel);
}

TEST(CompensationKernels, SpreadTaps)
{
    std::vector<double> k(45, kSentinel);
    int length = 0;
    Export_LowPassStatic(2, k.data(), &length);
    ASSERT_EQ(length, 45);
    EXPECT_DOUBLE_EQ(k[0], -42.0 / 805);
    EXPECT_EQ(k[1], 0.0);
    EXPECT_DOUBLE_EQ(k[2], -21.0 / 805);
    EXPECT_DOUBLE_EQ(k[22], 79.0 / 805);
    EXPECT_DOUBLE_EQ(k[44], -42.0 / 805);
    std::vector<double> g(23);
    Export_LowPassStaticGaussian(3.0, 1, g.data(), &length);
    EXPECT_EQ(length, 23);
    double sum = 0;
    for (double t : g) sum += t;
    EXPECT_NEAR(sum, 1.0, 1e-15);
    EXPECT_NEAR(g[11] / g[14], std::exp(9.0 / 18.0), 1e-12);
    // A very wide Gaussian is still normalised: a flat mean.
    Export_LowPassStaticGaussian(1e12, 1, g.data(), &length);
    EXPECT_NEAR(g[0], 1.0 / 23, 1e-12);
}

TEST(CompensationKernels, SpacingsBelowOneAreRefused)
{
    std::vector<double> k(4, kSentinel), data = RandomSeries(4, 1), out(4, kSentinel);
    int length = -7;
    Export_LowPassStatic(0, k.data(), &length);
    Export_LowPassStatic(-3, k.data(), &length);
    Export_LowPassStaticGaussian(2.0, 0, k.data(), &length);
    EXPECT_EQ(length, -7);
    EXPECT_EQ(k, std::vector<double>(4, kSentinel));
    Export_LP_FilterMagComp(0, data.data(), 4, out.data());
    Export_HP_FilterMagComp(-1, data.data(), 4, out.data());
    Export_LP_FilterMagCompGaussian(2.0, 0, data.data(), 4, out.data());
    Export_HP_FilterMagCompGaussian(2.0, -2, data.data(), 4, out.data());
    EXPECT_EQ(out, std::vector<double>(4, kSentinel));
}

TEST(CompensationSmoothers, MaskedKernelWithRenormalisedEnds)
{
    const int n = 120;
    std::vector<double> v = RandomSeries(n, 5, 40, 60);
    for (int i : {3, 50, 51, 52, 100}) v[i] = D;
    for (int s : {1, 3}) {
        const std::vector<double> smooth = MaskedSmooth(SavitzkyTaps(), s, v);
        std::vector<double> hp(n), lpg(n);
        Export_HP_FilterMagComp(s, v.data(), n, hp.data());
        for (int i = 0; i < n; ++i) {
            if (std::fabs(v[i]) >= D)
                EXPECT_EQ(hp[i], v[i]) << i;  // dummies pass through the high-pass
            else
                EXPECT_NEAR(hp[i], v[i] - smooth[i], 1e-10) << i;
        }
        std::vector<double> gw(23);
        int len = 0;
        Export_LowPassStaticGaussian(2.5, 1, gw.data(), &len);
        const std::vector<double> gsmooth = MaskedSmooth(gw, s, v);
        Export_LP_FilterMagCompGaussian(2.5, s, v.data(), n, lpg.data());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(lpg[i], gsmooth[i], 1e-10) << i;  // dummies filled, no gap filler
    }
    // A constant comes back constant, also at the ends.
    std::vector<double> c(30, 2.5), out(30);
    Export_LP_FilterMagComp(2, c.data(), 30, out.data());
    for (double o : out) EXPECT_NEAR(o, 2.5, 1e-12);
}

TEST(CompensationSmoothers, GapFillingFamilies)
{
    // The low-pass Savitzky-Golay and the high-pass Gaussian fill the gaps first; a straight line with a gap
    // therefore stays a straight line through the low-pass, and its high-pass is near zero at the gap.
    const int n = 60;
    std::vector<double> line(n);
    for (int i = 0; i < n; ++i) line[i] = 3.0 + 0.5 * i;
    line[20] = line[21] = D;
    std::vector<double> lp(n), hp(n);
    Export_LP_FilterMagComp(1, line.data(), n, lp.data());
    for (int i = 11; i < n - 11; ++i) EXPECT_NEAR(lp[i], 3.0 + 0.5 * i, 1e-9) << i;
    Export_HP_FilterMagCompGaussian(2.0, 1, line.data(), n, hp.data());
    for (int i = 11; i < n - 11; ++i) EXPECT_NEAR(hp[i], 0.0, 1e-9) << i;
    // A gap longer than the kernel keeps its dummies through the high-pass Savitzky-Golay.
    std::vector<double> gap(80, 1.0), gapOut(80);
    for (int i = 20; i < 60; ++i) gap[i] = D;
    Export_HP_FilterMagComp(1, gap.data(), 80, gapOut.data());
    for (int i = 20; i < 60; ++i) EXPECT_EQ(gapOut[i], D);
}

TEST(CompensationSmoothers, ConvolutionSmoothsEachPhaseApart)
{
    const int n = 64;
    std::vector<double> v(n), out(n, kSentinel);
    for (int i = 0; i < n; ++i) v[i] = (i % 4 == 1) ? 10.0 : 0.0;  // every fourth sample offset
    v[6] = D;
    Export_MagConvolution(v.data(), n, out.data());
    for (int i = 0; i < n; ++i) {
        if (i == 6)
            EXPECT_EQ(out[i], kSentinel);  // dummy positions are not written
        else
            EXPECT_NEAR(out[i], (i % 4 == 1) ? 10.0 : 0.0, 1e-12) << i;
    }
}
