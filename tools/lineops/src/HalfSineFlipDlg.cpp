#include "HalfSineFlipDlg.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "MergeRead.h"
#include "SessionChannels.h"
#include "ToolFiles.h"
#include "ValueConvert.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

const KVDialogResource flipDialog({IDD_HALF_SINE_FLIP, "Convert bipolar waveform to unipolar", 226, 178,
                                   "MS Sans Serif", 8, DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
    {
        {-1, KVCtl::Static, "Select Channel(s) to convert", 7, 7, 100, 8},
        {IDC_HS_CHANNELS, KVCtl::ListBox, "", 7, 18, 100, 153,
         LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Fiducial Channel:", 115, 7, 104, 8},
        {IDC_HS_FIDUCIAL, KVCtl::ComboBox, "", 115, 18, 104, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {-1, KVCtl::Static, "Start Point:", 115, 40, 60, 8},
        {IDC_HS_START, KVCtl::Edit, "", 175, 38, 44, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Base Frequency (Hz):", 115, 58, 60, 8},
        {IDC_HS_FREQUENCY, KVCtl::Edit, "", 175, 56, 44, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_HS_LINES_APART, KVCtl::CheckBox, "Process All Lines Separately", 115, 78, 104, 10,
         BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDOK, KVCtl::PushButton, "OK", 115, 157, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Cancel", 169, 157, 50, 14, WS_TABSTOP},
    }});

// A channel of one line (-1: all lines) without what is marked deleted: as a copy holds it.
std::vector<double> readRun(CKVFileUtil& file, int chan, int line)
{
    return kvlineops::readNumbers(&file, chan, line, 1);
}

}  // namespace

namespace kvlineops {

HalfPeriodFault FindHalfPeriods(const std::vector<double>& t, long s, double period, HalfPeriods& out)
{
    out = HalfPeriods();
    const long n = static_cast<long>(t.size());
    if (s < 0 || s >= n) return HalfPeriodFault::StartOutside;
    if (IsMissing(t[s]) || IsMissing(t[n - 1])) return HalfPeriodFault::NoFiducial;
    const double whole = std::trunc((t[n - 1] - t[s]) / period);
    if (!(whole >= 1.0)) return HalfPeriodFault::NoWholePeriod;
    // More periods than samples leave less than one sample to a half period.
    if (whole > static_cast<double>(n)) return HalfPeriodFault::NoHalfSample;
    const long k = static_cast<long>(whole);
    const double end = t[s] + static_cast<double>(k) * period;
    long e = n - 1;
    while (e >= 0 && !(t[e] < end)) --e;
    const long half = (e - s + 1) / (2 * k);
    if (half < 1) return HalfPeriodFault::NoHalfSample;
    out.k = k;
    out.e = e;
    out.n = half;
    return HalfPeriodFault::None;
}

std::vector<double> FlipHalves(const std::vector<double>& v, long s, const HalfPeriods& h)
{
    const long n = static_cast<long>(v.size());
    std::vector<double> out(v.size(), kMissing);
    if (h.n < 1 || s < 0) return out;
    for (long i = s; i <= h.e && i < n; ++i) {
        if ((i - s) % (2 * h.n) >= h.n) continue;
        const long j = i + h.n;
        if (j > h.e || j >= n || IsMissing(v[i]) || IsMissing(v[j])) continue;
        out[i] = (v[i] - v[j]) * 0.5;
    }
    return out;
}

int IndexInCopy(const CKVFileUtil& file, int chan)
{
    int kept = 0;
    for (int p = 0; p < file.GetChannelNumber(); ++p) {
        const int c = file.GetFileChanIndex(p);
        if (c < 0 || file.IsFileChannelMarkedToDelete(c)) continue;
        if (c == chan) return kept;
        ++kept;
    }
    return -1;
}

}  // namespace kvlineops

BEGIN_MESSAGE_MAP(CHalfSineFlipDlg, CDialog)
END_MESSAGE_MAP()

CHalfSineFlipDlg::CHalfSineFlipDlg(CWnd* parent) : CDialog(IDD_HALF_SINE_FLIP, parent) {}

CHalfSineFlipDlg::~CHalfSineFlipDlg() = default;

void CHalfSineFlipDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HS_CHANNELS, m_channels);
    DDX_Control(dx, IDC_HS_FIDUCIAL, m_fiducial);
    DDX_Text(dx, IDC_HS_START, m_start);
    DDX_Text(dx, IDC_HS_FREQUENCY, m_frequency);
    DDX_Check(dx, IDC_HS_LINES_APART, m_linesApart);
}

BOOL CHalfSineFlipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_channels.SetHorizontalExtent(200);
    if (!m_session) return TRUE;
    m_fileName = m_session->GetFileName();
    if (m_session->GetRealProfileNumber() == 1)
        if (CWnd* box = GetDlgItem(IDC_HS_LINES_APART)) box->EnableWindow(FALSE);
    // Only channels the copy holds can be converted or give the fiducial: numeric ones not marked deleted.
    kvlineops::FillFiducialLists(*m_session, m_fiducial, nullptr, m_channels);
    if (m_channels.GetCount() > 0) m_channels.SelItemRange(TRUE, 0, m_channels.GetCount() - 1);
    return TRUE;
}

void CHalfSineFlipDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (convert()) EndDialog(IDOK);
}

