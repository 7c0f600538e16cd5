/*
 * Keeps a raster image in one QImage and loads, creates, recolours, draws and saves it; an octree
 * beside it picks a reduced palette from the pixels. Loading checks size limits and free memory,
 * decodes through Qt or GraphicsMagick, and settles on either Indexed8 or 32-bit pixels, the two
 * layouts the later steps count on. The depth and alpha flag are kept beside the pixels and have
 * to change with them. Saving encodes in memory and then writes the file atomically, except for
 * metafiles, which go through their own writer. For a palette, hand the pointer from GetDIB to
 * ProcessImage, then call SetColorTable.
 */
#include <Magick++.h>
#include <tiffio.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "kv/sys/atomic_file.h"
#include "kv/ui/dc.h"
#include "kv/ui/image.h"
#include "metafile_writer.h"
#include "ui_private.h"

// GetDIB hands out a pointer to this struct as an opaque handle, and CQuantizer::ProcessImage
// casts it back, so both must agree on the type.
struct CxImage::Pixels {
    // RGB32 or ARGB32 for true colour, Indexed8 for palette images (whatever their nominal depth).
    QImage image;
};

namespace {

// The largest image read or made: beyond it a file is refused rather than allocated. A program may set its own
// (CxImage::SetPixelLimit).
qint64 kMaxPixels = 1ll << 26;
// Longest width or height accepted, tested beside the pixel count. At the starting values 65536 x
// 1024 just passes both tests, while 65536 x 1025 fails on the count.
qint64 kMaxSide = 1 << 16;

// GraphicsMagick installs its own handlers for libtiff's messages, which Qt's TIFF reader shares; they
// expect GraphicsMagick's own state and abort the program when Qt's reader reports a damaged TIFF. Every
// call into GraphicsMagick therefore leaves libtiff's handlers as it found them.
class KeepTiffHandlers {
public:
    // libtiff has no plain getter for its handlers: a setter returns the previous one. Each
    // handler is therefore swapped for null to learn it and put straight back, so construction
    // changes nothing on balance.
    KeepTiffHandlers()
    {
        m_error = TIFFSetErrorHandler(nullptr);
        TIFFSetErrorHandler(m_error);
        m_warning = TIFFSetWarningHandler(nullptr);
        TIFFSetWarningHandler(m_warning);
        m_errorExt = TIFFSetErrorHandlerExt(nullptr);
        TIFFSetErrorHandlerExt(m_errorExt);
        m_warningExt = TIFFSetWarningHandlerExt(nullptr);
        TIFFSetWarningHandlerExt(m_warningExt);
    }
    // Runs on early returns and exceptions too, which the try blocks around the GraphicsMagick
    // calls rely on.
    ~KeepTiffHandlers()
    {
        TIFFSetErrorHandler(m_error);
        TIFFSetWarningHandler(m_warning);
        TIFFSetErrorHandlerExt(m_errorExt);
        TIFFSetWarningHandlerExt(m_warningExt);
    }
    // A copy would put the saved handlers back a second time, at a moment when others may be in
    // place.
    KeepTiffHandlers(const KeepTiffHandlers&) = delete;
    KeepTiffHandlers& operator=(const KeepTiffHandlers&) = delete;

private:
    TIFFErrorHandler m_error, m_warning;
    TIFFErrorHandlerExt m_errorExt, m_warningExt;
};

// Has to run before any GraphicsMagick call. The library is started once, but the limits are
// passed on at each call because SetPixelLimit can change them in between.
void initMagick()
{
    KeepTiffHandlers keep;
    static std::once_flag once;
    // call_once lets several threads arrive together: one initialises while the others wait for it
    // to finish.
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kMaxPixels);
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, kMaxSide);
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, kMaxSide);
}

// The Qt format name of a format number, or null when Qt does not handle it.
const char* qtFormat(DWORD type)
{
    switch (type) {
    case CXIMAGE_FORMAT_BMP: return "bmp";
    case CXIMAGE_FORMAT_JPG: return "jpeg";
    case CXIMAGE_FORMAT_PNG: return "png";
    case CXIMAGE_FORMAT_ICO: return "ico";
    case CXIMAGE_FORMAT_TIF: return "tiff";
    case CXIMAGE_FORMAT_WBMP: return "wbmp";
    default: return nullptr;
    }
}

// The GraphicsMagick format name of a format number, or null.
const char* magickFormat(DWORD type)
{
    switch (type) {
    case CXIMAGE_FORMAT_GIF: return "GIF";
    case CXIMAGE_FORMAT_TGA: return "TGA";
    case CXIMAGE_FORMAT_PCX: return "PCX";
    default: return nullptr;
    }
}

// The format number is the index into the table, so the order of the names must follow the values
// of the CXIMAGE_FORMAT constants. Numbers past the end give "unknown".
const char* formatName(DWORD type)
{
    static const char* names[] = {"unknown", "BMP", "GIF", "JPEG", "PNG",     "ICO",
                                  "TIFF",    "TGA", "PCX", "WBMP", "metafile"};
    return type < std::size(names) ? names[type] : "unknown";
}

// The alpha value travels in rgbReserved; GetPixelColor clears it again when the caller did not
// ask for it.
RGBQUAD quad(QRgb c)
{
    RGBQUAD q;
    q.rgbRed = static_cast<BYTE>(qRed(c));
    q.rgbGreen = static_cast<BYTE>(qGreen(c));
    q.rgbBlue = static_cast<BYTE>(qBlue(c));
    q.rgbReserved = static_cast<BYTE>(qAlpha(c));
    return q;
}

