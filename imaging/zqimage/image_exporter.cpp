/*
 * Captures what a window draws and saves it to a file whose extension picks the format.
 * ImageExporter lends a CImageExporter the view and the caller's file name, and hands the final
 * name back. Export settles the name first, then has the view paint itself into a memory bitmap by
 * a UM_DRAW_TO_DC message. Raster formats save that bitmap, while "emf" and "wmf" send the message
 * again to a metafile DC. The raster size is recorded only once the file is written. OpenImage
 * goes the other way and loads a raster from a file.
 */
#include "image_exporter.h"

#include <cmath>

#include "georef_files.h"
#include "kv/core/UAC.h"
#include "kv/ui/dc.h"
#include "kv/ui/view.h"

using kvimaging::FileNameOf;
using kvimaging::Lower;
using kvimaging::SplitPath;

// Pairs of description and pattern separated by bars, the double bar ending the list.
const char* const kImageSaveFilter =
    "JPEG Bitmap (*.jpg)|*.jpg|Windows Bitmap (*.bmp)|*.bmp|CompuServe Bitmap (*.gif)|*.gif|"
    "Portable Network Graphic (*.png)|*.png|Tagged Image File (*.tif)|*.tif|Truevision Targa Bitmap (*.tga)|*.tga|"
    "PC Paintbrush (*.pcx)|*.pcx|Windows Metafile (*.wmf)|*.wmf|Enhanced Windows Metafile (*.emf)|*.emf||";

namespace {

// WS_GROUP on the first radio button opens the group and on OK closes it, so DDX_Radio counts just
// the two radio buttons.
const KVDialogResource rasterTypeDialog(
    {IDD_RASTER_TYPE,
     "Select Raster Type",
     216,
     89,
     "MS Sans Serif",
     8,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {-1, KVCtl::GroupBox, "", 13, 3, 192, 56},
         {IDC_RASTER_ONLY, KVCtl::RadioButton, "Raster Only", 27, 17, 53, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_RASTER_GEO, KVCtl::RadioButton, "Raster with Georeferenced File", 27, 38, 113, 10, BS_AUTORADIOBUTTON},
         {IDOK, KVCtl::PushButton, "OK", 47, 68, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 109, 68, 50, 14, WS_TABSTOP},
     }});

const KVDialogResource geoFormatDialog(
    {IDD_GEO_FORMAT,
     "Select GeoMap Format",
     178,
     111,
     "MS Sans Serif",
     8,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {-1, KVCtl::GroupBox, "GeoMap Format", 13, 10, 151, 75},
         {IDC_GEO_DEZIZ, KVCtl::CheckBox, "DEZiz", 24, 25, 39, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_GEO_WORLD, KVCtl::CheckBox, "ArcView World File", 24, 44, 75, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_GEO_TAB, KVCtl::CheckBox, "MapInfo TAB File", 24, 64, 71, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "OK", 31, 90, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 95, 90, 50, 14, WS_TABSTOP},
     }});

// The DC of the view as it draws on screen.
void PrepareClientDC(CWnd* view, CDC& dc)
{
    // OnPrepareDC lets a view set its mapping and scroll origin; the null second argument means
    // drawing for the screen, not printing. Other windows keep the DC's defaults.
    if (auto* v = dynamic_cast<CView*>(view)) v->OnPrepareDC(&dc, nullptr);
}

void ShowImageError(const CxImage& image, const char* fallback)
{
    const std::string text = image.GetLastError();
    AfxMessageBox(text.empty() ? fallback : text);
}

}  // namespace

