#pragma once
// The clipboard as the framework's calls use it: open it, empty it to own it, put blocks of global memory
// on it by format, read them back, close it. CF_TEXT is 8-bit text ending in a zero byte; it goes to the
// desktop's clipboard as UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise, and comes back as UTF-8.
#include <cstddef>

#include "kv/message.h"
#include "kv/sys/types.h"

using HGLOBAL = void*;
using HANDLE = void*;

constexpr UINT CF_TEXT = 1, CF_UNICODETEXT = 13;
constexpr UINT GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40, GHND = 0x42, GPTR = 0x40;

// Blocks of memory handed to and taken from the clipboard.
KV_EXPORT HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
KV_EXPORT void* GlobalLock(HGLOBAL memory);
KV_EXPORT BOOL GlobalUnlock(HGLOBAL memory);
KV_EXPORT std::size_t GlobalSize(HGLOBAL memory);
// Null when freed; a block the clipboard owns is not freed.
KV_EXPORT HGLOBAL GlobalFree(HGLOBAL memory);

// One opening at a time: false while it is open already. The owner may be null.
KV_EXPORT BOOL OpenClipboard(HWND owner = nullptr);
KV_EXPORT BOOL CloseClipboard();
// Clears the clipboard (it must be open).
KV_EXPORT BOOL EmptyClipboard();
// Puts the block on the clipboard (it must be open); the clipboard owns it from then on. Null on failure
// (not open, an unknown format, a null or unlocked-text-less block).
KV_EXPORT HANDLE SetClipboardData(UINT format, HANDLE memory);
// The clipboard's block of that format (it must be open), owned by the clipboard and valid until it is
// closed; null when the clipboard holds nothing of that format.
KV_EXPORT HANDLE GetClipboardData(UINT format);
KV_EXPORT BOOL IsClipboardFormatAvailable(UINT format);
