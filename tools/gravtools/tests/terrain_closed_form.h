#pragma once
// The closed forms of a ground rising linearly from a station's height to h at the inner radius r1 and flat at h
// from there on: the cone inside r1, the flat ring r1..r2, and the points on r1 that stand for the cone.
#include <cmath>
#include <vector>

namespace terraintest {

constexpr double kDensity = 2.67;
// 2 pi G rho in mGal per metre, with the G of the reductions (6.67e-11 m3/(kg s2)).
inline double TwoPiGRho()
{
    return 2 * 3.14159265358979323846 * 6.67e-6 * kDensity * 1000;
}

// The cone inside r1 (seen from its apex).
inline double Cone(double r1, double h)
{
    return TwoPiGRho() * r1 * (1 - r1 / std::hypot(r1, h));
}
// The flat ring at height h between r1 and r2.
inline double Annulus(double r1, double r2, double h)
{
    return TwoPiGRho() * ((r2 - r1) + std::hypot(r1, h) - std::hypot(r2, h));
}
inline double ClosedForm(double r1, double r2, double h)
{
    return Cone(r1, h) + Annulus(r1, r2, h);
}

// The 360 points on r1 at height h, one a degree, relative to the station.
inline void RimPoints(double r1, double h, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z)
{
    x.clear(), y.clear(), z.clear();
    for (int k = 0; k < 360; ++k) {
        const double a = k * 3.14159265358979323846 / 180;
        x.push_back(r1 * std::cos(a));
        y.push_back(r1 * std::sin(a));
        z.push_back(h);
    }
}

}  // namespace terraintest
