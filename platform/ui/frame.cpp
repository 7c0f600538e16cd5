// Frames over Qt main windows, multiple-document frames over an MDI area, splitters, and templates.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "kv/ui/app.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"
#include "ui_private.h"
#include "window_extras.h"

using kvui::FromQ;
using kvui::ToQ;

namespace {
// Finds where a frame's content goes: the central widget of a main window, the inner widget of an
// MDI sub window, else the widget itself. May be null.
QWidget* contentHolder(QWidget* frameWidget)
{
    if (auto* mw = qobject_cast<QMainWindow*>(frameWidget)) return mw->centralWidget();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frameWidget)) return sub->widget();
    return frameWidget;
}

// findChildren goes through the whole tree, so an MDI frame also yields the views of its children.
// The search of the list keeps a view from being entered twice when several widgets lead to it.
void collectViews(QWidget* w, std::vector<CView*>& out)
{
    if (!w) return;
    for (QWidget* c : w->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<CView*>(CWnd::FromWidget(c)); v && std::find(out.begin(), out.end(), v) == out.end())
            out.push_back(v);
}
}  // namespace

// ------------------------------------------------------------------------------------------ CFrameWnd

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CLOSE()
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdate)
ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString)
END_MESSAGE_MAP()

LRESULT CFrameWnd::OnSetMessageString(WPARAM id, LPARAM text)
{
    // A command's prompt, the idle text, or a text of the sender's.
    if (id == AFX_IDS_IDLEMESSAGE)
        SetMessageText(KVLoadString(AFX_IDS_IDLEMESSAGE));
    else if (id)
        SetMessageText(KVCommandPrompt(static_cast<UINT>(id)));
    else
        SetMessageText(text ? reinterpret_cast<const char*>(text) : "");
    return 0;
}

// Three stages: the frame's own handlers, the active view, then the text of a tooltip. A notice
// that is none of these returns FALSE.
BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (CWnd::OnNotify(wParam, lParam, result)) return TRUE;
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr) return FALSE;
    // A notice the frame does not handle (a toolbar's drop-down arrow) goes to the active view, as commands do.
    if (CView* view = GetActiveView();
        view && view != static_cast<CWnd*>(this) && view->OnNotify(wParam, lParam, result))
        return TRUE;
    if (hdr->code != TTN_NEEDTEXT) return FALSE;
    // A tool's tip is the part of its command's string after "\n".
    auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
    // Kept in a member because lpszText points into it after the handler has returned; the next
    // request overwrites it.
    m_tipText = KVCommandTip(static_cast<UINT>(hdr->idFrom));
    info->lpszText = m_tipText.c_str();
    if (result) *result = 0;
    return TRUE;
}

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

// Builds the frame in a fixed order: Qt window, adoption, menu, title, accelerators, WM_CREATE,
// client area, icon, and the showing last, so that the frame appears complete. FALSE if WM_CREATE
// answers -1, if the frame is destroyed meanwhile, or if the client area fails.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    auto* w = new QMainWindow(parent && parent->Widget() ? parent->Widget()->window() : nullptr);
    auto* central = new QWidget(w);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    w->setCentralWidget(central);
    w->resize(800, 600);
    // Comes before the menu, WM_CREATE and the client area, since these reach the Qt window
    // through Widget().
    KVAdopt(w, parent, resourceId, style, true);
    if (const KVMenuTemplate* m = KVFindMenu(static_cast<int>(resourceId))) {
        (void)m;
        // SetMainMenu keeps only a pointer, so the frame owns the menu it loaded here.
        m_ownMenu = std::make_unique<CMenu>();
        m_ownMenu->LoadMenu(resourceId);
        SetMainMenu(m_ownMenu.get());
    }
    if (m_strTitle.empty() && AfxGetApp()) m_strTitle = AfxGetApp()->m_pszAppName;
    w->setWindowTitle(ToQ(m_strTitle));
    if (!m_hAccelTable) LoadAccelTable(resourceId);
    // Taken beforehand, as a WM_CREATE handler may destroy the frame and, with auto-delete, the
    // object too. The token can then be read without touching a member.
    auto alive = KVAdoptedAlive();
    if (WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(context)) == -1 || !*alive) return FALSE;
    if (!OnCreateClient(nullptr, context)) return FALSE;
    // The frame shows the icon of its resource id (its pictures are registered once it is created); the first main
    // frame's is the program's, which every window without an icon of its own shows (its dialogs and its
    // documents' windows).
    if (HICON icon = resourceId ? LoadIcon(nullptr, resourceId, nullptr) : nullptr) {
        SetIcon(icon, TRUE);
        if (!parent && QApplication::windowIcon().isNull()) QApplication::setWindowIcon(w->windowIcon());
    }
    if (style & WS_VISIBLE) w->show();
    return TRUE;
}

