#pragma once
// The grid view's settings, one struct a part of the map: the Tools pages edit them, the layers read them, and
// the view holds one of each.
#include <string>
#include <vector>

#include "kv/ui/gdi.h"

// The colour scale of the values' classes (46 colours once the view is made) and its end colours: the Mesh
// page's swatches show them, and they follow the scale's first and last colour when the view is made and when a
// colour scale is applied.
struct KVGridPalette {
    std::vector<COLORREF> colours;
    COLORREF first = 0, last = 0;
};

// The data value in the status bar: its decimals (those of the channel the map shows) and whether in exponent
// form.
struct KVGridValueFormat {
    int digits = 0;
    BOOL exponent = FALSE;
};

// The switches of the layers that have no settings of their own here: the grid layer, the contour lines (the
// contour object's m_bLines follows it) and the current-location mark.
struct KVGridLayerSwitches {
    BOOL grid = FALSE;
    BOOL contours = FALSE;
    BOOL currentLocation = TRUE;
};

// The survey lines of the Lines page: the lines, their symbols at the locations and their labels.
struct KVGridLineStyle {
    BOOL show = TRUE;
    // The locations' symbols, in the colour of their value's class.
    BOOL symbols = TRUE;
    // The locations joined by the line; otherwise the symbols alone.
    BOOL joined = TRUE;
    BOOL labels = FALSE;
    // Each line in a colour of its own (LineColours) instead of colour.
    BOOL differentColours = FALSE;
    int thickness = 1;
    COLORREF colour = 0, labelColour = 0;
    // The labels' font (the contour labels start from it too).
    LOGFONT labelFont;
    // Where the labels go: 0 at both ends, 1 at the start of one line and the end of the next, in turn, 2 at the
    // start, 3 at the end.
    int labelPlace = 0;
    // Millimetres and the shape number of DrawSymbol.
    int symbolSize = 1, symbolShape = 5;
    COLORREF symbolOutline = 0x0000FF;
    // The entries the page's lists show.
    int thicknessIndex = 0, symbolShapeIndex = 4, symbolSizeIndex = 0;
};

// The room around the map and the titles in it (the Margins page).
struct KVGridMargins {
    // The map's margins in millimetres, bottom, left, right, top: made room for the axis labels.
    int map[4] = {5, 5, 5, 5};
    // The titles' margins in millimetres, bottom, left, right, top.
    int title[4] = {5, 5, 5, 5};
    // The titles left, right, bottom and top (those left and right drawn upright), their fonts and colours.
    std::string text[4] = {" ", " ", " ", " "};
    LOGFONT font[4];
    COLORREF colour[4] = {0, 0, 0, 0};
    BOOL drawTitles = FALSE;
};

// The coordinate grid, its labels and the latitude/longitude labels (the Axes page and Lat/Lon Settings).
struct KVGridAxes {
    BOOL show = TRUE;
    // The lines at the major and at the minor ticks of each axis, and the minor ticks between two major ones.
    BOOL xMinorLines = FALSE, xMajorLines = TRUE, yMinorLines = FALSE, yMajorLines = TRUE;
    int xSubTicks = 5, ySubTicks = 5;
    // [2] the lines across X, [3] those across Y; [0] the text colour while they are drawn.
    COLORREF colour[4] = {0x646464, 0x646464, 0x646464, 0x646464};
    COLORREF xLabelColour = 0, yLabelColour = 0;
    LOGFONT xLabelFont, yLabelFont;
    // Which sides carry labels, and whether each axis' labels stand outside the frame or upright.
    BOOL labelsTop = TRUE, labelsBottom = TRUE, labelsLeft = TRUE, labelsRight = TRUE;
    BOOL xLabelsOutside = FALSE, yLabelsOutside = FALSE;
    BOOL xLabelsVertical = FALSE, yLabelsVertical = FALSE;
    // The labels' decimals and exponent form.
    int xDigits = 0, yDigits = 0;
    BOOL xExponent = FALSE, yExponent = FALSE;
    // The latitude/longitude labels' font and colour and the lines' colour.
    LOGFONT latLonFont;
    COLORREF latLonColour = 0, latLonLineColour = 0x646464;
};

// The interpolated grid on the map and the mesh over it (the Mesh and Mesh Grid pages).
struct KVGridMesh {
    // How the grid layer shows the nodes: 0 a symbol at each node, 1 the cells filled, 2 the cells drawn from
    // their corner nodes (the page's Symbol, Cell and Vertex).
    int drawMode = 1;
    // The node symbols: millimetres and the shape number of DrawSymbol.
    int symbolSize = 2, symbolShape = 4;
    // The mesh lines: every skipX-th and skipY-th node line, their thickness and colour.
    BOOL lines = FALSE;
    int skipX = 1, skipY = 1;
    int lineThickness = 1;
    COLORREF lineColour = 0x646464;
    // The entries the pages' lists show.
    int shapeIndex = 3, sizeIndex = 1, lineThicknessIndex = 0;
};

// The legend and the other elements laid out over the map (the Legend page).
struct KVGridLegend {
    BOOL show = FALSE;
    // The colour bar upright beside the map, or across below it.
    BOOL vertical = TRUE;
    // The scale bar, the free text and the north arrow.
    BOOL drawScale = FALSE, drawText = FALSE, drawNorthArrow = FALSE;
    // The page layout's fixed places instead of the elements' own on a printed page or a saved picture.
    BOOL printLayout = FALSE;
    // The scale bar's map scale factor (10000 / N), 0 without a fixed scale.
    float scaleFactor = 0;
};

// The map's own appearance: its raster map image, its proportions and the background.
struct KVGridMapStyle {
    // The georeferenced raster map image under the layers (the Map page).
    BOOL drawImage = FALSE;
    // One unit of X as long on the map as one unit of Y (the Lines page).
    BOOL proportional = FALSE;
    COLORREF background = 0xFFFFFF;
};
