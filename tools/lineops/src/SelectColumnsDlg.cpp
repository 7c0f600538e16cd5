/*
 * Lets the user pair channels of file 2 with channels of file 1 and collects the pairs in the
 * caller's m_columns vector. Filling the list builds, for each row, the candidate names and a
 * parallel vector of channel numbers. Clicks on a check box or combo then only change the cells of
 * that row. The choice lives in the cell texts until "Set" translates them back to channel numbers
 * and modes, so the caller must set the files and the vector before the dialog opens.
 */
#include "SelectColumnsDlg.h"

#include <algorithm>

#include "kv/ui/msgmap.h"

namespace {
const KVDialogResource selectColumnsDialog(
    {IDD_SELECT_COLUMNS,
     "Select Columns to Update",
     300,
     190,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {-1, KVCtl::Static, "Check columns of FILE 2 data of those you want to import to FILE 1", 7, 7, 286, 10},
         {IDC_SC_LIST, KVCtl::ListView, "", 7, 21, 286, 140, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Set", 88, 169, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 162, 169, 50, 14, WS_TABSTOP},
     }});

// Used to offer only pairs of the same sort: text with text, and non-text with non-text whatever
// the exact numeric type.
bool isText(CKVFileUtil* f, int channel)
{
    return f->GetChannelDataType(channel) == DT_TEXT;
}
}  // namespace

const char* const CSelectColumnsDlg::kNewColumn = "* New Column";

const std::vector<std::string>& CSelectColumnsDlg::ModeNames()
{
    // The position in this list is the stored mode: 0, 1 or 2. Reordering it changes the meaning
    // of saved modes, and the bound in setModes has to match its length.
    static const std::vector<std::string> names = {"Replace", "Average", "Replace NO DATA"};
    return names;
}

BEGIN_MESSAGE_MAP(CSelectColumnsDlg, CDialog)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_CHECKBOX_CLICKED, &CSelectColumnsDlg::OnCheckboxClicked)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_COMBO_SELECTION, &CSelectColumnsDlg::OnComboSelection)
END_MESSAGE_MAP()

CSelectColumnsDlg::CSelectColumnsDlg(CWnd* parent) : CDialog(IDD_SELECT_COLUMNS, parent)
{
}

void CSelectColumnsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SC_LIST, m_list);
}

// Emptying the text matters beyond display: OnOK finds no mode name in a cleared mode cell and
// stores -1.
void CSelectColumnsDlg::clearCell(int row, int column)
{
    m_list.SetCellKind(row, column, CListCtrl::Text);
    m_list.SetItemText(row, column, "");
    m_list.SetCellEnabled(row, column, false);
}

void CSelectColumnsDlg::setModes(int row, int mode)
{
    // A mode outside 0 to 2, such as the -1 stored for a new column, falls back to "Replace".
    m_list.SetComboList(row, 3, ModeNames(), mode >= 0 && mode < 3 ? mode : 0);
    m_list.SetCellEnabled(row, 3, true);
}

