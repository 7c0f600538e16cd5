#pragma once
// Page 3005 of the gravity correction dialog: the density of the simple Bouguer correction and its output.
#include "GravityPageDlg.h"

class CBouguerCorrectionDlg : public CGravityPageDlg {
public:
    CBouguerCorrectionDlg();
    // The density (g/cm^3) as the field holds it after the page's values were taken.
    double GetDensity() const { return m_density; }
    void DoDataExchange(CDataExchange* dx) override;

    double m_density = 2.67;
};
