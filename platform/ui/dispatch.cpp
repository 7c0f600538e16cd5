// The cross-thread hand-over of messages, the application object of Qt, and the pump helpers.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>

#include "kv/sys/clock.h"
#include "kv/ui/app.h"
#include "ui_private.h"

namespace kvui {

namespace {
// The id is a plain variable, so the flag guards it: EnsureApp stores the id first and raises the
// flag after, and IsUiThread looks at the flag before it reads the id.
std::atomic<bool> g_haveUiThread{false};
std::thread::id g_uiThread;
}  // namespace

// Returns at once when an application object exists, so any function that needs Qt can call it
// first. The thread that makes the first call is recorded as the UI thread, even if the object was
// created elsewhere; that call therefore belongs on the thread that runs Qt.
void EnsureApp()
{
    if (QCoreApplication::instance()) {
        if (!g_haveUiThread.load()) {
            g_uiThread = std::this_thread::get_id();
            g_haveUiThread = true;
        }
        return;
    }
    // QApplication takes argc by reference and may remove options it knows from argv, so these
    // outlive the call and the name is a writable array, not a literal.
    static int argc = 1;
    static char name[] = "kavrel";
    static char* argv[] = {name, nullptr};
    // Without a display Qt says so and ends the program: nothing ever draws nowhere in silence (tests
    // choose the offscreen platform themselves).
    new QApplication(argc, argv);
    // Numbers are always read and written in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    g_uiThread = std::this_thread::get_id();
    g_haveUiThread = true;
}

// False for every thread until EnsureApp has run.
bool IsUiThread()
{
    return g_haveUiThread.load() && std::this_thread::get_id() == g_uiThread;
}

// Logical dots per inch, rounded to a whole number (95.6 gives 96); without a primary screen the
// answer is 96.
int ScreenDpi()
{
    EnsureApp();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? qRound(s->logicalDotsPerInchY()) : 96;
}

// The static's initialiser runs once even when several threads arrive together. The object is
// never deleted, so a thread that ends late in the program's exit can still reach it.
Dispatcher& Dispatcher::Get()
{
    static Dispatcher* d = [] {
        EnsureApp();
        auto* dispatcher = new Dispatcher;
        dispatcher->m_waker = new QObject;
        // A queued call runs in the thread its receiver belongs to. The first caller here may be a
        // worker, so the waker is moved to the application's thread, or Run would be queued on the
        // wrong one.
        dispatcher->m_waker->moveToThread(QCoreApplication::instance()->thread());
        return dispatcher;
    }();
    return *d;
}

// Serials only count up, so a message still queued for a window that has gone finds nothing rather
// than a newer window.
std::uint64_t Dispatcher::Register(CWnd* wnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t s = m_next++;
    m_windows[s] = wnd;
    return s;
}

// Items already queued for the serial stay in their queues; when their turn comes a post is
// dropped and a send is answered with 0.
void Dispatcher::Unregister(std::uint64_t serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.erase(serial);
}

// The mutex is released before the caller uses the window, because a handler may post, register or
// unregister, and each of these locks the same mutex.
CWnd* Dispatcher::lookup(std::uint64_t serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(serial);
    return it == m_windows.end() ? nullptr : it->second;
}

// One queued Run serves any number of items: ten posts made before the UI thread gets round to
// them queue a single call.
void Dispatcher::wake()
{
    // Called with the mutex held.
    if (m_wakeQueued) return;
    m_wakeQueued = true;
    QMetaObject::invokeMethod(
        m_waker, [this] { Run(); }, Qt::QueuedConnection);
}

// The queue holds the address of an item on this thread's stack, so the function cannot return
// before the item is done, and the wait has no timeout. Another thread has to run the item: the UI
// thread must not call this.
LRESULT Dispatcher::SendAcross(std::uint64_t serial, UINT message, WPARAM wParam, LPARAM lParam)
{
    SendItem item{serial, message, wParam, lParam};
    std::unique_lock<std::mutex> lock(m_mutex);
    m_sends.push_back(&item);
    wake();
    // Reaches a UI thread that sleeps in WaitRunningSends, where Qt's event loop is not running
    // and the call queued by wake would go unseen.
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return item.done; });
    return item.result;
}

// False for an unregistered serial, and the text is then freed with the parameter. Otherwise the
// queue owns the text until Run hands its characters over in place of lParam; they are valid only
// while the handler runs.
bool Dispatcher::Post(std::uint64_t serial, UINT message, WPARAM wParam, LPARAM lParam,
                      std::unique_ptr<std::string> text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_windows.find(serial) == m_windows.end()) return false;
    m_posts.push_back({serial, message, wParam, lParam, std::move(text)});
    wake();
    return true;
}

