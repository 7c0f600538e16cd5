// Gridding of scattered points by Akima's locally quintic surface (Akima, H., 1978, "A method of bivariate
// interpolation and smooth surface fitting for irregularly distributed data points", ACM Transactions on
// Mathematical Software 4, 148-159), through ScatterFit's surface fit.
#include "scattered_grid.h"

#include <algorithm>

#include "kv/interp/surface_fit.h"

namespace kvgrav {
namespace {

// The smooth bivariate interpolation of scattered data (Akima's method) of the scattered-data library: node
// (i, j) goes to out[i * ny + j]; a refusal is reported with its reason and leaves the grid as it was.
int AkimaSurface(int n, const double* x, const double* y, const double* z, int nx, int ny, const double* xg,
                 const double* yg, double* out)
{
    const int status = ScatterSurfaceFit(n, x, y, z, nx, ny, xg, yg, out);
    if (status == kSurfaceOk) return 1;
    Say(ScatterSurfaceFitText(status));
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
