#pragma once
// Smooth surface through scattered points (Akima's method): a Delaunay triangulation, first and second partial
// derivatives estimated at every point from its nearest neighbours, one C1 quintic per triangle, and a smooth
// continuation outside the convex hull. Everything in double precision.
#include <cstddef>

#include "kv/interp/surface_fit.h"

namespace scatterfit {

// Fits the surface to (x, y, z) (n points) and writes its value at node (xg[i], yg[j]) to
// out[i * strideX + j * strideY]. Returns kSurfaceOk or one of the refusals of "kv/interp/surface_fit.h", checked in
// that order; nothing is written on a refusal.
int SurfaceFit(int n, const double* x, const double* y, const double* z, int nx, int ny, const double* xg,
               const double* yg, double* out, std::size_t strideX, std::size_t strideY);

// The text that reports a refusal of SurfaceFit.
const char* SurfaceFitText(int code);

}  // namespace scatterfit
