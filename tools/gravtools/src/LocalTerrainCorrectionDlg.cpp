/*
 * Collects the channels, points file, output choice and density for a local terrain correction and
 * starts the run. The points file drives the dialog: OpenPoints replaces m_points and refills the
 * point lists, and updateControls then enables those lists and the calculate button to match. OnOK
 * gathers the input through TakeSettings, hands both files to RunLocalTerrain and refills the data
 * lists afterwards, because the run may have added a channel. The session belongs to the caller,
 * while the points file is owned and closed here.
 */
#include "LocalTerrainCorrectionDlg.h"

#include "GravToolsIds.h"
#include "PageLayout.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// The list of existing channels and the field for a new name occupy the same place in the template
// below, so only one of them can be on view; the radio buttons choose which.
const kvgrav::OutputControls kOutput{IDC_LT_OUTPUT, IDC_LT_NEW_NAME, IDC_LT_OVERWRITE, IDC_LT_CREATE};
constexpr DWORD kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// The lists that make sense only while a points file is open; updateControls switches them
// together.
const int kPointLists[] = {IDC_LT_POINT_STATION, IDC_LT_POINT_X, IDC_LT_POINT_Y, IDC_LT_POINT_ELEVATION};

// Positions and sizes are in dialog units. WS_GROUP on "Overwrite" starts the radio group that
// "Create" belongs to, so checking one clears the other.
const KVDialogResource localTerrainDialog(
    {IDD_LOCAL_TERRAIN,
     "Local Terrain Correction",
     300,
     300,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::GroupBox, "Data File", 7, 7, 286, 92},
         {-1, KVCtl::Static, "Select Channels for station X, Y - coordinates, and Elevation", 15, 19, 270, 8},
         {-1, KVCtl::Static, "Station ID", 15, 35, 60, 8},
         {IDC_LT_STATION, KVCtl::ComboBox, "", 90, 33, 195, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "UTM X", 15, 51, 60, 8},
         {IDC_LT_X, KVCtl::ComboBox, "", 90, 49, 195, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "UTM Y", 15, 67, 60, 8},
         {IDC_LT_Y, KVCtl::ComboBox, "", 90, 65, 195, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "Elevation", 15, 83, 60, 8},
         {IDC_LT_ELEVATION, KVCtl::ComboBox, "", 90, 81, 195, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::GroupBox, "File with correctional points", 7, 104, 286, 98},
         {IDC_LT_POINTS_FILE, KVCtl::Edit, "", 15, 117, 245, 14, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
         {IDC_LT_BROWSE, KVCtl::PushButton, "...", 266, 116, 20, 16, BS_ICON | WS_TABSTOP},
         {-1, KVCtl::Static, "Station ID", 15, 138, 60, 8},
         {IDC_LT_POINT_STATION, KVCtl::ComboBox, "", 90, 136, 195, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "UTM X", 15, 154, 60, 8},
         {IDC_LT_POINT_X, KVCtl::ComboBox, "", 90, 152, 195, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "UTM Y", 15, 170, 60, 8},
         {IDC_LT_POINT_Y, KVCtl::ComboBox, "", 90, 168, 195, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "Elevation", 15, 186, 60, 8},
         {IDC_LT_POINT_ELEVATION, KVCtl::ComboBox, "", 90, 184, 195, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::GroupBox, "Output Channel", 7, 206, 286, 46},
         {IDC_LT_OVERWRITE, KVCtl::RadioButton, "Overwrite", 17, 218, 60, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_LT_CREATE, KVCtl::RadioButton, "Create", 92, 218, 60, 10, BS_AUTORADIOBUTTON},
         {IDC_LT_OUTPUT, KVCtl::ComboBox, "", 17, 232, 266, 100, kvgrav::kChannelCombo},
         {IDC_LT_NEW_NAME, KVCtl::Edit, "Local_Terrain", 17, 232, 266, 14, kField},
         {-1, KVCtl::Static, "Density (g/cm^3):", 7, 259, 70, 8},
         {IDC_LT_DENSITY, KVCtl::Edit, "", 80, 257, 50, 14, kField},
         {-1, KVCtl::Static,
          "Only stations that have at least 3 correctional points with the same Station ID will be corrected", 135, 255,
          158, 18},
         {IDC_LT_PROGRESS, KVCtl::Progress, "", 7, 277, 150, 10},
         {IDOK, KVCtl::PushButton, "Calculate Correction", 165, 277, 70, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 241, 277, 52, 14, WS_TABSTOP},
     }});

