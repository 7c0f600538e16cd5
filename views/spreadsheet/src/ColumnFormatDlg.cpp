/*
 * Lets the user choose a display format, decimals and a template, and tick the channels of one
 * data type that are to get them. The type and starting values must be set before the dialog runs,
 * because OnInitDialog builds the format box and the channel list from them. Choosing a format
 * refills the template box, and a click in the list brings up that channel's own decimals. OnOK
 * leaves the ticks in the view's m_applyFlags, index for index with m_rowChannels, while the
 * choices are read through the getters.
 */
#include "ColumnFormatDlg.h"
#include "pictures.h"

#include <memory>

#include "kv/core/FileSession.h"
#include "kv/core/KVDateTime.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/controls.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr UINT_PTR kSelectTimer = 1;
const char* const kDecimalsLabel = "Decimal Digits \n(After Decimal Point)";

const KVDialogResource columnFormatDialog(
    {IDD_COLUMN_FORMAT,
     "Column Format",
     200,
     262,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU,
     {
         {-1, KVCtl::Static, "Data Type:", 7, 9, 45, 10},
         {IDC_CF_TYPE, KVCtl::Edit, "", 55, 7, 138, 12, ES_READONLY | WS_BORDER},
         {-1, KVCtl::GroupBox, "Data Display Format", 7, 24, 186, 76},
         {IDC_CF_FORMAT, KVCtl::ComboBox, "", 14, 36, 172, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
         {IDC_CF_DECIMALS_LABEL, KVCtl::Static, kDecimalsLabel, 14, 54, 100, 18},
         {IDC_CF_DECIMALS, KVCtl::Edit, "", 120, 56, 66, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Template Format:", 14, 78, 60, 10},
         {IDC_CF_TEMPLATE, KVCtl::ComboBox, "", 76, 76, 110, 80, CBS_DROPDOWNLIST | WS_TABSTOP},
         {IDC_CF_LIST, KVCtl::ListView, "", 7, 106, 186, 128, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "#7019", 7, 238, 20, 20, SS_ICON},
         {IDOK, KVCtl::PushButton, "&Apply", 43, 241, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "&Exit", 107, 241, 50, 14, WS_TABSTOP},
     }});

const char* typeText(int type)
{
    switch (type) {
    case DT_FLOAT: return "Single Float";
    case DT_DOUBLE: return "Double Float";
    case DT_INT:
    case DT_LONG: return "Long Integer";
    case DT_TEXT: return "Character";
    case DT_SHORT: return "Short Integer";
    default: return "";
    }
}

bool isInteger(int type)
{
    return type == DT_INT || type == DT_LONG || type == DT_SHORT;
}

}  // namespace

BEGIN_MESSAGE_MAP(CColumnFormatDlg, CDialog)
ON_NOTIFY(NM_CLICK, IDC_CF_LIST, &CColumnFormatDlg::OnListClick)
ON_WM_TIMER()
ON_CBN_SELCHANGE(IDC_CF_FORMAT, &CColumnFormatDlg::OnFormatChanged)
ON_CBN_SELCHANGE(IDC_CF_TEMPLATE, &CColumnFormatDlg::OnTemplateChanged)
END_MESSAGE_MAP()

CColumnFormatDlg::CColumnFormatDlg(CKVSpreadSheetView* view) : CDialog(IDD_COLUMN_FORMAT, view), m_view(view)
{
    KVRegisterSpreadSheetPictures();
}

void CColumnFormatDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CF_LIST, m_list);
    DDX_Text(dx, IDC_CF_DECIMALS, m_decimals);
    // A text channel shows its width in the box; only decimals are held to their range.
    if (m_dataType != DT_TEXT) DDV_MinMaxInt(dx, m_decimals, 0, 100);
}

