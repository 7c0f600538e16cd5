/*
 * Carries the axis settings between the dialog's controls, the page's members, and the grid view
 * and document that own them. OnInitDialog fills the members and then the controls. A click on a
 * line or label-side box goes straight to the view through readChecks and axesApply, while the
 * frame, steps and label placement wait for OnApply, which checks them before it writes. The
 * latitude/longitude boxes change the document instead and have it build or drop its lines.
 * Handlers that test m_bLoading ignore changes made while it is set.
 */
#include "AxesPage.h"

#include <cmath>

#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/msgmap.h"

using namespace kvtools;

namespace {

// ES_NUMBER is left out on purpose of function: it would refuse the minus sign and decimal point
// that limits and steps need. Bad text is caught later by the exchange.
constexpr DWORD kNumber = ES_AUTOHSCROLL;

// The Y group repeats the X group 132 units to the right (10 becomes 142, 68 becomes 200, 96
// becomes 228), so a control moved in one group needs the same move in the other to stay aligned.
const KVDialogResource kResource(PageTemplate(IDD_AXES_PAGE, "Axes",
                                              {
                                                  Group("X Axis", 4, 2, 128, 148),
                                                  Check(IDC_AP_X_MAJOR, "Major Lines", 10, 12),
                                                  Check(IDC_AP_X_MINOR, "Minor Lines", 68, 12),
                                                  SwatchBox(IDC_AP_X_COLOUR, 10, 26),
                                                  Button(IDC_AP_X_FONT, "Font...", 68, 25, 44),
                                                  Label("Min", 10, 42),
                                                  EditBox(IDC_AP_X_MIN, 68, 42, 58, kNumber),
                                                  Label("Max", 10, 56),
                                                  EditBox(IDC_AP_X_MAX, 68, 56, 58, kNumber),
                                                  Label("Step between major Ticks", 10, 70),
                                                  EditBox(IDC_AP_X_STEP, 68, 82, 58, kNumber),
                                                  Label("Decimal Digits", 10, 98),
                                                  EditBox(IDC_AP_X_DIGITS, 96, 98, 30, kNumber),
                                                  Label("Sub_Ticks", 10, 112),
                                                  EditBox(IDC_AP_X_SUBTICKS, 96, 112, 30, kNumber),
                                                  Check(IDC_AP_X_OUTSIDE, "OutSide", 10, 128),
                                                  Check(IDC_AP_X_VERTICAL, "Vertical", 68, 128),
                                                  Group("Y Axis", 136, 2, 128, 148),
                                                  Check(IDC_AP_Y_MAJOR, "Major Lines", 142, 12),
                                                  Check(IDC_AP_Y_MINOR, "Minor Lines", 200, 12),
                                                  SwatchBox(IDC_AP_Y_COLOUR, 142, 26),
                                                  Button(IDC_AP_Y_FONT, "Font...", 200, 25, 44),
                                                  Label("Min", 142, 42),
                                                  EditBox(IDC_AP_Y_MIN, 200, 42, 58, kNumber),
                                                  Label("Max", 142, 56),
                                                  EditBox(IDC_AP_Y_MAX, 200, 56, 58, kNumber),
                                                  Label("Step between major Ticks", 142, 70),
                                                  EditBox(IDC_AP_Y_STEP, 200, 82, 58, kNumber),
                                                  Label("Decimal Digits", 142, 98),
                                                  EditBox(IDC_AP_Y_DIGITS, 228, 98, 30, kNumber),
                                                  Label("Sub_Ticks", 142, 112),
                                                  EditBox(IDC_AP_Y_SUBTICKS, 228, 112, 30, kNumber),
                                                  Check(IDC_AP_Y_OUTSIDE, "OutSide", 142, 128),
                                                  Check(IDC_AP_Y_VERTICAL, "Vertical", 200, 128),
                                                  Label("Labels:", 4, 154),
                                                  Check(IDC_AP_TOP, "Top", 40, 154),
                                                  Check(IDC_AP_BOTTOM, "Bottom", 76, 154),
                                                  Check(IDC_AP_LEFT, "Left", 124, 154),
                                                  Check(IDC_AP_RIGHT, "Right", 162, 154),
                                                  Check(IDC_AP_LONGITUDE, "Longitude", 4, 172),
                                                  Check(IDC_AP_LATITUDE, "Latitude", 60, 172),
                                                  Button(IDC_AP_LATLON, "Latitude/Longitude", 110, 170, 80),
                                                  Button(IDC_PAGE_APPLY, "Apply", 222, 170, 60),
                                              }));

// DigitsForRange also reports an exponent flag, which is dropped here because the page has a box
// for the digit count only.
int digitsFor(double step)
{
    int digits = 0;
    BOOL exponent = FALSE;
    CKVGridView::DigitsForRange(step, &digits, &exponent);
    return digits;
}

}  // namespace

