#include "ContourPage.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <algorithm>

#include "ContourMap.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

const KVDialogResource contourPage(
    {IDD_CONTOUR_PAGE,
     "Contour",
     250,
     170,
     "MS Sans Serif",
     8,
     WS_CHILD,
     {
         {IDC_CONTOUR_DRAW_LINES, KVCtl::CheckBox, "Draw Contour Lines", 7, 7, 95, 10, kCheck},
         {IDC_CONTOUR_FILL, KVCtl::CheckBox, "Fill Contour", 7, 20, 95, 10, kCheck},
         {0, KVCtl::Static, "Levels", 7, 37, 30, 8},
         {IDC_CONTOUR_LEVEL_COUNT, KVCtl::ComboBox, "", 40, 35, 40, 120, kList},
         {IDC_CONTOUR_LEVEL_LIST, KVCtl::ListView, "", 7, 52, 100, 110,
          LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
         {IDC_CONTOUR_COLOUR, KVCtl::RadioButton, "Colour", 115, 7, 45, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_CONTOUR_BLACK, KVCtl::RadioButton, "Black", 165, 7, 45, 10, BS_AUTORADIOBUTTON},
         {0, KVCtl::Static, "Line Thickness", 115, 23, 55, 8},
         {IDC_CONTOUR_THICKNESS, KVCtl::ComboBox, "", 175, 21, 40, 120, kList},
         {IDC_CONTOUR_LABELS, KVCtl::CheckBox, "Labels", 115, 38, 60, 10, kCheck},
         {IDC_CONTOUR_FIXED, KVCtl::RadioButton, "Fixed ", 115, 52, 45, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_CONTOUR_EXP, KVCtl::RadioButton, "Exp.", 165, 52, 45, 10, BS_AUTORADIOBUTTON},
         {0, KVCtl::Static, "Decimal digits", 115, 68, 55, 8},
         {IDC_CONTOUR_DECIMALS, KVCtl::Edit, "", 175, 66, 25, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {IDC_CONTOUR_FONT, KVCtl::PushButton, "A", 205, 65, 20, 14, WS_TABSTOP},
         {0, KVCtl::Static, "Density", 115, 84, 40, 8},
         {IDC_CONTOUR_DENSITY, KVCtl::Slider, "", 115, 94, 120, 16, TBS_AUTOTICKS | WS_TABSTOP},
         {IDC_CONTOUR_APPLY, KVCtl::PushButton, "Apply", 115, 148, 50, 14, WS_TABSTOP},
         {IDC_CONTOUR_INTERPOLATE, KVCtl::PushButton, "Interpolate", 170, 148, 60, 14, WS_TABSTOP},
     }});

const char* const kLevelCounts[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "15", "20",
                                    "25", "30", "35", "40", "45", "50", "60", "70", "80", "90", "100"};
const char* const kThicknesses[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "15",
                                    "20", "25", "30", "40", "50", "60", "70", "80", "90", "100"};

// A level as typed: a whole finite number and nothing after it.
bool readLevel(const std::string& text, double& out)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (!*s) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == s || (end && *end) || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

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

CContourPage::CContourPage(CKVGridView* view, CWnd* parent) : ContourPageBase(IDD_CONTOUR_PAGE, parent), m_pView(view)
{
}

CContourMap& CContourPage::contours() const
{
    return *m_pView->m_pContour;
}

bool CContourPage::hasGrid() const
{
    return m_pDoc && m_pDoc->m_bHasGrid && m_pDoc->GetNodeCount() > 0;
}

void CContourPage::message(const std::string& text)
{
    AfxMessageBox(text);
}

void CContourPage::mark(int layer)
{
    m_pView->SetLayerDirty(layer);
}

void CContourPage::newClasses()
{
    if (!m_pView->m_bShowGrid) return;
    m_pDoc->ComputeNodeClasses(m_pDoc->m_dValueMin, m_pDoc->m_dValueMax, m_pDoc->m_nClassMode);
    // The cells and the legend show the new classes.
    mark(CKVGridView::LayerGrid);
    mark(CKVGridView::LayerLegend);
}

void CContourPage::applyPage()
{
    if (m_pView->m_bStretchLayers) {
        m_pView->SetLayerDirty(CKVGridView::LayerAll);
        m_pView->m_bStretchLayers = FALSE;
    }
    if (m_pView->GetSafeHwnd()) m_pView->Invalidate(FALSE);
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
    m_pDoc = m_pView ? m_pView->m_pDoc : nullptr;
    const CContourMap& c = contours();
    m_bDrawLines = m_pView->m_bShowContours;
    m_bFill = c.m_bFilled;
    m_nLabelFormat = c.m_bExpLabels ? 1 : 0;
    m_nDecimals = c.m_nDecimals;
    m_nColourMode = c.m_nColourMode;
    m_bLabels = c.m_bLabels;
    ContourPageBase::OnInitDialog();
    for (const char* entry : kLevelCounts) m_cbLevelCount.AddString(entry);
    for (const char* entry : kThicknesses) m_cbThickness.AddString(entry);
    m_cbLevelCount.SetCurSel(c.m_nLevelsIndex);
    m_cbThickness.SetCurSel(c.m_nThicknessIndex);
    SetDlgItemInt(IDC_CONTOUR_DECIMALS, static_cast<UINT>(std::max(m_nDecimals, 0)));
    m_slDensity.SetRange(1, 100);
    m_slDensity.SetTicFreq(10);
    m_slDensity.SetPos(c.m_nLabelDensity);
    CRect r;
    m_levelList.GetClientRect(&r);
    m_levelList.InsertColumn(0, "N", LVCFMT_LEFT, r.Width() / 4 - 1);
    m_levelList.InsertColumn(1, "Level", LVCFMT_LEFT, r.Width() * 3 / 4 - 1);
    m_levelList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    FillLevelList();
    EnableControls();
    return TRUE;
}

void CContourPage::FillLevelList()
{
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

void CContourPage::EnableControls()
{
    const BOOL d = IsDlgButtonChecked(IDC_CONTOUR_DRAW_LINES) ? TRUE : FALSE;
    const BOOL labels = d && IsDlgButtonChecked(IDC_CONTOUR_LABELS) ? TRUE : FALSE;
    for (int id : {IDC_CONTOUR_COLOUR, IDC_CONTOUR_BLACK, IDC_CONTOUR_THICKNESS, IDC_CONTOUR_LABELS})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(d);
    for (int id : {IDC_CONTOUR_FIXED, IDC_CONTOUR_EXP, IDC_CONTOUR_DECIMALS, IDC_CONTOUR_DENSITY})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(labels);
}

void CContourPage::OnDrawLines()
{
    if (!hasGrid()) {
        CheckDlgButton(IDC_CONTOUR_DRAW_LINES, 0);
        message("Interpolate Data first or Load Grid");
    } else {
        m_pView->m_bShowContours = contours().m_bLines = IsDlgButtonChecked(IDC_CONTOUR_DRAW_LINES) ? TRUE : FALSE;
        applyPage();
    }
    EnableControls();
}

void CContourPage::OnFill()
{
    if (!hasGrid()) {
        CheckDlgButton(IDC_CONTOUR_FILL, 0);
        message("Interpolate Data first or Load Grid");
        return;
    }
    contours().m_bFilled = IsDlgButtonChecked(IDC_CONTOUR_FILL) ? TRUE : FALSE;
    if (contours().m_bFilled) m_pView->m_bShowGrid = FALSE;
    applyPage();
}

void CContourPage::OnLevelCount()
{
    const int index = m_cbLevelCount.GetCurSel();
    if (index < 0) return;
    CContourMap& c = contours();
    c.m_nLevelsIndex = index;
    c.m_nLevels = static_cast<int>(std::atof(kLevelCounts[index]));
    c.ComputeLevels();
    FillLevelList();
    mark(CKVGridView::LayerFilledContours);
    mark(CKVGridView::LayerContours);
    applyPage();
}

LRESULT CContourPage::OnLevelEdited(WPARAM wRow, LPARAM lColumn)
{
    const int row = static_cast<int>(wRow), column = static_cast<int>(lColumn);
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
    if (!readLevel(m_levelList.GetItemText(row, 1), v)) {
        m_levelList.SetItemText(row, 1, levelText(m_levels[k]));
        message("A contour level must be a number.");
        return 0;
    }
    m_levels[k] = v;
    return 0;
}

void CContourPage::OnColourMode()
{
    contours().m_nColourMode = IsDlgButtonChecked(IDC_CONTOUR_BLACK) ? ContourSingleColour : ContourClassColours;
    mark(CKVGridView::LayerFilledContours);
    mark(CKVGridView::LayerContours);
    applyPage();
}

void CContourPage::OnThickness()
{
    const int index = m_cbThickness.GetCurSel();
    if (index < 0) return;
    contours().m_nThicknessIndex = index;
    contours().m_nLineThickness = static_cast<int>(std::atof(kThicknesses[index]));
    mark(CKVGridView::LayerFilledContours);
    mark(CKVGridView::LayerContours);
    applyPage();
}

void CContourPage::OnLabels()
{
    contours().m_bLabels = IsDlgButtonChecked(IDC_CONTOUR_LABELS) ? TRUE : FALSE;
    mark(CKVGridView::LayerContours);
    applyPage();
    EnableControls();
}

void CContourPage::OnLabelFormat()
{
    contours().m_bExpLabels = IsDlgButtonChecked(IDC_CONTOUR_EXP) ? TRUE : FALSE;
    mark(CKVGridView::LayerContours);
    applyPage();
}

void CContourPage::OnDecimalsChange()
{
    const std::string text = GetDlgItemText(IDC_CONTOUR_DECIMALS);
    // An emptied field waits for the next digit.
    if (text.empty()) return;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (!end || *end || v < 0 || v > 20) {
        message("The decimal digits must be a whole number from 0 to 20.");
        SetDlgItemInt(IDC_CONTOUR_DECIMALS, static_cast<UINT>(contours().m_nDecimals));
        return;
    }
    if (static_cast<int>(v) == contours().m_nDecimals) return;
    contours().m_nDecimals = m_nDecimals = static_cast<int>(v);
    mark(CKVGridView::LayerContours);
    applyPage();
}

void CContourPage::OnFont()
{
    if (!IsDlgButtonChecked(IDC_CONTOUR_LABELS)) return;
    CContourMap& c = contours();
    CFontDialog dialog(&c.m_lfLabels, CF_EFFECTS | CF_SCREENFONTS, nullptr, this);
    dialog.m_cf.rgbColors = c.m_clrLabels;
    if (dialog.DoModal() != IDOK) return;
    dialog.GetCurrentFont(&c.m_lfLabels);
    c.m_clrLabels = dialog.GetColor();
    mark(CKVGridView::LayerContours);
    applyPage();
}

void CContourPage::OnHScroll(UINT, UINT, CWnd* bar)
{
    if (bar != &m_slDensity && (!bar || bar->GetSafeHwnd() != m_slDensity.GetSafeHwnd())) return;
    const int pos = m_slDensity.GetPos();
    if (pos == contours().m_nLabelDensity) return;
    contours().m_nLabelDensity = pos;
    // The labels are placed again.
    mark(CKVGridView::LayerContours);
    applyPage();
}

void CContourPage::OnInterpolate()
{
    m_pView->OnInterpolate();
    if (!hasGrid()) return;
    m_pView->m_bShowGrid = TRUE;
    contours().ComputeLevels();
    FillLevelList();
    newClasses();
    mark(CKVGridView::LayerFilledContours);
    mark(CKVGridView::LayerContours);
    applyPage();
}

void CContourPage::OnApply()
{
    if (!m_pDoc) return;
    // The typed levels in ascending order: the band colours and the visiting order count on it.
    std::vector<double> levels = m_levels;
    std::sort(levels.begin(), levels.end());
    CContourMap& c = contours();
    c.m_levels = levels;
    FillLevelList();
    if (!levels.empty()) {
        m_pDoc->m_dValueMin = levels.front();
        m_pDoc->m_dValueMax = levels.back();
    }
    newClasses();
    mark(CKVGridView::LayerContours);
    mark(CKVGridView::LayerFilledContours);
    applyPage();
}

void CContourPage::OnOK()
{
    OnApply();
}
