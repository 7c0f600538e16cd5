// The Transverse Mercator Calculator with the real projection library, offscreen: what it derives from the
// data when it opens, the Irish grid, the automatic choice of channels, its refusals, the channels it creates
// and the numbers it stores, checked against PROJ's cs2cs with the ellipsoid given explicitly.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kv/spreadsheet/TMCalculatorDlg.h"
#include "kv/sys/folders.h"
#include "kv/sys/library.h"
#include "kv/testing/run_program.h"
#include "kv/testing/ui_driver.h"
#include "kv/user_messages.h"
#include "ss_dialog_driver.h"
#include "ss_program.h"

using namespace sstest;
using TmDlg = CTMCalculatorDlg;

namespace {

using kvtest::kMissing;
// Drives the calculator as a modal dialog over small survey files and compares what it stores with
// an independent projection program. A test writes and opens a file, then hands Run a body that
// works on the controls while the dialog is up and returns IDCANCEL to end it. Afterwards the
// channels are read back from the session, or the cell texts from the view, and set against cs2cs
// results for the same points. The session and view members are replaced each time a file is
// opened, so later reads concern the latest file.
const char* const kWgs84 = "+a=6378137 +rf=298.257223563";

// Whether the projection library is loaded in the process now.
bool projectionLoaded()
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process. Such a handle
    // still counts as a reference, so it is closed again; otherwise this probe would itself keep
    // the library loaded and the check after the dialog closes would fail.
    void* h = dlopen(KVLibraryPath("MapProj.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// Also carries projected results, with the easting in lon and the northing in lat.
struct Point {
    double lon, lat;
};

// Adds to the sheet fixture the opening of several files in one test. Its Open sets path, s and
// view but not the inherited doc, which stays null here.
struct CalculatorFixture : sstest::SheetFixture {
    // A file of the points over lines of the given sizes: Longitude, Latitude and one more channel.
    void OpenPoints(const std::vector<Point>& points, std::vector<kvtest::FixtureLine> lines = {})
    {
        kvtest::SurveyFixture f;
        // Without line sizes the points form one line. Sizes that are given have to add up to the
        // number of points, as 3 and 1 do for four points.
        f.lines = lines.empty() ? std::vector<kvtest::FixtureLine>{{"L1", static_cast<long>(points.size())}} : lines;
        std::vector<double> lon, lat;
        for (const Point& p : points) {
            lon.push_back(p.lon);
            lat.push_back(p.lat);
        }
        // The third channel is neither input: it shows where new channels are inserted and later
        // serves as a float target for overwriting.
        f.channels = {Channel("Longitude", "degree", 1, lon), Channel("Latitude", "degree", 1, lat),
                      Channel("Gravity", "mGal", 0, std::vector<double>(points.size(), 9.8))};
        Open(f);
    }
    // Each file of a test under a name of its own.
    void Open(const kvtest::SurveyFixture& f, int readOnly = 0)
    {
        // The counter makes the names differ, so a second file in the same test ends in -1.kvt and
        // does not replace the first, which is still open.
        path = f.Write(kvtest::TestPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                        "-" + std::to_string(m_files++) + ".kvt"));
        s = p.Open(path, readOnly);
        // A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_NE(s, nullptr);
        view = sstest::Program::View(s);
        ASSERT_NE(view, nullptr);
    }
    int m_files = 0;
    // Opens the calculator as the main program's command does and runs body on it.
    void Run(const std::function<std::intptr_t(TmDlg&)>& body)
    {
        // The expectation is set up before the message is sent, because SendMessage returns only
        // when the modal dialog has closed. Done then tells whether the dialog came up at all.
        kvtest::Responder r;
        r.ExpectDialog<TmDlg>(TmDlg::IDD, body);
        view->SendMessage(UM_SHOW_TM_CALCULATOR, 1, 0);
        EXPECT_TRUE(r.Done());
    }
    // Process, answered with "Done".
    static void Process(TmDlg& dlg)
    {
        // A responder of its own, inside the one that Run holds for the dialog. The message box
        // comes up during the click, so the answer must be waiting. The dialog stays open
        // afterwards, which lets a body process again or change direction first.
        kvtest::Responder r;
        r.Expect("Done", IDOK);
        kvtest::ClickItem(&dlg, IDOK);
        EXPECT_TRUE(r.Done());
    }
    static bool ReadOnly(TmDlg& dlg, int id)
    {
        // The id must be that of an edit box, since the result of the cast is used unchecked.
        // Read-only is a style of the box and is separate from its being disabled.
        return dynamic_cast<CEdit*>(dlg.GetDlgItem(id))->GetStyle() & ES_READONLY;
    }

    // The display position of the channel of this name, -1 when there is none.
    int Position(const std::string& name) const
    {
        // Goes by display order and translates each position to the file's channel index, which is
        // what the session's name lookup takes. If a name occurs twice, the one displayed first is
        // returned.
        for (int position = 0; position < s->GetChannelNumber(); ++position)
            if (s->GetChannelName(s->GetFileChanIndex(position)) == name) return position;
        return -1;
    }
    std::vector<double> Values(const std::string& name) const
    {
        const int position = Position(name);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty vector is returned.
        EXPECT_GE(position, 0) << name;
        if (position < 0) return {};
        long count = 0;
        double* values = nullptr;
        // The array comes back through the reference and belongs to the caller, so it is copied
        // into the vector and then freed with delete[].
        s->FillDblArrTotalChanData(s->GetFileChanIndex(position), count, values, 0, -1);
        std::vector<double> out(values, values + count);
        delete[] values;
        return out;
    }
};

// cs2cs over pairs of numbers (longitude and latitude, or easting and northing with inverse), one result pair
// a point.
std::vector<Point> cs2cs(const std::string& projected, const std::vector<Point>& in, bool inverse = false)
{
    // Forward and inverse runs write separate input files. The block below closes the stream, so
    // the numbers are on disk before the shell reads them.
    const std::string input = kvtest::TestPath(std::string("cs2cs-in") + (inverse ? "-inv" : "") + ".txt");
    {
        std::ofstream out(input);
        char line[128];
        for (const Point& p : in) {
            std::snprintf(line, sizeof line, "%.12f %.12f\n", p.lon, p.lat);
            out << line;
        }
    }
    // The -f format gives decimal degrees in place of degrees, minutes and seconds, which the
    // number parsing below could not read. With -I the two systems swap roles: the input is taken
    // as easting and northing and the output is longitude and latitude.
    const std::string command = std::string("cs2cs -f %.10f ") + (inverse ? "-I " : "") + "+proj=longlat " + kWgs84 +
                                " +no_defs +to " + projected + " < '" + input + "'";
    const kvtest::ProgramResult r = kvtest::RunProgram({"/bin/sh", "-c", command});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<Point> out;
    std::istringstream lines(r.output);
    Point p{};
    // Each result has a height as third number, which is read and dropped. Text that is not a
    // number ends the loop early, and the size check then reports the lost points.
    double z = 0;
    while (lines >> p.lon >> p.lat >> z) out.push_back(p);
    EXPECT_EQ(out.size(), in.size()) << r.output;
    return out;
}

// South adds the false northing of 10,000,000 m that UTM uses below the equator; the option holds
// for the whole run, not for single points.
std::string utm(int zone, bool south)
{
    return "+proj=utm +zone=" + std::to_string(zone) + (south ? " +south " : " ") + kWgs84 + " +no_defs";
}

}  // namespace

TEST_F(CalculatorFixture, OpensWithTheHemisphereAndZoneOfTheFirstPoint)
{
    OpenPoints({{-75.5, -12.25}, {-75.4, -12.3}});
    // Establishes that the library is not loaded beforehand, so that finding it loaded inside the
    // dialog and gone afterwards means something.
    EXPECT_FALSE(projectionLoaded());
    Run([&](TmDlg& dlg) -> std::intptr_t {
        EXPECT_TRUE(dlg.IsDlgButtonChecked(TmDlg::IDC_TO_UTM));
        EXPECT_EQ(Chosen(dlg, TmDlg::IDC_EAST_WEST), "W");
        EXPECT_EQ(Chosen(dlg, TmDlg::IDC_NORTH_SOUTH), "S");
        // Zones are 6 degrees wide from -180: (-75.5 + 180) / 6 is 17.4, so the point is in the
        // eighteenth. The middle of zone 18 is 18 * 6 - 183 = -75, shown as 285 because meridians
        // run from 0 to 360.
        EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "18");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_MERIDIAN), "285");
        EXPECT_EQ(Chosen(dlg, TmDlg::IDC_ELLIPSOID), "WGS-84");
        EXPECT_EQ(List(dlg, TmDlg::IDC_ELLIPSOID).GetCount(), TmDlg::kEllipsoids);
        EXPECT_TRUE(ReadOnly(dlg, TmDlg::IDC_MERIDIAN));
        EXPECT_FALSE(ReadOnly(dlg, TmDlg::IDC_ZONE));
        EXPECT_EQ(Text(dlg, TmDlg::IDC_INPUT_LABEL1), "Long");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_OUTPUT_LABEL2), "UTM Y");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_OUTPUT_NAME1), "UTM_X_(WGS-84)_Z18");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_OUTPUT_NAME2), "UTM_Y_(WGS-84)_Z18");
        EXPECT_TRUE(dlg.IsDlgButtonChecked(TmDlg::IDC_CREATE));
        // With Create chosen the names are typed in boxes and the lists of existing channels are
        // hidden; Overwrite turns this round.
        EXPECT_TRUE(dlg.GetDlgItem(TmDlg::IDC_OUTPUT_NAME1)->IsWindowVisible());
        EXPECT_FALSE(dlg.GetDlgItem(TmDlg::IDC_OUTPUT1)->IsWindowVisible());
        // The projection library stays loaded while the dialog is open.
        EXPECT_TRUE(projectionLoaded());
        // Overwrite shows the lists; the other direction relabels everything.
        kvtest::ClickItem(&dlg, TmDlg::IDC_OVERWRITE);
        EXPECT_TRUE(dlg.GetDlgItem(TmDlg::IDC_OUTPUT1)->IsWindowVisible());
        EXPECT_FALSE(dlg.GetDlgItem(TmDlg::IDC_OUTPUT_NAME2)->IsWindowVisible());
        kvtest::ClickItem(&dlg, TmDlg::IDC_TO_LATLONG);
        EXPECT_EQ(Text(dlg, TmDlg::IDC_INPUT_LABEL1), "UTM X");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_OUTPUT_LABEL1), "Long");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_OUTPUT_NAME1), "Longitude_(WGS-84)_Z18");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_OUTPUT_NAME2), "Latitude_(WGS-84)_Z18");
        EXPECT_FALSE(dlg.GetDlgItem(TmDlg::IDC_EAST_WEST)->IsWindowEnabled());
        // The statics choose what is typed only in this direction.
        kvtest::ClickItem(&dlg, TmDlg::IDC_MERIDIAN_LABEL);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(TmDlg::IDC_BY_MERIDIAN));
        EXPECT_FALSE(ReadOnly(dlg, TmDlg::IDC_MERIDIAN));
        EXPECT_TRUE(ReadOnly(dlg, TmDlg::IDC_ZONE));
        // Setting the text is enough to update the zone: (3 + 180) / 6 is 30.5, giving zone 31. A
        // meridian of 183 is -177 and wraps round to zone 1, and the proposed names follow.
        Put(dlg, TmDlg::IDC_MERIDIAN, "3");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "31");
        Put(dlg, TmDlg::IDC_MERIDIAN, "183");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "1");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_OUTPUT_NAME1), "Longitude_(WGS-84)_Z1");
        return IDCANCEL;
    });
    // Released once closed.
    EXPECT_FALSE(projectionLoaded());
    // Changing settings and cancelling has added no channel.
    EXPECT_EQ(s->GetChannelNumber(), 3);
}

