// The Transverse Mercator Calculator and the spreadsheet view's message that opens it.
#include "kv/spreadsheet/TMCalculatorDlg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kv/core/FileSession.h"
#include "kv/core/KVFileUtil.h"
#include "kv/missing.h"
#include "kv/projection/map_proj.h"
#include "kv/prompt.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/sys/library.h"
#include "kv/ui/controls.h"
#include "kv/ui/msgmap.h"

namespace {

// Marks a value that is absent, both in what firstValue returns and in the output arrays, which
// start out filled with it.
constexpr double kNoValue = kv::kMissing;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
using D = CTMCalculatorDlg;

// The output lists and the output name boxes share the same rectangles, and showOutputMode shows
// one pair at a time. The zone and meridian radio buttons have no text of their own; the separate
// labels beside them carry SS_NOTIFY so that clicking a label reports to the dialog. WS_GROUP
// marks where each radio group starts, so moving it changes which buttons exclude each other.
const KVDialogResource tmCalculator(KVDialogTemplate{
    D::IDD,
    "Transverse Mercator Calculator",
    369,
    162,
    "MS Sans Serif",
    8,
    WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        {D::IDC_TO_UTM, KVCtl::RadioButton, "Latitude/Longitude --> UTM", 7, 7, 120, 10, kRadio | WS_GROUP},
        {D::IDC_TO_LATLONG, KVCtl::RadioButton, "UTM --> Latitude/Longitude", 7, 19, 120, 10, kRadio},
        {-1, KVCtl::GroupBox, "Input Channels", 7, 34, 175, 52},
        {D::IDC_INPUT_LABEL1, KVCtl::Static, "Long", 14, 50, 32, 8, SS_LEFT},
        {D::IDC_INPUT1, KVCtl::ComboBox, "", 48, 48, 90, 120, kList | WS_GROUP},
        {D::IDC_EAST_WEST, KVCtl::ComboBox, "", 142, 48, 32, 60, kList},
        {D::IDC_INPUT_LABEL2, KVCtl::Static, "Lat", 14, 66, 32, 8, SS_LEFT},
        {D::IDC_INPUT2, KVCtl::ComboBox, "", 48, 64, 90, 120, kList},
        {D::IDC_NORTH_SOUTH, KVCtl::ComboBox, "", 142, 64, 32, 60, kList},
        {-1, KVCtl::GroupBox, "Output Channels", 188, 34, 174, 52},
        {D::IDC_OVERWRITE, KVCtl::RadioButton, "Overwrite", 195, 44, 50, 10, kRadio | WS_GROUP},
        {D::IDC_CREATE, KVCtl::RadioButton, "Create", 250, 44, 50, 10, kRadio},
        {D::IDC_OUTPUT_LABEL1, KVCtl::Static, "UTM X", 195, 58, 40, 8, SS_LEFT},
        {D::IDC_OUTPUT1, KVCtl::ComboBox, "", 238, 56, 118, 120, kList | WS_GROUP},
        {D::IDC_OUTPUT_NAME1, KVCtl::Edit, "", 238, 56, 118, 12, kEdit},
        {D::IDC_OUTPUT_LABEL2, KVCtl::Static, "UTM Y", 195, 72, 40, 8, SS_LEFT},
        {D::IDC_OUTPUT2, KVCtl::ComboBox, "", 238, 70, 118, 120, kList},
        {D::IDC_OUTPUT_NAME2, KVCtl::Edit, "", 238, 70, 118, 12, kEdit},
        {-1, KVCtl::Static, "Ellipsoid Datum", 7, 94, 80, 8, SS_LEFT},
        {D::IDC_ELLIPSOID, KVCtl::ComboBox, "", 7, 104, 110, 150, kList | WS_GROUP},
        {D::IDC_BY_ZONE, KVCtl::RadioButton, "", 125, 106, 10, 10, kRadio | WS_GROUP},
        {D::IDC_BY_MERIDIAN, KVCtl::RadioButton, "", 205, 106, 10, 10, kRadio},
        {D::IDC_ZONE_LABEL, KVCtl::Static, "Zone", 137, 107, 25, 8, SS_LEFT | SS_NOTIFY},
        {D::IDC_ZONE, KVCtl::Edit, "", 165, 104, 30, 12, kEdit | WS_GROUP},
        {D::IDC_MERIDIAN_LABEL, KVCtl::Static, "Central Meridian (deg)", 217, 107, 80, 8, SS_LEFT | SS_NOTIFY},
        {D::IDC_MERIDIAN, KVCtl::Edit, "", 300, 104, 30, 12, kEdit},
        {D::IDC_POLAR, KVCtl::CheckBox, "Polar Projection", 125, 124, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDOK, KVCtl::PushButton, "Process", 250, 140, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 310, 140, 50, 14, WS_TABSTOP},
    }});

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can be.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool missing(double v)
{
    return std::fabs(v - kNoValue) < 0.00001;
}

// Gives null when the control does not exist or is not a combo box.
CComboBox* list(const CWnd* dialog, int id)
{
    return dynamic_cast<CComboBox*>(dialog->GetDlgItem(id));
}

void setReadOnly(CWnd* dialog, int id, bool readOnly)
{
    if (auto* edit = dynamic_cast<CEdit*>(dialog->GetDlgItem(id))) edit->SetReadOnly(readOnly);
}

void enable(CWnd* dialog, int id, bool on)
{
    if (CWnd* w = dialog->GetDlgItem(id)) w->EnableWindow(on);
}

