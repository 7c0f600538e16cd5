#pragma once
// Page 3004 of the gravity correction dialog: the date and time channels, the GMT difference and the output
// of the tidal correction.
#include "GravityPageDlg.h"

class CTidalCorrectionDlg : public CGravityPageDlg {
    DECLARE_MESSAGE_MAP()
public:
    CTidalCorrectionDlg();
    int GetDateChannel();
    int GetTimeChannel();
    // Hours, as the field holds them after the page's values were taken.
    float GetGmtDifference() const { return m_gmtDifference; }
    void DoDataExchange(CDataExchange* dx) override;
    // Leaving the field cuts the difference to a whole or half hour towards zero and shows it.
    void OnGmtKillFocus();

    float m_gmtDifference = 0;

protected:
    void FillLists(const std::vector<kvgrav::ListedChannel>& channels) override;
};
