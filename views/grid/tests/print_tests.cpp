// The map on paper, in the print preview, in the image export's context and saved with its georeference: pages
// printed to PDF and read back by poppler, a recording printer for the layout of a page, and the world file of
// Save View As read by GDAL.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include <QImage>

#include "grid_test_util.h"
#include "kv/imaging/zqimage.h"
#include "kv/testing/run_program.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/view.h"

using namespace kvgridtest;

namespace {

// A map of 0..1000 x 0..600 metres, its frame exactly that extent, with four lines inside it; painted at the
// window's size.
std::unique_ptr<MapRun> metreMap(const std::string& name)
{
    std::vector<std::vector<Location>> lines;
    for (int l = 0; l < 4; ++l) {
        std::vector<Location> line;
        for (int k = 1; k <= 9; ++k) line.push_back({100.0 * k, 100.0 + 120.0 * l, 10.0 * l + k});
        lines.push_back(line);
    }
    auto run = std::make_unique<MapRun>(surveyFile(name + ".kvt", lines), 800, 600);
    if (!run->view) return run;
    run->doc->SetXRange(0, 1000);
    run->doc->SetYRange(0, 600);
    run->doc->ComputeAxisFrame();
    run->doc->m_dAxisX0 = 0;
    run->doc->m_dAxisX1 = 1000;
    run->view->GetClientRect(&run->client);
    run->view->SetLayerDirty(CKVGridView::LayerAll);
    run->Paint();
    return run;
}

bool same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The longest run of dark pixels in any row of the image: the width of the map's frame on the page.
int widestDarkRun(const QImage& image)
{
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 200 ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

// Save View As into folder/view.png with one side file: the raster type (7002) with georeference (7006), the file,
// the formats (7003) with only the check box sideFile (7003 world file, 7004 TAB) on, then its report.
void saveWithSideFile(MapRun& run, const std::string& folder, int sideFile, const char* report)
{
    std::filesystem::create_directories(folder);
    run.responder.ExpectModal("dialog", 7002, [](void* o) -> std::intptr_t {
        kvtest::ClickItem(static_cast<CDialog*>(o), 7006);
        return IDOK;
    });
    run.responder.ExpectSaveFile(folder + "/view.png");
    run.responder.ExpectModal("dialog", 7003, [sideFile](void* o) -> std::intptr_t {
        auto* d = static_cast<CDialog*>(o);
        for (int box : {7002, 7003, 7004}) d->CheckDlgButton(box, box == sideFile ? 1 : 0);
        return IDOK;
    });
    run.responder.ExpectContaining(report, IDOK);
    run.view->SendMessage(WM_COMMAND, ID_GRID_SAVE_VIEW, 0);
    EXPECT_TRUE(run.responder.Done());
}

}  // namespace

TEST(Printing, APageAtOneToTenThousandMeasuresTrueAndPopplerReadsItsTexts)
{
    auto run = metreMap("print");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    v.m_legend.scaleFactor = 1.0f;
    v.m_legend.drawScale = TRUE;
    v.m_show.currentLocation = FALSE;
    // The scale bar below the map: its place on the page follows its place in the window.
    RECT window;
    v.GetClientRect(&window);
    v.m_pScaleBar->m_x = window.right / 3;
    v.m_pScaleBar->m_y = window.bottom * 9 / 10;
    // Titles around the map, and labelled contours of a grid over the extent (values x / 10 + 0.7: the contours
    // are upright lines, so none adds to the frame's width on the page).
    v.m_margins.drawTitles = TRUE;
    v.m_margins.text[0] = "Northing";
    v.m_margins.text[1] = "Eastern";
    v.m_margins.text[2] = "Easting";
    v.m_margins.text[3] = "Block Seven";
    Install(*run->doc, MakeGrid(11, 7, 0, 0, 100, 100, 0, [](int i, int) { return i * 10.0 + 0.7; }));
    CContourMap& contours = *v.m_pContour;
    contours.m_levels = {25.3, 50.3, 75.3};
    contours.m_nDecimals = 1;
    contours.m_bLabels = TRUE;
    contours.m_nLabelDensity = 100;
    v.m_show.contours = contours.m_bLines = TRUE;
    const RECT device = v.m_rcDevice, client = v.m_rcClient;
    CPrintInfo info;
    info.m_printer.pdfPath = kvtest::TestPath("print/map.pdf");
    std::filesystem::create_directories(std::filesystem::path(info.m_printer.pdfPath).parent_path());
    ASSERT_TRUE(v.PrintTo(info));
    // The window keeps its layout.
    EXPECT_TRUE(same(v.m_rcDevice, device));
    EXPECT_TRUE(same(v.m_rcClient, client));
    EXPECT_EQ(v.m_pScaleBar->m_x, window.right / 3);
    const auto text = kvtest::RunProgram({"pdftotext", "-layout", info.m_printer.pdfPath, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("Scale 1:10000"), std::string::npos) << text.output;
    for (const char* title : {"Block Seven", "Easting"})
        EXPECT_NE(text.output.find(title), std::string::npos) << title << "\n" << text.output;
    EXPECT_NE(text.output.find("50.3"), std::string::npos) << "a contour label\n" << text.output;
    // The upright titles, read without the page's layout.
    const auto raw = kvtest::RunProgram({"pdftotext", "-raw", info.m_printer.pdfPath, "-"});
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    for (const char* title : {"Northing", "Eastern"})
        EXPECT_NE(raw.output.find(title), std::string::npos) << title << "\n" << raw.output;
    // The last X label before the frame's end (the scale bar's labels are 100, 0, 200 and 400m).
    const CKVGridDoc& doc = *run->doc;
    ASSERT_GE(doc.m_nXTicks, 4);
    std::ostringstream label;
    label << static_cast<long>(doc.m_dAxisX0 + (doc.m_nXTicks - 2) * doc.m_dXTickStep);
    EXPECT_NE(text.output.find(label.str()), std::string::npos) << label.str() << "\n" << text.output;
    // 1000 m at 1:10000 is 100 mm: 1181 pixels at 300 dpi.
    const std::string stem = kvtest::TestPath("print/map");
    const auto raster = kvtest::RunProgram(
        {"pdftoppm", "-r", "300", "-png", "-singlefile", info.m_printer.pdfPath, stem});
    ASSERT_EQ(raster.exitCode, 0) << raster.output;
    const QImage page(QString::fromStdString(stem + ".png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(widestDarkRun(page), 1181, 2);
    std::filesystem::copy_file(stem + ".png", kvtest::ArtefactPath("grid-map-printed.png"),
                               std::filesystem::copy_options::overwrite_existing);
    run->session->changed = FALSE;
}

TEST(Printing, TheLegendsShareOfThePageEndsTheMapAreaAndTheMapKeepsTheWindowsProportions)
{
    auto run = metreMap("legendshare");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    struct Case {
        BOOL legend, vertical;
    } cases[] = {{TRUE, TRUE}, {TRUE, FALSE}, {FALSE, TRUE}};
    const double window = double(v.m_rcDevice.right - v.m_rcDevice.left) /
                          double(v.m_rcDevice.top - v.m_rcDevice.bottom);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.legend) + std::to_string(c.vertical));
        v.m_legend.show = c.legend;
        v.m_legend.vertical = c.vertical;
        RecordingContext rec(true);
        v.OnDraw(&rec.dc);
        const auto rectangles = opsOf(rec.list, "Rectangle");
        ASSERT_FALSE(rectangles.empty());
        // The frame comes first, black on white.
        const KVDrawOp& frame = *rectangles.front();
        EXPECT_EQ(frame.penColor, RGB(0, 0, 0));
        EXPECT_EQ(frame.brushColor, RGB(255, 255, 255));
        double sx = 1, sy = 1;
        kvgrid::PixelsPerMillimetre(rec.dc.GetDeviceCaps(HORZSIZE), rec.dc.GetDeviceCaps(VERTSIZE), 4960, 7016, &sx,
                                    &sy);
        const int w = c.legend && c.vertical ? static_cast<int>(4960 * double(0.85f)) : 4960;
        const int h = c.legend && !c.vertical ? static_cast<int>(7016 * double(0.8f)) : 7016;
        // Within the share and its margins the map keeps the window's proportions, from its lower-left corner.
        EXPECT_EQ(frame.args[0], static_cast<int>(5 * sx));
        EXPECT_LE(frame.args[2], w - static_cast<int>(5 * sx));
        EXPECT_GE(frame.args[1], static_cast<int>(5 * sy));
        EXPECT_EQ(frame.args[3], h - static_cast<int>(5 * sy));
        EXPECT_TRUE(frame.args[2] == w - static_cast<int>(5 * sx) || frame.args[1] == static_cast<int>(5 * sy))
            << "one side fills the share";
        const double paper = double(frame.args[2] - frame.args[0]) / (frame.args[3] - frame.args[1]);
        EXPECT_NEAR(paper / window, 1.0, 0.02);
    }
    run->session->changed = FALSE;
}

namespace {

// The boxes of the texts drawn with one of the given texts, measured in their own font on the context they were
// drawn on, for horizontal texts aligned at their top.
std::vector<RECT> textBoxes(CDC& dc, const std::vector<KVDrawOp>& ops, const std::set<std::string>& texts)
{
    std::vector<RECT> out;
    for (const KVDrawOp& o : ops) {
        if (o.op != "TextOut" || !texts.count(o.text)) continue;
        const CSize e = recordedTextExtent(dc, o);
        const UINT h = o.textAlign & (TA_CENTER | TA_RIGHT);
        const int left = h == TA_CENTER ? o.args[0] - e.cx / 2 : h == TA_RIGHT ? o.args[0] - e.cx : o.args[0];
        out.push_back({left, o.args[1], left + e.cx, o.args[1] + e.cy});
    }
    return out;
}

bool overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The narrowest gap between neighbouring boxes of the lowest row, as a share of the distance between their
// centres.
double narrowestGapShare(std::vector<RECT> boxes)
{
    const int bottomRow = std::max_element(boxes.begin(), boxes.end(), [](const RECT& a, const RECT& b) {
                              return a.top < b.top;
                          })->top;
    std::erase_if(boxes, [&](const RECT& r) { return r.top != bottomRow; });
    std::sort(boxes.begin(), boxes.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
    double share = 1e9;
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        const double spacing = (boxes[i].left + boxes[i].right - boxes[i - 1].left - boxes[i - 1].right) / 2.0;
        share = std::min(share, (boxes[i].left - boxes[i - 1].right) / spacing);
    }
    return share;
}

}  // namespace

// The X labels and the longitude labels of a 2 km wide UTM survey with its graticule, in the window and on the
// page: on paper they keep apart as they do in the window (the margins that make room for the latitude labels
// are millimetres of the screen, not its pixels, which squeezed the printed map), and no longitude label lies on
// an X label.
TEST(Printing, TheXAndLongitudeLabelsOnPaperKeepApartAsInTheWindow)
{
    MapRun run(surveyFile("labels.kvt", gravityLayout()), 900, 500);
    ASSERT_NE(run.view, nullptr);
    CKVGridDoc& doc = *run.doc;
    CKVGridView& v = *run.view;
    v.GetParentFrame()->SetWindowPos(nullptr, 0, 0, 900, 500, SWP_NOZORDER);
    run.Pump();
    // Zone 32 north: the graticule every half minute, labels and margins as the Axes page leaves them.
    doc.m_nZone = 32;
    doc.m_nEllipsoid = 22;
    doc.m_nEastWest = 1;
    doc.m_nHemisphere = 0;
    doc.m_dLatStep = doc.m_dLonStep = 1.0 / 120;
    doc.m_bShowLatLines = doc.m_bShowLonLines = TRUE;
    doc.BuildLatLonLines();
    ASSERT_GE(doc.m_lonLines.size(), 3u);
    v.UpdateLabelMargins();
    v.GetClientRect(&run.client);
    v.SetLayerDirty(CKVGridView::LayerAll);
    run.Paint();
    std::set<std::string> xTexts, lonTexts;
    for (int i = 1; i + 1 < doc.m_nXTicks; ++i)
        xTexts.insert(FormatLabelValue(doc.m_dAxisX0 + i * doc.m_dXTickStep, v.m_axes.xExponent, v.m_axes.xDigits));
    for (const KVLatLonLine& lon : doc.m_lonLines) lonTexts.insert(lon.label);
    ASSERT_GE(xTexts.size(), 5u);
    CDC window;
    window.CreateRecording(run.client.right, run.client.bottom, 96);
    std::vector<KVDrawOp> shown;
    window.StartRecording(&shown);
    v.DrawAxes(&window);
    v.DrawCoordinateGrid(&window);
    RecordingContext page(true);
    v.OnDraw(&page.dc);
    struct Side {
        const char* name;
        CDC& dc;
        const std::vector<KVDrawOp>& ops;
    };
    double shares[2] = {0, 0};
    int s = 0;
    for (const Side& side : {Side{"window", window, shown}, Side{"page", page.dc, page.list}}) {
        SCOPED_TRACE(side.name);
        const std::vector<RECT> x = textBoxes(side.dc, side.ops, xTexts), lon = textBoxes(side.dc, side.ops, lonTexts);
        ASSERT_EQ(x.size(), 2 * xTexts.size()) << "top and bottom";
        ASSERT_GE(lon.size(), 4u);
        for (const RECT& a : x)
            for (const RECT& b : lon) EXPECT_FALSE(overlap(a, b)) << a.left << " " << b.left;
        shares[s++] = narrowestGapShare(x);
    }
    EXPECT_GT(shares[0], 0.2) << "the window's labels keep apart";
    // The printer's fonts are a little larger for the map's size than the screen's (a printed point is 1/80 inch
    // per font pixel): the gaps narrow somewhat, and no more.
    EXPECT_GE(shares[1], 0.7 * shares[0]) << "window " << shares[0] << ", page " << shares[1];
    run.session->changed = FALSE;
}

TEST(Printing, LayersWithoutAGridSayItAfterThePageAndSwitchOff)
{
    auto run = metreMap("nogrid");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    v.m_mesh.lines = TRUE;
    const double scaleX = v.m_dScaleX;
    // The page without the two switches.
    RecordingContext plain(true);
    v.OnDraw(&plain.dc);
    // The page's scale does not stay with the view: what is drawn next is drawn for the window.
    EXPECT_EQ(v.m_dScaleX, scaleX);
    run->Paint();
    EXPECT_EQ(v.m_dScaleX, scaleX);
    v.m_show.grid = v.m_show.contours = TRUE;
    RecordingContext rec(true);
    // The window paints while a message is up, as it does under a real message box: the page must be whole
    // by then, drawn at the printer's scale throughout.
    std::vector<std::size_t> drawnAtMessage;
    auto shown = [&] {
        drawnAtMessage.push_back(rec.list.size());
        run->Paint();
    };
    run->responder.Expect("Interpolate data first or Load Grid", IDOK, shown);
    run->responder.Expect("Interpolate data first or Load Grid", IDOK, shown);
    v.OnDraw(&rec.dc);
    EXPECT_TRUE(run->responder.Done());
    EXPECT_FALSE(v.m_show.grid);
    EXPECT_FALSE(v.m_show.contours);
    EXPECT_EQ(drawnAtMessage, (std::vector<std::size_t>{rec.list.size(), rec.list.size()}));
    EXPECT_TRUE(rec.list == plain.list);
    // The survey lines are on the page all the same.
    EXPECT_GT(opsOf(rec.list, "LineTo").size() + opsOf(rec.list, "Polyline").size(), 10u);
    // A document that is not ready prints an empty page.
    run->doc->m_bReady = FALSE;
    RecordingContext empty(true);
    v.OnDraw(&empty.dc);
    EXPECT_TRUE(empty.list.empty());
    run->doc->m_bReady = TRUE;
    run->session->changed = FALSE;
}

TEST(Printing, ThePreviewShowsOneInkedPageAndTheWindowKeepsItsElements)
{
    auto run = metreMap("preview");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    v.m_legend.drawNorthArrow = TRUE;
    v.m_pNorthArrow->m_x = 321;
    // One page, with the survey's symbols in their class colours on it.
    run->responder.ExpectModal("preview", 0, [&](void* object) -> std::intptr_t {
        auto* preview = static_cast<KVPrintPreview*>(object);
        EXPECT_EQ(preview->pages.size(), 1u);
        if (preview->pages.empty()) return IDOK;
        const CBitmap& page = *preview->pages.front();
        std::set<COLORREF> classes;
        for (int y = 0; y < page.GetSize().cy; ++y)
            for (int x = 0; x < page.GetSize().cx; ++x) {
                const COLORREF c = page.GetPixel(x, y);
                if (std::find(v.m_palette.colours.begin(), v.m_palette.colours.end(), c) != v.m_palette.colours.end())
                    classes.insert(c);
            }
        EXPECT_GE(classes.size(), 10u);
        return IDOK;
    });
    v.SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_TRUE(run->responder.Done());
    EXPECT_EQ(v.m_pNorthArrow->m_x, 321);
    EXPECT_TRUE(v.m_bDrawingToDC);
    run->session->changed = FALSE;
}

// What a print preview changes to draw its page at the printer's resolution (the scales that size symbols, the
// mark and the margins) is put back: the view exported after a preview is the view exported without one, pixel for
// pixel.
TEST(Printing, SaveViewAsAfterAPreviewIsSaveViewAsWithoutOne)
{
    auto run = metreMap("afterpreview");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    v.m_show.currentLocation = TRUE;
    v.OnShowLegend();
    run->Paint();
    const auto exported = [&] {
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&memory, 800, 600);
        CBitmap* old = memory.SelectObject(&bitmap);
        v.SendMessage(UM_DRAW_TO_DC, reinterpret_cast<WPARAM>(&memory), 0);
        memory.SelectObject(old);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < bitmap.GetSize().cy; ++y)
            for (int x = 0; x < bitmap.GetSize().cx; ++x) pixels.push_back(bitmap.GetPixel(x, y));
        return pixels;
    };
    const std::vector<COLORREF> before = exported();
    const double scaleX = v.m_dScaleX, scaleY = v.m_dScaleY;
    run->responder.ExpectModal("preview", 0, [](void*) -> std::intptr_t { return IDOK; });
    v.SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_TRUE(run->responder.Done());
    EXPECT_EQ(v.m_dScaleX, scaleX);
    EXPECT_EQ(v.m_dScaleY, scaleY);
    const std::vector<COLORREF> after = exported();
    ASSERT_EQ(after.size(), before.size());
    long differ = 0;
    for (std::size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
    EXPECT_EQ(differ, 0);
    EXPECT_GT(std::count(before.begin(), before.end(), RGB(255, 255, 255)), 1000) << "a picture was drawn";
    run->session->changed = FALSE;
}

TEST(Export, TheExportsContextGetsOnePictureWithTheLegendAtItsPlace)
{
    auto run = metreMap("export");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    v.OnShowLegend();
    run->Paint();
    CLegendElement& legend = *v.m_pLegend;
    const RECT rect = legend.m_rect;
    const CRect tracker = legend.m_tracker.m_rect;
    CDC target;
    target.CreateRecording(1024, 768, 96);
    std::vector<KVDrawOp> list;
    target.StartRecording(&list);
    v.SendMessage(UM_DRAW_TO_DC, reinterpret_cast<WPARAM>(&target), 0);
    EXPECT_FALSE(legend.m_bDirect);
    // One copy of the whole picture.
    const auto copies = opsOf(list, "BitBlt");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.front()->args.back(), int(SRCCOPY));
    // Into a picture of the window: the legend's dark box at its window place; its window extent and tracker
    // unchanged.
    RECT window;
    v.GetClientRect(&window);
    MapRun::Canvas picture(window.right, window.bottom);
    v.SendMessage(UM_DRAW_TO_DC, reinterpret_cast<WPARAM>(&picture.dc), 0);
    EXPECT_FALSE(legend.m_bDirect);
    const int bh = legend.m_rcBox.bottom;
    ASSERT_GT(bh, 0);
    EXPECT_EQ(picture.dc.GetPixel(legend.m_x + 2 * legend.m_nGap + legend.m_nValueWidth + 1, legend.m_y + bh + bh / 2),
              COLORREF(50));
    EXPECT_TRUE(same(legend.m_rect, rect));
    EXPECT_EQ(legend.m_tracker.m_rect, tracker);
    run->session->changed = FALSE;
}

