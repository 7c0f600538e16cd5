#pragma once
// The library's own UTM / UPS projection on the WGS 84 ellipsoid, with single-precision intermediates.
#include "common.h"

namespace kvgrav {

struct Ellipsoid {
    float a, inverseFlattening;
};
// Rows 1 to 26 of the ellipsoid table; a row outside gives 1e30 for both values.
Ellipsoid EllipsoidRow(int row);

// The 6-degree UTM zone (1 to 60) that contains the longitude.
int UtmZone(double longitude);
// Easting and northing (m) of a point in the zone of zoneLongitude, or polar stereographic (UPS) when polar.
void ProjectUtmUps(double longitude, double latitude, double zoneLongitude, bool polar, double& easting,
                   double& northing);

}  // namespace kvgrav