// Index of the entry with the smallest squared distance in red, green and blue; alpha is ignored
// and the lower index wins a tie. With black and white, grey 127 is 48387 from black and 49152
// from white, so it gives 0, and grey 128 gives 1. An empty table also gives 0.
int nearest(const QList<QRgb>& table, QRgb c)
{
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < table.size(); ++i) {
        const long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]), db = qBlue(c) - qBlue(table[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

// Maps every pixel to its nearest entry of the table.
QImage toIndexed(const QImage& source, const QList<QRgb>& table)
{
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    QImage out(src.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    // Remembers the answer for each colour already met, so the table is searched once per distinct
    // colour and not once per pixel.
    std::unordered_map<QRgb, int> cache;
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x) {
            // The top byte of an RGB32 pixel carries no colour. Forcing it to 0xFF keeps equal
            // colours from becoming different cache keys.
            const QRgb c = in[x] | 0xFF000000u;
            auto it = cache.find(c);
            if (it == cache.end()) it = cache.emplace(c, nearest(table, c)).first;
            // The index must fit a byte, so the table may hold at most 256 entries; the callers
            // pass 2, 16 or 256.
            o[x] = static_cast<uchar>(it->second);
        }
    }
    return out;
}

// A uniform palette of 2^bpp colours: black and white, the 16 standard colours, or 3-3-2 levels of red,
// green and blue.
QList<QRgb> uniformPalette(DWORD bpp)
{
    QList<QRgb> t;
    if (bpp == 1) return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (bpp == 4) {
        for (QRgb c : {0x000000u, 0x800000u, 0x008000u, 0x808000u, 0x000080u, 0x800080u, 0x008080u, 0xC0C0C0u,
                       0x808080u, 0xFF0000u, 0x00FF00u, 0xFFFF00u, 0x0000FFu, 0xFF00FFu, 0x00FFFFu, 0xFFFFFFu})
            t.push_back(c | 0xFF000000u);
        return t;
    }
    // The index is read as three bits of red, three of green and two of blue, each stretched to
    // 0..255. Index 181 is 101 101 01 in binary, giving red 5*255/7 = 182, green 182 and blue
    // 1*255/3 = 85.
    for (int i = 0; i < 256; ++i) t.push_back(qRgb((i >> 5) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3));
    return t;
}

}  // namespace

// ------------------------------------------------------------------------------------------- objects

CxImage::CxImage(DWORD imageType) : m_type(imageType)
{
}

// The result of Load is dropped here, so a caller finds out through IsValid whether the file was
// read; the reason stays in m_error.
CxImage::CxImage(const std::string& path, DWORD imageType) : m_type(imageType)
{
    Load(path, imageType);
}

CxImage::CxImage(const CxImage& source, bool copyPixels, bool copySelection, bool copyAlpha)
{
    Copy(source, copyPixels, copySelection, copyAlpha);
}

CxImage& CxImage::operator=(const CxImage& source)
{
    if (this != &source) Copy(source);
    return *this;
}

CxImage::~CxImage() = default;

// Makes a deep copy: QImage::copy gives this object pixels of its own. Without copyPixels the size
// and format stay and the pixels become zero. The unnamed selection flag has no effect.
void CxImage::Copy(const CxImage& source, bool copyPixels, bool, bool copyAlpha)
{
    if (this == &source) return;
    m_type = source.m_type;
    m_bpp = source.m_bpp;
    m_transColor = source.m_transColor;
    m_transIndex = source.m_transIndex;
    // An error text belongs to the object that failed and is not taken over from the source.
    m_error.clear();
    m_pixels.reset();
    m_hasAlpha = source.m_hasAlpha && copyAlpha;
    if (!source.m_pixels) return;
    m_pixels = std::make_unique<Pixels>();
    QImage img = source.m_pixels->image.copy();
    if (!copyPixels) img.fill(0);
    if (source.m_hasAlpha && !copyAlpha) img = img.convertToFormat(QImage::Format_RGB32);
    m_pixels->image = img;
}

// Load, Create and CreateFromHBITMAP start with this, so a failure in them leaves an empty image
// and not the old one. The error text, the type and the transparent colour stay; with the index at
// -1, Draw treats no colour as transparent.
bool CxImage::Destroy()
{
    m_pixels.reset();
    m_bpp = 0;
    m_hasAlpha = false;
    m_transIndex = -1;
    return true;
}

// Stores the reason and returns false, so that a failing step can end with a single return
// statement.
bool CxImage::fail(const std::string& text)
{
    m_error = text;
    return false;
}

// Both tests are needed: the Pixels object may be absent, and a QImage that could not be allocated
// is null.
bool CxImage::IsValid() const
{
    return m_pixels && !m_pixels->image.isNull();
}

DWORD CxImage::GetWidth() const
{
    return IsValid() ? static_cast<DWORD>(m_pixels->image.width()) : 0;
}

DWORD CxImage::GetHeight() const
{
    return IsValid() ? static_cast<DWORD>(m_pixels->image.height()) : 0;
}

// Gives the entries actually in the colour table, which can be fewer than the depth allows.
// True-colour images give 0.
DWORD CxImage::GetNumColors() const
{
    return IsValid() && m_bpp <= 8 ? static_cast<DWORD>(m_pixels->image.colorCount()) : 0;
}

// The image keeps ownership. The pointer goes stale as soon as the image is destroyed, loaded
// again or created anew.
void* CxImage::GetDIB() const
{
    return IsValid() ? m_pixels.get() : nullptr;
}

// Looks at the name alone and never opens the file. Both metafile extensions give the same type,
// so the difference between them has to be taken from the path again when saving.
DWORD CxImage::TypeOfExtension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "pics.png/photo" has no extension and is
    // unknown.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return CXIMAGE_FORMAT_UNKNOWN;
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the cast to unsigned char first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, DWORD> table[] = {{"bmp", CXIMAGE_FORMAT_BMP},   {"gif", CXIMAGE_FORMAT_GIF},
                                                          {"jpg", CXIMAGE_FORMAT_JPG},   {"jpeg", CXIMAGE_FORMAT_JPG},
                                                          {"png", CXIMAGE_FORMAT_PNG},   {"ico", CXIMAGE_FORMAT_ICO},
                                                          {"tif", CXIMAGE_FORMAT_TIF},   {"tiff", CXIMAGE_FORMAT_TIF},
                                                          {"tga", CXIMAGE_FORMAT_TGA},   {"pcx", CXIMAGE_FORMAT_PCX},
                                                          {"wbmp", CXIMAGE_FORMAT_WBMP}, {"wmf", CXIMAGE_FORMAT_WMF},
                                                          {"emf", CXIMAGE_FORMAT_WMF}};
    for (const auto& [name, type] : table)
        if (ext == name) return type;
    return CXIMAGE_FORMAT_UNKNOWN;
}

// ------------------------------------------------------------------------------------------ reading

