#pragma once
#include "kv/message.h"

namespace kvgrav {
// Export_TopoCorrectionDensity on the given number of worker threads (0: one per core).
int TopoCorrectionDensity(int count, const double* demLatitude, const double* demLongitude,
                          const double* demElevation, const double* demDensity, const double* stationLatitude,
                          const double* stationLongitude, const double* stationElevation, int n, double r1,
                          double r2, double* corrections, HWND window, unsigned threads);
}
