#pragma once
// Sort All by Channel: reorders the records of one line or of every line by a channel, then optionally by a
// second one, each ascending or descending; the session does the reordering. Also the row averaging: the mean
// of selected records of a line into the first of them, the others marked deleted.
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

constexpr UINT IDD_SORT_BY_CHANNEL = 1013;
constexpr int IDC_SB_FIRST = 1099, IDC_SB_ASCENDING = 1100, IDC_SB_DESCENDING = 1101, IDC_SB_ALL_LINES = 1102,
              IDC_SB_CURRENT_LINE = 1103, IDC_SB_SECOND = 1104, IDC_SB_SECOND_ASCENDING = 1105,
              IDC_SB_SECOND_DESCENDING = 1106, IDC_SB_THEN_BY = 1140;

class CSortByChannelDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CSortByChannelDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnThenByClicked();

    CComboBox m_first, m_second;
    int m_scope = 0;  // 0 every line, 1 the current line
    int m_order = 0;  // 0 ascending, 1 descending
    int m_thenBy = 0;
    int m_secondOrder = 0;
    int m_currentChannel = -1;
    int m_currentLine = 0;
    CFileSession* m_session = nullptr;
    CWnd* m_parent = nullptr;
    int m_result = 0;
};

namespace kvlineops {

// The mean of the present values of each numeric channel over the given rows of a line goes into the first
// of those rows that lies in the line, and the other rows in the line are marked deleted. 1 done; 0 for a line
// past the last.
int AverageRows(CFileSession& session, int line, int count, const long* rows);

}  // namespace kvlineops
