#pragma once
// The Mesh page of the Tools dialog: whether and how the interpolated grid is drawn, the colour-class mode and
// the value range the colours span (an edit and a slider for each end).
#include <string>

#include "ToolsPage.h"

constexpr int IDC_MP_DRAW_MESH = 15057, IDC_MP_SYMBOL = 15054, IDC_MP_CELL = 15055, IDC_MP_VERTEX = 15056,
              IDC_MP_EQUAL_RANGE = 15053, IDC_MP_EQUAL_WEIGHT = 15052, IDC_MP_SHAPE = 15058, IDC_MP_SIZE = 15060,
              IDC_MP_MIN_TEXT = 1060, IDC_MP_MIN = 1000, IDC_MP_MIN_SLIDER = 1064, IDC_MP_MIN_SWATCH = 15006,
              IDC_MP_MAX_TEXT = 1059, IDC_MP_MAX = 1001, IDC_MP_MAX_SLIDER = 1063, IDC_MP_MAX_SWATCH = 15007;

class CMeshPage : public CToolsPage {
    DECLARE_MESSAGE_MAP()
public:
    CMeshPage();
    BOOL OnInitDialog() override;
    void EnableControls();
    // The texts, edits and slider positions from the document (after an interpolation or a new range).
    void ReloadRange(BOOL texts = TRUE);
    // "Draw Mesh" shown as given, the enable rule run.
    void SetDrawMesh(BOOL on);

    void OnDrawMesh();
    void OnDrawMode();
    void OnClassMode();
    void OnShape();
    void OnSize();
    void OnMinChange();
    void OnMaxChange();
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnApply();
    void OnInterpolate();
    BOOL OnSwatchClick(int id) override;

    // The document's full data range (the sliders' span).
    double FullMin() const;
    double FullMax() const;

private:
    void recomputeClasses();
    void edited(int id, bool isMax);
    void showValue(int id, double value);
    int drawMode() const;
};
