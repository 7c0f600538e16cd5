/*
 * Puts a Win32-style window object over a Qt widget. The event bridge filters the widget's Qt
 * events and turns them into WM_ messages, WindowProc looks each one up in the message map, and
 * messages without an entry fall to DefWindowProc. Widget and window find each other through the
 * widget's "kvwnd" property, set by KVAdopt and cleared by Detach and the destructor. A handler
 * may destroy its own window, so code that continues after a handler holds a copy of the shared
 * alive flag and tests it before touching members. Windows for controls of a resource table are
 * made on first lookup and owned by the window above them.
 */
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/frame.h"
#include "kv/ui/gdi.h"
#include "ui_private.h"

namespace {
// The message being handled, for Default().
struct Frame {
    // Default() compares this with its own window, so a call from outside that window's innermost
    // handler does nothing.
    CWnd* wnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Set by Default() and read by WindowProc after the handler returns; it makes the message
    // count as not handled, so the Qt event goes on to the widget.
    bool wantDefault = false;
};
// A stack, because a handler can send further messages before it returns; the innermost message is
// at the back.
thread_local std::vector<Frame> t_frames;
// The window that called SetCapture last, not owned. The destructor and DestroyWindow clear it, so
// it does not outlive its window.
CWnd* g_capture = nullptr;

// Reads the back pointer stored as an integer in the widget's property; a widget without the
// property yields null. Unlike FromWidget it does not create a window.
CWnd* windowOf(QWidget* w)
{
    return w ? reinterpret_cast<CWnd*>(w->property("kvwnd").value<quintptr>()) : nullptr;
}

// Qt's button set describes the state after the event, so on a release the released button is
// already missing from the flags.
UINT mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Packs both coordinates as signed 16-bit values, x in the low word. The point (-5, 10) becomes
// 0x000AFFFB, so a reader has to sign-extend each half to get -5 back.
LPARAM pointParam(const QPoint& p)
{
    return MAKELPARAM(WORD(std::int16_t(p.x())), WORD(std::int16_t(p.y())));
}

// Called before the message is run, so that a handler asking for the key state finds the modifiers
// of the event it is handling.
void followModifiers(Qt::KeyboardModifiers mods)
{
    KVSetKeyState(VK_SHIFT, mods & Qt::ShiftModifier);
    KVSetKeyState(VK_CONTROL, mods & Qt::ControlModifier);
}
}  // namespace

// ---------------------------------------------------------------------------------------- event bridge

