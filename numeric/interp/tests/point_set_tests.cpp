// Values at scattered targets from a grid and from another point set.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "grid_to_prof.h"
#include "inter3d.h"
#include "kv/interp/parallel_calls.h"
#include "kv/interp/point_sets.h"
#include "kv/prompt.h"
#include "kv/testing/responder.h"

namespace {
constexpr float kBlank = 1e30f;

float Smooth(float x, float y)
{
    return std::sin(x / 7.0f) * 10.0f + 0.3f * y;
}

struct Points {
    std::vector<float> x, y, z, v;
    void Add(float px, float py, float value = 0.0f)
    {
        x.push_back(px), y.push_back(py), z.push_back(0.0f), v.push_back(value);
    }
    int n() const { return int(x.size()); }
    std::vector<float*> Cells()
    {
        std::vector<float*> c;
        for (float& f : v) c.push_back(&f);
        return c;
    }
};

Points Random(int n, float lo, float hi, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    Points p;
    for (int k = 0; k < n; ++k) {
        const float x = d(rng), y = d(rng);
        p.Add(x, y, Smooth(x, y));
    }
    return p;
}

std::vector<float> FromGrid(Points& targets, OutputGrid g, std::vector<float>& values)
{
    std::vector<float> out(targets.x.size(), -5.0f);
    float* o = out.data();
    float* gv = values.data();
    Interp_From_Grid_To_Profiles(targets.n(), targets.x.data(), targets.y.data(), targets.z.data(), &o, &g, 0.0f, &gv,
                                 nullptr);
    return out;
}
}  // namespace

// Targets inside a turned grid get values, and they equal natural-neighbour gridding (method 1) of the grid's
// nodes as data onto the same places. The tessellation's window is the nodes' extent: targets that lie only
// inside the grid are reached too.
TEST(GridToProfiles, TargetsInsideTheGridMatchNaturalNeighbourGridding)
{
    const OutputGrid g{-20.0f, 20.0f, -15.0f, 15.0f, 500.0f, 300.0f, 30.0f, 21, 16};  // cells of 2
    std::vector<float> values(std::size_t(g.nU * g.nV));
    Points nodes;
    const double a = 30.0 * 3.14159265358979 / 180.0;
    for (int j = 0; j < g.nV; ++j)
        for (int i = 0; i < g.nU; ++i) {
            const float u = -20.0f + 2.0f * i, v = -15.0f + 2.0f * j;
            const float x = float(500.0 + u * std::cos(a) - v * std::sin(a));
            const float y = float(300.0 + u * std::sin(a) + v * std::cos(a));
            values[std::size_t(i + j * g.nU)] = Smooth(u, v);
            nodes.Add(x, y, Smooth(u, v));
        }
    // Targets: the nodes of a finer lattice in the middle of the grid, in data coordinates.
    const OutputGrid fine{-9.0f, 9.0f, -6.0f, 6.0f, 500.0f, 300.0f, 30.0f, 13, 9};
    Points targets;
    for (int j = 0; j < fine.nV; ++j)
        for (int i = 0; i < fine.nU; ++i) {
            const float u = -9.0f + 1.5f * i, v = -6.0f + 1.5f * j;
            targets.Add(float(500.0 + u * std::cos(a) - v * std::sin(a)),
                        float(300.0 + u * std::sin(a) + v * std::cos(a)));
        }
    const std::vector<float> got = FromGrid(targets, g, values);

    std::vector<float> expected(std::size_t(fine.nU * fine.nV), -5.0f);
    float level = 0.0f;
    int status = -1;
    OutputGrid f = fine;
    Interp_2D_3D_no_grad(nodes.n(), nodes.x.data(), nodes.y.data(), nodes.z.data(), nodes.v.data(), kNaturalNeighbour,
                         &f, &level, expected.data(), &status, nullptr);
    ASSERT_EQ(status, 0);
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 2e-4f) << k;
}

// A target on a node gets that node's value; a target far beyond the grid gets 1e30, the others are unaffected;
// blank nodes are no data.
TEST(GridToProfiles, NodesOutsideAndBlanks)
{
    const OutputGrid g{0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 11, 11};
    std::vector<float> values(121);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 11; ++i) values[std::size_t(i + 11 * j)] = Smooth(float(i), float(j));
    values[std::size_t(9 + 11 * 9)] = kBlank;
    Points t;
    t.Add(3.0f, 4.0f);
    t.Add(50.0f, 4.0f);
    t.Add(5.5f, 5.5f);
    t.Add(9.0f, 9.0f);  // on the blank node: a value from its neighbours
    const std::vector<float> out = FromGrid(t, g, values);
    EXPECT_EQ(out[0], Smooth(3.0f, 4.0f));
    EXPECT_EQ(out[1], kBlank);
    EXPECT_NEAR(out[2], Smooth(5.5f, 5.5f), 0.3f);
    EXPECT_LT(out[3], 1e20f);
    EXPECT_NEAR(out[3], Smooth(9.0f, 9.0f), 1.0f);
}

