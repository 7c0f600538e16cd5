#include "OffscreenDC.h"

COffscreenDC::COffscreenDC(CDC* target) : m_target(target)
{
    if (!target || target->IsPrinting()) return;
    target->GetClipBox(&m_box);
    if (m_box.Width() <= 0 || m_box.Height() <= 0) return;
    if (!CreateCompatibleDC(target) || !m_bitmap.CreateCompatibleBitmap(target, m_box.Width(), m_box.Height())) return;
    m_oldBitmap = SelectObject(&m_bitmap);
    SetMapMode(target->GetMapMode());
    SetWindowOrg(m_box.left, m_box.top);
    FillSolidRect(&m_box, target->GetBkColor());
    // What is drawn here is what the target shows: a recording of the target sees it too.
    StartRecording(target->KVRecording());
    m_buffered = true;
}

COffscreenDC::~COffscreenDC()
{
    if (!m_buffered) return;
    StopRecording();
    m_target->BitBlt(m_box.left, m_box.top, m_box.Width(), m_box.Height(), this, m_box.left, m_box.top, SRCCOPY);
    SelectObject(m_oldBitmap);
}
