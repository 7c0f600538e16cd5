// The grid view's map beyond the window: printed pages and their preview, the picture handed to the image export,
// and Save View As with the georeference of what the window shows. The map is drawn in one pass straight into the
// target, the layers painted over one another, laid out anew on a printer so that a fixed scale measures true on
// paper.
#include <string>
#include <vector>

#include "ContourMap.h"
#include "GridHost.h"
#include "GridMemDC.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/imaging/zqimage.h"
#include "kv/ui/app.h"
#include "kv/ui/image.h"

using kvgrid::ComputeMapLayout;
using kvgrid::MapLayout;
using kvgrid::MapLayoutInput;
using kvgrid::ToolZoomIn;
using kvgrid::ToolZoomOut;

namespace {

constexpr const char* kNoGrid = "Interpolate data first or Load Grid";

// Whether a layer that needs a grid is drawn: a shown layer without a grid is switched off, and says so once
// the drawing is done.
bool drawnWithGrid(BOOL& shown, bool hasGrid, std::vector<std::string>* prompts)
{
    if (!shown || hasGrid) return shown != FALSE;
    if (prompts) prompts->push_back(kNoGrid);
    shown = FALSE;
    return false;
}

}  // namespace

CKVGridView::SavedLayout CKVGridView::saveLayout() const
{
    SavedLayout s;
    s.device = m_rcDevice;
    s.client = m_rcClient;
    s.scaleX = m_dScaleX;
    s.scaleY = m_dScaleY;
    s.mark = m_ptMark;
    s.legend = {m_pLegend->m_x, m_pLegend->m_y};
    s.scaleBar = {m_pScaleBar->m_x, m_pScaleBar->m_y};
    s.text = {m_pText->m_x, m_pText->m_y};
    s.arrow = {m_pNorthArrow->m_x, m_pNorthArrow->m_y};
    return s;
}

void CKVGridView::restoreLayout(const SavedLayout& s)
{
    m_rcDevice = s.device;
    m_rcClient = s.client;
    // The window's own pixels per millimetre: the printer's would size what is drawn next (an export, a layer)
    // for the page until a relayout.
    m_dScaleX = s.scaleX;
    m_dScaleY = s.scaleY;
    m_ptMark = s.mark;
    if (m_legend.show) m_pLegend->SetPosition(s.legend.x, s.legend.y);
    if (m_legend.drawScale) m_pScaleBar->m_x = s.scaleBar.x, m_pScaleBar->m_y = s.scaleBar.y;
    if (m_legend.drawText) m_pText->m_x = s.text.x, m_pText->m_y = s.text.y;
    if (m_legend.drawNorthArrow) m_pNorthArrow->m_x = s.arrow.x, m_pNorthArrow->m_y = s.arrow.y;
}

void CKVGridView::OnDraw(CDC* dc)
{
    if (!dc) return;
    // The layers that need a grid say so once the page is drawn: a message shown while drawing would let a paint
    // of the window change the scales half way through the page.
    std::vector<std::string> prompts;
    if (dc->IsPrinting() && m_pDoc && m_pDoc->m_bRasterMode) {
        drawMapBitmap(dc);
    } else if (dc->IsPrinting()) {
        const SavedLayout saved = saveLayout();
        DrawMapDirect(dc, &prompts);
        restoreLayout(saved);
    } else {
        // Another context (the image export's): the picture is drawn off screen at the client's size, as the
        // paint buffer is, and handed over in one copy.
        RECT client;
        GetClientRect(&client);
        CGridMemDC buffer(dc, client);
        if (m_pDoc && m_pDoc->m_bRasterMode)
            drawMapBitmap(&buffer);
        else
            DrawMapDirect(&buffer, &prompts);
    }
    for (const std::string& p : prompts) AfxMessageBox(p, MB_OK);
}

LRESULT CKVGridView::OnDrawToDC(WPARAM wParam, LPARAM)
{
    if (m_legend.show) m_pLegend->m_bDirect = TRUE;
    OnDraw(reinterpret_cast<CDC*>(wParam));
    m_pLegend->m_bDirect = FALSE;
    return 0;
}

void CKVGridView::OnFilePrintPreview()
{
    const SavedLayout saved = saveLayout();
    CScrollView::OnFilePrintPreview();
    // The preview's resizing of the window leaves the elements alone until the window paints again.
    m_bDrawingToDC = TRUE;
    restoreLayout(saved);
}

