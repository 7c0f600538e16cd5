// Natural-neighbour coordinates and interpolants at a point, gradient estimates, the grid loop and the grid driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "inter3d.h"
#include "kv/numeric/status_channel.h"
#include "kv/testing/recording_target.h"
#include "tile4_fixture.h"

using namespace tile4;
using t4test::OwnedStore;

namespace {
// Tests the natural-neighbour code from single nodes up to the whole grid driver. The lower tests
// build an OwnedStore, which must succeed before any query, and pass it with a Work, whose arrays
// receive the neighbour data of the latest call. Known functions such as a plane supply the
// expected values and gradients. The grid loop is then run on one thread and on four over the same
// store and compared bit by bit, along with its texts and status. The last test pins the tile
// lists and grids to stored fingerprints, so even a reordered float sum fails it.
struct Work {
    // nw is the number of neighbours there is room for: one area and one dz for each, and two
    // entries, x and y, in the two paired arrays.
    explicit Work(int nw) : sarea(nw), dsarea(2 * nw), dxy(2 * nw), dz(nw)
    {
        // The pointers refer to this object's own vectors, so a member-wise copy of a Work would
        // still point into the original.
        w.SAREA = sarea.data();
        w.DSAREA = dsarea.data();
        w.DXY = dxy.data();
        w.DZ = dz.data();
        w.NW = nw;
    }
    std::vector<float> sarea, dsarea, dxy, dz;
    NeighbourWork w;
};

// Coordinates alternate x, y. The store numbers points from 1, so point i has its x at xy[2 * (i -
// 1)].
std::vector<float> RandomPoints(int n, float lo, float hi, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> xy;
    for (int k = 0; k < 2 * n; ++k) xy.push_back(d(rng));
    return xy;
}

// Its gradient is (0.5, -0.25) everywhere, the constants the tests write into grad.
float Linear(float x, float y)
{
    return 3.0f + 0.5f * x - 0.25f * y;
}
}  // namespace

