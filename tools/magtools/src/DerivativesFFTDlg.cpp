/*
 * Collects the channels, grid and window widths for an FFT derivative run, and starts it. On
 * opening, the channel lists are filled and m_engine builds a geometry from the lines, whose
 * proposed grid fills the fields. Edits of counts, bounds and angle are passed to that geometry
 * and its answers are shown again. OnOK asks for confirmation and hands the settings to
 * RunFFTDerivatives, whose progress texts come back through OnText. The session must be set before
 * DoModal.
 */
#include "DerivativesFFTDlg.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "FFTNodeCount.h"
#include "MagToolsIds.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"

namespace {

constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Style of the fields that show derived values: read-only and without a tab stop.
constexpr DWORD kShown = ES_AUTOHSCROLL | WS_BORDER | ES_READONLY;

const KVDialogResource fftDialog(
    {IDD_FFT_DERIVATIVES,
     "Derivatives by FFT",
     360,
     262,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::GroupBox, "Input Data Channel", 7, 4, 180, 28},
         {IDC_FD_DATA, KVCtl::ComboBox, "", 14, 15, 166, 80, kCombo},
         {-1, KVCtl::GroupBox, "Coordinates", 7, 36, 180, 46},
         {-1, KVCtl::Static, "X :", 14, 49, 20, 8},
         {IDC_FD_X, KVCtl::ComboBox, "", 35, 47, 145, 80, kCombo},
         {-1, KVCtl::Static, "Y :", 14, 65, 20, 8},
         {IDC_FD_Y, KVCtl::ComboBox, "", 35, 63, 145, 80, kCombo},
         {IDC_FD_Z, KVCtl::ComboBox, "", 35, 63, 145, 80, kCombo, true},
         {-1, KVCtl::GroupBox, "Output Channels Information", 7, 86, 180, 110},
         {IDC_FD_CREATE, KVCtl::RadioButton, "Create", 14, 98, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_FD_OVERWRITE, KVCtl::RadioButton, "Overwrite", 80, 98, 60, 10, BS_AUTORADIOBUTTON},
         {IDC_FD_DX_NAME, KVCtl::Edit, "", 14, 114, 75, 12, kEdit},
         {IDC_FD_DX, KVCtl::ComboBox, "", 94, 114, 86, 80, kCombo},
         {IDC_FD_DY_NAME, KVCtl::Edit, "", 14, 132, 75, 12, kEdit},
         {IDC_FD_DY, KVCtl::ComboBox, "", 94, 132, 86, 80, kCombo},
         {IDC_FD_DZ_NAME, KVCtl::Edit, "", 14, 150, 75, 12, kEdit},
         {IDC_FD_DZ, KVCtl::ComboBox, "", 94, 150, 86, 80, kCombo},
         {-1, KVCtl::Static, "Use Tukey(cosine bell) window :", 14, 168, 130, 8},
         {-1, KVCtl::Static, "ax = ", 14, 180, 18, 8},
         {IDC_FD_AX, KVCtl::Edit, "", 32, 178, 25, 12, kEdit},
         {-1, KVCtl::Static, "%", 59, 180, 8, 8},
         {-1, KVCtl::Static, "ay = ", 80, 180, 18, 8},
         {IDC_FD_AY, KVCtl::Edit, "", 98, 178, 25, 12, kEdit},
         {-1, KVCtl::Static, "%", 125, 180, 8, 8},
         {-1, KVCtl::GroupBox, "Output Grid Information", 195, 4, 158, 210},
         {-1, KVCtl::Static, "MinU", 202, 17, 30, 8},
         {IDC_FD_MIN_U, KVCtl::Edit, "", 235, 15, 110, 12, kEdit},
         {-1, KVCtl::Static, "MaxU", 202, 33, 30, 8},
         {IDC_FD_MAX_U, KVCtl::Edit, "", 235, 31, 110, 12, kEdit},
         {-1, KVCtl::Static, "MinV", 202, 49, 30, 8},
         {IDC_FD_MIN_V, KVCtl::Edit, "", 235, 47, 110, 12, kEdit},
         {-1, KVCtl::Static, "MaxV", 202, 65, 30, 8},
         {IDC_FD_MAX_V, KVCtl::Edit, "", 235, 63, 110, 12, kEdit},
         {-1, KVCtl::Static, "Nu", 202, 81, 30, 8},
         {IDC_FD_NU, KVCtl::Edit, "", 235, 79, 40, 12, kEdit},
         {-1, KVCtl::Static, "dU", 280, 81, 15, 8},
         {IDC_FD_DU, KVCtl::Edit, "", 295, 79, 50, 12, kShown},
         {-1, KVCtl::Static, "Nv", 202, 97, 30, 8},
         {IDC_FD_NV, KVCtl::Edit, "", 235, 95, 40, 12, kEdit},
         {-1, KVCtl::Static, "dV", 280, 97, 15, 8},
         {IDC_FD_DV, KVCtl::Edit, "", 295, 95, 50, 12, kShown},
         {-1, KVCtl::Static, "Angle :", 202, 113, 30, 8},
         {IDC_FD_ANGLE, KVCtl::Edit, "", 235, 111, 60, 12, kEdit},
         {-1, KVCtl::Static, "Centre X", 202, 129, 30, 8},
         {IDC_FD_CENTRE_X, KVCtl::Edit, "", 235, 127, 110, 12, kShown},
         {-1, KVCtl::Static, "Centre Y", 202, 145, 30, 8},
         {IDC_FD_CENTRE_Y, KVCtl::Edit, "", 235, 143, 110, 12, kShown},
         {-1, KVCtl::Static, "Average distance between lines :", 202, 161, 110, 8},
         {IDC_FD_LINE_SPACING, KVCtl::Edit, "", 295, 171, 50, 12, kShown},
         {-1, KVCtl::Static, "Average distance between locations : ", 202, 187, 125, 8},
         {IDC_FD_LOC_SPACING, KVCtl::Edit, "", 295, 197, 50, 12, kShown},
         {IDC_FD_SET_GRID, KVCtl::PushButton, "Set Grid", 14, 200, 50, 14, WS_TABSTOP},
         {IDC_FD_ADV, KVCtl::PushButton, "ADV", 80, 200, 50, 14, WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Apply", 115, 240, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 190, 240, 55, 14, WS_TABSTOP},
     }});

