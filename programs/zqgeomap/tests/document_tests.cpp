// The document over real raster files: loading (and refusing), registration and resampling, resizing, saving
// with the format limits, the georeferencing files as GDAL reads them, and the memory refusals.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZQGeoMapApp.h"
#include "ZQGeoMapDoc.h"
#include "kv/imaging/zqimage.h"
#include "kv/testing/responder.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/image.h"
#include "map_run.h"

namespace fs = std::filesystem;
using kvtest::TestPath;

namespace {

constexpr UINT kGeoFormatDialog = 7003;
constexpr int kGeoDeziz = 7002, kGeoWorld = 7003, kGeoTab = 7004;

COLORREF patternAt(int c, int r)
{
    return RGB((c * 7) % 256, (r * 5) % 256, (c * r) % 256);
}

std::string patternRaster(const std::string& path, int w, int h, DWORD type = CXIMAGE_FORMAT_PNG)
{
    fs::create_directories(fs::path(path).parent_path());
    CxImage image;
    EXPECT_TRUE(image.Create(DWORD(w), DWORD(h), 24));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) image.SetPixelColor(c, r, patternAt(c, r));
    EXPECT_TRUE(image.Save(path, type)) << image.GetLastError();
    return path;
}

void expectFormats(kvtest::Responder& r, bool deziz, bool world, bool tab)
{
    r.ExpectModal("dialog", int(kGeoFormatDialog), [=](void* object) -> std::intptr_t {
        auto* d = static_cast<CDialog*>(object);
        d->CheckDlgButton(kGeoDeziz, deziz);
        d->CheckDlgButton(kGeoWorld, world);
        d->CheckDlgButton(kGeoTab, tab);
        return IDOK;
    });
}

std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The state a refusal must leave alone.
struct Snapshot {
    const CxImage* image;
    std::vector<std::uint32_t> pixels;
    std::size_t points;
    float minX, minY, maxX, maxY;
    double cell;
    int width, height;
    explicit Snapshot(const CZQGeoMapDoc& d)
        : image(d.m_pImage.get()),
          pixels(d.m_pImage ? pixelsOf(*d.m_pImage) : std::vector<std::uint32_t>{}),
          points(d.m_points.size()),
          minX(d.m_fMinX),
          minY(d.m_fMinY),
          maxX(d.m_fMaxX),
          maxY(d.m_fMaxY),
          cell(d.m_dCellSize),
          width(d.m_nImageWidth),
          height(d.m_nImageHeight)
    {
    }
    void expectSame(const CZQGeoMapDoc& d, const std::string& what) const
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(d.m_pImage.get(), image);
        ASSERT_TRUE(d.m_pImage);
        EXPECT_EQ(pixelsOf(*d.m_pImage), pixels);
        EXPECT_EQ(d.m_points.size(), points);
        EXPECT_EQ(d.m_fMinX, minX);
        EXPECT_EQ(d.m_fMaxY, maxY);
        EXPECT_EQ(d.m_dCellSize, cell);
        EXPECT_EQ(d.m_nImageWidth, width);
        EXPECT_EQ(d.m_nImageHeight, height);
        EXPECT_TRUE(d.m_bLoaded);
    }
};

class Document : public ::testing::Test {
protected:
    void SetUp() override { CxImage::SetPixelLimit(CZQGeoMapApp::kPixelLimit, CZQGeoMapApp::kSideLimit); }
    void TearDown() override { CxImage::SetPixelLimit(1ll << 26, 1 << 16); }
    CZQGeoMapDoc doc;
};

TEST_F(Document, LoadsARasterAndNamesIt)
{
    const std::string path = patternRaster(TestPath("maps/sheet.png"), 40, 30);
    ASSERT_TRUE(doc.LoadRaster(path));
    EXPECT_EQ(doc.m_nImageWidth, 40);
    EXPECT_EQ(doc.m_nImageHeight, 30);
    EXPECT_TRUE(doc.m_bLoaded);
    EXPECT_EQ(doc.m_strImageFile, path);
    EXPECT_EQ(doc.m_strImageTitle, "sheet");
    EXPECT_FLOAT_EQ(doc.m_fMaxZoom, float(32767.0 / 40));
    ASSERT_TRUE(doc.m_pOriginal);
    EXPECT_EQ(pixelsOf(*doc.m_pOriginal), pixelsOf(*doc.m_pImage));
    // The cell size is kept from raster to raster.
    EXPECT_EQ(doc.m_dCellSize, -1.0);
    doc.m_dCellSize = 2.5;
    ASSERT_TRUE(doc.LoadRaster(patternRaster(TestPath("maps/second.PNG"), 5, 4)));
    EXPECT_EQ(doc.m_dCellSize, 2.5);
    EXPECT_EQ(doc.m_nImageWidth, 5);
}

