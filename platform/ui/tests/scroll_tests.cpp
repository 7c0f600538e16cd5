// Scroll bars and sliders driven with the mouse and keys: the exact scroll messages their parent gets, and
// positions that move only where the handler moves them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>

#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "kv/ui/scrollbar.h"

namespace {
// The ids tell the two controls apart: scrolled() picks its log prefix by ID_BAR, and the release
// notification is mapped for ID_SLIDER alone.
constexpr UINT ID_BAR = 801, ID_SLIDER = 802;

// A parent window that writes each scroll message down as text and, for scroll bars, answers by
// setting the position itself. The tests compare the order of the log, so they clear it before
// each new step.
class Pane : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> log;
    // When false, the handler still logs and reads the scroll state but returns before
    // SetScrollPos, so nothing moves the bar.
    bool follow = true;
    // The nTrackPos read at the latest SB_THUMBTRACK; -1 means no drag has been seen yet.
    int trackSeen = -1;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) { scrolled("v", SB_VERT, code, pos, bar); }
    void OnHScroll(UINT code, UINT pos, CWnd* bar) { scrolled("h", SB_HORZ, code, pos, bar); }
    void OnReleased(NMHDR*, LRESULT*) { log.push_back("released"); }
    // A null bar means the window's own scroll bar: which then names the side and the position
    // belongs to the pane. Otherwise the control owns its position and is addressed with SB_CTL.
    void scrolled(const std::string& side, int which, UINT code, UINT pos, CWnd* bar)
    {
        // Indexed directly by the scroll code, from SB_LINEUP = 0 to SB_ENDSCROLL = 8, so the
        // order must match the codes and a code must lie in that range. The horizontal codes share
        // these values, so a step to the right also reads LINEDOWN.
        static const char* names[] = {"LINEUP",     "LINEDOWN", "PAGEUP", "PAGEDOWN", "THUMBPOSITION",
                                      "THUMBTRACK", "TOP",      "BOTTOM", "END"};
        std::string from = bar ? (bar->GetDlgCtrlID() == int(ID_BAR) ? "bar " : "slider ") : "";
        // Only the two thumb codes carry a position, so the other entries stay free of a number
        // and can be compared as fixed text.
        const bool withPos = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
        log.push_back(from + side + " " + names[code] + (withPos ? " " + std::to_string(pos) : ""));
        if (bar && bar->GetDlgCtrlID() == int(ID_SLIDER)) return;  // a slider moves by itself
        CWnd* owner = bar ? bar : this;
        const int target = bar ? SB_CTL : which;
        SCROLLINFO si;
        owner->GetScrollInfo(target, &si);
        if (code == SB_THUMBTRACK) trackSeen = si.nTrackPos;
        if (!follow) return;
        // SB_ENDSCROLL matches none of the cases below, so it sets the current position again and
        // changes nothing.
        int next = si.nPos;
        if (code == SB_LINEDOWN) next += 1;
        if (code == SB_LINEUP) next -= 1;
        if (code == SB_PAGEDOWN) next += int(si.nPage);
        // nPage is unsigned; the cast keeps the sum signed, so a page up from 5 with a page of 10
        // gives -5 rather than a huge number.
        if (code == SB_PAGEUP) next -= int(si.nPage);
        // The new position comes from nTrackPos while the log shows pos, so the drag test checks
        // that the two agree.
        if (code == SB_THUMBPOSITION) next = si.nTrackPos;
        // next may lie outside the range here, such as -1 after a line up at 0; limiting it is
        // left to SetScrollPos.
        owner->SetScrollPos(target, next);
    }
};
BEGIN_MESSAGE_MAP(Pane, CWnd)
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_NOTIFY(NM_RELEASEDCAPTURE, ID_SLIDER, &Pane::OnReleased)
END_MESSAGE_MAP()

// Where a part of a Qt scroll bar or slider lies, as its style draws it.
QRect partOf(QAbstractSlider* s, QStyle::ComplexControl cc, QStyle::SubControl part)
{
    // Qt keeps initStyleOption protected, so the option is filled by hand from the public getters.
    // A field left out would make the computed part differ from the one on screen.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_All;
    opt.orientation = s->orientation();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    // During a drag sliderPosition can run ahead of value, and the handle is drawn at
    // sliderPosition.
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    // The cast gives null for a scroll bar, which has no ticks; on a slider the ticks can shift
    // the groove and the handle.
    if (auto* slider = qobject_cast<QSlider*>(s)) {
        opt.tickPosition = slider->tickPosition();
        opt.tickInterval = slider->tickInterval();
    }
    // The rectangle is in the widget's own coordinates, ready for press(), but holds only for the
    // current position: ask again after each move.
    return s->style()->subControlRect(cc, &opt, part, s);
}

// Pumps after the event, so that messages still waiting are handled before the caller reads the
// log.
void press(QWidget* w, QPoint p)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
    KVPumpMessages();
}
void release(QWidget* w, QPoint p)
{
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
    KVPumpMessages();
}
// Needs an earlier press(). The event names no changed button but the left one as held, which is
// what makes the move a drag.
void dragTo(QWidget* w, QPoint p)
{
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    KVPumpMessages();
}
void click(QWidget* w, QPoint p)
{
    press(w, p);
    release(w, p);
}