// The list item of the first channel, in file order, whose upper-cased name passes the test; -1 without one.
template <class Test>
int firstInFileOrder(const std::vector<kvmag::ListedChannel>& items, Test test)
{
    // The result is a list index, but the comparison is on channel numbers: if items 0 and 1 hold
    // channels 7 and 3 and both pass, 1 is returned.
    int best = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (test(kvmag::Upper(items[i].name)) && (best < 0 || items[i].channel < items[best].channel))
            best = static_cast<int>(i);
    return best;
}

// Picks a default item in three steps: the exact name, then each key as a part of a name, then the
// fallback index held within the list. Keys are tried in order, so "UTM_X" beats a plain "X" even
// when the latter comes first in the file. Both equal and keys must be upper case, because the
// names are compared upper-cased. With one item and fallback 2 the result is 0; with an empty list
// it is -1.
int byKeys(const std::vector<kvmag::ListedChannel>& items, const char* equal, std::initializer_list<const char*> keys,
           int fallback)
{
    if (equal) {
        const int i = firstInFileOrder(items, [&](const std::string& n) { return n == equal; });
        if (i >= 0) return i;
    }
    for (const char* key : keys) {
        const int i = firstInFileOrder(items, [&](const std::string& n) { return n.find(key) != std::string::npos; });
        if (i >= 0) return i;
    }
    return items.empty() ? -1 : std::min<int>(fallback, static_cast<int>(items.size()) - 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDerivativesFFTDlg, CDialog)
ON_CBN_SELCHANGE(IDC_FD_DATA, &CDerivativesFFTDlg::OnDataChannel)
ON_CBN_SELCHANGE(IDC_FD_X, &CDerivativesFFTDlg::OnCoordinates)
ON_CBN_SELCHANGE(IDC_FD_Y, &CDerivativesFFTDlg::OnCoordinates)
ON_BN_CLICKED(IDC_FD_CREATE, &CDerivativesFFTDlg::OnOutputMode)
ON_BN_CLICKED(IDC_FD_OVERWRITE, &CDerivativesFFTDlg::OnOutputMode)
ON_BN_CLICKED(IDC_FD_ADV, &CDerivativesFFTDlg::OnAdvanced)
ON_BN_CLICKED(IDC_FD_SET_GRID, &CDerivativesFFTDlg::OnSetGrid)
ON_EN_KILLFOCUS(IDC_FD_NU, &CDerivativesFFTDlg::OnNodeCountU)
ON_EN_KILLFOCUS(IDC_FD_NV, &CDerivativesFFTDlg::OnNodeCountV)
ON_EN_KILLFOCUS(IDC_FD_MIN_U, &CDerivativesFFTDlg::OnBounds)
ON_EN_KILLFOCUS(IDC_FD_MAX_U, &CDerivativesFFTDlg::OnBounds)
ON_EN_KILLFOCUS(IDC_FD_MIN_V, &CDerivativesFFTDlg::OnBounds)
ON_EN_KILLFOCUS(IDC_FD_MAX_V, &CDerivativesFFTDlg::OnBounds)
ON_EN_KILLFOCUS(IDC_FD_ANGLE, &CDerivativesFFTDlg::OnAngle)
ON_MESSAGE(UM_TEXT, &CDerivativesFFTDlg::OnText)
END_MESSAGE_MAP()

CDerivativesFFTDlg::CDerivativesFFTDlg(CWnd* parent) : CDialog(IDD_FFT_DERIVATIVES, parent)
{
}

CDerivativesFFTDlg::~CDerivativesFFTDlg()
{
    m_progress.Clear();
}

void CDerivativesFFTDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_FD_DZ, m_dzList);
    DDX_Control(dx, IDC_FD_DY, m_dyList);
    DDX_Control(dx, IDC_FD_DX, m_dxList);
    DDX_Control(dx, IDC_FD_DATA, m_dataList);
    DDX_Control(dx, IDC_FD_Z, m_zList);
    DDX_Control(dx, IDC_FD_Y, m_yList);
    DDX_Control(dx, IDC_FD_X, m_xList);
    DDX_TextDecimals(dx, IDC_FD_ANGLE, m_angle, 6);
    DDX_TextDecimals(dx, IDC_FD_DU, m_dU, 6);
    DDX_TextDecimals(dx, IDC_FD_DV, m_dV, 6);
    DDX_TextDecimals(dx, IDC_FD_MAX_U, m_maxU, 6);
    // A range check has to follow the transfer of its own field, because a failed check sends the
    // user back to the control exchanged last. UpdateData(TRUE) then returns false and the
    // handlers stop before touching the geometry.
    DDV_MinMaxDouble(dx, m_maxU, -1e30, 1e30);
    DDX_TextDecimals(dx, IDC_FD_MAX_V, m_maxV, 6);
    DDV_MinMaxDouble(dx, m_maxV, -1e30, 1e30);
    DDX_TextDecimals(dx, IDC_FD_MIN_U, m_minU, 6);
    DDV_MinMaxDouble(dx, m_minU, -1e30, 1e30);
    DDX_TextDecimals(dx, IDC_FD_MIN_V, m_minV, 6);
    DDV_MinMaxDouble(dx, m_minV, -1e30, 1e30);
    DDX_Text(dx, IDC_FD_NU, m_nU);
    DDV_MinMaxInt(dx, m_nU, 1, 65357);
    DDX_Text(dx, IDC_FD_NV, m_nV);
    DDV_MinMaxInt(dx, m_nV, 1, 65357);
    DDX_Text(dx, IDC_FD_DY_NAME, m_dyName);
    DDX_Text(dx, IDC_FD_DZ_NAME, m_dzName);
    // The radio group is stored as an index from its first button: Create gives 0, Overwrite 1.
    DDX_Radio(dx, IDC_FD_CREATE, m_outputMode);
    DDX_Text(dx, IDC_FD_DX_NAME, m_dxName);
    DDX_TextDecimals(dx, IDC_FD_CENTRE_X, m_centreX, 6);
    DDX_TextDecimals(dx, IDC_FD_CENTRE_Y, m_centreY, 6);
    DDX_TextDecimals(dx, IDC_FD_LINE_SPACING, m_lineSpacing, 6);
    DDX_TextDecimals(dx, IDC_FD_LOC_SPACING, m_locationSpacing, 6);
    DDX_Text(dx, IDC_FD_AX, m_ax);
    DDV_MinMaxInt(dx, m_ax, 0, 100);
    DDX_Text(dx, IDC_FD_AY, m_ay);
    DDV_MinMaxInt(dx, m_ay, 0, 100);
}

