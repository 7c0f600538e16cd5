// Method 3 on a grid of nodes: one modified quadratic Shepard fit to all data nodes, evaluated at every grid node of
// every plane.
#include <cmath>

#include "inter3d.h"
#include "qshep.h"

namespace scatterfit {

// Fits one quadratic Shepard interpolant to the data and evaluates it at each node of a stack of
// planes. Both grid entries go through Drive, which sizes the search cells, allocates the work
// arrays, fits once and then reads the same cells, radii and coefficients for every node. Callers
// must check the status before they read out, which stays unwritten unless the fit reports
// kQshepOk.
int QshepCellCount(int n)
{
    // The integer division comes first: n = 100 gives 33, whose cube root 3.21 rounds to 3 cells
    // per axis. With n below 3 the count is 0.
    const float q = float(n / 3);
    return int(std::lround(std::pow(q, 0.33333334f)));
}

namespace {

void Drive(const float* x, const float* y, const float* z, const float* f, const float* grad, int n,
           const float* uNodes, const float* vNodes, const float* wNodes, float* out, int nU, int nV, int nPlanes,
           int* status, int nFit, int nWeight)
{
    const int nCells = QshepCellCount(n);
    const std::size_t N = std::size_t(n > 0 ? n : 0);
    const std::size_t nc = std::size_t(nCells > 0 ? nCells : 0);
    // Each allocation is tried only when the one before it succeeded, so testing the last pointer
    // covers all four.
    auto nextNode = Allocate<int>(N);
    auto cellHead = nextNode ? Allocate<int>(nc * nc * nc) : nullptr;
    auto coef = cellHead ? Allocate<float>(9 * N) : nullptr;
    auto radiusSq = coef ? Allocate<float>(N) : nullptr;
    if (!radiusSq) {
        *status = kQshepNoMemory;
        return;
    }
    float gridOrigin[3], cellSize[3], rMax = 0.0f;
    *status = grad ? QshepFitGrad(n, x, y, z, f, grad, nFit, nWeight, nCells, cellHead.get(), nextNode.get(),
                                  gridOrigin, cellSize, rMax, radiusSq.get(), coef.get())
                   : QshepFit(n, x, y, z, f, nFit, nWeight, nCells, cellHead.get(), nextNode.get(), gridOrigin,
                              cellSize, rMax, radiusSq.get(), coef.get());
    if (*status != kQshepOk) return;
    const std::size_t NU = std::size_t(nU > 0 ? nU : 0), NV = std::size_t(nV > 0 ? nV : 0);
    // u runs fastest, then v, then the plane: with nU = 10 and nV = 5, node (2, 3) of plane 1 goes
    // to 2 + 30 + 50 = 82.
    for (int k = 0; k < nPlanes; ++k)
        for (std::size_t j = 0; j < NV; ++j)
            for (std::size_t i = 0; i < NU; ++i)
                out[i + j * NU + std::size_t(k) * NU * NV] = QshepValue(uNodes[i], vNodes[j], wNodes[k], n, x, y, z, f,
                                                                        nCells, cellHead.get(), nextNode.get(),
                                                                        gridOrigin, cellSize, rMax, radiusSq.get(),
                                                                        coef.get());
}

}  // namespace

void QshepGrid(const float* x, const float* y, const float* z, const float* f, int n, const float* uNodes,
               const float* vNodes, const float* wNodes, float* out, int nU, int nV, int nPlanes, int* status, int nFit,
               int nWeight)
{
    // The null gradient makes Drive choose QshepFit instead of QshepFitGrad.
    Drive(x, y, z, f, nullptr, n, uNodes, vNodes, wNodes, out, nU, nV, nPlanes, status, nFit, nWeight);
}

void QshepGridGrad(const float* x, const float* y, const float* z, const float* f, const float* grad, int n,
                   const float* uNodes, const float* vNodes, const float* wNodes, float* out, int nU, int nV,
                   int nPlanes, int* status, int nFit, int nWeight)
{
    Drive(x, y, z, f, grad, n, uNodes, vNodes, wNodes, out, nU, nV, nPlanes, status, nFit, nWeight);
}

}  // namespace scatterfit
