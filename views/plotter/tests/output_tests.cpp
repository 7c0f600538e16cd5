// The plot on paper and in image files: a page printed to the layer's PDF printer and read back with poppler, the
// print preview, the page's layout in printer units, and the Save As command over every image type it knows, with
// the files read back by file(1), ImageMagick and Python's imaging library.
#include <filesystem>
#include <map>
#include <sstream>

#include "PlotterView.h"
#include "kv/testing/run_program.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/image.h"
#include "kv/ui/view.h"
#include "plotter_test_util.h"

using namespace kvplottest;

namespace {

// A line of 101 points along the channel "Easting" (0 to 100, no decimals) with two curves.
std::string surveyWithTitles(const std::string& name)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 101}};
    kvtest::FixtureChannel x{"Easting", "m", 1};
    x.values = Ramp(101);
    x.displayFormat = 0;
    x.decimals = 0;
    kvtest::FixtureChannel g{"Gravity", "mGal", 1};
    g.values = Ramp(101, 1000, 0.5);
    kvtest::FixtureChannel m{"Magnetic", "nT", 1};
    m.values = Ramp(101, 50000, -3);
    f.channels = {x, g, m};
    return f.Write(kvtest::TestPath(name));
}

std::string output(const std::vector<std::string>& argv)
{
    const kvtest::ProgramResult r = kvtest::RunProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.output;
    return r.output;
}

std::vector<KVDrawOp> recordOn(CDC& dc, CKVPlotterView* view, CPrintInfo* info = nullptr)
{
    std::vector<KVDrawOp> ops;
    dc.StartRecording(&ops);
    view->OnPrepareDC(&dc, info);
    view->OnDraw(&dc);
    dc.StopRecording();
    return ops;
}

// The primitives of the page as the printer receives them.
std::vector<KVDrawOp> recordPage(CKVPlotterView* view, int& width, int& height)
{
    KVPrinterSetup setup;
    setup.pdfPath = kvtest::TestPath("recorded.pdf");
    CDC printer;
    EXPECT_TRUE(printer.CreatePrinterDC(setup));
    width = printer.GetDeviceCaps(HORZRES);
    height = printer.GetDeviceCaps(VERTRES);
    CPrintInfo info;
    info.m_printer = setup;
    return recordOn(printer, view, &info);
}

// A line drawn from (x0, y0) to (x1, y1): LineTo records both ends.
bool hasLine(const std::vector<KVDrawOp>& ops, int x0, int y0, int x1, int y1)
{
    for (const KVDrawOp& o : ops)
        if (o.op == "LineTo" && o.args == std::vector<int>{x0, y0, x1, y1}) return true;
    return false;
}

bool hasText(const std::vector<KVDrawOp>& ops, const std::string& text)
{
    for (const KVDrawOp& o : ops)
        if (o.op == "DrawText" && o.text == text) return true;
    return false;
}

}  // namespace

