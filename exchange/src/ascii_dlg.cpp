/*
 * Lets the user say how the columns of a text file are to be read: a grid shows the first rows,
 * and each column gets a format, a label or the role of line label. The dialog keeps its answers
 * in the settings object, not in its controls; handlers write a choice there as soon as it is
 * made, and ShowColumn copies a column's entry back into the controls. The grid view only tells
 * its owner that it was clicked, and the dialog then asks it for the current column. That column,
 * m_current, is what the format handlers act on, so ShowColumn has to run after each change of the
 * selected column. A second small dialog edits the delimiters.
 */
#include "kv/exchange/ascii_dlg.h"

#include <algorithm>

#include "kv/core/helpers.h"
#include "kv/exchange/ascii_text.h"
#include "kv/exchange/help.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"

using namespace kvx;

namespace {
// The numbers of the format buttons do not run in the order of the radio group, so a format cannot
// be worked out from a control number.
enum : int {
    IDC_TEXT = 4019,
    IDC_CHARS = 4061,
    IDC_SINGLE = 4020,
    IDC_DOUBLE = 4021,
    IDC_SHORT = 4022,
    IDC_LONG = 4023,
    IDC_DATE = 4062,
    IDC_DATE_LIST = 4063,
    IDC_TIME = 4064,
    IDC_TIME_LIST = 4065,
    IDC_GEOGRAPHIC = 4083,
    IDC_SKIP = 4024,
    IDC_LINE_LABEL = 4025,
    IDC_ROWS = 4073,
    IDC_PREVIEW = 4026,
    IDC_HEADER = 4018,
    IDC_DELIMITERS = 4047,
    IDC_HELP = 4068,
    IDC_GRID = 4017,
};
// Carries no WS_GROUP: only the first format button adds it, so that the nine buttons act as one
// group.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// DDX_Radio counts buttons from the one with WS_GROUP up to the next control that has it, here the
// character count box. The position is the value of m_format: General Text is 0, Short Integer 3,
// Skip Column 8. A button added, moved or given WS_GROUP therefore shifts the meaning of the
// format codes. Neither the combo boxes nor the list box has a sort style, and the code relies on
// entries staying in the order they were added.
const KVDialogResource asciiDialog(
    {IDD_ASCII_IMPORT,
     "Import: Set Channels",
     376,
     306,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {
         {-1, KVCtl::Static, "Select a column and set the Data Format", 7, 6, 200, 8},
         {-1, KVCtl::GroupBox, "Column Format", 7, 17, 362, 72},
         // The radio group in the order of its values.
         {IDC_TEXT, KVCtl::RadioButton, "General Text  ", 15, 29, 62, 10, kRadio | WS_GROUP},
         {IDC_SINGLE, KVCtl::RadioButton, "Float.point (single precision)", 15, 43, 120, 10, kRadio},
         {IDC_DOUBLE, KVCtl::RadioButton, "Float.point (double precision)", 15, 57, 120, 10, kRadio},
         {IDC_SHORT, KVCtl::RadioButton, "Short Integer (2 bytes)", 15, 71, 110, 10, kRadio},
         {IDC_LONG, KVCtl::RadioButton, "Long Integer (4 bytes)", 145, 29, 100, 10, kRadio},
         {IDC_DATE, KVCtl::RadioButton, "Date", 145, 43, 34, 10, kRadio},
         {IDC_TIME, KVCtl::RadioButton, "Time", 145, 57, 34, 10, kRadio},
         {IDC_GEOGRAPHIC, KVCtl::RadioButton, "Geographic (dd.mm.ss.sss)", 145, 71, 110, 10, kRadio},
         {IDC_SKIP, KVCtl::RadioButton, "Skip Column", 280, 29, 70, 10, kRadio},
         {IDC_CHARS, KVCtl::Edit, "", 80, 27, 30, 13, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP},
         {-1, KVCtl::Static, "char.", 113, 30, 22, 8},
         {IDC_DATE_LIST, KVCtl::ComboBox, "", 182, 41, 82, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_TIME_LIST, KVCtl::ComboBox, "", 182, 55, 82, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_LINE_LABEL, KVCtl::CheckBox, "Use a Column as a Line Label", 7, 95, 130, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {-1, KVCtl::Static, "Skip first", 200, 96, 34, 8},
         {IDC_ROWS, KVCtl::ComboBox, "", 236, 94, 40, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "rows", 280, 96, 20, 8},
         {-1, KVCtl::GroupBox, "Data Preview", 7, 110, 362, 104},
         {IDC_PREVIEW, KVCtl::Static, "", 13, 121, 350, 88},
         {-1, KVCtl::Static, "File Header", 7, 218, 50, 8},
         {-1, KVCtl::Static, "Double click on the single line to change the column labels", 60, 218, 260, 8},
         {IDC_HEADER, KVCtl::ListBox, "", 7, 228, 362, 50,
          LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
         {IDC_DELIMITERS, KVCtl::PushButton, "Set Header Delimiters", 7, 284, 90, 14, WS_TABSTOP},
         {IDC_HELP, KVCtl::PushButton, "Help", 200, 284, 50, 14, WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Continue", 258, 284, 52, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 317, 284, 52, 14, WS_TABSTOP},
     }});

// The handlers below use the same bare numbers; 4051 is the check box that switches the edit box
// 4054 on and off.
const KVDialogResource
    delimitersDialog({IDD_DELIMITERS,
                      "Delimiters",
                      140,
                      100,
                      "MS Sans Serif",
                      8,
                      DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      {
                          {4048, KVCtl::CheckBox, "Tab", 10, 10, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
                          {4049, KVCtl::CheckBox, "Space", 10, 24, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
                          {4050, KVCtl::CheckBox, "Semicolon", 10, 38, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
                          {4051, KVCtl::CheckBox, "Other:", 10, 52, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
                          {4054, KVCtl::Edit, "", 52, 50, 20, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
                          {4052, KVCtl::CheckBox, "Comma", 10, 66, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
                          {IDOK, KVCtl::PushButton, "Set", 83, 10, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                          {IDCANCEL, KVCtl::PushButton, "Cancel", 83, 28, 50, 14, WS_TABSTOP},
                      }});

// Each tab becomes four blanks wherever it stands, without alignment to tab stops, because the
// header list box has no tab stop style to expand them itself.
std::string tabsAsBlanks(const std::string& line)
{
    std::string out;
    for (char c : line) {
        if (c == '\t')
            out += "    ";
        else
            out += c;
    }
    return out;
}
}  // namespace

// ------------------------------------------------------------------------------------------------ preview

std::string CGridView::PreviewCellText(std::string_view token)
{
    // The grid lays out and measures what it shows: a token of a line without breaks may be as long as the file.
    if (token.size() <= kShownChars) return std::string(token);
    // The dots come on top of the limit, so a cut text is kShownChars + 3 long. Only the display
    // is shortened; the rows and labels keep their full text.
    return std::string(token.substr(0, kShownChars)) + "...";
}

BEGIN_MESSAGE_MAP(CGridView, CWnd)
ON_NOTIFY(NM_CLICK, IDC_GRID, &CGridView::OnGridClick)
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CGridView::CreateView(CWnd* owner, const CRect& rect)
{
    // The owner receives UM_PREVIEW_CLICKED. The grid itself is made later, by the first Fill.
    m_owner = owner;
    if (!Create(nullptr, "CGridView", WS_CHILD | WS_VISIBLE, rect, owner, 0)) return FALSE;
    return TRUE;
}

void CGridView::OnSize(UINT, int cx, int cy)
{
    // The view gets a size message while it is being created, before the grid exists, hence the
    // test.
    if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(0, 0, cx, cy);
}

// Can be called again whenever the rows change; the grid window is made once and reused. The
// pointers are kept, not the contents, so that Refresh can show labels changed since; the vectors
// must therefore outlive the view or be replaced by another Fill.
void CGridView::Fill(const std::vector<std::vector<std::string_view>>* rows, const std::vector<std::string>* labels,
                     int columns)
{
    CWaitCursor wait;
    m_rows = rows;
    m_labels = labels;
    m_columns = columns;
    // One row more than the data, for the labels: 20 preview rows give 21 grid rows, and a null
    // rows pointer gives the label row alone.
    m_rowCount = static_cast<long long>(rows ? rows->size() : 0) + 1;
    if (!m_grid.GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        m_grid.Create(client, this, IDC_GRID);
        m_grid.SetVirtualMode(false);
    }
    m_grid.SetColumnCount(columns);
    m_grid.SetRowCount(m_rowCount);
    m_grid.SetFixedRowCount(1);
    m_grid.SetFixedColumnCount(0);
    putLabels();
    // Data row r goes to grid row r + 1, below the labels. A row may hold fewer tokens than there
    // are columns; tokens beyond the column count are not shown.
    if (rows)
        for (std::size_t r = 0; r < rows->size(); ++r)
            for (int c = 0; c < columns && c < static_cast<int>((*rows)[r].size()); ++c)
                m_grid.SetItemText(static_cast<int>(r) + 1, c,
                                   PreviewCellText((*rows)[r][static_cast<std::size_t>(c)]));
    m_grid.AutoSizeColumns(GVS_BOTH);
    // Puts the focus on a column, so that CurrentColumn has an answer right after filling. Callers
    // that want another column select it afterwards.
    SelectColumn(0);
}

// A column without a label gets an empty text, which also clears a label left from an earlier
// call.
void CGridView::putLabels()
{
    for (int c = 0; c < m_columns; ++c)
        m_grid.SetItemText(0, c,
                           m_labels && c < static_cast<int>(m_labels->size())
                               ? PreviewCellText((*m_labels)[static_cast<std::size_t>(c)])
                               : "");
}

// Rewrites the label row only, for use after the labels changed while the rows stayed the same;
// before the first Fill it does nothing.
void CGridView::Refresh()
{
    if (!m_grid.GetSafeHwnd()) return;
    putLabels();
    m_grid.Invalidate();
}

// Marks all data rows of the column and moves the focus cell there, which is what CurrentColumn
// reports. With 21 grid rows the range is 1 to 20. Without a data row (m_rowCount below 2) or with
// a column outside the grid, selection and focus stay as they were.
void CGridView::SelectColumn(int column)
{
    if (column < 0 || column >= m_columns || m_rowCount < 2) return;
    m_grid.SetSelectedRange(1, column, static_cast<int>(m_rowCount - 1), column);
    m_grid.SetFocusCell(1, column);
}

// The column of the focus cell, not of the marked range; it can be negative when no cell has the
// focus, so callers check it.
int CGridView::CurrentColumn() const
{
    return m_grid.GetFocusCell().col;
}

void CGridView::OnGridClick(NMHDR*, LRESULT*)
{
    // The message carries no column; the owner asks CurrentColumn. SendMessage returns only after
    // the owner has handled it.
    if (m_owner) m_owner->SendMessage(UM_PREVIEW_CLICKED, 0, 0);
}

// ------------------------------------------------------------------------------------------------ delimiters

BEGIN_MESSAGE_MAP(CDelimitersDlg, CDialog)
ON_BN_CLICKED(4051, &CDelimitersDlg::OnOther)
END_MESSAGE_MAP()

CDelimitersDlg::CDelimitersDlg(CWnd* parent) : CDialog(IDD_DELIMITERS, parent)
{
}

void CDelimitersDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, 4048, m_tab);
    DDX_Check(dx, 4049, m_space);
    DDX_Check(dx, 4050, m_semicolon);
    DDX_Check(dx, 4051, m_other);
    DDX_Check(dx, 4052, m_comma);
    DDX_Text(dx, 4054, m_otherText);
    // Has to follow the DDX_Text of the same box directly, since the check applies to the control
    // exchanged last.
    DDV_MaxChars(dx, m_otherText, 1);
}

BOOL CDelimitersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The base class has just loaded the check boxes from the members, so the edit box can now be
    // matched to the state of Other.
    OnOther();
    return TRUE;
}

// Switching Other off also empties the box, so a character typed earlier does not come back with
// OK.
void CDelimitersDlg::OnOther()
{
    const bool on = IsDlgButtonChecked(4051) != 0;
    if (CWnd* edit = GetDlgItem(4054)) {
        edit->EnableWindow(on);
        if (!on) edit->SetWindowText("");
    }
}

// ------------------------------------------------------------------------------------------------ settings dialog

BEGIN_MESSAGE_MAP(CAsciiImportDlg, CDialog)
ON_BN_CLICKED(IDC_TEXT, &CAsciiImportDlg::OnText)
ON_BN_CLICKED(IDC_SINGLE, &CAsciiImportDlg::OnSingle)
ON_BN_CLICKED(IDC_DOUBLE, &CAsciiImportDlg::OnDouble)
ON_BN_CLICKED(IDC_SHORT, &CAsciiImportDlg::OnShort)
ON_BN_CLICKED(IDC_LONG, &CAsciiImportDlg::OnLong)
ON_BN_CLICKED(IDC_DATE, &CAsciiImportDlg::OnDate)
ON_BN_CLICKED(IDC_TIME, &CAsciiImportDlg::OnTime)
ON_BN_CLICKED(IDC_GEOGRAPHIC, &CAsciiImportDlg::OnGeographic)
ON_BN_CLICKED(IDC_SKIP, &CAsciiImportDlg::OnSkip)
ON_BN_CLICKED(IDC_LINE_LABEL, &CAsciiImportDlg::OnLineLabel)
ON_EN_KILLFOCUS(IDC_CHARS, &CAsciiImportDlg::OnCharCountKillFocus)
ON_CONTROL(CBN_KILLFOCUS, IDC_DATE_LIST, &CAsciiImportDlg::OnDateTemplateKillFocus)
ON_CONTROL(CBN_KILLFOCUS, IDC_TIME_LIST, &CAsciiImportDlg::OnTimeTemplateKillFocus)
ON_CBN_SELCHANGE(IDC_ROWS, &CAsciiImportDlg::OnRowsToSkip)
ON_LBN_DBLCLK(IDC_HEADER, &CAsciiImportDlg::OnHeaderDblClk)
ON_BN_CLICKED(IDC_DELIMITERS, &CAsciiImportDlg::OnSetDelimiters)
ON_BN_CLICKED(IDC_HELP, &CAsciiImportDlg::OnHelp)
ON_MESSAGE(UM_PREVIEW_CLICKED, &CAsciiImportDlg::OnPreviewClicked)
END_MESSAGE_MAP()

CAsciiImportDlg::CAsciiImportDlg(CWnd* parent) : CDialog(IDD_ASCII_IMPORT, parent)
{
}

// These members mirror the column on show. Format choices reach the settings through the handlers,
// not through this exchange.
void CAsciiImportDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, IDC_TEXT, m_format);
    DDX_Check(dx, IDC_LINE_LABEL, m_lineLabel);
    DDX_Text(dx, IDC_CHARS, m_charCount);
}

// List position k must stay the index of settings.headerLines, because OnHeaderDblClk looks the
// full line up by it. Emptying the list loses the selection and the scroll position, so both are
// saved first and restored if they still exist in the new list.
void CAsciiImportDlg::fillHeaderList()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_HEADER));
    if (!list) return;
    const int selected = list->GetCurSel(), top = list->GetTopIndex();
    list->ResetContent();
    for (const auto& line : settings.headerLines) list->AddString(tabsAsBlanks(CGridView::PreviewCellText(line)));
    if (selected >= 0 && selected < list->GetCount()) list->SetCurSel(selected);
    if (top >= 0 && top < list->GetCount()) list->SetTopIndex(top);
}

// Offers the header lines alone up to all but one of the preview rows: 2 header lines and 5 rows
// give 2, 3, 4, 5, 6. Without preview rows the list stays empty. Only OnInitDialog calls this, so
// the choices stay the same while the user changes the number.
void CAsciiImportDlg::fillRowsToSkip()
{
    auto* rows = static_cast<CComboBox*>(GetDlgItem(IDC_ROWS));
    if (!rows) return;
    rows->ResetContent();
    const int h = static_cast<int>(settings.headerLines.size());
    const int n = static_cast<int>(settings.previewRows.size());
    for (int k = h; k <= h + n - 1; ++k) {
        const int index = rows->AddString(std::to_string(k));
        rows->SetItemData(index, static_cast<DWORD_PTR>(k));
    }
}

BOOL CAsciiImportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The caller has to set the channel table before DoModal; the handlers use it without a
    // further test for null.
    if (!settings.channels) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The item data is the template number. As the lists are unsorted, it equals the list position
    // too.
    for (auto [listId, templates] : {std::pair{IDC_DATE_LIST, &CAsciiImportSettings::DateTemplates()},
                                     std::pair{IDC_TIME_LIST, &CAsciiImportSettings::TimeTemplates()}}) {
        auto* list = static_cast<CComboBox*>(GetDlgItem(listId));
        for (std::size_t k = 0; k < templates->size(); ++k) {
            const int index = list->AddString((*templates)[k]);
            list->SetItemData(index, static_cast<DWORD_PTR>(k));
        }
        list->SetCurSel(0);
    }
    fillHeaderList();
    CRect place;
    // The static control only marks the place in the layout: its rectangle is turned from screen
    // to dialog coordinates for the grid view, and the control is hidden.
    GetDlgItem(IDC_PREVIEW)->GetWindowRect(&place);
    ScreenToClient(&place);
    GetDlgItem(IDC_PREVIEW)->ShowWindow(SW_HIDE);
    m_preview.CreateView(this, place);
    m_preview.Fill(&settings.previewRows, &settings.labels, settings.columnCount);
    enableFormatControls();
    m_current = m_preview.CurrentColumn();
    fillRowsToSkip();
    auto* rows = static_cast<CComboBox*>(GetDlgItem(IDC_ROWS));
    rows->SetCurSel(0);
    // For a CSV source one row more than the header lines is skipped at the start: without header
    // lines that is the first row. SetCurSel sends no notification, so the handler is called
    // directly.
    if (settings.csv && rows->GetCount() > 1) {
        rows->SetCurSel(1);
        OnRowsToSkip();
    }
    // Comes after the choice of rows, which can change the preview, and before ShowColumn, which
    // displays the kinds set here.
    if (settings.seaSpyMode == 1 || settings.seaSpyMode == 2) {
        applySeaSpyLayout();
    } else {
        settings.ApplyKinds();
    }
    ShowColumn();
    return TRUE;
}

// Gives a file of the two fixed modes its labels and column kinds without asking.
void CAsciiImportDlg::applySeaSpyLayout()
{
    std::vector<std::string> labels;
    GetTokens(settings.defaultLabels, labels, " \n");
    // Fills up missing labels by column number: 3 labels for 5 columns are followed by CH4 and
    // CH5. The resize after it only cuts labels beyond the last column.
    for (int j = static_cast<int>(labels.size()); j < settings.columnCount; ++j)
        labels.push_back("CH" + std::to_string(j + 1));
    labels.resize(static_cast<std::size_t>(settings.columnCount));
    settings.labels = labels;
    settings.ApplyLabels();
    m_preview.Refresh();
    auto& table = *settings.channels;
    // Skips positions the table does not have, so a file with fewer columns than the layout is
    // accepted.
    const auto set = [&](std::size_t j, auto fn) {
        if (j < table.size()) fn(table[j]);
    };
    set(0, [](ImportChannel& e) {
        CAsciiImportSettings::ApplyKind(e, CK_DATE);
        e.templateFormat = 0;
    });
    set(1, [](ImportChannel& e) {
        CAsciiImportSettings::ApplyKind(e, CK_TIME);
        e.templateFormat = 1;
    });
    // Positions count from 0. ShowColumn tests for the same four when it limits the format
    // buttons, so the two places must change together.
    for (std::size_t j : {3u, 4u, 9u, 10u})
        set(j, [](ImportChannel& e) {
            e.dataType = DT_SHORT;
            e.displayFormat = DF_FIXED;
        });
    // The layout is set once at the start, so the number of skipped rows cannot be changed
    // afterwards.
    GetDlgItem(IDC_ROWS)->EnableWindow(FALSE);
}

// Switches all three boxes off; the caller then enables the one its format uses.
void CAsciiImportDlg::enableFormatControls()
{
    GetDlgItem(IDC_CHARS)->EnableWindow(FALSE);
    GetDlgItem(IDC_DATE_LIST)->EnableWindow(FALSE);
    GetDlgItem(IDC_TIME_LIST)->EnableWindow(FALSE);
}

// Finds the entry by its item data and falls back to the first one when no entry has the number.
// The settings are not touched.
void CAsciiImportDlg::selectTemplate(UINT listId, int templateNumber)
{
    auto* list = static_cast<CComboBox*>(GetDlgItem(listId));
    list->EnableWindow(TRUE);
    int pick = 0;
    for (int k = 0; k < list->GetCount(); ++k)
        if (static_cast<int>(list->GetItemData(k)) == templateNumber) pick = k;
    list->SetCurSel(pick);
}

// Loads the current column's entry into the controls, and is the place where m_current follows the
// grid. When the column has no entry the controls stay as they were, and choose refuses to act for
// the same reason.
void CAsciiImportDlg::ShowColumn()
{
    m_current = m_preview.CurrentColumn();
    if (m_current < 0 || m_current >= static_cast<int>(settings.channels->size())) return;
    const auto& e = (*settings.channels)[static_cast<std::size_t>(m_current)];
    m_lineLabel = settings.lineLabelColumn == m_current ? 1 : 0;
    enableFormatControls();
    m_format = settings.ChoiceOf(m_current);
    if (m_format == FC_TEXT) {
        m_charCount = e.width;
        GetDlgItem(IDC_CHARS)->EnableWindow(TRUE);
    }
    if (m_format == FC_DATE) selectTemplate(IDC_DATE_LIST, e.templateFormat);
    if (m_format == FC_TIME) selectTemplate(IDC_TIME_LIST, e.templateFormat);
    const bool seaSpy = settings.seaSpyMode == 1 || settings.seaSpyMode == 2;
    if (seaSpy) {
        // The one format the column may have in these modes, or 0 for a free choice: column 3
        // leaves only Short Integer enabled, column 2 leaves all nine. The loop enables as well as
        // disables, so limits of the previous column do not remain.
        const int only = m_current == 0                                                            ? IDC_DATE
                         : m_current == 1                                                          ? IDC_TIME
                         : (m_current == 3 || m_current == 4 || m_current == 9 || m_current == 10) ? IDC_SHORT
                                                                                                   : 0;
        for (int id :
             {IDC_TEXT, IDC_SINGLE, IDC_DOUBLE, IDC_SHORT, IDC_LONG, IDC_DATE, IDC_TIME, IDC_GEOGRAPHIC, IDC_SKIP})
            GetDlgItem(id)->EnableWindow(only == 0 || id == only);
        GetDlgItem(IDC_LINE_LABEL)->EnableWindow(FALSE);
    }
    // Comes last, when the three members describe the new column.
    UpdateData(FALSE);
}

// Stores a format for the current column and sets the boxes that go with it. The radio button
// already shows the click, so only the dependent controls need an update.
void CAsciiImportDlg::choose(int choice)
{
    if (m_current < 0 || m_current >= static_cast<int>(settings.channels->size())) return;
    // Skip leaves the length box and the lists as they are; the other choices start with all of
    // them off.
    if (choice != FC_SKIP) enableFormatControls();
    switch (choice) {
    case FC_TEXT:
        settings.ChooseText(m_current);
        // Read back from the table, so the box shows the width that ChooseText left there.
        m_charCount = (*settings.channels)[static_cast<std::size_t>(m_current)].width;
        GetDlgItem(IDC_CHARS)->EnableWindow(TRUE);
        SetDlgItemInt(IDC_CHARS, static_cast<UINT>(m_charCount));
        break;
    case FC_SINGLE: settings.ChooseFloat(m_current, false); break;
    case FC_DOUBLE: settings.ChooseFloat(m_current, true); break;
    case FC_SHORT: settings.ChooseShort(m_current); break;
    case FC_LONG: settings.ChooseLong(m_current); break;
    // The returned number is used directly as the list position.
    case FC_DATE: {
        const int k = settings.ChooseDate(m_current);
        auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_DATE_LIST));
        list->EnableWindow(TRUE);
        list->SetCurSel(k);
        break;
    }
    case FC_TIME: {
        const int k = settings.ChooseTime(m_current);
        auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_TIME_LIST));
        list->EnableWindow(TRUE);
        list->SetCurSel(k);
        break;
    }
    case FC_GEOGRAPHIC: settings.ChooseGeographic(m_current); break;
    case FC_SKIP: settings.ChooseSkip(m_current); break;
    default: break;
    }
    // Keeps the member in step with the buttons, so a later UpdateData(FALSE) does not put back
    // the former choice.
    m_format = choice;
}

