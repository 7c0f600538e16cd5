// The filter dialog's views and its save on lines of 10^5 and 10^6 doubles, offscreen: "Plot All Selected Data"
// painted double-buffered beside a bare QPainter drawing the same two polylines onto an image of the same size;
// the line grid drawn at its top, middle and end (cells made on request); the save of the filtered line into a
// new channel beside one block read of the filtered line (into a buffer of its own) and one double write of it. The
// fastest of five runs.
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_filterviews [folder]
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FilterModel.h"
#include "FilterRun.h"
#include "FilterSave.h"
#include "FilterViews.h"
#include "kv/core/FileSession.h"
#include "kv/testing/survey_fixture.h"
#include "kv/ui/app.h"

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double fastest(int repeat, const std::function<void()>& work)
{
    double best = 1e300;
    for (int k = 0; k < repeat; ++k) {
        const double t0 = now();
        work();
        best = std::min(best, now() - t0);
    }
    return best;
}

struct Figures {
    long rows = 0;
    double read = 0, first = 0, paint = 0, bare = 0, grid = 0, save = 0, blocks = 0;
};

Figures measure(const std::string& folder, long n)
{
    Figures out;
    out.rows = n;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", n}};
    kvtest::FixtureChannel c;
    c.name = "Mag";
    c.values.resize(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) c.values[i] = 50000.0 + 30.0 * std::sin(2e-3 * i) + 2.0 * std::sin(0.9 * i);
    f.channels = {c};
    const std::string path = f.Write(folder + "/filterviews-bench-" + std::to_string(n) + ".kvt");
    CFileSession s;
    std::string opened = path;
    if (s.Open(OSM_OPEN, nullptr, opened, 0) != 1) return out;
    kvfilter::CFilterModel m;
    m.Load(s);
    m.SetFilter(kvfilter::FilterKind::Mean);
    kvfilter::FilterSettings settings;
    settings.channel = 0;
    settings.filter.kind = kvfilter::FilterKind::Mean;
    settings.filter.halfWidth = 2;
    settings.lines = m.selections;
    settings.listed = m.listed;
    kvfilter::CFilterChain chain(s, settings);
    kvfilter::RunFilter(chain);

    // The profile plot in a window of 800 by 400.
    CWnd parent;
    parent.Create(nullptr, "bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 820, 420), nullptr, 0);
    kvfilter::CResultView view;
    view.m_session = &s;
    view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 400), &parent, 1);
    parent.ShowWindow(SW_SHOW);
    kvfilter::ResultPlotState state;
    state.line = 0;
    state.channel = 0;
    state.lastRow = static_cast<long>(n - 1);
    state.plotAll = true;
    state.filteredReady = true;
    state.filtered = chain.FilteredFile();
    out.read = fastest(5, [&] { view.Show(state); });
    KVPumpMessages();
    // The first paint after a change maps the values to pixels; later paints reuse them.
    out.first = fastest(5,
                        [&] {
                            view.Show(state);
                            view.Invalidate();
                            view.UpdateWindow();
                        }) -
                out.read;
    out.paint = fastest(5, [&] {
        view.Invalidate();
        view.UpdateWindow();
    });
    // The same two polylines, bare.
    const std::vector<std::vector<POINT>> red = kvfilter::CurveRuns(view.m_frame, view.m_rows, view.m_unfiltered),
                                          blue = kvfilter::CurveRuns(view.m_frame, view.m_rows, view.m_filtered);
    auto polygons = [](const std::vector<std::vector<POINT>>& runs) {
        std::vector<QPolygon> p;
        for (const auto& run : runs) {
            QPolygon q(static_cast<int>(run.size()));
            for (std::size_t k = 0; k < run.size(); ++k) q.setPoint(static_cast<int>(k), run[k].x, run[k].y);
            p.push_back(q);
        }
        return p;
    };
    const std::vector<QPolygon> r = polygons(red), b = polygons(blue);
    out.bare = fastest(5, [&] {
        QImage image(800, 400, QImage::Format_RGB32);
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.setPen(QPen(QColor(255, 0, 0), 1));
        for (const QPolygon& q : r) p.drawPolyline(q);
        p.setPen(QPen(QColor(0, 0, 255), 1));
        for (const QPolygon& q : b) p.drawPolyline(q);
    });
    view.DestroyWindow();

    // The line grid drawn at its top, middle and end.
    kvfilter::CListGridView grid;
    grid.m_session = &s;
    grid.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 300), &parent, 2);
    grid.OnInitialUpdate();
    grid.Show({0, 0});
    CDC dc;
    dc.CreateRecording(800, 300);
    out.grid = fastest(5,
                       [&] {
                           for (long long top : {0LL, static_cast<long long>(n / 2), static_cast<long long>(n - 20)})
                               grid.m_grid->DrawCells(&dc, CRect(0, 0, 800, 300), top, 0);
                       }) /
               3;
    grid.DestroyWindow();
    parent.DestroyWindow();

    // The save, and its floor: one block read of the filtered line and one double write of it.
    kvfilter::SaveSettings save;
    save.mode = 1;
    save.channel = 0;
    out.save = fastest(5, [&] { kvfilter::SaveFiltered(s, settings, chain.FilteredFile(), save); });
    out.blocks = fastest(5, [&] {
        std::vector<double> buffer(static_cast<std::size_t>(n));
        chain.FilteredFile()->ReadHuge(buffer.data(), buffer.size() * sizeof(double), 0, 0, 0);
        s.WriteProfChanDataToFile(buffer.data(), n, 0, 0, 0);
    });
    s.changed = FALSE;
    chain.Release();
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    std::vector<Figures> all;
    for (long n : {100000L, 1000000L}) {
        all.push_back(measure(folder, n));
        std::filesystem::remove(folder + "/filterviews-bench-" + std::to_string(n) + ".kvt");
    }
    std::printf("%9s %9s %9s %9s %9s %6s %6s %10s %9s %9s %6s\n", "rows", "read s", "first s", "paint s", "bare s",
                "ratio", "first", "grid s", "save s", "floor s", "ratio");
    for (const Figures& f : all)
        std::printf("%9ld %9.4f %9.4f %9.4f %9.4f %6.2f %6.2f %10.6f %9.4f %9.4f %6.2f\n", f.rows, f.read, f.first,
                    f.paint, f.bare, f.paint / f.bare, f.first / f.bare, f.grid, f.save, f.blocks, f.save / f.blocks);
    std::printf("goals: paint within 2x the bare polylines, save within 2x its floor; the grid's draw does not grow\n");
    return 0;
}
