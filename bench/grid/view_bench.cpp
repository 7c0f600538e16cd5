// The grid view's cell layer over large grids, beside bare QPainter in one run:
//   build/bin/kv_bench_grid_view
// For 201^2 and 2001^2 nodes at 0 and 30 degrees on a 1000 x 800 map: the layer with small cells written
// straight into its image, the same layer through the polygon path, bare QPainter filling the same cell polygons,
// and one drawImage of a 1000 x 800 image (the peer the direct layer is measured against); the pixels of the two
// ways of the view are compared. Then, in the program on the gravity example with such a grid shown, a paint with
// nothing dirty beside bare QPainter doing the same copies (the base copied, the grid, axes and data layers
// AND-ed, the buffer copied out), and a full redraw with every layer on and marked.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "ContourMap.h"
#include "bench_program.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"
#include "kv/imaging/color_scale.h"
#include "kv/ui/app.h"

namespace {

constexpr int kW = 1000, kH = 800;

void install(CKVGridDoc& doc, int n, float angle)
{
    const double a = angle * 0.017453292522222223, c = std::cos(a), s = std::sin(a);
    gridbench::InstallSquareGrid(doc, n, 1000, 800, angle, [&](int i, int j, double& x, double& y, double& z) {
        const double u = i * 1000.0 / (n - 1), v = j * 800.0 / (n - 1);
        x = u * c - v * s;
        y = u * s + v * c;
        z = std::sin(0.01 * i) * std::cos(0.013 * j);
    });
    double x0, x1, y0, y1;
    doc.GetNodeExtent(x0, x1, y0, y1);
    doc.SetXRange(x0, x1);
    doc.SetYRange(y0, y1);
    doc.ComputeAxisFrame();
}

struct Layer {
    Layer()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kW, kH);
        dc.SelectObject(&bitmap);
    }
    std::vector<DWORD> Pixels()
    {
        dc.SelectObject(static_cast<CBitmap*>(nullptr));
        std::vector<DWORD> px(std::size_t(kW) * kH);
        bitmap.GetBitmapBits(static_cast<DWORD>(px.size() * 4), px.data());
        dc.SelectObject(&bitmap);
        return px;
    }
    CDC dc;
    CBitmap bitmap;
};

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QImage source(kW, kH, QImage::Format_RGB32), target(kW, kH, QImage::Format_RGB32);
    source.fill(Qt::red);
    const double blit = gridbench::MedianSeconds(
        [&] {
            QPainter p(&target);
            p.drawImage(0, 0, source);
        },
        51);
    std::printf("one drawImage of %d x %d: %.6f s\n", kW, kH, blit);
    for (int n : {201, 2001})
        for (float angle : {0.0f, 30.0f}) {
            CKVGridDoc doc;
            install(doc, n, angle);
            CKVGridView view;
            view.m_pDoc = &doc;
            GetDefaultColorScale(&view.m_palette.colours, 46, 0);
            view.m_rcDevice = {0, kH, kW, 0};
            view.m_mesh.drawMode = 1;
            Layer direct, polygons;
            const auto draw = [&](Layer& layer, BOOL way) {
                layer.dc.FillSolidRect(0, 0, kW, kH, RGB(255, 255, 255));
                view.m_bDirectCells = way;
                layer.dc.KVBeginBatch();
                view.DrawGridLayer(&layer.dc);
                layer.dc.KVEndBatch();
            };
            const double tDirect = gridbench::MedianSeconds([&] { draw(direct, TRUE); }, 5);
            const double tPolygons = gridbench::MedianSeconds([&] { draw(polygons, FALSE); }, n > 1000 ? 1 : 3);
            // Bare QPainter filling the same cell polygons with a one-pixel outline.
            QImage bare(kW, kH, QImage::Format_RGB32);
            const double tBare = gridbench::MedianSeconds(
                [&] {
                    bare.fill(Qt::white);
                    QPainter p(&bare);
                    const auto P = [&](long k) {
                        return QPoint(view.WorldToDeviceX(doc.m_pNodeX[k]), view.WorldToDeviceY(doc.m_pNodeY[k]));
                    };
                    for (long j = 0; j + 1 < n; ++j)
                        for (long i = 0; i + 1 < n; ++i) {
                            const long a = j * n + i;
                            QPolygon q;
                            q << P(a) << P(a + 1) << P(a + n + 1) << P(a + n);
                            p.setPen(QColor(0, 0, 255));
                            p.setBrush(QColor(0, 0, 255));
                            p.drawPolygon(q);
                        }
                },
                1);
            const auto a = direct.Pixels(), b = polygons.Pixels();
            std::size_t differing = 0;
            for (std::size_t k = 0; k < a.size(); ++k) differing += (a[k] & 0xFFFFFF) != (b[k] & 0xFFFFFF);
            std::printf("%d^2 at %2.0f deg: direct %.4f s (%.1f x drawImage, %s)  polygon path %.3f s  bare QPainter "
                        "polygons %.3f s  differing pixels %zu\n",
                        n, angle, tDirect, tDirect / blit, view.m_nDirectCellLayers ? "direct" : "polygons", tPolygons,
                        tBare, differing);
            view.m_pDoc = nullptr;
        }

    // A paint with nothing dirty, in the program.
    std::unique_ptr<CKavrelApp> program;
    CKVGridView* view = gridbench::OpenGridView(program, KV_GRAVITY_EXAMPLE, 5, false);
    if (!view) return 1;
    CFileSession* session = program->GetSessionList().front();
    CKVGridDoc* doc = view->m_pDoc;
    const RECT client{0, 0, kW, kH};
    for (int n : {201, 2001}) {
        install(*doc, n, 0);
        view->m_show.grid = TRUE;
        view->m_bStretchLayers = FALSE;
        view->SetLayerDirty(CKVGridView::LayerAll);
        Layer window;
        view->PaintInto(&window.dc, client);
        const int redraws = view->RedrawCount();
        const double ours = gridbench::MedianSeconds([&] { view->PaintInto(&window.dc, client); }, 21);
        const int composed = 4;  // base, grid, axes, data
        std::vector<QImage> layers(composed, QImage(kW, kH, QImage::Format_RGB32));
        for (QImage& l : layers) l.fill(Qt::white);
        QImage buffer(kW, kH, QImage::Format_RGB32), shown(kW, kH, QImage::Format_RGB32);
        const double bare = gridbench::MedianSeconds(
            [&] {
                buffer.fill(Qt::white);
                {
                    QPainter p(&buffer);
                    p.drawImage(0, 0, layers[0]);
                    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                    for (int k = 1; k < composed; ++k) p.drawImage(0, 0, layers[static_cast<std::size_t>(k)]);
                }
                QPainter p(&shown);
                p.drawImage(0, 0, buffer);
            },
            21);
        std::printf("%d^2, paint with nothing dirty: ours %.5f s (%d layers redrawn)  bare QPainter %.5f s  ratio %.2f "
                    "(goal 1.5)\n",
                    n, ours, view->RedrawCount() - redraws, bare, ours / bare);

        // A full redraw: every layer on and marked before each paint (what a resize or a new grid costs).
        view->m_show.contours = view->m_pContour->m_bLines = TRUE;
        view->m_pContour->m_bFilled = TRUE;
        view->m_pContour->m_bLabels = TRUE;
        view->m_pContour->ComputeLevels();
        const BOOL legend = view->m_legend.show;
        view->m_legend.show = TRUE;
        const int before = view->RedrawCount();
        const double full = gridbench::MedianSeconds(
            [&] {
                view->SetLayerDirty(CKVGridView::LayerAll);
                view->PaintInto(&window.dc, client);
            },
            5);
        double load[1] = {0};
        getloadavg(load, 1);
        std::printf(
            "%d^2, full redraw with every layer marked (grid, filled contours, contour lines and labels, legend, axes, "
            "data): %.4f s (%.1f layers redrawn a paint), load %.1f\n",
            n, full, (view->RedrawCount() - before) / 5.0, load[0]);
        view->m_show.contours = view->m_pContour->m_bLines = FALSE;
        view->m_pContour->m_bFilled = view->m_pContour->m_bLabels = FALSE;
        view->m_legend.show = legend;
    }
    if (CWnd* main = program->m_pMainWnd; main && main->GetSafeHwnd()) {
        session->changed = FALSE;
        main->SendMessage(WM_CLOSE);
    }
    KVPumpMessages();
    return 0;
}
