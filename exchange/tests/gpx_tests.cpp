// GPX tracks, routes and waypoints: the XYZ text of the converter, and the survey file of a whole import, checked
// against GDAL's reading of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/ascii_dlg.h"
#include "kv/exchange/engine.h"
#include "kv/exchange/gpx_converter.h"
#include "kv/sys/folders.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

// Values are kept as text so that the file carries exactly these digits; the converter and GDAL
// then each do their own parsing.
struct Point {
    const char* tag;
    const char* lat;
    const char* lon;
    const char* ele;  // nullptr: none
    const char* time;  // nullptr: none
    bool lonFirst = false;
    const char* name = nullptr;
};

// The points of the fixture: two waypoints, a track named with two words, an unnamed track, a route.
struct Group {
    const char* tag;  // "", "trk", "rte"
    const char* name;
    std::vector<Point> points;
};
// There are nine points in file order: two waypoints, four and one in the tracks, two in the
// route. Between them they cover a missing elevation, a missing time, both missing, and longitude
// written before latitude. The golden text and the counts in the import test depend on this table,
// so a change here means changing those too.
const std::vector<Group> kGroups = {
    {"",
     nullptr,
     {{"wpt", "47.644548", "-122.326897", "4.46", "2009-10-17T18:37:26Z", false, "Camp"},
      {"wpt", "47.6", "-122.3", nullptr, nullptr, true, "Well"}}},
    {"trk",
     "ACTIVE LOG",
     {{"trkpt", "46.57608333", "8.89241667", "2376", "2007-10-14T10:09:57Z"},
      {"trkpt", "46.57619444", "8.89252778", "2375.5", "2007-10-14T10:10:52Z", true},
      {"trkpt", "46.57641667", "8.89266667", nullptr, "2007-10-14T10:12:39Z"},
      {"trkpt", "46.57650000", "8.89280556", "2372", nullptr}}},
    {"trk", nullptr, {{"trkpt", "-33.5", "151.25", "10", "2008-01-02T03:04:05Z"}}},
    {"rte",
     "R1",
     {{"rtept", "51.5", "-0.125", "12.5", "2010-05-06T07:08:09Z"},
      {"rtept", "51.75", "-0.5", "13", "2010-05-06T07:18:09Z"}}},
};

// OnePerLine puts each child element of a point on its own line, and PointPerLine puts a whole
// point on one line. The third layout mixes them in one file: waypoints spread out, tracks and
// routes compact.
enum Layout { OnePerLine, PointPerLine, WaypointsSpreadTracksCompact };

std::string pointText(const Point& p, bool compact)
{
    const std::string nl = compact ? "" : "\n";
    // XML gives attribute order no meaning, so both orders have to yield the same position.
    std::string attrs = p.lonFirst ? std::string(" lon=\"") + p.lon + "\" lat=\"" + p.lat + "\""
                                   : std::string(" lat=\"") + p.lat + "\" lon=\"" + p.lon + "\"";
    std::string s = std::string("<") + p.tag + attrs + ">" + nl;
    if (p.ele) s += std::string(compact ? "" : "  ") + "<ele>" + p.ele + "</ele>" + nl;
    // The compact form keeps one space before the time element, so a gap between elements on the
    // same line is covered as well.
    if (p.time) s += std::string(compact ? " " : "  ") + "<time>" + p.time + "</time>" + nl;
    if (p.name) s += std::string("<name>") + p.name + "</name>" + nl;
    return s + "</" + p.tag + ">\n";
}

std::string gpxText(Layout layout)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (const auto& g : kGroups) {
        // The waypoint group has an empty tag, so *g.tag is the terminating zero and counts as
        // false; in the mixed layout waypoints therefore stay spread while trk and rte become
        // compact.
        const bool compact = layout == PointPerLine || (layout == WaypointsSpreadTracksCompact && *g.tag);
        if (*g.tag) s += std::string("<") + g.tag + ">\n";
        if (g.name) s += std::string("<name>") + g.name + "</name>\n";
        // Track points sit inside a segment element, while route points are direct children of the
        // route.
        if (std::string(g.tag) == "trk") s += "<trkseg>\n";
        for (const auto& p : g.points) s += pointText(p, compact);
        if (std::string(g.tag) == "trk") s += "</trkseg>\n";
        if (*g.tag) s += std::string("</") + g.tag + ">\n";
    }
    return s + "</gpx>\n";
}

