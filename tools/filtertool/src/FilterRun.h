#pragma once
// A run of the filter tool: the selected lines cut into pieces (segments in the frequency domain, blocks of rows
// in the space domain), each piece filtered on a worker thread of its own, one at a time, into two temporary
// survey files in the user's Kavrel tmp folder: the spectrum file ("TempSpectrum", six double channels, segment
// s of a line at locations s*N .. s*N + N - 1) and the filtered file ("TempFiltered", one double channel
// "Filtered" over the session's locations), both prefilled with 1e30.
//
// The user-interface thread reads each piece's window from the session before it starts the piece's worker;
// the worker touches only its buffers and the temporary files and reports "Successful End" or "Error End" with
// UM_WORKER_STATUS sent to the window that drives the chain. That window's handler calls OnStatus, which
// starts the next worker while the reporting one is still inside its send; a finished worker is joined at the
// next report or at the end, never inside its own report.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilterModel.h"
#include "kv/core/KVFileUtil.h"
#include "kv/tool_run.h"
#include "kv/ui/app.h"

class CFileSession;
class CWnd;

namespace kvfilter {

// Sent by the workers (and the progress dialog) to the window that drives the run; lParam a text holding
// "Successful End", "Error End" or "Cancel".
constexpr UINT UM_WORKER_STATUS = WM_USER + 3;
// To the progress dialog; lParam a text.
constexpr UINT UM_PROGRESS_TEXT = WM_USER + 2;
// From the line grid to the filter dialog ("RefreshResultView"), and from the spectrum plot (cursor text).
constexpr UINT UM_TEXT_OTHER = WM_USER + 0;
constexpr UINT UM_STATUS_TEXT = WM_USER + 1;

// What a run filters: the settings the dialog fills in.
struct FilterSettings {
    int channel = -1;  // file channel index
    double interval = 1.0;
    bool transformOnly = false;  // frequency mode only
    FilterParameters filter;
    std::vector<LineSelection> lines;  // one per line record of the session
    std::vector<int> listed;  // the line records taking part (the others are skipped)
    bool FrequencyMode() const { return IsFrequencyFilter(filter.kind); }
};

// A segment whose window holds a missing value (0-based line record, segment, window rows).
struct SegmentError {
    std::int32_t line, segment, first, last;
};

class CFilterChain {
public:
    CFilterChain(CFileSession& session, FilterSettings settings);
    ~CFilterChain();
    CFilterChain(const CFilterChain&) = delete;
    CFilterChain& operator=(const CFilterChain&) = delete;

    // Texts for the progress dialog: the steps and "%d %".
    std::function<void(const std::string&)> progressText;

    // Creates the temporary files (unique names, made exclusively) and deletes those of an earlier run; the
    // message to show when one could not be made, else empty.
    std::string CreateFiles();
    // Starts the first piece; the workers report to notify. False when no piece is left to run.
    bool Start(HWND notify);
    enum class Step { Ignored, Running, Finished, Cancelled };
    // The handler of UM_WORKER_STATUS on the user-interface thread.
    Step OnStatus(const char* text);
    bool IsRunning() const { return m_running; }
    // Stops the run after the piece in work (as the text "Cancel" does).
    void RequestCancel() { m_cancel = true; }

    // Results.
    const std::vector<SegmentError>& Errors() const { return m_errors; }
    const std::string& SpectrumPath() const { return m_spectrumPath; }
    const std::string& FilteredPath() const { return m_filteredPath; }
    CKVFileUtil* SpectrumFile() { return m_spectrumCreated ? &m_spectrum : nullptr; }
    CKVFileUtil* FilteredFile() { return m_filteredCreated ? &m_filtered : nullptr; }
    std::int64_t Processed() const { return m_processed; }
    std::int64_t Total() const { return m_total; }
    int BlockRows() const { return m_blockSize; }
    // Where the time of the last run went, in seconds (hand-overs: from a worker's report to the next worker's
    // start, in microseconds).
    struct Timings {
        double create = 0, reads = 0, transforms = 0, writes = 0;
        double longestHandOverUs = 0, meanHandOverUs = 0;
        double meanWakeUs = 0;  // the part of a hand-over until the report reaches the handler
    };
    Timings Times() const;
    std::int64_t Pieces() const { return m_pieces; }
    // Joins every worker and deletes the temporary files made here.
    void Release();

private:
    bool createSpectrum();
    bool createFiltered();
    bool makeUnique(const char* stem, std::string& path);
    bool nextPiece(bool first);
    void startPiece();
    void prepareLine();
    void fftWorker(std::vector<double> buffer, int line, int segment, SegmentWindow w, bool missing);
    void spaceWorker(std::vector<double> window, int line, BlockWindow b);
    void report(const char* text);

    CFileSession& m_session;
    FilterSettings m_settings;
    CKVFileUtil m_spectrum, m_filtered;
    bool m_spectrumCreated = false, m_filteredCreated = false;
    std::string m_spectrumPath, m_filteredPath;
    std::vector<double> m_frequencies, m_response;
    std::vector<SegmentError> m_errors;
    HWND m_notify = nullptr;
    bool m_running = false;
    int m_line = -1, m_segment = 0, m_segments = 0, m_blockSize = 0;
    std::int64_t m_pieceLength = 0, m_processed = 0, m_total = 0, m_pieces = 0;
    int m_lastPercent = -1;
    double m_longestHandOver = 0, m_handOvers = 0, m_wakes = 0;
    std::int64_t m_handOverCount = 0;
    // Nanoseconds: creating the files, reading windows (user-interface thread), transforms and filters, writes
    // (workers; one at a time).
    std::int64_t m_createNs = 0, m_readNs = 0;
    std::atomic<std::int64_t> m_transformNs{0}, m_writeNs{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int64_t> m_reported{0};  // when the last worker sent its report (steady clock, ns)
    std::unique_ptr<CWorkerThread> m_current, m_finished;
};

// The whole run without a dialog: the temporary files made, every piece run through the caller's event loop,
// the result left in the chain (whose files stay until it is released). progress.cancel is asked after each
// piece; Cancelled leaves nothing marked done.
KVToolStatus RunFilter(CFilterChain& chain, const KVToolProgress& progress = {});

}  // namespace kvfilter
