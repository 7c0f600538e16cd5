// The exported entry points of ScatterFit: gridding through the front end, the status channel, cleaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kv/interp/scatter_fit.h"
#include "kv/interp/typed_display_message.h"
#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"

namespace {
struct Recorder : kvtest::RecordingTarget {
    Recorder() { TextParams(UM_TEXT, false, true); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& m : Messages(UM_TEXT)) t.push_back(m.lText);
        return t;
    }
};

// The library keeps the last window registered for the life of the process, so the targets the tests register
// live as long as the process does.
Recorder& Plain()
{
    static Recorder r;
    r.Clear();
    return r;
}

std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A 5 x 5 lattice of data at x, y = 10 .. 50 with value i + 10 j (their mean is exact).
struct Lattice {
    std::vector<float> x, y, z, v;
    Lattice()
    {
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 5; ++i) {
                x.push_back(10.0f * i);
                y.push_back(10.0f * j);
                z.push_back(0.0f);
                v.push_back(float(i + 10 * j));
            }
    }
    int n() const { return int(x.size()); }
};

OutputGrid LatticeGrid(int nU = 5, int nV = 5)
{
    return OutputGrid{-20, 20, -20, 20, 30, 30, 0, nU, nV};
}

void GridRemove(Lattice& d, OutputGrid g, std::vector<float>& out, int& status, int method, HWND w = nullptr)
{
    float level = 0.0f;
    Interp_2D_3D_no_grad_remove(d.n(), d.x.data(), d.y.data(), d.z.data(), d.v.data(), method, &g, &level, out.data(),
                                &status, w);
}
}  // namespace

TEST(ScatterFitGrid, NodesOnDataPointsTakeTheirValuesInNodeOrder)
{
    Lattice d;
    std::vector<float> out(25, -1.0f);
    int status = -99;
    Recorder& r = Plain();
    GridRemove(d, LatticeGrid(), out, status, kNaturalNeighbour, &r);
    EXPECT_EQ(status, 0);
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(out[std::size_t((i - 1) + (j - 1) * 5)], float(i + 10 * j));

    const auto t = r.Texts();
    // A window passed with the call is stored and gets the texts; five columns send the percentages 20 to 100.
    ASSERT_EQ(t.size(), 2u + 81u);
    EXPECT_EQ(t[0], " Initializing...");
    EXPECT_EQ(t[1].size(), 257u);
    EXPECT_EQ(Trim(t[1]), " START   1 OUT OF   1 PLANE INTERPOLATIONS");
    EXPECT_EQ(Trim(t[2]), " % completed 20.");
    EXPECT_EQ(Trim(t.back()), " % completed100.");

    // A later call without a window keeps the stored one and sends it an empty text first.
    GridRemove(d, LatticeGrid(), out, status, kNaturalNeighbour, nullptr);
    EXPECT_EQ(r.Texts().size(), 2 * t.size() + 1);
    EXPECT_EQ(r.Texts()[t.size()], "");
}

TEST(ScatterFitGrid, SurveyLinesGridWithoutBlanksAndTheInputUntouched)
{
    std::mt19937 rng(5);
    std::normal_distribution<float> jitter(0.0f, 0.3f);
    std::vector<float> x, y, z, v;
    for (int line = 0; line < 12; ++line)
        for (int k = 0; k < 40; ++k) {
            x.push_back(500000.0f + 2.5f * k + jitter(rng));
            y.push_back(6100000.0f + 9.0f * line + jitter(rng));
            z.push_back(12.0f);
            v.push_back(std::sin(0.05f * (x.back() - 500000.0f)) + 0.01f * (y.back() - 6100000.0f));
        }
    const auto x0 = x, y0 = y, z0 = z, v0 = v;
    OutputGrid g{-45, 45, -45, 45, 500050, 6100050, 30.0f, 46, 46};
    std::vector<float> out(46 * 46, 1e30f);
    float level = 12.0f;
    int status = -1;
    Interp_2D_3D_no_grad(int(x.size()), x.data(), y.data(), z.data(), v.data(), 1, &g, &level, out.data(), &status,
                         nullptr);
    EXPECT_EQ(status, 0);
    for (float f : out) {
        ASSERT_LT(std::fabs(f), 3.0f);
    }
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(z, z0);
    EXPECT_EQ(v, v0);

    // The gradient entry point with zero gradients grids the same plane.
    std::vector<float> zero(x.size(), 0.0f), out2(out.size(), 1e30f);
    Interp_2D_3D_grad(int(x.size()), x.data(), y.data(), z.data(), v.data(), zero.data(), zero.data(), zero.data(), 1,
                      &g, &level, out2.data(), &status, nullptr);
    EXPECT_EQ(status, 0);
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_NEAR(out2[k], out[k], 1e-5f);

    // A vertical gradient moves the values to the plane's level.
    std::vector<float> gz(x.size(), 0.5f), out3(out.size(), 1e30f);
    float high = 22.0f;
    Interp_2D_3D_grad(int(x.size()), x.data(), y.data(), z.data(), v.data(), zero.data(), zero.data(), gz.data(), 1, &g,
                      &high, out3.data(), &status, nullptr);
    EXPECT_EQ(status, 0);
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_NEAR(out3[k], out[k] + 5.0f, 1e-4f);
}

