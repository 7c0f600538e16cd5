/*
 * Controls how grid cells or symbols are drawn and which value range the colour classes cover. The
 * document holds two ranges: the full data range, which sets the sliders' ends, and the chosen
 * range, which the edits, sliders and Apply change. A slider writes its value into the edit, and
 * the edit's change notification then does the real work in edited. After a range or class change,
 * recomputeClasses runs before ApplyPage so that the redraw uses the new classes. Several handlers
 * also keep the Contour page in step. m_bLoading stops the handlers while code fills the controls.
 */
#include "MeshPage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ContourMap.h"
#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/imaging/color_scale.h"
#include "kv/ui/msgmap.h"

using namespace kvtools;

namespace {

const KVDialogResource kResource(PageTemplate(IDD_MESH_PAGE, "Mesh",
                                              {
                                                  Check(IDC_MP_DRAW_MESH, "Draw Mesh", 8, 8),
                                                  Radio(IDC_MP_SYMBOL, "Draw Symbol", 20, 24, true),
                                                  Radio(IDC_MP_CELL, "Draw Cell", 20, 38),
                                                  Radio(IDC_MP_VERTEX, "Draw cell around vertex", 20, 52),
                                                  Radio(IDC_MP_EQUAL_RANGE, "Equal Range", 150, 24, true),
                                                  Radio(IDC_MP_EQUAL_WEIGHT, "Equal Weight", 150, 38),
                                                  Label("Shape:", 20, 70),
                                                  DropList(IDC_MP_SHAPE, 52, 70, 90),
                                                  Label("Size:", 150, 70),
                                                  DropList(IDC_MP_SIZE, 176, 70, 40),
                                                  Label("Min data", 8, 96),
                                                  {IDC_MP_MIN_TEXT, KVCtl::Static, "", 50, 98, 70, 8},
                                                  EditBox(IDC_MP_MIN, 124, 96, 70),
                                                  SwatchBox(IDC_MP_MIN_SWATCH, 200, 96),
                                                  SliderBar(IDC_MP_MIN_SLIDER, 8, 112, 220),
                                                  Label("Max data", 8, 134),
                                                  {IDC_MP_MAX_TEXT, KVCtl::Static, "", 50, 136, 70, 8},
                                                  EditBox(IDC_MP_MAX, 124, 134, 70),
                                                  SwatchBox(IDC_MP_MAX_SWATCH, 200, 134),
                                                  SliderBar(IDC_MP_MAX_SLIDER, 8, 150, 220),
                                                  Button(IDC_PAGE_APPLY, "Apply", 146, 170, 60),
                                                  Button(IDC_PAGE_INTERPOLATE, "Interpolate", 212, 170, 70),
                                              }));

// Five decimals are shown, and the text is what gets parsed back: 1.234567 shows as 1.23457, and
// Apply then stores 1.23457.
std::string fixed5(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", v);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMeshPage, CToolsPage)
ON_BN_CLICKED(IDC_MP_DRAW_MESH, &CMeshPage::OnDrawMesh)
ON_BN_CLICKED(IDC_MP_SYMBOL, &CMeshPage::OnDrawMode)
ON_BN_CLICKED(IDC_MP_CELL, &CMeshPage::OnDrawMode)
ON_BN_CLICKED(IDC_MP_VERTEX, &CMeshPage::OnDrawMode)
ON_BN_CLICKED(IDC_MP_EQUAL_RANGE, &CMeshPage::OnClassMode)
ON_BN_CLICKED(IDC_MP_EQUAL_WEIGHT, &CMeshPage::OnClassMode)
ON_CBN_SELCHANGE(IDC_MP_SHAPE, &CMeshPage::OnShape)
ON_CBN_SELCHANGE(IDC_MP_SIZE, &CMeshPage::OnSize)
ON_EN_CHANGE(IDC_MP_MIN, &CMeshPage::OnMinChange)
ON_EN_CHANGE(IDC_MP_MAX, &CMeshPage::OnMaxChange)
ON_WM_HSCROLL()
ON_BN_CLICKED(IDC_PAGE_APPLY, &CMeshPage::OnApply)
ON_BN_CLICKED(IDC_PAGE_INTERPOLATE, &CMeshPage::OnInterpolate)
END_MESSAGE_MAP()

CMeshPage::CMeshPage() : CToolsPage(IDD_MESH_PAGE, 1)
{
    // The classes colour grid nodes or data points, so both layers are listed. The legend and the
    // filled contours are not, and handlers that affect them mark them separately.
    m_applyLayers = {CKVGridView::LayerGrid, CKVGridView::LayerData};
}

// The lower end of the data itself, not the chosen minimum in m_dValueMin. Without a document both
// ends are 0.
double CMeshPage::FullMin() const
{
    return m_pDoc ? m_pDoc->m_dDataMin : 0;
}

double CMeshPage::FullMax() const
{
    return m_pDoc ? m_pDoc->m_dDataMax : 0;
}

BOOL CMeshPage::OnInitDialog()
{
    // Lists come first, since the selections below need their entries.
    FillList(IDC_MP_SHAPE, kShapeList);
    FillList(IDC_MP_SIZE, kSizeList);
    CToolsPage::OnInitDialog();
    if (!m_pView) return TRUE;
    m_bLoading = true;
    CheckDlgButton(IDC_MP_DRAW_MESH, m_pView->m_show.grid ? 1 : 0);
    // The mode is added to the first id, so the symbol, cell and vertex ids must be consecutive in
    // that order and match drawMode. The clamp keeps a stored mode such as 7 on the last button,
    // 2.
    CheckRadioButton(IDC_MP_SYMBOL, IDC_MP_VERTEX, IDC_MP_SYMBOL + std::clamp(m_pView->m_mesh.drawMode, 0, 2));
    const bool weight = m_pDoc && m_pDoc->m_nClassMode == 1;
    CheckDlgButton(IDC_MP_EQUAL_RANGE, weight ? 0 : 1);
    CheckDlgButton(IDC_MP_EQUAL_WEIGHT, weight ? 1 : 0);
    if (auto* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_MP_SHAPE))) box->SetCurSel(m_pView->m_mesh.shapeIndex);
    if (auto* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_MP_SIZE))) box->SetCurSel(m_pView->m_mesh.sizeIndex);
    for (int id : {IDC_MP_MIN_SLIDER, IDC_MP_MAX_SLIDER})
        if (auto* s = dynamic_cast<CSliderCtrl*>(GetDlgItem(id))) {
            // The slider has whole positions from 0 to 100, so it is coarser than the edits.
            // ReloadRange places it, and must come after this range is set.
            s->SetRange(0, 100);
            s->SetTicFreq(10);
        }
    m_bLoading = false;
    ReloadRange(TRUE);
    AddSwatch(IDC_MP_MIN_SWATCH, &m_pView->m_palette.first);
    AddSwatch(IDC_MP_MAX_SWATCH, &m_pView->m_palette.last);
    EnableControls();
    return TRUE;
}

