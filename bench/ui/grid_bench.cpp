// The grid of cells at a million rows by fifty columns on a 1920 x 1080 window, offscreen: the median time to
// repaint a screenful, and how many cells the owner is asked for per repaint, at the top, after 100 page-downs,
// after a thumb jump to the end and after a column border drag. Beside it, in the same run and turn about, a
// plain QPainter loop draws the same texts and rectangles on an image of the same size.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kv/ui/app.h"
#include "kv/ui/grid.h"

namespace {

constexpr int kRows = 1000000, kColumns = 50, kWidth = 1920, kHeight = 1080, kRowHeight = 20, kRuns = 41;
constexpr UINT kGridId = 7005;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sorts a copy, so the caller's times keep their order. kRuns is odd, so element 20 of the 41
// sorted times is the true middle; the list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The text of a cell as a spreadsheet shows it.
void cellText(int row, int col, std::string& out)
{
    char buf[48];
    // Letters repeat after 26 columns: column 1 is "A: Channel1(mGal)" and column 27 is "A:
    // Channel27(mGal)". Below the heading, row 8 of column 3 gives 1 + 3000, shown as "3001.000".
    if (row == 0)
        std::snprintf(buf, sizeof buf, col == 0 ? "N" : "%c: Channel%d(mGal)", 'A' + (col - 1) % 26, col);
    else if (col == 0)
        std::snprintf(buf, sizeof buf, "%d", row);
    else
        std::snprintf(buf, sizeof buf, "%.3f", row * 0.125 + col * 1000.0);
    out = buf;
}

// Stands in for the program that owns the data: the grid asks it for each cell by a notification,
// and it counts the requests and makes up the answer on the spot.
class Owner : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    long long asked = 0;
    void OnGetDispInfo(NMHDR* hdr, LRESULT* result)
    {
        auto* info = reinterpret_cast<GV_DISPINFO*>(hdr);
        ++asked;
        cellText(info->item.row, info->item.col, info->item.strText);
        // The test for row > 0 keeps the heading out, because 0 % 7 is 0 as well; rows 7, 14 and
        // so on are coloured.
        if (info->item.row > 0 && info->item.row % 7 == 0) info->item.crBkClr = RGB(255, 128, 128);
        *result = 1;
    }
};
// The handler is found by kGridId, so the grid must be created with the same id; otherwise no
// request would arrive and the count would stay at 0.
BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_NOTIFY(GVN_GETDISPINFO, kGridId, &Owner::OnGetDispInfo)
END_MESSAGE_MAP()

struct Shown {
    std::vector<long long> rows;
    std::vector<int> cols;
};

// The cells in view, worked out from the grid's geometry alone.
Shown shownCells(CGridCtrl& g)
{
    Shown s;
    CRect area;
    g.GetClientRect(&area);
    // The loop tests the upper edge of a row, so a row cut off by the bottom of the window still
    // counts. Fixed rows keep their number and the others are shifted by the scroll position: with
    // one fixed row and a top row of 100, the list runs 0, 101, 102.
    for (long long r = 0, y = 0; y < area.Height(); ++r, y += g.GetRowHeight()) {
        const long long row = r < g.GetFixedRowCount() ? r : r + g.GetTopRow();
        if (row >= g.GetRowCount()) break;
        s.rows.push_back(row);
    }
    // Columns may differ in width, so x advances by the width of the column really shown there.
    // With the starting widths the left edges are 0, 40, 120 and 200.
    for (int c = 0, x = 0; x < area.Width() && c < g.GetColumnCount(); ++c) {
        const int col = c < g.GetFixedColumnCount() ? c : c + g.GetLeftCol();
        if (col >= g.GetColumnCount()) break;
        s.cols.push_back(col);
        x += g.GetColumnWidth(col);
    }
    return s;
}

// The same texts and rectangles with QPainter and nothing else.
void plainLoop(QImage& image, const Shown& s, CGridCtrl& g, const QFont& font)
{
    QPainter p(&image);
    p.setFont(font);
    std::string text;
    const int h = g.GetRowHeight();
    int y = 0, right = 0;
    for (long long row : s.rows) {
        int x = 0;
        for (int col : s.cols) {
            const int w = g.GetColumnWidth(col);
            // Matches the one fixed row and one fixed column set in main; it must change with
            // them.
            const bool fixed = row == 0 || col == 0;
            p.fillRect(x, y, w, h, fixed ? QColor(227, 227, 227) : row % 7 == 0 ? QColor(255, 128, 128) : Qt::white);
            cellText(static_cast<int>(row), col, text);
            p.setPen(Qt::black);
            // The box leaves 3 pixels free on the left and 4 on the right, so a column of 80 has
            // 73 for its text. The height stops short of the row's grid line.
            p.drawText(QRect(x + 3, y, w - 7, h - 1), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromUtf8(text.c_str()));
            x += w;
        }
        right = x;
        y += h;
    }
    p.setPen(Qt::black);
    // Lines come after all the cells, or the fill of a neighbour could cover them. Each lies on
    // the last pixel of its column: x = 39 for the first, 119 for the next.
    for (int x = 0, i = 0; i < static_cast<int>(s.cols.size()); ++i) {
        x += g.GetColumnWidth(s.cols[static_cast<std::size_t>(i)]);
        p.drawLine(x - 1, 0, x - 1, y - 1);
    }
    for (int ly = h - 1; ly < y; ly += h) p.drawLine(0, ly, right - 1, ly);
}

