/*
 * Draws measured lines, their interpolated grid, mesh, contours and a raster background as one
 * map, and turns mouse, key, toolbar and message input into changes of that map. Painting runs
 * through PaintInto, which lays the map out when the geometry is dirty, redraws dirty layer
 * bitmaps and combines them in a memory buffer before marks, elements and titles go on top. Input
 * handlers change switches or the document's window, mark layers dirty and leave the drawing to
 * the next paint. Conversions between world and pixels rest on m_rcDevice and the document's axis
 * limits, so the layout must be current before a layer is drawn. m_pDoc stays null until
 * OnInitialUpdate finds a document with channels.
 */
#include "KVGridView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "ContourMap.h"
#include "GridHost.h"
#include "GridIds.h"
#include "GridMemDC.h"
#include "GridSettingsDlg.h"
#include "GridToolsDlg.h"
#include "LegendFormatDlg.h"
#include "kv/core/FileSession.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"
#include "kv/imaging/color_scale.h"
#include "kv/imaging/zqimage.h"
#include "kv/ui/app.h"
#include "kv/ui/bars.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/frame.h"
#include "kv/ui/image.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/view_host.h"
#include "kv/uikit/BusyWork.h"
#include "kv/user_messages.h"

using namespace kvgrid;

// The view and its frame are made by name: each registration runs at static initialisation and
// stores a function that returns a new object as a CCmdTarget pointer. The string is the lookup
// key, so it must stay equal to the name that callers ask for.
static KVClassRegistration kvRegisterGridView("KVGrid.CKVGridView",
                                              [] { return static_cast<CCmdTarget*>(new CKVGridView); });
static KVClassRegistration kvRegisterGridFrame("KVGrid.CMDIChildWnd",
                                               [] { return static_cast<CCmdTarget*>(new CMDIChildWnd); });

// User messages, window messages and commands are tied to their handlers here. The toolbar's
// drop-down notice is taken for the whole control id range 0 to 0xFFFF, and OnToolbarDropDown then
// sorts by the button's command id and ignores the buttons it has no menu for.
BEGIN_MESSAGE_MAP(CKVGridView, CScrollView)
ON_MESSAGE(UM_TEXT, &CKVGridView::OnText)
ON_MESSAGE(UM_BLANKING_PROGRESS, &CKVGridView::OnBlankingProgress)
ON_MESSAGE(UM_MODELESS_CLOSE, &CKVGridView::OnModelessClose)
ON_MESSAGE(UM_SESSION_END, &CKVGridView::OnSessionEnd)
ON_MESSAGE(UM_SHOW_CURRENT_COLUMN, &CKVGridView::OnShowCurrentColumn)
ON_MESSAGE(UM_REFRESH_CHANNEL_DATA, &CKVGridView::OnRefreshChannelData)
ON_MESSAGE(UM_DRAW_TO_DC, &CKVGridView::OnDrawToDC)
ON_MESSAGE(UM_REFRESH_CUR_LOC, &CKVGridView::OnRefreshCurLoc)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_SETCURSOR()
ON_NOTIFY_RANGE(TBN_DROPDOWN, 0, 0xFFFF, &CKVGridView::OnToolbarDropDownRange)
ON_COMMAND(ID_GRID_ZOOM_SELECTED, &CKVGridView::OnZoomSelected)
ON_COMMAND(ID_GRID_HOME, &CKVGridView::OnHomeView)
ON_COMMAND(ID_GRID_SHOW_LAYERS, &CKVGridView::OnShowLayers)
ON_COMMAND(ID_GRID_SHOW_LINES, &CKVGridView::OnShowLines)
ON_COMMAND(ID_GRID_SHOW_COORD_GRID, &CKVGridView::OnShowCoordGrid)
ON_COMMAND(ID_GRID_SHOW_GRID, &CKVGridView::OnShowInterpolatedGrid)
ON_COMMAND(ID_GRID_SHOW_SYMBOLS, &CKVGridView::OnShowSymbols)
ON_COMMAND(ID_GRID_SHOW_LABELS, &CKVGridView::OnShowLineLabels)
ON_COMMAND(ID_GRID_SHOW_CONTOURS, &CKVGridView::OnShowContourLines)
ON_COMMAND(ID_GRID_INTERPOLATE, &CKVGridView::OnInterpolate)
ON_COMMAND(ID_GRID_TOOLS, &CKVGridView::OnTools)
ON_COMMAND(ID_GRID_SHOW_LEGEND, &CKVGridView::OnShowLegend)
ON_COMMAND(ID_GRID_MOVE, &CKVGridView::OnMoveTool)
ON_COMMAND(ID_GRID_POINTING, &CKVGridView::OnPointing)
ON_COMMAND(ID_GRID_SAVE_VIEW, &CKVGridView::OnSaveViewAs)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CKVGridView::OnFilePrintPreview)
ON_COMMAND(ID_GRID_DISTANCE, &CKVGridView::OnDistanceTool)
ON_COMMAND(ID_GRID_ZOOM_OUT, &CKVGridView::OnZoomOut)
ON_COMMAND(ID_GRID_ZOOM_IN, &CKVGridView::OnZoomIn)
ON_COMMAND(ID_GRID_CHANGE_CHANNELS, &CKVGridView::OnChangeChannels)
ON_COMMAND(ID_GRID_COLOUR_SCALE, &CKVGridView::OnColourScale)
ON_COMMAND(ID_GRID_SHOW_FILLED, &CKVGridView::OnShowFilledContour)
ON_COMMAND(ID_GRID_DERIVATIVE_FFT, &CKVGridView::OnDerivativeByFFT)
ON_COMMAND(ID_GRID_SHOW_CUR_LOC, &CKVGridView::OnShowCurrentLocation)
ON_UPDATE_COMMAND_UI(ID_GRID_ZOOM_IN, &CKVGridView::OnUpdateZoomIn)
ON_UPDATE_COMMAND_UI(ID_GRID_ZOOM_OUT, &CKVGridView::OnUpdateZoomOut)
ON_UPDATE_COMMAND_UI(ID_GRID_CHANGE_CHANNELS, &CKVGridView::OnUpdateChangeChannels)
END_MESSAGE_MAP()

namespace {

// The view's own texts: Times New Roman, 9 units, bold.
LOGFONT defaultFont()
{
    return MakeGridFont("Times New Roman", -9, 700);
}

// Null when there is no view host, so callers either test the result or pass it on to setPane,
// which accepts null.
CStatusBar* statusBar()
{
    CViewHost* host = KVGetViewHost();
    return host ? host->GetStatusBar() : nullptr;
}

// A null bar or a pane number beyond the bar's count is ignored, so a host with fewer panes needs
// no special case at the callers.
void setPane(CStatusBar* bar, int pane, const std::string& text)
{
    if (bar && pane < bar->GetCount()) bar->SetPaneText(pane, text);
}

// The rows of a filled ellipse in the rectangle [l, r) x [t, b): for each row its first and last pixel, or an
// empty run (first > last).
std::vector<std::pair<int, int>> ellipseRows(int l, int t, int r, int b)
{
    std::vector<std::pair<int, int>> rows;
    // The centre and half axes are kept as doubles so that even and odd widths both come out
    // symmetric. A width of 5 from 0 gives a = 2.5 and cx = 2.5; an empty or reversed rectangle
    // gives no rows at all.
    const double a = (r - l) / 2.0, c = (b - t) / 2.0, cx = l + a, cy = t + c;
    if (a <= 0 || c <= 0) return rows;
    for (int y = t; y < b; ++y) {
        // Each row is measured at the middle of its pixels, hence the 0.5. For a 5 by 5 rectangle
        // at 0, row 0 has dy = (0.5 - 2.5) / 2.5 = -0.8 and h = 0.36, so half is 1.5 and the run
        // is pixels 1 to 3. Row 2 has dy = 0 and spans 0 to 4.
        const double dy = (y + 0.5 - cy) / c;
        const double h = 1.0 - dy * dy;
        if (h < 0) {
            // The empty run still takes its place in the list, because drawEllipse uses the index
            // of a row as its distance from the top.
            rows.emplace_back(1, 0);
            continue;
        }
        const double half = a * std::sqrt(h);
        const int first = static_cast<int>(std::ceil(cx - half - 0.5));
        const int last = static_cast<int>(std::floor(cx + half - 0.5));
        rows.emplace_back(std::max(first, l), std::min(last, r - 1));
    }
    return rows;
}

// Both ends are inclusive, so the width is x1 - x0 + 1, and a run with x1 below x0 draws nothing.
// The outline code relies on this when one side has no pixels.
void fillRun(CDC* dc, int x0, int x1, int y, COLORREF c)
{
    if (x1 >= x0) dc->FillSolidRect(x0, y, x1 - x0 + 1, 1, c);
}

// An ellipse with pixel edges, no smoothing: filled, or its one-pixel outline only.
void drawEllipse(CDC* dc, int l, int t, int r, int b, COLORREF c, bool filled)
{
    const auto rows = ellipseRows(l, t, r, b);
    const int n = static_cast<int>(rows.size());
    for (int i = 0; i < n; ++i) {
        const auto [x0, x1] = rows[static_cast<std::size_t>(i)];
        if (x1 < x0) continue;
        if (filled) {
            fillRun(dc, x0, x1, t + i, c);
            continue;
        }
        // The inside pixels are those with a row of the ellipse above and below that covers them.
        int in0 = x0 + 1, in1 = x1 - 1;
        // A pixel is inside if it is not at the end of its own row and the rows above and below
        // both cover it. The top and bottom rows have no such neighbour, so their inside is
        // emptied and they are drawn whole. In the 5 by 5 case row 0 gives 1 to 3 in full, and row
        // 1 gives just pixels 0 and 4.
        for (int j : {i - 1, i + 1}) {
            if (j < 0 || j >= n) {
                in1 = in0 - 1;
                break;
            }
            in0 = std::max(in0, rows[static_cast<std::size_t>(j)].first);
            in1 = std::min(in1, rows[static_cast<std::size_t>(j)].second);
        }
        if (in1 < in0) {
            fillRun(dc, x0, x1, t + i, c);
        } else {
            fillRun(dc, x0, in0 - 1, t + i, c);
            fillRun(dc, in1 + 1, x1, t + i, c);
        }
    }
}

}  // namespace

// The colours follow COLORREF order, with red in the lowest byte: 0x0000FF is red and 0xFF0000 is
// blue. DrawDataLayer wraps its index after entry 40, so the array size and that limit must change
// together.
const std::array<COLORREF, 41>& CKVGridView::LineColours()
{
    static const std::array<COLORREF, 41> colours = {0x0000FF, 0xFF0000, 0x008000, 0x000080, 0xFF8000, 0x800080,
                                                     0x808000, 0x008080, 0x0080FF, 0x000000, 0x800000, 0x8000FF,
                                                     0x00FF00, 0x808080, 0xE18080, 0x7A7A00, 0x000000, 0x0000FF,
                                                     0xFF0000, 0xFF00FF, 0x00007A, 0x7A0000, 0x007A00, 0x7A007A,
                                                     0x7A7A00, 0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00007A,
                                                     0x7A0000, 0x007A00, 0x7A007A, 0x007A7A, 0x7A7A00, 0x000000,
                                                     0x0000FF, 0xFF0000, 0xFF00FF, 0x007A7A, 0x7A7A00};
    return colours;
}

// The layout elements and the contour map get a pointer back to this view and are owned by it
// through unique pointers. The legend's orientation is copied from m_legend once here. All layers
// start dirty, so the first paint draws each one it shows.
CKVGridView::CKVGridView()
    : m_pLegend(std::make_unique<CLegendElement>(this)),
      m_pNorthArrow(std::make_unique<CNorthArrowElement>(this)),
      m_pScaleBar(std::make_unique<CScaleBarElement>(this)),
      m_pText(std::make_unique<CTextElement>(this)),
      m_pLayout(std::make_unique<CPageLayout>(this))
{
    m_lines.labelFont = defaultFont();
    m_axes.xLabelFont = m_axes.yLabelFont = m_axes.latLonFont = defaultFont();
    for (LOGFONT& lf : m_margins.font) lf = defaultFont();
    m_pLegend->m_bVertical = m_legend.vertical;
    m_pContour = std::make_unique<CContourMap>(this);
    SetScrollSizes(MM_TEXT, SIZE{0, 0});
    SetLayerDirty(LayerAll);
}

