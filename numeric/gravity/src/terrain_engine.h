#pragma once
// The terrain correction engine: the attraction of the ground in a ring around a station, from a regular grid
// of node elevations and densities, as vertical triangular prisms between the station's level and the terrain.
#include "common.h"

namespace kvgrav {

// A cell (4 corners, counter-clockwise from node (i, j)) or a clipped polygon (3 to 5 vertices), relative to
// the station: x, y, height above the station, density in kg/m3.
struct CornerRing {
    int n = 0;
    double x[5], y[5], h[5], d[5];
};

// The points where cell edges cross the inner circle.
struct BoundaryPoints {
    std::vector<double> x, y, h, d;
    void Add(double px, double py, double ph, double pd)
    {
        x.push_back(px);
        y.push_back(py);
        h.push_back(ph);
        d.push_back(pd);
    }
};

int ClassifyCellCorners(double radius, const double x[4], const double y[4]);
int ClipCellToOuterRadius(double r1, double r2, const CornerRing& cell, CornerRing& polygon, BoundaryPoints& boundary);
int ClipCellToInnerRadius(double r1, const CornerRing& cell, CornerRing& polygon, BoundaryPoints& boundary);
float PolygonColumnAttraction(int method, const CornerRing& polygon);
double TriangularPrismAttraction(int method, const double x[3], const double y[3], const double h[3],
                                 const double density[3]);
int RemoveDuplicatePoints(int n, double* x, double* y, double* h, double* d);
int CheckPointsOnCircle(const double* x, const double* y, int n, double r1);
float CellTerrainCorrection(int method, double r1, double r2, const CornerRing& cell, BoundaryPoints& boundary);

struct StationGrid {
    double xMin, xMax, yMin, yMax;
    int nx, ny;
    const double* elevations;
    const double* densities;
};
// One station; the texts go through Say. Returns the station status; the correction is written as the
// status table says.
int TerrainCorrectionAtStation(int method, float r1, float r2, const StationGrid& grid, double stationX,
                               double stationY, double stationZ, double& correction);

int OrderPointsAroundCentroid(int n, double* x, double* y, double* h, double* d);
int StationFanAttraction(int n, const double* x, const double* y, const double* h, const double* d, double& correction);
int InnerMostTerrainCorrection(int n, double* x, double* y, double* h, double* d, double& correction);

}  // namespace kvgrav
