/*
 * Copies the results of a filter run from its temporary work file into a channel of the session.
 * FilteredLines decides which lines take part, and both the count of unfiltered rows and the save
 * go through it, so they agree on the rows concerned. filteredOf then loads one line's selection
 * into memory, where element k stands for row firstRow + k. SaveFiltered settles the target
 * channel before it touches a line, then writes each line in unbroken runs around the rows that
 * must keep their values.
 */
#include "FilterSave.h"

#include <algorithm>

#include "FilterPlots.h"
#include "kv/core/FileSession.h"
#include "kv/core/GridAppData.h"
#include "kv/core/PlotterAppData.h"
#include "kv/prompt.h"
#include "kv/tools/ToolChannels.h"

namespace kvfilter {

namespace {

// The filtered values of one line's selection; what the file cannot give is missing.
std::vector<double> filteredOf(CKVFileUtil* filtered, int line, const LineSelection& s)
{
    // The vector starts out full of missing values, and a selection with a negative row count
    // gives an empty one.
    std::vector<double> v(static_cast<std::size_t>(std::max(s.Rows(), 0)), kMissing);
    ReadWorkValues(filtered, 0, line, s.firstRow, static_cast<long>(v.size()), v.data());
    return v;
}

}  // namespace

std::vector<int> FilteredLines(const FilterSettings& run)
{
    std::vector<int> out;
    for (int line : run.listed) {
        // The listed numbers are used as indices into run.lines, so those outside it are dropped
        // first. The order of the list is kept.
        if (line < 0 || line >= static_cast<int>(run.lines.size())) continue;
        const LineSelection& s = run.lines[static_cast<std::size_t>(line)];
        const bool filtered = run.FrequencyMode() ? s.fftLength != 0 && s.replaceCount != 0 : s.Rows() > 1;
        if (filtered) out.push_back(line);
    }
    return out;
}

std::int64_t UnfilteredRows(CFileSession& session, const FilterSettings& run, CKVFileUtil* filtered)
{
    std::int64_t count = 0;
    for (int line : FilteredLines(run)) {
        const LineSelection& s = run.lines[static_cast<std::size_t>(line)];
        const std::vector<double> v = filteredOf(filtered, line, s);
        // The session is asked about deletion only for values that are missing, so filtered rows
        // cost no lookup.
        for (std::size_t k = 0; k < v.size(); ++k)
            if (IsMissing(v[k]) && !session.IsProfileLocMarkedToDelete(line, s.firstRow + static_cast<long>(k)))
                ++count;
    }
    return count;
}

SaveResult SaveFiltered(CFileSession& session, const FilterSettings& run, CKVFileUtil* filtered,
                        const SaveSettings& save, const KVToolProgress& progress)
{
    SaveResult result;
    if (!filtered) {
        AfxMessageBox("There are no filtered data to save. Please run the filter again.");
        return result;
    }
    // This must come before InsertChannels, or a read-only session would be asked for a new
    // channel. The early returns up to here leave the status at its default, Refused.
    if (kvtools::RefuseReadOnly(&session)) return result;
    int target = save.channel;
    if (save.mode == 0) {
        const std::vector<int> added = kvtools::InsertChannels(session, -1, {{save.name, save.units}});
        if (added.empty()) {
            result.status = KVToolStatus::Failed;
            return result;
        }
        target = added[0];
        result.created = true;
    } else if (target < 0 || target >= session.GetChannelNumber() || session.GetColumnDataType(target) == DT_TEXT) {
        AfxMessageBox("Please select an existing channel.");
        return result;
    }
    result.channel = target;

    const std::vector<int> lines = FilteredLines(run);
    std::int64_t total = 0, written = 0;
    for (int line : lines) total += run.lines[static_cast<std::size_t>(line)].Rows();
    int shown = 0;
    progress.Step(0);
    for (int line : lines) {
        const LineSelection& s = run.lines[static_cast<std::size_t>(line)];
        const std::vector<double> v = filteredOf(filtered, line, s);
        const long count = static_cast<long>(v.size());
        // A row is left as it is when its location is deleted, or when it could not be filtered and the
        // target keeps its present value there.
        const bool anyDeleted = session.GetProfileLocationNum(line, 1) != session.GetProfileLocationNum(line, 0);
        // With rows 0 to 4 and only row 2 kept, the loop below writes rows 0 to 1 and then 3 to 4.
        // When keepPresent is off, missing values are written like others.
        auto kept = [&](long k) {
            return (anyDeleted && session.IsProfileLocMarkedToDelete(line, s.firstRow + k)) ||
                   (save.keepPresent && IsMissing(v[static_cast<std::size_t>(k)]));
        };
        long k = 0;
        while (k < count) {
            if (kept(k)) {
                ++k;
                continue;
            }
            long end = k + 1;
            while (end < count && !kept(end)) ++end;
            session.WriteProfChanDataToFile(v.data() + k, end - k, target, line, static_cast<int>(s.firstRow + k));
            k = end;
        }
        // The plotter is refreshed only for the line it currently shows, the grid for each line
        // written.
        if (CPlotterAppData* plot = session.GetPlotterAppData(); plot && line == session.GetCurrentProfile())
            plot->RefreshChannelData(target);
        if (CGridAppData* grid = session.GetGridAppData()) grid->RefreshProfileChanData(line, target);
        written += count;
        // With 300 of 1200 rows handled this gives 25. Kept rows count as handled too, and Step is
        // called only when the whole percentage changes.
        const int percent = total > 0 ? static_cast<int>(written * 100.0 / total) : 100;
        if (percent != shown) {
            progress.Step(percent);
            shown = percent;
        }
    }
    // Reached with shown still below 100 when there was no line to save, so the progress ends at
    // 100 in that case too.
    if (shown != 100) progress.Step(100);
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvfilter
