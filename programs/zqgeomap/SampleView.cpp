/*
 * Paints a preview polyline in the chosen line and symbol style. OnInitialUpdate places ten
 * vertices from the window size at that moment; OnDraw then joins them and stamps the symbol on
 * each. The two free functions keep no state, and the symbol one puts pen, brush and position
 * back, so OnDraw can go on with its line.
 */
#include "SampleView.h"

#include "kv/ui/dc.h"

BEGIN_MESSAGE_MAP(CSampleView, CView)
END_MESSAGE_MAP()

CSampleView::CSampleView() = default;

void CSampleView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    CRect r;
    GetWindowRect(&r);
    // Whole steps: a window 205 wide gives dx = 20, so the vertices run from 0 to 180 and stay
    // inside.
    const int dx = int(r.Width() * 0.1), dy = int(r.Height() * 0.1);
    const int ys[10] = {9, 6, 4, 5, 7, 5, 3, 2, 3, 4};
    for (int i = 0; i < 10; ++i) {
        m_x[i] = i * dx;
        m_y[i] = ys[i] * dy;
    }
}

void CSampleView::OnDraw(CDC* dc)
{
    CPen pen;
    MakeStylePen(pen, m_crLine, m_nLineStyle, m_nLineWidth);
    dc->SelectObject(&pen);
    dc->MoveTo(m_x[0], m_y[0]);
    DrawCentredSymbol(dc, m_x[0], m_y[0], m_nSymbol, m_nSymbolSize, m_crSymbol);
    for (int i = 1; i < 10; ++i) {
        // Style 0 shows the symbols alone: the position moves on but nothing is stroked.
        if (m_nLineStyle != 0)
            dc->LineTo(m_x[i], m_y[i]);
        else
            dc->MoveTo(m_x[i], m_y[i]);
        DrawCentredSymbol(dc, m_x[i], m_y[i], m_nSymbol, m_nSymbolSize, m_crSymbol);
    }
    // The local pen must leave the device context before its destructor deletes it.
    dc->SelectStockObject(BLACK_PEN);
}

void MakeStylePen(CPen& pen, COLORREF colour, int style, int width)
{
    const int pens[5] = {PS_SOLID, PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT};
    pen.CreatePen(style >= 0 && style < 5 ? pens[style] : PS_SOLID, width, colour);
}

void DrawCentredSymbol(CDC* dc, int x, int y, int shape, int size, COLORREF colour)
{
    if (shape < 1 || shape > 7) return;
    CPen pen(PS_INSIDEFRAME, 1, colour);
    CBrush brush(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Size 20 gives r = 4; sizes from 0 to 4 give 0.
    const int r = size / 5;
    const int L = x - r, R = x + r, T = y - r, B = y + r;
    const POINT box[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
    const POINT romb[4] = {{L + 1, y}, {x, T}, {R - 1, y}, {x, B}};
    auto outline = [&](const POINT* p) {
        dc->MoveTo(p[0].x, p[0].y);
        for (int i = 1; i < 4; ++i) dc->LineTo(p[i].x, p[i].y);
        dc->LineTo(p[0].x, p[0].y);
    };
    switch (shape) {
    case 1: {
        dc->SelectStockObject(NULL_BRUSH);
        dc->Ellipse(L, T, R, B);
        dc->SelectObject(&brush);
        break;
    }
    case 2: outline(box); break;
    case 3: outline(romb); break;
    case 4: dc->Ellipse(L, T, R, B); break;
    case 5: {
        CRect rect(L, T, R, B);
        dc->FillRect(&rect, &brush);
        break;
    }
    case 6: dc->Polygon(romb, 4); break;
    case 7:
        dc->MoveTo(L, y);
        dc->LineTo(R, y);
        dc->MoveTo(x, T);
        dc->LineTo(x, B);
        break;
    }
    // Back to the centre, or OnDraw's next LineTo would start at the symbol's edge.
    dc->MoveTo(x, y);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}
