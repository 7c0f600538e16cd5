// Tiled point-to-point interpolation: data sorted into coarse cells of the grid frame, targets cut into chunks, and
// one interpolation call per chunk with the data of the cells around its targets.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "kv/interp/parallel_calls.h"
#include "kv/interp/point_sets.h"
#include "kv/numeric/constants.h"
#include "kv/user_messages.h"
#include "profile_interp_internal.h"

namespace profileinterp {

namespace {
bool Usable(float f)
{
    return std::isfinite(f) && std::fabs(f) < 1e30f;
}

struct Frame {
    float x0, y0;
    float c;  // cosine, rounded to float
    double s;  // sine
    void Rotate(float x, float y, float& u, float& v) const
    {
        const double dx = double(x) - x0, dy = double(y) - y0;
        u = float(dy * s + dx * c);
        v = float(dy * c - dx * s);
    }
};

// trunc((q - lo) / cell) as a cell number, or -1 when that lies outside 0..count-1.
int CellOf(float q, float lo, double cell, int count)
{
    const double t = std::trunc((double(q) - lo) / cell);
    if (!(t >= 0.0) || t >= double(count)) return -1;
    return int(t);
}

void Progress(HWND window, int percent)
{
    if (!window) return;
    char text[32];
    std::snprintf(text, sizeof text, " %% completed %d", percent);
    SendMessage(window, UM_TEXT, 0, reinterpret_cast<LPARAM>(text));
}
}  // namespace

void SplitCount(int nOut, int chunks, int& size, int& larger)
{
    size = nOut / chunks;
    larger = nOut % chunks;
}

int Tiled(float stepX, float stepY, float angle, const float* origin, int nOut, float* xOut, float* yOut, float* zOut,
          float* vOut, float zLevel, int nIn, float* xIn, float* yIn, float* zIn, float* vIn, HWND window,
          int directLimit, int chunkTargets, int threads)
{
    return TiledSets(stepX, stepY, angle, origin, nOut, xOut, yOut, zOut, &vOut, zLevel, nIn, xIn, yIn, zIn, &vIn, 1,
                     window, directLimit, chunkTargets, threads);
}

int TiledSets(float stepX, float stepY, float angle, const float* origin, int nOut, float* xOut, float* yOut,
              float* zOut, float* const* vOut, float zLevel, int nIn, float* xIn, float* yIn, float* zIn,
              float* const* vIn, int sets, HWND window, int directLimit, int chunkTargets, int threads)
{
    sets = std::clamp(sets, 1, kMostSets);
    // One call per chunk for all the sets, or one for each.
    auto formal = [&](int count, float* x, float* y, float* z, float* const* out, int n, float* dx, float* dy,
                      float* dz, float* const* values) {
        if (sets == 1) {
            Interp_From_Profiles_To_ProfilesFormal(count, x, y, z, out[0], zLevel, n, dx, dy, dz, values[0], window);
            return;
        }
        Interp_From_Profiles_To_ProfilesFormalSets(count, x, y, z, const_cast<float**>(out), zLevel, n, dx, dy, dz,
                                                   const_cast<float**>(values), sets, window);
    };
    if (nIn <= directLimit) {
        formal(nOut, xOut, yOut, zOut, vOut, nIn, xIn, yIn, zIn, vIn);
        return 0;
    }
    if (nOut <= 0) return nOut;
    const double cellX = 50.0 * double(stepX), cellY = 50.0 * double(stepY);
    if (!(cellX >= 1e-10) || !(cellY >= 1e-10)) return -1;
    try {
        const double a = double(angle) * kvnum::kPiGridRotation * 0.005555555555555556;
        const Frame frame{origin[0], origin[1], float(std::cos(a)), std::sin(a)};

        // Data in the frame; a point with a blank position has no place in any cell and is left out.
        std::vector<float> du, dv, dval[kMostSets];
        du.reserve(std::size_t(nIn)), dv.reserve(std::size_t(nIn));
        for (int m = 0; m < sets; ++m) dval[m].reserve(std::size_t(nIn));
        float minU = 1e25f, maxU = -1e25f, minV = 1e25f, maxV = -1e25f;
        for (int k = 0; k < nIn; ++k) {
            if (!Usable(xIn[k]) || !Usable(yIn[k])) continue;
            float u, v;
            frame.Rotate(xIn[k], yIn[k], u, v);
            du.push_back(u), dv.push_back(v);
            for (int m = 0; m < sets; ++m) dval[m].push_back(vIn[m][k]);
            minU = std::min(minU, u), maxU = std::max(maxU, u);
            minV = std::min(minV, v), maxV = std::max(maxV, v);
        }
        const int n = int(du.size());
        if (n == 0) return 0;
        const double nxd = std::trunc((double(maxU) - minU) / cellX) + 1.0;
        const double nyd = std::trunc((double(maxV) - minV) / cellY) + 1.0;
        if (nxd * nyd > 5e8) return -1;
        const int nx = int(nxd), ny = int(nyd);

        // Cells, column by column: each occupied cell numbered in scan order, its points in input order.
        std::vector<int> table(std::size_t(nx) * std::size_t(ny), -1);
        std::vector<int> cellOfPoint(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const int cx = CellOf(du[std::size_t(k)], minU, cellX, nx);
            const int cy = CellOf(dv[std::size_t(k)], minV, cellY, ny);
            if (cx < 0 || cy < 0) return 0;
            cellOfPoint[std::size_t(k)] = cx * ny + cy;
            table[std::size_t(cx) * std::size_t(ny) + std::size_t(cy)] = 1;
        }
        int buckets = 0;
        for (int& t : table)
            if (t == 1) t = buckets++;
        if (buckets == 0) return 0;
        std::vector<int> start(std::size_t(buckets) + 1, 0);
        for (int k = 0; k < n; ++k) ++start[std::size_t(table[std::size_t(cellOfPoint[std::size_t(k)])]) + 1];
        for (int b = 0; b < buckets; ++b) start[std::size_t(b) + 1] += start[std::size_t(b)];
        std::vector<int> member(static_cast<std::size_t>(n));
        {
            std::vector<int> fill(start.begin(), start.end() - 1);
            for (int k = 0; k < n; ++k)
                member[std::size_t(fill[std::size_t(table[std::size_t(cellOfPoint[std::size_t(k)])])]++)] = k;
        }
        const int E = nOut / chunkTargets + 1;
        int size, larger;
        SplitCount(nOut, E, size, larger);

        // One chunk: its targets in the frame, the data of the cells around them, one interpolation call. Each
        // worker has its own marks and buffers, sized to the chunk it works.
        struct Worker {
            std::vector<unsigned char> marked;
            std::vector<int> taken;
            std::vector<float> tu, tv, tz, gx, gy, gz, gv[kMostSets];
        };
        // The chunk's targets in the frame and the buckets of the cells around them, marked and listed in the order
        // they are met; returns the number of data points they hold.
        auto mark = [&](Worker& w, int first, int count) {
            w.marked.resize(std::size_t(buckets), 0);
            w.tu.resize(std::size_t(count)), w.tv.resize(std::size_t(count)), w.tz.assign(std::size_t(count), 1.0f);
            std::size_t gathered = 0;
            for (int t = 0; t < count; ++t) {
                float u, v;
                frame.Rotate(xOut[first + t], yOut[first + t], u, v);
                w.tu[std::size_t(t)] = u, w.tv[std::size_t(t)] = v;
                const double fx = std::trunc((double(u) - minU) / cellX), fy = std::trunc((double(v) - minV) / cellY);
                if (!(fx > -2.0 && fx < double(nx) + 1.0 && fy > -2.0 && fy < double(ny) + 1.0)) continue;
                const int cx = int(fx), cy = int(fy);
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) {
                        const int x = cx + i, y = cy + j;
                        if (x < 0 || x >= nx || y < 0 || y >= ny) continue;
                        const int b = table[std::size_t(x) * std::size_t(ny) + std::size_t(y)];
                        if (b < 0 || w.marked[std::size_t(b)]) continue;
                        w.marked[std::size_t(b)] = 1;
                        w.taken.push_back(b);
                        gathered += std::size_t(start[std::size_t(b) + 1] - start[std::size_t(b)]);
                    }
            }
            return gathered;
        };
        // res holds the chunk's results, set after set.
        auto work = [&](Worker& w, int first, int count, std::vector<float>& res) {
            const std::size_t gathered = mark(w, first, count);
            w.gx.resize(gathered), w.gy.resize(gathered), w.gz.assign(gathered, 1.0f);
            for (int s = 0; s < sets; ++s) w.gv[s].resize(gathered);
            std::size_t g = 0;
            for (int b : w.taken) {
                for (int m = start[std::size_t(b)]; m < start[std::size_t(b) + 1]; ++m, ++g) {
                    const int k = member[std::size_t(m)];
                    w.gx[g] = du[std::size_t(k)], w.gy[g] = dv[std::size_t(k)];
                    for (int s = 0; s < sets; ++s) w.gv[s][g] = dval[s][std::size_t(k)];
                }
                w.marked[std::size_t(b)] = 0;
            }
            w.taken.clear();
            res.assign(std::size_t(count) * std::size_t(sets), 1e30f);
            float* out[kMostSets];
            float* values[kMostSets];
            for (int s = 0; s < sets; ++s) {
                out[s] = res.data() + std::size_t(s) * std::size_t(count);
                values[s] = w.gv[s].data();
            }
            formal(count, w.tu.data(), w.tv.data(), w.tz.data(), out, int(gathered), w.gx.data(), w.gy.data(),
                   w.gz.data(), values);
        };
        // A chunk's results into the outputs.
        auto store = [&](const std::vector<float>& res, int first, int count) {
            for (int s = 0; s < sets; ++s)
                std::copy(res.begin() + std::ptrdiff_t(s) * count, res.begin() + std::ptrdiff_t(s + 1) * count,
                          vOut[s] + first);
        };
        std::vector<int> firstOf(std::size_t(E) + 1, 0);
        for (int e = 0; e < E; ++e) firstOf[std::size_t(e) + 1] = firstOf[std::size_t(e)] + size + (e < larger ? 1 : 0);
        auto progress = [&, lastPercent = -1](int e) mutable {
            const int p = int(100LL * (e + 1) / E);
            if (p % 20 == 0 && p != lastPercent) Progress(window, p);
            lastPercent = p;
        };

        const int T = std::clamp(threads, 1, E);
        if (T == 1) {
            Worker w;
            std::vector<float> res;
            scatterfit::ScopedInterpScratch lent;
            for (int e = 0; e < E; ++e) {
                progress(e);
                const int first = firstOf[std::size_t(e)], count = firstOf[std::size_t(e) + 1] - first;
                work(w, first, count, res);
                store(res, first, count);
            }
            return 0;
        }
        // Chunks on T threads. Each chunk's texts and results are held until the calling thread, going through
        // the chunks in order, sends its progress text, then the chunk's texts, and writes its results: what one
        // thread sends and writes, in the same order.
        struct Chunk {
            std::vector<float> res;
            std::vector<scatterfit::HeldText> texts;
            bool failed = false;
            std::atomic<int> done{0};
        };
        std::vector<Chunk> chunks(static_cast<std::size_t>(E));
        // The chunks are handed out largest first (most gathered data, ties in chunk order), so that the last ones
        // to start are the quickest and the threads finish close together; each chunk's data, and so its results,
        // do not depend on when it is worked.
        std::vector<int> order(static_cast<std::size_t>(E));
        {
            std::vector<std::size_t> weight(static_cast<std::size_t>(E));
            Worker w;
            for (int e = 0; e < E; ++e) {
                weight[std::size_t(e)] = mark(w, firstOf[std::size_t(e)],
                                              firstOf[std::size_t(e) + 1] - firstOf[std::size_t(e)]);
                for (int b : w.taken) w.marked[std::size_t(b)] = 0;
                w.taken.clear();
                order[std::size_t(e)] = e;
            }
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return weight[std::size_t(a)] > weight[std::size_t(b)]; });
        }
        std::atomic<int> next{0};
        std::atomic<bool> stop{false};
        auto run = [&] {
            Worker w;
            // The chunks of this thread share one allocation of the interpolation's work cells.
            scatterfit::ScopedInterpScratch lent;
            for (;;) {
                const int i = next.fetch_add(1);
                if (i >= E) break;
                const int e = order[std::size_t(i)];
                Chunk& c = chunks[std::size_t(e)];
                if (stop.load()) {
                    // After a failure no chunk is worked; the calling thread stops at the first chunk, in
                    // chunk order, that failed or was skipped.
                    c.failed = true;
                    c.done.store(1, std::memory_order_release);
                    c.done.notify_one();
                    continue;
                }
                scatterfit::HoldTexts(&c.texts);
                try {
                    work(w, firstOf[std::size_t(e)], firstOf[std::size_t(e) + 1] - firstOf[std::size_t(e)], c.res);
                } catch (const std::bad_alloc&) {
                    c.failed = true;
                    stop = true;
                }
                scatterfit::HoldTexts(nullptr);
                c.done.store(1, std::memory_order_release);
                c.done.notify_one();
            }
        };
        std::vector<std::thread> pool;
        try {
            for (int t = 0; t < T; ++t) pool.emplace_back(run);
        } catch (const std::system_error&) {
            // The threads started, or none, work the chunks; with none the calling thread works them below.
        }
        if (pool.empty()) run();
        int result = 0;
        for (int e = 0; e < E && result == 0; ++e) {
            progress(e);
            Chunk& c = chunks[std::size_t(e)];
            c.done.wait(0, std::memory_order_acquire);
            scatterfit::SendHeldTexts(c.texts);
            if (c.failed) {
                result = -1;
                break;
            }
            store(c.res, firstOf[std::size_t(e)], firstOf[std::size_t(e) + 1] - firstOf[std::size_t(e)]);
            std::vector<float>().swap(c.res);
            std::vector<scatterfit::HeldText>().swap(c.texts);
        }
        stop = true;
        for (auto& t : pool) t.join();
        return result;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

}  // namespace profileinterp

