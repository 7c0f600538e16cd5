// The regional terrain correction on elevation grids: ring and innermost zone together against the closed form
// of a ground that rises as a cone from the station to a plateau, the pool of threads against the engine called
// directly, cancel, the stations that cannot be corrected, and the grid files the dialog refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "GravToolsIds.h"
#include "LocalTerrain.h"
#include "TerrainCorrection.h"
#include "TerrainCorrectionDlg.h"
#include "grav_fixture.h"
#include "kv/core/KVGridFile.h"
#include "kv/gravity/grav_reduce.h"
#include "kv/gravtools/GravTools.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/msgmap.h"
#include "kv/user_messages.h"
#include "terrain_fixture.h"

using gravtest::M;
using gravtest::Numeric;

namespace {

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

kvgrav::TerrainRun Correct(const kvgrav::TerrainGrid& grid, float r1, float r2, const kvgrav::TerrainStations& s,
                           unsigned threads)
{
    std::atomic<bool> cancel{false};
    return kvgrav::CorrectTerrain(grid, terraintest::kDensity, r1, r2, s, threads, {}, cancel);
}

double Engine(const kvgrav::TerrainGrid& g, float r1, float r2, double x, double y, double z, int* status = nullptr)
{
    std::vector<double> e = g.elevations, d(g.elevations.size(), terraintest::kDensity);
    double c = 0;
    const int st = Export_TOPOCORRECTION(1, r1, r2, g.xMin, g.xMax, g.yMin, g.yMax, g.nU, g.nV, e.data(), d.data(), x,
                                         y, z, c, kvgrav::DroppedTexts());
    if (status) *status = st;
    return c;
}

}  // namespace

// Ring plus innermost zone against 2 pi G rho [r1 (1 - r1/sqrt(r1^2 + h^2)) + (r2 - r1) + sqrt(r1^2 + h^2) -
// sqrt(r2^2 + h^2)], stations anywhere in their cell, 360 points on r1. Cells of r1/2 and r1/4 are close, a cell
// of r1 rough (up to 7.8 % for these stations, 8.2 % for a station near its cell's side): the ring counts r1 cell by
// cell, so the ground between each cell's chord and the inner circle is counted by the ring and by the inner zone
// too. bench/gravity/terrain_cell_rule.py integrates the ring as the engine cuts it column by column: the same sum
// within 0.15 %, and without the columns inside r1 the sum falls to 0.3 % to 2.6 % under the closed form. The ring
// alone at r1/2 is close to the flat annulus.
TEST(TerrainCorrection, RingAndInnerZoneMeetTheClosedForm)
{
    const double r2 = 10000;
    const struct {
        double cell, r1, tolerance;
        int stations;
    } cases[] = {
        {926, 1852, 0.01, 25}, {926, 3704, 0.0025, 25}, {926, 926, 0.08, 25},
        {50, 100, 0.01, 2},    {50, 200, 0.0025, 2},    {50, 50, 0.08, 2},
    };
    std::mt19937 random(52);
    std::uniform_real_distribution<double> inCell(0.0, 1.0);
    for (const auto& c : cases) {
        for (double h : {20.0, 100.0, 500.0}) {
            SCOPED_TRACE(testing::Message() << "cell " << c.cell << " r1 " << c.r1 << " h " << h);
            const double local = terraintest::LocalZone(c.r1, h);
            const double closed = terraintest::ClosedForm(c.r1, r2, h);
            double worst = 0, worstRing = 0;
            for (int k = 0; k < c.stations; ++k) {
                const double sx = 500000 + inCell(random) * c.cell, sy = 4000000 + inCell(random) * c.cell;
                const auto grid = terraintest::ConeGrid(c.cell, c.r1, r2, h, sx, sy, 100);
                const auto run = Correct(grid, static_cast<float>(c.r1), static_cast<float>(r2), {{sx}, {sy}, {100}},
                                         1);
                ASSERT_EQ(run.failed, 0);
                const double sum = run.values[0] + local;
                worst = std::max(worst, std::fabs(sum - closed) / closed);
                if (c.cell * 2 == c.r1) {
                    const double annulus = terraintest::Annulus(c.r1, r2, h);
                    worstRing = std::max(worstRing, std::fabs(run.values[0] - annulus) / annulus);
                }
            }
            EXPECT_LE(worst, c.tolerance);
            if (c.cell * 2 == c.r1) EXPECT_LE(worstRing, 0.035);
            std::printf("cell %.0f r1 %.0f h %.0f: sum %.3f %% off the closed form, ring %.3f %% off the annulus\n",
                        c.cell, c.r1, h, 100 * worst, 100 * worstRing);
        }
    }
}

