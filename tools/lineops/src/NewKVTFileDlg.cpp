/*
 * Lets the user lay out a new KVT file in two editable lists, its columns and its lines, and then
 * writes that file with every value missing. The layout lives in m_columns and m_lines; list rows
 * mirror these records index by index, so adding, deleting and moving must change both. Cell edits
 * come back as messages, and their handlers copy the new text or type into the record. OnOK checks
 * the records, asks for a path and has the file written, structures first and data after them.
 * CreateNewFile runs the dialog and passes the path to its caller.
 */
#include "NewKVTFileDlg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kv/core/UAC.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/sys/file.h"
#include "kv/sys/file_dialog.h"
#include "kv/tools/ToolChannels.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr UINT IDB_NF_ADD = 1150, IDB_NF_DELETE = 1151, IDB_NF_UP = 1152, IDB_NF_DOWN = 1153;
// Single selection is what selectedRow relies on, and LVS_SHOWSELALWAYS keeps the chosen row
// visible while a button under the list has the focus.
constexpr DWORD kListStyle = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
constexpr DWORD kIconButton = BS_BITMAP | WS_TABSTOP;

const KVDialogResource
    newFileDialog({IDD_NEW_KVT_FILE,
                   "New KVT File",
                   330,
                   196,
                   "MS Sans Serif",
                   8,
                   DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
                   {
                       {-1, KVCtl::Static, "Columns:", 7, 7, 60, 8},
                       {IDC_NF_COLUMNS, KVCtl::ListView, "", 7, 18, 190, 130, kListStyle},
                       {IDC_NF_ADD_COLUMN, KVCtl::PushButton, "", 7, 152, 16, 14, kIconButton},
                       {IDC_NF_DELETE_COLUMN, KVCtl::PushButton, "", 25, 152, 16, 14, kIconButton},
                       {IDC_NF_COLUMN_UP, KVCtl::PushButton, "", 43, 152, 16, 14, kIconButton},
                       {IDC_NF_COLUMN_DOWN, KVCtl::PushButton, "", 61, 152, 16, 14, kIconButton},
                       {-1, KVCtl::Static, "Lines:", 205, 7, 60, 8},
                       {IDC_NF_LINES, KVCtl::ListView, "", 205, 18, 118, 130, kListStyle},
                       {IDC_NF_ADD_LINE, KVCtl::PushButton, "", 205, 152, 16, 14, kIconButton},
                       {IDC_NF_DELETE_LINE, KVCtl::PushButton, "", 223, 152, 16, 14, kIconButton},
                       {IDC_NF_LINE_UP, KVCtl::PushButton, "", 241, 152, 16, 14, kIconButton},
                       {IDC_NF_LINE_DOWN, KVCtl::PushButton, "", 259, 152, 16, 14, kIconButton},
                       {IDOK, KVCtl::PushButton, "Create File", 203, 175, 60, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                       {IDCANCEL, KVCtl::PushButton, "Cancel", 267, 175, 56, 14, WS_TABSTOP},
                   }});

// Keyed by the ids of the buttons themselves: OnInitDialog loads each tip with the control id as
// the string id.
const KVStringResource newFileTips({
    {IDC_NF_ADD_COLUMN, "Add Column"},
    {IDC_NF_DELETE_COLUMN, "Delete Column"},
    {IDC_NF_COLUMN_UP, "Move Selected Column Up"},
    {IDC_NF_COLUMN_DOWN, "Move Selected Column Down"},
    {IDC_NF_ADD_LINE, "Add Line"},
    {IDC_NF_DELETE_LINE, "Delete Line"},
    {IDC_NF_LINE_UP, "Move Selected Line Up"},
    {IDC_NF_LINE_DOWN, "Move Selected Line Down"},
});

// Upper limits that checkRows enforces. The edit handler stores a larger entry as a value outside
// the range instead of correcting it, so that the user is told.
constexpr long kMaxPoints = 2147483647L;
constexpr int kMaxWidth = 32767;

// The icons: a plus, a cross, and arrows up and down, 16 by 16.
void registerIcons()
{
    // The four bitmaps are registered together, so finding the first means a former dialog has
    // already done it.
    if (KVHasBitmap(IDB_NF_ADD)) return;
    const COLORREF back = RGB(192, 192, 192);
    auto draw = [&](UINT id, COLORREF ink, auto inside) {
        std::vector<COLORREF> px(16 * 16, back);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (inside(x, y)) px[static_cast<std::size_t>(y * 16 + x)] = ink;
        KVRegisterBitmap(id, 16, 16, px);
    };
    draw(IDB_NF_ADD, RGB(0, 128, 0), [](int x, int y) {
        return (x >= 7 && x <= 8 && y >= 3 && y <= 12) || (y >= 7 && y <= 8 && x >= 3 && x <= 12);
    });
    // Two diagonals, x = y and x + y = 15, each three pixels wide in a row and cut off outside
    // columns 3 to 12.
    draw(IDB_NF_DELETE, RGB(192, 0, 0),
         [](int x, int y) { return x >= 3 && x <= 12 && (std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1); });
    // A triangle that widens by 0.75 to either side per row: at y = 4 the reach of 0.5 covers
    // columns 7 and 8, at y = 11 the reach of 5.75 covers columns 2 to 13.
    draw(IDB_NF_UP, RGB(0, 0, 160),
         [](int x, int y) { return y >= 4 && y <= 11 && std::abs(x - 7.5) <= (y - 4) * 0.75 + 0.5; });
    draw(IDB_NF_DOWN, RGB(0, 0, 160),
         [](int x, int y) { return y >= 4 && y <= 11 && std::abs(x - 7.5) <= (11 - y) * 0.75 + 0.5; });
}

// Gives 0 for a type not listed. A type added to the dialog needs an entry here, since
// writeSections divides by this size.
int bytesOfType(int type)
{
    switch (type) {
    case DT_FLOAT: return 4;
    case DT_DOUBLE: return 8;
    case DT_LONG: return 4;
    case DT_TEXT: return 1;
    case DT_SHORT: return 2;
    default: return 0;
    }
}

// The text read as a decimal integer; 0 for a text that is not one, the nearest bound outside the range.
long long readInteger(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // A text with no leading number gives 0, while digits followed by something else still count:
    // "abc" gives 0 and "12abc" gives 12.
    return end == text.c_str() ? 0 : v;
}

// Place of a type in the combo list. The order must match m_typeNames as filled in OnInitDialog,
// or a row would show the name of another type; -1 stands for no choice.
int typeIndex(int type)
{
    static const int order[] = {DT_FLOAT, DT_DOUBLE, DT_LONG, DT_TEXT, DT_SHORT};
    for (int k = 0; k < 5; ++k)
        if (order[k] == type) return k;
    return -1;
}

int selectedRow(CListCtrl& list)
{
    const std::vector<int> rows = list.SelectedItems();
    return rows.empty() ? -1 : rows.front();
}

// Selects one row, the others not (the lists hold a single selection).
void selectRow(CListCtrl& list, int row)
{
    // Makes -1 harmless, which the delete handlers pass on when the list has become empty.
    if (row < 0 || row >= list.GetItemCount()) return;
    for (int other : list.SelectedItems())
        if (other != row) list.SetItemState(other, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(row, FALSE);
}

// Moves one record by the given number of places and returns false, with nothing changed, when
// there is no selection (row -1) or the target lies outside. After the erase, index to is already
// the final place in both directions: {A, B, C} with row 0 and by 1 becomes {B, C} and then {B, A,
// C}.
template <class T>
bool moveRecord(std::vector<T>& records, int row, int by)
{
    const int to = row + by;
    if (row < 0 || to < 0 || to >= static_cast<int>(records.size())) return false;
    T record = records[static_cast<std::size_t>(row)];
    records.erase(records.begin() + row);
    records.insert(records.begin() + to, record);
    return true;
}

}  // namespace

namespace kvlineops {

// Looks for a key word anywhere in the name, whatever its case, and the first hit in this order
// wins: "Long Integer" gives DT_LONG. A name with none of the words gives -1, which the combo
// handler takes as no change.
int DataTypeOfName(const std::string& name)
{
    const std::string upper = kvtools::Upper(name);
    if (upper.find("SINGLE") != std::string::npos) return DT_FLOAT;
    if (upper.find("DOUBLE") != std::string::npos) return DT_DOUBLE;
    if (upper.find("LONG") != std::string::npos) return DT_LONG;
    if (upper.find("CHAR") != std::string::npos) return DT_TEXT;
    if (upper.find("SHORT") != std::string::npos) return DT_SHORT;
    return -1;
}

// Replaces the extension or adds one. A dot counts only behind the first character of the file
// name: "a/line.dat" becomes "a/line.kvt", but "a.b/line" becomes "a.b/line.kvt" and "a/.line"
// becomes "a/.line.kvt".
std::string WithKvtExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot > start) return path.substr(0, dot) + ".kvt";
    return path + ".kvt";
}

}  // namespace kvlineops

