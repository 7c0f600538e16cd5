#pragma once
// Double buffering for the map view: a memory DC over the target's clip box, in the target's logical units, its
// box filled with the target's background colour and copied back to the target when the buffer ends. Over a
// printer, or when no buffer can be made, the drawing goes straight to the target (Target()).
#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"

class COffscreenDC : public CDC {
public:
    explicit COffscreenDC(CDC* target);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;
    // The DC to draw on: the buffer, or the target itself.
    CDC* Target() { return m_buffered ? this : m_target; }
    bool Buffered() const { return m_buffered; }

private:
    CDC* m_target;
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CRect m_box;
    bool m_buffered = false;
};
