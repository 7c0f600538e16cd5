// Printing the spreadsheet offscreen to PDF files through the print command and the print dialog, read back
// with poppler's tools: the page count, the texts of each page, where a column's texts move when the column is
// widened, and where the table's corner lies on paper.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "kv/testing/run_program.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/view.h"
#include "ss_program.h"

using sstest::Channel;

namespace {

using kvtest::kMissing;

// Collapses every run of blanks to one, so that texts compare whatever spacing the layout chose.
std::string squeezed(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        const bool b = c == ' ' || c == '\t';
        if (b && blank) continue;
        out += b ? ' ' : c;
        blank = b;
    }
    return out;
}

int pdfPages(const std::string& pdf)
{
    const kvtest::ProgramResult r = kvtest::RunProgram({"pdfinfo", pdf});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::smatch m;
    static const std::regex pages("Pages:\\s+(\\d+)");
    return std::regex_search(r.output, m, pages) ? std::stoi(m[1]) : -1;
}

std::string pageText(const std::string& pdf, int page)
{
    const std::string p = std::to_string(page);
    const kvtest::ProgramResult r = kvtest::RunProgram({"pdftotext", "-layout", "-f", p, "-l", p, pdf, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return squeezed(r.output);
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The right end of a word on a page (in points), from pdftotext's boxes; -1 when the word is not there.
double wordRight(const std::string& pdf, int page, const std::string& word)
{
    const std::string html = kvtest::TestPath("bbox-" + std::to_string(page) + ".html");
    const std::string p = std::to_string(page);
    const kvtest::ProgramResult r = kvtest::RunProgram({"pdftotext", "-bbox", "-f", p, "-l", p, pdf, html});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(html);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    static const std::regex box(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), box); it != std::sregex_iterator(); ++it)
        if ((*it)[5] == word) return std::stod((*it)[3]);
    return -1;
}

struct PrintFixture : sstest::SheetFixture {
    void TearDown() override { KVDefaultPrinter() = KVPrinterSetup{}; }

    // Prints through the print command; the print dialog writes the given file at the given resolution.
    std::string Print(const std::string& name, int dpi = 600, const std::function<void(CPrintDialog&)>& choose = {})
    {
        const std::string pdf = kvtest::TestPath(name + ".pdf");
        std::filesystem::remove(pdf);
        kvtest::Responder r;
        r.ExpectDialog<CPrintDialog>(
            0,
            [&](CPrintDialog& shown) -> std::intptr_t {
                EXPECT_EQ(shown.m_pd.nToPage, 20) << "the range the dialog opens with";
                shown.m_setup.pdfPath = pdf;
                shown.m_setup.dpi = dpi;
                if (choose) choose(shown);
                return IDOK;
            },
            "print");
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
        EXPECT_TRUE(r.Done());
        EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
        return pdf;
    }

    // One line of 150 locations and eight double channels: channel k holds 1000 k + location, with one
    // value missing in the first.
    void OpenWide(std::vector<kvtest::FixtureLine> lines = {{"L1", 150}})
    {
        kvtest::SurveyFixture f;
        f.lines = std::move(lines);
        long total = 0;
        for (const auto& l : f.lines) total += l.count;
        for (int k = 1; k <= 8; ++k) {
            std::vector<double> values;
            for (long i = 0; i < total; ++i) values.push_back(1000.0 * k + i + 1);
            if (k == 1 && total > 2) values[2] = kMissing;
            f.channels.push_back(Channel(std::string("Ch") + static_cast<char>('A' + k - 1), "u", 1, values));
        }
        OpenFile(f);
    }
    std::string Name(int column) const { return std::string("Ch") + static_cast<char>('A' + column - 1); }
};

}  // namespace

