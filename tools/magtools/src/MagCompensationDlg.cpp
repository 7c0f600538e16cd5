/*
 * Lets the user pick the fluxgate, coordinate and sensor channels, load a coefficient file and
 * start the compensation. OnInitDialog fills the lists from one stored channel list and preselects
 * items by name, and OnSensorCount rebuilds the sensor lists when their number changes.
 * OnCalculate turns the selections into settings, asks for confirmation, loads coefficients if
 * none are there, and hands over to RunCompensation. m_loaded tells whether the stored
 * coefficients hold a set, and m_outputs carries the created channels from one run to the next
 * while the dialog stays open.
 */
#include "MagCompensationDlg.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "MagChannels.h"
#include "MagCompensation.h"
#include "MagToolsIds.h"
#include "kv/prompt.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Builds the template in two parts: a fixed table, then the ten sensor rows computed in a loop.
// Items with id -1 are labels and frames that no code addresses.
std::vector<KVControlTemplate> controls()
{
    std::vector<KVControlTemplate> c = {
        {-1, KVCtl::GroupBox, "Fluxgate Data", 7, 4, 150, 62},
        {-1, KVCtl::Static, "Fluxgate X :", 12, 17, 45, 8},
        {IDC_MC_FLUX_X, KVCtl::ComboBox, "", 60, 15, 90, 80, kCombo},
        {-1, KVCtl::Static, "Fluxgate Y :", 12, 33, 45, 8},
        {IDC_MC_FLUX_Y, KVCtl::ComboBox, "", 60, 31, 90, 80, kCombo},
        {-1, KVCtl::Static, "Fluxgate Z :", 12, 49, 45, 8},
        {IDC_MC_FLUX_Z, KVCtl::ComboBox, "", 60, 47, 90, 80, kCombo},
        {-1, KVCtl::GroupBox, "UTM Coordinates", 7, 70, 150, 46},
        {-1, KVCtl::Static, "UTM_X :", 12, 83, 45, 8},
        {IDC_MC_UTM_X, KVCtl::ComboBox, "", 60, 81, 90, 80, kCombo},
        {-1, KVCtl::Static, "UTM_Y :", 12, 99, 45, 8},
        {IDC_MC_UTM_Y, KVCtl::ComboBox, "", 60, 97, 90, 80, kCombo},
        {-1, KVCtl::GroupBox, "Sensor Data", 165, 4, 160, 196},
        {-1, KVCtl::Static, "Total sensor number : ", 170, 17, 80, 8},
        {IDC_MC_SENSOR_COUNT, KVCtl::ComboBox, "", 255, 15, 40, 120, kCombo},
        {IDC_MC_DC, KVCtl::CheckBox, "DC Correction ", 12, 124, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Coefficients", 7, 140, 150, 30},
        {IDC_MC_LOAD, KVCtl::PushButton, "Load Coeifficient file", 15, 151, 130, 14, WS_TABSTOP},
        {IDC_MC_CALCULATE, KVCtl::PushButton, "Calculate", 170, 208, 60, 14, WS_TABSTOP},
        {IDC_MC_EXIT, KVCtl::PushButton, "Exit", 250, 208, 60, 14, WS_TABSTOP},
    };
    static const char* const labels[10] = {"Sensor1 :", "Sensor2 :", "Sensor3 :", "Sensor4 :", "Sensor5 :",
                                           "Sensor6 :", "Sensor7 :", "Sensor8 :", "Sensor9 :", "Sensor10 :"};
    // Rows are 16 units apart, so the tenth label sits at 35 + 144 = 179, still inside the Sensor
    // Data frame that ends at 200.
    for (int k = 0; k < 10; ++k) {
        c.push_back({-1, KVCtl::Static, labels[k], 170, 35 + 16 * k, 45, 8});
        c.push_back({kMcSensorIds[k], KVCtl::ComboBox, "", 220, 33 + 16 * k, 95, 80, kCombo});
    }
    return c;
}

// Built during static initialization, under the same id that the constructor passes to CDialog.
const KVDialogResource compensationDialog({IDD_MAG_COMPENSATION, "Magnetic Compensation", 332, 230, "MS Sans Serif", 8,
                                           DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER, controls()});

// Returns the position in items, or -1. The key must be upper case, since only the names are
// converted before the comparison.
int firstWithKey(const std::vector<kvmag::ListedChannel>& items, const std::string& key)
{
    // The first channel in file order whose name holds the key.
    int best = -1;
    // The items come in display order, so the lowest channel index has to be searched for. If item
    // 0 is channel 4 and item 1 is channel 2 and both names match, the result is 1.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (kvmag::Upper(items[i].name).find(key) != std::string::npos &&
            (best < 0 || items[i].channel < items[best].channel))
            best = static_cast<int>(i);
    return best;
}

