#pragma once
// Next Step: what to do once a merge is completed (another merge, open the result read-only or read/write,
// or leave).
#include "kv/ui/dialog.h"

constexpr UINT IDD_NEXT_STEP = 1002;
constexpr int IDC_NEXT_ANOTHER = 1010, IDC_NEXT_READ_ONLY = 1011, IDC_NEXT_READ_WRITE = 1126, IDC_NEXT_EXIT = 1012;

class CNextStepDlg : public CDialog {
public:
    enum Choice { AnotherMerge = 0, OpenReadOnly = 1, OpenReadWrite = 2, Leave = 3 };
    explicit CNextStepDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    int m_choice = OpenReadOnly;
};
