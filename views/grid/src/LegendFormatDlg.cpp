/*
 * Copies the legend's settings from the view into the dialog's fields when it opens, and copies
 * them back on OK once the range checks pass. Until then weights, decimals, first label, format
 * and frequency exist only in the fields, so Cancel drops them. The font button works differently:
 * it hands the legend's own font and colour to the chooser at once, outside that exchange. Both
 * ways of changing the legend also switch it on and mark its layer for redrawing.
 */
#include "LegendFormatDlg.h"

#include "GridIds.h"
#include "KVGridView.h"
#include "kv/ui/msgmap.h"

namespace {

// Fixed carries WS_GROUP and Exponential follows it, so DDX_Radio counts them as 0 and 1. Another
// radio button placed between them would shift the format's numbers.
const KVDialogTemplate kTemplate{
    IDD_LEGEND_FORMAT,
    "Legend Format",
    180,
    118,
    "MS Sans Serif",
    8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        {IDC_LF_WEIGHT, KVCtl::CheckBox, "Weight :", 8, 8, 60, 10, BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP},
        {-1, KVCtl::Static, "Decimal digits :", 8, 26, 70, 8},
        {IDC_LF_DECIMALS, KVCtl::Edit, "", 80, 24, 30, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "First label :", 8, 44, 70, 8},
        {IDC_LF_FIRST, KVCtl::Edit, "", 80, 42, 30, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Label Frequency :", 8, 62, 70, 8},
        {IDC_LF_FREQUENCY, KVCtl::Edit, "", 80, 60, 30, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_LF_FIXED, KVCtl::RadioButton, "Fixe&d", 8, 80, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_LF_EXPONENTIAL, KVCtl::RadioButton, "&Exponential", 60, 80, 60, 10, BS_AUTORADIOBUTTON | WS_TABSTOP},
        {IDC_LF_FONT, KVCtl::PushButton, "&Font", 8, 98, 50, 14, WS_TABSTOP},
        {IDOK, KVCtl::PushButton, "OK", 124, 8, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Cancel", 124, 26, 50, 14, WS_TABSTOP},
    }};
const KVDialogResource kResource(kTemplate);

}  // namespace

BEGIN_MESSAGE_MAP(CLegendFormatDlg, CDialog)
ON_BN_CLICKED(IDC_LF_FONT, &CLegendFormatDlg::OnFont)
END_MESSAGE_MAP()

CLegendFormatDlg::CLegendFormatDlg(CKVGridView* view) : CDialog(IDD_LEGEND_FORMAT, view), m_pView(view)
{
}

BOOL CLegendFormatDlg::OnInitDialog()
{
    if (m_pView && m_pView->m_pLegend) {
        const CLegendElement& l = *m_pView->m_pLegend;
        m_bWeight = l.m_bShowWeight;
        m_nDecimals = l.m_nDecimals;
        // The legend counts its bounds from 0 and the dialog from 1: bound 0 is shown as 1, bound
        // 45 as 46. OnOK takes the 1 off again.
        m_nFirstLabel = l.m_nFirstLabel + 1;
        m_nFormat = l.m_bExponent ? 1 : 0;
        m_nFrequency = l.m_nLabelStep;
    }
    // The fields must be filled before this call, because the base class moves them into the
    // controls here.
    return CDialog::OnInitDialog();
}

// Runs in both directions. Each range check stands directly after the exchange of its own edit
// box, so that a refused number sends the user back to that box.
void CLegendFormatDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_LF_WEIGHT, m_bWeight);
    DDX_Text(dx, IDC_LF_DECIMALS, m_nDecimals);
    DDV_MinMaxInt(dx, m_nDecimals, 0, 10);
    DDX_Text(dx, IDC_LF_FIRST, m_nFirstLabel);
    DDV_MinMaxInt(dx, m_nFirstLabel, 1, kLabelLimit);
    DDX_Radio(dx, IDC_LF_FIXED, m_nFormat);
    DDX_Text(dx, IDC_LF_FREQUENCY, m_nFrequency);
    DDV_MinMaxInt(dx, m_nFrequency, 1, kLabelLimit);
}

void CLegendFormatDlg::OnOK()
{
    // A refused number keeps the dialog open with the legend untouched.
    if (!UpdateData(TRUE)) return;
    if (m_pView && m_pView->m_pLegend) {
        CLegendElement& l = *m_pView->m_pLegend;
        // The comparison must come before the assignments below, which would make both sides
        // equal.
        const bool changed = l.m_bShowWeight != m_bWeight || l.m_nDecimals != m_nDecimals ||
                             l.m_nFirstLabel != m_nFirstLabel - 1 || (l.m_bExponent ? 1 : 0) != m_nFormat ||
                             l.m_nLabelStep != m_nFrequency;
        l.m_bShowWeight = m_bWeight;
        l.m_nDecimals = m_nDecimals;
        l.m_nFirstLabel = m_nFirstLabel - 1;
        l.m_bExponent = m_nFormat == 1 ? TRUE : FALSE;
        l.m_nLabelStep = m_nFrequency;
        if (changed) {
            m_pView->m_legend.show = TRUE;
            m_pView->SetLayerDirty(CKVGridView::LayerLegend);
        }
        // The repaint is asked for even when nothing changed; only the redrawing of the legend
        // layer depends on that.
        if (m_pView->GetSafeHwnd()) m_pView->Invalidate(FALSE);
    }
    EndDialog(IDOK);
}

void CLegendFormatDlg::OnFont()
{
    if (!m_pView || !m_pView->m_pLegend) return;
    CLegendElement& l = *m_pView->m_pLegend;
    m_pView->ChooseFontAndColor(&l.m_lf, &l.m_clrText);
    m_pView->m_legend.show = TRUE;
    m_pView->SetLayerDirty(CKVGridView::LayerLegend);
}
