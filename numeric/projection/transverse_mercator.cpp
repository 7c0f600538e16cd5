// Transverse Mercator by the eighth-order series (forward in the T1…T9 form, inverse through the footpoint
// latitude), the UTM exports built on it, and the Irish Grid.
#include <cmath>

#include "kv/projection/map_proj.h"
#include "projection_internal.h"
#include "zones.h"

namespace mapproj {
namespace {

// Scale along the central meridian of a UTM zone, slightly below 1 so that the distortion is
// shared between the meridian and the zone's edges.
constexpr double kUtmScale = 0.9996;
// Keeps eastings west of the meridian positive. The series functions add and remove it themselves,
// so the Irish Grid code has to allow for it too.
constexpr double kFalseEasting = 500000.0;
constexpr double kSouthFalseNorthing = 10000000.0;

// The Irish Grid: scale 1.000035 on the meridian of 8° west (352° east), false origin at 53.5° N 8° W moved to
// (200000, 250000).
constexpr double kIrishScale = 1.000035;
constexpr double kIrishCentralMeridian = 352.0;
constexpr double kIrishOriginLongitude = -8.0;
constexpr double kIrishOriginLatitude = 53.5;
constexpr double kIrishFalseEasting = 200000.0;
constexpr double kIrishFalseNorthing = 250000.0;

struct IrishOrigin {
    double easting, northing;
};

// The Irish Grid's false origin projected on its own meridian (the easting is 500000).
const IrishOrigin& TheIrishOrigin()
{
    // Projected on the first call and kept; C++ makes concurrent first calls wait for the
    // initialisation. The longitude of -8 becomes 352 inside LatLonToTM, so the offset from the
    // meridian is exactly 0. The dereference relies on the ellipsoid table having an entry for
    // kIrishGrid.
    static const IrishOrigin origin = [] {
        IrishOrigin o{};
        LatLonToTM(kIrishOriginLongitude, kIrishOriginLatitude, kIrishCentralMeridian, *FindEllipsoid(kIrishGrid),
                   kIrishScale, false, &o.easting, &o.northing);
        return o;
    }();
    return origin;
}

void WriteMissing(double* first, double* second)
{
    *first = kMissing;
    *second = kMissing;
}

// The ellipsoid a UTM-style conversion runs on, or null when it writes 1e30 instead: an index outside the table,
// the Irish Grid (27) asked of the polar stereographic, or a polar stereographic hemisphere other than 0 or 1.
const Ellipsoid* ConversionEllipsoid(int kind, int south, int ellipsoid)
{
    const Ellipsoid* ell = FindEllipsoid(ellipsoid);
    // The hemisphere is checked for the polar case only: with kind 0, a south other than 1 simply
    // counts as north.
    if (kind != 0 && (ellipsoid == kIrishGrid || (south != 0 && south != 1))) return nullptr;
    return ell;
}

// The forward conversion once the central meridian is known. Returns 1, or -1 when 1e30 was written.
int Forward(int kind, int south, int eastWest, double longitude, double latitude, int ellipsoid, int centralMeridian,
            double* easting, double* northing)
{
    const bool tm = kind == 0;
    const Ellipsoid* ell = ConversionEllipsoid(kind, south, ellipsoid);
    if (!ell) {
        // Both outputs are overwritten, so a caller that ignores the -1 does not go on with stale
        // coordinates.
        WriteMissing(easting, northing);
        return -1;
    }
    // The signs of the inputs are dropped and the flags decide the side: -8 with eastWest 1 is
    // taken as 8° east, and 8 with eastWest -1 as 8° west.
    double lambda = std::fabs(longitude);
    double phi = std::fabs(latitude);
    if (eastWest == -1) lambda = -lambda;
    if (south == 1) phi = -phi;
    if (!tm) {
        LatLonToUPS(lambda, phi, *ell, south, easting, northing);
        return 1;
    }
    if (ellipsoid == kIrishGrid) {
        // The grid's own meridian is used here, whatever centralMeridian was passed. Both eastings
        // include the 500000, so it cancels in the subtraction: a point at 53.5° N 8° W comes out
        // at exactly (200000, 250000).
        const IrishOrigin& origin = TheIrishOrigin();
        double e1 = 0.0, n1 = 0.0;
        LatLonToTM(lambda, phi, kIrishCentralMeridian, *ell, kIrishScale, false, &e1, &n1);
        *easting = e1 - origin.easting + kIrishFalseEasting;
        *northing = n1 - origin.northing + kIrishFalseNorthing;
        return 1;
    }
    // South of the equator the false northing applies to the whole southern row, the equator included, as the
    // inverse takes it off for every point of that row.
    LatLonToTM(lambda, phi, static_cast<double>(centralMeridian), *ell, kUtmScale, south == 1, easting, northing);
    return 1;
}

}  // namespace

void LatLonToTM(double lambda, double phi, double lambda0, const Ellipsoid& ell, double k0, bool southRow,
                double* easting, double* northing)
{
    // Brings the longitude to degrees east, then takes the short way round Greenwich. For 1° east
    // in zone 30 (meridian 357) the difference is -356 and becomes 4; for 359 against meridian 3
    // it is 356 and becomes -4. Without this the series would run on a huge angle.
    if (lambda < 0.0) lambda += 360.0;
    double delta = lambda - lambda0;
    if (delta < -100.0) delta += 360.0;
    if (delta > 100.0) delta -= 360.0;
    const double p = delta * kDegToRad;
    const double phiRad = phi * kDegToRad;

    const double s = std::sin(phiRad);
    const double c = std::cos(phiRad);
    const double nu = ell.a / std::sqrt(1.0 - ell.e2 * s * s);
    const double t = s / c;  // tan φ
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double h2 = ell.ep2 * c * c;  // η²
    const double h4 = h2 * h2, h6 = h4 * h2, h8 = h4 * h4;

    const MultipleSines m = SinesOfMultiples(s, c);
    // Length of the meridian from the equator to phi, the main part of the northing. It changes
    // sign with phi, so southern latitudes give a negative arc until the false northing is added.
    const double arc = ell.arcA * phiRad - ell.arcB * m.s2 + ell.arcC * m.s4 - ell.arcD * m.s6 + ell.arcE * m.s8;

    const double kn = k0 * nu;
    const double c2 = c * c, c3 = c2 * c, c5 = c3 * c2, c7 = c5 * c2;
    // T1 to T5 are the northing's coefficients for p to the powers 0, 2, 4, 6 and 8; T6 to T9 are
    // the easting's for 1, 3, 5 and 7. The scale is already in each of them, so the sums below
    // must not apply it again.
    const double T1 = k0 * arc;
    const double T2 = kn * s * c / 2.0;
    const double T3 = kn * s * c3 * (5.0 - t2 + 9.0 * h2 + 4.0 * h4) / 24.0;
    const double T4 = kn * s * c5 *
                      (61.0 - 58.0 * t2 + t4 + 270.0 * h2 - 330.0 * t2 * h2 + 445.0 * h4 + 324.0 * h6 -
                       680.0 * t2 * h4 + 88.0 * h8 - 600.0 * t2 * h6 - 192.0 * t2 * h8) /
                      720.0;
    const double T5 = kn * s * c7 * (1385.0 - 3111.0 * t2 + 543.0 * t4 - t6) / 40320.0;
    const double T6 = kn * c;
    const double T7 = kn * c3 * (1.0 - t2 + h2) / 6.0;
    const double T8 = kn * c5 *
                      (5.0 - 18.0 * t2 + t4 + 14.0 * h2 - 58.0 * t2 * h2 + 13.0 * h4 + 4.0 * h6 - 64.0 * t2 * h4 -
                       24.0 * t2 * h6) /
                      120.0;
    const double T9 = kn * c7 * (61.0 - 479.0 * t2 + 179.0 * t4 - t6) / 5040.0;

    const double p2 = p * p;
    // Nested evaluation in p². Only even powers occur, so points equally far east and west of the
    // meridian share a northing, while the easting's odd powers mirror them about 500000.
    double n = T1 + p2 * (T2 + p2 * (T3 + p2 * (T4 + p2 * T5)));
    const double e = kFalseEasting + p * (T6 + p2 * (T7 + p2 * (T8 + p2 * T9)));
    // A southern equator arrives as -0.0, for which phi < 0.0 is false; southRow is what gives
    // that point its 10000000.
    if (phi < 0.0 || southRow) n += kSouthFalseNorthing;
    *easting = e;
    *northing = n;
}

void TMToLatLon(double easting, double northing, int south, const Ellipsoid& ell, double k0, double lambda0,
                double* latitude, double* longitude)
{
    const double x = easting - kFalseEasting;
    const double y = south == 1 ? northing - kSouthFalseNorthing : northing;
    // The latitude on a sphere whose meridian arc has the same length; the sine series then turns
    // it into the footpoint latitude phi1, the one on the central meridian with this northing. No
    // iteration is needed.
    const double mu = y / (k0 * ell.a * ell.rectify);
    const MultipleSines m = SinesOfMultiples(std::sin(mu), std::cos(mu));
    const double phi1 = mu + ell.foot2 * m.s2 + ell.foot4 * m.s4 + ell.foot6 * m.s6 + ell.foot8 * m.s8;

    const double s = std::sin(phi1);
    const double c = std::cos(phi1);
    const double w = 1.0 - ell.e2 * s * s;
    const double nu = ell.a / std::sqrt(w);
    const double nuOverRho = w / (1.0 - ell.e2);  // ν/ρ with ρ = a(1 - e²)/W^1.5
    const double t = s / c;  // tan φ1
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double h2 = ell.ep2 * c * c;  // η² = e² cos²φ1 / (1 - e²)
    const double h4 = h2 * h2, h6 = h4 * h2, h8 = h4 * h4;

    // Powers of X = x/(k0·ν): x^(2k)/(ρ·ν^(2k-1)·k0^(2k)) = X^(2k)·ν/ρ.
    const double X = x / (k0 * nu);
    const double X2 = X * X;
    const double lat4 = (5.0 + 3.0 * t2 + h2 - 4.0 * h4 - 9.0 * t2 * h2) / 24.0;
    const double lat6 = (61.0 + 90.0 * t2 + 46.0 * h2 + 45.0 * t4 - 252.0 * t2 * h2 - 3.0 * h4 + 100.0 * h6 -
                         66.0 * t2 * h4 - 90.0 * t4 * h2 + 225.0 * t4 * h4 + 84.0 * t2 * h6 + 88.0 * h8 -
                         192.0 * t2 * h8) /
                        720.0;
    const double lat8 = (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6) / 40320.0;
    // The signs alternate: X²/2 - lat4·X⁴ + lat6·X⁶ - lat8·X⁸. On the central meridian X is 0 and
    // the latitude is phi1 itself.
    const double latSeries = X2 * (0.5 - X2 * (lat4 - X2 * (lat6 - X2 * lat8)));
    const double phi = phi1 - t * nuOverRho * latSeries;

    const double lon3 = (1.0 + 2.0 * t2 + h2) / 6.0;
    const double lon5 = (5.0 + 6.0 * h2 + 28.0 * t2 - 3.0 * h4 + 8.0 * t2 * h2 + 24.0 * t4 - 4.0 * h6 + 4.0 * t2 * h4 +
                         24.0 * t2 * h6) /
                        120.0;
    const double lon7 = (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6) / 5040.0;
    // Dividing by cos φ1 turns the distance into a longitude difference, which grows as the
    // meridians converge towards the poles.
    const double lonSeries = X * (1.0 - X2 * (lon3 - X2 * (lon5 - X2 * lon7))) / c;

    double lat = phi * kRadToDeg;
    double lon = lambda0 + lonSeries * kRadToDeg;
    // Central meridians run up to 360, while the result is signed with west negative: on the
    // meridian of zone 30, 357 becomes -3, and exactly 180 becomes -180.
    if (lon >= 180.0) lon -= 360.0;
    // Holds the latitude to the UTM limits, 84° N and 80° S, each on its poleward side only; the
    // longitude is left as computed.
    if (south != 1 && lat > 84.0) lat = 84.0;
    if (south == 1 && lat < -80.0) lat = -80.0;
    *latitude = lat;
    *longitude = lon;
}

}  // namespace mapproj

