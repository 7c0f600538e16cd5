#pragma once
// The synthetic terrain of the gravity benchmarks (terrain_check.py evaluates the same function).
#include <cmath>

namespace gravbench {

constexpr double kPi = 3.14159265358979323846;

// Elevation (m) at a planar position in metres.
inline double Terrain(double x, double y)
{
    const double dx = x - 52000, dy = y - 61000;
    return 800 + 300 * std::sin(2 * kPi * x / 17000) * std::cos(2 * kPi * y / 23000) +
           250 * std::exp(-(dx * dx + dy * dy) / (2 * 6000.0 * 6000.0)) + 0.002 * x;
}

// The geographic tile: 1201 x 1201 points every 3 arc seconds from (0 N, 20 E); the terrain is laid on it with
// the metres of the equator.
constexpr double kMetresPerDegreeLat = 110574.0, kMetresPerDegreeLon = 111320.0;
inline double TerrainAt(double lat, double lon)
{
    return Terrain((lon - 20.0) * kMetresPerDegreeLon, lat * kMetresPerDegreeLat);
}

}  // namespace gravbench
