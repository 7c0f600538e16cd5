#pragma once
// What the desktop tells a program about itself: the sizes of its standard parts (scroll bars, icons,
// the screen), the fonts of captions and messages, and the active window; deferred moves of several
// windows at once; icons made from bitmaps.
#include <string>

#include "kv/ui/gdi.h"
#include "kv/ui/wnd.h"

// ---- system metrics
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4, SM_CXBORDER = 5,
              SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11,
              SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16,
              SM_CYFULLSCREEN = 17, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30,
              SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXMINTRACK = 34, SM_CYMINTRACK = 35,
              SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXSMICON = 49,
              SM_CYSMICON = 50, SM_CXMAXTRACK = 59, SM_CYMAXTRACK = 60, SM_CXMAXIMIZED = 61, SM_CYMAXIMIZED = 62,
              SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80;
// The size in pixels of a standard part of the desktop; 0 for an index it does not know.
KV_EXPORT int GetSystemMetrics(int index);

// ---- system parameters
constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F, SPI_GETNONCLIENTMETRICS = 0x0029, SPI_GETWORKAREA = 0x0030;
struct NONCLIENTMETRICS {
    UINT cbSize = sizeof(NONCLIENTMETRICS);
    int iBorderWidth = 0, iScrollWidth = 0, iScrollHeight = 0, iCaptionWidth = 0, iCaptionHeight = 0;
    LOGFONT lfCaptionFont;
    int iSmCaptionWidth = 0, iSmCaptionHeight = 0;
    LOGFONT lfSmCaptionFont;
    int iMenuWidth = 0, iMenuHeight = 0;
    LOGFONT lfMenuFont, lfStatusFont, lfMessageFont;
    int iPaddedBorderWidth = 0;
};
// SPI_GETNONCLIENTMETRICS fills a NONCLIENTMETRICS (its message font is the desktop's text font),
// SPI_GETICONTITLELOGFONT a LOGFONT, SPI_GETWORKAREA a RECT. FALSE for a null value or another action.
KV_EXPORT BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT winIni);

// ---- deferred positioning: the moves collected between Begin and End happen together at the End.
using HDWP = struct KVDeferredMoves*;
KV_EXPORT HDWP BeginDeferWindowPos(int count);
// Adds a move (SWP_ flags as SetWindowPos takes them); null (and the whole batch dropped) when the window
// does not exist.
KV_EXPORT HDWP DeferWindowPos(HDWP moves, HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
KV_EXPORT BOOL EndDeferWindowPos(HDWP moves);

// ---- activation
KV_EXPORT HWND GetActiveWindow();
KV_EXPORT HWND GetForegroundWindow();
KV_EXPORT BOOL SetForegroundWindow(HWND wnd);

// ---- icons: a colour image with a mask (pixels where the mask is white are transparent).
struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0, yHotspot = 0;
    CBitmap* hbmMask = nullptr;  // optional
    CBitmap* hbmColor = nullptr;
};
KV_EXPORT HICON CreateIconIndirect(const ICONINFO* info);
KV_EXPORT BOOL DestroyIcon(HICON icon);
// The icon's size in pixels, (0, 0) for none.
KV_EXPORT CSize KVIconSize(HICON icon);
// The icon's pixel at x, y (as drawn on white).
KV_EXPORT COLORREF KVIconPixel(HICON icon, int x, int y);
