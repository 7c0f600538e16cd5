// The magnetic compensation: the coefficient file's parser over a table of good and bad files, the pre-selection
// keys, the run against direct MagCorrect calls bit for bit, and the dialog's load and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "CompCoefficients.h"
#include "MagCompensation.h"
#include "MagCompensationDlg.h"
#include "MagToolsIds.h"
#include "kv/magtools/MagTools.h"
#include "kv/testing/session_views.h"
#include "kv/testing/ui_driver.h"
#include "kv/user_messages.h"
#include "mag_fixture.h"

using magtest::M;
using magtest::Numeric;

namespace {

// Stricter than ==, which treats 0.0 and -0.0 as equal, and it also accepts two NaN values with
// the same bits.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a parse left in the store: the headings and, per set, the coefficients of sensors 1..3 of a few terms.
struct Expect {
    // One heading per set; -1 stands for a set that was not read.
    int headings[6];
    // Only the terms listed here are compared; a listed 0 checks that a term was left unset.
    std::vector<std::tuple<int, int, int, double>> values;  // sensor, set, term, value
};

}  // namespace

TEST(CompCoefficients, ParserTable)
{
    // The header names set 0, two sensor columns and heading 90. Each row then has one value per
    // sensor followed by its term, so "1.5 2.5 XS" gives sensor 0 the value 1.5 and sensor 1 the
    // value 2.5.
    const std::string set0 = "SET 0 COLS 2 Ang 90\n1\n1.5 2.5 XS\n-3 4e-2 dxx\n";
    struct Case {
        const char* name;
        std::string text;
        int setsRead;
        Expect expect;
    };
    // Each case pairs a text with the number of sets read, the six headings and a few stored
    // values. Reading can stop early and still count: in the short line case the header promises
    // two columns, "3 YS" has one, and so YS and also the complete ZS row after it stay 0 while
    // setsRead is 1. A skipped set differs, since reading goes on at the next header, as the set 6
    // case shows with set 1. The binary case passes an explicit length because its text contains a
    // zero byte.
    const Case cases[] = {
        {"two sensors, any case of terms",
         set0,
         1,
         {{90, -1, -1, -1, -1, -1},
          {{0, 0, MagXS, 1.5}, {1, 0, MagXS, 2.5}, {0, 0, MagDXX, -3}, {1, 0, MagDXX, 0.04}}}},
        {"commas, tabs and CR LF",
         "S,3,C,1,Ang,180\r\n7\r\n\t2.0,YZ\r\n\r\n5 Z2\r\n",
         1,
         {{-1, -1, -1, 180, -1, -1}, {{0, 3, MagYZ, 2.0}, {0, 3, MagZ2, 5}}}},
        {"0 after the header ends the reading",
         "S 1 C 1 Ang 45\n0\n9 XS\n",
         1,
         {{-1, 45, -1, -1, -1, -1}, {{0, 1, MagXS, 0}}}},
        {"a short line ends the reading",
         "S 0 C 2 Ang 10\n1\n1 2 XS\n3 YS\n4 5 ZS\n",
         1,
         {{10, -1, -1, -1, -1, -1}, {{0, 0, MagXS, 1}, {0, 0, MagYS, 0}, {0, 0, MagZS, 0}}}},
        {"unknown and missing terms are skipped",
         "S 0 C 1 Ang 10\n1\n1 QQ\n2\n3 XY\n",
         1,
         {{10, -1, -1, -1, -1, -1}, {{0, 0, MagXY, 3}}}},
        {"a set twice overwrites",
         "S 2 C 1 Ang 10\n1\n1 XS\nS 2 C 1 Ang 20\n1\n2 XS\n",
         2,
         {{-1, -1, 20, -1, -1, -1}, {{0, 2, MagXS, 2}}}},
        {"no Ang: nothing", "S 0 C 1 ang 10\n1\n1 XS\n", 0, {{-1, -1, -1, -1, -1, -1}, {{0, 0, MagXS, 0}}}},
        {"a line before the first header",
         "coefficients\nS 0 C 1 Ang 10\n1\n1 XS\n",
         0,
         {{-1, -1, -1, -1, -1, -1}, {{0, 0, MagXS, 0}}}},
        {"set 6 is skipped with its lines",
         "S 6 C 1 Ang 10\n1\n1 XS\nS 1 C 1 Ang 30\n1\n4 XS\n",
         1,
         {{-1, 30, -1, -1, -1, -1}, {{0, 1, MagXS, 4}, {0, 0, MagXS, 0}}}},
        {"11 columns are skipped",
         "S 0 C 11 Ang 10\n1\n1 2 3 4 5 6 7 8 9 10 11 XS\n",
         0,
         {{-1, -1, -1, -1, -1, -1}, {{0, 0, MagXS, 0}}}},
        {"a header without its six items",
         "S 0 C Ang\n1\n1 XS\nS 4 C 1 Ang 5\n1\n6 XS\n",
         1,
         {{-1, -1, -1, -1, 5, -1}, {{0, 4, MagXS, 6}}}},
        {"NaN and 1e400 are no numbers",
         "S 0 C 1 Ang 10\n1\n1 XS\nnan YS\n2 ZS\n",
         1,
         {{10, -1, -1, -1, -1, -1}, {{0, 0, MagXS, 1}, {0, 0, MagYS, 0}, {0, 0, MagZS, 0}}}},
        {"1e400", "S 0 C 1 Ang 10\n1\n1e400 XS\n", 1, {{10, -1, -1, -1, -1, -1}, {{0, 0, MagXS, 0}}}},
        {"truncated in a header", "S 0 C 1 Ang 10\n1\n1 XS\nS 1 C", 1, {{10, -1, -1, -1, -1, -1}, {{0, 0, MagXS, 1}}}},
        {"binary",
         std::string("S 0 C 1 Ang 10\n1\n\x01\xff\0\x7f XS\n2 YS\n", 29),
         1,
         {{10, -1, -1, -1, -1, -1}, {{0, 0, MagXS, 0}, {0, 0, MagYS, 0}}}},
    };
    for (const Case& c : cases) {
        // Puts the case name into failure messages, since the checks below share the same source
        // lines.
        SCOPED_TRACE(c.name);
        const kvmag::CompCoefficients k = kvmag::ParseCompCoefficients(c.text);
        EXPECT_EQ(k.setsRead, c.setsRead);
        for (int s = 0; s < 6; ++s) EXPECT_EQ(k.headings[s], c.expect.headings[s]) << s;
        // Exact comparison works here because the parsed text and the literal in the table give
        // the same double.
        for (const auto& [sensor, set, term, value] : c.expect.values) EXPECT_EQ(k.at(sensor, set, term), value);
    }
}

