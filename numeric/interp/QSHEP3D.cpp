// Modified quadratic Shepard interpolant: cell grid, nearest-node search, the local least-squares fits and the
// evaluation at a point.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "inter3d.h"
#include "qshep.h"

namespace scatterfit {

namespace {

// Interpolates scattered 3-D values as a distance-weighted mean of quadratics, one centred on each
// node. QshepFitTerms has to run first: it bins the nodes with QshepCells, draws each node's
// neighbours from QshepNearest, rotates their weighted equations into a triangular factor and
// solves for nine coefficients. QshepValue then reads the same node arrays, cell lists, radii,
// coefficients and rMax, which must still belong together. The sign of a nextNode entry is shared
// state: negative marks a node as taken, so links are followed through std::abs. Node numbers are
// 1-based, and 0 means none.
constexpr int kMaxNeighbours = 40;
constexpr float kTieTolerance = 1.0e-5f;  // relative difference of squared distances taken as a tie
// Limit for the smallest diagonal of the factor times the fit radius. Row weights are one over a
// length, so this product does not depend on the unit of length.
constexpr float kConditionTolerance = 0.01f;
constexpr float kDamping = 1.0f;  // weight of the stabilising equations
constexpr float kEnlarge = 1.1f;  // squared radius beyond the last neighbour when none is left

// trunc(t) + 1 for a cell index, limited to 0..nc + 1 so that no conversion overflows (NaN gives 0).
int TruncPlusOne(float t, int nc)
{
    if (!(t > -1.0f)) return 0;
    if (t >= float(nc)) return nc + 1;
    // The cast drops the fraction towards zero, so t between -1 and 0 also lands in cell 1: -0.5
    // gives 1 and 2.7 gives 3.
    return int(t) + 1;
}

// Cell index range on one axis that can hold points within r of the relative coordinate rel (may be empty).
void AxisRange(float rel, float r, float size, int nc, int& lo, int& hi)
{
    // A sphere outside the grid gives lo > hi: with 10 cells of size 1, rel = 12 and r = 1.5 give
    // lo = 11 and hi = 10.
    lo = std::max(1, TruncPlusOne((rel - r) / size, nc));
    hi = std::min(nc, TruncPlusOne((rel + r) / size, nc));
}

int CellOf(float rel, float size, int nc)
{
    // A node on the upper face has rel / size = nc, which would be cell nc + 1; the clamp puts it
    // in the last cell. Points outside the grid get the nearest border cell.
    return std::clamp(TruncPlusOne(rel / size, nc), 1, nc);
}

std::size_t CellIndex(int i, int j, int k, int nc)
{
    const std::size_t n = std::size_t(nc);
    return std::size_t(i - 1) + std::size_t(j - 1) * n + std::size_t(k - 1) * n * n;
}

float DistSq(float ax, float ay, float az, float bx, float by, float bz)
{
    const float dx = ax - bx, dy = ay - by, dz = az - bz;
    return dx * dx + dy * dy + dz * dz;
}

bool IsTie(float dSq, float old)
{
    // dSq must not be zero. With old = 0 the ratio is 1, so the first neighbour is not a tie;
    // 1.000005 after 1 is one.
    return (dSq - old) / dSq < kTieTolerance;
}

// The 10 x 10 work matrix: column c (1..10) holds one equation, element r (1..10) of it at B(r, c).
struct Work {
    float b[10][10];
    float& operator()(int r, int c) { return b[c - 1][r - 1]; }
    float* Column(int c, int fromRow) { return &b[c - 1][fromRow - 1]; }
};

// Rotates column c of B into columns from..c - 1 (elements up to last).
void RotateIn(Work& B, int c, int from, int last)
{
    // Each step clears element j of column c against diagonal j, so the elements of column c
    // before `from` must already be zero in effect.
    for (int j = from; j < c; ++j) {
        float cs, sn;
        QshepGivens(B(j, j), B(j, c), cs, sn);
        QshepApplyRotation(last - j, cs, sn, B.Column(j, j + 1), B.Column(c, j + 1));
    }
}

// Absolute values are needed because QshepGivens can leave a negative diagonal.
float SmallestDiagonal(Work& B, int m)
{
    float d = std::fabs(B(1, 1));
    for (int i = 2; i <= m; ++i) d = std::min(d, std::fabs(B(i, i)));
    return d;
}

}  // namespace

// Builds one linked list of nodes per cell over the bounding box. cellHead needs room for nCells
// cubed entries and nextNode for n. Returns 1 for unusable counts and 2 when the box is flat along
// an axis.
int QshepCells(int n, const float* x, const float* y, const float* z, int nCells, int* cellHead, int* nextNode,
               float* gridOrigin, float* cellSize)
{
    if (n < 2 || nCells < 1) return 1;
    float lo[3] = {x[0], y[0], z[0]}, hi[3] = {x[0], y[0], z[0]};
    for (int l = 1; l < n; ++l) {
        const float p[3] = {x[l], y[l], z[l]};
        for (int a = 0; a < 3; ++a) {
            if (p[a] < lo[a]) lo[a] = p[a];
            if (p[a] > hi[a]) hi[a] = p[a];
        }
    }
    for (int a = 0; a < 3; ++a) {
        gridOrigin[a] = lo[a];
        cellSize[a] = (hi[a] - lo[a]) / float(nCells);
    }
    if (cellSize[0] == 0.0f || cellSize[1] == 0.0f || cellSize[2] == 0.0f) return 2;
    const std::size_t cells = std::size_t(nCells) * std::size_t(nCells) * std::size_t(nCells);
    std::fill(cellHead, cellHead + cells, 0);
    // Nodes are pushed at the front from n down to 1, so each list runs in ascending node number.
    for (int l = n; l >= 1; --l) {
        const std::size_t c = CellIndex(CellOf(x[l - 1] - lo[0], cellSize[0], nCells),
                                        CellOf(y[l - 1] - lo[1], cellSize[1], nCells),
                                        CellOf(z[l - 1] - lo[2], cellSize[2], nCells), nCells);
        // The last node of a list links to itself instead of to 0, because a zero link could not
        // carry the minus sign that marks a node.
        nextNode[l - 1] = cellHead[c] != 0 ? cellHead[c] : l;
        cellHead[c] = l;
    }
    return 0;
}

// Finds the closest unmarked node and marks it, so repeated calls for one point deliver neighbours
// in order of distance. When none is left, node and distSq are both 0.
void QshepNearest(float px, float py, float pz, const float* x, const float* y, const float* z, int nCells,
                  const int* cellHead, int* nextNode, const float* gridOrigin, const float* cellSize, int& node,
                  float& distSq)
{
    node = 0;
    distSq = 0.0f;
    if (nCells < 1 || !(cellSize[0] > 0.0f) || !(cellSize[1] > 0.0f) || !(cellSize[2] > 0.0f)) return;
    const float rel[3] = {px - gridOrigin[0], py - gridOrigin[1], pz - gridOrigin[2]};
    int c0[3], lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        c0[a] = CellOf(rel[a], cellSize[a], nCells);
        lo[a] = 1, hi[a] = nCells;
    }
    int best = 0;
    float bestSq = 0.0f;
    // Searches cubic shells of cells outwards from the cell of the point. Until a node is found,
    // lo..hi is the whole grid, so an exhausted search also ends.
    for (int L = 0;; ++L) {
        for (int k = c0[2] - L; k <= c0[2] + L; ++k) {
            if (k < lo[2] || k > hi[2]) continue;
            for (int j = c0[1] - L; j <= c0[1] + L; ++j) {
                if (j < lo[1] || j > hi[1]) continue;
                for (int i = c0[0] - L; i <= c0[0] + L; ++i) {
                    if (i < lo[0] || i > hi[0]) continue;
                    const bool onShell = k == c0[2] - L || k == c0[2] + L || j == c0[1] - L || j == c0[1] + L ||
                                         i == c0[0] - L || i == c0[0] + L;
                    // Inner cells of the cube were visited at a smaller L.
                    if (!onShell) continue;
                    int l = cellHead[CellIndex(i, j, k, nCells)];
                    while (l != 0) {
                        const int next = std::abs(nextNode[l - 1]);
                        if (nextNode[l - 1] > 0) {
                            const float d = DistSq(x[l - 1], y[l - 1], z[l - 1], px, py, pz);
                            if (best == 0) {
                                best = l, bestSq = d;
                                const float r = std::sqrt(d);
                                // A closer node can only lie within r of the point, so the first
                                // hit shrinks the search to the cells that this sphere touches.
                                for (int a = 0; a < 3; ++a) AxisRange(rel[a], r, cellSize[a], nCells, lo[a], hi[a]);
                            } else if (d < bestSq) {
                                best = l, bestSq = d;
                            }
                        }
                        l = next == l ? 0 : next;
                    }
                }
            }
        }
        bool covers = true;
        // Stopping at the first shell with a hit would be too early: a node in a farther shell may
        // be closer than one in a far corner of this shell.
        for (int a = 0; a < 3; ++a) covers = covers && c0[a] - L <= lo[a] && c0[a] + L >= hi[a];
        if (covers) break;
    }
    if (best == 0) return;
    node = best;
    distSq = bestSq;
    nextNode[best - 1] = -nextNode[best - 1];
}

