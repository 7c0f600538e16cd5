// The grid view's contours over large grids, beside GDAL and bare QPainter in one run:
//   build/bin/kv_bench_grid_contours [folder for the grid file [one grid size]]
// An analytic grid with a node per pixel (2001^2 and 501^2) and 45 levels over its range: the tracing alone
// beside python3-gdal's gdal.ContourGenerate into a memory layer on the same grid and levels; the contour-line
// and the filled-contour layers beside bare QPainter drawing the same segments and band polygons (the tracing is
// counted on both sides: for the lines the bare side adds our tracing time to drawing the kept segments twice,
// as the layer draws them; for the bands it traces each triangle with the contour object and draws what it
// gives); the drawing alone is printed as well. The filled layer is drawn both ways, straight into the bitmap
// and through the polygon path (their pixels compared), beside GDAL's polygonize and rasterize of the same grid
// put into the same bands (fill_peer.py, in the same run). Then the tracing at 4 and at 45 levels: its cost
// follows the cells, not cells x levels.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "ContourMap.h"
#include "bench_program.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"
#include "kv/imaging/color_scale.h"

namespace {

void install(CKVGridDoc& doc, int n)
{
    gridbench::InstallSquareGrid(doc, n, n - 1, n - 1, 0, [n](int i, int j, double& x, double& y, double& z) {
        x = i;
        y = j;
        const double u = i * 2000.0 / (n - 1), v = j * 2000.0 / (n - 1);
        z = 40 * std::sin(u / 150.0) * std::cos(v / 110.0) + 0.01 * u +
            25 * std::exp(-((u - 900) * (u - 900) + (v - 1100) * (v - 1100)) / 90000.0);
    });
    doc.m_dAxisX0 = doc.m_dAxisY0 = 0;
    doc.m_dAxisX1 = doc.m_dAxisY1 = n - 1;
}

struct Layer {
    explicit Layer(int n)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, n, n);
        dc.SelectObject(&bitmap);
    }
    CDC dc;
    CBitmap bitmap;
};

// The triangles of every cell as the contour object cuts them, each handed to f after its tracing.
template <class F>
void eachTriangle(CKVGridView& view, CContourMap& c, int n, F f)
{
    const double* Z = view.m_pDoc->m_pNodeZ;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const long k = long(j) * n + i;
            const double cx[4] = {double(i), double(i + 1), double(i + 1), double(i)};
            const double cy[4] = {double(view.WorldToDeviceY(j)), double(view.WorldToDeviceY(j)),
                                  double(view.WorldToDeviceY(j + 1)), double(view.WorldToDeviceY(j + 1))};
            const double w[4] = {Z[k], Z[k + 1], Z[k + n + 1], Z[k + n]};
            const double mx = std::trunc(std::fabs(cx[0] - cx[2]) * 0.5 + std::min(cx[0], cx[2]));
            const double my = std::trunc(std::fabs(cy[3] - cy[1]) * 0.5 + std::min(cy[3], cy[1]));
            const double mv = (w[0] + w[1] + w[2] + w[3]) * 0.25;
            for (int t = 0; t < 4; ++t) {
                const int u = (t + 1) % 4;
                double x[3] = {cx[t], cx[u], mx}, y[3] = {cy[t], cy[u], my}, v[3] = {w[t], w[u], mv};
                if (c.TraceTriangle(nullptr, x, y, v)) f();
            }
        }
}