using namespace mapproj;

extern "C" {

int Export_DefenseFromLatLonToMerc(int kind, int south, int eastWest, double longitude, double latitude, int ellipsoid,
                                   double* easting, double* northing)
{
    // The zone comes from the magnitude and the flag, as in Forward. For 8° west that is 352 east,
    // whose six-degree band has its middle at 351, so zone 29. The zone has no effect on polar or
    // Irish Grid conversions.
    const int zone = ZoneFromLongitude(eastWest, std::fabs(longitude), nullptr);
    return Forward(kind, south, eastWest, longitude, latitude, ellipsoid, ZoneToCentralMeridian(zone), easting,
                   northing);
}

int Export_DefenseFromLatLonToMercSpecifiedZone(int zone, int kind, int south, int eastWest, double longitude,
                                                double latitude, int ellipsoid, double* easting, double* northing)
{
    // The zone is taken as given, without comparing it with the longitude, so a point can be
    // expressed in the grid of a neighbouring zone.
    return Forward(kind, south, eastWest, longitude, latitude, ellipsoid, ZoneToCentralMeridian(zone), easting,
                   northing);
}

int Export_DefenseFromMercToLatLon(int kind, double easting, double northing, int south, int ellipsoid, int zone,
                                   double* latitude, double* longitude)
{
    const bool tm = kind == 0;
    // The same test as in Forward, so a combination refused in one direction is refused in the
    // other, with both outputs set to 1e30.
    const Ellipsoid* ell = ConversionEllipsoid(kind, south, ellipsoid);
    if (!ell) {
        WriteMissing(latitude, longitude);
        return -1;
    }
    if (!tm) {
        UPSToLatLon(easting, northing, *ell, south, latitude, longitude);
        return 1;
    }
    if (ellipsoid == kIrishGrid) {
        // Undoes the Irish shift before the series: an easting of 200000 becomes 500000, which
        // TMToLatLon reads as a point on the meridian.
        const IrishOrigin& origin = TheIrishOrigin();
        const double e = easting - kIrishFalseEasting + origin.easting;
        double n = northing - kIrishFalseNorthing + origin.northing;
        if (south == 1) n += kSouthFalseNorthing;
        TMToLatLon(e, n, south, *ell, kIrishScale, kIrishCentralMeridian, latitude, longitude);
        return 1;
    }
    TMToLatLon(easting, northing, south, *ell, kUtmScale, static_cast<double>(ZoneToCentralMeridian(zone)), latitude,
               longitude);
    return 1;
}

}  // extern "C"
