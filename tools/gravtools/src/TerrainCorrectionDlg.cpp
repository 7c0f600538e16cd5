/*
 * Lets the user pick a grid, three station channels, an output and the parameters, then runs the
 * correction in the background. OnOK copies all input on the dialog's thread and starts a worker,
 * which reports back through UM_TEXT messages: one per station, then one for the end. OnUserText
 * shows the progress, and at the end waits for the worker before it touches the results. A
 * non-null m_worker means a run is going, and the handlers that could disturb the run test it
 * first. Cancelling only sets a flag; the dialog closes when the worker's last message arrives.
 */
#include "TerrainCorrectionDlg.h"

#include <cstdio>
#include <cstring>

#include "GravToolsIds.h"
#include "PageLayout.h"
#include "kv/prompt.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"

namespace {

// Groups the output list, the new-name field and the two radio buttons, so that showing, enabling
// and reading the output choice go through one object.
const kvgrav::OutputControls kOutput{IDC_TC_OUTPUT, IDC_TC_NEW_NAME, IDC_TC_OVERWRITE, IDC_TC_CREATE};
constexpr DWORD kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// The output list and the new-name field share the position 25, 156, because the Overwrite and
// Create choices use the same place in the group.
const KVDialogResource terrainDialog(
    {IDD_TERRAIN_CORRECTION,
     "Terrain Correction",
     290,
     292,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::GroupBox, "Regional Digital Elevation Model (DEM) Grid File", 7, 7, 276, 34},
         {IDC_TC_GRID_FILE, KVCtl::Edit, "", 15, 20, 235, 14, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
         {IDC_TC_BROWSE, KVCtl::PushButton, "...", 256, 19, 20, 16, BS_ICON | WS_TABSTOP},
         {-1, KVCtl::GroupBox, "Data File", 7, 46, 276, 138},
         {-1, KVCtl::Static, "Select Channels for station X, Y - coordinates, and Elevation", 15, 58, 260, 8},
         {-1, KVCtl::Static, "UTM X", 15, 74, 60, 8},
         {IDC_TC_X, KVCtl::ComboBox, "", 90, 72, 185, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "UTM Y", 15, 92, 60, 8},
         {IDC_TC_Y, KVCtl::ComboBox, "", 90, 90, 185, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "Elevation", 15, 110, 60, 8},
         {IDC_TC_ELEVATION, KVCtl::ComboBox, "", 90, 108, 185, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::GroupBox, "Output Channel", 15, 128, 260, 50},
         {IDC_TC_OVERWRITE, KVCtl::RadioButton, "Overwrite", 25, 140, 60, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_TC_CREATE, KVCtl::RadioButton, "Create", 100, 140, 60, 10, BS_AUTORADIOBUTTON},
         {IDC_TC_OUTPUT, KVCtl::ComboBox, "", 25, 156, 240, 100, kvgrav::kChannelCombo},
         {IDC_TC_NEW_NAME, KVCtl::Edit, "TerrainCorr", 25, 156, 240, 14, kField},
         {-1, KVCtl::GroupBox, "Parameters", 7, 189, 276, 62},
         {-1, KVCtl::Static, "Density (g/cm^3):", 15, 203, 90, 8},
         {IDC_TC_DENSITY, KVCtl::Edit, "", 110, 201, 60, 14, kField},
         {-1, KVCtl::Static, "Inner Radius (m)", 15, 219, 90, 8},
         {IDC_TC_INNER, KVCtl::Edit, "", 110, 217, 60, 14, kField},
         {-1, KVCtl::Static, "Outer Radius (m)", 15, 235, 90, 8},
         {IDC_TC_OUTER, KVCtl::Edit, "", 110, 233, 60, 14, kField},
         {IDC_TC_PROGRESS, KVCtl::Progress, "", 7, 256, 276, 10},
         {IDC_TC_PERCENT, KVCtl::Static, "", 7, 270, 40, 8},
         {IDC_TC_COUNT, KVCtl::Static, "", 50, 270, 100, 8},
         {IDOK, KVCtl::PushButton, "Calculate Correction", 155, 270, 70, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 231, 270, 52, 14, WS_TABSTOP},
     }});

}  // namespace

