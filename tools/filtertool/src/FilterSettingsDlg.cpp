/*
 * Lets the user set a cut-off, as a period or as a frequency, and a filter order. The caller sets
 * m_minPeriod and m_highPass before the dialog opens, and OnInitDialog derives the starting values
 * from them. While it is open, leaving one cut-off box recomputes the other as its reciprocal,
 * with UpdateData moving values between boxes and members. OnOK checks the order and the frequency
 * and closes the dialog only when both are acceptable.
 */
#include "FilterSettingsDlg.h"

#include "FilterToolIds.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// Read-only boxes have no WS_TABSTOP, so the Tab key passes over them.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP, kReadOnly = ES_AUTOHSCROLL | ES_READONLY;

const KVDialogResource
    settingsDialog({IDD_FILTER_SETTINGS,
                    "Filter Settings",
                    250,
                    132,
                    "MS Sans Serif",
                    8,
                    DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
                    {
                        {IDC_FS_TITLE, KVCtl::Static, "", 7, 7, 236, 10},
                        {-1, KVCtl::Static, "Cut off Time period (wave length) ", 7, 24, 130, 8},
                        {IDC_FS_PERIOD, KVCtl::Edit, "", 140, 22, 100, 12, kEdit},
                        {-1, KVCtl::Static, "Cut off Frequency (wave number)", 7, 40, 130, 8},
                        {IDC_FS_FREQUENCY, KVCtl::Edit, "", 140, 38, 100, 12, kEdit},
                        {-1, KVCtl::Static, "Min Time period (wave length) ", 7, 56, 130, 8},
                        {IDC_FS_MIN_PERIOD, KVCtl::Edit, "", 140, 54, 100, 12, kReadOnly},
                        {-1, KVCtl::Static, "Nyquist Frequency (wave number) ", 7, 72, 130, 8},
                        {IDC_FS_NYQUIST, KVCtl::Edit, "", 140, 70, 100, 12, kReadOnly},
                        {-1, KVCtl::Static, "Order ", 7, 88, 130, 8},
                        {IDC_FS_ORDER, KVCtl::Edit, "", 140, 86, 40, 12, kEdit},
                        {IDOK, KVCtl::PushButton, "OK", 70, 110, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                        {IDCANCEL, KVCtl::PushButton, "Cancel", 130, 110, 50, 14, WS_TABSTOP},
                    }});

}  // namespace

BEGIN_MESSAGE_MAP(CFilterSettingsDlg, CDialog)
ON_EN_KILLFOCUS(IDC_FS_PERIOD, &CFilterSettingsDlg::OnPeriodLeft)
ON_EN_KILLFOCUS(IDC_FS_FREQUENCY, &CFilterSettingsDlg::OnFrequencyLeft)
END_MESSAGE_MAP()

CFilterSettingsDlg::CFilterSettingsDlg(CWnd* parent) : CDialog(IDD_FILTER_SETTINGS, parent)
{
}

// Runs in both directions: UpdateData(TRUE) reads the boxes into the members, UpdateData(FALSE)
// writes them back.
void CFilterSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_FS_TITLE, m_title);
    DDX_Text(dx, IDC_FS_PERIOD, m_cutOffPeriod);
    DDX_Text(dx, IDC_FS_FREQUENCY, m_cutOffFrequency);
    DDX_Text(dx, IDC_FS_MIN_PERIOD, m_minPeriod);
    DDX_Text(dx, IDC_FS_NYQUIST, m_nyquist);
    DDX_Text(dx, IDC_FS_ORDER, m_order);
}

BOOL CFilterSettingsDlg::OnInitDialog()
{
    m_title = m_highPass ? "High Frequency (wave number) pass filter" : "Low Frequency (wave number) pass filter";
    // m_minPeriod must not be zero here. An interval of 0.5 gives a Nyquist frequency of 1, a
    // cut-off frequency of 0.5 and a cut-off period of 2.
    m_nyquist = 1.0 / (2.0 * m_minPeriod);
    m_cutOffFrequency = m_nyquist * 0.5;
    m_cutOffPeriod = 1.0 / m_cutOffFrequency;
    // The base call fills the boxes from the members, so the values above have to be ready before
    // it.
    CDialog::OnInitDialog();
    return TRUE;
}

void CFilterSettingsDlg::OnPeriodLeft()
{
    // When a box does not hold a valid number the exchange fails, and the handler stops without
    // overwriting what was typed.
    if (!UpdateData(TRUE)) return;
    // A period of 4 gives a frequency of 0.25. A period of zero or less leaves the frequency as it
    // was.
    if (m_cutOffPeriod > 0)
        m_cutOffFrequency = 1.0 / m_cutOffPeriod;
    else
        AfxMessageBox("Cut-off wave length has to be greater than 0.");
    UpdateData(FALSE);
}

void CFilterSettingsDlg::OnFrequencyLeft()
{
    if (!UpdateData(TRUE)) return;
    if (m_cutOffFrequency > 0)
        m_cutOffPeriod = 1.0 / m_cutOffFrequency;
    else
        AfxMessageBox("Cut-off wavenumber has to be greater than 0.");
    UpdateData(FALSE);
}

void CFilterSettingsDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (m_order < 1) {
        AfxMessageBox("Order has to be greater than 0.");
        return;
    }
    // Written as negations so that a value that is no number (NaN) is refused as well.
    if (!(m_cutOffFrequency > 0)) {
        AfxMessageBox("Cut-off frequency(wave number) has to be greater than 0.");
        return;
    }
    // A cut-off equal to the Nyquist frequency is accepted.
    if (!(m_cutOffFrequency <= m_nyquist)) {
        AfxMessageBox("Cut-off frequency(wave number) can't be greater than Nyquist frequency");
        return;
    }
    // The members already hold the values of the boxes from the UpdateData call above, so the
    // dialog can close without another exchange.
    EndDialog(IDOK);
}
