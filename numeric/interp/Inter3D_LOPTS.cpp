// Method 4 for one plane: local thin-plate splines through the plane's adjusted values.
#include <algorithm>
#include <new>

#include "inter3d.h"
#include "lotps.h"

namespace scatterfit {

// Moves each value to the plane along its z gradient and passes the points to LOTPS, returning its
// code, or -1 when memory runs out.
int LotpsPlane(const float* u, const float* v, const float* z, const float* values, const float* gradients, int n,
               const float* uNodes, const float* vNodes, float level, float* plane, int nU, int nV)
{
    auto f = Allocate<float>(std::size_t(n));
    if (!f) return -1;
    for (int i = 0; i < n; ++i) f[i] = (level - z[i]) * gradients[3 * std::size_t(i) + 2] + values[i];
    // Formed in 64 bits because 100 * n passes the int range from n = 21474837; the call caps both
    // sizes.
    const long long intWork = 100LL * n, realWork = 12000LL + 100LL * n;
    try {
        return LOTPS(n, u, v, f.get(), nU, uNodes, nV, vNodes, int(std::min(intWork, 2147483647LL)),
                     int(std::min(realWork, 2147483647LL)), plane);
    } catch (const std::bad_alloc&) {
        AllocationError();
        return -1;
    }
}

}  // namespace scatterfit