// Each of the three station lists re-evaluates the Calculate button when its selection changes.
// The output list is not among them, since its choice is checked only in OnOK.
BEGIN_MESSAGE_MAP(CTerrainCorrectionDlg, CDialog)
ON_BN_CLICKED(IDC_TC_BROWSE, &CTerrainCorrectionDlg::OnBrowse)
ON_BN_CLICKED(IDC_TC_OVERWRITE, &CTerrainCorrectionDlg::OnOutputRadio)
ON_BN_CLICKED(IDC_TC_CREATE, &CTerrainCorrectionDlg::OnOutputRadio)
ON_EN_KILLFOCUS(IDC_TC_INNER, &CTerrainCorrectionDlg::OnInnerKillFocus)
ON_CBN_SELCHANGE(IDC_TC_X, &CTerrainCorrectionDlg::updateCalculate)
ON_CBN_SELCHANGE(IDC_TC_Y, &CTerrainCorrectionDlg::updateCalculate)
ON_CBN_SELCHANGE(IDC_TC_ELEVATION, &CTerrainCorrectionDlg::updateCalculate)
ON_MESSAGE(UM_TEXT, &CTerrainCorrectionDlg::OnUserText)
END_MESSAGE_MAP()

CTerrainCorrectionDlg::CTerrainCorrectionDlg(CFileSession* session, CWnd* parent)
    : CDialog(IDD_TERRAIN_CORRECTION, parent), m_session(session)
{
}

CTerrainCorrectionDlg::~CTerrainCorrectionDlg()
{
    // The worker never outlives the dialog.
    m_cancel.store(true);
    // The worker's function writes m_run and reads m_cancel through this, so both members must
    // exist until it has ended. Setting the flag first keeps the wait down to the stations in
    // flight.
    if (m_worker) m_worker->Wait();
}

void CTerrainCorrectionDlg::DoDataExchange(CDataExchange* dx)
{
    // Runs in both directions. The controls are bound before the three numbers are exchanged, and
    // a number that does not parse makes the UpdateData call in OnOK fail.
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TC_X, m_x);
    DDX_Control(dx, IDC_TC_Y, m_y);
    DDX_Control(dx, IDC_TC_ELEVATION, m_elevation);
    DDX_Control(dx, IDC_TC_OUTPUT, m_output);
    DDX_Control(dx, IDC_TC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_TC_BROWSE, m_browse);
    DDX_Text(dx, IDC_TC_DENSITY, m_density);
    DDX_Text(dx, IDC_TC_INNER, m_inner);
    DDX_Text(dx, IDC_TC_OUTER, m_outer);
}

BOOL CTerrainCorrectionDlg::OnInitDialog()
{
    // Must come first: the base call binds the control members through DoDataExchange, and the
    // lines below use them.
    CDialog::OnInitDialog();
    m_browse.SetIcon(LoadIcon(nullptr, IDI_GRAV_BROWSE));
    m_tips.Create(this);
    m_tips.AddTool(&m_browse, "Browse for Digital  Topography File");
    kOutput.Set(*this, true);
    if (m_session) {
        // One listing serves all four lists; the keyword given with each list steers which channel
        // it starts on.
        const auto numeric = kvgrav::ListChannels(*m_session, false);
        kvgrav::FillChannelList(m_x, numeric, kvgrav::Keyword("UTM_X"));
        kvgrav::FillChannelList(m_y, numeric, kvgrav::Keyword("UTM_Y"));
        kvgrav::FillChannelList(m_elevation, numeric, kvgrav::Keyword("ELEV"));
        kvgrav::FillChannelList(m_output, numeric, kvgrav::Keyword("TERRAIN"));
    }
    m_progress.SetRange32(0, 100);
    // No grid is loaded yet, so this leaves the Calculate button disabled.
    updateCalculate();
    return TRUE;
}

// Derives the button's state afresh from the grid, the worker and the three selections, so it can
// be called after any change to them without knowing what changed.
void CTerrainCorrectionDlg::updateCalculate()
{
    const bool ready = m_gridLoaded && !m_worker && kvgrav::SelectedChannel(m_x) >= 0 &&
                       kvgrav::SelectedChannel(m_y) >= 0 && kvgrav::SelectedChannel(m_elevation) >= 0;
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(ready);
}

void CTerrainCorrectionDlg::OnOutputRadio()
{
    kOutput.Show(*this);
}

// Applies the lower limit of 2 m as the user leaves the field: 1.5 is replaced by 2, while 500
// stays as typed and reaches m_inner only with the next full exchange.
void CTerrainCorrectionDlg::OnInnerKillFocus()
{
    double inner = 0;
    // An exchange object of its own reads this one field, so the other fields are neither
    // validated nor stored here.
    CDataExchange dx(this, TRUE);
    try {
        DDX_Text(&dx, IDC_TC_INNER, inner);
    } catch (const KVDataExchangeFailure&) {
        // Text that does not parse is left in place; OnOK's UpdateData meets it again.
        return;
    }
    if (inner < 2) {
        m_inner = 2;
        CDataExchange out(this, FALSE);
        DDX_Text(&out, IDC_TC_INNER, m_inner);
    }
}

