/*
 * Shows a raster in a scrolling window with drawn objects and point markers over it, burns those
 * overlays into pixels, and runs the resize, grey scale and registration commands. Objects, points
 * and the pick are kept in raster pixels; screen code multiplies by m_zoom and truncates, and
 * ClientToImage goes back. OnDraw paints the window through a buffer, but for a printer it copies
 * the visible part of the raster and burns the overlays into that copy. ResetView must run after a
 * load, because it clears the state tied to the previous raster before fitting the zoom.
 */
#include "ZQGeoMapView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DrawStyleDlg.h"
#include "EditPointsDlg.h"
#include "MainFrm.h"
#include "RegisterPointDlg.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "kv/imaging/zqimage.h"
#include "kv/prompt.h"
#include "kv/ui/frame.h"
#include "kv/uikit/OffscreenDC.h"

// ID_IMAGE_REGISTER and ID_CREATE_NEW_IMAGE share one handler. The three zoom ranges share
// OnZoomPreset, which can tell the presets apart because ON_COMMAND_RANGE passes the command ID to
// it.
BEGIN_MESSAGE_MAP(CZQGeoMapView, CScrollView)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_COMMAND(ID_GRAY_SCALE, &CZQGeoMapView::OnGrayScale)
ON_COMMAND(ID_IMAGE_MODIFY, &CZQGeoMapView::OnImageModify)
ON_COMMAND(ID_IMAGE_REGISTER, &CZQGeoMapView::OnImageRegister)
ON_COMMAND(ID_CREATE_NEW_IMAGE, &CZQGeoMapView::OnImageRegister)
ON_COMMAND(ID_CLEAR_POINTS, &CZQGeoMapView::OnClearPoints)
ON_COMMAND(ID_EDIT_POINTS, &CZQGeoMapView::OnEditPoints)
ON_COMMAND(ID_DRAW_OPTION, &CZQGeoMapView::OnDrawOption)
ON_COMMAND(ID_FIT_CLIENT, &CZQGeoMapView::OnFitClient)
ON_COMMAND(ID_FIT_WIDTH, &CZQGeoMapView::OnFitWidth)
ON_COMMAND(ID_FIT_HEIGHT, &CZQGeoMapView::OnFitHeight)
ON_COMMAND(ID_ZOOM_IN, &CZQGeoMapView::OnZoomIn)
ON_COMMAND(ID_ZOOM_OUT, &CZQGeoMapView::OnZoomOut)
ON_COMMAND(ID_IMAGE_MOVE, &CZQGeoMapView::OnImageMove)
ON_COMMAND(ID_ACTUAL_SIZE, &CZQGeoMapView::OnActualSize)
ON_COMMAND(ID_ZOOM_FORTH, &CZQGeoMapView::OnZoomForth)
ON_COMMAND_RANGE(ID_ZOOM_10, ID_ZOOM_6400, &CZQGeoMapView::OnZoomPreset)
ON_COMMAND_RANGE(ID_ZOOM_800, ID_ZOOM_800, &CZQGeoMapView::OnZoomPreset)
ON_COMMAND_RANGE(ID_ZOOM_100, ID_ZOOM_100, &CZQGeoMapView::OnZoomPreset)
ON_COMMAND(ID_ZOOM_SELECTION, &CZQGeoMapView::OnZoomSelection)
ON_UPDATE_COMMAND_UI(ID_ZOOM_IN, &CZQGeoMapView::OnUpdateZoomIn)
ON_UPDATE_COMMAND_UI(ID_ZOOM_OUT, &CZQGeoMapView::OnUpdateZoomOut)
ON_UPDATE_COMMAND_UI(ID_IMAGE_MOVE, &CZQGeoMapView::OnUpdateImageMove)
ON_UPDATE_COMMAND_UI(ID_ZOOM_SELECTION, &CZQGeoMapView::OnUpdateZoomSelection)
ON_COMMAND(ID_DRAW_LINE, &CZQGeoMapView::OnDrawLine)
ON_COMMAND(ID_DRAW_POINT, &CZQGeoMapView::OnDrawPoint)
ON_COMMAND(ID_ANNOTATION, &CZQGeoMapView::OnAnnotation)
ON_COMMAND(ID_UNDO_DRAW, &CZQGeoMapView::OnUndo)
ON_UPDATE_COMMAND_UI(ID_DRAW_LINE, &CZQGeoMapView::OnUpdateDrawLine)
ON_UPDATE_COMMAND_UI(ID_DRAW_POINT, &CZQGeoMapView::OnUpdateDrawPoint)
ON_UPDATE_COMMAND_UI(ID_UNDO_DRAW, &CZQGeoMapView::OnUpdateUndo)
ON_COMMAND(ID_OBJECT_DELETE, &CZQGeoMapView::OnDeleteObject)
ON_COMMAND(ID_OBJECT_DRAW_OPTION, &CZQGeoMapView::OnObjectDrawOption)
ON_COMMAND(ID_OBJECT_ANNOTATION, &CZQGeoMapView::OnObjectAnnotation)
ON_COMMAND(ID_RELEASE_SELECTION, &CZQGeoMapView::OnReleaseSelection)
ON_COMMAND(ID_SHIFT_COORDINATES, &CZQGeoMapView::OnShiftCoordinates)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_MESSAGE(UM_DRAW_TO_DC, &CZQGeoMapView::OnDrawToDC)
ON_MESSAGE(UM_IMAGE_SIZE_EDITED, &CZQGeoMapView::OnImageSizeEdited)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CZQGeoMapView, CScrollView)

