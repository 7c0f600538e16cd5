// UTM zone arithmetic: zones 1 to 60, central meridians as whole degrees east of Greenwich from 0 to 360.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kv/projection/map_proj.h"
#include "projection_internal.h"
#include "zones.h"

namespace mapproj {
namespace {

// Integer arithmetic done in 64 bits and brought back to int, so that no argument makes it overflow.
int Narrow(std::int64_t value)
{
    return static_cast<int>(value);
}

// The longitude as a whole number of degrees east of Greenwich, 0 to 360 (360 for a west longitude of 0).
int WholeDegreesEast(int eastWest, double longitude)
{
    if (eastWest == 1) return TruncateToInt(longitude);
    if (eastWest == -1) {
        if (std::fabs(longitude) <= 1e-8) return 360;
        return TruncateToInt(360.0 - longitude);
    }
    return eastWest;
}

}  // namespace

int ZoneToCentralMeridian(int zone)
{
    std::int64_t cm = 6 * static_cast<std::int64_t>(zone) + 177;
    if (cm > 360) cm -= 360;
    return Narrow(cm);
}

int CentralMeridianToZone(int centralMeridian)
{
    const std::int64_t cm = centralMeridian;
    const std::int64_t quotient = cm - 177 >= 0 ? (cm - 177) / 6 : (cm + 183) / 6;
    return quotient == 0 ? 60 : Narrow(quotient);
}

int ZoneFromLongitude(int eastWest, double longitude, int* wholeDegrees)
{
    const int east = WholeDegreesEast(eastWest, longitude);
    if (wholeDegrees) *wholeDegrees = east;
    const std::int64_t cm = 6 * (static_cast<std::int64_t>(east) / 6) + 3;
    return CentralMeridianToZone(Narrow(cm));
}

}  // namespace mapproj

using namespace mapproj;

extern "C" {

int Export_ZoneToCM(int zone, int* centralMeridian)
{
    const int cm = ZoneToCentralMeridian(zone);
    *centralMeridian = cm;
    return cm;
}

int Export_CMToZone(int* zone, int centralMeridian)
{
    *zone = CentralMeridianToZone(centralMeridian);
    return *zone;
}

int Export_LongitudeToZone(int eastWest, double longitude, int* zone)
{
    *zone = ZoneFromLongitude(eastWest, longitude, nullptr);
    return *zone;
}

int Export_CMToZoneIncludingClosestNeighbor(int eastWest, double longitude, int* zone, int* neighbourZone)
{
    int east = 0;
    const int own = ZoneFromLongitude(eastWest, longitude, &east);
    const std::int64_t cm = ZoneToCentralMeridian(own);
    // A west longitude of 0 counts as 360 degrees east while its zone's central meridian is 3: compare it as 0,
    // so that its neighbour is the zone across Greenwich (30), as for an east longitude of 0.
    std::int64_t l = east;
    if (l - cm > 180) l -= 360;
    const std::int64_t west = cm - 6, eastSide = cm + 6;
    const std::int64_t neighbourCm = std::llabs(l - west) <= std::llabs(l - eastSide) ? west : eastSide;
    *zone = own;
    *neighbourZone = CentralMeridianToZone(Narrow(neighbourCm));
    return own;
}

}  // extern "C"
