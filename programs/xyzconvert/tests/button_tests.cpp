// The owner-drawn tool button: its layout arithmetic, the mnemonic, the faces as drawn, and the tip drawn on
// the dialog with the dialog's pixels put back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

#include "IconTipButton.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/ui/app.h"
#include "kv/ui/messages.h"

TEST(IconTipButton, StripMnemonicTable)
{
    const struct {
        const char* in;
        const char* out;
        int at;
    } cases[] = {{"&Save", "Save", 0}, {"&&x", "&x", 0},
                 {"a&", "a", 1},       {"Coordinate &Accuracy", "Coordinate Accuracy", 11},
                 {"none", "none", -1}, {"", "", -1},
                 {"a&b&c", "ab&c", 1}};
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(CIconTipButton::StripMnemonic(text), c.at) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(IconTipButton, LayoutArithmetic)
{
    const struct {
        const char* what;
        int W, H, top, iw, ih, cx, cy;
        bool hasIcon, right, empty, pressed;
        POINT caption, icon;
    } cases[] = {
        {"no icon", 101, 31, 0, 23, 23, 40, 13, false, false, false, false, {50 - 20, 15 - 6}, {0, 0}},
        {"icon left", 100, 30, 0, 22, 22, 41, 13, true, false, false, false, {22 + 39 - 20, 15 - 6}, {6, 4}},
        {"icon right", 100, 30, 0, 22, 22, 41, 13, true, true, false, false, {39 - 20, 15 - 6}, {72, 4}},
        {"empty caption", 100, 31, 0, 22, 22, 0, 0, true, false, true, false, {0, 0}, {39, 4}},
        {"pressed", 100, 30, 0, 22, 22, 41, 13, true, false, false, true, {42, 10}, {7, 5}},
        {"odd heights", 100, 29, 0, 20, 20, 41, 13, true, false, false, false, {60 - 20, 14 - 6}, {6, 5}},
    };
    for (const auto& c : cases) {
        const IconTipLayout l = LayOutIconTipFace(c.W, c.H, c.top, c.iw, c.ih, c.cx, c.cy, c.hasIcon, c.right, c.empty,
                                                  c.pressed);
        EXPECT_EQ(l.caption.x, c.caption.x) << c.what;
        EXPECT_EQ(l.caption.y, c.caption.y) << c.what;
        if (c.hasIcon) {
            EXPECT_EQ(l.icon.x, c.icon.x) << c.what;
            EXPECT_EQ(l.icon.y, c.icon.y) << c.what;
        }
    }
    // The tip: at the pointer, or ending 5 pixels inside the parent's right edge.
    const RECT free = PlaceTip(POINT{100, 50}, 60, 14, 400);
    EXPECT_EQ(free.left, 100);
    EXPECT_EQ(free.right, 160);
    EXPECT_EQ(free.bottom, 64);
    const RECT clamped = PlaceTip(POINT{380, 50}, 60, 14, 400);
    EXPECT_EQ(clamped.right, 395);
    EXPECT_EQ(clamped.left, 335);
}

namespace {
std::vector<KVDrawOp> drawn(CIconTipButton& button, UINT state)
{
    CDC dc;
    EXPECT_TRUE(dc.CreateRecording(200, 60));
    std::vector<KVDrawOp> ops;
    dc.StartRecording(&ops);
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.itemState = state;
    item.pDC = &dc;
    item.rcItem = RECT{0, 0, 150, 30};
    button.DrawItem(&item);
    dc.StopRecording();
    return ops;
}

int count(const std::vector<KVDrawOp>& ops, const std::string& name, const std::string& text = {})
{
    int n = 0;
    for (const auto& op : ops) n += op.op == name && (text.empty() || op.text == text);
    return n;
}
}  // namespace

TEST(IconTipButton, Faces)
{
    auto dialog = std::make_unique<CXyzConvertDlg>();
    ASSERT_TRUE(dialog->Create(CXyzConvertDlg::IDD));
    CIconTipButton& button = dialog->m_accuracyButton;
    EXPECT_EQ(button.m_iconId, IDI_COORDINATE_ACCURACY);
    RECT client;
    button.GetClientRect(&client);
    EXPECT_EQ(button.m_iconWidth, client.bottom - 8);
    EXPECT_EQ(button.m_faceName, "MS Sans Serif");
    EXPECT_EQ(button.m_tipText, "Set Coordinate Accuracy");

    // Enabled: the caption without its "&", the mnemonic underlined by one line, the icon.
    const auto plain = drawn(button, 0);
    EXPECT_EQ(count(plain, "TextOut", "Coordinate Accuracy"), 1);
    EXPECT_EQ(count(plain, "DrawFocusRect"), 0);
    const int plainLines = count(plain, "LineTo");
    EXPECT_EQ(plainLines, 1);
    // Pressed: the sunken edge's four strokes more; focused: the focus frame.
    const auto pressed = drawn(button, ODS_SELECTED);
    EXPECT_EQ(count(pressed, "LineTo"), plainLines + 4);
    EXPECT_EQ(count(drawn(button, ODS_FOCUS), "DrawFocusRect"), 1);
    // Disabled: an embossed caption, no plain text and no underline.
    const auto disabled = drawn(button, ODS_DISABLED);
    EXPECT_EQ(count(disabled, "TextOut"), 0);
    EXPECT_EQ(count(disabled, "LineTo"), 0);
    EXPECT_GE(count(disabled, "DrawState"), 1);
    dialog->DestroyWindow();
}

namespace {
QImage grab(CWnd& wnd)
{
    KVPumpMessages();
    return wnd.Widget()->grab().toImage();
}

void moveTo(CWnd& button, QPoint local)
{
    QWidget* w = button.Widget();
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}
}  // namespace

TEST(IconTipButton, TipPutsTheDialogsPixelsBack)
{
    auto dialog = std::make_unique<CXyzConvertDlg>();
    ASSERT_TRUE(dialog->Create(CXyzConvertDlg::IDD));
    dialog->ShowWindow(SW_SHOW);
    CIconTipButton& button = dialog->m_transformButton;
    button.EnableWindow(TRUE);
    const QImage before = grab(*dialog);

    moveTo(button, QPoint(10, 10));
    ASSERT_TRUE(button.TipShown());
    EXPECT_EQ(CWnd::GetCapture(), &button);
    RECT window;
    dialog->GetWindowRect(&window);
    RECT tip = button.TipRect();
    dialog->ClientToScreen(&tip);
    const QPoint pointer = button.Widget()->mapToGlobal(QPoint(10, 10));
    // Away from the edge the tip stands at the pointer.
    EXPECT_EQ(tip.left, pointer.x());
    EXPECT_EQ(tip.top, pointer.y());
    EXPECT_EQ(tip.right - tip.left, button.m_tipWidth);
    EXPECT_EQ(tip.bottom - tip.top, button.m_tipHeight);
    EXPECT_NE(grab(*dialog), before);
    moveTo(button, QPoint(-20, -20));
    ASSERT_FALSE(button.TipShown());

    // Near the right edge it ends 5 pixels inside the dialog's right edge.
    button.m_tipText = "UTM coordinates calculation of the survey's positions, line by line";
    const int nearEdge = button.Widget()->width() - 2;
    moveTo(button, QPoint(nearEdge, 10));
    ASSERT_TRUE(button.TipShown());
    tip = button.TipRect();
    dialog->ClientToScreen(&tip);
    ASSERT_GT(button.Widget()->mapToGlobal(QPoint(nearEdge, 10)).x() + button.m_tipWidth, window.right);
    EXPECT_EQ(tip.right, window.right - 5);
    EXPECT_EQ(tip.right - tip.left, button.m_tipWidth);

    // Leaving the button puts the pixels back.
    moveTo(button, QPoint(-20, -20));
    EXPECT_FALSE(button.TipShown());
    EXPECT_NE(CWnd::GetCapture(), &button);
    EXPECT_EQ(grab(*dialog), before);

    // A press while it shows takes it away once the pushed face is painted (the tip is a widget beside the
    // button, which must not go in the middle of a paint); so does a greyed face, which would otherwise keep the
    // pointer captured for a button that hears no more moves.
    for (const UINT state : {UINT(ODS_SELECTED), UINT(ODS_DISABLED)}) {
        moveTo(button, QPoint(10, 10));
        ASSERT_TRUE(button.TipShown());
        CDC dc;
        dc.CreateRecording(200, 60);
        DRAWITEMSTRUCT item;
        item.itemState = state;
        item.pDC = &dc;
        item.rcItem = RECT{0, 0, 100, 30};
        button.DrawItem(&item);
        QCoreApplication::processEvents();
        EXPECT_FALSE(button.TipShown()) << state;
        EXPECT_NE(CWnd::GetCapture(), &button) << state;
        EXPECT_EQ(grab(*dialog), before) << state;
    }
    // A greyed button shows no tip.
    button.EnableWindow(FALSE);
    moveTo(button, QPoint(10, 10));
    EXPECT_FALSE(button.TipShown());
    dialog->DestroyWindow();
}
