#pragma once
#include "kv/message.h"
#include "terrain_engine.h"

namespace kvgrav {
// The stations of Export_TopoCorrectionDensity on a gridded model: each projected in the model's zone, run
// through the engine on the given number of worker threads (0: one per processor this process may run on), their texts
// sent from the calling thread in station order. A station that is missing or fails gets 1e30.
void CorrectStations(const StationGrid& grid, double zoneLongitude, bool polar, const double* stationLatitude,
                     const double* stationLongitude, const double* stationElevation, int n, float r1, float r2,
                     double* corrections, unsigned threads);
// Export_TopoCorrectionDensity on the given number of worker threads (0: one per processor this process may run on).
int TopoCorrectionDensity(int count, const double* demLatitude, const double* demLongitude, const double* demElevation,
                          const double* demDensity, const double* stationLatitude, const double* stationLongitude,
                          const double* stationElevation, int n, double r1, double r2, double* corrections, HWND window,
                          unsigned threads);
}  // namespace kvgrav
