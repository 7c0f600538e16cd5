// Channel Style through its real dialog: the curves edited one by one and written as the user goes, the sliders'
// limits, and the sample curve drawn in the chosen style.
#include "ChannelStyleDlg.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/commdlg.h"
#include "plotter_test_util.h"

using namespace kvplottest;

namespace {

// The expectations are queued before the command goes out, because SendMessage returns only when
// the command's handler has finished, with the dialog opened and answered inside it. The optional
// second callback adds expectations for dialogs that the body itself opens, such as the colour
// dialog.
void runStyle(PlotterRun& run, std::function<std::intptr_t(CChannelStyleDlg&)> body,
              std::function<void(kvtest::Responder&)> more = {})
{
    kvtest::Responder r;
    r.ExpectDialog<CChannelStyleDlg>(IDD_CHANNEL_STYLE, std::move(body));
    if (more) more(r);
    run.view->SendMessage(WM_COMMAND, ID_PLOT_STYLE, 0);
    // The checks inside body run only if the dialog opens; this line is what fails when the
    // command opened none.
    EXPECT_TRUE(r.Done());
}

// A user's choice in one of the dialog's lists: the selection and its notice.
void choose(CChannelStyleDlg& dlg, CComboBox& list, int index)
{
    // SetCurSel moves the selection without sending CBN_SELCHANGE, so the notice has to be sent by
    // hand or the dialog would not react to the choice.
    list.SetCurSel(index);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
}

// Draws the sample straight into a recording device as large as its client area and returns the
// calls made, so a test can count shapes without reading pixels.
std::vector<KVDrawOp> recordSample(CSampleView* sample)
{
    RECT r;
    sample->GetClientRect(&r);
    CDC dc;
    dc.CreateRecording(r.right, r.bottom);
    std::vector<KVDrawOp> ops;
    dc.StartRecording(&ops);
    sample->OnDraw(&dc);
    dc.StopRecording();
    return ops;
}

// MoveTo leaves no mark, so it is not counted; zero means that nothing visible was drawn. Each
// comparison adds 0 or 1.
int shapes(const std::vector<KVDrawOp>& ops)
{
    int n = 0;
    for (const KVDrawOp& o : ops) n += o.op != "MoveTo";
    return n;
}

}  // namespace

