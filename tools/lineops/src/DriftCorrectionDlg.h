#pragma once
// Instrument Drift Correction: pairs repeated station readings of every line into nested loops, derives a drift
// rate per loop and writes the cumulative drift of every record into a new channel ("DriftCorr") or over an
// existing one. Adding the result to the data makes the repeated readings of each loop agree.
#include <string>
#include <vector>

#include "DriftLoops.h"
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

constexpr UINT IDD_DRIFT_CORRECTION = 1017;
constexpr int IDC_DC_DATA = 1127, IDC_DC_REFERENCE = 1128, IDC_DC_OVERWRITE = 1129, IDC_DC_CREATE = 1130,
              IDC_DC_NAME = 1131, IDC_DC_RESULT = 1132, IDC_DC_STATION = 1133, IDC_DC_TIME_DATE = 1134,
              IDC_DC_DATE_LABEL = 1135, IDC_DC_REFERENCE_LABEL = 1136, IDC_DC_DATE = 1137;

class CDriftCorrectionDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDriftCorrectionDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnModeClicked();
    void OnTimeDateClicked();
    void OnStationChanged();
    void OnChannelChanged();

    CComboBox m_dataCombo, m_referenceCombo, m_stationCombo, m_resultCombo, m_dateCombo;
    std::string m_resultName = "DriftCorr";
    int m_mode = 1;  // 0 overwrite, 1 create
    int m_timeAndDate = 1;
    int m_currentChannel = -1;
    int m_currentLine = 0;
    CFileSession* m_session = nullptr;
    CWnd* m_parent = nullptr;
    int m_station = -1, m_stationType = -1;
    int m_result = -1, m_data = -1, m_reference = -1, m_date = -1;

    // The drift of one line with the channels chosen (1e30 nowhere: records without loops get 0).
    std::vector<double> LineDrift(int line);

private:
    void showMode();
    bool correct();
};