CKVGridView::~CKVGridView()
{
    // The panes this view writes for location, coordinates and data are emptied, so they do not go
    // on showing a closed map. The window handle is tested because the bar can already be gone
    // when the program shuts down.
    if (CStatusBar* bar = statusBar(); bar && bar->GetSafeHwnd())
        for (int pane = 1; pane <= 4; ++pane) setPane(bar, pane, "");
}

// The cast gives null both for a view without a document and for a document of another class.
// Callers use this before m_pDoc is set, and m_pDoc afterwards.
CKVGridDoc* CKVGridView::GetGridDocument() const
{
    return dynamic_cast<CKVGridDoc*>(GetDocument());
}

// ------------------------------------------------------------------------------------------------ set-up

void CKVGridView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, SIZE{100, 100});
    CKVGridDoc* doc = GetGridDocument();
    // A document without channels or session leaves m_pDoc null and m_initialised false. PaintInto
    // then stops after making its buffer, and the coordinate conversions return 0.
    if (!doc || !doc->m_bChannelsSet || !doc->GetSession()) return;
    kvgridhost::Progress progress("Drawing...", 100, 6, FALSE, 0);
    progress.Step();
    m_pDoc = doc;
    m_pDoc->SetTitle("Grid: " + m_pDoc->GetSession()->GetFileName());
    GetDefaultColorScale(&m_palette.colours, 46, 0);
    // The palette is held at exactly 46 entries, filled up with white if the default scale gave
    // fewer. OnText reads indices 0 and 45 and ValueToColour needs at least kClassBounds entries,
    // so a shorter palette would break the colouring.
    m_palette.colours.resize(46, RGB(255, 255, 255));
    progress.Step();
    m_palette.first = m_palette.colours.front();
    m_palette.last = m_palette.colours.back();
    // The decimals of the axis labels come from the tick steps, and those of the data from the
    // width of the value range, not from its size.
    DigitsForRange(m_pDoc->m_dXTickStep, &m_axes.xDigits, &m_axes.xExponent);
    DigitsForRange(m_pDoc->m_dYTickStep, &m_axes.yDigits, &m_axes.yExponent);
    DigitsForRange(m_pDoc->m_dValueMax - m_pDoc->m_dValueMin, &m_value.digits, &m_value.exponent);
    m_pDoc->GetDataDecimals(m_value.digits);
    progress.Step();
    m_pContour->ComputeLevels();
    progress.Step();
    BuildMapBitmap();
    progress.Step();
    m_pPopupMenu = std::make_unique<CMenu>();
    progress.Step();
    m_initialised = true;
    // Laid out by the first paint, at the size the frame is shown at.
    m_bStretchLayers = FALSE;
    SetLayerDirty(LayerAll);
    ShowStatus();
    if (CViewHost* host = KVGetViewHost())
        if (CFrameWnd* frame = GetParentFrame()) host->TakePlacement(KVViewKind::Grid, *frame);
}

void CKVGridView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CKVGridDoc* doc = GetGridDocument();
    // A view whose document has no channels leaves at once, without the base class call. Otherwise
    // the host is told which kind of view is active and the status panes are filled again, since
    // another view may have written to them.
    if (!doc || !doc->m_bChannelsSet) return;
    if (activate) {
        if (CViewHost* host = KVGetViewHost()) host->ViewActivated(KVViewKind::Grid);
        ShowStatus();
    }
    CScrollView::OnActivateView(activate, activateView, deactiveView);
}

// ------------------------------------------------------------------------------------------------ layers

void CKVGridView::SetLayerDirty(int layer)
{
    // Numbers 7 to 9 are accepted and do nothing. A number outside 0 to 11, like LayerAll, marks
    // all slots in the list and asks for a new layout, so a wrong number costs time but leaves no
    // stale layer.
    if (layer >= 7 && layer <= 9) return;
    if (layer < 0 || layer > 11 || layer == LayerAll) {
        // The raster layer has its own slot and is marked together with the others here. Code that
        // wants it alone writes to m_layerDirty directly, since this method treats its argument as
        // a layer number.
        for (int slot : {0, 1, 2, 3, 4, 5, 6, 11, kRasterSlot}) m_layerDirty[static_cast<std::size_t>(slot)] = TRUE;
        m_bGeometryDirty = TRUE;
        return;
    }
    m_layerDirty[static_cast<std::size_t>(layer)] = TRUE;
    if (layer == LayerGeometry) m_bGeometryDirty = TRUE;
}

// Maps the axis range m_dAxisX0 to m_dAxisX1 onto the map rectangle's width. The result is 0
// without a document, so it cannot be told from a real pixel 0 by its value alone.
int CKVGridView::WorldToDeviceX(double x) const
{
    const CKVGridDoc* d = m_pDoc;
    if (!d) return 0;
    return WorldToDevice(x, d->m_dAxisX0, d->m_dAxisX1, m_rcDevice.left, m_rcDevice.right - m_rcDevice.left);
}

// World Y grows upwards and pixels grow downwards. The start passed is the lower edge and the
// extent is negative: with top = 500 and bottom = 100 it is -400, so a larger Y lands nearer to
// the top of the window.
int CKVGridView::WorldToDeviceY(double y) const
{
    const CKVGridDoc* d = m_pDoc;
    if (!d) return 0;
    // m_rcDevice.top holds yBottom, .bottom yTop.
    return WorldToDevice(y, d->m_dAxisY0, d->m_dAxisY1, m_rcDevice.top, m_rcDevice.bottom - m_rcDevice.top);
}

// The inverse of WorldToDeviceX, with the same limits and extent. Pixels are whole numbers, so
// going to the device and back gives a position that is exact to about one pixel and not the value
// that went in.
double CKVGridView::DeviceToWorldX(int x) const
{
    const CKVGridDoc* d = m_pDoc;
    if (!d) return 0;
    return DeviceToWorld(x, d->m_dAxisX0, d->m_dAxisX1, m_rcDevice.left, m_rcDevice.right - m_rcDevice.left);
}

double CKVGridView::DeviceToWorldY(int y) const
{
    const CKVGridDoc* d = m_pDoc;
    if (!d) return 0;
    return DeviceToWorld(y, d->m_dAxisY0, d->m_dAxisY1, m_rcDevice.top, m_rcDevice.bottom - m_rcDevice.top);
}

// Gathers the screen, printer, margin and axis values, has ComputeMapLayout work out the
// rectangles from them, and stores the result in the view. A null client means the window's own
// client area; a null windowDC leaves the screen measures of the input at their defaults.
void CKVGridView::RecalcMapLayout(CDC* windowDC, CDC* printerDC, const RECT* client)
{
    ++m_nLayouts;
    MapLayoutInput in;
    if (client)
        in.client = *client;
    else
        GetClientRect(&in.client);
    if (windowDC) {
        in.horzSize = windowDC->GetDeviceCaps(HORZSIZE);
        in.vertSize = windowDC->GetDeviceCaps(VERTSIZE);
        in.horzRes = windowDC->GetDeviceCaps(HORZRES);
        in.vertRes = windowDC->GetDeviceCaps(VERTRES);
    }
    in.printLayout = m_legend.printLayout;
    // Declared outside the condition because printerDC may be set to point at it and is read
    // further down. The default printer is opened just when a print layout is wanted and the
    // caller gave no printer; if that fails, hasPrinter keeps its default.
    CDC ownPrinter;
    if (m_legend.printLayout && !printerDC && ownPrinter.CreatePrinterDC(KVDefaultPrinter())) printerDC = &ownPrinter;
    if (m_legend.printLayout && printerDC) {
        in.hasPrinter = TRUE;
        in.printerHorzSize = printerDC->GetDeviceCaps(HORZSIZE);
        in.printerVertSize = printerDC->GetDeviceCaps(VERTSIZE);
        in.printerOffsetX = printerDC->GetDeviceCaps(PHYSICALOFFSETX);
        in.printerOffsetY = printerDC->GetDeviceCaps(PHYSICALOFFSETY);
        in.printerDpiX = printerDC->GetDeviceCaps(LOGPIXELSX);
        in.printerDpiY = printerDC->GetDeviceCaps(LOGPIXELSY);
    }
    in.ready = m_pDoc && m_pDoc->m_bReady;
    in.showLegend = m_legend.show;
    in.legendVertical = m_legend.vertical;
    in.proportional = m_map.proportional;
    in.scaleFactor = m_legend.scaleFactor;
    std::copy(std::begin(m_margins.map), std::end(m_margins.map), in.margins);
    if (m_pDoc) {
        in.x0 = m_pDoc->m_dAxisX0;
        in.x1 = m_pDoc->m_dAxisX1;
        in.y0 = m_pDoc->m_dAxisY0;
        in.y1 = m_pDoc->m_dAxisY1;
    }
    // The calculation gets the last layout as a value next to the new input, and its result is
    // copied back field by field. A field added to MapLayout has to be added in both lists, or it
    // is lost between two layouts.
    MapLayout previous;
    previous.lastClient = m_rcLastClient;
    previous.client = m_rcClient;
    previous.area = m_rcArea;
    previous.paper = m_rcPaper;
    previous.paperWidth = m_nPaperWidth;
    previous.paperHeight = m_nPaperHeight;
    previous.paperScale = m_dPaperScale;
    previous.scaleX = m_dScaleX;
    previous.scaleY = m_dScaleY;
    previous.device = m_rcDevice;
    const MapLayout out = ComputeMapLayout(in, previous);
    m_rcLastClient = out.lastClient;
    m_rcClient = out.client;
    m_rcArea = out.area;
    m_rcPaper = out.paper;
    m_nPaperWidth = out.paperWidth;
    m_nPaperHeight = out.paperHeight;
    m_dPaperScale = out.paperScale;
    m_dScaleX = out.scaleX;
    m_dScaleY = out.scaleY;
    m_rcDevice = out.device;
}

// Black stands for a value that cannot be classed: no document, no class bounds, or a palette with
// fewer than kClassBounds colours. Callers sort out missing values themselves before they ask for
// a colour.
COLORREF CKVGridView::ValueToColour(double v) const
{
    if (!m_pDoc || !m_pDoc->m_pClassBounds || m_palette.colours.size() < kClassBounds) return RGB(0, 0, 0);
    return ClassColour(v, m_pDoc->m_pClassBounds, m_palette.colours.data(), m_pDoc->m_dValueMin, m_pDoc->m_dValueMax);
}

// Draws one layer into a fresh bitmap of the client's size, so a point has the same coordinates in
// the layer and in the window. The layer's dirty mark is cleared at the end. The layout must be
// current for layers that convert world coordinates.
void CKVGridView::redrawLayer(int slot, const RECT& client)
{
    // At least one pixel each way, so that a bitmap can be made even for an empty client.
    const int w = std::max<int>(client.right - client.left, 1), h = std::max<int>(client.bottom - client.top, 1);
    CBitmap& bitmap = m_layers[static_cast<std::size_t>(slot)];
    bitmap.DeleteObject();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, w, h);
    CBitmap* old = dc.SelectObject(&bitmap);
    // Each layer starts from the same background as the base layer. PaintInto combines them with
    // SRCAND, and a colour ANDed with itself stays the same, so the undrawn parts of a layer leave
    // the background as it is.
    dc.FillSolidRect(0, 0, w, h, m_map.background);
    dc.KVBeginBatch();
    switch (slot) {
    case LayerData: DrawDataLayer(&dc); break;
    case LayerGrid: DrawGridLayer(&dc); break;
    case LayerMesh: DrawMeshLayer(&dc); break;
    case LayerAxes: DrawAxes(&dc); break;
    case LayerLegend:
        if (m_pLegend) m_pLegend->Draw(&dc);
        break;
    case kRasterSlot:
        if (m_map.drawImage) DrawMapImage(&dc);
        break;
    case LayerContours:
    // Both contour slots use the same drawing code. The slot is passed on so that each bitmap gets
    // just its lines or just its bands.
    case LayerFilledContours: DrawContourLayerOnly(&dc, slot); break;
    default: break;
    }
    dc.KVEndBatch();
    dc.SelectObject(old);
    m_layerDirty[static_cast<std::size_t>(slot)] = FALSE;
    ++m_nRedraws;
    // These four layers may be stretched after a resize. The map rectangle they were drawn at is
    // kept as the source for that, with top and bottom swapped back into the usual order, the
    // smaller number first.
    if (slot == LayerGrid || slot == LayerContours || slot == LayerFilledContours || slot == LayerData)
        m_rcLayerSource = {m_rcDevice.left, m_rcDevice.bottom, m_rcDevice.right, m_rcDevice.top};
}

