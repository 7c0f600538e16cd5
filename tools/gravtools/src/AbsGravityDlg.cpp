/*
 * Collects the settings of the absolute gravity run and starts it. The channel lists are filled
 * once when the dialog opens, while the station list is rebuilt at each change of the station
 * channel. The station combo box and m_stations are tied through the item data, which holds an
 * index into m_stations, and TakeSettings goes back through it to the location. "Process" closes
 * the dialog only when the run is done; otherwise the dialog stays open with its entries.
 */
#include "AbsGravityDlg.h"

#include "GravToolsIds.h"
#include "PageLayout.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// The same four controls serve the initial state, the radio buttons and the reading of the output
// choice.
const kvgrav::OutputControls kOutput{IDC_AG_OUTPUT, IDC_AG_NEW_NAME, IDC_AG_OVERWRITE, IDC_AG_CREATE};

// The output list and the new-name field share the place 17, 118, so which one is shown has to
// follow the radio buttons.
const KVDialogResource absGravityDialog(
    {IDD_ABS_GRAVITY,
     "Absolute Gravity Calculation",
     250,
     186,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static, "Reference Station Channel", 7, 9, 100, 8},
         {IDC_AG_STATION_CHANNEL, KVCtl::ComboBox, "", 112, 7, 130, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "Reference Station", 7, 27, 100, 8},
         {IDC_AG_STATION, KVCtl::ComboBox, "", 112, 25, 130, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "Absolute Gravity", 7, 45, 100, 8},
         {IDC_AG_ABSOLUTE, KVCtl::Edit, "", 112, 43, 130, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Gravity Reading Channel", 7, 65, 100, 8},
         {IDC_AG_READING, KVCtl::ComboBox, "", 112, 63, 130, 100, kvgrav::kChannelCombo},
         {-1, KVCtl::GroupBox, "Output Channel", 7, 86, 235, 60},
         {IDC_AG_OVERWRITE, KVCtl::RadioButton, "Overwrite", 17, 100, 60, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_AG_CREATE, KVCtl::RadioButton, "Create", 92, 100, 60, 10, BS_AUTORADIOBUTTON},
         {IDC_AG_OUTPUT, KVCtl::ComboBox, "", 17, 118, 215, 100, kvgrav::kChannelCombo},
         {IDC_AG_NEW_NAME, KVCtl::Edit, "AbsGravity", 17, 118, 215, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Process", 126, 160, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 187, 160, 55, 14, WS_TABSTOP},
     }});

}  // namespace

BEGIN_MESSAGE_MAP(CAbsGravityDlg, CDialog)
ON_CBN_SELCHANGE(IDC_AG_STATION_CHANNEL, &CAbsGravityDlg::OnStationChannel)
ON_BN_CLICKED(IDC_AG_OVERWRITE, &CAbsGravityDlg::OnOutputRadio)
ON_BN_CLICKED(IDC_AG_CREATE, &CAbsGravityDlg::OnOutputRadio)
END_MESSAGE_MAP()

CAbsGravityDlg::CAbsGravityDlg(CFileSession* session, CWnd* parent)
    : CDialog(IDD_ABS_GRAVITY, parent), m_session(session)
{
}

void CAbsGravityDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_AG_STATION_CHANNEL, m_stationChannel);
    DDX_Control(dx, IDC_AG_STATION, m_station);
    DDX_Control(dx, IDC_AG_READING, m_reading);
    DDX_Control(dx, IDC_AG_OUTPUT, m_output);
    DDX_Text(dx, IDC_AG_ABSOLUTE, m_absoluteGravity);
}

BOOL CAbsGravityDlg::OnInitDialog()
{
    // As in MFC, the base call runs the first data exchange, which binds the combo box members;
    // the lists below can be filled only after it.
    CDialog::OnInitDialog();
    kOutput.Set(*this, true);
    if (m_session) {
        // Stations may be named by texts, so their list is drawn from all channels, while the
        // reading and output lists take the numeric ones.
        const auto all = kvgrav::ListChannels(*m_session, true);
        const auto numeric = kvgrav::ListChannels(*m_session, false);
        kvgrav::FillChannelList(m_stationChannel, all, kvgrav::Keyword("STATION"), true);
        // "ABSGRAVITY", the name of an earlier output, contains "GRAV" too, hence the second word
        // here.
        kvgrav::FillChannelList(m_reading, numeric, kvgrav::KeywordWithout("GRAV", "ABSGRAVITY"));
        kvgrav::FillChannelList(m_output, numeric, kvgrav::Keyword("ABSGRAVITY"));
    }
    // Has to follow the filling of the station channel list, whose selection it reads.
    fillStations();
    return TRUE;
}

// Empties the combo box and m_stations together before it may return early, so that without a
// session or a channel no entry of the former channel can still be taken.
void CAbsGravityDlg::fillStations()
{
    m_station.ResetContent();
    m_stations.clear();
    const int channel = kvgrav::SelectedChannel(m_stationChannel);
    if (!m_session || channel < 0) return;
    m_stations = kvgrav::StationEntries(*m_session, channel);
    for (std::size_t k = 0; k < m_stations.size(); ++k)
        m_station.SetItemData(m_station.AddString(m_stations[k].text), static_cast<DWORD_PTR>(k));
    m_station.SetCurSel(m_stations.empty() ? -1 : 0);
}

void CAbsGravityDlg::OnStationChannel()
{
    fillStations();
}

void CAbsGravityDlg::OnOutputRadio()
{
    kOutput.Show(*this);
}

bool CAbsGravityDlg::TakeSettings(kvgrav::AbsGravitySettings& s)
{
    if (!UpdateData(TRUE)) return false;
    s.stationChannel = kvgrav::SelectedChannel(m_stationChannel);
    const int item = m_station.GetCurSel();
    // Without a selection the index is set one past the last entry, so the single test below
    // covers that case and an index out of range; both give -1, which the run answers with "Set
    // Reference Station".
    const std::size_t entry = item < 0 ? m_stations.size() : static_cast<std::size_t>(m_station.GetItemData(item));
    s.referenceLocation = entry < m_stations.size() ? m_stations[entry].location : -1;
    s.absoluteGravity = m_absoluteGravity;
    s.readingChannel = kvgrav::SelectedChannel(m_reading);
    s.output = kOutput.Read(*this);
    return true;
}

// Missing settings are not checked here, since the run reports them itself.
void CAbsGravityDlg::OnOK()
{
    kvgrav::AbsGravitySettings settings;
    if (!m_session || !TakeSettings(settings)) return;
    if (kvgrav::RunAbsGravity(*m_session, settings).status == KVToolStatus::Done) EndDialog(IDOK);
}
