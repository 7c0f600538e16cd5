/*
 * Keeps the raster and its georeference in step through load, registration, resampling and save.
 * ComputeRegistration fits the registered points into m_coefX and m_coefY; Resample must follow
 * it, as it reads those coefficients, and it sets the extent and cell size that SaveGeoMap writes.
 * A new raster is built before it replaces the old one, so a refusal keeps the open one. A
 * resampled raster is marked unsaved, and SaveGeoMap refuses it until SaveRaster has given it a
 * file.
 */
#include "ZQGeoMapDoc.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/imaging/zqimage.h"
#include "kv/prompt.h"
#include "kv/ui/frame.h"

BEGIN_MESSAGE_MAP(CZQGeoMapDoc, CDocument)
ON_UPDATE_COMMAND_UI(ID_ZOOM_IN, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_ZOOM_OUT, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_ACTUAL_SIZE, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_IMAGE_MOVE, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_DRAW_LINE, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_DRAW_POINT, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_ANNOTATION, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_DRAW_OPTION, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_GRAY_SCALE, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_SHIFT_COORDINATES, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_CLEAR_POINTS, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_IMAGE_MODIFY, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_SAVE_AS_RASTER, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_SAVE_AS_GEOMAP, &CZQGeoMapDoc::OnUpdateLoaded)
ON_UPDATE_COMMAND_UI(ID_EDIT_POINTS, &CZQGeoMapDoc::OnUpdateEditPoints)
ON_UPDATE_COMMAND_UI(ID_IMAGE_REGISTER, &CZQGeoMapDoc::OnUpdateThreePoints)
ON_UPDATE_COMMAND_UI(ID_CREATE_NEW_IMAGE, &CZQGeoMapDoc::OnUpdateThreePoints)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CZQGeoMapDoc, CDocument)

namespace {
// Used when the source pixel buffer cannot be had; the later allocations, and the copies in
// LoadRaster and SaveRaster, report kMemoryMessage.
constexpr const char* kMemory1Message = "Sorry! Memory1 error happened.\nNew image file cannot be created.";
constexpr const char* kMemoryMessage = "Sorry! Memory error happened.\nNew image file cannot be created.";

std::string lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Names the formats that LargestSideOf limits, since only SaveRaster's refusal message asks for a
// name; a new limit there wants a name here.
const char* formatName(DWORD type)
{
    switch (type) {
    case CXIMAGE_FORMAT_JPG: return "JPEG";
    case CXIMAGE_FORMAT_GIF: return "GIF";
    case CXIMAGE_FORMAT_TGA: return "TGA";
    case CXIMAGE_FORMAT_PCX: return "PCX";
    default: return "image";
    }
}

}  // namespace

CZQGeoMapDoc::CZQGeoMapDoc()
{
    m_logFont.lfHeight = 16;
    m_logFont.lfWeight = FW_BOLD;
    m_logFont.lfCharSet = 0;
    m_progress.Create("Transforming ......", 100, 100, FALSE, 0);
    m_progress.Clear();
}

CZQGeoMapDoc::~CZQGeoMapDoc() = default;

BOOL CZQGeoMapDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return FALSE;
    // The last view in the list, or null without one; the uses of m_pView below test for null.
    m_pView = Views().empty() ? nullptr : dynamic_cast<CZQGeoMapView*>(Views().back());
    return TRUE;
}

