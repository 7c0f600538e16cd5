// The gridding entry points and their common front end: rotation into the grid frame, node coordinates,
// centring on the data means, dispatch to the chosen method plane by plane, and the copy into the caller's array.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "inter3d.h"
#include "kv/numeric/constants.h"
#include "kv/numeric/status_channel.h"
#include "lotps.h"
#include "minc.h"
#include "qshep.h"

namespace scatterfit {

namespace {
// Dispatch codes of the methods (what the front end calls for each method code).
enum Dispatch : int {
    // Also the start value of a Choice: until a valid method has been selected nothing is
    // computed, and the caller's output stays as it was.
    kNone = 0,
    kShepard = 1,  // method 3, all planes in one call
    kShepardGrad = 2,  // method 3 with gradients
    // From here to kMinCurv the codes must stay consecutive, because Inter3D_Planes recognises the
    // plane-by-plane methods by that range.
    kSurface = 3,  // method 2
    kTile4 = 4,  // method 1
    kThinPlate = 5,  // method 4
    kMinCurv = 6,  // method 5
};

// Each front-end routine (with and without gradients) keeps its last valid choice for the life of the process.
struct Choice {
    std::atomic<int> dispatch{kNone};
    // Set only when natural neighbour is selected, and only Tile4Plane is given it; for the other
    // methods an older value here has no effect.
    std::atomic<int> gradientMode{0};
};
// Kept apart, so that a method chosen without gradients never becomes the fallback of the routine
// with gradients, or the reverse.
Choice g_plain, g_grad;

// The sweep limit that minimum curvature gets from the entry points that carry no controls.
constexpr int kDefaultMinCurvSweeps = 1000;

// Nodes a method does not fill keep this exact bit pattern (a quiet NaN with a payload no arithmetic produces), so
// that the front end hands the caller's own values back for them.
constexpr std::uint32_t kUnfilledBits = 0x7fc1ab5eu;
float Unfilled()
{
    float f;
    std::memcpy(&f, &kUnfilledBits, sizeof f);
    return f;
}
bool IsUnfilled(float f)
{
    // The bits are compared as an integer, because a NaN is unequal even to itself.
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b == kUnfilledBits;
}

void Select(Choice& c, int method, bool withGradients)
{
    switch (method) {
    case kNaturalNeighbour:
        c.dispatch = kTile4;
        c.gradientMode = withGradients ? 2 : 0;
        break;
    case kSurfaceFit: c.dispatch = kSurface; break;
    // Only this method has a code of its own for gradients. The plane methods get the gradient
    // array either way, filled with zeros when there are none.
    case kQuadraticShepard: c.dispatch = withGradients ? kShepardGrad : kShepard; break;
    case kThinPlateSplines: c.dispatch = kThinPlate; break;
    case kMinimumCurvature: c.dispatch = kMinCurv; break;
    default: break;  // the previous choice of this routine stands
    }
}

// Rotates the data into the grid frame, lays out the nodes, has the selected method fill a private
// result and copies the filled nodes to out. The early returns for memory or grid size leave out
// and status untouched.
void Front(bool withGradients, int n, float* x, float* y, float* z, float* v, const float* gx, const float* gy,
           const float* gz, int method, const OutputGrid* grid, const float* zLevel, float* out, int* status,
           float* tolerance, int* iterationsOut, int* maxIterations, HWND window)
{
    StatusInit(window, "");
    StatusText(" Initializing...");

    const std::size_t N = std::size_t(n);
    auto u = Allocate<float>(N);
    auto vv = Allocate<float>(N);
    auto grads = Allocate<float>(3 * N);
    // The data are centred on work copies, so the caller's arrays come back exactly as they went in.
    auto zc = Allocate<float>(N);
    auto valc = Allocate<float>(N);
    if (!u || !vv || !grads || !zc || !valc) return;

    const float uMin = grid->uMin, uMax = grid->uMax, vMin = grid->vMin, vMax = grid->vMax;
    const float xCenter = grid->xCenter, yCenter = grid->yCenter, angle = grid->angle;
    const int nU = grid->nU, nV = grid->nV;
    if (nU < 1 || nV < 1) return;

    RotateToGrid(n, x, y, angle, xCenter, yCenter, u.get(), vv.get());
    std::memcpy(zc.get(), z, N * sizeof(float));
    std::memcpy(valc.get(), v, N * sizeof(float));
    if (withGradients) {
        double c, s;
        DegreeCosSin(angle, c, s);
        const float C = float(c), S = float(s);
        for (std::size_t i = 0; i < N; ++i) {
            // A gradient is a direction, so it is turned like the points but without taking off
            // the centre; its z part stays. At 90 degrees a gradient of (0, 1) becomes (1, 0).
            grads[3 * i] = gy[i] * S + gx[i] * C;
            grads[3 * i + 1] = gy[i] * C - gx[i] * S;
            grads[3 * i + 2] = gz[i];
        }
    } else {
        std::fill(grads.get(), grads.get() + 3 * N, 0.0f);
    }

    const std::size_t nodes = std::size_t(nU) * std::size_t(nV);
    auto uNodes = Allocate<float>(std::size_t(nU));
    auto vNodes = Allocate<float>(std::size_t(nV));
    auto result = Allocate<float>(nodes);
    if (!uNodes || !vNodes || !result) return;
    NodeCoordinates(uNodes.get(), nU, uMin, uMax);
    NodeCoordinates(vNodes.get(), nV, vMin, vMax);
    // Marks every node first, so that afterwards it shows which ones the method has reached.
    std::fill(result.get(), result.get() + nodes, Unfilled());

    Choice& choice = withGradients ? g_grad : g_plain;
    Select(choice, method, withGradients);
    // A copy, since Inter3D_Planes shifts the levels in place while it works.
    float levels[1] = {*zLevel};
    const int stopped = Inter3D_Planes(choice.dispatch, u.get(), vv.get(), zc.get(), valc.get(), grads.get(),
                                       choice.gradientMode, n, uNodes.get(), vNodes.get(), levels, result.get(), nU, nV,
                                       1, status, tolerance, iterationsOut, maxIterations);
    // A stop code discards the whole result, including planes or nodes already computed; the code
    // itself has gone into status.
    if (stopped != 0) return;
    for (std::size_t k = 0; k < nodes; ++k)
        if (!IsUnfilled(result[k])) out[k] = result[k];
}
}  // namespace

// Quarter turns get exact values. Through a rounded pi the sine of 180 degrees would be tiny but
// not 0, and points on a grid axis would drift off it.
void DegreeCosSin(float angle, double& c, double& s)
{
    // Brings 450 to 90, for example. The sign is kept, so -90 is not among the exact cases and
    // takes the general branch.
    const double r = std::fmod(double(angle), 360.0);
    if (r == 0.0) {
        c = 1.0, s = 0.0;
    } else if (r == 90.0) {
        c = 0.0, s = 1.0;
    } else if (r == 180.0) {
        c = -1.0, s = 0.0;
    } else if (r == 270.0) {
        c = 0.0, s = -1.0;
    } else {
        const long double pi = kvnum::kPiLong;
        const long double a = static_cast<long double>(r) * pi / 180.0L;
        c = double(std::cos(a));
        s = double(std::sin(a));
    }
}

// Same turn as RotatePoints, but with exact quarter turns and double products. With an angle of 90
// and the centre (10, 20), the point (10, 25) has differences 0 and 5 and lands on u = 5, v = 0.
void RotateToGrid(int n, const float* x, const float* y, float angle, float xCenter, float yCenter, float* u, float* v)
{
    double C, S;
    DegreeCosSin(angle, C, S);
    for (int i = 0; i < n; ++i) {
        const float dx = x[i] - xCenter;
        const float dy = y[i] - yCenter;
        u[i] = float(double(dy) * S + double(dx) * C);
        v[i] = float(double(dy) * C - double(dx) * S);
    }
}

// Works in place: the coordinates, nodes, levels and values are centred on the data means for the
// computation and shifted back at the end. Rounding can leave small differences in them, so the
// caller passes copies. Returns 0 or the stop code of the driver that gave up.
int Inter3D_Planes(int dispatch, float* u, float* v, float* z, float* values, float* gradients, int gradientMode, int n,
                   float* uNodes, float* vNodes, float* levels, float* result, int nU, int nV, int planes, int* status,
                   float* tolerance, int* iterationsOut, int* maxIterations)
{
    const float mu = ArrayMean(u, n), mv = ArrayMean(v, n), mz = ArrayMean(z, n), mval = ArrayMean(values, n);
    ArrayShift(u, n, mu);
    // Nodes and levels move with the data means, not with their own, to keep their position
    // relative to the points.
    ArrayShift(uNodes, nU, mu);
    ArrayShift(v, n, mv);
    ArrayShift(vNodes, nV, mv);
    ArrayShift(z, n, mz);
    ArrayShift(levels, planes, mz);
    ArrayShift(values, n, mval);

    int stopped = 0;
    if (dispatch == kShepard || dispatch == kShepardGrad) {
        // Three-dimensional: one fit serves every plane; no START texts.
        const int nFit = std::min(39, n - 2);
        // The fit size is 39 from 41 points on and n - 2 below that, so 10 points give 8.
        if (dispatch == kShepard)
            QshepGrid(u, v, z, values, n, uNodes, vNodes, levels, result, nU, nV, planes, status, nFit, nFit);
        else
            QshepGridGrad(u, v, z, values, gradients, n, uNodes, vNodes, levels, result, nU, nV, planes, status, nFit,
                          nFit);
    }
    const std::size_t planeSize = std::size_t(nU) * std::size_t(nV);
    // Per-plane methods: one START text and one driver call per plane. Each method's driver has its own case; a
    // code whose driver is not part of the library computes nothing.
    const bool perPlane = dispatch >= kSurface && dispatch <= kMinCurv;
    // The first stop code ends the loop, and the planes after it stay unfilled.
    for (int p = 1; perPlane && p <= planes && stopped == 0; ++p) {
        char line[64];
        std::snprintf(line, sizeof line, " START %3d OUT OF %3d PLANE INTERPOLATIONS", p, planes);
        ShowText(line);
        // The planes follow one another in result: with 4 x 3 nodes, plane 2 starts at element 12.
        float* plane = result + std::size_t(p - 1) * planeSize;
        switch (dispatch) {
        case kSurface:
            stopped = SurfPlane(u, v, z, values, gradients, n, uNodes, vNodes, levels[p - 1], plane, nU, nV);
            break;
        case kThinPlate:
            stopped = LotpsPlane(u, v, z, values, gradients, n, uNodes, vNodes, levels[p - 1], plane, nU, nV);
            break;
        case kTile4:
            // This driver reports through status and gives no stop code, so the remaining planes
            // are still computed.
            Tile4Plane(u, v, z, values, gradients, gradientMode, n, uNodes, vNodes, levels[p - 1], plane, nU, nV,
                       status);
            break;
        case kMinCurv:
            stopped = minc_plane(u, v, z, values, gradients, n, uNodes, vNodes, levels[p - 1], plane, nU, nV, tolerance,
                                 iterationsOut, maxIterations);
            break;
        default: break;
        }
    }
    // Written only on a stop; otherwise whatever a driver put into status remains.
    if (stopped != 0) *status = stopped;

    // Reached after a stop as well, because no path returns earlier; the shifts are therefore
    // always undone.
    ArrayShift(u, n, -mu);
    ArrayShift(uNodes, nU, -mu);
    ArrayShift(v, n, -mv);
    ArrayShift(vNodes, nV, -mv);
    ArrayShift(z, n, -mz);
    ArrayShift(levels, planes, -mz);
    ArrayShift(values, n, -mval);
    const std::size_t all = planeSize * std::size_t(planes);
    // Unfilled nodes are passed over, so that their bit pattern reaches the front end exactly as
    // it was set.
    for (std::size_t k = 0; k < all; ++k)
        if (!IsUnfilled(result[k])) result[k] += mval;
    return stopped;
}

}  // namespace scatterfit