TEST_F(Document, AFailedOpenKeepsTheOpenRasterItsPointsAndExtent)
{
    ASSERT_TRUE(doc.LoadRaster(patternRaster(TestPath("good.png"), 12, 9)));
    doc.m_points = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    doc.m_fMinX = 10, doc.m_fMaxX = 20, doc.m_fMinY = 30, doc.m_fMaxY = 40;
    const Snapshot before(doc);

    const std::string good = kvtest::ReadBytes(TestPath("good.png"));
    kvtest::WriteBytes(TestPath("empty.png"), "");
    kvtest::WriteBytes(TestPath("garbage.png"), std::string(300, '\x5a'));
    kvtest::WriteBytes(TestPath("truncated.png"), good.substr(0, good.size() / 2));
    kvtest::WriteBytes(TestPath("garbage.tif"), "II*\0garbage" + std::string(100, '\1'));
    kvtest::WriteBytes(
        TestPath("truncated.bmp"),
        kvtest::ReadBytes(patternRaster(TestPath("whole.bmp"), 30, 30, CXIMAGE_FORMAT_BMP)).substr(0, 400));
    // A PNG header that claims 100000 x 100000 pixels.
    const kvtest::ProgramResult made = kvtest::RunProgram(
        {KV_PYTHON, "-c",
         "import struct,zlib,sys\n"
         "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)\n"
         "ihdr=struct.pack('>IIBBBBB',100000,100000,8,2,0,0,0)\n"
         "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',ihdr)+chunk(b'IDAT',zlib.compress(b'\\0'"
         "*64))+chunk(b'IEND',b''))\n",
         TestPath("huge.png")});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    const char* bad[] = {"empty.png",     "garbage.png", "truncated.png", "garbage.tif",
                         "truncated.bmp", "huge.png",    "missing.png"};
    for (const char* name : bad) {
        kvtest::Responder responder;
        responder.ExpectContaining("Cannot", IDOK);
        EXPECT_FALSE(doc.LoadRaster(TestPath(name))) << name;
        EXPECT_TRUE(responder.Done()) << name;
        before.expectSame(doc, name);
    }
    // No extension: refused without a word.
    {
        kvtest::Responder silent;
        EXPECT_FALSE(doc.LoadRaster(TestPath("noextension")));
    }
    before.expectSame(doc, "no extension");
    // A 1 x 1 raster is a raster.
    EXPECT_TRUE(doc.LoadRaster(patternRaster(TestPath("one.png"), 1, 1)));
    EXPECT_EQ(doc.m_nImageWidth, 1);
}

TEST_F(Document, RegistrationResamplesNorthUp)
{
    ASSERT_TRUE(doc.LoadRaster(patternRaster(TestPath("r.png"), 40, 30)));
    const std::vector<std::uint32_t> source = pixelsOf(*doc.m_pImage);
    // Half a map unit per pixel, north up: the same grid again, at whole-unit bounds.
    doc.m_points = {{0, 0, 1000, 2000}, {40, 0, 1020, 2000}, {0, 30, 1000, 1985}};
    doc.ComputeRegistration();
    EXPECT_NEAR(doc.m_coefX[1], 0.5, 1e-12);
    EXPECT_NEAR(doc.m_coefY[2], -0.5, 1e-12);
    doc.Resample();
    EXPECT_EQ(doc.m_nImageWidth, 40);
    EXPECT_EQ(doc.m_nImageHeight, 30);
    EXPECT_EQ(pixelsOf(*doc.m_pImage), source);
    EXPECT_EQ(pixelsOf(*doc.m_pOriginal), source);
    EXPECT_EQ(doc.m_dCellSize, 0.5);
    EXPECT_EQ(doc.m_fMinX, 1000);
    EXPECT_EQ(doc.m_fMaxX, 1020);
    EXPECT_EQ(doc.m_fMinY, 1985);
    EXPECT_EQ(doc.m_fMaxY, 2000);
    EXPECT_TRUE(doc.m_points.empty());
}

