#pragma once
// The number format of every value label of the grid view and where the axis labels stand, as pure functions.
#include <string>

#include "kv/sys/types.h"

// " %.Nf " (or " %.Ne " with exponent) with N the decimals for 0..7 and 8 otherwise: one blank on each side.
std::string FormatLabelValue(double value, BOOL exponent, int decimals);

namespace kvgrid {

// The frame of the map in device pixels.
struct AxisFrameRect {
    int left = 0, right = 0, yTop = 0, yBottom = 0;
};

// The anchor of an X label at device x (the value's), of extent cx by cy, on the top or the bottom side.
POINT XLabelAnchor(const AxisFrameRect& f, bool top, bool vertical, bool outside, int x, int cx, int cy, bool last);
// The anchor of a Y label at device y, on the left or the right side.
POINT YLabelAnchor(const AxisFrameRect& f, bool left, bool vertical, bool outside, int y, int cx, int cy);

}  // namespace kvgrid