BEGIN_MESSAGE_MAP(CNewKVTFileDlg, CDialog)
ON_BN_CLICKED(IDC_NF_ADD_COLUMN, &CNewKVTFileDlg::OnAddColumn)
ON_BN_CLICKED(IDC_NF_DELETE_COLUMN, &CNewKVTFileDlg::OnDeleteColumn)
ON_BN_CLICKED(IDC_NF_COLUMN_UP, &CNewKVTFileDlg::OnColumnUp)
ON_BN_CLICKED(IDC_NF_COLUMN_DOWN, &CNewKVTFileDlg::OnColumnDown)
ON_BN_CLICKED(IDC_NF_ADD_LINE, &CNewKVTFileDlg::OnAddLine)
ON_BN_CLICKED(IDC_NF_DELETE_LINE, &CNewKVTFileDlg::OnDeleteLine)
ON_BN_CLICKED(IDC_NF_LINE_UP, &CNewKVTFileDlg::OnLineUp)
ON_BN_CLICKED(IDC_NF_LINE_DOWN, &CNewKVTFileDlg::OnLineDown)
ON_NOTIFY(NM_DBLCLK, IDC_NF_COLUMNS, &CNewKVTFileDlg::OnColumnsDoubleClick)
ON_NOTIFY(NM_DBLCLK, IDC_NF_LINES, &CNewKVTFileDlg::OnLinesDoubleClick)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_COMBO_SELECTION, &CNewKVTFileDlg::OnComboSelection)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_EDIT_CHANGED, &CNewKVTFileDlg::OnEditChanged)
END_MESSAGE_MAP()

