/*
 * Lets the user tick columns on a preview, adjust a shift and an accuracy for them and write the
 * shifted file. A click on a heading adds or removes a row in the settings list and the matching
 * entry in m_settings; edits in a row update that entry and redraw its example. A list row and the
 * m_settings entry with the same index describe the same column, and additions and removals must
 * keep that so. Saving chooses a name through ChooseOutputFile and passes m_settings to
 * WriteShift.
 */
#include "ShiftColumnDlg.h"

#include <cmath>

#include <algorithm>

#include "LoadingDlg.h"
#include "SaveFlow.h"
#include "ToolSetup.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/messages.h"
#include "kv/ui/resource.h"

namespace {
const KVDialogResource shiftDialog(KVDialogTemplate{
    int(IDD_SHIFT_COLUMN),
    "Shift Column Data",
    418,
    220,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {-1, KVCtl::Static, "Select Column to Shift Data", 7, 7, 300, 8, SS_LEFT},
        {IDC_SHIFT_COLUMNS, KVCtl::ListView, "", 7, 17, 316, 100, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_SHIFT_SETTINGS, KVCtl::ListView, "", 7, 123, 316, 90, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_SHIFT_SAVE, KVCtl::PushButton, "Browse and SAVE", 331, 17, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 331, 53, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
    }});

// These follow the order in which OnInitDialog inserts the headings.
constexpr int kColumnCell = 0, kShiftCell = 1, kAccuracyCell = 2, kExampleCell = 3;
}  // namespace

BEGIN_MESSAGE_MAP(CShiftColumnDlg, CXyzToolDlg)
ON_BN_CLICKED(IDC_SHIFT_SAVE, &CShiftColumnDlg::OnBrowseAndSave)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_SHIFT_COLUMNS, &CShiftColumnDlg::OnColumnClick)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_EDIT_CHANGED, &CShiftColumnDlg::OnEditChanged)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_COMBO_SELECTION, &CShiftColumnDlg::OnComboSelection)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_CHECKBOX_CLICKED, &CShiftColumnDlg::OnCheckboxClicked)
END_MESSAGE_MAP()

CShiftColumnDlg::CShiftColumnDlg(CXyzConvertDlg* main) : CXyzToolDlg(IDD, main, IDC_SHIFT_SAVE)
{
    // A negative count is raised to 0 first, as the cast would turn it into a huge size.
    m_columnSelected.assign(static_cast<std::size_t>(std::max<std::int64_t>(main->ColumnCount(), 0)), false);
}

void CShiftColumnDlg::DoDataExchange(CDataExchange* dx)
{
    CXyzToolDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_SHIFT_SETTINGS, m_settingsList);
    DDX_Control(dx, IDC_SHIFT_COLUMNS, m_columnsList);
}

BOOL CShiftColumnDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpTool(IDI_COORDINATE_ACCURACY);
    CopyPreview(*m_main, m_columnsList, &m_headingImages, m_columnSelected);

    RECT r;
    m_settingsList.GetWindowRect(&r);
    // Four equal columns, 3 pixels short of a quarter: a list 640 wide gets 157 for each heading,
    // 628 together, which leaves room for the border.
    const int width = (r.right - r.left) / 4 - 3;
    int at = 0;
    for (const char* heading : {"Column", "Shift Value", "Accuracy", "Example"})
        m_settingsList.InsertColumn(at++, heading, LVCFMT_CENTER, width);
    m_settingsList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

    // Saving stays off until OnColumnClick finds a ticked column.
    m_saveButton.EnableWindow(FALSE);
    return TRUE;
}

std::string CShiftColumnDlg::firstValue(int column) const
{
    // With an empty preview the text is empty, and ShiftedText then leaves the example blank.
    return m_columnsList.GetItemCount() > 0 ? m_columnsList.GetItemText(0, column) : std::string{};
}

double CShiftColumnDlg::DefaultShift(int column, int accuracy) const
{
    return xyz::DefaultShift(firstValue(column), accuracy);
}

void CShiftColumnDlg::refreshExample(int row)
{
    const xyz::ShiftSetting& s = m_settings[static_cast<std::size_t>(row)];
    // ShiftRecord uses ShiftedText too, so the cell shows the field as the file will have it.
    m_settingsList.SetItemText(row, kExampleCell,
                               xyz::ShiftedText(firstValue(static_cast<int>(s.column)), s.shift, s.accuracy));
    m_settingsList.SetCellColors(row, kExampleCell, RGB(0, 0, 0), kExampleBackground);
}

