// The straight-line fit that the grid geometry asks for once per survey line.
#include "kv/linalg/lsqline.h"
#include "kv/imsl/imsl.h"

namespace {
// Hands the caller's arrays to the regression unchanged. A refused fit writes nothing.
void GORLINE(int* n, float* x, float* y, float* b0, float* b1, float* stat)
{
    if (!n || !x || !y || !b0 || !b1) return;
    float intercept = 0.0f, slope = 0.0f;
    float values[12];
    if (kvimsl::RLINE(*n, x, y, intercept, slope, values).fatal()) return;
    *b0 = intercept;
    *b1 = slope;
    if (stat)
        for (int k = 0; k < 12; ++k) stat[k] = values[k];
}
}  // namespace

extern "C" void LeastSqFit(int* n, float* x, float* y, float* b0, float* b1, float* stat)
{
    GORLINE(n, x, y, b0, b1, stat);
}
