#pragma once
// ScatterFit: gridding of scattered survey values onto the nodes of a regular, possibly rotated grid.
//
// Every array belongs to the caller; the library allocates its own work space per call and frees it before
// returning. Coordinates and values are 32-bit floats; a magnitude of 1e30 or more marks a blank.
#include <cstdint>

#include "kv/export.h"
#include "kv/message.h"

// The target grid (36 bytes). Node (i, j), i = 1..nU, j = 1..nV, lies at u = uMin + (i - 1)(uMax - uMin)/(nU - 1),
// v = vMin + (j - 1)(vMax - vMin)/(nV - 1) in the frame turned by angle (degrees, counter-clockwise) about
// (xCenter, yCenter). Results hold nU * nV values, U fastest: node (i, j) is element (i - 1) + (j - 1) * nU.
struct OutputGrid {
    float uMin;
    float uMax;
    float vMin;
    float vMax;
    float xCenter;
    float yCenter;
    float angle;
    std::int32_t nU;
    std::int32_t nV;
};
static_assert(sizeof(OutputGrid) == 36, "OutputGrid is nine 4-byte fields");

// One scattered point: x, y, z and four value slots (28 bytes).
struct DataPoint {
    float x;
    float y;
    float z;
    float values[4];
};
static_assert(sizeof(DataPoint) == 28, "DataPoint is seven floats");

// Method codes of the gridding entry points. Any other code repeats the method that the previous call of the same
// family (with gradients, or without) selected.
enum ScatterFitMethod : int {
    kNaturalNeighbour = 1,
    kSurfaceFit = 2,
    kQuadraticShepard = 3,
    kThinPlateSplines = 4,
    kMinimumCurvature = 5,
};

// Gridding entry points. status is written by the natural-neighbour and Shepard methods: 0 on success, else the
// method's error code; nodes that a method cannot fill keep the value the caller put into out.
// Natural-neighbour codes: 1 dud window constraint, 2 unbounded window, 3 empty window, 4 a point not strictly
// inside the window, 5 two points within 2e-5 of each other, 6 heap too small (very small data sets), 7 no free
// point location, 8 bad walk start, 10 more natural neighbours than the work arrays hold, 11 work arrays could not
// be allocated, 12 fewer than two nodes along an axis; 700 and above: an internal check failed (degenerate input).
// The natural-neighbour grid loop uses every processor the process may run on unless KV_NUMERIC_THREADS says otherwise
// (1: the calling thread only); the result is the same either way.
KV_EXPORT void Interp_2D_3D_no_grad(int n, float* x, float* y, float* z, float* v, int method, OutputGrid* grid,
                                    float* zLevel, float* out, int* status, HWND window);
KV_EXPORT void Interp_2D_3D_grad(int n, float* x, float* y, float* z, float* v, float* gx, float* gy, float* gz,
                                 int method, OutputGrid* grid, float* zLevel, float* out, int* status, HWND window);
KV_EXPORT void Interp_2D_3D_MinCurv_no_grad(int n, float* x, float* y, float* z, float* v, int method, OutputGrid* grid,
                                            float* zLevel, float* out, int* status, float& tolerance,
                                            int& maxIterations, int& iterations, HWND window);
KV_EXPORT void Interp_2D_3D_MinCurv_grad(int n, float* x, float* y, float* z, float* v, float* gx, float* gy, float* gz,
                                         int method, OutputGrid* grid, float* zLevel, float* out, int* status,
                                         float& tolerance, int& maxIterations, int& iterations, HWND window);

extern "C" {
// Cleans the points first (blank points dropped, points within 0.01 in x and y merged), then grids the cleaned copy.
KV_EXPORT void Interp_2D_3D_no_grad_remove(int n, float* x, float* y, float* z, float* v, int method, OutputGrid* grid,
                                           float* zLevel, float* out, int* status, HWND window);

// Drops every point with a blank coordinate or value and merges points within 0.01 of each other in x and y into
// one point carrying the mean of their values. values and valuesOut are n pointers to nv floats (1 <= nv <= 4).
// Returns 1 when points were written (their number in outCount), -1 when nothing is left.
KV_EXPORT int RemoveDuplicateAndBadDataPoints(int n, float* x, float* y, float* z, float** values, int nv,
                                              int* outCount, float* xOut, float* yOut, float* zOut, float** valuesOut);
}
