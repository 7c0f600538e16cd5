// Pens, brushes, fonts, bitmaps, regions, image lists, and the fonts of Windows names.
#include <QApplication>
#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QPalette>

#include <cstring>
#include <map>
#include <mutex>

#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"
#include "kv/ui/resource.h"
#include "ui_private.h"

// Keeps GDI-style objects as plain descriptions or Qt images and regions, and turns them into Qt
// fonts, colours and pixels on request. Pens, brushes and fonts store a log structure; bitmaps and
// regions own a holder with a QImage or QRegion, and a shared validity flag tells whether creation
// has succeeded since the last delete. An image list must be given its cell size before pictures
// can be added, and it cuts bitmaps into cells of that size. Bitmap resources are registered by id
// in tables behind one mutex, and loading a bitmap by id searches those tables before the image
// resources.
CGdiObject::~CGdiObject() = default;

// Returns TRUE just for the first delete after a creation, since the flag is cleared here. CBitmap
// and CRgn release their own storage first and then come here for the result.
BOOL CGdiObject::DeleteObject()
{
    const BOOL was = m_valid;
    m_valid = false;
    return was;
}

// ------------------------------------------------------------------------------------------- pen, brush

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    m_log.lopnStyle = static_cast<UINT>(style);
    // The width travels in the x member of a POINT, as LOGPEN has it; y is left at 0.
    m_log.lopnWidth = POINT{width, 0};
    m_log.lopnColor = color;
    m_valid = true;
    return TRUE;
}

BOOL CPen::CreatePenIndirect(const LOGPEN* pen)
{
    if (!pen) return FALSE;
    m_log = *pen;
    m_valid = true;
    return TRUE;
}

// Returns the number of bytes filled in, or 0 with the caller's structure untouched when the
// pointer is null or the pen is not valid.
int CPen::GetLogPen(LOGPEN* pen) const
{
    if (!pen || !m_valid) return 0;
    *pen = m_log;
    return sizeof(LOGPEN);
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    m_log = LOGBRUSH{BS_SOLID, color, 0};
    m_valid = true;
    return TRUE;
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color)
{
    // For a hatched brush the third member holds the hatch style; the solid and null brushes leave
    // it 0.
    m_log = LOGBRUSH{BS_HATCHED, color, static_cast<std::uintptr_t>(hatch)};
    m_valid = true;
    return TRUE;
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush) return FALSE;
    m_log = *brush;
    m_valid = true;
    return TRUE;
}

