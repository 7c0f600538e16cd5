#pragma once
// TILE4: a Dirichlet tessellation of points in a convex window, kept in caller-owned arrays, with natural-neighbour
// interpolation on it. All reals are 32-bit floats, integers 32-bit; arrays are column-major with indices from 1
// (the accessors below take 1-based indices).
//
// Neighbour codes: k > 0 is point k, k < 0 is window side (constraint) -k, 0 is never a neighbour.
// A point's contiguity block at heap address A: HEAP(A) = owner (I, or 0 when dead), HEAP(A+1) = n, then n codes.
// The sides' lists are kept apart (SideLists).
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tile4 {

// Status codes shared by the store, the queries and the grid routines.
enum : int {
    kOk = 0,
    kDudConstraint = 1,
    kUnbounded = 2,
    kEmptyWindow = 3,
    kOutside = 4,
    kCoincident = 5,
    kHeapFull = 6,
    kNoFreeLocation = 7,
    kBadStart = 8,
    kNotAccepted = 9,
    kTooManyNeighbours = 10,
    kAllocationFailed = 11,  // the driver could not allocate its work arrays, or the build its sides' lists
    kGridTooSmall = 12,  // fewer than two nodes along an axis: no cell size
    // Internal consistency checks: valid input never produces them.
    kCheckWalkLength = 706,
    kCheckWindowStart = 707,
    kCheckWindowOrder = 710,
    kCheckNoFirstNeighbour = 712,
    kCheckPrevMissing = 713,
    kCheckZeroCode = 715,
    kCheckEndlessInsertScan = 716,  // a list examination went round twice without a stop (degenerate input)
    kCheckBuildArgs = 734,
    kCheckProbeNoChoice = 732,
    kCheckProbePrevMissing = 733,
    kCheckEndlessProbeScan = 736,
    kCheckRestartOutside = 737,
    kCheckRestartStart = 740,
    kCheckOffsetZero = 742,
    kCheckGradientStatus = 766,
    kCheckGradientZeroCode = 767,
    kCheckGradientCount = 770,
};

// The contiguity lists of the window's sides. A side borders every tile that reaches it (a whole survey line that
// runs along the window's edge), so its list can be as long as a line. Each is kept as a linked cycle with an index
// from code to entry: finding an entry, stepping on and replacing a run of entries cost only the entries touched,
// where a list on the heap is searched and copied whole at every change. The cycle's order and first entry are
// those the list would have on the heap. Entries are numbered from 1; 0 is no entry.
class SideLists {
public:
    void Reset(int sides);
    int Size(int side) const { return sides_[std::size_t(side)].size; }
    int First(int side) const { return sides_[std::size_t(side)].first; }
    int Next(int e) const { return pool_[std::size_t(e)].next; }
    int Prev(int e) const { return pool_[std::size_t(e)].prev; }
    int Code(int e) const { return pool_[std::size_t(e)].code; }
    // The entry of code, the first one from the first entry on when it occurs more than once; 0 when absent.
    int Find(int side, int code) const;
    // A new entry for code after entry e (at the end of the cycle when e is 0); the first entry of an empty cycle.
    int InsertAfter(int side, int e, int code);
    // Removes the entries after entry `from` up to, not including, entry `to`.
    void RemoveBetween(int side, int from, int to);
    void SetFirst(int side, int e) { sides_[std::size_t(side)].first = e; }
    std::vector<int> List(int side) const;

private:
    struct Entry {
        int code = 0, next = 0, prev = 0;
    };
    struct Place {
        int entry = 0, count = 0;
    };
    struct Side {
        int first = 0, size = 0;
        std::unordered_map<int, Place> where;
    };
    std::vector<Entry> pool_;
    std::vector<int> free_;
    std::vector<Side> sides_;
};

// Store::LDEAD when no block was freed since the last compaction.
constexpr int kNoneDead = 0x7fffffff;

// The store: the window constraints, the points and the heap of contiguity blocks.
struct Store {
    float* CN = nullptr;  // 3 x NCN: CN(1,J) x + CN(2,J) y + CN(3,J) <= 0
    int NCN = 0;
    int* LCN = nullptr;  // NCN: > 0 for a boundary side (its list is in SIDES), <= 0 for a redundant constraint
    float* PT = nullptr;  // 2 x NPT
    int NPT = 0;
    int* LPT = nullptr;  // NPT: block address of an accepted point, -(next free location) otherwise
    int NFREE = 0;
    int NSTART = 0;
    int NACPT = 0;
    int* HEAP = nullptr;  // LTOP cells
    int LTOP = 0;
    int LFREE = 0;
    int LBASE = 0;
    float EPSW = 0.0f;
    float EPS = 0.0f;
    int NGCOL = 0;
    // The lowest address of a block freed since the last compaction (blocks below it are live and stay in place);
    // 0 when not known, which makes the compaction look from LBASE.
    int LDEAD = 0;
    SideLists SIDES;

    float& cn(int k, int j) const { return CN[(j - 1) * 3 + (k - 1)]; }
    float& pt(int k, int i) const { return PT[(i - 1) * 2 + (k - 1)]; }
    int& heap(int a) const { return HEAP[a - 1]; }
    int& lpt(int i) const { return LPT[i - 1]; }
    int& lcn(int j) const { return LCN[j - 1]; }
    // Block address of accepted point c.
    int block(int c) const { return lpt(c); }
    int nb() const { return heap(2); }
};

// A walk-start hint for the insertions of a build: a coarse table of cells over the window, each holding the last
// accepted point that fell into it. Starting a walk near its goal leaves the nearest point it finds unchanged;
// where that point is not clearly nearer than its neighbours, the insertion walks from NSTART as usual.
struct WalkHint {
    float x0 = 0, y0 = 0, sx = 1, sy = 1;
    int nx = 0, ny = 0;
    std::vector<int> cells;
    int last = 0;
    void Setup(float xmin, float xmax, float ymin, float ymax, int npt);
    int Cell(float x, float y) const;
    int Find(float x, float y) const;
    void Note(float x, float y, int point);
};

// Window set-up.
int Tile4Box(float* CN, int NCN, float XMIN, float XMAX, float YMIN, float YMAX);
void Tile4Cross(float A1, float B1, float C1, float A2, float B2, float C2, float& T, int& SENSE);
int Tile4Window(Store& s);
void Tile4Clear(Store& s);
int Tile4Inside(const Store& s, float X, float Y, int& JNEAR, float& DMAX);
int Tile4Nearest(const Store& s, int start, float eps, float X, float Y, int& NEAR, float& DSQ);
int Tile4Add(Store& s, float X, float Y, int& NEW, WalkHint* hint = nullptr);
// The reference point of neighbour C for a new point (X, Y): point C, or the mirror image of (X, Y) in side -C.
void Tile4Reference(const Store& s, int C, float X, float Y, float& QX, float& QY);
// The first neighbour of a new point (X, Y) whose nearest accepted point is N0: the entry of N0's list whose
// bisector crossing comes first. tie is set when a later entry crossed at the same place.
int Tile4FirstNeighbour(const Store& s, float X, float Y, int N0, int& choice, bool& tie);
int Tile4Restart(const Store& s, float& XC, float& YC, int& NEAR);
void Tile4Collect(Store& s);
// The contiguity list of neighbour code c (an accepted point or a boundary side), from its first entry.
std::vector<int> Tile4List(const Store& s, int c);
int Tile4Build(Store& s, WalkHint* hint = nullptr);

// Where a probe writes its result and stack. By default it uses the store's free space (HEAP from LFREE on, and may
// compact the heap); a caller that probes one store from several threads gives each its own cells instead, and a
// probe into them never compacts. base and top are 1-based addresses into cells: the count goes to base + 1, the
// codes follow, and the stack grows down from top.
struct ProbeSpace {
    int* cells = nullptr;
    int base = 0;
    int top = 0;
};

// Virtual insertion of (X, Y): the natural neighbours land at list[0] = n, list[1..n] (anticlockwise, beginning
// with the nearest point). start is the accepted point the nearest-point walk begins at.
int Tile4Probe(Store& s, int start, float X, float Y, int& NEAR, ProbeSpace* space, const int*& list);
void Tile4Offset(const Store& s, float X, float Y, int K, float& DX, float& DY, int& ierr);

// Natural-neighbour coordinates and interpolation at a point.
struct NeighbourWork {
    float* SAREA = nullptr;  // NW
    float* DSAREA = nullptr;  // 2 x NW
    float* DXY = nullptr;  // 2 x NW
    float* DZ = nullptr;  // NW
    int NW = 0;
    int NNB = 0;
    int KSIDE = 0;
    float TAREA = 0.0f;
};

struct Interpolants {
    float ZLIN = 0, ZLINX = 0, ZLINY = 0, ZC1 = 0, ZC1X = 0, ZC1Y = 0;
};

// list: count then codes. withGradients: accumulate DSAREA. Returns 0, 10 or a check number.
int Tile4Subtiles(const Store& s, const int* list, float X, float Y, NeighbourWork& w, bool withGradients);
int Tile4LocalCoords(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, ProbeSpace* space,
                     bool derivatives = true);
// The interpolants and their derivatives; without derivatives only ZLIN and ZC1 are formed (the same values).
int Tile4Interp(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, const float* VAL, Interpolants& r,
                ProbeSpace* space = nullptr, bool derivatives = true);
// The smooth interpolant ZC1 of Tile4Interp (no gradients) for several value sets over the same points at once,
// each bit for bit what Tile4Interp gives for that set alone; sets at most kMostSets.
constexpr int kMostSets = 4;
int Tile4InterpSets(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, const float* const* VAL,
                    int sets, float* ZC1, ProbeSpace* space = nullptr);
int Tile4InterpGrad(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, const float* VAL,
                    const float* GRAD, Interpolants& r, ProbeSpace* space = nullptr, bool derivatives = true);

// Gradient estimation at the accepted points.
int Tile4PointCoords(const Store& s, int I, NeighbourWork& w);
int Tile4PointGradient(const Store& s, const float* VAL, int I, NeighbourWork& w, float& GX, float& GY, float& CURV,
                       int& KFIT);
int Tile4Gradients(const Store& s, const float* VAL, NeighbourWork& w, float* GRAD);

// The grid loops: every node of an NU x NV grid whose cells span [GXMIN, GXMAX] x [GYMIN, GYMAX], column by column.
// GRAD null runs the loop without data gradients; ZGRIDX and ZGRIDY may be null when the derivatives are not wanted.
// Threads: 1 runs on the calling thread alone; more compute columns in parallel (each with its own scratch), with
// results, status and texts as the single-thread run gives them.
struct GridLoop {
    const float* VAL = nullptr;
    const float* GRAD = nullptr;
    float* ZGRID = nullptr;
    float* ZGRIDX = nullptr;
    float* ZGRIDY = nullptr;
    int LDZ = 0, NU = 0, NV = 0;
    float GXMIN = 0, GXMAX = 0, GYMIN = 0, GYMAX = 0;
    float ZMIN = 0, ZMAX = 0;
    int threads = 1;
};
int Tile4GridInterp(Store& s, NeighbourWork& w, GridLoop& g);

// The grid driver: builds the store in the window and runs the grid loop, doubling the neighbour room on status 10.
int Tile4Grid(float* PT, const float* VAL, int N, float* GRAD, int MODE, float XMIN, float XMAX, float YMIN, float YMAX,
              float GXMIN, float GXMAX, float GYMIN, float GYMAX, int NX, int NY, float* ZGRID, float* ZGRIDX,
              float* ZGRIDY, int threads);

// The number of threads the grid loops use: KV_NUMERIC_THREADS when set (1 = the calling thread only), otherwise
// one per processor this process may run on.
int WorkerThreads();

// The bisector test of the walks: for neighbour K (a point, or a side through the mirror image of (X, Y)) and the
// reference point (X0, Y0), V the crossing value the walks compare and SENSE its orientation (0: parallel, V left
// unset). Inline, since the insertion and probe walks call it at every step.
inline int Tile4Bisect(const Store& s, float X, float Y, float X0, float Y0, int K, float& V, int& SENSE)
{
    float D;
    if (K < 0) {
        const int j = -K;
        const float a = s.cn(1, j), b = s.cn(2, j), c = s.cn(3, j);
        const float dy = Y0 - Y, dx = X0 - X;
        D = dy * a - dx * b;
        const float sx = X0 + X, sy = Y0 + Y;
        const float t1 = -sx * a;
        const float t2 = t1 - sy * b;
        V = t2 - 2.0f * c;
    } else if (K > 0) {
        const float xk = s.pt(1, K), yk = s.pt(2, K);
        const float ex = xk - X, ey = yk - Y;
        const float fx = X0 - X, fy = Y0 - Y;
        D = ex * fy - ey * fx;
        const float gx = xk - X0, gy = yk - Y0;
        V = ex * gx + ey * gy;
    } else {
        return kCheckZeroCode;
    }
    if (D > 0.0f) {
        SENSE = 1;
    } else if (D < 0.0f) {
        SENSE = -1;
    } else {
        SENSE = 0;
        return kOk;
    }
    V = V / D;
    return kOk;
}

}  // namespace tile4
