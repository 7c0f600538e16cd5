// The resizable dialog base: anchored controls through real resizes, the opening size as the smallest, and
// the grip in the bottom-right corner.
#include <gtest/gtest.h>

#include <QImage>

#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dc.h"
#include "kv/ui/system.h"
#include "kv/uikit/SizingDialog.h"

namespace {

constexpr int IDD_ANCHORS = 7990;
constexpr int IDC_FIXED = 7991, IDC_GROWS = 7992, IDC_BOTTOM_CENTER = 7993, IDC_TEXT = 7994, IDC_CENTRE = 7995,
              IDC_RIGHT_EDGE = 7996;

// Template positions are in dialog units, while the tests below work in pixels, so they measure
// the opened controls instead of using these numbers. The push button in the middle is centred: 75
// + 50 / 2 is half of 200.
const KVDialogResource anchorsDialog({IDD_ANCHORS,
                                      "Anchors",
                                      200,
                                      150,
                                      "MS Sans Serif",
                                      8,
                                      WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                      {
                                          {IDC_FIXED, KVCtl::PushButton, "Fixed", 7, 7, 50, 14},
                                          {IDC_GROWS, KVCtl::ListView, "", 7, 25, 186, 80, LVS_REPORT | WS_BORDER},
                                          {IDC_BOTTOM_CENTER, KVCtl::PushButton, "Apply", 75, 129, 50, 14},
                                          {IDC_TEXT, KVCtl::Static, "Message", 7, 112, 120, 10},
                                          {IDC_CENTRE, KVCtl::CheckBox, "Centre", 80, 60, 40, 10, BS_AUTOCHECKBOX},
                                          {IDC_RIGHT_EDGE, KVCtl::Edit, "", 150, 7, 43, 12},
                                      }});

// Gives each control a different mix of anchors: fixed, stretched, moved by the full growth of the
// client area, or moved by half of it. The percentages set here are what the expected rectangles
// in the first test are worked out from.
class CAnchorsDlg : public CSizingDialog {
public:
    CAnchorsDlg() : CSizingDialog(IDD_ANCHORS) { }
    BOOL OnInitDialog() override
    {
        CSizingDialog::OnInitDialog();
        // The first two percentages place the top-left corner. With no second pair the
        // bottom-right corner moves along, so the control keeps its size.
        AnchorControl(GetDlgItem(IDC_FIXED)->GetSafeHwnd(), 0, 0);
        AnchorControl(GetDlgItem(IDC_GROWS)->GetSafeHwnd(), 0, 0, 100, 100);
        AnchorControl(GetDlgItem(IDC_BOTTOM_CENTER)->GetSafeHwnd(), 50, 100);
        // Left at 0 and right at 100 widen the control, while top and bottom both at 100 move it
        // down with its height unchanged.
        AnchorControl(GetDlgItem(IDC_TEXT)->GetSafeHwnd(), 0, 100, 100, 100);
        AnchorControl(GetDlgItem(IDC_CENTRE)->GetSafeHwnd(), 50, 50);
        AnchorControl(GetDlgItem(IDC_RIGHT_EDGE)->GetSafeHwnd(), 100, 0);
        return TRUE;
    }
};

CSize clientSize(CWnd* wnd)
{
    CRect r;
    wnd->GetClientRect(&r);
    return r.Size();
}

// A press at from (client coordinates), moves in steps to from + by, and the release there.
void drag(CWnd* wnd, CPoint from, CSize by)
{
    std::vector<CPoint> path;
    // Integer division truncates the steps between, but the last point is exactly from + by: a
    // width of 10 gives 0, 2, 5, 7, 10.
    for (int i = 0; i <= 4; ++i) path.push_back(CPoint(from.x + by.cx * i / 4, from.y + by.cy * i / 4));
    kvtest::Drag(wnd, path);
    KVPumpMessages();
}

// Gives the dialog this client size as a user does: by dragging its grip.
void setClientSize(CSizingDialog* dlg, CSize client)
{
    // The drag distance is the difference from the present size, not the opening one, so calls can
    // follow each other. A size below the dialog's minimum is not reached.
    const CSize now = clientSize(dlg);
    drag(dlg, dlg->GripRect().CenterPoint(), CSize(client.cx - now.cx, client.cy - now.cy));
}

TEST(SizingDialog, AnchoredControlsFollowTheClientAreaByTheirPercentages)
{
    CAnchorsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ANCHORS));
    dlg.ShowWindow(SW_SHOW);
    KVPumpMessages();
    const CSize open = clientSize(&dlg);
    auto at = [&](int id) {
        return kvtest::Geometry(dlg.GetDlgItem(id));
    };
    // Rectangles at the opening size, the base of every expectation below. Note that centre0
    // belongs to the bottom button and middle0 to the check box.
    const CRect fixed0 = at(IDC_FIXED), grows0 = at(IDC_GROWS), centre0 = at(IDC_BOTTOM_CENTER), text0 = at(IDC_TEXT),
                middle0 = at(IDC_CENTRE), right0 = at(IDC_RIGHT_EDGE);

    struct Case {
        int dw, dh;
    };
    // Growth is counted from the opening size, not from the previous case, so the final 0 x 0
    // shows that repeated resizing leaves no rounding drift.
    for (const Case c : {Case{10, 10}, Case{37, 3}, Case{101, 55}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "grown by " << c.dw << " x " << c.dh);
        setClientSize(&dlg, CSize(open.cx + c.dw, open.cy + c.dh));
        const CSize now = clientSize(&dlg);
        ASSERT_EQ(now, CSize(open.cx + c.dw, open.cy + c.dh));
        auto half = [](int n) {
            return n * 50 / 100;
        };
        EXPECT_EQ(at(IDC_FIXED), fixed0);
        EXPECT_EQ(at(IDC_GROWS), CRect(grows0.left, grows0.top, grows0.right + c.dw, grows0.bottom + c.dh));
        // The shift is the difference of two truncated halves, not half of the growth. From 301 to
        // 338 wide it is 169 - 150 = 19, whereas 37 / 2 would give 18.
        const int dx = half(now.cx) - half(open.cx);
        EXPECT_EQ(at(IDC_BOTTOM_CENTER),
                  CRect(centre0.left + dx, centre0.top + c.dh, centre0.right + dx, centre0.bottom + c.dh));
        EXPECT_EQ(at(IDC_TEXT), CRect(text0.left, text0.top + c.dh, text0.right + c.dw, text0.bottom + c.dh));
        const int dy = half(now.cy) - half(open.cy);
        EXPECT_EQ(at(IDC_CENTRE), CRect(middle0.left + dx, middle0.top + dy, middle0.right + dx, middle0.bottom + dy));
        EXPECT_EQ(at(IDC_RIGHT_EDGE), CRect(right0.left + c.dw, right0.top, right0.right + c.dw, right0.bottom));
    }

    // Ten pixels wider moves a bottom-centre control five; an odd width truncates the half.
    setClientSize(&dlg, CSize(open.cx + 10, open.cy));
    // Widths ten apart have truncated halves exactly five apart, whether the opening width is odd
    // or even.
    const int left10 = at(IDC_BOTTOM_CENTER).left;
    setClientSize(&dlg, CSize(open.cx + 20, open.cy));
    EXPECT_EQ(at(IDC_BOTTOM_CENTER).left, left10 + 5);
    // The control's constant distance from the truncated middle, negative because the button
    // starts left of it.
    const int margin = centre0.left - open.cx * 50 / 100;
    // Rounding the opening width down to even and adding 101 is always odd: 300 and 301 both give
    // 401, whose half is 200.
    setClientSize(&dlg, CSize(101 + open.cx / 2 * 2, open.cy));  // odd
    const int odd = clientSize(&dlg).cx;
    ASSERT_EQ(odd % 2, 1);
    EXPECT_EQ(at(IDC_BOTTOM_CENTER).left, odd / 2 + margin);
}