// An index outside the cases returns FALSE and leaves the brush as it was.
BOOL CBrush::CreateStockObject(int index)
{
    switch (index) {
    case WHITE_BRUSH: return CreateSolidBrush(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return CreateSolidBrush(RGB(192, 192, 192));
    case GRAY_BRUSH: return CreateSolidBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return CreateSolidBrush(RGB(64, 64, 64));
    case BLACK_BRUSH: return CreateSolidBrush(RGB(0, 0, 0));
    // The null brush is a valid object that paints nothing, so GetLogBrush succeeds on it and
    // reports BS_NULL.
    case NULL_BRUSH:
        m_log = LOGBRUSH{BS_NULL, 0, 0};
        m_valid = true;
        return TRUE;
    default: return FALSE;
    }
}

int CBrush::GetLogBrush(LOGBRUSH* brush) const
{
    if (!brush || !m_valid) return 0;
    *brush = m_log;
    return sizeof(LOGBRUSH);
}

// Reads the application palette afresh on each call, so a palette change shows at the next call.
// Indexes without a case of their own get the window background.
COLORREF GetSysColor(int index)
{
    // The palette belongs to the application object, so this has to come before it is read.
    kvui::EnsureApp();
    const QPalette p = QApplication::palette();
    QColor c;
    switch (index) {
    case COLOR_WINDOW: c = p.color(QPalette::Base); break;
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: c = p.color(QPalette::Text); break;
    case COLOR_BTNFACE: c = p.color(QPalette::Button); break;
    case COLOR_BTNSHADOW: c = p.color(QPalette::Mid); break;
    case COLOR_3DDKSHADOW: c = p.color(QPalette::Shadow); break;
    case COLOR_BTNHIGHLIGHT: c = p.color(QPalette::Light); break;
    case COLOR_3DLIGHT: c = p.color(QPalette::Midlight); break;
    // Grey text is the ordinary text role taken from the palette's disabled group, not a role of
    // its own.
    case COLOR_GRAYTEXT: c = p.color(QPalette::Disabled, QPalette::Text); break;
    case COLOR_HIGHLIGHT: c = p.color(QPalette::Highlight); break;
    case COLOR_HIGHLIGHTTEXT: c = p.color(QPalette::HighlightedText); break;
    default: c = p.color(QPalette::Window); break;
    }
    return RGB(c.red(), c.green(), c.blue());
}

// ------------------------------------------------------------------------------------------------ fonts

namespace kvui {

// Matches names without regard to case by lowering them first, so the keys of the table must be in
// lower case. A name that is not in the table goes to Qt with its spelling unchanged.
QString FamilyFor(const std::string& name)
{
    static const std::map<std::string, QString> names = {
        // The dialog face: the metric-compatible sans serif, not the far wider default face, so that texts
        // fit the controls their dialogs were laid out for.
        {"ms sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"ms serif", "Liberation Serif"},
    };
    std::string low;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char c : name) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = names.find(low);
    return it != names.end() ? it->second : ToQ(name);
}

// Converts a LOGFONT to pixels times scale. The sign of lfHeight decides its meaning: negative is
// the character height and is used directly, positive is the cell height and is reduced first, and
// 0 stands for a character height of 13.
QFont QtFont(const LOGFONT& lf, double scale)
{
    QFont f(FamilyFor(lf.lfFaceName));
    f.setStyleStrategy(QFont::PreferOutline);
    int height = std::abs(lf.lfHeight);
    if (height == 0) height = 13;
    double px = height * scale;
    if (lf.lfHeight > 0) {
        // A positive height is the cell height: the character height is that less the internal leading.
        QFont probe(f);
        // The ratio of cell to character height is measured at 100 pixels, where rounding matters
        // little. If the cell is 115 there, a height of 16 gives 16 * 100 / 115 = 13.9, which is
        // set as 14 pixels.
        probe.setPixelSize(100);
        const QFontMetricsF m(probe);
        px = px * 100.0 / std::max(1.0, m.height());
    }
    // Rounds to the nearest pixel and keeps at least 1, because Qt refuses a pixel size of 0.
    f.setPixelSize(std::max(1, static_cast<int>(px + 0.5)));
    // A weight of 0 means no preference and becomes 400, the normal weight; others are held within
    // 100 to 900.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight ? int(lf.lfWeight) : 400, 100, 900)));
    f.setItalic(lf.lfItalic);
    f.setUnderline(lf.lfUnderline);
    f.setStrikeOut(lf.lfStrikeOut);
    // The width is compared with the font's own average, so this must follow the size, weight and
    // italic settings that affect it. A wanted width of 9 against an average of 6 gives a stretch
    // of 150 percent; the result is kept between 25 and 400.
    if (lf.lfWidth > 0) {
        QFontMetricsF m(f);
        const double avg = m.averageCharWidth();
        if (avg > 0) f.setStretch(std::clamp(static_cast<int>(100.0 * lf.lfWidth * scale / avg), 25, 400));
    }
    return f;
}

QFont QtFont(const CFont& font)
{
    return QtFont(font.m_log, 1.0);
}

// Takes whole points, unlike CreatePointFont, which takes tenths.
QFont DialogFont(const std::string& name, int pointSize)
{
    LOGFONT lf;
    // Adding 36, half of 72, rounds to the nearest pixel: 8 points at 96 dpi give (768 + 36) / 72
    // = 11. The minus sign makes QtFont take it as the character height.
    lf.lfHeight = -((pointSize * ScreenDpi() + 36) / 72);
    std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    return QtFont(lf, 1.0);
}

}  // namespace kvui

// The other creation methods of CFont end here, so this is where the description is stored and the
// font becomes valid. A null pointer leaves the present font alone.
BOOL CFont::CreateFontIndirect(const LOGFONT* font)
{
    if (!font) return FALSE;
    m_log = *font;
    // A caller's face name may fill the whole array; ending it here lets QtFont read it as a C
    // string.
    m_log.lfFaceName[LF_FACESIZE - 1] = 0;
    m_valid = true;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, const char* faceName)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// lfHeight carries tenths of a point only as far as CreatePointFontIndirect, which replaces it
// with a height in logical units.
BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC* dc)
{
    LOGFONT lf;
    lf.lfHeight = pointSize;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* font, CDC* dc)
{
    if (!font) return FALSE;
    LOGFONT lf = *font;
    // lfHeight holds tenths of a point: make it the character height in the DC's logical units.
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : kvui::ScreenDpi();
    // 720 is 72 points to the inch times ten, and 360 rounds to nearest: 80 tenths at 96 dpi give
    // (7680 + 360) / 720 = 11 device pixels.
    POINT p{0, static_cast<LONG>((std::abs(lf.lfHeight) * dpi + 360) / 720)};
    // The origin is converted along with the height, and the difference of the two drops any
    // offset in the DC's mapping, leaving just its scale.
    POINT o{0, 0};
    if (dc) {
        dc->DPtoLP(&p);
        dc->DPtoLP(&o);
    }
    // The absolute value covers mappings whose y axis points up; the minus sign marks a character
    // height.
    lf.lfHeight = -std::abs(p.y - o.y);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* font) const
{
    if (!font || !m_valid) return 0;
    *font = m_log;
    return sizeof(LOGFONT);
}

