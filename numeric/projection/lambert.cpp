// Lambert conformal conic with two standard parallels or with one and a scale factor. The cores handle northern
// cones; the exports convert a southern cone as its mirror image through the equator.
#include <cmath>
#include <cstring>

#include "kv/projection/map_proj.h"
#include "projection_internal.h"

namespace mapproj {
namespace {

constexpr double kTiny = 1e-10;
constexpr int kLatitudeSteps = 10;

// m = cos φ / sqrt(1 - e² sin² φ).
bool LambertM(double e, double phi, double* m)
{
    const double es = e * std::sin(phi);
    const double w = 1.0 - es * es;
    if (w < 0.0) return false;
    const double s = std::sqrt(w);
    if (std::fabs(s) < kTiny) return false;
    *m = std::cos(phi) / s;
    return true;
}

// t = tan(π/4 - φ/2) / ((1 - e sin φ)/(1 + e sin φ))^(e/2).
bool LambertT(double e, double phi, double* t)
{
    const double q = kQuarterPi - phi / 2.0;
    const double tanQ = std::fabs(q) < 1e-6 ? 0.0 : std::tan(q);
    const double u = e * std::sin(phi);
    if (std::fabs(1.0 + u) < kTiny) return false;
    const double r = (1.0 - u) / (1.0 + u);
    if (r < 0.0) return false;
    const double p = std::pow(r, e / 2.0);
    if (std::fabs(p) < kTiny) return false;
    *t = tanQ / p;
    return true;
}

// Latitude (radians) of t' = tan(π/4 - φ/2)·((1 + e sin φ)/(1 - e sin φ))^(e/2): the fixed point of the update
// φ = π/2 - 2·atan(t'·((1 - e sin φ)/(1 + e sin φ))^(e/2)), applied at most ten times and only while 1 + e sin φ
// does not vanish.
//
// Started from the conformal latitude χ = π/2 - 2·atan t' the updates need about seven steps to reach the fixed
// point; started from the series value χ + Δ of that latitude they reach the same point in about three, and once
// an update returns its own input every later one would too, so the loop stops there. The updates run on
// w = tan(π/4 - φ/2), φ = π/2 - 2·atan w, which needs no trigonometry inside the loop:
// sin φ = ((1 - w²)·cos δ + 2w·sin δ)/(1 + w²), where δ (about 1e-13) is how far the π/2 of the formula lies above
// the true one, and the power is exp(e/2·log1p(-2es/(1 + es))). The start needs none either: sin χ and cos χ are
// (1 - t'²)/(1 + t'²) and 2t'/(1 + t'²), and w of χ + Δ is (t' - τ)/(1 + t'τ) with τ = tan(Δ/2), Δ below 0.004.
double LatitudeOfT(double e, double tPrime)
{
    if (tPrime > 1e150) {
        // Far beyond the cone (the latitude is -90° to the last digit), where w² would overflow: the updates on φ.
        double phi = kHalfPi - 2.0 * std::atan(tPrime);
        for (int step = 0; step < kLatitudeSteps; ++step) {
            const double es = e * std::sin(phi);
            if (!(std::fabs(1.0 + es) > kTiny)) break;
            phi = kHalfPi - 2.0 * std::atan(tPrime * std::pow((1.0 - es) / (1.0 + es), e / 2.0));
        }
        return phi;
    }
    constexpr double kDelta = kHalfPi - 1.5707963267948966;  // sin δ = δ and cos δ = 1 in doubles
    const double t2 = tPrime * tPrime;
    const double offset = ConformalLatitudeOffset((1.0 - t2) / (1.0 + t2), 2.0 * tPrime / (1.0 + t2), e * e);
    const double half = offset / 2.0;
    const double tau = half * (1.0 + half * half / 3.0);
    double w = (tPrime - tau) / (1.0 + tPrime * tau);
    for (int step = 0; step < kLatitudeSteps; ++step) {
        const double w2 = w * w;
        const double es = e * ((1.0 - w2) + 2.0 * w * kDelta) / (1.0 + w2);
        if (!(std::fabs(1.0 + es) > kTiny)) break;
        const double next = tPrime * std::exp(e / 2.0 * std::log1p(-2.0 * es / (1.0 + es)));
        if (next == w) break;
        w = next;
    }
    return kHalfPi - 2.0 * std::atan(w);
}

// Longitude offset (radians, before division by n) of a point (x', y') of a cone: the quadrant-correct angle,
// with both coordinates turned over for a cone that opens to the south (n < 0).
double ConeAngle(double xPrime, double yPrime, double n)
{
    return n < 0.0 ? std::atan2(-xPrime, -yPrime) : std::atan2(xPrime, yPrime);
}

// The constants of a cone that do not depend on the point, kept for the last set of parameters seen on this
// thread: they are a pure function of those parameters, so reusing them gives the same results.
struct TwoParallelCone {
    int ellipsoid;
    double phi1, phi2, phi0;  // radians
    bool valid;  // steps 1 to 5 passed, except the forward's sign test of n
    double a, e, n, aF, rho0;
};

bool SameKey(const TwoParallelCone& c, int ellipsoid, double phi1, double phi2, double phi0)
{
    return c.ellipsoid == ellipsoid && std::memcmp(&c.phi1, &phi1, sizeof phi1) == 0 &&
           std::memcmp(&c.phi2, &phi2, sizeof phi2) == 0 && std::memcmp(&c.phi0, &phi0, sizeof phi0) == 0;
}

const TwoParallelCone& ConeOf(int ellipsoid, const Ellipsoid& ell, double phi1, double phi2, double phi0)
{
    thread_local TwoParallelCone cone{0, 0.0, 0.0, 0.0, false, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (SameKey(cone, ellipsoid, phi1, phi2, phi0)) return cone;
    cone = TwoParallelCone{ellipsoid, phi1, phi2, phi0, false, ell.a, ell.lccE, 0.0, 0.0, 0.0};
    const double e = ell.lccE;
    double m1 = 0.0, m2 = 0.0, t1 = 0.0, t2 = 0.0, t0 = 0.0;
    if (ell.lccE2 < 0.0) return cone;
    if (!LambertM(e, phi1, &m1) || !LambertM(e, phi2, &m2) || !LambertT(e, phi1, &t1) || !LambertT(e, phi2, &t2) ||
        !LambertT(e, phi0, &t0))
        return cone;
    if (m1 < 0.0 || m2 < 0.0 || t1 < 0.0 || t2 < 0.0) return cone;
    const double d = std::log(t1) - std::log(t2);
    if (std::fabs(d) < kTiny) return cone;
    const double n = (std::log(m1) - std::log(m2)) / d;
    const double q = std::pow(t1, n) * n;
    if (std::fabs(q) < kTiny) return cone;
    const double F = m1 / q;
    cone.n = n;
    cone.aF = ell.a * F;
    cone.rho0 = cone.aF * std::pow(t0, n);
    cone.valid = true;
    return cone;
}

struct OneParallelCone {
    int ellipsoid;
    double phi0, k0;
    bool valid;
    double e, n, kaF, rho0;
};

const OneParallelCone& ConeOf1SP(int ellipsoid, const Ellipsoid& ell, double phi0, double k0)
{
    thread_local OneParallelCone cone{0, 0.0, 0.0, false, 0.0, 0.0, 0.0, 0.0};
    if (cone.ellipsoid == ellipsoid && std::memcmp(&cone.phi0, &phi0, sizeof phi0) == 0 &&
        std::memcmp(&cone.k0, &k0, sizeof k0) == 0)
        return cone;
    cone = OneParallelCone{ellipsoid, phi0, k0, false, ell.lccE, 0.0, 0.0, 0.0};
    const double e = ell.lccE;
    double m0 = 0.0, t0 = 0.0;
    if (ell.lccE2 < 0.0) return cone;
    if (!LambertM(e, phi0, &m0) || !LambertT(e, phi0, &t0)) return cone;
    const double n = std::sin(phi0);
    const double q = std::pow(t0, n) * n;
    if (std::fabs(q) < kTiny) return cone;
    const double F = m0 / q;
    cone.n = n;
    cone.kaF = k0 * ell.a * F;
    cone.rho0 = cone.kaF * std::pow(t0, n);
    cone.valid = true;
    return cone;
}

// Point on a cone of constants (n, scaled radius factor, ρ0): E = FE + ρ sin θ, N = FN + ρ0 - ρ cos θ.
bool ConeForward(double e, double n, double radiusFactor, double rho0, double lambda, double phi, double lambda0,
                 double fe, double fn, double* easting, double* northing)
{
    double t = 0.0;
    if (!LambertT(e, phi, &t)) return false;
    const double rho = radiusFactor * std::pow(t, n);
    const double theta = n * (lambda - lambda0);
    *easting = fe + rho * std::sin(theta);
    *northing = fn + rho0 - rho * std::cos(theta);
    return true;
}

// Latitude and longitude (radians) of a cone point.
bool ConeInverse(double e, double n, double radiusFactor, double rho0, double easting, double northing, double lambda0,
                 double fe, double fn, double* latitude, double* longitude)
{
    const double yPrime = rho0 - (northing - fn);
    const double xPrime = easting - fe;
    double rho = std::sqrt(xPrime * xPrime + yPrime * yPrime);
    if (n < 0.0) rho = -rho;
    if (std::fabs(radiusFactor) < kTiny || std::fabs(n) < kTiny) return false;
    const double tPrime = std::pow(rho / radiusFactor, 1.0 / n);
    *longitude = ConeAngle(xPrime, yPrime, n) / n + lambda0;
    *latitude = LatitudeOfT(e, tPrime);
    return true;
}

// The cores, on radians. Each returns 1 or -1 and writes its outputs (degrees for the inverses) only on success.
int LatLonToLambert(double lambda, double phi, int ellipsoid, const Ellipsoid& ell, double phi1, double phi2,
                    double lambda0, double phi0, double fe, double fn, double* easting, double* northing)
{
    const TwoParallelCone& cone = ConeOf(ellipsoid, ell, phi1, phi2, phi0);
    if (!cone.valid || cone.n < 0.0) return -1;
    return ConeForward(cone.e, cone.n, cone.aF, cone.rho0, lambda, phi, lambda0, fe, fn, easting, northing) ? 1 : -1;
}

int LambertToLatLon(double easting, double northing, int ellipsoid, const Ellipsoid& ell, double phi1, double phi2,
                    double lambda0, double phi0, double fe, double fn, double* latitude, double* longitude)
{
    const TwoParallelCone& cone = ConeOf(ellipsoid, ell, phi1, phi2, phi0);
    if (!cone.valid) return -1;
    double lat = 0.0, lon = 0.0;
    if (!ConeInverse(cone.e, cone.n, cone.aF, cone.rho0, easting, northing, lambda0, fe, fn, &lat, &lon)) return -1;
    *latitude = lat * kRadToDeg;
    *longitude = lon * kRadToDeg;
    return 1;
}

int LatLonToLambert1SP(double lambda, double phi, int ellipsoid, const Ellipsoid& ell, double lambda0, double phi0,
                       double k0, double fe, double fn, double* easting, double* northing)
{
    const OneParallelCone& cone = ConeOf1SP(ellipsoid, ell, phi0, k0);
    if (!cone.valid) return -1;
    return ConeForward(cone.e, cone.n, cone.kaF, cone.rho0, lambda, phi, lambda0, fe, fn, easting, northing) ? 1 : -1;
}

int Lambert1SPToLatLon(double easting, double northing, int ellipsoid, const Ellipsoid& ell, double lambda0,
                       double phi0, double k0, double fe, double fn, double* latitude, double* longitude)
{
    const OneParallelCone& cone = ConeOf1SP(ellipsoid, ell, phi0, k0);
    if (!cone.valid) return -1;
    double lat = 0.0, lon = 0.0;
    if (!ConeInverse(cone.e, cone.n, cone.kaF, cone.rho0, easting, northing, lambda0, fe, fn, &lat, &lon)) return -1;
    *latitude = lat * kRadToDeg;
    *longitude = lon * kRadToDeg;
    return 1;
}

// A cone as an export describes it, in radians: two standard parallels, or one (the origin latitude) with a
// scale factor.
struct ConeSpec {
    int ellipsoid;
    const Ellipsoid* ell;
    bool oneParallel;
    double phi1, phi2, k0;
    double lambda0, phi0, fe, fn;
};

// The forward conversion on the cone or, mirrored, on its image through the equator (every latitude negated and
// the northing reflected about the false northing). Returns 1, or -1 with the outputs untouched.
int ProjectOnCone(const ConeSpec& c, bool mirrored, double lambda, double phi, double* easting, double* northing)
{
    const double s = mirrored ? -1.0 : 1.0;
    double e = 0.0, n = 0.0;
    const int status = c.oneParallel ? LatLonToLambert1SP(lambda, s * phi, c.ellipsoid, *c.ell, c.lambda0, s * c.phi0,
                                                          c.k0, c.fe, c.fn, &e, &n)
                                     : LatLonToLambert(lambda, s * phi, c.ellipsoid, *c.ell, s * c.phi1, s * c.phi2,
                                                       c.lambda0, s * c.phi0, c.fe, c.fn, &e, &n);
    if (status != 1) return -1;
    *easting = e;
    *northing = mirrored ? 2.0 * c.fn - n : n;
    return 1;
}

// The inverse conversion, mirrored as above; latitude and longitude in degrees.
int UnprojectFromCone(const ConeSpec& c, bool mirrored, double easting, double northing, double* latitude,
                      double* longitude)
{
    const double s = mirrored ? -1.0 : 1.0;
    const double n = mirrored ? 2.0 * c.fn - northing : northing;
    double lat = 0.0, lon = 0.0;
    const int status = c.oneParallel ? Lambert1SPToLatLon(easting, n, c.ellipsoid, *c.ell, c.lambda0, s * c.phi0, c.k0,
                                                          c.fe, c.fn, &lat, &lon)
                                     : LambertToLatLon(easting, n, c.ellipsoid, *c.ell, s * c.phi1, s * c.phi2,
                                                       c.lambda0, s * c.phi0, c.fe, c.fn, &lat, &lon);
    if (status != 1) return -1;
    *latitude = s * lat;
    *longitude = lon;
    return 1;
}

// The cone of an export, or false for an ellipsoid outside entries 1 to 26.
bool MakeCone(int ellipsoid, bool oneParallel, double parallel1, double parallel2, double k0, double originLongitude,
              double originLatitude, double falseEasting, double falseNorthing, ConeSpec* cone)
{
    if (ellipsoid < 1 || ellipsoid > kEllipsoidCount) return false;
    *cone = ConeSpec{ellipsoid,
                     FindEllipsoid(ellipsoid),
                     oneParallel,
                     parallel1 * kDegToRad,
                     parallel2 * kDegToRad,
                     k0,
                     originLongitude * kDegToRad,
                     originLatitude * kDegToRad,
                     falseEasting,
                     falseNorthing};
    return true;
}

int Reject(double* first, double* second)
{
    *first = kMissing;
    *second = kMissing;
    return -1;
}

}  // namespace
}  // namespace mapproj

using namespace mapproj;

extern "C" {

int Export_FromLatLonToLambert(double longitude, double latitude, int ellipsoid, double parallel1, double parallel2,
                               double originLongitude, double originLatitude, double falseEasting, double falseNorthing,
                               double* easting, double* northing)
{
    ConeSpec cone;
    if (!MakeCone(ellipsoid, false, parallel1, parallel2, 0.0, originLongitude, originLatitude, falseEasting,
                  falseNorthing, &cone))
        return Reject(easting, northing);
    const double lambda = longitude * kDegToRad, phi = latitude * kDegToRad;
    if (latitude >= 0.0 && parallel1 >= 0.0 && parallel2 >= 0.0)
        return ProjectOnCone(cone, false, lambda, phi, easting, northing);
    if (latitude < 0.0 && parallel1 < 0.0 && parallel2 < 0.0)
        return ProjectOnCone(cone, true, lambda, phi, easting, northing);
    return Reject(easting, northing);
}

int Export_FromLambertToLatLon(double easting, double northing, int ellipsoid, double parallel1, double parallel2,
                               double originLongitude, double originLatitude, double falseEasting, double falseNorthing,
                               double* latitude, double* longitude)
{
    ConeSpec cone;
    if (!MakeCone(ellipsoid, false, parallel1, parallel2, 0.0, originLongitude, originLatitude, falseEasting,
                  falseNorthing, &cone))
        return Reject(latitude, longitude);
    if (parallel1 > 0.0 && parallel2 >= 0.0)
        return UnprojectFromCone(cone, false, easting, northing, latitude, longitude);
    if (parallel1 < 0.0 && parallel2 < 0.0)
        return UnprojectFromCone(cone, true, easting, northing, latitude, longitude);
    return Reject(latitude, longitude);
}

int Export_FromLatLonToLambertOneParallel(double scaleFactor, double longitude, double latitude, int ellipsoid,
                                          double originLongitude, double originLatitude, double falseEasting,
                                          double falseNorthing, double* easting, double* northing)
{
    ConeSpec cone;
    if (!MakeCone(ellipsoid, true, originLatitude, originLatitude, scaleFactor, originLongitude, originLatitude,
                  falseEasting, falseNorthing, &cone))
        return Reject(easting, northing);
    const double lambda = longitude * kDegToRad, phi = latitude * kDegToRad;
    if (latitude >= 0.0 && originLatitude >= 0.0) return ProjectOnCone(cone, false, lambda, phi, easting, northing);
    if (latitude < 0.0 && originLatitude < 0.0) return ProjectOnCone(cone, true, lambda, phi, easting, northing);
    return -1;
}

int Export_FromLambertToLatLonOneParallel(double scaleFactor, double easting, double northing, int ellipsoid,
                                          double originLongitude, double originLatitude, double falseEasting,
                                          double falseNorthing, double* latitude, double* longitude)
{
    ConeSpec cone;
    if (!MakeCone(ellipsoid, true, originLatitude, originLatitude, scaleFactor, originLongitude, originLatitude,
                  falseEasting, falseNorthing, &cone))
        return Reject(latitude, longitude);
    if (originLatitude >= 0.0) return UnprojectFromCone(cone, false, easting, northing, latitude, longitude);
    if (originLatitude < 0.0) return UnprojectFromCone(cone, true, easting, northing, latitude, longitude);
    return -1;
}

}  // extern "C"
