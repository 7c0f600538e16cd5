// Modified quadratic Shepard interpolant with a given gradient at every node: only the second-order terms of the
// nodal functions are fitted.
#include <algorithm>
#include <cmath>

#include "qshep.h"

namespace scatterfit {

// Forms the equation for six second-order unknowns by taking the known linear part out of the
// value difference. QshepFitGrad hands the work to QshepFitTerms, which calls this row builder for
// each neighbour and copies the node's gradient into the last three coefficients.
void QshepRowGrad(float xk, float yk, float zk, float fk, const float* gradK, float xi, float yi, float zi, float fi,
                  const float* /*gradI*/, float meanDist, float meanDistSq, float radius, float* row)
{
    const float dx = xi - xk, dy = yi - yk, dz = zi - zk;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d <= 0.0f || d >= radius) {
        std::fill(row, row + 10, 0.0f);
        return;
    }
    float full[10];
    QshepRow(xk, yk, zk, fk, xi, yi, zi, fi, meanDist, meanDistSq, radius, full);
    std::copy(full, full + 6, row);
    const float w = ((radius - d) / radius) / d;
    const float linear = gradK[0] * dx + gradK[1] * dy + gradK[2] * dz;
    // The right-hand side moves to element 7, straight after six unknowns. A difference of 5 with
    // a linear part of 4 leaves 1.
    row[6] = (fi - fk - linear) * w;
}

int QshepFitGrad(int n, const float* x, const float* y, const float* z, const float* f, const float* grad, int nFit,
                 int nWeight, int nCells, int* cellHead, int* nextNode, float* gridOrigin, float* cellSize, float& rMax,
                 float* radiusSq, float* coef)
{
    return QshepFitTerms(6, n, x, y, z, f, grad, nFit, nWeight, nCells, cellHead, nextNode, gridOrigin, cellSize, rMax,
                         radiusSq, coef);
}

}  // namespace scatterfit
