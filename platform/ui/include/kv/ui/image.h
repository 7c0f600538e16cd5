#pragma once
// Raster images read from and written to files by format number, made from bitmaps, drawn on device
// contexts, and reduced to 256 colours. BMP, JPEG, PNG, TIFF, ICO and WBMP go through Qt; GIF, TGA and
// PCX through GraphicsMagick; the metafile number writes the picture as a bitmap inside an enhanced
// metafile (a Windows metafile for ".wmf"). A format that cannot be written is refused with a message and
// no file.
// Pixel rows count from the top.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"

// Format numbers of image files.
constexpr DWORD CXIMAGE_FORMAT_UNKNOWN = 0;
constexpr DWORD CXIMAGE_FORMAT_BMP = 1;
constexpr DWORD CXIMAGE_FORMAT_GIF = 2;
constexpr DWORD CXIMAGE_FORMAT_JPG = 3;
constexpr DWORD CXIMAGE_FORMAT_PNG = 4;
constexpr DWORD CXIMAGE_FORMAT_ICO = 5;
constexpr DWORD CXIMAGE_FORMAT_TIF = 6;
constexpr DWORD CXIMAGE_FORMAT_TGA = 7;
constexpr DWORD CXIMAGE_FORMAT_PCX = 8;
constexpr DWORD CXIMAGE_FORMAT_WBMP = 9;
constexpr DWORD CXIMAGE_FORMAT_WMF = 10;

class KV_EXPORT CxImage {
public:
    // An empty image of the given format number.
    explicit CxImage(DWORD imageType = CXIMAGE_FORMAT_UNKNOWN);
    // Reads a file; CXIMAGE_FORMAT_UNKNOWN recognises the format from the contents. IsValid tells
    // whether it worked, GetLastError why not.
    CxImage(const std::string& path, DWORD imageType);
    // A copy: the pixels (or only the size and palette), the selection and the alpha layer.
    CxImage(const CxImage& source, bool copyPixels = true, bool copySelection = true, bool copyAlpha = true);
    CxImage& operator=(const CxImage& source);
    ~CxImage();

    bool Load(const std::string& path, DWORD imageType = CXIMAGE_FORMAT_UNKNOWN);
    // Writes the image in the format given (never the file name's guess; for metafiles only the kind, EMF or
    // WMF, follows the name); false and a message on failure.
    // The file is replaced only when the whole image was written.
    bool Save(const std::string& path, DWORD imageType);
    // The pixels of a bitmap (24 bits per pixel); the palette is not used.
    bool CreateFromHBITMAP(const CBitmap* bitmap, void* palette = nullptr);
    // A blank image of width x height at 1, 4, 8 or 24 bits per pixel (palette images start grey-scaled).
    bool Create(DWORD width, DWORD height, DWORD bpp, DWORD imageType = CXIMAGE_FORMAT_UNKNOWN);
    void Copy(const CxImage& source, bool copyPixels = true, bool copySelection = true, bool copyAlpha = true);
    bool Destroy();

    bool IsValid() const;
    // The text of the last failure ("" when none).
    const char* GetLastError() const { return m_error.c_str(); }
    DWORD GetWidth() const;
    DWORD GetHeight() const;
    WORD GetBpp() const { return m_bpp; }
    DWORD GetType() const { return m_type; }
    DWORD GetNumColors() const;
    // The image's pixels as a handle the colour quantiser reads; null when not valid.
    void* GetDIB() const;

    // Reduces to bpp (1, 4 or 8) bits per pixel: each pixel takes the nearest colour of the palette
    // given (its first 2^bpp entries), or of a uniform palette when none is given; no error diffusion.
    bool DecreaseBpp(DWORD bpp, bool errorDiffusion, const RGBQUAD* palette = nullptr, DWORD importantColors = 0);
    bool IncreaseBpp(DWORD bpp);
    bool GrayScale();
    RGBQUAD GetPaletteColor(BYTE index) const;
    RGBQUAD GetPixelColor(long x, long y, bool getAlpha = true) const;
    // Outside the image nothing happens. A palette image takes the nearest palette colour.
    void SetPixelColor(long x, long y, RGBQUAD color, bool setAlpha = false);
    void SetPixelColor(long x, long y, COLORREF color);
    BYTE GetPixelIndex(long x, long y) const;