// The system font's positive height is a cell height, while the negative ones are character
// heights. An unknown index returns FALSE before the stored font is touched.
BOOL CFont::CreateStockObject(int index)
{
    LOGFONT lf;
    switch (index) {
    case ANSI_FIXED_FONT:
        std::strcpy(lf.lfFaceName, "Courier New");
        lf.lfHeight = -13;
        break;
    case SYSTEM_FONT:
        std::strcpy(lf.lfFaceName, "System");
        lf.lfHeight = 16;
        lf.lfWeight = FW_BOLD;
        break;
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT:
        std::strcpy(lf.lfFaceName, "MS Sans Serif");
        lf.lfHeight = -11;
        break;
    default: return FALSE;
    }
    return CreateFontIndirect(&lf);
}

// ---------------------------------------------------------------------------------------------- bitmaps

namespace kvui {
// Without an image this returns one shared null QImage, so callers get a valid reference and can
// test it with isNull.
const QImage& ImageOf(const CBitmap& b)
{
    static const QImage none;
    return b.KVImage() ? b.KVImage()->image : none;
}
// Unlike the const overload, this gives a bitmap without a holder an empty one of its own, so that
// the caller can assign to the result.
QImage& ImageOf(CBitmap& b)
{
    if (!b.KVImage()) b.KVSetImage(std::make_unique<CBitmap::Image>());
    return b.KVImage()->image;
}
}  // namespace kvui

CBitmap::CBitmap() = default;
// Destroying the holder through unique_ptr needs the complete Image type, which is known here.
CBitmap::~CBitmap() = default;

// Takes ownership and drops the previous image. Validity is judged from the image as it is at this
// moment; later changes through ImageOf do not update the flag.
void CBitmap::KVSetImage(std::unique_ptr<Image> image)
{
    m_image = std::move(image);
    m_valid = m_image && !m_image->image.isNull();
}

// The DC is not consulted: the bitmap has 32 bits per pixel whatever the device.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    // One bad dimension resets both, so 0 by 50 becomes 1 by 1. CreateBitmap refuses such sizes
    // instead.
    if (width <= 0 || height <= 0) width = height = 1;
    auto img = std::make_unique<Image>();
    img->image = QImage(width, height, QImage::Format_RGB32);
    // QImage is null when its memory cannot be had; returning before KVSetImage keeps the earlier
    // image.
    if (img->image.isNull()) return FALSE;
    img->image.fill(Qt::black);
    KVSetImage(std::move(img));
    return TRUE;
}