namespace {

// Takes a decoded image in: palette images stay palette images, everything else becomes 32-bit.
bool adopt(QImage img, CxImage::Pixels& px, WORD& bpp, bool& alpha)
{
    // A null image leaves the outputs as they were.
    if (img.isNull()) return false;
    switch (img.format()) {
    // One-bit images are unpacked to a byte per pixel, so that the rest of the code meets a single
    // palette layout. The depth of 1 survives in bpp alone.
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        img = img.convertToFormat(QImage::Format_Indexed8);
        bpp = 1;
        break;
    // The depth follows from the size of the colour table: 2 colours give 1 bit, 3 to 16 give 4,
    // and more give 8, whatever depth the file itself used.
    case QImage::Format_Indexed8: bpp = img.colorCount() <= 2 ? 1 : img.colorCount() <= 16 ? 4 : 8; break;
    default: bpp = 24; break;
    }
    // Brings grey, 16-bit and other layouts to 32 bits per pixel. Code that reads scan lines as
    // QRgb depends on this.
    if (bpp == 24) img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    alpha = img.hasAlphaChannel();
    px.image = std::move(img);
    return true;
}

// The pixel size a Windows BMP header (of 40 bytes or more) states; invalid for anything else.
QSize bmpStatedSize(const QByteArray& head)
{
    // The height field ends at byte 26, so that many bytes are enough.
    if (head.size() < 26 || head[0] != 'B' || head[1] != 'M') return {};
    std::uint32_t infoSize;
    std::int32_t width, height;
    // memcpy is used because the fields may lie at unaligned addresses. The bytes are taken in the
    // machine's own order, which matches the file on a little-endian machine.
    std::memcpy(&infoSize, head.constData() + 14, 4);
    std::memcpy(&width, head.constData() + 18, 4);
    std::memcpy(&height, head.constData() + 22, 4);
    // A negative height means rows stored from the top down and is valid. The smallest 32-bit
    // value has no positive counterpart, so it must be turned away before std::abs.
    if (infoSize < 40 || width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) return {};
    return QSize(width, std::abs(height));
}

// Qt's BMP reader fills the rows a short file lacks; an uncompressed BMP must hold all its rows.
bool bmpIsWhole(const QByteArray& bytes)
{
    // True here means no objection: files that are not BMPs, or are too short for both headers (14
    // + 40 bytes), are left to the reader to judge.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return true;
    auto u32 = [&](int at) {
        std::uint32_t v;
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    auto u16 = [&](int at) {
        std::uint16_t v;
        std::memcpy(&v, bytes.constData() + at, 2);
        return v;
    };
    if (u32(14) < 40) return true;
    const std::int64_t width = std::int32_t(u32(18)), height = std::int32_t(u32(22));
    const std::uint32_t bpp = u16(28), compression = u32(30);
    // With other compression values the length of a row cannot be worked out from width and depth,
    // so the test does not apply.
    if (compression != 0 && compression != 3) return true;
    if (width <= 0 || height == 0) return true;  // Qt refuses those itself
    // In floating point: the size of a header's claim can exceed every integer type.
    const double stride = std::floor((double(width) * bpp + 31) / 32) * 4;
    // Rows are padded to 4 bytes. For 3 x 2 pixels of 24 bits, (72 + 31) / 32 rounds down to 3, a
    // stride of 12 bytes; with the pixels starting at byte 54 the file needs at least 54 + 24 = 78
    // bytes.
    return double(u32(10)) + stride * std::fabs(double(height)) <= double(bytes.size());
}

// With a format name Qt tries just that format; with null it picks one from the contents. On
// failure the reason goes to error, without the path, which Load adds.
bool readWithQt(const QByteArray& bytes, const char* format, QImage& out, std::string& error)
{
    if (!bmpIsWhole(bytes)) {
        error = "the file ends before the last of its pixels";
        return false;
    }
    // The buffer must outlive the reader, which holds a pointer to it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader r(&buffer, format ? QByteArray(format) : QByteArray());
    r.setAutoDetectImageFormat(format == nullptr);
    r.setDecideFormatFromContent(format == nullptr);
    // The size comes from the header, so an oversized image is refused before its pixels are
    // allocated. An invalid size means the format does not tell it in advance, and decoding goes
    // ahead. The product is taken in 64 bits because two int sides can overflow an int.
    const QSize size = r.size();
    if (size.isValid() &&
        (qint64(size.width()) * size.height() > kMaxPixels || size.width() > kMaxSide || size.height() > kMaxSide)) {
        error = "the image is too large (" + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                " pixels)";
        return false;
    }
    out = r.read();
    if (out.isNull()) {
        error = kvui::FromQ(r.errorString());
        return false;
    }
    return true;
}

// The pixels come back as 32-bit in either case; palette merely tells Load that the picture can be
// turned into a palette image without loss of colours.
bool readWithMagick(const QByteArray& bytes, const char* format, QImage& out, bool& palette, std::string& error)
{
    initMagick();
    // The guard inside initMagick ended with that call. This one covers the decoding itself.
    KeepTiffHandlers keep;
    try {
        Magick::Image image;
        // Naming the format first matters for files whose contents do not identify it.
        if (format) image.magick(format);
        image.read(Magick::Blob(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // GraphicsMagick follows the contents: a file of another format is not the format asked for.
        if (format && image.magick() != format) {
            error = "the file holds a " + image.magick() + " image";
            return false;
        }
        const unsigned w = image.columns(), h = image.rows();
        if (w == 0 || h == 0) {
            error = "the image has no pixels";
            return false;
        }
        // Checked again after decoding, since for the formats read here by name no header size was
        // looked at beforehand.
        if (qint64(w) * h > kMaxPixels || qint64(w) > kMaxSide || qint64(h) > kMaxSide) {
            error = "the image is too large";
            return false;
        }
        const bool matte = image.matte();
        // Images with transparency are kept out even when they have a small colour map, so their
        // alpha stays in the 32-bit pixels.
        palette = image.classType() == Magick::PseudoClass && image.colorMapSize() <= 256 && !matte;
        QImage img(static_cast<int>(w), static_cast<int>(h), matte ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (img.isNull()) {
            error = "not enough memory for the image";
            return false;
        }
        // BGRA bytes are the 32-bit pixels of the image on a little-endian machine.
        image.write(0, 0, w, h, "BGRA", Magick::CharPixel, img.bits());
        if (!matte) img = img.convertToFormat(QImage::Format_RGB32);
        out = std::move(img);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// Bytes of memory the system can still give (MemAvailable), or -1 when it does not say.
long long availableMemory()
{
    // Lines are read until one matches; "MemAvailable: 2048 kB" makes the result 2048 * 1024 =
    // 2097152. If none does, kilobytes keeps its -1 and the caller skips the memory test.
    std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (!meminfo) return -1;
    char line[256];
    long long kilobytes = -1;
    // Not used
    while (std::fgets(line, sizeof line, meminfo))
        if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) break;
    std::fclose(meminfo);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// Before a file is read whole: its size against what the largest image can need, and the size its header
// states against the pixel limit and the memory the pixels and the file would take together.
bool fitsBeforeReading(QFile& file, DWORD imageType, std::string& why)
{
    const qint64 fileSize = file.size();
    // A true-colour image with an alpha layer, uncompressed, and room for a header and several frames.
    const qint64 largest = kMaxPixels * 8 + (qint64(64) << 20);
    // With the starting pixel limit this bound is 67108864 * 8 bytes plus 64 MB, 576 MB in all.
    if (fileSize > largest) {
        why = "the file of " + std::to_string(fileSize) + " bytes is larger than an image of at most " +
              std::to_string(kMaxPixels) + " pixels can be";
        return false;
    }
    QSize size;
    const char* q = qtFormat(imageType);
    // Formats that GraphicsMagick handles get no header check at this point; their size is limited
    // during and after decoding.
    if (q || imageType == CXIMAGE_FORMAT_UNKNOWN) {
        QImageReader header(&file, q ? QByteArray(q) : QByteArray());
        header.setAutoDetectImageFormat(q == nullptr);
        size = header.size();
        // Reading the header moves the file position. Without going back, the peek below and the
        // readAll in Load would start in the middle.
        file.seek(0);
    }
    // Qt's BMP reader gives no size for a header beyond its own limits; such a header still states it.
    if (!size.isValid() && (imageType == CXIMAGE_FORMAT_BMP || imageType == CXIMAGE_FORMAT_UNKNOWN))
        size = bmpStatedSize(file.peek(26));
    // File bytes and decoded pixels are in memory together, so they are added up. An image of 4000
    // x 3000 pixels needs 48000000 bytes on top of its file.
    qint64 needed = fileSize;
    if (size.isValid()) {
        const qint64 pixels = qint64(size.width()) * size.height();
        if (pixels > kMaxPixels || size.width() > kMaxSide || size.height() > kMaxSide) {
            why = "its header states " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                  " pixels, more than the " + std::to_string(kMaxPixels) + " an image may have";
            return false;
        }
        needed += pixels * 4;
    }
    // A negative answer means the amount is unknown, and reading is then allowed.
    const long long available = availableMemory();
    if (available >= 0 && needed > available) {
        why = "reading it needs " + std::to_string(needed >> 20) + " MB of memory, and " +
              std::to_string(available >> 20) + " MB are available";
        return false;
    }
    return true;
}

}  // namespace

// Changes the limits for the whole process, those of Qt and GraphicsMagick included. Values below
// 1 become 1, and a side cannot exceed an int because QImage measures in int.
void CxImage::SetPixelLimit(long long pixels, long long side)
{
    kMaxPixels = std::max<long long>(1, pixels);
    kMaxSide = std::clamp<long long>(side, 1, std::numeric_limits<int>::max());
    // Qt refuses to decode an image whose pixels need more than its allocation limit (in megabytes); true-colour
    // images take 4 bytes a pixel.
    const long long megabytes = (kMaxPixels * 4 + (1 << 20) - 1) / (1 << 20) + 1;
    // The division rounds up and one megabyte is added as slack: 67108864 pixels take 256 MB, so
    // the limit becomes 257. A tighter value would let Qt refuse an image that the pixel limit
    // allows.
    QImageReader::setAllocationLimit(int(std::min<long long>(megabytes, std::numeric_limits<int>::max())));
    // Hands the new limits to GraphicsMagick at once.
    initMagick();
}

// The order matters: drop the old image, refuse metafiles, open, check the sizes, and only then
// read the whole file. Nothing is stored in m_pixels until decoding has succeeded.
bool CxImage::Load(const std::string& path, DWORD imageType)
{
    Destroy();
    m_error.clear();
    m_type = imageType;
    if (imageType == CXIMAGE_FORMAT_WMF || imageType > CXIMAGE_FORMAT_WMF)
        return fail("Cannot read " + path + ": " + formatName(imageType) + " files are not read as raster images.");
    QFile file(kvui::ToQ(path));
    if (!file.open(QIODevice::ReadOnly)) return fail("Cannot open " + path + ": " + kvui::FromQ(file.errorString()));
    if (std::string why; !fitsBeforeReading(file, imageType, why))
        return fail("Cannot read " + path + ": " + why + ".");
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return fail("Cannot read " + path + ": the file is empty.");

    QImage img;
    bool palette = false;
    std::string why;
    bool ok = false;
    if (const char* q = qtFormat(imageType)) {
        ok = readWithQt(bytes, q, img, why);
    } else if (const char* m = magickFormat(imageType)) {
        ok = readWithMagick(bytes, m, img, palette, why);
    } else {
        // Unknown: by the contents, Qt first.
        std::string qtWhy;
        // Qt's reason is kept apart so that the one from GraphicsMagick, the last reader tried,
        // takes precedence; Qt's is reported if the other left none.
        ok = readWithQt(bytes, nullptr, img, qtWhy);
        if (!ok) ok = readWithMagick(bytes, nullptr, img, palette, why);
        if (!ok && why.empty()) why = qtWhy;
    }
    if (!ok) return fail("Cannot read " + path + " as a " + formatName(imageType) + " image: " + why + ".");
    // The decoder delivered 32-bit pixels; they go back to indices here. The flags turn dithering
    // off, which would otherwise scatter pixels of neighbouring colours.
    if (palette) img = img.convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither | Qt::ThresholdDither);
    m_pixels = std::make_unique<Pixels>();
    // Sets depth and alpha from the final pixels, so the conversion above has to come first.
    adopt(std::move(img), *m_pixels, m_bpp, m_hasAlpha);
    return true;
}

// Takes the bitmap as opaque true colour: the conversion to RGB32 drops any alpha, in line with
// the flag that Destroy has cleared. The second argument is ignored.
bool CxImage::CreateFromHBITMAP(const CBitmap* bitmap, void*)
{
    Destroy();
    m_error.clear();
    if (!bitmap || !bitmap->IsValid()) return fail("The bitmap is empty.");
    const QImage& src = kvui::ImageOf(*bitmap);
    if (src.isNull()) return fail("The bitmap is empty.");
    m_pixels = std::make_unique<Pixels>();
    m_pixels->image = src.convertToFormat(QImage::Format_RGB32);
    if (m_pixels->image.isNull()) {
        m_pixels.reset();
        return fail("Not enough memory for the image.");
    }
    m_bpp = 24;
    return true;
}

// Makes a black image: true colour for 24 bits, otherwise indices into a ramp of greys. The old
// image is gone even when the arguments are refused.
bool CxImage::Create(DWORD width, DWORD height, DWORD bpp, DWORD imageType)
{
    Destroy();
    m_error.clear();
    m_type = imageType;
    // The sides are tested before the product, and in 64 bits, so that huge values cannot wrap
    // around to a small pixel count.
    if (width == 0 || height == 0 || qint64(width) > kMaxSide || qint64(height) > kMaxSide ||
        qint64(width) * height > kMaxPixels)
        return fail("Cannot make an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels.");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return fail("Images have 1, 4, 8 or 24 bits per pixel.");
    m_pixels = std::make_unique<Pixels>();
    QImage& img = m_pixels->image;
    if (bpp == 24) {
        img = QImage(int(width), int(height), QImage::Format_RGB32);
        if (!img.isNull()) img.fill(Qt::black);
    } else {
        img = QImage(int(width), int(height), QImage::Format_Indexed8);
        QList<QRgb> greys;
        // The ramp runs evenly from black to white: 4 bits give 16 entries in steps of 255 / 15 =
        // 17, and 1 bit gives 0 and 255. Index 0 is black, which is what the fill below uses.
        const int n = 1 << bpp;
        for (int i = 0; i < n; ++i) greys.push_back(qRgb(i * 255 / (n - 1), i * 255 / (n - 1), i * 255 / (n - 1)));
        img.setColorTable(greys);
        if (!img.isNull()) img.fill(0);
    }
    // QImage reports a failed allocation by being null. The empty holder is removed again before
    // the error is returned.
    if (img.isNull()) {
        m_pixels.reset();
        return fail("Not enough memory for the image.");
    }
    m_bpp = static_cast<WORD>(bpp);
    return true;
}

// ------------------------------------------------------------------------------------------ writing

bool CxImage::saveMetafile(const std::string& path)
{
    // The picture goes into the metafile as one bitmap over its frame: a Windows metafile for ".wmf", an
    // enhanced one otherwise.
    kvui::MetafileSetup setup;
    // Called for its second argument, which receives whether the name asks for a Windows metafile;
    // the return value is not needed.
    kvui::IsMetafileName(path, &setup.windows);
    setup.path = path;
    const QImage& img = m_pixels->image;
    setup.width = img.width();
    setup.height = img.height();
    setup.dpi = 96;
    // The frame is the image's size at 96 dots per inch in hundredths of a millimetre: 96 pixels
    // become 2540, one inch.
    setup.frame = RECT{0, 0, static_cast<LONG>(std::lround(img.width() * 2540.0 / 96)),
                       static_cast<LONG>(std::lround(img.height() * 2540.0 / 96))};
    setup.description = "Kavrel";
    kvui::MetafileWriter writer(setup);
    if (!writer.ok() || !writer.writeImage(img)) {
        const std::string why = writer.error().empty() ? "cannot write " + path : writer.error();
        return fail("Cannot write " + path + " as " + formatName(CXIMAGE_FORMAT_WMF) + ": " + why + ".");
    }
    m_type = CXIMAGE_FORMAT_WMF;
    return true;
}

// Everything is encoded into memory before the target is touched, so an encoding error leaves an
// existing file as it was. m_type changes on success alone.
bool CxImage::Save(const std::string& path, DWORD imageType)
{
    m_error.clear();
    if (!IsValid()) return fail("The image is empty; nothing was written to " + path + ".");
    if (imageType == CXIMAGE_FORMAT_WMF) return saveMetafile(path);
    const char* q = qtFormat(imageType);
    const char* m = magickFormat(imageType);
    if (!q && !m)
        return fail("Images cannot be saved in the " + std::string(formatName(imageType)) +
                    " format; nothing was written to " + path + ".");
    const QImage& img = m_pixels->image;
    if (imageType == CXIMAGE_FORMAT_ICO && (img.width() > 256 || img.height() > 256))
        return fail("An icon is at most 256 x 256 pixels; this image is " + std::to_string(img.width()) + " x " +
                    std::to_string(img.height()) + ". Nothing was written to " + path + ".");

    QByteArray bytes;
    if (q) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter w(&buffer, q);
        // Quality is set for JPEG alone; the other formats keep the writer's default.
        if (imageType == CXIMAGE_FORMAT_JPG) w.setQuality(90);
        // JPEG has no palettes, so indices are expanded to colours first.
        const QImage out = imageType == CXIMAGE_FORMAT_JPG && img.format() == QImage::Format_Indexed8
                               ? img.convertToFormat(QImage::Format_RGB32)
                               : img;
        // If the image counts as having no alpha while its pixels are ARGB32, they are written as
        // RGB32, which keeps a stray alpha channel out of the file.
        if (!w.write(m_hasAlpha                              ? out
                     : out.format() == QImage::Format_ARGB32 ? out.convertToFormat(QImage::Format_RGB32)
                                                             : out))
            return fail("Cannot write " + path + " as " + formatName(imageType) + ": " + kvui::FromQ(w.errorString()) +
                        ".");
    } else {
        initMagick();
        KeepTiffHandlers keep;
        try {
            const QImage src = img.convertToFormat(m_hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            // The letters name the bytes in memory order, which for 32-bit pixels on a
            // little-endian machine is blue, green, red and alpha. P marks the fourth byte as
            // padding when there is no alpha.
            Magick::Image image(static_cast<unsigned>(src.width()), static_cast<unsigned>(src.height()),
                                m_hasAlpha ? "BGRA" : "BGRP", Magick::CharPixel, src.constBits());
            image.matte(m_hasAlpha);
            // The format must be set before writing to the blob, as there is no file name to take
            // it from.
            image.magick(m);
            Magick::Blob blob;
            image.write(&blob);
            bytes = QByteArray(static_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.length()));
        } catch (const std::exception& e) {
            return fail("Cannot write " + path + " as " + formatName(imageType) + ": " + e.what() + ".");
        }
    }
    if (!kvsys::WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        return fail("Cannot write " + path + ": " + std::strerror(errno) + ".");
    m_type = imageType;
    return true;
}

// ------------------------------------------------------------------------------------------- colours

bool CxImage::DecreaseBpp(DWORD bpp, bool, const RGBQUAD* palette, DWORD)
{
    // Reduces by mapping each pixel to its nearest palette colour, without dithering; the two
    // unnamed arguments have no effect.
    m_error.clear();
    if (!IsValid()) return fail("The image is empty.");
    if (bpp != 1 && bpp != 4 && bpp != 8) return fail("Images are reduced to 1, 4 or 8 bits per pixel.");
    // An image already at or below the wanted depth is left alone and counts as a success, so a
    // palette passed with such a call is not applied.
    if (bpp >= m_bpp) return true;
    QList<QRgb> table;
    if (palette) {
        // The caller's palette must hold a full 2^bpp entries: 2, 16 or 256 of them are read.
        for (DWORD i = 0; i < (1u << bpp); ++i)
            table.push_back(qRgb(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue));
    } else {
        table = uniformPalette(bpp);
    }
    QImage src = m_pixels->image;
    // The result carries no alpha layer; half-transparent pixels keep their colour and become
    // opaque.
    if (m_hasAlpha) src = src.convertToFormat(QImage::Format_RGB32);
    m_pixels->image = toIndexed(src, table);
    m_bpp = static_cast<WORD>(bpp);
    m_hasAlpha = false;
    return true;
}

// Going to 24 bits replaces indices by their colours. A step from 1 to 4 or 8 changes just the
// recorded depth, as palette pixels already take a byte each.
bool CxImage::IncreaseBpp(DWORD bpp)
{
    if (!IsValid()) return fail("The image is empty.");
    if (bpp <= m_bpp) return true;
    if (bpp == 24) {
        m_pixels->image = m_pixels->image.convertToFormat(m_hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        m_bpp = 24;
    } else {
        m_bpp = static_cast<WORD>(bpp);  // a palette image keeps its pixels; only the palette may grow
    }
    return true;
}

bool CxImage::GrayScale()
{
    if (!IsValid()) return fail("The image is empty.");
    // The weights add up to 256, so the shift by 8 divides by their sum, and 128 rounds to the
    // nearest value. White stays 255; pure green gives (255 * 150 + 128) >> 8 = 149.
    auto grey = [](QRgb c) {
        return (qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29 + 128) >> 8;
    };
    QImage& img = m_pixels->image;
    // For a palette image it is enough to recolour the table. The indices and the depth stay.
    if (img.format() == QImage::Format_Indexed8) {
        QList<QRgb> t = img.colorTable();
        for (QRgb& c : t) {
            const int g = grey(c);
            c = qRgb(g, g, g);
        }
        img.setColorTable(t);
        return true;
    }
    QImage out(img.size(), QImage::Format_Indexed8);
    QList<QRgb> greys;
    // Entry i is grey i, so the computed grey can be stored directly as the pixel's index.
    for (int i = 0; i < 256; ++i) greys.push_back(qRgb(i, i, i));
    out.setColorTable(greys);
    for (int y = 0; y < img.height(); ++y) {
        // Reading rows as QRgb is valid because images other than Indexed8 are held with 32 bits
        // per pixel.
        const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < img.width(); ++x) o[x] = static_cast<uchar>(grey(in[x]));
    }
    img = out;
    m_bpp = 8;
    m_hasAlpha = false;
    return true;
}

RGBQUAD CxImage::GetPaletteColor(BYTE index) const
{
    if (!IsValid() || index >= m_pixels->image.colorCount()) return {};
    return quad(m_pixels->image.color(index));
}

// For palette images this looks the index up and gives the colour. Outside the image the result is
// a default RGBQUAD, and coordinates are checked as long before they are narrowed to int.
RGBQUAD CxImage::GetPixelColor(long x, long y, bool getAlpha) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= m_pixels->image.width() || y >= m_pixels->image.height()) return {};
    RGBQUAD q = quad(m_pixels->image.pixel(int(x), int(y)));
    if (!getAlpha || !m_hasAlpha) q.rgbReserved = 0;
    return q;
}

// 0 is also the answer for true-colour images and for points outside, so it does not prove that
// the pixel uses entry 0.
BYTE CxImage::GetPixelIndex(long x, long y) const
{
    if (!IsValid() || m_pixels->image.format() != QImage::Format_Indexed8 || x < 0 || y < 0 ||
        x >= m_pixels->image.width() || y >= m_pixels->image.height())
        return 0;
    return static_cast<BYTE>(m_pixels->image.pixelIndex(int(x), int(y)));
}

// Points outside the image are ignored, which DrawString uses to clip its text.
void CxImage::SetPixelColor(long x, long y, RGBQUAD c, bool setAlpha)
{
    if (!IsValid() || x < 0 || y < 0 || x >= m_pixels->image.width() || y >= m_pixels->image.height()) return;
    QImage& img = m_pixels->image;
    // A palette image takes the nearest colour it already has; the table is not extended.
    if (img.format() == QImage::Format_Indexed8) {
        img.setPixel(int(x), int(y),
                     static_cast<uint>(nearest(img.colorTable(), qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue))));
        return;
    }
    // The pixel's own alpha is kept unless the caller wants it set and there is an alpha layer.
    // Without a layer the pixel is written as opaque.
    const int a = setAlpha && m_hasAlpha ? c.rgbReserved : qAlpha(img.pixel(int(x), int(y)));
    img.setPixel(int(x), int(y), qRgba(c.rgbRed, c.rgbGreen, c.rgbBlue, m_hasAlpha ? a : 255));
}

void CxImage::SetPixelColor(long x, long y, COLORREF c)
{
    RGBQUAD q;
    q.rgbRed = GetRValue(c);
    q.rgbGreen = GetGValue(c);
    q.rgbBlue = GetBValue(c);
    // Passing false keeps rgbReserved out of the result, which is not filled in here.
    SetPixelColor(x, y, q, false);
}

// Draws lines of UTF-8 text whose block ends just above row y, starting at column x, and returns
// the width of the widest line. 0 means nothing was drawn.
long CxImage::DrawString(long x, long y, const char* text, RGBQUAD color, const char* font, long height, long weight,
                         BYTE italic, BYTE underline, bool setAlpha)
{
    if (!IsValid() || !text || !*text) return 0;
    // Fonts need the GUI application.
    kvui::EnsureApp();
    LOGFONT lf;
    lf.lfHeight = LONG(height);
    lf.lfWeight = LONG(weight);
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    if (font) std::strncpy(lf.lfFaceName, font, LF_FACESIZE - 1);
    QFont f = kvui::QtFont(lf, 1.0);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferOutline));
    // Removing carriage returns first makes a Windows line end count as one break.
    QStringList lines = QString::fromUtf8(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    const QFontMetrics m(f);
    int w = 0;
    for (const QString& line : lines) w = std::max(w, m.horizontalAdvance(line));
    const int lineHeight = m.height();
    // Empty lines count too and keep their height.
    const int h = lineHeight * int(lines.size());
    if (w <= 0 || h <= 0) return 0;
    // The text is drawn white on black into a mask; every pixel it touches takes the colour.
    QImage mask(w, h, QImage::Format_RGB32);
    if (mask.isNull()) return 0;
    mask.fill(Qt::black);
    {
        // The inner block ends the painter before the mask's rows are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(f);
        p.setPen(Qt::white);
        // drawText takes the baseline, so the ascent is added to the top of the line.
        for (int i = 0; i < int(lines.size()); ++i) p.drawText(0, i * lineHeight + m.ascent(), lines[i]);
    }
    // With y = 100 and two lines of 12 pixels the block starts at row 76 and its last row is 99.
    const long top = y - h;
    for (int r = 0; r < h; ++r) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(r));
        for (int c = 0; c < w; ++c)
            if (qBlue(row[c]) != 0) SetPixelColor(x + c, top + r, color, setAlpha);
    }
    return w;
}

