#pragma once
// Merging Mode: the first question of the merge, union of the two files or update of file 1's channels.
#include "kv/ui/dialog.h"

constexpr UINT IDD_MERGING_MODE = 1015;
constexpr int IDC_MODE_UNION = 1104, IDC_MODE_UPDATE = 1105;

class CMergingModeDlg : public CDialog {
public:
    explicit CMergingModeDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    int m_mode = 1;  // 0 union, 1 update
};
