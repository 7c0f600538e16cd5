#pragma once
// The map viewer's document: the raster and its copy, the registered points, the georeference (extent and cell
// size), the style of new drawn objects, and the operations that load and save rasters, write the georeferencing
// file, fit the registration, resample the raster north up and resize it.
#include <memory>
#include <string>
#include <vector>

#include "GeoReference.h"
#include "kv/imaging/zqimage.h"
#include "kv/ui/doc.h"
#include "kv/ui/gdi.h"
#include "kv/ui/image.h"
#include "kv/uikit/ProgressBar.h"

class CZQGeoMapView;

class CZQGeoMapDoc : public CDocument {
    DECLARE_MESSAGE_MAP()
public:
    CZQGeoMapDoc();
    ~CZQGeoMapDoc() override;
    BOOL OnNewDocument() override;

    // Reads the raster into a new image first: on failure (the kit's text in a message) the open raster, its
    // points and objects stay. FALSE without a message for a path without extension.
    BOOL LoadRaster(const std::string& path);
    // Saves a copy with the drawn objects and point markers burnt in; refuses (with a message) a size the
    // format cannot hold.
    bool SaveRaster(const std::string& path, DWORD imageType);
    // Writes the georeferencing files the user picks for m_strImageFile; a raster without an extent gets a
    // message and nothing is written (FALSE).
    BOOL SaveGeoMap();
    void ComputeRegistration();
    // Resamples source (the raster itself when null) north up through the coefficients. A refusal changes
    // nothing.
    void Resample(const CxImage* source = nullptr);
    void ModifyImage();
    float GetMaxZoom() const;
    static std::string GetFileExtension(const std::string& path);
    static std::string ExtractBaseName(const std::string& path);
    // The format of a raster file's lower-cased extension (0 for any other).
    static DWORD ImageTypeOf(const std::string& extension);

    std::unique_ptr<CxImage> m_pImage;
    std::unique_ptr<CxImage> m_pOriginal;
    std::vector<RegisteredPoint> m_points;
    CZQGeoMapView* m_pView = nullptr;
    float m_fMaxZoom = 0;
    std::string m_strImageFile;
    std::string m_strImageTitle;
    int m_nImageHeight = 0;
    int m_nImageWidth = 0;
    BOOL m_bLoaded = FALSE;
    BOOL m_bGrayScale = FALSE;
    BOOL m_bModifyMode = FALSE;
    float m_fMinX = 0, m_fMinY = 0, m_fMaxX = 0, m_fMaxY = 0;
    double m_dCellSize = -1.0;
    double m_coefX[3] = {0, 0, 0};
    double m_coefY[3] = {0, 0, 0};
    int m_nLineStyle = 1;
    int m_nLineWidth = 1;
    COLORREF m_crLine = RGB(100, 100, 100);
    int m_nSymbol = 5;
    int m_nSymbolSize = 20;
    COLORREF m_crSymbol = RGB(255, 0, 0);
    LOGFONT m_logFont{};
    COLORREF m_crText = RGB(255, 0, 0);
    CProgressBar m_progress;
    BOOL m_bGeoReferenced = FALSE;
    // The raster shown was made by a resampling and has no file of its own yet: side files would name the raster
    // it was made from.
    BOOL m_bRasterUnsaved = FALSE;
    // The projection the points were registered in (zone, hemisphere, ellipsoid), for the TAB file; not known
    // for a raster loaded anew, resized into pixel units, shifted, or registered as polar stereographic.
    MapProjection m_projection;

private:
    bool resampleImage(const CxImage& source, const ResamplePlan& plan, const AffineCoefficients& c);
    void OnUpdateLoaded(CCmdUI* ui);
    void OnUpdateEditPoints(CCmdUI* ui);
    void OnUpdateThreePoints(CCmdUI* ui);
};

// Writes a raster file: the one place the program writes files of its own.
bool WriteRasterFile(CxImage& image, const std::string& path, DWORD imageType);
// The largest side a format can hold (JPEG 65500; GIF, TGA and PCX 65535; 0 for no limit).
long long LargestSideOf(DWORD imageType);
