/*
 * Runs a modal list of a session's lines in which the user renames lines and marks them deleted or
 * restores them. RefreshLines copies the line records into m_lines and counts their points, while
 * edits go straight to the session, so the copy has to be brought up to date after each change.
 * Row numbers and line numbers are the same, since the rows are inserted in line order and never
 * sorted here. The click handlers keep the range and the modifier keys that OnDeleteRestore reads
 * later. OnInitDialog prepares an undo record in the session; OnOK hands it over and the other
 * ways out drop it.
 */
#include "LineInfoDlg.h"

#include <algorithm>

#include "app_resources.h"
#include "kv/core/FileSession.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"

namespace {
// One-shot timer: OnInitDialog starts it and OnTimer stops it at its first tick.
constexpr UINT_PTR kSelectTimer = 1;

// The ids are those that DoDataExchange and the message map refer to; the labels take -1 because
// no code addresses them. The frame leaves a margin of 7 around the controls: the OK button ends
// at 261 + 50 = 311 of 318 across and at 133 + 14 = 147 of 154 down.
const KVDialogResource lineInfo(KVDialogTemplate{
    CLineInfoDlg::IDD,
    "Line Info",
    318,
    154,
    "MS Sans Serif",
    8,
    DS_MODALFRAME,
    {
        {IDOK, KVCtl::PushButton, "OK", 261, 133, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Cancel", 205, 133, 50, 14, WS_DISABLED, true},
        {-1, KVCtl::Static, "List of Lines:", 7, 7, 80, 8, SS_LEFT},
        {IDC_LI_LIST, KVCtl::ListView, "", 7, 18, 190, 110, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
        {IDC_LI_NAME, KVCtl::Edit, "", 205, 18, 106, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_LI_SET_NAME, KVCtl::PushButton, "Set Name", 261, 36, 50, 14, WS_TABSTOP},
        {-1, KVCtl::Static, "Total Number \nof Lines:", 205, 58, 56, 16, SS_LEFT},
        {IDC_LI_TOTAL_LINES, KVCtl::Edit, "", 265, 58, 46, 14, ES_READONLY | WS_BORDER},
        {IDC_LI_TOTAL_POINTS, KVCtl::Edit, "", 265, 80, 46, 14, ES_READONLY | WS_BORDER},
        {-1, KVCtl::Static, "Total Number \nof Points:", 205, 80, 56, 16, SS_LEFT},
        {-1, KVCtl::Static, "Double click on Line Label in the Line List to Delete/Restore a line", 205, 100, 106, 26,
         SS_LEFT},
        {IDC_LI_DELETE, KVCtl::PushButton, "Delete/Restore Selected Lines", 7, 133, 120, 14, WS_TABSTOP},
    }});

// A line name the survey file's header can hold: no comma, no line break. Refused with the core's text.
bool nameCanBeStored(const std::string& name)
{
    // One such character anywhere is enough: "L10,2" is refused, "L10 2" passes.
    if (name.find_first_of(",\r\n") == std::string::npos) return true;
    AfxMessageBox("\"" + name +
                      "\" cannot be stored in a survey file: names and units may not contain a comma or a line "
                      "break.",
                  MB_OK | MB_ICONERROR);
    // OnSetName stops on false before it has touched the session or the list.
    return false;
}
}  // namespace

// OK and Cancel have no entries here because they arrive through the virtual OnOK and OnCancel.
// The close box needs ON_WM_CLOSE to reach OnClose.
BEGIN_MESSAGE_MAP(CLineInfoDlg, CDialog)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_NOTIFY(NM_CLICK, IDC_LI_LIST, &CLineInfoDlg::OnClickList)
ON_NOTIFY(NM_DBLCLK, IDC_LI_LIST, &CLineInfoDlg::OnDblClickList)
ON_BN_CLICKED(IDC_LI_SET_NAME, &CLineInfoDlg::OnSetName)
ON_BN_CLICKED(IDC_LI_DELETE, &CLineInfoDlg::OnDeleteRestore)
END_MESSAGE_MAP()

CLineInfoDlg::CLineInfoDlg(CFileSession* session, CWnd* parent)
    : CDialog(IDD, parent),
      m_session(session),
      m_currentLine(session ? session->currentProfile : -1),
      m_firstSelected(m_currentLine),
      m_lastSelected(m_currentLine)
{
}

// The list control is bound here, so m_lineList can be used only after CDialog::OnInitDialog has
// run the first exchange.
void CLineInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LI_LIST, m_lineList);
    DDX_Text(dx, IDC_LI_NAME, m_name);
    DDX_Text(dx, IDC_LI_TOTAL_LINES, m_totalLines);
    DDX_Text(dx, IDC_LI_TOTAL_POINTS, m_totalPoints);
}

