/*
 * Lays out the calculator's window in code, keeps its controls in step with the chosen modes and
 * hands the entries to RunIGRF. OnInitDialog sets the starting values, lets the base class attach
 * the controls, then fills the combo boxes and guesses likely channels. The radio handlers store
 * their mode and call showModes, which decides what is enabled or visible. OnOK reads everything
 * back, copies it into an IGRFSettings and closes the dialog only when the run is done.
 */
#include "IGRFCalculatorDlg.h"

#include "CalendarDlg.h"
#include "IGRFCalc.h"
#include "MagChannels.h"
#include "MagToolsIds.h"
#include "kv/sys/folders.h"
#include "kv/ui/app.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// A drop-down list takes no typed text, so a combo box holds either one of its listed items or no
// selection.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// WS_GROUP opens each set of radio buttons, within which checking one clears the others, and the
// order inside a set gives the mode numbers: Geodetic is 0, Geocentric 1. Each output row has a
// combo box and an edit in the same place, of which showModes shows one. Items with the id -1 are
// captions and frames that the code does not address.
const KVDialogResource igrfDialog(
    {IDD_IGRF_CALCULATOR,
     "IGRF Calculator",
     360,
     268,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::GroupBox, "Processed from", 7, 4, 180, 26},
         {IDC_IGRF_LATLON, KVCtl::RadioButton, "Latitude/Longitude", 12, 15, 75, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_IGRF_UTM, KVCtl::RadioButton, "UTM", 95, 15, 40, 10, BS_AUTORADIOBUTTON},
         {IDC_IGRF_ZONE_MODE, KVCtl::RadioButton, "Zone", 195, 8, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
         {IDC_IGRF_ZONE, KVCtl::Edit, "", 240, 7, 30, 12, kEdit},
         {IDC_IGRF_MERIDIAN_MODE, KVCtl::RadioButton, "Central Meridian (deg)", 195, 21, 88, 10, BS_AUTORADIOBUTTON},
         {IDC_IGRF_MERIDIAN, KVCtl::Edit, "", 285, 20, 30, 12, kEdit},
         {-1, KVCtl::GroupBox, "Input Channels", 7, 34, 180, 64},
         {IDC_IGRF_LAT_LABEL, KVCtl::Static, "Latitude", 12, 47, 40, 8},
         {IDC_IGRF_LATITUDE, KVCtl::ComboBox, "", 55, 45, 90, 80, kCombo},
         {IDC_IGRF_NS, KVCtl::ComboBox, "", 150, 45, 30, 40, kCombo | WS_GROUP},
         {IDC_IGRF_LON_LABEL, KVCtl::Static, "Longitude", 12, 65, 40, 8},
         {IDC_IGRF_LONGITUDE, KVCtl::ComboBox, "", 55, 63, 90, 80, kCombo},
         {IDC_IGRF_EW, KVCtl::ComboBox, "", 150, 63, 30, 40, kCombo},
         {IDC_IGRF_ALT_GROUP, KVCtl::GroupBox, "Height above mean sea level (m)", 195, 34, 158, 64},
         {IDC_IGRF_ALT_CHANNEL, KVCtl::RadioButton, "Alt Channel", 200, 47, 55, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_IGRF_ALTITUDE, KVCtl::ComboBox, "", 260, 45, 85, 80, kCombo},
         {IDC_IGRF_ALT_FIXED, KVCtl::RadioButton, "Value", 200, 65, 55, 10, BS_AUTORADIOBUTTON},
         {IDC_IGRF_ALT_VALUE, KVCtl::Edit, "", 260, 63, 60, 12, kEdit},
         {-1, KVCtl::GroupBox, "Date", 7, 102, 180, 44},
         {-1, KVCtl::Static, "Year:", 12, 115, 25, 8},
         {IDC_IGRF_YEAR, KVCtl::Edit, "", 12, 126, 30, 12, kEdit},
         {-1, KVCtl::Static, "Month:", 47, 115, 25, 8},
         {IDC_IGRF_MONTH, KVCtl::Edit, "", 47, 126, 25, 12, kEdit},
         {-1, KVCtl::Static, "Day", 77, 115, 25, 8},
         {IDC_IGRF_DAY, KVCtl::Edit, "", 77, 126, 25, 12, kEdit},
         {IDC_IGRF_CALENDAR, KVCtl::PushButton, "", 110, 124, 20, 16, BS_ICON | WS_TABSTOP},
         {-1, KVCtl::GroupBox, "Coordinate Frame", 195, 102, 158, 44},
         {IDC_IGRF_GEODETIC, KVCtl::RadioButton, "Geodetic", 200, 115, 60, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_IGRF_GEOCENTRIC, KVCtl::RadioButton, "Geocentric", 200, 128, 60, 10, BS_AUTORADIOBUTTON},
         {-1, KVCtl::GroupBox, "Output Channels", 7, 150, 346, 86},
         {IDC_IGRF_OVERWRITE, KVCtl::RadioButton, "Overwrite", 12, 162, 50, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_IGRF_CREATE, KVCtl::RadioButton, "Create", 70, 162, 50, 10, BS_AUTORADIOBUTTON},
         {-1, KVCtl::Static, "Inclination downward from horizontal (deg)", 12, 180, 150, 8},
         {IDC_IGRF_INCLINATION, KVCtl::ComboBox, "", 200, 178, 90, 80, kCombo},
         {IDC_IGRF_INCL_NAME, KVCtl::Edit, "", 200, 178, 90, 12, kEdit},
         {-1, KVCtl::Static, "Declination East of North (deg)", 12, 198, 150, 8},
         {IDC_IGRF_DECLINATION, KVCtl::ComboBox, "", 200, 196, 90, 80, kCombo},
         {IDC_IGRF_DECL_NAME, KVCtl::Edit, "", 200, 196, 90, 12, kEdit},
         {-1, KVCtl::Static, "Intensity (nT)", 12, 216, 150, 8},
         {IDC_IGRF_INTENSITY, KVCtl::ComboBox, "", 200, 214, 90, 80, kCombo},
         {IDC_IGRF_INTENS_NAME, KVCtl::Edit, "", 200, 214, 90, 12, kEdit},
         {IDC_IGRF_PROGRESS, KVCtl::Progress, "", 7, 240, 346, 8, 0},
         {IDOK, KVCtl::PushButton, "Calculate", 115, 250, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 190, 250, 55, 14, WS_TABSTOP},
     }});