// Builds one weighted equation of the quadratic centred on node k: nine scaled unknowns, then the
// right-hand side. The order of the terms must match the coefficients read in QshepValue.
void QshepRow(float xk, float yk, float zk, float fk, float xi, float yi, float zi, float fi, float meanDist,
              float meanDistSq, float radius, float* row)
{
    const float dx = xi - xk, dy = yi - yk, dz = zi - zk;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // At or beyond the radius the weight is zero, and at d = 0 it would divide by zero; both give
    // an equation without effect.
    if (d <= 0.0f || d >= radius) {
        std::fill(row, row + 10, 0.0f);
        return;
    }
    // Equals (radius - d) / (radius * d): radius 4 and d = 2 give 0.25.
    const float w = ((radius - d) / radius) / d;
    const float w1 = w / meanDist, w2 = w / meanDistSq;
    row[0] = dx * dx * w2;
    row[1] = dx * dy * w2;
    row[2] = dy * dy * w2;
    row[3] = dx * dz * w2;
    row[4] = dy * dz * w2;
    row[5] = dz * dz * w2;
    row[6] = dx * w1;
    row[7] = dy * w1;
    row[8] = dz * w1;
    row[9] = (fi - fk) * w;
}

// Computes the rotation that turns (a, b) into (r, 0), dividing by the larger of the two so that
// neither is squared directly. For a = 3, b = 4: q = 0.375, r = 5, s = 0.8, c = 0.6. On return a
// is r, but b holds an encoding of the rotation, not zero, so callers must not read it as a
// cleared element.
void QshepGivens(float& a, float& b, float& c, float& s)
{
    if (std::fabs(a) > std::fabs(b)) {
        const float h = a + a, q = b / h, r = std::sqrt(0.25f + q * q) * h;
        c = a / r;
        s = (c + c) * q;
        a = r;
        b = s;
    } else if (b != 0.0f) {
        const float h = b + b, q = a / h, r = std::sqrt(0.25f + q * q) * h;
        s = b / r;
        c = (s + s) * q;
        a = r;
        b = c != 0.0f ? 1.0f / c : 1.0f;
    } else {
        c = 1.0f;
        s = 0.0f;
    }
}

