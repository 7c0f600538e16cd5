#include "kv/grid/ColorClasses.h"

#include <algorithm>
#include <vector>

namespace kvgrid {

namespace {
// How far outside [min, max] a value still takes part in equal-weight classes.
constexpr double kEqualWeightMargin = 1e-12;
// How far outside a class's bounds a value is still counted in it.
constexpr double kCountMargin = 1e-8;
// How far outside a class's bounds a value still takes its colour.
constexpr double kColourMargin = 1e-13;
}  // namespace

void ComputeClasses(const double* values, std::size_t n, double min, double max, int mode, double bounds[kClassBounds],
                    int counts[kClassBounds])
{
    std::fill(counts, counts + kClassBounds, 0);
    if (mode == EqualWeight) {
        std::vector<double> in;
        in.reserve(n);
        for (std::size_t k = 0; k < n; ++k)
            if (values[k] >= min - kEqualWeightMargin && values[k] <= max + kEqualWeightMargin) in.push_back(values[k]);
        if (in.empty()) {
            std::fill(bounds, bounds + kClassBounds, min);
            bounds[kClassBounds - 1] = max;
            return;
        }
        std::sort(in.begin(), in.end());
        const std::size_t step = in.size() / 45;
        for (int i = 0; i < 45; ++i) {
            bounds[i] = in[static_cast<std::size_t>(i) * step];
            counts[i] = static_cast<int>(step);
        }
        counts[45] = static_cast<int>(step);
        bounds[45] = max;
        return;
    }
    bounds[0] = min;
    const double step = (max - min) * 0.022222222222222223;
    for (int i = 1; i < kClassBounds; ++i) bounds[i] = bounds[i - 1] + step;
    if (bounds[45] != max) bounds[45] = max;
    for (std::size_t k = 0; k < n; ++k) {
        const double v = values[k];
        for (int i = 0; i < 45; ++i)
            if (bounds[i] - kCountMargin <= v && v <= bounds[i + 1] + kCountMargin) ++counts[i];
    }
}

COLORREF ClassColour(double v, const double* bounds, const COLORREF* palette, double valueMin, double valueMax)
{
    for (int i = 1; i < kClassBounds; ++i)
        if (bounds[i - 1] - kColourMargin <= v && v <= bounds[i] + kColourMargin) return palette[i];
    if (v > valueMax) return RGB(5, 0, 0);
    if (v < valueMin || v != v) return RGB(250, 125, 125);
    return RGB(250, 0, 0);
}

}  // namespace kvgrid