// This and the next eight handlers only pass on their format code; the message map ties each to
// its button.
void CAsciiImportDlg::OnText()
{
    choose(FC_TEXT);
}
void CAsciiImportDlg::OnSingle()
{
    choose(FC_SINGLE);
}
void CAsciiImportDlg::OnDouble()
{
    choose(FC_DOUBLE);
}
void CAsciiImportDlg::OnShort()
{
    choose(FC_SHORT);
}
void CAsciiImportDlg::OnLong()
{
    choose(FC_LONG);
}
void CAsciiImportDlg::OnDate()
{
    choose(FC_DATE);
}
void CAsciiImportDlg::OnTime()
{
    choose(FC_TIME);
}
void CAsciiImportDlg::OnGeographic()
{
    choose(FC_GEOGRAPHIC);
}
void CAsciiImportDlg::OnSkip()
{
    choose(FC_SKIP);
}

// Reads the check box itself, as m_lineLabel is not updated by a click. A column that becomes the
// line label is shown as skipped.
void CAsciiImportDlg::OnLineLabel()
{
    if (m_current < 0) return;
    const bool on = IsDlgButtonChecked(IDC_LINE_LABEL) != 0;
    settings.SetLineLabel(m_current, on);
    if (on) {
        m_format = FC_SKIP;
        CheckRadioButton(IDC_TEXT, IDC_SKIP, IDC_SKIP);
    }
}

