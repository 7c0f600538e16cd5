/*
 * Connects the page's controls to the view's legend, scale bar, text, north arrow and print
 * layout. Most handlers act at once: they read their control, write the value into the view or its
 * element, mark the layers concerned and call ApplyPage to repaint. The map scale is typed text,
 * so it goes through readScale, which may refuse it, and its redrawing waits in m_bScaleChanged
 * for the next ApplyPage. While the page sets controls itself, m_bLoading is true and the change
 * handlers return, so that filling the page does not write back to the view.
 */
#include "LegendPage.h"

#include <cmath>
#include <cstdio>

#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/msgmap.h"

using namespace kvtools;

namespace {

// DDX_Radio counts from Vertical and from Fixed, so Horizontal and Exp. must stay the next radio
// buttons after them to be number 1 of their groups.
const KVDialogResource kResource(PageTemplate(IDD_LEGEND_PAGE, "Legend",
                                              {
                                                  Check(IDC_LG_DRAW_LEGEND, "Draw Legend", 8, 6),
                                                  Radio(IDC_LG_VERTICAL, "Vertical ", 80, 6, true),
                                                  Radio(IDC_LG_HORIZONTAL, "Horizontal", 134, 6),
                                                  Check(IDC_LG_WEIGHT, "Draw  Weight", 20, 22),
                                                  Label("Units:", 96, 22),
                                                  EditBox(IDC_LG_UNITS, 124, 22, 80),
                                                  Button(IDC_LG_LEGEND_FONT, "Font...", 212, 21, 44),
                                                  Radio(IDC_LG_FIXED, "Fixed ", 20, 38, true),
                                                  Radio(IDC_LG_EXP, "Exp.", 66, 38),
                                                  Label("Decimals:", 110, 38),
                                                  EditBox(IDC_LG_DECIMALS, 150, 38, 30, ES_AUTOHSCROLL | ES_NUMBER),
                                                  Check(IDC_LG_DRAW_SCALE, "Draw Scale", 8, 60),
                                                  Label("1:", 80, 60),
                                                  DropList(IDC_LG_SCALE, 92, 60, 70, true),
                                                  Button(IDC_LG_SCALE_FONT, "Font...", 212, 59, 44),
                                                  Check(IDC_LG_DRAW_TEXT, "Draw Text", 8, 82),
                                                  EditBox(IDC_LG_TEXT, 20, 96, 184, ES_AUTOHSCROLL),
                                                  Button(IDC_LG_TEXT_FONT, "Font...", 212, 95, 44),
                                                  Check(IDC_LG_NORTH, "Draw North Arrow", 8, 118),
                                                  Check(IDC_LG_PRINT_LAYOUT, "Print Layout ", 8, 134),
                                              }));

// Suggestions only: readScale takes whatever text the box holds, so other scales can be typed.
const std::vector<std::string> kScales = {"500", "1000", "2000", "5000", "10000", "20000"};

}  // namespace

BEGIN_MESSAGE_MAP(CLegendPage, CToolsPage)
ON_BN_CLICKED(IDC_LG_DRAW_LEGEND, &CLegendPage::OnDrawLegend)
ON_BN_CLICKED(IDC_LG_VERTICAL, &CLegendPage::OnOrientation)
ON_BN_CLICKED(IDC_LG_HORIZONTAL, &CLegendPage::OnOrientation)
ON_BN_CLICKED(IDC_LG_WEIGHT, &CLegendPage::OnWeight)
ON_EN_CHANGE(IDC_LG_UNITS, &CLegendPage::OnUnits)
ON_BN_CLICKED(IDC_LG_FIXED, &CLegendPage::OnFormat)
ON_BN_CLICKED(IDC_LG_EXP, &CLegendPage::OnFormat)
ON_EN_CHANGE(IDC_LG_DECIMALS, &CLegendPage::OnDecimals)
ON_BN_CLICKED(IDC_LG_LEGEND_FONT, &CLegendPage::OnLegendFont)
ON_BN_CLICKED(IDC_LG_DRAW_SCALE, &CLegendPage::OnDrawScale)
ON_CONTROL(CBN_KILLFOCUS, IDC_LG_SCALE, &CLegendPage::OnScaleLeft)
ON_BN_CLICKED(IDC_LG_SCALE_FONT, &CLegendPage::OnScaleFont)
ON_BN_CLICKED(IDC_LG_DRAW_TEXT, &CLegendPage::OnDrawText)
ON_EN_CHANGE(IDC_LG_TEXT, &CLegendPage::OnText)
ON_BN_CLICKED(IDC_LG_TEXT_FONT, &CLegendPage::OnTextFont)
ON_BN_CLICKED(IDC_LG_NORTH, &CLegendPage::OnNorthArrow)
ON_BN_CLICKED(IDC_LG_PRINT_LAYOUT, &CLegendPage::OnPrintLayout)
END_MESSAGE_MAP()

