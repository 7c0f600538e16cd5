/*
 * Averages session channels over equal time windows of consecutive periods and writes the means to
 * a new survey file. Binning::Run checks the settings, walks the fiducial once to count the
 * periods, and only then touches the disk. binIntoScratch repeats that walk for each channel and
 * puts the means into a scratch file, period after period; writeResult reads them back and
 * reorders them into one output channel per window. BinRun does the walk in both passes, so the
 * two must be given the same fiducial values, start, period and window count.
 */
#include "DataBinning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "ToolFiles.h"
#include "ValueConvert.h"
#include "kv/prompt.h"
#include "kv/sys/file.h"

namespace kvlineops {

namespace {

// Results with more values than this, or with more channels than kMaxChannels, are refused.
constexpr double kMaxValues = 1e8;
// This limits the output channels, which are windows times chosen channels: 64 windows of 20
// channels make 1280.
constexpr double kMaxChannels = 100000;

// A channel of one group of records, as the core reads it.
struct Series {
    std::unique_ptr<double[]> values;
    long count = 0;
};

// A line of -1 reads all lines as one run. A read that delivers no array gives a count of 0, so
// that count and pointer agree.
Series readRun(CFileSession& s, int chan, int line)
{
    Series run;
    double* raw = nullptr;
    s.FillDblArrTotalChanData(chan, run.count, raw, 0, line);
    run.values.reset(raw);
    if (!raw) run.count = 0;
    return run;
}

// The default result has the status Refused, so the message is all that has to be added.
DataBinningResult refused(const char* text)
{
    AfxMessageBox(text);
    return {};
}

// One run of the binning: the groups of records, their fiducial runs and periods, and the scratch file that holds
// the period starts, then each channel's window means, period after period.
class Binning {
public:
    Binning(CFileSession& session, const DataBinningSettings& settings, const KVToolProgress& progress)
        : m_session(session), m_settings(settings), m_progress(progress), m_period(BinningPeriod(settings.frequency))
    {
    }
    // The members filled here are appended to and not cleared first, so one object serves one run;
    // RunDataBinning creates a new one each time.
    DataBinningResult Run();

private:
    bool binIntoScratch(const std::string& scratch);
    bool writeResult();
    void step(std::size_t done) const
    {
        // Binning and writing each count as half of the work. With 5 channels, the end of the
        // binning is step 5 of 10 and reports 50.
        const std::size_t all = 2 * m_settings.channels.size();
        m_progress.Step(static_cast<int>(done * 100 / std::max<std::size_t>(all, 1)));
    }

