// The map view's pointer work: the zoom and pan tools, the presets and the drop-down, the status read-out,
// printing, and the tools that draw, select, move and reshape the objects over the raster, with the pick of a
// pixel for registration.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AnnotationDlg.h"
#include "DrawStyleDlg.h"
#include "EditPointsDlg.h"
#include "MainFrm.h"
#include "RegisterPointDlg.h"
#include "ShiftCoordDlg.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/ui/app.h"
#include "kv/ui/dc.h"
#include "kv/ui/frame.h"
#include "kv/ui/menu.h"

namespace {

// Ties a zoom command to the factor it sets and to the index kept in m_presetIndex, from which
// PrepareZoomMenu finds the item to check.
struct Preset {
    UINT id;
    float zoom;
    int index;
};
// ID_ZOOM_100 and ID_ZOOM_ACTUAL share index 5, so choosing either one checks both. OnActualSize
// writes that 5 by hand and must change along with the table.
constexpr Preset kPresets[] = {{ID_ZOOM_10, 0.1f, 1},     {ID_ZOOM_25, 0.25f, 2},    {ID_ZOOM_50, 0.5f, 3},
                               {ID_ZOOM_75, 0.75f, 4},    {ID_ZOOM_100, 1.0f, 5},    {ID_ZOOM_ACTUAL, 1.0f, 5},
                               {ID_ZOOM_150, 1.5f, 6},    {ID_ZOOM_200, 2.0f, 7},    {ID_ZOOM_400, 4.0f, 8},
                               {ID_ZOOM_800, 8.0f, 9},    {ID_ZOOM_1600, 16.0f, 10}, {ID_ZOOM_2400, 24.0f, 11},
                               {ID_ZOOM_3200, 32.0f, 12}, {ID_ZOOM_6400, 64.0f, 13}};

const Preset* presetOf(UINT id)
{
    // A command id outside the table gives null, which OnZoomPreset takes as nothing to do.
    for (const Preset& p : kPresets)
        if (p.id == id) return &p;
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------------------------------- read-out, cursor

void CZQGeoMapView::ShowPointerPosition(CPoint client)
{
    CMainFrame* frame = mainFrame();
    if (!frame || !frame->StatusBar().GetSafeHwnd()) return;
    // The first two panes go from client pixel to raster pixel to map position, so their values
    // step by whole raster pixels. The third shows the raw client position, which ignores scroll
    // and zoom.
    const CPoint pixel = ClientToImage(client);
    // The size leaves room for the more than 300 digits that %.2f writes for the largest double.
    char text[400];
    std::snprintf(text, sizeof text, "X : %.2f", ImageToMapX(pixel.x));
    frame->StatusBar().SetPaneText(1, text);
    std::snprintf(text, sizeof text, "Y : %.2f", ImageToMapY(pixel.y));
    frame->StatusBar().SetPaneText(2, text);
    std::snprintf(text, sizeof text, "(%d, %d)", client.x, client.y);
    frame->StatusBar().SetPaneText(3, text);
}

void CZQGeoMapView::UpdateCursor()
{
    const CZQGeoMapDoc* doc = GetDocument();
    int id = IDC_ARROW;
    switch (m_tool) {
    // The zoom-in cursor needs room left under the document's cap; at the cap, or without a
    // document, the magnifier cursor is shown.
    case ToolZoomIn: id = doc && m_zoom < doc->m_fMaxZoom ? int(IDC_ZOOM_IN_CURSOR) : int(IDC_MAGNIFIER_CURSOR); break;
    case ToolZoomOut: id = int(IDC_ZOOM_OUT_CURSOR); break;
    case ToolMove: id = int(IDC_HAND_CURSOR); break;
    case ToolDragEnd: id = IDC_CROSS; break;
    default: break;
    }
    SetCursor(LoadCursor(nullptr, id));
}

void CZQGeoMapView::DrawRubberRect(CDC* dc, const CRect& r)
{
    // In this mode a second drawing of the same rectangle restores the pixels under it.
    // OnMouseMove relies on that to erase the old frame without repainting the raster.
    const int oldMode = dc->SetROP2(R2_NOTXORPEN);
    CPen pen(PS_SOLID, 0, RGB(0, 0, 160));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
    dc->LineTo(r.left, r.top);
    // The pen is a local object, so it must leave the DC before it is destroyed. The caller gets
    // back its own pen and drawing mode.
    dc->SelectObject(old);
    dc->SetROP2(oldMode);
}

// ------------------------------------------------------------------------------------------------- zoom

void CZQGeoMapView::ApplyZoom()
{
    // The centring below divides the window in half, so m_client has to be current first.
    refreshClientSize();
    CZQGeoMapDoc* doc = GetDocument();
    if (!hasRaster(doc)) return;
    // Both sizes are cut to whole pixels: a raster 1001 wide at zoom 0.25 becomes 250.
    const int W = int(std::trunc(doc->m_pImage->GetWidth() * double(m_zoom)));
    const int H = int(std::trunc(doc->m_pImage->GetHeight() * double(m_zoom)));
    SetScrollSizes(MM_TEXT, CSize(W, H));
    // m_zoomCentre is in raster pixels and is scaled here, then half the window is taken off to
    // put it in the middle. With a raster 2000 wide, zoom 2 and a window 800 wide, centre 1000
    // gives 2000 - 400 = 1600, while centre 150 gives 300, less than 400, and so position 0.
    const int cx = int(std::trunc(m_zoomCentre.x * double(m_zoom)));
    const int cy = int(std::trunc(m_zoomCentre.y * double(m_zoom)));
    CPoint pos(W < m_client.cx || cx < m_client.cx / 2 ? 0 : cx - m_client.cx / 2,
               H < m_client.cy || cy < m_client.cy / 2 ? 0 : cy - m_client.cy / 2);
    pos.x = std::max(0, pos.x);
    pos.y = std::max(0, pos.y);
    // Around 100% the view goes to the top left corner, whatever centre was set.
    if (m_zoom > 0.99f && m_zoom < 1.01f) pos = CPoint(0, 0);
    ScrollToPosition(pos);
}

void CZQGeoMapView::applyZoomAndRedraw()
{
    // Callers set m_zoom and m_zoomCentre first, because ApplyZoom derives the scroll range and
    // position from them.
    ApplyZoom();
    ShowZoomValue();
    Invalidate();
}

void CZQGeoMapView::toggleTool(ViewTool tool)
{
    // Choosing the active tool again switches it off; choosing another replaces it.
    m_tool = m_tool == tool ? ToolNone : tool;
}

void CZQGeoMapView::OnZoomIn()
{
    toggleTool(ToolZoomIn);
    // A click or a dragged frame can lead to a zoom that is no preset, so the menu loses its check
    // marks once the tool is switched on. Switching it off leaves both values alone.
    if (m_tool == ToolZoomIn) m_presetIndex = m_fitMode = -1;
    UpdateCursor();
}

void CZQGeoMapView::OnZoomOut()
{
    toggleTool(ToolZoomOut);
    if (m_tool == ToolZoomOut) m_presetIndex = m_fitMode = -1;
    UpdateCursor();
}

void CZQGeoMapView::OnImageMove()
{
    // Panning does not change the zoom, so the remembered preset and fit mode stay.
    toggleTool(ToolMove);
    UpdateCursor();
}

void CZQGeoMapView::OnActualSize()
{
    m_tool = ToolNone;
    m_zoom = 1.0f;
    m_zoomCentre = CPoint(0, 0);
    // This is the index of the 100% rows in kPresets.
    m_presetIndex = 5;
    m_fitMode = -1;
    applyZoomAndRedraw();
    UpdateCursor();
}

void CZQGeoMapView::OnZoomPreset(UINT id)
{
    const Preset* p = presetOf(id);
    if (!p) return;
    // Presets go beyond the zoom cap (the drop-down greys them instead); the zoom centre is kept.
    m_zoom = p->zoom;
    m_presetIndex = p->index;
    // Preset and fit mode exclude each other, so the menu never shows a mark for both.
    m_fitMode = -1;
    applyZoomAndRedraw();
}

void CZQGeoMapView::zoomAt(float zoom, CPoint centre)
{
    // The centre must be in raster pixels, since ApplyZoom multiplies it by the new zoom.
    m_zoomCentre = centre;
    m_zoom = zoom;
    applyZoomAndRedraw();
}

void CZQGeoMapView::PrepareZoomMenu(CMenu& popup) const
{
    const CZQGeoMapDoc* doc = GetDocument();
    // A cap of 0 without a document greys every preset that the loop tests.
    const float cap = doc ? doc->m_fMaxZoom : 0;
    for (const Preset& p : kPresets) {
        popup.CheckMenuItem(p.id, MF_BYCOMMAND | MF_UNCHECKED);
        // The enabled state of this item stays as the menu resource has it; only its check mark is
        // managed.
        if (p.id == ID_ZOOM_100) continue;
        // The comparison is strict, so a cap of 8 leaves 400% enabled and greys 800%. The
        // ID_ZOOM_ACTUAL item needs a cap above 1.01, not just above its own factor.
        const float against = p.id == ID_ZOOM_ACTUAL ? 1.01f : p.zoom;
        popup.EnableMenuItem(p.id, MF_BYCOMMAND | (cap > against ? MF_ENABLED : MF_GRAYED));
    }
    for (UINT id : {ID_FIT_CLIENT, ID_FIT_WIDTH, ID_FIT_HEIGHT}) popup.CheckMenuItem(id, MF_BYCOMMAND | MF_UNCHECKED);
    for (const Preset& p : kPresets)
        if (p.index == m_presetIndex) popup.CheckMenuItem(p.id, MF_BYCOMMAND | MF_CHECKED);
    // The fit modes continue the numbering after the last preset index, 13. Any other value, such
    // as -1, gives 0 and checks nothing.
    const UINT fit = m_fitMode == 14   ? ID_FIT_CLIENT
                     : m_fitMode == 15 ? ID_FIT_WIDTH
                     : m_fitMode == 16 ? ID_FIT_HEIGHT
                                       : 0;
    if (fit) popup.CheckMenuItem(fit, MF_BYCOMMAND | MF_CHECKED);
}

void CZQGeoMapView::OnZoomSelection()
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_ZOOM_MENU)) return;
    // The first submenu is the zoom list; openObjectPopup takes the second one from the same
    // resource.
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    PrepareZoomMenu(*popup);
    // If the toolbar button cannot be found, the menu opens at the top left corner of the screen.
    CRect at(0, 0, 0, 0);
    if (CMainFrame* frame = mainFrame()) {
        CImageToolBar& bar = frame->ToolBar();
        const int index = bar.CommandToIndex(ID_ZOOM_SELECTION);
        if (index >= 0) {
            bar.GetItemRect(index, &at);
            // The button's rectangle is relative to the toolbar, while the pop-up wants screen
            // coordinates. Its left and bottom edges then place the menu right under the button.
            bar.ClientToScreen(&at);
        }
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN, at.left, at.bottom, this);
    // The pop-up is part of this menu and goes with it, so this waits until tracking is over.
    menu.DestroyMenu();
}