// Converts the caller's rows, top row first, to 32-bit pixels. Depths of 1, 24 and 32 are read;
// with null bits or another depth the bitmap is created black. The buffer must cover height rows
// at the stride computed for its depth.
BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bpp, const void* bits)
{
    if (width <= 0 || height <= 0) return FALSE;
    auto img = std::make_unique<Image>();
    img->image = QImage(width, height, QImage::Format_RGB32);
    if (img->image.isNull()) return FALSE;
    img->image.fill(Qt::black);
    const auto* src = static_cast<const std::uint8_t*>(bits);
    if (src) {
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img->image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                if (bpp == 32) {
                    // Four bytes per pixel in the order blue, green, red, with the fourth ignored.
                    // The size_t casts keep the offset from overflowing int in large bitmaps.
                    const std::uint8_t* p = src + (std::size_t(y) * width + x) * 4;
                    row[x] = qRgb(p[2], p[1], p[0]);
                } else if (bpp == 24) {
                    // Rows are taken as padded to a multiple of 4 bytes: a width of 5 needs 15
                    // bytes and has a stride of 16.
                    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
                    const std::uint8_t* p = src + y * stride + x * 3;
                    row[x] = qRgb(p[2], p[1], p[0]);
                } else if (bpp == 1) {
                    // One-bit rows are padded to 16 bits, so a width of 17 takes 4 bytes.
                    const std::size_t stride = ((std::size_t(width) + 15) / 16) * 2;
                    // The highest bit is the leftmost pixel: x = 10 tests mask 0x20 in the row's
                    // second byte.
                    const bool on = src[y * stride + x / 8] & (0x80 >> (x % 8));
                    row[x] = on ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                }
            }
        }
    }
    KVSetImage(std::move(img));
    return TRUE;
}

// The conversion to RGB32 drops any alpha channel, whereas LoadFile keeps one. If the id is not
// found, the bitmap keeps what it had.
BOOL CBitmap::LoadBitmap(UINT resourceId, const void* library)
{
    QImage img = kvui::BitmapImage(static_cast<int>(resourceId), library);
    if (img.isNull()) return FALSE;
    auto i = std::make_unique<Image>();
    i->image = img.convertToFormat(QImage::Format_RGB32);
    KVSetImage(std::move(i));
    return TRUE;
}

BOOL CBitmap::LoadFile(const std::string& path)
{
    QImageReader r(kvui::ToQ(path));
    QImage img = r.read();
    if (img.isNull()) return FALSE;
    auto i = std::make_unique<Image>();
    i->image = img.hasAlphaChannel() ? img.convertToFormat(QImage::Format_ARGB32)
                                     : img.convertToFormat(QImage::Format_RGB32);
    KVSetImage(std::move(i));
    return TRUE;
}

// Reports 32 bits per pixel, whatever depth the source had. No pixel pointer is handed out;
// GetBitmapBits copies the pixels instead.
int CBitmap::GetBitmap(BITMAP* info) const
{
    if (!info || !m_image) return 0;
    info->bmWidth = m_image->image.width();
    info->bmHeight = m_image->image.height();
    info->bmWidthBytes = static_cast<LONG>(m_image->image.bytesPerLine());
    info->bmBitsPixel = 32;
    info->bmPlanes = 1;
    info->bmBits = nullptr;
    return sizeof(BITMAP);
}

CSize CBitmap::GetSize() const
{
    return m_image ? CSize(m_image->image.width(), m_image->image.height()) : CSize();
}

CSize CBitmap::GetBitmapDimension() const
{
    return GetSize();
}

// Writes whole pixels only, as blue, green, red, alpha, with no padding between rows, and returns
// the bytes written. A count of 10 therefore yields 8 if the image has at least two pixels.
DWORD CBitmap::GetBitmapBits(DWORD count, void* bits) const
{
    if (!m_image || !bits) return 0;
    const QImage& img = m_image->image;
    DWORD done = 0;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < img.height() && done + 4 <= count; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width() && done + 4 <= count; ++x) {
            const QRgb c = row[x];
            out[done++] = static_cast<std::uint8_t>(qBlue(c));
            out[done++] = static_cast<std::uint8_t>(qGreen(c));
            out[done++] = static_cast<std::uint8_t>(qRed(c));
            out[done++] = static_cast<std::uint8_t>(qAlpha(c));
        }
    }
    return done;
}

// Reads the layout that GetBitmapBits writes, but ignores the fourth byte: qRgb makes each written
// pixel opaque. Pixels beyond count keep their values.
DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits)
{
    if (!m_image || !bits) return 0;
    QImage& img = m_image->image;
    DWORD done = 0;
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < img.height() && done + 4 <= count; ++y) {
        // The non-const scanLine detaches shared pixel data, so other QImage copies of this
        // picture do not change.
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width() && done + 4 <= count; ++x, done += 4)
            row[x] = qRgb(in[done + 2], in[done + 1], in[done]);
    }
    return done;
}

