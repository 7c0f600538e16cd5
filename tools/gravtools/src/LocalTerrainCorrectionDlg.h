#pragma once
// The local terrain correction dialog ("Local Terrain Correction", dialog 4013): the station identifier,
// easting, northing and elevation channels of the open file, the file of correctional points with the same four
// channels, the output choice and the density. "Calculate Correction" matches the points to the stations by
// identifier and writes the innermost-zone correction of every station; the dialog stays open for more runs.
#include <memory>
#include <string>

#include "GravChannels.h"
#include "LocalTerrain.h"
#include "kv/core/FileSession.h"
#include "kv/core/KVFileUtil.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CLocalTerrainCorrectionDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CLocalTerrainCorrectionDlg(CFileSession* session, CWnd* parent);
    ~CLocalTerrainCorrectionDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    // Opens a correctional points file as the browse button does (with its message); true when it is open.
    bool OpenPoints(const std::string& path);
    bool PointsOpen() const { return m_points != nullptr; }
    bool RunFinished() const { return m_runFinished; }
    int OutputChannel() const { return m_outputChannel; }
    // The settings as "Calculate Correction" takes them; false when a field was refused.
    bool TakeSettings(kvgrav::LocalTerrainSettings& settings);

    CComboBox m_station, m_x, m_y, m_elevation;
    CComboBox m_pointStation, m_pointX, m_pointY, m_pointElevation;
    CComboBox m_output;
    CProgressCtrl m_progress;
    CButton m_browse;
    double m_density = 2.67;

private:
    void OnBrowse();
    void OnOutputRadio();
    void OnSelection();
    void fillDataLists(bool keepSelection);
    void fillPointLists();
    void updateControls();

    CFileSession* m_session;
    std::unique_ptr<CKVFileUtil> m_points;
    bool m_runFinished = false;
    int m_outputChannel = -1;
};
