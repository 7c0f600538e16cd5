/*
 * Runs the dialog that collects what breaking a survey into lines needs: a new file name, a
 * channel and a sort flag. OnInitDialog fills the channel list from m_session, which must be set
 * by then, and keeps a file index for each row in m_channelIndexes. OnOK checks the name, turns
 * the row back into a file index in m_channel and only then ends the dialog; the splitting itself
 * is left to the caller.
 */
#include "BreakLinesDlg.h"

#include "NewSurveyFile.h"
#include "kv/core/FileSession.h"
#include "kv/core/UAC.h"
#include "kv/prompt.h"

namespace {
const KVDialogResource breakLines(KVDialogTemplate{
    CBreakLinesDlg::IDD,
    "Break Lines",
    285,
    119,
    "MS Sans Serif",
    8,
    DS_MODALFRAME,
    {
        {IDOK, KVCtl::PushButton, "OK", 172, 98, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Cancel", 228, 98, 50, 14, WS_TABSTOP},
        {-1, KVCtl::GroupBox, "New KVT File", 7, 7, 271, 36},
        {IDC_BL_FILE, KVCtl::Edit, "", 14, 21, 200, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_BL_BROWSE, KVCtl::PushButton, "Browser", 221, 21, 50, 14, WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Channel for breaking lines", 7, 48, 271, 42},
        {IDC_BL_CHANNEL, KVCtl::ComboBox, "", 14, 64, 120, 50,
         CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
        {IDC_BL_SORT, KVCtl::CheckBox, "Sort the selected break", 145, 66, 126, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    }});
}  // namespace

BEGIN_MESSAGE_MAP(CBreakLinesDlg, CDialog)
ON_BN_CLICKED(IDC_BL_BROWSE, &CBreakLinesDlg::OnBrowse)
ON_BN_CLICKED(IDC_BL_SORT, &CBreakLinesDlg::OnSortClicked)
END_MESSAGE_MAP()

CBreakLinesDlg::CBreakLinesDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CBreakLinesDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BL_CHANNEL, m_channelList);
    DDX_Text(dx, IDC_BL_FILE, m_newFile);
    DDX_Check(dx, IDC_BL_SORT, m_sort);
}

BOOL CBreakLinesDlg::OnInitDialog()
{
    // The base call comes first because its data exchange attaches m_channelList to the combo box.
    CDialog::OnInitDialog();
    m_channelList.ResetContent();
    m_channelIndexes.clear();
    int current = -1;
    // p is a position among the session's channels and f the index in the file: the delete mark is
    // asked by p, type and name by f. If file channels 0 to 3 are listed and 1 is text,
    // m_channelIndexes becomes 0, 2, 3, so row 1 stands for file channel 2.
    for (int p = 0; p < m_session->GetChannelNumber(); ++p) {
        const int f = m_session->GetFileChanIndex(p);
        if (f < 0 || m_session->IsChannelMarkedToDelete(p) || m_session->GetColumnDataType(f) == DT_TEXT) continue;
        const int item = m_channelList.AddString(m_session->GetChannelName(f));
        m_channelList.SetItemData(item, static_cast<DWORD_PTR>(f));
        m_channelIndexes.push_back(f);
        if (f == m_session->currentChannel) current = item;
    }
    if (m_channelList.GetCount() > 0) m_channelList.SetCurSel(current >= 0 ? current : 0);
    return TRUE;
}

void CBreakLinesDlg::OnSortClicked()
{
    if (IsDlgButtonChecked(IDC_BL_SORT) == BST_CHECKED)
        AfxMessageBox("Warning : current data order will be changed !", MB_OK | MB_ICONWARNING);
}

void CBreakLinesDlg::OnBrowse()
{
    std::string path, extension;
    if (CUAC::BrowseFileToSaveGetExt(kNewSurveyBrowseFlags, kNewSurveyFilter, path, m_session->GetFileName(),
                                     extension))
        m_newFile = KVChosenSurveyName(path);
    else
        m_newFile.clear();
    // Only the edit box is written; a full UpdateData(FALSE) would also reset the sort tick to the
    // older value in m_sort.
    SetDlgItemText(IDC_BL_FILE, m_newFile);
}

void CBreakLinesDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (!KVAcceptNewSurveyName(m_newFile, m_session->GetFileName(), m_session->fileAccess.GetKVFileName())) return;
    // The channel whose name the box shows: the selected item, or the first item of the typed name.
    const std::string text = m_channelList.GetWindowText();
    int item = m_channelList.GetCurSel();
    // The box can be typed in, so a selection counts only while its text still equals what is
    // shown. A typed name must match a row exactly.
    if (item < 0 || m_channelList.GetLBText(item) != text) {
        item = -1;
        for (int i = 0; i < m_channelList.GetCount() && item < 0; ++i)
            if (m_channelList.GetLBText(i) == text) item = i;
    }
    if (item < 0 || item >= static_cast<int>(m_channelIndexes.size())) {
        AfxMessageBox("Please select a channel for breaking lines.");
        return;
    }
    m_channel = m_channelIndexes[static_cast<std::size_t>(item)];
    EndDialog(IDOK);
}