TEST(SaveViewAs, TheGeoreferenceIsTheWindowsAndGdalReadsTheWorldFile)
{
    auto run = metreMap("saveview");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    // A map from 50 to 750 over 0..1000: the window's left edge lies left of the map.
    const RECT device = v.m_rcDevice;
    v.m_rcDevice.left = 50;
    v.m_rcDevice.right = 750;
    const MapInfo info = v.ViewGeoreference();
    EXPECT_EQ(info.kind, 17);
    EXPECT_DOUBLE_EQ(info.x0, -71.42857142857143);
    RECT window;
    v.GetWindowRect(&window);
    EXPECT_DOUBLE_EQ(info.x1, v.DeviceToWorldX(window.right - window.left));
    EXPECT_DOUBLE_EQ(info.y0, v.DeviceToWorldY(window.bottom - window.top));
    EXPECT_DOUBLE_EQ(info.y1, v.DeviceToWorldY(0));
    v.m_rcDevice = device;
    const MapInfo shown = v.ViewGeoreference();
    // Saved with a world file.
    const std::string folder = kvtest::TestPath("saveview");
    saveWithSideFile(*run, folder, 7003, "Arcview world File");
    const QImage picture(QString::fromStdString(folder + "/view.png"));
    ASSERT_FALSE(picture.isNull());
    const auto gdal = kvtest::RunProgram({"gdalinfo", folder + "/view.png"});
    ASSERT_EQ(gdal.exitCode, 0) << gdal.output;
    const std::size_t at = gdal.output.find("Origin = (");
    ASSERT_NE(at, std::string::npos) << gdal.output;
    double ox = 0, oy = 0;
    ASSERT_EQ(std::sscanf(gdal.output.c_str() + at, "Origin = (%lf,%lf)", &ox, &oy), 2);
    const double A = (shown.x1 - shown.x0) / picture.width();
    // The world file names the corner pixel's centre: GDAL's origin lies half a pixel further out.
    EXPECT_NEAR(ox, shown.x0 - A / 2, 1e-5);
    run->session->changed = FALSE;
}

