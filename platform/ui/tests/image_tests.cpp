// Images: every writable format read back by an independent reader (Pillow; GraphicsMagick for WBMP),
// the 256-colour reduction, refusals, bad files, and drawing with a transparent colour.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/dc.h"
#include "kv/ui/image.h"

namespace {

using Rgb = std::array<int, 3>;

// Sets the three colour channels only, which are also the ones colourOf compares. Values are cut
// to a byte, so callers keep them within 0 to 255.
RGBQUAD rgb(int r, int g, int b)
{
    RGBQUAD q;
    q.rgbRed = BYTE(r);
    q.rgbGreen = BYTE(g);
    q.rgbBlue = BYTE(b);
    return q;
}

// A picture of few colours (so GIF keeps it whole): four colour bands and a diagonal.
void paintBands(CxImage& img, int w, int h, bool blackAndWhite)
{
    // A fatal assertion in a helper leaves only the helper; the calling test goes on with whatever
    // image it has.
    ASSERT_TRUE(img.Create(w, h, 24));
    const RGBQUAD bands[] = {rgb(255, 0, 0), rgb(0, 128, 255), rgb(250, 250, 10), rgb(20, 20, 20)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // As x < w, the index stays within 0 to 3. At a width of 48, columns 0 to 11 are red
            // and column 12 starts the second band.
            RGBQUAD c = bands[(x * 4) / w];
            // The bands are the same in every row; the diagonal makes a picture turned upside down
            // or shifted by a row show up as different.
            if (x == y) c = rgb(255, 255, 255);
            // Replaces bands and diagonal with a checkerboard of cells 3 wide and 2 high: (0,0) is
            // black, (3,0) and (0,2) are white.
            if (blackAndWhite) c = ((x / 3 + y / 2) % 2) ? rgb(255, 255, 255) : rgb(0, 0, 0);
            img.SetPixelColor(x, y, c);
        }
}

// The pixels of a file as the peer reads them.
struct PeerImage {
    // Stays 0 x 0 when the peer's output has no header line, which the callers' size checks then
    // report.
    int width = 0, height = 0;
    // Three bytes per pixel, top row first, with no padding between rows.
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const
    {
        // In a picture 48 wide, pixel (1, 2) starts at (2 * 48 + 1) * 3 = 291. There is no range
        // check, so callers compare the size first.
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The peer script writes a text line "width height" and then the raw RGB bytes to a second file,
// which is parsed here. Nothing of the image code under test takes part in the reading.
PeerImage readWithPeer(const std::string& path)
{
    const std::string out = kvtest::TestPath("peer.rgb");
    const auto r = kvtest::RunProgram({KV_PYTHON, KV_PEERS_DIR "/read_image.py", path, out});
    // Not fatal, because gtest's fatal assertions can only be used in functions that return void.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    PeerImage p;
    const std::string bytes = kvtest::ReadBytes(out);
    // Only the first newline ends the header; later bytes of the same value are pixels.
    const auto nl = bytes.find('\n');
    if (nl == std::string::npos) return p;
    // The header is cut out first, so that sscanf works on a terminated string and does not run on
    // into the pixels.
    std::sscanf(bytes.substr(0, nl).c_str(), "%d %d", &p.width, &p.height);
    p.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(nl) + 1, bytes.end());
    return p;
}

// Goes through GetPixelColor, so it serves 24-bit and palette images alike, and drops the fourth
// byte so that it cannot upset a comparison.
Rgb colourOf(const CxImage& img, int x, int y)
{
    const RGBQUAD q = img.GetPixelColor(x, y);
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

}  // namespace

// Each file is read twice, by the peer and by CxImage. The peer catches a mistake that writer and
// reader share, which a round trip through CxImage alone would hide.
TEST(Images, EachWritableFormatIsReadBackByThePeer)
{
    struct Case {
        const char* name;
        DWORD type;
        bool lossless;
        bool blackAndWhite;
    };
    // WBMP holds black and white only, so it gets the checkerboard to be comparable pixel by
    // pixel. JPEG is the one format judged by its average error.
    const Case cases[] = {
        {"a.bmp", CXIMAGE_FORMAT_BMP, true, false},  {"a.png", CXIMAGE_FORMAT_PNG, true, false},
        {"a.tif", CXIMAGE_FORMAT_TIF, true, false},  {"a.ico", CXIMAGE_FORMAT_ICO, true, false},
        {"a.gif", CXIMAGE_FORMAT_GIF, true, false},  {"a.tga", CXIMAGE_FORMAT_TGA, true, false},
        {"a.pcx", CXIMAGE_FORMAT_PCX, true, false},  {"a.wbmp", CXIMAGE_FORMAT_WBMP, true, true},
        {"a.jpg", CXIMAGE_FORMAT_JPG, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CxImage img;
        paintBands(img, 48, 32, c.blackAndWhite);
        const std::string path = kvtest::TestPath(c.name);
        ASSERT_TRUE(img.Save(path, c.type)) << img.GetLastError();
        const PeerImage peer = readWithPeer(path);
        // Fatal, as peer.at() below indexes by these dimensions.
        ASSERT_EQ(peer.width, 48);
        ASSERT_EQ(peer.height, 32);
        long error = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
                const Rgb a = colourOf(img, x, y), b = peer.at(x, y);
                for (int k = 0; k < 3; ++k) error += std::abs(a[k] - b[k]);
                // FAIL leaves the test at the first differing pixel, so one bad format does not
                // print 1536 messages.
                if (c.lossless && a != b) FAIL() << "pixel " << x << "," << y << " differs";
            }
        if (!c.lossless) {
            // The mean difference per channel over 48 * 32 * 3 = 4608 values. The division drops
            // the remainder, so a sum of up to 36863 still gives 7 and passes.
            EXPECT_LT(error / (48 * 32 * 3), 8) << "the JPEG is far from the picture";
        }

        // And our own reader agrees with what we wrote.
        CxImage back(path, c.type);
        ASSERT_TRUE(back.IsValid()) << back.GetLastError();
        EXPECT_EQ(back.GetWidth(), 48u);
        EXPECT_EQ(back.GetHeight(), 32u);
        if (c.lossless) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 48; ++x) ASSERT_EQ(colourOf(back, x, y), colourOf(img, x, y)) << x << "," << y;
        }
    }
}

