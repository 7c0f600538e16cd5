#pragma once
// The grid view: the map of a grid document. The survey lines and their symbols in class colours, the grid cells
// or symbols and the mesh once a grid exists, each layer cached as an image of the client size and redrawn only
// when marked; the mouse tools (pointing, zoom box, move, distance, click zooms), the arrow keys and the
// commands of the grid toolbar; the current location shown in the status bar and linked with the other views.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "GridAxes.h"
#include "GridHost.h"
#include "GridMapping.h"
#include "GridViewState.h"
#include "LayoutElements.h"
#include "PageLayout.h"
#include "kv/ui/dc.h"
#include "kv/ui/menu.h"
#include "kv/ui/view.h"

class CKVGridDoc;
class CCmdUI;
struct MapInfo;
class CGridToolsDlg;
class CContourMap;

class CKVGridView : public CScrollView {
    DECLARE_MESSAGE_MAP()
public:
    // The layers as SetLayerDirty takes them; the raster map image has no index of its own.
    enum Layer {
        LayerGeometry = 0,
        LayerData = 1,
        LayerAxes = 2,
        LayerGrid = 3,
        LayerContours = 4,
        LayerMesh = 5,
        LayerLegend = 6,
        LayerAll = 10,
        LayerFilledContours = 11
    };
    static constexpr int kLayerSlots = 13;
    static constexpr int kRasterSlot = 12;

    CKVGridView();
    ~CKVGridView() override;
    CKVGridDoc* GetGridDocument() const;

    // ---- the framework's overrides
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    // The document's news; a grid dropped takes the grid layers off first (DropGridLayers).
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    // A printed page (laid out anew on the page) or the picture of another context (drawn off screen and copied
    // once); the window paints in OnPaint.
    void OnDraw(CDC* dc) override;
    void OnFilePrintPreview();
    // The whole map in one pass into dc; the messages of layers that need a grid go to prompts.
    void DrawMapDirect(CDC* dc, std::vector<std::string>* prompts);
    // Raster mode: the whole map drawn into m_bmpMap at the client's size (for printing); FALSE when not in
    // raster mode.
    BOOL BuildMapBitmap();
    // The whole map into a memory context, with the page layout's fixed elements instead of the movable ones.
    void RenderWholeMap(CDC* dc, std::vector<std::string>* prompts);
    // What the window shows, as the georeference of a saved picture of it.
    MapInfo ViewGeoreference();
    void SaveViewAs();

    // ---- layers and painting
    void SetLayerDirty(int layer);
    // The raster map image's layer (it has no index of its own).
    void SetRasterDirty() { m_layerDirty[kRasterSlot] = TRUE; }
    BOOL IsLayerDirty(int slot) const { return m_layerDirty[static_cast<std::size_t>(slot)]; }
    BOOL IsGeometryDirty() const { return m_bGeometryDirty; }
    int WorldToDeviceX(double x) const;
    int WorldToDeviceY(double y) const;
    double DeviceToWorldX(int x) const;
    double DeviceToWorldY(int y) const;
    // The layout of the map on the window context (and the default printer in paper layout).
    // The client rectangle is the window's unless given.
    void RecalcMapLayout(CDC* windowDC, CDC* printerDC = nullptr, const RECT* client = nullptr);
    // Composes the layers into dc (the client area at the origin), redrawing the dirty ones first.
    void PaintInto(CDC* dc, const RECT& client);
    // The number of layer redraws and of layouts since the view was made.
    int RedrawCount() const { return m_nRedraws; }
    int LayoutCount() const { return m_nLayouts; }
    void DrawDataLayer(CDC* dc);
    void DrawGridLayer(CDC* dc);
    void DrawMeshLayer(CDC* dc);
    // The georeferenced raster map image at its place on the map.
    void DrawMapImage(CDC* dc);
    // The contours: traced and drawn (lines, bands) by the contour object, then its kept lines and labels.
    void DrawContourLayer(CDC* dc);
    // One of the two contour layers (LayerContours or LayerFilledContours): DrawContourLayer with the other's
    // switch off meanwhile.
    void DrawContourLayerOnly(CDC* dc, int slot);
    // The coordinate grid: major and dotted minor lines at the axis ticks and the value labels.
    void DrawAxes(CDC* dc);
    void DrawXLabels(CDC* dc);
    void DrawYLabels(CDC* dc);
    // The map margins (millimetres) from the label sizes.
    void UpdateLabelMargins();
    // The latitude/longitude lines and their labels, over the composed layers.
    void DrawCoordinateGrid(CDC* dc);
    // The layout elements that are shown, over the composed layers (the legend from its own layer).
    void DrawLayoutElements(CDC* dc, const RECT& client);
    // Moves the shown legend to its place beside or below the map and repaints.
    void PlaceLegend();
    // The four titles around the map rectangle (left and right ones turned upright), each at its margin, in its
    // font (at the printer's height on paper) and colour.
    void DrawTitles(CDC* dc);
    // The height of "1234567890.e+-ABab" and the width of "1234567890.e" in a font on a context (a screen's without
    // one); on a printer the font takes the printer's height.
    static int GetSampleTextHeight(const LOGFONT& lf, CDC* dc = nullptr);
    static int GetSampleTextWidth(const LOGFONT& lf, CDC* dc = nullptr);
    void DrawSymbol(CDC* dc, int x, int y, int shape, COLORREF colour, BOOL outlined, int sizeMm);
    void DrawLineLabel(CDC* dc, int x0, int y0, int x1, int y1, const std::string& name, BOOL atStart,
                       COLORREF lineColour);
    void DrawCurrentLocation(int line, int location, CDC* dc);
    BOOL IsInsidePrintArea(const POINT* p) const;
    static void FillPolygon(CDC* dc, int count, const POINT* points, COLORREF colour);
    // Cells whose corners lie within this many pixels of each other are written straight into the layer's
    // image, pixel for pixel as FillPolygon draws them; larger cells take FillPolygon.
    static constexpr int kDirectCellSpan = 12;
    // Whether small cells take the direct path (on a context with a bitmap).
    BOOL m_bDirectCells = TRUE;
    // How many grid layers took the direct path.
    int m_nDirectCellLayers = 0;
    COLORREF ValueToColour(double v) const;
    static const std::array<COLORREF, 41>& LineColours();

