// Values at scattered targets (the locations of survey lines) from the nodes of a grid or from another scattered
// point set: a Dirichlet tessellation of the data and Sibson's smooth natural-neighbour interpolant at each target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "grid_to_prof.h"
#include "inter3d.h"
#include "kv/interp/parallel_calls.h"
#include "kv/missing.h"
#include "kv/numeric/constants.h"
#include "kv/numeric/status_channel.h"
#include "kv/prompt.h"
#include "tile4.h"

namespace scatterfit {

namespace {
// Written to every result before a walk and compared with != afterwards to decide which results
// get their mean back, so a target without a value stays blank.
constexpr float kBlank = kv::kMissingFloat;

// Rejects NaN, the infinities and magnitudes from 1e30 up; 1e30 itself is already unusable.
bool Usable(float f)
{
    return std::isfinite(f) && std::fabs(f) < 1e30f;
}

// The mean of the usable elements (running float sum, as ArrayMean), 0 when there is none.
float UsableMean(const float* a, int n)
{
    float sum = 0.0f;
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (Usable(a[i])) sum += a[i], ++m;
    return m ? sum / float(m) : 0.0f;
}

// One side of a window around [lo, hi]: widened by 1 % of the bound's magnitude; a bound of 0 is widened by 1 % of
// the extent instead (1 when the extent is 0 too), so that no data point lies on the window's edge.
void Widen(float lo, float hi, float& wlo, float& whi)
{
    // For [0, 200] the extent part is 2 and the window is [-2, 202]. For [-50, 10] each bound
    // moves by its own size, to about [-50.5, 10.1].
    float extent = (hi - lo) * 0.01f;
    // The negated test also catches a NaN extent, which an ordinary <= would let through.
    if (!(extent > 0.0f)) extent = 1.0f;
    wlo = lo != 0.0f ? lo - std::fabs(lo) * 0.01f : lo - extent;
    whi = hi != 0.0f ? hi + std::fabs(hi) * 0.01f : hi + extent;
}

// The targets k = 0..count-1: each valued target is the walk start of the next. Several value sets over the same
// points are interpolated in one walk.
int PointLoop(const float* tu, const float* tv, int count, float* const* results, tile4::Store& s,
              tile4::NeighbourWork& w, const float* const* values, int sets)
{
    // An outside target is remembered here but does not stop the loop. A return of kOutside
    // therefore means that some targets are blank while the others have their values.
    int status = tile4::kOk;
    int start = s.NSTART;
    for (int k = 0; k < count; ++k) {
        int near = 0;
        int st;
        // Sized for the largest number of sets, so the caller must keep sets within kMostSets.
        float zc1[tile4::kMostSets];
        // A single set has its own routine; several share one walk. Both leave their values in
        // zc1, so the code after the branch is common.
        if (sets == 1) {
            tile4::Interpolants r;
            st = tile4::Tile4Interp(s, start, tu[k], tv[k], near, w, values[0], r, nullptr, false);
            zc1[0] = r.ZC1;
        } else {
            st = tile4::Tile4InterpSets(s, start, tu[k], tv[k], near, w, values, sets, zc1);
        }
        // A target that falls on a data point counts as valued too.
        if (st == tile4::kOk || st == tile4::kCoincident) {
            for (int m = 0; m < sets; ++m) results[m][k] = zc1[m];
            start = near;
            ReportPercent(k + 1, count, 100);
        } else if (st == tile4::kOutside) {
            status = tile4::kOutside;
            // This target gives no near point to go on from, so the next walk starts again from
            // the store's own start; the result keeps its blank.
            start = s.NSTART;
        } else {
            // Any other status ends the loop at once. Too many neighbours is among them, and the
            // caller then enlarges the work arrays and starts over.
            return st;
        }
    }
    return status;
}

// Builds the tessellation of the n data points (PT: 2 x n, centred) in the window and runs the point loop,
// doubling the neighbour room on status 10 (five attempts). heap: ltop cells.
int TessellateAndEvaluate(float* PT, const float* const* values, int sets, int n, float XMIN, float XMAX, float YMIN,
                          float YMAX, int* heap, long long ltop, const float* tu, const float* tv, int count,
                          float* const* results)
{
    // LTOP is an int, so a larger heap is used only up to the int limit.
    if (ltop > 0x7fffffffLL) ltop = 0x7fffffffLL;
    // Doubling on each retry gives 1000, 2000, 4000, 8000 and 16000 over the five attempts.
    int NW = 1000;
    // Kept outside the loop, so that a retry begins its build from the start point the previous
    // attempt ended with.
    int NSTART = 0;
    for (int attempt = 1;; ++attempt) {
        // The arrays belong to one attempt and are released at its end, as four of them depend on
        // NW.
        auto LPT = Allocate<int>(std::size_t(n));
        auto SAREA = Allocate<float>(std::size_t(NW));
        auto DSAREA = Allocate<float>(2 * std::size_t(NW));
        auto DXY = Allocate<float>(2 * std::size_t(NW));
        auto DZ = Allocate<float>(std::size_t(NW));
        if (!LPT || !SAREA || !DSAREA || !DXY || !DZ) return tile4::kAllocationFailed;
        float CN[12];
        int LCN[4];
        int st = tile4::Tile4Box(CN, 4, XMIN, XMAX, YMIN, YMAX);
        // A window that Tile4Box rejects skips both the build and the walk, and its status goes
        // back to the caller.
        if (st == tile4::kOk) {
            // The store only borrows its arrays: CN, LCN and LPT live for this attempt, PT and the
            // heap belong to the caller. It must not outlive the loop pass.
            tile4::Store s;
            s.CN = CN;
            s.NCN = 4;
            s.LCN = LCN;
            s.PT = PT;
            s.NPT = n;
            s.LPT = LPT.get();
            s.NSTART = NSTART;
            s.HEAP = heap;
            s.LTOP = int(ltop);
            s.EPSW = 0.0f;
            s.EPS = 1.0e-5f;
            tile4::WalkHint hint;
            tile4::WalkHint* h = &hint;
            // The hint is optional: when there is no memory for it, the build gets a null pointer
            // and goes on without it.
            try {
                hint.Setup(XMIN, XMAX, YMIN, YMAX, n);
            } catch (const std::bad_alloc&) {
                h = nullptr;
            }
            st = tile4::Tile4Build(s, h);
            // Saved before the status is looked at, so a failed build passes its start point on as
            // well.
            NSTART = s.NSTART;
            if (st == tile4::kOk) {
                tile4::NeighbourWork w;
                w.SAREA = SAREA.get();
                w.DSAREA = DSAREA.get();
                w.DXY = DXY.get();
                w.DZ = DZ.get();
                // Must match the sizes allocated above, since the walk knows its room only from
                // this number.
                w.NW = NW;
                st = PointLoop(tu, tv, count, results, s, w, values, sets);
            }
        }
        // Only this status is worth another attempt, as more room can cure it. The fifth attempt
        // returns it to the caller.
        if (st == tile4::kTooManyNeighbours && attempt < 5) {
            NW *= 2;
            // The broken-off walk may have filled some targets. They are blanked again, so that
            // what is left at the end comes from the last attempt alone.
            for (int m = 0; m < sets; ++m) std::fill(results[m], results[m] + count, kBlank);
            continue;
        }
        return st;
    }
}

// There is one plane here, so the text is fixed; it matches what the plane loop of Inter3D_Planes
// prints for plane 1 of 1.
void StartText()
{
    ShowText(" START   1 OUT OF   1 PLANE INTERPOLATIONS");
}
}  // namespace

// Takes points into the grid frame: the centre is subtracted, then the axes are turned by the grid
// angle in degrees. With an angle of 90 and the centre at the origin, (0, 5) comes out at u = 5
// and v = 0, to rounding. z is read only when zCopy is given.
void RotatePoints(int count, const float* x, const float* y, const float* z, const OutputGrid* grid, float* u, float* v,
                  float* zCopy)
{
    const long double a = static_cast<long double>(grid->angle) * kvnum::kPiGridRotationLong * 0.005555555555555556L;
    const long double c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < count; ++i) {
        const long double dx = static_cast<long double>(x[i]) - grid->xCenter;
        const long double dy = static_cast<long double>(y[i]) - grid->yCenter;
        u[i] = float(dy * s + dx * c);
        v[i] = float(dy * c - dx * s);
        if (zCopy) zCopy[i] = z[i];
    }
}