TEST(Images, FromABitmapDrawnOnAMemoryDC)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 40, 30));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 30, RGB(255, 255, 255));
    dc.FillSolidRect(10, 5, 20, 10, RGB(0, 0, 200));
    // The bitmap is taken out of the DC before its pixels are read, as GDI asks for.
    dc.SelectObject(old);

    CxImage img;
    ASSERT_TRUE(img.CreateFromHBITMAP(&bitmap));
    EXPECT_EQ(img.GetBpp(), 24);
    EXPECT_EQ(colourOf(img, 0, 0), (Rgb{255, 255, 255}));
    // The blue rectangle covers columns 10 to 29 and rows 5 to 14, so these are its first and last
    // pixels and (30, 15) lies just outside. An upside-down copy would have it in rows 15 to 24
    // and fail here.
    EXPECT_EQ(colourOf(img, 10, 5), (Rgb{0, 0, 200}));
    EXPECT_EQ(colourOf(img, 29, 14), (Rgb{0, 0, 200}));
    EXPECT_EQ(colourOf(img, 30, 15), (Rgb{255, 255, 255}));

    CxImage none;
    EXPECT_FALSE(none.CreateFromHBITMAP(nullptr));
    EXPECT_FALSE(none.IsValid());
    // A refused bitmap has to leave a message as well as an invalid image.
    EXPECT_STRNE(none.GetLastError(), "");
}