TEST(Tile4Interp, LinearDataAndCoincidence)
{
    auto xy = RandomPoints(300, 1, 99, 3);
    OwnedStore o(0, 100, 0, 100, xy, 3000);
    ASSERT_EQ(o.Build(), kOk);
    std::vector<float> val(300), grad(600), zero(600, 0.0f);
    for (int i = 0; i < 300; ++i) {
        val[i] = Linear(xy[2 * i], xy[2 * i + 1]);
        grad[2 * i] = 0.5f, grad[2 * i + 1] = -0.25f;
    }
    Work w(100);
    int near = 0;
    Interpolants r, rg, rz;
    int interior = 0;
    // The steps give 9 values of x and 10 of y, so 90 nodes, all at least 20 from the window's
    // sides.
    for (float x = 20; x <= 80; x += 7.3f)
        for (float y = 20; y <= 80; y += 6.1f) {
            ASSERT_EQ(Tile4Interp(o.s, o.s.NSTART, x, y, near, w.w, val.data(), r), kOk);
            // A nonzero KSIDE means a window side takes part in the node's tile. The checks below
            // are for nodes surrounded by data points alone.
            if (w.w.KSIDE) continue;
            ++interior;
            // The areas taken from the neighbours must add up to the whole tile, since the weights
            // are shares of that total.
            float s0 = 0;
            for (int k = 0; k < w.w.NNB; ++k) s0 += w.sarea[k];
            EXPECT_NEAR(s0, w.w.TAREA, 1e-4f * w.w.TAREA);
            EXPECT_NEAR(r.ZLIN, Linear(x, y), 1e-4f);
            EXPECT_NEAR(r.ZLINX, 0.5f, 1e-3f);
            EXPECT_NEAR(r.ZLINY, -0.25f, 1e-3f);
            // The trailing false must not alter the two values at all, hence exact equality
            // instead of a tolerance.
            Interpolants plain;
            ASSERT_EQ(Tile4Interp(o.s, o.s.NSTART, x, y, near, w.w, val.data(), plain, nullptr, false), kOk);
            EXPECT_EQ(plain.ZC1, r.ZC1);
            EXPECT_EQ(plain.ZLIN, r.ZLIN);
            ASSERT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, x, y, near, w.w, val.data(), grad.data(), rg), kOk);
            EXPECT_NEAR(rg.ZC1, Linear(x, y), 1e-4f);
            // With all gradients zero the gradient version must fall back to the ZC1 of
            // Tile4Interp, apart from rounding.
            ASSERT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, x, y, near, w.w, val.data(), zero.data(), rz), kOk);
            EXPECT_NEAR(rz.ZC1, r.ZC1, 1e-5f * std::fabs(r.ZC1));
        }
    EXPECT_GT(interior, 50);

    // Within 2 EPS of a data point: that point's value (plus the tangent-plane offset with gradients).
    const float px = xy[20], py = xy[21];
    EXPECT_EQ(Tile4Interp(o.s, o.s.NSTART, px + 1e-5f, py, near, w.w, val.data(), r), kCoincident);
    // xy[20] and xy[21] belong to the entry with index 10, which the store counts as point 11.
    EXPECT_EQ(near, 11);
    EXPECT_EQ(r.ZLIN, val[10]);
    EXPECT_EQ(r.ZC1, val[10]);
    EXPECT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, px + 1e-5f, py, near, w.w, val.data(), grad.data(), rg), kCoincident);
    // The offset is formed as px + 1e-5f - px because the sum is rounded to a float. Between 64
    // and 128 floats lie about 7.6e-6 apart, so the real shift there differs from 1e-5.
    EXPECT_FLOAT_EQ(rg.ZC1, val[10] + 0.5f * (px + 1e-5f - px));
    EXPECT_EQ(rg.ZC1X, 0.5f);

    // Too little room for the neighbours.
    Work small(3);
    // In the midst of 300 points a node has more than three neighbours, so room for three makes
    // the call return an error code.
    EXPECT_EQ(Tile4Interp(o.s, o.s.NSTART, 50.5f, 50.5f, near, small.w, val.data(), r), kTooManyNeighbours);
}

TEST(Tile4Interp, NearTheWindowEdge)
{
    auto xy = RandomPoints(60, 1, 19, 5);
    OwnedStore o(0, 20, 0, 20, xy, 1000);
    ASSERT_EQ(o.Build(), kOk);
    std::vector<float> val(60), grad(120);
    for (int i = 0; i < 60; ++i) {
        val[i] = Linear(xy[2 * i], xy[2 * i + 1]);
        grad[2 * i] = 0.5f, grad[2 * i + 1] = -0.25f;
    }
    Work w(100);
    int near = 0, sides = 0;
    Interpolants r;
    // These 7 x 6 nodes reach to within 0.3 of the left side and 0.2 of the bottom, while the data
    // keep at least 1 away.
    for (float x = 0.3f; x < 20; x += 2.9f)
        for (float y = 0.2f; y < 20; y += 3.7f) {
            ASSERT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, x, y, near, w.w, val.data(), grad.data(), r), kOk);
            // This is the reverse of the filter in the test before: only nodes touched by a window
            // side count. Given exact gradients, ZC1 must still reproduce the plane there; ZLIN is
            // not checked.
            if (!w.w.KSIDE) continue;
            ++sides;
            EXPECT_NEAR(r.ZC1, Linear(x, y), 2e-4f) << x << "," << y;
        }
    EXPECT_GT(sides, 5);
}