// The raster is placed by its own corners in world coordinates, so it follows zooming and moving
// like the data. No image or no document draws nothing.
void CKVGridView::DrawMapImage(CDC* dc)
{
    if (!m_pDoc || !m_pDoc->m_pMapImage) return;
    const int l = WorldToDeviceX(m_pDoc->m_fMapLeft), t = WorldToDeviceY(m_pDoc->m_fMapTop);
    const int r = WorldToDeviceX(m_pDoc->m_fMapRight), b = WorldToDeviceY(m_pDoc->m_fMapBottom);
    m_pDoc->m_pMapImage->Draw(dc, l, t, r - l, b - t);
}

// Puts the whole map together for one target. The order matters: first sizes and dirty marks, then
// the layout, then the layers from the bottom up, then what is drawn fresh each time. The screen
// paint uses it through OnPaint, and the client rectangle is passed in so that another context can
// have its own size.
void CKVGridView::PaintInto(CDC* target, const RECT& client)
{
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0) return;
    // The picture goes to the target in one copy when the buffer ends.
    CGridMemDC buffer(target, client);
    if (!m_initialised || !m_pDoc) return;
    // A client of another size than the last layout's (a first paint, a context of its own size) is laid out.
    if (client.left != m_rcLastClient.left || client.top != m_rcLastClient.top ||
        client.right != m_rcLastClient.right || client.bottom != m_rcLastClient.bottom) {
        // The layers that never stretch are drawn again at this size; without a resize before it (which lets
        // the others stretch) all of them are.
        for (int layer : {0, 2, 5, 6}) SetLayerDirty(layer);
        // Marked directly, since SetLayerDirty passes over 7 to 9 and takes a number beyond 11 as
        // a request for all layers.
        m_layerDirty[kRasterSlot] = TRUE;
        if (!m_bStretchLayers) SetLayerDirty(LayerAll);
    }
    // The base layer holds nothing but background, so it can be drawn before the new layout. The
    // layers with coordinates are drawn later by compose, when m_rcDevice is already the new one.
    if (m_bGeometryDirty) {
        // The base layer and the layout are rebuilt.
        redrawLayer(LayerGeometry, client);
        RecalcMapLayout(target, nullptr, &client);
        m_bGeometryDirty = FALSE;
    } else {
        // Without a new layout the pixels per millimetre are still taken from this target, because
        // symbol and marker sizes are given in millimetres.
        PixelsPerMillimetre(target->GetDeviceCaps(HORZSIZE), target->GetDeviceCaps(VERTSIZE),
                            target->GetDeviceCaps(HORZRES), target->GetDeviceCaps(VERTRES), &m_dScaleX, &m_dScaleY);
    }
    // The map rectangle in the usual order: m_rcDevice.bottom holds the upper edge and becomes the
    // top here.
    const RECT R{m_rcDevice.left, m_rcDevice.bottom, m_rcDevice.right, m_rcDevice.top};
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush white(RGB(255, 255, 255));
    CPen* oldPen = buffer.SelectObject(&black);
    CBrush* oldBrush = buffer.SelectObject(&white);
    if (m_pDoc->m_bShowLonLines || m_pDoc->m_bShowLatLines) {
        // An outer frame one millimetre away leaves a border when latitude or longitude lines are
        // shown. The cast cuts off the fraction, so 3.78 pixels per millimetre gives a gap of 3.
        const int gx = static_cast<int>(m_dScaleX), gy = static_cast<int>(m_dScaleY);
        buffer.Rectangle(R.left - gx, R.top - gy, R.right + gx, R.bottom + gy);
    }
    buffer.Rectangle(&R);
    const int rw = R.right - R.left, rh = R.bottom - R.top;
    CDC layerDC;
    layerDC.CreateCompatibleDC(target);
    const bool hasGrid = HasGrid();
    // Puts one cached layer into the buffer, drawing it first if it is dirty or has no bitmap. The
    // arguments say whether it may be scaled after a resize, whether it keeps clear of the frame
    // line, how its pixels are combined, and whether the whole client or just the map rectangle is
    // copied.
    const auto compose = [&](int slot, bool stretchable, bool inside, DWORD rop, bool wholeClient) {
        if (IsLayerDirty(slot) || !m_layers[static_cast<std::size_t>(slot)].IsValid()) redrawLayer(slot, client);
        CBitmap* old = layerDC.SelectObject(&m_layers[static_cast<std::size_t>(slot)]);
        const bool stretched = m_bStretchLayers && stretchable;
        // One pixel is left free on each side so that the frame drawn above survives. The base
        // layer needs this most, as it is copied with SRCCOPY and would wipe out the frame line.
        const int inset = inside && (slot == LayerGeometry || stretched) ? 1 : 0;
        if (wholeClient) {
            buffer.BitBlt(0, 0, w, h, &layerDC, 0, 0, rop);
        } else if (stretched) {
            // The old picture is scaled from the rectangle it was drawn at to the present one,
            // which saves a redraw for each step of a window resize. A map drawn 400 pixels wide
            // and now 600 is shown 1.5 times as wide until the layers are marked dirty.
            const RECT& s = m_rcLayerSource;
            buffer.StretchBlt(R.left + inset, R.top + inset, rw - 2 * inset, rh - 2 * inset, &layerDC, s.left, s.top,
                              s.right - s.left, s.bottom - s.top, rop);
        } else {
            buffer.BitBlt(R.left + inset, R.top + inset, rw - 2 * inset, rh - 2 * inset, &layerDC, R.left + inset,
                          R.top + inset, rop);
        }
        layerDC.SelectObject(old);
    };
    // The base layer is rebuilt at every relayout, so it always matches the map rectangle: it is copied, never
    // scaled from the rectangle the other layers were last drawn at (which can lie outside its bitmap).
    compose(LayerGeometry, false, true, SRCCOPY, false);
    // The layers of a grid show only while there is one (their switches go off where the grid goes, never here).
    if (m_show.grid && hasGrid) compose(LayerGrid, true, false, SRCAND, false);
    // The bands go under the lines.
    if (m_pContour->m_bFilled && hasGrid) compose(LayerFilledContours, true, false, SRCAND, false);
    if (m_show.contours && hasGrid) compose(LayerContours, true, false, SRCAND, false);
    if (m_mesh.lines) compose(LayerMesh, false, false, SRCAND, false);
    // The axes are copied over the whole client, because their labels stand outside the map
    // rectangle.
    if (m_axes.show) compose(LayerAxes, false, false, SRCAND, true);
    if (m_lines.show) compose(LayerData, true, true, SRCAND, false);
    if (m_map.drawImage && m_pDoc->m_pMapImage) compose(kRasterSlot, false, false, SRCAND, false);
    DrawCoordinateGrid(&buffer);
    DrawLayoutElements(&buffer, client);
    if (m_margins.drawTitles) DrawTitles(&buffer);
    if (m_pDoc->m_bReady) {
        // The current location goes straight into the buffer and into no layer, so moving it from
        // record to record costs no layer redraw. The document is asked anew at each paint.
        const int line = m_pDoc->UpdateCurrentLine(), record = m_pDoc->UpdateCurrentLocation();
        if (m_show.currentLocation) DrawCurrentLocation(line, record, &buffer);
        // While a distance is measured, small circles mark the point pressed and the point last
        // moved to. They are taken from the stored mouse positions, so they come back after a
        // repaint.
        if (m_nTool == ToolDistance) {
            buffer.SelectObject(&black);
            buffer.Ellipse(m_ptDown.x - 2, m_ptDown.y - 2, m_ptDown.x + 2, m_ptDown.y + 2);
            buffer.Ellipse(m_ptMove.x - 2, m_ptMove.y - 2, m_ptMove.x + 2, m_ptMove.y + 2);
        }
    }
    buffer.SelectObject(oldPen);
    buffer.SelectObject(oldBrush);
}

void CKVGridView::OnPaint()
{
    // OnSize leaves the layout elements in place while this flag is set, so a normal screen paint
    // clears it.
    m_bDrawingToDC = FALSE;
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    PaintInto(&dc, client);
}

// ------------------------------------------------------------------------------------------------ data layer

BOOL CKVGridView::IsInsidePrintArea(const POINT* p) const
{
    // The border itself does not count: a point must lie at least one pixel inside m_rcClient on
    // each side.
    return p->x >= m_rcClient.left + 1 && p->x <= m_rcClient.right - 1 && p->y >= m_rcClient.top + 1 &&
                   p->y <= m_rcClient.bottom - 1
               ? TRUE
               : FALSE;
}

// Draws each line that is not deleted as a path with its labels and symbols. Points that are
// deleted, without X or Y, or off the map are skipped without lifting the pen, so joined lines run
// straight from the last point shown to the next one.
void CKVGridView::DrawDataLayer(CDC* dc)
{
    CKVGridDoc* doc = m_pDoc;
    if (!doc) return;
    const LONG left = m_rcDevice.left, right = m_rcDevice.right, yBottom = m_rcDevice.top, yTop = m_rcDevice.bottom;
    std::size_t colourIndex = 0;
    // Runs from 0 to 3 when labels alternate and stays at 0 otherwise. For two lines with both
    // ends shown: the first line finds 0 and gets its start label, then goes to 1 and 2; the
    // second finds 2, has no start label, reaches 3, gets its end label and returns to 0.
    int counter = 0;
    for (int line = 0; line < doc->GetLineCount(); ++line) {
        if (doc->IsLineDeleted(line)) continue;
        COLORREF colour = m_lines.colour;
        if (m_lines.differentColours) {
            // Counted over the lines that are drawn, so a deleted line uses up no colour. After
            // the 41st colour the list starts again.
            if (colourIndex > 40) colourIndex = 0;
            colour = LineColours()[colourIndex++];
        }
        CPen pen(PS_SOLID, m_lines.thickness, colour);
        CPen* oldPen = dc->SelectObject(&pen);
        const int n = doc->GetLocationCount(line);
        const std::string name = doc->GetLineName(line);
        // The line's first and last records give the place and the direction of both labels, also
        // when the path itself starts or ends elsewhere because points were skipped.
        POINT first{0, 0}, last{0, 0};
        if (n > 0) {
            first = {WorldToDeviceX(doc->GetX(line, 0)), WorldToDeviceY(doc->GetY(line, 0))};
            last = {WorldToDeviceX(doc->GetX(line, n - 1)), WorldToDeviceY(doc->GetY(line, n - 1))};
        }
        bool penDown = false;
        for (int j = 0; j < n; ++j) {
            const bool isLast = j == n - 1;
            if (doc->IsLocationDeleted(line, j)) continue;
            const double x = doc->GetX(line, j), y = doc->GetY(line, j);
            // A missing X or Y has no place on the map.
            if (std::fabs(x - 1e30) < 1e-5 || std::fabs(y - 1e30) < 1e-5 || x >= kFloat1e20 || y >= kFloat1e20)
                continue;
            const POINT p{WorldToDeviceX(x), WorldToDeviceY(y)};
            // The upper edge yTop is the smaller number, hence the comparison with it as the lower
            // limit. Points exactly on the frame are still drawn.
            if (p.x < left || p.x > right || p.y < yTop || p.y > yBottom) continue;
            if (dc->IsPrinting() && !IsInsidePrintArea(&p)) continue;
            // The pen goes down at the line's first point shown and draws on to the next (when the points are
            // joined). The labels (labelPlace): 1 at the start of one line and the end of the next, in turn;
            // 2 at the start, 3 at the end, otherwise at both ends.
            const bool labels = m_lines.labels != FALSE, alternate = m_lines.labelPlace == 1;
            const bool starts = !penDown;
            if (starts) {
                dc->MoveTo(p);
                penDown = true;
            } else if (m_lines.joined) {
                dc->LineTo(p);
            }
            if (starts) {
                if (labels && m_lines.labelPlace != 3 && counter == 0)
                    DrawLineLabel(dc, first.x, first.y, last.x, last.y, name, TRUE, colour);
                if (alternate) ++counter;
            }
            if (isLast) {
                if (labels && m_lines.labelPlace != 2 && (!alternate || counter == 3))
                    DrawLineLabel(dc, first.x, first.y, last.x, last.y, name, FALSE, colour);
                if (alternate && ++counter == 4) counter = 0;
            }
            if (m_lines.symbols) {
                // A missing value still has a place on the map, so it gets a grey outlined circle
                // (shape 1) in place of the chosen symbol. NaN is tested apart because it compares
                // false with kFloat1e20.
                const double v = doc->GetValue(line, j);
                if (v >= kFloat1e20 || std::isnan(v))
                    DrawSymbol(dc, p.x, p.y, 1, 0x646464, FALSE, m_lines.symbolSize);
                else
                    DrawSymbol(dc, p.x, p.y, m_lines.symbolShape, ValueToColour(v), FALSE, m_lines.symbolSize);
            }
            dc->SetBkColor(RGB(255, 255, 255));
        }
        dc->SelectObject(oldPen);
    }
}

