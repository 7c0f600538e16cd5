#pragma once
// Step 2 of the regional topography grid wizard: the elevation model file and its header values, the survey file
// the region's points go to (a new one, or an existing one they are appended to as a further line), and the load.
#include <string>
#include <vector>

#include "DemRegion.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CTopogGridWizardSheet;

class CTopogGridWizardPage2 : public CPropertyPage {
    DECLARE_MESSAGE_MAP()
public:
    explicit CTopogGridWizardPage2(CTopogGridWizardSheet* sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL OnQueryCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

    // Takes a model file as the browse button does: its header, with the warnings.
    void ChooseModel(const std::string& path);
    // Takes an output file as the browse button does.
    void ChooseOutput(const std::string& path);
    // Loads the region; true when the points were written.
    bool Load();
    bool Loaded() const { return m_loaded; }
    // A new region, model, output or mode: the next "Next" loads again.
    void ForgetLoad() { m_loaded = false; }
    const kvgrav::DemExtractResult& LastLoad() const { return m_last; }

    int m_rows = 0, m_cols = 0;
    double m_minLat = 0, m_maxLat = 0, m_minLon = 0, m_maxLon = 0;
    int m_mode = 0;  // 0 new file, 1 add to file
    CProgressCtrl m_progress;
    CToolTipCtrl m_tips;
    // The status texts of the last load, in order.
    std::vector<std::string> m_stages;

private:
    void OnModelBrowse();
    void OnOutputBrowse();
    void OnMode();
    void OnLoad();
    void enableDuringLoad(bool enabled);
    void showRegion();

    CTopogGridWizardSheet* m_owner;
    std::string m_model, m_output;
    bool m_layoutOk = true;
    bool m_loaded = false;
    bool m_loading = false, m_stop = false;
    kvgrav::DemExtractResult m_last;
};
