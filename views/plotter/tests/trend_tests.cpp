// Linear Trend Removal through its real modeless dialog: the trend taken out in place and into a new channel, the
// rows and lines it covers, points picked in the plot and following the X axis, and what it refuses.
#include <cmath>

#include "PlotSettingsDlgs.h"
#include "TrendRemovalDlg.h"
#include "kv/testing/ui_driver.h"
#include "plotter_test_util.h"

using namespace kvplottest;

namespace {

// X runs 0, 1, ..., 99; A is 15 everywhere but with fine decimals; B is a second channel to write into.
std::string trendSurvey(const std::string& name, std::vector<double> a = {})
{
    // An empty vector asks for the default A. Its values have more digits than a short decimal
    // text holds, so rows passed through rounded text would no longer match the originals.
    if (a.empty()) {
        a.resize(100);
        for (int i = 0; i < 100; ++i) a[static_cast<std::size_t>(i)] = 15 + i * 1e-9 + 1.0 / 3;
    }
    return WriteLine(name, Ramp(100), {{"A", a}, {"B", Ramp(100, 7.25, 0.125)}});
}

// Reads one line of a channel as doubles. The session hands over an array made with new[], which
// the caller must free, so it is copied into the vector and deleted here. Lines count from 0.
std::vector<double> values(CFileSession* s, int channel, int line = 0)
{
    long n = 0;
    double* v = nullptr;
    s->FillDblArrTotalChanData(channel, n, v, 0, line);
    std::vector<double> out(v, v + n);
    delete[] v;
    return out;
}

// The dialog is modeless, so the command returns while it is still open and no Responder is
// needed. The view holds the pointer. A failed check here does not stop the test, so a caller that
// goes on to use the result should assert that it is not null.
CTrendRemovalDlg* openTrend(PlotterRun& run)
{
    run.view->SendMessage(WM_COMMAND, ID_PLOT_TREND, 0);
    CTrendRemovalDlg* dlg = run.view->m_trendDlg;
    EXPECT_TRUE(dlg && dlg->IsWindowVisible());
    return dlg;
}

void choose(CTrendRemovalDlg* dlg, CComboBox& list, const std::string& text)
{
    // The whole text must match, so "A" cannot land on "A_TR". A failed assertion leaves only this
    // helper; the calling test goes on.
    const int i = list.FindStringExact(-1, text);
    ASSERT_GE(i, 0) << text;
    list.SetCurSel(i);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
}

// The values are passed as text so that tests can also type words, or nothing, into the number
// fields.
void points(CTrendRemovalDlg* dlg, const char* x1, const char* y1, const char* x2, const char* y2)
{
    TypeInto(dlg, IDC_TR_X1, x1);
    TypeInto(dlg, IDC_TR_Y1, y1);
    TypeInto(dlg, IDC_TR_X2, x2);
    TypeInto(dlg, IDC_TR_Y2, y2);
}

// Rows are typed as the user sees them, counted from 1 with both ends included: 40 to 61 covers
// indexes 39 to 60.
void rows(CTrendRemovalDlg* dlg, const char* from, const char* to)
{
    TypeInto(dlg, IDC_TR_FROM, from);
    TypeInto(dlg, IDC_TR_TO, to);
}

// Clicks OK and checks the outcome. A refusal text is queued before the click because the message
// box comes up, and must be answered, while the click is being handled.
void apply(CTrendRemovalDlg* dlg, const std::string& refusal = {})
{
    kvtest::Responder r;
    if (!refusal.empty()) r.Expect(refusal, IDOK);
    kvtest::ClickItem(dlg, IDOK);
    EXPECT_TRUE(r.Done()) << refusal;
}

}  // namespace

