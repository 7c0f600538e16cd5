#pragma once
// Local thin-plate spline gridding of one plane (method 4) and its error reports.
#include <vector>

namespace scatterfit {

constexpr int kPointsPerRegion = 10;

// Regions per axis for n points, at least 1.
int RegionCount(int n);
// The nr + 2 region boundaries along one axis: the extremes and quantiles of the n coordinates c.
void RegionBounds(const float* c, int n, int nr, float* bounds);
// Solves with an LU factorisation (row-major, m x m, row swaps in piv) in place of b.
void Solve(const std::vector<float>& lu, int m, const std::vector<int>& piv, float* b);

// Fits the local splines to (x, y, f) and writes node (i, j) of the axes xg (nx) and yg (ny) to plane[j * nx + i].
// intWork and realWork are the work sizes the caller grants. Returns 0, 1 (a singular local system or a region of
// zero width) or 4 (work too small); the plane is not written on an error.
int LOTPS(int n, const float* x, const float* y, const float* f, int nx, const float* xg, int ny, const float* yg,
          int intWork, int realWork, float* plane);

// Fatal error report to the standard error stream, counted per distinct message for the process.
void XERROR(const char* message, int number, int level);

// Method 4 for one plane (data rotated and centred): 0, or the error code of LOTPS (-1 when work space was missing).
int LotpsPlane(const float* u, const float* v, const float* z, const float* values, const float* gradients, int n,
               const float* uNodes, const float* vNodes, float level, float* plane, int nU, int nV);

}  // namespace scatterfit