// Mean and sample deviation of the values below 1e25 in magnitude; NaN fails that test and is left
// out. No valid value gives 0 and 0, one gives itself and 0. For 1 and 3 the mean is 2 and the
// deviation the root of 2, as the sum of squares is divided by m - 1.
void ValidMeanDeviation(int count, const float* values, double& mean, double& deviation)
{
    double sum = 0.0;
    int m = 0;
    for (int i = 0; i < count; ++i)
        if (std::fabs(values[i]) < 1e25f) sum += values[i], ++m;
    mean = m > 1 ? sum / m : sum;
    double ss = 0.0;
    for (int i = 0; i < count; ++i)
        if (std::fabs(values[i]) < 1e25f) ss += (values[i] - mean) * (values[i] - mean);
    if (m > 1) ss /= (m - 1);
    deviation = std::sqrt(ss);
}

// The targets must already be in the grid's rotated frame, as the nodes are laid out in u and v
// without any rotation. Usable nodes become the data points of a tessellation, with the mean value
// taken off before and put back after. The return is a tile4 status, and results can hold values
// even when it is not kOk.
int GridToProfiles(int n, const float* u, const float* v, float* results, const OutputGrid* grid,
                   const float* gridValues, HWND window)
{
    StatusInit(window, "");
    StatusText(" Initializing...");
    // Done before anything can fail, so every early return leaves blanks and not stale numbers.
    std::fill(results, results + n, kBlank);
    const int nU = grid->nU, nV = grid->nV;
    // The factors are widened first, as the product of two ints could overflow.
    const std::size_t nodes = std::size_t(nU) * std::size_t(nV);
    auto uNodes = Allocate<float>(std::size_t(nU));
    auto vNodes = Allocate<float>(std::size_t(nV));
    auto tu = Allocate<float>(std::size_t(n));
    auto tv = Allocate<float>(std::size_t(n));
    auto PT = Allocate<float>(2 * nodes);
    auto VAL = Allocate<float>(nodes);
    if (!uNodes || !vNodes || !tu || !tv || !PT || !VAL) return tile4::kAllocationFailed;
    NodeCoordinates(uNodes.get(), nU, grid->uMin, grid->uMax);
    NodeCoordinates(vNodes.get(), nV, grid->vMin, grid->vMax);

    // Centre on the targets and on the node values. Blank targets and blank nodes take no part: a blank node is
    // no data, and a blank target gets no value.
    const float mu = UsableMean(u, n), mv = UsableMean(v, n);
    // Targets and nodes move by the same mu and mv; with different shifts the targets would be
    // looked up in the wrong place.
    for (int k = 0; k < n; ++k) tu[k] = u[k] - mu, tv[k] = v[k] - mv;
    ArrayShift(uNodes.get(), nU, mu);
    ArrayShift(vNodes.get(), nV, mv);
    // The count is limited to what an int holds. On a larger grid the mean covers only the first
    // part, which does no harm: it is an offset that is taken off and added back.
    const float mval = UsableMean(gridValues, int(std::min<std::size_t>(nodes, 0x7fffffff)));

    StartText();
    // Node (i, j) becomes a data point, V fastest.
    int count = 0;
    for (int i = 1; i <= nU; ++i)
        for (int j = 1; j <= nV; ++j) {
            // The grid values run with U fastest, although the points are made with V fastest.
            // With nU = 3, node i = 2, j = 2 is read from 1 + 1 * 3 = 4.
            const float value = gridValues[std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(nU)];
            // Skipped nodes leave no gap: count advances only for stored points, so PT and VAL
            // stay in step.
            if (!Usable(value)) continue;
            PT[2 * std::size_t(count)] = uNodes[std::size_t(i - 1)];
            PT[2 * std::size_t(count) + 1] = vNodes[std::size_t(j - 1)];
            VAL[std::size_t(count)] = value - mval;
            ++count;
        }
    // With every node blank there is nothing to tessellate, and the targets stay blank.
    if (count == 0) return tile4::kEmptyWindow;
    // The window holds every node: the nodes' extent, widened.
    float XMIN, XMAX, YMIN, YMAX;
    Widen(ArrayMin(uNodes.get(), nU), ArrayMax(uNodes.get(), nU), XMIN, XMAX);
    Widen(ArrayMin(vNodes.get(), nV), ArrayMax(vNodes.get(), nV), YMIN, YMAX);
    // Ten cells for each point; the call below passes the same figure as the heap size, and the
    // two must change together.
    auto heap = Allocate<int>(std::size_t(10) * std::size_t(count));
    if (!heap) return tile4::kAllocationFailed;
    const float* values = VAL.get();
    // The addresses of the two pointers serve as arrays of one set each.
    const int st = TessellateAndEvaluate(PT.get(), &values, 1, count, XMIN, XMAX, YMIN, YMAX, heap.get(), 10LL * count,
                                         tu.get(), tv.get(), n, &results);
    // Runs whatever the status was, so that values found before a failure are also brought back to
    // their true level.
    for (int k = 0; k < n; ++k)
        if (results[k] != kBlank) results[k] += mval;
    return st;
}

