// The Formula Calculator in the running program, offscreen: opened by the Transform command over real survey
// files, Check Formula and Apply with what they store and list, Undo of an Apply, the Result list, the keypad and
// the editing buttons, formula files, and the look of a key.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "FormulaCalculatorDlg.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "session_test_util.h"
#include "ss_program.h"

using sstest::Channel;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Display positions of the calculation fixture's channels (each named by its column symbol).
enum { A, B, C, D, E, F, G, H, I, J, K, L, kChannelCount };

// Three lines (8, 3 and 5 locations) with the channels the checks need: A double (2 decimals, zeros at row 3 of
// the first and last line and at row 7 of the first), B float (4 decimals), C int, D short, E text, F a date,
// G degrees, H a double target without decimals, I an int and J a short target, K values at the integer
// types' range edges, L a double holding a NaN and an infinity.
kvtest::SurveyFixture CalculationFixture()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 8}, {"L2", 3}, {"L3", 5}};
    // Each channel holds 16 values, one line after the other: indexes 0 to 7 are the first line, 8
    // to 10 the second, 11 to 15 the third. The zero of A at index 13 is therefore row 3 of the
    // third line.
    std::vector<double> h, small, l(16, 2.0);
    for (int i = 0; i < 16; ++i) {
        // Values with far more than six decimals, so a value rounded or passed through a text on
        // its way to an undo would no longer match bit for bit.
        h.push_back(100.123456789012 + i / 7.0);
        small.push_back(i);
    }
    // Index 1 and 2 are rows 2 and 3 of the first line, the rows the failure checks expect to see
    // listed for L.
    l[1] = kNaN;
    l[2] = kInfinity;
    kvtest::FixtureChannel text = Channel("E", "", 4, {});
    text.width = 4;
    text.texts = std::vector<std::string>(16, "abc");
    f.channels = {
        Channel("A", "", 1, {1, 2, 0, 4, 5, 6, 0, 8, 9, 10, 11, 12, 13, 0, 15, 16}, 0, 2),
        Channel("B", "", 0, std::vector<double>(16, 0.5), 0, 4),
        Channel("C", "", 2, small),
        Channel("D", "", 5, small),
        text,
        Channel("F", "", 1, std::vector<double>(16, 2009.5), 3, 0, 0),
        Channel("G", "", 1, std::vector<double>(16, 45.5), 4, 3, 0),
        Channel("H", "", 1, h),
        Channel("I", "", 2, small),
        Channel("J", "", 5, small),
        Channel("K", "", 1,
                {-2147483647.5, -2147483646.9, 2147483646.9, 2147483647, -32767, -32766.9, 32766.9, 32767, 0, 0, 0, 0,
                 0, 0, 0, 0}),
        Channel("L", "", 1, l),
    };
    return f;
}

// Drives the dialog the way a user does, through its controls, and reads the results from the
// session and not from the sheet. The calculator belongs to the view and exists, hidden, as soon
// as a file is open, so Open has to come before every other helper here.
struct CalculatorFixture : sstest::SheetFixture {
    CFormulaCalculatorDlg* calc = nullptr;