TEST(PlotOutput, APageIsPrintedWithTheAxesAndTheScreenStaysAsItWas)
{
    PlotterRun run(surveyWithTitles("print.kvt"));
    ASSERT_NE(run.view, nullptr);
    run.view->ApplyXChannel(0);
    const std::vector<KVDrawOp> screen = run.RecordPlot();

    const std::string pdf = kvtest::TestPath("plot.pdf");
    kvtest::Responder r;
    r.ExpectDialog<CPrintDialog>(
        0,
        [&](CPrintDialog& d) -> std::intptr_t {
            d.m_setup.pdfPath = pdf;
            return IDOK;
        },
        "print");
    run.view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    ASSERT_TRUE(r.Done());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = output({"pdftotext", "-layout", pdf, "-"});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << text;
    for (const char* word : {"Easting", "Gravity", "mGal", "0", "20", "40", "80", "100"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
    // The page is not blank.
    output({"pdftoppm", "-r", "20", "-png", "-singlefile", pdf, kvtest::TestPath("page")});
    CxImage page;
    ASSERT_TRUE(page.Load(kvtest::TestPath("page.png"), CXIMAGE_FORMAT_PNG)) << page.GetLastError();
    int ink = 0;
    for (long y = 0; y < static_cast<long>(page.GetHeight()); ++y)
        for (long x = 0; x < static_cast<long>(page.GetWidth()); ++x) ink += page.GetPixelColor(x, y).rgbRed < 128;
    EXPECT_GT(ink, 50);

    // The preview shows one page with ink on it.
    r.ExpectModal("preview", 0, [](void* object) -> std::intptr_t {
        auto* preview = static_cast<KVPrintPreview*>(object);
        EXPECT_EQ(preview->pages.size(), 1u);
        if (preview->pages.empty()) return IDOK;
        const CSize s = preview->pages.front()->GetSize();
        int dark = 0;
        for (int y = 0; y < s.cy; y += 2)
            for (int x = 0; x < s.cx; x += 2) dark += preview->pages.front()->GetPixel(x, y) != RGB(255, 255, 255);
        EXPECT_GT(dark, 50);
        return IDOK;
    });
    run.view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_TRUE(r.Done());

    // After printing and after an export the screen is drawn as before.
    EXPECT_TRUE(run.RecordPlot() == screen);
    ASSERT_TRUE(run.view->ExportImage(kvtest::TestPath("after.png")));
    EXPECT_TRUE(run.RecordPlot() == screen);
}

TEST(PlotOutput, ThePageLayoutInPrinterUnits)
{
    PlotterRun run(surveyWithTitles("layout.kvt"));
    run.view->ApplyXChannel(0);
    int width = 0, height = 0;
    const std::vector<KVDrawOp> page = recordPage(run.view, width, height);
    // The margin axis of the current curve: the strip's bottom line and the axis from the plot's bottom to its top.
    const RECT strip = run.view->m_printStrip;
    EXPECT_EQ(strip.left, 0);
    EXPECT_GT(strip.right, 100);
    EXPECT_TRUE(hasLine(page, 0, strip.top, strip.right, strip.top));
    EXPECT_TRUE(hasLine(page, strip.right, strip.top, strip.right, strip.bottom));
    EXPECT_TRUE(hasText(page, "Gravity\nmGal"));
    // The X axis: base line from the left margin to 150 short of the page's right, ticks six times longer.
    EXPECT_TRUE(hasLine(page, strip.right, strip.top, width - 150, strip.top));
    EXPECT_TRUE(hasLine(page, strip.right, strip.top, strip.right, strip.top + 42));

    // Without a Y curve the margin is 800 printer units and there is no margin axis.
    run.doc->RemoveChannel(1);
    run.doc->RemoveChannel(2);
    ASSERT_EQ(run.doc->GetCurveCount(), 1);
    run.view->m_printStrip = RECT{-1, -1, -1, -1};
    const std::vector<KVDrawOp> bare = recordPage(run.view, width, height);
    EXPECT_EQ(run.view->m_printStrip.left, -1);
    int bottom = -1;
    for (const KVDrawOp& o : bare)
        if (o.op == "LineTo" && o.args[0] == 800 && o.args[2] == width - 150 && o.args[1] == o.args[3])
            bottom = o.args[1];
    EXPECT_GT(bottom, 0) << "no base line from 800";
    // No upright axis at the margin and no line into the margin.
    for (const KVDrawOp& o : bare)
        if (o.op == "LineTo")
            EXPECT_FALSE(o.args[0] < 800 || (o.args[0] == 800 && o.args[2] == 800 && o.args[3] < bottom))
                << o.Describe();
    EXPECT_FALSE(hasText(bare, "Gravity\nmGal"));
}

TEST(PlotOutput, EveryImageTypeIsWrittenAndReadBack)
{
    PlotterRun run(surveyWithTitles("export.kvt"));
    run.view->ApplyXChannel(0);
    RECT client;
    run.view->GetClientRect(&client);
    const std::string size = std::to_string(client.right) + "x" + std::to_string(client.bottom);
    const struct {
        const char* name;
        const char* file;  // what file(1) says
        const char* magick;  // ImageMagick's name of the format as it reads it; null: a metafile
    } cases[] = {
        {"plot.bmp", "PC bitmap", "BMP3"},
        {"plot.gif", "GIF image data", "GIF"},
        {"plot.jpg", "JPEG image data", "JPEG"},
        {"plot.jpeg", "JPEG image data", "JPEG"},
        {"plot.JPEG", "JPEG image data", "JPEG"},
        {"plot.png", "PNG image data", "PNG"},
        {"plot.tif", "TIFF image data", "TIFF"},
        {"plot.tiff", "TIFF image data", "TIFF"},
        {"plot.tga", "Targa image data", "TGA"},
        {"plot.pcx", "PCX", "PCX"},
        {"plot.wbmp", nullptr, "WBMP"},
        {"plot.wmf", "Windows metafile", nullptr},
        {"plot.emf", "Windows Enhanced Metafile", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = kvtest::TestPath(c.name);
        ASSERT_TRUE(run.view->ExportImage(path));
        ASSERT_TRUE(std::filesystem::exists(path));
        if (c.file) EXPECT_NE(output({"file", "-b", path}).find(c.file), std::string::npos);
        if (c.magick) {
            const std::string what = output({"identify", "-format", "%m %wx%h", path});
            EXPECT_EQ(what, std::string(c.magick) + " " + size);
        }
    }

    // An icon is at most 256 pixels a side: the layer says so and writes nothing.
    kvtest::Responder says;
    says.ExpectContaining("256", IDOK);
    EXPECT_FALSE(run.view->ExportImage(kvtest::TestPath("big.ico")));
    EXPECT_TRUE(says.Done());
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("big.ico")));
}

TEST(PlotOutput, ASmallPlotIsWrittenAsAnIcon)
{
    PlotterRun small(surveyWithTitles("small.kvt"), true, 300, 240);
    RECT r;
    small.view->GetClientRect(&r);
    ASSERT_LE(r.right, 256);
    const std::string ico = kvtest::TestPath("plot.ico");
    ASSERT_TRUE(small.view->ExportImage(ico));
    EXPECT_NE(output({"file", "-b", ico}).find("MS Windows icon resource"), std::string::npos);
    EXPECT_EQ(output({"identify", "-format", "%wx%h", ico}), std::to_string(r.right) + "x" + std::to_string(r.bottom));
}

TEST(PlotOutput, AnExportedPngHasTheCurvesWhereTheExportDrawingPutThem)
{
    PlotterRun run(surveyWithTitles("pixels.kvt"));
    run.view->ApplyXChannel(0);
    run.Plot(2);
    CPlotterAppData* data = run.doc->m_plotData;
    for (int c = 1; c <= 2; ++c) {
        data->SetCurveSymbolStyle(c, SS_FILLED_SQUARE);
        data->SetCurveSymbolSize(c, 3);
    }
    RECT client;
    run.view->GetClientRect(&client);
    CDC dc;
    dc.CreateRecording(client.right, client.bottom);
    std::vector<KVDrawOp> ops;
    dc.StartRecording(&ops);
    run.view->OnPrepareDC(&dc);
    run.view->DrawExport(&dc);
    dc.StopRecording();
    // The export's plot starts 150 pixels right of the client's left.
    EXPECT_EQ(run.view->m_printStrip.right, 150);
    // The symbols of the first locations after the first: the curves start far apart (one rises from the
    // bottom, the other falls from the top) and clear of the axes.
    std::ostringstream points;
    std::vector<COLORREF> wanted;
    std::map<COLORREF, int> seen;
    for (const KVDrawOp& o : ops)
        if (o.op == "Rectangle" && o.args[2] - o.args[0] == 6 && ++seen[o.brushColor] >= 2 &&
            seen[o.brushColor] <= 12) {
            points << " " << (o.args[0] + o.args[2]) / 2 << " " << (o.args[1] + o.args[3]) / 2;
            wanted.push_back(o.brushColor);
        }
    EXPECT_EQ(std::count(wanted.begin(), wanted.end(), data->GetCurveColor(1)), 11);
    EXPECT_EQ(std::count(wanted.begin(), wanted.end(), data->GetCurveColor(2)), 11);

    const std::string png = kvtest::TestPath("pixels.png");
    ASSERT_TRUE(run.view->ExportImage(png));
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\n"
        "v = [int(a) for a in sys.argv[2:]]\n"
        "print(*['%02x%02x%02x' % im.getpixel((v[i], v[i + 1])) for i in range(0, len(v), 2)])\n";
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     "-c",
                                     script,
                                     png,
                                     std::to_string(client.right - 3),
                                     "3",
                                     std::to_string(client.right - 3),
                                     std::to_string(client.bottom / 2)};
    std::istringstream in(points.str());
    for (std::string v; in >> v;) argv.push_back(v);
    std::istringstream got(output(argv));
    std::string colour;
    got >> colour;
    EXPECT_EQ(colour, "ffffff");
    got >> colour;
    EXPECT_EQ(colour, "ffffff");
    for (COLORREF c : wanted) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
        got >> colour;
        EXPECT_EQ(colour, hex);
    }
}