// An index of 0 or more is what switches transparency on in Draw, so setting a colour raises -1 to
// 0. An index already set is kept.
void CxImage::SetTransColor(RGBQUAD color)
{
    m_transColor = color;
    if (m_transIndex < 0) m_transIndex = 0;
}

// Blends the image over white instead of merely dropping the alpha: half-transparent black becomes
// a middle grey and fully transparent pixels become white.
void CxImage::AlphaStrip()
{
    if (!IsValid() || !m_hasAlpha) return;
    QImage out(m_pixels->image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        p.drawImage(0, 0, m_pixels->image);
    }
    m_pixels->image = out;
    m_hasAlpha = false;
}

// ------------------------------------------------------------------------------------------- drawing

namespace {
// A top-down 32-bit device-independent bitmap of an image.
struct Dib {
    // The header and the pixels it describes stay together, so the bits passed to StretchDIBits
    // live as long as the Dib does.
    BITMAPINFO info;
    QImage pixels;
    explicit Dib(QImage img) : pixels(std::move(img))
    {
        info.bmiHeader.biWidth = pixels.width();
        // A negative height states that the first row is the top one, as in a QImage; a positive
        // one would draw the picture upside down.
        info.bmiHeader.biHeight = -pixels.height();
        info.bmiHeader.biBitCount = 32;
    }
};
}  // namespace