// Draws one symbol centred on x, y with its size in millimetres. Shapes 1 to 3, 7 and 8 are lines,
// 4 to 6 are filled, and any other number sets a single pixel. The outline settings change the
// pen, so they have no effect on that single pixel.
void CKVGridView::DrawSymbol(CDC* dc, int x, int y, int shape, COLORREF colour, BOOL outlined, int sizeMm)
{
    CBrush brush(colour);
    CPen pen(PS_SOLID, outlined ? 2 : 1, outlined ? m_lines.symbolOutline : colour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    // Half the size in pixels, cut to a whole number on each axis: 3 mm at 3.78 pixels per
    // millimetre is 5.67 and becomes 5, so the symbol reaches from x - 5 to x + 5. The two axes
    // are kept apart for devices whose pixels are not square.
    const int hx = static_cast<int>(sizeMm * m_dScaleX * 0.5), hy = static_cast<int>(sizeMm * m_dScaleY * 0.5);
    const int l = x - hx, t = y - hy, r = x + hx, b = y + hy;
    const int cx = (r - l) / 2 + l, cy = (b - t) / 2 + t;
    switch (shape) {
    case 1: drawEllipse(dc, l, t, r, b, outlined ? m_lines.symbolOutline : colour, false); break;
    case 2:
        dc->MoveTo(l, t);
        dc->LineTo(r, t);
        dc->LineTo(r, b);
        dc->LineTo(l, b);
        dc->LineTo(l, t);
        // The current position goes back to the centre. DrawDataLayer continues its path with
        // LineTo after each symbol, and would otherwise start from the symbol's corner. The other
        // shapes drawn with MoveTo and LineTo do the same.
        dc->MoveTo(x, y);
        break;
    case 3:
        dc->MoveTo(cx, t);
        dc->LineTo(r, cy);
        dc->LineTo(cx, b);
        dc->LineTo(l, cy);
        dc->LineTo(cx, t);
        dc->MoveTo(x, y);
        break;
    case 4:
        // The fill goes first and the outline over it; the other way round the outline would be
        // covered.
        drawEllipse(dc, l, t, r, b, colour, true);
        if (outlined) drawEllipse(dc, l, t, r, b, m_lines.symbolOutline, false);
        break;
    case 5:
        if (r > l && b > t) dc->FillSolidRect(l, t, r - l, b - t, colour);
        if (outlined) {
            CBrush* hollow = dc->SelectObject(static_cast<CBrush*>(nullptr));
            dc->Rectangle(l, t, r, b);
            dc->SelectObject(hollow);
        }
        break;
    case 6: {
        const POINT diamond[4] = {{cx, t}, {r, cy}, {cx, b}, {l, cy}};
        dc->Polygon(diamond, 4);
        break;
    }
    case 7:
        dc->MoveTo(cx, t);
        dc->LineTo(cx, b);
        dc->MoveTo(l, cy);
        dc->LineTo(r, cy);
        dc->MoveTo(x, y);
        break;
    case 8:
        dc->MoveTo(l, t);
        dc->LineTo(r, b);
        dc->MoveTo(r, t);
        dc->LineTo(l, b);
        dc->MoveTo(x, y);
        break;
    default: dc->SetPixel(cx, cy, colour); break;
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CKVGridView::DrawLineLabel(CDC* dc, int x0, int y0, int x1, int y1, const std::string& name, BOOL atStart,
                                COLORREF lineColour)
{
    const int dx = x1 - x0;
    // The slope of the line between its two ends. Below 10 pixels of horizontal distance the line
    // counts as vertical, which also avoids a division by zero.
    const double angle = std::abs(dx) >= 10 ? std::atan(double(y1 - y0) / dx) : -1.5708;
    // The arrow follows the direction of recording: to the right, or upwards for a near vertical
    // line, counts as forward. The same choice sets the text alignment, so that the label stands
    // outside the line's end and not over the path.
    const bool forward = dx > 10 || (std::abs(dx) < 10 && y1 <= y0);
    const std::string text = name + (forward ? " ->" : " <-");
    LOGFONT lf = m_lines.labelFont;
    lf = FontForContext(dc, lf);
    lf.lfEscapement = 10 * static_cast<int>(angle * -57.29577950560105);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    // With a colour for each line the label takes it, so that name and path can be matched by eye.
    dc->SetTextColor(m_lines.differentColours ? lineColour : m_lines.labelColour);
    dc->SetBkMode(TRANSPARENT);
    // The position is kept and set again after the text, because the path is still being drawn and
    // its next LineTo starts from there.
    const CPoint at = dc->GetCurrentPosition();
    if (atStart) {
        dc->SetTextAlign(forward ? TA_RIGHT : TA_LEFT);
        dc->TextOut(x0, y0, text);
    } else {
        dc->SetTextAlign(forward ? TA_LEFT : TA_RIGHT);
        dc->TextOut(x1, y1, text);
    }
    dc->MoveTo(at);
    dc->SelectObject(oldFont);
}

// Marks one location with a red cross over the whole map, a square around the point and an
// enlarged symbol. Indices out of range and locations without X or Y draw nothing and leave the
// stored mark unchanged.
void CKVGridView::DrawCurrentLocation(int line, int location, CDC* dc)
{
    CKVGridDoc* doc = m_pDoc;
    if (!doc || line < 0 || location < 0 || line >= doc->GetLineCount() || location >= doc->GetLocationCount(line))
        return;
    const double wx = doc->GetX(line, location), wy = doc->GetY(line, location);
    // A location without X or Y has no mark.
    if (std::fabs(wx - 1e30) < 1e-4 || std::fabs(wy - 1e30) < 1e-4 || wx >= kFloat1e20 || wy >= kFloat1e20) return;
    const int x = WorldToDeviceX(wx), y = WorldToDeviceY(wy);
    // The place and half size of the mark are remembered here. OnRefreshCurLoc needs them to
    // invalidate the old mark when the location moves.
    m_ptMark = {x, y};
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc->SelectObject(&red);
    dc->MoveTo(m_rcDevice.left, y);
    dc->LineTo(m_rcDevice.right, y);
    dc->MoveTo(x, m_rcDevice.top);
    dc->LineTo(x, m_rcDevice.bottom);
    const int half = static_cast<int>((m_lines.symbolSize + 4) * m_dScaleX * 0.5);
    m_nMarkerHalf = half;
    dc->Rectangle(x - half, y - half, x + half, y + half);
    dc->SelectObject(oldPen);
    const double v = doc->GetValue(line, location);
    if (v < kFloat1e29)
        DrawSymbol(dc, x, y, m_lines.symbolShape, ValueToColour(v), FALSE, m_lines.symbolSize + 2);
    else
        DrawSymbol(dc, x, y, 1, 0x646464, FALSE, m_lines.symbolSize + 2);
}

// ------------------------------------------------------------------------------------------------ grid layers

void CKVGridView::FillPolygon(CDC* dc, int count, const POINT* points, COLORREF colour)
{
    // Brush and pen have the same colour, so the outline belongs to the filled area and
    // neighbouring cells overlap by their edges with no gap between them. Which cell ends up on a
    // shared edge depends on the drawing order.
    CBrush brush(colour);
    CPen pen(PS_SOLID, 1, colour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->Polygon(points, count);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// Draws the interpolated values in one of three ways: symbols at the nodes (mode 0), cells between
// four nodes coloured by a joint value (mode 1), or in the other modes a cell centred on each
// node.
void CKVGridView::DrawGridLayer(CDC* dc)
{
    CKVGridDoc* doc = m_pDoc;
    if (!doc || !doc->m_pGridding || !doc->m_pNodeX || !doc->m_pNodeY || !doc->m_pNodeZ) return;
    const long nU = doc->m_pGridding->GetNU(), nV = doc->m_pGridding->GetNV();
    // The node count from the gridding must not exceed what the document holds, as the loops below
    // read the arrays up to nU * nV without further tests.
    if (nU < 1 || nV < 1 || nU * nV > doc->GetNodeCount()) return;
    const double* X = doc->m_pNodeX;
    const double* Y = doc->m_pNodeY;
    const double* Z = doc->m_pNodeZ;
    const auto P = [&](long k) {
        return POINT{WorldToDeviceX(X[k]), WorldToDeviceY(Y[k])};
    };
    if (m_mesh.drawMode == 1) {
        if (nU < 2 || nV < 2) return;
        // The direct way writes pixels and is tried first. It returns false before it has changed
        // anything, so the polygon loop below can then start from a clean layer.
        if (m_bDirectCells && drawCellsDirect(dc, nU, nV)) return;
        for (long j = 0; j + 1 < nV; ++j)
            for (long i = 0; i + 1 < nU; ++i) {
                // The nodes are stored row by row, nU to a row. With nU = 4, the cell at i = 2, j
                // = 1 has the corners a = 6, b = 7, c = 11 and d = 10, which go round the cell in
                // order, as a polygon needs.
                const long a = j * nU + i, b = a + 1, c = a + nU + 1, d = a + nU;
                const double v = CellValue(Z[a], Z[b], Z[c], Z[d]);
                // Written with a negation so that NaN is left out together with the values from
                // kFloat1e20 upwards.
                if (!(v < kFloat1e20)) continue;
                const POINT cell[4] = {P(a), P(b), P(c), P(d)};
                FillPolygon(dc, 4, cell, ValueToColour(v));
            }
        return;
    }
    if (m_mesh.drawMode == 2 && (nU < 2 || nV < 2)) return;
    // The two diagonals of the first cell serve as the shape of all node cells, which holds for a
    // grid with equal steps. If P(0) is at (0, 100) and its neighbours lie 10 pixels away, to the
    // right and above, the halves are 5 and each node gets a square of 10 by 10 pixels around it.
    double d1x = 0, d1y = 0, d2x = 0, d2y = 0;
    if (nU >= 2 && nV >= 2) {
        const POINT p0 = P(0), p1 = P(1), pu = P(nU), pu1 = P(nU + 1);
        d1x = double(p0.x) - pu1.x;
        d1y = double(p0.y) - pu1.y;
        d2x = double(p1.x) - pu.x;
        d2y = double(pu.y) - p1.y;
    }
    const int h1x = static_cast<int>(d1x / 2), h1y = static_cast<int>(d1y / 2);
    const int h2x = static_cast<int>(d2x / 2), h2y = static_cast<int>(d2y / 2);
    // Dense grids put many nodes on the same few pixels. A node within one pixel of the reference
    // in both directions is passed over; the reference is the first node and after that the last
    // one drawn.
    POINT reference{0, 0};
    bool haveReference = false;
    for (long k = 0; k < nU * nV; ++k) {
        const POINT p = P(k);
        if (!haveReference) {
            reference = p;
            haveReference = reference.x != 0 || reference.y != 0;
        } else if (std::abs(reference.x - p.x) <= 1 && std::abs(reference.y - p.y) <= 1) {
            continue;
        }
        if (!(Z[k] < kFloat1e20)) continue;
        if (m_mesh.drawMode == 0) {
            DrawSymbol(dc, p.x, p.y, m_mesh.symbolShape, ValueToColour(Z[k]), FALSE, m_mesh.symbolSize);
        } else {
            const POINT cell[4] = {{p.x + h1x, p.y + h1y},
                                   {p.x - h2x, p.y + h2y},
                                   {p.x - h1x, p.y - h1y},
                                   {p.x + h2x, p.y - h2y}};
            FillPolygon(dc, 4, cell, ValueToColour(Z[k]));
        }
        // Set just after a node was drawn. A node without a value does not become the reference,
        // so it cannot hide a neighbour that has one.
        reference = p;
        haveReference = true;
    }
}

namespace {

// The pixels FillPolygon sets for a quadrilateral of small integer corners, as offsets from its corners'
// lowest x and y. Integer polygons are drawn the same wherever they are put, so one drawing per shape is kept.
class CellMasks {
public:
    // Gives the pixels of a cell as offsets from its lowest x and y, drawing the shape once
    // through FillPolygon and finding it again by its key afterwards. The reference stays valid
    // while the object lives, since an unordered_map does not move its elements when it grows.
    const std::vector<std::pair<int, int>>& Mask(const POINT (&q)[4], int minX, int minY)
    {
        // Each corner takes 16 bits, 8 for x and 8 for y, so four corners fill the 64 bits.
        // Corners (0,0), (3,0), (3,2) and (0,2) give 0x0000030003020002. The key is unique just
        // for offsets of 0 to 255, which is why the caller limits the cell size.
        std::uint64_t key = 0;
        for (const POINT& p : q) key = (key << 16) | (std::uint64_t(p.x - minX) << 8) | std::uint64_t(p.y - minY);
        // Neighbouring cells mostly have the same shape.
        if (m_last && key == m_lastKey) return *m_last;
        m_lastKey = key;
        auto it = m_masks.find(key);
        if (it != m_masks.end()) return *(m_last = &it->second);
        // Drawn black on white with a border of 2, the way the polygon path draws it.
        const int size = CKVGridView::kDirectCellSpan + 5;
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, size, size);
        CBitmap* old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, size, size, RGB(255, 255, 255));
        POINT moved[4];
        // The shape is moved to start at (2, 2) and the 2 is taken off again when the pixels are
        // read, so a mask may hold offsets down to -2.
        for (int k = 0; k < 4; ++k) moved[k] = {q[k].x - minX + 2, q[k].y - minY + 2};
        CKVGridView::FillPolygon(&dc, 4, moved, RGB(0, 0, 0));
        dc.SelectObject(old);
        std::vector<DWORD> px(static_cast<std::size_t>(size * size));
        bitmap.GetBitmapBits(static_cast<DWORD>(px.size() * sizeof(DWORD)), px.data());
        std::vector<std::pair<int, int>> mask;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((px[static_cast<std::size_t>(y * size + x)] & 0xFFFFFF) != 0xFFFFFF)
                    mask.emplace_back(x - 2, y - 2);
        return *(m_last = &m_masks.emplace(key, std::move(mask)).first->second);
    }

private:
    std::unordered_map<std::uint64_t, std::vector<std::pair<int, int>>> m_masks;
    const std::vector<std::pair<int, int>>* m_last = nullptr;
    std::uint64_t m_lastKey = 0;
};

}  // namespace

// Draws the cells of mode 1 by writing their pixels into the layer's bitmap, which avoids a
// polygon call for each cell. It returns false if the target or the cell sizes do not suit, and
// its tests come before the first change to the bitmap.
bool CKVGridView::drawCellsDirect(CDC* dc, long nU, long nV)
{
    CBitmap* bitmap = dc->GetCurrentBitmap();
    // The pixels are addressed as bitmap rows and columns, so this works just where device
    // coordinates and bitmap coordinates are the same: no printing, plain pixel mapping and no
    // moved origin.
    if (!bitmap || dc->IsPrinting() || dc->GetMapMode() != MM_TEXT || dc->GetWindowOrg().x || dc->GetWindowOrg().y ||
        dc->GetViewportOrg().x || dc->GetViewportOrg().y)
        return false;
    const CSize size = bitmap->GetSize();
    if (size.cx <= 0 || size.cy <= 0) return false;
    const long n = nU * nV;
    // The nodes are converted once and kept, since each inner node belongs to four cells.
    std::vector<POINT> P(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k)
        P[static_cast<std::size_t>(k)] = {WorldToDeviceX(m_pDoc->m_pNodeX[k]), WorldToDeviceY(m_pDoc->m_pNodeY[k])};
    // Every cell small, or the polygon path for all: the cells overlap on their outlines, and their order counts.
    for (long j = 0; j + 1 < nV; ++j)
        for (long i = 0; i + 1 < nU; ++i) {
            const long a = j * nU + i;
            const POINT& A = P[static_cast<std::size_t>(a)];
            for (long c : {a + 1, a + nU + 1, a + nU}) {
                const POINT& C = P[static_cast<std::size_t>(c)];
                // Distances are taken from the cell's first corner. One large cell is enough to
                // give up the direct way for the whole grid.
                if (std::abs(C.x - A.x) > kDirectCellSpan || std::abs(C.y - A.y) > kDirectCellSpan) return false;
            }
        }
    // The batch that redrawLayer began is ended before the bitmap is read and written directly.
    // redrawLayer calls KVEndBatch once more after this method returns.
    dc->KVEndBatch();
    std::vector<DWORD> px(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
    bitmap->GetBitmapBits(static_cast<DWORD>(px.size() * sizeof(DWORD)), px.data());
    CellMasks masks;
    const double* Z = m_pDoc->m_pNodeZ;
    for (long j = 0; j + 1 < nV; ++j)
        for (long i = 0; i + 1 < nU; ++i) {
            const long a = j * nU + i, b = a + 1, c = a + nU + 1, d = a + nU;
            const double v = CellValue(Z[a], Z[b], Z[c], Z[d]);
            if (!(v < kFloat1e20)) continue;
            const POINT q[4] = {P[static_cast<std::size_t>(a)], P[static_cast<std::size_t>(b)],
                                P[static_cast<std::size_t>(c)], P[static_cast<std::size_t>(d)]};
            const int minX = std::min({q[0].x, q[1].x, q[2].x, q[3].x});
            const int minY = std::min({q[0].y, q[1].y, q[2].y, q[3].y});
            const int maxX = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
            const int maxY = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
            // The 2 is the border that CellMasks allows around a shape. Cells wholly outside the
            // bitmap are left out here before a colour or mask is looked up; those partly outside
            // are cut pixel by pixel below.
            if (maxX + 2 < 0 || maxY + 2 < 0 || minX - 2 >= size.cx || minY - 2 >= size.cy) continue;
            const COLORREF colour = ValueToColour(v);
            // A COLORREF has red in its lowest byte, the bitmap has blue there, so the two are
            // exchanged. RGB(255, 128, 0) is 0x0080FF as a COLORREF and becomes 0xFF8000. ORing
            // the COLORREF in as it is would swap red and blue on the map.
            const DWORD pixel = (DWORD(GetRValue(colour)) << 16) | (DWORD(GetGValue(colour)) << 8) | GetBValue(colour);
            for (const auto& [dx, dy] : masks.Mask(q, minX, minY)) {
                const int x = minX + dx, y = minY + dy;
                if (x >= 0 && y >= 0 && x < size.cx && y < size.cy)
                    px[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx) + static_cast<std::size_t>(x)] =
                        pixel;
            }
        }
    bitmap->SetBitmapBits(static_cast<DWORD>(px.size() * sizeof(DWORD)), px.data());
    ++m_nDirectCellLayers;
    return true;
}

// Draws grid rows and columns as straight lines from their first to their last node. With nU = 4
// and nV = 3, row 1 goes from node 4 to node 7 and column 2 from node 2 to node 10. The nodes
// between are not visited, and the node values play no part.
void CKVGridView::DrawMeshLayer(CDC* dc)
{
    CKVGridDoc* doc = m_pDoc;
    if (!doc || !doc->m_pGridding || !doc->m_pNodeX || !doc->m_pNodeY) return;
    const long nU = doc->m_pGridding->GetNU(), nV = doc->m_pGridding->GetNV();
    if (nU < 1 || nV < 1 || nU * nV > doc->GetNodeCount()) return;
    CPen pen(PS_SOLID, m_mesh.lineThickness, m_mesh.lineColour);
    CPen* oldPen = dc->SelectObject(&pen);
    const auto P = [&](long k) {
        return POINT{WorldToDeviceX(doc->m_pNodeX[k]), WorldToDeviceY(doc->m_pNodeY[k])};
    };
    // Steps below 1 would never end: they count as 1.
    const long s = std::max(m_mesh.skipY, 1), c = std::max(m_mesh.skipX, 1);
    for (long j = 0; j <= nV - 1; j += s) {
        dc->MoveTo(P(j * nU));
        dc->LineTo(P(j * nU + nU - 1));
    }
    for (long i = 0; i <= nU - 1; i += c) {
        dc->MoveTo(P(i));
        dc->LineTo(P(i + (nV - 1) * nU));
    }
    dc->SelectObject(oldPen);
}

// ------------------------------------------------------------------------------------------------ status

void CKVGridView::DigitsForRange(double range, int* digits, BOOL* exponent)
{
    kvgrid::DigitsForRange(range, digits, exponent);
}

// Writes line, record, coordinates and value to panes 1 to 4. An index of -1 or one out of range
// leaves the panes as they were. Indices count from 0 inside and from 1 on the bar.
void CKVGridView::UpdateStatusLocation(int line, int record)
{
    if (line == -1 || record == -1 || !m_pDoc) return;
    CStatusBar* bar = statusBar();
    if (!bar || !bar->GetSafeHwnd()) return;
    if (line < 0 || line >= m_pDoc->GetLineCount() || record < 0 || record >= m_pDoc->GetLocationCount(line)) return;
    char text[128];
    std::snprintf(text, sizeof text, "Line:%d   Rec:%d", line + 1, record + 1);
    setPane(bar, 1, text);
    std::snprintf(text, sizeof text, "X:%.2f", m_pDoc->GetX(line, record));
    setPane(bar, 2, text);
    std::snprintf(text, sizeof text, "Y:%.2f", m_pDoc->GetY(line, record));
    setPane(bar, 3, text);
    m_pDoc->GetDataDecimals(m_value.digits);
    std::string v = FormatLabelValue(m_pDoc->GetValue(line, record), m_value.exponent,
                                     std::clamp(m_value.digits, 0, 20));
    // Takes the padding off both ends. If the text were all blanks, the first call would remove
    // everything and the second would find an empty string, where npos + 1 is 0 and erasing from 0
    // is allowed.
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    setPane(bar, 4, "Data:" + v);
}

void CKVGridView::ShowStatus()
{
    if (m_initialised && m_pDoc && m_pDoc->m_bReady)
        UpdateStatusLocation(m_pDoc->UpdateCurrentLine(), m_pDoc->UpdateCurrentLocation());
}

// Uses the same pane as the data value, so the distance stays until the next location is shown.
void CKVGridView::ShowDistance(double d)
{
    char text[64];
    std::snprintf(text, sizeof text, "Dist:%.3f ", d);
    setPane(statusBar(), 4, text);
}

// ------------------------------------------------------------------------------------------------ messages

void CKVGridView::repaint()
{
    // For changes of a switch. The cached layers stay valid, because PaintInto decides at each
    // paint which of them to show. They are marked just when the last picture was stretched, which
    // makes the next one sharp again.
    if (m_bStretchLayers) SetLayerDirty(LayerAll);
    m_bStretchLayers = FALSE;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// For changes of what the layers contain, such as the map window, the palette or the grid. With
// full set all layers are drawn again and the layout is made anew.
void CKVGridView::afterWindowChange(BOOL full)
{
    if (full) SetLayerDirty(LayerAll);
    m_bStretchLayers = FALSE;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

LRESULT CKVGridView::OnText(WPARAM, LPARAM lParam)
{
    int position = 0;
    // Text messages carry either the progress of an interpolation or the news that the colour
    // scale was applied. The decoder sets position for the progress kind, and m_nProgress keeps it
    // for showProgress.
    switch (DecodeGridText(reinterpret_cast<const char*>(lParam), &position)) {
    case GridText::Ignored: return 0;
    case GridText::ColorScaleApply:
        // OnColourScale hands this same vector to its dialog, so the colours are already changed
        // when the message comes. The two end colours are copies and have to be taken again here.
        if (m_palette.colours.size() >= 46) {
            m_palette.first = m_palette.colours[0];
            m_palette.last = m_palette.colours[45];
        }
        afterWindowChange(TRUE);
        return 0;
    case GridText::Progress:
        m_nProgress = position;
        showProgress("Interpolating...");
        return 0;
    case GridText::Start:
    case GridText::Other: showProgress("Interpolating..."); return 0;
    }
    return 0;
}

LRESULT CKVGridView::OnBlankingProgress(WPARAM, LPARAM lParam)
{
    // The number comes as text. Without a text the last position stays, and just the message is
    // shown.
    if (lParam) m_nProgress = std::atoi(reinterpret_cast<const char*>(lParam));
    showProgress("Analyzing data...");
    return 0;
}

void CKVGridView::showProgress(const char* message)
{
    // While OnInterpolate runs there is a progress object and the message and position go there.
    // At other times just the message goes to pane 0. The text is set again only when it differs
    // from the last one, as these calls come often.
    if (!m_pProgress) {
        if (CStatusBar* bar = statusBar()) setPane(bar, 0, message);
        return;
    }
    if (m_strProgressText != message) {
        m_strProgressText = message;
        m_pProgress->SetText(message);
    }
    m_pProgress->SetPos(m_nProgress);
}

LRESULT CKVGridView::OnModelessClose(WPARAM, LPARAM)
{
    // A pinned Tools dialog stays open when the modeless windows are told to close.
    if (m_pToolsDlg && !m_pToolsDlg->m_bPinned) m_pToolsDlg->Close();
    return 0;
}

LRESULT CKVGridView::OnSessionEnd(WPARAM, LPARAM)
{
    // The placement is saved before the document is closed, while the frame is still there to be
    // asked for it.
    if (CViewHost* host = KVGetViewHost())
        if (CFrameWnd* frame = GetParentFrame()) host->SavePlacement(KVViewKind::Grid, *frame);
    if (CKVGridDoc* doc = GetGridDocument()) doc->CloseDocument();
    return 0;
}

LRESULT CKVGridView::OnShowCurrentColumn(WPARAM, LPARAM)
{
    if (!m_pDoc) return 0;
    // The grid, the contour lines and the bands were made from the former channel, so they are
    // switched off before the document loads the new one. The lines are then drawn again with the
    // new values.
    m_show.grid = FALSE;
    ShowContourLines(FALSE);
    m_pContour->m_bFilled = FALSE;
    m_pDoc->ResetChannelData();
    m_pDoc->GetDataDecimals(m_value.digits);
    applyTool(ToolEvent::EndAll);
    ShowStatus();
    afterWindowChange(TRUE);
    return 0;
}

LRESULT CKVGridView::OnRefreshChannelData(WPARAM wParam, LPARAM lParam)
{
    if (!m_pDoc) return 0;
    // A running tool is ended before the data under it changes. The message parameters are decoded
    // into a channel code and a recompute flag, and just the data layer is marked.
    applyTool(ToolEvent::EndAll);
    int code = -1;
    BOOL recompute = FALSE;
    DecodeRefreshChannel(wParam, lParam, &code, &recompute);
    m_pDoc->ReloadChannelData(code, recompute);
    m_pDoc->GetDataDecimals(m_value.digits);
    ShowStatus();
    m_bStretchLayers = FALSE;
    SetLayerDirty(LayerData);
    if (GetSafeHwnd()) Invalidate(FALSE);
    return 0;
}

LRESULT CKVGridView::OnRefreshCurLoc(WPARAM, LPARAM)
{
    CKVGridDoc* doc = m_pDoc;
    if (!doc) return 0;
    const int line = doc->UpdateCurrentLine(), record = doc->UpdateCurrentLocation();
    if (line < 0 || record < 0 || line >= doc->GetLineCount() || record >= doc->GetLocationCount(line)) return 0;
    const double x = doc->GetX(line, record), y = doc->GetY(line, record);
    // The comparison is negated so that NaN is turned away along with the missing value 1e30.
    if (!(std::fabs(x - 1e30) >= 0.0001 && std::fabs(y - 1e30) >= 0.0001)) return 0;
    POINT p{WorldToDeviceX(x), WorldToDeviceY(y)};
    // A location outside the client area moves the map window so that it lies in the middle, with
    // the width and height unchanged. With an X axis from 0 to 100 and a location at 130, hw is 50
    // and the new range is 80 to 180.
    if (p.x < 0 || p.y < 0 || p.x < m_rcClient.left || p.x > m_rcClient.right || p.y < m_rcClient.top ||
        p.y > m_rcClient.bottom) {
        const double wx = DeviceToWorldX(p.x), wy = DeviceToWorldY(p.y);
        const double hw = 0.5 * (doc->m_dAxisX1 - doc->m_dAxisX0), hh = 0.5 * (doc->m_dAxisY1 - doc->m_dAxisY0);
        SetMapWindow(wx - hw, wx + hw, wy - hh, wy + hh);
        afterWindowChange(TRUE);
        p = {WorldToDeviceX(x), WorldToDeviceY(y)};
    }
    // The old mark goes and the new one comes: the bands across the map through each of them.
    if (GetSafeHwnd())
        for (const POINT& at : {m_ptMark, p}) {
            const int h = std::max(m_nMarkerHalf, 1);
            const RECT across{m_rcDevice.left, at.y - h, m_rcDevice.right, at.y + h};
            // m_rcDevice.bottom is the upper edge of the map, so it goes into the top of the
            // rectangle. Both bands are as wide as the square of the mark, and at least 2 pixels.
            const RECT down{at.x - h, m_rcDevice.bottom, at.x + h, m_rcDevice.top};
            InvalidateRect(&across, FALSE);
            InvalidateRect(&down, FALSE);
        }
    UpdateStatusLocation(line, record);
    return 0;
}

void CKVGridView::OnSize(UINT type, int cx, int cy)
{
    CScrollView::OnSize(type, cx, cy);
    m_cxClient = cx;
    m_cyClient = cy;
    const int oldWidth = m_rcLastClient.right - m_rcLastClient.left;
    const int oldHeight = m_rcLastClient.bottom - m_rcLastClient.top;
    // The old layers are scaled on the next paint instead of drawn again. Whatever changes the map
    // later clears the flag through repaint or afterWindowChange.
    m_bStretchLayers = TRUE;
    // The shown layout elements keep their relative places. A size of 0 on either side (no layout yet, a
    // minimised window) has no proportion to keep: the element stays where it is.
    if (!m_bDrawingToDC) {
        auto scaled = [](int v, int now, int before) {
            if (now <= 0 || before <= 0) return v;
            // The product is made in 64 bits and then limited to the int range. An element at 300
            // in a client 600 wide goes to 400 when the client becomes 800 wide.
            const long long s = static_cast<long long>(v) * now / before;
            return static_cast<int>(std::clamp<long long>(s, INT_MIN, INT_MAX));
        };
        if (m_legend.show) {
            m_pLegend->SetPosition(scaled(m_pLegend->m_x, cx, oldWidth), scaled(m_pLegend->m_y, cy, oldHeight));
            // Its size follows the window too: a legend sized for a larger window would be cut at the bottom.
            if (cx > 0 && cy > 0 && oldWidth > 0 && oldHeight > 0 && (cx != oldWidth || cy != oldHeight))
                m_pLegend->m_bReset = TRUE;
        }
        auto keepPlace = [&](int& x, int& y) {
            x = scaled(x, cx, oldWidth);
            y = scaled(y, cy, oldHeight);
        };
        if (m_legend.drawScale) keepPlace(m_pScaleBar->m_x, m_pScaleBar->m_y);
        if (m_legend.drawText) keepPlace(m_pText->m_x, m_pText->m_y);
        if (m_legend.drawNorthArrow) keepPlace(m_pNorthArrow->m_x, m_pNorthArrow->m_y);
    }
    // The layers that cannot be stretched are drawn again at the new size, and the geometry mark
    // brings a new layout with them.
    for (int layer : {0, 2, 5, 6}) SetLayerDirty(layer);
    // The raster map does not stretch either: drawn again at the new size, not copied from the old one.
    m_layerDirty[kRasterSlot] = TRUE;
    m_bGeometryDirty = TRUE;
}

// ------------------------------------------------------------------------------------------------ tools

void CKVGridView::setButtonImage(UINT bitmap)
{
    if (bitmap == m_nButtonImage) return;
    // The image number is remembered only if the host really replaced it, so a call that failed is
    // tried again at the next change of tool.
    if (CViewHost* host = KVGetViewHost(); host && host->ReplaceGridButtonImage(bitmap, 1, 0)) m_nButtonImage = bitmap;
}

// Sends an event through ReduceTool and takes over tool, zoom flags, button image and cursor
// together, which keeps these four in step. Handlers that want another tool should come through
// here and not set m_nTool alone.
void CKVGridView::applyTool(ToolEvent event)
{
    const ToolState next = ReduceTool(ToolState{m_nTool, m_bZoomIn, m_bZoomOut}, event);
    m_nTool = next.tool;
    m_bZoomIn = next.zoomIn;
    m_bZoomOut = next.zoomOut;
    setButtonImage(ToolButtonImage(m_nTool));
    if (m_nTool == ToolPointing) {
        m_hCursor = LoadCursor(nullptr, IDC_ARROW);
        // The cursor is changed just while this view has the focus, so a tool change does not
        // alter it over another window.
        if (CWnd::GetFocus() == this) ::SetCursor(m_hCursor);
    } else {
        SetToolCursor();
    }
}

void CKVGridView::ResetTool()
{
    applyTool(ToolEvent::Pointing);
}

void CKVGridView::SetToolCursor()
{
    // Without the focus neither m_hCursor nor the cursor on the screen changes. Tools without a
    // cursor of their own get the arrow.
    if (CWnd::GetFocus() != this) return;
    int id = IDC_ARROW;
    switch (m_nTool) {
    case ToolZoomBox: id = IDC_GRID_ZOOM_BOX; break;
    case ToolMove: id = IDC_GRID_MOVE; break;
    case ToolDistance: id = IDC_GRID_DISTANCE; break;
    case ToolZoomIn: id = IDC_GRID_ZOOM_IN; break;
    case ToolZoomOut: id = IDC_GRID_ZOOM_OUT; break;
    default: break;
    }
    m_hCursor = LoadCursor(nullptr, id);
    ::SetCursor(m_hCursor);
}

BOOL CKVGridView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT)
{
    // An element of the layout under the mouse chooses its cursor first, then the tool does. The
    // answer is always TRUE, which keeps the default handling from setting the cursor again.
    if (wnd == this && elementCursor(hitTest)) return TRUE;
    SetToolCursor();
    return TRUE;
}

void CKVGridView::RefreshAxisDigits()
{
    if (!m_pDoc) return;
    // Steps of 1 or more need no decimals, so a step of 50 gives 0 digits and no exponent. Smaller
    // ones, such as 0.25, get their digits from the range rule.
    if (m_pDoc->m_dXTickStep < 1.0)
        DigitsForRange(m_pDoc->m_dXTickStep, &m_axes.xDigits, &m_axes.xExponent);
    else
        m_axes.xDigits = 0, m_axes.xExponent = FALSE;
    if (m_pDoc->m_dYTickStep < 1.0)
        DigitsForRange(m_pDoc->m_dYTickStep, &m_axes.yDigits, &m_axes.yExponent);
    else
        m_axes.yDigits = 0, m_axes.yExponent = FALSE;
    // An open Axes page shows the new frame, steps and decimals.
    if (m_pToolsDlg && m_pToolsDlg->m_pageAxes.GetSafeHwnd()) m_pToolsDlg->m_pageAxes.RefreshFromView();
}

// Sets a new visible window and then what depends on it, in this order: the axis frame comes from
// the ranges, and the label digits and the scale intervals are read from the tick steps after
// that. Callers mark the layers themselves.
void CKVGridView::SetMapWindow(double x0, double x1, double y0, double y1)
{
    if (!m_pDoc) return;
    m_pDoc->SetXRange(x0, x1);
    m_pDoc->SetYRange(y0, y1);
    m_pDoc->ComputeAxisFrame();
    RefreshAxisDigits();
    m_pDoc->SetScaleIntervals(
        m_pDoc->ScaleForTicks(static_cast<float>(m_pDoc->m_dXTickStep), static_cast<float>(m_pDoc->m_dYTickStep)));
}

// Starts from the document's X and Y ranges, not from the drawn axis frame, lets ZoomWindow change
// them around the clicked point, and has the whole map drawn again.
void CKVGridView::ZoomAt(int x, int y, bool in)
{
    if (!m_pDoc) return;
    double x0 = m_pDoc->m_dXMin, x1 = m_pDoc->m_dXMax, y0 = m_pDoc->m_dYMin, y1 = m_pDoc->m_dYMax;
    ZoomWindow(x0, x1, y0, y1, DeviceToWorldX(x), DeviceToWorldY(y), in);
    SetMapWindow(x0, x1, y0, y1);
    afterWindowChange(TRUE);
}

void CKVGridView::DrawRubberBand(CDC* dc, const RECT* r, int tool, BOOL xorMode)
{
    CPen pen;
    if (xorMode) {
        // With this mode a second drawing of the same shape restores the pixels under it. Each
        // band must therefore be drawn twice with the same rectangle and tool, or traces of it
        // stay on the map.
        dc->SetROP2(R2_NOTXORPEN);
        if (tool == ToolDistance)
            pen.CreatePen(PS_SOLID, 1, 0x1E1EFF);
        else
            pen.CreatePen(PS_SOLID, 0, 0xA00000);
    } else {
        pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    }
    CPen* old = dc->SelectObject(&pen);
    // The distance tool draws a line with a small square at both ends. The other tools draw a box,
    // as four lines, so that the map inside stays untouched.
    dc->MoveTo(r->left, r->top);
    if (tool == ToolDistance) {
        dc->LineTo(r->right, r->bottom);
        CBrush* hollow = dc->SelectObject(static_cast<CBrush*>(nullptr));
        dc->Rectangle(r->left - 2, r->top - 2, r->left + 2, r->top + 2);
        dc->Rectangle(r->right - 2, r->bottom - 2, r->right + 2, r->bottom + 2);
        dc->SelectObject(hollow);
    } else {
        dc->LineTo(r->right, r->top);
        dc->LineTo(r->right, r->bottom);
        dc->LineTo(r->left, r->bottom);
        dc->LineTo(r->left, r->top);
    }
    dc->SelectObject(old);
    // The normal mode is set back, as the context may be used for ordinary drawing afterwards.
    dc->SetROP2(R2_COPYPEN);
}

void CKVGridView::OnLButtonDown(UINT, CPoint point)
{
    if (!m_pDoc || !m_pDoc->m_bReady) return;
    // The capture is taken so that the drag goes on outside the window. OnMouseMove does nothing
    // without it.
    if (m_nTool == ToolZoomBox || m_nTool == ToolDistance) SetCapture();
    // A tracker that followed the mouse took its release too: the element's drag ends here.
    const bool tracked = pressElements(point);
    switch (m_nTool) {
    case ToolElement:
    case ToolMove: break;
    case ToolZoomBox:
    case ToolDistance:
        // The band starts as a single point at the press. OnLButtonUp compares its sides with 1
        // pixel to tell a drag from a plain click.
        m_rcRubber = {point.x, point.y, point.x, point.y};
        ::SetCursor(LoadCursor(nullptr, IDC_CROSS));
        break;
    case ToolZoomIn:
    case ToolZoomOut: ZoomAt(point.x, point.y, m_nTool == ToolZoomIn); break;
    default: {
        // A click picks a location, so a map that is still stretched is first marked to be drawn
        // again sharply.
        if (m_bStretchLayers) {
            SetLayerDirty(LayerAll);
            m_bStretchLayers = FALSE;
            Invalidate(FALSE);
        }
        double x = DeviceToWorldX(point.x), y = DeviceToWorldY(point.y);
        int line = -1, record = -1;
        const double value = m_pDoc->FindNearestLocation(x, y, line, record);
        // Line and record stay at -1 when nothing was found, and the selection is then left alone.
        // A location is taken here even if its value is missing, unlike in the double click.
        if (line != -1 && record != -1) {
            m_pDoc->m_nCurLine = line;
            m_pDoc->m_nCurLocation = record;
            (void)value;
            // The former selection is kept before the new one overwrites it; selectLocation does
            // the same for the keys.
            m_nPrevLine = m_nCurLine;
            m_nPrevRecord = m_nCurRecord;
            m_nCurLine = line;
            m_nCurRecord = record;
            m_pDoc->SetCurrentLocation(line, record);
        }
        ReleaseCapture();
        Invalidate(FALSE);
        SetCapture();
        SetFocus();
        m_nTool = ToolPointing;
        break;
    }
    }
    if (tracked && m_nTool == ToolElement) applyTool(ToolEvent::Finished);
    // Set after the switch for all tools, because the move, zoom and distance branches of
    // OnLButtonUp measure from m_ptDown.
    m_ptDown = m_ptMove = m_ptDown2 = m_ptUp = point;
}

void CKVGridView::OnMouseMove(UINT, CPoint point)
{
    if (!m_pDoc || !m_pDoc->m_bReady || CWnd::GetCapture() != this) return;
    switch (m_nTool) {
    case ToolElement:
        m_ptMove = point;
        SetFocus();
        break;
    case ToolZoomBox:
    case ToolDistance: {
        // Positions outside the map are passed over, so the band stops at the frame.
        // m_rcDevice.bottom is the upper edge and therefore the lower limit for y.
        if (point.x < m_rcDevice.left || point.x > m_rcDevice.right || point.y < m_rcDevice.bottom ||
            point.y > m_rcDevice.top)
            break;
        m_ptMove = point;
        CClientDC dc(this);
        // The first call removes the band at its old end and the second draws it at the new one.
        // The corner must not be changed before the first call.
        DrawRubberBand(&dc, &m_rcRubber, m_nTool, TRUE);
        m_rcRubber.right = point.x;
        m_rcRubber.bottom = point.y;
        DrawRubberBand(&dc, &m_rcRubber, m_nTool, TRUE);
        if (m_nTool == ToolDistance)
            ShowDistance(std::hypot(DeviceToWorldX(m_ptDown.x) - DeviceToWorldX(point.x),
                                    DeviceToWorldY(m_ptDown.y) - DeviceToWorldY(point.y)));
        break;
    }
    case ToolMove: m_ptMove = point; break;
    default: break;
    }
}

void CKVGridView::OnLButtonUp(UINT, CPoint point)
{
    if (!m_pDoc || !m_pDoc->m_bReady) return;
    ReleaseCapture();
    switch (m_nTool) {
    case ToolZoomBox: {
        RECT r = m_rcRubber;
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        // One pixel in either direction is enough for a box. A click without a drag leaves the map
        // window as it is.
        if (r.right - r.left >= 1 || r.bottom - r.top >= 1) {
            {
                CClientDC dc(this);
                // The band is removed while its rectangle is still the one last drawn. The inner
                // block gives the context back before the map changes.
                DrawRubberBand(&dc, &m_rcRubber, m_nTool, TRUE);
            }
            // The corners go on in the order of the drag and unsorted. A drag from top left to
            // bottom right passes the larger Y first.
            SetMapWindow(DeviceToWorldX(m_ptDown.x), DeviceToWorldX(point.x), DeviceToWorldY(m_ptDown.y),
                         DeviceToWorldY(point.y));
            BuildMapBitmap();
            afterWindowChange(TRUE);
        }
        break;
    }
    case ToolMove: {
        // The window moves against the mouse so that the map seems to follow it. A drag from X =
        // 60 to X = 40 gives dx = 20, and an axis from 0 to 100 becomes 20 to 120. Nothing is
        // drawn during the drag; the map moves once on release.
        const double dx = DeviceToWorldX(m_ptDown.x) - DeviceToWorldX(point.x);
        const double dy = DeviceToWorldY(m_ptDown.y) - DeviceToWorldY(point.y);
        m_pDoc->SetXRange(m_pDoc->m_dAxisX0 + dx, m_pDoc->m_dAxisX1 + dx);
        m_pDoc->SetYRange(m_pDoc->m_dAxisY0 + dy, m_pDoc->m_dAxisY1 + dy);
        // The drawn frame follows the moved window.
        m_pDoc->ComputeAxisFrame();
        afterWindowChange(TRUE);
        break;
    }
    case ToolDistance: {
        const RECT& r = m_rcRubber;
        if (std::abs(r.right - r.left) >= 1 || std::abs(r.bottom - r.top) >= 1) {
            {
                CClientDC dc(this);
                DrawRubberBand(&dc, &m_rcRubber, m_nTool, TRUE);
            }
            ShowDistance(std::hypot(DeviceToWorldX(m_ptDown.x) - DeviceToWorldX(point.x),
                                    DeviceToWorldY(m_ptDown.y) - DeviceToWorldY(point.y)));
        }
        // Measuring ends after one distance, whereas the zoom box and the move tool stay chosen
        // for the next drag.
        applyTool(ToolEvent::Finished);
        break;
    }
    case ToolElement: applyTool(ToolEvent::Finished); break;
    default: break;
    }
    m_ptUp = point;
}

void CKVGridView::OnLButtonDblClk(UINT, CPoint point)
{
    if (!m_pDoc || !m_pDoc->m_bReady) return;
    double x = DeviceToWorldX(point.x), y = DeviceToWorldY(point.y);
    int line = -1, record = -1;
    const double value = m_pDoc->FindNearestLocation(x, y, line, record);
    // Only a location with a value becomes the current one. The status call below still gets the
    // indices found, and does nothing if they are -1.
    if (value < kFloat1e20) {
        m_pDoc->m_nCurLine = line;
        m_pDoc->m_nCurLocation = record;
        m_pDoc->SetCurrentLocation(line, record);
    }
    UpdateStatusLocation(line, record);
    // Then, on the legend, its format.
    if (m_legend.show && m_pLegend && m_pLegend->HitTest(point.x, point.y)) {
        CLegendFormatDlg dialog(this);
        dialog.DoModal();
    }
}

// The common end of both key steps: it keeps the former selection, tells the document and brings
// the mark and the status bar up to date. The callers have tested m_pDoc.
void CKVGridView::selectLocation(int line, int record)
{
    m_nPrevLine = m_nCurLine;
    m_nPrevRecord = m_nCurRecord;
    m_nCurLine = line;
    m_nCurRecord = record;
    m_pDoc->SetCurrentLocation(line, record);
    if (GetSafeHwnd()) Invalidate(FALSE);
    UpdateStatusLocation(line, record);
}

void CKVGridView::SelectNextLocation()
{
    if (!m_pDoc) return;
    // StepLocation works on the number of records in each line, which lets it pass from one line
    // to the next. It changes line and record in place, and they are used only if it returns true.
    std::vector<int> counts;
    for (int l = 0; l < m_pDoc->GetLineCount(); ++l) counts.push_back(m_pDoc->GetLocationCount(l));
    int line = m_nCurLine, record = m_nCurRecord;
    if (StepLocation(counts, line, record, true)) selectLocation(line, record);
}

void CKVGridView::SelectPreviousLocation()
{
    if (!m_pDoc) return;
    std::vector<int> counts;
    for (int l = 0; l < m_pDoc->GetLineCount(); ++l) counts.push_back(m_pDoc->GetLocationCount(l));
    int line = m_nCurLine, record = m_nCurRecord;
    if (StepLocation(counts, line, record, false)) selectLocation(line, record);
}

void CKVGridView::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_pDoc && m_pDoc->m_bReady) {
        // Up and right go forward through the records, down and left go back. The key is passed on
        // to the default handling in either case.
        if (key == VK_UP || key == VK_RIGHT) SelectNextLocation();
        if (key == VK_DOWN || key == VK_LEFT) SelectPreviousLocation();
    }
    Default();
}

// ------------------------------------------------------------------------------------------------ toolbar

void CKVGridView::OnToolbarDropDownRange(UINT, NMHDR* hdr, LRESULT* result)
{
    OnToolbarDropDown(hdr, result);
}

void CKVGridView::OnToolbarDropDown(NMHDR* hdr, LRESULT* result)
{
    if (result) *result = TBDDRET_DEFAULT;
    const auto* nm = reinterpret_cast<const NMTOOLBAR*>(hdr);
    if (!nm) return;
    m_bZoomIn = m_bZoomOut = FALSE;
    CViewHost* host = KVGetViewHost();
    CToolBar* bar = host ? host->GetViewToolBar(KVViewKind::Grid) : nullptr;
    if (bar) bar->Invalidate();
    // The submenu of the resource: 0 for the pointing button, 1 for the layers button. Other
    // buttons leave here without a menu.
    int position;
    if (nm->iItem == static_cast<int>(ID_GRID_SHOW_LAYERS))
        position = 1;
    else if (nm->iItem == static_cast<int>(ID_GRID_POINTING))
        position = 0;
    else
        return;
    // The menu is loaded anew each time, so no check marks from the last opening are left over.
    m_pPopupMenu = std::make_unique<CMenu>();
    if (!m_pPopupMenu->LoadMenu(IDR_GRID_MENU)) return;
    CMenu* popup = m_pPopupMenu->GetSubMenu(position);
    if (!popup) return;
    const auto check = [popup](UINT id, BOOL on) {
        popup->CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : 0));
    };
    // The marks are set before the DropDown event is applied below, because that event may change
    // m_nTool and the menu should show the tool chosen before the click.
    if (position == 0) {
        check(ID_GRID_MOVE, m_nTool == ToolMove);
        check(ID_GRID_DISTANCE, m_nTool == ToolDistance);
    } else {
        check(ID_GRID_SHOW_LINES, m_lines.show);
        check(ID_GRID_SHOW_COORD_GRID, m_axes.show);
        check(ID_GRID_SHOW_GRID, m_show.grid);
        check(ID_GRID_SHOW_CONTOURS, m_show.contours);
        check(ID_GRID_SHOW_LEGEND, m_legend.show);
        check(ID_GRID_SHOW_FILLED, m_pContour->m_bFilled);
    }
    applyTool(ToolEvent::DropDown);
    RECT r = nm->rcButton;
    if (bar) {
        RECT item;
        // The host's rectangle is preferred and the one in the notice is the fallback. Both are
        // relative to the bar and are converted, as a popup menu is placed in screen coordinates.
        if (host->GetViewToolBarButtonRect(KVViewKind::Grid, static_cast<UINT>(nm->iItem), &item)) r = item;
        bar->ClientToScreen(&r);
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_VERTICAL, r.left, r.bottom, this, &r);
}

