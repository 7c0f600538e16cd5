/*
 * Gives the tests one row per built-in ellipsoid, indexed 1 to 26 in order, so a loop can hand the
 * index to the exports and build the same figure for the reference from the axis and flattening. A
 * row whose inverse flattening is 0 has none tabulated, so the figure has to be read through
 * InverseFlattening, not from the field.
 */
#pragma once
// The built-in ellipsoids as the library documents them: semi-major axis and inverse flattening. Entry 2 is
// defined by its squared axis ratio b²/a² = 0.99332945985.
#include <cmath>

namespace mapproj_test {

struct EllipsoidRow {
    int index;
    const char* label;
    double a;
    double inverseFlattening;
};

inline constexpr double kModifiedAiryRatio = 0.99332945985;

inline const EllipsoidRow kEllipsoids[] = {
    {1, "AIRY", 6377563.396, 299.3249646},
    {2, "MOD-AIRY", 6377340.189, 0.0},
    {3, "AUST-NAT", 6378160.0, 298.25},
    {4, "BESSEL-1841", 6377397.155, 299.1528128},
    {5, "CLARKE-1866", 6378206.4, 294.9786982},
    {6, "CLARKE-1880", 6378249.145, 293.465},
    {7, "EVEREST", 6377276.345, 300.8017},
    {8, "MOD-EVEREST", 6377304.063, 300.8017},
    {9, "FISCHER-MER", 6378166.0, 298.3},
    {10, "FISCH-ASIA", 6378155.0, 298.3},
    {11, "FISCHER-68", 6378150.0, 298.3},
    {12, "GEODETIC-67", 6378160.0, 298.247167427},
    {13, "GEODETIC-80", 6378137.0, 298.257222101},
    {14, "HELMERT-06", 6378200.0, 298.3},
    {15, "HOUGH", 6378270.0, 297.0},
    {16, "INTERNAT", 6378388.0, 297.0},
    {17, "KRASSOVSKY", 6378245.0, 298.3},
    {18, "S-AMER-1969", 6378160.0, 298.25},
    {19, "WGS-60", 6378165.0, 298.3},
    {20, "WGS-66", 6378145.0, 298.25},
    {21, "WGS-72", 6378135.0, 298.26},
    {22, "WGS-84", 6378137.0, 298.257223563},
    {23, "NAD-83", 6378137.0, 298.25722210103},
    {24, "JAD69", 6378206.4, 294.9787},
    {25, "CLARKE_1880IGN", 6378249.2, 293.46602},
    {26, "PSAD56", 6378388.0, 297.0},
};

inline double InverseFlattening(const EllipsoidRow& row)
{
    // For entry 2 the flattening is 1 - b/a with b/a = sqrt(0.99332945985), about 0.9966591, which
    // gives an inverse of about 299.325.
    return row.inverseFlattening != 0.0 ? row.inverseFlattening : 1.0 / (1.0 - std::sqrt(kModifiedAiryRatio));
}

}  // namespace mapproj_test