TEST_F(PrintFixture, PagesFollowEachSheetOrderWithTheirColumnsAndRows)
{
    OpenWide();
    for (int order : {0, 1}) {
        view->m_sheetOrder = order;
        const std::string pdf = Print("order" + std::to_string(order));
        // Kept for a person to look at.
        std::filesystem::copy_file(pdf,
                                   kvtest::ArtefactPath("spreadsheet-print-order" + std::to_string(order) + ".pdf"),
                                   std::filesystem::copy_options::overwrite_existing);
        const KVSheetPrintLayout& layout = view->m_printLayout;
        ASSERT_GE(layout.columnPages, 2);
        ASSERT_GE(layout.rowsPerPage, 20);
        ASSERT_EQ(layout.totalPages, (150 / layout.rowsPerPage + 1) * layout.columnPages);
        ASSERT_EQ(pdfPages(pdf), layout.totalPages);
        for (int page = 1; page <= layout.totalPages; ++page) {
            KVSheetPage at;
            ASSERT_TRUE(layout.Locate(page, order, at));
            const std::string text = pageText(pdf, page);
            const std::string where = "order " + std::to_string(order) + " page " + std::to_string(page);
            EXPECT_TRUE(has(text, "KVT File name : " + std::filesystem::path(path).filename().string())) << where;
            EXPECT_FALSE(has(text, std::filesystem::path(path).parent_path().filename().string() + "/")) << where;
            EXPECT_TRUE(has(text, "Profile name : L1")) << where;
            EXPECT_TRUE(has(text, "Index")) << where;
            const int from = layout.pageBounds[at.columnPage - 1] + 1, to = layout.pageBounds[at.columnPage];
            const long firstRow = static_cast<long>(layout.rowsPerPage) * at.rowPage + 1;
            for (int c = 1; c <= 8; ++c) {
                const bool here = c >= from && c <= to;
                EXPECT_EQ(has(text, Name(c)), here) << where << " column " << c;
                // The first row of the page as the screen shows it, on this column page only.
                if (firstRow <= 150) {
                    EXPECT_EQ(has(text, view->GetProfileCellText(0, firstRow, c)), here) << where << " column " << c;
                }
            }
            // The missing value of the first channel on the first row page of the first column page.
            EXPECT_EQ(has(text, " * "), at.columnPage == 1 && at.rowPage == 0) << where;
            // The last location only on the last row page.
            EXPECT_EQ(has(text, view->GetProfileCellText(0, 150, from)), at.rowPage == (150 - 1) / layout.rowsPerPage)
                << where;
        }
    }
}

TEST_F(PrintFixture, ARangeThatFillsItsPagesEndsOnAPageOfHeadersOnly)
{
    OpenWide();
    view->m_printColumnsMode = 1;
    view->m_printFirstColumn = 2;
    view->m_printLastColumn = 3;
    Print("probe");
    const int rows = view->m_printLayout.rowsPerPage;
    ASSERT_LE(2 * rows + 1, 150);
    view->m_printRowsMode = 1;
    view->m_printFirstRow = 2;
    view->m_printLastRow = 2 * rows + 1;
    const std::string pdf = Print("range");
    ASSERT_EQ(view->m_printLayout.columnPages, 1);
    ASSERT_EQ(pdfPages(pdf), 3);
    const std::string first = pageText(pdf, 1), last = pageText(pdf, 3);
    EXPECT_TRUE(has(first, view->GetProfileCellText(0, 2, 2)));
    EXPECT_FALSE(has(first, view->GetProfileCellText(0, 1, 2)));
    EXPECT_FALSE(has(first, Name(1)));
    EXPECT_FALSE(has(first, Name(4)));
    EXPECT_TRUE(has(pageText(pdf, 2), view->GetProfileCellText(0, 2 * rows + 1, 3)));
    EXPECT_TRUE(has(last, "Index"));
    EXPECT_TRUE(has(last, Name(2)));
    EXPECT_TRUE(has(last, "Profile name : L1"));
    for (long row : {1L, 2L * rows + 1, 2L * rows + 2, 150L})
        EXPECT_FALSE(has(last, view->GetProfileCellText(0, row, 2)));
}

TEST_F(PrintFixture, ARowRangePastTheLineStopsAtItsLastLocation)
{
    OpenWide({{"Short", 30}, {"After", 40}});
    view->m_printColumnsMode = 1;
    view->m_printFirstColumn = view->m_printLastColumn = 1;
    view->m_printRowsMode = 1;
    view->m_printFirstRow = 25;
    view->m_printLastRow = 5000;  // set while a longer line was current
    const std::string pdf = Print("past");
    const int pages = pdfPages(pdf);
    ASSERT_EQ(pages, view->m_printLayout.totalPages);
    std::string all;
    for (int page = 1; page <= pages; ++page) all += pageText(pdf, page);
    EXPECT_TRUE(has(all, view->GetProfileCellText(0, 30, 1)));
    // Nothing of the next line, nor rows the line does not have.
    EXPECT_FALSE(has(all, view->GetProfileCellText(1, 1, 1)));
    EXPECT_FALSE(has(all, " 31 "));
    EXPECT_FALSE(has(all, "\n31 "));
}