void CZQGeoMapView::OnUpdateZoomIn(CCmdUI* ui)
{
    ui->Enable(hasRaster(GetDocument()));
    ui->SetCheck(m_tool == ToolZoomIn);
}

void CZQGeoMapView::OnUpdateZoomOut(CCmdUI* ui)
{
    ui->Enable(hasRaster(GetDocument()));
    ui->SetCheck(m_tool == ToolZoomOut);
}

void CZQGeoMapView::OnUpdateImageMove(CCmdUI* ui)
{
    ui->Enable(hasRaster(GetDocument()));
    ui->SetCheck(m_tool == ToolMove);
}

void CZQGeoMapView::OnUpdateZoomSelection(CCmdUI* ui)
{
    ui->Enable(hasRaster(GetDocument()));
}

// --------------------------------------------------------------------------------------------- printing

BOOL CZQGeoMapView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CZQGeoMapView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    // The print scale is the ratio of page to window, so the window size is read anew.
    refreshClientSize();
    const double pw = dc->GetDeviceCaps(HORZRES), ph = dc->GetDeviceCaps(VERTRES);
    const double vw = m_client.cx, vh = m_client.cy;
    // This value stays if the window or the page has no extent, which also keeps the divisions
    // below from a zero divisor.
    double s = 1.0;
    if (vw > 0 && vh > 0 && pw > 0 && ph > 0) {
        if (info && info->m_bPreview) {
            CRect frame(0, 0, 0, 0);
            if (CMainFrame* main = mainFrame()) main->GetClientRect(&frame);
            // The frame's height less 121 is taken as the height of the preview page, and its
            // width follows from the paper's proportions. With a frame 721 high, paper 600 x 800
            // and a window 900 x 600, the page is 450 x 600, the ratios are 0.5 and 1, and the
            // scale is 0.5.
            const double a = frame.Height() - 121.0;
            s = std::min(a * (pw / ph) / vw, a / vh);
        } else {
            // The smaller ratio lets the whole window fit: a page of 4800 x 6600 and a window of
            // 800 x 600 give 6 and 11, so 6.
            s = std::min(pw / vw, ph / vh);
        }
    }
    // A window too small for a preview page prints nothing rather than a mirrored or endless picture.
    m_printScale = s > 0 && std::isfinite(s) ? float(s) : 0.0f;
}

