// Natural-neighbour gridding of one plane: the data at the plane's level, a window around data and grid cells,
// and the grid driver.
#include <algorithm>

#include "inter3d.h"
#include "tile4.h"

namespace scatterfit {

void Tile4Plane(const float* u, const float* v, const float* z, const float* values, const float* gradients, int mode,
                int n, const float* uNodes, const float* vNodes, float level, float* plane, int nU, int nV, int* status)
{
    // The cell size comes from the first two nodes along each axis.
    if (nU < 2 || nV < 2) {
        *status = tile4::kGridTooSmall;
        return;
    }
    const std::size_t N = std::size_t(n);
    auto PT = Allocate<float>(2 * N);
    auto VAL = Allocate<float>(N);
    if (!PT || !VAL) {
        *status = tile4::kAllocationFailed;
        return;
    }
    for (std::size_t i = 0; i < N; ++i) {
        VAL[i] = (level - z[i]) * gradients[3 * i + 2] + values[i];
        PT[2 * i] = u[i];
        PT[2 * i + 1] = v[i];
    }
    // The derivative grids of the loop are not wanted here: it leaves them unwritten.
    auto GRAD = Allocate<float>(2 * N);
    if (!GRAD) {
        *status = tile4::kAllocationFailed;
        return;
    }
    for (std::size_t i = 0; i < N; ++i) {
        GRAD[2 * i] = gradients[3 * i];
        GRAD[2 * i + 1] = gradients[3 * i + 1];
    }

    const float f = 1.01f;
    float XMIN = f * ArrayMin(u, n), YMIN = f * ArrayMin(v, n);
    float XMAX = f * ArrayMax(u, n), YMAX = f * ArrayMax(v, n);
    const float du = uNodes[1] - uNodes[0], dv = vNodes[1] - vNodes[0];
    const float GXMIN = uNodes[0] - du * 0.5f, GYMIN = vNodes[0] - dv * 0.5f;
    const float GXMAX = du * 0.5f + uNodes[nU - 1], GYMAX = dv * 0.5f + vNodes[nV - 1];
    if (GXMIN < XMIN) XMIN = GXMIN;
    if (GYMIN < YMIN) YMIN = GYMIN;
    if (XMAX < GXMAX) XMAX = GXMAX;
    if (GYMAX > YMAX) YMAX = GYMAX;

    *status = tile4::Tile4Grid(PT.get(), VAL.get(), n, GRAD.get(), mode, XMIN, XMAX, YMIN, YMAX, GXMIN, GXMAX, GYMIN,
                               GYMAX, nU, nV, plane, nullptr, nullptr, tile4::WorkerThreads());
}

}  // namespace scatterfit
