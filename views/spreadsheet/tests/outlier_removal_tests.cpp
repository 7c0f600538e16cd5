// Outlier Removal in the running program offscreen: limits typed into the real boxes, Delete and Set Dummy Value
// over the current line and over every line, the stored values that are no outliers kept bit for bit, and the
// refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "OutlierRemovalDlg.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/controls.h"
#include "ss_fixture.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;

namespace {

// The same value goes into the fixtures as a missing reading and is expected back wherever Set
// Dummy Value has replaced an outlier.
constexpr double M = kvtest::kMissing;

// Opens the dialog through the view's own command, as a user would, and reads it back from the
// view. The check is an EXPECT because gtest's ASSERT macros only work in functions returning
// void. A failed open therefore comes back as null or hidden, and callers assert on the pointer
// before using it.
COutlierRemovalDlg* openOutlierDialog(CKVSpreadSheetView* view)
{
    view->SendMessage(WM_COMMAND, ID_SS_OUTLIER_REMOVAL, 0);
    KVPumpMessages();
    auto* dlg = dynamic_cast<COutlierRemovalDlg*>(view->m_outlierDialog);
    EXPECT_TRUE(dlg && dlg->IsWindowVisible());
    return dlg;
}

// Turns a limit on (when it is off) and types the text into its box, replacing what it showed.
void setLimit(COutlierRemovalDlg* dlg, int check, int box, const std::string& text)
{
    // A click toggles the box, so it is sent only when the limit is off. Calling this again for a
    // limit already on just retypes its number.
    if (!dlg->IsDlgButtonChecked(check)) kvtest::ClickItem(dlg, check);
    auto* edit = dynamic_cast<CEdit*>(dlg->GetDlgItem(box));
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->SetSel(0, -1);
    // Clear removes the selected text, which is why everything is selected first. An empty text
    // then leaves the box empty, a case the refusal test needs.
    edit->Clear();
    if (!text.empty()) kvtest::Type(edit, text);
}

// Presses OK and answers the message that follows. The expected text is registered before the
// click because the message appears while the click is still being handled. The default fits a run
// that went through, even one that had nothing to do.
void apply(COutlierRemovalDlg* dlg, const std::string& answer = "Done!")
{
    kvtest::Responder r;
    r.Expect(answer, IDOK);
    kvtest::ClickItem(dlg, IDOK);
    KVPumpMessages();
}

// Reads one line of a channel as stored. The session allocates the array and hands it over through
// raw, so the unique_ptr takes it at once and frees it after the copy.
std::vector<double> values(CFileSession* s, int channel, int line)
{
    long count = 0;
    double* raw = nullptr;
    s->FillDblArrTotalChanData(channel, count, raw, 0, line);
    std::unique_ptr<double[]> owned(raw);
    return std::vector<double>(raw, raw + count);
}

// Gives a 1 for each location marked as deleted and a 0 for the others. The count is asked for
// with 0 so that marked locations stay in it; asked for with 1, as at the end of the Delete test,
// it leaves them out.
std::vector<int> deleted(CFileSession* s, int line)
{
    std::vector<int> out;
    for (long i = 0; i < s->GetProfileLocationNum(line, 0); ++i) out.push_back(s->IsLocMarkedToDelete(line, i) ? 1 : 0);
    return out;
}

// Compares the bytes, since == would let 0.0 pass for -0.0 and would not notice a value that was
// rewritten that way.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(OutlierRemoval, StatisticsShowAsTheChannelTypeDoes)
{
    // Floating types show six decimals and integer types are cut toward zero, so 41.9 gives 41 and
    // -41.9 gives -41. An integer statistic at or beyond the end of its type shows as "*": 32766.5
    // still reads 32766 in a short, but 32767 does not. The float 1e30 has its own row because,
    // widened to double, it is not equal to the double 1e30.
    const struct {
        double value;
        DataType type;
        const char* text;
    } cases[] = {
        {2.5, DT_DOUBLE, "2.500000"},   {1e30, DT_DOUBLE, "*"},    {static_cast<double>(1e30f), DT_FLOAT, "*"},
        {-0.25, DT_FLOAT, "-0.250000"}, {41.9, DT_INT, "41"},      {-41.9, DT_LONG, "-41"},
        {2147483647.0, DT_INT, "*"},    {3e9, DT_LONG, "*"},       {32766.5, DT_SHORT, "32766"},
        {32767.0, DT_SHORT, "*"},       {-32767.0, DT_SHORT, "*"}, {12.0, DT_TEXT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(COutlierRemovalDlg::FormatStatistic(c.value, c.type), c.text);
    }
}

TEST(OutlierRemoval, DeleteMarksOutsideTheLimitsAndKeepsValuesOnThem)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 6}, {"L2", 2}};
    // The values run on through the lines: L1 takes the first six and L2 gets 100 and -100. The
    // current line's statistics are thus -4 and 7, with the missing value left out, while all
    // lines together reach 100.
    f.channels = {Channel("G", "", 1, {1, 2.5, 3, 7, -4, M, 100, -100})};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("outlier-delete.kvt")));
    ASSERT_NE(s, nullptr);
    COutlierRemovalDlg* dlg = openOutlierDialog(Program::View(s));
    ASSERT_NE(dlg, nullptr);
    // The boxes show the current line's statistics, read-only while their limit is off.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_OR_CHANNEL), "G");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_OR_MINIMUM), "-4.000000");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_OR_MAXIMUM), "7.000000");
    EXPECT_TRUE(dynamic_cast<CEdit*>(dlg->GetDlgItem(IDC_OR_MINIMUM))->IsReadOnly());

    // Nothing on: nothing changes, "Done!".
    apply(dlg);
    EXPECT_EQ(deleted(s, 0), (std::vector<int>{0, 0, 0, 0, 0, 0}));

    // A typed minimum survives a change of scope; the maximum follows the scope.
    setLimit(dlg, IDC_OR_MINIMUM_ON, IDC_OR_MINIMUM, "2.5");
    kvtest::ClickItem(dlg, IDC_OR_ALL_LINES);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_OR_MINIMUM), "2.5");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_OR_MAXIMUM), "100.000000");
    kvtest::ClickItem(dlg, IDC_OR_CURRENT_LINE);
    setLimit(dlg, IDC_OR_MAXIMUM_ON, IDC_OR_MAXIMUM, "7");
    kvtest::ClickItem(dlg, IDC_OR_DELETE);
    apply(dlg);
    // Only 1 and -4 lie below 2.5. The missing value in the last place does not count as above 7
    // and keeps its location until the next step.
    EXPECT_EQ(deleted(s, 0), (std::vector<int>{1, 0, 0, 0, 1, 0})) << "2.5 and 7 sit on the limits and stay";
    EXPECT_EQ(deleted(s, 1), (std::vector<int>{0, 0})) << "another line is untouched";
    EXPECT_TRUE(dlg->IsWindowVisible());

    // The missing values' locations, with the limits and actions off while that is on.
    kvtest::ClickItem(dlg, IDC_OR_DELETE_DUMMIES);
    EXPECT_FALSE(dlg->IsDlgButtonChecked(IDC_OR_MINIMUM_ON));
    EXPECT_FALSE(dlg->GetDlgItem(IDC_OR_DELETE)->IsWindowEnabled());
    EXPECT_FALSE(dlg->IsDlgButtonChecked(IDC_OR_DELETE) || dlg->IsDlgButtonChecked(IDC_OR_SET_DUMMY));
    apply(dlg);
    // Marks add up: the two from the limits remain and the missing value's location joins them.
    EXPECT_EQ(deleted(s, 0), (std::vector<int>{1, 0, 0, 0, 1, 1}));
    kvtest::ClickItem(dlg, IDC_OR_DELETE_DUMMIES);

    // Every point gone: the message, and the dialog hides.
    setLimit(dlg, IDC_OR_MINIMUM_ON, IDC_OR_MINIMUM, "1000");
    // Choosing the missing values cleared the action, so Delete has to be picked again.
    kvtest::ClickItem(dlg, IDC_OR_DELETE);
    kvtest::ClickItem(dlg, IDC_OR_ALL_LINES);
    apply(dlg, "All points are deleted!\nPlease restore a few points.");
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_EQ(s->GetProfileLocationNum(0, 1) + s->GetProfileLocationNum(1, 1), 0);
}

