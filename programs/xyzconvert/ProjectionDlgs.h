#pragma once
// The two small dialogs of "Set Projection": the UTM zone with its central meridian kept consistent while the
// user types, and the six Lambert conformal conic parameters as magnitudes with a hemisphere beside each angle.
#include "CoordConversion.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CUtmDefinitionsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 148 };
    CUtmDefinitionsDlg(CWnd* parent, int zone, int centralMeridian);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    int m_centralMeridian = 279;
    int m_zone = 17;

    void OnZoneChanged();
    void OnMeridianChanged();

private:
    // Shows both values without the edits' change notices answering.
    void show();
    bool m_showing = false;
};

class CLambertDefinitionsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 147 };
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
