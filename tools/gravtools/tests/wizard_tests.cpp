// The regional topography grid wizard over real files: the region from the survey area, a model region loaded
// into a points file, the grid of a model linear in longitude and latitude against GDAL's warp of the same model
// to UTM, the cell sizes refused at "Finish", and points in two UTM zones.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GravChannels.h"
#include "GravToolsIds.h"
#include "RegionalGrid.h"
#include "TopoGridWizardSheet.h"
#include "dem_fixture.h"
#include "grav_fixture.h"
#include "kv/core/KVGridFile.h"
#include "kv/gravtools/GravTools.h"
#include "kv/testing/run_program.h"
#include "kv/testing/survey_readback.h"
#include "kv/testing/ui_driver.h"

using gravtest::M;
using gravtest::Numeric;

namespace {

// Holds one grid file read back into memory. The arrays that ReadTGFFile hands over belong to this
// object and go with it, so it must not be copied: two destructors would delete the same arrays.
// When ok is false the arrays may still be null, so callers assert ok before they index them. uMin
// to vMax are offsets from the centre xc, yc, while X and Y are used below as full coordinates.
struct Grid {
    explicit Grid(const std::string& path)
    {
        ok = ReadTGFFile(path, nU, nV, uMin, uMax, vMin, vMax, xc, yc, angle, radius, X, Y, Z) == 1;
    }
    ~Grid() { delete[] X, delete[] Y, delete[] Z; }
    bool ok = false;
    int nU = 0, nV = 0;
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0, xc = 0, yc = 0, radius = 0;
    float angle = 0;
    double *X = nullptr, *Y = nullptr, *Z = nullptr;
};

// Six decimals keep a UTM coordinate in metres to the micrometre, so the extent given to gdalwarp
// does not shift the nodes by any amount that matters here.
std::string Fixed(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// GDAL's bilinear warp of the model to the grid's nodes (zone, WGS84), as rows from the north.
std::vector<double> GdalWarp(const std::string& dem, const Grid& g, int zone)
{
    // nU nodes have nU - 1 gaps between them, hence the divisors; a grid of one column or one row
    // would divide by zero.
    const double du = (g.uMax - g.uMin) / (g.nU - 1), dv = (g.vMax - g.vMin) / (g.nV - 1);
    const double x0 = g.uMin + g.xc, y0 = g.vMin + g.yc, x1 = g.uMax + g.xc, y1 = g.vMax + g.yc;
    const std::string tif = kvtest::TestPath("warp.tif"), xyz = kvtest::TestPath("warp.xyz");
    std::remove(tif.c_str());
    // GDAL's extent runs along the outer edges of its pixels and its values stand at their
    // centres, so the extent is widened by half a step on each side. Three nodes at 0, 600 and
    // 1200 give an extent of -300 to 1500, and three pixels over it have their centres at 0, 600
    // and 1200 again. The threshold 0 after -et makes GDAL transform each pixel exactly instead of
    // interpolating between a few, and Float64 keeps the fractions of the bilinear values.
    auto r = kvtest::RunProgram({"gdalwarp",
                                 "-q",
                                 "-overwrite",
                                 "-s_srs",
                                 "EPSG:4326",
                                 "-t_srs",
                                 "+proj=utm +zone=" + std::to_string(zone) + " +ellps=WGS84",
                                 "-et",
                                 "0",
                                 "-te",
                                 Fixed(x0 - du / 2),
                                 Fixed(y0 - dv / 2),
                                 Fixed(x1 + du / 2),
                                 Fixed(y1 + dv / 2),
                                 "-ts",
                                 std::to_string(g.nU),
                                 std::to_string(g.nV),
                                 "-r",
                                 "bilinear",
                                 "-ot",
                                 "Float64",
                                 "-dstnodata",
                                 "-99999",
                                 dem,
                                 tif});
    // gtest's ASSERT macros return without a value and cannot be used in a function that returns
    // one. A failed program is therefore only recorded here, and the caller's assertion on the
    // number of values ends the test.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    r = kvtest::RunProgram({"gdal_translate", "-q", "-of", "XYZ", tif, xyz});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The XYZ text has one line a pixel, the columns running fastest and the first row in the
    // north. Only the values are kept, so their order is all that ties them to the nodes. A file
    // that cannot be opened gives an empty vector.
    std::ifstream in(xyz);
    std::vector<double> values;
    double x = 0, y = 0, v = 0;
    while (in >> x >> y >> v) values.push_back(v);
    return values;
}

// Tells whether the sheet shows the page expected after the button, pages counted from 0. A step
// that must be refused is checked by expecting the page it started on. Messages the button brings
// up have to be announced to a Responder before the call.
bool Pressed(CPropertySheet& s, UINT id, int expectPage)
{
    s.PressButton(id);
    return s.GetActiveIndex() == expectPage;
}

}  // namespace

// Walks the three steps in one run of the wizard, trying a refusal in each before going on with
// valid input, then reads the grid file back once the wizard has closed. The order matters: each
// step works on what the step before it left in the pages and on disk.
TEST(TopoGridWizard, RegionModelPointsAndGrid)
{
    // A model linear in longitude and latitude (2 m a column, 3 m a row southwards).
    const demtest::Tile tile;
    // Row 10, column 5 holds 1000 + 10 - 30 = 980. On a plane bilinear interpolation adds no error
    // of its own, which makes GDAL's result a fair measure for the gridding.
    const std::string dem = demtest::WriteTile("linear", tile, [](int r, int c) { return 1000 + 2 * c - 3 * r; });
    kvtest::SurveyFixture f;
    // The fourth location is deleted: the survey area leaves it out.
    f.lines = {{"L1", 4}};
    f.channels = {Numeric("Station", {1, 2, 3, 4}), Numeric("LONG", {10.3, 10.2, 10.5, 14}),
                  Numeric("LAT", {49.6, 49.7, 49.8, 40})};
    gravtest::Opened o(f);
    // Were this location counted, the region would reach to 14.5 in longitude and down to 39.5 in
    // latitude, and the expectations on the survey area would fail.
    o.s.MarkLocation(0, 3, 1);
    const std::string points = kvtest::TestPath("points.kvt"), grid = kvtest::TestPath("region.tgq");
    kvtest::Responder r;
    // The function given here runs later, when RegionalTopoGrid below opens the sheet. The locals
    // it captures by reference must live until that call has returned.
    r.ExpectDialog<CTopogGridWizardSheet>(
        0,
        [&](CTopogGridWizardSheet& s) -> std::intptr_t {
            CTopogGridWizardPage1& p1 = s.m_page1;
            EXPECT_FALSE(p1.GetDlgItem(IDC_TW_SURVEY_AREA)->IsWindowEnabled());
            kvtest::ClickItem(&p1, IDC_TW_FROM_FILE);
            EXPECT_TRUE(p1.GetDlgItem(IDC_TW_SURVEY_AREA)->IsWindowEnabled());
            kvtest::ClickItem(&p1, IDC_TW_SURVEY_AREA);
            // Moves the text of the controls into the members, so the numbers compared below are
            // those the user would see in the fields.
            p1.UpdateData(TRUE);
            // The area is the survey's own range with half a degree added on each side: 10.2 to
            // 10.5 becomes 9.7 to 11.
            EXPECT_DOUBLE_EQ(p1.m_minLon, 10.2 - 0.5);
            EXPECT_DOUBLE_EQ(p1.m_maxLon, 10.5 + 0.5);
            EXPECT_DOUBLE_EQ(p1.m_maxLat, 49.8 + 0.5);
            EXPECT_DOUBLE_EQ(p1.m_minLat, 49.6 - 0.5);
            {
                kvtest::Responder says;
                says.Expect("Check settings for covered area", IDOK);
                p1.SetDlgItemText(IDC_TW_MIN_LAT, "49.6");
                // Leaves a region only 0.00005 degrees high. The step refuses it although the
                // maximum is above the minimum, and the sheet stays on page 0.
                p1.SetDlgItemText(IDC_TW_MAX_LAT, "49.60005");
                EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 0));
            }
            p1.SetDlgItemText(IDC_TW_MIN_LON, "10.2");
            p1.SetDlgItemText(IDC_TW_MAX_LON, "10.45");
            p1.SetDlgItemText(IDC_TW_MAX_LAT, "49.9");
            EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 1));

            CTopogGridWizardPage2& p2 = s.m_page2;
            EXPECT_EQ(p2.GetDlgItemText(IDC_TW_MAX_LON), "10.45");
            {
                kvtest::Responder files;
                // The name is handed over without its last four characters, the extension. The
                // field must then show the full name, so the page has to add the extension itself.
                files.ExpectOpenFile({dem.substr(0, dem.size() - 4)});
                kvtest::ClickItem(&p2, IDC_TW_DEM_BROWSE);
            }
            EXPECT_EQ(p2.GetDlgItemText(IDC_TW_DEM_FILE), dem);
            EXPECT_EQ(p2.GetDlgItemText(IDC_TW_ROWS), "60");
            {
                kvtest::Responder says;
                says.Expect("Specify file to export data", IDOK);
                EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 1));
            }
            p2.ChooseOutput(points.substr(0, points.size() - 4));
            // Next makes the extraction itself when none has been made: "Load Data" was not
            // pressed, yet the page reports itself loaded afterwards.
            EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 2));
            EXPECT_TRUE(p2.Loaded());

            CTopogGridWizardPage3& p3 = s.m_page3;
            EXPECT_EQ(p3.GetDlgItemText(IDC_TW_ELEVATION_FILE), points);
            // UTM zones are 6 degrees wide and zone 32 runs from 6 to 12 degrees east, which holds
            // the whole region. GdalWarp is given the same zone below; with another one the two
            // grids could not be compared.
            EXPECT_EQ(p3.GetDlgItemText(IDC_TW_ZONE), "32");
            EXPECT_EQ(p3.m_ellipsoid.GetCount(), 28);
            // The number stored with an entry is looked up through its name, so this check does
            // not depend on where the entry stands in the list.
            EXPECT_EQ(p3.m_ellipsoid.GetItemData(p3.m_ellipsoid.FindStringExact(-1, "NAD-27")), 5u);
            // The blank at the end belongs to the name. FindStringExact compares the whole text
            // and would return a negative index without it.
            EXPECT_GE(p3.m_ellipsoid.FindStringExact(-1, "KRASSOVSKY "), 0);
            EXPECT_EQ(kvgrav::SelectedText(p3.m_ellipsoid), "WGS-84");
            {
                kvtest::Responder says;
                says.Expect("Specify output grid file name", IDOK);
                s.PressButton(ID_WIZFINISH);
            }
            p3.ChooseGrid(grid);
            // The region is roughly 18 by 33 km, so a cell of 0.001 m would ask for millions of
            // nodes along each side. After each refusal the sheet must still be open, because the
            // next size is tried in the same wizard.
            for (const char* cell : {"0", "-5", "0.001"}) {
                SCOPED_TRACE(cell);
                p3.SetDlgItemText(IDC_TW_CELL, cell);
                kvtest::Responder says;
                says.Expect("Check settings for grid cell size", IDOK);
                s.PressButton(ID_WIZFINISH);
                EXPECT_FALSE(s.KVEnded());
                EXPECT_TRUE(says.Done());
            }
            p3.SetDlgItemText(IDC_TW_CELL, "600");
            // Drops whatever the refused attempts recorded, so the list compared below holds the
            // stages of this run alone.
            p3.m_stages.clear();
            s.PressButton(ID_WIZFINISH);
            EXPECT_TRUE(s.KVEnded());
            EXPECT_EQ(p3.m_stages, (std::vector<std::string>{"Calculate UTM Coordinates...", "", "Build Grid..."}));
            return ID_WIZFINISH;
        },
        "sheet");
    EXPECT_EQ(RegionalTopoGrid(&o.s, nullptr), ID_WIZFINISH);
    EXPECT_TRUE(r.Done());
    o.s.changed = FALSE;

    Grid g(grid);
    // Has to stop the test here: the lines below index Z and divide by the node counts less one.
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.angle, 0);
    ASSERT_GE(g.nU, 3);
    const auto warped = GdalWarp(dem, g, 32);
    // The loop indexes both grids by the same node counts, so a warp with fewer values would be
    // read past its end.
    ASSERT_EQ(warped.size(), static_cast<std::size_t>(g.nU) * g.nV);
    double worst = 0;
    for (int j = 1; j + 1 < g.nV; ++j)
        for (int i = 1; i + 1 < g.nU; ++i) {
            const double ours = g.Z[static_cast<std::size_t>(j) * g.nU + i];
            // The grid file starts with its southern row and GDAL's with its northern one, so the
            // row is mirrored: with 50 rows, j = 1 is GDAL's row 48. The loop leaves out the
            // outermost nodes on all four sides.
            const double theirs = warped[static_cast<std::size_t>(g.nV - 1 - j) * g.nU + i];
            // Keeps nodes without an elevation out of the comparison. A NaN fails here as well,
            // whereas std::max would pass over it and leave worst unchanged.
            ASSERT_LT(std::fabs(ours), 1e29) << i << " " << j;
            worst = std::max(worst, std::fabs(ours - theirs));
        }
    // The natural-neighbour nodes of this lattice swing by up to 0.39 m about the model's own plane, with the period
    // of the model's rows: the gridding keeps the smooth interpolant, which with no data gradients is flat at every
    // data point. GDAL's bilinear nodes lie within 0.1 m of the plane.
    EXPECT_LE(worst, 0.5);
    std::printf("inner nodes of the %d x %d grid within %.4f m of GDAL's warp\n", g.nU, g.nV, worst);
}

