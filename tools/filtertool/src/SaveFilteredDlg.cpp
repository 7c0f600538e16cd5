/*
 * Lays out a modal dialog and runs it from opening to OK. The caller fills the public members
 * beforehand; opening copies them into the controls, and OK copies them back, checks them and
 * closes the dialog only if they pass. A refused entry leaves the dialog open with what was typed.
 * The chosen mode decides which controls can be used and which checks apply.
 */
#include "SaveFilteredDlg.h"

#include "FilterToolIds.h"
#include "kv/prompt.h"
#include "kv/tools/ToolChannels.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// The two radio buttons stand next to each other, and WS_GROUP on the label after them ends their
// group. DDX_Radio counts positions within that group, so a control put between them or a changed
// order would alter what m_mode means.
const KVDialogResource saveDialog(
    {IDD_SAVE_FILTERED,
     "Save filtered data",
     250,
     160,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {IDC_SF_NEW, KVCtl::RadioButton, "Save in a new channel", 7, 7, 110, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_SF_REPLACE, KVCtl::RadioButton, "Replace the selected channel", 7, 58, 130, 10, BS_AUTORADIOBUTTON},
         {-1, KVCtl::Static, "Channel Name: ", 17, 24, 55, 8, WS_GROUP},
         {IDC_SF_NAME, KVCtl::Edit, "", 75, 22, 100, 12, ES_AUTOHSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Data Unit: ", 17, 40, 55, 8},
         {IDC_SF_UNITS, KVCtl::Edit, "", 75, 38, 100, 12, ES_AUTOHSCROLL | WS_TABSTOP},
         {IDC_SF_CHANNELS, KVCtl::ListBox, "", 17, 72, 158, 80, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "OK", 190, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 190, 25, 50, 14, WS_TABSTOP},
     }});

// True for "m,s" or text holding a line break; empty text passes, so units may be left blank.
bool hasBreak(const std::string& s)
{
    return s.find_first_of(",\r\n") != std::string::npos;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSaveFilteredDlg, CDialog)
ON_BN_CLICKED(IDC_SF_NEW, &CSaveFilteredDlg::OnNewChannel)
ON_BN_CLICKED(IDC_SF_REPLACE, &CSaveFilteredDlg::OnReplaceChannel)
END_MESSAGE_MAP()

CSaveFilteredDlg::CSaveFilteredDlg(CWnd* parent) : CDialog(IDD_SAVE_FILTERED, parent)
{
}

void CSaveFilteredDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SF_UNITS, m_unitsEdit);
    DDX_Control(dx, IDC_SF_NAME, m_nameEdit);
    DDX_Control(dx, IDC_SF_CHANNELS, m_channels);
    DDX_Text(dx, IDC_SF_NAME, m_name);
    DDX_Text(dx, IDC_SF_UNITS, m_units);
    DDX_Radio(dx, IDC_SF_NEW, m_mode);
}

BOOL CSaveFilteredDlg::OnInitDialog()
{
    // The default name must be set before the base call, which moves the members into the
    // controls.
    if (m_mode != 1 && m_name.empty()) m_name = "Filtered_Data";
    CDialog::OnInitDialog();
    // Starts at 1 to skip the empty first entry, so list position k - 1 is the file channel index.
    // The list box has no LBS_SORT style; sorting would break this match.
    for (std::size_t k = 1; k < m_channelNames.size(); ++k) m_channels.AddString(m_channelNames[k]);
    if (m_selection >= 0) m_channels.SetCurSel(m_selection);
    enableFor(m_mode);
    return TRUE;
}

void CSaveFilteredDlg::enableFor(int mode)
{
    // Any mode other than 1, including -1, leaves the edits writable and the list disabled.
    m_nameEdit.SetReadOnly(mode == 1 ? TRUE : FALSE);
    m_unitsEdit.SetReadOnly(mode == 1 ? TRUE : FALSE);
    m_channels.EnableWindow(mode == 1 ? TRUE : FALSE);
}

void CSaveFilteredDlg::OnNewChannel()
{
    // The mode is passed as a number because m_mode keeps its old value until OnOK reads the
    // controls.
    enableFor(0);
}

void CSaveFilteredDlg::OnReplaceChannel()
{
    enableFor(1);
}

void CSaveFilteredDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (m_mode == 0) {
        if (m_name.empty()) {
            AfxMessageBox("Please enter channel name.");
            return;
        }
        if (kvtools::RefuseName(m_name)) return;
        if (hasBreak(m_units)) {
            AfxMessageBox("\"" + m_units +
                          "\" cannot be used as the data unit: units may not contain a comma or a line break.");
            return;
        }
    }
    // Read in both modes, so a selection can remain when a new channel is chosen; m_mode tells
    // which result counts.
    m_selection = m_channels.GetCurSel();
    if (m_mode == 1 && m_selection < 0) {
        AfxMessageBox("Please select an existing channel.");
        return;
    }
    EndDialog(IDOK);
}
