// Zone arithmetic, the ellipsoid table and the behaviour of each conversion at its edges. Accuracy against an
// independent implementation is in map_proj_peer_tests.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ellipsoid_table.h"
#include "kv/projection/map_proj.h"
#include "projection_internal.h"

namespace {

// Differs from both a plausible projection result and kMapProjMissing, so a test can tell "left
// alone" from "marked as missing". Plane and Geo start with it for the same reason.
constexpr double kUnset = 7.0;  // what the caller's outputs hold before a call

// ---------------------------------------------------------------------------------------------------------------
// Zones

TEST(Zones, CentralMeridianOfZone)
{
    // Meridians are whole degrees east in 0 to 359, six apart. Zone 30 has 357, and the next step
    // gives 363, which wraps to 3 for zone 31. The table covers both ends and that wrap.
    const struct {
        int zone, cm;
    } cases[] = {{1, 183}, {2, 189}, {29, 351}, {30, 357}, {31, 3}, {32, 9}, {59, 171}, {60, 177}};
    for (const auto& c : cases) {
        // The result arrives twice, as the return value and through the pointer. Starting from -1,
        // which is no meridian in this range, exposes a call that forgets to write.
        int cm = -1;
        EXPECT_EQ(Export_ZoneToCM(c.zone, &cm), c.cm) << c.zone;
        EXPECT_EQ(cm, c.cm) << c.zone;
    }
}

TEST(Zones, ZoneOfCentralMeridian)
{
    // Input need not be a normalized meridian: -3 and 357 both give zone 30, and 363 gives 31 like
    // 3. The boundary value 180 goes to zone 60 here, whereas Export_LongitudeToZone puts 180°
    // east in zone 1.
    const struct {
        int cm, zone;
    } cases[] = {{177, 60}, {180, 60}, {183, 1}, {3, 31}, {-3, 30}, {357, 30}, {363, 31}, {171, 59}, {9, 32}};
    for (const auto& c : cases) {
        int zone = -1;
        Export_CMToZone(&zone, c.cm);
        EXPECT_EQ(zone, c.zone) << c.cm;
    }
    // The two conversions must be inverses over the whole range of zones, not just at the sampled
    // rows above.
    for (int zone = 1; zone <= 60; ++zone) {
        int cm = 0, back = 0;
        Export_ZoneToCM(zone, &cm);
        Export_CMToZone(&back, cm);
        EXPECT_EQ(back, zone);
    }
}

TEST(Zones, ZoneOfLongitude)
{
    // The flag gives the side (1 east, -1 west) and the longitude is a magnitude. A zone owns its
    // western edge: 5.99° east is in 31 and 6.0° in 32, while 6.0° west is the western edge of 30
    // and stays there. A distance as small as 1e-9° west still counts as Greenwich and gives 31,
    // but 0.5° west gives 30.
    const struct {
        int eastWest;
        double longitude;
        int zone;
    } cases[] = {{1, 0.0, 31},   {-1, 0.0, 31}, {-1, 1e-9, 31}, {-1, 0.5, 30}, {-1, 6.0, 30},  {-1, 6.5, 29},
                 {1, 5.99, 31},  {1, 6.0, 32},  {1, 179.5, 60}, {1, 180.0, 1}, {-1, 179.5, 1}, {-1, 177.0, 1},
                 {-1, 174.0, 2}, {1, 3.0, 31},  {-1, 72.3, 18}, {1, 151.2, 56}};
    for (const auto& c : cases) {
        int zone = -1;
        Export_LongitudeToZone(c.eastWest, c.longitude, &zone);
        EXPECT_EQ(zone, c.zone) << c.eastWest << " " << c.longitude;
    }
}

TEST(Zones, ClosestNeighbour)
{
    // The neighbour lies on the side of the central meridian where the point falls. In zone 31,
    // with its meridian at 3°, 2.0° gives 30 and 4.0° gives 32; a point exactly on the meridian
    // takes the western one, 30. Neighbours wrap, so 179° east pairs 60 with 1.
    const struct {
        int eastWest;
        double longitude;
        int zone, neighbour;
    } cases[] = {
        {1, 2.0, 31, 30},
        {1, 3.0, 31, 30},
        {1, 4.0, 31, 32},
        {-1, 1.0, 30, 31},
        {1, 179.0, 60, 1},
        {-1, 179.5, 1, 60},
        {1, 174.0, 60, 59},
        {1, 184.5, 1, 2},
        // Greenwich itself lies on the western edge of zone 31, from the east and from the west alike.
        {1, 0.0, 31, 30},
        {-1, 0.0, 31, 30},
    };
    for (const auto& c : cases) {
        int zone = -1, neighbour = -1;
        Export_CMToZoneIncludingClosestNeighbor(c.eastWest, c.longitude, &zone, &neighbour);
        EXPECT_EQ(zone, c.zone) << c.eastWest << " " << c.longitude;
        EXPECT_EQ(neighbour, c.neighbour) << c.eastWest << " " << c.longitude;
    }
}

TEST(Zones, ExtremeArgumentsStayDefined)
{
    int cm = 0, zone = 0, neighbour = 0;
    // No result is checked from here on. Six degrees per zone times INT_MAX does not fit an int,
    // and converting NaN or 1e300 to int is undefined in C++, so the calls must limit their
    // arguments before doing either.
    Export_ZoneToCM(INT_MAX, &cm);
    Export_CMToZone(&zone, INT_MIN);
    Export_LongitudeToZone(1, NAN, &zone);
    Export_LongitudeToZone(-1, 1e300, &zone);
    Export_CMToZoneIncludingClosestNeighbor(1, -1e300, &zone, &neighbour);
    SUCCEED();  // the sanitizer build fails on any overflow
}

// ---------------------------------------------------------------------------------------------------------------
// Ellipsoids

TEST(Ellipsoids, TableEntries)
{
    for (const mapproj_test::EllipsoidRow& row : mapproj_test::kEllipsoids) {
        double a = 0.0, f = 0.0;
        ASSERT_TRUE(mapproj::GetEllipsoid(row.index, &a, &f)) << row.label;
        EXPECT_EQ(a, row.a) << row.label;
        // The axis is compared exactly because it is stored as given, but the flattening is a
        // computed reciprocal and gets the few units of rounding that EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(f, 1.0 / mapproj_test::InverseFlattening(row)) << row.label;
    }
    double a = 0.0, f = 0.0;
    ASSERT_TRUE(mapproj::GetEllipsoid(2, &a, &f));
    // Flattening is 1 - b/a, so the constant under the root plays the part of (b/a)². The result
    // is about 0.0033409, or 1/299.32.
    EXPECT_DOUBLE_EQ(f, 1.0 - std::sqrt(0.99332945985));
    ASSERT_TRUE(mapproj::GetEllipsoid(13, &a, &f));
    EXPECT_EQ(a, 6378137.0);
    EXPECT_EQ(f, 1.0 / 298.257222101);
}

TEST(Ellipsoids, IndicesOutsideTheTable)
{
    // Index 27 is the odd one: GetEllipsoid refuses it like the others, yet FindEllipsoid has an
    // entry for it, which is checked after the loop. A refusal must also leave the caller's
    // outputs untouched.
    for (int index : {0, -1, 27, 28, 499, 500, INT_MIN, INT_MAX}) {
        double a = kUnset, f = kUnset;
        EXPECT_FALSE(mapproj::GetEllipsoid(index, &a, &f)) << index;
        EXPECT_EQ(a, kUnset);
        EXPECT_EQ(f, kUnset);
        EXPECT_EQ(mapproj::FindEllipsoid(index), index == 27 ? mapproj::FindEllipsoid(27) : nullptr) << index;
    }
    ASSERT_NE(mapproj::FindEllipsoid(27), nullptr);
    // Entry 27 has its own semi-major axis but shares its flattening with index 2.
    EXPECT_EQ(mapproj::FindEllipsoid(27)->a, 6377340.189);
    EXPECT_DOUBLE_EQ(mapproj::FindEllipsoid(27)->f, 1.0 - std::sqrt(0.99332945985));
}

// ---------------------------------------------------------------------------------------------------------------
// Transverse Mercator

struct Plane {
    double e = kUnset, n = kUnset;
};
struct Geo {
    double lat = kUnset, lon = kUnset;
};

// Longitude and latitude are magnitudes in degrees; the hemisphere comes from south and eastWest.
// The export's status is dropped, so a failed call shows only in the values of the returned Plane.
Plane Utm(int zone, int south, int eastWest, double lon, double lat, int ellipsoid = 22)
{
    Plane p;
    // The 0 after the zone is the projection kind and selects transverse Mercator; a non-zero kind
    // would select the polar projection and ignore the zone.
    Export_DefenseFromLatLonToMercSpecifiedZone(zone, 0, south, eastWest, lon, lat, ellipsoid, &p.e, &p.n);
    return p;
}

// Unlike the forward, the inverse takes no east/west flag: it returns signed degrees, negative for
// south and west. The leading 0 is again the projection kind.
Geo UtmInverse(double e, double n, int south, int zone, int ellipsoid = 22)
{
    Geo g;
    Export_DefenseFromMercToLatLon(0, e, n, south, ellipsoid, zone, &g.lat, &g.lon);
    return g;
}

TEST(TransverseMercator, CentralMeridianAndEquator)
{
    // On the central meridian the longitude difference is zero, so the false easting must come out
    // without rounding. The next line reaches the same result from the west: 3° west is 357°, the
    // meridian of zone 30.
    EXPECT_EQ(Utm(31, 0, 1, 3.0, 47.3).e, 500000.0);
    EXPECT_EQ(Utm(30, 1, -1, 3.0, 12.0).e, 500000.0);
    EXPECT_EQ(Utm(33, 0, 1, 13.7, 0.0).n, 0.0);
    // 1e-7° is roughly a centimetre of northing. The result must sit just below the southern false
    // northing of 10000000, which catches an offset that is missing or added with the wrong sign.
    const Plane justSouth = Utm(31, 1, 1, 4.0, 1e-7);
    EXPECT_LT(justSouth.n, 10000000.0);
    EXPECT_GT(justSouth.n, 10000000.0 - 1.0);
}

TEST(TransverseMercator, EquatorRoundTripsInTheSouthernRow)
{
    // A point on the equator with the south flag set must get the full 10000000 rather than 0, or
    // the inverse, which takes that offset off again for south = 1, would place it near the pole.
    for (double lon : {0.5, 3.0, 5.2}) {
        const Plane p = Utm(31, 1, 1, lon, 0.0);
        EXPECT_EQ(p.n, 10000000.0) << lon;
        const Geo g = UtmInverse(p.e, p.n, 1, 31);
        EXPECT_NEAR(g.lat, 0.0, 1e-9) << lon;
        EXPECT_NEAR(g.lon, lon, 1e-9) << lon;
    }
}

TEST(TransverseMercator, SouthFlagOtherThanOneIsNorthern)
{
    // For transverse Mercator, south = 1 alone means southern, in the forward and the inverse. The
    // polar projection is stricter and refuses flags other than 0 and 1.
    for (int south : {2, -1, 5}) {
        const Plane p = Utm(18, south, -1, 73.6, 40.7);
        const Plane north = Utm(18, 0, -1, 73.6, 40.7);
        EXPECT_EQ(p.e, north.e);
        EXPECT_EQ(p.n, north.n);
        const Geo g = UtmInverse(p.e, p.n, south, 18);
        const Geo gn = UtmInverse(p.e, p.n, 0, 18);
        EXPECT_EQ(g.lat, gn.lat);
        EXPECT_EQ(g.lon, gn.lon);
    }
}

TEST(TransverseMercator, LongitudeDifferenceAcrossGreenwich)
{
    // Zone 30 (357° east) at 1° east is 4° east of its meridian; zone 31 (3°) at 1° west is 4° west of its own.
    const Plane east = Utm(30, 0, 1, 1.0, 50.0);
    const Plane west = Utm(31, 0, -1, 1.0, 50.0);
    EXPECT_GT(east.e, 500000.0);
    // Both points are 4° from their meridians at the same latitude, so they must mirror each other
    // about 500000. A longitude difference left at 356° instead of 4° would break this.
    EXPECT_DOUBLE_EQ(east.e - 500000.0, 500000.0 - west.e);
    EXPECT_DOUBLE_EQ(east.n, west.n);
    const Geo g = UtmInverse(east.e, east.n, 0, 30);
    EXPECT_NEAR(g.lon, 1.0, 1e-9);
    const Geo w = UtmInverse(west.e, west.n, 0, 31);
    EXPECT_NEAR(w.lon, -1.0, 1e-9);
}

TEST(TransverseMercator, ZoneFromLongitudeMatchesTheGivenZone)
{
    // The rows include Greenwich given as west, points close to the 180° line from both sides, and
    // an eastWest flag of 2, which is neither side.
    const struct {
        int south, eastWest;
        double lon, lat;
    } cases[] = {{0, 1, 0.5, 51.5},    {1, -1, 70.6, 33.4}, {0, -1, 0.0, 10.0},  {1, 1, 179.9, 17.1},
                 {0, -1, 179.5, 65.0}, {1, 1, 151.2, 33.9}, {0, 1, 100.2, 13.7}, {0, 2, 45.0, 45.0}};
    for (const auto& c : cases) {
        int zone = 0;
        // The zone is found separately and handed to the specified-zone export, so exact equality
        // below shows that the other export picks the same zone and then runs the same arithmetic.
        Export_LongitudeToZone(c.eastWest, c.lon, &zone);
        Plane own;
        Export_DefenseFromLatLonToMerc(0, c.south, c.eastWest, c.lon, c.lat, 5, &own.e, &own.n);
        const Plane given = Utm(zone, c.south, c.eastWest, c.lon, c.lat, 5);
        EXPECT_EQ(own.e, given.e) << c.lon;
        EXPECT_EQ(own.n, given.n) << c.lon;
        // The forward takes magnitudes: a signed argument gives the same point.
        Plane signedArgs;
        Export_DefenseFromLatLonToMerc(0, c.south, c.eastWest, -c.lon, -c.lat, 5, &signedArgs.e, &signedArgs.n);
        EXPECT_EQ(signedArgs.e, own.e);
        EXPECT_EQ(signedArgs.n, own.n);
        // The row with flag 2 stops at the comparison of the forwards. For 1 and -1 the inverse
        // must restore the sign the flags carried: 70.6 and 33.4 with west and south come back as
        // -70.6 and -33.4.
        if (c.eastWest != 2) {
            const Geo g = UtmInverse(own.e, own.n, c.south, zone, 5);
            EXPECT_NEAR(g.lat, c.south == 1 ? -c.lat : c.lat, 1e-8) << c.lon;
            EXPECT_NEAR(g.lon, c.eastWest == -1 ? -c.lon : c.lon, 1e-8) << c.lon;
        }
    }
}

TEST(TransverseMercator, InverseAtTheFalseOriginAndTheLimits)
{
    // Easting 500000 with northing 0 is where the zone's meridian meets the equator, so the
    // longitude is the meridian itself, brought into the signed range: 357 becomes -3 for zone 30.
    Geo g = UtmInverse(500000.0, 0.0, 0, 31);
    EXPECT_NEAR(g.lat, 0.0, 1e-12);
    EXPECT_NEAR(g.lon, 3.0, 1e-12);
    g = UtmInverse(500000.0, 0.0, 0, 30);
    EXPECT_NEAR(g.lon, -3.0, 1e-12);
    g = UtmInverse(500000.0, 0.0, 0, 1);  // 183° east comes back as 177° west
    EXPECT_NEAR(g.lon, -177.0, 1e-12);
    // The inverse clamps latitude to 84° north and 80° south instead of failing, so a point
    // outside the band does not round-trip. In the southern case, 10000000 - 1000000 leaves 9000
    // km from the equator, which is past 80°.
    g = UtmInverse(510000.0, 9500000.0, 0, 31);  // about 85.5° north
    EXPECT_EQ(g.lat, 84.0);
    g = UtmInverse(510000.0, 1000000.0, 1, 31);  // about 81° south
    EXPECT_EQ(g.lat, -80.0);
}

TEST(IrishGrid, FalseOrigin)
{
    Plane own, given;
    // Ellipsoid 27 switches the transverse Mercator path to one fixed grid, whose origin at 53.5°
    // north, 8° west maps to (200000, 250000).
    Export_DefenseFromLatLonToMerc(0, 0, -1, 8.0, 53.5, 27, &own.e, &own.n);
    // Zone 12 has its meridian at 249°, or 111° west. Getting the same point as above proves that
    // the zone is ignored for this ellipsoid.
    Export_DefenseFromLatLonToMercSpecifiedZone(12, 0, 0, -1, 8.0, 53.5, 27, &given.e, &given.n);
    EXPECT_EQ(own.e, 200000.0);
    EXPECT_EQ(own.n, 250000.0);
    EXPECT_EQ(given.e, 200000.0);
    EXPECT_EQ(given.n, 250000.0);
    // The inverse must likewise ignore the south flag and the zone. Zone 40 would otherwise centre
    // on 57° east, and a southern offset would move the latitude by a wide margin.
    for (int south : {0, 1}) {
        const Geo g = UtmInverse(200000.0, 250000.0, south, 40, 27);
        EXPECT_NEAR(g.lat, 53.5, 1e-8);
        EXPECT_NEAR(g.lon, -8.0, 1e-8);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Universal polar stereographic

Plane Ups(int south, int eastWest, double lon, double lat, int ellipsoid = 22)
{
    Plane p;
    // Kind 1 selects the polar projection. Latitude is a magnitude here too, so 90 with south = 1
    // is the south pole.
    Export_DefenseFromLatLonToMerc(1, south, eastWest, lon, lat, ellipsoid, &p.e, &p.n);
    return p;
}

TEST(PolarStereographic, PolesAndDirections)
{
    // At a pole the distance from the centre is zero, so the longitude must not matter: both poles
    // land exactly on the false origin (2000000, 2000000).
    Plane p = Ups(0, 1, 0.0, 90.0);
    EXPECT_EQ(p.e, 2000000.0);
    EXPECT_EQ(p.n, 2000000.0);
    p = Ups(1, -1, 120.0, 90.0);
    EXPECT_EQ(p.e, 2000000.0);
    EXPECT_EQ(p.n, 2000000.0);
    // Longitude 0 runs down from the north pole (smaller northing) but up from the south pole,
    // while 90° east is to the right in both. The inequalities catch a swapped axis or sign that a
    // round trip would hide.
    p = Ups(0, 1, 0.0, 85.0);
    EXPECT_EQ(p.e, 2000000.0);
    EXPECT_LT(p.n, 2000000.0);
    EXPECT_GT(Ups(0, 1, 90.0, 85.0).e, 2000000.0);
    p = Ups(1, 1, 0.0, 85.0);
    EXPECT_EQ(p.e, 2000000.0);
    EXPECT_GT(p.n, 2000000.0);
    EXPECT_GT(Ups(1, 1, 90.0, 85.0).e, 2000000.0);
    // Neither the zone nor the value of a non-zero kind matters: the specified-zone export gives the same point.
    Plane given;
    Export_DefenseFromLatLonToMercSpecifiedZone(17, 3, 1, -1, 40.0, 82.0, 22, &given.e, &given.n);
    const Plane own = Ups(1, -1, 40.0, 82.0);
    EXPECT_EQ(given.e, own.e);
    EXPECT_EQ(given.n, own.n);
}

TEST(PolarStereographic, InverseAtThePoleAndRoundTrip)
{
    Geo g;
    // A pole has no longitude of its own. The test fixes what the inverse reports there: 180 for
    // the north and 0 for the south.
    Export_DefenseFromMercToLatLon(1, 2000000.0, 2000000.0, 0, 22, 0, &g.lat, &g.lon);
    EXPECT_NEAR(g.lat, 90.0, 1e-10);
    EXPECT_NEAR(g.lon, 180.0, 1e-10);
    Export_DefenseFromMercToLatLon(1, 2000000.0, 2000000.0, 1, 22, 0, &g.lat, &g.lon);
    EXPECT_NEAR(g.lat, -90.0, 1e-10);
    EXPECT_NEAR(g.lon, 0.0, 1e-10);
    for (int south : {0, 1}) {
        // The zone passed to the inverse is 0, which is not a valid zone, because the polar path
        // does not read it.
        const Plane p = Ups(south, -1, 62.5, 81.25, 16);
        Export_DefenseFromMercToLatLon(1, p.e, p.n, south, 16, 0, &g.lat, &g.lon);
        EXPECT_NEAR(g.lat, south ? -81.25 : 81.25, 1e-9);
        EXPECT_NEAR(g.lon, -62.5, 1e-9);
    }
}

TEST(PolarStereographic, HemisphereFlagOtherThanZeroOrOneWritesMissing)
{
    for (int south : {2, -1, 100}) {
        // Ups discards the status, so the marked outputs are the evidence of refusal here; the
        // inverse below is checked for both its -1 and its outputs.
        Plane p = Ups(south, 1, 10.0, 85.0);
        EXPECT_EQ(p.e, kMapProjMissing) << south;
        EXPECT_EQ(p.n, kMapProjMissing) << south;
        Geo g;
        EXPECT_EQ(Export_DefenseFromMercToLatLon(1, 2100000.0, 1900000.0, south, 22, 0, &g.lat, &g.lon), -1);
        EXPECT_EQ(g.lat, kMapProjMissing) << south;
        EXPECT_EQ(g.lon, kMapProjMissing) << south;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Ellipsoid indices the conversions refuse

TEST(BadEllipsoid, UtmStyleExportsWriteMissing)
{
    // What is accepted depends on the kind. Index 27 is good for kind 0 but refused for polar
    // kinds, including 5, since a non-zero kind counts as polar. The remaining indices lie outside
    // the table and fail either way.
    const struct {
        int kind, ellipsoid;
    } cases[] = {{0, 0},       {0, -1}, {0, 28}, {0, 499}, {0, 500}, {0, INT_MIN},
                 {0, INT_MAX}, {1, 27}, {5, 27}, {1, 0},   {1, 28},  {1, -3}};
    for (const auto& c : cases) {
        Plane own, given;
        Geo g;
        EXPECT_EQ(Export_DefenseFromLatLonToMerc(c.kind, 0, 1, 10.0, 50.0, c.ellipsoid, &own.e, &own.n), -1);
        EXPECT_EQ(Export_DefenseFromLatLonToMercSpecifiedZone(32, c.kind, 0, 1, 10.0, 50.0, c.ellipsoid, &given.e,
                                                              &given.n),
                  -1);
        EXPECT_EQ(Export_DefenseFromMercToLatLon(c.kind, 500000.0, 5500000.0, 0, c.ellipsoid, 32, &g.lat, &g.lon), -1);
        // Both outputs of each of the three exports must be overwritten with the marker, so none
        // may keep the initial 7.0 after a failure.
        for (double v : {own.e, own.n, given.e, given.n, g.lat, g.lon})
            EXPECT_EQ(v, kMapProjMissing) << c.kind << " " << c.ellipsoid;
    }
    // The edges of what is accepted.
    Plane p;
    // Success is 1, not 0. Index 26 is the last ordinary entry, 27 works with the transverse
    // Mercator path, and index 1 is the first entry, tried here with the polar path.
    EXPECT_EQ(Export_DefenseFromLatLonToMerc(0, 0, 1, 10.0, 50.0, 26, &p.e, &p.n), 1);
    EXPECT_EQ(Export_DefenseFromLatLonToMerc(0, 0, -1, 7.0, 53.0, 27, &p.e, &p.n), 1);
    EXPECT_EQ(Export_DefenseFromLatLonToMerc(1, 0, 1, 10.0, 85.0, 1, &p.e, &p.n), 1);
    EXPECT_LT(std::fabs(p.e), 1e7);
}

TEST(BadEllipsoid, LambertExportsFailWithMissing)
{
    // Index 27 is refused by the Lambert exports, although the table has an entry for it. In
    // contrast to equal parallels, a bad ellipsoid does write the marker, in the one-parallel
    // exports as well.
    for (int ellipsoid : {0, 27, 28, -5, 499, INT_MAX}) {
        Plane p, p1;
        Geo g, g1;
        EXPECT_EQ(Export_FromLatLonToLambert(-96.0, 40.0, ellipsoid, 33.0, 45.0, -96.0, 23.0, 0.0, 0.0, &p.e, &p.n),
                  -1);
        EXPECT_EQ(Export_FromLambertToLatLon(1000.0, 2000.0, ellipsoid, 33.0, 45.0, -96.0, 23.0, 0.0, 0.0, &g.lat,
                                             &g.lon),
                  -1);
        EXPECT_EQ(Export_FromLatLonToLambertOneParallel(1.0, 3.0, 46.0, ellipsoid, 3.0, 46.5, 0.0, 0.0, &p1.e, &p1.n),
                  -1);
        EXPECT_EQ(Export_FromLambertToLatLonOneParallel(1.0, 1000.0, 2000.0, ellipsoid, 3.0, 46.5, 0.0, 0.0, &g1.lat,
                                                        &g1.lon),
                  -1);
        for (double v : {p.e, p.n, g.lat, g.lon, p1.e, p1.n, g1.lat, g1.lon})
            EXPECT_EQ(v, kMapProjMissing) << ellipsoid;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Lambert conformal conic

struct Cone {
    // Two standard parallels, the origin longitude and latitude, then the false easting and
    // northing. Angles are signed degrees, since the Lambert exports have no hemisphere flags.
    double p1, p2, lon0, lat0, fe, fn;
};
constexpr Cone kNorth{33.0, 45.0, -96.0, 23.0, 100000.0, 200000.0};
// The mirror image of kNorth across the equator, except that the false origin is the same. The
// mirror test therefore compares offsets from fn rather than raw northings.
constexpr Cone kSouth{-33.0, -45.0, -96.0, -23.0, 100000.0, 200000.0};

// Returns the export's status, so callers can check for refusal as well as values. Longitude comes
// before latitude here, but Inverse writes latitude first; swapping them would still compile.
int Forward(const Cone& c, double lon, double lat, Plane* p, int ellipsoid = 22)
{
    return Export_FromLatLonToLambert(lon, lat, ellipsoid, c.p1, c.p2, c.lon0, c.lat0, c.fe, c.fn, &p->e, &p->n);
}
int Inverse(const Cone& c, double e, double n, Geo* g, int ellipsoid = 22)
{
    return Export_FromLambertToLatLon(e, n, ellipsoid, c.p1, c.p2, c.lon0, c.lat0, c.fe, c.fn, &g->lat, &g->lon);
}
// The ellipsoid (16) and the false origin (600000, 2200000) are fixed here and must stay the same
// in Inverse1, or the round trips fail. The comparison with ConeInverseReference repeats these
// numbers too.
int Forward1(double k0, double lon0, double lat0, double lon, double lat, Plane* p)
{
    return Export_FromLatLonToLambertOneParallel(k0, lon, lat, 16, lon0, lat0, 600000.0, 2200000.0, &p->e, &p->n);
}
int Inverse1(double k0, double lon0, double lat0, double e, double n, Geo* g)
{
    return Export_FromLambertToLatLonOneParallel(k0, e, n, 16, lon0, lat0, 600000.0, 2200000.0, &g->lat, &g->lon);
}

TEST(Lambert, OriginMapsToTheFalseOrigin)
{
    // At the origin the angle on the cone is zero and the point's radius equals the origin's, so
    // they should cancel completely. Exact equality requires both radii to be computed in the same
    // way.
    for (const Cone& c : {kNorth, kSouth}) {
        Plane p;
        ASSERT_EQ(Forward(c, c.lon0, c.lat0, &p), 1);
        EXPECT_EQ(p.e, c.fe);
        EXPECT_EQ(p.n, c.fn);
    }
    for (double lat0 : {46.8, -46.8}) {
        Plane p;
        ASSERT_EQ(Forward1(0.99987742, 2.3, lat0, 2.3, lat0, &p), 1);
        EXPECT_EQ(p.e, 600000.0);
        EXPECT_EQ(p.n, 2200000.0);
    }
}

TEST(Lambert, RefusedParallelsAndPoints)
{
    // Both kinds of refusal return -1 but treat the outputs differently. Equal parallels, for
    // which the cone constant becomes 0/0, leave them alone; mixed signs, a point on the wrong
    // side of the equator and a zero first parallel in the inverse write the marker.
    const struct {
        const char* what;
        Cone cone;
        // For rows with inverse set, these two hold an easting and a northing instead of degrees.
        double lon, lat;
        bool inverse;
        bool marked;  // 1e30 written (else the outputs stay as they were)
    } cases[] = {
        {"equal parallels, forward", {40.0, 40.0, 10.0, 40.0, 0.0, 0.0}, 11.0, 41.0, false, false},
        {"equal parallels, inverse", {40.0, 40.0, 10.0, 40.0, 0.0, 0.0}, 1000.0, 2000.0, true, false},
        {"mixed signs, forward", {-20.0, 30.0, 10.0, 5.0, 0.0, 0.0}, 11.0, 6.0, false, true},
        {"mixed signs, inverse", {-20.0, 30.0, 10.0, 5.0, 0.0, 0.0}, 1000.0, 2000.0, true, true},
        {"point south of a northern cone", kNorth, -96.0, -0.001, false, true},
        {"point north of a southern cone", kSouth, -96.0, 0.0, false, true},
        {"inverse with a first parallel of 0", {0.0, 30.0, 10.0, 10.0, 0.0, 0.0}, 1000.0, 2000.0, true, true},
    };
    for (const auto& c : cases) {
        Plane p;
        Geo g;
        const int status = c.inverse ? Inverse(c.cone, c.lon, c.lat, &g) : Forward(c.cone, c.lon, c.lat, &p);
        EXPECT_EQ(status, -1) << c.what;
        const double expected = c.marked ? kMapProjMissing : kUnset;
        const double first = c.inverse ? g.lat : p.e, second = c.inverse ? g.lon : p.n;
        EXPECT_EQ(first, expected) << c.what;
        EXPECT_EQ(second, expected) << c.what;
    }
    // The forward accepts a first parallel of 0 that the inverse refuses.
    Plane p;
    EXPECT_EQ(Forward({0.0, 30.0, 10.0, 10.0, 0.0, 0.0}, 11.0, 12.0, &p), 1);

    // One parallel: a point and an origin on different sides of the equator, and an origin on the equator.
    Plane q;
    Geo g;
    // The one-parallel exports leave the outputs alone on these refusals, where the two-parallel
    // forward marks a point on the wrong side. An origin on the equator cannot work because the
    // cone constant sin 0° is 0 and the radius divides by it.
    EXPECT_EQ(Forward1(1.0, 3.0, 46.5, 3.0, -1.0, &q), -1);
    EXPECT_EQ(Forward1(1.0, 3.0, -46.5, 3.0, 1.0, &q), -1);
    EXPECT_EQ(Forward1(1.0, 3.0, 0.0, 3.0, 1.0, &q), -1);
    EXPECT_EQ(q.e, kUnset);
    EXPECT_EQ(q.n, kUnset);
    EXPECT_EQ(Inverse1(1.0, 3.0, 0.0, 600000.0, 2300000.0, &g), -1);
    EXPECT_EQ(g.lat, kUnset);
    EXPECT_EQ(g.lon, kUnset);
}

TEST(Lambert, SouthernConesMirrorNorthernOnes)
{
    for (double lon : {-120.0, -96.0, -80.5}) {
        for (double lat : {15.0, 38.0, 61.0}) {
            Plane north, south;
            ASSERT_EQ(Forward(kNorth, lon, lat, &north), 1);
            ASSERT_EQ(Forward(kSouth, lon, -lat, &south), 1);
            // Mirroring leaves the easting as it is and reverses the northing offset: a point 1000
            // m above fn on the northern cone is 1000 m below it on the southern one.
            EXPECT_EQ(south.e, north.e);
            EXPECT_NEAR(south.n - kSouth.fn, kNorth.fn - north.n, 1e-8);
            // Mirroring alone would also hold if east and west were swapped in both cones, so the
            // one longitude east of -96 (-80.5) must give an easting above the false easting.
            if (lon > kNorth.lon0) {
                EXPECT_GT(north.e, kNorth.fe);
            }
        }
    }
}

TEST(Lambert, RoundTripsInBothFormsAndHemispheres)
{
    const struct {
        double lon, lat;
    } points[] = {{-96.0, 23.0}, {-130.0, 52.0}, {-70.0, 8.0}, {-97.5, 80.0}};
    for (const Cone& c : {kNorth, kSouth}) {
        // The points are written for the north; the sign moves them to the hemisphere of the cone,
        // because a point across the equator would be refused.
        const double sign = c.lat0 < 0 ? -1.0 : 1.0;
        for (const auto& pt : points) {
            Plane p;
            Geo g;
            ASSERT_EQ(Forward(c, pt.lon, sign * pt.lat, &p), 1);
            ASSERT_EQ(Inverse(c, p.e, p.n, &g), 1);
            EXPECT_NEAR(g.lat, sign * pt.lat, 1e-9);
            EXPECT_NEAR(g.lon, pt.lon, 1e-9);
        }
    }
    for (double sign : {1.0, -1.0}) {
        for (const auto& pt : points) {
            Plane p;
            Geo g;
            ASSERT_EQ(Forward1(0.9996, -100.0, sign * 35.0, pt.lon, sign * pt.lat, &p), 1);
            ASSERT_EQ(Inverse1(0.9996, -100.0, sign * 35.0, p.e, p.n, &g), 1);
            EXPECT_NEAR(g.lat, sign * pt.lat, 1e-9);
            EXPECT_NEAR(g.lon, pt.lon, 1e-9);
        }
    }
}

TEST(Lambert, InverseLongitudeInEveryQuadrantOfTheCone)
{
    // With one parallel at 30° the cone constant is sin 30° = 0.5: 180° from the origin longitude is a quarter
    // turn on the cone (y' = 0), and beyond it the point lies on the far side of the apex.
    for (double sign : {1.0, -1.0}) {
        // With a cone constant of 0.5, 181° becomes 90.5° on the cone and 300° becomes 150°, where
        // a plain arctangent of the quotient lands half a turn off. The longitude must also come
        // back as given, 300 and not -60, so neither direction may wrap the offset.
        for (double dLon : {-179.0, -150.0, 120.0, 160.0, 180.0, 181.0, 250.0, 300.0}) {
            Plane p;
            Geo g;
            ASSERT_EQ(Forward1(1.0, 0.0, sign * 30.0, dLon, sign * 40.0, &p), 1) << dLon;
            ASSERT_EQ(Inverse1(1.0, 0.0, sign * 30.0, p.e, p.n, &g), 1) << dLon;
            EXPECT_NEAR(g.lat, sign * 40.0, 1e-9) << dLon;
            EXPECT_NEAR(g.lon, dLon, 1e-9) << dLon;
        }
    }
    // Two parallels, a cone constant near 0.9: 170° is more than a quarter turn too.
    const Cone wide{60.0, 70.0, 20.0, 65.0, 0.0, 0.0};
    // Times 0.9, 110° becomes 99° and 170° becomes 153°, both past the quarter turn. The
    // longitudes reach 190 and -150 and must again return without wrapping.
    for (double dLon : {-170.0, 110.0, 170.0}) {
        Plane p;
        Geo g;
        ASSERT_EQ(Forward(wide, wide.lon0 + dLon, 55.0, &p), 1);
        ASSERT_EQ(Inverse(wide, p.e, p.n, &g), 1);
        EXPECT_NEAR(g.lat, 55.0, 1e-9) << dLon;
        EXPECT_NEAR(g.lon, wide.lon0 + dLon, 1e-9) << dLon;
    }
}

// Within a quarter turn of the cone (y' > 0) the longitude offset is the arctangent of the quotient x'/y' over n,
// and the latitude what ten updates from the conformal latitude reach: the inverse gives those values to the
// last digits (a few units of the last place of a double in degrees).
struct ConeInverseReference {
    // e is the eccentricity, n the cone constant and rho0 the radius at the origin latitude. A
    // parallel's radius on the map is radiusFactor · T^n.
    double e, n, radiusFactor, rho0;  // radiusFactor: a·F, or k0·a·F for one parallel

    // Radius of the parallel at phi divided by the semi-major axis: 1 at the equator, falling to 0
    // at the poles.
    static double M(double e, double phi) { return std::cos(phi) / std::sqrt(1.0 - std::pow(e * std::sin(phi), 2)); }
    // Shrinks from 1 at the equator to 0 at the north pole and grows without bound toward the
    // south pole, so radiusFactor · T^n puts a northern cone's apex at the north pole.
    static double T(double e, double phi)
    {
        const double u = e * std::sin(phi);
        return std::tan(mapproj::kQuarterPi - phi / 2.0) / std::pow((1.0 - u) / (1.0 + u), e / 2.0);
    }
    static ConeInverseReference TwoParallels(double f, double a, double p1, double p2, double p0)
    {
        const double e = std::sqrt(2.0 * f - f * f);
        p1 *= mapproj::kDegToRad, p2 *= mapproj::kDegToRad, p0 *= mapproj::kDegToRad;
        // This n gives both parallels true scale. Equal parallels would make both differences
        // zero, so they cannot be used here.
        const double n = (std::log(M(e, p1)) - std::log(M(e, p2))) / (std::log(T(e, p1)) - std::log(T(e, p2)));
        const double aF = a * M(e, p1) / (std::pow(T(e, p1), n) * n);
        return {e, n, aF, aF * std::pow(T(e, p0), n)};
    }
    static ConeInverseReference OneParallel(double f, double a, double k0, double p0)
    {
        const double e = std::sqrt(2.0 * f - f * f);
        p0 *= mapproj::kDegToRad;
        // With one parallel the cone touches along it and n is the sine of its latitude. The scale
        // k0 then enters as a factor on all radii, rho0 included.
        const double n = std::sin(p0);
        const double kaF = k0 * a * M(e, p0) / (std::pow(T(e, p0), n) * n);
        return {e, n, kaF, kaF * std::pow(T(e, p0), n)};
    }
    Geo Inverse(double easting, double northing, double lon0, double fe, double fn) const
    {
        // Measured from the apex, with yPrime growing southward, so yPrime > 0 means less than a
        // quarter turn. Both the quotient in the longitude and the unsigned hypot below rely on
        // this and on n being positive, which holds for the northern cones tested.
        const double yPrime = rho0 - (northing - fn), xPrime = easting - fe;
        const double tPrime = std::pow(std::hypot(xPrime, yPrime) / radiusFactor, 1.0 / n);
        double phi = mapproj::kHalfPi - 2.0 * std::atan(tPrime);
        // The latitude appears on both sides of the equation, so it is found by repeated
        // substitution. The error shrinks by a factor of roughly e², under 0.01, per step, so ten
        // steps are far more than a double can resolve.
        for (int step = 0; step < 10; ++step) {
            const double es = e * std::sin(phi);
            phi = mapproj::kHalfPi - 2.0 * std::atan(tPrime * std::pow((1.0 - es) / (1.0 + es), e / 2.0));
        }
        Geo g;
        g.lat = phi * mapproj::kRadToDeg;
        g.lon = (std::atan(xPrime / yPrime) / n + lon0 * mapproj::kDegToRad) * mapproj::kRadToDeg;
        return g;
    }
};

TEST(Lambert, InverseWithinAQuarterTurnKeepsTheQuotientArctangent)
{
    double a = 0.0, f = 0.0;
    ASSERT_TRUE(mapproj::GetEllipsoid(22, &a, &f));
    const Cone cones[] = {kNorth, {49.0, 77.0, -95.0, 49.0, 0.0, 0.0}, {60.0, 70.0, 20.0, 65.0, 5000.0, -7000.0}};
    double worstLat = 0.0, worstLon = 0.0;
    for (const Cone& c : cones) {
        const ConeInverseReference ref = ConeInverseReference::TwoParallels(f, a, c.p1, c.p2, c.lat0);
        for (double lat = 1.0; lat < 89.0; lat += 3.7) {
            // The steepest of these cones have n near 0.9, so 95° becomes about 86° on the cone
            // and stays below the quarter turn the reference needs. Widening this range would
            // break the reference rather than the inverse.
            for (double dLon = -95.0; dLon <= 95.0; dLon += 9.5) {
                Plane p;
                Geo g;
                ASSERT_EQ(Forward(c, c.lon0 + dLon, lat, &p), 1);
                ASSERT_EQ(Inverse(c, p.e, p.n, &g), 1);
                const Geo r = ref.Inverse(p.e, p.n, c.lon0, c.fe, c.fn);
                worstLat = std::fmax(worstLat, std::fabs(g.lat - r.lat));
                worstLon = std::fmax(worstLon, std::fabs(g.lon - r.lon));
            }
        }
    }
    // One parallel at 35° (n = 0.57), on the ellipsoid of Forward1: up to 150° from the origin longitude.
    ASSERT_TRUE(mapproj::GetEllipsoid(16, &a, &f));
    const ConeInverseReference ref = ConeInverseReference::OneParallel(f, a, 0.9996, 35.0);
    for (double lat = 2.0; lat < 88.0; lat += 4.3) {
        // Here 0.57 times 150° is again about 86°, so the wider range is still within the
        // reference's limits.
        for (double dLon = -150.0; dLon <= 150.0; dLon += 12.5) {
            Plane p;
            Geo g;
            ASSERT_EQ(Forward1(0.9996, -100.0, 35.0, -100.0 + dLon, lat, &p), 1);
            ASSERT_EQ(Inverse1(0.9996, -100.0, 35.0, p.e, p.n, &g), 1);
            const Geo r = ref.Inverse(p.e, p.n, -100.0, 600000.0, 2200000.0);
            worstLat = std::fmax(worstLat, std::fabs(g.lat - r.lat));
            worstLon = std::fmax(worstLon, std::fabs(g.lon - r.lon));
        }
    }
    // Near 100° neighbouring doubles are 1.4e-14 apart, and from 128° to 256° they are 2.8e-14
    // apart, so 1e-13 leaves between about three and seven units of rounding.
    EXPECT_LE(worstLat, 1e-13);
    EXPECT_LE(worstLon, 1e-13);
}

TEST(Lambert, ApexOfTheCone)
{
    Plane p;
    Geo g;
    // At 90° the radius is zero, so all longitudes meet at one point and the -50 given here cannot
    // be recovered. The inverse must answer with the origin longitude instead of dividing zero by
    // zero.
    ASSERT_EQ(Forward(kNorth, -50.0, 90.0, &p), 1);
    EXPECT_EQ(p.e, kNorth.fe);
    ASSERT_EQ(Inverse(kNorth, p.e, p.n, &g), 1);
    EXPECT_NEAR(g.lat, 90.0, 1e-9);
    EXPECT_EQ(g.lon, kNorth.lon0);
}

TEST(Lambert, InverseFarOutsideTheCone)
{
    // A northing far below the cone's apex lies toward the south pole of a northern cone.
    for (double northing : {-1e8, -1e12, -1e300}) {
        // For -1e300 the radius ratio raised to 1/n, with n near 0.63, exceeds the range of a
        // double. Its arctangent still tends to a quarter turn, so the latitude must settle at -90
        // and not become NaN.
        Geo g;
        ASSERT_EQ(Inverse(kNorth, kNorth.fe, northing, &g), 1) << northing;
        EXPECT_LT(g.lat, -80.0) << northing;
        // The small slack allows for rounding in the conversion to degrees at the pole.
        EXPECT_GE(g.lat, -90.0 - 1e-9) << northing;
        EXPECT_NEAR(g.lon, kNorth.lon0, 1e-9) << northing;
    }
}

}  // namespace
