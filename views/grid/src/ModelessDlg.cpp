/*
 * Runs a dialog that floats over its owner and leaves its closing to that owner. OK, Cancel and,
 * while unpinned, the loss of activation post UM_MODELESS_CLOSE, so the handler returns before the
 * owner acts. Show creates the window on first use and sets the pin; SubDialog holds the pin while
 * another dialog is open.
 */
#include "ModelessDlg.h"

#include "kv/ui/app.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/system.h"

BEGIN_MESSAGE_MAP(CModelessDlg, CDialog)
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CModelessDlg::CModelessDlg(UINT idd, UINT pinnedIcon, UINT unpinnedIcon, CWnd* owner)
    : CDialog(idd, nullptr), m_nIDD(idd), m_pOwner(owner)
{
    m_hIconPinned = LoadIcon(nullptr, pinnedIcon);
    m_hIconUnpinned = LoadIcon(nullptr, unpinnedIcon);
}

CModelessDlg::~CModelessDlg()
{
    Close();
}

void CModelessDlg::setCaptionIcon()
{
    HICON icon = m_bPinned ? m_hIconPinned : m_hIconUnpinned;
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
}

BOOL CModelessDlg::Show(BOOL pinned)
{
    if (!GetSafeHwnd()) {
        // Owned by the owner's top-level window: a window without one sinks behind the main frame.
        CWnd* above = m_pOwner ? m_pOwner->GetTopLevelParent() : nullptr;
        if (!Create(m_nIDD, above)) return FALSE;
        ShowWindow(SW_SHOW);
    }
    m_bPinned = pinned;
    setCaptionIcon();
    return TRUE;
}

void CModelessDlg::Close()
{
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CModelessDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    setCaptionIcon();
    return TRUE;
}

void CModelessDlg::OnOK()
{
    if (!m_pOwner) {
        CDialog::OnOK();
        return;
    }
    UpdateData(TRUE);
    m_pOwner->PostMessage(UM_MODELESS_CLOSE, 1, 0);
}

void CModelessDlg::OnCancel()
{
    if (!m_pOwner) {
        CDialog::OnCancel();
        return;
    }
    m_pOwner->PostMessage(UM_MODELESS_CLOSE, 2, 0);
}

void CModelessDlg::OnClose()
{
    OnCancel();
}

// Another window has become active. A pinned dialog stays; an unpinned one first reads its
// controls into the members, then asks to be closed.
void CModelessDlg::OnActivate(UINT state, CWnd*, BOOL)
{
    if (state != WA_INACTIVE || m_bPinned || !m_pOwner) return;
    UpdateData(TRUE);
    m_pOwner->PostMessage(UM_MODELESS_CLOSE, m_nCloseCode ? 2 : 1, 0);
}

void CModelessDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of the command itself, so they are masked off before the
    // compare.
    const UINT command = id & 0xFFF0;
    if (command == SC_MOUSEMENU || command == SC_DEFAULT) {
        m_bPinned = !m_bPinned;
        setCaptionIcon();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

CModelessDlg::SubDialog::SubDialog(CModelessDlg* dlg) : m_pDlg(dlg)
{
    if (!m_pDlg) return;
    m_bSaved = m_pDlg->m_bPinned;
    m_pDlg->Show(TRUE);
}

CModelessDlg::SubDialog::~SubDialog()
{
    if (!m_pDlg) return;
    // Show would create a destroyed window again, so without a window only the flag is put back.
    if (m_pDlg->GetSafeHwnd())
        m_pDlg->Show(m_bSaved);
    else
        m_pDlg->m_bPinned = m_bSaved;
}