bool CHalfSineFlipDlg::planRuns(CKVFileUtil& file, int fiducial, std::vector<Run>& runs)
{
    runs.clear();
    std::vector<int> lines;
    if (m_linesApart) {
        for (int l = 0; l < file.GetProfileNumber(); ++l)
            if (!file.IsProfileMarkedToDelete(l)) lines.push_back(l);
    } else {
        lines.push_back(-1);
    }
    // Lines are counted as the copy holds them: without the deleted ones.
    int copyLine = 0;
    for (int l : lines) {
        const std::vector<double> t = readRun(file, fiducial, l);
        const int inCopy = l < 0 ? -1 : copyLine++;
        if (t.empty() && l >= 0) continue;  // a line without records has nothing to convert
        kvlineops::HalfPeriods h;
        const kvlineops::HalfPeriodFault fault = kvlineops::FindHalfPeriods(t, m_start, 1.0 / m_frequency, h);
        if (fault == kvlineops::HalfPeriodFault::None) {
            runs.push_back({inCopy, h});
            continue;
        }
        std::string where = "the file";
        if (l >= 0) {
            std::string name;
            long count = 0;
            int mark = 0;
            file.GetProfileInfo(l, name, count, mark);
            where = "line " + name;
        }
        switch (fault) {
        case kvlineops::HalfPeriodFault::StartOutside:
            AfxMessageBox("The Start Point lies outside the records of " + where);
            break;
        case kvlineops::HalfPeriodFault::NoFiducial:
            AfxMessageBox("The fiducial channel has no value at the Start Point or at the last record of " + where);
            break;
        case kvlineops::HalfPeriodFault::NoWholePeriod:
            AfxMessageBox("Less than one whole period follows the Start Point in " + where);
            break;
        default:
            AfxMessageBox("Less than one sample per half period in " + where);
            break;
        }
        return false;
    }
    if (runs.empty()) {
        AfxMessageBox("There are no records to convert");
        return false;
    }
    return true;
}

bool CHalfSineFlipDlg::convert()
{
    if (!m_session) return false;
    const std::vector<int> picked = m_channels.GetSelItems();
    if (picked.empty()) {
        AfxMessageBox("Select Data Channel(s) to interpolate");
        return false;
    }
    if (std::fabs(m_frequency) < 1e-6) {
        AfxMessageBox("Set Base Frequency");
        return false;
    }
    const int fiducial = kvlineops::SelectedChannel(m_fiducial);
    if (fiducial < 0) {
        AfxMessageBox("Set Fiducial channel");
        return false;
    }
    const double period = 1.0 / m_frequency;
    if (!(m_frequency > 0) || !std::isfinite(period) || !(period > 0)) {
        AfxMessageBox("Set a positive Base Frequency");
        return false;
    }
    // Every run is checked before anything is written, on the records the copy will hold.
    std::vector<Run> runs;
    if (!planRuns(m_session->fileAccess, fiducial, runs)) return false;

    CFileDialog dlg(FALSE, nullptr, kvlineops::WithNewTail(m_fileName, "_fliped.kvt").c_str(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|", this);
    if (dlg.DoModal() != IDOK) return false;
    const std::string path = dlg.GetPathName();
    if (kvlineops::RefuseSessionFileAsTarget(path, m_session)) return false;
    std::vector<int> chosen;
    for (int item : picked) chosen.push_back(static_cast<int>(m_channels.GetItemData(item)));
    if (!writeCopy(path, fiducial, chosen)) return false;
    m_resultPath = path;
    return true;
}

bool CHalfSineFlipDlg::writeCopy(const std::string& path, int fiducial, const std::vector<int>& chosen)
{
    CWaitCursor wait;
    std::string scratch;
    if (!kvlineops::MakeScratchFile(scratch) || !m_session->fileAccess.SaveFile(scratch, GetSafeHwnd())) {
        if (!scratch.empty()) std::remove(scratch.c_str());
        AfxMessageBox("Result file could not be created");
        return false;
    }
    bool done = false;
    {
        CKVFileUtil copy;
        if (!copy.SetFileName(scratch, SVY_READ_WRITE, GetSafeHwnd())) {
            copy.CloseCurFile();
            std::remove(scratch.c_str());
            AfxMessageBox("Result file could not be open");
            return false;
        }
        // The fiducial and the channels are read from the copy, by their places in its channel order.
        std::vector<Run> runs;
        done = planRuns(copy, kvlineops::IndexInCopy(m_session->fileAccess, fiducial), runs);
        for (std::size_t c = 0; done && c < chosen.size(); ++c) {
            const int chan = kvlineops::IndexInCopy(m_session->fileAccess, chosen[c]);
            for (const Run& run : runs) {
                const std::vector<double> flipped =
                    kvlineops::FlipHalves(readRun(copy, chan, run.line), m_start, run.periods);
                if (!kvlineops::WriteConverted(copy, chan, run.line, flipped.data(), flipped.size())) {
                    done = false;
                    break;
                }
            }
        }
        if (!copy.CloseCurFile()) done = false;
    }
    if (!done || !kvlineops::MoveResultFile(scratch, path)) {
        std::remove(scratch.c_str());
        AfxMessageBox("Result file could not be created");
        return false;
    }
    return true;
}

int HalfSineFlip(CFileSession* session, int currentLine, int currentChannel, CWnd* parent)
{
    if (!session) return 0;
    CHalfSineFlipDlg dlg(parent);
    dlg.m_session = session;
    dlg.m_currentLine = currentLine;
    dlg.m_currentChannel = currentChannel;
    return dlg.DoModal() == IDCANCEL ? 0 : 1;
}
