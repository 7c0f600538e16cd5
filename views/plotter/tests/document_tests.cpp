// The plotter document over a session: segments of long lines, fitting a new curve, the scale reset, the X
// channel, the value texts by display format.
#include "kv/user_messages.h"
#include "plotter_test_util.h"

using namespace kvplottest;

namespace {

struct SegmentCase {
    long points;
    BOOL on;
    int count;
};

}  // namespace

TEST(PlotterDocument, LongLinesAreShownBySegments)
{
    for (const SegmentCase& c : {SegmentCase{10000, FALSE, 1}, SegmentCase{10001, TRUE, 2}, SegmentCase{20000, TRUE, 2},
                                 SegmentCase{20001, TRUE, 3}}) {
        SCOPED_TRACE(c.points);
        const std::string file = WriteLine("seg.kvt", Ramp(c.points), {{"G", Ramp(c.points, 5, 0.5)}});
        PlotterRun run(file);
        ASSERT_NE(run.doc, nullptr);
        EXPECT_EQ(run.doc->m_segmentsOn, c.on);
        EXPECT_EQ(run.doc->m_segmentCount, c.count);
        EXPECT_EQ(run.doc->m_currentSegment, 0);
        // The toolbar's list offers one entry per segment, the current one selected.
        EXPECT_EQ(run.toolbar->m_segments.GetCount(), c.count);
        EXPECT_EQ(run.toolbar->m_segments.GetCurSel(), 0);
    }
}

TEST(PlotterDocument, SegmentOneOfThreeIsTheMiddleThirdOfX)
{
    const std::string file = WriteLine("seg3.kvt", Ramp(25000, 0, 0.3), {{"G", Ramp(25000)}});
    PlotterRun run(file);
    ASSERT_EQ(run.doc->m_segmentCount, 3);
    run.doc->SetXChannel(0);
    run.doc->m_currentSegment = 1;
    double min, max;
    run.doc->GetDataRange(0, min, max);
    const double full = 24999 * 0.3;
    EXPECT_DOUBLE_EQ(min, full / 3);
    EXPECT_DOUBLE_EQ(max, full / 3 + full / 3);
    // Location numbers 1 .. n are cut alike.
    run.doc->SetXChannel(-1);
    run.doc->GetDataRange(0, min, max);
    EXPECT_DOUBLE_EQ(min, 1 + 24999.0 / 3);
    // Only the X curve is cut.
    run.doc->GetDataRange(1, min, max);
    EXPECT_DOUBLE_EQ(min, 0);
    EXPECT_DOUBLE_EQ(max, 24999);
}

TEST(PlotterDocument, ANewCurveTakesTheRelativeWindowOfCurveOne)
{
    const std::string file = WriteLine("fit.kvt", Ramp(11), {{"A", Ramp(11, 0, 10)}, {"B", Ramp(11, 1000, -4)}});
    PlotterRun run(file);
    // Curve 1 (A, 0..100) shows its middle half.
    run.doc->SetDisplayExtremes(1, 25, 75);
    run.Plot(2);
    ASSERT_EQ(run.doc->GetCurveCount(), 3);
    double min, max;
    run.doc->GetDisplayExtremes(2, min, max);
    // B runs over 960..1000: its middle half.
    EXPECT_DOUBLE_EQ(min, 970);
    EXPECT_DOUBLE_EQ(max, 990);
    // A curve already shown is reloaded, not added again.
    run.Plot(2);
    EXPECT_EQ(run.doc->GetCurveCount(), 3);
}

TEST(PlotterDocument, ResetGivesOwnRangesOrTheUnionWithSameScale)
{
    const std::string file = WriteLine("reset.kvt", Ramp(11, 100), {{"A", Ramp(11, 0, 1)}, {"B", Ramp(11, -50, 2)}});
    PlotterRun run(file);
    run.doc->SetXChannel(0);
    run.Plot(2);
    double min, max;
    run.doc->ResetDisplayExtremes(FALSE);
    run.doc->GetDisplayExtremes(1, min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 10);
    run.doc->GetDisplayExtremes(2, min, max);
    EXPECT_EQ(min, -50);
    EXPECT_EQ(max, -30);

    run.doc->m_sameScale = TRUE;
    run.doc->ResetDisplayExtremes(FALSE);
    for (int c : {1, 2}) {
        run.doc->GetDisplayExtremes(c, min, max);
        EXPECT_EQ(min, -50) << c;
        EXPECT_EQ(max, 10) << c;
    }
    run.doc->GetDisplayExtremes(0, min, max);
    EXPECT_EQ(min, 100);
    EXPECT_EQ(max, 110);
}

TEST(PlotterDocument, XChannelMinusOneGivesLocationNumbers)
{
    const std::string file = WriteLine("xch.kvt", Ramp(7, 500, 10), {{"A", Ramp(7)}});
    PlotterRun run(file);
    run.doc->SetXChannel(0);  // the X channel by display position
    EXPECT_EQ(run.doc->GetCurveChannel(0), 0);
    EXPECT_EQ(run.doc->GetXValue(0), 500);
    run.doc->SetXChannel(-1);
    EXPECT_EQ(run.doc->GetCurveChannel(0), -1);
    double min, max;
    run.doc->GetDataRange(0, min, max);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 7);
    for (long i = 0; i < 7; ++i) EXPECT_EQ(run.doc->GetXValue(i), i + 1);
    EXPECT_TRUE(run.doc->m_extremesValid);
    EXPECT_EQ(run.doc->GetCurveName(0), "N");
}

