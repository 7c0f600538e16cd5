// The Print Selection and Page Margin dialog through the spreadsheet's command, offscreen: what it shows, how
// its choices block each other, the clamps and refusals of its boxes, the margins through the page setup,
// the printer through the print dialog, and the settings it leaves in the view.
#include <gtest/gtest.h>

#include "kv/spreadsheet/PrintSelectionDlg.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/commdlg.h"
#include "ss_dialog_driver.h"
#include "ss_program.h"

using namespace sstest;
using D = CPrintSelectionDlg;

namespace {

// Each test opens a file, drives the dialog inside Run and then checks the members of the view,
// which is where accepted choices are kept between openings. The default printer belongs to the
// whole application, so TearDown puts it back to a fresh setup and no test inherits the printer
// another one chose.
struct SelectionFixture : sstest::SheetFixture {
    void TearDown() override { KVDefaultPrinter() = KVPrinterSetup{}; }

    // Three lines of 10, 20 and 30 locations, four channels.
    void OpenThreeLines()
    {
        kvtest::SurveyFixture f;
        f.lines = {{"Alpha", 10}, {"Beta", 20}, {"Gamma", 30}};
        // Every channel needs one value for each location of the file, 10 + 20 + 30 = 60.
        for (const char* name : {"X", "Y", "Grav", "Mag"})
            f.channels.push_back(Channel(name, "", 1, std::vector<double>(60, 1.0)));
        OpenFile(f);
        // The middle line is made current so that its 20 points cannot be confused with the first
        // line's 10 or the file's 60.
        s->SetCurrentProfile(1);
    }
    // Opens the dialog through the command and runs body on it; body answers the button that ends it.
    void Run(const std::function<std::intptr_t(D&)>& body)
    {
        // The dialog is modal, so SendMessage returns only once it has ended. The body must
        // therefore be registered before the command is sent, and what the view has stored can be
        // checked as soon as Run returns. Done fails the test if the dialog never appeared.
        kvtest::Responder r;
        r.ExpectDialog<D>(D::IDD, body);
        view->SendMessage(WM_COMMAND, ID_SS_PRINT_SELECTION, 0);
        EXPECT_TRUE(r.Done());
    }
    static bool Enabled(D& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
    // Sends the parent the notice an edit box gives when it loses the focus, without moving the
    // focus, so that the correction of a row box runs exactly when the test asks for it.
    static void Leave(D& dlg, int id) { dlg.GetDlgItem(id)->KVNotifyParent(EN_KILLFOCUS); }
};

}  // namespace

TEST_F(SelectionFixture, ShowsTheCurrentLineAndTheFileAndStartsFromTheViewsSettings)
{
    OpenThreeLines();
    Run([&](D& dlg) -> std::intptr_t {
        EXPECT_EQ(Text(dlg, D::IDC_LINE_NAME), "Beta");
        EXPECT_EQ(Text(dlg, D::IDC_LINE_POINTS), "20");
        EXPECT_EQ(Text(dlg, D::IDC_LINE_COUNT), "3");
        EXPECT_EQ(Text(dlg, D::IDC_TOTAL_POINTS), "60");
        for (int id : {D::IDC_LINE_NAME, D::IDC_LINE_POINTS, D::IDC_LINE_COUNT, D::IDC_TOTAL_POINTS})
            EXPECT_FALSE(Enabled(dlg, id)) << id;
        EXPECT_EQ(Text(dlg, D::IDC_FIRST_ROW), "1");
        EXPECT_EQ(Text(dlg, D::IDC_LAST_ROW), "20");
        EXPECT_FALSE(Enabled(dlg, D::IDC_FIRST_ROW));
        EXPECT_FALSE(Enabled(dlg, D::IDC_FIRST_COLUMN));
        EXPECT_EQ(List(dlg, D::IDC_FIRST_COLUMN).GetCount(), 4);
        EXPECT_EQ(List(dlg, D::IDC_FIRST_COLUMN).GetLBText(2), "Grav");
        // The item data is the channel's column counted from 1, one more than its place in the
        // list. This is the number the view stores: places 0 and 3 become columns 1 and 4 below.
        EXPECT_EQ(List(dlg, D::IDC_FIRST_COLUMN).GetItemData(2), 3u);
        EXPECT_EQ(List(dlg, D::IDC_FIRST_COLUMN).GetCurSel(), 0);
        EXPECT_EQ(List(dlg, D::IDC_LAST_COLUMN).GetCurSel(), 3);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_ALL_ROWS));
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_ALL_COLUMNS));
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_OVER_THEN_DOWN));
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_CURRENT_PROFILE));
        return IDOK;
    });
    EXPECT_EQ(view->m_printFirstColumn, 1);
    EXPECT_EQ(view->m_printLastColumn, 4);
    // 1 stands for the current profile; choosing all profiles stores 0, as the next test shows.
    EXPECT_EQ(view->m_printLinesMode, 1);
}

