// Shift Positions on real sessions: the straight-line cases, the quadrant rule of the step direction, missing
// points, short lines, where the new channels go, and a curved track against the numpy script of the walk.
#include <gtest/gtest.h>

#include <cmath>

#include "ShiftPositionsDlg.h"
#include "kv/lineops/LineOps.h"
#include "kv/ui/controls.h"
#include "oracle.h"
#include "tool_fixture.h"

using lotest::M;
using lotest::Numeric;

namespace {

// Runs the tool with X and Y picked by name, the distance typed and the direction clicked.
int runShift(CFileSession& s, const std::string& x, const std::string& y, const std::string& distance, bool ahead,
             std::vector<std::string> messages = {})
{
    kvtest::Responder r;
    r.ExpectDialog<CShiftPositionsDlg>(IDD_SHIFT_POSITIONS, [&](CShiftPositionsDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetWindowText(), "Shift Positions");
        EXPECT_EQ(d.GetDlgItemText(IDC_SP_DISTANCE), "1.8");
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_SP_BEHIND));
        d.m_xCombo.SetCurSel(d.m_xCombo.FindStringExact(-1, x));
        d.m_yCombo.SetCurSel(d.m_yCombo.FindStringExact(-1, y));
        d.SetDlgItemText(IDC_SP_DISTANCE, distance);
        kvtest::ClickItem(&d, ahead ? IDC_SP_AHEAD : IDC_SP_BEHIND);
        for (const std::string& m : messages) {
            kvtest::Responder inner;
            inner.Expect(m, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_FALSE(d.KVEnded());
        }
        return messages.empty() ? IDOK : IDCANCEL;
    });
    return CoordShift(&s, nullptr);
}

kvtest::SurveyFixture straight()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 5}};
    f.channels = {Numeric("X", 1, {0, 10, 20, 30, 40}, "m"), Numeric("Y", 1, {0, 0, 0, 0, 0}, "m")};
    return f;
}

}  // namespace