BOOL CColumnFormatDlg::OnInitDialog()
{
    // Set before the base call, which copies m_decimals into the edit box and attaches m_list.
    if (isInteger(m_dataType)) m_decimals = 0;
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_CF_TYPE, typeText(m_dataType));

    auto* formats = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CF_FORMAT));
    const bool real = m_dataType == DT_FLOAT || m_dataType == DT_DOUBLE;
    const std::pair<const char*, int> entries[] = {{"Fixed", DF_FIXED},
                                                   {"Scientific", DF_SCIENTIFIC},
                                                   {"Time", DF_TIME},
                                                   {"Date", DF_DATE},
                                                   {"Geographic", DF_GEOGRAPHIC}};
    int selected = -1;
    // Fixed has to stay first: it is offered for each type, and the loop ends at the second entry
    // when the type is not a floating one.
    for (const auto& [name, value] : entries) {
        if (value != DF_FIXED && !real) break;
        const int at = formats->AddString(name);
        formats->SetItemData(at, static_cast<DWORD_PTR>(value));
        if (value == m_displayFormat) selected = at;
    }
    // The format set by the caller may not be on offer, such as Date for an integer channel. The
    // first entry is taken then, and m_displayFormat is changed with it so that the getter agrees
    // with the box.
    if (selected < 0) {
        selected = 0;
        m_displayFormat = static_cast<int>(formats->GetItemData(0));
    }
    formats->SetCurSel(selected);
    // Needs the final m_displayFormat, so it comes after the fallback above.
    fillTemplates();

    auto* decimals = dynamic_cast<CEdit*>(GetDlgItem(IDC_CF_DECIMALS));
    if (m_dataType == DT_TEXT) {
        SetDlgItemText(IDC_CF_DECIMALS_LABEL, "Number of characters");
        decimals->SetReadOnly(TRUE);
    } else {
        SetDlgItemText(IDC_CF_DECIMALS_LABEL, kDecimalsLabel);
        decimals->SetReadOnly(FALSE);
        if (isInteger(m_dataType)) decimals->EnableWindow(FALSE);
    }

    m_checks.Setup(&m_list, "Check", 45, 40, 90);
    CKVSpreadSheetDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    CFileSession* session = doc ? doc->GetSession() : nullptr;
    m_view->m_applyFlags.clear();
    m_view->m_rowChannels.clear();
    m_checks.positions.clear();
    const int n = session ? session->GetChannelNumber() : 0;
    const int current = doc ? doc->GetCurrentColumnIndex() : -1;
    // Rows cover only the channels of m_dataType, so row, position and file index differ. If
    // positions 0, 2 and 3 have the type, rows 0, 1 and 2 stand for them. positions, m_applyFlags
    // and m_rowChannels must grow together, one entry per row. Name and type are looked up by file
    // index, the current column by position.
    for (int position = 0; position < n; ++position) {
        const int channel = session->GetFileChanIndex(position);
        if (session->GetColumnDataType(channel) != m_dataType) continue;
        // m_lastRow starts at -1, so the first row is 0 and the final value is the index of the
        // last row, as OnOK expects.
        const int row = ++m_lastRow;
        m_checks.AddRow(row, session->GetChannelName(channel), FALSE);
        m_checks.positions.push_back(position);
        m_view->m_applyFlags.push_back(0);
        m_view->m_rowChannels.push_back(channel);
        if (position == current) m_currentChannelRow = row;
    }
    if (n > 8) m_list.SetColumnWidth(2, m_list.GetColumnWidth(2) - 15);
    // Selecting the row also focuses the list. Done here, that focus would be lost, because
    // returning TRUE lets the dialog focus its first control afterwards.
    SetTimer(kSelectTimer, 200);
    m_checks.Clear();
    return TRUE;
}

void CColumnFormatDlg::fillTemplates()
{
    auto* templates = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CF_TEMPLATE));
    templates->ResetContent();
    std::vector<std::string> names;
    int* raw = nullptr;
    if (m_displayFormat == DF_TIME)
        CKVDateTime().GetImportTimeTemplate(names, raw);
    else if (m_displayFormat == DF_DATE)
        CKVDateTime().GetImportDateTemplate(names, raw);
    else if (m_displayFormat == DF_GEOGRAPHIC)
        CKVGeographic().GetImportGeographTemplate(names, raw);
    // Takes over the array the template call handed out, so it is freed on both ways out. It stays
    // null for formats without templates.
    std::unique_ptr<int[]> numbers(raw);
    // Fixed and Scientific ask for no templates and end here, with -1 as the template.
    if (names.empty()) {
        templates->EnableWindow(FALSE);
        m_template = -1;
        return;
    }
    templates->EnableWindow(TRUE);
    // The template already chosen is kept if its number is in the new list; otherwise the first is
    // taken. With numbers {3, 4, 7}, a template of 4 stays and one of 5 becomes 3.
    int selected = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int at = templates->AddString(names[i]);
        templates->SetItemData(at, static_cast<DWORD_PTR>(numbers[i]));
        if (numbers[i] == m_template) selected = at;
    }
    if (selected < 0) {
        selected = 0;
        m_template = numbers[0];
    }
    templates->SetCurSel(selected);
}