TEST(Images, ReducedToTheQuantisersPaletteAndSavedAsGif)
{
    // 64 x 64 shades: 4096 colours, more than a GIF holds.
    CxImage img;
    ASSERT_TRUE(img.Create(64, 64, 24));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) img.SetPixelColor(x, y, rgb(x * 4, y * 4, 128));

    // At most 256 colours, from a tree 7 levels deep.
    CQuantizer q(256, 7);
    ASSERT_TRUE(q.ProcessImage(img.GetDIB()));
    EXPECT_LE(q.GetColorCount(), 256u);
    // The upper bound alone would also pass if the shades collapsed into a handful of colours.
    EXPECT_GT(q.GetColorCount(), 128u);
    RGBQUAD palette[256] = {};
    // Despite its name this fills the caller's array, which must have room for every colour found;
    // 256 is the limit given above.
    q.SetColorTable(palette);
    ASSERT_TRUE(img.DecreaseBpp(8, false, palette, 256));
    EXPECT_EQ(img.GetBpp(), 8);
    // Every pixel is its nearest palette colour, so no pixel drifts far from where it was.
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 5) {
            const Rgb c = colourOf(img, x, y);
            // The three channel distances are added up: the pixel at (10, 7) started as (40, 28,
            // 128) and may be off by 48 in total. The loops sample every fifth column of every
            // seventh row.
            EXPECT_LE(std::abs(c[0] - x * 4) + std::abs(c[1] - y * 4) + std::abs(c[2] - 128), 48) << x << "," << y;
        }

    const std::string gif = kvtest::TestPath("q.gif");
    ASSERT_TRUE(img.Save(gif, CXIMAGE_FORMAT_GIF)) << img.GetLastError();
    const PeerImage peer = readWithPeer(gif);
    ASSERT_EQ(peer.width, 64);
    // Compared with the reduced image, not the first shades: reducing loses colour, but saving 256
    // colours or fewer as GIF must not.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(peer.at(x, y), colourOf(img, x, y)) << x << "," << y;

    // The same palette image as TIFF, whereas the format test above saves TIFF from 24 bits.
    const std::string tif = kvtest::TestPath("q.tif");
    ASSERT_TRUE(img.Save(tif, CXIMAGE_FORMAT_TIF)) << img.GetLastError();
    const PeerImage peerTif = readWithPeer(tif);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(peerTif.at(x, y), colourOf(img, x, y)) << x << "," << y;
}

TEST(Images, QuantiserKeepsFewColoursAndMergesTheDeepestNodes)
{
    // Colours that differ above the lowest bit stay apart; the lowest bit is below the tree's 7 levels,
    // so 200 and 201 share a leaf and give their mean.
    CQuantizer few(256, 7);
    few.AddColor(255, 0, 0);
    few.AddColor(0, 0, 255);
    // 200 is 11001000 and 201 is 11001001 in binary, so they part only at the eighth bit. Their
    // mean, 200.5, is cut to 200, which is why the expected red is 200.
    few.AddColor(200, 10, 10);
    few.AddColor(201, 10, 10);
    ASSERT_EQ(few.GetColorCount(), 3u);
    RGBQUAD t[256] = {};
    few.SetColorTable(t);
    // A set, because the order in which the tree hands out its colours is not part of what is
    // tested.
    std::set<std::array<int, 3>> got;
    for (int i = 0; i < 3; ++i) got.insert({t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue});
    EXPECT_EQ(got, (std::set<std::array<int, 3>>{{255, 0, 0}, {0, 0, 255}, {200, 10, 10}}));

    // At most maxColors leaves, whatever comes in.
    CQuantizer four(4, 7);
    std::mt19937 random(7);
    // The seed is fixed, but the order in which the three arguments are evaluated is up to the
    // compiler, so the channels may swap between builds. The limits below hold either way.
    for (int i = 0; i < 5000; ++i) four.AddColor(BYTE(random()), BYTE(random()), BYTE(random()));
    EXPECT_LE(four.GetColorCount(), 4u);
    EXPECT_GE(four.GetColorCount(), 1u);
    EXPECT_FALSE(four.ProcessImage(nullptr));
}

TEST(Images, FormatsThatCannotBeWrittenAreRefusedWithoutAFile)
{
    CxImage img;
    paintBands(img, 8, 8, false);
    // One type that says nothing about the format and one number that is no format at all.
    for (DWORD type : {CXIMAGE_FORMAT_UNKNOWN, DWORD(42)}) {
        SCOPED_TRACE(type);
        const std::string path = kvtest::TestPath("refused.img");
        EXPECT_FALSE(img.Save(path, type));
        EXPECT_NE(std::string(img.GetLastError()).find("cannot be saved"), std::string::npos) << img.GetLastError();
        // A refusal must not leave an empty or half-written file behind.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // An icon larger than icons can be.
    CxImage big;
    // An icon's directory stores each side in one byte, with 0 read as 256, so 300 does not fit.
    // The message has to name that limit.
    ASSERT_TRUE(big.Create(300, 20, 24));
    EXPECT_FALSE(big.Save(kvtest::TestPath("big.ico"), CXIMAGE_FORMAT_ICO));
    EXPECT_NE(std::string(big.GetLastError()).find("256"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("big.ico")));
    // Nothing to write.
    CxImage empty;
    // Saving an image that was never created fails before any file appears.
    EXPECT_FALSE(empty.Save(kvtest::TestPath("e.png"), CXIMAGE_FORMAT_PNG));
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("e.png")));
    // A folder that does not exist.
    EXPECT_FALSE(img.Save(kvtest::TestPath("no/such/folder/x.png"), CXIMAGE_FORMAT_PNG));
    EXPECT_STRNE(img.GetLastError(), "");
}

