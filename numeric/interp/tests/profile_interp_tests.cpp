// Tiled point-to-point interpolation: chunks, cells, progress, and the result against one untiled call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kv/interp/point_sets.h"
#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"
#include "profile_interp_internal.h"

namespace {
constexpr float kBlank = 1e30f;

float Field(float x, float y)
{
    return 50.0f * std::sin(x / 9.0f) * std::cos(y / 13.0f);
}

// Lattice data (the grid nodes of a derivative grid) and scattered targets inside it.
struct Job {
    std::vector<float> x, y, z, v, tx, ty, tz;
    Job(int side, int targets, unsigned seed)
    {
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                x.push_back(1000.0f + i), y.push_back(2000.0f + j), z.push_back(0.0f);
                v.push_back(Field(float(i), float(j)));
            }
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(2.0f, float(side) - 3.0f);
        for (int k = 0; k < targets; ++k) {
            tx.push_back(1000.0f + d(rng)), ty.push_back(2000.0f + d(rng)), tz.push_back(0.0f);
        }
    }
    int nIn() const { return int(x.size()); }
    int nOut() const { return int(tx.size()); }
};

std::vector<float> Direct(Job& j)
{
    std::vector<float> out(std::size_t(j.nOut()), -5.0f);
    Interp_From_Profiles_To_ProfilesFormal(j.nOut(), j.tx.data(), j.ty.data(), j.tz.data(), out.data(), 1.0f, j.nIn(),
                                           j.x.data(), j.y.data(), j.z.data(), j.v.data(), nullptr);
    return out;
}

int TiledRun(Job& j, std::vector<float>& out, float step, float angle, int chunk, HWND window = nullptr)
{
    out.assign(std::size_t(j.nOut()), -5.0f);
    float origin[2] = {1000.0f, 2000.0f};
    return profileinterp::Tiled(step, step, angle, origin, j.nOut(), j.tx.data(), j.ty.data(), j.tz.data(), out.data(),
                                1.0f, j.nIn(), j.x.data(), j.y.data(), j.z.data(), j.v.data(), window, 0, chunk);
}
}  // namespace

// Cells of 50 steps: each target sees at least a full cell of data around it, so the tiled values equal the
// untiled ones (within float rounding of the different centring), in a plain and in a turned frame.
TEST(ProfileInterp, TiledEqualsUntiled)
{
    Job j(40, 150, 3);
    const std::vector<float> direct = Direct(j);
    for (float angle : {0.0f, 25.0f}) {
        std::vector<float> tiled;
        ASSERT_EQ(TiledRun(j, tiled, 0.12f, angle, 40), 0);  // cells of 6, chunks of about 38 targets
        for (std::size_t k = 0; k < direct.size(); ++k) {
            ASSERT_LT(direct[k], 1e20f);
            EXPECT_NEAR(tiled[k], direct[k], 1e-5f * 100.0f) << angle << " " << k;
        }
    }
}

// Progress: a text at each multiple of 20 % that a chunk reaches, sent before the chunk is worked.
TEST(ProfileInterp, ProgressTexts)
{
    struct Case {
        int targets, chunk;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {25, 10, {" % completed 100"}},  // 3 chunks
        {45, 10, {" % completed 20", " % completed 40", " % completed 60", " % completed 80", " % completed 100"}},
    };
    for (const Case& c : cases) {
        Job j(20, c.targets, 1);
        // The library keeps the window registered after the call: the target outlives the test.
        static kvtest::RecordingTarget rec;
        rec.Clear();
        rec.TextParams(UM_TEXT, false, true);
        std::vector<float> out;
        TiledRun(j, out, 0.05f, 0.0f, c.chunk, &rec);
        std::vector<std::string> mine;
        for (const auto& m : rec.Messages(UM_TEXT))
            if (m.lText.rfind(" % completed ", 0) == 0 && m.lText.size() < 20) mine.push_back(m.lText);
        EXPECT_EQ(mine, c.texts) << c.targets;
    }
}

