#pragma once
// The Legend Format dialog: the legend's weights, decimals, first labelled bound, label format and label
// frequency, and its font.
#include "kv/ui/dialog.h"

class CKVGridView;

constexpr int IDC_LF_WEIGHT = 15090, IDC_LF_DECIMALS = 15147, IDC_LF_FIRST = 15150, IDC_LF_FIXED = 15154,
              IDC_LF_EXPONENTIAL = 15155, IDC_LF_FREQUENCY = 15149, IDC_LF_FONT = 15146;

class CLegendFormatDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CLegendFormatDlg(CKVGridView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnFont();

    // The first label is shown one-based; both it and the frequency lie in 1 to 46 (the legend's bounds).
    static constexpr int kLabelLimit = 46;

    CKVGridView* m_pView;
    BOOL m_bWeight = FALSE;
    int m_nDecimals = 0;
    int m_nFirstLabel = 1;
    int m_nFormat = 0;
    int m_nFrequency = 1;
};
