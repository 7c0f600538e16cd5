/*
 * Lets the user sort the open survey's lines into the lines of a new file, by moving them between
 * two list boxes. SetLineNames fills m_entries before the run; the existing-lines list shows the
 * entries not yet placed, and list rows carry an entry position as item data. Clicks pass through
 * selectionRule, which records the state that chosenRows later turns into rows for moving or
 * merging. m_newLines runs parallel to the rows of the new-lines list, so both are extended and
 * erased together. OK ends the dialog only with an accepted file name and at least one new line.
 */
#include "MergeProfilesDlg.h"

#include <algorithm>

#include "NewSurveyFile.h"
#include "kv/core/UAC.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"

namespace {
// Both lists are LBS_MULTIPLESEL, where a plain click merely toggles a row, so selectionRule has
// to impose the single, Shift and Ctrl behaviour. LBS_NOTIFY makes them send the selection and
// double-click messages mapped below. Neither has LBS_SORT: AddString must append, or the rows
// would no longer match m_newLines.
const KVDialogResource mergeProfiles(
    KVDialogTemplate{CMergeProfilesDlg::IDD,
                     "Merge Profiles",
                     342,
                     209,
                     "MS Sans Serif",
                     8,
                     DS_MODALFRAME,
                     {
                         {IDOK, KVCtl::PushButton, "OK", 285, 166, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                         {IDCANCEL, KVCtl::PushButton, "Cancel", 285, 186, 50, 14, WS_TABSTOP},
                         {-1, KVCtl::GroupBox, "Existing Lines", 7, 7, 140, 150},
                         {-1, KVCtl::GroupBox, "New Lines", 195, 7, 140, 150},
                         {IDC_MP_EXISTING, KVCtl::ListBox, "", 14, 19, 126, 132,
                          LBS_MULTIPLESEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
                         {IDC_MP_NEW, KVCtl::ListBox, "", 202, 19, 126, 132,
                          LBS_MULTIPLESEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
                         {IDC_MP_ALL_RIGHT, KVCtl::PushButton, ">>", 152, 30, 38, 14, WS_TABSTOP},
                         {IDC_MP_RIGHT, KVCtl::PushButton, ">", 152, 50, 38, 14, WS_TABSTOP},
                         {IDC_MP_LEFT, KVCtl::PushButton, "<", 152, 70, 38, 14, WS_TABSTOP},
                         {IDC_MP_ALL_LEFT, KVCtl::PushButton, "<<", 152, 90, 38, 14, WS_TABSTOP},
                         {IDC_MP_MERGE, KVCtl::PushButton, "Merge", 152, 118, 38, 14, WS_TABSTOP},
                         {-1, KVCtl::GroupBox, "New KVT File", 7, 162, 266, 40},
                         {IDC_MP_FILE, KVCtl::Edit, "", 14, 178, 196, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
                         {IDC_MP_BROWSE, KVCtl::PushButton, "Browser", 216, 178, 50, 14, WS_TABSTOP},
                     }});

// Only this row of the list selected (none when the list is empty); the caret goes with it.
void selectRow(CListBox& list, int row)
{
    if (list.GetCount() > 0) list.SelItemRange(FALSE, 0, list.GetCount() - 1);
    if (row < 0 || row >= list.GetCount()) return;
    list.SetSel(row, TRUE);
    list.SetCaretIndex(row);
}

// With 3 rows, 5 becomes 2. An empty list gives 0, not -1, so the result still has to be checked
// against the count, as selectRow does.
int limitToRows(int row, const CListBox& list)
{
    return std::max(0, std::min(row, list.GetCount() - 1));
}

// The rows an action takes: the selected rows after a Shift or Ctrl click, else the row with the caret.
std::vector<int> chosenRows(const CListBox& list, const CMergeProfilesDlg::ListState& state)
{
    std::vector<int> rows;
    if (state.shift || state.ctrl) {
        // These rows date from the last click, so any past the present end are dropped. Their
        // ascending order is kept, and the deleting loops of moveToNew and OnMoveLeft depend on
        // it.
        for (int r : state.selected)
            if (r >= 0 && r < list.GetCount()) rows.push_back(r);
    } else if (const int caret = list.GetCaretIndex(); caret >= 0 && caret < list.GetCount()) {
        rows.push_back(caret);
    }
    return rows;
}
}  // namespace

BEGIN_MESSAGE_MAP(CMergeProfilesDlg, CDialog)
ON_BN_CLICKED(IDC_MP_RIGHT, &CMergeProfilesDlg::OnMoveRight)
ON_LBN_DBLCLK(IDC_MP_EXISTING, &CMergeProfilesDlg::OnMoveRight)
ON_BN_CLICKED(IDC_MP_MERGE, &CMergeProfilesDlg::OnMerge)
ON_BN_CLICKED(IDC_MP_LEFT, &CMergeProfilesDlg::OnMoveLeft)
ON_LBN_DBLCLK(IDC_MP_NEW, &CMergeProfilesDlg::OnMoveLeft)
ON_BN_CLICKED(IDC_MP_ALL_LEFT, &CMergeProfilesDlg::OnAllLeft)
ON_BN_CLICKED(IDC_MP_BROWSE, &CMergeProfilesDlg::OnBrowse)
ON_LBN_SELCHANGE(IDC_MP_EXISTING, &CMergeProfilesDlg::OnExistingSelChange)
ON_LBN_SELCHANGE(IDC_MP_NEW, &CMergeProfilesDlg::OnNewSelChange)
END_MESSAGE_MAP()

CMergeProfilesDlg::CMergeProfilesDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

// An entry's position equals its file index, so item data, KVMergeNewLine::members and index all
// speak of the same number.
void CMergeProfilesDlg::SetLineNames(const std::vector<std::string>& names)
{
    m_entries.clear();
    for (std::size_t i = 0; i < names.size(); ++i) m_entries.push_back({names[i], 0, static_cast<int>(i)});
}

void CMergeProfilesDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MP_NEW, m_newList);
    DDX_Control(dx, IDC_MP_EXISTING, m_existingList);
    DDX_Text(dx, IDC_MP_FILE, m_newFile);
}

BOOL CMergeProfilesDlg::OnInitDialog()
{
    // The base call leads to DoDataExchange, which attaches the list controls; fillExisting needs
    // them attached.
    CDialog::OnInitDialog();
    fillExisting();
    m_existingCurrent = 0;
    selectRow(m_existingList, 0);
    m_existingState.Reset(0);
    m_newState.Reset(-1);
    GetDlgItem(IDC_MP_ALL_RIGHT)->EnableWindow(FALSE);
    m_newLines.clear();
    return TRUE;
}

// Rebuilds the list in file order, so a returned line reappears at its old place. With entries 0
// to 3 and entry 1 placed, rows 0, 1, 2 carry 0, 2, 3; a row number must therefore be turned into
// an entry through its item data.
void CMergeProfilesDlg::fillExisting()
{
    m_existingList.ResetContent();
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        if (m_entries[e].placed) continue;
        const int row = m_existingList.AddString(m_entries[e].name);
        m_existingList.SetItemData(row, static_cast<DWORD_PTR>(e));
    }
}

// Runs after the list box has handled the click, so the caret row is the clicked one. Shift wins
// when both keys are down.
void CMergeProfilesDlg::selectionRule(CListBox& list, ListState& state)
{
    // The top bit of the result is set while the key is down, which makes the SHORT negative.
    state.shift = GetAsyncKeyState(VK_SHIFT) < 0;
    state.ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
    state.selected.clear();
    const int clicked = list.GetCaretIndex();
    if (clicked < 0 || clicked >= list.GetCount()) return;
    if (state.shift) {
        if (state.first < 0 || state.first >= list.GetCount()) {
            state.first = state.last = clicked;
        } else if (state.first > clicked) {
            // Keeps first at or below last: a range starting at 5 with a click on 2 becomes 2 to
            // 5.
            state.last = state.first;
            state.first = clicked;
        } else {
            state.last = clicked;
        }
        list.SelItemRange(FALSE, 0, list.GetCount() - 1);
        list.SelItemRange(TRUE, state.first, state.last);
    } else if (!state.ctrl) {
        list.SelItemRange(FALSE, 0, list.GetCount() - 1);
        list.SetSel(clicked, TRUE);
        state.first = state.last = clicked;
    } else {
        // Ctrl alone: the list's own toggling decides.
        state.first = state.last = clicked;
    }
    // After a plain click selected stays empty, and chosenRows uses the caret row instead.
    if (state.shift || state.ctrl) state.selected = list.GetSelItems();
}

void CMergeProfilesDlg::OnExistingSelChange()
{
    selectionRule(m_existingList, m_existingState);
}

void CMergeProfilesDlg::OnNewSelChange()
{
    selectionRule(m_newList, m_newState);
}

// The line must have at least one member, since front() is read, and its name and members are used
// before the pointer is moved away.
void CMergeProfilesDlg::appendNewLine(std::unique_ptr<KVMergeNewLine> line)
{
    const int row = m_newList.AddString(line->name);
    m_newList.SetItemData(row, static_cast<DWORD_PTR>(line->members.front()));
    m_newLines.push_back(std::move(line));
    m_newCurrent = row;
}

void CMergeProfilesDlg::moveToNew()
{
    const std::vector<int> rows = chosenRows(m_existingList, m_existingState);
    if (rows.empty()) return;
    const bool several = m_existingState.shift || m_existingState.ctrl;
    // Merging L10 and L20 gives one line named "L10_L20" with both entries as members; otherwise
    // every chosen row becomes a new line of its own. Item data is read here, before any row is
    // deleted.
    if (several && m_mergeMode) {
        auto merged = std::make_unique<KVMergeNewLine>();
        for (int r : rows) {
            const auto e = static_cast<std::size_t>(m_existingList.GetItemData(r));
            m_entries[e].placed = 1;
            merged->members.push_back(static_cast<int>(e));
            merged->name += (merged->name.empty() ? "" : "_") + m_entries[e].name;
        }
        appendNewLine(std::move(merged));
    } else {
        for (int r : rows) {
            const auto e = static_cast<std::size_t>(m_existingList.GetItemData(r));
            m_entries[e].placed = 1;
            appendNewLine(std::make_unique<KVMergeNewLine>(KVMergeNewLine{m_entries[e].name, {static_cast<int>(e)}}));
        }
    }
    int removedAt = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Each deletion shifts the later rows up by one, so the k-th row is now k places higher:
        // rows 1, 3, 4 are deleted at 1, 2, 2.
        removedAt = rows[k] - static_cast<int>(k);
        m_existingList.DeleteString(static_cast<UINT>(removedAt));
    }
    // The selection goes to the row that slid into the last gap, or to the new last row when the
    // gap was at the end.
    m_existingCurrent = limitToRows(removedAt, m_existingList);
    m_newCurrent = limitToRows(m_newCurrent, m_newList);
    m_existingState.Reset(m_existingCurrent);
    m_newState.first = m_newCurrent;
    selectRow(m_existingList, m_existingCurrent);
    selectRow(m_newList, m_newCurrent);
}