// When a click on the grid takes the focus, this runs before ShowColumn moves m_current, so the
// width goes to the column it was typed for. An empty box or 0 leaves the stored width alone.
void CAsciiImportDlg::OnCharCountKillFocus()
{
    BOOL ok = FALSE;
    const UINT count = GetDlgItemInt(IDC_CHARS, &ok, FALSE);
    if (ok && count > 0) settings.SetTextWidth(m_current, static_cast<int>(count));
}

// As with the character count, m_current still names the column the list was shown for.
void CAsciiImportDlg::OnDateTemplateKillFocus()
{
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_DATE_LIST));
    const int k = list->GetCurSel();
    if (k >= 0) settings.SetTemplate(m_current, static_cast<int>(list->GetItemData(k)));
}

void CAsciiImportDlg::OnTimeTemplateKillFocus()
{
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_TIME_LIST));
    const int k = list->GetCurSel();
    if (k >= 0) settings.SetTemplate(m_current, static_cast<int>(list->GetItemData(k)));
}

// Takes the chosen number from the item data, changes the settings and rebuilds what depends on
// them.
void CAsciiImportDlg::OnRowsToSkip()
{
    auto* rows = static_cast<CComboBox*>(GetDlgItem(IDC_ROWS));
    const int k = rows->GetCurSel();
    if (k < 0) return;
    // Saved here because Fill moves the selection to column 0.
    const int previous = m_current < 0 ? 0 : m_current;
    const int before = settings.rowsToSkip;
    settings.ChangeRowsToSkip(static_cast<int>(rows->GetItemData(k)));
    if (settings.rowsToSkip != before) fillHeaderList();
    m_preview.Fill(&settings.previewRows, &settings.labels, settings.columnCount);
    // The new rows can have fewer columns: coming from column 5, a preview of 4 columns falls back
    // to column 0.
    m_preview.SelectColumn(previous < settings.columnCount ? previous : 0);
    ShowColumn();
}