CNewKVTFileDlg::CNewKVTFileDlg(CWnd* parent) : CDialog(IDD_NEW_KVT_FILE, parent)
{
}

CNewKVTFileDlg::~CNewKVTFileDlg()
{
    // m_file stays null until a file is first written, so a cancelled dialog has nothing to close.
    if (m_file) m_file->CloseCurFile();
}

void CNewKVTFileDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_NF_COLUMNS, m_columnList);
    DDX_Control(dx, IDC_NF_LINES, m_lineList);
}

BOOL CNewKVTFileDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the two list members to their controls;
    // the code below could not use them before that.
    CDialog::OnInitDialog();
    // Has to come before LoadBitmap below, which looks the icons up by these ids.
    registerIcons();
    m_tips.Create(this);
    const struct {
        int id;
        int icon;
    } buttons[] = {{IDC_NF_ADD_COLUMN, 0}, {IDC_NF_DELETE_COLUMN, 1}, {IDC_NF_COLUMN_UP, 2}, {IDC_NF_COLUMN_DOWN, 3},
                   {IDC_NF_ADD_LINE, 0},   {IDC_NF_DELETE_LINE, 1},   {IDC_NF_LINE_UP, 2},   {IDC_NF_LINE_DOWN, 3}};
    const UINT icons[] = {IDB_NF_ADD, IDB_NF_DELETE, IDB_NF_UP, IDB_NF_DOWN};
    for (int k = 0; k < 4; ++k) m_icons[k].LoadBitmap(icons[k]);
    for (const auto& b : buttons) {
        auto* button = dynamic_cast<CButton*>(GetDlgItem(b.id));
        if (!button) continue;
        button->SetBitmap(&m_icons[b.icon]);
        m_tips.AddTool(button, KVLoadString(static_cast<UINT>(b.id)).substr(0, 80));
    }
    m_tips.Activate(TRUE);

    // Each name must contain a word that DataTypeOfName knows, and the order must be that of
    // typeIndex.
    m_typeNames = {"Single Float", "Double Float", "Long Integer", "Characters", "Short Integer"};
    for (CListCtrl* list : {&m_columnList, &m_lineList})
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    CRect r;
    m_columnList.GetClientRect(&r);
    // Taking one pixel off each column keeps the sum within the list: a client width of 300 gives
    // three columns of 99, with 3 pixels to spare.
    const int third = r.Width() / 3 - 1;
    m_columnList.InsertColumn(0, "Name", LVCFMT_CENTER, third);
    m_columnList.InsertColumn(1, "Data Type", LVCFMT_CENTER, third);
    m_columnList.InsertColumn(2, "Field Length", LVCFMT_CENTER, third);
    m_lineList.GetClientRect(&r);
    const int half = r.Width() / 2 - 2;
    m_lineList.InsertColumn(0, "Line Name", LVCFMT_CENTER, half);
    m_lineList.InsertColumn(1, "# Points", LVCFMT_CENTER, half);
    return TRUE;
}