CZQGeoMapView::CZQGeoMapView() = default;
CZQGeoMapView::~CZQGeoMapView()
{
    // The member is cleared before the window goes, so a ForgetEditPointsDialog call made during
    // the destruction finds null and changes nothing.
    if (CEditPointsDlg* dialog = m_pEditPointsDlg) {
        m_pEditPointsDlg = nullptr;
        dialog->DestroyWindow();
    }
    if (CRegisterPointDlg* dialog = m_pRegisterDlg) {
        m_pRegisterDlg = nullptr;
        dialog->DestroyWindow();
    }
}

void CZQGeoMapView::OnEditPoints()
{
    // One table at a time: the command does nothing while a table is open.
    if (m_pEditPointsDlg) return;
    auto* dialog = new CEditPointsDlg(this);
    // A dialog whose window could not be made is deleted here and never reaches m_pEditPointsDlg.
    // After a successful Create the view ends the dialog through DestroyWindow, not through
    // delete.
    if (!dialog->Create(IDD_EDIT_POINTS, this)) {
        delete dialog;
        return;
    }
    m_pEditPointsDlg = dialog;
    dialog->CenterWindow();
    dialog->ShowWindow(SW_SHOW);
    dialog->Refresh();
}

void CZQGeoMapView::ForgetEditPointsDialog(CEditPointsDlg* dialog)
{
    // The comparison keeps a late call from an older dialog from dropping the pointer to a newer
    // one.
    if (m_pEditPointsDlg == dialog) m_pEditPointsDlg = nullptr;
}

void CZQGeoMapView::OnDrawOption()
{
    CDrawStyleDlg dialog(this);
    dialog.DoModal();
}

CZQGeoMapDoc* CZQGeoMapView::GetDocument() const
{
    // Null without a document or with one of another class, so callers test the result before
    // using it.
    return dynamic_cast<CZQGeoMapDoc*>(m_pDocument);
}

