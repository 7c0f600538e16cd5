// The latitude/longitude lines against PROJ: surveys made by pyproj in UTM zones, the projection found from their
// latitude and longitude channels, each line's ends and crossings back through PROJ; the map with every layer
// and element drawn.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <QImage>

#include "GridSettingsDlg.h"
#include "LatLonSettingsDlg.h"
#include "grid_test_util.h"
#include "kv/core/types.h"
#include "kv/grid/KVCoordinates.h"
#include "kv/testing/run_program.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/commdlg.h"

using namespace kvgridtest;

namespace {

// A survey of X, Y, V, LAT and LON (file indices 0..4) made by PROJ in a zone.
std::unique_ptr<MapRun> utmSurvey(const std::string& name, int zone, const char* hemisphere, double lat, double lon)
{
    // The external script writes the survey as text, one row per location: line number, x, y,
    // latitude, longitude. std::to_string passes six decimals, so a start of 0.005 degrees arrives
    // as 0.005000, and a finer start would be cut.
    const std::string made = kvtest::TestPath(name + ".txt");
    const auto r = kvtest::RunProgram({KV_PYTHON, KV_PROJ_PEER, "make", std::to_string(zone), hemisphere,
                                       std::to_string(lat), std::to_string(lon), made});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(made);
    kvtest::SurveyFixture f;
    std::vector<double> xs, ys, vs, lats, lons;
    int line = 0;
    double x, y, la, lo;
    long counts[2] = {0, 0};
    while (in >> line >> x >> y >> la >> lo) {
        xs.push_back(x);
        ys.push_back(y);
        // V only has to vary smoothly over the survey so that it can be gridded: 45 north, 15 east
        // gives 45 * 10 + 15 = 465.
        vs.push_back(la * 10 + lo);
        lats.push_back(la);
        lons.push_back(lo);
        ++counts[line];
    }
    f.lines = {{"L1", counts[0]}, {"L2", counts[1]}};
    f.channels = {kvtest::Numeric("X", xs), kvtest::Numeric("Y", ys), kvtest::Numeric("V", vs),
                  kvtest::Numeric("LAT", lats), kvtest::Numeric("LON", lons)};
    return std::make_unique<MapRun>(f.Write(kvtest::TestPath(name + ".kvt")));
}

}  // namespace

// Runs the same path for a northern, eastern survey and a southern, western one. The document has
// to find the zone, hemisphere, side and ellipsoid from the channels, then its lines are written
// to a text file that the PROJ script checks, so the expected positions do not come from the code
// under test.
TEST(Graticule, DetectionAndLinesAgreeWithProj)
{
    struct Case {
        int zone;
        const char* hemisphere;
        double lat, lon;
        int south, eastWest;
    } cases[] = {{33, "N", 45.0, 15.0, 0, 1}, {19, "S", -33.3, -70.5, 1, -1}};
    // The file name carries the zone, so the two cases do not write over each other's survey.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zone) + c.hemisphere);
        auto run = utmSurvey("utm" + std::to_string(c.zone), c.zone, c.hemisphere, c.lat, c.lon);
        ASSERT_NE(run->view, nullptr);
        CKVGridDoc& doc = *run->doc;
        doc.SetLatLonChannels(3, 4);
        EXPECT_EQ(doc.m_nLatChannel, 3);
        EXPECT_EQ(doc.m_nLonChannel, 4);
        // Zone 0 and ellipsoid -1 stand for "not known yet". Without this reset the checks below
        // could pass on values left from opening the survey.
        doc.m_nZone = 0;
        doc.m_nEllipsoid = -1;
        doc.DetectUTMParameters();
        EXPECT_EQ(doc.m_nZone, c.zone);
        EXPECT_EQ(doc.m_nHemisphere, c.south);
        EXPECT_EQ(doc.m_nEastWest, c.eastWest);
        EXPECT_EQ(doc.m_nProjection, 0);
        // The ellipsoid found converts the first location back within 1e-5 degrees (GRS 80 comes before WGS 84).
        ASSERT_GE(doc.m_nEllipsoid, 1);
        // Reads X (channel 0) and Y (channel 1) of the first location and converts them with the
        // parameters just detected. The results are signed, so the southern case must come back as
        // -33.3 and -70.5. The tolerance of 1e-5 degrees is about 1.1 m of latitude.
        double la = 0, lo = 0;
        MapToLatLon(0, doc.GetCellValue(0, 0, 0), doc.GetCellValue(0, 1, 0), doc.m_nHemisphere, doc.m_nEllipsoid,
                    doc.m_nZone, &la, &lo);
        EXPECT_NEAR(la, c.lat, 1e-5);
        EXPECT_NEAR(lo, c.lon, 1e-5);
        // GRS 80 and WGS 84 differ by about 0.1 mm in their polar radius, far below the tolerance,
        // so the coordinates cannot tell them apart and the order in which they are tried decides
        // the number.
        EXPECT_EQ(doc.m_nEllipsoid, 13);

        doc.m_dLatStep = doc.m_dLonStep = 0.01;
        doc.BuildLatLonLines();
        ASSERT_GE(doc.m_latLines.size(), 3u);
        ASSERT_GE(doc.m_lonLines.size(), 5u);
        // Map units covered by one device pixel, handed to the script on the second line of its
        // input.
        const double pixel = (doc.m_dAxisX1 - doc.m_dAxisX0) /
                             (run->view->m_rcDevice.right - run->view->m_rcDevice.left);
        std::ostringstream out;
        // Seventeen significant digits bring a double back unchanged from text; the default of six
        // would round a northing of 4982950 to tens of metres.
        out.precision(17);
        out << doc.m_nZone << ' ' << doc.m_nHemisphere << ' ' << (doc.m_nEastWest == -1 ? 1 : 0) << '\n'
            << pixel << '\n';
        // The frame's edges count as inside, since a line clipped to the frame ends exactly on
        // them.
        const auto inFrame = [&](double x, double y) {
            return x >= doc.m_dAxisX0 && x <= doc.m_dAxisX1 && y >= doc.m_dAxisY0 && y <= doc.m_dAxisY1;
        };
        for (const auto* family : {&doc.m_latLines, &doc.m_lonLines})
            for (const KVLatLonLine& l : *family) {
                EXPECT_TRUE(inFrame(l.x1, l.y1) && inFrame(l.x2, l.y2)) << l.label;
                out << (family == &doc.m_latLines ? "lat " : "lon ") << l.value << ' ' << l.x1 << ' ' << l.y1 << ' '
                    << l.x2 << ' ' << l.y2 << '\n';
            }
        // Pairs each latitude with each longitude, so three latitudes and five longitudes give 15
        // crossings, the product the script's count is compared with below. LatLonToMap takes the
        // longitude before the latitude, the reverse of the order in which MapToLatLon returns
        // them.
        for (const KVLatLonLine& L : doc.m_latLines)
            for (const KVLatLonLine& M : doc.m_lonLines) {
                double x = 0, y = 0;
                LatLonToMap(doc.m_nProjection, doc.m_nHemisphere, doc.m_nEastWest, M.value, L.value, doc.m_nEllipsoid,
                            &x, &y);
                out << "cross " << L.value << ' ' << M.value << ' ' << x << ' ' << y << '\n';
            }
        const std::string path = kvtest::TestPath("lines.txt");
        std::ofstream(path) << out.str();
        const auto r = kvtest::RunProgram({KV_PYTHON, KV_PROJ_PEER, "check", path});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // The script reports how many lines and how many crossings are off. Both counts must be 0,
        // and the number of crossings must equal the number written, so an input read only in part
        // does not pass.
        EXPECT_NE(r.output.find(" off 0 crossings"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("crossings " + std::to_string(doc.m_latLines.size() * doc.m_lonLines.size()) +
                                " off 0"),
                  std::string::npos)
            << r.output;
        // The labels carry the hemisphere's letter.
        EXPECT_EQ(doc.m_latLines.front().label.back(), c.south ? 'S' : 'N');
        EXPECT_EQ(doc.m_lonLines.front().label.back(), c.eastWest == 1 ? 'E' : 'W');
        run->session->changed = FALSE;
    }
}

