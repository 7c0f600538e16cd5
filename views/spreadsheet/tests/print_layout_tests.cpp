// The page layout of a printed spreadsheet as a table: row pages, column pages and their bounds, the place of
// every page in both sheet orders, and the pages of each line when every line is printed.
#include <gtest/gtest.h>

#include <vector>

#include "kv/spreadsheet/SSPrintLayout.h"

namespace {

// A page 2000 wide and 4400 high with margins of 100: 40 rows of height 100 a page, and with grid pixels printed
// one to one, 15 default columns (80 pixels and 30 of spacing) after the Index column (40).
KVSheetPrintInput Page(std::vector<int> widths, long rows)
{
    KVSheetPrintInput in;
    in.columnWidths = std::move(widths);
    in.scale = 1.0;
    in.lineHeight = 100;
    in.pageWidth = 2000;
    in.pageHeight = 4400;
    in.leftMargin = in.rightMargin = in.topMargin = in.bottomMargin = 100;
    in.firstColumn = 1;
    in.lastColumn = static_cast<int>(in.columnWidths.size()) - 1;
    in.firstRow = 1;
    in.lastRow = rows;
    return in;
}

std::vector<int> Defaults(int channels)
{
    std::vector<int> widths(static_cast<std::size_t>(channels) + 1, 80);
    widths[0] = 40;
    return widths;
}

}  // namespace

TEST(SheetPrintLayout, RowPagesCountAHeaderOnlyPageWhenTheRowsFillTheLastPage)
{
    struct Case {
        long rows;
        int rowPages;
    } cases[] = {{100, 3}, {80, 3}, {79, 2}, {40, 2}, {39, 1}, {1, 1}, {0, 1}};
    for (const Case& c : cases) {
        const KVSheetPrintLayout layout(Page(Defaults(3), c.rows));
        EXPECT_EQ(layout.rowsPerPage, 40);
        EXPECT_EQ(layout.columnPages, 1);
        EXPECT_EQ(layout.totalPages, c.rowPages) << c.rows << " rows";
        EXPECT_EQ(layout.pagesPerLine, c.rowPages) << c.rows << " rows";
    }
    // A row range counts its own rows.
    KVSheetPrintInput range = Page(Defaults(3), 0);
    range.firstRow = 21;
    range.lastRow = 100;
    EXPECT_EQ(KVSheetPrintLayout(range).totalPages, 3);
}