// An inner radius under half the cell diagonal: the station's own cells count whole, and the pool gives what the
// engine gives.
TEST(TerrainCorrection, SmallInnerRadiusIsTheEngineItself)
{
    const double cell = 926, r1 = 100, r2 = 10000, h = 100;
    const double sx = 500000 + 0.3 * cell, sy = 4000000 + 0.6 * cell;
    const auto grid = terraintest::ConeGrid(cell, r1, r2, h, sx, sy, 100);
    const auto run = Correct(grid, r1, r2, {{sx}, {sy}, {100}}, 0);
    EXPECT_TRUE(SameBits(run.values[0], Engine(grid, r1, r2, sx, sy, 100)));
    const double sum = run.values[0] + terraintest::LocalZone(r1, h), closed = terraintest::ClosedForm(r1, r2, h);
    std::printf("r1 100 m on 926 m cells: the sum is %.1f %% off the closed form\n", 100 * (sum - closed) / closed);
}

// Any number of threads gives the engine's own bits; what cannot be corrected is missing and counted.
TEST(TerrainCorrection, ThreadsGiveTheEnginesBitsAndFailuresAreMissing)
{
    const double cell = 926, r1 = 1852, r2 = 10000;
    const auto grid = terraintest::ConeGrid(cell, r1, r2, 300, 500000, 4000000, 100);
    kvgrav::TerrainStations s;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> near(-3000, 3000);
    for (int k = 0; k < 40; ++k) {
        s.x.push_back(500000 + near(random));
        s.y.push_back(4000000 + near(random));
        s.z.push_back(100 + near(random) / 30);
    }
    // Stations no engine call may be made for, and one beyond the grid (the engine's -2).
    s.x[3] = M;
    s.y[5] = std::numeric_limits<double>::quiet_NaN();
    s.z[8] = M;
    s.x[11] = 500000 + 9000;
    std::vector<double> direct(s.x.size(), M);
    for (std::size_t k = 0; k < s.x.size(); ++k) {
        if (k == 3 || k == 5 || k == 8) continue;
        int status = 0;
        const double c = Engine(grid, r1, r2, s.x[k], s.y[k], s.z[k], &status);
        if (status == 1) direct[k] = c;
    }
    ASSERT_EQ(direct[11], M);
    for (unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE(threads);
        std::vector<int> handed;
        std::atomic<bool> cancel{false};
        const auto run = kvgrav::CorrectTerrain(
            grid, terraintest::kDensity, r1, r2, s, threads, [&](int i) { handed.push_back(i); }, cancel);
        EXPECT_FALSE(run.cancelled);
        EXPECT_EQ(run.failed, 4);
        ASSERT_EQ(handed.size(), s.x.size());
        for (std::size_t k = 0; k < handed.size(); ++k) EXPECT_EQ(handed[k], static_cast<int>(k));
        for (std::size_t k = 0; k < s.x.size(); ++k) EXPECT_TRUE(SameBits(run.values[k], direct[k])) << k;
    }
    // A cancel while the first station is handed out: that station finishes, no other starts.
    std::atomic<bool> cancel{false};
    const auto stopped = kvgrav::CorrectTerrain(
        grid, terraintest::kDensity, r1, r2, s, 0, [&](int) { cancel.store(true); }, cancel);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.handedOut, 1);
    EXPECT_TRUE(SameBits(stopped.values[0], direct[0]));
    for (std::size_t k = 1; k < s.x.size(); ++k) EXPECT_EQ(stopped.values[k], M);
}