// A whole number at the start of a box's text; false when there is none.
bool boxNumber(const CWnd* dialog, int id, int& value)
{
    // Leading blanks and trailing text are accepted: " 31x" gives 31, while an empty box or "x"
    // gives false and leaves value untouched.
    const std::string text = dialog->GetDlgItemText(id);
    const char* start = text.c_str();
    char* end = nullptr;
    const long v = std::strtol(start, &end, 10);
    if (end == start) return false;
    // Clamped while still a long, so a very long run of digits becomes 1000000 and not a wrapped
    // int.
    value = static_cast<int>(std::clamp<long>(v, -1000000, 1000000));
    return true;
}

}  // namespace

// The header's count bounds the index into kMapProjEllipsoidChoices, so a change in the table's
// size must stop the build until both agree.
static_assert(CTMCalculatorDlg::kEllipsoids == kMapProjChoices);

// The label clicks can use ON_BN_CLICKED because a static control's click notification has the
// same code, 0, as a button's. The polar box and the output lists have no handler; their state is
// read when Process is pressed.
BEGIN_MESSAGE_MAP(CTMCalculatorDlg, CDialog)
ON_BN_CLICKED(IDC_TO_UTM, &CTMCalculatorDlg::OnToUTM)
ON_BN_CLICKED(IDC_TO_LATLONG, &CTMCalculatorDlg::OnToLatLong)
ON_BN_CLICKED(IDC_BY_ZONE, &CTMCalculatorDlg::OnByZone)
ON_BN_CLICKED(IDC_BY_MERIDIAN, &CTMCalculatorDlg::OnByMeridian)
ON_BN_CLICKED(IDC_ZONE_LABEL, &CTMCalculatorDlg::OnZoneLabel)
ON_BN_CLICKED(IDC_MERIDIAN_LABEL, &CTMCalculatorDlg::OnMeridianLabel)
ON_EN_CHANGE(IDC_ZONE, &CTMCalculatorDlg::OnZoneChanged)
ON_EN_CHANGE(IDC_MERIDIAN, &CTMCalculatorDlg::OnMeridianChanged)
ON_CBN_SELCHANGE(IDC_EAST_WEST, &CTMCalculatorDlg::OnEastWestChanged)
ON_CBN_SELCHANGE(IDC_NORTH_SOUTH, &CTMCalculatorDlg::OnNorthSouthChanged)
ON_CBN_SELCHANGE(IDC_INPUT1, &CTMCalculatorDlg::OnInput1Changed)
ON_CBN_SELCHANGE(IDC_INPUT2, &CTMCalculatorDlg::OnInput2Changed)
ON_CBN_SELCHANGE(IDC_ELLIPSOID, &CTMCalculatorDlg::OnEllipsoidChanged)
ON_BN_CLICKED(IDC_OVERWRITE, &CTMCalculatorDlg::OnOutputMode)
ON_BN_CLICKED(IDC_CREATE, &CTMCalculatorDlg::OnOutputMode)
END_MESSAGE_MAP()

CTMCalculatorDlg::CTMCalculatorDlg(CWnd* parent) : CDialog(IDD, parent)
{
}
CTMCalculatorDlg::~CTMCalculatorDlg()
{
    releaseLibrary();
}

// Null without a view, a document or a session, so callers test it before use.
CFileSession* CTMCalculatorDlg::session() const
{
    CKVSpreadSheetDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    return doc ? doc->GetSession() : nullptr;
}

// OnInitDialog binds the library, so it is released as soon as the modal loop ends. The function
// pointers are valid only while the dialog runs.
INT_PTR CTMCalculatorDlg::DoModal()
{
    const INT_PTR result = CDialog::DoModal();
    releaseLibrary();
    return result;
}

// Clears the pointers along with the handle, since they point into the unloaded module. A second
// call does nothing, which lets DoModal, a failed bind and the destructor each call it.
void CTMCalculatorDlg::releaseLibrary()
{
    if (m_library) FreeLibrary(m_library);
    m_library = nullptr;
    m_forward = nullptr;
    m_longitudeToZone = nullptr;
    m_zoneToCM = nullptr;
    m_cmToZone = nullptr;
    m_inverse = nullptr;
}

// All or nothing: on success the five pointers are set, and on failure the module is unloaded and
// they are null again.
bool CTMCalculatorDlg::bindLibrary()
{
    m_library = LoadLibrary(m_libraryFile);
    if (!m_library) {
        AfxMessageBox("Unable to load MapProj module");
        return false;
    }
    struct Entry {
        const char* name;
        void** slot;
    };
    // The order fixes the number in the error text: if Export_ZoneToCM is absent, the message
    // names 00TM3.
    const Entry entries[] = {
        {"Export_DefenseFromLatLonToMercSpecifiedZone", reinterpret_cast<void**>(&m_forward)},
        {"Export_LongitudeToZone", reinterpret_cast<void**>(&m_longitudeToZone)},
        {"Export_ZoneToCM", reinterpret_cast<void**>(&m_zoneToCM)},
        {"Export_CMToZone", reinterpret_cast<void**>(&m_cmToZone)},
        {"Export_DefenseFromMercToLatLon", reinterpret_cast<void**>(&m_inverse)},
    };
    int place = 1;
    for (const Entry& e : entries) {
        *e.slot = GetProcAddress(m_library, e.name);
        if (!*e.slot) {
            AfxMessageBox("Function 00TM" + std::to_string(place) + " not found");
            releaseLibrary();
            return false;
        }
        ++place;
    }
    return true;
}

