// The built-in ellipsoid table and the constants each conversion derives from it.
#include <cmath>

#include "projection_internal.h"

namespace mapproj {
namespace {

// Squared axis ratio b²/a² that defines entry 2 and the Irish Grid's flattening.
constexpr double kModifiedAiryRatio = 0.99332945985;

struct Entry {
    double a;
    double inverseFlattening;  // 0: computed from kModifiedAiryRatio
};

constexpr Entry kTable[kEllipsoidCount] = {
    {6377563.396, 299.3249646},  // 1 Airy
    {6377340.189, 0.0},  // 2 modified Airy
    {6378160.0, 298.25},  // 3 Australian National
    {6377397.155, 299.1528128},  // 4 Bessel 1841
    {6378206.4, 294.9786982},  // 5 Clarke 1866, NAD 27
    {6378249.145, 293.465},  // 6 Clarke 1880
    {6377276.345, 300.8017},  // 7 Everest
    {6377304.063, 300.8017},  // 8 modified Everest
    {6378166.0, 298.3},  // 9 Fischer (Mercury)
    {6378155.0, 298.3},  // 10 Fischer (Asia)
    {6378150.0, 298.3},  // 11 Fischer 1968
    {6378160.0, 298.247167427},  // 12 Geodetic Reference System 1967
    {6378137.0, 298.257222101},  // 13 Geodetic Reference System 1980
    {6378200.0, 298.3},  // 14 Helmert 1906
    {6378270.0, 297.0},  // 15 Hough
    {6378388.0, 297.0},  // 16 International
    {6378245.0, 298.3},  // 17 Krassovsky
    {6378160.0, 298.25},  // 18 South American 1969
    {6378165.0, 298.3},  // 19 WGS 60
    {6378145.0, 298.25},  // 20 WGS 66
    {6378135.0, 298.26},  // 21 WGS 72
    {6378137.0, 298.257223563},  // 22 WGS 84
    {6378137.0, 298.25722210103},  // 23 NAD 83
    {6378206.4, 294.9787},  // 24 JAD 69
    {6378249.2, 293.46602},  // 25 Clarke 1880 (IGN)
    {6378388.0, 297.0},  // 26 PSAD 56
};

constexpr double kIrishA = 6377340.189;

Ellipsoid Derive(double a, double f)
{
    Ellipsoid ell{};
    ell.a = a;
    ell.f = f;
    ell.e2 = (2.0 - f) * f;
    ell.e = std::sqrt(ell.e2);
    ell.ep2 = ell.e2 / (1.0 - ell.e2);
    const double n = f / (2.0 - f);
    ell.n = n;
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    ell.arcA = a * (1.0 - n + 5.0 / 4.0 * (n2 - n3) + 81.0 / 64.0 * (n4 - n5));
    ell.arcB = 3.0 / 2.0 * a * (n - n2 + 7.0 / 8.0 * (n3 - n4) + 55.0 / 64.0 * n5);
    ell.arcC = 15.0 / 16.0 * a * (n2 - n3 + 3.0 / 4.0 * (n4 - n5));
    ell.arcD = 35.0 / 48.0 * a * (n3 - n4 + 11.0 / 16.0 * n5);
    ell.arcE = 315.0 / 512.0 * a * (n4 - n5);
    const double e2 = ell.e2, e4 = e2 * e2, e6 = e4 * e2;
    ell.rectify = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
    ell.foot2 = 3.0 * n / 2.0 - 27.0 * n3 / 32.0;
    ell.foot4 = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
    ell.foot6 = 151.0 * n3 / 96.0;
    ell.foot8 = 1097.0 * n4 / 512.0;
    const double e = ell.e;
    ell.upsC = std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
    ell.lccE2 = 2.0 * f - f * f;
    ell.lccE = std::sqrt(ell.lccE2);
    return ell;
}

double InverseFlattening(const Entry& entry)
{
    if (entry.inverseFlattening != 0.0) return entry.inverseFlattening;
    return 1.0 / (1.0 - std::sqrt(kModifiedAiryRatio));
}

struct Table {
    Ellipsoid entries[kEllipsoidCount + 1];  // the 26 entries, then the Irish Grid
    Table()
    {
        for (int i = 0; i < kEllipsoidCount; ++i) entries[i] = Derive(kTable[i].a, 1.0 / InverseFlattening(kTable[i]));
        entries[kEllipsoidCount] = Derive(kIrishA, 1.0 - std::sqrt(kModifiedAiryRatio));
    }
};

const Table& TheTable()
{
    static const Table table;
    return table;
}

}  // namespace

const Ellipsoid* FindEllipsoid(int index)
{
    if (index < 1 || index > kIrishGrid) return nullptr;
    return &TheTable().entries[index - 1];
}

bool GetEllipsoid(int index, double* a, double* f)
{
    if (index < 1 || index > kEllipsoidCount) return false;
    *a = kTable[index - 1].a;
    *f = 1.0 / InverseFlattening(kTable[index - 1]);
    return true;
}

int TruncateToInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

}  // namespace mapproj
