// Side files through the library's exports: read from real files, written beside real rasters after the
// dialogs a user answers, and read back by GDAL.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "georef_files.h"
#include "image_exporter.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/responder.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "stub_window.h"

namespace {

using namespace imagingtest;
namespace fs = std::filesystem;
using kvtest::ReadBytes;
using kvtest::TestPath;
using kvtest::WriteBytes;

// A raster of width x height written by Qt.
std::string Raster(const std::string& path, int width, int height, const char* format = nullptr)
{
    // QImage::save does not create folders, so the parent is made first. A null format lets Qt
    // choose the encoder from the extension, and the path is handed back so that a call can be
    // nested in a larger expression.
    fs::create_directories(fs::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
}

// Builds one paragraph of the closing report. A .map file is reported under its full path, while
// world and TAB files are reported by bare name, so callers pass a different form of name for
// each.
std::string Report(const std::string& what, const std::string& name, const std::string& folder)
{
    return what + name + "\nhas been saved in the directory [" + folder + "]\n\n";
}

// The geo format dialog answered with these boxes ticked (all three are ticked when it opens).
void ExpectFormats(kvtest::Responder& r, bool deziz, bool world, bool tab)
{
    // The answer runs later, when the code under test opens the dialog, by which time this helper
    // has returned. The three flags are therefore captured by value; references would dangle.
    r.ExpectDialog<CGeoFormatDlg>(IDD_GEO_FORMAT, [=](CGeoFormatDlg& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_GEO_DEZIZ), 1u);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_GEO_WORLD), 1u);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_GEO_TAB), 1u);
        d.CheckDlgButton(IDC_GEO_DEZIZ, deziz);
        d.CheckDlgButton(IDC_GEO_WORLD, world);
        d.CheckDlgButton(IDC_GEO_TAB, tab);
        return IDOK;
    });
}

// Coordinates are compared exactly, with no tolerance, which works because the cases use numbers
// that survive being written as text and read back. The projection is not compared.
void ExpectSame(const MapInfo& a, const MapInfo& b)
{
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.x0, b.x0);
    EXPECT_EQ(a.y0, b.y0);
    EXPECT_EQ(a.x1, b.x1);
    EXPECT_EQ(a.y1, b.y1);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.rasterFile, b.rasterFile);
}