    CFileSession& m_session;
    const DataBinningSettings& m_settings;
    const KVToolProgress& m_progress;
    const float m_period;
    std::vector<int> m_lines;
    // The fiducial values of each group are kept from the counting pass, so that the averaging
    // pass finds the same periods without reading them again.
    std::vector<Series> m_times;
    std::vector<double> m_starts;
    CFile m_temp;  // the scratch data, open from the binning to the end of the writing
    DataBinningResult m_result;
    bool m_cancelled = false;
};

DataBinningResult Binning::Run()
{
    const DataBinningSettings& s = m_settings;
    if (s.channels.empty()) return refused("Select Channel(s) to bin");
    if (s.fiducial < 0) return refused("Set Fiducial channel");
    // The negated comparisons also catch NaN. A very small frequency can overflow the
    // single-precision period to infinity, which the middle test refuses.
    if (!(s.frequency > 0) || !std::isfinite(m_period) || !(m_period > 0)) return refused("Set Base Frequency");
    if (s.windows < 1) return refused("Set the Number of Binned Time Windows (1 or more)");
    if (s.start < 1) return refused("Set the Start point (1 or more)");

    // The groups: every line of the session in file order, or all lines as one.
    if (s.linesApart)
        for (int l = 0; l < m_session.GetRealProfileNumber(); ++l) m_lines.push_back(l);
    else
        m_lines.push_back(-1);
    // The periods come from the fiducial alone: counted first, so that nothing is written for a bad choice.
    const double channels = static_cast<double>(s.windows) * static_cast<double>(s.channels.size());
    // The product is formed in double and tested before the fiducial is read, so a huge window
    // count cannot overflow an integer here.
    if (channels > kMaxChannels)
        return refused("The result would be too large: lower the Number of Binned Time Windows");
    std::vector<long> counts;
    long total = 0, taken = 0;
    double width = 0;
    for (int line : m_lines) {
        m_times.push_back(readRun(m_session, s.fiducial, line));
        // No values are passed, so this pass only counts periods and collects their starts. The
        // start point turns from 1-based into the 0-based index that BinRun expects.
        const BinWalk walk = BinRun(m_times.back().values.get(), m_times.back().count, nullptr, s.start - 1, m_period,
                                    s.windows, &m_starts);
        counts.push_back(walk.periods);
        total += walk.periods;
        taken += walk.taken;
        if (walk.periods > 0) width = walk.width;
    }
    if (total == 0) return refused("No whole period was found: check the Start point and the Base Frequency");
    // Each period's first sample falls into its first window unless the period is lost in the fiducial's
    // precision.
    if (taken < total)
        return refused("The Base Time Period is too short for the fiducial values: check the Base Frequency");
    // With 1280 output channels, 78125 periods give exactly the limit and still pass; one more
    // period is refused.
    if (channels * static_cast<double>(total) > kMaxValues)
        return refused("The result would be too large: lower the Number of Binned Time Windows");

    std::string scratch;
    if (!MakeScratchFile(scratch)) {
        AfxMessageBox("File could not be created");
        m_result.status = KVToolStatus::Failed;
        return m_result;
    }
    m_result.periodCounts = counts;
    m_result.windowWidth = width;
    step(0);
    // The scratch file can be removed whatever the outcome, because both steps leave m_temp closed
    // when they fail and writeResult closes it on success as well.
    bool written = binIntoScratch(scratch) && writeResult();
    std::remove(scratch.c_str());
    if (written) {
        m_result.status = KVToolStatus::Done;
    } else {
        // A cancel and a failure both come back as false; m_cancelled tells them apart.
        m_result.status = m_cancelled ? KVToolStatus::Cancelled : KVToolStatus::Failed;
        m_result.path.clear();
    }
    return m_result;
}

bool Binning::binIntoScratch(const std::string& scratch)
{
    const std::size_t perChannel = m_starts.size() * static_cast<std::size_t>(m_settings.windows);
    CFile& temp = m_temp;
    try {
        if (!temp.Open(scratch, CFile::modeReadWrite | CFile::typeBinary))
            throw CFileException(CFileException::fileNotFound, 0, scratch);
        // The starts come first in the scratch file, and writeResult counts on that when it
        // computes the offset of a channel.
        temp.Write(m_starts.data(), m_starts.size() * sizeof(double));
        for (std::size_t c = 0; c < m_settings.channels.size(); ++c) {
            // Cancelling is looked at once per channel, so a channel in progress is finished
            // first.
            if (m_progress.Cancelled()) {
                m_cancelled = true;
                temp.Abort();
                return false;
            }
            std::vector<double> means;
            means.reserve(perChannel);
            for (std::size_t g = 0; g < m_lines.size(); ++g) {
                const Series v = readRun(m_session, m_settings.channels[c], m_lines[g]);
                BinRun(m_times[g].values.get(), m_times[g].count,
                       v.count == m_times[g].count ? v.values.get() : nullptr, m_settings.start - 1, m_period,
                       m_settings.windows, nullptr, &means);
            }
            temp.Write(means.data(), means.size() * sizeof(double));
            step(c + 1);
        }
    } catch (const CFileException&) {
        temp.Abort();
        AfxMessageBox("File could not be created");
        return false;
    }
    return true;
}

bool Binning::writeResult()
{
    const DataBinningSettings& s = m_settings;
    const long total = static_cast<long>(m_starts.size());
    const std::size_t perChannel = static_cast<std::size_t>(total) * static_cast<std::size_t>(s.windows);
    CKVFileUtil result;
    CFile& temp = m_temp;
    const std::string path = m_session.GetFileName() + "~";
    // Shared exit for failures and cancels. The result is closed before it is removed, since
    // Windows does not delete a file that is still open in the usual way. The removed flag tells
    // the dialog that an earlier result under the same name is gone too, and a cancel shows no
    // message.
    auto fail = [&] {
        result.CloseCurFile();
        std::remove(path.c_str());
        m_result.removed = true;
        temp.Abort();
        if (!m_cancelled) AfxMessageBox("File could not be created");
        return false;
    };
    m_result.path = path;
    if (!result.SetFileName(path, SVY_CREATE, m_progress.window)) return fail();
    bool ok = true;
    // All lines taken as one run become a single line, which holds the periods of the whole
    // session.
    if (m_lines.size() == 1 && m_lines[0] == -1) {
        ok = result.AddProfileToStructure("LINE1", total) != 0;
    } else {
        for (std::size_t g = 0; ok && g < m_lines.size(); ++g)
            ok = result.AddProfileToStructure(m_session.GetProfileName(m_lines[g]), m_result.periodCounts[g]) != 0;
    }
    const int fiducial = s.fiducial;
    const DataType fidType = m_session.GetColumnDataType(fiducial);
    ok = ok &&
         result.AddChannelToStructure(m_session.GetChannelName(fiducial), m_session.GetChannelUnits(fiducial), fidType,
                                      m_session.GetChannelRecordType(fiducial), m_session.GetChannelArraySize(fiducial),
                                      0, m_session.GetChannelDisplayFormat(fiducial),
                                      m_session.GetChannelNumDecPlaces(fiducial),
                                      m_session.GetChannelTemplateFormat(fiducial));
    // The order in which channels are declared here is the order in which their data must be
    // appended below: fiducial, window width, then the windows of each chosen channel.
    ok = ok && result.AddChannelToStructure("Window_Width", "sec", DT_DOUBLE, RT_NUMERIC, 1, 0, DF_NOT_GIVEN, -1, -1);
    for (std::size_t c = 0; ok && c < s.channels.size(); ++c) {
        const int chan = s.channels[c];
        // The window number, counted from 1, is added to the channel name: MAG with three windows
        // becomes MAG_W1, MAG_W2 and MAG_W3.
        for (int w = 1; ok && w <= s.windows; ++w) {
            char name[32];
            std::snprintf(name, sizeof name, "_W%d", w);
            ok = result.AddChannelToStructure(m_session.GetChannelName(chan) + name, m_session.GetChannelUnits(chan),
                                              m_session.GetColumnDataType(chan), m_session.GetChannelRecordType(chan),
                                              m_session.GetChannelArraySize(chan), 0, DF_NOT_GIVEN, -1, -1) != 0;
        }
    }
    ok = ok && result.SaveProfileStructure() && result.SaveChannelStructure() && result.StartWriteData();
    if (!ok) return fail();

    try {
        // This one buffer, with one value per period, is refilled for each output channel.
        std::vector<double> block(static_cast<std::size_t>(total), kMissing);
        temp.SeekToBegin();
        temp.Read(block.data(), block.size() * sizeof(double));
        ok = AppendConverted(result, fidType, block.data(), block.size());
        // All records get the same width, that of the last period found.
        std::fill(block.begin(), block.end(), m_result.windowWidth);
        ok = ok && AppendConverted(result, DT_DOUBLE, block.data(), block.size());
        std::vector<double> means(perChannel);
        for (std::size_t c = 0; ok && c < s.channels.size(); ++c) {
            if (m_progress.Cancelled()) {
                m_cancelled = true;
                return fail();
            }
            // A value that cannot be read back stays missing.
            std::fill(means.begin(), means.end(), kMissing);
            // The offset skips the starts and the channels before c. With 100 periods, 4 windows
            // and c = 2 it is (100 + 2 * 400) * 8 = 7200 bytes.
            temp.Seek(static_cast<std::int64_t>((static_cast<std::size_t>(total) + c * perChannel) * sizeof(double)),
                      CFile::begin);
            temp.Read(means.data(), means.size() * sizeof(double));
            const int type = m_session.GetColumnDataType(s.channels[c]);
            for (int w = 0; ok && w < s.windows; ++w) {
                // The means lie period by period, but the result is written channel by channel, so
                // each window's values are picked out at a stride of the window count. With 4
                // windows, period 2 and window 1 come from index 9.
                for (long p = 0; p < total; ++p) block[p] = means[static_cast<std::size_t>(p) * s.windows + w];
                ok = AppendConverted(result, type, block.data(), block.size());
            }
            step(s.channels.size() + c + 1);
        }
    } catch (const CFileException&) {
        ok = false;
    }
    // Ending and closing the result can fail as well, and such a file is removed like a partly
    // written one.
    if (!ok || !result.EndWriteData() || !result.CloseCurFile()) return fail();
    temp.Abort();
    return true;
}

}  // namespace

float BinningPeriod(float frequency)
{
    // The division is done in double and rounded to single precision once. Run and the dialog both
    // take the period from here when binning, so they agree on it.
    return static_cast<float>(1.0 / frequency);
}

DataBinningResult RunDataBinning(CFileSession& session, const DataBinningSettings& settings,
                                 const KVToolProgress& progress)
{
    return Binning(session, settings, progress).Run();
}

BinWalk BinRun(const double* t, long n, const double* values, long first, double period, int windows,
               std::vector<double>* starts, std::vector<double>* means)
{
    BinWalk walk;
    // Unusable input gives an empty walk with no periods and leaves both output vectors as they
    // were.
    if (!t || n <= 0 || first < 0 || windows < 1 || !(period > 0) || !std::isfinite(period)) return walk;
    const bool averaged = values && means;
    std::vector<double> sum(averaged ? static_cast<std::size_t>(windows) : 0);
    std::vector<long> count(sum.size());
    long i = first;
    // Each period takes at least its first sample, so the walk ends whatever order the fiducial values have.
    while (i < n && t[i] + period < t[n - 1]) {
        // The width comes from the rounded end t1 and not from the period itself. If the period is
        // too small to change t0, dt becomes 0, no sample is taken, and Run refuses the choice
        // because taken falls behind the period count.
        const double t0 = t[i], t1 = t0 + period, dt = (t1 - t0) / windows;
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(count.begin(), count.end(), 0L);
        // The window of a sample: the first (from the current one on) whose upper boundary lies above it. The
        // division finds it but for rounding, which the comparisons then settle.
        auto below = [&](int k) {
            return t[i] < t0 + (k + 1) * dt;
        };
        // The window index only moves forward within a period, so a sample whose time steps back
        // stays in the current window.
        int w = dt > 0 ? 0 : windows;
        do {
            if (w < windows && !below(w)) {
                const double guess = std::floor((t[i] - t0) / dt);
                // The guess is compared with the window count before the cast, so a large quotient
                // cannot overflow the int. With t0 = 10, dt = 0.25 and 4 windows, a sample at 10.6
                // gives 0.6 / 0.25 = 2.4 and so window 2, which ends at 10.75.
                int k = guess >= windows ? windows : std::max(w + 1, static_cast<int>(std::max(guess, 0.0)));
                while (k > w + 1 && below(k - 1)) --k;
                while (k < windows && !below(k)) ++k;
                w = k;
            }
            if (w < windows) {
                // A sample counts as taken by its time alone, even if its value is missing or no
                // values were given.
                ++walk.taken;
                if (averaged && !IsMissing(values[i])) {
                    sum[w] += values[i];
                    ++count[w];
                }
            }
            // A sample exactly at t1 still belongs to this period, though it lies past the last
            // window. With samples every 0.25 from 0 to 3 and a period of 1, the periods start at
            // 0 and 1.25; 2.5 starts none, as 3.5 is beyond the last value.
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
