#pragma once
// GridLayout: the geometry of a regular grid laid along survey lines.
//
// A line store (CProfileGeometry_dbl, or CProfileGeometry in single precision) holds the survey lines; a
// CDataGridding_dbl (CDataGridding) built on it fits every line, finds the dominant line direction, turns the
// grid along it and chooses bounds, centre, cell sizes and node counts, which the grid dialogs may then edit.
//
// Grid frame: a point (x, y) has grid coordinates u = x cos a + y sin a, v = y cos a - x sin a for the rotation
// angle a (radians inside, degrees at an interface only when a flag asks for them). Bounds uMin..vMax are
// absolute in that frame; the "local" bounds are relative to the rotated centre (uCenter, vCenter).
//
// The classes report nothing: an index out of range gives a neutral value (-1, null, 0.0 or 1e30) and a
// request that would make the geometry meaningless (a node count below 2, a cell size that is not positive)
// is refused and changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "kv/export.h"
#include "kv/interp/scatter_fit.h"  // OutputGrid, the target grid of the interpolation entry points
#include "kv/numeric/constants.h"

namespace kvgrid {

// One survey line: `count` locations, each a pointer to three coordinates x, y, z.
template <class T>
struct LineRecord {
    T** locations = nullptr;
    int count = 0;
    std::string name;

    // Coordinate c (0 x, 1 y, 2 z) of location i; 1e30 when i is not a location of the line.
    T Get(int c, int i) const { return (i >= 0 && i < count) ? locations[i][c] : static_cast<T>(1e30); }
    T GetX(int i) const { return Get(0, i); }
    T GetY(int i) const { return Get(1, i); }
    T GetZ(int i) const { return Get(2, i); }
};

// The store of survey lines, in the order they were added. It owns every line handed to SetProfile: the
// pointer array and each coordinate triple, all allocated by the caller with new[].
template <class T>
class KV_EXPORT LineStore {
public:
    using Record = LineRecord<T>;

    LineStore() = default;
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;
    virtual ~LineStore();

    // Appends one line and takes ownership of its arrays.
    void SetProfile(T** locations, int count, std::string name);
    int GetNumProfiles() const;
    // Number of locations of the line, -1 for an index that names no line.
    std::int32_t GetNumLocations(int line) const;
    // The line's record, null for an index that names no line.
    Record* GetProfile(int line) const;
    // Extremes of coordinate coord (0 x, 1 y, 2 z) over every location; 1e30 and -1e30 when there is none.
    void GetMinMaxCoord(int coord, T& min, T& max) const;
    // Closest approach of two lines (every pair of locations tried); 0.0 for an index that names no line,
    // 1e30 when either line has no location.
    T CalculDistBtwLines(int i, int j) const;
    // Smallest spacing of consecutive locations; 0.0 for a bad index, 1e30 for fewer than two locations.
    T CalculMinDistBtwLocations(int line) const;
    // Mean spacing of consecutive locations; 0.0 for a bad index and for a line of fewer than two locations.
    T CalculAverDistBtwLocations(int line) const;

    std::vector<Record*> profiles;
};

// The fitted straight line of one survey line and its clipping against the grid.
template <class T>
struct LineFit {
    T xStart = 0, yStart = 0, xEnd = 0, yEnd = 0;  // fitted end points, data coordinates
    T uStart = 0, uEnd = 0, vStart = 0, vEnd = 0;  // the same rotated into the grid frame
    double angle = 0.0;  // direction, radians, folded into 0..85 degrees
    int edgeCrossed[4] = {0, 0, 0, 0};  // crossing flags with the edges at uMin, vMax, uMax, vMin
    T crossing[4][2] = {};  // the crossing points
    int segmentStatus = 0, firstLoc = -1, lastLoc = -1;  // 0 off the grid, 1 wholly on it, 2 partly
};

// The two precisions of the geometry (exported: the exported geometry is instantiated on them).
struct KV_EXPORT DoublePrecision {
    using Real = double;
    static constexpr double kPi = kvnum::kPi8Places;
};
struct KV_EXPORT SinglePrecision {
    using Real = float;
    static constexpr double kPi = kvnum::kPiFloat;
};

template <class P>
class KV_EXPORT GridGeometry {
public:
    using Real = typename P::Real;
    using Store = LineStore<Real>;
    using Fit = LineFit<Real>;

    GridGeometry(Store* lines, int fitEndCount);
    GridGeometry(const GridGeometry&) = delete;
    virtual ~GridGeometry();

    // Geometry from the survey lines.
    void Initialize(int xCoord, int yCoord);
    void CalculateProfileInfo(int endCount);
    void InitProfileInfoArray();
    void SetCoordinates(int xCoord, int yCoord);
    void GetLocInfo(int coord, int line, int loc, Real& value) const;
    void CalcRotation(Real x, Real y, Real& u, Real& v) const;
    void CalcDeRotation(Real& x, Real& y, Real u, Real v) const;
    void ReCalculateUVEnd();
    void SetGridMinMaxAuto();
    void AutoSizeGridBounds();
    void ReCalculateCenter(int fromData);
    void ReCalculateUVCenter();
    int IsXEqual(int n, Real* x) const;
    Real RoundOff(Real x) const;
    Real GetAngle(int inDegrees) const;
    Real GetProfAngle(int line, int inDegrees) const;
    Real GetAverDistBtwLocs() const { return averDistBtwLocs; }
    Real GetAverDistBtwLines() const { return averDistBtwLines; }
    int GetNU() const { return nU; }
    int GetNV() const { return nV; }
    Real GetDeltaX() const { return deltaX; }
    Real GetDeltaY() const { return deltaY; }
    Real GetUCenter() const { return uCenter; }
    Real GetVCenter() const { return vCenter; }
    Real GetXCenter() const { return xCenter; }
    Real GetYCenter() const { return yCenter; }