// The entry's own name as the keyword, so a refill keeps the selection; the first entry when there was none.
kvgrav::NameTest SameName(const std::string& name)
{
    // The upper-case name is captured by value because the returned test outlives this call. It
    // compares n as given, so only names passed in upper case can match, and an empty selection
    // matches nothing.
    const std::string upper = kvgrav::Upper(name);
    return [upper](const std::string& n) {
        return !upper.empty() && n == upper;
    };
}

}  // namespace

// The station, coordinate and elevation lists of both files share one handler, since a change in
// them can alter the button state. The output list has no entry because updateControls does not
// look at it.
BEGIN_MESSAGE_MAP(CLocalTerrainCorrectionDlg, CDialog)
ON_BN_CLICKED(IDC_LT_BROWSE, &CLocalTerrainCorrectionDlg::OnBrowse)
ON_BN_CLICKED(IDC_LT_OVERWRITE, &CLocalTerrainCorrectionDlg::OnOutputRadio)
ON_BN_CLICKED(IDC_LT_CREATE, &CLocalTerrainCorrectionDlg::OnOutputRadio)
ON_CBN_SELCHANGE(IDC_LT_STATION, &CLocalTerrainCorrectionDlg::OnSelection)
ON_CBN_SELCHANGE(IDC_LT_X, &CLocalTerrainCorrectionDlg::OnSelection)
ON_CBN_SELCHANGE(IDC_LT_Y, &CLocalTerrainCorrectionDlg::OnSelection)
ON_CBN_SELCHANGE(IDC_LT_ELEVATION, &CLocalTerrainCorrectionDlg::OnSelection)
ON_CBN_SELCHANGE(IDC_LT_POINT_STATION, &CLocalTerrainCorrectionDlg::OnSelection)
ON_CBN_SELCHANGE(IDC_LT_POINT_X, &CLocalTerrainCorrectionDlg::OnSelection)
ON_CBN_SELCHANGE(IDC_LT_POINT_Y, &CLocalTerrainCorrectionDlg::OnSelection)
ON_CBN_SELCHANGE(IDC_LT_POINT_ELEVATION, &CLocalTerrainCorrectionDlg::OnSelection)
END_MESSAGE_MAP()

CLocalTerrainCorrectionDlg::CLocalTerrainCorrectionDlg(CFileSession* session, CWnd* parent)
    : CDialog(IDD_LOCAL_TERRAIN, parent), m_session(session)
{
}

CLocalTerrainCorrectionDlg::~CLocalTerrainCorrectionDlg()
{
    // Only the points file is closed; m_session is a borrowed pointer and stays open for its
    // owner.
    if (m_points) m_points->CloseCurFile();
}

void CLocalTerrainCorrectionDlg::DoDataExchange(CDataExchange* dx)
{
    // The controls are bound to their members here, so the combo boxes cannot be used before the
    // first exchange. The density is the one value that is exchanged, in both directions.
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LT_STATION, m_station);
    DDX_Control(dx, IDC_LT_X, m_x);
    DDX_Control(dx, IDC_LT_Y, m_y);
    DDX_Control(dx, IDC_LT_ELEVATION, m_elevation);
    DDX_Control(dx, IDC_LT_POINT_STATION, m_pointStation);
    DDX_Control(dx, IDC_LT_POINT_X, m_pointX);
    DDX_Control(dx, IDC_LT_POINT_Y, m_pointY);
    DDX_Control(dx, IDC_LT_POINT_ELEVATION, m_pointElevation);
    DDX_Control(dx, IDC_LT_OUTPUT, m_output);
    DDX_Control(dx, IDC_LT_PROGRESS, m_progress);
    DDX_Control(dx, IDC_LT_BROWSE, m_browse);
    DDX_Text(dx, IDC_LT_DENSITY, m_density);
}