// Runs in both directions through UpdateData. Each range check directly follows the exchange of
// its own box, so that a refusal puts the focus back on that box.
void CTMCalculatorDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The member is the button's index in its group: 0 converts to UTM, 1 converts to latitude and
    // longitude.
    DDX_Radio(dx, IDC_TO_UTM, m_direction);
    DDX_Text(dx, IDC_MERIDIAN, m_centralMeridian);
    DDV_MinMaxInt(dx, m_centralMeridian, 0, 360);
    DDX_Text(dx, IDC_OUTPUT_NAME1, m_outputName1);
    DDX_Text(dx, IDC_OUTPUT_NAME2, m_outputName2);
    DDX_Radio(dx, IDC_BY_ZONE, m_zoneMode);
    // The labels are only written to the window; the program sets them, so there is nothing to
    // read back.
    if (!dx->m_bSaveAndValidate) {
        DDX_Text(dx, IDC_INPUT_LABEL1, m_inputLabel1);
        DDX_Text(dx, IDC_INPUT_LABEL2, m_inputLabel2);
        DDX_Text(dx, IDC_OUTPUT_LABEL1, m_outputLabel1);
        DDX_Text(dx, IDC_OUTPUT_LABEL2, m_outputLabel2);
    }
    DDX_Text(dx, IDC_ZONE, m_zone);
    // Zone 0 passes here because zoneFromData uses it for "no zone known"; OnOK refuses it before
    // a conversion.
    DDV_MinMaxInt(dx, m_zone, 0, 60);
    DDX_Check(dx, IDC_POLAR, m_polar);
    DDX_Radio(dx, IDC_OVERWRITE, m_outputMode);
}

// ------------------------------------------------------------------------------------------------ lists

void CTMCalculatorDlg::fillChannelLists()
{
    // Fills the four lists with identical entries, which SelectChannels relies on when it applies
    // an index found in one list to the others. Refilling drops the selections, so a caller that
    // wants to keep them must save and restore them.
    CFileSession* s = session();
    for (int id : {IDC_INPUT1, IDC_INPUT2, IDC_OUTPUT1, IDC_OUTPUT2}) {
        CComboBox* l = list(this, id);
        if (!l) continue;
        l->ResetContent();
        if (!s) continue;
        for (int position = 0; position < s->GetChannelNumber(); ++position) {
            const int file = s->GetFileChanIndex(position);
            if (s->GetColumnDataType(file) == DT_TEXT || s->IsChannelMarkedToDelete(position)) continue;
            const int at = l->AddString(s->GetChannelName(file));
            // The item carries the display position plus one, because skipped channels make list
            // index and position differ. With three channels of which the second is text, the two
            // entries carry 1 and 3.
            l->SetItemData(at, static_cast<DWORD_PTR>(position + 1));
        }
    }
}

// Returns the one-based display position, or -1 with no selection, so "less than 1" means nothing
// chosen. Subtract one before passing it to GetFileChanIndex.
int CTMCalculatorDlg::chosen(int listId) const
{
    const CComboBox* l = list(this, listId);
    const int at = l ? l->GetCurSel() : -1;
    return at < 0 ? -1 : static_cast<int>(l->GetItemData(at));
}

// Finds the entry by its stored position, not by index. If the channel is not in the list, the
// selection stays as it was.
void CTMCalculatorDlg::choose(int listId, int position)
{
    CComboBox* l = list(this, listId);
    if (!l) return;
    for (int at = 0; at < l->GetCount(); ++at)
        if (static_cast<int>(l->GetItemData(at)) == position) {
            l->SetCurSel(at);
            return;
        }
}

// The list index doubles as the table index, which holds because OnInitDialog adds the ellipsoids
// in table order and the list is not sorted.
std::string CTMCalculatorDlg::ellipsoidName() const
{
    const CComboBox* l = list(this, IDC_ELLIPSOID);
    const int at = l ? l->GetCurSel() : -1;
    return at >= 0 && at < kEllipsoids ? kMapProjEllipsoidChoices[at].name : "";
}

int CTMCalculatorDlg::ellipsoidCode() const
{
    const CComboBox* l = list(this, IDC_ELLIPSOID);
    const int at = l ? l->GetCurSel() : -1;
    return at >= 0 && at < kEllipsoids ? kMapProjEllipsoidChoices[at].code : 0;
}

// Reads the first sample of the current profile in the chosen channel, as a hint for hemisphere
// and zone. No session, no selection, an empty profile or a non-numeric type gives kNoValue.
double CTMCalculatorDlg::firstValue(int listId) const
{
    CFileSession* s = session();
    const int position = chosen(listId);
    if (!s || position < 1) return kNoValue;
    const int file = s->GetFileChanIndex(position - 1);
    const int line = s->GetCurrentProfile();
    if (s->GetProfileLocationNum(line, 0) < 1) return kNoValue;
    float f = 0;
    double d = 0;
    int i = 0;
    std::int32_t l = 0;
    std::string text;
    DataType type = DT_DOUBLE;
    s->GetProfileData(line, file, 0, f, d, i, l, text, type);
    // GetProfileData reports the type, and that decides which of the variables holds the sample.
    // The float and integer types have their own missing markers, which are translated to kNoValue
    // so that callers test for one value.
    switch (type) {
    case DT_FLOAT: return f == KV_MISSING_FLOAT ? kNoValue : static_cast<double>(f);
    case DT_DOUBLE: return d;
    case DT_INT:
    case DT_LONG: return l == KV_MISSING_INT ? kNoValue : static_cast<double>(l);
    case DT_SHORT: return i == KV_MISSING_SHORT ? kNoValue : static_cast<double>(i);
    default: return kNoValue;
    }
}

