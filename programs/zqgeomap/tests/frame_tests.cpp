// The program shell offscreen: start-up with and without a last file, the recent files by their extension, a
// second raster, closing the map window, and Save As Raster by the extension chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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
#include "kv/ui/image.h"

namespace fs = std::filesystem;
using kvtest::TestPath;

namespace {

std::string makeRaster(const std::string& path, int w, int h, DWORD type = CXIMAGE_FORMAT_PNG)
{
    fs::create_directories(fs::path(path).parent_path());
    CxImage image;
    EXPECT_TRUE(image.Create(DWORD(w), DWORD(h), 24));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) image.SetPixelColor(c, r, RGB(c * 3 % 256, r * 5 % 256, 90));
    EXPECT_TRUE(image.Save(path, type)) << image.GetLastError();
    return path;
}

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

class MapRun {
public:
    explicit MapRun(std::vector<std::string> args = {})
    {
        app = std::make_unique<CZQGeoMapApp>();
        app->SetCommandLine(std::move(args));
    }
    ~MapRun() { Close(); }
    bool Start() { return app->InitInstance() != 0; }
    CMainFrame* Frame() const { return app->MainFrame(); }
    CZQGeoMapDoc* Doc() const { return Frame() ? Frame()->m_pCurrentDoc : nullptr; }
    std::string Box(UINT id) const { return Frame()->SizeEdit(id)->GetWindowText(); }
    void Close()
    {
        if (!app) return;
        if (CWnd* main = app->m_pMainWnd; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
        KVPumpMessages();
        app.reset();
    }
    std::unique_ptr<CZQGeoMapApp> app;
};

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
        EXPECT_EQ(run.Frame()->GetWindowText(), "ZQGeoMap : [" + c.written + "]");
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

TEST(Frame, ExtensionRule)
{
    const std::pair<const char*, bool> cases[] = {
        {"a.map", true}, {"a.MAP", true},  {"a.TAB", true},  {"a.tab", true}, {"a.pgw", true}, {"a.TFW", true},
        {"a.jgw", true}, {"a.png", false}, {"a.tif", false}, {"map", true},   {"", false},
    };
    for (const auto& [path, geo] : cases) EXPECT_EQ(CZQGeoMapApp::IsGeoMapFileName(path), geo) << path;
}

}  // namespace
