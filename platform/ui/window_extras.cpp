// System metrics and parameters, deferred moves, activation, icons, and what top-level windows carry
// beside their widgets: the caption-icon button, the system menu on the background, sizing by hit test
// within the track limits, and the colours controls ask their parent for.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

#include <cstdio>
#include <cstring>
#include <vector>

#include "kv/ui/dc.h"
#include "kv/ui/dialog.h"
#include "kv/ui/system.h"
#include "ui_private.h"
#include "window_extras.h"

using kvui::FromQ;

// ------------------------------------------------------------------------------------------- metrics

namespace {
QRect screenGeometry(bool available)
{
    // Qt knows its screens once the application object exists. Without a primary screen the
    // callers still get a usable size, 1024 by 768.
    kvui::EnsureApp();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return QRect(0, 0, 1024, 768);
    return available ? s->availableGeometry() : s->geometry();
}

int styleMetric(QStyle::PixelMetric m)
{
    kvui::EnsureApp();
    return QApplication::style()->pixelMetric(m);
}

// Qt reports a pixel size of -1 for fonts set in points, and the size is then computed: 9 points
// at 96 dpi give 9 * 96 / 72 = 12 pixels. The height is stored as a negative number, which in a
// LOGFONT means character height and not cell height. Longer family names are cut to fit
// lfFaceName.
LOGFONT logFontOf(const QFont& f)
{
    LOGFONT lf;
    const int px = f.pixelSize() > 0 ? f.pixelSize()
                                     : static_cast<int>(f.pointSizeF() * kvui::ScreenDpi() / 72.0 + 0.5);
    lf.lfHeight = -px;
    lf.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = f.italic();
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", FromQ(f.family()).c_str());
    return lf;
}
}  // namespace

// Answers in pixels from three sources: the primary screen, the Qt style, and fixed numbers. The
// virtual screen is taken to be the primary one, even with several monitors. An index without a
// case gives 0, which a caller cannot tell from a real zero.
int GetSystemMetrics(int index)
{
    const QRect screen = screenGeometry(false), work = screenGeometry(true);
    const int scroll = styleMetric(QStyle::PM_ScrollBarExtent);
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return screen.width();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return screen.height();
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: return work.width();
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED: return work.height();
    // The largest track size goes 12 pixels beyond the screen: 1932 on a screen 1920 wide.
    // ApplyTrackLimits starts from this value.
    case SM_CXMAXTRACK: return screen.width() + 12;
    case SM_CYMAXTRACK: return screen.height() + 12;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return scroll;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return scroll;
    case SM_CYCAPTION:
    case SM_CXSIZE:
    case SM_CYSIZE: return styleMetric(QStyle::PM_TitleBarHeight);
    case SM_CYMENU: return QFontMetrics(QApplication::font()).height() + 6;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    // Reports one monitor even when Qt lists none, in step with the fallback size in
    // screenGeometry.
    case SM_CMONITORS: return std::max<int>(1, static_cast<int>(QGuiApplication::screens().size()));
    default: return 0;
    }
}

// Answers three queries and returns FALSE for other actions, leaving value untouched. The size and
// flag arguments are ignored, so value must point to a complete structure of the type that the
// action expects.
BOOL SystemParametersInfo(UINT action, UINT, void* value, UINT)
{
    if (!value) return FALSE;
    kvui::EnsureApp();
    switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICS*>(value);
        *m = NONCLIENTMETRICS{};
        m->iBorderWidth = 1;
        m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
        m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
        m->iSmCaptionWidth = m->iSmCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 4;
        m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU);
        const LOGFONT text = logFontOf(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        LOGFONT title = logFontOf(QFontDatabase::systemFont(QFontDatabase::TitleFont));
        m->lfCaptionFont = title;
        m->lfSmCaptionFont = title;
        m->lfMenuFont = text;
        m->lfStatusFont = logFontOf(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
        m->lfMessageFont = text;
        return TRUE;
    }
    case SPI_GETICONTITLELOGFONT:
        *static_cast<LOGFONT*>(value) = logFontOf(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        return TRUE;
    case SPI_GETWORKAREA: {
        // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last
        // pixel itself. Adding the width to the left edge gives 1920 for a screen 1920 wide, where
        // right() would give 1919.
        const QRect w = screenGeometry(true);
        *static_cast<RECT*>(value) = RECT{w.left(), w.top(), w.left() + w.width(), w.top() + w.height()};
        return TRUE;
    }
    default: return FALSE;
    }
}

