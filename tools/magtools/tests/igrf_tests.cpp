// The IGRF calculator on real sessions: its field against the independent synthesis of the field model's tests
// (fed only frames, dates and the single-precision inputs), the signs of the coordinates, missing coordinates,
// where the created channels go, its refusals in their order, and the dialog over a session.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "CalendarDlg.h"
#include "IGRFCalc.h"
#include "IGRFCalculatorDlg.h"
#include "MagChannels.h"
#include "MagToolsIds.h"
#include "kv/magtools/MagTools.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/system.h"
#include "mag_fixture.h"

using magtest::M;
using magtest::Numeric;

namespace {

// F D I per point from the synthesis script, for points "frame year month day colatitude longitude altitude".
std::vector<std::vector<double>> oracle(const std::vector<std::string>& points)
{
    const std::string in = kvtest::TestPath("points.txt"), out = kvtest::TestPath("field.txt");
    {
        std::ofstream f(in);
        for (const std::string& p : points) f << p << "\n";
    }
    const std::string cmd = std::string(KV_PYTHON " '") + KV_IGRF_ORACLE + "' '" + KV_IGRF_TABLE + "' '" + in + "' '" +
                            out + "'";
    std::vector<std::vector<double>> rows;
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "oracle failed: " << cmd;
        return rows;
    }
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        double x, y, z, F, D, I;
        s >> x >> y >> z >> F >> D >> I;
        rows.push_back({F, D, I});
    }
    return rows;
}

const std::vector<double> kLat = {45.5, -33.9, 10.25, -60.0, M, 70.0, 0.0};
const std::vector<double> kLon = {-75.7, 151.2, -10.0, 120.0, 20.0, M, 0.0};
const std::vector<double> kAlt = {100.0, 0.0, 2500.0, 50.0, 0.0, 0.0, M};

kvtest::SurveyFixture survey()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}, {"L2", 3}};
    f.channels = {Numeric("LATITUDE", kLat), Numeric("LONGITUDE", kLon), Numeric("ALT_GPS", kAlt, 0)};
    return f;
}

}  // namespace

// Both frames, both list settings, altitude from the channel and as a value, dates from the floor to the end
// of the secular variation: each location against the synthesis; a negative coordinate keeps its sign whatever
// the lists say, a missing one gives missing values.
TEST(IGRFCalculator, FieldAgainstIndependentSynthesis)
{
    kvtest::OpenedSession o(survey());
    struct Case {
        int frame, year, month, day;
        bool south, west, fromChannel;
        float value;
    };
    const Case cases[] = {
        {0, 2026, 12, 17, false, false, true, 0.0f},     {1, 1940, 1, 1, true, true, false, 300.0f},
        {0, 2029, 12, 31, true, false, true, 0.0f},      {1, 1995, 6, 15, false, true, false, 0.0f},
        {0, 1962, 2, 28, false, false, false, 12000.0f},
    };
    int incl = -1, decl = -1, intens = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        kvmag::IGRFSettings s;
        s.latitude = 0, s.longitude = 1, s.altitude = 2;
        s.frame = c.frame, s.year = c.year, s.month = c.month, s.day = c.day;
        s.south = c.south, s.west = c.west, s.altitudeFromChannel = c.fromChannel, s.altitudeValue = c.value;
        s.create = incl < 0;
        s.inclination = incl, s.declination = decl, s.intensity = intens;
        const kvmag::IGRFResult r = kvmag::RunIGRF(o.s, s);
        ASSERT_EQ(r.status, KVToolStatus::Done);
        incl = r.inclination, decl = r.declination, intens = r.intensity;
        std::vector<std::string> points;
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < kLat.size(); ++i) {
            const double alt = c.fromChannel ? kAlt[i] : c.value;
            if (kLat[i] == M || kLon[i] == M || alt == M) continue;
            const float lat = static_cast<float>(kLat[i] < 0 ? kLat[i] : (c.south ? -kLat[i] : kLat[i]));
            const float lon = static_cast<float>(kLon[i] < 0 ? kLon[i] : (c.west ? -kLon[i] : kLon[i]));
            const float altKm = static_cast<float>(static_cast<float>(alt) * 0.001);
            char p[200];
            std::snprintf(p, sizeof p, "%d %d %d %d %.9g %.9g %.9g", c.frame + 1, c.year, c.month, c.day,
                          static_cast<double>(90.0f - lat), static_cast<double>(lon), static_cast<double>(altKm));
            points.push_back(p);
            at.push_back(i);
        }
        const auto expected = oracle(points);
        ASSERT_EQ(expected.size(), points.size());
        const auto F = kvtest::SessionValues(o.s, intens), D = kvtest::SessionValues(o.s, decl),
                   I = kvtest::SessionValues(o.s, incl);
        ASSERT_EQ(F.size(), kLat.size());
        for (std::size_t k = 0; k < at.size(); ++k) {
            SCOPED_TRACE(points[k]);
            EXPECT_NEAR(F[at[k]], expected[k][0], 0.1);
            EXPECT_NEAR(D[at[k]], expected[k][1], 0.01);
            EXPECT_NEAR(I[at[k]], expected[k][2], 0.01);
        }
        // Missing latitude, longitude, and (from the channel) altitude: no field.
        for (std::size_t i : {4u, 5u}) EXPECT_EQ(F[i], M) << i;
        if (c.fromChannel)
            EXPECT_EQ(D[6], M);
        else
            EXPECT_NE(D[6], M);
    }
}