// Shows the record at row in the list, as a new row or over the existing one. The record must
// already be in m_columns at that index, so callers change the vector first.
void CNewKVTFileDlg::setColumnRow(int row, bool insert)
{
    const KVChannelStruct& c = m_columns[static_cast<std::size_t>(row)];
    if (insert)
        m_columnList.InsertItem(row, c.name);
    else
        m_columnList.SetItemText(row, 0, c.name);
    m_columnList.SetCellKind(row, 0, CListCtrl::EditCell);
    m_columnList.SetCellKind(row, 1, CListCtrl::ComboCell);
    m_columnList.SetComboList(row, 1, m_typeNames, typeIndex(c.dataType));
    // A Characters column shows its width, what the file gets; the others the size of their type.
    const bool text = c.dataType == DT_TEXT;
    m_columnList.SetItemText(row, 2, std::to_string(text ? c.arraySize : bytesOfType(c.dataType)));
    // The length can be typed only for Characters; for a numeric type it follows from the type.
    // The cell kind is set on each call because a type change can switch it either way.
    m_columnList.SetCellKind(row, 2, text ? CListCtrl::EditCell : CListCtrl::Text);
}

// Counterpart of setColumnRow for m_lines, with the same rule that the record comes first. Both
// cells can be edited.
void CNewKVTFileDlg::setLineRow(int row, bool insert)
{
    const KVProfileStruct& l = m_lines[static_cast<std::size_t>(row)];
    if (insert)
        m_lineList.InsertItem(row, l.name);
    else
        m_lineList.SetItemText(row, 0, l.name);
    m_lineList.SetItemText(row, 1, std::to_string(l.locationNum));
    m_lineList.SetCellKind(row, 0, CListCtrl::EditCell);
    m_lineList.SetCellKind(row, 1, CListCtrl::EditCell);
}

void CNewKVTFileDlg::OnAddColumn()
{
    KVChannelStruct c;
    c.name = "Ch" + std::to_string(m_columnList.GetItemCount() + 1);
    c.units = "";
    c.dataType = DT_FLOAT;
    c.recordType = RT_NUMERIC;
    c.dataOffset = 0;
    c.arraySize = 1;
    c.displayFormat = DF_FIXED;
    c.numDecPlaces = 2;
    c.templateFormat = -1;
    c.markedToDelete = 0;
    // Pushed before the row is made, since setColumnRow reads the record back by its index.
    m_columns.push_back(c);
    const int row = static_cast<int>(m_columns.size()) - 1;
    setColumnRow(row, true);
    selectRow(m_columnList, row);
}

