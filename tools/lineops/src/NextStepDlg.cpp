/*
 * Lays out a four-way radio choice shown after a merge and exchanges the selected button with
 * m_choice, which the caller reads once the dialog closes.
 */
#include "NextStepDlg.h"

namespace {
// The radio buttons must stay in the order of the Choice enum. WS_GROUP on the first one opens the
// group and WS_GROUP on the Continue button ends it.
const KVDialogResource
    nextStepDialog({IDD_NEXT_STEP,
                    "Next Step",
                    190,
                    118,
                    "MS Sans Serif",
                    8,
                    WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                    {
                        {-1, KVCtl::Static, "Merging Process is Completed", 10, 7, 170, 10},
                        {-1, KVCtl::Static, "Would you like to:", 10, 21, 170, 10},
                        {IDC_NEXT_ANOTHER, KVCtl::RadioButton, "Start Another Merging Process", 18, 35, 165, 10,
                         BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
                        {IDC_NEXT_READ_ONLY, KVCtl::RadioButton, "Open the Result File in Read-Only mode", 18, 49, 165,
                         10, BS_AUTORADIOBUTTON},
                        {IDC_NEXT_READ_WRITE, KVCtl::RadioButton, "Open the Result File in Read/Write mode", 18, 63,
                         165, 10, BS_AUTORADIOBUTTON},
                        {IDC_NEXT_EXIT, KVCtl::RadioButton, "Exit", 18, 77, 165, 10, BS_AUTORADIOBUTTON},
                        {IDOK, KVCtl::PushButton, "Continue", 70, 97, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
                    }});
}  // namespace

CNextStepDlg::CNextStepDlg(CWnd* parent) : CDialog(IDD_NEXT_STEP, parent)
{
}

void CNextStepDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The value is the position within the group, not a control ID: the third button,
    // "Read/Write", gives 2, which is OpenReadWrite.
    DDX_Radio(dx, IDC_NEXT_ANOTHER, m_choice);
}