TEST_F(CalculatorFixture, TheIrishGridFixesItsZoneAndOtherEllipsoidsTakeTheDataAgain)
{
    OpenPoints({{-8.25, 53.1}, {-8.2, 53.2}, {-7.5, 54.0}});
    Run([&](TmDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "29");
        Put(dlg, TmDlg::IDC_ZONE, "30");
        // Zone 30 has its middle at 30 * 6 - 183 = -3, which is 357. The typed zone differs from
        // the data's 29, so the later checks can tell a kept value from one derived again.
        EXPECT_EQ(Text(dlg, TmDlg::IDC_MERIDIAN), "357");
        Pick(dlg, TmDlg::IDC_ELLIPSOID, 17);
        EXPECT_EQ(Chosen(dlg, TmDlg::IDC_ELLIPSOID), "IRISH GRID 75");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "29");
        // The Irish grid is centred on -8, hence 352, and not on the -9 (351) of the ordinary zone
        // 29.
        EXPECT_EQ(Text(dlg, TmDlg::IDC_MERIDIAN), "352");
        EXPECT_TRUE(ReadOnly(dlg, TmDlg::IDC_ZONE));
        EXPECT_TRUE(ReadOnly(dlg, TmDlg::IDC_MERIDIAN));
        for (int id : {TmDlg::IDC_BY_ZONE, TmDlg::IDC_BY_MERIDIAN, TmDlg::IDC_POLAR})
            EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_EQ(Text(dlg, TmDlg::IDC_OUTPUT_NAME1), "UTM_X_(IRISH GRID 75)_Z29");
        Pick(dlg, TmDlg::IDC_ELLIPSOID, 27);
        EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "29");  // from the data again, not the 30 typed
        EXPECT_FALSE(ReadOnly(dlg, TmDlg::IDC_ZONE));
        EXPECT_TRUE(dlg.GetDlgItem(TmDlg::IDC_POLAR)->IsWindowEnabled());
        return IDCANCEL;
    });
}