// Runs a table of side files through ReadMapFile and pins its result codes: 1 when the
// georeference and its raster are both found, 2 when the text reads but the raster is not there, 0
// when the text is refused.
TEST(ReadMapFile, PublishedCases)
{
    const std::string maps = TestPath("maps");
    const std::string raster = Raster(maps + "/survey.png", 400, 300);
    // The text is written to the file before the call. When the expected result is 0 the wanted
    // value is ignored, because the caller's structure must then stay as it was.
    struct Case {
        std::string name, file, text;
        int result;
        MapInfo want;
    };
    MapInfo full = Extent(100, 200, 300, 400);
    full.rasterFile = raster;
    // The short .map form has four edges and a path but no kind, so the kind the caller had set, 5
    // here, must still be there afterwards.
    MapInfo shortForm = Extent(1, 2, 3, 4);
    shortForm.kind = 5;
    shortForm.rasterFile = raster;
    MapInfo moved = full;  // a Windows path whose file lies beside the side file
    // A world file gives the pixel size and the top left corner, so the far edges need the
    // raster's size. For 400 x 300 pixels of 10 units from (0, 3000), the right edge is 0 + 400 *
    // 10 = 4000 and the bottom is 3000 - 300 * 10 = 0.
    MapInfo world = Extent(0, 0, 4000, 3000);
    world.kind = 5;
    world.rasterFile = raster;
    MapInfo gone = full;
    gone.rasterFile = "/nowhere/else.png";
    // A .gfw file leads to no raster extension, so the name stops at the stem "survey" and the
    // result is 2, although survey.png lies in the same folder.
    MapInfo unpaired;
    unpaired.kind = 5;
    unpaired.rasterFile = maps + "/survey";
    // The refused texts fail by shape: a ';' in the path makes one field too many, and a world
    // file of five lines is one short of six. The binary TAB text is given an explicit length
    // because its first byte is a NUL, which would otherwise end the string.
    const std::vector<Case> cases = {
        {".map of the writer", maps + "/a.map", kvimaging::FormatMapLine([&] {
             MapInfo i = full;
             return i;
         }()),
         1, full},
        {"short form keeps the kind", maps + "/b.map", "1;2;3;4;" + raster, 1, shortForm},
        {"raster found beside the side file", maps + "/c.map",
         "17; 100.000000;200.000000;300.000000;400.000000;1.00000000;C:\\old place\\survey.png", 1, moved},
        {"raster missing", maps + "/d.map", kvimaging::FormatMapLine(gone), 2, gone},
        {"';' in the raster path", maps + "/e.map", "17; 1;2;3;4;1.0;/m/a;b.png", 0, {}},
        {"world file of a 400 x 300 raster", maps + "/survey.pgw", "10\n0\n0\n-10\n0\n3000\n", 1, world},
        {"capital extension", maps + "/survey.PGW", "10\n0\n0\n-10\n0\n3000\n", 1, world},
        {"gfw is not paired with a raster", maps + "/survey.gfw", "10\n0\n0\n-10\n0\n3000\n", 2, unpaired},
        {"empty .map", maps + "/f.map", "", 0, {}},
        {"binary TAB", maps + "/g.TAB", std::string("\x00\xff\x01(", 4), 0, {}},
        {"five-line world file", maps + "/h.jgw", "1\n0\n0\n-1\n5\n", 0, {}},
    };
    moved.rasterFile = maps + "/survey.png";
    for (Case k : cases) {
        SCOPED_TRACE(k.name);
        if (k.name == "raster found beside the side file") k.want = moved;
        WriteBytes(k.file, k.text);
        // The structure is filled with values that no case yields, so a field that was left alone
        // can be told from one that was read.
        MapInfo got = Extent(-1, -1, -1, -1, 7);
        got.kind = 5;
        got.rasterFile = "untouched";
        const MapInfo before = got;
        std::string file = k.file;
        EXPECT_EQ(ReadMapFile(file, &got), k.result);
        // A path that was given must come back unchanged; the argument is written to only when it
        // arrives empty and the user picks a file.
        EXPECT_EQ(file, k.file);
        if (k.result == 0) {
            ExpectSame(got, before);
        } else if (k.name == "gfw is not paired with a raster") {
            EXPECT_EQ(got.rasterFile, k.want.rasterFile);
            EXPECT_EQ(got.x0, -1) << "the extent needs the raster";
        } else {
            ExpectSame(got, k.want);
        }
        // Leaves the raster as the one file in the folder, so that no case can be influenced by
        // the side file of the case before it.
        fs::remove(k.file);
    }
}

// Separates three ways of reading nothing: an extension that is not known returns 0 quietly, a
// file that cannot be opened returns 0 after a message, and a cancelled file dialog returns -1.
TEST(ReadMapFile, FilesItCannotReadOrDoesNotKnow)
{
    kvtest::Responder responder;
    MapInfo info;
    std::string unknown = TestPath("a.txt");
    WriteBytes(unknown, "1;2;3;4;r.png");
    EXPECT_EQ(ReadMapFile(unknown, &info), 0) << "no message for an extension it does not know";
    std::string none = TestPath("noext");
    EXPECT_EQ(ReadMapFile(none, &info), 0);
    for (const std::string name : {"missing.map", "missing.TAB", "missing.jgw", "folder.map"}) {
        // A folder may carry the .map extension too. It exists, so a mere check for existence
        // would let it through, yet it must give the same message as a missing file.
        if (name == "folder.map") fs::create_directories(TestPath(name));
        responder.Expect("Could not open file!", IDOK);
        std::string file = TestPath(name);
        EXPECT_EQ(ReadMapFile(file, &info), 0) << name;
    }
    responder.ExpectFileDialog(true, [](KVFileDialogRequest& r) {
        EXPECT_EQ(r.title, "Open Georeferenced File");
        EXPECT_EQ(r.filter, "DEZiz Files (*.map)|*.map|ArcView World Files(*.jgw;*.bpw;*.pgw;*.tfw)|*.jgw;*.bpw;"
                            "*.pgw;*.tfw|MapInfo TAB Files(*.TAB)|*.TAB||");
        // Returning false plays the user cancelling the dialog, which the call below turns into
        // -1.
        return false;
    });
    std::string empty;
    EXPECT_EQ(ReadMapFile(empty, &info), -1);
    const std::string chosen = TestPath("chosen.map");
    WriteBytes(chosen, "1;2;3;4;" + Raster(TestPath("r.png"), 4, 4));
    // The same empty string is passed again, so the dialog opens a second time. Now a file is
    // chosen, it is read at once, and its path is stored in the caller's argument.
    responder.ExpectOpenFile({chosen});
    EXPECT_EQ(ReadMapFile(empty, &info), 1);
    EXPECT_EQ(empty, chosen);
    EXPECT_TRUE(responder.Done());
}