// Zone 31 runs from 0 to 6 degrees east. DetectUTMParameters is not called here: the zone goes in
// as 0 and must be 31 afterwards, so BuildLatLonLines does the detection itself.
TEST(Graticule, TheLinesStayInsideTheirZone)
{
    // A survey just east of zone 31's western edge at 0 degrees: widened by three steps the longitudes would start
    // west of the zone (at -0.02, drawn again at +0.02 as magnitudes).
    auto run = utmSurvey("zone31", 31, "N", 45.0, 0.005);
    ASSERT_NE(run->view, nullptr);
    CKVGridDoc& doc = *run->doc;
    doc.SetLatLonChannels(3, 4);
    doc.m_nZone = 0;
    doc.m_nEllipsoid = -1;
    doc.m_dLatStep = doc.m_dLonStep = 0.01;
    doc.BuildLatLonLines();
    EXPECT_EQ(doc.m_nZone, 31);
    ASSERT_FALSE(doc.m_lonLines.empty());
    std::set<long> hundredths;
    for (const KVLatLonLine& l : doc.m_lonLines) {
        // The small negative allowance lets a line at 0 degrees carry rounding error; the upper
        // bound is strict because 6 degrees already belongs to the next zone.
        EXPECT_GE(l.value, -1e-12) << l.label;
        EXPECT_LT(l.value, 6);
        EXPECT_TRUE(hundredths.insert(std::lround(l.value * 100)).second) << "twice: " << l.value;
    }
}

