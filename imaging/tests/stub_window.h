/*
 * Gives the image tests a real window whose picture can be worked out in advance. A UM_DRAW_TO_DC
 * message reaches OnDrawToDC through the message map, and the handler paints quadrants or stripes
 * into the device context passed with it. MakePicture builds the window, while the colour
 * constants and StripeColor tell a test what to expect. FilesIn and Extent are separate helpers,
 * for listing a folder and filling a record.
 */
#pragma once
// A window that draws a known picture on UM_DRAW_TO_DC: four coloured quadrants and a black diagonal, or
// vertical stripes of many colours. It counts the requests.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kv/imaging/zqimage.h"
#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"
#include "kv/ui/wnd.h"

namespace imagingtest {

constexpr COLORREF kTopLeft = RGB(255, 0, 0), kTopRight = RGB(0, 160, 0), kBottomLeft = RGB(0, 0, 255),
                   kBottomRight = RGB(255, 255, 0);

class PictureWnd : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    // stripes 0: quadrants and diagonal; otherwise that many one-pixel stripes of different colours.
    explicit PictureWnd(int stripes = 0) : m_stripes(stripes) { }
    LRESULT OnDrawToDC(WPARAM wParam, LPARAM)
    {
        ++requests;
        CDC* dc = reinterpret_cast<CDC*>(wParam);
        CRect r;
        GetClientRect(&r);
        const int w = r.Width(), h = r.Height();
        if (m_stripes > 0) {
            for (int x = 0; x < m_stripes; ++x) dc->FillSolidRect(x, 0, 1, h, StripeColor(x));
            return 0;
        }
        // The right and lower parts take what the halving leaves, so an odd size has no gap: 201
        // splits into 100 and 101.
        dc->FillSolidRect(0, 0, w / 2, h / 2, kTopLeft);
        dc->FillSolidRect(w / 2, 0, w - w / 2, h / 2, kTopRight);
        dc->FillSolidRect(0, h / 2, w / 2, h - h / 2, kBottomLeft);
        dc->FillSolidRect(w / 2, h / 2, w - w / 2, h - h / 2, kBottomRight);
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(0, 0);
        dc->LineTo(w, h);
        dc->SelectObject(old);
        return 0;
    }
    // Static, so a test can work out the expected colour without a window: x = 40 gives RGB(24, 8,
    // 215).
    static COLORREF StripeColor(int x) { return RGB((x * 7) % 256, (x * 13) % 256, 255 - x % 256); }
    int requests = 0;

private:
    int m_stripes;
};

// inline lets several source files include this header without defining the message map twice.
inline BEGIN_MESSAGE_MAP(PictureWnd, CWnd) ON_MESSAGE(UM_DRAW_TO_DC, &PictureWnd::OnDrawToDC) END_MESSAGE_MAP()

    inline std::unique_ptr<PictureWnd> MakePicture(int width = 200, int height = 150, int stripes = 0)
{
    auto wnd = std::make_unique<PictureWnd>(stripes);
    // A popup without border or caption, so the client area is the full width by height.
    wnd->Create(nullptr, "Picture", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    return wnd;
}

// The names of the files in a folder.
inline std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

inline MapInfo Extent(double x0, double y0, double x1, double y1, double scale = 1.0, std::string raster = {})
{
    MapInfo i;
    i.kind = 17;
    i.x0 = x0;
    i.y0 = y0;
    i.x1 = x1;
    i.y1 = y1;
    i.scale = scale;
    i.rasterFile = std::move(raster);
    return i;
}

}  // namespace imagingtest
