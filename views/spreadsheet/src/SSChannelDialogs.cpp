// The Rename Channel and Insert Channel dialogs, and the spreadsheet commands that open them and record their
// undo entries.
#include "kv/spreadsheet/SSChannelDialogs.h"
#include "pictures.h"

#include "kv/core/KVFileUtil.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/app.h"
#include "kv/user_messages.h"

namespace {

// Neither kEdit nor kRadio holds WS_GROUP. A template line adds it where a new group starts, and
// DDX_Radio counts its buttons from one such control to the next.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

const KVDialogResource renameChannel(
    KVDialogTemplate{CRenameChannelDlg::IDD,
                     "Rename Channel",
                     187,
                     106,
                     "MS Sans Serif",
                     8,
                     DS_MODALFRAME | WS_SYSMENU,
                     {
                         {-1, KVCtl::GroupBox, "", 7, 4, 173, 72},
                         {-1, KVCtl::Static, "Channel:", 14, 18, 32, 8, SS_LEFT},
                         {CRenameChannelDlg::IDC_CHANNEL, KVCtl::Edit, "", 50, 15, 122, 13, kEdit | ES_READONLY},
                         {-1, KVCtl::Static, "Name:", 14, 36, 32, 8, SS_LEFT},
                         {CRenameChannelDlg::IDC_NAME, KVCtl::Edit, "", 50, 33, 122, 13, kEdit},
                         {-1, KVCtl::Static, "Units:", 14, 54, 32, 8, SS_LEFT},
                         {CRenameChannelDlg::IDC_UNITS, KVCtl::Edit, "", 50, 51, 122, 13, kEdit},
                         {-1, KVCtl::Static, "#7018", 7, 82, 20, 20, SS_ICON},
                         {IDOK, KVCtl::PushButton, "&Apply", 72, 85, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                         {IDCANCEL, KVCtl::PushButton, "&Exit", 130, 85, 50, 14, WS_TABSTOP},
                     }});

// The order of the radio lines gives the buttons their numbers: Before 0 and After 1, then Single
// Float 0 up to Characters 4. The type table in OnInsertChannel and the tests against 4 depend on
// that order, so a new type must be added in step with them. WS_GROUP on the length box closes the
// data type group.
const KVDialogResource insertChannel(KVDialogTemplate{
    CInsertChannelDlg::IDD,
    "Insert Channel",
    165,
    195,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | WS_SYSMENU,
    {
        {-1, KVCtl::GroupBox, "Insert", 7, 4, 151, 36},
        {CInsertChannelDlg::IDC_BEFORE, KVCtl::RadioButton, "Before Selected", 14, 16, 70, 10, kRadio | WS_GROUP},
        {CInsertChannelDlg::IDC_AFTER, KVCtl::RadioButton, "After Selected", 14, 27, 70, 10, kRadio},
        {-1, KVCtl::GroupBox, "Data Type", 7, 44, 151, 76},
        {CInsertChannelDlg::IDC_FLOAT, KVCtl::RadioButton, "Single Float", 14, 56, 70, 10, kRadio | WS_GROUP},
        {CInsertChannelDlg::IDC_DOUBLE, KVCtl::RadioButton, "Double Float", 14, 68, 70, 10, kRadio},
        {CInsertChannelDlg::IDC_SHORT, KVCtl::RadioButton, "Short Integer", 14, 80, 70, 10, kRadio},
        {CInsertChannelDlg::IDC_LONG, KVCtl::RadioButton, "Long Integer", 14, 92, 70, 10, kRadio},
        {CInsertChannelDlg::IDC_CHARACTERS, KVCtl::RadioButton, "Characters", 14, 104, 60, 10, kRadio},
        {-1, KVCtl::Static, "String Length", 80, 105, 46, 8, SS_LEFT},
        {CInsertChannelDlg::IDC_LENGTH, KVCtl::Edit, "", 128, 102, 24, 13, kEdit | WS_GROUP},
        {-1, KVCtl::Static, "Channel Name:", 7, 128, 60, 8, SS_LEFT},
        {CInsertChannelDlg::IDC_NAME, KVCtl::Edit, "", 7, 138, 151, 13, kEdit},
        {-1, KVCtl::Static, "Channel Units:", 7, 154, 60, 8, SS_LEFT},
        {CInsertChannelDlg::IDC_UNITS, KVCtl::Edit, "", 7, 164, 151, 13, kEdit},
        {IDOK, KVCtl::PushButton, "&Insert", 50, 180, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "&Exit", 108, 180, 50, 14, WS_TABSTOP},
    }});

// A name and units the survey file can hold (the message is shown otherwise).
bool storable(const std::string& name, const std::string& units)
{
    // A rejected name ends the test, so the units are not looked at then.
    return CKVFileUtil::CheckHeaderText(name) && CKVFileUtil::CheckHeaderText(units);
}

void push(CFileSession& s, KVUndoInfo record)
{
    // The index is advanced first, so the record is handed over with the new index already in
    // place.
    s.SetUndoInfoIndex(s.GetUndoInfoIndex() + 1);
    s.SetUndoInfoData(std::move(record));
}

}  // namespace

// ------------------------------------------------------------------------------------------------ Rename Channel

CRenameChannelDlg::CRenameChannelDlg(CWnd* parent) : CDialog(IDD, parent)
{
    // Done in the constructor, so it precedes the DoModal call that builds the dialog and its icon
    // control from the template.
    KVRegisterSpreadSheetPictures();
}

BOOL CRenameChannelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

// The same lines serve both directions: members fill the boxes when the dialog opens, and
// UpdateData(TRUE) reads them back. The channel box is read-only, so the user cannot type another
// value into m_channel.
void CRenameChannelDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_CHANNEL, m_channel);
    DDX_Text(dx, IDC_NAME, m_name);
    DDX_Text(dx, IDC_UNITS, m_units);
}