// ------------------------------------------------------------------------------------------------ commands

void CKVGridView::OnZoomSelected()
{
    applyTool(ToolEvent::ZoomBox);
    // Zooming in clips to the frame from here on; OnHomeView switches that off again.
    if (m_pDoc) m_pDoc->SetClipToFrame(TRUE);
}

void CKVGridView::OnHomeView()
{
    if (!m_pDoc) return;
    // The full extent is worked out from the data first, since the digits, the raster and the
    // latitude and longitude lines are all made for the new frame. Those lines are built again
    // only if both kinds are shown.
    m_pDoc->RecomputeFromData();
    RefreshAxisDigits();
    BuildMapBitmap();
    applyTool(ToolEvent::EndAll);
    m_pDoc->SetClipToFrame(FALSE);
    if (m_pDoc->m_bShowLatLines && m_pDoc->m_bShowLonLines) m_pDoc->BuildLatLonLines();
    afterWindowChange(TRUE);
}

void CKVGridView::OnShowLayers()
{
    ResetTool();
}

void CKVGridView::OnShowLines()
{
    // A Tools dialog that is open copies the new state, so its check boxes agree with the menu.
    // The data layer itself stays cached.
    m_lines.show = !m_lines.show;
    if (m_pToolsDlg) m_pToolsDlg->FollowView();
    repaint();
}

