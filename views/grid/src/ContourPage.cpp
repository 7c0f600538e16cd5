/*
 * Fills the contour controls from the view's contour object and carries each change back to it.
 * The control handlers write the setting, and where needed mark the layers it alters before the
 * page is applied, since the repaint goes by those marks. Typed levels take a longer way: they
 * gather in the page's own m_levels until Apply sorts them, hands them to the contour object and
 * takes the document's value range from the first and last. While the controls are being filled,
 * m_bLoading keeps the change handlers from writing half-loaded settings back.
 */
#include "ContourPage.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <algorithm>

#include "ContourMap.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

using namespace kvtools;

namespace {

// The order inside each radio pair matters: DDX_Radio exchanges the index of the chosen button
// within its group. Colour must come before Black to match ContourClassColours = 0 and
// ContourSingleColour = 1, and Fixed before Exp. because m_nLabelFormat is 0 for fixed and 1 for
// exponent.
const KVDialogResource kResource(PageTemplate(IDD_CONTOUR_PAGE, "Contour",
                                              {
                                                  Check(IDC_CONTOUR_DRAW_LINES, "Draw Contour Lines", 8, 6),
                                                  Check(IDC_CONTOUR_FILL, "Fill Contour", 8, 20),
                                                  Label("Levels", 8, 36),
                                                  DropList(IDC_CONTOUR_LEVEL_COUNT, 40, 36, 40),
                                                  {IDC_CONTOUR_LEVEL_LIST, KVCtl::ListView, "", 8, 54, 110, 110,
                                                   LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
                                                  Radio(IDC_CONTOUR_COLOUR, "Colour", 128, 6, true),
                                                  Radio(IDC_CONTOUR_BLACK, "Black", 180, 6),
                                                  Label("Line Thickness", 128, 22),
                                                  DropList(IDC_CONTOUR_THICKNESS, 198, 22, 40),
                                                  Check(IDC_CONTOUR_LABELS, "Labels", 128, 40),
                                                  Radio(IDC_CONTOUR_FIXED, "Fixed ", 140, 54, true),
                                                  Radio(IDC_CONTOUR_EXP, "Exp.", 190, 54),
                                                  Label("Decimal digits", 140, 70),
                                                  EditBox(IDC_CONTOUR_DECIMALS, 210, 70, 26),
                                                  Button(IDC_CONTOUR_FONT, "Font...", 240, 69, 44),
                                                  Label("Density", 140, 88),
                                                  SliderBar(IDC_CONTOUR_DENSITY, 140, 100, 140),
                                                  Button(IDC_CONTOUR_APPLY, "Apply", 146, 170, 60),
                                                  Button(IDC_CONTOUR_INTERPOLATE, "Interpolate", 212, 170, 70),
                                              }));

// The contour object stores both the index into this table and the number read from it. Its
// defaults agree: index 16 is "45", and m_nLevels starts at 45. An entry put in before that one
// shifts the meaning of the index, so the default must move with it.
const char* const kLevelCounts[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "15", "20",
                                    "25", "30", "35", "40", "45", "50", "60", "70", "80", "90", "100"};
// A level as typed: a whole finite number and nothing after it.
bool readLevel(const std::string& text, double& out)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    // strtod would take a blank cell as "nothing converted"; here a cell of blanks alone is turned
    // away before the conversion.
    if (!*s) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an ERANGE left by an
    // earlier call would refuse a good number.
    errno = 0;
    const double v = std::strtod(s, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Each test catches a different input: "abc" converts nothing, "12abc" stops at the a, "1e999"
    // overflows with ERANGE, and "nan" or "inf" parse but are not finite. On a refusal out keeps
    // its old value.
    if (end == s || (end && *end) || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Five decimals are for display: 0.1234567 shows as 0.12346 while m_levels keeps the full value
// until the cell is edited.
std::string levelText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", v);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CContourPage, ContourPageBase)
ON_BN_CLICKED(IDC_CONTOUR_DRAW_LINES, &CContourPage::OnDrawLines)
ON_BN_CLICKED(IDC_CONTOUR_FILL, &CContourPage::OnFill)
ON_CBN_SELCHANGE(IDC_CONTOUR_LEVEL_COUNT, &CContourPage::OnLevelCount)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_EDIT_CHANGED, &CContourPage::OnLevelEdited)
ON_BN_CLICKED(IDC_CONTOUR_COLOUR, &CContourPage::OnColourMode)
ON_BN_CLICKED(IDC_CONTOUR_BLACK, &CContourPage::OnColourMode)
ON_CBN_SELCHANGE(IDC_CONTOUR_THICKNESS, &CContourPage::OnThickness)
ON_BN_CLICKED(IDC_CONTOUR_LABELS, &CContourPage::OnLabels)
ON_BN_CLICKED(IDC_CONTOUR_FIXED, &CContourPage::OnLabelFormat)
ON_BN_CLICKED(IDC_CONTOUR_EXP, &CContourPage::OnLabelFormat)
ON_EN_CHANGE(IDC_CONTOUR_DECIMALS, &CContourPage::OnDecimalsChange)
ON_BN_CLICKED(IDC_CONTOUR_FONT, &CContourPage::OnFont)
ON_WM_HSCROLL()
ON_BN_CLICKED(IDC_CONTOUR_INTERPOLATE, &CContourPage::OnInterpolate)
ON_BN_CLICKED(IDC_CONTOUR_APPLY, &CContourPage::OnApply)
END_MESSAGE_MAP()

CContourPage::CContourPage() : ContourPageBase(IDD_CONTOUR_PAGE, 3)
{
    // Each control marks the layers it changes; the page's apply has none of its own.
}

// Neither pointer is tested here, so a caller must first know that the view exists. The handlers
// do this with their m_pView test at the top.
CContourMap& CContourPage::contours() const
{
    return *m_pView->m_pContour;
}

// Changes to the labels alone pass false, so the filled bands are not marked for them. Both marks
// must be set before ApplyPage, which acts on them.
void CContourPage::applyContours(bool bands)
{
    m_pView->SetLayerDirty(CKVGridView::LayerContours);
    if (bands) m_pView->SetLayerDirty(CKVGridView::LayerFilledContours);
    ApplyPage();
}

// The flag alone is not enough: a document flagged as having a grid but holding no nodes counts as
// having none.
bool CContourPage::hasGrid() const
{
    return m_pDoc && m_pDoc->m_bHasGrid && m_pDoc->GetNodeCount() > 0;
}

// Nothing happens while the cells are hidden, so a caller that wants new classes must switch
// m_show.grid on first, as OnInterpolate does. The classes come from the document's value range,
// which therefore has to be up to date before the call.
void CContourPage::newClasses()
{
    if (!m_pView->m_show.grid) return;
    m_pDoc->ComputeNodeClasses(m_pDoc->m_dValueMin, m_pDoc->m_dValueMax, m_pDoc->m_nClassMode);
    // The cells and the legend show the new classes.
    m_pView->SetLayerDirty(CKVGridView::LayerGrid);
    m_pView->SetLayerDirty(CKVGridView::LayerLegend);
}

void CContourPage::meshPageShows()
{
    if (!m_pToolsDlg) return;
    m_pToolsDlg->m_pageMesh.SetDrawMesh(m_pView->m_show.grid);
    m_pToolsDlg->m_pageMesh.ReloadRange(FALSE);
}

void CContourPage::DoDataExchange(CDataExchange* dx)
{
    ContourPageBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONTOUR_LEVEL_LIST, m_levelList);
    DDX_Control(dx, IDC_CONTOUR_LEVEL_COUNT, m_cbLevelCount);
    DDX_Control(dx, IDC_CONTOUR_DENSITY, m_slDensity);
    DDX_Control(dx, IDC_CONTOUR_THICKNESS, m_cbThickness);
    DDX_Radio(dx, IDC_CONTOUR_FIXED, m_nLabelFormat);
    DDX_Radio(dx, IDC_CONTOUR_COLOUR, m_nColourMode);
    DDX_Check(dx, IDC_CONTOUR_LABELS, m_bLabels);
    DDX_Check(dx, IDC_CONTOUR_DRAW_LINES, m_bDrawLines);
    DDX_Check(dx, IDC_CONTOUR_FILL, m_bFill);
}

BOOL CContourPage::OnInitDialog()
{
    // The base finds the Tools dialog, the view and the document, and binds the controls.
    ContourPageBase::OnInitDialog();
    // Without a contour object the controls are bound but stay unfilled.
    if (!m_pView || !m_pView->m_pContour) return TRUE;
    const CContourMap& c = contours();
    m_bDrawLines = m_pView->m_show.contours;
    m_bFill = c.m_bFilled;
    m_nLabelFormat = c.m_bExpLabels ? 1 : 0;
    m_nDecimals = c.m_nDecimals;
    m_nColourMode = c.m_nColourMode;
    m_bLabels = c.m_bLabels;
    // Filling an edit field can send the same change message as typing. The flag goes up before
    // the first control is written and comes down after the last, so none of those messages
    // reaches the contour object.
    m_bLoading = true;
    UpdateData(FALSE);
    FillList(IDC_CONTOUR_LEVEL_COUNT, std::vector<std::string>(std::begin(kLevelCounts), std::end(kLevelCounts)));
    FillList(IDC_CONTOUR_THICKNESS, kSizeList);
    m_cbLevelCount.SetCurSel(c.m_nLevelsIndex);
    m_cbThickness.SetCurSel(c.m_nThicknessIndex);
    // A negative count turned into UINT would show as a huge number, -1 as 4294967295, so it is
    // raised to 0 first.
    SetDlgItemInt(IDC_CONTOUR_DECIMALS, static_cast<UINT>(std::max(m_nDecimals, 0)));
    // The range comes before the position, because a slider holds its position within the range it
    // has at that moment.
    m_slDensity.SetRange(1, 100);
    m_slDensity.SetTicFreq(10);
    m_slDensity.SetPos(c.m_nLabelDensity);
    m_bLoading = false;
    CRect r;
    m_levelList.GetClientRect(&r);
    // The two widths stay inside the list: a client width of 200 gives 49 and 149, two pixels less
    // than the whole.
    m_levelList.InsertColumn(0, "N", LVCFMT_LEFT, r.Width() / 4 - 1);
    m_levelList.InsertColumn(1, "Level", LVCFMT_LEFT, r.Width() * 3 / 4 - 1);
    m_levelList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    FillLevelList();
    // Runs after UpdateData, as the enable rule reads the check boxes themselves and not the
    // members.
    EnableControls();
    return TRUE;
}

// Takes a fresh copy of the contour object's levels, so typed levels that were not applied are
// dropped. The copy is made even while the list has no window; just the rows then wait for a later
// call.
void CContourPage::FillLevelList()
{
    if (!m_pView) return;
    m_levels = contours().m_levels;
    if (!m_levelList.GetSafeHwnd()) return;
    m_levelList.DeleteAllItems();
    for (std::size_t k = 0; k < m_levels.size(); ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%i", static_cast<int>(k + 1));
        const int row = m_levelList.InsertItem(static_cast<int>(k), number);
        m_levelList.SetItemText(row, 1, levelText(m_levels[k]));
        m_levelList.SetCellKind(row, 0, CListCtrl::EditCell);
        m_levelList.SetCellKind(row, 1, CListCtrl::EditCell);
    }
}

// The member is set even without a window; the check box is touched once the page has one.
void CContourPage::SetFill(BOOL on)
{
    m_bFill = on;
    if (GetSafeHwnd()) CheckDlgButton(IDC_CONTOUR_FILL, on ? 1 : 0);
}

void CContourPage::SetDrawLines(BOOL on)
{
    m_bDrawLines = on;
    if (!GetSafeHwnd()) return;
    CheckDlgButton(IDC_CONTOUR_DRAW_LINES, on ? 1 : 0);
    EnableControls();
}

// The label controls need both switches: with the lines off they are disabled even if Labels is
// still checked, and the check itself is kept for when the lines return.
void CContourPage::EnableControls()
{
    const BOOL d = IsDlgButtonChecked(IDC_CONTOUR_DRAW_LINES) ? TRUE : FALSE;
    const BOOL labels = d && IsDlgButtonChecked(IDC_CONTOUR_LABELS) ? TRUE : FALSE;
    for (int id : {IDC_CONTOUR_COLOUR, IDC_CONTOUR_BLACK, IDC_CONTOUR_THICKNESS, IDC_CONTOUR_LABELS}) Enable(id, d);
    for (int id : {IDC_CONTOUR_FIXED, IDC_CONTOUR_EXP, IDC_CONTOUR_DECIMALS, IDC_CONTOUR_DENSITY}) Enable(id, labels);
}

void CContourPage::OnDrawLines()
{
    if (m_bLoading || !m_pView) return;
    if (!hasGrid()) {
        // The click has already set the box, so it is cleared again, and the enable rule run, to
        // match a view without lines.
        CheckDlgButton(IDC_CONTOUR_DRAW_LINES, 0);
        EnableControls();
        Message("Interpolate Data first or Load Grid");
        return;
    }
    m_pView->ShowContourLines(IsDlgButtonChecked(IDC_CONTOUR_DRAW_LINES) ? TRUE : FALSE);
    EnableControls();
    ApplyPage();
}

void CContourPage::OnFill()
{
    if (m_bLoading || !m_pView) return;
    if (!hasGrid()) {
        CheckDlgButton(IDC_CONTOUR_FILL, 0);
        Message("Interpolate Data first or Load Grid");
        return;
    }
    // Switching the fill on hides the cells and tells the Mesh page; switching it off does not
    // bring the cells back.
    contours().m_bFilled = IsDlgButtonChecked(IDC_CONTOUR_FILL) ? TRUE : FALSE;
    if (contours().m_bFilled) {
        // The bands take the cells' place.
        m_pView->m_show.grid = FALSE;
        meshPageShows();
    }
    ApplyPage();
}

void CContourPage::OnLevelCount()
{
    if (m_bLoading || !m_pView) return;
    const int index = m_cbLevelCount.GetCurSel();
    if (index < 0) return;
    CContourMap& c = contours();
    c.m_nLevelsIndex = index;
    // Index 10, for example, is the entry "15" and gives 15 levels. ComputeLevels reads the new
    // count, and FillLevelList copies what it worked out, so these steps keep this order. Levels
    // typed but not applied are replaced.
    c.m_nLevels = static_cast<int>(std::atof(kLevelCounts[index]));
    c.ComputeLevels();
    FillLevelList();
    applyContours(true);
}

LRESULT CContourPage::OnLevelEdited(WPARAM wRow, LPARAM lColumn)
{
    const int row = static_cast<int>(wRow), column = static_cast<int>(lColumn);
    // The row comes with a message, so it is checked against the current levels before it is used
    // as an index.
    if (row < 0 || row >= static_cast<int>(m_levels.size())) return 0;
    const std::size_t k = static_cast<std::size_t>(row);
    if (column != 1) {
        // The row numbers stay as they were.
        char number[16];
        std::snprintf(number, sizeof number, "%i", row + 1);
        m_levelList.SetItemText(row, 0, number);
        return 0;
    }
    double v = 0;
    // On a refusal m_levels still holds the former value, from which the cell text is restored.
    if (!readLevel(m_levelList.GetItemText(row, 1), v)) {
        m_levelList.SetItemText(row, 1, levelText(m_levels[k]));
        Message("A contour level must be a number.");
        return 0;
    }
    // The row keeps its place even if the value is now out of order; sorting waits for Apply.
    m_levels[k] = v;
    return 0;
}

void CContourPage::OnColourMode()
{
    if (m_bLoading || !m_pView) return;
    // One button of the pair is enough to ask: whenever Black is not checked, the class colours
    // apply.
    contours().m_nColourMode = IsDlgButtonChecked(IDC_CONTOUR_BLACK) ? ContourSingleColour : ContourClassColours;
    applyContours(true);
}

void CContourPage::OnThickness()
{
    if (m_bLoading || !m_pView) return;
    const int index = m_cbThickness.GetCurSel();
    if (index < 0) return;
    contours().m_nThicknessIndex = index;
    // The text of the chosen entry is read as a number and cut to a whole one, so an entry of 1.5
    // would give 1.
    contours().m_nLineThickness = static_cast<int>(std::atof(ListEntry(IDC_CONTOUR_THICKNESS).c_str()));
    applyContours(true);
}

void CContourPage::OnLabels()
{
    if (m_bLoading || !m_pView) return;
    contours().m_bLabels = IsDlgButtonChecked(IDC_CONTOUR_LABELS) ? TRUE : FALSE;
    applyContours(false);
    EnableControls();
}

void CContourPage::OnLabelFormat()
{
    if (m_bLoading || !m_pView) return;
    contours().m_bExpLabels = IsDlgButtonChecked(IDC_CONTOUR_EXP) ? TRUE : FALSE;
    applyContours(false);
}

void CContourPage::OnDecimalsChange()
{
    if (m_bLoading || !m_pView) return;
    const std::string text = GetDlgItemText(IDC_CONTOUR_DECIMALS);
    // An emptied field waits for the next digit.
    if (text.empty()) return;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Anything left after the digits refuses the text, as in "3x". The range test refuses -1 and
    // 21, and also a number too long for a long, which strtol returns as its largest or smallest
    // value.
    if (!end || *end || v < 0 || v > 20) {
        Message("The decimal digits must be a whole number from 0 to 20.");
        SetDlgItemInt(IDC_CONTOUR_DECIMALS, static_cast<UINT>(contours().m_nDecimals));
        return;
    }
    // A change message caused by writing the stored number back after a refusal ends here, without
    // a repaint.
    if (static_cast<int>(v) == contours().m_nDecimals) return;
    contours().m_nDecimals = m_nDecimals = static_cast<int>(v);
    applyContours(false);
}

void CContourPage::OnFont()
{
    // The font can be chosen while Labels is checked; otherwise the click does nothing.
    if (m_bLoading || !m_pView || !IsDlgButtonChecked(IDC_CONTOUR_LABELS)) return;
    CContourMap& c = contours();
    if (!ChooseFont(c.m_lfLabels, c.m_clrLabels)) return;
    applyContours(false);
}

void CContourPage::OnHScroll(UINT, UINT, CWnd* bar)
{
    if (m_bLoading || !m_pView) return;
    // Scroll messages of other bars end here. The window handle is compared as well as the
    // pointer, since the same slider may arrive through another CWnd object.
    if (bar != &m_slDensity && (!bar || bar->GetSafeHwnd() != m_slDensity.GetSafeHwnd())) return;
    const int pos = m_slDensity.GetPos();
    // Dragging can report the same position several times; just a new one places the labels again.
    if (pos == contours().m_nLabelDensity) return;
    contours().m_nLabelDensity = pos;
    // The labels are placed again.
    applyContours(false);
}

void CContourPage::OnInterpolate()
{
    if (!m_pView) return;
    {
        // The pin lives in its own block, so it covers the view's interpolation and is gone before
        // the page goes on.
        CModelessDlg::SubDialog pin(m_pToolsDlg);
        m_pView->OnInterpolate();
    }
    if (!hasGrid()) return;
    // The cells must be shown before newClasses, which returns at once while they are hidden. The
    // levels are computed first, so that the list shows those of the new grid.
    m_pView->m_show.grid = TRUE;
    contours().ComputeLevels();
    FillLevelList();
    newClasses();
    meshPageShows();
    applyContours(true);
}

void CContourPage::OnApply()
{
    if (!m_pDoc || !m_pView) return;
    // The typed levels in ascending order: the band colours and the visiting order count on it.
    std::vector<double> levels = m_levels;
    std::sort(levels.begin(), levels.end());
    CContourMap& c = contours();
    // The sorted levels go to the contour object first, and FillLevelList then reads them back.
    // Rows typed as 30, 10, 20 become 10, 20, 30, and the value range becomes 10 to 30.
    c.m_levels = levels;
    FillLevelList();
    // An empty list has no first or last level, so the value range then stays as it was.
    if (!levels.empty()) {
        m_pDoc->m_dValueMin = levels.front();
        m_pDoc->m_dValueMax = levels.back();
    }
    // Called after the range is set, because the classes are computed from it.
    newClasses();
    if (m_pToolsDlg) m_pToolsDlg->m_pageMesh.ReloadRange(FALSE);
    applyContours(true);
}

void CContourPage::OnOK()
{
    // Enter takes the typed levels as Apply does (the Tools dialog then closes).
    OnApply();
}