// Guesses the channels from their names. The names are searched in the first input list, and the
// resulting indexes serve the four lists because their contents are the same.
void CTMCalculatorDlg::SelectChannels()
{
    CComboBox* lists[] = {list(this, IDC_INPUT1), list(this, IDC_INPUT2), list(this, IDC_OUTPUT1),
                          list(this, IDC_OUTPUT2)};
    if (!lists[0]) return;
    const std::string ellipsoid = upper(ellipsoidName());
    const std::string zone = "Z" + std::to_string(m_zone);
    CComboBox& names = *lists[0];
    // Gives the first entry whose upper-cased name contains the key and both extra texts; an empty
    // extra text is not tested.
    const auto containing = [&](const std::string& key, const std::string& also1, const std::string& also2) {
        for (int at = 0; at < names.GetCount(); ++at) {
            const std::string name = upper(names.GetLBText(at));
            if (name.find(key) == std::string::npos) continue;
            if (!also1.empty() && name.find(also1) == std::string::npos) continue;
            if (!also2.empty() && name.find(also2) == std::string::npos) continue;
            return at;
        }
        return -1;
    };
    // Goes from the strictest match to the loosest: key with ellipsoid and zone, with ellipsoid,
    // with zone, then the key alone. With zone 31, a LONG channel that also contains Z31 is
    // preferred to an earlier one that contains neither ellipsoid nor zone.
    const auto best = [&](const std::string& key) {
        for (const auto& [a, b] :
             {std::pair<std::string, std::string>{ellipsoid, zone}, {ellipsoid, ""}, {zone, ""}, {"", ""}}) {
            const int at = containing(key, a, b);
            if (at >= 0) return at;
        }
        return -1;
    };
    const auto firstOf = [&](std::initializer_list<int> tries, int fallback) {
        for (int at : tries)
            if (at >= 0) return at;
        return fallback;
    };
    // Falls back from the key with an underscore to the joined spelling, then to a name that
    // merely contains UTM, and last to a fixed index.
    const auto utm = [&](const char* key, const char* joined, int fallback) {
        return firstOf({best(key), containing(joined, "", ""), containing("UTM", "", "")}, fallback);
    };
    const int longitude = firstOf({best("LONG")}, 0), latitude = firstOf({best("LAT")}, 1);
    const int utmX = utm("UTM_X", "UTMX", 0), utmY = utm("UTM_Y", "UTMY", 1);
    const bool toUTM = m_direction == 0;
    // Inputs picked by the user are left alone until the direction is switched; the outputs below
    // are guessed anew on each call.
    if (!m_inputsChosen) {
        lists[0]->SetCurSel(toUTM ? longitude : utmX);
        lists[1]->SetCurSel(toUTM ? latitude : utmY);
    }
    lists[2]->SetCurSel(toUTM ? utmX : longitude);
    lists[3]->SetCurSel(toUTM ? utmY : latitude);
}

// Rebuilds labels and suggested output names from direction, ellipsoid and zone, so call it after
// changing one of these. Names typed by the user are replaced. For zone 31 towards UTM the first
// name is UTM_X_(, the ellipsoid, then )_Z31, a form that SelectChannels can find again later.
void CTMCalculatorDlg::UpdateLabels()
{
    const std::string e = ellipsoidName(), z = std::to_string(m_zone);
    const bool toUTM = m_direction == 0;
    m_inputLabel1 = toUTM ? "Long" : "UTM X";
    m_inputLabel2 = toUTM ? "Lat" : "UTM Y";
    m_outputLabel1 = toUTM ? "UTM X" : "Long";
    m_outputLabel2 = toUTM ? "UTM Y" : "Lat";
    m_outputName1 = (toUTM ? "UTM_X_(" : "Longitude_(") + e + ")_Z" + z;
    m_outputName2 = (toUTM ? "UTM_Y_(" : "Latitude_(") + e + ")_Z" + z;
    SetDlgItemText(IDC_INPUT_LABEL1, m_inputLabel1);
    SetDlgItemText(IDC_INPUT_LABEL2, m_inputLabel2);
    SetDlgItemText(IDC_OUTPUT_LABEL1, m_outputLabel1);
    SetDlgItemText(IDC_OUTPUT_LABEL2, m_outputLabel2);
    SetDlgItemText(IDC_OUTPUT_NAME1, m_outputName1);
    SetDlgItemText(IDC_OUTPUT_NAME2, m_outputName2);
    // The hemisphere lists describe longitude and latitude inputs, so they are enabled only when
    // converting to UTM.
    enable(this, IDC_EAST_WEST, toUTM);
    enable(this, IDC_NORTH_SOUTH, toUTM);
}

// ------------------------------------------------------------------------------------------------ state

void CTMCalculatorDlg::writeNumbers()
{
    // Setting a box's text raises its change notification at once. The flag makes OnZoneChanged
    // and OnMeridianChanged return early; without it, each box would recompute the other from a
    // half-updated pair.
    m_updating = true;
    SetDlgItemText(IDC_ZONE, std::to_string(m_zone));
    SetDlgItemText(IDC_MERIDIAN, std::to_string(m_centralMeridian));
    m_updating = false;
}

