/*
 * Lets the user sort lines and channels into existing and export lists. CExportSelection holds the
 * state as four lists of item indices, paired so that an even list is the existing side and the
 * next odd one the export side; CExportDlg copies clicks into it and redraws the list boxes from
 * it. Names and line indices must be set before the dialog opens, since Open builds the lists from
 * them. On OK, Accept translates the export lists into line indices and channel positions, which
 * the getters then hand out as new arrays.
 */
#include "kv/exchange/export_dlg.h"

#include <algorithm>

#include "kv/exchange/help.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"

using namespace kvx;

// ------------------------------------------------------------------------------------------------ model

std::vector<std::string> CExportSelection::List::Names(const std::vector<ExportListItem>& from) const
{
    std::vector<std::string> out;
    for (int i : items) out.push_back(from[static_cast<std::size_t>(i)].name);
    return out;
}

void CExportSelection::SetLineNames(const std::vector<std::string>& names)
{
    lineItems.clear();
    for (const auto& n : names) lineItems.push_back({n, 0});
    offeredNames = names;
}

void CExportSelection::SetChannelNames(const std::vector<std::string>& names)
{
    channelItems.clear();
    for (const auto& n : names) channelItems.push_back({n, 0});
}

// Rebuilds one list from the inExport flags, in item order, and drops its selection and focus.
// selected is kept parallel to items. shift, ctrl, recorded and the anchor are left to the caller.
void CExportSelection::fill(int list)
{
    List& l = lists[list];
    const int side = list & 1;
    l.items.clear();
    const auto& items = itemsOf(list);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].inExport == side) l.items.push_back(static_cast<int>(i));
    l.selected.assign(l.items.size(), false);
    l.focus = -1;
}

// A position outside the list, such as -1 for an emptied one, clears the selection and the focus.
// The anchor is not touched.
void CExportSelection::selectOnly(List& l, int position)
{
    std::fill(l.selected.begin(), l.selected.end(), false);
    if (position >= 0 && position < static_cast<int>(l.selected.size())) {
        l.selected[static_cast<std::size_t>(position)] = true;
        l.focus = position;
    } else {
        l.focus = -1;
    }
}

// Assigning List{} discards the state of an earlier opening; then the first row of each non-empty
// existing list becomes selected, so a move button has a row to act on at once.
void CExportSelection::Open()
{
    for (int list = 0; list < 4; ++list) {
        lists[list] = List{};
        fill(list);
    }
    for (int list : {EL_LINES, EL_COLUMNS}) {
        List& l = lists[list];
        if (l.items.empty()) continue;
        selectOnly(l, 0);
        l.anchor = l.last = 0;
    }
}

// Turns a click into a selection. A plain click selects one row, Ctrl keeps the flags the caller
// has already copied from the list box, and Shift selects a range. With the anchor at 5, a Shift
// click on 2 makes the anchor 2 and last 5, so rows 2 to 5 are selected; a further Shift click on
// 4 then selects 2 to 4.
void CExportSelection::SelectionChanged(int list, int focus, bool shift, bool ctrl)
{
    List& l = lists[list];
    const int n = static_cast<int>(l.items.size());
    if (focus < 0 || focus >= n) return;
    l.shift = shift;
    l.ctrl = ctrl;
    l.focus = focus;
    if (shift) {
        if (l.anchor == -1) {
            l.anchor = l.last = focus;
        } else if (l.anchor > focus) {
            l.last = l.anchor;
            l.anchor = focus;
        } else {
            l.last = focus;
        }
        if (l.anchor >= 0) {
            std::fill(l.selected.begin(), l.selected.end(), false);
            // The anchor may date from a time when the list was longer, so the range is cut at the
            // last row.
            for (int k = l.anchor; k <= std::min(l.last, n - 1); ++k) l.selected[static_cast<std::size_t>(k)] = true;
        }
    } else if (!ctrl) {
        selectOnly(l, focus);
        l.anchor = l.last = focus;
    } else {
        l.anchor = l.last = focus;
    }
    if (shift || ctrl) {
        // MoveOut uses this record after a Shift or Ctrl click; after a plain click it goes by
        // focus alone.
        l.recorded.clear();
        for (int k = 0; k < n; ++k)
            if (l.selected[static_cast<std::size_t>(k)]) l.recorded.push_back(k);
    }
}

