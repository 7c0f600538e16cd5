#pragma once
// Internals of the top-level window extras: icons, the system menu, the caption-icon button, sizing by
// hit test and track limits, control colours.
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>

#include "kv/ui/menu.h"
#include "kv/ui/wnd.h"

class QToolButton;

struct KVIcon {
    QImage image;  // ARGB, transparent where the mask was set
    int hotX = 0, hotY = 0;
    bool icon = true;
};

namespace kvui {

// What a top-level window keeps beside its widget; a child object of the widget, so it goes with it.
class WindowExtras : public QObject {
public:
    explicit WindowExtras(QWidget* owner);
    HICON big = nullptr, small = nullptr;
    // The icon the caption-icon button showed first: the button is down while another one shows (a
    // pinned tool dialog shows its pinned icon).
    HICON first = nullptr;
    std::unique_ptr<CMenu> systemMenu;
    QPointer<QToolButton> pin;
};
// The extras of a widget; made on demand when create is set, else null when there are none.
WindowExtras* Extras(QWidget* widget, bool create);

// Top-level windows: the hit test of presses on the client area (a sizing edge starts a resize drag),
// the track limits of WM_GETMINMAXINFO, the caption-icon button and the background's system menu.
void InstallWindowFrame(CWnd* wnd);
// Applies WM_GETMINMAXINFO to the widget's minimum and maximum size.
void ApplyTrackLimits(CWnd* wnd);
// The control asks its parent for its colours (WM_CTLCOLOR) before it paints.
void InstallControlColors(QWidget* control);
// The title bar of a dialog window as its template's styles ask: the close button and the window menu with
// WS_SYSMENU (or when the styles name no title bar of their own: the standard modal frame), minimise and maximise
// buttons only with WS_MINIMIZEBOX and WS_MAXIMIZEBOX.
void SetDialogTitleButtons(QWidget* dialog, DWORD style);
// Once a modal dialog has closed, the window that was active before it (its owner) is active again, as when a native
// dialog closes: the keys and the next click go to it, the first click on its menu bar opens the menu.
void ActivateOwner(QWidget* owner);
// The program's icon, which every window without one of its own shows: the icon of the first main frame whose
// resource id has one, else a blank picture, never the toolkit's own logo.
QIcon ProgramIcon();
// Opens the system menu as a popup at a screen point; the choice goes to the window as WM_SYSCOMMAND.
void TrackSystemMenu(CWnd* wnd, QPoint screen);

}  // namespace kvui