// Point to point: a target on a data point gets its value; beyond the data's extent plus 1 % it gets 1e30; the
// turned frame gives what the data's own coordinates give.
TEST(ProfilesToProfiles, ExactHitsOutsideAndFrames)
{
    Points data = Random(300, 100.0f, 200.0f, 5);
    Points t = Random(50, 120.0f, 180.0f, 9);
    t.Add(data.x[17], data.y[17]);
    t.Add(400.0f, 150.0f);
    auto cells = data.Cells();
    std::vector<float> plain(t.x.size(), -5.0f), turned(t.x.size(), -5.0f);
    float* p = plain.data();
    float* q = turned.data();
    Interp_From_Profiles_To_ProfilesNoGridInfo(t.n(), t.x.data(), t.y.data(), t.z.data(), &p, 0.0f, data.n(),
                                               data.x.data(), data.y.data(), data.z.data(), cells.data(), nullptr);
    OutputGrid frame{0, 0, 0, 0, 150.0f, 150.0f, 35.0f, 2, 2};
    Interp_From_Profiles_To_Profiles(&frame, t.n(), t.x.data(), t.y.data(), t.z.data(), &q, 0.0f, data.n(),
                                     data.x.data(), data.y.data(), data.z.data(), cells.data(), nullptr);
    EXPECT_EQ(plain[50], data.v[17]);
    EXPECT_EQ(plain[51], kBlank);
    EXPECT_EQ(turned[51], kBlank);
    for (int k = 0; k < 50; ++k) {
        EXPECT_NEAR(plain[std::size_t(k)], Smooth(t.x[std::size_t(k)], t.y[std::size_t(k)]), 5.0f);
        EXPECT_NEAR(turned[std::size_t(k)], plain[std::size_t(k)], 2e-3f) << k;
    }
}

// A data point at the centre of the targets (a centred coordinate of exactly 0 at the data's edge) stays inside
// the window, so the tessellation is still built.
TEST(ProfilesToProfiles, DataEdgeAtTheTargetsMean)
{
    Points data;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) data.Add(float(i), float(j), float(i + j));
    Points t;
    t.Add(-1.0f, 2.0f);
    t.Add(1.0f, 2.0f);  // the targets' mean x is 0, the data's smallest x
    std::vector<float> out(2, -5.0f);
    float* o = out.data();
    auto cells = data.Cells();
    Interp_From_Profiles_To_ProfilesNoGridInfo(2, t.x.data(), t.y.data(), t.z.data(), &o, 0.0f, data.n(), data.x.data(),
                                               data.y.data(), data.z.data(), cells.data(), nullptr);
    EXPECT_EQ(out[0], kBlank);
    EXPECT_EQ(out[1], 3.0f);
}

// The flat entry point's outlier rule: 1, 2, 3 and 1000 all stay; among a thousand zeros a lone 1 goes.
TEST(ProfilesToProfilesFormal, OutlierRule)
{
    struct Case {
        std::vector<float> values;
        std::vector<bool> kept;
    };
    std::vector<Case> cases;
    cases.push_back({{1.0f, 2.0f, 3.0f, 1000.0f}, {true, true, true, true}});
    Case lone;
    for (int k = 0; k < 1001; ++k) lone.values.push_back(k == 500 ? 1.0f : 0.0f), lone.kept.push_back(k != 500);
    cases.push_back(lone);
    for (Case& c : cases) {
        Points d;
        const int n = int(c.values.size());
        for (int k = 0; k < n; ++k) d.Add(float(k % 40), float(k / 40), c.values[std::size_t(k)]);
        std::vector<float> out(std::size_t(n), -5.0f);
        Interp_From_Profiles_To_ProfilesFormal(n, d.x.data(), d.y.data(), d.z.data(), out.data(), 0.0f, n, d.x.data(),
                                               d.y.data(), d.z.data(), d.v.data(), nullptr);
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(out[std::size_t(k)], c.kept[std::size_t(k)] ? c.values[std::size_t(k)] : kBlank) << k;
    }
}

// More cleaned points than the limit (1048576 in the export) are refused with a message box, and nothing is
// written; the count is the one after cleaning (points merged within 0.01 count once).
TEST(ProfilesToProfilesFormal, TooManyPointsAreRefused)
{
    EXPECT_EQ(scatterfit::kFormalMaxPoints, 1048576);
    Points d;
    for (int k = 0; k < 101; ++k) d.Add(float(k % 10), float(k / 10), 1.0f);
    float tx = 5.0f, ty = 5.0f, out = -5.0f;
    {
        kvtest::Responder responder;
        responder.Expect("Grid size is too large. Try smaller size.", IDOK);
        scatterfit::ProfilesFormal(1, &tx, &ty, &out, d.n(), d.x.data(), d.y.data(), d.z.data(), d.v.data(), nullptr,
                                   100);
        EXPECT_EQ(out, -5.0f);
    }
    d.x[100] = 0.005f, d.y[100] = 0.0f;  // merged with the point at (0, 0): 100 points remain
    scatterfit::ProfilesFormal(1, &tx, &ty, &out, d.n(), d.x.data(), d.y.data(), d.z.data(), d.v.data(), nullptr, 100);
    EXPECT_EQ(out, 1.0f);
}

