#include "DataBinningDlg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "MergeRead.h"
#include "SessionChannels.h"
#include "StackDataView.h"
#include "ToolFiles.h"
#include "ValueConvert.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

const KVDialogResource binningDialog({IDD_DATA_BINNING, "Data Binning", 420, 226, "MS Sans Serif", 8,
                                      DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
    {
        {-1, KVCtl::Static, "Fiducial Channel:", 7, 7, 110, 8},
        {IDC_DB_FIDUCIAL, KVCtl::ComboBox, "", 7, 17, 110, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {-1, KVCtl::Static, "Display Channel:", 7, 34, 110, 8},
        {IDC_DB_DISPLAY, KVCtl::ComboBox, "", 7, 44, 110, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {-1, KVCtl::Static, "Channels to bin:", 7, 61, 110, 8},
        {IDC_DB_CHANNELS, KVCtl::ListBox, "", 7, 71, 110, 128,
         LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Start point:", 125, 9, 78, 8},
        {IDC_DB_START, KVCtl::Edit, "", 205, 7, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Base Frequency (Hz):", 125, 27, 78, 8},
        {IDC_DB_FREQUENCY, KVCtl::Edit, "", 205, 25, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Base Time Period (sec):", 125, 45, 78, 8},
        {IDC_DB_PERIOD, KVCtl::Edit, "", 205, 43, 40, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
        {-1, KVCtl::Static, "Binned Time Windows:", 125, 63, 78, 8},
        {IDC_DB_WINDOWS, KVCtl::Edit, "", 205, 61, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Points per Window:", 125, 81, 78, 8},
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
    if (first < last && *first == '+') ++first;
    T v{};
    const auto [end, error] = std::from_chars(first, last, v);
    if (error != std::errc() || end != last || first == last) return false;
    value = v;
    return true;
}

// The period as the read-only field shows it.
std::string periodText(float period)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(period));
    return text;
}

// Results with more values than this, or with more channels than kMaxChannels, are refused.
constexpr double kMaxValues = 1e8;
constexpr double kMaxChannels = 100000;

}  // namespace

namespace kvlineops {

BinWalk BinRun(const double* t, long n, const double* values, long first, double period, int windows,
               std::vector<double>* starts, std::vector<double>* means)
{
    BinWalk walk;
    if (!t || n <= 0 || first < 0 || windows < 1 || !(period > 0) || !std::isfinite(period)) return walk;
    const bool averaged = values && means;
    std::vector<double> sum(averaged ? static_cast<std::size_t>(windows) : 0);
    std::vector<long> count(sum.size());
    long i = first;
    // Each period takes at least its first sample, so the walk ends whatever order the fiducial values have.
    while (i < n && t[i] + period < t[n - 1]) {
        const double t0 = t[i], t1 = t0 + period, dt = (t1 - t0) / windows;
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(count.begin(), count.end(), 0L);
        // The window of a sample: the first (from the current one on) whose upper boundary lies above it. The
        // division finds it but for rounding, which the comparisons then settle.
        auto below = [&](int k) { return t[i] < t0 + (k + 1) * dt; };
        int w = dt > 0 ? 0 : windows;
        do {
            if (w < windows && !below(w)) {
                const double guess = std::floor((t[i] - t0) / dt);
                int k = guess >= windows ? windows : std::max(w + 1, static_cast<int>(std::max(guess, 0.0)));
                while (k > w + 1 && below(k - 1)) --k;
                while (k < windows && !below(k)) ++k;
                w = k;
            }
            if (w < windows) {
                ++walk.taken;
                if (averaged && !IsMissing(values[i])) {
                    sum[w] += values[i];
                    ++count[w];
                }
            }
            ++i;
        } while (i < n && t[i] <= t1);
        if (starts) starts->push_back(t0);
        if (averaged)
            for (int k = 0; k < windows; ++k) means->push_back(count[k] > 0 ? sum[k] / count[k] : kMissing);
        walk.width = dt;
        ++walk.periods;
    }
    return walk;
}

}  // namespace kvlineops

struct CDataBinningDlg::Run {
    std::unique_ptr<double[]> values;
    long count = 0;
};

namespace {

CDataBinningDlg::Run readRun(CFileSession& s, int chan, int line)
{
    CDataBinningDlg::Run run;
    double* raw = nullptr;
    s.FillDblArrTotalChanData(chan, run.count, raw, 0, line);
    run.values.reset(raw);
    if (!raw) run.count = 0;
    return run;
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

CDataBinningDlg::CDataBinningDlg(CWnd* parent) : CDialog(IDD_DATA_BINNING, parent) {}

CDataBinningDlg::~CDataBinningDlg() { m_result.CloseCurFile(); }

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
    SetDlgItemText(IDC_DB_PERIOD, periodText(m_period));
    if (!m_session) return TRUE;
    m_fileName = m_session->GetFileName();
    if (m_session->GetRealProfileNumber() == 1)
        if (CWnd* box = GetDlgItem(IDC_DB_LINES_APART)) box->EnableWindow(FALSE);
    kvlineops::FillFiducialLists(*m_session, m_fiducial, &m_display, m_channels);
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
    const std::vector<double> y = kvlineops::ReadDoubles(*m_session, chan, -1);
    m_view->SetData(1, 0, y.data(), static_cast<int>(y.size()));
    m_view->Invalidate();
}

void CDataBinningDlg::OnFiducialChanged()
{
    const int chan = kvlineops::SelectedChannel(m_fiducial);
    if (chan < 0 || !m_session || !m_view) return;
    const std::vector<double> x = kvlineops::ReadDoubles(*m_session, chan, -1);
    m_view->SetData(0, 0, x.data(), static_cast<int>(x.size()));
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
    m_view->SetDivisions(0, std::min(m_windows, std::max(1, static_cast<int>(plot.Width()))));
}

void CDataBinningDlg::markFirstPeriod()
{
    if (!m_view || m_view->GetPaneCount() == 0) return;
    CStackPlotPane* pane = m_view->GetPane(0);
    const int start = m_start < 1 ? 1 : m_start;
    const double x = pane->GetX(start - 1);
    pane->SetXRange(x, x + m_period);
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
    for (int i = 0; x && i < pane->GetCount(); ++i) inside += x[i] >= low && x[i] <= high;
    if (m_windows < 1) return;  // no windows to share the points
    m_points = static_cast<int>(std::floor(static_cast<double>(inside) / m_windows + 0.5));
    SetDlgItemText(IDC_DB_POINTS, std::to_string(m_points));
}

void CDataBinningDlg::OnBin()
{
    bin();
}

bool CDataBinningDlg::bin()
{
    if (!m_session) return false;
    std::vector<int> chosen;
    for (int item : m_channels.GetSelItems()) chosen.push_back(static_cast<int>(m_channels.GetItemData(item)));
    if (chosen.empty()) {
        AfxMessageBox("Select Channel(s) to bin");
        return false;
    }
    if (!UpdateData(TRUE)) return false;
    const int fiducial = kvlineops::SelectedChannel(m_fiducial);
    if (fiducial < 0) {
        AfxMessageBox("Set Fiducial channel");
        return false;
    }
    m_period = static_cast<float>(1.0 / m_frequency);
    if (!(m_frequency > 0) || !std::isfinite(m_period) || !(m_period > 0)) {
        AfxMessageBox("Set Base Frequency");
        return false;
    }
    if (m_windows < 1) {
        AfxMessageBox("Set the Number of Binned Time Windows (1 or more)");
        return false;
    }
    if (m_start < 1) {
        AfxMessageBox("Set the Start point (1 or more)");
        return false;
    }
    if (!BinChannels(fiducial, chosen)) return false;
    AfxMessageBox("Done!");
    return true;
}

bool CDataBinningDlg::BinChannels(int fiducial, const std::vector<int>& chosen)
{
    if (!m_session || chosen.empty() || m_windows < 1 || m_start < 1 || !(m_period > 0)) return false;
    CWaitCursor wait;
    // The groups: every line of the session in file order, or all lines as one.
    std::vector<int> lines;
    if (m_linesApart)
        for (int l = 0; l < m_session->GetRealProfileNumber(); ++l) lines.push_back(l);
    else
        lines.push_back(-1);
    // The periods come from the fiducial alone: counted first, so that nothing is written for a bad choice.
    const double channels = static_cast<double>(m_windows) * static_cast<double>(chosen.size());
    if (channels > kMaxChannels) {
        AfxMessageBox("The result would be too large: lower the Number of Binned Time Windows");
        return false;
    }
    std::vector<Run> times;
    std::vector<double> starts;
    std::vector<long> counts;
    long total = 0, taken = 0;
    double width = 0;
    for (int line : lines) {
        times.push_back(readRun(*m_session, fiducial, line));
        const kvlineops::BinWalk walk = kvlineops::BinRun(times.back().values.get(), times.back().count, nullptr,
                                                          m_start - 1, m_period, m_windows, &starts);
        counts.push_back(walk.periods);
        total += walk.periods;
        taken += walk.taken;
        if (walk.periods > 0) width = walk.width;
    }
    if (total == 0) {
        AfxMessageBox("No whole period was found: check the Start point and the Base Frequency");
        return false;
    }
    // Each period's first sample falls into its first window unless the period is lost in the fiducial's
    // precision.
    if (taken < total) {
        AfxMessageBox("The Base Time Period is too short for the fiducial values: check the Base Frequency");
        return false;
    }
    if (channels * static_cast<double>(total) > kMaxValues) {
        AfxMessageBox("The result would be too large: lower the Number of Binned Time Windows");
        return false;
    }
    std::string scratch;
    if (!kvlineops::MakeScratchFile(scratch)) {
        AfxMessageBox("File could not be created");
        return false;
    }
    m_periodCounts = counts;
    m_windowWidth = width;
    const bool written = writeResult(fiducial, chosen, lines, times, starts, scratch);
    std::remove(scratch.c_str());
    return written;
}

bool CDataBinningDlg::writeResult(int fiducial, const std::vector<int>& chosen, const std::vector<int>& lines,
                                  const std::vector<Run>& times, const std::vector<double>& starts,
                                  const std::string& scratch)
{
    const long total = static_cast<long>(starts.size());
    const std::size_t perChannel = static_cast<std::size_t>(total) * static_cast<std::size_t>(m_windows);
    CFile temp;
    try {
        if (!temp.Open(scratch, CFile::modeReadWrite | CFile::typeBinary))
            throw CFileException(CFileException::fileNotFound, 0, scratch);
        // The period starts of every group, then each channel's window means, period after period.
        temp.Write(starts.data(), starts.size() * sizeof(double));
        for (int chan : chosen) {
            std::vector<double> means;
            means.reserve(perChannel);
            for (std::size_t g = 0; g < lines.size(); ++g) {
                const Run v = readRun(*m_session, chan, lines[g]);
                kvlineops::BinRun(times[g].values.get(), times[g].count,
                                  v.count == times[g].count ? v.values.get() : nullptr, m_start - 1, m_period,
                                  m_windows, nullptr, &means);
            }
            temp.Write(means.data(), means.size() * sizeof(double));
        }
    } catch (const CFileException&) {
        temp.Abort();
        AfxMessageBox("File could not be created");
        return false;
    }

    m_result.CloseCurFile();
    m_resultPath = m_fileName + "~";
    auto fail = [&] {
        m_result.CloseCurFile();
        std::remove(m_resultPath.c_str());
        m_resultPath.clear();
        temp.Abort();
        AfxMessageBox("File could not be created");
        return false;
    };
    if (!m_result.SetFileName(m_resultPath, SVY_CREATE, GetSafeHwnd())) return fail();
    bool ok = true;
    if (lines.size() == 1 && lines[0] == -1) {
        ok = m_result.AddProfileToStructure("LINE1", total) != 0;
    } else {
        for (std::size_t g = 0; ok && g < lines.size(); ++g)
            ok = m_result.AddProfileToStructure(m_session->GetProfileName(lines[g]), m_periodCounts[g]) != 0;
    }
    const DataType fidType = m_session->GetColumnDataType(fiducial);
    ok = ok && m_result.AddChannelToStructure(m_session->GetChannelName(fiducial), m_session->GetChannelUnits(fiducial),
                                              fidType, m_session->GetChannelRecordType(fiducial),
                                              m_session->GetChannelArraySize(fiducial), 0,
                                              m_session->GetChannelDisplayFormat(fiducial),
                                              m_session->GetChannelNumDecPlaces(fiducial),
                                              m_session->GetChannelTemplateFormat(fiducial));
    ok = ok && m_result.AddChannelToStructure("Window_Width", "sec", DT_DOUBLE, RT_NUMERIC, 1, 0, DF_NOT_GIVEN, -1, -1);
    for (std::size_t c = 0; ok && c < chosen.size(); ++c) {
        const int chan = chosen[c];
        for (int w = 1; ok && w <= m_windows; ++w) {
            char name[32];
            std::snprintf(name, sizeof name, "_W%d", w);
            ok = m_result.AddChannelToStructure(m_session->GetChannelName(chan) + name,
                                                m_session->GetChannelUnits(chan), m_session->GetColumnDataType(chan),
                                                m_session->GetChannelRecordType(chan),
                                                m_session->GetChannelArraySize(chan), 0, DF_NOT_GIVEN, -1, -1) != 0;
        }
    }
    ok = ok && m_result.SaveProfileStructure() && m_result.SaveChannelStructure() && m_result.StartWriteData();
    if (!ok) return fail();

    try {
        std::vector<double> block(static_cast<std::size_t>(total), kvlineops::kMissing);
        temp.SeekToBegin();
        temp.Read(block.data(), block.size() * sizeof(double));
        ok = kvlineops::AppendConverted(m_result, fidType, block.data(), block.size());
        std::fill(block.begin(), block.end(), m_windowWidth);
        ok = ok && kvlineops::AppendConverted(m_result, DT_DOUBLE, block.data(), block.size());
        std::vector<double> means(perChannel);
        for (std::size_t c = 0; ok && c < chosen.size(); ++c) {
            // A value that cannot be read back stays missing.
            std::fill(means.begin(), means.end(), kvlineops::kMissing);
            temp.Seek(static_cast<std::int64_t>((static_cast<std::size_t>(total) + c * perChannel) * sizeof(double)),
                      CFile::begin);
            temp.Read(means.data(), means.size() * sizeof(double));
            const int type = m_session->GetColumnDataType(chosen[c]);
            for (int w = 0; ok && w < m_windows; ++w) {
                for (long p = 0; p < total; ++p) block[p] = means[static_cast<std::size_t>(p) * m_windows + w];
                ok = kvlineops::AppendConverted(m_result, type, block.data(), block.size());
            }
        }
    } catch (const CFileException&) {
        ok = false;
    }
    if (!ok || !m_result.EndWriteData() || !m_result.CloseCurFile()) return fail();
    temp.Abort();
    return true;
}

void CDataBinningDlg::OnSaveResult()
{
    CFileDialog dlg(FALSE, nullptr, kvlineops::WithNewTail(m_fileName, "_bin.kvt", true).c_str(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|", this);
    if (dlg.DoModal() != IDOK) return;
    const std::string path = dlg.GetPathName();
    if (kvlineops::RefuseSessionFileAsTarget(path, m_session)) return;
    m_result.CloseCurFile();
    if (m_resultPath.empty() || !kvlineops::MoveResultFile(m_resultPath, path)) {
        AfxMessageBox("File could not be saved");
        return;
    }
    m_resultPath = path;
}

int BinData(CFileSession* session, int currentLine, int currentChannel, CWnd* parent)
{
    if (!session) return 0;
    CDataBinningDlg dlg(parent);
    dlg.m_session = session;
    dlg.m_currentLine = currentLine;
    dlg.m_currentChannel = currentChannel;
    return dlg.DoModal() == IDCANCEL ? 0 : 1;
}
