/*
 * Shows the channels of one file with their deleted marks as checks and writes the checks back on
 * Apply. OnInitDialog prepares the list and the window titles to watch for; UM_SHOW_CHANNEL_DELETE
 * then refreshes the list and starts a timer whose ticks show or hide the dialog. Rows are display
 * positions, so a row number serves directly as the channel argument of the session and as the
 * view's column. Exit only hides the window and resets its state, which lets the same object be
 * shown again.
 */
#include "ChannelDeleteDlg.h"

#include "kv/core/FileSession.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/app.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"

namespace {

constexpr UINT_PTR kVisibilityTimer = 1;
constexpr COLORREF kFileText = RGB(153, 50, 204), kFileBack = RGB(0, 255, 255), kMessageText = RGB(255, 0, 0);

const KVDialogResource channelDeleteDialog(
    {IDD_CHANNEL_DELETE,
     "CHANNEL DELETE",
     272,
     270,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
     {
         {IDC_CD_FILE_GROUP, KVCtl::GroupBox, "File", 7, 4, 258, 32},
         {IDC_CD_FILE, KVCtl::Edit, "", 14, 15, 244, 14, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER},
         {IDC_CD_LIST_GROUP, KVCtl::GroupBox, "Channel Select", 7, 40, 258, 190},
         {IDC_CD_LIST, KVCtl::ListView, "", 14, 52, 244, 172, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
         {IDC_CD_MESSAGE, KVCtl::Static, "Message for deleting all channels", 7, 236, 160, 10},
         {IDOK, KVCtl::PushButton, "Apply", 111, 250, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 215, 250, 50, 14, WS_TABSTOP},
     }});

}  // namespace

BEGIN_MESSAGE_MAP(CChannelDeleteDlg, CSizingDialog)
ON_MESSAGE(UM_SHOW_CHANNEL_DELETE, &CChannelDeleteDlg::OnShowChannelDelete)
ON_MESSAGE(UM_SELECT_CHANNEL_ROW, &CChannelDeleteDlg::OnSelectChannelRow)
ON_NOTIFY(NM_CLICK, IDC_CD_LIST, &CChannelDeleteDlg::OnListClick)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CChannelDeleteDlg::CChannelDeleteDlg(CKVSpreadSheetView* view, CKVSpreadSheetDoc* document)
    : CSizingDialog(IDD_CHANNEL_DELETE, view), m_view(view), m_document(document)
{
    m_fileBrush.CreateSolidBrush(kFileBack);
}

CChannelDeleteDlg::~CChannelDeleteDlg() = default;

void CChannelDeleteDlg::DoDataExchange(CDataExchange* dx)
{
    CSizingDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CD_LIST, m_list);
}

BOOL CChannelDeleteDlg::OnInitDialog()
{
    CSizingDialog::OnInitDialog();
    AnchorControl(GetDlgItem(IDC_CD_FILE_GROUP)->GetSafeHwnd(), 0, 0, 100, 0);
    AnchorControl(GetDlgItem(IDC_CD_FILE)->GetSafeHwnd(), 0, 0, 100, 0);
    AnchorControl(GetDlgItem(IDC_CD_LIST_GROUP)->GetSafeHwnd(), 0, 0, 100, 100);
    AnchorControl(m_list.GetSafeHwnd(), 0, 0, 100, 100);
    AnchorControl(GetDlgItem(IDC_CD_MESSAGE)->GetSafeHwnd(), 0, 100);
    AnchorControl(GetDlgItem(IDOK)->GetSafeHwnd(), 50, 100);
    AnchorControl(GetDlgItem(IDCANCEL)->GetSafeHwnd(), 100, 100);

    CFileSession* session = m_document ? m_document->GetSession() : nullptr;
    const std::string file = session ? session->GetFileName() : std::string();
    SetDlgItemText(IDC_CD_FILE, file);
    // The file name in bold, 15 pixels high, in the default face.
    if (m_fileFont.CreateFont(15, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, ""))
        GetDlgItem(IDC_CD_FILE)->SetFont(&m_fileFont);
    // Tick compares the active window's title with these two forms, so they must match the main
    // window's title exactly, file name included.
    m_plainTitle = "Kavrel - " + file;
    m_bracketedTitle = "Kavrel - [" + file + "]";
    m_sessionIndex = m_document ? m_document->GetSessionIndex() : -1;
    setMessage("");
    m_checks.Setup(&m_list);
    fillList();
    m_checks.Clear();
    return TRUE;
}

