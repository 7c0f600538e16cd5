#pragma once
// The Draw Style dialog's sample: a polyline of ten points in the chosen line style with the chosen symbol at
// each point.
#include "kv/ui/gdi.h"
#include "kv/ui/view.h"

class CSampleView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    CSampleView();
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;

    int m_nLineStyle = 1;
    int m_nSymbol = 0;
    int m_nLineWidth = 1;
    int m_nSymbolSize = 1;
    COLORREF m_crLine = RGB(0, 0, 0);
    COLORREF m_crSymbol = RGB(255, 0, 0);
    int m_x[10] = {};
    int m_y[10] = {};
};

// A symbol of the shape centred on (x, y), 2 * (size / 5) pixels across; shape 0, 8 and unknown shapes draw
// nothing.
void DrawCentredSymbol(CDC* dc, int x, int y, int shape, int size, COLORREF colour);
// The pen of a line style index (2 dashed, 3 dotted, 4 dash-dot, others solid).
void MakeStylePen(CPen& pen, COLORREF colour, int style, int width);