// The flag is cleared before reading, so a failed load also withdraws the grid loaded earlier: the
// path shown and the usable grid never belong to different files.
bool CTerrainCorrectionDlg::LoadGrid(const std::string& path)
{
    // The grid of a running correction stays as it is until the run has ended.
    if (m_worker) return false;
    SetDlgItemText(IDC_TC_GRID_FILE, path);
    m_gridLoaded = false;
    kvgrav::TerrainGrid grid;
    switch (kvgrav::LoadTerrainGrid(path, grid)) {
    case kvgrav::GridLoad::Loaded:
        // Only a complete load replaces m_grid; the local grid is discarded in the other cases.
        m_grid = std::move(grid);
        m_gridLoaded = true;
        break;
    case kvgrav::GridLoad::Rotated: AfxMessageBox("Grid has a rotation angle. Currently could not be handled"); break;
    case kvgrav::GridLoad::Unusable: AfxMessageBox("Grid file could not be read"); break;
    case kvgrav::GridLoad::Unreadable: break;  // the core has said why
    }
    updateCalculate();
    return m_gridLoaded;
}

// Covers the fields that feed a run. The two bottom buttons are left out because the callers
// handle them: the Cancel button has to stay usable during a run.
void CTerrainCorrectionDlg::enableInputs(bool enabled)
{
    for (int id : {IDC_TC_BROWSE, IDC_TC_X, IDC_TC_Y, IDC_TC_ELEVATION, IDC_TC_DENSITY, IDC_TC_INNER, IDC_TC_OUTER})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enabled);
    kOutput.Enable(*this, enabled);
}

void CTerrainCorrectionDlg::OnBrowse()
{
    if (m_worker) return;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Grid Files (*.tgq)|*.tgq|", this);
    if (dialog.DoModal() != IDOK) return;
    LoadGrid(dialog.GetPathName());
}

// Does not call the base class, so the dialog stays open for the run. The refusals come before the
// output is resolved, so a missing selection or a bad number leaves the session's channels as they
// were.
void CTerrainCorrectionDlg::OnOK()
{
    if (!m_session || m_worker || !m_gridLoaded) return;
    if (kvgrav::RefuseReadOnly(m_session)) return;
    if (!UpdateData(TRUE)) return;
    const int cx = kvgrav::SelectedChannel(m_x), cy = kvgrav::SelectedChannel(m_y),
              cz = kvgrav::SelectedChannel(m_elevation);
    if (cx < 0 || cy < 0 || cz < 0) return;
    const kvgrav::OutputChoice choice = kOutput.Read(*this);
    if (kvgrav::RefuseOutput(choice, kvgrav::MissingTarget::Refuse)) return;
    // Gives the channel number to write to; a negative number ends the attempt before any dialog
    // state has changed.
    const int output = kvgrav::ResolveOutput(*m_session, choice, kvgrav::MissingTarget::Refuse, {});
    if (output < 0) return;
    // A newly created channel has to appear in the open views.
    if (choice.create) m_session->RefreshSSViews();

    // The stations are read here, on the dialog's thread: the worker never touches the session.
    auto stations = std::make_shared<kvgrav::TerrainStations>();
    stations->x = kvgrav::ReadChannel(*m_session, cx);
    stations->y = kvgrav::ReadChannel(*m_session, cy);
    stations->z = kvgrav::ReadChannel(*m_session, cz);
    // Used only for the progress display; the number of stations computed follows from the lengths
    // of the three arrays.
    m_total = m_session->GetTotalLocationNum(0);
    // Held apart from m_outputChannel, which takes this number only once the results have been
    // written.
    m_runChannel = output;
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
    // Nothing that feeds the run can change while it goes: the grid, the channels, the output, the parameters.
    enableInputs(false);
    SetDlgItemText(IDCANCEL, "Cancel");
    // A flag still set from before would stop the new run at its first station.
    m_cancel.store(false);

    // The window handle and the parameters are copied here, so the worker does not read controls
    // or members that belong to the dialog's thread.
    const HWND self = GetSafeHwnd();
    const double density = m_density;
    const float inner = static_cast<float>(m_inner), outer = static_cast<float>(m_outer);
    const unsigned threads = m_threads;
    // The run reads a grid of its own, so nothing the dialog does meanwhile can pull it away.
    auto grid = std::make_shared<const kvgrav::TerrainGrid>(m_grid);
    // Assigned before Start, so that a message from the new thread already finds a run in
    // progress.
    m_worker = std::make_unique<CWorkerThread>();
    const bool started = m_worker->Start([this, self, grid, stations, density, inner, outer, threads] {
        // Called on the worker thread. SendMessage returns only after the dialog has handled the
        // text, so the pointer into the local string stays valid, and the display keeps step with
        // the handing out.
        auto handOut = [self](int i) {
            const std::string index = std::to_string(i);
            ::SendMessage(self, UM_TEXT, reinterpret_cast<WPARAM>(index.c_str()),
                          reinterpret_cast<LPARAM>("POINT_NUM"));
        };
        // The result is stored before the closing message goes out. That message is posted, not
        // sent, because its handler waits for this very thread and a send would lock both; its
        // texts are literals, so they outlive the call.
        m_run = kvgrav::CorrectTerrain(*grid, density, inner, outer, *stations, threads, handOut, m_cancel);
        ::PostMessage(self, UM_TEXT, 0, reinterpret_cast<LPARAM>(m_run.cancelled ? "TERMINATED" : "DONE"));
    });
    // Without a thread no closing message will come, so the controls are put back here.
    if (!started) {
        m_worker.reset();
        enableInputs(true);
        SetDlgItemText(IDCANCEL, "Exit");
        updateCalculate();
    }
}