// The title is set first so that LoadFrame does not put the application's name there. The frame is
// loaded hidden and moved before it is shown, which avoids a jump. An empty rectangle keeps the
// size LoadFrame gave, 800 by 600.
BOOL CFrameWnd::Create(const char*, const std::string& title, DWORD style, const RECT& rect, CWnd* parent, const char*)
{
    m_strTitle = title;
    if (!LoadFrame(0, style & ~WS_VISIBLE, parent, nullptr)) return FALSE;
    const CRect r(rect);
    if (!r.IsRectEmpty()) MoveWindow(r);
    if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

// No context, or one without a view class, counts as success and leaves the client area empty.
BOOL CFrameWnd::OnCreateClient(void*, CCreateContext* context)
{
    if (context && !context->m_pNewViewClass.empty()) return CreateView(context) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (!context) return nullptr;
    auto* view = dynamic_cast<CView*>(KVCreateObject(context->m_pNewViewClass));
    if (!view) return nullptr;
    // The 100 by 100 is only a start: KVAddContent puts the view into the holder's layout, which
    // then sets its size.
    if (!view->Create(nullptr, {}, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), this, id, context)) {
        delete view;
        return nullptr;
    }
    KVAddContent(view->Widget());
    // The first view becomes the active one without a notice; InitialUpdateFrame sends
    // OnActivateView later, when the view is ready for it.
    if (!m_activeView) m_activeView = view;
    return view;
}

void CFrameWnd::KVAddContent(QWidget* content)
{
    QWidget* holder = contentHolder(Widget());
    if (!holder || !content) return;
    content->setParent(holder);
    if (holder->layout()) holder->layout()->addWidget(content);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    content->show();
}

CWnd* CFrameWnd::ClientArea() const
{
    return nullptr;
}

// The member changes before the notices go out, so a handler that asks for the active view gets
// the new one. The old view is told first, then the new. Setting the same view again does nothing,
// not even to the focus.
void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_activeView;
    if (old == view) return;
    m_activeView = view;
    if (notify) {
        if (old) old->OnActivateView(FALSE, view, old);
        if (view) view->OnActivateView(TRUE, view, old);
    }
    if (view) view->SetFocus();
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

// Comes after the document is loaded. Every view of the frame, splitter panes included, gets its
// initial update before one of them is told it is active; the title and the showing follow, so the
// frame appears with its content.
void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    std::vector<CView*> views;
    collectViews(Widget(), views);
    for (CView* v : views) v->SendMessage(WM_INITIALUPDATE);
    if (!m_activeView && !views.empty()) m_activeView = views.front();
    if (m_activeView) m_activeView->OnActivateView(TRUE, m_activeView, nullptr);
    (void)doc;
    OnUpdateFrameTitle(TRUE);
    if (makeVisible) ActivateFrame();
}

// A negative command, as a caller without a preference may pass, means SW_SHOW.
void CFrameWnd::ActivateFrame(int cmdShow)
{
    ShowWindow(cmdShow < 0 ? SW_SHOW : cmdShow);
    BringWindowToTop();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* d = GetActiveDocument();
    std::string t = m_strTitle;
    // With document "Report" and frame title "App" this gives "Report - App"; an empty frame title
    // leaves just "Report".
    if (addToTitle && d && !d->GetTitle().empty()) t = d->GetTitle() + (t.empty() ? "" : " - " + t);
    if (Widget()) Widget()->setWindowTitle(ToQ(t));
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (Widget() && Widget()->layout()) Widget()->layout()->activate();
}

// The first status bar added with AddBar shows the text in pane 0. Without one, Qt's statusBar()
// makes its own on first use. A frame that is not a main window, such as an MDI child, shows
// nothing.
void CFrameWnd::SetMessageText(const std::string& text)
{
    if (auto* mw = qobject_cast<QMainWindow*>(Widget())) {
        for (CControlBar* b : m_bars)
            if (auto* s = dynamic_cast<CStatusBar*>(b)) {
                s->SetPaneText(0, text);
                return;
            }
        mw->statusBar()->showMessage(ToQ(text));
    }
}

