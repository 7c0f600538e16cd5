#pragma once
// A dialog that stays open beside its owner window and asks the owner to close it (UM_MODELESS_CLOSE, wParam 1
// for OK, 2 for Cancel or the close box) instead of ending itself. Its pin (the caption-icon button at the top
// right) keeps it open when another window becomes active; unpinned, it asks to be closed as soon as it loses the
// activation. While it runs a modal window of its own it is pinned for that time (SubDialog).
#include "GridIds.h"
#include "kv/ui/dialog.h"

class CModelessDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CModelessDlg(UINT idd, UINT pinnedIcon, UINT unpinnedIcon, CWnd* owner);
    ~CModelessDlg() override;
    CModelessDlg(const CModelessDlg&) = delete;
    CModelessDlg& operator=(const CModelessDlg&) = delete;

    // Makes the window from the template when there is none (over the owner's top-level window, so that it
    // stays above the main frame), sets the pin and the caption icon. TRUE when the window exists.
    BOOL Show(BOOL pinned);
    // Destroys the window when it exists.
    void Close();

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
        explicit SubDialog(CModelessDlg* dlg);
        ~SubDialog();
        SubDialog(const SubDialog&) = delete;
        SubDialog& operator=(const SubDialog&) = delete;

    private:
        CModelessDlg* m_pDlg;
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
};
