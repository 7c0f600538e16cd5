#pragma once
// Toolbar strips as the toolbars read them: a bitmap by id holding one picture per button side by side.
#include <string>
#include <vector>

namespace kvtest {

// The faults of the strip registered as bitmapId: it must load, be count pictures of width x height wide, and each
// picture must be a real one (more than two colours besides the toolbar grey that stands for the button face)
// and unlike every other picture of the strip (at least minDiffer pixels apart). One text per fault; empty when
// the strip is in order.
std::vector<std::string> ToolbarStripFaults(int bitmapId, int count, int width = 16, int height = 15,
                                            int minDiffer = 12);

}  // namespace kvtest