// The window and controls shared by the scroll tests. The pane is declared first and so destroyed
// last, after the two controls that are its children.
struct Panes {
    Pane pane;
    CScrollBar bar;
    CSliderCtrl slider;
    // The pane's own vertical bar, found in the constructor; null if there is none, so a test must
    // check it before use.
    QScrollBar* vertical = nullptr;
    Panes()
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(pane.Create(nullptr, "Scrolling", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                                CRect(0, 0, 400, 300), nullptr, 0));
        EXPECT_TRUE(bar.Create(SBS_HORZ | WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 27), &pane, ID_BAR));
        EXPECT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(10, 40, 210, 70), &pane, ID_SLIDER));
        pane.ShowWindow(SW_SHOW);
        SCROLLINFO si;
        // With the range 0 to 99 and a page of 10, the highest position is 99 - 10 + 1 = 90, where
        // the last page is in view.
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = 99;
        si.nPage = 10;
        si.nPos = 0;
        pane.SetScrollInfo(SB_VERT, &si);
        bar.SetScrollInfo(&si);
        slider.SetRange(0, 100);
        // The bar control may turn up here too, but it is horizontal, so the orientation picks out
        // the pane's own vertical bar.
        for (auto* b : pane.Widget()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if (b->orientation() == Qt::Vertical) vertical = b;
        KVPumpMessages();
    }
};
}  // namespace

