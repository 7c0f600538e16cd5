#pragma once
// What the magnetics tools share over the open session: the missing value, and the channel helpers of all the
// processing plug-ins (the channel lists of their dialogs in display order with the file channel index as item
// data, channel reads, the refusals of names that cannot be stored and of sessions that may not be written) under
// this namespace's names.
#include "kv/missing.h"
#include "kv/tools/ToolChannels.h"

namespace kvmag {

using kv::kMissing;
inline bool IsMissing(double v)
{
    return !(v < kMissing - kv::kMissingTolerance && v > -kMissing);
}

// The channel helpers of all the processing plug-ins, under this namespace's names.
using namespace kvtools;

}  // namespace kvmag
