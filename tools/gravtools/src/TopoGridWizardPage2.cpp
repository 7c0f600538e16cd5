/*
 * Runs the wizard step that cuts the chosen region out of an elevation model and writes it as
 * survey points. ChooseModel fills the header fields from the model's header file or leaves them
 * for typing, ChooseOutput names the target, and Load passes both with the sheet's region to
 * kvgrav::ExtractDemRegion. A finished load hands the points file and its channel numbers to the
 * sheet, where step 3 picks them up. m_loaded ties this together: choosing a model, an output or a
 * mode clears it, and Next runs Load only while it is clear.
 */
#include "TopoGridWizardPage2.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "GravChannels.h"
#include "GravToolsIds.h"
#include "TopoGridWizardSheet.h"
#include "kv/core/UAC.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr DWORD kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Fields the user can scroll and copy from but not edit; without WS_TABSTOP the Tab key passes
// them by.
constexpr DWORD kShown = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;

// Entries with id -1 are labels and frames the code never looks up. The two radio buttons must
// stay next to each other with WS_GROUP on the first, because DDX_Radio turns their order into
// m_mode.
const KVDialogResource
    step2Dialog({IDD_TOPO_STEP2,
                 "Step 2: Load Data from DEM file: Regional Topography Grid Wizard",
                 300,
                 246,
                 "MS Sans Serif",
                 8,
                 WS_CHILD,
                 {
                     {-1, KVCtl::GroupBox, "Selected Region", 7, 7, 286, 40},
                     {-1, KVCtl::Static, "Minimum Longitude", 15, 19, 65, 8},
                     {IDC_TW_MIN_LON, KVCtl::Edit, "", 80, 17, 60, 12, kShown},
                     {-1, KVCtl::Static, "Maximum Longitude", 150, 19, 68, 8},
                     {IDC_TW_MAX_LON, KVCtl::Edit, "", 220, 17, 60, 12, kShown},
                     {-1, KVCtl::Static, "Minimum Latitude", 15, 32, 65, 8},
                     {IDC_TW_MIN_LAT, KVCtl::Edit, "", 80, 30, 60, 12, kShown},
                     {-1, KVCtl::Static, "Maximum Latitude", 150, 32, 65, 8},
                     {IDC_TW_MAX_LAT, KVCtl::Edit, "", 220, 30, 60, 12, kShown},
                     {-1, KVCtl::GroupBox, "Source: Digital Topography File ", 7, 52, 286, 90},
                     {IDC_TW_DEM_FILE, KVCtl::Edit, "", 15, 64, 245, 14, kShown},
                     {IDC_TW_DEM_BROWSE, KVCtl::PushButton, "...", 266, 63, 20, 16, BS_ICON | WS_TABSTOP},
                     {-1, KVCtl::GroupBox, "Header Data", 15, 82, 270, 56},
                     {-1, KVCtl::Static, "Row Number:", 22, 94, 50, 8},
                     {IDC_TW_ROWS, KVCtl::Edit, "", 75, 92, 55, 12, kField},
                     {-1, KVCtl::Static, "Column Number:", 148, 94, 60, 8},
                     {IDC_TW_COLS, KVCtl::Edit, "", 210, 92, 55, 12, kField},
                     {-1, KVCtl::Static, "Min Lat:", 22, 108, 50, 8},
                     {IDC_TW_DEM_MIN_LAT, KVCtl::Edit, "", 75, 106, 55, 12, kField},
                     {-1, KVCtl::Static, "Max Lat:", 148, 108, 60, 8},
                     {IDC_TW_DEM_MAX_LAT, KVCtl::Edit, "", 210, 106, 55, 12, kField},
                     {-1, KVCtl::Static, "Min Long:", 22, 122, 50, 8},
                     {IDC_TW_DEM_MIN_LON, KVCtl::Edit, "", 75, 120, 55, 12, kField},
                     {-1, KVCtl::Static, "Max Long:", 148, 122, 60, 8},
                     {IDC_TW_DEM_MAX_LON, KVCtl::Edit, "", 210, 120, 55, 12, kField},
                     {-1, KVCtl::GroupBox, "Output Elevation File", 7, 147, 286, 50},
                     {IDC_TW_OUT_FILE, KVCtl::Edit, "", 15, 159, 245, 14, kShown},
                     {IDC_TW_OUT_BROWSE, KVCtl::PushButton, "...", 266, 158, 20, 16, BS_ICON | WS_TABSTOP},
                     {IDC_TW_NEW_FILE, KVCtl::RadioButton, "Create New File", 15, 180, 80, 10,
                      BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
                     {IDC_TW_ADD_TO_FILE, KVCtl::RadioButton, "Add To File", 110, 180, 80, 10, BS_AUTORADIOBUTTON},
                     {IDC_TW_PROGRESS, KVCtl::Progress, "", 7, 204, 286, 10},
                     {IDC_TW_STATUS, KVCtl::Static, "", 7, 220, 200, 8},
                     {IDC_TW_LOAD, KVCtl::PushButton, "Load Data", 238, 222, 55, 14, WS_TABSTOP},
                 }});

}  // namespace

