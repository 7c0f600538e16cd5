#pragma once
// Regular grids in a plane projection from scattered elevation models given by latitude and longitude.
#include "common.h"
#include "kv/message.h"

namespace kvgrav {

// The output buffers every caller provides: values per axis and nodes of one grid.
constexpr int kMaxAxisValues = 1000;
constexpr std::int64_t kMaxGridNodes = 1000000;

// The row of the cell-size table nearest to a latitude (signed; of equal distances the first), and its sizes.
int CellSizeRow(double latitude);
double CellSizeEastWest(int row);
double CellSizeNorthSouth(int row);

struct PlanePoint {
    double x, y, value;
};
// Points of magnitude 1e30 or more in value dropped; points within 1 m in x and y of a group's first point
// merged into their mean.
std::vector<PlanePoint> MergeNearbyPoints(const std::vector<PlanePoint>& points);

// The elevation grid of the terrain engine: node (k, l) at k + nx * l; axes of at most kMaxAxisValues.
int GridElevationModel(int cellRule, int mode, int count, const double* latitude, const double* longitude,
                       const double* value, const double* stationLatitude, const double* stationLongitude, int n,
                       float margin, double* xAxis, double* yAxis, int& nx, int& ny, double* grid, HWND window);

}  // namespace kvgrav