// Selects the last item whose upper-cased name holds key.
void preselect(CComboBox& combo, const std::vector<kvmag::ListedChannel>& channels, const std::string& key)
{
    // An empty key is found in every name and would select the last channel.
    if (key.empty()) return;
    // There is no break, so a later match replaces an earlier one: with LAT_RAW followed by LAT,
    // the key LAT ends on the second. The key must be in upper case, and the combo box must hold
    // the channels in the order of this list, since the list index is used as the item index.
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (kvmag::Upper(channels[i].name).find(key) != std::string::npos) combo.SetCurSel(static_cast<int>(i));
}

}  // namespace

// Both buttons of a pair share one handler, which asks the dialog which of them is checked.
BEGIN_MESSAGE_MAP(CIGRFCalculatorDlg, CDialog)
ON_BN_CLICKED(IDC_IGRF_GEODETIC, &CIGRFCalculatorDlg::OnFrame)
ON_BN_CLICKED(IDC_IGRF_GEOCENTRIC, &CIGRFCalculatorDlg::OnFrame)
ON_BN_CLICKED(IDC_IGRF_ALT_CHANNEL, &CIGRFCalculatorDlg::OnAltitudeMode)
ON_BN_CLICKED(IDC_IGRF_ALT_FIXED, &CIGRFCalculatorDlg::OnAltitudeMode)
ON_BN_CLICKED(IDC_IGRF_OVERWRITE, &CIGRFCalculatorDlg::OnOutputMode)
ON_BN_CLICKED(IDC_IGRF_CREATE, &CIGRFCalculatorDlg::OnOutputMode)
ON_BN_CLICKED(IDC_IGRF_CALENDAR, &CIGRFCalculatorDlg::OnCalendar)
END_MESSAGE_MAP()

CIGRFCalculatorDlg::CIGRFCalculatorDlg(CWnd* parent) : CDialog(IDD_IGRF_CALCULATOR, parent)
{
    // Today is the starting date; OnInitDialog copies it into the day, month and year fields.
    GetLocalTime(&m_date);
}

