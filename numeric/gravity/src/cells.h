#pragma once
// Cell decomposition of a primitive: the primitive is laid out in a frame of its own (its larger end
// horizontal, that end's longest edge along +x), cut into layers from that end, and every layer into columns
// and rows within right triangles. The point variant gives each cell's nominal centre; the cell variant gives
// each cell as a solid (a lower and an upper footprint of 3 to 5 corners, corner k joined to corner k).
#include <vector>

#include "primitives.h"

namespace kvgrav {

enum class CellStatus {
    Ok,
    Failed,  // the ends cannot be paired, a frame cannot be built, or a level interval has no length
    Overflow,  // more cells than the point capacity, or more levels on an axis than the level capacity
};

// Cell centres along [a, b] for the cell size d, placed from both ends towards the middle.
CellStatus CellLevels(double a, double b, double d, double tol, int maxLevels, std::vector<double>& out);

struct CellSolid {
    int count = 0;
    Vec3 lower[5];
    Vec3 upper[5];
};

struct CellLimits {
    int maxCells = 0;
    int maxLevels = 0;
};

// One point per cell, in the caller's coordinates; points are appended to out.
CellStatus PrismPoints(const Triangle& t, const Triangle& b, const Vec3& d, const CellLimits& limits, double tol,
                       std::vector<Vec3>& out);

// The cells as solids, in the caller's coordinates. mismatch is set when the cells of a straight part (a body
// between parallel ends, or a tetrahedron of a wedge) do not add up to its volume within volumeTol.
CellStatus PrismCells(const Triangle& t, const Triangle& b, const Vec3& d, const CellLimits& limits, double tol,
                      double volumeTol, std::vector<CellSolid>& out, bool& mismatch);

// A cell's volume and centre of mass, from the fan of triangular primitives (corners 1, k + 1, k + 2 below and
// above).
double CellVolume(const CellSolid& cell, double tol);
Vec3 CellMassCentre(const CellSolid& cell, double tol);

}  // namespace kvgrav