TEST_F(Document, RefusedResamplingsChangeNothing)
{
    ASSERT_TRUE(doc.LoadRaster(patternRaster(TestPath("r.png"), 40, 30)));
    struct Case {
        const char* name;
        std::vector<RegisteredPoint> points;
        const char* message;
    };
    const Case cases[] = {
        {"collinear", {{0, 0, 0, 0}, {10, 10, 10, 10}, {20, 20, 20, 20}}, kWrongParametersMessage},
        {"one point three times", {{3, 3, 5, 5}, {3, 3, 5, 5}, {3, 3, 5, 5}}, kWrongParametersMessage},
        {"beyond 1e8 pixels", {{0, 0, 0, 0}, {40, 0, 40, 800000}, {0, 30, 0, 0}}, kTooBigMessage},
        {"corners beyond 32 bits", {{0, 0, 0, 0}, {40, 0, 4e12, 0}, {0, 30, 0, -3e12}}, kWrongParametersMessage},
    };
    for (const Case& c : cases) {
        doc.m_points = c.points;
        const Snapshot before(doc);
        kvtest::Responder responder;
        responder.Expect(c.message, IDOK);
        doc.ComputeRegistration();
        doc.Resample();
        EXPECT_TRUE(responder.Done()) << c.name;
        before.expectSame(doc, c.name);
    }
}

TEST_F(Document, ImageModifyResizesThroughTheResampling)
{
    ASSERT_TRUE(doc.LoadRaster(patternRaster(TestPath("r.png"), 4, 3)));
    const std::vector<std::uint32_t> source = pixelsOf(*doc.m_pImage);
    doc.m_nImageWidth = 8;
    doc.m_nImageHeight = 6;
    doc.ModifyImage();
    ASSERT_EQ(doc.m_pImage->GetWidth(), 8u);
    ASSERT_EQ(doc.m_pImage->GetHeight(), 6u);
    const std::vector<std::uint32_t> out = pixelsOf(*doc.m_pImage);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) {
            if (r % 2 == 0 && c % 2 == 0)
                EXPECT_EQ(out[r * 8 + c], source[(r / 2) * 4 + c / 2]) << r << "," << c;
            else
                EXPECT_EQ(out[r * 8 + c], 0xFFFFFFu) << r << "," << c;
        }
    EXPECT_TRUE(doc.m_points.empty());
    EXPECT_FALSE(doc.m_bModifyMode);
    EXPECT_EQ(doc.m_dCellSize, 1.0);

    // A width of 0 is refused and the raster stays.
    doc.m_nImageWidth = 0;
    doc.m_nImageHeight = 0;
    const CxImage* before = doc.m_pImage.get();
    // The registered points survive the refusal.
    const std::vector<RegisteredPoint> points = {{1, 2, 100, 200}, {7, 3, 700, 300}, {4, 6, 400, 600}};
    doc.m_points = points;
    kvtest::Responder responder;
    responder.Expect(kWrongParametersMessage, IDOK);
    doc.ModifyImage();
    EXPECT_EQ(doc.m_pImage.get(), before);
    EXPECT_EQ(pixelsOf(*doc.m_pImage), out);
    EXPECT_EQ(doc.m_points, points);
}

TEST_F(Document, SaveAsGeoMapWithoutAnExtentWritesNothing)
{
    const std::string folder = TestPath("nogeo");
    ASSERT_TRUE(doc.LoadRaster(patternRaster(folder + "/plain.png", 10, 10)));
    kvtest::Responder responder;
    responder.ExpectContaining("no georeference", IDOK);
    EXPECT_FALSE(doc.SaveGeoMap());
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"plain.png"}));
}