extern "C" int Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(float stepX, float stepY, float angle,
                                                                          float* origin, int nOut, float* xOut,
                                                                          float* yOut, float* zOut, float* vOut,
                                                                          float zLevel, int nIn, float* xIn, float* yIn,
                                                                          float* zIn, float* vIn, HWND window)
{
    return profileinterp::Tiled(stepX, stepY, angle, origin, nOut, xOut, yOut, zOut, vOut, zLevel, nIn, xIn, yIn, zIn,
                                vIn, window, profileinterp::kDirectLimit, profileinterp::kChunkTargets,
                                scatterfit::WorkerThreadCount());
}

extern "C" int Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfoSets(
    float stepX, float stepY, float angle, float* origin, int nOut, float* xOut, float* yOut, float* zOut, float** vOut,
    float zLevel, int nIn, float* xIn, float* yIn, float* zIn, float** vIn, int sets, HWND window)
{
    return profileinterp::TiledSets(stepX, stepY, angle, origin, nOut, xOut, yOut, zOut, vOut, zLevel, nIn, xIn, yIn,
                                    zIn, vIn, sets, window, profileinterp::kDirectLimit, profileinterp::kChunkTargets,
                                    scatterfit::WorkerThreadCount());
}

extern "C" void Export_Interp_From_Profiles_To_ProfilesFormalLarge(int nOut, float* xOut, float* yOut, float* zOut,
                                                                   float* vOut, float zLevel, int nIn, float* xIn,
                                                                   float* yIn, float* zIn, float* vIn, HWND window)
{
    float origin[2] = {395676.0f, 6350622.0f};
    Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(6.95f, 9.56f, 40.0f, origin, nOut, xOut, yOut, zOut,
                                                               vOut, zLevel, nIn, xIn, yIn, zIn, vIn, window);
}
