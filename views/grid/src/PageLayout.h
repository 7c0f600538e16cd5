#pragma once
// The page layout of the whole-map picture: fixed places ("slots") for a scale bar, a text and a north arrow,
// drawn into the single bitmap of the map. Five slots, of which the scale bar (1), the text (2) and the north
// arrow (4) are switched on by the Legend page; slots 0 and 3 are kept but never shown.
#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"

class CKVGridView;

class CPageLayout {
public:
    explicit CPageLayout(CKVGridView* view);
    // Draws the visible slots: the scale bar at the scale bar element's factor, the text element's text and the
    // north arrow, each at its slot's place.
    void DrawPage(CDC* dc);
    // The slots' rectangles from their places and sizes.
    void RecalcSlots();

    struct Slot {
        BOOL visible = FALSE;
        int x = 0, y = 0;
        double w = 0, h = 0;
    };
    static constexpr int kSlots = 5;
    static constexpr int kScaleSlot = 1, kTextSlot = 2, kArrowSlot = 4;

    CKVGridView* m_pView;  // not owned
    COLORREF m_clrScale = 0x808080;
    LOGFONT m_lfScale;
    COLORREF m_clrText = 0x808080;
    LOGFONT m_lfText;
    Slot m_slots[kSlots];
    RECT m_rcSlots[kSlots]{};

private:
    void drawScaleBar(CDC* dc, const RECT& r);
    void drawText(CDC* dc, const RECT& r);
};
