// The three terrain commands in the real program, offscreen: the main frame loads the library from its program
// folder, the wizard grids a flat model region into a grid file, the regional and the local correction write
// channels whose values meet the closed forms of that ground, and each finished correction tells the plotter which
// channel is new.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "dem_fixture.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/recording_view.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dialog.h"
#include "kv/user_messages.h"
#include "terrain_closed_form.h"

namespace {

kvtest::FixtureChannel channel(std::string name, std::vector<double> v)
{
    kvtest::FixtureChannel c;
    c.name = std::move(name);
    c.values = std::move(v);
    return c;
}

std::string stations()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {channel("STATION", {1, 2}), channel("LONG", {10.3, 10.35}), channel("LAT", {49.7, 49.75}),
                  channel("UTM_X", {0, 0}),   channel("UTM_Y", {0, 0}),       channel("ELEV", {1000, 1000})};
    return f.Write(kvtest::TestPath("stations.kvt"));
}

}  // namespace

TEST(GravToolsProgram, TerrainCommandsFromTheMenu)
{
    kvapptest::AppRun run{{}, false};
    run.StartWithoutPrompt();
    ASSERT_TRUE(run.started);
    CFileSession* s = run.Open(stations());
    ASSERT_NE(s, nullptr);
    CMainFrame* main = run.Frame();
    ASSERT_NE(main, nullptr);
    // The plotter as a recording view, to see what the frame tells it.
    std::vector<std::string> log;
    kvtest::RecordingPane plot("plot", &log);
    CDocument* plotter = s->GetPlotterDocument();
    s->SetPlotterDocument(&plot.document);

    // 2827: the wizard, from a region over the stations to a grid of 600 m cells.
    const demtest::Tile tile;
    const std::string dem = demtest::WriteTile("program", tile, [](int, int) { return 1100; });
    const std::string points = kvtest::TestPath("points.kvt"), grid = kvtest::TestPath("program.tgq");
    {
        kvtest::Responder r;
        r.ExpectModal("sheet", 0, [&](void* object) -> std::intptr_t {
            auto* sheet = static_cast<CPropertySheet*>(object);
            CPropertyPage* step1 = sheet->GetPage(0);
            step1->SetDlgItemText(4084, "10.05");
            step1->SetDlgItemText(4085, "10.6");
            step1->SetDlgItemText(4082, "49.55");
            step1->SetDlgItemText(4083, "49.95");
            sheet->PressButton(ID_WIZNEXT);
            CPropertyPage* step2 = sheet->GetPage(1);
            kvtest::Responder files;
            files.ExpectOpenFile({dem});
            kvtest::ClickItem(step2, 4055);
            files.ExpectSaveFile(points);
            kvtest::ClickItem(step2, 4064);
            sheet->PressButton(ID_WIZNEXT);
            EXPECT_EQ(sheet->GetActiveIndex(), 2);
            CPropertyPage* step3 = sheet->GetPage(2);
            step3->SetDlgItemText(4095, "600");
            files.ExpectSaveFile(grid);
            kvtest::ClickItem(step3, 4098);
            EXPECT_TRUE(files.Done());
            sheet->PressButton(ID_WIZFINISH);
            return ID_WIZFINISH;
        });
        main->SendMessage(WM_COMMAND, 2827, 0);
        EXPECT_TRUE(r.Done());
    }
    ASSERT_TRUE(std::ifstream(grid).good());
    EXPECT_TRUE(log.empty());

    // 2826: the regional correction over that grid. The stations get their UTM coordinates first.
    const int utmX = 3, utmY = 4;
    std::vector<double> xs = {592950, 596500}, ys = {5506000, 5511600};
    s->WriteProfChanDataToFile(xs.data(), 2, utmX, 0, 0);
    s->WriteProfChanDataToFile(ys.data(), 2, utmY, 0, 0);
    {
        kvtest::Responder r;
        r.ExpectModal("dialog", 4007, [&](void* object) -> std::intptr_t {
            auto* d = static_cast<CDialog*>(object);
            kvtest::Responder files;
            files.ExpectOpenFile({grid});
            kvtest::ClickItem(d, 4046);
            EXPECT_TRUE(d->GetDlgItem(IDOK)->IsWindowEnabled());
            d->SetDlgItemText(3010, "2400");  // r1: four cells of the grid
            d->SetDlgItemText(3011, "8000");
            kvtest::Responder done;
            done.Expect("Done!", IDOK);
            kvtest::ClickItem(d, IDOK);
            EXPECT_TRUE(KVPumpUntil([&] { return done.Done(); }, 30000));
            return IDCANCEL;
        });
        main->SendMessage(WM_COMMAND, 2826, 0);
        EXPECT_TRUE(r.Done());
    }
    ASSERT_EQ(s->GetChannelNumber(), 7);
    EXPECT_EQ(s->GetChannelName(6), "TerrainCorr");
    // The model is flat 100 m above the stations: the ring is the flat annulus, a little more for the ground
    // inside r1 that the cells across the inner circle bring in (under 1 % with cells of a quarter of r1).
    const double r1 = 2400, r2 = 8000, rise = 100, annulus = terraintest::Annulus(r1, r2, rise);
    const std::vector<double> ring = kvtest::SessionValues(*s, 6);
    ASSERT_EQ(ring.size(), 2u);
    for (double v : ring) {
        EXPECT_GE(v, annulus);
        EXPECT_LE(v, 1.01 * annulus);
    }
    const std::string refresh = std::to_string(UM_REFRESH_CHANNEL_DATA - WM_USER);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "plot:" + refresh + ",1,6");

    // 2828: the local correction from the 360 points on r1 around the first station, at the model's height.
    std::vector<double> px, py, pz;
    terraintest::RimPoints(r1, rise, px, py, pz);
    for (std::size_t k = 0; k < px.size(); ++k) px[k] += xs[0], py[k] += ys[0], pz[k] += 1000;
    kvtest::SurveyFixture p;
    p.lines = {{"P", static_cast<long>(px.size())}};
    p.channels = {channel("STATION", std::vector<double>(px.size(), 1)), channel("X", px), channel("Y", py),
                  channel("ELEV", pz)};
    const std::string pointsFile = p.Write(kvtest::TestPath("local.kvt"));
    {
        kvtest::Responder r;
        r.ExpectModal("dialog", 4013, [&](void* object) -> std::intptr_t {
            auto* d = static_cast<CDialog*>(object);
            kvtest::Responder files;
            files.ExpectOpenFile({pointsFile});
            kvtest::ClickItem(d, 4046);
            // The data file's own UTM channels.
            auto* x = dynamic_cast<CComboBox*>(d->GetDlgItem(4101));
            auto* y = dynamic_cast<CComboBox*>(d->GetDlgItem(4102));
            if (!x || !y) return IDCANCEL;
            x->SetCurSel(x->FindStringExact(-1, "UTM_X"));
            y->SetCurSel(y->FindStringExact(-1, "UTM_Y"));
            kvtest::Responder done;
            done.Expect("Done!", IDOK);
            kvtest::ClickItem(d, IDOK);
            EXPECT_TRUE(done.Done());
            return IDCANCEL;
        });
        main->SendMessage(WM_COMMAND, 2828, 0);
        EXPECT_TRUE(r.Done());
    }
    ASSERT_EQ(s->GetChannelNumber(), 8);
    EXPECT_EQ(s->GetChannelName(7), "Local_Terrain");
    const auto local = kvtest::SessionValues(*s, 7);
    const double cone = terraintest::Cone(r1, rise), closed = terraintest::ClosedForm(r1, r2, rise);
    EXPECT_NEAR(local[0], cone, 0.01 * cone);
    EXPECT_NEAR(ring[0] + local[0], closed, 0.01 * closed);
    EXPECT_EQ(local[1], 0);
    EXPECT_EQ(log.back(), "plot:" + refresh + ",1,7");
    s->SetPlotterDocument(plotter);
    s->changed = FALSE;
}
