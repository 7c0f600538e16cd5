#pragma once
// The main frame's grid toolbar: a plain toolbar whose button pictures the grid view changes while it runs, to
// show the chosen tool.
#include "kv/ui/bars.h"

class CGridToolBar : public CToolBar {
    DECLARE_MESSAGE_MAP()
public:
    CGridToolBar();
    ~CGridToolBar() override;
    // Puts the bitmap resource on every button that shows image imageIndex; its pixels of the colour transparent
    // become transparent. An id without a bitmap or an image the bar does not have is refused (FALSE) and
    // nothing changes.
    BOOL ReplaceButtonImage(UINT bitmapId, int imageIndex, COLORREF transparent);
};