// Positions outside the image, like a bitmap without one, give CLR_NONE.
COLORREF CBitmap::GetPixel(int x, int y) const
{
    if (!m_image || !m_image->image.valid(x, y)) return CLR_NONE;
    const QRgb c = m_image->image.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

BOOL CBitmap::DeleteObject()
{
    m_image.reset();
    return CGdiObject::DeleteObject();
}

// The image format follows from the path's suffix, and a suffix without a writer fails at
// canWrite. The error text is optional and is written only on failure.
bool CBitmap::Save(const std::string& path, std::string* error) const
{
    if (!m_image || m_image->image.isNull()) {
        if (error) *error = "The image is empty.";
        return false;
    }
    QImageWriter w(kvui::ToQ(path));
    if (!w.canWrite()) {
        if (error) *error = "Images of this type cannot be written: " + path;
        return false;
    }
    if (!w.write(m_image->image)) {
        if (error) *error = kvui::FromQ(w.errorString());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- regions

CRgn::CRgn() = default;
CRgn::~CRgn() = default;

// The corners may come in any order, and the right and bottom edges are outside the region: (10,
// 5) to (0, 0) covers x 0 to 9 and y 0 to 4.
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    m_shape = std::make_unique<Shape>();
    // Built from origin and size because a QRect made from two corner points would include the
    // second one.
    m_shape->region = QRegion(
        QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QSize(std::abs(x2 - x1), std::abs(y2 - y1))));
    m_valid = true;
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* r)
{
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    m_shape = std::make_unique<Shape>();
    m_shape->region = QRegion(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                                    QSize(std::abs(x2 - x1), std::abs(y2 - y1))),
                              QRegion::Ellipse);
    m_valid = true;
    return TRUE;
}

// Fewer than three points enclose no area and are refused, leaving the region unchanged. A fill
// mode other than WINDING is taken as odd-even.
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 3) return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    m_shape = std::make_unique<Shape>();
    m_shape->region = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    m_valid = true;
    return TRUE;
}

// Stores the combination of a and b in this region and returns its kind. A missing b counts as
// empty, so AND then gives an empty region while OR, XOR and DIFF give a.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    if (!a || !a->m_shape) return ERROR_REGION;
    // Both operands are copied before m_shape is replaced, so this region may itself be a or b.
    QRegion r = a->m_shape->region;
    const QRegion other = b && b->m_shape ? b->m_shape->region : QRegion();
    switch (mode) {
    case RGN_AND: r = r.intersected(other); break;
    case RGN_OR: r = r.united(other); break;
    case RGN_XOR: r = r.xored(other); break;
    case RGN_DIFF: r = r.subtracted(other); break;
    case RGN_COPY: break;
    default: return ERROR_REGION;
    }
    m_shape = std::make_unique<Shape>();
    m_shape->region = r;
    m_valid = true;
    return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return m_shape && m_shape->region.contains(QPoint(x, y));
}

int CRgn::GetRgnBox(RECT* rect) const
{
    if (!m_shape || !rect) return ERROR_REGION;
    // The far edges are computed as start plus size, since QRect::right() is the last column
    // inside. A region from (0, 0) to (10, 5) thus reports 10 and 5, matching what CreateRectRgn
    // was given.
    const QRect b = m_shape->region.boundingRect();
    *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return m_shape->region.isEmpty() ? NULLREGION : m_shape->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CRgn::OffsetRgn(int dx, int dy)
{
    if (!m_shape) return ERROR_REGION;
    m_shape->region.translate(dx, dy);
    return m_shape->region.isEmpty() ? NULLREGION : SIMPLEREGION;
}

BOOL CRgn::DeleteObject()
{
    m_shape.reset();
    return CGdiObject::DeleteObject();
}

// ------------------------------------------------------------------------------------------ image lists

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

// Sets the cell size and starts with no images, dropping earlier ones; the flags and the two
// counts are ignored, as the list grows with each Add. Refusing sizes below 1 also protects the
// division by cx in Add.
BOOL CImageList::Create(int cx, int cy, UINT, int, int)
{
    if (cx <= 0 || cy <= 0) return FALSE;
    m_images = std::make_unique<Images>();
    m_images->cx = cx;
    m_images->cy = cy;
    return TRUE;
}

namespace {
// Returns an ARGB copy in which pixels of the mask colour are fully transparent. The comparison
// leaves out the alpha byte, and CLR_NONE means that no colour is keyed out.
QImage masked(const QImage& src, COLORREF mask)
{
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    if (mask == CLR_NONE) return img;
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF)) row[x] = 0;
    }
    return img;
}
}  // namespace