void CZQGeoMapView::OnEndPrinting(CDC*, CPrintInfo*)
{
}

// ------------------------------------------------------------------------------------------- hit tests

bool CZQGeoMapView::HitTestLine(const CDrawObject& o, CPoint p)
{
    // Widened to 64 bits because the interpolation multiplies two pixel distances, and 50000 *
    // 50000 already exceeds an int.
    const long long x1 = o.x1, y1 = o.y1, x2 = o.x2, y2 = o.y2;
    const long long dx = std::llabs(x1 - x2);
    // Whole-number height over width. A vertical line gets 15, which avoids dividing by zero and
    // lands in the steep case.
    const long long steepness = dx >= 1 ? std::llabs(y2 - y1) / dx : 15;
    // On a steep line y jumps by 11 or more from one column to the next, so a tolerance of 5 in y
    // would leave gaps. Such a line is hit anywhere in its bounding box, widened by 2 pixels left
    // and right.
    if (steepness >= 11)
        return std::min(y1, y2) <= p.y && p.y <= std::max(y1, y2) && std::min(x1, x2) - 2 <= p.x &&
               p.x <= std::max(x1, x2) + 2;
    // From here on the ends differ in x, since a vertical line has already returned, so the
    // division below is sound.
    if (p.x < std::min(x1, x2) || p.x > std::max(x1, x2)) return false;
    // The line's y at the pointer's column. From (10, 20) to (110, 70), column 50 gives 40 * 50 /
    // 100 + 20 = 40, and rows 35 to 45 count as hits.
    const long long yl = (p.x - x1) * (y2 - y1) / (x2 - x1) + y1;
    return std::llabs(p.y - yl) <= 5;
}

