#pragma once
// The absolute gravity dialog ("Absolute Gravity Calculation", dialog 4000): the station channel and the base
// station among its values, the base station's absolute gravity, the reading channel and the output choice.
// "Process" writes every reading tied to the base station and closes.
#include <vector>

#include "AbsGravity.h"
#include "GravChannels.h"
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CAbsGravityDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CAbsGravityDlg(CFileSession* session, CWnd* parent);

    // The station list of the chosen station channel, in list order.
    const std::vector<kvgrav::StationEntry>& Stations() const { return m_stations; }
    // The settings as "Process" takes them; false when a field was refused.
    bool TakeSettings(kvgrav::AbsGravitySettings& settings);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    CComboBox m_stationChannel, m_station, m_reading, m_output;
    double m_absoluteGravity = 0;

private:
    void fillStations();
    void OnStationChannel();
    void OnOutputRadio();

    CFileSession* m_session;
    std::vector<kvgrav::StationEntry> m_stations;
};
