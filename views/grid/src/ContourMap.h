#pragma once
// The contours of the grid view. Every grid cell is cut into four triangles about its centre, in device
// coordinates; each triangle is cut by the contour levels into straight segments, which are drawn, kept for the
// labels, and used to cut the triangle into the filled bands between successive levels. The tracing itself needs
// no device context: without one the segments are kept (and the bands worked out) but nothing is drawn.
#include <cstddef>
#include <vector>

#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"

class CKVGridView;

// A segment kept for the labels (device coordinates, single precision).
struct ContourSegmentRecord {
    float x1, y1, x2, y2;
    double level;
};

// A segment of the triangle being traced.
struct TriangleSegment {
    double x1, x2, y1, y2;
    double level;
};

// A triangle in the order of its vertices T0, T1, T2, and whether its levels are visited downwards.
struct ContourTriangle {
    double x[3], y[3], v[3];
    BOOL descending = FALSE;
};

// One filled band of a triangle: its points (segment ends and vertices), the value its colour was taken from
// and the colour.
struct ContourBand {
    double x[5], y[5];
    int count = 0;
    double reference = 0;
    double mean = 0;
    COLORREF colour = 0;
};

enum ContourColourMode { ContourClassColours = 0, ContourSingleColour = 1 };

class CContourMap {
public:
    explicit CContourMap(CKVGridView* owner);
    virtual ~CContourMap();
    CContourMap(const CContourMap&) = delete;
    CContourMap& operator=(const CContourMap&) = delete;

    // The levels from the document's value range and the number of levels.
    void ComputeLevels();
    // Traces every cell; draws the lines per triangle when m_bLines and fills the bands when m_bFilled (dc may
    // be null: nothing is drawn). The segments are kept in m_allSegments.
    void Draw(CDC* dc);
    // Every kept segment and, with m_bLabels, the labels.
    void DrawLinesAndLabels(CDC* dc);

    // ---- the steps
    // FALSE for a triangle with a blank (or not finite) value; otherwise its segments are in m_triangleSegments.
    BOOL TraceTriangle(CDC* dc, double x[3], double y[3], double v[3]);
    // The vertex order of values z[3] into order[3]; TRUE when the levels are visited downwards.
    static BOOL OrderTriangle(const double z[3], int order[3]);
    // The segment of one level through an ordered triangle.
    static BOOL LevelSegment(double level, const ContourTriangle& t, double x[2], double y[2]);
    void DrawTriangleSegments(CDC* dc);
    COLORREF BandColour(double v) const;
    // The bands of an ordered triangle cut by m_triangleSegments, into m_bands.
    void ComputeTriangleBands(const ContourTriangle& t);
    void FillTriangleBands(CDC* dc, const ContourTriangle& t);
    void FillConvexPolygon(CDC* dc, COLORREF colour, POINT* points, int count);
    // The points of a polygon put into convex order in place (the gift wrapping, or by angle about the centroid
    // where integer points make the wrapping miss a corner).
    static void ConvexOrder(POINT* points, int count);
    // The indexes of the labelled records among count kept segments at a density.
    static std::vector<std::size_t> LabelIndexes(std::size_t count, int density);

    CKVGridView* m_pOwner;
    std::vector<ContourSegmentRecord> m_allSegments;
    std::vector<TriangleSegment> m_triangleSegments;
    std::vector<double> m_levels;
    BOOL m_bFilled = FALSE;
    BOOL m_bLines = FALSE;
    int m_nLabelDensity = 50;
    int m_nColourMode = ContourSingleColour;
    BOOL m_bExpLabels = FALSE;
    int m_nLineThickness = 1;
    int m_nThicknessIndex = 0;
    LOGFONT m_lfLabels;
    COLORREF m_clrLabels = 0x0A0A0A;
    int m_nLevelsIndex = 16;
    BOOL m_bLabels = FALSE;
    int m_nDecimals = 2;
    int m_nLevels = 45;
    // A redraw of the bands alone on a memory context in device pixels puts them straight into its bitmap, each
    // band covering the pixels the polygon path gives it; off, they go through the polygon path.
    bool m_directFill = true;
    // The levels as the tracing reads them.
    std::vector<double> m_pLevelBuffer;
    // Their class colours, found as they are first needed in a drawing (kUnknownColour until then).
    static constexpr COLORREF kUnknownColour = 0xFFFFFFFF;
    mutable std::vector<COLORREF> m_levelColours;
    // The bands of the last triangle filled.
    std::vector<ContourBand> m_bands;

private:
    struct Tools;
    struct DirectFill;
    COLORREF classColour(double v) const;
    void syncLevels();
    // Whether an ascending level lies in lo..hi.
    bool levelWithin(double lo, double hi) const;
    bool m_sortedLevels = false;
    bool m_inDraw = false;
    Tools* m_tools = nullptr;
    // Set while a redraw of the bands alone goes straight into the layer's pixels.
    DirectFill* m_direct = nullptr;
};