    // ---- status, tools, commands
    void UpdateStatusLocation(int line, int record);
    // The session's current location in the status bar, once the view is made and its document ready: at the
    // first update, on activation, and when the location, the channels or their data change (never in a paint).
    void ShowStatus();
    void ShowDistance(double d);
    static void DigitsForRange(double range, int* digits, BOOL* exponent);
    void ResetTool();
    void SetToolCursor();
    // The map window set to the ranges given (in any order): the frame and its ticks, the axes' digits (an open
    // Axes page shows them) and the scale intervals.
    void SetMapWindow(double x0, double x1, double y0, double y1);
    // Zoom In or Zoom Out about the device point, then the whole map drawn again.
    void ZoomAt(int x, int y, bool in);
    void SelectNextLocation();
    void SelectPreviousLocation();
    void RefreshAxisDigits();
    // The repaint rule: a view resized since the last full redraw marks every layer; then it is invalidated.
    void RepaintRule() { repaint(); }
    // The font dialog of the settings pages: on OK the font and the colour take the choice.
    BOOL ChooseFontAndColor(LOGFONT* font, COLORREF* colour);
    // The last georeference file the Map page opened (profile "LastPath", "MAP").
    static std::string GetLastMapPath();
    static void SetLastMapPath(const std::string& path);
    // The default printer's paper in tenths of a millimetre, width and height exchanged in landscape.
    static void GetPaperSize(int* width, int* height);
    void DrawRubberBand(CDC* dc, const RECT* r, int tool, BOOL xorMode);

