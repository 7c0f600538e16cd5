// Axes Setting, Set X Axis and Panel Settings through their real dialogs, opened by the plot's commands and
// answered by the scripted responder: the checks in order with their texts, what a confirmed dialog changes in the
// plot, and what a cancelled one keeps.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PlotSettingsDlgs.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/commdlg.h"
#include "plotter_test_util.h"

using namespace kvplottest;

namespace {

// A snapshot of the display window of each curve, with X first as curve 0. The comparison is
// exact, without a tolerance, and a different number of curves also makes two snapshots unequal.
struct Windows {
    std::vector<std::pair<double, double>> w;
    explicit Windows(CKVPlotterDoc* doc)
    {
        for (int c = 0; c < doc->GetCurveCount(); ++c) {
            double a, b;
            doc->GetDisplayExtremes(c, a, b);
            w.emplace_back(a, b);
        }
    }
    bool operator==(const Windows&) const = default;
};

// Opens Axes Setting by the plot's own command and lets body play the user. The dialog must be
// expected before the command is sent, because SendMessage returns only when the handler has
// finished, and body runs inside that call. The check of Done fails the test if the dialog never
// came up.
void runAxes(PlotterRun& run, std::function<std::intptr_t(CAxesSettingDlg&)> body)
{
    kvtest::Responder r;
    r.ExpectDialog<CAxesSettingDlg>(IDD_AXES_SETTING, std::move(body));
    run.view->SendMessage(WM_COMMAND, ID_PLOT_X_SCALING, 0);
    EXPECT_TRUE(r.Done());
}

// Clears "Automatically change increment" so that the increment can be typed.
void manualIncrement(CAxesSettingDlg& dlg)
{
    // A click toggles the box, so it is made only when the box is ticked; otherwise it would turn
    // the automatic increment back on.
    if (dlg.IsDlgButtonChecked(IDC_AX_AUTO_INCREMENT)) kvtest::ClickItem(&dlg, IDC_AX_AUTO_INCREMENT);
    ASSERT_TRUE(dlg.GetDlgItem(IDC_AX_INCREMENT)->IsWindowEnabled());
}

}  // namespace

