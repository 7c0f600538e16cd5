#pragma once
// The colour classes of the grid view: 46 bounds cut the display value range into 45 classes, each drawn in one
// colour of the view's 46-entry palette (entry 0 is never used).
#include <cstddef>

#include "kv/ui/gdi.h"

namespace kvgrid {

constexpr int kClassBounds = 46;
enum ClassMode { EqualRange = 0, EqualWeight = 1 };

// Bounds and counts over values between min and max. Equal range: 45 equal steps accumulated from min, the last
// bound forced to max, a value counted in every class whose bounds it lies within (1e-8 either side). Equal
// weight: bounds taken from the sorted values in [min - 1e-12, max + 1e-12], every count n / 45; with no value
// in range every bound is min but the last (max) and the counts are 0.
void ComputeClasses(const double* values, std::size_t n, double min, double max, int mode, double bounds[kClassBounds],
                    int counts[kClassBounds]);

// The colour of a value: the palette entry of the first class holding it (1e-13 either side); above the display
// range 0x000005, below it (and not a number) 0x7D7DFA, inside it but in no class 0x0000FA.
COLORREF ClassColour(double v, const double* bounds, const COLORREF* palette, double valueMin, double valueMax);

}  // namespace kvgrid