TEST(ProfileInterp, SplitCount)
{
    struct Case {
        int nOut, chunks, size, larger;
    };
    for (const Case& c : {Case{7999, 1, 7999, 0}, Case{8000, 2, 4000, 0}, Case{16001, 3, 5333, 2}}) {
        EXPECT_EQ(c.nOut / profileinterp::kChunkTargets + 1, c.chunks);
        int size, larger;
        profileinterp::SplitCount(c.nOut, c.chunks, size, larger);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(larger, c.larger);
    }
}

// A data point with a blank position is left out instead of ending the call.
TEST(ProfileInterp, BlankDataPositionsAreLeftOut)
{
    Job j(30, 100, 4);
    const std::vector<float> direct = Direct(j);
    j.x.push_back(kBlank), j.y.push_back(2010.0f), j.z.push_back(0.0f), j.v.push_back(7.0f);
    j.x.push_back(1010.0f), j.y.push_back(-kBlank), j.z.push_back(0.0f), j.v.push_back(7.0f);
    std::vector<float> tiled;
    ASSERT_EQ(TiledRun(j, tiled, 0.1f, 10.0f, 40), 0);
    for (std::size_t k = 0; k < direct.size(); ++k) EXPECT_NEAR(tiled[k], direct[k], 1e-3f) << k;
}

// Refusals and the direct path.
TEST(ProfileInterp, CellsTooSmallAndTheDirectPath)
{
    Job j(10, 5, 2);
    std::vector<float> out;
    EXPECT_EQ(TiledRun(j, out, 1e-13f, 0.0f, 10), -1);
    for (float f : out) EXPECT_EQ(f, -5.0f);

    float origin[2] = {0.0f, 0.0f};
    out.assign(5, -5.0f);
    EXPECT_EQ(Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(1.0f, 1.0f, 0.0f, origin, 5, j.tx.data(),
                                                                         j.ty.data(), j.tz.data(), out.data(), 1.0f,
                                                                         j.nIn(), j.x.data(), j.y.data(), j.z.data(),
                                                                         j.v.data(), nullptr),
              0);
    EXPECT_EQ(out, Direct(j));
}

// Survey lines across a lattice of data, cut into chunks that run on several threads: every thread count gives
// the one-thread values bit for bit and the same texts in the same order (the progress texts of the chunks and
// the texts of each chunk's interpolation between them), and the values agree with one global build within the
// rounding of the different centring of each chunk's data. Some targets lie beyond the data, so that chunks also
// gather part of the data, or none.
TEST(ProfileInterp, ChunksOnThreadsGiveTheOneThreadRun)
{
    Job j(60, 0, 5);
    for (int line = 0; line < 9; ++line)
        for (int k = 0; k < 70; ++k) {
            const float x = 1004.0f + 6.0f * line + 0.3f * std::sin(float(k)), y = 2003.0f + 0.75f * k;
            j.tx.push_back(x), j.ty.push_back(y), j.tz.push_back(0.0f);
        }
    for (int k = 0; k < 40; ++k) j.tx.push_back(900.0f - k), j.ty.push_back(1900.0f), j.tz.push_back(0.0f);
    const std::vector<float> global = Direct(j);

    static kvtest::RecordingTarget rec;
    rec.TextParams(UM_TEXT, false, true);
    auto run = [&](int threads, std::vector<std::string>& texts) {
        rec.Clear();
        std::vector<float> out(std::size_t(j.nOut()), -5.0f);
        float origin[2] = {1000.0f, 2000.0f};
        EXPECT_EQ(profileinterp::Tiled(0.1f, 0.1f, 15.0f, origin, j.nOut(), j.tx.data(), j.ty.data(), j.tz.data(),
                                       out.data(), 1.0f, j.nIn(), j.x.data(), j.y.data(), j.z.data(), j.v.data(), &rec,
                                       0, 60, threads),
                  0);
        texts.clear();
        for (const auto& m : rec.Messages(UM_TEXT)) texts.push_back(m.lText);
        return out;
    };
    std::vector<std::string> oneTexts;
    const std::vector<float> one = run(1, oneTexts);
    ASSERT_GT(oneTexts.size(), 20u);
    for (std::size_t k = 0; k < one.size(); ++k) {
        if (k < 630) {
            ASSERT_LT(global[k], 1e20f) << k;
            EXPECT_NEAR(one[k], global[k], 1e-3f) << k;
        } else {
            EXPECT_EQ(one[k], kBlank) << k;
        }
    }
    for (int threads : {2, 3, 8}) {
        std::vector<std::string> texts;
        const std::vector<float> out = run(threads, texts);
        EXPECT_EQ(std::memcmp(out.data(), one.data(), one.size() * sizeof(float)), 0) << threads;
        EXPECT_EQ(texts, oneTexts) << threads;
    }
}