// The first taker ends the search: active view, frame, application, then the framework's own
// commands.
bool CFrameWnd::OnCmdMsg(UINT id, int code, void* extra)
{
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(id, code, extra)) return true;
    if (CWnd::OnCmdMsg(id, code, extra)) return true;
    // A frame inside another one leaves the application and the framework's commands to the outer frame.
    if (dynamic_cast<CMDIChildWnd*>(this)) return false;
    if (AfxGetApp() && AfxGetApp()->OnCmdMsg(id, code, extra)) return true;
    return KVFrameworkCommand(id, code, extra);
}

void CFrameWnd::OnClose()
{
    // While the preview shows, a close request ends the preview only.
    if (KVInPreview()) {
        KVEndPreview();
        return;
    }
    CDocument* doc = GetActiveDocument();
    // The document may refuse, for instance when the user cancels the question about changes; the
    // frame then stays open.
    if (doc && !doc->CanCloseFrame(this)) return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // All documents are asked before any is closed, so a Cancel at the last question leaves
        // every one of them open.
        if (!app->SaveAllModified()) return;
        app->CloseAllDocuments(FALSE);
    }
    DestroyWindow();
}

LRESULT CFrameWnd::OnIdleUpdate(WPARAM, LPARAM)
{
    UpdateBars();
    return 0;
}

void CFrameWnd::UpdateBars()
{
    for (CControlBar* b : m_bars) b->OnUpdateCmdUI(this, m_bAutoMenuEnable);
}

void CFrameWnd::AddBar(CControlBar* bar, DWORD side)
{
    auto* mw = qobject_cast<QMainWindow*>(Widget());
    if (!bar || !bar->Widget() || !mw) return;
    // Recorded whatever its widget is, so UpdateBars reaches it; only status bars and toolbars are
    // docked below.
    m_bars.push_back(bar);
    if (auto* sb = qobject_cast<QStatusBar*>(bar->Widget())) {
        mw->setStatusBar(sb);
    } else if (auto* tb = qobject_cast<QToolBar*>(bar->Widget())) {
        // Bottom is tested first, then left, then right; with none of these bits the toolbar goes
        // to the top.
        mw->addToolBar(side & CBRS_BOTTOM  ? Qt::BottomToolBarArea
                       : side & CBRS_LEFT  ? Qt::LeftToolBarArea
                       : side & CBRS_RIGHT ? Qt::RightToolBarArea
                                           : Qt::TopToolBarArea,
                       tb);
    }
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL)
{
    if (bar) bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CFrameWnd::SetMainMenu(CMenu* menu)
{
    m_mainMenu = menu;
    SetMenu(menu);
    auto* mw = qobject_cast<QMainWindow*>(Widget());
    if (!mw) return;
    QMenuBar* bar = mw->menuBar();
    // Emptied first, so a second call replaces the menu instead of adding to it; a null menu
    // leaves the bar empty.
    bar->clear();
    if (menu) menu->KVBuildQt(bar, this);
}

// Destroys the views before the window that holds them. FALSE when the window is already gone.
BOOL CFrameWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    std::vector<CView*> views;
    // The views are gathered first, because destroying them changes the widget tree that is
    // searched.
    collectViews(Widget(), views);
    // Cleared before any view goes, so that commands and titles asked for during the teardown do
    // not reach a dying view.
    m_activeView = nullptr;
    for (CView* v : views) {
        // A child frame's record of its active view goes with the view: the frames' own teardown below still
        // asks them for it (the title follows the active child while its window is hidden).
        if (CFrameWnd* f = v->GetParentFrame(); f && f->m_activeView == v) f->m_activeView = nullptr;
        v->DestroyWindow();
    }
    // From here on the application no longer hands out this frame as its main window.
    if (AfxGetApp() && AfxGetApp()->m_pMainWnd == this) AfxGetApp()->m_pMainWnd = nullptr;
    return CWnd::DestroyWindow();
}

void CFrameWnd::PostNcDestroy()
{
    // The last step of destruction. A frame that lives on the stack or inside another object must
    // have m_bAutoDelete off, and callers must not use an auto-deleting frame after DestroyWindow.
    if (m_bAutoDelete) delete this;
}

