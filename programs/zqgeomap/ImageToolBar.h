#pragma once
// The map viewer's toolbar: Enter in its width or height box tells the active view which box was edited, and a
// button's picture can be replaced by a bitmap at run time.
#include "kv/ui/bars.h"

class CImageToolBar : public CToolBar {
public:
    // The key is not consumed: the toolbar's own handling follows.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The image at index of the buttons' image list becomes the bitmap; its pixels of the transparent colour
    // show the bar. FALSE (and nothing changed) when the bitmap or the image is missing.
    BOOL ReplaceButtonImage(UINT bitmapId, int index, COLORREF transparent);
};
