// The plot under the mouse, the scroll bars and the toolbar's commands.
#include <QScrollBar>

#include <cmath>

#include "PlotSettingsDlgs.h"
#include "kv/testing/recording_view.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/msgmap.h"
#include "kv/user_messages.h"
#include "plotter_test_util.h"

using namespace kvplottest;

namespace {

// The check is a number because a command's check mark has a third, indeterminate state besides
// off and on.
struct UiState {
    bool enabled;
    int checked;
};

UiState Update(CKVPlotterView* view, UINT id)
{
    // The same route the framework takes to refresh a button: the view's update handler writes its
    // answer into ui. If no handler touches it, the result is the initial state of a CCmdUI.
    CCmdUI ui;
    ui.m_nID = id;
    view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
    return {ui.enabled, ui.checked};
}

void Command(CWnd* wnd, UINT id)
{
    // SendMessage returns after the handler has run, so callers can check the result on the next
    // line. A zero last argument marks a menu or toolbar command rather than a control's notice.
    wnd->SendMessage(WM_COMMAND, id, 0);
}

// A recording view of a stand-in document, as the spreadsheet's and the grid's first views receive the core's
// notices.
struct Listener {
    CDocument document;
    kvtest::RecordingView* view = new kvtest::RecordingView;
    explicit Listener(CWnd* parent)
    {
        // The listener deletes the view itself, and the document is a member. Neither may delete
        // itself when its window or its last view goes, or it would be freed twice.
        view->m_bAutoDelete = false;
        document.m_bAutoDelete = FALSE;
        CCreateContext ctx;
        // The context is what ties the new view to the document; without it the document would
        // have no view to pass notices on to.
        ctx.m_pCurrentDoc = &document;
        view->Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), parent, 1, &ctx);
    }
    ~Listener()
    {
        // The window goes first, then the view, and the document last, as a member destroyed after
        // this body. The view can thus still detach from a living document.
        view->DestroyWindow();
        delete view;
    }
    int Count(UINT message) const { return static_cast<int>(view->Notices(message).size()); }
};

}  // namespace

TEST(PlotInteraction, ZoomBoxesFromTenPixelsAndTheZoomButton)
{
    // X is the location counted from one, and A runs from 0 to 98 in steps of 2.
    const std::string file = WriteLine("zoom.kvt", Ramp(50), {{"A", Ramp(50, 0, 2)}});
    PlotterRun run(file);
    run.Pump();
    double x0, x1, y0, y1;
    run.doc->GetDisplayExtremes(0, x0, x1);
    run.doc->GetDisplayExtremes(1, y0, y1);
    EXPECT_EQ(Update(run.view, ID_PLOT_ZOOM).checked, 0);
    Command(run.view, ID_PLOT_ZOOM);
    EXPECT_EQ(Update(run.view, ID_PLOT_ZOOM).checked, 1);
    // 9 by 9: nothing happens.
    kvtest::Drag(run.view, {CPoint(100, 100), CPoint(105, 105), CPoint(109, 109)});
    double a, b;
    run.doc->GetDisplayExtremes(0, a, b);
    // Exact equality is meant: a box that is too small must leave the window untouched, not set it
    // anew to nearly the same values.
    EXPECT_EQ(a, x0);
    EXPECT_EQ(b, x1);
    EXPECT_FALSE(run.doc->m_zoomed);
    // 10 by 3: zoomed; the button stays checked for the next box.
    const double left = run.view->PixelToX(100), right = run.view->PixelToX(110);
    kvtest::Drag(run.view, {CPoint(100, 100), CPoint(105, 102), CPoint(110, 103)});
    EXPECT_TRUE(run.doc->m_zoomed);
    run.doc->GetDisplayExtremes(0, a, b);
    EXPECT_DOUBLE_EQ(a, left);
    EXPECT_DOUBLE_EQ(b, right);
    run.doc->GetDisplayExtremes(1, a, b);
    // The box is only 3 pixels high, yet the Y window must stay the right way up and not collapse.
    // Its lower end rises, as the box lies above the bottom of the plot.
    EXPECT_LT(a, b);
    EXPECT_GT(a, y0);
    EXPECT_EQ(Update(run.view, ID_PLOT_ZOOM).checked, 1);
    // Home View undoes both things at once: the window returns to the values read at the start,
    // and the zoom button is released.
    Command(run.view, ID_PLOT_HOME);
    EXPECT_EQ(Update(run.view, ID_PLOT_ZOOM).checked, 0);
    EXPECT_FALSE(run.doc->m_zoomed);
    run.doc->GetDisplayExtremes(0, a, b);
    EXPECT_EQ(a, x0);
    EXPECT_EQ(b, x1);
}