// Moves the recorded rows, or the focused row when neither Shift nor Ctrl was used, to the other
// list of the pair. Insertions are all done first, while the positions still fit the source list;
// the rows are erased afterwards.
void CExportSelection::MoveOut(int list)
{
    List& from = lists[list];
    const int target = list ^ 1;
    List& to = lists[target];
    const bool multiple = from.shift || from.ctrl;
    std::vector<int> positions;
    if (multiple)
        positions = from.recorded;
    else if (from.focus >= 0 && from.focus < static_cast<int>(from.items.size()))
        positions = {from.focus};
    if (from.items.empty() || positions.empty()) return;
    // Ascending order is what lets the erasing loop correct each position by the number of rows
    // already gone.
    std::sort(positions.begin(), positions.end());
    auto& items = itemsOf(list);
    int lastInserted = -1;
    for (int p : positions) {
        if (p < 0 || p >= static_cast<int>(from.items.size())) continue;
        const int index = from.items[static_cast<std::size_t>(p)];
        items[static_cast<std::size_t>(index)].inExport = target & 1;
        int at = static_cast<int>(to.items.size());
        // Export lists take new rows at the end, so their order is the order of moving. For an
        // existing list holding 0, 2 and 5, index 3 goes in at position 2.
        if (!(target & 1)) {
            // Existing lists keep the file order.
            at = 0;
            while (at < static_cast<int>(to.items.size()) && to.items[static_cast<std::size_t>(at)] < index) ++at;
        }
        to.items.insert(to.items.begin() + at, index);
        to.selected.insert(to.selected.begin() + at, false);
        lastInserted = at;
    }
    int deleted = 0, lastDeleted = -1;
    // Erasing positions 1 and 3 of five rows removes 1, then 3 - 1 = 2. lastDeleted is then 2,
    // three rows remain, and the row that was at 4 gets the focus.
    for (int p : positions) {
        if (p < 0 || p - deleted >= static_cast<int>(from.items.size())) continue;
        from.items.erase(from.items.begin() + (p - deleted));
        from.selected.erase(from.selected.begin() + (p - deleted));
        lastDeleted = p - deleted;
        ++deleted;
    }
    const int remaining = static_cast<int>(from.items.size());
    const int next = remaining == 0 ? -1 : std::min(lastDeleted, remaining - 1);
    selectOnly(from, next);
    selectOnly(to, lastInserted);
    if (multiple) {
        from.shift = from.ctrl = false;
        from.recorded.clear();
        from.anchor = next;
        to.anchor = lastInserted;
    }
}

// Sets the flag on every item of the kind and rebuilds both lists, so the filled one ends up in
// item order, whatever order rows were moved in before.
void CExportSelection::MoveAll(bool lines, bool toExport)
{
    for (auto& item : lines ? lineItems : channelItems) item.inExport = toExport ? 1 : 0;
    const int existing = lines ? EL_LINES : EL_COLUMNS;
    const int exported = existing + 1;
    fill(existing);
    fill(exported);
    List& filled = lists[toExport ? exported : existing];
    List& emptied = lists[toExport ? existing : exported];
    if (!filled.items.empty()) {
        selectOnly(filled, 0);
        filled.anchor = 0;
    }
    emptied.shift = emptied.ctrl = false;
    emptied.recorded.clear();
    emptied.anchor = emptied.last = -1;
}