TEST_F(CalculatorFixture, ChoosesChannelsByTheirNames)
{
    // The names become the channels in this order, and the last four fields are the entries
    // expected in the lists. Where ellipsoid and zone disagree the ellipsoid wins:
    // UTM_X_(WGS-84)_Z12 beats UTM_X_(NAD-83)_Z17, while for Y no name has the ellipsoid and
    // UTM_Y_Z17 beats UTM_Y. With East UTM and North UTM neither tells X from Y, so both outputs
    // take the first.
    struct Case {
        const char* what;
        std::vector<std::string> names;
        bool back;  // UTM to latitude/longitude
        const char* in1;
        const char* in2;
        const char* out1;
        const char* out2;
    } cases[] = {
        {"nothing fits", {"X", "Y", "Z"}, false, "X", "Y", "X", "Y"},
        {"plain keys",
         {"Gravity", "LONG_deg", "lat_deg", "UTMX", "UTMY"},
         false,
         "LONG_deg",
         "lat_deg",
         "UTMX",
         "UTMY"},
        {"ellipsoid and zone first",
         {"Longitude", "Latitude", "UTM_X", "UTM_X_(WGS-84)_Z17", "UTM_Y", "UTM_Y_(WGS-84)_Z17"},
         false,
         "Longitude",
         "Latitude",
         "UTM_X_(WGS-84)_Z17",
         "UTM_Y_(WGS-84)_Z17"},
        {"ellipsoid before zone",
         {"Longitude", "Latitude", "UTM_X_(NAD-83)_Z17", "UTM_X_(WGS-84)_Z12", "UTM_Y_Z17", "UTM_Y"},
         false,
         "Longitude",
         "Latitude",
         "UTM_X_(WGS-84)_Z12",
         "UTM_Y_Z17"},
        {"any UTM",
         {"Longitude", "Latitude", "East UTM", "North UTM"},
         false,
         "Longitude",
         "Latitude",
         "East UTM",
         "East UTM"},
        {"back",
         {"Longitude", "Latitude", "UTM_X", "UTM_Y", "Longitude_(WGS-84)_Z17", "Latitude_(WGS-84)_Z17"},
         true,
         "UTM_X",
         "UTM_Y",
         "Longitude_(WGS-84)_Z17",
         "Latitude_(WGS-84)_Z17"},
    };
    for (const Case& c : cases) {
        kvtest::SurveyFixture f;
        f.lines = {{"L1", 2}};
        // The first channel is the longitude of zone 17 wherever the names put it.
        for (const std::string& name : c.names) f.channels.push_back(Channel(name, "", 1, {-81.0, -81.1}));
        // Its name would fit the longitude, but a text channel must not be offered, so the list
        // count stays at the number of numeric channels.
        kvtest::FixtureChannel text = Channel("LONG_TEXT", "", 4, {});
        text.width = 4;
        text.texts = {"a", "b"};
        f.channels.push_back(text);
        Open(f);
        Run([&](TmDlg& dlg) -> std::intptr_t {
            EXPECT_EQ(List(dlg, TmDlg::IDC_INPUT1).GetCount(), static_cast<int>(c.names.size())) << "no text channel";
            // The direction is switched before the choices are read, because it changes which
            // names are looked for on each side. The zone check relies on the first longitude:
            // (-81 + 180) / 6 is 16.5, so zone 17.
            if (c.back)
                kvtest::ClickItem(&dlg, TmDlg::IDC_TO_LATLONG);
            else
                EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "17") << c.what;
            EXPECT_EQ(Chosen(dlg, TmDlg::IDC_INPUT1), c.in1) << c.what;
            EXPECT_EQ(Chosen(dlg, TmDlg::IDC_INPUT2), c.in2) << c.what;
            EXPECT_EQ(Chosen(dlg, TmDlg::IDC_OUTPUT1), c.out1) << c.what;
            EXPECT_EQ(Chosen(dlg, TmDlg::IDC_OUTPUT2), c.out2) << c.what;
            return IDCANCEL;
        });
    }
}

