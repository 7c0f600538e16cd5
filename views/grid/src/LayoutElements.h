#pragma once
// The movable elements that lie over the grid view's map: the colour-bar legend, the scale bar, the north arrow and
// a free text. Each keeps its extent, its position in window pixels, its texts, font and colour, and a tracker for
// the mouse; each draws itself into the context its caller passes (scaled from the window to the page on a
// printer). The view owns one of each and moves them when its window is resized.
#include <string>
#include <vector>

#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"
#include "kv/ui/tracker.h"

class CKVGridView;

// A font of the map's texts: the face, its height (negative: the characters' height) and weight, the western
// character set, variable pitch in the Swiss family, and the output and clip precisions and the quality given
// (by default: outline fonts, clipping kept in the font's own direction, proof quality).
LOGFONT MakeGridFont(const char* face, LONG height, LONG weight, BYTE outPrecision = 4, BYTE clipPrecision = 0x20,
                     BYTE quality = 2);
// The default font of the layout texts: Times New Roman, 12 units, normal weight.
LOGFONT GetDefaultTextFont();

class CLegendElement {
public:
    explicit CLegendElement(CKVGridView* view);
    void Draw(CDC* dc);
    void SetPosition(int x, int y)
    {
        m_x = x;
        m_y = y;
    }
    void SetBounds(int left, int top, int right, int bottom) { m_rect = {left, top, right, bottom}; }
    // Inside m_rect offset by the position: left and top edges inside, right and bottom outside.
    BOOL HitTest(int x, int y) const;
    void Select(BOOL on) { m_tracker.m_nStyle = on ? (CRectTracker::solidLine | CRectTracker::resizeOutside) : 0; }
    BOOL IsSelected() const { return m_tracker.m_nStyle != 0 ? TRUE : FALSE; }

    // The bounds that carry a value label and the classes that carry a weight, top down, for a label step and
    // first label (a step below 1 counts as 1, a first label outside 0..45 is clamped).
    static std::vector<int> ValueLabelIndexes(int step, int first);
    static std::vector<int> WeightLabelIndexes(int step, int first);

    CKVGridView* m_pView;  // not owned
    CRectTracker m_tracker;
    RECT m_rect{};
    COLORREF m_clrText = 0;
    LOGFONT m_lf;
    int m_x = 0, m_y = 0;
    int m_nDecimals = 2;
    BOOL m_bExponent = FALSE;
    BOOL m_bShowWeight = TRUE;
    BOOL m_bReset = TRUE;
    int m_nLabelStep = 2;
    int m_nFirstLabel = 0;
    int m_nValueWidth = 0, m_nWeightWidth = 0;
    int m_nGap = 3;
    RECT m_rcBox{};
    int m_nTextHeight = 0;
    int m_nBounds = 46, m_nExtraRows = 2;
    std::string m_strUnits;
    BOOL m_bVertical = TRUE;
    BOOL m_bDirect = FALSE;
};

class CScaleBarElement {
public:
    explicit CScaleBarElement(CKVGridView* view);
    void Draw(CDC* dc);
    // As the legend's, with the top raised by half the extra height.
    BOOL HitTest(int x, int y) const;

    // The texts of a scale factor (10000 / N): the title, and the labels at 0, 10, 30 and 50 millimetres (the
    // last followed by the unit unless unitOnLast is false).
    struct Texts {
        std::string title, unit;
        std::string labels[4];
    };
    static Texts TextsFor(float scaleFactor, bool unitOnLast = true);
    // The bar from (x0, y0) at sx, sy pixels per millimetre: the base line, five 10 mm boxes (the third and fifth
    // hatched by three lines), the first cut into 2 mm parts, and the labels under the box edges at 0, 10, 30 and
    // 50 mm, centred. The boxes take the context's current pen and brush.
    static void DrawBar(CDC* dc, int x0, int y0, double sx, double sy, const Texts& texts);

    CKVGridView* m_pView;  // not owned
    CRectTracker m_tracker;
    RECT m_rect{0, 0, 250, 60};
    int m_x = 200, m_y = 100;
    float m_fScaleFactor = 0;
    int m_nExtraWidth = 10, m_nExtraHeight = 10;
    COLORREF m_clrText = 0x808080;
    LOGFONT m_lf;
};

class CNorthArrowElement {
public:
    explicit CNorthArrowElement(CKVGridView* view) : m_pView(view) { }
    void Draw(CDC* dc);
    BOOL HitTest(int x, int y) const;
    // The arrow in a rectangle: the light and the dark half (three corners each) and where "N" stands.
    static void Shape(const RECT& r, double pixelsPerMmX, POINT light[3], POINT dark[3], POINT& letter);
    // The arrow and its letter in a rectangle, with pen, brushes and font restored after.
    static void DrawIn(CDC* dc, const RECT& r, double pixelsPerMmX);

    CKVGridView* m_pView;  // not owned
    CRectTracker m_tracker;
    RECT m_rect{0, 0, 50, 60};
    int m_x = 100, m_y = 100;
};

class CTextElement {
public:
    explicit CTextElement(CKVGridView* view);
    void Draw(CDC* dc);
    BOOL HitTest(int x, int y) const;

    CKVGridView* m_pView;  // not owned
    CRectTracker m_tracker;
    RECT m_rect{0, 0, 200, 50};
    int m_x = 100, m_y = 200;
    std::string m_strText;
    COLORREF m_clrText = 0x808080;
    LOGFONT m_lf;
};

// Lines of text separated by "\n", step.cy apart and centred on the anchor: stacked downwards (orientation 0) or
// to the right (1, for turned text); each position rounded as trunc(offset + anchor + 0.5).
void DrawMultilineText(CDC* dc, POINT anchor, SIZE step, const std::string& text, int orientation = 0);

// A copy of a font whose height, on a printing context, is the printer's for that height.
LOGFONT FontForContext(CDC* dc, const LOGFONT& lf);