// Step 3 binds the projection library by its file name: a library that is not there, or that lacks one of the two
// entries, is told and the step is not entered.
TEST(TopoGridWizard, TheProjectionLibraryIsBoundByName)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 1}};
    f.channels = {Numeric("LONG", {10.3}), Numeric("LAT", {49.6})};
    gravtest::Opened o(f);
    // The first case fails to load at all; the other two load and then lack one entry each, so
    // each message shows which lookup failed.
    const struct {
        const char* file;
        const char* message;
    } cases[] = {{"NoSuchMapProj.dll", "Unable to load MapProj module"},
                 {"MapProjWithout_TO_MERCATOR.dll", "Function 00TM1 not found"},
                 {"MapProjWithout_TO_ZONE.dll", "Function 00TM2 not found"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CTopogGridWizardSheet sheet(&o.s, nullptr);
        // Has to be set before OnSetActive, where the library is bound. The page is called
        // directly, without running the sheet, and each case takes a new sheet so that nothing
        // bound earlier carries over.
        sheet.m_page3.m_libraryFile = c.file;
        kvtest::Responder r;
        r.Expect(c.message, IDOK);
        // In MFC a FALSE from OnSetActive keeps the page from becoming the active one.
        EXPECT_FALSE(sheet.m_page3.OnSetActive());
        EXPECT_TRUE(r.Done());
    }
}