// Each row of the table spoils one field, presses OK and puts a good value back, so that the next
// refusal can only come from the next row's field. One dialog stays open for the whole table and
// is then confirmed with valid values. Further dialogs try the limits of the decimals and repeat
// the window and increment checks with a channel along X.
TEST(AxesSetting, ChecksComeInOrderWithTheirTextsAndTheDialogStays)
{
    // Location numbers 1 to 100 along X.
    const std::string file = WriteLine("axes.kvt", Ramp(100), {{"A", Ramp(100)}});
    PlotterRun run(file);
    ASSERT_NE(run.view, nullptr);
    runAxes(run, [&](CAxesSettingDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.GetDlgItemText(IDC_AX_CHANNEL), "N");
        EXPECT_EQ(dlg.GetDlgItemText(IDC_AX_DATA_MIN), "1");
        EXPECT_EQ(dlg.GetDlgItemText(IDC_AX_DATA_MAX), "100");
        EXPECT_FALSE(dlg.GetDlgItem(IDC_AX_INCREMENT)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(IDC_AX_FONT_SIZE)->IsWindowVisible());
        manualIncrement(dlg);
        // Typing both ends fixes the width the increment is measured against: one percent of 100 -
        // 1 is 0.99, so 0.5 is refused and 1 is taken.
        TypeInto(&dlg, IDC_AX_MIN, "1");
        TypeInto(&dlg, IDC_AX_MAX, "100");
        // Leaving the increment rounds it to the decimals: one decimal keeps 0.5.
        TypeInto(&dlg, IDC_AX_DECIMALS, "1");
        const struct {
            const char* field;
            int id;
            const char* text;
            const char* message;
            int focus;
        } cases[] = {
            {"increment 0", IDC_AX_INCREMENT, "0", "The value of increment is zoo.\nPlease input again.",
             IDC_AX_INCREMENT},
            {"increment 0.5", IDC_AX_INCREMENT, "0.5", "The value of increment is too small.\nPlease input again.",
             IDC_AX_INCREMENT},
            {"decimals 11", IDC_AX_DECIMALS, "11", "Please enter an integer between 0 and 10.", IDC_AX_DECIMALS},
            {"decimals -1", IDC_AX_DECIMALS, "-1", "Please enter an integer between 0 and 10.", IDC_AX_DECIMALS},
            {"decimals text", IDC_AX_DECIMALS, "two", "Please enter an integer.", IDC_AX_DECIMALS},
            {"minimum text", IDC_AX_MIN, "one", "Please enter a number.", IDC_AX_MIN},
            {"maximum empty", IDC_AX_MAX, "", "Please enter a number.", IDC_AX_MAX},
            {"maximum below minimum", IDC_AX_MAX, "0.5", "Max X is less than Min X.\nPlease input again.", IDC_AX_MIN},
            {"maximum equal to minimum", IDC_AX_MAX, "1", "Max X is less than Min X.\nPlease input again.", IDC_AX_MIN},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.field);
            const std::string before = dlg.GetDlgItemText(c.id);
            TypeInto(&dlg, c.id, c.text);
            ExpectRefusal(dlg, IDOK, c.message);
            // The focus goes to the refused field, except that a maximum at or below the minimum
            // sends it to the minimum.
            EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(c.focus));
            // The increment goes back to 1, which is known to pass, and not to the text found
            // there, which for the first row was not typed by the test.
            TypeInto(&dlg, c.id, c.id == IDC_AX_INCREMENT ? "1" : before);
        }
        // An increment of one location is 1 percent of 1..100 and more: accepted.
        TypeInto(&dlg, IDC_AX_INCREMENT, "1");
        kvtest::ClickItem(&dlg, IDOK);
        EXPECT_TRUE(dlg.KVEnded());
        return IDOK;
    });
    EXPECT_DOUBLE_EQ(run.view->m_plotFrame.m_increment, 1);
    EXPECT_FALSE(run.view->m_plotFrame.m_autoIncrement);
    // The ends of the decimals' range are taken.
    for (const char* decimals : {"10", "0"}) {
        SCOPED_TRACE(decimals);
        runAxes(run, [&](CAxesSettingDlg& dlg) -> std::intptr_t {
            TypeInto(&dlg, IDC_AX_DECIMALS, decimals);
            kvtest::ClickItem(&dlg, IDOK);
            EXPECT_TRUE(dlg.KVEnded());
            return IDOK;
        });
        EXPECT_EQ(run.view->m_plotFrame.m_decimals, std::atoi(decimals));
    }

    // A channel along X: a window narrower than 1e-6 is refused.
    run.view->ApplyXChannel(0);
    runAxes(run, [&](CAxesSettingDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.GetDlgItemText(IDC_AX_CHANNEL), "X");
        TypeInto(&dlg, IDC_AX_MIN, "0");
        // The window rises, but its width of 5e-7 is only half the limit, so it gets the same
        // message as a reversed one.
        TypeInto(&dlg, IDC_AX_MAX, "5e-7");
        ExpectRefusal(dlg, IDOK, "Max X is less than Min X.\nPlease input again.");
        TypeInto(&dlg, IDC_AX_MAX, "50");
        manualIncrement(dlg);
        TypeInto(&dlg, IDC_AX_INCREMENT, "1e-7");
        ExpectRefusal(dlg, IDOK, "The value of increment is too small.\nPlease input again.");
        // One percent of the window from 0 to 50 is 0.5, so 0.4 is refused as well.
        TypeInto(&dlg, IDC_AX_INCREMENT, "0.4");
        ExpectRefusal(dlg, IDOK, "The value of increment is too small.\nPlease input again.");
        return IDCANCEL;
    });
}

