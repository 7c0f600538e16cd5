#pragma once
// Internals shared by the files of the UI layer; not part of its interface.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "kv/ui/resource.h"
#include "kv/ui/wnd.h"

class QTimer;
class QPushButton;

namespace kvui {

// Texts: UTF-8 when valid, Windows-1252 otherwise.
QString ToQ(const std::string& text);
std::string FromQ(const QString& text);

// Creates the application object of Qt when none exists yet (the first window does it), and answers
// whether the caller runs on its thread.
void EnsureApp();
bool IsUiThread();
// The dialog-unit and pixel conversions need a screen resolution; offscreen this is the logical one.
int ScreenDpi();

// The translation of a widget's Qt events into the window's messages.
class EventBridge : public QObject {
public:
    explicit EventBridge(CWnd* wnd) : m_wnd(wnd) { }
    bool eventFilter(QObject* watched, QEvent* event) override;
    int depth = 0;  // events of the widget being handled right now
    CWnd* m_wnd;
};

// The cross-thread hand-over: sends from other threads and every post wait here until the UI thread runs
// them. Sends always go before posts.
class Dispatcher {
public:
    static Dispatcher& Get();
    std::uint64_t Register(CWnd* wnd);
    void Unregister(std::uint64_t serial);
    LRESULT SendAcross(std::uint64_t serial, UINT message, WPARAM wParam, LPARAM lParam);
    bool Post(std::uint64_t serial, UINT message, WPARAM wParam, LPARAM lParam, std::unique_ptr<std::string> text);
    // UI thread: runs every waiting send; returns how many ran.
    int RunSends();
    // UI thread: runs the sends, then the posts that were queued when it started.
    void Run();
    // UI thread: blocks until done() holds, running only the sends of other threads meanwhile.
    bool WaitRunningSends(const std::function<bool()>& done, std::uint64_t timeoutMs);
    // Wakes a waiting UI thread (a worker ended).
    void Notify();
    std::size_t PendingPosts();

private:
    struct SendItem {
        std::uint64_t serial;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result = 0;
        bool done = false;
    };
    struct PostItem {
        std::uint64_t serial;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::unique_ptr<std::string> text;
    };
    CWnd* lookup(std::uint64_t serial);
    void wake();
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<SendItem*> m_sends;
    std::deque<PostItem> m_posts;
    bool m_wakeQueued = false;
    std::unordered_map<std::uint64_t, CWnd*> m_windows;
    std::uint64_t m_next = 1;
    QObject* m_waker = nullptr;
};

// Runs a handler of a message or command. An exception that escapes it ends that handler only: its text is
// shown in one message box (the innermost handler's guard catches it, so outer ones see a normal return).
// How the box comes: at once; once per text (update-UI handlers run at every idle turn); or once per text and
// after the event being handled (a paint must not run a modal loop, and comes again at every repaint).
enum class ReportMode { Now, Later, OncePerText };
void ReportHandlerException(const char* text, ReportMode mode = ReportMode::Now);
template <class F>
auto Guarded(F&& handler, ReportMode mode = ReportMode::Now) -> decltype(handler())
{
    try {
        return handler();
    } catch (const std::exception& e) {
        ReportHandlerException(e.what(), mode);
    } catch (...) {
        ReportHandlerException(nullptr, mode);
    }
    return decltype(handler())();
}

// The virtual key of a Qt key (US keyboard layout for punctuation; keypad keys by Qt::KeypadModifier), 0 for
// a key without one.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
// Makes every key pass the pre-translation walk (KVPreTranslate) before its widget; done once.
void InstallKeyHook();

// A window made with WS_HSCROLL or WS_VSCROLL gets its scroll bars along the right and bottom edges; its
// client area is what they leave (the space they take is returned).
void AddWindowScrollBars(CWnd* wnd, DWORD style);
QSize WindowScrollBarSpace(const CWnd* wnd);
// The scroll code of a Qt slider action (SB_LINEDOWN …, SB_THUMBTRACK for a move), SB_ENDSCROLL for none.
UINT ScrollCodeOf(int action);
// A control that tells its parent NM_RELEASEDCAPTURE when the mouse button that pressed it goes up.
void NotifyCaptureRelease(QWidget* control);

// Builds the controls of a dialog table into w.
void BuildControls(const KVDialogTemplate& table, QWidget* w, const QFont& font, const KVDialogUnits& units);
// Makes the window object for a control widget built from a resource table.
CWnd* MakeControlWindow(QWidget* widget);
// The window a dialog or a question belongs to and stays above: the parent's top-level window, else the window in
// front (the modal one, else the active one), else the main window; the modal dialog that window has opened goes
// before it, and a hidden window hands on to its own owner. Null when there is none.
QWidget* DialogOwner(CWnd* parent);
// Centres a top-level window on its owner (on the screen without one), kept within the owner's screen.
void PlaceOnOwner(QWidget* window, QWidget* owner);

}  // namespace kvui

struct KVWndPrivate {
    QPointer<QWidget> widget;
    bool owned = false;
    std::uint64_t serial = 0;
    std::unique_ptr<kvui::EventBridge> bridge;
    std::map<UINT_PTR, QTimer*> timers;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::vector<std::unique_ptr<CWnd>> ownedChildren;  // window objects made on demand for controls
    int scrollPos[2] = {0, 0}, scrollMin[2] = {0, 0}, scrollMax[2] = {0, 0};
    int scrollPage[2] = {0, 0}, scrollTrack[2] = {0, 0};
    class QScrollBar* scrollBars[2] = {nullptr, nullptr};  // the window's own bars (WS_HSCROLL, WS_VSCROLL)
    // The private state of a window, for the layer's files that extend CWnd.
    static KVWndPrivate* Of(const CWnd* wnd) { return wnd ? wnd->d.get() : nullptr; }
};