// The three channels go in as Incl, Decl, Intens from the position given (-1: after the last), as doubles with
// their units; a file without locations gets them empty.
TEST(IGRFCalculator, CreatedChannelsTakeTheirPlaces)
{
    for (int position : {-1, 1}) {
        kvtest::OpenedSession o(survey());
        kvmag::IGRFSettings s;
        s.latitude = 0, s.longitude = 1, s.altitude = 2, s.insertPosition = position;
        s.inclinationName = "Inc", s.declinationName = "Dec";
        ASSERT_EQ(kvmag::RunIGRF(o.s, s).status, KVToolStatus::Done);
        const std::vector<std::string> expected =
            position < 0 ? std::vector<std::string>{"LATITUDE", "LONGITUDE", "ALT_GPS", "Inc", "Dec", "IGRF_Intens"}
                         : std::vector<std::string>{"LATITUDE", "Inc", "Dec", "IGRF_Intens", "LONGITUDE", "ALT_GPS"};
        EXPECT_EQ(kvtest::SessionChannelNames(o.s), expected);
        const int intens = kvtest::SessionChannel(o.s, "IGRF_Intens"), inc = kvtest::SessionChannel(o.s, "Inc");
        EXPECT_EQ(o.s.GetColumnDataType(intens), DT_DOUBLE);
        EXPECT_EQ(o.s.GetChannelUnits(intens), "nT");
        EXPECT_EQ(o.s.GetChannelUnits(inc), "deg");
    }
    kvtest::SurveyFixture empty;
    empty.lines = {{"L1", 0}};
    empty.channels = {Numeric("LAT", {}), Numeric("LON", {})};
    kvtest::OpenedSession o(empty);
    kvmag::IGRFSettings s;
    s.latitude = 0, s.longitude = 1, s.altitudeFromChannel = false;
    EXPECT_EQ(kvmag::RunIGRF(o.s, s).status, KVToolStatus::Done);
    EXPECT_EQ(o.s.GetChannelNumber(), 5);
}

