// Butterworth gain tables and filters of series and grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "oracle.h"
#include "test_util.h"

using zdztest::kSentinel;
using zdztest::RandomSeries;
using zdztest::RelativeError;

TEST(ButterGains, EqualScipyAnalogButterworth)
{
    // A table of (order, cut-off, frequency), at and around the cut-off, at zero and at negative frequencies.
    std::vector<double> orders, fcs, fs;
    // Six orders times ten ratios give 60 rows. Ratio 1.0 hits the cut-off, and the odd orders
    // show whether the sign of a negative frequency leaks into the gain.
    for (int p : {1, 2, 3, 4, 7, 8})
        for (double ratio : {0.0, 0.1, 0.5, 0.99, 1.0, 1.5, 3.0, 10.0, -1.0, -2.5}) {
            orders.push_back(p);
            fcs.push_back(0.37);
            fs.push_back(0.37 * ratio);
        }
    const zdztest::Arrays ref = zdztest::RunOracle("butter_gains", {{"order", orders}, {"fc", fcs}, {"f", fs}});
    // Ends the test here if the reference has no such table, before ref.at would throw in the
    // loop.
    ASSERT_EQ(ref.count("low"), 1u);
    for (std::size_t i = 0; i < fs.size(); ++i) {
        const int p = static_cast<int>(orders[i]);
        double low = 0, high = 0;
        // The table functions take a whole frequency array; a length of 1 lets order and cut-off
        // change from row to row.
        Export_Low_Pass_One_Dimention_Butter_Filter_Double_Version(1, &fs[i], fcs[i], p, &low);
        Export_Hign_Pass_One_Dimention_Butter_Filter_Double_Version(1, &fs[i], fcs[i], p, &high);
        // The tolerance is a little above the single-precision epsilon of about 1.2e-7, since the
        // gains carry float accuracy.
        EXPECT_NEAR(low, ref.at("low")[i], 2e-7) << p << " " << fs[i];
        EXPECT_NEAR(high, ref.at("high")[i], 2e-7) << p << " " << fs[i];
        float ff = static_cast<float>(fs[i]), lowf = 0, highf = 0;
        One_Dimentional_Low_Pass_Butter_Filter(1, &ff, static_cast<float>(fcs[i]), p, &lowf);
        One_Dimentional_High_Pass_Butter_Filter(1, &ff, static_cast<float>(fcs[i]), p, &highf);
        // Exact equality is meant: the float and double entry points must agree to the last bit.
        EXPECT_EQ(lowf, static_cast<float>(low));
        EXPECT_EQ(highf, static_cast<float>(high));
        // The tables compute in single precision: the double tables hold float values.
        EXPECT_EQ(low, static_cast<double>(static_cast<float>(low)));
    }
}

TEST(ButterGains, CutOffEdgesAndBands)
{
    // Index 0 is zero frequency and index 2 is the cut-off 0.5 used in the loop; the checks below
    // rely on these positions.
    const std::vector<double> f = {0.0, 0.2, 0.5, 1.0, 2.0};
    std::vector<double> low(5), high(5), band(5), stop(5), lowHigh(5);
    for (int p : {1, 2, 5}) {
        const double fc = 0.5;
        Export_Low_Pass_One_Dimention_Butter_Filter_Double_Version(5, f.data(), fc, p, low.data());
        Export_Hign_Pass_One_Dimention_Butter_Filter_Double_Version(5, f.data(), fc, p, high.data());
        EXPECT_EQ(low[0], 1.0);
        EXPECT_EQ(high[0], 0.0);
        // At the cut-off the gain is 1 / sqrt(1 + 1) whatever the order, for low-pass and
        // high-pass alike.
        EXPECT_NEAR(low[2], 1 / std::sqrt(2.0), 1e-7);
        EXPECT_NEAR(high[2], 1 / std::sqrt(2.0), 1e-7);
        // For the odd orders 1 and 5 an odd power of a negative ratio would change sign, so the
        // mirrored cut-off must give the same gain.
        const double minusFc = -fc;
        double h = 0;
        Export_Hign_Pass_One_Dimention_Butter_Filter_Double_Version(1, &minusFc, fc, p, &h);
        EXPECT_NEAR(h, 1 / std::sqrt(2.0), 1e-7) << p;
    }
    // A zero cut-off: low-pass 0, high-pass 1; the band stop with fLow = 0 is 1 - the low-pass of fHigh.
    Export_Low_Pass_One_Dimention_Butter_Filter_Double_Version(5, f.data(), 0.0, 3, low.data());
    Export_Hign_Pass_One_Dimention_Butter_Filter_Double_Version(5, f.data(), 0.0, 3, high.data());
    // The comparison includes f = 0, where the ratio would be 0 / 0: there too the low-pass must
    // be exactly 0 and the high-pass exactly 1.
    EXPECT_EQ(low, std::vector<double>(5, 0.0));
    EXPECT_EQ(high, std::vector<double>(5, 1.0));
    Export_Band_Stop_One_Dimention_Butter_Filter(5, f.data(), 0.0, 0.7, 3, stop.data());
    Export_Low_Pass_One_Dimention_Butter_Filter_Double_Version(5, f.data(), 0.7, 3, lowHigh.data());
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(stop[i], 1.0 - lowHigh[i], 1e-7);
    Export_Band_Pass_One_Dimention_Butter_Filter(5, f.data(), 0.1, 0.7, 3, band.data());
    Export_Band_Stop_One_Dimention_Butter_Filter(5, f.data(), 0.1, 0.7, 3, stop.data());
    EXPECT_EQ(band[0], 0.0);
    // Band pass and band stop complement each other in amplitude, not in power: the gains
    // themselves add up to 1.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(band[i] + stop[i], 1.0, 1e-7);
    // A length of 0 must write nothing, so the sentinels have to survive.
    std::vector<double> untouched(5, kSentinel);
    Export_Band_Pass_One_Dimention_Butter_Filter(0, f.data(), 0.1, 0.7, 3, untouched.data());
    EXPECT_EQ(untouched, std::vector<double>(5, kSentinel));
}

