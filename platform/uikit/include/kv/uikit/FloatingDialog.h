#pragma once
// A dialog that stays open beside its owner window and asks the owner to close it (its close message, wParam 1
// for OK, 2 for Cancel or the close box) instead of ending itself. Its pin (the caption-icon button at the top
// right) keeps it open when another window becomes active; unpinned, it asks to be closed as soon as it loses the
// activation. While it runs a modal window of its own it is pinned for that time (SubDialog). Every library that
// has such dialogs links kv_uikit privately.
#include "kv/ui/dialog.h"

class CFloatingDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // closeMessage: what the owner is posted. overOwner: the window is made over the owner's top-level window
    // (so that it stays above the main frame) and shown; else it has no parent and shows as its template says.
    CFloatingDialog(UINT idd, UINT pinnedIcon, UINT unpinnedIcon, CWnd* owner, UINT closeMessage, bool overOwner);
    ~CFloatingDialog() override;
    CFloatingDialog(const CFloatingDialog&) = delete;
    CFloatingDialog& operator=(const CFloatingDialog&) = delete;

    // Makes the window from the template when there is none, sets the pin and the caption icon. TRUE when the
    // window exists.
    BOOL Show(BOOL pinned);
    // Destroys the window when it exists; TRUE when there is none left.
    BOOL Destroy();
    BOOL IsPinned() const { return m_bPinned; }
    HICON PinnedIcon() const { return m_hIconPinned; }
    HICON UnpinnedIcon() const { return m_hIconUnpinned; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose();
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnSysCommand(UINT id, LPARAM lParam);

    // The sub-dialog rule: pinned from construction to destruction, whatever way the scope is left (a return, a
    // cancelled dialog, an exception); the pin state before comes back at the end.
    class SubDialog {
    public:
        explicit SubDialog(CFloatingDialog* dlg);
        ~SubDialog();
        SubDialog(const SubDialog&) = delete;
        SubDialog& operator=(const SubDialog&) = delete;

    private:
        CFloatingDialog* m_pDlg;
        BOOL m_bSaved = FALSE;
    };

    HICON m_hIconPinned = nullptr;
    HICON m_hIconUnpinned = nullptr;
    BOOL m_bPinned = FALSE;
    UINT m_nIDD;
    // The wParam of a close on deactivation: 2 when set, else 1.
    int m_nCloseCode = 1;
    CWnd* m_pOwner;

protected:
    void setCaptionIcon();

private:
    UINT m_closeMessage;
    bool m_overOwner;
};
