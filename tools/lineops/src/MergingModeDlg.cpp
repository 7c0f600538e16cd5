/*
 * Asks whether two files are to be joined or one file's channels updated, and leaves the answer in
 * m_mode for the caller to read after Continue.
 */
#include "MergingModeDlg.h"

namespace {
const KVDialogResource mergingModeDialog(
    {IDD_MERGING_MODE,
     "Merging Mode",
     160,
     78,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {-1, KVCtl::GroupBox, "Select Merging Mode", 7, 5, 146, 44},
         {IDC_MODE_UNION, KVCtl::RadioButton, "Union of Files", 16, 17, 120, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_MODE_UPDATE, KVCtl::RadioButton, "Update File Channels ", 16, 31, 120, 10, BS_AUTORADIOBUTTON},
         {IDOK, KVCtl::PushButton, "Continue", 22, 57, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 88, 57, 50, 14, WS_TABSTOP},
     }});
}  // namespace

CMergingModeDlg::CMergingModeDlg(CWnd* parent) : CDialog(IDD_MERGING_MODE, parent)
{
}

void CMergingModeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The radio buttons of the group count from 0 in template order, so union must stay listed
    // before update.
    DDX_Radio(dx, IDC_MODE_UNION, m_mode);
}
