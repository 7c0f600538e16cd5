// Running mean, median and Gaussian filters and their grid forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "oracle.h"
#include "test_util.h"

using zdztest::kSentinel;
using zdztest::RandomSeries;

namespace {

using zdztest::D;

// The median rule on one window, sorted afresh: the yardstick of the running medians.
template <class T>
std::vector<T> WindowSortMedian(const std::vector<T>& in, int w)
{
    const int n = static_cast<int>(in.size());
    std::vector<T> out(n), s;
    auto dummy = [](T v) {
        // 1e30f widened to double lies slightly above 1e30, so this one threshold catches the
        // dummies of both precisions.
        return std::fabs(static_cast<double>(v)) >= 1e30;
    };
    for (int i = 0; i < n; ++i) {
        // The window is cut at the ends of the series, not padded. A full window has 2w + 1
        // samples, so an even count arises only where it is cut: with n = 3 and w = 1, sample 0
        // sees samples 0 and 1.
        s.assign(in.begin() + std::max(0, i - w), in.begin() + std::min(n - 1, i + w) + 1);
        std::sort(s.begin(), s.end());
        const std::size_t c = s.size();
        if (c % 2 == 1) {
            // Dummies are sorted along with the data and may land in the middle. The window D, 5,
            // D sorts to 5, D, D, so the middle is a dummy and the result is the input sample 5.
            out[i] = dummy(s[c / 2]) ? in[i] : s[c / 2];
        } else {
            const T a = s[c / 2 - 1], b = s[c / 2];
            // The mean needs both middle values; with one dummy the other value stands alone, and
            // with two the input comes back. The sum is formed in T before the halving, so the
            // float form rounds as float, which matters because the tests compare exactly.
            out[i] = !dummy(a) && !dummy(b) ? static_cast<T>((a + b) * 0.5) : !dummy(a) ? a : !dummy(b) ? b : in[i];
        }
    }
    return out;
}

// A random series with runs of dummies (+1e30 and -1e30).
std::vector<double> SeriesWithDummies(int n, unsigned seed)
{
    std::vector<double> v = RandomSeries(n, seed, 0, 100);
    // A second series with its own seed places the dummies, so their positions do not follow from
    // the values.
    std::vector<double> pick = RandomSeries(n, seed + 1, 0, 1);
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) v[i] = std::round(v[i] / 10);  // repeated values
        // Set after the rounding above, so a dummy replaces a repeated value and not the reverse.
        if (pick[i] < 0.05) v[i] = D;
        if (pick[i] > 0.97) v[i] = -D;
    }
    return v;
}

}  // namespace

TEST(RunningMean, ClosesGapsAndKeepsDummiesInPlace)
{
    // The mean runs over the valid samples 1, 2, 4 as if they were adjacent: (1 + 2) / 2 = 1.5, (1
    // + 2 + 4) / 3 = 7/3 and (2 + 4) / 2 = 3. Without closing the gap, sample 1 would give 1.5 and
    // sample 3 would give 4.
    std::vector<double> in = {1, 2, D, 4}, out(4);
    Export_OneD_Mean_Filter_Double_Version(in.data(), out.data(), 4, 1);
    EXPECT_DOUBLE_EQ(out[0], 1.5);
    EXPECT_DOUBLE_EQ(out[1], 7.0 / 3);
    EXPECT_EQ(out[2], D);
    EXPECT_DOUBLE_EQ(out[3], 3.0);
    std::vector<float> fin = {1, 2, 1e30f, 4}, fout(4);
    One_Dimensional_Mean_Filter(fin.data(), fout.data(), 4, 1);
    EXPECT_FLOAT_EQ(fout[1], 7.0f / 3);
    EXPECT_EQ(fout[2], 1e30f);
    // -1e30 is data to the mean.
    std::vector<double> neg = {0, -D, 0}, negOut(3);
    Export_OneD_Mean_Filter_Double_Version(neg.data(), negOut.data(), 3, 1);
    EXPECT_DOUBLE_EQ(negOut[1], -D / 3);
    // Half width 0 is the identity; a series of dummies only comes back unchanged.
    std::vector<double> any = RandomSeries(9, 1), same(9);
    Export_OneD_Mean_Filter_Double_Version(any.data(), same.data(), 9, 0);
    EXPECT_EQ(same, any);
    std::vector<double> dummies(4, D), dOut(4);
    Export_OneD_Mean_Filter_Double_Version(dummies.data(), dOut.data(), 4, 2);
    EXPECT_EQ(dOut, dummies);
}

