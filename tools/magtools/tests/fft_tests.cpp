// The FFT derivatives: the node counts of the grid, a synthetic field against its analytic derivatives, and the
// refusals that write nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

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
    kvtest::OpenedSession o(rotatedSurvey());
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
    const auto X = kvtest::SessionValues(o.s, 0), Y = kvtest::SessionValues(o.s, 1);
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
    EXPECT_EQ(kvtest::SessionChannelNames(o.s),
              (std::vector<std::string>{"X", "Y", "MAG", "MAG_dx", "MAG_dy", "MAG_dz"}));
    const auto Dx = kvtest::SessionValues(o.s, r.dx), Dy = kvtest::SessionValues(o.s, r.dy),
               Dz = kvtest::SessionValues(o.s, r.dz);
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
    kvtest::OpenedSession o(rotatedSurvey());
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
    EXPECT_EQ(kvtest::SessionValues(o.s, 2), data);
}

// The memory a grid may take is what the kernel says is available (free pages and the caches it can take back),
// not the free pages alone; without that line, the free pages.
TEST(FFTDerivatives, AvailableMemoryIsTheKernelsFigure)
{
    const std::string path = kvtest::TestPath("meminfo");
    std::ofstream(path) << "MemTotal:       16314420 kB\nMemFree:          201332 kB\n"
                           "MemAvailable:   11873204 kB\nBuffers:          402344 kB\n";
    EXPECT_EQ(kvmag::AvailableMemoryBytes(path), 11873204.0 * 1024);
    const double freePages = static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    std::ofstream(path) << "MemTotal:       16314420 kB\nMemFree:          201332 kB\n";
    EXPECT_NEAR(kvmag::AvailableMemoryBytes(path), freePages, 0.05 * freePages);
    EXPECT_NEAR(kvmag::AvailableMemoryBytes(kvtest::TestPath("none")), freePages, 0.05 * freePages);
    // This machine's own figure, read apart.
    std::ifstream meminfo("/proc/meminfo");
    double available = -1;
    for (std::string line; std::getline(meminfo, line);)
        if (line.rfind("MemAvailable:", 0) == 0) available = std::stod(line.substr(13)) * 1024;
    ASSERT_GT(available, 0);
    EXPECT_NEAR(kvmag::AvailableMemoryBytes(), available, 0.05 * available);
}

