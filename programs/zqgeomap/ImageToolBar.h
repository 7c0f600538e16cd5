#pragma once
// The map viewer's toolbar: Enter in its width or height box tells the active view which box was edited.
#include "kv/ui/bars.h"

class CImageToolBar : public CToolBar {
public:
    // The key is not consumed: the toolbar's own handling follows.
    BOOL PreTranslateMessage(MSG* msg) override;
};