std::string CZQGeoMapDoc::GetFileExtension(const std::string& path)
{
    // The path maps/site.PNG gives PNG with its case kept, so LoadRaster lowers it before
    // ImageTypeOf; no dot gives an empty string.
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string CZQGeoMapDoc::ExtractBaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return path;
    std::string name = path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Compares exactly, so the extension must already be lower case; TIF would be unknown.
DWORD CZQGeoMapDoc::ImageTypeOf(const std::string& e)
{
    if (e == "bmp") return CXIMAGE_FORMAT_BMP;
    if (e == "gif") return CXIMAGE_FORMAT_GIF;
    if (e == "jpg" || e == "jpeg") return CXIMAGE_FORMAT_JPG;
    if (e == "png") return CXIMAGE_FORMAT_PNG;
    if (e == "ico") return CXIMAGE_FORMAT_ICO;
    if (e == "tif" || e == "tiff") return CXIMAGE_FORMAT_TIF;
    if (e == "tga") return CXIMAGE_FORMAT_TGA;
    if (e == "pcx") return CXIMAGE_FORMAT_PCX;
    if (e == "wbmp") return CXIMAGE_FORMAT_WBMP;
    if (e == "wmf" || e == "emf") return CXIMAGE_FORMAT_WMF;
    return CXIMAGE_FORMAT_UNKNOWN;
}

float CZQGeoMapDoc::GetMaxZoom() const
{
    if (!m_pImage || !m_pImage->IsValid()) return 0;
    return MaxZoomFor(int(m_pImage->GetWidth()), int(m_pImage->GetHeight()));
}

BOOL CZQGeoMapDoc::LoadRaster(const std::string& path)
{
    const std::string extension = lower(GetFileExtension(path));
    if (extension.empty()) return FALSE;
    // The new raster and its copy are made before anything of the open one goes.
    auto image = std::make_unique<CxImage>(path, ImageTypeOf(extension));
    if (!image->IsValid()) {
        AfxMessageBox(image->GetLastError());
        return FALSE;
    }
    auto original = std::make_unique<CxImage>(*image, true, true, true);
    if (!original->IsValid()) {
        AfxMessageBox(kMemoryMessage);
        return FALSE;
    }
    m_pImage = std::move(image);
    m_pOriginal = std::move(original);
    m_nImageWidth = int(m_pImage->GetWidth());
    m_nImageHeight = int(m_pImage->GetHeight());
    m_bLoaded = TRUE;
    m_fMaxZoom = GetMaxZoom();
    m_strImageFile = path;
    m_strImageTitle = ExtractBaseName(path);
    m_bRasterUnsaved = FALSE;
    m_projection = MapProjection{};
    SetTitle(path);
    if (m_pView)
        m_pView->ResetView();
    else {
        // With no view to reset, the previous raster's points and extent would otherwise be
        // applied to the new one.
        m_points.clear();
        m_bGrayScale = FALSE;
        m_fMinX = m_fMinY = m_fMaxX = m_fMaxY = 0;
    }
    return TRUE;
}

long long LargestSideOf(DWORD imageType)
{
    switch (imageType) {
    case CXIMAGE_FORMAT_JPG: return 65500;
    case CXIMAGE_FORMAT_GIF:
    case CXIMAGE_FORMAT_TGA:
    case CXIMAGE_FORMAT_PCX: return 65535;
    default: return 0;
    }
}

bool WriteRasterFile(CxImage& image, const std::string& path, DWORD imageType)
{
    return image.Save(path, imageType);
}

bool CZQGeoMapDoc::SaveRaster(const std::string& path, DWORD imageType)
{
    bool saved = false;
    if (m_pImage && m_pImage->IsValid()) {
        const long long side = LargestSideOf(imageType);
        const long long w = m_pImage->GetWidth(), h = m_pImage->GetHeight();
        // A raster of 70000 x 400 is refused as JPEG, whose limit is 65500, while PNG has the
        // limit 0, which skips the test.
        if (side > 0 && (w > side || h > side)) {
            AfxMessageBox("The image of " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels is too large for a " + formatName(imageType) + " file (at most " +
                          std::to_string(side) + " pixels a side).\nPlease choose another format.");
        } else {
            // Objects and markers are burnt into a copy, so m_pImage stays without them and a
            // second save does not draw them twice.
            CxImage copy(*m_pImage);
            if (!copy.IsValid()) {
                AfxMessageBox(kMemoryMessage);
            } else {
                if (m_pView) {
                    m_pView->BurnObjects(copy);
                    m_pView->BurnRegisteredPoints(copy);
                }
                saved = WriteRasterFile(copy, path, imageType);
                if (!saved)
                    AfxMessageBox("The raster could not be saved as " + path + ":\n" + copy.GetLastError() +
                                  "\nThe map still shows the raster of " + m_strImageFile + ".");
            }
        }
    }
    // Only a written file becomes the document's raster; SaveGeoMap works from m_strImageFile, so
    // a failed save must leave the old path.
    if (saved) {
        m_strImageFile = path;
        m_strImageTitle = ExtractBaseName(path);
        m_bRasterUnsaved = FALSE;
        // The frames show the document's title, the raster's path.
        SetTitle(path);
    }
    return saved;
}

// Two guards run before anything is written: the extent must be positive on both axes, the negated
// comparison also catching NaN, and the raster must have its own file.
BOOL CZQGeoMapDoc::SaveGeoMap()
{
    // Without an extent the side files would say pixel size 0.
    if (!(m_fMaxX > m_fMinX) || !(m_fMaxY > m_fMinY)) {
        AfxMessageBox("The raster has no georeference yet.\nRegister at least 3 points and create a new image "
                      "first.\nNothing was saved.");
        return FALSE;
    }
    if (m_bRasterUnsaved) {
        AfxMessageBox("The new image has not been saved yet.\nSave it with Save As Raster first, then Save As "
                      "GeoMap: the georeferencing files belong to the new image's file.\nNothing was saved.");
        return FALSE;
    }
    MapInfo info;
    info.kind = 17;
    info.x0 = m_fMinX;
    info.y0 = m_fMinY;
    info.x1 = m_fMaxX;
    info.y1 = m_fMaxY;
    info.scale = m_dCellSize;
    info.rasterFile.clear();
    info.projection = m_projection;
    std::string raster = m_strImageFile;
    return SaveRasterToMapFile(raster, info) ? TRUE : FALSE;
}

// Stores three coefficients per axis for a later Resample; the raster is not touched.
void CZQGeoMapDoc::ComputeRegistration()
{
    m_progress.SetRange(0, 100, 10);
    m_progress.SetPos(10);
    m_progress.SetPos(30);
    const AffineCoefficients c = FitAffine(m_points);
    std::copy(std::begin(c.x), std::end(c.x), m_coefX);
    m_progress.SetPos(40);
    std::copy(std::begin(c.y), std::end(c.y), m_coefY);
    m_progress.SetPos(50);
}

void CZQGeoMapDoc::Resample(const CxImage* source)
{
    if (!m_pImage || !m_pImage->IsValid()) return;
    const CxImage& from = source && source->IsValid() ? *source : *m_pImage;
    AffineCoefficients c;
    std::copy(std::begin(m_coefX), std::end(m_coefX), c.x);
    std::copy(std::begin(m_coefY), std::end(m_coefY), c.y);
    const ResamplePlan plan = PlanResample(c, from.GetWidth(), from.GetHeight(), m_bModifyMode);
    if (!plan.ok) {
        m_progress.Clear();
        AfxMessageBox(plan.message);
        return;
    }
    // The cell size changes only together with the raster and extent that resampleImage has put in
    // place.
    if (resampleImage(from, plan, c)) m_dCellSize = plan.cell;
}

bool CZQGeoMapDoc::resampleImage(const CxImage& source, const ResamplePlan& plan, const AffineCoefficients& c)
{
    const std::int64_t W = source.GetWidth(), H = source.GetHeight();
    // The source's pixels.
    std::vector<std::uint32_t> from;
    try {
        // Four bytes a pixel: 10000 x 10000 takes 400 MB, so a failed allocation is caught and
        // becomes a message.
        from.resize(std::size_t(W * H));
    } catch (const std::bad_alloc&) {
        m_progress.Clear();
        AfxMessageBox(kMemory1Message);
        return false;
    }
    for (std::int64_t r = 0; r < H; ++r) {
        std::uint32_t* row = from.data() + r * W;
        for (std::int64_t col = 0; col < W; ++col) {
            const RGBQUAD q = source.GetPixelColor(long(col), long(r), false);
            // Packed as 0x00RRGGBB: red 255, green 128, blue 0 gives 0x00FF8000.
            row[col] = (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
        }
    }
    // The new raster, white.
    std::vector<std::uint32_t> to;
    try {
        to.resize(std::size_t(plan.width * plan.height));
    } catch (const std::bad_alloc&) {
        m_progress.Clear();
        AfxMessageBox(kMemoryMessage);
        return false;
    }
    m_progress.SetPos(60);
    for (std::int64_t r = 0; r < plan.height; ++r) {
        // The bar moves at each fifth: with 100 rows, row 20 sets 65 and row 80 sets 95.
        for (int k = 1; k <= 4; ++k)
            if (r == plan.height * k / 5) m_progress.SetPos(55 + 10 * k);
        std::fill_n(to.data() + r * plan.width, plan.width, 0x00FFFFFFu);
    }
    m_progress.SetPos(100);
    // One step per ten rows: H = 2400 gives a range of 240, matched by r / 10 in the callback.
    m_progress.SetRange(0, int(H / 10), 1);
    m_progress.SetPos(0);
    MapPixels(c, plan, from.data(), W, H, to.data(), [this](std::int64_t r) {
        if (r % 10 == 0) m_progress.SetPos(int(r / 10));
    });
    // Swapping with an empty vector frees the memory now; clear would keep it while the images are
    // built.
    std::vector<std::uint32_t>().swap(from);

    // The new raster and its copy are made before the old ones go.
    bool made = false;
    auto image = std::make_unique<CxImage>();
    {
        // The block ends the bitmap's life before the second copy is made, which lowers the peak
        // memory.
        CBitmap bitmap;
        // The comma expression frees the pixel buffer once CreateBitmap has copied it and before
        // the image is built; && skips both if the bitmap failed.
        made = bitmap.CreateBitmap(int(plan.width), int(plan.height), 1, 32, to.data()) &&
               (std::vector<std::uint32_t>().swap(to), image->CreateFromHBITMAP(&bitmap));
    }
    std::unique_ptr<CxImage> original;
    if (made) {
        original = std::make_unique<CxImage>(*image);
        made = original->IsValid();
    }
    if (!made) {
        m_progress.Clear();
        AfxMessageBox(kMemoryMessage);
        return false;
    }
    m_pImage = std::move(image);
    m_pOriginal = std::move(original);
    m_nImageWidth = int(plan.width);
    m_nImageHeight = int(plan.height);
    m_bLoaded = TRUE;
    // No file holds these pixels yet; the flag falls when SaveRaster succeeds or another raster is
    // loaded.
    m_bRasterUnsaved = TRUE;
    m_progress.SetPos(0);
    m_progress.Clear();
    if (m_pView)
        m_pView->ResetView();
    else
        m_points.clear();
    // Written after ResetView, so the new extent stands whatever the reset does to the fields.
    m_fMinX = float(plan.minX);
    m_fMinY = float(plan.minY);
    m_fMaxX = float(plan.maxX);
    m_fMaxY = float(plan.maxY);
    if (m_pView) m_pView->Invalidate();
    return true;
}

void CZQGeoMapDoc::ModifyImage()
{
    if (!m_pImage || !m_pImage->IsValid()) return;
    // W and H are the raster's real size, while W2 and H2 take the wanted size from the members,
    // which therefore have to be set before the call.
    const int W = int(m_pImage->GetWidth()), H = int(m_pImage->GetHeight());
    const double W2 = m_nImageWidth, H2 = m_nImageHeight;
    // The registered points come back when the resampling is refused.
    std::vector<RegisteredPoint> kept = std::move(m_points);
    const CxImage* before = m_pImage.get();
    m_points.clear();
    // The corners map old pixels to new units with Y upwards: from 400 x 300 to 800 x 600, the top
    // left (0, 0) goes to (0, 600) and the bottom right (400, 300) to (800, 0).
    m_points.push_back({0, 0, 0, H2});
    m_points.push_back({W, 0, W2, H2});
    m_points.push_back({0, H, 0, 0});
    m_points.push_back({W, H, W2, 0});
    // Resample hands the flag to PlanResample; it is cleared at the end so that an ordinary
    // registration is planned without it.
    m_bModifyMode = TRUE;
    ComputeRegistration();
    Resample();
    // An unchanged pointer means the resampling was refused. The old pointer is compared but not
    // dereferenced, as a successful swap has deleted its object; the new image was allocated while
    // the old one lived, so the addresses differ.
    if (m_pImage.get() == before) {
        m_points = std::move(kept);
    } else {
        m_points.clear();
        // Its map units are its own pixels now.
        m_projection = MapProjection{};
    }
    if (m_pView) m_pView->Invalidate();
    m_bModifyMode = FALSE;
}

void CZQGeoMapDoc::OnUpdateLoaded(CCmdUI* ui)
{
    ui->Enable(m_bLoaded);
}

void CZQGeoMapDoc::OnUpdateEditPoints(CCmdUI* ui)
{
    ui->Enable(m_bLoaded && !m_points.empty());
}

void CZQGeoMapDoc::OnUpdateThreePoints(CCmdUI* ui)
{
    // An affine fit has six unknowns and each point gives two equations, so three points are the
    // least.
    ui->Enable(m_points.size() >= 3);
}
