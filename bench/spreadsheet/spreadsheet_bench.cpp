// The spreadsheet of the running program over one line of 10^7 locations by 8 double channels, in a 1920 x 1080
// main window, offscreen: the cells read from the file (GetCellData calls) per repaint against the cells shown,
// the reads of a scroll-bar thumb jump from the top to the bottom, and the median repaint time at the top, the
// middle and the bottom of the line. Beside each, in the same run and turn about, a plain QPainter loop reads the
// same cells through the session and draws their texts on an image of the grid's size.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/testing/survey_fixture.h"
#include "kv/ui/app.h"

namespace {

constexpr long kLocations = 10000000;
constexpr int kChannels = 8, kWidth = 1920, kHeight = 1080, kRuns = 31;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double value(long location, int channel)
{
    return location * 0.125 + channel * 1000.0;
}

// Writes the survey file once (kept for later runs when it is already there with its size).
std::string writeSurvey(const std::string& folder)
{
    kvtest::SurveyFixture f;
    f.lines = {{"Long", kLocations}};
    for (int c = 0; c < kChannels; ++c) {
        kvtest::FixtureChannel ch;
        ch.name = "Ch" + std::to_string(c + 1);
        ch.units = "mGal";
        ch.dataType = 1;
        ch.displayFormat = 0;
        ch.decimals = 3;
        f.channels.push_back(ch);
    }
    const std::string path = folder + "/spreadsheet-bench.kvt";
    const std::string header = f.Header();
    const std::uintmax_t size = header.size() + std::uintmax_t(kLocations) * 8 * kChannels + 9;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == size) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<double> block(1 << 16);
    for (int c = 0; c < kChannels; ++c)
        for (long k = 0; k < kLocations;) {
            const long n = std::min<long>(static_cast<long>(block.size()), kLocations - k);
            for (long i = 0; i < n; ++i) block[static_cast<std::size_t>(i)] = value(k + i, c);
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n * 8));
            k += n;
        }
    out << "DATA END\n";
    return out ? path : std::string();
}

// The data cells in view, from the grid's geometry alone.
struct Shown {
    std::vector<long long> rows;
    std::vector<int> cols;
};
Shown shownCells(CGridCtrl& g)
{
    Shown s;
    CRect area;
    g.GetClientRect(&area);
    for (long long r = 1, y = g.GetRowHeight(); y < area.Height(); ++r, y += g.GetRowHeight()) {
        const long long row = r - 1 + g.GetTopRow() + 1;
        if (row >= g.GetRowCount()) break;
        s.rows.push_back(row);
    }
    for (int c = 1, x = g.GetColumnWidth(0); x < area.Width() && c < g.GetColumnCount(); ++c) {
        const int col = c - 1 + g.GetLeftCol() + 1;
        if (col >= g.GetColumnCount()) break;
        s.cols.push_back(col);
        x += g.GetColumnWidth(col);
    }
    return s;
}

// The peer: the same cells read through the session and drawn as text, with nothing else.
void plainLoop(QImage& image, const Shown& s, CGridCtrl& g, CFileSession& session)
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    char text[64];
    const int h = g.GetRowHeight();
    int y = h;
    for (long long row : s.rows) {
        int x = g.GetColumnWidth(0);
        for (int col : s.cols) {
            float f;
            double d;
            int i;
            std::int32_t l;
            std::string str;
            DataType type;
            session.GetData(col - 1, static_cast<long>(row - 1), f, d, i, l, str, type);
            std::snprintf(text, sizeof text, "%.3f", d);
            const int w = g.GetColumnWidth(col);
            p.drawText(QRect(x + 3, y, w - 7, h - 1), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(text));
            x += w;
        }
        y += h;
    }
}

struct Figures {
    double grid = 0, plain = 0;
    unsigned long long reads = 0, shown = 0;
};

