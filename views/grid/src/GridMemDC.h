#pragma once
// The off-screen picture of one drawing of the map: a white buffer of the rectangle's size whose picture goes to
// the target's rectangle in one plain copy when it ends.
#include "kv/uikit/OffscreenDC.h"

class CGridMemDC : public COffscreenDC {
public:
    CGridMemDC(CDC* target, const RECT& rect) : COffscreenDC(target, rect, RGB(255, 255, 255)) { }
};
