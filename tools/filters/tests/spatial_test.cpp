// Distance filters along the line and in the plane, Savitzky-Golay on distance, and decimation.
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

// An uneven line: steps of 0.2 ... 1.8 along a wandering direction, with a few dummies.
void UnevenLine(int n, unsigned seed, std::vector<double>& x, std::vector<double>& y, std::vector<double>& v)
{
    const std::vector<double> step = RandomSeries(n, seed, 0.2, 1.8), turn = RandomSeries(n, seed + 1, -0.4, 0.4);
    v = RandomSeries(n, seed + 2, -5, 5);
    x.assign(n, 0.0);
    y.assign(n, 0.0);
    double heading = 0;
    for (int i = 1; i < n; ++i) {
        heading += turn[i];
        x[i] = x[i - 1] + step[i] * std::cos(heading);
        y[i] = y[i - 1] + step[i] * std::sin(heading);
    }
    for (int i = 3; i < n; i += 17) v[i] = D;
}

using Filter = void (*)(double*, double*, double*, int, double, double*);
using GaussFilter = void (*)(double*, double*, double*, int, double, double, double*);

std::vector<double> Apply(Filter f, std::vector<double> x, std::vector<double> y, std::vector<double> v, double R)
{
    std::vector<double> out(x.size(), kSentinel);
    f(x.data(), y.data(), v.data(), static_cast<int>(x.size()), R, out.data());
    return out;
}
std::vector<double> ApplyG(GaussFilter f, std::vector<double> x, std::vector<double> y, std::vector<double> v,
                           double sigma, double R)
{
    std::vector<double> out(x.size(), kSentinel);
    f(x.data(), y.data(), v.data(), static_cast<int>(x.size()), sigma, R, out.data());
    return out;
}

void ExpectClose(const std::vector<double>& a, const std::vector<double>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-12 * std::max(1.0, std::fabs(b[i]))) << what << " " << i;
}
}  // namespace

TEST(SpatialLine, SmallCases)
{
    const std::vector<double> x = {0, 1, 2, 10}, y(4, 0.0);
    EXPECT_EQ(Apply(Export_Mean_Filter_Spatial_Distance, x, y, {1, 2, 3, 4}, 1.0),
              (std::vector<double>{1.5, 2, 2.5, 4}));
    EXPECT_EQ(Apply(Export_Mean_Filter_Spatial_Distance, x, y, {1, D, 3, 4}, 1.0), (std::vector<double>{1, 2, 3, 4}));
    const std::vector<double> g = ApplyG(Export_Gaussian_Filter_Spatial_Distance, x, y, {1, D, 3, 4}, 1.0, 1.0);
    EXPECT_EQ(g[1], D);  // a dummy is never filled along the line
    EXPECT_EQ(g[3], 4.0);
    // Two samples at one position take part as their mean.
    const std::vector<double> xc = {0, 0, 5}, yc(3, 0.0);
    EXPECT_EQ(Apply(Export_One_Dimensinal_Median_Filter_Spatial_Distance, xc, yc, {2, 4, 9}, 1.0),
              (std::vector<double>{3, 3, 9}));
    // An even count: the mean of the two middle values.
    EXPECT_EQ(Apply(Export_One_Dimensinal_Median_Filter_Spatial_Distance, {0, 1, 2, 3}, std::vector<double>(4, 0.0),
                    {1, 10, 2, 7}, 1.0)[1],
              2.0);  // window 1, 10, 2 -> 2; and sample 0: 1, 10 -> 5.5
    // A negative radius reaches no other sample.
    EXPECT_EQ(Apply(Export_Mean_Filter_Spatial_Distance, x, y, {1, 2, 3, 4}, -1.0), (std::vector<double>{1, 2, 3, 4}));
    // n = 0 writes nothing.
    std::vector<double> none(2, kSentinel);
    Export_Mean_Filter_Spatial_Distance(nullptr, nullptr, nullptr, 0, 1.0, none.data());
    Export_2D_Gaussian_Filter_Spatial_Distance(nullptr, nullptr, nullptr, 0, 1.0, 1.0, none.data());
    EXPECT_EQ(none, std::vector<double>(2, kSentinel));
}

