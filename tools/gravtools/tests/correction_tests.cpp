// The gravity corrections run over real survey files: the closed forms against numpy, the tide against the
// positions of the moon and the sun, the local-to-Greenwich carries against Python's datetime, the GMT
// rounding, the missing channels' messages, and missing or unusable inputs at single locations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>

#include "GravCorrection.h"
#include "grav_fixture.h"
#include "kv/core/KVDateTime.h"
#include "kv/gravity/grav_reduce.h"
#include "oracle.h"

using gravtest::M;
using gravtest::Numeric;

namespace {

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The date value of a day: the year plus the day of the year over the days of that year.
double dateValue(int year, int month, int day)
{
    // The day of the year starts at 1, so 1 June 2021 is day 152 and gives 2021 + 152/365, about
    // 2021.4164. The last day of a year gives a whole number: 31 December 2021 becomes 2022.0.
    const long long doy = kvgrav::DaysFromCivil(year, month, day) - kvgrav::DaysFromCivil(year, 1, 1) + 1;
    const long long days = kvgrav::DaysFromCivil(year + 1, 1, 1) - kvgrav::DaysFromCivil(year, 1, 1);
    return year + static_cast<double>(doy) / static_cast<double>(days);
}

// Holds the session and the result of one run. The caller has to store the result before asking
// for an output, because output() looks up the algorithm's file index in it and reads that channel
// back from the session.
struct CorrectionRun {
    explicit CorrectionRun(const kvtest::SurveyFixture& f) : o(f) { }
    gravtest::Opened o;
    kvgrav::GravCorrectionResult result;
    std::vector<double> output(int algorithm) { return gravtest::Values(o.s, result.outputs[algorithm]); }
    // The destructor body runs before the members are destroyed, so the changed flag is already
    // cleared when the session goes.
    ~CorrectionRun() { o.s.changed = FALSE; }
};

}  // namespace

TEST(GravCorrections, ClosedFormsAgreeWithNumpy)
{
    // The latitudes take in both poles, the equator and points close to them; the elevations take
    // in 0, tiny values and negative ones.
    const std::vector<double> lat = {-90, -45.5, -10, 0, 0.001, 23.4, 45, 60.25, 89.9, 90, 33.3, -67};
    const std::vector<double> elev = {0, 100, -5, 3000.5, 0.25, 8848, 1e-3, 450, -0.001, 10, 1234.5678, 70};
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < lat.size(); ++i)
        rows.push_back(std::to_string(lat[i]) + " " + std::to_string(elev[i]) + " 1.93");
    // The oracle gets the inputs as the file holds them.
    kvtest::SurveyFixture f;
    // The twelve locations are split 5 and 7 over two lines, so the results are also checked
    // across a line boundary.
    f.lines = {{"L1", 5}, {"L2", 7}};
    f.channels = {Numeric("Lat", lat), Numeric("Elev", elev)};
    for (std::size_t i = 0; i < lat.size(); ++i) {
        char row[128];
        // Seventeen significant digits bring back the same double when read, so the oracle and the
        // tool start from identical inputs. The 1.93 is the density set for the run below.
        std::snprintf(row, sizeof row, "%.17g %.17g 1.93", lat[i], elev[i]);
        rows[i] = row;
    }
    const auto expected = gravtest::Oracle("closed", rows);
    ASSERT_EQ(expected.size(), lat.size());

    for (int formula : {1930, 1967, 1984}) {
        SCOPED_TRACE(formula);
        CorrectionRun run(f);
        kvgrav::GravCorrectionSettings s;
        s.latitude = 0, s.elevation = 1, s.formula = formula, s.density = 1.93;
        // The tide is left out, so no longitude, date or time channel has to be given.
        s.checked = {true, true, false, true};
        run.result = kvgrav::RunGravCorrection(run.o.s, s);
        ASSERT_EQ(run.result.status, KVToolStatus::Done);
        const auto theoretical = run.output(kvgrav::kTheoretical), freeAir = run.output(kvgrav::kFreeAir),
                   bouguer = run.output(kvgrav::kBouguer);
        // The oracle's first three columns are the theoretical gravity for 1930, 1967 and 1984;
        // column 3 is the free-air correction and column 4 the Bouguer correction, the same for
        // all three formulas.
        const int column = formula == 1930 ? 0 : formula == 1967 ? 1 : 2;
        for (std::size_t i = 0; i < lat.size(); ++i) {
            SCOPED_TRACE(i);
            // The tolerance is relative, so where the oracle gives 0, as for the corrections at
            // elevation 0, the tool has to give exactly 0.
            EXPECT_NEAR(theoretical[i], expected[i][column], 1e-9 * std::fabs(expected[i][column]));
            EXPECT_NEAR(freeAir[i], expected[i][3], 1e-9 * std::fabs(expected[i][3]));
            EXPECT_NEAR(bouguer[i], expected[i][4], 1e-9 * std::fabs(expected[i][4]));
        }
        // A negative elevation gives a free-air correction of 0, a number, not a missing value.
        EXPECT_EQ(freeAir[2], 0.0);
    }
}