// Expects the extension without its dot. "emf" and "wmf" come out as unknown, so both callers deal
// with them before asking.
DWORD FormatOfExtension(const std::string& ext)
{
    if (ext == "bmp") return CXIMAGE_FORMAT_BMP;
    if (ext == "gif") return CXIMAGE_FORMAT_GIF;
    if (ext == "jpg" || ext == "jpeg") return CXIMAGE_FORMAT_JPG;
    if (ext == "png") return CXIMAGE_FORMAT_PNG;
    if (ext == "ico") return CXIMAGE_FORMAT_ICO;
    if (ext == "tif" || ext == "tiff") return CXIMAGE_FORMAT_TIF;
    if (ext == "tga") return CXIMAGE_FORMAT_TGA;
    if (ext == "pcx") return CXIMAGE_FORMAT_PCX;
    if (ext == "wbmp") return CXIMAGE_FORMAT_WBMP;
    return CXIMAGE_FORMAT_UNKNOWN;
}

// ----------------------------------------------------------------------------------------- dialogs

BEGIN_MESSAGE_MAP(CRasterTypeDlg, CDialog)
ON_BN_CLICKED(IDC_RASTER_ONLY, &CRasterTypeDlg::OnRadio)
ON_BN_CLICKED(IDC_RASTER_GEO, &CRasterTypeDlg::OnRadio)
END_MESSAGE_MAP()

CRasterTypeDlg::CRasterTypeDlg() : CDialog(IDD_RASTER_TYPE, nullptr)
{
}

void CRasterTypeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Moves the index of the checked button in its group: 0 for IDC_RASTER_ONLY, 1 for
    // IDC_RASTER_GEO.
    DDX_Radio(dx, IDC_RASTER_ONLY, m_nType);
}

void CRasterTypeDlg::OnRadio()
{
    UpdateData(TRUE);
}

void CRasterTypeDlg::OnOK()
{
    // The base OnOK is not called, so the choice has to be read here before the dialog closes.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

CGeoFormatDlg::CGeoFormatDlg() : CDialog(IDD_GEO_FORMAT, nullptr)
{
}

void CGeoFormatDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_GEO_DEZIZ, m_bDeziz);
    DDX_Check(dx, IDC_GEO_WORLD, m_bWorld);
    DDX_Check(dx, IDC_GEO_TAB, m_bTab);
}

// ---------------------------------------------------------------------------------------- exporter

CImageExporter::CImageExporter(CWnd* view) : m_pView(view)
{
}

CImageExporter::~CImageExporter() = default;

// Leaves the raster size alone, as that comes from Export.
void CImageExporter::CopyInfo(const MapInfo& info)
{
    m_nKind = info.kind;
    m_x0 = info.x0;
    m_y0 = info.y0;
    m_x1 = info.x1;
    m_y1 = info.y1;
    m_scale = info.scale;
    m_projection = info.projection;
}

bool CImageExporter::chooseFile()
{
    std::string path, ext;
    if (!CUAC::BrowseFileToSaveGetExt(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, kImageSaveFilter, path, "", ext) ||
        path.empty())
        return false;
    // Only the file name is searched for a dot, so one in a folder does not count:
    // "/maps.old/plan" with "jpg" becomes "/maps.old/plan.jpg". A cancelled dialog leaves
    // m_strFile as it was.
    if (FileNameOf(path).find('.') == std::string::npos && !ext.empty()) path += "." + ext;
    m_strFile = path;
    return true;
}