// At most one of the two boxes can be edited, the one chosen by m_zoneMode, because each is
// derived from the other. The Irish grid fixes both, so it locks both.
void CTMCalculatorDlg::setZoneBoxes()
{
    setReadOnly(this, IDC_ZONE, m_irishGrid || m_zoneMode != 0);
    setReadOnly(this, IDC_MERIDIAN, m_irishGrid || m_zoneMode != 1);
}

void CTMCalculatorDlg::enableProjectionChoice(bool on)
{
    enable(this, IDC_BY_ZONE, on);
    enable(this, IDC_BY_MERIDIAN, on);
    enable(this, IDC_POLAR, on);
}

void CTMCalculatorDlg::zoneFromData()
{
    const double v = firstValue(IDC_INPUT1);
    // Zone and meridian are reset first, so a missing longitude or a zone outside 1 to 60 leaves 0
    // and not the zone of the previous channel.
    m_zone = 0;
    m_centralMeridian = 0;
    if (std::fabs(v) < kNoValue && m_longitudeToZone && m_zoneToCM) {
        int zone = 0;
        m_longitudeToZone(m_eastWest, std::fabs(v), &zone);
        if (zone >= 1 && zone <= 60) {
            m_zone = zone;
            m_zoneToCM(zone, &m_centralMeridian);
        }
    }
    writeNumbers();
    UpdateLabels();
    // Comes after the new zone is stored, because the zone takes part in the name matching.
    SelectChannels();
}

// The three flags pick what to refresh. It does nothing when converting from UTM, where the inputs
// carry no longitude or latitude.
void CTMCalculatorDlg::hemispheresAndZoneFromData(bool eastWest, bool zone, bool northSouth)
{
    if (m_direction != 0) return;
    if (eastWest) {
        const double v = firstValue(IDC_INPUT1);
        // Without a usable value the list keeps its selection, and the side is then taken from
        // that.
        if (std::fabs(v) < kNoValue) list(this, IDC_EAST_WEST)->SetCurSel(v >= 0 ? 0 : 1);
        const int at = list(this, IDC_EAST_WEST)->GetCurSel();
        // List order E, W becomes 1, -1; no selection gives 0.
        m_eastWest = at == 0 ? 1 : at == 1 ? -1 : 0;
    }
    if (northSouth) {
        const double v = firstValue(IDC_INPUT2);
        if (std::fabs(v - kNoValue) >= 0.0001) list(this, IDC_NORTH_SOUTH)->SetCurSel(v >= 0 ? 0 : 1);
        // The list index is the flag itself: 0 is north, 1 is south.
        m_south = list(this, IDC_NORTH_SOUTH)->GetCurSel();
    }
    // Done last because the zone lookup uses the m_eastWest set above.
    if (zone) zoneFromData();
}

void CTMCalculatorDlg::showOutputMode()
{
    const bool create = m_outputMode == 1;
    for (int id : {IDC_OUTPUT1, IDC_OUTPUT2})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(create ? SW_HIDE : SW_SHOW);
    for (int id : {IDC_OUTPUT_NAME1, IDC_OUTPUT_NAME2})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(create ? SW_SHOW : SW_HIDE);
}

BOOL CTMCalculatorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without the library nothing can be converted, so the dialog ends before its lists are
    // filled.
    if (!bindLibrary()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CComboBox* ellipsoids = list(this, IDC_ELLIPSOID);
    for (int k = 0; k < kEllipsoids; ++k) {
        const int at = ellipsoids->AddString(kMapProjEllipsoidChoices[k].name);
        ellipsoids->SetItemData(at, static_cast<DWORD_PTR>(kMapProjEllipsoidChoices[k].code));
    }
    // Selected before UpdateLabels and SelectChannels run, since both use the ellipsoid's name.
    ellipsoids->SetCurSel(kMapProjWgs84Choice);
    fillChannelLists();
    for (const char* text : {"E", "W"}) list(this, IDC_EAST_WEST)->AddString(text);
    for (const char* text : {"N", "S"}) list(this, IDC_NORTH_SOUTH)->AddString(text);
    m_direction = 0;
    // UpdateData writes the zone and meridian boxes too, so their change handlers are held off
    // here as in writeNumbers.
    m_updating = true;
    UpdateData(FALSE);
    m_updating = false;
    setReadOnly(this, IDC_MERIDIAN, true);
    SelectChannels();
    UpdateLabels();
    list(this, IDC_NORTH_SOUTH)->SetCurSel(0);
    list(this, IDC_EAST_WEST)->SetCurSel(0);
    m_eastWest = 1;
    m_south = 0;
    hemispheresAndZoneFromData(true, true, true);
    showOutputMode();
    // Goes through the same path as a click on the button, so the opening state matches what the
    // user gets on returning to this direction.
    OnToUTM();
    return TRUE;
}

// ------------------------------------------------------------------------------------------------ controls

void CTMCalculatorDlg::OnToUTM()
{
    // Switching direction changes what the inputs mean, so the user's earlier picks no longer hold
    // and SelectChannels may guess again.
    m_inputsChosen = FALSE;
    m_direction = 0;
    CheckRadioButton(IDC_TO_UTM, IDC_TO_LATLONG, IDC_TO_UTM);
    if (!m_irishGrid) {
        enableProjectionChoice(true);
        setZoneBoxes();
    }
    UpdateLabels();
    SelectChannels();
    // With the Irish grid the zone stays fixed, so only the hemispheres are taken from the data.
    hemispheresAndZoneFromData(true, !m_irishGrid, true);
}