TEST(GravCorrections, TideAgreesWithTheMoonAndTheSun)
{
    struct Moment {
        int year, month, day, hour, minute;
        double lat, lon, elev;
    };
    // The moments run from 1901 to 2099 and include two leap days, a last day of a year, both
    // hemispheres, and longitudes on both sides of Greenwich.
    const Moment moments[] = {
        {1901, 3, 1, 0, 10, 47.4, 8.5, 450},  {1925, 7, 14, 6, 45, -33.9, 18.4, 10},
        {1950, 1, 1, 0, 0, 0.5, -78.5, 2800}, {1969, 7, 20, 20, 17, 28.5, -80.6, 3},
        {2000, 2, 29, 23, 59, 60, 25, 100},   {2024, 2, 29, 12, 30, -45, 170, 0},
        {2050, 10, 5, 3, 5, 35, 139.7, 40},   {2099, 12, 31, 18, 0, 64.1, -21.9, 50},
    };
    kvtest::SurveyFixture f;
    const long n = static_cast<long>(std::size(moments));
    f.lines = {{"L1", n}};
    std::vector<double> date, time, lat, lon, elev;
    for (const Moment& m : moments) {
        date.push_back(dateValue(m.year, m.month, m.day));
        // The tool cuts the time to whole minutes. A value like 6 + 45/60.0 could be rounded to
        // just below its minute, so 1e-7 hours, well under a second, is added to stay on the right
        // side.
        time.push_back(m.hour + m.minute / 60.0 + 1e-7);
        lat.push_back(m.lat), lon.push_back(m.lon), elev.push_back(m.elev);
    }
    f.channels = {Numeric("Date", date), Numeric("Time", time), Numeric("Lat", lat), Numeric("Long", lon),
                  Numeric("Elev", elev)};
    // One difference is west of Greenwich, one zero, and one has a half hour; the same survey is
    // run with each, and the oracle gets the difference in its row.
    for (float offset : {-3.0f, 0.0f, 5.5f}) {
        SCOPED_TRACE(offset);
        std::vector<std::string> rows;
        for (const Moment& m : moments) {
            char row[256];
            std::snprintf(row, sizeof row, "%d %d %d %d %d %g %.17g %.17g %.17g", m.year, m.month, m.day, m.hour,
                          m.minute, offset, m.lat, m.lon, m.elev);
            rows.push_back(row);
        }
        const auto expected = gravtest::Oracle("tide", rows);
        ASSERT_EQ(expected.size(), rows.size());
        CorrectionRun run(f);
        kvgrav::GravCorrectionSettings s;
        s.date = 0, s.time = 1, s.latitude = 2, s.longitude = 3, s.elevation = 4, s.gmtDifference = offset;
        s.checked = {false, false, true, false};
        run.result = kvgrav::RunGravCorrection(run.o.s, s);
        ASSERT_EQ(run.result.status, KVToolStatus::Done);
        const auto stored = run.output(kvgrav::kTidal);
        for (long i = 0; i < n; ++i) {
            SCOPED_TRACE(rows[static_cast<std::size_t>(i)]);
            // The stored correction has the opposite sign of the tide, which is the oracle's
            // column 5, hence the minus.
            EXPECT_NEAR(stored[i], -expected[i][5], 0.005) << "mGal";
        }
    }
}