// The wizard's Cancel while step 2 writes the points stops the load (the wizard stays, the file is not made);
// "Load Data" then loads again, each channel under its status text.
TEST(TopoGridWizard, CancelStopsALoadFirst)
{
    const demtest::Tile tile;
    const std::string dem = demtest::WriteTile("stopped", tile, [](int r, int c) { return r - c; });
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 1}};
    f.channels = {Numeric("LONG", {10.3}), Numeric("LAT", {49.6})};
    gravtest::Opened o(f);
    const std::string points = kvtest::TestPath("stopped.kvt");
    kvtest::Responder r;
    r.ExpectDialog<CTopogGridWizardSheet>(
        0,
        [&](CTopogGridWizardSheet& s) -> std::intptr_t {
            CTopogGridWizardPage1& p1 = s.m_page1;
            p1.SetDlgItemText(IDC_TW_MIN_LON, "10.1");
            p1.SetDlgItemText(IDC_TW_MAX_LON, "10.5");
            p1.SetDlgItemText(IDC_TW_MIN_LAT, "49.6");
            p1.SetDlgItemText(IDC_TW_MAX_LAT, "49.9");
            EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 1));
            CTopogGridWizardPage2& p2 = s.m_page2;
            p2.ChooseModel(dem);
            p2.ChooseOutput(points);
            // The Cancel is taken while the load runs, at its first progress.
            ::PostMessage(s.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
            // The click returns only when the load has ended, so its outcome can be read at once.
            // The Cancel had to be posted: a sent one would be handled before the load had begun.
            kvtest::ClickItem(&p2, IDC_TW_LOAD);
            EXPECT_FALSE(s.KVEnded());
            EXPECT_FALSE(p2.Loaded());
            EXPECT_EQ(p2.LastLoad().status, KVToolStatus::Cancelled);
            // Only the first stage was entered, which shows that the Cancel took effect there and
            // not after the whole extraction.
            EXPECT_EQ(p2.m_stages, std::vector<std::string>{"Export Longitude"});
            EXPECT_FALSE(std::filesystem::exists(points));
            EXPECT_EQ(p2.GetDlgItemText(IDC_TW_LOAD), "Load Data");
            EXPECT_TRUE(p2.GetDlgItem(IDC_TW_DEM_BROWSE)->IsWindowEnabled());
            p2.m_stages.clear();
            kvtest::ClickItem(&p2, IDC_TW_LOAD);
            EXPECT_EQ(p2.LastLoad().status, KVToolStatus::Done);
            EXPECT_EQ(p2.m_stages,
                      (std::vector<std::string>{"Export Longitude", "Export Latitude", "Read DEM and dump data"}));
            EXPECT_TRUE(std::filesystem::exists(points));
            return IDCANCEL;
        },
        "sheet");
    EXPECT_NE(RegionalTopoGrid(&o.s, nullptr), ID_WIZFINISH);
    EXPECT_TRUE(r.Done());
}