// ------------------------------------------------------------------------------------- deferred moves

struct KVDeferredMoves {
    struct Move {
        // Not owned: the window has to exist until EndDeferWindowPos has run.
        CWnd* wnd;
        int x, y, cx, cy;
        UINT flags;
    };
    std::vector<Move> moves;
};

// The caller holds the batch until EndDeferWindowPos, or a failed DeferWindowPos, deletes it. The
// count just reserves room, so more moves may follow; a negative count gives null.
HDWP BeginDeferWindowPos(int count)
{
    if (count < 0) return nullptr;
    auto* m = new KVDeferredMoves;
    m->moves.reserve(static_cast<std::size_t>(count));
    return m;
}

// Use the returned handle from here on: an unknown window deletes the whole batch and gives null.
// Null passes through later calls and makes EndDeferWindowPos return FALSE, so a caller may check
// at the end alone. The window to insert after is ignored.
HDWP DeferWindowPos(HDWP moves, HWND wnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!moves) return nullptr;
    CWnd* w = CWnd::FromHandle(wnd);
    if (!w || !w->GetSafeHwnd()) {
        std::fprintf(stderr, "DeferWindowPos: no such window; the batch is dropped\n");
        delete moves;
        return nullptr;
    }
    moves->moves.push_back({w, x, y, cx, cy, flags});
    return moves;
}

BOOL EndDeferWindowPos(HDWP moves)
{
    if (!moves) return FALSE;
    // Every window takes its place before any of them repaints.
    std::vector<QWidget*> tops;
    // Collects each top-level window once, however many of its children move, and turns its
    // repainting off.
    for (const auto& m : moves->moves)
        if (QWidget* w = m.wnd->Widget(); w && w->window() && !std::count(tops.begin(), tops.end(), w->window())) {
            tops.push_back(w->window());
            w->window()->setUpdatesEnabled(false);
        }
    // The moves run in the order in which they were added, so a later one for the same window
    // wins.
    for (const auto& m : moves->moves) m.wnd->SetWindowPos(nullptr, m.x, m.y, m.cx, m.cy, m.flags);
    // Turning updates on again makes Qt schedule the repaint that was held back.
    for (QWidget* t : tops) t->setUpdatesEnabled(true);
    delete moves;
    return TRUE;
}

// ------------------------------------------------------------------------------------------ activation

HWND GetActiveWindow()
{
    CWnd* w = CWnd::GetActiveWindow();
    return w ? w->GetSafeHwnd() : nullptr;
}

HWND GetForegroundWindow()
{
    // Foreground and active are the same here. Both know just this application's windows, so the
    // answer is null while another program has the activation.
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND wnd)
{
    CWnd* w = CWnd::FromHandle(wnd);
    return w ? w->SetForegroundWindow() : FALSE;
}

CWnd* CWnd::GetActiveWindow()
{
    kvui::EnsureApp();
    return CWnd::FromWidget(QApplication::activeWindow());
}

CWnd* CWnd::GetForegroundWindow()
{
    return GetActiveWindow();
}

CWnd* CWnd::SetActiveWindow()
{
    // Read before the change, because the return value is the window that was active until now.
    CWnd* old = GetActiveWindow();
    if (QWidget* w = Widget()) {
        QWidget* top = w->window();
        top->activateWindow();
        // Platforms without a window manager (offscreen) take the activation from the application.
        if (QApplication::activeWindow() != top) QApplication::setActiveWindow(top);
    }
    return old;
}

// ----------------------------------------------------------------------------------------------- icons

