// The plot view of the running program, offscreen: a full paint (double-buffered, through CDC onto the window)
// of 8 curves with lines and filled-circle symbols, at 10 000 and at 1 000 visible points per curve; the median of
// 20 paints, the time per point, and the heap allocations of one paint (counted by the hooks below). Beside each,
// in the same run, QPainter draws the same lines and ellipses straight onto an image of the view's size, plain and
// with the ellipses smoothed (antialiased) as the view's circles are.
// With save:PREFIX the window's image after a paint is written to PREFIX-10000.png and PREFIX-1000.png; with
// compare:PREFIX it is compared, pixel for pixel, with images saved so by another build, and the run fails when any
// pixel differs.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ChildFrame.h"
#include "MainFrm.h"
#include "PlotterDoc.h"
#include "PlotterView.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/testing/survey_fixture.h"
#include "kv/ui/app.h"

// ------------------------------------------------------------------------------------------------ counting

namespace {
std::atomic<long> g_allocations{0};
}

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* malloc(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t s)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, s);
}
extern "C" void* realloc(void* p, std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace {

constexpr int kCurves = 8, kRuns = 20, kWidth = 1200, kHeight = 800;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string writeSurvey(const std::string& folder, long n)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", n}};
    kvtest::FixtureChannel x;
    x.name = "X";
    for (long i = 0; i < n; ++i) x.values.push_back(i * 2.5);
    f.channels.push_back(x);
    for (int c = 0; c < kCurves; ++c) {
        kvtest::FixtureChannel y;
        y.name = "C" + std::to_string(c + 1);
        for (long i = 0; i < n; ++i) y.values.push_back(std::sin(i * 0.002 * (c + 1)) * 100 + c * 10);
        f.channels.push_back(y);
    }
    return f.Write(folder + "/plotter-bench-" + std::to_string(n) + ".kvt");
}

struct Result {
    double ms = 0, qpainterMs = 0, smoothMs = 0;
    long allocations = 0;
    int differing = -1;  // pixels unlike the saved image (-1: none compared)
};

// save: or compare: and the prefix of the image files.
std::string g_imageMode, g_imagePrefix;

// Saves the window's image, or counts the pixels that differ from the one saved before (all of them when the sizes
// differ or the file cannot be read).
int keepOrCompare(const QImage& shown, long n)
{
    const QString file = QString::fromStdString(g_imagePrefix + "-" + std::to_string(n) + ".png");
    const QImage image = shown.convertToFormat(QImage::Format_RGB32);
    if (g_imageMode == "save") {
        if (!image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", file.toStdString().c_str());
            std::exit(1);
        }
        return -1;
    }
    const QImage saved = QImage(file).convertToFormat(QImage::Format_RGB32);
    if (saved.size() != image.size()) return image.width() * image.height();
    int differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb*>(image.constScanLine(y)),
                   *b = reinterpret_cast<const QRgb*>(saved.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) differing += (a[x] & 0xFFFFFFu) != (b[x] & 0xFFFFFFu);
    }
    return differing;
}

