/*
 * Numbers the messages as offsets from WM_USER (0x0400), so UM_TEXT is 1024 and
 * UM_APPLY_CELL_VALUE is 1124; sender and receiver must be built with the same values.
 */
#pragma once
// The user messages by which the views, the core, the tools and the numeric libraries address each other.
#include "kv/message.h"

// The status channel sends it with wParam 0 and lParam pointing to a zero-terminated text, empty
// rather than null; a handler that needs the text later should copy it.
constexpr UINT UM_TEXT = WM_USER + 0;
constexpr UINT UM_DIALOG_CLOSED = WM_USER + 1;
constexpr UINT UM_COPY_PERCENT = WM_USER + 2;
constexpr UINT UM_BLANKING_PROGRESS = WM_USER + 6;
constexpr UINT UM_VIEW_COMMAND = WM_USER + 10;
constexpr UINT UM_VIEWS_CHANGED = WM_USER + 11;
constexpr UINT UM_SESSION_END = WM_USER + 12;
constexpr UINT UM_CHANNEL_RENAMED = WM_USER + 13;
constexpr UINT UM_SHOW_CURRENT_COLUMN = WM_USER + 14;
constexpr UINT UM_REFRESH_CHANNEL_DATA = WM_USER + 15;
constexpr UINT UM_IMPORT_PROGRESS = WM_USER + 16;
constexpr UINT UM_STATUS_PROGRESS = WM_USER + 17;
constexpr UINT UM_REMOVE_CURRENT_COLUMN = WM_USER + 18;
constexpr UINT UM_REFRESH_CUR_LOC = WM_USER + 19;
constexpr UINT UM_CLOSE_ACTIVE_FILE = WM_USER + 20;
constexpr UINT UM_SHOW_TM_CALCULATOR = WM_USER + 21;
constexpr UINT UM_UNDO = WM_USER + 22;
constexpr UINT UM_OPEN_FILE = WM_USER + 23;
constexpr UINT UM_INSERT_POINTS = WM_USER + 24;
constexpr UINT UM_SELECT_CHANNEL_ROW = WM_USER + 25;
constexpr UINT UM_SHOW_CHANNEL_DELETE = WM_USER + 26;
constexpr UINT UM_APPLY_CELL_VALUE = WM_USER + 100;
