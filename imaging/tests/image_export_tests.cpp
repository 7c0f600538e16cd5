// Saving a window's drawing: every extension of the save table into a real file that Qt and ImageMagick read
// back, the metafiles read by their own converters, and the failures that write nothing.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "image_exporter.h"
#include "kv/testing/responder.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "stub_window.h"

namespace {

using namespace imagingtest;
namespace fs = std::filesystem;

// Turns a Qt pixel into a COLORREF so that it compares directly with the stub window's colours.
// The two types keep red and blue in opposite order, so the raw values cannot be compared; the
// alpha is dropped.
COLORREF Pixel(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// The largest of the three channel differences, not their sum: (255, 0, 0) against (250, 10, 3)
// gives 10. One limit therefore bounds red, green and blue alike.
int Distance(COLORREF a, COLORREF b)
{
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

// The file as ImageMagick reads it, handed to Qt as a PNG. ImageMagick keeps a bottom-up Targa's origin as its
// orientation rather than turning the rows; -auto-orient turns them.
QImage ThroughImageMagick(const std::string& path)
{
    // The PNG lies beside the source for a moment, so a caller that lists the folder must not
    // count on it. It can be removed before returning because the QImage constructor has already
    // decoded it into memory.
    const std::string png = path + ".im.png";
    const auto r = kvtest::RunProgram({"/usr/bin/convert", path, "-auto-orient", png});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    QImage image(QString::fromStdString(png));
    fs::remove(png);
    return image;
}

std::string Identify(const std::string& path, const std::string& format)
{
    const auto r = kvtest::RunProgram({"/usr/bin/identify", "-format", format, path});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

// Points well inside each quadrant, away from the diagonal, and their colours.
struct Sample {
    int x, y;
    COLORREF color;
};
// The positions fit the default 200 by 150 picture: the quadrants meet at (100, 75) and the
// diagonal follows y = 0.75x. At x = 20 it is at y = 15, far from the sample at 60; at x = 150 it
// is near 112, far from 30.
const Sample kSamples[] = {{20, 60, kTopLeft}, {150, 30, kTopRight}, {50, 110, kBottomLeft}, {180, 100, kBottomRight}};

TEST(ImageExport, EveryExtensionOfTheTable)
{
    enum Check { Exact, Lossy, OneBit, NoFile };
    struct Case {
        std::string name;  // the file name, "" for none
        Check check;
        bool palette;  // 8-bit palette image
        bool message;  // a message box is shown
        int result;
    };
    const Case cases[] = {
        {"map.png", Exact, false, false, 1},   {"map.bmp", Exact, false, false, 1}, {"map.jpg", Lossy, false, false, 1},
        {"MAP.JPG", Lossy, false, false, 1},   {"map.tif", Exact, true, false, 1},  {"map.tiff", Exact, true, false, 1},
        {"map.gif", Exact, true, false, 1},    {"map.tga", Exact, false, false, 1}, {"map.pcx", Exact, false, false, 1},
        {"map.wbmp", OneBit, false, false, 1}, {"map.ico", Exact, false, false, 1}, {"map.xyz", NoFile, false, true, 0},
        {"map", NoFile, false, false, 0},
    };
    auto wnd = MakePicture();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string folder = kvtest::TestPath(k.name + ".d");
        fs::create_directories(folder);
        std::string file = folder + "/" + k.name;
        kvtest::Responder responder;
        if (k.message) responder.ExpectContaining("nothing was written", IDOK);
        EXPECT_EQ(ImageExporter(wnd.get(), file), k.result);
        EXPECT_EQ(file, folder + "/" + k.name);
        EXPECT_TRUE(responder.Done());
        if (k.check == NoFile) {
            EXPECT_TRUE(FilesIn(folder).empty());
            continue;
        }
        // Comparing the whole listing catches a leftover temporary file as well as a missing
        // picture. It comes before ThroughImageMagick, which puts its own PNG into this folder.
        EXPECT_EQ(FilesIn(folder), std::set<std::string>{k.name});
        EXPECT_EQ(Identify(file, "%w %h"), "200 150");
        const QImage im = ThroughImageMagick(file);
        // The size must hold before sampling, because the points below are fixed and would lie
        // outside a smaller or null image.
        ASSERT_EQ(im.size(), QSize(200, 150));
        QImage qt(QString::fromStdString(file));
        if (k.name != "map.pcx" && k.name != "map.tga") {  // Qt reads neither
            ASSERT_FALSE(qt.isNull());
            EXPECT_EQ(qt.size(), QSize(200, 150));
        }
        for (const Sample& s : kSamples) {
            if (k.check == Exact) {
                EXPECT_EQ(Pixel(im, s.x, s.y), s.color) << s.x << "," << s.y;
                if (!qt.isNull()) {
                    EXPECT_EQ(Pixel(qt, s.x, s.y), s.color) << s.x << "," << s.y;
                }
            } else if (k.check == Lossy) {
                EXPECT_LE(Distance(Pixel(im, s.x, s.y), s.color), 24) << s.x << "," << s.y;
            }
        }
        // One bit cannot hold the four colours, so the samples are skipped and the diagonal is
        // checked at the centre: from (0, 0) to (200, 150) it passes (100, 75).
        if (k.check == OneBit) {
            EXPECT_EQ(qt.depth(), 1);
            EXPECT_EQ(Pixel(qt, 100, 75), RGB(0, 0, 0)) << "the diagonal";
        }
        if (k.palette) {
            // Qt hands GIF pixels back as RGB; a TIFF keeps its palette.
            if (k.name != "map.gif") {
                EXPECT_EQ(qt.format(), QImage::Format_Indexed8);
            }
            // The output is the storage class followed by the colour space, so just its start is
            // compared; rfind with position 0 is a prefix test.
            EXPECT_EQ(Identify(file, "%r %z").rfind("PseudoClass", 0), 0u) << "a palette image";
            EXPECT_EQ(Identify(file, "%z"), "8");
            EXPECT_LE(std::stoi(Identify(file, "%k")), 256);
        }
    }
}

TEST(ImageExport, AGradientOfMoreThan256ColoursIsQuantisedWithoutDithering)
{
    // As many stripes as pixel columns, so column x of the saved image corresponds to
    // StripeColor(x).
    auto wnd = MakePicture(300, 40, 300);
    for (const char* name : {"gradient.gif", "gradient.tif"}) {
        SCOPED_TRACE(name);
        std::string file = kvtest::TestPath(name);
        ASSERT_EQ(ImageExporter(wnd.get(), file), 1);
        const QImage im(QString::fromStdString(file));
        ASSERT_FALSE(im.isNull());
        EXPECT_EQ(Identify(file, "%r").rfind("PseudoClass", 0), 0u) << "a palette image";
        std::set<QRgb> used;
        for (int x = 0; x < 300; ++x) {
            const QRgb top = im.pixel(x, 0);
            used.insert(top);
            // Dithering would mix palette entries down a stripe that was drawn in one colour.
            // Comparing the 39 lower pixels with the top one finds such a mix.
            for (int y = 1; y < 40; ++y) ASSERT_EQ(im.pixel(x, y), top) << "column " << x << " is one colour";
            // The palette colour is near the drawn one: the mean of the colours sharing its leaf.
            EXPECT_LE(Distance(RGB(qRed(top), qGreen(top), qBlue(top)), PictureWnd::StripeColor(x)), 40) << x;
        }
        // The lower bound rules out a quantiser that merges the gradient into a few colours; the
        // upper one is the size of an 8-bit palette.
        EXPECT_GT(used.size(), 100u);
        EXPECT_LE(used.size(), 256u);
    }
}

TEST(ImageExport, MetafilesOfTheWholeWindow)
{
    auto wnd = MakePicture();
    CClientDC dc(wnd.get());
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX), dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    CRect window;
    wnd->GetWindowRect(&window);
    const std::string folder = kvtest::TestPath("meta");
    fs::create_directories(folder);

    std::string emf = folder + "/map.emf";
    ASSERT_EQ(ImageExporter(wnd.get(), emf), 1);
    const std::string bytes = kvtest::ReadBytes(emf);
    ASSERT_GT(bytes.size(), 88u);
    // Reads a 32-bit field of the header at a byte offset. memcpy avoids an unaligned read, and
    // the size check above covers the furthest offset used, 36.
    const auto word = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(word(0), 1) << "the header record";
    EXPECT_EQ(bytes.substr(40, 4), " EMF");
    // The four words from 24 on are the frame rectangle: left, top, right, bottom. It must start
    // at the origin.
    EXPECT_EQ(word(24), 0);
    EXPECT_EQ(word(28), 0);
    // The frame is measured in hundredths of a millimetre, 2540 to the inch, rounded to the
    // nearest. A width of 200 at 96 dpi is 5291.67, which becomes 5292.
    EXPECT_EQ(word(32), static_cast<int>(std::trunc(window.Width() * 2540.0 / dpiX + 0.5)));
    EXPECT_EQ(word(36), static_cast<int>(std::trunc(window.Height() * 2540.0 / dpiY + 0.5)));
    auto r = kvtest::RunProgram({"/usr/bin/emf2svg-conv", "-i", emf, "-o", kvtest::TestPath("emf.svg")});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(kvtest::ReadBytes(kvtest::TestPath("emf.svg")).find("<svg"), std::string::npos);

    std::string wmf = folder + "/map.wmf";
    ASSERT_EQ(ImageExporter(wnd.get(), wmf), 1);
    r = kvtest::RunProgram({"/usr/bin/wmf2svg", "-o", kvtest::TestPath("wmf.svg"), wmf});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(kvtest::ReadBytes(kvtest::TestPath("wmf.svg")).find("<svg"), std::string::npos);
    // The drawing went to the metafiles; nothing else appeared, here or in the working folder's parent.
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"map.emf", "map.wmf"}));
    EXPECT_FALSE(fs::exists(fs::current_path().parent_path() / "temp.emf"));
    // For a look in LibreOffice (scripts/check-saved-map-metafiles).
    if (const char* out = std::getenv("KV_SAVED_MAP_OUT")) {
        fs::create_directories(out);
        for (const char* name : {"map.emf", "map.wmf"})
            fs::copy_file(folder + "/" + name, fs::path(out) / name, fs::copy_options::overwrite_existing);
    }
}

