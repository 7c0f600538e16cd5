#pragma once
// The regional terrain correction: every station's ring r1..r2 on an elevation grid, computed on a pool of
// threads while one coordinating thread hands the stations out in order. The stations are independent, so any
// number of threads gives the same bits. A station that cannot be corrected (a missing coordinate or elevation,
// or an engine status other than 1) gets the missing value and is counted.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "kv/message.h"

namespace kvgrav {

// A grid file as the correction uses it: absolute extents and the node elevations (u fastest).
struct TerrainGrid {
    int nU = 0, nV = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::vector<double> elevations;
};

enum class GridLoad {
    Loaded,
    Unreadable,  // the grid file could not be read
    Rotated,  // a rotation angle beyond 0.001 degrees (or none at all)
    Unusable,  // fewer than 2 nodes a side, or extents that are no numbers or do not increase
};
// Reads a grid file; the grid is left as it was unless Loaded.
GridLoad LoadTerrainGrid(const std::string& path, TerrainGrid& grid);

// The stations: easting, northing and elevation of every location (1e30 missing).
struct TerrainStations {
    std::vector<double> x, y, z;
};

struct TerrainRun {
    std::vector<double> values;  // one per station; 1e30 where none could be computed (or none was handed out)
    int failed = 0;  // stations handed out that could not be corrected
    int handedOut = 0;
    bool cancelled = false;
};

// The engine's texts go to a window of this library that drops them where they are sent.
HWND DroppedTexts();

// Corrects the stations on threads threads (0: as many as the numeric libraries use, scatterfit::WorkerThreadCount():
// KV_NUMERIC_THREADS when set, else every core). handOut(i) runs on the calling thread just before station i goes
// to the pool, in station order; once cancel is set no further station is handed out, and the stations in flight
// finish.
TerrainRun CorrectTerrain(const TerrainGrid& grid, double density, float innerRadius, float outerRadius,
                          const TerrainStations& stations, unsigned threads, const std::function<void(int)>& handOut,
                          const std::atomic<bool>& cancel);

}  // namespace kvgrav
