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
class CZQGeoMapDoc;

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

    // The state after a load: zoom fitted to the window, no points, no grey, no extent.
    void ResetView();
    // Re-applies the recorded fit mode (nothing when none is recorded).
    void RefitZoom();
    // Overlays burnt into a raster: the drawn objects, and the markers of the registered points.
    void BurnObjects(CxImage& image);
    void BurnRegisteredPoints(CxImage& image);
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
    // Client position to raster pixel.
    CPoint ClientToImage(CPoint client) const;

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
    void fit(int mode);
    void applyZoom();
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
};