    // ---- handlers
    LRESULT OnText(WPARAM, LPARAM);
    LRESULT OnBlankingProgress(WPARAM, LPARAM);
    // The progress message and m_nProgress on the interpolation's status-bar progress (the pane text alone
    // outside an interpolation).
    void showProgress(const char* message);
    LRESULT OnModelessClose(WPARAM, LPARAM);
    LRESULT OnSessionEnd(WPARAM, LPARAM);
    LRESULT OnShowCurrentColumn(WPARAM, LPARAM);
    LRESULT OnRefreshChannelData(WPARAM, LPARAM);
    LRESULT OnDrawToDC(WPARAM, LPARAM);
    LRESULT OnRefreshCurLoc(WPARAM, LPARAM);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return FALSE; }
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnToolbarDropDown(NMHDR* hdr, LRESULT* result);
    void OnToolbarDropDownRange(UINT id, NMHDR* hdr, LRESULT* result);

    void OnZoomSelected();
    void OnHomeView();
    void OnShowLayers();
    void OnShowLines();
    void OnShowCoordGrid();
    void OnShowInterpolatedGrid();
    void OnShowSymbols();
    void OnShowLineLabels();
    void OnShowContourLines();
    void OnInterpolate();
    void OnTools();
    void OnShowLegend();
    void OnMoveTool();
    void OnPointing();
    void OnSaveViewAs();
    void OnDistanceTool();
    void OnZoomOut();
    void OnZoomIn();
    void OnChangeChannels();
    void OnColourScale();
    void OnShowFilledContour();
    void OnDerivativeByFFT() { }
    void OnShowCurrentLocation();
    void OnUpdateZoomIn(CCmdUI* ui);
    void OnUpdateZoomOut(CCmdUI* ui);
    void OnUpdateChangeChannels(CCmdUI* ui);

    // ---- the view's settings: those of each part of the map in a struct of its own (GridViewState.h), which the
    // Tools pages edit and the layers read

    // The survey lines, their symbols and labels.
    KVGridLineStyle m_lines;
    // The map's margins and the titles around it.
    KVGridMargins m_margins;
    // The coordinate grid, its labels and the latitude/longitude labels.
    KVGridAxes m_axes;
    // The grid layer's nodes and the mesh lines over them.
    KVGridMesh m_mesh;
    // The legend, the scale bar, the text and the north arrow.
    KVGridLegend m_legend;
    // The raster map image, the proportions and the background.
    KVGridMapStyle m_map;
    // The values' class colours and the scale's end colours.
    KVGridPalette m_palette;
    // The data value's digits in the status bar.
    KVGridValueFormat m_value;
    // The grid layer's, the contour lines' and the current-location mark's switches.
    KVGridLayerSwitches m_show;
    // The contour lines' switch and the contour object's m_bLines, both.
    void ShowContourLines(BOOL on);
    // Whether the document holds a grid with nodes: what the grid, contour and filled contour layers need.
    bool HasGrid() const;
    // Without a grid the grid, the contour lines and the filled contours are switched off (a switch turned on
    // without one, or a grid lost); with one nothing changes.
    void DropGridLayers();

    // ---- what the view keeps while it works: the document, the layers' images, the layout elements, the
    // rectangles and scales of the layout, the mouse points, the current location, the tool, the progress
    CKVGridDoc* m_pDoc = nullptr;
    std::unique_ptr<CMenu> m_pPopupMenu;
    // The layout elements over the map; m_legend says which are shown.
    std::unique_ptr<CLegendElement> m_pLegend;
    std::unique_ptr<CNorthArrowElement> m_pNorthArrow;
    std::unique_ptr<CScaleBarElement> m_pScaleBar;
    std::unique_ptr<CTextElement> m_pText;
    // The fixed places of the whole-map picture.
    std::unique_ptr<CPageLayout> m_pLayout;
    // Raster mode's picture of the whole map and its extent.
    CBitmap m_bmpMap;
    RECT m_rcBitmap{}, m_rcBitmapDest{};
    // The contour lines, filled contours and their labels (its switches say which are shown).
    std::unique_ptr<CContourMap> m_pContour;
    RECT m_rcClient{};
    RECT m_rcArea{};
    RECT m_rcPaper{};
    int m_nPaperWidth = 0, m_nPaperHeight = 0;
    double m_dPaperScale = 1.0;
    int m_cxClient = 0, m_cyClient = 0;
    RECT m_rcDevice{0, 0, 1, 1};  // left, yBottom, right, yTop
    POINT m_ptDown{0, 0}, m_ptMove{0, 0}, m_ptUp{0, 0}, m_ptDown2{0, 0};
    // Where the current-location mark was last drawn (its own point, not the press point).
    POINT m_ptMark{0, 0};
    RECT m_rcRubber{};
    int m_nCurLine = 0, m_nCurRecord = 0, m_nPrevLine = 0, m_nPrevRecord = 0;
    int m_nTool = kvgrid::ToolPointing;
    double m_dScaleX = 1.0, m_dScaleY = 1.0;
    HCURSOR m_hCursor = nullptr;
    BOOL m_bZoomOut = FALSE, m_bZoomIn = FALSE;
    RECT m_rcLayerSource{};
    RECT m_rcLastClient{};
    // Half the size of the current-location mark as last drawn.
    int m_nMarkerHalf = 0;
    BOOL m_bStretchLayers = TRUE;
    BOOL m_bInChangeChannels = FALSE;
    BOOL m_bDrawingToDC = FALSE;
    BOOL m_bGeometryDirty = TRUE;
    // The last progress position a library reported, and the status-bar progress of an interpolation (null
    // outside one).
    int m_nProgress = 0;
    std::unique_ptr<kvgridhost::Progress> m_pProgress;
    std::string m_strProgressText;
    // The Tools dialog (made by the first Tools command).
    std::unique_ptr<CGridToolsDlg> m_pToolsDlg;

private:
    kvgrid::AxisFrameRect axisFrame() const;
    void repaint();
    void applyTool(kvgrid::ToolEvent event);
    void setButtonImage(UINT bitmap);
    void redrawLayer(int slot, const RECT& client);
    void afterWindowChange(BOOL full);
    void selectLocation(int line, int record);
    // What a printed page changes and puts back.
    // What drawing a page changes: the map's rectangles, the pixels per millimetre (which size symbols, the mark
    // and the margins), the elements' places.
    struct SavedLayout {
        RECT device, client;
        double scaleX, scaleY;
        POINT mark, legend, scaleBar, text, arrow;
    };
    SavedLayout saveLayout() const;
    // Raster mode's whole-map picture onto a page or into a buffer, where the window's drawing area lies.
    void drawMapBitmap(CDC* dc);
    void restoreLayout(const SavedLayout& saved);
    // A press on the shown layout elements: selection, drags and sizing through their trackers. True when a
    // tracker followed the mouse until its button was let go.
    bool pressElements(CPoint point);
    // The cursor of the first shown element under the mouse; false when none sets one.
    bool elementCursor(UINT hitTest);
    // The cells of mode 1 written straight into dc's bitmap; false (nothing drawn) when that cannot be done.
    bool drawCellsDirect(CDC* dc, long nU, long nV);
    std::array<CBitmap, kLayerSlots> m_layers;
    std::array<BOOL, kLayerSlots> m_layerDirty{};
    UINT m_nButtonImage = 0;
    int m_nRedraws = 0;
    int m_nLayouts = 0;
    bool m_initialised = false;
};
