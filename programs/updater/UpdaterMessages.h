#pragma once
// The two messages between the Updater's dialog and its worker threads.
//
// UM_UPDATER_COMMAND: wParam is a command text ("SET-PROGRESS", "DONE-INSTALL" ...), lParam its argument:
// a text, a number (the percentage of "SET-PROGRESS"), or 0.
// UM_UPDATER_TEXT: lParam is a text that the dialog shows as its message.
#include "kv/message.h"

constexpr UINT UM_UPDATER_COMMAND = WM_USER;
constexpr UINT UM_UPDATER_TEXT = WM_USER + 1;

// The texts the workers and the dialog share.
inline constexpr const char* kConnectionHandleText =
    "Could not initialize the connection handle.\nPlease contact Zolvar Quentis support.";
inline constexpr const char* kIncorrectInstallText =
    "Kavrel was incorrectly installed.\nPlease use the setup executable to install Kavrel.";