int CZQGeoMapView::HitTestObject(CPoint pixel)
{
    // The search runs from the oldest object to the newest, so where objects overlap the oldest
    // one is picked.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const CDrawObject& o = *m_objects[i];
        bool hit;
        if (o.kind == CDrawObject::Line) {
            hit = HitTestLine(o, pixel);
        } else {
            // For points and annotations the tracker's rectangle decides, not x1 to y2. Its right
            // and bottom edges are outside.
            const CRect& r = o.tracker.m_rect;
            hit = pixel.x >= r.left && pixel.x < r.right && pixel.y >= r.top && pixel.y < r.bottom;
        }
        if (hit) {
            // A side effect that openObjectPopup depends on to choose its commands. A miss leaves
            // the former kind in place.
            m_selectedKind = o.kind;
            return int(i);
        }
    }
    return -1;
}

int CZQGeoMapView::HitLineEnd(int index, CPoint p) const
{
    if (index < 0 || index >= int(m_objects.size())) return -1;
    const CDrawObject& o = *m_objects[std::size_t(index)];
    // Each end has a square grip of side size + 6 that lies outside the line when the first end is
    // the left one. For size 2 and a first end at (100, 50), the grip covers columns 92 to 99 and
    // rows 46 to 53.
    const long long s = (long long)o.size + 6, h = s / 2;
    const long long c = p.x, r = p.y;
    if (o.x1 - s <= c && c < o.x1 && o.y1 - h <= r && r < o.y1 - h + s) return 1;
    if (o.x2 <= c && c < o.x2 + s && o.y2 - h <= r && r < o.y2 - h + s) return 2;
    return -1;
}

// ---------------------------------------------------------------------------------------- tool commands

void CZQGeoMapView::OnDrawLine()
{
    // An object selected while the line tool was on still shows the button as pressed, so pressing
    // it then means switching the tool off.
    if (m_tool == ToolSelected && m_previousTool == ToolLine)
        m_tool = ToolNone;
    else
        toggleTool(ToolLine);
    // The drawing tool starts without a selection, whether it was switched on or off.
    m_selected = -1;
    Invalidate();
}

void CZQGeoMapView::OnDrawPoint()
{
    if (m_tool == ToolSelected && m_previousTool == ToolPoint)
        m_tool = ToolNone;
    else
        toggleTool(ToolPoint);
    m_selected = -1;
    Invalidate();
}

void CZQGeoMapView::OnAnnotation()
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc) return;
    // The dialog starts with the document's font and colour and the view's last text. OK stores
    // all three, and the text reaches the raster only with the next click.
    CAnnotationDlg dialog(this);
    dialog.m_logFont = doc->m_logFont;
    dialog.m_crText = doc->m_crText;
    dialog.m_strText = m_annotationText;
    if (dialog.DoModal() == IDOK) {
        m_annotationText = dialog.m_strText;
        doc->m_logFont = dialog.m_logFont;
        doc->m_crText = dialog.m_crText;
        m_tool = ToolAnnotation;
    } else {
        // Cancel also ends an annotation tool that was already on.
        m_tool = ToolNone;
    }
    m_selected = -1;
    Invalidate();
}

void CZQGeoMapView::OnUndo()
{
    m_tool = ToolNone;
    // Removes the newest object left in the list. Moves, restyling and deletions are not recorded
    // and do not come back.
    if (!m_objects.empty()) m_objects.pop_back();
    // The selection is an index into the list, so it is dropped if it pointed at the removed
    // object.
    if (m_selected >= int(m_objects.size())) m_selected = -1;
    Invalidate();
}

void CZQGeoMapView::OnUpdateDrawLine(CCmdUI* ui)
{
    ui->Enable(hasRaster(GetDocument()));
    // A finished line is selected at once, and the button stays pressed meanwhile because the tool
    // resumes after the selection.
    ui->SetCheck(m_tool == ToolLine || (m_tool == ToolSelected && m_previousTool == ToolLine));
}

void CZQGeoMapView::OnUpdateDrawPoint(CCmdUI* ui)
{
    ui->Enable(hasRaster(GetDocument()));
    ui->SetCheck(m_tool == ToolPoint || (m_tool == ToolSelected && m_previousTool == ToolPoint));
}

void CZQGeoMapView::OnUpdateUndo(CCmdUI* ui)
{
    ui->Enable(!m_objects.empty());
}

// ----------------------------------------------------------------------------------------- the pop-up

void CZQGeoMapView::openObjectPopup(CPoint client)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_ZOOM_MENU)) return;
    CMenu* popup = menu.GetSubMenu(1);
    if (!popup) return;
    // Kind 3 gets the annotation command and the other kinds get the draw options. m_selectedKind
    // must therefore be current before the pop-up opens.
    popup->EnableMenuItem(ID_OBJECT_DRAW_OPTION, MF_BYCOMMAND | (m_selectedKind == 3 ? MF_GRAYED : MF_ENABLED));
    popup->EnableMenuItem(ID_OBJECT_ANNOTATION, MF_BYCOMMAND | (m_selectedKind == 3 ? MF_ENABLED : MF_GRAYED));
    CPoint screen = client;
    ClientToScreen(&screen);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    menu.DestroyMenu();
}

