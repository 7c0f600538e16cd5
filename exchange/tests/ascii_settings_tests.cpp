#include <gtest/gtest.h>

#include "kv/exchange/ascii_settings.h"
#include "kv/exchange/ascii_text.h"

using namespace kvx;

namespace {
struct Settings {
    std::vector<std::string> lines;
    std::vector<ImportChannel> table;
    CAsciiImportSettings s;
    explicit Settings(std::vector<std::string> preview, int csv = 0, int cg5 = 0) : lines(std::move(preview))
    {
        s.csv = csv;
        s.cg5 = cg5;
        s.previewLines = &lines;
        s.channels = &table;
        s.Analyse();
        s.ApplyKinds();
    }
};
}  // namespace

TEST(AsciiSettings, HeaderRowsColumnsAndPreviewRows)
{
    Settings a({"/ survey 12", "LINE 10", "1 2 3", "4 5 6"});
    EXPECT_EQ(a.s.rowsToSkip, 2);
    EXPECT_EQ(a.s.headerLines, (std::vector<std::string>{"/ survey 12", "LINE 10"}));
    EXPECT_EQ(a.s.columnCount, 3);
    ASSERT_EQ(a.s.previewRows.size(), 2u);
    EXPECT_EQ(a.s.labels, (std::vector<std::string>{"Ch1", "Ch2", "Ch3"}));
    ASSERT_EQ(a.table.size(), 3u);
    EXPECT_EQ(a.table[1].name, "Ch2");

    // No data row: all lines are header lines, nothing is skipped.
    Settings none({"LINE 1", "/ a"});
    EXPECT_EQ(none.s.rowsToSkip, 0);
    EXPECT_EQ(none.s.headerLines.size(), 2u);

    Settings empty({});
    EXPECT_EQ(empty.s.columnCount, 0);
    EXPECT_TRUE(empty.table.empty());

    // Quotes go from preview tokens.
    Settings quoted({"\"a b\",2,3"}, 1);
    EXPECT_EQ(quoted.s.previewRows[0][0], "a b");
}

TEST(AsciiSettings, DetectionDecidesByTheFirstClassifiableToken)
{
    Settings s({"* word 1 2003/05/12", "* other 2 2003/05/13", "15.2 x 3 2003/05/14"});
    ASSERT_EQ(s.table.size(), 4u);
    EXPECT_EQ(s.table[0].dataType, DT_FLOAT);  // "*", "*", then 15.2
    EXPECT_EQ(s.table[0].decimals, 4);
    EXPECT_EQ(s.table[1].dataType, DT_TEXT);  // words only
    EXPECT_EQ(s.table[1].width, 5);
    EXPECT_EQ(s.table[2].dataType, DT_SHORT);
    EXPECT_EQ(s.table[3].dataType, DT_DOUBLE);
    EXPECT_EQ(s.table[3].displayFormat, DF_DATE);

    // Lines of two tokens or fewer decide nothing.
    Settings narrow({"1 2", "a b c"});
    EXPECT_EQ(narrow.s.kinds[0], CK_TEXT);
}

// Every row of the preview counts for a number column's precision, not only the one that decided its kind; a
// small-valued column keeps the proposal of its first row.
TEST(AsciiSettings, NumberColumnsHoldEveryPreviewValue)
{
    Settings s({"612000.00 5412000.00 980837.500 12.25 123 123 100", "612000.25 5412000.37 980837.842 3.5 40000 7 101",
                "612000.50 5412001.00 980838.000 0.5 -12 3000000000 102"});
    ASSERT_EQ(s.table.size(), 7u);
    const DataType expected[] = {DT_FLOAT, DT_DOUBLE, DT_DOUBLE, DT_FLOAT, DT_LONG, DT_DOUBLE, DT_SHORT};
    for (std::size_t j = 0; j < 7; ++j) EXPECT_EQ(s.table[j].dataType, expected[j]) << "column " << j + 1;
    EXPECT_EQ(s.table[1].decimals, 6);
    EXPECT_EQ(s.table[3].decimals, 4);
}