void CShiftColumnDlg::addSettingsRow(int column)
{
    const double shift = DefaultShift(column, 0);
    const int row = m_settingsList.InsertItem(m_settingsList.GetItemCount(), m_columnsList.GetColumnHeading(column));
    // The row carries its column number, because row positions change when an earlier row is
    // removed.
    m_settingsList.SetItemData(row, static_cast<DWORD_PTR>(column));
    m_settingsList.SetItemText(row, kShiftCell, xyz::FormatNumber("%.0f", shift));
    m_settingsList.SetCellKind(row, kShiftCell, CListCtrl::EditCell);
    m_settingsList.SetComboList(row, kAccuracyCell, xyz::kAccuracyTexts, 0);
    // Appended like the list row, so both have the same index; refreshExample reads this entry and
    // has to come after.
    m_settings.push_back(xyz::ShiftSetting{column, shift, 0});
    refreshExample(row);
}

void CShiftColumnDlg::removeSettingsRow(int column)
{
    for (int row = 0; row < m_settingsList.GetItemCount(); ++row)
        if (static_cast<int>(m_settingsList.GetItemData(row)) == column) {
            // Both are removed at the same index to keep rows and settings aligned. The search can
            // stop here, as a column has one row at most.
            m_settingsList.DeleteItem(row);
            m_settings.erase(m_settings.begin() + row);
            return;
        }
}

void CShiftColumnDlg::OnColumnClick(NMHDR* header, LRESULT* result)
{
    const auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
    if (nm->iSubItem >= 0 && static_cast<std::size_t>(nm->iSubItem) < m_columnSelected.size()) {
        const auto column = static_cast<std::size_t>(nm->iSubItem);
        m_columnSelected[column] = !m_columnSelected[column];
        if (m_columnSelected[column])
            addSettingsRow(nm->iSubItem);
        else
            removeSettingsRow(nm->iSubItem);
    }
    SetHeadingChecks(m_columnsList, m_columnSelected);
    // One remaining column is enough to keep saving enabled.
    m_anySelected = std::any_of(m_columnSelected.begin(), m_columnSelected.end(), [](bool s) { return s; });
    m_saveButton.EnableWindow(m_anySelected);
    if (result) *result = 0;
}

LRESULT CShiftColumnDlg::OnEditChanged(WPARAM wRow, LPARAM lColumn)
{
    const int row = static_cast<int>(wRow);
    // Messages for another cell or for a row without a setting are ignored.
    if (row < 0 || row >= static_cast<int>(m_settings.size()) || static_cast<int>(lColumn) != kShiftCell) return 0;
    const std::string typed = m_settingsList.GetItemText(row, kShiftCell);
    const double shift = xyz::LeadingNumber(typed);
    xyz::ShiftSetting& setting = m_settings[static_cast<std::size_t>(row)];
    if (!std::isfinite(shift)) {
        // Beyond the doubles: every shifted value would be written as an infinity.
        AfxMessageBox("The shift value \"" + typed +
                      "\" is beyond the numbers a coordinate can hold.\nPlease type another value.");
        m_settingsList.SetItemText(row, kShiftCell, xyz::FormatNumber("%.0f", setting.shift));
        return 0;
    }
    setting.shift = shift;
    refreshExample(row);
    return 0;
}

LRESULT CShiftColumnDlg::OnComboSelection(WPARAM wRow, LPARAM lColumn)
{
    const int row = static_cast<int>(wRow);
    if (row < 0 || row >= static_cast<int>(m_settings.size()) || static_cast<int>(lColumn) != kAccuracyCell) return 0;
    const std::string chosen = m_settingsList.GetItemText(row, kAccuracyCell);
    const auto found = std::find(xyz::kAccuracyTexts.begin(), xyz::kAccuracyTexts.end(), chosen);
    // The position in kAccuracyTexts is the accuracy code: "0.1 m" gives 1, and a text not in the
    // list falls back to 0.
    m_settings[static_cast<std::size_t>(row)].accuracy = found == xyz::kAccuracyTexts.end()
                                                             ? 0
                                                             : static_cast<int>(found - xyz::kAccuracyTexts.begin());
    refreshExample(row);
    return 0;
}

LRESULT CShiftColumnDlg::OnCheckboxClicked(WPARAM, LPARAM)
{
    // Selection follows the heading clicks alone, so a checkbox message needs no action.
    return 0;
}

void CShiftColumnDlg::OnBrowseAndSave()
{
    if (m_settings.empty()) {
        AfxMessageBox("Select coordinate column and set the shift value first");
        return;
    }
    // With stopOnCancel false, Cancel goes on with the name from an earlier save, which
    // m_outputName keeps between clicks.
    if (!ChooseOutputFile(this, m_main->InputFileName(), m_main->MakeOutputName("_shift"), m_outputName, false)) return;
    writeShift();
    // The reader is closed here whatever writeShift returned.
    m_main->Reader().Close();
}

bool CShiftColumnDlg::writeShift()
{
    // WriteOutput gets the pass and the way to close the reader as callbacks; the pass reads
    // m_settings directly, the same entries the example cells are made from.
    return WriteOutput(
        m_outputName,
        [&](xyz::XyzOutput& output, const std::function<void(int)>& progress) {
            return xyz::WriteShift(m_main->Reader(), output, m_settings, m_main->ColumnCount(), progress);
        },
        [&] { m_main->Reader().Close(); });
}