TEST_F(CalculatorFixture, ProcessRefusesWhatItCannotDo)
{
    OpenPoints({{10.5, 45.0}, {10.6, 45.1}});
    Run([&](TmDlg& dlg) -> std::intptr_t {
        // Two checks are told apart by their messages: 0 passes the entry range of 0 to 60 and is
        // stopped by the zone check, while 61 already fails the range and x is no integer.
        Put(dlg, TmDlg::IDC_ZONE, "0");
        Refused(dlg, "Please check the zone number (1 to 60).");
        Put(dlg, TmDlg::IDC_ZONE, "61");
        Refused(dlg, "Please enter an integer between 0 and 60.");
        Put(dlg, TmDlg::IDC_ZONE, "x");
        Refused(dlg, "Please enter an integer.");
        // A valid zone is put back before the meridian is typed, so the next refusal can only come
        // from the meridian.
        Put(dlg, TmDlg::IDC_ZONE, "32");
        kvtest::ClickItem(&dlg, TmDlg::IDC_BY_MERIDIAN);
        Put(dlg, TmDlg::IDC_MERIDIAN, "400");
        Refused(dlg, "Please enter an integer between 0 and 360.");
        Put(dlg, TmDlg::IDC_MERIDIAN, "9");
        EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "32");
        // A name the file cannot hold, before anything is written.
        for (const char* bad : {"UTM,X", "UTM\nX"}) {
            Put(dlg, TmDlg::IDC_OUTPUT_NAME1, bad);
            kvtest::Responder r;
            r.ExpectContaining("may not contain a comma or a line break", IDOK);
            kvtest::ClickItem(&dlg, IDOK);
            EXPECT_TRUE(r.Done());
            EXPECT_EQ(s->GetChannelNumber(), 3);
        }
        return IDCANCEL;
    });
    EXPECT_EQ(s->GetChannelNumber(), 3);
    // Refusals leave the file unmodified as well as the channel count unchanged.
    EXPECT_FALSE(s->IsFileChanged());

    // A file of one channel has nothing for the latitude.
    kvtest::SurveyFixture one;
    one.lines = {{"L1", 2}};
    one.channels = {Channel("Longitude", "", 1, {1.0, 2.0})};
    Open(one);
    Run([&](TmDlg& dlg) -> std::intptr_t {
        // Refused with Create and again with Overwrite, since the missing channel is an input and
        // does not depend on where the output goes.
        Refused(dlg, "Set Channel for Lat");
        kvtest::ClickItem(&dlg, TmDlg::IDC_OVERWRITE);
        Refused(dlg, "Set Channel for Lat");
        return IDCANCEL;
    });

    // A read-only file is not offered.
    Open(one, 1);
    // Run is not used here, because it expects the dialog and this file must bring up a message
    // instead.
    kvtest::Responder r;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    view->SendMessage(UM_SHOW_TM_CALCULATOR, 1, 0);
    view->SendMessage(UM_SHOW_TM_CALCULATOR, 0, 0);  // anything but 1 does nothing
    EXPECT_TRUE(r.Done());
}

