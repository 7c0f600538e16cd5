// The conversions against PROJ, point tables on every built-in ellipsoid, with the ellipsoid given to PROJ
// explicitly (+a, +rf) so that both sides work on the same figure.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ellipsoid_table.h"
#include "kv/projection/map_proj.h"

namespace {

using mapproj_test::EllipsoidRow;
using mapproj_test::kEllipsoids;

// A PROJ conversion (geographic radians in, metres out) created from a definition string.
class Peer {
public:
    // PROJ takes angles in radians for a bare +proj definition, so this constructor sets radians_
    // and the two conversion methods do the degree changes.
    explicit Peer(const std::string& definition)
        : context_(proj_context_create()), pj_(proj_create(context_, definition.c_str())), radians_(true)
    {
        // A failed definition is recorded but construction carries on with a null pj_. The tests
        // therefore assert ok() before they convert a point.
        EXPECT_NE(pj_, nullptr) << definition;
    }
    // A transformation between two registered systems, taking longitude and latitude in degrees.
    Peer(const char* from, const char* to) : context_(proj_context_create()), pj_(nullptr), radians_(false)
    {
        PJ* raw = proj_create_crs_to_crs(context_, from, to, nullptr);
        EXPECT_NE(raw, nullptr) << from << " to " << to;
        if (raw) {
            // Registered geographic systems may put latitude first. Normalizing fixes the order as
            // longitude, latitude, which Forward and Inverse rely on. It returns a new object, so
            // the raw one is destroyed here and pj_ owns the result.
            pj_ = proj_normalize_for_visualization(context_, raw);
            proj_destroy(raw);
        }
    }
    ~Peer()
    {
        // The transformation goes before its context, since it was created inside that context and
        // still refers to it.
        if (pj_) proj_destroy(pj_);
        proj_context_destroy(context_);
    }
    // Both handles are owned through raw pointers, so a copy would destroy them a second time.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ok() const { return pj_ != nullptr; }

