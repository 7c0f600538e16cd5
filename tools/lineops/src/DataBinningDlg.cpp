/*
 * Lets the user choose the fiducial, the channels and the window settings for data binning,
 * previews the first period in a plot, and starts the run. The edit handlers parse their field as
 * it is typed and update the plot, the period and the points per window from the shared members.
 * Bin reads the dialog again, hands the settings to RunDataBinning and remembers the path of the
 * result. Save Result then moves that file to a name the user picks, so it needs a finished run
 * first.
 */
#include "DataBinningDlg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "SessionChannels.h"
#include "StackDataView.h"
#include "ToolFiles.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

const KVDialogResource binningDialog(
    {IDD_DATA_BINNING,
     "Data Binning",
     420,
     226,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static, "Fiducial Channel:", 7, 7, 110, 8},
         {IDC_DB_FIDUCIAL, KVCtl::ComboBox, "", 7, 17, 110, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Display Channel:", 7, 34, 110, 8},
         {IDC_DB_DISPLAY, KVCtl::ComboBox, "", 7, 44, 110, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Channels to bin:", 7, 61, 110, 8},
         {IDC_DB_CHANNELS, KVCtl::ListBox, "", 7, 71, 110, 128,
          LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Start point:", 122, 9, 81, 8},
         {IDC_DB_START, KVCtl::Edit, "", 205, 7, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Base Frequency (Hz):", 122, 27, 81, 8},
         {IDC_DB_FREQUENCY, KVCtl::Edit, "", 205, 25, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Base Time Period (sec):", 122, 45, 81, 8},
         {IDC_DB_PERIOD, KVCtl::Edit, "", 205, 43, 40, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
         {-1, KVCtl::Static, "Binned Time Windows:", 122, 63, 81, 8},
         {IDC_DB_WINDOWS, KVCtl::Edit, "", 205, 61, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Points per Window:", 122, 81, 81, 8},
         {IDC_DB_POINTS, KVCtl::Edit, "", 205, 79, 40, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
         {IDC_DB_LINES_APART, KVCtl::CheckBox, "Process All Lines Separately", 125, 99, 120, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_DB_BIN, KVCtl::PushButton, "Bin", 125, 185, 38, 14, WS_TABSTOP},
         {IDC_DB_SAVE, KVCtl::PushButton, "Save Result", 166, 185, 50, 14, WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 219, 185, 26, 14, WS_TABSTOP},
         {IDC_DB_PLOT, KVCtl::Static, "", 253, 7, 160, 192, SS_ETCHEDFRAME},
     }});

// The number a field holds, quietly: false while the text is not (yet) a whole number.
template <class T>
bool fieldValue(const CWnd& dialog, int id, T& value)
{
    const std::string text = dialog.GetDlgItemText(id);
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed first: " +60
    // " gives 60.
    if (first < last && *first == '+') ++first;
    T v{};
    const auto [end, error] = std::from_chars(first, last, v);
    // The whole text has to be used up. "60x" stops at the x and is refused, as is an empty field.
    if (error != std::errc() || end != last || first == last) return false;
    value = v;
    return true;
}

// The period as the read-only field shows it.
std::string periodText(float period)
{
    char text[32];
    // %g shows up to six significant digits, so 45 Hz appears as 0.0222222, while m_period keeps
    // its full precision.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(period));
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDataBinningDlg, CDialog)
ON_CBN_SELCHANGE(IDC_DB_DISPLAY, &CDataBinningDlg::OnDisplayChanged)
ON_CBN_SELCHANGE(IDC_DB_FIDUCIAL, &CDataBinningDlg::OnFiducialChanged)
ON_EN_CHANGE(IDC_DB_FREQUENCY, &CDataBinningDlg::OnFrequencyChanged)
ON_EN_CHANGE(IDC_DB_WINDOWS, &CDataBinningDlg::OnWindowsChanged)
ON_EN_CHANGE(IDC_DB_START, &CDataBinningDlg::OnStartChanged)
ON_BN_CLICKED(IDC_DB_BIN, &CDataBinningDlg::OnBin)
ON_BN_CLICKED(IDC_DB_SAVE, &CDataBinningDlg::OnSaveResult)
END_MESSAGE_MAP()

CDataBinningDlg::CDataBinningDlg(CWnd* parent) : CDialog(IDD_DATA_BINNING, parent)
{
}

CDataBinningDlg::~CDataBinningDlg() = default;

void CDataBinningDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DB_DISPLAY, m_display);
    DDX_Control(dx, IDC_DB_FIDUCIAL, m_fiducial);
    DDX_Control(dx, IDC_DB_CHANNELS, m_channels);
    DDX_Text(dx, IDC_DB_START, m_start);
    DDX_Text(dx, IDC_DB_FREQUENCY, m_frequency);
    DDX_Text(dx, IDC_DB_WINDOWS, m_windows);
    DDX_Check(dx, IDC_DB_LINES_APART, m_linesApart);
}

BOOL CDataBinningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_channels.SetHorizontalExtent(200);
    // The plot takes the place of its frame.
    CRect place(0, 0, 100, 100);
    if (CWnd* frame = GetDlgItem(IDC_DB_PLOT)) {
        // The frame's rectangle comes in screen coordinates, but a child window is placed in the
        // client coordinates of its parent.
        frame->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    m_view = new CStackDataView(this);
    m_view->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, 1018);
    m_view->AddPane("");
    m_view->AddPane("");
    m_view->SetCurveColour(0, 0x0000FF);
    m_view->SetCurveColour(1, 0xFF0000);
    m_view->OnInitialUpdate();
    // The period field is read-only and not part of DoDataExchange, so its first text is set here.
    SetDlgItemText(IDC_DB_PERIOD, periodText(m_period));
    if (!m_session) return TRUE;
    // Kept for OnSaveResult, which derives the suggested name from it.
    m_fileName = m_session->GetFileName();
    // With a single line, separate runs and one run through the file cover the same records, so
    // the choice is disabled.
    if (m_session->GetRealProfileNumber() == 1)
        if (CWnd* box = GetDlgItem(IDC_DB_LINES_APART)) box->EnableWindow(FALSE);
    kvlineops::FillFiducialLists(*m_session, m_fiducial, &m_display, m_channels);
    // Selecting a combo entry from code sends no change notification, so the handler is called
    // directly to load the curve and mark the first period.
    if (m_fiducial.GetCurSel() >= 0) OnFiducialChanged();
    averagePoints();
    showWindows();
    return TRUE;
}

void CDataBinningDlg::OnDisplayChanged()
{
    const int chan = kvlineops::SelectedChannel(m_display);
    if (chan < 0 || !m_session || !m_view) return;
    CWaitCursor wait;
    // The line argument of -1 reads the channel through the whole file. The fiducial curve is
    // loaded the same way, so the points of both curves correspond record by record.
    const std::vector<double> y = kvlineops::ReadChannel(*m_session, chan, -1);
    m_view->SetData(1, 0, y.data(), static_cast<int>(y.size()));
    m_view->Invalidate();
}

void CDataBinningDlg::OnFiducialChanged()
{
    const int chan = kvlineops::SelectedChannel(m_fiducial);
    if (chan < 0 || !m_session || !m_view) return;
    const std::vector<double> x = kvlineops::ReadChannel(*m_session, chan, -1);
    m_view->SetData(0, 0, x.data(), static_cast<int>(x.size()));
    // The mark is taken from the fiducial values in the plot, so it has to follow SetData.
    markFirstPeriod();
    m_view->Invalidate();
}

void CDataBinningDlg::OnFrequencyChanged()
{
    // The fields are set once before the plot exists.
    if (!m_view || !fieldValue(*this, IDC_DB_FREQUENCY, m_frequency)) return;
    m_period = static_cast<float>(1.0 / m_frequency);
    SetDlgItemText(IDC_DB_PERIOD, periodText(m_period));
    markFirstPeriod();
    m_view->Invalidate();
}

void CDataBinningDlg::OnWindowsChanged()
{
    // The handler stops here until the view exists and the text is a complete number. The stored
    // count may still be zero or negative, which averagePoints guards against before it divides.
    if (!m_view || !fieldValue(*this, IDC_DB_WINDOWS, m_windows)) return;
    showWindows();
    averagePoints();
}

void CDataBinningDlg::OnStartChanged()
{
    if (!m_view || !fieldValue(*this, IDC_DB_START, m_start)) return;
    markFirstPeriod();
    m_view->Invalidate();
}

void CDataBinningDlg::showWindows()
{
    // More windows than the plot has pixel columns look the same as one line per column: the drawing stops there.
    const CRect plot = m_view->GetPane(0)->GetPlotRect();
    // On a plot 300 pixels wide, 1000 windows are drawn as 300 divisions. Only the drawing is
    // limited; m_windows goes to the binning unchanged.
    m_view->SetDivisions(0, std::min(m_windows, std::max(1, static_cast<int>(plot.Width()))));
}

void CDataBinningDlg::markFirstPeriod()
{
    if (!m_view || m_view->GetPaneCount() == 0) return;
    CStackPlotPane* pane = m_view->GetPane(0);
    // A start below 1 is raised to 1 for the preview only. m_start keeps the typed number, and the
    // run refuses it with its own message.
    const int start = m_start < 1 ? 1 : m_start;
    // The start point counts from 1 and the plot's points from 0, so start 101 reads the value at
    // index 100.
    const double x = pane->GetX(start - 1);
    pane->SetXRange(x, x + m_period);
    // The count is renewed after the range has been set, since averagePoints works from the pane's
    // marked range.
    averagePoints();
}

void CDataBinningDlg::averagePoints()
{
    if (!m_view || m_view->GetPaneCount() == 0) return;
    const CStackPlotPane* pane = m_view->GetPane(0);
    double low = 0, high = 0;
    pane->GetMarkedRange(low, high);
    long inside = 0;
    const double* x = pane->GetXValues();
    // Both ends of the range are included, so a point lying exactly on either boundary is counted.
    for (int i = 0; x && i < pane->GetCount(); ++i) inside += x[i] >= low && x[i] <= high;
    if (m_windows < 1) return;  // no windows to share the points
    // Rounds to the nearest whole number, halves upwards: 10 points in 4 windows are 2.5 on
    // average and shown as 3.
    m_points = static_cast<int>(std::floor(static_cast<double>(inside) / m_windows + 0.5));
    SetDlgItemText(IDC_DB_POINTS, std::to_string(m_points));
}

void CDataBinningDlg::OnBin()
{
    bin();
}

// Returns true only after a finished run. The dialog stays open in either case, so the settings
// can be changed and the run repeated.
bool CDataBinningDlg::bin()
{
    if (!m_session) return false;
    kvlineops::DataBinningSettings settings;
    // The item data of a row holds the channel's file index, which is what the settings expect;
    // the row number itself would follow the list's order.
    for (int item : m_channels.GetSelItems())
        settings.channels.push_back(static_cast<int>(m_channels.GetItemData(item)));
    // Asked before the fields are read, so that an empty choice is named first.
    if (settings.channels.empty()) {
        AfxMessageBox("Select Channel(s) to bin");
        return false;
    }
    if (!UpdateData(TRUE)) return false;
    // The frequency has just been read again from its field, so the period is renewed to match
    // what the run will use.
    m_period = kvlineops::BinningPeriod(m_frequency);
    settings.fiducial = kvlineops::SelectedChannel(m_fiducial);
    settings.start = m_start;
    settings.frequency = m_frequency;
    settings.windows = m_windows;
    settings.linesApart = m_linesApart != 0;
    KVToolProgress progress;
    progress.window = GetSafeHwnd();
    CWaitCursor wait;
    const kvlineops::DataBinningResult result = kvlineops::RunDataBinning(*m_session, settings, progress);
    // Each run writes to the same "~" name. A finished run replaces the remembered path, and a run
    // that removed the file clears it. After a refusal or a failure before the result was begun,
    // an earlier result is still there and can still be saved.
    if (result.status == KVToolStatus::Done)
        m_resultPath = result.path;
    else if (result.removed)
        m_resultPath.clear();
    if (result.status != KVToolStatus::Done) return false;
    AfxMessageBox("Done!");
    return true;
}

void CDataBinningDlg::OnSaveResult()
{
    CFileDialog dlg(FALSE, nullptr, kvlineops::WithNewTail(m_fileName, "_bin.kvt", true).c_str(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|", this);
    if (dlg.DoModal() != IDOK) return;
    const std::string path = dlg.GetPathName();
    // The open survey file is refused as a target, as moving the result there would replace the
    // data the session works on.
    if (kvlineops::RefuseSessionFileAsTarget(path, m_session)) return;
    // An empty path means that there is no result to save; the test comes first, so no move is
    // tried then.
    if (m_resultPath.empty() || !kvlineops::MoveResultFile(m_resultPath, path)) {
        AfxMessageBox("File could not be saved");
        return;
    }
    // The file now lies under its new name, so a second save has to start from there.
    m_resultPath = path;
}

int BinData(CFileSession* session, int currentLine, int currentChannel, CWnd* parent)
{
    if (!session) return 0;
    CDataBinningDlg dlg(parent);
    // OnInitDialog fills the lists and the plot from the session, so it has to be set before
    // DoModal.
    dlg.m_session = session;
    dlg.m_currentLine = currentLine;
    dlg.m_currentChannel = currentChannel;
    // Leaving with Exit gives 0. Binning and saving do not end the dialog, so the return value
    // does not tell whether a result was made.
    return dlg.DoModal() == IDCANCEL ? 0 : 1;
}