// Three value sets over the same data (the three derivative grids on the same nodes) carried in one call give,
// set by set, the bits of three calls of their own: on the direct path and on the tiled one (one thread and four,
// in a turned frame), with targets on data points, targets outside the data, a pair of data points close enough
// to be merged (their values averaged per set), and an outlier in one set only. A data value bad in one set alone
// drops the point from that set's cleaning only: the sets are then carried one by one, with the same result.
TEST(ProfileInterp, ValueSetsInOneCallGiveTheValuesOfSeparateCalls)
{
    struct Case {
        const char* name;
        bool tiled;
        int threads;
        bool badInOneSet;
    };
    const Case cases[] = {
        {"direct", false, 1, false},
        {"tiled, one thread", true, 1, false},
        {"tiled, four threads", true, 4, false},
        {"direct, a value bad in one set", false, 1, true},
        {"tiled, a value bad in one set", true, 4, true},
    };
    for (const Case& c : cases) {
        Job j(36, 400, 9);
        // Targets on two data points and outside the data; a data point 0.005 beside another.
        j.tx[0] = j.x[100], j.ty[0] = j.y[100];
        j.tx[1] = j.x[517], j.ty[1] = j.y[517];
        j.tx[2] = 900.0f, j.ty[2] = 2010.0f;
        j.x.push_back(j.x[300] + 0.005f), j.y.push_back(j.y[300]), j.z.push_back(0.0f), j.v.push_back(3.0f);
        std::vector<float> sets[3];
        for (int m = 0; m < 3; ++m)
            for (std::size_t k = 0; k < j.v.size(); ++k)
                sets[m].push_back(m == 0 ? j.v[k] : m == 1 ? j.v[k] * -0.37f + float(k % 7) : std::cos(j.v[k]) * 20.0f);
        sets[2][700] = 5e4f;  // an outlier of the third set
        if (c.badInOneSet) sets[1][250] = kBlank;
        float origin[2] = {1000.0f, 2000.0f};
        auto run = [&](int count, float* const* values, float* const* out) {
            return profileinterp::TiledSets(0.1f, 0.1f, 20.0f, origin, j.nOut(), j.tx.data(), j.ty.data(), j.tz.data(),
                                            out, 1.0f, j.nIn(), j.x.data(), j.y.data(), j.z.data(), values, count,
                                            nullptr, c.tiled ? 0 : 1 << 20, 90, c.threads);
        };
        std::vector<float> alone[3], together[3];
        float* values[3];
        float* out[3];
        for (int m = 0; m < 3; ++m) {
            alone[m].assign(std::size_t(j.nOut()), -5.0f);
            together[m].assign(std::size_t(j.nOut()), -5.0f);
            values[m] = sets[m].data();
            float* a = alone[m].data();
            ASSERT_EQ(run(1, &values[m], &a), 0) << c.name;
            out[m] = together[m].data();
        }
        ASSERT_EQ(run(3, values, out), 0) << c.name;
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(std::memcmp(alone[m].data(), together[m].data(), alone[m].size() * sizeof(float)), 0)
                << c.name << ", set " << m;
            EXPECT_EQ(together[m][2], kBlank) << c.name;  // outside
            EXPECT_LT(std::fabs(together[m][5]), 1e20f) << c.name;
        }
        EXPECT_EQ(together[0][0], sets[0][100]) << c.name;  // on a data point
        EXPECT_EQ(together[1][1], sets[1][517]) << c.name;
    }
}
