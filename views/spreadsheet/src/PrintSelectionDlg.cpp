// The Print Selection and Page Margin dialog and the spreadsheet command that opens it.
#include "kv/spreadsheet/PrintSelectionDlg.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/controls.h"
#include "kv/ui/msgmap.h"

namespace {

// Lets the user choose which rows, columns and lines of a spreadsheet view are printed, in what
// sheet order and with what margins. The view holds the settings: OnInitDialog copies them into
// the dialog's members, the click handlers keep members and controls in step, and OnOK checks the
// ranges and writes them back. Margins bypass that path, since OnSetMargin stores them in the view
// at once. SetView has to run before DoModal, because OnInitDialog takes column names and line
// figures from the view's document. In the row, column and line modes 0 means all and 1 a range or
// the current line.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// Without CBS_SORT the lists keep the order of insertion, so a list index is the column number
// minus one.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
using D = CPrintSelectionDlg;

// WS_GROUP on the first radio button of each set, and on the control that follows the set's last
// button, bounds the group. DDX_Radio counts its index from that first button, so moving a button
// or dropping the style changes the stored modes.
const KVDialogResource printSelection(KVDialogTemplate{
    D::IDD,
    "Print Selection and Page Margin",
    293,
    313,
    "MS Sans Serif",
    8,
    WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        {-1, KVCtl::GroupBox, "Current Line Information", 7, 4, 279, 84},
        {-1, KVCtl::Static, "Name of Current Profile :", 14, 18, 92, 8, SS_LEFT},
        {D::IDC_LINE_NAME, KVCtl::Edit, "", 110, 16, 168, 12, kEdit | WS_DISABLED},
        {-1, KVCtl::Static, "Number of Points: ", 14, 34, 92, 8, SS_LEFT},
        {D::IDC_LINE_POINTS, KVCtl::Edit, "", 110, 32, 60, 12, kEdit | WS_DISABLED},
        {-1, KVCtl::Static, "Number of Lines :", 14, 50, 92, 8, SS_LEFT},
        {D::IDC_LINE_COUNT, KVCtl::Edit, "", 110, 48, 60, 12, kEdit | WS_DISABLED},
        {-1, KVCtl::Static, "Total Number of Points :", 14, 66, 92, 8, SS_LEFT},
        {D::IDC_TOTAL_POINTS, KVCtl::Edit, "", 110, 64, 60, 12, kEdit | WS_DISABLED},
        {D::IDC_ALL_PROFILES, KVCtl::RadioButton, "All Profiles", 190, 34, 80, 10, kRadio | WS_GROUP},
        {D::IDC_CURRENT_PROFILE, KVCtl::RadioButton, "Current Profile", 190, 50, 80, 10, kRadio},
        {-1, KVCtl::GroupBox, "Rows", 7, 92, 136, 80},
        {D::IDC_ALL_ROWS, KVCtl::RadioButton, "All Rows", 14, 104, 80, 10, kRadio | WS_GROUP},
        {D::IDC_ROW_RANGE, KVCtl::RadioButton, "Selct Row Range", 14, 118, 80, 10, kRadio},
        {-1, KVCtl::Static, "From : ", 24, 136, 34, 8, SS_LEFT},
        {D::IDC_FIRST_ROW, KVCtl::Edit, "", 60, 134, 70, 12, kEdit | WS_GROUP},
        {-1, KVCtl::Static, "To : ", 24, 152, 34, 8, SS_LEFT},
        {D::IDC_LAST_ROW, KVCtl::Edit, "", 60, 150, 70, 12, kEdit},
        {-1, KVCtl::GroupBox, "Columns", 150, 92, 136, 80},
        {D::IDC_ALL_COLUMNS, KVCtl::RadioButton, "All Columns", 157, 104, 100, 10, kRadio | WS_GROUP},
        {D::IDC_COLUMN_RANGE, KVCtl::RadioButton, "Select Column Range", 157, 118, 100, 10, kRadio},
        {-1, KVCtl::Static, "From :", 162, 136, 30, 8, SS_LEFT},
        {D::IDC_FIRST_COLUMN, KVCtl::ComboBox, "", 195, 134, 85, 100, kList | WS_GROUP},
        {-1, KVCtl::Static, "End :", 162, 152, 30, 8, SS_LEFT},
        {D::IDC_LAST_COLUMN, KVCtl::ComboBox, "", 195, 150, 85, 100, kList},
        {-1, KVCtl::GroupBox, "Sheet Order", 7, 180, 136, 46},
        {D::IDC_OVER_THEN_DOWN, KVCtl::RadioButton, "Over, then Down", 14, 194, 100, 10, kRadio | WS_GROUP},
        {D::IDC_DOWN_THEN_OVER, KVCtl::RadioButton, "Down, then Over", 14, 208, 100, 10, kRadio},
        {-1, KVCtl::GroupBox, "Printer Setup and Margin Setup", 150, 180, 136, 46},
        {D::IDC_SET_MARGIN, KVCtl::PushButton, "Set Margin", 157, 196, 58, 14, WS_TABSTOP | WS_GROUP},
        {D::IDC_SET_PRINTER, KVCtl::PushButton, "Set Printer", 221, 196, 58, 14, WS_TABSTOP},
        {IDOK, KVCtl::PushButton, "Apply", 84, 290, 60, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
        {IDCANCEL, KVCtl::PushButton, "Cancel", 150, 290, 60, 14, WS_TABSTOP},
    }});

// value × numerator / denominator, rounded half away from zero.
int mulDiv(int value, int numerator, int denominator)
{
    // The product is formed in 64 bits: 3,000,000 × 1000 would already overflow an int.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Integer division truncates toward zero, so the half is added to the magnitude and the sign
    // put back: for 100 × 1000 / 254, (100000 + 127) / 254 gives 394, and -100 gives -394.
    const long long q = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(std::clamp<long long>(q, INT_MIN, INT_MAX));
}

}  // namespace

