#pragma once
// The half-sine flip (bipolar waveform to unipolar): writes a copy of a session's survey file in which every chosen
// channel holds, in the first half of each whole period of the waveform, half the difference of its two half
// periods, and the missing value everywhere else. The session itself is not changed. The "Convert bipolar waveform
// to unipolar" dialog fills the settings, checks them, asks for the target and calls the run.
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/tool_run.h"

namespace kvlineops {

struct HalfSineFlipSettings {
    std::vector<int> channels;  // file indexes of the channels to convert
    int fiducial = -1;  // file index of the fiducial channel
    int start = 0;  // 0-based index of the first sample of the first period
    float frequency = 0.f;  // base frequency, Hz
    bool linesApart = false;  // each line its own run; otherwise all lines as one run through the file
    std::string target;  // where the converted copy goes (the run only)
};

// The settings against the session, on the records its copy will hold: false after the message for no channel,
// no or a non-positive base frequency, no fiducial, or a run (a line, or the file) without whole periods from the
// start on.
bool CheckHalfSineFlip(CFileSession& session, const HalfSineFlipSettings& settings);

// Checks as above (Refused), refuses the session's own survey file or work copy as the target (Refused, after
// its message), then writes the converted copy in the scratch folder and moves it over the target. Failed
// after "Result file could not be created" (or "... could not be open"), with the target as it was; the scratch
// copy never outlives the run. A step is reported per channel converted.
KVToolStatus RunHalfSineFlip(CFileSession& session, const HalfSineFlipSettings& settings,
                             const KVToolProgress& progress = {});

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
