// The plot's drawing: tick layouts, the segment slice, symbols, labels, the marker, the Y pane, and a render of
// the double-buffered paint.
#include <QImage>

#include <cmath>
#include <set>

#include "kv/testing/ui_driver.h"
#include "plotter_test_util.h"

using namespace kvplottest;

namespace {

// The primitives drawn with the pen of this colour.
std::vector<KVDrawOp> InColor(const std::vector<KVDrawOp>& ops, COLORREF color, const std::string& op = {})
{
    // An empty op keeps every primitive of the colour, MoveTo included, so a caller that counts
    // shapes has to skip the moves itself.
    std::vector<KVDrawOp> out;
    for (const KVDrawOp& o : ops)
        if (o.penColor == color && (op.empty() || o.op == op)) out.push_back(o);
    return out;
}

std::vector<std::string> Texts(const std::vector<KVDrawOp>& ops)
{
    // The texts stay in drawing order, which lets a caller take the front one as the first label
    // drawn.
    std::vector<std::string> out;
    for (const KVDrawOp& o : ops)
        if (o.op == "DrawText" || o.op == "TextOut") out.push_back(o.text);
    return out;
}

}  // namespace

TEST(PlotDrawing, TickLayouts)
{
    struct Case {
        std::vector<double> x;
        double step, windowMin, windowMax;
        int ticks;
    };
    // Six steps have to reach past the data. For 0 to 99 a fifth of the range is 19.8, the step is
    // 19, five steps would stop at 95 and the sixth ends at 114. For 0 to 100 five steps of 20 end
    // exactly on the last point, and the window still runs on to 120.
    const Case cases[] = {
        {Ramp(101), 20, 0, 120, 6},
        {Ramp(100), 19, 0, 114, 6},
        {Ramp(5, 0, 0.1), 0.08, 0, 0.48, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string file = WriteLine("ticks.kvt", c.x, {{"A", Ramp(long(c.x.size()))}});
        PlotterRun run(file);
        run.doc->SetXChannel(0);
        run.view->HomeView();
        const CPlotFrame& f = run.view->m_plotFrame;
        // The steps are fractions in the third case (0.08), so they are compared with a tolerance,
        // while the tick numbers are whole and must match exactly.
        EXPECT_NEAR(f.m_increment, c.step, 1e-12);
        EXPECT_EQ(f.m_tickCount, c.ticks);
        EXPECT_EQ(f.m_firstTick, 0);
        double min, max;
        run.doc->GetDisplayExtremes(0, min, max);
        EXPECT_NEAR(min, c.windowMin, 1e-12);
        EXPECT_NEAR(max, c.windowMax, 1e-12);
        // Ticks 0 .. tick count are drawn: the unzoomed window ends on a whole step past the data.
        const auto ops = run.RecordPlot();
        const auto black = InColor(ops, RGB(0, 0, 0), "LineTo");
        // A tick is recognised by its lower end, 7 pixels below the base line. The set counts
        // distinct X positions, so a tick drawn twice at one place counts once.
        std::set<int> tickX;
        for (const KVDrawOp& o : black)
            if (o.args.size() == 4 && o.args[3] == run.view->m_bottom + 7) tickX.insert(o.args[2]);
        EXPECT_EQ(tickX.size(), static_cast<std::size_t>(c.ticks + 1));
    }
}

TEST(PlotDrawing, OneXValueGivesOneTick)
{
    // The three points share X = 5, so the X range has no width and no step can be derived from
    // it.
    const std::string file = WriteLine("onex.kvt", {5, 5, 5}, {{"A", {1, 2, 3}}});
    PlotterRun run(file);
    run.doc->SetXChannel(0);
    run.view->HomeView();
    const auto ops = run.RecordPlot();
    std::set<int> tickX;
    for (const KVDrawOp& o : InColor(ops, RGB(0, 0, 0), "LineTo"))
        if (o.args.size() == 4 && o.args[3] == run.view->m_bottom + 7) tickX.insert(o.args[2]);
    EXPECT_EQ(tickX.size(), 1u);
    int labels = 0;
    // The comparison binds tighter than +=, so each text equal to "5" adds one and any other text
    // adds nothing.
    for (const std::string& t : Texts(ops)) labels += t == "5";
    EXPECT_EQ(labels, 1);
}

TEST(PlotDrawing, SegmentsDrawTheirSliceOfTheLocations)
{
    // 25000 locations make three segments. The slices checked below are 0 to 8332 and 16666 to
    // 24999, both ends included.
    const long n = 25000;
    std::vector<double> y(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = std::sin(i * 0.01);
    const std::string file = WriteLine("seg.kvt", Ramp(n), {{"A", y}});
    PlotterRun run(file);
    ASSERT_EQ(run.doc->m_segmentCount, 3);
    const COLORREF color = run.doc->GetCurveColor(1);
    struct Case {
        int segment;
        long first, last;
    };
    for (const Case& c : {Case{0, 0, 8332}, Case{2, 16666, 24999}}) {
        run.view->ChangeSegment(c.segment);
        const auto lines = InColor(run.RecordPlot(), color, "LineTo");
        // A slice of n points is joined by n - 1 lines: 8333 points in segment 0 give 8332 lines.
        // A line more would mean that a point of the neighbouring segment was drawn.
        EXPECT_EQ(static_cast<long>(lines.size()), c.last - c.first) << c.segment;
        ASSERT_FALSE(lines.empty());
        // The scale is read after the drawing, when it fits the segment just shown. Taken before
        // ChangeSegment it would belong to the previous X window.
        const double kx = run.view->XScale();
        // No X channel was chosen, so X is the location counted from one: location 8332 lies at X
        // = 8333. The pixel offset is cut to a whole number before the left margin is added, and
        // the comparison below is exact.
        const int lastX = static_cast<int>(std::trunc((c.last + 1 - run.doc->m_xDisplayMin) * kx)) + run.view->m_left;
        EXPECT_EQ(lines.back().args[2], lastX) << c.segment;
    }
}

TEST(PlotDrawing, PrimitivesPerSymbolStyle)
{
    struct Case {
        int style;
        std::string op;
        int count;  // per point
        bool filled;
    };
    // Style 7 is the one made of two primitives, so its three points give six LineTo calls. Styles
    // 4 to 6 are the filled ones.
    const Case cases[] = {
        {0, "", 0, false},       {1, "Ellipse", 1, false},  {2, "Rectangle", 1, false}, {3, "Polyline", 1, false},
        {4, "Ellipse", 1, true}, {5, "Rectangle", 1, true}, {6, "Polygon", 1, true},    {7, "LineTo", 2, false},
    };
    const std::string file = WriteLine("sym.kvt", Ramp(3), {{"A", {1, 5, 3}}});
    PlotterRun run(file);
    const COLORREF color = run.doc->GetCurveColor(1);
    // With no current location there is no marker, whose own rectangle could otherwise be mistaken
    // for a symbol if the colours met.
    run.session->SetCurrentLocation(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The connecting line is switched off because it has the curve's colour too, and its
        // LineTo calls would be counted along with those of style 7.
        run.doc->m_plotData->SetCurveLineStyle(1, LS_NO_LINE);
        run.doc->m_plotData->SetCurveSymbolStyle(1, static_cast<SYMBOL_STYLE>(c.style));
        run.doc->m_plotData->SetCurveSymbolSize(1, 4);
        const auto ops = InColor(run.RecordPlot(), color);
        int drawn = 0;
        for (const KVDrawOp& o : ops) {
            // A move carries the curve's pen but puts nothing on the picture.
            if (o.op == "MoveTo") continue;
            ++drawn;
            if (!c.op.empty()) {
                EXPECT_EQ(o.op, c.op);
                EXPECT_EQ(o.penStyle, PS_INSIDEFRAME);
                // Hollow ellipses and rectangles need the null brush, or they would paint over
                // what lies beneath. Styles 3 and 7 consist of open lines that use no brush, so
                // there an ordinary brush is expected to stay selected.
                EXPECT_EQ(o.brushStyle == BS_NULL, !c.filled && c.style != 3 && c.style != 7) << o.Describe();
                if (c.filled) {
                    EXPECT_EQ(o.brushColor, color);
                }
            }
        }
        // Style 0 has a count of 0, so this line is what proves that it draws nothing; the checks
        // in the loop never run for it.
        EXPECT_EQ(drawn, 3 * c.count);
    }
    // Line style 0 and symbol 0 draw nothing at all of the curve.
    run.doc->m_plotData->SetCurveSymbolStyle(1, SS_NONE);
    EXPECT_TRUE(InColor(run.RecordPlot(), color, "LineTo").empty());
}

TEST(PlotDrawing, NoSymbolOnTheBottomEdgeAndPickingMeetsTheDrawnPoints)
{
    const std::string file = WriteLine("edge.kvt", Ramp(3), {{"A", {-2, 5, 10}}});
    PlotterRun run(file);
    run.doc->m_plotData->SetCurveSymbolStyle(1, SS_FILLED_SQUARE);
    run.doc->m_plotData->SetCurveSymbolSize(1, 3);
    run.RecordPlot();  // lays the plot out
    // One pixel per unit: -2 lands on the bottom edge.
    run.doc->SetDisplayExtremes(1, 0, run.view->m_bottom - run.view->m_top);
    const COLORREF color = run.doc->GetCurveColor(1);
    const auto ops = run.RecordPlot();
    // Three points, but two squares: the one for -2 is left out, while the line below still passes
    // through all three points.
    EXPECT_EQ(InColor(ops, color, "Rectangle").size(), 2u);
    // The line's vertices are where picking finds the points: at distance 0.
    const auto lines = InColor(ops, color, "LineTo");
    ASSERT_EQ(lines.size(), 2u);
    // The start value of -1 is no possible distance, so the 0 expected below shows that the call
    // filled it in.
    double d = -1;
    // The second line ends at the third point, and a LineTo holds its end in args[2] and args[3];
    // hence location 2.
    EXPECT_EQ(run.view->NearestCurveLocation(1, CPoint(lines[1].args[2], lines[1].args[3]), &d), 2);
    EXPECT_EQ(d, 0);
}

TEST(PlotDrawing, OverlappingLabelsAreDroppedTheFirstKept)
{
    // X runs from 1000000 to 1100000, so the labels have seven digits and cannot all fit side by
    // side in the 300 pixel window.
    const std::string file = WriteLine("labels.kvt", Ramp(101, 1000000, 1000), {{"A", Ramp(101)}});
    PlotterRun run(file, true, 300, 300);
    run.doc->SetXChannel(0);
    run.view->HomeView();
    const auto ops = run.RecordPlot();
    std::vector<std::string> labels;
    // The title of the X axis is a text as well and must not be counted as a tick label.
    for (const std::string& t : Texts(ops))
        if (t != "X") labels.push_back(t);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "1000000");
    // Ticks 0 to the tick count would give one label more than the count; fewer than that means
    // some were dropped.
    EXPECT_LT(labels.size(), static_cast<std::size_t>(run.view->m_plotFrame.m_tickCount + 1));
}

TEST(PlotDrawing, TheMarkerOnlyWithACurrentLocation)
{
    const std::string file = WriteLine("marker.kvt", Ramp(5), {{"A", Ramp(5)}});
    PlotterRun run(file);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    run.session->SetCurrentLocation(-1);
    EXPECT_TRUE(InColor(run.RecordPlot(), highlight).empty());
    run.session->SetCurrentLocation(2);
    const auto marker = InColor(run.RecordPlot(), highlight);
    ASSERT_FALSE(marker.empty());
    int squares = 0;
    // The marker may consist of several primitives in the highlight colour. Its square is told
    // apart by being 10 wide, and there must be exactly one.
    for (const KVDrawOp& o : marker) squares += o.op == "Rectangle" && o.args[2] - o.args[0] == 10;
    EXPECT_EQ(squares, 1);
}

TEST(PlotDrawing, YPaneLabelsInTheCurvesColourOrBlack)
{
    Channel a{"A", Ramp(5, 0, 25)};
    // No decimals in the plain format, so that the labels can be compared as "25" and not as a
    // longer number.
    a.decimals = 0;
    a.displayFormat = 0;
    const std::string file = WriteLine("ypane.kvt", Ramp(5), {a});
    PlotterRun run(file);
    run.doc->SetDisplayExtremes(1, 0, 100);
    // With a common scale the labels belong to no single curve and are black; otherwise they take
    // the colour of curve 1.
    for (BOOL same : {FALSE, TRUE}) {
        run.doc->m_sameScale = same;
        const auto ops = run.RecordPane();
        std::vector<std::string> labels;
        for (const KVDrawOp& o : ops)
            if (o.op == "DrawText" && o.text.find('\n') == std::string::npos) {
                labels.push_back(o.text);
                EXPECT_EQ(o.textColor, same ? RGB(0, 0, 0) : run.doc->GetCurveColor(1));
            }
        // The comparison also fixes the order: the labels are drawn from the bottom of the window
        // upwards.
        EXPECT_EQ(labels, (std::vector<std::string>{"0", "25", "50", "75", "100"}));
    }
    // Before the plot view laid itself out, the base line stands 35 pixels above the pane's bottom.
    run.doc->m_plotBottom = -35;
    run.doc->m_plotTop = -14;
    RECT client;
    run.pane->GetClientRect(&client);
    const auto ops = run.RecordPane();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[1].op, "LineTo");
    EXPECT_EQ(ops[1].args[1], client.bottom - 35);
}

