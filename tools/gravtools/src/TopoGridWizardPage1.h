#pragma once
// Step 1 of the regional topography grid wizard: the geographic region, typed or taken from the survey area of
// the open file's longitude and latitude channels with half a degree around it.
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CTopogGridWizardSheet;

class CTopogGridWizardPage1 : public CPropertyPage {
    DECLARE_MESSAGE_MAP()
public:
    explicit CTopogGridWizardPage1(CTopogGridWizardSheet* sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void DoDataExchange(CDataExchange* dx) override;

    double m_minLon = 0, m_maxLon = 0, m_minLat = 0, m_maxLat = 0;
    int m_fromFile = 0;
    CComboBox m_lonChannel, m_latChannel;

private:
    void OnFromFile();
    void OnSurveyArea();
    CTopogGridWizardSheet* m_owner;
};