TEST(PlotterDocument, FormatCurveValueFollowsTheChannelsFormat)
{
    struct Case {
        int format, decimals, templ, type;
        double value;
        std::string text;
    };
    // Time 13.5 h, the date 2020 + 59.5/366 (29 February), degrees 45.5.
    const Case cases[] = {
        {0, 2, -1, 1, 3.14159, "3.14"},     {0, 2, -1, 1, 9999999, "9999999.00"},
        {0, 2, -1, 1, 2e7, "2.000000e+07"}, {0, -1, -1, 1, 1.5, "1.500000"},
        {1, 3, -1, 1, 1234.5, "1.234e+03"}, {1, -1, -1, 1, 1234.5, "1.234500e+03"},
        {2, 0, 1, 1, 13.5, "13:30:00"},     {3, 0, 0, 1, 2020 + 60.0 / 366, "2020/02/29"},
        {4, 1, 0, 1, 45.5, "45.30.00.0"},   {-1, -1, -1, 2, -7.9, "-7"},
        {-1, -1, -1, 3, 12.7, "12"},        {-1, -1, -1, 5, 3.2, "3"},
        {-1, -1, -1, 0, 2.5, "2.500000"},   {-1, -1, -1, 1, -3e7, "-3.000000e+07"},
    };
    std::vector<Channel> channels;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Channel c{"C" + std::to_string(i), Ramp(3)};
        c.displayFormat = cases[i].format;
        c.decimals = cases[i].decimals;
        c.templateFormat = cases[i].templ;
        c.dataType = cases[i].type;
        channels.push_back(c);
    }
    const std::string file = WriteLine("fmt.kvt", Ramp(3), channels);
    PlotterRun run(file);
    for (std::size_t i = 1; i < std::size(cases); ++i) run.Plot(static_cast<int>(i + 1));
    ASSERT_EQ(run.doc->GetCurveCount(), static_cast<int>(std::size(cases)) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int curve = run.doc->m_plotData->GetCurveIndex(static_cast<int>(i + 1));
        std::string text;
        run.doc->FormatCurveValue(curve, cases[i].value, text);
        EXPECT_EQ(text, cases[i].text) << "case " << i;
    }
}

TEST(PlotterDocument, TheCoresMessagesReachTheYPane)
{
    const std::string file = WriteLine("msg.kvt", Ramp(5), {{"A", Ramp(5)}, {"B", Ramp(5, 3)}});
    PlotterRun run(file);
    ASSERT_NE(run.pane, nullptr);
    // The Y pane is the document's first view, so the core addresses it.
    POSITION pos = run.doc->GetFirstViewPosition();
    EXPECT_EQ(run.doc->GetNextView(pos), run.pane);
    EXPECT_EQ(run.doc->GetCurveCount(), 2);
    run.Plot(2);
    EXPECT_EQ(run.doc->GetCurveCount(), 3);
    // lParam 0 names nothing: neither adding nor removing changes the curves.
    run.session->SendMessageToApp(APP_PLOTTER, UM_SHOW_CURRENT_COLUMN, 0, 0);
    run.session->SendMessageToApp(APP_PLOTTER, UM_REMOVE_CURRENT_COLUMN, 0, 0);
    EXPECT_EQ(run.doc->GetCurveCount(), 3);
    // -1: the current channel.
    run.session->RemoveCurrentColumn();
    EXPECT_EQ(run.doc->GetCurveCount(), 2);
    EXPECT_EQ(run.doc->m_plotData->GetCurveIndex(2), -1);
    // A channel by number.
    run.session->SendMessageToApp(APP_PLOTTER, UM_SHOW_CURRENT_COLUMN, 0, 2);
    EXPECT_EQ(run.doc->m_plotData->GetCurveIndex(2), 2);
}

TEST(PlotterDocument, RefreshWithFlagZeroRedrawsWithoutReloading)
{
    const std::string file = WriteLine("refresh.kvt", Ramp(4), {{"A", Ramp(4, 10)}});
    PlotterRun run(file);
    double* data = run.doc->m_plotData->GetCurvePtrData(1);
    ASSERT_NE(data, nullptr);
    data[0] = 777;  // stands for a value changed in the file behind the plotter's back
    run.session->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 0, 0);
    EXPECT_EQ(run.doc->GetCurveValue(1, 0), 777);
    run.session->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, 0);
    EXPECT_EQ(run.doc->GetCurveValue(1, 0), 10);
}

