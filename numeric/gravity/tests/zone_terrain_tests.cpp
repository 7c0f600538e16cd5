// Zone terrain corrections: cell weights, the prism and line-mass columns, the Swiss plane coordinates and the
// two elevation files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "kv/gravity/grav_reduce.h"
#include "kv/testing/temp_dir.h"
#include "test_support.h"
#include "zone_terrain.h"

using namespace kvgrav;

namespace {

using gravtest::kPi;

TEST(ZoneTerrain, CellWeightsAndPrisms)
{
    // 30² + 30² = 1800, so the circle passes through the cell's centre on the diagonal, where half
    // of the cell counts.
    EXPECT_FLOAT_EQ(CELL_WEIGHT(30, 30, std::sqrt(1800.0f), 20, 20), 0.5f);
    // The cell reaches from 85 to 105 across a circle of 100, so 15 of its 20 units lie inside,
    // which gives 0.75.
    EXPECT_FLOAT_EQ(CELL_WEIGHT(0, 95, 100, 20, 20), 0.75f);
    // The same cell with its axes exchanged must give the same weight.
    EXPECT_FLOAT_EQ(CELL_WEIGHT(95, 0, 100, 20, 20), 0.75f);
    // A cell centred on the circle along any bearing is halved by the tangent; nearer cells weigh more.
    EXPECT_NEAR(CELL_WEIGHT(60, 80, 100, 20, 20), 0.5f, 1e-5f);
    // 28² + 96² = 100², a second bearing well away from the diagonal and from the 60, 80 one.
    EXPECT_NEAR(CELL_WEIGHT(28, 96, 100, 20, 20), 0.5f, 1e-5f);
    // The centre is 95 from the station, 5 inside the circle; the next one, at 63, 84, is 105 away
    // and 5 outside, so the two weights fall on opposite sides of one half.
    EXPECT_GT(CELL_WEIGHT(57, 76, 100, 20, 20), 0.6f);
    EXPECT_LT(CELL_WEIGHT(63, 84, 100, 20, 20), 0.4f);
    // The arcsine form of the prism below a station against the box formula.
    const float g = std::fabs(NAGY_PRISM(10, -20, 60, 30, -200, -40));
    // The box formula takes its limits in pairs per axis, while the prism call takes both lower
    // corners and then both upper ones; the constant is divided out because the prism value
    // carries none. Only magnitudes are compared, so the sign conventions of the two may differ.
    const double box = std::fabs(gravtest::BoxAttraction(10, 60, -20, 30, -200, -40, 1.0) / gravtest::kG);
    EXPECT_NEAR(g, box, 2e-4 * box);
}

// With every node at the same height the storage order does not matter, so callers need not care
// whether rows or columns come first.
std::vector<float> Flat(int nx, int ny, float h)
{
    return std::vector<float>(static_cast<std::size_t>(nx) * ny, h);
}

TEST(ZoneTerrain, InnerZoneOfAFlatGridIsTheDiscBelow)
{
    // 201 x 201 nodes every 20 m; station in the middle at height H, every node at H.
    const int n = 201;
    // With these numbers the closed disc formula has the length 100 + 600 - 608.28 = 91.72 and
    // gives about 10.26; the gridded sum has to come within 1 percent of it.
    const float H = 100, R = 600;
    auto heights = Flat(n, n, H);
    // Starts at a value that no flat disc can give, so a call that returned 1 without writing its
    // result would fail the comparison.
    float c = -1;
    ASSERT_EQ(Export_TopoGraphic_Inner_Elevation(2.67f, R, 200, 0, 4000, 0, 4000, n, n, heights.data(), 2010, 2010, H,
                                                 c),
              1);
    const double disc = 2 * kPi * 0.00667 * 2.67 * (H + R - std::sqrt(R * R + H * H));
    EXPECT_NEAR(c, disc, 0.01 * disc);

    // Terrain 50 m above or below the station counts alike; heights above 5000 are no data.
    auto up = Flat(n, n, H), down = Flat(n, n, H), blank = Flat(n, n, H);
    // The index is (i - 1) * n + (j - 1), which puts the node at x = 2200, y = 1900: about 219 m
    // from the station and well within the 600 m radius.
    const int node = 110 * n + 95;  // i = 111, j = 96
    up[node] = H + 50;
    down[node] = H - 50;
    blank[node] = 9999;
    float cu = 0, cd = 0, cb = 0;
    Export_TopoGraphic_Inner_Elevation(2.67f, R, 200, 0, 4000, 0, 4000, n, n, up.data(), 2010, 2010, H, cu);
    Export_TopoGraphic_Inner_Elevation(2.67f, R, 200, 0, 4000, 0, 4000, n, n, down.data(), 2010, 2010, H, cd);
    Export_TopoGraphic_Inner_Elevation(2.67f, R, 200, 0, 4000, 0, 4000, n, n, blank.data(), 2010, 2010, H, cb);
    EXPECT_FLOAT_EQ(cu, cd);
    // A change of height in either direction takes away from the pull of the full disc.
    EXPECT_LT(cu, c);
    // The blank node loses its whole column and not just the effect of 50 m, so its result must
    // lie below that of the raised node.
    EXPECT_LT(cb, cu);
}

TEST(ZoneTerrain, RefusalsReturnMinusOneWithAText)
{
    const int n = 101;  // 20 m cells over 2 km
    auto heights = Flat(n, n, 100);
    // One refused call. The search radius is the outer radius when the ring function is chosen;
    // inner is read only in that case.
    struct Case {
        const char* name;
        float searchRadius, inner, x, y;
        bool outer;
        const char* text;
    };
    // Each row is meant to break one rule. A radius of 400 at x = 100 reaches -300, and 600 at x =
    // 1700 reaches 2300 on a grid that ends at 2000; a radius of 800 at the middle still fits the
    // grid, so there only the number of nodes can refuse.
    const Case cases[] = {
        {"window beyond the grid", 400, 0, 100, 1000, false, "Zone window does not fit the elevation grid"},
        {"too many nodes", 800, 0, 1000, 1000, false, "Too many Grid Points"},
        {"station beyond the range", 100, 0, -2e6f, 1000, false, "Station outside the accepted coordinate range"},
        {"inner radius above the outer", 100, 200, 1000, 1000, true, "Inner radius exceeds the outer radius"},
        {"ring window beyond the grid", 600, 100, 1700, 1000, true, "Zone window does not fit the elevation grid"},
    };
    for (const Case& c : cases) {
        gravtest::ChannelWindow window;
        // A marker value: after a refusal the caller's variable must still hold it.
        float corr = 77;
        const int status = c.outer
                               ? Export_TopoGraphic_Outter_Elevation(2.67f, c.inner, c.searchRadius, 0, 2000, 0, 2000,
                                                                     n, n, heights.data(), c.x, c.y, 150, corr)
                               : Export_TopoGraphic_Inner_Elevation(2.67f, c.searchRadius, 50, 0, 2000, 0, 2000, n, n,
                                                                    heights.data(), c.x, c.y, 150, corr);
        EXPECT_EQ(status, -1) << c.name;
        EXPECT_EQ(corr, 77) << c.name;
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(window.Texts().empty()) << c.name;
        EXPECT_EQ(window.Texts().back(), c.text) << c.name;
    }
    float corr = 0;
    // The ring function also has to accept a good request: a ring from 100 to 300 around the
    // middle stays within the grid, and a station at 150 over ground at 100 gives a positive
    // correction.
    EXPECT_EQ(Export_TopoGraphic_Outter_Elevation(2.67f, 100, 300, 0, 2000, 0, 2000, n, n, heights.data(), 1000, 1000,
                                                  150, corr),
              1);
    EXPECT_GT(corr, 0);
}

TEST(ZoneTerrain, SwissPlaneCoordinates)
{
    double x = 0, y = 0;
    LatLonToSwissCoord(kSwissOriginLongitude, kSwissOriginLatitude, x, y);
    EXPECT_NEAR(x, 600000, 1e-6);
    EXPECT_NEAR(y, 200000, 1e-6);
    // The series' own figure for 0.1 degree north and east of the origin.
    LatLonToSwissCoord(kSwissOriginLongitude + 0.1 * kPi / 180, kSwissOriginLatitude + 0.1 * kPi / 180, x, y);
    EXPECT_NEAR(x, 607597.2, 0.05);
    EXPECT_NEAR(y, 211120.7, 0.05);
    // Oblique Mercator on the Bessel ellipsoid through the same origin (PROJ somerc, k0 = 1): the series stays
    // within half a metre near the origin and a few metres out to 1.5 degrees.
    struct Case {
        // dlat and dlon are degrees from the origin, x and y the expected plane coordinates, and
        // the tolerance is in metres.
        double dlat, dlon, x, y, tolerance;
    };
    const Case cases[] = {{0.1, 0.1, 607597.6262792472, 211120.6895806592, 0.5},
                          {-0.8, 1.2, 692698.9949520878, 111786.8570512986, 8},
                          {0.6, -1.5, 487105.7897509079, 267779.12540075136, 8},
                          {0.3, 0.7, 652984.2088138666, 233584.773096135, 4}};
    const double rad = kPi / 180;
    for (const Case& c : cases) {
        const double lon = kSwissOriginLongitude + c.dlon * rad, lat = kSwissOriginLatitude + c.dlat * rad;
        LatLonToSwissCoord(lon, lat, x, y);
        EXPECT_NEAR(x, c.x, c.tolerance) << c.dlat << " " << c.dlon;
        EXPECT_NEAR(y, c.y, c.tolerance) << c.dlat << " " << c.dlon;
        double lambda = 0, phi = 0;
        // The inverse takes offsets from the origin of the plane, hence the subtraction, and gives
        // its angles relative to the origin too, which is why they are compared with dlon and dlat
        // and not with lon and lat.
        SwissCoordToLatLon(x - 600000, y - 200000, lambda, phi);
        // 1e-7 degree is about a centimetre on the ground. The point fed back is the series' own
        // result, so this checks that the two directions agree with each other, whatever their
        // distance from the exact projection.
        EXPECT_NEAR(lambda / rad, c.dlon, 1e-7);
        EXPECT_NEAR(phi / rad, c.dlat, 1e-7);
    }
}

// Writes a grid in the Surfer 6 binary layout: a four-byte tag, two 16-bit counts, six doubles and
// then the heights as floats, southern row first. The fields are written one after another and not
// as a struct, so no padding can slip in; the header takes 4 + 4 + 48 = 56 bytes.
void WriteNearGrid(const std::string& path, const char* magic, int nx, int ny, double xmin, double xmax, double ymin,
                   double ymax, const std::vector<float>& rowsFromSouth)
{
    std::ofstream out(path, std::ios::binary);
    out.write(magic, 4);
    const std::int16_t dims[2] = {static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny)};
    out.write(reinterpret_cast<const char*>(dims), sizeof dims);
    // The last two doubles are the height range, which is left at 0 here.
    const double box[6] = {xmin, xmax, ymin, ymax, 0, 0};
    out.write(reinterpret_cast<const char*>(box), sizeof box);
    out.write(reinterpret_cast<const char*>(rowsFromSouth.data()),
              static_cast<std::streamsize>(rowsFromSouth.size() * sizeof(float)));
}