TEST(SizingDialog, TheGripSizesFromTheCornerNeverBelowTheOpeningSize)
{
    CAnchorsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ANCHORS));
    dlg.ShowWindow(SW_SHOW);
    KVPumpMessages();
    const CSize open = clientSize(&dlg);
    CRect w;
    dlg.GetWindowRect(&w);
    // The minimum is compared with the whole window, frame and caption included, not with the
    // client area.
    EXPECT_EQ(dlg.MinTrackSize(), w.Size());
    const CRect grip = dlg.GripRect();
    EXPECT_EQ(grip, CRect(open.cx - GetSystemMetrics(SM_CXVSCROLL), open.cy - GetSystemMetrics(SM_CYHSCROLL), open.cx,
                          open.cy));

    // The hit test: the grip square's corners are the sizing corner, the point beside it is not.
    auto hit = [&](CPoint client) {
        // WM_NCHITTEST carries screen coordinates. The point is passed by value, so the caller's
        // stays in client coordinates.
        dlg.ClientToScreen(&client);
        return dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y));
    };
    EXPECT_EQ(hit(grip.TopLeft()), HTBOTTOMRIGHT);
    // Right and bottom lie just outside a rectangle, so its last pixel is one less.
    EXPECT_EQ(hit(CPoint(grip.right - 1, grip.bottom - 1)), HTBOTTOMRIGHT);
    EXPECT_NE(hit(CPoint(grip.left - 1, grip.top)), HTBOTTOMRIGHT);
    EXPECT_NE(hit(CPoint(grip.left, grip.top - 1)), HTBOTTOMRIGHT);

    drag(&dlg, grip.CenterPoint(), CSize(40, 30));
    EXPECT_EQ(clientSize(&dlg), CSize(open.cx + 40, open.cy + 30));
    EXPECT_EQ(dlg.GripRect().BottomRight(), CPoint(open.cx + 40, open.cy + 30)) << "the grip follows the corner";
    // From 40 x 30 above the opening size this would end 110 x 90 below it, so the limit is met in
    // both directions. The grip is asked for again because it has moved.
    drag(&dlg, dlg.GripRect().CenterPoint(), CSize(-150, -120));
    EXPECT_EQ(clientSize(&dlg), open) << "stops at the opening size";
    drag(&dlg, CPoint(dlg.GripRect().left - 2, dlg.GripRect().top - 2), CSize(50, 50));
    EXPECT_EQ(clientSize(&dlg), open) << "a press beside the grip sizes nothing";

    // Without the grip the corner is ordinary client area; without the minimum the dialog shrinks.
    dlg.ShowSizeGrip(FALSE);
    EXPECT_NE(hit(dlg.GripRect().CenterPoint()), HTBOTTOMRIGHT);
    dlg.ShowSizeGrip(TRUE);
    // With the limit still on, the next drag would stop at the opening size as the earlier one
    // did.
    dlg.DisableMinTrackSize();
    drag(&dlg, dlg.GripRect().CenterPoint(), CSize(-30, -20));
    EXPECT_EQ(clientSize(&dlg), CSize(open.cx - 30, open.cy - 20));
}