TEST(PlotOutput, SaveAsProposesTheSurveyNameAndTakesTheFiltersExtension)
{
    const struct {
        const char* file;
        const char* proposed;
    } names[] = {{"/data/line.kvt", "/data/line"},
                 {"/data/line", "/data/line"},
                 {"/data/v1.2/line", "/data/v1.2/line"},
                 {"/data/v1.2/line.svy", "/data/v1.2/line"},
                 {"line.a.kvt", "line.a"}};
    for (const auto& n : names) EXPECT_EQ(ProposedImageName(n.file), n.proposed) << n.file;
    const struct {
        const char* path;
        const char* extension;
        const char* saved;
    } paths[] = {{"/p/plot", "bmp", "/p/plot.bmp"},
                 {"/p/plot", "jpg", "/p/plot.jpg"},
                 {"/p/plot", "*", "/p/plot.jpg"},
                 {"/p/plot", "", "/p/plot.jpg"},
                 {"/p/v1.2/plot", "bmp", "/p/v1.2/plot.bmp"},
                 {"/p/plot.png", "bmp", "/p/plot.png"}};
    for (const auto& p : paths) EXPECT_EQ(ImageSavePath(p.path, p.extension), p.saved) << p.path << " " << p.extension;

    PlotterRun run(surveyWithTitles("named.kvt"));
    const std::string folder = kvtest::TestDir() + "/";
    struct Case {
        const char* typed;
        int filter;
        const char* written;  // null: nothing
        const char* message;  // the message box, when one comes
    };
    const Case cases[] = {
        {"plot", 1, "plot.bmp", nullptr},
        {"chart", 2, "chart.jpg", nullptr},
        {"other", 3, "other.jpg", nullptr},
        {"wide.png", 3, "wide.png", nullptr},
        {"plot.xyz", 3, nullptr, "Images cannot be saved in the format of this file name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        kvtest::Responder r;
        r.ExpectFileDialog(false, [&](KVFileDialogRequest& q) {
            EXPECT_EQ(q.fileName, ProposedImageName(run.session->GetFileName()));
            EXPECT_EQ(q.filter, "BMP Files (*.bmp)|*.bmp|JPG Files (*.jpg)|*.jpg|All Files (*.*)|*.*||");
            q.paths = {folder + c.typed};
            q.filterIndex = c.filter;
            return true;
        });
        if (c.message) r.ExpectContaining(c.message, IDOK);
        run.view->SendMessage(WM_COMMAND, ID_PLOT_SAVE_AS, 0);
        EXPECT_TRUE(r.Done());
        if (c.written) {
            EXPECT_TRUE(std::filesystem::exists(folder + c.written));
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder + c.typed));
        }
    }
    // A file under the completed name is not replaced unasked: No keeps it, Yes replaces it.
    kvtest::WriteBytes(folder + "plot.bmp", "kept");
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        kvtest::Responder r;
        r.ExpectFileDialog(false, [&](KVFileDialogRequest& q) {
            q.paths = {folder + "plot"};
            q.filterIndex = 1;
            return true;
        });
        r.Expect("plot.bmp already exists.\nDo you want to replace it?", answer);
        run.view->SendMessage(WM_COMMAND, ID_PLOT_SAVE_AS, 0);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(kvtest::ReadBytes(folder + "plot.bmp").substr(0, 2), answer == IDNO ? "ke" : "BM");
    }
    // A folder that is not there (gone after the dialog): the writer's own text, and no file.
    {
        kvtest::Responder r;
        r.ExpectContaining("Cannot write", IDOK);
        EXPECT_FALSE(run.view->ExportImage(folder + "gone/plot.png"));
        EXPECT_TRUE(r.Done());
        EXPECT_FALSE(std::filesystem::exists(folder + "gone"));
    }
    // Nothing is left behind by the refused ones, and a cancelled dialog writes nothing.
    for (const auto& e : std::filesystem::directory_iterator(kvtest::TestDir()))
        EXPECT_EQ(e.path().filename().string().find("xyz"), std::string::npos) << e.path();
    kvtest::Responder cancel;
    cancel.ExpectFileDialogCancel(false);
    run.view->SendMessage(WM_COMMAND, ID_PLOT_SAVE_AS, 0);
    EXPECT_TRUE(cancel.Done());
}