// Lines of any length, and a file of many headers, are read to their end.
TEST(CompCoefficients, LongLinesAndManyHeaders)
{
    // The header is followed by about a million blanks and the value row is preceded by as many,
    // so a fixed line buffer would lose the 7.
    std::string text = "S 0 C 1 Ang 10" + std::string(1 << 20, ' ') + "\n1\n" + std::string(1 << 20, ' ') + "7 XS\n";
    EXPECT_EQ(kvmag::ParseCompCoefficients(text).at(0, 0, MagXS), 7);
    std::string many;
    // The headers cycle through sets 0 to 5, so each set is overwritten thousands of times and the
    // last write has to win.
    for (int k = 0; k < 100000; ++k)
        many += "S " + std::to_string(k % 6) + " C 1 Ang " + std::to_string(k % 360) + "\n1\n" + std::to_string(k) +
                " X2\n";
    const kvmag::CompCoefficients c = kvmag::ParseCompCoefficients(many);
    // setsRead counts headers read, not distinct sets: 100000 here for six sets.
    EXPECT_EQ(c.setsRead, 100000);
    // The last header has k = 99999, which is set 3 with heading 279.
    EXPECT_EQ(c.at(0, 99999 % 6, MagX2), 99999);
    EXPECT_EQ(c.headings[99999 % 6], 99999 % 360);
}