void CAsciiImportDlg::OnHeaderDblClk()
{
    if (AfxMessageBox("Do you want to change the column labels?", MB_YESNO) != IDYES) return;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_HEADER));
    const int k = list->GetCurSel();
    if (k < 0 || k >= static_cast<int>(settings.headerLines.size())) return;
    // Uses the stored line, since the list shows it shortened and with its tabs replaced. On
    // failure the preview is not redrawn.
    if (!settings.LabelsFromHeader(settings.headerLines[static_cast<std::size_t>(k)])) {
        AfxMessageBox("Selected Header line is not appropriate.\nCheck Header Delimeters!");
        return;
    }
    m_preview.Refresh();
}

// Ticks the boxes from the delimiter codes in force and hands the new set to the settings on OK.
// The preview is not redrawn here.
void CAsciiImportDlg::OnSetDelimiters()
{
    CDelimitersDlg dlg(this);
    for (int code : settings.delimiters) {
        if (code == DL_TAB) dlg.m_tab = 1;
        if (code == DL_BLANK) dlg.m_space = 1;
        if (code == DL_SEMICOLON) dlg.m_semicolon = 1;
        if (code == DL_OTHER) dlg.m_other = 1;
        if (code == DL_COMMA) dlg.m_comma = 1;
    }
    dlg.m_otherText = std::string(1, settings.otherDelimiter);
    if (dlg.DoModal() != IDOK) return;
    const char other = dlg.m_otherText.empty() ? ' ' : dlg.m_otherText[0];
    // Other counts only together with a character; the blank that stands in for an empty box is
    // then passed with the flag off.
    settings.SetDelimiters(dlg.m_tab, dlg.m_space, dlg.m_semicolon, dlg.m_other && !dlg.m_otherText.empty(), other,
                           dlg.m_comma);
}

void CAsciiImportDlg::OnHelp()
{
    KVShowExchangeHelp(this, "ascii_import.htm");
}

LRESULT CAsciiImportDlg::OnPreviewClicked(WPARAM, LPARAM)
{
    ShowColumn();
    return 0;
}

void CAsciiImportDlg::OnOK()
{
    // A field that fails its exchange keeps the dialog open. The column choices were stored as
    // they were made, so nothing is left to copy.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}
