#pragma once
// Minimum-curvature gridding: the core (coarse-to-fine Gauss-Seidel relaxation of the biharmonic equation with
// free edges and off-node data constraints) and the per-plane driver of the front end.
#include <cstddef>
#include <vector>

namespace scatterfit {

// Results of minc_grid and minc_plane besides 0 (done).
enum : int {
    kMincAllocationFailed = 11,  // work arrays could not be had ("ALLOCATION ERROR" was sent)
    kMincGridTooSmall = 13,  // fewer than 3K + 1 nodes along an axis, or a cell size that is zero or not finite
};

// Grids n points (3 x n floats: x, y, value) onto the nx x ny surface Z (x fastest) with the tie grid T as work.
// XMAX and YMAX are replaced by the last node of the active grid, K (the first step, 4 or 1) ends as 1. A first
// step node with no data within R widens its search radius by doubling until it finds data. iterations receives
// the sweeps of the last relaxation. The start surface is computed on `threads` threads (the same values as one).
int minc_grid(const float* points, int n, int nx, int ny, float* Z, int* T, float R, float XMIN, float& XMAX,
              float YMIN, float& YMAX, int& K, float DX, float DY, int& status, float tolerance, int& iterations,
              int maxIterations, int threads);

// One plane of method 5: data rotated and centred, values carried to the plane along the vertical gradient.
// Returns 0, or one of the codes above (the plane is then unwritten).
int minc_plane(const float* x, const float* y, const float* z, const float* v, const float* gradients, int n,
               const float* xNodes, const float* yNodes, float zPlane, float* plane, int nx, int ny, float* tolerance,
               int* iterations, const int* maxIterations);

// Where the time of the last minc_grid call went (for the benchmarks): the start surface, the sweeps, the node
// updates the sweeps made, the step of each relaxation in the order run, and the search radius of the start surface.
struct MincTimings {
    double startSeconds = 0.0;
    double binSeconds = 0.0;  // binning the points and building the start surface's index
    double sweepSeconds = 0.0;
    long long nodeUpdates = 0;
    int sweeps = 0;
    std::vector<int> relaxationSteps;
    float radius = 0.0f;
    long long startTests = 0;  // point-to-node distance tests of the start surface
    double startCpuSeconds = 0.0;  // processor time of the start surface, all its threads
};
MincTimings LastMincTimings();
// The start value of the first stage at any positions, the points binned as minc_grid bins them (the arguments
// as there). found: 2 an exact hit, 1 the weighted mean of the data within R, 0 none within R (the value then
// comes from the widened search). Returns 0 or one of the codes above.
int MincStartValues(const float* points, int n, int nx, int ny, float R, float XMIN, float XMAX, float YMIN, float YMAX,
                    int K, float DX, float DY, const float* xn, const float* yn, int count, float* values, int* found);
// The start surface evaluates eight points per instruction where the processor allows; false evaluates the same
// eight lanes one at a time (the same values, bit for bit).
void MincVectorSearch(bool on);
// The start surface's eight-lane arithmetic alone, on `points` points in cache that each lie within R of each of
// `nodes` (at most 8) nodes of a row: distance tests per second of the calling thread's processor time, over at
// least `seconds` of it (for the benchmarks). 0 where the processor has no eight-lane path.
double MincStartKernelRate(int points, int nodes, double seconds);

}  // namespace scatterfit