CMainFrame* CZQGeoMapView::mainFrame()
{
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

bool CZQGeoMapView::hasRaster(const CZQGeoMapDoc* doc)
{
    return doc && doc->m_pImage && doc->m_pImage->IsValid();
}

namespace {

// Lays a mask (white where drawn) on the raster with its left column on left and its bottom row on bottom.
void layMask(CxImage& image, CBitmap& mask, int w, int h, int left, int bottom, COLORREF colour)
{
    // The mask is read as 32-bit pixels in rows of w x 4 bytes without padding. The buffer starts
    // at zero, so whatever GetBitmapBits does not fill counts as not drawn.
    std::vector<std::uint8_t> bits(std::size_t(w) * h * 4);
    mask.GetBitmapBits(DWORD(bits.size()), bits.data());
    RGBQUAD q{};
    q.rgbRed = GetRValue(colour);
    q.rgbGreen = GetGValue(colour);
    q.rgbBlue = GetBValue(colour);
    const long W = long(image.GetWidth()), H = long(image.GetHeight());
    for (int y = 0; y < h; ++y) {
        // Mask rows run downwards and the last one lands on bottom: with h = 10 and bottom = 20, y
        // = 0 goes to row 11 and y = 9 to row 20. Rows and columns outside the raster are dropped,
        // so callers may pass boxes that hang over its edges.
        const long row = bottom - (h - 1) + y;
        if (row < 0 || row >= H) continue;
        for (int x = 0; x < w; ++x) {
            const long col = left + x;
            if (col < 0 || col >= W) continue;
            // The mask holds white on black, so one byte of the pixel is enough to tell whether it
            // was drawn. The colour comes from q alone, which is why black can be burnt as well.
            if (bits[(std::size_t(y) * w + x) * 4] != 0) image.SetPixelColor(col, row, q);
        }
    }
}

// Draws white into a black mask of w x h pixels (draw gets its memory DC and leaves it with the objects it was
// given) and lays the mask on the raster as layMask does; false when the mask cannot be made.
template <class Draw>
bool burnMask(CxImage& image, int w, int h, int left, int bottom, COLORREF colour, Draw draw)
{
    CBitmap mask;
    if (!mask.CreateCompatibleBitmap(nullptr, w, h)) return false;
    {
        // The inner block ends the DC, with the mask already selected out of it, before layMask
        // reads the mask's bits.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&mask);
        dc.FillSolidRect(0, 0, w, h, RGB(0, 0, 0));
        draw(dc);
        dc.SelectObject(old);
    }
    layMask(image, mask, w, h, left, bottom, colour);
    return true;
}
}  // namespace

int CZQGeoMapView::PenStyleFromIndex(int index)
{
    // Indices 0 and 1, and any number outside 2 to 4, give a solid pen.
    switch (index) {
    case 2: return PS_DASH;
    case 3: return PS_DOT;
    case 4: return PS_DASHDOT;
    default: return PS_SOLID;
    }
}

void CZQGeoMapView::BurnLine(CxImage& image, int x1, int y1, int x2, int y2, int style, int width, COLORREF colour)
{
    // The segment lies in a box of w x h pixels whose left column is min(x1, x2) and whose bottom row is
    // max(y1, y2). The box is drawn tile by tile, only where it covers the raster and the segment passes: a mask
    // of the whole box would take w x h x 4 bytes (400 MB for a diagonal over a 10000-pixel raster). Each tile
    // draws the whole segment from the same start, so a dashed pen keeps its pattern across the tiles.
    const int w = std::max(std::abs(x2 - x1), 2), h = std::max(std::abs(y2 - y1), 2);
    // Sides of at least 2 leave room for a level or upright line. From (10, 20) to (30, 20), w =
    // 20, h = 2, left = 10 and top = 19; the stroke runs in box row 1, which is raster row 20.
    const long long left = std::min(x1, x2), top = (long long)std::max(y1, y2) - (h - 1);
    POINT from, to;
    // The segment is placed in box coordinates and keeps its direction from the first end to the
    // second, so a dash pattern starts at the first end. Equal coordinates fall into the later
    // branches.
    if (x1 < x2 && y1 < y2) {
        from = {1, 1};
        to = {w - 1, h - 1};
    } else if (x1 < x2) {
        from = {1, h - 1};
        to = {w - 1, 1};
    } else if (y1 < y2) {
        from = {w - 1, 1};
        to = {1, h - 1};
    } else {
        from = {w - 1, h - 1};
        to = {1, 1};
    }
    const long long W = image.GetWidth(), H = image.GetHeight();
    // The part of the box that covers the raster, in box coordinates: with left = -30 the tiles
    // start at column 30. A box wholly outside gives an empty range and the loops do not run.
    const long long fromX = std::max(0ll, -left), toX = std::min<long long>(w, W - left);
    const long long fromY = std::max(0ll, -top), toY = std::min<long long>(h, H - top);
    // Slack for the pen's thickness, so a tile touched only by the edge of a wide stroke is still
    // drawn.
    const double reach = width + 2.0;
    const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
    for (long long ty = fromY; ty < toY; ty += kBurnTile)
        for (long long tx = fromX; tx < toX; tx += kBurnTile) {
            const int tw = int(std::min<long long>(kBurnTile, toX - tx)),
                      th = int(std::min<long long>(kBurnTile, toY - ty));
            // Tiles the segment does not come near are left out.
            const double cx = tx + tw / 2.0 - from.x, cy = ty + th / 2.0 - from.y;
            // The cross product over the length is the distance from the tile's centre to the line
            // through both ends. A full 512 tile has a half diagonal of about 362, so with width 1
            // it is skipped beyond about 365. A single point has length 0 and is not tested, which
            // also avoids the division.
            if (length > 0 && std::fabs(cx * dy - cy * dx) / length > std::hypot(tw, th) / 2 + reach) continue;
            // layMask places a mask by its bottom row, hence th - 1 is added to the tile's top.
            const bool made = burnMask(image, tw, th, int(left + tx), int(top + ty + th - 1), colour, [&](CDC& dc) {
                CPen pen;
                // If the pen cannot be made, the black stock pen draws on the black mask and
                // nothing is burnt.
                CPen* oldPen = pen.CreatePen(PenStyleFromIndex(style), width, RGB(255, 255, 255))
                                   ? dc.SelectObject(&pen)
                                   : static_cast<CPen*>(dc.SelectStockObject(BLACK_PEN));
                // In OPAQUE mode the gaps of a dashed pen are filled with the background colour;
                // black leaves them unburnt.
                dc.SetBkColor(RGB(0, 0, 0));
                dc.SetBkMode(OPAQUE);
                // The ends may lie far outside the tile, even at negative coordinates; the DC
                // clips the stroke to the mask.
                dc.MoveTo(int(from.x - tx), int(from.y - ty));
                dc.LineTo(int(to.x - tx), int(to.y - ty));
                dc.SelectObject(oldPen);
            });
            if (!made) return;
        }
}

void CZQGeoMapView::BurnSymbol(CxImage& image, int x1, int y1, int x2, int y2, int shape, COLORREF colour)
{
    const int w = std::abs(x2 - x1), h = std::abs(y2 - y1);
    // A box without width or height has no pixels to burn, and a mask of that size would be of no
    // use.
    if (w <= 0 || h <= 0) return;
    burnMask(image, w, h, std::min(x1, x2), std::max(y1, y2), colour, [&](CDC& dc) {
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        CBrush brush;
        brush.CreateSolidBrush(RGB(255, 255, 255));
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        // A rhomb half as wide as it is high: for a 16 x 16 box the corners are (8, 1), (11, 8),
        // (8, 15) and (4, 8).
        const POINT romb[4] = {{w / 2, 1}, {w - w / 4 - 1, h / 2}, {w / 2, h - 1}, {w / 4, h / 2}};
        // Shape 7 has no case of its own: it is the upright cross that the default draws. A shape
        // added here needs its twin in DrawSymbol, or window and print will differ, and one in
        // SymbolBitmapOf for its button.
        switch (shape) {
        case 1: {
            // This replaces the white brush in the DC, while oldBrush still holds the DC's first
            // one for the restore below.
            CGdiObject* hollow = dc.SelectStockObject(NULL_BRUSH);
            dc.Ellipse(0, 0, w, h);
            (void)hollow;
            break;
        }
        case 2: {
            const POINT square[5] = {{1, 1}, {w - 1, 1}, {w - 1, h - 1}, {1, h - 1}, {1, 1}};
            dc.Polyline(square, 5);
            break;
        }
        case 3: {
            const POINT closed[5] = {romb[0], romb[1], romb[2], romb[3], romb[0]};
            dc.Polyline(closed, 5);
            break;
        }
        case 4: dc.Ellipse(0, 0, w, h); break;
        case 5: dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255)); break;
        case 6: dc.Polygon(romb, 4); break;
        case 8:
            dc.MoveTo(0, 0);
            dc.LineTo(w, h);
            dc.MoveTo(w, 0);
            dc.LineTo(0, h);
            break;
        default:
            dc.MoveTo(w / 2, 0);
            dc.LineTo(w / 2, h);
            dc.MoveTo(0, h / 2);
            dc.LineTo(w, h / 2);
            break;
        }
        // The DC's own objects go back before pen and brush end with this scope, as a GDI object
        // must not be deleted while it is selected. burnMask relies on this too.
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
    });
}

