// The stacking plot view in a real window: divisions, the curve through the transforms, missing values, the
// display segments, the data count rule, the cursor report to the owner and creation by class name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <vector>

#include "StackDataView.h"
#include "fixture_channels.h"
#include "kv/ui/frame.h"

namespace {

using lotest::M;

// The owner dialog's side: keeps the coordinates of every cursor report.
class CursorOwner : public CFrameWnd {
public:
    CursorOwner() { m_bAutoDelete = false; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_STACK_CURSOR) {
            const auto* xy = reinterpret_cast<const double*>(lParam);
            reports.push_back({xy[0], xy[1]});
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<double, double>> reports;
};

// A view over a frame of its own, as the dialogs place it over their static control.
struct Plot {
    explicit Plot(int panes = 2, int width = 300, int height = 200)
    {
        owner.Create(nullptr, "owner");
        view = new CStackDataView(&owner);
        view->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, width, height), &owner, 1018);
        for (int p = 0; p < panes; ++p) view->AddPane("");
    }
    ~Plot() { owner.DestroyWindow(); }

    std::vector<KVDrawOp> Record()
    {
        std::vector<KVDrawOp> ops;
        CDC dc;
        dc.CreateRecording(400, 300);
        dc.StartRecording(&ops);
        view->OnDraw(&dc);
        dc.StopRecording();
        return ops;
    }

    // Pane p's outer rectangle set by hand: its plot rectangle is then 10, 5, 5 and 10 pixels inside.
    void Place(int p, int left, int top, int right, int bottom) { view->GetPane(p)->SetRect(left, top, right, bottom); }

    CursorOwner owner;
    CStackDataView* view = nullptr;  // deleted with its window
};

std::vector<KVDrawOp> Lines(const std::vector<KVDrawOp>& ops, COLORREF pen)
{
    std::vector<KVDrawOp> out;
    for (const KVDrawOp& o : ops)
        if (o.op == "LineTo" && o.penColor == pen) out.push_back(o);
    return out;
}

// The x of the vertical lines drawn inside the plot rectangle (top to bottom, not on its left or right edge).
std::vector<int> InnerVerticals(const std::vector<KVDrawOp>& ops, const CRect& plot)
{
    std::vector<int> xs;
    for (const KVDrawOp& o : Lines(ops, RGB(0, 0, 0)))
        if (o.args[0] == o.args[2] && o.args[1] == plot.top && o.args[3] == plot.bottom && o.args[0] != plot.left &&
            o.args[0] != plot.right)
            xs.push_back(o.args[0]);
    return xs;
}

// The points of a curve drawn in one colour, in drawing order.
std::vector<CPoint> CurvePoints(const std::vector<KVDrawOp>& ops, COLORREF colour)
{
    std::vector<CPoint> pts;
    for (const KVDrawOp& o : Lines(ops, colour)) {
        if (pts.empty()) pts.emplace_back(o.args[0], o.args[1]);
        pts.emplace_back(o.args[2], o.args[3]);
    }
    return pts;
}

void Load(CStackDataView& v, int pane, const std::vector<double>& x, const std::vector<double>& y)
{
    v.SetData(0, pane, x.data(), static_cast<int>(x.size()));
    v.SetData(1, pane, y.data(), static_cast<int>(y.size()));
}

std::vector<double> Series(int n, double first = 0, double step = 1)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = first + i * step;
    return v;
}

}  // namespace