// Each refused file must give one message with its reason, return 0 and leave the caller's
// structure alone. Most cases break a single rule, so the reason names the rule under test.
TEST(ReadMapFile, DamagedSideFilesAreRefusedWithTheReason)
{
    const std::string maps = TestPath("damaged");
    const std::string raster = Raster(maps + "/survey.png", 400, 300);
    // The TAB text comes from the library's own writer, which formats the edges it is given even
    // when they are inverted; the refusal is thus the reader's work.
    const auto tab = [&](double x0, double y0, double x1, double y1) {
        return kvimaging::FormatTab(Extent(x0, y0, x1, y1), "survey.png", 400, 300);
    };
    // One line that reads, then newlines up to the size given.
    const auto padded = [&](std::size_t size) {
        // The text is a valid short .map line, so the size is the one thing that can make the
        // padded file fail.
        std::string text = "1;2;3;4;" + raster;
        text.resize(size, '\n');
        return text;
    };
    const std::string offMap = "an edge lies off any map",
                      across = "its right edge is not to the right of its left edge",
                      upside = "its top edge is not above its bottom edge",
                      large = "it is larger than 1 MB, far more than the few lines of a georeference";
    struct Case {
        std::string what, name, text, reason;  // reason empty: the file reads
    };
    // Some cases break two rules and fix which reason is given. In "1;1e15;3;4" the bottom edge of
    // 1e15 is also above the top edge of 4, yet the message is about the range. A pixel of 1e306
    // times 400 columns is 4e308, beyond the largest double of about 1.8e308, so the right edge
    // becomes infinite and counts as off the map. The size limit is inclusive: 1048576 bytes read,
    // 1048577 do not.
    const std::vector<Case> cases = {
        {".map edges of 1e308", "a.map", "17; -1e308;0;1e308;10;1.0;" + raster, offMap},
        {".map edge of 1e15", "b.map", "1;1e15;3;4;" + raster, offMap},
        {".map right of left inverted", "c.map", "5;2;1;4;" + raster, across},
        {".map zero width", "d.map", "1;2;1;4;" + raster, across},
        {".map top below bottom", "e.map", "1;4;3;2;" + raster, upside},
        {".map zero height", "f.map", "1;2;3;2;" + raster, upside},
        {"TAB inverted", "survey.TAB", tab(300, 200, 100, 400), across},
        {"TAB zero height", "survey.TAB", tab(100, 200, 300, 200), upside},
        {"TAB edge of -1e300", "survey.TAB", tab(-1e300, 200, 300, 400), offMap},
        {"world zero pixel width", "survey.pgw", "0\n0\n0\n-10\n0\n3000\n", "its pixel size is zero"},
        {"world zero pixel height", "survey.pgw", "10\n0\n0\n0\n0\n3000\n", "its pixel size is zero"},
        {"world right to left", "survey.pgw", "-10\n0\n0\n-10\n0\n3000\n", "its pixels run from right to left"},
        {"world bottom up", "survey.pgw", "10\n0\n0\n10\n0\n3000\n", "its pixels run from the bottom up"},
        {"world left edge of 1e308", "survey.pgw", "10\n0\n0\n-10\n1e308\n3000\n", offMap},
        {"world pixel of 1e306 overflows", "survey.pgw", "1e306\n0\n0\n-10\n0\n3000\n", offMap},
        {"1 MB of lines reads", "g.map", padded(1 << 20), ""},
        {"a byte more", "h.map", padded((1 << 20) + 1), large},
        {"TAB of a byte more", "i.TAB", tab(100, 200, 300, 400) + std::string((1 << 20) + 1, '\n'), large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = maps + "/" + c.name;
        WriteBytes(file, c.text);
        MapInfo got = Extent(-1, -1, -1, -1, 7);
        const MapInfo before = got;
        // A fresh responder for each case makes Done() answer for that case alone.
        kvtest::Responder responder;
        if (!c.reason.empty())
            responder.Expect("The georeferencing file " + file + " is damaged: " + c.reason + ".", IDOK);
        std::string name = file;
        EXPECT_EQ(ReadMapFile(name, &got), c.reason.empty() ? 1 : 0);
        EXPECT_TRUE(responder.Done());
        if (!c.reason.empty()) ExpectSame(got, before);
        fs::remove(file);
    }
    // A gigabyte file of nothing but newlines, as big as a file system lets one be made at once: refused unread.
    const std::string huge = maps + "/huge.jgw";
    WriteBytes(huge, "");
    // Extends the empty file to 1073741824 bytes without writing them, so making it costs next to
    // nothing.
    ASSERT_EQ(::truncate(huge.c_str(), off_t(1) << 30), 0);
    {
        kvtest::Responder responder;
        responder.Expect("The georeferencing file " + huge + " is damaged: " + large + ".", IDOK);
        std::string name = huge;
        MapInfo got;
        EXPECT_EQ(ReadMapFile(name, &got), 0);
        EXPECT_TRUE(responder.Done());
    }
    fs::remove(huge);
    // A raster that is there but is no image says so, not that it is missing.
    WriteBytes(maps + "/notes.jpg", "these are notes, not a picture");
    // The .jgw file itself is valid and leads to notes.jpg by its stem. The failure comes when the
    // raster is opened for its width and height, so the message must name both files.
    WriteBytes(maps + "/notes.jgw", "10\n0\n0\n-10\n0\n3000\n");
    {
        kvtest::Responder responder;
        responder.ExpectContaining("The image file " + maps + "/notes.jpg of the georeferencing file " + maps +
                                       "/notes.jgw cannot be read",
                                   IDOK);
        std::string name = maps + "/notes.jgw";
        MapInfo got = Extent(-1, -1, -1, -1, 7);
        const MapInfo before = got;
        EXPECT_EQ(ReadMapFile(name, &got), 0);
        EXPECT_TRUE(responder.Done());
        ExpectSame(got, before);
    }
}

// The .map line holds the raster's full path under the old folder, which the rename makes stale.
// The reader has to fall back to the file name, site.jpg, in the folder of the side file, and
// return that new path.
TEST(ReadMapFile, AMovedFolderStillFindsItsRaster)
{
    const std::string raster = Raster(TestPath("old/site.jpg"), 40, 30);
    MapInfo info = Extent(5, 6, 7, 8);
    info.rasterFile = raster;
    WriteBytes(TestPath("old/site.map"), kvimaging::FormatMapLine(info));
    fs::rename(TestPath("old"), TestPath("new"));
    MapInfo got;
    std::string file = TestPath("new/site.map");
    EXPECT_EQ(ReadMapFile(file, &got), 1);
    EXPECT_EQ(got.rasterFile, TestPath("new/site.jpg"));
    EXPECT_EQ(got.x1, 7);
}

// The user chooses where the .map file goes, while the world and TAB files take the raster's stem
// and folder without a dialog. One closing message reports the three together.
TEST(SideFiles, WrittenForAnExistingRasterAndReadBack)
{
    const std::string folder = TestPath("site");
    const std::string raster = Raster(folder + "/map.png", 400, 300);
    MapInfo info = Extent(0, 0, 4000, 3000, 2.5);
    std::string path = raster;
    kvtest::Responder responder;
    ExpectFormats(responder, true, true, true);
    responder.ExpectFileDialog(false, [&](KVFileDialogRequest& r) {
        EXPECT_EQ(r.filter, "DEZiz Files (*.map)|*.map||");
        EXPECT_EQ(r.fileName, "map.map");
        EXPECT_TRUE(r.flags & OFN_OVERWRITEPROMPT);
        // The answer has no extension on purpose: the file must still come out as chosen.map, both
        // on disk and in the report.
        r.paths = {folder + "/chosen"};
        return true;
    });
    responder.Expect(Report("DEZiz File : ", folder + "/chosen.map", folder) +
                         Report("Arcview world File : ", "map.pgw", folder) +
                         Report("MapInfo TAB file : ", "map.TAB", folder),
                     IDOK);
    SaveRasterToMapFile(path, info);
    EXPECT_TRUE(responder.Done());
    // The pixel size is the extent over the raster: 4000 / 400 = 10 across and 3000 / 300 = 10
    // down, negative because rows run southwards. The last two lines are the left and top edges.
    EXPECT_EQ(ReadBytes(folder + "/map.pgw"), "10.000000\n0.000000\n0.000000\n-10.000000\n0.000000\n3000.000000\n");
    EXPECT_EQ(ReadBytes(folder + "/chosen.map"), "17; 0.000000;0.000000;4000.000000;3000.000000;2.50000000;" + raster);
    // The three files find the raster differently: chosen.map has a stem of its own and relies on
    // the path stored in it, while the .pgw file is matched by stem. All must give back the same
    // extent and raster.
    for (const std::string side : {"/chosen.map", "/map.pgw", "/map.TAB"}) {
        SCOPED_TRACE(side);
        MapInfo back;
        std::string file = folder + side;
        EXPECT_EQ(ReadMapFile(file, &back), 1);
        EXPECT_EQ(back.x0, 0);
        EXPECT_EQ(back.y0, 0);
        EXPECT_EQ(back.x1, 4000);
        EXPECT_EQ(back.y1, 3000);
        EXPECT_EQ(back.rasterFile, raster);
    }
}

// The raster's size must be read even when the world file is not ticked, since the TAB text needs
// it for its corner points.
TEST(SideFiles, TabAloneStillHasThePixelSize)
{
    const std::string raster = Raster(TestPath("t/only.jpg"), 64, 48);
    MapInfo info = Extent(1, 2, 3, 4);
    std::string path = raster;
    kvtest::Responder responder;
    ExpectFormats(responder, false, false, true);
    responder.Expect(Report("MapInfo TAB file : ", "only.TAB", TestPath("t")), IDOK);
    SaveRasterToMapFile(path, info);
    const std::string tab = ReadBytes(TestPath("t/only.TAB"));
    // Pixels are counted from 0, so the bottom right corner of a 64 x 48 raster is (63, 47), tied
    // here to the right edge 3 and the bottom edge 2.
    EXPECT_NE(tab.find("(3.000000 , 2.000000)  (63 ,47) Label \"Pt 3\""), std::string::npos) << tab;
    EXPECT_FALSE(fs::exists(TestPath("t/only.jgw")));
}

TEST(SideFiles, WhatIsNotWritten)
{
    kvtest::Responder responder;
    MapInfo info = Extent(1, 2, 3, 4);
    // Cancelled: nothing.
    std::string png = Raster(TestPath("a/r.png"), 8, 8);
    responder.ExpectModal("dialog", IDD_GEO_FORMAT, [](void*) -> std::intptr_t { return IDCANCEL; });
    SaveRasterToMapFile(png, info);
    // Formats without side files of their own; the .map file is still written.
    for (const std::string ext : {"tga", "pcx", "ico", "TGA"}) {
        SCOPED_TRACE(ext);
        std::string raster = TestPath("b/r." + ext);
        fs::create_directories(TestPath("b"));
        // CxImage writes these files in place of Raster. The extension is lowered before the
        // format is looked up, so "TGA" gets the same format as "tga".
        CxImage image;
        image.Create(8, 8, 24);
        image.Save(raster, FormatOfExtension(kvimaging::Lower(ext)));
        ExpectFormats(responder, true, true, true);
        responder.ExpectSaveFile(TestPath("b/r.map"));
        responder.ExpectContaining("doesn't support selected \nraster format for ArcView world file and MapInfo TAB",
                                   IDOK);
        responder.ExpectContaining("DEZiz File : " + TestPath("b/r.map"), IDOK);
        SaveRasterToMapFile(raster, info);
        // The exact listing shows that no world or TAB file was made under any name, which a check
        // for single names could miss.
        EXPECT_EQ(FilesIn(TestPath("b")), (std::set<std::string>{"r.map", "r." + ext}));
        fs::remove_all(TestPath("b"));
    }
    // A raster whose size cannot be read: no world or TAB file with a made-up scale.
    std::string broken = TestPath("c/broken.png");
    fs::create_directories(TestPath("c"));
    WriteBytes(broken, "not a picture");
    // Two formats are ticked but one message is expected: the size is needed by both, so the
    // failure to read it stops them together.
    ExpectFormats(responder, false, true, true);
    responder.Expect("Unable to open file\n" + broken, IDOK);
    SaveRasterToMapFile(broken, info);
    EXPECT_FALSE(fs::exists(TestPath("c/broken.pgw")));
    EXPECT_FALSE(fs::exists(TestPath("c/broken.TAB")));
    EXPECT_TRUE(responder.Done());
    // The last message seen is the error, so no report of success came after it.
    EXPECT_EQ(responder.Seen().back().type & MB_ICONMASK, MB_ICONSTOP);
}

// A failed write must give an error for that file, leave what was there before, and not stop the
// next file from being tried.
TEST(SideFiles, FilesThatCannotBeWrittenAreReportedAndOldOnesKept)
{
    const std::string folder = TestPath("d");
    const std::string raster = Raster(folder + "/map.png", 200, 150);
    MapInfo info = Extent(1, 2, 3, 4);
    std::string path = raster;
    // A folder where the world file goes; a TAB file of an earlier save that the write may not destroy.
    fs::create_directories(folder + "/map.pgw");
    WriteBytes(folder + "/map.TAB", "earlier TAB");
    kvtest::Responder responder;
    ExpectFormats(responder, false, true, true);
    responder.Expect("Unable to open file\n" + folder + "/map.pgw", IDOK);
    responder.Expect("Unable to open file\n" + folder + "/map.TAB", IDOK);
    {
        // The limit holds for this block only, so that the checks and the files written afterwards
        // are not subject to it.
        kvtest::FileSizeLimit limit(100);  // the TAB text is longer
        SaveRasterToMapFile(path, info);
    }
    EXPECT_TRUE(responder.Done()) << "no report: nothing was written";
    for (const auto& seen : responder.Seen()) EXPECT_EQ(seen.type & MB_ICONMASK, MB_ICONSTOP) << seen.text;
    EXPECT_TRUE(fs::is_directory(folder + "/map.pgw"));
    EXPECT_EQ(ReadBytes(folder + "/map.TAB"), "earlier TAB");
    // The folder must hold just what it held before the save, with nothing left over from the
    // write that was cut short.
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"map.png", "map.pgw", "map.TAB"})) << "no temporary file is left";

    // A .map file that cannot be created says so and keeps an old one.
    WriteBytes(folder + "/old.map", "old line");
    ExpectFormats(responder, true, false, false);
    responder.ExpectSaveFile(folder + "/old.map");
    responder.ExpectContaining("Do you want to replace it?", IDYES);
    responder.Expect("Unable to open file", IDOK);
    {
        // Eight bytes are enough for "old line" but not for a .map line. Even after the user
        // agrees to replace the file, the old text must outlive the failed write.
        kvtest::FileSizeLimit limit(8);
        SaveRasterToMapFile(path, info);
    }
    EXPECT_EQ(ReadBytes(folder + "/old.map"), "old line");
}