UINT CZQGeoMapView::SymbolBitmapOf(int shape)
{
    switch (shape) {
    case 0:
    case 5: return IDB_SYMBOL_FILLED_SQUARE;
    case 1: return IDB_SYMBOL_CIRCLE;
    case 2: return IDB_SYMBOL_SQUARE;
    case 3: return IDB_SYMBOL_ROMB;
    case 4: return IDB_SYMBOL_FILLED_CIRCLE;
    case 6: return IDB_SYMBOL_FILLED_ROMB;
    case 7: return IDB_SYMBOL_CROSS;
    case 8: return IDB_SYMBOL_ROTATED_CROSS;
    default: return 0;
    }
}

void CZQGeoMapView::SetSymbolButtonImage(int shape)
{
    const UINT bitmap = SymbolBitmapOf(shape);
    CMainFrame* frame = mainFrame();
    // A shape without a picture, or a missing main frame, leaves the button as it is.
    if (bitmap && frame) frame->ToolBar().ReplaceButtonImage(bitmap, kPointButtonImage, RGB(0, 0, 0));
}

void CZQGeoMapView::BurnObjects(CxImage& image, POINT origin)
{
    // Subtracting the origin turns document pixels into pixels of the given part. An object
    // reaching outside the part needs no test here for lines and symbols, since layMask drops the
    // pixels beyond the edges.
    const int ox = origin.x, oy = origin.y;
    // Vector order is drawing order, so a later object covers an earlier one, as it does in the
    // window.
    for (const auto& object : m_objects) {
        const CDrawObject& o = *object;
        if (o.kind == CDrawObject::Line) {
            BurnLine(image, o.x1 - ox, o.y1 - oy, o.x2 - ox, o.y2 - oy, o.lineStyle, o.size, o.colour);
        } else if (o.kind == CDrawObject::Point) {
            BurnSymbol(image, o.x1 - ox, o.y1 - oy, o.x2 - ox, o.y2 - oy, o.symbol, o.colour);
        } else if (o.kind == CDrawObject::Annotation) {
            // The text stands on the bottom of its box, from the box's first corner.
            RGBQUAD q{};
            q.rgbRed = GetRValue(o.colour);
            q.rgbGreen = GetGValue(o.colour);
            q.rgbBlue = GetBValue(o.colour);
            image.DrawString(o.x1 - ox, o.y2 - oy, o.text.c_str(), q, o.font.lfFaceName, o.font.lfHeight,
                             o.font.lfWeight, o.font.lfItalic, o.font.lfUnderline, false);
        }
    }
}

void CZQGeoMapView::BurnRegisteredPoints(CxImage& image, POINT origin)
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc) return;
    for (const RegisteredPoint& p : doc->m_points) {
        const int px = p.column - origin.x, py = p.row - origin.y;
        BurnLine(image, px - 5, py, px + 6, py, 1, 1, RGB(255, 0, 0));
        // An upright line gets a box 2 wide and its stroke runs in the second column, so px - 1
        // puts it on the point: for px = 100 the box starts at 99 and the stroke is in column 100.
        // The level line needs no such shift, because its box grows upwards and the stroke falls
        // in row py.
        BurnLine(image, px - 1, py - 5, px - 1, py + 5, 1, 1, RGB(255, 0, 0));
        BurnSymbol(image, px - 8, py - 8, px + 8, py + 8, 1, RGB(0, 0, 0));
    }
}

void CZQGeoMapView::EstimateExtentFromPoints()
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc) return;
    // The flag is off while the extent is replaced and then takes the estimate's own verdict, so
    // an earlier georeference does not survive this call.
    doc->m_bGeoReferenced = FALSE;
    const PointExtent e = EstimateExtent(doc->m_points, doc->m_nImageWidth, doc->m_nImageHeight);
    doc->m_fMinX = e.minX;
    doc->m_fMinY = e.minY;
    doc->m_fMaxX = e.maxX;
    doc->m_fMaxY = e.maxY;
    doc->m_bGeoReferenced = e.georeferenced;
}

CPoint CZQGeoMapView::ClientToImage(CPoint client) const
{
    const CPoint s = GetScrollPosition();
    // The scroll position is in zoomed pixels, so it is added before the division: at zoom 2,
    // scrolled by 100, client x = 51 gives 151 / 2 = 75.5, hence column 75. The zoom must not be
    // 0, which fit and SetZoom ensure by refusing such values.
    return CPoint(int(std::trunc((client.x + s.x) / m_zoom)), int(std::trunc((client.y + s.y) / m_zoom)));
}

double CZQGeoMapView::ImageToMapX(int column) const
{
    const CZQGeoMapDoc* doc = GetDocument();
    if (!doc || doc->m_nImageWidth <= 0) return 0;
    // Linear between the extent's edges: with X from 1000 to 3000 over 400 columns, column 100
    // gives 1500. The zero extent left by ResetView gives 0 for any column.
    return double(doc->m_fMinX) + (double(doc->m_fMaxX) - doc->m_fMinX) * column / doc->m_nImageWidth;
}