void CZQGeoMapView::OnDeleteObject()
{
    if (m_selected >= 0 && m_selected < int(m_objects.size())) m_objects.erase(m_objects.begin() + m_selected);
    // Later objects have moved down by one, so the old index would name a different object. The
    // tool may still be ToolSelected, which is why the mouse handlers check the index range again.
    m_selected = -1;
    Invalidate();
}

void CZQGeoMapView::OnObjectDrawOption()
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc) return;
    CDrawStyleDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;
    if (m_selected >= 0 && m_selected < int(m_objects.size())) {
        CDrawObject& o = *m_objects[std::size_t(m_selected)];
        if (o.kind == CDrawObject::Line) {
            // The object takes the document's current style, the same one that OnLButtonDown gives
            // to new objects.
            o.lineStyle = doc->m_nLineStyle;
            o.size = doc->m_nLineWidth;
            o.colour = doc->m_crLine;
        } else if (o.kind == CDrawObject::Point) {
            o.symbol = doc->m_nSymbol;
            o.size = doc->m_nSymbolSize;
            o.colour = doc->m_crSymbol;
            // The upper left corner stays and the far corner follows the new size: x1 = 100 with
            // size 9 gives x2 = 109.
            o.x2 = o.x1 + o.size;
            o.y2 = o.y1 + o.size;
        }
    }
    Invalidate();
}

CRect CZQGeoMapView::measureAnnotation(const std::string& text, CPoint at) const
{
    const CZQGeoMapDoc* doc = GetDocument();
    // The DC needs a non-const window, though measuring changes nothing in the view.
    CClientDC dc(const_cast<CZQGeoMapView*>(this));
    CFont font;
    // A font that cannot be made leaves the DC's own.
    const bool made = doc && MakeScaledFont(font, doc->m_logFont, 1.0f);
    CFont* old = made ? dc.SelectObject(&font) : nullptr;
    CRect box(at.x, at.y, at.x, at.y);
    // With this flag the text is not drawn; the box, empty until now, grows to the text's size.
    // The font was made at scale 1, so the size is in raster pixels.
    dc.DrawText(text, &box, DT_CALCRECT);
    // The local font is destroyed before the DC, so it must be deselected by then.
    if (made) dc.SelectObject(old);
    return box;
}

void CZQGeoMapView::OnObjectAnnotation()
{
    CZQGeoMapDoc* doc = GetDocument();
    if (!doc || m_selected < 0 || m_selected >= int(m_objects.size())) return;
    CDrawObject& o = *m_objects[std::size_t(m_selected)];
    CAnnotationDlg dialog(this);
    dialog.m_logFont = doc->m_logFont;
    dialog.m_crText = doc->m_crText;
    dialog.m_strText = o.text;
    // Cancel and an empty text both leave the object and the document untouched.
    if (dialog.DoModal() != IDOK || dialog.m_strText.empty()) return;
    m_annotationText = dialog.m_strText;
    doc->m_logFont = dialog.m_logFont;
    doc->m_crText = dialog.m_crText;
    // Measured after the document has its new font, because measureAnnotation reads the font from
    // there. The object's first corner is the starting point, so the text grows from the same
    // place.
    const CRect box = measureAnnotation(dialog.m_strText, CPoint(o.x1, o.y1));
    o.text = dialog.m_strText;
    o.x1 = box.left;
    o.y1 = box.top;
    o.x2 = box.right;
    o.y2 = box.bottom;
    o.kind = CDrawObject::Annotation;
    o.font = doc->m_logFont;
    o.colour = doc->m_crText;
    Invalidate();
}

void CZQGeoMapView::OnReleaseSelection()
{
    m_tool = ToolNone;
    Invalidate();
}

void CZQGeoMapView::OnShiftCoordinates()
{
    CShiftCoordDlg dialog(this);
    dialog.DoModal();
}

// --------------------------------------------------------------------------------------------- the mouse

void CZQGeoMapView::drawFeedbackLine(CPoint from, CPoint to)
{
    // Plain drawing with the DC's own pen in client pixels. Nothing erases it here; the Invalidate
    // at the end of OnMouseMove has the view repainted.
    CClientDC dc(this);
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
}