void QshepApplyRotation(int count, float c, float s, float* u, float* v)
{
    if (count <= 0 || (c == 1.0f && s == 0.0f)) return;
    for (int m = 0; m < count; ++m) {
        const float um = u[m], vm = v[m];
        u[m] = c * um + s * vm;
        v[m] = c * vm - s * um;
    }
}

// Shared fit for 9 unknowns, or for 6 when gradients are given; grad may be null only with 9. The
// coefficients come out as nine per node in both cases.
int QshepFitTerms(int unknowns, int n, const float* x, const float* y, const float* z, const float* f,
                  const float* grad, int nFit, int nWeight, int nCells, int* cellHead, int* nextNode, float* gridOrigin,
                  float* cellSize, float& rMax, float* radiusSq, float* coef)
{
    const int m = unknowns, last = unknowns + 1;  // last: the buffer column and the right-hand-side element
    // A node is not its own neighbour, hence n - 1. As nFit is at least 9, a fit needs at least 10
    // nodes.
    const int nMax = std::min(kMaxNeighbours, n - 1), nBoth = std::max(nFit, nWeight);
    if (nFit < 9 || nWeight < 1 || nMax < nBoth || nCells < 1) return kQshepBadParameters;
    if (QshepCells(n, x, y, z, nCells, cellHead, nextNode, gridOrigin, cellSize) != 0) return kQshepDegenerate;

    int neighbour[kMaxNeighbours + 1];  // 1-based
    Work B;
    float largestSq = 0.0f;
    for (int k = 1; k <= n; ++k) {
        ReportPercent(k, n, 100);
        const float xk = x[k - 1], yk = y[k - 1], zk = z[k - 1], fk = f[k - 1];
        const float* gk = grad ? grad + 3 * std::size_t(k - 1) : nullptr;
        // Marks node k itself, which would otherwise be found first at distance zero and be
        // reported as a duplicate.
        nextNode[k - 1] = -nextNode[k - 1];

        float dSq = 0.0f, sum = 0.0f, wSq = 0.0f, rFit = 0.0f, meanDistSq = 0.0f;
        int taken = 0, nEq = 0;
        // Takes the next nearest unmarked node as neighbour number taken + 1; false when none is left.
        auto takeNext = [&]() {
            ++taken;
            int node;
            QshepNearest(xk, yk, zk, x, y, z, nCells, cellHead, nextNode, gridOrigin, cellSize, node, dSq);
            neighbour[taken] = node;
            return dSq != 0.0f;
        };
        // Neighbours in order of distance until both radii are fixed (ties are taken together).
        bool allTaken = true;
        for (;;) {
            // Added before the next node is taken, so sum covers exactly the neighbours inside the
            // radius when the mean is formed.
            sum += dSq;
            if (taken == nMax) break;
            const float old = dSq;
            if (!takeNext()) return kQshepDuplicateNodes;
            if (IsTie(dSq, old)) continue;
            if (wSq == 0.0f && taken > nWeight) wSq = dSq;
            if (rFit == 0.0f && taken > nFit) {
                // The node just taken lies beyond the fit and only supplies its radius. With nFit
                // = 9 and neighbours 9 and 10 tied, neighbour 11 sets it and nEq becomes 10.
                nEq = taken - 1;
                rFit = std::sqrt(dSq);
                meanDistSq = sum / float(nEq);
            }
            if (taken > nBoth) {
                allTaken = false;
                break;
            }
        }
        // The neighbours ran out at nMax before both radii were fixed, so the last distance is
        // enlarged to keep that neighbour's weight above zero.
        if (allTaken) {
            if (wSq == 0.0f) wSq = kEnlarge * dSq;
            if (rFit == 0.0f) {
                nEq = nMax;
                rFit = std::sqrt(kEnlarge * dSq);
                meanDistSq = sum / float(nEq);
            }
        }
        radiusSq[k - 1] = wSq;
        if (wSq > largestSq) largestSq = wSq;
        const float meanDist = std::sqrt(meanDistSq);

        // Rows i + 1..nEq into the triangular factor; from equation `last` on, column `last` buffers new rows.
        int i = 0;
        auto addRows = [&]() {
            // i persists between calls, so an enlarged system only adds its new rows. Earlier rows
            // keep the weights of the old radius, and meanDist stays fixed because all rows must
            // share one scaling.
            while (i < nEq) {
                ++i;
                const int c = std::min(i, last);
                const int l = neighbour[i];
                float* col = B.Column(c, 1);
                if (m == 9)
                    QshepRow(xk, yk, zk, fk, x[l - 1], y[l - 1], z[l - 1], f[l - 1], meanDist, meanDistSq, rFit, col);
                else
                    QshepRowGrad(xk, yk, zk, fk, gk, x[l - 1], y[l - 1], z[l - 1], f[l - 1],
                                 grad + 3 * std::size_t(l - 1), meanDist, meanDistSq, rFit, col);
                // The first m rows become columns of the factor; later ones are rotated away in
                // the buffer column, which can then be reused.
                if (i > 1) RotateIn(B, c, 1, last);
            }
        };
        addRows();
        while (SmallestDiagonal(B, m) * rFit < kConditionTolerance) {
            if (nEq == nMax) {
                // Stabilise: damp every second-order coefficient towards zero.
                for (int r = 1; r <= 6; ++r) {
                    // Elements before r need no clearing because the rotation starts at r. Linear
                    // terms are not damped, so if they stay undetermined the fit still fails.
                    std::fill(B.Column(last, r), B.Column(last, 1) + last, 0.0f);
                    B(r, last) = kDamping;
                    RotateIn(B, last, r, last);
                }
                if (SmallestDiagonal(B, m) * rFit < kConditionTolerance) return kQshepDegenerate;
                break;
            }
            // Enlarge the system by one equation (more where the next distances tie) and a larger radius.
            for (;;) {
                const float old = dSq;
                ++nEq;
                if (nEq == nMax) {
                    rFit = std::sqrt(kEnlarge * dSq);
                    break;
                }
                // Neighbour nEq + 1 sets the new radius; it is searched for only when the earlier
                // search did not already take it.
                if (nEq == taken) {
                    if (!takeNext()) return kQshepDuplicateNodes;
                } else {
                    const int l = neighbour[nEq + 1];
                    dSq = DistSq(x[l - 1], y[l - 1], z[l - 1], xk, yk, zk);
                }
                if (IsTie(dSq, old)) continue;
                rFit = std::sqrt(dSq);
                break;
            }
            addRows();
        }

        // Back substitution, then undo the scaling of the unknowns.
        float a[9];
        // Column r holds row r of the factor, with its right-hand side in element `last`.
        for (int r = m; r >= 1; --r) {
            float t = B(last, r);
            for (int j = r + 1; j <= m; ++j) t -= B(j, r) * a[j - 1];
            a[r - 1] = t / B(r, r);
        }
        float* ck = coef + 9 * std::size_t(k - 1);
        // The rows used dx * dx / meanDistSq, so the solved value is the true coefficient times
        // meanDistSq.
        for (int r = 0; r < 6; ++r) ck[r] = a[r] / meanDistSq;
        for (int r = 6; r < 9; ++r) ck[r] = m == 9 ? a[r] / meanDist : gk[r - 6];

        nextNode[k - 1] = std::abs(nextNode[k - 1]);
        // Clears the marks so that the search for the next node sees every node again.
        for (int t = 1; t <= taken; ++t) nextNode[neighbour[t] - 1] = std::abs(nextNode[neighbour[t] - 1]);
    }
    // The largest weight radius bounds the cells that QshepValue has to scan.
    rMax = std::sqrt(largestSq);
    return kQshepOk;
}

