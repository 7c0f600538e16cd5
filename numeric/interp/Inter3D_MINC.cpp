// Minimum-curvature gridding of one plane: the point values at the plane, the grid geometry, the search radius,
// the default tolerance and the first step, then the coarse-to-fine relaxation.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "inter3d.h"
#include "minc.h"
#include "tile4.h"

namespace scatterfit {

int minc_plane(const float* x, const float* y, const float* z, const float* v, const float* gradients, int n,
               const float* xNodes, const float* yNodes, float zPlane, float* plane, int nx, int ny, float* tolerance,
               int* iterations, const int* maxIterations)
{
    // The equations need four nodes along each axis and a cell size that is not zero.
    if (nx < 4 || ny < 4) return kMincGridTooSmall;
    const float XMIN = xNodes[0], YMIN = yNodes[0];
    float XMAX = xNodes[nx - 1], YMAX = yNodes[ny - 1];
    const float DX = (XMAX - XMIN) / float(nx - 1);
    const float DY = (YMAX - YMIN) / float(ny - 1);
    if (!(DX > 0.0f) || !(DY > 0.0f) || !std::isfinite(DX) || !std::isfinite(DY)) return kMincGridTooSmall;

    std::vector<float> points;
    std::unique_ptr<float[]> Z;
    std::unique_ptr<int[]> T;
    try {
        points.resize(3 * std::size_t(n));
    } catch (const std::bad_alloc&) {
        AllocationError();
        return kMincAllocationFailed;
    }
    for (int k = 0; k < n; ++k) {
        points[3 * std::size_t(k)] = x[k];
        points[3 * std::size_t(k) + 1] = y[k];
        points[3 * std::size_t(k) + 2] = v[k] + (zPlane - z[k]) * gradients[3 * std::size_t(k) + 2];
    }

    float R = (XMAX - XMIN) / 2.0f;
    if (YMAX - YMIN > R) R = (YMAX - YMIN) / 2.0f;
    if (*tolerance == 0.0f) *tolerance = 0.0001f;
    int K = (nx >= 18 && ny >= 18 && (nx - 1) % 4 == 0 && (ny - 1) % 4 == 0) ? 4 : 1;

    const std::size_t nodes = std::size_t(nx) * std::size_t(ny);
    Z = Allocate<float>(nodes);
    if (!Z) return kMincAllocationFailed;
    T = Allocate<int>(nodes);
    if (!T) return kMincAllocationFailed;
    std::fill(Z.get(), Z.get() + nodes, 0.0f);
    std::fill(T.get(), T.get() + nodes, 0);
    int status = 0;
    const int st = minc_grid(points.data(), n, nx, ny, Z.get(), T.get(), R, XMIN, XMAX, YMIN, YMAX, K, DX, DY, status,
                             *tolerance, *iterations, *maxIterations, tile4::WorkerThreads());
    if (st != 0) return st;
    for (std::size_t k = 0; k < nodes; ++k) plane[k] = Z[k];
    return 0;
}

}  // namespace scatterfit