// Grid files: the rotation limit, and files the correction cannot use; nodes that are no number are blank.
TEST(TerrainCorrection, GridFilesRefusedAndTaken)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        int nU, nV;
        double uMin, uMax;
        float angle;
        double node;
        kvgrav::GridLoad load;
    } cases[] = {
        {"angle 0.0005", 4, 4, -10, 10, 0.0005f, 1, kvgrav::GridLoad::Loaded},
        {"angle -0.0005", 4, 4, -10, 10, -0.0005f, 1, kvgrav::GridLoad::Loaded},
        {"angle 0.002", 4, 4, -10, 10, 0.002f, 1, kvgrav::GridLoad::Rotated},
        {"angle NaN", 4, 4, -10, 10, std::numeric_limits<float>::quiet_NaN(), 1, kvgrav::GridLoad::Rotated},
        {"one node across", 1, 4, -10, 10, 0, 1, kvgrav::GridLoad::Unusable},
        {"one node down", 4, 1, -10, 10, 0, 1, kvgrav::GridLoad::Unusable},
        {"uMax at uMin", 4, 4, 10, 10, 0, 1, kvgrav::GridLoad::Unusable},
        {"uMax below uMin", 4, 4, 10, -10, 0, 1, kvgrav::GridLoad::Unusable},
        {"NaN extent", 4, 4, nan, 10, 0, 1, kvgrav::GridLoad::Unusable},
        {"NaN nodes", 4, 4, -10, 10, 0, nan, kvgrav::GridLoad::Loaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = kvtest::TestPath("grid.tgq");
        std::vector<double> x(c.nU * c.nV, 0), y(c.nU * c.nV, 0), z(c.nU * c.nV, c.node);
        ASSERT_EQ(SaveTGFFile(path, c.nU, c.nV, c.uMin, c.uMax, -10, 10, 1000, 2000, c.angle, 0, x.data(), y.data(),
                              z.data()),
                  1);
        kvgrav::TerrainGrid grid;
        ASSERT_EQ(kvgrav::LoadTerrainGrid(path, grid), c.load);
        if (c.load != kvgrav::GridLoad::Loaded) {
            EXPECT_TRUE(grid.elevations.empty());
            continue;
        }
        EXPECT_EQ(grid.xMin, 990);
        EXPECT_EQ(grid.yMax, 2010);
        for (double e : grid.elevations) EXPECT_EQ(e, std::isnan(c.node) ? M : c.node);
    }
    kvgrav::TerrainGrid grid;
    EXPECT_EQ(kvgrav::LoadTerrainGrid(kvtest::TestPath("none.tgq"), grid), kvgrav::GridLoad::Unusable);
    kvtest::WriteBytes(kvtest::TestPath("short.tgq"), "G2.1\n");
    {
        kvtest::Responder r;
        r.ExpectContaining("format is unknown", IDOK);
        EXPECT_EQ(kvgrav::LoadTerrainGrid(kvtest::TestPath("short.tgq"), grid), kvgrav::GridLoad::Unreadable);
    }
}

namespace {

// The dialog with what its worker shows recorded at each station, and a Cancel pressed at a chosen one.
class RecordingTerrainDlg : public CTerrainCorrectionDlg {
    DECLARE_MESSAGE_MAP()
public:
    using CTerrainCorrectionDlg::CTerrainCorrectionDlg;
    std::vector<std::string> shown;
    int cancelAt = -1;
    // Runs at each station's count, while the worker waits for it (given the station's index).
    std::function<void(int)> atPoint;

