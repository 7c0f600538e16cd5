/*
 * Drives the UI layer's windows, controls and bars as both user and program, and checks what their
 * parents are told and what the Qt widgets underneath show. Small parent classes record what
 * reaches them through their message maps in a log or a counter, and the tests compare that record
 * with the expected sequence. The control ids in those maps must match the ids given to Create, or
 * the handlers are not reached. Modal loops such as a tracker's drag are answered by callbacks,
 * which have to be queued on a responder before the call that starts the loop.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QKeySequence>
#include <QTabBar>
#include <QTest>

#include <memory>

#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "kv/ui/dc.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/tracker.h"
#include "kv/ui/view.h"

namespace {
// The log keeps messages in order of arrival, so one comparison checks both which came and in what
// sequence.
class Parent : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> log;
    // Becomes the answer to TCN_SELCHANGING: true is stored as 1, and a nonzero answer refuses the
    // change.
    bool vetoTab = false;
    int drawn = 0;
    // Logs before it answers, so a refused change still leaves "changing" in the log, with no
    // "changed" after it.
    void OnTabChanging(NMHDR*, LRESULT* r)
    {
        log.push_back("changing");
        *r = vetoTab;
    }
    void OnTabChange(NMHDR*, LRESULT*) { log.push_back("changed"); }
    // Paints the whole item rectangle one flat colour, so the test can check a single pixel. The
    // id 20 is the one the owner-drawn button is created with.
    void OnDrawItem(int id, DRAWITEMSTRUCT* dis)
    {
        ++drawn;
        EXPECT_EQ(id, 20);
        EXPECT_EQ(dis->CtlType, ODT_BUTTON);
        CBrush red(RGB(255, 0, 0));
        dis->pDC->FillRect(&dis->rcItem, &red);
    }
    void OnLButtonDown(UINT flags, CPoint p)
    {
        // A click at 350,250 with Shift held is logged as "down 350,250 shift".
        log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y) + (flags & MK_SHIFT ? " shift" : ""));
    }
    void OnKeyDown(UINT key, UINT, UINT) { log.push_back("key " + std::to_string(key)); }
};
// The tab notices are bound to control id 10 alone. A tab control with another id on the same
// parent adds nothing to the log.
BEGIN_MESSAGE_MAP(Parent, CWnd)
ON_NOTIFY(TCN_SELCHANGING, 10, &Parent::OnTabChanging)
ON_NOTIFY(TCN_SELCHANGE, 10, &Parent::OnTabChange)
ON_WM_DRAWITEM()
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

}  // namespace

TEST(Windows, TabsOwnerDrawnButtonsTooltipsAndInput)
{
    // Declared before its child controls, so it is destroyed after them.
    Parent parent;
    ASSERT_TRUE(parent.Create(nullptr, "parent", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    parent.ShowWindow(SW_SHOW);
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 10));
    tabs.InsertItem(0, "&Map");
    tabs.InsertItem(1, "Contours");
    EXPECT_EQ(tabs.GetItemText(0), "Map");
    {
        // What the tab bar shows (as its accessible name says) and whether it takes a mnemonic: "&&" is one
        // ampersand, as Windows shows it, and the letter after it is no mnemonic.
        CTabCtrl texts;
        // Id 11 has no entry in the message map, so this control cannot disturb the log compared
        // further down.
        ASSERT_TRUE(texts.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 11));
        // Each "&&" pair becomes one ampersand and a single "&" is dropped: "A&&&&B" holds two
        // pairs and shows as "A&&B".
        const std::pair<const char*, const char*> rows[] = {{"Margins&&Titles", "Margins&Titles"},
                                                            {"&Map", "Map"},
                                                            {"A&&&&B", "A&&B"},
                                                            {"Plain", "Plain"}};
        auto* bar = texts.Widget()->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        for (const auto& [given, shown] : rows) {
            const int i = texts.InsertItem(texts.GetItemCount(), given);
            EXPECT_EQ(texts.GetItemText(i), shown) << given;
            // The accessible name comes from Qt's side of the control, so a text escaped wrongly
            // on its way to the tab bar shows up here even when GetItemText is right.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(a->child(i), nullptr) << given;
            EXPECT_EQ(a->child(i)->text(QAccessible::Name).toStdString(), shown) << given;
            // tabText is the raw string Qt was given. A lone ampersand left in it would turn the
            // next letter into a shortcut.
            EXPECT_TRUE(QKeySequence::mnemonic(bar->tabText(i)).isEmpty()) << given;
        }
    }
    EXPECT_EQ(tabs.GetCurSel(), 0);
    parent.vetoTab = true;
    // ClickTab takes the user's path and sends the notices. The veto stops it after the first one,
    // and the selection stays at 0.
    tabs.ClickTab(1);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    parent.vetoTab = false;
    tabs.ClickTab(1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    tabs.SetCurSel(0);  // by the program: no notices
    // The refused click gives one "changing", the accepted click "changing" and "changed", and
    // SetCurSel nothing.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"changing", "changing", "changed"}));
    CRect page(0, 0, 300, 200);
    // FALSE asks for the page area inside a given control rectangle, so the top moves down from 0
    // past the row of tabs.
    tabs.AdjustRect(FALSE, &page);
    EXPECT_GT(page.top, 10);

    CButton owner;
    ASSERT_TRUE(owner.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(310, 10, 390, 40), &parent, 20));
    // Rendering makes the button paint, and that is what sends WM_DRAWITEM to the parent. The
    // count and the pixel below depend on it.
    ASSERT_TRUE(kvtest::RenderToPng(&owner, kvtest::ArtefactPath("owner-drawn.png")));
    EXPECT_GT(parent.drawn, 0);
    // The button is 80 by 30 (310 to 390, 10 to 40), so 40,15 is its middle.
    EXPECT_EQ(owner.Widget()->grab().toImage().pixel(40, 15), qRgb(255, 0, 0));

    CToolTipCtrl tips;
    tips.Create(&parent);
    tips.AddTool(&owner, "Colour of the curve");
    EXPECT_EQ(tips.GetText(&owner), "Colour of the curve");
    // The tip has to reach the Qt widget as well as the tooltip control's own table, since Qt
    // shows the widget's text.
    EXPECT_EQ(owner.Widget()->toolTip().toStdString(), "Colour of the curve");

    // Mouse and keys reach the window's handlers with the key state the layer keeps.
    parent.log.clear();
    // The point lies outside both the tab control (300 by 200) and the button (which ends at
    // 390,40), so the click goes to the parent itself.
    kvtest::ClickAt(&parent, CPoint(350, 250), kvtest::Shift);
    kvtest::PressKey(&parent, VK_F2);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"down 350,250 shift", "key " + std::to_string(VK_F2)}));
    KVSetKeyState(VK_CONTROL, true);
    // A key that is down sets the top bit of the signed 16-bit result, which makes it negative.
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    // The key state outlives this window, so Ctrl must not stay down for the tests that follow.
    KVClearKeyState();
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);

    // Focus, capture, visibility, enabling, text and placement.
    owner.SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), &owner);
    owner.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &owner);
    ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    owner.ShowWindow(SW_HIDE);
    EXPECT_FALSE(owner.IsWindowVisible());
    owner.EnableWindow(FALSE);
    EXPECT_FALSE(owner.IsWindowEnabled());
    // The last two arguments are width and height, not a right and bottom edge: the client area
    // comes out as 70 by 20, with its origin at 0,0.
    owner.MoveWindow(5, 6, 70, 20);
    CRect r;
    owner.GetClientRect(&r);
    EXPECT_EQ(r, CRect(0, 0, 70, 20));
    parent.SetWindowText("Grid settings");
    EXPECT_EQ(parent.GetWindowText(), "Grid settings");
    {
        // The wait cursor lasts as long as this object, so the inner scope decides when the former
        // cursor returns.
        CWaitCursor wait;
        EXPECT_EQ(KVCurrentCursor(), IDC_WAIT);
    }
    EXPECT_NE(KVCurrentCursor(), IDC_WAIT);
    EXPECT_TRUE(KVSetClipboardText("1.5\t2.5"));
    EXPECT_EQ(KVGetClipboardText(), "1.5\t2.5");
}

namespace {
constexpr UINT ID_UNITS = 950;
// The combo box is a child of the toolbar, not of this frame, so OnUnits runs only if the toolbar
// passes the notice on.
class ToolFrame : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    CToolBar bar;
    CComboBox units;
    std::vector<std::string> log;
    // Reads the selection at the time of the notice, so the box must already hold the new index
    // when the notice is sent.
    void OnUnits() { log.push_back("units " + units.GetLBText(units.GetCurSel())); }
};
BEGIN_MESSAGE_MAP(ToolFrame, CFrameWnd)
ON_CBN_SELCHANGE(ID_UNITS, &ToolFrame::OnUnits)
END_MESSAGE_MAP()

class PaneView : public CView {
public:
    void OnDraw(CDC*) override { }
};
// The splitter creates its panes from the runtime class, which needs a view that can be made
// without arguments.
IMPLEMENT_DYNCREATE(PaneView, CView)
}  // namespace

namespace {
// Keeps one page per tab shown as a property sheet does: the page of the tab being left is hidden on
// TCN_SELCHANGING, the page of the new tab shown on TCN_SELCHANGE, each by the tab current at that moment.
class Sheet : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    CTabCtrl tabs;
    // pages[i] belongs to tab i; both are filled in the same loop. Declared after tabs, the pages
    // are destroyed before the tab control that is their parent.
    std::vector<std::unique_ptr<CStatic>> pages;
    std::vector<std::string> log;
    bool veto = false;
    // A refusal returns before the page is hidden. Hiding first would leave the old tab current
    // with nothing shown under it.
    void OnChanging(NMHDR*, LRESULT* r)
    {
        log.push_back("leave " + std::to_string(tabs.GetCurSel()));
        if (veto) {
            *r = 1;
            return;
        }
        pages[static_cast<std::size_t>(tabs.GetCurSel())]->ShowWindow(SW_HIDE);
        *r = 0;
    }
    // By now GetCurSel gives the new tab, so the same expression that found the page to hide finds
    // the page to show.
    void OnChange(NMHDR*, LRESULT*)
    {
        log.push_back("enter " + std::to_string(tabs.GetCurSel()));
        pages[static_cast<std::size_t>(tabs.GetCurSel())]->ShowWindow(SW_SHOW);
    }
    // Asks the Qt widgets themselves. isVisible also needs every ancestor to be visible, so the
    // sheet must be shown before this can return anything.
    std::vector<int> shown() const
    {
        std::vector<int> out;
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->Widget()->isVisible()) out.push_back(static_cast<int>(i));
        return out;
    }
};
BEGIN_MESSAGE_MAP(Sheet, CWnd)
ON_NOTIFY(TCN_SELCHANGING, 30, &Sheet::OnChanging)
ON_NOTIFY(TCN_SELCHANGE, 30, &Sheet::OnChange)
END_MESSAGE_MAP()
}  // namespace

// The user's own changes of tab (a click on the bar, the keys) are told as a Windows tab control tells them:
// first the tab left while it is still current, so that its page can go, then the new one.
TEST(Windows, AClickOnTheTabBarTellsTheTabLeftThenTheTabShown)
{
    Sheet sheet;
    ASSERT_TRUE(sheet.Create(nullptr, "sheet", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    sheet.ShowWindow(SW_SHOW);
    ASSERT_TRUE(sheet.tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 260), &sheet, 30));
    for (int i = 0; i < 4; ++i) {
        sheet.tabs.InsertItem(i, "Page " + std::to_string(i));
        auto page = std::make_unique<CStatic>();
        // Only page 0 starts visible, to match tab 0, which is current once it has been inserted.
        ASSERT_TRUE(page->Create("page", WS_CHILD | (i == 0 ? WS_VISIBLE : 0), CRect(10, 40, 200, 200), &sheet.tabs));
        sheet.pages.push_back(std::move(page));
    }
    auto* bar = sheet.tabs.Widget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    // Sends a mouse event to the Qt tab bar itself, not through ClickTab, so the bar's own
    // handling is tested. The pump then delivers whatever was queued.
    const auto click = [&](int i) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        KVPumpMessages();
    };
    click(2);
    EXPECT_EQ(sheet.log, (std::vector<std::string>{"leave 0", "enter 2"}));
    EXPECT_EQ(sheet.shown(), (std::vector<int>{2}));
    click(1);
    EXPECT_EQ(sheet.shown(), (std::vector<int>{1}));
    // Keys on the bar go the same way.
    sheet.log.clear();
    bar->setFocus();
    // The right arrow moves from tab 1 to tab 2.
    QTest::keyClick(bar, Qt::Key_Right);
    KVPumpMessages();
    EXPECT_EQ(sheet.log, (std::vector<std::string>{"leave 1", "enter 2"}));
    EXPECT_EQ(sheet.shown(), (std::vector<int>{2}));
    // A nonzero answer keeps the tab and its page.
    sheet.veto = true;
    sheet.log.clear();
    click(3);
    EXPECT_EQ(sheet.log, (std::vector<std::string>{"leave 2"}));
    EXPECT_EQ(sheet.tabs.GetCurSel(), 2);
    // The Qt bar and the control must agree after a refusal; otherwise the bar would highlight tab
    // 3 over page 2.
    EXPECT_EQ(bar->currentIndex(), 2);
    EXPECT_EQ(sheet.shown(), (std::vector<int>{2}));
    // The program's own choice tells nothing, and the next click leaves the tab it chose.
    sheet.veto = false;
    sheet.log.clear();
    // SetCurSel sends no notices, so neither handler swaps the pages and the test does it by hand.
    sheet.pages[2]->ShowWindow(SW_HIDE);
    sheet.tabs.SetCurSel(0);
    sheet.pages[0]->ShowWindow(SW_SHOW);
    click(3);
    // "leave 0" shows that the control follows the tab set by the program, not tab 2, the last one
    // the user reached.
    EXPECT_EQ(sheet.log, (std::vector<std::string>{"leave 0", "enter 3"}));
    EXPECT_EQ(sheet.shown(), (std::vector<int>{3}));
}

// A read-only edit shows on the dialog's face colour, as Windows draws one, and white again once it takes typing.
TEST(Windows, AReadOnlyEditLooksReadOnly)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, "parent", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 100), nullptr, 0));
    parent.ShowWindow(SW_SHOW);
    CEdit shown, typed;
    // One edit is read-only from its creation style and the other becomes so through SetReadOnly,
    // so both ways are covered.
    ASSERT_TRUE(shown.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, CRect(10, 10, 110, 30), &parent, 40));
    ASSERT_TRUE(typed.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(120, 10, 220, 30), &parent, 41));
    shown.SetWindowText("33");
    typed.SetWindowText("33");
    // Samples the background six pixels in from the right edge (x = 94 in an edit 100 wide), clear
    // of the border and of the short text at the left.
    const auto inside = [](CWnd& w) {
        return w.Widget()->grab().toImage().pixel(w.Widget()->width() - 6, 10);
    };
    // Taken from the parent's palette, so the test does not depend on one theme's colours.
    const QRgb face = parent.Widget()->palette().color(QPalette::Window).rgb();
    EXPECT_EQ(inside(shown), face);
    EXPECT_NE(inside(typed), face);
    shown.SetReadOnly(FALSE);
    EXPECT_EQ(inside(shown), inside(typed));
    typed.SetReadOnly(TRUE);
    EXPECT_EQ(inside(typed), face);
}

TEST(Windows, ToolbarsHostControlsAndSplittersHoldViews)
{
    // No delete follows: as in MFC, a frame frees itself once DestroyWindow has run, so it must
    // not live on the stack.
    auto* frame = new ToolFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Map", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
    ASSERT_TRUE(frame->bar.Create(frame));
    // The 0 is a separator at index 1, which keeps the place for the combo box. It counts as a
    // position, so Save is at index 2.
    const UINT buttons[] = {ID_FILE_OPEN, 0, ID_FILE_SAVE};
    frame->bar.SetButtons(buttons, 3);
    // Widens the separator to 120, the width the box is then hosted with.
    frame->bar.SetButtonInfo(1, ID_UNITS, TBBS_SEPARATOR, 120);
    ASSERT_TRUE(
        frame->units.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 100), &frame->bar, ID_UNITS));
    ASSERT_TRUE(frame->bar.HostControl(1, frame->units, 120));
    frame->units.AddString("m");
    frame->units.AddString("ft");
    CBitmap image;
    image.CreateCompatibleBitmap(nullptr, 16, 15);
    EXPECT_TRUE(frame->bar.SetButtonImage(2, &image));
    frame->ShowWindow(SW_SHOW);
    // A choice in the hosted box reaches the frame through the toolbar.
    auto* combo = qobject_cast<QComboBox*>(frame->units.Widget());
    // Qt emits activated only for a user's choice, so the test emits it by hand. The index is set
    // first because the handler reads it: index 1 gives "ft".
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(frame->log, std::vector<std::string>{"units ft"});

    CSplitterWnd split;
    CCreateContext ctx;
    ASSERT_TRUE(split.CreateStatic(frame, 1, 2));
    ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(PaneView), CSize(200, 300), &ctx));
    ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(PaneView), CSize(200, 300), &ctx));
    EXPECT_NE(split.GetPane(0, 0), split.GetPane(0, 1));
    // The first pane's view becomes the frame's active view without a call from the test.
    EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 0));
    split.SetColumnInfo(0, 150, 10);
    int cur = 0, min = 0;
    split.GetColumnInfo(0, cur, min);
    // The width in use depends on the layout, so the test asks only that the column has one and
    // not that it is exactly 150.
    EXPECT_GT(cur, 0);
    frame->DestroyWindow();
}

TEST(Windows, TrackersMoveAndSizeTheirRectangle)
{
    CWnd page;
    ASSERT_TRUE(page.Create(nullptr, "page", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    const CRect start(100, 100, 200, 160);
    // resizeInside puts the handles within the rectangle: 101,101 is on the corner handle, while
    // 99,130, one pixel to the left of the edge, hits nothing.
    CRectTracker t(&start, CRectTracker::solidLine | CRectTracker::resizeInside);
    struct Case {
        CPoint at;
        int hit;
    } cases[] = {
        {{101, 101}, CRectTracker::hitTopLeft}, {{198, 158}, CRectTracker::hitBottomRight},
        {{150, 101}, CRectTracker::hitTop},     {{150, 130}, CRectTracker::hitMiddle},
        {{99, 130}, CRectTracker::hitNothing},  {{198, 130}, CRectTracker::hitRight},
    };
    for (const auto& c : cases) EXPECT_EQ(t.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;

    // Each callback gets the tracker while Track is in its modal loop. Its return value ends the
    // drag: IDOK keeps the new rectangle, IDCANCEL restores the old one.
    kvtest::Responder responder;
    // Dragging the middle moves it; a handle sizes it; a side may not pass the other.
    responder.ExpectModal("tracker", 0, [](void* o) -> std::intptr_t {
        auto* tr = static_cast<CRectTracker*>(o);
        EXPECT_EQ(tr->KVDragHandle(), CRectTracker::hitMiddle);
        // Offsets count from the point where the drag began, not from the last move: 170,150 less
        // 150,130 is 20,20, so the left edge goes from 100 to 120. Adding up both moves would give
        // 130.
        tr->KVDragTo(CPoint(160, 140));
        tr->KVDragTo(CPoint(170, 150));
        return IDOK;
    });
    EXPECT_TRUE(t.Track(&page, CPoint(150, 130)));
    EXPECT_EQ(t.m_rect, CRect(120, 120, 220, 180));
    responder.ExpectModal("tracker", 0, [](void* o) -> std::intptr_t {
        // From 218 to 20 is 198 to the left, which would put the right edge at 22, beyond the left
        // edge at 120. It stops at 124, and the bottom stays at 180 because y did not change.
        static_cast<CRectTracker*>(o)->KVDragTo(CPoint(20, 178));
        return IDOK;
    });
    EXPECT_TRUE(t.Track(&page, CPoint(218, 178)));
    EXPECT_EQ(t.m_rect, CRect(120, 120, 124, 180));
    // A cancelled drag puts it back.
    responder.ExpectModal("tracker", 0, [](void* o) -> std::intptr_t {
        static_cast<CRectTracker*>(o)->KVDragTo(CPoint(300, 300));
        return IDCANCEL;
    });
    EXPECT_FALSE(t.Track(&page, CPoint(122, 150)));
    EXPECT_EQ(t.m_rect, CRect(120, 120, 124, 180));
    // A rubber band from a point, dragged up and left, comes out normalised.
    CRectTracker band;
    responder.ExpectModal("tracker", 0, [](void* o) -> std::intptr_t {
        static_cast<CRectTracker*>(o)->KVDragTo(CPoint(40, 30));
        return IDOK;
    });
    // FALSE allows no inverted result, so the start point 100,90 ends up as the right and bottom
    // edges.
    EXPECT_TRUE(band.TrackRubberBand(&page, CPoint(100, 90), FALSE));
    EXPECT_EQ(band.m_rect, CRect(40, 30, 100, 90));
    std::vector<KVDrawOp> ops;
    CDC rec;
    rec.CreateRecording();
    // The drawing calls are collected in ops instead of being painted, so the outline can be
    // checked without a screen.
    rec.StartRecording(&ops);
    t.Draw(&rec);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front().op, "Rectangle");
}

namespace {
constexpr int IDD_BAR = 4100;
// Nothing names this object again: the bar finds its template by IDD_BAR, so it has to be
// constructed before the tests run.
const KVDialogResource barDialog({IDD_BAR,
                                  "",
                                  200,
                                  16,
                                  "MS Sans Serif",
                                  8,
                                  0,
                                  {
                                      {1200, KVCtl::Static, "Level:", 2, 4, 30, 8},
                                      {1201, KVCtl::PushButton, "Apply", 140, 1, 50, 14, WS_TABSTOP},
                                  }});
// The same number as the Apply button in the template above and in the GetDlgItem call below; they
// must change together.
constexpr UINT ID_BAR_APPLY = 1201;
class BarFrame : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    CDialogBar bar;
    int applied = 0;
    bool enable = false;
    void OnApply() { ++applied; }
    // Sets the button's state only when the frame runs its update pass. Changing enable has no
    // effect on the button until then.
    void OnUpdateApply(CCmdUI* ui) { ui->Enable(enable); }
};
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
ON_BN_CLICKED(ID_BAR_APPLY, &BarFrame::OnApply)
ON_UPDATE_COMMAND_UI(ID_BAR_APPLY, &BarFrame::OnUpdateApply)
END_MESSAGE_MAP()
}  // namespace

TEST(Windows, DialogBarsSendTheirCommandsToTheFrame)
{
    auto* frame = new BarFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Map", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)));
    ASSERT_TRUE(frame->bar.Create(frame, IDD_BAR, CBRS_TOP, AFX_IDW_DIALOGBAR));
    frame->ShowWindow(SW_SHOW);
    CWnd* apply = frame->bar.GetDlgItem(1201);
    ASSERT_NE(apply, nullptr);
    // Runs OnUpdateApply while enable is still false, which greys the button although its template
    // does not disable it.
    frame->UpdateBars();
    EXPECT_FALSE(apply->IsWindowEnabled());
    frame->enable = true;
    frame->UpdateBars();
    EXPECT_TRUE(apply->IsWindowEnabled());
    // The button belongs to the bar, yet the click must arrive at the frame's OnApply.
    kvtest::Click(apply);
    EXPECT_EQ(frame->applied, 1);
    EXPECT_EQ(frame->bar.GetDlgItemText(1200), "Level:");
    frame->DestroyWindow();
}

TEST(Windows, TheApplicationParsesItsCommandLine)
{
    CWinApp app("Kavrel");
    app.SetCommandLine({"-copy", "/surveys/line 10.kvt", "/p"});
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_strFileName, "/surveys/line 10.kvt");
    EXPECT_EQ(info.m_switches, (std::vector<std::string>{"copy", "p"}));
    // "p" selects printing and still stays in the list of switches.
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrint);
    EXPECT_EQ(AfxGetApp(), &app);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 1.25);
    EXPECT_STREQ(buf, "1.25");  // numbers stay in the C locale once Qt runs
}