TEST(ChannelStyle, ChangesAreWrittenOnASwitchAndKeptWhenCancelled)
{
    const std::string file = WriteLine("style.kvt", Ramp(20), {{"A", Ramp(20)}, {"B", Ramp(20, 5, 2)}});
    PlotterRun run(file);
    run.Plot(2);
    // Session channel 1 is A, so the dialog is expected to open on A. Its list leaves out X, which
    // makes A entry 0 there and curve 1 in the plot data.
    run.session->SetCurrentChannel(1);
    CPlotterAppData* data = run.doc->m_plotData;
    // Read before the dialog opens: these are the reference for what the switch loads and for what
    // Cancel must leave alone.
    const COLORREF second = data->GetCurveColor(2);
    const int secondWidth = data->GetCurveLineWidth(2);
    runStyle(
        run,
        [&](CChannelStyleDlg& dlg) -> std::intptr_t {
            EXPECT_EQ(dlg.m_channels.GetCount(), 2);
            EXPECT_EQ(dlg.m_channels.GetLBText(0), "A");
            EXPECT_EQ(dlg.m_channels.GetLBText(1), "B");
            EXPECT_EQ(dlg.m_channels.GetCurSel(), 0);
            EXPECT_EQ(dlg.m_lineStyles.GetCount(), 5);
            EXPECT_EQ(dlg.m_lineStyles.GetLBText(4), "Dash-Dot Line");
            EXPECT_EQ(dlg.m_symbols.GetCount(), 8);
            EXPECT_EQ(dlg.m_symbols.GetLBText(7), "Chrest");
            EXPECT_FALSE(dlg.GetDlgItem(IDC_CS_LOG)->IsWindowEnabled());
            // The swatch opens the colour dialog on the curve's colour.
            kvtest::ClickItem(&dlg, IDC_CS_COLOR);
            // The colour comes from the answer queued in the second callback below. The dialog and
            // its sample take it at once, while the plot data still has the old one.
            EXPECT_EQ(dlg.m_color, RGB(10, 200, 30));
            EXPECT_EQ(dlg.m_sample->m_color, RGB(10, 200, 30));
            // Nothing is written before the switch; the switch writes curve 1 and loads curve 2.
            EXPECT_NE(data->GetCurveColor(1), RGB(10, 200, 30));
            // List entries count from 0 and curves from 1, so entry 1 is curve 2.
            choose(dlg, dlg.m_channels, 1);
            EXPECT_EQ(data->GetCurveColor(1), RGB(10, 200, 30));
            EXPECT_EQ(dlg.m_color, second);
            // A change to curve 2, then Cancel: curve 2 keeps what it had.
            dlg.m_lineWidthSlider.SetPos(5);
            choose(dlg, dlg.m_lineStyles, LS_DOT);
            return IDCANCEL;
        },
        [&](kvtest::Responder& r) {
            r.ExpectDialog<CColorDialog>(
                0,
                [&](CColorDialog& c) -> std::intptr_t {
                    EXPECT_EQ(c.GetColor(), data->GetCurveColor(1));
                    c.SetCurrentColor(RGB(10, 200, 30));
                    return IDOK;
                },
                "color");
        });
    // The switch had already written curve 1, so Cancel does not take its colour back. Cancel
    // drops only the changes to the curve shown at that moment, curve 2.
    EXPECT_EQ(data->GetCurveColor(1), RGB(10, 200, 30));
    EXPECT_EQ(data->GetCurveColor(2), second);
    EXPECT_EQ(data->GetCurveLineWidth(2), secondWidth);
    EXPECT_NE(data->GetCurveLineStyle(2), LS_DOT);

    // OK writes the curve shown; the plot draws with it.
    runStyle(run, [&](CChannelStyleDlg& dlg) -> std::intptr_t {
        // The curve is chosen first, since a switch loads that curve's settings into the controls
        // and would replace anything set before it.
        choose(dlg, dlg.m_channels, 1);
        choose(dlg, dlg.m_lineStyles, LS_DASH);
        choose(dlg, dlg.m_symbols, SS_FILLED_SQUARE);
        // SetPos sends no notice to the dialog, so this also checks that OK reads the positions
        // from the sliders themselves.
        dlg.m_lineWidthSlider.SetPos(3);
        dlg.m_symbolSizeSlider.SetPos(4);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    EXPECT_EQ(data->GetCurveLineStyle(2), LS_DASH);
    EXPECT_EQ(data->GetCurveSymbolStyle(2), SS_FILLED_SQUARE);
    EXPECT_EQ(data->GetCurveLineWidth(2), 3);
    EXPECT_EQ(data->GetCurveSymbolSize(2), 4);
    int squares = 0;
    // A symbol size of 4 reaches 4 pixels to each side of the point, so its square is 8 wide from
    // left to right.
    for (const KVDrawOp& o : run.RecordPlot()) squares += o.op == "Rectangle" && o.args[2] - o.args[0] == 8;
    // The file has 20 locations; the lower bound leaves room for a few squares that are not drawn.
    EXPECT_GE(squares, 15);
}

TEST(ChannelStyle, SlidersKeepToTheirRangesAndTheirReleaseReachesTheSample)
{
    const std::string file = WriteLine("sliders.kvt", Ramp(20), {{"A", Ramp(20)}});
    PlotterRun run(file);
    CPlotterAppData* data = run.doc->m_plotData;
    // Both stored values lie outside the sliders' ranges, 0 below 1 and 9 above 5, and must be in
    // place before the dialog loads them.
    data->SetCurveSymbolSize(1, 0);
    data->SetCurveLineWidth(1, 9);
    runStyle(run, [&](CChannelStyleDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.m_symbolSizeSlider.GetRangeMin(), 1);
        EXPECT_EQ(dlg.m_symbolSizeSlider.GetRangeMax(), 10);
        EXPECT_EQ(dlg.m_lineWidthSlider.GetRangeMax(), 5);
        // The sliders pull the loaded values to the nearest limit, 0 to 1 and 9 to 5, and the
        // sample is given the limited values.
        EXPECT_EQ(dlg.m_symbolSizeSlider.GetPos(), 1);
        EXPECT_EQ(dlg.m_lineWidthSlider.GetPos(), 5);
        EXPECT_EQ(dlg.m_sample->m_symbolSize, 1);
        EXPECT_EQ(dlg.m_sample->m_lineWidth, 5);
        // The handle dragged to the right end; its release is what the sample follows.
        const int before = dlg.m_symbolSizeSlider.GetPos();
        RECT r;
        dlg.m_symbolSizeSlider.GetClientRect(&r);
        // The drag starts near the left edge, where the handle stands at position 1, and ends 2
        // pixels inside the right edge.
        kvtest::Drag(&dlg.m_symbolSizeSlider,
                     {CPoint(4, r.bottom / 2), CPoint(r.right / 2, r.bottom / 2), CPoint(r.right - 2, r.bottom / 2)});
        KVPumpMessages();
        EXPECT_GT(dlg.m_symbolSizeSlider.GetPos(), before);
        // Compared with the slider and not with 10, because the exact end position depends on the
        // pixels of the drag.
        EXPECT_EQ(dlg.m_sample->m_symbolSize, dlg.m_symbolSizeSlider.GetPos());
        EXPECT_TRUE(dlg.m_changed);
        return IDCANCEL;
    });
    // Cancel leaves even the out-of-range 0 as it was: limiting a value for display does not write
    // it.
    EXPECT_EQ(data->GetCurveSymbolSize(1), 0);
    // OK stores what the sliders show.
    runStyle(run, [&](CChannelStyleDlg& dlg) -> std::intptr_t {
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    // No control was touched in this run, yet OK replaces 0 by 1 and 9 by 5, the positions shown.
    EXPECT_EQ(data->GetCurveSymbolSize(1), 1);
    EXPECT_EQ(data->GetCurveLineWidth(1), 5);
}

TEST(ChannelStyle, TheSampleCurve)
{
    const std::string file = WriteLine("sample.kvt", Ramp(20), {{"A", Ramp(20)}});
    PlotterRun run(file);
    runStyle(run, [&](CChannelStyleDlg& dlg) -> std::intptr_t {
        CSampleView* sample = dlg.m_sample;
        RECT r;
        sample->GetClientRect(&r);
        // The curve keeps a margin of 10 pixels on each side, hence 20 less in both directions.
        const int w = r.right - 20, h = r.bottom - 20;
        // More than 50 pixels over 24 steps gives over 2 pixels a step, so rounding cannot make
        // two neighbouring X equal in the loop below.
        EXPECT_GT(w, 50);
        // One turn of a sine across the window: the top at 10, the middle at the start, the bottom at h + 10.
        EXPECT_EQ(sample->m_x[0], 10);
        // The 25 points are 15 degrees apart: point 6 is at 90 degrees, 18 at 270 and 24 at the
        // full turn. Pixel Y grows downwards, so the crest has the smallest Y.
        EXPECT_EQ(sample->m_y[0], h / 2 + 10);
        EXPECT_EQ(sample->m_y[6], 10);
        EXPECT_NEAR(sample->m_y[18], h + 10, 1);
        EXPECT_NEAR(sample->m_x[24], w + 10, 1);
        for (int i = 1; i < 25; ++i) EXPECT_GT(sample->m_x[i], sample->m_x[i - 1]);

        // "No Line" with "None": nothing is drawn.
        choose(dlg, dlg.m_lineStyles, LS_NO_LINE);
        choose(dlg, dlg.m_symbols, SS_NONE);
        EXPECT_EQ(shapes(recordSample(sample)), 0);
        // "Filled Romb": a filled diamond at every point, and no line between them.
        choose(dlg, dlg.m_symbols, SS_FILLED_ROMB);
        dlg.m_symbolSizeSlider.SetPos(4);
        // Setting the position in code does not produce the release notice the sample waits for,
        // so one is built here. The structure starts uninitialised, so its three fields are all
        // filled in.
        NMHDR hdr;
        hdr.hwndFrom = dlg.m_symbolSizeSlider.GetSafeHwnd();
        hdr.idFrom = IDC_CS_SYMBOL_SIZE;
        hdr.code = NM_RELEASEDCAPTURE;
        LRESULT result = 0;
        dlg.SendMessage(WM_NOTIFY, reinterpret_cast<WPARAM>(&result), reinterpret_cast<LPARAM>(&hdr));
        const std::vector<KVDrawOp> ops = recordSample(sample);
        int diamonds = 0;
        for (const KVDrawOp& o : ops) {
            // "No Line" is still chosen from the step above, so only the symbols may appear.
            EXPECT_NE(o.op, "LineTo");
            if (o.op != "Polygon") continue;
            ++diamonds;
            EXPECT_EQ(o.brushColor, sample->m_color);
            EXPECT_EQ(o.brushStyle, BS_SOLID);
        }
        EXPECT_EQ(diamonds, 25);
        // A line style again: 24 pieces of line.
        choose(dlg, dlg.m_lineStyles, LS_SOLID);
        // The diamonds are still drawn, but as polygons, so counting LineTo gives the curve alone:
        // 25 points joined by 24 pieces.
        int lines = 0;
        for (const KVDrawOp& o : recordSample(sample)) lines += o.op == "LineTo";
        EXPECT_EQ(lines, 24);
        return IDCANCEL;
    });
}

TEST(ChannelStyle, WithoutAYCurveTheListsAreEmptyAndNothingIsWritten)
{
    const std::string file = WriteLine("none.kvt", Ramp(5), {{"A", Ramp(5)}});
    PlotterRun run(file);
    run.doc->RemoveChannel(1);
    // The one curve left is the X axis at index 0, which the dialog does not offer; the rest of
    // the test depends on this state.
    ASSERT_EQ(run.doc->GetCurveCount(), 1);
    runStyle(run, [&](CChannelStyleDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.m_channels.GetCount(), 0);
        EXPECT_EQ(dlg.m_lineStyles.GetCount(), 0);
        EXPECT_EQ(dlg.m_symbols.GetCount(), 0);
        // With -1 no curve is shown, and OK below must close the dialog without writing to a
        // curve.
        EXPECT_EQ(dlg.m_curve, -1);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    EXPECT_EQ(run.doc->GetCurveCount(), 1);
}
