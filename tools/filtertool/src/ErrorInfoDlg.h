#pragma once
// "Error Information": the segments of a run that held a missing value and were not transformed.
#include <string>
#include <vector>

#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

class CErrorInfoDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CErrorInfoDlg(CWnd* parent = nullptr);

    // One entry per segment: its line's name and the 0-based segment and window rows.
    std::vector<std::string> m_lineNames;
    std::vector<int> m_segments, m_firstRows, m_lastRows;
    CListCtrl m_list;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