CLegendPage::CLegendPage() : CToolsPage(IDD_LEGEND_PAGE, 7)
{
}

// Turns the stored factor back into the number after "1:". A factor of 2 gives 5000 and 0.5 gives
// 20000. Zero means that no scale bar is drawn and cannot be divided by, so the default scale
// stands in for it.
std::string CLegendPage::ScaleText(float factor)
{
    if (factor == 0) return "10000";
    const double n = std::trunc(10000.0 / factor);
    char text[32];
    // A very small factor gives a number beyond the range of int, whose conversion would be
    // undefined: 0.000001 gives about 1e10 and is cut to 2000000000.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(std::clamp(n, -2e9, 2e9)));
    return text;
}

// With the scale bar switched off the text is not looked at, so a bad entry cannot stop the user
// from switching it off. Otherwise "5000" gives 2 and "20000" gives 0.5, while "0" and negative
// numbers are refused.
bool CLegendPage::ScaleFactor(const std::string& text, bool drawScale, float& factor)
{
    if (!drawScale) {
        factor = 0.0f;
        return true;
    }
    double scale = 0;
    if (!ParseNumber(text, scale) || scale <= 0) return false;
    factor = static_cast<float>(10000 / scale);
    return true;
}

// Takes a fresh copy of the view's state into the fields, then shows it and greys what does not
// apply.
BOOL CLegendPage::OnInitDialog()
{
    FillList(IDC_LG_SCALE, kScales);
    CToolsPage::OnInitDialog();
    if (!m_pView) return TRUE;
    CKVGridView* v = m_pView;
    const CLegendElement& l = *v->m_pLegend;
    m_bDrawLegend = v->m_legend.show;
    m_bDrawScale = v->m_legend.drawScale;
    m_bDrawText = v->m_legend.drawText;
    m_bNorthArrow = v->m_legend.drawNorthArrow;
    m_bPrintLayout = v->m_legend.printLayout;
    m_nOrientation = v->m_legend.vertical ? 0 : 1;
    m_bWeight = l.m_bShowWeight;
    m_nFormat = l.m_bExponent ? 1 : 0;
    m_nDecimals = l.m_nDecimals;
    m_strUnits = l.m_strUnits;
    m_strText = v->m_pText->m_strText;
    // Setting the edit boxes raises their change notifications. Without the flag, OnUnits, OnText
    // and OnDecimals would run and repaint while the page is still being filled.
    m_bLoading = true;
    UpdateData(FALSE);
    // The scale has no entry in DoDataExchange, so UpdateData does not show it and it is set
    // separately.
    SetDlgItemText(IDC_LG_SCALE, ScaleText(v->m_legend.scaleFactor));
    m_bLoading = false;
    EnableControls();
    return TRUE;
}

void CLegendPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_LG_UNITS, m_strUnits);
    DDX_Check(dx, IDC_LG_WEIGHT, m_bWeight);
    DDX_Check(dx, IDC_LG_DRAW_LEGEND, m_bDrawLegend);
    DDX_Check(dx, IDC_LG_DRAW_SCALE, m_bDrawScale);
    DDX_Text(dx, IDC_LG_TEXT, m_strText);
    DDX_Check(dx, IDC_LG_DRAW_TEXT, m_bDrawText);
    DDX_Radio(dx, IDC_LG_FIXED, m_nFormat);
    DDX_Text(dx, IDC_LG_DECIMALS, m_nDecimals);
    // This limit is enforced by UpdateData on OK; OnDecimals checks the same range itself while
    // the user types.
    DDV_MinMaxInt(dx, m_nDecimals, 0, 10);
    DDX_Check(dx, IDC_LG_PRINT_LAYOUT, m_bPrintLayout);
    DDX_Check(dx, IDC_LG_NORTH, m_bNorthArrow);
    DDX_Radio(dx, IDC_LG_VERTICAL, m_nOrientation);
}

// Goes by the check boxes as they stand on screen, not by the fields, which the click handlers do
// not refresh. The font buttons are not greyed here; their handlers test the check box instead.
void CLegendPage::EnableControls()
{
    const BOOL legend = checked(IDC_LG_DRAW_LEGEND);
    for (int id : {IDC_LG_UNITS, IDC_LG_WEIGHT, IDC_LG_FIXED, IDC_LG_EXP, IDC_LG_DECIMALS}) Enable(id, legend);
    Enable(IDC_LG_SCALE, checked(IDC_LG_DRAW_SCALE));
    Enable(IDC_LG_TEXT, checked(IDC_LG_DRAW_TEXT));
}