TEST(Images, ExtensionsGiveFormatNumbers)
{
    // Plain numbers are used instead of the constants, so that a renumbering is noticed. Case does
    // not matter, WMF and EMF share 10, and anything unknown gives 0. In "dir.d/noext" the dot
    // belongs to the folder and is no extension.
    const std::pair<const char*, DWORD> cases[] = {{"a.BMP", 1},  {"a.gif", 2}, {"a.jpg", 3},  {"a.Jpeg", 3},
                                                   {"a.png", 4},  {"a.ico", 5}, {"a.tif", 6},  {"a.tiff", 6},
                                                   {"a.tga", 7},  {"a.pcx", 8}, {"a.wbmp", 9}, {"a.wmf", 10},
                                                   {"a.emf", 10}, {"a.xyz", 0}, {"noext", 0},  {"dir.d/noext", 0}};
    for (const auto& [name, type] : cases) EXPECT_EQ(CxImage::TypeOfExtension(name), type) << name;
}

// Bad files: each ends in an invalid image with a message, never a crash or a huge allocation.
TEST(Images, BadFilesFailWithAMessage)
{
    CxImage good;
    paintBands(good, 40, 30, false);
    std::map<DWORD, std::string> files;
    // The good files serve twice: as raw material for the forged headers and, cut short, as bad
    // files themselves.
    for (DWORD type : {CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_TIF,
                       CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_TGA, CXIMAGE_FORMAT_PCX}) {
        const std::string p = kvtest::TestPath("good" + std::to_string(type));
        ASSERT_TRUE(good.Save(p, type)) << good.GetLastError();
        files[type] = kvtest::ReadBytes(p);
    }
    // A BMP header claiming 100000 x 100000 pixels with a few bytes of data.
    std::string hugeBmp = files[CXIMAGE_FORMAT_BMP].substr(0, 54) + std::string(64, '\x7f');
    const std::int32_t side = 100000;
    // The first 54 bytes are the 14-byte file header and the 40-byte info header; width is at
    // offset 18 and height at 22. memcpy stores them in the machine's byte order, which matches
    // the file on a little-endian one.
    std::memcpy(&hugeBmp[18], &side, 4);
    std::memcpy(&hugeBmp[22], &side, 4);
    // A BMP header whose claimed size overflows 64-bit arithmetic: 2^31 - 1 pixels square at 65535 bits each.
    std::string overflowBmp = hugeBmp;
    const std::int32_t most = 0x7fffffff;
    const std::uint16_t bits = 0xffff;
    // The claimed bits come to about 2^31 * 2^31 * 2^16 = 2^78, so a size check that multiplies
    // first would wrap round and could pass. Offset 28 holds the bits per pixel.
    std::memcpy(&overflowBmp[18], &most, 4);
    std::memcpy(&overflowBmp[22], &most, 4);
    std::memcpy(&overflowBmp[28], &bits, 2);
    // A TGA header of 65535 x 65535 true-colour pixels and no pixels.
    std::string hugeTga(18, '\0');
    // In the 18-byte TGA header, byte 2 is the image type (2 is uncompressed true colour), bytes
    // 12 to 15 are width and height, and byte 16 is the bits per pixel. The pixels would need
    // nearly 13 GB.
    hugeTga[2] = 2;
    hugeTga[12] = hugeTga[13] = hugeTga[14] = hugeTga[15] = '\xff';
    hugeTga[16] = 24;

    struct Case {
        const char* what;
        std::string bytes;
        DWORD type;
    };
    std::vector<Case> cases = {
        {"empty file", "", CXIMAGE_FORMAT_PNG},
        {"garbage as unknown", std::string(300, '\x5a'), CXIMAGE_FORMAT_UNKNOWN},
        {"garbage as BMP", std::string(300, '\x13'), CXIMAGE_FORMAT_BMP},
        {"garbage as TGA", std::string(7, '\x01'), CXIMAGE_FORMAT_TGA},
        {"garbage as PCX", std::string(100, '\x0a'), CXIMAGE_FORMAT_PCX},
        {"BMP sized beyond its data", hugeBmp, CXIMAGE_FORMAT_BMP},
        {"BMP sized beyond any integer", overflowBmp, CXIMAGE_FORMAT_UNKNOWN},
        {"TGA sized beyond its data", hugeTga, CXIMAGE_FORMAT_TGA},
        {"PNG read as GIF", files[CXIMAGE_FORMAT_PNG], CXIMAGE_FORMAT_GIF},
        {"metafile type", files[CXIMAGE_FORMAT_PNG], CXIMAGE_FORMAT_WMF},
    };
    // Twenty bytes end within or just after the header. Half a file keeps the header but loses
    // pixel data, and a partly read picture must not count as valid.
    for (auto& [type, bytes] : files) {
        cases.push_back({"truncated to 20 bytes", bytes.substr(0, 20), type});
        cases.push_back({"truncated to a half", bytes.substr(0, bytes.size() / 2), type});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (format " + std::to_string(c.type) + ")");
        // Each case overwrites the same file, so the trace above is what tells the cases apart in
        // a failure.
        const std::string path = kvtest::TestPath("bad");
        kvtest::WriteBytes(path, c.bytes);
        CxImage img(path, c.type);
        EXPECT_FALSE(img.IsValid());
        EXPECT_STRNE(img.GetLastError(), "");
    }
    CxImage missing(kvtest::TestPath("missing.png"), CXIMAGE_FORMAT_PNG);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_NE(std::string(missing.GetLastError()).find("missing.png"), std::string::npos);
}