TEST_F(CalculatorFixture, CreateInsertsTwoDoubleChannelsAfterTheLaterInputEachTime)
{
    OpenPoints({{-75.5, 40.0}, {kMissing, 40.1}, {-75.3, kMissing}, {-75.2, 40.3}}, {{"A", 3}, {"B", 1}});
    Run([&](TmDlg& dlg) -> std::intptr_t {
        Process(dlg);
        EXPECT_EQ(s->GetChannelNumber(), 5);
        // The inputs are at positions 0 and 1, so the new pair takes 2 and 3 and Gravity moves
        // from 2 to 4. The second Process inserts another pair in the same place and moves it on
        // to 6.
        EXPECT_EQ(Position("UTM_X_(WGS-84)_Z18"), 2);
        EXPECT_EQ(Position("UTM_Y_(WGS-84)_Z18"), 3);
        EXPECT_EQ(Position("Gravity"), 4);
        // Type and units are asked for by file channel index, not by display position.
        const int file = s->GetFileChanIndex(2);
        EXPECT_EQ(s->GetColumnDataType(file), DT_DOUBLE);
        EXPECT_EQ(s->GetChannelUnits(file), "m");
        // The lists are filled again with the new channels chosen as outputs.
        EXPECT_EQ(List(dlg, TmDlg::IDC_OUTPUT1).GetCount(), 5);
        EXPECT_EQ(Chosen(dlg, TmDlg::IDC_OUTPUT1), "UTM_X_(WGS-84)_Z18");
        EXPECT_EQ(Chosen(dlg, TmDlg::IDC_OUTPUT2), "UTM_Y_(WGS-84)_Z18");
        EXPECT_EQ(Chosen(dlg, TmDlg::IDC_INPUT1), "Longitude");
        Process(dlg);
        EXPECT_EQ(s->GetChannelNumber(), 7);
        EXPECT_EQ(Position("Gravity"), 6);
        return IDCANCEL;
    });
    // A point missing in either input is missing in both outputs, as the sheet shows it.
    for (int column : {3, 4}) {
        // The arguments are line, row within the line and grid column. Rows start at 1 and column
        // 3 is display position 2. The last check reads line B, whose single row is the fourth
        // point.
        EXPECT_NE(view->GetProfileCellText(0, 1, column), "*");
        EXPECT_EQ(view->GetProfileCellText(0, 2, column), "*") << column;
        EXPECT_EQ(view->GetProfileCellText(0, 3, column), "*") << column;
        EXPECT_NE(view->GetProfileCellText(1, 1, column), "*");
    }
    EXPECT_EQ(view->GetGrid()->GetColumnWidth(3), 180);
    EXPECT_EQ(view->GetGrid()->GetColumnWidth(4), 180);
    EXPECT_EQ(s->GetDisplayCurrentChanIndex(), 3);
    // Overwrite writes into the chosen channels.
    const std::vector<double> before = Values("Gravity");
    Run([&](TmDlg& dlg) -> std::intptr_t {
        kvtest::ClickItem(&dlg, TmDlg::IDC_OVERWRITE);
        // Gravity is the last of seven channels, so its list index is 6. Pick also notifies the
        // dialog, which setting the selection alone does not do.
        Pick(dlg, TmDlg::IDC_OUTPUT1, 6);
        EXPECT_EQ(Chosen(dlg, TmDlg::IDC_OUTPUT1), "Gravity");
        Process(dlg);
        return IDCANCEL;
    });
    EXPECT_EQ(s->GetChannelNumber(), 7);
    const std::vector<double> eastings = Values("Gravity");
    EXPECT_NE(eastings, before);
    // The easting is roughly 457,000 m, where neighbouring floats are 0.03125 apart, so a
    // millimetre tolerance could not hold in this channel.
    EXPECT_NEAR(eastings[0], Values("UTM_X_(WGS-84)_Z18")[0], 0.1);  // a float channel
}