// Unusable positions must leave the zone unknown and both line lists empty, and the map must still
// paint with the lines switched on.
TEST(Graticule, SurveysWithoutUsableLatitudeAndLongitudeGiveNoLines)
{
    // In the second and third case only one coordinate is out of range, so each must be tested on
    // its own. NaN compares false with any bound, so a check written only as "below the minimum or
    // above the maximum" would let it through.
    struct Case {
        const char* what;
        double lat, lon;
    } cases[] = {{"missing", 1e30, 1e30},
                 {"latitude 91", 91, 15},
                 {"longitude 400", 45, 400},
                 {"not a number", NAN, NAN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::SurveyFixture f;
        f.lines = {{"L1", 3}};
        f.channels = {kvtest::Numeric("X", {500000, 501000, 502000}), kvtest::Numeric("Y", {4982950, 4982950, 4982950}),
                      kvtest::Numeric("V", {1, 2, 3}), kvtest::Numeric("LAT", {c.lat, c.lat, c.lat}),
                      kvtest::Numeric("LON", {c.lon, c.lon, c.lon})};
        MapRun run(f.Write(kvtest::TestPath("badll.kvt")));
        ASSERT_NE(run.view, nullptr);
        CKVGridDoc& doc = *run.doc;
        doc.SetLatLonChannels(3, 4);
        doc.m_nZone = 0;
        doc.m_nEllipsoid = -1;
        doc.BuildLatLonLines();
        EXPECT_EQ(doc.m_nZone, 0);
        EXPECT_TRUE(doc.m_latLines.empty());
        EXPECT_TRUE(doc.m_lonLines.empty());
        // Only a range is checked because the result depends on the case: with latitude 91 the
        // longitude of 15 is still valid and may give a real zone, while a longitude of 1e30 or
        // NaN must not lead to a number outside 0 to 60.
        doc.ZoneFromLongitude();
        EXPECT_GE(doc.m_nZone, 0);
        EXPECT_LE(doc.m_nZone, 60);
        // A text channel as latitude or longitude reads as missing.
        doc.m_nLatChannel = -1;
        // With no latitude channel (-1) the lines are built once more; the painting below then
        // runs with both kinds of line switched on and no latitude line to draw.
        doc.BuildLatLonLines();
        EXPECT_TRUE(doc.m_latLines.empty());
        doc.m_bShowLatLines = doc.m_bShowLonLines = TRUE;
        run.Paint();
    }
}

// Builds a complete map through the window and its commands, then samples pixels at positions
// worked out from the elements' own layout fields. Those fields are filled by drawing, so they may
// be read only after the Paint below.
TEST(MapPicture, TheGriddedMapShowsAxesGraticuleLegendScaleBarNorthArrowAndText)
{
    auto run = utmSurvey("picture", 33, "N", 45.0, 15.0);
    ASSERT_NE(run->view, nullptr);
    CKVGridDoc& doc = *run->doc;
    CKVGridView& v = *run->view;
    // The program's frame on screen with the map's window filling it.
    CWnd* main = run->app.m_pMainWnd;
    ASSERT_TRUE(main && main->GetSafeHwnd());
    main->SetWindowPos(nullptr, 0, 0, 1100, 850, SWP_NOZORDER);
    main->ShowWindow(SW_SHOW);
    v.GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    run->Pump();
    // Gridded through Grid Settings as the user does: Interpolate, 60 by 40 nodes, then OK.
    run->responder.ExpectDialog<CGridSettingsDlg>(IDD_GRID_SETTINGS, [](CGridSettingsDlg& d) -> std::intptr_t {
        typeInto(d, IDC_GS_NU, "60");
        typeInto(d, IDC_GS_NV, "40");
        return IDOK;
    });
    // The command runs the modal dialog before it returns, so the answer to the dialog has to be
    // registered first; Done then confirms that the dialog really appeared.
    v.SendMessage(WM_COMMAND, ID_GRID_INTERPOLATE, 0);
    ASSERT_TRUE(run->responder.Done());
    ASSERT_TRUE(doc.m_bHasGrid);
    ASSERT_TRUE(v.m_show.grid);
    EXPECT_EQ(doc.GetNodeCount(), 60 * 40);
    doc.SetLatLonChannels(3, 4);
    doc.m_dLatStep = doc.m_dLonStep = 0.01;
    doc.m_bShowLatLines = doc.m_bShowLonLines = TRUE;
    doc.BuildLatLonLines();
    v.m_legend.drawScale = v.m_legend.drawNorthArrow = v.m_legend.drawText = TRUE;
    v.m_legend.scaleFactor = 0.2f;
    v.m_pText->m_strText = "Gravity\nsurvey";
    v.m_pText->m_clrText = RGB(0, 0, 255);
    v.SendMessage(WM_COMMAND, ID_GRID_SHOW_LEGEND, 0);
    ASSERT_TRUE(v.m_legend.show);
    run->Pump();
    // The window has grown since the MapRun was made, so its stored client rectangle is refreshed
    // before painting. The elements were changed by writing their fields directly, hence all
    // layers are marked dirty.
    v.GetClientRect(&run->client);
    v.SetLayerDirty(CKVGridView::LayerAll);
    run->Paint();
    // The legend at the right of the map: each class box in the map's colour of that class.
    const CLegendElement& legend = *v.m_pLegend;
    EXPECT_GT(legend.m_x, v.m_rcDevice.right - 20);
    // The box size comes from drawing the legend; a height of zero would put all the samples below
    // on the same row.
    ASSERT_GT(legend.m_rcBox.bottom, 0);
    const int bw = legend.m_rcBox.right, bh = legend.m_rcBox.bottom;
    // Middle of a class box: the boxes start after two gaps and the column of values.
    const int bx = legend.m_x + 2 * legend.m_nGap + legend.m_nValueWidth + bw / 2;
    for (int i = 0; i <= 44; ++i) {
        // The classes run upwards: class 0 is in row 46 and class 44 in row 2. Rows 1 and 47 hold
        // the dark and light boxes that frame them.
        const int by = legend.m_y + (46 - i) * bh + bh / 2;
        // The middle of the class is used because a value exactly on a bound could fall into
        // either neighbour. Class 44 reads bound 45, so 45 classes need 46 bounds.
        const double middle = (doc.m_pClassBounds[i] + doc.m_pClassBounds[i + 1]) / 2;
        EXPECT_EQ(run->At(bx, by), v.ValueToColour(middle)) << "class " << i;
    }
    // The north arrow's dark half, the scale bar's text colour, the text's colour.
    const CNorthArrowElement& arrow = *v.m_pNorthArrow;
    EXPECT_EQ(run->At(arrow.m_x + 40, arrow.m_y + 45), RGB(0, 0, 0));
    EXPECT_EQ(run->At(arrow.m_x + 15, arrow.m_y + 45), COLORREF(0xFAFAFA));
    // Smoothed letter edges blend blue with what lies beneath, so mostly blue pixels are counted
    // in an 80 by 50 box around the text's origin instead of asking for exact blue.
    int blue = 0;
    for (int y = v.m_pText->m_y - 20; y < v.m_pText->m_y + 30; ++y)
        for (int x = v.m_pText->m_x; x < v.m_pText->m_x + 80; ++x) {
            const COLORREF c = run->At(x, y);
            blue += GetBValue(c) > 200 && GetRValue(c) < 120 && GetGValue(c) < 120;
        }
    EXPECT_GT(blue, 10);
    // The axes: major lines in the axis colour at the ticks inside the frame.
    const int xt = v.WorldToDeviceX(doc.m_dAxisX0 + doc.m_dXTickStep);
    int axisPixels = 0;
    // The device rectangle is upside down compared with a usual RECT: bottom holds the smaller y
    // and top the larger, so the loop counts up from bottom. Swapping the two would leave it
    // without a single pass.
    for (int y = v.m_rcDevice.bottom; y < v.m_rcDevice.top; ++y) axisPixels += run->At(xt, y) != RGB(255, 255, 255);
    EXPECT_GT(axisPixels, 10);
    // The grid fills the map with class colours.
    int cells = 0;
    // Samples one pixel in sixteen and counts only exact palette colours, so lines, labels and
    // blended edges lying over the grid do not count.
    for (int y = v.m_rcDevice.bottom; y < v.m_rcDevice.top; y += 4)
        for (int x = v.m_rcDevice.left; x < v.m_rcDevice.right; x += 4)
            cells += std::find(v.m_palette.colours.begin(), v.m_palette.colours.end(), run->At(x, y)) !=
                     v.m_palette.colours.end();
    EXPECT_GT(cells, 200);
    const std::string artefact = kvtest::ArtefactPath("grid-map-layout.png");
    // Painting is forced once more so that the saved picture shows the window in its final state.
    v.Invalidate(FALSE);
    run->Pump();
    EXPECT_TRUE(kvtest::RenderToPng(main, artefact));
    run->session->changed = FALSE;
}

namespace {

// A map of 0..1000 x 0..1000 laid on a 400 x 400 client without margins, its axes drawn on a recording context.
struct AxesRun {
    // The four corner points and zero margins make 1000 map units span 400 pixels, 0.4 pixel per
    // unit, so the tests can work out positions by hand.
    AxesRun() : run(surveyFile("axes.kvt", {{{0, 0, 1}, {1000, 0, 2}}, {{0, 1000, 3}, {1000, 1000, 4}}}), 400, 400)
    {
        // A constructor cannot use the ASSERT macros, so a failed opening leaves the rest undone
        // and each test checks run.view first.
        if (!run.view) return;
        std::fill(std::begin(run.view->m_margins.map), std::end(run.view->m_margins.map), 0);
        run.doc->SetXRange(0, 1000);
        run.doc->SetYRange(0, 1000);
        run.doc->ComputeAxisFrame();
        run.Paint();
        // Set after painting so that the tick layout made while painting cannot replace them. A
        // step of 250 gives five ticks: 0, 250, 500, 750 and 1000.
        run.doc->m_dXTickStep = run.doc->m_dYTickStep = 250;
        run.doc->m_nXTicks = run.doc->m_nYTicks = 5;
    }
    // Returns the drawing calls themselves instead of pixels, so lines and labels can be counted
    // exactly. Recording must start before DrawAxes, and the view's current settings are used, so
    // a test changes those first.
    std::vector<KVDrawOp> Record()
    {
        CDC rec;
        rec.CreateRecording(400, 400, 96);
        std::vector<KVDrawOp> ops;
        rec.StartRecording(&ops);
        run.view->DrawAxes(&rec);
        return ops;
    }
    static int Count(const std::vector<KVDrawOp>& ops, const std::string& kind)
    {
        return static_cast<int>(std::count_if(ops.begin(), ops.end(), [&](const KVDrawOp& o) { return o.op == kind; }));
    }
    MapRun run;
};

}  // namespace

TEST(Axes, MinorAndMajorLinesAtTheTicksAndLabelsOnlyBetweenTheEdges)
{
    AxesRun a;
    ASSERT_NE(a.run.view, nullptr);
    CKVGridView& v = *a.run.view;
    ASSERT_EQ(v.m_rcDevice.right - v.m_rcDevice.left, 400);
    // With the Y major lines off, the lines and texts counted below come from the X axis alone.
    v.m_axes.yMajorLines = FALSE;
    struct Case {
        BOOL minor;
        int sub, lines;
    } cases[] = {{FALSE, 5, 4}, {TRUE, 5, 24}, {TRUE, 1, 8}, {TRUE, 0, 8}};
    // The major ticks give 4 lines, and minor lines add the sub-tick number once for each of the
    // four intervals: 4 + 4 * 5 = 24, and 4 + 4 * 1 = 8. A sub-tick number of 0 acts as 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minor) + "/" + std::to_string(c.sub));
        v.m_axes.xMinorLines = c.minor;
        v.m_axes.xSubTicks = c.sub;
        const auto ops = a.Record();
        EXPECT_EQ(AxesRun::Count(ops, "LineTo"), c.lines);
        // Labels at 250, 500 and 750 on the top and the bottom; the frame edges carry none.
        EXPECT_EQ(AxesRun::Count(ops, "TextOut"), 6);
    }
    // Two ticks or fewer: no labels.
    a.run.doc->m_nXTicks = 2;
    v.m_axes.xMinorLines = FALSE;
    const auto ops = a.Record();
    EXPECT_EQ(AxesRun::Count(ops, "TextOut"), 0);
    // Outside labels add the frame's own values beside the first and the last label.
    a.run.doc->m_nXTicks = 5;
    v.m_axes.xLabelsOutside = TRUE;
    v.m_axes.labelsTop = FALSE;
    // Three labels at the inner ticks plus the two frame values make 5, on the bottom only since
    // the top labels are off.
    EXPECT_EQ(AxesRun::Count(a.Record(), "TextOut"), 5);
}

