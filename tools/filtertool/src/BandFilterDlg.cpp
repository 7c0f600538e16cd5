/*
 * Lets the user set the band and the order of a Butterworth band pass or band remove filter. The
 * caller fills m_bandPass and m_interval before DoModal; OnInitDialog derives the limits and a
 * starting band from them, DoDataExchange moves them to and from the controls, and OnOK closes
 * with IDOK only once each check has passed. After IDOK the caller reads m_start, m_end and
 * m_order, with the two ends as they were typed.
 */
#include "BandFilterDlg.h"

#include "FilterToolIds.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP, kReadOnly = ES_AUTOHSCROLL | ES_READONLY;

// Nothing uses this object by name: the constructor hands CDialog only the id IDD_BAND_FILTER, so
// the two ids must stay equal.
const KVDialogResource bandDialog({IDD_BAND_FILTER,
                                   "Butterworth band pass/stop filter parameter settings",
                                   250,
                                   132,
                                   "MS Sans Serif",
                                   8,
                                   DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
                                   {
                                       {IDC_BF_TITLE, KVCtl::Static, "", 7, 7, 236, 10},
                                       {-1, KVCtl::Static, "Start frequency (wave number) ", 7, 24, 130, 8},
                                       {IDC_BF_START, KVCtl::Edit, "", 140, 22, 100, 12, kEdit},
                                       {-1, KVCtl::Static, "End frequency (wave number) ", 7, 40, 130, 8},
                                       {IDC_BF_END, KVCtl::Edit, "", 140, 38, 100, 12, kEdit},
                                       {-1, KVCtl::Static, "Min time period (wave length) ", 7, 56, 130, 8},
                                       {IDC_BF_MIN_PERIOD, KVCtl::Edit, "", 140, 54, 100, 12, kReadOnly},
                                       {-1, KVCtl::Static, "Nyquist frequency (wave number) ", 7, 72, 130, 8},
                                       {IDC_BF_NYQUIST, KVCtl::Edit, "", 140, 70, 100, 12, kReadOnly},
                                       {-1, KVCtl::Static, "Order ", 7, 88, 130, 8},
                                       {IDC_BF_ORDER, KVCtl::Edit, "", 140, 86, 40, 12, kEdit},
                                       {IDOK, KVCtl::PushButton, "OK", 70, 110, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                                       {IDCANCEL, KVCtl::PushButton, "Cancel", 130, 110, 50, 14, WS_TABSTOP},
                                   }});

}  // namespace

BEGIN_MESSAGE_MAP(CBandFilterDlg, CDialog)
END_MESSAGE_MAP()

CBandFilterDlg::CBandFilterDlg(CWnd* parent) : CDialog(IDD_BAND_FILTER, parent)
{
}

void CBandFilterDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_BF_TITLE, m_title);
    DDX_Text(dx, IDC_BF_END, m_end);
    DDX_Text(dx, IDC_BF_MIN_PERIOD, m_minPeriod);
    DDX_Text(dx, IDC_BF_NYQUIST, m_nyquist);
    DDX_Text(dx, IDC_BF_ORDER, m_order);
    DDX_Text(dx, IDC_BF_START, m_start);
}

// The values are worked out before the base call so that its transfer to the controls shows them.
// A band the caller had set is overwritten, while m_order stays as it was.
BOOL CBandFilterDlg::OnInitDialog()
{
    m_minPeriod = m_interval;
    // An interval of 0.5 gives a Nyquist frequency of 1.0, a pass band of 0.1 to 0.9 and a removed
    // band of 0.4 to 0.6. The interval must not be 0.
    m_nyquist = 1.0 / (2.0 * m_interval);
    m_title = m_bandPass ? "Band Pass Filter" : "Band Remove Filter";
    m_start = (m_bandPass ? 0.1 : 0.4) * m_nyquist;
    m_end = (m_bandPass ? 0.9 : 0.6) * m_nyquist;
    CDialog::OnInitDialog();
    return TRUE;
}

void CBandFilterDlg::OnOK()
{
    // This also reads the Nyquist field back, so the checks below compare with the number as
    // shown, not with the one computed at the start. A field that cannot be read keeps the dialog
    // open.
    if (!UpdateData(TRUE)) return;
    // Written as negations so that a value that is no number (NaN) is refused as well.
    const char* refusal = m_order < 1               ? "Order has to be greater than 0."
                          : !(m_start > 0)          ? "Start frequency must be greater than 0."
                          : !(m_end > 0)            ? "End frequency must be greater than 0."
                          : !(m_start <= m_nyquist) ? "Start frequency can't be greater than Nyquist frequency."
                          : !(m_end <= m_nyquist)   ? "End frequency can't be greater than Nyquist frequency."
                          : m_start == m_end        ? "Start frequency and end frequency can't be the same."
                                                    : nullptr;
    if (refusal) {
        AfxMessageBox(refusal);
        return;
    }
    EndDialog(IDOK);
}
