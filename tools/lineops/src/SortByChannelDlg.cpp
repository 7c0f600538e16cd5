/*
 * Collects the keys and orders for a sort that the session performs, and separately merges chosen
 * rows of a line into their mean. SortAllByChannel fills the dialog's session, line and channel
 * before DoModal; OnOK turns the controls into SortByChannel arguments and keeps the result in
 * m_result. AverageDataOfRows needs no dialog and goes straight to AverageRows. The two entry
 * points report success in opposite ways: the sort returns 0, the averaging 1.
 */
#include "SortByChannelDlg.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SessionChannels.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// Each of the three radio pairs opens with WS_GROUP. Moving or dropping that style would merge
// pairs and change the indices that DoDataExchange reads.
const KVDialogResource sortDialog(
    {IDD_SORT_BY_CHANNEL,
     "Sort All by Channel",
     214,
     132,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static, "Sort by", 7, 9, 30, 8},
         {IDC_SB_FIRST, KVCtl::ComboBox, "", 52, 7, 82, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_SB_ASCENDING, KVCtl::RadioButton, "Ascending", 137, 4, 70, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_SB_DESCENDING, KVCtl::RadioButton, "Descending", 137, 16, 70, 10, BS_AUTORADIOBUTTON},
         {IDC_SB_THEN_BY, KVCtl::CheckBox, "Then by", 7, 37, 43, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_SB_SECOND, KVCtl::ComboBox, "", 52, 35, 82, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_SB_SECOND_ASCENDING, KVCtl::RadioButton, "Ascending", 137, 32, 70, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_SB_SECOND_DESCENDING, KVCtl::RadioButton, "Descending", 137, 44, 70, 10, BS_AUTORADIOBUTTON},
         {-1, KVCtl::GroupBox, "Lines", 7, 60, 200, 40},
         {IDC_SB_ALL_LINES, KVCtl::RadioButton, "for all Lines", 15, 72, 120, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_SB_CURRENT_LINE, KVCtl::RadioButton, "for current Line only", 15, 85, 120, 10, BS_AUTORADIOBUTTON},
         {IDOK, KVCtl::PushButton, "Sort", 47, 110, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 117, 110, 50, 14, WS_TABSTOP},
     }});

// A NaN fails this comparison as well, so it stays out of the mean.
bool presentValue(double v)
{
    return std::fabs(v - 1e30) > 0.0001;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSortByChannelDlg, CDialog)
ON_BN_CLICKED(IDC_SB_THEN_BY, &CSortByChannelDlg::OnThenByClicked)
END_MESSAGE_MAP()

CSortByChannelDlg::CSortByChannelDlg(CWnd* parent) : CDialog(IDD_SORT_BY_CHANNEL, parent), m_parent(parent)
{
}

void CSortByChannelDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SB_FIRST, m_first);
    DDX_Control(dx, IDC_SB_SECOND, m_second);
    DDX_Radio(dx, IDC_SB_ALL_LINES, m_scope);
    DDX_Radio(dx, IDC_SB_ASCENDING, m_order);
    DDX_Check(dx, IDC_SB_THEN_BY, m_thenBy);
    DDX_Radio(dx, IDC_SB_SECOND_ASCENDING, m_secondOrder);
}

BOOL CSortByChannelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_session) {
        // Text channels are offered as sort keys; only channels marked for deletion are left out.
        const auto channels = kvlineops::ChannelsInDisplayOrder(*m_session, [this](int c) {
            return !m_session->IsFileChannelMarkedToDelete(c);
        });
        kvlineops::FillCombo(m_first, channels);
        kvlineops::FillCombo(m_second, channels);
        // m_currentChannel is a channel index while the combo wants a list position, hence the
        // search. If the channel is not listed, the first entry is taken.
        for (int k = 0; k < static_cast<int>(channels.size()); ++k)
            if (channels[k].channel == m_currentChannel) m_first.SetCurSel(k);
        if (m_first.GetCurSel() < 0 && m_first.GetCount() > 0) m_first.SetCurSel(0);
    }
    // Reached with no session or with every channel marked for deletion. Ending with IDCANCEL
    // makes SortAllByChannel return 1.
    if (m_first.GetCount() == 0) {
        AfxMessageBox("There is no channel to sort by");
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Called by hand once, so the second key's controls match the check box before the first
    // click.
    OnThenByClicked();
    return TRUE;
}

