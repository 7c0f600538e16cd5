#pragma once
// The grid view library: its document template and the buttons of the program's grid toolbar.
#include "kv/export.h"

class CToolBar;

// Adds the grid document's template to the application (once per application object).
KV_EXPORT_C void InitKVGrid();
// Loads the grid buttons into the bar, with drop-down arrows on Pointing and Show Layers.
KV_EXPORT void LoadKVGridTool(CToolBar* bar);