TEST(OutlierRemoval, SetDummyValueOverAllLinesKeepsEveryOtherValueAsStored)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}, {"L2", 3}, {"L3", 2}};
    // Most of these would change if they passed through six decimals or a float on the way back to
    // the file. The two outliers, 250.5 and -300, sit in the first and third lines.
    const std::vector<double> stored = {1.123456789,         2e-8, 250.5, 3.000000001, -7.987654321, 1e-8,
                                        0.30000000000000004, -300, 4.4};
    f.channels = {Channel("G", "", 1, stored)};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("outlier-dummy.kvt")));
    ASSERT_NE(s, nullptr);
    // With the middle line current, both outliers lie outside it, so the run must visit other
    // lines and then return here.
    s->SetCurrentProfile(1);
    COutlierRemovalDlg* dlg = openOutlierDialog(Program::View(s));
    ASSERT_NE(dlg, nullptr);
    setLimit(dlg, IDC_OR_MINIMUM_ON, IDC_OR_MINIMUM, "-100");
    setLimit(dlg, IDC_OR_MAXIMUM_ON, IDC_OR_MAXIMUM, "100");
    kvtest::ClickItem(dlg, IDC_OR_SET_DUMMY);
    kvtest::ClickItem(dlg, IDC_OR_ALL_LINES);
    apply(dlg);
    EXPECT_EQ(s->GetCurrentProfile(), 1) << "the line current before is current after";
    std::vector<double> now;
    for (int line = 0; line < 3; ++line)
        for (double v : values(s, 0, line)) now.push_back(v);
    ASSERT_EQ(now.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(stored[i]);
        if (stored[i] == 250.5 || stored[i] == -300)
            EXPECT_EQ(now[i], M);
        else
            EXPECT_TRUE(sameBits(now[i], stored[i])) << now[i];
    }
    EXPECT_EQ(deleted(s, 0), (std::vector<int>{0, 0, 0, 0})) << "Set Dummy Value deletes no location";
}