    // Degrees in, metres out.
    void Forward(double lonDeg, double latDeg, double* e, double* n) const
    {
        const PJ_COORD in = radians_ ? proj_coord(proj_torad(lonDeg), proj_torad(latDeg), 0, 0)
                                     : proj_coord(lonDeg, latDeg, 0, 0);
        // PROJ reports a failed point as HUGE_VAL coordinates. Compared with a finite result they
        // give an infinite error, so the failure breaks the limit without a separate check.
        const PJ_COORD out = proj_trans(pj_, PJ_FWD, in);
        *e = out.xy.x;
        *n = out.xy.y;
    }
    // Metres in, degrees out.
    void Inverse(double e, double n, double* latDeg, double* lonDeg) const
    {
        const PJ_COORD out = proj_trans(pj_, PJ_INV, proj_coord(e, n, 0, 0));
        *lonDeg = radians_ ? proj_todeg(out.lp.lam) : out.lp.lam;
        *latDeg = radians_ ? proj_todeg(out.lp.phi) : out.lp.phi;
    }

private:
    // Must stay declared ahead of pj_: members initialize in declaration order, and the first
    // constructor passes the context to proj_create in its initializer list.
    PJ_CONTEXT* context_;
    PJ* pj_;
    bool radians_;
};

std::string Figure(const EllipsoidRow& row)
{
    char text[96];
    // Seventeen significant digits bring a double back unchanged, so PROJ reads exactly the axis
    // and flattening computed here. The leading space lets the text be appended to a definition.
    std::snprintf(text, sizeof text, " +a=%.17g +rf=%.17g", row.a, mapproj_test::InverseFlattening(row));
    return text;
}

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char text[256];
    // The values arrive as doubles, so a format may hold only floating conversions, at most four
    // of them; integers such as a zone are printed with %.0f. Unused trailing arguments are
    // ignored, and text beyond 255 characters would be cut.
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// The largest error seen, with a description of where it happened.
struct Worst {
    double value = 0.0;
    // Stays "no point" if no error ever exceeds 0.
    std::string where = "no point";
    void Add(double error, const std::string& place)
    {
        if (!(error <= value)) {  // NaN counts as worst
            // Storing infinity keeps later finite errors from replacing the entry. With a NaN
            // stored, the comparison above would fail for every later point and the place would be
            // lost.
            value = std::isnan(error) ? INFINITY : error;
            where = place;
        }
    }
};

// Records the largest error under a name (shown in the test's XML report) and checks it against a limit.
void ExpectWithin(const char* name, const Worst& worst, double limit)
{
    // Recorded before the check, so a passing run also shows how close it came to the limit.
    testing::Test::RecordProperty(name, Format("%.3g m at ", worst.value) + worst.where);
    EXPECT_LE(worst.value, limit) << name << ": " << worst.where;
}

// Distance in metres between two geographic positions close to each other.
double GroundDistance(double lat1, double lon1, double lat2, double lon2, double a)
{
    // Treats the small patch between the points as flat: latitude difference times a, longitude
    // difference times a and the cosine of the latitude. A difference of 1e-9 degrees in latitude
    // comes to about 1.1e-4 m.
    const double rad = M_PI / 180.0;
    double dLon = lon1 - lon2;
    // Brings the difference back across the date line: 179.9 against -179.9 gives 359.8, which
    // becomes -0.2.
    if (dLon > 180.0) dLon -= 360.0;
    if (dLon < -180.0) dLon += 360.0;
    return std::hypot((lat1 - lat2) * rad * a, dLon * rad * a * std::cos(lat1 * rad));
}

// Longitude in -180..180 as a magnitude and an east/west flag.
void Split(double lon, double* magnitude, int* eastWest)
{
    while (lon >= 180.0) lon -= 360.0;
    while (lon < -180.0) lon += 360.0;
    *eastWest = lon < 0.0 ? -1 : 1;
    *magnitude = std::fabs(lon);
}

// Projects each point with both libraries, then feeds PROJ's easting and northing to both
// inverses, so a forward error cannot hide or add to an inverse one. Points near the central
// meridian and far from it are tallied apart because their limits differ.
TEST(TransverseMercatorPeer, UtmForwardAndInverseOnEveryEllipsoid)
{
    // Magnitudes only; the hemisphere loop supplies the sign.
    const double latitudes[] = {0.0, 0.5, 7.0, 23.5, 41.0, 55.5, 68.0, 79.5, 83.9};
    const double nearOffsets[] = {0.0, 0.4, -1.3, 2.2, -2.9, 3.5, -3.5};
    const double farOffsets[] = {4.2, -5.1, 6.0, -6.0};
    Worst nearForward, farForward, nearInverse, farInverse;
    for (const EllipsoidRow& row : kEllipsoids) {
        // Spreads the ellipsoids over different zones: index 1 gets zone 8, index 9 gets zone 4
        // and index 17 gets zone 60, next to the date line.
        const int zone = 1 + (row.index * 7) % 60;
        int cm = 0;
        Export_ZoneToCM(zone, &cm);
        for (int south = 0; south <= 1; ++south) {
            // The false northing of 10000000 m belongs to the southern run alone and has to match
            // what the export adds there.
            Peer peer(Format("+proj=tmerc +lat_0=0 +lon_0=%.0f +k=0.9996 +x_0=500000 +y_0=%.0f", cm,
                             south ? 10000000.0 : 0.0) +
                      Figure(row));
            // A fatal assertion leaves the whole test, so the limits at the end are then not
            // checked.
            ASSERT_TRUE(peer.ok());
            for (double lat : latitudes) {
                if (south && lat > 79.9) continue;  // the inverse stops at 80° south
                for (int band = 0; band < 2; ++band) {
                    const double* offsets = band == 0 ? nearOffsets : farOffsets;
                    // These counts must follow the lengths of the two offset arrays.
                    const int count = band == 0 ? 7 : 4;
                    for (int i = 0; i < count; ++i) {
                        double magnitude = 0.0;
                        int eastWest = 1;
                        // The sum can pass the date line: a central meridian of 177 plus 4.2 is
                        // 181.2, which becomes magnitude 178.8 with flag -1.
                        Split(cm + offsets[i], &magnitude, &eastWest);
                        const double signedLat = south ? -lat : lat;
                        const double signedLon = eastWest * magnitude;
                        const std::string where = row.label +
                                                  Format(" zone %.0f lat %.2f lon %.2f", zone, signedLat, signedLon);

                        // Starting from 0 makes an export call that wrote nothing stand out as an
                        // error of kilometres.
                        double e = 0.0, n = 0.0, pe = 0.0, pn = 0.0;
                        // The export takes unsigned degrees with hemisphere flags, while the peer
                        // below takes the signed values. Giving the zone keeps points up to 6° out
                        // on the central meridian under test.
                        Export_DefenseFromLatLonToMercSpecifiedZone(zone, 0, south, eastWest, magnitude, lat, row.index,
                                                                    &e, &n);
                        peer.Forward(signedLon, signedLat, &pe, &pn);
                        (band == 0 ? nearForward : farForward).Add(std::hypot(e - pe, n - pn), where);

                        double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
                        Export_DefenseFromMercToLatLon(0, pe, pn, south, row.index, zone, &lat1, &lon1);
                        peer.Inverse(pe, pn, &lat2, &lon2);
                        (band == 0 ? nearInverse : farInverse)
                            .Add(GroundDistance(lat1, lon1, lat2, lon2, row.a), where);
                    }
                }
            }
        }
    }
    ExpectWithin("nearForward", nearForward, 1e-5);
    ExpectWithin("farForward", farForward, 1e-3);
    ExpectWithin("nearInverse", nearInverse, 3e-4);
    // Beyond the zone's overlap the inverse series' truncation reaches about 4e-4 m at 6°.
    ExpectWithin("farInverse", farInverse, 1e-3);
}

// Checks index 27 against two references: one built from the grid's written-out parameters, which
// tests the formulas, and PROJ's registered definition, which also tests those parameters.
TEST(TransverseMercatorPeer, IrishGrid)
{
    // The grid's own figure: a = 6377340.189 with b²/a² = 0.99332945985.
    const double irishRf = 1.0 / (1.0 - std::sqrt(mapproj_test::kModifiedAiryRatio));
    Peer explicitGrid(Format("+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 +a=%.17g "
                             "+rf=%.17g",
                             6377340.189, irishRf));
    ASSERT_TRUE(explicitGrid.ok());
    // The registered grid from geographic coordinates on the same datum.
    Peer registered("EPSG:4300", "EPSG:29903");
    ASSERT_TRUE(registered.ok());

    Worst againstExplicit, againstRegistered, inverse;
    for (double lat = 51.3; lat <= 55.5; lat += 0.7) {
        // The eight longitudes run from -10.6 to -5.35, all west, so the export gets -lon with the
        // west flag fixed at -1.
        for (double lon = -10.6; lon <= -5.3; lon += 0.75) {
            const std::string where = Format("lat %.2f lon %.2f", lat, lon);
            double e = 0.0, n = 0.0, pe = 0.0, pn = 0.0, re = 0.0, rn = 0.0;
            Export_DefenseFromLatLonToMerc(0, 0, -1, -lon, lat, 27, &e, &n);
            explicitGrid.Forward(lon, lat, &pe, &pn);
            registered.Forward(lon, lat, &re, &rn);
            againstExplicit.Add(std::hypot(e - pe, n - pn), where);
            againstRegistered.Add(std::hypot(e - re, n - rn), where);

            double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
            Export_DefenseFromMercToLatLon(0, pe, pn, 0, 27, 1, &lat1, &lon1);
            explicitGrid.Inverse(pe, pn, &lat2, &lon2);
            inverse.Add(GroundDistance(lat1, lon1, lat2, lon2, 6377340.189), where);
        }
    }
    ExpectWithin("againstExplicit", againstExplicit, 1e-4);
    ExpectWithin("againstRegistered", againstRegistered, 1e-4);
    // The inverse's footpoint latitude uses the rectifying radius to the e⁶ term, about 2e-11 of the northing.
    ExpectWithin("inverse", inverse, 3e-4);
}

// Covers both polar caps down to 15° from the pole. The first export argument is 1 here, where the
// transverse Mercator calls pass 0.
TEST(PolarStereographicPeer, BothPolesOnEveryEllipsoid)
{
    const double colatitudes[] = {0.0, 0.3, 2.0, 5.5, 9.0, 15.0};
    const double longitudes[] = {0.0, 33.0, 90.0, 137.5, 180.0, -0.5, -45.0, -90.0, -179.0};
    Worst forward, inverse;
    for (const EllipsoidRow& row : kEllipsoids) {
        for (int south = 0; south <= 1; ++south) {
            // PROJ's ups supplies the 0.994 scale and the 2000000 m false origin itself, so only
            // the pole and the figure are added.
            Peer peer(std::string("+proj=ups") + (south ? " +south" : "") + Figure(row));
            ASSERT_TRUE(peer.ok());
            for (double colat : colatitudes) {
                for (double lon : longitudes) {
                    // A colatitude of 5.5 becomes 84.5 in the north and -84.5 in the south.
                    const double lat = south ? colat - 90.0 : 90.0 - colat;
                    const std::string where = row.label + Format(" lat %.2f lon %.2f", lat, lon);
                    double e = 0.0, n = 0.0, pe = 0.0, pn = 0.0;
                    Export_DefenseFromLatLonToMerc(1, south, lon < 0 ? -1 : 1, std::fabs(lon), std::fabs(lat),
                                                   row.index, &e, &n);
                    peer.Forward(lon, lat, &pe, &pn);
                    forward.Add(std::hypot(e - pe, n - pn), where);
                    if (colat == 0.0) continue;  // the pole has no longitude
                    double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
                    Export_DefenseFromMercToLatLon(1, pe, pn, south, row.index, 0, &lat1, &lon1);
                    peer.Inverse(pe, pn, &lat2, &lon2);
                    // At longitude 180 one side may answer 180 and the other -180; GroundDistance
                    // turns that difference of 360 into 0.
                    inverse.Add(GroundDistance(lat1, lon1, lat2, lon2, row.a), where);
                }
            }
        }
    }
    ExpectWithin("forward", forward, 1e-5);
    ExpectWithin("inverse", inverse, 1e-5);
}

// A cone: two standard parallels (or one, with a scale factor), origin and false origin.
struct Cone {
    double parallel1, parallel2;  // parallel2 unused for one parallel
    double scale;  // 0 for two parallels
    double lon0, lat0, fe, fn;
};

TEST(LambertPeer, BothFormsBothHemispheresOnEveryEllipsoid)
{
    // In the one-parallel rows lat0 must equal parallel1: the export takes a single latitude for
    // both, while PROJ is given the two separately.
    const Cone cones[] = {
        {33.0, 45.0, 0.0, -96.0, 23.0, 0.0, 0.0},
        {49.0, 77.0, 0.0, -95.0, 49.0, 0.0, 0.0},
        {-18.0, -36.0, 0.0, 134.0, -27.0, 1000000.0, 2000000.0},
        {-60.0, -40.0, 0.0, -60.0, -50.0, 500000.0, 0.0},
        {46.8, 0.0, 0.99987742, 2.337229, 46.8, 600000.0, 2200000.0},
        {18.0, 0.0, 1.0, -77.0, 18.0, 250000.0, 150000.0},
        {-35.0, 0.0, 0.9999, 147.0, -35.0, 400000.0, 5000000.0},
    };
    const double latOffsets[] = {-12.0, -3.0, 0.0, 4.5, 11.0};
    const double lonOffsets[] = {-25.0, -8.0, 0.0, 3.0, 17.0};
    Worst forward, inverse;
    for (const EllipsoidRow& row : kEllipsoids) {
        for (const Cone& c : cones) {
            // A nonzero scale marks the one-parallel form and selects both the PROJ definition and
            // the pair of exports.
            const bool one = c.scale != 0.0;
            const std::string definition = one ? Format("+proj=lcc +lat_1=%.17g +lat_0=%.17g +lon_0=%.17g +k_0=%.17g",
                                                        c.parallel1, c.lat0, c.lon0, c.scale)
                                               : Format("+proj=lcc +lat_1=%.17g +lat_2=%.17g +lat_0=%.17g +lon_0=%.17g",
                                                        c.parallel1, c.parallel2, c.lat0, c.lon0);
            // The false origin is added separately because Format takes no more than four values.
            Peer peer(definition + Format(" +x_0=%.17g +y_0=%.17g", c.fe, c.fn) + Figure(row));
            ASSERT_TRUE(peer.ok());
            for (double dLat : latOffsets) {
                for (double dLon : lonOffsets) {
                    // Longitudes run from -96 - 25 = -121 to 147 + 17 = 164, so none needs
                    // wrapping.
                    const double lat = c.lat0 + dLat, lon = c.lon0 + dLon;
                    // The forward exports return -1 for a point across the equator from its cone,
                    // which would fail the status check. The nearest points of these rows are 18 -
                    // 12 = 6 and -27 + 11 = -16.
                    if ((c.lat0 >= 0.0) != (lat >= 0.0)) continue;  // each hemisphere keeps to its own cones
                    // The parentheses make a std::string first; two plain character pointers
                    // cannot be added.
                    const std::string where = row.label + (" " + definition) + Format(" at %.2f %.2f", lat, lon);
                    double e = 0.0, n = 0.0, pe = 0.0, pn = 0.0;
                    const int forwardStatus = one ? Export_FromLatLonToLambertOneParallel(c.scale, lon, lat, row.index,
                                                                                          c.lon0, c.lat0, c.fe, c.fn,
                                                                                          &e, &n)
                                                  : Export_FromLatLonToLambert(lon, lat, row.index, c.parallel1,
                                                                               c.parallel2, c.lon0, c.lat0, c.fe, c.fn,
                                                                               &e, &n);
                    EXPECT_EQ(forwardStatus, 1) << where;
                    peer.Forward(lon, lat, &pe, &pn);
                    forward.Add(std::hypot(e - pe, n - pn), where);

                    double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
                    // Like the other inverse checks, this starts from PROJ's coordinates, not from
                    // the export's own forward result.
                    const int inverseStatus = one ? Export_FromLambertToLatLonOneParallel(c.scale, pe, pn, row.index,
                                                                                          c.lon0, c.lat0, c.fe, c.fn,
                                                                                          &lat1, &lon1)
                                                  : Export_FromLambertToLatLon(pe, pn, row.index, c.parallel1,
                                                                               c.parallel2, c.lon0, c.lat0, c.fe, c.fn,
                                                                               &lat1, &lon1);
                    EXPECT_EQ(inverseStatus, 1) << where;
                    peer.Inverse(pe, pn, &lat2, &lon2);
                    inverse.Add(GroundDistance(lat1, lon1, lat2, lon2, row.a), where);
                }
            }
        }
    }
    // Each tally covers 26 ellipsoids, 7 cones and 25 points, 4550 in all, and reports just the
    // worst.
    ExpectWithin("forward", forward, 1e-5);
    ExpectWithin("inverse", inverse, 1e-5);
}

}  // namespace