TEST_F(CalculatorFixture, InputsMissingEverywhereGiveMissingOutputs)
{
    OpenPoints({{kMissing, 10.0}, {kMissing, kMissing}, {kMissing, -3.0}});
    Run([&](TmDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), "0");  // no longitude to take the zone from
        Refused(dlg, "Please check the zone number (1 to 60).");
        // With a zone typed in, points that are all missing are no error: Process reports Done and
        // writes missing values.
        Put(dlg, TmDlg::IDC_ZONE, "33");
        Process(dlg);
        return IDCANCEL;
    });
    for (long row = 1; row <= 3; ++row)
        for (int column : {3, 4}) EXPECT_EQ(view->GetProfileCellText(0, row, column), "*") << row << " " << column;
}

TEST_F(CalculatorFixture, MissingLibraryOrEntryIsReportedAndTheDialogCloses)
{
    OpenPoints({{1.0, 2.0}});
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {{"NoSuchMapProj.dll", "Unable to load MapProj module"},
                 {"MapProjWithoutZoneToCM.dll", "Function 00TM3 not found"}};
    for (const Case& c : cases) {
        // The dialog is built directly rather than through Run, because the library's file name
        // has to be replaced before DoModal loads it.
        TmDlg dlg(view);
        dlg.SetView(view);
        dlg.m_libraryFile = c.file;
        kvtest::Responder r;
        r.Expect(c.message, IDOK);
        // Nothing is clicked in the dialog: after the message is answered it ends by itself with
        // IDCANCEL. The library pointer must be null in both cases, also when the file was found
        // but lacks an entry.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.file;
        EXPECT_TRUE(r.Done()) << c.file;
        EXPECT_EQ(dlg.m_library, nullptr);
    }
    EXPECT_EQ(s->GetChannelNumber(), 3);
}