TEST(ButterSeries, FastTransformFiltersEqualNumpyReference)
{
    struct Case {
        int kind;  // 0 low, 1 high, 2 band
        int n;
        double fc, flow;
        int order;
    };
    // The lengths cover 64, a power of two, then 100 and 77, which are not, and a single sample.
    // flow matters to the band case alone.
    const Case cases[] = {{0, 100, 0.08, 0, 4}, {1, 64, 0.1, 0, 2}, {2, 77, 0.3, 0.05, 3}, {0, 1, 0.2, 0, 1}};
    const double dt = 0.5;
    zdztest::Arrays in;
    for (int k = 0; k < 4; ++k) {
        const Case& c = cases[k];
        // Inputs are stored under the name plus the case number, such as x_2, which is how the
        // second loop finds them again. One oracle run then serves the four cases.
        zdztest::AddCase(in, k,
                         {{"x", RandomSeries(c.n, 11 + c.n, 10, 20)},
                          {"dt", {dt}},
                          {"fc", {c.fc}},
                          {"flow", {c.flow}},
                          {"order", {double(c.order)}},
                          {"kind", {double(c.kind)}}});
    }
    const zdztest::Arrays ref = zdztest::RunOracle("fft_filter", in);
    for (int k = 0; k < 4; ++k) {
        const Case& c = cases[k];
        const std::vector<double>& x = in.at("x_" + std::to_string(k));
        // A sample the filter fails to write keeps the sentinel and shows up in the relative
        // error.
        std::vector<double> y(c.n, kSentinel);
        if (c.kind == 0) Export_OneD_Butter_LowPassFilter_FFT(dt, x.data(), y.data(), c.n, c.fc, c.order);
        if (c.kind == 1) Export_OneD_Butter_HighPassFilter_FFT(dt, x.data(), y.data(), c.n, c.fc, c.order);
        // The upper cut-off comes before the lower one in this argument list.
        if (c.kind == 2) Export_OneD_Butter_BandPassFilter_FFT(dt, x.data(), y.data(), c.n, c.fc, c.flow, c.order);
        EXPECT_LT(RelativeError(y, zdztest::CaseOutput(ref, "y", k)), 1e-12) << c.kind << " " << c.n;
    }
}

TEST(ButterSeries, ConstantPassesOnlyWithoutPadding)
{
    // Length 8 is a power of two and needs no padding. Length 5 is extended to 8, so the transform
    // sees a step from 5 to 0 instead of a constant.
    std::vector<double> x8(8, 5.0), y8(8), x5(5, 5.0), y5(5);
    Export_OneD_Butter_LowPassFilter_FFT(1.0, x8.data(), y8.data(), 8, 0.1, 4);
    for (double v : y8) EXPECT_NEAR(v, 5.0, 1e-12);
    Export_OneD_Butter_LowPassFilter_FFT(1.0, x5.data(), y5.data(), 5, 0.1, 4);
    // The last real sample borders on the appended zeros, so the low-pass pulls it away from 5.
    EXPECT_GT(std::fabs(y5[4] - 5.0), 0.1);  // three zeros were appended
}

