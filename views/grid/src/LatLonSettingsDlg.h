#pragma once
// The "Lat/Lon Settings" dialog: the latitude and longitude channels of a grid document, the graticule steps, the
// ellipsoid, the hemisphere and the east/west convention, with the UTM zone shown. Channel, zone, ellipsoid,
// hemisphere and east/west changes go into the document at once; the steps and the final channels wait for OK.
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CKVGridDoc;
class CKVGridView;

class CLatLonSettingsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // The channels are file indices, -1 for none.
    CLatLonSettingsDlg(int lonChannel, int latChannel, CKVGridDoc* doc, CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnChannelChange();
    void OnEastWestChange();
    void OnHemisphereChange();
    void OnEllipsoidChange();
    void OnZoneChange();
    void OnSwatchClicked();
    void OnFontClicked();
    void OnPaint();

    // The display positions chosen, valid after OK (-1 for none).
    int m_nLonPosition = -1, m_nLatPosition = -1;

    CComboBox m_cbLon, m_cbLat, m_cbEastWest, m_cbHemisphere, m_cbEllipsoid;
    double m_dLonStep = 0, m_dLatStep = 0;
    int m_nZone = 0;
    int m_nLonChannel, m_nLatChannel;
    CKVGridDoc* m_pDoc;
    COLORREF m_clrSwatch = RGB(10, 10, 10);
    // The swatch control's rectangle in client coordinates, inside its sunken edge.
    RECT m_rcSwatch{};

private:
    CKVGridView* view() const;
    // The channels of both selections into the document and the zone of the first longitude.
    void applyChannels();
    void showZone();
    static int positionOf(const CComboBox& box);
};
