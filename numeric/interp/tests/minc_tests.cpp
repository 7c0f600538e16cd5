// Minimum-curvature gridding (method 5) through the exported front end, and its core on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kv/interp/scatter_fit.h"
#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"
#include "minc.h"

namespace {
struct Data {
    std::vector<float> x, y, z, v;
    void Add(float px, float py, float value)
    {
        x.push_back(px), y.push_back(py), z.push_back(0.0f), v.push_back(value);
    }
    int n() const { return int(x.size()); }
};

float Plane(float x, float y)
{
    return 3.0f + 0.5f * x - 0.25f * y;
}

// Uniform random points in [lo, hi]^2 with values of f.
template <class F>
Data Scatter(int n, float lo, float hi, F f, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    Data out;
    for (int k = 0; k < n; ++k) {
        const float x = d(rng), y = d(rng);
        out.Add(x, y, f(x, y));
    }
    return out;
}

// Nodes at 0, 1, ..., nU - 1 (and likewise along V) in an unturned frame about the origin.
OutputGrid UnitGrid(int nU, int nV, float cell = 1.0f)
{
    return OutputGrid{0.0f, cell * float(nU - 1), 0.0f, cell * float(nV - 1), 0.0f, 0.0f, 0.0f, nU, nV};
}

struct Gridded {
    std::vector<float> out;
    int status = -7;
    int iterations = -1;
    float tolerance;
};

Gridded Grid(Data& d, OutputGrid g, float tolerance, int maxIterations, int method = kMinimumCurvature,
             HWND window = nullptr)
{
    Gridded r;
    r.out.assign(std::size_t(g.nU) * std::size_t(g.nV), -99.0f);
    r.tolerance = tolerance;
    float level = 0.0f;
    Interp_2D_3D_MinCurv_no_grad(d.n(), d.x.data(), d.y.data(), d.z.data(), d.v.data(), method, &g, &level,
                                 r.out.data(), &r.status, r.tolerance, maxIterations, r.iterations, window);
    return r;
}

float MaxPlaneError(const Gridded& r, const OutputGrid& g, float cell = 1.0f)
{
    float worst = 0.0f;
    for (int j = 0; j < g.nV; ++j)
        for (int i = 0; i < g.nU; ++i)
            worst = std::max(worst, std::fabs(r.out[std::size_t(i + j * g.nU)] - Plane(cell * i, cell * j)));
    return worst;
}
}  // namespace

// A plane is a solution of every equation (free edges and off-node constraints): data from a plane at least two
// cells inside the border give the plane at every node, whether the first step is 4 (21 x 21) or 1 (22 x 22).
TEST(MinCurv, PlaneDataGiveThePlaneEverywhere)
{
    for (int size : {21, 22}) {
        Data d = Scatter(150, 2.2f, float(size) - 3.2f, Plane);
        const OutputGrid g = UnitGrid(size, size);
        const Gridded r = Grid(d, g, 1e-7f, 8000);
        EXPECT_EQ(r.status, -7) << "method 5 leaves the status alone";
        EXPECT_LT(MaxPlaneError(r, g), 2e-3f) << size;
        EXPECT_GT(r.iterations, 1);
    }
}

// More than 9999 data points: the ties keep their point and quadrant whatever the count. A point within a
// hundredth of a cell of a node holds the node at its own value, which departs from the plane by at most the
// plane's change over that hundredth (0.5 + 0.25 per cell here).
TEST(MinCurv, ManyPointsTieWithoutALimit)
{
    Data d = Scatter(12000, 2.1f, 37.9f, Plane, 11);
    const OutputGrid g = UnitGrid(41, 41);
    const Gridded r = Grid(d, g, 1e-5f, 5000);
    EXPECT_LT(r.iterations, 5000);
    EXPECT_LT(MaxPlaneError(r, g), 0.0075f);
}