bool kvui::EventBridge::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops Qt from delivering the event to the widget; returning false lets the
    // widget handle it as well. Mouse, key, wheel, context menu and paint events pass on the
    // handler's verdict, while size, focus, activation and show or hide events go on to Qt in any
    // case.
    CWnd* wnd = m_wnd;
    const bool has = true;
    auto handles = [&](UINT msg) {
        return wnd->FindEntry(KVMessageEntry::Message, msg, 0, 0) != nullptr;
    };
    // Runs a message; true when the handler took it (and Qt should not).
    auto run = [&](UINT msg, WPARAM w, LPARAM l) {
        // Without an entry in the message map the event stays with Qt, and DefWindowProc is not
        // run for it.
        if (!handles(msg)) return false;
        // While depth is above zero, the destructor and DestroyWindow use deleteLater for the
        // widget, because Qt is still delivering an event to it.
        ++depth;
        auto alive = wnd->KVAdoptedAlive();
        wnd->WindowProc(msg, w, l);
        // The bridge belongs to the window and has gone with it, so even depth must not be touched
        // here. The event is reported as taken.
        if (!*alive) return true;
        --depth;
        return wnd->KVLastHandled();
    };
    (void)has;
    (void)watched;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        followModifiers(me->modifiers());
        const QPoint p = me->position().toPoint();
        const UINT flags = mouseFlags(me->buttons(), me->modifiers());
        const bool right = me->button() == Qt::RightButton;
        UINT msg = WM_MOUSEMOVE;
        if (event->type() == QEvent::MouseButtonPress) msg = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        if (event->type() == QEvent::MouseButtonRelease) msg = right ? WM_RBUTTONUP : WM_LBUTTONUP;
        if (event->type() == QEvent::MouseButtonDblClick) msg = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
        return run(msg, flags, pointParam(p));
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        followModifiers(ke->modifiers());
        const int vk = kvui::VirtualKeyOf(ke->key(), ke->modifiers());
        // The key goes out as WM_KEYDOWN first; WM_CHAR follows when no handler took that, or when
        // the key has no virtual key code (0).
        bool took = vk && run(WM_KEYDOWN, WPARAM(vk), 1);
        // Control characters are held back: Ctrl+A carries the text 0x01 and Enter 0x0D, both
        // below 0x20, so they produce no WM_CHAR.
        if (!took && !ke->text().isEmpty() && ke->text()[0].unicode() >= 0x20)
            took = run(WM_CHAR, WPARAM(ke->text()[0].unicode()), 1);
        return took;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        followModifiers(ke->modifiers());
        const int vk = kvui::VirtualKeyOf(ke->key(), ke->modifiers());
        return vk && run(WM_KEYUP, WPARAM(vk), 1);
    }
    case QEvent::Paint:
        // Windows drawn by their class paint from their own paint event.
        if (dynamic_cast<kvui::KVWidget*>(watched)) return false;
        // A handler that takes WM_PAINT replaces the control's own drawing. If it calls Default(),
        // the event counts as not handled and the control paints itself too.
        return run(WM_PAINT, 0, 0);
    case QEvent::Resize: {
        const QSize s = static_cast<QResizeEvent*>(event)->size();
        UINT kind = wnd->Widget() && wnd->Widget()->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // Width goes in the low word and height in the high word: 640 by 480 gives 0x01E00280. The
        // result is ignored because the widget needs the resize for its own layout.
        run(WM_SIZE, kind, MAKELPARAM(WORD(s.width()), WORD(s.height())));
        return false;
    }
    case QEvent::Close: {
        // Closing is the window's decision: WM_CLOSE, whose default destroys it.
        event->ignore();
        // WindowProc is called directly and not through run, since run skips a message without a
        // handler and the default that destroys the window would never be reached. Raising depth
        // makes DestroyWindow defer the widget's deletion until its close event is over.
        ++depth;
        auto alive = wnd->KVAdoptedAlive();
        wnd->WindowProc(WM_CLOSE, 0, 0);
        if (*alive) --depth;
        return true;
    }
    case QEvent::FocusIn: run(WM_SETFOCUS, 0, 0); return false;
    case QEvent::FocusOut: run(WM_KILLFOCUS, 0, 0); return false;
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(event);
        // Qt counts 120 for one notch of a common wheel, the same unit as WM_MOUSEWHEEL, so no
        // scaling is needed. The position sent with it is in screen coordinates, unlike that of
        // the other mouse messages.
        const int delta = we->angleDelta().y();
        return run(WM_MOUSEWHEEL,
                   MAKEWPARAM(WORD(mouseFlags(we->buttons(), we->modifiers())), WORD(std::int16_t(delta))),
                   pointParam(we->globalPosition().toPoint()));
    }
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(event);
        return run(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd->GetSafeHwnd()), pointParam(ce->globalPos()));
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
        // Qt sends activation events to the child widgets of a window too; this keeps WM_ACTIVATE
        // to the top level.
        if (!wnd->Widget() || !wnd->Widget()->isWindow()) return false;
        const bool on = event->type() == QEvent::WindowActivate;
        // On deactivation the newly active window goes along in lParam. It is null when the
        // activation left the application, since Qt then has no active window.
        CWnd* other = on ? nullptr : CWnd::FromWidget(QApplication::activeWindow());
        run(WM_ACTIVATE, on ? WA_ACTIVE : WA_INACTIVE,
            reinterpret_cast<LPARAM>(other ? other->GetSafeHwnd() : nullptr));
        return false;
    }
    case QEvent::Show: run(WM_SHOWWINDOW, TRUE, 0); return false;
    case QEvent::Hide: run(WM_SHOWWINDOW, FALSE, 0); return false;
    default: return false;
    }
}

// ------------------------------------------------------------------------------------------------ CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : d(std::make_unique<KVWndPrivate>())
{
    kvui::EnsureApp();
    kvui::InstallKeyHook();
}

// The alive flag falls first, so callers further up the stack see that the window is gone. Child
// window objects are freed before the widget, while the widgets they refer to still exist. This
// path sends no WM_DESTROY and does not call PostNcDestroy; that is DestroyWindow's work.
CWnd::~CWnd()
{
    *d->alive = false;
    if (g_capture == this) g_capture = nullptr;
    for (auto& [id, t] : d->timers) delete t;
    d->timers.clear();
    if (d->serial) kvui::Dispatcher::Get().Unregister(d->serial);
    d->ownedChildren.clear();
    if (d->widget) {
        d->widget->removeEventFilter(d->bridge.get());
        if (auto* sa = qobject_cast<QAbstractScrollArea*>(d->widget.data()))
            sa->viewport()->removeEventFilter(d->bridge.get());
        // Setting an invalid QVariant removes the property. A widget that is not owned lives on,
        // and windowOf must not find the dead window through it.
        d->widget->setProperty("kvwnd", QVariant());
        if (d->owned) {
            if (d->bridge && d->bridge->depth > 0)
                d->widget->deleteLater();
            else
                delete d->widget.data();
        }
    }
}

// The flag is shared, so a caller's copy stays readable after the window has been deleted.
std::shared_ptr<bool> CWnd::KVAdoptedAlive() const
{
    return d->alive;
}

QWidget* CWnd::Widget() const
{
    return d->widget.data();
}

// A handle is the window object itself, as KVAdopt sets m_hWnd to this. The cast reads the object,
// so the handle has to be null or point to a live one; null and objects of another kind give null.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    return dynamic_cast<CWnd*>(hwnd);
}

