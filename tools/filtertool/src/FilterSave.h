#pragma once
// Saving a run's filtered values into the survey session: into a new double channel appended after the last
// one, or over an existing channel. The values go from the temporary filtered file into the channel as the
// doubles they are, line by line in runs between deleted locations (which keep their values); the plotter's
// and the grid's data of each line written are refreshed.
#include <cstdint>
#include <string>
#include <vector>

#include "FilterRun.h"
#include "kv/tool_run.h"

class CFileSession;

namespace kvfilter {

struct SaveSettings {
    int mode = 0;  // 0: a new channel; 1: over channel
    int channel = -1;  // file channel index (mode 1)
    std::string name, units;  // the new channel (mode 0)
    // Rows the run could not filter keep the target's present values (else they become missing).
    bool keepPresent = true;
};

struct SaveResult {
    KVToolStatus status = KVToolStatus::Refused;
    int channel = -1;  // the channel written
    bool created = false;  // a channel was added
};

// The line records a run filtered: in frequency mode the listed lines with an FFT length and a replace count, in
// space mode the listed lines with more than one selected row.
std::vector<int> FilteredLines(const FilterSettings& run);
// The selected rows of those lines that could not be filtered (missing in the filtered file, not deleted).
std::int64_t UnfilteredRows(CFileSession& session, const FilterSettings& run, CKVFileUtil* filtered);

// The save. Refused with a message when there is no filtered file or the session is read-only; progress.Step
// gets the share written after each line.
SaveResult SaveFiltered(CFileSession& session, const FilterSettings& run, CKVFileUtil* filtered,
                        const SaveSettings& save, const KVToolProgress& progress = {});

}  // namespace kvfilter