    LRESULT OnText(WPARAM wParam, LPARAM lParam)
    {
        const LRESULT r = OnUserText(wParam, lParam);
        const char* keyword = reinterpret_cast<const char*>(lParam);
        if (keyword && std::strcmp(keyword, "POINT_NUM") == 0) {
            shown.push_back(GetDlgItemText(IDC_TC_COUNT) + " " + GetDlgItemText(IDC_TC_PERCENT) + " " +
                            std::to_string(m_progress.GetPos()));
            if (static_cast<int>(shown.size()) == cancelAt + 1) {
                kvtest::Responder wait;
                wait.Expect("Please wait until processing of current point is finished", IDOK);
                OnCancel();
            }
            if (atPoint) atPoint(static_cast<int>(shown.size()) - 1);
        }
        return r;
    }
};

BEGIN_MESSAGE_MAP(RecordingTerrainDlg, CTerrainCorrectionDlg)
ON_MESSAGE(UM_TEXT, &RecordingTerrainDlg::OnText)
END_MESSAGE_MAP()

struct ThreeStations {
    ThreeStations()
    {
        gridPath = terraintest::SaveGrid(terraintest::ConeGrid(926, 1852, 10000, 200, 500000, 4000000, 100),
                                         kvtest::TestPath("three.tgq"));
        // The grid as the dialog reads it back.
        EXPECT_EQ(kvgrav::LoadTerrainGrid(gridPath, grid), kvgrav::GridLoad::Loaded);
        f.lines = {{"L1", 2}, {"L2", 1}};
        f.channels = {Numeric("UTM_X", {500000, 500400, M}), Numeric("UTM_Y", {4000000, 3999000, 4000100}),
                      Numeric("ELEV", {100, 120, 100})};
    }
    kvgrav::TerrainGrid grid;
    std::string gridPath;
    kvtest::SurveyFixture f;
};

}  // namespace

