#pragma once
// The working object of every export: the window to capture, the target file, the georeference copied from the
// caller, and the raster size its side files are written with.
#include <string>

#include "kv/imaging/zqimage.h"
#include "kv/sys/file_dialog.h"
#include "kv/ui/dc.h"
#include "kv/ui/dialog.h"
#include "kv/ui/image.h"

constexpr UINT IDD_RASTER_TYPE = 7002;
constexpr int IDC_RASTER_ONLY = 7005, IDC_RASTER_GEO = 7006;
constexpr UINT IDD_GEO_FORMAT = 7003;
constexpr int IDC_GEO_DEZIZ = 7002, IDC_GEO_WORLD = 7003, IDC_GEO_TAB = 7004;

// The format number of an extension, compared exactly ("JPG" is not "jpg").
DWORD FormatOfExtension(const std::string& ext);
extern const char* const kImageSaveFilter;

class CImageExporter {
public:
    explicit CImageExporter(CWnd* view = nullptr);
    virtual ~CImageExporter();

    CWnd* m_pView;
    std::string m_strFile;
    double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    double m_scale = 1.0;
    MapProjection m_projection;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nKind = 17;
    BOOL m_bWholeWindow = FALSE;

    // Captures the view and saves it to m_strFile (asking for it when empty): 1 when the file was written.
    int Export();
    void CopyInfo(const MapInfo& info);
    // The side files the user chooses for the raster, with the report of what was written.
    // True when every side file chosen was written (false when the choice was cancelled).
    bool WriteSideFiles(const std::string& raster);

private:
    bool chooseFile();
    int exportMetafile(bool windows);
};

// "Select Raster Type": 0 raster only, 1 raster with its side files.
class CRasterTypeDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CRasterTypeDlg();
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnRadio();
    int m_nType = 0;
};

// "Select GeoMap Format": which side files to write.
class CGeoFormatDlg : public CDialog {
public:
    CGeoFormatDlg();
    void DoDataExchange(CDataExchange* dx) override;
    int m_bDeziz = 1, m_bWorld = 1, m_bTab = 1;
};
