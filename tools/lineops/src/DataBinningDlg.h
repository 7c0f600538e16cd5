#pragma once
// Data Binning: cuts the fiducial time of the open session into periods of the waveform's base period, each
// period into N equal time windows, and writes a new survey file with one record per period: its start time, the
// window width and, for every chosen channel, the mean of each window. The result is written beside the survey
// file with "~" appended and saved under a chosen name; the session itself is not changed.
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CStackDataView;

constexpr UINT IDD_DATA_BINNING = 1010;
constexpr int IDC_DB_LINES_APART = 1047, IDC_DB_FIDUCIAL = 1076, IDC_DB_START = 1077, IDC_DB_FREQUENCY = 1078,
              IDC_DB_CHANNELS = 1079, IDC_DB_PERIOD = 1080, IDC_DB_DISPLAY = 1081, IDC_DB_PLOT = 1082,
              IDC_DB_WINDOWS = 1083, IDC_DB_BIN = 1084, IDC_DB_SAVE = 1085, IDC_DB_POINTS = 1086;

namespace kvlineops {

// Walks the periods of one run of fiducial values t from sample first (0-based) on: a period starts at a sample
// t0 while t0 + period lies before the last value; its samples up to t0 + period go, in order, to the window whose
// upper boundary t0 + (w + 1) * width they lie below first (width = period / windows), those past the last window
// to none; the next period starts at the first sample after it. Appends each period's start to starts and, with
// values, its windows' means over their present values (missing when a window has none) to means.
struct BinWalk {
    long periods = 0;   // periods found
    long taken = 0;     // samples that fell into a window
    double width = 0;   // the window width of the last period
};
BinWalk BinRun(const double* t, long n, const double* values, long first, double period, int windows,
               std::vector<double>* starts = nullptr, std::vector<double>* means = nullptr);
inline BinWalk BinRun(const std::vector<double>& t, const std::vector<double>* values, long first, double period,
                      int windows, std::vector<double>* starts = nullptr, std::vector<double>* means = nullptr)
{
    const bool same = values && values->size() == t.size();
    return BinRun(t.data(), static_cast<long>(t.size()), same ? values->data() : nullptr, first, period, windows,
                  starts, means);
}

}  // namespace kvlineops

class CDataBinningDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDataBinningDlg(CWnd* parent = nullptr);
    ~CDataBinningDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnDisplayChanged();
    void OnFiducialChanged();
    void OnFrequencyChanged();
    void OnWindowsChanged();
    void OnStartChanged();
    void OnBin();
    void OnSaveResult();
    // Bins the chosen channels (file indexes) against the fiducial with the dialog's start point, period, windows
    // and lines flag into the "~" result; false after a message.
    bool BinChannels(int fiducial, const std::vector<int>& chosen);
    // A channel of one group of records, as the core reads it.
    struct Run;

    CComboBox m_display, m_fiducial;
    CListBox m_channels;
    int m_start = 1;              // 1-based index of the first sample of the first period
    float m_frequency = 45.0f;    // base frequency, Hz
    float m_period = 1.0f / 45.0f;  // base time period, seconds: always 1/f
    int m_windows = 64;           // binned time windows per period
    int m_linesApart = 0;
    int m_points = 0;             // average number of data points per window
    CFileSession* m_session = nullptr;
    int m_currentLine = 0;
    int m_currentChannel = -1;
    CKVFileUtil m_result;
    CStackDataView* m_view = nullptr;
    std::string m_fileName;    // the session's survey file
    std::string m_resultPath;  // the "~" result of the last Bin, or where Save Result moved it; empty before
    std::vector<long> m_periodCounts;  // per group of the last Bin
    double m_windowWidth = 0;          // of the last period computed

private:
    void showWindows();
    void markFirstPeriod();
    void averagePoints();
    bool bin();
    bool writeResult(int fiducial, const std::vector<int>& chosen, const std::vector<int>& lines,
                     const std::vector<Run>& times, const std::vector<double>& starts, const std::string& scratch);
};
