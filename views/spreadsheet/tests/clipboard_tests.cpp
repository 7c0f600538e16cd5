// Copy and paste of spreadsheet cells: where each cell of a pasted text goes (as a table), and the whole path
// through the real Qt clipboard in the running program, offscreen, with texts as other programs leave them.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kv/spreadsheet/SSClipboard.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;

// Calls KVPlanPaste alone, with no program or clipboard running, so a wrong split or a wrong limit
// shows here before it reaches a document. The expected table is indexed by channel first and by
// row second: "1\t2\r\n3\t4\r\n" gives {"1", "3"} for the first channel and {"2", "4"} for the
// second.
TEST(PastePlan, CellsGoWhereTheFirstLineTheBlockTheLineAndTheChannelsLetThem)
{
    using Table = std::vector<std::vector<std::string_view>>;
    // A line's commas split cells only after its first tab: "1\t2,3" is three cells, while "1,5"
    // has no tab and stays one value with a decimal comma. A tab that ends a line opens no further
    // cell, and a final line feed opens no further line.
    const struct {
        const char* what;
        std::string text;
        // Locations count from 0 inside the line, so first 7 with lineLocations 10 leaves room for
        // three rows. block is the number of rows selected for the paste.
        long first, block, lineLocations;
        int position, channels;
        // c comes from the first line alone, so "a\n1\t2\t3" has c 1 and drops the 2 and the 3. r
        // counts the lines of the text. n is the larger of r and block, and m cuts n at the end of
        // the line: first 9 with block 3 in a line of 10 gives n 3 and m 1. An empty text makes
        // all four 0, even with a block of 1.
        long c, r, n, m;
        Table table;
    } cases[] = {
        {"empty", "", 0, 1, 10, 0, 3, 0, 0, 0, 0, {}},
        {"one value into a block of 4", "1.5", 2, 4, 10, 0, 3, 1, 1, 4, 4, {{"1.5", "1.5", "1.5", "1.5"}}},
        {"R < s: rows below stay empty", "1\n2\n3", 0, 5, 10, 0, 1, 1, 3, 5, 5, {{"1", "2", "3", "", ""}}},
        {"R > s", "1\n2\n3", 0, 1, 10, 0, 1, 1, 3, 3, 3, {{"1", "2", "3"}}},
        {"end of the line", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 7, 1, 10, 0, 1, 1, 10, 10, 3, {{"1", "2", "3"}}},
        {"last channel", "a\tb", 0, 1, 10, 2, 3, 2, 1, 1, 1, {{"a"}}},
        {"commas after the first tab",
         "a\tb\tc\n1\t2,3\n1,5",
         0,
         1,
         10,
         0,
         3,
         3,
         3,
         3,
         3,
         {{"a", "1", "1,5"}, {"b", "2", ""}, {"c", "3", ""}}},
        {"empty first cell", "\tx", 0, 1, 10, 0, 3, 2, 1, 1, 1, {{""}, {"x"}}},
        {"trailing tab", "a\tb\t", 0, 1, 10, 0, 3, 2, 1, 1, 1, {{"a"}, {"b"}}},
        {"CR LF ends and a final line feed", "1\t2\r\n3\t4\r\n", 0, 1, 10, 0, 2, 2, 2, 2, 2, {{"1", "3"}, {"2", "4"}}},
        {"cells beyond C", "a\n1\t2\t3", 0, 1, 10, 0, 3, 1, 2, 2, 2, {{"a", "1"}}},
        {"only line feeds", "\n\n\n", 0, 1, 10, 0, 3, 1, 3, 3, 3, {{"", "", ""}}},
        {"block past the line", "1", 9, 3, 10, 0, 1, 1, 1, 3, 1, {{"1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KVPastePlan plan = KVPlanPaste(c.text, c.first, c.block, c.lineLocations, c.position, c.channels);
        EXPECT_EQ(plan.cells, c.c);
        EXPECT_EQ(plan.lines, c.r);
        EXPECT_EQ(plan.rows, c.n);
        EXPECT_EQ(plan.written, c.m);
        EXPECT_EQ(plan.table, c.table);
    }
}

// The counts describe the whole text, but the table holds no more than the channels and locations
// that can take a cell, so a huge clipboard does not become a huge table.
TEST(PastePlan, HugeTextsKeepOnlyWhatCanBeWritten)
{
    // A million tabs are a million cells, as the last tab only ends a cell. With two channels and
    // one line of text the table keeps 2 columns of one empty text.
    const std::string tabs(1000000, '\t');
    KVPastePlan plan = KVPlanPaste(tabs, 0, 1, 5, 0, 2);
    EXPECT_EQ(plan.cells, 1000000);
    ASSERT_EQ(plan.table.size(), 2u);
    EXPECT_EQ(plan.table[0].size(), 1u);
    std::string lines;
    for (int i = 0; i < 1000000; ++i) lines += "7\n";
    plan = KVPlanPaste(lines, 0, 1, 5, 0, 2);
    EXPECT_EQ(plan.lines, 1000000);
    ASSERT_EQ(plan.table.size(), 1u);
    EXPECT_EQ(plan.table[0], std::vector<std::string_view>(5, "7"));
    // The length has to be given: built from the literal alone, the string would end at the NUL,
    // after "1\t2\n". The NUL is expected to be an ordinary character of a cell, and the two bytes
    // that are not valid UTF-8 still count as a third line.
    const std::string withNul("1\t2\n\0\t3\n\xff\xfe", 10);
    plan = KVPlanPaste(withNul, 0, 1, 5, 0, 2);
    EXPECT_EQ(plan.lines, 3);
    EXPECT_EQ(plan.table[1][1], "3");
}

namespace {

// A file with one channel for each way a pasted cell is stored: a double at position 0, a float at
// 1, text at 2, a date at 3 and a geographic coordinate at 4.
struct ClipboardFixture : sstest::SheetFixture {
    void Open(int readOnly = 0)
    {
        kvtest::SurveyFixture f;
        // The seven values of a channel are cut by these lengths: the first five belong to L1 and
        // the last two, 8 and 9 in D, to L2. The 5 in Column is the length of L1.
        f.lines = {{"L1", 5}, {"L2", 2}};
        kvtest::FixtureChannel text = Channel("T", "", 4, {});
        // Six bytes per text. Shorter texts are read back padded with spaces, which the paste test
        // relies on.
        text.width = 6;
        text.texts = {"ab", "*", "cd", "ef", "gh", "ij", "kl"};
        f.channels = {Channel("D", "", 1, {0.1, 0.2, 0.3, 0.4, 0.5, 8, 9}, 0, 2),
                      Channel("F", "", 0, {1, 2, 3, 4, 5, 8, 9}, 0, 3), text,
                      Channel("Day", "", 1, {2009.5, 2009.5, 2009.5, 2009.5, 2009.5, 1, 1}, 3, 0, 0),
                      Channel("Lat", "", 1, {45.5, 45.5, 45.5, 45.5, 45.5, 1, 1}, 4, 3, 0)};
        OpenFile(f, readOnly);
    }
    // Reads the stored values of the first line, not the shown ones, so rounding to the channel's
    // decimals cannot hide a difference.
    std::vector<std::string> Column(int position)
    {
        std::vector<std::string> texts;
        for (long k = 0; k < 5; ++k) texts.push_back(doc->GetStoredCellText(0, position, k));
        return texts;
    }
    static void Put(const std::string& utf8) { QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8)); }
    void Paste() { view->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0); }
};

}  // namespace

