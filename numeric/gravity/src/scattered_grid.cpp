#include "scattered_grid.h"

#include <algorithm>

namespace kvgrav {
namespace {

// The smooth bivariate interpolation of scattered data belongs to the scattered-data library, which does not
// offer it yet; until it does, every call is refused with a clear text and the grid keeps its blanks.
int AkimaSurface(int, const double*, const double*, const double*, int, int, const double*, const double*, double*)
{
    Say("Surface interpolation of scattered points is not available.");
    return -1;
}

}  // namespace

int GridScattered(int n, const double* x, const double* y, const double* z, int nx, int ny, const double* xg,
                  const double* yg, double* out)
{
    Say("Starting Grid Interpolation.");
    if (nx > 0 && ny > 0) std::fill(out, out + static_cast<std::size_t>(nx) * ny, kMissing);
    Say("Please wait...");
    return AkimaSurface(n, x, y, z, nx, ny, xg, yg, out);
}

}  // namespace kvgrav
