// Array routines, progress texts and the grid-frame rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "inter3d.h"
#include "kv/numeric/status_channel.h"
#include "kv/testing/recording_target.h"

using namespace scatterfit;

TEST(ScatterFitUtil, NodeCoordinates)
{
    float c[5];
    // A single node has no step, so it lands mid-range: (0 + 10) / 2 = 5.
    NodeCoordinates(c, 1, 0, 10);
    EXPECT_EQ(c[0], 5.0f);
    // Both ends are nodes, so five of them step by 4 / (5 - 1) = 1.
    NodeCoordinates(c, 5, -2, 2);
    EXPECT_EQ(std::vector<float>(c, c + 5), (std::vector<float>{-2, -1, 0, 1, 2}));
}

TEST(ScatterFitUtil, ReportPercentTexts)
{
    static kvtest::RecordingTarget t;  // stays the stored window after the test
    t.Clear();
    t.TextParams(UM_TEXT, false, true);
    kvstatus::Init(&t, "");
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& m : t.Messages(UM_TEXT)) {
            EXPECT_EQ(m.lText.size(), 257u);
            std::string s = m.lText;
            while (!s.empty() && s.back() == ' ') s.pop_back();
            out.push_back(s);
        }
        // Without this, the next call would return these messages again.
        t.Clear();
        return out;
    };
    // Step 1 of 50 reaches 2 percent and step 2 reaches 4, so this call also reports 3.
    ReportPercent(1, 50, 100);
    EXPECT_EQ(texts(), (std::vector<std::string>{" % completed  2.", " % completed  3."}));
    ReportPercent(50, 50, 100);
    EXPECT_EQ(texts(), (std::vector<std::string>{" % completed100."}));
    // 7 of 200 is 3.5 percent, which gives no text; 40 of 200 is exactly 20.
    ReportPercent(7, 200, 100);
    EXPECT_TRUE(texts().empty());
    ReportPercent(40, 200, 100);
    EXPECT_EQ(texts(), (std::vector<std::string>{" % completed 20."}));
}

TEST(ScatterFitUtil, RotationByDegrees)
{
    const float x[2] = {13.5f, -2.25f}, y[2] = {7.0f, 4.5f};
    float u[2], v[2];
    // A full turn more must give exactly equal results; the first point's offset from (1, 2) is
    // (12.5, 5).
    for (float angle : {90.0f, 450.0f}) {
        RotateToGrid(2, x, y, angle, 1.0f, 2.0f, u, v);
        EXPECT_EQ(u[0], 5.0f);  // dy
        EXPECT_EQ(v[0], -12.5f);  // -dx
        EXPECT_EQ(u[1], 2.5f);
        EXPECT_EQ(v[1], 3.25f);
    }
    // Same direction as 90, but matched only within a tolerance.
    RotateToGrid(2, x, y, -270.0f, 1.0f, 2.0f, u, v);
    EXPECT_NEAR(u[0], 5.0f, 1e-6f);
    EXPECT_NEAR(v[0], -12.5f, 1e-6f);
    double c, s;
    DegreeCosSin(-90.0f, c, s);
    EXPECT_NE(c, 0.0);  // computed, not the exact table value
    EXPECT_NEAR(s, -1.0, 1e-15);
    RotateToGrid(2, x, y, 30.0f, 1.0f, 2.0f, u, v);
    // u = dx cos + dy sin, with cos 30 = sqrt(0.75).
    EXPECT_FLOAT_EQ(u[0], float(5.0 * 0.5 + 12.5 * std::sqrt(0.75)));
}