TEST(StackPlotView, DivisionsLandOnTheNearestPixelWithHalvesDown)
{
    const struct {
        int right;  // outer right edge; the plot runs from 10 to right - 5
        int divisions;
        std::vector<int> xs;
    } cases[] = {
        {25, 4, {12, 15, 17}},  // 12.5 and 17.5 go down
        {25, 3, {13, 17}},  // 13.33 and 16.67
        {26, 2, {15}},  // 15.5 goes down
        {115, 7, {24, 39, 53, 67, 81, 96}},  // 10 + 100 i / 7
        {25, 0, {}},  // 0 is one division: the frame alone
        {25, 1, {}},
        {25, 2000000000, {11, 12, 13, 14, 15, 16, 17, 18, 19}},  // closer than a pixel: each inner column once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisions);
        Plot plot(1);
        plot.Place(0, 0, 0, c.right, 100);
        plot.view->SetDivisions(0, c.divisions);
        EXPECT_EQ(plot.view->GetPane(0)->GetDivisions(), c.divisions < 1 ? 1 : c.divisions);
        const CRect r = plot.view->GetPane(0)->GetPlotRect();
        EXPECT_EQ(r, CRect(10, 5, c.right - 5, 90));
        const auto ops = plot.Record();
        EXPECT_EQ(InnerVerticals(ops, r), c.xs);
        // The top and bottom edges of the plot rectangle: drawn by the view and again with the divisions.
        int edges = 0;
        for (const KVDrawOp& o : Lines(ops, RGB(0, 0, 0)))
            if ((o.args[1] == r.top && o.args[3] == r.top) || (o.args[1] == r.bottom && o.args[3] == r.bottom)) ++edges;
        EXPECT_EQ(edges, 4);
    }
}

TEST(StackPlotView, CurveFollowsTheTransformsAndTheVisibleRange)
{
    Plot plot(2);
    plot.Place(0, 0, 0, 110, 115);  // plot 10..105 by 5..105: 95 by 100 pixels
    plot.Place(1, 0, 0, 110, 115);
    plot.view->SetCurveColour(0, 0x0000FF);
    plot.view->SetCurveColour(1, 0xFF0000);
    EXPECT_EQ(plot.view->GetPane(0)->GetCurveColour(), 0x0000FFu);
    Load(*plot.view, 0, {0, 1, 2, 3, 4}, {0, 10, 5, 10, 0});
    plot.view->ComputeSegments();
    // Visible X 0..4, Y 0..10: x px = 10 + trunc(95 x / 4), y px = 105 - 10 y.
    EXPECT_EQ(CurvePoints(plot.Record(), 0x0000FF),
              (std::vector<CPoint>{{10, 105}, {33, 5}, {57, 55}, {81, 5}, {105, 105}}));
    // A narrower range draws only the points inside it (edges included); Y follows the data inside.
    plot.view->GetPane(0)->SetXRange(1, 3);
    // The first point always counts, the others inside [1, 3]: Y 0 .. 10.
    EXPECT_EQ(CurvePoints(plot.Record(), 0x0000FF), (std::vector<CPoint>{{10, 5}, {57, 55}, {105, 5}}));
    double y0, y1, x0, x1;
    plot.view->GetPane(0)->GetVisibleRange(x0, x1, y0, y1);
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(x1, 3);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 10);
    // Index order is kept, and an X of its own per pane; an empty pane draws nothing.
    EXPECT_TRUE(CurvePoints(plot.Record(), 0xFF0000).empty());
}

TEST(StackPlotView, ConstantXDrawsOnTheCentreLine)
{
    Plot plot(1);
    plot.Place(0, 0, 0, 111, 115);  // plot 10..106: centre 10 + 96 / 2 = 58
    plot.view->SetCurveColour(0, 0x00FF00);
    Load(*plot.view, 0, {7, 7, 7, 7}, {1, 3, 2, 4});
    plot.view->ComputeSegments();
    const auto pts = CurvePoints(plot.Record(), 0x00FF00);
    ASSERT_EQ(pts.size(), 4u);
    for (const CPoint& p : pts) EXPECT_EQ(p.x, 58);
    // A constant Y too: the horizontal centre line (105 - 100 / 2).
    Plot flat(1);
    flat.Place(0, 0, 0, 111, 115);
    flat.view->SetCurveColour(0, 0x00FF00);
    Load(*flat.view, 0, {1, 2, 3}, {5, 5, 5});
    flat.view->ComputeSegments();
    for (const CPoint& p : CurvePoints(flat.Record(), 0x00FF00)) EXPECT_EQ(p.y, 55);
}