TEST_F(PrintFixture, EveryLineModePrintsEachLineFromItsOwnFirstPage)
{
    OpenWide({{"North", 5}, {"Middle", 150}, {"Empty", 0}});
    s->SetCurrentProfile(2);  // the current line does not matter
    view->m_printLinesMode = 0;
    const std::string pdf = Print("lines");
    const KVSheetPrintLayout& layout = view->m_printLayout;
    const int hp = layout.columnPages;
    ASSERT_EQ(layout.linePages, (std::vector<int>{hp, (150 / layout.rowsPerPage + 1) * hp, hp}));
    ASSERT_EQ(pdfPages(pdf), layout.totalPages);
    const char* names[] = {"North", "Middle", "Empty"};
    for (int page = 1; page <= layout.totalPages; ++page) {
        KVSheetPage at;
        ASSERT_TRUE(layout.Locate(page, 0, at));
        const std::string text = pageText(pdf, page);
        EXPECT_TRUE(has(text, std::string("Profile name : ") + names[at.line])) << page;
        const long firstRow = static_cast<long>(layout.rowsPerPage) * at.rowPage + 1;
        const int column = layout.pageBounds[at.columnPage - 1] + 1;
        if (at.line == 2) {
            EXPECT_TRUE(has(text, "Index")) << page;
        } else {
            EXPECT_TRUE(has(text, view->GetProfileCellText(at.line, firstRow, column))) << page;
        }
    }
    // The second line's first page follows the first line's last.
    KVSheetPage at;
    ASSERT_TRUE(layout.Locate(hp + 1, 0, at));
    EXPECT_EQ(at.line, 1);
    EXPECT_EQ(at.pageInLine, 1);
    EXPECT_TRUE(has(pageText(pdf, hp + 1), view->GetProfileCellText(1, 1, 1)));
}

TEST_F(PrintFixture, AWidenedColumnMovesTheLaterTextsByItsScaledWidth)
{
    OpenWide({{"L1", 3}});
    view->m_printColumnsMode = 1;
    view->m_printFirstColumn = 1;
    view->m_printLastColumn = 3;
    const std::string before = Print("narrow");
    const KVSheetPrintLayout narrow = view->m_printLayout;
    // The column as the grid sized it for its header and cells (at least 80 pixels), then 80 pixels wider.
    const int width = view->GetGrid()->GetColumnWidth(1);
    ASSERT_GE(width, 80);
    view->GetGrid()->SetColumnWidth(1, width + 80);
    const std::string after = Print("wide");
    const KVSheetPrintLayout wide = view->m_printLayout;
    ASSERT_EQ(wide.columnPages, 1);
    const int shift = wide.rightEdges[2] - narrow.rightEdges[2];
    EXPECT_NEAR(shift, 80 * wide.scale, 1.0);
    // In points on paper: the header of the next column and its values move as far.
    for (const std::string& word : {Name(2), Name(3), view->GetProfileCellText(0, 1, 3)}) {
        const double x1 = wordRight(before, 1, word), x2 = wordRight(after, 1, word);
        ASSERT_GT(x1, 0) << word;
        EXPECT_NEAR(x2 - x1, shift * 72.0 / 600.0, 0.3) << word;
    }
    // The widened column itself stays where it was.
    EXPECT_NEAR(wordRight(after, 1, "Index"), wordRight(before, 1, "Index"), 0.05);
}

namespace {
// The first dark pixel from the left and from the top of page 1, rendered at 254 pixels an inch (0.1 mm each).
QPoint tableCorner(const std::string& pdf)
{
    const std::string base = kvtest::TestPath("corner");
    const kvtest::ProgramResult r = kvtest::RunProgram(
        {"pdftoppm", "-r", "254", "-f", "1", "-l", "1", "-gray", "-png", "-singlefile", pdf, base});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    QImage image(QString::fromStdString(base + ".png"));
    EXPECT_FALSE(image.isNull());
    int left = image.width(), top = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    return QPoint(left, top);
}
}  // namespace

