#pragma once
// The regional elevation grid: points given by longitude, latitude and elevation are projected to UTM (or polar
// stereographic) coordinates, points that coincide are merged, and the rest are gridded by natural-neighbour
// interpolation into a grid file of the terrain correction.
#include <functional>
#include <string>
#include <vector>

#include "kv/message.h"
#include "kv/tool_run.h"

namespace kvgrav {

struct ElevationPoints {
    std::vector<double> lon, lat, elevation;
};

// The two functions of the projection library the grid needs: latitude and longitude to UTM (or polar
// stereographic) coordinates, and a longitude's zone. The wizard binds them by name from the library it loads;
// by default they are the ones this library links.
struct ProjectionEntries {
    int (*toMercator)(int kind, int south, int eastWest, double longitude, double latitude, int ellipsoid,
                      double* easting, double* northing);
    int (*longitudeToZone)(int eastWest, double longitude, int* zone);
};
ProjectionEntries LinkedProjection();

// The UTM zone of a longitude (signed degrees).
int ZoneOfLongitude(double longitude, const ProjectionEntries& projection = LinkedProjection());

struct RegionalGridSettings {
    std::string gridPath;
    double cell = 1000;
    int ellipsoid = 22;  // projection code
    bool polar = false;
    ProjectionEntries projection = LinkedProjection();
};

struct RegionalGridResult {
    KVToolStatus status = KVToolStatus::Refused;
    int nU = 0, nV = 0;
    double xCenter = 0, yCenter = 0, uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    int used = 0;  // points gridded (after the merge)
    int left = 0;  // points left out for a missing or unprojectable position
    int gridStatus = 0;  // the interpolation's status
};

// The node counts of a grid of cell size over the extents: truncated, at least 3; false when the cell is no
// positive number or gives more than 10^8 nodes.
bool GridNodeCounts(double xSpan, double ySpan, double cell, int& nU, int& nV);

// Projects, merges, grids and saves. Refusals and failures come with their messages (no point with a position
// that can be projected, "Check settings for grid cell size", a grid file that cannot be written). Progress: the
// projection, then the interpolation's texts.
// stage, when given, hears the status text of each step: "Calculate UTM Coordinates..." as the projection starts,
// "" when it is done, "Build Grid..." as the gridding starts.
RegionalGridResult BuildRegionalGrid(const ElevationPoints& points, const RegionalGridSettings& settings,
                                     const KVToolProgress& progress = {}, HWND textWindow = nullptr,
                                     const std::function<void(const std::string&)>& stage = {});

}  // namespace kvgrav