// Keys are tried in order of preference: a later key counts only when no name at all holds an
// earlier one. Without a match the first item is chosen.
int firstOfKeys(const std::vector<kvmag::ListedChannel>& items, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const int i = firstWithKey(items, key); i >= 0) return i;
    return 0;
}

}  // namespace

namespace kvmag {

int CompPreselection(const std::vector<ListedChannel>& items, CompList list)
{
    // Keys run from specific to general. The bare letter has to stay last, because X also matches
    // a name such as FLUX_X and would otherwise win over a proper UTM_X channel further on in the
    // file.
    switch (list) {
    case CompList::FluxX: return firstOfKeys(items, {"FLUX_X", "BX", "FX", "XDEV", "X_DEV", "FLUX", "X"});
    case CompList::FluxY: return firstOfKeys(items, {"FLUX_Y", "BY", "FY", "YDEV", "Y_DEV", "FLUX", "Y"});
    case CompList::FluxZ: return firstOfKeys(items, {"FLUX_Z", "BZ", "FZ", "ZDEV", "Z_DEV", "FLUX", "Z"});
    case CompList::UtmX: return firstOfKeys(items, {"UTM_X", "UTMX", "X"});
    case CompList::UtmY: return firstOfKeys(items, {"UTM_Y", "UTMY", "Y"});
    }
    return 0;
}

// Numbered keys come before their plain form, so sensor 2 takes MAG_2 even when a channel named
// MAG comes earlier in the file. The plain form then serves files with a single unnumbered
// channel.
int SensorPreselection(const std::vector<ListedChannel>& items, int sensor)
{
    char buffer[32];
    // Returns a copy, because the calls in the lists below share one buffer and each overwrites
    // it.
    auto key = [&](const char* format) {
        std::snprintf(buffer, sizeof buffer, format, sensor);
        return std::string(buffer);
    };
    for (const std::string& k :
         {key("MAG_SENSOR%d"), key("MAG_%d"), key("MAG%d"), std::string("MAG"), key("NTESLA%d"), std::string("NTESLA")})
        if (const int i = firstWithKey(items, k); i >= 0) return i;
    // "NT" only when the channel found is not the one that "NT/" finds.
    if (const int i = firstWithKey(items, "NT"); i >= 0 && i != firstWithKey(items, "NT/")) return i;
    // Reached also when NT was found but rejected above: with the names NT/S and BT, sensor 1 gets
    // BT.
    for (const std::string& k : {key("BT%d"), std::string("BT")})
        if (const int i = firstWithKey(items, k); i >= 0) return i;
    return 0;
}

}  // namespace kvmag

// Exit goes to the inherited OnCancel, so it closes the dialog without a run.
BEGIN_MESSAGE_MAP(CMagCompensationDlg, CDialog)
ON_CBN_SELCHANGE(IDC_MC_SENSOR_COUNT, &CMagCompensationDlg::OnSensorCount)
ON_BN_CLICKED(IDC_MC_LOAD, &CMagCompensationDlg::OnLoad)
ON_BN_CLICKED(IDC_MC_CALCULATE, &CMagCompensationDlg::OnCalculate)
ON_BN_CLICKED(IDC_MC_EXIT, &CMagCompensationDlg::OnCancel)
END_MESSAGE_MAP()

CMagCompensationDlg::CMagCompensationDlg(CWnd* parent) : CDialog(IDD_MAG_COMPENSATION, parent)
{
}