// Returns the window already tied to the widget, or makes one when the widget carries a "kvid".
// Any other widget, such as a helper inside a Qt control, gives null.
CWnd* CWnd::FromWidget(QWidget* widget)
{
    if (!widget) return nullptr;
    if (CWnd* w = windowOf(widget)) return w;
    if (!widget->property("kvid").isValid()) return nullptr;
    // A control of a resource table: its window object belongs to the window of its parent widget.
    CWnd* parent = nullptr;
    // Takes the nearest ancestor that already has a window; windowOf is used so that the search
    // creates none on the way.
    for (QWidget* p = widget->parentWidget(); p && !parent; p = p->parentWidget()) parent = windowOf(p);
    CWnd* made = kvui::MakeControlWindow(widget);
    if (!made) return nullptr;
    // The widget is adopted as not owned, because its parent widget deletes it. Only the window
    // object goes into the parent's ownedChildren.
    made->KVAdopt(widget, parent, static_cast<UINT>(widget->property("kvid").toInt()),
                  static_cast<DWORD>(widget->property("kvstyle").toUInt()), false);
    if (parent) parent->d->ownedChildren.emplace_back(made);
    return made;
}

// Ties this window to a widget. With owned set, the window deletes the widget when it ends. Create
// passes true; Attach and FromWidget pass false.
void CWnd::KVAdopt(QWidget* widget, CWnd* parent, UINT id, DWORD style, bool owned)
{
    d->widget = widget;
    d->owned = owned;
    m_parent = parent;
    m_id = static_cast<int>(id);
    m_style = style;
    m_hWnd = this;
    // A serial from an earlier adoption or from CreateMessageOnly is kept, so messages posted to
    // it still name this window.
    if (!d->serial) d->serial = kvui::Dispatcher::Get().Register(this);
    widget->setProperty("kvwnd", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    if (!widget->property("kvid").isValid()) widget->setProperty("kvid", static_cast<int>(id));
    if (!d->bridge) d->bridge = std::make_unique<kvui::EventBridge>(this);
    widget->installEventFilter(d->bridge.get());
    // A scroll area gets its mouse and paint events on the viewport, a widget of its own, so the
    // filter has to sit on both.
    if (auto* sa = qobject_cast<QAbstractScrollArea*>(widget)) sa->viewport()->installEventFilter(d->bridge.get());
    // Comes last, so that the hook finds the handle, the id, the style and the event filter in
    // place.
    KVWidgetReady();
}

// Takes a widget over from the window that has it now. It fails for a null widget or when this
// window already has one. The former window object stays alive without a widget, and its parent
// becomes the parent here.
BOOL CWnd::Attach(QWidget* widget)
{
    if (!widget || d->widget) return FALSE;
    CWnd* previous = windowOf(widget);
    CWnd* parent = previous ? previous->m_parent : nullptr;
    if (!parent)
        for (QWidget* p = widget->parentWidget(); p && !parent; p = p->parentWidget()) parent = windowOf(p);
    // Has to come before KVAdopt: a later Detach would wipe the "kvwnd" property that now points
    // to the new window.
    if (previous) previous->Detach();
    KVAdopt(widget, parent, static_cast<UINT>(widget->property("kvid").toInt()),
            static_cast<DWORD>(widget->property("kvstyle").toUInt()), false);
    return TRUE;
}

// Unties the widget without deleting it and hands it to the caller. Timers, serial and parent
// stay, so posted messages still have a target; DestroyWindow ends timers and serial itself.
QWidget* CWnd::Detach()
{
    QWidget* w = d->widget.data();
    if (w) {
        w->removeEventFilter(d->bridge.get());
        if (auto* sa = qobject_cast<QAbstractScrollArea*>(w)) sa->viewport()->removeEventFilter(d->bridge.get());
        w->setProperty("kvwnd", QVariant());
    }
    d->widget = nullptr;
    m_hWnd = nullptr;
    return w;
}

// GetDlgItem may have made a plain window for the control a moment ago; Attach then takes the
// widget from it. A control already tied to this window counts as success.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return item && item != this ? Attach(item->Widget()) : (item == this);
}

BOOL CWnd::Create(const char*, const std::string& windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (d->widget) return FALSE;
    QWidget* w = KVMakeWidget(parent ? parent->Widget() : nullptr);
    if (!(style & WS_CHILD) || !parent) w->setWindowTitle(kvui::ToQ(windowName));
    KVAdopt(w, parent, id, style, true);
    // The rectangle holds edges, not a size: {10, 10, 210, 110} gives 200 by 100. An inverted
    // rectangle is cut to size zero.
    w->setGeometry(rect.left, rect.top, std::max(0, int(rect.right - rect.left)),
                   std::max(0, int(rect.bottom - rect.top)));
    if (style & WS_DISABLED) w->setEnabled(false);
    if (style & (WS_HSCROLL | WS_VSCROLL)) kvui::AddWindowScrollBars(this, style);
    // Both parameters are 0, so a WM_CREATE handler gets no creation data. A result of -1 cancels
    // the creation and the widget is destroyed again before it was shown.
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (style & WS_VISIBLE) w->show();
    return TRUE;
}