TEST(Tile4Interp, OnePointEverywhere)
{
    // The one point's neighbours can only be window sides, which carry no value. A result of 7.5
    // everywhere therefore needs weights that add up to 1 over the data points alone.
    OwnedStore o(0, 10, 0, 10, {3, 4}, 100);
    ASSERT_EQ(o.Build(), kOk);
    const float val[1] = {7.5f};
    Work w(20);
    int near = 0;
    Interpolants r;
    for (float x : {0.5f, 5.0f, 9.5f})
        for (float y : {0.5f, 9.0f}) {
            ASSERT_EQ(Tile4Interp(o.s, o.s.NSTART, x, y, near, w.w, val, r), kOk);
            EXPECT_FLOAT_EQ(r.ZLIN, 7.5f);
            EXPECT_FLOAT_EQ(r.ZC1, 7.5f);
        }
}

TEST(Tile4Interp, DerivativesMatchFiniteDifferences)
{
    auto xy = RandomPoints(120, 1, 49, 9);
    OwnedStore o(0, 50, 0, 50, xy, 2000);
    ASSERT_EQ(o.Build(), kOk);
    std::vector<float> val(120), grad(240);
    for (int i = 0; i < 120; ++i) {
        const float x = xy[2 * i], y = xy[2 * i + 1];
        val[i] = std::sin(x * 0.2f) * std::cos(y * 0.15f);
        // These are the exact partial derivatives of the values above. The returned slopes,
        // however, are compared with differences of the interpolant itself, not with the function.
        grad[2 * i] = 0.2f * std::cos(x * 0.2f) * std::cos(y * 0.15f);
        grad[2 * i + 1] = -0.15f * std::sin(x * 0.2f) * std::sin(y * 0.15f);
    }
    Work w(100);
    int near = 0;
    // The central difference divides by 2h = 0.02, so an error of 1e-6 in a value becomes 5e-5 in
    // the slope, far below the tolerance. A much smaller h would let float rounding take over.
    const float h = 1e-2f;
    for (auto [x, y] : {std::pair{17.3f, 21.9f}, {33.1f, 12.4f}, {25.5f, 37.7f}, {2.0f, 45.0f}}) {
        Interpolants r, a, b;
        ASSERT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, x, y, near, w.w, val.data(), grad.data(), r), kOk);
        // a and b hold the two shifted nodes, first in x and then reused for y, while r keeps the
        // unshifted node that supplies the derivatives under test.
        ASSERT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, x + h, y, near, w.w, val.data(), grad.data(), a), kOk);
        ASSERT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, x - h, y, near, w.w, val.data(), grad.data(), b), kOk);
        EXPECT_NEAR(r.ZC1X, (a.ZC1 - b.ZC1) / (2 * h), 5e-3f) << x << "," << y;
        EXPECT_NEAR(r.ZLINX, (a.ZLIN - b.ZLIN) / (2 * h), 5e-3f) << x << "," << y;
        ASSERT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, x, y + h, near, w.w, val.data(), grad.data(), a), kOk);
        ASSERT_EQ(Tile4InterpGrad(o.s, o.s.NSTART, x, y - h, near, w.w, val.data(), grad.data(), b), kOk);
        EXPECT_NEAR(r.ZC1Y, (a.ZC1 - b.ZC1) / (2 * h), 5e-3f) << x << "," << y;
        EXPECT_NEAR(r.ZLINY, (a.ZLIN - b.ZLIN) / (2 * h), 5e-3f) << x << "," << y;
    }
}