// Setting the text of an edit raises its change notification. With m_bLoading set that is ignored;
// without it, as in OnHScroll, the value is applied.
void CMeshPage::showValue(int id, double value)
{
    SetDlgItemText(id, fixed5(value));
}

// Shows the document's chosen range in edits and sliders without applying it. Pass TRUE when the
// data range itself may have changed, so that the two fixed texts are renewed as well.
void CMeshPage::ReloadRange(BOOL texts)
{
    if (!m_pDoc || !GetSafeHwnd()) return;
    // The flag is restored rather than cleared, so a call made during loading does not end the
    // caller's guard early.
    const bool loading = m_bLoading;
    m_bLoading = true;
    if (texts) {
        SetDlgItemText(IDC_MP_MIN_TEXT, fixed5(FullMin()));
        SetDlgItemText(IDC_MP_MAX_TEXT, fixed5(FullMax()));
    }
    showValue(IDC_MP_MIN, m_pDoc->m_dValueMin);
    showValue(IDC_MP_MAX, m_pDoc->m_dValueMax);
    if (auto* s = dynamic_cast<CSliderCtrl*>(GetDlgItem(IDC_MP_MIN_SLIDER)))
        s->SetPos(SliderPosition(m_pDoc->m_dValueMin, FullMin(), FullMax()));
    if (auto* s = dynamic_cast<CSliderCtrl*>(GetDlgItem(IDC_MP_MAX_SLIDER)))
        s->SetPos(SliderPosition(m_pDoc->m_dValueMax, FullMin(), FullMax()));
    m_bLoading = loading;
}

// Symbol is the fallback, so the result is 0 even when no button is checked.
int CMeshPage::drawMode() const
{
    if (IsDlgButtonChecked(IDC_MP_CELL)) return 1;
    if (IsDlgButtonChecked(IDC_MP_VERTEX)) return 2;
    return 0;
}