TEST_F(Document, ANewImageIsGeoreferencedOnlyOnceItsOwnFileIsWritten)
{
    // A resampled raster has no file yet: Save As GeoMap refuses rather than write side files that would place
    // the scan it was made from. A raster save that fails (the file size limit here, as on a full disk) says so,
    // keeps the scan's name, and Save As GeoMap goes on refusing. A failed side file makes Save As GeoMap fail.
    const std::string folder = TestPath("unsaved");
    const std::string scan = patternRaster(folder + "/scan.png", 60, 40);
    ASSERT_TRUE(doc.LoadRaster(scan));
    doc.m_points = {{0, 0, 500000, 6000040}, {60, 0, 500120, 6000040}, {0, 40, 500000, 5999960}};
    doc.ComputeRegistration();
    doc.Resample();
    ASSERT_EQ(doc.m_nImageWidth, 60);
    {
        kvtest::Responder responder;
        responder.ExpectContaining("The new image has not been saved yet.", IDOK);
        EXPECT_FALSE(doc.SaveGeoMap());
        EXPECT_TRUE(responder.Done());
    }
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"scan.png"}));

    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit moves: it can be raised again.
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t hard = limit.rlim_max;
        limit = {200, hard};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string out = folder + "/north.png";
        {
            kvtest::Responder responder;
            responder.ExpectContaining("The raster could not be saved as " + out + ":\n", IDOK);
            if (doc.SaveRaster(out, CXIMAGE_FORMAT_PNG)) code = 2;
            if (!responder.Done()) code = 3;
        }
        if (doc.m_strImageFile != scan || doc.GetTitle() != scan) code = 4;
        {
            kvtest::Responder responder;
            responder.ExpectContaining("The new image has not been saved yet.", IDOK);
            if (doc.SaveGeoMap()) code = 5;
            if (!responder.Done()) code = 6;
        }
        if (filesIn(folder) != std::set<std::string>{"scan.png"}) code = 7;
        // Written with room for it, then its world file without room: the failure is reported.
        limit = {hard, hard};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (!doc.SaveRaster(out, CXIMAGE_FORMAT_PNG) || doc.GetTitle() != out) code = 8;
        limit = {10, hard};
        setrlimit(RLIMIT_FSIZE, &limit);
        {
            kvtest::Responder responder;
            expectFormats(responder, false, true, false);
            responder.ExpectContaining("north.pgw", IDOK);
            if (doc.SaveGeoMap()) code = 9;
            if (!responder.Done()) code = 10;
        }
        if (::testing::Test::HasFailure() && code == 0) code = 11;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"scan.png", "north.png"}));
}