// Joins the worker and clears the pointer, after which Running() is false and m_run belongs to the
// dialog's thread alone.
void CTerrainCorrectionDlg::waitForWorker()
{
    if (!m_worker) return;
    m_worker->Wait();
    m_worker.reset();
}

// lParam carries the keyword and wParam, for POINT_NUM only, the station's index as text. Runs on
// the dialog's thread, which is why controls and session may be used here.
LRESULT CTerrainCorrectionDlg::OnUserText(WPARAM wParam, LPARAM lParam)
{
    const char* keyword = reinterpret_cast<const char*>(lParam);
    if (!keyword) return 0;
    if (std::strstr(keyword, "POINT_NUM")) {
        const char* index = reinterpret_cast<const char*>(wParam);
        // The index counts from 0 and the display from 1: index 49 of 200 stations gives k = 50,
        // shown as 25% and "Point 50 from 200".
        const long k = (index ? std::atol(index) : 0) + 1;
        const long p = m_total > 0 ? k * 100 / m_total : 0;
        char text[64];
        std::snprintf(text, sizeof text, "%ld%%", p);
        SetDlgItemText(IDC_TC_PERCENT, text);
        m_progress.SetPos(static_cast<int>(p));
        std::snprintf(text, sizeof text, "Point %ld from %ld", k, m_total);
        SetDlgItemText(IDC_TC_COUNT, text);
    } else if (std::strstr(keyword, "DONE")) {
        // The worker may still be leaving its function when this message arrives, so it is joined
        // before m_run is read.
        waitForWorker();
        // The results go in here, on the dialog's thread, in one piece.
        kvgrav::WriteWholeChannel(*m_session, m_runChannel, m_run.values);
        m_outputChannel = m_runChannel;
        m_runFinished = true;
        SetFocus();
        m_session->RefreshSSViews();
        enableInputs(true);
        SetDlgItemText(IDCANCEL, "Exit");
        std::string done = "Done!";
        // The count covers stations that were computed without a usable result; their slots hold
        // the missing value in the written channel.
        if (m_run.failed > 0) {
            char text[128];
            std::snprintf(text, sizeof text, "\n%d of %d stations could not be corrected", m_run.failed,
                          static_cast<int>(m_run.values.size()));
            done += text;
        }
        AfxMessageBox(done);
    } else if (std::strstr(keyword, "TERMINATED")) {
        // A cancelled run is dropped whole: m_run is not written to the channel, not even the
        // stations already computed.
        waitForWorker();
        AfxMessageBox("The Terrain Correction process has been terminated!");
        EndDialog(IDCANCEL);
    }
    return 0;
}

// During a run this only asks for the stop and keeps the dialog open; TERMINATED closes it later.
// If the last station had already been handed out, the run ends with DONE instead and its results
// are written.
void CTerrainCorrectionDlg::OnCancel()
{
    if (m_worker) {
        m_cancel.store(true);
        AfxMessageBox("Please wait until processing of current point is finished");
        return;
    }
    CDialog::OnCancel();
}
