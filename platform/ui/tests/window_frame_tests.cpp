// Resizable dialogs, control colours, drawing of the standard parts, the caption-icon pin, the system
// menu on the background, and activation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>

#include <vector>

#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dc.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"
#include "kv/ui/menu.h"
#include "kv/ui/system.h"

namespace {

// ------------------------------------------------------------------------------------- input helpers

void mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The local position is worked out anew for each event, so it stays right when the widget
    // moves or changes size during a drag. button is the one that changed, held the state after
    // the event.
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press at from (client coordinates), moves in steps to from + by, and the release there.
void drag(CWnd* wnd, CPoint from, CSize by)
{
    // The path is fixed in screen coordinates before the press. Client coordinates could shift
    // under the drag while the window is being sized.
    QWidget* w = wnd->Widget();
    const QPoint start = w->mapToGlobal(QPoint(from.x, from.y));
    const QPoint end = start + QPoint(by.cx, by.cy);
    mouse(w, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Each step is worked out from the start, multiplying before dividing, so rounding does not
    // add up and i = 4 lands exactly on end.
    for (int i = 1; i <= 4; ++i)
        mouse(w, QEvent::MouseMove, start + (end - start) * i / 4, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    KVPumpMessages();
}

CSize clientSize(CWnd* wnd)
{
    CRect r;
    wnd->GetClientRect(&r);
    return r.Size();
}

// The picture goes through a PNG file, which stays behind as an artefact under the given name. The
// conversion to RGB32 gives the pixel checks one known format.
QImage render(CWnd* wnd, const std::string& name)
{
    const std::string path = kvtest::ArtefactPath(name);
    EXPECT_TRUE(kvtest::RenderToPng(wnd, path));
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// Compares colours without their alpha byte. QRect's bottom and right are the last row and column
// inside, hence the <=, and positions outside the image are skipped rather than counted.
int countColour(const QImage& img, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.valid(x, y) && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

// Makes a 16 by 16 icon in a single colour. The caller owns it and has to call DestroyIcon.
HICON solidIcon(COLORREF colour)
{
    std::vector<std::uint8_t> bits(16 * 16 * 4);
    for (std::size_t i = 0; i < bits.size(); i += 4) {
        // A 32-bit pixel is stored as blue, green, red and a fourth byte, which stays 0 here.
        bits[i] = GetBValue(colour);
        bits[i + 1] = GetGValue(colour);
        bits[i + 2] = GetRValue(colour);
    }
    CBitmap b;
    b.CreateBitmap(16, 16, 1, 32, bits.data());
    ICONINFO info;
    info.hbmColor = &b;
    return CreateIconIndirect(&info);
}

// --------------------------------------------------------------------------------- a resizable dialog

constexpr int IDD_SIZING = 7023, IDC_LIST = 7140, IDC_MESSAGE = 7141, IDC_PLAIN = 7142;

// Found by its id, so defining the object is all that is needed. Positions are in dialog units:
// the list ends at 7 + 186 = 193 and the button at 143 + 50 = 193, both 7 short of the width of
// 200. WS_THICKFRAME gives the frame that can be sized.
const KVDialogResource
    sizingDialog({IDD_SIZING,
                  "CHANNEL DELETE",
                  200,
                  150,
                  "MS Sans Serif",
                  8,
                  WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE,
                  {
                      {IDC_LIST, KVCtl::ListView, "", 7, 7, 186, 100, LVS_REPORT | WS_BORDER},
                      {IDC_MESSAGE, KVCtl::Static, "Message for deleting all channels", 7, 112, 120, 10},
                      {IDC_PLAIN, KVCtl::Static, "Plain text", 7, 124, 60, 10},
                      {IDOK, KVCtl::PushButton, "Apply", 143, 129, 50, 14, BS_DEFPUSHBUTTON},
                  }});

// The grip in the bottom-right corner sizes the dialog, never below its opening size; the list follows
// both edges and the button the bottom-right corner (moved together at the end of a deferred batch).
class CGripDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // The brush is made here so that it exists before the first request for a control's colours.
    CGripDlg() : CDialog(IDD_SIZING) { m_yellow.CreateSolidBrush(RGB(255, 255, 0)); }
    // In client coordinates. The hit test and the painting both use it, so it must be worked out
    // again after each change of size.
    CRect m_grip;
    // The outer size of the window, frame included, because ptMinTrackSize limits the whole
    // window; m_client0 holds the client area alone.
    CSize m_min;
    // The places of the list and the button at opening. OnSize lays out from these and not from
    // the current places, so repeated sizing leaves no drift.
    CRect m_list0, m_ok0;
    CSize m_client0;
    int m_sizes = 0;
    CBrush m_yellow;
    // Not owned; null keeps the standard background brush.
    CBrush* m_background = nullptr;
    // The kinds of colour request in order of arrival, so a test can tell that a given kind was
    // asked for.
    std::vector<UINT> m_colourKinds;

    BOOL OnInitDialog() override
    {
        // Goes first, so that the controls are in place when their geometry is read below.
        CDialog::OnInitDialog();
        CRect w;
        GetWindowRect(&w);
        m_min = w.Size();
        m_client0 = clientSize(this);
        m_list0 = kvtest::Geometry(GetDlgItem(IDC_LIST));
        m_ok0 = kvtest::Geometry(GetDlgItem(IDOK));
        updateGrip();
        return TRUE;
    }
    void updateGrip()
    {
        CRect c;
        GetClientRect(&c);
        // A square in the corner, one scroll bar wide and high: with a client area of 300 by 200
        // and 16-pixel bars it runs from (284, 184) to (300, 200).
        m_grip = CRect(c.right - GetSystemMetrics(SM_CXVSCROLL), c.bottom - GetSystemMetrics(SM_CYHSCROLL), c.right,
                       c.bottom);
    }
    LRESULT OnNcHitTest(CPoint screen)
    {
        // Converts a copy, because the base class needs the point in screen coordinates.
        CPoint p = screen;
        ScreenToClient(&p);
        // Makes a press on this part of the client area count as a press on the frame's corner,
        // which starts the sizing.
        if (m_grip.PtInRect(p)) return HTBOTTOMRIGHT;
        return CDialog::OnNcHitTest(screen);
    }
    void OnGetMinMaxInfo(MINMAXINFO* mm)
    {
        // Sets only the minimum; the other limits keep the values they came with.
        mm->ptMinTrackSize.x = m_min.cx;
        mm->ptMinTrackSize.y = m_min.cy;
    }
    void OnSize(UINT, int cx, int cy)
    {
        ++m_sizes;
        // A size message can arrive before the controls exist, and the code below uses both
        // without checking for null.
        if (!GetDlgItem(IDOK)) return;
        // Growth since opening, not since the last message: at 40 by 30 over the opening size the
        // list is 40 wider and 30 higher, and the button moves by the same amounts.
        const CSize grow(cx - m_client0.cx, cy - m_client0.cy);
        HDWP moves = BeginDeferWindowPos(2);
        // The returned handle has to replace the old one, since a failed call gives null in its
        // place. Nothing moves until EndDeferWindowPos.
        moves = DeferWindowPos(moves, GetDlgItem(IDC_LIST)->GetSafeHwnd(), nullptr, m_list0.left, m_list0.top,
                               m_list0.Width() + grow.cx, m_list0.Height() + grow.cy, SWP_NOZORDER);
        // SWP_NOSIZE makes the two zeros for width and height count for nothing.
        moves = DeferWindowPos(moves, GetDlgItem(IDOK)->GetSafeHwnd(), nullptr, m_ok0.left + grow.cx,
                               m_ok0.top + grow.cy, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        EndDeferWindowPos(moves);
        // The grip's square must follow the new corner before the repaint, which then clears the
        // old grip and draws the new one.
        updateGrip();
        Invalidate();
    }
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect g = m_grip;
        dc.DrawFrameControl(&g, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind)
    {
        // Asked first, so there is a brush to return for whatever is not coloured here.
        HBRUSH standard = CDialog::OnCtlColor(dc, control, kind);
        m_colourKinds.push_back(kind);
        // For this kind the control passed in is the dialog itself, so it is settled before the
        // check of the control's id.
        if (kind == CTLCOLOR_DLG) {
            EXPECT_EQ(control, this);
            return m_background ? m_background : standard;
        }
        if (control->GetDlgCtrlID() == IDC_MESSAGE) {
            dc->SetTextColor(RGB(255, 0, 0));
            // Keeps the text from filling the cells behind it with the background colour over the
            // yellow brush.
            dc->SetBkMode(TRANSPARENT);
            return m_yellow;
        }
        return standard;
    }
};

BEGIN_MESSAGE_MAP(CGripDlg, CDialog)
ON_WM_NCHITTEST()
ON_WM_GETMINMAXINFO()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(ResizableDialog, GripDragsSizeFromTheCornerAndStopAtTheOpeningSize)
{
    CGripDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SIZING));
    KVPumpMessages();
    const CSize open = clientSize(&dlg);
    // The opening client size is the base from which OnSize measures growth; the sums below hold
    // only if the two agree.
    ASSERT_EQ(open, dlg.m_client0);
    const CPoint grip = dlg.m_grip.CenterPoint();

    // Outwards: the dialog grows by the drag, the list with it, the button keeps its corner distance.
    drag(&dlg, grip, CSize(40, 30));
    EXPECT_EQ(clientSize(&dlg), CSize(open.cx + 40, open.cy + 30));
    EXPECT_EQ(kvtest::Geometry(dlg.GetDlgItem(IDC_LIST)).Size(),
              CSize(dlg.m_list0.Width() + 40, dlg.m_list0.Height() + 30));
    EXPECT_EQ(kvtest::Geometry(dlg.GetDlgItem(IDOK)).TopLeft(), CPoint(dlg.m_ok0.left + 40, dlg.m_ok0.top + 30));

    // Inwards past the opening size: the drag stops there.
    drag(&dlg, dlg.m_grip.CenterPoint(), CSize(-120, -90));
    EXPECT_EQ(clientSize(&dlg), open);
    EXPECT_EQ(kvtest::Geometry(dlg.GetDlgItem(IDOK)).TopLeft(), dlg.m_ok0.TopLeft());

    // A press just outside the grip square is an ordinary click: nothing is sized.
    drag(&dlg, CPoint(dlg.m_grip.left - 2, dlg.m_grip.top - 2), CSize(50, 50));
    EXPECT_EQ(clientSize(&dlg), open);
}

TEST(ResizableDialog, TheGripIsDrawnAsTheStandardSizeGrip)
{
    CGripDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SIZING));
    const QImage img = render(&dlg, "sizing-dialog-grip.png");
    const QRect grip(dlg.m_grip.left, dlg.m_grip.top, dlg.m_grip.Width(), dlg.m_grip.Height());
    const QRgb face = img.pixel(grip.left() - 20, grip.top() - 20);
    // The ridges differ from the face colour inside the square, along its diagonal.
    EXPECT_GT(grip.width() * grip.height() - countColour(img, grip, face), grip.width());
}

TEST(ControlColours, AStaticPaintsInTheTextColourAndBrushItsParentGives)
{
    CGripDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SIZING));
    const QImage img = render(&dlg, "control-colours-red-on-yellow.png");
    const CRect m = kvtest::Geometry(dlg.GetDlgItem(IDC_MESSAGE));
    const QRect message(m.left, m.top, m.Width(), m.Height());
    const int area = message.width() * message.height();
    const int yellow = countColour(img, message, qRgb(255, 255, 0));
    // More than half and not all of the area, since the text covers some of the brush.
    EXPECT_GT(yellow, area / 2) << "the static's background is the brush";
    int red = 0;
    for (int y = message.top(); y <= message.bottom(); ++y)
        for (int x = message.left(); x <= message.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Limits instead of an exact match, because smoothed letters blend red into yellow.
            // Low green keeps out the yellow ground, whose red is just as strong.
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++red;
        }
    EXPECT_GT(red, 20) << "its text is red";
    // The other static keeps the standard colours.
    const CRect o = kvtest::Geometry(dlg.GetDlgItem(IDC_PLAIN));
    EXPECT_EQ(countColour(img, QRect(o.left, o.top, o.Width(), o.Height()), qRgb(255, 255, 0)), 0);
    EXPECT_NE(std::find(dlg.m_colourKinds.begin(), dlg.m_colourKinds.end(), CTLCOLOR_STATIC), dlg.m_colourKinds.end());
}