BOOL CLocalTerrainCorrectionDlg::OnInitDialog()
{
    // Has to come first: the base class runs the first data exchange, which binds the controls
    // used below.
    CDialog::OnInitDialog();
    SetIcon(LoadIcon(nullptr, IDI_GRAV_TERRAIN), TRUE);
    m_browse.SetIcon(LoadIcon(nullptr, IDI_GRAV_BROWSE));
    kOutput.Set(*this, true);
    // Matches the percentages that RunLocalTerrain reports.
    m_progress.SetRange32(0, 100);
    // No selection exists yet, so the channels are proposed by keyword. The lists must be filled
    // before updateControls reads their selections.
    fillDataLists(false);
    updateControls();
    return TRUE;
}

// With keep, each list is refilled around the name selected in it now; without it, the fixed
// keywords below choose the entry. The first form serves after a run, so that the user's choices
// survive a new channel.
void CLocalTerrainCorrectionDlg::fillDataLists(bool keep)
{
    if (!m_session) return;
    // The station list gets the wider listing because identifiers may be text as well as numbers;
    // coordinates and output have to be numeric.
    const auto all = kvgrav::ListChannels(*m_session, true);
    const auto numeric = kvgrav::ListChannels(*m_session, false);
    struct {
        CComboBox& combo;
        const std::vector<kvgrav::ListedChannel>& channels;
        const char* keyword;
    } lists[] = {{m_station, all, "STATION"},
                 {m_x, numeric, "X"},
                 {m_y, numeric, "Y"},
                 {m_elevation, numeric, "ELEV"},
                 {m_output, numeric, "LOCAL_TERRAIN"}};
    for (auto& l : lists) {
        // The selected text is read while the arguments are evaluated, thus before the call
        // refills the list and the old selection is gone.
        if (keep)
            kvgrav::FillChannelList(l.combo, l.channels, SameName(kvgrav::SelectedText(l.combo)), true);
        else
            kvgrav::FillChannelList(l.combo, l.channels, kvgrav::Keyword(l.keyword));
    }
}

void CLocalTerrainCorrectionDlg::fillPointLists()
{
    if (!m_points) return;
    const auto all = kvgrav::ListChannels(*m_points, true);
    const auto numeric = kvgrav::ListChannels(*m_points, false);
    // The name chosen for the station channel of the data file serves as the keyword here, so a
    // channel named alike in the points file is proposed. This needs the data lists to be filled
    // already.
    kvgrav::FillChannelList(m_pointStation, all, kvgrav::Keyword(kvgrav::Upper(kvgrav::SelectedText(m_station))), true);
    kvgrav::FillChannelList(m_pointX, numeric, kvgrav::Keyword("X"));
    kvgrav::FillChannelList(m_pointY, numeric, kvgrav::Keyword("Y"));
    kvgrav::FillChannelList(m_pointElevation, numeric, kvgrav::Keyword("ELEV"));
}

void CLocalTerrainCorrectionDlg::updateControls()
{
    for (int id : kPointLists)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_points != nullptr);
    // m_points is tested first, so without a points file the button is off whatever the lists
    // hold. The two station lists are not part of the test; RunLocalTerrain returns Refused for a
    // negative station channel.
    const bool ready = m_points && kvgrav::SelectedChannel(m_x) >= 0 && kvgrav::SelectedChannel(m_y) >= 0 &&
                       kvgrav::SelectedChannel(m_elevation) >= 0 && kvgrav::SelectedChannel(m_pointX) >= 0 &&
                       kvgrav::SelectedChannel(m_pointY) >= 0 && kvgrav::SelectedChannel(m_pointElevation) >= 0;
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(ready);
}

void CLocalTerrainCorrectionDlg::OnSelection()
{
    updateControls();
}

void CLocalTerrainCorrectionDlg::OnOutputRadio()
{
    kOutput.Show(*this);
}