// Data in one corner only: first-stage nodes far from every point take the data found by a doubled radius, and
// the gridding runs to the end: the data are honoured and the far nodes carry a finite continuation.
TEST(MinCurv, NodesWithoutDataWithinTheRadiusStillGetASurface)
{
    Data d = Scatter(60, 2.0f, 9.0f, Plane, 3);
    const OutputGrid g = UnitGrid(41, 41);
    const Gridded r = Grid(d, g, 1e-6f, 3000);
    EXPECT_EQ(r.iterations > 1, true);
    for (float f : r.out) ASSERT_TRUE(std::isfinite(f) && std::fabs(f) < 100.0f);
    for (int j = 3; j <= 8; ++j)
        for (int i = 3; i <= 8; ++i) EXPECT_NEAR(r.out[std::size_t(i + 41 * j)], Plane(float(i), float(j)), 0.02f);
}

// Constant data: every node takes the constant and each relaxation stops at once (a sweep without change).
TEST(MinCurv, ConstantData)
{
    Data d = Scatter(40, 2.0f, 18.0f, [](float, float) { return 12.5f; });
    const OutputGrid g = UnitGrid(21, 21);
    const Gridded r = Grid(d, g, 0.001f, 50);
    for (float f : r.out) EXPECT_NEAR(f, 12.5f, 1e-5f);
    EXPECT_LE(r.iterations, 2);
}

// A point within a hundredth of a cell of an interior node holds that node at its value; points farther off
// enter their node's equation through their position. On cells of 100 (where a hundredth of a cell is 1 in
// coordinate units) plane data two cells inside still give the plane at every node, whatever the unit of the
// coordinates.
TEST(MinCurv, DataNearNodesHoldThem)
{
    for (float cell : {1.0f, 100.0f, 5500.0f}) {
        Data d;
        for (int j = 2; j <= 18; ++j)
            for (int i = 2; i <= 18; ++i) {
                const float fi = i + 0.3f * std::sin(float(i + 3 * j)), fj = j + 0.3f * std::cos(float(2 * i + j));
                d.Add(cell * fi, cell * fj, Plane(fi, fj));
            }
        const OutputGrid g = UnitGrid(21, 21, cell);
        const Gridded r = Grid(d, g, 1e-7f, 8000);
        float worst = 0.0f;
        for (int k = 0; k < 21 * 21; ++k)
            worst = std::max(worst, std::fabs(r.out[std::size_t(k)] - Plane(k % 21, k / 21)));
        EXPECT_LT(worst, 5e-3f) << cell;

        d.Add(cell * 10.004f, cell * 9.995f, 77.0f);  // within a hundredth of a cell of node (10, 10)
        const Gridded held = Grid(d, g, 1e-6f, 100);
        EXPECT_EQ(held.out[std::size_t(10 + 21 * 10)], 77.0f) << cell;
    }
}

// The controls: a tolerance of 0 comes back as 0.0001; a sweep limit of 1 still gives two sweeps.
TEST(MinCurv, Controls)
{
    Data d = Scatter(80, 2.0f, 18.0f, [](float x, float y) { return std::sin(x) * std::cos(y); });
    const OutputGrid g = UnitGrid(21, 21);
    Gridded r = Grid(d, g, 0.0f, 5);
    EXPECT_FLOAT_EQ(r.tolerance, 0.0001f);
    EXPECT_EQ(r.iterations, 5);
    r = Grid(d, g, 1e-9f, 1);
    EXPECT_EQ(r.iterations, 2);
}

// Grids the equations cannot cover, and a zero cell size, are refused with status 13 and out as it was.
TEST(MinCurv, GridsTooSmallOrWithoutCellsAreRefused)
{
    Data d = Scatter(30, 0.0f, 3.0f, Plane);
    const OutputGrid cases[] = {
        UnitGrid(3, 30),
        UnitGrid(30, 3),
        UnitGrid(1, 8),
        OutputGrid{0, 0, 0, 10, 0, 0, 0, 8, 8},  // zero cell along U
        OutputGrid{0, 10, 5, 5, 0, 0, 0, 8, 8},  // zero cell along V
        OutputGrid{10, 0, 0, 10, 0, 0, 0, 8, 8},  // decreasing node coordinates
    };
    for (const OutputGrid& g : cases) {
        const Gridded r = Grid(d, g, 0.01f, 10);
        EXPECT_EQ(r.status, scatterfit::kMincGridTooSmall) << g.nU << "x" << g.nV << " " << g.uMax;
        for (float f : r.out) ASSERT_EQ(f, -99.0f);
    }
}