// Node counts: truncated, at least 3, at most 10^8 nodes.
TEST(TopoGridWizard, NodeCountsPointsMergedAndLeftOut)
{
    // 45500 / 1000 = 45.5 gives 45 nodes, and 500 / 1000 gives 0, raised to 3. At a cell of 100
    // the square has 10000 x 10000 nodes, exactly the limit and still taken; at 99 it has 10101 x
    // 10101, about 1.02e8, and is refused. NaN compares false with everything, so it needs its own
    // case.
    const struct {
        double xSpan, ySpan, cell;
        bool ok;
        int nU, nV;
    } cases[] = {
        {45500, 30200, 1000, true, 45, 30},  {500, 800, 1000, true, 3, 3},
        {1e6, 1e6, 100, true, 10000, 10000}, {1e6, 1e6, 99, false, 0, 0},
        {1000, 1000, 0, false, 0, 0},        {1000, 1000, -1, false, 0, 0},
        {1000, 1000, 1e-3, false, 0, 0},     {1000, 1000, std::nan(""), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xSpan << " x " << c.ySpan << " at " << c.cell);
        int nU = 0, nV = 0;
        EXPECT_EQ(kvgrav::GridNodeCounts(c.xSpan, c.ySpan, c.cell, nU, nV), c.ok);
        if (c.ok) EXPECT_EQ(std::make_pair(nU, nV), std::make_pair(c.nU, c.nV));
    }
    // Points on a lattice, one doubled 0.0005 m away (merged, the mean of both elevations), and points without a
    // position (left out rather than widening the extents).
    kvgrav::ElevationPoints p;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            p.lon.push_back(10 + 0.01 * c);
            p.lat.push_back(50 + 0.01 * r);
            p.elevation.push_back(100);
        }
    // Index 12 is row 2, column 2, the centre of the lattice at 10.02, 50.02. With its double at
    // 110 the mean is 100 like all the other points; keeping just one of the two would leave 90 or
    // 110 there.
    p.elevation[12] = 90;
    // One degree of longitude is about 71700 m at this latitude, so the quotient turns 0.0005 m
    // into degrees.
    p.lon.push_back(10.02 + 0.0005 / 71700), p.lat.push_back(50.02), p.elevation.push_back(110);
    p.lon.push_back(M), p.lat.push_back(50), p.elevation.push_back(5000);
    p.lon.push_back(10), p.lat.push_back(std::nan("")), p.elevation.push_back(5000);
    kvgrav::RegionalGridSettings s;
    s.gridPath = kvtest::TestPath("lattice.tgq");
    s.cell = 100;
    const auto result = kvgrav::BuildRegionalGrid(p, s);
    ASSERT_EQ(result.status, KVToolStatus::Done);
    EXPECT_EQ(result.left, 2);
    // Of the 28 points 2 have no position and 1 is merged into its double, which leaves the 25 of
    // the lattice.
    EXPECT_EQ(result.used, 25);
    // The lattice is 0.04 degrees wide, about 2870 m. A point without a position taken into the
    // extents would push the width past the limit.
    EXPECT_LT(result.uMax - result.uMin, 3000);
    Grid g(s.gridPath);
    ASSERT_TRUE(g.ok);
    // The merged point carries 100 at the lattice's centre, so the node nearest it is 100 too.
    double nearest = 1e30, value = 0;
    const double cx = (g.uMin + g.uMax) / 2 + g.xc, cy = (g.vMin + g.vMax) / 2 + g.yc;
    for (int k = 0; k < g.nU * g.nV; ++k) {
        const double d = std::hypot(g.X[k] - cx, g.Y[k] - cy);
        if (d < nearest) nearest = d, value = g.Z[k];
    }
    EXPECT_NEAR(value, 100, 0.5);

    // No point with a usable position: the message names the coordinates, not the cell size; no grid is written.
    kvgrav::ElevationPoints none;
    // Each of the three points lacks a usable position in its own way: a missing longitude, a
    // missing latitude and a longitude that is NaN. The cell size stays at the valid 100, so it
    // cannot be the reason for the refusal.
    none.lon = {M, 10, std::nan("")}, none.lat = {50, M, 50}, none.elevation = {1, 2, 3};
    // Needs a name of its own: lattice.tgq exists by now, and the check that no file was made
    // would fail on it.
    s.gridPath = kvtest::TestPath("none.tgq");
    kvtest::Responder r;
    r.Expect("None of the 3 points of the elevation file has a longitude and latitude that can be converted to UTM "
             "coordinates.\nNo grid was made.",
             IDOK);
    EXPECT_EQ(kvgrav::BuildRegionalGrid(none, s).status, KVToolStatus::Refused);
    EXPECT_TRUE(r.Done());
    EXPECT_FALSE(std::filesystem::exists(s.gridPath));
}

