#pragma once
// A resizable dialog with two states: compact, which shows only the part of the dialog inside a marker frame
// (the parameters) at a fixed size, and extended, which shows the whole dialog at the size it had and lets it be
// resized. A check box of the dialog switches between them.
#include <memory>
#include <utility>

#include "kv/uikit/SizingDialog.h"

class CExpandingDlg : public CSizingDialog {
public:
    CExpandingDlg(UINT templateId, CWnd* parent, int markerId, int toggleId);
    ~CExpandingDlg() override;

    // Switches to the extended (TRUE) or the compact state; children outside the marker's rectangle are enabled
    // in the extended state and disabled in the compact one. Nothing happens when the dialog is in that state
    // already or lacks the marker or the toggle button. Returns TRUE.
    BOOL Expand(BOOL extended);
    BOOL IsExtended() const { return m_extended; }

protected:
    void sizeClient(int width, int height);
    int m_markerId;
    int m_toggleId;
    // The size of the whole dialog (its client area's width and height) before the first switch to compact.
    std::unique_ptr<std::pair<int, int>> m_extendedSize;
    BOOL m_extended = TRUE;
};