Figures measure(CGridCtrl& grid, CKVSpreadSheetDoc& doc, CFileSession& session)
{
    QImage image(grid.Widget()->size(), QImage::Format_RGB32);
    const Shown s = shownCells(grid);
    std::vector<double> g, p;
    Figures f;
    for (int k = 0; k < kRuns; ++k) {
        const auto before = doc.CellReads();
        const double t0 = now();
        grid.Invalidate();
        grid.UpdateWindow();
        const double t1 = now();
        f.reads = doc.CellReads() - before;
        plainLoop(image, s, grid, session);
        const double t2 = now();
        g.push_back(t1 - t0);
        p.push_back(t2 - t1);
    }
    f.grid = median(g);
    f.plain = median(p);
    f.shown = s.rows.size() * s.cols.size();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    // A fresh profile each run: the program starts as for the first time, with no file of its own to open.
    const std::string home = folder + "/spreadsheet-bench-home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    QApplication qt(argc, argv);
    const double w0 = now();
    const std::string path = writeSurvey(folder);
    if (path.empty()) {
        std::fprintf(stderr, "the survey file could not be written in %s\n", folder.c_str());
        return 2;
    }
    std::printf("survey file %s (%.1f s to write or find)\n", path.c_str(), now() - w0);

    CKavrelApp app;
    app.m_startPauseMs = 0;
    // The first start's open dialog is answered by its default (no file) without a display.
    if (!app.InitInstance()) return 2;
    app.m_firstRunFolder.clear();
    CMainFrame* main = app.MainFrame();
    main->ShowWindow(SW_SHOWNORMAL);
    main->MoveWindow(0, 0, kWidth, kHeight);
    const double o0 = now();
    if (!app.OpenSurveyFile(OSM_OPEN, nullptr, path, 1)) return 2;
    std::printf("opened read-only in %.2f s\n", now() - o0);
    CFileSession& session = *app.GetActiveSession();
    auto* doc = dynamic_cast<CKVSpreadSheetDoc*>(session.GetSSDocument());
    POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
    auto* view = pos ? dynamic_cast<CKVSpreadSheetView*>(doc->GetNextView(pos)) : nullptr;
    if (!view) return 2;
    static_cast<CMDIChildWnd*>(view->GetParentFrame())->MDIMaximize();
    KVPumpMessages();
    CGridCtrl& grid = *view->GetGrid();
    QWidget* w = grid.Widget();
    QScrollBar* bar = nullptr;
    for (QScrollBar* b : w->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) bar = b;
    if (!bar) return 2;
    std::printf("one line of %ld locations x %d double channels; grid %d x %d in a %d x %d main window; %d repaints "
                "each (medians)\n",
                kLocations, kChannels, w->width(), w->height(), kWidth, kHeight, kRuns);
    std::printf("%-10s %10s %10s %8s %12s %12s\n", "place", "grid ms", "QPainter", "ratio", "cell reads",
                "cells shown");
    bool ok = true;
    double top = 0;
    auto report = [&](const char* place) {
        const Figures f = measure(grid, *doc, session);
        std::printf("%-10s %10.2f %10.2f %8.2f %12llu %12llu\n", place, f.grid * 1e3, f.plain * 1e3, f.grid / f.plain,
                    f.reads, f.shown);
        ok = ok && f.reads == f.shown;
        return f.grid;
    };
    top = report("top");
    // The thumb from the top to the bottom: the grid asks for one screen at the end.
    auto jump = [&](int position) {
        const auto before = doc->CellReads();
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
        KVPumpMessages();
        grid.UpdateWindow();
        return doc->CellReads() - before;
    };
    jump(bar->maximum() / 2);
    const double middle = report("middle");
    jump(0);
    const unsigned long long jumpReads = jump(bar->maximum());
    const double bottom = report("bottom");
    const Shown atEnd = shownCells(grid);
    std::printf("thumb jump top to bottom: %llu cell reads (one screen: %zu); last row shown %lld of %lld\n", jumpReads,
                atEnd.rows.size() * atEnd.cols.size(), atEnd.rows.empty() ? -1LL : atEnd.rows.back(),
                static_cast<long long>(grid.GetRowCount() - 1));
    ok = ok && jumpReads <= atEnd.rows.size() * atEnd.cols.size() && bottom <= 1.5 * top;
    std::printf("bottom / top %.2f, middle / top %.2f\n", bottom / top, middle / top);
    std::printf("goals (reads = cells shown, a jump costs one screen, bottom within 1.5x of top): %s\n",
                ok ? "met" : "NOT met");
    for (CFileSession* s : app.GetSessionList()) s->changed = FALSE;
    main->SendMessage(WM_CLOSE);
    KVPumpMessages();
    return ok ? 0 : 1;
}