// Fifteen cells go in with one paste, good and bad ones mixed in each number channel, so that a
// cell that cannot be read is seen to become the missing value without stopping its neighbours.
TEST_F(ClipboardFixture, APasteStoresEachCellAsItsChannelHoldsItAndOneUndoGivesAllColumnsBack)
{
    Open();
    std::vector<std::vector<std::string>> before;
    for (int position = 0; position < 5; ++position) before.push_back(Column(position));
    Select(0, 1, 3);  // rows 1..3 of D, from the last row up
    // Refused cells become "*": "12abc" and "1.2.3" are not numbers from end to end, 2009 has no
    // February 29, and an empty cell holds no number. The blanks around " 7 " do no harm. In the
    // last line the Lat cell is empty too and must overwrite the old 45.5.
    Put("0.12345678901234566\t2.5\t\xc3\xa9t\xc3\xa9\t2009/05/03\t*\r\n"
        "12abc\t\t*\t2009/02/29\t45.30.45.125\r\n"
        " 7 \t1.2.3\tx\t\t\r\n");
    Paste();
    EXPECT_EQ(Column(0), (std::vector<std::string>{before[0][0], "0.12345678901234566", "*", "7", before[0][4]}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{before[1][0], "2.5", "*", "*", before[1][4]}));
    // Two bytes for each accented letter and one for the t make five, and one space fills the
    // width of 6.
    EXPECT_EQ(doc->GetStoredCellText(0, 2, 1), "\xc3\xa9t\xc3\xa9 ");  // UTF-8 bytes as they came
    EXPECT_EQ(doc->GetStoredCellText(0, 2, 2).substr(0, 1), "*");
    EXPECT_NE(Column(3)[1], "*");
    EXPECT_EQ(Column(3)[2], "*");
    EXPECT_EQ(Column(4)[1], "*");  // the missing value, not 0 degrees
    EXPECT_NE(Column(4)[2], "*");
    EXPECT_EQ(Column(4)[3], "*");
    // Nothing outside the line: the second line is as it was.
    EXPECT_EQ(doc->GetStoredCellText(1, 0, 0), "8");
    // Five columns changed but only one record may exist; with one per column, the single undo
    // below would give back just part of the paste.
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    s->DoUndoFrmApp();
    for (int position = 0; position < 5; ++position) EXPECT_EQ(Column(position), before[position]) << position;
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

TEST_F(ClipboardFixture, NumbersArePastedAsTheCLibraryReadsThemOneNumberFromEndToEnd)
{
    Open();
    // The whole cell has to be read, apart from blanks around it: "1.5e" and "1 2" begin with a
    // number but are refused. Hexadecimal and very small values pass, and the sign of -0 is kept,
    // while 1e400 overflows a double and becomes missing, as do inf and nan.
    const struct {
        const char* cell;
        const char* stored;  // in the double channel
    } cases[] = {
        {"+1.5", "1.5"},
        {"0x10", "16"},
        {" -0 ", "-0"},
        {"1e-320", "9.9998886718268301e-321"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1e400", "*"},
        {"inf", "*"},
        {"nan", "*"},
        {"1.5e", "*"},
        {"--1", "*"},
        {"1 2", "*"},
        {"0.1", "0.10000000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        Select(0, 0, 0);
        // The tab sends the same text to D and to F beside it. PasteText takes the text directly,
        // so the clipboard plays no part here.
        view->PasteText(std::string(c.cell) + "\t" + c.cell);
        EXPECT_EQ(doc->GetStoredCellText(0, 0, 0), c.stored);
        // The float channel beside it takes the same number as a float.
        const double number = std::strcmp(c.stored, "*") == 0 ? 0 : std::strtod(c.stored, nullptr);
        // Nine significant digits tell any two floats apart: 0.1 is expected as 0.100000001 in the
        // float channel, and 1e-320, too small for a float, as 0.
        char asFloat[32];
        std::snprintf(asFloat, sizeof asFloat, "%.9g", static_cast<double>(static_cast<float>(number)));
        EXPECT_EQ(doc->GetStoredCellText(0, 1, 0), std::strcmp(c.stored, "*") == 0 ? "*" : asFloat);
    }
}

TEST_F(ClipboardFixture, CopyGivesTheShownTextsAndTheirDecimalsGoToAPastedChannelWithout)
{
    Open();
    Select(1, 0, 0);
    // Grid rows and columns are one higher than locations and positions, because row 0 holds the
    // headings and column 0 the Index cells. This range is locations 0 to 2 of D and F.
    view->GetGrid()->SetSelectedRange(1, 1, 3, 2);
    view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "0.10\t1.000\n0.20\t2.000\n0.30\t3.000");
    // The float channel was current at the copy: its 3 decimals go to a double channel that has none.
    doc->SetChannelNumDecPlaces(doc->GetFileChanIndex(0), -1);
    Select(0, 4, 4);
    Put("1.25");
    Paste();
    // Column 1 of the grid is D, at position 0. Only the display takes over the 3 decimals; the
    // stored value stays 1.25.
    EXPECT_EQ(doc->GetColumnDecimals(1), 3);
    EXPECT_EQ(Column(0)[4], "1.25");
}

TEST_F(ClipboardFixture, AReadOnlyFileRefusesAPasteAndAnEmptyClipboardGraysIt)
{
    Open(1);
    Select(0, 0, 0);
    Put("9");
    {
        kvtest::Responder r;
        // The answer is laid out before Paste, because the message comes up while the command is
        // still running and nothing after that call could close it.
        r.Expect("There is no active file opened in Read-Write Mode", IDOK);
        Paste();
        EXPECT_TRUE(r.Done());
    }
    EXPECT_EQ(Column(0)[0], "0.10000000000000001");
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
    QGuiApplication::clipboard()->clear();
    CCmdUI ui;
    ui.m_nID = ID_EDIT_PASTE;
    ui.DoUpdate(view, false);
    EXPECT_FALSE(ui.enabled);
}
