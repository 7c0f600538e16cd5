#pragma once
// Help: the suite's help is a folder of HTML pages (share/kavrel/help beside the program folder), opened
// in the desktop's browser at a page and, optionally, a topic within it (in the program's own help viewer
// when no browser starts). The calls that name a compiled
// help file ("…/kavrel.chm::/html/ascii_import.htm") open the page of that name.
#include <functional>
#include <string>

#include "kv/message.h"
#include "kv/sys/types.h"

constexpr UINT HH_DISPLAY_TOPIC = 0x0, HH_DISPLAY_TOC = 0x1, HH_CLOSE_ALL = 0x12;

// The folder of the help pages.
KV_EXPORT std::string KVHelpFolder();
// Opens page (a file name of the folder, such as "ascii_import.htm") at topic (an anchor; empty for the
// top) in the browser, or in the program's help viewer when no browser can be started. A missing page is
// said in a message box; false then.
KV_EXPORT bool KVShowHelp(const std::string& page, const std::string& topic = {});
// "<help file>::/html/<page>[#topic]" with HH_DISPLAY_TOPIC (or HH_DISPLAY_TOC: the help's first page,
// "what_is_kavrel.htm") opens that page; non-null when it was opened. HH_CLOSE_ALL does nothing here.
KV_EXPORT HWND HtmlHelp(HWND owner, const char* file, UINT command, DWORD_PTR data);

// What hands a URL to the desktop (QDesktopServices by default). Tests put their own in its place; an
// empty function restores the desktop's. Returns whether the URL was opened.
using KVUrlOpener = std::function<bool(const std::string& url)>;
KV_EXPORT void KVSetUrlOpener(KVUrlOpener opener);
