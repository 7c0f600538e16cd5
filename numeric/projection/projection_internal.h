#pragma once
// What MapProj's conversions share: angle factors, the ellipsoid table with the constants derived from it,
// and the conversion cores behind the exports. Nothing here is exported.

#include "kv/missing.h"
#include "kv/numeric/constants.h"

namespace mapproj {

// Degrees to radians and back, pi/2 and pi/4, all from pi taken as 3.14159265359.
inline constexpr double kDegToRad = kvnum::kPi11Places / 180.0;
inline constexpr double kRadToDeg = 180.0 / kvnum::kPi11Places;
inline constexpr double kHalfPi = kvnum::kPi11Places / 2.0;
inline constexpr double kQuarterPi = kvnum::kPi11Places / 4.0;
static_assert(kDegToRad == 0.017453292519944444 && kRadToDeg == 57.29577951307855 && kHalfPi == 1.570796326795 &&
              kQuarterPi == 0.7853981633975);

using kv::kMissing;
inline constexpr int kEllipsoidCount = 26;
inline constexpr int kIrishGrid = 27;

// One ellipsoid with everything the conversions derive from a and f, computed once.
struct Ellipsoid {
    double a;
    double f;
    // Transverse Mercator and polar stereographic: e² = (2 - f)·f, e, e'², third flattening n.
    double e2, e, ep2, n;
    // Meridian arc S = A'·φ - B'·sin 2φ + C'·sin 4φ - D'·sin 6φ + E'·sin 8φ.
    double arcA, arcB, arcC, arcD, arcE;
    // Inverse transverse Mercator: μ = y / (k0·a·rectify), footpoint series coefficients of sin 2μ … sin 8μ.
    double rectify;
    double foot2, foot4, foot6, foot8;
    // Polar stereographic conformal constant C = sqrt((1 + e)^(1+e)·(1 - e)^(1-e)).
    double upsC;
    // Lambert conformal conic: e² = 2f - f² and its root.
    double lccE2, lccE;
};

// The ellipsoid of an index 1 to 26, or the Irish Grid's for 27; null for every other index.
const Ellipsoid* FindEllipsoid(int index);

// The table lookup: a and f of entries 1 to 26. False (outputs untouched) for any other index.
bool GetEllipsoid(int index, double* a, double* f);

// Transverse Mercator on an ellipsoid. Longitudes and latitudes in degrees (signed), central meridian in degrees
// east. The forward adds the 10 000 000 m false northing when φ < 0 or when southRow is set.
void LatLonToTM(double lambda, double phi, double lambda0, const Ellipsoid& ell, double k0, bool southRow,
                double* easting, double* northing);
void TMToLatLon(double easting, double northing, int south, const Ellipsoid& ell, double k0, double lambda0,
                double* latitude, double* longitude);

// Universal polar stereographic; south 0 is the north variant, 1 the south variant. Signed degrees.
void LatLonToUPS(double lambda, double phi, const Ellipsoid& ell, int south, double* easting, double* northing);
void UPSToLatLon(double easting, double northing, const Ellipsoid& ell, int south, double* latitude, double* longitude);

// sin 2x, sin 4x, sin 6x and sin 8x from sin x and cos x.
struct MultipleSines {
    double s2, s4, s6, s8;
};
inline MultipleSines SinesOfMultiples(double s, double c)
{
    const double s2 = 2.0 * s * c;
    const double c2 = (c - s) * (c + s);
    const double s4 = 2.0 * s2 * c2;
    const double c4 = (c2 - s2) * (c2 + s2);
    return {s2, s4, s4 * c2 + c4 * s2, 2.0 * s4 * c4};
}

// Geodetic minus conformal latitude (radians) by the series to e⁸ in sin 2χ … sin 8χ, from sin χ and cos χ of the
// conformal latitude χ; e2 is e².
double ConformalLatitudeOffset(double sinChi, double cosChi, double e2);

// Truncation toward zero of a double to int that stays defined for any input (NaN gives 0, the rest saturates).
int TruncateToInt(double value);

}  // namespace mapproj
