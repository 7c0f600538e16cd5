#pragma once
// MapProj: conversions between geographic coordinates (decimal degrees) and plane coordinates (metres) on the
// built-in ellipsoids: transverse Mercator in UTM zones (ellipsoid 27 is the Irish Grid), universal polar
// stereographic, and Lambert conformal conic with two standard parallels or one.
//
// Ellipsoids are numbered 1 to 26 (see ellipsoids.cpp); 27 is the Irish Grid and is accepted by the transverse
// Mercator conversions only. Any other index makes a conversion write the missing value 1e30 into its outputs
// (the Lambert conversions then also return -1).
//
// The UTM-style exports take `kind` 0 for transverse Mercator and any other value for polar stereographic;
// `south` is 1 for the southern hemisphere, 0 for the northern; `eastWest` is 1 for east and -1 for west, and the
// forward exports take the magnitudes of the longitude and latitude and apply those flags.
#include "kv/export.h"
#include "kv/missing.h"

// The value written where no result can be computed.
inline constexpr double kMapProjMissing = kv::kMissing;

// The ellipsoids the coordinate dialogs list, in their order, each with the index the conversions take ("NAD-27"
// is Clarke 1866's 5, "KRASSOVSKY " keeps its blank, "IRISH GRID 75" is the Irish Grid's 27).
struct MapProjEllipsoidChoice {
    const char* name;
    int code;
};
inline constexpr int kMapProjChoices = 28;
inline constexpr MapProjEllipsoidChoice kMapProjEllipsoidChoices[kMapProjChoices] = {
    {"AIRY", 1},        {"MOD-AIRY", 2},        {"AUST-NAT", 3},       {"BESSEL-1841", 4},  {"CLARKE-1866", 5},
    {"CLARKE-1880", 6}, {"CLARKE_1880IGN", 25}, {"EVEREST", 7},        {"MOD-EVEREST", 8},  {"FISCHER-MER", 9},
    {"FISCH-ASIA", 10}, {"FISCHER-68", 11},     {"GEODETIC-67", 12},   {"GEODETIC-80", 13}, {"HELMERT-06", 14},
    {"HOUGH", 15},      {"INTERNAT", 16},       {"IRISH GRID 75", 27}, {"JAD69", 24},       {"KRASSOVSKY ", 17},
    {"NAD-27", 5},      {"NAD-83", 23},         {"PSAD56", 26},        {"S-AMER-1969", 18}, {"WGS-60", 19},
    {"WGS-66", 20},     {"WGS-72", 21},         {"WGS-84", 22},
};
// The list positions of the Irish Grid and of WGS 84.
inline constexpr int kMapProjIrishGridChoice = 17, kMapProjWgs84Choice = 27;

extern "C" {
// Zone of a central meridian (degrees east, 0 to 360). Returns the zone.
KV_EXPORT int Export_CMToZone(int* zone, int centralMeridian);
// The zone of a longitude and the adjacent zone on the side of its central meridian where the longitude lies.
// Returns the zone.
KV_EXPORT int Export_CMToZoneIncludingClosestNeighbor(int eastWest, double longitude, int* zone, int* neighbourZone);
// Forward conversion in the zone of the longitude. Returns 1, or -1 when 1e30 was written.
KV_EXPORT int Export_DefenseFromLatLonToMerc(int kind, int south, int eastWest, double longitude, double latitude,
                                             int ellipsoid, double* easting, double* northing);
// Forward conversion in a given zone (the zone comes first). Returns 1, or -1 when 1e30 was written.
KV_EXPORT int Export_DefenseFromLatLonToMercSpecifiedZone(int zone, int kind, int south, int eastWest, double longitude,
                                                          double latitude, int ellipsoid, double* easting,
                                                          double* northing);
// Inverse conversion; latitudes and longitudes come back signed. Returns 1, or -1 when 1e30 was written.
KV_EXPORT int Export_DefenseFromMercToLatLon(int kind, double easting, double northing, int south, int ellipsoid,
                                             int zone, double* latitude, double* longitude);
// Lambert conformal conic, two standard parallels and one; signed degrees. Return 1, or -1 on failure.
KV_EXPORT int Export_FromLambertToLatLon(double easting, double northing, int ellipsoid, double parallel1,
                                         double parallel2, double originLongitude, double originLatitude,
                                         double falseEasting, double falseNorthing, double* latitude,
                                         double* longitude);
KV_EXPORT int Export_FromLambertToLatLonOneParallel(double scaleFactor, double easting, double northing, int ellipsoid,
                                                    double originLongitude, double originLatitude, double falseEasting,
                                                    double falseNorthing, double* latitude, double* longitude);
KV_EXPORT int Export_FromLatLonToLambert(double longitude, double latitude, int ellipsoid, double parallel1,
                                         double parallel2, double originLongitude, double originLatitude,
                                         double falseEasting, double falseNorthing, double* easting, double* northing);
KV_EXPORT int Export_FromLatLonToLambertOneParallel(double scaleFactor, double longitude, double latitude,
                                                    int ellipsoid, double originLongitude, double originLatitude,
                                                    double falseEasting, double falseNorthing, double* easting,
                                                    double* northing);
// UTM zone of a longitude given as a magnitude and an east/west flag. Returns the zone.
KV_EXPORT int Export_LongitudeToZone(int eastWest, double longitude, int* zone);
// Central meridian (degrees east, 0 to 360) of a zone; written and returned.
KV_EXPORT int Export_ZoneToCM(int zone, int* centralMeridian);
}
