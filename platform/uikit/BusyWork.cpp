#include "kv/uikit/BusyWork.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

namespace {

bool isInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick: return true;
    default: return false;
    }
}

class InputEater : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override { return isInput(e->type()); }
};

}  // namespace

CBusyWork::CBusyWork()
{
    if (!qApp) return;
    // What a closed dialog uncovered is painted first (its expose, its posted repaints), then every window at once:
    // the work gives the event loop no turn before it ends. Input waiting now stays for after the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    PaintNow();
    m_wait = std::make_unique<CWaitCursor>();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CBusyWork::~CBusyWork()
{
    if (!qApp) return;
    DropWaitingInput();
}

void CBusyWork::PaintNow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->repaint();
}

void CBusyWork::DropWaitingInput()
{
    InputEater eater;
    qApp->installEventFilter(&eater);
    // Twice: the first turn reads what the display sent, the second delivers what the first turn queued.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&eater);
}
