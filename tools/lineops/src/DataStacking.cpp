/*
 * Averages a survey's channels over groups of repeated blocks and writes the means to a new file.
 * The settings are checked first, then the result's lines and channels are declared, and only then
 * is the data written. StackedCount gives the length of a run to the check, to the declared lines
 * and to both stacking functions, so a change to its rounding reaches them together. The input
 * must be open beforehand and is left open.
 */
#include "DataStacking.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ToolFiles.h"
#include "ValueConvert.h"
#include "kv/prompt.h"
#include "kv/sys/copy.h"

namespace kvlineops {

namespace {

// Expects a result just created, still without lines or channels. A cancel or a failed write
// clears ok, which ends the loops; cancelled tells the caller which of the two it was.
bool writeResult(CKVFileUtil& input, const DataStackingSettings& s, CKVFileUtil& result, const KVToolProgress& progress,
                 bool& cancelled)
{
    const int K = s.stacks, P = s.samplings;
    bool ok = true;
    const int lines = input.GetProfileNumber();
    if (s.separateLines) {
        for (int l = 0; l < lines && ok; ++l) {
            std::string name;
            long n = 0;
            int mark = 0;
            input.GetProfileInfo(l, name, n, mark);
            ok = result.AddProfileToStructure(name, StackedCount(n, K, P)) != 0;
        }
    } else {
        ok = result.AddProfileToStructure("LINE1", StackedCount(input.GetTotalLocationNum(0), K, P)) != 0;
    }
    const int channels = input.GetChannelNumber();
    for (int c = 0; c < channels && ok; ++c)
        ok = result.AddChannelToStructure(input.GetChannelName(c), input.GetChannelUnits(c),
                                          DataType(input.GetChannelDataType(c)),
                                          RecordType(input.GetChannelRecordType(c)), input.GetChannelArraySize(c), 0,
                                          DisplayFormat(input.GetChannelDisplayFormat(c)),
                                          input.GetChannelNumDecPlaces(c), input.GetChannelTemplateFormat(c)) != 0;
    ok = ok && StartResultData(result);

    progress.Step(0);
    std::vector<int> runs;
    // Line -1 asks for the records of the whole file as one run, matching the single "LINE1"
    // declared above.
    if (s.separateLines)
        for (int l = 0; l < lines; ++l) runs.push_back(l);
    else
        runs.push_back(-1);
    // The data follows the declared structure: one channel at a time and, within it, the lines in
    // the order they were added.
    for (int c = 0; c < channels && ok; ++c) {
        // Polled between channels only, so a channel once begun is finished before a cancel takes
        // effect.
        if (progress.Cancelled()) {
            cancelled = true;
            ok = false;
            break;
        }
        const int type = input.GetChannelDataType(c);
        for (int line : runs) {
            long count = 0;
            if (type == DT_TEXT) {
                char* raw = nullptr;
                input.FillCharArrTotalChanData(c, count, raw, 0, line);
                std::unique_ptr<char[]> owned(raw);
                if (!raw) continue;
                const std::vector<char> block = StackTextRun(raw, count, input.GetChannelArraySize(c), K, P);
                // An empty block is no failure: a line shorter than K * P records stacks to
                // nothing.
                ok = block.empty() || result.WriteHuge(block.data(), block.size()) != 0;
            } else {
                double* raw = nullptr;
                input.FillDblArrTotalChanData(c, count, raw, 0, line);
                std::unique_ptr<double[]> owned(raw);
                if (!raw) continue;
                const std::vector<double> block = StackRun(raw, count, K, P);
                ok = AppendConverted(result, type, block.data(), block.size());
            }
            if (!ok) break;
        }
        progress.Step(static_cast<int>(std::trunc((c + 1) * 100.0 / channels)));
    }
    progress.Step(0);
    // Closed here so that the caller can delete the unfinished file.
    if (!ok) {
        result.CloseCurFile();
        return false;
    }
    return EndResultData(result);
}

}  // namespace

bool CheckDataStacking(CKVFileUtil& input, const DataStackingSettings& s)
{
    if (!input.IsFileOpen() || s.stacks < 1 || s.samplings < 1) return false;
    // Stacks longer than every run would give a file without a single record.
    long records = 0;
    // Lines are counted one by one because their remainders don't add up. With K = 4 and P = 20,
    // two lines of 50 points give 0 records separately, but 100 / 80 = 1 group, so 20 records, as
    // one line.
    if (s.separateLines)
        for (int l = 0; l < input.GetProfileNumber(); ++l)
            records += StackedCount(input.GetProfileLocationNum(l, 0), s.stacks, s.samplings);
    else
        records = StackedCount(input.GetTotalLocationNum(0), s.stacks, s.samplings);
    if (records == 0) {
        AfxMessageBox("The stacks are longer than the data: Number of Stacks times Number of Samplings in Stack "
                      "exceeds the number of points");
        return false;
    }
    return true;
}

KVToolStatus RunDataStacking(CKVFileUtil& input, const DataStackingSettings& settings, const std::string& path,
                             const KVToolProgress& progress)
{
    if (!CheckDataStacking(input, settings)) return KVToolStatus::Refused;
    CKVFileUtil result;
    if (!result.SetFileName(path, SVY_CREATE, progress.window)) {
        result.CloseCurFile();
        AfxMessageBox("File could not be open");
        return KVToolStatus::Failed;
    }
    bool cancelled = false;
    if (!writeResult(input, settings, result, progress, cancelled)) {
        DeleteFile(path);
        return cancelled ? KVToolStatus::Cancelled : KVToolStatus::Failed;
    }
    return KVToolStatus::Done;
}

long StackedCount(long n, int stacks, int samplings)
{
    if (n <= 0 || stacks < 1 || samplings < 1) return 0;
    // The product of two ints may not fit an int or a 32-bit long, hence the wider type. For n =
    // 1000, K = 3, P = 10: 1000 / 30 = 33 groups, 330 records.
    const long long block = static_cast<long long>(stacks) * samplings;
    return static_cast<long>(n / block * samplings);
}

std::vector<double> StackRun(const double* values, long n, int stacks, int samplings)
{
    const long count = StackedCount(n, stacks, samplings);
    std::vector<double> out(static_cast<std::size_t>(count));
    const std::size_t P = static_cast<std::size_t>(samplings), K = static_cast<std::size_t>(stacks);
    std::vector<int> present(P);
    // Group by group, the K blocks one after another: the input is read once, in order.
    for (std::size_t at = 0; at < out.size(); at += P) {
        double* sum = out.data() + at;
        std::fill_n(sum, P, 0.0);
        std::fill(present.begin(), present.end(), 0);
        // Group g starts at input value g * K * P, and at is g * P, so at * K is that start.
        const double* block = values + at * K;
        for (std::size_t s = 0; s < K; ++s, block += P)
            for (std::size_t p = 0; p < P; ++p)
                if (!IsMissing(block[p])) {
                    sum[p] += block[p];
                    ++present[p];
                }
        // Divides by the values present, not by K, so a gap doesn't pull the mean down: 4, missing
        // and 6 give 5.
        for (std::size_t p = 0; p < P; ++p) sum[p] = present[p] ? sum[p] / present[p] : kMissing;
    }
    return out;
}

std::vector<char> StackTextRun(const char* records, long n, int width, int stacks, int samplings)
{
    const long count = StackedCount(n, stacks, samplings);
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    std::vector<char> out(static_cast<std::size_t>(count) * w);
    const std::size_t P = static_cast<std::size_t>(samplings), KP = static_cast<std::size_t>(stacks) * P;
    for (std::size_t o = 0; o < static_cast<std::size_t>(count); ++o) {
        // With K = 2 and P = 3, output 4 is group 1, place 1, and copies input record 1 * 6 + 1 =
        // 7.
        const std::size_t g = o / P, p = o % P;
        std::copy_n(records + (g * KP + p) * w, w, out.data() + o * w);
    }
    return out;
}

}  // namespace kvlineops
