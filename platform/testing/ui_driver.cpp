/*
 * Plays mouse and keyboard input into a window's Qt widget, and also reads its geometry or saves
 * its picture for a test. Input calls end by pumping messages, so that work the input queued can
 * run before the test looks at the result. Modifiers go two ways, in the Qt event and in the
 * layer's own key state. A null window, or one without a widget, makes an input call do nothing.
 */
#include "kv/testing/ui_driver.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "kv/sys/folders.h"
#include "kv/ui/app.h"
#include "kv/ui/messages.h"

namespace kvtest {

namespace {
Qt::KeyboardModifiers mods(unsigned m)
{
    Qt::KeyboardModifiers q;
    if (m & Shift) q |= Qt::ShiftModifier;
    if (m & Ctrl) q |= Qt::ControlModifier;
    return q;
}

// The widget that takes the mouse: a scroll area's viewport.
QWidget* target(CWnd* wnd)
{
    QWidget* w = wnd ? wnd->Widget() : nullptr;
    if (auto* sa = qobject_cast<QAbstractScrollArea*>(w)) return sa->viewport();
    return w;
}

// Letters and digits map by their distance from the first, so 'C' becomes Key_A + 2, which is
// Key_C. A key not listed here becomes Key_unknown.
Qt::Key qtKey(int vk)
{
    if (vk >= 'A' && vk <= 'Z') return Qt::Key(Qt::Key_A + (vk - 'A'));
    if (vk >= '0' && vk <= '9') return Qt::Key(Qt::Key_0 + (vk - '0'));
    switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_SPACE: return Qt::Key_Space;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_F2: return Qt::Key_F2;
    default: return Qt::Key_unknown;
    }
}

// Holds the modifier keys for the layer's key state while an input event runs.
struct HeldKeys {
    // Code that asks for the key state, not the event's modifiers, sees the same keys. The object
    // must live until the event has been handled.
    explicit HeldKeys(unsigned m)
    {
        KVSetKeyState(VK_SHIFT, m & Shift);
        KVSetKeyState(VK_CONTROL, m & Ctrl);
    }
    // Both keys end up released, whatever their state was before, so two of these must not be
    // nested.
    ~HeldKeys()
    {
        KVSetKeyState(VK_SHIFT, false);
        KVSetKeyState(VK_CONTROL, false);
    }
};
}  // namespace

void Click(CWnd* wnd, unsigned modifiers)
{
    QWidget* w = target(wnd);
    if (!w) return;
    // The centre is taken from the same widget that receives the click, so for a scroll area it is
    // the viewport's.
    ClickAt(wnd, CPoint(w->width() / 2, w->height() / 2), modifiers);
}

void ClickAt(CWnd* wnd, CPoint point, unsigned modifiers, bool right, bool doubleClick)
{
    QWidget* w = target(wnd);
    if (!w) return;
    // Declared ahead of the events, so it is released only after the pump at the end, and queued
    // handlers still see the keys held.
    HeldKeys keys(modifiers);
    const QPoint p(point.x, point.y);
    const Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    if (doubleClick) {
        // The single click goes first, so handlers see it before the double click, as they would
        // from a real mouse.
        QTest::mouseClick(w, b, mods(modifiers), p);
        QTest::mouseDClick(w, b, mods(modifiers), p);
    } else {
        QTest::mouseClick(w, b, mods(modifiers), p);
    }
    KVPumpMessages();
}

void Drag(CWnd* wnd, const std::vector<CPoint>& path, unsigned modifiers)
{
    QWidget* w = target(wnd);
    if (!w || path.empty()) return;
    HeldKeys keys(modifiers);
    auto at = [](CPoint p) {
        return QPoint(p.x, p.y);
    };
    QTest::mousePress(w, Qt::LeftButton, mods(modifiers), at(path.front()));
    for (std::size_t i = 1; i < path.size(); ++i) {
        // Moves carry the held button and keys, as a window system gives them.
        const QPointF p(at(path[i]));
        // No button caused the move, so the first button argument is none, while the second says
        // that the left one is down.
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods(modifiers));
        // Sent directly and not queued, so each point of the path is handled before the next.
        QApplication::sendEvent(w, &move);
    }
    // The release repeats the last point; a path of one point is a press and release in place.
    QTest::mouseRelease(w, Qt::LeftButton, mods(modifiers), at(path.back()));
    KVPumpMessages();
}

void ClickItem(CWnd* parent, int id, unsigned modifiers)
{
    // An id with no control gives a null window, which Click() ignores.
    Click(parent ? parent->GetDlgItem(id) : nullptr, modifiers);
}

void Type(CWnd* wnd, const std::string& text)
{
    QWidget* w = wnd ? wnd->Widget() : nullptr;
    if (!w) return;
    // Keys go to the widget itself, not to a scroll area's viewport as the mouse does.
    w->setFocus();
    QTest::keyClicks(w, QString::fromUtf8(text.c_str()));
    KVPumpMessages();
}

void PressKey(CWnd* wnd, int vk, unsigned modifiers)
{
    QWidget* w = wnd ? wnd->Widget() : nullptr;
    if (!w) return;
    HeldKeys keys(modifiers);
    QTest::keyClick(w, qtKey(vk), mods(modifiers));
    KVPumpMessages();
}

CRect Geometry(CWnd* wnd)
{
    QWidget* w = wnd ? wnd->Widget() : nullptr;
    if (!w) return {};
    const QRect g = w->geometry();
    // QRect::right() is one less than left plus width, so the far edges are computed: left 10 and
    // width 100 give 110, not 109.
    return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

bool RenderToPng(CWnd* wnd, const std::string& path)
{
    QWidget* w = wnd ? wnd->Widget() : nullptr;
    if (!w) return false;
    // Lets pending changes take effect before the picture is taken.
    KVPumpMessages();
    return w->grab().save(QString::fromStdString(path), "PNG");
}

std::string ArtefactPath(const std::string& name)
{
    const char* env = std::getenv("KV_TEST_ARTEFACTS");
    // An empty variable counts as unset, and the folder is then made from the program's own
    // location.
    std::string folder = env && *env ? env : KVJoinPath(KVFolderOf(KVProgramFolder()), "test-artefacts");
    KVMakeFolders(folder);
    return KVJoinPath(folder, name);
}

}  // namespace kvtest
