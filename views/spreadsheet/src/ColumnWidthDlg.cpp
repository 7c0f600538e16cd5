/*
 * Asks for a column width in pixels and for the channels that are to get it. OnInitDialog lists
 * each channel unchecked and resets the view's m_applyFlags and m_rowChannels; a short timer then
 * selects and checks the current column's row. Clicks are handled by the shared check list, and
 * OnOK copies the checks into m_applyFlags. Rows are display positions here, so positions in the
 * check list stays empty.
 */
#include "ColumnWidthDlg.h"

#include "kv/core/FileSession.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr UINT_PTR kSelectTimer = 1;

const KVDialogResource columnWidthDialog(
    {IDD_COLUMN_WIDTH,
     "COLUMN WIDTH",
     234,
     244,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
     {
         {IDC_CW_GROUP, KVCtl::GroupBox, "Column Width", 7, 4, 220, 32},
         {IDC_CW_LABEL, KVCtl::Static, "Column Width :", 14, 17, 55, 10},
         {IDC_CW_WIDTH, KVCtl::Edit, "", 72, 15, 120, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {IDC_CW_PIXEL, KVCtl::Static, "pixel", 197, 17, 25, 10},
         {IDC_CW_LIST_GROUP, KVCtl::GroupBox, "Channel Select", 7, 40, 220, 176},
         {IDC_CW_LIST, KVCtl::ListView, "", 14, 52, 206, 158, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "OK", 92, 223, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 177, 223, 50, 14, WS_TABSTOP},
     }});

}  // namespace

BEGIN_MESSAGE_MAP(CColumnWidthDlg, CSizingDialog)
ON_NOTIFY(NM_CLICK, IDC_CW_LIST, &CColumnWidthDlg::OnListClick)
ON_WM_TIMER()
ON_WM_SIZE()
END_MESSAGE_MAP()

CColumnWidthDlg::CColumnWidthDlg(CKVSpreadSheetView* view) : CSizingDialog(IDD_COLUMN_WIDTH, view), m_view(view)
{
}

void CColumnWidthDlg::DoDataExchange(CDataExchange* dx)
{
    CSizingDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CW_LIST, m_list);
    DDX_Text(dx, IDC_CW_WIDTH, m_width);
    // A width outside 1 to 1024 fails the exchange, which keeps the dialog open on OK.
    DDV_MinMaxInt(dx, m_width, 1, 1024);
}

BOOL CColumnWidthDlg::OnInitDialog()
{
    CSizingDialog::OnInitDialog();
    AnchorControl(GetDlgItem(IDC_CW_GROUP)->GetSafeHwnd(), 0, 0, 100, 0);
    AnchorControl(GetDlgItem(IDC_CW_LABEL)->GetSafeHwnd(), 0, 0);
    AnchorControl(GetDlgItem(IDC_CW_WIDTH)->GetSafeHwnd(), 0, 0, 100, 0);
    AnchorControl(GetDlgItem(IDC_CW_PIXEL)->GetSafeHwnd(), 100, 0);
    AnchorControl(GetDlgItem(IDC_CW_LIST_GROUP)->GetSafeHwnd(), 0, 0, 100, 100);
    AnchorControl(m_list.GetSafeHwnd(), 0, 0, 100, 100);
    AnchorControl(GetDlgItem(IDOK)->GetSafeHwnd(), 50, 100);
    AnchorControl(GetDlgItem(IDCANCEL)->GetSafeHwnd(), 100, 100);

    m_checks.Setup(&m_list, "Check", 50, 50, 105);
    CKVSpreadSheetDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    CFileSession* session = doc ? doc->GetSession() : nullptr;
    if (m_view) {
        m_view->m_applyFlags.clear();
        m_view->m_rowChannels.clear();
    }
    const int n = session ? session->GetChannelNumber() : 0;
    // m_view needs no test inside the loop: n is above 0 only when a session was reached through
    // it.
    for (int i = 0; i < n; ++i) {
        m_checks.AddRow(i, session->GetChannelName(session->GetFileChanIndex(i)), FALSE);
        m_view->m_applyFlags.push_back(0);
        // Holds the display position, whereas the Column Format dialog stores file indexes in the
        // same vector.
        m_view->m_rowChannels.push_back(i);
    }
    // Selection waits for the timer because the dialog sets its own starting focus after this
    // method returns TRUE, and SelectOnly moves the focus to the list.
    SetTimer(kSelectTimer, 300);
    m_checks.Clear();
    return TRUE;
}

void CColumnWidthDlg::OnTimer(UINT_PTR id)
{
    if (id != kSelectTimer) return;
    // One tick is enough; further ones would override the user's selection.
    KillTimer(kSelectTimer);
    CKVSpreadSheetDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    const int row = doc ? doc->GetCurrentColumnIndex() : -1;
    // The current column may be -1 or lie beyond the list, in which case no row is checked.
    if (row >= 0 && row < m_list.GetItemCount()) {
        m_checks.SelectOnly(row);
        m_checks.SetChecked(row, TRUE);
    }
    m_checks.FitNameColumn();
}

void CColumnWidthDlg::OnSize(UINT type, int cx, int cy)
{
    CSizingDialog::OnSize(type, cx, cy);
    // Sizing can happen before Setup has run; FitNameColumn then returns without doing anything.
    m_checks.FitNameColumn();
}

void CColumnWidthDlg::OnListClick(NMHDR* hdr, LRESULT* result)
{
    const auto* click = reinterpret_cast<NMITEMACTIVATE*>(hdr);
    CKVSpreadSheetDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    m_checks.OnClick(click->iItem, click->iSubItem, m_view, doc && doc->IsSpreadSheetShown());
    if (result) *result = 0;
}

void CColumnWidthDlg::OnOK()
{
    if (m_view) {
        const int n = m_list.GetItemCount();
        // Sized anew from the list, so flag i belongs to row i even after an earlier OK was
        // refused. With channels 0 and 2 checked out of three, the flags become {1, 0, 1}.
        m_view->m_applyFlags.assign(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i) m_view->m_applyFlags[static_cast<std::size_t>(i)] = m_checks.IsChecked(i) ? 1 : 0;
    }
    CSizingDialog::OnOK();
}