BOOL CDerivativesFFTDlg::OnInitDialog()
{
    // The base call comes first: its data exchange attaches the list controls used below.
    CDialog::OnInitDialog();
    if (m_session) {
        // Channels marked for deletion are left out here once. All seven lists are then filled
        // from m_items, and the selections below rely on item i of a list being m_items[i].
        for (const kvmag::ListedChannel& c : kvmag::ListChannels(*m_session, false))
            if (!m_session->IsFileChannelMarkedToDelete(c.channel)) m_items.push_back(c);
        // Remembered before any pass over the lines; OnOK and OnCancel go back to this line.
        m_savedLine = m_session->GetCurrentProfile();
    }
    for (CComboBox* c : {&m_dzList, &m_dyList, &m_dxList, &m_dataList, &m_zList, &m_yList, &m_xList})
        kvmag::FillCombo(*c, m_items);
    m_xList.SetCurSel(byKeys(m_items, "X", {"UTM_X", "UTMX", "LONG", "X"}, 0));
    m_yList.SetCurSel(byKeys(m_items, "Y", {"UTM_Y", "UTMY", "LAT", "Y"}, 1));
    m_zList.SetCurSel(byKeys(m_items, nullptr, {"Z"}, 2));
    m_zList.EnableWindow(FALSE);
    const int current = m_session ? kvmag::ItemOfChannel(m_dataList, m_session->GetCurrentChannel()) : -1;
    m_dataList.SetCurSel(current >= 0 ? current : 0);
    // Needs the data list's selection made just above, since the output names derive from it.
    applyNames();
    GetDlgItem(IDC_FD_SET_GRID)->EnableWindow(FALSE);
    computeGrid();
    m_progress.Create("", 100, 100, FALSE, 0);
    m_progress.SetRange(0, 100);
    m_progress.Clear();
    // Starting at -1 makes the first START text give stage 0, the interpolation.
    m_stage = -1;
    m_advanced = FALSE;
    enable();
    return TRUE;
}