// The background is painted red beforehand because neither the line colour nor an opaque text
// background is red: a gap that was filled in shows up as a third colour.
TEST(Axes, DottedMinorLinesLeaveWhatLiesUnderTheirGaps)
{
    AxesRun a;
    ASSERT_NE(a.run.view, nullptr);
    CKVGridView& v = *a.run.view;
    v.m_axes.xMinorLines = TRUE;
    v.m_axes.xMajorLines = v.m_axes.yMajorLines = FALSE;
    v.m_axes.colour[2] = RGB(0, 0, 0);
    MapRun::Canvas canvas(400, 400);
    canvas.dc.FillSolidRect(0, 0, 400, 400, RGB(255, 0, 0));
    v.DrawAxes(&canvas.dc);
    // Along a minor line: dots in black, the gaps still red (never the white of an opaque background).
    const int x = v.WorldToDeviceX(50);
    // The line sampled is the first minor one, 250 / 5 = 50 map units from the left edge, which is
    // pixel 20. The ten pixels at either end are left out to keep clear of the frame.
    int black = 0, red = 0, other = 0;
    for (int y = 10; y < 390; ++y) {
        const COLORREF c = canvas.dc.GetPixel(x, y);
        (c == RGB(0, 0, 0) ? black : c == RGB(255, 0, 0) ? red : other)++;
    }
    EXPECT_GT(black, 50);
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0);
}