TEST(ControlColours, ADialogsOwnBrushPaintsItsBackground)
{
    CGripDlg dlg;
    CBrush cyan(RGB(0, 255, 255));
    // Set before Create, so that the first request for the dialog's brush already finds it.
    dlg.m_background = &cyan;
    ASSERT_TRUE(dlg.Create(IDD_SIZING));
    const QImage img = render(&dlg, "control-colours-dialog-background.png");
    // A spot of the background between the controls, and the plain static's text keeps its colour.
    const CRect plain = kvtest::Geometry(dlg.GetDlgItem(IDC_PLAIN));
    // Four pixels right of the plain static, clear of its own rectangle; the mask drops the alpha
    // byte.
    EXPECT_EQ(img.pixel(plain.right + 4, plain.top + 2) & 0xFFFFFF, qRgb(0, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(countColour(img, QRect(plain.left, plain.top, plain.Width(), plain.Height()), qRgb(255, 0, 0)), 0);
    EXPECT_NE(std::find(dlg.m_colourKinds.begin(), dlg.m_colourKinds.end(), CTLCOLOR_DLG), dlg.m_colourKinds.end());
}

// ------------------------------------------------------------------------------------ system metrics

TEST(SystemMetrics, StandardPartsHaveTheirDesktopSizes)
{
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 5);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    // An unknown index gives 0 and not an error.
    EXPECT_EQ(GetSystemMetrics(9999), 0);

    NONCLIENTMETRICS ncm;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    // In a LOGFONT a negative height is the height of the characters, a positive one that of the
    // whole cell.
    EXPECT_LT(ncm.lfMessageFont.lfHeight, 0);
    EXPECT_NE(ncm.lfMessageFont.lfFaceName[0], 0);
    RECT work;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GT(work.right - work.left, 0);
    // A missing buffer and, below, an unknown action both fail by returning FALSE.
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfo(0x7777, 0, &work, 0));
}