void CTMCalculatorDlg::OnToLatLong()
{
    m_inputsChosen = FALSE;
    // Kept so that OnEllipsoidChanged can restore them; in this direction the inputs have no
    // longitude from which to work out a zone again.
    m_savedMeridian = m_centralMeridian;
    m_savedZone = m_zone;
    m_direction = 1;
    CheckRadioButton(IDC_TO_UTM, IDC_TO_LATLONG, IDC_TO_LATLONG);
    if (!m_irishGrid) {
        enableProjectionChoice(true);
        setZoneBoxes();
    }
    UpdateLabels();
    SelectChannels();
}

void CTMCalculatorDlg::OnByZone()
{
    m_zoneMode = 0;
    setZoneBoxes();
}

void CTMCalculatorDlg::OnByMeridian()
{
    m_zoneMode = 1;
    setZoneBoxes();
}

// Checking a button from code sends no click, so the handler has to be called directly after it.
// The labels respond only when converting from UTM.
void CTMCalculatorDlg::OnZoneLabel()
{
    if (m_direction != 1) return;
    CheckRadioButton(IDC_BY_ZONE, IDC_BY_MERIDIAN, IDC_BY_ZONE);
    OnByZone();
}

void CTMCalculatorDlg::OnMeridianLabel()
{
    if (m_direction != 1) return;
    CheckRadioButton(IDC_BY_ZONE, IDC_BY_MERIDIAN, IDC_BY_MERIDIAN);
    OnByMeridian();
}

// Runs on each keystroke: typing 31 handles zone 3 first and then zone 31. An empty box returns
// early and keeps the previous zone.
void CTMCalculatorDlg::OnZoneChanged()
{
    if (m_updating || !m_zoneToCM) return;
    int zone = 0;
    if (!boxNumber(this, IDC_ZONE, zone)) return;
    // Stored even when out of range, so 75 is remembered and later refused by OnOK, while the
    // meridian keeps its last value.
    m_zone = zone;
    if (zone >= 1 && zone <= 60) {
        m_zoneToCM(zone, &m_centralMeridian);
        m_updating = true;
        SetDlgItemText(IDC_MERIDIAN, std::to_string(m_centralMeridian));
        m_updating = false;
    }
    UpdateLabels();
    SelectChannels();
}

// The mirror of OnZoneChanged: the meridian gives the zone. The number is not range-checked while
// typing; the limit of 0 to 360 applies at Process.
void CTMCalculatorDlg::OnMeridianChanged()
{
    if (m_updating || !m_cmToZone) return;
    int meridian = 0;
    if (!boxNumber(this, IDC_MERIDIAN, meridian)) return;
    m_centralMeridian = meridian;
    m_cmToZone(&m_zone, meridian);
    m_updating = true;
    SetDlgItemText(IDC_ZONE, std::to_string(m_zone));
    m_updating = false;
    UpdateLabels();
    SelectChannels();
}

// Lets the user overrule the side read from the data. The zone is looked up again with the same
// magnitude on the chosen side, so 3.5 with W is treated as 3.5 degrees west.
void CTMCalculatorDlg::OnEastWestChanged()
{
    if (m_direction != 0) return;
    const int at = list(this, IDC_EAST_WEST)->GetCurSel();
    m_eastWest = at == 0 ? 1 : at == 1 ? -1 : 0;
    zoneFromData();
}

// The zone depends on longitude alone, so there is nothing to recompute here.
void CTMCalculatorDlg::OnNorthSouthChanged()
{
    m_south = list(this, IDC_NORTH_SOUTH)->GetCurSel();
}

void CTMCalculatorDlg::OnInput1Changed()
{
    // Must be set before the call below, which can reach SelectChannels through zoneFromData;
    // otherwise the pick just made would be replaced by a guess.
    m_inputsChosen = TRUE;
    hemispheresAndZoneFromData(true, !m_irishGrid, false);
}

void CTMCalculatorDlg::OnInput2Changed()
{
    m_inputsChosen = TRUE;
    // The second input is the latitude when converting to UTM, so only the north/south side is
    // refreshed.
    hemispheresAndZoneFromData(false, false, true);
}

void CTMCalculatorDlg::OnEllipsoidChanged()
{
    if (list(this, IDC_ELLIPSOID)->GetCurSel() == kMapProjIrishGridChoice) {
        // Set before setZoneBoxes, which reads it to lock both boxes.
        m_irishGrid = TRUE;
        enableProjectionChoice(false);
        setZoneBoxes();
        // The current pair is saved before the fixed zone 29 and meridian 352 replace it, so that
        // leaving the Irish grid can bring it back.
        m_savedMeridian = m_centralMeridian;
        m_savedZone = m_zone;
        m_zone = 29;
        m_centralMeridian = 352;
        writeNumbers();
    } else {
        m_irishGrid = FALSE;
        enableProjectionChoice(true);
        // From UTM the saved pair is restored; towards UTM the zone is worked out again from the
        // longitude channel.
        if (m_direction == 1) {
            m_zone = m_savedZone;
            m_centralMeridian = m_savedMeridian;
            writeNumbers();
        } else {
            zoneFromData();
        }
        setZoneBoxes();
    }
    UpdateLabels();
    SelectChannels();
}