// The case of one set: the addresses of the two pointer parameters act as arrays with a single
// element.
int ProfilesToProfiles(int nOut, const float* xOut, const float* yOut, float* results, int count, const float* xData,
                       const float* yData, const float* values, HWND window, int* work, long long workSize)
{
    return ProfilesToProfilesSets(nOut, xOut, yOut, &results, count, xData, yData, &values, 1, window, work, workSize);
}

// Data and targets must be in the same frame, and the data already cleaned, because nothing is
// filtered here. Needs at least one data point and at most kMostSets sets. The caller owns work,
// which must hold workSize cells.
int ProfilesToProfilesSets(int nOut, const float* xOut, const float* yOut, float* const* results, int count,
                           const float* xData, const float* yData, const float* const* values, int sets, HWND window,
                           int* work, long long workSize)
{
    StatusInit(window, "");
    StatusText(" Initializing...");
    for (int m = 0; m < sets; ++m) std::fill(results[m], results[m] + nOut, kBlank);
    auto PT = Allocate<float>(2 * std::size_t(count));
    if (!PT) {
        StatusText("XP ALLOCATION ERROR");
        return tile4::kAllocationFailed;
    }
    std::unique_ptr<float[]> VAL[tile4::kMostSets];
    const float* shifted[tile4::kMostSets] = {};
    float mval[tile4::kMostSets] = {};
    // Collects the outcome for all sets, so that one test after the loop covers them.
    bool allocated = true;
    for (int m = 0; m < sets; ++m) {
        VAL[m] = Allocate<float>(std::size_t(count));
        shifted[m] = VAL[m].get();
        allocated = allocated && VAL[m];
    }
    auto tu = Allocate<float>(std::size_t(nOut));
    auto tv = Allocate<float>(std::size_t(nOut));
    if (!allocated || !tu || !tv) {
        StatusText("YP ALLOCATION ERROR");
        return tile4::kAllocationFailed;
    }
    // The targets' mean is used to shift the data as well, which keeps the two in place relative
    // to each other.
    const float mx = UsableMean(xOut, nOut), my = UsableMean(yOut, nOut);
    for (int k = 0; k < nOut; ++k) tu[k] = xOut[k] - mx, tv[k] = yOut[k] - my;
    // A plain mean over all values: one blank among them would spoil the offset of its whole set,
    // hence the cleaning beforehand.
    for (int m = 0; m < sets; ++m) mval[m] = ArrayMean(values[m], count);
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int k = 0; k < count; ++k) {
        const float x = xData[k] - mx, y = yData[k] - my;
        PT[2 * std::size_t(k)] = x;
        PT[2 * std::size_t(k) + 1] = y;
        for (int m = 0; m < sets; ++m) VAL[m][std::size_t(k)] = values[m][k] - mval[m];
        // The first point sets all four bounds, so the zeros they start with never enter the
        // extent.
        if (k == 0 || x < xmin) xmin = x;
        if (k == 0 || x > xmax) xmax = x;
        if (k == 0 || y < ymin) ymin = y;
        if (k == 0 || y > ymax) ymax = y;
    }
    StartText();
    float XMIN, XMAX, YMIN, YMAX;
    // The window is drawn around the data, not the targets; a target that the walk reports as
    // outside stays blank.
    Widen(xmin, xmax, XMIN, XMAX);
    Widen(ymin, ymax, YMIN, YMAX);
    const int st = TessellateAndEvaluate(PT.get(), shifted, sets, count, XMIN, XMAX, YMIN, YMAX, work, workSize,
                                         tu.get(), tv.get(), nOut, results);
    // Each set gets back its own mean, and only where the walk left a value.
    for (int m = 0; m < sets; ++m)
        for (int k = 0; k < nOut; ++k)
            if (results[m][k] != kBlank) results[m][k] += mval[m];
    return st;
}