TEST(TrendRemoval, OverwriteTakesTheLineOutOfTheRowsAndKeepsTheOthersExactly)
{
    PlotterRun run(trendSurvey("overwrite.kvt"));
    // With X as the axis, the X of each row equals its index, which keeps the expected values
    // below simple.
    run.view->ApplyXChannel(0);
    const std::vector<double> a0 = values(run.session, 1);
    CTrendRemovalDlg* dlg = openTrend(run);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_X_CHANNEL), "X");
    // The list offers X, A and B, so entry 1, selected below, is A, the session's current channel.
    EXPECT_EQ(dlg->m_channelList.GetCount(), 3);
    EXPECT_EQ(dlg->m_lineList.GetCount(), 1);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_FROM), "1");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_TO), "100");
    EXPECT_EQ(dlg->m_channelList.GetCurSel(), 1);
    EXPECT_TRUE(dlg->IsDlgButtonChecked(IDC_TR_CREATE));
    // The suggested name is that of the processed channel with "_TR" added.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_NAME), "A_TR");
    EXPECT_FALSE(dlg->m_outputList.IsWindowVisible());

    // Overwrite needs an existing channel and Create a new name, so the output list and the name
    // field take each other's place.
    kvtest::ClickItem(dlg, IDC_TR_OVERWRITE);
    EXPECT_TRUE(dlg->m_outputList.IsWindowVisible());
    EXPECT_FALSE(dlg->GetDlgItem(IDC_TR_NAME)->IsWindowVisible());
    choose(dlg, dlg->m_outputList, "A");
    // The line rises 10 over 100, a slope of 0.1. What is removed is the slope times the distance
    // from the first point's X, not the line's height: at X = 50 that is 5, and the 10 typed as Y
    // is not subtracted.
    points(dlg, "0", "10", "100", "20");
    rows(dlg, "40", "61");
    apply(dlg);
    const std::vector<double> a = values(run.session, 1);
    ASSERT_EQ(a.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // Rows 40 to 61 are indexes 39 to 60; the rows on either side must keep their values.
        const double want = i >= 39 && i <= 60 ? a0[static_cast<std::size_t>(i)] - 0.1 * i
                                               : a0[static_cast<std::size_t>(i)];
        EXPECT_DOUBLE_EQ(a[static_cast<std::size_t>(i)], want);
    }
    // 15 at X = 50 becomes 10 (the value carries a third and a billionth per row).
    EXPECT_NEAR(a[50], 10 + 1.0 / 3, 1e-6);
    // The plot shows the new values.
    const int curve = run.doc->m_plotData->GetCurveIndex(1);
    // Index 0 belongs to the X axis, so a plotted channel has a positive index. The assertion also
    // protects the array access below.
    ASSERT_GT(curve, 0);
    EXPECT_DOUBLE_EQ(run.doc->CurveData(curve)[50], a[50]);
    // Exit hides the dialog; the command shows it again as it was.
    kvtest::ClickItem(dlg, IDCANCEL);
    // Exit only hides the window, so dlg stays valid, and the second opening finds the same dialog
    // with Overwrite still chosen.
    EXPECT_FALSE(dlg->IsWindowVisible());
    openTrend(run);
    EXPECT_TRUE(dlg->IsDlgButtonChecked(IDC_TR_OVERWRITE));
}

TEST(TrendRemoval, CreateInsertsTheChannelAfterTheProcessedOneAndCopiesTheRest)
{
    std::vector<double> a = Ramp(100, 3, 0.5);
    a[7] = 1e30;  // missing inside the rows
    a[20] = 1e30;  // missing outside them
    PlotterRun run(trendSurvey("create.kvt", a));
    CTrendRemovalDlg* dlg = openTrend(run);
    ASSERT_NE(dlg, nullptr);
    // No X channel was applied, so the axis is the location number, which starts at 1.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_X_CHANNEL), "N");
    const int channels = run.session->GetChannelNumber();
    // Along location numbers: X is 1..100.
    points(dlg, "1", "0", "11", "5");
    // Rows 5 to 10 are indexes 4 to 9, which puts the missing value at 7 inside the range and the
    // one at 20 outside it.
    rows(dlg, "5", "10");
    apply(dlg);
    ASSERT_EQ(run.session->GetChannelNumber(), channels + 1);
    // A position in the file is turned into a channel index here, since the two need not be equal.
    // Position 2 comes straight after X and A, and B moves on to position 3.
    const int made = run.session->GetFileChanIndex(2);
    EXPECT_EQ(run.session->GetChannelName(made), "A_TR");
    EXPECT_EQ(run.session->GetChannelUnits(made), "nT");
    EXPECT_EQ(run.session->GetColumnDataType(made), DT_DOUBLE);
    EXPECT_EQ(run.session->GetChannelName(run.session->GetFileChanIndex(3)), "B");
    const std::vector<double> out = values(run.session, made);
    ASSERT_EQ(out.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const double y = a[static_cast<std::size_t>(i)];
        // X is i + 1 and the first point's X is 1, so 0.5 * i is taken off: at index 4, X is 5 and
        // 2 is removed. Missing values and rows outside the range are copied unchanged.
        const double want = i >= 4 && i <= 9 && y != 1e30 ? y - 0.5 * (i + 1 - 1) : y;
        EXPECT_DOUBLE_EQ(out[static_cast<std::size_t>(i)], want);
    }
    // The plot shows the new channel as a curve.
    EXPECT_GT(run.doc->m_plotData->GetCurveIndex(made), 0);
    // The lists take the new channel in.
    EXPECT_EQ(dlg->m_channelList.GetCount(), 4);

    // Overwriting another channel: a missing input keeps the output's old value there.
    kvtest::ClickItem(dlg, IDC_TR_OVERWRITE);
    choose(dlg, dlg->m_channelList, "A");
    // The points and rows typed for the first run are still in the fields, so this run removes the
    // same line from the same rows.
    choose(dlg, dlg->m_outputList, "B");
    const std::vector<double> b0 = values(run.session, run.session->GetFileChanIndex(3));
    apply(dlg);
    const std::vector<double> b = values(run.session, run.session->GetFileChanIndex(3));
    EXPECT_DOUBLE_EQ(b[7], b0[7]);
    // Index 5 has X = 6, so 2.5 is taken from A's value and the result goes into B. Index 30 is
    // outside the rows, so B keeps its own value there.
    EXPECT_DOUBLE_EQ(b[5], a[5] - 0.5 * 5);
    EXPECT_DOUBLE_EQ(b[30], b0[30]);
}

TEST(TrendRemoval, AllLinesAndAllRows)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}, {"L2", 3}};
    kvtest::FixtureChannel x{"X", "m", 1}, a{"A", "nT", 0};
    // The values of both lines follow one another in a single list, the first 4 for L1 and the
    // last 3 for L2; X starts again at 0 on L2.
    x.values = {0, 1, 2, 3, 0, 1, 2};
    a.values = {5, 6, 7, 8, 10, 11, 1e30};
    f.channels = {x, a};
    PlotterRun run(f.Write(kvtest::TestPath("lines.kvt")));
    run.view->ApplyXChannel(0);
    CTrendRemovalDlg* dlg = openTrend(run);
    kvtest::ClickItem(dlg, IDC_TR_OVERWRITE);
    choose(dlg, dlg->m_outputList, "A");
    kvtest::ClickItem(dlg, IDC_TR_ALL_ROWS);
    EXPECT_FALSE(dlg->GetDlgItem(IDC_TR_FROM)->IsWindowEnabled());
    // To shows the number of locations of the selected line, L1, even though All Rows makes the
    // field irrelevant to the run.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_TO), "4");
    kvtest::ClickItem(dlg, IDC_TR_ALL_LINES);
    points(dlg, "0", "0", "1", "1");
    apply(dlg);
    // The line has slope 1 from X = 0, so X itself is subtracted: 5, 6, 7, 8 less 0, 1, 2, 3
    // leaves 5 everywhere.
    EXPECT_EQ(values(run.session, 1, 0), (std::vector<double>{5, 5, 5, 5}));
    // L2 is covered too, with X counted from its own 0: 10 less 0 and 11 less 1 both give 10. The
    // missing value stays missing.
    const std::vector<double> second = values(run.session, 1, 1);
    EXPECT_EQ(second[0], 10);
    EXPECT_EQ(second[1], 10);
    EXPECT_EQ(second[2], 1e30);
    // Another line with fewer locations lowers To.
    kvtest::ClickItem(dlg, IDC_TR_ALL_ROWS);
    choose(dlg, dlg->m_lineList, "L2");
    // To still held 4 from L1, and L2 has only 3 locations, so choosing it brings the field down
    // to 3.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_TO), "3");
}