// Local moments across days, months, years and leap days, with their GMT differences: the Greenwich moment is
// Python's, and the stored correction is exactly minus the tide of that moment.
TEST(GravCorrections, GreenwichCarriesMatchDatetimeBitForBit)
{
    struct Case {
        int year, month, day, hour, minute;
        float offset;
    };
    // Taking the difference off the local time carries the date: 2021-12-31 23:30 at -3 is
    // 2022-01-01 02:30, and 2024-03-01 01:00 at 5.5 is 2024-02-29 19:30. The years 500 and 2100
    // have no 29 February, while 1600 and 2000 have one.
    const Case cases[] = {
        {2021, 12, 31, 23, 30, -3},  {2024, 2, 29, 23, 0, -1.5}, {2024, 3, 1, 1, 0, 5.5},  {2000, 2, 29, 22, 45, -2},
        {2000, 3, 1, 0, 15, 0.5},    {2100, 3, 1, 2, 0, 3},      {2100, 2, 28, 23, 0, -1}, {1999, 1, 1, 0, 0, 12},
        {2023, 6, 15, 10, 59, 0},    {500, 3, 1, 0, 30, 1},      {1600, 3, 1, 0, 0, 0.5},  {1901, 1, 1, 0, 0, 5.5},
        {2099, 12, 31, 23, 59, -12},
    };
    kvtest::SurveyFixture f;
    const long n = static_cast<long>(std::size(cases));
    f.lines = {{"L1", n}};
    std::vector<std::string> rows;
    for (const Case& c : cases) {
        char row[128];
        std::snprintf(row, sizeof row, "%d %d %d %d %d %g", c.year, c.month, c.day, c.hour, c.minute, c.offset);
        rows.push_back(row);
    }
    const auto greenwich = gravtest::Oracle("greenwich", rows);
    ASSERT_EQ(greenwich.size(), rows.size());
    for (long i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[static_cast<std::size_t>(i)]);
        const Case& c = cases[i];
        kvgrav::CivilMinute g;
        // The minute is truncated: 59.9 minutes past the hour is still that minute.
        ASSERT_TRUE(
            kvgrav::GreenwichTime(dateValue(c.year, c.month, c.day), c.hour + (c.minute + 0.9) / 60.0, c.offset, g));
        const auto& e = greenwich[static_cast<std::size_t>(i)];
        // The oracle returns year, month, day, hour and minute as numbers, in the order
        // CivilMinute takes them.
        EXPECT_EQ(g, (kvgrav::CivilMinute{int(e[0]), int(e[1]), int(e[2]), int(e[3]), int(e[4])}));

        // Through the run, one location each.
        kvtest::SurveyFixture one;
        // A survey with a single location lets each case have its own GMT difference, which is one
        // setting for a whole run.
        one.lines = {{"L1", 1}};
        one.channels = {Numeric("Date", {dateValue(c.year, c.month, c.day)}),
                        Numeric("Time", {c.hour + c.minute / 60.0 + 1e-9}), Numeric("Lat", {47.4}),
                        Numeric("Long", {8.5}), Numeric("Elev", {450})};
        CorrectionRun run(one);
        kvgrav::GravCorrectionSettings s;
        s.date = 0, s.time = 1, s.latitude = 2, s.longitude = 3, s.elevation = 4, s.gmtDifference = c.offset;
        s.checked = {false, false, true, false};
        run.result = kvgrav::RunGravCorrection(run.o.s, s);
        double tide = 0;
        // The tide is computed directly for the oracle's Greenwich moment, so equal bits show that
        // the run arrived at that same minute and changed nothing but the sign.
        Export_TIDAL(int(e[0]), int(e[1]), int(e[2]), int(e[3]), int(e[4]), 47.4, 8.5, 450, tide);
        EXPECT_TRUE(sameBits(run.output(kvgrav::kTidal)[0], -tide));
    }
}

TEST(GravCorrections, GmtDifferenceIsCutToHalfHoursTowardsZero)
{
    // The steps are half hours towards zero, so 0.499 becomes 0 and 12.9999 becomes 12.5. The tiny
    // 0.00005 and the huge 1e6 come back as given. The cut of -0.2 may be a negative zero, since
    // == treats both zeros alike.
    const struct {
        float typed, kept;
    } cases[] = {{3.7f, 3.5f},   {3.3f, 3.0f}, {-5.6f, -5.5f}, {0.00005f, 0.00005f}, {5.75f, 5.5f}, {-3.0f, -3.0f},
                 {0.499f, 0.0f}, {0.5f, 0.5f}, {-0.2f, 0.0f},  {12.9999f, 12.5f},    {1e6f, 1e6f}};
    for (const auto& c : cases) EXPECT_EQ(kvgrav::RoundGmtDifference(c.typed), c.kept) << c.typed;
}