// Follows the full path of saving a view: the raster type dialog, the file dialog, the export,
// then the format dialog and the side files, with the extent handed on to the world file.
TEST(SaveMapFile, RasterAndSideFilesOfAView)
{
    auto wnd = MakePicture();
    const std::string folder = TestPath("view");
    fs::create_directories(folder);
    MapInfo info = Extent(100, 50, 300, 200);
    kvtest::Responder responder;
    responder.ExpectDialog<CRasterTypeDlg>(IDD_RASTER_TYPE, [](CRasterTypeDlg& d) {
        EXPECT_EQ(d.m_nType, 0);
        kvtest::ClickItem(&d, IDC_RASTER_GEO);
        EXPECT_EQ(d.m_nType, 1) << "a click sets the value at once";
        return IDOK;
    });
    responder.ExpectSaveFile(folder + "/view.bmp");
    ExpectFormats(responder, false, true, false);
    responder.Expect(Report("Arcview world File : ", "view.bpw", folder), IDOK);
    std::string file = "ignored.png";  // a given name is never used: the user always chooses
    SaveMapFile(wnd.get(), file, &info);
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(file, folder + "/view.bmp");
    EXPECT_EQ(QImage(QString::fromStdString(file)).size(), QSize(200, 150));
    // The view is exported at 200 x 150 pixels and the extent is 200 x 150 units, (300 - 100) by
    // (200 - 50), which gives a pixel of exactly 1 and a corner at (100, 200).
    EXPECT_EQ(ReadBytes(folder + "/view.bpw"), "1.000000\n0.000000\n0.000000\n-1.000000\n100.000000\n200.000000\n");
}