// The major-line and label-side boxes share one handler because it rereads the whole set of boxes.
// The edit, OutSide and Vertical boxes have no entry, so a change in them waits for Apply, except
// that a click on a Minor Lines box also takes the sub-ticks.
BEGIN_MESSAGE_MAP(CAxesPage, CToolsPage)
ON_WM_SHOWWINDOW()
ON_BN_CLICKED(IDC_AP_X_MAJOR, &CAxesPage::OnLineCheck)
ON_BN_CLICKED(IDC_AP_Y_MAJOR, &CAxesPage::OnLineCheck)
ON_BN_CLICKED(IDC_AP_X_MINOR, &CAxesPage::OnMinorCheck)
ON_BN_CLICKED(IDC_AP_Y_MINOR, &CAxesPage::OnMinorCheck)
ON_BN_CLICKED(IDC_AP_TOP, &CAxesPage::OnLineCheck)
ON_BN_CLICKED(IDC_AP_BOTTOM, &CAxesPage::OnLineCheck)
ON_BN_CLICKED(IDC_AP_LEFT, &CAxesPage::OnLineCheck)
ON_BN_CLICKED(IDC_AP_RIGHT, &CAxesPage::OnLineCheck)
ON_BN_CLICKED(IDC_AP_X_FONT, &CAxesPage::OnXFont)
ON_BN_CLICKED(IDC_AP_Y_FONT, &CAxesPage::OnYFont)
ON_BN_CLICKED(IDC_AP_LONGITUDE, &CAxesPage::OnLongitude)
ON_BN_CLICKED(IDC_AP_LATITUDE, &CAxesPage::OnLatitude)
ON_BN_CLICKED(IDC_AP_LATLON, &CAxesPage::OnLatLonSettings)
ON_BN_CLICKED(IDC_PAGE_APPLY, &CAxesPage::OnApply)
END_MESSAGE_MAP()

CAxesPage::CAxesPage() : CToolsPage(IDD_AXES_PAGE, 4)
{
}

// The count includes the start, and the last tick may lie past the end: 0 to 10 by 2 gives 6,
// while 0 to 10 by 3 gives ceil(3.33) + 1 = 5, the ticks 0, 3, 6, 9 and 12. A descending axis
// works with a negative step: 10 to 0 by -2 also gives 6. Equal ends give 1 for any finite step
// other than 0.
bool CAxesPage::TickCount(double start, double end, double step, int& count)
{
    const double span = end - start;
    if (!std::isfinite(step) || !std::isfinite(span) || step == 0) return false;
    if ((span > 0 && step < 0) || (span < 0 && step > 0)) return false;
    const double n = std::ceil(span / step) + 1;
    // A tiny step can make the quotient overflow to infinity. Both tests must come before the
    // cast, since converting a double that does not fit an int is undefined.
    if (!std::isfinite(n) || n > kMaxTicks) return false;
    count = static_cast<int>(n);
    return true;
}

int CAxesPage::TitleMarginPreset(bool vertical, bool outside, bool linesShown, bool leftRight)
{
    // Rows: vertical, outside, lines shown; columns: left/right, bottom/top.
    static constexpr int kPresets[2][2][2][2] = {
        // horizontal
        {{{3, 3}, {15, 5}}, {{12, 5}, {15, 8}}},
        // vertical
        {{{3, 3}, {5, 15}}, {{5, 12}, {8, 15}}},
    };
    // Each bool indexes as 0 or 1. Horizontal labels outside the frame without lines pick {12, 5}:
    // 12 for left/right and 5 for bottom/top. The same case with vertical labels picks {5, 12},
    // because turning the text swaps the sides on which it needs room.
    return kPresets[vertical][outside][linesShown][leftRight ? 0 : 1];
}

