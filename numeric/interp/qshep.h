#pragma once
// Modified quadratic Shepard interpolation of trivariate scattered data (method 3): a local quadratic nodal function
// per data node, fitted by weighted least squares to the nearby nodes, blended with inverse-distance weights inside
// each node's radius of influence. A uniform grid of nCells^3 cells over the nodes' bounding box serves the searches.
//
// Everything is single precision. Nodes are numbered 1..n (0 = no node); the arrays themselves are ordinary C arrays,
// node l at index l - 1. cellHead holds nCells^3 node numbers, cell (i, j, k) (each 1..nCells, i fastest) at
// (i - 1) + (j - 1) nCells + (k - 1) nCells^2; nextNode links the nodes of a cell in increasing order, the last one
// pointing to itself (a negative entry marks a node as taken while a fit runs). coef holds nine coefficients per node:
// Q_k(p) = f_k + a1 dx^2 + a2 dx dy + a3 dy^2 + a4 dx dz + a5 dy dz + a6 dz^2 + a7 dx + a8 dy + a9 dz, d = p - p_k.

namespace scatterfit {

// Results of a fit and of the grid drivers.
enum QshepStatus : int {
    kQshepOk = 0,
    kQshepBadParameters = 1,  // nFit < 9, nWeight < 1, max(nFit, nWeight) > min(40, n - 1), or nCells < 1
    kQshepDuplicateNodes = 2,  // two nodes coincide, or no node was left to enlarge a system
    kQshepDegenerate = 3,  // zero extent along an axis, or a local system stayed ill-conditioned
    kQshepNoMemory = 4,  // the drivers could not allocate their work arrays
};

// The cell grid over the n nodes. Returns 0, 1 (n < 2 or nCells < 1) or 2 (a cell size of zero; gridOrigin and
// cellSize are written all the same).
int QshepCells(int n, const float* x, const float* y, const float* z, int nCells, int* cellHead, int* nextNode,
               float* gridOrigin, float* cellSize);

// The unmarked node nearest to p (node 0 and distSq 0 when there is none); marks the node it returns.
void QshepNearest(float px, float py, float pz, const float* x, const float* y, const float* z, int nCells,
                  const int* cellHead, int* nextNode, const float* gridOrigin, const float* cellSize, int& node,
                  float& distSq);

// One weighted equation (10 floats) of node i in the local system of node k, zero beyond radius.
void QshepRow(float xk, float yk, float zk, float fk, float xi, float yi, float zi, float fi, float meanDist,
              float meanDistSq, float radius, float* row);
// The same for the fit with given gradients: six second-order terms and the right-hand side (element 7), which is the
// weighted misfit of the node's linear part, f_i - f_k - g_k . (p_i - p_k).
void QshepRowGrad(float xk, float yk, float zk, float fk, const float* gradK, float xi, float yi, float zi, float fi,
                  const float* gradI, float meanDist, float meanDistSq, float radius, float* row);

// A plane rotation that zeroes b against a (a receives the norm), and its application to (u, v), count elements.
void QshepGivens(float& a, float& b, float& c, float& s);
void QshepApplyRotation(int count, float c, float s, float* u, float* v);

// Fits the interpolant: the cell grid, radiusSq (n), rMax and coef (9 x n). Returns a QshepStatus (0 to 3).
int QshepFit(int n, const float* x, const float* y, const float* z, const float* f, int nFit, int nWeight, int nCells,
             int* cellHead, int* nextNode, float* gridOrigin, float* cellSize, float& rMax, float* radiusSq,
             float* coef);
// The same with a gradient at every node (grad: 3 x n, the components of node k together): the second-order terms
// are fitted, the linear ones are the gradient.
int QshepFitGrad(int n, const float* x, const float* y, const float* z, const float* f, const float* grad, int nFit,
                 int nWeight, int nCells, int* cellHead, int* nextNode, float* gridOrigin, float* cellSize, float& rMax,
                 float* radiusSq, float* coef);

// The fit behind both: unknowns is 9 (row: QshepRow) or 6 (row: QshepRowGrad, linear terms from grad).
int QshepFitTerms(int unknowns, int n, const float* x, const float* y, const float* z, const float* f,
                  const float* grad, int nFit, int nWeight, int nCells, int* cellHead, int* nextNode, float* gridOrigin,
                  float* cellSize, float& rMax, float* radiusSq, float* coef);

// The interpolant at p; 0 for arguments out of range and for points inside no radius of influence.
float QshepValue(float px, float py, float pz, int n, const float* x, const float* y, const float* z, const float* f,
                 int nCells, const int* cellHead, const int* nextNode, const float* gridOrigin, const float* cellSize,
                 float rMax, const float* radiusSq, const float* coef);

// Cells per axis the grid drivers use for n nodes: the nearest integer to (n div 3)^(1/3).
int QshepCellCount(int n);

// Grid drivers: one fit to the n nodes, then the interpolant at every node of the nU x nV x nPlanes grid (U fastest,
// then V, then the plane). status receives the fit's QshepStatus, or kQshepNoMemory; out is written only on success.
void QshepGrid(const float* x, const float* y, const float* z, const float* f, int n, const float* uNodes,
               const float* vNodes, const float* wNodes, float* out, int nU, int nV, int nPlanes, int* status, int nFit,
               int nWeight);
void QshepGridGrad(const float* x, const float* y, const float* z, const float* f, const float* grad, int n,
                   const float* uNodes, const float* vNodes, const float* wNodes, float* out, int nU, int nV,
                   int nPlanes, int* status, int nFit, int nWeight);

}  // namespace scatterfit