BEGIN_MESSAGE_MAP(CTopogGridWizardPage2, CPropertyPage)
ON_BN_CLICKED(IDC_TW_DEM_BROWSE, &CTopogGridWizardPage2::OnModelBrowse)
ON_BN_CLICKED(IDC_TW_OUT_BROWSE, &CTopogGridWizardPage2::OnOutputBrowse)
ON_BN_CLICKED(IDC_TW_NEW_FILE, &CTopogGridWizardPage2::OnMode)
ON_BN_CLICKED(IDC_TW_ADD_TO_FILE, &CTopogGridWizardPage2::OnMode)
ON_BN_CLICKED(IDC_TW_LOAD, &CTopogGridWizardPage2::OnLoad)
END_MESSAGE_MAP()

CTopogGridWizardPage2::CTopogGridWizardPage2(CTopogGridWizardSheet* sheet)
    : CPropertyPage(IDD_TOPO_STEP2), m_owner(sheet)
{
}

// UpdateData(TRUE) reads all these fields into the members and UpdateData(FALSE) writes them all
// back, so a caller that changes some members must first read the rest or lose what was typed.
void CTopogGridWizardPage2::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_TW_PROGRESS, m_progress);
    DDX_Text(dx, IDC_TW_ROWS, m_rows);
    DDX_Text(dx, IDC_TW_COLS, m_cols);
    DDX_TextDecimals(dx, IDC_TW_DEM_MIN_LAT, m_minLat, 6);
    DDX_TextDecimals(dx, IDC_TW_DEM_MAX_LAT, m_maxLat, 6);
    DDX_TextDecimals(dx, IDC_TW_DEM_MIN_LON, m_minLon, 6);
    DDX_TextDecimals(dx, IDC_TW_DEM_MAX_LON, m_maxLon, 6);
    // Named by the first button of the group: Create New File gives 0 and Add To File gives 1.
    DDX_Radio(dx, IDC_TW_NEW_FILE, m_mode);
}

BOOL CTopogGridWizardPage2::OnInitDialog()
{
    // Has to come first: the base call runs DoDataExchange, which attaches m_progress to its
    // control before the range is set below.
    CPropertyPage::OnInitDialog();
    const HICON browse = LoadIcon(nullptr, IDI_GRAV_BROWSE);
    for (int id : {IDC_TW_DEM_BROWSE, IDC_TW_OUT_BROWSE})
        if (auto* b = dynamic_cast<CButton*>(GetDlgItem(id))) b->SetIcon(browse);
    m_tips.Create(this);
    m_tips.AddTool(GetDlgItem(IDC_TW_DEM_BROWSE), "Browse for Digital  Topography File");
    m_progress.SetRange32(0, 100);
    return TRUE;
}

// Copies the sheet's region into the read-only fields. The text is for display only; Load takes
// the numbers from the sheet itself.
void CTopogGridWizardPage2::showRegion()
{
    const kvgrav::GeoRegion& r = m_owner->m_region;
    const struct {
        int id;
        double v;
    } shown[] = {{IDC_TW_MIN_LON, r.minLon},
                 {IDC_TW_MAX_LON, r.maxLon},
                 {IDC_TW_MIN_LAT, r.minLat},
                 {IDC_TW_MAX_LAT, r.maxLat}};
    for (const auto& s : shown) {
        char text[64];
        // %g keeps six significant digits, so -123.456789 is shown as -123.457.
        std::snprintf(text, sizeof text, "%g", s.v);
        SetDlgItemText(s.id, text);
    }
}

BOOL CTopogGridWizardPage2::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // Done on each activation, since the user may have gone back and changed the region in step 1.
    showRegion();
    return CPropertyPage::OnSetActive();
}

