// Regions cut out of elevation models in the GTOPO30 layout: the points against GDAL's reading of the same model
// window, the samples' bytes, lines appended to an existing file, headers and models that cannot be used.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DemRegion.h"
#include "dem_fixture.h"
#include "grav_fixture.h"
#include "kv/core/KVFileUtil.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/run_program.h"

using gravtest::M;
using gravtest::Numeric;

namespace {

struct Xyz {
    double lon, lat, value;
};

// GDAL's points of a model window (or of the whole model), row after row from the north.
std::vector<Xyz> GdalPoints(const std::string& dem, const std::vector<std::string>& window = {})
{
    const std::string out = kvtest::TestPath("gdal.xyz");
    std::vector<std::string> argv = {"gdal_translate", "-q", "-of", "XYZ"};
    if (!window.empty()) {
        argv.push_back("-srcwin");
        argv.insert(argv.end(), window.begin(), window.end());
    }
    argv.push_back(dem);
    argv.push_back(out);
    const auto r = kvtest::RunProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(out);
    std::vector<Xyz> points;
    Xyz p{};
    while (in >> p.lon >> p.lat >> p.value) points.push_back(p);
    return points;
}

struct Survey {
    explicit Survey(const std::string& path) { ok = file.SetFileName(path, SVY_READ_ONLY, nullptr) != 0; }
    ~Survey() { file.CloseCurFile(); }
    std::vector<double> Channel(int c)
    {
        long n = 0;
        double* v = nullptr;
        file.FillDblArrTotalChanData(c, n, v, 0, -1);
        std::vector<double> out(v, v + (v ? n : 0));
        delete[] v;
        return out;
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> names;
        for (int l = 0; l < file.GetProfileNumber(); ++l) {
            std::string name;
            long count = 0;
            int mark = 0;
            file.GetProfileInfo(l, name, count, mark);
            names.push_back(name + ":" + std::to_string(count));
        }
        return names;
    }
    bool ok = false;
    CKVFileUtil file;
};

kvgrav::DemModel TileModel(const std::string& dem)
{
    std::ifstream in(kvgrav::DemHeaderPath(dem));
    return kvgrav::ModelFromHeader(kvgrav::ParseDemHeader(in));
}

}  // namespace

