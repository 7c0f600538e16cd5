/*
 * Edits the geometry and the options of a grid object through one set of fields. A geometry edit
 * normally makes a round trip when its field loses focus: readAll brings the controls into the
 * members, a setter changes the live geometry, and RefillFromGeometry shows what the geometry then
 * reports. Node counts are also applied while they are typed, with only the matching spacing
 * rewritten. m_bWriting marks the dialog's own writes, so that the edit handlers ignore the
 * notifications these cause. Options wait in the members until OnOK copies them to the grid
 * object, while OnCancel has that object restore its geometry.
 */
#include "GridSettingsDlg.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "GridIds.h"
#include "kv/grid/KVGridding.h"
#include "kv/gridding/grid_layout.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// Without ES_AUTOHSCROLL a field stops taking characters once its width is full, which a long
// coordinate soon reaches.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr int kStatic = 0;  // static texts take no id of their own

// Each entry gives its position, then its size: the buttons start at 273 and are 50 wide, so they
// end at 323 of the dialog's 330 units. Slow opens the radio group with WS_GROUP and Fast must
// follow it directly, because DDX_Radio numbers the buttons in that order.
const KVDialogResource gridSettingsDialog(
    {IDD_GRID_SETTINGS,
     "Grid Settings",
     330,
     236,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU,
     {
         {IDOK, KVCtl::PushButton, "Interpolate", 273, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 273, 24, 50, 14, WS_TABSTOP},
         {kStatic, KVCtl::Static, "U Min:", 14, 22, 30, 8},
         {kStatic, KVCtl::Static, "U Max:", 14, 38, 30, 8},
         {IDC_GS_GROUP, KVCtl::GroupBox, "Output Grid Information", 7, 7, 258, 150},
         {IDC_GS_UMIN, KVCtl::Edit, "", 46, 20, 70, 12, kEdit},
         {IDC_GS_UMAX, KVCtl::Edit, "", 46, 36, 70, 12, kEdit},
         {kStatic, KVCtl::Static, "dU:", 126, 22, 20, 8},
         {kStatic, KVCtl::Static, "nU:", 126, 38, 20, 8},
         {IDC_GS_DU, KVCtl::Edit, "", 148, 20, 70, 12, kEdit},
         {IDC_GS_NU, KVCtl::Edit, "", 148, 36, 70, 12, kEdit},
         {kStatic, KVCtl::Static, "V Min:", 14, 58, 30, 8},
         {kStatic, KVCtl::Static, "V Max:", 14, 74, 30, 8},
         {IDC_GS_VMIN, KVCtl::Edit, "", 46, 56, 70, 12, kEdit},
         {IDC_GS_VMAX, KVCtl::Edit, "", 46, 72, 70, 12, kEdit},
         {kStatic, KVCtl::Static, "dV:", 126, 58, 20, 8},
         {kStatic, KVCtl::Static, "nV:", 126, 74, 20, 8},
         {IDC_GS_DV, KVCtl::Edit, "", 148, 56, 70, 12, kEdit},
         {IDC_GS_NV, KVCtl::Edit, "", 148, 72, 70, 12, kEdit},
         {kStatic, KVCtl::Static, "Spatial Radius:", 14, 178, 52, 8},
         {IDC_GS_RADIUS, KVCtl::Edit, "", 68, 176, 60, 12, kEdit},
         {kStatic, KVCtl::GroupBox, "", 7, 162, 258, 44},
         {IDC_GS_SLOW, KVCtl::RadioButton, "Slow", 140, 178, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_GS_FAST, KVCtl::RadioButton, "Fast", 184, 178, 40, 10, BS_AUTORADIOBUTTON},
         {kStatic, KVCtl::Static, "Angle (degrees):", 14, 94, 56, 8},
         {IDC_GS_ANGLE, KVCtl::Edit, "", 72, 92, 44, 12, kEdit},
         {IDC_GS_DEFAULT, KVCtl::PushButton, "Default", 273, 41, 50, 14, WS_TABSTOP},
         {IDC_GS_BLANK, KVCtl::CheckBox, "Remove Extrapolated Points", 14, 160, 110, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_GS_DUPLICATES, KVCtl::CheckBox, "Remove Duplicate Points", 14, 192, 110, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {kStatic, KVCtl::Static, "Average Distance between", 14, 130, 90, 8},
         {kStatic, KVCtl::Static, "Lines:", 106, 130, 24, 8},
         {kStatic, KVCtl::Static, "Locations:", 176, 130, 36, 8},
         {IDC_GS_LINE_SPACING, KVCtl::Edit, "", 132, 128, 40, 12, kEdit | ES_READONLY},
         {IDC_GS_LOCATION_SPACING, KVCtl::Edit, "", 214, 128, 44, 12, kEdit | ES_READONLY},
         {IDC_GS_METHOD, KVCtl::ComboBox, "", 46, 214, 100, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {kStatic, KVCtl::Static, "Method :", 14, 216, 30, 8},
         {IDC_GS_ITERATIONS, KVCtl::Edit, "", 214, 214, 44, 12, kEdit},
         {IDC_GS_ITERATIONS_LABEL, KVCtl::Static, "Max Iterations:", 160, 216, 52, 8},
         {kStatic, KVCtl::Static, "Reference Point X:", 14, 112, 62, 8},
         {kStatic, KVCtl::Static, "Reference Point Y:", 140, 112, 62, 8},
         {IDC_GS_REF_X, KVCtl::Edit, "", 76, 110, 60, 12, kEdit},
         {IDC_GS_REF_Y, KVCtl::Edit, "", 202, 110, 60, 12, kEdit},
     }});

}  // namespace

// The two bounds of an axis share a handler, as do the two reference coordinates, because their
// values are passed on together. The counts have two handlers each: the change handler applies a
// usable number at once, and the focus handler only has to deal with a count below 2.
BEGIN_MESSAGE_MAP(CGridSettingsDlg, CDialog)
ON_EN_KILLFOCUS(IDC_GS_UMIN, &CGridSettingsDlg::OnKillFocusU)
ON_EN_KILLFOCUS(IDC_GS_UMAX, &CGridSettingsDlg::OnKillFocusU)
ON_EN_KILLFOCUS(IDC_GS_VMIN, &CGridSettingsDlg::OnKillFocusV)
ON_EN_KILLFOCUS(IDC_GS_VMAX, &CGridSettingsDlg::OnKillFocusV)
ON_EN_KILLFOCUS(IDC_GS_DU, &CGridSettingsDlg::OnKillFocusDU)
ON_EN_KILLFOCUS(IDC_GS_DV, &CGridSettingsDlg::OnKillFocusDV)
ON_EN_KILLFOCUS(IDC_GS_NU, &CGridSettingsDlg::OnKillFocusNU)
ON_EN_KILLFOCUS(IDC_GS_NV, &CGridSettingsDlg::OnKillFocusNV)
ON_EN_CHANGE(IDC_GS_NU, &CGridSettingsDlg::OnChangeNU)
ON_EN_CHANGE(IDC_GS_NV, &CGridSettingsDlg::OnChangeNV)
ON_EN_KILLFOCUS(IDC_GS_ANGLE, &CGridSettingsDlg::OnKillFocusAngle)
ON_EN_KILLFOCUS(IDC_GS_REF_X, &CGridSettingsDlg::OnKillFocusReference)
ON_EN_KILLFOCUS(IDC_GS_REF_Y, &CGridSettingsDlg::OnKillFocusReference)
ON_BN_CLICKED(IDC_GS_BLANK, &CGridSettingsDlg::OnBlankClicked)
ON_CBN_SELCHANGE(IDC_GS_METHOD, &CGridSettingsDlg::OnMethodChange)
ON_BN_CLICKED(IDC_GS_DEFAULT, &CGridSettingsDlg::OnDefault)
END_MESSAGE_MAP()

CGridSettingsDlg::CGridSettingsDlg(CKVGridding* gridding, CWnd* parent)
    : CDialog(IDD_GRID_SETTINGS, parent), m_pGridding(gridding), m_pGeometry(gridding->m_pGeometry.get())
{
}

// The option fields take part in every exchange as well, so a handler that reads first and refills
// afterwards writes back the options the user has just set instead of losing them.
void CGridSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_GS_METHOD, m_cbMethod);
    DDX_Text(dx, IDC_GS_DU, m_dU);
    DDX_Text(dx, IDC_GS_DV, m_dV);
    DDX_Text(dx, IDC_GS_RADIUS, m_dRadius);
    DDX_Text(dx, IDC_GS_UMAX, m_dUMax);
    DDX_Text(dx, IDC_GS_UMIN, m_dUMin);
    DDX_Text(dx, IDC_GS_VMAX, m_dVMax);
    DDX_Text(dx, IDC_GS_VMIN, m_dVMin);
    // The member holds the position within the group, 0 for Slow and 1 for Fast; OnInitDialog and
    // OnOK convert it from and to m_bFastBlanking.
    DDX_Radio(dx, IDC_GS_SLOW, m_nBlankSearch);
    DDX_Text(dx, IDC_GS_ANGLE, m_dAngle);
    DDX_Check(dx, IDC_GS_BLANK, m_bBlank);
    DDX_Check(dx, IDC_GS_DUPLICATES, m_bRemoveDuplicates);
    DDX_Text(dx, IDC_GS_LINE_SPACING, m_dLineSpacing);
    DDX_Text(dx, IDC_GS_LOCATION_SPACING, m_dLocationSpacing);
    DDX_Text(dx, IDC_GS_ITERATIONS, m_nMaxIterations);
    DDX_Text(dx, IDC_GS_NU, m_nU);
    DDX_Text(dx, IDC_GS_NV, m_nV);
    DDX_Text(dx, IDC_GS_REF_X, m_dRefX);
    DDX_Text(dx, IDC_GS_REF_Y, m_dRefY);
}