TEST(ScrollBars, ArrowPageAndThumbSendTheirCodesAndOnlyTheHandlerMovesTheBar)
{
    Panes p;
    ASSERT_NE(p.vertical, nullptr);
    QScrollBar* v = p.vertical;
    // The client area is what the bars leave.
    RECT client;
    p.pane.GetClientRect(&client);
    EXPECT_EQ(client.right, p.pane.Widget()->width() - v->width());
    EXPECT_EQ(p.pane.GetScrollLimit(SB_VERT), 90);

    click(v, partOf(v, QStyle::CC_ScrollBar, QStyle::SC_ScrollBarAddLine).center());
    click(v, partOf(v, QStyle::CC_ScrollBar, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(p.pane.log, (std::vector<std::string>{"v LINEDOWN", "v END", "v PAGEDOWN", "v END"}));
    // From 0 the line adds 1 and the page adds 10.
    EXPECT_EQ(p.pane.GetScrollPos(SB_VERT), 11);
    EXPECT_EQ(v->value(), 11);

    // A thumb drag: where the thumb is, as it goes; where it was let go; the end.
    p.pane.log.clear();
    // Measured once at position 11; both moves below count from this point, so the drag covers 60
    // pixels in all, not 90.
    const QRect thumb = partOf(v, QStyle::CC_ScrollBar, QStyle::SC_ScrollBarSlider);
    press(v, thumb.center());
    dragTo(v, thumb.center() + QPoint(0, 30));
    dragTo(v, thumb.center() + QPoint(0, 60));
    // Read before the release, while the thumb is still held.
    const int track = v->sliderPosition();
    release(v, thumb.center() + QPoint(0, 60));
    ASSERT_GE(p.pane.log.size(), 3u);
    EXPECT_EQ(p.pane.log[p.pane.log.size() - 2], "v THUMBPOSITION " + std::to_string(track));
    EXPECT_EQ(p.pane.log.back(), "v END");
    // The last two entries were checked above. Adding 2 to i, rather than taking 2 from the
    // unsigned size, avoids a wrap-around on a short log.
    for (std::size_t i = 0; i + 2 < p.pane.log.size(); ++i)
        EXPECT_EQ(p.pane.log[i].rfind("v THUMBTRACK ", 0), 0u) << p.pane.log[i];
    EXPECT_EQ(p.pane.trackSeen, track);  // GetScrollInfo's track position during the drag
    // Shows that the drag really moved the thumb on from 11; without this the equalities could
    // hold for a drag that did nothing.
    EXPECT_GT(track, 11);
    EXPECT_EQ(p.pane.GetScrollPos(SB_VERT), track);

    // A handler that moves nothing leaves the bar where it was, thumb included.
    p.pane.follow = false;
    click(v, partOf(v, QStyle::CC_ScrollBar, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(p.pane.GetScrollPos(SB_VERT), track);
    EXPECT_EQ(v->value(), track);

    // Positions stay within the range less the page.
    p.pane.SetScrollPos(SB_VERT, 500);
    EXPECT_EQ(p.pane.GetScrollPos(SB_VERT), 90);
    EXPECT_EQ(v->value(), 90);
}

TEST(ScrollBars, TheControlTellsItsParentWithItselfAsTheBar)
{
    Panes p;
    auto* q = qobject_cast<QScrollBar*>(p.bar.Widget());
    ASSERT_NE(q, nullptr);
    click(q, partOf(q, QStyle::CC_ScrollBar, QStyle::SC_ScrollBarAddLine).center());
    click(q, partOf(q, QStyle::CC_ScrollBar, QStyle::SC_ScrollBarSubLine).center());
    click(q, partOf(q, QStyle::CC_ScrollBar, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(p.pane.log, (std::vector<std::string>{"bar h LINEDOWN", "bar h END", "bar h LINEUP", "bar h END",
                                                    "bar h PAGEDOWN", "bar h END"}));
    // One line down to 1, one line up to 0, then a page to 10.
    EXPECT_EQ(p.bar.GetScrollPos(), 10);
    int lo = -1, hi = -1;
    p.bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 99);
    EXPECT_EQ(p.bar.GetScrollLimit(), 90);
    // SetScrollPos returns the position before the call, here 10, and -5 is brought up to the
    // minimum of 0.
    EXPECT_EQ(p.bar.SetScrollPos(-5), 10);
    EXPECT_EQ(p.bar.GetScrollPos(), 0);
}

TEST(Sliders, StepsPagesAndDragsEndWithTheReleaseOfTheMouse)
{
    Panes p;
    auto* s = qobject_cast<QSlider*>(p.slider.Widget());
    ASSERT_NE(s, nullptr);
    const QRect handle = partOf(s, QStyle::CC_Slider, QStyle::SC_SliderHandle);
    // A press on the groove right of the handle pages; the release of the mouse comes last.
    click(s, QPoint(s->width() - 10, handle.center().y()));
    EXPECT_EQ(p.pane.log, (std::vector<std::string>{"slider h PAGEDOWN", "slider h END", "released"}));
    // One page is a fifth of the range 0 to 100.
    EXPECT_EQ(p.slider.GetPos(), 20);

    p.pane.log.clear();
    // Measured again, since the page has moved the handle to 20.
    const QRect at = partOf(s, QStyle::CC_Slider, QStyle::SC_SliderHandle);
    press(s, at.center());
    dragTo(s, at.center() + QPoint(40, 0));
    const int pos = s->sliderPosition();
    release(s, at.center() + QPoint(40, 0));
    // At least one track entry and the three closing ones; this also guards front() and end() - 3
    // below.
    ASSERT_GE(p.pane.log.size(), 4u);
    // There was a single move, so the first track entry already has the final position.
    EXPECT_EQ(p.pane.log.front(), "slider h THUMBTRACK " + std::to_string(pos));
    EXPECT_EQ(std::vector<std::string>(p.pane.log.end() - 3, p.pane.log.end()),
              (std::vector<std::string>{"slider h THUMBPOSITION " + std::to_string(pos), "slider h END", "released"}));
    EXPECT_EQ(p.slider.GetPos(), pos);

    // A key steps by one and ends at once.
    p.pane.log.clear();
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Right);
    KVPumpMessages();
    // No "released" here, since that notification follows the mouse and a key has none.
    EXPECT_EQ(p.pane.log, (std::vector<std::string>{"slider h LINEDOWN", "slider h END"}));
    EXPECT_EQ(p.slider.GetPos(), pos + 1);
}

namespace {
// A window that notes when it is asked for its cursor and when it hears of the mouse.
class Pointed : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> log;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
    {
        // For example "cursor self 1 512": this window, HTCLIENT, and WM_MOUSEMOVE as the message
        // that led to the question.
        log.push_back(std::string("cursor ") + (wnd == this ? "self " : "other ") + std::to_string(hitTest) + " " +
                      std::to_string(message));
        // TRUE says that the cursor has been dealt with.
        return TRUE;
    }
    void OnMouseMove(UINT, CPoint p) { log.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    // There is no handler for the button going up, so a release shows only as a cursor entry with
    // 514, WM_LBUTTONUP.
    void OnLButtonDown(UINT, CPoint) { log.push_back("down"); }
};
BEGIN_MESSAGE_MAP(Pointed, CWnd)
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()
}  // namespace

TEST(Mouse, AWindowIsAskedForItsCursorBeforeItHearsOfTheMouseUnlessAnotherHasTheCapture)
{
    Pointed w, other;
    ASSERT_TRUE(w.Create(nullptr, "pointed", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 150), nullptr, 0));
    ASSERT_TRUE(other.Create(nullptr, "other", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 150), nullptr, 0));
    w.ShowWindow(SW_SHOW);
    const QPoint p(30, 40);
    QMouseEvent move(QEvent::MouseMove, p, w.Widget()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.Widget(), &move);
    QTest::mousePress(w.Widget(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w.Widget(), Qt::LeftButton, Qt::NoModifier, p);
    KVPumpMessages();
    const std::vector<std::string> expected = {"cursor self 1 512", "move 30,40", "cursor self 1 513", "down",
                                               "cursor self 1 514"};
    EXPECT_EQ(w.log, expected);
    // While another window has the mouse captured, this one is not asked.
    w.log.clear();
    // The move is still sent straight to the first window's widget, so it is heard there; only the
    // question about the cursor drops out.
    other.SetCapture();
    QApplication::sendEvent(w.Widget(), &move);
    ::ReleaseCapture();
    EXPECT_EQ(w.log, std::vector<std::string>{"move 30,40"});
    w.DestroyWindow();
    other.DestroyWindow();
}