TEST(TrendRemoval, PicksFillTheChosenFieldAndFollowTheXAxis)
{
    PlotterRun run(trendSurvey("pick.kvt"));
    CTrendRemovalDlg* dlg = openTrend(run);
    ASSERT_NE(dlg, nullptr);
    // The order fixes the meaning of the vectors compared below: From, To, point 1, point 2.
    const int markers[] = {IDC_TR_MARK_FROM, IDC_TR_MARK_TO, IDC_TR_MARK_P1, IDC_TR_MARK_P2};
    auto shown = [&] {
        std::vector<int> v;
        for (int id : markers) v.push_back(dlg->GetDlgItem(id)->IsWindowVisible() ? 1 : 0);
        return v;
    };
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 0}));
    // A click in the plot picks the nearest location of the current curve.
    auto pick = [&](long location) {
        run.RecordPlot();
        double ymin, ymax;
        run.doc->GetDisplayExtremes(1, ymin, ymax);
        // The click is aimed at the pixel of the curve's own point, so the nearest location is the
        // wanted one. Locations count from 0 here.
        const double y = run.doc->CurveData(1)[location];
        const CPoint at(run.view->XToPixel(run.doc->GetXValue(location)),
                        run.view->DrawnY(1, y, run.view->YScale(1), ymin));
        kvtest::ClickAt(run.view, at);
        KVPumpMessages();
        // Makes sure that the click hit the intended location, so that a wrong field text
        // afterwards points to the dialog and not to the aim.
        EXPECT_EQ(run.session->GetCurrentLocation(), location);
    };

    // Focus alone chooses what a pick fills. X1 and Y1 belong to the same point, so entering
    // either field selects point 1 and a pick fills both.
    dlg->GetDlgItem(IDC_TR_Y1)->SetFocus();
    KVPumpMessages();
    EXPECT_EQ(dlg->m_pickField, TPF_POINT1);
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 1, 0}));
    pick(30);
    // Location 30 counted from 0 is location number 31, the X value while no X channel is set.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_X1), "31");
    // The stored number is compared and not the field's text, which may show fewer digits.
    EXPECT_DOUBLE_EQ(dlg->m_y1, values(run.session, 1)[30]);
    dlg->GetDlgItem(IDC_TR_X2)->SetFocus();
    KVPumpMessages();
    pick(70);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_X2), "71");
    dlg->GetDlgItem(IDC_TR_FROM)->SetFocus();
    KVPumpMessages();
    EXPECT_EQ(shown(), (std::vector<int>{1, 0, 0, 0}));
    pick(4);
    // From takes a row number, so index 4 becomes 5.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_FROM), "5");
    // A click on the marker ends picking: a further pick changes nothing.
    kvtest::ClickItem(dlg, IDC_TR_MARK_FROM);
    EXPECT_EQ(dlg->m_pickField, TPF_NONE);
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 0}));
    // The click still moves the session's current location, as the helper checks, but From must
    // stay at 5.
    pick(9);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_FROM), "5");

    // After Set X Axis the picked points take the new X channel's values ("X" runs 0..99).
    kvtest::Responder r;
    r.ExpectDialog<CSetXAxisDlg>(IDD_SET_X_AXIS, [](CSetXAxisDlg& d) -> std::intptr_t {
        d.List().SetCurSel(1);
        kvtest::ClickItem(&d, IDOK);
        return IDOK;
    });
    run.view->SendMessage(WM_COMMAND, ID_PLOT_X_CHANNEL, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_X_CHANNEL), "X");
    // The picks are remembered as locations and not as numbers: location 30 was 31 on the location
    // axis and is 30 in channel X, and likewise 71 becomes 70.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_X1), "30");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_TR_X2), "70");
}