void CKVGridView::OnShowCoordGrid()
{
    m_axes.show = !m_axes.show;
    repaint();
}

void CKVGridView::OnShowInterpolatedGrid()
{
    m_show.grid = !m_show.grid;
    if (m_show.grid) {
        // Grid and filled bands cover the same area, so switching one on switches the other off.
        // OnShowFilledContour does this in the other direction.
        m_pContour->m_bFilled = FALSE;
        SetLayerDirty(LayerGrid);
    }
    // Called after the switch was turned, so that without a grid it falls back to off before the
    // dialog and the paint read it.
    DropGridLayers();
    if (m_pToolsDlg) m_pToolsDlg->FollowView();
    repaint();
}

void CKVGridView::OnShowSymbols()
{
    m_lines.symbols = !m_lines.symbols;
    if (m_pToolsDlg) m_pToolsDlg->FollowView();
    // The cached data layer holds the symbols: it is drawn again.
    SetLayerDirty(LayerData);
    repaint();
}

void CKVGridView::OnShowLineLabels()
{
    m_lines.labels = !m_lines.labels;
    if (m_pToolsDlg) m_pToolsDlg->FollowView();
    SetLayerDirty(LayerData);
    repaint();
}

// Two flags hold this state: PaintInto looks at m_show.contours to show the layer, and
// DrawContourLayer at m_bLines to draw it. They are set together here so that a shown layer is not
// empty.
void CKVGridView::ShowContourLines(BOOL on)
{
    m_show.contours = m_pContour->m_bLines = on;
}