// The dialog: names after the data channel, node counts of powers of two, the summary without and with the
// grid's bounds ("ADV"), and the session's line put back after No and after Cancel.
TEST(DerivativesFFTDialog, SummaryAndTheSavedLine)
{
    kvtest::OpenedSession o(rotatedSurvey());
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

// The refusals the run adds, each before anything is made or written: a grid WaveDeriv refuses (after its own
// message), a created name with a comma or a line break, a session opened read-only.
TEST(FFTDerivatives, MendedRefusalsWriteNothing)
{
    struct Case {
        const char* what;
        bool readOnly, create;
        int nU;
        std::string dxName, message;
    };
    const Case cases[] = {
        {"WaveDeriv refuses the grid", false, true, 24, "MAG_dx",
         "Number of points along x direction is not power of 2."},
        {"WaveDeriv refuses the grid in Overwrite", false, false, 24, "MAG_dx",
         "Number of points along x direction is not power of 2."},
        {"a comma", false, true, 32, "MAG,dx",
         "\"MAG,dx\" cannot be used as a channel name: names may not contain a comma or a line break."},
        {"a line break", false, true, 32, "MAG\ndx",
         "\"MAG\ndx\" cannot be used as a channel name: names may not contain a comma or a line break."},
        {"read-only", true, true, 32, "MAG_dx", "There is no active file opened in Read-Write Mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::OpenedSession o(rotatedSurvey(), c.readOnly);
        std::vector<double> data(89 * 161);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::sin(0.01 * static_cast<double>(i));
        if (!c.readOnly) o.s.WriteProfChanDataToFile(data.data(), static_cast<long>(data.size()), 2, 0, 0);
        const std::vector<double> before = kvtest::SessionValues(o.s, 2);
        o.s.SetCurrentProfile(7);
        kvmag::FFTSettings s;
        s.x = 0, s.y = 1, s.data = 2;
        s.grid.nU = c.nU, s.grid.nV = 32;
        s.grid.minU = -300, s.grid.maxU = 300, s.grid.minV = -200, s.grid.maxV = 200, s.grid.angle = 30;
        s.create = c.create;
        s.dxName = c.dxName, s.dyName = "MAG_dy", s.dzName = "MAG_dz";
        s.dxTarget = s.dyTarget = s.dzTarget = 2;
        kvtest::Responder r;
        r.Expect(c.message, IDOK);
        EXPECT_EQ(kvmag::RunFFTDerivatives(o.s, s).status, KVToolStatus::Refused);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(o.s.GetChannelNumber(), 3);
        EXPECT_EQ(kvtest::SessionValues(o.s, 2), before);
        EXPECT_EQ(o.s.GetCurrentProfile(), 7);
    }
}

namespace {

// The text of an edit as a number.
double shown(CDialog& d, int id)
{
    return std::atof(d.GetDlgItemText(id).c_str());
}

// Leaving an edit, as the focus moving on tells the dialog.
void leave(CDialog& d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(d.GetDlgItem(id)->GetSafeHwnd()));
}

}  // namespace

// Overwrite: each target list takes the first channel in file order whose name holds the data channel's name and
// the suffix, whatever the case, else the data channel itself; Create and Overwrite swap the enabled controls.
TEST(DerivativesFFTDialog, OverwriteTargets)
{
    kvtest::SurveyFixture f = rotatedSurvey();
    const std::size_t n = f.channels[0].values.size();
    for (const char* name : {"OLD_MAG_DZ", "mag_dx", "MAG_DX_2", "GRAV_dy", "MAG_dz"})
        f.channels.push_back(magtest::Numeric(name, std::vector<double>(n, 0.0)));
    kvtest::OpenedSession o(f);
    o.s.SetCurrentChannel(2);
    kvtest::Responder r;
    r.ExpectDialog<CDerivativesFFTDlg>(IDD_FFT_DERIVATIVES, [&](CDerivativesFFTDlg& d) -> std::intptr_t {
        EXPECT_TRUE(d.GetDlgItem(IDC_FD_DX_NAME)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDC_FD_DX)->IsWindowEnabled());
        kvtest::ClickItem(&d, IDC_FD_OVERWRITE);
        EXPECT_FALSE(d.GetDlgItem(IDC_FD_DX_NAME)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(IDC_FD_DZ)->IsWindowEnabled());
        EXPECT_EQ(kvmag::SelectedChannel(d.m_dxList), 4);  // "mag_dx" before "MAG_DX_2"
        EXPECT_EQ(kvmag::SelectedChannel(d.m_dyList), 2);  // none: the data channel
        EXPECT_EQ(kvmag::SelectedChannel(d.m_dzList), 3);  // "OLD_MAG_DZ" comes first in file order
        // Another data channel in Overwrite: the rule again ("GRAV" has only a "_dy").
        d.m_dataList.SetCurSel(kvmag::ItemOfChannel(d.m_dataList, 1));
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FD_DATA, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(d.m_dataList.GetSafeHwnd()));
        EXPECT_EQ(kvmag::SelectedChannel(d.m_dxList), 1);
        d.m_dataList.SetCurSel(kvmag::ItemOfChannel(d.m_dataList, 2));
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FD_DATA, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(d.m_dataList.GetSafeHwnd()));
        EXPECT_EQ(kvmag::SelectedChannel(d.m_dxList), 4);
        kvtest::ClickItem(&d, IDC_FD_CREATE);
        EXPECT_EQ(d.GetDlgItemText(IDC_FD_DY_NAME), "MAG_dy");
        EXPECT_TRUE(d.GetDlgItem(IDC_FD_DY_NAME)->IsWindowEnabled());
        return IDCANCEL;
    });
    int nu = 0, nv = 0;
    EXPECT_EQ(DerivativesFFT(&o.s, nullptr, &nu, &nv), 0);
}