// Runs in both directions: members to controls when the dialog opens, controls to members on
// UpdateData(TRUE). The first pass also attaches the control members to their windows.
void CIGRFCalculatorDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_IGRF_PROGRESS, m_progress);
    DDX_Control(dx, IDC_IGRF_CALENDAR, m_calendarButton);
    DDX_Control(dx, IDC_IGRF_LATITUDE, m_latitude);
    DDX_Control(dx, IDC_IGRF_LONGITUDE, m_longitude);
    DDX_Control(dx, IDC_IGRF_ALTITUDE, m_altitude);
    DDX_Control(dx, IDC_IGRF_NS, m_northSouth);
    DDX_Control(dx, IDC_IGRF_EW, m_eastWest);
    DDX_Control(dx, IDC_IGRF_INTENSITY, m_intensity);
    DDX_Control(dx, IDC_IGRF_DECLINATION, m_declination);
    DDX_Control(dx, IDC_IGRF_INCLINATION, m_inclination);
    DDX_Text(dx, IDC_IGRF_ALT_VALUE, m_altitudeValue);
    DDX_Text(dx, IDC_IGRF_MERIDIAN, m_centralMeridian);
    DDX_Text(dx, IDC_IGRF_DAY, m_day);
    DDX_Text(dx, IDC_IGRF_MONTH, m_month);
    DDX_Text(dx, IDC_IGRF_YEAR, m_year);
    DDX_Text(dx, IDC_IGRF_ZONE, m_zone);
    // DDX_Radio is given the first button of a set and exchanges the zero-based position of the
    // checked one. Naming another button of the set, or reordering the template, would change what
    // the modes mean.
    DDX_Radio(dx, IDC_IGRF_ALT_CHANNEL, m_altitudeMode);
    DDX_Radio(dx, IDC_IGRF_GEODETIC, m_frame);
    DDX_Radio(dx, IDC_IGRF_LATLON, m_positionMode);
    DDX_Radio(dx, IDC_IGRF_OVERWRITE, m_outputMode);
    DDX_Text(dx, IDC_IGRF_DECL_NAME, m_declinationName);
    DDX_Text(dx, IDC_IGRF_INTENS_NAME, m_intensityName);
    DDX_Text(dx, IDC_IGRF_INCL_NAME, m_inclinationName);
}

BOOL CIGRFCalculatorDlg::OnInitDialog()
{
    // The modes and the date must be set before the base call below, whose data exchange puts them
    // on the controls.
    m_positionMode = 0;
    m_frame = 0;
    m_outputMode = 1;
    m_altitudeMode = 0;
    m_day = m_date.wDay;
    m_month = m_date.wMonth;
    m_year = m_date.wYear;
    // The control members have windows only after this call, so the icon, the lists and the
    // progress bar have to come later.
    CDialog::OnInitDialog();
    // The calendar button: its picture and its tool tip.
    KVRegisterImageResources(KVJoinPath(KVJoinPath(KVProgramFolder(), "resources"), "MagTools"),
                             {{IDI_MAG_CALENDAR, KVResourceKind::Icon, "icon-13002.svg", 16, 16}});
    // If the icon cannot be loaded, the button merely stays without a picture.
    if (HICON icon = LoadIcon(nullptr, IDI_MAG_CALENDAR)) m_calendarButton.SetIcon(icon);
    m_tips.Create(this);
    m_tips.AddTool(&m_calendarButton, "Show Calendar");
    m_tips.Activate(TRUE);
    // UTM, zone and central meridian are shown greyed, and OnOK passes none of them to the run.
    GetDlgItem(IDC_IGRF_UTM)->EnableWindow(FALSE);
    for (int id : {IDC_IGRF_ZONE_MODE, IDC_IGRF_MERIDIAN_MODE, IDC_IGRF_ZONE, IDC_IGRF_MERIDIAN})
        GetDlgItem(id)->EnableWindow(FALSE);
    std::vector<kvmag::ListedChannel> channels;
    // Without a session the list stays empty, nothing is preselected and OnOK returns without
    // running.
    if (m_session) channels = kvmag::ListChannels(*m_session, false);
    for (CComboBox* c : {&m_longitude, &m_latitude, &m_altitude, &m_intensity, &m_declination, &m_inclination})
        kvmag::FillCombo(*c, channels);
    // The order counts: OnOK takes index 1 as S, and likewise as W in the other list.
    m_northSouth.AddString("N");
    m_northSouth.AddString("S");
    m_eastWest.AddString("E");
    m_eastWest.AddString("W");
    m_northSouth.SetCurSel(0);
    m_eastWest.SetCurSel(0);
    preselect(m_longitude, channels, "LONG");
    preselect(m_latitude, channels, "LAT");
    // The output boxes look for the default output names, so channels left by an earlier run are
    // offered for overwriting.
    preselect(m_intensity, channels, kvmag::Upper(m_intensityName));
    preselect(m_declination, channels, kvmag::Upper(m_declinationName));
    preselect(m_inclination, channels, kvmag::Upper(m_inclinationName));
    preselect(m_altitude, channels, "ALT");
    m_progress.SetRange32(0, 100);
    // Hidden until the run reports its first step.
    m_progress.ShowWindow(SW_HIDE);
    showModes();
    return TRUE;
}