QWidget* CWnd::KVMakeWidget(QWidget* parent)
{
    return new kvui::KVWidget(parent);
}

// Gives the window a handle and a serial but no widget. Posting and timers work, while calls such
// as ShowWindow return at their check for a missing widget.
BOOL CWnd::CreateMessageOnly()
{
    m_hWnd = this;
    if (!d->serial) d->serial = kvui::Dispatcher::Get().Register(this);
    return TRUE;
}

// Ends the window but not the C++ object. WM_DESTROY goes out first, while widget and children
// still exist for the handler. Detach clears the handle, so a second call returns FALSE.
BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    auto alive = d->alive;
    WindowProc(WM_DESTROY, 0, 0);
    // The WM_DESTROY handler may have deleted the object, and the destructor has then done the
    // rest.
    if (!*alive) return TRUE;
    for (auto& [id, t] : d->timers) delete t;
    d->timers.clear();
    if (g_capture == this) g_capture = nullptr;
    if (d->serial) {
        kvui::Dispatcher::Get().Unregister(d->serial);
        d->serial = 0;
    }
    // Widget and ownership are noted before Detach, which clears d->widget.
    QPointer<QWidget> w = d->widget;
    const bool owned = d->owned;
    d->ownedChildren.clear();
    Detach();
    if (w && owned) {
        w->hide();
        if (d->bridge && d->bridge->depth > 0)
            w->deleteLater();
        else
            delete w.data();
    }
    // Nothing of the object is touched after this call, so an override can delete it.
    PostNcDestroy();
    return TRUE;
}

// By default the object outlives its window and can be given a new one with Create.
void CWnd::PostNcDestroy()
{
}

// ------------------------------------------------------------------------------------------ messages

LRESULT CWnd::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Another thread goes through the dispatcher, so the handler does not run on the caller's
    // thread. A window without a handle has no such route and is called directly.
    if (kvui::IsUiThread() || !m_hWnd) return WindowProc(message, wParam, lParam);
    return kvui::Dispatcher::Get().SendAcross(d->serial, message, wParam, lParam);
}

bool CWnd::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages are addressed by serial, not by pointer. The serial is 0 before adoption and after
    // DestroyWindow, and posting then returns false.
    return d->serial && kvui::Dispatcher::Get().Post(d->serial, message, wParam, lParam, nullptr);
}

bool CWnd::PostText(UINT message, WPARAM wParam, const std::string& text)
{
    // The text is copied into a string that the queued message owns, so the caller's string may go
    // at once.
    return d->serial &&
           kvui::Dispatcher::Get().Post(d->serial, message, wParam, 0, std::make_unique<std::string>(text));
}

// Commands and notices go to OnCommand and OnNotify, the rest through the message map.
// m_lastHandled tells the event bridge whether Qt should still see the event.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_lastHandled = false;
    // A command or notice may end the window (Exit, Close): nothing of it is touched after that.
    if (message == WM_COMMAND) {
        auto alive = d->alive;
        if (OnCommand(wParam, lParam)) {
            if (*alive) m_lastHandled = true;
            return 0;
        }
        return *alive ? DefWindowProc(message, wParam, lParam) : 0;
    }
    if (message == WM_NOTIFY) {
        auto alive = d->alive;
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) {
            if (*alive) m_lastHandled = true;
            return r;
        }
        return *alive ? DefWindowProc(message, wParam, lParam) : 0;
    }
    const KVMessageEntry* e = FindEntry(KVMessageEntry::Message, message, 0, 0);
    if (!e) return DefWindowProc(message, wParam, lParam);
    auto alive = d->alive;
    t_frames.push_back({this, message, wParam, lParam});
    const LRESULT r = kvui::Guarded([&] { return e->call(this, wParam, lParam); },
                                    message == WM_PAINT || message == WM_ERASEBKGND ? kvui::ReportMode::Later
                                                                                    : kvui::ReportMode::Now);
    // Read from the frame and not from the window, which the handler may have deleted.
    const bool wantDefault = t_frames.back().wantDefault;
    t_frames.pop_back();
    // Set after the handler, since a nested message to the same window resets the flag on its way
    // in.
    if (*alive) m_lastHandled = !wantDefault;
    return r;
}

// Runs the default for the message being handled, with its original parameters. Outside a handler
// of this window it returns 0.
LRESULT CWnd::Default()
{
    if (t_frames.empty() || t_frames.back().wnd != this) return 0;
    Frame& f = t_frames.back();
    // Set before the call, because the default may send further messages; these grow t_frames and
    // can move the frame that f refers to.
    f.wantDefault = true;
    return DefWindowProc(f.message, f.wParam, f.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // DestroyWindow may end in the object's deletion, so the function returns without touching a
    // member.
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_SETTEXT: SetWindowText(lParam ? reinterpret_cast<const char*>(lParam) : ""); return TRUE;
    case WM_GETTEXT: {
        const std::string t = GetWindowText();
        // A size of 0 has to leave here, as wParam - 1 would wrap to a huge count below.
        if (!lParam || wParam == 0) return 0;
        // wParam counts the closing zero. "Hello" with a size of 4 copies "Hel" and the zero, and
        // returns 3.
        const std::size_t n = std::min<std::size_t>(t.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), t.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_SETCURSOR: return FALSE;
    default: return 0;
    }
}

// The id sits in the low word. The notice code in the high word is signed: a code of -1 arrives as
// 0xFFFF and is turned back into -1.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A menu's or an accelerator's command (no control window) is a plain command whatever its HIWORD.
    const int code = lParam ? int(std::int16_t(HIWORD(wParam))) : CN_COMMAND;
    return OnCmdMsg(id, code, nullptr) ? TRUE : FALSE;
}