TEST(TrendRemoval, RefusalsWriteAndInsertNothing)
{
    PlotterRun run(trendSurvey("refuse.kvt"));
    CTrendRemovalDlg* dlg = openTrend(run);
    ASSERT_NE(dlg, nullptr);
    const int channels = run.session->GetChannelNumber();
    const std::vector<double> a0 = values(run.session, 1);
    // Each case spoils one input and leaves the others acceptable, so the message can come only
    // from that input.
    struct Case {
        const char* what;
        const char *x1, *y1, *x2, *y2, *name, *from;
        const char* message;
    };
    // In the second case the two X differ by 0.0000005, which is below the 1e-6 limit and counts
    // as equal. The value 1e30 is the mark for a missing value.
    const Case cases[] = {
        {"equal X", "4", "1", "4", "9", "A_TR", "1",
         "The two points of the trend line have the same X.\nPlease choose points at different X."},
        {"X within 1e-6", "4", "1", "4.0000005", "9", "A_TR", "1",
         "The two points of the trend line have the same X.\nPlease choose points at different X."},
        {"missing Y", "1", "1e30", "4", "9", "A_TR", "1",
         "A point of the trend line has no value.\nPlease choose another point."},
        {"no name", "1", "1", "4", "9", "", "1", "Please type the name of the new channel."},
        {"comma in the name", "1", "1", "4", "9", "A,TR", "1",
         "\"A,TR\" cannot be stored in a survey file: names and units may not contain a comma or a line break."},
        {"X as text", "one", "1", "4", "9", "A_TR", "1", "Please enter a number."},
        {"Y empty", "1", "", "4", "9", "A_TR", "1", "Please enter a number."},
        {"rows as text", "1", "1", "4", "9", "A_TR", "first", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fields are all typed again for every case, since the dialog stays open after a
        // refusal and would otherwise carry over the previous bad text.
        points(dlg, c.x1, c.y1, c.x2, c.y2);
        TypeInto(dlg, IDC_TR_NAME, c.name);
        TypeInto(dlg, IDC_TR_FROM, c.from);
        apply(dlg, c.message);
        EXPECT_TRUE(dlg->IsWindowVisible());
        // The dialog is still set to create a channel, so an insertion made before the refusal
        // would show up in this count.
        EXPECT_EQ(run.session->GetChannelNumber(), channels);
        EXPECT_EQ(values(run.session, 1), a0);
    }
    // Rows outside the line, or From past To: nothing processed, nothing said.
    kvtest::ClickItem(dlg, IDC_TR_OVERWRITE);
    choose(dlg, dlg->m_outputList, "A");
    points(dlg, "1", "0", "2", "5");
    // The line has 100 rows, so 200 to 300 lies wholly outside it, and 60 to 50 contains no row.
    for (const auto& [from, to] : {std::pair{"200", "300"}, std::pair{"60", "50"}}) {
        rows(dlg, from, to);
        // No refusal is passed, as an empty range is not an error: the run ends without a message
        // and without a change.
        apply(dlg);
        EXPECT_EQ(values(run.session, 1), a0);
    }
}

TEST(TrendRemoval, AReadOnlySessionIsRefused)
{
    // The plotter is first started on a writable file; the read-only one is then opened beside it
    // and becomes the active session.
    const std::string writable = trendSurvey("rw.kvt");
    const std::string file = trendSurvey("ro.kvt");
    PlotterRun run(writable);
    ASSERT_NE(run.OpenSession(file, true), nullptr);
    run.Pump();
    // The helpers read through run.session, so it has to be pointed at the read-only session
    // before the plotter is started again on it.
    run.session = run.host.GetActiveSession();
    ASSERT_TRUE(run.session && run.session->GetFileMode() == SVY_READ_ONLY);
    run.session->SetCurrentChannel(1);
    run.StartPlotter();
    ASSERT_NE(run.view, nullptr);
    CTrendRemovalDlg* dlg = openTrend(run);
    ASSERT_NE(dlg, nullptr);
    const int channels = run.session->GetChannelNumber();
    const std::vector<double> a0 = values(run.session, 1);
    // These points are acceptable in themselves, so the file mode is the only ground for refusal.
    // Create and Overwrite are both tried, as each writes in its own way.
    points(dlg, "1", "0", "2", "5");
    apply(dlg, "There is no active file opened in Read-Write Mode");
    kvtest::ClickItem(dlg, IDC_TR_OVERWRITE);
    apply(dlg, "There is no active file opened in Read-Write Mode");
    EXPECT_EQ(run.session->GetChannelNumber(), channels);
    EXPECT_EQ(values(run.session, 1), a0);
}

TEST(TrendRemoval, AnOverwriteOfPlottedChannelZeroReachesItsCurve)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 5}};
    kvtest::FixtureChannel g{"G", "mGal", 1};
    g.values = {10, 11, 12, 13, 14};
    f.channels = {g};
    PlotterRun run(f.Write(kvtest::TestPath("zero.kvt")), false);
    run.StartPlotter();
    ASSERT_NE(run.doc, nullptr);
    const int curve = run.doc->m_plotData->GetCurveIndex(0);
    // Channel index 0 is a real channel here and must not be confused with curve index 0, the X
    // axis; as a plotted channel it has a positive curve index.
    ASSERT_GT(curve, 0);
    CTrendRemovalDlg* dlg = openTrend(run);
    kvtest::ClickItem(dlg, IDC_TR_OVERWRITE);
    choose(dlg, dlg->m_outputList, "G");
    // The slope is (14 - 10) / (5 - 1) = 1 along the location numbers 1 to 5, so 0 to 4 is removed
    // and each value becomes 10.
    points(dlg, "1", "10", "5", "14");
    apply(dlg);
    EXPECT_EQ(values(run.session, 0), (std::vector<double>{10, 10, 10, 10, 10}));
    // The plot holds its own values for the curve, so they are checked as well as those in the
    // session.
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(run.doc->CurveData(curve)[i], 10) << i;
}
