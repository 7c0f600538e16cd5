/*
 * Lets the user pick data, station and time channels, then computes the instrument drift of each
 * line and writes it to a new or an existing channel. DriftCorrection() hands the session to the
 * dialog and runs it; OK leads to correct(), which checks the choices, settles the result channel
 * and calls LineDrift() line by line. LineDrift() turns channel values into usable flags, a
 * station index and time steps, from which the loop functions derive the drift. The channel
 * members mirror the combos, so they have to be refreshed after a selection made in code.
 */
#include "DriftCorrectionDlg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "SessionChannels.h"
#include "ValueConvert.h"
#include "kv/core/KVDateTime.h"
#include "kv/core/KVFileUtil.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// The name edit and the result combo share one place, as only one of them is visible at a time.
// WS_GROUP on "Overwrite" starts the radio group that DDX_Radio counts from, so "Create" must
// follow it directly. A combo's height of 80 includes its opened list.
const KVDialogResource driftDialog(
    {IDD_DRIFT_CORRECTION,
     "Instrument Drift Correction",
     226,
     168,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static, "Data Channel:", 7, 9, 80, 8},
         {IDC_DC_DATA, KVCtl::ComboBox, "", 90, 7, 129, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Staition ID Channel:", 7, 27, 80, 8},
         {IDC_DC_STATION, KVCtl::ComboBox, "", 90, 25, 129, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_DC_TIME_DATE, KVCtl::CheckBox, "Time && Date", 7, 43, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_DC_REFERENCE_LABEL, KVCtl::Static, "Time Channel:", 7, 61, 80, 8},
         {IDC_DC_REFERENCE, KVCtl::ComboBox, "", 90, 59, 129, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_DC_DATE_LABEL, KVCtl::Static, "Date Channel:", 7, 79, 80, 8},
         {IDC_DC_DATE, KVCtl::ComboBox, "", 90, 77, 129, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::GroupBox, "Result Channel", 7, 96, 212, 44},
         {IDC_DC_OVERWRITE, KVCtl::RadioButton, "Overwrite", 15, 108, 60, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_DC_CREATE, KVCtl::RadioButton, "Create", 15, 122, 60, 10, BS_AUTORADIOBUTTON},
         {IDC_DC_NAME, KVCtl::Edit, "", 90, 114, 122, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {IDC_DC_RESULT, KVCtl::ComboBox, "", 90, 114, 122, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "OK", 56, 147, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 120, 147, 50, 14, WS_TABSTOP},
     }});

// Fills a combo with the channels whose type is not excluded and, while nothing is selected, selects the first
// whose upper-cased name holds key (when key is not empty) or that is the given channel.
void fillSelecting(CComboBox& combo, CFileSession& s, int excluded, const std::string& key, int given)
{
    const auto channels = kvlineops::ChannelsInDisplayOrder(s, [&](int c) {
        return static_cast<int>(s.GetColumnDataType(c)) != excluded;
    });
    kvlineops::FillCombo(combo, channels);
    // The test on GetCurSel() ends the loop at the first match, so display order decides between
    // several candidates.
    for (int k = 0; k < static_cast<int>(channels.size()) && combo.GetCurSel() < 0; ++k)
        if ((!key.empty() && kvlineops::NameHas(channels[k].name, key)) || channels[k].channel == given)
            combo.SetCurSel(k);
}

}  // namespace

// The data, reference and date combos share a handler because it rereads all three. The result
// combo has no entry; its selection is read only when the user presses OK.
BEGIN_MESSAGE_MAP(CDriftCorrectionDlg, CDialog)
ON_BN_CLICKED(IDC_DC_OVERWRITE, &CDriftCorrectionDlg::OnModeClicked)
ON_BN_CLICKED(IDC_DC_CREATE, &CDriftCorrectionDlg::OnModeClicked)
ON_BN_CLICKED(IDC_DC_TIME_DATE, &CDriftCorrectionDlg::OnTimeDateClicked)
ON_CBN_SELCHANGE(IDC_DC_STATION, &CDriftCorrectionDlg::OnStationChanged)
ON_CBN_SELCHANGE(IDC_DC_DATA, &CDriftCorrectionDlg::OnChannelChanged)
ON_CBN_SELCHANGE(IDC_DC_REFERENCE, &CDriftCorrectionDlg::OnChannelChanged)
ON_CBN_SELCHANGE(IDC_DC_DATE, &CDriftCorrectionDlg::OnChannelChanged)
END_MESSAGE_MAP()

CDriftCorrectionDlg::CDriftCorrectionDlg(CWnd* parent) : CDialog(IDD_DRIFT_CORRECTION, parent), m_parent(parent)
{
}

void CDriftCorrectionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DC_DATA, m_dataCombo);
    DDX_Control(dx, IDC_DC_REFERENCE, m_referenceCombo);
    DDX_Control(dx, IDC_DC_STATION, m_stationCombo);
    DDX_Control(dx, IDC_DC_RESULT, m_resultCombo);
    DDX_Control(dx, IDC_DC_DATE, m_dateCombo);
    DDX_Text(dx, IDC_DC_NAME, m_resultName);
    // The index counts from the first button of the group: 0 is Overwrite and 1 is Create, the
    // values that showMode() and correct() test.
    DDX_Radio(dx, IDC_DC_OVERWRITE, m_mode);
    DDX_Check(dx, IDC_DC_TIME_DATE, m_timeAndDate);
}

BOOL CDriftCorrectionDlg::OnInitDialog()
{
    // Must come before the filling below, which needs the combo members already bound to their
    // controls by DoDataExchange().
    CDialog::OnInitDialog();
    if (m_session) {
        // Upper case because names are compared that way; a "DriftCorr" channel from an earlier
        // run is thus found as "DRIFTCORR" and can be preselected for overwriting.
        const std::string upper = kvlineops::Upper(m_resultName);
        fillSelecting(m_dataCombo, *m_session, DT_TEXT, "", m_currentChannel);
        // No channel is numbered -1, so only a name holding "TIME" is preselected; otherwise the
        // combo stays unselected and correct() asks for a choice.
        fillSelecting(m_referenceCombo, *m_session, DT_TEXT, "TIME", -1);
        // The -1 excludes no type: unlike the other channels, station IDs may be text.
        fillSelecting(m_stationCombo, *m_session, -1, "", 0);
        fillSelecting(m_resultCombo, *m_session, DT_TEXT, upper, 0);
        fillSelecting(m_dateCombo, *m_session, DT_TEXT, "DATE", 0);
    }
    showMode();
    // SetCurSel() sends no selection message, so the handlers are called directly to bring labels,
    // visibility and channel members in line with the preselected entries.
    OnTimeDateClicked();
    OnStationChanged();
    OnChannelChanged();
    return TRUE;
}

void CDriftCorrectionDlg::showMode()
{
    GetDlgItem(IDC_DC_NAME)->ShowWindow(m_mode == 1 ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_DC_RESULT)->ShowWindow(m_mode == 1 ? SW_HIDE : SW_SHOW);
}

void CDriftCorrectionDlg::OnModeClicked()
{
    UpdateData(TRUE);
    showMode();
}

void CDriftCorrectionDlg::OnTimeDateClicked()
{
    UpdateData(TRUE);
    const int show = m_timeAndDate ? SW_SHOW : SW_HIDE;
    SetDlgItemText(IDC_DC_REFERENCE_LABEL, m_timeAndDate ? "Time Channel:" : "Reference Channel:");
    SetDlgItemText(IDC_DC_DATE_LABEL, "Date Channel:");
    GetDlgItem(IDC_DC_DATE_LABEL)->ShowWindow(show);
    // Hiding the combo does not clear m_date; the date is left out because later code tests
    // m_timeAndDate, not the selection.
    GetDlgItem(IDC_DC_DATE)->ShowWindow(show);
}

void CDriftCorrectionDlg::OnStationChanged()
{
    m_station = kvlineops::SelectedChannel(m_stationCombo);
    // The type is kept with the channel because it decides whether LineDrift() matches IDs as text
    // or as numbers. With no selection the session is not touched, so this also works without one.
    m_stationType = m_station < 0 ? -1 : static_cast<int>(m_session->GetColumnDataType(m_station));
}

void CDriftCorrectionDlg::OnChannelChanged()
{
    m_data = kvlineops::SelectedChannel(m_dataCombo);
    m_reference = kvlineops::SelectedChannel(m_referenceCombo);
    m_date = kvlineops::SelectedChannel(m_dateCombo);
}

void CDriftCorrectionDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // When correct() refuses, the dialog stays open with the user's entries intact.
    if (correct()) EndDialog(IDOK);
}

bool CDriftCorrectionDlg::correct()
{
    if (!m_session) return false;
    OnStationChanged();
    OnChannelChanged();
    if (m_data < 0) {
        AfxMessageBox("Select Data Channel");
        return false;
    }
    if (m_reference < 0) {
        AfxMessageBox("Select Reference Channel");
        return false;
    }
    if (m_station < 0) {
        AfxMessageBox("Select Station ID Channel");
        return false;
    }
    if (m_timeAndDate && m_date < 0) {
        AfxMessageBox("Select Date Channel");
        return false;
    }
    if (m_mode == 0) {
        m_result = kvlineops::SelectedChannel(m_resultCombo);
        if (m_result < 0) {
            AfxMessageBox("Select Result Channel");
            return false;
        }
    } else {
        if (m_resultName.empty()) {
            AfxMessageBox("Set Result Channel Name");
            return false;
        }
        if (!CKVFileUtil::CheckHeaderText(m_resultName)) return false;
    }
    // Checked before a channel is inserted, so a refused session stays unchanged.
    if (kvlineops::RefuseReadOnly(m_session)) return false;
    if (m_mode == 1) {
        // Drift is added to the data, so the new channel takes the data channel's units. Insertion
        // comes after all the input checks, so a rejected choice leaves no stray channel behind.
        const std::vector<int> added = kvlineops::InsertChannels(*m_session, -1,
                                                                 {{m_resultName, m_session->GetChannelUnits(m_data)}});
        if (added.empty()) return false;
        m_result = added[0];
    }
    // Each line stands alone: loops never join readings from different lines. A line is read
    // completely before its result is written, so overwriting one of the input channels does not
    // disturb its own calculation.
    for (int line = 0; line < m_session->GetRealProfileNumber(); ++line) {
        const std::vector<double> drift = LineDrift(line);
        if (!drift.empty())
            m_session->WriteProfChanDataToFile(drift.data(), static_cast<long>(drift.size()), m_result, line, 0);
    }
    m_session->changed = TRUE;
    return true;
}

