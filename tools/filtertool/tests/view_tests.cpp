// The filter dialog's views and its save: the rules of the grid and the plots in tables, the plots drawn through
// the recording back end against the values and numpy's spectra, and the save into a session read back with
// Python's struct.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "FilterDlg.h"
#include "FilterPlots.h"
#include "FilterSave.h"
#include "FilterSettingsDlg.h"
#include "FilterToolIds.h"
#include "FilterViews.h"
#include "SaveFilteredDlg.h"
#include "filter_fixture.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_readback.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/dc.h"
#ifdef KV_FILTER_WITH_SPREADSHEET
#include "kv/spreadsheet/KVSpreadSheetView.h"
#endif

using namespace kvfilter;
using fttest::M;

namespace {

using fttest::kPi;
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// The vertices of the polylines drawn with a pen colour, one list per polyline.
std::vector<std::vector<POINT>> polylines(const std::vector<KVDrawOp>& ops, COLORREF color)
{
    std::vector<std::vector<POINT>> out;
    for (const KVDrawOp& op : ops) {
        if (op.op != "Polyline" || op.penColor != color) continue;
        std::vector<POINT> line;
        for (std::size_t k = 0; k + 1 < op.args.size(); k += 2) line.push_back(POINT{op.args[k], op.args[k + 1]});
        out.push_back(line);
    }
    return out;
}

long count(const std::vector<KVDrawOp>& ops, const std::string& name, COLORREF color)
{
    return std::count_if(ops.begin(), ops.end(),
                         [&](const KVDrawOp& op) { return op.op == name && op.penColor == color; });
}

// The pixel of a value as the plots map it, written out here on its own.
POINT pixelOf(const PlotFrame& f, double x, double y)
{
    return POINT{f.left + static_cast<int>(std::trunc((f.right - f.left) * (x - f.xMin) / (f.xMax - f.xMin))),
                 f.bottom - static_cast<int>(std::trunc((f.bottom - f.top) * (y - f.yMin) / (f.yMax - f.yMin)))};
}

void expectVertices(const std::vector<POINT>& got, const std::vector<POINT>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].x, want[k].x) << k;
        EXPECT_EQ(got[k].y, want[k].y) << k;
    }
}

std::vector<KVDrawOp> record(const std::function<void(CDC*)>& draw, int width = 400, int height = 300)
{
    CDC dc;
    EXPECT_TRUE(dc.CreateRecording(width, height));
    std::vector<KVDrawOp> ops;
    dc.StartRecording(&ops);
    draw(&dc);
    dc.StopRecording();
    return ops;
}

std::string jsonPath(const std::string& path, long offset, long n)
{
    return "{\"path\": \"" + path + "\", \"offset\": " + std::to_string(offset) + ", \"count\": " + std::to_string(n) +
           "}";
}

}  // namespace

// ------------------------------------------------------------------------------------------------ rules