using namespace scatterfit;

void Interp_2D_3D_no_grad(int n, float* x, float* y, float* z, float* v, int method, OutputGrid* grid, float* zLevel,
                          float* out, int* status, HWND window)
{
    // Both grid directions need at least two nodes here; the other entry points check only n and
    // leave the grid to Front, which accepts one.
    if (n < 1 || !(grid->nU > 1 && grid->nV > 1)) return;
    float tolerance = 0.0f;
    // The tolerance and the iteration count have no way back to the caller from this entry, so
    // they are locals that are dropped.
    int iterations = 0, sweeps = kDefaultMinCurvSweeps;
    Front(false, n, x, y, z, v, nullptr, nullptr, nullptr, method, grid, zLevel, out, status, &tolerance, &iterations,
          &sweeps, window);
}

void Interp_2D_3D_grad(int n, float* x, float* y, float* z, float* v, float* gx, float* gy, float* gz, int method,
                       OutputGrid* grid, float* zLevel, float* out, int* status, HWND window)
{
    if (n < 1) return;
    float tolerance = 0.0f;
    int iterations = 0, sweeps = kDefaultMinCurvSweeps;
    Front(true, n, x, y, z, v, gx, gy, gz, method, grid, zLevel, out, status, &tolerance, &iterations, &sweeps, window);
}

