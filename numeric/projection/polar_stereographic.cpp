// Universal polar stereographic: the ellipsoidal stereographic projection centred on a pole, scale 0.994 at the
// pole, false easting and northing 2000000 m, longitude of origin 0.
#include <cmath>

#include "projection_internal.h"

namespace mapproj {
namespace {

constexpr double kTwiceScale = 1.988;
constexpr double kFalseOrigin = 2000000.0;
// The refinement of the inverse contracts by about e² per step; this bound is never reached by finite input.
constexpr int kMaxRefinements = 100;

// Mapping radius of a latitude (radians) measured from the pole of its own hemisphere (so always north here).
double Radius(double phi, const Ellipsoid& ell)
{
    const double s = std::sin(phi);
    const double es = ell.e * s;
    return kTwiceScale * ell.a * std::sqrt((1.0 - s) / (1.0 + s) * std::pow((1.0 + es) / (1.0 - es), ell.e)) / ell.upsC;
}

// Latitude (radians, northern) of a point at distance r from the pole.
double LatitudeOfRadius(double r, const Ellipsoid& ell)
{
    const double t = ell.upsC * r / (kTwiceScale * ell.a);
    const double chi = kHalfPi - 2.0 * std::atan(t);
    double phi = chi + ConformalLatitudeOffset(std::sin(chi), std::cos(chi), ell.e2);
    for (int step = 0; step < kMaxRefinements; ++step) {
        const double es = ell.e * std::sin(phi);
        const double next = kHalfPi - 2.0 * std::atan(t * std::pow((1.0 - es) / (1.0 + es), ell.e / 2.0));
        if (!(std::fabs(phi - next) > 1e-10)) break;  // keeps the iterate that was tested
        phi = next;
    }
    return phi;
}

}  // namespace

double ConformalLatitudeOffset(double sinChi, double cosChi, double e2)
{
    const double e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
    const MultipleSines m = SinesOfMultiples(sinChi, cosChi);
    return (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) * m.s2 +
           (7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0) * m.s4 +
           (7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0) * m.s6 + 4279.0 * e8 / 161280.0 * m.s8;
}

void LatLonToUPS(double lambda, double phi, const Ellipsoid& ell, int south, double* easting, double* northing)
{
    const double lam = lambda * kDegToRad;
    const double ph = phi * kDegToRad;
    if (south == 0) {
        const double rho = Radius(ph, ell);
        *easting = kFalseOrigin + rho * std::sin(lam);
        *northing = kFalseOrigin - rho * std::cos(lam);
    } else {
        const double rho = Radius(-ph, ell);
        *easting = kFalseOrigin - rho * std::sin(-lam);
        *northing = kFalseOrigin + rho * std::cos(-lam);
    }
}

void UPSToLatLon(double easting, double northing, const Ellipsoid& ell, int south, double* latitude, double* longitude)
{
    double x = easting - kFalseOrigin;
    double y = northing - kFalseOrigin;
    if (south != 0) {
        x = -x;
        y = -y;
    }
    const double phi = LatitudeOfRadius(std::sqrt(x * x + y * y), ell);
    const double lambda = std::atan2(x, -y) * kRadToDeg;
    if (south == 0) {
        *latitude = phi * kRadToDeg;
        *longitude = lambda;
    } else {
        *latitude = -phi * kRadToDeg;
        *longitude = -lambda;
    }
}

}  // namespace mapproj
