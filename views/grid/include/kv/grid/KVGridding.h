#pragma once
// The grid object of a grid document: the geometry and options of the next grid (the pending grid), the
// description of the grid last computed or loaded (the current grid), and the driver that grids the document's
// survey data. The accessors describe the current grid.
#include <memory>
#include <vector>

#include "kv/sys/types.h"

class CKVGridDoc;
class CProfileGeometry_dbl;
class CDataGridding_dbl;

struct KVGridPoint {
    double x = 0, y = 0;
};

namespace kvgrid {
// A spacing cut for display: two decimals above 1, else two significant digits past the leading zeros (123.456
// gives 123.45, 0.0345 gives 0.034, 1 gives 1). Zero, negative and non-finite values give 0.
double TruncateSpacing(double x);
}  // namespace kvgrid

class CKVGridding {
public:
    explicit CKVGridding(CKVGridDoc* document);
    virtual ~CKVGridding();
    CKVGridding(const CKVGridding&) = delete;
    CKVGridding& operator=(const CKVGridding&) = delete;

    // Grids the document's data onto the pending geometry and makes it current; TRUE when a grid was made.
    BOOL Interpolate(HWND view);
    // Rebuilds the pending geometry from the data when the data or the extent changed; TRUE when done.
    BOOL UpdateDefaults();
    // A grid read from a file becomes current and pending. The radius is kept when its magnitude exceeds 0.001.
    void SetGridFromFile(double uMin, double uMax, double vMin, double vMax, int nU, int nV, double xCenter,
                         double yCenter, float angle, double radius);
    void SetCenter(double x, double y);
    void RestoreGeometry();

    int GetNU() const { return m_nU; }
    int GetNV() const { return m_nV; }
    float GetDeltaU() const { return m_dU; }
    float GetDeltaV() const { return m_dV; }
    // The rotation in degrees, or in radians when inDegrees is 0.
    double GetAngle(BOOL inDegrees) const;
    float GetUMin() const { return m_uMin; }
    float GetUMax() const { return m_uMax; }
    float GetVMin() const { return m_vMin; }
    float GetVMax() const { return m_vMax; }
    double GetCenterX() const { return m_xCenter; }
    double GetCenterY() const { return m_yCenter; }
    double GetRadius() const { return m_currentRadius; }

    // The usable locations that pass the frame test become the survey lines of a new pending geometry, which
    // lays out its bounds, rotation and cells automatically.
    void BuildGeometry();
    // The indices of the nodes that have a gridded point within the pending radius (m_pNearNodes).
    void FindNodesNearData(const std::vector<KVGridPoint>& points, double x0, double y0, double uMin, double vMin,
                           double dU, double dV, int nU, int nV, double angle, HWND view);
    // Every value whose index is not in m_pNearNodes becomes 1e30.
    void BlankNodesFarFromData(float* values, long count) const;

    std::vector<KVGridPoint> m_points;
    std::vector<KVGridPoint> m_nodes;
    // The data locations the last Interpolate gridded (data coordinates); blanking tests these.
    std::vector<KVGridPoint> m_griddedPoints;
    int m_nNearNodes = 0;
    int* m_pNearNodes = nullptr;

protected:
    CKVGridDoc* m_pDoc;
    // The current grid.
    float m_uMax = 0, m_uMin = 0, m_vMax = 0, m_vMin = 0;
    float m_dU = 0, m_dV = 0;
    int m_nU = 3, m_nV = 3;
    double m_xCenter = 0, m_yCenter = 0;
    float m_angle = 0;
    double m_currentRadius = 0;

private:
    // The work arrays of Interpolate, kept from one grid to the next of as many nodes and locations: arrays made
    // afresh would cost a page fault per page at their first writes.
    struct Work;
    std::unique_ptr<Work> m_work;

public:
    BOOL m_bHasGrid = FALSE;
    // The pending geometry over the survey lines it was laid out on (the geometry reads them; it goes first).
    std::unique_ptr<CProfileGeometry_dbl> m_pLines;
    std::unique_ptr<CDataGridding_dbl> m_pGeometry;
    double m_lineSpacing = 0;
    double m_locationSpacing = 0;
    double m_radius = 0;
    BOOL m_bBlank = TRUE;
    BOOL m_bRemoveDuplicates = TRUE;
    int m_nMethod = 1;
    int m_nMaxIterations = 200;
    BOOL m_bFastBlanking = TRUE;
    BOOL m_bDataChanged = TRUE;
    BOOL m_bExtentChanged = TRUE;
};