TEST_F(SelectionFixture, AllProfilesBlocksTheRowRangeButNotTheColumnRange)
{
    OpenThreeLines();
    Run([&](D& dlg) -> std::intptr_t {
        kvtest::ClickItem(&dlg, D::IDC_ROW_RANGE);
        EXPECT_TRUE(Enabled(dlg, D::IDC_FIRST_ROW));
        // This number must be dropped when all profiles are chosen, since a row range belongs to
        // one line.
        Put(dlg, D::IDC_FIRST_ROW, "5");
        kvtest::ClickItem(&dlg, D::IDC_ALL_PROFILES);
        // Back to every row of the line, the boxes shut.
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_ALL_ROWS));
        EXPECT_FALSE(Enabled(dlg, D::IDC_FIRST_ROW));
        EXPECT_EQ(Text(dlg, D::IDC_FIRST_ROW), "1");
        // With all profiles chosen, a click on the row range does not take: All Rows remains
        // checked and the boxes stay shut.
        kvtest::ClickItem(&dlg, D::IDC_ROW_RANGE);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_ALL_ROWS));
        EXPECT_FALSE(dlg.IsDlgButtonChecked(D::IDC_ROW_RANGE));
        EXPECT_FALSE(Enabled(dlg, D::IDC_LAST_ROW));
        kvtest::ClickItem(&dlg, D::IDC_COLUMN_RANGE);
        EXPECT_TRUE(Enabled(dlg, D::IDC_FIRST_COLUMN));
        EXPECT_TRUE(Enabled(dlg, D::IDC_LAST_COLUMN));
        // Places 1 and 2 in the lists are stored as columns 2 and 3.
        Pick(dlg, D::IDC_FIRST_COLUMN, 1);
        Pick(dlg, D::IDC_LAST_COLUMN, 2);
        kvtest::ClickItem(&dlg, D::IDC_DOWN_THEN_OVER);
        return IDOK;
    });
    EXPECT_EQ(view->m_printLinesMode, 0);
    EXPECT_EQ(view->m_printRowsMode, 0);
    EXPECT_EQ(view->m_printColumnsMode, 1);
    EXPECT_EQ(view->m_printFirstColumn, 2);
    EXPECT_EQ(view->m_printLastColumn, 3);
    EXPECT_EQ(view->m_sheetOrder, 1);

    // Opening again shows what Apply stored; All Columns puts the lists back on the whole file.
    Run([&](D& dlg) -> std::intptr_t {
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_ALL_PROFILES));
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_COLUMN_RANGE));
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_DOWN_THEN_OVER));
        EXPECT_EQ(List(dlg, D::IDC_FIRST_COLUMN).GetCurSel(), 1);
        EXPECT_EQ(List(dlg, D::IDC_LAST_COLUMN).GetCurSel(), 2);
        EXPECT_TRUE(Enabled(dlg, D::IDC_LAST_COLUMN));
        kvtest::ClickItem(&dlg, D::IDC_ALL_COLUMNS);
        EXPECT_EQ(List(dlg, D::IDC_FIRST_COLUMN).GetCurSel(), 0);
        EXPECT_EQ(List(dlg, D::IDC_LAST_COLUMN).GetCurSel(), 3);
        EXPECT_FALSE(Enabled(dlg, D::IDC_FIRST_COLUMN));
        // The current profile has to be chosen first, because the row range is blocked while all
        // profiles are on.
        kvtest::ClickItem(&dlg, D::IDC_CURRENT_PROFILE);
        kvtest::ClickItem(&dlg, D::IDC_ROW_RANGE);
        EXPECT_TRUE(dlg.IsDlgButtonChecked(D::IDC_ROW_RANGE));
        Put(dlg, D::IDC_FIRST_ROW, "4");
        Put(dlg, D::IDC_LAST_ROW, "9");
        return IDOK;
    });
    EXPECT_EQ(view->m_printColumnsMode, 0);
    EXPECT_EQ(view->m_printRowsMode, 1);
    EXPECT_EQ(view->m_printFirstRow, 4);
    EXPECT_EQ(view->m_printLastRow, 9);
    Run([&](D& dlg) -> std::intptr_t {
        EXPECT_EQ(Text(dlg, D::IDC_FIRST_ROW), "4");
        EXPECT_EQ(Text(dlg, D::IDC_LAST_ROW), "9");
        EXPECT_TRUE(Enabled(dlg, D::IDC_FIRST_ROW));
        return IDCANCEL;
    });
}