void CDerivativesFFTDlg::enable()
{
    // The button itself is asked, not m_outputMode: the click handlers run without a data
    // exchange, so the member may still hold the earlier choice.
    const bool create = IsDlgButtonChecked(IDC_FD_CREATE) != 0;
    for (int id : {IDC_FD_DX_NAME, IDC_FD_DY_NAME, IDC_FD_DZ_NAME}) GetDlgItem(id)->EnableWindow(create);
    for (int id : {IDC_FD_DX, IDC_FD_DY, IDC_FD_DZ}) GetDlgItem(id)->EnableWindow(!create);
    for (int id : {IDC_FD_MIN_U, IDC_FD_MAX_U, IDC_FD_MIN_V, IDC_FD_MAX_V, IDC_FD_ANGLE, IDC_FD_AX, IDC_FD_AY})
        GetDlgItem(id)->EnableWindow(m_advanced);
}

// Derives the outputs from the data channel. In Create, "Mag" gives the names Mag_dx, Mag_dy and
// Mag_dz. In Overwrite, each list selects the first channel in file order whose upper-cased name
// contains MAG_DX, MAG_DY or MAG_DZ; where there is none, it selects the data channel itself,
// which the run would then overwrite.
void CDerivativesFFTDlg::applyNames()
{
    const int data = kvmag::SelectedChannel(m_dataList);
    if (data < 0 || !m_session) return;
    const std::string name = m_session->GetChannelName(data);
    if (IsDlgButtonChecked(IDC_FD_OVERWRITE)) {
        const char* tails[3] = {"_dx", "_dy", "_dz"};
        CComboBox* lists[3] = {&m_dxList, &m_dyList, &m_dzList};
        for (int k = 0; k < 3; ++k) {
            const std::string wanted = kvmag::Upper(name + tails[k]);
            const int i = firstInFileOrder(m_items,
                                           [&](const std::string& n) { return n.find(wanted) != std::string::npos; });
            lists[k]->SetCurSel(i >= 0 ? i : kvmag::ItemOfChannel(*lists[k], data));
        }
    } else {
        // Members and controls are set together, so that a later UpdateData(FALSE) does not bring
        // back the names of the previous data channel.
        m_dxName = name + "_dx", m_dyName = name + "_dy", m_dzName = name + "_dz";
        SetDlgItemText(IDC_FD_DX_NAME, m_dxName);
        SetDlgItemText(IDC_FD_DY_NAME, m_dyName);
        SetDlgItemText(IDC_FD_DZ_NAME, m_dzName);
    }
}