// ------------------------------------------------------------------------------------------------- MDI

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // Loaded hidden whatever the style says, and shown only once the MDI area is in place.
    if (!CFrameWnd::LoadFrame(resourceId, style & ~WS_VISIBLE, parent, context)) return FALSE;
    auto* area = new QMdiArea;
    KVAddContent(area);
    // The area is the connection's context object, so the connection ends with it.
    // KVChildActivated ignores a null child, so a signal that names no child leaves the last one
    // active.
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [this](QMdiSubWindow* sub) {
        KVChildActivated(dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)));
    });
    if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

namespace {
// Null until LoadFrame has added the area; callers have to check.
QMdiArea* areaOf(const CMDIFrameWnd* f)
{
    QWidget* holder = f->Widget() ? contentHolder(f->Widget()) : nullptr;
    return holder ? holder->findChild<QMdiArea*>() : nullptr;
}
}  // namespace

// In Qt's default order, the order of creation, which MDINext and KVChildGone rely on.
std::vector<CMDIChildWnd*> CMDIFrameWnd::Children() const
{
    std::vector<CMDIChildWnd*> out;
    if (QMdiArea* a = areaOf(this))
        for (QMdiSubWindow* s : a->subWindowList())
            if (auto* c = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(s))) out.push_back(c);
    return out;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    // Written even when no child is active, so the caller's variable always ends up with a value.
    if (maximized) *maximized = m_activeChild && m_activeChild->Widget() && m_activeChild->Widget()->isMaximized();
    return m_activeChild;
}

// Reached both from Qt's signal and from MDIActivate. The second arrival finds the child already
// active and returns, and because m_activeChild is set early, an activation caused by the window
// calls below ends here too.
void CMDIFrameWnd::KVChildActivated(CMDIChildWnd* child)
{
    if (!child || child == m_activeChild) return;
    CMDIChildWnd* old = m_activeChild;
    m_activeChild = child;
    // While the active child is maximised, the child activated next shows maximised, and the other goes back to
    // its own normal size behind it.
    QWidget* was = old ? old->Widget() : nullptr;
    if (QWidget* now = child->Widget(); now && was && was->isMaximized() && !now->isMaximized()) {
        now->showMaximized();
        was->showNormal();
    }
    // The title follows the child's maximised state from now on.
    if (QWidget* sub = child->Widget(); sub && !sub->property("kvTitleFollows").toBool()) {
        // The mark on the widget keeps the connection to one per child; without it each activation
        // would add another and the title would be set several times over.
        sub->setProperty("kvTitleFollows", true);
        if (auto* s = qobject_cast<QMdiSubWindow*>(sub))
            QObject::connect(s, &QMdiSubWindow::windowStateChanged, s, [this, s] {
                if (m_activeChild && m_activeChild->Widget() == s) OnUpdateFrameTitle(TRUE);
            });
    }
    OnUpdateFrameTitle(TRUE);
    // The child that loses its place is told first. Both calls get the same pair of views, and
    // either one may be null.
    if (old && old->GetActiveView())
        old->GetActiveView()->OnActivateView(FALSE, child->GetActiveView(), old->GetActiveView());
    if (child->GetActiveView())
        child->GetActiveView()->OnActivateView(TRUE, child->GetActiveView(), old ? old->GetActiveView() : nullptr);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    CDocument* d = child ? child->GetActiveDocument() : nullptr;
    std::string t = m_strTitle;
    // Frame title first, the other way round from a plain frame: "App - Report", or "App -
    // [Report]" while the child is maximised.
    if (addToTitle && d && !d->GetTitle().empty())
        t += maximized ? " - [" + d->GetTitle() + "]" : " - " + d->GetTitle();
    if (Widget()) Widget()->setWindowTitle(ToQ(t));
}

// Called by a child at the start of its destruction, while it is still in the area; that is why
// the loop passes over it. The first other child in order of creation becomes active. An inactive
// child leaves without any change.
void CMDIFrameWnd::KVChildGone(CMDIChildWnd* child)
{
    if (m_activeChild != child) return;
    // Cleared first, so the title falls back to the frame's own and the next activation does not
    // send notices to the leaving child as the old one.
    m_activeChild = nullptr;
    OnUpdateFrameTitle(TRUE);
    for (CMDIChildWnd* c : Children())
        if (c != child) {
            MDIActivate(c);
            break;
        }
}

void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    auto* c = dynamic_cast<CMDIChildWnd*>(child);
    QMdiArea* a = areaOf(this);
    if (!c || !a) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(c->Widget())) a->setActiveSubWindow(sub);
    // Called directly as well, because Qt sends no signal when the sub window is already its
    // active one. When the signal did come, this call finds nothing left to do.
    KVChildActivated(c);
}