// Random regions over a tile: every point's position within 1e-9 degrees of GDAL's pixel centre and its value
// exact, in GDAL's order; the window is the smallest run of model nodes that covers the region inside the model.
TEST(DemRegion, PointsMatchGdalOverRandomRegions)
{
    std::mt19937 random(52);
    std::uniform_int_distribution<int> sample(-500, 3000);
    const demtest::Tile tile;
    std::vector<int> values(tile.rows * tile.cols);
    for (int& v : values) v = sample(random);
    values[5] = -9999;
    const std::string dem = demtest::WriteTile("tile", tile, [&](int r, int c) { return values[r * tile.cols + c]; });
    const auto all = GdalPoints(dem);
    ASSERT_EQ(all.size(), values.size());
    const kvgrav::DemModel model = TileModel(dem);
    ASSERT_TRUE(kvgrav::ModelUsable(model));

    std::uniform_real_distribution<double> lon(model.minLon - 0.05, model.maxLon + 0.05),
        lat(model.minLat - 0.05, model.maxLat + 0.05);
    int checked = 0;
    for (int k = 0; k < 200; ++k) {
        double a = lon(random), b = lon(random), c = lat(random), d = lat(random);
        const kvgrav::GeoRegion region{std::min(a, b), std::max(a, b), std::min(c, d), std::max(c, d)};
        kvgrav::DemWindow w;
        const bool inside = kvgrav::CutWindow(model, region, w);
        EXPECT_EQ(inside, kvgrav::Overlaps(model, region));
        if (!inside) continue;
        SCOPED_TRACE(testing::Message() << "region " << k);
        ASSERT_GE(w.row0, 0);
        ASSERT_GE(w.col0, 0);
        ASSERT_LE(w.row0 + w.nLat, tile.rows);
        ASSERT_LE(w.col0 + w.nLon, tile.cols);
        for (std::int64_t r = 0; r < w.nLat; ++r)
            for (std::int64_t cc = 0; cc < w.nLon; ++cc) {
                const Xyz& g = all[(w.row0 + r) * tile.cols + w.col0 + cc];
                ASSERT_NEAR(w.Longitude(cc), g.lon, 1e-9);
                ASSERT_NEAR(w.Latitude(r), g.lat, 1e-9);
            }
        // Covering: the region's edges inside the model lie within the window, and one node less would not do.
        const double eps = 1e-9;
        if (region.maxLat <= model.maxLat) {
            EXPECT_GE(w.top + eps, region.maxLat);
            EXPECT_LT(w.top - w.dLat, region.maxLat + eps);
        }
        if (region.minLon >= model.minLon) {
            EXPECT_LE(w.left - eps, region.minLon);
            EXPECT_GT(w.left + w.dLon, region.minLon - eps);
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);

    // Written through the extraction and read back: values exact, -9999 missing; GDAL's own window agrees.
    const kvgrav::GeoRegion region{10.0, 10.1, 49.6, 50.1};
    kvgrav::DemExtractSettings s;
    s.demPath = dem;
    s.outputPath = kvtest::TestPath("region.kvt");
    s.model = model;
    s.region = region;
    const auto result = kvgrav::ExtractDemRegion(s);
    ASSERT_EQ(result.status, KVToolStatus::Done);
    const auto& w = result.window;
    const auto window = GdalPoints(dem, {std::to_string(w.col0), std::to_string(w.row0), std::to_string(w.nLon),
                                         std::to_string(w.nLat)});
    Survey out(s.outputPath);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.Lines(), (std::vector<std::string>{"RegionalGrid_1:" + std::to_string(w.Total())}));
    EXPECT_EQ(out.file.GetChannelName(0), "Longitude");
    EXPECT_EQ(out.file.GetChannelNumDecPlaces(2), 2);
    const auto lons = out.Channel(0), lats = out.Channel(1), elevs = out.Channel(2);
    ASSERT_EQ(window.size(), static_cast<std::size_t>(w.Total()));
    ASSERT_EQ(elevs.size(), window.size());
    for (std::size_t k = 0; k < window.size(); ++k) {
        EXPECT_NEAR(lons[k], window[k].lon, 1e-9);
        EXPECT_NEAR(lats[k], window[k].lat, 1e-9);
        EXPECT_EQ(elevs[k], window[k].value == -9999 ? M : window[k].value) << k;
    }
}

// The bytes of the samples: D8 F1 is -9999 (missing), FF FE is -2, 01 00 is 256; a model shorter than its header
// says gives missing values past its end; a model that cannot be read leaves the output as it was.
TEST(DemRegion, SampleBytesShortAndUnreadableModels)
{
    demtest::Tile tile;
    tile.rows = 2, tile.cols = 3;
    const int samples[] = {-9999, -2, 256, 7, 0, -1};
    const std::string dem = demtest::WriteTile("bytes", tile, [&](int r, int c) { return samples[r * 3 + c]; });
    EXPECT_EQ(kvtest::ReadBytes(dem).substr(0, 6), std::string("\xD8\xF1\xFF\xFE\x01\x00", 6));
    kvgrav::DemExtractSettings s;
    s.demPath = dem;
    s.outputPath = kvtest::TestPath("bytes.kvt");
    s.model = TileModel(dem);
    s.region = {0, 100, -90, 90};
    ASSERT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Done);
    {
        Survey out(s.outputPath);
        EXPECT_EQ(out.Channel(2), (std::vector<double>{M, -2, 256, 7, 0, -1}));
    }
    // Cut after the fourth sample and in the middle of the fifth.
    kvtest::WriteBytes(dem, kvtest::ReadBytes(dem).substr(0, 9));
    ASSERT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Done);
    {
        Survey out(s.outputPath);
        EXPECT_EQ(out.Channel(2), (std::vector<double>{M, -2, 256, 7, M, M}));
    }
    kvtest::WriteBytes(dem, "");
    ASSERT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Done);
    {
        Survey out(s.outputPath);
        EXPECT_EQ(out.Channel(2), (std::vector<double>(6, M)));
    }
    // No model file at all: a message, and the earlier output byte for byte.
    const std::string before = kvtest::ReadBytes(s.outputPath);
    s.demPath = kvtest::TestPath("none.dem");
    {
        kvtest::Responder r;
        r.Expect("Check settings for DEM-file.\nIt could not be read.", IDOK);
        EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Failed);
    }
    EXPECT_EQ(kvtest::ReadBytes(s.outputPath), before);
    s.outputPath = kvtest::TestPath("never.kvt");
    {
        kvtest::Responder r;
        r.Expect("Check settings for DEM-file.\nIt could not be read.", IDOK);
        EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Failed);
    }
    EXPECT_FALSE(std::ifstream(s.outputPath).good());
}