TEST(CompPreselection, KeyTables)
{
    // Channel numbers equal list positions here, so display order and file order are the same in
    // these cases.
    auto items = [](std::vector<std::string> names) {
        std::vector<kvmag::ListedChannel> out;
        for (std::size_t i = 0; i < names.size(); ++i) out.push_back({static_cast<int>(i), names[i]});
        return out;
    };
    using kvmag::CompList;
    struct Case {
        std::vector<std::string> names;
        CompList list;
        int item;
    };
    // In the second case FLUX_X, BX and FX match nothing, and XDEV is tried before FLUX, so item 2
    // wins over the earlier "flux". The case with A and B matches no key and falls back to item 0.
    const Case lists[] = {
        {{"X", "flux", "Bx", "flux_x"}, CompList::FluxX, 3},
        {{"X", "flux", "XDEV"}, CompList::FluxX, 2},
        {{"UTMX", "FLUX_Y"}, CompList::FluxY, 1},
        {{"A", "Z"}, CompList::FluxZ, 1},
        {{"A", "B"}, CompList::UtmX, 0},
        {{"X", "UTM_X"}, CompList::UtmX, 1},
        {{"Y", "utmy"}, CompList::UtmY, 1},
    };
    for (const Case& c : lists) EXPECT_EQ(kvmag::CompPreselection(items(c.names), c.list), c.item);
    struct SensorCase {
        std::vector<std::string> names;
        int sensor, item;
    };
    // Covers the order of the sensor keys. With NT/S and NTX both NT and "NT/" find item 0, so NT
    // is rejected and the result is the fallback 0. With A, NTX and NT/S the two keys find items 1
    // and 2, so NTX is accepted.
    const SensorCase sensors[] = {
        {{"MAG", "MAG_2", "mag_sensor2"}, 2, 2},
        {{"MAG", "MAG_2"}, 2, 1},
        {{"MAG1", "MAG2"}, 2, 1},
        {{"NT/S", "BT"}, 1, 1},
        {{"NT/S", "NTX"}, 1, 0},
        {{"A", "NTX", "NT/S"}, 1, 1},
        {{"A", "NTESLA"}, 3, 1},
        {{"A", "B"}, 1, 0},
        {{"BT", "BT3"}, 3, 1},
    };
    for (const SensorCase& c : sensors) EXPECT_EQ(kvmag::SensorPreselection(items(c.names), c.sensor), c.item);
}

namespace {

// Two lines: the first east-bound, the second with no usable direction (one point only holds coordinates).
kvtest::SurveyFixture compensationSurvey()
{
    kvtest::SurveyFixture f;
    // Lines of 5, 3 and 4 locations, so the 12 values of each channel split into positions 0 to 4,
    // 5 to 7 and 8 to 11.
    f.lines = {{"L1", 5}, {"L2", 3}, {"L3", 4}};
    // The order fixes the channel indexes 0 to 6 that the tests below use. On L1 UTM_X rises while
    // UTM_Y stays at 0, which gives heading 90. On L3 UTM_Y falls while UTM_X stays at 0, which
    // gives 180. L2 has a single usable point and so no direction.
    f.channels = {
        Numeric("FLUX_X", {100, 110, 0, 130, 90, 50, 60, 70, 20, 25, 30, 35}),
        Numeric("FLUX_Y", {200, 190, 0, 170, 210, 40, 50, 60, 10, 12, 14, 16}),
        Numeric("FLUX_Z", {-400, -410, 0, -390, -405, 30, 30, 30, 5, 5, 5, 5}),
        Numeric("UTM_X", {0, 10, 20, 30, 40, 5, M, M, 0, 0, 0, 0}),
        Numeric("UTM_Y", {0, 0, 0, 0, 0, 5, M, M, 0, -10, -20, -30}),
        Numeric("MAG1", {50000.5, 50001.25, M, 50003, 50002, 1, 2, 3, 4, 5, 6, 7}),
        Numeric("MAG2", {49000, 49001, 49002, 49003, 49004, 8, 9, 10, 11, 12, 13, 14}, 0),
    };
    return f;
}

// The two sets carry the headings of L1 and L3, so both of these lines find a set of their own.
const char* kCoefficients = "Set 0 Cols 2 Ang 90\n1\n0.01 0.02 XS\n0.5 -0.25 YS\n3 1 ZS\n0.001 0 X2\n0.2 0.1 DXX\n"
                            "Set 1 Cols 2 Ang 180\n1\n-0.01 0.03 XS\n1 2 ZS\n";

}  // namespace