void CMergeProfilesDlg::OnMoveRight()
{
    m_mergeMode = FALSE;
    moveToNew();
}

void CMergeProfilesDlg::OnMerge()
{
    // With fewer than two rows nothing moves and m_mergeMode stays as it was.
    if (!(m_existingState.shift || m_existingState.ctrl) || chosenRows(m_existingList, m_existingState).size() < 2)
        return;
    m_mergeMode = TRUE;
    moveToNew();
}

void CMergeProfilesDlg::OnMoveLeft()
{
    std::vector<int> rows = chosenRows(m_newList, m_newState);
    if (rows.empty()) return;
    int lastReturned = -1;
    // Going from the last row up leaves the lower row numbers valid while rows are erased. It also
    // makes lastReturned the last member of the topmost chosen line, which is selected again
    // below.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        const auto at = static_cast<std::size_t>(*r);
        if (at >= m_newLines.size()) continue;
        for (int e : m_newLines[at]->members) {
            m_entries[static_cast<std::size_t>(e)].placed = 0;
            lastReturned = e;
        }
        m_newLines.erase(m_newLines.begin() + static_cast<std::ptrdiff_t>(at));
        m_newList.DeleteString(static_cast<UINT>(*r));
    }
    fillExisting();
    m_existingCurrent = 0;
    for (int row = 0; row < m_existingList.GetCount(); ++row)
        if (static_cast<int>(m_existingList.GetItemData(row)) == lastReturned) m_existingCurrent = row;
    m_newCurrent = limitToRows(m_newCurrent, m_newList);
    // -1 leaves no range start in an empty list, so a later Shift click begins a new range at the
    // clicked row.
    m_newState.Reset(m_newList.GetCount() > 0 ? m_newCurrent : -1);
    m_existingState.Reset(m_existingCurrent);
    selectRow(m_newList, m_newCurrent);
    selectRow(m_existingList, m_existingCurrent);
}