// The first step is 4 only when both node counts are at least 18 and one more than a multiple of 4; the
// relaxations then run at steps 4, 2, 2, 1, 1 (tied, smoothing, tied, smoothing, tied), else once at step 1.
TEST(MinCurv, FirstStepAndRelaxations)
{
    struct Case {
        int nU, nV;
        std::vector<int> steps;
    };
    const std::vector<int> coarse = {4, 2, 2, 1, 1}, fine = {1};
    const Case cases[] = {{21, 21, coarse}, {21, 101, coarse}, {20, 21, fine},
                          {21, 17, fine},   {18, 21, fine},    {25, 29, coarse}};
    for (const Case& c : cases) {
        Data d = Scatter(120, 2.0f, 14.0f, Plane, 13);
        const Gridded r = Grid(d, UnitGrid(c.nU, c.nV), 1e-4f, 200);
        EXPECT_EQ(scatterfit::LastMincTimings().relaxationSteps, c.steps) << c.nU << "x" << c.nV;
        EXPECT_GE(r.iterations, 1);
    }
}

// The start radius is half the x extent, or half the y extent when the whole y extent exceeds that half.
TEST(MinCurv, StartRadius)
{
    struct Case {
        int nU, nV;
        float radius;
    };
    for (const Case& c : {Case{101, 11, 50.0f}, Case{101, 61, 30.0f}, Case{101, 50, 50.0f}, Case{21, 101, 50.0f}}) {
        Data d = Scatter(60, 1.0f, 9.0f, Plane, 2);
        Grid(d, UnitGrid(c.nU, c.nV), 1e-3f, 20);
        EXPECT_EQ(scatterfit::LastMincTimings().radius, c.radius) << c.nU << "x" << c.nV;
    }
}

// The texts: one START text for the plane, then progress reports that end at 100.
TEST(MinCurv, Texts)
{
    // The library keeps the window registered after the call: the target outlives the test.
    static kvtest::RecordingTarget rec;
    rec.TextParams(UM_TEXT, false, true);
    Data d = Scatter(40, 2.0f, 18.0f, Plane);
    Grid(d, UnitGrid(21, 21), 0.001f, 30, kMinimumCurvature, &rec);
    std::vector<std::string> texts;
    for (const auto& m : rec.Messages(UM_TEXT)) texts.push_back(m.lText.substr(0, m.lText.find_last_not_of(' ') + 1));
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], " Initializing...");
    EXPECT_EQ(texts[1], " START   1 OUT OF   1 PLANE INTERPOLATIONS");
    EXPECT_EQ(texts.back(), " % completed100.");
}