HICON CreateIconIndirect(const ICONINFO* info)
{
    // The image comes from the colour bitmap, so an icon described by a mask alone gives null.
    if (!info || !info->hbmColor || !info->hbmColor->KVImage()) return nullptr;
    // The conversion makes a separate image with an alpha channel; the caller's bitmaps are not
    // changed and the icon does not refer to them.
    QImage colour = kvui::ImageOf(*info->hbmColor).convertToFormat(QImage::Format_ARGB32);
    if (colour.isNull()) return nullptr;
    if (info->hbmMask && info->hbmMask->KVImage()) {
        const QImage& mask = kvui::ImageOf(*info->hbmMask);
        // A light mask pixel makes the icon pixel fully transparent. The loops stop at the smaller
        // of the two sizes: with a 48-pixel image and a 32-pixel mask, what lies outside the mask
        // keeps its own alpha.
        for (int y = 0; y < colour.height() && y < mask.height(); ++y)
            for (int x = 0; x < colour.width() && x < mask.width(); ++x)
                if (qGray(mask.pixel(x, y)) > 127) colour.setPixel(x, y, 0);
    }
    auto* icon = new KVIcon;
    icon->image = colour;
    icon->hotX = static_cast<int>(info->xHotspot);
    icon->hotY = static_cast<int>(info->yHotspot);
    icon->icon = info->fIcon != 0;
    return icon;
}

// WindowExtras stores the handle and not a copy, and showPin reads the image again, so an icon
// must not be destroyed while a window still has it set. Null is accepted and gives FALSE.
BOOL DestroyIcon(HICON icon)
{
    delete icon;
    return icon != nullptr;
}

CSize KVIconSize(HICON icon)
{
    return icon ? CSize(icon->image.width(), icon->image.height()) : CSize();
}

// Returns the pixel as it looks on white, since a COLORREF has no alpha. A channel of 100 at alpha
// 128 gives (100 * 128 + 255 * 127) / 255 = 177, and a fully transparent pixel gives white. A null
// icon or a point outside the image gives CLR_NONE.
COLORREF KVIconPixel(HICON icon, int x, int y)
{
    if (!icon || !icon->image.valid(x, y)) return CLR_NONE;
    const QRgb p = icon->image.pixel(x, y);
    const int a = qAlpha(p);
    auto over = [a](int c) {
        return (c * a + 255 * (255 - a)) / 255;
    };
    return RGB(over(qRed(p)), over(qGreen(p)), over(qBlue(p)));
}

// -------------------------------------------------------------------------------------- window extras

namespace kvui {

WindowExtras::WindowExtras(QWidget* owner) : QObject(owner)
{
    // Extras finds the object by this name, so the two strings must match. As a child of the
    // widget it is deleted together with it.
    setObjectName("kvextras");
}

WindowExtras* Extras(QWidget* widget, bool create)
{
    if (!widget) return nullptr;
    // Direct children only; otherwise a window could be handed the extras of one of its controls.
    if (auto* e = widget->findChild<WindowExtras*>("kvextras", Qt::FindDirectChildrenOnly)) return e;
    return create ? new WindowExtras(widget) : nullptr;
}

namespace {
QIcon qtIcon(HICON icon)
{
    return icon ? QIcon(QPixmap::fromImage(icon->image)) : QIcon();
}

// The caption-icon button sits in the top-right corner of the client area, above the controls.
void placePin(QWidget* w)
{
    WindowExtras* e = Extras(w, false);
    if (!e || !e->pin) return;
    // At least 20 by 20 pixels, and 2 pixels from the top and right edges: in a window 400 wide, a
    // 20-pixel button starts at 378.
    const QSize s = e->pin->sizeHint().expandedTo(QSize(20, 20));
    e->pin->setGeometry(w->width() - s.width() - 2, 2, s.width(), s.height());
    // Controls made after the button would otherwise lie on top of it.
    e->pin->raise();
}

void showPin(CWnd* wnd)
{
    QWidget* w = wnd->Widget();
    WindowExtras* e = Extras(w, true);
    // The button prefers the small icon, while the window icon set in CWnd::SetIcon prefers the
    // big one.
    HICON shown = e->small ? e->small : e->big;
    if (!e->pin) {
        auto* b = new QToolButton(w);
        b->setObjectName("kvcaptionicon");
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(16, 16));
        // The command sent by a click may destroy the window. The shared flag and the guarded
        // pointer outlive it, so the handler can check them before and after SendMessage without
        // touching a dead object.
        auto alive = wnd->KVAdoptedAlive();
        QPointer<WindowExtras> extras = e;
        QObject::connect(b, &QToolButton::clicked, b, [wnd, b, alive, extras] {
            if (!*alive) return;
            // The point is the button's bottom-left corner on the screen, where a menu can drop
            // down. The cast through int16 keeps negative coordinates: -5 travels as 65531 and
            // reads back as -5 when taken as signed.
            const QPoint at = b->mapToGlobal(QPoint(0, b->height()));
            wnd->SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU,
                             MAKELPARAM(WORD(std::int16_t(at.x())), WORD(std::int16_t(at.y()))));
            // Down or up as the icon now shown says, not as the click left it.
            if (*alive && extras) b->setChecked((extras->small ? extras->small : extras->big) != extras->first);
        });
        e->pin = b;
    }
    // The first icon shown stands for the unpressed state and is then kept; a different one shows
    // the button pressed.
    if (!e->first) e->first = shown;
    e->pin->setChecked(shown != e->first);
    e->pin->setIcon(qtIcon(shown));
    e->pin->setVisible(shown != nullptr);
    placePin(w);
}

