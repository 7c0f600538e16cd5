#pragma once
// Absolute gravity from a base station: every reading minus the reading at the base station plus the base
// station's known absolute gravity, written into a channel. The dialog fills the settings and calls the run.
#include <string>
#include <vector>

#include "GravChannels.h"
#include "kv/core/FileSession.h"
#include "kv/tool_run.h"

namespace kvgrav {

// One entry of the station list: a distinct text of the station channel and the location of its first
// occurrence among the locations not marked deleted, counted over all locations of all lines in file order
// (deleted ones included, as whole-channel reads count them).
struct StationEntry {
    std::string text;
    long location = -1;
};
// The station list of a channel: the distinct texts of its values at the locations not marked deleted (dates
// and times as the channel shows them, other floating values "%f", integers "%d", texts with their trailing
// blanks), sorted byte-wise.
std::vector<StationEntry> StationEntries(CFileSession& session, int channel);

struct AbsGravitySettings {
    int stationChannel = -1;  // file channel index
    long referenceLocation = -1;  // the chosen entry's location; -1 when the list is empty
    double absoluteGravity = 0;  // mGal
    int readingChannel = -1;
    OutputChoice output{true, -1, {}, "AbsGravity"};
};

struct AbsGravityResult {
    KVToolStatus status = KVToolStatus::Refused;
    int output = -1;
};

AbsGravityResult RunAbsGravity(CFileSession& session, const AbsGravitySettings& settings,
                               const KVToolProgress& progress = {});

}  // namespace kvgrav
