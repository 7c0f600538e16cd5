/*
 * Asks where and how many records to insert and then has the user confirm. OnInitDialog sets the
 * defaults from m_session, which must be set before, and OnOK reads the controls back and puts the
 * question. The caller has to read m_confirmed as well as the dialog's result.
 */
#include "InsertRecordsDlg.h"

#include "kv/core/FileSession.h"
#include "kv/prompt.h"

namespace {
const KVDialogResource insertRecords(KVDialogTemplate{
    CInsertRecordsDlg::IDD,
    "Insert data record(s)",
    173,
    189,
    "MS Sans Serif",
    8,
    DS_MODALFRAME,
    {
        {IDOK, KVCtl::PushButton, "OK", 60, 168, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Cancel", 116, 168, 50, 14, WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Profile Information", 7, 7, 159, 42},
        {IDC_IR_ALL_LINES, KVCtl::RadioButton, "All Lines", 16, 20, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_IR_CURRENT_LINE, KVCtl::RadioButton, "Current Line", 16, 33, 60, 10, BS_AUTORADIOBUTTON},
        {-1, KVCtl::GroupBox, "Row Information", 7, 54, 159, 70, WS_GROUP},
        {-1, KVCtl::Static, "Current Location : ", 16, 68, 62, 8, SS_LEFT},
        {IDC_IR_LOCATION, KVCtl::Edit, "", 82, 66, 60, 12, ES_READONLY | WS_BORDER},
        {IDC_IR_BEFORE, KVCtl::RadioButton, "Insert before the location", 16, 88, 110, 10,
         BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_IR_AFTER, KVCtl::RadioButton, "Insert after the location", 16, 103, 110, 10, BS_AUTORADIOBUTTON},
        {-1, KVCtl::GroupBox, "Insert record(s)", 7, 129, 159, 32, WS_GROUP},
        {-1, KVCtl::Static, "Number of record(s)", 16, 143, 70, 8, SS_LEFT},
        {IDC_IR_COUNT, KVCtl::Edit, "", 90, 141, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    }});
}  // namespace

CInsertRecordsDlg::CInsertRecordsDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CInsertRecordsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Each radio exchange names the first button of its group and yields the position in it, so
    // the WS_GROUP flags and the order in the table decide the values 0 and 1.
    DDX_Radio(dx, IDC_IR_ALL_LINES, m_lines);
    DDX_Radio(dx, IDC_IR_BEFORE, m_position);
    DDX_Text(dx, IDC_IR_COUNT, m_count);
    DDV_MinMaxInt(dx, m_count, 1, 10000);
    DDX_Text(dx, IDC_IR_LOCATION, m_location);
}

BOOL CInsertRecordsDlg::OnInitDialog()
{
    m_lines = 1;
    m_position = 1;
    m_count = 1;
    m_confirmed = FALSE;
    // The session counts locations from 0: location 41 is shown as 42.
    m_location = static_cast<int>(m_session->currentLocation) + 1;
    // The base call comes last because it copies the members set above into the controls.
    return CDialog::OnInitDialog();
}

void CInsertRecordsDlg::OnOK()
{
    // A count outside 1 to 10000 fails here, so the dialog stays open and no question is asked.
    if (!UpdateData(TRUE)) return;
    m_confirmed = AfxMessageBox("The file will be saved and KVSpreadSheet will be reload.\n"
                                "Do you want to insert data record(s) to the file (Yes/No)?\n",
                                MB_YESNO | MB_ICONQUESTION) == IDYES;
    EndDialog(IDOK);
}
