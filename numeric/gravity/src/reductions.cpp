// Normal gravity and the closed-form reductions. Normal gravity by the International formula of 1930, the
// formula of the Geodetic Reference System 1967, or the closed form of Somigliana on the WGS 84 ellipsoid
// (1984); the free-air, Bouguer, Eötvös and atmospheric terms are named in constants.h.
#include <cmath>

#include "common.h"
#include "constants.h"
#include "kv/gravity/grav_reduce.h"
#include "tide.h"

using namespace kvgrav;

namespace {

// Normal gravity (mGal) by formula code; false for an unknown code.
bool NormalGravity(int formula, double latitude, double& gravity)
{
    const double phi = latitude * kDegToRad;
    const double s = std::sin(phi) * std::sin(phi);
    const double s2 = std::sin(2.0 * phi) * std::sin(2.0 * phi);
    switch (formula) {
    case 1930: gravity = 978049.0 * (1.0 + 0.0052884 * s - 0.0000059 * s2); return true;
    case 0:
    case 1967: gravity = 978031.85 * (1.0 + 0.0053024 * s - 0.00000587 * s2); return true;
    case 1984:
        gravity = 978032.53359 * (1.0 + 0.00193185265241 * s) / std::sqrt(1.0 - 0.00669437999014 * s);
        return true;
    default: return false;
    }
}

int Missing(double& result)
{
    result = kMissing;
    return -1;
}

}  // namespace

extern "C" {

int Export_LatitudeCorrection(int formula, double latitude, double& gravity)
{
    if (std::fabs(latitude) >= 1e29) return Missing(gravity);
    double g = 0;
    if (!NormalGravity(formula, latitude, g)) return Missing(gravity);
    gravity = g;
    return 1;
}

int LatitudeCorrectionWithElevation(int formula, double latitude, double elevation, double& gravity)
{
    if (std::fabs(elevation) >= 1e29 || std::fabs(latitude) >= 1e29) return Missing(gravity);
    double g = 0;
    if (!NormalGravity(formula, latitude, g)) return Missing(gravity);
    // The atmospheric term of the 1984 formula, added to normal gravity.
    if (formula == 1984) g += kAtmosphereAtSeaLevel * std::exp(-kAtmosphereDecay * elevation);
    gravity = g;
    return 1;
}

int Export_Free_Air_Correction(double elevation, double& correction)
{
    if (elevation < 0) {
        correction = 0;
        return 1;
    }
    if (std::fabs(elevation) >= 1e25) return Missing(correction);
    correction = -kFreeAirGradient * elevation;
    return 1;
}

int Export_Free_Air_Correction_Full(double latitude, double elevation, double& correction)
{
    const double phi = latitude * kDegToRad;
    const double s = std::sin(phi) * std::sin(phi);
    correction = -0.1 * elevation * (kFreeAirFirstOrder - kFreeAirLatitudeTerm * s - kFreeAirSecondOrder * elevation);
    return 1;
}

int Export_SimpleBouguerAnomaly(double density, double elevation, double& correction)
{
    if (std::fabs(density) >= 1e25 || std::fabs(elevation) >= 1e25) return Missing(correction);
    correction = density * elevation * kBouguerFactor;
    return 1;
}

int Export_Eotvos_Correction(double speed, double latitude, double heading, double& correction)
{
    correction = kEotvosRotationTerm * speed * std::cos(latitude * kDegToRad) * std::sin(heading * kDegToRad) +
                 kEotvosCurvatureTerm * speed * speed;
    return 1;
}

void Export_TIDAL(int year, int month, int day, int hour, int minute, double latitude, double longitude,
                  double elevation, double& tide)
{
    tide = EarthTide(year, month, day, hour, minute, latitude, longitude, elevation);
}

}  // extern "C"