// Nothing is written to lineIndices or positions unless both export lists have rows. Channel item
// indices are already the positions wanted, while lines are translated to file indices through
// offeredIndices.
bool CExportSelection::Accept(std::vector<int>& lineIndices, std::vector<int>& positions, std::string& message) const
{
    if (lists[EL_EXPORT_LINES].items.empty()) {
        message = "Select Profile(s) to Export";
        return false;
    }
    if (lists[EL_EXPORT_COLUMNS].items.empty()) {
        message = "Select Channel(s) to Export";
        return false;
    }
    positions = lists[EL_EXPORT_COLUMNS].items;
    lineIndices.clear();
    for (int index : lists[EL_EXPORT_LINES].items) {
        const std::string& name = lineItems[static_cast<std::size_t>(index)].name;
        // The search starts at the item's own index. Since SetLineNames fills both vectors from
        // the same names, it hits at once, and a second line of the same name gets its own index.
        for (std::size_t k = static_cast<std::size_t>(index); k < offeredNames.size(); ++k) {
            if (offeredNames[k] == name) {
                if (k < offeredIndices.size()) lineIndices.push_back(offeredIndices[k]);
                break;
            }
        }
    }
    return true;
}

// ------------------------------------------------------------------------------------------------ dialog

namespace {
enum : int {
    IDC_LINES = 4005,
    IDC_EXPORT_LINES = 4006,
    IDC_COLUMNS = 4001,
    IDC_EXPORT_COLUMNS = 4002,
    // The eight move buttons must keep consecutive ids: ON_COMMAND_RANGE takes everything from
    // IDC_ALL_LINES to IDC_NO_COLUMNS.
    IDC_ALL_LINES = 4007,
    IDC_LINE_IN = 4008,
    IDC_LINE_OUT = 4009,
    IDC_NO_LINES = 4010,
    IDC_ALL_COLUMNS = 4011,
    IDC_COLUMN_IN = 4012,
    IDC_COLUMN_OUT = 4013,
    IDC_NO_COLUMNS = 4014,
    IDC_LABEL_CHANNEL = 4015,
    IDC_LABEL_LINE = 4016,
    IDC_POINT_ID = 4046,
    IDC_UNITS = 4091,
    IDC_HELP = 4068,
};
// The position in this array is the list number of the model, so the order must follow the EL_
// constants.
const int kListIds[4] = {IDC_LINES, IDC_EXPORT_LINES, IDC_COLUMNS, IDC_EXPORT_COLUMNS};
constexpr DWORD kList = LBS_MULTIPLESEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

const KVDialogResource exportDialog(
    {IDD_EXPORT,
     "Export",
     330,
     236,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {
         {-1, KVCtl::GroupBox, "Lines", 7, 5, 316, 84},
         {-1, KVCtl::Static, "Existing Lines:", 14, 15, 120, 8},
         {IDC_LINES, KVCtl::ListBox, "", 14, 25, 130, 58, kList},
         {IDC_ALL_LINES, KVCtl::PushButton, ">>", 150, 25, 30, 12, WS_TABSTOP},
         {IDC_LINE_IN, KVCtl::PushButton, ">", 150, 40, 30, 12, WS_TABSTOP},
         {IDC_LINE_OUT, KVCtl::PushButton, "<", 150, 55, 30, 12, WS_TABSTOP},
         {IDC_NO_LINES, KVCtl::PushButton, "<<", 150, 70, 30, 12, WS_TABSTOP},
         {-1, KVCtl::Static, "Lines to Export:", 186, 15, 120, 8},
         {IDC_EXPORT_LINES, KVCtl::ListBox, "", 186, 25, 130, 58, kList},
         {-1, KVCtl::GroupBox, "Columns:", 7, 93, 316, 84},
         {-1, KVCtl::Static, "Existing Columns:", 14, 103, 120, 8},
         {IDC_COLUMNS, KVCtl::ListBox, "", 14, 113, 130, 58, kList},
         {IDC_ALL_COLUMNS, KVCtl::PushButton, ">>", 150, 113, 30, 12, WS_TABSTOP},
         {IDC_COLUMN_IN, KVCtl::PushButton, ">", 150, 128, 30, 12, WS_TABSTOP},
         {IDC_COLUMN_OUT, KVCtl::PushButton, "<", 150, 143, 30, 12, WS_TABSTOP},
         {IDC_NO_COLUMNS, KVCtl::PushButton, "<<", 150, 158, 30, 12, WS_TABSTOP},
         {-1, KVCtl::Static, "Columnls to Export:", 186, 103, 120, 8},
         {IDC_EXPORT_COLUMNS, KVCtl::ListBox, "", 186, 113, 130, 58, kList},
         {IDC_LABEL_CHANNEL, KVCtl::RadioButton, "Export Line Label as a Channel", 14, 182, 140, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_LABEL_LINE, KVCtl::RadioButton, "Export Line Label in a Separate Line", 14, 194, 140, 10,
          BS_AUTORADIOBUTTON},
         {IDC_POINT_ID, KVCtl::CheckBox, "Export Point ID as a Channel", 170, 182, 140, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP},
         {IDC_UNITS, KVCtl::CheckBox, "Export Column Units", 170, 194, 140, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_HELP, KVCtl::PushButton, "Help", 7, 215, 50, 14, WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Export", 217, 215, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 273, 215, 50, 14, WS_TABSTOP},
     }});

int listOf(UINT id)
{
    for (int k = 0; k < 4; ++k)
        if (kListIds[k] == static_cast<int>(id)) return k;
    return -1;
}
}  // namespace

BEGIN_MESSAGE_MAP(CExportDlg, CDialog)
ON_LBN_SELCHANGE(IDC_LINES, &CExportDlg::OnSelLines)
ON_LBN_SELCHANGE(IDC_EXPORT_LINES, &CExportDlg::OnSelExportLines)
ON_LBN_SELCHANGE(IDC_COLUMNS, &CExportDlg::OnSelColumns)
ON_LBN_SELCHANGE(IDC_EXPORT_COLUMNS, &CExportDlg::OnSelExportColumns)
ON_LBN_DBLCLK(IDC_LINES, &CExportDlg::OnDblLines)
ON_LBN_DBLCLK(IDC_EXPORT_LINES, &CExportDlg::OnDblExportLines)
ON_LBN_DBLCLK(IDC_COLUMNS, &CExportDlg::OnDblColumns)
ON_LBN_DBLCLK(IDC_EXPORT_COLUMNS, &CExportDlg::OnDblExportColumns)
ON_COMMAND_RANGE(IDC_ALL_LINES, IDC_NO_COLUMNS, &CExportDlg::OnMoveButton)
ON_BN_CLICKED(IDC_HELP, &CExportDlg::OnHelp)
END_MESSAGE_MAP()

CExportDlg::CExportDlg() : CDialog(IDD_EXPORT, nullptr)
{
}

void CExportDlg::DoDataExchange(CDataExchange* dx)
{
    for (int k = 0; k < 4; ++k) DDX_Control(dx, kListIds[k], m_lists[k]);
    DDX_Control(dx, IDC_UNITS, m_units);
    DDX_Radio(dx, IDC_LABEL_CHANNEL, ExportLineLabelMode);
    DDX_Check(dx, IDC_POINT_ID, m_exportPointId);
    DDX_Check(dx, IDC_UNITS, m_exportUnits);
}

BOOL CExportDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the list boxes; show needs them attached.
    CDialog::OnInitDialog();
    GetDlgItem(IDC_LABEL_CHANNEL)->EnableWindow(m_lineLabelChoice);
    GetDlgItem(IDC_LABEL_LINE)->EnableWindow(m_lineLabelChoice);
    m_model.Open();
    for (int k = 0; k < 4; ++k) show(k);
    if (!m_pointIdChoice) GetDlgItem(IDC_POINT_ID)->EnableWindow(FALSE);
    m_units.EnableWindow(m_exportUnits != 0);
    return TRUE;
}