TEST_F(PrintFixture, TheDefaultMarginsLieAnInchFromThePaperOnAnyPrinter)
{
    OpenWide({{"L1", 3}});
    for (int dpi : {600, 300}) {
        const QPoint corner = tableCorner(Print("margins" + std::to_string(dpi), dpi));
        // 25.4 mm from the corner of the paper, within 0.3 mm.
        EXPECT_NEAR(corner.x(), 254, 3) << dpi << " dpi";
        EXPECT_NEAR(corner.y(), 254, 3) << dpi << " dpi";
    }
    // Margins chosen in the page setup (tenths of a millimetre) land where they say.
    view->m_leftMargin = 100;
    view->m_topMargin = 400;
    const QPoint corner = tableCorner(Print("margins-set", 300));
    EXPECT_NEAR(corner.x(), 100, 3);
    EXPECT_NEAR(corner.y(), 400, 3);
}

TEST_F(PrintFixture, ThePrintDialogRangeAndAllPages)
{
    // 25 lines of one location and one narrow channel: one page each.
    kvtest::SurveyFixture f;
    for (int l = 0; l < 25; ++l) f.lines.push_back({"P" + std::to_string(l + 1), 1});
    f.channels = {Channel("G", "", 1, std::vector<double>(25, 7.0))};
    OpenFile(f);
    view->m_printLinesMode = 0;
    EXPECT_EQ(pdfPages(Print("all")), 25);
    const std::string part = Print("part", 600, [](CPrintDialog& shown) {
        shown.m_pd.Flags |= PD_PAGENUMS;
        shown.m_pd.nFromPage = 22;
        shown.m_pd.nToPage = 23;
    });
    ASSERT_EQ(pdfPages(part), 2);
    EXPECT_TRUE(has(pageText(part, 1), "Profile name : P22"));
    EXPECT_TRUE(has(pageText(part, 2), "Profile name : P23"));

    // The preview lays out every page.
    kvtest::Responder r;
    std::size_t previewPages = 0;
    r.ExpectModal("preview", 0, [&](void* object) -> std::intptr_t {
        previewPages = static_cast<KVPrintPreview*>(object)->pages.size();
        return IDCANCEL;
    });
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(previewPages, 25u);
}

TEST_F(PrintFixture, AwkwardFilesAndMarginsPrintWithoutFault)
{
    struct Case {
        const char* what;
        std::vector<kvtest::FixtureLine> lines;
        int channels;
        int margin;  // tenths of a millimetre, all four
        int pages;  // -1: whatever the layout says
    } cases[] = {
        {"an empty line", {{"Void", 0}}, 2, 254, 1},
        {"one channel", {{"One", 4}}, 1, 254, 1},
        {"margins larger than the page", {{"Big", 4}}, 2, 2000, -1},
        {"margins as large as the page", {{"Edge", 2}}, 1, 1500, -1},
    };
    for (const Case& c : cases) {
        kvtest::SurveyFixture f;
        f.lines = c.lines;
        long total = 0;
        for (const auto& l : f.lines) total += l.count;
        for (int k = 0; k < c.channels; ++k)
            f.channels.push_back(Channel("C" + std::to_string(k), "", 1, std::vector<double>(total, 1.5)));
        path = f.Write(kvtest::TestPath(std::string("awkward-") + std::to_string(&c - cases) + ".kvt"));
        s = p.Open(path);
        ASSERT_NE(s, nullptr) << c.what;
        view = sstest::Program::View(s);
        ASSERT_NE(view, nullptr) << c.what;
        view->m_leftMargin = view->m_rightMargin = view->m_topMargin = view->m_bottomMargin = c.margin;
        const std::string pdf = Print(std::string("awkward-") + std::to_string(&c - cases));
        EXPECT_GE(view->m_printLayout.rowsPerPage, 1) << c.what;
        const int expected = c.pages >= 0 ? c.pages : view->m_printLayout.totalPages;
        EXPECT_EQ(pdfPages(pdf), expected) << c.what;
        if (c.pages >= 0) {
            const std::string text = pageText(pdf, 1);
            EXPECT_TRUE(has(text, "Index")) << c.what;
            EXPECT_TRUE(has(text, "Profile name : " + c.lines[0].name)) << c.what;
        }
    }
}