// Appending: every channel of the file keeps its values and type, the new line gets the region in the three
// channels and missing values in the others; a file without one of them is left byte for byte.
TEST(DemRegion, AppendsLinesAndRefusesFilesWithoutTheChannels)
{
    demtest::Tile tile;
    tile.rows = 3, tile.cols = 4;
    const std::string dem = demtest::WriteTile("small", tile, [](int r, int c) { return 10 * r + c; });
    kvtest::SurveyFixture f;
    f.lines = {{"Old", 2}};
    f.channels = {Numeric("Station", {1, 2}, 2), Numeric("LONGITUDE", {5.5, 6.5}), Numeric("latitude", {1, 2}, 0),
                  gravtest::Text("Name", 3, {"AB", "CD"}), Numeric("Elevation", {100, 200})};
    const std::string path = f.Write(kvtest::TestPath("append.kvt"));
    kvgrav::DemExtractSettings s;
    s.demPath = dem;
    s.outputPath = path;
    s.append = true;
    s.model = TileModel(dem);
    s.region = {0, 100, -90, 90};
    for (int k = 0; k < 2; ++k) ASSERT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Done);
    {
        Survey out(path);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.Lines(), (std::vector<std::string>{"Old:2", "RegionalGrid_2:12", "RegionalGrid_3:12"}));
        EXPECT_EQ(out.file.GetChannelDataType(0), 2);
        EXPECT_EQ(out.file.GetChannelDataType(2), 0);
        const auto station = out.Channel(0);
        EXPECT_EQ(station[0], 1);
        EXPECT_EQ(station[2], M);
        const auto elev = out.Channel(4);
        EXPECT_EQ(elev[0], 100);
        EXPECT_EQ(elev[1], 200);
        EXPECT_EQ(elev[2], 0);
        EXPECT_EQ(elev[13], 23);
        const auto lat = out.Channel(2);
        EXPECT_NEAR(lat[2], tile.uly, 1e-5);  // stored as a float
        long n = 0;
        char* texts = nullptr;
        out.file.FillCharArrTotalChanData(3, n, texts, 0, -1);
        ASSERT_EQ(n, 26);
        EXPECT_EQ(std::string(texts, 9), "AB CD    ");
        delete[] texts;
    }
    // A file whose longitude channel is called "Lon".
    f.channels[1].name = "Lon";
    const std::string lon = f.Write(kvtest::TestPath("lon.kvt"));
    const std::string before = kvtest::ReadBytes(lon);
    s.outputPath = lon;
    kvtest::Responder r;
    r.Expect("LONGITUDE channel was not found in the export file\nData could not be appended", IDOK);
    EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Refused);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(kvtest::ReadBytes(lon), before);
    // A file cut short is not carried over.
    kvtest::SurveyFixture cut = f;
    cut.channels[1].name = "Longitude";
    cut.cutData = 12;
    const std::string cutPath = cut.Write(kvtest::TestPath("cut.kvt"));
    const std::string cutBytes = kvtest::ReadBytes(cutPath);
    s.outputPath = cutPath;
    r.Expect("Unsuccessful operation to append data", IDOK);
    EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Failed);
    EXPECT_EQ(kvtest::ReadBytes(cutPath), cutBytes);
    // The open session's file is refused as output.
    s.outputPath = path;
    s.refusedOutput = path;
    const std::string kept = kvtest::ReadBytes(path);
    EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Failed);
    EXPECT_EQ(kvtest::ReadBytes(path), kept);
}

