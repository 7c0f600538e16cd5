// The TILE4 grid driver and the grid loops: every node of a grid interpolated on a built store, column by column,
// each walk starting at the nearest data point of the node before it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "inter3d.h"
#include "kv/numeric/threads.h"
#include "tile4.h"

namespace tile4 {

int WorkerThreads()
{
    if (const char* e = std::getenv("KV_NUMERIC_THREADS")) {
        const int n = std::atoi(e);
        if (n >= 1) return std::min(n, 256);
    }
    return kvnum::AvailableProcessors();
}

namespace {
using scatterfit::ReportPercent;

// Node positions: accumulated by repeated float addition, as the loop walks them.
void Positions(float first, float step, int n, std::vector<float>& out)
{
    out.resize(std::size_t(n) + 1);
    float p = first;
    for (int k = 1; k <= n; ++k) out[k] = p = p + step;
}

// The running range of the values written: ZMAX < ZMIN marks that nothing was written yet.
struct Range {
    float zmin = 1.0f, zmax = 0.0f;
    void Add(float z)
    {
        if (zmax < zmin) {
            zmin = zmax = z;
        } else {
            if (z < zmin) zmin = z;
            if (z > zmax) zmax = z;
        }
    }
};

struct ColumnOutcome {
    int failRow = 0;  // the row whose evaluation stopped the loop (0: none)
    int failStatus = 0;
    bool outside = false;  // some node was not strictly inside the window
    int firstNear = 0;  // NEAR of the first node that succeeded
    // The column's part of the range: its first value written, and the range of its values that are numbers.
    // Added to a running range in column order, they give what adding every value in turn gives.
    bool written = false;
    float first = 0.0f;
    Range numbers;
    void AddTo(Range& r) const
    {
        if (!written) return;
        r.Add(first);
        if (numbers.zmax < numbers.zmin) return;
        r.Add(numbers.zmin);
        r.Add(numbers.zmax);
    }
};

// One column of nodes, starting the walks at start. With space, the probes use those cells (and, when they are
// fewer than the heap's free space and a probe runs out of them, a larger set allocated on demand).
struct ColumnRunner {
    Store& s;
    GridLoop& g;
    const std::vector<float>& ys;

