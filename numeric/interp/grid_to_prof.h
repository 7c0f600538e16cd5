#pragma once
// The grid-to-point and point-to-point drivers behind the point-set entry points.
#include "kv/interp/point_sets.h"

namespace scatterfit {

// Each point turned into the frame of grid (pi taken as kvnum::kPiGridRotation, 3.1415925; no exact multiples of
// 90 degrees); z copied when zCopy is given.
void RotatePoints(int count, const float* x, const float* y, const float* z, const OutputGrid* grid, float* u, float* v,
                  float* zCopy);
// Mean and sample standard deviation of the values of magnitude below 1e25.
void ValidMeanDeviation(int count, const float* values, double& mean, double& deviation);
// Targets (u, v) in the grid frame; results (n) preset to 1e30 and written where a value is found. Return the
// tessellation's last status (0, or 4 when some target lay outside the window).
int GridToProfiles(int n, const float* u, const float* v, float* results, const OutputGrid* grid,
                   const float* gridValues, HWND window);
int ProfilesToProfiles(int nOut, const float* xOut, const float* yOut, float* results, int count, const float* xData,
                       const float* yData, const float* values, HWND window, int* work, long long workSize);
// The same for several value sets over the same data points (at most four), in one tessellation and one walk:
// each set's results bit for bit those of a call of its own.
int ProfilesToProfilesSets(int nOut, const float* xOut, const float* yOut, float* const* results, int count,
                           const float* xData, const float* yData, const float* const* values, int sets, HWND window,
                           int* work, long long workSize);

// The flat point-to-point entry point with its limit of cleaned data points (80 heap cells each) as an argument.
constexpr int kFormalMaxPoints = 1048576;
void ProfilesFormal(int nOut, float* xOut, float* yOut, float* vOut, int nIn, float* xIn, float* yIn, float* zIn,
                    float* vIn, HWND window, int maxPoints);
// The same for sets value sets vIn[0..sets-1] over the same data points (at most four), into vOut[0..sets-1].
// The cleaning drops a point when any of its values is bad, so the results are those of separate calls only where
// every point is bad in all sets or in none.
void ProfilesFormalSets(int nOut, float* xOut, float* yOut, float* const* vOut, int nIn, float* xIn, float* yIn,
                        float* zIn, float* const* vIn, int sets, HWND window, int maxPoints);

}  // namespace scatterfit