// The core on its own: the start surface computed on several threads, or four nodes at a time, is the same, bit
// for bit, as one node at a time on one thread. The cases reach every path of the four-node search: groups of four
// nodes whose bins differ (searched one by one), rows whose node count is not a multiple of four, exact hits on
// nodes, nodes with no data within the radius (the widened search), a point whose position is not a number, and long
// survey lines that put thousands of points into each sum.
TEST(MinCurvCore, ThreadsGiveTheSameSurface)
{
    struct Case {
        const char* name;
        int nodes;  // nodes per axis at step 1 (first step 4)
        float R;
        bool widened;  // some node has no data within R
        std::vector<float> pts;  // x, y, value
    };
    std::vector<Case> cases;
    {
        Data d = Scatter(500, 0.0f, 64.0f, [](float x, float y) { return std::sin(x / 5) + y / 10; });
        Case c{"spread, exact hits", 65, 32.0f, false, {}};
        for (int k = 0; k < d.n(); ++k) c.pts.insert(c.pts.end(), {d.x[k], d.y[k], d.v[k]});
        for (float p : {0.0f, 8.0f, 32.0f}) c.pts.insert(c.pts.end(), {p, p, 5.0f});
        c.pts.insert(c.pts.end(), {NAN, 20.0f, 3.0f});  // a position that is not a number is within no radius
        cases.push_back(c);
    }
    {
        Data d = Scatter(90, 0.0f, 9.0f, Plane, 5);
        Case c{"one corner, widened search", 69, 8.0f, true, {}};
        for (int k = 0; k < d.n(); ++k) c.pts.insert(c.pts.end(), {d.x[k], d.y[k], d.v[k]});
        cases.push_back(c);
    }
    {
        Case c{"survey lines", 81, 40.0f, false, {}};
        std::mt19937 rng(17);
        std::normal_distribution<float> jitter(0.0f, 0.3f);
        for (int line = 0; line < 16; ++line)
            for (int k = 0; k < 2000; ++k) {
                const float x = 2.5f + 5.0f * line + jitter(rng), y = 80.0f * (k + 0.5f) / 2000.0f;
                c.pts.insert(c.pts.end(), {x, y, std::sin(x / 7) * std::cos(y / 11)});
            }
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        auto once = [&](int threads) {
            const int nx = c.nodes, ny = c.nodes;
            std::vector<float> Z(std::size_t(nx) * ny, 0.0f);
            std::vector<int> T(std::size_t(nx) * ny, 0);
            float xmax = float(nx - 1), ymax = float(ny - 1);
            int K = 4, status = -1, iterations = 0;
            EXPECT_EQ(scatterfit::minc_grid(c.pts.data(), int(c.pts.size() / 3), nx, ny, Z.data(), T.data(), c.R, 0.0f,
                                            xmax, 0.0f, ymax, K, 1.0f, 1.0f, status, 1e-4f, iterations, 100, threads),
                      0);
            EXPECT_EQ(K, 1);
            EXPECT_EQ(status, c.widened ? 1 : 0) << c.name;
            return Z;
        };
        const std::vector<float> a = once(1), b = once(4);
        scatterfit::MincVectorSearch(false);
        const std::vector<float> c1 = once(1);
        scatterfit::MincVectorSearch(true);
        ASSERT_EQ(a.size(), c1.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            ASSERT_TRUE(std::isfinite(a[k])) << c.name << " " << k;
            ASSERT_EQ(std::memcmp(&a[k], &b[k], sizeof(float)), 0) << c.name << " " << k;
            ASSERT_EQ(std::memcmp(&a[k], &c1[k], sizeof(float)), 0) << c.name << " " << k;
        }
    }
}

namespace {
// The first stage's start value as written out plainly: the points binned by repeated scans of the input, one
// column after another, each row's points swapped to the front of what is left of the column; a node scans the
// runs of its 5 x 5 bins in order, a point within EPS ends the scan, else the inverse-distance mean of the points
// within R in scan order. A point that joins no column (a position that is not a number, or rounding below XMAX)
// joins the last one; with no data within R the radius doubles over every bin it reaches.
struct PlainStart {
    float XMIN, XMAX, YMIN, YMAX, R, EPS, BX, BY;
    int NBX, NBY;
    std::vector<float> xs, ys, vs;
    std::vector<int> first;  // (ix - 1) * NBY + iy - 1, then n