namespace {
// The cleaned copy of a data set with one value per point.
// The cleaned copy of a data set with one value per point, or with sets values per point (point i's values
// vIn[i][0..sets-1]; set m of the cleaned points in v[m]).
struct Cleaned {
    // v holds set after set and is what Set reads. The member values is filled only for several
    // sets, with one row per point, and is the source that v is rearranged from.
    std::unique_ptr<float[]> x, y, z, v, values;
    int count = 0;
    // Returns false when memory runs out, when the cleaning fails or when no point is left. Only
    // after true may the arrays be used.
    bool Make(int n, float* xIn, float* yIn, float* zIn, float** vIn, int sets = 1)
    {
        const std::size_t N = std::size_t(n);
        x = Allocate<float>(N), y = Allocate<float>(N), z = Allocate<float>(N), v = Allocate<float>(N * sets);
        auto out = Allocate<float*>(N);
        if (!x || !y || !z || !v || !out) return false;
        float* rows = v.get();
        // With one set, a row is a single number and the cleaning can write straight into v. With
        // more, the rows go to a separate array first.
        if (sets > 1) {
            values = Allocate<float>(N * sets);
            if (!values) return false;
            rows = values.get();
        }
        // The cleaning takes one pointer per point; these lead to consecutive rows of sets values
        // and are needed only during the call.
        for (std::size_t i = 0; i < N; ++i) out[i] = &rows[i * sets];
        count = 0;
        if (RemoveDuplicateAndBadDataPoints(n, xIn, yIn, zIn, vIn, sets, &count, x.get(), y.get(), z.get(),
                                            out.get()) != 1)
            return false;
        // The sets one after the other.
        if (sets > 1)
            for (int m = 0; m < sets; ++m)
                for (int i = 0; i < count; ++i) v[std::size_t(m) * N + i] = rows[std::size_t(i) * sets + m];
        // An empty outcome counts as failure, which spares the callers a mean and a window over
        // zero points.
        return count > 0;
    }
    // n must be the count given to Make, not the cleaned count, because the sets lie that far
    // apart. With 5 points of which 3 remain, set 1 begins at v[5], not at v[3].
    const float* Set(int m, int n) const { return v.get() + std::size_t(m) * std::size_t(n); }
};

// Cleans the data, takes both point sets into the grid frame when a grid is given, and
// interpolates into a local array. Every early return leaves the caller's output as it was.
void ProfilesEntry(const OutputGrid* grid, int nOut, float* xOut, float* yOut, float* zOut, float** vOut, int nIn,
                   float* xIn, float* yIn, float* zIn, float** vIn, HWND window)
{
    if (nOut <= 0 || nIn <= 0) return;
    Cleaned d;
    if (!d.Make(nIn, xIn, yIn, zIn, vIn)) return;
    const std::size_t N = std::size_t(nOut);
    auto results = Allocate<float>(N);
    // Both calls below state the same 100 cells per cleaned point as the size of this array.
    auto work = Allocate<int>(std::size_t(100) * std::size_t(d.count));
    if (!results || !work) return;
    if (grid) {
        auto tu = Allocate<float>(N), tv = Allocate<float>(N);
        auto du = Allocate<float>(std::size_t(d.count)), dv = Allocate<float>(std::size_t(d.count));
        if (!tu || !tv || !du || !dv) return;
        // Data and targets go through the same rotation, so their distances are kept. The z values
        // play no part, hence the null copy.
        RotatePoints(nOut, xOut, yOut, zOut, grid, tu.get(), tv.get(), nullptr);
        RotatePoints(d.count, d.x.get(), d.y.get(), d.z.get(), grid, du.get(), dv.get(), nullptr);
        ProfilesToProfiles(nOut, tu.get(), tv.get(), results.get(), d.count, du.get(), dv.get(), d.v.get(), window,
                           work.get(), 100LL * d.count);
    } else {
        ProfilesToProfiles(nOut, xOut, yOut, results.get(), d.count, d.x.get(), d.y.get(), d.v.get(), window,
                           work.get(), 100LL * d.count);
    }
    // The output is one block of nOut floats behind the first pointer; targets without a value
    // arrive as kBlank.
    std::memcpy(*vOut, results.get(), N * sizeof(float));
}
}  // namespace

}  // namespace scatterfit