    // A second file of a test takes a suffix of its own.
    void Open(const kvtest::SurveyFixture& f, int readOnly = 0, const std::string& suffix = "")
    {
        if (suffix.empty()) {
            OpenFile(f, readOnly);
        } else {
            // The path carries the name of the running test as well as the suffix, so files of
            // different tests do not meet.
            path = f.Write(kvtest::TestPath(
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix + ".kvt"));
            s = p.Open(path, readOnly);
            ASSERT_NE(s, nullptr);
            view = sstest::Program::View(s);
            doc = sstest::Program::Doc(s);
            ASSERT_NE(view, nullptr);
        }
        calc = dynamic_cast<CFormulaCalculatorDlg*>(view->m_formulaCalculator);
        ASSERT_NE(calc, nullptr);
    }
    // The Transform command over a block of the channel at a display position.
    void Transform(int position, long previous, long current)
    {
        // The selection is made first, because the command takes its target column and its rows
        // from it. SendMessage returns only after the command has been handled, so the dialog can
        // be used on the next line.
        Select(position, previous, current);
        view->SendMessage(WM_COMMAND, ID_SS_TRANSFORM, 0);
    }
    void Formula(const std::string& text) { calc->SetDlgItemText(IDC_FC_FORMULA, text); }
    // Rows are counted from 1 as in the dialog, so row 1 is location 0.
    void Rows(int from, int to)
    {
        calc->SetDlgItemText(IDC_FC_FROM, std::to_string(from));
        calc->SetDlgItemText(IDC_FC_TO, std::to_string(to));
    }
    void Target(int position) { calc->SelectResultColumn(position + 1); }
    void Apply() { kvtest::ClickItem(calc, IDOK); }
    void Check() { kvtest::ClickItem(calc, IDC_FC_CHECK); }
    std::string Result() { return calc->GetDlgItemText(IDC_FC_RESULT); }
    // The value stored in a cell, as a double (the missing marker of its type as 1e30).
    double Stored(int line, int position, long location)
    {
        KVCellValue v;
        // GetProfileData fills the member that fits the channel's type and reports that type in
        // v.type, so only that member may be read. The session wants the channel's index in the
        // file, which can differ from its display position.
        s->GetProfileData(line, s->GetFileChanIndex(position), location, v.f, v.d, v.i, v.l, v.s, v.type);
        switch (v.type) {
        // The float nearest to 1e30 is not the same number as the double 1e30, so the comparison
        // is made in float and the double returned. Each marker becomes 1e30, which lets a test
        // use one value for missing whatever the type. A short of 32767 therefore reads as
        // missing, while an int of 32767 is an ordinary value.
        case DT_FLOAT: return v.f == static_cast<float>(1e30) ? 1e30 : v.f;
        case DT_DOUBLE: return v.d;
        case DT_SHORT: return v.i == 32767 ? 1e30 : v.i;
        default: return v.l == 2147483647 ? 1e30 : v.l;
        }
    }
    std::vector<double> Column(int line, int position)
    {
        std::vector<double> out;
        for (long k = 0; k < s->GetProfileLocationNum(line, 0); ++k) out.push_back(Stored(line, position, k));
        return out;
    }
    // Every stored byte of every channel and line.
    std::string Bytes()
    {
        std::string out;
        for (int position = 0; position < s->GetChannelNumber(); ++position)
            for (int line = 0; line < s->GetRealProfileNumber(); ++line)
                for (long k = 0; k < s->GetProfileLocationNum(line, 0); ++k) {
                    // Compared as raw bytes, so the NaN in L equals itself. With a vector of
                    // doubles a before and after comparison would fail even when nothing had
                    // changed.
                    const double v = Stored(line, position, k);
                    out.append(reinterpret_cast<const char*>(&v), sizeof v);
                }
        return out;
    }
};

// Stricter than ==, which takes 0.0 and -0.0 for equal and a NaN for different from itself.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// ------------------------------------------------------------------------------------------------ apply

TEST_F(CalculatorFixture, ResultsAreStoredAsComputedAndOneUndoGivesTheStoredBytesBack)
{
    Open(CalculationFixture());
    const std::string before = Bytes();
    const std::vector<double> h = Column(0, H);
    // Locations 1 to 3 are rows 2 to 4 in the dialog, so only those three cells may change below.
    Transform(H, 1, 3);
    EXPECT_TRUE(calc->IsWindowVisible());
    EXPECT_EQ(calc->GetDlgItemText(IDC_FC_FROM), "2");
    EXPECT_EQ(calc->GetDlgItemText(IDC_FC_TO), "4");
    Formula("1+1");
    Apply();
    EXPECT_EQ(Column(0, H), (std::vector<double>{h[0], 2, 2, 2, h[4], h[5], h[6], h[7]}));
    EXPECT_EQ(s->GetUndoType(), UNDO_CHANNEL_RANGES);

    // Not through six decimals: a third and a ten-millionth land as computed.
    Formula("1/3");
    Apply();
    EXPECT_TRUE(sameBits(Stored(0, H, 1), 1.0 / 3.0)) << Stored(0, H, 1);
    // With six decimals this result would be stored as plain zero, so the bit comparison tells the
    // computed value from its preview text.
    Formula("1/10000000");
    Apply();
    EXPECT_TRUE(sameBits(Stored(0, H, 2), 1e-7)) << Stored(0, H, 2);
    EXPECT_EQ(Result(), "0.000000");  // the preview keeps six decimals

    // Three Applies were made and each left one undo record, so three steps back must restore the
    // bytes from before the first.
    for (int k = 0; k < 3; ++k) s->DoUndoFrmApp();
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

TEST_F(CalculatorFixture, RowAndFrowCountAcrossLinesWithDeletedLinesAndLocationsKeptAsTheyWere)
{
    Open(CalculationFixture());
    // The second line and row 5 of the first are marked as deleted before the bytes are taken, so
    // the final comparison starts from the marked state.
    s->MarkProfileRealIndex(1, 1);
    s->MarkLocation(0, 4, 1);
    const std::string before = Bytes();
    const double kept = Stored(0, H, 4);
    Transform(H, 0, 0);
    Formula("ROW*1000+FROW");
    // All Rows has to be clicked first, as it is what enables All Lines.
    kvtest::ClickItem(calc, IDC_FC_ALL_ROWS);
    EXPECT_EQ(calc->GetDlgItemText(IDC_FC_TO), "8");
    EXPECT_TRUE(calc->GetDlgItem(IDC_FC_ALL_LINES)->IsWindowEnabled());
    kvtest::ClickItem(calc, IDC_FC_ALL_LINES);
    Apply();
    // Rows in the file before each line. Row 2 of the third line gives 2 * 1000 + (11 + 2) = 2013:
    // ROW starts again in each line, while FROW runs on and also counts the rows of the deleted
    // second line and the deleted row 5. The deleted line is calculated like the others, and only
    // the deleted location keeps its value.
    const long before1[] = {0, 8, 11};
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        const std::vector<double> column = Column(line, H);
        for (long r = 1; r <= static_cast<long>(column.size()); ++r) {
            if (line == 0 && r == 5) {
                EXPECT_TRUE(sameBits(column[4], kept));
            } else {
                EXPECT_EQ(column[static_cast<std::size_t>(r - 1)], r * 1000 + r + before1[line]);
            }
        }
    }
    EXPECT_EQ(s->GetUndoTotalProfile(), 3);
    s->DoUndoFrmApp();
    EXPECT_EQ(Bytes(), before);
}

