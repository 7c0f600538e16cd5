#pragma once
#include "common.h"

namespace kvgrav {
// Grids scattered points (x, y, z) onto the nodes of the axes xg (nx) and yg (ny) by a smooth, locally quintic
// surface (Akima's method); node (i, j) goes to out[i * ny + j] (y fastest). The grid is set to 1e30 first and
// stays so when the interpolation is refused. Returns 1, or -1 with its reason sent through the channel.
int GridScattered(int n, const double* x, const double* y, const double* z, int nx, int ny, const double* xg,
                  const double* yg, double* out);
}  // namespace kvgrav
