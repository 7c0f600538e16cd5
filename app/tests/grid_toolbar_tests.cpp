// The grid toolbar's picture replacement on a real toolbar, rendered offscreen.
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/frame.h"
#include "kv/ui/resource.h"
#include "kv/uikit/GridToolBar.h"

namespace {

constexpr UINT kToolBar = 15900, kStrip = 15901, kTool = 15902, kNoBitmap = 15999;

// Four 16 x 15 images in four colours.
const COLORREF kColours[] = {RGB(0, 0, 255), RGB(0, 160, 0), RGB(255, 255, 0), RGB(0, 200, 200)};

std::vector<COLORREF> strip()
{
    std::vector<COLORREF> px(64 * 15);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 64; ++x) px[static_cast<std::size_t>(y * 64 + x)] = kColours[x / 16];
    return px;
}

// A red tool picture whose 3 x 3 corners are black, the transparent colour the grid view gives.
std::vector<COLORREF> tool()
{
    std::vector<COLORREF> px(16 * 15, RGB(220, 0, 0));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x < 3 || x > 12) && (y < 3 || y > 11)) px[static_cast<std::size_t>(y * 16 + x)] = RGB(0, 0, 0);
    return px;
}

struct Bar {
    CWinApp app;
    CFrameWnd* frame = new CFrameWnd;
    CGridToolBar bar;
    Bar()
    {
        KVRegisterBitmap(kStrip, 64, 15, strip());
        KVRegisterBitmap(kTool, 16, 15, tool());
        KVRegisterToolBar(KVToolBarTemplate{
            static_cast<int>(kToolBar), static_cast<int>(kStrip), 16, 15, {32901, 32902, 32903, 32904}, {}});
        EXPECT_TRUE(frame->Create(nullptr, "grid toolbar", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 120)));
        EXPECT_TRUE(bar.CreateEx(frame) && bar.LoadToolBar(kToolBar));
        frame->AddBar(&bar, CBRS_TOP);
        // The fourth button shows the third image as well.
        bar.SetButtonInfo(3, 32904, TBBS_BUTTON, 2);
        frame->ShowWindow(SW_SHOW);
        KVPumpMessages();
    }
    ~Bar() { frame->DestroyWindow(); }
    QImage Shot(const char* name)
    {
        const std::string path = kvtest::TestPath(name);
        EXPECT_TRUE(kvtest::RenderToPng(&bar, path));
        return QImage(QString::fromStdString(path));
    }
    // The pixel at the middle of a button's picture, moved by (dx, dy).
    QRgb At(const QImage& image, int button, int dx = 0, int dy = 0)
    {
        CRect r;
        bar.GetItemRect(button, &r);
        return image.pixel((r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy);
    }
};

QRgb rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

TEST(GridToolBar, AReplacedPictureShowsOnEveryButtonOfItsImageWithTheBarThroughItsKeyColour)
{
    Bar b;
    const QImage before = b.Shot("grid-bar-before.png");
    ASSERT_FALSE(before.isNull());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.At(before, i), rgb(kColours[i])) << i;
    EXPECT_EQ(b.At(before, 3), rgb(kColours[2]));

    // An id that names no bitmap is refused and changes nothing; so is an image no button shows.
    EXPECT_FALSE(b.bar.ReplaceButtonImage(kNoBitmap, 2, RGB(0, 0, 0)));
    EXPECT_FALSE(b.bar.ReplaceButtonImage(kTool, 7, RGB(0, 0, 0)));
    EXPECT_EQ(b.Shot("grid-bar-refused.png"), before);

    ASSERT_TRUE(b.bar.ReplaceButtonImage(kTool, 2, RGB(0, 0, 0)));
    const QImage after = b.Shot("grid-bar-after.png");
    for (int i : {0, 1}) EXPECT_EQ(b.At(after, i), rgb(kColours[i])) << i;
    for (int i : {2, 3}) {
        EXPECT_EQ(b.At(after, i), qRgb(220, 0, 0)) << i;
        // A corner of the picture shows what the button shows beside its picture on the same row: not the key
        // colour.
        const QRgb corner = b.At(after, i, -7, -6);
        EXPECT_NE(corner, qRgb(0, 0, 0)) << i;
        EXPECT_EQ(corner, b.At(after, i, -10, -6)) << i;
    }
}