// Returns the index of the first image added, or -1 if the list has not been created or the bitmap
// has no image.
int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (!m_images || !bitmap || !bitmap->KVImage()) return -1;
    const QImage img = masked(kvui::ImageOf(*bitmap), mask);
    const int first = GetImageCount();
    // A strip wider than one image gives as many images as fit.
    const int n = std::max(1, img.width() / m_images->cx);
    // With cells 16 wide, a strip of 70 gives 4 images and its last 6 columns are dropped. A
    // bitmap of 10 still gives one, because copy fills the area outside the source with
    // transparent pixels.
    for (int i = 0; i < n; ++i) m_images->images.push_back(img.copy(i * m_images->cx, 0, m_images->cx, m_images->cy));
    return first;
}

// Here the mask is a picture: where it is brighter than mid-grey, the image becomes transparent.
// Pixels that a smaller mask does not reach stay as they are.
int CImageList::Add(CBitmap* bitmap, CBitmap* mask)
{
    if (!mask || !mask->KVImage()) return Add(bitmap, CLR_NONE);
    if (!m_images || !bitmap || !bitmap->KVImage()) return -1;
    QImage img = kvui::ImageOf(*bitmap).convertToFormat(QImage::Format_ARGB32);
    const QImage& m = kvui::ImageOf(*mask);
    for (int y = 0; y < img.height() && y < m.height(); ++y)
        for (int x = 0; x < img.width() && x < m.width(); ++x)
            if (qGray(m.pixel(x, y)) > 127) img.setPixel(x, y, 0);
    const int first = GetImageCount();
    const int n = std::max(1, img.width() / m_images->cx);
    for (int i = 0; i < n; ++i) m_images->images.push_back(img.copy(i * m_images->cx, 0, m_images->cx, m_images->cy));
    return first;
}

// The cell height is taken from the bitmap, so the resource is one horizontal strip of cells cx
// wide. It is loaded first so that a missing resource leaves the present list intact.
BOOL CImageList::Create(UINT bitmapId, int cx, int, COLORREF mask)
{
    CBitmap b;
    if (!b.LoadBitmap(bitmapId)) return FALSE;
    if (!Create(cx, b.GetSize().cy, ILC_COLOR32 | ILC_MASK, 0, 0)) return FALSE;
    return Add(&b, mask) >= 0;
}