int CImageExporter::Export()
{
    if (!m_pView) return 0;
    if (m_strFile.empty() && !chooseFile()) return 0;

    CClientDC dc(m_pView);
    PrepareClientDC(m_pView, dc);
    CRect rect;
    if (m_bWholeWindow)
        m_pView->GetWindowRect(&rect);
    else
        m_pView->GetClientRect(&rect);
    const int w = rect.Width(), h = rect.Height();
    CBitmap bitmap;
    CxImage image;
    // An empty window skips the capture, leaving the image invalid for the check below to report.
    if (w > 0 && h > 0 && bitmap.CreateCompatibleBitmap(&dc, w, h)) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(&bitmap);
        // A new bitmap's pixels are undefined, so whatever the view does not paint must be made
        // white first.
        memory.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
        m_pView->SendMessage(UM_DRAW_TO_DC, reinterpret_cast<WPARAM>(static_cast<CDC*>(&memory)), 0);
        // GDI cannot read a bitmap's bits reliably while it is selected into a DC, so it is taken
        // out before the copy.
        memory.SelectObject(old);
        image.CreateFromHBITMAP(&bitmap);
    }
    if (!image.IsValid()) {
        ShowImageError(image, "The window's drawing could not be captured; nothing was saved.");
        return 0;
    }

    const std::string ext = Lower(SplitPath(m_strFile).ext);
    if (ext.empty()) return 0;
    if (ext == "emf" || ext == "wmf") return exportMetafile(ext == "wmf");
    const DWORD format = FormatOfExtension(ext);
    // GIF holds at most 256 colours. The quantizer must see the pixels before it can give a
    // palette, and the image is then mapped to that palette at 8 bits; TIFF takes the same path.
    if (format == CXIMAGE_FORMAT_GIF || format == CXIMAGE_FORMAT_TIF) {
        CQuantizer quantizer(256, 7);
        quantizer.ProcessImage(image.GetDIB());
        RGBQUAD palette[256] = {};
        quantizer.SetColorTable(palette);
        image.DecreaseBpp(8, false, palette, 256);
    }
    if (!image.Save(m_strFile, format)) {
        ShowImageError(image, "The image could not be saved.");
        return 0;
    }
    m_nWidth = static_cast<int>(image.GetWidth());
    m_nHeight = static_cast<int>(image.GetHeight());
    return 1;
}

int CImageExporter::exportMetafile(bool windows)
{
    CClientDC dc(m_pView);
    PrepareClientDC(m_pView, dc);
    CRect rect;
    m_pView->GetWindowRect(&rect);
    const int w = rect.Width(), h = rect.Height();
    // A device reporting no resolution counts as 96 dpi, which also keeps the divisions below from
    // dividing by zero.
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX) > 0 ? dc.GetDeviceCaps(LOGPIXELSX) : 96;
    const int dpiY = dc.GetDeviceCaps(LOGPIXELSY) > 0 ? dc.GetDeviceCaps(LOGPIXELSY) : 96;
    // The frame is in hundredths of a millimetre, 2540 to the inch, rounded to nearest: 100 pixels
    // at 96 dpi give 2645.83, so 2646.
    RECT frame{0, 0, static_cast<int>(std::trunc(w * 2540.0 / dpiX + 0.5)),
               static_cast<int>(std::trunc(h * 2540.0 / dpiY + 0.5))};
    CMetaFileDC meta;
    if (!meta.CreateEnhanced(&dc, m_strFile.c_str(), &frame, "")) {
        AfxMessageBox(windows ? "Unable to Create Temporary EMF File" : "Unable to Create EMF File");
        return 0;
    }
    meta.SetViewportOrg(0, 0);
    m_pView->SendMessage(UM_DRAW_TO_DC, reinterpret_cast<WPARAM>(static_cast<CDC*>(&meta)), 0);
    // Closing ends the recording, so it must follow the drawing.
    if (!meta.CloseEnhanced()) {
        AfxMessageBox(windows ? "Unable to Write WMF File" : "Unable to Write EMF File");
        return 0;
    }
    m_nWidth = w;
    m_nHeight = h;
    return 1;
}

// -------------------------------------------------------------------------------------- the exports

int ImageExporter(CWnd* view, std::string& file)
{
    if (!view) return 0;
    CImageExporter exporter(view);
    exporter.m_strFile = file;
    const int written = exporter.Export();
    // Copied back even when the export fails, so the caller sees a name picked in the dialog.
    file = exporter.m_strFile;
    return written;
}

// *image must be null or a CxImage made with new, since it is deleted and replaced; the caller
// owns the new one. A metafile extension returns 0 with *image untouched. A result of 1 says only
// that an object was made, so IsValid tells whether it holds a picture.
int OpenImage(CxImage** image, std::string file)
{
    if (!image) return 0;
    const std::string ext = SplitPath(file).ext;
    if (ext == "emf" || ext == "wmf") return 0;
    delete *image;
    *image = new CxImage(file, FormatOfExtension(ext));
    return 1;
}