// Points across UTM zones 31 and 32: the warning, and the grid is built all the same.
TEST(TopoGridWizard, TwoZonesWarnAndGridAllTheSame)
{
    demtest::Tile tile;
    // The model starts at 5.5 degrees east, west of the boundary between the zones at 6 degrees.
    tile.rows = 20, tile.cols = 140, tile.ulx = 5.5, tile.uly = 45.1;
    const std::string dem = demtest::WriteTile("zones", tile, [](int r, int c) { return 100 + r + c; });
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 1}};
    f.channels = {Numeric("LONG", {6}), Numeric("LAT", {45})};
    gravtest::Opened o(f);
    const std::string grid = kvtest::TestPath("zones.tgq");
    kvtest::Responder r;
    r.ExpectDialog<CTopogGridWizardSheet>(
        0,
        [&](CTopogGridWizardSheet& s) -> std::intptr_t {
            // The region reaches beyond the model's western and northern edges, so the points come
            // from the part that both cover.
            s.m_page1.SetDlgItemText(IDC_TW_MIN_LON, "5");
            s.m_page1.SetDlgItemText(IDC_TW_MAX_LON, "7");
            s.m_page1.SetDlgItemText(IDC_TW_MIN_LAT, "44");
            s.m_page1.SetDlgItemText(IDC_TW_MAX_LAT, "46");
            EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 1));
            s.m_page2.ChooseModel(dem);
            s.m_page2.ChooseOutput(kvtest::TestPath("zones.kvt"));
            kvtest::Responder says;
            says.Expect("File has data from several UTM Grid Zones.\n UTM coordinates could be corrupted", IDOK);
            // The message only warns: the wizard goes on to step 3, which offers zone 31, the zone
            // of the western points.
            EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 2));
            EXPECT_TRUE(says.Done());
            EXPECT_EQ(s.m_page3.GetDlgItemText(IDC_TW_ZONE), "31");
            s.m_page3.ChooseGrid(grid);
            s.m_page3.SetDlgItemText(IDC_TW_CELL, "2000");
            s.PressButton(ID_WIZFINISH);
            return ID_WIZFINISH;
        },
        "sheet");
    EXPECT_EQ(RegionalTopoGrid(&o.s, nullptr), ID_WIZFINISH);
    Grid g(grid);
    EXPECT_TRUE(g.ok);
}