// The handler gets the result pointer in place of wParam and writes its answer there; its return
// value is dropped. A matching entry counts as handled whatever it answered, and the result stays
// 0 if it wrote nothing.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr) return FALSE;
    const KVMessageEntry* e = FindEntry(KVMessageEntry::Notify, WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
    if (!e) return FALSE;
    kvui::Guarded([&] { return e->call(this, reinterpret_cast<WPARAM>(result), lParam); });
    return TRUE;
}

void CWnd::KVNotifyParent(int code)
{
    // The non-zero window in lParam is what makes OnCommand read the code instead of taking this
    // for a menu command.
    if (CWnd* p = GetParent())
        p->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(m_id), WORD(code)), reinterpret_cast<LPARAM>(m_hWnd));
}

// Fills in the sender's fields and waits for the parent's answer, so the header may live on the
// caller's stack. Without a parent the answer is 0.
LRESULT CWnd::KVNotifyParent(NMHDR& hdr, int code)
{
    hdr.hwndFrom = m_hWnd;
    hdr.idFrom = static_cast<UINT_PTR>(m_id);
    hdr.code = code;
    CWnd* p = GetParent();
    return p ? p->SendMessage(WM_NOTIFY, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(&hdr)) : 0;
}

std::vector<CWnd*> CWnd::Children() const
{
    std::vector<CWnd*> out;
    if (!d->widget) return out;
    // Looks at direct children and may create window objects for controls not asked for before;
    // helper widgets without a "kvid" or a window are left out.
    for (QWidget* c : d->widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (CWnd* w = FromWidget(c)) out.push_back(w);
    return out;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    for (CWnd* c : Children()) {
        c->SendMessage(message, wParam, lParam);
        if (deep) c->SendMessageToDescendants(message, wParam, lParam, deep);
    }
}

// --------------------------------------------------------------------------------- state and placement

BOOL CWnd::ShowWindow(int cmd)
{
    QWidget* w = d->widget;
    if (!w) return FALSE;
    // The return value is the visibility before the call, not success.
    const BOOL was = w->isVisible();
    switch (cmd) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: w->showMinimized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->showNormal(); break;
    default: w->show(); break;
    }
    if (cmd == SW_HIDE)
        m_style &= ~WS_VISIBLE;
    else
        m_style |= WS_VISIBLE;
    // A child of a multiple-document frame shown by a command that activates becomes the active child (and so
    // follows the frame's maximised state).
    if (cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_SHOWMAXIMIZED)
        if (auto* child = dynamic_cast<CMDIChildWnd*>(this); child && child->GetMDIFrame())
            child->GetMDIFrame()->MDIActivate(child);
    return was;
}

BOOL CWnd::IsWindowVisible() const
{
    // A window counts as visible when it and its parents are not hidden, also before the top level is shown.
    QWidget* w = d->widget;
    if (!w) return FALSE;
    for (QWidget* p = w; p; p = p->parentWidget()) {
        // A top-level window that was never shown or hidden by code lacks this attribute and does
        // not count as hidden, so controls of a dialog still being set up report visible. The walk
        // stops at the first window: a hidden owner does not matter.
        if (p->isHidden() && (p->isWindow() ? p->testAttribute(Qt::WA_WState_ExplicitShowHide) : true)) return FALSE;
        if (p->isWindow()) break;
    }
    return TRUE;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    QWidget* w = d->widget;
    if (!w) return FALSE;
    // Returns the state before the call. Qt also reports a widget as disabled when its parent is.
    const BOOL wasDisabled = !w->isEnabled();
    w->setEnabled(enable != 0);
    if (enable)
        m_style &= ~WS_DISABLED;
    else
        m_style |= WS_DISABLED;
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return d->widget && d->widget->isEnabled();
}

BOOL CWnd::IsIconic() const
{
    return d->widget && d->widget->isMinimized();
}

BOOL CWnd::IsZoomed() const
{
    return d->widget && d->widget->isMaximized();
}

void CWnd::SetWindowText(const std::string& text)
{
    QWidget* w = d->widget;
    if (!w) return;
    const QString t = kvui::ToQ(text);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // A new text shows from its start, the caret before it, as an edit given a text does.
        e->setText(t);
        e->setCursorPosition(0);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->setPlainText(QString(t).replace("\r\n", "\n"));
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A combo box with a fixed list has no text of its own to set, so the call leaves it
        // unchanged.
        if (c->isEditable()) c->setEditText(t);
    } else
        w->setWindowTitle(t);
}

