// Local thin-plate splines (method 4): regions, reproduction of planes and data, and the error reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "inter3d.h"
#include "kv/interp/scatter_fit.h"
#include "lotps.h"
#include "scatter_fixture.h"

using namespace scatterfit;

namespace {

struct Data {
    std::vector<float> x, y, f;
    int n() const { return int(x.size()); }
};

Data Random(int n, unsigned seed, float (*fn)(float, float))
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-50.0f, 50.0f);
    Data p;
    for (int i = 0; i < n; ++i) {
        // The comma operator fixes the order of the draws, x before y, so a seed gives the same
        // points on each run with the same library.
        p.x.push_back(d(rng)), p.y.push_back(d(rng));
        p.f.push_back(fn(p.x.back(), p.y.back()));
    }
    return p;
}
float PlaneF(float x, float y)
{
    return 10.0f + 0.3f * x - 0.2f * y;
}
float Bumpy(float x, float y)
{
    return std::sin(0.1f * x) * std::cos(0.07f * y) * 20.0f;
}

// Returns the error code of LOTPS, 0 on success. out must already hold xg.size() * yg.size()
// values. The two work sizes grow with the data: 400 points give 40000 and 52000.
int Grid(const Data& p, const std::vector<float>& xg, const std::vector<float>& yg, std::vector<float>& out)
{
    return LOTPS(p.n(), p.x.data(), p.y.data(), p.f.data(), int(xg.size()), xg.data(), int(yg.size()), yg.data(),
                 100 * p.n(), 12000 + 100 * p.n(), out.data());
}

TEST(ThinPlate, RegionsFromQuantiles)
{
    EXPECT_EQ(1, RegionCount(1));
    EXPECT_EQ(1, RegionCount(10));
    EXPECT_EQ(5, RegionCount(100));
    std::vector<float> c;
    for (int i = 100; i >= 1; --i) c.push_back(float(i));
    // Five regions need seven bounds, both extremes included. The sorted values run from 1 to 100,
    // so the step is 99 / 6 = 16.5 and the second bound 1 + 16.5 = 17.5. The input is descending,
    // so the order of the data must not matter.
    std::vector<float> b(7);
    RegionBounds(c.data(), 100, 5, b.data());
    EXPECT_EQ((std::vector<float>{1, 17.5f, 34, 50.5f, 67, 83.5f, 100}), b);
}

TEST(ThinPlate, ReproducesPlanesAndData)
{
    for (int n : {10, 100, 400}) {
        const Data p = Random(n, unsigned(n), PlaneF);
        std::vector<float> xg, yg;
        // The points lie within 50 of the origin, while the nodes reach 80 along x and 70 along y:
        // the plane must also hold outside the data.
        for (int i = 0; i < 25; ++i) xg.push_back(-80.0f + 160.0f * i / 24), yg.push_back(-70.0f + 140.0f * i / 24);
        std::vector<float> out(625, -7.0f);
        ASSERT_EQ(0, Grid(p, xg, yg, out)) << n;
        for (int j = 0; j < 25; ++j)
            for (int i = 0; i < 25; ++i) EXPECT_NEAR(PlaneF(xg[i], yg[j]), out[j * 25 + i], 1e-5f * 60) << n;
    }
    const Data p = Random(200, 3, Bumpy);
    // Each seventh point becomes a grid of one node exactly on it, so a surface that only smooths
    // the data would fail.
    for (int k = 0; k < p.n(); k += 7) {
        std::vector<float> one(1);
        ASSERT_EQ(0, Grid(p, {p.x[k]}, {p.y[k]}, one));
        EXPECT_NEAR(p.f[k], one[0], 1e-5f * 40) << k;  // the values span 40
    }
}

TEST(ThinPlate, SingularAndZeroWidthRegionsGiveErrorOne)
{
    // Two distinct positions only.
    Data twice{{0, 1, 0, 1, 0}, {0, 1, 0, 1, 0}, {1, 2, 1, 2, 1}};
    // Both failing calls below share this preset, so the one comparison after them shows that
    // neither wrote a node.
    std::vector<float> out(4, -7.0f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Grid(twice, {0, 1}, {0, 1}, out));
    // Most points on one vertical line: regions of zero width (no division by zero).
    Data line;
    for (int i = 0; i < 40; ++i) line.x.push_back(5.0f), line.y.push_back(float(i)), line.f.push_back(float(i));
    // The single point at x = 6 gives the data some width along x, yet nearly all quantiles along
    // x still fall on 5.
    line.x.push_back(6), line.y.push_back(3), line.f.push_back(1);
    EXPECT_EQ(1, Grid(line, {0, 1}, {0, 1}, out));
    // The text is dropped, but the capture has to end here: gtest allows one capture of stderr at
    // a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<float>(4, -7.0f), out);
    // Work arrays too small.
    const Data p = Random(30, 4, PlaneF);
    testing::internal::CaptureStderr();
    // Grid would pass 3000 and 15000 for these 30 points; 10 and 10 bring out the size error, code
    // 4.
    EXPECT_EQ(4, LOTPS(p.n(), p.x.data(), p.y.data(), p.f.data(), 2, out.data(), 2, out.data(), 10, 10, out.data()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                     "LOTPS-WORK ARRAYS IWK AND/OR WK NOT DIMENSIONED LAR  GE ENOUGH"));
}