// Redraws a list box from the model. The boxes do not sort, so row k shows l.items[k] and model
// positions can be used as rows.
void CExportDlg::show(int list)
{
    const auto& l = m_model.lists[list];
    CListBox& box = m_lists[list];
    const auto names = l.Names(m_model.ItemsOf(list));
    box.ResetContent();
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int at = box.AddString(names[k]);
        box.SetItemData(at, static_cast<DWORD_PTR>(l.items[k]));
        if (l.selected[k]) box.SetSel(at, TRUE);
    }
    if (l.focus >= 0) box.SetCaretIndex(l.focus);
}

void CExportDlg::OnSelChange(UINT id)
{
    const int list = listOf(id);
    if (list < 0) return;
    auto& l = m_model.lists[list];
    CListBox& box = m_lists[list];
    // Ctrl clicks rely on these flags, so the state of the box is copied before SelectionChanged.
    // GetSel returns a negative value on error, which counts as not selected.
    for (std::size_t k = 0; k < l.selected.size(); ++k) l.selected[k] = box.GetSel(static_cast<int>(k)) > 0;
    m_model.SelectionChanged(list, box.GetCaretIndex(), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
    // show empties the box, which would lose the scroll position.
    const int top = box.GetTopIndex();
    show(list);
    box.SetTopIndex(top);
}

void CExportDlg::OnMoveButton(UINT id)
{
    switch (id) {
    case IDC_ALL_LINES: m_model.MoveAll(true, true); break;
    case IDC_LINE_IN: m_model.MoveOut(EL_LINES); break;
    case IDC_LINE_OUT: m_model.MoveOut(EL_EXPORT_LINES); break;
    case IDC_NO_LINES: m_model.MoveAll(true, false); break;
    case IDC_ALL_COLUMNS: m_model.MoveAll(false, true); break;
    case IDC_COLUMN_IN: m_model.MoveOut(EL_COLUMNS); break;
    case IDC_COLUMN_OUT: m_model.MoveOut(EL_EXPORT_COLUMNS); break;
    case IDC_NO_COLUMNS: m_model.MoveAll(false, false); break;
    default: return;
    }
    for (int k = 0; k < 4; ++k) show(k);
}

void CExportDlg::OnDblClk(UINT id)
{
    const int list = listOf(id);
    if (list < 0) return;
    m_model.MoveOut(list);
    show(list);
    show(list ^ 1);
}

void CExportDlg::OnHelp()
{
    KVShowExchangeHelp(this, "save_other_formats.htm");
}

void CExportDlg::OnOK()
{
    // Controls must be read into the members before ExportLineLabelMode and m_exportPointId are
    // used. When Accept refuses, the dialog stays open with its lists unchanged.
    if (!UpdateData(TRUE)) return;
    m_lineLabelAsChannel = ExportLineLabelMode == 0;
    std::string message;
    if (!m_model.Accept(m_chosenLines, m_chosenPositions, message)) {
        AfxMessageBox(message);
        return;
    }
    m_pointId = m_exportPointId;
    EndDialog(IDOK);
}

void CExportDlg::GetSelectedLines(int& count, int*& indices) const
{
    // The caller owns the array and must delete[] it. One spare element is allocated beyond count,
    // so the array is not zero-sized even for an empty choice.
    count = static_cast<int>(m_chosenLines.size());
    indices = new int[m_chosenLines.size() + 1];
    std::copy(m_chosenLines.begin(), m_chosenLines.end(), indices);
}

void CExportDlg::GetSelectedChannels(int& count, int*& positions) const
{
    count = static_cast<int>(m_chosenPositions.size());
    positions = new int[m_chosenPositions.size() + 1];
    std::copy(m_chosenPositions.begin(), m_chosenPositions.end(), positions);
}