double CZQGeoMapView::ImageToMapY(int row) const
{
    const CZQGeoMapDoc* doc = GetDocument();
    if (!doc || doc->m_nImageHeight <= 0) return 0;
    // Rows count downwards while map Y grows upwards, so row 0 is at the maximum: with Y from 1000
    // to 3000 over 400 rows, row 100 gives 2500.
    return double(doc->m_fMaxY) + (double(doc->m_fMinY) - doc->m_fMaxY) * row / doc->m_nImageHeight;
}

void CZQGeoMapView::drawMarker(CDC* dc, int column, int row) const
{
    // The marker grows with the zoom: at zoom 2 the ring has radius 10 and the cross has arms of
    // 6. The floor of 1 keeps it visible at small zooms, where the truncation would give 0.
    const int r = std::max(1, int(std::trunc(m_zoom * 5)));
    const int a = std::max(1, int(std::trunc(r * 0.6)));
    const int cx = int(std::trunc(column * m_zoom)), cy = int(std::trunc(row * m_zoom));
    dc->Ellipse(cx - r, cy - r, cx + r, cy + r);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = dc->SelectObject(&red);
    dc->MoveTo(cx - a, cy);
    dc->LineTo(cx + a, cy);
    dc->MoveTo(cx, cy - a);
    dc->LineTo(cx, cy + a);
    dc->SelectObject(old);
}

