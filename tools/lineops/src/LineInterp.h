#pragma once
// Straight-line filling of gaps in one channel against a base channel, over plain arrays owned by the caller.
// A channel comes as four slots (float, double, int, 32-bit long) of which the caller fills one; the routines use
// the first non-empty slot in that order. Short channels come as int arrays; text channels never come here.
// Inside, values are doubles with the missing value 1e30.
#include <cstdint>

// Writes count doubles into *out from the first non-empty source: float and double missing values become 1e30
// (a float of 1e30 widened is not 1e30), int and long 2147483647 become 1e30. With every source empty nothing is
// written.
void ToDouble(double** out, long count, float* f, double* d, int* i, std::int32_t* l);

// y[k] = y[a] + t * (y[b] - y[a]) for a <= k < b, t = (x[k] - x[a]) / (x[b] - x[a]), t = 0 when the two base
// values are within 1e-6. Nothing happens when a >= b. count is not used.
void LinearFill(long count, double* x, double** y, long a, long b);

// Fills every interior run of missing values of the channel in place by LinearFill between the present values
// around it. A record whose base value is missing keeps its value, and a run whose bounding records have a
// missing base is left as it is. Values before the first and after the last present value stay missing.
void FillGaps(double* x, long count, float** f, double** d, int** i, std::int32_t** l);

// 2147483647 (the int and long missing value) for 1e30 and for every value outside the 32-bit range; otherwise
// the value truncated toward zero.
int ToLong(double v);