// The TAB file saved with the view states the map's UTM zone, hemisphere and ellipsoid when the coordinate
// settings know them, and plain metres when they do not.
TEST(SaveViewAs, TheTabFileStatesTheMapsProjectionOrNone)
{
    struct Case {
        const char* name;
        int zone, hemisphere, ellipsoid, projection;
        const char* coordSys;
    };
    const Case cases[] = {
        {"zone 33 north, WGS 84", 33, 0, 22, 0,
         "CoordSys Earth Projection 8,104,\"m\",15.0000000000,0.0000000000,"
         "0.9996,500000,0\n"},
        {"zone 19 south, International", 19, 1, 16, 0,
         "CoordSys Earth Projection 8,999,4,0,0,0,\"m\","
         "-69.0000000000,0.0000000000,0.9996,500000,10000000\n"},
        {"not known", 0, -1, -1, 0, "CoordSys NonEarth Units \"m\""},
        {"polar stereographic", 33, 0, 22, 1, "CoordSys NonEarth Units \"m\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = metreMap("savetab");
        ASSERT_NE(run->view, nullptr);
        run->doc->m_nZone = c.zone;
        run->doc->m_nHemisphere = c.hemisphere;
        run->doc->m_nEllipsoid = c.ellipsoid;
        run->doc->m_nProjection = c.projection;
        const std::string folder = kvtest::TestPath("savetab" + std::to_string(&c - cases));
        saveWithSideFile(*run, folder, 7004, "MapInfo TAB file");
        const std::string tab = kvtest::ReadBytes(folder + "/view.TAB");
        EXPECT_NE(tab.find(c.coordSys), std::string::npos) << tab;
        run->session->changed = FALSE;
    }
}

TEST(Printing, TheMeshStaysOnTheMapOnPaper)
{
    auto run = metreMap("mesh");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    // Nodes from -500 to 1500 by -300 to 900: the mesh reaches far past the 0..1000 by 0..600 frame.
    Install(*run->doc, MakeGrid(21, 13, -500, -300, 100, 100, 0, [](int i, int j) { return double(i + j); }));
    v.m_mesh.lines = TRUE;
    v.m_mesh.lineColour = RGB(0, 200, 0);
    v.m_mesh.lineThickness = 12;
    v.m_lines.show = v.m_axes.show = FALSE;
    run->responder.ExpectModal("preview", 0, [&](void* object) -> std::intptr_t {
        auto* preview = static_cast<KVPrintPreview*>(object);
        if (preview->pages.empty()) return IDOK;
        const CBitmap& page = *preview->pages.front();
        const CSize s = page.GetSize();
        int left = s.cx, right = -1, top = s.cy, bottom = -1;
        for (int y = 0; y < s.cy; ++y)
            for (int x = 0; x < s.cx; ++x) {
                const COLORREF c = page.GetPixel(x, y);
                if (GetGValue(c) > 120 && GetRValue(c) < 100 && GetBValue(c) < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        // The map's 5 mm margins at the preview's resolution.
        const int margin = static_cast<int>(5 * 96 / 25.4) - 2;
        EXPECT_GT(right, left) << "the mesh is drawn";
        EXPECT_GE(left, margin);
        EXPECT_GE(top, margin);
        EXPECT_LE(right, s.cx - margin);
        EXPECT_LE(bottom, s.cy - margin);
        return IDOK;
    });
    v.SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_TRUE(run->responder.Done());
    run->session->changed = FALSE;
}

TEST(RasterMode, TheWholeMapPictureCarriesThePageLayoutAndPrintsWhereTheWindowDrawsIt)
{
    auto run = metreMap("raster");
    ASSERT_NE(run->view, nullptr);
    CKVGridView& v = *run->view;
    CKVGridDoc& doc = *run->doc;
    EXPECT_FALSE(v.BuildMapBitmap()) << "only in raster mode";
    EXPECT_FALSE(v.m_bmpMap.IsValid());
    doc.m_bRasterMode = TRUE;
    v.OnShowLegend();
    v.m_legend.drawNorthArrow = TRUE;
    v.m_pLayout->m_slots[CPageLayout::kArrowSlot].visible = TRUE;
    v.m_pLayout->m_slots[CPageLayout::kScaleSlot].visible = TRUE;
    v.m_legend.drawScale = TRUE;
    v.m_legend.scaleFactor = 0.2f;
    ASSERT_TRUE(v.BuildMapBitmap());
    RECT client;
    v.GetClientRect(&client);
    EXPECT_EQ(v.m_rcBitmap.right, client.right);
    EXPECT_EQ(v.m_rcBitmap.bottom, client.bottom);
    CDC picture;
    picture.CreateCompatibleDC(nullptr);
    CBitmap* old = picture.SelectObject(&v.m_bmpMap);
    // The page layout's north arrow in its slot (150, 200, 200, 260): its dark and its light half.
    EXPECT_EQ(picture.GetPixel(191, 250), RGB(0, 0, 0));
    EXPECT_EQ(picture.GetPixel(158, 250), COLORREF(0xFAFAFA));
    // The scale bar of slot 1 from (100, 100), in its grey (lighter than the axes).
    int grey = 0;
    for (int y = 60; y < 140; ++y)
        for (int x = 100; x < 100 + static_cast<int>(55 * v.m_dScaleX); ++x) {
            const COLORREF c = picture.GetPixel(x, y);
            grey += GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) > 110 &&
                    GetRValue(c) < 200;
        }
    EXPECT_GT(grey, 20);
    // The legend is not in the picture: none of its dark box's colour.
    int dark = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) dark += picture.GetPixel(x, y) == COLORREF(50);
    EXPECT_EQ(dark, 0);
    picture.SelectObject(old);
    // On paper the picture goes where the window draws its map area, in the window's pixels.
    v.SetLayerDirty(CKVGridView::LayerAll);
    run->Paint();
    RecordingContext rec(true);
    v.OnDraw(&rec.dc);
    const auto copies = opsOf(rec.list, "StretchBlt");
    ASSERT_EQ(copies.size(), 1u);
    const std::vector<int>& a = copies.front()->args;
    EXPECT_EQ(a[0], v.m_rcClient.left - static_cast<int>(v.m_margins.map[1] * v.m_dScaleX));
    EXPECT_EQ(a[1], v.m_rcClient.top - static_cast<int>(v.m_margins.map[3] * v.m_dScaleY));
    EXPECT_EQ(a[0] + a[2], v.m_rcClient.right + static_cast<int>(v.m_margins.map[2] * v.m_dScaleX));
    EXPECT_EQ(a[6], client.right);
    EXPECT_EQ(a[7], client.bottom);
    EXPECT_EQ(a[8], int(SRCCOPY));
    run->session->changed = FALSE;
}
