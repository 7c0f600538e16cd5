#pragma once
// Data binning: cuts the fiducial time of a session into periods of the waveform's base period, each period into
// N equal time windows, and writes a new survey file with one record per period: its start time, the window width
// and, for every chosen channel, the mean of each window. The result is written beside the survey file with "~"
// appended; the session itself is not changed. The Data Binning dialog fills the settings and calls the run.
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/tool_run.h"

namespace kvlineops {

struct DataBinningSettings {
    int fiducial = -1;  // file index of the fiducial channel
    std::vector<int> channels;  // file indexes of the channels to bin, in the order of the result
    int start = 1;  // 1-based index of the first sample of the first period
    float frequency = 45.0f;  // base frequency, Hz; the base time period is its inverse in single precision
    int windows = 64;  // binned time windows per period
    bool linesApart = false;  // each line its own run of periods; otherwise all lines as one run
};

struct DataBinningResult {
    KVToolStatus status = KVToolStatus::Refused;
    std::string path;  // the "~" result when Done
    bool removed = false;  // a failure (or a cancel) while writing the "~" result removed it
    std::vector<long> periodCounts;  // periods per run (each line, or the whole file)
    double windowWidth = 0;  // of the last period found
};

// The base time period of a base frequency, as the dialog shows it: 1 / frequency in single precision.
float BinningPeriod(float frequency);

// Bins the chosen channels of the session. Refused, after its message, for no channel, no fiducial, a base
// frequency that gives no positive period, no windows, a start before the first sample, a result too large, no
// whole period or a period lost in the fiducial's precision; Failed, after "File could not be created", when the
// scratch data or the result cannot be written. A step is reported per channel binned and per channel written.
DataBinningResult RunDataBinning(CFileSession& session, const DataBinningSettings& settings,
                                 const KVToolProgress& progress = {});

// Walks the periods of one run of fiducial values t from sample first (0-based) on: a period starts at a sample
// t0 while t0 + period lies before the last value; its samples up to t0 + period go, in order, to the window whose
// upper boundary t0 + (w + 1) * width they lie below first (width = period / windows), those past the last window
// to none; the next period starts at the first sample after it. Appends each period's start to starts and, with
// values, its windows' means over their present values (missing when a window has none) to means.
struct BinWalk {
    long periods = 0;  // periods found
    long taken = 0;  // samples that fell into a window
    double width = 0;  // the window width of the last period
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
