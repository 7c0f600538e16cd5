#pragma once
// The Data Binning dialog: the fiducial, the channels and the waveform's numbers for kvlineops::RunDataBinning
// (DataBinning.h), the fiducial plotted with its first period and windows, and Save Result, which moves the "~"
// result to a chosen name.
#include <string>
#include <vector>

#include "DataBinning.h"
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CStackDataView;

constexpr UINT IDD_DATA_BINNING = 1010;
constexpr int IDC_DB_LINES_APART = 1047, IDC_DB_FIDUCIAL = 1076, IDC_DB_START = 1077, IDC_DB_FREQUENCY = 1078,
              IDC_DB_CHANNELS = 1079, IDC_DB_PERIOD = 1080, IDC_DB_DISPLAY = 1081, IDC_DB_PLOT = 1082,
              IDC_DB_WINDOWS = 1083, IDC_DB_BIN = 1084, IDC_DB_SAVE = 1085, IDC_DB_POINTS = 1086;

class CDataBinningDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDataBinningDlg(CWnd* parent = nullptr);
    ~CDataBinningDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnDisplayChanged();
    void OnFiducialChanged();
    void OnFrequencyChanged();
    void OnWindowsChanged();
    void OnStartChanged();
    void OnBin();
    void OnSaveResult();
    CComboBox m_display, m_fiducial;
    CListBox m_channels;
    int m_start = 1;  // 1-based index of the first sample of the first period
    float m_frequency = 45.0f;  // base frequency, Hz
    float m_period = 1.0f / 45.0f;  // base time period, seconds: always 1/f
    int m_windows = 64;  // binned time windows per period
    int m_linesApart = 0;
    int m_points = 0;  // average number of data points per window
    CFileSession* m_session = nullptr;
    int m_currentLine = 0;
    int m_currentChannel = -1;
    CStackDataView* m_view = nullptr;
    std::string m_fileName;  // the session's survey file
    std::string m_resultPath;  // the "~" result of the last Bin, or where Save Result moved it; empty before

private:
    void showWindows();
    void markFirstPeriod();
    void averagePoints();
    bool bin();
};