// First checks the plain margins with inside labels, then, for each combination of turned labels
// and digits, asks for margins, lays the map out again and measures each recorded label against
// the window.
TEST(Axes, MarginsMakeRoomForTheLabels)
{
    AxesRun a;
    ASSERT_NE(a.run.view, nullptr);
    CKVGridView& v = *a.run.view;
    v.UpdateLabelMargins();
    EXPECT_EQ(v.m_margins.map[0], 5);
    EXPECT_EQ(v.m_margins.map[1], 5);
    // Outside labels, level and turned: laid out with the margins they ask for, every label drawn (the frame's
    // values too) lies whole inside the window, as measured in its own font.
    struct Row {
        BOOL xVertical, yVertical;
        int xDigits;
    };
    const Row rows[] = {{FALSE, FALSE, 0}, {FALSE, FALSE, 7}, {TRUE, FALSE, 7}, {FALSE, TRUE, 3}, {TRUE, TRUE, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.xVertical << r.yVertical << " " << r.xDigits);
        v.m_axes.xLabelsOutside = v.m_axes.yLabelsOutside = TRUE;
        v.m_axes.xLabelsVertical = r.xVertical;
        v.m_axes.yLabelsVertical = r.yVertical;
        v.m_axes.xDigits = v.m_axes.yDigits = r.xDigits;
        // The margins depend on the label options, so this must follow the settings above and come
        // before the repaint, which lays the map out with the new margins.
        v.UpdateLabelMargins();
        // Millimetres of the screen: turned Y labels one text high need no more than the first 5.
        EXPECT_GT(v.m_margins.map[3], 5);
        EXPECT_GE(v.m_margins.map[1], r.yVertical ? 5 : 6);
        // The margins work in pairs: 0 and 3 make room for the X labels, 1 and 2 for the Y labels,
        // and both sides of a pair get the same width.
        EXPECT_EQ(v.m_margins.map[0], v.m_margins.map[3]);
        EXPECT_EQ(v.m_margins.map[1], v.m_margins.map[2]);
        v.SetLayerDirty(CKVGridView::LayerAll);
        a.run.Paint();
        // Painting may choose its own ticks, so the fixed ones are put back before the axes are
        // recorded.
        a.run.doc->m_dXTickStep = a.run.doc->m_dYTickStep = 250;
        a.run.doc->m_nXTicks = a.run.doc->m_nYTicks = 5;
        RECT client;
        v.GetClientRect(&client);
        CDC rec;
        rec.CreateRecording(client.right, client.bottom, 96);
        std::vector<KVDrawOp> ops;
        rec.StartRecording(&ops);
        v.DrawAxes(&rec);
        int labels = 0;
        for (const KVDrawOp& o : ops) {
            if (o.op != "TextOut") continue;
            ++labels;
            const CSize e = recordedTextExtent(rec, o);
            const int x = o.args[0], y = o.args[1];
            // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the masked value must be compared
            // as a whole; testing the TA_RIGHT bit alone would take centred text for
            // right-aligned.
            const UINT h = o.textAlign & (TA_CENTER | TA_RIGHT);
            RECT box;
            // Escapement is in tenths of a degree, so 900 is a quarter turn and the extent's width
            // and height change places. A text measuring 40 by 12 at (100, 200) covers x 100 to
            // 112, and y 160 to 200 when left-aligned or 200 to 240 when right-aligned.
            if (o.fontEscapement == 900) {
                // Turned upwards: the text's end (right) is at the top, its top side on the left.
                box = h == TA_RIGHT ? RECT{x, y, x + e.cy, y + e.cx} : RECT{x, y - e.cx, x + e.cy, y};
            } else {
                const int left = h == TA_CENTER ? x - e.cx / 2 : h == TA_RIGHT ? x - e.cx : x;
                box = {left, y, left + e.cx, y + e.cy};
            }
            EXPECT_GE(box.left, 0) << o.text;
            EXPECT_GE(box.top, 0) << o.text;
            EXPECT_LE(box.right, client.right) << o.text;
            EXPECT_LE(box.bottom, client.bottom) << o.text;
        }
        // Without a minimum number of labels the checks in the loop would also pass when nothing
        // was drawn.
        EXPECT_GE(labels, 8) << "three labels and the frame's values a side";
    }
}