bool CGridSettingsDlg::readAll()
{
    return UpdateData(TRUE) != FALSE;
}

// Setting an edit control's text raises the same change notification as typing does. The flag is
// held for the whole exchange, or OnChangeNU and OnChangeNV would act on it in the middle of the
// refill.
void CGridSettingsDlg::writeAll()
{
    m_bWriting = true;
    UpdateData(FALSE);
    m_bWriting = false;
}

void CGridSettingsDlg::readGeometry()
{
    // Without a geometry the members keep their present values, so a refill then shows the same
    // numbers again.
    if (m_pGeometry) {
        m_pGeometry->GetLocalGridBounds(m_dUMin, m_dUMax, m_dVMin, m_dVMax);
        m_nU = m_pGeometry->GetNU();
        m_nV = m_pGeometry->GetNV();
        // The argument 1 has to match the one OnKillFocusAngle passes to SetAngle, so that the
        // field reads and writes the angle in the same form.
        m_dAngle = m_pGeometry->GetAngle(1);
        m_dRefX = m_pGeometry->GetXCenter();
        m_dRefY = m_pGeometry->GetYCenter();
        m_dU = m_pGeometry->GetDeltaX();
        m_dV = m_pGeometry->GetDeltaY();
    }
}

void CGridSettingsDlg::RefillFromGeometry()
{
    readGeometry();
    writeAll();
}

