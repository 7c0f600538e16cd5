/*
 * Lists the segments a frequency run left out, one row each, for reading only. The caller fills
 * the four parallel vectors before DoModal, and OnInitDialog turns them into list rows once the
 * base call has attached m_list.
 */
#include "ErrorInfoDlg.h"

#include "FilterToolIds.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

const KVDialogResource errorDialog(
    {IDD_ERROR_INFO,
     "Error Information",
     300,
     170,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static,
          "The following data segments contain NO DATA or DELETED DATA and can't be transformed to frequency domain", 7,
          7, 286, 18},
         {IDC_EI_LIST, KVCtl::ListView, "", 7, 28, 286, 112, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "OK", 60, 148, 50, 14, WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "&Close", 125, 148, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
     }});

}  // namespace

BEGIN_MESSAGE_MAP(CErrorInfoDlg, CDialog)
END_MESSAGE_MAP()

CErrorInfoDlg::CErrorInfoDlg(CWnd* parent) : CDialog(IDD_ERROR_INFO, parent)
{
}

void CErrorInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_EI_LIST, m_list);
}

BOOL CErrorInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // OK is disabled as well as hidden, so that the keyboard cannot reach it; Close, the default
    // button, is left.
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->ShowWindow(SW_HIDE);
        ok->EnableWindow(FALSE);
    }
    const char* headings[5] = {"#", "Line Name", "Segment", "Start Row", "End Row"};
    const int widths[5] = {40, 150, 80, 80, 80};
    for (int c = 0; c < 5; ++c) m_list.InsertColumn(c, headings[c], LVCFMT_LEFT, widths[c]);
    // m_lineNames sets the row count, so the other three vectors need at least as many entries.
    // Numbers are shown from 1: segment 0 with rows 0 to 99 reads 1, 1, 100.
    for (std::size_t k = 0; k < m_lineNames.size(); ++k) {
        const int row = m_list.InsertItem(static_cast<int>(k), std::to_string(k + 1));
        m_list.SetItemText(row, 1, m_lineNames[k]);
        m_list.SetItemText(row, 2, std::to_string(m_segments[k] + 1));
        m_list.SetItemText(row, 3, std::to_string(m_firstRows[k] + 1));
        m_list.SetItemText(row, 4, std::to_string(m_lastRows[k] + 1));
    }
    return TRUE;
}