// The loaded flag: coming back to step 2 and going on with nothing changed takes the extraction already made; a new
// region, another output file or another mode extracts again. The model is rewritten (every sample 100, then 200)
// between the two passes, so the file written shows which extraction it holds.
TEST(TopoGridWizard, LoadedFlagClearsOnANewRegionOutputOrMode)
{
    const demtest::Tile tile;
    // Each entry of lines is a line's name and its number of points. The first region gives 26 x
    // 26 = 676 points; raising its northern edge by 0.005 degrees adds one row of 26, which makes
    // 702. In the last case the second extraction is added as a line of its own behind the first.
    const struct {
        const char* change;
        const char* read;  // the file that the second pass leaves to step 3
        std::vector<std::string> lines;
        double second;  // the elevations of its last line
    } cases[] = {
        {"nothing", "points", {"RegionalGrid_1:676"}, 100},
        {"region", "points", {"RegionalGrid_1:702"}, 200},
        {"output file", "other", {"RegionalGrid_1:676"}, 200},
        {"mode", "points", {"RegionalGrid_1:676", "RegionalGrid_2:676"}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string dem = demtest::WriteTile("flag", tile, [](int, int) { return 100; });
        const std::string points = kvtest::TestPath("points.kvt"), other = kvtest::TestPath("other.kvt");
        // The cases share their file names, so files left by the case before would be taken for
        // this one's output.
        std::remove(points.c_str());
        std::remove(other.c_str());
        kvtest::SurveyFixture f;
        f.lines = {{"L1", 1}};
        f.channels = {Numeric("LONG", {10.2}), Numeric("LAT", {49.7})};
        gravtest::Opened o(f);
        kvtest::Responder r;
        r.ExpectDialog<CTopogGridWizardSheet>(
            0,
            [&](CTopogGridWizardSheet& s) -> std::intptr_t {
                CTopogGridWizardPage1& p1 = s.m_page1;
                CTopogGridWizardPage2& p2 = s.m_page2;
                p1.SetDlgItemText(IDC_TW_MIN_LON, "10.1");
                p1.SetDlgItemText(IDC_TW_MAX_LON, "10.3");
                p1.SetDlgItemText(IDC_TW_MIN_LAT, "49.6");
                p1.SetDlgItemText(IDC_TW_MAX_LAT, "49.8");
                EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 1));
                p2.ChooseModel(dem);
                p2.ChooseOutput(points);
                EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 2));
                // The path and all settings stay the same and only the samples change, so the
                // elevations alone tell whether the second pass read the model again.
                demtest::WriteTile("flag", tile, [](int, int) { return 200; });
                EXPECT_TRUE(Pressed(s, ID_WIZBACK, 1));
                EXPECT_TRUE(p2.Loaded());
                const std::string change = c.change;
                if (change == "region") {
                    // The region is entered in step 1 and reaches step 2 through Next, so this
                    // case goes back one page further than the others.
                    EXPECT_TRUE(Pressed(s, ID_WIZBACK, 0));
                    p1.SetDlgItemText(IDC_TW_MAX_LAT, "49.805");
                    EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 1));
                } else if (change == "output file") {
                    p2.ChooseOutput(other);
                } else if (change == "mode") {
                    kvtest::ClickItem(&p2, IDC_TW_ADD_TO_FILE);
                }
                // Checked before Next is pressed: the change itself must clear the flag, since the
                // extraction that Next makes would set it again.
                EXPECT_EQ(p2.Loaded(), change == "nothing");
                EXPECT_TRUE(Pressed(s, ID_WIZNEXT, 2));
                EXPECT_EQ(s.m_page3.GetDlgItemText(IDC_TW_ELEVATION_FILE),
                          kvtest::TestPath(c.read + std::string(".kvt")));
                return IDCANCEL;
            },
            "sheet");
        RegionalTopoGrid(&o.s, nullptr);
        EXPECT_TRUE(r.Done());
        kvtest::SurveyReadBack back(kvtest::TestPath(c.read + std::string(".kvt")));
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.LineCounts(), c.lines);
        const std::vector<double> last = back.Numbers(back.Channel("Elevation"), static_cast<int>(c.lines.size()) - 1);
        // The smallest and largest elements are dereferenced below, which an empty vector does not
        // allow. Both equal to the same value means that no sample of the other pass is mixed in.
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(*std::min_element(last.begin(), last.end()), c.second);
        EXPECT_EQ(*std::max_element(last.begin(), last.end()), c.second);
        // Choosing another output must leave the first file as it was, with all its 676 points
        // still at 100.
        if (std::string(c.change) == "output file") {
            kvtest::SurveyReadBack first(points);
            EXPECT_EQ(first.Numbers(first.Channel("Elevation"), 0), std::vector<double>(676, 100.0));
        }
    }
}
