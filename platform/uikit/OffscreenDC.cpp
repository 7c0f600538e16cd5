/*
 * Collects drawing in an off-screen bitmap and copies it to the target in one step when the object
 * is destroyed. The target must therefore outlive this object.
 */
#include "kv/uikit/OffscreenDC.h"

#include <algorithm>

COffscreenDC::COffscreenDC(CDC* target) : m_target(target)
{
    if (!target || target->IsPrinting()) return;
    target->GetClipBox(&m_box);
    if (m_box.Width() <= 0 || m_box.Height() <= 0) return;
    if (!begin(true, target->GetBkColor())) return;
    // What is drawn here is what the target shows: a recording of the target sees it too.
    StartRecording(target->KVRecording());
    m_buffered = true;
}

COffscreenDC::COffscreenDC(CDC* target, const RECT& rect, COLORREF fill) : m_target(target)
{
    // An empty or inverted rectangle still yields a bitmap one pixel wide or high: left 10 and
    // right 5 give the width 1.
    m_box = CRect(rect.left, rect.top, rect.left + std::max<int>(rect.right - rect.left, 1),
                  rect.top + std::max<int>(rect.bottom - rect.top, 1));
    begin(false, fill);
    m_buffered = true;
}

bool COffscreenDC::begin(bool logical, COLORREF fill)
{
    if (!CreateCompatibleDC(m_target) || !m_bitmap.CreateCompatibleBitmap(m_target, m_box.Width(), m_box.Height()))
        return false;
    m_oldBitmap = SelectObject(&m_bitmap);
    if (logical) {
        SetMapMode(m_target->GetMapMode());
        // Callers keep drawing in the target's coordinates: with a clip box at (40, 20), that
        // point lands on the bitmap's first pixel.
        SetWindowOrg(m_box.left, m_box.top);
        m_source = POINT{m_box.left, m_box.top};
    }
    FillSolidRect(m_source.x, m_source.y, m_box.Width(), m_box.Height(), fill);
    return true;
}

COffscreenDC::~COffscreenDC()
{
    if (!m_buffered) return;
    StopRecording();
    m_target->BitBlt(m_box.left, m_box.top, m_box.Width(), m_box.Height(), this, m_source.x, m_source.y, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(m_oldBitmap);
}