void CLegendPage::ApplyPage()
{
    if (!m_pView) return;
    // A new scale redraws all layers, once. Clearing the flag lets later calls repaint with only
    // the layers their handlers marked.
    if (m_bScaleChanged) {
        m_pView->SetLayerDirty(CKVGridView::LayerAll);
        m_bScaleChanged = FALSE;
    }
    m_pView->RepaintRule();
}

// Applies the page without closing anything. The fields are checked first and the scale second,
// and either refusal stops before the repaint.
void CLegendPage::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (!readScale()) return;
    ApplyPage();
}

// Writes the factor to both places that hold it, the view's legend settings and the scale bar,
// which must stay equal. A refused text changes neither. It does not repaint; the caller follows
// with ApplyPage.
bool CLegendPage::readScale()
{
    const std::string text = GetDlgItemText(IDC_LG_SCALE);
    float factor = m_pView->m_legend.scaleFactor;
    if (!ScaleFactor(text, checked(IDC_LG_DRAW_SCALE), factor)) {
        Message("The scale must be a number above 0.");
        return false;
    }
    // m_fScale keeps the last real scale when the bar is switched off, since a factor of 0 has no
    // scale to divide out.
    if (factor != 0) m_fScale = static_cast<float>(10000 / factor);
    m_pView->m_legend.scaleFactor = factor;
    m_pView->m_pScaleBar->m_fScaleFactor = factor;
    m_bScaleChanged = TRUE;
    return true;
}

// Shows a state that was decided elsewhere and does not touch the view. Before the page has a
// window only the field is set.
void CLegendPage::SetDrawLegend(BOOL on)
{
    m_bDrawLegend = on;
    if (!GetSafeHwnd()) return;
    m_bLoading = true;
    CheckDlgButton(IDC_LG_DRAW_LEGEND, on ? 1 : 0);
    m_bLoading = false;
    EnableControls();
}

// The orientation is settled before the legend appears, so that it is laid out the right way from
// its first drawing. All layers are marked ahead of either branch, because both end in a repaint.
void CLegendPage::OnDrawLegend()
{
    if (m_bLoading || !m_pView) return;
    CKVGridView* v = m_pView;
    const BOOL wanted = checked(IDC_LG_DRAW_LEGEND) ? TRUE : FALSE;
    if (wanted) {
        v->m_legend.vertical = checked(IDC_LG_VERTICAL) ? TRUE : FALSE;
        v->m_pLegend->m_bVertical = v->m_legend.vertical;
        v->m_pLegend->m_bReset = TRUE;
    }
    v->SetLayerDirty(CKVGridView::LayerAll);
    // The view's Show Legend command switches the legend, only when the box asks for the other state.
    if (wanted != v->m_legend.show)
        v->OnShowLegend();
    else
        v->RepaintRule();
    // The box is set from the view's state after the command, so it shows what really happened and
    // not what was asked for.
    SetDrawLegend(v->m_legend.show);
}

// Serves both radio buttons. Clicking the one already chosen changes nothing and returns early.
// The orientation is held by the view's settings and by the legend itself, and both must be
// written together.
void CLegendPage::OnOrientation()
{
    if (m_bLoading || !m_pView || !checked(IDC_LG_DRAW_LEGEND)) return;
    CKVGridView* v = m_pView;
    const BOOL vertical = checked(IDC_LG_VERTICAL) ? TRUE : FALSE;
    if (vertical == v->m_legend.vertical) return;
    v->m_legend.vertical = vertical;
    v->m_pLegend->m_bVertical = vertical;
    v->m_pLegend->m_bReset = TRUE;
    v->SetLayerDirty(CKVGridView::LayerAll);
    EnableControls();
    ApplyPage();
}

void CLegendPage::OnWeight()
{
    if (m_bLoading || !m_pView) return;
    m_pView->m_pLegend->m_bShowWeight = checked(IDC_LG_WEIGHT) ? TRUE : FALSE;
    m_pView->SetLayerDirty(CKVGridView::LayerLegend);
    ApplyPage();
}

// Runs at each keystroke, so the legend follows the typing.
void CLegendPage::OnUnits()
{
    if (m_bLoading || !m_pView) return;
    m_pView->m_pLegend->m_strUnits = GetDlgItemText(IDC_LG_UNITS);
    m_pView->SetLayerDirty(CKVGridView::LayerLegend);
    ApplyPage();
}

void CLegendPage::OnFormat()
{
    if (m_bLoading || !m_pView) return;
    m_pView->m_pLegend->m_bExponent = checked(IDC_LG_EXP) ? TRUE : FALSE;
    m_pView->SetLayerDirty(CKVGridView::LayerLegend);
    ApplyPage();
}