TEST(SpatialLine, MergeWritesIntoTheCallersValues)
{
    std::vector<double> x = {0, 0, 1}, y = {0, 0, 0}, v = {2, 4, 7}, out(3);
    Export_One_Dimensinal_Median_Filter_Spatial_Distance(x.data(), y.data(), v.data(), 3, 0.5, out.data());
    EXPECT_EQ(v, (std::vector<double>{3, 3, 7}));
    std::vector<double> w = {2, 4, 7};
    Export_Mean_Filter_Spatial_Distance(x.data(), y.data(), w.data(), 3, 0.5, out.data());
    EXPECT_EQ(w, (std::vector<double>{2, 4, 7}));  // the mean does not merge
}

TEST(SpatialLine, AutomaticSigmaAndRadius)
{
    // Points 1 apart: sigma 3, R 10. A sample 10 away still counts, one 11 away not.
    const int n = 25;
    std::vector<double> x(n), y(n, 0.0), v(n, 0.0);
    for (int i = 0; i < n; ++i) x[i] = i;
    v[0] = 1.0;
    const std::vector<double> out = ApplyG(Export_Auto_Sigma_Radius_Gaussian_Filter_Spatial_Distance, x, y, v, 123, 0);
    const std::vector<double> manual = ApplyG(Export_Gaussian_Filter_Spatial_Distance, x, y, v, 3.0, 10.0);
    EXPECT_EQ(out, manual);
    EXPECT_GT(out[10], 0.0);
    EXPECT_EQ(out[11], 0.0);
    EXPECT_EQ(ApplyG(Export_Gaussian_Filter_Spatial_Distance, x, y, v, -1.0, 0.5), manual);
}

TEST(SpatialPeer, EqualDenseNumpyReferences)
{
    std::vector<double> x, y, v;
    UnevenLine(300, 7, x, y, v);
    const double R = 2.7, sigma = 1.3;
    const zdztest::Arrays ref = zdztest::RunOracle("spatial",
                                                   {{"x", x}, {"y", y}, {"v", v}, {"R", {R}}, {"sigma", {sigma}}});
    ASSERT_EQ(ref.count("line_mean"), 1u);
    ExpectClose(Apply(Export_Mean_Filter_Spatial_Distance, x, y, v, R), ref.at("line_mean"), "line mean");
    ExpectClose(Apply(Export_One_Dimensinal_Median_Filter_Spatial_Distance, x, y, v, R), ref.at("line_median"),
                "line median");
    ExpectClose(ApplyG(Export_Gaussian_Filter_Spatial_Distance, x, y, v, sigma, R), ref.at("line_gauss"), "line gauss");
    ExpectClose(Apply(Export_Two_Dimensinal_Mean_Filter_Spatial_Distance, x, y, v, R), ref.at("plane_mean"),
                "plane mean");
    ExpectClose(Apply(Export_Two_Dimensinal_Median_Filter_Spatial_Distance, x, y, v, R), ref.at("plane_median"),
                "plane median");
    ExpectClose(ApplyG(Export_2D_Gaussian_Filter_Spatial_Distance, x, y, v, sigma, R), ref.at("plane_gauss"),
                "plane gauss");
}

TEST(SpatialPlane, BoundariesAndDummies)
{
    // The radius is inclusive; a point exactly R away counts.
    const std::vector<double> x = {0, 3, 0, 10}, y = {0, 4, -5.0000001, 10};
    EXPECT_EQ(Apply(Export_Two_Dimensinal_Mean_Filter_Spatial_Distance, x, y, {1, 3, 100, 7}, 5.0),
              (std::vector<double>{2, 2, 100, 7}));
    // A dummy with valid neighbours is filled in the plane, unless their weight is negligible.
    const std::vector<double> g = ApplyG(Export_2D_Gaussian_Filter_Spatial_Distance, {0, 1, 30}, {0, 0, 0}, {D, 4, 6},
                                         1.0, 2.0);
    EXPECT_EQ(g[0], 4.0);
    const std::vector<double> far = ApplyG(Export_2D_Gaussian_Filter_Spatial_Distance, {0, 8}, {0, 0}, {D, 4}, 1.0,
                                           8.0);
    EXPECT_EQ(far[0], D);  // exp(-32) is below 1e-10
    // Points whose coordinates are not finite reach nobody but themselves.
    const double inf = INFINITY;
    EXPECT_EQ(Apply(Export_Two_Dimensinal_Mean_Filter_Spatial_Distance, {0, inf, 1}, {0, 0, 0}, {1, 5, 3}, 2.0),
              (std::vector<double>{2, 5, 2}));
}