void CZQGeoMapView::OnLButtonDown(UINT, CPoint point)
{
    CZQGeoMapDoc* doc = GetDocument();
    refreshClientSize();
    m_press = point;
    // The press is kept twice: client pixels serve panning and the feedback, raster pixels serve
    // the objects.
    m_pressImage = ClientToImage(point);
    // With any tool but the zoom tools, a press looks for an object first, so a press on one
    // selects it even while a drawing tool is on. The switch below then acts on the tool as
    // changed here.
    if (m_tool != ToolZoomIn && m_tool != ToolZoomOut) {
        if (m_tool == ToolSelected) {
            const bool line = m_selected >= 0 && m_selected < int(m_objects.size()) &&
                              m_objects[std::size_t(m_selected)]->kind == CDrawObject::Line;
            // The ends are tried before the objects because the grips lie beside the line, where
            // HitTestObject could miss and drop the selection.
            const int end = line ? HitLineEnd(m_selected, m_pressImage) : -1;
            if (end == 1 || end == 2) {
                m_lineEndHit = end;
                m_tool = ToolDragEnd;
            } else {
                m_selected = HitTestObject(m_pressImage);
                // A press beside the objects brings back the tool used before the selection. That
                // tool starts working with this same press, so lines can be drawn one after
                // another.
                if (m_selected < 0) m_tool = m_previousTool;
            }
        } else {
            // Remembered only when no selection is active, so going from object to object keeps
            // the original tool.
            m_previousTool = m_tool;
            m_selected = HitTestObject(m_pressImage);
            if (m_selected >= 0) m_tool = ToolSelected;
        }
    }
    m_lineInProgress = false;
    UpdateCursor();
    switch (m_tool) {
    case ToolLine:
        if (doc) {
            // Only the start and the style are known now; OnLButtonUp fills in the other end and
            // moves the object into the list.
            m_current = std::make_unique<CDrawObject>();
            m_current->kind = CDrawObject::Line;
            m_current->x1 = m_pressImage.x;
            m_current->y1 = m_pressImage.y;
            m_current->lineStyle = doc->m_nLineStyle;
            m_current->size = doc->m_nLineWidth;
            m_current->colour = doc->m_crLine;
            m_lineInProgress = true;
        }
        break;
    case ToolAnnotation:
        if (doc) {
            m_current = std::make_unique<CDrawObject>();
            m_current->kind = CDrawObject::Annotation;
            m_current->x1 = m_pressImage.x;
            m_current->y1 = m_pressImage.y;
            m_current->font = doc->m_logFont;
            m_current->colour = doc->m_crText;
        }
        break;
    case ToolPoint:
        if (doc) {
            m_current = std::make_unique<CDrawObject>();
            m_current->kind = CDrawObject::Point;
            m_current->symbol = doc->m_nSymbol;
            m_current->size = doc->m_nSymbolSize;
            m_current->colour = doc->m_crSymbol;
        }
        break;
    case ToolZoomIn:
        // The frame starts empty, so the first erasing pass in OnMouseMove has nothing to undo.
        m_rubber = CRect(point.x, point.y, point.x, point.y);
        m_rubberBand = true;
        break;
    case ToolZoomOut:
        if (hasRaster(doc)) {
            // Halving stops where the whole raster is one screen pixel.
            const double side = double(std::max(doc->m_pImage->GetWidth(), doc->m_pImage->GetHeight()));
            // The reciprocal is rounded to a float and may come out a little low, making the
            // longer side 0 pixels; the loop steps up to the next float until it is 1. For a side
            // of 4000 the floor is about 0.00025, so zoom 0.0004 stops there and not at 0.0002.
            float floor = float(1.0 / side);
            while (std::trunc(side * double(floor)) < 1) floor = std::nextafter(floor, 2.0f);
            zoomAt(std::max(m_zoom * 0.5f, floor), m_pressImage);
        }
        break;
    case ToolSelected:
    case ToolDragEnd: Invalidate(); break;
    default: break;
    }
    m_buttonDown = true;
}

void CZQGeoMapView::OnMouseMove(UINT, CPoint point)
{
    UpdateCursor();
    ShowPointerPosition(point);
    const bool lineSelected = m_selected >= 0 && m_selected < int(m_objects.size()) &&
                              m_objects[std::size_t(m_selected)]->kind == CDrawObject::Line;
    if (m_tool == ToolSelected && lineSelected) {
        // Tested only while the tool is ToolSelected, so the end picked at the press stays fixed
        // during ToolDragEnd.
        m_lineEndHit = HitLineEnd(m_selected, ClientToImage(point));
        // Must follow UpdateCursor, which would put the arrow back.
        if (m_lineEndHit == 1 || m_lineEndHit == 2) SetCursor(LoadCursor(nullptr, IDC_CROSS));
    }
    const CPoint scroll = GetScrollPosition();
    // Scales a raster coordinate and adds a client offset; the callers subtract the scroll
    // position. At zoom 2, x = 100 dragged by 15 gives 215, and with a scroll of 50 it is drawn at
    // 165.
    auto at = [this](int v, int d) {
        return int(std::trunc(v * double(m_zoom) + d));
    };
    switch (m_tool) {
    case ToolLine:
        if (!m_lineInProgress) return;
        drawFeedbackLine(m_press, point);
        break;
    case ToolZoomIn:
        if (m_rubberBand) {
            CClientDC dc(this);
            // The first call erases the old frame and the second draws the new one, so this case
            // returns without the Invalidate below.
            DrawRubberRect(&dc, m_rubber);
            m_rubber.right = point.x;
            m_rubber.bottom = point.y;
            DrawRubberRect(&dc, m_rubber);
        }
        return;
    case ToolDragEnd:
        if (lineSelected) {
            const CDrawObject& o = *m_objects[std::size_t(m_selected)];
            const bool first = m_lineEndHit == 1;
            // The feedback runs from the end that stays put to the pointer.
            const CPoint fixed(at(first ? o.x2 : o.x1, 0) - scroll.x, at(first ? o.y2 : o.y1, 0) - scroll.y);
            drawFeedbackLine(fixed, point);
        }
        break;
    case ToolSelected:
        if (m_buttonDown && m_selected >= 0 && m_selected < int(m_objects.size())) {
            const CDrawObject& o = *m_objects[std::size_t(m_selected)];
            const int dx = point.x - m_press.x, dy = point.y - m_press.y;
            if (o.kind == CDrawObject::Line) {
                drawFeedbackLine(CPoint(at(o.x1, dx) - scroll.x, at(o.y1, dy) - scroll.y),
                                 CPoint(at(o.x2, dx) - scroll.x, at(o.y2, dy) - scroll.y));
            } else {
                CClientDC dc(this);
                CPen pen(PS_DASH, 1, RGB(0, 0, 0));
                CPen* old = dc.SelectObject(&pen);
                // A hollow brush keeps the picture inside the dashed outline visible.
                dc.SelectStockObject(NULL_BRUSH);
                dc.Rectangle(at(std::min(o.x1, o.x2), dx) - scroll.x, at(std::min(o.y1, o.y2), dy) - scroll.y,
                             at(std::max(o.x1, o.x2), dx) - scroll.x, at(std::max(o.y1, o.y2), dy) - scroll.y);
                dc.SelectObject(old);
            }
        } else {
            return;
        }
        break;
    default: return;
    }
    Invalidate();
}