TEST_F(CalculatorFixture, TheTargetTakesTheLargestDecimalsOfTheColumnsNamed)
{
    Open(CalculationFixture());
    // H starts with no number of decimals set. A has 2 and B has 4, and the larger one is taken
    // over.
    ASSERT_EQ(s->GetChannelNumDecPlaces(s->GetFileChanIndex(H)), -1);
    Transform(H, 0, 1);
    Formula("A+B");
    Apply();
    EXPECT_EQ(s->GetChannelNumDecPlaces(s->GetFileChanIndex(H)), 4);
    EXPECT_EQ(Stored(0, H, 1), 2.5);
}

TEST_F(CalculatorFixture, FailedRowsAreWrittenAsMissingAndListedOnce)
{
    Open(CalculationFixture());
    // A is 0 in rows 3 and 7 of the first line, and again in row 3 of the third; with all lines
    // the 3 is still listed once. INT fails when its argument leaves the int range: 1 and 2 times
    // 1000000000 fit, 4 times does not, so rows 4, 5, 6 and 8 fail while the zeros in rows 3 and 7
    // pass.
    const struct {
        std::string formula;
        bool allLines;
        std::string listed;
        std::vector<long> missing;  // rows of the first line
    } cases[] = {
        {"1/A", false, "Error occured for row(s): 3,7", {3, 7}},
        {"1/A", true, "Error occured for row(s): 3,7", {3, 7}},
        {"LN(A)", false, "Error occured for row(s): 3,7", {3, 7}},
        {"L+1", false, "Error occured for row(s): 2,3", {2, 3}},
        {"INT(A*1000000000)", false, "Error occured for row(s): 4,5,6,8", {4, 5, 6, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        Transform(H, 0, 0);
        Formula(c.formula);
        kvtest::ClickItem(calc, IDC_FC_ALL_ROWS);
        if (c.allLines) kvtest::ClickItem(calc, IDC_FC_ALL_LINES);
        Apply();
        EXPECT_EQ(Result(), c.listed);
        for (long r = 1; r <= 8; ++r) {
            const bool missing = std::find(c.missing.begin(), c.missing.end(), r) != c.missing.end();
            EXPECT_EQ(Stored(0, H, r - 1) == 1e30, missing) << r;
        }
        if (c.allLines) {
            // Row 3 of the third line failed as well and must be missing, even though the list
            // does not say which line a row belongs to.
            EXPECT_EQ(Stored(2, H, 2), 1e30);
        }
        // All Rows is a switch, and a second click turns it off. Without this reset the click at
        // the start of the next case would switch it off instead of on.
        calc->CheckDlgButton(IDC_FC_ALL_LINES, 0);
        kvtest::ClickItem(calc, IDC_FC_ALL_ROWS);
    }
    // A row with a text column among its names is missing and not listed; the preview says "*".
    Transform(H, 0, 7);
    Formula("E+1");
    Check();
    EXPECT_EQ(Result(), "*");
    Apply();
    EXPECT_EQ(Column(0, H), std::vector<double>(8, 1e30));
    EXPECT_EQ(Result(), "*");
}

TEST_F(CalculatorFixture, IntegerTargetsTruncateAndShortTargetsKeepStrictlyInsideTheirRange)
{
    Open(CalculationFixture());
    const double m = 1e30;
    // The value must lie strictly between the negative and the positive limit before its fraction
    // is cut off towards zero. For an int, -2147483646.9 becomes -2147483646, while -2147483647.5
    // and 2147483647 are missing. For a short, -32766.9 becomes -32766, but -32767 and 32767 are
    // already outside.
    const struct {
        int target;
        std::vector<double> expected;
    } cases[] = {
        {I, {m, -2147483646, 2147483646, m, -32767, -32766, 32766, 32767}},
        {J, {m, m, m, m, m, -32766, 32766, m}},
    };
    for (const auto& c : cases) {
        Transform(c.target, 0, 7);
        Formula("K");
        // The preview works on the first row of the range. K is out of range there for both
        // targets, hence the asterisk.
        Check();
        EXPECT_EQ(Result(), "*");
        Apply();
        EXPECT_EQ(Column(0, c.target), c.expected);
    }
    // The preview of an integer target truncates.
    Transform(I, 1, 1);
    Formula("K");
    Check();
    EXPECT_EQ(Result(), "-2147483646");
}

TEST_F(CalculatorFixture, ADateTargetGetsTheMissingValueAndADegreeTargetTheComputedDegrees)
{
    Open(CalculationFixture());
    // A*1.5 can be computed in each of these rows, yet a date column takes no calculated number:
    // rows 1 to 4 become missing, and the rows outside the range keep 2009.5.
    Transform(F, 0, 3);
    Formula("A*1.5");
    Apply();
    EXPECT_EQ(Column(0, F), (std::vector<double>{1e30, 1e30, 1e30, 1e30, 2009.5, 2009.5, 2009.5, 2009.5}));
    Transform(G, 0, 1);
    Formula("12.345678+A");
    Apply();
    // The sum is stored as plain decimal degrees with no conversion from degrees, minutes and
    // seconds, so it can be compared exactly.
    EXPECT_EQ(Stored(0, G, 0), 12.345678 + 1);
    EXPECT_EQ(Stored(0, G, 1), 12.345678 + 2);
}

TEST_F(CalculatorFixture, CheckFormulaReportsWhatIsWrongAndAFailedCheckRefusesTheApply)
{
    Open(CalculationFixture());
    // The first line has 8 rows, so 5 to 3, a start at 0 and an end at 9 are all refused before
    // the formula matters. A selection of -1 means that the case does not look at it. Positions in
    // the messages count from 1 and selections from 0: position 3 in 2+*3 is the asterisk,
    // selected from 2 to 3.
    const struct {
        int from, to;
        std::string formula;
        std::string result;
        int selectFrom, selectTo;
    } cases[] = {
        {5, 3, "1", "ERROR: Check the row bounds", -1, -1},
        {0, 3, "1", "ERROR: Check the row bounds", -1, -1},
        {1, 9, "1", "ERROR: Check the row bounds", -1, -1},
        {1, 3, "ZZ+1", "ERROR: Error in column name", -1, -1},
        // The character at the position is selected (none past the end).
        {1, 3, "2+", "ERROR: Error in Position 3 found!", 2, 2},
        {1, 3, "2+*3", "ERROR: Error in Position 3 found!", 2, 3},
        {1, 3, "(1+2", "ERROR: Missing close parenthesis", 4, 4},
        {1, 3, "1/0", "ERROR:  (Division by Null)!", 3, 3},
        {3, 3, "1/A", "ERROR:  (Division by Null)!", 3, 3},
        {1, 3, "A/3", "0.333333", 3, 3},
        {2, 3, "sqrt(A)^2+row", "4.000000", 13, 13},
        {1, 3, "LN(A-1)", "*", 7, 7},
    };
    // Gives H as the target once for all cases; the rows are then set by each case itself.
    Transform(H, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        Rows(c.from, c.to);
        Formula(c.formula);
        Check();
        EXPECT_EQ(Result(), c.result);
        if (c.selectFrom >= 0) {
            int from = 0, to = 0;
            dynamic_cast<CEdit*>(calc->GetDlgItem(IDC_FC_FORMULA))->GetSel(from, to);
            EXPECT_EQ(from, c.selectFrom);
            EXPECT_EQ(to, c.selectTo);
        }
        // Only a text that begins with ERROR counts as a failed check. LN(A-1) has no value in row
        // 1, where A is 1, and previews as an asterisk, but that is a missing value and does not
        // block an Apply. A division by zero in the first row does.
        const bool failed = c.result.rfind("ERROR", 0) == 0;
        EXPECT_EQ(calc->m_checkFailed, failed);
        if (!failed) continue;
        const std::string before = Bytes();
        kvtest::Responder r;
        // Apply must repeat the reason of the check in a message box, then write nothing and leave
        // no undo record.
        r.Expect(c.result, IDOK);
        Apply();
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(s->GetUndoInfoIndex(), 0);
    }
}

TEST_F(CalculatorFixture, AReadOnlyFileIsNotOfferedToTheCalculator)
{
    Open(CalculationFixture(), 1);
    kvtest::Responder r;
    // Registered before the command, because the message comes up while Transform is still
    // running.
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    Transform(H, 0, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_FALSE(calc->IsWindowVisible());
    EXPECT_FALSE(view->m_formulaCalculatorOpened);
}

// ------------------------------------------------------------------------------------------------ the dialog

TEST_F(CalculatorFixture, TheResultListSortsTheSymbolsAsTextAndEachEntryNamesItsOwnColumn)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    // Thirty numeric channels take the symbols A to Z and AA to AD, which is enough for the order
    // as text to differ from the order of the columns: AA comes before B. The text channel added
    // after them must not show up in the list.
    for (int c = 0; c < 30; ++c) f.channels.push_back(Channel("N" + std::to_string(c), "", 1, {1, 2}));
    kvtest::FixtureChannel text = Channel("T", "", 4, {});
    text.texts = {"a", "b"};
    f.channels.push_back(text);
    Open(f);
    Transform(0, 0, 1);
    auto* list = dynamic_cast<CComboBox*>(calc->GetDlgItem(IDC_FC_RESULT_LIST));
    ASSERT_EQ(list->GetCount(), 30);
    const char* const first[] = {"A", "AA", "AB", "AC", "AD", "B", "C"};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(list->GetLBText(k), first[k]);
    // Sorting moves the entries, so an index in the list says nothing about the column. The item
    // data does, and it must lead back to the symbol shown.
    for (int k = 0; k < list->GetCount(); ++k)
        EXPECT_EQ(CKVSpreadSheetView::GetColumnLetters(static_cast<int>(list->GetItemData(k))), list->GetLBText(k));
    list->SetCurSel(list->FindStringExact(-1, "AB"));
    Formula("7");
    Apply();
    // AB is position 27, counted from A as 0. Its neighbour AA at 26 must be left as it was, which
    // would show a target that is off by one.
    EXPECT_EQ(Column(0, 27), (std::vector<double>{7, 7}));
    EXPECT_EQ(Column(0, 26), (std::vector<double>{1, 2}));
}

TEST_F(CalculatorFixture, KeysBackspaceAndDeleteEditTheFormulaAtTheSelection)
{
    Open(CalculationFixture());
    Transform(H, 0, 0);
    auto* box = dynamic_cast<CEdit*>(calc->GetDlgItem(IDC_FC_FORMULA));
    // A key replaces the selected text, or inserts at the caret when nothing is selected, and
    // leaves the caret behind what it wrote: sin( put over the B of A+B ends at 6. Backspace and
    // Delete remove a selection if there is one, otherwise the character before or after the
    // caret, and do nothing at the start or the end.
    const struct {
        std::string formula;
        int start, end;
        int button;
        std::string after;
        int caret;
    } cases[] = {
        {"A+B", 2, 3, 7027, "A+sin(", 6},
        {"A+B", 3, 3, 7037, "A+B^2", 5},
        {"", 0, 0, 7042, "3.14159265358979", 16},
        {"AB", 1, 1, IDC_FC_FIRST_LETTER + 25, "AZB", 2},
        {"1", 1, 1, 7056, "1*", 2},
        {"1", 0, 1, IDC_FC_FROW, "frow", 4},
        {"A+B", 0, 0, IDC_FC_BACKSPACE, "A+B", 0},
        {"A+B", 2, 2, IDC_FC_BACKSPACE, "AB", 1},
        {"A+B", 1, 3, IDC_FC_BACKSPACE, "A", 1},
        {"A+B", 3, 3, IDC_FC_DELETE, "A+B", 3},
        {"A+B", 1, 1, IDC_FC_DELETE, "AB", 1},
        {"A+B", 0, 2, IDC_FC_DELETE, "B", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula + " " + std::to_string(c.button));
        Formula(c.formula);
        // Set after the text, so that the caret of the case is not lost when the formula is
        // replaced.
        box->SetSel(c.start, c.end);
        kvtest::ClickItem(calc, c.button);
        EXPECT_EQ(calc->GetDlgItemText(IDC_FC_FORMULA), c.after);
        int from = -1, to = -1;
        box->GetSel(from, to);
        EXPECT_EQ(from, c.caret);
        EXPECT_EQ(to, c.caret);
    }
    // Clear empties the result and the row label too, so nothing of an earlier check stays next to
    // an empty formula.
    kvtest::ClickItem(calc, IDC_FC_CLEAR);
    EXPECT_EQ(calc->GetDlgItemText(IDC_FC_FORMULA), "");
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(calc->GetDlgItemText(IDC_FC_ROW_LABEL), "");

    // Every key shows its caption in its colour; Save and Load keep the system's look.
    EXPECT_EQ(calc->Key(7027)->m_textColour, CFormulaCalculatorDlg::kPurple);
    EXPECT_EQ(calc->Key(7042)->m_textColour, CFormulaCalculatorDlg::kNavy);
    EXPECT_EQ(calc->Key(IDC_FC_FIRST_LETTER)->m_textColour, CFormulaCalculatorDlg::kNavy);
    EXPECT_EQ(calc->Key(7044)->m_textColour, CFormulaCalculatorDlg::kBlue);
    EXPECT_EQ(calc->Key(7058)->m_textColour, CFormulaCalculatorDlg::kRed);
    EXPECT_EQ(calc->Key(IDC_FC_SAVE)->m_textColour, GetSysColor(COLOR_BTNTEXT));
    EXPECT_FALSE(calc->GetDlgItem(IDC_FC_APPLY_ALL)->IsWindowEnabled());
    // The tooltips of the row keys.
    EXPECT_EQ(calc->GetDlgItem(IDC_FC_ROW)->Widget()->toolTip().toStdString(), "current row number in a table");
    EXPECT_EQ(calc->GetDlgItem(IDC_FC_FROW)->Widget()->toolTip().toStdString(), "current row number in a file");
    EXPECT_EQ(calc->GetDlgItem(IDC_FC_SAVE)->Widget()->toolTip().toStdString(), "");
}

TEST_F(CalculatorFixture, EnterInTheFormulaBoxRunsApplyAndExitHidesTheDialogUntilTheNextTransform)
{
    Open(CalculationFixture());
    Transform(H, 0, 1);
    Formula("5");
    // Return must reach Apply and not the text: both rows get the 5, and the formula is read back
    // without a line break.
    kvtest::PressKey(calc->GetDlgItem(IDC_FC_FORMULA), VK_RETURN);
    EXPECT_EQ(Stored(0, H, 0), 5);
    EXPECT_EQ(Stored(0, H, 1), 5);
    EXPECT_EQ(calc->GetDlgItemText(IDC_FC_FORMULA), "5");

    // Exit hides the dialog and does not destroy it, so calc stays valid and the formula 5 is
    // still there at the next Transform.
    kvtest::ClickItem(calc, IDCANCEL);
    EXPECT_FALSE(calc->IsWindowVisible());
    EXPECT_FALSE(view->m_formulaCalculatorOpened);
    // Dragged by its background, it moves with the mouse; the next Transform puts it on the frame's corner.
    Transform(H, 2, 3);
    EXPECT_TRUE(view->m_formulaCalculatorOpened);
    EXPECT_EQ(calc->GetDlgItemText(IDC_FC_FORMULA), "5");
    CRect frame, placed, moved;
    view->GetParentFrame()->GetWindowRect(&frame);
    calc->GetWindowRect(&placed);
    // On the frame's corner (the layer reports a top-level window's place with its border).
    EXPECT_LE(std::abs(placed.left - frame.left), 2);
    EXPECT_LE(std::abs(placed.top - frame.top), 2);
    kvtest::Drag(calc, {CPoint(3, 3), CPoint(13, 8), CPoint(23, 13)});
    calc->GetWindowRect(&moved);
    EXPECT_GT(moved.left, placed.left);
    EXPECT_GT(moved.top, placed.top);
    // A drag may only move the window, never resize it.
    EXPECT_EQ(moved.Size(), placed.Size());
}

TEST_F(CalculatorFixture, AllLinesIsOfferedOnlyForTwoVisibleLinesAndOnlyAfterAllRows)
{
    kvtest::SurveyFixture one;
    one.lines = {{"L1", 3}};
    one.channels = {Channel("A", "", 1, {1, 2, 3})};
    int file = 0;
    // The file with one line never offers All Lines, even with All Rows on. The second has three
    // lines and does. Both files belong to one test, so each gets its own number as a suffix.
    for (const auto& [f, offered] : {std::pair{one, false}, std::pair{CalculationFixture(), true}}) {
        Open(f, 0, std::to_string(file++));
        Transform(0, 0, 0);
        CWnd* allLines = calc->GetDlgItem(IDC_FC_ALL_LINES);
        EXPECT_FALSE(allLines->IsWindowEnabled());
        kvtest::ClickItem(calc, IDC_FC_ALL_ROWS);
        EXPECT_EQ(allLines->IsWindowEnabled(), offered);
        // With All Rows on the bounds are fixed, so the From box is locked until the second click
        // turns the switch off again.
        EXPECT_FALSE(calc->GetDlgItem(IDC_FC_FROM)->IsWindowEnabled());
        kvtest::ClickItem(calc, IDC_FC_ALL_ROWS);
        EXPECT_TRUE(calc->GetDlgItem(IDC_FC_FROM)->IsWindowEnabled());
    }
}

// ------------------------------------------------------------------------------------------------ formula files

namespace {
// Binary mode keeps the line ends as they are in the file. An empty file and one that does not
// exist both give an empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
}  // namespace

TEST_F(CalculatorFixture, FormulaFilesHoldTheFormulaAsTypedAndLoadTheirFirstLine)
{
    Open(CalculationFixture());
    Transform(H, 0, 0);
    int file = 0;
    // A line break in the box is written as CR LF, and loading stops at the first line end, so A+1
    // and B on two lines come back as A+1 alone.
    const struct {
        std::string formula;
        std::string bytes;
        std::string loaded;
    } cases[] = {
        {"sin(A)+1", "sin(A)+1", "sin(A)+1"},
        {"A+1\nB", "A+1\r\nB", "A+1"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const std::string path = kvtest::TestPath("formula-" + std::to_string(file++) + ".fml");
        // An old file of that name would bring up the question whether to replace it, which this
        // test does not expect.
        std::remove(path.c_str());
        kvtest::Responder r;
        r.ExpectSaveFile(path, [](const KVFileDialogRequest& q) {
            EXPECT_EQ(q.defaultExt, "fml");
            EXPECT_EQ(q.filter, "Formula Files (*.fml)|*.fml||");
        });
        Formula(c.formula);
        kvtest::ClickItem(calc, IDC_FC_SAVE);
        EXPECT_EQ(fileBytes(path), c.bytes);
        // Puts a different text in the box, so a load that did nothing could not pass.
        Formula("other");
        r.ExpectOpenFile({path});
        kvtest::ClickItem(calc, IDC_FC_LOAD);
        EXPECT_EQ(calc->GetDlgItemText(IDC_FC_FORMULA), c.loaded);
        EXPECT_TRUE(r.Done());
    }
}

TEST_F(CalculatorFixture, BadFormulaFilesGiveTheReasonOrTheirFirstLine)
{
    Open(CalculationFixture());
    Transform(H, 0, 0);
    const std::string longLine(1000000, '1');
    std::string binary;
    // All byte values in rising order. The line feed is byte 10, so the first line is the ten
    // bytes 0 to 9.
    for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
    // The bytes field only tells whether a file is written at all; what goes into it is content.
    // The limit is tested on both sides: 65535 characters load, a first line of a million is
    // refused with a message.
    const struct {
        std::string name;
        const char* bytes;  // null: no file
        std::string content;
        std::string loaded;
        std::string message;
    } cases[] = {
        {"missing.fml", nullptr, "", "", "File could not be opened\nNo such file or directory"},
        {"empty.fml", "", "", "", ""},
        {"no-line-end.fml", "", "A*2", "A*2", ""},
        {"lines.fml", "", "A\r\nB\nC", "A", ""},
        {"binary.fml", "", binary, binary.substr(0, 10), ""},
        {"long.fml", "", longLine + "\n2", "", "The formula of the file is longer than 65535 characters"},
        {"longest.fml", "", std::string(65535, '2'), std::string(65535, '2'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = kvtest::TestPath(c.name);
        std::remove(path.c_str());
        if (c.bytes) writeBytes(path, c.content);
        Formula("before");
        kvtest::Responder r;
        r.ExpectOpenFile({path});
        if (!c.message.empty()) r.Expect(c.message, IDOK);
        kvtest::ClickItem(calc, IDC_FC_LOAD);
        EXPECT_TRUE(r.Done());
        // What the box shows of the bytes loaded (a box shows no control characters as they are).
        calc->SetDlgItemText(IDC_FC_FORMULA, c.loaded);
        const std::string shown = calc->GetDlgItemText(IDC_FC_FORMULA);
        kvtest::Responder again;
        again.ExpectOpenFile({path});
        if (!c.message.empty()) again.Expect(c.message, IDOK);
        Formula("before");
        kvtest::ClickItem(calc, IDC_FC_LOAD);
        EXPECT_EQ(calc->GetDlgItemText(IDC_FC_FORMULA), c.message.empty() ? shown : "before");
    }
    // A file its user may not read, and a folder that cannot take a new file.
    const std::string secret = kvtest::TestPath("secret.fml");
    writeBytes(secret, "A");
    ::chmod(secret.c_str(), 0600);
    // Mode 0600 leaves the file to its owner, so the load has to run as another user to be
    // refused. The text of the last prompt is handed out as a string and compared outside, and
    // none stands for no prompt at all.
    const std::string seen = RunAsUnprivileged([&] {
        kvtest::Responder r;
        r.ExpectOpenFile({secret});
        r.ExpectContaining("File could not be opened", IDOK);
        calc->OnLoadFormula();
        const auto prompts = r.Seen();
        return prompts.empty() ? std::string("none") : prompts.back().text;
    });
    EXPECT_EQ(seen, "File could not be opened\nPermission denied");
    kvtest::Responder r;
    // Saving uses the same message as loading, with the system's reason on the second line.
    r.ExpectSaveFile(kvtest::TestPath("no-such-folder/x.fml"));
    r.Expect("File could not be opened\nNo such file or directory", IDOK);
    kvtest::ClickItem(calc, IDC_FC_SAVE);
    EXPECT_TRUE(r.Done());
}

TEST_F(CalculatorFixture, ASaveThatCannotBeWrittenWholeKeepsTheFileThatWasThere)
{
    Open(CalculationFixture());
    Transform(H, 0, 0);
    const std::string path = kvtest::TestPath("kept.fml");
    writeBytes(path, "A+1");
    // Four times the size allowed below, so the write must fail partway and not at the opening.
    Formula(std::string(4096, '2'));
    {
        // The limit holds only inside this block and is lifted before the file is read back. The
        // user agrees to the replacement, and still the old formula has to survive when the new
        // one cannot be written in full.
        const kvtest::FileSizeLimit limit(1024);
        kvtest::Responder r;
        r.ExpectSaveFile(path);
        r.ExpectContaining("Do you want to replace it?", IDYES);
        r.Expect("File could not be opened\nFile too large", IDOK);
        kvtest::ClickItem(calc, IDC_FC_SAVE);
        EXPECT_TRUE(r.Done());
    }
    EXPECT_EQ(fileBytes(path), "A+1");
}

// ------------------------------------------------------------------------------------------------ a key's look

TEST_F(CalculatorFixture, AKeyShowsItsCaptionInItsColourShiftedAndSunkenWhenPressedAndEmbossedWhenDisabled)
{
    Open(CalculationFixture());
    Transform(H, 0, 0);
    CKeypadButton* key = calc->Key(7027);  // "sin", purple
    auto* button = qobject_cast<QPushButton*>(key->Widget());
    ASSERT_NE(button, nullptr);
    // Caption pixels: of the purple hue (the edges of the glyphs are blended with the face).
    auto purple = [](QRgb p) {
        return qRed(p) - qGreen(p) > 30 && qBlue(p) - qGreen(p) > 30;
    };
    struct Look {
        QImage image;
        QRect caption;  // the pixels of the caption colour
    };
    // Saves a picture for the eye and measures a separate grab. The caption is the smallest
    // rectangle around all purple pixels, and it stays empty when there are none. One fixed pixel
    // format makes the images comparable.
    auto look = [&](const char* name) {
        kvtest::RenderToPng(key, kvtest::ArtefactPath(name));
        Look l;
        l.image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < l.image.height(); ++y)
            for (int x = 0; x < l.image.width(); ++x)
                if (purple(l.image.pixel(x, y))) l.caption |= QRect(x, y, 1, 1);
        return l;
    };
    const Look released = look("key-released.png");
    ASSERT_FALSE(released.caption.isEmpty());
    // setDown changes only the look and does not click, so no sin( is written to the formula. It
    // is undone before the next picture, since pressed and disabled are to be seen apart.
    button->setDown(true);
    const Look pressed = look("key-pressed.png");
    button->setDown(false);
    EXPECT_EQ(pressed.caption, released.caption.translated(1, 1));
    const int h = released.image.height();
    const QRgb dark = qRgb(GetRValue(GetSysColor(COLOR_3DDKSHADOW)), GetGValue(GetSysColor(COLOR_3DDKSHADOW)),
                           GetBValue(GetSysColor(COLOR_3DDKSHADOW)));
    // The sunken border is probed in the middle of the left and of the top edge, away from the
    // corners.
    EXPECT_EQ(pressed.image.pixel(0, h / 2), dark);
    EXPECT_EQ(pressed.image.pixel(released.image.width() / 2, 0), dark);
    EXPECT_NE(released.image.pixel(0, h / 2), dark);
    key->EnableWindow(FALSE);
    const Look disabled = look("key-disabled.png");
    // A disabled key has no purple left, so its caption is gone from the measurement while the
    // picture still differs from the released one.
    EXPECT_TRUE(disabled.caption.isEmpty());
    EXPECT_NE(disabled.image, released.image);
    key->EnableWindow(TRUE);

    std::string caption = "&Apply";
    // The function changes the string in place and returns where the ampersand stood, or -1 when
    // there was none.
    EXPECT_EQ(CKeypadButton::RemoveMnemonic(caption), 0);
    EXPECT_EQ(caption, "Apply");
    caption = "x^2";
    EXPECT_EQ(CKeypadButton::RemoveMnemonic(caption), -1);
}

TEST_F(CalculatorFixture, TheUndoRecordReadsTheStoredValuesOfALineInOneBlockAsCellByCell)
{
    Open(CalculationFixture());
    for (int position = 0; position < kChannelCount; ++position)
        for (int line = 0; line < 3; ++line) {
            SCOPED_TRACE(std::to_string(position) + " " + std::to_string(line));
            const long n = s->GetProfileLocationNum(line, 0);
            std::vector<std::string> cells;
            // Starts at location 1 and not 0, so a block read that ignored its start would give
            // shifted texts. A line of 8 locations gives 7 texts. All twelve channels take part,
            // and with them the text, the date and the NaN.
            for (long k = 1; k < n; ++k) cells.push_back(doc->GetStoredCellText(line, position, k));
            EXPECT_EQ(doc->GetStoredColumnTexts(line, position, 1, n - 1), cells);
        }
}
