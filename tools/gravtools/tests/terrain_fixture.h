#pragma once
// Ground for the terrain corrections: rising linearly from a station's height to h at the inner radius r1 and
// flat at h from there on, so the ring r1..r2 and the zone inside it have closed forms.
#include <cmath>
#include <string>
#include <vector>

#include "TerrainCorrection.h"
#include "kv/core/KVGridFile.h"
#include "kv/gravity/grav_reduce.h"
#include "terrain_closed_form.h"

namespace terraintest {

// The innermost zone of the 360 points, as the engine gives it.
inline double LocalZone(double r1, double h)
{
    std::vector<double> x, y, z;
    RimPoints(r1, h, x, y, z);
    std::vector<double> d(x.size(), kDensity);
    double c = 0;
    Export_CalculateInnerMostTerrainCorrection(static_cast<int>(x.size()), x.data(), y.data(), z.data(), d.data(), c);
    return c;
}

// A grid of cell-sized squares reaching past r2 on every side of the station (sx, sy) at height base.
inline kvgrav::TerrainGrid ConeGrid(double cell, double r1, double r2, double h, double sx, double sy, double base)
{
    kvgrav::TerrainGrid g;
    const double half = r2 + 4 * cell;
    const int n = static_cast<int>(std::ceil(2 * half / cell)) + 1;
    g.nU = g.nV = n;
    g.xMin = std::floor((sx - half) / cell) * cell;
    g.yMin = std::floor((sy - half) / cell) * cell;
    g.xMax = g.xMin + (n - 1) * cell;
    g.yMax = g.yMin + (n - 1) * cell;
    g.elevations.resize(static_cast<std::size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double d = std::hypot(g.xMin + i * cell - sx, g.yMin + j * cell - sy);
            g.elevations[i + static_cast<std::size_t>(n) * j] = base + h * std::min(d / r1, 1.0);
        }
    return g;
}

// Saves the grid as a grid file centred on its middle; returns the path.
inline std::string SaveGrid(const kvgrav::TerrainGrid& g, const std::string& path)
{
    const double xc = (g.xMin + g.xMax) / 2, yc = (g.yMin + g.yMax) / 2;
    const std::size_t n = g.elevations.size();
    std::vector<double> x(n), y(n), z = g.elevations;
    const double dx = (g.xMax - g.xMin) / (g.nU - 1), dy = (g.yMax - g.yMin) / (g.nV - 1);
    for (int j = 0; j < g.nV; ++j)
        for (int i = 0; i < g.nU; ++i) {
            x[i + static_cast<std::size_t>(g.nU) * j] = g.xMin + i * dx;
            y[i + static_cast<std::size_t>(g.nU) * j] = g.yMin + j * dy;
        }
    SaveTGFFile(path, g.nU, g.nV, g.xMin - xc, g.xMax - xc, g.yMin - yc, g.yMax - yc, xc, yc, 0, 0, x.data(), y.data(),
                z.data());
    return path;
}

}  // namespace terraintest
