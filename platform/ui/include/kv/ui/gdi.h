#pragma once
// Drawing objects: pens, brushes, fonts, bitmaps, regions and image lists. They hold plain descriptions;
// a device context turns them into drawing when they are selected into it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kv/sys/types.h"
#include "kv/ui/library_mark.h"

class CDC;

// Pen styles.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6;
// Brush styles and hatches.
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5;
// Font weights and character sets.
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600,
               FW_BOLD = 700, FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0, DEFAULT_QUALITY = 0, ANTIALIASED_QUALITY = 4,
               DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0, FF_ROMAN = 0x10,
               FF_SWISS = 0x20, FF_MODERN = 0x30;
constexpr int LF_FACESIZE = 32;

// A font description; lfHeight < 0 is the character height, > 0 the cell height, in logical units.
// The layout is the 60 bytes the profile stores.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;  // tenths of a degree, counterclockwise
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
static_assert(sizeof(LOGFONT) == 60, "LOGFONT keeps the stored layout");

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};
struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    std::uintptr_t lbHatch = 0;
};
struct BITMAP {
    LONG bmType = 0, bmWidth = 0, bmHeight = 0, bmWidthBytes = 0;
    WORD bmPlanes = 1, bmBitsPixel = 32;
    void* bmBits = nullptr;
};
struct BITMAPINFOHEADER {
    DWORD biSize = sizeof(BITMAPINFOHEADER);
    LONG biWidth = 0;
    LONG biHeight = 0;  // > 0: rows bottom up; < 0: top down
    WORD biPlanes = 1;
    WORD biBitCount = 32;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0, biYPelsPerMeter = 0;
    DWORD biClrUsed = 0, biClrImportant = 0;
};
struct RGBQUAD {
    BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

class KV_EXPORT CGdiObject {
public:
    virtual ~CGdiObject();
    // Whether the object was created (the framework's handle test).
    bool IsValid() const { return m_valid; }
    explicit operator bool() const { return m_valid; }
    virtual BOOL DeleteObject();

protected:
    bool m_valid = false;
};

class KV_EXPORT CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePenIndirect(const LOGPEN* pen);
    int GetLogPen(LOGPEN* pen) const;
    LOGPEN m_log;
};

class KV_EXPORT CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int hatch, COLORREF color);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush);
    BOOL CreateStockObject(int index);
    int GetLogBrush(LOGBRUSH* brush) const;
    // The brush as the handle a WM_CTLCOLOR handler returns.
    operator CBrush*() { return this; }
    LOGBRUSH m_log;
};

class KV_EXPORT CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* font);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const char* faceName);
    // height in tenths of a point, for the screen (or for dc when given).
    BOOL CreatePointFont(int pointSize, const char* faceName, CDC* dc = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONT* font, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* font) const;
    BOOL CreateStockObject(int index);
    LOGFONT m_log;
};

class KV_EXPORT CBitmap : public CGdiObject {
public:
    CBitmap();
    ~CBitmap() override;
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Bits as rows of 32-bit pixels (bpp 32), 24-bit (bpp 24, rows padded to 4 bytes) or 1-bit.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // The calling library's bitmap first, then the process's.
    BOOL LoadBitmap(UINT resourceId, const void* library = KV_THIS_LIBRARY);
    // Reads an image file (BMP, PNG, JPEG, GIF, TIFF …).
    BOOL LoadFile(const std::string& path);
    int GetBitmap(BITMAP* info) const;
    CSize GetBitmapDimension() const;
    CSize GetSize() const;
    // Pixels as top-down 32-bit rows (0x00RRGGBB, as the framework's DIB sections hold them).
    DWORD GetBitmapBits(DWORD count, void* bits) const;
    DWORD SetBitmapBits(DWORD count, const void* bits);
    COLORREF GetPixel(int x, int y) const;
    BOOL DeleteObject() override;
    // Writes the image; the format comes from the extension. A format that cannot be written is refused.
    bool Save(const std::string& path, std::string* error = nullptr) const;
    // The layer's image behind the bitmap.
    struct Image;
    Image* KVImage() const { return m_image.get(); }
    void KVSetImage(std::unique_ptr<Image> image);

private:
    std::unique_ptr<Image> m_image;
};

// Regions: rectangles, ellipses and polygons, combined.
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr int ERROR_REGION = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int ALTERNATE = 1, WINDING = 2;

class KV_EXPORT CRgn : public CGdiObject {
public:
    CRgn();
    ~CRgn() override;
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    int GetRgnBox(RECT* rect) const;
    int OffsetRgn(int dx, int dy);
    BOOL DeleteObject() override;
    struct Shape;
    Shape* KVShape() const { return m_shape.get(); }

private:
    std::unique_ptr<Shape> m_shape;
};

// Stock objects.
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
              HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12,
              SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17;

// System colours.
constexpr int COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_BTNFACE = 15, COLOR_3DFACE = 15, COLOR_BTNSHADOW = 16,
              COLOR_3DSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20,
              COLOR_3DHIGHLIGHT = 20, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_3DDKSHADOW = 21,
              COLOR_3DLIGHT = 22;
KV_EXPORT COLORREF GetSysColor(int index);
// A solid brush of a system colour, owned by the layer.
KV_EXPORT CBrush* GetSysColorBrush(int index);

// A list of equal-sized images (row images of a list view, toolbar buttons, menu images).
constexpr UINT ILC_COLOR = 0, ILC_MASK = 1, ILC_COLOR4 = 4, ILC_COLOR8 = 8, ILC_COLOR24 = 24, ILC_COLOR32 = 32;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr int ILD_NORMAL = 0, ILD_TRANSPARENT = 1;

class KV_EXPORT CImageList {
public:
    CImageList();
    ~CImageList();
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // From a bitmap resource: a strip of images cx wide; pixels of the mask colour become transparent.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(CBitmap* bitmap, CBitmap* mask);
    BOOL Replace(int index, CBitmap* bitmap, CBitmap* mask);
    BOOL Remove(int index);
    int GetImageCount() const;
    CSize ImageSize() const;
    BOOL Draw(CDC* dc, int image, POINT point, UINT style);
    BOOL DeleteImageList();
    // The image at index as a bitmap (transparent pixels are kept transparent).
    bool GetImage(int index, CBitmap& out) const;
    struct Images;
    Images* KVImages() const { return m_images.get(); }

private:
    std::unique_ptr<Images> m_images;
};