// Loads here what RefreshFromView leaves alone (label sides, colours, placement, sub-ticks) and
// lets that method load the rest.
BOOL CAxesPage::OnInitDialog()
{
    CToolsPage::OnInitDialog();
    if (!m_pView || !m_pDoc) return TRUE;
    CKVGridView* v = m_pView;
    m_bTop = v->m_axes.labelsTop;
    m_bBottom = v->m_axes.labelsBottom;
    m_bLeft = v->m_axes.labelsLeft;
    m_bRight = v->m_axes.labelsRight;
    m_clrX = v->m_axes.colour[2];
    m_clrY = v->m_axes.colour[3];
    m_bXOutside = v->m_axes.xLabelsOutside;
    m_bYOutside = v->m_axes.yLabelsOutside;
    m_bXVertical = v->m_axes.xLabelsVertical;
    m_bYVertical = v->m_axes.yLabelsVertical;
    // The view stores one more than the box shows: 5 in the view reads as 4 here. subTicks and
    // OnApply add the one back.
    m_nXSubTicks = v->m_axes.xSubTicks - 1;
    m_nYSubTicks = v->m_axes.ySubTicks - 1;
    RefreshFromView();
    // Replaces the decimals RefreshFromView has just taken from the view with the number that
    // suits the step, so ShowData has to run again afterwards.
    m_nXDigits = digitsFor(m_pDoc->m_dXTickStep);
    m_nYDigits = digitsFor(m_pDoc->m_dYTickStep);
    ShowData();
    // The swatch is given the address of the member itself. axesApply later copies that member
    // into the view.
    AddSwatch(IDC_AP_X_COLOUR, &m_clrX);
    AddSwatch(IDC_AP_Y_COLOUR, &m_clrY);
    Availability();
    return TRUE;
}

void CAxesPage::RefreshFromView()
{
    if (!m_pView || !m_pDoc) return;
    CKVGridView* v = m_pView;
    m_bXMajor = v->m_axes.xMajorLines;
    m_bXMinor = v->m_axes.xMinorLines;
    m_bYMajor = v->m_axes.yMajorLines;
    m_bYMinor = v->m_axes.yMinorLines;
    m_nXDigits = v->m_axes.xDigits;
    m_nYDigits = v->m_axes.yDigits;
    m_dXStart = m_pDoc->m_dAxisX0;
    m_dXEnd = m_pDoc->m_dAxisX1;
    m_dXStep = m_pDoc->m_dXTickStep;
    m_dYStart = m_pDoc->m_dAxisY0;
    m_dYEnd = m_pDoc->m_dAxisY1;
    m_dYStep = m_pDoc->m_dYTickStep;
    m_bLongitude = m_pDoc->m_bShowLonLines;
    m_bLatitude = m_pDoc->m_bShowLatLines;
    // Without a window only the members are loaded; OnInitDialog calls this method again once the
    // controls exist.
    if (!GetSafeHwnd()) return;
    ShowData();
}

