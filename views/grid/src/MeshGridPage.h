#pragma once
// The Mesh Grid page of the Tools dialog: the mesh lines over the grid (thickness, colour, lines skipped) and the
// grid files (save, load, and load as the difference to the current grid).
#include "ToolsPage.h"

constexpr int IDC_MG_DRAW = 15102, IDC_MG_THICKNESS = 15101, IDC_MG_COLOUR = 15007, IDC_MG_SKIP_Y = 15099,
              IDC_MG_SKIP_X = 15100, IDC_MG_SAVE = 15104, IDC_MG_LOAD = 15105, IDC_MG_LOAD_DIFFERENCE = 15106;

class CMeshGridPage : public CToolsPage {
    DECLARE_MESSAGE_MAP()
public:
    CMeshGridPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void EnableControls();

    void OnDrawGridLines();
    void OnThickness();
    void OnSkip();
    void OnApply();
    void OnInterpolate();
    void OnSaveGrid();
    void OnLoadGrid();
    void OnLoadDifference();
    void OnSwatchChanged(int) override { ApplyPage(); }

    BOOL m_bDraw = FALSE;
    int m_nThickness = 0, m_nSkipY = 1, m_nSkipX = 1;

private:
    void gridShown();
};
