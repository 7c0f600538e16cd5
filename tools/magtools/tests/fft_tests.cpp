// The FFT derivatives: the node counts of the grid, a synthetic field against its analytic derivatives, and the
// refusals that write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "DerivativesFFTDlg.h"
#include "FFTDerivatives.h"
#include "FFTNodeCount.h"
#include "MagToolsIds.h"
#include "kv/magtools/MagTools.h"
#include "kv/testing/ui_driver.h"
#include "mag_fixture.h"

using magtest::M;

TEST(FFTNodeCount, RoundingTable)
{
    struct Case {
        int typed, current, expected;
    };
    const Case cases[] = {
        {3, 64, 4},         {5, 64, 4},         {6, 64, 8},         {96, 64, 128}, {100, 64, 128},
        {1, 64, 64},        {0, 64, 64},        {-5, 64, 64},       {64, 64, 64},  {65357, 64, 64},
        {65356, 64, 65536}, {49152, 64, 65536}, {49151, 64, 32768}, {2, 64, 2},    {12, 8, 16},
    };
    for (const Case& c : cases) EXPECT_EQ(kvmag::EditedNodeCount(c.typed, c.current), c.expected) << c.typed;
    EXPECT_EQ(kvmag::RoundNodeCount(1), 1);
    EXPECT_EQ(kvmag::RoundNodeCount(3), 4);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Lines at 30 degrees about (1000, 2000), 5 m apart, a location every 4 m, with an empty data channel.
kvtest::SurveyFixture rotatedSurvey()
{
    kvtest::SurveyFixture f;
    std::vector<double> x, y;
    const double t = 30 * kPi / 180;
    for (int l = 0; l < 89; ++l) {
        f.lines.push_back({"L" + std::to_string(l), 161});
        const double v = -220 + 5.0 * l;
        for (int k = 0; k < 161; ++k) {
            const double u = -320 + 4.0 * k;
            x.push_back(u * std::cos(t) - v * std::sin(t) + 1000);
            y.push_back(u * std::sin(t) + v * std::cos(t) + 2000);
        }
    }
    f.channels = {magtest::Numeric("X", x), magtest::Numeric("Y", y),
                  magtest::Numeric("MAG", std::vector<double>(x.size(), 0.0))};
    return f;
}

}  // namespace

// f = cos(ku u) cos(kv v) over the grid's own frame (the angle and centre read back from the geometry), periodic
// over the grid: Dx and Dy against the derivatives along U and V, Dz against -|k| f, which pins the sign and the
// transposition of the gridded nodes; a deleted first line gets missing values, the others their own.
TEST(FFTDerivatives, SyntheticFieldAgainstAnalyticDerivatives)
{
    magtest::Opened o(rotatedSurvey());
    kvmag::CFFTDerivativeEngine engine;
    engine.SetChannels(&o.s, 0, 1, 2);
    ASSERT_TRUE(engine.BuildGeometry());
    const kvmag::FFTGrid proposed = engine.ProposedGrid();
    EXPECT_EQ(proposed.nU & (proposed.nU - 1), 0);
    EXPECT_EQ(proposed.nV & (proposed.nV - 1), 0);

    kvmag::FFTSettings s;
    s.x = 0, s.y = 1, s.data = 2;
    s.grid = proposed;
    s.grid.nU = 128, s.grid.nV = 64;
    s.grid.minU = -250, s.grid.maxU = 250, s.grid.minV = -150, s.grid.maxV = 150;
    s.ax = s.ay = 0;
    s.dxName = "MAG_dx", s.dyName = "MAG_dy", s.dzName = "MAG_dz";
    const double a = proposed.angle * kPi / 180, cx = proposed.centreX, cy = proposed.centreY;
    const double du = 500.0 / 127, dv = 300.0 / 63;
    const double ku = 2 * kPi * 2 / (128 * du), kv = 2 * kPi * 2 / (64 * dv), k = std::hypot(ku, kv);
    const auto X = magtest::Values(o.s, 0), Y = magtest::Values(o.s, 1);
    std::vector<double> f(X.size()), U(X.size()), V(X.size());
    for (std::size_t i = 0; i < X.size(); ++i) {
        const double px = X[i] - cx, py = Y[i] - cy;
        U[i] = px * std::cos(a) + py * std::sin(a);
        V[i] = -px * std::sin(a) + py * std::cos(a);
        f[i] = std::cos(ku * U[i]) * std::cos(kv * V[i]);
    }
    o.s.WriteProfChanDataToFile(f.data(), static_cast<long>(f.size()), 2, 0, 0);
    o.s.MarkProfileRealIndex(0, 1);
    o.s.SetCurrentProfile(3);

    const kvmag::FFTResult r = kvmag::RunFFTDerivatives(o.s, s);
    ASSERT_EQ(r.status, KVToolStatus::Done);
    EXPECT_EQ(o.s.GetCurrentProfile(), 3);
    EXPECT_EQ(o.s.GetCurrentChannel(), r.dz);
    EXPECT_EQ(magtest::DisplayNames(o.s), (std::vector<std::string>{"X", "Y", "MAG", "MAG_dx", "MAG_dy", "MAG_dz"}));
    const auto Dx = magtest::Values(o.s, r.dx), Dy = magtest::Values(o.s, r.dy), Dz = magtest::Values(o.s, r.dz);
    int checked = 0;
    double worst[3] = {0, 0, 0};
    for (std::size_t i = 0; i < X.size(); ++i) {
        if (i < 161) {
            EXPECT_EQ(Dx[i], M);
            EXPECT_EQ(Dz[i], M);
            continue;
        }
        if (std::fabs(U[i]) > 150 || std::fabs(V[i]) > 80) continue;
        ++checked;
        const double ex = -ku * std::sin(ku * U[i]) * std::cos(kv * V[i]);
        const double ey = -kv * std::cos(ku * U[i]) * std::sin(kv * V[i]);
        worst[0] = std::max(worst[0], std::fabs(Dx[i] - ex) / ku);
        worst[1] = std::max(worst[1], std::fabs(Dy[i] - ey) / kv);
        worst[2] = std::max(worst[2], std::fabs(Dz[i] + k * f[i]) / k);
    }
    EXPECT_GT(checked, 1000);
    // Off the edges, within 5 % of each derivative's amplitude.
    EXPECT_LT(worst[0], 0.05);
    EXPECT_LT(worst[1], 0.05);
    EXPECT_LT(worst[2], 0.05);
}

