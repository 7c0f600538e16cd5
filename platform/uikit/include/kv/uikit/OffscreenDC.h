#pragma once
// Double buffering: a memory DC with a bitmap of a box of the target, filled with a colour, whose picture goes to
// the target's box in one plain copy when the buffer ends.
#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"

class COffscreenDC : public CDC {
public:
    // Over the target's clip box, in the target's logical units (its map mode, the box's corner as the origin),
    // filled with the target's background colour; a recording target records what is drawn here too. Over a
    // printer, over an empty box, or when no buffer can be made, the drawing goes straight to the target
    // (Target()).
    explicit COffscreenDC(CDC* target);
    // Over rect of the target, in pixels from the rect's corner, filled with fill. Always a buffer (at least one
    // pixel each way).
    COffscreenDC(CDC* target, const RECT& rect, COLORREF fill);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    // The DC to draw on: the buffer, or the target itself.
    CDC* Target() { return m_buffered ? this : m_target; }
    bool Buffered() const { return m_buffered; }

private:
    // The buffer of box's size: the bitmap made and selected, origin at the box's corner in logical units.
    bool begin(bool logical, COLORREF fill);

    CDC* m_target;
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CRect m_box;
    // Where the picture is copied from in the buffer: the box's corner in logical units, 0, 0 in pixels.
    POINT m_source{0, 0};
    bool m_buffered = false;
};