void CKVGridView::DrawMapDirect(CDC* dc, std::vector<std::string>* prompts)
{
    if (!m_pDoc) return;
    const bool printing = dc->IsPrinting() != FALSE;
    int W, H;
    if (printing) {
        if (!m_pDoc->m_bReady) return;
        W = dc->GetDeviceCaps(HORZRES);
        H = dc->GetDeviceCaps(VERTRES);
        // The legend's share of the page, in single precision as the window's layout takes it.
        RECT area{0, 0, W, H};
        if (m_legend.show && m_legend.vertical)
            area.right = static_cast<int>(W * static_cast<double>(0.85f));
        else if (m_legend.show)
            area.bottom = static_cast<int>(H * static_cast<double>(0.8f));
        MapLayoutInput in;
        in.client = area;
        in.horzSize = dc->GetDeviceCaps(HORZSIZE);
        in.vertSize = dc->GetDeviceCaps(VERTSIZE);
        in.horzRes = W;
        in.vertRes = H;
        in.ready = TRUE;
        in.proportional = m_map.proportional;
        in.scaleFactor = m_legend.scaleFactor;
        std::copy(std::begin(m_margins.map), std::end(m_margins.map), in.margins);
        in.x0 = m_pDoc->m_dAxisX0;
        in.x1 = m_pDoc->m_dAxisX1;
        in.y0 = m_pDoc->m_dAxisY0;
        in.y1 = m_pDoc->m_dAxisY1;
        // A map the window draws without its true proportions keeps the window's proportions on paper: filling
        // the page would draw a wide survey as a tall column on a portrait page.
        const int windowW = m_rcDevice.right - m_rcDevice.left, windowH = m_rcDevice.top - m_rcDevice.bottom;
        if (!m_map.proportional && m_legend.scaleFactor == 0 && windowW > 0 && windowH > 0) {
            in.proportional = TRUE;
            in.x0 = 0;
            in.x1 = windowW;
            in.y0 = 0;
            in.y1 = windowH;
        }
        MapLayout previous;
        const MapLayout out = ComputeMapLayout(in, previous);
        m_rcClient = out.client;
        m_dScaleX = out.scaleX;
        m_dScaleY = out.scaleY;
        m_rcDevice = out.device;
    } else {
        RECT client;
        GetClientRect(&client);
        W = client.right - client.left;
        H = client.bottom - client.top;
    }
    const RECT R{m_rcDevice.left, m_rcDevice.bottom, m_rcDevice.right, m_rcDevice.top};
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush white(RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&black);
    CBrush* oldBrush = dc->SelectObject(&white);
    dc->Rectangle(&R);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    if (m_map.drawImage) DrawMapImage(dc);
    const bool hasGrid = m_pDoc->m_bHasGrid && m_pDoc->GetNodeCount() > 0;
    if (drawnWithGrid(m_show.grid, hasGrid, prompts)) DrawGridLayer(dc);
    // Bands before lines, as the window shows them.
    if (drawnWithGrid(m_pContour->m_bFilled, hasGrid, prompts)) DrawContourLayerOnly(dc, LayerFilledContours);
    const bool lines = drawnWithGrid(m_show.contours, hasGrid, prompts);
    ShowContourLines(m_show.contours);
    if (lines) DrawContourLayerOnly(dc, LayerContours);
    // Everything outside the map is covered, so that image, grid and contours end at its edges.
    CPen none(PS_NULL, 0, RGB(0, 0, 0));
    oldPen = dc->SelectObject(&none);
    oldBrush = dc->SelectObject(&white);
    dc->Rectangle(0, 0, R.left, H);
    dc->Rectangle(R.right, 0, W, H);
    dc->Rectangle(0, 0, W, R.top);
    dc->Rectangle(0, R.bottom, W, H);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    if (m_lines.show) DrawDataLayer(dc);
    if (m_axes.show) DrawAxes(dc);
    DrawCoordinateGrid(dc);
    if (m_margins.drawTitles) DrawTitles(dc);
    if (m_mesh.lines) {
        // The mesh stays on the map: over the margins it would cover the labels and titles.
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(&R);
        DrawMeshLayer(dc);
        dc->RestoreDC(saved);
    }
    if (m_legend.show) m_pLegend->Draw(dc);
    if (m_legend.drawScale) {
        m_pScaleBar->m_fScaleFactor = m_legend.scaleFactor;
        m_pScaleBar->Draw(dc);
    }
    if (m_legend.drawText) m_pText->Draw(dc);
    if (m_legend.drawNorthArrow) m_pNorthArrow->Draw(dc);
    if (m_pDoc->m_bReady) {
        const int line = m_pDoc->UpdateCurrentLine(), record = m_pDoc->UpdateCurrentLocation();
        if (m_show.currentLocation) DrawCurrentLocation(line, record, dc);
    }
}

void CKVGridView::drawMapBitmap(CDC* dc)
{
    // The window's drawing area as its last layout left it, in the window's pixels: the map rectangle grown by
    // the margins.
    if (!m_bmpMap.IsValid()) return;
    const RECT D{m_rcClient.left - static_cast<int>(m_margins.map[1] * m_dScaleX),
                 m_rcClient.top - static_cast<int>(m_margins.map[3] * m_dScaleY),
                 m_rcClient.right + static_cast<int>(m_margins.map[2] * m_dScaleX),
                 m_rcClient.bottom + static_cast<int>(m_margins.map[0] * m_dScaleY)};
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* old = source.SelectObject(&m_bmpMap);
    const int oldMode = dc->SetStretchBltMode(HALFTONE);
    dc->StretchBlt(D.left, D.top, D.right - D.left, D.bottom - D.top, &source, m_rcBitmap.left, m_rcBitmap.top,
                   m_rcBitmap.right - m_rcBitmap.left, m_rcBitmap.bottom - m_rcBitmap.top, SRCCOPY);
    dc->SetStretchBltMode(oldMode);
    source.SelectObject(old);
}

