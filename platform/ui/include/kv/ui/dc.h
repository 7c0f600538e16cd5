#pragma once
// Device contexts. A CDC keeps the drawing state (selected objects, colours, modes, the mapping of logical
// to device units, clipping) and draws through a back end: a window, a memory bitmap, a printer (PDF), an
// SVG metafile — or nothing, only recording. Any CDC can also record its primitives in logical units, so a
// test sees what a view drew, whatever the device.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/gdi.h"

class CWnd;

// Mapping modes.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// Background modes and raster operations.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
              R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
              R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, MERGECOPY = 0x00C000CA, PATCOPY = 0x00F00021,
                PATINVERT = 0x005A0049, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
// Text alignment.
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8,
               TA_BASELINE = 24;
// DrawText formats.
constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
               DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000, DT_PATH_ELLIPSIS = 0x4000;
// Edges.
constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
               EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9, BF_LEFT = 0x1, BF_TOP = 0x2,
               BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF;
constexpr UINT BDR_OUTER = 0x3, BDR_INNER = 0xC, BF_TOPLEFT = BF_TOP | BF_LEFT, BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
               BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000, BF_MONO = 0x8000;
// Frame controls: the standard parts of buttons, scroll bars and captions.
constexpr UINT DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4;
constexpr UINT DFCS_BUTTONCHECK = 0x0, DFCS_BUTTONRADIO = 0x4, DFCS_BUTTON3STATE = 0x8, DFCS_BUTTONPUSH = 0x10,
               DFCS_SCROLLUP = 0x0, DFCS_SCROLLDOWN = 0x1, DFCS_SCROLLLEFT = 0x2, DFCS_SCROLLRIGHT = 0x3,
               DFCS_SCROLLCOMBOBOX = 0x5, DFCS_SCROLLSIZEGRIP = 0x8, DFCS_SCROLLSIZEGRIPRIGHT = 0x10,
               DFCS_CAPTIONCLOSE = 0x0, DFCS_CAPTIONMIN = 0x1, DFCS_CAPTIONMAX = 0x2, DFCS_CAPTIONRESTORE = 0x3,
               DFCS_CAPTIONHELP = 0x4, DFCS_MENUARROW = 0x0, DFCS_MENUCHECK = 0x1, DFCS_MENUBULLET = 0x2,
               DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400, DFCS_TRANSPARENT = 0x800,
               DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000, DFCS_MONO = 0x8000;
// DrawState: what is drawn and how.
constexpr UINT DST_COMPLEX = 0x0, DST_TEXT = 0x1, DST_PREFIXTEXT = 0x2, DST_ICON = 0x3, DST_BITMAP = 0x4,
               DSS_NORMAL = 0x0, DSS_UNION = 0x10, DSS_DISABLED = 0x20, DSS_MONO = 0x80, DSS_HIDEPREFIX = 0x200,
               DSS_RIGHT = 0x8000;
struct KVIcon;
using HICON = KVIcon*;
// Device capabilities.
constexpr int DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
              PLANES = 14, NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALWIDTH = 110,
              PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;
constexpr int DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5;
constexpr int RC_BITBLT = 1, RC_STRETCHBLT = 0x800, RC_STRETCHDIB = 0x2000;
// Region results of the clip functions.
constexpr int CLIP_ERROR = 0;

struct TEXTMETRIC {
    LONG tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0, tmAveCharWidth = 0,
         tmMaxCharWidth = 0, tmWeight = 0;
};

// One primitive as a CDC received it, in logical units.
struct KV_EXPORT KVDrawOp {
    std::string op;  // "LineTo", "Rectangle", "TextOut" …
    std::vector<int> args;  // coordinates and sizes in logical units
    std::string text;  // the text of text primitives
    // The state it was drawn with.
    COLORREF penColor = 0, brushColor = 0, textColor = 0, bkColor = 0;
    int penStyle = 0, penWidth = 0, brushStyle = 0, bkMode = 0, rop2 = 0, mapMode = 0;
    std::string fontFace;
    int fontHeight = 0, fontEscapement = 0;
    UINT textAlign = 0;
    // Also kept, for the metafiles written from the list (not compared by ==): the mapping of logical to
    // device units, the rest of the font, the polygon fill mode, and the brush a FillRect was given.
    CPoint windowOrg, viewportOrg;
    CSize windowExt{1, 1}, viewportExt{1, 1};
    int fontWeight = 0;
    bool fontItalic = false, fontUnderline = false;
    int polyFill = 1;
    COLORREF argBrushColor = 0;
    int argBrushStyle = 0;
    bool operator==(const KVDrawOp& o) const;
    std::string Describe() const;
};