std::string CWnd::GetWindowText() const
{
    QWidget* w = d->widget;
    if (!w) return {};
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return kvui::FromQ(b->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return kvui::FromQ(e->text());
    // Reverses the line-end change of SetWindowText: "a\r\nb" is kept as "a\nb" and comes back
    // with four characters.
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return kvui::FromQ(pe->toPlainText().replace("\n", "\r\n"));
    if (auto* l = qobject_cast<QLabel*>(w)) return kvui::FromQ(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return kvui::FromQ(g->title());
    if (auto* c = qobject_cast<QComboBox*>(w)) return kvui::FromQ(c->currentText());
    return kvui::FromQ(w->windowTitle());
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (QWidget* w = d->widget) {
        w->setGeometry(x, y, std::max(0, width), std::max(0, height));
        if (repaint) w->update();
    }
}

void CWnd::MoveWindow(const RECT& r, BOOL repaint)
{
    MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}

// The window to insert after is ignored, so the stacking order does not change. Geometry is set
// before showing, so the window appears in its new place; with both show and hide flags, hide
// wins.
BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* w = d->widget;
    if (!w) return FALSE;
    QRect g = w->geometry();
    if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) g.setSize(QSize(std::max(0, cx), std::max(0, cy)));
    w->setGeometry(g);
    if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    return TRUE;
}

void CWnd::GetWindowRect(RECT* rect) const
{
    QWidget* w = d->widget;
    if (!rect) return;
    if (!w) {
        *rect = RECT{};
        return;
    }
    // A top-level window is measured with its title bar and frame, a child by its own area mapped
    // to the screen. Right and bottom are exclusive: 300 wide at x = 100 ends at 400.
    const QPoint tl = w->isWindow() ? w->frameGeometry().topLeft() : w->mapToGlobal(QPoint(0, 0));
    const QSize s = w->isWindow() ? w->frameGeometry().size() : w->size();
    *rect = RECT{tl.x(), tl.y(), tl.x() + s.width(), tl.y() + s.height()};
}

void CWnd::GetClientRect(RECT* rect) const
{
    QWidget* w = d->widget;
    if (!rect) return;
    QSize s = w ? w->size() : QSize();
    if (auto* sw = dynamic_cast<kvui::ScrollingWidget*>(w)) s = sw->clientSize();
    s -= kvui::WindowScrollBarSpace(this);
    // The viewport's size replaces what was worked out above, scroll bar space included. The
    // "kvwholeclient" property lets a scroll area count its whole widget as client area.
    if (auto* sa = qobject_cast<QAbstractScrollArea*>(w); sa && !w->property("kvwholeclient").toBool()) {
        s = sa->viewport()->size();
        // A control that has not shown yet lays its viewport out only when it first shows (a list's columns set
        // up in OnInitDialog read this): its client area is then the inside of its frame, less the scroll bars
        // it always shows.
        if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
            s = sa->contentsRect().size();
            if (sa->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
                s.rwidth() -= sa->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sa);
            if (sa->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
                s.rheight() -= sa->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sa);
            // With bars 16 wide on both sides, an inside of 200 by 100 leaves 184 by 84. A control
            // smaller than its bars would go negative and is cut to zero.
            s = s.expandedTo(QSize(0, 0));
        }
    }
    *rect = RECT{0, 0, s.width(), s.height()};
}

void CWnd::ClientToScreen(POINT* p) const
{
    if (!p || !d->widget) return;
    const QPoint g = d->widget->mapToGlobal(QPoint(p->x, p->y));
    p->x = g.x();
    p->y = g.y();
}

