#pragma once
// "Filter Settings": the cut-off and the order of the high-pass and low-pass Butterworth filters.
#include <string>

#include "kv/ui/dialog.h"

class CFilterSettingsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CFilterSettingsDlg(CWnd* parent = nullptr);

    int m_highPass = 1;  // 1 high pass, 0 low pass
    double m_cutOffPeriod = 0.0;
    double m_cutOffFrequency = 0.0;
    double m_minPeriod = 0.0;  // the sample interval
    double m_nyquist = 0.0;
    int m_order = 4;
    std::string m_title;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnPeriodLeft();
    void OnFrequencyLeft();
};
