#pragma once
// The regional terrain correction dialog ("Terrain Correction", dialog 4007): the elevation grid file, the
// stations' easting, northing and elevation channels, the output choice, the density and the ring's radii.
// "Calculate Correction" reads the stations, hands them to a worker that coordinates a pool of threads, and
// writes the results on the dialog's own thread once all are done.
#include <atomic>
#include <memory>
#include <string>

#include "GravChannels.h"
#include "TerrainCorrection.h"
#include "kv/core/FileSession.h"
#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CTerrainCorrectionDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CTerrainCorrectionDlg(CFileSession* session, CWnd* parent);
    ~CTerrainCorrectionDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

    // Reads a grid file as the browse button does (with its messages); true when it was loaded. While a run goes
    // nothing is read (false).
    bool LoadGrid(const std::string& path);
    bool GridLoaded() const { return m_gridLoaded; }
    // Whether a run finished, and the channel it wrote (-1 before).
    bool RunFinished() const { return m_runFinished; }
    int OutputChannel() const { return m_outputChannel; }
    bool Running() const { return m_worker != nullptr; }
    // The threads of a run (0: the numeric default).
    unsigned m_threads = 0;

    CComboBox m_x, m_y, m_elevation, m_output;
    CProgressCtrl m_progress;
    CButton m_browse;
    CToolTipCtrl m_tips;
    double m_density = 2.67, m_inner = 1000, m_outer = 22000;

protected:
    LRESULT OnUserText(WPARAM wParam, LPARAM lParam);

private:
    void OnBrowse();
    void OnOutputRadio();
    void OnInnerKillFocus();
    void updateCalculate();
    void enableInputs(bool enabled);
    void waitForWorker();

    CFileSession* m_session;
    kvgrav::TerrainGrid m_grid;
    bool m_gridLoaded = false;
    bool m_runFinished = false;
    int m_outputChannel = -1;
    int m_runChannel = -1;
    std::atomic<bool> m_cancel{false};
    std::unique_ptr<CWorkerThread> m_worker;
    kvgrav::TerrainRun m_run;
    long m_total = 0;
};