class QFont;
class QImage;
#include "kv/ui/resource.h"

namespace kvui {
// Builds the widget of a control kind with its notifications wired to the parent window; parent is the
// widget it lives in. Used by the resource builder and by every control's Create.
QWidget* MakeControlWidget(KVCtl kind, const std::string& text, DWORD style, QWidget* parent, int id);
// The font of a dialog table ("MS Sans Serif" is the default sans-serif font; the other Windows names map
// to their metric-compatible families), sized in pixels for the screen.
QFont DialogFont(const std::string& name, int pointSize);
// The family that stands for a Windows font name.
QString FamilyFor(const std::string& name);
// The library an address lies in (the base address it is loaded at), the key of its resource tables.
const void* ResourceLibrary(const void* address);
// Records an id registered twice with different contents in one library's table.
void NoteDuplicate(const void* library, const char* table, UINT id);
// The library whose pictures a lookup without one of its own reads first: the dialog being built.
const void* CurrentResourceLibrary();
class ResourceLibraryScope {
public:
    explicit ResourceLibraryScope(const void* library);
    ~ResourceLibraryScope();
    ResourceLibraryScope(const ResourceLibraryScope&) = delete;
    ResourceLibraryScope& operator=(const ResourceLibraryScope&) = delete;

private:
    const void* m_previous;
};
// A bitmap resource, or a null image; the library's own first (by default the current one), then the process's.
QImage BitmapImage(int id, const void* library = nullptr);
// The image of a registered image resource (null when none is registered or its file cannot be read), the
// icon or cursor made of it (kept by the registry), and the cursor as Qt draws it. The library's own row
// first (by default the current one), then the process's.
QImage ResourceImage(KVResourceKind kind, UINT id, const void* library = nullptr);
HICON ResourceIcon(KVResourceKind kind, UINT id, const void* library = nullptr);
bool ResourceCursor(int id, class QCursor& out);
// Strips the mnemonic ampersands of a label text ("&&" stays one "&").
QString PlainLabel(const QString& text);
}  // namespace kvui

#include <QImage>
#include <QPainter>
#include <QRegion>

#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"

#include <QPrinter>
class QSvgGenerator;

struct CBitmap::Image {
    QImage image;
};
struct CRgn::Shape {
    QRegion region;
};
struct CImageList::Images {
    int cx = 0, cy = 0;
    std::vector<QImage> images;
};

// The back end of a device context.
struct CDC::Device {
    enum Kind { Recording, Image, Widget, Printer, Svg };
    Kind kind = Recording;
    int technology = DT_RASDISPLAY;
    int dpiX = 96, dpiY = 96;
    int width = 1024, height = 768;  // drawable area, device pixels
    int physWidth = 0, physHeight = 0;  // paper, device pixels (printers)
    int offsetX = 0, offsetY = 0;  // unprintable edge, device pixels
    QImage* image = nullptr;  // the pixels drawn on, for raster targets
    QPaintDevice* target = nullptr;  // what the painter paints on
    QPainter* painter = nullptr;  // active painter (owned unless borrowed)
    bool ownsPainter = true;
    std::unique_ptr<QImage> ownImage;  // a memory DC's initial one-pixel bitmap
    std::unique_ptr<QPrinter> printer;
    bool docStarted = false, pageStarted = false, pageHasInk = false;
    double scale = 1.0;  // device pixels drawn per pixel of the target (preview)
    // The lines and shapes drawn one after another on a raster target set the painter up once: shapeReady says
    // the painter still has the transform and clip (shapeClip) they gave it; any other drawing, a new painter or
    // its end clears it. The pens and brushes last made of selected objects stay here for the next ones alike.
    bool shapeReady = false;
    std::shared_ptr<const void> shapeClip;
    struct PenMade {
        bool made = false;
        int style = 0, width = 0, rop2 = 0;
        unsigned color = 0;
        double scale = 0;
        QPen pen;
    };
    struct BrushMade {
        bool made = false;
        unsigned style = 0, color = 0;
        std::uintptr_t hatch = 0;
        QBrush brush;
    };
    PenMade pens[4];
    BrushMade brushes[4];
    int nextPen = 0, nextBrush = 0;
    std::vector<QPoint> scratchPoints;  // the device points of a polyline, reused
    ~Device();
    // The painter for drawing now, made on demand; null for a recording DC.
    QPainter* Paint();
    void EndPainting();
};

namespace kvui {
QFont QtFont(const CFont& font);
QFont QtFont(const LOGFONT& font, double pixelScale);
const QImage& ImageOf(const CBitmap& bitmap);
QImage& ImageOf(CBitmap& bitmap);
QWidget* MakeListViewWidget(DWORD style, QWidget* parent);
QWidget* MakeGridWidget(QWidget* parent);
QPushButton* MakeOwnerDrawButton(QWidget* parent);

// A window drawn by its class. It keeps its client area as an image: WM_PAINT draws into it when it was
// invalidated, and client DCs draw into it at any time, as on the framework's windows.
class KVWidget : public QWidget {
public:
    explicit KVWidget(QWidget* parent);
    void paintEvent(QPaintEvent* e) override;
    // Brings the client image up to date now (WM_PAINT when it was invalidated), shown or not.
    void paintNow();
    QImage surface;
    bool dirty = true;
    QRect dirtyRect;
};

// A window drawn by its class with scroll bars along its right and bottom edges.
class ScrollingWidget : public KVWidget {
public:
    explicit ScrollingWidget(QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;
    void place();
    // The area left for drawing.
    QSize clientSize() const;
    class QScrollBar* horizontal;
    class QScrollBar* vertical;
};
}  // namespace kvui