    PlainStart(const std::vector<float>& pts, float xmin, float xmax, float ymin, float ymax, float r)
        : XMIN(xmin), XMAX(xmax), YMIN(ymin), YMAX(ymax), R(r)
    {
        EPS = 0.0001f * (XMAX - XMIN);
        NBX = std::max(1, int((XMAX - XMIN) * 4.0f / (2.0f * R) + 0.0001f));
        NBY = std::max(1, int((YMAX - YMIN) * 4.0f / (2.0f * R) + 0.0001f));
        BX = (XMAX - XMIN) / float(NBX), BY = (YMAX - YMIN) / float(NBY);
        const int n = int(pts.size() / 3);
        auto index = [](float q) {
            return std::isnan(q) ? -1000 : int(std::clamp(q, -1e6f, 1e6f));
        };
        std::vector<bool> placed(std::size_t(n), false);
        for (int ix = 1; ix <= NBX; ++ix) {
            const int F0 = int(xs.size());
            for (int k = 0; k < n; ++k) {
                const float x = pts[3 * std::size_t(k)];
                const bool joins = index((x - XMIN) / BX) == ix - 1 || (ix == 1 && x <= XMIN) || ix == NBX;
                if (!joins || placed[std::size_t(k)]) continue;
                placed[std::size_t(k)] = true;
                xs.push_back(x), ys.push_back(pts[3 * std::size_t(k) + 1]), vs.push_back(pts[3 * std::size_t(k) + 2]);
            }
            int F = F0;
            const int L = int(xs.size());
            for (int iy = 1; iy <= NBY; ++iy) {
                first.push_back(F);
                for (int s = F; s < L; ++s) {
                    const float y = ys[std::size_t(s)];
                    if (!(index((y - YMIN) / BY) == iy - 1 || (iy == 1 && y <= YMIN) || (iy == NBY && y >= YMAX)))
                        continue;
                    std::swap(xs[std::size_t(s)], xs[std::size_t(F)]);
                    std::swap(ys[std::size_t(s)], ys[std::size_t(F)]);
                    std::swap(vs[std::size_t(s)], vs[std::size_t(F)]);
                    ++F;
                }
            }
        }
        first.push_back(int(xs.size()));
    }
    // found: 2 exact hit, 1 mean, 0 none within R (the value then from the doubled radius). bound: the rounding
    // a float sum of these terms may show in another order.
    float Value(float xn, float yn, int& found, float& bound) const
    {
        int ix1 = int((xn - R - XMIN) / BX) + 1, iy1 = int((yn - R - YMIN) / BY) + 1;
        found = 0;
        const float v = Scan(xn, yn, R, ix1, ix1 + 4, iy1, iy1 + 4, found, bound);
        if (found) return v;
        for (float r = 2 * R;; r *= 2) {
            int f = 0;
            const float w = Scan(xn, yn, r, int((xn - r - XMIN) / BX) + 1, int((xn + r - XMIN) / BX) + 1,
                                 int((yn - r - YMIN) / BY) + 1, int((yn + r - YMIN) / BY) + 1, f, bound);
            if (f) return w;
        }
    }
    float Scan(float xn, float yn, float r, int ix1, int ix2, int iy1, int iy2, int& found, float& bound) const
    {
        ix1 = std::clamp(ix1, 1, NBX), ix2 = std::clamp(ix2, 1, NBX), iy1 = std::clamp(iy1, 1, NBY),
        iy2 = std::clamp(iy2, 1, NBY);
        float sum = 0, wsum = 0, absSum = 0;
        int count = 0;
        for (int ix = ix1; ix <= ix2; ++ix)
            for (int k = first[std::size_t((ix - 1) * NBY + iy1 - 1)]; k < first[std::size_t((ix - 1) * NBY + iy2)];
                 ++k) {
                const float dx = xs[std::size_t(k)] - xn, dy = ys[std::size_t(k)] - yn, d2 = dx * dx + dy * dy;
                if (!(d2 < r * r)) continue;
                if (d2 < EPS) {
                    found = 2;
                    return vs[std::size_t(k)];
                }
                const float d = std::sqrt(d2), w = (r - d) * (r - d) / d2;
                sum += w * vs[std::size_t(k)], wsum += w, absSum += std::fabs(w * vs[std::size_t(k)]), ++count;
            }
        found = count ? 1 : 0;
        bound = 8.0f * float(count + 8) * 6e-8f * absSum / wsum;
        return count ? sum / wsum : 0.0f;
    }
};
}  // namespace