// A printer for a printer DC: in this layer the printer writes PDF files (the print dialog's printer, or a
// path a test chooses).
struct KVPrinterSetup {
    std::string pdfPath;
    std::string printerName;  // a system printer instead of a PDF file
    bool landscape = false;
    int paper = 9;  // DMPAPER_ code: 1 Letter, 5 Legal, 8 A3, 9 A4
    int dpi = 600;
    int copies = 1;
    double marginMm = 6.35;  // the unprintable edge of the page
};
constexpr int DMPAPER_LETTER = 1, DMPAPER_LEGAL = 5, DMPAPER_A3 = 8, DMPAPER_A4 = 9;
constexpr int DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;

struct DOCINFO {
    std::string lpszDocName;
    std::string lpszOutput;
};

class KV_EXPORT CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // ---- back ends
    // A memory DC like another (the screen when null); select a bitmap into it to draw on that bitmap.
    BOOL CreateCompatibleDC(CDC* other);
    // "DISPLAY" for the screen, or a printer: driver "PDF" with the output path as device name.
    BOOL CreateDC(const char* driver, const char* device, const char* output, const void* init);
    BOOL CreatePrinterDC(const KVPrinterSetup& printer);
    // A DC that draws nothing and only records, with the capabilities of a screen of this size and dpi.
    BOOL CreateRecording(int width = 1024, int height = 768, int dpi = 96);
    BOOL DeleteDC();
    bool IsValid() const;
    // Recording: every primitive from now on is appended to the list (in logical units).
    void StartRecording(std::vector<KVDrawOp>* into) { m_record = into; }
    void StopRecording() { m_record = nullptr; }
    // The list being recorded into (null when none): a DC that buffers for this one records into it too.
    std::vector<KVDrawOp>* KVRecording() const { return m_record; }
    // Many primitives at once on an image or a window: the painter is kept from one to the next (pixel reads
    // and bitmap changes still end it) until KVEndBatch.
    void KVBeginBatch() { m_batch = true; }
    void KVEndBatch();

    // ---- objects and state
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* region);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const { return m_pen; }
    CBrush* GetCurrentBrush() const { return m_brush; }
    CFont* GetCurrentFont() const { return m_font; }
    CBitmap* GetCurrentBitmap() const { return m_bitmap; }
    int SaveDC();
    BOOL RestoreDC(int saved);

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_state.textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_state.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_state.textAlign; }
    int SetROP2(int rop);
    int GetROP2() const { return m_state.rop2; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_state.stretchMode; }
    int SetPolyFillMode(int mode);

    // ---- mapping
    int SetMapMode(int mode);
    int GetMapMode() const { return m_state.mapMode; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const { return m_state.wOrg; }
    CPoint OffsetWindowOrg(int dx, int dy);
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const { return m_state.wExt; }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const { return m_state.vOrg; }
    CPoint OffsetViewportOrg(int dx, int dy);
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const { return m_state.vExt; }
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void LPtoDP(SIZE* size) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;
    void DPtoLP(SIZE* size) const;

    // ---- drawing
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_state.pos; }
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL PolyPolyline(const POINT* points, const DWORD* counts, int polylines);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int x1, int y1, int x2, int y2, int w, int h);
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(const RECT* r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void FillRect(const RECT* rect, CBrush* brush);
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* rect, CBrush* brush);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // A 3-D edge of the system colours: outer and inner borders (BDR_), the sides (BF_); BF_ADJUST leaves
    // the rectangle inside the edge, BF_MIDDLE fills it with the face colour.
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
    // The dotted focus frame, drawn by XOR (a second call takes it away).
    void DrawFocusRect(const RECT* rect);
    // A standard part (DFC_ kind, DFCS_ state): check boxes, radio and push buttons, scroll arrows and the
    // size grip, caption buttons, menu marks. FALSE for a kind or part it does not know.
    BOOL DrawFrameControl(RECT* rect, UINT type, UINT state);
    // An image or a text in a state: normal, disabled (embossed in the shadow colours) or mono (its shape in
    // the brush's colour). A size of 0 takes the image's or text's own size.
    BOOL DrawState(CPoint point, CSize size, HICON icon, UINT flags, CBrush* brush = nullptr);
    BOOL DrawState(CPoint point, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush = nullptr);
    BOOL DrawState(CPoint point, CSize size, const std::string& text, UINT flags, BOOL prefixText = TRUE,
                   int textLength = 0, CBrush* brush = nullptr);
    void InvertRect(const RECT* rect);
    BOOL FillRgn(CRgn* region, CBrush* brush);
    BOOL FrameRgn(CRgn* region, CBrush* brush, int w, int h);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    int StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
    BOOL DrawImage(CImageList* list, int image, POINT point, UINT style);

    // ---- text
    BOOL TextOut(int x, int y, const std::string& text);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const int* widths);
    int DrawText(const std::string& text, RECT* rect, UINT format);
    CSize GetTextExtent(const std::string& text) const;
    CSize GetOutputTextExtent(const std::string& text) const { return GetTextExtent(text); }
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    // ---- clipping
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(const RECT* r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int SelectClipRgn(CRgn* region, int mode = RGN_COPY);
    int GetClipBox(RECT* rect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(const RECT* rect) const;

    // ---- device
    int GetDeviceCaps(int index) const;
    BOOL IsPrinting() const { return m_bPrinting; }
    int StartDoc(const DOCINFO* info);
    int StartDoc(const std::string& docName);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();
    BOOL m_bPrinting = FALSE;

    // The layer's back end.
    struct Device;
    Device* KVDevice() const { return m_device.get(); }
    void KVSetDevice(std::unique_ptr<Device> device);

protected:
    struct State {
        COLORREF textColor = RGB(0, 0, 0), bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretchMode = BLACKONWHITE, mapMode = MM_TEXT, polyFill = ALTERNATE;
        UINT textAlign = TA_LEFT | TA_TOP;
        CPoint wOrg, vOrg;
        CSize wExt{1, 1}, vExt{1, 1};
        CPoint pos;
        bool clipped = false;
        std::shared_ptr<CRgn::Shape> clip;  // device units
    };
    State m_state;
    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    CFont* m_font = nullptr;
    CBitmap* m_bitmap = nullptr;
    std::vector<KVDrawOp>* m_record = nullptr;
    std::unique_ptr<Device> m_device;
    bool m_batch = false;

private:
    struct Saved;
    std::vector<Saved> m_saved;
    void record(const char* op, std::vector<int> args, const std::string& text = {});
    // The same without making the list unless it is recorded.
    void record(const char* op, std::initializer_list<int> args, const std::string& text = {})
    {
        if (m_record) record(op, std::vector<int>(args), text);
    }
    friend struct KVPainting;
};

// The DC of a window's WM_PAINT; the part to draw is m_ps.rcPaint.
struct PAINTSTRUCT {
    RECT rcPaint;
    BOOL fErase = FALSE;
};

class KV_EXPORT CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

protected:
    CWnd* m_wnd;
};

