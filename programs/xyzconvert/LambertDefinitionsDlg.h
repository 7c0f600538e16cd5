#pragma once
// The six Lambert conformal conic parameters of "Set Projection", as magnitudes with a hemisphere beside each
// angle.
#include "CoordConversion.h"
#include "XyzConvertIds.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CLambertDefinitionsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = IDD_LAMBERT_DEFINITIONS };
    CLambertDefinitionsDlg(CWnd* parent, xyz::LambertParameters& parameters);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CComboBox m_originLatitudeSide, m_originLongitudeSide, m_southernSide, m_northernSide;
    double m_originLatitude = 0, m_originLongitude = 0, m_southernParallel = 0, m_northernParallel = 0;
    double m_falseNorthing = 0, m_falseEasting = 0;

private:
    xyz::LambertParameters& m_parameters;
};