TEST(Tile4Gradients, FitCases)
{
    auto xy = RandomPoints(150, 1, 49, 13);
    OwnedStore o(0, 50, 0, 50, xy, 2500);
    ASSERT_EQ(o.Build(), kOk);
    // The preset -9 would show up as a wrong slope at an interior point whose entry was not
    // filled.
    std::vector<float> val(150), grad(300, -9.0f);
    for (int i = 0; i < 150; ++i) val[i] = Linear(xy[2 * i], xy[2 * i + 1]);
    Work w(100);
    ASSERT_EQ(Tile4Gradients(o.s, val.data(), w.w, grad.data()), kOk);
    int interior = 0;
    for (int i = 1; i <= 150; ++i) {
        const auto l = o.List(i);
        // Negative codes are window sides. Points that border one are skipped, so that each fit
        // checked here rests on data points all round.
        if (std::any_of(l.begin(), l.end(), [](int c) { return c < 0; })) continue;
        ++interior;
        EXPECT_NEAR(grad[2 * (i - 1)], 0.5f, 1e-3f) << i;
        EXPECT_NEAR(grad[2 * (i - 1) + 1], -0.25f, 1e-3f) << i;
        float gx, gy, curv;
        int kfit;
        // Tile4PointCoords must run first for the same point: it fills the work arrays that
        // Tile4PointGradient then reads together with the values.
        ASSERT_EQ(Tile4PointCoords(o.s, i, w.w), kOk);
        // A paraboloid about point i: curvature 1.
        std::vector<float> bowl(150);
        // The values are squared distances from point i, so the fitted gradient there should
        // vanish and the curvature equal the factor 1.
        for (int k = 0; k < 150; ++k) {
            const float dx = xy[2 * k] - xy[2 * (i - 1)], dy = xy[2 * k + 1] - xy[2 * (i - 1) + 1];
            bowl[k] = dx * dx + dy * dy;
        }
        ASSERT_EQ(Tile4PointGradient(o.s, bowl.data(), i, w.w, gx, gy, curv, kfit), kOk);
        EXPECT_EQ(kfit, 0);
        EXPECT_NEAR(curv, 1.0f, 1e-3f);
    }
    EXPECT_GT(interior, 50);

    // One point: sides only. Two points: one point neighbour each.
    OwnedStore one(0, 10, 0, 10, {3, 4}, 100);
    ASSERT_EQ(one.Build(), kOk);
    float gx, gy, curv;
    int kfit;
    const float v1[1] = {2.0f};
    ASSERT_EQ(Tile4PointCoords(one.s, 1, w.w), kOk);
    ASSERT_EQ(Tile4PointGradient(one.s, v1, 1, w.w, gx, gy, curv, kfit), kOk);
    // kfit tells which fit was possible: 0 in the well-surrounded cases above, 3 with a single
    // point neighbour, and 4 with none, where the gradient is set to zero.
    EXPECT_EQ(kfit, 4);
    EXPECT_EQ(gx, 0.0f);
    // The store holds only point 1, so asking for point 2 must give an error code, not read past
    // the lists.
    EXPECT_EQ(Tile4PointCoords(one.s, 2, w.w), kNotAccepted);

    OwnedStore two(0, 10, 0, 10, {3, 4, 6, 8}, 200);
    ASSERT_EQ(two.Build(), kOk);
    const float v2[2] = {1.0f, 6.0f};
    ASSERT_EQ(Tile4PointCoords(two.s, 1, w.w), kOk);
    ASSERT_EQ(Tile4PointGradient(two.s, v2, 1, w.w, gx, gy, curv, kfit), kOk);
    EXPECT_EQ(kfit, 3);
    // The offset to the other point is (3, 4), its squared length 25 and the value difference 5.
    // The gradient lies along the joining line: 5 * (3, 4) / 25 = (0.6, 0.8).
    EXPECT_NEAR(gx, 5.0f * 3 / 25, 1e-6f);
    EXPECT_NEAR(gy, 5.0f * 4 / 25, 1e-6f);
}

namespace {
// A grid driver run on n points with a window [0, 10]^2 and a 4 x 4 grid inside it.
int RunGrid(std::vector<float> xy, float xmax = 10.0f)
{
    const int n = int(xy.size() / 2);
    std::vector<float> val(std::size_t(n), 1.0f), grad(2 * std::size_t(n)), z(16, -5.0f), zx(16), zy(16);
    const int st = Tile4Grid(xy.data(), val.data(), n, grad.data(), 0, 0, xmax, 0, 10, 1, 9, 1, 9, 4, 4, z.data(),
                             zx.data(), zy.data(), 1);
    // After a refused build none of the 16 nodes may have lost its preset -5.
    if (st != 0) {
        for (float f : z) EXPECT_EQ(f, -5.0f);
    }
    return st;
}
}  // namespace