TEST(FilterViewRules, ColumnLettersAndCellTexts)
{
    const std::pair<int, const char*> letters[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {28, "AB"},   {52, "AZ"},
                                                   {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {704, "AAB"}, {0, ""}};
    for (auto [column, text] : letters) EXPECT_EQ(ColumnLetters(column), text) << column;

    struct Cell {
        DataType type;
        float f;
        double d;
        int i;
        std::int32_t l;
        const char* s;
        const char* text;
    };
    const Cell cells[] = {
        {DT_FLOAT, 1.5f, 0, 0, 0, "", "1.500000"},
        {DT_FLOAT, 1e30f, 0, 0, 0, "", "*"},
        {DT_DOUBLE, 0, -2.25, 0, 0, "", "-2.250000"},
        {DT_DOUBLE, 0, 1e30, 0, 0, "", "*"},
        {DT_DOUBLE, 0, 1e29, 0, 0, "", "99999999999999991433150857216.000000"},
        {DT_INT, 0, 0, 0, -7, "", "-7"},
        {DT_LONG, 0, 0, 0, 2147483647, "", "2147483647"},
        {DT_SHORT, 0, 0, 32767, 0, "", "32767"},
        {DT_TEXT, 0, 0, 0, 0, "ab", "ab"},
    };
    for (const Cell& c : cells) EXPECT_EQ(CellText(c.type, c.f, c.d, c.i, c.l, c.s), c.text) << c.text;
}

#ifdef KV_FILTER_WITH_SPREADSHEET
// The line grid's letters are the spreadsheet's.
TEST(FilterViewRules, ColumnLettersAreTheSpreadsheets)
{
    for (int c : {1, 2, 25, 26, 27, 28, 51, 52, 53, 701, 702, 703, 704, 728, 729, 18278, 18279})
        EXPECT_EQ(ColumnLetters(c), CKVSpreadSheetView::GetColumnLetters(c)) << c;
}
#endif

TEST(FilterViewRules, ProfileRowsAndAxes)
{
    // A one-row selection: two x and two y intervals around the row.
    const ProfileXRange one = ProfileFullX(4, 4, false, -1, 0);
    EXPECT_EQ(one.min, 4);
    EXPECT_EQ(one.max, 6);
    EXPECT_EQ(ProfileXAxis(one.min, one.max, true).intervals, 2);
    EXPECT_EQ(ProfileYAxis(3, 5, true).intervals, 2);
    EXPECT_DOUBLE_EQ(ProfileYAxis(3, 5, true).step, 1.0);

    struct Case {
        long first, last;
        bool paged;
        int page;
        long size;
        long xMin, xMax;  // before the adjustment
        double adjustedMax, step;
    };
    const Case cases[] = {
        {0, 999, true, 0, 100, 1, 101, 101, 10},  // a page of 100 from row 1: one row past the page
        {0, 249, true, 2, 100, 201, 250, 251, 5},  // the last, short page
        {10, 20, false, -1, 0, 11, 21, 21, 1},    {20, 10, false, -1, 0, 11, 21, 21, 1},  // ends in either order
        {0, 12, false, -1, 0, 1, 13, 21, 2},  // the span raised until 10 divides it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " page " + std::to_string(c.page));
        const ProfileXRange x = ProfileFullX(c.first, c.last, c.paged, c.page, c.size);
        EXPECT_EQ(x.min, c.xMin);
        EXPECT_EQ(x.max, c.xMax);
        const AxisRange a = ProfileXAxis(x.min, x.max, false);
        EXPECT_EQ(a.intervals, 10);
        EXPECT_DOUBLE_EQ(a.max, c.adjustedMax);
        EXPECT_DOUBLE_EQ(a.step, c.step);
    }

    // The rows shown, and the page controls' bad input: nothing shown, nothing overflowing.
    struct Rows {
        bool paged;
        int page;
        long size;
        long first, last;  // -1 .. -2: empty
    };
    const Rows rows[] = {
        {false, -1, 0, 5, 50},  {true, 0, 10, 5, 14},       {true, 4, 10, 45, 50},
        {true, 5, 10, -1, -2},  {true, 0, 0, -1, -2},       {true, 0, -3, -1, -2},
        {true, -1, 10, -1, -2}, {true, 0, LONG_MAX, 5, 50}, {true, INT_MAX, LONG_MAX, -1, -2},
    };
    for (const Rows& r : rows) {
        const ShownRows s = RowsShown(5, 50, r.paged, r.page, r.size);
        SCOPED_TRACE(std::to_string(r.page) + " of " + std::to_string(r.size));
        if (r.first < 0) {
            EXPECT_TRUE(s.Empty());
        } else {
            EXPECT_EQ(s.first, r.first);
            EXPECT_EQ(s.last, r.last);
        }
    }
}

TEST(FilterViewRules, LogTicksLabelsAndRanges)
{
    struct Ticks {
        double min, max;
        int most;
        double lo, hi;
        int intervals;
    };
    const Ticks ticks[] = {
        {0, 4, 5, 0, 4, 4},  // 4 decades: 4 of one
        {-3, 4, 5, -4, 4, 4},  // 7 decades: one added below, 4 of two
        {-5, 6, 8, -6, 6, 6},  // 11 decades: 12 in 6 of two
        {-2.5, 1.3, 5, -3, 2, 5}, {-10, 10, 8, -10, 10, 5},  // 20 decades: the largest of 8 .. 2 dividing 20
        {2, 2, 5, 2, 3, 1},
    };
    for (const Ticks& t : ticks) {
        const AxisRange a = LogAxis(t.min, t.max, t.most);
        SCOPED_TRACE(std::to_string(t.min) + ".." + std::to_string(t.max));
        EXPECT_DOUBLE_EQ(a.min, t.lo);
        EXPECT_DOUBLE_EQ(a.max, t.hi);
        EXPECT_EQ(a.intervals, t.intervals);
        EXPECT_DOUBLE_EQ(a.step, (t.hi - t.lo) / t.intervals);
    }
    const std::pair<double, const char*> labels[] = {{-2, "0.01"},
                                                     {-1, "0.1"},
                                                     {0, "1"},
                                                     {1, "10"},
                                                     {2, "100"},
                                                     {-3, "0.001"},
                                                     // Between decades (a zoomed axis): the value itself.
                                                     {0.37, "2.34423"},
                                                     {-0.5, "0.316228"},
                                                     {1.5, "31.6228"}};
    for (auto [v, text] : labels) EXPECT_EQ(LogLabel(v), text) << v;

    // f(i) = i / 8 for N = 8; amplitudes with a 0 at i = 0 and a constant segment.
    const std::vector<double> f = {0, 0.125, 0.25, 0.375, 0.5, 0.375, 0.25, 0.125};
    const std::vector<double> a = {0, 2, 40, 1, 0.5, 1, 40, 2}, flat(8, 0.0);
    SpectrumRanges r = SpectrumFull(f, a, {}, false, true);
    EXPECT_DOUBLE_EQ(r.yMin, -10.0);  // the minimum 0
    EXPECT_DOUBLE_EQ(r.yMax, std::log10(40.0));
    EXPECT_DOUBLE_EQ(r.xMax, 0.5);
    r = SpectrumFull(f, a, {}, true, true);  // log frequency leaves f = 0 out
    EXPECT_DOUBLE_EQ(r.yMin, std::log10(0.5) - 1);
    EXPECT_DOUBLE_EQ(r.xMin, std::log10(0.125) - 1);
    EXPECT_DOUBLE_EQ(r.xMax, std::log10(0.5));
    r = SpectrumFull(f, a, {0, 0.01, 4, 0.1, 0.05, 0.1, 4, 0.01}, true, true);  // the filtered spectrum lowers it
    EXPECT_DOUBLE_EQ(r.yMin, std::log10(0.01) - 1);
    EXPECT_DOUBLE_EQ(r.yMax, std::log10(40.0));
    // A constant segment: one unit above the minimum on either axis.
    for (bool log : {false, true}) {
        r = SpectrumFull(f, flat, {}, false, log);
        EXPECT_DOUBLE_EQ(r.yMin, log ? -10.0 : 0.0);
        EXPECT_DOUBLE_EQ(r.yMax, r.yMin + 1);
        r = SpectrumFull(f, std::vector<double>(8, M), {}, false, log);  // all missing
        EXPECT_GT(r.yMax, r.yMin);
    }
}

TEST(FilterViewRules, ZoomBoxAndReadout)
{
    PlotFrame f;
    f.left = 100;
    f.right = 300;
    f.top = 20;
    f.bottom = 220;
    f.xMin = 0;
    f.xMax = 20;
    f.yMin = -1;
    f.yMax = 1;
    ZoomRanges z{};
    EXPECT_FALSE(ZoomFromBox(f, {150, 50}, {159, 59}, z));  // 9 by 9
    EXPECT_FALSE(ZoomFromBox(f, {150, 50}, {150, 50}, z));  // 0 px
    ASSERT_TRUE(ZoomFromBox(f, {200, 120}, {150, 70}, z));  // corners in any order
    EXPECT_DOUBLE_EQ(z.xMin, 5);
    EXPECT_DOUBLE_EQ(z.xMax, 10);
    EXPECT_DOUBLE_EQ(z.yMin, 0);
    EXPECT_DOUBLE_EQ(z.yMax, 0.5);
    // Left of the axis and below it: held at the minima; a flat box gets one unit.
    ASSERT_TRUE(ZoomFromBox(f, {40, 120}, {90, 120}, z));
    EXPECT_DOUBLE_EQ(z.xMin, 0);
    EXPECT_DOUBLE_EQ(z.xMax, 1);
    EXPECT_DOUBLE_EQ(z.yMin, 0);
    EXPECT_DOUBLE_EQ(z.yMax, 1);

    EXPECT_EQ(Readout(f, 200, 120, false, false), "  X = 10.000000     Y = 0.000000");
    EXPECT_EQ(Readout(f, 300, 20, true, true), "  X = 100000000000000000000.000000     Y = 10.000000");
    EXPECT_EQ(Readout(f, 99, 120, false, false), "");
    EXPECT_EQ(Readout(f, 200, 221, false, false), "");
}

// ------------------------------------------------------------------------------------------------ drawing

namespace {

// A line of 12 rows with a missing value at row 5 and a deleted location at row 9, and a second line.
struct ProfileFixture {
    ProfileFixture()
        : o(fttest::Survey({{"L1", 12}, {"L2", 4}},
                           {fttest::Numeric("V", {10, 11, 12.5, 12, M, 13, 12, 11, 99, 10, 9.5, 9, 1, 2, 3, 4})}))
    {
        o.s.MarkLocation(0, 8, 1);
        model.Load(o.s);
        model.SetFilter(FilterKind::Mean);
    }
    ~ProfileFixture() { o.s.changed = FALSE; }
    fttest::Opened o;
    CFilterModel model;
};

}  // namespace

TEST(FilterViewDrawing, ProfileCurvesBreakAtMissingValuesAndDeletedRows)
{
    ProfileFixture p;
    FilterParameters mean;
    mean.kind = FilterKind::Mean;
    mean.halfWidth = 1;
    CFilterChain chain(p.o.s, fttest::SettingsOf(p.model, mean, 0));
    ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
    const std::vector<double> filtered = fttest::FileValues(chain.FilteredFile(), 0, 0);
    ASSERT_EQ(filtered.size(), 12u);

    CResultView view;
    view.m_session = &p.o.s;
    ResultPlotState s;
    s.line = 0;
    s.channel = 0;
    s.firstRow = 0;
    s.lastRow = 11;
    s.plotAll = true;
    s.filteredReady = true;
    s.filtered = chain.FilteredFile();
    view.Show(s);
    const std::vector<KVDrawOp> ops = record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 400, 300)); });
    const PlotFrame& f = view.m_frame;
    EXPECT_EQ(f.top, 20);
    EXPECT_EQ(f.bottom, 250);
    EXPECT_DOUBLE_EQ(f.xMin, 1);
    EXPECT_DOUBLE_EQ(f.xMax, 21);  // rows 1 .. 12, the span raised to 20
    // The y range over both curves, the deleted row's 99 left out.
    const std::vector<double> raw = {10, 11, 12.5, 12, M, 13, 12, 11, M, 10, 9.5, 9};
    double lo = 9, hi = 13;
    for (double v : filtered)
        if (v != M) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_DOUBLE_EQ(f.yMin, lo);
    EXPECT_DOUBLE_EQ(f.yMax, hi);

    auto runsOf = [&](const std::vector<double>& values) {
        std::vector<std::vector<POINT>> runs(1);
        for (int k = 0; k < 12; ++k) {
            if (values[k] == M) {
                if (!runs.back().empty()) runs.emplace_back();
                continue;
            }
            runs.back().push_back(pixelOf(f, k + 1, values[k]));
        }
        if (runs.back().empty()) runs.pop_back();
        return runs;
    };
    const std::vector<std::vector<POINT>> red = polylines(ops, kRed), wantRed = runsOf(raw);
    ASSERT_EQ(red.size(), 3u);  // rows 1-4, 6-8, 10-12
    for (std::size_t k = 0; k < red.size(); ++k) expectVertices(red[k], wantRed[k]);
    const std::vector<std::vector<POINT>> blue = polylines(ops, kBlue), wantBlue = runsOf(filtered);
    ASSERT_EQ(blue.size(), wantBlue.size());
    for (std::size_t k = 0; k < blue.size(); ++k) expectVertices(blue[k], wantBlue[k]);
    // 12 rows over some 300 pixels: circles on the raw points, crosses on the filtered ones.
    EXPECT_TRUE(view.m_markers);
    EXPECT_EQ(count(ops, "Ellipse", kRed), 10);
    EXPECT_GT(count(ops, "LineTo", kBlue), 0);

    // With both checks cleared nothing at all is drawn; a page past the list or of size 0 draws no curve.
    for (auto [plotAll, plotPage, page, size] :
         {std::tuple{false, false, 0, 5L}, {false, true, 7, 5L}, {false, true, 0, 0L}, {false, true, 0, -4L}}) {
        s.plotAll = plotAll;
        s.plotPage = plotPage;
        s.page = page;
        s.pageSize = size;
        view.Show(s);
        const std::vector<KVDrawOp> none = record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 400, 300)); });
        if (!plotPage) EXPECT_TRUE(none.empty());
        EXPECT_TRUE(polylines(none, kRed).empty()) << page << " " << size;
    }
    // The second page of 5: rows 6 .. 10, x from 6 to 11 (one past the page).
    s.page = 1;
    s.pageSize = 5;
    view.Show(s);
    const std::vector<KVDrawOp> paged = record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 400, 300)); });
    EXPECT_DOUBLE_EQ(view.m_frame.xMin, 6);
    EXPECT_DOUBLE_EQ(view.m_frame.xMax, 16);
    // Rows 6-8 joined; row 10 alone, a circle only.
    ASSERT_EQ(polylines(paged, kRed).size(), 1u);
    EXPECT_EQ(polylines(paged, kRed)[0].size(), 3u);
    EXPECT_EQ(count(paged, "Ellipse", kRed), 4);
}

