/*
 * Turns a bipolar waveform into a unipolar one, in a copy of the survey file, by halving the
 * difference between the two halves of each period. CheckHalfSineFlip tests the settings and plans
 * the runs on the session's file; RunHalfSineFlip repeats that check before writeCopy starts.
 * There the plan is made again on the saved copy, whose channel and line numbers differ once
 * deleted ones are dropped. Then readRun, FlipHalves and WriteConverted take one channel after the
 * other. The copy is closed before it is moved over the target, so the target is touched last.
 */
#include "HalfSineFlip.h"

#include <cmath>
#include <cstdio>

#include "MergeRead.h"
#include "SessionChannels.h"
#include "ToolFiles.h"
#include "ValueConvert.h"
#include "kv/prompt.h"

namespace kvlineops {

namespace {

// A channel of one line (-1: all lines) without what is marked deleted: as a copy holds it.
std::vector<double> readRun(CKVFileUtil& file, int chan, int line)
{
    return readNumbers(&file, chan, line, 1);
}

struct Run {
    int line;  // a line of the copy, or -1 for the whole file
    HalfPeriods periods;
};

// The runs of a file (the session's own, or the copy) with their half periods; false after a message.
bool planRuns(CKVFileUtil& file, const HalfSineFlipSettings& s, int fiducial, std::vector<Run>& runs)
{
    runs.clear();
    std::vector<int> lines;
    if (s.linesApart) {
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
        HalfPeriods h;
        // The division relies on CheckHalfSineFlip having refused a zero or negative frequency
        // first.
        const HalfPeriodFault fault = FindHalfPeriods(t, s.start, 1.0 / s.frequency, h);
        if (fault == HalfPeriodFault::None) {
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
        case HalfPeriodFault::StartOutside:
            AfxMessageBox("The Start Point lies outside the records of " + where);
            break;
        case HalfPeriodFault::NoFiducial:
            AfxMessageBox("The fiducial channel has no value at the Start Point or at the last record of " + where);
            break;
        case HalfPeriodFault::NoWholePeriod:
            AfxMessageBox("Less than one whole period follows the Start Point in " + where);
            break;
        default: AfxMessageBox("Less than one sample per half period in " + where); break;
        }
        return false;
    }
    if (runs.empty()) {
        AfxMessageBox("There are no records to convert");
        return false;
    }
    return true;
}

KVToolStatus writeCopy(CFileSession& session, const HalfSineFlipSettings& s, const KVToolProgress& progress)
{
    std::string scratch;
    if (!MakeScratchFile(scratch) || !session.fileAccess.SaveFile(scratch, progress.window)) {
        if (!scratch.empty()) std::remove(scratch.c_str());
        AfxMessageBox("Result file could not be created");
        return KVToolStatus::Failed;
    }
    // The inner scope ends the use of the copy before the file is removed or moved below.
    bool done = false, cancelled = false;
    {
        CKVFileUtil copy;
        if (!copy.SetFileName(scratch, SVY_READ_WRITE, progress.window)) {
            copy.CloseCurFile();
            std::remove(scratch.c_str());
            AfxMessageBox("Result file could not be open");
            return KVToolStatus::Failed;
        }
        // The fiducial and the channels are read from the copy, by their places in its channel order.
        std::vector<Run> runs;
        done = planRuns(copy, s, IndexInCopy(session.fileAccess, s.fiducial), runs);
        for (std::size_t c = 0; done && c < s.channels.size(); ++c) {
            if (progress.Cancelled()) {
                done = false;
                cancelled = true;
                break;
            }
            const int chan = IndexInCopy(session.fileAccess, s.channels[c]);
            for (const Run& run : runs) {
                const std::vector<double> flipped = FlipHalves(readRun(copy, chan, run.line), s.start, run.periods);
                // The break leaves just the loop over the runs; the loop over the channels ends
                // because it tests done.
                if (!WriteConverted(copy, chan, run.line, flipped.data(), flipped.size())) {
                    done = false;
                    break;
                }
            }
            // Three channels report 33, 66 and 100.
            progress.Step(static_cast<int>((c + 1) * 100 / s.channels.size()));
        }
        // A failed close counts as a failed write, which keeps an incomplete copy from replacing
        // the target.
        if (!copy.CloseCurFile()) done = false;
    }
    // Cancelling clears done as well, so this test has to come before the one for failure, or the
    // user would get an error message for his own cancel.
    if (cancelled) {
        std::remove(scratch.c_str());
        return KVToolStatus::Cancelled;
    }
    if (!done || !MoveResultFile(scratch, s.target)) {
        std::remove(scratch.c_str());
        AfxMessageBox("Result file could not be created");
        return KVToolStatus::Failed;
    }
    return KVToolStatus::Done;
}

}  // namespace

bool CheckHalfSineFlip(CFileSession& session, const HalfSineFlipSettings& s)
{
    if (s.channels.empty()) {
        AfxMessageBox("Select Data Channel(s) to interpolate");
        return false;
    }
    if (std::fabs(s.frequency) < 1e-6) {
        AfxMessageBox("Set Base Frequency");
        return false;
    }
    if (s.fiducial < 0) {
        AfxMessageBox("Set Fiducial channel");
        return false;
    }
    const double period = 1.0 / s.frequency;
    // The negated comparisons also catch NaN, which passes the test against 1e-6 above. An
    // infinite frequency gives a period of 0 and fails the last condition.
    if (!(s.frequency > 0) || !std::isfinite(period) || !(period > 0)) {
        AfxMessageBox("Set a positive Base Frequency");
        return false;
    }
    // Every run is checked before anything is written, on the records the copy will hold.
    std::vector<Run> runs;
    return planRuns(session.fileAccess, s, s.fiducial, runs);
}

KVToolStatus RunHalfSineFlip(CFileSession& session, const HalfSineFlipSettings& settings,
                             const KVToolProgress& progress)
{
    if (!CheckHalfSineFlip(session, settings)) return KVToolStatus::Refused;
    if (RefuseSessionFileAsTarget(settings.target, &session)) return KVToolStatus::Refused;
    return writeCopy(session, settings, progress);
}

// With t = 0, 1, ... 9, s = 0 and a period of 4, 9 / 4 is cut to k = 2, the end of the second
// period is 8, e is 7, and n is 8 / 4 = 2.
HalfPeriodFault FindHalfPeriods(const std::vector<double>& t, long s, double period, HalfPeriods& out)
{
    // After a fault the result stays at n = 0, for which FlipHalves returns nothing but missing
    // values.
    out = HalfPeriods();
    const long n = static_cast<long>(t.size());
    if (s < 0 || s >= n) return HalfPeriodFault::StartOutside;
    if (IsMissing(t[s]) || IsMissing(t[n - 1])) return HalfPeriodFault::NoFiducial;
    const double whole = std::trunc((t[n - 1] - t[s]) / period);
    // A fiducial that falls from s to the last record gives a negative count and ends here too, as
    // does NaN.
    if (!(whole >= 1.0)) return HalfPeriodFault::NoWholePeriod;
    // More periods than samples leave less than one sample to a half period.
    if (whole > static_cast<double>(n)) return HalfPeriodFault::NoHalfSample;
    // The test against n above keeps this cast within the range of long.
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

// With v = 5, 6, -5, -8, s = 0, n = 2 and e = 3, the result is 5, 7, missing, missing. Results go
// to a separate vector, so each difference is taken from values as read.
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

// If the display order is file channels 2, 0, 1 and channel 0 is marked deleted, channel 2 gives
// 0, channel 1 gives 1 and channel 0 gives -1.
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