// Maps the two corners one by one, which keeps the size. Without a widget the values stay as they
// are.
void CWnd::ClientToScreen(RECT* r) const
{
    if (!r) return;
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(POINT* p) const
{
    if (!p || !d->widget) return;
    const QPoint c = d->widget->mapFromGlobal(QPoint(p->x, p->y));
    p->x = c.x();
    p->y = c.y();
}

void CWnd::ScreenToClient(RECT* r) const
{
    if (!r) return;
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const
{
    QWidget* w = d->widget;
    if (!p || !w) return FALSE;
    // Minimised is tested first, because a window minimised from the maximised state can carry
    // both states in Qt.
    p->showCmd = w->isMinimized()   ? SW_SHOWMINIMIZED
                 : w->isMaximized() ? SW_SHOWMAXIMIZED
                 : w->isHidden()    ? SW_HIDE
                                    : SW_SHOWNORMAL;
    const QRect g = w->isMaximized() || w->isMinimized() ? w->normalGeometry() : w->geometry();
    // Adds width and height instead of using QRect's right() and bottom(), which name the last
    // pixel inside and are one less.
    p->rcNormalPosition = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p)
{
    if (!p || !d->widget) return FALSE;
    // The rectangle is set before the show state, so that a window about to be maximised has it as
    // the normal size to return to.
    MoveWindow(p->rcNormalPosition, TRUE);
    ShowWindow(static_cast<int>(p->showCmd));
    return TRUE;
}

void CWnd::CenterWindow(CWnd* alternate)
{
    QWidget* w = d->widget;
    if (!w) return;
    QWidget* over = alternate && alternate->Widget() ? alternate->Widget() : w->parentWidget();
    QRect area = over ? QRect(over->mapToGlobal(QPoint(0, 0)), over->size())
                      : (w->screen() ? w->screen()->availableGeometry() : QRect(0, 0, 1024, 768));
    QRect g = w->frameGeometry();
    // Centres the outer frame in screen coordinates. In a 1000 by 600 area at the origin, a 400 by
    // 200 window lands at (300, 200).
    g.moveCenter(area.center());
    // A child's position counts from its parent, so the screen point is mapped back; a widget that
    // is not a window has a parent.
    if (w->isWindow())
        w->move(g.topLeft());
    else
        w->move(w->parentWidget()->mapFromGlobal(g.topLeft()));
}

void CWnd::BringWindowToTop()
{
    if (d->widget) d->widget->raise();
}

BOOL CWnd::SetForegroundWindow()
{
    if (!d->widget) return FALSE;
    QWidget* top = d->widget->window();
    top->raise();
    top->activateWindow();
    // Platforms without a window manager (offscreen) take the activation from the application.
    if (QApplication::activeWindow() != top) QApplication::setActiveWindow(top);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    const DWORD old = m_style;
    // Removal comes before adding, so a bit named in both ends up set. Just the disabled and
    // visible bits act on the widget, and only when they changed; the others are merely recorded.
    m_style = (m_style & ~remove) | add;
    if ((old ^ m_style) & WS_DISABLED) EnableWindow(!(m_style & WS_DISABLED));
    if ((old ^ m_style) & WS_VISIBLE) ShowWindow(m_style & WS_VISIBLE ? SW_SHOW : SW_HIDE);
    return old != m_style;
}

// ---------------------------------------------------------------------------------------------- family

CWnd* CWnd::SetParent(CWnd* parent)
{
    CWnd* old = m_parent;
    m_parent = parent;
    if (d->widget) {
        // Qt hides a widget when its parent changes, so one that was visible has to be shown
        // again.
        const bool visible = d->widget->isVisible();
        d->widget->setParent(parent ? parent->Widget() : nullptr);
        if (visible) d->widget->show();
    }
    return old;
}

CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* w = this;
    while (w->m_parent) w = w->m_parent;
    return const_cast<CWnd*>(w);
}

CWnd* CWnd::GetDlgItem(int id) const
{
    QWidget* w = d->widget;
    if (!w) return nullptr;
    // Searches the whole tree below the widget, not just direct children, and takes the first
    // match when an id occurs twice.
    for (QWidget* c : w->findChildren<QWidget*>()) {
        const QVariant v = c->property("kvid");
        if (v.isValid() && v.toInt() == id) {
            // A control of a nested window belongs to that window, not to this one.
            return FromWidget(c);
        }
    }
    return nullptr;
}

int CWnd::SetDlgCtrlID(int id)
{
    const int old = m_id;
    m_id = id;
    // GetDlgItem searches by this property and not by m_id, so the two have to change together.
    if (d->widget) d->widget->setProperty("kvid", id);
    return old;
}

void CWnd::SetDlgItemText(int id, const std::string& text)
{
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, std::string& text) const
{
    text = GetDlgItemText(id);
    return static_cast<int>(text.size());
}

std::string CWnd::GetDlgItemText(int id) const
{
    CWnd* c = GetDlgItem(id);
    return c ? c->GetWindowText() : std::string();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    // The value 4294967295 is written as "-1" when signed and with its ten digits otherwise.
    SetDlgItemText(id, isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value));
}

// Spaces around the number are allowed, anything else makes it fail: " 12 " gives 12, "12a" and an
// empty text give 0. Since 0 is also a valid value, translated is what tells them apart.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    const std::string t = GetDlgItemText(id);
    char* end = nullptr;
    const char* s = t.c_str();
    while (*s == ' ') ++s;
    // The conversion sets errno on overflow but does not clear it, so an older error would make a
    // good number fail.
    errno = 0;
    // An unsigned "-1" is wrapped by strtoull and becomes -1 again in the cast, so the check v >=
    // 0 rejects it. 3000000000 passes as unsigned but is beyond INT32_MAX as signed.
    const long long v = isSigned ? std::strtoll(s, &end, 10) : static_cast<long long>(std::strtoull(s, &end, 10));
    while (end && *end == ' ') ++end;
    const bool ok = end != s && end && *end == 0 && errno == 0 &&
                    (isSigned ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= 0 && v <= UINT32_MAX));
    if (translated) *translated = ok;
    return ok ? static_cast<UINT>(v) : 0;
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    if (CWnd* c = GetDlgItem(id)) {
        if (auto* b = qobject_cast<QAbstractButton*>(c->Widget())) {
            // Only a check box knows the third state; for other buttons a 2 means checked.
            if (auto* cb = qobject_cast<QCheckBox*>(b); cb && check == 2) {
                cb->setTristate(true);
                cb->setCheckState(Qt::PartiallyChecked);
            } else {
                // A radio button of an exclusive group can be cleared from code, leaving none of them checked.
                QButtonGroup* g = b->group();
                const bool exclusive = g && g->exclusive() && check == 0;
                if (exclusive) g->setExclusive(false);
                b->setChecked(check != 0);
                if (exclusive) g->setExclusive(true);
            }
        }
    }
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    CWnd* c = GetDlgItem(id);
    auto* b = c ? qobject_cast<QAbstractButton*>(c->Widget()) : nullptr;
    if (!b) return 0;
    if (auto* cb = qobject_cast<QCheckBox*>(b)) return cb->checkState() == Qt::PartiallyChecked ? 2 : cb->isChecked();
    return b->isChecked() ? 1 : 0;
}