TEST(StackPlotView, MissingValuesStayOutOfTheRangeAndTheLine)
{
    const struct {
        const char* what;
        std::vector<double> y;
        double low, high;  // the Y range after the segment is shown
        std::vector<int> drawnIndex;
    } cases[] = {
        {"a gap inside", {1, M, 3, 2}, 1, 3, {0, 2, 3}},
        {"a gap first", {M, 4, 2, 3}, 2, 4, {1, 2, 3}},
        {"two gaps at the end", {2, 6, M, M}, 2, 6, {0, 1}},
        {"a large present value", {1, 1e29, 2, 3}, 1, 1e29, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plot plot(1);
        plot.Place(0, 0, 0, 110, 115);
        plot.view->SetCurveColour(0, 0x0000FF);
        const std::vector<double> x = {0, 1, 2, 3};
        Load(*plot.view, 0, x, c.y);
        plot.view->ComputeSegments();
        double y0, y1;
        plot.view->GetPane(0)->GetYRange(y0, y1);
        EXPECT_EQ(y0, c.low);
        EXPECT_EQ(y1, c.high);
        // The line runs from each present point to the next present one.
        std::vector<CPoint> expected;
        for (int i : c.drawnIndex) expected.push_back(plot.view->GetPane(0)->ToPixel(x[i], c.y[i]));
        EXPECT_EQ(CurvePoints(plot.Record(), 0x0000FF), expected);
    }
    // With no present value in the range the Y range stays as it was.
    Plot plot(1);
    plot.Place(0, 0, 0, 110, 115);
    Load(*plot.view, 0, {0, 1, 2, 3, 4}, {M, 5, 9, M, M});
    plot.view->ComputeSegments();
    CStackPlotPane& pane = *plot.view->GetPane(0);
    pane.SetXRange(3, 4);
    double y0, y1, x0, x1;
    pane.GetVisibleRange(x0, x1, y0, y1);
    EXPECT_EQ(x0, 3);
    EXPECT_EQ(x1, 4);
    EXPECT_EQ(y0, 5);
    EXPECT_EQ(y1, 9);
}

TEST(StackPlotView, DataOfAnotherCountIsIgnored)
{
    Plot plot(2);
    Load(*plot.view, 0, {0, 1, 2}, {4, 5, 6});
    CStackPlotPane& pane = *plot.view->GetPane(0);
    const std::vector<double> four = {9, 9, 9, 9}, two = {8, 8};
    plot.view->SetData(1, 0, four.data(), 4);
    plot.view->SetData(0, 0, two.data(), 2);
    EXPECT_EQ(pane.GetCount(), 3);
    EXPECT_EQ(std::vector<double>(pane.GetYValues(), pane.GetYValues() + 3), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(std::vector<double>(pane.GetXValues(), pane.GetXValues() + 3), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(pane.GetX(2), 2);
    EXPECT_EQ(pane.GetX(3), M);
    // The same count replaces; another pane and a pane past the last are their own matter.
    const std::vector<double> three = {7, 8, 9};
    plot.view->SetData(1, 0, three.data(), 3);
    EXPECT_EQ(pane.GetYValues()[2], 9);
    plot.view->SetData(1, 1, four.data(), 4);
    EXPECT_EQ(plot.view->GetPane(1)->GetCount(), 4);
    plot.view->SetData(1, 2, four.data(), 4);
    plot.view->SetCurveColour(5, 0x123456);
    EXPECT_EQ(plot.view->GetPane(2), nullptr);
    // A pane given another number of points by hand lets its arrays go.
    plot.view->GetPane(1)->SetCount(6);
    EXPECT_EQ(plot.view->GetPane(1)->GetYValues(), nullptr);
    // After Clear every pane takes a new count.
    plot.view->Clear();
    EXPECT_EQ(pane.GetCount(), 0);
    EXPECT_EQ(pane.GetXValues(), nullptr);
    EXPECT_EQ(plot.view->GetSegmentCount(), 1);
    plot.view->SetData(1, 0, four.data(), 4);
    EXPECT_EQ(pane.GetCount(), 4);
}

TEST(StackPlotView, SegmentsOfTenThousandPoints)
{
    const struct {
        int points;
        int segments;
    } cases[] = {{1, 1}, {10000, 1}, {10001, 2}, {20000, 2}, {20001, 3}, {95000, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        Plot plot(2);
        const std::vector<double> x = Series(c.points, 100, 0.5), y = Series(c.points);
        Load(*plot.view, 0, x, y);
        Load(*plot.view, 1, x, y);
        plot.view->ComputeSegments();
        EXPECT_EQ(plot.view->GetSegmentCount(), c.segments);
        const double xmax = x.back(), width = (xmax - 100) / c.segments;
        EXPECT_DOUBLE_EQ(plot.view->GetSegmentWidth(), width);
        double low, high;
        plot.view->GetSegmentRange(low, high);
        EXPECT_EQ(low, 100);
        EXPECT_DOUBLE_EQ(high, 100 + width);
        // Every pane shows the first segment; the Y range is that of the points in it.
        for (int p = 0; p < 2; ++p) {
            plot.view->GetPane(p)->GetMarkedRange(low, high);
            EXPECT_EQ(low, 100);
            EXPECT_DOUBLE_EQ(high, 100 + width);
            double y0, y1;
            plot.view->GetPane(p)->GetYRange(y0, y1);
            EXPECT_EQ(y0, 0);
            EXPECT_DOUBLE_EQ(y1, std::floor(width / 0.5 + 1e-9));
        }
    }
}

TEST(StackPlotView, MouseMoveReportsPaneZeroCoordinates)
{
    Plot plot(2);
    plot.owner.ShowWindow(SW_SHOW);
    plot.view->SetWindowPos(nullptr, 0, 0, 320, 240, SWP_NOZORDER);
    QApplication::processEvents();
    // The panes follow the client rectangle when the view is resized.
    RECT client{};
    plot.view->GetClientRect(&client);
    CStackPlotPane& pane = *plot.view->GetPane(0);
    ASSERT_EQ(pane.GetPlotRect(), CRect(client.left + 10, client.top + 5, client.right - 5, client.bottom - 10));
    // Pane 0 shows X 0..1000 and Y -50..50; pane 1 another range, which the report ignores.
    Load(*plot.view, 0, {0, 1000}, {-50, 50});
    Load(*plot.view, 1, {0, 10}, {0, 1});
    plot.view->GetPane(1)->SetXRange(0, 10);
    pane.SetXRange(0, 1000);
    const CRect r = pane.GetPlotRect();
    struct {
        CPoint at;
    } moves[] = {{{r.left, r.bottom}},
                 {{r.right, r.top}},
                 {{(r.left + r.right) / 2, (r.top + r.bottom) / 2}},
                 {{0, 0}}};
    QWidget* w = plot.view->Widget();
    ASSERT_NE(w, nullptr);
    for (const auto& m : moves) {
        const QPointF p(m.at.x, m.at.y);
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QApplication::processEvents();
    ASSERT_EQ(plot.owner.reports.size(), 4u);
    auto expect = [&](std::size_t i, CPoint at) {
        SCOPED_TRACE(i);
        const double x = 1000.0 * (at.x - r.left) / (r.right - r.left);
        const double y = -50 + 100.0 * (r.bottom - at.y) / (r.bottom - r.top);
        EXPECT_DOUBLE_EQ(plot.owner.reports[i].first, x);
        EXPECT_DOUBLE_EQ(plot.owner.reports[i].second, y);
    };
    EXPECT_EQ(plot.owner.reports[0], std::make_pair(0.0, -50.0));
    EXPECT_EQ(plot.owner.reports[1], std::make_pair(1000.0, 50.0));
    expect(2, moves[2].at);
    expect(3, moves[3].at);  // outside the plot rectangle but inside the client area: still reported
    // A view without panes reports nothing.
    Plot empty(0);
    const QPointF p(20, 20);
    QMouseEvent move(QEvent::MouseMove, p, empty.view->Widget()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(empty.view->Widget(), &move);
    EXPECT_TRUE(empty.owner.reports.empty());
}

TEST(StackPlotView, MadeByClassNameWithoutOwner)
{
    std::unique_ptr<CCmdTarget> made(KVCreateObject("CStackDataView"));
    auto* view = dynamic_cast<CStackDataView*>(made.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetOwnerDialog(), nullptr);
    EXPECT_EQ(view->GetPaneCount(), 0);
    EXPECT_EQ(view->GetSegmentCount(), 1);
    // Panes and data work before the view has a window; drawing a pane is the caller's.
    view->AddPane("input");
    Load(*view, 0, {1, 2}, {3, 4});
    view->ComputeSegments();
    EXPECT_EQ(view->GetPane(0)->GetLabel(), "input");
    EXPECT_EQ(view->GetSegmentWidth(), 1);
}