TEST(RunningMedian, SmallCases)
{
    struct Case {
        std::vector<double> in;
        int w;
        std::vector<double> out;
        // Expected return value: -1 in the rows whose input holds a dummy, 0 in the others.
        int result;
    };
    // In the first row the windows {1, 5}, {1, 5, 3} and {5, 3} give 3, 3 and 4. In the second the
    // last window {2, D} has one valid middle value and gives 2.
    const Case cases[] = {
        {{1, 5, 3}, 1, {3, 3, 4}, 0},
        {{1, 2, D}, 1, {1.5, 2, 2}, -1},
        {{4, D, D, D, 7}, 1, {4, D, D, D, 7}, -1},  // middle values that are dummies give the input back
        {{3, 1, 2}, 0, {3, 1, 2}, 0},
        {{5}, 3, {5}, 0},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.in.size());
        std::vector<double> in = c.in, out(n);
        EXPECT_EQ(Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(in.data(), out.data(), n, c.w),
                  c.result);
        EXPECT_EQ(out, c.out);
        std::vector<float> fin(in.begin(), in.end()), fout(n);
        EXPECT_EQ(ONE_DIMENSION_Median_Filter(fin.data(), fout.data(), n, c.w), c.result);
        // The expected value is narrowed first because 1e30 has no exact float form.
        for (int i = 0; i < n; ++i) EXPECT_EQ(fout[i], static_cast<float>(c.out[i]));
    }
}

TEST(RunningMedian, IdenticalToSortingEveryWindow)
{
    // Small windows (sorted window) and large ones (two heaps), with dummies of both signs and repeats.
    const int n = 1500;
    const std::vector<double> in = SeriesWithDummies(n, 31);
    // Half widths, not window sizes. At 900 each window is cut at one end or both, and samples 599
    // to 900 see the whole series of 1500.
    for (int w : {1, 2, 7, 40, 64, 65, 100, 900}) {
        std::vector<double> src = in, out(in.size());
        Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(src.data(), out.data(), n, w);
        // Exact equality is fair: a median is a sample or half the sum of two, so no rounding
        // error builds up as the window moves.
        EXPECT_EQ(out, WindowSortMedian(in, w)) << w;
        std::vector<float> fin(in.begin(), in.end()), fout(in.size());
        ONE_DIMENSION_Median_Filter(fin.data(), fout.data(), n, w);
        // The yardstick runs on the float series itself, so both sides start from the same rounded
        // samples.
        EXPECT_EQ(fout, WindowSortMedian(fin, w)) << w;
    }
}

TEST(RunningMedian, InteriorEqualsScipyMedfilt)
{
    const int n = 500;
    const int widths[] = {1, 4, 30};
    zdztest::Arrays in;
    // The oracle receives the half width w, the same number that the filter takes.
    for (int k = 0; k < 3; ++k) zdztest::AddCase(in, k, {{"x", RandomSeries(n, 40 + k)}, {"w", {double(widths[k])}}});
    const zdztest::Arrays ref = zdztest::RunOracle("medfilt", in);
    for (int k = 0; k < 3; ++k) {
        const int w = widths[k];
        std::vector<double> x = in.at("x_" + std::to_string(k)), out(n);
        Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(x.data(), out.data(), n, w);
        const std::vector<double>& y = zdztest::CaseOutput(ref, "y", k);
        // CaseOutput returns an empty vector when the case is absent, so the test must stop here
        // before y is indexed.
        ASSERT_EQ(y.size(), static_cast<std::size_t>(n));
        // scipy's medfilt pads with zeros where this filter cuts the window, so the first and last
        // w samples are left out; for w = 30 the loop covers 30 to 469.
        for (int i = w; i < n - w; ++i) EXPECT_EQ(out[i], y[i]) << w << " " << i;
    }
}