TEST(FilterViewDrawing, ProfileZoomBoxNarrowsTheNextDrawingOnly)
{
    ProfileFixture p;
    kvtest::Responder r;
    CResultView view;
    view.m_session = &p.o.s;
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1));
    ResultPlotState s;
    s.line = 0;
    s.channel = 0;
    s.lastRow = 11;
    s.plotAll = true;
    view.Show(s);
    record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 400, 300)); });
    const PlotFrame full = view.m_frame;
    view.SetZoomMode(true);
    // A box of 8 by 8 pixels does nothing; one of 60 by 60 sets the ranges for one drawing.
    kvtest::Drag(&view, {CPoint(200, 100), CPoint(208, 108)});
    EXPECT_FALSE(view.m_zoomed);
    const int x0 = full.X(4), x1 = full.X(9);
    kvtest::Drag(&view, {CPoint(x0, 60), CPoint(x0 + 20, 80), CPoint(x1, 160)});
    EXPECT_TRUE(view.m_zoomed);
    record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 400, 300)); });
    EXPECT_DOUBLE_EQ(view.m_frame.xMin, std::trunc(full.XOf(x0)));
    EXPECT_NEAR(view.m_frame.yMax, full.YOf(60), 1e-12);
    EXPECT_FALSE(view.m_zoomed);
    record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 400, 300)); });
    EXPECT_DOUBLE_EQ(view.m_frame.xMin, full.xMin);
    EXPECT_DOUBLE_EQ(view.m_frame.yMax, full.yMax);
    view.DestroyWindow();
    parent.DestroyWindow();
}