// Keeps a copy for Message() beside the text on screen. An empty text also replaces the template's
// placeholder when the dialog starts.
void CChannelDeleteDlg::setMessage(const std::string& text)
{
    m_message = text;
    SetDlgItemText(IDC_CD_MESSAGE, text);
}

void CChannelDeleteDlg::fillList()
{
    m_list.DeleteAllItems();
    CFileSession* session = m_document ? m_document->GetSession() : nullptr;
    if (!session) return;
    const int n = session->GetChannelNumber();
    for (int i = 0; i < n; ++i)
        m_checks.AddRow(i, session->GetChannelName(session->GetFileChanIndex(i)), session->IsChannelMarkedToDelete(i));
}

// Rebuilds the rows from the session's marks, so checks that were not applied are lost.
void CChannelDeleteDlg::Refresh()
{
    if (m_document) m_sessionIndex = m_document->GetSessionIndex();
    fillList();
}

LRESULT CChannelDeleteDlg::OnShowChannelDelete(WPARAM period, LPARAM)
{
    // Only the first showing shifts the window from where it was created, for example from (100,
    // 50) to (700, 250); later ones keep the place the user gave it. SWP_NOSIZE makes the two zero
    // sizes ignored.
    if (m_firstShowPending) {
        CRect r;
        GetWindowRect(&r);
        SetWindowPos(nullptr, r.left + 600, r.top + 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_firstShowPending = FALSE;
    }
    Refresh();
    ShowWindow(SW_SHOW);
    m_opened = TRUE;
    // The message's first parameter is the interval in milliseconds. Showing the dialog again
    // while the timer runs replaces that timer, as the id is the same.
    SetTimer(kVisibilityTimer, static_cast<UINT>(period));
    return 0;
}

LRESULT CChannelDeleteDlg::OnSelectChannelRow(WPARAM row, LPARAM force)
{
    // The message counts rows from 1, so 3 means list row 2 and 0 means no row. The result is 1
    // only when a row was selected; the row that is already current is skipped unless force is
    // set.
    const int wanted = static_cast<int>(row) - 1;
    if ((wanted == m_checks.currentRow && force == 0) || row == 0) return 0;
    if (wanted >= m_list.GetItemCount()) return 0;
    setMessage("");
    m_checks.SelectOnly(wanted);
    return 1;
}

void CChannelDeleteDlg::OnListClick(NMHDR* hdr, LRESULT* result)
{
    const auto* click = reinterpret_cast<NMITEMACTIVATE*>(hdr);
    setMessage("");
    m_checks.OnClick(click->iItem, click->iSubItem, m_view, m_document && m_document->IsSpreadSheetShown());
    if (result) *result = 0;
}

void CChannelDeleteDlg::OnOK()
{
    CFileSession* session = m_document ? m_document->GetSession() : nullptr;
    if (!session) return;
    const int n = m_list.GetItemCount();
    m_checkFlags.assign(static_cast<size_t>(n), 0);
    int checked = 0;
    for (int i = 0; i < n; ++i)
        if ((m_checkFlags[static_cast<size_t>(i)] = m_checks.IsChecked(i) ? 1 : 0)) ++checked;
    // Checked before anything is recorded or marked, so a refused Apply leaves both the undo list
    // and the marks as they were. An empty list ends here too, as 0 equals 0.
    if (checked == n) {
        setMessage("You can not delete all channels.");
        return;
    }
    setMessage("");
    // The old marks must be read before the loop below overwrites them. Despite its name,
    // chanRowIndex gets one flag per row, not row numbers: with the first and third of four
    // channels marked it holds {1, 0, 1, 0}.
    KVUndoInfo record;
    record.undoType = UNDO_CHANNEL_MARKS;
    record.profile = session->GetCurrentProfile();
    record.totalChanRow = n;
    for (int i = 0; i < n; ++i) record.chanRowIndex.push_back(session->IsChannelMarkedToDelete(i) ? 1 : 0);
    session->SetUndoInfoIndex(session->GetUndoInfoIndex() + 1);
    session->SetUndoInfoData(std::move(record));
    // Each row is written, not just the checked ones, because clearing a check is how a channel is
    // restored.
    for (int i = 0; i < n; ++i) {
        if (m_checkFlags[static_cast<size_t>(i)]) {
            session->DeleteChannel(i, 1);
            if (m_view) m_view->RemoveFromPlotIfPlotted(i);
        } else {
            session->DeleteChannel(i, 0);
        }
    }
    if (m_view) m_view->Invalidate(FALSE);
    if (m_checks.currentRow >= 0 && m_view) m_view->SelectColumn(m_checks.currentRow);
}

// The base class is not called, since it would end the dialog instead of hiding it. The timer has
// to stop, or a later tick could show the window again. Resetting currentRow and m_firstTickDone
// makes the next opening pick the spreadsheet's current column afresh.
void CChannelDeleteDlg::OnCancel()
{
    if (m_view) m_view->m_channelDeleteOpened = FALSE;
    m_checks.currentRow = -1;
    m_firstTickDone = FALSE;
    KillTimer(kVisibilityTimer);
    m_checks.Clear();
    m_opened = FALSE;
    ShowWindow(SW_HIDE);
}

void CChannelDeleteDlg::OnTimer(UINT_PTR id)
{
    if (id == kVisibilityTimer) Tick();
}

void CChannelDeleteDlg::Tick()
{
    CFileSession* session = m_document ? m_document->GetSession() : nullptr;
    if (!session) return;
    // The first tick after opening selects and checks the current column's row. This is only a
    // check in the list; the channel is not marked until Apply.
    if (!m_firstTickDone) {
        const int row = m_document->GetCurrentColumnIndex();
        if (row != m_checks.currentRow && row >= 0 && row < m_list.GetItemCount()) {
            m_checks.SelectOnly(row);
            m_checks.SetChecked(row, TRUE);
        }
        m_firstTickDone = TRUE;
    }
    // GetActiveWindow gives null when no window of this thread is active. The title is then empty,
    // matches none of the forms below, and the dialog hides.
    CWnd* active = CWnd::GetActiveWindow();
    std::string title = active ? active->GetWindowText() : std::string();
    if (title.size() > 1024) title.resize(1024);
    // The dialog's own title must count as well, or clicking into it would hide it. That title
    // does not name the file, so the active session's index is compared too.
    const bool visible = m_document->IsSpreadSheetShown() &&
                         (title == m_plainTitle || title == m_bracketedTitle ||
                          (title == "CHANNEL DELETE" && CKVSpreadSheetDoc::GetActiveSessionIndex() == m_sessionIndex));
    if (visible) {
        ShowWindow(SW_SHOW);
    } else {
        ShowWindow(SW_HIDE);
        // Drops the collected set, so a check box clicked after the dialog returns does not spread
        // to rows chosen earlier.
        m_checks.multiSelection.clear();
    }
}

void CChannelDeleteDlg::OnSize(UINT type, int cx, int cy)
{
    CSizingDialog::OnSize(type, cx, cy);
    m_checks.FitNameColumn();
}

HBRUSH CChannelDeleteDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    HBRUSH standard = CSizingDialog::OnCtlColor(dc, control, kind);
    if (!control) return standard;
    // The brush paints the field's area and the background colour fills behind the letters, so
    // both use the same colour. The brush is a member because it must outlive this call.
    if (control->GetDlgCtrlID() == IDC_CD_FILE) {
        dc->SetTextColor(kFileText);
        dc->SetBkColor(kFileBack);
        return &m_fileBrush;
    }
    if (control->GetDlgCtrlID() == IDC_CD_MESSAGE) dc->SetTextColor(kMessageText);
    return standard;
}
