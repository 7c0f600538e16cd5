#pragma once
// The base of the resizable dialogs: each registered control keeps the distances of its top-left and
// bottom-right corners to two anchor points given as percentages of the client area, the bottom-right corner
// carries a size grip, and the dialog cannot be made smaller than it opened. Every library that has such dialogs
// links kv_uikit privately (hidden there, so each library keeps its own copy).
#include <vector>

#include "kv/ui/dialog.h"

class CSizingDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CSizingDialog(UINT templateId, CWnd* parent = nullptr);
    ~CSizingDialog() override;
    BOOL OnInitDialog() override;

    // Registers a control: its top-left corner keeps its distance to the point (x1, y1) and its bottom-right corner
    // to (x2, y2), each a pair of percentages of the client area's width and height; (-1, -1) as the second pair
    // means the same as the first, so that the control keeps its size.
    void AnchorControl(HWND control, int x1, int y1, int x2 = -1, int y2 = -1);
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
