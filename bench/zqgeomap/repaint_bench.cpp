// A full repaint of ZQGeoMap's map window (1200 x 900 client, through the view's OnDraw into a window-sized
// surface) over a 24-bit raster of 10000 x 10000 and of 2000 x 2000, at zoom 1 scrolled to the middle, 0.25,
// 4 and fitted; beside it bare Qt doing the same double-buffered paint: a 1200 x 900 image filled, the
// visible part of the raster drawn into it with QPainter::drawImage, that image drawn into the window's.
// Then the same repaint with drawn objects and registered points over the raster, for the overlays' cost.
// Medians of 20 paints, in milliseconds.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "ZQGeoMapApp.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapView.h"
#include "kv/ui/dc.h"
#include "kv/ui/frame.h"
#include "kv/ui/gdi.h"
#include "kv/ui/image.h"

namespace {

// Starts the whole program offscreen on a tiny picture, then swaps large rasters into the document
// it opened, so that one live view is measured throughout. The client is sized first, because the
// surfaces and the bare Qt peer take their dimensions from it. For each raster the zoom is set
// before the scroll position, pending messages are pumped, and only then are the two paints timed.
// The overlay part reuses the same view at zoom 1 and reports its cost as the difference from a
// paint without overlays.
constexpr int kClientW = 1200, kClientH = 900, kPaints = 20;

// With an even number of timings the median is the mean of the two middle ones after sorting, here
// t[9] and t[10] of 20. kPaints must stay even and at least 2 for these indices to be right.
double medianMs(const std::function<void()>& paint)
{
    paint();  // warm
    std::vector<double> t;
    for (int i = 0; i < kPaints; ++i) {
        const auto a = std::chrono::steady_clock::now();
        paint();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return (t[kPaints / 2 - 1] + t[kPaints / 2]) / 2;
}

// Each colour channel wraps every 256 pixels: column 300, row 10 gives 44, 10 and 54. The Qt
// raster in main repeats this formula, so a change here belongs there too.
std::unique_ptr<CxImage> pattern(int n)
{
    auto img = std::make_unique<CxImage>();
    img->Create(DWORD(n), DWORD(n), 24);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) img->SetPixelColor(c, r, RGB(c & 255, r & 255, (c + r) & 255));
    return img;
}

// The window's client made kClientW x kClientH.
void sizeClient(CMainFrame* frame, CZQGeoMapView* view)
{
    frame->MoveWindow(0, 0, kClientW + 400, kClientH + 400);
    CMDIChildWnd* child = frame->MDIGetActive();
    int w = kClientW, h = kClientH;
    // The size given to MoveWindow includes the frame, so the client comes out smaller and the
    // shortfall is added for the next pass: a client 1180 wide raises w by 20. Messages are pumped
    // before measuring so that the new layout counts.
    for (int i = 0; i < 4; ++i) {
        child->MoveWindow(0, 0, w, h);
        KVPumpMessages();
        CRect c;
        view->GetClientRect(&c);
        w += kClientW - c.Width();
        h += kClientH - c.Height();
    }
}

struct Case {
    const char* name;
    float zoom;  // 0: fit
};

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object exists. The last argument 0 keeps a platform the
    // caller has already chosen, while the 1 for the configuration folder below always overrides
    // the user's own.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string dir = std::filesystem::temp_directory_path() / "kv-repaint-bench";
    std::filesystem::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const std::string start = dir + "/start.png";
    {
        // Serves only to make the program open a document with a view; its raster is replaced
        // before the first timing.
        CxImage small;
        small.Create(8, 8, 24);
        small.Save(start, CXIMAGE_FORMAT_PNG);
    }
    CZQGeoMapApp app;
    app.SetCommandLine({start});
    if (!app.InitInstance() || !app.MainFrame() || !app.MainFrame()->m_pCurrentDoc) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    CMainFrame* frame = app.MainFrame();
    CZQGeoMapDoc* doc = frame->m_pCurrentDoc;
    CZQGeoMapView* view = doc->m_pView;
    sizeClient(frame, view);
    CRect client;
    view->GetClientRect(&client);
    std::printf("client %d x %d, %d paints a case, median ms\n", client.Width(), client.Height(), kPaints);
    const bool withObjects = argc < 2 || std::string(argv[1]) != "--raster-only";

