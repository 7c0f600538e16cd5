// UTM and UPS coordinates on the library's ellipsoid table with single-precision intermediates: the series of
// the universal grids as the Defense Mapping Agency gives them (DMA Technical Manual 8358.2, "The Universal
// Grids: Universal Transverse Mercator (UTM) and Universal Polar Stereographic (UPS)", 1989).
#include "projection.h"

namespace kvgrav {
namespace {

// Transcendental functions are taken in double and rounded; every other step is a single-precision operation.
float Sin(float v)
{
    return static_cast<float>(std::sin(static_cast<double>(v)));
}
float Cos(float v)
{
    return static_cast<float>(std::cos(static_cast<double>(v)));
}
float Tan(float v)
{
    return static_cast<float>(std::tan(static_cast<double>(v)));
}
float Pow(float b, float e)
{
    return static_cast<float>(std::pow(static_cast<double>(b), static_cast<double>(e)));
}

// Row numbers start at 1, as EllipsoidRow expects, so this is index 21 of its table.
constexpr int kWgs84Row = 22;

}  // namespace

Ellipsoid EllipsoidRow(int row)
{
    static const Ellipsoid kRows[26] = {
        {6377563.5f, 299.32495f}, {6377340.0f, 299.32495f}, {6378160.0f, 298.25f},    {6377397.0f, 299.1528f},
        {6378206.5f, 294.9787f},  {6378249.0f, 293.465f},   {6377276.5f, 300.8017f},  {6377304.0f, 300.8017f},
        {6378166.0f, 298.3f},     {6378155.0f, 298.3f},     {6378150.0f, 298.3f},     {6378160.0f, 298.24716f},
        {6378137.0f, 298.25723f}, {6378200.0f, 298.3f},     {6378270.0f, 297.0f},     {6378388.0f, 297.0f},
        {6378245.0f, 298.3f},     {6378160.0f, 298.25f},    {6378165.0f, 298.3f},     {6378145.0f, 298.25f},
        {6378135.0f, 298.26f},    {6378137.0f, 298.25723f}, {6378137.0f, 298.25723f}, {6378206.5f, 294.9787f},
        {6378249.0f, 293.46603f}, {6378388.0f, 297.0f},
    };
    // An unknown row gives 1e30 in both fields rather than an error, so a caller passing a
    // variable row has to test for it.
    if (row < 1 || row > 26) return {1e30f, 1e30f};
    return kRows[row - 1];
}

// Zones are 6 degrees wide and start at -180: longitude 9 gives floor(31.5) + 1 = 32. Longitude
// 180 would give 61 and is held at 60. Longitudes outside -180 to 180 are clamped to the end
// zones, not wrapped.
int UtmZone(double longitude)
{
    int zone = static_cast<int>(std::floor((longitude + 180.0) / 6.0)) + 1;
    if (zone < 1) zone = 1;
    if (zone > 60) zone = 60;
    return zone;
}

// Angles are in degrees. The zone comes from zoneLongitude, not from the point, so points on both
// sides of a zone border can share one grid; the polar branch ignores it. Results are floats
// widened to double, in steps of 0.5 m for northings between 4194304 and 8388608, so reordering
// the arithmetic can change them visibly.
void ProjectUtmUps(double longitude, double latitude, double zoneLongitude, bool polar, double& easting,
                   double& northing)
{
    const Ellipsoid ell = EllipsoidRow(kWgs84Row);
    const float a = ell.a;
    const float f = 1.0f / ell.inverseFlattening;
    const float e2 = 2.0f * f - f * f;
    const float rad = static_cast<float>(kDegToRad);

    if (polar) {
        // Universal polar stereographic: k0 0.994, false easting and northing 2000000 m.
        const float e = std::sqrt(e2);
        // The absolute latitude lets both poles share one radius formula; the hemisphere only
        // matters for the sign in the northing.
        const float phi = static_cast<float>(std::fabs(latitude)) * rad;
        const float lam = static_cast<float>(longitude) * rad;
        const float es = e * Sin(phi);
        // The factor 1.988 is twice the scale 0.994, so the scale is already in rho and must not
        // be applied again.
        const float c0 = 1.988f * a / std::sqrt(1.0f - e2) * Pow((1.0f - e) / (1.0f + e), e / 2.0f);
        const float quarter = static_cast<float>(kvnum::kPi / 4.0);
        const float rho = c0 * Tan(quarter - phi / 2.0f) * Pow((1.0f + es) / (1.0f - es), e / 2.0f);
        const float east = 2000000.0f + rho * Sin(lam);
        // Seen from above the north pole, longitude 0 points down the grid and reduces the
        // northing; in the south it points up. Longitude 90 adds rho to the easting in both.
        const float north = latitude >= 0 ? 2000000.0f - rho * Cos(lam) : 2000000.0f + rho * Cos(lam);
        easting = east;
        northing = north;
        return;
    }

    // Transverse Mercator by the series T1 to T9, scale factor 0.9996, false easting 500000 m.
    const float k0 = 0.9996f;
    // Zone 32 gives 192 - 183 = 9 degrees, the middle of its 6 degree strip.
    const double centralMeridian = 6.0 * UtmZone(zoneLongitude) - 183.0;
    double dl = longitude - centralMeridian;
    // Brings the difference into -180 up to 180, still in double. Longitude 179 in zone 1
    // (meridian -177) gives 356, then 536, 176 and finally -4. fmod keeps the sign of its
    // argument, hence the correction on the next line.
    dl = std::fmod(dl + 180.0, 360.0);
    if (dl < 0) dl += 360.0;
    dl -= 180.0;
    const float L = static_cast<float>(dl) * rad;
    const float phi = static_cast<float>(latitude) * rad;

    const float ep2 = e2 / (1.0f - e2);
    const float n = f / (2.0f - f);
    const float n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    const float A = a * (1.0f - n + 1.25f * (n2 - n3) + 81.0f / 64.0f * (n4 - n5));
    const float B = 1.5f * a * (n - n2 + 0.875f * (n3 - n4) + 55.0f / 64.0f * n5);
    const float C = 15.0f / 16.0f * a * (n2 - n3 + 0.75f * (n4 - n5));
    const float D = 35.0f / 48.0f * a * (n3 - n4 + 11.0f / 16.0f * n5);
    const float E = 315.0f / 512.0f * a * (n4 - n5);
    // Length of the meridian from the equator to phi, negative in the south. A to E are its
    // coefficients in powers of n, the third flattening.
    const float S = A * phi - B * Sin(2.0f * phi) + C * Sin(4.0f * phi) - D * Sin(6.0f * phi) + E * Sin(8.0f * phi);

    const float s = Sin(phi), c = Cos(phi);
    // The tangent grows without limit towards the poles, so latitudes close to them belong to the
    // polar branch, which the caller selects.
    const float t = s / c;
    const float t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const float nu = a / std::sqrt(1.0f - e2 * s * s);
    const float c2 = c * c, c3 = c2 * c, c5 = c3 * c2, c7 = c5 * c2;
    const float g = ep2 * c2;  // e'^2 cos^2
    const float g2 = g * g, g3 = g2 * g, g4 = g3 * g;

    // T1 to T5 go with even powers of L and make the northing; T6 to T9 go with odd powers and
    // make the easting. Every term already contains k0.
    const float T1 = S * k0;
    const float T2 = nu * s * c * k0 / 2.0f;
    const float T3 = nu * s * c3 * k0 / 24.0f * (5.0f - t2 + 9.0f * g + 4.0f * g2);
    const float T4 = nu * s * c5 * k0 / 720.0f *
                     (61.0f - 58.0f * t2 + t4 + 270.0f * g - 330.0f * t2 * g + 445.0f * g2 + 324.0f * g3 -
                      680.0f * t2 * g2 + 88.0f * g4 - 600.0f * t2 * g3 - 192.0f * t2 * g4);
    const float T5 = nu * s * c7 * k0 / 40320.0f * (1385.0f - 3111.0f * t2 + 543.0f * t4 - t6);
    const float T6 = nu * c * k0;
    const float T7 = nu * c3 * k0 / 6.0f * (1.0f - t2 + g);
    const float T8 = nu * c5 * k0 / 120.0f *
                     (5.0f - 18.0f * t2 + t4 + 14.0f * g - 58.0f * t2 * g + 13.0f * g2 + 4.0f * g3 - 64.0f * t2 * g2 -
                      24.0f * t2 * g3);
    const float T9 = nu * c7 * k0 / 5040.0f * (61.0f - 479.0f * t2 + 179.0f * t4 - t6);

    const float L2 = L * L, L3 = L2 * L, L4 = L2 * L2, L5 = L4 * L, L6 = L4 * L2, L7 = L6 * L, L8 = L4 * L4;
    // Keeps southern northings positive, since T1 is negative there. The equator itself counts as
    // north and gets 0.
    const float falseNorthing = latitude < 0 ? 10000000.0f : 0.0f;
    const float north = falseNorthing + (T1 + L2 * T2 + L4 * T3 + L6 * T4 + L8 * T5);
    // On the central meridian L is 0, leaving 500000 here and T1 plus the offset in the northing.
    // West of it L is negative and the easting falls below 500000.
    const float east = 500000.0f + (L * T6 + L3 * T7 + L5 * T8 + L7 * T9);
    easting = east;
    northing = north;
}

}  // namespace kvgrav