TEST(ScatterFitGrid, LatticeDataOntoNodesAndCellCentres)
{
    // Data on the nodes of a grid, gridded onto a grid twice as fine: every new node either coincides with a data
    // point or lies at the centre of a square of them (co-circular neighbours).
    std::vector<float> x, y, z, v;
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 25; ++i) {
            x.push_back(1000.0f + 20.0f * i), y.push_back(2000.0f + 20.0f * j), z.push_back(0.0f);
            v.push_back(float((i * 7 + j * 3) % 11));
        }
    OutputGrid g{-240, 240, -240, 240, 1240, 2240, 0.0f, 49, 49};
    std::vector<float> out(49 * 49, 1e30f);
    float level = 0.0f;
    int status = -1;
    Interp_2D_3D_no_grad_remove(int(x.size()), x.data(), y.data(), z.data(), v.data(), 1, &g, &level, out.data(),
                                &status, nullptr);
    EXPECT_EQ(status, 0);
    for (int j = 0; j < 49; ++j)
        for (int i = 0; i < 49; ++i) {
            const float f = out[std::size_t(i + 49 * j)];
            ASSERT_GE(f, -0.01f) << i << "," << j;
            ASSERT_LE(f, 10.01f) << i << "," << j;
            if (i % 2 == 0 && j % 2 == 0) {
                EXPECT_NEAR(f, float((i / 2 * 7 + j / 2 * 3) % 11), 1e-4f);
            }
        }
}

TEST(ScatterFitGrid, FailuresKeepTheCallersPreset)
{
    Lattice d;
    // A single row of nodes has no cell size: refused with a status, preset kept.
    std::vector<float> out(5, -3.0f);
    int status = -1;
    GridRemove(d, LatticeGrid(5, 1), out, status, kNaturalNeighbour);
    EXPECT_EQ(status, 12);
    for (float f : out) EXPECT_EQ(f, -3.0f);

    // The plain entry point takes no such grid at all.
    status = -1;
    float level = 0.0f;
    OutputGrid g = LatticeGrid(1, 5);
    Interp_2D_3D_no_grad(d.n(), d.x.data(), d.y.data(), d.z.data(), d.v.data(), 1, &g, &level, out.data(), &status,
                         nullptr);
    EXPECT_EQ(status, -1);
    for (float f : out) EXPECT_EQ(f, -3.0f);

    // Three points never fit the heap: status 6 and the preset.
    std::vector<float> x = {1, 5, 3}, y = {1, 2, 6}, z(3, 0.0f), v = {1, 2, 3}, out2(25, 8.0f);
    g = LatticeGrid();
    Interp_2D_3D_no_grad(3, x.data(), y.data(), z.data(), v.data(), 1, &g, &level, out2.data(), &status, nullptr);
    EXPECT_EQ(status, 6);
    for (float f : out2) EXPECT_EQ(f, 8.0f);

    // All data on one line of constant u and the grid to one side of it: the data lie on the window's edge.
    std::vector<float> lx(30, 100.0f), ly, lz(30, 0.0f), lv(30, 1.0f);
    for (int k = 0; k < 30; ++k) ly.push_back(float(k));
    OutputGrid side{10, 50, -10, 10, 100, 15, 0.0f, 5, 5};
    Interp_2D_3D_no_grad(30, lx.data(), ly.data(), lz.data(), lv.data(), 1, &side, &level, out2.data(), &status,
                         nullptr);
    EXPECT_EQ(status, 4);
    for (float f : out2) EXPECT_EQ(f, 8.0f);

    // Every value blank: nothing written, status untouched.
    Lattice blank;
    for (float& f : blank.v) f = 1e30f;
    status = -5;
    GridRemove(blank, LatticeGrid(), out2, status, kNaturalNeighbour);
    EXPECT_EQ(status, -5);
    for (float f : out2) EXPECT_EQ(f, 8.0f);
}