TEST(WindowClasses, ControlsAndDialogsAnswerTheirClassNames)
{
    CGripDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SIZING));
    // The buffer starts zeroed, so a call that writes nothing reads as an empty name; that is how
    // the null window gives "".
    auto name = [](CWnd* w) {
        char buf[260] = {};
        GetClassName(w ? w->GetSafeHwnd() : nullptr, buf, sizeof buf);
        return std::string(buf);
    };
    EXPECT_EQ(name(&dlg), "#32770");
    EXPECT_EQ(name(dlg.GetDlgItem(IDOK)), "Button");
    EXPECT_EQ(name(dlg.GetDlgItem(IDC_MESSAGE)), "Static");
    EXPECT_EQ(name(dlg.GetDlgItem(IDC_LIST)), "SysListView32");
    EXPECT_EQ(name(nullptr), "");
    // Room for three characters and the terminator: "Button" is cut to "But", and the return value
    // counts the 3 without the terminator.
    char small[4];
    EXPECT_EQ(GetClassName(dlg.GetDlgItem(IDOK)->GetSafeHwnd(), small, sizeof small), 3);
    EXPECT_STREQ(small, "But");
}

TEST(DeferredMoves, AWindowThatDoesNotExistDropsTheBatch)
{
    CGripDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SIZING));
    // Never created, so it has no window for the batch to move.
    CWnd gone;
    const CRect ok0 = kvtest::Geometry(dlg.GetDlgItem(IDOK));
    HDWP moves = BeginDeferWindowPos(2);
    moves = DeferWindowPos(moves, dlg.GetDlgItem(IDOK)->GetSafeHwnd(), nullptr, 1, 1, 0, 0, SWP_NOSIZE);
    // This failure drops the whole batch, including the button's move queued before it, which is
    // why the button is still at ok0 at the end.
    moves = DeferWindowPos(moves, gone.GetSafeHwnd(), nullptr, 1, 1, 10, 10, 0);
    EXPECT_EQ(moves, nullptr);
    EXPECT_FALSE(EndDeferWindowPos(moves));
    EXPECT_EQ(kvtest::Geometry(dlg.GetDlgItem(IDOK)), ok0);
    EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
}