// Headers: exact upper-cased first tokens; the layout of another kind of raster, or sizes that cannot be, are
// refused.
TEST(DemRegion, HeadersThatCannotBeUsed)
{
    const std::string good = "NROWS 6000\nncols\t4800\nULXMAP -19.99583333333333\nULYMAP 89.99583333333334\n"
                             "XDIM 0.00833333333333\nYDIM 0.00833333333333\nBYTEORDER M\nNBITS 16\nNBANDS 1\n";
    const struct {
        const char* what;
        std::string text;
        bool usable;
    } cases[] = {
        {"the tile header", good, true},
        {"keywords in any case, blanks and tabs", "nrows 6\n\tNCols  \t 8\nulxmap 1\nulymap 2\nxdim 0.5\nydim 0.25\n",
         true},
        {"a keyword with more to it", "NROWSX 6\nNCOLS 8\nULXMAP 1\nULYMAP 2\nXDIM 0.5\nYDIM 0.5\n", false},
        {"empty", "", false},
        {"a line of 1 MB", std::string(1 << 20, 'N') + "\n" + good, true},
        {"a value of 1 MB", "NROWS " + std::string(1 << 20, '9') + "\n" + good.substr(good.find('\n') + 1), false},
        {"NROWS 0", "NROWS 0\n" + good.substr(good.find('\n') + 1), false},
        {"NROWS -1", "NROWS -1\n" + good.substr(good.find('\n') + 1), false},
        {"NROWS 2^31", "NROWS 2147483648\n" + good.substr(good.find('\n') + 1), false},
        {"XDIM NaN", good + "XDIM nan\n", false},
        {"XDIM 0", good + "XDIM 0\n", false},
        {"YDIM negative", good + "YDIM -0.5\n", false},
        {"BYTEORDER I", good + "BYTEORDER I\n", false},
        {"NBITS 8", good + "NBITS 8\n", false},
        {"NBANDS 3", good + "NBANDS 3\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        const kvgrav::DemHeader h = kvgrav::ParseDemHeader(in);
        EXPECT_EQ(h.layoutOk && kvgrav::ModelUsable(kvgrav::ModelFromHeader(h)), c.usable);
    }
    std::istringstream in(good);
    const auto model = kvgrav::ModelFromHeader(kvgrav::ParseDemHeader(in));
    EXPECT_EQ(model.rows, 6000);
    EXPECT_NEAR(model.maxLon, -19.99583333333333 + 4799 * 0.00833333333333, 1e-9);
    EXPECT_NEAR(model.minLat, 89.99583333333334 - 5999 * 0.00833333333333, 1e-9);
    const std::pair<const char*, const char*> paths[] = {{"/a/b.dem", "/a/b.hdr"},
                                                         {"/a/b", "/a/b.hdr"},
                                                         {"/a.x/b", "/a.x/b.hdr"},
                                                         {"c.d.dem", "c.d.hdr"}};
    for (const auto& [dem, hdr] : paths) EXPECT_EQ(kvgrav::DemHeaderPath(dem), hdr);

    // The extraction's own refusals, in order.
    kvgrav::DemExtractSettings s;
    kvtest::Responder r;
    r.Expect("Check settings for DEM-file.\nIt could not be read.", IDOK);
    EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Refused);
    s.demPath = "x.dem";
    s.model = model;
    r.Expect("Specify file to export data", IDOK);
    EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Refused);
    s.outputPath = kvtest::TestPath("out.kvt");
    s.region = {100, 101, 0, 1};
    r.Expect("DEM-file area is out of selected region", IDOK);
    EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Refused);
    EXPECT_TRUE(r.Done());
}