void CMergeProfilesDlg::OnAllLeft()
{
    // The flags must be cleared before fillExisting, which skips placed entries.
    for (KVMergeLineEntry& e : m_entries) e.placed = 0;
    fillExisting();
    m_newList.ResetContent();
    m_newLines.clear();
    m_existingCurrent = 0;
    m_newCurrent = 0;
    selectRow(m_existingList, 0);
    m_existingState.Reset(0);
    m_newState.Reset(-1);
    m_mergeMode = FALSE;
}

void CMergeProfilesDlg::OnBrowse()
{
    std::string path;
    if (CUAC::BrowseFileToSave(kNewSurveyBrowseFlags, kNewSurveyFilter, path))
        m_newFile = KVChosenSurveyName(path);
    else
        m_newFile.clear();
    // The edit box has to show the name as well, because OnOK reads m_newFile back from it.
    SetDlgItemText(IDC_MP_FILE, m_newFile);
}

void CMergeProfilesDlg::OnOK()
{
    // UpdateData comes first so that the checks see the name now in the edit box. A failed check
    // returns without EndDialog, which keeps the dialog and its lines for another try.
    if (!UpdateData(TRUE)) return;
    if (!KVAcceptNewSurveyName(m_newFile, m_sourcePath, m_workPath)) return;
    if (m_newLines.empty()) {
        AfxMessageBox("Please select new lines.");
        return;
    }
    EndDialog(IDOK);
}