void CZQGeoMapView::OnLButtonUp(UINT, CPoint point)
{
    CZQGeoMapDoc* doc = GetDocument();
    const CPoint up = ClientToImage(point);
    // Moves the finished object into the list and selects it. m_current is null afterwards, so
    // another release without a press adds nothing. The argument is the tool to resume when a
    // later press misses every object.
    auto select = [this](ViewTool previous) {
        m_objects.push_back(std::move(m_current));
        m_selected = int(m_objects.size()) - 1;
        m_selectedKind = m_objects.back()->kind;
        m_previousTool = previous;
        m_tool = ToolSelected;
        Invalidate();
    };
    switch (m_tool) {
    case ToolLine:
        if (m_current && m_current->kind == CDrawObject::Line) {
            m_current->x2 = up.x;
            m_current->y2 = up.y;
            m_lineInProgress = false;
            // A line shorter than 5 raster pixels both ways is a slip of the hand.
            if (std::abs(m_current->x2 - m_current->x1) < 5 && std::abs(m_current->y2 - m_current->y1) < 5)
                m_current.reset();
            else
                select(ToolLine);
        }
        break;
    case ToolAnnotation:
        if (m_current && m_current->kind == CDrawObject::Annotation) {
            m_current->text = m_annotationText;
            // The text is placed where the button is released, not where it was pressed.
            const CRect box = measureAnnotation(m_annotationText, up);
            m_current->x1 = box.left;
            m_current->y1 = box.top;
            m_current->x2 = box.right;
            m_current->y2 = box.bottom;
            // Resuming with no tool means that each confirmed annotation dialog places one text,
            // while lines and points can be repeated.
            select(ToolNone);
        }
        break;
    case ToolPoint:
        if (m_current && m_current->kind == CDrawObject::Point) {
            // Centres the symbol on the pointer with a whole-number half: size 9 released at x =
            // 100 spans 96 to 104.
            const int half = m_current->size / 2;
            m_current->x1 = up.x - half;
            m_current->y1 = up.y - half;
            m_current->x2 = up.x + half;
            m_current->y2 = up.y + half;
            select(ToolPoint);
        }
        break;
    case ToolZoomIn:
        if (m_rubberBand && hasRaster(doc)) {
            m_rubber.right = point.x;
            m_rubber.bottom = point.y;
            // The frame may have been dragged up or to the left, and the sizes below must be
            // positive.
            m_rubber.NormalizeRect();
            float zoom;
            // A frame under 5 pixels in either direction counts as a plain click, which doubles
            // the zoom around the pointer.
            if (m_rubber.right - m_rubber.left >= 5 && m_rubber.bottom - m_rubber.top >= 5) {
                // In a window of 800 x 600, a frame of 200 x 100 gives ratios 4 and 6. The smaller
                // one multiplies the zoom, so the whole framed area fits.
                const float rx = float(m_client.cx) / float(m_rubber.right - m_rubber.left + 1);
                const float ry = float(m_client.cy) / float(m_rubber.bottom - m_rubber.top + 1);
                // The centre is converted before m_zoom changes, because the frame was drawn over
                // the picture at the old zoom.
                m_zoomCentre = ClientToImage(CPoint(m_rubber.left + (m_rubber.right - m_rubber.left) / 2,
                                                    m_rubber.top + (m_rubber.bottom - m_rubber.top) / 2));
                zoom = std::min(rx, ry) * m_zoom;
            } else {
                m_zoomCentre = up;
                zoom = 2 * m_zoom;
            }
            if (zoom >= doc->m_fMaxZoom) zoom = doc->m_fMaxZoom;
            // A cap or a window size of 0 would give zoom 0; the old zoom is kept then.
            if (zoom > 0) m_zoom = zoom;
            applyZoomAndRedraw();
        }
        m_rubberBand = false;
        break;
    case ToolMove: {
        const CSize total = GetTotalSize();
        refreshClientSize();
        // A raster that fits the window both ways has nothing to pan.
        if (total.cx <= m_client.cx && total.cy <= m_client.cy) break;
        CPoint pos = GetScrollPosition();
        // The picture follows the hand: pressed at 300 and released at 250 with scroll 100, the
        // new position is 150. A direction in which the raster fits stays as it is.
        if (total.cx > m_client.cx) pos.x = std::max(0, m_press.x - point.x + pos.x);
        if (total.cy > m_client.cy) pos.y = std::max(0, m_press.y - point.y + pos.y);
        ScrollToPosition(pos);
        Invalidate();
        break;
    }
    case ToolSelected:
        if (m_selected >= 0 && m_selected < int(m_objects.size())) {
            CDrawObject& o = *m_objects[std::size_t(m_selected)];
            // The shift is the difference of two raster pixels, so it needs no scaling, and a
            // click without movement leaves the object where it was.
            const int dx = up.x - m_pressImage.x, dy = up.y - m_pressImage.y;
            o.x1 += dx;
            o.y1 += dy;
            o.x2 += dx;
            o.y2 += dy;
            if (o.kind == CDrawObject::Line) m_lineEndHit = -1;
            Invalidate();
        }
        break;
    case ToolDragEnd:
        if (m_selected >= 0 && m_selected < int(m_objects.size())) {
            CDrawObject& o = *m_objects[std::size_t(m_selected)];
            if (m_lineEndHit == 1) {
                o.x1 = up.x;
                o.y1 = up.y;
            } else if (m_lineEndHit == 2) {
                o.x2 = up.x;
                o.y2 = up.y;
            }
            m_lineEndHit = -1;
            // The first end is the left one after a drag.
            if (o.x1 > o.x2) {
                // Both coordinates are exchanged together, so the line itself is unchanged and the
                // grips of HitLineEnd stay on its outer sides.
                std::swap(o.x1, o.x2);
                std::swap(o.y1, o.y2);
            }
            // The line stays selected, so an end can be dragged again at once.
            m_tool = ToolSelected;
            Invalidate();
        }
        break;
    default: break;
    }
    m_buttonDown = false;
}

