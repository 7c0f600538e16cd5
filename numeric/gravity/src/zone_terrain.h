#pragma once
// Zone terrain corrections in single precision: columns of rock between the datum and the level of the
// station's height difference, as prisms near the station and vertical line masses beyond, cells cut by a zone
// boundary weighted by their share inside it.
#include <string>

#include "common.h"

namespace kvgrav {

// Share of a cell (w x v, centre a east-west and b north-south of the station, a, b >= 0) on the station's side
// of the circle of radius R, the circle taken as its tangent.
float CELL_WEIGHT(float a, float b, float R, float w, float v);
// Closed-form vertical attraction of the right rectangular prism [x1, x2] x [y1, y2] x [z1, z2] for unit G rho.
float NAGY_PRISM(float x1, float y1, float x2, float y2, float z1, float z2);

// Swiss plane coordinates (angles in radians) and back (relative to the projection's origin).
void LatLonToSwissCoord(double lambda, double phi, double& x, double& y);
void SwissCoordToLatLon(double e, double n, double& lambda, double& phi);
extern const double kSwissOriginLatitude;
extern const double kSwissOriginLongitude;

// A caller's elevation grid (y fastest: node (i, j) at (i - 1) * ny + j - 1, i and j from 1).
struct ZoneGrid {
    float xmin, xmax, ymin, ymax;
    int nx, ny;
    const float* heights;
};

// Status 1 with the correction, -1 when refused (station outside the accepted range, a window that does not
// fit the grid or the node capacity, an unusable file); a refusal sends its reason through the channel.
int TopoInner(float density, float searchRadius, float prismRadius, const ZoneGrid& grid, float x, float y, float H,
              float& correction);
int TopoOuter(float density, float innerRadius, float outerRadius, const ZoneGrid& grid, float x, float y, float H,
              float& correction);
// NearZone returns -2 rather than -1 when its window does not fit the file's grid or the node capacity.
int NearZone(const std::string& gridFile, float x, float y, float H, float& correction);
int DistantZone(const std::string& blockFile, float x, float y, float H, float& correction);

}  // namespace kvgrav
