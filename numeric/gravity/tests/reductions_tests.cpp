// The library's interface: closed-form reductions, the earth tide, the status channel and the exported names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kv/gravity/grav_reduce.h"
#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"

namespace {

// Degrees to radians for the expected values computed here; the library's own functions are called
// with angles in degrees.
constexpr double kRad = 0.017453292519943295;

TEST(NormalGravity, FormulasAndCodes)
{
    // One call and its result. Elevation enters the expected value only in the 1984 rows, through
    // the atmospheric term: 0.87 at sea level, 0.87 * exp(-0.123546), about 0.769, at 1000 m.
    struct Case {
        int formula;
        double latitude, elevation, expected;
    };
    // The squared sine of 45 degrees, 0.5. The 1967 row also needs the squared sine of twice the
    // latitude, which is 1 at 45 degrees and is written there as the factor 1.0.
    const double s45 = std::sin(45 * kRad) * std::sin(45 * kRad);
    const Case cases[] = {
        {1967, 0, 0, 978031.85},
        {0, 0, 0, 978031.85},
        {1930, 90, 0, 978049 * (1 + 0.0052884)},
        {1984, 0, 0, 978032.53359 + 0.87},
        {1984, 45, 1000,
         978032.53359 * (1 + 0.00193185265241 * s45) / std::sqrt(1 - 0.00669437999014 * s45) +
             0.87 * std::exp(-0.000123546 * 1000)},
        {1967, 45, 250, 978031.85 * (1 + 0.0053024 * s45 - 0.00000587 * 1.0)},
    };
    for (const Case& c : cases) {
        double g = 0;
        EXPECT_EQ(LatitudeCorrectionWithElevation(c.formula, c.latitude, c.elevation, g), 1) << c.formula;
        EXPECT_NEAR(g, c.expected, 1e-6) << c.formula << " at " << c.latitude;
    }
    // The code 0 is the 1967 formula; the plain export never adds the atmospheric term.
    double a = 0, b = 0;
    // Both codes must run the same arithmetic, so the results are compared exactly and not within
    // a tolerance.
    EXPECT_EQ(Export_LatitudeCorrection(0, 33.3, a), 1);
    EXPECT_EQ(Export_LatitudeCorrection(1967, 33.3, b), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Export_LatitudeCorrection(1984, 0, a), 1);
    // The equatorial value alone. The same code and latitude give 0.87 more through
    // LatitudeCorrectionWithElevation at elevation 0.
    EXPECT_DOUBLE_EQ(a, 978032.53359);
}

TEST(NormalGravity, MissingInputsAndUnknownCodes)
{
    double g = 0;
    // An unknown code returns -1 and still writes the output, as the blank 1e30.
    EXPECT_EQ(LatitudeCorrectionWithElevation(1980, 10, 0, g), -1);
    EXPECT_EQ(g, 1e30);
    // Cleared so that the next check sees a blank written by the next call and not the one left
    // from the call before.
    g = 0;
    // A missing elevation is refused even for 1967, whose expected value above does not depend on
    // elevation.
    EXPECT_EQ(LatitudeCorrectionWithElevation(1967, 10, 1e30, g), -1);
    EXPECT_EQ(g, 1e30);
    EXPECT_EQ(LatitudeCorrectionWithElevation(1967, 1e29, 0, g), -1);
    // A valid call comes in between so that g holds a real value; the 1e30 checked afterwards must
    // then come from the refusal of latitude -1e29.
    EXPECT_EQ(Export_LatitudeCorrection(1967, 10, g), 1);
    EXPECT_EQ(Export_LatitudeCorrection(1967, -1e29, g), -1);
    EXPECT_EQ(g, 1e30);
    EXPECT_EQ(Export_LatitudeCorrection(1980, 10, g), -1);
}

TEST(SimpleReductions, Table)
{
    // Starts at 7 so that the zero expected next can only have been stored by the call. An
    // elevation below zero is a success with correction 0, not a refusal.
    double v = 7;
    EXPECT_EQ(Export_Free_Air_Correction(-5, v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Export_Free_Air_Correction(100, v), 1);
    EXPECT_DOUBLE_EQ(v, -0.308596 * 100);
    EXPECT_EQ(Export_Free_Air_Correction(1e30, v), -1);
    EXPECT_EQ(v, 1e30);

    // Latitude 30 gives a squared sine of 0.25. With 500 m the bracket is 3.08768 - 0.0011 -
    // 0.000721 = 3.085859, and the correction about -154.29.
    EXPECT_EQ(Export_Free_Air_Correction_Full(30, 500, v), 1);
    EXPECT_NEAR(v, -0.1 * 500 * (3.08768 - 0.0044 * 0.25 - 0.000001442 * 500), 1e-12);

    EXPECT_EQ(Export_SimpleBouguerAnomaly(2.67, 100, v), 1);
    EXPECT_DOUBLE_EQ(v, 2.67 * 100 * 0.0419088);
    // The bounds for missing input apply to both arguments and both signs: a density of 1e25 and
    // an elevation of -1e26 are each refused.
    EXPECT_EQ(Export_SimpleBouguerAnomaly(1e25, 100, v), -1);
    EXPECT_EQ(v, 1e30);
    EXPECT_EQ(Export_SimpleBouguerAnomaly(2.67, -1e26, v), -1);

    // The arguments are speed, latitude and course. On course 0 the east-west term vanishes and
    // only the squared speed counts: 0.00121 * 100 = 0.121.
    EXPECT_EQ(Export_Eotvos_Correction(10, 45, 0, v), 1);
    EXPECT_DOUBLE_EQ(v, 0.00121 * 100);
    EXPECT_EQ(Export_Eotvos_Correction(0, 45, 90, v), 1);
    EXPECT_EQ(v, 0);
    // Due east at latitude 60 both terms are present: 4.04 * 20 * 0.5 + 0.00121 * 400 = 40.4 +
    // 0.484 = 40.884.
    EXPECT_EQ(Export_Eotvos_Correction(20, 60, 90, v), 1);
    EXPECT_NEAR(v, 4.04 * 20 * 0.5 + 0.00121 * 400, 1e-12);
}

// Returns the output value of the export and drops its status. A call that stored nothing would
// show up as 0.
double Tide(int y, int mo, int d, int h, int mi, double lat, double lon, double elev)
{
    double t = 0;
    Export_TIDAL(y, mo, d, h, mi, lat, lon, elev, t);
    return t;
}

TEST(EarthTide, AgreesWithLunarAndSolarPositions)
{
    std::ifstream in(std::string(KV_GRAVITY_TEST_DATA) + "/tide_reference.txt");
    ASSERT_TRUE(in) << "reference table missing";
    int y, mo, d, h, mi;
    double lat, lon, elev, expected;
    int rows = 0;
    double worst = 0, peak = 0;
    // Reading ends at the end of the table or at the first row that does not parse, so the row
    // count below has to be checked as well.
    while (in >> y >> mo >> d >> h >> mi >> lat >> lon >> elev >> expected) {
        const double t = Tide(y, mo, d, h, mi, lat, lon, elev);
        worst = std::max(worst, std::fabs(t - expected));
        peak = std::max(peak, std::fabs(expected));
        ++rows;
    }
    // 2232 hourly rows. Without this check an empty or cut table would pass, since the worst
    // difference starts at 0.
    EXPECT_EQ(rows, 3 * 31 * 24);
    // Shows that the reference has a real signal; against values near zero the limit of 0.005
    // would prove little.
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(worst, 0.005) << "largest difference in mGal";
}

TEST(EarthTide, Invariances)
{
    // 180 and -180 are one meridian; an hour later 15 degrees further west is the same hour angle.
    EXPECT_NEAR(Tide(2020, 5, 17, 8, 30, 40, 180, 0), Tide(2020, 5, 17, 8, 30, 40, -180, 0), 1e-8);
    const double now = Tide(2020, 5, 17, 8, 30, 40, 10, 0);
    const double later = Tide(2020, 5, 17, 9, 30, 40, -5, 0);
    EXPECT_NEAR(now, later, 0.002);
    // The Moon and the Sun move on during the hour, so the two values are close but not identical.
    EXPECT_NE(now, later);
    // 1000 m adds about 1.6e-4 of the radius, and changes the value in proportion.
    const double high = Tide(2020, 5, 17, 8, 30, 40, 10, 1000);
    // Both lengths are in centimetres: 1e5 / 6.37e8 is about 0.000157, so the expected ratio is
    // about 1.000157.
    EXPECT_NEAR(high / now, 1 + 1e5 / 6.37e8, 2e-5);
    // The value swings through zero over a day.
    double lo = 1, hi = -1;
    // The extremes start crossed, at 1 and -1, so that the first sample replaces both as long as
    // it lies between them.
    for (int hour = 0; hour < 24; ++hour) {
        const double t = Tide(2020, 5, 17, hour, 0, 40, 10, 0);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    EXPECT_LT(lo, 0);
    EXPECT_GT(hi, 0);
    EXPECT_LT(hi - lo, 0.4);
}

TEST(EarthTide, HoursAndMonthsBeyondTheirRangeCarry)
{
    const double base = Tide(2021, 3, 1, 1, 15, 47, 8, 400);
    // 2021 is not a leap year, so hour 25 of 28 February is 1 o'clock on 1 March.
    EXPECT_DOUBLE_EQ(Tide(2021, 2, 28, 25, 15, 47, 8, 400), base);
    // Month 0 of 2021 is December 2020, and month 13 in the next check is January 2022.
    EXPECT_DOUBLE_EQ(Tide(2020, 12, 31, 12, 0, 47, 8, 400), Tide(2021, 0, 31, 12, 0, 47, 8, 400));
    EXPECT_DOUBLE_EQ(Tide(2022, 1, 10, 6, 0, 47, 8, 400), Tide(2021, 13, 10, 6, 0, 47, 8, 400));
}

TEST(StatusChannel, TextsGoToTheRegisteredWindowOnly)
{
    kvtest::RecordingTarget window;
    window.TextParams(UM_TEXT, false, true);
    // Before any registration of this window nothing reaches it; registering sends nothing.
    double c = 0;
    std::vector<double> z(9, 0.0), rho(9, 2.67);
    Export_TOPOCORRECTION(1, 0, 10, 0, 20, 0, 20, 3, 3, z.data(), rho.data(), 10, 10, 0, c, nullptr);
    EXPECT_TRUE(window.Messages().empty());
    Export_TOPOCORRECTION(1, 0, 5, 0, 20, 0, 20, 3, 3, z.data(), rho.data(), 10, 10, 0, c, &window);
    // A null window keeps the previous one, which then receives the empty text of the registration.
    Export_TOPOCORRECTION(1, 0, 5, 0, 20, 0, 20, 3, 3, z.data(), rho.data(), 10, 10, 0, c, nullptr);
    const auto texts = window.Messages(UM_TEXT);
    const std::vector<std::string> expected = {"Starting Terrain Correction.", "", "Starting Terrain Correction."};
    // An assertion, since the loop indexes both lists and must not run past the shorter one.
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].lText, expected[i]);
        EXPECT_EQ(texts[i].wParam, 0u);
        EXPECT_FALSE(texts[i].posted);
    }
}

