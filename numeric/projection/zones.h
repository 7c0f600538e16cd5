#pragma once
// Zone arithmetic shared by the zone exports and the transverse Mercator conversions.

namespace mapproj {

// 6·zone + 177, less 360 when that exceeds 360.
int ZoneToCentralMeridian(int zone);
// (cm - 177) / 6, or (cm + 183) / 6 below 177, truncating; a quotient of 0 is zone 60.
int CentralMeridianToZone(int centralMeridian);
// The zone of a longitude given as a magnitude and an east/west flag; wholeDegrees (when not null) receives the
// whole degrees east of Greenwich the zone was found from.
int ZoneFromLongitude(int eastWest, double longitude, int* wholeDegrees);

}  // namespace mapproj