bool sizingCode(LRESULT hit)
{
    // Relies on the sizing codes being consecutive, from HTLEFT (10) to HTBOTTOMRIGHT (17).
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

// Presses on a top-level window's client area: the window's hit test decides whether they size it.
class FrameFilter : public QObject {
public:
    // A child of the widget, so it is deleted with it. The shared flag is kept because the CWnd
    // may go first.
    explicit FrameFilter(CWnd* wnd) : QObject(wnd->Widget()), m_wnd(wnd), m_alive(wnd->KVAdoptedAlive()) { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The flag has to be tested first, since m_wnd may be dangling once it is false.
        if (!*m_alive || watched != m_wnd->Widget()) return false;
        QWidget* w = m_wnd->Widget();
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton) return false;
            const LRESULT hit = hitTest(me->globalPosition().toPoint());
            if (!sizingCode(hit)) return false;
            // A nonzero edge marks a drag in progress; the sizing codes start at 10, so 0 is free
            // to mean none.
            m_edge = static_cast<int>(hit);
            m_start = me->globalPosition().toPoint();
            m_startGeometry = w->geometry();
            // The window is asked for its limits again at each drag, so an answer that depends on
            // its current state is up to date.
            ApplyTrackLimits(m_wnd);
            return true;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (!m_edge) {
                // No drag is running, so the pointer just shows what a press here would do. The
                // event goes on to the widget.
                const LRESULT hit = hitTest(me->globalPosition().toPoint());
                if (hit == HTBOTTOMRIGHT || hit == HTTOPLEFT)
                    w->setCursor(Qt::SizeFDiagCursor);
                else if (hit == HTBOTTOMLEFT || hit == HTTOPRIGHT)
                    w->setCursor(Qt::SizeBDiagCursor);
                else if (hit == HTLEFT || hit == HTRIGHT)
                    w->setCursor(Qt::SizeHorCursor);
                else if (hit == HTTOP || hit == HTBOTTOM)
                    w->setCursor(Qt::SizeVerCursor);
                else
                    w->unsetCursor();
                return false;
            }
            drag(me->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!m_edge) return false;
            // The release point counts as the last move, in case no move event came for it.
            drag(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            m_edge = 0;
            return true;
        case QEvent::ContextMenu: {
            // The background's menu, unless the window makes its own.
            if (m_wnd->FindEntry(KVMessageEntry::Message, WM_CONTEXTMENU, 0, 0)) return false;
            WindowExtras* e = Extras(w, false);
            // A window that never filled its system menu gets none on its background.
            if (!e || !e->systemMenu || e->systemMenu->GetMenuItemCount() == 0) return false;
            TrackSystemMenu(m_wnd, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::Show:
            // The frame's thickness is known once the window is shown, so limits computed earlier
            // may have left it out.
            ApplyTrackLimits(m_wnd);
            placePin(w);
            return false;
        case QEvent::Resize: placePin(w); return false;
        default: return false;
        }
    }

private:
    LRESULT hitTest(QPoint screen)
    {
        // Without a hit-test handler the answer is HTCLIENT, which is no sizing code, so such a
        // window is not sized by this filter.
        if (!m_wnd->FindEntry(KVMessageEntry::Message, WM_NCHITTEST, 0, 0)) return HTCLIENT;
        return m_wnd->SendMessage(WM_NCHITTEST, 0,
                                  MAKELPARAM(WORD(std::int16_t(screen.x())), WORD(std::int16_t(screen.y()))));
    }
    // Works from the geometry at the press and not from the last step, so moves past a limit do
    // not add up, and the edge meets the pointer again when it comes back.
    void drag(QPoint now)
    {
        const QPoint d = now - m_start;
        QRect g = m_startGeometry;
        if (m_edge == HTRIGHT || m_edge == HTTOPRIGHT || m_edge == HTBOTTOMRIGHT) g.setRight(g.right() + d.x());
        if (m_edge == HTLEFT || m_edge == HTTOPLEFT || m_edge == HTBOTTOMLEFT) g.setLeft(g.left() + d.x());
        if (m_edge == HTBOTTOM || m_edge == HTBOTTOMLEFT || m_edge == HTBOTTOMRIGHT) g.setBottom(g.bottom() + d.y());
        if (m_edge == HTTOP || m_edge == HTTOPLEFT || m_edge == HTTOPRIGHT) g.setTop(g.top() + d.y());
        QWidget* w = m_wnd->Widget();
        // Limits the size first and then places the moving edge from the fixed one. Take a left
        // edge at 100, a width of 300 and a minimum of 200: dragging right by 150 leaves a width
        // of 150, which is raised to 200. The right edge stays at 399, so left becomes 399 - 200 +
        // 1 = 200. The 1 is there because QRect::right() is the last pixel inside.
        const QSize s = g.size().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
        // An edge that cannot go further stops; the opposite edge stays where it was.
        if (m_edge == HTLEFT || m_edge == HTTOPLEFT || m_edge == HTBOTTOMLEFT)
            g.setLeft(g.right() - s.width() + 1);
        else
            g.setWidth(s.width());
        if (m_edge == HTTOP || m_edge == HTTOPLEFT || m_edge == HTTOPRIGHT)
            g.setTop(g.bottom() - s.height() + 1);
        else
            g.setHeight(s.height());
        w->setGeometry(g);
    }
    CWnd* m_wnd;
    std::shared_ptr<bool> m_alive;
    int m_edge = 0;
    QPoint m_start;
    QRect m_startGeometry;
};
}  // namespace

void InstallWindowFrame(CWnd* wnd)
{
    // Each call adds another filter, so call it once per window. A null window, or one without a
    // widget, is ignored.
    if (QWidget* w = wnd ? wnd->Widget() : nullptr) w->installEventFilter(new FrameFilter(wnd));
}

void ApplyTrackLimits(CWnd* wnd)
{
    QWidget* w = wnd ? wnd->Widget() : nullptr;
    if (!w || !w->isWindow()) return;
    const bool sizable = (wnd->GetStyle() & WS_THICKFRAME) != 0;
    // Fixed-size windows keep the limits they have. A window with its own hit test counts as
    // sizable, because FrameFilter can size it without WS_THICKFRAME.
    if (!sizable && !wnd->FindEntry(KVMessageEntry::Message, WM_NCHITTEST, 0, 0)) return;
    // The limits are window sizes; the widget's are of the client area within the frame.
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    MINMAXINFO mm;
    // These defaults go in before the message, so a handler needs to change just the fields it
    // cares about.
    mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    mm.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    wnd->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    // With a frame 8 pixels wider than the client area, a minimum track width of 136 becomes a
    // widget minimum of 128. A frame larger than the limit gives 0 and not a negative size.
    const QSize lo(std::max(0, int(mm.ptMinTrackSize.x) - frame.width()),
                   std::max(0, int(mm.ptMinTrackSize.y) - frame.height()));
    // Kept at or above the minimum, so a handler that returns a maximum below its minimum does not
    // produce contradictory limits.
    QSize hi(std::max(lo.width(), int(mm.ptMaxTrackSize.x) - frame.width()),
             std::max(lo.height(), int(mm.ptMaxTrackSize.y) - frame.height()));
    hi = hi.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    w->setMinimumSize(lo);
    w->setMaximumSize(hi);
}

// Shows a temporary copy of the window's system menu with Close added at the end, and sends the
// choice as WM_SYSCOMMAND with the screen point. The stored menu is not changed.
void TrackSystemMenu(CWnd* wnd, QPoint screen)
{
    QWidget* w = wnd ? wnd->Widget() : nullptr;
    WindowExtras* e = Extras(w, false);
    CMenu menu;
    menu.CreatePopupMenu();
    if (e && e->systemMenu) {
        const auto& items = e->systemMenu->Items();
        // Leading and trailing separators are trimmed: separator, A, separator, B, separator shows
        // as A, separator, B, followed by the separator before Close. Submenus are left out of the
        // copy.
        std::size_t first = 0, last = items.size();
        while (first < last && items[first].separator) ++first;
        while (last > first && items[last - 1].separator) --last;
        for (std::size_t i = first; i < last; ++i) {
            const CMenu::Item& it = items[i];
            if (it.separator)
                menu.AppendMenu(MF_SEPARATOR);
            else if (!it.popupRef)
                menu.AppendMenu(MF_STRING | (it.enabled ? 0 : MF_GRAYED), it.id, it.text);
        }
        // Without items of its own the menu is just Close, with no separator above it.
        if (last > first) menu.AppendMenu(MF_SEPARATOR);
    }
    menu.AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    // No update-UI: system commands are always there.
    const UINT chosen = static_cast<UINT>(
        menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x(), screen.y(), nullptr));
    // 0 means that the menu was dismissed, and nothing is sent.
    if (chosen)
        wnd->SendMessage(WM_SYSCOMMAND, chosen,
                         MAKELPARAM(WORD(std::int16_t(screen.x())), WORD(std::int16_t(screen.y()))));
}