// sendEvent returns only after the widget has handled the event, so the keys take effect in order
// and the events can live on the stack.
void sendKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// The last argument is the set of buttons held once the event has happened: the left one for a
// press or a move, none for a release.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Figures {
    double grid = 0, plain = 0, ratio = 0;
    long long asked = 0, shown = 0;
};

Figures measure(CGridCtrl& grid, Owner& owner, const QFont& font)
{
    QImage image(grid.Widget()->size(), QImage::Format_RGB32);
    // Worked out once for all the runs, so the grid must not scroll or change its widths until
    // measure returns.
    const Shown s = shownCells(grid);
    std::vector<double> g, p, ratio;
    Figures f;
    for (int k = 0; k < kRuns; ++k) {
        owner.asked = 0;
        const double t0 = now();
        grid.Invalidate();
        // Invalidate only marks the grid as dirty; UpdateWindow paints it at once, which places
        // the whole repaint between t0 and t1.
        grid.UpdateWindow();
        const double t1 = now();
        plainLoop(image, s, grid, font);
        const double t2 = now();
        g.push_back(t1 - t0);
        p.push_back(t2 - t1);
        // The ratio is taken within each run and its median later, so a slow spell of the machine
        // that hits both halves of a run largely cancels out.
        ratio.push_back((t1 - t0) / (t2 - t1));
        f.asked = owner.asked;
    }
    f.grid = median(g);
    f.plain = median(p);
    f.ratio = median(ratio);
    f.shown = static_cast<long long>(s.rows.size() * s.cols.size());
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    // The 0 keeps a platform already chosen in the environment. Qt reads the variable when
    // QApplication is constructed, so this has to come first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Owner owner;
    owner.Create(nullptr, "grid benchmark", WS_OVERLAPPEDWINDOW, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    CGridCtrl grid;
    grid.Create(CRect(0, 0, kWidth, kHeight), &owner, kGridId);
    grid.SetVirtualMode(true);
    grid.SetColumnCount(kColumns + 1);
    grid.SetRowCount(kRows + 1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetDefaultRowHeight(kRowHeight);
    grid.SetColumnWidth(0, 40);
    // The columns add up to 40 + 50 * 80 = 4040 pixels, far more than the window's width, so only
    // part of them is in view.
    for (int c = 1; c <= kColumns; ++c) grid.SetColumnWidth(c, 80);
    grid.SetGridLineColor(RGB(0, 0, 0));
    grid.SetFixedBkColor(RGB(227, 227, 227));
    owner.ShowWindow(SW_SHOW);
    KVPumpMessages();
    QWidget* w = grid.Widget();
    // The order of the children is not relied on: if the first scroll bar is not the vertical one,
    // the last is taken. This counts on the grid having just the two bars.
    auto* bar = w->findChildren<QScrollBar*>().front()->orientation() == Qt::Vertical
                    ? w->findChildren<QScrollBar*>().front()
                    : w->findChildren<QScrollBar*>().back();
    const QFont font = [] {
        QFont f("Liberation Sans");
        f.setPixelSize(11);
        return f;
    }();

    std::printf("grid of %d rows x %d columns, %d x %d offscreen, %d repaints each (medians)\n", kRows, kColumns,
                kWidth, kHeight, kRuns);
    std::printf("%-26s %10s %10s %8s %14s %12s\n", "state", "grid ms", "QPainter", "ratio", "owner asked",
                "cells shown");
    bool ok = true;
    auto report = [&](const char* state) {
        const Figures f = measure(grid, owner, font);
        std::printf("%-26s %10.2f %10.2f %8.2f %14lld %12lld\n", state, f.grid * 1e3, f.plain * 1e3, f.ratio, f.asked,
                    f.shown);
        // One missed goal in any state keeps ok false to the end. 60.0 must stay a floating-point
        // number, as 1 / 60 in integers would be 0.
        ok = ok && f.asked == f.shown && f.grid < 1 / 60.0 && f.ratio <= 1.5;
    };
    report("top");
    w->setFocus();
    for (int k = 0; k < 100; ++k) sendKey(w, Qt::Key_PageDown);
    report("after 100 page-downs");
    // Imitates a drag with the mouse: thumb down, moved, released. A slider without tracking
    // changes its value only on the release, so the last step matters.
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum());
    bar->setSliderDown(false);
    report("thumb at the end");
    CRect cell;
    // Row 0 is fixed, so the heading of column 3 is still in view after the jump to the end. The
    // drag starts on the column's last pixel and ends 30 pixels further right, taking its width
    // from 80 to 110.
    grid.GetCellRect(0, 3, &cell);
    sendMouse(w, QEvent::MouseButtonPress, QPoint(cell.right - 1, cell.top + 5), Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, QPoint(cell.right + 29, cell.top + 5), Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(cell.right + 29, cell.top + 5), Qt::NoButton);
    report("column 3 widened by 30");
    std::printf("goals (owner asked = cells shown, median < 16.7 ms, ratio <= 1.5): %s\n", ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