// Three drawings in turn: a vertical legend sized from the window, a horizontal one sized from the
// bounds it is given, and one drawn directly, which must keep its bounds.
TEST(Legend, AResetSizesItFromTheWindowAndAHorizontalOneSplitsItsWidth)
{
    MapRun run(surveyFile("legend.kvt", threeLines()), 400, 300);
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    CLegendElement& legend = *v.m_pLegend;
    RECT client;
    v.GetClientRect(&client);
    const int H = client.bottom - client.top;
    // The legend takes its height from the window: drawn into a canvas of the window's size, it shows whole.
    MapRun::Canvas canvas(std::max<int>(client.right - client.left, 400), std::max(H, 300));
    // The flag makes the next Draw work out the sizes from the window, and Draw clears it again.
    legend.m_bReset = TRUE;
    legend.m_bShowWeight = FALSE;
    legend.Draw(&canvas.dc);
    // The text height is measured while drawing, so it can be read only now; the expected sizes
    // are built from it.
    const int T = legend.m_nTextHeight;
    double ppmX = 1, ppmY = 1;
    kvgrid::PixelsPerMillimetre(canvas.dc.GetDeviceCaps(HORZSIZE), canvas.dc.GetDeviceCaps(VERTSIZE),
                                canvas.dc.GetDeviceCaps(HORZRES), canvas.dc.GetDeviceCaps(VERTRES), &ppmX, &ppmY);
    // A box is 11 mm wide, and the height is shared by 48 rows but never drops below one pixel.
    // With H = 300 and T = 14 a row is (300 - 80 - 14) / 48 = 4 pixels, and the whole legend 48 *
    // 4 + 14 = 206.
    const int bw = static_cast<int>(11 * ppmX), bh = std::max((H - 80 - T) / 48, 1);
    EXPECT_FALSE(legend.m_bReset);
    EXPECT_EQ(legend.m_rcBox.right, bw);
    EXPECT_EQ(legend.m_rcBox.bottom, bh);
    EXPECT_EQ(legend.m_rect.right, legend.m_nWeightWidth + bw + 12 + legend.m_nValueWidth);
    EXPECT_EQ(legend.m_rect.bottom, 48 * bh + T);
    // The dark row and the light row frame the classes.
    const int x = 2 * legend.m_nGap + legend.m_nValueWidth + bw / 2;
    // A COLORREF keeps red in its lowest byte, so 50 is a very dark red and 0xC0C0FF a light red.
    EXPECT_EQ(canvas.dc.GetPixel(x, bh + bh / 2), COLORREF(50));
    EXPECT_EQ(canvas.dc.GetPixel(x, 47 * bh + bh / 2), COLORREF(0xC0C0FF));

    legend.m_bVertical = FALSE;
    // The reset stays off so that the bounds set here are used and not replaced by sizes from the
    // window.
    legend.m_bReset = FALSE;
    legend.m_bShowWeight = TRUE;
    legend.SetBounds(0, 0, 1000, 150);
    MapRun::Canvas wide(1100, 200);
    legend.Draw(&wide.dc);
    // The width left after one text height is split into 47 boxes: with a text height of 14 that
    // is 986 / 47 = 20 pixels each, the remainder being dropped.
    EXPECT_EQ(legend.m_rcBox.right, (1000 - legend.m_nTextHeight) / 47);
    EXPECT_EQ(legend.m_rcBox.top, legend.m_nWeightWidth + legend.m_nGap);
    // A legend drawn for an export leaves its screen extent alone.
    const RECT before = legend.m_rect;
    legend.m_bDirect = TRUE;
    legend.SetBounds(0, 0, 500, 100);
    legend.Draw(&wide.dc);
    // Still the 500 set above, so Draw has not written its own extent back.
    EXPECT_EQ(legend.m_rect.right, 500);
    legend.m_bDirect = FALSE;
    (void)before;
}

// The map is painted first because the bar's length depends on the view's scale. The factor is
// changed between two drawings to show that the extent is worked out anew each time.
TEST(ScaleBar, ItsExtentFollowsEachDrawingAndAFactorOfZeroDrawsNothing)
{
    MapRun run(surveyFile("scale.kvt", threeLines()), 400, 300);
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    CScaleBarElement& bar = *v.m_pScaleBar;
    MapRun::Canvas canvas(400, 300);
    bar.m_fScaleFactor = 0;
    bar.Draw(&canvas.dc);
    // With a factor of 0 there is no length to derive an extent from, so fixed values are
    // expected: 250 wide and 10 of extra height.
    EXPECT_EQ(bar.m_rect.right, 250);
    EXPECT_EQ(bar.m_nExtraHeight, 10);
    bar.m_fScaleFactor = 0.2f;
    bar.Draw(&canvas.dc);
    EXPECT_EQ(bar.m_rect.right, static_cast<int>(50 * v.m_dScaleX));
    EXPECT_GT(bar.m_nExtraHeight, 0);
    // A point just inside the raised top still hits it.
    EXPECT_TRUE(bar.HitTest(bar.m_x, bar.m_y - bar.m_nExtraHeight / 2));
}

// ------------------------------------------------------------------------------------------------ Lat/Lon Settings

namespace {

// X, Y, V, a text NOTE, LAT_A, LONGITUDE, LATITUDE and LON2 (file indices 4 to 7), and a channel ADDED shown before
// LAT_A (display position 4), so that display positions and file indices part.
std::unique_ptr<MapRun> latLonSurvey(double lon)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {kvtest::Numeric("X", {500000, 501000}), kvtest::Numeric("Y", {4982950, 4982950}),
                  kvtest::Numeric("V", {1, 2})};
    kvtest::FixtureChannel note;
    note.name = "NOTE";
    note.dataType = 4;
    note.width = 4;
    note.texts = {"a", "b"};
    f.channels.push_back(note);
    f.channels.push_back(kvtest::Numeric("LAT_A", {1, 1}));
    f.channels.push_back(kvtest::Numeric("LONGITUDE", {lon, lon}));
    f.channels.push_back(kvtest::Numeric("LATITUDE", {45, 45}));
    f.channels.push_back(kvtest::Numeric("LON2", {2, 2}));
    auto run = std::make_unique<MapRun>(f.Write(kvtest::TestPath("latlon.kvt")));
    // After this LAT_A is shown at position 5 but keeps file index 4, and LONGITUDE is at position
    // 6 with index 5. Code that mixes up the two numberings then picks a wrong channel.
    if (run->session) run->session->InsertColumn(4, DT_DOUBLE, "ADDED", "");
    return run;
}