BOOL CKVGridView::BuildMapBitmap()
{
    if (!m_pDoc || !m_pDoc->m_bRasterMode) return FALSE;
    BeginWaitCursor();
    RECT client;
    GetClientRect(&client);
    const int w = std::max<int>(client.right - client.left, 1), h = std::max<int>(client.bottom - client.top, 1);
    CClientDC window(this);
    m_bmpMap.DeleteObject();
    m_bmpMap.CreateCompatibleBitmap(&window, w, h);
    m_rcDevice = {0, 0, w, h};
    std::vector<std::string> prompts;
    {
        CDC memory;
        memory.CreateCompatibleDC(&window);
        CBitmap* old = memory.SelectObject(&m_bmpMap);
        memory.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
        RenderWholeMap(&memory, &prompts);
        memory.SelectObject(old);
    }
    m_rcBitmap = {0, 0, w, h};
    m_rcBitmapDest = m_rcBitmap;
    EndWaitCursor();
    for (const std::string& p : prompts) AfxMessageBox(p, MB_OK);
    return TRUE;
}

void CKVGridView::RenderWholeMap(CDC* dc, std::vector<std::string>* prompts)
{
    if (!m_pDoc || (!m_legend.printLayout && !m_pDoc->m_bReady)) return;
    RECT client;
    GetClientRect(&client);
    // The layout of the window without the legend's share: the page layout has no legend. On paper the default
    // printer's page, drawn whether the document is ready or not.
    const BOOL legend = m_legend.show;
    m_legend.show = FALSE;
    RecalcMapLayout(dc, nullptr, &client);
    m_legend.show = legend;
    if (m_legend.printLayout) dc->Rectangle(&m_rcPaper);
    dc->Rectangle(&m_rcArea);
    const RECT R{m_rcDevice.left, m_rcDevice.bottom, m_rcDevice.right, m_rcDevice.top};
    if (m_pDoc->m_bShowLonLines || m_pDoc->m_bShowLatLines) {
        const int gx = static_cast<int>(m_dScaleX), gy = static_cast<int>(m_dScaleY);
        dc->Rectangle(R.left - gx, R.top - gy, R.right + gx, R.bottom + gy);
    }
    dc->Rectangle(&R);
    if (m_map.drawImage) DrawMapImage(dc);
    const bool hasGrid = m_pDoc->m_bHasGrid && m_pDoc->GetNodeCount() > 0;
    if (drawnWithGrid(m_show.grid, hasGrid, prompts)) DrawGridLayer(dc);
    // The contours, with the filled bands when they are switched on too.
    const bool contours = drawnWithGrid(m_show.contours, hasGrid, prompts);
    ShowContourLines(m_show.contours);
    if (contours) DrawContourLayer(dc);
    if (m_lines.show) DrawDataLayer(dc);
    if (m_axes.show) DrawAxes(dc);
    DrawCoordinateGrid(dc);
    if (m_margins.drawTitles) DrawTitles(dc);
    if (m_mesh.lines) DrawMeshLayer(dc);
    if (m_legend.show || m_legend.drawScale || m_legend.drawText || m_legend.drawNorthArrow) {
        m_pScaleBar->m_fScaleFactor = m_legend.scaleFactor;
        m_pLayout->DrawPage(dc);
    }
}

MapInfo CKVGridView::ViewGeoreference()
{
    RECT r;
    GetWindowRect(&r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    MapInfo info;
    info.kind = 17;
    info.x0 = DeviceToWorldX(0);
    info.y0 = DeviceToWorldY(h);
    info.x1 = DeviceToWorldX(w);
    info.y1 = DeviceToWorldY(0);
    info.scale = 1.0;
    info.rasterFile.clear();
    // The side files state the map's UTM zone when the coordinate settings know it (transverse Mercator only).
    if (m_pDoc && m_pDoc->m_nProjection == 0) {
        info.projection.zone = m_pDoc->m_nZone;
        info.projection.south = m_pDoc->m_nHemisphere == 1;
        info.projection.ellipsoid = m_pDoc->m_nEllipsoid;
    }
    return info;
}

void CKVGridView::SaveViewAs()
{
    if (m_nTool != ToolZoomIn && m_nTool != ToolZoomOut) ResetTool();
    MapInfo info = ViewGeoreference();
    std::string file;
    SaveMapFile(this, file, &info);
}