// Runs sends until the queue is empty, those that arrive meanwhile included, and returns how many
// it ran. The lock is off while a window handles a message.
int Dispatcher::RunSends()
{
    int ran = 0;
    for (;;) {
        SendItem* item;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_sends.empty()) return ran;
            item = m_sends.front();
            m_sends.pop_front();
        }
        LRESULT r = 0;
        if (CWnd* w = lookup(item->serial)) r = w->WindowProc(item->message, item->wParam, item->lParam);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            item->result = r;
            // Set last: once the lock is released the sender may return and its item be gone, so
            // nothing below touches the item.
            item->done = true;
        }
        // All senders wait on one condition variable, so all are woken and each checks its own
        // item.
        m_cv.notify_all();
        ++ran;
    }
}

// Handles only the posts that were queued at the start. With three queued, and handlers that each
// post another, three run and the new three wait for the next wake, so Qt's events get their turn.
// Sends run first and after each post, because their senders are blocked.
void Dispatcher::Run()
{
    std::size_t budget;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before any handler runs, so that a post made by a handler can queue a new wake.
        m_wakeQueued = false;
        budget = m_posts.size();
    }
    RunSends();
    while (budget--) {
        PostItem item;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A handler that pumps messages starts a nested Run, which may already have taken
            // posts counted in this budget.
            if (m_posts.empty()) break;
            item = std::move(m_posts.front());
            m_posts.pop_front();
        }
        if (CWnd* w = lookup(item.serial)) {
            const LPARAM l = item.text ? reinterpret_cast<LPARAM>(item.text->c_str()) : item.lParam;
            w->WindowProc(item.message, item.wParam, l);
        }
        RunSends();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_posts.empty() || !m_sends.empty()) wake();
}

// Lets the UI thread wait for a worker without blocking it: sends are answered, while posts and Qt
// events stay queued. The last test of done is made with the mutex held, so done must not call the
// dispatcher.
bool Dispatcher::WaitRunningSends(const std::function<bool()>& done, std::uint64_t timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        RunSends();
        if (done()) return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        // A send may have come in after RunSends returned, its notice already past, so the queue
        // is looked at again before sleeping.
        if (!m_sends.empty()) continue;
        if (timeoutMs == INFINITE) {
            m_cv.wait_for(lock, std::chrono::milliseconds(50));
        } else {
            if (std::chrono::steady_clock::now() >= end) return done();
            // Sleeps at most 50 ms at a time, for conditions that change without a notice: a
            // timeout of 120 ms is slept as about 50, 50 and 20.
            m_cv.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
        }
    }
}

// A waiter that holds the mutex gives it up only by going to sleep, so passing through the mutex
// first makes sure such a waiter hears the notice.
void Dispatcher::Notify()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_cv.notify_all();
}

std::size_t Dispatcher::PendingPosts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_posts.size();
}

}  // namespace kvui

// ------------------------------------------------------------------------------------------- pumping