TEST_F(CalculatorFixture, PointsEitherSideOfTheEquatorAndTheMeridiansMatchCs2cs)
{
    // The first longitude fixes the zone for the whole set: 0.7 gives 31 and 179.5 gives 60. The
    // other points may lie outside it, as -0.7 does in zone 30 and -179.5 in zone 1. The latter is
    // 3.5 degrees from the central meridian 177 only if the difference wraps at 180.
    struct Set {
        const char* what;
        int zone;
        std::vector<Point> points;  // the first sets the zone and the lists
    } sets[] = {
        {"zero meridian",
         31,
         {{0.7, 0.3}, {-0.7, 0.3}, {0.7, -0.3}, {-0.7, -0.3}, {0.7, 45}, {-0.7, -45}, {-0.7, 45}, {0.7, -45}}},
        {"180th meridian", 60, {{179.5, 45}, {-179.5, 45}, {179.5, -45}, {-179.5, -0.3}, {179.5, 0.3}, {-179.5, -45}}},
    };
    for (const Set& set : sets) {
        // Three points go in the first line and the rest in a second, so values from more than one
        // line are compared.
        OpenPoints(set.points, {{"L1", 3}, {"L2", static_cast<long>(set.points.size()) - 3}});
        Run([&](TmDlg& dlg) -> std::intptr_t {
            EXPECT_EQ(Text(dlg, TmDlg::IDC_ZONE), std::to_string(set.zone)) << set.what;
            Process(dlg);
            return IDCANCEL;
        });
        const std::string z = std::to_string(set.zone);
        const std::vector<double> e = Values("UTM_X_(WGS-84)_Z" + z), n = Values("UTM_Y_(WGS-84)_Z" + z);
        ASSERT_EQ(e.size(), set.points.size());
        for (const bool south : {false, true}) {
            // A cs2cs run works for one hemisphere, so the points are split by the sign of their
            // latitude. The index list leads each result back to its place in the stored channels.
            std::vector<Point> in;
            std::vector<std::size_t> which;
            for (std::size_t k = 0; k < set.points.size(); ++k)
                if ((set.points[k].lat < 0) == south) {
                    in.push_back(set.points[k]);
                    which.push_back(k);
                }
            const std::vector<Point> peer = cs2cs(utm(set.zone, south), in);
            for (std::size_t j = 0; j < peer.size(); ++j) {
                const std::size_t k = which[j];
                // Within a millimetre. Each northing has to follow its own point's hemisphere,
                // although the dialog was opened on a northern first point.
                EXPECT_NEAR(e[k], peer[j].lon, 1e-3) << set.what << " point " << k;
                EXPECT_NEAR(n[k], peer[j].lat, 1e-3) << set.what << " point " << k;
            }
        }
    }
}

TEST_F(CalculatorFixture, TheInverseOfEachHemisphereMatchesCs2cs)
{
    // The hemispheres are kept in separate files because a UTM northing alone does not say which
    // side of the equator it belongs to; going back, one choice in the dialog applies to the whole
    // set.
    struct Set {
        bool south;
        std::vector<Point> points;
    } sets[] = {
        {false, {{0.7, 0.3}, {-0.7, 45}, {2.5, 12.125}, {-1.25, 0.3}}},
        {true, {{0.7, -0.3}, {-0.7, -45}, {4.5, -33.3}, {-1.25, -0.3}}},
    };
    for (const Set& set : sets) {
        OpenPoints(set.points);
        std::vector<Point> projected;
        Run([&](TmDlg& dlg) -> std::intptr_t {
            EXPECT_EQ(Chosen(dlg, TmDlg::IDC_NORTH_SOUTH), set.south ? "S" : "N");
            Process(dlg);
            // The direction is changed in the same dialog, so the channels just created are
            // already in the lists and are expected to be chosen as inputs.
            kvtest::ClickItem(&dlg, TmDlg::IDC_TO_LATLONG);
            EXPECT_EQ(Chosen(dlg, TmDlg::IDC_INPUT1), "UTM_X_(WGS-84)_Z31");
            EXPECT_EQ(Chosen(dlg, TmDlg::IDC_INPUT2), "UTM_Y_(WGS-84)_Z31");
            Process(dlg);
            return IDCANCEL;
        });
        const std::vector<double> e = Values("UTM_X_(WGS-84)_Z31"), n = Values("UTM_Y_(WGS-84)_Z31");
        const std::vector<double> lon = Values("Longitude_(WGS-84)_Z31"), lat = Values("Latitude_(WGS-84)_Z31");
        ASSERT_EQ(lon.size(), set.points.size());
        // The stored eastings and northings, not the original points, go to cs2cs, so both
        // inverses start from the same numbers.
        for (std::size_t k = 0; k < e.size(); ++k) projected.push_back({e[k], n[k]});
        const std::vector<Point> peer = cs2cs(utm(31, set.south), projected, true);
        const int position = Position("Longitude_(WGS-84)_Z31");
        EXPECT_EQ(s->GetChannelUnits(s->GetFileChanIndex(position)), "degree");
        for (std::size_t k = 0; k < peer.size(); ++k) {
            // A hundred-millionth of a degree is about a millimetre on the ground.
            EXPECT_NEAR(lon[k], peer[k].lon, 1e-8) << k;
            EXPECT_NEAR(lat[k], peer[k].lat, 1e-8) << k;
        }
    }
}