void CNewKVTFileDlg::OnDeleteColumn()
{
    const int row = selectedRow(m_columnList);
    if (row < 0 || row >= static_cast<int>(m_columns.size())) return;
    m_columns.erase(m_columns.begin() + row);
    m_columnList.DeleteItem(row);
    // Selects the row that moved up into the gap, or the new last one: deleting row 2 of 3 leaves
    // 2 rows and selects min(2, 1) = 1. An empty list gives -1, which selectRow ignores.
    selectRow(m_columnList, std::min(row, m_columnList.GetItemCount() - 1));
}

// Moves the record first and stops if that is refused, so list and vector cannot drift apart. The
// row is then deleted and built again from its record at the new place, which also restores its
// cell kinds and combo choice.
void CNewKVTFileDlg::moveColumn(int by)
{
    const int row = selectedRow(m_columnList);
    if (!moveRecord(m_columns, row, by)) return;
    m_columnList.DeleteItem(row);
    setColumnRow(row + by, true);
    selectRow(m_columnList, row + by);
}

void CNewKVTFileDlg::OnAddLine()
{
    // A new line starts with 10 points and is numbered by the rows present: with two rows it is
    // called Line3.
    m_lines.emplace_back("Line" + std::to_string(m_lineList.GetItemCount() + 1), 10, 0);
    const int row = static_cast<int>(m_lines.size()) - 1;
    setLineRow(row, true);
    selectRow(m_lineList, row);
}

void CNewKVTFileDlg::OnDeleteLine()
{
    const int row = selectedRow(m_lineList);
    if (row < 0 || row >= static_cast<int>(m_lines.size())) return;
    m_lines.erase(m_lines.begin() + row);
    m_lineList.DeleteItem(row);
    selectRow(m_lineList, std::min(row, m_lineList.GetItemCount() - 1));
}

// Works as moveColumn does, on m_lines and the line list.
void CNewKVTFileDlg::moveLine(int by)
{
    const int row = selectedRow(m_lineList);
    if (!moveRecord(m_lines, row, by)) return;
    m_lineList.DeleteItem(row);
    setLineRow(row + by, true);
    selectRow(m_lineList, row + by);
}

void CNewKVTFileDlg::OnColumnsDoubleClick(NMHDR*, LRESULT*)
{
    // With a row selected the double click adds nothing, so it can serve for editing a cell.
    if (selectedRow(m_columnList) < 0) OnAddColumn();
}

void CNewKVTFileDlg::OnLinesDoubleClick(NMHDR*, LRESULT*)
{
    if (selectedRow(m_lineList) < 0) OnAddLine();
}

// Applies a type picked in the combo cell to the record. wParam is the row and lParam the column;
// anything but column 1 is ignored, as are rows that list and vector do not both have.
LRESULT CNewKVTFileDlg::OnComboSelection(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (lParam != 1 || row < 0 || row >= static_cast<int>(m_columns.size()) || row >= m_columnList.GetItemCount())
        return 0;
    const int choice = m_columnList.GetComboSelection(row, 1);
    if (choice < 0 || choice >= static_cast<int>(m_typeNames.size())) return 0;
    const int type = kvlineops::DataTypeOfName(m_typeNames[static_cast<std::size_t>(choice)]);
    if (type < 0) return 0;
    KVChannelStruct& c = m_columns[static_cast<std::size_t>(row)];
    c.dataType = static_cast<DataType>(type);
    // A new type starts over with length 1, so a width typed for Characters does not carry over to
    // a numeric type.
    c.arraySize = 1;
    if (type == DT_TEXT) {
        c.recordType = RT_TEXT;
        c.numDecPlaces = 0;
    } else {
        c.recordType = RT_NUMERIC;
        c.numDecPlaces = 2;
    }
    // Redraws the whole row, because the Field Length text and whether it can be edited depend on
    // the type.
    setColumnRow(row, false);
    selectRow(m_columnList, row);
    return 0;
}