// Runs one conversion in memory and returns whatever was written. The result code is checked here
// against expect, with the converter's message shown on a mismatch, so callers compare just the
// text; they pass message when its wording matters.
std::string convert(const std::string& gpx, int expect = 1, std::string* message = nullptr)
{
    std::istringstream in(gpx);
    std::ostringstream out;
    std::string text;
    EXPECT_EQ(CGpxConverter().Convert(in, out, text), expect) << text;
    if (message) *message = text;
    return out.str();
}
}  // namespace

TEST(GpxConverter, EveryLayoutGivesTheGoldenText)
{
    const std::string golden = kvtest::BytesOf(std::string(KV_GOLDEN_DIR) + "/gpx_points.xyz");
    // An empty golden text would leave nothing to compare with, so stop here.
    ASSERT_FALSE(golden.empty());
    for (Layout layout : {OnePerLine, PointPerLine, WaypointsSpreadTracksCompact})
        EXPECT_EQ(convert(gpxText(layout)), golden) << layout;
    // One line for the whole file, and a file of CR LF line ends, give the same text too.
    std::string oneLine, crlf;
    // Both variants are derived from the spread layout: one drops every line feed, the other puts
    // a carriage return before each, so the content is otherwise identical.
    for (char c : gpxText(OnePerLine)) {
        if (c != '\n') oneLine += c;
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(convert(oneLine), golden);
    EXPECT_EQ(convert(crlf), golden);
}

// Pins the exact rows. Latitude and longitude are right-aligned in 15 characters and the other
// three columns in 12, with "*" for what a point lacks. A name gives a "Line" row ahead of its
// points; an unnamed track gives none. In the last case the latitude has 21 characters and the
// longitude exactly 15, so padding would leave no gap, and one space is written before each
// instead.
TEST(GpxConverter, NamesPositionsAndTimes)
{
    struct Case {
        const char* body;
        const char* rows;
    } cases[] = {
        // A one-word name is taken whole; a point of one self-closing element is a point.
        {"<trk><name>T2</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>",
         "Line  T2 \n              1              2           *           *           *\n"},
        // A name inside a waypoint is no line name; single quotes stay.
        {"<wpt lat='3' lon=\"4\"><name>W</name></wpt>",
         "Line  waypoint \n            '3'              4           *           *           *\n"},
        // A point without its position attributes gets "*"; a time without T and Z keeps the point's "*".
        {"<trk><trkseg><trkpt a=\"1\" b=\"2\"><time>now</time></trkpt></trkseg></trk>",
         "              *              *           *           *           *\n"},
        // Values that fill their width or are longer are written whole, apart from the value before them.
        {"<trk><trkseg><trkpt lat=\"12.345678901234567890\" lon=\"-122.3268971234\"><ele>123456789012.5</ele>"
         "</trkpt></trkseg></trk>",
         " 12.345678901234567890 -122.3268971234 123456789012.5           *           *\n"},
    };
    for (const auto& c : cases) {
        const std::string text = convert(std::string("<gpx>\n") + c.body + "\n</gpx>\n");
        // Two heading lines come before the rows in each case, so they are joined on here instead
        // of being repeated in the table.
        const std::string head =
            "//Data from GPX format \n/       Latitude      Longitude   Elevation(m)           Date"
            "           Time\n";
        EXPECT_EQ(text, head + c.rows) << c.body;
    }
}

TEST(GpxConverter, LongLinesAndTokensAreReadWhole)
{
    // The sizes go well past those of ordinary files: a 300-character name, a 60-digit latitude,
    // and 45 extra attributes adding 350 characters to a line that already holds two points.
    std::string name(300, 'N');
    std::string attrs;
    for (int i = 0; i < 45; ++i) attrs += " x" + std::to_string(i) + "=\"1\"";
    const std::string lat(60, '1');
    const std::string text = convert("<gpx>\n<trk><name>" + name +
                                     "</name><trkseg>\n<trkpt lat=\"0\" lon=\"0\"/>"
                                     "<trkpt lat=\"" +
                                     lat + "\" lon=\"2\"" + attrs + "><ele>7</ele></trkpt>\n</trkseg></trk></gpx>\n");
    EXPECT_NE(text.find("Line  " + name + " \n"), std::string::npos);
    // Finding the elevation 7 in the same row as the long latitude shows that the attributes in
    // between were passed over without losing the rest of the element.
    EXPECT_NE(text.find(lat + "              2           7"), std::string::npos);
}

TEST(GpxConverter, BadInput)
{
    struct Case {
        // A std::string is used because one case has a zero byte inside it; its length of 14 is
        // given explicitly, as a C string would end after two bytes.
        std::string text;
        const char* message;
    } cases[] = {
        {"", "Could not handle data format!\nPlease check the GPX format."},
        {std::string("\x01\xff\x00garbage<<>>", 14), "Could not handle data format!\nPlease check the GPX format."},
        {"<trk><trkpt lat=\"1\" lon=\"2\"></trkpt></trk>",
         "Could not handle data format!\nPlease check the GPX format."},
        {"<gpx>\n<metadata><name>x</name></metadata>\n</gpx>\n", "Could not handle GPX data format.\n"},
        // A file cut inside its first point.
        {"<gpx>\n<trk><trkseg><trkpt lat=\"1\"", "Could not handle GPX data format.\n"},
    };
    // There are two kinds of failure: text that is not recognised as GPX at all, and GPX that
    // yields no complete point. In both the output stays empty, without even the heading lines.
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(convert(c.text, 0, &message), "") << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
    // A file cut inside a later point ends with the points that were whole.
    const std::string cut = convert("<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"></trkpt><trkpt lat=\"3\" lo");
    // The nested find locates the second line feed, so the comparison starts after the two heading
    // lines. The track has no name, so the point's row comes next.
    EXPECT_EQ(cut.substr(cut.find('\n', cut.find('\n') + 1) + 1),
              "              1              2           *           *           *\n");
}

namespace {
// GDAL's reading of a GPX layer: one map of field to text per point.
std::vector<std::map<std::string, std::string>> gdalPoints(const std::string& gpx, const char* layer)
{
    const std::string csv = kvtest::TestPath(std::string(layer) + ".csv");
    // The CSV name depends on the layer alone and is reused for each layout, so an old file is
    // removed to make sure that the rows read come from this run.
    std::remove(csv.c_str());
    // AS_XY adds the columns X (longitude) and Y (latitude) to the layer's own fields. The paths
    // are in single quotes for the shell.
    const std::string command = "ogr2ogr -f CSV -lco GEOMETRY=AS_XY '" + csv + "' '" + gpx + "' " + layer +
                                " >/dev/null 2>&1";
    // A failure is recorded without leaving the function, since ASSERT macros need a void return.
    // With no CSV the result is empty, and the caller's count of nine stops the test.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(csv);
    std::string line;
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> rows;
    // Splits one CSV line. A quote switches quoting on or off and is dropped, so the line a,"b,c"
    // gives the cells a and b,c. A carriage return from a CR LF line end is dropped too.
    const auto split = [](const std::string& l) {
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (char c : l) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                cells.push_back(std::exchange(cell, {}));
            else if (c != '\r')
                cell += c;
        }
        // No comma follows the last cell, so it is added after the loop, even when empty.
        cells.push_back(cell);
        return cells;
    };
    // The first line holds the field names that become the keys of each row.
    if (std::getline(in, line)) names = split(line);
    while (std::getline(in, line)) {
        const auto cells = split(line);
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) row[names[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

// An empty cell becomes 1e30, the value that the survey file holds for a missing number, so
// missing values compare equal without a special case.
double number(const std::string& text)
{
    return text.empty() ? 1e30 : std::stod(text);
}

// GDAL's time (2007/10/14 10:09:57+00) as hours of the day.
double hours(const std::string& text)
{
    // Shorter text, including an empty cell, holds no full date and time and counts as missing.
    // For 2007/10/14 10:09:57+00 the hour is at 11, the minute at 14 and the second at 17: 10 +
    // 9/60 + 57/3600 = 10.16583.
    if (text.size() < 19) return 1e30;
    return std::stoi(text.substr(11, 2)) + std::stoi(text.substr(14, 2)) / 60.0 +
           std::stoi(text.substr(17, 2)) / 3600.0;
}
}  // namespace

// Runs the whole import for each layout and compares the survey file, point by point, with what
// GDAL reads from the same GPX file. The Responder stands in for the user, so its answers must be
// set up before RunImport opens the file and settings dialogs.
TEST(GpxImport, EveryPointEqualsGdalsReading)
{
    for (Layout layout : {OnePerLine, PointPerLine, WaypointsSpreadTracksCompact}) {
        const std::string gpx = kvtest::WriteTestFile("track" + std::to_string(layout) + ".gpx", gpxText(layout));
        std::vector<std::map<std::string, std::string>> expected;
        // The layers are joined in the order in which the groups stand in the file, because the
        // comparison below goes by index.
        for (const char* layer : {"waypoints", "track_points", "route_points"})
            for (auto& row : gdalPoints(gpx, layer)) expected.push_back(row);
        ASSERT_EQ(expected.size(), 9u);

        kvtest::Responder responder;
        const std::string target = kvtest::TestPath("track" + std::to_string(layout) + ".kvt");
        responder.ExpectSaveFile(target);
        responder.ExpectModal("dialog", 4003, [](void* object) -> std::intptr_t {
            auto& dlg = *static_cast<CAsciiImportDlg*>(object);
            // The first three columns, latitude, longitude and elevation, are set to double, since
            // in single precision a value such as 46.57608333 would not equal GDAL's number
            // exactly. OnDouble takes no column, so the column has to be selected and shown first.
            for (int column = 0; column < 3; ++column) {
                dlg.Preview().SelectColumn(column);
                dlg.ShowColumn();
                dlg.OnDouble();
            }
            return IDOK;
        });
        CKVFileUtil file;
        std::string chosen;
        ASSERT_EQ(CRazIdiEngine(&file).RunImport(gpx, IF_GPX, &chosen, nullptr), 1);

        // A second object opens the written file read-only, so the checks see what is on disk and
        // not the importer's state.
        CKVFileUtil o;
        ASSERT_EQ(o.SetFileName(target, SVY_READ_ONLY, nullptr), 1);
        // Waypoints, the named track, the route; the unnamed track joins the named one.
        ASSERT_EQ(o.GetProfileNumber(), 3);
        std::vector<std::string> lines;
        for (int l = 0; l < 3; ++l) {
            std::string name;
            long count = 0;
            int deleted = 0;
            o.GetProfileInfo(l, name, count, deleted);
            lines.push_back(name + ":" + std::to_string(count));
        }
        // LOG has 4 + 1 = 5 points because the unnamed track starts no line of its own. Of the
        // two-word name ACTIVE LOG the last word remains, and names are in upper case.
        EXPECT_EQ(lines, (std::vector<std::string>{"WAYPOINT:2", "LOG:5", "R1:2"}));
        ASSERT_EQ(o.GetChannelNumber(), 5);
        std::vector<std::vector<double>> ch(5);
        for (int c = 0; c < 5; ++c) {
            long n = 0;
            double* v = nullptr;
            // The call allocates the array for the whole channel, across all lines, and the caller
            // must release it with delete[]. The values are copied into a vector first.
            o.FillDblArrTotalChanData(c, n, v, 0, -1);
            ch[c].assign(v, v + n);
            delete[] v;
        }
        ASSERT_EQ(ch[0].size(), 9u);
        for (std::size_t i = 0; i < 9; ++i) {
            // Indexing the map with a field that a row lacks gives an empty string, which number
            // turns into the missing value.
            EXPECT_EQ(ch[0][i], number(expected[i]["Y"])) << layout << " " << i;
            EXPECT_EQ(ch[1][i], number(expected[i]["X"])) << layout << " " << i;
            EXPECT_EQ(ch[2][i], number(expected[i]["ele"])) << layout << " " << i;
            // Times are compared with a tolerance because the hours are sums of fractions that may
            // round differently; 1e-9 hours is under four microseconds.
            EXPECT_NEAR(ch[4][i], hours(expected[i]["time"]), 1e-9) << layout << " " << i;
        }
        // The import must leave no intermediate file behind in the user's temporary folder.
        EXPECT_TRUE(fs::is_empty(KVUserKavrelTempFolder(true)));
    }
}
