// Terrain corrections of many stations from a scattered elevation and density model: the model is gridded once,
// then the stations are computed on all cores. Each station's texts are collected and sent from the calling
// thread in station order, so the window sees what a single-threaded run sends; the results do not depend on
// the number of threads.
#include "topo_density.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "common.h"
#include "kv/gravity/grav_reduce.h"
#include "kv/numeric/status_channel.h"
#include "kv/numeric/threads.h"
#include "projection.h"
#include "regional_grid.h"
#include "terrain_engine.h"

namespace kvgrav {
namespace {

// One station's input and result. The calling thread fills skip and the projected position before
// a worker starts; after that only the worker that claimed the index writes correction and texts.
// A skipped station keeps the initial kMissing, which goes to the caller unchanged.
struct StationJob {
    bool skip = false;  // a missing coordinate or elevation
    double x = 0, y = 0, z = 0;
    double correction = kMissing;
    std::vector<std::string> texts;
};

// Compares each valid density with the valid one before it, stepping over missing entries: 2.67,
// missing, 2.67 gives false, and 2.67, 2.70 gives true at the second value. An empty or wholly
// missing list gives false, which leads the caller to the constant-density branch.
bool DensitiesVary(int count, const double* d)
{
    double previous = 0;
    bool havePrevious = false;
    for (int i = 0; i < count; ++i) {
        if (std::fabs(d[i]) >= kMissing) continue;
        if (havePrevious && std::fabs(d[i] - previous) > 1e-8) return true;
        previous = d[i];
        havePrevious = true;
    }
    return false;
}

}  // namespace

// The station loop of the entry on the gridded model (see the header).
void CorrectStations(const StationGrid& grid, double zoneLongitude, bool polar, const double* sLat, const double* sLon,
                     const double* sElev, int n, float r1, float r2, double* corrections, unsigned threads)
{
    std::vector<StationJob> jobs(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        StationJob& job = jobs[i];
        // The comparisons are negated so that a NaN, which fails every comparison, is skipped like
        // a missing value.
        if (!(std::fabs(sLat[i]) < kMissing) || !(std::fabs(sLon[i]) < kMissing) || !(std::fabs(sElev[i]) < kMissing)) {
            job.skip = true;
            continue;
        }
        ProjectUtmUps(sLon[i], sLat[i], zoneLongitude, polar, job.x, job.y);
        job.z = sElev[i];
    }

    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    // One flag per station, written and read under the mutex. Setting it after the job is complete
    // is what lets the calling thread read that job's correction and texts without a lock of its
    // own.
    std::vector<char> done(jobs.size(), 0);
    auto work = [&]() {
        for (;;) {
            // The atomic increment hands each index to exactly one worker, so no two threads touch
            // the same job. A worker leaves once it draws an index of n or more.
            const int i = next.fetch_add(1);
            if (i >= n) return;
            StationJob& job = jobs[i];
            if (!job.skip) {
                TextCapture capture(job.texts);
                double c = 0;
                const int status = TerrainCorrectionAtStation(1, r1, r2, grid, job.x, job.y, job.z, c);
                job.correction = status >= 1 ? c : kMissing;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                done[i] = 1;
            }
            finished.notify_all();
        }
    };
    if (threads == 0) threads = static_cast<unsigned>(kvnum::AvailableProcessors());
    // No more threads than stations; with no stations the lower bound of 1 still applies, and that
    // worker returns at once.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(n, 1)));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

    // The calling thread sends every text, station after station.
    for (int i = 0; i < n; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate is tested before sleeping, so a station that finished before this wait
            // began is not missed.
            finished.wait(lock, [&] { return done[i] != 0; });
        }
        if (!jobs[i].skip) {
            char text[64];
            std::snprintf(text, sizeof text, "Processing Station %d", i + 1);
            kvstatus::Text(text);
            for (const std::string& t : jobs[i].texts) kvstatus::Text(t.c_str());
        }
        corrections[i] = jobs[i].correction;
    }
    // The workers use this function's locals by reference, so they must end before it returns.
    for (std::thread& t : pool) t.join();
}