using namespace scatterfit;

// Brings the targets into the grid frame, where GridToProfiles expects them. Both *out and
// *gridValues are single blocks, the latter with nU * nV values.
void Interp_From_Grid_To_Profiles(int n, float* x, float* y, float* z, float** out, OutputGrid* grid, float zLevel,
                                  float** gridValues, HWND window)
{
    (void)zLevel;
    if (n <= 0 || grid->nU <= 0 || grid->nV <= 0) return;
    const std::size_t N = std::size_t(n);
    auto u = Allocate<float>(N), v = Allocate<float>(N), results = Allocate<float>(N);
    if (!u || !v || !results) return;
    RotatePoints(n, x, y, z, grid, u.get(), v.get(), nullptr);
    GridToProfiles(n, u.get(), v.get(), results.get(), grid, *gridValues, window);
    // GridToProfiles blanks the array before it can fail, so the copy is well defined whatever it
    // returned.
    std::memcpy(*out, results.get(), N * sizeof(float));
}

void Interp_From_Profiles_To_Profiles(OutputGrid* grid, int nOut, float* xOut, float* yOut, float* zOut, float** vOut,
                                      float zLevel, int nIn, float* xIn, float* yIn, float* zIn, float** vIn,
                                      HWND window)
{
    (void)zLevel;
    ProfilesEntry(grid, nOut, xOut, yOut, zOut, vOut, nIn, xIn, yIn, zIn, vIn, window);
}