int QshepFit(int n, const float* x, const float* y, const float* z, const float* f, int nFit, int nWeight, int nCells,
             int* cellHead, int* nextNode, float* gridOrigin, float* cellSize, float& rMax, float* radiusSq,
             float* coef)
{
    return QshepFitTerms(9, n, x, y, z, f, nullptr, nFit, nWeight, nCells, cellHead, nextNode, gridOrigin, cellSize,
                         rMax, radiusSq, coef);
}

// Returns 0 for unusable arguments and where no node's radius reaches the point, so 0 alone does
// not tell a missing value from a real one. It does not change the lists.
float QshepValue(float px, float py, float pz, int n, const float* x, const float* y, const float* z, const float* f,
                 int nCells, const int* cellHead, const int* nextNode, const float* gridOrigin, const float* cellSize,
                 float rMax, const float* radiusSq, const float* coef)
{
    if (n < 10 || nCells < 1 || !(cellSize[0] > 0.0f) || !(cellSize[1] > 0.0f) || !(cellSize[2] > 0.0f) || rMax < 0.0f)
        return 0.0f;
    const float rel[3] = {px - gridOrigin[0], py - gridOrigin[1], pz - gridOrigin[2]};
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        AxisRange(rel[a], rMax, cellSize[a], nCells, lo[a], hi[a]);
        if (hi[a] < lo[a]) return 0.0f;
    }
    float sw = 0.0f, swq = 0.0f;
    for (int k = lo[2]; k <= hi[2]; ++k)
        for (int j = lo[1]; j <= hi[1]; ++j)
            for (int i = lo[0]; i <= hi[0]; ++i) {
                int l = cellHead[CellIndex(i, j, k, nCells)];
                while (l != 0) {
                    const float dx = px - x[l - 1], dy = py - y[l - 1], dz = pz - z[l - 1];
                    const float dSq = dx * dx + dy * dy + dz * dz;
                    const float rSq = radiusSq[l - 1];
                    if (dSq < rSq) {
                        // At a node the weight would divide by zero; its own value is the exact
                        // result.
                        if (dSq == 0.0f) return f[l - 1];
                        // Expanded form of ((r - d) / (r * d)) squared: rSq = 4 and dSq = 1 give
                        // (4 + 1 - 4) / 4 = 0.25.
                        const float w = (rSq + dSq - 2.0f * std::sqrt(rSq * dSq)) / (rSq * dSq);
                        const float* a = coef + 9 * std::size_t(l - 1);
                        const float q = (a[0] * dx + a[1] * dy + a[3] * dz + a[6]) * dx +
                                        (a[2] * dy + a[4] * dz + a[7]) * dy + (a[5] * dz + a[8]) * dz + f[l - 1];
                        sw += w;
                        swq += w * q;
                    }
                    const int next = std::abs(nextNode[l - 1]);
                    l = next == l ? 0 : next;
                }
            }
    return sw == 0.0f ? 0.0f : swq / sw;
}

}  // namespace scatterfit