// The start surface against the plain evaluation above on a few hundred positions: exact hits (two hits on one
// node in different bins and in one bin), positions with no data within R, points on bin borders and outside the
// grid, positions that are not numbers. Hits and doubled radii give the same value bit for bit, means the same
// within the rounding of their sums, whether the lanes run eight per instruction or one at a time.
TEST(MinCurvCore, StartValuesAgreeWithThePlainEvaluation)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> pos(-3.0f, 67.0f), val(-50.0f, 50.0f);
    std::vector<float> pts;
    for (int k = 0; k < 700; ++k) pts.insert(pts.end(), {pos(rng), pos(rng), val(rng)});
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; j += 2) pts.insert(pts.end(), {8.0f * i, 8.0f * j + 1.0f, val(rng)});  // on x borders
    pts.insert(pts.end(), {15.99f, 24.0f, 1.0f, 16.01f, 24.0f, 2.0f});  // two hits on (16, 24), across a border
    pts.insert(pts.end(), {20.01f, 36.0f, 3.0f, 19.99f, 36.0f, 4.0f});  // two hits on (20, 36), one bin
    pts.insert(pts.end(), {NAN, 30.0f, 99.0f, 30.0f, NAN, 99.0f, NAN, NAN, 99.0f});
    pts.insert(pts.end(), {-20.0f, 30.0f, 7.0f, 90.0f, 10.0f, -7.0f});  // well outside the grid

    const float xmin = 0, xmax = 64, ymin = 0, ymax = 64, R = 16;
    const PlainStart plain(pts, xmin, xmax, ymin, ymax, R);
    std::vector<float> xn, yn;
    for (int k = 0; k < 300; ++k) xn.push_back(pos(rng)), yn.push_back(pos(rng));
    for (int k = 0; k < 60; ++k) xn.push_back(pts[3 * std::size_t(k)]), yn.push_back(pts[3 * std::size_t(k) + 1]);
    for (float x : {16.0f, 20.0f, 24.0f, 32.0f, 0.0f, 64.0f}) xn.push_back(x), yn.push_back(x == 16.0f ? 24.0f : 36.0f);
    for (float far : {-45.0f, -60.0f, 110.0f}) xn.push_back(far), yn.push_back(-far);  // no data within R
    // Just inside and just outside R of a lone point outside the grid.
    const float lone[][2] = {
        {-35.999f, 30.0f}, {-36.001f, 30.0f}, {105.999f, 10.0f}, {90.0f, 25.9995f}, {90.0f, -6.001f}};
    for (const auto& p : lone) xn.push_back(p[0]), yn.push_back(p[1]);

    for (bool vector : {true, false}) {
        scatterfit::MincVectorSearch(vector);
        std::vector<float> got(xn.size());
        std::vector<int> found(xn.size());
        ASSERT_EQ(scatterfit::MincStartValues(pts.data(), int(pts.size() / 3), 65, 65, R, xmin, xmax, ymin, ymax, 4,
                                              1.0f, 1.0f, xn.data(), yn.data(), int(xn.size()), got.data(),
                                              found.data()),
                  0);
        int kinds[3] = {0, 0, 0};
        for (std::size_t k = 0; k < xn.size(); ++k) {
            int want = 0;
            float bound = 0;
            const float v = plain.Value(xn[k], yn[k], want, bound);
            ASSERT_EQ(found[k], want) << k << " at " << xn[k] << ", " << yn[k];
            ++kinds[want];
            if (want == 1) {
                EXPECT_NEAR(got[k], v, bound) << k;
            } else {
                EXPECT_EQ(got[k], v) << k;
            }
        }
        EXPECT_GE(kinds[0], 3);
        EXPECT_GE(kinds[2], 60);
    }
    scatterfit::MincVectorSearch(true);
}