TEST_F(CalculatorFixture, IrishGridAndPolarPointsMatchCs2cs)
{
    // The Irish grid's own figure: a = 6377340.189 with b²/a² = 0.99332945985.
    char irish[256];
    // PROJ takes the inverse flattening, so it is derived from the squared axis ratio: b/a is the
    // root, the flattening is 1 - b/a, and its inverse is about 299.325.
    std::snprintf(irish, sizeof irish,
                  "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 +a=6377340.189 +rf=%.12f "
                  "+no_defs",
                  1.0 / (1.0 - std::sqrt(0.99332945985)));
    const std::vector<Point> ireland = {{-8.25, 53.1}, {-6.3, 53.35}, {-9.9, 51.9}, {-7.1, 55.2}};
    OpenPoints(ireland);
    Run([&](TmDlg& dlg) -> std::intptr_t {
        Pick(dlg, TmDlg::IDC_ELLIPSOID, 17);
        Process(dlg);
        return IDCANCEL;
    });
    // cs2cs takes the geographic points on the same figure.
    const std::string figure = irish;
    // Cuts off the projection and keeps the axis, flattening and +no_defs, so no change of
    // ellipsoid enters the comparison.
    const std::string command = figure.substr(figure.find("+a="));
    {
        const std::vector<double> e = Values("UTM_X_(IRISH GRID 75)_Z29"), n = Values("UTM_Y_(IRISH GRID 75)_Z29");
        const std::string input = kvtest::TestPath("irish.txt");
        // The temporary stream closes at the end of this statement, before the program runs. The
        // points must match the list above in value and order, as the results are compared by
        // index.
        std::ofstream(input) << "-8.25 53.1\n-6.3 53.35\n-9.9 51.9\n-7.1 55.2\n";
        const kvtest::ProgramResult r = kvtest::RunProgram(
            {"/bin/sh", "-c", "cs2cs -f %.10f +proj=longlat " + command + " +to " + figure + " < '" + input + "'"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::istringstream lines(r.output);
        for (std::size_t k = 0; k < ireland.size(); ++k) {
            double pe = 0, pn = 0, z = 0;
            ASSERT_TRUE(lines >> pe >> pn >> z);
            EXPECT_NEAR(e[k], pe, 1e-3) << k;
            EXPECT_NEAR(n[k], pn, 1e-3) << k;
        }
    }

    // A point outside the grid's area asks first; No writes nothing.
    OpenPoints({{-8.25, 53.1}, {-20.0, 53.0}});
    Run([&](TmDlg& dlg) -> std::intptr_t {
        Pick(dlg, TmDlg::IDC_ELLIPSOID, 17);
        kvtest::Responder r;
        // At 20 degrees west the second point is too far out. No message saying Done is expected
        // after the answer No, and the channel count below confirms that nothing was created.
        r.ExpectContaining("Some values of longitude or latitude may be inappropriate.", IDNO);
        kvtest::ClickItem(&dlg, IDOK);
        EXPECT_TRUE(r.Done());
        return IDCANCEL;
    });
    EXPECT_EQ(s->GetChannelNumber(), 3);

    // Polar stereographic about either pole, longitudes of both signs.
    for (const bool south : {false, true}) {
        const double sign = south ? -1 : 1;
        // The first longitude, 30, is where zone 36 begins: (30 + 180) / 6 is 35, plus one. The
        // output names carry that zone even though the polar projection has none, so the channels
        // are looked up under Z36.
        const std::vector<Point> polar = {{30, sign * 85}, {-150, sign * 88}, {-30.5, sign * 86.5}, {150, sign * 89}};
        OpenPoints(polar);
        Run([&](TmDlg& dlg) -> std::intptr_t {
            kvtest::ClickItem(&dlg, TmDlg::IDC_POLAR);
            Process(dlg);
            return IDCANCEL;
        });
        const std::vector<double> e = Values("UTM_X_(WGS-84)_Z36"), n = Values("UTM_Y_(WGS-84)_Z36");
        const std::vector<Point> peer = cs2cs(std::string("+proj=ups ") + (south ? "+south " : "") + kWgs84, polar);
        ASSERT_EQ(e.size(), peer.size());
        for (std::size_t k = 0; k < peer.size(); ++k) {
            EXPECT_NEAR(e[k], peer[k].lon, 1e-3) << (south ? "south " : "north ") << k;
            EXPECT_NEAR(n[k], peer[k].lat, 1e-3) << (south ? "south " : "north ") << k;
        }
    }
}