// Attaches the controls to their members on the first pass, and carries the DC check box between
// window and m_dcCorrection on each pass. The member is therefore current only after
// UpdateData(TRUE).
void CMagCompensationDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MC_FLUX_X, m_fluxX);
    DDX_Control(dx, IDC_MC_FLUX_Y, m_fluxY);
    DDX_Control(dx, IDC_MC_FLUX_Z, m_fluxZ);
    DDX_Control(dx, IDC_MC_UTM_X, m_utmX);
    DDX_Control(dx, IDC_MC_UTM_Y, m_utmY);
    DDX_Control(dx, IDC_MC_SENSOR_COUNT, m_sensorCount);
    for (int k = 0; k < 10; ++k) DDX_Control(dx, kMcSensorIds[k], m_sensors[k]);
    DDX_Check(dx, IDC_MC_DC, m_dcCorrection);
}

BOOL CMagCompensationDlg::OnInitDialog()
{
    // Has to come first: the base class runs the data exchange that attaches the controls used
    // below.
    CDialog::OnInitDialog();
    for (int k = 1; k <= 10; ++k) m_sensorCount.AddString(std::to_string(k));
    // The list is kept in m_items because OnSensorCount fills further combos from it later.
    // Without a session it stays empty.
    if (m_session) m_items = kvmag::ListChannels(*m_session, false);
    for (CComboBox* c : {&m_fluxX, &m_fluxY, &m_fluxZ, &m_utmX, &m_utmY}) kvmag::FillCombo(*c, m_items);
    m_sensorCount.SetCurSel(0);
    CheckDlgButton(IDC_MC_DC, 1);
    m_fluxX.SetCurSel(kvmag::CompPreselection(m_items, kvmag::CompList::FluxX));
    m_fluxY.SetCurSel(kvmag::CompPreselection(m_items, kvmag::CompList::FluxY));
    m_fluxZ.SetCurSel(kvmag::CompPreselection(m_items, kvmag::CompList::FluxZ));
    m_utmX.SetCurSel(kvmag::CompPreselection(m_items, kvmag::CompList::UtmX));
    m_utmY.SetCurSel(kvmag::CompPreselection(m_items, kvmag::CompList::UtmY));
    for (CComboBox& c : m_sensors) c.EnableWindow(FALSE);
    // Setting the count by code sends no selection message, so the state for one sensor is set up
    // here by hand and not by OnSensorCount.
    m_sensors[0].EnableWindow(TRUE);
    kvmag::FillCombo(m_sensors[0], m_items);
    m_sensors[0].SetCurSel(kvmag::SensorPreselection(m_items, 1));
    m_previousSensorCount = 1;
    m_progress.Create("", 100, 100, FALSE, 0);
    m_progress.SetRange(0, 100);
    m_progress.Clear();
    return TRUE;
}

// Going from 1 to 3 sensors keeps the first choice and preselects the second and third by name.
// Going back to 1 empties those two, so their choices are forgotten.
void CMagCompensationDlg::OnSensorCount()
{
    const int n = m_sensorCount.GetCurSel() + 1;
    int kept[10];
    // Selections must be saved before ResetContent drops them. Item numbers stay valid afterwards
    // because the lists are refilled from the same m_items.
    for (int k = 0; k < 10; ++k) kept[k] = k < m_previousSensorCount ? m_sensors[k].GetCurSel() : -1;
    for (CComboBox& c : m_sensors) {
        c.ResetContent();
        c.EnableWindow(FALSE);
    }
    for (int k = 0; k < n; ++k) {
        m_sensors[k].EnableWindow(TRUE);
        kvmag::FillCombo(m_sensors[k], m_items);
        m_sensors[k].SetCurSel(k < m_previousSensorCount ? kept[k] : kvmag::SensorPreselection(m_items, k + 1));
    }
    m_previousSensorCount = n;
}

bool CMagCompensationDlg::LoadCoefficients(const std::string& chosen)
{
    // Cleared before anything can fail, so a cancelled or unreadable load also discards a set
    // loaded earlier.
    m_coefficients = kvmag::CompCoefficients();
    m_loaded = false;
    std::string path = chosen;
    if (path.empty()) {
        CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "All Files (*.*)|*.*||", this);
        open.m_ofn.lpstrTitle = "Open data file";
        if (open.DoModal() != IDOK) {
            AfxMessageBox("Can't open the coefficient file.\nPlease load it again!");
            return false;
        }
        path = open.GetPathName();
    }
    // Binary mode hands the bytes to the parser unchanged, including CR LF line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        AfxMessageBox("Can't open the coefficient file.\nPlease load it again!");
        return false;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_coefficients = kvmag::ParseCompCoefficients(text);
    m_loaded = m_coefficients.setsRead > 0;
    if (!m_loaded) AfxMessageBox("No coefficient set was found in the file.");
    return m_loaded;
}