void KVPumpMessages()
{
    kvui::EnsureApp();
    kvui::Dispatcher::Get().Run();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The condition is tested after each pump, so a timeout of 0 still pumps once and tests once. The
// end is reckoned in 64 bits, where a large DWORD does not wrap.
bool KVPumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const std::uint64_t end = GetTickCount64() + timeoutMs;
    // Between looks the thread sleeps until an event arrives or the timer rings: at most 10 ms, for conditions
    // that no event tells of (a worker's flag), and never past the end.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        KVPumpMessages();
        if (done()) return true;
        const std::uint64_t now = GetTickCount64();
        if (now >= end) return false;
        wake.start(static_cast<int>(std::min<std::uint64_t>(end - now, 10)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

std::size_t KVPendingPosts()
{
    return kvui::Dispatcher::Get().PendingPosts();
}

// --------------------------------------------------------------------------------------------- workers

CWorkerThread::CWorkerThread() = default;

// Destroying a joinable std::thread ends the program. Wait is used rather than a bare join because
// the worker may be blocked in a send that this thread has to answer.
CWorkerThread::~CWorkerThread()
{
    if (m_thread.joinable()) Wait();
}

// False only while an earlier body still runs. A finished one is joined first, since assigning
// over a joinable std::thread ends the program.
bool CWorkerThread::Start(std::function<void()> body)
{
    if (m_thread.joinable()) {
        if (m_running) return false;
        m_thread.join();
    }
    kvui::Dispatcher::Get();  // the hand-over exists before the worker can send
    // Raised before the thread exists: a short body could otherwise clear the flag first, and the
    // worker would then seem to run for ever.
    m_running = true;
    m_thread = std::thread([this, body = std::move(body)] {
        body();
        m_running = false;
        kvui::Dispatcher::Get().Notify();
    });
    return true;
}

DWORD CWorkerThread::Wait(DWORD milliseconds)
{
    if (!m_thread.joinable()) return WAIT_OBJECT_0;
    auto ended = [this] {
        return !m_running.load();
    };
    bool done = kvui::IsUiThread() ? kvui::Dispatcher::Get().WaitRunningSends(ended, milliseconds)
                                   : KVPumpUntil(ended, milliseconds);
    // The thread stays joinable after a timeout, so Wait can be called again.
    if (!done) return WAIT_TIMEOUT;
    m_thread.join();
    return WAIT_OBJECT_0;
}

// -------------------------------------------------------------------------------------------- key state

namespace {
std::mutex g_keyMutex;
bool g_keys[256] = {};
int g_cursor = IDC_ARROW;
// Shared by CWaitCursor and the BeginWaitCursor pair: Qt's override cursor is set when the count
// leaves 0 and taken off when it returns there.
int g_waitDepth = 0;
}  // namespace

// Reads the table that KVSetKeyState fills, not the keyboard. The high bit makes the result
// negative for a key that is down; codes outside 0 to 255 read as up.
short GetAsyncKeyState(int vk)
{
    std::lock_guard<std::mutex> lock(g_keyMutex);
    return (vk >= 0 && vk < 256 && g_keys[vk]) ? short(0x8000) : short(0);
}

short GetKeyState(int vk)
{
    return GetAsyncKeyState(vk);
}

void KVSetKeyState(int vk, bool down)
{
    std::lock_guard<std::mutex> lock(g_keyMutex);
    if (vk >= 0 && vk < 256) g_keys[vk] = down;
}

void KVClearKeyState()
{
    std::lock_guard<std::mutex> lock(g_keyMutex);
    for (bool& k : g_keys) k = false;
}

// -------------------------------------------------------------------------------------------- cursors

HCURSOR LoadCursor(void*, int id)
{
    // The system's cursors, and the cursors of the image resources; null for an id that names neither.
    QCursor c;
    // The handle is the id itself, so nothing is allocated and nothing needs freeing; c only
    // receives the lookup's result.
    if ((id < IDC_ARROW || id > IDC_HAND) && !kvui::ResourceCursor(id, c)) return nullptr;
    return reinterpret_cast<HCURSOR>(static_cast<std::intptr_t>(id));
}

static Qt::CursorShape shapeOf(int id)
{
    switch (id) {
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    case IDC_NO: return Qt::ForbiddenCursor;
    default: return Qt::ArrowCursor;
    }
}

// Returns the previous cursor so that the caller can put it back. Only the widget under the
// pointer changes; with none there, the id is just recorded. An id that is neither a resource
// cursor nor a known shape shows the arrow.
HCURSOR SetCursor(HCURSOR cursor)
{
    kvui::EnsureApp();
    const int old = g_cursor;
    g_cursor = static_cast<int>(reinterpret_cast<std::intptr_t>(cursor));
    if (QWidget* w = QApplication::widgetAt(QCursor::pos())) {
        QCursor own;
        if (kvui::ResourceCursor(g_cursor, own))
            w->setCursor(own);
        else
            w->setCursor(shapeOf(g_cursor));
    }
    return reinterpret_cast<HCURSOR>(static_cast<std::intptr_t>(old));
}

int KVCurrentCursor()
{
    return g_waitDepth > 0 ? IDC_WAIT : g_cursor;
}

CWaitCursor::CWaitCursor()
{
    kvui::EnsureApp();
    if (g_waitDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    if (g_waitDepth > 0 && --g_waitDepth == 0) QApplication::restoreOverrideCursor();
}

void CWaitCursor::Restore()
{
    // Replaces the top of Qt's override stack instead of pushing, so the depth and the later
    // restore still match.
    if (g_waitDepth > 0) QApplication::changeOverrideCursor(Qt::WaitCursor);
}

void CCmdTarget::BeginWaitCursor()
{
    kvui::EnsureApp();
    if (g_waitDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CCmdTarget::EndWaitCursor()
{
    // A call without a matching begin finds the depth at 0 and does nothing.
    if (g_waitDepth > 0 && --g_waitDepth == 0) QApplication::restoreOverrideCursor();
}

// ------------------------------------------------------------------------------------------ clipboard

bool KVSetClipboardText(const std::string& text)
{
    kvui::EnsureApp();
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return false;
    c->setText(kvui::ToQ(text));
    return true;
}

std::string KVGetClipboardText()
{
    kvui::EnsureApp();
    QClipboard* c = QGuiApplication::clipboard();
    return c ? kvui::FromQ(c->text()) : std::string();
}

// ------------------------------------------------------------------------------- registered messages

UINT RegisterWindowMessage(const std::string& name)
{
    static std::mutex m;
    static std::map<std::string, UINT> ids;
    std::lock_guard<std::mutex> lock(m);
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    // The first name gets 0xC000, the second 0xC001, and so on; a name keeps its number while the
    // program runs. Numbers follow the order of registration, so they mean nothing to another
    // process.
    const UINT id = 0xC000 + static_cast<UINT>(ids.size());
    ids[name] = id;
    return id;
}