void CDerivativesFFTDlg::showGrid(const kvmag::FFTGrid& g)
{
    m_minU = g.minU, m_maxU = g.maxU, m_minV = g.minV, m_maxV = g.maxV;
    m_nU = g.nU, m_nV = g.nV, m_angle = g.angle;
    CDataGridding_dbl* geometry = m_engine.Geometry();
    // Spacings, centre and average distances are read from the geometry, which already holds the
    // proposed bounds and counts when ProposedGrid returns.
    if (geometry) {
        m_dU = geometry->GetDeltaX(), m_dV = geometry->GetDeltaY();
        m_centreX = geometry->GetXCenter(), m_centreY = geometry->GetYCenter();
        m_lineSpacing = geometry->GetAverDistBtwLines(), m_locationSpacing = geometry->GetAverDistBtwLocs();
    }
    UpdateData(FALSE);
    enable();
}

kvmag::FFTGrid CDerivativesFFTDlg::gridFromFields() const
{
    // Only bounds, counts and angle are carried over; these are the values Apply reads, and the
    // geometry derives the rest.
    kvmag::FFTGrid g;
    g.minU = m_minU, g.maxU = m_maxU, g.minV = m_minV, g.maxV = m_maxV;
    g.nU = m_nU, g.nV = m_nV, g.angle = m_angle;
    return g;
}

void CDerivativesFFTDlg::computeGrid()
{
    if (!m_session) return;
    // The channels are noted before the geometry is built, so OnCoordinates compares with the last
    // attempt even if that one failed. After a failure the grid fields keep their earlier values.
    m_usedX = kvmag::SelectedChannel(m_xList), m_usedY = kvmag::SelectedChannel(m_yList);
    m_usedZ = kvmag::SelectedChannel(m_zList);
    m_engine.SetChannels(m_session, m_usedX, m_usedY, kvmag::SelectedChannel(m_dataList));
    if (!m_engine.BuildGeometry()) return;
    showGrid(m_engine.ProposedGrid());
}

void CDerivativesFFTDlg::OnDataChannel()
{
    // The grid is left alone, because the geometry is built from X and Y only.
    applyNames();
}

void CDerivativesFFTDlg::OnOutputMode()
{
    applyNames(), enable();
}

void CDerivativesFFTDlg::OnAdvanced()
{
    m_advanced = !m_advanced;
    enable();
}

void CDerivativesFFTDlg::OnCoordinates()
{
    // Set Grid is enabled only while the selection differs from the one the grid was last computed
    // for; choosing the old channels again disables it.
    const bool changed = kvmag::SelectedChannel(m_xList) != m_usedX || kvmag::SelectedChannel(m_yList) != m_usedY ||
                         kvmag::SelectedChannel(m_zList) != m_usedZ;
    GetDlgItem(IDC_FD_SET_GRID)->EnableWindow(changed);
}

void CDerivativesFFTDlg::OnSetGrid()
{
    computeGrid();
    GetDlgItem(IDC_FD_SET_GRID)->EnableWindow(FALSE);
}

