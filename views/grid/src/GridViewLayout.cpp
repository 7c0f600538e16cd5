// The grid view's handling of its layout elements: pressing, dragging and sizing them with the mouse, their
// cursors, the legend's place, and the font chooser and printer font heights they share with the settings pages.
#include <cstdlib>

#include "KVGridView.h"
#include "kv/ui/commdlg.h"

using kvgrid::ToolElement;

namespace {

RECT inflated(const RECT& r, int dx, int dy)
{
    return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

}  // namespace

void CKVGridView::PlaceLegend()
{
    if (m_legend.show && m_pLegend) {
        // The map's rectangle as it is without the legend's room (the whole area within the margins): once the
        // room is kept, the map's rectangle ends before it, and a place taken from that would lie on the map.
        int w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
        if (m_rcArea.right > m_rcArea.left && m_rcArea.bottom > m_rcArea.top) {
            w = m_rcArea.right - m_rcArea.left - static_cast<int>(m_margins.map[1] * m_dScaleX) -
                static_cast<int>(m_margins.map[2] * m_dScaleX);
            h = m_rcArea.bottom - m_rcArea.top - static_cast<int>(m_margins.map[3] * m_dScaleY) -
                static_cast<int>(m_margins.map[0] * m_dScaleY);
        }
        // Placed anew, it is sized anew to the window at its next drawing (which keeps it inside the window).
        m_pLegend->m_bReset = TRUE;
        if (m_legend.vertical)
            m_pLegend->SetPosition(static_cast<int>(0.9 * w), 30);
        else
            m_pLegend->SetPosition(static_cast<int>(0.25 * w), static_cast<int>(0.85 * h));
    }
    m_bStretchLayers = FALSE;
    SetLayerDirty(LayerAll);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CKVGridView::DrawTitles(CDC* dc)
{
    // The map rectangle is kept as left, yBottom, right, yTop.
    const int left = m_rcDevice.left, yBottom = m_rcDevice.top, right = m_rcDevice.right, yTop = m_rcDevice.bottom;
    // Title entries: 0 left, 1 right, 2 bottom, 3 top; margin entries: 0 bottom, 1 left, 2 right, 3 top.
    m_margins.font[0].lfEscapement = 899;
    m_margins.font[1].lfEscapement = 899;
    const auto draw = [&](int entry, UINT align, POINT anchor, bool vertical) {
        const LOGFONT lf = FontForContext(dc, m_margins.font[entry]);
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* oldFont = dc->SelectObject(&font);
        const COLORREF oldColour = dc->SetTextColor(m_margins.colour[entry]);
        const UINT oldAlign = dc->SetTextAlign(align);
        // Lines stack downwards, or to the right for the upright titles.
        const int step = std::abs(static_cast<int>(lf.lfHeight));
        DrawMultilineText(dc, anchor, SIZE{0, step}, m_margins.text[entry], vertical ? 1 : 0);
        dc->SetTextAlign(oldAlign);
        dc->SetTextColor(oldColour);
        dc->SelectObject(oldFont);
    };
    const int midX = left + static_cast<int>((right - left) / 2);
    const int midY = yBottom - static_cast<int>((yBottom - yTop) * 0.5);
    const int h = GetSampleTextHeight(m_margins.font[3], dc);
    draw(3, TA_CENTER | TA_TOP, {midX, yTop - static_cast<int>(h + m_margins.title[3] * m_dScaleY)}, false);
    draw(2, TA_CENTER | TA_TOP, {midX, yBottom + static_cast<int>(m_margins.title[0] * m_dScaleY)}, false);
    draw(0, TA_CENTER | TA_BOTTOM, {left - static_cast<int>(m_margins.title[1] * m_dScaleX), midY}, true);
    draw(1, TA_CENTER | TA_TOP, {right + static_cast<int>(m_margins.title[2] * m_dScaleX), midY}, true);
}

bool CKVGridView::pressElements(CPoint point)
{
    bool tracked = false;
    const auto track = [&](CRectTracker& tracker) {
        if (tracker.HitTest(point) == CRectTracker::hitNothing) return false;
        tracked = true;
        return tracker.Track(this, point, FALSE) != FALSE;
    };
    if (m_legend.show && m_pLegend) {
        CLegendElement& legend = *m_pLegend;
        const RECT old = inflated(legend.m_tracker.m_rect, legend.m_tracker.m_nHandleSize,
                                  legend.m_tracker.m_nHandleSize);
        if (track(legend.m_tracker)) {
            m_nTool = ToolElement;
            SetLayerDirty(LayerLegend);
            InvalidateRect(&old, FALSE);
            const CRect& r = legend.m_tracker.m_rect;
            legend.SetPosition(r.left, r.top);
            legend.SetBounds(0, 0, r.Width(), r.Height());
            SetLayerDirty(LayerLegend);
            const RECT now = inflated(r, legend.m_tracker.m_nHandleSize, legend.m_tracker.m_nHandleSize);
            InvalidateRect(&now, FALSE);
            return tracked;
        }
        const BOOL hit = legend.HitTest(point.x, point.y);
        if (hit) m_nTool = ToolElement;
        if ((hit != FALSE) != (legend.IsSelected() != FALSE)) {
            legend.Select(hit);
            SetLayerDirty(LayerLegend);
            InvalidateRect(&old, FALSE);
        }
        if (hit) return tracked;
    }
    // The north arrow and the scale bar take the tracker's new corner; a hit skips the elements after them.
    const auto drag = [&](CRectTracker& tracker, int& x, int& y, int dx, int dy) {
        const RECT old = inflated(tracker.m_rect, dx, dy);
        if (!track(tracker)) return;
        m_nTool = ToolElement;
        x = tracker.m_rect.left;
        y = tracker.m_rect.top;
        const RECT now = inflated(tracker.m_rect, dx, dy);
        InvalidateRect(&old, FALSE);
        InvalidateRect(&now, FALSE);
    };
    if (m_legend.drawNorthArrow && m_pNorthArrow) {
        CNorthArrowElement& arrow = *m_pNorthArrow;
        const BOOL hit = arrow.HitTest(point.x, point.y);
        drag(arrow.m_tracker, arrow.m_x, arrow.m_y, 30, 30);
        if (hit) return tracked;
    }
    if (m_legend.drawScale && m_pScaleBar) {
        CScaleBarElement& bar = *m_pScaleBar;
        const BOOL hit = bar.HitTest(point.x, point.y);
        drag(bar.m_tracker, bar.m_x, bar.m_y, bar.m_nExtraWidth, bar.m_nExtraHeight);
        if (hit) return tracked;
    }
    if (m_legend.drawText && m_pText) drag(m_pText->m_tracker, m_pText->m_x, m_pText->m_y, 5, 5);
    return tracked;
}

bool CKVGridView::elementCursor(UINT hitTest)
{
    if (m_legend.show && m_pLegend && m_pLegend->m_tracker.SetCursor(this, hitTest)) return true;
    if (m_legend.drawNorthArrow && m_pNorthArrow && m_pNorthArrow->m_tracker.SetCursor(this, hitTest)) return true;
    if (m_legend.drawScale && m_pScaleBar && m_pScaleBar->m_tracker.SetCursor(this, hitTest)) return true;
    if (m_legend.drawText && m_pText && m_pText->m_tracker.SetCursor(this, hitTest)) return true;
    return false;
}