    ColumnOutcome Run(int i, float x, int start, NeighbourWork& w, ProbeSpace* space, std::vector<int>* big) const
    {
        ColumnOutcome out;
        int nodeStart = start;
        const int freeCells = s.LTOP - s.LFREE;
        const bool derivatives = g.ZGRIDX || g.ZGRIDY;
        for (int j = 1; j <= g.NV; ++j) {
            const float y = ys[j];
            Interpolants r;
            int near = 0;
            int st = g.GRAD ? Tile4InterpGrad(s, nodeStart, x, y, near, w, g.VAL, g.GRAD, r, space, derivatives)
                            : Tile4Interp(s, nodeStart, x, y, near, w, g.VAL, r, space, derivatives);
            if (st == kHeapFull && space && space->top < freeCells) {
                // Only a degenerate walk needs more cells than a probe within the neighbour room.
                try {
                    big->resize(std::size_t(freeCells));
                } catch (const std::bad_alloc&) {
                    out.failRow = j;
                    out.failStatus = kAllocationFailed;
                    return out;
                }
                ProbeSpace wide{big->data(), 0, freeCells};
                st = g.GRAD ? Tile4InterpGrad(s, nodeStart, x, y, near, w, g.VAL, g.GRAD, r, &wide, derivatives)
                            : Tile4Interp(s, nodeStart, x, y, near, w, g.VAL, r, &wide, derivatives);
            }
            if (st == kOk || st == kCoincident) {
                const std::size_t k = std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(g.LDZ);
                g.ZGRID[k] = r.ZC1;
                if (g.ZGRIDX) g.ZGRIDX[k] = r.ZC1X;
                if (g.ZGRIDY) g.ZGRIDY[k] = r.ZC1Y;
                if (!out.written) out.written = true, out.first = r.ZC1;
                if (!std::isnan(r.ZC1)) out.numbers.Add(r.ZC1);
                if (out.firstNear == 0) out.firstNear = near;
                nodeStart = near;
            } else if (st == kOutside) {
                out.outside = true;
            } else {
                out.failRow = j;
                out.failStatus = st;
                return out;
            }
        }
        return out;
    }
};

// Nodes not strictly inside the window get the middle of the range of the values written.
void FillOutside(const Store& s, GridLoop& g, const std::vector<float>& xs, const std::vector<float>& ys)
{
    const float mid = (g.ZMAX + g.ZMIN) / 2.0f;
    for (int i = 1; i <= g.NU; ++i)
        for (int j = 1; j <= g.NV; ++j) {
            int jn;
            float dmax;
            if (Tile4Inside(s, xs[i], ys[j], jn, dmax) == kOk) continue;
            const std::size_t k = std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(g.LDZ);
            g.ZGRID[k] = mid;
            if (g.ZGRIDX) g.ZGRIDX[k] = 0.0f;
            if (g.ZGRIDY) g.ZGRIDY[k] = 0.0f;
        }
}

int SerialLoop(Store& s, NeighbourWork& w, GridLoop& g, const std::vector<float>& xs, const std::vector<float>& ys)
{
    ColumnRunner runner{s, g, ys};
    int status = kOk;
    int S = s.NSTART;
    Range range;
    for (int i = 1; i <= g.NU; ++i) {
        if (S == 0) S = s.NSTART;
        const ColumnOutcome c = runner.Run(i, xs[i], S, w, nullptr, nullptr);
        c.AddTo(range);
        g.ZMIN = range.zmin, g.ZMAX = range.zmax;
        if (c.failStatus) return c.failStatus;
        if (c.outside) status = kOutside;
        S = c.firstNear;
        ReportPercent(i, g.NU, 100);
    }
    if (status != kOk) FillOutside(s, g, xs, ys);
    return status;
}

// The walk start of every column, as the single-thread loop would have it: each column starts at the nearest data
// point of the first node of the column before it that lies inside the window. False when that cannot be told
// without running the loop itself.
bool ColumnStarts(const Store& s, const std::vector<float>& xs, const std::vector<float>& ys, int NU, int NV,
                  std::vector<int>& starts)
{
    if (s.NACPT < 1) return false;
    starts.assign(std::size_t(NU) + 1, 0);
    int S = s.NSTART;
    for (int i = 1; i <= NU; ++i) {
        if (S == 0) S = s.NSTART;
        starts[i] = S;
        S = 0;
        for (int j = 1; j <= NV; ++j) {
            int jn;
            float dmax;
            if (Tile4Inside(s, xs[i], ys[j], jn, dmax) != kOk) continue;
            int near = 0;
            float dsq;
            const int st = Tile4Nearest(s, starts[i], s.EPS, xs[i], ys[j], near, dsq);
            if (st != kOk && st != kCoincident) return false;
            S = near;
            break;
        }
    }
    return true;
}

struct ThreadScratch {
    std::unique_ptr<float[]> sarea, dsarea, dxy;
    std::vector<int> cells, big;
    NeighbourWork w;
    ProbeSpace space;
};

// Columns in parallel. Only the calling thread sends texts, in the single-thread order; the results, the status and
// the nodes left untouched after a stop are those of the single-thread loop. Returns false (having changed nothing)
// when the parallel run cannot be set up.
bool ParallelLoop(Store& s, NeighbourWork& w, GridLoop& g, const std::vector<float>& xs, const std::vector<float>& ys,
                  int& status)
{
    std::vector<int> starts;
    std::vector<ColumnOutcome> outcome;
    std::unique_ptr<std::atomic<int>[]> done;
    try {
        if (!ColumnStarts(s, xs, ys, g.NU, g.NV, starts)) return false;
        outcome.resize(std::size_t(g.NU) + 1);
        done.reset(new std::atomic<int>[std::size_t(g.NU) + 1]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i <= g.NU; ++i) done[i].store(0);
    const int threads = std::min(g.threads, g.NU);
    const int freeCells = s.LTOP - s.LFREE;
    const int ownCells = std::min(freeCells, 4 * w.NW + 64);
    const std::size_t nodes = std::size_t(g.LDZ) * std::size_t(g.NV);

    std::vector<ThreadScratch> scratch;
    // What the nodes held before the loop, for a stop: a grid preset to one bit pattern needs no copy.
    float* grids[3] = {g.ZGRID, g.ZGRIDX, g.ZGRIDY};
    std::unique_ptr<float[]> keep[3];
    float preset[3] = {0, 0, 0};
    try {
        scratch.resize(std::size_t(threads));
        for (auto& t : scratch) {
            t.sarea.reset(new float[std::size_t(w.NW)]);
            t.dsarea.reset(new float[2 * std::size_t(w.NW)]);
            t.dxy.reset(new float[2 * std::size_t(w.NW)]);
            t.cells.resize(std::size_t(std::max(ownCells, 2)));
            t.w = w;
            t.w.SAREA = t.sarea.get();
            t.w.DSAREA = t.dsarea.get();
            t.w.DXY = t.dxy.get();
            t.space = ProbeSpace{t.cells.data(), 0, ownCells};
        }
        for (int k = 0; k < 3; ++k) {
            if (!grids[k]) continue;
            preset[k] = grids[k][0];
            bool uniform = true;
            for (std::size_t m = 1; m < nodes && uniform; ++m)
                uniform = std::memcmp(&grids[k][m], &preset[k], sizeof(float)) == 0;
            if (uniform) continue;
            keep[k].reset(new float[nodes]);
            std::memcpy(keep[k].get(), grids[k], nodes * sizeof(float));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    std::atomic<int> next{1};
    std::atomic<bool> cancel{false};
    ColumnRunner runner{s, g, ys};

    // Threads take blocks of adjacent columns, so that no two of them write into one cache line of the grids at
    // the same time (node (i, j) lies next to node (i + 1, j)).
    constexpr int kBlock = 16;
    auto work = [&](ThreadScratch& t) {
        for (;;) {
            const int first = next.fetch_add(kBlock);
            if (first > g.NU) break;
            for (int i = first; i < first + kBlock && i <= g.NU; ++i) {
                if (!cancel.load(std::memory_order_relaxed))
                    outcome[i] = runner.Run(i, xs[i], starts[i], t.w, &t.space, &t.big);
                done[i].store(1, std::memory_order_release);
                done[i].notify_one();
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        for (int k = 0; k < threads; ++k) pool.emplace_back(work, std::ref(scratch[std::size_t(k)]));
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones started, or the calling thread alone, finish the columns.
        if (pool.empty()) work(scratch[0]);
    }

    int failColumn = 0;
    bool outside = false;
    for (int i = 1; i <= g.NU; ++i) {
        done[i].wait(0, std::memory_order_acquire);
        if (outcome[i].failStatus) {
            failColumn = i;
            cancel = true;
            break;
        }
        outside = outside || outcome[i].outside;
        ReportPercent(i, g.NU, 100);
    }
    for (auto& t : pool) t.join();

    if (failColumn) {
        // The single-thread loop stops at the failing node: everything after it stays as it was.
        const ColumnOutcome& f = outcome[std::size_t(failColumn)];
        for (int i = failColumn; i <= g.NU; ++i)
            for (int j = i == failColumn ? f.failRow : 1; j <= g.NV; ++j) {
                const std::size_t k = std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(g.LDZ);
                for (int m = 0; m < 3; ++m)
                    if (grids[m]) grids[m][k] = keep[m] ? keep[m][k] : preset[m];
            }
        status = f.failStatus;
        return true;
    }

    Range range;
    for (int i = 1; i <= g.NU; ++i) outcome[std::size_t(i)].AddTo(range);
    g.ZMIN = range.zmin, g.ZMAX = range.zmax;
    status = outside ? kOutside : kOk;
    if (outside) FillOutside(s, g, xs, ys);
    return true;
}
}  // namespace

int Tile4GridInterp(Store& s, NeighbourWork& w, GridLoop& g)
{
    std::vector<float> xs, ys;
    try {
        xs.reserve(std::size_t(g.NU) + 1);
        ys.reserve(std::size_t(g.NV) + 1);
    } catch (const std::bad_alloc&) {
        scatterfit::AllocationError();
        return kAllocationFailed;
    }
    g.ZMIN = 1.0f;
    g.ZMAX = 0.0f;
    const float DX = (g.GXMAX - g.GXMIN) / float(g.NU);
    const float DY = (g.GYMAX - g.GYMIN) / float(g.NV);
    const float x0 = g.GXMIN - DX * 0.5f;
    const float y0 = g.GYMIN - DY * 0.5f;
    Positions(x0, DX, g.NU, xs);
    Positions(y0, DY, g.NV, ys);

    const bool parallel = g.threads > 1 && g.NU >= 4 && std::size_t(g.NU) * std::size_t(g.NV) >= 16384;
    int status = kOk;
    if (parallel && ParallelLoop(s, w, g, xs, ys, status)) return status;
    return SerialLoop(s, w, g, xs, ys);
}

int Tile4Grid(float* PT, const float* VAL, int N, float* GRAD, int MODE, float XMIN, float XMAX, float YMIN, float YMAX,
              float GXMIN, float GXMAX, float GYMIN, float GYMAX, int NX, int NY, float* ZGRID, float* ZGRIDX,
              float* ZGRIDY, int threads)
{
    using scatterfit::Allocate;
    const long long ltop = 10LL * N;
    if (ltop > 0x7fffffffLL) {
        scatterfit::AllocationError();
        return kAllocationFailed;
    }
    int NSTART = 0;
    const float EPSW = 0.0f, EPS = 1.0E-5f;
    int NW = 1000;
    for (int attempt = 1;; ++attempt) {
        auto HEAP = Allocate<int>(std::size_t(ltop));
        auto LPT = Allocate<int>(std::size_t(N));
        auto SAREA = Allocate<float>(std::size_t(NW));
        auto DSAREA = Allocate<float>(2 * std::size_t(NW));
        auto DXY = Allocate<float>(2 * std::size_t(NW));
        auto DZ = Allocate<float>(std::size_t(NW));
        if (!HEAP || !LPT || !SAREA || !DSAREA || !DXY || !DZ) return kAllocationFailed;

        float CN[12];
        int LCN[4];
        int st = Tile4Box(CN, 4, XMIN, XMAX, YMIN, YMAX);
        if (st == kOk) {
            Store s;
            s.CN = CN;
            s.NCN = 4;
            s.LCN = LCN;
            s.PT = PT;
            s.NPT = N;
            s.LPT = LPT.get();
            s.NSTART = NSTART;
            s.HEAP = HEAP.get();
            s.LTOP = int(ltop);
            s.EPSW = EPSW;
            s.EPS = EPS;
            WalkHint hint;
            WalkHint* h = &hint;
            try {
                hint.Setup(XMIN, XMAX, YMIN, YMAX, N);
            } catch (const std::bad_alloc&) {
                h = nullptr;
            }
            st = Tile4Build(s, h);
            NSTART = s.NSTART;
            if (st == kOk) {
                NeighbourWork w;
                w.SAREA = SAREA.get();
                w.DSAREA = DSAREA.get();
                w.DXY = DXY.get();
                w.DZ = DZ.get();
                w.NW = NW;
                GridLoop g;
                g.VAL = VAL;
                g.GRAD = MODE == 0 ? nullptr : GRAD;
                g.ZGRID = ZGRID;
                g.ZGRIDX = ZGRIDX;
                g.ZGRIDY = ZGRIDY;
                g.LDZ = NX;
                g.NU = NX;
                g.NV = NY;
                g.GXMIN = GXMIN;
                g.GXMAX = GXMAX;
                g.GYMIN = GYMIN;
                g.GYMAX = GYMAX;
                g.threads = threads;
                if (MODE == 1) st = Tile4Gradients(s, VAL, w, GRAD);
                if (st == kOk) st = Tile4GridInterp(s, w, g);
            }
        }
        if (st == kTooManyNeighbours && attempt < 5) {
            NW *= 2;
            continue;
        }
        return st;
    }
}

}  // namespace tile4