// Each change that reads as decimals from 0 to 10 applies; the limits are said on OK.
void CLegendPage::OnDecimals()
{
    if (m_bLoading || !m_pView) return;
    int v = 0;
    // Typing "10" applies 1 and then 10. Typing "12" applies 1, then the second digit is refused
    // and the legend stays at 1 decimal.
    if (!ParseWhole(GetDlgItemText(IDC_LG_DECIMALS), 0, 10, v)) return;
    m_pView->m_pLegend->m_nDecimals = v;
    m_pView->SetLayerDirty(CKVGridView::LayerLegend);
    ApplyPage();
}

void CLegendPage::OnLegendFont()
{
    if (!m_pView || !checked(IDC_LG_DRAW_LEGEND)) return;
    // A FALSE result leaves without marking the layer or repainting.
    if (!ChooseFont(m_pView->m_pLegend->m_lf, m_pView->m_pLegend->m_clrText)) return;
    m_pView->SetLayerDirty(CKVGridView::LayerLegend);
    ApplyPage();
}

// Reads the scale when the box loses the focus and not at each keystroke, so a half-typed or
// emptied number brings up no message.
void CLegendPage::OnScaleLeft()
{
    if (m_bLoading || !m_pView) return;
    if (readScale()) ApplyPage();
}

// Reads the scale first, because switching the bar on needs a valid one. Switching it off cannot
// fail, as the text is then ignored. Only after that are the layout slot and the view's flags
// changed.
void CLegendPage::OnDrawScale()
{
    if (m_bLoading || !m_pView) return;
    CKVGridView* v = m_pView;
    if (!readScale()) {
        // The scale bar keeps its factor and the check stays as it was.
        m_bLoading = true;
        // The click has already changed the box, so it is put back from the view's flag, with
        // m_bLoading held as for other changes made by the page.
        CheckDlgButton(IDC_LG_DRAW_SCALE, v->m_legend.drawScale ? 1 : 0);
        m_bLoading = false;
        EnableControls();
        return;
    }
    ApplyPage();
    // The whole-map picture's scale-bar slot flips with each click, and its slots are placed again.
    flipSlot(CPageLayout::kScaleSlot);
    v->m_pLayout->RecalcSlots();
    v->m_legend.drawScale = checked(IDC_LG_DRAW_SCALE) ? TRUE : FALSE;
    v->m_legend.drawNorthArrow = checked(IDC_LG_NORTH) ? TRUE : FALSE;
    v->SetLayerDirty(CKVGridView::LayerAll);
    EnableControls();
    ApplyPage();
}

// Turns the slot over instead of setting it from the check box, so it must run exactly once per
// click. The callers return on m_bLoading before they reach it, which keeps the page's own changes
// from flipping a slot.
void CLegendPage::flipSlot(int slot)
{
    BOOL& visible = m_pView->m_pLayout->m_slots[slot].visible;
    visible = visible ? FALSE : TRUE;
}

void CLegendPage::OnScaleFont()
{
    if (!m_pView || !checked(IDC_LG_DRAW_SCALE)) return;
    if (ChooseFont(m_pView->m_pScaleBar->m_lf, m_pView->m_pScaleBar->m_clrText)) ApplyPage();
}

// Hands over the text as well as the switch, so that the element holds what the box shows when it
// is first drawn.
void CLegendPage::OnDrawText()
{
    if (m_bLoading || !m_pView) return;
    flipSlot(CPageLayout::kTextSlot);
    m_pView->m_pText->m_strText = GetDlgItemText(IDC_LG_TEXT);
    m_pView->m_legend.drawText = checked(IDC_LG_DRAW_TEXT) ? TRUE : FALSE;
    EnableControls();
    ApplyPage();
}

void CLegendPage::OnText()
{
    if (m_bLoading || !m_pView) return;
    m_pView->m_pText->m_strText = GetDlgItemText(IDC_LG_TEXT);
    ApplyPage();
}

void CLegendPage::OnTextFont()
{
    if (!m_pView || !checked(IDC_LG_DRAW_TEXT)) return;
    if (ChooseFont(m_pView->m_pText->m_lf, m_pView->m_pText->m_clrText)) ApplyPage();
}

void CLegendPage::OnNorthArrow()
{
    if (m_bLoading || !m_pView) return;
    flipSlot(CPageLayout::kArrowSlot);
    m_pView->m_legend.drawNorthArrow = checked(IDC_LG_NORTH) ? TRUE : FALSE;
    ApplyPage();
}

// The print layout concerns the whole picture, so all layers are marked and not just the legend's.
void CLegendPage::OnPrintLayout()
{
    if (m_bLoading || !m_pView) return;
    m_pView->m_legend.printLayout = checked(IDC_LG_PRINT_LAYOUT) ? TRUE : FALSE;
    m_pView->SetLayerDirty(CKVGridView::LayerAll);
    ApplyPage();
}