TEST(RunningGaussian, WindowsAndDummies)
{
    // Radius 1 on 1, dummy, 3: the dummy becomes the mean of its neighbours.
    std::vector<double> in = {1, D, 3}, out(3);
    // Sample 0 has only itself as valid data and keeps its value. Samples 0 and 2 lie equally far
    // from the dummy, so their weights are equal and give (1 + 3) / 2 = 2.
    Export_Gaussian_Filter_Double(in.data(), out.data(), 3, 1.0, 1);
    EXPECT_DOUBLE_EQ(out[0], 1.0);
    EXPECT_DOUBLE_EQ(out[1], 2.0);
    EXPECT_DOUBLE_EQ(out[2], 3.0);
    // Radius 0 with sigma 1 reaches offsets -3 ... 3: an impulse spreads over seven samples.
    std::vector<double> impulse(11, 0.0), spread(11);
    impulse[5] = 1.0;
    Export_OneD_Gaussian_Filter_Double_Version(impulse.data(), spread.data(), 11, 1.0, 0);
    // The impulse at 5 reaches samples 2 to 8. Exact zeros at 1 and 9 show that the kernel is cut
    // there; a weight at offset 4 would be small but not zero.
    EXPECT_EQ(spread[1], 0.0);
    EXPECT_GT(spread[2], 0.0);
    EXPECT_EQ(spread[9], 0.0);
    EXPECT_GT(spread[8], 0.0);
    // A negative radius reaches the whole series.
    std::vector<double> whole(11);
    Export_Gaussian_Filter_Double(impulse.data(), whole.data(), 11, 1.0, -1);
    EXPECT_GT(whole[0], 0.0);
    EXPECT_GT(whole[10], 0.0);
    // Sigma 0 gives weights that are not numbers: the input comes back.
    Export_Gaussian_Filter_Double(impulse.data(), whole.data(), 11, 0.0, 2);
    EXPECT_EQ(whole, impulse);
    // A dummy with no valid sample in reach stays.
    std::vector<double> gap = {1, D, D, D, D, 2}, gapOut(6);
    Export_Gaussian_Filter_Double(gap.data(), gapOut.data(), 6, 1.0, 1);
    // Sample 1 is filled from sample 0, yet sample 2 stays a dummy: the filter works from the
    // input, not from values it has just filled.
    EXPECT_EQ(gapOut[2], D);
    EXPECT_EQ(gapOut[1], 1.0);
}

TEST(RunningGaussian, EqualsMaskedWeightedMean)
{
    const int n = 200;
    const std::vector<double> in = SeriesWithDummies(n, 50);
    const double sigma = 2.3;
    const int radius = 5;
    std::vector<double> out(n);
    // The loop below reads in again for the expected values, so the filter must leave its input as
    // it is.
    Export_Gaussian_Filter_Double(const_cast<double*>(in.data()), out.data(), n, sigma, radius);
    std::vector<float> fin(in.begin(), in.end()), fout(n);
    One_Dimensional_Gaussian_Filter(fin.data(), fout.data(), n, static_cast<float>(sigma), radius);
    for (int i = 0; i < n; ++i) {
        double S = 0, W = 0;
        for (int k = -radius; k <= radius; ++k) {
            const int j = i + k;
            // Dummies of both signs are left out here, whereas the running mean counts -1e30 as
            // data.
            if (j < 0 || j >= n || std::fabs(in[j]) >= D) continue;
            // The weight at offset 5 is still exp(-25 / 10.58), about 0.09, so a radius that is
            // off by one would show clearly.
            const double g = std::exp(-k * k / (2 * sigma * sigma));
            S += g * in[j];
            W += g;
        }
        const double expected = W > 0 ? S / W : in[i];
        // The tolerance is relative above 1 and absolute below, so it also suits samples where a
        // dummy is expected.
        EXPECT_NEAR(out[i], expected, 1e-9 * std::max(1.0, std::fabs(expected))) << i;
        // At a remaining dummy the float value differs from the double by about 1.5e22, far beyond
        // the tolerance, so those samples are skipped.
        if (std::fabs(expected) < 1e29) {
            EXPECT_NEAR(fout[i], expected, 1e-4) << i;
        }
    }
}

TEST(RunningFilters, RefusedArgumentsWriteNothing)
{
    std::vector<double> in = RandomSeries(8, 60), out(8, kSentinel);
    Export_OneD_Mean_Filter_Double_Version(in.data(), out.data(), 8, -1);
    EXPECT_EQ(out, std::vector<double>(8, kSentinel));
    // A refusal returns 0 just as a series without dummies does; only the untouched output tells
    // the two apart.
    EXPECT_EQ(Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(in.data(), out.data(), 8, -2), 0);
    EXPECT_EQ(out, std::vector<double>(8, kSentinel));
    // The single-precision forms that the filter tool calls refuse them too.
    std::vector<float> fin(in.begin(), in.end()), fout(8, 2.5f);
    One_Dimensional_Mean_Filter(fin.data(), fout.data(), 8, -1);
    EXPECT_EQ(ONE_DIMENSION_Median_Filter(fin.data(), fout.data(), 8, -3), 0);
    EXPECT_EQ(fout, std::vector<float>(8, 2.5f));
    Export_OneD_Mean_Filter_Double_Version(in.data(), out.data(), 0, 1);
    Export_Gaussian_Filter_Double(in.data(), out.data(), 0, 1.0, 1);
    EXPECT_EQ(out, std::vector<double>(8, kSentinel));
    std::vector<float> grid(6, 1.0f), gridOut(6, 2.5f);
    // A median extent of 0 is refused because extents count the centre and start at 1, while the
    // mean takes half widths, for which 0 is valid.
    TwoD_Median_Filter(grid.data(), gridOut.data(), 2, 3, 0, 1);
    TwoD_Median_Filter(grid.data(), gridOut.data(), 2, 3, 1, -1);
    Two_Dimensional_Mean_Filter(grid.data(), gridOut.data(), 2, 3, -1, 1);
    EXPECT_EQ(gridOut, std::vector<float>(6, 2.5f));
}

