#pragma once
// The magnetic compensation run: per line of the survey, the heading from the line's UTM coordinates, then
// MagCorrect's heading compensation of each sensor from the fluxgate vector, into the channels KV_COMP1..n.
#include <functional>
#include <string>
#include <vector>

#include "CompCoefficients.h"
#include "kv/core/FileSession.h"
#include "kv/tool_run.h"

namespace kvmag {

struct CompSettings {
    int mode = 1;  // 1: DC correction (each sensor keeps its level), 0: none
    int fluxX = -1, fluxY = -1, fluxZ = -1, utmX = -1, utmY = -1;
    std::vector<int> sensors;  // 1..10 file channel indexes
};

struct CompResult {
    KVToolStatus status = KVToolStatus::Refused;
    int linesWithoutHeading = 0;
};

// outputs: the KV_COMP channels of sensors 1..n; when empty they are appended and given back here (once per
// dialog). lineText, when set, gets "Calculation... Line: <name>" for each line.
CompResult RunCompensation(CFileSession& session, const CompSettings& settings, const CompCoefficients& coefficients,
                           std::vector<int>& outputs, const KVToolProgress& progress = {},
                           const std::function<void(const std::string&)>& lineText = {});

// The closing message of a run.
std::string CompensationDoneText(int linesWithoutHeading);

}  // namespace kvmag
