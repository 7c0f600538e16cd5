#pragma once
// GravReduce: gravity reductions, terrain corrections, closed-form polyhedron gravity and the forward-model toolkit.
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
                                    double yMin, double yMax, int nx, int ny, double* elevations, double* densities,
                                    double stationX, double stationY, double stationZ, double& correction, HWND window);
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
                                 double* stationLatitude, double* stationLongitude, int n, float margin, double* xAxis,
                                 double* yAxis, int& nx, int& ny, double** grid, double** nearestX, double** nearestY,
                                 double** nearestValue);

// Zone terrain corrections. Caller grids run y fastest: node (i, j) at (i - 1) * ny + j - 1.
KV_EXPORT int Export_TopoGraphic_Inner_Elevation(float density, float searchRadius, float prismRadius, float xmin,
                                                 float xmax, float ymin, float ymax, int nx, int ny, float* heights,
                                                 float x, float y, float H, float& correction);
KV_EXPORT int Export_TopoGraphic_Outter_Elevation(float density, float innerRadius, float outerRadius, float xmin,
                                                  float xmax, float ymin, float ymax, int nx, int ny, float* heights,
                                                  float x, float y, float H, float& correction);
KV_EXPORT int Export_TopoGraphic_Small(double x, double y, double H, double& correction);
KV_EXPORT int Export_TopoGraphic_Large(double x, double y, double H, double& correction);
KV_EXPORT int Export_TopoGraphic_Correction(double latitude, double longitude, double H, double& correction);
// The library's settings: the near-zone grid file (Surfer 6 binary, "DSBB") and the distant-zone block file.
// A null or empty path clears the setting; a routine whose file is not set refuses the station.
KV_EXPORT void Export_TopoGraphic_SetFiles(const char* nearZoneGrid, const char* distantZoneBlocks);

// Closed-form polyhedron gravity.
// Vertical attraction (mGal) at point of the triangular prism ABC-DEF (D joined to A, E to B, F to C), density
// the mean of the six corner densities (kg/m3). err: 0, or -1 when a tetrahedron of the prism is flat.
KV_EXPORT void TRIPRISM_GRAV(double* point, double* densities, double* A, double* B, double* C, double* D, double* E,
                             double* F, double& g, int& err);
// The same with two tetrahedra, exact when D coincides with A.
KV_EXPORT void TRIPRISM_GRAV_ALT(double* point, double* densities, double* A, double* B, double* C, double* D,
                                 double* E, double* F, double& g, int& err);
// The oriented face list of one primitive (triangles T and B, element (k, c) at 3 * k + c).
KV_EXPORT void TRIANPOLY(double* T, double* B, int& nface, int* counts, double* coords, int& err, double& tol);

// Tolerant comparisons and the closed-polyhedron check.
KV_EXPORT int EQUAL_THREE(double& a, double& b, double& tol);
KV_EXPORT int EQUAL_NEW_NEW(double& a, double& b, double& tol);
KV_EXPORT void INPOLY_CHECK(double* coords, int* counts, int& nface, int& valid, int& err, double& tol);

