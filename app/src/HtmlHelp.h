#pragma once
// The help binding: a topic of the program's help pages opened in the desktop's browser.
#include <functional>
#include <string>

#include "kv/sys/types.h"

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;

// Opens "<help folder>::/<page>[#anchor]" (or a page path) for HH_DISPLAY_TOPIC. Returns the help window, or
// null when the page does not exist, the command is another one, or the browser could not be started.
HWND HtmlHelpA(HWND owner, const char* file, UINT command, DWORD_PTR data);

// What opens a page's URL (the desktop's browser); tests put their own in place. Returns the one it replaces.
using KVHelpOpener = std::function<bool(const std::string& url)>;
KVHelpOpener KVSetHelpOpener(KVHelpOpener opener);