TEST(ImageExport, FailuresWriteNothingAndReturnZero)
{
    auto wnd = MakePicture();
    // This folder is not created here, so that the exports fail on opening their output. The check
    // after the loop shows that the exporter does not create it either.
    const std::string missing = kvtest::TestPath("no such folder");
    struct Case {
        std::string file, message;
    };
    const Case cases[] = {
        {missing + "/map.png", "Cannot write " + missing + "/map.png"},
        {missing + "/map.gif", "Cannot write " + missing + "/map.gif"},
        {missing + "/map.emf", "Unable to Create EMF File"},
        {missing + "/map.wmf", "Unable to Create Temporary EMF File"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        kvtest::Responder responder;
        responder.ExpectContaining(k.message, IDOK);
        std::string file = k.file;
        EXPECT_EQ(ImageExporter(wnd.get(), file), 0);
        EXPECT_TRUE(responder.Done());
    }
    EXPECT_FALSE(fs::exists(missing));

    // A window with nothing to capture.
    auto empty = MakePicture(0, 0);
    kvtest::Responder responder;
    responder.ExpectContaining("", IDOK);
    std::string file = kvtest::TestPath("empty.png");
    EXPECT_EQ(ImageExporter(empty.get(), file), 0);
    EXPECT_FALSE(fs::exists(file));
    std::string none = kvtest::TestPath("none.png");
    EXPECT_EQ(ImageExporter(nullptr, none), 0);
}

TEST(ImageExport, AnEmptyNameIsChosenInTheSaveDialog)
{
    auto wnd = MakePicture();
    {
        // The block ends this responder before the next one is made, so the expectations of the
        // two dialogs stay apart.
        kvtest::Responder responder;
        responder.ExpectFileDialog(false, [](KVFileDialogRequest& r) {
            EXPECT_EQ(r.filter.rfind("JPEG Bitmap (*.jpg)|*.jpg|Windows Bitmap (*.bmp)|*.bmp|", 0), 0u) << r.filter;
            EXPECT_TRUE(r.flags & OFN_OVERWRITEPROMPT);
            EXPECT_TRUE(r.flags & OFN_HIDEREADONLY);
            r.filterIndex = 4;  // PNG
            // The chosen path has no extension on purpose: the exporter has to add the one of the
            // selected filter and return the full name through file.
            r.paths = {kvtest::TestPath("chosen")};
            return true;
        });
        std::string file;
        EXPECT_EQ(ImageExporter(wnd.get(), file), 1);
        EXPECT_EQ(file, kvtest::TestPath("chosen.png"));
        EXPECT_EQ(QImage(QString::fromStdString(file)).size(), QSize(200, 150));
    }
    kvtest::Responder responder;
    responder.ExpectFileDialogCancel(false);
    std::string file;
    EXPECT_EQ(ImageExporter(wnd.get(), file), 0);
    EXPECT_EQ(file, "");
    // The count is still the one from the first export: a cancelled dialog must end the call
    // before the window is asked to draw.
    EXPECT_EQ(wnd->requests, 1);
}

TEST(ImageExport, OpenImageTakesTheExtensionAsWritten)
{
    auto wnd = MakePicture();
    std::string png = kvtest::TestPath("open.png");
    ASSERT_EQ(ImageExporter(wnd.get(), png), 1);
    std::string upper = kvtest::TestPath("open.JPG");
    fs::copy_file(kvtest::TestPath("open.png"), upper);  // PNG bytes under a capital extension

    // OpenImage takes the address of this pointer, so the pointer is read again after the calls,
    // and the test deletes the object it finally holds.
    CxImage* image = new CxImage();
    EXPECT_EQ(OpenImage(&image, png), 1);
    ASSERT_TRUE(image->IsValid());
    EXPECT_EQ(image->GetWidth(), 200u);
    // "JPG" is not in the table: the format is left to the contents, which are PNG.
    EXPECT_EQ(OpenImage(&image, upper), 1);
    EXPECT_TRUE(image->IsValid());
    // A result of 1 does not mean that a picture was read. A missing file also gives 1, with an
    // image whose IsValid is false, so both have to be asked.
    EXPECT_EQ(OpenImage(&image, kvtest::TestPath("missing.bmp")), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->IsValid());
    CxImage* before = image;
    // Neither file exists, but a missing BMP gave 1 above, so the 0 comes from the extension. The
    // pointer must stay as it was.
    EXPECT_EQ(OpenImage(&image, kvtest::TestPath("x.emf")), 0);
    EXPECT_EQ(OpenImage(&image, kvtest::TestPath("x.wmf")), 0);
    EXPECT_EQ(image, before);
    delete image;
}

}  // namespace