void CMagCompensationDlg::OnLoad()
{
    LoadCoefficients();
}

// Each check returns with the dialog still open, so the user can correct the choice and press the
// button again. Nothing is written to the session before RunCompensation.
void CMagCompensationDlg::OnCalculate()
{
    // Also fetches the DC check box, which the mode below depends on.
    if (!m_session || !UpdateData(TRUE)) return;
    kvmag::CompSettings s;
    s.mode = m_dcCorrection ? 1 : 0;
    s.fluxX = kvmag::SelectedChannel(m_fluxX);
    s.fluxY = kvmag::SelectedChannel(m_fluxY);
    s.fluxZ = kvmag::SelectedChannel(m_fluxZ);
    s.utmX = kvmag::SelectedChannel(m_utmX);
    s.utmY = kvmag::SelectedChannel(m_utmY);
    const int n = m_sensorCount.GetCurSel() + 1;
    for (int k = 0; k < n; ++k) s.sensors.push_back(kvmag::SelectedChannel(m_sensors[k]));
    // SelectedChannel gives -1 for a list without a selection, so one negative index is enough to
    // stop here.
    bool complete = s.fluxX >= 0 && s.fluxY >= 0 && s.fluxZ >= 0 && s.utmX >= 0 && s.utmY >= 0;
    for (int c : s.sensors) complete = complete && c >= 0;
    if (!complete) {
        AfxMessageBox(std::string("Please start according to follow steps :\n") + "1.Chose total number of sensors.\n" +
                      "2.Select data channel of all sensors.\n" + "3.Calculate it again.\n");
        return;
    }
    auto name = [this](int c) {
        return m_session->GetChannelName(c);
    };
    // snprintf cuts a very long channel name to this size, so the text shown may be shortened but
    // the buffer is not overrun.
    char line[600];
    std::string confirm = "Confirm Information : \n\n";
    std::snprintf(line, sizeof line, "Fluxgate Data:\n fluxgate_X data channel:%s \n", name(s.fluxX).c_str());
    confirm += line;
    std::snprintf(line, sizeof line, " fluxgate_Y data channel:%s \n", name(s.fluxY).c_str());
    confirm += line;
    std::snprintf(line, sizeof line, " fluxgate_Z data channel:%s \n", name(s.fluxZ).c_str());
    confirm += line;
    std::snprintf(line, sizeof line, "\nSensors Data:  Sensors Number =%d \n", n);
    confirm += line;
    for (int k = 0; k < n; ++k) {
        std::snprintf(line, sizeof line, " Sensor%d data channel:%s \n", k + 1, name(s.sensors[k]).c_str());
        confirm += line;
    }
    confirm += "\nDirection Data:\n";
    std::snprintf(line, sizeof line, " Direction_X data channel:%s \n", name(s.utmX).c_str());
    confirm += line;
    std::snprintf(line, sizeof line, " Direction_Y data channel:%s\n", name(s.utmY).c_str());
    confirm += line;
    confirm += "\nThe data channels that you chose are OK?\n\nClick the button of Yes to contine.\n"
               "Click the button of No to choose the data again.\n";
    if (AfxMessageBox(confirm, MB_YESNO) != IDYES) return;
    // Loading comes after the confirmation and before the run, so a cancelled file dialog leaves
    // the session without new channels.
    if (!m_loaded) {
        AfxMessageBox("Please load the coefficient file.");
        if (!LoadCoefficients()) return;
    }
    KVToolProgress progress;
    progress.window = GetSafeHwnd();
    // Capturing this is fine because the callbacks are used during the call below, while the
    // dialog still exists.
    progress.step = [this](int percent) {
        m_progress.SetPos(percent);
    };
    const kvmag::CompResult r = kvmag::RunCompensation(*m_session, s, m_coefficients, m_outputs, progress,
                                                       [this](const std::string& t) { m_progress.SetText(t.c_str()); });
    // A refused or failed run leaves the dialog open, and the closing text appears only after a
    // finished one.
    if (r.status != KVToolStatus::Done) return;
    AfxMessageBox(kvmag::CompensationDoneText(r.linesWithoutHeading));
    m_progress.Clear();
    EndDialog(IDOK);
}
