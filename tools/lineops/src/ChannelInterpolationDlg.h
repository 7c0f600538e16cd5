#pragma once
// Channel Interpolation: fills the missing values inside chosen channels of the open session by straight lines
// against a base channel or the record number, per line or through the whole file. The dialog stays open after
// each run until Exit.
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

constexpr UINT IDD_CHANNEL_INTERPOLATION = 1004;
constexpr int IDC_CI_BASE = 1040, IDC_CI_CHANNELS = 1041, IDC_CI_ALL_LINES = 1042, IDC_CI_USE_N = 1137,
              IDC_CI_EACH_LINE = 1138, IDC_CI_THROUGH_FILE = 1139;

class CChannelInterpolationDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CChannelInterpolationDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnUseNClicked();
    void OnAllLinesClicked();

    CListBox m_channels;
    CComboBox m_base;
    int m_allLines = 1;
    int m_useN = 0;
    int m_lineMode = 0;  // 0 each line separately, 1 through the file
    CFileSession* m_session = nullptr;
    int m_currentChannel = -1;
    int m_currentLine = 0;
    // Runs done with Interpolate since the dialog opened.
    int m_runs = 0;

private:
    void fillLists();
    void interpolate();
};
