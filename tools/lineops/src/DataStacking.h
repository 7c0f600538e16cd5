#pragma once
// Data stacking: every channel of a survey file is cut into groups of K blocks of P records, and each group gives
// P records, the mean of the K records at the same place in their blocks (a text record: the first of its K). The
// result is a new survey file of the input's channels. The Data Stacking dialog fills the settings, calls the
// run and shows the result against the input.
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/tool_run.h"

namespace kvlineops {

struct DataStackingSettings {
    int stacks = 0;  // K, the blocks of one group
    int samplings = 0;  // P, the records of one block
    bool separateLines = false;  // each line stacked on its own; otherwise all records as the one line "LINE1"
};

// The records the result would hold: none when the stacks are longer than the data (after the message); false
// then, and for settings without a whole positive K and P or without an open input (no message: the dialog
// never offers them).
bool CheckDataStacking(CKVFileUtil& input, const DataStackingSettings& settings);

// Checks as above (Refused), then writes the result to path (created or replaced). Failed when it cannot be
// created ("File could not be open") or written (the core's or the file's message); a result begun is removed
// then, and after a cancel. The steps: 0 before the first channel, the share of the channels done after each, 0 at the
// end.
KVToolStatus RunDataStacking(CKVFileUtil& input, const DataStackingSettings& settings, const std::string& path,
                             const KVToolProgress& progress = {});

// The stacking of one run of values (missing 1e30): floor(n / (K P)) groups of P outputs, each the mean of the
// present values among its K terms (1e30 when none is present). Values after the last whole group are dropped.
std::vector<double> StackRun(const double* values, long n, int stacks, int samplings);
// The same choice of records for a text channel: each output record is the first of its K terms (width bytes
// each).
std::vector<char> StackTextRun(const char* records, long n, int width, int stacks, int samplings);
// The number of output records of a run of n records.
long StackedCount(long n, int stacks, int samplings);

}  // namespace kvlineops
