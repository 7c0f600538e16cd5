#pragma once
// Moves the whole georeference of the raster, and its registered points, by whole units.
#include "kv/ui/dialog.h"

class CZQGeoMapView;

class CShiftCoordDlg : public CDialog {
public:
    explicit CShiftCoordDlg(CZQGeoMapView* view);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // Minus the value cut to its two leading digits (534567.8 gives -530000); 0 for |c| below 10.
    static int RoundedShift(double c);

    int m_nMaxX = 0, m_nMinX = 0, m_nMaxY = 0, m_nMinY = 0;
    int m_nShiftY = 0, m_nShiftX = 0;

private:
    CZQGeoMapView* m_pView;
};