void SetDialogTitleButtons(QWidget* dialog, DWORD style)
{
    // CustomizeWindowHint turns off Qt's default title-bar buttons, so the dialog gets those added
    // below. Call this before the dialog is shown, because setWindowFlags hides a visible widget.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // A template that spells out its title bar (WS_CAPTION) has the close button only with WS_SYSMENU; one that
    // names no title-bar styles at all has the standard modal frame's, with the close button.
    if ((style & WS_SYSMENU) || !(style & WS_CAPTION)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    dialog->setWindowFlags(flags);
}

void ActivateOwner(QWidget* owner)
{
    // An open modal window or popup keeps the activation; taking it away could close the popup or
    // put the owner in front of the modal window.
    if (!owner || !owner->isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    if (QApplication::activeWindow() == owner) return;
    owner->activateWindow();
}

QIcon ProgramIcon()
{
    QIcon icon = QApplication::windowIcon();
    // An application without an icon gets a transparent 16 by 16 one, so the result is not null.
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        icon = QIcon(blank);
    }
    return icon;
}

// --------------------------------------------------------------------------------------- control colours

namespace {
QColor qcolor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Asks the parent for a control's colours each time the control is about to paint, and puts the
// answer into its palette. One filter serves many controls, so it must hold no state about a
// particular one. It returns false throughout, so the widget still does its own painting
// afterwards.
class ColorFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        CWnd* control = CWnd::FromWidget(w);
        // A dialog asks itself for its background; a control asks its parent.
        const bool dialog = dynamic_cast<CDialog*>(control) != nullptr;
        CWnd* parent = !control ? nullptr : dialog ? control : control->GetParent();
        // Without a WM_CTLCOLOR handler the control keeps its palette and nothing is computed.
        if (!parent || !parent->FindEntry(KVMessageEntry::Message, WM_CTLCOLOR, 0, 0)) return false;
        const QPalette::ColorRole textRole = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                                                     qobject_cast<QTextEdit*>(w) || qobject_cast<QListWidget*>(w)
                                                 ? QPalette::Text
                                             : qobject_cast<QAbstractButton*>(w) ? QPalette::ButtonText
                                                                                 : QPalette::WindowText;
        // Text fields and lists draw their background with Base, other widgets with Window, so the
        // colour has to go into the role that the widget uses.
        const QPalette::ColorRole backRole = textRole == QPalette::Text ? QPalette::Base : QPalette::Window;
        // The defaults come from the application's palette and not from the widget's. The widget's
        // palette may hold the previous answer, and a handler that stops setting a colour would
        // then not get the default back.
        const QPalette base = QApplication::palette(w);
        const QColor text0 = base.color(textRole), back0 = base.color(backRole);
        CDC dc;
        // The handler sets its colours on a recording DC, from which they are read back; nothing
        // it draws there reaches the screen.
        dc.CreateRecording(w->width(), w->height());
        dc.SetTextColor(RGB(text0.red(), text0.green(), text0.blue()));
        dc.SetBkColor(RGB(back0.red(), back0.green(), back0.blue()));
        auto* brush = reinterpret_cast<CBrush*>(parent->SendMessage(WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc),
                                                                    reinterpret_cast<LPARAM>(control->GetSafeHwnd())));
        QColor text = qcolor(dc.GetTextColor());
        QColor back = back0;
        bool fill = false;
        // A usable brush decides the background. Otherwise, a null brush included, a background
        // colour that the handler changed counts, provided the mode is still OPAQUE. If neither
        // applies, the default stays and nothing is filled.
        if (brush && brush->IsValid() && brush->m_log.lbStyle != BS_NULL) {
            back = qcolor(brush->m_log.lbColor);
            fill = true;
        } else if (dc.GetBkMode() == OPAQUE && dc.GetBkColor() != RGB(back0.red(), back0.green(), back0.blue())) {
            back = qcolor(dc.GetBkColor());
            fill = true;
        }
        if (dialog) {
            // Only the background: the dialog's palette would pass the colours on to every control.
            if (fill) QPainter(w).fillRect(w->rect(), back);
            return false;
        }
        QPalette p = w->palette();
        const QPalette wanted = [&] {
            QPalette q = p;
            // The Disabled group is left alone, so a disabled control keeps its grey look.
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                q.setColor(group, textRole, text);
                q.setColor(group, backRole, back);
                if (backRole == QPalette::Window) q.setColor(group, QPalette::Button, back);
            }
            return q;
        }();
        if (wanted != p) w->setPalette(wanted);  // the next paint is asked again, and finds nothing to change
        if (fill) {
            // The block ends this painter before the widget opens its own; Qt allows one active
            // painter on a widget at a time.
            QPainter painter(w);
            painter.fillRect(w->rect(), back);
        }
        return false;
    }
};
}  // namespace