// Each limit check directly follows the transfer of its own field, because it judges the member
// that was just filled. A new field needs its pair kept together in the same way.
void CAxesPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_AP_X_MAJOR, m_bXMajor);
    DDX_Check(dx, IDC_AP_X_MINOR, m_bXMinor);
    DDX_Check(dx, IDC_AP_Y_MAJOR, m_bYMajor);
    DDX_Check(dx, IDC_AP_Y_MINOR, m_bYMinor);
    DDX_Check(dx, IDC_AP_LATITUDE, m_bLatitude);
    DDX_Check(dx, IDC_AP_LONGITUDE, m_bLongitude);
    DDX_Text(dx, IDC_AP_X_MAX, m_dXEnd);
    DDV_MinMaxDouble(dx, m_dXEnd, -1e30, 1e30);
    DDX_Text(dx, IDC_AP_X_MIN, m_dXStart);
    DDV_MinMaxDouble(dx, m_dXStart, -1e30, 1e30);
    DDX_Text(dx, IDC_AP_X_STEP, m_dXStep);
    DDV_MinMaxDouble(dx, m_dXStep, -1e30, 1e30);
    DDX_Text(dx, IDC_AP_Y_MAX, m_dYEnd);
    DDV_MinMaxDouble(dx, m_dYEnd, -1e30, 1e30);
    DDX_Text(dx, IDC_AP_Y_MIN, m_dYStart);
    DDV_MinMaxDouble(dx, m_dYStart, -1e30, 1e30);
    DDX_Text(dx, IDC_AP_Y_STEP, m_dYStep);
    DDV_MinMaxDouble(dx, m_dYStep, -1e30, 1e30);
    DDX_Check(dx, IDC_AP_BOTTOM, m_bBottom);
    DDX_Check(dx, IDC_AP_LEFT, m_bLeft);
    DDX_Check(dx, IDC_AP_RIGHT, m_bRight);
    DDX_Check(dx, IDC_AP_TOP, m_bTop);
    DDX_Text(dx, IDC_AP_X_DIGITS, m_nXDigits);
    DDV_MinMaxInt(dx, m_nXDigits, 0, 20);
    DDX_Text(dx, IDC_AP_Y_DIGITS, m_nYDigits);
    DDV_MinMaxInt(dx, m_nYDigits, 0, 20);
    DDX_Check(dx, IDC_AP_X_OUTSIDE, m_bXOutside);
    DDX_Check(dx, IDC_AP_Y_OUTSIDE, m_bYOutside);
    DDX_Check(dx, IDC_AP_Y_VERTICAL, m_bYVertical);
    DDX_Check(dx, IDC_AP_X_VERTICAL, m_bXVertical);
    DDX_Text(dx, IDC_AP_X_SUBTICKS, m_nXSubTicks);
    // The same 0 to 100 range is used by subTicks when it reads the box without the exchange, so
    // the two limits belong together.
    DDV_MinMaxInt(dx, m_nXSubTicks, 0, 100);
    DDX_Text(dx, IDC_AP_Y_SUBTICKS, m_nYSubTicks);
    DDV_MinMaxInt(dx, m_nYSubTicks, 0, 100);
}

void CAxesPage::OnShowWindow(BOOL show, UINT status)
{
    CToolsPage::OnShowWindow(show, status);
    // The zone, ellipsoid or coordinate mode may have changed while the page was hidden, so the
    // boxes are judged anew at each showing.
    if (show) Availability();
}

// The line boxes need a coordinate mode other than 2, a zone from 1 to 60 and an ellipsoid that is
// not negative. The settings button needs only the mode, because its dialog can choose the
// channels from which a missing zone is detected.
void CAxesPage::Availability()
{
    if (!m_pDoc || !GetSafeHwnd()) return;
    const bool utm = m_pDoc->m_nCoordMode != 2;
    const bool known = utm && m_pDoc->m_nZone >= 1 && m_pDoc->m_nZone <= 60 && m_pDoc->m_nEllipsoid >= 0;
    if (!known) {
        // Only the box is cleared; the document's show flags and its lines stay as they are.
        CheckDlgButton(IDC_AP_LONGITUDE, 0);
        CheckDlgButton(IDC_AP_LATITUDE, 0);
    }
    Enable(IDC_AP_LONGITUDE, known);
    Enable(IDC_AP_LATITUDE, known);
    Enable(IDC_AP_LATLON, utm);
}

// Colours are stored even while the axes are hidden, but redrawing is skipped then. m_bFullRedraw
// also stays set in that case, so a full redraw asked for by OnApply is carried out by the next
// call that finds the axes shown.
void CAxesPage::axesApply()
{
    if (!m_pView) return;
    m_pView->m_axes.colour[2] = m_clrX;
    m_pView->m_axes.colour[3] = m_clrY;
    if (!m_pView->m_axes.show) return;
    m_pView->SetLayerDirty(m_bFullRedraw ? CKVGridView::LayerAll : CKVGridView::LayerAxes);
    m_bFullRedraw = FALSE;
    m_pView->RepaintRule();
}

