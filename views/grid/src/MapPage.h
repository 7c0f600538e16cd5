#pragma once
// The Map page of the Tools dialog: the georeferenced raster map shown under the data. Load reads a georeference
// file (".map", world or MapInfo TAB file) and the raster it names; Apply takes the page's raster.
#include <string>

#include "ToolsPage.h"
#include "kv/imaging/zqimage.h"

constexpr int IDC_MAP_RASTER = 15087, IDC_MAP_DRAW = 15086, IDC_MAP_GEOREF = 15089, IDC_MAP_RASTER_MODE = 15108,
              IDC_MAP_LOAD = 15088, IDC_MAP_SAVE = 15015, IDC_MAP_SAVE_RASTER = 15139;

class CMapPage : public CToolsPage {
    DECLARE_MESSAGE_MAP()
public:
    CMapPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override { OnApply(); }
    void EnableControls();

    // The filter the open dialog shows first for the last path's extension: 1 for none or ".map", 3 for ".tab",
    // 2 for any other (the world files).
    static int FirstFilterIndex(const std::string& lastPath);
    static const char* const kFilter;

    void OnLoad();
    void OnDrawMap();
    void OnApply();
    void OnSave();
    void OnRasterMode();
    void MapRepaint();

    std::string m_strRaster;
    BOOL m_bDrawMap = FALSE;
    std::string m_strGeoref;
    BOOL m_bRasterMode = FALSE;

private:
    // The extent the last Load read, for the raster Apply takes (none before a Load read one).
    bool m_bHaveExtent = false;
    MapInfo m_info;
    bool takeRaster();
};