TEST_F(SelectionFixture, LeavingARowBoxKeepsItWithinTheLine)
{
    OpenThreeLines();
    Run([&](D& dlg) -> std::intptr_t {
        kvtest::ClickItem(&dlg, D::IDC_ROW_RANGE);
        // The current line has 20 points, and only the box being left is corrected. A To row of
        // 500 comes down to 20, a To row of 3 goes up to the From row 7, a From row of 150 comes
        // down to 20, and 5 to 12 stays as it is.
        struct Case {
            const char* first;
            const char* last;
            int leave;
            const char* firstAfter;
            const char* lastAfter;
        } cases[] = {
            {"1", "500", D::IDC_LAST_ROW, "1", "20"},
            {"7", "3", D::IDC_LAST_ROW, "7", "7"},
            {"150", "20", D::IDC_FIRST_ROW, "20", "20"},
            {"5", "12", D::IDC_FIRST_ROW, "5", "12"},
        };
        for (const Case& c : cases) {
            // Both boxes are filled before either is left, because the limit for one can depend on
            // the other.
            Put(dlg, D::IDC_FIRST_ROW, c.first);
            Put(dlg, D::IDC_LAST_ROW, c.last);
            Leave(dlg, c.leave);
            EXPECT_EQ(Text(dlg, D::IDC_FIRST_ROW), c.firstAfter) << c.first << " " << c.last;
            EXPECT_EQ(Text(dlg, D::IDC_LAST_ROW), c.lastAfter) << c.first << " " << c.last;
        }
        return IDCANCEL;
    });
    // Cancel leaves the view as it was.
    EXPECT_EQ(view->m_printRowsMode, 0);
}

TEST_F(SelectionFixture, ApplyRefusesWhatCannotBePrinted)
{
    OpenThreeLines();
    Run([&](D& dlg) -> std::intptr_t {
        // The row boxes only count while a row range is chosen.
        Put(dlg, D::IDC_FIRST_ROW, "junk");
        // The text typed while all rows were chosen is still in the box, and it starts to matter
        // once the range is switched on.
        kvtest::ClickItem(&dlg, D::IDC_ROW_RANGE);
        Refused(dlg, "Please enter an integer.");
        // Both are integers but lie below the first row, so they get the message about the range
        // and not the one about the form.
        for (const char* bad : {"0", "-3"}) {
            Put(dlg, D::IDC_FIRST_ROW, bad);
            Refused(dlg, "Please enter an integer between 1 and 2147483647.");
        }
        Put(dlg, D::IDC_FIRST_ROW, "8");
        Put(dlg, D::IDC_LAST_ROW, "0");
        Refused(dlg, "Please enter an integer between 1 and 2147483647.");
        // Leaving the To box would raise it to the From row: the focus stays in the From box.
        dlg.GetDlgItem(D::IDC_FIRST_ROW)->SetFocus();
        Put(dlg, D::IDC_LAST_ROW, "7");
        Refused(dlg, "The range of data recodes is invalid.\nPlease set it again.");
        // Equal rows are a valid range of one row, stored as 8 to 8 at the end.
        Put(dlg, D::IDC_LAST_ROW, "8");
        kvtest::ClickItem(&dlg, D::IDC_COLUMN_RANGE);
        {
            // The lists start at places 0 and 3. Moving From to 2 keeps them in order, so no
            // message is due yet. To at 1 then falls before From and brings the first message, and
            // From at 3 brings the second. The wording depends on which list was changed.
            kvtest::Responder r;
            Pick(dlg, D::IDC_FIRST_COLUMN, 2);  // not after the other: nothing said
            r.Expect("The index of To channel should be more than the index of From channel.\n\nPlease set it again.",
                     IDOK);
            Pick(dlg, D::IDC_LAST_COLUMN, 1);
            r.Expect("The index of From channel should be less than the index of To channel.\n\nPlease set it again.",
                     IDOK);
            Pick(dlg, D::IDC_FIRST_COLUMN, 3);
            EXPECT_TRUE(r.Done());
        }
        // The messages leave the choice as it was made.
        EXPECT_EQ(List(dlg, D::IDC_FIRST_COLUMN).GetCurSel(), 3);
        EXPECT_EQ(List(dlg, D::IDC_LAST_COLUMN).GetCurSel(), 1);
        // A message on picking is only a warning; it is applying that refuses the crossed columns.
        Refused(dlg, "The range of selected columns is invalid.\n\nPlease set it again.");
        // A refused apply stores nothing, so the view still has its earlier column mode.
        EXPECT_EQ(view->m_printColumnsMode, 0);
        // Both lists now stand at place 3, which is accepted as a range of the single column 4.
        Pick(dlg, D::IDC_LAST_COLUMN, 3);
        return IDOK;
    });
    EXPECT_EQ(view->m_printRowsMode, 1);
    EXPECT_EQ(view->m_printFirstRow, 8);
    EXPECT_EQ(view->m_printLastRow, 8);
    EXPECT_EQ(view->m_printFirstColumn, 4);
    EXPECT_EQ(view->m_printLastColumn, 4);
}