TEST(Tile4Grid, RefusedBuilds)
{
    // Three points far apart are already refused by the driver, with the heap code, while the
    // forty below go through.
    EXPECT_EQ(RunGrid({2, 2, 5, 7, 8, 3}), kHeapFull);
    auto xy = RandomPoints(40, 1, 9, 17);
    EXPECT_EQ(RunGrid(xy), kOk);
    auto edge = xy;
    // Entry 6 is the x of the fourth point. It now lies exactly on the right side of the window,
    // which counts as outside.
    edge[6] = 10.0f;
    EXPECT_EQ(RunGrid(edge), kOutside);
    auto twin = xy;
    // The fifth point is moved to 1e-5 beside the sixth, with the same y, which is near enough to
    // count as coincident.
    twin[8] = twin[10] + 1.0e-5f, twin[9] = twin[11];
    EXPECT_EQ(RunGrid(twin), kCoincident);
    // With xmax equal to xmin every point is outside as well, yet the empty window is what gets
    // reported: the window is checked before the points.
    EXPECT_EQ(RunGrid(xy, 0.0f), kEmptyWindow);
}

TEST(Tile4Grid, MoreNeighboursThanRoomIsRetriedWithMoreRoom)
{
    // 1200 points round a circle: the node at its centre has every one of them as a natural neighbour.
    const int n = 1200;
    std::vector<float> xy, val(n, 2.0f), grad(2 * n), z(4, -1.0f), zx(4), zy(4);
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * (k + 0.5) / n;
        xy.push_back(float(5 + 4 * std::cos(a))), xy.push_back(float(5 + 4 * std::sin(a)));
    }
    EXPECT_EQ(Tile4Grid(xy.data(), val.data(), n, grad.data(), 0, 0, 10, 0, 10, 2.5f, 7.5f, 2.5f, 7.5f, 2, 2, z.data(),
                        zx.data(), zy.data(), 1),
              kOk);
    // Constant data must give 2 whatever the weights, so a node left at its preset -1 or cut short
    // by the lack of room would stand out.
    for (float f : z) EXPECT_FLOAT_EQ(f, 2.0f);
}

namespace {
// The grid loop over a built store, from a preset grid, with texts recorded.
struct LoopRun {
    // The grids are returned whole, including nodes the loop did not reach, so that two runs can
    // be compared on what they left untouched too.
    std::vector<float> z, zx, zy;
    std::vector<std::string> texts;
    int status = 0;
    float zmin = 0, zmax = 0;
};

LoopRun Loop(OwnedStore& o, const std::vector<float>& val, int nw, int nu, int nv, int threads, bool varied = false,
             float gxmax = 99.5f)
{
    // The stored window outlives the call, so the target lives as long as the process.
    static kvtest::RecordingTarget target;
    // The target is shared by all runs, so the texts of the run before must go first.
    target.Clear();
    target.TextParams(UM_TEXT, false, true);
    // Tile4GridInterp takes no target of its own; its texts reach this one through the status
    // channel, which must therefore be set up before the loop starts.
    kvstatus::Init(&target, "");
    LoopRun run;
    run.z.assign(std::size_t(nu) * nv, -7.0f);
    // With varied set, each node starts with its own index, so a preset put back at the wrong node
    // would be noticed. A uniform -7 could not show that.
    if (varied)
        for (std::size_t k = 0; k < run.z.size(); ++k) run.z[k] = float(k);
    run.zx = run.zy = run.z;
    Work w(nw);
    GridLoop g;
    g.VAL = val.data();
    g.ZGRID = run.z.data();
    g.ZGRIDX = run.zx.data();
    g.ZGRIDY = run.zy.data();
    g.LDZ = g.NU = nu;
    g.NV = nv;
    // The window of the tests is [0, 100]^2. Only gxmax can be moved, and a value above 100 puts
    // the last nodes outside.
    g.GXMIN = 0.5f, g.GXMAX = gxmax, g.GYMIN = 0.5f, g.GYMAX = 99.5f;
    g.threads = threads;
    run.status = Tile4GridInterp(o.s, w.w, g);
    // The loop writes the range of the values into g, so it is read after the call.
    run.zmin = g.ZMIN, run.zmax = g.ZMAX;
    for (const auto& m : target.Messages(UM_TEXT)) run.texts.push_back(m.lText);
    return run;
}
}  // namespace

