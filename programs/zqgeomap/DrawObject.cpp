/*
 * Keeps a drawn object's tracker rectangle matched to its corners, and builds fonts scaled from a
 * stored record.
 */
#include "DrawObject.h"

#include <cmath>
#include <cstring>

#include "kv/ui/dc.h"

CDrawObject::CDrawObject()
{
    tracker.m_nHandleSize = 5;
}

CDrawObject::~CDrawObject() = default;

void CDrawObject::SyncTracker(CDC* dc)
{
    // A null dc still updates the tracker; only printing skips it.
    if (dc && dc->IsPrinting()) return;
    tracker.m_rect = CRect(x1, y1, x2, y2);
}

bool MakeScaledFont(CFont& font, const LOGFONT& record, float scale)
{
    LOGFONT lf;
    // Truncates toward zero, so -13 at 1.5 gives -19, not -20.
    lf.lfHeight = LONG(std::trunc(record.lfHeight * scale));
    lf.lfWeight = record.lfWeight;
    lf.lfItalic = record.lfItalic;
    lf.lfUnderline = record.lfUnderline;
    const std::size_t face = strnlen(record.lfFaceName, 31);
    std::memcpy(lf.lfFaceName, record.lfFaceName, face);
    lf.lfFaceName[face] = 0;
    return font.CreateFontIndirect(&lf) != FALSE;
}
