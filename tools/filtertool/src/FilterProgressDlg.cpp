/*
 * Shows the progress of a filter run in a dialog built from a template in memory. Open disables
 * the owner and Close gives it back, while texts sent as UM_PROGRESS_TEXT drive the list, the
 * percentage and the bar. Cancel only passes a request to the owner; the window stays until Close.
 */
#include "FilterProgressDlg.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "FilterRun.h"
#include "FilterToolIds.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

const KVDialogResource progressDialog({IDD_FILTER_PROGRESS,
                                       "Progress",
                                       220,
                                       120,
                                       "MS Sans Serif",
                                       8,
                                       DS_MODALFRAME | WS_CAPTION | DS_CENTER,
                                       {
                                           {IDC_FP_LIST, KVCtl::ListBox, "", 7, 7, 206, 60, WS_VSCROLL | WS_BORDER},
                                           {IDC_FP_PERCENT, KVCtl::Static, "0 %", 7, 72, 206, 8},
                                           {IDC_FP_BAR, KVCtl::Progress, "", 7, 83, 206, 10},
                                           {IDCANCEL, KVCtl::PushButton, "Cancel", 85, 100, 50, 14, WS_TABSTOP},
                                       }});

}  // namespace

BEGIN_MESSAGE_MAP(CFilterProgressDlg, CDialog)
ON_MESSAGE(kvfilter::UM_PROGRESS_TEXT, &CFilterProgressDlg::OnProgressText)
END_MESSAGE_MAP()

CFilterProgressDlg::CFilterProgressDlg() = default;

CFilterProgressDlg::~CFilterProgressDlg()
{
    Close();
}

void CFilterProgressDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_FP_LIST, m_list);
    DDX_Control(dx, IDC_FP_BAR, m_bar);
}

BOOL CFilterProgressDlg::Open(CWnd* owner)
{
    m_owner = owner;
    m_disabledOwner = FALSE;
    // An owner that is already disabled is left alone and not marked, so Close will not enable a
    // window that something else had disabled.
    if (m_owner && m_owner->IsWindowEnabled()) {
        m_owner->EnableWindow(FALSE);
        m_disabledOwner = TRUE;
    }
    if (!Create(IDD_FILTER_PROGRESS, nullptr)) {
        if (m_disabledOwner) m_owner->EnableWindow(TRUE);
        m_disabledOwner = FALSE;
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CFilterProgressDlg::Close()
{
    // The owner is enabled before the window goes, so that it can take the activation back.
    // Clearing the flag makes a second call, such as the one from the destructor, leave the owner
    // as it is.
    if (m_disabledOwner && m_owner) m_owner->EnableWindow(TRUE);
    m_disabledOwner = FALSE;
    if (m_hWnd) DestroyWindow();
}

BOOL CFilterProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bar.SetRange(0, 100);
    m_bar.SetStep(1);
    m_bar.SetPos(0);
    // Cancel starts disabled; OnProgressText enables it when a frequency run announces its
    // transform step.
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
    return TRUE;
}

LRESULT CFilterProgressDlg::OnProgressText(WPARAM, LPARAM lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!text || !*text) return 0;
    // A percent sign marks a progress value: atoi stops at the blank, so "37 %" sets the bar to
    // 37. Other texts become list lines.
    if (std::strchr(text, '%')) {
        m_bar.SetPos(std::atoi(text));
        SetDlgItemText(IDC_FP_PERCENT, text);
        return 0;
    }
    m_list.SetCurSel(m_list.AddString(text));
    // Matches both frequency texts sent by CFilterChain::Start, with or without "and filter data".
    // "Filtering data......" does not match, so Cancel stays disabled in the space domain.
    if (std::strstr(text, "Transform data to frequency domain"))
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(TRUE);
    return 0;
}

void CFilterProgressDlg::OnCancel()
{
    m_list.SetCurSel(m_list.AddString("Please wait ......"));
    // The base handler is not called, so the dialog stays open while the piece in work runs to its
    // end.
    if (m_owner) ::SendMessage(*m_owner, kvfilter::UM_WORKER_STATUS, 0, reinterpret_cast<LPARAM>("Cancel"));
}