void Interp_2D_3D_MinCurv_no_grad(int n, float* x, float* y, float* z, float* v, int method, OutputGrid* grid,
                                  float* zLevel, float* out, int* status, float& tolerance, int& maxIterations,
                                  int& iterations, HWND window)
{
    if (n < 1) return;
    // Mind the order: Front takes the iteration count before the sweep limit, the reverse of this
    // signature. All three controls go by address, so what the method writes reaches the caller.
    Front(false, n, x, y, z, v, nullptr, nullptr, nullptr, method, grid, zLevel, out, status, &tolerance, &iterations,
          &maxIterations, window);
}

void Interp_2D_3D_MinCurv_grad(int n, float* x, float* y, float* z, float* v, float* gx, float* gy, float* gz,
                               int method, OutputGrid* grid, float* zLevel, float* out, int* status, float& tolerance,
                               int& maxIterations, int& iterations, HWND window)
{
    if (n < 1) return;
    Front(true, n, x, y, z, v, gx, gy, gz, method, grid, zLevel, out, status, &tolerance, &iterations, &maxIterations,
          window);
}

// Interpolates without gradients from a cleaned copy of the points; the caller's arrays are only
// handed to the cleaning as its input.
extern "C" void Interp_2D_3D_no_grad_remove(int n, float* x, float* y, float* z, float* v, int method, OutputGrid* grid,
                                            float* zLevel, float* out, int* status, HWND window)
{
    if (n < 1) return;
    const std::size_t N = std::size_t(n);
    auto xc = Allocate<float>(N), yc = Allocate<float>(N), zc = Allocate<float>(N), vc = Allocate<float>(N);
    auto in = Allocate<float*>(N), cleaned = Allocate<float*>(N);
    if (!xc || !yc || !zc || !vc || !in || !cleaned) return;
    for (std::size_t i = 0; i < N; ++i) {
        // The cleaning expects one pointer per point to its row of values; with one value each, a
        // row is a single element.
        in[i] = &v[i];
        cleaned[i] = &vc[i];
    }
    int count = 0;
    // Only a return of 1 means success; after anything else out and status stay as they were.
    if (RemoveDuplicateAndBadDataPoints(n, x, y, z, in.get(), 1, &count, xc.get(), yc.get(), zc.get(), cleaned.get()) !=
        1)
        return;
    float tolerance = 0.0f;
    int iterations = 0, sweeps = kDefaultMinCurvSweeps;
    // From here on the cleaned count applies, not n, as the copies are filled only that far.
    Front(false, count, xc.get(), yc.get(), zc.get(), vc.get(), nullptr, nullptr, nullptr, method, grid, zLevel, out,
          status, &tolerance, &iterations, &sweeps, window);
}