// Runs when the Nu field loses the focus. The bounds go to the geometry before the count, so that
// the new spacing belongs to the bounds now in the fields. EditedNodeCount gets the typed count
// together with the one still held by the geometry, and the fields then show what the geometry
// holds.
void CDerivativesFFTDlg::OnNodeCountU()
{
    CDataGridding_dbl* geometry = m_engine.Geometry();
    if (!geometry || !UpdateData(TRUE)) return;
    geometry->SetLocalGridBounds(m_minU, m_maxU, m_minV, m_maxV);
    geometry->SetNU(kvmag::EditedNodeCount(m_nU, geometry->GetNU()));
    m_nU = geometry->GetNU();
    m_dU = geometry->GetDeltaX();
    UpdateData(FALSE);
}

// The same exchange as OnNodeCountU for the V direction; only Nv and dV are read back.
void CDerivativesFFTDlg::OnNodeCountV()
{
    CDataGridding_dbl* geometry = m_engine.Geometry();
    if (!geometry || !UpdateData(TRUE)) return;
    geometry->SetLocalGridBounds(m_minU, m_maxU, m_minV, m_maxV);
    geometry->SetNV(kvmag::EditedNodeCount(m_nV, geometry->GetNV()));
    m_nV = geometry->GetNV();
    m_dV = geometry->GetDeltaY();
    UpdateData(FALSE);
}

void CDerivativesFFTDlg::OnBounds()
{
    CDataGridding_dbl* geometry = m_engine.Geometry();
    if (!geometry || !UpdateData(TRUE)) return;
    geometry->SetLocalGridBounds(m_minU, m_maxU, m_minV, m_maxV);
    // The bounds are read back as well as set, so that the fields show the geometry's own values
    // along with the counts and spacings that go with them.
    geometry->GetLocalGridBounds(m_minU, m_maxU, m_minV, m_maxV);
    m_dU = geometry->GetDeltaX(), m_dV = geometry->GetDeltaY(), m_nU = geometry->GetNU(), m_nV = geometry->GetNV();
    m_angle = geometry->GetAngle(1);
    UpdateData(FALSE);
}

void CDerivativesFFTDlg::OnAngle()
{
    CDataGridding_dbl* geometry = m_engine.Geometry();
    if (!geometry || !UpdateData(TRUE)) return;
    // The angle is set before the bounds are read, because the bounds are measured along the
    // turned axes. The bounds in the fields are not sent to the geometry here; they are replaced
    // by its values.
    geometry->SetAngle(m_angle, 1);
    geometry->GetLocalGridBounds(m_minU, m_maxU, m_minV, m_maxV);
    m_dU = geometry->GetDeltaX(), m_dV = geometry->GetDeltaY(), m_nU = geometry->GetNU(), m_nV = geometry->GetNV();
    m_angle = geometry->GetAngle(1);
    UpdateData(FALSE);
}

LRESULT CDerivativesFFTDlg::OnText(WPARAM wParam, LPARAM)
{
    // wParam is a pointer to the sender's text, so the message has to be sent, not posted: the
    // text must live until this handler returns.
    const std::string text = wParam ? reinterpret_cast<const char*>(wParam) : "";
    if (text.find("START") != std::string::npos) {
        ++m_stage;
        return 0;
    }
    if (text.find("FFT") != std::string::npos) {
        m_progress.SetText("Derivatives  ");
        m_progress.SetPos(10);
        return 0;
    }
    const char* stages[4] = {"Interpolating...", "Changing Dx Data to Profile...", "Changing Dy Data to Profile...",
                             "Changing Dz Data to Profile..."};
    // Stages 1 to 3 pick the Dx, Dy and Dz texts; any other stage shows the interpolation text.
    m_progress.SetText(stages[m_stage >= 1 && m_stage <= 3 ? m_stage : 0]);
    if (text.find(" %") != std::string::npos) {
        std::istringstream s(text);
        std::string a, b, c;
        // The percentage is expected as the third word: from "Points done: 42 %" the words are
        // "Points", "done:" and "42", and the bar goes to 42. With fewer than three words the bar
        // stays where it is.
        if (s >> a >> b >> c) m_progress.SetPos(std::atoi(c.c_str()));
    }
    return 0;
}

