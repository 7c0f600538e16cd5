#pragma once
// The X axis of the plot: the tick layout over the X window and its drawing below the plot; and the drawing
// helpers of curves (style pens, symbols) and of numbers.
#include <string>

#include "kv/core/types.h"
#include "kv/ui/dc.h"

class CKVPlotterDoc;
class CKVPlotterView;

// The value printed with N decimals and read back.
double RoundToDecimals(double value, int decimals);
// The decimals a step needs to show its first significant digit: 0 for a magnitude of 1 or more and for 0.
int DecimalsNeeded(double value);
// Fixed ("%.Nf") or, for format 1, exponential ("%.Ne") text; -1 decimals: the C default.
std::string FormatAxisNumber(double value, int format, int decimals);
// The pen of a curve's line style: dash, dot, dash-dot, else solid.
void CreateStylePen(CPen& pen, int lineStyle, int width, COLORREF color);
// A symbol of half-size s at (x, y) with the DC's pen and brush; the current position returns to (x, y).
void DrawSymbol(CDC* dc, int x, int y, int symbolStyle, int s);
// The height of "1234567890.e+-" in a font on a DC.
int GetFontTextHeight(CDC* dc, const LOGFONT& font);
// The title of a curve's Y axis: its name over its units ("N" for location numbers).
std::string CurveScaleTitle(const CKVPlotterDoc* doc, int curve);
// The Y axis of a curve upright at x = axis from bottom to top: five ticks of the given length leftwards, their
// values right-aligned from labelLeft to the ticks' ends in rows labelHeight high, and the title centred in the
// span from 0 to titleSpan, 5 pixels below the bottom. The DC's font, text colour and pen are used.
void DrawCurveScale(CDC* dc, const CKVPlotterDoc* doc, int curve, int axis, int bottom, int top, int tick,
                    int labelLeft, int labelHeight, int titleSpan);

class CPlotFrame {
public:
    CPlotFrame();
    virtual ~CPlotFrame();

    void SetPlotArea(int left, int right, int bottom, int top);
    // The layout of the ticks over curve 0's data range; false (and no layout) for an unset or empty range.
    bool ComputeTicks();
    void SetIncrement(double increment);
    void SetFirstTick(double x);
    void RefreshFormat();
    void Draw(CDC* dc, bool printing, bool exporting);
    void GetTickRange(double& min, double& max) const
    {
        min = m_xMin;
        max = m_xMax;
    }
    bool HasLayout() const { return m_layoutValid; }

    int m_numberFormat = 0;
    BOOL m_refreshPending = TRUE;
    BOOL m_autoIncrement = TRUE;
    int m_layoutLine = -1, m_layoutChannel = -2;
    int m_formatInUse = 0;
    int m_decimals = 0;
    double m_xMin = 1e30, m_xMax = -1e30;
    double m_firstTick = 0.0, m_increment = 0.0;
    int m_tickCount = 5;
    int m_targetIntervals = 5;
    RECT m_client{};
    int m_left = 0, m_right = 0, m_bottom = 0, m_top = 0;
    int m_fontSize = 12;
    RECT m_titleRect{};
    CKVPlotterDoc* m_doc = nullptr;
    CKVPlotterView* m_view = nullptr;

    // No more ticks than this are laid out or drawn.
    static constexpr int kMaxTicks = 1000;

private:
    void takeFormat();
    bool m_layoutValid = false;
};
