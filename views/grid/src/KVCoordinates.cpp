/*
 * Converts positions between latitude/longitude and map coordinates through the projection
 * routines, and looks up ellipsoid names by index for the document. Both conversion directions add
 * to one shared counter that ProjectionCallCount reads, while the zone lookup leaves it alone.
 */
#include "kv/grid/KVCoordinates.h"

#include <cmath>

#include "kv/projection/map_proj.h"

CKVCoordinates::CKVCoordinates(CKVGridDoc* document)
    : m_pDoc(document), m_names{"AIRY",        "MOD-AIRY",    "AUST-NAT",    "BESSEL-1841", "CLARKE-1866",
                                "CLARKE-1880", "EVEREST",     "MOD-EVEREST", "FISCHER-MER", "FISCH-ASIA",
                                "FISCHER-68",  "GEODETIC-67", "GEODETIC-80", "HELMERT-06",  "HOUGH",
                                "INTERNAT",    "KRASSOVSKY ", "S-AMER-1969", "WGS-60",      "WGS-66",
                                "WGS-72",      "WGS-84",      "NAD-83"}
{
}

std::string CKVCoordinates::GetEllipsoidName(int index) const
{
    // An index below zero or from kEllipsoidCount on gives an empty string, so the array is not
    // read outside its bounds.
    return index >= 0 && index < kEllipsoidCount ? m_names[index] : std::string();
}

namespace {
long long g_calls = 0;
}  // namespace

long long ProjectionCallCount()
{
    return g_calls;
}

int LatLonToMap(int kind, int south, int eastWest, double longitude, double latitude, int ellipsoid, double* easting,
                double* northing)
{
    ++g_calls;
    // Only magnitudes go on: longitude -105.5 and 105.5 make the same call, so the caller must put
    // the hemisphere into south and eastWest.
    return Export_DefenseFromLatLonToMerc(kind, south, eastWest, std::fabs(longitude), std::fabs(latitude), ellipsoid,
                                          easting, northing);
}

int MapToLatLon(int kind, double easting, double northing, int south, int ellipsoid, int zone, double* latitude,
                double* longitude)
{
    ++g_calls;
    return Export_DefenseFromMercToLatLon(kind, easting, northing, south, ellipsoid, zone, latitude, longitude);
}

void ZoneOfLongitude(int eastWest, double longitude, int* zone)
{
    Export_LongitudeToZone(eastWest, std::fabs(longitude), zone);
}
