#pragma once
// "1D digitial filter settings": the width of the running mean, median and Gaussian filters, and the Gaussian's
// deviation.
#include <string>

#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CDigitalFilterDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDigitalFilterDlg(CWnd* parent = nullptr);

    int m_kind = 0;  // 0 mean, 1 median, 2 Gaussian
    int m_halfWidth = 2;
    CComboBox m_width;
    CEdit m_deviationEdit;
    double m_deviation = 0.0;
    std::string m_type;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnWidthChange();
};
