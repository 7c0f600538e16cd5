/*
 * Draws the fixed extras of the map picture into a device context. DrawPage walks the slots and
 * picks the drawer by slot index. The scale bar and the text take their content from the view's
 * elements, and their fonts, colours and places from here; without a view or the element they are
 * left out.
 */
#include "PageLayout.h"

#include <cstdlib>

#include "KVGridView.h"
#include "LayoutElements.h"

CPageLayout::CPageLayout(CKVGridView* view)
    : m_pView(view), m_lfScale(GetDefaultTextFont()), m_lfText(GetDefaultTextFont())
{
    // The rows give visible, x, y, w, h, and all start hidden. A row's index decides what is drawn
    // there, so the rows cannot be reordered.
    const Slot initial[kSlots] = {{FALSE, 0, 0, 30, 50},
                                  {FALSE, 100, 100, 30, 50},
                                  {FALSE, 100, 200, 30, 50},
                                  {FALSE, 0, 1850, 30, 50},
                                  {FALSE, 150, 200, 50, 60}};
    for (int i = 0; i < kSlots; ++i) m_slots[i] = initial[i];
}

// After a slot changes, m_rcSlots keeps its old values until this runs; DrawPage does not read it.
void CPageLayout::RecalcSlots()
{
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = m_slots[i];
        m_rcSlots[i] = {s.x, s.y, s.x + static_cast<int>(s.w), s.y + static_cast<int>(s.h)};
    }
}

void CPageLayout::DrawPage(CDC* dc)
{
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = m_slots[i];
        if (!s.visible) continue;
        const RECT r{s.x, s.y, static_cast<int>(s.x + s.w), static_cast<int>(s.y + s.h)};
        if (i == kScaleSlot)
            drawScaleBar(dc, r);
        else if (i == kTextSlot)
            drawText(dc, r);
        else if (i == kArrowSlot)
            CNorthArrowElement::DrawIn(dc, r, m_pView ? m_pView->m_dScaleX : 1);
    }
}

void CPageLayout::drawScaleBar(CDC* dc, const RECT& r)
{
    const CScaleBarElement* bar = m_pView ? m_pView->m_pScaleBar.get() : nullptr;
    if (!bar || bar->m_fScaleFactor == 0) return;
    const double sx = m_pView->m_dScaleX, sy = m_pView->m_dScaleY;
    const CScaleBarElement::Texts t = CScaleBarElement::TextsFor(bar->m_fScaleFactor, false);
    const LOGFONT lf = FontForContext(dc, m_lfScale);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldText = dc->SetTextColor(m_clrScale);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    // Only the slot's top left corner counts; the bar's size follows the view's scale. With x0 =
    // 100 and sx = 2, xe is 200, the unit is centred at 210 and the title at 150.
    const int x0 = r.left, y0 = r.top;
    const int xe = static_cast<int>(x0 + 50 * sx), yb = static_cast<int>(y0 + 2 * sy);
    CScaleBarElement::DrawBar(dc, x0, y0, sx, sy, t);
    const COLORREF oldBk = dc->SetBkColor(0xFFFFFF);
    dc->TextOut(static_cast<int>(xe + 5 * sx), static_cast<int>(yb + sy), t.unit);
    dc->TextOut(static_cast<int>(x0 + (xe - x0) * 0.5), static_cast<int>(y0 - 6 * sy), t.title);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldText);
    // The old font goes back before the local CFont is destroyed, since a font must not be deleted
    // while selected.
    dc->SelectObject(oldFont);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
}

void CPageLayout::drawText(CDC* dc, const RECT& r)
{
    const CTextElement* text = m_pView ? m_pView->m_pText.get() : nullptr;
    if (!text) return;
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    const COLORREF oldText = dc->SetTextColor(m_clrText);
    const LOGFONT lf = FontForContext(dc, m_lfText);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    DrawMultilineText(dc, {r.left, r.top}, {0, std::abs(static_cast<int>(lf.lfHeight))}, text->m_strText);
    dc->SelectObject(oldFont);
    dc->SetTextColor(oldText);
}
