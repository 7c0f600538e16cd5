/*
 * Holds one window handle in an atomic and routes the kvstatus senders and the exported functions
 * through Message, which either stores a window or sends.
 */
#include "kv/numeric/status_channel.h"

#include <atomic>

namespace kvstatus {
namespace {
std::atomic<HWND> g_window{nullptr};
}

LRESULT Message(const char* text, HWND window)
{
    if (window) {
        g_window.store(window);
        return 0;
    }
    // Loaded once, so the test and the send use the same handle even if another thread registers a
    // window meanwhile.
    HWND target = g_window.load();
    if (!target) return 0;
    return SendMessage(target, UM_TEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

LRESULT Text(const char* text)
{
    return Message(text, nullptr);
}

LRESULT Init(HWND window, const char* text)
{
    return Message(text, window);
}

HWND Window()
{
    return g_window.load();
}
}  // namespace kvstatus

extern "C" {
long displayMessage(char* text, HWND window)
{
    return static_cast<long>(kvstatus::Message(text, window));
}

long displayMessageText(char* text)
{
    return static_cast<long>(kvstatus::Text(text));
}

long displayMessageInit(HWND window, char* text)
{
    return static_cast<long>(kvstatus::Init(window, text));
}
}
