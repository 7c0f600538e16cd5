#pragma once
// The grid view library: its document template and the buttons of the program's grid toolbar.
#include "kv/export.h"
#include "kv/ui/view_host.h"

class CDocument;
class CFileSession;
class CToolBar;

// Adds the grid document's template to the application (once per application object).
KV_EXPORT_C void InitKVGrid();
// Loads the grid buttons into the bar, with drop-down arrows on Pointing and Show Layers.
KV_EXPORT void LoadKVGridTool(CToolBar* bar);
// Opens the session's grid document through the library's template, with its frame and its view: the document
// starts on the session's current channel and the preset channels (display positions; with x and y -1 the user is
// asked). Null when the document is refused (no current channel, the channels not chosen) or InitKVGrid has not
// added the template.
KV_EXPORT CDocument* OpenKVGridDocument(CFileSession* session, const KVGridChannelPreset& preset);