TEST(OutlierRemoval, ALimitLeftAsShownIsTheStatisticItself)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}, {"L2", 3}};
    // Shown with six decimals the extremes of the first line lie outside their own limits, and those of the
    // second read as 0.
    const std::vector<double> stored = {1.5, 2.1234564321, -2.1234564321, 4e-8, 1e-8, 2e-8};
    f.channels = {Channel("G", "", 1, stored)};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("outlier-shown.kvt")));
    ASSERT_NE(s, nullptr);
    COutlierRemovalDlg* dlg = openOutlierDialog(Program::View(s));
    ASSERT_NE(dlg, nullptr);
    // The true maximum is 2.1234564321. Were the limit read back from this text, the maximum
    // itself would lie above it and be replaced.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_OR_MAXIMUM), "2.123456");
    kvtest::ClickItem(dlg, IDC_OR_MINIMUM_ON);
    kvtest::ClickItem(dlg, IDC_OR_MAXIMUM_ON);
    kvtest::ClickItem(dlg, IDC_OR_SET_DUMMY);
    apply(dlg);
    s->SetCurrentProfile(1);
    // The line was changed on the session directly, so the dialog is told to reload. Both limits
    // are still on and untyped, and they now follow the second line, 1e-8 to 4e-8.
    Program::View(s)->RefreshToolDialogs();
    EXPECT_EQ(dlg->GetDlgItemText(IDC_OR_MAXIMUM), "0.000000");
    apply(dlg);
    std::vector<double> now = values(s, 0, 0);
    for (double v : values(s, 0, 1)) now.push_back(v);
    ASSERT_EQ(now.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_TRUE(sameBits(now[i], stored[i])) << stored[i];
    // A typed limit is the number typed.
    setLimit(dlg, IDC_OR_MAXIMUM_ON, IDC_OR_MAXIMUM, "0.000000");
    apply(dlg);
    // The text is the same as the one shown before, but now it counts as zero, and all three
    // values lie above it.
    EXPECT_EQ(values(s, 0, 1), (std::vector<double>{M, M, M}));
}

