#pragma once
// How the session, its plotter settings and its grid data read one cell as a number (not exported).
#include <cmath>
#include <cstdint>
#include <string>

#include "kv/core/FileSession.h"

namespace kvcore {

// A float or double read as a double that stands for a missing value: within 1e-4 of 1e30, of magnitude 1e30
// or more (the float marker widened is a little above 1e30), or not a number.
inline bool isInvalidNumber(double v)
{
    return !(std::fabs(v - KV_MISSING_DOUBLE) > 1e-4 && std::fabs(v) < 1e30);
}

// The value of a cell of a line as a double, a missing one (the marker of its type) as exactly 1e30. A text cell
// gives 1e30 and false.
inline bool CellAsDouble(CFileSession& session, int line, int channel, long location, double& out)
{
    float f = 0;
    double d = 0;
    int i = 0;
    std::int32_t l = 0;
    std::string text;
    DataType type = DT_TEXT;
    session.GetProfileData(line, channel, location, f, d, i, l, text, type);
    out = KV_MISSING_DOUBLE;
    switch (type) {
    case DT_FLOAT:
        if (!isInvalidNumber(f)) out = f;
        return true;
    case DT_DOUBLE:
        if (!isInvalidNumber(d)) out = d;
        return true;
    case DT_INT:
    case DT_LONG:
        if (l != KV_MISSING_INT) out = l;
        return true;
    case DT_SHORT:
        if (i < KV_MISSING_SHORT) out = i;
        return true;
    default: return false;
    }
}

}  // namespace kvcore
