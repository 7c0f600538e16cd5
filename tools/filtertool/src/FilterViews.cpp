#include "FilterViews.h"

namespace kvfilter {

IFilterLineGrid::~IFilterLineGrid() = default;
IFilterResultPlot::~IFilterResultPlot() = default;
IFilterSpectrumPlot::~IFilterSpectrumPlot() = default;

}  // namespace kvfilter