// Each line against direct MagCorrect calls on the same values, bit for bit; a line without a heading gets
// missing values (never the heading of the line before) and is counted; deleted locations keep their values.
TEST(MagCompensationRun, LinesAgainstDirectCalls)
{
    // Each mode opens a fresh session, because a run adds its output channels to the session it
    // works on.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        kvtest::SessionViews views;  // outlives the session bound to it
        kvtest::OpenedSession o(compensationSurvey());
        views.Attach(o.s);
        // Marks location 1 of the third line as deleted, which splits that line's output into two
        // runs.
        o.s.MarkLocation(2, 1, 1);
        const kvmag::CompCoefficients k = kvmag::ParseCompCoefficients(kCoefficients);
        kvmag::CompSettings s;
        s.mode = mode;
        s.fluxX = 0, s.fluxY = 1, s.fluxZ = 2, s.utmX = 3, s.utmY = 4;
        s.sensors = {5, 6};
        std::vector<int> outputs;
        std::vector<std::string> texts;
        const kvmag::CompResult r = kvmag::RunCompensation(o.s, s, k, outputs, {},
                                                           [&](const std::string& t) { texts.push_back(t); });
        ASSERT_EQ(r.status, KVToolStatus::Done);
        // Only L2 counts; the deleted location on L3 has no influence on the heading count.
        EXPECT_EQ(r.linesWithoutHeading, 1);
        EXPECT_EQ(texts, (std::vector<std::string>{"Calculation... Line: L1", "Calculation... Line: L2",
                                                   "Calculation... Line: L3"}));
        ASSERT_EQ(outputs.size(), 2u);
        EXPECT_EQ(o.s.GetChannelName(outputs[0]), "KV_COMP1");
        EXPECT_EQ(o.s.GetChannelName(outputs[1]), "KV_COMP2");
        EXPECT_EQ(o.s.GetCurrentChannel(), outputs[1]);
        // The plotter, the grid and the spreadsheet are told that channel data changed, last of all.
        const std::string refresh = std::to_string(UM_REFRESH_CHANNEL_DATA - WM_USER) + ",0,0";
        ASSERT_GE(views.log.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(views.log.end() - 3, views.log.end()),
                  (std::vector<std::string>{"plot:" + refresh, "grid:" + refresh, "ss:" + refresh}));
        // The log has been checked by now, so the views are released before the values are read
        // back.
        views.Detach(o.s);

        // The headings expected for the three lines, written out so that the direct calls do not
        // depend on the angle calculation inside the run.
        const int headings[3] = {90, -1, 180};
        for (int line = 0; line < 3; ++line) {
            SCOPED_TRACE(line);
            auto fx = kvtest::SessionValues(o.s, 0, line), fy = kvtest::SessionValues(o.s, 1, line),
                 fz = kvtest::SessionValues(o.s, 2, line);
            auto m1 = kvtest::SessionValues(o.s, 5, line), m2 = kvtest::SessionValues(o.s, 6, line);
            const int n = static_cast<int>(fx.size());
            // Starts as missing just like the result rows of the run, so locations that the
            // calculation leaves alone compare equal.
            std::vector<double> r1(n, M), r2(n, M);
            double* sensors[2] = {m1.data(), m2.data()};
            double* results[2] = {r1.data(), r2.data()};
            // A fresh copy for each line, so that no direct call can influence the next one
            // through the coefficients.
            kvmag::CompCoefficients copy = k;
            Export_MagneticCompCorrection_KV_Tool(mode, fx.data(), fy.data(), fz.data(), sensors, n, 2, copy.values,
                                                  copy.headings, headings[line], results);
            const auto got1 = kvtest::SessionValues(o.s, outputs[0], line),
                       got2 = kvtest::SessionValues(o.s, outputs[1], line);
            for (int i = 0; i < n; ++i) {
                // The run never writes this location, so the new channel still shows missing there
                // whatever the direct call computed.
                if (line == 2 && i == 1) {  // deleted: untouched
                    EXPECT_EQ(got1[i], M);
                    continue;
                }
                EXPECT_TRUE(sameBits(got1[i], r1[i])) << i << ": " << got1[i] << " vs " << r1[i];
                // The second output channel is a double; MAG2 is a float channel read back as double.
                EXPECT_TRUE(sameBits(got2[i], r2[i])) << i;
                // Checked on its own as well, because the comparison above would also pass if both
                // sides had used the same wrong heading.
                if (line == 1) EXPECT_EQ(got1[i], M);
            }
        }
    }
}

TEST(MagCompensationRun, RefusesWithoutASetAndReadOnly)
{
    kvtest::OpenedSession o(compensationSurvey());
    kvmag::CompSettings s;
    s.fluxX = 0, s.fluxY = 1, s.fluxZ = 2, s.utmX = 3, s.utmY = 4, s.sensors = {5};
    std::vector<int> outputs;
    {
        // The session is writable here, so the default coefficients with no set read are the
        // reason for the refusal.
        kvtest::Responder r;
        r.Expect("No coefficient set was found in the file.", IDOK);
        EXPECT_EQ(kvmag::RunCompensation(o.s, s, kvmag::CompCoefficients(), outputs).status, KVToolStatus::Refused);
    }
    // This session is opened read-only. It needs coefficients with a set, because that check comes
    // before the one for write access.
    kvtest::OpenedSession ro(compensationSurvey(), true);
    kvtest::Responder r;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(kvmag::RunCompensation(ro.s, s, kvmag::ParseCompCoefficients(kCoefficients), outputs).status,
              KVToolStatus::Refused);
    // Still the seven channels of the survey: both refusals happen before an output channel is
    // created.
    EXPECT_EQ(o.s.GetChannelNumber(), 7);
    EXPECT_EQ(ro.s.GetChannelNumber(), 7);
}

