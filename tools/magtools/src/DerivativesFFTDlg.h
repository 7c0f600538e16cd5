/*
 * Declares the dialog together with the state its handlers share. The caller sets m_session before
 * DoModal and, after IDOK, reads the node counts and output channels. Members tied to edit fields
 * are current only after UpdateData(TRUE), while m_engine holds the geometry that edits are passed
 * through.
 */
#pragma once
// The Derivatives by FFT dialog: the channels, the grid proposed from the lines (editable with "ADV"), the
// output channels, the summary, and the run.
#include <string>
#include <vector>

#include "FFTDerivatives.h"
#include "MagChannels.h"
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/uikit/ProgressBar.h"

class CDerivativesFFTDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDerivativesFFTDlg(CWnd* parent = nullptr);
    ~CDerivativesFFTDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Borrowed, not deleted here. While it is null the lists stay empty and OnOK does nothing.
    CFileSession* m_session = nullptr;
    kvmag::CFFTDerivativeEngine m_engine;
    // Output channel numbers; -1 until a run is done.
    int m_dx = -1, m_dy = -1, m_dz = -1;
    int m_nodesU = 0, m_nodesV = 0;  // handed back by the entry
    int m_stage = -1;
    BOOL m_advanced = FALSE;
    CProgressBar m_progress;
    int m_savedLine = 0;
    CComboBox m_dzList, m_dyList, m_dxList, m_dataList, m_zList, m_yList, m_xList;
    double m_angle = 0, m_dU = 0, m_dV = 0, m_maxU = 0, m_maxV = 0, m_minU = 0, m_minV = 0;
    int m_nU = 2, m_nV = 2;
    std::string m_dyName, m_dzName;
    int m_outputMode = 0;  // 0 create, 1 overwrite
    std::string m_dxName;
    double m_centreX = 0, m_centreY = 0, m_lineSpacing = 0, m_locationSpacing = 0;
    // Window widths in percent, 0 to 100.
    int m_ax = 10, m_ay = 10;

private:
    void OnDataChannel();
    void OnOutputMode();
    void OnAdvanced();
    void OnSetGrid();
    void OnCoordinates();
    void OnNodeCountU();
    void OnNodeCountV();
    void OnBounds();
    void OnAngle();
    LRESULT OnText(WPARAM wParam, LPARAM lParam);
    void computeGrid();
    void applyNames();
    void enable();
    void showGrid(const kvmag::FFTGrid& g);
    kvmag::FFTGrid gridFromFields() const;
    std::vector<kvmag::ListedChannel> m_items;
    // Channels of the last grid computation, compared by OnCoordinates to enable Set Grid.
    int m_usedX = -1, m_usedY = -1, m_usedZ = -1;
};
