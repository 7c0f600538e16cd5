#pragma once
// ProfileInterp: values carried from one large scattered point set (the data) to another (the targets) in chunks
// of about 8000 targets, each interpolated from the data in the cells around its targets only, so that the
// tessellation of each call stays small. Progress goes to window as UM_TEXT (" % completed N" every 20 %).
#include "kv/export.h"
#include "kv/message.h"

extern "C" {
// The cells are 50 stepX by 50 stepY in the frame turned by angle (degrees) about (origin[0], origin[1]). Up to
// 1048576 data points take one direct call in the data's own coordinates. Data points with a blank position are
// left out. vOut receives nOut values (1e30 where none is found). Returns 0; -1 for a cell size below 1e-10 or
// when work space cannot be had; nOut when nOut <= 0.
KV_EXPORT int Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfo(float stepX, float stepY, float angle,
                                                                         float* origin, int nOut, float* xOut,
                                                                         float* yOut, float* zOut, float* vOut,
                                                                         float zLevel, int nIn, float* xIn, float* yIn,
                                                                         float* zIn, float* vIn, HWND window);
// The same for sets value sets over the same data (1 to 4; vIn[m] into vOut[m]), in one tessellation per chunk:
// each set's values are bit for bit those of a call of its own.
KV_EXPORT int Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfoSets(
    float stepX, float stepY, float angle, float* origin, int nOut, float* xOut, float* yOut, float* zOut, float** vOut,
    float zLevel, int nIn, float* xIn, float* yIn, float* zIn, float** vIn, int sets, HWND window);
// The same with steps of 6.95 and 9.56, an angle of 40 degrees and the origin (395676, 6350622).
KV_EXPORT void Export_Interp_From_Profiles_To_ProfilesFormalLarge(int nOut, float* xOut, float* yOut, float* zOut,
                                                                  float* vOut, float zLevel, int nIn, float* xIn,
                                                                  float* yIn, float* zIn, float* vIn, HWND window);
}
