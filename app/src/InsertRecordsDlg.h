#pragma once
// Insert data record(s): into the current line or every line, before or after the current location, and how
// many; the user confirms, since the file is rewritten and opened again.
#include "kv/ui/dialog.h"

class CFileSession;

constexpr int IDC_IR_ALL_LINES = 1093, IDC_IR_CURRENT_LINE = 1094, IDC_IR_LOCATION = 1095, IDC_IR_BEFORE = 1096,
              IDC_IR_AFTER = 1097, IDC_IR_COUNT = 1098;

class CInsertRecordsDlg : public CDialog {
public:
    enum { IDD = 177 };
    explicit CInsertRecordsDlg(CWnd* parent = nullptr);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Ends with OK after the question whatever the answer; the answer is in m_confirmed.
    void OnOK() override;

    CFileSession* m_session = nullptr;  // set before the modal run; not owned
    BOOL m_confirmed = FALSE;
    int m_lines = -1;  // 0 all lines, 1 the current line
    int m_position = -1;  // 0 before, 1 after the location
    int m_count = 0;  // 1 to 10000
    int m_location = 0;  // the current location counted from 1
};
