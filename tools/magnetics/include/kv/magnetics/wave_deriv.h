#pragma once
// WaveDeriv: derivatives of a regular grid in the wave-number domain, and an outlier filter for a series.
//
// A grid is an array of nx row pointers, each row holding ny doubles: element [i][j] lies i cells along x
// (spacing dx) and j cells along y (spacing dy). Output grids have the same shape and belong to the caller.
// Nodes whose magnitude is 1e30 or more (or that are not numbers) are missing: they are filled with the mean
// of the other nodes before the transform and get 1e30 in every output.
//
// The vertical derivative is the derivative with respect to height (z upwards): over a source it has the
// opposite sign to the usual first vertical derivative of potential-field work, which is taken downwards.
#include "kv/export.h"

extern "C" {
// Derivatives along x, along y and vertically, after removing the mean and tapering the borders with a
// cosine (Tukey) window of taperX and taperY percent of each half-length. The input grid is changed in place
// (mean removed and tapered). Answers 0 when done; when an input is refused (sizes not powers of two, a
// spacing of 1e-10 or less, a grid whose transforms do not fit in memory) it shows a message box and answers
// the message box's result, writing nothing.
KV_EXPORT int Export_ComputeFFTDerivativesKnowPercent(int taperX, int taperY, int nx, int ny, float dx, float dy,
                                                      double** grid, double** derivX, double** derivY, double** derivZ);
// The same with 10 % tapers on both axes.
KV_EXPORT int Export_ComputeFFTDerivatives(int nx, int ny, float dx, float dy, double** grid, double** derivX,
                                           double** derivY, double** derivZ);
// result[i] = values[i] when it lies within the fences Q1 - 10.5 R and Q3 + 10.5 R of the series (R the
// spread between the quartiles; every value passes when R is not positive), else 1e30. n <= 0 writes nothing.
KV_EXPORT void Export_EliminateData(int n, double* values, double* result);
}