// Missing channels are asked for in algorithm order before anything is written.
TEST(GravCorrections, MissingChannelsAreAskedForInAlgorithmOrder)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {Numeric("Lat", {1, 2}), Numeric("Long", {3, 4}), Numeric("Elev", {5, 6}),
                  Numeric("Date", {2020.5, 2020.5}), Numeric("Time", {1, 2})};
    // The five numbers are the file indices for latitude, longitude, elevation, date and time,
    // with -1 for a channel not chosen. Several rows lack two channels, so the message shows which
    // one is asked for first: with date and time both lacking it is the date.
    const struct {
        const char* what;
        std::array<bool, 4> checked;
        int latitude, longitude, elevation, date, time;
        const char* message;
    } cases[] = {
        {"tidal without longitude, after a theoretical that has its channels",
         {true, false, true, false},
         0,
         -1,
         2,
         3,
         4,
         "Please, specify Longitude channel"},
        {"theoretical asks for latitude first",
         {true, true, false, false},
         -1,
         1,
         -1,
         3,
         4,
         "Please, specify Latitude channel"},
        {"free air asks for elevation",
         {false, true, false, false},
         0,
         1,
         -1,
         3,
         4,
         "Please, specify Elevation channel"},
        {"tidal asks for the date before the time",
         {false, false, true, false},
         0,
         1,
         2,
         -1,
         -1,
         "Please, specify Date channel"},
        {"then the time", {false, false, true, false}, 0, 1, 2, 3, -1, "Please, specify Time channel"},
        {"tidal asks for elevation last",
         {false, false, true, true},
         0,
         1,
         -1,
         3,
         4,
         "Please, specify Elevation channel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each row, so the unchanged count and the unset changed flag speak for
        // that row alone.
        gravtest::Opened o(f);
        kvgrav::GravCorrectionSettings s;
        s.checked = c.checked;
        s.latitude = c.latitude, s.longitude = c.longitude, s.elevation = c.elevation, s.date = c.date, s.time = c.time;
        kvtest::Responder r;
        r.Expect(c.message, IDOK);
        // Refused means that the inputs were turned down before any work; a write that fails gives
        // Failed instead.
        EXPECT_EQ(kvgrav::RunGravCorrection(o.s, s).status, KVToolStatus::Refused);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(o.s.GetChannelNumber(), 5);
        EXPECT_FALSE(o.s.IsFileChanged());
    }
    gravtest::Opened readOnly(f, true, "read-only.kvt");
    kvgrav::GravCorrectionSettings s;
    // The elevation that free air needs is given, so the read-only session is the one reason left
    // for the refusal.
    s.elevation = 2;
    s.checked = {false, true, false, false};
    kvtest::Responder r;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(kvgrav::RunGravCorrection(readOnly.s, s).status, KVToolStatus::Refused);
}