TEST(ButterSeries, ImpulseResponseIgnoresTheInput)
{
    // Two different seeds give two different inputs, of which the outputs must show no trace.
    const std::vector<double> a = RandomSeries(20, 1), b = RandomSeries(20, 2);
    std::vector<double> reA(20), imA(20), reB(20), imB(20);
    Export_OneD_Butter_HighPassFilter_FFT_XY(0.5, a.data(), reA.data(), imA.data(), 20, 0.2, 3);
    Export_OneD_Butter_HighPassFilter_FFT_XY(0.5, b.data(), reB.data(), imB.data(), 20, 0.2, 3);
    EXPECT_EQ(reA, reB);
    EXPECT_EQ(imA, imB);
    // Without this check two all-zero results would pass the comparisons above.
    EXPECT_NE(reA, std::vector<double>(20, 0.0));
}

TEST(ButterSeries, RefusedArgumentsLeaveTheOutput)
{
    const std::vector<double> x = RandomSeries(16, 3);
    auto untouched = [](const std::vector<double>& y) {
        return y == std::vector<double>(16, kSentinel);
    };
    // y is not refilled between the calls. Each one must leave it alone, and the first that writes
    // makes its own check fail.
    std::vector<double> y(16, kSentinel);
    // In turn the refused arguments are a zero sample interval, a zero cut-off, an upper band edge
    // below the lower one, a zero lower edge and a negative length.
    Export_OneD_Butter_LowPassFilter_FFT(0.0, x.data(), y.data(), 16, 0.1, 2);
    EXPECT_TRUE(untouched(y));
    Export_OneD_Butter_HighPassFilter_FFT(1.0, x.data(), y.data(), 16, 0.0, 2);
    EXPECT_TRUE(untouched(y));
    Export_OneD_Butter_BandPassFilter_FFT(1.0, x.data(), y.data(), 16, 0.1, 0.2, 2);  // fHigh <= fLow
    EXPECT_TRUE(untouched(y));
    Export_OneD_Butter_BandPassFilter_FFT(1.0, x.data(), y.data(), 16, 0.2, 0.0, 2);
    EXPECT_TRUE(untouched(y));
    Export_OneD_Butter_LowPassFilter_FFT(1.0, x.data(), y.data(), -3, 0.1, 2);
    EXPECT_TRUE(untouched(y));
    // The time series functions take length and order in other places than the FFT ones: interval,
    // length, data, order, cut-off, output.
    Export_LowPassTimeSeries(1.0, 16, x.data(), 2, 0.0, y.data());
    EXPECT_TRUE(untouched(y));
    Export_LowPassTimeSeries(0.0, 16, x.data(), 2, 0.1, y.data());
    EXPECT_TRUE(untouched(y));
    // Equal band edges are refused as well, not just reversed ones.
    Export_BandPassTimeSeries(1.0, 16, x.data(), 2, 0.1, 0.1, y.data());
    EXPECT_TRUE(untouched(y));
}