TEST(SizingDialog, TheGripIsPaintedUnlessMaximised)
{
    CAnchorsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ANCHORS));
    dlg.ShowWindow(SW_SHOW);
    KVPumpMessages();
    auto gripInk = [&](const std::string& name) {
        const std::string path = kvtest::ArtefactPath(name);
        EXPECT_TRUE(kvtest::RenderToPng(&dlg, path));
        // RGB32 pixels all read back as opaque, so the comparison below depends on colour alone.
        const QImage img = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
        const CRect g = dlg.GripRect();
        // The background colour is sampled just outside the grip, which relies on no control
        // covering that spot.
        const QRgb face = img.pixel(g.left - 3, g.top - 3);
        int ink = 0;
        for (int y = g.top; y < g.bottom; ++y)
            for (int x = g.left; x < g.right; ++x)
                if (img.valid(x, y) && img.pixel(x, y) != face) ++ink;
        return ink;
    };
    // More differing pixels than the grip is wide, so a single line across it would not be enough.
    EXPECT_GT(gripInk("sizing-base-grip.png"), dlg.GripRect().Width());
    dlg.ShowWindow(SW_MAXIMIZE);
    KVPumpMessages();
    ASSERT_TRUE(dlg.IsZoomed());
    EXPECT_EQ(gripInk("sizing-base-maximised.png"), 0);
    dlg.ShowWindow(SW_RESTORE);
    KVPumpMessages();
    EXPECT_GT(gripInk("sizing-base-restored.png"), dlg.GripRect().Width());
}

}  // namespace