std::string CMDIFrameWnd::KVWindowTitle(const CMDIChildWnd* child) const
{
    return child && child->Widget() ? FromQ(child->Widget()->windowTitle()) : std::string();
}

namespace {
// One step of the cascade: a child's title bar and its frame.
int cascadeStep(const QMdiArea* a)
{
    const QStyle* style = a->style();
    return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, a) +
           style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, a);
}
}  // namespace

RECT CMDIFrameWnd::KVDefaultChildRect(int index) const
{
    // The cascade takes as many steps as a third of the area's height holds, then starts again at the corner;
    // every child is the area's size less those steps, so the last step still shows it whole.
    QMdiArea* a = areaOf(this);
    if (!a) return RECT{0, 0, 480, 320};
    const QSize area = a->viewport()->size();
    const int step = std::max(1, cascadeStep(a));
    // In an area of 900 by 600 with a step of 30, steps is 600 / 90 = 6. Each child is then 720 by
    // 420, index 6 stands at 180,180 and ends exactly at the area's corner, and index 7 starts
    // again at 0,0.
    const int steps = std::max(0, area.height() / (3 * step));
    const int at = step * (std::max(0, index) % (steps + 1));
    // The lower limits keep a child usable in a very small area, where it may reach past the edge.
    const int width = std::max(area.width() - steps * step, 160);
    const int height = std::max(area.height() - steps * step, 120);
    return RECT{at, at, at + width, at + height};
}

void CMDIFrameWnd::MDICascade()
{
    // Each shown child restored at its step of the cascade, at the default size, the active one on top.
    QMdiArea* a = areaOf(this);
    if (!a) return;
    int k = 0;
    QMdiSubWindow* active = a->activeSubWindow();
    for (QMdiSubWindow* s : a->subWindowList()) {
        // Skipped children take no step, since k grows only for those that are placed.
        if (!s->isVisible() || s->isMinimized()) continue;
        // A maximised window is restored first, so that the geometry set below applies to its
        // normal state.
        if (s->isMaximized()) s->showNormal();
        const RECT r = KVDefaultChildRect(k++);
        s->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        s->raise();
    }
    if (active) active->raise();
}

void CMDIFrameWnd::MDITile(int how)
{
    // Horizontal tiles lie one above the other across the whole area; vertical ones side by side.
    QMdiArea* a = areaOf(this);
    if (!a) return;
    std::vector<QMdiSubWindow*> shown;
    for (QMdiSubWindow* s : a->subWindowList())
        if (s->isVisible() && !s->isMinimized()) shown.push_back(s);
    if (shown.empty()) return;
    const QRect area = a->viewport()->rect();
    const int n = static_cast<int>(shown.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* s = shown[static_cast<std::size_t>(i)];
        if (s->isMaximized()) s->showNormal();
        if (how & MDITILE_HORIZONTAL) {
            // Both edges come from the same formula, so neighbours meet without gaps and the
            // rounding is spread out. A height of 100 for three tiles gives 0 to 33, 33 to 66 and
            // 66 to 100.
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            s->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            s->setGeometry(left, 0, right - left, area.height());
        }
    }
}

void CMDIFrameWnd::MDIIconArrange()
{
    // Minimised children line up along the bottom of the area.
    QMdiArea* a = areaOf(this);
    if (!a) return;
    int x = 0;
    const int bottom = a->viewport()->height();
    for (QMdiSubWindow* s : a->subWindowList())
        if (s->isMinimized()) {
            // Each one starts where the one before it ends, with its lower edge on the area's
            // lower edge.
            s->move(x, bottom - s->height());
            x += s->width();
        }
}

void CMDIFrameWnd::MDINext()
{
    const auto children = Children();
    if (children.size() < 2) return;
    auto it = std::find(children.begin(), children.end(), m_activeChild);
    const std::size_t i = it == children.end() ? 0 : static_cast<std::size_t>(it - children.begin());
    // The remainder wraps round: with three children, the one after the third is the first.
    MDIActivate(children[(i + 1) % children.size()]);
}

// The frame itself when no child is active, so the result is never null.
CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    return m_activeChild ? static_cast<CFrameWnd*>(m_activeChild) : this;
}

// The active view of an MDI frame is its active child's, so the base class functions that ask for
// a view or document work on that child.
CView* CMDIFrameWnd::GetActiveView() const
{
    return m_activeChild ? m_activeChild->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    return m_activeChild ? m_activeChild->GetActiveDocument() : nullptr;
}