TEST(SheetPrintLayout, ColumnsFallOntoPagesAcrossWithTheirRightEdges)
{
    // 20 default columns: 15 on the first page (x0 = 170, each 110 wider, the 15th ends at 1820 <= 1900).
    const KVSheetPrintLayout layout(Page(Defaults(20), 10));
    EXPECT_EQ(layout.indexRightEdge, 170);
    EXPECT_EQ(layout.columnPages, 2);
    EXPECT_EQ(layout.pageBounds, (std::vector<int>{0, 15, 20}));
    EXPECT_EQ(layout.rightEdges[1], 280);
    EXPECT_EQ(layout.rightEdges[15], 1820);
    EXPECT_EQ(layout.rightEdges[16], 280);
    EXPECT_EQ(layout.rightEdges[20], 720);
    EXPECT_EQ(layout.totalPages, 2);

    // Scaled widths are cut to whole units at each column; a column range starts at its own first column.
    KVSheetPrintInput scaled = Page(Defaults(6), 10);
    scaled.scale = 6.5;
    scaled.firstColumn = 3;
    scaled.lastColumn = 5;
    const KVSheetPrintLayout range(scaled);
    EXPECT_EQ(range.indexRightEdge, 100 + 260 + 30);
    EXPECT_EQ(range.pageBounds, (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(range.rightEdges[3], 390 + 550);
    EXPECT_EQ(range.rightEdges[4], 390 + 1100);
    EXPECT_EQ(range.rightEdges[5], 390 + 550);

    // A column widened to 160 pixels prints twice as wide as a default one.
    std::vector<int> widths = Defaults(3);
    widths[1] = 160;
    const KVSheetPrintLayout wide(Page(widths, 10));
    EXPECT_EQ(wide.rightEdges[1] - wide.indexRightEdge - 30, 160);
    EXPECT_EQ(wide.rightEdges[2] - wide.rightEdges[1] - 30, 80);
}

TEST(SheetPrintLayout, AColumnWiderThanThePageHasAPageOfItsOwn)
{
    struct Case {
        const char* what;
        std::vector<int> widths;
        std::vector<int> bounds;
    } cases[] = {
        // The first column wider than the page: no page of the Index column alone before it.
        {"first", {40, 3000, 80}, {0, 1, 2}},
        {"middle", {40, 80, 3000, 80}, {0, 1, 2, 3}},
        {"last", {40, 80, 80, 3000}, {0, 2, 3}},
        {"two wide", {40, 3000, 3000}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const KVSheetPrintLayout layout(Page(c.widths, 10));
        EXPECT_EQ(layout.pageBounds, c.bounds) << c.what;
        EXPECT_EQ(layout.columnPages, static_cast<int>(c.bounds.size()) - 1) << c.what;
        for (std::size_t p = 1; p < layout.pageBounds.size(); ++p)
            EXPECT_GT(layout.pageBounds[p], layout.pageBounds[p - 1]) << c.what << ": an empty column page";
    }
}

TEST(SheetPrintLayout, MarginsLargerThanThePageStillGiveOneRowAPage)
{
    for (const int margin : {2100, 2150, 3000, 100000}) {
        KVSheetPrintInput in = Page(Defaults(3), 5);
        in.topMargin = in.bottomMargin = margin;
        in.leftMargin = in.rightMargin = margin;
        const KVSheetPrintLayout layout(in);
        EXPECT_EQ(layout.rowsPerPage, 1) << margin;
        EXPECT_EQ(layout.totalPages, (5 / 1 + 1) * layout.columnPages) << margin;
        EXPECT_EQ(layout.columnPages, 3) << margin;  // every column on its own page
    }
}

TEST(SheetPrintLayout, PagesOfTwoColumnPagesInBothSheetOrders)
{
    // 20 columns (2 column pages) and 100 rows (3 row pages): 6 pages.
    const KVSheetPrintLayout layout(Page(Defaults(20), 100));
    ASSERT_EQ(layout.totalPages, 6);
    struct Place {
        int cp, rp;
    };
    const Place overThenDown[] = {{1, 0}, {2, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2}};
    const Place downThenOver[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    for (int page = 1; page <= 6; ++page) {
        KVSheetPage at;
        ASSERT_TRUE(layout.Locate(page, 0, at));
        EXPECT_EQ(at.columnPage, overThenDown[page - 1].cp) << "order 0 page " << page;
        EXPECT_EQ(at.rowPage, overThenDown[page - 1].rp) << "order 0 page " << page;
        ASSERT_TRUE(layout.Locate(page, 1, at));
        EXPECT_EQ(at.columnPage, downThenOver[page - 1].cp) << "order 1 page " << page;
        EXPECT_EQ(at.rowPage, downThenOver[page - 1].rp) << "order 1 page " << page;
        EXPECT_EQ(at.line, -1);
    }
    KVSheetPage none;
    EXPECT_FALSE(layout.Locate(0, 0, none));
    EXPECT_FALSE(layout.Locate(7, 0, none));

    // One column page: the row page follows the page in either order.
    const KVSheetPrintLayout narrow(Page(Defaults(2), 100));
    for (int page = 1; page <= 3; ++page)
        for (int order : {0, 1}) {
            KVSheetPage at;
            ASSERT_TRUE(narrow.Locate(page, order, at));
            EXPECT_EQ(at.columnPage, 1);
            EXPECT_EQ(at.rowPage, page - 1);
        }
}

TEST(SheetPrintLayout, EveryLineModeMapsPagesToLines)
{
    KVSheetPrintInput in = Page(Defaults(20), 0);
    in.linesMode = 0;
    in.lineLocations = {10, 45, 0};
    const KVSheetPrintLayout layout(in);
    EXPECT_EQ(layout.linePages, (std::vector<int>{2, 4, 2}));
    ASSERT_EQ(layout.totalPages, 8);
    struct Where {
        int line, pageInLine, cp, rp;
    };
    const Where order0[] = {{0, 1, 1, 0}, {0, 2, 2, 0}, {1, 1, 1, 0}, {1, 2, 2, 0},
                            {1, 3, 1, 1}, {1, 4, 2, 1}, {2, 1, 1, 0}, {2, 2, 2, 0}};
    const Where order1[] = {{0, 1, 1, 0}, {0, 2, 2, 0}, {1, 1, 1, 0}, {1, 2, 1, 1},
                            {1, 3, 2, 0}, {1, 4, 2, 1}, {2, 1, 1, 0}, {2, 2, 2, 0}};
    for (int page = 1; page <= 8; ++page) {
        for (int order : {0, 1}) {
            const Where& w = (order == 0 ? order0 : order1)[page - 1];
            KVSheetPage at;
            ASSERT_TRUE(layout.Locate(page, order, at));
            EXPECT_EQ(at.line, w.line) << "order " << order << " page " << page;
            EXPECT_EQ(at.pageInLine, w.pageInLine) << "order " << order << " page " << page;
            EXPECT_EQ(at.columnPage, w.cp) << "order " << order << " page " << page;
            EXPECT_EQ(at.rowPage, w.rp) << "order " << order << " page " << page;
        }
    }
    // A file without lines prints nothing.
    in.lineLocations.clear();
    EXPECT_EQ(KVSheetPrintLayout(in).totalPages, 0);
}
