#pragma once
// Page 3002 of the gravity correction dialog: the normal gravity formula and the output of the theoretical
// gravity.
#include "GravityPageDlg.h"

class CTheoreticalGravityDlg : public CGravityPageDlg {
public:
    CTheoreticalGravityDlg();
    // The code of the chosen system (1930, 1967 or 1984); -1 when none is chosen.
    int GetFormula();
    BOOL OnInitDialog() override;
};