double loadAverage()
{
    double one = -1;
    std::ifstream in("/proc/loadavg");
    in >> one;
    return one;
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::printf("load average at the start: %.2f\n", loadAverage());
    std::vector<int> sizes{2001, 501};
    if (argc > 2) sizes = {std::max(std::atoi(argv[2]), 3)};
    for (int n : sizes) {
        CKVGridDoc doc;
        install(doc, n);
        CKVGridView view;
        view.m_pDoc = &doc;
        GetDefaultColorScale(&view.m_palette.colours, 46, 0);
        view.m_palette.colours.resize(46, RGB(255, 255, 255));
        view.m_rcDevice = {0, n - 1, n - 1, 0};
        CContourMap& c = *view.m_pContour;
        c.m_nLevels = 45;
        c.ComputeLevels();
        const int runs = n > 1000 ? 5 : 9;

        // Tracing alone, and GDAL on the same grid and levels.
        c.m_bLines = c.m_bFilled = FALSE;
        const double trace = gridbench::MedianSeconds([&] { c.Draw(nullptr); }, runs);
        double ours = 0;
        for (const ContourSegmentRecord& s : c.m_allSegments) ours += std::hypot(s.x1 - s.x2, s.y1 - s.y2);
        const std::size_t segments = c.m_allSegments.size();
        const std::string grid = folder + "/contour_bench_grid.raw", levels = folder + "/contour_bench_levels.txt";
        {
            std::ofstream out(grid, std::ios::binary);
            out.write(reinterpret_cast<const char*>(static_cast<const double*>(doc.m_pNodeZ)),
                      std::streamsize(sizeof(double)) * n * n);
            std::ofstream l(levels);
            l.precision(17);
            for (double v : c.m_levels) l << v << '\n';
        }
        const std::string command = std::string(KV_PYTHON) + " " + KV_CONTOUR_PEER_BENCH + " " + grid + " " +
                                    std::to_string(n) + " " + levels;
        char line[256] = {0};
        if (FILE* p = ::popen(command.c_str(), "r")) {
            if (!std::fgets(line, sizeof line, p)) line[0] = 0;
            ::pclose(p);
        }
        double gdal = 0, gdalLength = 0;
        long features = 0;
        std::sscanf(line, "gdal %lf features %ld length %lf", &gdal, &features, &gdalLength);
        std::printf("%d^2, 45 levels: tracing %.3f s (%zu segments, length %.0f px)  gdal.ContourGenerate %.3f s "
                    "(%ld lines, length %.0f px)  ratio %.2f (goal 2)\n",
                    n, trace, segments, ours, gdal, features, gdalLength, gdal > 0 ? trace / gdal : 0.0);

        // The tracing with the bands worked out (no context): the part both drawing sides share.
        c.m_bFilled = TRUE;
        const double traceBands = gridbench::MedianSeconds([&] { c.Draw(nullptr); }, runs);
        c.m_bFilled = FALSE;

        // A contour layer drawn as the view draws it into its bitmap.
        const auto layer = [&](Layer& into, int times) {
            return gridbench::MedianSeconds(
                [&] {
                    into.dc.FillSolidRect(0, 0, n, n, RGB(255, 255, 255));
                    into.dc.KVBeginBatch();
                    view.DrawContourLayer(&into.dc);
                    into.dc.KVEndBatch();
                },
                times);
        };

        // The contour-line layer beside bare QPainter lines of the same segments, drawn as the layer draws them
        // (per triangle, then the kept ones again).
        Layer lines(n);
        c.m_bLines = TRUE;
        const double tLines = layer(lines, runs);
        // Bare: the tracing (ours, timed above) and the same segments drawn twice, as the layer does.
        QImage bare(n, n, QImage::Format_RGB32);
        const double tBareDraw = gridbench::MedianSeconds(
            [&] {
                bare.fill(Qt::white);
                QPainter p(&bare);
                for (const QColor& colour : {QColor(0, 0, 0), QColor(10, 10, 10)}) {
                    p.setPen(QPen(colour, 1));
                    for (const ContourSegmentRecord& s : c.m_allSegments)
                        p.drawLine(int(s.x1), int(s.y1), int(s.x2), int(s.y2));
                }
            },
            runs);
        const double tBareLines = trace + tBareDraw;
        std::printf("%d^2 line layer: ours %.3f s  bare QPainter (same tracing, same lines) %.3f s  ratio %.2f (goal "
                    "1.5)  drawing alone %.3f s vs %.3f s\n",
                    n, tLines, tBareLines, tLines / tBareLines, tLines - trace, tBareDraw);
        c.m_bLines = FALSE;

        // The filled-contour layer beside bare QPainter polygons of the same bands.
        Layer filled(n), throughPolygons(n);
        c.m_bFilled = TRUE;
        const double tFilled = layer(filled, 3);
        c.m_directFill = false;
        const double tPolygons = layer(throughPolygons, 3);
        c.m_directFill = true;
        std::vector<std::uint32_t> a(std::size_t(n) * n), b(a.size());
        filled.bitmap.GetBitmapBits(DWORD(a.size() * 4), a.data());
        throughPolygons.bitmap.GetBitmapBits(DWORD(b.size() * 4), b.data());
        const long differ = long(std::inner_product(a.begin(), a.end(), b.begin(), 0L, std::plus<>(),
                                                    [](std::uint32_t x, std::uint32_t y) { return x != y ? 1L : 0L; }));
        char fillLine[256] = {0};
        const std::string fillCommand = std::string(KV_PYTHON) + " " + KV_FILL_PEER_BENCH + " " + grid + " " +
                                        std::to_string(n) + " " + levels;
        if (FILE* p = ::popen(fillCommand.c_str(), "r")) {
            if (!std::fgets(fillLine, sizeof fillLine, p)) fillLine[0] = 0;
            ::pclose(p);
        }
        double gdalFill = 0, polygonize = 0, rasterize = 0;
        long polygons = 0;
        std::sscanf(fillLine, "gdal %lf polygonize %lf rasterize %lf polygons %ld", &gdalFill, &polygonize, &rasterize,
                    &polygons);
        std::printf("%d^2 filled layer straight into the bitmap %.3f s, through the polygon path %.3f s (pixels that "
                    "differ: %ld); GDAL polygonize %.3f s + rasterize %.3f s = %.3f s (%ld polygons); ratio %.2f "
                    "(goal 0.5)\n",
                    n, tFilled, tPolygons, differ, polygonize, rasterize, gdalFill, polygons,
                    gdalFill > 0 ? tFilled / gdalFill : 0.0);
        const double tBareFilled = gridbench::MedianSeconds(
            [&] {
                bare.fill(Qt::white);
                QPainter p(&bare);
                QPoint q[5];
                eachTriangle(view, c, n, [&] {
                    for (const ContourBand& b : c.m_bands) {
                        for (int k = 0; k < b.count; ++k) q[k] = QPoint(int(b.x[k]), int(b.y[k]));
                        const QColor colour(GetRValue(b.colour), GetGValue(b.colour), GetBValue(b.colour));
                        p.setPen(colour);
                        p.setBrush(colour);
                        p.drawPolygon(q, b.count);
                    }
                });
            },
            3);
        std::printf("%d^2 filled layer: ours %.3f s  bare QPainter (same tracing, same polygons) %.3f s  ratio %.2f "
                    "(goal 1.5)  drawing alone %.3f s vs %.3f s\n",
                    n, tFilled, tBareFilled, tFilled / tBareFilled, tFilled - traceBands, tBareFilled - traceBands);
        c.m_bFilled = FALSE;

        // Cost against the number of levels.
        c.m_nLevels = 4;
        c.ComputeLevels();
        const double trace4 = gridbench::MedianSeconds([&] { c.Draw(nullptr); }, runs);
        std::printf("%d^2 tracing: 4 levels %.3f s, 45 levels %.3f s (x%.2f for 11 times the levels); %.1f ns a "
                    "cell\n",
                    n, trace4, trace, trace / trace4, trace * 1e9 / (double(n - 1) * (n - 1)));
        view.m_pDoc = nullptr;
        std::remove(grid.c_str());
        std::remove(levels.c_str());
    }
    std::printf("load average at the end: %.2f\n", loadAverage());
    return 0;
}
