#pragma once
// The local terrain correction: the innermost zone of each station from points measured around it, kept in a
// second survey file in which every point carries the identifier of its station.
#include <string>
#include <vector>

#include "GravChannels.h"
#include "kv/core/FileSession.h"
#include "kv/core/KVFileUtil.h"
#include "kv/tool_run.h"

namespace kvgrav {

// The points matched to one location of the data file (indices over all locations, deleted ones counted).
struct StationPointGroup {
    long station = -1;
    std::vector<long> points;
};

// Numeric identifiers: equal within 1e-5. A missing identifier (1e30, or no finite number) matches nothing.
// A point joins the group of every data location that holds its identifier; groups come in the order of their
// first point, each group's points in file order.
std::vector<StationPointGroup> MatchNumericIds(const std::vector<double>& stationIds,
                                               const std::vector<double>& pointIds);
// Text identifiers: equal when they agree once both are padded with blanks to the wider width. A blank
// identifier matches nothing.
std::vector<StationPointGroup> MatchTextIds(const std::vector<std::string>& stationIds,
                                            const std::vector<std::string>& pointIds);

struct LocalTerrainSettings {
    // Channels (file indices) of the open file and of the correctional points file.
    int dataStation = -1, dataX = -1, dataY = -1, dataZ = -1;
    int pointStation = -1, pointX = -1, pointY = -1, pointZ = -1;
    double density = 2.67;
    OutputChoice output;
};

struct LocalTerrainResult {
    KVToolStatus status = KVToolStatus::Refused;
    int output = -1;  // the channel written
    std::vector<StationPointGroup> groups;
    int missing = 0;  // matched stations left missing (a missing coordinate or elevation of the station)
};

// One run: resolves the output, matches, computes every group and writes the whole output channel. Stations of
// no group get 0; a matched station with a missing coordinate or elevation gets the missing value; points with a
// missing coordinate or elevation are left out of their group's sum.
LocalTerrainResult RunLocalTerrain(CFileSession& session, CKVFileUtil& points, const LocalTerrainSettings& settings,
                                   const KVToolProgress& progress = {});

}  // namespace kvgrav