// Missing or unusable inputs at a location give a missing value there, for every correction, also in an
// overwritten channel and at deleted locations; the other locations are computed.
TEST(GravCorrections, UnusableInputsGiveMissingValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double day = dateValue(2021, 6, 1);
    // The flags follow from what each correction reads: theoretical gravity latitude and
    // elevation, free air and Bouguer the elevation alone, the tide all five. A missing longitude
    // therefore costs the tide only, and a missing elevation all four. The negative elevation has
    // to stay the last row, because the final check looks it up as n - 1.
    const struct {
        const char* what;
        double lat, lon, elev, date, time;
        std::array<bool, 4> missing;  // theoretical, free air, tidal, Bouguer
    } cases[] = {
        {"all given", 45, 8, 100, day, 10, {false, false, false, false}},
        {"elevation missing", 45, 8, M, day, 10, {true, true, true, true}},
        {"latitude missing", M, 8, 100, day, 10, {true, false, true, false}},
        {"longitude missing", 45, M, 100, day, 10, {false, false, true, false}},
        {"date missing", 45, 8, 100, M, 10, {false, false, true, false}},
        {"time missing", 45, 8, 100, day, M, {false, false, true, false}},
        {"elevation NaN", 45, 8, nan, day, 10, {true, true, true, true}},
        {"elevation +inf", 45, 8, inf, day, 10, {true, true, true, true}},
        {"elevation -inf", 45, 8, -inf, day, 10, {true, true, true, true}},
        {"latitude NaN", nan, 8, 100, day, 10, {true, false, true, false}},
        {"longitude -inf", 45, -inf, 100, day, 10, {false, false, true, false}},
        {"date 10001 has no text", 45, 8, 100, 10001, 10, {false, false, true, false}},
        {"date -1 has no text", 45, 8, 100, -1, 10, {false, false, true, false}},
        {"date NaN", 45, 8, 100, nan, 10, {false, false, true, false}},
        {"time 24 has no text", 45, 8, 100, day, 24, {false, false, true, false}},
        {"time -0.5 has no text", 45, 8, 100, day, -0.5, {false, false, true, false}},
        {"time NaN", 45, 8, 100, day, nan, {false, false, true, false}},
        {"negative elevation", 45, 8, -50, day, 10, {false, false, false, false}},
    };
    kvtest::SurveyFixture f;
    const long n = static_cast<long>(std::size(cases));
    // The first three rows go on L1 and the rest on L2, so a missing value on one line must not
    // spill over to the next.
    f.lines = {{"L1", 3}, {"L2", n - 3}};
    std::vector<double> lat, lon, elev, date, time, old;
    for (const auto& c : cases) {
        lat.push_back(c.lat), lon.push_back(c.lon), elev.push_back(c.elev), date.push_back(c.date);
        // The overwritten channels start out as 777, a value the checks below reject, so a
        // location the run skipped is noticed.
        time.push_back(c.time), old.push_back(777);
    }
    f.channels = {Numeric("Lat", lat),   Numeric("Long", lon),  Numeric("Elev", elev),
                  Numeric("Date", date), Numeric("Time", time), Numeric("Old1", old),
                  Numeric("Old2", old),  Numeric("Old3", old),  Numeric("Old4", old)};
    CorrectionRun run(f);
    // Deleted locations are computed like the others.
    run.o.s.MarkLocation(0, 1, 1);
    run.o.s.MarkLocation(1, 0, 1);
    kvgrav::GravCorrectionSettings s;
    s.latitude = 0, s.longitude = 1, s.elevation = 2, s.date = 3, s.time = 4, s.formula = 1967;
    s.checked = {true, true, true, true};
    // Each algorithm overwrites a channel of its own, files 5 to 8 in algorithm order, so the
    // inputs at 0 to 4 stay as they were for the whole run.
    for (int a = 0; a < 4; ++a) s.outputs[a] = {false, 5 + a, "Old", ""};
    run.result = kvgrav::RunGravCorrection(run.o.s, s);
    ASSERT_EQ(run.result.status, KVToolStatus::Done);
    for (int a = 0; a < 4; ++a) {
        const auto out = run.output(a);
        ASSERT_EQ(out.size(), std::size(cases));
        for (long i = 0; i < n; ++i) {
            SCOPED_TRACE(std::string(cases[i].what) + ", algorithm " + std::to_string(a));
            // An unusable input has to give exactly the missing value M, not NaN or infinity; a
            // usable one has to give a finite number that is neither M nor the old 777.
            if (cases[i].missing[a])
                EXPECT_EQ(out[i], M);
            else
                EXPECT_TRUE(std::isfinite(out[i]) && out[i] != M && out[i] != 777) << out[i];
        }
    }
    EXPECT_EQ(run.output(kvgrav::kFreeAir)[n - 1], 0.0) << "a negative elevation gives free air 0";
}

TEST(GravCorrections, TidesOfHugeOffsetsAreMissing)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {Numeric("Lat", {45, 46}), Numeric("Long", {8, 9}), Numeric("Elev", {1, 2}),
                  Numeric("Date", {dateValue(2021, 6, 1), dateValue(2021, 6, 2)}), Numeric("Time", {10, 11})};
    // Differences of a million hours either way, over a hundred years, leave no moment the tide is
    // given for, and neither does a full day of 24 hours. The result is a missing value, not a
    // tide of some wrapped date.
    for (float offset : {1e6f, -1e6f, 24.0f}) {
        SCOPED_TRACE(offset);
        CorrectionRun run(f);
        kvgrav::GravCorrectionSettings s;
        s.latitude = 0, s.longitude = 1, s.elevation = 2, s.date = 3, s.time = 4, s.gmtDifference = offset;
        s.checked = {false, false, true, false};
        run.result = kvgrav::RunGravCorrection(run.o.s, s);
        EXPECT_EQ(run.output(kvgrav::kTidal), (std::vector<double>{M, M}));
    }
}