void Interp_From_Profiles_To_ProfilesNoGridInfo(int nOut, float* xOut, float* yOut, float* zOut, float** vOut,
                                                float zLevel, int nIn, float* xIn, float* yIn, float* zIn, float** vIn,
                                                HWND window)
{
    (void)zLevel;
    // Without a grid the coordinates are used as they come, with no rotation.
    ProfilesEntry(nullptr, nOut, xOut, yOut, zOut, vOut, nIn, xIn, yIn, zIn, vIn, window);
}

void scatterfit::ProfilesFormal(int nOut, float* xOut, float* yOut, float* vOut, int nIn, float* xIn, float* yIn,
                                float* zIn, float* vIn, HWND window, int maxPoints)
{
    ProfilesFormalSets(nOut, xOut, yOut, &vOut, nIn, xIn, yIn, zIn, &vIn, 1, window, maxPoints);
}

// Works in plain x and y like the entry without a grid, but on up to kMostSets value sets at once,
// with a limit on the cleaned points and a final removal of outliers. vIn[m] and vOut[m] are the
// arrays of set m. The outputs are written only after every allocation has succeeded.
void scatterfit::ProfilesFormalSets(int nOut, float* xOut, float* yOut, float* const* vOut, int nIn, float* xIn,
                                    float* yIn, float* zIn, float* const* vIn, int sets, HWND window, int maxPoints)
{
    if (nOut <= 0 || nIn <= 0) return;
    // The local arrays below have kMostSets places, so further sets are left out.
    sets = std::clamp(sets, 1, tile4::kMostSets);
    auto cells = Allocate<float*>(std::size_t(nIn));
    std::unique_ptr<float[]> rows;
    if (!cells) return;
    if (sets == 1) {
        // One set needs no copy: the pointers lead straight into the caller's values.
        for (int i = 0; i < nIn; ++i) cells[std::size_t(i)] = &vIn[0][i];
    } else {
        rows = Allocate<float>(std::size_t(nIn) * sets);
        if (!rows) return;
        for (int i = 0; i < nIn; ++i) {
            // The cleaning wants the values of a point side by side, while the caller has them set
            // by set, so they are regrouped into rows.
            cells[std::size_t(i)] = &rows[std::size_t(i) * sets];
            for (int m = 0; m < sets; ++m) rows[std::size_t(i) * sets + m] = vIn[m][i];
        }
    }
    Cleaned d;
    if (!d.Make(nIn, xIn, yIn, zIn, cells.get(), sets)) return;
    // Computed as long long, because 80 times the count passes the int range from about 26.8
    // million points.
    const long long cellsWanted = 80LL * d.count;
    std::unique_ptr<int[]> own;
    int* work = nullptr;
    // Above the limit work stays null, which ends in the same message as a failed allocation.
    if (d.count <= maxPoints) {
        if (InterpScratch* lent = LentInterpScratch()) {
            if (lent->size < std::size_t(cellsWanted)) {
                // The old block is freed before the larger one is requested, so the two never take
                // up memory together. The size goes to 0 meanwhile, so that a failed request
                // leaves a consistent, empty scratch.
                lent->cells.reset();
                lent->size = 0;
                lent->cells.reset(new (std::nothrow) int[std::size_t(cellsWanted)]);
                if (lent->cells) lent->size = std::size_t(cellsWanted);
                if (lent->cells) AdviseLargePages(lent->cells.get(), lent->size * sizeof(int));
            }
            // The lent block stays with its lender and can serve a later call; a block in own goes
            // when this function returns.
            work = lent->cells.get();
        } else {
            own.reset(new (std::nothrow) int[std::size_t(cellsWanted)]);
            work = own.get();
            if (work) AdviseLargePages(work, std::size_t(cellsWanted) * sizeof(int));
        }
    }
    if (!work) {
        MessageBoxText("Grid size is too large. Try smaller size.");
        return;
    }
    const std::size_t N = std::size_t(nOut);
    std::unique_ptr<float[]> results[tile4::kMostSets];
    float* into[tile4::kMostSets] = {};
    const float* from[tile4::kMostSets] = {};
    for (int m = 0; m < sets; ++m) {
        results[m] = Allocate<float>(N);
        if (!results[m]) return;
        into[m] = results[m].get();
        // The distance between sets is the original nIn, as in Make, not the cleaned count.
        from[m] = d.Set(m, nIn);
    }
    ProfilesToProfilesSets(nOut, xOut, yOut, into, d.count, d.x.get(), d.y.get(), from, sets, window, work,
                           cellsWanted);
    for (int set = 0; set < sets; ++set) {
        float* out = vOut[set];
        std::memcpy(out, results[set].get(), N * sizeof(float));
        double m, s;
        ValidMeanDeviation(nOut, out, m, s);
        // Blanks what lies more than 30 deviations from its set's mean: with mean 100 and
        // deviation 2, anything below 40 or above 160. The comparison is strict, so a value equal
        // to the mean survives a deviation of 0.
        for (std::size_t k = 0; k < N; ++k)
            if (std::fabs(out[k] - m) > 30.0 * s) out[k] = kBlank;
    }
}

