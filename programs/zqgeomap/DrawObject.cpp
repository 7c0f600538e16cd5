#include "DrawObject.h"

#include "kv/ui/dc.h"

CDrawObject::CDrawObject()
{
    tracker.m_nHandleSize = 5;
}

CDrawObject::~CDrawObject() = default;

void CDrawObject::SyncTracker(CDC* dc)
{
    if (dc && dc->IsPrinting()) return;
    tracker.m_rect = CRect(x1, y1, x2, y2);
}
