/*
 * Offers three normal gravity formulas in a list and reports the code of the chosen one.
 * OnInitDialog stores each code as the item data of its row, and GetFormula reads it back from the
 * selected row, so no caller depends on row numbers. The output controls are passed to the base
 * page, which the constructor tells which ids to manage.
 */
#include "TheoreticalGravityDlg.h"

#include "GravCorrection.h"
#include "PageLayout.h"
#include "kv/ui/controls.h"

namespace {

const KVDialogResource theoreticalPage(
    {IDD_THEORETICAL_GRAVITY, "", kvgrav::kPageWidth, kvgrav::kPageHeight, "MS Sans Serif", 8, kvgrav::kPageStyle,
     kvgrav::PageControls("Theoretical Gravity Correction",
                          {{IDC_TG_SYSTEM_LABEL, KVCtl::Static, "Select the System:", 7, 24, 186, 8},
                           {IDC_TG_SYSTEM, KVCtl::ListBox, "", 7, 36, 186, 44, LBS_NOTIFY | WS_BORDER | WS_TABSTOP}},
                          IDC_TG_OUTPUT, IDC_TG_NEW_NAME, IDC_TG_OVERWRITE, IDC_TG_CREATE, "Gravity_Theor")});

struct System {
    const char* name;
    int code;
};
constexpr System kSystems[] = {{"1930 International Gravity Formula", 1930},
                               {"1967 International Gravity Formula", 1967},
                               {"1984 World Geodetic System", 1984}};

}  // namespace

CTheoreticalGravityDlg::CTheoreticalGravityDlg()
    : CGravityPageDlg(IDD_THEORETICAL_GRAVITY, kvgrav::kTheoretical,
                      {IDC_TG_OUTPUT, IDC_TG_NEW_NAME, IDC_TG_OVERWRITE, IDC_TG_CREATE}, "THEOR",
                      {IDC_PAGE_OUTPUT_GROUP, IDC_TG_SYSTEM_LABEL, IDC_TG_SYSTEM, IDC_TG_OUTPUT, IDC_TG_NEW_NAME,
                       IDC_TG_OVERWRITE, IDC_TG_CREATE})
{
}

BOOL CTheoreticalGravityDlg::OnInitDialog()
{
    CGravityPageDlg::OnInitDialog();
    if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_TG_SYSTEM))) {
        // The code is attached to the index AddString returns, so text and code stay paired
        // wherever the row lands.
        for (const System& s : kSystems) list->SetItemData(list->AddString(s.name), static_cast<DWORD_PTR>(s.code));
        // Row 2 is the third entry, 1984, as the list has no sorting style; reordering kSystems
        // would change the default.
        list->SetCurSel(2);
    }
    return TRUE;
}

int CTheoreticalGravityDlg::GetFormula()
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_TG_SYSTEM));
    // A missing list and an empty selection both come out negative, and so as -1 to the caller.
    const int item = list ? list->GetCurSel() : -1;
    return item < 0 ? -1 : static_cast<int>(list->GetItemData(item));
}