// Leaving Nu or Nv rounds the count to a power of two and sets it on the grid (the cell size follows), or puts
// back the grid's count; leaving a bound or the angle applies it and shows what the grid holds.
TEST(DerivativesFFTDialog, LeavingTheGridFields)
{
    kvtest::OpenedSession o(rotatedSurvey());
    kvtest::Responder r;
    r.ExpectDialog<CDerivativesFFTDlg>(IDD_FFT_DERIVATIVES, [&](CDerivativesFFTDlg& d) -> std::intptr_t {
        kvtest::ClickItem(&d, IDC_FD_ADV);
        const double minU = shown(d, IDC_FD_MIN_U), maxU = shown(d, IDC_FD_MAX_U);
        d.SetDlgItemText(IDC_FD_NU, "16");
        leave(d, IDC_FD_NU);
        EXPECT_EQ(d.GetDlgItemText(IDC_FD_NU), "16");
        struct Case {
            const char* typed;
            int shown;
        };
        const Case cases[] = {{"100", 128}, {"1", 128}, {"65357", 128}, {"96", 128}, {"40", 32}, {"6", 8}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            d.SetDlgItemText(IDC_FD_NU, c.typed);
            leave(d, IDC_FD_NU);
            EXPECT_EQ(std::atoi(d.GetDlgItemText(IDC_FD_NU).c_str()), c.shown);
            EXPECT_NEAR(shown(d, IDC_FD_DU), (maxU - minU) / (c.shown - 1), 1e-3);
            EXPECT_EQ(d.m_engine.Geometry()->GetNU(), c.shown);
            d.SetDlgItemText(IDC_FD_NU, "128");
            leave(d, IDC_FD_NU);
        }
        // Nv the same way.
        d.SetDlgItemText(IDC_FD_NV, "100");
        leave(d, IDC_FD_NV);
        EXPECT_EQ(d.GetDlgItemText(IDC_FD_NV), "128");
        EXPECT_EQ(d.m_engine.Geometry()->GetNV(), 128);
        // A wider U: the bounds taken as typed, the cell size grown.
        d.SetDlgItemText(IDC_FD_MIN_U, "-1000");
        leave(d, IDC_FD_MIN_U);
        EXPECT_NEAR(shown(d, IDC_FD_MIN_U), -1000, 1e-6);
        EXPECT_NEAR(shown(d, IDC_FD_DU), (maxU + 1000) / 127, 1e-3);
        // The angle is applied to the grid, which keeps its bounds.
        d.SetDlgItemText(IDC_FD_ANGLE, "75");
        leave(d, IDC_FD_ANGLE);
        EXPECT_NEAR(d.m_engine.Geometry()->GetAngle(1), 75, 1e-9);
        EXPECT_NEAR(shown(d, IDC_FD_ANGLE), 75, 1e-9);
        EXPECT_NEAR(shown(d, IDC_FD_MIN_U), -1000, 1e-6);
        // The summary shows what was left in the fields.
        kvtest::Responder inner;
        inner.ExpectContaining("NU     : 128  \nNV     : 128     \n", IDNO);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(inner.Done());
        const std::string text = inner.SeenPrompts().back().text;
        EXPECT_NE(text.find("MinU   : -1000.000000 \n"), std::string::npos) << text;
        EXPECT_NE(text.find("Angle  : 75.000000 \n"), std::string::npos) << text;
        return IDCANCEL;
    });
    int nu = 0, nv = 0;
    EXPECT_EQ(DerivativesFFT(&o.s, nullptr, &nu, &nv), 0);
}

