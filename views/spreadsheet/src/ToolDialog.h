#pragma once
// A modeless window that floats over its owner and tells it when it is done (UM_DIALOG_CLOSED, 1 for OK and 2
// for Cancel) instead of ending itself. The icon at the top of the window pins it: an unpinned one asks to be
// closed as soon as another window becomes active.
#include "kv/ui/dialog.h"

class KV_EXPORT CToolDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CToolDialog(UINT templateId, UINT pinnedIconId, UINT unpinnedIconId, CWnd* owner);
    ~CToolDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Creates the window when there is none (FALSE when that fails) and sets the pinned state.
    BOOL Show(BOOL pinned);
    BOOL Destroy();
    BOOL IsPinned() const { return m_pinned; }
    HICON PinnedIcon() const { return m_pinnedIcon; }
    HICON UnpinnedIcon() const { return m_unpinnedIcon; }

    void OnClose();
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnSysCommand(UINT id, LPARAM lParam);

private:
    void setCaptionIcon();
    HICON m_pinnedIcon = nullptr, m_unpinnedIcon = nullptr;
    bool m_ownIcons[2] = {false, false};
    BOOL m_pinned = FALSE;
    UINT m_templateId;
    CWnd* m_owner;
};