TEST(ZoneTerrain, NearZoneFileAgainstTheCallersGrid)
{
    const int n = 45;
    const double lo = 578000, hi = 622000;  // 1000 m cells around the station
    std::vector<float> rows, columns(static_cast<std::size_t>(n) * n);
    // The file wants x running fastest and the direct call wants y running fastest, so each height
    // is stored in both orders. The formula differs between i and j (424 at i = 2, j = 1 but 419
    // at i = 1, j = 2), so a transposed read would change the result.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const float z = 400 + 3.0f * i - 2.0f * j + ((i * j) % 7) * 10.0f;
            rows.push_back(z);
            columns[static_cast<std::size_t>(i - 1) * n + (j - 1)] = z;
        }
    const std::string good = kvtest::TestPath("near.grd"), bad = kvtest::TestPath("bad.grd");
    WriteNearGrid(good, "DSBB", n, n, lo, hi, 178000, 222000, rows);
    WriteNearGrid(bad, "DSAA", n, n, lo, hi, 178000, 222000, rows);

    double viaFile = -1;
    // The first name is the near-zone grid, the second the distant-zone file; null means that the
    // zone has no file.
    Export_TopoGraphic_SetFiles(good.c_str(), nullptr);
    ASSERT_EQ(Export_TopoGraphic_Small(600300, 200200, 450, viaFile), 1);
    float direct = 0;
    // The radii and the density given here have to match what the file route uses by itself, or
    // the two results would differ.
    ASSERT_EQ(Export_TopoGraphic_Inner_Elevation(2.67f, 20000, 10000, static_cast<float>(lo), static_cast<float>(hi),
                                                 178000, 222000, n, n, columns.data(), 600300, 200200, 450, direct),
              1);
    EXPECT_FLOAT_EQ(static_cast<float>(viaFile), direct);

    gravtest::ChannelWindow window;
    Export_TopoGraphic_SetFiles(bad.c_str(), nullptr);
    double untouched = 5;
    EXPECT_EQ(Export_TopoGraphic_Small(600300, 200200, 450, untouched), -1);
    EXPECT_EQ(untouched, 5);
    ASSERT_FALSE(window.Texts().empty());
    EXPECT_EQ(window.Texts().back(), "GRD File not found");
    // The tag is now right, but only 100 of the 2025 heights follow, so the read runs out. The
    // file name set before still holds.
    WriteNearGrid(bad, "DSBB", n, n, lo, hi, 178000, 222000, std::vector<float>(rows.begin(), rows.begin() + 100));
    EXPECT_EQ(Export_TopoGraphic_Small(600300, 200200, 450, untouched), -1);
    EXPECT_EQ(window.Texts().back(), "Read Error on GRD File");
    // The names outlive the test, so they are cleared for whichever test runs next.
    Export_TopoGraphic_SetFiles(nullptr, nullptr);
}