TEST(Images, AHugeFileOrHeaderIsRefusedBeforeItIsRead)
{
    // A sparse file of 8 GB behind a good BMP header, and one of 500 MB whose header states 30000 x 30000 pixels:
    // both are refused from their size or their header, with a message naming the file, before a byte of them is read
    // whole (a process that could not hold the first file ended on it).
    CxImage good;
    paintBands(good, 40, 30, false);
    const std::string bmp = kvtest::TestPath("good.bmp");
    ASSERT_TRUE(good.Save(bmp, CXIMAGE_FORMAT_BMP)) << good.GetLastError();
    const std::string header = kvtest::ReadBytes(bmp);
    const std::string sparse = kvtest::TestPath("sparse.bmp");
    kvtest::WriteBytes(sparse, header);
    // truncate lengthens the file with a hole that takes up no disk space. The cast comes before
    // the shift because 8 << 30 does not fit an int.
    ASSERT_EQ(truncate(sparse.c_str(), off_t(8) << 30), 0);
    std::string stated = header;
    // 30000 x 30000 pixels at 3 bytes are 2.7 GB, far more than the 500 MB of the file. That file
    // is small enough to pass the limit on file size, so it is the header that has to stop it.
    const std::int32_t side = 30000;
    std::memcpy(&stated[18], &side, 4);
    std::memcpy(&stated[22], &side, 4);
    const std::string claimed = kvtest::TestPath("claimed.bmp");
    kvtest::WriteBytes(claimed, stated);
    ASSERT_EQ(truncate(claimed.c_str(), off_t(500) << 20), 0);
    struct Case {
        std::string path;
        DWORD type;
        const char* why;
    };
    // Each file is opened with its format stated and with it unknown, since finding the format
    // must not read the whole file either.
    const Case cases[] = {
        {sparse, CXIMAGE_FORMAT_BMP, "bytes is larger than an image of at most"},
        {sparse, CXIMAGE_FORMAT_UNKNOWN, "bytes is larger than an image of at most"},
        {claimed, CXIMAGE_FORMAT_BMP, "its header states 30000 x 30000 pixels"},
        {claimed, CXIMAGE_FORMAT_UNKNOWN, "its header states 30000 x 30000 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " as format " + std::to_string(c.type));
        // The child inherits the stdio buffers; emptying them first keeps pending output from
        // being printed twice.
        std::fflush(nullptr);
        // A child process keeps both the memory limit and a possible crash away from the other
        // tests.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            // The sanitizers' shadow memory does not fit such a limit; there the message alone is checked.
            rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
            // With 2 GB of address space, neither the 8 GB file nor the 2.7 GB of pixels could be
            // held, so an attempt to do so shows up as a failure.
            setrlimit(RLIMIT_AS, &limit);
#endif
            CxImage image(c.path, c.type);
            const std::string error = image.GetLastError();
            // _exit skips the exit handlers and buffers that belong to the parent. The verdict
            // travels in the exit code, because an EXPECT failing in the child would not be
            // counted by the parent.
            _exit(!image.IsValid() && error.find(c.why) != std::string::npos && error.find(c.path) != std::string::npos
                      ? 0
                      : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code, so the two endings are told apart before
        // the code is read.
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Removed at once: a tool that copies files without keeping holes would write out the full 8
    // GB.
    std::filesystem::remove(sparse);
    std::filesystem::remove(claimed);
}

// Mutated copies of good files of every format must never crash the readers (run under the sanitizers
// in CI); KV_IMAGE_FUZZ_ROUNDS makes a longer run by hand.
TEST(Images, MutatedFilesNeverCrashTheReaders)
{
    CxImage good;
    paintBands(good, 24, 16, false);
    int rounds = 40;
    // atoi gives 0 for text that is no number, and max turns that into one round, so the loop is
    // not skipped.
    if (const char* env = std::getenv("KV_IMAGE_FUZZ_ROUNDS")) rounds = std::max(1, std::atoi(env));
    // A fixed seed gives the same mutants on every run, so a crash can be repeated.
    std::mt19937 random(12345);
    int valid = 0, total = 0;
    // Relies on the format numbers being consecutive: BMP is 1 and WBMP is 9, which leaves out the
    // metafiles at 10. With 40 rounds this makes 9 * 40 = 360 mutants.
    for (DWORD type = CXIMAGE_FORMAT_BMP; type <= CXIMAGE_FORMAT_WBMP; ++type) {
        const std::string seed = kvtest::TestPath("seed");
        ASSERT_TRUE(good.Save(seed, type)) << good.GetLastError();
        const std::string bytes = kvtest::ReadBytes(seed);
        for (int i = 0; i < rounds; ++i) {
            std::string m = bytes;
            const int flips = 1 + int(random() % 8);
            // Overwrites one to eight bytes at random places; a place may be hit twice or get the
            // value it had.
            for (int f = 0; f < flips; ++f) m[random() % m.size()] = char(random());
            // About a quarter of the mutants are also cut short, to anything from no bytes to one
            // less than the full length.
            if (random() % 4 == 0) m.resize(random() % m.size());
            const std::string path = kvtest::TestPath("mutant");
            kvtest::WriteBytes(path, m);
            // A third go in with the format unknown, so that finding the format is tried on
            // damaged data too.
            CxImage img(path, random() % 3 == 0 ? CXIMAGE_FORMAT_UNKNOWN : type);
            ++total;
            // A mutant may well still be readable. What counts is that the result is consistent: a
            // picture with a width, or an invalid image with a message.
            if (img.IsValid()) {
                ++valid;
                EXPECT_GT(img.GetWidth(), 0u);
            } else {
                EXPECT_STRNE(img.GetLastError(), "");
            }
        }
    }
    // The counts go into the test report only; no share of readable mutants is required.
    RecordProperty("mutants", total);
    RecordProperty("read", valid);
}

// 10 x 10 pixels, the left half white and transparent, the right half blue.
void halfTransparent(CxImage& img)
{
    ASSERT_TRUE(img.Create(10, 10, 24));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) img.SetPixelColor(x, y, x < 5 ? rgb(255, 255, 255) : rgb(0, 0, 255));
    // The pixels are 24-bit, so they are matched by the colour set next. Index 0 turns
    // transparency on, and the drawing test turns it off with -1.
    img.SetTransIndex(0);
    img.SetTransColor(rgb(255, 255, 255));
}

TEST(Images, DrawLeavesTheTransparentColourUntouched)
{
    CxImage img;
    halfTransparent(img);

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 30, 30));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 30, 30, RGB(200, 0, 0));
    // Scaled by two, the image covers (5, 5) to (25, 25) and its blue half starts at column 15. So
    // (7, 10) shows source column 1, which is white, and (20, 10) shows column 7, which is blue.
    EXPECT_TRUE(img.Draw(&dc, 5, 5, 20, 20));
    EXPECT_EQ(dc.GetPixel(7, 10), RGB(200, 0, 0)) << "the white half is transparent";
    EXPECT_EQ(dc.GetPixel(20, 10), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(200, 0, 0)) << "outside the image";
    // Without a transparent colour the white half covers the background.
    CxImage opaque(img, true, true, true);
    opaque.SetTransIndex(-1);
    EXPECT_TRUE(opaque.Stretch(&dc, 5, 5, 20, 20));
    EXPECT_EQ(dc.GetPixel(7, 10), RGB(255, 255, 255));
    // The bitmap is declared after the DC and so is destroyed first; it must not still be selected
    // then.
    dc.SelectObject(old);
}