// Method 4 through the gridding entry point: the data rotated into the grid frame and centred, one START text; a
// failed plane sets status to the error code and leaves the caller's preset and data as they were.
TEST(ThinPlateGridding, MethodFourThroughTheFrontEnd)
{
    EXPECT_EQ((std::vector<std::string>{" Initializing...", " START   1 OUT OF   1 PLANE INTERPOLATIONS"}),
              scatterfit_test::ExpectPlaneOnTurnedGrid(kThinPlateSplines, 300, 21));

    struct Case {
        const char* what;
        std::vector<float> x, y;
    } cases[] = {
        {"two positions", {0, 1, 0, 1, 0}, {0, 1, 0, 1, 0}},
        {"a region of zero width", std::vector<float>(40, 5.0f), {}},
    };
    for (int i = 0; i < 40; ++i) cases[1].y.push_back(float(i));
    // Brings x and y to 41 entries each; n is taken from x alone, so the two must stay equally
    // long.
    cases[1].x.push_back(6.0f), cases[1].y.push_back(3.0f);
    for (Case& c : cases) {
        const int n = int(c.x.size());
        std::vector<float> z(n, 0.0f), v(n);
        for (int i = 0; i < n; ++i) v[i] = float(i % 7);
        // The call gets a writable pointer to v, so a copy is needed to show that the values come
        // back unchanged after a failure.
        const std::vector<float> v0 = v;
        OutputGrid g{-1, 1, -1, 1, 3, 3, 0, 3, 3};
        std::vector<float> out(9, -7.0f);
        float level = 0;
        // A preset that differs from the expected 1 proves that the call itself set the status.
        int status = -99;
        testing::internal::CaptureStderr();
        Interp_2D_3D_no_grad(n, c.x.data(), c.y.data(), z.data(), v.data(), kThinPlateSplines, &g, &level, out.data(),
                             &status, &scatterfit_test::StatusTarget());
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(1, status) << c.what;
        EXPECT_EQ(std::vector<float>(9, -7.0f), out) << c.what;
        EXPECT_EQ(v0, v) << c.what;
        // Reports fall silent after the tenth of a kind in a process, so this check needs fewer
        // than ten earlier ones with the same start.
        EXPECT_NE(std::string::npos, report.find("LOTPS-SINGULAR MATRIX IN LOCAL")) << c.what;
    }
}

// The report counts live for the process: each of these runs in a child process of its own.
TEST(ThinPlateDeathTest, FirstReportOfAProcess)
{
    // The threadsafe style runs the test program afresh for the child. A plain fork would inherit
    // the report counts of tests already run, and the summary would not start at 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message has 73 characters and a line takes 72 after its leading blank, so the final S
    // wraps. The summary keeps the first 20 characters, which end at MATRI.
    EXPECT_EXIT(
        {
            XERROR("LOTPS-SINGULAR MATRIX IN LOCAL; INCREAS  E NPPR OR SPECIFY OWN GRID LINES", 1, 2);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        " FATAL ERROR IN\\.\\.\\.\n LOTPS-SINGULAR MATRIX IN LOCAL; INCREAS  E NPPR OR SPECIFY OWN GRID LINE\n S\n"
        " ERROR NUMBER =         1\n0          ERROR MESSAGE SUMMARY\n"
        " MESSAGE START             NERR     LEVEL     COUNT\n"
        " LOTPS-SINGULAR MATRI         1         2         1\n \n");
}

// The three messages differ only after their 20th character, the full stop, so they share one
// count: five and five make the 10 in the last summary, and the eleventh prints nothing between
// the two marks. Reaching the marks also shows that XERROR returns to its caller at level 2.
TEST(ThinPlateDeathTest, EleventhOccurrenceIsSilentAndSharedStartsCountTogether)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int k = 0; k < 5; ++k) XERROR("SAME TWENTY LETTERS.one", 7, 2);
            for (int k = 0; k < 5; ++k) XERROR("SAME TWENTY LETTERS.two", 7, 2);
            std::fputs("--cut--\n", stderr);
            XERROR("SAME TWENTY LETTERS.three", 7, 2);
            std::fputs("--end--\n", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "         7         2        10\n \n--cut--\n--end--\n");
}

}  // namespace
