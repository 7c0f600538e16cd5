#pragma once
// Page 3003 of the gravity correction dialog: the output of the free-air correction.
#include "GravityPageDlg.h"

class CFreeAirCorrectionDlg : public CGravityPageDlg {
public:
    CFreeAirCorrectionDlg();
};
