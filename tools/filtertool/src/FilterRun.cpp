/*
 * Runs a filter over the selected lines piece by piece and keeps the results in two temporary
 * files. CreateFiles has to come before Start, because the workers write into files that already
 * have their full size. Start launches the first piece; from then on each worker's report enters
 * OnStatus, which picks the next piece and starts its worker, so the run is driven by messages and
 * not by a loop. Settings, response and piece position are shared without a lock: they change only
 * in Start or while the reporting worker waits in its send. RunFilter supplies a window and an
 * event loop for callers without a dialog.
 */
#include "FilterRun.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "kv/core/FileSession.h"
#include "kv/filters/zuduzuvado.h"
#include "kv/prompt.h"
#include "kv/sys/folders.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/wnd.h"

namespace kvfilter {

namespace {

// The order is the file's channel index: fftWorker writes to channels 0 to 5 by number. In a run
// that only transforms, the last three keep their 1e30.
const char* const kSpectrumChannels[6] = {"Freq",          "Trans_Real",    "Trans_Imag",
                                          "Filtered_Real", "Filtered_Imag", "Filter_Coeff"};

// The steady clock does not follow changes of the system time, so differences between two calls
// cannot turn negative.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool addDoubleChannel(CKVFileUtil& f, const char* name)
{
    return f.AddChannelToStructure(name, "", DT_DOUBLE, RT_NUMERIC, 1, 0, DF_NOT_GIVEN, -1, -1) != 0;
}

// The header of a temporary file, then count(line) blocks of 1e30 per channel, then its end; closed after.
template <class Blocks>
bool writePrefilled(CKVFileUtil& f, CFileSession& session, int channels, const char* const* names, Blocks blocks,
                    const std::function<void(std::int64_t)>& written)
{
    // The callback blocks runs once per line to count and again per channel and line to write, so
    // it must emit the same lengths each time; otherwise the data would not fit the structure
    // saved before it.
    std::vector<KVProfileStruct> lines;
    session.GetProfileList(lines);
    try {
        for (std::size_t l = 0; l < lines.size(); ++l) {
            std::int64_t count = 0;
            blocks(static_cast<int>(l), [&](long n) { count += n; });
            // A line that emits nothing still gets a record with 0 locations, which keeps the line
            // numbers equal to those of the session.
            if (!f.AddProfileToStructure(lines[l].name, static_cast<long>(count))) return false;
        }
        for (int c = 0; c < channels; ++c)
            if (!addDoubleChannel(f, names[c])) return false;
        if (!f.SaveProfileStructure() || !f.SaveChannelStructure() || !f.StartWriteData()) return false;
        std::vector<double> fill;
        std::int64_t done = 0;
        // Data goes out channel by channel, with all lines inside each channel, in the order in
        // which the structure was declared.
        for (int c = 0; c < channels; ++c)
            for (std::size_t l = 0; l < lines.size(); ++l) {
                bool ok = true;
                blocks(static_cast<int>(l), [&](long n) {
                    // The lambda cannot leave the loop inside blocks, so after a failed write it
                    // skips the remaining blocks and the check below ends the work.
                    if (!ok || n <= 0) return;
                    // The buffer only grows. As it holds nothing but kMissing, a shorter block can
                    // use the front of a longer one.
                    if (fill.size() < static_cast<std::size_t>(n)) fill.assign(n, kMissing);
                    ok = f.WriteHuge(fill.data(), static_cast<std::size_t>(n) * sizeof(double)) != 0;
                    // Counts values over all channels, not bytes or locations; createSpectrum
                    // divides by six times its total for that reason.
                    done += n;
                    if (written) written(done);
                });
                if (!ok) return false;
            }
        if (!f.EndWriteData()) return false;
    } catch (const CFileException&) {
        // A file exception becomes the same false as a failed call, and the callers close the file
        // in both cases.
        return false;
    }
    return f.CloseCurFile() != 0;
}

}  // namespace

CFilterChain::CFilterChain(CFileSession& session, FilterSettings settings)
    : m_session(session), m_settings(std::move(settings))
{
}

CFilterChain::~CFilterChain()
{
    Release();
}

void CFilterChain::Release()
{
    // The workers are joined before the files are closed, so none can still be writing to them.
    m_current.reset();
    m_finished.reset();
    m_running = false;
    // The filtered file first, then the spectrum file.
    if (m_filteredCreated) m_filtered.CloseCurFile();
    // The path decides here and not the created flag: makeUnique already leaves an empty file on
    // disk, which must go even when a later step of the creation failed.
    if (!m_filteredPath.empty()) ::unlink(m_filteredPath.c_str());
    if (m_spectrumCreated) m_spectrum.CloseCurFile();
    if (!m_spectrumPath.empty()) ::unlink(m_spectrumPath.c_str());
    m_filteredCreated = m_spectrumCreated = false;
    m_filteredPath.clear();
    m_spectrumPath.clear();
}

bool CFilterChain::makeUnique(const char* stem, std::string& path)
{
    // An empty path after a failure tells Release that there is nothing to delete.
    path.clear();
    const std::string folder = KVUserKavrelTempFolder(true);
    if (folder.empty()) return false;
    std::string name = KVJoinPath(folder, std::string(stem) + "_XXXXXX.kvt");
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // The 4 is the length of the suffix ".kvt", which mkstemps keeps while it replaces the six X.
    // It creates the file exclusively, so the name stays taken after the descriptor is closed.
    const int fd = ::mkstemps(buffer.data(), 4);
    if (fd < 0) return false;
    ::close(fd);
    path = buffer.data();
    return true;
}

bool CFilterChain::createFiltered()
{
    if (!makeUnique("TempFiltered", m_filteredPath)) return false;
    if (!m_filtered.SetFileName(m_filteredPath, SVY_CREATE, nullptr)) return false;
    const char* names[1] = {"Filtered"};
    if (!writePrefilled(m_filtered, m_session, 1, names,
                        [&](int line, const std::function<void(long)>& emit) {
                            // One block per line, as long as the session's line, so that a row
                            // number is also the location in the filtered file.
                            emit(m_session.GetProfileLocationNum(line, 0));
                        },
                        {})) {
        m_filtered.CloseCurFile();
        return false;
    }
    // writePrefilled has closed the file, and the workers need it open for reading and writing.
    // Only a successful reopening sets the flag that makes FilteredFile return it.
    m_filteredCreated = m_filtered.SetFileName(m_filteredPath, SVY_READ_WRITE, nullptr) != 0;
    return m_filteredCreated;
}

bool CFilterChain::createSpectrum()
{
    if (!makeUnique("TempSpectrum", m_spectrumPath)) return false;
    if (!m_spectrum.SetFileName(m_spectrumPath, SVY_CREATE, nullptr)) return false;
    if (progressText) progressText("0 %");
    // Turning the list into flags drops indices outside the range and counts a line named twice
    // only once.
    std::vector<bool> listed(m_settings.lines.size(), false);
    for (int k : m_settings.listed)
        if (k >= 0 && k < static_cast<int>(listed.size())) listed[k] = true;
    std::int64_t total = 0;
    for (std::size_t l = 0; l < m_settings.lines.size(); ++l)
        if (listed[l])
            total += static_cast<std::int64_t>(m_settings.lines[l].segmentCount) * m_settings.lines[l].fftLength;
    int shown = 0;
    auto written = [&](std::int64_t done) {
        // With a total of 1000 values per channel, 1500 written values give 1500 * 100 / 6000 =
        // 25.
        const int percent = total > 0 ? static_cast<int>(done * 100 / (6 * total)) : 100;
        // Many blocks can fall within one percent; a text is sent only when the whole number
        // changes. Starting from 0 avoids repeating the "0 %" sent above.
        if (percent != shown && progressText) {
            shown = percent;
            progressText(std::to_string(percent) + " %");
        }
    };
    if (!writePrefilled(
            m_spectrum, m_session, 6, kSpectrumChannels,
            [&](int line, const std::function<void(long)>& emit) {
                // Lines that take no part emit no block and so get a record without locations.
                if (line >= static_cast<int>(m_settings.lines.size()) || !listed[line]) return;
                const LineSelection& s = m_settings.lines[line];
                for (int k = 0; k < s.segmentCount; ++k) emit(s.fftLength);
            },
            written)) {
        m_spectrum.CloseCurFile();
        return false;
    }
    if (progressText) progressText("100 %");
    m_spectrumCreated = m_spectrum.SetFileName(m_spectrumPath, SVY_READ_WRITE, nullptr) != 0;
    return m_spectrumCreated;
}

CFilterChain::Timings CFilterChain::Times() const
{
    Timings t;
    t.create = m_createNs * 1e-9;
    t.reads = m_readNs * 1e-9;
    t.transforms = m_transformNs * 1e-9;
    t.writes = m_writeNs * 1e-9;
    t.longestHandOverUs = m_longestHandOver;
    // A run with a single piece has no hand-over, so the means are guarded against dividing by
    // zero.
    t.meanHandOverUs = m_handOverCount ? m_handOvers / m_handOverCount : 0.0;
    t.meanWakeUs = m_handOverCount ? m_wakes / m_handOverCount : 0.0;
    return t;
}

std::string CFilterChain::CreateFiles()
{
    // Files of an earlier run go first, outside the time measured below.
    Release();
    // The time of the whole creation, whichever way it ends.
    struct Stamp {
        std::int64_t& total;
        std::int64_t from;
        // The destructor runs on every return, so failed creations are timed too. It assigns and
        // does not add, so the value is that of the latest call.
        ~Stamp() { total = nowNs() - from; }
    } stamp{m_createNs, nowNs()};
    const bool frequency = m_settings.FrequencyMode();
    if (!(frequency && m_settings.transformOnly)) {
        if (progressText) progressText("Create temporary files for filtered data .");
        if (!createFiltered()) {
            Release();
            return "Unable to create temporary file to store filtered data.";
        }
    }
    if (frequency) {
        if (progressText) progressText("Create temporary files for spectral data.");
        if (!createSpectrum()) {
            // Also deletes the filtered file, which may have been completed just before.
            Release();
            return "Unable to create temporary file to store spectrum information.";
        }
    }
    return {};
}

void CFilterChain::prepareLine()
{
    // Runs when nextPiece moves to a new line. The worker that has just reported no longer reads
    // the frequencies or the response, so they can be rebuilt for the new FFT length.
    const LineSelection& s = m_settings.lines[m_line];
    if (m_settings.FrequencyMode()) {
        m_segments = s.segmentCount;
        BuildFrequencies(m_settings.interval, s.fftLength, m_frequencies);
        if (!m_settings.transformOnly) BuildResponse(m_settings.filter, m_frequencies, m_response);
    } else {
        // Rounds up so that the last, shorter block counts: 2500 rows in blocks of 1000 give (2500
        // + 999) / 1000 = 3.
        m_segments = (s.Rows() + m_blockSize - 1) / m_blockSize;
    }
}

bool CFilterChain::nextPiece(bool first)
{
    // The remaining segments or blocks of the current line come first; only then does the search
    // move to the next line.
    if (!first && m_segment < m_segments - 1) {
        ++m_segment;
        return true;
    }
    std::vector<bool> listed(m_settings.lines.size(), false);
    for (int k : m_settings.listed)
        if (k >= 0 && k < static_cast<int>(listed.size())) listed[k] = true;
    // Lines are taken in record order, whatever the order of the entries in listed.
    for (int l = first ? 0 : m_line + 1; l < static_cast<int>(m_settings.lines.size()); ++l) {
        if (!listed[l]) continue;
        const LineSelection& s = m_settings.lines[l];
        // A line with an FFT length but no segment has nothing to transform.
        const bool takes = m_settings.FrequencyMode() ? s.fftLength > 0 && s.segmentCount > 0 : s.Rows() > 1;
        if (!takes) continue;
        m_line = l;
        m_segment = 0;
        prepareLine();
        return true;
    }
    return false;
}

bool CFilterChain::Start(HWND notify)
{
    m_notify = notify;
    m_cancel = false;
    m_errors.clear();
    m_processed = m_pieces = 0;
    // No real percentage equals -1, so the first report always sends its text, even for 0.
    m_lastPercent = -1;
    m_longestHandOver = m_handOvers = m_wakes = 0;
    m_handOverCount = 0;
    m_readNs = 0;
    m_transformNs = m_writeNs = 0;
    m_total = 0;
    const bool frequency = m_settings.FrequencyMode();
    // Adds up the same lengths that startPiece later puts into m_pieceLength: full FFT windows in
    // the frequency domain, rows in the space domain. Lines of a single row are left out, as in
    // nextPiece.
    for (int k : m_settings.listed) {
        const LineSelection& s = m_settings.lines[k];
        if (frequency)
            m_total += static_cast<std::int64_t>(s.segmentCount) * s.fftLength;
        else if (s.Rows() > 1)
            m_total += s.Rows();
    }
    // Must come before nextPiece, because prepareLine divides by the block size.
    m_blockSize = BlockSize(m_total);
    if (progressText) {
        progressText(!frequency                 ? "Filtering data......"
                     : m_settings.transformOnly ? "Transform data to frequency domain"
                                                : "Transform data to frequency domain and filter data");
        progressText("0 %");
    }
    // When no line qualifies, no worker starts and no report will ever arrive, so the caller must
    // not wait for one.
    if (!nextPiece(true)) return false;
    // Clears the time of an earlier run's last report, which startPiece would otherwise count as a
    // hand-over.
    m_reported = 0;
    startPiece();
    return true;
}

void CFilterChain::startPiece()
{
    // The window is read from the session on the calling thread and then moved into the worker's
    // closure, so the worker owns its data and does not touch the session.
    const LineSelection& s = m_settings.lines[m_line];
    const int line = m_line;
    std::function<void()> body;
    if (m_settings.FrequencyMode()) {
        const SegmentWindow w = WindowOf(s, m_segment);
        const int n = s.fftLength;
        std::vector<double> values(n);
        const std::int64_t t0 = nowNs();
        ReadValues(m_session, line, m_settings.channel, w.start, n, values.data());
        m_readNs += nowNs() - t0;
        bool missing = false;
        // The transform takes complex values counted from index 1: real part k at 2k + 1,
        // imaginary part at 2k + 2, slot 0 unused. For n = 4 that makes 9 slots, with the last
        // sample at 7 and 8. The imaginary parts stay 0.
        std::vector<double> buffer(2 * static_cast<std::size_t>(n) + 1, 0.0);
        for (int k = 0; k < n; ++k) {
            if (values[k] == kMissing) missing = true;
            buffer[2 * k + 1] = values[k];
        }
        m_pieceLength = n;
        const int segment = m_segment;
        body = [this, b = std::move(buffer), line, segment, w, missing]() mutable {
            fftWorker(std::move(b), line, segment, w, missing);
        };
    } else {
        const BlockWindow b = BlockOf(s, m_segment, m_blockSize, m_settings.filter.halfWidth);
        std::vector<double> window(std::max(0L, b.length));
        const std::int64_t t0 = nowNs();
        ReadValues(m_session, line, m_settings.channel, b.start, b.length, window.data());
        m_readNs += nowNs() - t0;
        // Only the rows the block will write count as progress. Those read around them for the
        // filter's half width do not, since they belong to neighbouring blocks.
        m_pieceLength = b.last - b.first + 1;
        body = [this, v = std::move(window), line, b]() mutable {
            spaceWorker(std::move(v), line, b);
        };
    }
    // Set before the thread starts, as its report clears the flag again.
    m_running = true;
    ++m_pieces;
    m_current = std::make_unique<CWorkerThread>();
    m_current->Start(std::move(body));
    if (const std::int64_t t = m_reported.exchange(0); t != 0) {
        const double us = (nowNs() - t) / 1000.0;
        m_longestHandOver = std::max(m_longestHandOver, us);
        m_handOvers += us;
        ++m_handOverCount;
    }
}

void CFilterChain::report(const char* text)
{
    // Stamped before the send, so that OnStatus can tell how long the message took to arrive. The
    // send returns only after the handler has finished, and by then the next worker may already be
    // running.
    m_reported = nowNs();
    ::SendMessage(m_notify, UM_WORKER_STATUS, 0, reinterpret_cast<LPARAM>(text));
}

void CFilterChain::fftWorker(std::vector<double> buf, int line, int segment, SegmentWindow w, bool missing)
{
    const int n = m_settings.lines[line].fftLength;
    if (missing) {
        // Nothing is transformed or written for this segment. Entries from different workers
        // cannot overlap in time, because the next worker starts only in answer to the report
        // below.
        m_errors.push_back(
            {line, segment, static_cast<std::int32_t>(w.start), static_cast<std::int32_t>(w.start + n - 1)});
        buf = {};
        // An error does not stop the chain: OnStatus counts the piece as processed and goes on to
        // the next.
        report("Error End");
        return;
    }
    std::int64_t t0 = nowNs(), writing = 0;
    double sum = 0;
    for (int k = 0; k < n; ++k) sum += buf[2 * k + 1];
    // The mean is taken out before the transform, so the stored spectrum describes the data
    // without its constant part; the filtered rows get it back further down.
    const double mean = sum / n;
    for (int k = 0; k < n; ++k) buf[2 * k + 1] -= mean;
    Export_Fourier_Transform_1D_Double(buf.data(), static_cast<unsigned long>(n), 1);
    // Each segment has its own range in the spectrum file even where windows share rows: with n =
    // 1024, segment 2 fills locations 2048 to 3071.
    const long at = static_cast<long>(segment) * n;
    std::vector<double> block(n);
    auto put = [&](int chan) {
        // Write time is collected apart, so that it can be subtracted from the transform time at
        // the end.
        const std::int64_t w0 = nowNs();
        m_spectrum.WriteProfChanDataToFile(block.data(), block.size() * sizeof(double), chan, line, at);
        writing += nowNs() - w0;
    };
    block = m_frequencies;
    put(0);
    for (int k = 0; k < n; ++k) block[k] = buf[2 * k + 1];
    put(1);
    for (int k = 0; k < n; ++k) block[k] = buf[2 * k + 2];
    put(2);
    if (!m_settings.transformOnly) {
        // Both parts are multiplied by the same real factor, which changes the amplitude and, for
        // positive factors, keeps the phase.
        for (int k = 0; k < n; ++k) {
            buf[2 * k + 1] *= m_response[k];
            buf[2 * k + 2] *= m_response[k];
        }
        for (int k = 0; k < n; ++k) block[k] = buf[2 * k + 1];
        put(3);
        for (int k = 0; k < n; ++k) block[k] = buf[2 * k + 2];
        put(4);
        block = m_response;
        put(5);
        Export_Fourier_Transform_1D_Double(buf.data(), static_cast<unsigned long>(n), -1);
        std::vector<double> out;
        out.reserve(w.last - w.first + 1);
        // Only rows first to last of the window are stored. With start 100, row 110 is sample 10
        // and is read from buf[21]. The division by n undoes the scaling of the forward and
        // inverse pair. The mean returns with the gain of the first coefficient: a mean of 50 adds
        // 50 for a gain of 1 and nothing for 0.
        for (long row = w.first; row <= w.last; ++row)
            out.push_back(buf[2 * (row - w.start) + 1] / n + m_response[0] * mean);
        const std::int64_t w0 = nowNs();
        m_filtered.WriteProfChanDataToFile(out.data(), out.size() * sizeof(double), 0, line, w.first);
        writing += nowNs() - w0;
    }
    buf = {};
    m_transformNs += nowNs() - t0 - writing;
    m_writeNs += writing;
    report("Successful End");
}

void CFilterChain::spaceWorker(std::vector<double> window, int line, BlockWindow b)
{
    const std::int64_t t0 = nowNs();
    const int len = static_cast<int>(window.size());
    // Starts out as missing, so a kind without a case below writes 1e30 and not stray values.
    std::vector<double> out(len, kMissing);
    const FilterParameters& p = m_settings.filter;
    switch (p.kind) {
    case FilterKind::Mean: Export_OneD_Mean_Filter_Double_Version(window.data(), out.data(), len, p.halfWidth); break;
    case FilterKind::Median:
        Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(window.data(), out.data(), len, p.halfWidth);
        break;
    case FilterKind::Gaussian:
        Export_OneD_Gaussian_Filter_Double_Version(window.data(), out.data(), len, p.deviation, p.halfWidth);
        break;
    default: break;
    }
    const std::int64_t t1 = nowNs();
    // Skips the leading margin: a block starting at 990 that owns rows 1000 to 1999 writes 1000
    // values from offset 10.
    m_filtered.WriteProfChanDataToFile(out.data() + (b.first - b.start),
                                       static_cast<std::size_t>(b.last - b.first + 1) * sizeof(double), 0, line,
                                       b.first);
    m_transformNs += t1 - t0;
    m_writeNs += nowNs() - t1;
    window = {};
    out = {};
    report("Successful End");
}

CFilterChain::Step CFilterChain::OnStatus(const char* text)
{
    if (!text) return Step::Ignored;
    if (std::strstr(text, "Cancel")) {
        // Only raises the flag. The piece in work finishes normally, and its report then ends the
        // run.
        m_cancel = true;
        return Step::Ignored;
    }
    if (!std::strstr(text, "Successful End") && !std::strstr(text, "Error End")) return Step::Ignored;
    if (const std::int64_t t = m_reported.load(); t != 0) m_wakes += (nowNs() - t) / 1000.0;
    m_running = false;
    // Must be added before startPiece puts the next piece's length into m_pieceLength.
    m_processed += m_pieceLength;
    const int percent = m_total > 0 ? static_cast<int>(m_processed * 100.0 / m_total) : 100;
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        if (progressText) progressText(std::to_string(percent) + " %");
    }
    // The worker that reported before has left its send; the one reporting now has not: it is kept, and joined
    // at the next report or at the end. The join comes before the next worker starts, so that no other worker
    // can send while it waits.
    m_finished.reset();
    m_finished = std::move(m_current);
    // Checked before looking for another piece, so a cancel that arrives during the last piece
    // still ends as Cancelled.
    if (m_cancel) return Step::Cancelled;
    if (!nextPiece(false)) return Step::Finished;
    startPiece();
    return Step::Running;
}