// ----------------------------------------------------------------------------------- drawing of parts

TEST(StandardParts, EdgesFocusFramesFrameControlsAndStates)
{
    CBitmap bmp;
    bmp.CreateBitmap(60, 60, 1, 32, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bmp);
    // A white ground, so any pixel that is still white was not drawn on.
    dc.FillSolidRect(0, 0, 60, 60, RGB(255, 255, 255));

    // A sunken edge: shadow on top and left, highlight at the bottom and right; BF_ADJUST gives the inside.
    CRect edge(2, 2, 22, 22);
    // The sunken edge is two pixels thick on each side, so 2 to 22 shrinks to 4 to 20.
    EXPECT_TRUE(dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(edge, CRect(4, 4, 20, 20));
    EXPECT_EQ(bmp.GetPixel(10, 2), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(bmp.GetPixel(2, 10), GetSysColor(COLOR_3DSHADOW));
    // Right and bottom lie outside a rectangle, so the last row of one that ends at 22 is 21.
    EXPECT_EQ(bmp.GetPixel(10, 21), GetSysColor(COLOR_3DHIGHLIGHT));
    // Row 2 is the outer line of the edge and row 3 the inner, darker one.
    EXPECT_EQ(bmp.GetPixel(10, 3), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(bmp.GetPixel(10, 10), RGB(255, 255, 255));
    CRect top(30, 2, 50, 22);
    dc.DrawEdge(&top, EDGE_RAISED, BF_TOP);
    EXPECT_EQ(bmp.GetPixel(40, 21), RGB(255, 255, 255)) << "only the side asked for";

    // The focus frame comes and goes by XOR.
    CRect focus(2, 30, 22, 50);
    dc.DrawFocusRect(&focus);
    const COLORREF drawn = bmp.GetPixel(2, 30);
    EXPECT_NE(drawn, RGB(255, 255, 255));
    // Drawing the same frame a second time undoes the first, so the rectangle must be exactly the
    // same both times.
    dc.DrawFocusRect(&focus);
    EXPECT_EQ(bmp.GetPixel(2, 30), RGB(255, 255, 255));

    // A checked box differs from an unchecked one; unknown parts are refused.
    auto drawBox = [&](UINT state) {
        // Clears the square first, so that two calls differ only by the state asked for and not by
        // what the last one left.
        dc.FillSolidRect(30, 30, 16, 16, RGB(255, 255, 255));
        CRect box(30, 30, 46, 46);
        EXPECT_TRUE(dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | state));
        std::vector<COLORREF> px;
        for (int y = 30; y < 46; ++y)
            for (int x = 30; x < 46; ++x) px.push_back(bmp.GetPixel(x, y));
        return px;
    };
    EXPECT_NE(drawBox(0), drawBox(DFCS_CHECKED));
    CRect any(0, 0, 10, 10);
    EXPECT_FALSE(dc.DrawFrameControl(&any, 77, 0));
    EXPECT_FALSE(dc.DrawFrameControl(&any, DFC_SCROLL, 0x77));
    EXPECT_FALSE(dc.DrawFrameControl(nullptr, DFC_BUTTON, DFCS_BUTTONPUSH));

    // DrawState: normal keeps the colours, mono takes the brush's, disabled is embossed; no image, no draw.
    HICON blue = solidIcon(RGB(0, 0, 200));
    dc.FillSolidRect(0, 0, 60, 60, RGB(255, 255, 255));
    // The 16-pixel icon at (2, 2) covers 2 to 17, so (8, 8) is inside it. The next two are drawn
    // 20 further right each time and checked at 28 and 48.
    EXPECT_TRUE(dc.DrawState(CPoint(2, 2), CSize(), blue, DST_ICON | DSS_NORMAL));
    EXPECT_EQ(bmp.GetPixel(8, 8), RGB(0, 0, 200));
    CBrush green(RGB(0, 160, 0));
    EXPECT_TRUE(dc.DrawState(CPoint(22, 2), CSize(), blue, DST_ICON | DSS_MONO, &green));
    EXPECT_EQ(bmp.GetPixel(28, 8), RGB(0, 160, 0));
    EXPECT_TRUE(dc.DrawState(CPoint(42, 2), CSize(), blue, DST_ICON | DSS_DISABLED));
    // Checked only for being neither the icon's blue nor the white ground, which leaves the exact
    // embossed colours open.
    EXPECT_NE(bmp.GetPixel(48, 8), RGB(0, 0, 200));
    EXPECT_NE(bmp.GetPixel(48, 8), RGB(255, 255, 255));
    EXPECT_FALSE(dc.DrawState(CPoint(0, 0), CSize(), HICON(nullptr), DST_ICON));
    EXPECT_FALSE(dc.DrawState(CPoint(0, 0), CSize(), std::string(), DST_TEXT));
    // Clears the lower half, so the green counted below can come only from the text.
    dc.FillSolidRect(0, 30, 60, 30, RGB(255, 255, 255));
    EXPECT_TRUE(dc.DrawState(CPoint(2, 32), CSize(), std::string("Ab"), DST_TEXT | DSS_MONO, TRUE, 0, &green));
    // Adds 1 for each pixel of exactly the brush's green; smoothed edges do not match, so a small
    // minimum is enough.
    int greenInk = 0;
    for (int y = 30; y < 60; ++y)
        for (int x = 0; x < 40; ++x) greenInk += bmp.GetPixel(x, y) == RGB(0, 160, 0);
    EXPECT_GT(greenInk, 5);
    DestroyIcon(blue);
}

// ----------------------------------------------------------------------------- pin and system menu

constexpr int IDD_TOOL = 5142, IDM_ABOUT = 16;
// Also found by its id. The static has the id -1, as nothing looks it up.
const KVDialogResource toolDialog({IDD_TOOL,
                                   "Statistics",
                                   150,
                                   80,
                                   "MS Sans Serif",
                                   8,
                                   WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                   {
                                       {IDOK, KVCtl::PushButton, "OK", 90, 60, 50, 14, BS_DEFPUSHBUTTON},
                                       {-1, KVCtl::Static, "Num of points:", 7, 7, 60, 8},
                                   }});

// A tool dialog: a click on its caption icon pins or unpins it and swaps the icon.
class CPinDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CPinDlg() : CDialog(IDD_TOOL) { }
    // Not owned: a test makes them before Create, since OnInitDialog sets the icon, and destroys
    // them after the window has gone. Left null, the dialog has no icon to show on a caption
    // button.
    HICON m_pinned = nullptr, m_unpinned = nullptr;
    bool m_pinnedState = false;
    // When false, the icon's command goes on to the base class, which opens the system menu.
    bool m_pinHandler = true;
    std::vector<UINT> m_commands;
    // The WM_ACTIVATE states in order of arrival; the last one tells whether the dialog is active.
    std::vector<UINT> m_activations;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // TRUE sets the large icon and FALSE the small one; the caption button shows the small
        // one.
        SetIcon(m_unpinned, TRUE);
        SetIcon(m_unpinned, FALSE);
        return TRUE;
    }
    void OnSysCommand(UINT id, LPARAM l)
    {
        m_commands.push_back(id);
        // Windows uses the low four bits of a system command itself, so they are masked off before
        // comparing. IDM_ABOUT is 16, which survives the mask and matches neither command.
        if (m_pinHandler && ((id & 0xFFF0) == SC_MOUSEMENU || (id & 0xFFF0) == SC_DEFAULT)) {
            m_pinnedState = !m_pinnedState;
            SetIcon(m_pinnedState ? m_pinned : m_unpinned, TRUE);
            SetIcon(m_pinnedState ? m_pinned : m_unpinned, FALSE);
            // Returns without the base class, which would otherwise open the menu as well.
            return;
        }
        CDialog::OnSysCommand(id, l);
    }
    void OnActivate(UINT state, CWnd*, BOOL) { m_activations.push_back(state); }
};