void InstallControlColors(QWidget* control)
{
    // Made on first use and shared by the controls. Installing it twice on one control does no
    // harm, since Qt keeps a filter once per object.
    static ColorFilter* filter = new ColorFilter;
    if (control) control->installEventFilter(filter);
}

}  // namespace kvui

// Works out the WM_CTLCOLOR type from the widget's class. A dialog is tested first, so one
// embedded in another window also counts as a dialog. Read-only or disabled line and plain-text
// edits report as static, as they do on Windows. Whatever is not recognised, an unknown handle
// included, is static too.
UINT KVCtlColorType(HWND control)
{
    CWnd* c = CWnd::FromHandle(control);
    QWidget* w = c ? c->Widget() : nullptr;
    if (!w) return CTLCOLOR_STATIC;
    if (w->isWindow() || dynamic_cast<CDialog*>(c)) return CTLCOLOR_DLG;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->isReadOnly() || !e->isEnabled() ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->isReadOnly() || !e->isEnabled() ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
    if (qobject_cast<QTextEdit*>(w)) return CTLCOLOR_EDIT;
    if (qobject_cast<QListWidget*>(w)) return CTLCOLOR_LISTBOX;
    if (qobject_cast<QComboBox*>(w)) return CTLCOLOR_EDIT;
    if (qobject_cast<QPushButton*>(w)) return CTLCOLOR_BTN;
    return CTLCOLOR_STATIC;
}