std::vector<std::string> items(CComboBox& box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(box.GetLBText(i));
    return out;
}

}  // namespace

// The dialog is opened twice on one document. The first time it is cancelled, which must keep the
// choices written at once but not the step; the second time it is confirmed, which takes the step
// too.
TEST(LatLonSettings, ListsPreselectionAndTheChannelsTakenBack)
{
    auto run = latLonSurvey(15.0);
    ASSERT_NE(run->view, nullptr);
    CKVGridDoc& doc = *run->doc;
    run->responder.ExpectDialog<CLatLonSettingsDlg>(IDD_LATLON_SETTINGS, [&](CLatLonSettingsDlg& d) {
        // The lists follow the display order and leave out the text channel NOTE.
        const std::vector<std::string> numeric = {"X", "Y", "V", "ADDED", "LAT_A", "LONGITUDE", "LATITUDE", "LON2"};
        EXPECT_EQ(items(d.m_cbLon), numeric);
        EXPECT_EQ(items(d.m_cbLat), numeric);
        // The full names win over LAT_A and LON2, although LAT_A comes earlier in the list.
        EXPECT_EQ(Selected(d, IDC_LL_LON), "LONGITUDE");
        EXPECT_EQ(Selected(d, IDC_LL_LAT), "LATITUDE");
        EXPECT_EQ(d.m_cbEllipsoid.GetCount(), 23);
        // A list position is not the ellipsoid's number: KRASSOVSKY stands at position 16, while
        // choosing INTERNAT below stores 16.
        EXPECT_EQ(d.m_cbEllipsoid.GetLBText(16), "KRASSOVSKY ");
        // The labels' font control shows its icon.
        auto* font = dynamic_cast<CStatic*>(d.GetDlgItem(IDC_LL_FONT));
        // ASSERT_NE returns without a value and cannot be used in a handler that returns one,
        // hence EXPECT_NE followed by the test for null.
        EXPECT_NE(font, nullptr);
        if (font) {
            EXPECT_NE(font->GetIcon(), nullptr);
            EXPECT_EQ(font->GetIcon(), LoadIcon(nullptr, IDI_LATLON_FONT));
        }
        // Nothing was known: the defaults WGS-84, west, north.
        EXPECT_EQ(Selected(d, IDC_LL_ELLIPSOID), "WGS-84");
        EXPECT_EQ(Selected(d, IDC_LL_EAST_WEST), "W");
        EXPECT_EQ(Selected(d, IDC_LL_HEMISPHERE), "N");
        // East: 15 degrees east is zone 33; the channels are written at once, as file indices.
        Choose(d, IDC_LL_EAST_WEST, "E");
        EXPECT_EQ(doc.m_nEastWest, 1);
        // Zones are 6 degrees wide and counted from 180 west: (15 + 180) / 6 = 32.5, which falls
        // in the 33rd.
        EXPECT_EQ(doc.m_nZone, 33);
        EXPECT_EQ(d.GetDlgItem(IDC_LL_ZONE)->GetWindowText(), "33");
        EXPECT_EQ(doc.m_nLonChannel, 5);
        EXPECT_EQ(doc.m_nLatChannel, 6);
        Choose(d, IDC_LL_HEMISPHERE, "S");
        EXPECT_EQ(doc.m_nHemisphere, 1);
        Choose(d, IDC_LL_ELLIPSOID, "INTERNAT");
        EXPECT_EQ(doc.m_nEllipsoid, 16);
        d.SetDlgItemText(IDC_LL_LAT_STEP, "0.25");
        return IDCANCEL;
    });
    EXPECT_FALSE(doc.EditLatLonSettings());
    EXPECT_EQ(doc.m_dLatStep, 0.5) << "the steps wait for OK";
    // Opened again: the east, south and ellipsoid chosen before stay.
    run->responder.ExpectDialog<CLatLonSettingsDlg>(IDD_LATLON_SETTINGS, [&](CLatLonSettingsDlg& d) {
        EXPECT_EQ(Selected(d, IDC_LL_EAST_WEST), "E");
        EXPECT_EQ(Selected(d, IDC_LL_HEMISPHERE), "S");
        EXPECT_EQ(Selected(d, IDC_LL_ELLIPSOID), "INTERNAT");
        EXPECT_EQ(Selected(d, IDC_LL_LON), "LONGITUDE");
        Choose(d, IDC_LL_LON, "LON2");
        Choose(d, IDC_LL_LAT, "LAT_A");
        d.SetDlgItemText(IDC_LL_LAT_STEP, "0.25");
        return IDOK;
    });
    EXPECT_TRUE(doc.EditLatLonSettings());
    // Both are file indices: LON2 is shown at position 8 and LAT_A at position 5.
    EXPECT_EQ(doc.m_nLonChannel, 7);
    EXPECT_EQ(doc.m_nLatChannel, 4);
    EXPECT_EQ(doc.m_dLatStep, 0.25);
    run->session->changed = FALSE;
}