std::vector<double> CDriftCorrectionDlg::LineDrift(int line)
{
    using kvlineops::IsMissing;
    const long n = m_session->GetProfileLocationNum(line, 0);
    if (n <= 0) return {};
    const std::vector<double> data = kvlineops::ReadChannel(*m_session, m_data, line);
    const std::vector<double> time = kvlineops::ReadChannel(*m_session, m_reference, line);
    const std::vector<double> date = m_timeAndDate ? kvlineops::ReadChannel(*m_session, m_date, line)
                                                   : std::vector<double>();
    // If a channel's length differs from the record count, records cannot be paired by index, and
    // the whole line gets zero drift.
    if (static_cast<long>(data.size()) != n || static_cast<long>(time.size()) != n ||
        (m_timeAndDate && static_cast<long>(date.size()) != n))
        return std::vector<double>(static_cast<std::size_t>(n), 0.0);

    // A record takes part in loops only with its station, its value and its time (and date) all present.
    auto timed = [&](long k) {
        return !IsMissing(time[static_cast<std::size_t>(k)]) &&
               (!m_timeAndDate || !IsMissing(date[static_cast<std::size_t>(k)]));
    };
    // Station IDs are checked further down and can only clear flags. The flags must be final
    // before the index is built, since it leaves unusable records out of its groups.
    std::vector<char> usable(static_cast<std::size_t>(n), 0);
    for (long k = 0; k < n; ++k)
        usable[static_cast<std::size_t>(k)] = !IsMissing(data[static_cast<std::size_t>(k)]) && timed(k);

    kvlineops::StationIndex stations;
    if (m_stationType == DT_TEXT) {
        std::vector<std::string> ids = kvlineops::ReadTexts(*m_session, m_station, line);
        ids.resize(static_cast<std::size_t>(n));
        for (long k = 0; k < n; ++k)
            if (kvtools::IsBlankText(ids[static_cast<std::size_t>(k)])) usable[static_cast<std::size_t>(k)] = 0;
        stations = kvlineops::StationIndex::FromText(ids, usable);
    } else {
        std::vector<double> ids = kvlineops::ReadChannel(*m_session, m_station, line);
        // Records beyond the end of the station channel count as having no station.
        ids.resize(static_cast<std::size_t>(n), kvlineops::kMissing);
        for (long k = 0; k < n; ++k)
            if (IsMissing(ids[static_cast<std::size_t>(k)])) usable[static_cast<std::size_t>(k)] = 0;
        stations = kvlineops::StationIndex::FromNumbers(ids, usable);
    }

    // The time of each step; a step that involves a missing time is no time.
    CKVDateTime calendar;
    std::vector<double> step(static_cast<std::size_t>(n), 0.0);
    for (long k = 1; k < n; ++k) {
        // Only times matter here, not data: a record without a value still passes its time on.
        // With times 0, 10, missing, 30 the steps are 0, 10, 0, 0; the 20 across the gap is not
        // counted.
        if (!timed(k - 1) || !timed(k)) continue;
        const std::size_t a = static_cast<std::size_t>(k - 1), b = static_cast<std::size_t>(k);
        step[b] = m_timeAndDate ? calendar.GetTimeDifference(date[a], date[b], time[a], time[b]) : time[b] - time[a];
    }
    kvlineops::DriftLoops loops = kvlineops::BuildDriftLoops(stations);
    // Readings of 100, 50 and 104 at times 0, 10 and 20, the first and last at one station, form a
    // loop with misfit 100 - 104 = -4 over 20, a rate of -0.2. The drift is 0, -2, -4, and adding
    // it brings both readings to 100. Data values are used only at loop ends, which are usable
    // records, so missing values never enter the sums.
    return kvlineops::CumulativeDrift(loops, data, step);
}

int DriftCorrection(CFileSession* session, int currentLine, int currentChannel, CWnd* parent)
{
    if (!session || kvlineops::RefuseReadOnly(session)) return 0;
    CDriftCorrectionDlg dlg(parent);
    // These must be set before DoModal(), because OnInitDialog() fills and preselects the combos
    // from them.
    dlg.m_session = session;
    dlg.m_currentLine = currentLine;
    dlg.m_currentChannel = currentChannel;
    return dlg.DoModal() == IDOK ? 1 : 0;
}
