#pragma once
// LsqLine: the straight-line least-squares fit y = b0 + b1·x.
#include "kv/export.h"

extern "C" {
// Fits the line to the n points (x[i], y[i]); a pair holding a NaN is not a data point. stat receives 12
// summary values: mean x, mean y, variance of x, variance of y, correlation, standard errors of b0 and b1,
// degrees of freedom and sums of squares of regression and error, and the number of pairs skipped. When every
// x is the same the slope is 0 and the intercept the mean y. With no data point (n < 1, or every pair holding
// a NaN) nothing is written.
KV_EXPORT void LeastSqFit(int* n, float* x, float* y, float* b0, float* b1, float* stat);
}