int TopoCorrectionDensity(int count, const double* demLat, const double* demLon, const double* demElev,
                          const double* demDensity, const double* sLat, const double* sLon, const double* sElev, int n,
                          double r1d, double r2d, double* corrections, HWND window, unsigned threads)
{
    kvstatus::Init(window, "");
    const float r1 = static_cast<float>(r1d), r2 = static_cast<float>(r2d);

    // The mean longitude of the model points with both coordinates valid fixes one zone for all
    // stations, so their x and y share a single plane.
    double lonSum = 0;
    int lonCount = 0;
    for (int i = 0; i < count; ++i)
        if (std::fabs(demLat[i]) < kMissing && std::fabs(demLon[i]) < kMissing) {
            lonSum += demLon[i];
            ++lonCount;
        }
    // One valid station beyond 80 degrees north or south switches the whole run to the polar
    // projection; exactly 80 does not.
    bool polar = false;
    for (int i = 0; i < n; ++i)
        if (std::fabs(sLat[i]) < kMissing && std::fabs(sLon[i]) < kMissing && std::fabs(sElev[i]) < kMissing &&
            (sLat[i] < -80 || sLat[i] > 80))
            polar = true;

    // The gridding call gets bare pointers and reports nx and ny only afterwards, so the arrays
    // are sized for the largest grid beforehand.
    std::vector<double> xAxis(kMaxAxisValues), yAxis(kMaxAxisValues), elevation(kMaxGridNodes), density;
    int nx = 0, ny = 0;
    if (GridElevationModel(1, 0, count, demLat, demLon, demElev, sLat, sLon, n, r2, xAxis.data(), yAxis.data(), nx, ny,
                           elevation.data(), window) < 0) {
        Say("Inadequate DEM!");
        return -1;
    }
    const std::size_t nodes = static_cast<std::size_t>(nx) * ny;
    // Varying densities go through the same gridding as the elevations, with the same points,
    // stations and radius.
    if (DensitiesVary(count, demDensity)) {
        density.resize(kMaxGridNodes);
        std::vector<double> xd(kMaxAxisValues), yd(kMaxAxisValues);
        int nxd = 0, nyd = 0;
        if (GridElevationModel(1, 0, count, demLat, demLon, demDensity, sLat, sLon, n, r2, xd.data(), yd.data(), nxd,
                               nyd, density.data(), window) < 0) {
            Say("Inadequate DEM!");
            return -1;
        }
    } else {
        // A uniform density needs no gridding: the mean of the valid values is given to every
        // node, or 0 when none is valid.
        double sum = 0;
        int m = 0;
        for (int i = 0; i < count; ++i)
            if (std::fabs(demDensity[i]) < kMissing) {
                sum += demDensity[i];
                ++m;
            }
        density.assign(nodes, m ? sum / m : 0.0);
    }

    // The grid points into the local vectors, which stay alive because CorrectStations joins its
    // workers before returning.
    const StationGrid grid{xAxis[0], xAxis[nx - 1], yAxis[0], yAxis[ny - 1], nx, ny, elevation.data(), density.data()};
    // The model's zone and projection, for every station.
    const double zoneLongitude = lonCount ? lonSum / lonCount : 0;
    CorrectStations(grid, zoneLongitude, polar, sLat, sLon, sElev, n, r1, r2, corrections, threads);
    return 1;
}

}  // namespace kvgrav

extern "C" {

int Export_TopoCorrectionDensity(int, int count, double* demLatitude, double* demLongitude, double* demElevation,
                                 double* demDensity, double* stationLatitude, double* stationLongitude,
                                 double* stationElevation, int n, double r1, double r2, double* corrections,
                                 HWND window)
{
    return kvgrav::TopoCorrectionDensity(count, demLatitude, demLongitude, demElevation, demDensity, stationLatitude,
                                         stationLongitude, stationElevation, n, r1, r2, corrections, window, 0);
}

}  // extern "C"