TEST(RunningGrids, MedianExtentsCountTheCentre)
{
    std::vector<float> in = {1, 5, 3}, out(3);
    // Extent 2 is half width 1, hence the same result as the one-dimensional median of 1, 5, 3;
    // extent 1 is the sample alone.
    TwoD_Median_Filter(in.data(), out.data(), 1, 3, 1, 2);
    EXPECT_EQ(out, (std::vector<float>{3, 3, 4}));
    TwoD_Median_Filter(in.data(), out.data(), 1, 3, 1, 1);
    EXPECT_EQ(out, in);
    // 3 x 3 blocks (extents 2, 2) on a 4 x 5 grid against sorting each block; the first extent acts on rows.
    const int rows = 4, cols = 5;
    std::vector<double> r = RandomSeries(rows * cols, 70);
    std::vector<float> g(r.begin(), r.end()), o(rows * cols);
    // Extents 2 and 1 span three rows and one column, so the block collected below stays within
    // column j.
    TwoD_Median_Filter(g.data(), o.data(), rows, cols, 2, 1);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            std::vector<float> block;
            // The first and last rows have only two cells in reach, which exercises the even rule.
            for (int a = std::max(0, i - 1); a <= std::min(rows - 1, i + 1); ++a) block.push_back(g[a * cols + j]);
            std::sort(block.begin(), block.end());
            const std::size_t c = block.size();
            const float expected = c % 2 ? block[c / 2] : static_cast<float>((block[c / 2 - 1] + block[c / 2]) * 0.5);
            EXPECT_EQ(o[i * cols + j], expected);
        }
}

TEST(RunningGrids, SeparablePassesRowsThenColumns)
{
    const int rows = 5, cols = 6;
    std::vector<double> r = RandomSeries(rows * cols, 80);
    std::vector<float> g(r.begin(), r.end()), out(rows * cols), temp(rows * cols), expected(rows * cols);
    // Index 7 is row 1, column 1. The mean keeps this dummy through the row pass, so the column
    // pass meets it too, while the Gaussian already fills it from its row.
    g[7] = 1e30f;
    for (int pass = 0; pass < 2; ++pass) {
        // Rows with the first width, then the columns of the result with the second.
        for (int i = 0; i < rows; ++i) {
            if (pass == 0)
                One_Dimensional_Mean_Filter(&g[i * cols], &temp[i * cols], cols, 2);
            else
                One_Dimensional_Gaussian_Filter(&g[i * cols], &temp[i * cols], cols, 1.5f, 2);
        }
        // Columns are not contiguous in the row-major grid, so each is copied out of temp,
        // filtered and written back.
        for (int j = 0; j < cols; ++j) {
            std::vector<float> col(rows), colOut(rows);
            for (int i = 0; i < rows; ++i) col[i] = temp[i * cols + j];
            if (pass == 0)
                One_Dimensional_Mean_Filter(col.data(), colOut.data(), rows, 1);
            else
                One_Dimensional_Gaussian_Filter(col.data(), colOut.data(), rows, 0.8f, 1);
            for (int i = 0; i < rows; ++i) expected[i * cols + j] = colOut[i];
        }
        // The first width smooths along each row, unlike the median grid, whose first extent spans
        // rows. The widths differ, so swapping them would change the result.
        if (pass == 0)
            Two_Dimensional_Mean_Filter(g.data(), out.data(), rows, cols, 2, 1);
        else
            Two_Dimensional_Gaussian_Filter(g.data(), out.data(), rows, cols, 1.5f, 0.8f, 2, 1);
        // Exact equality ties the grid forms to the one-dimensional filters and to the order of
        // rows before columns.
        EXPECT_EQ(out, expected) << pass;
    }
}