// Confirming the dialog with untouched limits must not fit any window anew, neither X nor the two
// Y windows, even though the increment and decimals change.
TEST(AxesSetting, EditingOnlyTheIncrementLeavesEveryWindow)
{
    const std::string file = WriteLine("incr.kvt", Ramp(100), {{"A", Ramp(100)}, {"B", Ramp(100, 50, -2)}});
    PlotterRun run(file);
    run.Plot(2);
    // Taken after the second channel is plotted, since a new curve would add an entry and make the
    // snapshots differ.
    const Windows before(run.doc);
    runAxes(run, [&](CAxesSettingDlg& dlg) -> std::intptr_t {
        manualIncrement(dlg);
        TypeInto(&dlg, IDC_AX_DECIMALS, "1");
        // Leaving the increment rounds it to the decimals the dialog holds.
        TypeInto(&dlg, IDC_AX_INCREMENT, "30.25");
        // The decimals are already 1; typing them again only moves the focus out of the increment,
        // which triggers its rounding.
        TypeInto(&dlg, IDC_AX_DECIMALS, "1");
        // 30.25 lies exactly between 30.2 and 30.3, and the dialog shows the even last digit.
        EXPECT_EQ(dlg.GetDlgItemText(IDC_AX_INCREMENT), "30.2");
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    EXPECT_TRUE(Windows(run.doc) == before);
    EXPECT_EQ(run.view->m_plotFrame.m_decimals, 1);
    // The tolerance is just over 0.05, so the test accepts the typed 30.25 as well as the rounded
    // 30.2.
    EXPECT_NEAR(run.view->m_plotFrame.m_increment, 30.25, 0.051);
    // The ticks from the window's minimum in steps of the increment up to its maximum.
    double a, b;
    run.doc->GetDisplayExtremes(0, a, b);
    // The added 1 counts the tick at the minimum itself. For a window from 1 to 100 and an
    // increment of 30.2, floor(99 / 30.2) + 1 is 4: ticks at 1, 31.2, 61.4 and 91.6.
    EXPECT_EQ(run.view->m_plotFrame.m_tickCount,
              static_cast<int>(std::floor((b - a) / run.view->m_plotFrame.m_increment)) + 1);
}

// The Y values are the squares of X, so the right Y window follows from the X window: 10 to 20
// along X must give 100 to 400. The second dialog changes X again with Rescale Y cleared, which
// shows that the fit depends on that box.
TEST(AxesSetting, ANewXWindowFitsTheYWindowsAndSetsTheZoom)
{
    std::vector<double> y(100);
    for (int i = 0; i < 100; ++i) y[static_cast<std::size_t>(i)] = i * i;
    const std::string file = WriteLine("window.kvt", Ramp(100), {{"Q", y}});
    PlotterRun run(file);
    run.view->ApplyXChannel(0);
    double xdmin, xdmax;
    // Read from the document before any window changes; the zoom is checked against this full data
    // width both times.
    run.doc->GetXDataExtremes(0, xdmin, xdmax);
    runAxes(run, [&](CAxesSettingDlg& dlg) -> std::intptr_t {
        EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_AX_RESCALE_Y));
        TypeInto(&dlg, IDC_AX_MIN, "10");
        TypeInto(&dlg, IDC_AX_MAX, "20");
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    double a, b;
    run.doc->GetDisplayExtremes(0, a, b);
    EXPECT_DOUBLE_EQ(a, 10);
    EXPECT_DOUBLE_EQ(b, 20);
    // The zoom is the data width over the window width, here 20 - 10.
    EXPECT_DOUBLE_EQ(run.view->m_zoomX, (xdmax - xdmin) / 10);
    run.doc->GetDisplayExtremes(1, a, b);
    EXPECT_DOUBLE_EQ(a, 100);
    EXPECT_DOUBLE_EQ(b, 400);

    // Without Rescale Y the Y window stays.
    runAxes(run, [&](CAxesSettingDlg& dlg) -> std::intptr_t {
        // The click clears the box only because the dialog opens with it ticked, as the first
        // dialog checked.
        kvtest::ClickItem(&dlg, IDC_AX_RESCALE_Y);
        TypeInto(&dlg, IDC_AX_MIN, "30");
        TypeInto(&dlg, IDC_AX_MAX, "60");
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    run.doc->GetDisplayExtremes(1, a, b);
    // A fit to 30 to 60 would have given 900 to 3600, so the old limits show that none was made.
    EXPECT_DOUBLE_EQ(a, 100);
    EXPECT_DOUBLE_EQ(b, 400);
    EXPECT_DOUBLE_EQ(run.view->m_zoomX, (xdmax - xdmin) / 30);
}

// The font buttons act on the document at once, while the limits wait for OK. The minimum typed as
// 3 is therefore lost with the cancel, but the X font stays. The second font dialog is itself
// cancelled, so the Y font must stay as it was.
TEST(AxesSetting, FontsChosenStayWhenTheDialogIsCancelled)
{
    const std::string file = WriteLine("fonts.kvt", Ramp(10), {{"A", Ramp(10)}});
    PlotterRun run(file);
    const Windows before(run.doc);
    kvtest::Responder r;
    r.ExpectDialog<CAxesSettingDlg>(IDD_AXES_SETTING, [&](CAxesSettingDlg& dlg) -> std::intptr_t {
        TypeInto(&dlg, IDC_AX_MIN, "3");
        kvtest::ClickItem(&dlg, IDC_AX_X_FONT);
        kvtest::ClickItem(&dlg, IDC_AX_Y_FONT);
        return IDCANCEL;
    });
    // Both font dialogs open from inside Axes Setting, so all three are queued before the command
    // is sent. They are answered in the order of the clicks, X font first.
    r.ExpectDialog<CFontDialog>(
        0,
        [](CFontDialog& d) -> std::intptr_t {
            // The name with its terminator takes 12 characters, well within the 32 of lfFaceName.
            std::strcpy(d.m_lf.lfFaceName, "Courier New");
            // A negative height asks for a character height rather than a cell height.
            d.m_lf.lfHeight = -15;
            d.m_cf.rgbColors = RGB(0, 0, 200);
            return IDOK;
        },
        "font");
    r.ExpectDialog<CFontDialog>(
        0, [](CFontDialog&) -> std::intptr_t { return IDCANCEL; }, "font");
    // A copy, because the document's own font is what the dialog could change.
    const LOGFONT yFont = run.doc->m_yFont;
    run.view->SendMessage(WM_COMMAND, ID_PLOT_X_SCALING, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_STREQ(run.doc->m_xFont.lfFaceName, "Courier New");
    EXPECT_EQ(run.doc->m_xFont.lfHeight, -15);
    EXPECT_EQ(run.doc->m_xFontColor, RGB(0, 0, 200));
    EXPECT_STREQ(run.doc->m_yFont.lfFaceName, yFont.lfFaceName);
    EXPECT_TRUE(Windows(run.doc) == before);
    // The drawing takes the new font.
    bool courier = false;
    // One text drawn in the new face is enough; other texts may keep theirs.
    for (const KVDrawOp& op : run.RecordPlot()) courier |= op.op == "DrawText" && op.fontFace == "Courier New";
    EXPECT_TRUE(courier);
}

// A text channel stands between the numeric ones, so rows and channel numbers do not run in step.
// The item data, not the row, has to name the channel: row 1 is channel 0, while rows 2 and 3 are
// channels 2 and 3.
TEST(SetXAxis, ListsLocationNumbersThenTheNumericChannels)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}};
    kvtest::FixtureChannel x{"X", "m", 1}, t{"Name", "", 4, 3}, a{"A", "nT", 2}, b{"B", "nT", 0};
    x.values = {10, 20, 30, 40};
    t.texts = {"a", "b", "c", "d"};
    a.values = {1, 2, 3, 4};
    b.values = {5, 6, 7, 8};
    f.channels = {x, t, a, b};
    // Nothing is plotted yet: the constructor would take channel 1, which holds texts here, so
    // channel 2 is made current before the plotter starts.
    PlotterRun run(f.Write(kvtest::TestPath("xaxis.kvt")), false);
    run.session->SetCurrentChannel(2);
    run.StartPlotter();
    ASSERT_NE(run.view, nullptr);

    kvtest::Responder r;
    r.ExpectDialog<CSetXAxisDlg>(IDD_SET_X_AXIS, [&](CSetXAxisDlg& dlg) -> std::intptr_t {
        CListBox& list = dlg.List();
        EXPECT_EQ(list.GetCount(), 4);
        const char* names[] = {"N", "X", "A", "B"};
        const int data[] = {-1, 0, 2, 3};
        // The second condition keeps the reads inside a shorter list, since a failed EXPECT on the
        // count does not stop the test.
        for (int i = 0; i < 4 && i < list.GetCount(); ++i) {
            EXPECT_EQ(list.GetText(i), names[i]);
            EXPECT_EQ(static_cast<int>(list.GetItemData(i)), data[i]);
        }
        EXPECT_EQ(list.GetCurSel(), 0);
        list.SetCurSel(1);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    run.view->SendMessage(WM_COMMAND, ID_PLOT_X_CHANNEL, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(run.doc->GetCurveChannel(0), 0);
    // Index 2 is the third location, whose X value is 30.
    EXPECT_DOUBLE_EQ(run.doc->GetXValue(2), 30);

    // Closed without Set: the X channel stays, and is shown selected.
    r.ExpectDialog<CSetXAxisDlg>(IDD_SET_X_AXIS, [&](CSetXAxisDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.List().GetCurSel(), 1);
        // Another row is selected but never set, so the channel checked below must still be 0.
        dlg.List().SetCurSel(3);
        return IDCANCEL;
    });
    run.view->SendMessage(WM_COMMAND, ID_PLOT_X_CHANNEL, 0);
    EXPECT_EQ(run.doc->GetCurveChannel(0), 0);
    // "N" gives location numbers again.
    r.ExpectDialog<CSetXAxisDlg>(IDD_SET_X_AXIS, [&](CSetXAxisDlg& dlg) -> std::intptr_t {
        dlg.List().SetCurSel(0);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    run.view->SendMessage(WM_COMMAND, ID_PLOT_X_CHANNEL, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(run.doc->GetCurveChannel(0), -1);
    // Indexes start at 0 and location numbers at 1, so index 2 gives 3.
    EXPECT_DOUBLE_EQ(run.doc->GetXValue(2), 3);
}

// One plotter goes through a chain of dialogs, and each step starts from the state the last
// confirmed one left. The boxes are toggled by clicks, so the order of the steps matters: taking
// one out would reverse what later clicks do.
TEST(PanelSettings, SegmentsAndTheCommonScale)
{
    const std::string file = WriteLine("panel.kvt", Ramp(30), {{"A", Ramp(30)}, {"B", Ramp(30, 100, 10)}});
    PlotterRun run(file);
    run.Plot(2);
    kvtest::Responder r;
    // Shares one responder among all the dialogs. Done after each command shows that the dialog
    // came up before the next is queued.
    auto open = [&](std::function<std::intptr_t(CPanelSettingsDlg&)> body) {
        r.ExpectDialog<CPanelSettingsDlg>(IDD_PANEL_SETTINGS, std::move(body));
        run.view->SendMessage(WM_COMMAND, ID_PLOT_PANEL, 0);
        EXPECT_TRUE(r.Done());
    };

    // A count below one, or no number, is refused while segments are on; 3 is taken.
    open([&](CPanelSettingsDlg& dlg) -> std::intptr_t {
        EXPECT_FALSE(dlg.GetDlgItem(IDC_PS_COUNT)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(IDC_PS_COUNT_LABEL)->IsWindowEnabled());
        kvtest::ClickItem(&dlg, IDC_PS_SEGMENTS);
        EXPECT_TRUE(dlg.GetDlgItem(IDC_PS_COUNT)->IsWindowEnabled());
        const struct {
            const char* text;
            const char* message;
        } cases[] = {{"0", "Please enter an integer between 1 and 1000."},
                     {"-2", "Please enter an integer between 1 and 1000."},
                     {"1001", "Please enter an integer between 1 and 1000."},
                     {"three", "Please enter an integer."},
                     {"", "Please enter an integer."}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            TypeInto(&dlg, IDC_PS_COUNT, c.text);
            ExpectRefusal(dlg, IDOK, c.message);
            EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_PS_COUNT));
        }
        TypeInto(&dlg, IDC_PS_COUNT, "3");
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    EXPECT_TRUE(run.doc->m_segmentsOn);
    EXPECT_EQ(run.doc->m_segmentCount, 3);
    EXPECT_EQ(run.toolbar->m_segments.GetCount(), 3);
    // Moves off the first segment, so that the return to 0 after the next change of the count can
    // be seen.
    run.view->SendMessage(WM_COMMAND, ID_PLOT_NEXT_SEGMENT, 0);
    EXPECT_EQ(run.doc->m_currentSegment, 1);

    // The ends of the count's range are taken.
    for (const char* count : {"1000", "1"}) {
        SCOPED_TRACE(count);
        open([&](CPanelSettingsDlg& dlg) -> std::intptr_t {
            TypeInto(&dlg, IDC_PS_COUNT, count);
            kvtest::ClickItem(&dlg, IDOK);
            EXPECT_TRUE(dlg.KVEnded());
            return IDOK;
        });
        // 1000 is taken although the line has only 30 points; the count is held to its own range,
        // not to the data.
        EXPECT_EQ(run.doc->m_segmentCount, std::atoi(count));
        // With 1000 segments, segment 1 would still exist, so 0 shows that a new count goes back
        // to the first one.
        EXPECT_EQ(run.doc->m_currentSegment, 0);
    }
    open([&](CPanelSettingsDlg& dlg) -> std::intptr_t {
        TypeInto(&dlg, IDC_PS_COUNT, "3");
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    // Segments off: one segment, the first; a count left in the disabled field does not matter.
    open([&](CPanelSettingsDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.GetDlgItemText(IDC_PS_COUNT), "3");
        // Typed while segments are still on; the click that follows turns them off, and OK then
        // passes over a count it would have refused before.
        TypeInto(&dlg, IDC_PS_COUNT, "0");
        kvtest::ClickItem(&dlg, IDC_PS_SEGMENTS);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    EXPECT_FALSE(run.doc->m_segmentsOn);
    EXPECT_EQ(run.doc->m_segmentCount, 1);
    EXPECT_EQ(run.doc->m_currentSegment, 0);
    EXPECT_EQ(run.toolbar->m_segments.GetCount(), 1);

    // One scale for all curves: both Y windows the common visible range; off again: each its own.
    open([&](CPanelSettingsDlg& dlg) -> std::intptr_t {
        kvtest::ClickItem(&dlg, IDC_PS_SAME_SCALE);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    // A runs from 0 to 29 and B from 100 to 100 + 29 * 10 = 390, so the range that holds both is 0
    // to 390.
    EXPECT_TRUE(run.doc->m_sameScale);
    double a1, b1, a2, b2;
    run.doc->GetDisplayExtremes(1, a1, b1);
    run.doc->GetDisplayExtremes(2, a2, b2);
    EXPECT_DOUBLE_EQ(a1, 0);
    EXPECT_DOUBLE_EQ(b1, 390);
    EXPECT_DOUBLE_EQ(a2, 0);
    EXPECT_DOUBLE_EQ(b2, 390);
    open([&](CPanelSettingsDlg& dlg) -> std::intptr_t {
        kvtest::ClickItem(&dlg, IDC_PS_SAME_SCALE);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    run.doc->GetDisplayExtremes(1, a1, b1);
    run.doc->GetDisplayExtremes(2, a2, b2);
    EXPECT_DOUBLE_EQ(a1, 0);
    EXPECT_DOUBLE_EQ(b1, 29);
    EXPECT_DOUBLE_EQ(a2, 100);
    EXPECT_DOUBLE_EQ(b2, 390);

    // Cancel changes nothing.
    open([&](CPanelSettingsDlg& dlg) -> std::intptr_t {
        // Both settings are off by now, so these clicks would turn them on if the cancelled dialog
        // were applied.
        kvtest::ClickItem(&dlg, IDC_PS_SAME_SCALE);
        kvtest::ClickItem(&dlg, IDC_PS_SEGMENTS);
        return IDCANCEL;
    });
    EXPECT_FALSE(run.doc->m_sameScale);
    EXPECT_FALSE(run.doc->m_segmentsOn);
}