// The dialog: a cancelled load and a file without a set leave nothing loaded, and Calculate stops there; a good
// file runs and closes with the closing text, the count of lines without a heading added.
TEST(MagCompensationDialog, LoadAndCalculate)
{
    kvtest::OpenedSession o(compensationSurvey());
    const std::string good = kvtest::TestPath("coef.txt"), bad = kvtest::TestPath("none.txt");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // dialog reads it.
    std::ofstream(good) << kCoefficients;
    std::ofstream(bad) << "no sets here\n";
    kvtest::Responder r;
    // The callback acts as the user while the dialog is open; MagCompensation at the end of the
    // test is what opens it.
    r.ExpectDialog<CMagCompensationDlg>(IDD_MAG_COMPENSATION, [&](CMagCompensationDlg& d) -> std::intptr_t {
        // The names preselect FLUX_X, UTM_Y and MAG1, which are channels 0, 4 and 5 of the survey.
        EXPECT_EQ(kvmag::SelectedChannel(d.m_fluxX), 0);
        EXPECT_EQ(kvmag::SelectedChannel(d.m_utmY), 4);
        EXPECT_EQ(kvmag::SelectedChannel(d.m_sensors[0]), 5);
        EXPECT_FALSE(d.m_sensors[1].IsWindowEnabled());
        d.m_sensorCount.SetCurSel(1);
        // SetCurSel sends no notification, so the message that a user's selection would cause is
        // sent by hand.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MC_SENSOR_COUNT, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(d.m_sensorCount.GetSafeHwnd()));
        EXPECT_TRUE(d.m_sensors[1].IsWindowEnabled());
        // The first sensor must keep its choice when the lists are rebuilt for two sensors.
        EXPECT_EQ(kvmag::SelectedChannel(d.m_sensors[0]), 5);
        d.m_sensors[1].SetCurSel(6);
        {
            // Expectations are queued in the order in which the clicks below use them up.
            kvtest::Responder inner;
            inner.ExpectFileDialogCancel(true);
            inner.Expect("Can't open the coefficient file.\nPlease load it again!", IDOK);
            kvtest::ClickItem(&d, IDC_MC_LOAD);
            EXPECT_FALSE(d.m_loaded);
            inner.ExpectOpenFile({bad});
            inner.Expect("No coefficient set was found in the file.", IDOK);
            kvtest::ClickItem(&d, IDC_MC_LOAD);
            EXPECT_FALSE(d.m_loaded);
            // Calculate asks to load; a cancelled load stops it before any channel is made.
            inner.ExpectContaining(
                "Sensors Data:  Sensors Number =2 \n Sensor1 data channel:MAG1 \n Sensor2 data channel:MAG2 \n", IDYES);
            inner.Expect("Please load the coefficient file.", IDOK);
            inner.ExpectFileDialogCancel(true);
            inner.Expect("Can't open the coefficient file.\nPlease load it again!", IDOK);
            kvtest::ClickItem(&d, IDC_MC_CALCULATE);
            EXPECT_FALSE(d.KVEnded());
            // No KV_COMP channel exists yet, since the cancelled load returned before the run
            // began.
            EXPECT_EQ(o.s.GetChannelNumber(), 7);
            EXPECT_TRUE(inner.Done());
        }
        // The second attempt starts with nothing loaded either, so the load prompt is expected
        // again, this time with the good file.
        kvtest::Responder inner;
        inner.ExpectContaining("Confirm Information", IDYES);
        inner.Expect("Please load the coefficient file.", IDOK);
        inner.ExpectOpenFile({good});
        inner.Expect("Magnetic compensation done.\nPlease check the KV_COMP data.\n1 line(s) had no heading; their "
                     "KV_COMP values are missing.",
                     IDOK);
        kvtest::ClickItem(&d, IDC_MC_CALCULATE);
        // Only a finished run ends the dialog, so this also shows that the status was Done.
        EXPECT_TRUE(d.KVEnded());
        return IDOK;
    });
    EXPECT_EQ(MagCompensation(&o.s, nullptr), 1);
    // The output channels are appended, so the second sensor's channel is the last one in the
    // session.
    EXPECT_EQ(kvtest::SessionChannelNames(o.s).back(), "KV_COMP2");
}
