/*
 * Finds the values of the session's current channel that lie outside a minimum or maximum, and
 * deletes their points or replaces them with the missing value, on the current line or on all
 * lines. The member fields mirror the controls: readControls and writeControls carry them across,
 * and UpdateStatistics fills the limits the user has not typed. Apply checks the limits, runs
 * RemoveOutliers, tells the other views and then computes the statistics again. Exit hides the
 * window, so the dialog and its settings can be used again. A session must be set before the
 * dialog can do its work.
 */
#include "OutlierRemovalDlg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kv/core/helpers.h"
#include "kv/missing.h"
#include "kv/prompt.h"
#include "kv/ui/controls.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"

namespace {

using kv::kMissing;

// Controls with id -1 are labels and frames that the code does not address. WS_GROUP on the first
// radio button of each pair keeps the two choices apart, so that picking Delete does not clear
// Current Line.
const KVDialogResource outlierDialog(
    {IDD_OUTLIER_REMOVAL,
     "Outlier Removal",
     220,
     182,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {IDC_OR_CHANNEL, KVCtl::Edit, "", 7, 7, 206, 12, ES_READONLY | WS_BORDER},
         {IDC_OR_MINIMUM_ON, KVCtl::CheckBox, "Minimum", 7, 26, 50, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_OR_MINIMUM, KVCtl::Edit, "", 60, 24, 80, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {IDC_OR_MAXIMUM_ON, KVCtl::CheckBox, "Maximum", 7, 42, 50, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_OR_MAXIMUM, KVCtl::Edit, "", 60, 40, 80, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Std. Dev.", 7, 58, 50, 10},
         {IDC_OR_DEVIATION, KVCtl::Edit, "", 60, 56, 80, 12, ES_READONLY | WS_BORDER},
         {-1, KVCtl::GroupBox, "Apply to", 7, 74, 100, 40},
         {IDC_OR_CURRENT_LINE, KVCtl::RadioButton, "Current Line", 14, 86, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP},
         {IDC_OR_ALL_LINES, KVCtl::RadioButton, "All Lines", 14, 99, 45, 10, BS_AUTORADIOBUTTON},
         {-1, KVCtl::GroupBox, "Outlier Points", 113, 74, 100, 40},
         {IDC_OR_DELETE, KVCtl::RadioButton, "Delete", 120, 86, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
         {IDC_OR_SET_DUMMY, KVCtl::RadioButton, "Set Dummy Value", 120, 99, 75, 10, BS_AUTORADIOBUTTON},
         {IDC_OR_DELETE_DUMMIES, KVCtl::CheckBox, "Delete Points with Dummy Values", 7, 120, 130, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_OR_PROGRESS, KVCtl::Static, "", 7, 136, 206, 10},
         {IDOK, KVCtl::PushButton, "Apply", 53, 158, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 117, 158, 50, 14, WS_TABSTOP},
     }});

bool isMissing(double v)
{
    return std::fabs(v - kMissing) < kv::kMissingTolerance;
}

// The number at the start of a text; false when it does not start with one.
bool leadingNumber(const std::string& text, double& value)
{
    // strtod skips leading blanks and stops at the first character that does not fit: "12abc"
    // gives 12 and is accepted, while "*" or an empty box leaves end at start and is refused.
    const char* start = text.c_str();
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start;
}

std::string printed(const char* pattern, double value)
{
    // Large enough for "%f" of the largest double, which has 309 digits before the point.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

}  // namespace

BEGIN_MESSAGE_MAP(COutlierRemovalDlg, CDialog)
ON_BN_CLICKED(IDC_OR_MINIMUM_ON, &COutlierRemovalDlg::OnMinimumClicked)
ON_BN_CLICKED(IDC_OR_MAXIMUM_ON, &COutlierRemovalDlg::OnMaximumClicked)
ON_BN_CLICKED(IDC_OR_CURRENT_LINE, &COutlierRemovalDlg::OnScopeClicked)
ON_BN_CLICKED(IDC_OR_ALL_LINES, &COutlierRemovalDlg::OnScopeClicked)
ON_BN_CLICKED(IDC_OR_DELETE_DUMMIES, &COutlierRemovalDlg::OnDeleteDummiesClicked)
ON_EN_CHANGE(IDC_OR_MINIMUM, &COutlierRemovalDlg::OnMinimumChanged)
ON_EN_CHANGE(IDC_OR_MAXIMUM, &COutlierRemovalDlg::OnMaximumChanged)
END_MESSAGE_MAP()

COutlierRemovalDlg::COutlierRemovalDlg(CWnd* owner) : CDialog(IDD_OUTLIER_REMOVAL, owner)
{
}

BOOL COutlierRemovalDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    writeControls();
    enableBoxes();
    return TRUE;
}

void COutlierRemovalDlg::readControls()
{
    // Reads the switches as well as the texts, so a caller can change a few fields and write
    // everything back without losing what the user has set.
    m_minimumOn = IsDlgButtonChecked(IDC_OR_MINIMUM_ON) ? TRUE : FALSE;
    m_maximumOn = IsDlgButtonChecked(IDC_OR_MAXIMUM_ON) ? TRUE : FALSE;
    m_channelName = GetDlgItemText(IDC_OR_CHANNEL);
    m_minimumText = GetDlgItemText(IDC_OR_MINIMUM);
    m_maximumText = GetDlgItemText(IDC_OR_MAXIMUM);
    m_deviationText = GetDlgItemText(IDC_OR_DEVIATION);
    m_scope = IsDlgButtonChecked(IDC_OR_ALL_LINES) ? 1 : 0;
    // -1 stands for neither button, the state in which outliers are left alone and just dummy
    // values may be deleted.
    m_action = IsDlgButtonChecked(IDC_OR_DELETE) ? 0 : IsDlgButtonChecked(IDC_OR_SET_DUMMY) ? 1 : -1;
    m_deleteDummies = IsDlgButtonChecked(IDC_OR_DELETE_DUMMIES) ? TRUE : FALSE;
}

// The fields into the controls; the boxes' change notices from here are not typing.
void COutlierRemovalDlg::writeControls()
{
    // Setting a box's text raises the same change notice as typing. Without this flag
    // OnMinimumChanged and OnMaximumChanged would mark both limits as edited, and the statistics
    // would stop updating them.
    m_writing = TRUE;
    CheckDlgButton(IDC_OR_MINIMUM_ON, m_minimumOn ? 1 : 0);
    CheckDlgButton(IDC_OR_MAXIMUM_ON, m_maximumOn ? 1 : 0);
    SetDlgItemText(IDC_OR_CHANNEL, m_channelName);
    SetDlgItemText(IDC_OR_MINIMUM, m_minimumText);
    SetDlgItemText(IDC_OR_MAXIMUM, m_maximumText);
    SetDlgItemText(IDC_OR_DEVIATION, m_deviationText);
    CheckRadioButton(IDC_OR_CURRENT_LINE, IDC_OR_ALL_LINES, m_scope == 1 ? IDC_OR_ALL_LINES : IDC_OR_CURRENT_LINE);
    // Set one by one and not through CheckRadioButton, because with m_action at -1 both buttons
    // must be clear.
    CheckDlgButton(IDC_OR_DELETE, m_action == 0 ? 1 : 0);
    CheckDlgButton(IDC_OR_SET_DUMMY, m_action == 1 ? 1 : 0);
    CheckDlgButton(IDC_OR_DELETE_DUMMIES, m_deleteDummies ? 1 : 0);
    m_writing = FALSE;
}

void COutlierRemovalDlg::enableBoxes()
{
    // A limit can be typed just while its check box is ticked; otherwise the box is read-only and
    // shows the statistic.
    if (auto* box = dynamic_cast<CEdit*>(GetDlgItem(IDC_OR_MINIMUM)))
        box->SetReadOnly(!IsDlgButtonChecked(IDC_OR_MINIMUM_ON));
    if (auto* box = dynamic_cast<CEdit*>(GetDlgItem(IDC_OR_MAXIMUM)))
        box->SetReadOnly(!IsDlgButtonChecked(IDC_OR_MAXIMUM_ON));
}

// Shows a statistic the way a cell of that type would show it. Missing markers and values beyond
// the type's range become "*", and integer types drop the fraction, so 12.9 in a short channel
// shows as 12. Text channels get an empty string.
std::string COutlierRemovalDlg::FormatStatistic(double value, DataType type)
{
    switch (type) {
    case DT_FLOAT:
        // The marker is rounded to float first, because a missing value stored as float and
        // widened to double differs from kMissing itself.
        return std::fabs(value - static_cast<double>(static_cast<float>(kMissing))) < 0.0001 ? "*"
                                                                                             : printed("%f", value);
    case DT_DOUBLE: return isMissing(value) ? "*" : printed("%f", value);
    case DT_INT:
    case DT_LONG:
        if (std::fabs(value) > 2147483647.0 || std::trunc(value) == 2147483647.0) return "*";
        return std::to_string(GetRoundLong(std::trunc(value)));
    case DT_SHORT:
        if (std::fabs(value) > 32767.0 || std::trunc(value) >= 32767.0 || std::trunc(value) <= -32767.0) return "*";
        return std::to_string(GetRoundLong(std::trunc(value)));
    default: return "";
    }
}

void COutlierRemovalDlg::Refresh()
{
    if (!m_session || !GetSafeHwnd()) return;
    // The user's switches are read before writeControls, which would otherwise put older field
    // values back over them.
    readControls();
    m_channelName = m_session->GetChannelName(m_session->GetCurrentChannel());
    writeControls();
    // Cleared before the statistics are computed, so that limits typed for the earlier channel
    // give way to those of the new one.
    ClearEdited();
    UpdateStatistics();
    enableBoxes();
    SetDlgItemText(IDC_OR_PROGRESS, "");
}

void COutlierRemovalDlg::UpdateStatistics()
{
    if (!m_session) return;
    readControls();
    const int channel = m_session->GetCurrentChannel();
    // For the current line the statistics take a list of locations, here 0 to n - 1. A negative
    // count gives an empty list.
    if (m_scope == 0) {
        const int line = m_session->GetCurrentProfile();
        const long n = m_session->GetProfileLocationNum(line, 0);
        std::vector<long> locations(static_cast<std::size_t>(std::max(n, 0L)));
        for (long i = 0; i < n; ++i) locations[static_cast<std::size_t>(i)] = i;
        m_session->GetStatistics(line, locations.data(), n, channel, m_statistics);
    } else {
        m_session->GetStatisticsTotal(channel, m_statistics);
    }
    const DataType type = m_session->GetColumnDataType(channel);
    // A limit the user has typed is kept; the other one follows the channel and the scope.
    if (!m_maximumEdited) m_maximumText = FormatStatistic(m_statistics.maximum, type);
    if (!m_minimumEdited) m_minimumText = FormatStatistic(m_statistics.minimum, type);
    m_deviationText = printed("%f", m_statistics.standardDeviation);
    writeControls();
}

void COutlierRemovalDlg::onLimitClicked(int id)
{
    enableBoxes();
    if (!IsDlgButtonChecked(id)) {
        (id == IDC_OR_MINIMUM_ON ? m_minimumEdited : m_maximumEdited) = FALSE;
        UpdateStatistics();
    }
}

void COutlierRemovalDlg::OnScopeClicked()
{
    UpdateStatistics();
}

void COutlierRemovalDlg::OnDeleteDummiesClicked()
{
    const BOOL on = IsDlgButtonChecked(IDC_OR_DELETE_DUMMIES) ? TRUE : FALSE;
    // Deleting dummy values excludes the limits and the outlier action, so their controls are
    // disabled while it is ticked and the fields below are cleared to match.
    for (int id : {IDC_OR_MINIMUM_ON, IDC_OR_MAXIMUM_ON, IDC_OR_DELETE, IDC_OR_SET_DUMMY})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!on);
    if (on) {
        readControls();
        m_minimumOn = m_maximumOn = FALSE;
        m_action = -1;
        writeControls();
    }
    enableBoxes();
}

void COutlierRemovalDlg::OnMinimumChanged()
{
    if (!m_writing) m_minimumEdited = TRUE;
}

void COutlierRemovalDlg::OnMaximumChanged()
{
    if (!m_writing) m_maximumEdited = TRUE;
}

void COutlierRemovalDlg::OnOK()
{
    // Stays true on each early return, so a caller can tell a refused run from one that was
    // carried out.
    m_refused = true;
    if (!m_session) return;
    readControls();
    double minimum = 0, maximum = 0;
    // A limit that is on must be a number: reading anything else as 0 would blank every negative value (or every
    // positive one) without a way back.
    if ((m_minimumOn && !leadingNumber(m_minimumText, minimum)) ||
        (m_maximumOn && !leadingNumber(m_maximumText, maximum))) {
        AfxMessageBox("Incorrect Value!");
        return;
    }
    // A box the user did not type into shows the statistic with six decimals; the limit is the statistic itself,
    // so that the extreme values stay (read from the text, one of more decimals would fall outside its own limit,
    // and values below 5e-7 would all lie above a maximum shown as 0).
    if (!m_minimumEdited) minimum = m_statistics.minimum;
    if (!m_maximumEdited) maximum = m_statistics.maximum;
    // Only replacing values writes to the file. Deleting marks locations, so it is allowed in
    // read-only mode.
    if (m_action == 1 && m_session->GetFileMode() == SVY_READ_ONLY) {
        AfxMessageBox("There is no active file opened in Read-Write Mode");
        return;
    }
    m_refused = false;
    RemoveOutliers(minimum, maximum);
    m_session->RefreshSSViews();
    m_session->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, m_session->GetCurrentChannel());
    m_session->RefreshPlotViews();
    m_session->SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 2, -1);
    // The removed values no longer count, so limits that were not typed move to the new extremes
    // and a further Apply works from those.
    UpdateStatistics();
    bool anyLeft = false;
    for (int line = 0; line < m_session->GetRealProfileNumber() && !anyLeft; ++line)
        anyLeft = m_session->GetProfileLocationNum(line, 1) > 0;
    if (!anyLeft) {
        AfxMessageBox("All points are deleted!\nPlease restore a few points.");
        OnCancel();
        return;
    }
    AfxMessageBox("Done!");
}