void CZQGeoMapView::DrawSymbol(CDC* dc, const CDrawObject& o) const
{
    auto at = [this](int v) {
        return int(std::trunc(v * m_zoom));
    };
    // Below zoom 1 the width truncates to 0, which GDI draws as a pen one pixel wide.
    CPen pen(PS_SOLID, int(std::trunc(m_zoom)), o.colour);
    CBrush brush;
    brush.CreateSolidBrush(o.colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // The edges are scaled first and the size is their difference, so the symbol ends where its
    // corner is drawn. At zoom 1.5, columns 1 to 4 become 1 to 6, a width of 5, whereas scaling
    // the width of 3 would give 4.
    const int left = at(std::min(o.x1, o.x2)), right = at(std::max(o.x1, o.x2));
    const int top = at(std::min(o.y1, o.y2)), bottom = at(std::max(o.y1, o.y2));
    const int x = at(o.x1), y = at(o.y1), w = right - left, h = bottom - top;
    const POINT romb[4] = {{x + w / 2, y + 1},
                           {x + w - w / 4 - 1, y + h / 2},
                           {x + w / 2, y + h - 1},
                           {x + w / 4, y + h / 2}};
    switch (o.symbol) {
    case 1: {
        dc->SelectStockObject(NULL_BRUSH);
        dc->Ellipse(x, y, x + w, y + h);
        break;
    }
    case 2: {
        const POINT square[5] = {{x, y}, {x + w - 1, y}, {x + w - 1, y + h - 1}, {x, y + h - 1}, {x, y}};
        dc->Polyline(square, 5);
        break;
    }
    case 3: {
        const POINT closed[5] = {romb[0], romb[1], romb[2], romb[3], romb[0]};
        dc->Polyline(closed, 5);
        break;
    }
    case 4: dc->Ellipse(x, y, x + w, y + h); break;
    case 5: {
        const CRect box(left, top, right, bottom);
        dc->FillRect(&box, &brush);
        break;
    }
    case 6: dc->Polygon(romb, 4); break;
    case 8:
        dc->MoveTo(x, y);
        dc->LineTo(x + w, y + h);
        dc->MoveTo(x + w, y);
        dc->LineTo(x, y + h);
        break;
    default:
        dc->MoveTo(x + w / 2, y);
        dc->LineTo(x + w / 2, y + h);
        dc->MoveTo(x, y + h / 2);
        dc->LineTo(x + w, y + h / 2);
        break;
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CZQGeoMapView::drawAnnotation(CDC* dc, const CDrawObject& o) const
{
    auto at = [this](int v) {
        return int(std::trunc(v * m_zoom));
    };
    // The corners may have been drawn in any direction; DrawText needs them sorted, with left
    // before right and top before bottom.
    CRect box(at(std::min(o.x1, o.x2)), at(std::min(o.y1, o.y2)), at(std::max(o.x1, o.x2)), at(std::max(o.y1, o.y2)));
    // Only the face, height, weight, italic and underline of the object's font; one that cannot be made leaves
    // the DC's own.
    CFont font;
    const bool made = MakeScaledFont(font, o.font, m_zoom);
    CFont* oldFont = made ? dc->SelectObject(&font) : nullptr;
    dc->SetBkColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(o.colour);
    // DT_CENTER centres across the box only: the text starts at the top, line breaks count, and
    // what leaves the box is clipped.
    dc->DrawText(o.text, &box, DT_CENTER);
    // The DC's font before, even none: the font made here ends with this call.
    if (made) dc->SelectObject(oldFont);
}

void CZQGeoMapView::DrawSelectionHandles(CDC* dc) const
{
    // Guards against an index that no longer fits m_objects, as well as -1 for no selection.
    if (m_selected < 0 || m_selected >= int(m_objects.size())) return;
    const CDrawObject& o = *m_objects[std::size_t(m_selected)];
    CPen pen(PS_DASH, 2, RGB(0, 0, 0));
    CBrush brush;
    brush.CreateSolidBrush(RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Handles are 6 raster pixels wide, so they grow with the zoom.
    const int hs = int(std::trunc(m_zoom * 6.0));
    auto square = [dc](int left, int top, int side) {
        dc->Rectangle(left, top, left + side, top + side);
    };
    if (o.kind == CDrawObject::Line) {
        // Beyond the two ends, where the ends are grabbed.
        const int s = int(std::trunc(o.size * m_zoom)) + hs;
        // The square lies left of the first end and is centred on its height. With size 2 at zoom
        // 2, s = 4 + 12 = 16, so it spans 16 pixels up to the end and 8 above and below it.
        square(int(std::trunc(o.x1 * m_zoom - s)), int(std::trunc(o.y1 * m_zoom - s / 2)), s);
        square(int(std::trunc(o.x2 * m_zoom)), int(std::trunc(o.y2 * m_zoom - s / 2)), s);
    } else {
        // Outside the four corners of the object's box.
        const int L = int(std::trunc(std::min(o.x1, o.x2) * m_zoom - hs));
        const int T = int(std::trunc(std::min(o.y1, o.y2) * m_zoom - hs));
        const int R = int(std::trunc(std::max(o.x1, o.x2) * m_zoom));
        const int B = int(std::trunc(std::max(o.y1, o.y2) * m_zoom));
        square(L, T, hs);
        square(R, B, hs);
        square(L, B, hs);
        square(R, T, hs);
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CZQGeoMapView::OnDraw(CDC* screen)
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc) return;
    if (screen->IsPrinting()) {
        if (!hasRaster(doc)) return;
        // The part of the raster the window shows, from its top-left corner, at the window's zoom times the
        // print scale, with the objects and the points burnt in. Only the raster's part that falls on the page
        // is copied for the burning, not the whole raster for every page.
        const CPoint s = GetScrollPosition();
        // px and py are the scroll offset in printer pixels, and k is the number of printer pixels
        // per raster pixel.
        const double scale = double(m_printScale), k = scale * m_zoom;
        const long px = long(std::trunc(s.x * scale)), py = long(std::trunc(s.y * scale));
        // Written as a negation so that a NaN is refused too; the divisions by k follow.
        if (!(k > 0)) return;
        const long W = long(doc->m_pImage->GetWidth()), H = long(doc->m_pImage->GetHeight());
        const long pageW = screen->GetDeviceCaps(HORZRES), pageH = screen->GetDeviceCaps(VERTRES);
        // First raster column and row on the page. With a scroll of 300, print scale 2 and zoom
        // 1.5, k = 3 and px = 600, so c0 = 200; a page 2400 wide then gives c1 = 3000 / 3 + 1 =
        // 1001, unless the raster ends sooner.
        const long c0 = std::clamp(long(std::floor(px / k)), 0l, W), r0 = std::clamp(long(std::floor(py / k)), 0l, H);
        const long c1 = std::clamp(long(std::ceil((px + pageW) / k)) + 1, 0l, W);
        const long r1 = std::clamp(long(std::ceil((py + pageH) / k)) + 1, 0l, H);
        // Nothing of the raster falls on this page.
        if (c1 <= c0 || r1 <= r0) return;
        CxImage part;
        if (!part.Create(DWORD(c1 - c0), DWORD(r1 - r0), 24)) return;
        for (long r = r0; r < r1; ++r)
            for (long c = c0; c < c1; ++c)
                part.SetPixelColor(c - c0, r - r0, doc->m_pImage->GetPixelColor(c, r, false));
        BurnObjects(part, POINT{int(c0), int(r0)});
        // Burnt after the objects, so the point markers lie on top, as in the window.
        BurnRegisteredPoints(part, POINT{int(c0), int(r0)});
        // Where the whole raster drawn from (-px, -py) at k would put this part.
        const long left = long(std::trunc(c0 * k)), top = long(std::trunc(r0 * k));
        const long right = long(std::trunc(c1 * k)), bottom = long(std::trunc(r1 * k));
        part.Draw(screen, left - px, top - py, right - left, bottom - top);
        return;
    }
    // Drawn into a buffer over the clip box, which is copied to the window at the end.
    COffscreenDC buffer(screen);
    CDC* dc = buffer.Target();
    if (hasRaster(doc))
        doc->m_pImage->Draw(dc, 0, 0, long(std::trunc(doc->m_pImage->GetWidth() * m_zoom)),
                            long(std::trunc(doc->m_pImage->GetHeight() * m_zoom)), nullptr, false);
    // The drawn objects in their order, each object's frame following it.
    auto at = [this](int v) {
        return int(std::trunc(v * m_zoom));
    };
    for (const auto& object : m_objects) {
        CDrawObject& o = *object;
        if (o.kind == CDrawObject::Point) {
            DrawSymbol(dc, o);
        } else if (o.kind == CDrawObject::Line) {
            CPen pen(PenStyleFromIndex(o.lineStyle), int(std::trunc(o.size * m_zoom)), o.colour);
            CPen* old = dc->SelectObject(&pen);
            dc->MoveTo(at(o.x1), at(o.y1));
            dc->LineTo(at(o.x2), at(o.y2));
            dc->SelectObject(old);
        } else if (o.kind == CDrawObject::Annotation) {
            drawAnnotation(dc, o);
        }
        o.SyncTracker(dc);
    }
    // Markers come after the objects and keep their size relative to the raster through
    // drawMarker.
    for (const RegisteredPoint& p : doc->m_points) drawMarker(dc, p.column, p.row);
    // A pick of (0, 0) means none, as ResetView and OnClearPoints leave it; a pick in column 0 or
    // row 0 is not drawn either.
    if (m_pick.x > 0 && m_pick.y > 0) drawMarker(dc, m_pick.x, m_pick.y);
    if (m_selected >= 0 && m_tool == ToolSelected) DrawSelectionHandles(dc);
}

BOOL CZQGeoMapView::OnEraseBkgnd(CDC*)
{
    // The whole window is painted by OnDraw: erasing first would only flicker.
    return FALSE;
}

LRESULT CZQGeoMapView::OnDrawToDC(WPARAM wParam, LPARAM)
{
    // Paints the same picture into the caller's DC, passed as a pointer in wParam; null is
    // ignored.
    if (auto* dc = reinterpret_cast<CDC*>(wParam)) OnDraw(dc);
    return 0;
}

void CZQGeoMapView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    ResetView();
}

void CZQGeoMapView::refreshClientSize()
{
    CRect r;
    GetClientRect(&r);
    m_client = CSize(r.Width(), r.Height());
}

void CZQGeoMapView::fit(int mode)
{
    // The zoom is computed from m_client, so the size is read afresh before anything else.
    refreshClientSize();
    CZQGeoMapDoc* doc = GetDocument();
    if (!hasRaster(doc)) return;
    m_zoomCentre = CPoint(0, 0);
    const float w = float(doc->m_pImage->GetWidth()), h = float(doc->m_pImage->GetHeight());
    // Mode 15 fits the width, 16 the height, and any other the whole raster by taking the smaller
    // factor. A client area of 800 x 600 and a raster of 1600 x 900 give 0.5 and about 0.67, so
    // the whole raster fits at 0.5.
    float zoom = mode == 15   ? m_client.cx / w
                 : mode == 16 ? m_client.cy / h
                              : std::min(m_client.cx / w, m_client.cy / h);
    // An empty client area gives no zoom: the current one is kept.
    if (zoom > 0 && std::isfinite(zoom)) m_zoom = zoom;
    // Recorded even when the zoom was kept, so that RefitZoom can fit properly once the window has
    // an area.
    m_fitMode = mode;
    m_presetIndex = -1;
    applyZoomAndRedraw();
}

void CZQGeoMapView::OnFitClient()
{
    fit(14);
}
void CZQGeoMapView::OnFitWidth()
{
    fit(15);
}
void CZQGeoMapView::OnFitHeight()
{
    fit(16);
}

void CZQGeoMapView::SetZoom(float zoom)
{
    // The negated test also refuses NaN, and the second one infinity; the zoom and the fit mode
    // then stay as they were.
    if (!(zoom > 0) || !std::isfinite(zoom)) return;
    m_zoom = zoom;
    // Without a recorded mode RefitZoom does nothing, so it cannot replace the zoom chosen here.
    m_fitMode = -1;
    applyZoomAndRedraw();
}

void CZQGeoMapView::RefitZoom()
{
    if (m_fitMode == 14 || m_fitMode == 15 || m_fitMode == 16) fit(m_fitMode);
}

void CZQGeoMapView::OnSize(UINT type, int cx, int cy)
{
    CScrollView::OnSize(type, cx, cy);
    // Only the size is recorded; the zoom stays until RefitZoom or a fit command is called.
    refreshClientSize();
}

void CZQGeoMapView::ResetView()
{
    CZQGeoMapDoc* doc = GetDocument();
    m_zoom = 1.0f;
    refreshClientSize();
    if (doc) {
        if (CMainFrame* frame = mainFrame()) frame->UpdateSizeEdits(doc->m_nImageWidth, doc->m_nImageHeight);
        doc->m_points.clear();
        doc->m_bGrayScale = FALSE;
        m_objects.clear();
    }
    // The index and the unfinished object must go together with m_objects, since the selection
    // refers to a place in that list.
    m_selected = -1;
    m_selectedKind = 0;
    m_current.reset();
    m_rubberBand = m_lineInProgress = m_buttonDown = false;
    SetSymbolButtonImage(5);
    m_tool = ToolNone;
    // Zoom 1 is applied now because the fit further down returns early without a raster, and the
    // view must then already be consistent.
    ApplyZoom();
    m_pick = CPoint(0, 0);
    if (doc) m_zoomCentre = CPoint(doc->m_nImageWidth / 2, doc->m_nImageHeight / 2);
    ShowZoomValue();
    m_presetIndex = -1;
    // RefitZoom works from the recorded mode, so 14 is set first. With a raster it runs fit, which
    // also puts the zoom centre back to (0, 0); without one, mode 14 stays recorded for a later
    // call.
    m_fitMode = 14;
    RefitZoom();
    if (doc) doc->m_fMinX = doc->m_fMinY = doc->m_fMaxX = doc->m_fMaxY = 0;
    m_lineEndHit = -1;
    // An open Edit registered points follows the points, which are gone now.
    if (m_pEditPointsDlg) m_pEditPointsDlg->Refresh();
}

void CZQGeoMapView::OnGrayScale()
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc || !doc->m_pImage) return;
    doc->m_bGrayScale = !doc->m_bGrayScale;
    // GrayScale works on m_pImage in place and loses its colours, so turning grey off copies them
    // back from m_pOriginal.
    if (doc->m_bGrayScale)
        doc->m_pImage->GrayScale();
    else if (doc->m_pOriginal)
        doc->m_pImage->Copy(*doc->m_pOriginal, true, true, true);
    Invalidate();
}

bool CZQGeoMapView::SizeWithinLimits(double width, double height)
{
    for (const auto& [what, value] : {std::pair{"width", width}, std::pair{"height", height}}) {
        // Both limits are allowed values. A NaN fails both comparisons and is therefore refused.
        // The width is looked at first, and one message is shown even if both sides are out of
        // range.
        if (value >= 0 && value <= kLargestSide) continue;
        char shown[64];
        // A huge double can have hundreds of digits; snprintf cuts the text to the buffer.
        std::snprintf(shown, sizeof shown, "%.0f", value);
        AfxMessageBox(std::string("An image ") + what + " of " + shown + " pixels is beyond the limit of 0 to " +
                      std::to_string(kLargestSide) + " pixels.\nThe image is not changed.");
        return false;
    }
    return true;
}

void CZQGeoMapView::OnImageModify()
{
    CZQGeoMapDoc* doc = GetDocument();
    CMainFrame* frame = mainFrame();
    if (!doc || !doc->m_pImage || !frame) return;
    const int oldW = int(doc->m_pImage->GetWidth()), oldH = int(doc->m_pImage->GetHeight());
    // The sizes are checked against the limits before they become whole numbers.
    double w = frame->SizeEditValue(ID_WIDTH_VALUE), h;
    // An edited width wins and the height follows it: a raster of 800 x 600 with width 400 becomes
    // 400 x 300. The height box counts only when the width still equals the raster's.
    if (w != oldW) {
        if (!SizeWithinLimits(w, 0)) return;
        h = std::trunc(w / oldW * oldH);
    } else {
        h = frame->SizeEditValue(ID_HEIGHT_VALUE);
        if (!SizeWithinLimits(0, h)) return;
        w = std::trunc(h / oldH * oldW);
    }
    // The derived side needs its own check: on a raster of 1000 x 5000 a width of 50000 is
    // allowed, but it leads to a height of 250000.
    if (!SizeWithinLimits(w, h)) return;
    doc->m_nImageWidth = int(w);
    doc->m_nImageHeight = int(h);
    const CxImage* before = doc->m_pImage.get();
    doc->ModifyImage();
    // Success is recognised by a new raster object in m_pImage, so a ModifyImage that resized in
    // place would look like a refusal here. The old pointer is only compared, as its raster may be
    // gone.
    if (doc->m_pImage.get() == before) {
        // Refused: the size stays the raster's own.
        doc->m_nImageWidth = oldW;
        doc->m_nImageHeight = oldH;
        frame->UpdateSizeEdits(oldW, oldH);
    }
    doc->m_fMaxZoom = doc->GetMaxZoom();
}

void CZQGeoMapView::OnImageRegister()
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc) return;
    // Fewer than 3 points end the command before anything is changed.
    if (doc->m_points.size() < 3) {
        AfxMessageBox("Please enter at least 3 points, it will be available !");
        return;
    }
    if (!doc->m_pImage) return;
    // The objects are burnt into a copy that the resampling reads: a refusal leaves the raster as it was. Without
    // objects the raster itself is read, and no copy of it made.
    std::unique_ptr<CxImage> copy;
    if (!m_objects.empty()) {
        copy = std::make_unique<CxImage>(*doc->m_pImage);
        // Only the drawn objects go into the copy; the markers of the registered points are left
        // out of the new image.
        BurnObjects(*copy);
    }
    doc->m_bModifyMode = FALSE;
    doc->ComputeRegistration();
    doc->Resample(copy.get());
    doc->m_fMaxZoom = doc->GetMaxZoom();
    Invalidate();
}

