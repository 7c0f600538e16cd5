/*
 * Lays out the page for the simple Bouguer correction and adds one value, the density, to what the
 * common gravity page handles. The output controls are passed to the base class, and the density
 * is carried between field and member in the data exchange.
 */
#include "BouguerCorrectionDlg.h"

#include "GravCorrection.h"
#include "PageLayout.h"

namespace {

const KVDialogResource bouguerPage(
    {IDD_BOUGUER_CORRECTION, "", kvgrav::kPageWidth, kvgrav::kPageHeight, "MS Sans Serif", 8, kvgrav::kPageStyle,
     kvgrav::PageControls("Simple Bouguer Correction Algorithm",
                          {{IDC_BG_DENSITY_LABEL, KVCtl::Static, "Density:", 7, 36, 40, 8},
                           {IDC_BG_DENSITY, KVCtl::Edit, "", 50, 34, 60, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
                           {IDC_BG_DENSITY_UNITS, KVCtl::Static, "(g/cm^3)", 115, 36, 50, 8}},
                          IDC_BG_OUTPUT, IDC_BG_NEW_NAME, IDC_BG_OVERWRITE, IDC_BG_CREATE, "Bouguer_Corr")});

}  // namespace

CBouguerCorrectionDlg::CBouguerCorrectionDlg()
    : CGravityPageDlg(IDD_BOUGUER_CORRECTION, kvgrav::kBouguer,
                      {IDC_BG_OUTPUT, IDC_BG_NEW_NAME, IDC_BG_OVERWRITE, IDC_BG_CREATE}, "BOUG",
                      {IDC_PAGE_OUTPUT_GROUP, IDC_BG_DENSITY_LABEL, IDC_BG_DENSITY, IDC_BG_DENSITY_UNITS, IDC_BG_OUTPUT,
                       IDC_BG_NEW_NAME, IDC_BG_OVERWRITE, IDC_BG_CREATE})
{
}

void CBouguerCorrectionDlg::DoDataExchange(CDataExchange* dx)
{
    CGravityPageDlg::DoDataExchange(dx);
    // The member starts at 2.67, which the first exchange puts into the field; GetDensity follows
    // a typed value only after an exchange that takes it.
    DDX_Text(dx, IDC_BG_DENSITY, m_density);
}
