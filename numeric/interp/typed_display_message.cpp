// displayMessage under its typed name, with a stored window of its own.
#include "kv/interp/typed_display_message.h"

#include <atomic>

#include "kv/user_messages.h"

namespace {
std::atomic<HWND> g_typedWindow{nullptr};
}

long displayMessage(char* text, HWND window)
{
    if (window) {
        g_typedWindow.store(window);
        return 0;
    }
    HWND target = g_typedWindow.load();
    if (!target) return 0;
    return static_cast<long>(SendMessage(target, UM_TEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}