// Refused before anything is made: a grid too large for the memory, and a survey without a location holding X, Y
// and data (in Overwrite onto the data channel itself, which keeps its values).
TEST(FFTDerivatives, RefusalsWriteNothing)
{
    magtest::Opened o(rotatedSurvey());
    // Data everywhere, but no location with an X.
    std::vector<double> missing(89 * 161, M), data(89 * 161, 3.25);
    o.s.WriteProfChanDataToFile(missing.data(), static_cast<long>(missing.size()), 0, 0, 0);
    o.s.WriteProfChanDataToFile(data.data(), static_cast<long>(data.size()), 2, 0, 0);
    kvmag::FFTSettings s;
    s.x = 0, s.y = 1, s.data = 2;
    s.grid.nU = 65536, s.grid.nV = 65536;
    {
        kvtest::Responder r;
        r.Expect("The grid of 65536 x 65536 nodes needs more memory than is available.", IDOK);
        EXPECT_EQ(kvmag::RunFFTDerivatives(o.s, s).status, KVToolStatus::Refused);
    }
    s.grid = kvmag::FFTGrid();
    s.grid.nU = 16, s.grid.nV = 16;
    s.create = false;
    s.dxTarget = s.dyTarget = s.dzTarget = 2;
    kvtest::Responder r;
    r.Expect("There are no locations with X, Y and data to grid.", IDOK);
    EXPECT_EQ(kvmag::RunFFTDerivatives(o.s, s).status, KVToolStatus::Refused);
    EXPECT_EQ(o.s.GetChannelNumber(), 3);
    EXPECT_EQ(magtest::Values(o.s, 2), data);
}

// The dialog: names after the data channel, node counts of powers of two, the summary without and with the
// grid's bounds ("ADV"), and the session's line put back after No and after Cancel.
TEST(DerivativesFFTDialog, SummaryAndTheSavedLine)
{
    magtest::Opened o(rotatedSurvey());
    o.s.SetCurrentProfile(5);
    o.s.SetCurrentChannel(2);
    kvtest::Responder r;
    r.ExpectDialog<CDerivativesFFTDlg>(IDD_FFT_DERIVATIVES, [&](CDerivativesFFTDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetDlgItemText(IDC_FD_DX_NAME), "MAG_dx");
        EXPECT_EQ(d.GetDlgItemText(IDC_FD_DZ_NAME), "MAG_dz");
        EXPECT_EQ(kvmag::SelectedChannel(d.m_xList), 0);
        EXPECT_EQ(kvmag::SelectedChannel(d.m_yList), 1);
        const int nU = std::atoi(d.GetDlgItemText(IDC_FD_NU).c_str());
        EXPECT_GE(nU, 2);
        EXPECT_EQ(nU & (nU - 1), 0);
        EXPECT_FALSE(d.GetDlgItem(IDC_FD_MIN_U)->IsWindowEnabled());
        for (bool advanced : {false, true}) {
            kvtest::Responder inner;
            inner.ExpectContaining(
                "Derivates by FFT :\nCoordinate information :\nX Coordinate : X\nY Coordinate : Y\n\n"
                "Data information :\nData Channel : MAG\n\nGrid information :\nNU     : ",
                IDNO);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_FALSE(d.KVEnded());
            const std::string text = inner.SeenPrompts().back().text;
            EXPECT_EQ(text.find("MinU   : ") != std::string::npos, advanced);
            EXPECT_EQ(text.find("Angle  : ") != std::string::npos, advanced);
            EXPECT_EQ(o.s.GetCurrentProfile(), 5);
            kvtest::ClickItem(&d, IDC_FD_ADV);
            EXPECT_EQ(d.GetDlgItem(IDC_FD_MIN_U)->IsWindowEnabled() != 0, !advanced);
        }
        kvtest::ClickItem(&d, IDCANCEL);
        return IDCANCEL;
    });
    int nodesU = -7, nodesV = -7;
    EXPECT_EQ(DerivativesFFT(&o.s, nullptr, &nodesU, &nodesV), 0);
    EXPECT_EQ(nodesU, -7);
    EXPECT_EQ(o.s.GetCurrentProfile(), 5);
    EXPECT_EQ(o.s.GetChannelNumber(), 3);
}
