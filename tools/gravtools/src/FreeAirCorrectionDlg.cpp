/*
 * Describes the free-air page's layout in a static dialog resource and hands the same control ids
 * to the shared page class. The template and the constructor must name the same ids, or the base
 * class would work on controls the page lacks.
 */
#include "FreeAirCorrectionDlg.h"

#include "GravCorrection.h"
#include "PageLayout.h"

namespace {

const KVDialogResource freeAirPage({IDD_FREE_AIR_CORRECTION, "", kvgrav::kPageWidth, kvgrav::kPageHeight,
                                    "MS Sans Serif", 8, kvgrav::kPageStyle,
                                    kvgrav::PageControls("Free Air Correction", {}, IDC_FA_OUTPUT, IDC_FA_NEW_NAME,
                                                         IDC_FA_OVERWRITE, IDC_FA_CREATE, "FreeAir_Corr")});

}  // namespace

CFreeAirCorrectionDlg::CFreeAirCorrectionDlg()
    : CGravityPageDlg(IDD_FREE_AIR_CORRECTION, kvgrav::kFreeAir,
                      {IDC_FA_OUTPUT, IDC_FA_NEW_NAME, IDC_FA_OVERWRITE, IDC_FA_CREATE}, "FREEAIR",
                      {IDC_PAGE_OUTPUT_GROUP, IDC_FA_OUTPUT, IDC_FA_OVERWRITE, IDC_FA_CREATE, IDC_FA_NEW_NAME})
{
}