// Reads the controls directly, not the members, so a click needs no exchange and cannot fail on a
// half-typed number elsewhere on the page. Callers must have checked m_pView.
void CAxesPage::readChecks()
{
    CKVGridView* v = m_pView;
    v->m_axes.xMajorLines = IsDlgButtonChecked(IDC_AP_X_MAJOR) ? TRUE : FALSE;
    v->m_axes.xMinorLines = IsDlgButtonChecked(IDC_AP_X_MINOR) ? TRUE : FALSE;
    v->m_axes.yMajorLines = IsDlgButtonChecked(IDC_AP_Y_MAJOR) ? TRUE : FALSE;
    v->m_axes.yMinorLines = IsDlgButtonChecked(IDC_AP_Y_MINOR) ? TRUE : FALSE;
    v->m_axes.labelsTop = IsDlgButtonChecked(IDC_AP_TOP) ? TRUE : FALSE;
    v->m_axes.labelsBottom = IsDlgButtonChecked(IDC_AP_BOTTOM) ? TRUE : FALSE;
    v->m_axes.labelsLeft = IsDlgButtonChecked(IDC_AP_LEFT) ? TRUE : FALSE;
    v->m_axes.labelsRight = IsDlgButtonChecked(IDC_AP_RIGHT) ? TRUE : FALSE;
}

void CAxesPage::OnLineCheck()
{
    if (m_bLoading || !m_pView) return;
    readChecks();
    axesApply();
}

// The sub-ticks as the field shows them when they read as a count from 0 to 100, else what the view has.
int CAxesPage::subTicks(int id, int current) const
{
    int v = 0;
    // Typing 4 returns 5; text that is no whole number, or 101, returns the current value
    // unchanged.
    return ParseWhole(GetDlgItemText(id), 0, 100, v) ? v + 1 : current;
}

// Takes the typed sub-tick counts along with the boxes, so they reach the view without Apply.
void CAxesPage::OnMinorCheck()
{
    if (m_bLoading || !m_pView) return;
    readChecks();
    m_pView->m_axes.xSubTicks = subTicks(IDC_AP_X_SUBTICKS, m_pView->m_axes.xSubTicks);
    m_pView->m_axes.ySubTicks = subTicks(IDC_AP_Y_SUBTICKS, m_pView->m_axes.ySubTicks);
    axesApply();
}

void CAxesPage::OnXFont()
{
    if (m_pView) ChooseFont(m_pView->m_axes.xLabelFont, m_pView->m_axes.xLabelColour);
}

void CAxesPage::OnYFont()
{
    if (m_pView) ChooseFont(m_pView->m_axes.yLabelFont, m_pView->m_axes.yLabelColour);
}

void CAxesPage::OnLongitude()
{
    if (m_bLoading || !m_pDoc) return;
    m_pDoc->m_bShowLonLines = IsDlgButtonChecked(IDC_AP_LONGITUDE) ? TRUE : FALSE;
    if (m_pDoc->m_bShowLonLines) {
        if (m_pToolsDlg) m_pToolsDlg->m_pageMargins.ReloadMargins();
        // BuildLatLonLines fills both families, so m_latLines can hold lines while latitude is
        // switched off. The show flag, not an empty list, tells whether a family is wanted.
        if (m_pDoc->m_lonLines.empty()) m_pDoc->BuildLatLonLines();
    } else {
        m_pDoc->m_lonLines.clear();
    }
    m_pView->RepaintRule();
}

void CAxesPage::OnLatitude()
{
    if (m_bLoading || !m_pDoc) return;
    m_pDoc->m_bShowLatLines = IsDlgButtonChecked(IDC_AP_LATITUDE) ? TRUE : FALSE;
    if (m_pDoc->m_bShowLatLines) {
        // The list may already be filled by a build started from the longitude box, and is then
        // used as it is.
        if (m_pDoc->m_latLines.empty()) m_pDoc->BuildLatLonLines();
    } else {
        m_pDoc->m_latLines.clear();
    }
    m_pView->RepaintRule();
}

