#pragma once
// Convert bipolar waveform to unipolar: writes a copy of the open session's survey file under a chosen name, in
// which every chosen channel holds, in the first half of each whole period of the waveform, half the difference
// of its two half periods, and the missing value everywhere else. The session itself is not changed.
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

constexpr UINT IDD_HALF_SINE_FLIP = 1005;
constexpr int IDC_HS_FIDUCIAL = 1043, IDC_HS_START = 1044, IDC_HS_FREQUENCY = 1045, IDC_HS_LINES_APART = 1047,
              IDC_HS_CHANNELS = 1048;

namespace kvlineops {

// The whole periods of a run of fiducial values from a start sample s on: k periods up to the last sample, e the
// last sample before the end of the k-th, n samples per half period.
struct HalfPeriods {
    long k = 0;
    long e = -1;
    long n = 0;
};

enum class HalfPeriodFault { None, StartOutside, NoFiducial, NoWholePeriod, NoHalfSample };

// The half periods of the run t for the period (seconds, positive) from the 0-based start s.
HalfPeriodFault FindHalfPeriods(const std::vector<double>& t, long s, double period, HalfPeriods& out);

// The run converted: for every period of 2n samples from s on up to e, each first-half sample i becomes
// (v[i] - v[i+n]) / 2 of the values as read; every other sample, and a first-half sample whose partner lies past
// e or either of whose terms is missing, becomes missing (1e30).
std::vector<double> FlipHalves(const std::vector<double>& v, long s, const HalfPeriods& h);

// The index a channel of the file (a file index) has in a copy written in display order without the channels
// marked deleted; -1 when the copy does not hold it.
int IndexInCopy(const CKVFileUtil& file, int chan);

}  // namespace kvlineops

class CHalfSineFlipDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CHalfSineFlipDlg(CWnd* parent = nullptr);
    ~CHalfSineFlipDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CListBox m_channels;
    CComboBox m_fiducial;
    int m_start = 0;          // 0-based index of the first sample of the first period
    float m_frequency = 0.f;  // base frequency, Hz
    int m_linesApart = 0;     // each line its own run; otherwise all lines as one run through the file
    CFileSession* m_session = nullptr;
    int m_currentLine = 0;
    int m_currentChannel = -1;
    std::string m_fileName;   // the session's survey file
    std::string m_resultPath; // the file last written

private:
    struct Run {
        int line;  // a line of the copy, or -1 for the whole file
        kvlineops::HalfPeriods periods;
    };
    // The runs of a file (the session's own, or the copy) with their half periods; false after a message.
    bool planRuns(CKVFileUtil& file, int fiducial, std::vector<Run>& runs);
    bool convert();
    bool writeCopy(const std::string& path, int fiducial, const std::vector<int>& chosen);
};