// Draws the whole image without regard to transparency and returns 1 or 0. Sizes are passed on as
// they are; the default for negative ones is handled in Draw.
long CxImage::Stretch(CDC* dc, long x, long y, long cx, long cy, DWORD rop)
{
    if (!dc || !IsValid()) return 0;
    const Dib dib(m_pixels->image.convertToFormat(QImage::Format_RGB32));
    const int w = dib.pixels.width(), h = dib.pixels.height();
    return dc->StretchDIBits(int(x), int(y), int(cx), int(cy), 0, 0, w, h, dib.pixels.constBits(), &dib.info,
                             DIB_RGB_COLORS, rop) != 0;
}

long CxImage::Draw(CDC* dc, long x, long y, long cx, long cy, const RECT* clip, bool smooth)
{
    if (!dc || !IsValid()) return 0;
    // A negative width or height stands for the image's own, each independently of the other.
    if (cx < 0) cx = GetWidth();
    if (cy < 0) cy = GetHeight();
    // A clip region can be narrowed but not simply widened again, so the whole state is saved and
    // restored at the end. Without a clip nothing is saved.
    const int saved = clip ? dc->SaveDC() : 0;
    if (clip) dc->IntersectClipRect(clip);
    const int oldMode = dc->SetStretchBltMode(smooth ? HALFTONE : COLORONCOLOR);
    // Transparent pixels: the transparent colour (when one is set) and, with an alpha layer, the pixels
    // less than half opaque. They are cut out by a mask and the image drawn over the hole.
    const QImage& img = m_pixels->image;
    const bool keyed = m_transIndex >= 0;
    // Raster operations combine pixels only on raster surfaces; printers and metafiles get the image whole.
    const bool raster = dc->GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY;
    long result = 0;
    if ((keyed || m_hasAlpha) && raster) {
        // A palette image whose transparent colour is black takes the key from the palette entry
        // at m_transIndex. If that entry is magenta, the key is 0xFF00FF. Otherwise the
        // transparent colour itself is the key.
        const QRgb key = img.format() == QImage::Format_Indexed8 && m_transIndex < img.colorCount() && keyed &&
                                 (m_transColor.rgbRed | m_transColor.rgbGreen | m_transColor.rgbBlue) == 0
                             ? img.color(int(m_transIndex)) & 0xFFFFFFu
                             : qRgb(m_transColor.rgbRed, m_transColor.rgbGreen, m_transColor.rgbBlue) & 0xFFFFFFu;
        // The alpha values are needed for the test below, and the conversion also gives this
        // function its own copy to blacken.
        QImage colour = img.convertToFormat(QImage::Format_ARGB32);
        QImage mask(colour.size(), QImage::Format_RGB32);
        for (int row = 0; row < colour.height(); ++row) {
            auto* c = reinterpret_cast<QRgb*>(colour.scanLine(row));
            auto* m = reinterpret_cast<QRgb*>(mask.scanLine(row));
            for (int col = 0; col < colour.width(); ++col) {
                const bool clear = (keyed && (c[col] & 0xFFFFFFu) == key) || (m_hasAlpha && qAlpha(c[col]) < 128);
                m[col] = clear ? 0xFFFFFFFFu : 0xFF000000u;
                // Black adds nothing when the image is combined with OR, so a transparent pixel
                // leaves the background as it is.
                if (clear) c[col] = 0xFF000000u;
            }
        }
        const Dib maskDib(mask), colourDib(colour.convertToFormat(QImage::Format_RGB32));
        const int w = mask.width(), h = mask.height();
        // The mask must go first. Over background 0x336699 a black mask pixel gives 0 and the OR
        // then puts in 0x102030 unchanged; a white one leaves 0x336699, and OR with black keeps
        // it. In the other order the AND would erase the picture.
        dc->StretchDIBits(int(x), int(y), int(cx), int(cy), 0, 0, w, h, maskDib.pixels.constBits(), &maskDib.info,
                          DIB_RGB_COLORS, SRCAND);
        result = dc->StretchDIBits(int(x), int(y), int(cx), int(cy), 0, 0, w, h, colourDib.pixels.constBits(),
                                   &colourDib.info, DIB_RGB_COLORS, SRCPAINT) != 0;
    } else {
        result = Stretch(dc, x, y, cx, cy, SRCCOPY);
    }
    // The caller's stretch mode is put back in either case, as without a clip there is no saved
    // state to restore it from.
    dc->SetStretchBltMode(oldMode);
    if (clip) dc->RestoreDC(saved);
    return result;
}