TEST(ButterSeries, TimeSeriesFiltersUseTheDirectTransformWithoutPadding)
{
    // Any length: a sine at an exact bin of n = 30 is scaled by the double-precision gain at its frequency.
    const int n = 30;
    const double dt = 0.2;
    std::vector<double> x(n), y(n);
    const int bin = 4;
    // Four periods in 30 * 0.2 = 6 time units give f = 4 / 6. The wave falls on a single bin and
    // its mirror, so no leakage disturbs the comparison; padding to 32 would spoil this.
    const double f = bin / (n * dt);
    for (int i = 0; i < n; ++i) x[i] = 1.0 + std::sin(2 * M_PI * bin * i / n);
    // The cut-off lies on the sine itself, so its amplitude drops to 1 / sqrt(2) while the
    // constant 1 passes in full.
    Export_LowPassTimeSeries(dt, n, x.data(), 3, f, y.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(y[i], 1.0 + std::sin(2 * M_PI * bin * i / n) / std::sqrt(2.0), 1e-6);
    // The high-pass has the same gain at its cut-off, but the constant 1 must vanish.
    Export_HighPassTimeSeries(dt, n, x.data(), 3, f, y.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(y[i], std::sin(2 * M_PI * bin * i / n) / std::sqrt(2.0), 1e-6);
    // A gap is filled before the transform: a dummy in a straight line disappears.
    std::vector<double> line(n), out(n);
    for (int i = 0; i < n; ++i) line[i] = 2.0;
    // 1e30 counts as a dummy. Were it transformed as a value, it would swamp the whole series.
    line[7] = 1e30;
    Export_LowPassTimeSeries(dt, n, line.data(), 2, 1.0, out.data());
    for (double v : out) EXPECT_NEAR(v, 2.0, 1e-6);
}

// ---- grids ----------------------------------------------------------------------------------------------------

TEST(ButterGrid, ConstantGridsComeBackUnchanged)
{
    // Neither 3 nor 5 is a power of two, so zeros in the padding would show up as a deviation from
    // 7.25.
    std::vector<float> in(3 * 5, 7.25f), out(15, 0.0f);
    Butter_Filter_2D(in.data(), out.data(), 3, 5, 0.2f, 0.3f, 3);
    for (float v : out) EXPECT_NEAR(v, 7.25f, 1e-5);
    std::vector<double> din(6 * 7, -3.5), dout(42, 0.0);
    EXPECT_EQ(Tovin_butterflt(din.data(), dout.data(), 7, 6, 0.1, 2), 0);
    for (double v : dout) EXPECT_NEAR(v, -3.5, 1e-12);
    // A zero cut-off passes the mean only.
    std::vector<double> ramp(42);
    for (int i = 0; i < 42; ++i) ramp[i] = i;
    EXPECT_EQ(Tovin_butterflt(ramp.data(), dout.data(), 7, 6, 0.0, 2), 0);
    // The ramp 0 ... 41 sums to 861, and 861 / 42 = 20.5.
    for (double v : dout) EXPECT_NEAR(v, 20.5, 1e-12);
}

TEST(ButterGrid, SeparableFilterScalesAPlaneWaveByItsGain)
{
    // 4 x 8 grid, a cosine at row bin 1 and column bin 2: the gain is the product of the axis gains at the
    // frequencies k (N - 1) / N.
    const int rows = 4, cols = 8;
    std::vector<float> in(rows * cols), out(rows * cols);
    // A wave with whole periods on both axes occupies one bin and its mirror image. Both get the
    // same gain, so the output is the input times one factor.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) in[r * cols + c] = std::cos(2 * M_PI * (1.0 * r / rows + 2.0 * c / cols));
    const float fcR = 1.5f, fcC = 5.0f;
    Butter_Filter_2D(in.data(), out.data(), rows, cols, fcR, fcC, 2);
    const double fr = 1.0 * (rows - 1) / rows, fc = 2.0 * (cols - 1) / cols;
    // The exponent 4 is twice the order. With fr = 0.75 and fc = 1.75 the factors are about 0.970
    // and 0.993, hence g is about 0.963.
    const double g = 1 / std::sqrt(1 + std::pow(fr / fcR, 4)) / std::sqrt(1 + std::pow(fc / fcC, 4));
    for (int k = 0; k < rows * cols; ++k) EXPECT_NEAR(out[k], g * in[k], 2e-6) << k;
}

TEST(ButterGrid, WavenumberAnalysisAxesAndLayout)
{
    std::vector<float> in(3 * 5);
    // The value is the column plus ten times the row, so exchanged axes would change the grid. The
    // 15 values sum to 180.
    for (int i = 0; i < 15; ++i) in[i] = static_cast<float>(i % 5) + 10.0f * (i / 5);
    std::vector<float> before(4 * 8, kSentinel), after(4 * 8, kSentinel), fr(4, kSentinel), fc(8, kSentinel);
    Output_WaveNumber_TwoD_Butter_Filter(in.data(), before.data(), after.data(), fr.data(), fc.data(), 3, 5, 100.0f,
                                         100.0f, 2);
    // The step is (N - 1) / N, here 7 / 8 for the 5 columns padded to 8. The middle entry differs
    // between the axes: index 4 is negative on the column axis, while index 2 is positive on the
    // row axis.
    const float cols[8] = {0, 7.f / 8, 14.f / 8, 21.f / 8, -28.f / 8, -21.f / 8, -14.f / 8, -7.f / 8};
    const float rows[4] = {0, 3.f / 4, 6.f / 4, -3.f / 4};
    for (int c = 0; c < 8; ++c) EXPECT_FLOAT_EQ(fc[c], cols[c]);
    for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(fr[r], rows[r]);
    // The padding holds the mean, which is not removed: the zero coefficient is the sum times the cell area.
    double sum = 0;
    for (float v : in) sum += v;
    const double mean = sum / 15;
    // 32 - 15 = 17 cells are padding with the mean 12, so the expected value is (180 + 204) / 21,
    // about 18.29. The divisors 3 and 7 are the padded sizes less one.
    EXPECT_NEAR(before[0], (sum + 17 * mean) / 3.0 / 7.0, 1e-3);
    // A low-pass gain is at most 1, so no amplitude may grow; the factor leaves room for float
    // rounding.
    for (int k = 0; k < 32; ++k) EXPECT_LE(after[k], before[k] * 1.000001f);
}

TEST(ButterGrid, GainVectorsAndEllipticalTables)
{
    std::vector<float> g1(4, kSentinel), g2(8, kSentinel);
    // The sizes 3 and 5 are padded to 4 and 8, which is why g1 and g2 have those lengths.
    Two_Dimentional_Low_Pass_Butter_Filter(3, 5, 0.5f, 0.25f, 0.4f, 0.6f, 2, g1.data(), g2.data());
    // Axis 1 on the direct axis (N1 = 4, d1 = 0.5), axis 2 on the fast axis (N2 = 8, d2 = 0.25).
    const double f1[4] = {0, 0.5, 1.0, -0.5};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(g1[k], 1 / std::sqrt(1 + std::pow(f1[k] / 0.4, 4)));
    // The frequency step is 1 / (8 * 0.25) = 0.5, and index 4 starts the negative half at -4 * 0.5
    // = -2.
    EXPECT_FLOAT_EQ(g2[4], 1 / std::sqrt(1 + std::pow(-2.0 / 0.6, 4)));
    Two_Dimentional_High_Pass_Butter_Filter(3, 5, 0.5f, 0.25f, 0.4f, 0.6f, 2, g1.data(), g2.data());
    EXPECT_EQ(g1[0], 0.0f);
    // Index 1 is f = 0.5. The high-pass uses the inverted ratio, cut-off over frequency, hence 0.6
    // / 0.5.
    EXPECT_NEAR(g2[1], 1 / std::sqrt(1 + std::pow(0.6 / 0.5, 4)), 1e-6);
    // This overload takes the frequencies themselves and fills a table with one row per fa and one
    // column per fb.
    float fa[3] = {0.0f, 0.5f, -1.0f}, fb[2] = {0.0f, 2.0f};
    std::vector<float> low(6), high(6);
    Two_Dimentional_Low_Pass_Butter_Filter(3, 2, fa, fb, 0.5f, 1.0f, 2, low.data());
    Two_Dimentional_High_Pass_Butter_Filter(3, 2, fa, fb, 0.5f, 1.0f, 2, high.data());
    EXPECT_FLOAT_EQ(low[0], 1.0f);
    // The squared ratios add up before the power is taken: (-1 / 0.5)^2 + (2 / 1)^2 = 8, so the
    // gain is 1 / sqrt(65), about 0.124.
    EXPECT_FLOAT_EQ(low[2 * 2 + 1], 1 / std::sqrt(1 + std::pow(4.0 + 4.0, 2)));  // f1 = -1, f2 = 2
    // A zero on either axis must give exactly 0, although the inverted ratio would divide by zero
    // there.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(high[i * 2], 0.0f);  // f2 = 0
    EXPECT_EQ(high[1], 0.0f);  // f1 = 0
    // Inverted ratios again: (0.5 / 0.5)^2 + (1 / 2)^2 = 1.25, which gives 1 / sqrt(2.5625), about
    // 0.625.
    EXPECT_FLOAT_EQ(high[3], 1 / std::sqrt(1 + std::pow(1.0 + 0.25, 2)));  // f1 = 0.5, f2 = 2
}

TEST(ButterGrid, RadialFilterWeightsTheNyquistColumnOnce)
{
    // One row of 4 values: alternating values are the Nyquist column (kx = 0.5), weighted by W once.
    std::vector<double> in = {1, -1, 1, -1}, out(4);
    const double fc = 0.5;
    Tovin_butterflt(in.data(), out.data(), 4, 1, fc, 1);
    // This gain has no square root, unlike those of the other filters: at frequency 0.5 it is 1 /
    // (1 + 1) = 0.5. The output must be +-0.5; counting the Nyquist column twice would give +-1.
    const double w = 1 / (1 + 0.25 / (fc * fc));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], w * in[i], 1e-12);
}
