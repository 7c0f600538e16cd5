#pragma once
// The coordinate conversion: a pair of columns chosen (found by their labels at start, or picked from the
// preview's heading menu), converted in the preview by "Convert", which locks the settings, and the whole file
// written with the results added as new columns or put in place of the source columns.
#include <cstdint>
#include <string>
#include <vector>

#include "CoordConversion.h"
#include "XyzConvertIds.h"
#include "XyzToolDlg.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

class CXyzConvertDlg;

class CCoordConversionDlg : public CXyzToolDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = IDD_COORD_CONVERSION };
    explicit CCoordConversionDlg(CXyzConvertDlg* main);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    // The settings as the controls show them (columns, hemispheres, ellipsoid, modes).
    xyz::ConversionSettings Settings();
    std::string ZoneStatus() const;
    const std::string& OutputName() const { return m_outputName; }

    xyz::LambertParameters m_lambert;
    int m_projection = 0;
    int m_centralMeridian = 279, m_zone = 17;
    int m_south = 0, m_eastWest = 1;
    int m_addOrReplace = 0;
    int m_polar = 0;
    int m_direction = 0;
    int m_clickedColumn = -1;
    int m_firstColumn = -1, m_secondColumn = -1;

    CListCtrl m_dataList;
    CComboBox m_targetProjection, m_sourceProjection, m_firstCombo, m_secondCombo, m_eastWestCombo, m_northSouthCombo,
        m_ellipsoidCombo;
    CIconTipButton m_convertButton;

    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnLatitude();
    void OnLongitude();
    void OnX();
    void OnY();
    void OnFirstChanged();
    void OnSecondChanged();
    void OnEastWestChanged();
    void OnNorthSouthChanged();
    void OnDirection0();
    void OnDirection1();
    void OnTargetProjectionChanged();
    void OnSourceProjectionChanged();
    void OnSetProjection();
    void OnConvert();
    void OnBrowseAndSave();

private:
    // 0: longitude and latitude to the projection; 1: the projection to longitude and latitude.
    void setDirection(int direction);
    void autoSelectColumns();
    void showLastHemisphere();
    void updateEastWest();
    void updateNorthSouth();
    void updateZone();
    void readHemispheres();
    void setProjectionState();
    void setConvertState();
    void showZone();
    std::string lastRowText(const CComboBox& combo) const;
    bool writeConversion();

    int m_headerIndex = -1;
    std::string m_outputName;
};
