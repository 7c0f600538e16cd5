// The projection, cell sizes, point merging and the regional grid builders, and the many-station terrain entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "kv/gravity/grav_reduce.h"
#include "kv/testing/responder.h"
#include "projection.h"
#include "regional_grid.h"
#include "scattered_grid.h"
#include "test_support.h"
#include "topo_density.h"

using namespace kvgrav;

namespace {

// Each row holds a position, the longitude that selects the zone, a polar flag and two reference
// results. The first must agree within 5, the second within 1e-4, so the projection is held to the
// stored series far more tightly than to the independent one.
TEST(Projection, AgreesWithProjAndWithTheSinglePrecisionSeries)
{
    std::ifstream in(std::string(KV_GRAVITY_TEST_DATA) + "/projection_reference.txt");
    ASSERT_TRUE(in);
    double lon, lat, zoneLon, projE, projN, floatE, floatN;
    int polar, rows = 0;
    while (in >> lon >> lat >> zoneLon >> polar >> projE >> projN >> floatE >> floatN) {
        double e = 0, n = 0;
        ProjectUtmUps(lon, lat, zoneLon, polar != 0, e, n);
        EXPECT_NEAR(e, projE, 5) << lon << " " << lat;
        EXPECT_NEAR(n, projN, 5) << lon << " " << lat;
        EXPECT_NEAR(e, floatE, 1e-4) << lon << " " << lat;
        EXPECT_NEAR(n, floatN, 1e-4) << lon << " " << lat;
        ++rows;
    }
    // The loop stops silently at a row it cannot parse; the count shows that the whole table was
    // used.
    EXPECT_EQ(rows, 16);
    // Zones are 6 degrees wide and counted from -180: (-0.5 + 180) / 6 = 29.9, so 29 whole zones
    // lie to the west and the point is in zone 30. Longitude -6.5 gives 28.9 and zone 29.
    EXPECT_EQ(UtmZone(-0.5), 30);
    EXPECT_EQ(UtmZone(-6.5), 29);
    EXPECT_EQ(UtmZone(-180), 1);
    EXPECT_EQ(EllipsoidRow(22).a, 6378137.0f);
    // Row 27 has no ellipsoid to offer and answers with the blank 1e30, in single precision like
    // the rest of the table.
    EXPECT_EQ(EllipsoidRow(27).a, 1e30f);
}

TEST(RegionalGrid, CellSizesAndMerging)
{
    EXPECT_EQ(CellSizeRow(75), 8);
    // A row has an east-west and a north-south size; the larger of the two is the one compared
    // here, 930 for row 8 and 928 for row 0.
    EXPECT_EQ(std::max(CellSizeEastWest(8), CellSizeNorthSouth(8)), 930);
    EXPECT_EQ(CellSizeRow(-45), 0);
    EXPECT_EQ(std::max(CellSizeEastWest(0), CellSizeNorthSouth(0)), 928);
    EXPECT_EQ(CellSizeRow(45), 4);  // of equal distances the first row

    // The first two points are 0.5 apart on both axes and become their mean: x = 100.25 and value
    // = (4 + 8) / 2 = 6. The third has a blank value and is dropped, so one point remains.
    const auto one = MergeNearbyPoints({{100, 200, 4}, {100.5, 200.5, 8}, {300, 300, 1e30}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].x, 100.25);
    EXPECT_DOUBLE_EQ(one[0].value, 6);
    // Both differences must be below 1. Here x differs by 0.5 but y by 2, so the points stay
    // apart.
    EXPECT_EQ(MergeNearbyPoints({{100, 200, 4}, {100.5, 202, 8}}).size(), 2u);

    // Clustered points against the plain pass over every later point.
    std::mt19937 rng(2);
    // 400 points on a 30 by 30 square put nearly two others on average within reach of each, so
    // clusters and chains of neighbours are common. The fixed seed keeps the set the same on each
    // run.
    std::uniform_real_distribution<double> u(0, 30);
    std::vector<PlanePoint> points;
    for (int i = 0; i < 400; ++i) points.push_back({u(rng), u(rng), u(rng)});
    std::vector<PlanePoint> expected;
    std::vector<char> used(points.size(), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (used[i]) continue;
        // Later points are compared with the seed point itself and not with the running mean. A
        // point near a member but 1 or more from the seed is therefore left to start a group of
        // its own, which makes the result depend on the input order.
        PlanePoint sum = points[i];
        int count = 1;
        for (std::size_t j = i + 1; j < points.size(); ++j)
            if (!used[j] && std::fabs(points[j].x - points[i].x) < 1 && std::fabs(points[j].y - points[i].y) < 1) {
                // The point is spent and cannot seed a group or join another one. The seed needs
                // no mark, as the loops do not come back to it.
                used[j] = 1;
                sum = {sum.x + points[j].x, sum.y + points[j].y, sum.value + points[j].value};
                ++count;
            }
        expected.push_back({sum.x / count, sum.y / count, sum.value / count});
    }
    const auto merged = MergeNearbyPoints(points);
    ASSERT_EQ(merged.size(), expected.size());
    // Comparing by index also requires the groups to come out in the order of their seeds.
    for (std::size_t i = 0; i < merged.size(); ++i) {
        EXPECT_DOUBLE_EQ(merged[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(merged[i].value, expected[i].value);
    }
}

// A model of points every step degrees over a box, with values from a function of the position.
struct Model {
    std::vector<double> lat, lon, value;
    Model(double lat0, double lat1, double lon0, double lon1, double step, double (*f)(double, double))
    {
        // The steps add up rounding errors, so the limit gets a slack of 1e-9 to keep the last row
        // and column. From 9.5 to 10.5 by 0.1 this gives 11 values per axis and 121 points, with
        // longitude running fastest.
        for (double a = lat0; a <= lat1 + 1e-9; a += step)
            for (double o = lon0; o <= lon1 + 1e-9; o += step) {
                lat.push_back(a);
                lon.push_back(o);
                value.push_back(f(a, o));
            }
    }
    int Count() const { return static_cast<int>(lat.size()); }
};

double Plane(double lat, double lon)
{
    return 300 + 200 * (lat - 10) - 150 * (lon - 20);
}
// The unnamed parameters are there to match the function pointer the model takes.
double Level(double, double)
{
    return 500;
}

TEST(RegionalGrid, ExportsRefuseWithoutWritingTheGrid)
{
    Model model(9.5, 10.5, 19.5, 20.5, 0.1, Plane);
    std::vector<double> sLat = {9.9, 10.1}, sLon = {19.9, 20.1};
    std::vector<double> xAxis(1000, -7), yAxis(1000, -7);
    std::vector<std::vector<double>> rows(1000, std::vector<double>(1000, -7));
    // The exports take the grid as an array of row pointers, so each row is its own vector and the
    // pointers stay valid only while rows is not resized.
    std::vector<double*> grid;
    for (auto& r : rows) grid.push_back(r.data());
    int nx = -1, ny = -1;
    // Calls one of the two exports with the same model. The point count is a parameter so that a
    // call can offer fewer points than the model has; the four grids of CreateRegionalGrid all
    // share one buffer.
    auto run = [&](bool test, int count, std::vector<double>& stationLon, float margin) {
        return test ? CreateRegionalGrid(0, count, model.lat.data(), model.lon.data(), model.value.data(), sLat.data(),
                                         stationLon.data(), 2, margin, xAxis.data(), yAxis.data(), nx, ny, grid.data(),
                                         grid.data(), grid.data(), grid.data())
                    : CreateRegionalGridNoTest(0, count, model.lat.data(), model.lon.data(), model.value.data(),
                                               sLat.data(), stationLon.data(), 2, margin, xAxis.data(), yAxis.data(),
                                               nx, ny, grid.data());
    };
    for (bool test : {false, true}) {
        gravtest::ChannelWindow window;
        // A ten-millionth of a degree east of the model's edge at 20.5 is already outside, with no
        // tolerance.
        std::vector<double> beyondEast = {19.9, 20.5000001};
        EXPECT_EQ(run(test, 1, sLon, 0), -1);
        EXPECT_EQ(run(test, model.Count(), beyondEast, 0), -2);
        // The western station is 0.4 degrees from the model's edge, about 44 km at this latitude,
        // so a margin of 60 km reaches beyond the model.
        EXPECT_EQ(run(test, model.Count(), sLon, 60000), -4);
        // These three refusals are told by the status alone; the window receives no text.
        EXPECT_TRUE(window.Texts().empty());
    }
    // A region wider than the buffers.
    Model wide(0, 10, 10, 21, 1.0, Level);
    // The stations span 9 degrees of latitude, close to 1000 km. With cells of roughly 930 m that
    // takes more than 1000 nodes on an axis, while the buffers hold 1000.
    std::vector<double> wLat = {0.5, 9.5}, wLon = {10.5, 20.5};
    gravtest::ChannelWindow window;
    EXPECT_EQ(CreateRegionalGridNoTest(0, wide.Count(), wide.lat.data(), wide.lon.data(), wide.value.data(),
                                       wLat.data(), wLon.data(), 2, 0, xAxis.data(), yAxis.data(), nx, ny, grid.data()),
              -5);
    EXPECT_EQ(window.Texts().back(), "Region too large for the grid buffers!");
}

TEST(ScatteredGrid, RefusalLeavesBlanks)
{
    // Points on one line: the surface fit refuses them.
    std::vector<double> x = {0, 1, 2, 3, 4}, y = {0, 0.5, 1, 1.5, 2}, z = {1, 2, 3, 4, 5};
    // Three by five nodes need the 15 output values. They start at 7, so the blanks checked below
    // must have been written by the refused call.
    std::vector<double> xg = {0, 0.5, 1}, yg = {0, 0.25, 0.5, 0.75, 1}, out(15, 7);
    EXPECT_EQ(GridScattered(5, x.data(), y.data(), z.data(), 3, 5, xg.data(), yg.data(), out.data()), -1);
    for (double v : out) EXPECT_EQ(v, 1e30);
}

// A plane in the projected coordinates of the model's zone (34, central meridian 21).
double ProjectedPlane(double lat, double lon)
{
    double e = 0, n = 0;
    ProjectUtmUps(lon, lat, 20.0, false, e, n);
    // The value is 300 at easting 390000 and northing 1100000, rises by 4 for each kilometre east
    // and falls by 2 for each kilometre north.
    return 300 + 0.004 * (e - 390000) - 0.002 * (n - 1100000);
}

TEST(ElevationModel, NaturalNeighbourGridOfAPlane)
{
    Model model(9.5, 10.5, 19.5, 20.5, 0.05, ProjectedPlane);
    // The first station is the western and southern one, so it alone fixes where both axes begin.
    std::vector<double> sLat = {9.95, 10.05}, sLon = {19.95, 20.02};
    std::vector<double> xAxis(kMaxAxisValues), yAxis(kMaxAxisValues), grid(kMaxGridNodes);
    int nx = 0, ny = 0;
    gravtest::ChannelWindow window;
    ASSERT_EQ(GridElevationModel(1, 0, model.Count(), model.lat.data(), model.lon.data(), model.value.data(),
                                 sLat.data(), sLon.data(), 2, 5000, xAxis.data(), yAxis.data(), nx, ny, grid.data(),
                                 nullptr),
              1);
    // The axes start one cell (922 m at latitude 10) beyond the margin around the projected stations.
    double sx = 0, sy = 0;
    ProjectUtmUps(19.95, 9.95, 20.0, false, sx, sy);
    EXPECT_NEAR(xAxis[0], sx - 5000 - 922, 1e-6);
    EXPECT_NEAR(yAxis[1] - yAxis[0], 922, 1e-6);
    // Keeps the loops below from passing on an empty or tiny grid.
    ASSERT_GT(nx, 10);
    ASSERT_GT(ny, 10);
    // The natural-neighbour gridding follows a linear function to within a tenth of its step between the
    // model's points (about 22 here); node (k, l) sits at k + nx * l.
    for (int l = 0; l < ny; ++l)
        for (int k = 0; k < nx; ++k) {
            // One model step of 0.05 degrees is about 5.5 km, which at 0.004 per metre makes the
            // step of about 22. The limit of 3.0 is a little over a tenth of that.
            const double expected = 300 + 0.004 * (xAxis[k] - 390000) - 0.002 * (yAxis[l] - 1100000);
            EXPECT_NEAR(grid[k + static_cast<std::size_t>(nx) * l], expected, 3.0) << k << " " << l;
        }
}

TEST(ElevationModel, MissingCoverageIsShownAndSent)
{
    Model model(9.5, 10.5, 19.5, 20.5, 0.05, Level);
    std::vector<double> xAxis(kMaxAxisValues), yAxis(kMaxAxisValues), grid(kMaxGridNodes);
    int nx = 0, ny = 0;
    struct Case {
        double lat, lon;
        float margin;
        const char* text;
    };
    // Each station lies 0.01 degree inside one edge, about 1.1 km. That is more than the 1000 m
    // margin but less than the margin plus one cell of 922 m, so the region crosses just that edge
    // and the text names its side.
    const Case cases[] = {{10.0, 19.51, 1000, "Missing DEM Data to West!"},
                          {10.0, 20.49, 1000, "Missing DEM Data to East!"},
                          {9.51, 20.0, 1000, "Missing DEM Data to South!"},
                          {10.49, 20.0, 1000, "Missing DEM Data to North!"}};
    for (const Case& c : cases) {
        // The expected prompt and its answer are set up before the call, because the message is
        // shown while the call is running.
        kvtest::PromptRecorder prompts;
        prompts.Expect(c.text, IDOK);
        gravtest::ChannelWindow window;
        std::vector<double> sLat = {c.lat}, sLon = {c.lon};
        EXPECT_EQ(GridElevationModel(1, 0, model.Count(), model.lat.data(), model.lon.data(), model.value.data(),
                                     sLat.data(), sLon.data(), 1, c.margin, xAxis.data(), yAxis.data(), nx, ny,
                                     grid.data(), nullptr),
                  -4);
        EXPECT_EQ(window.Texts().back(), c.text);
        // at() throws if no prompt was seen, so a text that reached only the window fails the
        // test.
        EXPECT_EQ(prompts.Seen().at(0).caption, "Message");
    }
    gravtest::ChannelWindow window;
    // Longitude 25 is outside the model altogether, which is a different refusal from a margin
    // that overruns an edge: -2 and not -4.
    std::vector<double> sLat = {10.0}, sLon = {25.0};
    EXPECT_EQ(GridElevationModel(1, 0, model.Count(), model.lat.data(), model.lon.data(), model.value.data(),
                                 sLat.data(), sLon.data(), 1, 1000, xAxis.data(), yAxis.data(), nx, ny, grid.data(),
                                 nullptr),
              -2);
    EXPECT_EQ(window.Texts().back(), "Inadequate DEM!");

    // Stations 1000 km apart need more than the 1000 values per axis of the terrain entry's buffers: refused
    // before anything is written, and the terrain entry gives up on its model.
    Model wide(0, 10, 10, 21, 1.0, Level);
    std::vector<double> wLat = {0.5, 9.5}, wLon = {10.5, 20.5}, wElev = {0, 0}, wRho(wide.value.size(), 2.67);
    // The axes and counts are filled with values no grid would produce, so that the checks after
    // the refusal show they were left alone.
    std::fill(xAxis.begin(), xAxis.end(), -7);
    nx = ny = -1;
    // Empties the record, so that the last text seen below belongs to the next call.
    window.Clear();
    EXPECT_EQ(GridElevationModel(1, 0, wide.Count(), wide.lat.data(), wide.lon.data(), wide.value.data(), wLat.data(),
                                 wLon.data(), 2, 0, xAxis.data(), yAxis.data(), nx, ny, grid.data(), nullptr),
              -5);
    EXPECT_EQ(window.Texts().back(), "Region too large for the grid buffers!");
    EXPECT_EQ(nx, -1);
    EXPECT_EQ(xAxis[0], -7);
    std::vector<double> corrections = {3, 3};
    window.Clear();
    // The size refusal is not passed on as -5: the terrain entry returns -1, ends with a text of
    // its own and leaves the corrections as the caller filled them.
    EXPECT_EQ(Export_TopoCorrectionDensity(0, wide.Count(), wide.lat.data(), wide.lon.data(), wide.value.data(),
                                           wRho.data(), wLat.data(), wLon.data(), wElev.data(), 2, 0, 1000,
                                           corrections.data(), nullptr),
              -1);
    EXPECT_EQ(window.Texts().back(), "Inadequate DEM!");
    EXPECT_EQ(corrections, (std::vector<double>{3, 3}));
}

// Attraction of a flat ring of height h, between the radii r1 and r2, on a point on its axis at
// the level of one face. For 5000, 20000 and 500 m the bracket is 15000 + 5024.94 - 20006.25,
// about 18.69 m.
double Annulus(double r1, double r2, double h, double rho)
{
    const double pi = std::acos(-1.0);
    return 2 * pi * gravtest::kG * rho * ((r2 - r1) + std::sqrt(r1 * r1 + h * h) - std::sqrt(r2 * r2 + h * h));
}

TEST(ManyStations, PlateauInParallelAsInOneThread)
{
    Model model(9.5, 10.5, 19.5, 20.5, 0.05, Level);
    std::vector<double> density(model.value.size(), 2.67);
    // The third station has no latitude and the fifth no elevation. They stand between and after
    // valid ones, so a result stored at the wrong index would show.
    std::vector<double> sLat = {10.0, 9.95, 1e30, 10.08, 10.02}, sLon = {20.0, 20.05, 20.0, 19.93, 20.01};
    std::vector<double> sElev = {0, 100, 0, 250, 1e30};
    const int n = static_cast<int>(sLat.size());
    std::vector<double> one(n), many(n);
    // Each run gets a window of its own, so that the two sequences of texts can be compared.
    kvtest::RecordingTarget w1, w8;
    w1.TextParams(UM_TEXT, false, true);
    w8.TextParams(UM_TEXT, false, true);
    // The last argument is the number of threads: 1 here, 8 in the next call, with all else equal
    // but the output and the window.
    ASSERT_EQ(TopoCorrectionDensity(model.Count(), model.lat.data(), model.lon.data(), model.value.data(),
                                    density.data(), sLat.data(), sLon.data(), sElev.data(), n, 5000, 20000, one.data(),
                                    &w1, 1),
              1);
    ASSERT_EQ(TopoCorrectionDensity(model.Count(), model.lat.data(), model.lon.data(), model.value.data(),
                                    density.data(), sLat.data(), sLon.data(), sElev.data(), n, 5000, 20000, many.data(),
                                    &w8, 8),
              1);
    // Compares the bytes, so the sums must be formed in the same order whatever the number of
    // threads; a difference in the last bit would fail.
    for (int i = 0; i < n; ++i) EXPECT_EQ(memcmp(&one[i], &many[i], sizeof(double)), 0) << i;
    auto texts = [](const kvtest::RecordingTarget& w) {
        std::vector<std::string> out;
        for (const auto& m : w.Messages(UM_TEXT)) out.push_back(m.lText);
        return out;
    };
    // The sequence has to match too: texts from parallel stations must arrive in station order.
    EXPECT_EQ(texts(w1), texts(w8));
    const auto t = texts(w1);
    // Gives the position of a text, or the size of the list if it is absent, which the check for
    // station 3 relies on.
    auto at = [&](const std::string& s) {
        return std::find(t.begin(), t.end(), s) - t.begin();
    };
    EXPECT_LT(at("Processing Station 1"), at("Processing Station 2"));
    EXPECT_EQ(at("Processing Station 3"), static_cast<long>(t.size()));  // a missing station is not processed
    // A station's own texts follow its heading directly and are not mixed with those of another
    // station.
    EXPECT_EQ(t[at("Processing Station 1") + 1], "Starting Terrain Correction.");
    // A 500 m plateau against the annulus; stations that cannot be computed are missing.
    EXPECT_NEAR(one[0], Annulus(5000, 20000, 500, 2670), 0.01 * one[0]);
    // The height that counts is that of the plateau above the station: 500 - 100 = 400 m. The
    // density is 2.67 in the call and 2670 in the ring formula.
    EXPECT_NEAR(one[1], Annulus(5000, 20000, 400, 2670), 0.01 * one[1]);
    EXPECT_EQ(one[2], 1e30);
    EXPECT_EQ(one[4], 1e30);
    // Through the exported entry (all cores) the same values.
    std::vector<double> exported(n);
    // No window is passed here, and the values must still match the run with one thread byte for
    // byte.
    ASSERT_EQ(Export_TopoCorrectionDensity(0, model.Count(), model.lat.data(), model.lon.data(), model.value.data(),
                                           density.data(), sLat.data(), sLon.data(), sElev.data(), n, 5000, 20000,
                                           exported.data(), nullptr),
              1);
    for (int i = 0; i < n; ++i) EXPECT_EQ(memcmp(&one[i], &exported[i], sizeof(double)), 0) << i;
}

}  // namespace