// Three stations: the count and the percentage of each as it is handed out, the result written once all are
// done, and the station without an easting missing and counted in "Done!".
TEST(TerrainCorrectionDialog, CountsEachStationAndWritesOnce)
{
    ThreeStations t;
    gravtest::Opened o(t.f);
    RecordingTerrainDlg d(&o.s, nullptr);
    d.m_threads = 0;
    kvtest::Responder r;
    r.ExpectDialog<CTerrainCorrectionDlg>(IDD_TERRAIN_CORRECTION, [&](CTerrainCorrectionDlg&) -> std::intptr_t {
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_EQ(d.GetDlgItemText(IDC_TC_DENSITY), "2.67");
        EXPECT_EQ(d.m_tips.GetText(&d.m_browse), "Browse for Digital  Topography File");
        // The inner radius never goes below 2.
        d.SetDlgItemText(IDC_TC_INNER, "0.5");
        d.GetDlgItem(IDC_TC_INNER)->KVNotifyParent(EN_KILLFOCUS);
        EXPECT_EQ(d.GetDlgItemText(IDC_TC_INNER), "2");
        d.SetDlgItemText(IDC_TC_INNER, "1852");
        d.SetDlgItemText(IDC_TC_OUTER, "10000");
        EXPECT_TRUE(d.LoadGrid(t.gridPath));
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        kvtest::Responder done;
        done.Expect("Done!\n1 of 3 stations could not be corrected", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(KVPumpUntil([&] { return d.RunFinished(); }, 30000));
        EXPECT_TRUE(done.Done());
        EXPECT_EQ(d.GetDlgItemText(IDCANCEL), "Exit");
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        return IDCANCEL;
    });
    d.DoModal();
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(d.shown,
              (std::vector<std::string>{"Point 1 from 3 33% 33", "Point 2 from 3 66% 66", "Point 3 from 3 100% 100"}));
    const int out = gravtest::ChannelNamed(o.s, "TerrainCorr");
    ASSERT_EQ(out, 3);
    EXPECT_EQ(d.OutputChannel(), 3);
    const auto values = gravtest::Values(o.s, out);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(SameBits(values[0], Engine(t.grid, 1852, 10000, 500000, 4000000, 100)));
    EXPECT_TRUE(SameBits(values[1], Engine(t.grid, 1852, 10000, 500400, 3999000, 120)));
    EXPECT_EQ(values[2], M);
    o.s.changed = FALSE;
}

// Cancel while the first station is computed: it finishes, nothing is written, the dialog closes, and the
// entry reports no channel.
TEST(TerrainCorrectionDialog, CancelInTheFirstStationWritesNothing)
{
    ThreeStations t;
    gravtest::Opened o(t.f);
    RecordingTerrainDlg d(&o.s, nullptr);
    d.cancelAt = 0;
    kvtest::Responder r;
    r.ExpectDialog<CTerrainCorrectionDlg>(IDD_TERRAIN_CORRECTION, [&](CTerrainCorrectionDlg&) -> std::intptr_t {
        EXPECT_TRUE(d.LoadGrid(t.gridPath));
        kvtest::ClickItem(&d, IDC_TC_OVERWRITE);
        kvtest::Responder refused;
        refused.Expect("Set Output Channel", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(refused.Done());
        EXPECT_FALSE(d.Running());
        kvtest::ClickItem(&d, IDC_TC_CREATE);
        kvtest::Responder ended;
        ended.Expect("The Terrain Correction process has been terminated!", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(KVPumpUntil([&] { return d.KVEnded(); }, 30000));
        EXPECT_TRUE(ended.Done());
        return IDCANCEL;
    });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.shown.size(), 1u);
    EXPECT_FALSE(d.RunFinished());
    EXPECT_EQ(d.OutputChannel(), -1);
    // The channel "Create" made stays, holding missing values only.
    const int out = gravtest::ChannelNamed(o.s, "TerrainCorr");
    ASSERT_GE(out, 0);
    EXPECT_EQ(gravtest::Values(o.s, out), (std::vector<double>{M, M, M}));

    // The entry: a dialog left without a finished run reports nothing.
    int channel = 7;
    kvtest::Responder entry;
    entry.ExpectDialog<CTerrainCorrectionDlg>(IDD_TERRAIN_CORRECTION,
                                              [](CTerrainCorrectionDlg&) -> std::intptr_t { return IDCANCEL; });
    EXPECT_EQ(GravityTerrainCorrection(&o.s, nullptr, &channel), 0);
    EXPECT_EQ(channel, -1);
    o.s.changed = FALSE;
}

// While a run goes nothing that feeds it can change: the grid's Browse, the channels, the output and the
// parameters are disabled, a grid loaded meanwhile is refused, and every station is computed on the grid the run
// started with. Cancel and the close box stop the run before the dialog goes.
TEST(TerrainCorrectionDialog, NothingThatFeedsARunningCorrectionChanges)
{
    ThreeStations t;
    const std::string higher = terraintest::SaveGrid(terraintest::ConeGrid(926, 1852, 10000, 400, 500000, 4000000, 100),
                                                     kvtest::TestPath("higher.tgq"));
    gravtest::Opened o(t.f);
    RecordingTerrainDlg d(&o.s, nullptr);
    d.m_threads = 2;
    const int inputs[] = {IDC_TC_BROWSE, IDC_TC_X,     IDC_TC_Y,         IDC_TC_ELEVATION, IDC_TC_DENSITY,
                          IDC_TC_INNER,  IDC_TC_OUTER, IDC_TC_OVERWRITE, IDC_TC_CREATE,    IDC_TC_NEW_NAME};
    std::vector<int> enabledWhileRunning;
    d.atPoint = [&](int station) {
        if (station != 1) return;
        for (int id : inputs)
            if (d.GetDlgItem(id)->IsWindowEnabled()) enabledWhileRunning.push_back(id);
        // A click on Browse opens no file dialog (the strict prompts would fail the test), and a grid loaded
        // meanwhile is not taken while the stations before this one may still be computed on the first.
        kvtest::ClickItem(&d, IDC_TC_BROWSE);
        EXPECT_FALSE(d.LoadGrid(higher));
    };
    kvtest::Responder r;
    r.ExpectDialog<CTerrainCorrectionDlg>(IDD_TERRAIN_CORRECTION, [&](CTerrainCorrectionDlg&) -> std::intptr_t {
        d.SetDlgItemText(IDC_TC_INNER, "1852");
        d.SetDlgItemText(IDC_TC_OUTER, "10000");
        EXPECT_TRUE(d.LoadGrid(t.gridPath));
        kvtest::Responder done;
        done.ExpectContaining("Done!", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(KVPumpUntil([&] { return d.RunFinished(); }, 30000));
        EXPECT_TRUE(done.Done());
        // Once the run has ended the inputs are there again.
        for (int id : inputs) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        return IDCANCEL;
    });
    d.DoModal();
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(d.shown.size(), 3u);
    EXPECT_TRUE(enabledWhileRunning.empty()) << enabledWhileRunning.front();
    const auto values = gravtest::Values(o.s, gravtest::ChannelNamed(o.s, "TerrainCorr"));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(SameBits(values[0], Engine(t.grid, 1852, 10000, 500000, 4000000, 100)));
    EXPECT_TRUE(SameBits(values[1], Engine(t.grid, 1852, 10000, 500400, 3999000, 120)));

    // The close box during a run: it asks to wait, the station in hand finishes and the dialog closes.
    RecordingTerrainDlg closed(&o.s, nullptr);
    closed.m_threads = 1;
    closed.atPoint = [&](int station) {
        if (station != 0) return;
        kvtest::Responder wait;
        wait.Expect("Please wait until processing of current point is finished", IDOK);
        closed.SendMessage(WM_CLOSE);
        EXPECT_TRUE(wait.Done());
    };
    kvtest::Responder second;
    second.ExpectDialog<CTerrainCorrectionDlg>(IDD_TERRAIN_CORRECTION, [&](CTerrainCorrectionDlg&) -> std::intptr_t {
        EXPECT_TRUE(closed.LoadGrid(t.gridPath));
        kvtest::Responder ended;
        ended.Expect("The Terrain Correction process has been terminated!", IDOK);
        kvtest::ClickItem(&closed, IDOK);
        EXPECT_TRUE(KVPumpUntil([&] { return closed.KVEnded(); }, 30000));
        EXPECT_TRUE(ended.Done());
        return IDCANCEL;
    });
    EXPECT_EQ(closed.DoModal(), IDCANCEL);
    EXPECT_TRUE(second.Done());
    EXPECT_EQ(closed.shown.size(), 1u);
    o.s.changed = FALSE;
}

// The dialog's refusals of grid files.
TEST(TerrainCorrectionDialog, RotatedGridsAreRefused)
{
    ThreeStations t;
    gravtest::Opened o(t.f);
    std::vector<double> x(16, 0), y(16, 0), z(16, 1);
    const std::string rotated = kvtest::TestPath("rotated.tgq");
    ASSERT_EQ(SaveTGFFile(rotated, 4, 4, -10, 10, -10, 10, 0, 0, 0.002f, 0, x.data(), y.data(), z.data()), 1);
    kvtest::Responder r;
    r.ExpectDialog<CTerrainCorrectionDlg>(IDD_TERRAIN_CORRECTION, [&](CTerrainCorrectionDlg& d) -> std::intptr_t {
        {
            kvtest::Responder says;
            says.Expect("Grid has a rotation angle. Currently could not be handled", IDOK);
            EXPECT_FALSE(d.LoadGrid(rotated));
        }
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        {
            kvtest::Responder files;
            files.ExpectOpenFile({t.gridPath}, [](const KVFileDialogRequest& q) {
                EXPECT_NE(q.filter.find("Grid Files (*.tgq)"), std::string::npos);
            });
            kvtest::ClickItem(&d, IDC_TC_BROWSE);
        }
        EXPECT_TRUE(d.GridLoaded());
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        return IDCANCEL;
    });
    CTerrainCorrectionDlg d(&o.s, nullptr);
    d.DoModal();
    EXPECT_TRUE(r.Done());
}