TEST(SaveMapFile, RasterOnlyCancelAndFailedExport)
{
    auto wnd = MakePicture();
    const std::string folder = TestPath("v2");
    fs::create_directories(folder);
    MapInfo info = Extent(0, 0, 1, 1);
    kvtest::Responder responder;
    // The dialog is accepted as it opens, with the raster alone selected, so no format dialog is
    // queued.
    responder.ExpectDialog<CRasterTypeDlg>(IDD_RASTER_TYPE, [](CRasterTypeDlg&) { return IDOK; });
    responder.ExpectSaveFile(folder + "/only.png");
    std::string file;
    SaveMapFile(wnd.get(), file, &info);
    EXPECT_EQ(file, folder + "/only.png");

    responder.ExpectModal("dialog", IDD_RASTER_TYPE, [](void*) -> std::intptr_t { return IDCANCEL; });
    std::string cancelled = "kept?";
    SaveMapFile(wnd.get(), cancelled, &info);
    // Cancelling empties the caller's string instead of leaving its old text, so an empty name
    // tells the caller that nothing was saved.
    EXPECT_EQ(cancelled, "");

    // The raster cannot be saved: no side files are asked for.
    responder.ExpectDialog<CRasterTypeDlg>(IDD_RASTER_TYPE, [](CRasterTypeDlg& d) {
        kvtest::ClickItem(&d, IDC_RASTER_GEO);
        return IDOK;
    });
    responder.ExpectSaveFile(folder + "/map.xyz");
    responder.ExpectContaining("nothing was written", IDOK);
    std::string failed;
    SaveMapFile(wnd.get(), failed, &info);
    EXPECT_TRUE(responder.Done());
    // Neither the raster with the unknown extension nor a side file for it was left behind;
    // only.png is from the first save.
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"only.png"});
}

