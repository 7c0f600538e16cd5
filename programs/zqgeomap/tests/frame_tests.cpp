// The program shell offscreen: start-up with and without a last file, the recent files by their extension, a
// second raster, closing the map window, and Save As Raster by the extension chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "ZQGeoMapApp.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/imaging/zqimage.h"
#include "kv/sys/file_dialog.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/dc.h"
#include "kv/ui/image.h"
#include "map_run.h"

namespace fs = std::filesystem;
using kvtest::TestPath;

namespace {

std::string settingsFile()
{
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Local AppWizard-Generated Applications/ZQGeoMap.ini";
}

void writeRecent(const std::vector<std::string>& files)
{
    fs::create_directories(fs::path(settingsFile()).parent_path());
    std::string text = "[Recent File List]\n";
    for (std::size_t i = 0; i < files.size(); ++i) text += "File" + std::to_string(i + 1) + "=" + files[i] + "\n";
    kvtest::WriteBytes(settingsFile(), text);
}

TEST(Frame, FirstStartShowsTheInstructionsThenTheOpenDialog)
{
    kvtest::Responder responder;
    responder.Expect(CZQGeoMapApp::Instructions(), IDOK);
    responder.ExpectFileDialog(true, [](KVFileDialogRequest& r) {
        EXPECT_EQ(r.title, "Open Image File");
        return false;
    });
    MapRun run;
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(run.Doc(), nullptr);
    EXPECT_EQ(CZQGeoMapApp::Instructions().substr(0, 41), "Please start according to follow steps :\n");
    EXPECT_NE(CZQGeoMapApp::Instructions().find("Zolvar Quentis INC.  Thank you. \n"), std::string::npos);
}

TEST(Frame, TheLastFileQuestion)
{
    const std::string raster = makeRaster(TestPath("last.png"), 30, 20);
    {
        writeRecent({raster});
        kvtest::Responder responder;
        responder.Expect("The last opened file is " + raster + "\nDo you want to open the file ?", IDYES);
        MapRun run;
        ASSERT_TRUE(run.Start());
        EXPECT_TRUE(responder.Done());
        ASSERT_NE(run.Doc(), nullptr);
        EXPECT_EQ(run.Doc()->m_strImageFile, raster);
        EXPECT_EQ(run.Box(ID_WIDTH_VALUE), "30");
        EXPECT_EQ(run.Box(ID_HEIGHT_VALUE), "20");
    }
    {
        // No: the open dialog instead.
        kvtest::Responder responder;
        responder.ExpectContaining("The last opened file is ", IDNO);
        responder.ExpectFileDialogCancel(true);
        MapRun run;
        ASSERT_TRUE(run.Start());
        EXPECT_TRUE(responder.Done());
        EXPECT_EQ(run.Doc(), nullptr);
    }
    {
        // Gone meanwhile: said, removed from the list, then the open dialog.
        const std::string gone = TestPath("gone.png");
        writeRecent({gone, raster});
        kvtest::Responder responder;
        responder.ExpectContaining("The last opened file is " + gone, IDYES);
        responder.Expect("The file: " + gone + " doesn't exist.", IDOK);
        responder.ExpectFileDialogCancel(true);
        MapRun run;
        ASSERT_TRUE(run.Start());
        EXPECT_TRUE(responder.Done());
        EXPECT_EQ((*run.app->m_pRecentFileList)[0], raster);
    }
}

TEST(Frame, AnArgumentOpensByItsExtensionAndIsListedEvenWhenItFails)
{
    const std::string raster = makeRaster(TestPath("arg/map.png"), 16, 12);
    {
        kvtest::Responder responder;
        MapRun run({raster});
        ASSERT_TRUE(run.Start());
        ASSERT_NE(run.Doc(), nullptr);
        EXPECT_EQ(run.Doc()->m_nImageWidth, 16);
    }
    const std::string broken = TestPath("arg/broken.png");
    kvtest::WriteBytes(broken, "not a picture");
    kvtest::Responder responder;
    responder.ExpectContaining("Cannot", IDOK);
    responder.Expect("Could't load image file.", IDOK);
    MapRun run({broken});
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ((*run.app->m_pRecentFileList)[0], broken);
    EXPECT_EQ((*run.app->m_pRecentFileList)[1], raster);
}

TEST(Frame, RecentChoicesOpenByTheirExtension)
{
    const std::string folder = TestPath("recent");
    const std::string png = makeRaster(folder + "/sheet.png", 20, 10);
    const std::string tif = makeRaster(folder + "/scan.tif", 8, 6, CXIMAGE_FORMAT_TIF);
    kvtest::WriteBytes(folder + "/sheet.pgw", "2\n0\n0\n-2\n1000\n5000\n");
    kvtest::WriteBytes(folder + "/scan.tfw", "1\n0\n0\n-1\n10\n60\n");
    kvtest::WriteBytes(folder + "/sheet.map", "17; 100.0;200.0;300.0;400.0;0.50000000;" + png);
    kvtest::WriteBytes(folder + "/SCAN.TAB",
                       "!table\nDefinition Table\nFile \"scan.tif\"\nType \"RASTER\"\n"
                       "(10.0 , 60.0) (0,0) Label \"Pt 1\",\n(18.0 , 60.0) (7,0) Label \"Pt 2\",\n"
                       "(18.0 , 54.0) (7 ,5) Label \"Pt 3\",\n(10.0 , 54.0) (0,5) Label \"Pt 4\"\n");
    struct Case {
        std::string file;
        int width;
        float minX, maxY;
        bool georeferenced;
    };
    const std::vector<Case> cases = {
        {folder + "/sheet.map", 20, 100, 400, true},
        {folder + "/SCAN.TAB", 8, 10, 60, true},
        {folder + "/sheet.pgw", 20, 1000, 5000, true},
        {folder + "/scan.tfw", 8, 10, 60, true},
        // A raster of its own has no extent; the flag stays as the last map left it.
        {png, 20, 0, 0, true},
    };
    writeRecent({png});
    kvtest::Responder start;
    start.ExpectContaining("The last opened file is", IDNO);
    start.ExpectFileDialogCancel(true);
    MapRun run;
    ASSERT_TRUE(run.Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        run.app->AddToRecentFileList(c.file);
        run.app->OnRecentFile(ID_RECENT_FIRST);
        ASSERT_NE(run.Doc(), nullptr);
        EXPECT_EQ(run.Doc()->m_nImageWidth, c.width);
        EXPECT_EQ(run.Doc()->m_fMinX, c.minX);
        EXPECT_EQ(run.Doc()->m_fMaxY, c.maxY);
        EXPECT_EQ(bool(run.Doc()->m_bGeoReferenced), c.georeferenced);
        EXPECT_EQ((*run.app->m_pRecentFileList)[0], c.file);
    }
    // A missing one is said and removed.
    const std::string missing = folder + "/missing.png";
    run.app->AddToRecentFileList(missing);
    {
        kvtest::Responder responder;
        responder.Expect("The file: " + missing + " doesn't exist.", IDOK);
        run.app->OnRecentFile(ID_RECENT_FIRST);
        EXPECT_TRUE(responder.Done());
    }
    EXPECT_EQ((*run.app->m_pRecentFileList)[0], png);
    // Entries no file can have: a very long one and one that is not UTF-8.
    for (const std::string& odd : {folder + "/" + std::string(10000, 'a') + ".png", folder + "/\xff\xfe\x80.map"}) {
        run.app->AddToRecentFileList(odd);
        kvtest::Responder responder;
        responder.Expect("The file: " + odd + " doesn't exist.", IDOK);
        run.app->OnRecentFile(ID_RECENT_FIRST);
        EXPECT_TRUE(responder.Done());
        EXPECT_EQ((*run.app->m_pRecentFileList)[0], png);
    }
    // Side files with sizes and extents that are no georeference: refused with the map file's message (after the
    // reader's own when it finds the file damaged), or opened with what they say; the raster open before stays when
    // they are refused.
    const struct {
        const char* name;
        std::string text;
        bool opens;
        std::string damaged;
    } sides[] = {
        {"zero.pgw", "0\n0\n0\n0\n0\n0\n", false, "its pixel size is zero"},
        {"nan.pgw", "nan\n0\n0\n-1\n0\n0\n", false, ""},
        {"huge.pgw", "1e400\n0\n0\n-1\n0\n0\n", false, ""},
        {"far.map", "17; -1e12;-1e12;1e12;1e12;1.0;" + png, true, ""},
        {"nan.map", "17; nan;0;1;1;1.0;" + png, false, ""},
        {"empty.map", "", false, ""},
        {"inverted.map", "17; 1e12;-1e12;-1e12;1e12;1.0;" + png, false,
         "its right edge is not to the right of its left edge"},
    };
    for (const auto& side : sides) {
        SCOPED_TRACE(side.name);
        const std::string path = folder + "/" + side.name;
        std::string text = side.text;
        // A world file names its raster by its own name.
        if (std::string(side.name).find(".pgw") != std::string::npos)
            fs::copy_file(png,
                          folder + "/" + std::string(side.name).substr(0, std::string(side.name).size() - 4) + ".png",
                          fs::copy_options::overwrite_existing);
        kvtest::WriteBytes(path, text);
        CZQGeoMapDoc* before = run.Doc();
        kvtest::Responder responder;
        if (!side.damaged.empty())
            responder.Expect("The georeferencing file " + path + " is damaged: " + side.damaged + ".", IDOK);
        if (!side.opens) responder.Expect("Couldn't find the map file : \n", IDOK);
        EXPECT_EQ(bool(run.Frame()->OpenGeoMapFile(path)), side.opens);
        EXPECT_TRUE(responder.Done());
        ASSERT_NE(run.Doc(), nullptr);
        if (!side.opens) {
            EXPECT_EQ(run.Doc(), before);
        }
        EXPECT_TRUE(run.Doc()->m_bLoaded);
    }
    // The list is kept in the program's settings file.
    EXPECT_NE(kvtest::ReadBytes(settingsFile()).find("File1=" + png + "\n"), std::string::npos)
        << kvtest::ReadBytes(settingsFile());
}

TEST(Frame, ASecondRasterReplacesTheFirstAndClosingEmptiesTheBoxes)
{
    const std::string a = makeRaster(TestPath("two/a.png"), 30, 20), b = makeRaster(TestPath("two/b.png"), 12, 7);
    kvtest::Responder responder;
    responder.Expect(CZQGeoMapApp::Instructions(), IDOK);
    responder.ExpectOpenFile({a});
    MapRun run;
    ASSERT_TRUE(run.Start());
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_NE(doc, nullptr);
    doc->m_points = {{1, 1, 1, 1}};
    ASSERT_TRUE(run.Frame()->OpenRasterFile(b));
    EXPECT_EQ(run.Doc(), doc);
    EXPECT_EQ(doc->m_nImageWidth, 12);
    EXPECT_TRUE(doc->m_points.empty());
    EXPECT_EQ(run.Box(ID_WIDTH_VALUE), "12");
    EXPECT_EQ(run.Box(ID_HEIGHT_VALUE), "7");
    CMDIChildWnd* child = run.Frame()->MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->SendMessage(WM_CLOSE);
    KVPumpMessages();
    EXPECT_EQ(run.Doc(), nullptr);
    EXPECT_EQ(run.Box(ID_WIDTH_VALUE), "");
    EXPECT_EQ(run.Box(ID_HEIGHT_VALUE), "");
    // The next raster makes a new window.
    ASSERT_TRUE(run.Frame()->OpenRasterFile(a));
    EXPECT_NE(run.Doc(), nullptr);
}

TEST(Frame, SaveAsRasterByTheExtension)
{
    const std::string folder = TestPath("save");
    const std::string a = makeRaster(folder + "/map.png", 24, 16);
    kvtest::Responder start;
    start.Expect(CZQGeoMapApp::Instructions(), IDOK);
    start.ExpectOpenFile({a});
    MapRun run;
    ASSERT_TRUE(run.Start());
    struct Case {
        std::string name;  // as typed
        int filter;  // the filter entry chosen (1 = JPEG)
        std::string written;
        DWORD type;
    };
    const std::vector<Case> cases = {
        {folder + "/out.bmp", 2, folder + "/out.bmp", CXIMAGE_FORMAT_BMP},
        {folder + "/plain", 1, folder + "/plain.jpg", CXIMAGE_FORMAT_JPG},
        {folder + "/out.tif", 5, folder + "/out.tif", CXIMAGE_FORMAT_TIF},
        {folder + "/out.gif", 3, folder + "/out.gif", CXIMAGE_FORMAT_GIF},
        {folder + "/out.png", 4, folder + "/out.png", CXIMAGE_FORMAT_PNG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::Responder responder;
        responder.ExpectFileDialog(false, [&](KVFileDialogRequest& r) {
            EXPECT_EQ(r.fileName, run.Doc()->m_strImageTitle);
            r.paths = {c.name};
            r.filterIndex = c.filter;
            return true;
        });
        EXPECT_TRUE(run.Frame()->OnSaveAsRaster());
        CxImage back(c.written, c.type);
        ASSERT_TRUE(back.IsValid()) << back.GetLastError();
        EXPECT_EQ(back.GetWidth(), 24u);
        EXPECT_EQ(run.Doc()->m_strImageFile, c.written);
        // The title names the raster saved, once.
        EXPECT_EQ(run.Frame()->GetWindowText(), "ZQGeoMap - " + c.written);
    }
    // Metafiles are refused with a message and nothing is written.
    for (const char* ext : {"wmf", "emf"}) {
        kvtest::Responder responder;
        responder.ExpectFileDialog(false, [&](KVFileDialogRequest& r) {
            r.paths = {folder + "/pic." + ext};
            r.filterIndex = 8;
            return true;
        });
        responder.ExpectContaining("metafile", IDOK);
        EXPECT_FALSE(run.Frame()->OnSaveAsRaster());
        EXPECT_FALSE(fs::exists(folder + "/pic." + ext));
    }
}

TEST(View, FitsTheWindowAndRefitsOnAResize)
{
    Opened run(400, 300);
    ASSERT_NE(run.view, nullptr);
    EXPECT_EQ(run.view->FitMode(), 14);
    CMDIChildWnd* child = run.Frame()->MDIGetActive();
    ASSERT_NE(child, nullptr);
    for (const CSize size : {CSize(500, 420), CSize(260, 500)}) {
        child->MoveWindow(0, 0, size.cx, size.cy);
        KVPumpMessages();
        CRect client;
        run.view->GetClientRect(&client);
        ASSERT_GT(client.Width(), 0);
        EXPECT_FLOAT_EQ(run.view->Zoom(), std::min(client.Width() / 400.0f, client.Height() / 300.0f)) << size.cx;
    }
    // A window shrunk to nothing leaves no client area to fit: the zoom shown stays, and the fit
    // comes back when the window has room again.
    const float before = run.view->Zoom();
    child->MoveWindow(0, 0, 0, 0);
    KVPumpMessages();
    CRect empty;
    run.view->GetClientRect(&empty);
    ASSERT_TRUE(empty.Width() <= 0 || empty.Height() <= 0);
    EXPECT_FLOAT_EQ(run.view->Zoom(), before);
    run.Frame()->SendMessage(WM_COMMAND, ID_FIT_WIDTH, 0);
    KVPumpMessages();
    EXPECT_FLOAT_EQ(run.view->Zoom(), before);
    EXPECT_EQ(run.view->FitMode(), 15);
    child->MoveWindow(0, 0, 500, 420);
    KVPumpMessages();
    CRect back;
    run.view->GetClientRect(&back);
    EXPECT_FLOAT_EQ(run.view->Zoom(), back.Width() / 400.0f);
    // A zoom of its own is kept through a resize.
    run.view->SetZoom(2.0f);
    child->MoveWindow(0, 0, 480, 400);
    KVPumpMessages();
    EXPECT_FLOAT_EQ(run.view->Zoom(), 2.0f);
}

TEST(View, MarkersOfTheRegisteredPoints)
{
    Opened run(400, 300);
    ASSERT_NE(run.view, nullptr);
    struct Case {
        float zoom;
        std::vector<int> ellipse, across, down;
    };
    // Point (50, 40): radius trunc(5 zoom) and arm trunc(0.6 r), each at least 1.
    const Case cases[] = {{1.0f, {45, 35, 55, 45}, {47, 40, 53, 40}, {50, 37, 50, 43}},
                          {0.1f, {4, 3, 6, 5}, {4, 4, 6, 4}, {5, 3, 5, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        run.Doc()->m_points = {{50, 40, 1, 2}};
        run.view->SetZoom(c.zoom);
        CDC dc;
        ASSERT_TRUE(dc.CreateRecording(600, 400));
        std::vector<KVDrawOp> ops;
        dc.StartRecording(&ops);
        run.view->OnDraw(&dc);
        dc.StopRecording();
        std::vector<std::vector<int>> ellipses, segments;
        for (const KVDrawOp& op : ops) {
            if (op.op == "Ellipse") ellipses.push_back(op.args);
            if (op.op == "LineTo") {
                segments.push_back(op.args);  // from, to
                EXPECT_EQ(op.penColor, RGB(255, 0, 0));
            }
        }
        ASSERT_EQ(ellipses.size(), 1u);
        EXPECT_EQ(ellipses[0], c.ellipse);
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_EQ(segments[0], c.across);
        EXPECT_EQ(segments[1], c.down);
    }
}

TEST(View, TheProvisionalExtentFromThePoints)
{
    Opened run(400, 300);
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_NE(doc, nullptr);
    doc->m_points = {{100, 50, 1100, 5000}, {300, 250, 1500, 4600}};
    run.view->EstimateExtentFromPoints();
    EXPECT_EQ(doc->m_fMinX, 900);
    EXPECT_EQ(doc->m_fMaxX, 1700);
    EXPECT_EQ(doc->m_fMaxY, 5100);
    EXPECT_EQ(doc->m_fMinY, 4500);
    EXPECT_TRUE(doc->m_bGeoReferenced);
    // Two points of one column: no scale in X, the flag cleared.
    doc->m_points = {{7, 0, 100, 100}, {7, 90, 200, 10}};
    run.view->EstimateExtentFromPoints();
    EXPECT_FALSE(doc->m_bGeoReferenced);
    EXPECT_EQ(doc->m_fMinX, 0);
    EXPECT_EQ(doc->m_fMaxX, 0);
}

TEST(View, GrayScaleTwiceRestoresTheColours)
{
    Opened run(30, 20);
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_NE(doc, nullptr);
    const std::vector<std::uint32_t> colours = pixelsOf(*doc->m_pImage);
    run.view->OnGrayScale();
    EXPECT_TRUE(doc->m_bGrayScale);
    for (std::uint32_t p : pixelsOf(*doc->m_pImage)) {
        ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
    }
    run.view->OnGrayScale();
    EXPECT_FALSE(doc->m_bGrayScale);
    EXPECT_EQ(pixelsOf(*doc->m_pImage), colours);
}

TEST(View, ImageModifyKeepsTheAspectRatioOfTheWidthTyped)
{
    Opened run(400, 300);
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_NE(doc, nullptr);
    run.Frame()->SizeEdit(ID_WIDTH_VALUE)->SetWindowText("200");
    run.view->SendMessage(UM_IMAGE_SIZE_EDITED, 0, 1);
    EXPECT_EQ(run.Box(ID_HEIGHT_VALUE), "150");
    run.view->OnImageModify();
    EXPECT_EQ(doc->m_pImage->GetWidth(), 200u);
    EXPECT_EQ(doc->m_pImage->GetHeight(), 150u);
    EXPECT_EQ(run.Box(ID_WIDTH_VALUE), "200");
    // The height box the same way; and a width box of 0 is refused, the sizes shown again.
    run.Frame()->SizeEdit(ID_HEIGHT_VALUE)->SetWindowText("75");
    run.view->SendMessage(UM_IMAGE_SIZE_EDITED, 0, 2);
    EXPECT_EQ(run.Box(ID_WIDTH_VALUE), "100");
    run.Frame()->SizeEdit(ID_WIDTH_VALUE)->SetWindowText("0");
    kvtest::Responder responder;
    responder.Expect(kWrongParametersMessage, IDOK);
    run.view->OnImageModify();
    EXPECT_EQ(doc->m_pImage->GetWidth(), 200u);
    EXPECT_EQ(run.Box(ID_WIDTH_VALUE), "200");
    EXPECT_EQ(run.Box(ID_HEIGHT_VALUE), "150");
}

TEST(View, EnterInASizeBoxWritesTheOtherAndTheKeyGoesOn)
{
    Opened run(400, 300);
    ASSERT_NE(run.view, nullptr);
    CEdit* width = run.Frame()->SizeEdit(ID_WIDTH_VALUE);
    CEdit* height = run.Frame()->SizeEdit(ID_HEIGHT_VALUE);
    CEdit* zoom = run.Frame()->SizeEdit(ID_ZOOM_VALUE);
    ASSERT_TRUE(width && height);
    EXPECT_TRUE(width->IsWindowEnabled());
    width->SetWindowText("200");
    width->SetFocus();
    kvtest::PressKey(width, VK_RETURN);
    KVPumpMessages();
    EXPECT_EQ(run.Box(ID_HEIGHT_VALUE), "150");
    // The box keeps its text: the key was not taken from it.
    EXPECT_EQ(run.Box(ID_WIDTH_VALUE), "200");
    height->SetWindowText("30");
    height->SetFocus();
    kvtest::PressKey(height, VK_RETURN);
    KVPumpMessages();
    EXPECT_EQ(run.Box(ID_WIDTH_VALUE), "40");
    // Enter elsewhere on the toolbar posts nothing.
    width->SetWindowText("80");
    if (zoom) {
        zoom->EnableWindow(TRUE);
        kvtest::PressKey(zoom, VK_RETURN);
        KVPumpMessages();
    }
    EXPECT_EQ(run.Box(ID_HEIGHT_VALUE), "30");
}

TEST(View, TheSizeBoxesFollowTheOneTypedAndTheZoomIsShown)
{
    Opened run(400, 300);
    ASSERT_NE(run.view, nullptr);
    CEdit* width = run.Frame()->SizeEdit(ID_WIDTH_VALUE);
    CEdit* height = run.Frame()->SizeEdit(ID_HEIGHT_VALUE);
    struct Case {
        UINT typedBox;
        const char* typed;
        const char* otherBefore;
        const char* otherAfter;
        const char* refusal = nullptr;
    };
    // The other box gets trunc(its side x typed / typed side); the typed box keeps its text; the raster's own
    // size leaves the other box alone; a text that is no number counts as 0. A side below 0 or beyond the limit,
    // typed or following from the one typed, is refused with a message and the other box stays.
    const Case cases[] = {
        {ID_WIDTH_VALUE, "200", "1", "150"},
        {ID_WIDTH_VALUE, "399", "1", "299"},
        {ID_WIDTH_VALUE, "200abc", "1", "150"},
        {ID_WIDTH_VALUE, "400", "77", "77"},
        {ID_WIDTH_VALUE, "0", "1", "0"},
        {ID_WIDTH_VALUE, "x", "1", "0"},
        {ID_HEIGHT_VALUE, "30", "1", "40"},
        {ID_HEIGHT_VALUE, "300", "77", "77"},
        {ID_HEIGHT_VALUE, "-3", "1", "1", "An image height of -3 pixels is beyond the limit of 0 to 100000"},
        {ID_WIDTH_VALUE, "99999999999999", "1", "1", "An image width of 2147483647 pixels is beyond"},
        {ID_HEIGHT_VALUE, "90000", "1", "1", "An image width of 120000 pixels is beyond"},
        {ID_WIDTH_VALUE, "100000", "1", "75000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        const bool byWidth = c.typedBox == ID_WIDTH_VALUE;
        CEdit* typed = byWidth ? width : height;
        CEdit* other = byWidth ? height : width;
        other->SetWindowText(c.otherBefore);
        typed->SetWindowText(c.typed);
        kvtest::Responder responder;
        if (c.refusal) responder.ExpectContaining(c.refusal, IDOK);
        run.view->SendMessage(UM_IMAGE_SIZE_EDITED, 0, byWidth ? 1 : 2);
        EXPECT_TRUE(responder.Done());
        EXPECT_EQ(other->GetWindowText(), c.otherAfter);
        EXPECT_EQ(typed->GetWindowText(), c.typed);
        // Both boxes stay usable, whatever was typed.
        EXPECT_TRUE(width->IsWindowEnabled());
        EXPECT_TRUE(height->IsWindowEnabled());
    }
    EXPECT_EQ(run.Doc()->m_pImage->GetWidth(), 400u) << "the raster is not changed";
    // The zoom read-out in whole percent.
    CEdit* zoom = run.Frame()->SizeEdit(ID_ZOOM_VALUE);
    EXPECT_EQ(zoom->GetWindowText(), std::to_string(int(std::trunc(run.view->Zoom() * 100))) + "%");
    EXPECT_TRUE(zoom->IsWindowEnabled());
    for (const auto& [factor, text] : {std::pair{2.0f, "200%"}, std::pair{0.125f, "12%"}, std::pair{1.0f, "100%"}}) {
        run.view->SetZoom(factor);
        EXPECT_EQ(zoom->GetWindowText(), text);
    }
}

TEST(View, RegistrationNeedsThreePointsAndARefusalKeepsThem)
{
    Opened run(40, 30);
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_NE(doc, nullptr);
    doc->m_points = {{0, 0, 0, 0}, {10, 0, 10, 0}};
    {
        kvtest::Responder responder;
        responder.Expect("Please enter at least 3 points, it will be available !", IDOK);
        run.view->OnImageRegister();
    }
    EXPECT_EQ(doc->m_points.size(), 2u);
    // Collinear: refused, the raster and the points stay.
    doc->m_points.push_back({20, 0, 20, 0});
    const CxImage* before = doc->m_pImage.get();
    const std::vector<std::uint32_t> pixels = pixelsOf(*doc->m_pImage);
    {
        kvtest::Responder responder;
        responder.Expect(kWrongParametersMessage, IDOK);
        run.view->OnImageRegister();
    }
    EXPECT_EQ(doc->m_pImage.get(), before);
    EXPECT_EQ(pixelsOf(*doc->m_pImage), pixels);
    EXPECT_EQ(doc->m_points.size(), 3u);
    // Good points: a new raster, the points gone, the extent set.
    doc->m_points = {{0, 0, 100, 200}, {40, 0, 140, 200}, {0, 30, 100, 170}};
    run.view->OnImageRegister();
    EXPECT_NE(doc->m_pImage.get(), before);
    EXPECT_TRUE(doc->m_points.empty());
    EXPECT_EQ(doc->m_fMinX, 100);
    EXPECT_EQ(doc->m_fMaxY, 200);
    EXPECT_EQ(doc->m_dCellSize, 1.0);
}

TEST(Burns, LinesInEachDirectionStayInTheirBox)
{
    struct Case {
        int x1, y1, x2, y2;
        bool fallsToTheRight;  // rows grow with columns (in raster rows, counted down)
    };
    // The mask is laid with its left column on min x and its bottom row on max y.
    const Case cases[] = {
        {2, 3, 12, 9, true},  // right and down
        {2, 9, 12, 3, false},  // right and up
        {12, 3, 2, 9, false},  // left and down
        {12, 9, 2, 3, true},  // left and up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        CxImage image = white(16, 12);
        CZQGeoMapView::BurnLine(image, c.x1, c.y1, c.x2, c.y2, 1, 1, RGB(0, 0, 255));
        const auto at = burnt(image, RGB(0, 0, 255));
        ASSERT_FALSE(at.empty());
        for (const auto& [col, row] : at) {
            EXPECT_GE(col, 2);
            EXPECT_LT(col, 12);
            EXPECT_GT(row, 9 - 6);
            EXPECT_LE(row, 9);
        }
        // The segment runs from one corner of the box to the opposite one: compare the mean rows of its halves.
        double left = 0, right = 0;
        int nl = 0, nr = 0;
        for (const auto& [col, row] : at) (col < 7 ? (left += row, ++nl) : (right += row, ++nr));
        ASSERT_GT(nl, 0);
        ASSERT_GT(nr, 0);
        EXPECT_EQ(left / nl < right / nr, c.fallsToTheRight);
        EXPECT_GE(std::fabs(left / nl - right / nr), 1.5);
        // Nothing else changed colour.
        EXPECT_EQ(burnt(image, RGB(255, 255, 255)).size() + at.size(), 16u * 12u);
    }
    // A dashed line leaves gaps that a solid one fills.
    CxImage solid = white(40, 6), dashed = white(40, 6);
    CZQGeoMapView::BurnLine(solid, 0, 2, 39, 3, 1, 1, RGB(0, 0, 255));
    CZQGeoMapView::BurnLine(dashed, 0, 2, 39, 3, 2, 1, RGB(0, 0, 255));
    EXPECT_LT(burnt(dashed, RGB(0, 0, 255)).size(), burnt(solid, RGB(0, 0, 255)).size());
}

TEST(Burns, SymbolsBySizeAndShape)
{
    // Size 0 burns nothing; a filled square burns its whole box.
    for (int size : {0, 1, 2, 17}) {
        SCOPED_TRACE(size);
        CxImage image = white(30, 30);
        CZQGeoMapView::BurnSymbol(image, 5, 5, 5 + size, 5 + size, 5, RGB(255, 0, 0));
        const auto at = burnt(image, RGB(255, 0, 0));
        EXPECT_EQ(at.size(), std::size_t(size * size));
        for (const auto& [c, r] : at) {
            EXPECT_GE(c, 5);
            EXPECT_LT(c, 5 + size);
            EXPECT_GT(r, 5 + size - size - 1);
            EXPECT_LE(r, 5 + size);
        }
    }
    // Shape 0 and unknown shapes burn the upright cross of shape 7; shape 8 the rotated one.
    auto shape = [](int s) {
        CxImage image = white(30, 30);
        CZQGeoMapView::BurnSymbol(image, 5, 5, 22, 22, s, RGB(0, 128, 0));
        return burnt(image, RGB(0, 128, 0));
    };
    const auto cross = shape(7);
    EXPECT_FALSE(cross.empty());
    EXPECT_EQ(shape(0), cross);
    EXPECT_EQ(shape(42), cross);
    EXPECT_NE(shape(8), cross);
    // The outlines leave their middle untouched, the filled ones cover it.
    for (int s : {1, 2, 3}) EXPECT_FALSE(shape(s).count({13, 14})) << s;
    for (int s : {4, 5, 6}) EXPECT_TRUE(shape(s).count({13, 14})) << s;
}

TEST(Burns, RegisteredPointsAreBurntIntoASavedCopyOnly)
{
    Opened run(40, 40);
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_NE(doc, nullptr);
    *doc->m_pImage = white(40, 40);
    doc->m_points = {{20, 20, 0, 0}};
    const std::string out = TestPath("view/marked.bmp");
    ASSERT_TRUE(doc->SaveRaster(out, CXIMAGE_FORMAT_BMP));
    // The raster shown keeps no marker.
    EXPECT_EQ(burnt(*doc->m_pImage, RGB(255, 255, 255)).size(), 1600u);
    CxImage saved(out, CXIMAGE_FORMAT_BMP);
    ASSERT_TRUE(saved.IsValid());
    const auto red = burnt(saved, RGB(255, 0, 0));
    // The cross of the lines (15, 20)-(26, 20) and (19, 15)-(19, 25), drawn inside their masks one pixel in from
    // the mask's left and top, the end pixel left out: row 20 from column 16 to 24, column 20 from row 17 to 24.
    std::set<std::pair<int, int>> cross;
    for (int c = 16; c <= 24; ++c) cross.insert({c, 20});
    for (int r = 17; r <= 24; ++r) cross.insert({20, r});
    EXPECT_EQ(red, cross);
    // The black circle of the box (12, 12) to (28, 28).
    const auto black = burnt(saved, RGB(0, 0, 0));
    ASSERT_FALSE(black.empty());
    for (const auto& [c, r] : black) {
        EXPECT_GE(c, 12);
        EXPECT_LT(c, 28);
        EXPECT_GT(r, 12);
        EXPECT_LE(r, 28);
    }
    EXPECT_FALSE(black.count({20, 20}));
}

TEST(Burns, DrawnObjectsAreBurntIntoASavedCopyAndGoWithANewRaster)
{
    Opened run(40, 40);
    CZQGeoMapDoc* doc = run.Doc();
    ASSERT_NE(doc, nullptr);
    *doc->m_pImage = white(40, 40);
    auto line = std::make_unique<CDrawObject>();
    line->kind = CDrawObject::Line;
    line->x1 = 4, line->y1 = 10, line->x2 = 30, line->y2 = 10;
    line->lineStyle = 1, line->size = 1, line->colour = RGB(0, 0, 255);
    auto point = std::make_unique<CDrawObject>();
    point->kind = CDrawObject::Point;
    point->x1 = 20, point->y1 = 20, point->x2 = 30, point->y2 = 30;
    point->symbol = 5, point->colour = RGB(255, 0, 0);
    run.view->m_objects.push_back(std::move(line));
    run.view->m_objects.push_back(std::move(point));
    const std::string out = TestPath("view/objects.bmp");
    ASSERT_TRUE(doc->SaveRaster(out, CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(burnt(*doc->m_pImage, RGB(255, 255, 255)).size(), 1600u);
    CxImage saved(out, CXIMAGE_FORMAT_BMP);
    ASSERT_TRUE(saved.IsValid());
    const auto blue = burnt(saved, RGB(0, 0, 255));
    ASSERT_FALSE(blue.empty());
    for (const auto& [c, r] : blue) {
        EXPECT_GE(c, 4);
        EXPECT_LE(c, 30);
        EXPECT_NEAR(r, 10, 1);
    }
    const auto red = burnt(saved, RGB(255, 0, 0));
    ASSERT_FALSE(red.empty());
    for (const auto& [c, r] : red) {
        EXPECT_GE(c, 20);
        EXPECT_LE(c, 30);
        EXPECT_GE(r, 20);
        EXPECT_LE(r, 30);
    }
    // On the screen the line is drawn at the zoom and its frame follows it.
    run.view->SetZoom(2.0f);
    CDC dc;
    ASSERT_TRUE(dc.CreateRecording(200, 200));
    std::vector<KVDrawOp> ops;
    dc.StartRecording(&ops);
    run.view->OnDraw(&dc);
    dc.StopRecording();
    std::vector<std::vector<int>> blueSegments;
    for (const KVDrawOp& op : ops)
        if (op.op == "LineTo" && op.penColor == RGB(0, 0, 255)) blueSegments.push_back(op.args);
    EXPECT_EQ(blueSegments, (std::vector<std::vector<int>>{{8, 20, 60, 20}}));
    EXPECT_EQ(run.view->m_objects[1]->tracker.m_rect, CRect(20, 20, 30, 30));
    // A new raster takes the objects away.
    run.view->ResetView();
    EXPECT_TRUE(run.view->m_objects.empty());
}

TEST(Frame, ExtensionRule)
{
    const std::pair<const char*, bool> cases[] = {
        {"a.map", true}, {"a.MAP", true},  {"a.TAB", true},  {"a.tab", true}, {"a.pgw", true}, {"a.TFW", true},
        {"a.jgw", true}, {"a.png", false}, {"a.tif", false}, {"map", true},   {"", false},
    };
    for (const auto& [path, geo] : cases) EXPECT_EQ(CZQGeoMapApp::IsGeoMapFileName(path), geo) << path;
}

}  // namespace