TEST(PlotInteraction, APickMovesTheSessionsLocationAndTellsTheOtherViews)
{
    // Locations 2 and 3 are the same point: a tie picks the first.
    const std::string file = WriteLine("pick.kvt", {1, 2, 3, 3, 4}, {{"A", {0, 10, 20, 20, 30}}});
    PlotterRun run(file);
    run.doc->SetXChannel(0);
    run.Pump();
    Listener spreadsheet(run.app.m_pMainWnd), grid(run.app.m_pMainWnd);
    run.session->SetSSDocument(&spreadsheet.document);
    run.session->SetGridDocument(&grid.document);
    // The drawing lays the plot out and the refresh brings the X window up to date. The conversion
    // to pixels below depends on both.
    run.RecordPlot();
    run.doc->RefreshXWindow();
    double ymin, ymax;
    run.doc->GetDisplayExtremes(1, ymin, ymax);
    // The click is computed with the view's own conversions, so it falls exactly on the point (3,
    // 20) that locations 2 and 3 share.
    const CPoint at(run.view->XToPixel(3), run.view->DrawnY(1, 20, run.view->YScale(1), ymin));
    kvtest::ClickAt(run.view, at);
    EXPECT_EQ(run.session->GetCurrentLocation(), 2);
    EXPECT_EQ(run.session->GetPreviousLocation(), 2);
    // One notice per document: two would mean that the views refresh twice for a single pick.
    EXPECT_EQ(spreadsheet.Count(UM_REFRESH_CUR_LOC), 1);
    EXPECT_EQ(grid.Count(UM_REFRESH_CUR_LOC), 1);
    // The listeners were declared after the run and are destroyed before it, so the session has to
    // let go of their documents here.
    run.session->SetSSDocument(nullptr);
    run.session->SetGridDocument(nullptr);
}

