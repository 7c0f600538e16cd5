/*
 * Runs a dialog that fills gaps in chosen numeric channels of a session and writes the filled
 * values back over the stored ones. Opening it fills the two lists, and the two checkbox handlers
 * then enable or disable the controls that depend on them. Interpolate turns the line choice into
 * groups of records, prepares one base series per group, and then passes each picked channel
 * through filledValues group by group before storing the result. Grid and plotter are told to
 * refresh once, after the last channel.
 */
#include "ChannelInterpolationDlg.h"

#include <memory>
#include <vector>

#include "LineInterp.h"
#include "SessionChannels.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"

namespace {

const KVDialogResource interpolationDialog(
    {IDD_CHANNEL_INTERPOLATION,
     "Channel Interpolation",
     220,
     186,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static, "Channels to interpolate:", 7, 7, 100, 8},
         {IDC_CI_CHANNELS, KVCtl::ListBox, "", 7, 18, 100, 140,
          LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Base Channel:", 115, 7, 98, 8},
         {IDC_CI_BASE, KVCtl::ComboBox, "", 115, 18, 98, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_CI_USE_N, KVCtl::CheckBox, "Use N as a Base Channel", 115, 36, 98, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_CI_ALL_LINES, KVCtl::CheckBox, "For All Lines", 115, 56, 98, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_CI_EACH_LINE, KVCtl::RadioButton, "Each line separately", 123, 70, 90, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_CI_THROUGH_FILE, KVCtl::RadioButton, "Through the file", 123, 83, 90, 10, BS_AUTORADIOBUTTON},
         {IDOK, KVCtl::PushButton, "Interpolate", 115, 144, 48, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 165, 144, 48, 14, WS_TABSTOP},
     }});

// One run of records: a line (line >= 0) or the whole file (-1), of count records.
struct Group {
    // The same value is passed as the line argument of the session's read and write calls, so -1
    // must keep meaning the whole file there.
    int line;
    long count;
};

// The values of a channel over a group in the channel's own type, gaps filled, as doubles to store.
std::vector<double> filledValues(CFileSession& s, int channel, const Group& g, std::vector<double>& base)
{
    long count = 0;
    // The read hands back its data in one of these typed arrays, and the pointers left null tell
    // the later calls which type is not in use.
    float* f = nullptr;
    double* d = nullptr;
    int* i = nullptr;
    std::int32_t* l = nullptr;
    char* text = nullptr;
    s.FillCorArrTotalChanData(channel, count, f, d, i, l, text, 0, g.line);
    // The arrays are owned from here on, so the early return below releases them as well.
    std::unique_ptr<float[]> fo(f);
    std::unique_ptr<double[]> dO(d);
    std::unique_ptr<int[]> io(i);
    std::unique_ptr<std::int32_t[]> lo(l);
    std::unique_ptr<char[]> to(text);
    if (text || count <= 0 || count != static_cast<long>(base.size())) return {};
    // The gaps are filled in the channel's own type before anything becomes a double, and the base
    // supplies the position of each record. Both series must have count entries, which the check
    // above ensures.
    FillGaps(base.data(), count, f ? &f : nullptr, d ? &d : nullptr, i ? &i : nullptr, l ? &l : nullptr);
    std::vector<double> out(static_cast<std::size_t>(count));
    double* o = out.data();
    ToDouble(&o, count, f, d, i, l);
    return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CChannelInterpolationDlg, CDialog)
ON_BN_CLICKED(IDC_CI_USE_N, &CChannelInterpolationDlg::OnUseNClicked)
ON_BN_CLICKED(IDC_CI_ALL_LINES, &CChannelInterpolationDlg::OnAllLinesClicked)
END_MESSAGE_MAP()

CChannelInterpolationDlg::CChannelInterpolationDlg(CWnd* parent) : CDialog(IDD_CHANNEL_INTERPOLATION, parent)
{
}

void CChannelInterpolationDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CI_CHANNELS, m_channels);
    DDX_Control(dx, IDC_CI_BASE, m_base);
    DDX_Check(dx, IDC_CI_ALL_LINES, m_allLines);
    DDX_Check(dx, IDC_CI_USE_N, m_useN);
    // The exchange names the first button of the radio group, the one with WS_GROUP, and yields
    // the position within it: 0 for IDC_CI_EACH_LINE, 1 for IDC_CI_THROUGH_FILE.
    DDX_Radio(dx, IDC_CI_EACH_LINE, m_lineMode);
}

BOOL CChannelInterpolationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_channels.SetHorizontalExtent(200);
    fillLists();
    // The handlers are called by hand to bring the enabled states in line with the initial
    // checkbox values, since no click has happened yet.
    OnAllLinesClicked();
    OnUseNClicked();
    return TRUE;
}