BOOL CImageList::Replace(int index, CBitmap* bitmap, CBitmap* mask)
{
    if (!m_images || index < 0 || index >= GetImageCount() || !bitmap || !bitmap->KVImage()) return FALSE;
    // The image's own size: the bitmap's top-left part (or all of a smaller one) over transparency; pixels
    // that are white in the mask stay transparent.
    QImage img(m_images->cx, m_images->cy, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QImage src = kvui::ImageOf(*bitmap).convertToFormat(QImage::Format_ARGB32);
    const QImage* m = mask && mask->KVImage() ? &kvui::ImageOf(*mask) : nullptr;
    for (int y = 0; y < img.height() && y < src.height(); ++y)
        for (int x = 0; x < img.width() && x < src.width(); ++x) {
            // Pixels beyond the edge of the mask count as visible.
            const bool clear = m && x < m->width() && y < m->height() && qGray(m->pixel(x, y)) > 127;
            img.setPixel(x, y, clear ? 0u : src.pixel(x, y));
        }
    m_images->images[static_cast<std::size_t>(index)] = img;
    return TRUE;
}

// Removing one image moves the later ones down by one index. An index of -1 empties the list but
// keeps its cell size, so Add still works; after DeleteImageList it needs Create again.
BOOL CImageList::Remove(int index)
{
    if (!m_images) return FALSE;
    if (index == -1) {
        m_images->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= GetImageCount()) return FALSE;
    m_images->images.erase(m_images->images.begin() + index);
    return TRUE;
}

int CImageList::GetImageCount() const
{
    return m_images ? static_cast<int>(m_images->images.size()) : 0;
}

CSize CImageList::ImageSize() const
{
    return m_images ? CSize(m_images->cx, m_images->cy) : CSize();
}

BOOL CImageList::Draw(CDC* dc, int image, POINT point, UINT style)
{
    return dc ? dc->DrawImage(this, image, point, style) : FALSE;
}

BOOL CImageList::DeleteImageList()
{
    m_images.reset();
    return TRUE;
}

// The QImage is shared until one side writes, and Qt then makes a copy, so drawing on the bitmap
// does not alter the list.
bool CImageList::GetImage(int index, CBitmap& out) const
{
    if (!m_images || index < 0 || index >= GetImageCount()) return false;
    auto img = std::make_unique<CBitmap::Image>();
    img->image = m_images->images[static_cast<std::size_t>(index)];
    out.KVSetImage(std::move(img));
    return true;
}

// ------------------------------------------------------------------------------------ bitmap resources

namespace {
// Guards both maps in BitmapTables; hold it for as long as a reference into them is in use.
std::mutex g_bitmapMutex;
// Each registration is entered twice: under its library, where ids of different libraries do not
// collide, and in a common map that serves as the fallback.
struct BitmapTables {
    std::map<const void*, std::map<int, QImage>> byLibrary;
    std::map<int, QImage> process;  // the last registration of each id
};
// A function-local static is built on first use, so registrations made by static initialisers of
// other sources find the tables ready.
BitmapTables& bitmaps()
{
    static BitmapTables b;
    return b;
}
// A repeated id replaces the earlier bitmap in both maps.
void storeBitmap(int id, const QImage& img, const void* library)
{
    const void* key = kvui::ResourceLibrary(library);
    std::lock_guard<std::mutex> lock(g_bitmapMutex);
    auto& own = bitmaps().byLibrary[key];
    auto it = own.find(id);
    // Registering the same pixels again passes without a note; different ones are reported. The
    // lock is held during this call and is not recursive, so NoteDuplicate must not come back to
    // these tables.
    if (it != own.end() && it->second != img) kvui::NoteDuplicate(key, "bitmap", static_cast<UINT>(id));
    own[id] = img;
    bitmaps().process[id] = img;
}
}  // namespace

// The file is read now, not on first use. If it cannot be read, a null image is stored, and
// KVHasBitmap answers false when it finds that entry.
void KVRegisterBitmapFile(int id, const std::string& path, const void* library)
{
    storeBitmap(id, QImage(kvui::ToQ(path)), library);
}

// Pixels come row by row from the top. A list that is too short leaves the rest black: 4 colours
// for a 3 by 2 bitmap fill the first row and one pixel of the second. Surplus colours are ignored.
void KVRegisterBitmap(int id, int width, int height, const std::vector<COLORREF>& pixels, const void* library)
{
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    img.fill(Qt::black);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            if (i < pixels.size())
                img.setPixel(x, y, qRgb(GetRValue(pixels[i]), GetGValue(pixels[i]), GetBValue(pixels[i])));
        }
    storeBitmap(id, img, library);
}

// Runs the same search as LoadBitmap, so ids found only among the image resources count too.
bool KVHasBitmap(int id, const void* library)
{
    return !kvui::BitmapImage(id, library).isNull();
}

// Searches the library's own registrations, then the latest registration of the id by any library,
// then the image resources. With no library given, the current one is used.
QImage kvui::BitmapImage(int id, const void* library)
{
    if (!library) library = CurrentResourceLibrary();
    const void* key = library ? ResourceLibrary(library) : nullptr;
    {
        // The lock ends with this block, so the image resources are read without holding up other
        // threads. Hits are returned by value, copied while the lock is still held.
        std::lock_guard<std::mutex> lock(g_bitmapMutex);
        auto lib = bitmaps().byLibrary.find(key);
        if (lib != bitmaps().byLibrary.end()) {
            auto it = lib->second.find(id);
            if (it != lib->second.end()) return it->second;
        }
        auto it = bitmaps().process.find(id);
        if (it != bitmaps().process.end()) return it->second;
    }
    // A bitmap of the libraries' image resources (a file per id).
    return kvui::ResourceImage(KVResourceKind::Bitmap, static_cast<UINT>(id), library);
}