void CMeshPage::EnableControls()
{
    const BOOL on = IsDlgButtonChecked(IDC_MP_DRAW_MESH) ? TRUE : FALSE;
    for (int id : {IDC_MP_SYMBOL, IDC_MP_CELL, IDC_MP_VERTEX, IDC_MP_EQUAL_RANGE, IDC_MP_EQUAL_WEIGHT}) Enable(id, on);
    // Shape and size apply to symbols only, so they also need mode 0.
    for (int id : {IDC_MP_SHAPE, IDC_MP_SIZE}) Enable(id, on && drawMode() == 0);
}

// For callers that have already changed the view's flag: setting a check from code sends no click,
// so OnDrawMesh does not run and m_show.grid is untouched.
void CMeshPage::SetDrawMesh(BOOL on)
{
    if (!GetSafeHwnd()) return;
    CheckDlgButton(IDC_MP_DRAW_MESH, on ? 1 : 0);
    EnableControls();
}

// Classes are computed for the grid nodes while the grid is shown and for the data points
// otherwise. m_show.grid, the chosen range and the class mode must therefore be set before this is
// called.
void CMeshPage::recomputeClasses()
{
    if (!m_pDoc || !m_pView) return;
    if (m_pView->m_show.grid)
        m_pDoc->ComputeNodeClasses(m_pDoc->m_dValueMin, m_pDoc->m_dValueMax, m_pDoc->m_nClassMode);
    else
        m_pDoc->ComputeDataClasses(m_pDoc->m_dValueMin, m_pDoc->m_dValueMax, m_pDoc->m_nClassMode);
}

void CMeshPage::OnDrawMesh()
{
    if (m_bLoading || !m_pView || !m_pDoc) return;
    const BOOL on = IsDlgButtonChecked(IDC_MP_DRAW_MESH) ? TRUE : FALSE;
    // The check is taken back and the controls disabled before the message, so the page is already
    // consistent while the message is open.
    if (on && !m_pDoc->m_bHasGrid) {
        CheckDlgButton(IDC_MP_DRAW_MESH, 0);
        EnableControls();
        Message("Interpolate Data first or Load Grid");
        return;
    }
    m_pView->m_show.grid = on;
    if (on && m_pView->m_pContour->m_bFilled) {
        // The cells take the bands' place.
        m_pView->m_pContour->m_bFilled = FALSE;
        // ApplyPage does not cover this layer for this page, so it is marked here; otherwise the
        // old bands could stay on screen.
        m_pView->SetLayerDirty(CKVGridView::LayerFilledContours);
        if (m_pToolsDlg) m_pToolsDlg->m_pageContour.SetFill(FALSE);
    }
    EnableControls();
    ApplyPage();
}

void CMeshPage::OnDrawMode()
{
    if (m_bLoading || !m_pView) return;
    // Stored before ApplyPage so the redraw uses the new mode. EnableControls follows because
    // shape and size depend on it.
    m_pView->m_mesh.drawMode = drawMode();
    EnableControls();
    ApplyPage();
}

void CMeshPage::OnClassMode()
{
    if (m_bLoading || !m_pDoc) return;
    m_pDoc->m_nClassMode = IsDlgButtonChecked(IDC_MP_EQUAL_WEIGHT) ? 1 : 0;
    recomputeClasses();
    // The legend shows the classes, so it is redrawn with them, but only while it is visible.
    if (m_pView->m_legend.show) m_pView->SetLayerDirty(CKVGridView::LayerLegend);
    ApplyPage();
}

void CMeshPage::OnShape()
{
    if (m_bLoading || !m_pView) return;
    auto* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_MP_SHAPE));
    m_pView->m_mesh.shapeIndex = box ? box->GetCurSel() : -1;
    m_pView->m_mesh.symbolShape = ShapeCode(m_pView->m_mesh.shapeIndex);
    ApplyPage();
}

void CMeshPage::OnSize()
{
    if (m_bLoading || !m_pView) return;
    auto* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_MP_SIZE));
    m_pView->m_mesh.sizeIndex = box ? box->GetCurSel() : -1;
    // With no selection the last size is kept. Otherwise the entry's text is read as a number and
    // its fraction dropped.
    if (m_pView->m_mesh.sizeIndex >= 0)
        m_pView->m_mesh.symbolSize = static_cast<int>(std::trunc(std::atof(ListEntry(IDC_MP_SIZE).c_str())));
    ApplyPage();
}

