/*
 * Turns the points file of step 2 into a regional grid. Each activation runs openPoints, which
 * reads the three channels named by the sheet into m_points and shows their ranges and UTM zone;
 * Finish then passes m_points and the form's settings to kvgrav::BuildRegionalGrid. The points
 * file stays open in m_file while the page is in use and is closed by Back, by a successful
 * Finish, by the next openPoints or by the destructor. Progress reaches the bar both through a
 * callback and through UM_TEXT messages.
 */
#include "TopoGridWizardPage3.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "GravChannels.h"
#include "GravToolsIds.h"
#include "TopoGridWizardSheet.h"
#include "kv/core/UAC.h"
#include "kv/projection/map_proj.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"

namespace {

constexpr DWORD kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kShown = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;

// Several control ids, such as IDC_TW_MIN_LON, also appear in step 2. They don't clash, since each
// page looks up ids in its own window; here they show the extent of the points, not the region
// asked for.
const KVDialogResource step3Dialog(
    {IDD_TOPO_STEP3,
     "Step3: Prepare Grid: Regional Topography Grid Wizard",
     300,
     236,
     "MS Sans Serif",
     8,
     WS_CHILD,
     {
         {-1, KVCtl::Static, "Elevation File:", 7, 9, 55, 8},
         {IDC_TW_ELEVATION_FILE, KVCtl::Edit, "", 65, 7, 228, 14, kShown},
         {-1, KVCtl::GroupBox, "File Region", 7, 26, 286, 56},
         {-1, KVCtl::Static, "Min Long", 15, 40, 40, 8},
         {IDC_TW_MIN_LON, KVCtl::Edit, "", 60, 38, 75, 12, kShown},
         {-1, KVCtl::Static, "Max Long", 150, 40, 40, 8},
         {IDC_TW_MAX_LON, KVCtl::Edit, "", 200, 38, 75, 12, kShown},
         {-1, KVCtl::Static, "Min Lat", 15, 53, 40, 8},
         {IDC_TW_MIN_LAT, KVCtl::Edit, "", 60, 51, 75, 12, kShown},
         {-1, KVCtl::Static, "Max Lat", 150, 53, 40, 8},
         {IDC_TW_MAX_LAT, KVCtl::Edit, "", 200, 51, 75, 12, kShown},
         {-1, KVCtl::Static, "Min Elevation", 15, 66, 45, 8},
         {IDC_TW_MIN_ELEV, KVCtl::Edit, "", 60, 64, 75, 12, kShown},
         {-1, KVCtl::Static, "Max Elevation", 150, 66, 48, 8},
         {IDC_TW_MAX_ELEV, KVCtl::Edit, "", 200, 64, 75, 12, kShown},
         {-1, KVCtl::GroupBox, "Convert To UTM", 7, 87, 286, 44},
         {-1, KVCtl::Static, "Ellipsoid Datum", 15, 100, 55, 8},
         {IDC_TW_ELLIPSOID, KVCtl::ComboBox, "", 75, 98, 100, 150, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_TW_POLAR, KVCtl::CheckBox, "Polar Projection", 185, 100, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {-1, KVCtl::Static, "Zone", 15, 116, 55, 8},
         {IDC_TW_ZONE, KVCtl::Edit, "", 75, 114, 40, 12, kShown},
         {-1, KVCtl::GroupBox, "Regional Grid", 7, 136, 286, 50},
         {-1, KVCtl::Static, "Grid Cell Size (m)", 15, 150, 65, 8},
         {IDC_TW_CELL, KVCtl::Edit, "", 85, 148, 60, 12, kField},
         {-1, KVCtl::Static, "Save Grid As", 15, 168, 65, 8},
         {IDC_TW_GRID_FILE, KVCtl::Edit, "", 85, 166, 175, 14, kShown},
         {IDC_TW_GRID_BROWSE, KVCtl::PushButton, "...", 266, 165, 20, 16, BS_ICON | WS_TABSTOP},
         {IDC_TW_PROGRESS, KVCtl::Progress, "", 7, 194, 286, 10},
         {IDC_TW_STATUS, KVCtl::Static, "", 7, 210, 286, 8},
     }});

}  // namespace

// UM_TEXT arrives at this page because its window handle is the one given to BuildRegionalGrid.
BEGIN_MESSAGE_MAP(CTopogGridWizardPage3, CPropertyPage)
ON_BN_CLICKED(IDC_TW_GRID_BROWSE, &CTopogGridWizardPage3::OnGridBrowse)
ON_MESSAGE(UM_TEXT, &CTopogGridWizardPage3::OnUserText)
END_MESSAGE_MAP()

CTopogGridWizardPage3::CTopogGridWizardPage3(CTopogGridWizardSheet* sheet)
    : CPropertyPage(IDD_TOPO_STEP3), m_owner(sheet)
{
}

// Covers a wizard that ends while this step still holds the points file, as after Cancel.
CTopogGridWizardPage3::~CTopogGridWizardPage3()
{
    if (m_file) m_file->CloseCurFile();
}

// The ellipsoid is attached as a control only; OnWizardFinish asks the box for its selection.
void CTopogGridWizardPage3::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_TW_ELLIPSOID, m_ellipsoid);
    DDX_Control(dx, IDC_TW_PROGRESS, m_progress);
    DDX_TextDecimals(dx, IDC_TW_CELL, m_cell, 6);
    DDX_Check(dx, IDC_TW_POLAR, m_polar);
}