TEST(FilterViewDrawing, SpectrumPointsAreNumpysAmplitudesAndASinePeaksAtItsBin)
{
    const int n = 64, bin = 5;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = 100 + 3 * std::sin(2 * kPi * bin * i / n) + 0.2 * std::cos(2 * kPi * 17 * i / n);
    fttest::Opened o(fttest::Survey({{"L1", n}}, {fttest::Numeric("V", x)}));
    CFilterModel m;
    ASSERT_TRUE(m.Load(o.s));
    m.interval = 0.5;
    ASSERT_EQ(m.TypeFftLength(64), "");
    FilterParameters low;
    low.lowCut = 0.5f;
    low.lowOrder = 4;
    CFilterChain chain(o.s, fttest::SettingsOf(m, low, 0));
    ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
    const std::vector<double> ref = fttest::Oracle("amplitude", "{}", x);
    ASSERT_EQ(ref.size(), static_cast<std::size_t>(n / 2 + 1));

    CSpectralView view;
    SpectrumPlotState s;
    s.line = 0;
    s.page = 0;
    s.fftLength = n;
    s.spectraReady = s.filteredReady = s.show = true;
    s.spectrum = chain.SpectrumFile();
    for (auto [logX, logY] : {std::pair{false, false}, {true, true}, {true, false}}) {
        SCOPED_TRACE(std::string(logX ? "log" : "linear") + " frequency, " + (logY ? "log" : "linear") + " amplitude");
        s.logFrequency = logX;
        s.logAmplitude = logY;
        view.Show(s);
        const std::vector<KVDrawOp> ops = record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 500, 300)); });
        const PlotFrame& f = view.m_frame;
        // One unbroken curve over i0 .. N/2: numpy's amplitudes mapped to the pixel (to a pixel's rounding).
        const std::vector<std::vector<POINT>> red = polylines(ops, kRed);
        ASSERT_EQ(red.size(), 1u);
        const int i0 = logX ? 1 : 0;
        ASSERT_EQ(red[0].size(), static_cast<std::size_t>(n / 2 + 1 - i0));
        for (int i = i0; i <= n / 2; ++i) {
            const double fx = logX ? std::log10(i / (n * 0.5)) : i / (n * 0.5);
            const POINT want = pixelOf(f, fx, logY ? std::log10(ref[i]) : ref[i]);
            EXPECT_EQ(red[0][i - i0].x, want.x) << i;
            // Bins at the rounding floor (1e-14 of the peak) have no digits to compare on a log axis.
            if (!logY || ref[i] > 1e-9 * ref[bin]) EXPECT_LE(std::abs(red[0][i - i0].y - want.y), 1) << i;
        }
        std::vector<POINT> all = red[0];
        // The sine peaks at its bin: the highest point (smallest y) lies at the pixel of f = bin / (N dt).
        const auto top = std::min_element(all.begin(), all.end(), [](POINT a, POINT b) { return a.y < b.y; });
        const double fb = bin / (n * 0.5);
        EXPECT_EQ(top->x, pixelOf(f, logX ? std::log10(fb) : fb, f.yMin).x);
        EXPECT_FALSE(polylines(ops, kBlue).empty());
        // The readout inside the plot, and "" outside it.
        EXPECT_NE(view.ReadoutAt(CPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2)).find("  X = "),
                  std::string::npos);
        EXPECT_EQ(view.ReadoutAt(CPoint(f.left - 1, f.top)), "");
    }
    // A zoom box on the log axes: the ticks fall between decades and are labelled with their values.
    {
        s.logFrequency = s.logAmplitude = true;
        CWnd parent;
        ASSERT_TRUE(parent.Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300), nullptr, 0));
        ASSERT_TRUE(view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 300), &parent, 1));
        view.Show(s);
        record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 500, 300)); });
        const PlotFrame full = view.m_frame;
        view.SetZoomMode(true);
        kvtest::Drag(&view, {CPoint(full.left + 37, full.top + 23), CPoint(full.right - 41, full.bottom - 29)});
        const std::vector<KVDrawOp> ops = record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 500, 300)); });
        EXPECT_NEAR(view.m_frame.yMax, full.YOf(full.top + 23), 1e-9);
        ASSERT_GT(std::fabs(view.m_y.min - std::round(view.m_y.min)), 1e-6);
        std::vector<std::string> texts;
        for (const KVDrawOp& op : ops)
            if (op.op == "DrawText") texts.push_back(op.text);
        for (int i = 0; i <= view.m_y.intervals; ++i) {
            const double v = view.m_y.min + i * view.m_y.step;
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g", std::pow(10.0, v));
            EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(buffer)), texts.end()) << buffer;
        }
        view.DestroyWindow();
        parent.DestroyWindow();
    }
    // Not shown (a segment among the errors): nothing drawn, no readout.
    s.show = false;
    view.Show(s);
    EXPECT_TRUE(record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 500, 300)); }).empty());
    EXPECT_EQ(view.ReadoutAt(CPoint(250, 150)), "");
}