BEGIN_MESSAGE_MAP(CPinDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

QToolButton* captionIcon(CWnd* dlg)
{
    // Gives null when the dialog has no such button, so callers must be ready for that.
    return dlg->Widget()->findChild<QToolButton*>("kvcaptionicon");
}

TEST(CaptionIconPin, TheButtonShowsTheSmallIconAndAClickTogglesThePin)
{
    CPinDlg dlg;
    dlg.m_pinned = solidIcon(RGB(200, 0, 0));
    dlg.m_unpinned = solidIcon(RGB(0, 0, 200));
    ASSERT_TRUE(dlg.Create(IDD_TOOL));
    QToolButton* pin = captionIcon(&dlg);
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->isCheckable());
    // In the top-right corner of the client area.
    const CSize client = clientSize(&dlg);
    // right() is the last column inside the button, so 1 is added to get the gap to the edge.
    EXPECT_LE(client.cx - (pin->geometry().right() + 1), 4);
    EXPECT_LE(pin->geometry().top(), 4);
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.m_unpinned);

    auto iconColour = [&](const char* name) {
        // Renders afresh on each call, so the colour is that of the icon shown now, taken at the
        // middle of the button.
        const QImage img = render(&dlg, name);
        const QRect r = pin->geometry();
        return QColor(img.pixel(r.center())).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(iconColour("pin-unpinned.png"), qRgb(0, 0, 200) & 0xFFFFFF);

    pin->click();
    EXPECT_TRUE(dlg.m_pinnedState);
    ASSERT_EQ(dlg.m_commands.size(), 1u);
    EXPECT_EQ(dlg.m_commands[0] & 0xFFF0, SC_MOUSEMENU);
    EXPECT_TRUE(pin->isChecked());
    EXPECT_EQ(iconColour("pin-pinned.png"), qRgb(200, 0, 0) & 0xFFFFFF);

    pin->click();
    EXPECT_FALSE(dlg.m_pinnedState);
    EXPECT_FALSE(pin->isChecked());

    // Pinned from code (as a tool dialog opened pinned is): the button is down with the pinned icon,
    // and the next click unpins.
    dlg.m_pinnedState = true;
    // Setting the small icon is enough to put the button down; no click and no command is
    // involved.
    dlg.SetIcon(dlg.m_pinned, FALSE);
    EXPECT_TRUE(pin->isChecked());
    pin->click();
    EXPECT_FALSE(dlg.m_pinnedState);
    EXPECT_FALSE(pin->isChecked());
    dlg.DestroyWindow();
    // The window goes first, so that no icon is destroyed while the dialog still shows it.
    DestroyIcon(dlg.m_pinned);
    DestroyIcon(dlg.m_unpinned);
}

