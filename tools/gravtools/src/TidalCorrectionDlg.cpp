/*
 * Collects the date channel, the time channel and the GMT difference for the tidal correction. The
 * base page fills the output list, and FillLists adds the two lists of its own from the same
 * channels. The GMT difference lives in m_gmtDifference, which is updated both by the page's data
 * exchange and when the field loses focus.
 */
#include "TidalCorrectionDlg.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "GravCorrection.h"
#include "PageLayout.h"
#include "kv/ui/controls.h"
#include "kv/ui/msgmap.h"

namespace {

const KVDialogResource tidalPage(
    {IDD_TIDAL_CORRECTION, "", kvgrav::kPageWidth, kvgrav::kPageHeight, "MS Sans Serif", 8, kvgrav::kPageStyle,
     kvgrav::PageControls("Tidal Correction",
                          {{IDC_TD_DATE_LABEL, KVCtl::Static, "Date:", 7, 24, 60, 8},
                           {IDC_TD_DATE, KVCtl::ComboBox, "", 80, 22, 113, 80, kvgrav::kChannelCombo},
                           {IDC_TD_TIME_LABEL, KVCtl::Static, "Time:", 7, 42, 60, 8},
                           {IDC_TD_TIME, KVCtl::ComboBox, "", 80, 40, 113, 80, kvgrav::kChannelCombo},
                           {IDC_TD_GMT_LABEL, KVCtl::Static, "GMT Difference (h):", 7, 62, 70, 8},
                           {IDC_TD_GMT, KVCtl::Edit, "", 80, 60, 60, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP}},
                          IDC_TD_OUTPUT, IDC_TD_NEW_NAME, IDC_TD_OVERWRITE, IDC_TD_CREATE, "Tidal_Corr")});

}  // namespace

BEGIN_MESSAGE_MAP(CTidalCorrectionDlg, CDialog)
ON_EN_KILLFOCUS(IDC_TD_GMT, &CTidalCorrectionDlg::OnGmtKillFocus)
END_MESSAGE_MAP()

CTidalCorrectionDlg::CTidalCorrectionDlg()
    : CGravityPageDlg(IDD_TIDAL_CORRECTION, kvgrav::kTidal,
                      {IDC_TD_OUTPUT, IDC_TD_NEW_NAME, IDC_TD_OVERWRITE, IDC_TD_CREATE}, "TIDAL",
                      {IDC_PAGE_OUTPUT_GROUP, IDC_TD_DATE_LABEL, IDC_TD_TIME_LABEL, IDC_TD_DATE, IDC_TD_TIME,
                       IDC_TD_GMT_LABEL, IDC_TD_GMT, IDC_TD_OUTPUT, IDC_TD_OVERWRITE, IDC_TD_CREATE, IDC_TD_NEW_NAME})
{
}

// The base call fills the page's common output controls; both lists here get the same channels and
// differ only in the keyword used for preselection.
void CTidalCorrectionDlg::FillLists(const std::vector<kvgrav::ListedChannel>& channels)
{
    CGravityPageDlg::FillLists(channels);
    if (auto* date = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TD_DATE)))
        kvgrav::FillChannelList(*date, channels, kvgrav::Keyword("DATE"));
    if (auto* time = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TD_TIME)))
        kvgrav::FillChannelList(*time, channels, kvgrav::Keyword("TIME"));
}

void CTidalCorrectionDlg::DoDataExchange(CDataExchange* dx)
{
    CGravityPageDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_TD_GMT, m_gmtDifference);
}

// Returns -1 when the control does not exist, so callers can treat that case like any negative
// channel number.
int CTidalCorrectionDlg::GetDateChannel()
{
    auto* date = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TD_DATE));
    return date ? kvgrav::SelectedChannel(*date) : -1;
}

int CTidalCorrectionDlg::GetTimeChannel()
{
    auto* time = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TD_TIME));
    return time ? kvgrav::SelectedChannel(*time) : -1;
}

// Works on the text directly instead of through UpdateData, so leaving the field raises no
// validation message. It returns early on unusable text, leaving both the field and
// m_gmtDifference unchanged.
void CTidalCorrectionDlg::OnGmtKillFocus()
{
    // A text that is no number stays for the field's validation to refuse.
    const std::string text = GetDlgItemText(IDC_TD_GMT);
    char* end = nullptr;
    errno = 0;
    // strtod stops at the first character it cannot use. Blanks after the number are skipped, so
    // "5.5 " is accepted, while "5.5h" leaves end on the h and is refused below.
    const double value = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // The size limit keeps the value within the range of float, since the conversion below would
    // otherwise be undefined.
    if (text.empty() || !end || *end || !std::isfinite(value) || std::fabs(value) > 3.4e38) return;
    m_gmtDifference = kvgrav::RoundGmtDifference(static_cast<float>(value));
    char shown[64];
    // Six significant digits without trailing zeros: 3 is shown as "3" and 5.5 as "5.5".
    std::snprintf(shown, sizeof shown, "%.6g", static_cast<double>(m_gmtDifference));
    SetDlgItemText(IDC_TD_GMT, shown);
}