TEST(ScatterFitGrid, InvalidMethodRepeatsThePreviousChoice)
{
    // The first call of the family selects nothing; run it in a fresh child process (the threadsafe style runs the
    // test program anew), so that no earlier test of this process has chosen a method.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Lattice d;
            std::vector<float> out(25, 4.0f);
            int status = -2;
            GridRemove(d, LatticeGrid(), out, status, 7);
            bool untouched = status == -2;
            for (float f : out) untouched = untouched && f == 4.0f;
            GridRemove(d, LatticeGrid(), out, status, 1);
            GridRemove(d, LatticeGrid(), out, status, 7);
            std::exit(untouched && status == 0 && out[0] == 11.0f ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ScatterFitStatus, TypedDisplayMessageKeepsItsOwnWindow)
{
    Recorder& plain = Plain();
    static Recorder typed;
    Lattice d;
    std::vector<float> out(25);
    int status = 0;
    GridRemove(d, LatticeGrid(), out, status, 1, &plain);
    char text[] = "hello";
    displayMessage(text, &typed);
    displayMessage(text, nullptr);
    const std::size_t before = plain.Texts().size();
    GridRemove(d, LatticeGrid(), out, status, 1, nullptr);
    EXPECT_EQ(typed.Texts(), std::vector<std::string>{"hello"});
    EXPECT_GT(plain.Texts().size(), before);
}

namespace {
struct Cleaned {
    int result = 0;
    int count = -1;
    std::vector<float> x, y, z;
    std::vector<std::vector<float>> values;
};

Cleaned Clean(std::vector<float> x, std::vector<float> y, std::vector<float> z, std::vector<std::vector<float>> v)
{
    const int n = int(x.size());
    const int nv = int(v.empty() ? 1 : v[0].size());
    std::vector<float*> in;
    for (auto& p : v) in.push_back(p.data());
    Cleaned c;
    c.x.assign(x.size(), 0), c.y = c.x, c.z = c.x;
    c.values.assign(x.size(), std::vector<float>(std::size_t(nv)));
    std::vector<float*> out;
    for (auto& p : c.values) out.push_back(p.data());
    c.result = RemoveDuplicateAndBadDataPoints(n, x.data(), y.data(), z.data(), in.data(), nv, &c.count, c.x.data(),
                                               c.y.data(), c.z.data(), out.data());
    if (c.count >= 0) {
        c.x.resize(std::size_t(c.count)), c.y.resize(std::size_t(c.count)), c.z.resize(std::size_t(c.count));
        c.values.resize(std::size_t(c.count));
    }
    return c;
}
}  // namespace

TEST(ScatterFitClean, MergesAndDrops)
{
    auto c = Clean({0, 0.005f, 0.02f}, {0, 0.005f, 0}, {0, 0, 0}, {{1}, {3}, {5}});
    ASSERT_EQ(c.result, 1);
    ASSERT_EQ(c.count, 2);
    EXPECT_EQ(c.x, (std::vector<float>{0, 0.02f}));
    EXPECT_EQ(c.values[0][0], 2.0f);
    EXPECT_EQ(c.values[1][0], 5.0f);

    // The x-run sort on equal y swaps the first two, so the group starts at 0.006 and reaches 0.012.
    c = Clean({0, 0.006f, 0.012f, 0.03f}, {1, 1, 1, 1}, {0, 0, 0, 0}, {{1}, {2}, {6}, {9}});
    ASSERT_EQ(c.count, 2);
    EXPECT_EQ(c.x[0], 0.006f);
    EXPECT_EQ(c.values[0][0], 3.0f);
    EXPECT_EQ(c.x[1], 0.03f);

    c = Clean({0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1e30f, 0, 0}, {{1}, {2}, {-1e30f}, {9.9999994e29f}});
    ASSERT_EQ(c.count, 2);
    EXPECT_EQ(c.x, (std::vector<float>{0, 3}));
    EXPECT_EQ(c.values[1][0], 9.9999994e29f);

    c = Clean({5, 0, 0.004f}, {0, 0, 0}, {0, 0, 0}, {{1, 10}, {2, 20}, {4, 60}});
    ASSERT_EQ(c.count, 2);
    EXPECT_EQ(c.values[0], (std::vector<float>{3, 40}));
    EXPECT_EQ(c.values[1], (std::vector<float>{1, 10}));

    c = Clean({3, 1, 2}, {7, 8, 9}, {1, 2, 3}, {{30}, {10}, {20}});
    EXPECT_EQ(c.x, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(c.y, (std::vector<float>{8, 9, 7}));
    EXPECT_EQ(c.z, (std::vector<float>{2, 3, 1}));

    c = Clean({1}, {1}, {1}, {{std::nanf("")}});
    EXPECT_EQ(c.result, -1);
    EXPECT_EQ(c.count, -1);
    EXPECT_EQ(Clean({}, {}, {}, {}).result, -1);
}

namespace {
std::uint64_t Fingerprint(const std::vector<float>& f)
{
    std::uint64_t h = 1469598103934665603ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(f.data());
    for (std::size_t k = 0; k < f.size() * sizeof(float); ++k) h = (h ^ p[k]) * 1099511628211ULL;
    return h;
}
}  // namespace

// Natural-neighbour grids through the cleaning entry point are fixed to the bit: long north-south lines at survey
// coordinates (every line inserted after the one before), and a scattered survey on a turned grid, both with
// repeated stations (merged into their mean) and blank or NaN values (left out). The fingerprints are those of the
// long-standing implementation.
TEST(ScatterFitGrid, NaturalNeighbourGridsKeepEveryBit)
{
    struct Case {
        const char* name;
        std::vector<float> x, y, v;
        OutputGrid g;
        std::uint64_t grid;
    };
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> d(0.0f, 600.0f);
    Case lines{"north-south lines", {}, {}, {}, {-130, 130, -300, 300, 500130, 7200300, 0.0f, 53, 121}, {}};
    for (int l = 0; l < 6; ++l)
        for (int k = 0; k < 600; ++k) {
            lines.x.push_back(500000.0f + 52.0f * l), lines.y.push_back(7200000.0f + float(k));
            lines.v.push_back(std::sin(0.01f * k) * 30.0f + 3.0f * l);
        }
    Case scatter{"scattered survey", {}, {}, {}, {-250, 250, -250, 250, 300, 300, 30.0f, 41, 41}, {}};
    for (int k = 0; k < 2500; ++k) {
        scatter.x.push_back(d(rng)), scatter.y.push_back(d(rng));
        scatter.v.push_back(std::cos(0.02f * scatter.x.back()) * 10.0f + 0.01f * scatter.y.back());
    }
    for (Case* c : {&lines, &scatter}) {
        // Repeated stations with other values, and stations whose values are blank or not numbers.
        for (std::size_t k = 7; k < c->x.size(); k += 97) {
            c->x.push_back(c->x[k]), c->y.push_back(c->y[k]), c->v.push_back(c->v[k] + 1.5f);
            c->v[k + 3] = k % 2 ? 1e30f : std::nanf("");
        }
    }
    lines.grid = 0xf1db9626dafa0560ULL, scatter.grid = 0xbf69c6279663cbabULL;
    for (Case* c : {&lines, &scatter}) {
        std::vector<float> z(c->x.size(), 0.0f), out(std::size_t(c->g.nU) * std::size_t(c->g.nV), 1e30f);
        float level = 0.0f;
        int status = -1;
        Interp_2D_3D_no_grad_remove(int(c->x.size()), c->x.data(), c->y.data(), z.data(), c->v.data(), 1, &c->g, &level,
                                    out.data(), &status, nullptr);
        EXPECT_EQ(status, 0) << c->name;
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](float f) { return std::fabs(f) < 1e3f; }), long(out.size()))
            << c->name;
        EXPECT_EQ(Fingerprint(out), c->grid) << c->name << ": 0x" << std::hex << Fingerprint(out);
    }
}