// ------------------------------------------------------------------------------------------------ driver

namespace {

// The window a run without a dialog reports to.
class CChainWindow : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    explicit CChainWindow(CFilterChain& chain) : m_chain(chain) { }
    LRESULT OnWorkerStatus(WPARAM, LPARAM text)
    {
        last = m_chain.OnStatus(reinterpret_cast<const char*>(text));
        // Asked only when another piece has just been started. The result is not stored in last,
        // so RunFilter keeps waiting until that piece reports and the chain answers Cancelled.
        if (last == CFilterChain::Step::Running && cancel && cancel()) m_chain.OnStatus("Cancel");
        return 0;
    }
    // Begins as Running so that RunFilter waits even before the first report.
    CFilterChain::Step last = CFilterChain::Step::Running;
    std::function<bool()> cancel;

private:
    CFilterChain& m_chain;
};

BEGIN_MESSAGE_MAP(CChainWindow, CWnd)
ON_MESSAGE(UM_WORKER_STATUS, &CChainWindow::OnWorkerStatus)
END_MESSAGE_MAP()

}  // namespace

KVToolStatus RunFilter(CFilterChain& chain, const KVToolProgress& progress)
{
    if (const std::string problem = chain.CreateFiles(); !problem.empty()) {
        AfxMessageBox(problem);
        return KVToolStatus::Failed;
    }
    CChainWindow window(chain);
    window.CreateMessageOnly();
    window.cancel = progress.cancel;
    if (progress.step) {
        // Set after CreateFiles, so only the percentages of the run itself reach the caller; step
        // names without a percent sign are dropped.
        chain.progressText = [&](const std::string& text) {
            if (text.find('%') != std::string::npos) progress.Step(std::atoi(text.c_str()));
        };
    }
    if (!chain.Start(window)) {
        window.DestroyWindow();
        // A selection with nothing to filter counts as done, not as a failure.
        return KVToolStatus::Done;
    }
    // The workers' sends are answered only while this thread pumps messages. If the pump returns
    // before the run has ended, the loop enters it again, so a slow piece does not cut the run
    // short.
    while (window.last == CFilterChain::Step::Running || window.last == CFilterChain::Step::Ignored)
        KVPumpUntil(
            [&] { return window.last == CFilterChain::Step::Finished || window.last == CFilterChain::Step::Cancelled; },
            60000);
    // The function refers to the caller's progress object, which the chain may outlive.
    chain.progressText = nullptr;
    window.DestroyWindow();
    return window.last == CFilterChain::Step::Cancelled ? KVToolStatus::Cancelled : KVToolStatus::Done;
}

}  // namespace kvfilter
