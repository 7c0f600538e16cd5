#pragma once
// The gravity correction dialog ("Gravity Correction", dialog 3000): the latitude, longitude and elevation
// channels, the list of the four corrections with their check boxes, and beside it the page of the correction
// chosen in the list. "Apply" computes every checked correction into its output channel and closes.
#include <array>
#include <memory>
#include <vector>

#include "BouguerCorrectionDlg.h"
#include "FreeAirCorrectionDlg.h"
#include "GravChannels.h"
#include "GravCorrection.h"
#include "TheoreticalGravityDlg.h"
#include "TidalCorrectionDlg.h"
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

class CGravityCorrectionDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CGravityCorrectionDlg(CFileSession* session, CWnd* parent);

    // The checked flag of a row of the algorithm list (0 for a row beyond it).
    int IsAlgorithmChecked(int row) const;
    // The numeric channels of the file in display order, as every list of the dialog and its pages shows them.
    const std::vector<kvgrav::ListedChannel>& Channels() const { return m_channels; }
    // The page of a row, and the row whose page is shown.
    CGravityPageDlg* Page(int row);
    int ShownRow() const { return m_shown; }
    // The settings of the dialog and its pages as "Apply" takes them; false when a field was refused.
    bool TakeSettings(kvgrav::GravCorrectionSettings& settings);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL DestroyWindow() override;

    CComboBox m_latitude, m_longitude, m_elevation;
    CListCtrl m_algorithms;
    CTheoreticalGravityDlg m_theoretical;
    CFreeAirCorrectionDlg m_freeAir;
    CTidalCorrectionDlg m_tidal;
    CBouguerCorrectionDlg m_bouguer;

private:
    void showPage(int row);
    void updateApply();
    LRESULT OnCheckboxClicked(WPARAM row, LPARAM column);
    void OnAlgorithmClick(NMHDR* header, LRESULT* result);
    void OnAlgorithmChanged(NMHDR* header, LRESULT* result);

    CFileSession* m_session;
    std::vector<kvgrav::ListedChannel> m_channels;
    std::array<int, kvgrav::kAlgorithmCount> m_checked{};
    int m_shown = 0;
    bool m_ready = false;
};