// Forward-model toolkit: primitives (a top triangle T and a bottom triangle B, corner k of T joined to the
// corner of B that lies on a plane, uncrossed side with it), primitive files and cells.
//
// Every argument is passed by reference. A 3x3 matrix is stored column by column (element (i, j) at
// i + 3 j, 0-based); a triangle is such a matrix whose row k holds corner k, so coordinate c of corner k sits at
// k + 3 c. A file name is a field of 256 characters padded with blanks (a NUL ends it early), followed by its
// length, which is not used. A flag is one character, 'Y' or 'N', followed by its length (1).
//
// A primitive file is text: the number of primitives N on the first line (anything after it is ignored), then
// six corner lines per primitive (T1, T2, T3, B1, B2, B3), each three numbers separated by blanks or commas.
// Files are written with " # number of primitives" after the count and every coordinate rounded to single
// precision, into a fresh file beside the target that replaces it only when complete. A file that cannot be read
// or written is reported through the status channel, and the routine returns -1 for a volume, -1 for an output
// count, or err = 1, whichever it has.
KV_EXPORT int EQUAL_NEW(double& a, double& b, double& tol);
// w = R v.
KV_EXPORT void ROT_VEC(double* v, double* R, double* w);
// B = transpose of A.
KV_EXPORT void TRANP(double* A, double* B);
// n cell centres of [a, b] into x; err 1 (x not written) when a >= b.
KV_EXPORT void POINT_FIXNUM(double& a, double& b, double* x, int& n, int& err, double& tol);
// Removes the named file (never a folder); a missing file is no error.
KV_EXPORT void DELETEFILE(char* name, int& length);
// Total volume of the file's primitives; -1 when the file cannot be read.
KV_EXPORT double VOL_FILEPOLY(char* name, int& length, double& tol);
// Tolerances derived from the file's edge lengths: zeroTol (in and out; kept when n is 0) clamped to
// [1e-12, 1e-6] and volumeTol 0.01 (single-precision values); volumeTol -1 when the file cannot be read.
KV_EXPORT void ZERO_CHECK(char* name, int& length, int& n, double& volumeTol, double& zeroTol);
// flag 'Y' when the primitive has no volume.
KV_EXPORT void TRIPRISMZEROCHECK(double* T, double* B, char* flag, int& flagLength, double& tol);
// Rewrites the file without its primitives of no volume; count = primitives kept, -1 when the file cannot be
// read or rewritten (it is then left as it was).
KV_EXPORT void FILEPOLYZEROFORMAT_BACK(char* name, int& length, int& count, double& tol);
// Merges a file of tetrahedra into pyramids and prisms and writes the result (a file holding any other
// primitive is copied). n = primitives read, nOut = primitives written; both -1 when the input cannot be read,
// nOut -1 when the mesh has more than 2000 distinct corners or the output cannot be written.
KV_EXPORT void FILETETRATOPOLY(char* input, int& inputLength, int& n, char* output, int& outputLength, int& nOut,
                               double& volumeTol, double& tol);
// Cell points of every primitive of the file, shifted by the offsets, for the cell size D (3 values): npts
// points, point i at pts[3 i] to pts[3 i + 2]; fits 0 when the next primitive's points do not fit in nmax
// (they are left out). err 1 when a primitive cannot be decomposed or the file cannot be read.
KV_EXPORT void POLYFILE_POINT_XX(char* name, int& length, float& xo, float& yo, float& zo, double* D, int& nmax,
                                 int& npts, double* pts, int& fits, int& err, void* reserved, double& tol);
// The number of cell points for the cell size d, which is enlarged by factors of 1.1 (up to 20 times) while the
// points exceed 800.
KV_EXPORT void ITERGRID_DIM(char* name, int& length, float& xo, float& yo, float& zo, double& d, int& n, int& err,
                            void* reserved, double& tol);
// The cell size that gives about target cells (at least one per primitive) over the file; -1 with err 1 when no
// size can be found (a primitive that cannot be decomposed, a model without volume, a file that cannot be read).
KV_EXPORT double DIM_GRID(char* name, int& length, float& xo, float& yo, float& zo, int& target, int& err,
                          void* reserved, double& tol);
// The volumes of the cells of one primitive for the cell size D (3 values), at most nmax cells and nlev levels
// per axis. err 1 when the primitive cannot be decomposed or needs more cells or levels (n is then 0);
// mismatch 1 when the cells of a part do not add up to its volume within volumeTol.
KV_EXPORT void TRIPRISM_GRID_VOL(double* T, double* B, double* D, int& n, double* vol, int& nmax, int& nlev, int& err,
                                 int& mismatch, double& volumeTol, double& tol);
// The centres of mass of the same cells, cell i at cm[3 i] to cm[3 i + 2].
KV_EXPORT void TRIPRISM_GRID_POINT_CM(double* T, double* B, double* D, double* cm, int& n, int& nmax, int& nlev,
                                      int& err, double& tol);

}  // extern "C"
