#pragma once
// The UTM zone of "Set Projection", with its central meridian kept consistent while the user types.
#include "XyzConvertIds.h"
#include "kv/ui/dialog.h"

class CUtmDefinitionsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = IDD_UTM_DEFINITIONS };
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