// The refusals in their order; each leaves the file's channels as they were.
TEST(IGRFCalculator, RefusalsMakeNoChannel)
{
    struct Fake {
        static int missing(char* path, int size)
        {
            std::snprintf(path, size, "%s", "/opt/kv/share/kavrel/igrf/IGRF14.SHC");
            return kFieldModelMissing;
        }
    };
    struct Case {
        const char* name;
        void (*change)(kvmag::IGRFSettings&);
        bool tableMissing;
        std::string message;
    };
    const Case cases[] = {
        {"no longitude", [](kvmag::IGRFSettings& s) { s.longitude = -1, s.latitude = -1; }, false,
         "Set Longitude channel"},
        {"no latitude", [](kvmag::IGRFSettings& s) { s.latitude = -1; }, false, "Set Latitude channel"},
        {"no altitude", [](kvmag::IGRFSettings& s) { s.altitude = -1; }, false, "Set Altitude channel"},
        {"overwrite", [](kvmag::IGRFSettings& s) { s.create = false, s.declination = 0; }, false,
         "Set Intensity channel to overwrite"},
        {"overwrite decl", [](kvmag::IGRFSettings& s) { s.create = false, s.intensity = 0; }, false,
         "Set Declination channel to overwrite"},
        {"1939 before the table", [](kvmag::IGRFSettings& s) { s.year = 1939; }, true, "Year must be at least 1940"},
        {"no table", [](kvmag::IGRFSettings&) {}, true,
         "The IGRF coefficient table /opt/kv/share/kavrel/igrf/IGRF14.SHC could not be read."},
        {"month 13", [](kvmag::IGRFSettings& s) { s.year = 2020, s.month = 13; }, false,
         "The IGRF model has no field for 2020-13-01."},
        {"31 February", [](kvmag::IGRFSettings& s) { s.year = 2021, s.month = 2, s.day = 31; }, false,
         "The IGRF model has no field for 2021-02-31."},
        {"day 0", [](kvmag::IGRFSettings& s) { s.day = 0; }, false, "The IGRF model has no field for 2025-01-00."},
        {"past the table", [](kvmag::IGRFSettings& s) { s.year = 2031; }, false,
         "The IGRF model has no field for 2031-01-01."},
        {"comma", [](kvmag::IGRFSettings& s) { s.declinationName = "D,1"; }, false,
         "\"D,1\" cannot be used as a channel name: names may not contain a comma or a line break."},
        {"line break", [](kvmag::IGRFSettings& s) { s.intensityName = "F\n"; }, false,
         "\"F\n\" cannot be used as a channel name: names may not contain a comma or a line break."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::OpenedSession o(survey());
        kvmag::IGRFSettings s;
        s.latitude = 0, s.longitude = 1, s.altitude = 2;
        c.change(s);
        kvmag::FieldModelCalls model;
        if (c.tableMissing) model.status = Fake::missing;
        kvtest::Responder r;
        r.Expect(c.message, IDOK);
        EXPECT_EQ(kvmag::RunIGRF(o.s, s, {}, model).status, KVToolStatus::Refused);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(o.s.GetChannelNumber(), 3);
    }
    kvtest::OpenedSession o(survey(), true);
    kvmag::IGRFSettings s;
    s.latitude = 0, s.longitude = 1, s.altitude = 2;
    kvtest::Responder r;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(kvmag::RunIGRF(o.s, s).status, KVToolStatus::Refused);
    EXPECT_EQ(o.s.GetChannelNumber(), 3);
}

// The dialog over a session: text channels are left out, the last name match wins, the lists and the frame title
// follow the radios, the calendar sets the date at 00:00 and "Calculate" runs with the lists' signs.
TEST(IGRFCalculator, DialogFillsTheSettings)
{
    kvtest::SurveyFixture f = survey();
    kvtest::FixtureChannel id;
    id.name = "LAT_ID";
    id.dataType = 4;
    id.width = 4;
    id.texts = {"a", "b", "c", "d", "e", "f", "g"};
    f.channels.push_back(id);
    f.channels.push_back(Numeric("LAT_LONG", {1, 2, 3, 4, 5, 6, 7}));
    f.channels.push_back(Numeric("ALTIMETER", {0, 0, 0, 0, 0, 0, 0}));
    kvtest::OpenedSession o(f);

    kvtest::Responder r;
    r.ExpectDialog<CIGRFCalculatorDlg>(IDD_IGRF_CALCULATOR, [&](CIGRFCalculatorDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.m_latitude.GetCount(), 5);  // the text channel is not offered
        EXPECT_EQ(d.m_latitude.GetItemData(4), 5u);
        // "LAT_LONG" holds both keys and comes last; "ALTIMETER" is the last with "ALT".
        EXPECT_EQ(kvmag::SelectedChannel(d.m_latitude), 4);
        EXPECT_EQ(kvmag::SelectedChannel(d.m_longitude), 4);
        EXPECT_EQ(kvmag::SelectedChannel(d.m_altitude), 5);
        EXPECT_EQ(d.m_northSouth.GetCurSel(), 0);
        EXPECT_EQ(d.m_eastWest.GetCurSel(), 0);
        EXPECT_FALSE(d.GetDlgItem(IDC_IGRF_UTM)->IsWindowEnabled());
        // The calendar button shows its picture, whose file the build put beside the program, and its tip.
        EXPECT_NE(d.m_calendarButton.GetIcon(), nullptr);
        EXPECT_EQ(KVIconSize(d.m_calendarButton.GetIcon()), CSize(16, 16));
        EXPECT_EQ(d.m_tips.GetText(&d.m_calendarButton), "Show Calendar");
        EXPECT_FALSE(d.GetDlgItem(IDC_IGRF_INTENSITY)->IsWindowVisible());
        EXPECT_TRUE(d.GetDlgItem(IDC_IGRF_INTENS_NAME)->IsWindowVisible());
        kvtest::ClickItem(&d, IDC_IGRF_GEOCENTRIC);
        EXPECT_EQ(d.GetDlgItemText(IDC_IGRF_ALT_GROUP), "Altitude (m) above 6371.2 km");
        kvtest::ClickItem(&d, IDC_IGRF_ALT_FIXED);
        EXPECT_FALSE(d.GetDlgItem(IDC_IGRF_ALTITUDE)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(IDC_IGRF_ALT_VALUE)->IsWindowEnabled());
        kvtest::ClickItem(&d, IDC_IGRF_OVERWRITE);
        EXPECT_TRUE(d.GetDlgItem(IDC_IGRF_INTENSITY)->IsWindowVisible());
        kvtest::ClickItem(&d, IDC_IGRF_CREATE);
        {
            kvtest::Responder inner;
            inner.ExpectDialog<CCalendarDlg>(IDD_MAG_CALENDAR, [](CCalendarDlg& c) -> std::intptr_t {
                SYSTEMTIME day;
                day.wYear = 2001, day.wMonth = 2, day.wDay = 3;
                EXPECT_TRUE(c.m_calendar.SetCurSel(day));
                kvtest::ClickItem(&c, IDOK);
                return IDOK;
            });
            kvtest::ClickItem(&d, IDC_IGRF_CALENDAR);
        }
        EXPECT_EQ(d.m_date.wYear, 2001);
        EXPECT_EQ(d.m_date.wHour, 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_IGRF_DAY), "3");
        EXPECT_EQ(d.GetDlgItemText(IDC_IGRF_MONTH), "2");
        EXPECT_EQ(d.GetDlgItemText(IDC_IGRF_YEAR), "2001");
        d.m_latitude.SetCurSel(0);
        d.m_longitude.SetCurSel(1);
        d.m_northSouth.SetCurSel(1);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(d.KVEnded());
        return IDOK;
    });
    EXPECT_EQ(IGRFCalculator(&o.s, -1, nullptr), 1);
    const int F = kvtest::SessionChannel(o.s, "IGRF_Intens");
    ASSERT_GE(F, 0);
    // Latitude 45.5 with "S": the southern field, geocentric at sea level on 2001-02-03.
    BFieldBlock south{}, north{};
    IncDecUpdated(2, 2001, 2, 3, 0, 90.0f + 45.5f, -75.7f, 0.0f, &south);
    IncDecUpdated(2, 2001, 2, 3, 0, 90.0f - 45.5f, -75.7f, 0.0f, &north);
    EXPECT_NEAR(kvtest::SessionValues(o.s, F)[0], south.totalIntensity, 1e-3);
    EXPECT_GT(std::fabs(south.totalIntensity - north.totalIntensity), 100.0f);
    // "Exit" creates nothing.
    kvtest::Responder exit;
    exit.ExpectDialog<CIGRFCalculatorDlg>(IDD_IGRF_CALCULATOR,
                                          [](CIGRFCalculatorDlg&) -> std::intptr_t { return IDCANCEL; });
    const int before = o.s.GetChannelNumber();
    EXPECT_EQ(IGRFCalculator(&o.s, -1, nullptr), 0);
    EXPECT_EQ(o.s.GetChannelNumber(), before);
}