// The row boxes are checked when they lose the focus, not at each change, so a half-typed number
// is left alone. The column lists report as soon as the user picks an entry.
BEGIN_MESSAGE_MAP(CPrintSelectionDlg, CDialog)
ON_BN_CLICKED(IDC_ALL_ROWS, &CPrintSelectionDlg::OnAllRows)
ON_BN_CLICKED(IDC_ROW_RANGE, &CPrintSelectionDlg::OnRowRange)
ON_BN_CLICKED(IDC_ALL_COLUMNS, &CPrintSelectionDlg::OnAllColumns)
ON_BN_CLICKED(IDC_COLUMN_RANGE, &CPrintSelectionDlg::OnColumnRange)
ON_BN_CLICKED(IDC_OVER_THEN_DOWN, &CPrintSelectionDlg::OnSheetOrder)
ON_BN_CLICKED(IDC_DOWN_THEN_OVER, &CPrintSelectionDlg::OnSheetOrder)
ON_BN_CLICKED(IDC_ALL_PROFILES, &CPrintSelectionDlg::OnAllProfiles)
ON_BN_CLICKED(IDC_CURRENT_PROFILE, &CPrintSelectionDlg::OnCurrentProfile)
ON_CBN_SELCHANGE(IDC_FIRST_COLUMN, &CPrintSelectionDlg::OnFirstColumnChanged)
ON_CBN_SELCHANGE(IDC_LAST_COLUMN, &CPrintSelectionDlg::OnLastColumnChanged)
ON_EN_KILLFOCUS(IDC_LAST_ROW, &CPrintSelectionDlg::OnLastRowLeft)
ON_EN_KILLFOCUS(IDC_FIRST_ROW, &CPrintSelectionDlg::OnFirstRowLeft)
ON_BN_CLICKED(IDC_SET_MARGIN, &CPrintSelectionDlg::OnSetMargin)
ON_BN_CLICKED(IDC_SET_PRINTER, &CPrintSelectionDlg::OnSetPrinter)
END_MESSAGE_MAP()

CPrintSelectionDlg::CPrintSelectionDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

// A null view is accepted: the document is then null too, the lists stay empty and OnOK stores
// nothing.
void CPrintSelectionDlg::SetView(CKVSpreadSheetView* view)
{
    m_view = view;
    m_document = view ? view->GetDocument() : nullptr;
}

// 254 tenths of a millimetre are one inch, or 1000 mils. Whole numbers lose a little on the way,
// but 100 tenths become 394 mils and MilsToTenthsMm brings them back to 100.
int CPrintSelectionDlg::TenthsMmToMils(int tenths)
{
    return mulDiv(tenths, 1000, 254);
}
int CPrintSelectionDlg::MilsToTenthsMm(int mils)
{
    return mulDiv(mils, 254, 1000);
}

// Runs in both directions. When saving, the row test below uses the m_rowsMode kept by the click
// handlers, because the radio buttons are read only at the end.
void CPrintSelectionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_FIRST_COLUMN, m_firstColumnIndex);
    DDX_CBIndex(dx, IDC_LAST_COLUMN, m_lastColumnIndex);
    // What the user cannot edit is only shown.
    if (!dx->m_bSaveAndValidate) {
        DDX_Text(dx, IDC_LINE_NAME, m_lineName);
        DDX_Text(dx, IDC_LINE_POINTS, m_linePoints);
        DDX_Text(dx, IDC_LINE_COUNT, m_lineCount);
        DDX_Text(dx, IDC_TOTAL_POINTS, m_totalPoints);
    }
    // The row boxes count only while a row range is chosen: whole numbers from 1.
    if (!dx->m_bSaveAndValidate || m_rowsMode == 1) {
        DDX_Text(dx, IDC_LAST_ROW, m_lastRow);
        // The range check has to follow the exchange of its own box, since a failure is reported
        // against the control exchanged last. The failed check ends the exchange and makes
        // UpdateData return FALSE.
        if (dx->m_bSaveAndValidate) DDV_MinMaxInt(dx, m_lastRow, 1, INT_MAX);
        DDX_Text(dx, IDC_FIRST_ROW, m_firstRow);
        if (dx->m_bSaveAndValidate) DDV_MinMaxInt(dx, m_firstRow, 1, INT_MAX);
    }
    DDX_Radio(dx, IDC_OVER_THEN_DOWN, m_sheetOrder);
    DDX_Radio(dx, IDC_ALL_ROWS, m_rowsMode);
    DDX_Radio(dx, IDC_ALL_COLUMNS, m_columnsMode);
    DDX_Radio(dx, IDC_ALL_PROFILES, m_linesMode);
}

void CPrintSelectionDlg::enableRows(bool enable)
{
    if (CWnd* w = GetDlgItem(IDC_FIRST_ROW)) w->EnableWindow(enable);
    if (CWnd* w = GetDlgItem(IDC_LAST_ROW)) w->EnableWindow(enable);
}

void CPrintSelectionDlg::enableColumns(bool enable)
{
    if (CWnd* w = GetDlgItem(IDC_FIRST_COLUMN)) w->EnableWindow(enable);
    if (CWnd* w = GetDlgItem(IDC_LAST_COLUMN)) w->EnableWindow(enable);
}

// Fills the lists first, then sets defaults covering everything, then lays the view's saved
// choices over them, and only at the end sends the members to the controls.
BOOL CPrintSelectionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* first = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FIRST_COLUMN));
    auto* last = dynamic_cast<CComboBox*>(GetDlgItem(IDC_LAST_COLUMN));
    CKVSpreadSheetDoc* doc = m_document;
    const int channels = doc ? doc->GetChannelNumber() : 0;
    for (CComboBox* list : {first, last}) {
        if (!list) continue;
        for (int position = 0; position < channels; ++position) {
            const int at = list->AddString(doc->GetColumnName(position + 1));
            // Document columns count from 1, list positions from 0.
            list->SetItemData(at, static_cast<DWORD_PTR>(position + 1));
        }
    }
    m_firstColumnIndex = 0;
    // With no channels this is -1, which means no selection.
    m_lastColumnIndex = channels - 1;
    if (doc) {
        const int line = doc->GetCurrentProfile();
        m_lineName = doc->GetProfileName(line);
        m_linePoints = static_cast<int>(doc->GetProfileLocationNum(line));
        m_lineCount = doc->GetProfileCount();
        m_totalPoints = doc->GetTotalLocationNum();
    }
    m_lastRow = m_linePoints;
    m_firstRow = 1;
    if (m_view) {
        m_rowsMode = m_view->m_printRowsMode;
        m_columnsMode = m_view->m_printColumnsMode;
        m_linesMode = m_view->m_printLinesMode;
        m_sheetOrder = m_view->m_sheetOrder;
    }
    // The saved rows count only in range mode; otherwise the defaults of 1 to the last point of
    // the current line stand.
    if (m_rowsMode == 1 && m_view) {
        m_firstRow = static_cast<int>(m_view->m_printFirstRow);
        m_lastRow = static_cast<int>(m_view->m_printLastRow);
    }
    enableRows(m_rowsMode == 1);
    if (m_columnsMode == 1 && m_view && channels > 0) {
        // The channel count may have changed since the range was saved: a saved last column of 12
        // with 8 channels now gives clamp(11, 0, 7) = 7, the eighth column. The test for channels
        // > 0 is needed because std::clamp requires its lower bound not to exceed the upper.
        m_firstColumnIndex = std::clamp(m_view->m_printFirstColumn - 1, 0, channels - 1);
        m_lastColumnIndex = std::clamp(m_view->m_printLastColumn - 1, 0, channels - 1);
    }
    enableColumns(m_columnsMode == 1);
    // The lists have entries only now, so the selected indexes can take effect.
    UpdateData(FALSE);
    return TRUE;
}

// Also called by OnAllProfiles, where the user has not clicked this button, so it must check the
// radio button itself as well as reset the boxes.
void CPrintSelectionDlg::OnAllRows()
{
    m_rowsMode = 0;
    enableRows(false);
    m_lastRow = m_linePoints;
    m_firstRow = 1;
    SetDlgItemInt(IDC_LAST_ROW, static_cast<UINT>(m_lastRow));
    SetDlgItemInt(IDC_FIRST_ROW, static_cast<UINT>(m_firstRow));
    CheckRadioButton(IDC_ALL_ROWS, IDC_ROW_RANGE, IDC_ALL_ROWS);
}

void CPrintSelectionDlg::OnRowRange()
{
    // A row range is possible only for the current line. The click has already moved the automatic
    // radio button, so the other branch moves it back and leaves m_rowsMode as it was.
    if (m_linesMode == 1) {
        m_rowsMode = 1;
        enableRows(true);
    } else {
        // Every line prints whole.
        CheckRadioButton(IDC_ALL_ROWS, IDC_ROW_RANGE, IDC_ALL_ROWS);
    }
}

// Like OnAllRows, it serves a click and OnAllProfiles alike. SetCurSel sends no selection-change
// notice, so the order warnings do not appear while the two lists are being reset.
void CPrintSelectionDlg::OnAllColumns()
{
    m_columnsMode = 0;
    enableColumns(false);
    m_firstColumnIndex = 0;
    const auto* last = dynamic_cast<CComboBox*>(GetDlgItem(IDC_LAST_COLUMN));
    // The last index comes from the list itself: 8 entries give 7, an empty list gives -1.
    m_lastColumnIndex = last ? last->GetCount() - 1 : 0;
    if (auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FIRST_COLUMN))) list->SetCurSel(m_firstColumnIndex);
    if (auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_LAST_COLUMN))) list->SetCurSel(m_lastColumnIndex);
    CheckRadioButton(IDC_ALL_COLUMNS, IDC_COLUMN_RANGE, IDC_ALL_COLUMNS);
}

// Unlike a row range, a column range is allowed for all lines as well as for the current one.
void CPrintSelectionDlg::OnColumnRange()
{
    m_columnsMode = 1;
    enableColumns(true);
}

void CPrintSelectionDlg::OnSheetOrder()
{
    // One handler serves both buttons; the automatic radio button has changed state before the
    // click notice arrives, so the new choice is read.
    m_sheetOrder = IsDlgButtonChecked(IDC_DOWN_THEN_OVER) ? 1 : 0;
}

// Choosing all lines drops a row range and a column range chosen before; the user may then pick a
// column range again.
void CPrintSelectionDlg::OnAllProfiles()
{
    m_linesMode = 0;
    OnAllRows();
    OnAllColumns();
}

// Leaves rows and columns as they are, and only opens the way for OnRowRange.
void CPrintSelectionDlg::OnCurrentProfile()
{
    m_linesMode = 1;
}

namespace {
int selectionOf(CWnd* dialog, int id)
{
    // Reads the control, because m_firstColumnIndex and m_lastColumnIndex do not follow a user's
    // pick until UpdateData runs. No list or no selection gives -1.
    const auto* list = dynamic_cast<CComboBox*>(dialog->GetDlgItem(id));
    return list ? list->GetCurSel() : -1;
}
}  // namespace

void CPrintSelectionDlg::OnFirstColumnChanged()
{
    // This only warns and keeps the selection; OnOK refuses a reversed range. Equal indexes pass,
    // as a range of one column.
    if (selectionOf(this, IDC_FIRST_COLUMN) > selectionOf(this, IDC_LAST_COLUMN))
        AfxMessageBox("The index of From channel should be less than the index of To channel.\n\nPlease set it again.");
}

void CPrintSelectionDlg::OnLastColumnChanged()
{
    if (selectionOf(this, IDC_FIRST_COLUMN) > selectionOf(this, IDC_LAST_COLUMN))
        AfxMessageBox("The index of To channel should be more than the index of From channel.\n\nPlease set it again.");
}