// The active child comes first and asks its own view. CWnd's version is called rather than
// CFrameWnd's, which would offer the command to that same view again.
bool CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra)
{
    if (m_activeChild && m_activeChild->OnCmdMsg(id, code, extra)) return true;
    if (CWnd::OnCmdMsg(id, code, extra)) return true;
    if (AfxGetApp() && AfxGetApp()->OnCmdMsg(id, code, extra)) return true;
    return KVFrameworkCommand(id, code, extra);
}

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // A parent that is not an MDI frame is replaced by the main window. Without an area the load
    // fails before anything has been created.
    m_mdiFrame = dynamic_cast<CMDIFrameWnd*>(parent);
    if (!m_mdiFrame) m_mdiFrame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    QMdiArea* area = m_mdiFrame ? areaOf(m_mdiFrame) : nullptr;
    if (!area) return FALSE;
    auto* sub = new QMdiSubWindow;
    // A close must not let Qt delete the widget on its own, as the frame object decides when the
    // window goes.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    sub->setWidget(holder);
    area->addSubWindow(sub);
    KVAdopt(sub, m_mdiFrame, resourceId, style | WS_CHILD, true);
    // The document's icon (its template's resource id), else the program's: never the toolkit's logo.
    HICON icon = resourceId ? LoadIcon(nullptr, resourceId, nullptr) : nullptr;
    sub->setWindowIcon(icon ? QIcon(QPixmap::fromImage(icon->image)) : kvui::ProgramIcon());
    // A new child opens at the next step of the cascade, at the default size; its view may place it afterwards.
    const RECT r = m_mdiFrame->KVDefaultChildRect(static_cast<int>(area->subWindowList().size()) - 1);
    sub->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!m_hAccelTable) LoadAccelTable(resourceId);
    if (m_strTitle.empty() && AfxGetApp()) m_strTitle = AfxGetApp()->m_pszAppName;
    auto alive = KVAdoptedAlive();
    // As in the base class, the handler may have destroyed the child, so the token is checked
    // before any member is used.
    if (WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(context)) == -1 || !*alive) return FALSE;
    if (!OnCreateClient(nullptr, context)) return FALSE;
    return TRUE;
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    ShowWindow(cmdShow < 0 ? SW_SHOW : cmdShow);
    // After the showing, so that KVChildActivated can see the child's real state when it passes on
    // the maximised look.
    if (m_mdiFrame) m_mdiFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIActivate()
{
    if (m_mdiFrame) m_mdiFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize()
{
    if (Widget()) Widget()->showMaximized();
}

void CMDIChildWnd::MDIRestore()
{
    if (Widget()) Widget()->showNormal();
}

void CMDIChildWnd::MDIDestroy()
{
    DestroyWindow();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* d = GetActiveDocument();
    if (Widget()) Widget()->setWindowTitle(ToQ(addToTitle && d ? d->GetTitle() : m_strTitle));
    // The outer title contains this document's name, so it is renewed as well, but only for the
    // active child.
    if (m_mdiFrame && m_mdiFrame->MDIGetActive() == this) m_mdiFrame->OnUpdateFrameTitle(TRUE);
}

// Stops at the child: CMDIFrameWnd::OnCmdMsg goes on to the outer frame and the application
// itself, so these are asked once only.
bool CMDIChildWnd::OnCmdMsg(UINT id, int code, void* extra)
{
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(id, code, extra)) return true;
    return CWnd::OnCmdMsg(id, code, extra);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    CMDIFrameWnd* frame = m_mdiFrame;
    QWidget* sub = Widget();
    // The outer frame lets go first, while the child's widget still exists, and moves the
    // activation to another child.
    if (frame) frame->KVChildGone(this);
    if (auto* s = qobject_cast<QMdiSubWindow*>(sub)) {
        // Taken out of the area before the window is destroyed, so it no longer counts in the
        // lists that cascade, tile and Children use.
        if (QMdiArea* a = s->mdiArea()) a->removeSubWindow(s);
    }
    return CFrameWnd::DestroyWindow();
}