void CWnd::CheckRadioButton(int first, int last, int check)
{
    // Checks one button and clears the others in the range; ids without a button are skipped. A
    // check outside the range clears them all.
    for (int id = first; id <= last; ++id) {
        CWnd* c = GetDlgItem(id);
        auto* b = c ? qobject_cast<QAbstractButton*>(c->Widget()) : nullptr;
        if (!b) continue;
        // Radio buttons of one group exclude each other by the layer's rule, not Qt's.
        const bool exclusive = b->autoExclusive();
        // Qt refuses to clear the checked button of an auto-exclusive set, so the rule is lifted
        // for the change and then put back.
        b->setAutoExclusive(false);
        b->setChecked(id == check);
        b->setAutoExclusive(exclusive);
    }
}

int CWnd::GetCheckedRadioButton(int first, int last) const
{
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id)) return id;
    return 0;
}

// ----------------------------------------------------------------------------- focus, capture, timers

CWnd* CWnd::SetFocus()
{
    CWnd* old = GetFocus();
    if (d->widget) d->widget->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus()
{
    // The focus can sit on a widget inside a control, such as the line edit of an editable combo
    // box, so the search climbs to the first widget that has or can get a window.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (CWnd* c = FromWidget(w)) return c;
    return nullptr;
}

CWnd* CWnd::SetCapture()
{
    CWnd* old = g_capture;
    g_capture = this;
    if (d->widget) d->widget->grabMouse();
    return old;
}

CWnd* CWnd::GetCapture()
{
    return g_capture;
}

void CWnd::Invalidate(BOOL)
{
    if (auto* kw = dynamic_cast<kvui::KVWidget*>(d->widget.data())) kw->dirty = true;
    if (d->widget) {
        d->widget->update();
        // The viewport is a separate widget, and updating the scroll area around it does not
        // repaint it.
        if (auto* sa = qobject_cast<QAbstractScrollArea*>(d->widget.data())) sa->viewport()->update();
    }
}

void CWnd::InvalidateRect(const RECT* r, BOOL erase)
{
    if (!r) return Invalidate(erase);
    if (auto* kw = dynamic_cast<kvui::KVWidget*>(d->widget.data())) kw->dirty = true;
    if (d->widget) d->widget->update(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

// Paints before returning, where Invalidate only queues a repaint.
void CWnd::UpdateWindow()
{
    if (auto* kw = dynamic_cast<kvui::KVWidget*>(d->widget.data())) {
        kw->paintNow();
        kw->update();
    } else if (d->widget) {
        d->widget->repaint();
    }
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*)
{
    if (!m_hWnd) return 0;
    // An id already in use keeps its timer and its connection and is restarted with the new
    // interval, so one tick does not send WM_TIMER twice.
    QTimer*& t = d->timers[id];
    if (!t) {
        t = new QTimer;
        auto alive = d->alive;
        QObject::connect(t, &QTimer::timeout, [this, id, alive] {
            if (*alive) WindowProc(WM_TIMER, id, 0);
        });
    }
    // An interval of 0 would fire on each pass of the event loop, so it is raised to 1
    // millisecond.
    t->start(static_cast<int>(std::max<UINT>(elapse, 1)));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    auto it = d->timers.find(id);
    if (it == d->timers.end()) return FALSE;
    it->second->stop();
    // KillTimer may be called from this timer's own WM_TIMER handler, while the timer is still
    // emitting, so its deletion waits for the event loop.
    it->second->deleteLater();
    d->timers.erase(it);
    return TRUE;
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // Noted before the checks, so a window without a widget keeps it too. A null or invalid font
    // leaves the widget's present font in place.
    m_font = font;
    if (!d->widget || !font || !font->IsValid()) return;
    d->widget->setFont(kvui::QtFont(*font));
    if (redraw) d->widget->update();
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    return ::MessageBox(m_hWnd, text, caption, type);
}

BOOL ReleaseCapture()
{
    // The capturing window may have lost its widget since; the record is cleared even then, and
    // the result is TRUE also when nothing was captured.
    if (g_capture && g_capture->Widget()) g_capture->Widget()->releaseMouse();
    g_capture = nullptr;
    return TRUE;
}
