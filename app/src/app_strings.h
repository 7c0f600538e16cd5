#pragma once
// The program's string table: the application title, the idle prompt, the widths of the status-bar panes and
// the prompts of its commands (status-bar prompt, then after "\n" the tooltip).
#include <string>

#include "kv/sys/types.h"

constexpr UINT AFX_IDS_APP_TITLE_ID = 57344;
constexpr UINT AFX_IDS_IDLE_MESSAGE = 57345;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDP_OLE_INIT_FAILED = 100;

// The text of id; empty when the table has none.
std::string KVAppString(UINT id);
// The part of a command's text before "\n" (its prompt) and after it (its tooltip).
std::string KVAppPrompt(UINT id);
std::string KVAppTip(UINT id);