TEST(PlotterDocument, HiddenAndShownAgainKeepsCurvesAndWindows)
{
    const std::string file = WriteLine("hide.kvt", Ramp(9), {{"A", Ramp(9)}, {"B", Ramp(9, 2)}});
    PlotterRun run(file);
    run.Plot(2);
    run.doc->SetDisplayExtremes(2, 3, 4);
    // With no other view of the session shown, hiding the last one asks whether to close the file.
    if (!run.session->GetSSShowStatus() && !run.session->GetGridShowStatus())
        run.responder.ExpectContaining("Do you want to close file?", IDNO);
    run.doc->OnCloseDocument();  // the framework's close command
    EXPECT_FALSE(run.frame->IsWindowVisible());
    EXPECT_FALSE(run.session->GetPlotShowStatus());
    run.session->ShowPlotter(1);
    EXPECT_TRUE(run.frame->IsWindowVisible());
    EXPECT_EQ(run.doc->GetCurveCount(), 3);
    double min, max;
    run.doc->GetDisplayExtremes(2, min, max);
    EXPECT_EQ(min, 3);
    EXPECT_EQ(max, 4);
}

TEST(PlotterDocument, SessionEndSavesThePlacementAndClosesForReal)
{
    const std::string file = WriteLine("end.kvt", Ramp(9), {{"A", Ramp(9)}});
    PlotterRun run(file);
    run.frame->MDIMaximize();
    run.Pump();
    run.host.placements[static_cast<int>(KVViewKind::Plotter)] = WINDOWPLACEMENT{};
    CKVPlotterDoc* doc = run.doc;
    run.doc = nullptr;
    run.view = nullptr;
    run.pane = nullptr;
    run.frame = nullptr;
    // The session ends: its plotter's first view (the Y pane) is told, saves the placement and closes the
    // document for real, with the frame and both panes.
    run.CloseSession(0);
    run.Pump();
    EXPECT_TRUE(run.host.sessions.empty());
    bool any = false;
    for (CDocTemplate* t : run.app.DocTemplates())
        for (CDocument* d : t->Documents()) any |= d == doc;
    EXPECT_FALSE(any);
    EXPECT_TRUE(dynamic_cast<CMDIFrameWnd*>(run.app.m_pMainWnd)->Children().empty());
    // Maximised: no flags, the normal rectangle is the main window's client area at 92 % of its height.
    const WINDOWPLACEMENT& p = run.host.placements[static_cast<int>(KVViewKind::Plotter)];
    RECT client;
    run.app.m_pMainWnd->GetClientRect(&client);
    EXPECT_EQ(p.flags, 0u);
    EXPECT_EQ(p.rcNormalPosition.left, client.left);
    EXPECT_EQ(p.rcNormalPosition.right, client.right);
    EXPECT_EQ(p.rcNormalPosition.bottom - p.rcNormalPosition.top,
              static_cast<int>((client.bottom - client.top) * 0.92));
}

TEST(PlotterDocument, AFirstPlotterOpenedOverAMaximisedSpreadsheetHasItsPanesAndPlotArea)
{
    const std::string file = WriteLine("first.kvt", Ramp(9), {{"A", Ramp(9)}});
    PlotterRun run(file, false);
    // The spreadsheet's frame, open with the file.
    ASSERT_NE(run.OpenSheetFrame(), nullptr);
    auto* main = dynamic_cast<CMDIFrameWnd*>(run.app.m_pMainWnd);
    ASSERT_NE(main, nullptr);
    main->ShowWindow(SW_SHOWMAXIMIZED);
    run.Pump();
    ASSERT_EQ(main->Children().size(), 1u);
    CMDIChildWnd* sheet = main->Children().front();
    sheet->MDIMaximize();
    run.Pump();

    // Opened while the spreadsheet is maximised, in a frame of 600 x 400: the Y pane and the plot area beside it.
    run.session->SetCurrentChannel(1);
    run.StartPlotter();
    run.Pump();
    ASSERT_NE(run.frame, nullptr);
    if (run.frame->IsZoomed()) run.frame->MDIRestore();
    run.frame->MoveWindow(0, 0, 600, 400);
    run.Pump();
    CRect plot, pane;
    run.view->GetClientRect(&plot);
    run.pane->GetClientRect(&pane);
    EXPECT_EQ(pane.Width(), 80);
    EXPECT_GT(plot.Width(), 400);
    EXPECT_GT(plot.Height(), 300);
}

TEST(PlotterDocument, AReloadedPlotterTakesTheSavedPlacementBack)
{
    const std::string file = WriteLine("reload.kvt", Ramp(9), {{"A", Ramp(9)}});
    PlotterRun run(file, false);
    WINDOWPLACEMENT saved;
    saved.flags = 2;
    saved.showCmd = SW_SHOWMAXIMIZED;
    saved.rcNormalPosition = RECT{30, -20, 430, 280};
    run.host.placements[static_cast<int>(KVViewKind::Plotter)] = saved;
    run.host.reloadLine = 0;
    run.session->SetCurrentChannel(1);
    run.StartPlotter();
    run.host.reloadLine = -1;
    ASSERT_NE(run.frame, nullptr);
    WINDOWPLACEMENT p;
    run.frame->GetWindowPlacement(&p);
    EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(p.rcNormalPosition.left, 30);
    EXPECT_EQ(p.rcNormalPosition.top, 0);
}
