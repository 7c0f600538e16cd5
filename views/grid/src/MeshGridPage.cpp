/*
 * Controls the mesh lines drawn over the grid and the loading, saving and interpolation of the
 * grid itself. Line settings go to the view as soon as a control changes, and ApplyPage then makes
 * them show. The grid actions run in the document or the view; afterwards the Mesh page, and for a
 * difference also the Contour page, are brought into step. Drawing lines and saving both require
 * m_bHasGrid.
 */
#include "MeshGridPage.h"

#include <cmath>
#include <cstdlib>

#include "ContourMap.h"
#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/msgmap.h"

using namespace kvtools;

namespace {

// Control ids need to be unique only within one page: IDC_MG_COLOUR has the same number as the
// colour swatch of the Lines page.
const KVDialogResource kResource(PageTemplate(IDD_MESH_GRID_PAGE, "Mesh Grid",
                                              {
                                                  Check(IDC_MG_DRAW, "Draw Grid Lines", 8, 8),
                                                  Label("Lines Thickness", 20, 24),
                                                  DropList(IDC_MG_THICKNESS, 90, 24, 40),
                                                  Label("Color:", 140, 24),
                                                  SwatchBox(IDC_MG_COLOUR, 170, 25),
                                                  Group("Skip lines", 20, 44, 150, 44),
                                                  Label("Y-direction", 30, 56),
                                                  EditBox(IDC_MG_SKIP_Y, 90, 56, 40, ES_AUTOHSCROLL | ES_NUMBER),
                                                  Label("X-direction", 30, 70),
                                                  EditBox(IDC_MG_SKIP_X, 90, 70, 40, ES_AUTOHSCROLL | ES_NUMBER),
                                                  Button(IDC_MG_SAVE, "Save grid", 8, 110, 66),
                                                  Button(IDC_MG_LOAD, "Load grid", 80, 110, 66),
                                                  Button(IDC_MG_LOAD_DIFFERENCE, "Load 1", 152, 110, 60),
                                                  Button(IDC_PAGE_APPLY, "Apply", 146, 170, 60),
                                                  Button(IDC_PAGE_INTERPOLATE, "Interpolate", 212, 170, 70),
                                              }));

// A skip count being typed: a whole number from 1 to 999, or nothing.
bool readSkip(const std::string& text, int& value)
{
    return ParseWhole(text, 1, 999, value);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMeshGridPage, CToolsPage)
ON_BN_CLICKED(IDC_MG_DRAW, &CMeshGridPage::OnDrawGridLines)
ON_CBN_SELCHANGE(IDC_MG_THICKNESS, &CMeshGridPage::OnThickness)
ON_EN_CHANGE(IDC_MG_SKIP_Y, &CMeshGridPage::OnSkip)
ON_EN_CHANGE(IDC_MG_SKIP_X, &CMeshGridPage::OnSkip)
ON_BN_CLICKED(IDC_PAGE_APPLY, &CMeshGridPage::OnApply)
ON_BN_CLICKED(IDC_PAGE_INTERPOLATE, &CMeshGridPage::OnInterpolate)
ON_BN_CLICKED(IDC_MG_SAVE, &CMeshGridPage::OnSaveGrid)
ON_BN_CLICKED(IDC_MG_LOAD, &CMeshGridPage::OnLoadGrid)
ON_BN_CLICKED(IDC_MG_LOAD_DIFFERENCE, &CMeshGridPage::OnLoadDifference)
END_MESSAGE_MAP()

CMeshGridPage::CMeshGridPage() : CToolsPage(IDD_MESH_GRID_PAGE, 2)
{
    // This page's settings affect the mesh lines only, so the cells and data layers are not
    // listed.
    m_applyLayers = {CKVGridView::LayerMesh};
}

BOOL CMeshGridPage::OnInitDialog()
{
    // The list is filled before any selection is shown, because an index can only be selected once
    // its entry exists.
    FillList(IDC_MG_THICKNESS, kSizeList);
    CToolsPage::OnInitDialog();
    if (!m_pView) return TRUE;
    m_bDraw = m_pView->m_mesh.lines;
    m_nThickness = m_pView->m_mesh.lineThicknessIndex;
    m_nSkipY = m_pView->m_mesh.skipY;
    m_nSkipX = m_pView->m_mesh.skipX;
    ShowData();
    // The swatch is given the address of the view's own colour, so OnSwatchChanged has nothing to
    // copy and only applies.
    AddSwatch(IDC_MG_COLOUR, &m_pView->m_mesh.lineColour);
    EnableControls();
    return TRUE;
}

void CMeshGridPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_MG_DRAW, m_bDraw);
    DDX_CBIndex(dx, IDC_MG_THICKNESS, m_nThickness);
    DDX_Text(dx, IDC_MG_SKIP_Y, m_nSkipY);
    // Out of range makes UpdateData(TRUE) fail, which is how OnApply reports a count that OnSkip
    // passed over in silence.
    DDV_MinMaxInt(dx, m_nSkipY, 1, 999);
    DDX_Text(dx, IDC_MG_SKIP_X, m_nSkipX);
    DDV_MinMaxInt(dx, m_nSkipX, 1, 999);
}