// The previous file is given up before the new one is tried. A failed attempt therefore ends with
// no points file, empty point lists and a disabled calculate button, not with the earlier file
// still in use.
bool CLocalTerrainCorrectionDlg::OpenPoints(const std::string& path)
{
    SetDlgItemText(IDC_LT_POINTS_FILE, path);
    if (m_points) m_points->CloseCurFile();
    m_points.reset();
    // The entries stand for channels of the file just closed and would be wrong for another one.
    for (CComboBox* c : {&m_pointStation, &m_pointX, &m_pointY, &m_pointElevation}) c->ResetContent();
    // Held locally until it has passed the checks, so a non-null m_points means a file that was
    // opened and accepted.
    auto file = std::make_unique<CKVFileUtil>();
    // The open file of the session itself is not opened a second time.
    if (m_session && path == m_session->GetFileName()) {
        AfxMessageBox("Correctional data file could not be open");
    } else if (!file->SetFileName(path, SVY_READ_ONLY, GetSafeHwnd()) || !file->GetOpenWarning().empty()) {
        // A file whose data do not match its header (cut short, or with bytes after them) is not taken.
        file->CloseCurFile();
        AfxMessageBox("Correctional data file could not be open");
    } else {
        // The member has to be set before fillPointLists, which returns at once while it is null.
        m_points = std::move(file);
        fillPointLists();
    }
    // Runs for success and failure alike, since the previous file is gone in both cases.
    updateControls();
    return m_points != nullptr;
}

void CLocalTerrainCorrectionDlg::OnBrowse()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "Correctional Data Files (*.kvt)|*.kvt|", this);
    // Cancelling returns before OpenPoints, so a file that is already open stays in use.
    if (dialog.DoModal() != IDOK) return;
    OpenPoints(dialog.GetPathName());
}

bool CLocalTerrainCorrectionDlg::TakeSettings(kvgrav::LocalTerrainSettings& s)
{
    // Moves the density text into m_density. When the exchange refuses the field, the function
    // leaves before s is touched.
    if (!UpdateData(TRUE)) return false;
    s.dataStation = kvgrav::SelectedChannel(m_station);
    s.dataX = kvgrav::SelectedChannel(m_x);
    s.dataY = kvgrav::SelectedChannel(m_y);
    s.dataZ = kvgrav::SelectedChannel(m_elevation);
    s.pointStation = kvgrav::SelectedChannel(m_pointStation);
    s.pointX = kvgrav::SelectedChannel(m_pointX);
    s.pointY = kvgrav::SelectedChannel(m_pointY);
    s.pointZ = kvgrav::SelectedChannel(m_pointElevation);
    s.density = m_density;
    s.output = kOutput.Read(*this);
    return true;
}

// The base class's OnOK is not called, since it would close the dialog; the user can start another
// run with the same files.
void CLocalTerrainCorrectionDlg::OnOK()
{
    kvgrav::LocalTerrainSettings settings;
    if (!m_session || !m_points || !TakeSettings(settings)) return;
    // An existing output of another type than double: the user decides whether its precision will do.
    if (!settings.output.create && settings.output.overwrite >= 0 &&
        m_session->GetColumnDataType(settings.output.overwrite) != DT_DOUBLE &&
        MessageBox("Data type of Output Channel is not Double Float. Possible loss of data precision.\nContinue?",
                   "Data type mismatch", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    KVToolProgress progress;
    // Capturing this is enough because the callback is used only during the call below, while the
    // dialog exists.
    progress.step = [this](int p) {
        m_progress.SetPos(p);
    };
    const auto result = kvgrav::RunLocalTerrain(*m_session, *m_points, settings, progress);
    // A refused or failed run leaves m_runFinished and m_outputChannel as they were, so they keep
    // describing the last run that finished.
    if (result.status != KVToolStatus::Done) {
        // A channel made by "Create" stays; the lists show it.
        if (result.output >= 0) fillDataLists(true);
        return;
    }
    m_outputChannel = result.output;
    m_runFinished = true;
    AfxMessageBox("Done!");
    // The views are told after the channel has been written, and the lists are refilled so that a
    // created channel can be picked as the output of the next run.
    m_session->RefreshSSViews();
    fillDataLists(true);
    updateControls();
}