    // Cell sizes, node counts and editing.
    void AutoCalculGridCell();
    Real CalculateGeneralAngle(int*& order, int& count);
    Real CalculDistBtwLines(int i, int j) const;
    Real GetDistanceFrmPointToLine(Real x1, Real y1, Real x2, Real y2, Real px, Real py) const;
    void SetDeltaX(Real d);
    void SetDeltaY(Real d);
    void SetUniGrid(Real d);
    void SetNU(int n);
    void SetNV(int n);
    void CalculateDeltaU();
    void CalculateDeltaV();
    void SetKeepingDeltaXConst(int flag) { keepingDeltaXConst = flag; }
    void SetKeepingDeltaYConst(int flag) { keepingDeltaYConst = flag; }
    void GetLocalGridBounds(Real& uLow, Real& uHigh, Real& vLow, Real& vHigh) const;
    void SetLocalGridBounds(Real uLow, Real uHigh, Real vLow, Real vHigh);
    void SetAngle(Real a, int inDegrees);
    void SetCenter(Real x, Real y);
    void GetGridInOutputStruct(OutputGrid* grid, int inDegrees) const;
    void GetGridFromOutputStruct(OutputGrid* grid, int inDegrees);

    // Corners, clipping of the lines, distances.
    void CalculateRealGridBound();
    void GetXYGridExtreme(Real& xMin, Real& xMax, Real& yMin, Real& yMax) const;
    void GetMinMaxPointIndex(int& iMinX, int& iMaxX, int& iMinY, int& iMaxY) const;
    void SetXYGridExtreme(Real value, int which);
    Real GetRealDistance(int c1, int c2) const;
    Real GetDistance(Real x1, Real x2, Real y1, Real y2) const;
    void AdjustProfileToGrid();
    void FindProfilesAndGridIntersections();
    void Find_Intersection(Real x1, Real y1, Real x2, Real y2, Real x3, Real y3, Real x4, Real y4, int& found, Real& xi,
                           Real& yi) const;
    void TakeWholeProfile(Fit* record);
    void TakePartOfProfile(int line, Fit* record);
    int GetProfileSegmentInfo(int line, int& first, int& last) const;

    Store* lines;
    Real coordMin[3] = {0, 0, 0};
    Real coordMax[3] = {0, 0, 0};
    Real coordRange[3] = {1, 1, 1};
    int xIndex = 0;
    int yIndex = 1;
    int fitEndCount;
    std::vector<Fit*> profInfo;  // one record per line, owned
    int keepingDeltaXConst = 0;
    int keepingDeltaYConst = 0;
    Real averDistBtwLocs = 0;
    Real averDistBtwLines = 0;
    Real uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    int nU = 100, nV = 100;
    Real deltaX = 0, deltaY = 0;
    Real xCenter = 0, yCenter = 0;
    Real uCenter = 0, vCenter = 0;
    double angle = 0.0;
    Real corners[4][2] = {};  // (uMin, vMin), (uMin, vMax), (uMax, vMax), (uMax, vMin) in data coordinates
    int linesAlongV = 0;

protected:
    Real RoundDelta(Real d) const;
    void AutoAdjustExtremes(Real& lo, Real& hi) const;
    // Assignment: every member but the line store; the records are replaced by copies of other's.
    void CopyFrom(const GridGeometry& other);

private:
    bool HasLocations(int line) const;
    void Corner(int k, Real& x, Real& y) const;
};

extern template class LineStore<double>;
extern template class LineStore<float>;
extern template class GridGeometry<DoublePrecision>;
extern template class GridGeometry<SinglePrecision>;

}  // namespace kvgrid

using Profile_dbl = kvgrid::LineRecord<double>;
using Profile = kvgrid::LineRecord<float>;
using ProfInfo_dbl = kvgrid::LineFit<double>;
using ProfInfo = kvgrid::LineFit<float>;

// The survey lines, double precision.
class KV_EXPORT CProfileGeometry_dbl : public kvgrid::LineStore<double> {
public:
    CProfileGeometry_dbl();
    ~CProfileGeometry_dbl() override;
};

// The survey lines, single precision.
class KV_EXPORT CProfileGeometry : public kvgrid::LineStore<float> {
public:
    CProfileGeometry();
    ~CProfileGeometry() override;
};

// Grid geometry from a double-precision line store, which it reads but does not own.
class KV_EXPORT CDataGridding_dbl : public kvgrid::GridGeometry<kvgrid::DoublePrecision> {
public:
    CDataGridding_dbl(CProfileGeometry_dbl* lines, int fitEndCount);
    ~CDataGridding_dbl() override;
    const CDataGridding_dbl& operator=(const CDataGridding_dbl& other);
    using GridGeometry::AutoAdjustExtremes;
};

// The single-precision twin: coordinates, bounds, sizes and centres as floats, the angle a double; the
// centre is the exact middle of the data, bounds are not rounded outward and cell sizes go to hundredths.
class KV_EXPORT CDataGridding : public kvgrid::GridGeometry<kvgrid::SinglePrecision> {
public:
    CDataGridding(CProfileGeometry* lines, int fitEndCount);
    ~CDataGridding() override;
    const CDataGridding& operator=(const CDataGridding& other);
};