TEST(SavitzkyDistance, ReproducesPolynomialsAndCollapsesRuns)
{
    const int n = 12;
    std::vector<double> x(n), y(n, 0.0), v(n), out(n, kSentinel);
    for (int i = 0; i < n; ++i) {
        x[i] = i;
        v[i] = 2 * i * i - 3 * i + 1;
    }
    std::vector<double> w = v;
    Export_Savitzky_Filter_Spatial_Ondistance(x.data(), y.data(), w.data(), n, 2, 2, 2, out.data());
    EXPECT_EQ(w, v);  // the count form leaves the values alone
    for (int i = 2; i < n - 2; ++i) EXPECT_NEAR(out[i], v[i], 1e-9) << i;
    // At the first sample the order drops to 1: the line fitted through the first three points.
    const double slope = (v[2] - v[0]) / 2.0, mean = (v[0] + v[1] + v[2]) / 3.0;
    EXPECT_NEAR(out[0], mean - slope, 1e-9);
    // Order 0: the mean of the window.
    Export_Savitzky_Filter_Spatial_Ondistance(x.data(), y.data(), w.data(), n, 1, 1, 0, out.data());
    EXPECT_NEAR(out[5], (v[4] + v[5] + v[6]) / 3, 1e-9);
    // Two points at one position become their mean and share one result; a run closer than 1e-6 takes the
    // first point's result.
    std::vector<double> xc = {0, 1, 1, 2, 3, 3.0000001, 4}, yc(7, 0.0), vc = {0, 2, 4, 6, 9, 100, 12}, oc(7);
    Export_Savitzky_Filter_Spatial_Ondistance(xc.data(), yc.data(), vc.data(), 7, 1, 1, 1, oc.data());
    EXPECT_EQ(oc[1], oc[2]);
    EXPECT_EQ(oc[4], oc[5]);
    EXPECT_NEAR(oc[1], 3.0, 1e-9);
}

TEST(SavitzkyDistance, RadiusFormAndDummyCentres)
{
    std::vector<double> x = {0, 1, 2, 3, 4}, y(5, 0.0), v = {1, D, 3, 4, 5}, out(5, kSentinel);
    Export_Savitzky_Filter_Spatial_Ondistance_Spatial_Radius(x.data(), y.data(), v.data(), 5, 1.5, 1, out.data());
    EXPECT_EQ(out[1], D);  // a dummy keeps its value
    EXPECT_NEAR(out[3], 4.0, 1e-9);
    // A dummy at the very start (nothing taken before it) keeps its value and reads nothing outside the lists.
    for (double dummy : {D, -D}) {
        std::vector<double> vs = {dummy, 2, 3, 4, 5}, os(5, kSentinel);
        Export_Savitzky_Filter_Spatial_Ondistance_Spatial_Radius(x.data(), y.data(), vs.data(), 5, 2.0, 2, os.data());
        EXPECT_EQ(os[0], dummy);
        std::vector<double> vc = {dummy, 2, 3, 4, 5}, oc(5, kSentinel);
        Export_Savitzky_Filter_Spatial_Ondistance(x.data(), y.data(), vc.data(), 5, 0, 2, 1, oc.data());
        EXPECT_NEAR(oc[2], 3.0, 1e-9);
    }
    // The radius form works in the caller's values.
    std::vector<double> xm = {0, 0, 1}, ym(3, 0.0), vm = {2, 4, 6}, om(3);
    Export_Savitzky_Filter_Spatial_Ondistance_Spatial_Radius(xm.data(), ym.data(), vm.data(), 3, 1.0, 1, om.data());
    EXPECT_EQ(vm[0], 3.0);
}