// On paper there are no raster operations to cut out a transparent colour: the image is printed whole,
// never with a black hole. The page is rendered back by poppler's pdftoppm.
TEST(Images, PrintedImagesWithATransparentColourAreWhole)
{
    CxImage img;
    halfTransparent(img);

    KVPrinterSetup setup;
    setup.pdfPath = kvtest::TestPath("print.pdf");
    // One device pixel is then one PDF point, and one pixel of the page rendered at 72 dpi below,
    // so positions carry over without scaling.
    setup.dpi = 72;
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(setup));
    ASSERT_GT(dc.StartDoc("image"), 0);
    dc.StartPage();
    EXPECT_TRUE(img.Draw(&dc, 100, 100, 200, 200));
    dc.EndPage();
    dc.EndDoc();
    // The document is ended and the DC released before another program opens the PDF.
    dc.DeleteDC();

    const std::string stem = kvtest::TestPath("page");
    // With -singlefile the output is named stem.png, without a page number.
    const auto r = kvtest::RunProgram({"pdftoppm", "-r", "72", "-png", "-singlefile", setup.pdfPath, stem});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    CxImage page(stem + ".png", CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(page.IsValid()) << page.GetLastError();
    // Device pixels of a 72 dpi page: the image lies at (100, 100) to (300, 300) less the unprintable edge.
    const int edge = static_cast<int>(std::lround(setup.marginMm / 25.4 * 72));
    // The halves meet at 200 across, so 150 and 250 lie in the middle of each, well away from
    // blurred edges.
    const Rgb left = colourOf(page, edge + 150, edge + 200), right = colourOf(page, edge + 250, edge + 200);
    // White adds up to 765 and black to 0; the limits leave room for small shifts of colour in
    // rendering.
    EXPECT_GT(left[0] + left[1] + left[2], 600) << "the transparent half prints as it is, not black";
    EXPECT_LT(right[0] + right[1], 60);
    EXPECT_GT(right[2], 200);
}