TEST(Tile4GridLoop, ParallelColumnsGiveTheSingleThreadResult)
{
    auto xy = RandomPoints(400, 1, 99, 21);
    OwnedStore o(0, 100, 0, 100, xy, 4000);
    ASSERT_EQ(o.Build(), kOk);
    std::vector<float> val(400);
    for (int i = 0; i < 400; ++i) val[i] = std::sin(xy[2 * i] * 0.1f) + xy[2 * i + 1] * 0.01f;

    const LoopRun one = Loop(o, val, 100, 130, 128, 1);
    // Taken after the single-thread run and before the parallel one, so changes the first run may
    // make to the store do not count against the second.
    const int ngcol = o.s.NGCOL, lfree = o.s.LFREE;
    const std::vector<int> heap = o.heap;
    const LoopRun many = Loop(o, val, 100, 130, 128, 4);
    // The parallel run reads the store only: no compaction, nothing written into the heap.
    EXPECT_EQ(o.s.NGCOL, ngcol);
    EXPECT_EQ(o.s.LFREE, lfree);
    EXPECT_EQ(o.heap, heap);
    EXPECT_EQ(one.status, kOk);
    EXPECT_EQ(many.status, kOk);
    // memcmp compares the bits, which is stricter than float equality: it tells 0 from -0.
    EXPECT_EQ(0, std::memcmp(one.z.data(), many.z.data(), one.z.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(one.zx.data(), many.zx.data(), one.zx.size() * sizeof(float)));
    EXPECT_EQ(one.texts, many.texts);
    EXPECT_EQ(one.texts.size(), 100u);
    EXPECT_EQ(one.zmin, many.zmin);
    EXPECT_EQ(one.zmax, many.zmax);
    // The reported range must be that of the finished grid, not of one thread's share of it.
    EXPECT_EQ(one.zmin, *std::min_element(one.z.begin(), one.z.end()));
    EXPECT_EQ(one.zmax, *std::max_element(one.z.begin(), one.z.end()));

    // A loop that stops at a node with too many neighbours: the same stop, the same untouched nodes, the same texts.
    const LoopRun stopOne = Loop(o, val, 6, 130, 128, 1);
    const LoopRun stopMany = Loop(o, val, 6, 130, 128, 4);
    EXPECT_EQ(stopOne.status, kTooManyNeighbours);
    EXPECT_EQ(stopMany.status, kTooManyNeighbours);
    EXPECT_EQ(0, std::memcmp(stopOne.z.data(), stopMany.z.data(), stopOne.z.size() * sizeof(float)));
    EXPECT_EQ(stopOne.texts, stopMany.texts);
    // With room for only six neighbours the loop gets past the first node and stops before the
    // last, so one end is written and the other keeps its preset.
    EXPECT_NE(stopOne.z.front(), -7.0f);
    EXPECT_EQ(stopOne.z.back(), -7.0f);
    EXPECT_LT(stopOne.texts.size(), one.texts.size());
    EXPECT_GT(stopOne.texts.size(), 0u);

    // Nodes beyond the window: status 4, and the middle of the range written at them.
    const LoopRun wideOne = Loop(o, val, 100, 130, 128, 1, false, 120.0f);
    const LoopRun wideMany = Loop(o, val, 100, 130, 128, 4, false, 120.0f);
    EXPECT_EQ(wideOne.status, kOutside);
    EXPECT_EQ(wideMany.status, kOutside);
    EXPECT_EQ(0, std::memcmp(wideOne.z.data(), wideMany.z.data(), wideOne.z.size() * sizeof(float)));
    EXPECT_EQ(wideOne.zmin, wideMany.zmin);
    // Unlike the lack of room, a node outside the window does not end the loop. The filler is the
    // middle of the range found at the other nodes, so it cannot widen that range, and its slope
    // is zero.
    EXPECT_EQ(wideOne.z.back(), (wideOne.zmax + wideOne.zmin) / 2);
    EXPECT_EQ(wideOne.zx.back(), 0.0f);
    EXPECT_EQ(wideOne.texts, wideMany.texts);

    // The same with a grid preset node by node.
    const LoopRun variedOne = Loop(o, val, 6, 130, 128, 1, true);
    const LoopRun variedMany = Loop(o, val, 6, 130, 128, 4, true);
    EXPECT_EQ(variedMany.status, kTooManyNeighbours);
    EXPECT_EQ(0, std::memcmp(variedOne.z.data(), variedMany.z.data(), variedOne.z.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(variedOne.zy.data(), variedMany.zy.data(), variedOne.zy.size() * sizeof(float)));
    // The last node keeps its index, 130 * 128 - 1 = 16639, which a float holds exactly.
    EXPECT_EQ(variedMany.z.back(), float(variedMany.z.size() - 1));
}

namespace {
// FNV-1a over the bytes of a float array: a fingerprint of every bit of a grid.
std::uint64_t Fingerprint(const void* data, std::size_t bytes, std::uint64_t h = 1469598103934665603ULL)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // Passing an earlier result as h continues that hash, so several arrays can be joined into one
    // fingerprint. With no bytes the start value comes back unchanged, and data may then be null.
    for (std::size_t k = 0; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ULL;
    return h;
}

// Long straight lines of stations 1 apart, `gap` apart, along y (north-south) or x: the points of a line are
// inserted one after the other, so that each new tile borders most of the line before and the window's sides.
std::vector<float> StraightLines(int lines, int stations, float gap, bool northSouth)
{
    std::vector<float> xy;
    for (int l = 0; l < lines; ++l)
        for (int k = 0; k < stations; ++k) {
            const float across = gap * float(l), along = float(k);
            xy.push_back(northSouth ? across : along), xy.push_back(northSouth ? along : across);
        }
    return xy;
}

// Over the coordinates used below the size stays under 400: at most 40 + 25 from the waves and
// 0.002 * 400 * 400 = 320 from the product.
float Field(float x, float y)
{
    return std::sin(0.013f * x) * 40.0f + std::cos(0.021f * y) * 25.0f + 0.002f * x * y;
}
}  // namespace

// The tessellation and the gridded values are fixed to the bit: long lines both ways, a scattered set, with the
// data gradients estimated or not, on one thread and several. The fingerprints are those of the long-standing
// implementation; any change in a list's order or start, or in the order of a float sum, changes them.
TEST(Tile4Grid, LongLinesAndScatteredDataKeepEveryBit)
{
    struct Case {
        const char* name;
        std::vector<float> xy;
        int mode, threads;
        // Cases with the same points share their lists value, because the lists come from a
        // separate build that takes neither the mode nor the thread count.
        std::uint64_t lists, grid;
    };
    auto scattered = RandomPoints(3000, 0, 400, 41);
    std::vector<Case> cases = {
        {"north-south lines", StraightLines(6, 500, 40.0f, true), 0, 1, 0xebdeb77f3da4960bULL, 0xfbc869a060caf825ULL},
        {"north-south lines, gradients", StraightLines(6, 500, 40.0f, true), 1, 4, 0xebdeb77f3da4960bULL,
         0x6fd86e01c04645d9ULL},
        {"east-west lines", StraightLines(6, 500, 40.0f, false), 0, 3, 0x194a603c1a433737ULL, 0x11bf229e282940c8ULL},
        {"scattered", scattered, 1, 1, 0xc1ea4ddc87b5fc49ULL, 0x47ec71115dbfde83ULL},
        {"scattered, threads", scattered, 0, 4, 0xc1ea4ddc87b5fc49ULL, 0x18f1ac3104795e7dULL},
    };
    for (Case& c : cases) {
        const int n = int(c.xy.size() / 2);
        // For the north-south lines the box is 0 to 200 by 0 to 499. The window below then runs
        // from -7.5 to 205 in x, and the grid, from -5 to 202.5, stays inside it.
        float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
        for (int i = 0; i < n; ++i) {
            xmin = std::min(xmin, c.xy[2 * i]), xmax = std::max(xmax, c.xy[2 * i]);
            ymin = std::min(ymin, c.xy[2 * i + 1]), ymax = std::max(ymax, c.xy[2 * i + 1]);
        }
        // The driver's window: the data's box widened, and a grid of cells over the data.
        const float wx0 = xmin - 7.5f, wx1 = xmax * 1.01f + 3.0f, wy0 = ymin - 7.5f, wy1 = ymax * 1.01f + 3.0f;
        const int nu = 57, nv = 73;
        std::vector<float> val(static_cast<std::size_t>(n)), grad(2 * static_cast<std::size_t>(n));
        std::vector<float> z(static_cast<std::size_t>(nu * nv), 1e30f);
        for (int i = 0; i < n; ++i) val[std::size_t(i)] = Field(c.xy[2 * i], c.xy[2 * i + 1]);
        const int st = Tile4Grid(c.xy.data(), val.data(), n, grad.data(), c.mode, wx0, wx1, wy0, wy1, xmin - 5.0f,
                                 xmax + 2.5f, ymin - 5.0f, ymax + 2.5f, nu, nv, z.data(), nullptr, nullptr, c.threads);
        EXPECT_EQ(st, kOk) << c.name;
        // Each node starts at 1e30, so this counts the nodes that received a plausible value; all
        // 57 * 73 must.
        EXPECT_EQ(std::count_if(z.begin(), z.end(), [](float f) { return std::fabs(f) < 1e3f; }), long(z.size()))
            << c.name;
        std::uint64_t g = Fingerprint(z.data(), z.size() * sizeof(float));
        // In mode 1 the gradients are an output as well, so their bytes are added to the grid's
        // fingerprint.
        if (c.mode == 1) g = Fingerprint(grad.data(), grad.size() * sizeof(float), g);

        // Every list as the build leaves it, in its own order from its own first entry.
        WalkHint hint;
        // The hint is set up for the same window and point count as the store it is passed to.
        hint.Setup(wx0, wx1, wy0, wy1, n);
        OwnedStore o(wx0, wx1, wy0, wy1, c.xy, 10 * n);
        ASSERT_EQ(o.Build(&hint), kOk) << c.name;
        // Checked ahead of the fingerprint, since it names the point or list that is broken, where
        // a differing hash says only that something changed.
        EXPECT_TRUE(t4test::StoreIsSound(o.s)) << c.name;
        std::uint64_t l = Fingerprint(nullptr, 0);
        // Codes -4 to -1 are the four sides of the window and 1 to n the points; 0 is no code.
        for (int code = -4; code <= n; ++code) {
            if (code == 0) continue;
            const std::vector<int> list = o.List(code);
            const int count = int(list.size());
            // The length goes in before the entries, so that the division into lists counts: {1,
            // 2}, {3} and {1}, {2, 3} would otherwise give the same bytes.
            l = Fingerprint(&count, sizeof count, l);
            l = Fingerprint(list.data(), list.size() * sizeof(int), l);
        }
        EXPECT_EQ(l, c.lists) << c.name << ": lists 0x" << std::hex << l;
        EXPECT_EQ(g, c.grid) << c.name << ": grid 0x" << std::hex << g;
    }
}