    const Case cases[] = {{"zoom 1, middle", 1.0f}, {"zoom 0.25", 0.25f}, {"zoom 4", 4.0f}, {"fit", 0.0f}};
    std::printf("%-8s %-16s %12s %12s %8s\n", "raster", "case", "OnDraw", "bare Qt", "ratio");
    for (int n : {10000, 2000}) {
        // The size fields and the maximum zoom still describe the previous raster, so they are
        // renewed with it, the zoom limit last.
        doc->m_pImage = pattern(n);
        doc->m_nImageWidth = doc->m_nImageHeight = n;
        doc->m_fMaxZoom = doc->GetMaxZoom();
        // The peer's raster: the same pattern in Qt's own image.
        QImage src(n, n, QImage::Format_RGB32);
        for (int r = 0; r < n; ++r) {
            auto* line = reinterpret_cast<QRgb*>(src.scanLine(r));
            for (int c = 0; c < n; ++c) line[c] = qRgb(c & 255, r & 255, (c + r) & 255);
        }
        for (const Case& c : cases) {
            if (c.zoom > 0) {
                view->SetZoom(c.zoom);
                const int total = int(n * c.zoom);
                // Scroll positions are in zoomed pixels. The 10000 raster at zoom 1 gives 5000 -
                // 600 = 4400 across; the 2000 raster at 0.25 is only 500 wide, and 250 - 600 is
                // held at 0.
                view->ScrollToPosition(
                    CPoint(std::max(0, total / 2 - kClientW / 2), std::max(0, total / 2 - kClientH / 2)));
            } else {
                view->OnFitClient();
            }
            KVPumpMessages();
            CDC window;
            window.CreateCompatibleDC(nullptr);
            CBitmap surface;
            surface.CreateCompatibleBitmap(nullptr, client.Width(), client.Height());
            window.SelectObject(&surface);
            // Saving and restoring the device context keeps what OnPrepareDC sets from carrying
            // over into the next timed paint.
            auto ours = [&] {
                window.SaveDC();
                view->OnPrepareDC(&window);
                view->OnDraw(&window);
                window.RestoreDC(-1);
            };
            // Bare Qt: the same visible part, the same double buffer.
            const float z = view->Zoom();
            const CPoint s = view->GetScrollPosition();
            QImage target(client.Width(), client.Height(), QImage::Format_RGB32);
            auto bare = [&] {
                QImage buffer(client.Width(), client.Height(), QImage::Format_RGB32);
                buffer.fill(Qt::white);
                {
                    QPainter p(&buffer);
                    // Dividing by the zoom turns scroll pixels into raster pixels: at zoom 4 a
                    // scroll of 19400 starts at column 4850 and 1200 client pixels show 300
                    // columns. The zoom is read back from the view because the fit case holds 0.
                    const QRectF source(s.x / z, s.y / z, client.Width() / z, client.Height() / z);
                    p.drawImage(QRectF(0, 0, client.Width(), client.Height()), src, source);
                }
                QPainter w(&target);
                w.drawImage(0, 0, buffer);
            };
            const double a = medianMs(ours), b = medianMs(bare);
            std::printf("%-8d %-16s %12.2f %12.2f %8.2f\n", n, c.name, a, b, a / b);
            std::fflush(stdout);
        }
        if (!withObjects) continue;
        // Overlays at zoom 1 in the middle: objects spread over the visible part, then registered points.
        view->SetZoom(1.0f);
        // No clamp is needed at zoom 1, as both rasters exceed the client: the smaller one gives
        // 400 and 550.
        view->ScrollToPosition(CPoint(n / 2 - kClientW / 2, n / 2 - kClientH / 2));
        const CPoint s = view->GetScrollPosition();
        CDC window;
        window.CreateCompatibleDC(nullptr);
        CBitmap surface;
        surface.CreateCompatibleBitmap(nullptr, client.Width(), client.Height());
        window.SelectObject(&surface);
        auto ours = [&] {
            window.SaveDC();
            view->OnPrepareDC(&window);
            view->OnDraw(&window);
            window.RestoreDC(-1);
        };
        // This is the view's own paint without overlays, not the Qt peer; it is subtracted below.
        const double bareRaster = medianMs(ours);
        for (int objects : {250, 500}) {
            view->m_objects.clear();
            for (int i = 0; i < objects; ++i) {
                auto o = std::make_unique<CDrawObject>();
                // The steps 37 and 53 share no factor with 1200 and 900, so no offset repeats
                // within 500 objects.
                const int x = s.x + (i * 37) % kClientW, y = s.y + (i * 53) % kClientH;
                o->kind = i % 2 ? CDrawObject::Line : CDrawObject::Point;
                o->x1 = x;
                o->y1 = y;
                o->x2 = x + (i % 2 ? 60 : 20);
                o->y2 = y + 20;
                o->size = i % 2 ? 2 : 20;
                o->symbol = 1 + i % 8;
                o->colour = RGB(255, 0, 0);
                view->m_objects.push_back(std::move(o));
            }
            // Refilled with the same 100 points each round, so the two rows differ only in their
            // objects.
            doc->m_points.clear();
            for (int i = 0; i < 100; ++i)
                doc->m_points.push_back({s.x + (i * 71) % kClientW, s.y + (i * 29) % kClientH, 0, 0});
            const double t = medianMs(ours);
            std::printf("%-8d %-16s %12.2f %12s overlays %.2f ms (%d objects, 100 points)\n", n, "with overlays", t, "",
                        t - bareRaster, objects);
        }
        // Leftover overlays would be painted in the next raster's plain cases.
        view->m_objects.clear();
        doc->m_points.clear();
    }
    if (CWnd* main = app.m_pMainWnd; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
    KVPumpMessages();
    return 0;
}