// ------------------------------------------------------------------------------------ the quantiser

struct CQuantizer::Node {
    // A leaf stands for one colour of the palette. Inner nodes hold no sums until reduce turns
    // them into leaves.
    bool leaf = false;
    UINT pixels = 0;
    // 64 bits are needed: 67108864 pixels of value 255 add up to about 17 thousand million, beyond
    // 32 bits.
    std::uint64_t red = 0, green = 0, blue = 0;
    // Indexed by one bit each of red, green and blue. A parent owns its children.
    std::unique_ptr<Node> child[8];
};

// The depth is limited to 8 because a colour byte has no more bits to branch on. With at least 1
// the root is never a leaf at the start.
CQuantizer::CQuantizer(UINT maxColors, UINT colorBits)
    : m_maxColors(std::clamp(maxColors, 1u, 256u)), m_colorBits(std::clamp(colorBits, 1u, 8u))
{
    m_root = std::unique_ptr<Node>(make(0));
}

CQuantizer::~CQuantizer() = default;

// The caller takes ownership of the node. Inner nodes are also listed by level in m_reducible, as
// plain pointers that reduce removes when it turns the node into a leaf.
CQuantizer::Node* CQuantizer::make(UINT level)
{
    auto* n = new Node;
    n->leaf = level == m_colorBits;
    if (n->leaf)
        ++m_leaves;
    else
        m_reducible[level].push_back(n);
    return n;
}