// -------------------------------------------------------------------------------------------- splitter

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    if (rows < 1 || cols < 1 || (rows > 1 && cols > 1)) return FALSE;  // one row or one column of panes
    // Several rows stack from top to bottom; a single row, one pane included, lies from left to
    // right.
    auto* s = new QSplitter(rows > 1 ? Qt::Vertical : Qt::Horizontal, parent ? parent->Widget() : nullptr);
    // Dragging a divider stops at a pane's minimum instead of folding the pane away.
    s->setChildrenCollapsible(false);
    KVAdopt(s, parent, id, style, true);
    m_rows = rows;
    m_cols = cols;
    // One slot for each pane, null until CreateView fills it.
    m_panes.assign(static_cast<std::size_t>(rows * cols), nullptr);
    if (auto* f = dynamic_cast<CFrameWnd*>(parent)) {
        // Inside a frame the splitter moves into the content holder and its layout, so it fills
        // the client area.
        QWidget* holder = contentHolder(f->Widget());
        s->setParent(holder);
        if (holder && holder->layout()) holder->layout()->addWidget(s);
    }
    s->show();
    return TRUE;
}

BOOL CSplitterWnd::CreateView(int row, int col, const std::string& viewClass, SIZE size, CCreateContext* context)
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols) return FALSE;
    auto* view = dynamic_cast<CView*>(KVCreateObject(viewClass));
    if (!view) return FALSE;
    // Works on a copy, so the caller's context keeps its own view class and can serve for the next
    // pane.
    CCreateContext ctx = context ? *context : CCreateContext{};
    ctx.m_pNewViewClass = viewClass;
    // The id tells the pane's place: row 0, column 1 is the first id plus 1, and row 1, column 0
    // is the first id plus 16.
    if (!view->Create(nullptr, {}, WS_CHILD | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), this,
                      static_cast<UINT>(AFX_IDW_PANE_FIRST + row * 16 + col), &ctx)) {
        delete view;
        return FALSE;
    }
    auto* s = static_cast<QSplitter*>(Widget());
    s->insertWidget(row * m_cols + col, view->Widget());
    m_panes[static_cast<std::size_t>(row * m_cols + col)] = view;
    // The first pane made becomes the frame's active view, without notices; later ones leave that
    // choice alone.
    if (auto* f = dynamic_cast<CFrameWnd*>(GetParent()); f && !f->GetActiveView()) f->SetActiveView(view, FALSE);
    return TRUE;
}

// Null for a place outside the grid and for a pane whose view has not been created.
CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols) return nullptr;
    return m_panes[static_cast<std::size_t>(row * m_cols + col)];
}

namespace {
// Gives pane index its ideal size, taking the difference from the panes after it, nearest first; the last
// pane fills what is left, so only its minimum counts. A pane keeps at least its minimum.
void setPaneSize(QSplitter* s, int index, int ideal, int minimum, bool horizontal)
{
    if (!s || index < 0 || index >= s->count()) return;
    auto least = [&](int j) {
        QWidget* w = s->widget(j);
        return w ? (horizontal ? w->minimumWidth() : w->minimumHeight()) : 0;
    };
    if (QWidget* w = s->widget(index)) {
        // Set on the widget itself, so Qt keeps to it later when the user drags or the window
        // shrinks.
        if (horizontal)
            w->setMinimumWidth(std::max(0, minimum));
        else
            w->setMinimumHeight(std::max(0, minimum));
    }
    QList<int> sizes = s->sizes();
    const bool last = index == sizes.size() - 1;
    // The last pane only grows, and only up to its minimum, taking from the panes before it: at 80
    // with a minimum of 100 it takes 20. Any other pane aims at its ideal size, or at its minimum
    // when that is larger.
    int delta = last ? std::max(0, minimum - sizes[index]) : std::max(ideal, minimum) - sizes[index];
    const int step = last ? -1 : 1;
    for (int j = index + step; delta != 0 && j >= 0 && j < sizes.size(); j += step) {
        // From sizes 200, 200, 200 with minimums of 50, an ideal of 400 for the first pane needs
        // 200: the second gives 150, the third 50, and the result is 400, 50, 150. A shrinking
        // pane has a negative delta and hands it all to its nearest neighbour. If the others run
        // out, the pane stays below its ideal.
        const int take = delta > 0 ? std::min(delta, std::max(0, sizes[j] - least(j))) : delta;
        sizes[j] -= take;
        sizes[index] += take;
        delta -= take;
    }
    s->setSizes(sizes);
}
}  // namespace