    // The colour drawn as transparent by Draw.
    void SetTransColor(RGBQUAD color);
    RGBQUAD GetTransColor() const { return m_transColor; }
    long GetTransIndex() const { return m_transIndex; }
    void SetTransIndex(long index) { m_transIndex = index; }
    bool AlphaIsValid() const { return m_hasAlpha; }
    // Drops the alpha layer, blending the pixels over the background colour (white by default).
    void AlphaStrip();
    void AlphaDelete() { m_hasAlpha = false; }

    // Draws the image at (x, y), stretched to cx x cy (-1: its own size), through the device context.
    long Draw(CDC* dc, long x = 0, long y = 0, long cx = -1, long cy = -1, const RECT* clip = nullptr,
              bool smooth = false);
    // Writes a text into the pixels, its lines left-aligned and the bottom of the last line's cell on row y - 1
    // (so the text fills the rows above y), starting at column x. The font by face name, height as a font
    // record's (negative: the character height, positive: the cell height, 0: a default; in pixels), weight,
    // italic and underline; drawn without smoothing in the colour (and its alpha, when asked and the image has
    // an alpha layer). Pixels outside the image are skipped. The width of the text in pixels, 0 when nothing
    // was drawn.
    long DrawString(long x, long y, const char* text, RGBQUAD color, const char* font, long height = 0,
                    long weight = 400, BYTE italic = 0, BYTE underline = 0, bool setAlpha = false);
    // Stretches the image to (x, y, cx, cy) with the raster operation.
    long Stretch(CDC* dc, long x, long y, long cx, long cy, DWORD rop = SRCCOPY);

    // The format number of a file name's extension ("bmp" 1 … "wbmp" 9, "wmf"/"emf" 10, else 0), lower-cased.
    static DWORD TypeOfExtension(const std::string& path);
    // The largest image read or made, in pixels and along either side (by default 2^26 pixels and 65536 a side):
    // a larger file is refused before its pixels are allocated. A program that works on larger rasters sets its
    // own at start-up; it holds for every image of the process.
    static void SetPixelLimit(long long pixels, long long side);
    // The layer's pixels.
    struct Pixels;
    Pixels* KVPixels() const { return m_pixels.get(); }

private:
    std::unique_ptr<Pixels> m_pixels;
    DWORD m_type = CXIMAGE_FORMAT_UNKNOWN;
    WORD m_bpp = 0;
    bool m_hasAlpha = false;
    RGBQUAD m_transColor{};
    long m_transIndex = -1;
    std::string m_error;
    bool fail(const std::string& text);
    bool saveMetafile(const std::string& path);
};

// The octree colour quantiser: colours enter a tree of colorBits levels (one bit of red, green and blue
// per level); whenever the leaves exceed maxColors the most recently made reducible node of the deepest
// level that has one becomes a leaf. The colour table is the mean colour of each leaf, in tree order.
class KV_EXPORT CQuantizer {
public:
    CQuantizer(UINT maxColors, UINT colorBits);
    ~CQuantizer();
    CQuantizer(const CQuantizer&) = delete;
    CQuantizer& operator=(const CQuantizer&) = delete;
    // Enters every pixel of an image (CxImage::GetDIB); false for a null handle.
    bool ProcessImage(void* dib);
    void AddColor(BYTE red, BYTE green, BYTE blue);
    UINT GetColorCount() const { return m_leaves; }
    // Fills table with the colours (GetColorCount entries; the caller zeroes the rest).
    void SetColorTable(RGBQUAD* table) const;

private:
    struct Node;
    Node* make(UINT level);
    void reduce();
    std::unique_ptr<Node> m_root;
    std::vector<Node*> m_reducible[9];
    UINT m_leaves = 0, m_maxColors, m_colorBits;
};