// The box just left is the one adjusted. With 100 points, leaving the last row at 200 makes it
// 100, and leaving it at 30 with a first row of 80 makes it 80. Leaving the first row at 120 makes
// it 100.
void CPrintSelectionDlg::clampRows(bool lastRowLeft)
{
    // Only whole numbers from 1 are kept within the line; anything else is left for Apply to refuse.
    const auto read = [this](int id, int& value) {
        const std::string text = GetDlgItemText(id);
        const char* start = text.c_str();
        char* end = nullptr;
        const long v = std::strtol(start, &end, 10);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        // An empty box leaves end at start, and 12a leaves it on the a; both are refused, while
        // trailing blanks are allowed.
        if (end == start || (end && *end) || v < 1 || v > INT_MAX) return false;
        value = static_cast<int>(v);
        return true;
    };
    int first = 0, last = 0;
    // Both boxes must be readable, since both are written back below; otherwise neither is
    // touched.
    if (m_rowsMode != 1 || !read(IDC_FIRST_ROW, first) || !read(IDC_LAST_ROW, last)) return;
    if (lastRowLeft) {
        if (last > m_linePoints)
            last = m_linePoints;
        else if (first > last)
            last = first;
    } else if (first > m_linePoints) {
        first = m_linePoints;
    }
    m_firstRow = first;
    m_lastRow = last;
    SetDlgItemInt(IDC_FIRST_ROW, static_cast<UINT>(first));
    SetDlgItemInt(IDC_LAST_ROW, static_cast<UINT>(last));
}

void CPrintSelectionDlg::OnLastRowLeft()
{
    clampRows(true);
}
void CPrintSelectionDlg::OnFirstRowLeft()
{
    clampRows(false);
}

// The view keeps margins in tenths of a millimetre, the page setup dialog is told to use
// thousandths of an inch, so values are converted both ways. Once that dialog is accepted the view
// has the new margins, and cancelling this one does not restore the old.
void CPrintSelectionDlg::OnSetMargin()
{
    if (!m_view) return;
    CPageSetupDialog setup(PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES | PSD_DISABLEPRINTER | PSD_DISABLEPAPER |
                               PSD_DISABLEORIENTATION,
                           this);
    setup.m_psd.rtMargin = RECT{TenthsMmToMils(m_view->m_leftMargin), TenthsMmToMils(m_view->m_topMargin),
                                TenthsMmToMils(m_view->m_rightMargin), TenthsMmToMils(m_view->m_bottomMargin)};
    if (setup.DoModal() != IDOK) return;
    RECT margins{};
    setup.GetMargins(&margins, nullptr);
    m_view->m_leftMargin = MilsToTenthsMm(margins.left);
    m_view->m_topMargin = MilsToTenthsMm(margins.top);
    m_view->m_rightMargin = MilsToTenthsMm(margins.right);
    m_view->m_bottomMargin = MilsToTenthsMm(margins.bottom);
}

void CPrintSelectionDlg::OnSetPrinter()
{
    // The application's printer, the whole document; the printer chosen becomes the application's.
    CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION, this);
    dialog.DoModal();
}

void CPrintSelectionDlg::OnOK()
{
    // On failure the dialog stays open with the user's entries and the view unchanged.
    if (!UpdateData(TRUE)) return;
    if (m_rowsMode == 1 && m_lastRow < m_firstRow) {
        AfxMessageBox("The range of data recodes is invalid.\nPlease set it again.");
        return;
    }
    if (m_columnsMode == 1 && m_lastColumnIndex < m_firstColumnIndex) {
        AfxMessageBox("The range of selected columns is invalid.\n\nPlease set it again.");
        return;
    }
    // Reached only after both checks, so a refused Apply never leaves the view with half of the
    // settings. Adding 1 to the column indexes reverses the subtraction in OnInitDialog.
    if (m_view) {
        m_view->m_printRowsMode = m_rowsMode;
        m_view->m_printColumnsMode = m_columnsMode;
        m_view->m_sheetOrder = m_sheetOrder;
        m_view->m_printLinesMode = m_linesMode;
        m_view->m_printFirstRow = m_firstRow;
        m_view->m_printLastRow = m_lastRow;
        m_view->m_printFirstColumn = m_firstColumnIndex + 1;
        m_view->m_printLastColumn = m_lastColumnIndex + 1;
    }
    EndDialog(IDOK);
}

// ------------------------------------------------------------------------------------------------ the command

void CKVSpreadSheetView::OnPrintSelection()
{
    CPrintSelectionDlg dlg;
    // The result of DoModal is not needed, because OnOK has already written the choices into this
    // view.
    dlg.SetView(this);
    dlg.DoModal();
}