void CSortByChannelDlg::OnThenByClicked()
{
    // Fetches the new state of the check box into m_thenBy, on which the lines below depend.
    UpdateData(TRUE);
    for (int id : {IDC_SB_SECOND, IDC_SB_SECOND_ASCENDING, IDC_SB_SECOND_DESCENDING})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_thenBy ? TRUE : FALSE);
    // Clearing the choice means that ticking the box again asks for a fresh second channel; OnOK
    // refuses to go on without one.
    if (!m_thenBy) m_second.SetCurSel(-1);
}

void CSortByChannelDlg::OnOK()
{
    if (!UpdateData(TRUE) || !m_session) return;
    if (m_thenBy && m_second.GetCurSel() < 0) {
        AfxMessageBox("Set Channel for the second order");
        return;
    }
    // The button indices become signs: 0, ascending, gives 1 and 1, descending, gives -1. Without
    // a second key, key2 is -1 and order2 is 1. A line argument of -1 stands for every line.
    const int key1 = kvlineops::SelectedChannel(m_first);
    const int order1 = m_order == 0 ? 1 : -1;
    const int key2 = m_thenBy ? kvlineops::SelectedChannel(m_second) : -1;
    const int order2 = m_thenBy && m_secondOrder == 1 ? -1 : 1;
    m_result = m_session->SortByChannel(GetSafeHwnd(), key1, order1, key2, order2, m_scope == 0 ? -1 : m_currentLine);
    // The dialog ends with IDOK whatever the sort returned; the caller has to look at m_result
    // too.
    EndDialog(IDOK);
}

namespace kvlineops {

// For rows 5, 2, 900 in a line of 100 records, 900 is dropped and row 5 is the target. Values 10
// and 20 there put 15 into row 5, and row 2 is marked deleted. A row given twice weighs twice in
// the mean.
int AverageRows(CFileSession& session, int line, int count, const long* rows)
{
    if (line < 0 || line >= session.GetRealProfileNumber()) return 0;
    const long n = session.GetProfileLocationNum(line, 0);
    std::vector<long> inLine;
    // A null rows pointer ends the loop at once, which leads to the return of 1 below with nothing
    // changed.
    for (int k = 0; k < count && rows; ++k)
        if (rows[k] >= 0 && rows[k] < n) inLine.push_back(rows[k]);
    if (inLine.empty()) return 1;
    // First in the order given by the caller, not the lowest row number.
    long target = inLine.front();
    for (int channel = 0; channel < session.GetChannelNumber(); ++channel) {
        if (session.GetColumnDataType(channel) == DT_TEXT) continue;
        // The channel is read before its target row is overwritten, so the target's own old value
        // enters the mean.
        const std::vector<double> values = ReadChannel(session, channel, line);
        double sum = 0.0;
        long used = 0;
        for (long r : inLine)
            if (r < static_cast<long>(values.size()) && presentValue(values[static_cast<std::size_t>(r)])) {
                sum += values[static_cast<std::size_t>(r)];
                ++used;
            }
        // With no present value there is nothing to divide by, and the target keeps what it had.
        if (used == 0) continue;
        // The text reads back as the computed double; the session converts it to the channel's type.
        char text[40];
        // The longest result has 24 characters (sign, 17 digits, point and a three-digit exponent
        // with its sign), so 40 are enough.
        std::snprintf(text, sizeof text, "%.17g", sum / static_cast<double>(used));
        std::string value = text;
        session.AlterData(line, &target, &value, 1, channel);
    }
    // Comparing row numbers also spares the target when it was listed more than once.
    for (long r : inLine)
        if (r != target) session.MarkLocation(line, r, 1);
    return 1;
}

}  // namespace kvlineops

int SortAllByChannel(CFileSession* session, int currentLine, int currentChannel, CWnd* parent)
{
    if (!session || kvlineops::RefuseReadOnly(session)) return 1;
    CSortByChannelDlg dlg(parent);
    dlg.m_session = session;
    dlg.m_currentLine = currentLine;
    dlg.m_currentChannel = currentChannel;
    const INT_PTR ended = dlg.DoModal();
    // m_result starts at 0, so the IDOK test is needed to keep a cancelled dialog from looking
    // like a finished sort.
    return ended == IDOK && dlg.m_result == 0 ? 0 : 1;
}

int AverageDataOfRows(CFileSession* session, int line, int count, long* rows)
{
    if (!session || kvlineops::RefuseReadOnly(session)) return 0;
    return kvlineops::AverageRows(*session, line, count, rows);
}
