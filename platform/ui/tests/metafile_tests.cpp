// Metafiles: a picture drawn on a metafile DC is written as EMF and as WMF; an independent record reader
// finds each primitive with its device coordinates, pens, brushes, fonts and texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/dc.h"
#include "kv/ui/image.h"

namespace {

// The records of a metafile as the reader prints them, one per line.
std::vector<std::string> records(const std::string& path, int* exitCode = nullptr)
{
    const auto r = kvtest::RunProgram({"/usr/bin/python3", KV_PEERS_DIR "/read_metafile.py", path});
    if (exitCode)
        *exitCode = r.exitCode;
    else
        EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether the wanted lines appear in this order (others may come between).
::testing::AssertionResult inOrder(const std::vector<std::string>& got, const std::vector<std::string>& wanted)
{
    std::size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < got.size() && got[at] != w) ++at;
        if (at == got.size()) {
            std::string all;
            for (const auto& g : got) all += "  " + g + "\n";
            return ::testing::AssertionFailure() << "missing (in order): " << w << "\nrecords:\n" << all;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// A survey-plot-like picture in a mapping of two device pixels per logical unit.
bool drawPicture(const std::string& path)
{
    CDC screen;
    screen.CreateRecording(1024, 768, 96);
    CMetaFileDC meta;
    const RECT frame{0, 0, 400 * 2540 / 96, 300 * 2540 / 96};
    if (!meta.CreateEnhanced(&screen, path.c_str(), &frame, "Kavrel\0Profile\0")) return false;
    meta.SetMapMode(MM_ANISOTROPIC);
    meta.SetWindowExt(200, 150);
    meta.SetViewportExt(400, 300);
    CPen red(PS_SOLID, 2, RGB(200, 0, 0));
    CBrush blue(RGB(0, 128, 255));
    CPen* oldPen = meta.SelectObject(&red);
    CBrush* oldBrush = meta.SelectObject(&blue);
    meta.Rectangle(10, 20, 60, 70);
    meta.Ellipse(70, 20, 120, 70);
    meta.MoveTo(0, 100);
    meta.LineTo(190, 100);
    const POINT profile[] = {{10, 140}, {50, 120}, {90, 140}};
    meta.Polyline(profile, 3);
    meta.FillSolidRect(150, 10, 30, 20, RGB(255, 255, 0));
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CFont* oldFont = meta.SelectObject(&font);
    meta.SetTextColor(RGB(0, 0, 128));
    meta.SetBkMode(TRANSPARENT);
    meta.TextOut(20, 80, "Gravity 9.81 mGal");
    meta.Arc(130, 80, 190, 140, 190, 110, 130, 110);
    meta.SetPixel(199, 149, RGB(0, 255, 0));
    meta.SelectObject(oldFont);
    meta.SelectObject(oldPen);
    meta.SelectObject(oldBrush);
    if (!meta.CloseEnhanced()) return false;
    // For looking at them in other programs (scripts/render-metafiles).
    if (const char* out = std::getenv("KV_METAFILE_OUT")) {
        std::filesystem::create_directories(out);
        std::filesystem::copy_file(path, std::filesystem::path(out) / std::filesystem::path(path).filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return true;
}

}  // namespace

// Both kinds hold the same records, but for the header and the box of one colour (an opaque text of no
// characters in an enhanced metafile, a filled rectangle without outline in a Windows one).
TEST(Metafiles, EachPrimitiveIsFoundAtItsDeviceCoordinates)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* file;
        Lines head, box;
        const char* pillow;  // what Pillow finds: the picture's box and its resolution
    };
    const Case cases[] = {
        {"plot.emf",
         {"HEADER 10583 7937 frame 0 0 10583 7937 bounds 0 0 399 299"},
         {"BKCOLOR ffff00", "TEXT 300 20 1 300 20 360 60 ||"},
         "WMF (0, 0, 399, 299) 96 96\n"},
        {"plot.wmf",
         {"HEADER 400 300 box 0 0 400 300 units 96", "WINDOWORG 0 0", "WINDOWEXT 400 300"},
         {"BRUSH 0 ffff00", "PEN 5 0 000000", "RECTANGLE 300 20 361 61"},
         "WMF (0, 0, 400, 300) 72 72\n"},
    };
    const Lines shapes = {
        "PEN 0 4 c80000", "BRUSH 0 0080ff", "RECTANGLE 20 40 120 140",        "ELLIPSE 140 40 240 140",
        "MOVETO 0 200",   "LINETO 380 200", "POLYLINE 20 280 100 240 180 280"};
    const Lines texts = {"FONT -24 700 0 Arial",
                         "TEXTCOLOR 000080",
                         "BKMODE 1",
                         "TEXT 40 160 0 |Gravity 9.81 mGal|",
                         "ARC 260 160 380 280 380 220 260 220",
                         "PIXEL 398 298 00ff00",
                         "EOF"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kvtest::TestPath(c.file);
        ASSERT_TRUE(drawPicture(path));
        Lines wanted = c.head;
        for (const Lines* part : {&shapes, &c.box, &texts}) wanted.insert(wanted.end(), part->begin(), part->end());
        EXPECT_TRUE(inOrder(records(path), wanted));
        const auto pillow = kvtest::RunProgram(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
             "d = im.info['dpi'] if isinstance(im.info['dpi'], tuple) else (im.info['dpi'],) * 2\n"
             "print(im.format, im.info['wmf_bbox'], round(d[0]), round(d[1]))",
             path});
        EXPECT_EQ(pillow.output, c.pillow);
    }
}

TEST(Metafiles, MetricMappingsTurnArcsRound)
{
    // In MM_LOMETRIC y runs up: the arc from the right to the top (counter-clockwise) stays that arc.
    const std::string path = kvtest::TestPath("metric.emf");
    CMetaFileDC meta;
    const RECT frame{0, 0, 2540, 2540};
    ASSERT_TRUE(meta.CreateEnhanced(nullptr, path.c_str(), &frame, nullptr));
    meta.SetMapMode(MM_LOMETRIC);
    meta.Arc(0, 0, 254, -254, 254, -127, 127, 0);
    ASSERT_TRUE(meta.CloseEnhanced());
    EXPECT_TRUE(inOrder(records(path), {"ARC 0 0 96 96 48 0 96 48", "EOF"}));
}

TEST(Metafiles, ImagesSavedAsMetafilesHoldTheirBitmap)
{
    // A white picture with a red top-left pixel, 30 x 20: the metafile kind follows the name, the bitmap fills
    // the frame, and its rows come back the right way up.
    CxImage img;
    ASSERT_TRUE(img.Create(30, 20, 24));
    for (long y = 0; y < 20; ++y)
        for (long x = 0; x < 30; ++x) img.SetPixelColor(x, y, RGB(255, 255, 255));
    img.SetPixelColor(0, 0, RGB(255, 0, 0));
    const struct {
        const char* name;
        const char* header;
    } cases[] = {{"picture.emf", "HEADER 794 529 frame 0 0 794 529 bounds 0 0 29 19"},
                 {"picture.WMF", "HEADER 30 20 box 0 0 30 20 units 96"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = kvtest::TestPath(c.name);
        ASSERT_TRUE(img.Save(path, CXIMAGE_FORMAT_WMF)) << img.GetLastError();
        EXPECT_TRUE(inOrder(records(path), {c.header, "STRETCHDIB 0 0 30 20 bitmap 30 20 24 top-left ff0000", "EOF"}));
    }
    // A folder that does not exist: the writer's text and no file.
    const std::string missing = kvtest::TestPath("no/such/folder/picture.emf");
    EXPECT_FALSE(img.Save(missing, CXIMAGE_FORMAT_WMF));
    EXPECT_NE(std::string(img.GetLastError()).find("cannot"), std::string::npos) << img.GetLastError();
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Metafiles, UnmakeableFilesAreRefusedAndNothingIsLeft)
{
    CMetaFileDC meta;
    const std::string path = kvtest::TestPath("no/such/folder/plot.emf");
    EXPECT_FALSE(meta.CreateEnhanced(nullptr, path.c_str(), nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists(path));

    // Nothing appears before the metafile is closed, and no temporary file stays after it.
    const std::string later = kvtest::TestPath("later.wmf");
    {
        CMetaFileDC m;
        ASSERT_TRUE(m.CreateEnhanced(nullptr, later.c_str(), nullptr, nullptr));
        m.Rectangle(0, 0, 10, 10);
        EXPECT_FALSE(std::filesystem::exists(later));
        EXPECT_TRUE(m.CloseEnhanced());
    }
    EXPECT_TRUE(std::filesystem::exists(later));
    for (const auto& e : std::filesystem::directory_iterator(kvtest::TestDir()))
        EXPECT_EQ(e.path().filename().string().find(".kvpart"), std::string::npos) << e.path();

    // The reader itself refuses a damaged file.
    std::string bytes = kvtest::ReadBytes(later);
    bytes.resize(bytes.size() - 6);
    kvtest::WriteBytes(later, bytes);
    int code = 0;
    const auto got = records(later, &code);
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().rfind("BAD", 0), 0u);
}