// The dialog closes only after the exchange and the text check succeed. On a failure it stays open
// with what was typed, and the caller's DoModal does not return yet.
void CRenameChannelDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (!storable(m_name, m_units)) return;
    EndDialog(IDOK);
}

// ------------------------------------------------------------------------------------------------ Insert Channel

BEGIN_MESSAGE_MAP(CInsertChannelDlg, CDialog)
ON_BN_CLICKED(IDC_FLOAT, &CInsertChannelDlg::OnDataTypeClicked)
ON_BN_CLICKED(IDC_DOUBLE, &CInsertChannelDlg::OnDataTypeClicked)
ON_BN_CLICKED(IDC_SHORT, &CInsertChannelDlg::OnDataTypeClicked)
ON_BN_CLICKED(IDC_LONG, &CInsertChannelDlg::OnDataTypeClicked)
ON_BN_CLICKED(IDC_CHARACTERS, &CInsertChannelDlg::OnDataTypeClicked)
END_MESSAGE_MAP()

CInsertChannelDlg::CInsertChannelDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CInsertChannelDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The radio members are zero-based places within their group, not control ids, so m_position 1
    // means After Selected.
    DDX_Radio(dx, IDC_BEFORE, m_position);
    DDX_Radio(dx, IDC_FLOAT, m_dataTypeChoice);
    DDX_Text(dx, IDC_NAME, m_name);
    DDX_Text(dx, IDC_UNITS, m_units);
    DDX_Text(dx, IDC_LENGTH, m_stringLength);
}

BOOL CInsertChannelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The base call has already set the radios from the members, so the handler can read the
    // initial choice. Without this call the length and units boxes would not match that choice
    // until the first click.
    OnDataTypeClicked();
    return TRUE;
}

void CInsertChannelDlg::OnDataTypeClicked()
{
    // Only the radios are read: the typed texts stay in their boxes until Insert.
    CDataExchange dx(this, TRUE);
    DDX_Radio(&dx, IDC_FLOAT, m_dataTypeChoice);
    // Characters is the fifth button, hence 4. It needs a string length and takes no units, so the
    // two boxes are enabled in opposition.
    const bool characters = m_dataTypeChoice == 4;
    if (CWnd* length = GetDlgItem(IDC_LENGTH)) length->EnableWindow(characters);
    if (CWnd* units = GetDlgItem(IDC_UNITS)) units->EnableWindow(!characters);
}

