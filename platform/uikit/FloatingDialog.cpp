/*
 * A dialog that tells its owner when it is finished instead of closing itself. Show creates the
 * window when there is none and sets the pin state, which the caption icon displays. With an
 * owner, OK, Cancel and the loss of activation while unpinned only post the close message, with 1
 * in wParam to accept and 2 to cancel; the window stands until it is destroyed separately.
 * SubDialog keeps the dialog pinned for its own lifetime, so that opening another window over it
 * does not count as leaving it.
 */
#include "kv/uikit/FloatingDialog.h"

#include "kv/ui/app.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/system.h"

BEGIN_MESSAGE_MAP(CFloatingDialog, CDialog)
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CFloatingDialog::CFloatingDialog(UINT idd, UINT pinnedIcon, UINT unpinnedIcon, CWnd* owner, UINT closeMessage,
                                 bool overOwner)
    : CDialog(idd, nullptr), m_nIDD(idd), m_pOwner(owner), m_closeMessage(closeMessage), m_overOwner(overOwner)
{
    m_hIconPinned = LoadIcon(nullptr, pinnedIcon);
    m_hIconUnpinned = LoadIcon(nullptr, unpinnedIcon);
}

CFloatingDialog::~CFloatingDialog()
{
    Destroy();
}

void CFloatingDialog::setCaptionIcon()
{
    HICON icon = m_bPinned ? m_hIconPinned : m_hIconUnpinned;
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
}

BOOL CFloatingDialog::Show(BOOL pinned)
{
    if (!GetSafeHwnd()) {
        if (m_overOwner) {
            // Owned by the owner's top-level window: a window without one sinks behind the main frame.
            CWnd* above = m_pOwner ? m_pOwner->GetTopLevelParent() : nullptr;
            if (!Create(m_nIDD, above)) return FALSE;
            ShowWindow(SW_SHOW);
        } else if (!Create(m_nIDD, nullptr)) {
            return FALSE;
        }
    }
    m_bPinned = pinned;
    setCaptionIcon();
    return TRUE;
}

BOOL CFloatingDialog::Destroy()
{
    if (GetSafeHwnd()) return DestroyWindow();
    return TRUE;
}

BOOL CFloatingDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setCaptionIcon();
    return TRUE;
}

void CFloatingDialog::OnOK()
{
    if (!m_pOwner) {
        CDialog::OnOK();
        return;
    }
    UpdateData(TRUE);
    m_pOwner->PostMessage(m_closeMessage, 1, 0);
}

void CFloatingDialog::OnCancel()
{
    if (!m_pOwner) {
        CDialog::OnCancel();
        return;
    }
    m_pOwner->PostMessage(m_closeMessage, 2, 0);
}

void CFloatingDialog::OnClose()
{
    OnCancel();
}

void CFloatingDialog::OnActivate(UINT state, CWnd*, BOOL)
{
    if (state != WA_INACTIVE || m_bPinned || !m_pOwner) return;
    // The fields are read before posting, so the members already hold the input when the owner
    // handles the message.
    UpdateData(TRUE);
    m_pOwner->PostMessage(m_closeMessage, m_nCloseCode ? 2 : 1, 0);
}

void CFloatingDialog::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing.
    const UINT command = id & 0xFFF0;
    if (command == SC_MOUSEMENU || command == SC_DEFAULT) {
        m_bPinned = !m_bPinned;
        setCaptionIcon();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

CFloatingDialog::SubDialog::SubDialog(CFloatingDialog* dlg) : m_pDlg(dlg)
{
    if (!m_pDlg) return;
    m_bSaved = m_pDlg->m_bPinned;
    m_pDlg->Show(TRUE);
}

CFloatingDialog::SubDialog::~SubDialog()
{
    if (!m_pDlg) return;
    // Show would create the window anew if it was destroyed in the meantime, so in that case only
    // the flag is put back.
    if (m_pDlg->GetSafeHwnd())
        m_pDlg->Show(m_bSaved);
    else
        m_pDlg->m_bPinned = m_bSaved;
}
