#pragma once
// ScatterFit's smooth surface through scattered points in double precision (the surface behind gridding method 2):
// locally a quintic polynomial on a Delaunay triangulation of the points, continuously differentiable, continued
// smoothly outside the points' convex hull.
#include "kv/export.h"

// Results of ScatterSurfaceFit, the refusals in the order in which they are checked.
enum ScatterSurfaceStatus : int {
    kSurfaceOk = 0,
    kSurfaceTooFewPoints = 1,  // fewer than four points
    kSurfaceDuplicatePoints = 2,  // two points at the same position
    kSurfaceCollinear = 3,  // all points on one line
    kSurfaceBadNodes = 4,  // no node along an axis, or node coordinates not strictly increasing
    kSurfaceNoMemory = 5,  // work space could not be had
};

extern "C" {
// Fits the surface to the n points (x, y, z) and evaluates it at the nodes of the axes xg (nx values) and yg (ny
// values): node (i, j) (from 0) goes to out[i * ny + j], y running fastest. Returns kSurfaceOk, or a refusal with
// out untouched.
KV_EXPORT int ScatterSurfaceFit(int n, const double* x, const double* y, const double* z, int nx, int ny,
                                const double* xg, const double* yg, double* out);

// A short text for a result of ScatterSurfaceFit (empty for kSurfaceOk).
KV_EXPORT const char* ScatterSurfaceFitText(int status);
}
