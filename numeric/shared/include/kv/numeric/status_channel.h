#pragma once
// The status channel of a numeric library: a caller registers a window, and the library's later progress and
// error texts go to it as UM_TEXT, sent (synchronously). status_channel.cpp is compiled into every library that
// carries the channel; each one keeps its own window, and its own routines call the hidden kvstatus functions,
// so no library's exported displayMessage ever stands in for another's.
#include "kv/message.h"
#include "kv/user_messages.h"

namespace kvstatus {
// With a window: it becomes the stored window and nothing is sent. Without one: the text is sent to the stored
// window (nowhere when none is stored) and the answer of the send is returned.
LRESULT Message(const char* text, HWND window);
// Sends one text to the stored window.
LRESULT Text(const char* text);
// The drivers' first call: Message(text, window).
LRESULT Init(HWND window, const char* text);
// The stored window (null when none).
HWND Window();
}  // namespace kvstatus

extern "C" {
KV_EXPORT long displayMessage(char* text, HWND window);
KV_EXPORT long displayMessageText(char* text);
KV_EXPORT long displayMessageInit(HWND window, char* text);
}
