#pragma once
// The program offscreen for the tests: a raster written for it, the application started and closed, and a
// program with one raster open in its map window.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MainFrm.h"
#include "ZQGeoMapApp.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/image.h"

inline std::string makeRaster(const std::string& path, int w, int h, DWORD type = CXIMAGE_FORMAT_PNG)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CxImage image;
    EXPECT_TRUE(image.Create(DWORD(w), DWORD(h), 24));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) image.SetPixelColor(c, r, RGB(c * 3 % 256, r * 5 % 256, 90));
    EXPECT_TRUE(image.Save(path, type)) << image.GetLastError();
    return path;
}

// An image's pixels as 0xRRGGBB, row by row.
inline std::vector<std::uint32_t> pixelsOf(const CxImage& image)
{
    std::vector<std::uint32_t> out;
    for (DWORD r = 0; r < image.GetHeight(); ++r)
        for (DWORD c = 0; c < image.GetWidth(); ++c) {
            const RGBQUAD q = image.GetPixelColor(long(c), long(r), false);
            out.push_back((std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue);
        }
    return out;
}

// A command sent to a window, and what it posted run.
inline void command(CWnd* wnd, UINT id)
{
    wnd->SendMessage(WM_COMMAND, id, 0);
    KVPumpMessages();
}

// The burnt pixels of one colour, as (column, row).
inline std::set<std::pair<int, int>> burnt(const CxImage& image, COLORREF colour)
{
    std::set<std::pair<int, int>> at;
    for (DWORD r = 0; r < image.GetHeight(); ++r)
        for (DWORD c = 0; c < image.GetWidth(); ++c) {
            const RGBQUAD q = image.GetPixelColor(long(c), long(r), false);
            if (RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == colour) at.insert({int(c), int(r)});
        }
    return at;
}

inline CxImage white(int w, int h)
{
    CxImage image;
    image.Create(DWORD(w), DWORD(h), 24);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) image.SetPixelColor(c, r, RGB(255, 255, 255));
    return image;
}

// The point button's picture, as the image list holds it: the bitmap's pixels, its black ones transparent.
inline std::vector<std::uint32_t> buttonPicture(CMainFrame* frame)
{
    CBitmap image;
    EXPECT_TRUE(frame->ToolBar().GetToolBarCtrl().GetImageList()->GetImage(kPointButtonImage, image));
    std::vector<std::uint32_t> bits(16 * 16);
    image.GetBitmapBits(DWORD(bits.size() * 4), bits.data());
    return bits;
}

inline std::vector<std::uint32_t> expectedPicture(UINT bitmapId)
{
    CBitmap b;
    EXPECT_TRUE(b.LoadBitmap(bitmapId)) << bitmapId;
    std::vector<std::uint32_t> bits(16 * 16);
    b.GetBitmapBits(DWORD(bits.size() * 4), bits.data());
    for (std::uint32_t& p : bits) p = (p & 0xFFFFFF) == 0 ? 0u : p;  // black is transparent
    return bits;
}

class MapRun {
public:
    explicit MapRun(std::vector<std::string> args = {})
    {
        app = std::make_unique<CZQGeoMapApp>();
        app->SetCommandLine(std::move(args));
    }
    ~MapRun() { Close(); }
    bool Start() { return app->InitInstance() != 0; }
    CMainFrame* Frame() const { return app->MainFrame(); }
    CZQGeoMapDoc* Doc() const { return Frame() ? Frame()->m_pCurrentDoc : nullptr; }
    std::string Box(UINT id) const { return Frame()->SizeEdit(id)->GetWindowText(); }
    void Close()
    {
        if (!app) return;
        if (CWnd* main = app->m_pMainWnd; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
        KVPumpMessages();
        app.reset();
    }
    std::unique_ptr<CZQGeoMapApp> app;
};

// A program with one raster of w x h open in its map window.
struct Opened : MapRun {
    Opened(int w, int h)
    {
        path = makeRaster(kvtest::TestPath("view/map.png"), w, h);
        // A program opened before in the same test left its last file: this start is a first one again.
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            std::filesystem::remove(std::string(config) + "/Local AppWizard-Generated Applications/ZQGeoMap.ini");
        kvtest::Responder start;
        start.Expect(CZQGeoMapApp::Instructions(), IDOK);
        start.ExpectOpenFile({path});
        EXPECT_TRUE(Start());
        view = Doc() ? Doc()->m_pView : nullptr;
    }
    std::string path;
    CZQGeoMapView* view = nullptr;
};