// Both the document's flag and a node count above 0 are needed, so a flag without nodes does not
// count as a grid.
bool CKVGridView::HasGrid() const
{
    return m_pDoc && m_pDoc->m_bHasGrid && m_pDoc->GetNodeCount() > 0;
}

// Does nothing while there is a grid. Without one it turns off the three layers made from it, so
// that menu and dialog do not show a switch as on with nothing to draw.
void CKVGridView::DropGridLayers()
{
    if (HasGrid()) return;
    m_show.grid = FALSE;
    if (m_show.contours) ShowContourLines(FALSE);
    m_pContour->m_bFilled = FALSE;
}

void CKVGridView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    // The hint tells that the document gave up its grid. The switches go off before the base class
    // handles the update.
    if (hint == CKVGridDoc::kHintGridDropped && m_pDoc) DropGridLayers();
    ShowStatus();
    CScrollView::OnUpdate(sender, hint, hintObject);
}

void CKVGridView::OnShowContourLines()
{
    ShowContourLines(!m_show.contours);
    DropGridLayers();
    if (m_pToolsDlg) m_pToolsDlg->FollowView();
    repaint();
}

// Runs the settings dialog and then the interpolation, with the grid hidden until it succeeds. If
// it fails, the map stays without a grid. Leaving the dialog without OK changes nothing on the
// map.
void CKVGridView::OnInterpolate()
{
    applyTool(ToolEvent::KeepClickZoom);
    if (!m_pDoc || !m_pDoc->m_pGridding || !m_pDoc->UpdateGriddingDefaults()) return;
    CGridSettingsDlg dialog(m_pDoc->m_pGridding.get());
    if (dialog.DoModal() != IDOK) return;
    m_show.grid = FALSE;
    Invalidate(FALSE);
    {
        // The map shows without its grid and the dialog is gone before the work starts; the status bar shows
        // its progress while it runs, and input given meanwhile is dropped.
        CBusyWork busy;
        m_nProgress = 0;
        m_strProgressText.clear();
        m_pProgress = std::make_unique<kvgridhost::Progress>("", 100, 100, FALSE, 0);
        m_pProgress->SetRange(0, 100, 1);
        // The window handle lets the work report by message. Those texts come to OnText, and
        // showProgress passes them to m_pProgress as long as it exists.
        if (m_pDoc->Interpolate(GetSafeHwnd())) m_show.grid = TRUE;
        m_pProgress->Clear();
        m_pProgress.reset();
    }
    // The classes of the nodes come first and the contour levels after them, both just for a new
    // grid.
    if (m_show.grid) m_pDoc->ComputeNodeClasses(m_pDoc->m_dValueMin, m_pDoc->m_dValueMax, m_pDoc->m_nClassMode);
    if (m_show.grid) m_pContour->ComputeLevels();
    BuildMapBitmap();
    // A Tools dialog kept open (pinned) shows the new range on its Mesh page and the new levels on its Contour
    // page (whose Apply would otherwise put back the levels it showed before).
    if (m_pToolsDlg && m_pToolsDlg->m_pageMesh.GetSafeHwnd()) m_pToolsDlg->m_pageMesh.ReloadRange(TRUE);
    if (m_show.grid && m_pToolsDlg && m_pToolsDlg->m_pageContour.GetSafeHwnd())
        m_pToolsDlg->m_pageContour.FillLevelList();
    afterWindowChange(TRUE);
}