// Takes the state from the check box and not from m_bBlank, which is only brought up to date by
// the next readAll and is still the old value when the click arrives.
void CGridSettingsDlg::enableBlanking()
{
    const BOOL on = IsDlgButtonChecked(IDC_GS_BLANK) ? TRUE : FALSE;
    for (int id : {IDC_GS_SLOW, IDC_GS_FAST, IDC_GS_RADIUS})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

// Decides by the item data, not by the position in the list: 5 belongs to Minimum Curvature, the
// one method here that leaves the iteration limit open to editing. With nothing selected the field
// is disabled.
void CGridSettingsDlg::enableIterations()
{
    const int item = m_cbMethod.GetCurSel();
    const bool minCurv = item >= 0 && m_cbMethod.GetItemData(item) == 5;
    if (CWnd* w = GetDlgItem(IDC_GS_ITERATIONS)) w->EnableWindow(minCurv ? TRUE : FALSE);
}

BOOL CGridSettingsDlg::OnInitDialog()
{
    // The fields are filled from the grid object before the first exchange writes them: the node-count fields
    // apply what is written into them, and a count written before the geometry was read would replace its own.
    readGeometry();
    // The base class runs the first exchange itself, outside writeAll, so the guard is set by hand
    // around it.
    m_bWriting = true;
    CDialog::OnInitDialog();
    m_bWriting = false;
    m_bBlank = m_pGridding->m_bBlank;
    m_bRemoveDuplicates = m_pGridding->m_bRemoveDuplicates;
    m_dLineSpacing = m_pGridding->m_lineSpacing;
    m_dLocationSpacing = m_pGridding->m_locationSpacing;
    m_dRadius = m_pGridding->m_radius;
    m_nBlankSearch = m_pGridding->m_bFastBlanking ? 1 : 0;
    m_nMaxIterations = m_pGridding->m_nMaxIterations;
    // This second write brings the options loaded above into the controls; enableBlanking must
    // come after it because it looks at the check box.
    RefillFromGeometry();
    enableBlanking();
    m_cbMethod.ResetContent();
    const int nn = m_cbMethod.AddString("Natural Neighbour");
    m_cbMethod.SetItemData(nn, 1);
    const int mc = m_cbMethod.AddString("Minimum Curvature");
    m_cbMethod.SetItemData(mc, 5);
    // Position 0, Natural Neighbour, stands when the stored method matches no item. A stored 5
    // matches the second item and selects position 1.
    int selected = 0;
    for (int i = 0; i < m_cbMethod.GetCount(); ++i)
        if (static_cast<int>(m_cbMethod.GetItemData(i)) == m_pGridding->m_nMethod) selected = i;
    m_cbMethod.SetCurSel(selected);
    enableIterations();
    return TRUE;
}

void CGridSettingsDlg::OnKillFocusU()
{
    if (m_bWriting || !readAll() || !m_pGeometry) return;
    // Turned off before the bounds are set, so that the setting already holds when
    // SetLocalGridBounds runs.
    m_pGeometry->SetKeepingDeltaXConst(0);
    m_pGeometry->SetLocalGridBounds(m_dUMin, m_dUMax, m_dVMin, m_dVMax);
    RefillFromGeometry();
}

void CGridSettingsDlg::OnKillFocusV()
{
    if (m_bWriting || !readAll() || !m_pGeometry) return;
    m_pGeometry->SetKeepingDeltaYConst(0);
    m_pGeometry->SetLocalGridBounds(m_dUMin, m_dUMax, m_dVMin, m_dVMax);
    RefillFromGeometry();
}

void CGridSettingsDlg::OnKillFocusDU()
{
    if (m_bWriting || !readAll() || !m_pGeometry) return;
    // Leaving the field with its value equal to the geometry's spacing changes nothing, so moving
    // through the fields with the Tab key does not set the spacing again.
    if (m_dU != m_pGeometry->GetDeltaX()) {
        m_pGeometry->SetDeltaX(m_dU);
        RefillFromGeometry();
    }
}

void CGridSettingsDlg::OnKillFocusDV()
{
    if (m_bWriting || !readAll() || !m_pGeometry) return;
    if (m_dV != m_pGeometry->GetDeltaY()) {
        m_pGeometry->SetDeltaY(m_dV);
        RefillFromGeometry();
    }
}

void CGridSettingsDlg::OnKillFocusNU()
{
    if (m_bWriting || !readAll() || !m_pGeometry) return;
    // Only counts that applyTypedCount passed over arrive here with work to do: leaving the field
    // at 1 sets both the geometry and the field to 2 and shows the spacing that results.
    if (m_nU < 2) {
        m_nU = 2;
        m_pGeometry->SetNU(2);
        m_dU = m_pGeometry->GetDeltaX();
        writeAll();
    }
}

void CGridSettingsDlg::OnKillFocusNV()
{
    if (m_bWriting || !readAll() || !m_pGeometry) return;
    if (m_nV < 2) {
        m_nV = 2;
        m_pGeometry->SetNV(2);
        m_dV = m_pGeometry->GetDeltaY();
        writeAll();
    }
}

// Runs at each change of the text, so unfinished input is passed over in silence. Typing 25 over
// an empty field applies 2 and then 25; typing 15 ignores the 1 and applies 15.
void CGridSettingsDlg::applyTypedCount(int id, bool alongU)
{
    if (m_bWriting || !m_pGeometry) return;
    // Only the field being typed into is read: a field left half-typed elsewhere is no reason for a message.
    CWnd* field = GetDlgItem(id);
    if (!field) return;
    const std::string text = field->GetWindowText();
    if (text.empty()) return;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // A non-zero character at end means trailing text, as in "12x" or "1.5". The upper limit keeps
    // the cast to int below from changing the value.
    if (errno != 0 || !end || *end != 0 || n < 2 || n > INT_MAX) return;
    const int count = static_cast<int>(n);
    if (alongU) {
        if (count == m_pGeometry->GetNU()) return;
        m_nU = count;
        m_pGeometry->SetNU(count);
        m_dU = m_pGeometry->GetDeltaX();
        m_bWriting = true;
        // Exchanges the spacing field alone. A full writeAll would also replace the text of the
        // count field while the user is still typing in it.
        CDataExchange dx(this, FALSE);
        DDX_Text(&dx, IDC_GS_DU, m_dU);
        m_bWriting = false;
    } else {
        if (count == m_pGeometry->GetNV()) return;
        m_nV = count;
        m_pGeometry->SetNV(count);
        m_dV = m_pGeometry->GetDeltaY();
        m_bWriting = true;
        CDataExchange dx(this, FALSE);
        DDX_Text(&dx, IDC_GS_DV, m_dV);
        m_bWriting = false;
    }
}

void CGridSettingsDlg::OnChangeNU()
{
    applyTypedCount(IDC_GS_NU, true);
}

void CGridSettingsDlg::OnChangeNV()
{
    applyTypedCount(IDC_GS_NV, false);
}

void CGridSettingsDlg::OnKillFocusAngle()
{
    if (m_bWriting || !readAll() || !m_pGeometry) return;
    m_pGeometry->SetAngle(m_dAngle, 1);
    RefillFromGeometry();
}

void CGridSettingsDlg::OnKillFocusReference()
{
    if (m_bWriting || !readAll()) return;
    // The reference point goes through the grid object, not through m_pGeometry, so this handler
    // needs no geometry check; the refill tolerates a null one.
    m_pGridding->SetCenter(m_dRefX, m_dRefY);
    RefillFromGeometry();
}

void CGridSettingsDlg::OnBlankClicked()
{
    enableBlanking();
}

void CGridSettingsDlg::OnMethodChange()
{
    enableIterations();
}

void CGridSettingsDlg::OnDefault()
{
    if (!readAll()) return;
    // Set before UpdateDefaults, so that the call already finds the data marked as changed.
    m_pGridding->m_bDataChanged = TRUE;
    m_pGridding->UpdateDefaults();
    // The grid object owns the geometry and this is a plain pointer to it, so it is fetched again
    // in case UpdateDefaults has put another object in its place.
    m_pGeometry = m_pGridding->m_pGeometry.get();
    RefillFromGeometry();
}

void CGridSettingsDlg::OnOK()
{
    // A field that does not read keeps the dialog open with nothing stored.
    if (!readAll()) return;
    m_pGridding->m_bBlank = m_bBlank;
    m_pGridding->m_bRemoveDuplicates = m_bRemoveDuplicates;
    m_pGridding->m_radius = m_dRadius;
    m_pGridding->m_bFastBlanking = m_nBlankSearch == 1 ? TRUE : FALSE;
    const int item = m_cbMethod.GetCurSel();
    // Falls back to 1, Natural Neighbour, when the list has no selection.
    m_pGridding->m_nMethod = item >= 0 ? static_cast<int>(m_cbMethod.GetItemData(item)) : 1;
    m_pGridding->m_nMaxIterations = m_nMaxIterations;
    EndDialog(IDOK);
}

void CGridSettingsDlg::OnCancel()
{
    // Geometry edits have already reached the grid object, so closing the window alone would not
    // undo them.
    m_pGridding->RestoreGeometry();
    CDialog::OnCancel();
}