// Ignored for a splitter with a single column. As only one direction can have more than one pane,
// rows and columns share m_minimum.
void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum)
{
    if (m_cols < 2 || col < 0 || col >= m_cols) return;
    m_minimum.resize(static_cast<std::size_t>(std::max(m_rows, m_cols)), 0);
    m_minimum[static_cast<std::size_t>(col)] = minimum;
    setPaneSize(qobject_cast<QSplitter*>(Widget()), col, ideal, minimum, true);
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    if (m_rows < 2 || row < 0 || row >= m_rows) return;
    m_minimum.resize(static_cast<std::size_t>(std::max(m_rows, m_cols)), 0);
    m_minimum[static_cast<std::size_t>(row)] = minimum;
    setPaneSize(qobject_cast<QSplitter*>(Widget()), row, ideal, minimum, false);
}

// The current size is read from the live splitter, the minimum from what SetColumnInfo stored.
// Both are 0 for a column out of range or a splitter with one column, and the minimum is 0 until
// it has been set.
void CSplitterWnd::GetColumnInfo(int col, int& current, int& minimum) const
{
    auto* s = qobject_cast<QSplitter*>(Widget());
    current = s && m_cols > 1 && col >= 0 && col < s->count() ? s->sizes()[col] : 0;
    minimum = col >= 0 && static_cast<std::size_t>(col) < m_minimum.size() && m_cols > 1
                  ? m_minimum[static_cast<std::size_t>(col)]
                  : 0;
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    auto* s = qobject_cast<QSplitter*>(Widget());
    current = s && m_rows > 1 && row >= 0 && row < s->count() ? s->sizes()[row] : 0;
    minimum = row >= 0 && static_cast<std::size_t>(row) < m_minimum.size() && m_rows > 1
                  ? m_minimum[static_cast<std::size_t>(row)]
                  : 0;
}

void CSplitterWnd::RecalcLayout()
{
    if (Widget()) Widget()->updateGeometry();
}

// ------------------------------------------------------------------------------------- template frames

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other)
{
    // Made by class name; a name that is not registered, or that makes something other than a
    // frame, gives null.
    auto* frame = dynamic_cast<CFrameWnd*>(KVCreateObject(m_frameClass));
    if (!frame) return nullptr;
    // The context travels through LoadFrame to CreateView, which makes the view from the class
    // named here.
    CCreateContext ctx;
    ctx.m_pNewViewClass = m_viewClass;
    ctx.m_pCurrentDoc = doc;
    ctx.m_pNewDocTemplate = this;
    ctx.m_pCurrentFrame = other;
    CWnd* parent = m_mainFrame ? static_cast<CWnd*>(m_mainFrame) : AfxGetMainWnd();
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, parent, &ctx)) {
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    if (frame) frame->InitialUpdateFrame(doc, makeVisible);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const std::string& path, BOOL makeVisible)
{
    return open(path, {}, makeVisible);
}

CDocument* CMultiDocTemplate::OpenNewDocument(const std::function<void(CDocument&)>& prepare, BOOL makeVisible)
{
    return open({}, prepare, makeVisible);
}

// Both public ways in lead here, and an empty path means a new document. Order matters: document,
// frame with its view, prepare, loading, title, first update. The views exist before the data, but
// get their initial update only once it is loaded.
CDocument* CMultiDocTemplate::open(const std::string& path, const std::function<void(CDocument&)>& prepare,
                                   BOOL makeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc) return nullptr;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    // Runs before OnNewDocument, so a document class can use there what the caller has set.
    if (prepare) prepare(*doc);
    const bool ok = path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
    if (!ok) {
        frame->DestroyWindow();  // the document goes with its last view
        return nullptr;
    }
    if (!path.empty())
        doc->SetPathName(path);
    else
        doc->SetTitle("Untitled");
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

// Keeps one document for the template's life: the first call creates it with its frame, later
// calls load into the same object and frame.
CDocument* CSingleDocTemplate::OpenDocumentFile(const std::string& path, BOOL makeVisible)
{
    CDocument* doc = Documents().empty() ? nullptr : Documents().front();
    CFrameWnd* frame = nullptr;
    if (!doc) {
        doc = CreateNewDocument();
        if (!doc) return nullptr;
        // Off because the document is used again: otherwise losing its last view would delete it.
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        if (!frame) return nullptr;
    } else {
        // A refusal comes before anything is touched, so the present document stays as it was.
        if (!doc->SaveModified()) return nullptr;
        if (!doc->Views().empty()) frame = doc->Views().front()->GetParentFrame();
    }
    const bool ok = path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
    if (!ok) return nullptr;
    if (!path.empty()) doc->SetPathName(path);
    if (frame) InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}
