#pragma once
// The base of the resizable dialogs: each registered control keeps the distances of its top-left and
// bottom-right corners to two anchor points given as percentages of the client area, the bottom-right corner
// carries a size grip, and the dialog cannot be made smaller than it opened. Every library that has such dialogs
// links kv_uikit privately (hidden there, so each library keeps its own copy).
#include <vector>

#include "kv/ui/dialog.h"

// An anchor point: percentages of the client area's width (x) and height (y).
struct KVAnchor {
    int x, y;
};
constexpr KVAnchor ANCHOR_NONE{-1, -1}, ANCHOR_TOP_LEFT{0, 0}, ANCHOR_TOP_CENTER{50, 0}, ANCHOR_TOP_RIGHT{100, 0},
    ANCHOR_MIDDLE_LEFT{0, 50}, ANCHOR_MIDDLE_CENTER{50, 50}, ANCHOR_MIDDLE_RIGHT{100, 50}, ANCHOR_BOTTOM_LEFT{0, 100},
    ANCHOR_BOTTOM_CENTER{50, 100}, ANCHOR_BOTTOM_RIGHT{100, 100};

class CSizingDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CSizingDialog(UINT templateId, CWnd* parent = nullptr);
    ~CSizingDialog() override;
    BOOL OnInitDialog() override;

    // Registers a control; ANCHOR_NONE as the bottom-right anchor keeps the control's size.
    void AddAnchor(HWND control, KVAnchor topLeft, KVAnchor bottomRight = ANCHOR_NONE);
    void ArrangeLayout();
    void UpdateGripRect();
    void RemoveAllAnchors();
    void ShowSizeGrip(BOOL show);
    void DisableMinTrackSize() { m_minTrackOn = FALSE; }

    // ---- handlers
    void OnPaint();
    LRESULT OnNcHitTest(CPoint screen);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    const CRect& GripRect() const { return m_gripRect; }
    CSize MinTrackSize() const { return m_minTrackSize; }
    BOOL IsGripShown() const { return m_gripShown; }

protected:
    struct Anchor {
        HWND control;
        int listBox, repaint;
        int tlx, tly, left, top;
        int brx, bry, right, bottom;
    };
    BOOL m_gripShown = TRUE;
    BOOL m_minTrackOn = TRUE;
    BOOL m_initialised = FALSE;
    int m_gripWidth, m_gripHeight;
    CRect m_gripRect;
    CSize m_minTrackSize;
    std::vector<Anchor*> m_anchors;
};