// ---------------------------------------------------------------------------------------------- GDAL

QJsonObject GdalInfo(const std::string& path)
{
    // Needs gdalinfo installed at this path. GDAL finds the side files by itself beside the
    // raster, so the raster is the one file passed.
    const auto r = kvtest::RunProgram({"/usr/bin/gdalinfo", "-json", path});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Anything printed before the first brace is dropped. Without a brace the whole text goes to
    // the parser, which then yields an empty object, and the later check for six terms fails.
    const auto start = r.output.find('{');
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.output.substr(start == std::string::npos ? 0 : start)))
        .object();
}

// GDAL's order is left edge, pixel width, row rotation, top edge, column rotation, pixel height.
// If the raster has no georeference the result is empty.
std::vector<double> GeoTransform(const QJsonObject& info)
{
    std::vector<double> t;
    for (const auto& v : info.value("geoTransform").toArray()) t.push_back(v.toDouble());
    return t;
}

void ExpectTransform(const std::vector<double>& got, const std::vector<double>& want)
{
    // Guards the indexing below. ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(got.size(), 6u);
    // The tolerance grows with the value but is at least 1e-6: a northing of 4130000 may be off by
    // 4.13, a rotation of 0 by a millionth.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-6 * std::max(1.0, std::fabs(want[i]))) << "term " << i;
}