BOOL CLineInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect rect;
    m_lineList.GetWindowRect(&rect);
    const int w = rect.Width();
    // The widths leave a little room so that the columns fit inside the list's border. A list 401
    // pixels wide gets 100, 146 and 146, together 392.
    m_lineList.InsertColumn(0, "Index", LVCFMT_CENTER, (w - 1) / 4);
    m_lineList.InsertColumn(1, "Line", LVCFMT_CENTER, (w - 1) * 3 / 8 - 4);
    m_lineList.InsertColumn(2, "# Points", LVCFMT_CENTER, (w - 1) * 3 / 8 - 4);
    KVRegisterAppPictures();
    // The strip is cut into pictures 16 pixels wide, and their order must match ImageShown (0) and
    // ImageDeleted (1). Magenta is the colour drawn as transparent.
    m_images.Create(kLineStateBitmap, 16, 1, RGB(255, 0, 255));
    m_lineList.SetImageList(&m_images, LVSIL_SMALL);
    m_lineList.SetExtendedStyle(m_lineList.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

    // Fills m_lines and m_pointsShown, which the two loops below read by the same index.
    RefreshLines();
    const int n = static_cast<int>(m_lines.size());
    for (int i = 0; i < n; ++i) {
        const KVProfileStruct line = m_lines[static_cast<std::size_t>(i)];
        m_lineList.InsertItem(i, std::to_string(i + 1), line.markedToDelete ? ImageDeleted : ImageShown);
        m_lineList.SetItemText(i, 1, line.name);
        m_lineList.SetItemText(i, 2, std::to_string(m_pointsShown[static_cast<std::size_t>(i)]));
        m_lineList.SetItemData(i, static_cast<DWORD_PTR>(i));
    }
    // A line without a point left is marked deleted (the last shown line excepted). The row's picture follows the
    // mark the line has afterwards, so a refused line is not shown as deleted.
    for (int i = 0; i < n; ++i) {
        if (m_pointsShown[static_cast<std::size_t>(i)] >= 1) continue;
        // This goes through ToggleLine so that the check for the last shown line holds here too;
        // with one shown line left the mark is refused and a message appears.
        ToggleLine(i, 1);
        m_lineList.SetItemImage(i, m_session->IsProfileMarkedToDelete(i) ? ImageDeleted : ImageShown);
    }

    if (m_currentLine >= 0 && m_currentLine < n) {
        m_lineList.SetItemState(m_currentLine, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetDlgItemText(IDC_LI_NAME, m_lines[static_cast<std::size_t>(m_currentLine)].name);
        m_lineList.SetFocus();
        m_lineList.EnsureVisible(m_currentLine, FALSE);
    }
    ShowTotals();
    GetDlgItem(IDC_LI_DELETE)->EnableWindow(FALSE);

    // The undo record of the state after opening: each line's deleted mark and name.
    KVUndoInfo& undo = m_session->undoInfo;
    // Taken after the lines without points were marked, so an undo brings back the names and marks
    // as they stood here and leaves those lines deleted. Entry i of both arrays belongs to line i:
    // chanRowIndex holds 1 for deleted or 0 for shown, chanRowData the name.
    undo.undoType = UNDO_LINE_NAMES_AND_MARKS;
    undo.profile = m_currentLine;
    undo.totalChanRow = n;
    undo.chanRowIndex.assign(static_cast<std::size_t>(n), 0);
    undo.chanRowData.assign(static_cast<std::size_t>(n), std::string());
    for (int i = 0; i < n; ++i) {
        undo.chanRowIndex[static_cast<std::size_t>(i)] = m_session->IsProfileMarkedToDelete(i) ? 1 : 0;
        undo.chanRowData[static_cast<std::size_t>(i)] = m_session->GetProfileName(i);
    }
    // Returning TRUE lets the framework place the first focus itself, which can take it from the
    // list again. OnTimer selects the current line and focuses the list once more, 200 ms later.
    SetTimer(kSelectTimer, 200);
    return TRUE;
}

void CLineInfoDlg::OnTimer(UINT_PTR id)
{
    if (id != kSelectTimer) return;
    // Stopped before anything else, so the selection is set only once and not again over a choice
    // the user has made since.
    KillTimer(kSelectTimer);
    // The current line can be -1 when the session has none; there is then no row to select.
    if (m_currentLine < 0 || m_currentLine >= m_lineList.GetItemCount()) return;
    m_lineList.SetItemState(m_currentLine, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_lineList.SetFocus();
    m_lineList.EnsureVisible(m_currentLine, FALSE);
}

// Asks the session about every location of every line, so the cost grows with the number of points
// in the file. A line of 100 locations with 3 marked deleted gets 97 in m_pointsShown.
void CLineInfoDlg::RefreshLines()
{
    m_lines.clear();
    m_session->GetProfileList(m_lines);
    m_pointsShown.assign(m_lines.size(), 0);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        int shown = 0;
        for (long loc = 0; loc < m_lines[i].locationNum; ++loc)
            shown += m_session->IsLocMarkedToDelete(static_cast<int>(i), loc) ? 0 : 1;
        m_pointsShown[i] = shown;
    }
}

void CLineInfoDlg::ToggleLine(int line, int deleteIt)
{
    // Only deleting is checked; a restore (deleteIt 0) always goes through. At least one line
    // therefore stays shown whatever is chosen in this dialog.
    if (deleteIt && m_session->GetVisibleProfilesNumber() == 1) {
        AfxMessageBox("This is the only profile.\n You can not delete it.");
        return;
    }
    m_session->MarkProfileRealIndex(line, deleteIt);
    m_lineList.SetItemImage(line, deleteIt ? ImageDeleted : ImageShown);
    // Only the line's mark changed: its record in the copy is taken anew (a whole refresh per line would make a
    // range of many lines slow).
    if (line >= 0 && line < static_cast<int>(m_lines.size()))
        m_lines[static_cast<std::size_t>(line)].markedToDelete = m_session->IsProfileMarkedToDelete(line);
    // OnDeleteRestore sets m_inRange and shows the totals itself at the end. ShowTotals reads the
    // marks in m_lines, so the copy has to be updated before this call.
    if (!m_inRange) ShowTotals();
}

// Works from the copy in m_lines and not from the session, so a mark changed in the session counts
// only once the copy has it. The values go straight into the boxes, without a data exchange that
// would also overwrite the name box.
void CLineInfoDlg::ShowTotals()
{
    m_totalLines = 0;
    m_totalPoints = 0;
    for (const KVProfileStruct& line : m_lines) {
        if (line.markedToDelete) continue;
        ++m_totalLines;
        m_totalPoints += line.locationNum;
    }
    SetDlgItemText(IDC_LI_TOTAL_LINES, std::to_string(m_totalLines));
    SetDlgItemText(IDC_LI_TOTAL_POINTS, std::to_string(m_totalPoints));
}

// The search starts before row 0 and gives the topmost selected row, or -1 when nothing is
// selected; callers test for that.
int CLineInfoDlg::firstSelectedRow() const
{
    return m_lineList.GetNextItem(-1, LVNI_SELECTED);
}

void CLineInfoDlg::enableName(bool on)
{
    GetDlgItem(IDC_LI_NAME)->EnableWindow(on);
    GetDlgItem(IDC_LI_SET_NAME)->EnableWindow(on);
}

// Makes the selection exactly the given rows by comparing wanted and present states. With rows 2
// to 4 selected and 1 to 3 wanted, only row 1 is switched on and row 4 off. Numbers outside the
// list, such as a range start of -1, are dropped.
void CLineInfoDlg::selectRows(const std::vector<int>& rows)
{
    // Only the rows whose state changes are touched: a list of many lines selects slowly row by row.
    std::vector<char> want(static_cast<std::size_t>(m_lineList.GetItemCount()), 0);
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(want.size())) want[static_cast<std::size_t>(r)] = 1;
    std::vector<char> now(want.size(), 0);
    for (int r : m_lineList.SelectedItems())
        if (r >= 0 && r < static_cast<int>(now.size())) now[static_cast<std::size_t>(r)] = 1;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != now[i]) m_lineList.SetItemState(static_cast<int>(i), want[i] ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Both ends are included.
void CLineInfoDlg::selectOnly(int first, int last)
{
    std::vector<int> rows;
    for (int r = first; r <= last; ++r) rows.push_back(r);
    selectRows(rows);
}

void CLineInfoDlg::OnClickList(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    const int clicked = reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem;
    // A negative value means the key is down at this moment. Both flags stay set until the next
    // click, because OnDeleteRestore uses them to tell how the rows were chosen.
    m_shiftPressed = GetAsyncKeyState(VK_SHIFT) < 0;
    m_ctrlPressed = GetAsyncKeyState(VK_CONTROL) < 0;
    CWnd* deleteButton = GetDlgItem(IDC_LI_DELETE);
    if (m_shiftPressed) {
        if (clicked < 0) return;
        // The range grows from its ends and keeps first <= last. Starting from row 4 alone, a
        // shift click on 7 gives 4 to 7, and one on 2 then gives 2 to 7.
        if (m_lastSelected <= clicked)
            m_lastSelected = clicked;
        else
            m_firstSelected = clicked;
        selectOnly(m_firstSelected, m_lastSelected);
        if (m_firstSelected == m_lastSelected) {
            SetDlgItemText(IDC_LI_NAME, m_lines[static_cast<std::size_t>(m_firstSelected)].name);
            // A line marked deleted cannot be renamed until it is restored. For a single line the
            // delete button stays off, as a double click does that job.
            enableName(!m_session->IsProfileMarkedToDelete(m_firstSelected));
            deleteButton->EnableWindow(FALSE);
        } else {
            enableName(false);
            deleteButton->EnableWindow(TRUE);
        }
    } else if (m_ctrlPressed) {
        if (clicked < 0) return;
        const bool several = m_lineList.GetSelectedCount() > 1;
        enableName(!several);
        deleteButton->EnableWindow(several);
    } else {
        const int row = firstSelectedRow();
        deleteButton->EnableWindow(FALSE);
        // A click beside the rows leaves nothing to rename.
        if (row < 0) {
            enableName(false);
            return;
        }
        // A plain click starts a new range: both ends move to the row, and later shift clicks
        // extend from there.
        m_firstSelected = m_lastSelected = row;
        SetDlgItemText(IDC_LI_NAME, m_lines[static_cast<std::size_t>(row)].name);
        enableName(!m_session->IsProfileMarkedToDelete(static_cast<int>(m_lineList.GetItemData(row))));
    }
}

void CLineInfoDlg::OnDblClickList(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int row = firstSelectedRow();
    if (row < 0) return;
    SetDlgItemText(IDC_LI_NAME, m_lines[static_cast<std::size_t>(row)].name);
    RefreshLines();
    const int line = static_cast<int>(m_lineList.GetItemData(row));
    // The present mark is read from the session and turned round, so the same double click deletes
    // a shown line and restores a deleted one.
    ToggleLine(line, m_session->IsProfileMarkedToDelete(line) ? 0 : 1);
    enableName(!m_session->IsProfileMarkedToDelete(line));
}

void CLineInfoDlg::OnDeleteRestore()
{
    std::vector<int> rows;
    if (m_shiftPressed) {
        // The start is raised to 0 because the range begins at -1 when the session had no current
        // line, and the end is held to the last row.
        for (int r = std::max(m_firstSelected, 0); r <= m_lastSelected && r < m_lineList.GetItemCount(); ++r)
            rows.push_back(r);
    } else if (m_ctrlPressed) {
        rows = m_lineList.SelectedItems();
    } else {
        return;
    }
    RefreshLines();
    // The totals are shown once, after the last line.
    m_inRange = true;
    // Each line's own mark is turned round, so a mixed choice stays mixed: a deleted and a shown
    // line swap states. If three lines are shown and all are chosen, the first two are deleted and
    // the third is refused with a message.
    for (int r : rows) {
        const int line = static_cast<int>(m_lineList.GetItemData(r));
        ToggleLine(line, m_session->IsProfileMarkedToDelete(line) ? 0 : 1);
    }
    m_inRange = false;
    // Selects the handled rows again, so a second press of the button works on the same lines.
    selectRows(rows);
    ShowTotals();
}

void CLineInfoDlg::OnSetName()
{
    const std::string name = GetDlgItemText(IDC_LI_NAME);
    if (!nameCanBeStored(name)) return;
    const int row = firstSelectedRow();
    if (row < 0) return;
    m_session->RenameProfile(static_cast<int>(m_lineList.GetItemData(row)), name);
    m_session->changed = TRUE;
    m_lineList.SetItemText(row, 1, name);
    // The click handlers fill the name box from m_lines, which would still hold the old name
    // without this.
    RefreshLines();
}

void CLineInfoDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    const int row = firstSelectedRow();
    if (row >= 0) {
        const int line = static_cast<int>(m_lineList.GetItemData(row));
        if (!m_session->IsProfileMarkedToDelete(line)) {
            m_currentLine = line;
        } else {
            // The first shown line after it, else the nearest shown one before it.
            const int n = static_cast<int>(m_lines.size());
            int chosen = -1;
            for (int l = line + 1; l < n && chosen < 0; ++l)
                if (!m_session->IsProfileMarkedToDelete(l)) chosen = l;
            for (int l = line - 1; l >= 0 && chosen < 0; --l)
                if (!m_session->IsProfileMarkedToDelete(l)) chosen = l;
            if (chosen >= 0) m_currentLine = chosen;
        }
    }
    // The index is advanced before the prepared record is handed over, and the arrays are emptied
    // only after that. The step is recorded on each OK, also when nothing was changed.
    m_session->SetUndoInfoIndex(m_session->GetUndoInfoIndex() + 1);
    m_session->SetUndoInfoData(m_session->undoInfo);
    m_session->undoInfo.chanRowIndex = {};
    m_session->undoInfo.chanRowData = {};
    EndDialog(IDOK);
}

// Renames and marks already made stay in the session, since only the prepared undo arrays are
// emptied. m_currentLine keeps its value from the opening, as only OnOK moves it.
void CLineInfoDlg::endWithoutUndo()
{
    m_session->undoInfo.chanRowIndex = {};
    m_session->undoInfo.chanRowData = {};
    CDialog::OnOK();
}

void CLineInfoDlg::OnCancel()
{
    endWithoutUndo();
}

void CLineInfoDlg::OnClose()
{
    endWithoutUndo();
}