BOOL CSelectColumnsDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_list to its control; the list cannot be
    // used before it.
    CDialog::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    RECT r;
    m_list.GetClientRect(&r);
    const int width = (r.right - r.left - 17) / 3 - 2;
    m_list.InsertColumn(0, " ", LVCFMT_CENTER, 15);
    m_list.InsertColumn(1, "Columns: FILE 2", LVCFMT_CENTER, width);
    m_list.InsertColumn(2, "Columns: FILE 1", LVCFMT_CENTER, width);
    m_list.InsertColumn(3, "UpdateMode", LVCFMT_CENTER, width);
    if (!m_file1 || !m_file2) return TRUE;

    for (int c = 0; c < m_file2->GetChannelNumber(); ++c) {
        const int row = m_list.InsertItem(c, "");
        m_list.SetCellKind(row, 0, CListCtrl::CheckCell);
        m_list.SetCellCheck(row, 0, 0);
        m_list.SetItemText(row, 1, m_file2->GetChannelName(c));
        m_list.SetItemData(row, static_cast<DWORD_PTR>(c));
        clearCell(row, 2);
        clearCell(row, 3);
        // Entry 0 of both vectors is the new column. If file 1 has channels X (numeric), NAME
        // (text) and Z (numeric), a numeric row gets the names {new, X, Z} and the channels {-1,
        // 0, 2}, so combo position 2 means channel 2.
        std::vector<std::string> names = {kNewColumn};
        std::vector<int> channels = {-1};
        for (int f = 0; f < m_file1->GetChannelNumber(); ++f) {
            if (isText(m_file1, f) != isText(m_file2, c)) continue;
            names.push_back(m_file1->GetChannelName(f));
            channels.push_back(f);
        }
        m_candidateNames.push_back(std::move(names));
        m_candidateChannels.push_back(std::move(channels));
    }
    // The columns set before.
    if (m_columns) {
        for (const UpdateColumn& u : *m_columns) {
            // Rows were inserted in channel order, so the file 2 channel number is also the row;
            // entries beyond the present file are skipped.
            const int row = u.file2Channel;
            if (row < 0 || row >= m_list.GetItemCount()) continue;
            m_list.SetCellCheck(row, 0, 1);
            const auto& channels = m_candidateChannels[row];
            const auto at = std::find(channels.begin(), channels.end(), u.file1Channel);
            // Both -1 and a file 1 channel that is not offered for this row lead to position 0,
            // the new column, which gets no mode.
            const int chosen = at == channels.end() ? 0 : static_cast<int>(at - channels.begin());
            m_list.SetComboList(row, 2, m_candidateNames[row], chosen);
            m_list.SetCellEnabled(row, 2, true);
            if (chosen > 0) setModes(row, u.mode);
        }
    }
    return TRUE;
}

// Checking a row offers its candidates starting at the new column, so an earlier choice is not
// kept after unchecking. The mode cell is cleared either way, since a new column has no mode.
LRESULT CSelectColumnsDlg::OnCheckboxClicked(WPARAM wRow, LPARAM column)
{
    const int row = static_cast<int>(wRow);
    if (column != 0 || row < 0 || row >= static_cast<int>(m_candidateNames.size())) return 0;
    if (m_list.GetCellCheck(row, 0)) {
        m_list.SetComboList(row, 2, m_candidateNames[row], 0);
        m_list.SetCellEnabled(row, 2, true);
    } else {
        clearCell(row, 2);
    }
    clearCell(row, 3);
    return 0;
}

LRESULT CSelectColumnsDlg::OnComboSelection(WPARAM wRow, LPARAM column)
{
    const int row = static_cast<int>(wRow);
    // Only the file 1 column affects another cell; a change of mode needs no handling because OnOK
    // reads its text.
    if (column != 2 || row < 0 || row >= m_list.GetItemCount()) return 0;
    if (m_list.GetItemText(row, 2) != kNewColumn) {
        const auto& names = ModeNames();
        // Keeps the mode when switching between existing channels; coming from the new column the
        // cell is empty and "Replace" is taken.
        const auto at = std::find(names.begin(), names.end(), m_list.GetItemText(row, 3));
        setModes(row, at == names.end() ? 0 : static_cast<int>(at - names.begin()));
    } else {
        clearCell(row, 3);
    }
    return 0;
}

void CSelectColumnsDlg::OnOK()
{
    if (m_columns) {
        // The vector is rebuilt from the checked rows, so earlier entries do not survive "Set";
        // Cancel does not come here and leaves them as they were.
        m_columns->clear();
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            if (!m_list.GetCellCheck(row, 0)) continue;
            UpdateColumn u;
            const std::string chosen = m_list.GetItemText(row, 2);
            const auto& names = m_candidateNames[row];
            const auto at = std::find(names.begin(), names.end(), chosen);
            // The position of the name selects the channel in the parallel vector, giving -1 for
            // the new column.
            u.file1Channel = at == names.end() ? -1 : m_candidateChannels[row][at - names.begin()];
            u.file2Channel = static_cast<int>(m_list.GetItemData(row));
            const auto& modes = ModeNames();
            const auto m = std::find(modes.begin(), modes.end(), m_list.GetItemText(row, 3));
            u.mode = m == modes.end() ? -1 : static_cast<int>(m - modes.begin());
            m_columns->push_back(u);
        }
    }
    CDialog::OnOK();
}