Result run(const std::string& folder, long n)
{
    Result r;
    const std::string file = writeSurvey(folder, n);
    auto app = std::make_unique<CKavrelApp>();
    app->m_startPauseMs = 0;
    app->SetCommandLine({file});
    if (!app->InitInstance() || app->GetSessionList().empty()) {
        std::fprintf(stderr, "the program did not open %s\n", file.c_str());
        std::exit(1);
    }
    CFileSession* s = app->GetSessionList().front();
    s->SetCurrentChannel(1);
    s->BeReadyToPlot();
    KVPumpMessages();
    auto* doc = dynamic_cast<CKVPlotterDoc*>(s->GetPlotterDocument());
    if (!doc) {
        std::fprintf(stderr, "no plotter\n");
        std::exit(1);
    }
    for (int c = 2; c <= kCurves; ++c) {
        s->SetCurrentChannel(c);
        s->PlotCurrentColumn();
    }
    doc->SetXChannel(0);
    // Lines and filled circles, set explicitly (new curves of 5 000 points or more have no symbols).
    for (int c = 1; c <= kCurves; ++c) {
        doc->m_plotData->SetCurveLineStyle(c, LS_SOLID);
        doc->m_plotData->SetCurveSymbolStyle(c, SS_FILLED_CIRCLE);
        doc->m_plotData->SetCurveSymbolSize(c, 2);
    }
    POSITION pos = doc->GetFirstViewPosition();
    doc->GetNextView(pos);
    auto* view = dynamic_cast<CKVPlotterView*>(doc->GetNextView(pos));
    view->m_frame->SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER);
    for (int i = 0; i < 5; ++i) KVPumpMessages();
    view->HomeView();
    QWidget* w = view->Widget();
    // One paint: the view's WM_PAINT onto its window surface, then the window shows it.
    auto paint = [&] {
        view->SendMessage(WM_PAINT);
        w->repaint();
    };
    paint();  // the first drawing lays the axis out
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double t0 = now();
        paint();
        times.push_back(now() - t0);
    }
    r.ms = median(times) * 1000;
    const long before = g_allocations.load();
    paint();
    r.allocations = g_allocations.load() - before;
    if (!g_imageMode.empty()) r.differing = keepOrCompare(w->grab().toImage(), n);

    // The reference: the same lines and ellipses, QPainter straight onto an image of the view's size.
    const QSize size = w->size();
    QImage image(size, QImage::Format_RGB32);
    std::vector<std::vector<QPoint>> points(kCurves);
    const double kx = view->XScale();
    for (int c = 1; c <= kCurves; ++c) {
        double ymin, ymax;
        doc->GetDisplayExtremes(c, ymin, ymax);
        const double ky = view->YScale(c);
        for (long i = 0; i < n; ++i)
            points[static_cast<std::size_t>(c - 1)].push_back(
                QPoint(int(std::trunc((doc->GetXValue(i) - doc->m_xDisplayMin) * kx)) + view->m_left,
                       view->DrawnY(c, doc->GetCurveValue(c, i), ky, ymin)));
    }
    // Plain, as a bare loop draws them, and with smoothed ellipses, as the view draws its circles.
    for (bool smooth : {false, true}) {
        times.clear();
        for (int k = 0; k < kRuns; ++k) {
            const double t0 = now();
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, smooth);
            for (int c = 0; c < kCurves; ++c) {
                const QColor color(QRgb(0xFF000000u | (0x101010u * (c + 3))));
                const QPen line(color, 1);
                const QBrush brush(color);
                const std::vector<QPoint>& pts = points[static_cast<std::size_t>(c)];
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    p.setPen(line);
                    if (i) p.drawLine(pts[i - 1], pts[i]);
                    p.setBrush(brush);
                    p.drawEllipse(QRect(pts[i].x() - 2, pts[i].y() - 2, 4, 4));
                }
            }
            p.end();
            times.push_back(now() - t0);
        }
        (smooth ? r.smoothMs : r.qpainterMs) = median(times) * 1000;
    }
    if (CWnd* main = app->m_pMainWnd) main->SendMessage(WM_CLOSE);
    KVPumpMessages();
    app.reset();
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    std::string folder = "/tmp";
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const std::size_t colon = arg.find(':');
        const std::string mode = colon == std::string::npos ? "" : arg.substr(0, colon);
        if (mode == "save" || mode == "compare") {
            g_imageMode = mode;
            g_imagePrefix = arg.substr(colon + 1);
        } else {
            folder = arg;
        }
    }
    const Result big = run(folder, 10000), small = run(folder, 1000);
    std::printf("points  paint ms  QPainter ms  ratio  smoothed ms  ratio  us/point  allocations/paint\n");
    for (auto [n, r] : {std::pair<long, Result>{10000, big}, std::pair<long, Result>{1000, small}})
        std::printf("%6ld  %8.2f  %11.2f  %5.2f  %11.2f  %5.2f  %8.4f  %ld\n", n, r.ms, r.qpainterMs,
                    r.ms / r.qpainterMs, r.smoothMs, r.ms / r.smoothMs, r.ms * 1000 / (n * kCurves), r.allocations);
    std::printf("time per point at 10 000 / at 1 000: %.2f\n", (big.ms / 10000) / (small.ms / 1000));
    double load[1] = {0.0};
    getloadavg(load, 1);
    std::printf("load %.2f, %u cores\n", load[0], std::thread::hardware_concurrency());
    if (g_imageMode == "compare") {
        std::printf("window images against %s-*.png: %d and %d pixels differ\n", g_imagePrefix.c_str(), big.differing,
                    small.differing);
        if (big.differing || small.differing) return 1;
    }
    return 0;
}