// Builds the text of one distant-zone block: a header with the northern latitude and western
// longitude, then values five characters wide, 15 to a line. The full 800 values make 53 full
// lines and one of five; a smaller count gives a block that breaks off early.
std::string Block(int latNorth, int lonWest, int height, std::size_t values = 800)
{
    char header[64];
    std::snprintf(header, sizeof header, "    %3d.        %3d.\n", latNorth, lonWest);
    std::string text = header;
    for (std::size_t k = 0; k < values; ++k) {
        char v[8];
        std::snprintf(v, sizeof v, "%5d", height);
        text += v;
        // The line ends after every fifteenth value and after the last one, without a second break
        // when both fall together.
        if (k % 15 == 14 || k + 1 == values) text += "\n";
    }
    return text;
}

TEST(ZoneTerrain, DistantZoneBlocks)
{
    auto write = [](const std::string& name, const std::string& text) {
        const std::string path = kvtest::TestPath(name);
        kvtest::WriteBytes(path, text);
        return path;
    };
    // A station at the projection's origin; one block one degree north-south and two east-west beside it.
    const std::string one = write("one.txt", Block(47, 8, 1000) + "    99.          0.\n");
    const std::string twice = write("twice.txt", Block(47, 8, 1000) + Block(47, 8, 1000));
    const std::string cut = write("cut.txt", Block(47, 8, 1000, 400));
    const std::string level = write("level.txt", Block(47, 8, 0));
    // A station 1000 m up, level with the blocks: the columns from the datum to its height.
    double a = 0, b = 0, c = 0;
    Export_TopoGraphic_SetFiles(nullptr, one.c_str());
    ASSERT_EQ(Export_TopoGraphic_Large(600000, 200000, 1000, a), 1);
    EXPECT_GT(a, 0);
    Export_TopoGraphic_SetFiles(nullptr, twice.c_str());
    ASSERT_EQ(Export_TopoGraphic_Large(600000, 200000, 1000, b), 1);
    EXPECT_NEAR(b, 2 * a, 1e-5 * a);
    Export_TopoGraphic_SetFiles(nullptr, cut.c_str());
    ASSERT_EQ(Export_TopoGraphic_Large(600000, 200000, 1000, c), 1);
    // The broken block is accepted, and its 400 of 800 values give a part of the full result; the
    // wide limits allow for columns at different distances.
    EXPECT_GT(c, 0.2 * a);
    EXPECT_LT(c, 0.8 * a);
    // Station and blocks at the datum: nothing.
    Export_TopoGraphic_SetFiles(nullptr, level.c_str());
    ASSERT_EQ(Export_TopoGraphic_Large(600000, 200000, 0, c), 1);
    EXPECT_NEAR(c, 0, 1e-7);
    // Both zones by latitude and longitude; without the near-zone file the distant zone alone.
    Export_TopoGraphic_SetFiles(nullptr, one.c_str());
    double both = 0;
    // This entry takes degrees with the latitude first, whereas LatLonToSwissCoord takes radians
    // with the longitude first.
    ASSERT_EQ(Export_TopoGraphic_Correction(kSwissOriginLatitude * 180 / kPi, kSwissOriginLongitude * 180 / kPi, 1000,
                                            both),
              1);
    EXPECT_NEAR(both, a, 1e-4 * a);
    // A near-zone grid too small for the 20 km window around the station refuses the whole correction.
    const std::string small = kvtest::TestPath("small.grd");
    // 21 nodes from 590000 to 610000 reach only 10 km to either side of the station.
    WriteNearGrid(small, "DSBB", 21, 21, 590000, 610000, 190000, 210000, std::vector<float>(21 * 21, 500));
    // The distant file is good, so a refusal here shows that no partial sum of one zone is handed
    // out.
    Export_TopoGraphic_SetFiles(small.c_str(), one.c_str());
    {
        gravtest::ChannelWindow refused;
        double untouched = 5;
        EXPECT_EQ(Export_TopoGraphic_Correction(kSwissOriginLatitude * 180 / kPi, kSwissOriginLongitude * 180 / kPi,
                                                1000, untouched),
                  -1);
        EXPECT_EQ(untouched, 5);
        ASSERT_FALSE(refused.Texts().empty());
        EXPECT_EQ(refused.Texts().back(), "Zone window does not fit the elevation grid");
        EXPECT_EQ(Export_TopoGraphic_Small(600000, 200000, 1000, untouched), -1);
        EXPECT_EQ(untouched, 5);
    }
    gravtest::ChannelWindow window;
    Export_TopoGraphic_SetFiles(nullptr, kvtest::TestPath("none.txt").c_str());
    EXPECT_EQ(Export_TopoGraphic_Large(600000, 200000, 0, c), -1);
    EXPECT_EQ(window.Texts().back(), "Distant zone elevation file not found");
    Export_TopoGraphic_SetFiles(nullptr, nullptr);
}

}  // namespace