void CKVGridView::DrawContourLayer(CDC* dc)
{
    m_pContour->Draw(dc);
    if (m_pContour->m_bLines) m_pContour->DrawLinesAndLabels(dc);
}

// Switches the other kind off for the length of one drawing and then puts it back, so each of the
// two bitmaps holds just lines or just bands. The saved value must be restored, as the flag is
// also the user's setting.
void CKVGridView::DrawContourLayerOnly(CDC* dc, int slot)
{
    BOOL& other = slot == LayerContours ? m_pContour->m_bFilled : m_pContour->m_bLines;
    const BOOL saved = other;
    other = FALSE;
    DrawContourLayer(dc);
    other = saved;
}

void CKVGridView::OnTools()
{
    applyTool(ToolEvent::KeepClickZoom);
    // The dialog is made once and kept, so later calls show the same one with its pages and
    // settings.
    if (!m_pToolsDlg) {
        m_pToolsDlg = std::make_unique<CGridToolsDlg>(this);
        m_pToolsDlg->m_nCloseCode = 0;
    }
    m_pToolsDlg->Show(FALSE);
}

BOOL CKVGridView::ChooseFontAndColor(LOGFONT* font, COLORREF* colour)
{
    LOGFONT start;
    // The dialog starts from the caller's font if there is one, else from the window's font, else
    // from the default. Either pointer may be null, and after Cancel both values are unchanged.
    if (CFont* f = GetFont())
        f->GetLogFont(&start);
    else
        start = defaultFont();
    if (font) start = *font;
    CFontDialog dialog(&start, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    if (colour) dialog.m_cf.rgbColors = *colour;
    if (dialog.DoModal() != IDOK) return FALSE;
    if (font) {
        *font = LOGFONT();
        dialog.GetCurrentFont(font);
    }
    if (colour) *colour = dialog.GetColor();
    return TRUE;
}

// The path is kept in the application's profile, so it outlives the session. Without an
// application object reading gives an empty text and writing does nothing.
std::string CKVGridView::GetLastMapPath()
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString("LastPath", "MAP", "") : std::string();
}

void CKVGridView::SetLastMapPath(const std::string& path)
{
    if (CWinApp* app = AfxGetApp()) app->WriteProfileString("LastPath", "MAP", path);
}

void CKVGridView::GetPaperSize(int* width, int* height)
{
    const KVPrinterSetup& printer = KVDefaultPrinter();
    // Hundredths of a millimetre from the layer, tenths here; the sides exchanged in landscape.
    const POINT paper = KVPaperSize(printer.paper, printer.landscape, PSD_INHUNDREDTHSOFMILLIMETERS);
    // Adding 5 before the division rounds to the nearest tenth. A width of 21000 hundredths of a
    // millimetre gives 2100.
    if (width) *width = static_cast<int>((paper.x + 5) / 10);
    if (height) *height = static_cast<int>((paper.y + 5) / 10);
}

void CKVGridView::OnShowLegend()
{
    m_legend.show = !m_legend.show;
    if (m_pToolsDlg) m_pToolsDlg->FollowView();
    // The legend gets its place before the full redraw, which makes a new layout with room for it.
    if (m_legend.show) PlaceLegend();
    afterWindowChange(TRUE);
}

void CKVGridView::OnMoveTool()
{
    applyTool(ToolEvent::Move);
}

void CKVGridView::OnPointing()
{
    ResetTool();
}

void CKVGridView::OnSaveViewAs()
{
    SaveViewAs();
}

void CKVGridView::OnDistanceTool()
{
    applyTool(ToolEvent::Distance);
}

void CKVGridView::OnZoomOut()
{
    applyTool(ToolEvent::ZoomOut);
}

void CKVGridView::OnZoomIn()
{
    applyTool(ToolEvent::ZoomIn);
    if (m_pDoc) m_pDoc->SetClipToFrame(TRUE);
}

void CKVGridView::OnChangeChannels()
{
    applyTool(ToolEvent::KeepClickZoom);
    // The flag stops a second call while the channel dialog is still open. OnUpdateChangeChannels
    // shows the button as pressed for the same time.
    if (m_bInChangeChannels || !m_pDoc) return;
    m_bInChangeChannels = TRUE;
    if (m_pDoc->ChooseChannels()) {
        // Any tool is ended once the channels have really changed, then all views are updated. The
        // axis digits are taken from the new tick steps before the full redraw.
        applyTool(ToolEvent::EndAll);
        m_pDoc->UpdateAllViews(nullptr);
        BOOL exponent = FALSE;
        DigitsForRange(m_pDoc->m_dXTickStep, &m_axes.xDigits, &exponent);
        DigitsForRange(m_pDoc->m_dYTickStep, &m_axes.yDigits, &exponent);
        afterWindowChange(TRUE);
    }
    m_bInChangeChannels = FALSE;
}

void CKVGridView::OnColourScale()
{
    applyTool(ToolEvent::KeepClickZoom);
    // The dialog works on the view's own palette of 46 colours. The map is drawn again when the
    // apply message arrives in OnText.
    GetColorScaleDlgModal(GetSafeHwnd(), &m_palette.colours, 46, 1, 0, 0);
}

void CKVGridView::OnShowFilledContour()
{
    m_pContour->m_bFilled = !m_pContour->m_bFilled;
    if (m_pContour->m_bFilled) m_show.grid = FALSE;
    DropGridLayers();
    if (m_pToolsDlg) m_pToolsDlg->FollowView();
    repaint();
}

void CKVGridView::OnShowCurrentLocation()
{
    m_show.currentLocation = !m_show.currentLocation;
    // The mark is in no cached layer, so a plain repaint shows or removes it.
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CKVGridView::OnUpdateZoomIn(CCmdUI* ui)
{
    ui->SetCheck(m_bZoomIn ? 1 : 0);
}

void CKVGridView::OnUpdateZoomOut(CCmdUI* ui)
{
    ui->SetCheck(m_bZoomOut ? 1 : 0);
}

void CKVGridView::OnUpdateChangeChannels(CCmdUI* ui)
{
    ui->SetCheck(m_bInChangeChannels ? 1 : 0);
}