// Applies the fields, confirms with a summary and runs the calculation. The dialog closes only
// when the run reports Done; every other outcome leaves it open with its fields, so the user can
// change a setting and try again.
void CDerivativesFFTDlg::OnOK()
{
    if (!m_session || !UpdateData(TRUE)) return;
    CDataGridding_dbl* geometry = m_engine.Geometry();
    if (geometry) geometry->SetLocalGridBounds(m_minU, m_maxU, m_minV, m_maxV);
    // The typed counts are rounded here too, since Apply can be pressed while a count has not
    // passed through its focus handler. The spacings are read after that, so the summary shows
    // those of the rounded grid.
    m_nU = kvmag::RoundNodeCount(m_nU), m_nV = kvmag::RoundNodeCount(m_nV);
    if (geometry) {
        geometry->SetNU(m_nU), geometry->SetNV(m_nV);
        m_dU = geometry->GetDeltaX(), m_dV = geometry->GetDeltaY();
    }
    UpdateData(FALSE);
    // Kept apart from the field values for the caller, who reads them after the dialog has closed.
    m_nodesU = m_nU, m_nodesV = m_nV;
    const int x = kvmag::SelectedChannel(m_xList), y = kvmag::SelectedChannel(m_yList),
              data = kvmag::SelectedChannel(m_dataList);
    if (x < 0 || y < 0 || data < 0) return;
    char line[200];
    std::string summary = "Derivates by FFT :\nCoordinate information :\n";
    auto add = [&](const char* format, auto... values) {
        // snprintf cuts a line at 199 characters, so a very long channel name is shortened in the
        // summary.
        std::snprintf(line, sizeof line, format, values...);
        summary += line;
    };
    add("X Coordinate : %s\n", m_session->GetChannelName(x).c_str());
    add("Y Coordinate : %s\n\n", m_session->GetChannelName(y).c_str());
    add("Data information :\nData Channel : %s\n\n", m_session->GetChannelName(data).c_str());
    add("Grid information :\nNU     : %d  \n", m_nU);
    add("NV     : %d     \n", m_nV);
    add("Du     : %f \n", m_dU);
    add("DV     : %f \n", m_dV);
    if (m_advanced) {
        add("MinU   : %f \n", m_minU);
        add("MaxU  : %f \n", m_maxU);
        add("MinV   : %f \n", m_minV);
        add("MaxV  : %f \n", m_maxV);
        add("Angle  : %f \n", m_angle);
    }
    summary += "\nClick Yes button to calculate \nClick No button to reset data ";
    // Any answer but Yes returns to the line the user had and keeps the dialog open.
    if (AfxMessageBox(summary, MB_YESNO) != IDYES) {
        m_session->SetCurrentProfile(m_savedLine);
        return;
    }
    kvmag::FFTSettings s;
    s.x = x, s.y = y, s.data = data;
    s.grid = gridFromFields();
    s.ax = m_ax, s.ay = m_ay;
    s.create = m_outputMode == 0;
    s.dxName = m_dxName, s.dyName = m_dyName, s.dzName = m_dzName;
    // Both the names and the target channels are filled in; s.create decides which of them the run
    // uses.
    s.dxTarget = kvmag::SelectedChannel(m_dxList);
    s.dyTarget = kvmag::SelectedChannel(m_dyList);
    s.dzTarget = kvmag::SelectedChannel(m_dzList);
    KVToolProgress progress;
    // Progress takes two ways: texts sent to this window arrive in OnText, and the run's own
    // percentages go to the step function.
    progress.window = GetSafeHwnd();
    progress.step = [this](int percent) {
        m_progress.SetPos(percent);
    };
    // The run builds an engine of its own from the settings, so m_engine's geometry reaches it
    // only through the values in s.grid.
    const kvmag::FFTResult r = kvmag::RunFFTDerivatives(*m_session, s, progress);
    m_session->SetCurrentProfile(m_savedLine);
    if (r.status != KVToolStatus::Done) return;
    m_dx = r.dx, m_dy = r.dy, m_dz = r.dz;
    m_progress.Clear();
    // Closes directly, as the fields were already exchanged at the top.
    EndDialog(IDOK);
}

void CDerivativesFFTDlg::OnCancel()
{
    if (m_session) m_session->SetCurrentProfile(m_savedLine);
    CDialog::OnCancel();
}