TEST(GdalReadsTheSideFiles, WorldFilesPlaceCentresHalfAPixelIn)
{
    const double x0 = 1000.5, y0 = 500.25, x1 = 3000.75, y1 = 2000.125;
    for (const char* ext : {"png", "bmp"}) {
        SCOPED_TRACE(ext);
        const std::string raster = Raster(TestPath(std::string("w/map.") + ext), 200, 150);
        MapInfo info = Extent(x0, y0, x1, y1);
        std::string path = raster;
        kvtest::Responder responder;
        ExpectFormats(responder, false, true, false);
        responder.ExpectContaining("Arcview world File", IDOK);
        SaveRasterToMapFile(path, info);
        // Here a = 2000.25 / 200 = 10.00125 and e = -1499.875 / 150, about -9.99917. GDAL's left
        // edge is therefore 1000.5 - 5.000625 = 995.499375, and its top edge lies about 5 units
        // above y1.
        const double a = (x1 - x0) / 200, e = -(y1 - y0) / 150;
        // GDAL takes C and F as the centre of the corner pixel; they are written as its outer corner.
        ExpectTransform(GeoTransform(GdalInfo(raster)), {x0 - a / 2, a, 0, y1 - e / 2, 0, e});
        fs::remove_all(TestPath("w"));
    }
}