TEST(CaptionIconPin, WithoutAHandlerTheIconOpensTheSystemMenu)
{
    kvtest::Responder responder;
    CPinDlg dlg;
    dlg.m_pinHandler = false;
    dlg.m_unpinned = solidIcon(RGB(0, 0, 200));
    ASSERT_TRUE(dlg.Create(IDD_TOOL));
    std::vector<std::string> shown;
    // Set up before the click, because the menu is modal and the click returns only once it has
    // been answered. The 0 returned means that nothing was chosen.
    responder.ExpectModal("menu", 0, [&](void* m) -> std::intptr_t {
        for (const auto& item : static_cast<CMenu*>(m)->Items()) shown.push_back(item.separator ? "-" : item.text);
        return 0;
    });
    captionIcon(&dlg)->click();
    EXPECT_EQ(shown, std::vector<std::string>{"&Close"});
    // The click must not leave the button down, since no pin was set.
    EXPECT_FALSE(captionIcon(&dlg)->isChecked());
    EXPECT_TRUE(responder.Done());
    dlg.DestroyWindow();
    DestroyIcon(dlg.m_unpinned);
}

TEST(CaptionIconPin, AModalDialogWithAnIconHasNoPin)
{
    kvtest::Responder responder;
    CPinDlg dlg;
    dlg.m_unpinned = solidIcon(RGB(0, 0, 200));
    // Runs while DoModal is waiting; the value it returns becomes the result of DoModal.
    responder.ExpectDialog<CPinDlg>(IDD_TOOL, [](CPinDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetIcon(FALSE), d.m_unpinned);
        EXPECT_EQ(captionIcon(&d), nullptr);
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    DestroyIcon(dlg.m_unpinned);
}

TEST(SystemMenu, AddedItemsHeadTheBackgroundMenuAndSendTheirIds)
{
    kvtest::Responder responder;
    CPinDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_TOOL));
    // Either no button or a hidden one will do.
    EXPECT_TRUE(!captionIcon(&dlg) || !captionIcon(&dlg)->isVisibleTo(dlg.Widget()))
        << "no icon, no caption-icon button";
    CMenu* sys = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(sys, nullptr);
    // Appended first, yet it ends up under the added item: the menu is shown as About, separator,
    // Close.
    sys->AppendMenu(MF_SEPARATOR);
    sys->AppendMenu(MF_STRING, IDM_ABOUT, "&About XyzConvert...");
    // The same menu comes back on each call, so what was added stays in it.
    EXPECT_EQ(dlg.GetSystemMenu(FALSE), sys);

    auto rightClick = [&] {
        QWidget* w = dlg.Widget();
        // Near the bottom-left corner, to the left of both controls, so the click lands on the
        // dialog's background.
        const QPoint at(5, w->height() - 5);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &e);
        KVPumpMessages();
    };
    std::vector<std::string> shown;
    std::vector<UINT> ids;
    responder.ExpectModal("menu", 0, [&](void* m) -> std::intptr_t {
        for (const auto& item : static_cast<CMenu*>(m)->Items()) {
            shown.push_back(item.separator ? "-" : item.text);
            ids.push_back(item.id);
        }
        return IDM_ABOUT;
    });
    rightClick();
    EXPECT_EQ(shown, (std::vector<std::string>{"&About XyzConvert...", "-", "&Close"}));
    EXPECT_EQ(ids.front(), UINT(IDM_ABOUT));
    // The id chosen in the menu comes back to the dialog as a single system command.
    ASSERT_EQ(dlg.m_commands.size(), 1u);
    EXPECT_EQ(dlg.m_commands[0], UINT(IDM_ABOUT));

    // Close from the same menu ends the dialog as its close box does.
    responder.ExpectModal("menu", 0, [](void*) -> std::intptr_t { return SC_CLOSE; });
    rightClick();
    EXPECT_TRUE(dlg.KVEnded());
    EXPECT_EQ(dlg.KVResult(), IDCANCEL);

    // Reverting drops the added items: the menu has nothing of its own to show.
    EXPECT_EQ(dlg.GetSystemMenu(TRUE), nullptr);
    // The call above gave up the changed menu, so this one starts empty and the old pointer must
    // not be used again.
    EXPECT_EQ(dlg.GetSystemMenu(FALSE)->GetMenuItemCount(), 0);
    EXPECT_TRUE(responder.Done());
}