// An edit of either end: the text must read whole as a number and keep the minimum at or below the maximum;
// anything else (a text being typed, a crossing range) changes nothing.
void CMeshPage::edited(int id, bool isMax)
{
    if (m_bLoading || !m_pDoc || !m_pView) return;
    double v = 0;
    if (!ParseNumber(GetDlgItemText(id), v)) return;
    // Equal ends are allowed. With a range of 2 to 8, a minimum of 8 is taken and one of 9 is
    // ignored, leaving 2 in force although the edit shows 9.
    if (isMax ? v < m_pDoc->m_dValueMin : v > m_pDoc->m_dValueMax) return;
    (isMax ? m_pDoc->m_dValueMax : m_pDoc->m_dValueMin) = v;
    // The contour levels are not recomputed while typing; OnApply does that.
    recomputeClasses();
    if (m_pView->m_legend.show) m_pView->SetLayerDirty(CKVGridView::LayerLegend);
    ApplyPage();
}

void CMeshPage::OnMinChange()
{
    edited(IDC_MP_MIN, false);
}

void CMeshPage::OnMaxChange()
{
    edited(IDC_MP_MAX, true);
}

// Turns a slider position into a value and passes it on through the edit. Scroll messages from
// other controls are ignored.
void CMeshPage::OnHScroll(UINT, UINT, CWnd* bar)
{
    if (m_bLoading || !m_pDoc || !bar) return;
    const int id = bar->GetDlgCtrlID();
    if (id != IDC_MP_MIN_SLIDER && id != IDC_MP_MAX_SLIDER) return;
    auto* slider = dynamic_cast<CSliderCtrl*>(bar);
    if (!slider) return;
    const bool isMax = id == IDC_MP_MAX_SLIDER;
    const double v = SliderValue(slider->GetPos(), FullMin(), FullMax());
    const double current = isMax ? m_pDoc->m_dValueMax : m_pDoc->m_dValueMin;
    // The new value is tested against the opposite end before the edit is touched. With 2 to 8
    // chosen, a minimum slider moved to 9 returns to the position for 2.
    if (isMax ? v < m_pDoc->m_dValueMin : v > m_pDoc->m_dValueMax) {
        // Never past the other end: the slider goes back to the value it shows.
        slider->SetPos(SliderPosition(current, FullMin(), FullMax()));
        return;
    }
    // The edit takes the value and applies it as a typed one would.
    showValue(isMax ? IDC_MP_MAX : IDC_MP_MIN, v);
    if (m_pView->m_legend.show) m_pView->SetLayerDirty(CKVGridView::LayerLegend);
}

void CMeshPage::OnApply()
{
    if (!m_pDoc) return;
    double lo = 0, hi = 0;
    // Both texts are read together, which allows a move that typing refuses: with 2 to 8 in force,
    // a minimum of 10 is ignored as it is typed, but once the maximum reads 20, Apply sets 10 to
    // 20. Nothing is stored unless both read as numbers in order.
    if (!ParseNumber(GetDlgItemText(IDC_MP_MIN), lo) || !ParseNumber(GetDlgItemText(IDC_MP_MAX), hi) || lo > hi) {
        Message("Please enter numbers with the minimum not above the maximum.");
        return;
    }
    m_pDoc->m_dValueMin = lo;
    m_pDoc->m_dValueMax = hi;
    // Runs after both ends are stored, so the classes never mix an old end with a new one.
    recomputeClasses();
    // The contour levels span the new range; the Contour page shows them.
    m_pView->m_pContour->ComputeLevels();
    if (m_pToolsDlg) m_pToolsDlg->m_pageContour.FillLevelList();
    ApplyPage();
}

void CMeshPage::OnInterpolate()
{
    if (!m_pView) return;
    {
        CModelessDlg::SubDialog pin(m_pToolsDlg);
        m_pView->OnInterpolate();
    }
    // The check takes the view's state after the run, whether or not a grid came out of it, and
    // the data range is then shown anew.
    SetDrawMesh(m_pView->m_show.grid);
    ReloadRange(TRUE);
}

// Either swatch opens the same colour scale dialog, because the dialog works on the palette's
// whole colour table and not on one end. The control id is therefore not needed.
BOOL CMeshPage::OnSwatchClick(int)
{
    if (!m_pView) return FALSE;
    {
        CModelessDlg::SubDialog pin(m_pToolsDlg);
        GetColorScaleDlgModal(m_pView->GetSafeHwnd(), &m_pView->m_palette.colours, 46, 1, 0, 0);
    }
    // Both swatches are repainted, since one visit to the dialog can change both ends of the
    // palette.
    for (int id : {IDC_MP_MIN_SWATCH, IDC_MP_MAX_SWATCH})
        if (CWnd* w = GetDlgItem(id)) w->Invalidate();
    return FALSE;
}
