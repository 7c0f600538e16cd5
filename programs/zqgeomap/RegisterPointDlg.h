#pragma once
// The map coordinates of the picked pixel: typed as UTM easting and northing, or as longitude and latitude
// converted on a chosen ellipsoid and zone; Add Point registers the pixel with them.
#include <string>

#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CZQGeoMapView;

class CRegisterPointDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CRegisterPointDlg(CZQGeoMapView* view);
    // The modeless dialog over the view.
    BOOL Create(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    void OnKindUtm();
    void OnKindLonLat();
    void OnUseCM();
    void OnUseZone();
    void OnEllipsoidChange();
    void OnZoneChange();
    void OnMeridianChange();
    void OnLongitudeChange();
    void OnMembersChange();
    void OnNothing() { }
    void CalculateCoordinates();
    // The hemisphere lists into the south flag and the east/west sign (no selection keeps a flag).
    void ReadHemispheres();
    bool ValidateCoordinates();
    // A text of digits, points and a leading minus (several points pass); a single character must be a digit.
    static bool IsNumberText(const std::string& text);

    int m_nEllipsoidCode = 22;
    int m_nSouth = 0;
    int m_nEastWest = -1;
    int m_bIrish = 0;
    int m_nSavedCM = 279, m_nSavedZone = 17;
    double m_dX = 0, m_dY = 0;
    int m_nKind = 0;
    double m_dLatitude = 0, m_dLongitude = 0;
    int m_bPolar = 0;
    int m_nMeridianOrZone = 0;
    int m_nCM = 279;
    int m_nZone = 17;
    CComboBox m_eastWest, m_southNorth, m_ellipsoid;

private:
    void enableByKind();
    void enable(int id, bool on);
    // Reads the members; false (with the framework's prompt) when a text is refused.
    bool readMembers();
    void showMembers();
    CZQGeoMapView* m_pView;
    bool m_exchanging = false;
};
