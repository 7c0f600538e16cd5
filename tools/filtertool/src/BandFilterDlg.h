#pragma once
// "Butterworth band pass/stop filter parameter settings": the band and the order of the band pass and band
// remove filters. The ends may come in either order; the caller orders them.
#include <string>

#include "kv/ui/dialog.h"

class CBandFilterDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CBandFilterDlg(CWnd* parent = nullptr);

    int m_bandPass = 1;  // 1 band pass, 0 band remove
    double m_interval = 1.0;
    double m_end = 0.0;
    double m_minPeriod = 0.0;
    double m_nyquist = 0.0;
    int m_order = 4;
    double m_start = 0.0;
    std::string m_title;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