// Copies the Windows class name that callers compare against and returns its length without the
// terminator; 0 means no window or no buffer. Dialogs and plain windows get a general name, which
// the kvkind property of a control replaces.
int GetClassName(HWND wnd, char* name, int size)
{
    CWnd* c = CWnd::FromHandle(wnd);
    QWidget* w = c ? c->Widget() : nullptr;
    if (!w || !name || size <= 0) return 0;
    std::string cls = dynamic_cast<CDialog*>(c) ? "#32770" : "AfxWnd";
    const QVariant kind = w->property("kvkind");
    if (kind.isValid()) {
        switch (static_cast<KVCtl>(kind.toInt())) {
        case KVCtl::Static: cls = "Static"; break;
        // Check boxes, radio buttons and group boxes are all of class Button on Windows, so the
        // name does not tell them apart.
        case KVCtl::PushButton:
        case KVCtl::CheckBox:
        case KVCtl::RadioButton:
        case KVCtl::GroupBox: cls = "Button"; break;
        case KVCtl::Edit: cls = "Edit"; break;
        case KVCtl::ComboBox: cls = "ComboBox"; break;
        case KVCtl::ListBox: cls = "ListBox"; break;
        case KVCtl::ListView: cls = "SysListView32"; break;
        case KVCtl::Progress: cls = "msctls_progress32"; break;
        case KVCtl::Slider: cls = "msctls_trackbar32"; break;
        case KVCtl::Spin: cls = "msctls_updown32"; break;
        case KVCtl::Tab: cls = "SysTabControl32"; break;
        case KVCtl::Grid: cls = "MFCGridCtrl"; break;
        case KVCtl::RichEdit: cls = "RichEdit20A"; break;
        case KVCtl::MonthCalendar: cls = "SysMonthCal32"; break;
        default: break;
        }
    }
    // One byte is kept for the terminator: a buffer of 5 receives "Comb" for ComboBox, and the
    // result is 4.
    const int n = std::min<int>(size - 1, static_cast<int>(cls.size()));
    std::memcpy(name, cls.data(), static_cast<std::size_t>(n));
    name[n] = 0;
    return n;
}

