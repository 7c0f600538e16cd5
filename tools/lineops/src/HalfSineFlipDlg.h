#pragma once
// The "Convert bipolar waveform to unipolar" dialog: the channels, the fiducial and the waveform's numbers for
// kvlineops::RunHalfSineFlip (HalfSineFlip.h), checked before the name of the copy is asked for.
#include <string>
#include <vector>

#include "HalfSineFlip.h"
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

constexpr UINT IDD_HALF_SINE_FLIP = 1005;
constexpr int IDC_HS_FIDUCIAL = 1043, IDC_HS_START = 1044, IDC_HS_FREQUENCY = 1045, IDC_HS_LINES_APART = 1047,
              IDC_HS_CHANNELS = 1048;

class CHalfSineFlipDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CHalfSineFlipDlg(CWnd* parent = nullptr);
    ~CHalfSineFlipDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CListBox m_channels;
    CComboBox m_fiducial;
    int m_start = 0;  // 0-based index of the first sample of the first period
    float m_frequency = 0.f;  // base frequency, Hz
    int m_linesApart = 0;  // each line its own run; otherwise all lines as one run through the file
    CFileSession* m_session = nullptr;
    int m_currentLine = 0;
    int m_currentChannel = -1;
    std::string m_fileName;  // the session's survey file
    std::string m_resultPath;  // the file last written

private:
    bool convert();
};