TEST(PlotDrawing, RenderOfTwoCurvesKeepsThePictureInClientCoordinates)
{
    // The two curves have quite different ranges, about -10 to 10 and 47 to 53.
    std::vector<double> a(200), b(200);
    for (int i = 0; i < 200; ++i) {
        a[static_cast<std::size_t>(i)] = std::sin(i * 0.05) * 10;
        b[static_cast<std::size_t>(i)] = std::cos(i * 0.03) * 3 + 50;
    }
    const std::string file = WriteLine("render.kvt", Ramp(200), {{"A", a}, {"B", b}});
    PlotterRun run(file);
    run.Plot(2);
    run.Pump();
    const std::string png = kvtest::ArtefactPath("plotter-two-curves.png");
    ASSERT_TRUE(kvtest::RenderToPng(run.frame, png));
    const std::string plotPng = kvtest::ArtefactPath("plotter-plot-view.png");
    ASSERT_TRUE(kvtest::RenderToPng(run.view, plotPng));
    QImage image(QString::fromStdString(plotPng));
    ASSERT_FALSE(image.isNull());
    auto countColor = [&](COLORREF c) {
        int n = 0;
        // A COLORREF and a QRgb keep red and blue in opposite places, so the colour is rebuilt
        // from its parts. The mask below drops the alpha byte, which a COLORREF does not have.
        const QRgb want = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(countColor(run.doc->GetCurveColor(1)), 50);
    EXPECT_GT(countColor(run.doc->GetCurveColor(2)), 50);
    // The base line's row, before and after the view scrolled: the picture does not move with the bars.
    auto baseRow = [&](const QImage& im) {
        for (int y = im.height() - 1; y >= 0; --y) {
            int black = 0;
            for (int x = 0; x < im.width(); ++x) black += (im.pixel(x, y) & 0xFFFFFF) == 0;
            if (black > im.width() / 2) return y;
        }
        return -1;
    };
    // Measured on the image already in memory, since the next rendering overwrites the same file.
    const int before = baseRow(image);
    EXPECT_GT(before, 0);
    run.view->ScrollToPosition(CPoint(30, 20));
    ASSERT_TRUE(kvtest::RenderToPng(run.view, plotPng));
    EXPECT_EQ(baseRow(QImage(QString::fromStdString(plotPng))), before);
}

TEST(PlotDrawing, TheRubberBandDrawnTwiceLeavesThePictureAsItWas)
{
    const std::string file = WriteLine("band.kvt", Ramp(20), {{"A", Ramp(20)}});
    PlotterRun run(file);
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 200, 150);
    CBitmap* old = screen.SelectObject(&bitmap);
    screen.FillSolidRect(0, 0, 200, 150, RGB(255, 255, 255));
    // The coloured block gives the picture some content besides the white ground, so the
    // comparison covers more than one colour.
    screen.FillSolidRect(40, 40, 60, 30, RGB(200, 30, 30));
    auto pixels = [&] {
        std::vector<COLORREF> p;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) p.push_back(screen.GetPixel(x, y));
        return p;
    };
    const auto before = pixels();
    run.view->m_zoomRect = RECT{20, 30, 120, 90};
    run.view->DrawRubberBand(&screen);
    // Without this check a band that draws nothing at all would pass the comparison after the
    // second drawing.
    EXPECT_NE(pixels(), before);
    run.view->DrawRubberBand(&screen);
    EXPECT_EQ(pixels(), before);
    // The bitmap was declared after the device context and is destroyed before it, so it must be
    // deselected first.
    screen.SelectObject(old);
}
