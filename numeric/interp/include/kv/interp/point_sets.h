#pragma once
// ScatterFit: values at scattered target points (the locations of survey lines) from the nodes of a grid or from
// another scattered point set, by Sibson's smooth natural-neighbour interpolant over a Dirichlet tessellation of
// the data. Targets outside the data's window, and every target when the tessellation cannot be built, get 1e30.
// The z coordinates and the z level are carried but do not change the results. No status reaches the caller.
#include "kv/interp/scatter_fit.h"

// Grid to points: *gridValues holds nU * nV node values, U fastest (blank nodes are no data); *out receives n
// values. The window of the tessellation is the nodes' extent, so every target inside the grid gets a value.
KV_EXPORT void Interp_From_Grid_To_Profiles(int n, float* x, float* y, float* z, float** out, OutputGrid* grid,
                                            float zLevel, float** gridValues, HWND window);
// Points to points in the frame of grid: the data (vIn: nIn pointers, each to the point's value) are cleaned first;
// *vOut receives nOut values.
KV_EXPORT void Interp_From_Profiles_To_Profiles(OutputGrid* grid, int nOut, float* xOut, float* yOut, float* zOut,
                                                float** vOut, float zLevel, int nIn, float* xIn, float* yIn, float* zIn,
                                                float** vIn, HWND window);
// The same in the coordinates of the data.
KV_EXPORT void Interp_From_Profiles_To_ProfilesNoGridInfo(int nOut, float* xOut, float* yOut, float* zOut, float** vOut,
                                                          float zLevel, int nIn, float* xIn, float* yIn, float* zIn,
                                                          float** vIn, HWND window);

extern "C" {
// Points to points with flat arrays: more than 1048576 cleaned data points are refused with a message box
// ("Grid size is too large. Try smaller size.") and nothing is written; results farther than 30 sample deviations
// from their mean become 1e30.
KV_EXPORT void Interp_From_Profiles_To_ProfilesFormal(int nOut, float* xOut, float* yOut, float* zOut, float* vOut,
                                                      float zLevel, int nIn, float* xIn, float* yIn, float* zIn,
                                                      float* vIn, HWND window);
// The same for sets value sets over the same data points (1 to 4; vIn[m] and vOut[m] set m's values), all in one
// tessellation: each set's results are bit for bit those of a call of its own as long as each data point's values
// are bad (1e30 or more in magnitude, not a number) in every set or in none; otherwise the sets are interpolated
// one by one.
KV_EXPORT void Interp_From_Profiles_To_ProfilesFormalSets(int nOut, float* xOut, float* yOut, float* zOut, float** vOut,
                                                          float zLevel, int nIn, float* xIn, float* yIn, float* zIn,
                                                          float** vIn, int sets, HWND window);
}