// Drawing on a window outside WM_PAINT (rubber bands, tracking); shown when the DC goes.
class KV_EXPORT CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    CWnd* m_wnd;
};

class KV_EXPORT CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd) : CClientDC(wnd) { }
};

// A metafile: drawing recorded to an enhanced metafile (CreateEnhanced with an ".emf" path), a Windows
// metafile (".wmf", with a placeable header), an SVG file (".svg"), or SVG in memory. EMF and WMF files
// hold the primitives in device pixels: lines, shapes, arcs, texts, filled rectangles and pixels (raster
// copies carry no pixels in a metafile of this layer). The file appears, whole, when the metafile closes;
// CreateEnhanced fails when it cannot be made. Such a DC keeps its primitives in its own list.
class KV_EXPORT CMetaFileDC : public CDC {
public:
    CMetaFileDC();
    ~CMetaFileDC() override;
    // bounds in HIMETRIC (0.01 mm) units of the reference DC, as the framework takes them.
    BOOL CreateEnhanced(CDC* reference, const char* fileName, const RECT* bounds, const char* description);
    // Ends the metafile; the file is written. Returns false when it could not be.
    bool CloseEnhanced();
    // The SVG text of a metafile made in memory.
    std::string SvgText() const;

private:
    struct Meta;
    std::unique_ptr<Meta> m_meta;
};

// Owner-drawn items of controls and menus.
constexpr UINT ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;
constexpr UINT ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10;
struct DRAWITEMSTRUCT {
    UINT CtlType = 0, CtlID = 0, itemID = 0, itemAction = 0, itemState = 0;
    HWND hwndItem = nullptr;
    CDC* pDC = nullptr;  // in place of the device context handle
    RECT rcItem;
    UINT_PTR itemData = 0;
};
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0, CtlID = 0, itemID = 0, itemWidth = 0, itemHeight = 0;
    UINT_PTR itemData = 0;
};