void CTMCalculatorDlg::OnOutputMode()
{
    m_outputMode = IsDlgButtonChecked(IDC_CREATE) ? 1 : 0;
    UpdateLabels();
    showOutputMode();
}

// ------------------------------------------------------------------------------------------------ Process

int CTMCalculatorDlg::CheckChannels()
{
    // Shows the message and returns 0, so that a check can report and leave in one statement.
    const auto refuse = [](const std::string& label) {
        char text[256];
        std::snprintf(text, sizeof text, "Set Channel for %s", label.c_str());
        AfxMessageBox(text);
        return 0;
    };
    if (chosen(IDC_INPUT1) < 1) return refuse(m_inputLabel1);
    if (chosen(IDC_INPUT2) < 1) return refuse(m_inputLabel2);
    if (m_direction == 1 && (m_zone < 1 || m_zone > 60)) {
        AfxMessageBox("Set rigth Zone number");
        return 0;
    }
    // Only overwriting needs existing output channels; in create mode OnOK checks the new names
    // instead.
    if (m_outputMode == 0) {
        if (chosen(IDC_OUTPUT1) < 1) return refuse(m_outputLabel1);
        if (chosen(IDC_OUTPUT2) < 1) return refuse(m_outputLabel2);
    }
    return 1;
}

// Copies the channel into a vector and frees the array it was handed. No session, no selection or
// no array gives an empty vector, which makes the conversion length 0.
std::vector<double> CTMCalculatorDlg::readAll(int listId) const
{
    CFileSession* s = session();
    const int position = chosen(listId);
    std::vector<double> out;
    if (!s || position < 1) return out;
    long count = 0;
    double* values = nullptr;
    s->FillDblArrTotalChanData(s->GetFileChanIndex(position - 1), count, values, 0, -1);
    if (values) out.assign(values, values + std::max(count, 0L));
    delete[] values;
    return out;
}

// Settles the two output channels and returns their file indexes, creating the channels in create
// mode. False means that there is nothing to write to.
bool CTMCalculatorDlg::outputChannels(const char* units, int& file1, int& file2)
{
    CFileSession* s = session();
    if (!s) return false;
    if (m_outputMode == 0) {
        m_outputPosition1 = chosen(IDC_OUTPUT1);
        m_outputPosition2 = chosen(IDC_OUTPUT2);
    } else {
        // Right after the later input channel, in the order of the names.
        const int after = std::max(chosen(IDC_INPUT1), chosen(IDC_INPUT2));  // display position + 1
        // With inputs at positions 2 and 5, after is 5 and the new channels take positions 6 and
        // 7. Inserting behind the later input keeps both input positions valid, which
        // afterConversion needs.
        const int channels = s->GetChannelNumber();
        s->InsertColumn(after, DT_DOUBLE, m_outputName1, units);
        // An unchanged channel count is how a failed insertion is recognised.
        if (s->GetChannelNumber() == channels) return false;
        s->InsertColumn(after + 1, DT_DOUBLE, m_outputName2, units);
        if (s->GetChannelNumber() == channels + 1) return false;
        m_outputPosition1 = after + 1;
        m_outputPosition2 = after + 2;
    }
    if (m_outputPosition1 < 1 || m_outputPosition2 < 1) return false;
    // Looked up once both insertions are done, so that the indexes describe the final channel
    // order.
    file1 = s->GetFileChanIndex(m_outputPosition1 - 1);
    file2 = s->GetFileChanIndex(m_outputPosition2 - 1);
    return true;
}

void CTMCalculatorDlg::ToUTM()
{
    CFileSession* s = session();
    if (!s || !m_forward) return;
    // Both inputs are read in full before an output is created or written, so an output may be the
    // same channel as an input. The shorter of the two sets the number of points.
    std::vector<double> longitudes = readAll(IDC_INPUT1), latitudes = readAll(IDC_INPUT2);
    const std::size_t n = std::min(longitudes.size(), latitudes.size());
    const int kind = m_polar ? 1 : 0;
    const int code = ellipsoidCode();
    // One point outside longitude -15 to 15 or latitude 45 to 60 is enough to ask. Any answer but
    // Yes leaves before channels are created or changed.
    if (m_irishGrid || code == 27) {
        bool outside = false;
        for (std::size_t k = 0; k < n && !outside; ++k)
            outside = longitudes[k] < -15 || longitudes[k] > 15 || latitudes[k] < 45 || latitudes[k] > 60;
        if (outside && AfxMessageBox(std::string("IRISH GRID1975 SYSTEM :\n\n") + "True origin :\n" +
                                         "Latitude  53.30.00 N. Longitude 08.00.00 W\n\n" +
                                         "Some values of longitude or latitude may be inappropriate.\n" +
                                         "Do you want to convert (Yes/No)?\n",
                                     MB_YESNO) != IDYES)
            return;
    }
    int file1 = -1, file2 = -1;
    if (!outputChannels("m", file1, file2)) return;

    // Channels holding both signs give each point its own hemisphere; otherwise the lists decide.
    bool west = false, east = false, south = false, north = false;
    // Looks over the points first to see which signs occur. Zero counts for neither side, so
    // longitudes of 0 and 5 are not mixed, but -3 and 5 are.
    for (std::size_t k = 0; k < n; ++k) {
        if (missing(longitudes[k]) || missing(latitudes[k])) continue;
        (longitudes[k] < 0 ? west : east) |= longitudes[k] != 0;
        (latitudes[k] < 0 ? south : north) |= latitudes[k] != 0;
    }
    // In the polar projection the latitudes' signs are not used per point; the north/south list
    // decides for the whole channel.
    const bool ownEastWest = west && east, ownNorthSouth = south && north && kind == 0;
    // Prefilled with the missing value, so points skipped below are written as missing and the
    // rows stay aligned with the inputs.
    std::vector<double> eastings(n, kNoValue), northings(n, kNoValue);
    for (std::size_t k = 0; k < n; ++k) {
        if (missing(longitudes[k]) || missing(latitudes[k])) continue;
        // The library gets magnitudes, with the side in separate arguments. In a mixed channel
        // -3.5 is passed as 3.5 with -1; in a channel of one sign the side comes from the list,
        // whatever that sign is.
        const int eastWest = ownEastWest ? (longitudes[k] < 0 ? -1 : 1) : m_eastWest;
        const int southFlag = ownNorthSouth ? (latitudes[k] < 0 ? 1 : 0) : m_south;
        m_forward(m_zone, kind, southFlag, eastWest, std::fabs(longitudes[k]), std::fabs(latitudes[k]), code,
                  &eastings[k], &northings[k]);
    }
    s->WriteProfChanDataToFile(eastings.data(), static_cast<long>(n), file1, 0, 0);
    s->WriteProfChanDataToFile(northings.data(), static_cast<long>(n), file2, 0, 0);
    afterConversion(file1, file2);
}

