// The gravity tools' dialogs as a user opens them on a survey of real size (UTM metres, degrees, names as survey
// systems give them), with their first values and once their files are loaded: every text, number, list entry
// and header shows whole.
#include <gtest/gtest.h>

#include "AbsGravityDlg.h"
#include "GravToolsIds.h"
#include "GravityCorrectionDlg.h"
#include "LocalTerrainCorrectionDlg.h"
#include "TerrainCorrectionDlg.h"
#include "TopoGridWizardSheet.h"
#include "dem_fixture.h"
#include "grav_fixture.h"
#include "kv/gravtools/GravTools.h"
#include "kv/testing/text_fit.h"
#include "kv/testing/ui_driver.h"
#include "terrain_fixture.h"

using gravtest::Numeric;

namespace {

// Six stations on two lines of three: `i % 3` is the place along the line, `i / 3` the line. For i
// = 4 that gives x = 500025, y = 4000100, latitude 49.6592452 and longitude 10.2460582.
kvtest::SurveyFixture fieldSurvey()
{
    kvtest::SurveyFixture f;
    // The counts add up to six, the number of values pushed for every channel below; a change to
    // one must be carried through to the other.
    f.lines = {{"L100", 3}, {"L110", 3}};
    std::vector<double> x, y, lat, lon, elev, date, time, grav;
    for (int i = 0; i < 6; ++i) {
        x.push_back(500000.0 + 25.0 * (i % 3));
        y.push_back(4000000.0 + 100.0 * (i / 3));
        lat.push_back(49.6583452 + 0.0009 * (i / 3));
        lon.push_back(10.2457182 + 0.00034 * (i % 3));
        elev.push_back(412.35 + i);
        date.push_back(2024.45);
        // Dividing by 60.0 keeps the fraction, so the six readings run from 8.0 to about 8.0833;
        // an integer divisor would leave them all at 8.0.
        time.push_back(8.0 + i / 60.0);
        grav.push_back(980912.345678 + i);
    }
    // The first station comes back as the last, and each seven-character name fits the width of 8.
    f.channels = {gravtest::Text("Station", 8, {"BASE_01", "ST_0002", "ST_0003", "ST_0004", "ST_0005", "BASE_01"}),
                  Numeric("UTM_Easting", x),
                  Numeric("UTM_Northing", y),
                  Numeric("Latitude_WGS84", lat),
                  Numeric("Longitude_WGS84", lon),
                  Numeric("Elevation_m", elev),
                  Numeric("Date", date),
                  Numeric("Time_UTC", time),
                  Numeric("Gravity_mGal", grav)};
    return f;
}

}  // namespace

// Each handler is registered before the entry that opens its dialog, runs while that dialog is up,
// adds its misfits to the shared report and cancels.
TEST(GravToolsDialogs, TextsFitWithTheirFirstValues)
{
    gravtest::Opened o(fieldSurvey());
    std::string report;
    kvtest::Responder r;

    // Every page of the correction dialog, each with its lists and the overwrite list in place of the name.
    r.ExpectDialog<CGravityCorrectionDlg>(IDD_GRAVITY_CORRECTION, [&](CGravityCorrectionDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Gravity Correction");
        return IDCANCEL;
    });
    GravCorrection(&o.s, nullptr);

    r.ExpectDialog<CAbsGravityDlg>(IDD_ABS_GRAVITY, [&](CAbsGravityDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Absolute Gravity");
        return IDCANCEL;
    });
    AbsGravityCalculation(&o.s, nullptr);

    // The grid file has to be on disk before the entry runs, since the handler loads it from this
    // path while the dialog is open.
    const std::string gridPath = terraintest::SaveGrid(terraintest::ConeGrid(926, 1852, 10000, 200, 500000, 4000000,
                                                                             100),
                                                       kvtest::TestPath("terrain.tgq"));
    r.ExpectDialog<CTerrainCorrectionDlg>(IDD_TERRAIN_CORRECTION, [&](CTerrainCorrectionDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Terrain Correction");
        // EXPECT, not ASSERT: the handler returns a value, and a failing ASSERT would need a plain
        // `return`.
        EXPECT_TRUE(d.LoadGrid(gridPath));
        report += kvtest::TextMisfitReport(&d, "Terrain Correction, a grid loaded");
        return IDCANCEL;
    });
    // Passed to both terrain entries but not checked, as both dialogs are cancelled.
    int channel = -1;
    GravityTerrainCorrection(&o.s, nullptr, &channel);

    r.ExpectDialog<CLocalTerrainCorrectionDlg>(IDD_LOCAL_TERRAIN, [&](CLocalTerrainCorrectionDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Local Terrain Correction");
        return IDCANCEL;
    });
    LocalGravityTerrainCorrection(&o.s, nullptr, &channel);

    // The wizard's three steps, the region from the survey area and a model loaded.
    const demtest::Tile tile;
    // Heights vary with row and column: row 10, column 5 gives 380.
    const std::string dem = demtest::WriteTile("field", tile, [](int r, int c) { return 400 + 2 * c - 3 * r; });
    const std::string points = kvtest::TestPath("points.kvt");
    r.ExpectDialog<CTopogGridWizardSheet>(
        0,
        [&](CTopogGridWizardSheet& s) -> std::intptr_t {
            CTopogGridWizardPage1& p1 = s.m_page1;
            kvtest::ClickItem(&p1, IDC_TW_FROM_FILE);
            kvtest::ClickItem(&p1, IDC_TW_SURVEY_AREA);
            // Taken before the limits are typed in, while the fields still hold the survey's own
            // region.
            report += kvtest::TextMisfitReport(&s, "Wizard step 1, the survey's area");
            // The typed box, 0.25 by 0.3 degrees, still encloses all six stations.
            p1.SetDlgItemText(IDC_TW_MIN_LON, "10.2");
            p1.SetDlgItemText(IDC_TW_MAX_LON, "10.45");
            p1.SetDlgItemText(IDC_TW_MIN_LAT, "49.6");
            p1.SetDlgItemText(IDC_TW_MAX_LAT, "49.9");
            s.PressButton(ID_WIZNEXT);
            EXPECT_EQ(s.GetActiveIndex(), 1);
            CTopogGridWizardPage2& p2 = s.m_page2;
            {
                // A responder of its own answers the file dialog, and its scope ends before the
                // output is chosen.
                kvtest::Responder files;
                files.ExpectOpenFile({dem.substr(0, dem.size() - 4)});
                kvtest::ClickItem(&p2, IDC_TW_DEM_BROWSE);
            }
            // Cutting four characters passes the path without ".kvt", ending in "points".
            p2.ChooseOutput(points.substr(0, points.size() - 4));
            report += kvtest::TextMisfitReport(&s, "Wizard step 2, a model chosen");
            s.PressButton(ID_WIZNEXT);
            EXPECT_EQ(s.GetActiveIndex(), 2);
            report += kvtest::TextMisfitReport(&s, "Wizard step 3");
            return IDCANCEL;
        },
        "sheet");
    RegionalTopoGrid(&o.s, nullptr);
    // A dialog that never opened would add nothing to the report, so an empty report counts only
    // if every expected dialog came up.
    EXPECT_TRUE(r.Done());
    // Comparing with an empty string prints the misfits of all the dialogs in one failure.
    EXPECT_EQ(report, "");
}