void CColumnFormatDlg::OnFormatChanged()
{
    auto* formats = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CF_FORMAT));
    const int at = formats->GetCurSel();
    // A box with no selection reports a negative index, which becomes format -1; fillTemplates
    // then disables the template box.
    m_displayFormat = at < 0 ? -1 : static_cast<int>(formats->GetItemData(at));
    fillTemplates();
}

void CColumnFormatDlg::OnTemplateChanged()
{
    auto* templates = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CF_TEMPLATE));
    const int at = templates->GetCurSel();
    m_template = at < 0 ? -1 : static_cast<int>(templates->GetItemData(at));
}

void CColumnFormatDlg::OnTimer(UINT_PTR id)
{
    if (id != kSelectTimer) return;
    // The timer serves once; left running, it would keep undoing the user's selection.
    KillTimer(kSelectTimer);
    if (m_currentChannelRow < 0) return;
    m_checks.SelectOnly(m_currentChannelRow);
    m_checks.SetChecked(m_currentChannelRow, TRUE);
}

// Writes the decimals of the row's channel into the box, with -1 shown as 6 just as SetDecimals
// does. Text and integer types are left alone: their box holds a width or a fixed 0 and cannot be
// edited.
void CColumnFormatDlg::showDecimalsOf(int row)
{
    CKVSpreadSheetDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    if (!doc || row < 0 || static_cast<std::size_t>(row) >= m_view->m_rowChannels.size() || m_dataType == DT_TEXT ||
        isInteger(m_dataType))
        return;
    const int decimals = doc->GetSession()->GetChannelNumDecPlaces(
        m_view->m_rowChannels[static_cast<std::size_t>(row)]);
    SetDlgItemInt(IDC_CF_DECIMALS, static_cast<UINT>(decimals == -1 ? 6 : decimals));
}

void CColumnFormatDlg::OnListClick(NMHDR* hdr, LRESULT* result)
{
    const auto* click = reinterpret_cast<NMITEMACTIVATE*>(hdr);
    CKVSpreadSheetDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    // Both values must be taken before m_checks.OnClick, which can empty or refill multiSelection.
    const bool plain = GetAsyncKeyState(VK_SHIFT) >= 0 && GetAsyncKeyState(VK_CONTROL) >= 0;
    const bool noMulti = m_checks.multiSelection.empty();
    m_checks.OnClick(click->iItem, click->iSubItem, m_view, doc && doc->IsSpreadSheetShown());
    // Beside the check box, m_checks.OnClick has already dealt with the view's column, so only the
    // decimals are left to show.
    if (click->iItem >= 0 && click->iSubItem != 0) {
        showDecimalsOf(click->iItem);
    } else if (click->iItem >= 0 && plain && noMulti) {
        // For a plain click on a check box m_checks.OnClick only notes the row, so the column is
        // selected here. PositionOf is needed because rows skip the channels of other types.
        if (m_view) m_view->SelectColumn(m_checks.PositionOf(click->iItem));
        showDecimalsOf(click->iItem);
    }
    if (result) *result = 0;
}

void CColumnFormatDlg::OnOK()
{
    // Ticks are gathered before the base call, which reads the fields and closes the dialog. If
    // the decimals are out of range the dialog stays open, and the next Apply gathers them again.
    // With no rows m_lastRow is -1 and the loop does not run.
    for (int i = 0; i <= m_lastRow; ++i)
        m_view->m_applyFlags[static_cast<std::size_t>(i)] = m_checks.IsChecked(i) ? 1 : 0;
    CDialog::OnOK();
}