CBrush* GetSysColorBrush(int index)
{
    // The cache owns the brushes, so callers must not delete them, and the pointers stay valid as
    // more are added. A brush keeps the colour it had when its index was first asked for.
    static std::map<int, std::unique_ptr<CBrush>> brushes;
    auto& b = brushes[index];
    if (!b) b = std::make_unique<CBrush>(GetSysColor(index));
    return b.get();
}

// --------------------------------------------------------------------------------- CWnd: icons, menus

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    QWidget* w = Widget();
    if (!w) return nullptr;
    kvui::WindowExtras* e = kvui::Extras(w, true);
    // Refers to the stored handle itself, so the assignment below replaces it; null clears the
    // slot.
    HICON& slot = bigIcon ? e->big : e->small;
    HICON old = slot;
    slot = icon;
    if (w->isWindow()) {
        // The pixmap is a copy, so the window icon does not depend on the handle. If both slots
        // are empty, the previous window icon stays.
        if (HICON caption = e->big ? e->big : e->small) w->setWindowIcon(QIcon(QPixmap::fromImage(caption->image)));
        // The caption-icon button is the pin of modeless (tool) dialogs.
        if (auto* dialog = dynamic_cast<CDialog*>(this); dialog && !dialog->KVIsModal()) kvui::showPin(this);
    }
    // The window does not delete icons; the previous one goes back to the caller.
    return old;
}

HICON CWnd::GetIcon(BOOL bigIcon) const
{
    // Asks without creating, so looking for an icon adds nothing to the widget.
    kvui::WindowExtras* e = kvui::Extras(Widget(), false);
    return e ? (bigIcon ? e->big : e->small) : nullptr;
}

// The menu is made empty on first request, because TrackSystemMenu adds Close itself. Revert
// replaces it with a new empty one and returns null; pointers from earlier calls are then invalid.
CMenu* CWnd::GetSystemMenu(BOOL revert)
{
    kvui::WindowExtras* e = kvui::Extras(Widget(), true);
    if (!e) return nullptr;
    if (revert || !e->systemMenu) {
        e->systemMenu = std::make_unique<CMenu>();
        e->systemMenu->CreatePopupMenu();
    }
    return revert ? nullptr : e->systemMenu.get();
}