LRESULT CNewKVTFileDlg::OnEditChanged(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    const int column = static_cast<int>(lParam);
    // Both lists report here: the edited cell is the one that no longer shows its record.
    const bool inColumns = row >= 0 && row < m_columnList.GetItemCount() && row < static_cast<int>(m_columns.size()) &&
                           ((column == 0 &&
                             m_columnList.GetItemText(row, 0) != m_columns[static_cast<std::size_t>(row)].name) ||
                            column == 2);
    // Column 2 exists only in the column list and so decides by itself. A name edit is told by
    // comparing text and record, which works because every accepted or refused name leaves the two
    // equal again. An edit in column 1 falls through to the lines, where it is the number of
    // points.
    if (inColumns) {
        KVChannelStruct& c = m_columns[static_cast<std::size_t>(row)];
        const std::string text = m_columnList.GetItemText(row, column);
        if (column == 0) {
            // A name that the file header cannot hold is refused by putting the old one back in
            // the cell.
            if (!CKVFileUtil::CheckHeaderText(text))
                m_columnList.SetItemText(row, 0, c.name);
            else
                c.name = text;
        } else {
            const long long width = readInteger(text);
            // Clamped before the cast, so a huge number cannot wrap round into the valid range.
            // Bad entries are kept as bad: "-5" is stored as -1 and "40000" as 32768, and
            // checkRows refuses both.
            c.arraySize = static_cast<int>(std::max<long long>(std::min<long long>(width, kMaxWidth + 1LL), -1));
        }
        return 0;
    }
    if (row < 0 || row >= m_lineList.GetItemCount() || row >= static_cast<int>(m_lines.size())) return 0;
    KVProfileStruct& l = m_lines[static_cast<std::size_t>(row)];
    const std::string text = m_lineList.GetItemText(row, column);
    if (column == 0) {
        if (!CKVFileUtil::CheckHeaderText(text))
            m_lineList.SetItemText(row, 0, l.name);
        else
            l.name = text;
    } else if (column == 1) {
        const long long points = readInteger(text);
        l.locationNum = static_cast<long>(std::max<long long>(std::min<long long>(points, kMaxPoints + 1LL), -1));
    }
    return 0;
}

// Stops at the first bad record and names it, counting from 1 as the user sees the rows. Numeric
// columns need no check, as their length is fixed at 1; a line may have 0 points.
bool CNewKVTFileDlg::checkRows()
{
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
        const KVChannelStruct& c = m_columns[k];
        if (c.dataType == DT_TEXT && (c.arraySize < 1 || c.arraySize > kMaxWidth)) {
            AfxMessageBox("Column " + std::to_string(k + 1) + " (" + c.name + "): the Field Length must be from 1 to " +
                          std::to_string(kMaxWidth));
            return false;
        }
    }
    for (std::size_t k = 0; k < m_lines.size(); ++k) {
        const KVProfileStruct& l = m_lines[k];
        if (l.locationNum < 0 || l.locationNum > kMaxPoints) {
            AfxMessageBox("Line " + std::to_string(k + 1) + " (" + l.name + "): the # Points must be from 0 to " +
                          std::to_string(kMaxPoints));
            return false;
        }
    }
    return true;
}

