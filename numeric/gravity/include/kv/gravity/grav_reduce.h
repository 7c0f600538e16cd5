#pragma once
// GravReduce: gravity reductions, terrain corrections and closed-form polyhedron gravity.
//
// Units: degrees for latitude, longitude (east positive) and heading; metres for heights and grid coordinates;
// g/cm3 for densities at this interface (kg/m3 inside the prism routines); milligals for every gravity value and
// correction; km/h for speeds. A value of magnitude 1e30 marks a missing value.
//
// The closed-form reductions return 1 for a computed result and -1 for a missing or bad input (the result then
// being 1e30). The upper-case forward-model routines take every argument by reference.
#include "kv/export.h"
#include "kv/message.h"

extern "C" {

// Normal gravity and simple reductions.
KV_EXPORT int Export_LatitudeCorrection(int formula, double latitude, double& gravity);
KV_EXPORT int LatitudeCorrectionWithElevation(int formula, double latitude, double elevation, double& gravity);
KV_EXPORT int Export_Free_Air_Correction(double elevation, double& correction);
KV_EXPORT int Export_Free_Air_Correction_Full(double latitude, double elevation, double& correction);
KV_EXPORT int Export_SimpleBouguerAnomaly(double density, double elevation, double& correction);
KV_EXPORT int Export_Eotvos_Correction(double speed, double latitude, double heading, double& correction);

// Earth tide (Longman) for a Greenwich date and time.
KV_EXPORT void Export_TIDAL(int year, int month, int day, int hour, int minute, double latitude, double longitude,
                            double elevation, double& tide);

// Terrain correction of one station on a regular elevation grid (node (i, j) at i + nx * j).
// Returns 1 (computed), -1 (bad grid or inner boundary), -2 (outer square beyond the grid's extent),
// -3 (node window off the grid), -4 (window above 600000 nodes, or a corner outside the extent).
KV_EXPORT int Export_TOPOCORRECTION(int method, float innerRadius, float outerRadius, double xMin, double xMax,
                                    double yMin, double yMax, int nx, int ny, double* elevations,
                                    double* densities, double stationX, double stationY, double stationZ,
                                    double& correction, HWND window);
// The innermost zone of one station from points around it (relative x, y, z; densities in g/cm3).
KV_EXPORT int Export_CalculateInnerMostTerrainCorrection(int n, double* x, double* y, double* z, double* density,
                                                         double& correction);
// Grids a scattered elevation model (latitude, longitude) and corrects every station; a station that cannot be
// computed (a missing value, or a status other than 1) gets 1e30. Stations are computed on all cores; texts
// reach the window from the calling thread in station order.
KV_EXPORT int Export_TopoCorrectionDensity(int mode, int count, double* demLatitude, double* demLongitude,
                                           double* demElevation, double* demDensity, double* stationLatitude,
                                           double* stationLongitude, double* stationElevation, int n, double r1,
                                           double r2, double* corrections, HWND window);

// Regional grids of a scattered elevation model around a set of stations. The caller passes nx row pointers
// of ny doubles each for grid (and for the nearest-point outputs); at most 1000 values per axis are written
// (a larger region returns -5 and writes nothing).
KV_EXPORT int CreateRegionalGridNoTest(int mode, int count, double* latitude, double* longitude, double* elevation,
                                       double* stationLatitude, double* stationLongitude, int n, float margin,
                                       double* xAxis, double* yAxis, int& nx, int& ny, double** grid);
KV_EXPORT int CreateRegionalGrid(int mode, int count, double* latitude, double* longitude, double* elevation,
                                 double* stationLatitude, double* stationLongitude, int n, float margin,
                                 double* xAxis, double* yAxis, int& nx, int& ny, double** grid, double** nearestX,
                                 double** nearestY, double** nearestValue);

// Zone terrain corrections. Caller grids run y fastest: node (i, j) at (i - 1) * ny + j - 1.
KV_EXPORT int Export_TopoGraphic_Inner_Elevation(float density, float searchRadius, float prismRadius, float xmin,
                                                 float xmax, float ymin, float ymax, int nx, int ny, float* heights,
                                                 float x, float y, float H, float& correction);
KV_EXPORT int Export_TopoGraphic_Outter_Elevation(float density, float innerRadius, float outerRadius, float xmin,
                                                  float xmax, float ymin, float ymax, int nx, int ny,
                                                  float* heights, float x, float y, float H, float& correction);
KV_EXPORT int Export_TopoGraphic_Small(double x, double y, double H, double& correction);
KV_EXPORT int Export_TopoGraphic_Large(double x, double y, double H, double& correction);
KV_EXPORT int Export_TopoGraphic_Correction(double latitude, double longitude, double H, double& correction);
// The library's settings: the near-zone grid file (Surfer 6 binary, "DSBB") and the distant-zone block file.
// A null or empty path clears the setting; a routine whose file is not set refuses the station.
KV_EXPORT void Export_TopoGraphic_SetFiles(const char* nearZoneGrid, const char* distantZoneBlocks);

// Closed-form polyhedron gravity.
// Vertical attraction (mGal) at point of the triangular prism ABC-DEF (D joined to A, E to B, F to C), density
// the mean of the six corner densities (kg/m3). err: 0, or -1 when a tetrahedron of the prism is flat.
KV_EXPORT void TRIPRISM_GRAV(double* point, double* densities, double* A, double* B, double* C, double* D,
                             double* E, double* F, double& g, int& err);
// The same with two tetrahedra, exact when D coincides with A.
KV_EXPORT void TRIPRISM_GRAV_ALT(double* point, double* densities, double* A, double* B, double* C, double* D,
                                 double* E, double* F, double& g, int& err);
// The oriented face list of one primitive (triangles T and B, element (k, c) at 3 * k + c).
KV_EXPORT void TRIANPOLY(double* T, double* B, int& nface, int* counts, double* coords, int& err, double& tol);

// Tolerant comparisons and the closed-polyhedron check.
KV_EXPORT int EQUAL_THREE(double& a, double& b, double& tol);
KV_EXPORT int EQUAL_NEW_NEW(double& a, double& b, double& tol);
KV_EXPORT void INPOLY_CHECK(double* coords, int* counts, int& nface, int& valid, int& err, double& tol);

}  // extern "C"