void COutlierRemovalDlg::OnCancel()
{
    // Only hides the window. The fields stay, and Refresh can still fill the controls because the
    // window exists.
    ShowWindow(SW_HIDE);
}

void COutlierRemovalDlg::RemoveOutliers(double minimum, double maximum)
{
    readControls();
    const int channel = m_session->GetCurrentChannel();
    const bool text = m_session->GetColumnDataType(channel) == DT_TEXT;
    const int current = m_session->GetCurrentProfile();
    const int lines = m_session->GetRealProfileNumber();
    // Both ends are inclusive: the current line alone, or 0 to lines - 1.
    const int first = m_scope == 1 ? 0 : current, last = m_scope == 1 ? lines - 1 : current;
    for (int line = first; line <= last; ++line) {
        if (m_scope == 1) m_session->SetCurrentProfile(line);
        long count = 0;
        // The call hands back an array through raw, which is then owned by values and released
        // with delete[] at the end of each line.
        double* raw = nullptr;
        m_session->FillDblArrTotalChanData(channel, count, raw, 0, line);
        std::unique_ptr<double[]> values(raw);
        bool changed = false;
        for (long i = 0; i < count; ++i) {
            double& v = values[static_cast<std::size_t>(i)];
            // Tested before the limits, so that a missing value is not taken for an outlier,
            // whatever number stands for it.
            if (isMissing(v)) {
                // Every text cell reads as the missing number: a text channel has no dummy values to delete.
                if (m_deleteDummies && !text) m_session->MarkLocation(line, i, 1);
                continue;
            }
            // Values equal to a limit stay: with a maximum of 10, 10 is kept and 10.5 is an
            // outlier. A limit that is switched off does not count.
            const bool outlier = (m_minimumOn && v < minimum) || (m_maximumOn && v > maximum);
            if (!outlier) continue;
            if (m_action == 0) {
                m_session->MarkLocation(line, i, 1);
            } else if (m_action == 1) {
                v = kMissing;
                changed = true;
            }
        }
        // The line goes back as stored: the values that were not outliers keep every digit.
        if (changed) m_session->WriteProfChanDataToFile(values.get(), count, channel, line, 0);
        if (m_scope == 1) {
            char progress[64];
            // Lines are counted from 1 for the user: index 2 of 12 shows "Done Line : 3 / 12".
            std::snprintf(progress, sizeof progress, "Done Line : %d / %d ", line + 1, lines);
            SetDlgItemText(IDC_OR_PROGRESS, progress);
        }
    }
    if (m_scope == 1)
        m_session->SetCurrentProfile(current);
    else
        SetDlgItemText(IDC_OR_PROGRESS, "");
    const int marked = m_scope == 1 ? 0 : current;
    m_session->MarkProfileRealIndex(marked, m_session->IsProfileMarkedToDelete(marked));
}