TEST(Images, GreyScaleAndCopies)
{
    CxImage img;
    paintBands(img, 16, 8, false);
    // Copied before the image turns grey, so that pixels shared between the two would be noticed.
    CxImage copy(img);
    ASSERT_TRUE(img.GrayScale());
    // Pixel (1, 0) is in the red band; (0, 0) would be on the white diagonal.
    const Rgb g = colourOf(img, 1, 0);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
    // Red weighs 77/256, and the 128 rounds to nearest: (19635 + 128) >> 8 = 77.
    EXPECT_EQ(g[0], (255 * 77 + 128) >> 8);
    EXPECT_EQ(colourOf(copy, 1, 0), (Rgb{255, 0, 0})) << "the copy keeps its own pixels";
    // Without the pixels, the copy takes over the size and starts out black.
    CxImage blank(copy, false);
    EXPECT_EQ(blank.GetWidth(), 16u);
    EXPECT_EQ(colourOf(blank, 1, 0), (Rgb{0, 0, 0}));
    EXPECT_TRUE(copy.Destroy());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(copy.GetWidth(), 0u);
}

// A raster drawn into a clipped window surface: the part the clip shows has the same pixels as the unclipped
// draw (and as the copying path that 24-bit pixels take), at shrinking, growing and odd scales; outside the
// clip the surface is untouched.
TEST(Images, AClippedDrawShowsTheSamePixelsAsTheWholeDraw)
{
    // Odd sizes keep most of the scales below from being whole numbers and leave each 24-bit row
    // in need of padding.
    const int w = 97, h = 61;
    CxImage img;
    ASSERT_TRUE(img.Create(DWORD(w), DWORD(h), 24));
    // Neighbouring pixels differ, so picking a source pixel one off shows up.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) img.SetPixelColor(c, r, rgb(c * 5 % 256, r * 7 % 256, (c * r) % 256));
    // The same pixels as a bottom-up 24-bit DIB, which the copying path draws.
    const std::size_t stride = ((std::size_t(w) * 24 + 31) / 32) * 4;
    std::vector<std::uint8_t> dib(stride * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const RGBQUAD q = img.GetPixelColor(c, r, false);
            // Row r goes to h - 1 - r, counted from the bottom. A row has 97 * 3 = 291 bytes and
            // is padded to 292, because DIB rows end on a multiple of four.
            std::uint8_t* p = dib.data() + std::size_t(h - 1 - r) * stride + std::size_t(c) * 3;
            p[0] = q.rgbBlue, p[1] = q.rgbGreen, p[2] = q.rgbRed;
        }
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    // A positive height marks the rows as running from the bottom up, as they were filled above.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = 24;

    const int W = 300, H = 200;
    // Draws the picture once on a fresh surface, by img.Draw or by StretchDIBits, and returns the
    // surface's pixels. A null clip leaves the whole surface open.
    auto surface = [&](const CRect* clip, bool copying, CRect target) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        auto bitmap = std::make_unique<CBitmap>();
        bitmap->CreateCompatibleBitmap(nullptr, W, H);
        dc.SelectObject(bitmap.get());
        dc.FillSolidRect(0, 0, W, H, RGB(1, 2, 3));
        // Set after the background is painted, so the clip limits only the picture and the area
        // outside it keeps a known colour.
        if (clip) dc.IntersectClipRect(clip);
        if (copying)
            dc.StretchDIBits(target.left, target.top, target.Width(), target.Height(), 0, 0, w, h, dib.data(), &info,
                             DIB_RGB_COLORS, SRCCOPY);
        else
            img.Draw(&dc, target.left, target.top, target.Width(), target.Height());
        std::vector<std::uint32_t> px(std::size_t(W) * H);
        // The bitmap leaves the DC before its bits are read. The cast picks the CBitmap overload,
        // since a bare nullptr would not say which kind of object is meant.
        dc.SelectObject(static_cast<CBitmap*>(nullptr));
        bitmap->GetBitmapBits(DWORD(px.size() * 4), px.data());
        return px;
    };
    // In turn: natural size, four times as large starting off the surface, a quarter of the size
    // (24 x 15), an uneven 331 x 187, and thirty times as large, where only a small part of the
    // picture is on the surface.
    const CRect targets[] = {{0, 0, w, h},
                             {-40, -30, -40 + 4 * w, -30 + 4 * h},
                             {10, 5, 10 + w / 4, 5 + h / 4},
                             {3, 7, 3 + 331, 7 + 187},
                             {-500, -200, -500 + 30 * w, -200 + 30 * h}};
    // A middle area, a single pixel, the last column and a strip one pixel wide. The first misses
    // the quarter-size target altogether, so nothing may be drawn there.
    const CRect clips[] = {{50, 40, 170, 130}, {0, 0, 1, 1}, {299, 0, 300, 200}, {13, 17, 14, 190}};
    for (const CRect& t : targets) {
        // The unclipped draw is checked against the copying path first and then serves as the
        // reference for each clip.
        const auto whole = surface(nullptr, false, t);
        EXPECT_EQ(whole, surface(nullptr, true, t)) << t.left << "," << t.top << " " << t.Width();
        for (const CRect& c : clips) {
            const auto part = surface(&c, false, t);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const std::size_t i = std::size_t(y) * W + x;
                    // PtInRect leaves out the right and bottom edges, as the clip does, so {0, 0,
                    // 1, 1} holds just the pixel (0, 0).
                    const bool inside = c.PtInRect(CPoint(x, y));
                    // The mask drops the top byte, which carries no colour. Outside the clip the
                    // background RGB(1, 2, 3) reads as 0x010203, because blue is the lowest byte
                    // in the bitmap.
                    ASSERT_EQ(part[i] & 0xFFFFFFu, inside ? whole[i] & 0xFFFFFFu : 0x010203u)
                        << "target " << t.left << "," << t.top << " " << t.Width() << " clip " << c.left << "," << c.top
                        << " at " << x << "," << y;
                }
        }
    }
}
