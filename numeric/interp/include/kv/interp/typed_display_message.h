#pragma once
// ScatterFit's status channel under its typed name (the plain, C-named displayMessage is declared in
// "kv/numeric/status_channel.h"; a source includes one of the two). A window registered here is used only by later
// calls of this function: the library's own texts go to the window of the plain displayMessage, which the gridding
// entry points register.
#include "kv/export.h"
#include "kv/message.h"

KV_EXPORT long displayMessage(char* text, HWND window);