// Each check that fails returns with the dialog still open and the layout kept, so the user can
// correct it and try again. The records are checked before a path is asked for, and the dialog
// closes only once the file is written.
void CNewKVTFileDlg::OnOK()
{
    if (m_lines.empty()) {
        AfxMessageBox("Set Line structure first");
        return;
    }
    if (m_columns.empty()) {
        AfxMessageBox("Set Column Sructure first");
        return;
    }
    if (!checkRows()) return;
    std::string path;
    if (!CUAC::BrowseFileToSave(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|", path)) {
        m_filePath.clear();
        return;
    }
    path = kvlineops::WithKvtExtension(path);
    if (!writeFile(path)) {
        AfxMessageBox("File could not be created");
        return;
    }
    // Set after the write has succeeded, since CreateNewFile hands this path on as that of a
    // finished file.
    m_filePath = path;
    EndDialog(IDOK);
}

// Turns a file exception from writeSections into false. The file is closed before it is removed,
// so no half-written file is left open or kept under the chosen name.
bool CNewKVTFileDlg::writeFile(const std::string& path)
{
    try {
        return writeSections(path);
    } catch (const CFileException&) {
        if (m_file) m_file->CloseCurFile();
        std::remove(path.c_str());
        return false;
    }
}

bool CNewKVTFileDlg::writeSections(const std::string& path)
{
    // A fresh object for each attempt; one left from an earlier failed attempt is destroyed here.
    m_file = std::make_unique<CKVFileUtil>();
    CKVFileUtil& f = *m_file;
    auto fail = [&]() {
        f.CloseCurFile();
        std::remove(path.c_str());
        return false;
    };
    if (!f.SetFileName(path, SVY_CREATE, GetSafeHwnd())) return false;
    for (const KVProfileStruct& l : m_lines)
        if (!f.AddProfileToStructure(l.name, l.locationNum)) return fail();
    for (const KVChannelStruct& c : m_columns)
        if (!f.AddChannelToStructure(c)) return fail();
    // Both structures must be complete and saved before the data starts, because the lines and
    // columns added above determine how much data follows.
    if (!f.SaveProfileStructure() || !f.SaveChannelStructure() || !f.StartWriteData()) return fail();

    // Every value missing, written in blocks of a bounded size.
    const long long total = f.GetTotalLocationNum(0);
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<unsigned char> block;
    // Data goes out channel by channel, each covering the records of all lines before the next
    // begins.
    for (int chan = 0; chan < static_cast<int>(m_columns.size()); ++chan) {
        const int type = m_columns[static_cast<std::size_t>(chan)].dataType;
        const int size = type == DT_TEXT ? std::max(f.GetChannelArraySize(chan), 1) : bytesOfType(type);
        unsigned char missing[8] = {};
        switch (type) {
        case DT_FLOAT: {
            const float v = 1e30f;
            std::memcpy(missing, &v, 4);
            break;
        }
        case DT_DOUBLE: {
            const double v = 1e30;
            std::memcpy(missing, &v, 8);
            break;
        }
        case DT_LONG: {
            const std::int32_t v = 2147483647;
            std::memcpy(missing, &v, 4);
            break;
        }
        case DT_SHORT: {
            const std::int16_t v = 32767;
            std::memcpy(missing, &v, 2);
            break;
        }
        default: break;
        }
        const std::size_t element = type == DT_TEXT ? 1 : static_cast<std::size_t>(size);
        // The length is cut to a multiple of the element size, so a block ends on a whole value
        // and the next write can start again at its beginning.
        block.assign(kBlock - kBlock % element, 0);
        for (std::size_t k = 0; k < block.size(); k += element) {
            if (type == DT_TEXT)
                block[k] = ' ';
            else
                std::memcpy(&block[k], missing, element);
        }
        // Computed in 64 bits, as points times size can exceed 32. Two lines of 10 points in a
        // Double Float column need 20 * 8 = 160 bytes, which the loop writes in one go.
        unsigned long long left = static_cast<unsigned long long>(total) * static_cast<unsigned long long>(size);
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(left, block.size()));
            if (!f.WriteHuge(block.data(), n)) return fail();
            left -= n;
        }
    }
    if (!f.EndWriteData()) return fail();
    // A failed close counts as a failed file. The file is removed directly here, without the
    // second close that fail would make.
    if (!f.CloseCurFile()) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// Returns 1 with the path stored when a file was created, otherwise 0 with resultPath untouched.
// resultPath may be null if the caller does not need the name.
int CreateNewFile(std::string* resultPath, CWnd* parent)
{
    CNewKVTFileDlg dlg(parent);
    if (dlg.DoModal() != IDOK) return 0;
    if (resultPath) *resultPath = dlg.m_filePath;
    return 1;
}