TEST(FilterViewDrawing, ConstantSegmentDrawsOnAUnitAxis)
{
    const int n = 32;
    fttest::Opened o(fttest::Survey({{"L1", n}}, {fttest::Numeric("V", std::vector<double>(n, 7.5))}));
    CFilterModel m;
    ASSERT_TRUE(m.Load(o.s));
    ASSERT_EQ(m.TypeFftLength(32), "");
    CFilterChain chain(o.s, fttest::SettingsOf(m, FilterParameters{}, 0, true));
    ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
    CSpectralView view;
    SpectrumPlotState s;
    s.line = 0;
    s.page = 0;
    s.fftLength = n;
    s.spectraReady = s.show = true;
    s.spectrum = chain.SpectrumFile();
    for (bool log : {false, true}) {
        s.logAmplitude = s.logFrequency = log;
        view.Show(s);
        const std::vector<KVDrawOp> ops = record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 500, 300)); });
        EXPECT_DOUBLE_EQ(view.m_frame.yMax - view.m_frame.yMin, log ? 1.0 : 1.0);
        for (const KVDrawOp& op : ops)
            for (int a : op.args) ASSERT_LT(std::abs(a), 100000) << op.Describe();
    }
}

// ------------------------------------------------------------------------------------------------ the grid

TEST(FilterViewGrid, CellsFollowTheDisplayOrderAndAHeaderClickPicksTheChannel)
{
    // A channel added in front of the others: shown first, third in the file. Column c stands for display
    // position c - 1 in its heading, its cells and the channel a click picks.
    fttest::Opened o(fttest::Survey({{"L1", 3}, {"L2", 2}}, {fttest::Numeric("A", {1, 2, 3, 4, 5}),
                                                             fttest::Numeric("B", {10, 20, M, 40, 50})}));
    o.s.InsertColumn(0, DT_INT, "C", "nT");
    ASSERT_EQ(o.s.GetFileChanIndex(0), 2);
    const double c3[3] = {7, 8, 9};
    o.s.WriteProfChanDataToFile(c3, 3, 2, 0, 0);
    o.s.MarkLocation(0, 1, 1);
    CListGridView grid;
    grid.m_session = &o.s;
    grid.Show({0, 1});
    auto cell = [&](int r, int c) {
        GV_ITEM item;
        item.row = r;
        item.col = c;
        grid.FillCell(item);
        return item;
    };
    EXPECT_EQ(grid.m_columnCount, 4);
    EXPECT_EQ(grid.m_rowCount, 4);
    EXPECT_EQ(cell(0, 0).strText, "N");
    EXPECT_EQ(cell(0, 0).crBkClr, RGB(128, 128, 128));
    EXPECT_EQ(cell(3, 0).strText, "3");
    for (int c = 1; c <= 3; ++c) {
        const int channel = o.s.GetFileChanIndex(c - 1);
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.ChannelOfColumn(c), channel);
        EXPECT_EQ(cell(0, c).strText, ColumnLetters(c) + ": " + o.s.GetChannelFullName(channel));
        EXPECT_EQ(cell(0, c).crBkClr == RGB(128, 128, 128), channel == 1);
        float f = 0;
        double d = 0;
        int i = 0;
        std::int32_t l = 0;
        std::string t;
        DataType type = DT_TEXT;
        o.s.GetProfileData(0, channel, 2, f, d, i, l, t, type);
        EXPECT_EQ(cell(3, c).strText, CellText(type, f, d, i, l, t));
        // The deleted location's row is tinted in every column, the others not.
        EXPECT_EQ(cell(2, c).crBkClr, RGB(255, 128, 128));
        EXPECT_NE(cell(1, c).crBkClr, RGB(255, 128, 128));
    }
    EXPECT_EQ(cell(3, 1).strText, "9");
    EXPECT_EQ(cell(3, 3).strText, "*");
    EXPECT_EQ(cell(4, 1).strText, "");  // below the rows

    // A click on a data cell makes its channel the view's; one on a heading also tells the owner.
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 200), nullptr, 0));
    grid.m_owner = parent.m_hWnd;
    NM_GRIDVIEW nm;
    nm.iRow = 2;
    nm.iColumn = 1;
    grid.OnGridClick(&nm.hdr, nullptr);
    EXPECT_EQ(grid.m_currentChannel, 2);
    nm.iRow = 0;
    nm.iColumn = 3;
    grid.OnGridClick(&nm.hdr, nullptr);
    EXPECT_EQ(grid.m_currentChannel, 1);
    nm.iRow = 0;
    nm.iColumn = 0;
    grid.OnGridClick(&nm.hdr, nullptr);
    EXPECT_EQ(grid.m_currentChannel, 1);
    parent.DestroyWindow();
    o.s.changed = FALSE;
}

// "Plot All Selected Data" over a line of 10^6 rows: one polyline per curve, no markers, read once.
TEST(FilterViewDrawing, MillionRowsPlotAll)
{
    const long n = 1000000;
    std::vector<double> v(n);
    for (long i = 0; i < n; ++i) v[i] = std::sin(1e-4 * i);
    fttest::Opened o(fttest::Survey({{"L1", n}}, {fttest::Numeric("V", v)}));
    CResultView view;
    view.m_session = &o.s;
    ResultPlotState s;
    s.line = 0;
    s.channel = 0;
    s.lastRow = n - 1;
    s.plotAll = true;
    view.Show(s);
    const std::vector<KVDrawOp> ops = record([&](CDC* dc) { view.Draw(dc, CRect(0, 0, 800, 400)); }, 800, 400);
    EXPECT_FALSE(view.m_markers);
    const std::vector<std::vector<POINT>> red = polylines(ops, kRed);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].size(), static_cast<std::size_t>(n));
    EXPECT_EQ(red[0].front().x, view.m_frame.left);
    EXPECT_DOUBLE_EQ(view.m_frame.xMax, 1000001);
    o.s.changed = FALSE;
}