TEST(Decimation, PositionsAndValues)
{
    std::vector<double> x = {0, 1, 2, 3}, y(4, 0.0), v = {0, 1, 2, 3};
    std::vector<double> ov(8, kSentinel), ox(8, kSentinel), oy(8, kSentinel);
    int count = -1;
    Export_Mean_Filter_Spatial_Decimation(x.data(), y.data(), v.data(), 4, 0.5, 0.5, ov.data(), ox.data(), oy.data(),
                                          &count);
    ASSERT_EQ(count, 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(ox[k], 0.5 * k);
        EXPECT_EQ(oy[k], 0.0);
        EXPECT_DOUBLE_EQ(ov[k], 0.5 * k);
    }
    Export_Mean_Filter_Spatial_Decimation(x.data(), y.data(), v.data(), 4, 1.0, 0.5, ov.data(), ox.data(), oy.data(),
                                          &count);
    EXPECT_EQ(count, 3);
    // Median of 1, 2, 10, 20 is 6; a window of dummies gives 1e30 at the interpolated position.
    std::vector<double> xm = {0, 1, 2, 3, 10}, ym(5, 0.0), vm = {1, 2, 10, 20, 0};
    Export_Median_Filter_Spatial_Decimation(xm.data(), ym.data(), vm.data(), 5, 1.5, 1.5, ov.data(), ox.data(),
                                            oy.data(), &count);
    EXPECT_EQ(ov[1], 6.0);
    std::vector<double> vd = {1, D, D, D, 5};
    Export_Gaussian_Filter_Spatial_Decimation(xm.data(), ym.data(), vd.data(), 5, 2.0, 0.5, 1.0, ov.data(), ox.data(),
                                              oy.data(), &count);
    EXPECT_EQ(ov[1], D);
    EXPECT_EQ(ox[1], 2.0);
    // All points at one place: nothing.
    std::vector<double> same(3, 4.0), sv = {1, 2, 3};
    Export_Mean_Filter_Spatial_Decimation(same.data(), same.data(), sv.data(), 3, 1.0, 1.0, ov.data(), ox.data(),
                                          oy.data(), &count);
    EXPECT_EQ(count, 0);
}

TEST(Decimation, SavitzkyFormFitsAndSkips)
{
    // Values on a parabola of the distance: every output lies on it.
    const int n = 30;
    std::vector<double> x(n), y(n, 0.0), v(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i * 0.7;
        v[i] = 0.3 * x[i] * x[i] - x[i] + 2;
    }
    std::vector<double> ov(40), ox(40), oy(40);
    int count = 0;
    Export_Savitzky_Filter_Spatial_Decimation(x.data(), y.data(), v.data(), n, 1.0, 1.5, 2, ov.data(), ox.data(),
                                              oy.data(), &count);
    ASSERT_GT(count, 10);
    for (int k = 0; k < count; ++k) EXPECT_NEAR(ov[k], 0.3 * ox[k] * ox[k] - ox[k] + 2, 1e-8) << k;
    // A window of two samples: the line through them. A window without data is skipped.
    std::vector<double> x2 = {0, 1, 5, 6}, y2(4, 0.0), v2 = {1, 3, D, 7};
    Export_Savitzky_Filter_Spatial_Decimation(x2.data(), y2.data(), v2.data(), 4, 0.5, 1.0, 2, ov.data(), ox.data(),
                                              oy.data(), &count);
    EXPECT_NEAR(ov[1], 2.0, 1e-9);  // position 0.5
    for (int k = 0; k < count; ++k) EXPECT_FALSE(ox[k] > 3.9 && ox[k] < 4.1);  // only the dummy within reach of 4
}

TEST(Decimation, StepsThatDoNotAdvanceAreRefused)
{
    std::vector<double> x = {0, 1, 2}, y(3, 0.0), v = {1, 2, 3};
    // The output arrays hold one entry: an endless loop or a read before the arrays would be caught.
    for (double step : {0.0, -1.0, std::nan("")}) {
        double ov = kSentinel, ox = kSentinel, oy = kSentinel;
        int count = -1;
        Export_Mean_Filter_Spatial_Decimation(x.data(), y.data(), v.data(), 3, step, 1.0, &ov, &ox, &oy, &count);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(ov, kSentinel);
        Export_Savitzky_Filter_Spatial_Decimation(x.data(), y.data(), v.data(), 3, step, 1.0, 1, &ov, &ox, &oy, &count);
        EXPECT_EQ(count, 0);
    }
    // A step too small to move a far position on stops instead of looping.
    std::vector<double> xf = {0, 1e17}, yf(2, 0.0), vf = {1, 2}, ov(64), ox(64), oy(64);
    int count = -1;
    Export_Mean_Filter_Spatial_Decimation(xf.data(), yf.data(), vf.data(), 2, 1e16, 1.0, ov.data(), ox.data(),
                                          oy.data(), &count);
    EXPECT_EQ(count, 10);
}