TEST(OutlierRemoval, LimitsThatAreNoNumbersAndReadOnlyFilesAreRefused)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}};
    f.channels = {Channel("G", "", 1, {-5, 1, 2, 50}), Channel("T", "", 4, {})};
    f.channels[1].texts = {"a", "b", "c", "d"};
    const std::string path = f.Write(kvtest::TestPath("outlier-refusals.kvt"));
    CFileSession* s = p.Open(path);
    ASSERT_NE(s, nullptr);
    COutlierRemovalDlg* dlg = openOutlierDialog(Program::View(s));
    ASSERT_NE(dlg, nullptr);
    // An action is chosen so that an accepted limit would change values; unchanged values then
    // prove the refusal.
    kvtest::ClickItem(dlg, IDC_OR_SET_DUMMY);
    for (const char* text : {"", "*", "low", " x1"}) {
        SCOPED_TRACE(text);
        setLimit(dlg, IDC_OR_MINIMUM_ON, IDC_OR_MINIMUM, text);
        apply(dlg, "Incorrect Value!");
        EXPECT_TRUE(dlg->Refused());
        EXPECT_TRUE(dlg->IsWindowVisible());
        EXPECT_EQ(values(s, 0, 0), (std::vector<double>{-5, 1, 2, 50}));
    }
    // A number followed by other text is its number.
    setLimit(dlg, IDC_OR_MINIMUM_ON, IDC_OR_MINIMUM, "0 mGal");
    apply(dlg);
    // The limit is read as 0, so only -5 falls below it.
    EXPECT_EQ(values(s, 0, 0), (std::vector<double>{M, 1, 2, 50}));

    // A text channel reads as missing everywhere: deleting dummy points leaves it whole.
    s->SetDisplayCurrentChannel(1);
    Program::View(s)->RefreshToolDialogs();
    kvtest::ClickItem(dlg, IDC_OR_DELETE_DUMMIES);
    apply(dlg);
    EXPECT_EQ(deleted(s, 0), (std::vector<int>{0, 0, 0, 0}));
    kvtest::ClickItem(dlg, IDC_OR_DELETE_DUMMIES);

    // Read-only: Set Dummy Value is refused; Delete only marks locations and goes on.
    f.channels.pop_back();
    // The fixture still holds the original numbers, so this new file starts with -5 again whatever
    // was done to the first one.
    ASSERT_TRUE(p.run.app->OpenSurveyFile(OSM_OPEN, nullptr, f.Write(kvtest::TestPath("outlier-read-only.kvt")), 1));
    KVPumpMessages();
    CFileSession* ro = p.run.app->GetActiveSession();
    ASSERT_TRUE(ro && ro->GetFileMode() == SVY_READ_ONLY);
    COutlierRemovalDlg* rdlg = openOutlierDialog(Program::View(ro));
    ASSERT_NE(rdlg, nullptr);
    setLimit(rdlg, IDC_OR_MAXIMUM_ON, IDC_OR_MAXIMUM, "10");
    kvtest::ClickItem(rdlg, IDC_OR_SET_DUMMY);
    apply(rdlg, "There is no active file opened in Read-Write Mode");
    EXPECT_EQ(values(ro, 0, 0), (std::vector<double>{-5, 1, 2, 50}));
    kvtest::ClickItem(rdlg, IDC_OR_DELETE);
    apply(rdlg);
    // Only 50 is above 10. The mark is accepted here although writing a value was refused just
    // before.
    EXPECT_EQ(deleted(ro, 0), (std::vector<int>{0, 0, 0, 1}));
}