BOOL CTopogGridWizardPage3::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The code travels as item data, so Finish needs no second lookup by name or position.
    for (const MapProjEllipsoidChoice& e : kMapProjEllipsoidChoices)
        m_ellipsoid.SetItemData(m_ellipsoid.AddString(e.name), static_cast<DWORD_PTR>(e.code));
    // This is a position in the choice table. It fits the box because entries are added in table
    // order and the box has no CBS_SORT style; sorting it would select another ellipsoid.
    m_ellipsoid.SetCurSel(kMapProjWgs84Choice);
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(IDC_TW_GRID_BROWSE)))
        b->SetIcon(LoadIcon(nullptr, IDI_GRAV_BROWSE));
    m_progress.SetRange32(0, 100);
    return TRUE;
}

// Reads the points anew and returns false after a message if that cannot be done. The old file and
// points are dropped first, so a failure leaves m_file null and m_points empty rather than data
// from an earlier load.
bool CTopogGridWizardPage3::openPoints()
{
    if (m_file) m_file->CloseCurFile();
    m_file.reset();
    m_points = {};
    SetDlgItemText(IDC_TW_ELEVATION_FILE, m_owner->m_pointsFile);
    auto file = std::make_unique<CKVFileUtil>();
    // A file that opens with a warning is turned down just like one that doesn't open.
    if (!file->SetFileName(m_owner->m_pointsFile, SVY_READ_ONLY, GetSafeHwnd()) || !file->GetOpenWarning().empty()) {
        file->CloseCurFile();
        AfxMessageBox("Output file could not be open");
        return false;
    }
    const int channels = file->GetChannelNumber();
    // Valid numbers run from 0 to channels - 1: with three channels 2 passes and 3 is refused, as
    // is the sheet's initial -1.
    for (int c : {m_owner->m_lonChannel, m_owner->m_latChannel, m_owner->m_elevChannel})
        if (c < 0 || c >= channels) {
            file->CloseCurFile();
            AfxMessageBox("Could not find geographic information in Output file");
            return false;
        }
    m_points.lon = kvgrav::ReadChannel(*file, m_owner->m_lonChannel);
    m_points.lat = kvgrav::ReadChannel(*file, m_owner->m_latChannel);
    m_points.elevation = kvgrav::ReadChannel(*file, m_owner->m_elevChannel);
    // Only a file that passed all checks becomes the member, which is why the returns above close
    // the local one themselves.
    m_file = std::move(file);
    const struct {
        const std::vector<double>& values;
        int lo, hi;
    } shown[] = {{m_points.lon, IDC_TW_MIN_LON, IDC_TW_MAX_LON},
                 {m_points.lat, IDC_TW_MIN_LAT, IDC_TW_MAX_LAT},
                 {m_points.elevation, IDC_TW_MIN_ELEV, IDC_TW_MAX_ELEV}};
    double lonLo = 0, lonHi = 0;
    const bool anyLon = kvgrav::UsableRange(m_points.lon, lonLo, lonHi);
    for (const auto& s : shown) {
        double lo = 0, hi = 0;
        char text[64] = "";
        // A channel without a usable value gets blank fields instead of the zeros lo and hi start
        // with.
        const bool any = kvgrav::UsableRange(s.values, lo, hi);
        std::snprintf(text, sizeof text, "%.6f", lo);
        SetDlgItemText(s.lo, any ? text : "");
        std::snprintf(text, sizeof text, "%.6f", hi);
        SetDlgItemText(s.hi, any ? text : "");
    }
    if (anyLon) {
        // The lowest longitude sets the zone and the highest is checked against it; if both ends
        // agree, so does everything between. With the standard six-degree zones, points from 5.9
        // to 6.1 east span zones 31 and 32 and bring up the warning. m_zone is for display and is
        // not among the settings Finish passes on.
        m_zone = kvgrav::ZoneOfLongitude(lonLo);
        SetDlgItemText(IDC_TW_ZONE, std::to_string(m_zone));
        if (kvgrav::ZoneOfLongitude(lonHi) != m_zone)
            AfxMessageBox("File has data from several UTM Grid Zones.\n UTM coordinates could be corrupted");
    }
    return true;
}

