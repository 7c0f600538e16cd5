/*
 * Asks for the width of a running mean, median or Gaussian filter and, for the Gaussian, its
 * deviation. m_kind, set by the caller, decides whether the deviation can be edited, follows the
 * width and is checked. The width reaches the caller as m_halfWidth, which OnInitDialog and
 * OnWidthChange set from the list position, since DoDataExchange only attaches the list.
 */
#include "DigitalFilterDlg.h"

#include "FilterToolIds.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr double kThird = 0.3333333333333333;

const KVDialogResource
    digitalDialog({IDD_DIGITAL_FILTER,
                   "1D digitial filter settings",
                   200,
                   100,
                   "MS Sans Serif",
                   8,
                   DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
                   {
                       {-1, KVCtl::Static, "Filter type: ", 7, 9, 50, 8},
                       {IDC_DF_TYPE, KVCtl::Static, "", 60, 9, 130, 8},
                       {-1, KVCtl::Static, "Width ", 7, 28, 50, 8},
                       {IDC_DF_WIDTH, KVCtl::ComboBox, "", 60, 26, 50, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
                       {-1, KVCtl::Static, "Deviation ", 7, 48, 50, 8},
                       {IDC_DF_DEVIATION, KVCtl::Edit, "", 60, 46, 80, 12, ES_AUTOHSCROLL | WS_TABSTOP},
                       {IDOK, KVCtl::PushButton, "OK", 40, 76, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                       {IDCANCEL, KVCtl::PushButton, "Cancel", 105, 76, 50, 14, WS_TABSTOP},
                   }});

}  // namespace

BEGIN_MESSAGE_MAP(CDigitalFilterDlg, CDialog)
ON_CBN_SELCHANGE(IDC_DF_WIDTH, &CDigitalFilterDlg::OnWidthChange)
END_MESSAGE_MAP()

CDigitalFilterDlg::CDigitalFilterDlg(CWnd* parent) : CDialog(IDD_DIGITAL_FILTER, parent)
{
}

void CDigitalFilterDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DF_WIDTH, m_width);
    DDX_Control(dx, IDC_DF_DEVIATION, m_deviationEdit);
    DDX_Text(dx, IDC_DF_DEVIATION, m_deviation);
    DDX_Text(dx, IDC_DF_TYPE, m_type);
}

BOOL CDigitalFilterDlg::OnInitDialog()
{
    if (m_kind == 2) m_deviation = kThird;
    CDialog::OnInitDialog();
    for (const char* w : {"3", "5", "7", "9"}) m_width.AddString(w);
    // Entry 1 is width 5. SetCurSel sends no change message, so OnWidthChange does not run and
    // m_halfWidth is set by hand to match.
    m_width.SetCurSel(1);
    m_halfWidth = 2;
    m_deviationEdit.EnableWindow(m_kind == 2);
    return TRUE;
}

void CDigitalFilterDlg::OnWidthChange()
{
    const int index = m_width.GetCurSel();
    if (index < 0) return;
    // The width is 2 * m_halfWidth + 1: entry 3 is width 9 with half width 4, and the Gaussian
    // deviation becomes 3 * kThird = 1, replacing whatever was typed.
    m_halfWidth = index + 1;
    if (m_kind == 2) {
        m_deviation = index * kThird;
        UpdateData(FALSE);
    }
}

void CDigitalFilterDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // The deviation field is disabled for mean and median, so only the Gaussian's value is
    // checked.
    if (m_kind == 2) {
        if (m_deviation < 0) {
            AfxMessageBox("Deviation value for Gaussian filter can't be negative.");
            return;
        }
        // A deviation of 0 (or no number) would leave the data as they are while the run reports success.
        if (!(m_deviation > 0)) {
            AfxMessageBox("Deviation value for Gaussian filter must be greater than 0.");
            return;
        }
    }
    EndDialog(IDOK);
}