// The theoretical gravity needs no longitude: latitude and elevation are read on their own.
TEST(GravCorrections, TheoreticalGravityWithoutALongitudeChannel)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    f.channels = {Numeric("LAT", {0, 45, 90}), Numeric("ELEV", {0, 10, 20})};
    CorrectionRun run(f);
    kvgrav::GravCorrectionSettings s;
    // The longitude is left unset, and with only the theoretical gravity checked it must not be
    // asked for.
    s.latitude = 0, s.elevation = 1, s.formula = 1967;
    s.checked = {true, false, false, false};
    run.result = kvgrav::RunGravCorrection(run.o.s, s);
    ASSERT_EQ(run.result.status, KVToolStatus::Done);
    const auto out = run.output(kvgrav::kTheoretical);
    for (int i = 0; i < 3; ++i) {
        double g = 0;
        // The factor 10.0 * i repeats the elevations 0, 10 and 20 of the survey, so the direct
        // call gets the same inputs as the run and the bits can be compared.
        LatitudeCorrectionWithElevation(1967, (std::vector<double>{0, 45, 90})[i], 10.0 * i, g);
        EXPECT_TRUE(sameBits(out[i], g)) << i;
    }
    EXPECT_EQ(out[0], 978031.85);
}

// Latitude, longitude and elevation are read before the first output is written: the free-air correction
// written over the elevations leaves the Bouguer correction of the same run on the old ones.
TEST(GravCorrections, ElevationsAreReadBeforeAnyOutputIsWritten)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {Numeric("ELEV", {100, 200})};
    CorrectionRun run(f);
    kvgrav::GravCorrectionSettings s;
    s.elevation = 0;
    s.checked = {false, true, false, true};
    // Free air runs before Bouguer and overwrites channel 0, the elevations that both of them use.
    s.outputs[kvgrav::kFreeAir] = {false, 0, "ELEV", ""};
    run.result = kvgrav::RunGravCorrection(run.o.s, s);
    EXPECT_EQ(gravtest::Values(run.o.s, 0), (std::vector<double>{-0.308596 * 100, -0.308596 * 200}));
    // The first value is 2.67 * 100 * 0.0419088, about 11.19, from the old elevation 100. Had the
    // elevations been read again after the overwrite, it would come from -30.8596 and be negative.
    // The density 2.67 is the settings' default.
    EXPECT_EQ(run.output(kvgrav::kBouguer), (std::vector<double>{2.67 * 100 * 0.0419088, 2.67 * 200 * 0.0419088}));
}

// The hour and minute of a time value are those its "HH:MM" text shows, over random and edge values.
TEST(GravCorrections, TimeOfDayIsWhatTheTimeTextShows)
{
    const CKVDateTime dt;
    // These lie at the ends of the day and just beside them, where rounding could turn 23:59 into
    // 24:00, or a value slightly below a full minute into the next one.
    std::vector<double> values = {0,
                                  1e-12,
                                  23.999999,
                                  23.9999999999,
                                  24,
                                  -0.0,
                                  -1e-9,
                                  12 + 59.9999999 / 60,
                                  1 + 1 / 60.0,
                                  std::nextafter(24.0, 0.0),
                                  1e300,
                                  std::numeric_limits<double>::quiet_NaN()};
    // Takes all 1440 minutes of the day, converted from text by the same class that later shows
    // them, together with the next double below each, which may belong to the minute before.
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m) {
            double v = 0;
            ASSERT_TRUE(dt.GetDoubleTime((h < 10 ? "0" : "") + std::to_string(h) + ":" + (m < 10 ? "0" : "") +
                                             std::to_string(m),
                                         0, 0, v));
            values.push_back(v);
            values.push_back(std::nextafter(v, -1.0));
        }
    std::mt19937 rng(7);
    // The range reaches an hour beyond the day at both ends, so values with no text come up too.
    // The fixed seed makes a failure repeatable.
    std::uniform_real_distribution<double> u(-1, 25);
    for (int k = 0; k < 100000; ++k) values.push_back(u(rng));
    for (double v : values) {
        std::string text;
        long long h = -1, m = -1;
        const bool made = dt.GetStringTime(v, 0, 0, text) != 0;
        // Both must agree on whether the value is a time at all; hour and minute are compared only
        // when it is.
        ASSERT_EQ(kvgrav::TimeOfDay(v, h, m), made) << v;
        if (!made) continue;
        char shown[16];
        std::snprintf(shown, sizeof shown, "%02lld:%02lld", h, m);
        ASSERT_EQ(text, shown) << std::setprecision(17) << v;
    }
}