// A constant height: "Value" clicked takes the check off "Alt Channel" although the altitude list stands between
// them, and the dialog's run gives, at every location, the field the channel run gives from a channel holding
// that height (and a location whose altitude channel is missing gets its field too).
TEST(IGRFCalculator, ConstantHeightGivesTheChannelRunsValues)
{
    kvtest::SurveyFixture f = survey();
    f.channels.push_back(Numeric("HEIGHT", std::vector<double>(kLat.size(), 2500.0)));
    kvtest::OpenedSession o(f);
    const int height = kvtest::SessionChannel(o.s, "HEIGHT");
    ASSERT_GE(height, 0);

    kvtest::Responder r;
    r.ExpectDialog<CIGRFCalculatorDlg>(IDD_IGRF_CALCULATOR, [&](CIGRFCalculatorDlg& d) -> std::intptr_t {
        EXPECT_EQ(kvmag::SelectedChannel(d.m_altitude), 2);  // "ALT_GPS", which varies
        kvtest::ClickItem(&d, IDC_IGRF_ALT_FIXED);
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_IGRF_ALT_FIXED));
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_IGRF_ALT_CHANNEL));
        EXPECT_FALSE(d.GetDlgItem(IDC_IGRF_ALTITUDE)->IsWindowEnabled());
        d.SetDlgItemText(IDC_IGRF_ALT_VALUE, "2500");
        d.SetDlgItemText(IDC_IGRF_YEAR, "2020");
        d.SetDlgItemText(IDC_IGRF_MONTH, "6");
        d.SetDlgItemText(IDC_IGRF_DAY, "15");
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(d.KVEnded());  // no "Set Altitude channel"
        return IDOK;
    });
    ASSERT_EQ(IGRFCalculator(&o.s, -1, nullptr), 1);
    const int dialogIntens = kvtest::SessionChannel(o.s, "IGRF_Intens"),
              dialogDecl = kvtest::SessionChannel(o.s, "IGRF_Decl"),
              dialogIncl = kvtest::SessionChannel(o.s, "IGRF_Incl");
    ASSERT_GE(dialogIntens, 0);

    kvmag::IGRFSettings s;
    s.latitude = 0, s.longitude = 1, s.altitude = height;
    s.year = 2020, s.month = 6, s.day = 15;
    s.intensityName = "BY_CHANNEL_F", s.declinationName = "BY_CHANNEL_D", s.inclinationName = "BY_CHANNEL_I";
    const kvmag::IGRFResult byChannel = kvmag::RunIGRF(o.s, s);
    ASSERT_EQ(byChannel.status, KVToolStatus::Done);
    const std::pair<int, int> pairs[] = {{dialogIntens, byChannel.intensity},
                                         {dialogDecl, byChannel.declination},
                                         {dialogIncl, byChannel.inclination}};
    for (const auto& [fromDialog, fromChannel] : pairs) {
        const auto a = kvtest::SessionValues(o.s, fromDialog), b = kvtest::SessionValues(o.s, fromChannel);
        ASSERT_EQ(a.size(), kLat.size());
        EXPECT_EQ(a, b) << o.s.GetChannelName(fromDialog);
        EXPECT_NE(a[6], M);  // the location whose altitude channel is missing
        EXPECT_EQ(a[4], M);  // a missing latitude stays missing
    }
}