// The reverse of ToUTM, with one hemisphere for the whole channel: m_south as it was last set,
// since the list is disabled in this direction.
void CTMCalculatorDlg::ToLatLong()
{
    CFileSession* s = session();
    if (!s || !m_inverse) return;
    const std::vector<double> eastings = readAll(IDC_INPUT1), northings = readAll(IDC_INPUT2);
    const std::size_t n = std::min(eastings.size(), northings.size());
    const int kind = m_polar ? 1 : 0;
    const int code = ellipsoidCode();
    int file1 = -1, file2 = -1;
    if (!outputChannels("degree", file1, file2)) return;
    std::vector<double> longitudes(n, kNoValue), latitudes(n, kNoValue);
    for (std::size_t k = 0; k < n; ++k) {
        if (missing(eastings[k]) || missing(northings[k])) continue;
        // The library returns latitude before longitude, while the first output channel takes the
        // longitude, so the order of the pointers matters.
        m_inverse(kind, eastings[k], northings[k], m_south, code, m_zone, &latitudes[k], &longitudes[k]);
    }
    s->WriteProfChanDataToFile(longitudes.data(), static_cast<long>(n), file1, 0, 0);
    s->WriteProfChanDataToFile(latitudes.data(), static_cast<long>(n), file2, 0, 0);
    afterConversion(file1, file2);
}

// Shared end of both conversions: it shows the result in the views and readies the dialog for
// another run.
void CTMCalculatorDlg::afterConversion(int, int)
{
    CKVSpreadSheetDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    if (doc) {
        doc->SetCurrentColumn(m_outputPosition2);
        doc->UpdateAllViews(nullptr);
    }
    if (CGridCtrl* grid = m_view ? m_view->GetGrid() : nullptr) {
        for (int column : {m_outputPosition1, m_outputPosition2})
            if (column >= 1 && column < grid->GetColumnCount()) grid->SetColumnWidth(column, 180);
        grid->Invalidate();
    }
    AfxMessageBox("Done");
    // Read before the refill, which clears the selections. The lists must be refilled because
    // create mode has added two channels.
    const int input1 = chosen(IDC_INPUT1), input2 = chosen(IDC_INPUT2);
    fillChannelLists();
    choose(IDC_INPUT1, input1);
    choose(IDC_INPUT2, input2);
    choose(IDC_OUTPUT1, m_outputPosition1);
    choose(IDC_OUTPUT2, m_outputPosition2);
}

// Process does not call the base class, so the dialog stays open for further conversions until
// Exit. The checks run from cheap to specific, and each failure returns before data is touched.
void CTMCalculatorDlg::OnOK()
{
    // Brings typed names, numbers and the polar box into the members; it is false when a number is
    // outside its allowed range.
    if (!UpdateData(TRUE)) return;
    if (m_zone < 1 || m_zone > 60) {
        AfxMessageBox("Please check the zone number (1 to 60).");
        return;
    }
    if (!CheckChannels()) return;
    // A new channel's name must be one the file can hold, before anything is written.
    if (m_outputMode == 1 &&
        !(CKVFileUtil::CheckHeaderText(m_outputName1) && CKVFileUtil::CheckHeaderText(m_outputName2)))
        return;
    if (m_direction == 0)
        ToUTM();
    else
        ToLatLong();
}

// ------------------------------------------------------------------------------------------------ the view

LRESULT CKVSpreadSheetView::OnShowTMCalculator(WPARAM wParam, LPARAM)
{
    // Only a wParam of 1 opens the calculator, and only on a document that may be written, since
    // the results go into its channels.
    if (wParam != 1) return 0;
    if (!WritableDocument()) return 0;
    CTMCalculatorDlg dlg(this);
    // Has to precede DoModal: the channel lists are filled during OnInitDialog and reach the
    // session through this view.
    dlg.SetView(this);
    dlg.DoModal();
    return 0;
}
