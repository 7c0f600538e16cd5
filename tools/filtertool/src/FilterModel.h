#pragma once
// The rules of the filter tool that need no window: the row selection of each line, the FFT length and the
// segments of a line, the windows of the segments and blocks, the page rule, the frequencies and the response of
// one FFT length, the values read from the session, and the checks of a run. The dialog keeps its state in a
// CFilterModel and the tests drive that model directly.
#include <cstdint>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/missing.h"

class CFileSession;

namespace kvfilter {

using kv::kMissing;

// The seven filters, in the order of the filter list.
enum class FilterKind { LowPass, HighPass, BandPass, BandRemove, Mean, Median, Gaussian };
constexpr int kFilterCount = 7;
const char* FilterName(FilterKind kind);
// -1 when the text names no filter.
int FilterIndex(const std::string& name);
inline bool IsFrequencyFilter(FilterKind kind)
{
    return static_cast<int>(kind) <= 3;
}

// The selection of one line record; every field 32-bit signed, rows 0-based.
struct LineSelection {
    std::int32_t fftLength = 0;  // 0: the line takes no part in frequency filtering
    std::int32_t replaceCount = 0;
    std::int32_t segmentCount = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    std::int32_t Rows() const { return lastRow - firstRow + 1; }
};

// The FFT length for a wanted length and a number of data (0 when there are too few).
int GetFftLength(long wanted, long count);
// The replace and segment counts of a line for the replace count typed and the FFT length field (which shows
// the current line's FFT length).
void SetLineSegments(LineSelection& line, long replace, long fftField);

// The window of segment s of a line: rows start .. start + fftLength - 1, replacing rows first .. last.
struct SegmentWindow {
    long start, first, last;
};
SegmentWindow WindowOf(const LineSelection& line, int segment);

// The rows of block c of a line in space mode and the window read around them.
struct BlockWindow {
    long first, last;  // the rows written
    long start, length;  // the rows read
};
BlockWindow BlockOf(const LineSelection& line, int block, int blockSize, int halfWidth);
// The rows of a space-mode block for a data total.
int BlockSize(std::int64_t total);
// Pages of r rows at page size n.
int PageCount(long rows, long pageSize);

// f(i) for i = 0 .. N-1 (mirrored above N/2); returns N/2.
int BuildFrequencies(double interval, int n, std::vector<double>& frequencies);

// The parameters of the chosen filter.
struct FilterParameters {
    FilterKind kind = FilterKind::LowPass;
    float highCut = 0.0f;
    int highOrder = 4;
    float lowCut = 0.0f;
    int lowOrder = 4;
    double bandLow = 0.0, bandHigh = 0.0;
    int bandOrder = 4;
    int halfWidth = 2;
    double deviation = 0.0;
};
// R(i) on the N frequencies: the filter's gains on the first N/2 + 1, mirrored.
void BuildResponse(const FilterParameters& p, const std::vector<double>& frequencies, std::vector<double>& response);

// One cell of the session as the filter reads it: 1e30 for a deleted location, a text channel, every missing
// marker (the floats' and doubles' 1e30 and the integer types' largest value) and a value that is no finite number.
double GetValue(CFileSession& session, int line, int channel, long row);
// count cells of one line from row first on, by the same rules, read as one block.
void ReadValues(CFileSession& session, int line, int channel, long first, long count, double* out);
// count doubles of one channel of a work file (the filtered values, the spectrum) from row first on; what the file
// cannot give is missing.
void ReadWorkValues(CKVFileUtil* file, int channel, int line, long first, long count, double* out);

// The file channel of the time list's entry k (0: the empty entry, -1).
struct Interval {
    double interval, rate;
};
// The sample interval from a time channel's first and last value of a line of n rows.
Interval IntervalFromTime(double first, double last, long rows);

// The state of the filter dialog that the rules above change: the lines, the selection of each, the fields of
// the current line.
class CFilterModel {
public:
    // Reads the session's channels and lines; false when it has no channel or no line.
    bool Load(CFileSession& session);

    std::vector<KVProfileStruct> lines;
    std::vector<LineSelection> selections;
    std::vector<int> listed;  // the line records shown in the line list (not marked deleted)
    std::vector<std::string> channelNames;  // "" then the full name of every file channel
    int channel = -1;
    int currentLine = 0;
    long longestLine = 0;

    // The fields of the dialog.
    bool selectAll = true;
    bool allLines = true;
    long fromRow = 1, toRow = 0;
    long fftField = 0;
    long replaceField = 0;
    long pageSize = 0;
    FilterKind filter = FilterKind::LowPass;
    bool frequencyMode = true;
    bool transformOnly = false;
    double interval = 1.0, rate = 1.0;

    // Texts of the line list: "%d   %s" with the 1-based line record number.
    std::vector<std::string> LineListTexts() const;
    // Makes a listed line current and shows its selection.
    void SetCurrentLine(int line);
    long TotalRows() const { return lines.empty() ? 0 : lines[currentLine].locationNum; }

    // Row selection.
    void SetSelectAll(bool on);
    void SetAllLines(bool on);
    // From/To typed (1-based).
    void SetRows(long from, long to);

    // Typed FFT length and replace count: the message of a refusal, or empty.
    std::string TypeFftLength(long m);
    std::string TypeReplaceCount(long n);
    void ApplyFftLength(long m);
    void ApplyReplaceCount(long n);

    void SetFilter(FilterKind kind);
    // Pages of the current line's selection in this mode.
    int Pages() const;

    // The checks of Run, in order; the message of the first refusal, or empty.
    std::string RunRefusal(std::int64_t* total = nullptr) const;

private:
    void showCurrent();
    void carryToAllLines();
    void shrinkFft(LineSelection& s);
};

}  // namespace kvfilter
