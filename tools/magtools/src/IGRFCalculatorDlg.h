/*
 * The session has to be set before the dialog opens, and the insert position too if new channels
 * should not go last. The three channel indexes stay at -1 until a run is done and the dialog
 * closes with IDOK. Between the two, DoDataExchange carries values between the plain members and
 * the controls.
 */
#pragma once
// The IGRF calculator dialog: fills the calculator's settings from its controls and runs it.
#include <string>

#include "kv/core/FileSession.h"
#include "kv/sys/clock.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CIGRFCalculatorDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CIGRFCalculatorDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // These control members can be used only once the base OnInitDialog has attached them.
    CProgressCtrl m_progress;
    CButton m_calendarButton;
    CToolTipCtrl m_tips;
    CComboBox m_latitude, m_longitude, m_altitude, m_northSouth, m_eastWest, m_intensity, m_declination, m_inclination;
    float m_altitudeValue = 0.0f;
    int m_centralMeridian = 0;
    int m_day = 1, m_month = 1, m_year = 2000;
    int m_zone = 0;
    int m_altitudeMode = 0;  // 0 channel, 1 value
    int m_frame = 0;  // 0 geodetic, 1 geocentric
    int m_positionMode = 0;  // 0 latitude/longitude (UTM cannot be chosen)
    int m_outputMode = 1;  // 0 overwrite, 1 create
    std::string m_declinationName = "IGRF_Decl", m_intensityName = "IGRF_Intens", m_inclinationName = "IGRF_Incl";
    CFileSession* m_session = nullptr;
    int m_insertPosition = -1;
    int m_inclinationChannel = -1, m_declinationChannel = -1, m_intensityChannel = -1;
    // Set by the constructor, then replaced by the date picked in the calendar.
    SYSTEMTIME m_date;

private:
    void OnFrame();
    void OnAltitudeMode();
    void OnOutputMode();
    void OnCalendar();
    void showModes();
};