TEST(Activation, TheActiveWindowAndWmActivateFollowSetForegroundWindow)
{
    CPinDlg a, b;
    ASSERT_TRUE(a.Create(IDD_TOOL));
    ASSERT_TRUE(b.Create(IDD_TOOL));
    ASSERT_TRUE(a.SetForegroundWindow());
    KVPumpMessages();
    EXPECT_EQ(CWnd::GetActiveWindow(), &a);
    EXPECT_EQ(GetActiveWindow(), a.GetSafeHwnd());
    // Guards back() below, which needs at least one entry.
    ASSERT_FALSE(a.m_activations.empty());
    // Compared with WA_INACTIVE only, because a window can become active by a click or in another
    // way, each with its own state.
    EXPECT_NE(a.m_activations.back(), WA_INACTIVE);

    ASSERT_TRUE(SetForegroundWindow(b.GetSafeHwnd()));
    KVPumpMessages();
    EXPECT_EQ(CWnd::GetActiveWindow(), &b);
    // Activating b must also tell a that it is no longer the active window.
    EXPECT_EQ(a.m_activations.back(), WA_INACTIVE);
    EXPECT_NE(b.m_activations.back(), WA_INACTIVE);
    EXPECT_FALSE(SetForegroundWindow(nullptr));
}

}  // namespace