TEST(LatLonSettings, TheZoneOfWestLongitudesAndOutsideTheZones)
{
    struct Case {
        double lon;
        const char* side;
        int zone;
    } cases[] = {
        // 70.5 degrees west: the zone of 289.5 degrees.
        {70.5, "W", -2},
        {15.0, "E", 33},
        // A missing longitude has no zone.
        {1e30, "E", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lon);
        auto run = latLonSurvey(c.lon);
        ASSERT_NE(run->view, nullptr);
        CKVGridDoc& doc = *run->doc;
        int expected = c.zone;
        // A zone of -2 in the table means that the expected value is computed here, from the
        // longitude counted eastwards: 360 - 70.5 = 289.5.
        if (expected == -2) ZoneOfLongitude(1, 360 - c.lon, &expected);
        run->responder.ExpectDialog<CLatLonSettingsDlg>(IDD_LATLON_SETTINGS, [&](CLatLonSettingsDlg& d) {
            // The other side is chosen first so that choosing the wanted one is a real change,
            // whichever side the dialog opened with.
            Choose(d, IDC_LL_EAST_WEST, std::string(c.side) == "W" ? "E" : "W");
            Choose(d, IDC_LL_EAST_WEST, c.side);
            EXPECT_EQ(doc.m_nZone, expected);
            EXPECT_GE(doc.m_nZone, 0);
            EXPECT_LE(doc.m_nZone, 60);
            return IDCANCEL;
        });
        doc.EditLatLonSettings();
        run->session->changed = FALSE;
    }
}

// The dialog is cancelled at the end, yet the font, its colour and the line colour must stay,
// since they are written to the view as soon as their own dialogs are confirmed.
TEST(LatLonSettings, TheFontButtonAndTheSwatchSetTheLabelFontAndTheLineColour)
{
    auto run = latLonSurvey(15.0);
    ASSERT_NE(run->view, nullptr);
    CKVGridDoc& doc = *run->doc;
    CKVGridView& v = *run->view;
    v.m_axes.latLonLineColour = RGB(0, 160, 0);
    const LOGFONT labels = v.m_axes.latLonFont;
    const std::string shot = kvtest::ArtefactPath("latlon-settings.png");
    // This handler runs only inside EditLatLonSettings further down. By then the two font and two
    // colour answers are registered, and the clicks use them up in the order of registration.
    run->responder.ExpectDialog<CLatLonSettingsDlg>(IDD_LATLON_SETTINGS, [&](CLatLonSettingsDlg& d) {
        EXPECT_EQ(d.m_clrSwatch, RGB(0, 160, 0)) << "the view's line colour";
        // A font chosen, then one cancelled; a colour cancelled, then one chosen.
        kvtest::ClickItem(&d, IDC_LL_FONT);
        kvtest::ClickItem(&d, IDC_LL_FONT);
        kvtest::ClickItem(&d, IDC_LL_SWATCH);
        EXPECT_EQ(v.m_axes.latLonLineColour, RGB(0, 160, 0));
        kvtest::ClickItem(&d, IDC_LL_SWATCH);
        EXPECT_EQ(d.m_clrSwatch, RGB(200, 30, 40));
        // The picture has to be taken while the dialog is open; it is read back after the dialog
        // has closed.
        EXPECT_TRUE(kvtest::RenderToPng(&d, shot));
        return IDCANCEL;
    });
    run->responder.ExpectDialog<CFontDialog>(
        0,
        [&](CFontDialog& f) -> std::intptr_t {
            EXPECT_STREQ(f.m_lf.lfFaceName, labels.lfFaceName) << "starts from the label font";
            EXPECT_EQ(f.m_lf.lfHeight, labels.lfHeight);
            std::snprintf(f.m_lf.lfFaceName, sizeof f.m_lf.lfFaceName, "%s", "Courier New");
            f.m_lf.lfHeight = -15;
            f.m_cf.rgbColors = RGB(0, 0, 200);
            return IDOK;
        },
        "font");
    run->responder.ExpectDialog<CFontDialog>(
        0, [](CFontDialog&) -> std::intptr_t { return IDCANCEL; }, "font");
    run->responder.ExpectDialog<CColorDialog>(
        0,
        [](CColorDialog& c) -> std::intptr_t {
            EXPECT_EQ(c.GetColor(), RGB(0, 160, 0));
            // A colour is set before cancelling, so the test notices if the dialog's colour is
            // taken without looking at its result.
            c.SetCurrentColor(RGB(1, 2, 3));
            return IDCANCEL;
        },
        "color");
    run->responder.ExpectDialog<CColorDialog>(
        0,
        [](CColorDialog& c) -> std::intptr_t {
            c.SetCurrentColor(RGB(200, 30, 40));
            return IDOK;
        },
        "color");
    doc.EditLatLonSettings();
    // Confirms that all five dialogs appeared: the settings, two for the font and two for the
    // colour.
    EXPECT_TRUE(run->responder.Done());
    EXPECT_STREQ(v.m_axes.latLonFont.lfFaceName, "Courier New");
    EXPECT_EQ(v.m_axes.latLonFont.lfHeight, -15);
    EXPECT_EQ(v.m_axes.latLonColour, RGB(0, 0, 200));
    // Cancel keeps what was written at once: the line colour too.
    EXPECT_EQ(v.m_axes.latLonLineColour, RGB(200, 30, 40));
    // The swatch shows the colour inside a sunken edge.
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    // QImage pixels hold red in the high byte, the reverse of a COLORREF, so the comparison uses
    // qRgb; the mask drops the alpha byte.
    int swatch = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            swatch += (image.pixel(x, y) & 0xFFFFFF) == (qRgb(200, 30, 40) & 0xFFFFFF);
    EXPECT_GT(swatch, 50);
    run->session->changed = FALSE;
}