void CTopogGridWizardPage2::ChooseModel(const std::string& chosen)
{
    std::string path = chosen;
    // The extension is added, not exchanged: "alps.txt" becomes "alps.txt.dem".
    if (!kvgrav::EndsWithLower(path, ".dem")) path += ".dem";
    // Picks up the mode and the typed row and column numbers first, as the UpdateData(FALSE) calls
    // below rewrite every exchanged field.
    UpdateData(TRUE);
    m_minLat = m_maxLat = m_minLon = m_maxLon = 0;
    // Cleared before the early returns, so that a model whose header is missing or rejected also
    // makes Next load again.
    m_loaded = false;
    m_model = path;
    // Drops the verdict on the previous model. A missing header file keeps this true, because the
    // size and bounds can then be typed by hand.
    m_layoutOk = true;
    SetDlgItemText(IDC_TW_DEM_FILE, path);
    const std::string headerPath = kvgrav::DemHeaderPath(path);
    std::ifstream in(headerPath);
    if (!in) {
        UpdateData(FALSE);
        AfxMessageBox("Could not find header file " + headerPath +
                          "\nPlease set size and coordinate information for DEM file manually",
                      MB_ICONWARNING);
        return;
    }
    const kvgrav::DemHeader header = kvgrav::ParseDemHeader(in);
    const kvgrav::DemModel model = kvgrav::ModelFromHeader(header);
    // The header must both parse and describe a usable model; Load withholds the model's path
    // while this is false.
    m_layoutOk = header.layoutOk && kvgrav::ModelUsable(model);
    if (!m_layoutOk) {
        m_rows = m_cols = 0;
        UpdateData(FALSE);
        AfxMessageBox("Check settings for DEM-file.\nIt could not be read.");
        return;
    }
    m_rows = static_cast<int>(model.rows);
    m_cols = static_cast<int>(model.cols);
    m_minLat = model.minLat, m_maxLat = model.maxLat, m_minLon = model.minLon, m_maxLon = model.maxLon;
    UpdateData(FALSE);
    // Only a warning: the model and its header values stay in place, and the user may still pick
    // another region or file.
    if (!kvgrav::Overlaps(model, m_owner->m_region))
        AfxMessageBox("DEM-file area is out of selected region", MB_ICONWARNING);
}

void CTopogGridWizardPage2::OnModelBrowse()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Digital Elevation Model files (*.dem)|*.dem|", this);
    if (dialog.DoModal() != IDOK) return;
    ChooseModel(dialog.GetPathName());
}

void CTopogGridWizardPage2::ChooseOutput(const std::string& chosen)
{
    std::string path = chosen;
    if (!kvgrav::EndsWithLower(path, ".kvt")) path += ".kvt";
    m_output = path;
    m_loaded = false;
    SetDlgItemText(IDC_TW_OUT_FILE, path);
}

void CTopogGridWizardPage2::OnOutputBrowse()
{
    // The radio buttons' state reaches m_mode only through this exchange, and the flags below
    // depend on it.
    UpdateData(TRUE);
    std::string path;
    // Adding to a file expects an existing one, so the overwrite question is asked only for a new
    // file.
    const DWORD flags = m_mode == 0 ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY : OFN_HIDEREADONLY;
    if (!CUAC::BrowseFileToSave(flags, "Kavrel files (*.kvt)|*.kvt|", path)) return;
    ChooseOutput(path);
}

// Only marks the load as outdated; m_mode itself is read from the buttons by the next
// UpdateData(TRUE).
void CTopogGridWizardPage2::OnMode()
{
    m_loaded = false;
}

// Runs the extraction from start to end within the call. The sheet's points file and channel
// numbers are set only once the status is Done, so step 3 never gets the names of a run that was
// refused or broke off.
bool CTopogGridWizardPage2::Load()
{
    // Fails when a field's text is no valid number; nothing has been read or written by then.
    if (!UpdateData(TRUE)) return false;
    kvgrav::DemExtractSettings s;
    s.demPath = m_layoutOk ? m_model : std::string();
    s.outputPath = m_output;
    s.append = m_mode == 1;
    // Filled by position, with longitude before latitude, although the members and the form's
    // fields have latitude first. Swapping the pairs would still compile.
    s.model = {m_rows, m_cols, m_minLon, m_maxLon, m_minLat, m_maxLat};
    s.region = m_owner->m_region;
    // The wizard can run without an open session. With one, its own file is named as an output the
    // extraction has to refuse.
    if (CFileSession* session = m_owner->Session()) s.refusedOutput = session->GetFileName();
    KVToolProgress progress;
    // The callback holds this page's pointer, which is fine because it is used only while Load is
    // running.
    progress.step = [this](int p) {
        m_progress.SetPos(p);
    };
    SetDlgItemText(IDC_TW_STATUS, "Read DEM and dump data");
    m_last = kvgrav::ExtractDemRegion(s, progress);
    SetDlgItemText(IDC_TW_STATUS, "");
    m_progress.SetPos(0);
    if (m_last.status != KVToolStatus::Done) return false;
    m_loaded = true;
    m_owner->m_pointsFile = m_output;
    m_owner->m_lonChannel = m_last.lonChannel;
    m_owner->m_latChannel = m_last.latChannel;
    m_owner->m_elevChannel = m_last.elevChannel;
    return true;
}

void CTopogGridWizardPage2::OnLoad()
{
    Load();
}

LRESULT CTopogGridWizardPage2::OnWizardNext()
{
    // A load already made with the button is not repeated, which matters in append mode, where a
    // second run would ask for the same points to be added again. Returning -1 keeps the wizard on
    // this page when the load fails.
    if (!m_loaded && !Load()) return -1;
    return CPropertyPage::OnWizardNext();
}