TEST(Interface, ExportsCarryTheirPlainNames)
{
    // With RTLD_NOLOAD dlopen returns a handle only if the library is already in the process, so
    // the names are looked up in the very copy the tests are linked with. The handle still counts
    // as a reference, which dlclose gives back.
    void* lib = dlopen("libGravReduce.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    const char* names[] = {"Export_LatitudeCorrection",
                           "LatitudeCorrectionWithElevation",
                           "Export_Free_Air_Correction",
                           "Export_Free_Air_Correction_Full",
                           "Export_SimpleBouguerAnomaly",
                           "Export_Eotvos_Correction",
                           "Export_TIDAL",
                           "Export_TOPOCORRECTION",
                           "Export_CalculateInnerMostTerrainCorrection",
                           "TRIPRISM_GRAV",
                           "TRIPRISM_GRAV_ALT",
                           "TRIANPOLY",
                           "EQUAL_THREE",
                           "EQUAL_NEW_NEW",
                           "INPOLY_CHECK",
                           "displayMessage",
                           "displayMessageText",
                           "displayMessageInit",
                           "Export_TopoCorrectionDensity",
                           "CreateRegionalGrid",
                           "CreateRegionalGridNoTest",
                           "Export_TopoGraphic_Inner_Elevation",
                           "Export_TopoGraphic_Outter_Elevation",
                           "Export_TopoGraphic_Small",
                           "Export_TopoGraphic_Large",
                           "Export_TopoGraphic_Correction",
                           "Export_TopoGraphic_SetFiles",
                           "EQUAL_NEW",
                           "ROT_VEC",
                           "TRANP",
                           "POINT_FIXNUM",
                           "DELETEFILE",
                           "VOL_FILEPOLY",
                           "ZERO_CHECK",
                           "TRIPRISMZEROCHECK",
                           "FILEPOLYZEROFORMAT_BACK",
                           "FILETETRATOPOLY",
                           "POLYFILE_POINT_XX",
                           "ITERGRID_DIM",
                           "DIM_GRID",
                           "TRIPRISM_GRID_VOL",
                           "TRIPRISM_GRID_POINT_CM"};
    // dlsym matches the exact string, so a function exported with C++ linkage would be found only
    // under its mangled name and fail here.
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // The inner routines stay inside the library.
    EXPECT_EQ(dlsym(lib, "_ZN6kvgrav10EarthTideEiiiiiddd"), nullptr);
    // C++ functions are looked up by their mangled names, since the plain ones would be absent
    // even if the functions were exported.
    for (const char* inner :
         {"_ZN6kvgrav11PrismVolumeERKSt5arrayIS0_IdLm3EELm3EES4_d", "CELL_LEVELS", "PRISM_POINTS", "PRISM_VOLUME"})
        EXPECT_EQ(dlsym(lib, inner), nullptr) << inner;
    dlclose(lib);
}

}  // namespace
