#pragma once
// The magnetic compensation dialog: channel lists with their pre-selection by name, the coefficient file load,
// the confirmation, and the run over the lines.
#include <string>
#include <vector>

#include "CompCoefficients.h"
#include "MagChannels.h"
#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/uikit/ProgressBar.h"

namespace kvmag {
// The key tables of the pre-selection: the list item (0-based) of the first channel, in file order, whose
// upper-cased name holds the first key found; 0 when no key is found. sensor numbers are 1-based.
enum class CompList { FluxX, FluxY, FluxZ, UtmX, UtmY };
int CompPreselection(const std::vector<ListedChannel>& items, CompList list);
int SensorPreselection(const std::vector<ListedChannel>& items, int sensor);
}  // namespace kvmag

class CMagCompensationDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CMagCompensationDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    CFileSession* m_session = nullptr;
    CProgressBar m_progress;
    CComboBox m_fluxX, m_fluxY, m_fluxZ, m_utmX, m_utmY, m_sensorCount;
    CComboBox m_sensors[10];
    int m_previousSensorCount = 1;
    int m_dcCorrection = 1;
    kvmag::CompCoefficients m_coefficients;
    bool m_loaded = false;
    std::vector<int> m_outputs;  // KV_COMP1..n once created

    // Reads a coefficient file (the open dialog chooses it when path is empty); whether a set was read.
    bool LoadCoefficients(const std::string& path = "");

private:
    void OnSensorCount();
    void OnLoad();
    void OnCalculate();
    std::vector<kvmag::ListedChannel> m_items;
};