void CMeshGridPage::EnableControls()
{
    const BOOL on = IsDlgButtonChecked(IDC_MG_DRAW) ? TRUE : FALSE;
    for (int id : {IDC_MG_THICKNESS, IDC_MG_COLOUR, IDC_MG_SKIP_Y, IDC_MG_SKIP_X}) Enable(id, on);
}

void CMeshGridPage::OnDrawGridLines()
{
    if (m_bLoading || !m_pView || !m_pDoc) return;
    const BOOL on = IsDlgButtonChecked(IDC_MG_DRAW) ? TRUE : FALSE;
    // Without a grid there is nothing to lay lines over: the check is taken back and the view's
    // flag keeps its value. EnableControls below then reads the corrected check.
    if (on && !m_pDoc->m_bHasGrid) {
        CheckDlgButton(IDC_MG_DRAW, 0);
        Message("Interpolate Data first or Load Grid");
    } else {
        m_pView->m_mesh.lines = on;
    }
    ApplyPage();
    EnableControls();
}

void CMeshGridPage::OnThickness()
{
    if (m_bLoading || !m_pView) return;
    auto* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_MG_THICKNESS));
    // With no selection the index becomes -1 and the last thickness stays in force.
    m_pView->m_mesh.lineThicknessIndex = box ? box->GetCurSel() : -1;
    // The number is read from the entry's text and cut to a whole one, so an entry of "2.5" would
    // give 2.
    if (m_pView->m_mesh.lineThicknessIndex >= 0)
        m_pView->m_mesh.lineThickness = static_cast<int>(std::trunc(std::atof(ListEntry(IDC_MG_THICKNESS).c_str())));
    ApplyPage();
}

// Each change of a skip edit that reads as a count from 1 to 999 applies; the limits are said on Apply and OK.
void CMeshGridPage::OnSkip()
{
    if (m_bLoading || !m_pView) return;
    // Both edits are read on a change of either. With "0" in Y and "5" in X, Y is refused and
    // keeps its old count while X becomes 5. An edit emptied for retyping is refused in the same
    // way.
    int y = m_pView->m_mesh.skipY, x = m_pView->m_mesh.skipX;
    const bool yOk = readSkip(GetDlgItemText(IDC_MG_SKIP_Y), y), xOk = readSkip(GetDlgItemText(IDC_MG_SKIP_X), x);
    if (!yOk && !xOk) return;
    if (yOk) m_pView->m_mesh.skipY = y;
    if (xOk) m_pView->m_mesh.skipX = x;
    ApplyPage();
}

void CMeshGridPage::OnApply()
{
    // Needed for the range check and its message. The counts are not copied to the view here,
    // because OnSkip already did that for valid text.
    if (!UpdateData(TRUE)) return;
    ApplyPage();
}

void CMeshGridPage::OnOK()
{
    OnApply();
}

// Turns the grid on in the view and repeats that on the Mesh page. SetDrawMesh only sets the check
// and runs no click handler, so the view's flag must be set here. The caller must have a view.
void CMeshGridPage::gridShown()
{
    m_pView->m_show.grid = TRUE;
    if (m_pToolsDlg) m_pToolsDlg->m_pageMesh.SetDrawMesh(TRUE);
}

void CMeshGridPage::OnInterpolate()
{
    if (!m_pView) return;
    {
        // The inner block ends the pin as soon as the interpolation returns, before the other page
        // is updated.
        CModelessDlg::SubDialog pin(m_pToolsDlg);
        m_pView->OnInterpolate();
    }
    if (m_pToolsDlg) {
        // The check follows the view's flag instead of being set to TRUE, since the interpolation
        // may not have turned the grid on.
        m_pToolsDlg->m_pageMesh.SetDrawMesh(m_pView->m_show.grid);
        m_pToolsDlg->m_pageMesh.ReloadRange(TRUE);
    }
    EnableControls();
}

void CMeshGridPage::OnSaveGrid()
{
    if (!m_pDoc) return;
    if (!m_pDoc->m_bHasGrid) {
        Message("No interpolated or loaded grid to save");
        return;
    }
    CModelessDlg::SubDialog pin(m_pToolsDlg);
    m_pDoc->SaveGridAs();
}

void CMeshGridPage::OnLoadGrid()
{
    if (!m_pDoc) return;
    BOOL loaded = FALSE;
    {
        CModelessDlg::SubDialog pin(m_pToolsDlg);
        loaded = m_pDoc->LoadGrid();
    }
    // A load that was cancelled or failed leaves the flags and the display as they were.
    if (!loaded) return;
    m_pDoc->m_bHasGrid = TRUE;
    gridShown();
    ApplyPage();
}

void CMeshGridPage::OnLoadDifference()
{
    if (!m_pDoc) return;
    BOOL done = FALSE;
    {
        CModelessDlg::SubDialog pin(m_pToolsDlg);
        done = m_pDoc->LoadGridDifference();
    }
    // The test is for a grid, not for success: if a grid exists, it is shown even when no
    // difference was loaded. Only a completed difference recomputes the range and the levels.
    if (!m_pDoc->m_bHasGrid) return;
    gridShown();
    if (done) {
        // The contour levels span the difference's range; both pages show the new range and levels.
        m_pView->m_pContour->ComputeLevels();
        if (m_pToolsDlg) {
            m_pToolsDlg->m_pageMesh.ReloadRange(TRUE);
            m_pToolsDlg->m_pageContour.FillLevelList();
        }
    }
    ApplyPage();
}