TEST(CoordShift, StraightLineAheadAndBehind)
{
    const struct {
        bool ahead;
        std::vector<double> x;
    } cases[] = {
        {true, {15, 25, 35, 45, 55}},
        {false, {-15, -5, 5, 15, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead);
        lotest::Opened o(straight());
        EXPECT_EQ(runShift(o.s, "X", "Y", "15", c.ahead), 1);
        const int xs = kvtest::SessionChannel(o.s, "X_shift"), ys = kvtest::SessionChannel(o.s, "Y_shift");
        ASSERT_GE(xs, 0);
        ASSERT_GE(ys, 0);
        EXPECT_EQ(o.s.GetColumnDataType(xs), DT_DOUBLE);
        EXPECT_EQ(o.s.GetChannelUnits(xs), "m");
        const std::vector<double> x = lotest::Values(o.s, xs), y = lotest::Values(o.s, ys);
        ASSERT_EQ(x.size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_DOUBLE_EQ(x[k], c.x[k]) << k;
            EXPECT_NEAR(y[k], 0.0, 1e-12) << k;
        }
        // The positions themselves stay.
        EXPECT_EQ(lotest::Values(o.s, 0), (std::vector<double>{0, 10, 20, 30, 40}));
        EXPECT_TRUE(o.s.IsFileChanged());
    }
}

TEST(CoordShift, DirectionByQuadrant)
{
    const double pi = kvlineops::kShiftPi;
    const double a = std::atan(1.0);
    const struct {
        double dx, dy, theta;
    } cases[] = {
        {1, 0, 0},          {1, 1, a},        {-1, 1, pi - a},
        {-1, 0, pi},        {-1, -1, pi + a}, {1, -1, 2 * pi - a},
        {0, 2, pi / 2},     {0, -2, -pi / 2}, {1e-5, -3, -pi / 2},  // |dx| at the bound counts as vertical
        {-1e-5, 3, pi / 2}, {0, 0, pi / 2},   {2e-5, 3, std::atan(3 / 2e-5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_NEAR(kvlineops::StepDirection(5, 7, 5 + c.dx, 7 + c.dy), c.theta, 1e-12);
    }
}

TEST(CoordShift, MissingPointsShortLinesAndOneChannelForBoth)
{
    kvtest::SurveyFixture f;
    // Line 1: a missing Y in the middle of a straight track; line 2 shorter than the distance; line 3 one point.
    f.lines = {{"L1", 6}, {"L2", 3}, {"L3", 1}, {"L4", 0}};
    f.channels = {Numeric("X", 1, {0, 10, 99, 20, 30, 40, 0, 1, 2, 5}),
                  Numeric("Y", 1, {0, 0, M, 0, 0, 0, 0, 0, 0, 5})};
    lotest::Opened o(f);
    EXPECT_EQ(runShift(o.s, "X", "Y", "15", true), 1);
    const std::vector<double> x = lotest::Values(o.s, kvtest::SessionChannel(o.s, "X_shift"));
    const std::vector<double> y = lotest::Values(o.s, kvtest::SessionChannel(o.s, "Y_shift"));
    // The missing point is neither moved nor used for the distances.
    EXPECT_EQ(x, (std::vector<double>{15, 25, 99, 35, 45, 55, 0, 1, 2, 5}));
    EXPECT_EQ(y[2], M);

    // X and Y the same channel: both new channels are made, each with the moved values.
    lotest::Opened same(straight(), false, "same.kvt");
    EXPECT_EQ(runShift(same.s, "X", "X", "10", true), 1);
    EXPECT_EQ(kvtest::SessionChannelNames(same.s), (std::vector<std::string>{"X", "X_shift", "X_shift", "Y"}));
}

TEST(CoordShift, NewChannelsFollowTheLaterChannelOnScreen)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    f.channels = {Numeric("A", 1, {1, 2, 3}), Numeric("Y", 1, {0, 0, 0}), Numeric("B", 1, {1, 1, 1})};
    lotest::Opened o(f);
    // E is the last file channel but the first on screen.
    o.s.InsertColumn(0, DT_DOUBLE, "E", "m");
    o.s.WriteProfChanDataToFile(std::vector<double>{0, 10, 20}.data(), 3, 3, 0, 0);
    ASSERT_EQ(kvtest::SessionChannelNames(o.s), (std::vector<std::string>{"E", "A", "Y", "B"}));
    EXPECT_EQ(runShift(o.s, "E", "Y", "5", true), 1);
    EXPECT_EQ(kvtest::SessionChannelNames(o.s), (std::vector<std::string>{"E", "A", "Y", "E_shift", "Y_shift", "B"}));
    EXPECT_EQ(lotest::Values(o.s, kvtest::SessionChannel(o.s, "E_shift")), (std::vector<double>{5, 15, 25}));
}

TEST(CoordShift, CurvedTrackMatchesTheReferenceWalk)
{
    // A spiral with uneven spacing, a missing point and a few repeated positions.
    std::vector<double> xs, ys;
    for (int k = 0; k < 60; ++k) {
        const double t = 0.15 * k + 0.01 * (k % 7);
        xs.push_back((10 + t * 3) * std::cos(t) + 1000.123456789);
        ys.push_back((10 + t * 3) * std::sin(t) - 2000.987654321);
    }
    xs[17] = M;
    ys[30] = ys[29];
    xs[30] = xs[29];
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 60}};
    f.channels = {Numeric("East", 1, xs), Numeric("North", 1, ys)};
    for (bool ahead : {true, false}) {
        SCOPED_TRACE(ahead);
        lotest::Opened o(f);
        EXPECT_EQ(runShift(o.s, "East", "North", "4.25", ahead), 1);
        const double d = 4.25;
        const std::string answer = lotest::RunOracle("{\"tool\":\"shift\",\"x\":" + lotest::JsonNumbers(xs) +
                                                     ",\"y\":" + lotest::JsonNumbers(ys) +
                                                     ",\"d\":4.25,\"s\":" + (ahead ? "4.25" : "-4.25") + "}");
        const std::vector<double> wantX = lotest::JsonArray(answer, "x"), wantY = lotest::JsonArray(answer, "y");
        ASSERT_EQ(wantX.size(), 60u) << answer;
        const std::vector<double> x = lotest::Values(o.s, kvtest::SessionChannel(o.s, "East_shift"));
        const std::vector<double> y = lotest::Values(o.s, kvtest::SessionChannel(o.s, "North_shift"));
        ASSERT_EQ(x.size(), 60u);
        for (std::size_t k = 0; k < 60; ++k) {
            EXPECT_NEAR(x[k], wantX[k], 1e-9) << k;
            EXPECT_NEAR(y[k], wantY[k], 1e-9) << k;
        }
        // Moved by the distance where moved; stored with every digit.
        EXPECT_NEAR(std::hypot(x[0] - xs[0], y[0] - ys[0]), d, 1e-9);
        EXPECT_EQ(x[17], M);
    }
}

TEST(CoordShift, RefusalsLeaveTheSessionAsItWas)
{
    lotest::Opened o(straight());
    EXPECT_EQ(runShift(o.s, "X", "Y", "-1", true, {"Set the In-Line Distance (0 or more)"}), 0);
    EXPECT_EQ(runShift(o.s, "X", "Y", "abc", true, {"Please enter a number."}), 0);
    EXPECT_EQ(o.s.GetChannelNumber(), 2);
    EXPECT_FALSE(o.s.IsFileChanged());

    // A distance of 0 moves nothing; a huge one leaves every line as it is.
    for (const char* distance : {"0", "1e30"}) {
        lotest::Opened z(straight(), false, std::string("z") + distance + ".kvt");
        EXPECT_EQ(runShift(z.s, "X", "Y", distance, true), 1);
        EXPECT_EQ(lotest::Values(z.s, kvtest::SessionChannel(z.s, "X_shift")),
                  (std::vector<double>{0, 10, 20, 30, 40}));
    }

    // A read-only session: refused before the dialog.
    lotest::Opened ro(straight(), true, "ro.kvt");
    kvtest::Responder r;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(CoordShift(&ro.s, nullptr), 0);
    EXPECT_EQ(ro.s.GetChannelNumber(), 2);

    // Cancel changes nothing.
    kvtest::Responder c;
    c.ExpectDialog<CShiftPositionsDlg>(IDD_SHIFT_POSITIONS,
                                       [](CShiftPositionsDlg&) -> std::intptr_t { return IDCANCEL; });
    EXPECT_EQ(CoordShift(&o.s, nullptr), 0);
    EXPECT_EQ(o.s.GetChannelNumber(), 2);
}
