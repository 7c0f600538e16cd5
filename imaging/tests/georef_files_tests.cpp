// The side files as texts: what the writers produce, what the readers take back, and what they refuse.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "georef_files.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "stub_window.h"

namespace {

using namespace kvimaging;

// Checks the text forms that place a raster on a map: the single map line, the six-line world file
// and the TAB file. Writers are compared with exact texts, and readers run through tables of
// accepted and refused input. Before a read the output is filled with recognisable values, so the
// tests can tell a field that was read from one that was carried over, and can see whether a
// refusal wrote anything. Written TAB files also go to an external program that checks the
// projection. The last test covers how paths are split.
MapInfo Info(double x0, double y0, double x1, double y1, double scale = 1.0, std::string raster = "/maps/a.jpg")
{
    return imagingtest::Extent(x0, y0, x1, y1, scale, std::move(raster));
}

// Compares with exact equality, which holds because the numbers used in these tests survive the
// trip through decimal text unchanged. The projection is not compared, so a test that depends on
// it has to check it separately.
void ExpectSame(const MapInfo& a, const MapInfo& b, const std::string& what)
{
    EXPECT_EQ(a.kind, b.kind) << what;
    EXPECT_EQ(a.x0, b.x0) << what;
    EXPECT_EQ(a.y0, b.y0) << what;
    EXPECT_EQ(a.x1, b.x1) << what;
    EXPECT_EQ(a.y1, b.y1) << what;
    EXPECT_EQ(a.scale, b.scale) << what;
    EXPECT_EQ(a.rasterFile, b.rasterFile) << what;
}

// A record the readers must leave as it is when they refuse.
MapInfo Untouched()
{
    // These values differ from those in the accepted inputs, so a field that was overwritten can
    // be told from one left alone. The kind is set separately because Info takes no argument for
    // it.
    MapInfo i = Info(-1, -2, -3, -4, 9, "untouched");
    i.kind = 5;
    return i;
}

TEST(MapLine, WrittenAndReadBack)
{
    const MapInfo info = Info(100, 200, 300, 400, 1, "/data/maps/survey map.png");
    const std::string line = FormatMapLine(info);
    // The first field is the kind, and the extent follows as x0, y0, x1, y1. The blank in the file
    // name needs no quoting, since only semicolons separate fields.
    EXPECT_EQ(line, "17; 100.000000;200.000000;300.000000;400.000000;1.00000000;/data/maps/survey map.png");
    MapInfo back = Untouched();
    ASSERT_TRUE(ParseMapText(line, back));
    ExpectSame(back, info, "round trip");
    // The writer drops trailing white space; the scale has eight decimals.
    EXPECT_EQ(FormatMapLine(Info(0.5, 0, 1, 1, 0.125, "r.jpg  ")),
              "17; 0.500000;0.000000;1.000000;1.000000;0.12500000;r.jpg");
}

TEST(MapLine, NumbersInTheCLocaleWhateverTheProgramsLocale)
{
    const char* had = std::setlocale(LC_NUMERIC, nullptr);
    // The text setlocale returns may be overwritten by the next setlocale call, so it is copied
    // before the locale is changed.
    const std::string previous = had ? had : "C";
    // A failed setlocale changes nothing, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string line = FormatMapLine(Info(1.5, 2.25, 3, 4));
    // An extent 1.5 wide over a raster one pixel wide gives a pixel width of 1.5, a number that
    // would show a decimal comma if the locale leaked in.
    const std::string world = FormatWorldFile(Info(0, 0, 1.5, 1), 1, 1);
    // Both texts have been produced by now, so the locale goes back before the checks and later
    // tests in the same process are not affected.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_NE(line.find("1.500000;2.250000"), std::string::npos) << line;
    EXPECT_EQ(world.substr(0, 9), "1.500000\n");
}

TEST(MapLine, ReadingTable)
{
    struct Case {
        std::string name, text;
        bool ok;
        MapInfo want;
    };
    // The short form carries only the four edges and the raster. The kind therefore stays at the 5
    // set by Untouched, while the scale is not kept at 9 but becomes 1.
    MapInfo shortForm = Untouched();
    shortForm.x0 = 1, shortForm.y0 = 2, shortForm.x1 = 3, shortForm.y1 = 4, shortForm.scale = 1.0;
    shortForm.rasterFile = "C:\\maps\\r.jpg";
    MapInfo full = Info(10, 20, 30, 40, 2.5, "/m/r.bmp");
    full.kind = 3;
    const std::string longLine(1 << 20, '7');
    // Five fields are read as the short form and seven as the full one. Six are refused, and so is
    // a raster path containing a semicolon, because it makes eight. Only the first line of the
    // text counts. The binary row passes its length explicitly, as its first byte is zero and
    // would otherwise end the string.
    const Case cases[] = {
        {"short form keeps the kind", "1;2;3;4;C:\\maps\\r.jpg", true, shortForm},
        {"seven fields, blanks and tabs around", " \t3;  10;20; 30;40;2.5;/m/r.bmp \t", true, full},
        {"CR LF line end and a second line", "3;10;20;30;40;2.5;/m/r.bmp\r\nnext line", true, full},
        {"a ';' in the raster path", "17; 1;2;3;4;1.0;/m/a;b.jpg", false, {}},
        {"empty", "", false, {}},
        {"truncated", "17; 1.000000;2.00", false, {}},
        {"six fields", "17;1;2;3;4;1", false, {}},
        {"non-numeric edge", "17;1;x;3;4;1;/r.jpg", false, {}},
        {"number followed by text", "17;1;2abc;3;4;1;/r.jpg", false, {}},
        {"nan", "17;nan;2;3;4;1;/r.jpg", false, {}},
        {"1e400", "17;1e400;2;3;4;1;/r.jpg", false, {}},
        {"non-numeric kind", "k;1;2;3;4;1;/r.jpg", false, {}},
        {"kind beyond 32 bits", "99999999999;1;2;3;4;1;/r.jpg", false, {}},
        {"binary", std::string("\x00\x01\xff;\x02", 5), false, {}},
        {"1 MB line", longLine, false, {}},
    };
    for (const Case& k : cases) {
        MapInfo got = Untouched();
        EXPECT_EQ(ParseMapText(k.text, got), k.ok) << k.name;
        // A refused text must leave the whole record as it was, including fields that stood before
        // the bad one and could already have been parsed.
        ExpectSame(got, k.ok ? k.want : Untouched(), k.name);
    }
}

TEST(WorldFile, NamesBesideTheRaster)
{
    // A three-letter extension becomes its first and last letter plus w, in lower case even for
    // JPG. Longer extensions keep all their letters and get a w appended, as in tiffw.
    const std::pair<const char*, const char*> cases[] = {
        {"/m/a.jpg", "/m/a.jgw"}, {"/m/a.bmp", "/m/a.bpw"},        {"/m/a.png", "/m/a.pgw"},
        {"/m/a.tif", "/m/a.tfw"}, {"/m/a.gif", "/m/a.gfw"},        {"/m/a.tiff", "/m/a.tiffw"},
        {"/m/a.JPG", "/m/a.jgw"}, {"/m/a.b.jpeg", "/m/a.b.jpegw"}, {"rel/x.wbmp", "rel/x.wbmpw"},
    };
    for (const auto& [raster, world] : cases) EXPECT_EQ(WorldFileName(raster), world) << raster;
    // Only the part after the last dot is replaced, so the b in a.b.jpg stays.
    EXPECT_EQ(TabFileName("/m/a.b.jpg"), "/m/a.b.TAB");
}

TEST(WorldFile, WrittenForA400By300Raster)
{
    const std::string text = FormatWorldFile(Info(0, 0, 4000, 3000), 400, 300);
    // The pixel size is 4000 / 400 = 10 across and 3000 / 300 = 10 down, the latter negative
    // because rows run downwards while y grows upwards. The last two lines are the left edge x0
    // and the top edge y1.
    EXPECT_EQ(text, "10.000000\n0.000000\n0.000000\n-10.000000\n0.000000\n3000.000000\n");
    double a = 0, e = 0, c = 0, f = 0;
    // The outputs come from lines one, four, five and six. Lines two and three, written as zero,
    // are not handed back.
    ASSERT_TRUE(ParseWorldText(text, a, e, c, f));
    EXPECT_EQ(a, 10);
    EXPECT_EQ(e, -10);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(f, 3000);
}

TEST(WorldFile, ReadingTable)
{
    struct Case {
        std::string name, text;
        bool ok;
    };
    // The accepted rows all hold the same six numbers, so one set of expected values serves them.
    // Lines after the sixth are ignored, but an empty line among the six is refused.
    const Case cases[] = {
        {"six lines", "1\n0\n0\n-1\n5\n6\n", true},
        {"CR LF and ten lines and more", "1\r\n0\r\n0\r\n-1\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n", true},
        {"blanks around numbers", "  1  \n0\n0\n\t-1\n5\n6", true},
        {"five lines", "1\n0\n0\n-1\n5\n", false},
        {"empty", "", false},
        {"non-numeric", "1\n0\n0\nminus one\n5\n6\n", false},
        {"an empty line among the six", "1\n\n0\n-1\n5\n6\n", false},
        {"nan", "nan\n0\n0\n-1\n5\n6\n", false},
        {"1e400", "1\n0\n0\n-1\n1e400\n6\n", false},
        {"binary", std::string("\x00\x10\x20\n\n\n\n\n\n", 9), false},
        {"1 MB line", std::string(1 << 20, '1') + "x\n0\n0\n-1\n5\n6\n", false},
    };
    for (const Case& k : cases) {
        // The value -7 appears in none of the texts, so it shows whether the first output was
        // written when the reader refuses.
        double a = -7, e = -7, c = -7, f = -7;
        EXPECT_EQ(ParseWorldText(k.text, a, e, c, f), k.ok) << k.name;
        if (k.ok) {
            EXPECT_EQ(a, 1) << k.name;
            EXPECT_EQ(e, -1) << k.name;
            EXPECT_EQ(c, 5) << k.name;
            EXPECT_EQ(f, 6) << k.name;
        } else {
            EXPECT_EQ(a, -7) << k.name;
        }
    }
}

TEST(TabFile, WrittenExactly)
{
    const std::string tab = FormatTab(Info(100, 200, 300, 400), "a b.jpg", 640, 480);
    // Pixel positions count from zero, so 640 by 480 ends at 639 and 479. The points run from the
    // top left corner clockwise. Bounds reach one full extent beyond each edge: the width of 200
    // turns 100 to 300 into -100 to 500.
    EXPECT_EQ(tab, "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n"
                   "File \"a b.jpg\"\n"
                   "Type  \"RASTER\"\n"
                   "(100.000000 , 400.000000)  (0,0) Label \"Pt 1\",\n"
                   "(300.000000 , 400.000000)  (639,0) Label \"Pt 2\",\n"
                   "(300.000000 , 200.000000)  (639 ,479) Label \"Pt 3\",\n"
                   "(100.000000 , 200.000000)  (0,479) Label \"Pt 4\"\n"
                   "CoordSys NonEarth Units \"m\" Bounds (-100.000000, 0.000000) (500.000000, 600.000000)\n"
                   "Units \"m\"");
    MapInfo back = Untouched();
    std::string name;
    ASSERT_TRUE(ParseTabText(tab, back, name));
    EXPECT_EQ(name, "a b.jpg");
    EXPECT_EQ(back.x0, 100);
    EXPECT_EQ(back.y0, 200);
    EXPECT_EQ(back.x1, 300);
    EXPECT_EQ(back.y1, 400);
    // The record held scale 9 before the call, so 1 was set by the reader. The kind has no place
    // in the TAB text and stays as the caller had it.
    EXPECT_EQ(back.scale, 1.0);
    EXPECT_EQ(back.kind, 5) << "the kind is carried";
}

// The TAB file states the map's projection when it is known and plain metres when not; GDAL reads it beside a
// raster as GIS software does and pyproj checks the system it reads.
TEST(TabFile, TheProjectionWrittenIsTheOneGisSoftwareReadsBack)
{
    struct Case {
        const char* name;
        MapProjection projection;
        std::vector<std::string> peer;  // the peer's arguments after the file
        const char* coordSys;  // the start of the CoordSys line
    };
    // The central meridian is 6 * zone - 183, so zone 33 gives 15 and zone 13 gives -105. Southern
    // zones have a false northing of 10000000 instead of 0. Zone 0 alone does not mean plain
    // metres: with 27 as the third value it selects the Irish Grid, with 22 it falls back. A zone
    // above 60 falls back too.
    const Case cases[] = {
        {"zone 33 north, WGS 84",
         {33, false, 22},
         {"utm", "33", "0", "6378137", "298.257223563"},
         "CoordSys Earth Projection 8,104,\"m\",15.0000000000,0.0000000000,0.9996,500000,0\n"},
        {"zone 13 north, NAD 83",
         {13, false, 23},
         {"utm", "13", "0", "6378137", "298.25722210103"},
         "CoordSys Earth Projection 8,74,\"m\",-105.0000000000,"},
        {"zone 56 south, Australian National",
         {56, true, 3},
         {"utm", "56", "1", "6378160", "298.25"},
         "CoordSys Earth Projection 8,999,2,0,0,0,\"m\",153.0000000000,0.0000000000,0.9996,500000,10000000\n"},
        {"zone 31 north, International",
         {31, false, 16},
         {"utm", "31", "0", "6378388", "297"},
         "CoordSys Earth Projection 8,999,4,"},
        {"zone 1 south, Clarke 1866",
         {1, true, 5},
         {"utm", "1", "1", "6378206.4", "294.9786982"},
         "CoordSys Earth Projection 8,999,7,"},
        {"zone 60 north, Krassovsky",
         {60, false, 17},
         {"utm", "60", "0", "6378245", "298.3"},
         "CoordSys Earth Projection 8,999,3,"},
        {"the Irish Grid", {0, false, 27}, {"irish"}, "CoordSys Earth Projection 8,999,13,"},
        {"no zone", {0, false, 22}, {"local"}, "CoordSys NonEarth Units \"m\" Bounds ("},
        {"no ellipsoid", {33, false, -1}, {"local"}, "CoordSys NonEarth Units \"m\" Bounds ("},
        {"zone out of range", {61, false, 22}, {"local"}, "CoordSys NonEarth Units \"m\" Bounds ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapInfo info = Info(452000, 5412000, 454000, 5412400);
        info.projection = c.projection;
        const std::string tab = FormatTab(info, "map.png", 8, 6);
        EXPECT_NE(tab.find(c.coordSys), std::string::npos) << tab;
        // Checked in both directions: the meridian of zone 13 has to appear for that zone and must
        // not turn up in the text of another row.
        EXPECT_EQ(tab.find("-105.0000000000") != std::string::npos, c.projection.zone == 13) << tab;
        const std::string path = kvtest::WriteTestFile("map.tab", tab);
        std::vector<std::string> argv = {"/usr/bin/python3", KV_TAB_PEER, path};
        // The first of the appended arguments names the sort of system expected; for utm it is
        // followed by the zone, 1 for south or 0 for north, and the ellipsoid's axis and inverse
        // flattening.
        argv.insert(argv.end(), c.peer.begin(), c.peer.end());
        const kvtest::ProgramResult r = kvtest::RunProgram(argv);
        // The external program reports its verdict through the exit code, so its output is
        // attached to explain a failure.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // The control points read back as written.
        MapInfo back = Untouched();
        std::string name;
        ASSERT_TRUE(ParseTabText(tab, back, name));
        EXPECT_EQ(back.x0, 452000);
        EXPECT_EQ(back.y1, 5412400);
    }
}

TEST(TabFile, ReadingTable)
{
    const std::string head = "!table\nDefinition Table\nFile \"r.png\"\nType \"RASTER\"\n";
    const std::string four = "(1 , 4)  (0,0) Label \"Pt 1\",\n(3 , 4)  (9,0) Label \"Pt 2\",\n"
                             "(3 , 2)  (9 ,9) Label \"Pt 3\",\n(1 , 2)  (0,9) Label \"Pt 4\"\n";
    std::string many = head;
    // The two opposite corners alternate, so the extent remains 1, 2, 3, 4 however many points are
    // read.
    for (int i = 0; i < 100000; ++i) many += i % 2 ? "(3 , 2)  (9 ,9)\n" : "(1 , 4)  (0,0)\n";
    struct Case {
        std::string name, text;
        bool ok;
        double x0, y0, x1, y1;
    };
    // Pixel positions decide which edge a point sets: column 0 gives x0 and column 9 gives x1, row
    // 0 gives y1 and row 9 gives y0. Later points overwrite earlier ones, so (5 , 6) with the
    // previous pixel (9,9) moves x1 to 5 and y0 to 6, even though y0 then exceeds y1. Two points
    // that are both on row 0 leave y0 unset and the text is refused. In refused rows the four
    // numbers are not used.
    const Case cases[] = {
        {"four points", head + four, true, 1, 2, 3, 4},
        {"CR LF line ends, indented", "  File \"r.png\"\r\n  (1 , 4)  (0,0)\r\n  (3 , 2)  (9 ,9)\r\n", true, 1, 2, 3,
         4},
        {"later short point takes the previous pixel", head + "(1 , 4)  (0,0)\n(3 , 2)  (9 ,9)\n(5 , 6)\n", true, 1, 6,
         5, 4},
        {"first point short is skipped", head + "(8 , 8)\n(1 , 4)  (0,0)\n(3 , 2)  (9 ,9)\n", true, 1, 2, 3, 4},
        {"pixel positions cut toward zero", head + "(1 , 4)  (0.9,0.4)\n(3 , 2)  (9.5 ,9)\n", true, 1, 2, 3, 4},
        {"100 000 points", many, true, 1, 2, 3, 4},
        {"no File line", four, false, 0, 0, 0, 0},
        {"points leave an edge unset", head + "(1 , 4)  (0,0)\n(3 , 4)  (9,0)\n", false, 0, 0, 0, 0},
        {"no points", head, false, 0, 0, 0, 0},
        {"unterminated quote", "File \"r.png\n" + four, false, 0, 0, 0, 0},
        {"File line without quotes", "File r.png\n" + four, false, 0, 0, 0, 0},
        {"non-numeric coordinate", head + "(one , 4)  (0,0)\n(3 , 2)  (9 ,9)\n", false, 0, 0, 0, 0},
        {"nan coordinate", head + "(nan , 4)  (0,0)\n(3 , 2)  (9 ,9)\n", false, 0, 0, 0, 0},
        {"1e400 pixel", head + "(1 , 4)  (1e400,0)\n(3 , 2)  (9 ,9)\n", false, 0, 0, 0, 0},
        {"empty", "", false, 0, 0, 0, 0},
        {"binary", std::string("F\"\x00\x01\"\n(\x02", 8), false, 0, 0, 0, 0},
        {"truncated", head + "(1 , 4)  (0,", false, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        MapInfo got = Untouched();
        // The file name is a second output and follows the same rule as the record: it is replaced
        // only when the whole text is accepted.
        std::string name = "kept";
        EXPECT_EQ(ParseTabText(k.text, got, name), k.ok) << k.name;
        if (k.ok) {
            EXPECT_EQ(name, "r.png") << k.name;
            EXPECT_EQ(got.x0, k.x0) << k.name;
            EXPECT_EQ(got.y0, k.y0) << k.name;
            EXPECT_EQ(got.x1, k.x1) << k.name;
            EXPECT_EQ(got.y1, k.y1) << k.name;
        } else {
            ExpectSame(got, Untouched(), k.name);
            EXPECT_EQ(name, "kept") << k.name;
        }
    }
}

TEST(Paths, SplitAtTheLastSlashAndDot)
{
    struct Case {
        const char *path, *folder, *title, *ext;
    };
    // The folder keeps its final slash and the extension loses its dot. A dot inside a folder name
    // is not taken for an extension, so noext has none. A backslash does not separate folders
    // here, which leaves the whole Windows path in the title.
    const Case cases[] = {
        {"/a/b.c/map.jgw", "/a/b.c/", "map", "jgw"},
        {"/a/b.c/noext", "/a/b.c/", "noext", ""},
        {"plain.TAB", "", "plain", "TAB"},
        {"C:\\maps\\x.map", "", "C:\\maps\\x", "map"},
    };
    for (const Case& k : cases) {
        const PathParts p = SplitPath(k.path);
        EXPECT_EQ(p.folder, k.folder) << k.path;
        EXPECT_EQ(p.title, k.title) << k.path;
        EXPECT_EQ(p.ext, k.ext) << k.path;
    }
    // Backslashes separate only when the second argument asks for it; by default the same path
    // comes back whole.
    EXPECT_EQ(FileNameOf("C:\\maps\\x.jpg", true), "x.jpg");
    EXPECT_EQ(FileNameOf("C:\\maps\\x.jpg"), "C:\\maps\\x.jpg");
}

}  // namespace