TEST(PlotInteraction, DoubleClicksOnTheTitleBelowAndAbove)
{
    const std::string file = WriteLine("dbl.kvt", Ramp(10), {{"A", Ramp(10)}, {"B", Ramp(10, 100, -3)}});
    PlotterRun run(file);
    run.Plot(2);
    run.RecordPlot();
    // The title's rectangle is known once the plot has been drawn, hence the recording before it.
    const RECT t = run.view->m_plotFrame.m_titleRect;
    struct Case {
        CPoint point;
        int dialog;  // 0: none opens
    };
    const Case cases[] = {
        {CPoint((t.left + t.right) / 2, (t.top + t.bottom) / 2), IDD_SET_X_AXIS},
        {CPoint(60, run.view->m_bottom + 5), IDD_AXES_SETTING},
        {CPoint(60, run.view->m_top - 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        kvtest::Responder r;
        // The dialog is answered with Cancel, so it changes nothing that the later cases rely on.
        if (c.dialog) r.ExpectModal("dialog", c.dialog, [](void*) -> std::intptr_t { return IDCANCEL; });
        kvtest::ClickAt(run.view, c.point, kvtest::None, false, true);
        EXPECT_TRUE(r.Done()) << c.point.x << "," << c.point.y;
    }
    // Inside the plot: the nearest curve becomes the current channel, its point the current location.
    run.session->SetCurrentChannel(1);
    run.doc->RefreshXWindow();
    double ymin, ymax;
    run.doc->GetDisplayExtremes(2, ymin, ymax);
    // B falls from 100 by 3 per location, so location 3 has the value 91; its X, counted from one,
    // is 4.
    const CPoint onB(run.view->XToPixel(4), run.view->DrawnY(2, 91, run.view->YScale(2), ymin));
    kvtest::ClickAt(run.view, onB, kvtest::None, false, true);
    EXPECT_EQ(run.session->GetCurrentChannel(), 2);
    EXPECT_EQ(run.session->GetCurrentLocation(), 3);
}

TEST(PlotInteraction, LineScrollStepsOnePercentAndStopsAtTheEnd)
{
    const std::string file = WriteLine("scroll.kvt", Ramp(101), {{"A", Ramp(101)}});
    PlotterRun run(file);
    run.doc->SetXChannel(0);
    run.view->HomeView();
    // Zoomed to 20 .. 40 of a tick range 0 .. 120.
    run.doc->SetDisplayExtremes(0, 20, 40);
    // The tick range of 120 divided by the window's width of 20 gives 6. The window was set by
    // hand, so this has to be brought into agreement with it.
    run.view->m_zoomX = 6;
    run.view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    double a, b;
    run.doc->GetDisplayExtremes(0, a, b);
    // One percent of the tick range of 120 is 1.2, and both ends move by it, so the width stays
    // 20.
    EXPECT_DOUBLE_EQ(a, 21.2);
    EXPECT_DOUBLE_EQ(b, 41.2);
    run.view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    run.doc->GetDisplayExtremes(0, a, b);
    EXPECT_DOUBLE_EQ(a, 20);
    // The view's own scroll bar: its arrow reaches the view as line right.
    run.view->UpdateScrollSizes();
    QScrollBar* bar = nullptr;
    // The view has a vertical bar too, so the orientation decides. The loop's b hides the number b
    // of the enclosing scope.
    for (QScrollBar* b : run.view->Widget()->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Horizontal) bar = b;
    ASSERT_NE(bar, nullptr);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    run.doc->GetDisplayExtremes(0, a, b);
    EXPECT_DOUBLE_EQ(a, 21.2);
    // Back to 20, so that the next check can tell an ignored code from a step.
    run.view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    // Codes other than line left, line right and thumb tracking do nothing.
    run.view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
    run.doc->GetDisplayExtremes(0, a, b);
    EXPECT_DOUBLE_EQ(a, 20);
    // At the end of the data the window does not move on.
    run.doc->SetDisplayExtremes(0, 99.5, 119.5);
    run.view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    run.doc->GetDisplayExtremes(0, a, b);
    EXPECT_DOUBLE_EQ(a, 99.5);
    EXPECT_DOUBLE_EQ(b, 119.5);
    // Vertically the Y windows move by 1 % of their data range.
    run.doc->SetDisplayExtremes(1, 10, 20);
    run.view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    run.doc->GetDisplayExtremes(1, a, b);
    EXPECT_DOUBLE_EQ(a, 11);
    EXPECT_DOUBLE_EQ(b, 21);
}

TEST(PlotInteraction, SegmentButtonsAtTheEnds)
{
    const std::string file = WriteLine("segs.kvt", Ramp(25000), {{"A", Ramp(25000)}});
    PlotterRun run(file);
    ASSERT_EQ(run.doc->m_segmentCount, 3);
    EXPECT_FALSE(Update(run.view, ID_PLOT_PREV_SEGMENT).enabled);
    EXPECT_TRUE(Update(run.view, ID_PLOT_NEXT_SEGMENT).enabled);
    Command(run.view, ID_PLOT_NEXT_SEGMENT);
    Command(run.view, ID_PLOT_NEXT_SEGMENT);
    EXPECT_EQ(run.doc->m_currentSegment, 2);
    // The toolbar's list has to follow a change of segment that was made by a button.
    EXPECT_EQ(run.toolbar->m_segments.GetCurSel(), 2);
    EXPECT_TRUE(Update(run.view, ID_PLOT_PREV_SEGMENT).enabled);
    EXPECT_FALSE(Update(run.view, ID_PLOT_NEXT_SEGMENT).enabled);
    // A message sent directly arrives even though the button is disabled, so the handler itself
    // has to stop at the last segment.
    Command(run.view, ID_PLOT_NEXT_SEGMENT);
    EXPECT_EQ(run.doc->m_currentSegment, 2);
    // Home View took the last third of X.
    double a, b;
    run.doc->GetDisplayExtremes(0, a, b);
    // Two thirds of 24999 is 16666. X counts from one, and the bound allows one location of slack.
    EXPECT_GE(a, 1 + 2 * 24999.0 / 3 - 1);
}

TEST(PlotInteraction, AutomaticYRescaleSkipsMissingAndDeletedValues)
{
    // Same scale: one missing value in view must not stretch the common window to the marker.
    const std::string file = WriteLine("rescale.kvt", Ramp(10),
                                       {{"A", {1, 2, 3, 1e30, 5, 6, 7, 8, 9, 10}}, {"B", Ramp(10, 20)}});
    PlotterRun run(file);
    run.Plot(2);
    run.doc->m_sameScale = TRUE;
    // In view are 3, a missing value, 5 and 6 of A, and 22 to 25 of B. The common window is
    // therefore 3 to 25.
    run.doc->SetDisplayExtremes(0, 3, 6);  // locations 2 .. 5
    Command(run.view, ID_PLOT_Y_RESCALE);
    EXPECT_EQ(Update(run.view, ID_PLOT_Y_RESCALE).checked, 1);
    double a, b;
    for (int c : {1, 2}) {
        run.doc->GetDisplayExtremes(c, a, b);
        EXPECT_EQ(a, 3) << c;
        EXPECT_EQ(b, 25) << c;
    }
    // Own scales: the current curve's window is its largest visible valid value.
    run.doc->m_sameScale = FALSE;
    run.session->SetCurrentChannel(1);
    // Location 4 holds A's value 5. The window expected below takes its ends from locations 2 and
    // 5, which hold 3 and 6.
    run.session->MarkLocation(run.session->GetCurrentProfile(), 4, 1);
    run.view->AutoYRescale();
    run.doc->GetDisplayExtremes(1, a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 6);
    // The mark is an edit of the file, one the program would offer to save.
    EXPECT_TRUE(run.session->IsFileChanged());
}

TEST(PlotInteraction, AutomaticYRescaleWithoutAValidValueInViewKeepsTheWindows)
{
    // The valid values 1 and 6 stand at the two ends, outside the X window set below.
    const std::string empty = WriteLine("rescale2.kvt", Ramp(6), {{"A", {1, 1e30, 1e30, 1e30, 1e30, 6}}});
    PlotterRun second(empty);
    double a, b;
    // These limits differ from the data's range of 1 to 6, so any rescaling would show.
    second.doc->SetDisplayExtremes(1, -5, 50);
    // X = 3 and X = 4 fall inside, which are locations 2 and 3, both missing.
    second.doc->SetDisplayExtremes(0, 2.6, 4.4);
    second.view->m_autoYRescale = TRUE;
    second.view->AutoYRescale();
    second.doc->GetDisplayExtremes(1, a, b);
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, 50);
}

TEST(PlotInteraction, BadInputThroughTheDrawAndCommandEntries)
{
    struct Case {
        const char* name;
        std::vector<double> x, y;
        bool emptyWindow;
    };
    // The value itself stays below 1e29, but the range from -big to big is 1.98e29 and exceeds it.
    const double big = 9.9e28;
    const Case cases[] = {
        {"no points", {}, {}, false},
        {"all-missing X", {1e30, 1e30, 1e30}, {1, 2, 3}, false},
        {"one point", {4}, {7}, false},
        {"near 1e29", {-big, 0, big}, {big, -big, 1e30}, false},
        {"empty display range", {1, 2, 3}, {5, 5, 5}, true},
        {"step on one segment", {1, 2}, {1, 2}, false},
    };
    // Apart from the loading there is nothing to compare: a case passes when the whole sequence
    // runs through without failing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        if (c.x.empty()) {
            kvtest::SurveyFixture f;
            // The first line has no points and the second has one, so the channels carry a single
            // value for the whole file.
            f.lines = {{"Empty", 0}, {"L2", 1}};
            kvtest::FixtureChannel x, a;
            x.name = "X";
            x.values = {1};
            a.name = "A";
            a.values = {2};
            f.channels = {x, a};
            file = f.Write(kvtest::TestPath("bad.kvt"));
        } else {
            file = WriteLine("bad.kvt", c.x, {{"A", c.y}});
        }
        PlotterRun run(file);
        ASSERT_NE(run.doc, nullptr);
        run.doc->SetXChannel(0);
        if (c.emptyWindow) {
            // Both windows get equal ends, so any scale derived from them meets a width of zero.
            run.doc->SetDisplayExtremes(0, 2, 2);
            run.doc->SetDisplayExtremes(1, 5, 5);
        }
        run.RecordPlot();
        run.RecordPane();
        kvtest::RenderToPng(run.view, kvtest::ArtefactPath("plotter-bad-input.png"));
        // The zoom command comes last, so that the drag after the loop follows directly on it.
        for (UINT id : {ID_PLOT_HOME, ID_PLOT_PREV_SEGMENT, ID_PLOT_NEXT_SEGMENT, ID_PLOT_Y_RESCALE, ID_PLOT_ZOOM})
            Command(run.view, id);
        kvtest::Drag(run.view, {CPoint(20, 20), CPoint(80, 60)});
        Command(run.view, ID_PLOT_ZOOM);
        kvtest::ClickAt(run.view, CPoint(30, 30));
        kvtest::ClickAt(run.view, CPoint(30, 30), kvtest::None, false, true);
        // The codes for left and right have the same values as those for up and down, so one list
        // serves both bars. The position 7 in the high word matters to thumb tracking alone.
        for (UINT code : {SB_LINELEFT, SB_LINERIGHT, SB_THUMBTRACK}) {
            run.view->SendMessage(WM_HSCROLL, MAKEWPARAM(code, 7), 0);
            run.view->SendMessage(WM_VSCROLL, MAKEWPARAM(code, 7), 0);
        }
        // Drawn once more after all the commands, and pending messages are handled while the
        // document and its views still exist.
        run.view->ChangeSegment(0);
        run.RecordPlot();
        run.Pump();
    }
}