void CAxesPage::OnLatLonSettings()
{
    if (!m_pDoc) return;
    {
        // The braces end the pin's life as soon as the settings dialog returns, before the repaint
        // and the new availability check.
        CModelessDlg::SubDialog pin(m_pToolsDlg);
        m_pDoc->EditLatLonSettings();
    }
    if ((m_pDoc->m_bShowLatLines || m_pDoc->m_bShowLonLines) && m_pView->GetSafeHwnd()) m_pView->Invalidate(FALSE);
    // New channels may have led to a detected zone, which decides whether the line boxes can be
    // used.
    Availability();
}

void CAxesPage::OnApply()
{
    if (!m_pView || !m_pDoc) return;
    // A field past its limits is said by the exchange; nothing is applied then.
    if (!UpdateData(TRUE)) return;
    int xTicks = 0, yTicks = 0;
    // Both axes are tested before anything is written, so a bad Y step cannot leave a new X axis
    // half applied.
    if (!TickCount(m_dXStart, m_dXEnd, m_dXStep, xTicks) || !TickCount(m_dYStart, m_dYEnd, m_dYStep, yTicks)) {
        Message("The step between major ticks does not fit the axis.");
        return;
    }
    // Zero sub-ticks is a valid entry and is stored below as 1, the smallest value this method
    // gives the view.
    m_nXSubTicks = std::max(m_nXSubTicks, 0);
    m_nYSubTicks = std::max(m_nYSubTicks, 0);
    CKVGridDoc* doc = m_pDoc;
    CKVGridView* v = m_pView;
    doc->m_dAxisX0 = m_dXStart;
    doc->m_dAxisX1 = m_dXEnd;
    doc->m_dAxisY0 = m_dYStart;
    doc->m_dAxisY1 = m_dYEnd;
    doc->SetXRange(m_dXStart, m_dXEnd);
    doc->SetYRange(m_dYStart, m_dYEnd);
    doc->m_nXTicks = xTicks;
    doc->m_dXTickStep = m_dXStep;
    doc->m_nYTicks = yTicks;
    doc->m_dYTickStep = m_dYStep;
    v->m_axes.xLabelsOutside = m_bXOutside;
    v->m_axes.yLabelsOutside = m_bYOutside;
    v->m_axes.xLabelsVertical = m_bXVertical;
    v->m_axes.yLabelsVertical = m_bYVertical;
    v->m_axes.xSubTicks = m_nXSubTicks + 1;
    v->m_axes.ySubTicks = m_nYSubTicks + 1;
    // The decimals follow from the new step, and the boxes are rewritten to show the figures in
    // use.
    m_nXDigits = digitsFor(m_dXStep);
    m_nYDigits = digitsFor(m_dYStep);
    v->m_axes.xDigits = m_nXDigits;
    v->m_axes.yDigits = m_nYDigits;
    m_bLoading = true;
    SetDlgItemInt(IDC_AP_X_DIGITS, static_cast<UINT>(m_nXDigits));
    SetDlgItemInt(IDC_AP_Y_DIGITS, static_cast<UINT>(m_nYDigits));
    m_bLoading = false;
    // Y labels and latitude lines set the left and right margins, X labels and longitude lines the
    // bottom and top. Horizontal Y labels outside the frame with latitude lines shown give lr =
    // 15.
    const int lr = TitleMarginPreset(m_bYVertical, m_bYOutside, doc->m_bShowLatLines, true);
    const int bt = TitleMarginPreset(m_bXVertical, m_bXOutside, doc->m_bShowLonLines, false);
    v->m_margins.title[1] = v->m_margins.title[2] = lr;
    v->m_margins.title[0] = v->m_margins.title[3] = bt;
    // Runs after the title margins are stored, so that the Margins page reloads the new values.
    if (m_pToolsDlg) m_pToolsDlg->m_pageMargins.ReloadMargins();
    v->UpdateLabelMargins();
    readChecks();
    // Must be set before axesApply, which reads it to mark all layers dirty instead of the axes
    // alone: new ranges and margins move more than the axes.
    m_bFullRedraw = TRUE;
    axesApply();
}