TEST(AsciiSettings, FormatChoices)
{
    Settings s({"12.5 2003/05/12 10:30:15 1.5E-5 4.30.15.55 abc", "13.5 2003/05/13 10:31:15 2.5E-5 4.30.16.5 abcdefg"});
    s.s.ChooseFloat(0, true);
    EXPECT_EQ(s.table[0].dataType, DT_DOUBLE);
    EXPECT_EQ(s.table[0].displayFormat, DF_FIXED);
    EXPECT_EQ(s.table[0].decimals, 6);
    s.s.ChooseFloat(3, false);
    EXPECT_EQ(s.table[3].displayFormat, DF_SCIENTIFIC);
    EXPECT_EQ(s.table[3].decimals, 3);
    EXPECT_EQ(s.s.ChooseDate(1), 0);  // YYYY/MM/DD: same length, "/" at 4
    EXPECT_EQ(s.s.ChooseTime(2), 1);  // HH:MM:SS
    s.s.ChooseGeographic(4);
    EXPECT_EQ(s.table[4].decimals, 2);
    s.s.ChooseText(5);
    EXPECT_EQ(s.table[5].width, 7);
    EXPECT_EQ(s.s.ChoiceOf(5), FC_TEXT);
    EXPECT_EQ(s.s.modified, 1);

    // A date text matching no template keeps the template.
    Settings d({"12-05-2003 1 2"});
    d.table[0].templateFormat = 4;
    EXPECT_EQ(d.s.ChooseDate(0), -1);
    EXPECT_EQ(d.table[0].templateFormat, 4);

    // Out-of-range columns change nothing.
    s.s.ChooseShort(99);
    s.s.ChooseSkip(-1);
}

TEST(AsciiSettings, LineLabelColumn)
{
    Settings s({"1 2 3", "4 5 6"});
    s.s.SetLineLabel(2, true);
    EXPECT_EQ(s.s.lineLabelColumn, 2);
    EXPECT_EQ(s.s.ChoiceOf(2), FC_SKIP);
    s.s.SetLineLabel(2, false);
    EXPECT_EQ(s.s.lineLabelColumn, -1);
    EXPECT_EQ(s.s.ChoiceOf(2), FC_SKIP);
}

TEST(AsciiSettings, AnotherRowsToSkipRestoresTheDetectedKinds)
{
    Settings s({"X Y Z", "1.5 2.5 3", "1.5 2.5 4"});
    s.s.ChangeRowsToSkip(0);
    s.s.ChooseText(0);
    EXPECT_EQ(s.s.ChoiceOf(0), FC_TEXT);
    s.s.ChangeRowsToSkip(1);
    EXPECT_EQ(s.s.headerLines, (std::vector<std::string>{"X Y Z"}));
    // The column goes back to its detected kind (a word first, then 1.5).
    EXPECT_EQ(s.s.ChoiceOf(0), FC_SINGLE);

    // A new column count rebuilds the table even after a change.
    Settings t({"A B", "1 2 3", "4 5 6"});
    t.s.ChooseShort(0);
    t.s.ChangeRowsToSkip(1);
    EXPECT_EQ(t.s.columnCount, 3);
    EXPECT_EQ(t.table.size(), 3u);
    EXPECT_EQ(t.s.labels.size(), 3u);
}

TEST(AsciiSettings, LabelsFromAHeaderLine)
{
    Settings s({"X Y Gravity(mGal) Z:m", "1 2 3 4"});
    EXPECT_TRUE(s.s.LabelsFromHeader("X Y Gravity(mGal) Z:m"));
    EXPECT_EQ(s.table[2].name, "Gravity");
    EXPECT_EQ(s.table[2].units, "mGal");
    EXPECT_EQ(s.table[3].name, "Z");
    EXPECT_EQ(s.table[3].units, "m");
    EXPECT_EQ(s.table[0].units, "");
    EXPECT_FALSE(s.s.LabelsFromHeader("A B"));
    EXPECT_EQ(s.table[0].name, "X");
    // The part after a colon when the whole line does not fit.
    EXPECT_TRUE(s.s.LabelsFromHeader("Columns: P Q R S"));
    EXPECT_EQ(s.table[0].name, "P");

    Settings cg5({"Date-Time-Gravity", "2003/05/12 10:30:15 980.1"}, 0, 1);
    cg5.s.ChangeRowsToSkip(1);
    EXPECT_TRUE(cg5.s.LabelsFromHeader("Date-Time-Gravity"));
    EXPECT_EQ(cg5.s.labels, (std::vector<std::string>{"Date", "Time", "Gravity"}));
}

TEST(AsciiSettings, HeaderDelimiters)
{
    Settings s({"1 2 3"});
    EXPECT_EQ(s.s.HeaderDelimiterText(), "\n, \t");
    Settings csv({"1,2,3"}, 1);
    EXPECT_EQ(csv.s.HeaderDelimiterText(), "\n,");
    s.s.SetDelimiters(true, true, true, true, '|', true);
    EXPECT_EQ(s.s.HeaderDelimiterText(), "\n,\t; |");
}