BOOL CTopogGridWizardPage3::OnSetActive()
{
    // Returning FALSE refuses the activation, so the page never works without points.
    if (!openPoints()) return FALSE;
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    m_progress.SetPos(0);
    return CPropertyPage::OnSetActive();
}

LRESULT CTopogGridWizardPage3::OnWizardBack()
{
    // Released before step 2 returns, because the user may load into the same file again.
    if (m_file) m_file->CloseCurFile();
    m_file.reset();
    return CPropertyPage::OnWizardBack();
}

void CTopogGridWizardPage3::ChooseGrid(const std::string& chosen)
{
    std::string path = chosen;
    if (!kvgrav::EndsWithLower(path, ".tgq")) path += ".tgq";
    m_grid = path;
    SetDlgItemText(IDC_TW_GRID_FILE, path);
}

void CTopogGridWizardPage3::OnGridBrowse()
{
    std::string path;
    if (!CUAC::BrowseFileToSave(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "Grid Files (*.tgq)|*.tgq|", path)) return;
    ChooseGrid(path);
}

LRESULT CTopogGridWizardPage3::OnUserText(WPARAM, LPARAM lParam)
{
    // The interpolation's progress: two words, then the percentage.
    const char* text = reinterpret_cast<const char*>(lParam);
    // Other status texts come through the same message; those without a space and a percent sign
    // are ignored.
    if (!text || !std::strstr(text, " %")) return 0;
    std::istringstream words(text);
    std::string a, b;
    int percent = 0;
    // "Grid done 45 %" sets the bar to 45. A text with a single word before the number fails to
    // parse and leaves the bar alone.
    if (words >> a >> b >> percent) m_progress.SetPos(std::clamp(percent, 0, 100));
    return 0;
}

// Every FALSE keeps the wizard open with the points still loaded, so the user can correct a
// setting and press Finish again.
BOOL CTopogGridWizardPage3::OnWizardFinish()
{
    if (m_grid.empty()) {
        AfxMessageBox("Specify output grid file name");
        return FALSE;
    }
    if (!UpdateData(TRUE)) return FALSE;
    kvgrav::RegionalGridSettings s;
    s.gridPath = m_grid;
    s.cell = m_cell;
    s.polar = m_polar != 0;
    const int entry = m_ellipsoid.GetCurSel();
    // GetCurSel is negative when nothing is selected; code 22 is used then.
    s.ellipsoid = entry >= 0 ? static_cast<int>(m_ellipsoid.GetItemData(entry)) : 22;
    KVToolProgress progress;
    progress.step = [this](int p) {
        m_progress.SetPos(p);
    };
    SetDlgItemText(IDC_TW_STATUS, "Calculate UTM Coordinates...");
    m_last = kvgrav::BuildRegionalGrid(m_points, s, progress, GetSafeHwnd());
    SetDlgItemText(IDC_TW_STATUS, "");
    m_progress.SetPos(0);
    if (m_last.status != KVToolStatus::Done) return FALSE;
    if (m_file) m_file->CloseCurFile();
    m_file.reset();
    return CPropertyPage::OnWizardFinish();
}
