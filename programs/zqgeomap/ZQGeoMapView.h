#pragma once
// The map viewer's view: the raster drawn at a zoom factor fitted to the window, the markers of the registered
// points, the overlays burnt into a raster, and the image commands (grey scale, resize, registration).
#include <memory>
#include <string>
#include <vector>

#include "DrawObject.h"

#include "kv/ui/image.h"
#include "kv/ui/view.h"

class CEditPointsDlg;
class CRegisterPointDlg;
class CMainFrame;
class CZQGeoMapDoc;
struct CPrintInfo;

// What the Register Point dialog leaves in the view for its next opening.
struct RegisterSettings {
    int polar = 0;
    int kind = 0;  // 0 UTM, 1 Lon/Lat
    int meridianOrZone = 0;  // 0 central meridian, 1 zone
    int centralMeridian = 279;
    int zone = 17;
    int eastWest = -1;  // 1 east, -1 west
    int south = 0;
    int ellipsoid = 27;  // index into the dialog's list ("WGS-84")
    double x = 0, y = 0, latitude = 0, longitude = 0;
};

// The pointer tools of the view.
enum ViewTool {
    ToolNone = -1,
    ToolLine = 0,
    ToolAnnotation = 1,
    ToolPoint = 2,
    ToolZoomIn = 3,
    ToolZoomOut = 4,
    ToolMove = 5,
    ToolSelected = 7,
    ToolDragEnd = 9
};

class CZQGeoMapView : public CScrollView {
    DECLARE_MESSAGE_MAP()
public:
    CZQGeoMapView();
    ~CZQGeoMapView() override;
    CZQGeoMapDoc* GetDocument() const;

    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    // The state after a load: zoom fitted to the window, no points, no grey, no extent.
    void ResetView();
    // The side of the masks a line is burnt through.
    static constexpr int kBurnTile = 512;
    // The largest side the toolbar's width and height boxes may ask for.
    static constexpr int kLargestSide = 100000;
    // Refuses, with a message, a width or height below 0 or beyond kLargestSide.
    static bool SizeWithinLimits(double width, double height);
    // Re-applies the recorded fit mode (nothing when none is recorded).
    void RefitZoom();
    // Overlays burnt into a raster: the drawn objects, and the markers of the registered points.
    // Into a raster whose pixel (0, 0) is the document raster's pixel origin (a part of it, or the whole).
    void BurnObjects(CxImage& image, POINT origin = POINT{0, 0});
    void BurnRegisteredPoints(CxImage& image, POINT origin = POINT{0, 0});
    // A line from (x1, y1) to (x2, y2) and a symbol in the box of two corners, burnt through a mask.
    static void BurnLine(CxImage& image, int x1, int y1, int x2, int y2, int style, int width, COLORREF colour);
    static void BurnSymbol(CxImage& image, int x1, int y1, int x2, int y2, int shape, COLORREF colour);
    static int PenStyleFromIndex(int index);
    // A point object's symbol, and the handles of the selected object, at the current zoom.
    void DrawSymbol(CDC* dc, const CDrawObject& object) const;
    void DrawSelectionHandles(CDC* dc) const;
    // The point tool's toolbar button shows the symbol of the shape (shapes 0 to 8; others change nothing).
    void SetSymbolButtonImage(int shape);
    // The bitmap of a shape's button picture, 0 for a shape that has none.
    static UINT SymbolBitmapOf(int shape);
    // The document's provisional extent and its flag from the registered points (after they were edited).
    void EstimateExtentFromPoints();
    // Client position to raster pixel, and raster pixel to map coordinates (0 without a georeference).
    CPoint ClientToImage(CPoint client) const;
    double ImageToMapX(int column) const;
    double ImageToMapY(int row) const;
    // The pointer's map coordinates and client position in the status bar.
    void ShowPointerPosition(CPoint client);
    // The cursor of the tool (and of the zoom cap).
    void UpdateCursor();
    // A rectangle drawn on the window in NOT-XOR: drawing it twice restores the window.
    static void DrawRubberRect(CDC* dc, const CRect& rect);
    // The first object under a raster pixel (its kind becomes the selected kind), or -1.
    int HitTestObject(CPoint pixel);
    static bool HitTestLine(const CDrawObject& line, CPoint pixel);
    // 1 over the first end's grab box of a line, 2 over the second's, -1 elsewhere or for no object.
    int HitLineEnd(int index, CPoint pixel) const;
    // The zoom with the zoom centre in the middle of the window, and the scroll sizes.
    void ApplyZoom();
    int PresetIndex() const { return m_presetIndex; }
    float PrintScale() const { return m_printScale; }
    CPoint PickPoint() const { return m_pick; }
    void SetPickPoint(CPoint pick) { m_pick = pick; }
    CPoint ZoomCentre() const { return m_zoomCentre; }
    int LineEndHit() const { return m_lineEndHit; }

