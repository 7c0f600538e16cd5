/*
 * Loads an elevation grid and computes one correction value per station on a pool of threads. The
 * calling thread acts as coordinator: it queues stations in order, no more at once than there are
 * threads, while the workers take them off the queue and write each result into that station's own
 * slot. One mutex and one condition variable guard the queue, the in-flight count and the closing
 * flag. Results are summed up only after the pool has been joined.
 */
#include "TerrainCorrection.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "GravChannels.h"
#include "kv/core/KVGridFile.h"
#include "kv/gravity/grav_reduce.h"
#include "kv/interp/parallel_calls.h"

namespace kvgrav {
namespace {

class DroppingTarget : public KVMessageTarget {
public:
    LRESULT Send(UINT, WPARAM, LPARAM) override { return 0; }
    bool Post(UINT, WPARAM, LPARAM) override { return true; }
};

}  // namespace

GridLoad LoadTerrainGrid(const std::string& path, TerrainGrid& grid)
{
    int nU = 0, nV = 0;
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0, xc = 0, yc = 0, radius = 0;
    float angle = 0;
    double *X = nullptr, *Y = nullptr, *Z = nullptr;
    // Opening the file first separates a path that cannot be opened (Unusable) from one that opens
    // but does not parse (Unreadable); the dialog shows its own message only for the former.
    if (!std::ifstream(path, std::ios::binary)) return GridLoad::Unusable;
    if (!ReadTGFFile(path, nU, nV, uMin, uMax, vMin, vMax, xc, yc, angle, radius, X, Y, Z)) return GridLoad::Unreadable;
    // The reader hands back raw arrays; taking ownership here frees them on each return below.
    std::unique_ptr<double[]> ownX(X), ownY(Y), ownZ(Z);
    // Written as a negated test so that an angle that is NaN also counts as rotated.
    if (!(std::fabs(angle) <= 0.001f)) return GridLoad::Rotated;
    // One infinite or NaN term makes the whole sum non-finite, so a single test covers all six
    // numbers.
    const bool increasing = std::isfinite(uMin + uMax + vMin + vMax + xc + yc) && uMax > uMin && vMax > vMin;
    if (nU < 2 || nV < 2 || !Z || !increasing) return GridLoad::Unusable;
    grid.nU = nU;
    grid.nV = nV;
    // The file's extents are relative to its centre: uMin -500 with xc 10000 gives xMin 9500.
    grid.xMin = uMin + xc;
    grid.xMax = uMax + xc;
    grid.yMin = vMin + yc;
    grid.yMax = vMax + yc;
    grid.elevations.assign(Z, Z + static_cast<std::size_t>(nU) * nV);
    // A node that is no number is a blank node.
    for (double& z : grid.elevations)
        if (!std::isfinite(z)) z = kMissing;
    return GridLoad::Loaded;
}

HWND DroppedTexts()
{
    static DroppingTarget target;
    return &target;
}

TerrainRun CorrectTerrain(const TerrainGrid& grid, double density, float innerRadius, float outerRadius,
                          const TerrainStations& stations, unsigned threads, const std::function<void(int)>& handOut,
                          const std::atomic<bool>& cancel)
{
    const int n = static_cast<int>(std::min({stations.x.size(), stations.y.size(), stations.z.size()}));
    TerrainRun run;
    run.values.assign(static_cast<std::size_t>(n), kMissing);
    if (n == 0) return run;
    std::vector<double> densities(grid.elevations.size(), density);
    // One char per station, not vector<bool>, whose packed bits would make threads writing
    // neighbouring stations race.
    std::vector<char> failed(static_cast<std::size_t>(n), 0);
    double* elevations = const_cast<double*>(grid.elevations.data());

    // Runs on the pool threads without the lock: it reads shared input and writes only the slots
    // of station i, so no two threads touch the same element.
    auto compute = [&](int i) {
        const double x = stations.x[i], y = stations.y[i], z = stations.z[i];
        if (!IsUsable(x) || !IsUsable(y) || !IsUsable(z) || grid.elevations.empty()) {
            failed[i] = 1;
            return;
        }
        double c = 0;
        const int status = Export_TOPOCORRECTION(1, innerRadius, outerRadius, grid.xMin, grid.xMax, grid.yMin,
                                                 grid.yMax, grid.nU, grid.nV, elevations, densities.data(), x, y, z, c,
                                                 DroppedTexts());
        if (status == 1 && std::isfinite(c))
            run.values[i] = c;
        else
            failed[i] = 1;
    };

    if (threads == 0) threads = static_cast<unsigned>(scatterfit::WorkerThreadCount());
    // More threads than stations would only idle: 8 threads for 3 stations become 3.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(n));
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<int> queue;
    unsigned inFlight = 0;
    bool closed = false;
    auto worker = [&]() {
        for (;;) {
            int i = -1;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !queue.empty() || closed; });
                // An empty queue after the wait means closed, so stations queued before closing
                // are still computed.
                if (queue.empty()) return;
                i = queue.front();
                queue.pop_front();
            }
            compute(i);
            {
                std::lock_guard<std::mutex> lock(mutex);
                --inFlight;
            }
            // Workers and the coordinator wait on the same variable, so waking just one could wake
            // the wrong side.
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);

    for (int i = 0; i < n; ++i) {
        if (cancel.load()) {
            run.cancelled = true;
            break;
        }
        {
            // A station is handed out only when a thread is free for it, so the texts keep pace with the work.
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return inFlight < threads; });
        }
        if (handOut) handOut(i);
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(i);
            // Counted under the same lock as the push; otherwise a quick worker could decrement
            // the unsigned count below zero.
            ++inFlight;
        }
        changed.notify_all();
        ++run.handedOut;
        // Catches a cancel that arrives while the last station is handed out, when the test at the
        // top of the loop would not run again.
        if (cancel.load()) {
            run.cancelled = true;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }
    changed.notify_all();
    for (std::thread& t : pool) t.join();
    for (int i = 0; i < run.handedOut; ++i) run.failed += failed[i];
    return run;
}

}  // namespace kvgrav