TEST_F(Document, SavesRefuseSizesTheFormatCannotHold)
{
    ASSERT_TRUE(doc.LoadRaster(patternRaster(TestPath("strip.png"), 70, 10)));
    CxImage wide;
    // Wider than the old limit of 65536 a side (a few rows show it as well as a thousand).
    ASSERT_TRUE(wide.Create(70000, 8, 24)) << wide.GetLastError();
    *doc.m_pImage = wide;
    for (const char* ext : {"jpg", "gif", "tga", "pcx"}) {
        kvtest::Responder responder;
        responder.ExpectContaining("is too large for a", IDOK);
        EXPECT_FALSE(doc.SaveRaster(TestPath(std::string("wide.") + ext), CZQGeoMapDoc::ImageTypeOf(ext))) << ext;
        EXPECT_FALSE(fs::exists(TestPath(std::string("wide.") + ext))) << ext;
    }
    ASSERT_TRUE(doc.SaveRaster(TestPath("wide.png"), CXIMAGE_FORMAT_PNG));
    CxImage back(TestPath("wide.png"), CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(back.IsValid()) << back.GetLastError();
    EXPECT_EQ(back.GetWidth(), 70000u);
    EXPECT_EQ(back.GetHeight(), 8u);
}

// Coefficients that shear a 45 x 45 raster over 9000 x 9000 cells of one unit.
void shearTo9000(CZQGeoMapDoc& doc)
{
    const double x[3] = {0, 1, 199}, y[3] = {45, 199, -1};
    std::copy(x, x + 3, doc.m_coefX);
    std::copy(y, y + 3, doc.m_coefY);
}

std::vector<std::uint32_t> sampledRows(const CxImage& image)
{
    std::vector<std::uint32_t> out;
    for (DWORD r = 0; r < image.GetHeight(); r += 97)
        for (DWORD c = 0; c < image.GetWidth(); ++c) {
            const RGBQUAD q = image.GetPixelColor(long(c), long(r), false);
            out.push_back((std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue);
        }
    return out;
}

TEST_F(Document, ALargeResultSavesAndReopensByItsWorldFile)
{
    ASSERT_TRUE(doc.LoadRaster(patternRaster(TestPath("big/small.png"), 45, 45)));
    shearTo9000(doc);
    doc.Resample();
    ASSERT_EQ(doc.m_nImageWidth, 9000);
    ASSERT_EQ(doc.m_nImageHeight, 9000);
    EXPECT_EQ(doc.m_dCellSize, 1.0);
    const std::vector<std::uint32_t> made = sampledRows(*doc.m_pImage);
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers one format carries the check.
    for (const char* ext : {"bmp"}) {
#else
    for (const char* ext : {"png", "tif", "bmp"}) {
#endif
        SCOPED_TRACE(ext);
        const std::string raster = TestPath(std::string("big/result.") + ext);
        ASSERT_TRUE(doc.SaveRaster(raster, CZQGeoMapDoc::ImageTypeOf(ext)));
        kvtest::Responder responder;
        expectFormats(responder, false, true, false);
        responder.ExpectContaining("Arcview world File : ", IDOK);
        EXPECT_TRUE(doc.SaveGeoMap());
        const std::string world = raster.substr(0, raster.size() - 3) + std::string{ext[0], ext[2], 'w'};
        ASSERT_TRUE(fs::exists(world));
        std::string name = world;
        MapInfo info;
        ASSERT_EQ(ReadMapFile(name, &info), kMapFileRead);
        EXPECT_EQ(info.rasterFile, raster);
        EXPECT_NEAR(info.x0, doc.m_fMinX, 1e-6);
        EXPECT_NEAR(info.y1, doc.m_fMaxY, 1e-6);
        EXPECT_NEAR(info.x1, doc.m_fMaxX, 1e-6);
        EXPECT_NEAR(info.y0, doc.m_fMinY, 1e-6);
        CxImage back(raster, CZQGeoMapDoc::ImageTypeOf(ext));
        ASSERT_TRUE(back.IsValid()) << back.GetLastError();
        EXPECT_EQ(sampledRows(back), made);
        fs::remove(raster);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(KV_UNDER_ASAN)
TEST_F(Document, OutOfMemoryIsAMessageAndTheRasterStays)
{
    ASSERT_TRUE(doc.LoadRaster(patternRaster(TestPath("m.png"), 45, 45)));
    // The 9000 x 9000 result needs 324 MB for its pixels.
    shearTo9000(doc);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The address space the process has now, and 150 MB more.
        std::ifstream status("/proc/self/status");
        std::string line;
        rlim_t size = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0) size = rlim_t(std::stoull(line.substr(7))) * 1024;
        rlimit limit{size + (150u << 20), size + (150u << 20)};
        setrlimit(RLIMIT_AS, &limit);
        const CxImage* before = doc.m_pImage.get();
        const std::vector<std::uint32_t> pixels = pixelsOf(*doc.m_pImage);
        int code = 0;
        {
            kvtest::Responder responder;
            responder.Expect("Sorry! Memory error happened.\nNew image file cannot be created.", IDOK);
            doc.Resample();
            if (!responder.Done()) code = 2;
            if (::testing::Test::HasFailure()) code = 3;
        }
        if (doc.m_pImage.get() != before || pixelsOf(*doc.m_pImage) != pixels || doc.m_nImageWidth != 45) code = 4;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// GDAL makes the rasters and reads what the program writes.
class WithGdal : public Document {
protected:
    static std::string python(const std::string& script, const std::vector<std::string>& args = {})
    {
        std::vector<std::string> argv{KV_PYTHON, "-c", script};
        argv.insert(argv.end(), args.begin(), args.end());
        const kvtest::ProgramResult r = kvtest::RunProgram(argv);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }
};

TEST_F(WithGdal, ExtentsAgreeWithGdalAcrossOpenResampleAndSave)
{
    const std::string folder = TestPath("gdal");
    const std::string png = patternRaster(folder + "/scan.png", 100, 80);
    // Pixel centres on whole metres: the corners lie half a metre out.
    const std::string tif = folder + "/scan.tif";
    kvtest::ProgramResult r = kvtest::RunProgram({"gdal_translate", "-q", "-of", "GTiff", "-co", "TFW=YES", "-a_ullr",
                                                  "499999.5", "6000080.5", "500099.5", "6000000.5", png, tif});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Opened by the world file, as imaging reads it: gdalinfo's corners moved half a pixel.
    std::string world = folder + "/scan.tfw";
    MapInfo info;
    ASSERT_EQ(ReadMapFile(world, &info), kMapFileRead);
    EXPECT_EQ(info.rasterFile, tif);
    const std::string corners = python(
        "import json,subprocess,sys\n"
        "j=json.loads(subprocess.check_output(['gdalinfo','-json',sys.argv[1]]))\n"
        "c=j['cornerCoordinates']\nprint(c['upperLeft'][0],c['upperLeft'][1],c['lowerRight'][0],c['lowerRight'][1])\n",
        {tif});
    std::istringstream in(corners);
    double ulx, uly, lrx, lry;
    ASSERT_TRUE(in >> ulx >> uly >> lrx >> lry) << corners;
    EXPECT_NEAR(info.x0, ulx + 0.5, 1e-6);
    EXPECT_NEAR(info.y1, uly - 0.5, 1e-6);
    EXPECT_NEAR(info.x1, lrx + 0.5, 1e-6);
    EXPECT_NEAR(info.y0, lry - 0.5, 1e-6);

    // Create New Image from three points at the pixels' map positions, then both saves.
    ASSERT_TRUE(doc.LoadRaster(tif));
    doc.m_points = {{0, 0, 500000, 6000080}, {99, 0, 500099, 6000080}, {0, 79, 500000, 6000001}};
    doc.ComputeRegistration();
    doc.Resample();
    ASSERT_EQ(doc.m_nImageWidth, 100);
    ASSERT_EQ(doc.m_nImageHeight, 80);
    const std::string out = folder + "/north.png";
    ASSERT_TRUE(doc.SaveRaster(out, CXIMAGE_FORMAT_PNG));
    {
        kvtest::Responder responder;
        expectFormats(responder, true, true, true);
        responder.ExpectSaveFile(folder + "/north.map");
        responder.ExpectContaining("DEZiz File : ", IDOK);
        EXPECT_TRUE(doc.SaveGeoMap());
        EXPECT_TRUE(responder.Done());
    }
    for (const char* side : {"/north.pgw", "/north.map", "/north.TAB"}) {
        std::string name = folder + side;
        MapInfo back;
        ASSERT_EQ(ReadMapFile(name, &back), kMapFileRead) << side;
        EXPECT_NEAR(back.x0, 500000, 1e-6) << side;
        EXPECT_NEAR(back.y1, 6000080, 1e-6) << side;
    }
    const std::string transform =
        python("import json,subprocess,sys\n"
               "j=json.loads(subprocess.check_output(['gdalinfo','-json',sys.argv[1]]))\n"
               "print(' '.join('%.6f'%v for v in j['geoTransform']), j['size'][0], j['size'][1])\n",
               {out});
    std::ostringstream expected;
    expected.setf(std::ios::fixed);
    expected.precision(6);
    const double cell = (doc.m_fMaxX - doc.m_fMinX) / doc.m_nImageWidth;
    expected << doc.m_fMinX - cell / 2 << " " << cell << " " << 0.0 << " " << doc.m_fMaxY + cell / 2 << " " << 0.0
             << " " << -cell << " " << doc.m_nImageWidth << " " << doc.m_nImageHeight << "\n";
    EXPECT_EQ(transform, expected.str());

    // Axis-aligned at one metre a pixel: GDAL's nearest-neighbour warp onto our grid gives our pixels.
    const std::string differences =
        python("import sys\nfrom osgeo import gdal\ngdal.UseExceptions()\n"
               "ours=gdal.Open(sys.argv[2])\ngt=ours.GetGeoTransform()\n"
               "w=gdal.Warp('',sys.argv[1],format='MEM',resampleAlg='near',multithread=False,"
               "outputBounds=(gt[0],gt[3]+gt[5]*ours.RasterYSize,gt[0]+gt[1]*ours.RasterXSize,gt[3]),"
               "xRes=gt[1],yRes=-gt[5])\n"
               "import numpy as np\na=w.ReadAsArray()[:3]\nb=ours.ReadAsArray()[:3]\n"
               "print(a.shape==b.shape and int((a!=b).sum()))\n",
               {tif, out});
    EXPECT_EQ(differences, "0\n");
}

}  // namespace
