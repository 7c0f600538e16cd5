#pragma once
// Window messages between the parts of the suite, without any window system.
//
// A window handle is a pointer to a message target. SendMessage delivers at once and returns the
// handler's result; PostMessage queues the message on the target's own queue. The UI layer supplies
// targets backed by real windows; numeric libraries and the core only ever hold handles given to them.
#include <cstdint>
#include <functional>
#include <string>

#include "kv/export.h"

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_USER = 0x0400;

class KV_EXPORT KVMessageTarget {
public:
    virtual ~KVMessageTarget();
    // Synchronous delivery: returns the handler's result.
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Queued delivery: returns false when the target can take no more messages.
    virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Queued delivery of a text: the target keeps its own copy, so the sender's buffer may go at once.
    // The handler sees lParam as a pointer to the copied, zero-terminated text.
    virtual bool PostText(UINT message, WPARAM wParam, const std::string& text);
};

using HWND = KVMessageTarget*;

// A null handle takes every message and answers 0.
KV_EXPORT LRESULT SendMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
KV_EXPORT bool PostMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
KV_EXPORT bool PostMessageText(HWND target, UINT message, WPARAM wParam, const std::string& text);

// Convenience for the many messages whose parameters are texts (sent: the texts only need to live for the call).
inline LRESULT SendMessageText(HWND target, UINT message, const char* wText, const char* lText)
{
    return SendMessage(target, message, reinterpret_cast<WPARAM>(wText), reinterpret_cast<LPARAM>(lText));
}
