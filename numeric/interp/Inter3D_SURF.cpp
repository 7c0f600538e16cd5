// Method 2 for one plane: the smooth surface fit through the plane's adjusted values.
#include <vector>

#include "inter3d.h"
#include "kv/numeric/status_channel.h"
#include "surf.h"

namespace scatterfit {

// Shifts each value to the plane along its z gradient, copies data and nodes into double arrays,
// lets SurfaceFit fill a double grid and narrows that to float. Any failure returns -1 with plane
// unwritten; fit errors other than lack of memory are also shown as text.
int SurfPlane(const float* u, const float* v, const float* z, const float* values, const float* gradients, int n,
              const float* uNodes, const float* vNodes, float level, float* plane, int nU, int nV)
{
    const std::size_t N = std::size_t(n), NU = std::size_t(nU > 0 ? nU : 0), NV = std::size_t(nV > 0 ? nV : 0);
    // All u values come first and all v values after them, so v starts at N; nodes is split
    // likewise at NU.
    auto pos = Allocate<double>(2 * N);
    auto val = Allocate<double>(N);
    auto nodes = Allocate<double>(NU + NV);
    auto grid = Allocate<double>(NU * NV);
    if (!pos || !val || !nodes || !grid) return -1;
    for (std::size_t i = 0; i < N; ++i) {
        val[i] = (level - z[i]) * gradients[3 * i + 2] + values[i];
        pos[i] = u[i];
        pos[N + i] = v[i];
    }
    for (std::size_t i = 0; i < NU; ++i) nodes[i] = uNodes[i];
    for (std::size_t j = 0; j < NV; ++j) nodes[NU + j] = vNodes[j];
    const int code = SurfaceFit(n, pos.get(), pos.get() + N, val.get(), nU, nV, nodes.get(), nodes.get() + NU,
                                grid.get(), 1, NU);
    if (code != kSurfaceOk) {
        if (code == kSurfaceNoMemory)
            AllocationError();
        else
            ShowText(SurfaceFitText(code));
        return -1;
    }
    for (std::size_t k = 0; k < NU * NV; ++k) plane[k] = float(grid[k]);
    return 0;
}

}  // namespace scatterfit