// A header is not trusted with the disk: a region of more points than an extraction writes is refused before
// anything is written, whatever the header promises over a file of 200 bytes; a stop through the progress leaves
// the output as it was; a write that fails says so with the output's name; and each channel has its status text.
TEST(DemRegion, HugeWindowsStopsAndFailedWrites)
{
    const std::string dem = kvtest::TestPath("tiny.dem");
    kvtest::WriteBytes(dem, std::string(200, '\1'));
    const struct {
        const char* what;
        const char* header;
        kvgrav::GeoRegion region;
        const char* message;
    } huge[] = {
        {"2^31 - 1 rows and columns 1e-9 apart",
         "NROWS 2147483647\nNCOLS 2147483647\nULXMAP 10\nULYMAP 50\nXDIM 1e-9\nYDIM 1e-9\n",
         {10, 11, 49, 50},
         "points of the DEM-file, more than the 30000000 points that can be extracted at once.\nChoose a smaller "
         "region."},
        {"the world at 30 seconds",
         "NROWS 21600\nNCOLS 43200\nULXMAP -179.99583333333334\nULYMAP 89.99583333333334\nXDIM 0.00833333333333333\n"
         "YDIM 0.00833333333333333\n",
         {-180, 180, -90, 90},
         "The selected region holds 21600 x 43200 points of the DEM-file, more than the 30000000 points that can be "
         "extracted at once.\nChoose a smaller region."},
    };
    for (const auto& c : huge) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.header);
        kvgrav::DemExtractSettings s;
        s.demPath = dem;
        s.outputPath = kvtest::TestPath("huge.kvt");
        s.model = kvgrav::ModelFromHeader(kvgrav::ParseDemHeader(in));
        s.region = c.region;
        kvtest::Responder r;
        r.ExpectContaining(c.message, IDOK);
        EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Refused);
        EXPECT_TRUE(r.Done());
        EXPECT_FALSE(std::filesystem::exists(s.outputPath));
    }

    // A model of 300 x 400 nodes: its channels each with their status, then a stop in the middle of the latitudes.
    demtest::Tile tile;
    tile.rows = 300, tile.cols = 400;
    const std::string model = demtest::WriteTile("stoppable", tile, [](int r, int c) { return r + c; });
    kvgrav::DemExtractSettings s;
    s.demPath = model;
    s.outputPath = kvtest::TestPath("stoppable.kvt");
    s.model = TileModel(model);
    s.region = {0, 100, -90, 90};
    std::vector<std::string> stages;
    auto record = [&](const std::string& text) {
        stages.push_back(text);
    };
    ASSERT_EQ(kvgrav::ExtractDemRegion(s, {}, record).status, KVToolStatus::Done);
    EXPECT_EQ(stages, (std::vector<std::string>{"Export Longitude", "Export Latitude", "Read DEM and dump data"}));
    const std::string before = kvtest::ReadBytes(s.outputPath);
    KVToolProgress progress;
    int steps = 0;
    progress.step = [&](int) {
        ++steps;
    };
    progress.cancel = [&] {
        return stages.back() == "Export Latitude";
    };
    stages.clear();
    EXPECT_EQ(kvgrav::ExtractDemRegion(s, progress, record).status, KVToolStatus::Cancelled);
    EXPECT_EQ(stages, (std::vector<std::string>{"Export Longitude", "Export Latitude"}));
    EXPECT_EQ(kvtest::ReadBytes(s.outputPath), before);

    // A disk that takes no more than 64 kB: the write's failure with the output's name, not the model's message.
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "new file");
        s.append = append;
        kvtest::Responder r;
        r.Expect("The disk is full while accessing " + s.outputPath + ".", IDOK);
        {
            const kvtest::FileSizeLimit full(64 * 1024);
            EXPECT_EQ(kvgrav::ExtractDemRegion(s).status, KVToolStatus::Failed);
        }
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(kvtest::ReadBytes(s.outputPath), before);
    }
}