TEST_F(SelectionFixture, ApplyWorksOnLinesOfAHundredThousandPointsAndOfNone)
{
    for (const long points : {100000L, 0L}) {
        kvtest::SurveyFixture f;
        f.lines = {{"Long", points}, {"Other", 1}};
        // The second line has one point, hence one value more than the long line needs.
        f.channels = {Channel("G", "", 0, std::vector<double>(static_cast<std::size_t>(points) + 1, 2.0))};
        path = f.Write(kvtest::TestPath("points" + std::to_string(points) + ".kvt"));
        s = p.Open(path);
        ASSERT_NE(s, nullptr);
        view = sstest::Program::View(s);
        ASSERT_NE(view, nullptr);
        s->SetCurrentProfile(0);
        Run([&](D& dlg) -> std::intptr_t {
            EXPECT_EQ(Text(dlg, D::IDC_LINE_POINTS), std::to_string(points));
            // An empty line has no rows to choose from, so that round keeps All Rows.
            if (points > 0) {
                kvtest::ClickItem(&dlg, D::IDC_ROW_RANGE);
                // Both row numbers are beyond what 16 bits can hold, so a cut on the way to the
                // view would show in the checks below.
                Put(dlg, D::IDC_FIRST_ROW, "80000");
                Put(dlg, D::IDC_LAST_ROW, "100000");
            }
            kvtest::ClickItem(&dlg, D::IDC_DOWN_THEN_OVER);
            // The body presses OK itself and looks at KVEnded, which shows that the dialog
            // accepted the choices and closed instead of staying open after a refusal.
            kvtest::ClickItem(&dlg, IDOK);
            EXPECT_TRUE(dlg.KVEnded()) << points << " points";
            return IDOK;
        });
        EXPECT_EQ(view->m_sheetOrder, 1) << points << " points";
        EXPECT_EQ(view->m_printRowsMode, points > 0 ? 1 : 0);
        EXPECT_EQ(view->m_printFirstRow, points > 0 ? 80000 : 1);
        // For the line without points the stored range is 1 to 0, a last row before the first.
        EXPECT_EQ(view->m_printLastRow, points);
    }
}