// Works from the mode members and not from the buttons, so a handler must store its mode before
// calling this.
void CIGRFCalculatorDlg::showModes()
{
    // The height is measured from a different reference in each frame, so the caption has to
    // follow the frame.
    SetDlgItemText(IDC_IGRF_ALT_GROUP,
                   m_frame == 0 ? "Height above mean sea level (m)" : "Altitude (m) above 6371.2 km");
    GetDlgItem(IDC_IGRF_ALTITUDE)->EnableWindow(m_altitudeMode == 0);
    GetDlgItem(IDC_IGRF_ALT_VALUE)->EnableWindow(m_altitudeMode == 1);
    // The combo boxes and the name edits overlap, so one set must be hidden whenever the other is
    // shown. Hiding keeps their contents, so switching back and forth loses no selection or typed
    // name.
    const bool create = m_outputMode == 1;
    for (int id : {IDC_IGRF_INCLINATION, IDC_IGRF_DECLINATION, IDC_IGRF_INTENSITY})
        GetDlgItem(id)->ShowWindow(create ? SW_HIDE : SW_SHOW);
    for (int id : {IDC_IGRF_INCL_NAME, IDC_IGRF_DECL_NAME, IDC_IGRF_INTENS_NAME})
        GetDlgItem(id)->ShowWindow(create ? SW_SHOW : SW_HIDE);
}

void CIGRFCalculatorDlg::OnFrame()
{
    // Asks the button directly. UpdateData would read every field, and a half-typed number could
    // then raise a message on a mere click.
    m_frame = IsDlgButtonChecked(IDC_IGRF_GEOCENTRIC) ? 1 : 0;
    showModes();
}

void CIGRFCalculatorDlg::OnAltitudeMode()
{
    m_altitudeMode = IsDlgButtonChecked(IDC_IGRF_ALT_FIXED) ? 1 : 0;
    showModes();
}

void CIGRFCalculatorDlg::OnOutputMode()
{
    m_outputMode = IsDlgButtonChecked(IDC_IGRF_CREATE) ? 1 : 0;
    showModes();
}

void CIGRFCalculatorDlg::OnCalendar()
{
    CCalendarDlg calendar(this);
    calendar.m_date = m_date;
    // Leaving the calendar any other way keeps both the stored date and the fields as they were.
    if (calendar.DoModal() != IDOK) return;
    m_date = calendar.m_date;
    // Only the edits change here; m_day, m_month and m_year follow when OnOK reads the controls.
    SetDlgItemInt(IDC_IGRF_DAY, m_date.wDay);
    SetDlgItemInt(IDC_IGRF_MONTH, m_date.wMonth);
    SetDlgItemInt(IDC_IGRF_YEAR, m_date.wYear);
}

void CIGRFCalculatorDlg::OnOK()
{
    // If a field cannot be read, the dialog stays open and nothing is run.
    if (!UpdateData(TRUE) || !m_session) return;
    kvmag::IGRFSettings s;
    s.longitude = kvmag::SelectedChannel(m_longitude);
    s.latitude = kvmag::SelectedChannel(m_latitude);
    s.altitude = kvmag::SelectedChannel(m_altitude);
    s.altitudeFromChannel = m_altitudeMode == 0;
    s.altitudeValue = m_altitudeValue;
    s.south = m_northSouth.GetCurSel() == 1;
    s.west = m_eastWest.GetCurSel() == 1;
    s.frame = m_frame;
    s.year = m_year;
    s.month = m_month;
    s.day = m_day;
    // Names and overwrite targets are both passed on whatever the mode; RunIGRF uses the set that
    // create selects.
    s.create = m_outputMode == 1;
    s.inclinationName = m_inclinationName;
    s.declinationName = m_declinationName;
    s.intensityName = m_intensityName;
    s.insertPosition = m_insertPosition;
    s.intensity = kvmag::SelectedChannel(m_intensity);
    s.declination = kvmag::SelectedChannel(m_declination);
    s.inclination = kvmag::SelectedChannel(m_inclination);
    KVToolProgress progress;
    progress.window = GetSafeHwnd();
    // RunIGRF reports its first step after its checks and once the output channels are settled, so
    // a refused run does not bring up the bar.
    progress.step = [this](int percent) {
        m_progress.ShowWindow(SW_SHOW);
        m_progress.SetPos(percent);
    };
    const kvmag::IGRFResult r = kvmag::RunIGRF(*m_session, s, progress);
    // The base OnOK is not called, so after a refused or failed run the dialog stays open with its
    // entries, ready for another try.
    if (r.status != KVToolStatus::Done) return;
    // Kept in members so that they can still be read once the dialog has closed.
    m_inclinationChannel = r.inclination;
    m_declinationChannel = r.declination;
    m_intensityChannel = r.intensity;
    EndDialog(IDOK);
}