// Apply refuses fields outside their limits with the framework's message, before the summary; the dialog stays
// and nothing is made.
TEST(DerivativesFFTDialog, FieldLimits)
{
    kvtest::OpenedSession o(rotatedSurvey());
    kvtest::Responder r;
    r.ExpectDialog<CDerivativesFFTDlg>(IDD_FFT_DERIVATIVES, [&](CDerivativesFFTDlg& d) -> std::intptr_t {
        struct Case {
            int id;
            const char* typed;
            const char* message;
        };
        const Case cases[] = {
            {IDC_FD_NU, "0", "Please enter an integer between 1 and 65357."},
            {IDC_FD_NV, "65358", "Please enter an integer between 1 and 65357."},
            {IDC_FD_NU, "12.5", "Please enter an integer."},
            {IDC_FD_AX, "101", "Please enter an integer between 0 and 100."},
            {IDC_FD_AY, "-1", "Please enter an integer between 0 and 100."},
            {IDC_FD_ANGLE, "nan", "Please enter a number."},
            {IDC_FD_MIN_V, "1e400", "Please enter a number."},
            {IDC_FD_MAX_U, "2e30", "Please enter a number between -1e+30 and 1e+30."},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            // The focus on Apply first: leaving a field checks all of them.
            d.GetDlgItem(IDOK)->SetFocus();
            const std::string kept = d.GetDlgItemText(c.id);
            d.SetDlgItemText(c.id, c.typed);
            kvtest::Responder inner;
            inner.Expect(c.message, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(inner.Done());
            EXPECT_FALSE(d.KVEnded());
            d.SetDlgItemText(c.id, kept);
        }
        // At the top of the range a count is taken and rounded: 65357 gives 65536 in the summary.
        d.GetDlgItem(IDOK)->SetFocus();
        d.SetDlgItemText(IDC_FD_NU, "65357");
        kvtest::Responder inner;
        inner.ExpectContaining("NU     : 65536  \n", IDNO);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(inner.Done());
        return IDCANCEL;
    });
    int nu = 0, nv = 0;
    EXPECT_EQ(DerivativesFFT(&o.s, nullptr, &nu, &nv), 0);
    EXPECT_EQ(o.s.GetChannelNumber(), 3);
}

// Surveys too small to grid: one location (whose grid gives it no value back), or no location with both
// coordinates. The dialog opens, Apply tells why nothing can be computed, and nothing is made.
TEST(DerivativesFFTDialog, SurveysWithoutAGrid)
{
    struct Case {
        const char* what;
        std::vector<double> x, y;
        bool overwrite;
        std::string message;
    };
    const std::string noValue = "The derivatives could not be carried back to any location; nothing was written.";
    const Case cases[] = {
        {"one location", {1000}, {2000}, false, noValue},
        {"one location, Overwrite onto the data", {1000}, {2000}, true, noValue},
        {"no coordinates", {M, M, M}, {2000, 2001, 2002}, true, "There are no locations with X, Y and data to grid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::SurveyFixture f;
        f.lines = {{"L1", static_cast<long>(c.x.size())}};
        f.channels = {magtest::Numeric("X", c.x), magtest::Numeric("Y", c.y),
                      magtest::Numeric("MAG", std::vector<double>(c.x.size(), 5.0))};
        kvtest::OpenedSession o(f);
        o.s.SetCurrentChannel(2);
        kvtest::Responder r;
        r.ExpectDialog<CDerivativesFFTDlg>(IDD_FFT_DERIVATIVES, [&](CDerivativesFFTDlg& d) -> std::intptr_t {
            if (c.overwrite) kvtest::ClickItem(&d, IDC_FD_OVERWRITE);
            kvtest::Responder inner;
            inner.ExpectContaining("Derivates by FFT :", IDYES);
            inner.Expect(c.message, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(inner.Done());
            EXPECT_FALSE(d.KVEnded());
            return IDCANCEL;
        });
        int nu = 0, nv = 0;
        EXPECT_EQ(DerivativesFFT(&o.s, nullptr, &nu, &nv), 0);
        EXPECT_EQ(o.s.GetChannelNumber(), 3);
        EXPECT_EQ(kvtest::SessionValues(o.s, 2), std::vector<double>(c.x.size(), 5.0));
    }
}