TEST_F(SelectionFixture, SetMarginGoesThroughThePageSetupInThousandthsOfAnInch)
{
    // An inch is 254 tenths of a millimetre or 1000 thousandths, so the factor is 1000 / 254. One
    // tenth gives 3.94, rounded to 4, and 4 thousandths give 1.016, rounded back to 1. Each pair
    // here survives the trip in both directions.
    struct Conversion {
        int tenths, mils;
    } table[] = {{254, 1000}, {127, 500}, {0, 0}, {1, 4}, {381, 1500}, {-254, -1000}};
    for (const Conversion& c : table) {
        EXPECT_EQ(D::TenthsMmToMils(c.tenths), c.mils) << c.tenths;
        EXPECT_EQ(D::MilsToTenthsMm(c.mils), c.tenths) << c.mils;
    }
    // Back again rounded half away from zero: 250 thousandths are 63.5 tenths.
    EXPECT_EQ(D::MilsToTenthsMm(250), 64);
    EXPECT_EQ(D::MilsToTenthsMm(-250), -64);
    // 2 thousandths are 0.508 tenths and round up to 1; a single one is 0.254 and rounds to 0.
    EXPECT_EQ(D::MilsToTenthsMm(2), 1);
    EXPECT_EQ(D::MilsToTenthsMm(1), 0);

    OpenThreeLines();
    // The top margin is set apart from the others, so a mix-up of sides would show: it must arrive
    // as 500 while the rest arrive as 1000.
    view->m_topMargin = 127;
    Run([&](D& dlg) -> std::intptr_t {
        kvtest::Responder r;
        r.ExpectDialog<CPageSetupDialog>(
            0,
            [](CPageSetupDialog& setup) -> std::intptr_t {
                EXPECT_TRUE(setup.m_psd.Flags & PSD_INTHOUSANDTHSOFINCHES);
                EXPECT_TRUE(setup.m_psd.Flags & PSD_DISABLEPRINTER);
                EXPECT_TRUE(setup.m_psd.Flags & PSD_DISABLEPAPER);
                EXPECT_TRUE(setup.m_psd.Flags & PSD_DISABLEORIENTATION);
                EXPECT_EQ(setup.m_psd.rtMargin.left, 1000);
                EXPECT_EQ(setup.m_psd.rtMargin.top, 500);
                EXPECT_EQ(setup.m_psd.rtMargin.right, 1000);
                EXPECT_EQ(setup.m_psd.rtMargin.bottom, 1000);
                // The order is left, top, right, bottom. In tenths of a millimetre these become
                // 127, 381, 100 (from 100.076) and 64 (from 63.5), the values checked at the end.
                setup.m_psd.rtMargin = RECT{500, 1500, 394, 250};
                return IDOK;
            },
            "pagesetup");
        kvtest::ClickItem(&dlg, D::IDC_SET_MARGIN);
        // Cancel of the page setup changes nothing.
        r.ExpectDialog<CPageSetupDialog>(
            0,
            [](CPageSetupDialog& setup) -> std::intptr_t {
                // None of these may reach the view; 9000 would show up there as 2286.
                setup.m_psd.rtMargin = RECT{9000, 9000, 9000, 9000};
                return IDCANCEL;
            },
            "pagesetup");
        kvtest::ClickItem(&dlg, D::IDC_SET_MARGIN);
        EXPECT_TRUE(r.Done());
        // The margins stay chosen when the dialog is cancelled.
        return IDCANCEL;
    });
    EXPECT_EQ(view->m_leftMargin, 127);
    EXPECT_EQ(view->m_topMargin, 381);
    EXPECT_EQ(view->m_rightMargin, 100);
    EXPECT_EQ(view->m_bottomMargin, 64);
}

TEST_F(SelectionFixture, SetPrinterMakesTheChosenPrinterTheApplications)
{
    OpenThreeLines();
    // A paper set beforehand lets the print dialog prove that it begins with the application's
    // printer and not with a blank setup.
    KVDefaultPrinter().paper = DMPAPER_LETTER;
    const std::string pdf = kvtest::TestPath("chosen.pdf");
    Run([&](D& dlg) -> std::intptr_t {
        kvtest::Responder r;
        r.ExpectDialog<CPrintDialog>(
            0,
            [&](CPrintDialog& shown) -> std::intptr_t {
                EXPECT_EQ(shown.m_setup.paper, DMPAPER_LETTER);  // started from the application's printer
                EXPECT_TRUE(shown.PrintAll());
                shown.m_setup.pdfPath = pdf;
                shown.m_setup.landscape = true;
                return IDOK;
            },
            "print");
        kvtest::ClickItem(&dlg, D::IDC_SET_PRINTER);
        EXPECT_TRUE(r.Done());
        // The selection dialog is cancelled, yet the printer chosen inside it must remain, because
        // accepting the print dialog already made it the application's.
        return IDCANCEL;
    });
    EXPECT_EQ(KVDefaultPrinter().pdfPath, pdf);
    EXPECT_TRUE(KVDefaultPrinter().landscape);
}