    float Zoom() const { return m_zoom; }
    // A zoom factor of its own (no fit mode recorded), applied and repainted.
    void SetZoom(float zoom);
    // The toolbar's zoom read-out: the zoom in whole percent ("100%").
    void ShowZoomValue();
    int FitMode() const { return m_fitMode; }
    // The objects drawn over the raster, in drawing order.
    std::vector<std::unique_ptr<CDrawObject>> m_objects;
    // The current tool, and the selected object (an index into m_objects, -1 for none) with its kind.
    ViewTool m_tool = ToolNone;
    ViewTool m_previousTool = ToolNone;
    int m_selected = -1;
    int m_selectedKind = 0;

    // Zoom and pan.
    void OnZoomIn();
    void OnZoomOut();
    void OnImageMove();
    void OnActualSize();
    void OnZoomForth() { }
    void OnZoomPreset(UINT id);
    void OnZoomSelection();
    void OnUpdateZoomIn(CCmdUI* ui);
    void OnUpdateZoomOut(CCmdUI* ui);
    void OnUpdateImageMove(CCmdUI* ui);
    void OnUpdateZoomSelection(CCmdUI* ui);
    // The zoom drop-down's menu with its greying and checks (menu 162, item 0), built for the current state.
    void PrepareZoomMenu(CMenu& popup) const;
    // The drawing tools and the object pop-up.
    void OnDrawLine();
    void OnDrawPoint();
    void OnAnnotation();
    void OnUndo();
    void OnUpdateDrawLine(CCmdUI* ui);
    void OnUpdateDrawPoint(CCmdUI* ui);
    void OnUpdateUndo(CCmdUI* ui);
    void OnDeleteObject();
    void OnObjectDrawOption();
    void OnObjectAnnotation();
    void OnReleaseSelection();
    void OnShiftCoordinates();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    // The Register Point dialog (one at a time) and what it leaves for the next one.
    CRegisterPointDlg* RegisterPointDialog() const { return m_pRegisterDlg; }
    void ForgetRegisterPointDialog(CRegisterPointDlg* dialog);
    RegisterSettings m_register;
    std::string m_annotationText;
    void OnGrayScale();
    void OnImageModify();
    void OnImageRegister();
    void OnClearPoints();
    // The modeless table of the points (one at a time) and the style of new objects.
    void OnEditPoints();
    void OnDrawOption();
    CEditPointsDlg* EditPointsDialog() const { return m_pEditPointsDlg; }
    void ForgetEditPointsDialog(CEditPointsDlg* dialog);
    void OnFitClient();
    void OnFitWidth();
    void OnFitHeight();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    LRESULT OnDrawToDC(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageSizeEdited(WPARAM wParam, LPARAM lParam);

private:
    static CMainFrame* mainFrame();
    static bool hasRaster(const CZQGeoMapDoc* doc);
    void fit(int mode);
    // ApplyZoom, the zoom shown in the toolbar, and a repaint.
    void applyZoomAndRedraw();
    void zoomAt(float zoom, CPoint centre);
    void toggleTool(ViewTool tool);
    void openObjectPopup(CPoint client);
    CRect measureAnnotation(const std::string& text, CPoint at) const;
    void drawFeedbackLine(CPoint from, CPoint to);
    void drawMarker(CDC* dc, int column, int row) const;
    void drawAnnotation(CDC* dc, const CDrawObject& object) const;
    void refreshClientSize();
    float m_zoom = 1.0f;
    int m_fitMode = -1;
    int m_presetIndex = -1;
    CSize m_client;
    CPoint m_zoomCentre;
    CPoint m_pick;
    CEditPointsDlg* m_pEditPointsDlg = nullptr;
    CRegisterPointDlg* m_pRegisterDlg = nullptr;
    float m_printScale = 1.0f;
    CPoint m_press, m_pressImage;
    CRect m_rubber;
    bool m_rubberBand = false, m_lineInProgress = false, m_buttonDown = false;
    int m_lineEndHit = -1;
    std::unique_ptr<CDrawObject> m_current;
};