void CZQGeoMapView::OnClearPoints()
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc) return;
    doc->m_points.clear();
    // The pick has a marker of its own, which would stay on the screen after the points are gone.
    m_pick = CPoint(0, 0);
    if (m_pEditPointsDlg) m_pEditPointsDlg->Refresh();
    Invalidate();
}

LRESULT CZQGeoMapView::OnImageSizeEdited(WPARAM, LPARAM lParam)
{
    // Enter in one size box writes the other one at the raster's aspect ratio; the raster is not changed.
    CZQGeoMapDoc* doc = GetDocument();
    CMainFrame* frame = mainFrame();
    if (!doc || !doc->m_pImage || !frame) return 0;
    CImageToolBar& bar = frame->ToolBar();
    const int W = int(doc->m_pImage->GetWidth()), H = int(doc->m_pImage->GetHeight());
    // lParam tells which box was edited, 1 for the width and 2 for the height. A value equal to
    // the raster's side leaves the other box alone; otherwise, on 800 x 600, a width of 400 writes
    // 600 x 400 / 800 = 300.
    if (lParam == 1) {
        const int w = bar.GetWidthValue();
        if (w == W) return 0;
        const double h = std::trunc(double(H) * w / W);
        if (SizeWithinLimits(w, h)) bar.SetHeightText(std::to_string(int(h)));
    } else if (lParam == 2) {
        const int h = bar.GetHeightValue();
        if (h == H) return 0;
        const double w = std::trunc(double(W) * h / H);
        // The typed height is checked before the derived width, so the message names the value the
        // user entered when that one is out of range.
        if (SizeWithinLimits(0, h) && SizeWithinLimits(w, 0)) bar.SetWidthText(std::to_string(int(w)));
    }
    return 0;
}

void CZQGeoMapView::ShowZoomValue()
{
    // The percentage is truncated, not rounded: a zoom of 0.667 shows as 66%, while m_zoom keeps
    // its full value.
    if (CMainFrame* frame = mainFrame())
        frame->ToolBar().SetZoomText(std::to_string(int(std::trunc(m_zoom * 100))) + "%");
}
