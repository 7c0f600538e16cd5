#pragma once
// The off-screen picture of one drawing of the map: a memory context like the target with a white bitmap of the
// rectangle's size. When it ends, the picture goes to the target's rectangle in one plain copy.
#include <algorithm>

#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"

class CGridMemDC : public CDC {
public:
    CGridMemDC(CDC* target, const RECT& rect) : m_target(target), m_rect(rect)
    {
        CreateCompatibleDC(target);
        m_bitmap.CreateCompatibleBitmap(target, width(), height());
        m_old = SelectObject(&m_bitmap);
        FillSolidRect(0, 0, width(), height(), RGB(255, 255, 255));
    }
    ~CGridMemDC() override
    {
        m_target->BitBlt(m_rect.left, m_rect.top, width(), height(), this, 0, 0, SRCCOPY);
        SelectObject(m_old);
    }
    CGridMemDC(const CGridMemDC&) = delete;
    CGridMemDC& operator=(const CGridMemDC&) = delete;

private:
    int width() const { return std::max<int>(m_rect.right - m_rect.left, 1); }
    int height() const { return std::max<int>(m_rect.bottom - m_rect.top, 1); }
    CDC* m_target;
    RECT m_rect;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};