// The date and time are read when the tide is computed, after the outputs before it are written: a theoretical
// gravity written over the date channel leaves the tide no date it can show.
TEST(GravCorrections, DateAndTimeAreReadAfterTheOutputsBeforeTheTide)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {Numeric("LAT", {45, 46}), Numeric("LONG", {8, 9}), Numeric("ELEV", {1, 2}),
                  Numeric("DATE", {dateValue(2021, 6, 1), dateValue(2021, 6, 2)}), Numeric("TIME", {10, 11})};
    CorrectionRun run(f);
    kvgrav::GravCorrectionSettings s;
    s.latitude = 0, s.longitude = 1, s.elevation = 2, s.date = 3, s.time = 4;
    s.checked = {true, false, true, false};
    // The theoretical gravity is written over channel 3, which the tide then reads as its date.
    s.outputs[kvgrav::kTheoretical] = {false, 3, "DATE", ""};
    run.result = kvgrav::RunGravCorrection(run.o.s, s);
    ASSERT_EQ(run.result.status, KVToolStatus::Done);
    // Channel 3 now holds values above 978000, far beyond the years that have a date text, so both
    // tides are missing although the channel held good dates when the run began.
    EXPECT_GT(gravtest::Values(run.o.s, 3)[0], 978000);
    EXPECT_EQ(run.output(kvgrav::kTidal), (std::vector<double>{M, M}));
}

// The day of a date value is the one its "YYYY/MM/DD" text shows, over random and edge values of every year.
TEST(GravCorrections, DayOfDateIsWhatTheDateTextShows)
{
    const CKVDateTime dt;
    // The edges are the first and last years with a text, values just outside them, and 2024 +
    // 60/366.0, which is 29 February as the 60th day of a leap year.
    std::vector<double> values = {0,         1,
                                  1e-9,      1999.9999999,
                                  2000,      2024 + 60 / 366.0,
                                  9999.9999, 10000,
                                  10000.5,   10001,
                                  -1e-9,     -1,
                                  1e300,     std::numeric_limits<double>::quiet_NaN()};
    // The years cover the leap rule's cases: 1900 and 2100 are common years, 400 and 2000 leap
    // years. Days 0 and 367 lie outside a year, so the values also run over into its neighbours.
    for (int year : {0, 4, 100, 400, 1582, 1900, 1999, 2000, 2023, 2024, 2100, 9999})
        for (int day = 0; day <= 367; day += 1) {
            const double v = year + day / (((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 366.0 : 365.0);
            values.push_back(v);
            // A day changes exactly at these quotients, so the doubles next to each one on both
            // sides show whether rounding picks the same day as the text.
            values.push_back(std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, 1e9));
        }
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 10002);
    for (int k = 0; k < 100000; ++k) values.push_back(u(rng));
    for (double v : values) {
        std::string text;
        long long days = 0;
        const bool made = dt.GetStringDate(v, 0, text) != 0;
        // DayOfDate has to refuse exactly the values for which no text is made; the day number is
        // compared only for the others.
        ASSERT_EQ(kvgrav::DayOfDate(v, days), made) << std::setprecision(17) << v << " " << text;
        if (!made) continue;
        long long y = 0;
        int m = 0, d = 0;
        // The day count is turned back into year, month and day, so this also checks that
        // CivilFromDays undoes the count DayOfDate uses.
        kvgrav::CivilFromDays(days, y, m, d);
        char shown[32];
        // The year is printed without leading zeros, as the text has to show it for years below
        // 1000 as well, while month and day take two digits.
        std::snprintf(shown, sizeof shown, "%lld/%02d/%02d", y, m, d);
        ASSERT_EQ(text, shown) << std::setprecision(17) << v;
    }
}