// Walks down from the top bit of each channel, creating nodes as needed. Colour (200, 100, 50) has
// top bits 1, 0, 0 and goes to child 4, then 1, 1, 0 to child 6, then 0, 1, 1 to child 3.
void CQuantizer::AddColor(BYTE r, BYTE g, BYTE b)
{
    Node* n = m_root.get();
    // The walk can end above the full depth, at a node whose children were merged; the colour then
    // joins that average.
    for (UINT level = 0; !n->leaf; ++level) {
        const int shift = 7 - static_cast<int>(level);
        const int i = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
        if (!n->child[i]) n->child[i].reset(make(level + 1));
        n = n->child[i].get();
    }
    // The sums are updated before any merging, so that a merge of this very leaf carries the new
    // pixel along. Merging repeats because one round may not lower the count.
    ++n->pixels;
    n->red += r;
    n->green += g;
    n->blue += b;
    while (m_leaves > m_maxColors) reduce();
}

// Merges the children of one node from the deepest level that has inner nodes. Those children are
// all leaves, since an inner one would be listed a level deeper, so deleting them leaves no stale
// pointer in m_reducible.
void CQuantizer::reduce()
{
    int level = static_cast<int>(m_colorBits) - 1;
    while (level > 0 && m_reducible[level].empty()) --level;
    if (m_reducible[level].empty()) return;
    // Takes the node listed last on that level, not the one with the fewest pixels, so the palette
    // depends on the order in which colours arrive.
    Node* n = m_reducible[level].back();
    m_reducible[level].pop_back();
    UINT merged = 0;
    for (auto& c : n->child) {
        if (!c) continue;
        n->pixels += c->pixels;
        n->red += c->red;
        n->green += c->green;
        n->blue += c->blue;
        c.reset();
        ++merged;
    }
    n->leaf = true;
    // The children go and the node itself becomes a leaf: 257 leaves with 3 children merged make
    // 255. A single child leaves the count unchanged.
    m_leaves = m_leaves - merged + 1;
}