// A thread that holds its texts keeps the refusal's message box, and the texts before it, until another thread
// sends them: then the box goes out there, after the texts, in their order.
TEST(ProfilesToProfilesFormal, HeldTextsGoOutWhereTheyAreSent)
{
    Points d;
    for (int k = 0; k < 101; ++k) d.Add(float(k % 10), float(k / 10), 1.0f);
    float tx = 5.0f, ty = 5.0f, out = -5.0f;
    std::vector<scatterfit::HeldText> held;
    std::thread worker([&] {
        scatterfit::HoldTexts(&held);
        scatterfit::ShowText(" first");
        scatterfit::ProfilesFormal(1, &tx, &ty, &out, d.n(), d.x.data(), d.y.data(), d.z.data(), d.v.data(), nullptr,
                                   100);
        scatterfit::HoldTexts(nullptr);
    });
    worker.join();
    EXPECT_EQ(out, -5.0f);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].kind, scatterfit::HeldText::kText);
    EXPECT_EQ(held[0].text.substr(0, 6), " first");
    EXPECT_EQ(held[1].kind, scatterfit::HeldText::kMessageBox);
    kvtest::Responder responder;
    responder.Expect("Grid size is too large. Try smaller size.", IDOK);
    scatterfit::SendHeldTexts(held);
}

// Work cells lent by the thread: calls of several sizes, the cells filled with a pattern before each (what an
// earlier call would leave there), give the values of calls that allocate their own, bit for bit; the cells grow
// to what the largest call needs and are kept for the next.
TEST(ProfilesToProfilesFormal, LentWorkCellsGiveTheValuesOfOwnCells)
{
    const Points d = Random(3000, 0.0f, 100.0f, 11);
    Points targets = Random(500, 5.0f, 95.0f, 12);
    auto run = [&](int n) {
        Points data = d;
        std::vector<float> out(targets.x.size(), -5.0f);
        Interp_From_Profiles_To_ProfilesFormal(targets.n(), targets.x.data(), targets.y.data(), targets.z.data(),
                                               out.data(), 0.0f, n, data.x.data(), data.y.data(), data.z.data(),
                                               data.v.data(), nullptr);
        return out;
    };
    scatterfit::InterpScratch scratch;
    std::size_t first = 0;
    for (int n : {3000, 1000, 2000}) {
        const std::vector<float> own = run(n);
        scatterfit::LendInterpScratch(&scratch);
        if (scratch.cells) std::fill(scratch.cells.get(), scratch.cells.get() + scratch.size, 0x5a5a5a5a);
        const std::vector<float> lent = run(n);
        scatterfit::LendInterpScratch(nullptr);
        EXPECT_EQ(std::memcmp(own.data(), lent.data(), own.size() * sizeof(float)), 0) << n;
        // 80 cells per cleaned point (a pair of the random points lies within the merging distance).
        if (!first) first = scratch.size;
        EXPECT_GT(first, 80u * 2990u);
        EXPECT_EQ(scratch.size, first) << n;
    }
}

// The parallel loops start one thread per processor the process may run on: a thread held to one or two
// processors (as taskset or a batch system holds a process) counts those, whatever the machine has;
// KV_NUMERIC_THREADS still decides when set.
TEST(WorkerThreadCount, FollowsTheProcessorsThisProcessMayRunOn)
{
    const char* before = std::getenv("KV_NUMERIC_THREADS");
    const std::string saved = before ? before : "";
    unsetenv("KV_NUMERIC_THREADS");
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    for (std::size_t held : {std::size_t(1), std::size_t(2)}) {
        if (held > cpus.size()) continue;
        int counted = 0, withVariable = 0;
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t k = 0; k < held; ++k) CPU_SET(cpus[k], &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) return;
            counted = scatterfit::WorkerThreadCount();
            setenv("KV_NUMERIC_THREADS", "5", 1);
            withVariable = scatterfit::WorkerThreadCount();
            unsetenv("KV_NUMERIC_THREADS");
        }).join();
        EXPECT_EQ(counted, int(held));
        EXPECT_EQ(withVariable, 5);
    }
    EXPECT_EQ(scatterfit::WorkerThreadCount(), int(cpus.size()));
    if (before) setenv("KV_NUMERIC_THREADS", saved.c_str(), 1);
}