TEST(GdalReadsTheSideFiles, TabFilesGiveCornerPointsAndTheirProjection)
{
    const double x0 = 480000, y0 = 4100000, x1 = 520000, y1 = 4130000;
    for (const char* ext : {"jpg", "tif"}) {
        SCOPED_TRACE(ext);
        // Each format gets a folder of its own, because both would otherwise write the same
        // map.TAB.
        const std::string raster = Raster(TestPath(std::string("tab-") + ext + "/map." + ext), 200, 150);
        MapInfo info = Extent(x0, y0, x1, y1);
        info.projection = {13, false, 23};  // UTM zone 13 north on NAD 83
        std::string path = raster;
        kvtest::Responder responder;
        ExpectFormats(responder, false, false, true);
        responder.ExpectContaining("MapInfo TAB file", IDOK);
        SaveRasterToMapFile(path, info);
        const QJsonObject gdal = GdalInfo(raster);
        // The corner points are tied to pixels 0 and 199 across and 0 and 149 down, so the spans
        // are divided by 199 and 149: 40000 / 199 is about 201.005, not 200. The origin is the
        // extent's own corner, without the half pixel shift of world files.
        ExpectTransform(GeoTransform(gdal), {x0, (x1 - x0) / 199, 0, y1, 0, -(y1 - y0) / 149});
        // GDAL's JPEG driver takes only the corner points of a TAB file; its TIFF driver also the projection.
        if (std::string(ext) == "jpg") continue;
        const std::string wkt = gdal.value("coordinateSystem").toObject().value("wkt").toString().toStdString();
        EXPECT_NE(wkt.find("Transverse Mercator"), std::string::npos) << wkt;
        // The central meridian of a UTM zone is 6 * zone - 183, so zone 13 gives -105. The scale
        // factor 0.9996 and the false easting of 500000 are the same in every UTM zone.
        EXPECT_NE(wkt.find("-105"), std::string::npos) << wkt;
        EXPECT_NE(wkt.find("0.9996"), std::string::npos) << wkt;
        EXPECT_NE(wkt.find("500000"), std::string::npos) << wkt;
    }
}

}  // namespace

#include "dialog_geometry.h"

namespace {

// Opens both dialogs directly, without a save around them, and checks captions, control positions
// and the values left in the members after they close.
TEST(GeoDialogs, ControlsWhereTheTablesPutThem)
{
    kvtest::Responder responder;
    responder.ExpectDialog<CRasterTypeDlg>(IDD_RASTER_TYPE, [](CRasterTypeDlg& d) {
        std::string caption;
        d.GetWindowText(caption);
        EXPECT_EQ(caption, "Select Raster Type");
        // Each row is a control followed by its left, top, width and height.
        imagingtest::ExpectPlacements(d, {{IDC_RASTER_ONLY, 27, 17, 53, 10},
                                          {IDC_RASTER_GEO, 27, 38, 113, 10},
                                          {IDOK, 47, 68, 50, 14},
                                          {IDCANCEL, 109, 68, 50, 14}});
        return IDCANCEL;
    });
    CRasterTypeDlg type;
    EXPECT_EQ(type.DoModal(), IDCANCEL);
    responder.ExpectDialog<CGeoFormatDlg>(IDD_GEO_FORMAT, [](CGeoFormatDlg& d) {
        std::string caption;
        d.GetWindowText(caption);
        EXPECT_EQ(caption, "Select GeoMap Format");
        imagingtest::ExpectPlacements(d, {{IDC_GEO_DEZIZ, 24, 25, 39, 10},
                                          {IDC_GEO_WORLD, 24, 44, 75, 10},
                                          {IDC_GEO_TAB, 24, 64, 71, 10},
                                          {IDOK, 31, 90, 50, 14},
                                          {IDCANCEL, 95, 90, 50, 14}});
        // One box is cleared and the other two are left as they opened, so the members read after
        // DoModal show both that the starting ticks count and that a change is carried over on OK.
        d.CheckDlgButton(IDC_GEO_WORLD, 0);
        return IDOK;
    });
    CGeoFormatDlg formats;
    EXPECT_EQ(formats.DoModal(), IDOK);
    EXPECT_EQ(formats.m_bDeziz, 1);
    EXPECT_EQ(formats.m_bWorld, 0);
    EXPECT_EQ(formats.m_bTab, 1);
}

}  // namespace
