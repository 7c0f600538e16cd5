#pragma once

namespace kvgrav {
// Tidal correction (mGal) of a gravity reading at a Greenwich date and time, after Longman (1959).
double EarthTide(int year, int month, int day, int hour, int minute, double latitude, double longitude,
                 double elevation);
}  // namespace kvgrav