extern "C" void Interp_From_Profiles_To_ProfilesFormal(int nOut, float* xOut, float* yOut, float* zOut, float* vOut,
                                                       float zLevel, int nIn, float* xIn, float* yIn, float* zIn,
                                                       float* vIn, HWND window)
{
    (void)zLevel, (void)zOut;
    ProfilesFormal(nOut, xOut, yOut, vOut, nIn, xIn, yIn, zIn, vIn, window, kFormalMaxPoints);
}

extern "C" void Interp_From_Profiles_To_ProfilesFormalSets(int nOut, float* xOut, float* yOut, float* zOut,
                                                           float** vOut, float zLevel, int nIn, float* xIn, float* yIn,
                                                           float* zIn, float** vIn, int sets, HWND window)
{
    (void)zLevel, (void)zOut;
    // With sets below 1 there would be no vIn[0] to compare against.
    if (nIn <= 0 || sets < 1) return;
    sets = std::min(sets, tile4::kMostSets);
    // The cleaning drops a point bad in any set: together only when that is the same point in every set.
    auto bad = [](float f) {
        // Written as a negated range so that NaN counts as bad, together with 1e30, -1e30 and all
        // beyond.
        return !(f > -1e30f && f < 1e30f);
    };
    // If point 4 were bad in set 0 alone, a common run would drop it from set 1 as well and change
    // that set's result. A single set is trivially together.
    bool together = true;
    for (int i = 0; i < nIn && together; ++i)
        for (int m = 1; m < sets && together; ++m) together = bad(vIn[m][i]) == bad(vIn[0][i]);
    if (together) {
        ProfilesFormalSets(nOut, xOut, yOut, vOut, nIn, xIn, yIn, zIn, vIn, sets, window, kFormalMaxPoints);
        return;
    }
    // Each set is cleaned and tessellated on its own, at the price of one walk per set.
    for (int m = 0; m < sets; ++m)
        ProfilesFormal(nOut, xOut, yOut, vOut[m], nIn, xIn, yIn, zIn, vIn[m], window, kFormalMaxPoints);
}