// The checks run from the exchange to the storable texts, and the first that fails leaves the
// dialog open for correction. OnInsertChannel can therefore count on a name that is not empty and,
// for Characters, a length of at least 1.
void CInsertChannelDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (m_name.empty()) {
        AfxMessageBox("Please, set the Channel Name");
        return;
    }
    if (m_dataTypeChoice == 4 && m_stringLength < 1) {
        AfxMessageBox("Please, set the String Length");
        return;
    }
    // For Characters the units box is disabled, so text left in it is kept out of the check.
    if (!storable(m_name, m_dataTypeChoice == 4 ? std::string() : m_units)) return;
    EndDialog(IDOK);
}

// ------------------------------------------------------------------------------------------------ the commands

void CKVSpreadSheetView::OnRenameChannel()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    // The document's current index counts channels from 0, while grid columns count them from 1.
    // An index of -1 gives column 0 and ends the command.
    const int column = doc->GetCurrentColumnIndex() + 1;
    if (column < 1) return;
    CRenameChannelDlg dlg;
    dlg.m_channel = GetCellText(0, column);
    dlg.m_name = doc->GetColumnName(column);
    dlg.m_units = doc->GetColumnUnits(column);
    // The record is filled before the dialog runs, because DoModal overwrites dlg.m_name and
    // dlg.m_units. Renaming "A" to "B" thus records "A".
    KVUndoInfo record;
    record.undoType = UNDO_RENAME_CHANNEL;
    record.selChan = column;
    // Matches the two strings stored next, the name and the units.
    record.totalChanRow = 2;
    record.chanRowData = {dlg.m_name, dlg.m_units};
    // Leaving by Exit drops the record, so the undo index does not move.
    if (dlg.DoModal() != IDOK) return;
    doc->SetChannelFullName(column, dlg.m_name, dlg.m_units);
    push(*doc->GetSession(), std::move(record));
}

void CKVSpreadSheetView::OnInsertChannel()
{
    CKVSpreadSheetDoc* doc = WritableDocument();
    if (!doc) return;
    const int position = doc->GetCurrentColumnIndex();
    if (position < 0) return;
    CInsertChannelDlg dlg;
    // The view's remembered choices preset the dialog; the name and units are not carried over.
    dlg.m_position = m_insertPlace;
    dlg.m_dataTypeChoice = m_insertType;
    dlg.m_stringLength = m_insertLength;
    if (dlg.DoModal() != IDOK) return;
    // With the third channel current, position is 2: Before gives column 3, which is that
    // channel's own place, and After gives column 4.
    const int column = position + 1 + (dlg.m_position == 1 ? 1 : 0);
    // Remembered once the dialog is accepted, even if the insert below then fails.
    m_insertPlace = dlg.m_position;
    m_insertType = dlg.m_dataTypeChoice;
    m_insertLength = dlg.m_stringLength;
    // Indexed by the radio number, so its order must follow the Data Type group of the template.
    static const DataType types[] = {DT_FLOAT, DT_DOUBLE, DT_SHORT, DT_LONG, DT_TEXT};
    // Taken before the insert, as an unchanged count afterwards is how a failure is recognized.
    const int channels = doc->GetChannelNumber();
    if (dlg.m_dataTypeChoice == 4)
        doc->InsertCharColumn(column, dlg.m_name, dlg.m_units, dlg.m_stringLength);
    else
        doc->InsertColumn(column, types[dlg.m_dataTypeChoice], dlg.m_name, dlg.m_units);
    // The core reports a failed insert itself; nothing is recorded then.
    if (doc->GetChannelNumber() == channels) return;
    RefreshToolDialogs();
    // An open delete dialog is told of the new column after the refresh, so the message finds the
    // updated channel list.
    if (m_channelDeleteDialog && m_channelDeleteDialog->GetSafeHwnd())
        m_channelDeleteDialog->SendMessage(UM_SELECT_CHANNEL_ROW, static_cast<WPARAM>(column), 1);
    // The new channel becomes current before the views redraw.
    doc->SetCurrentColumn(column);
    doc->UpdateAllViews(nullptr);
    KVUndoInfo record;
    record.undoType = UNDO_INSERT_CHANNEL;
    record.selChan = column;
    record.profile = doc->GetCurrentProfile();
    push(*doc->GetSession(), std::move(record));
}
