#pragma once
// The map viewer's toolbar: Enter in its width or height box tells the active view which box was edited, and a
// button's picture can be replaced by a bitmap at run time.
#include <string>

#include "kv/ui/bars.h"
#include "kv/ui/controls.h"

class CImageToolBar : public CToolBar {
public:
    // A size box's text; the box and its caption can be used while the text is not empty.
    void SetWidthText(const std::string& text);
    void SetHeightText(const std::string& text);
    // The zoom read-out, enabled while it shows a text.
    void SetZoomText(const std::string& text);
    // A size box's number (atoi of its text: 0 when it holds none).
    // The leading whole number of a text as atoi reads it, a number beyond the int range at its limit.
    static int LeadingWholeNumber(const std::string& text);
    int GetWidthValue() const;
    int GetHeightValue() const;
    // The key is not consumed: the toolbar's own handling follows.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The image at index of the buttons' image list becomes the bitmap; its pixels of the transparent colour
    // show the bar. FALSE (and nothing changed) when the bitmap or the image is missing.
    BOOL ReplaceButtonImage(UINT bitmapId, int index, COLORREF transparent);

    // The boxes the main frame puts over the toolbar's placeholders.
    CEdit m_widthLabel, m_widthEdit, m_heightLabel, m_heightEdit, m_zoomEdit;
};