void CZQGeoMapView::OnLButtonDblClk(UINT, CPoint point)
{
    // With a selection, a double click only ends it; picking a pixel takes another one.
    if (m_tool == ToolSelected) {
        m_tool = ToolNone;
        Invalidate();
        return;
    }
    // The line tool is switched off and the same double click goes on to pick the pixel. Other
    // active tools stop at the next check.
    if (m_tool == ToolLine) {
        m_tool = ToolNone;
        Invalidate();
    }
    if (m_tool != ToolNone) return;
    CZQGeoMapDoc* doc = GetDocument();
    m_pick = ClientToImage(point);
    Invalidate();
    // On a georeferenced raster the pixel's map position is filled in; otherwise m_register keeps
    // its former values.
    if (doc && doc->m_bGeoReferenced) {
        m_register.x = ImageToMapX(m_pick.x);
        m_register.y = ImageToMapY(m_pick.y);
    }
    // Only one dialog is open at a time. A further double click while it is open just moves the
    // pick.
    if (!m_pRegisterDlg) {
        auto* dialog = new CRegisterPointDlg(this);
        if (!dialog->Create(this)) {
            // The pointer is stored only after Create succeeds, so a failed dialog is deleted here
            // and the next double click can try again.
            delete dialog;
            return;
        }
        m_pRegisterDlg = dialog;
        dialog->CenterWindow();
        dialog->ShowWindow(SW_SHOW);
    }
}

void CZQGeoMapView::ForgetRegisterPointDialog(CRegisterPointDlg* dialog)
{
    // The comparison keeps one dialog's leaving from clearing the pointer to another.
    if (m_pRegisterDlg == dialog) m_pRegisterDlg = nullptr;
}

void CZQGeoMapView::OnRButtonDown(UINT, CPoint point)
{
    m_pressImage = ClientToImage(point);
    if (m_tool == ToolZoomIn || m_tool == ToolZoomOut) return;
    if (m_tool == ToolSelected) {
        // An existing selection gets the pop-up wherever the click falls, without a new hit test.
        openObjectPopup(point);
        return;
    }
    m_selected = HitTestObject(m_pressImage);
    if (m_selected >= 0) {
        // The object counts as selected while the pop-up is open, and then the former tool
        // returns. m_selected keeps its index, which is what the object commands work on.
        m_previousTool = m_tool;
        m_tool = ToolSelected;
        Invalidate();
        openObjectPopup(point);
        Invalidate();
        m_tool = m_previousTool;
    }
}