void CChannelInterpolationDlg::fillLists()
{
    m_channels.ResetContent();
    m_base.ResetContent();
    if (!m_session) return;
    // Text channels are left out of both lists, as there is nothing to interpolate in them.
    const auto channels = kvlineops::ChannelsInDisplayOrder(*m_session, [this](int c) {
        return m_session->GetColumnDataType(c) != DT_TEXT;
    });
    kvlineops::FillList(m_channels, channels);
    kvlineops::FillCombo(m_base, channels);
    int current = -1;
    for (int k = 0; k < static_cast<int>(channels.size()); ++k) {
        // The loop does not stop at a match, so with several names containing FID the last one in
        // display order becomes the base. Position k serves as the row in both lists, which
        // therefore have to keep the order of channels.
        if (kvlineops::NameHas(channels[k].name, "FID")) m_base.SetCurSel(k);
        if (channels[k].channel == m_currentChannel) {
            m_channels.SetSel(k, TRUE);
            current = k;
        }
    }
    // Scrolling waits until the selection is done, so that the current channel is at the top of
    // the visible part when the dialog appears.
    if (current >= 0) m_channels.SetTopIndex(current);
}

void CChannelInterpolationDlg::OnUseNClicked()
{
    UpdateData(TRUE);
    // With the record number as base the combo has no influence, and interpolate accepts an empty
    // selection in it.
    m_base.EnableWindow(!m_useN);
}

void CChannelInterpolationDlg::OnAllLinesClicked()
{
    UpdateData(TRUE);
    for (int id : {IDC_CI_EACH_LINE, IDC_CI_THROUGH_FILE})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_allLines ? TRUE : FALSE);
}

// The base class handler is not called, because it would end the dialog; this way further runs can
// follow.
void CChannelInterpolationDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    interpolate();
}

void CChannelInterpolationDlg::interpolate()
{
    if (!m_session) return;
    const int base = kvlineops::SelectedChannel(m_base);
    if (base < 0 && !m_useN) {
        AfxMessageBox("Set the Base Channel first");
        return;
    }
    const std::vector<int> picked = m_channels.GetSelItems();
    if (picked.empty()) {
        AfxMessageBox("Select Data Channel(s) to interpolate");
        return;
    }
    if (kvlineops::RefuseReadOnly(m_session)) return;

    // The three cases give one group for the current line, one group of -1 for the whole file, or
    // one group per line. Gaps are filled within a group only, so with separate lines no value of
    // a neighbouring line has an influence.
    std::vector<Group> groups;
    if (!m_allLines)
        groups.push_back({m_currentLine, m_session->GetProfileLocationNum(m_currentLine, 0)});
    else if (m_lineMode == 1)
        groups.push_back({-1, m_session->GetTotalLocationNum(0)});
    else
        for (int line = 0; line < m_session->GetRealProfileNumber(); ++line)
            groups.push_back({line, m_session->GetProfileLocationNum(line, 0)});

    // The base series are collected before the first write. If the base channel is itself among
    // the picked ones, the channels after it still use its values from before the run.
    std::vector<std::vector<double>> bases;
    for (const Group& g : groups) {
        std::vector<double> b;
        if (m_useN) {
            b.resize(static_cast<std::size_t>(std::max(g.count, 0L)));
            // Record numbers start at 1 in each group: a line of four records gets 1, 2, 3, 4,
            // while the whole file is numbered in one sequence across its lines.
            for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<double>(k + 1);
        } else {
            b = kvlineops::ReadChannel(*m_session, base, g.line);
        }
        bases.push_back(std::move(b));
    }

    int last = -1;
    for (int item : picked) {
        const int channel = static_cast<int>(m_channels.GetItemData(item));
        for (std::size_t k = 0; k < groups.size(); ++k) {
            // A line without records has nothing to read or write. Skipping keeps k in step
            // between groups and bases.
            if (groups[k].count <= 0) continue;
            const std::vector<double> values = filledValues(*m_session, channel, groups[k], bases[k]);
            if (values.empty()) continue;
            // The filled values go back as stored numbers: present values keep every digit.
            m_session->WriteProfChanDataToFile(values.data(), static_cast<long>(values.size()), channel, groups[k].line,
                                               0);
        }
        // The plotter message below carries the last channel picked, whereas the grid message
        // names none.
        last = channel;
    }
    ++m_runs;
    m_session->changed = TRUE;
    m_session->RefreshSSViews();
    m_session->SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 1, 3);
    m_session->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, last);
}

int ChannelInterpolation(CFileSession* session, int currentLine, int currentChannel, CWnd* parent)
{
    // The read-only check comes before the dialog is shown, and interpolate repeats it on each
    // run.
    if (!session || kvlineops::RefuseReadOnly(session)) return 0;
    CChannelInterpolationDlg dlg(parent);
    // The session and the current position must be set before DoModal, as OnInitDialog fills the
    // lists and preselects a row from them.
    dlg.m_session = session;
    dlg.m_currentLine = currentLine;
    dlg.m_currentChannel = currentChannel;
    dlg.DoModal();
    return 0;
}