// The pointer must come from CxImage::GetDIB; anything else would be misread by the cast. Colours
// add to those already gathered, so several images can share one palette.
bool CQuantizer::ProcessImage(void* dib)
{
    if (!dib) return false;
    // Turns palette indices into colours and leaves the source image unchanged.
    const QImage img = static_cast<CxImage::Pixels*>(dib)->image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            AddColor(static_cast<BYTE>(qRed(row[x])), static_cast<BYTE>(qGreen(row[x])),
                     static_cast<BYTE>(qBlue(row[x])));
    }
    return true;
}

// Writes the average colour of each leaf and leaves further entries as they were, so the caller
// provides room for m_maxColors entries and presets the rest. The tree is not changed and can take
// more colours afterwards.
void CQuantizer::SetColorTable(RGBQUAD* table) const
{
    UINT i = 0;
    // A std::function is used because the lambda calls itself by name.
    std::function<void(const Node*)> walk = [&](const Node* n) {
        if (n->leaf) {
            if (n->pixels && i < m_maxColors) {
                // The division drops the fraction: reds of 10, 20 and 31 add up to 61 and give 20.
                table[i].rgbRed = static_cast<BYTE>(n->red / n->pixels);
                table[i].rgbGreen = static_cast<BYTE>(n->green / n->pixels);
                table[i].rgbBlue = static_cast<BYTE>(n->blue / n->pixels);
                table[i].rgbReserved = 0;
                ++i;
            }
            return;
        }
        for (const auto& c : n->child)
            if (c) walk(c.get());
    };
    walk(m_root.get());
}
