#pragma once
// The resource and control ids of the grid view. The numbers the program and the other views know are fixed;
// the ids the grid view chooses for itself come from its range of the id ledger (kvids::kGrid).
#include "kv/sys/types.h"
#include "kv/ui/id_ledger.h"

// The document template, its string, the toolbar and its bitmap.
constexpr UINT IDR_KVGRID = 15000;
// The Set Channels dialog and its controls.
constexpr UINT IDD_SET_CHANNELS = 15082;
constexpr int IDC_SC_X = 15025, IDC_SC_Y = 15026, IDC_SC_DATA = 15027, IDC_SC_UTM = 15135;
// The commands of the grid toolbar.
constexpr UINT ID_GRID_CHANGE_CHANNELS = 32800, ID_GRID_POINTING = 32793, ID_GRID_SHOW_LAYERS = 32774,
               ID_GRID_TOOLS = 32787, ID_GRID_INTERPOLATE = 32786, ID_GRID_SAVE_VIEW = 32794, ID_GRID_ZOOM_IN = 32798,
               ID_GRID_ZOOM_OUT = 32797, ID_GRID_COLOUR_SCALE = 32802;

// The grid view's own ids.
constexpr int kGridOwnIdFirst = kvids::kGrid.first, kGridOwnIdLast = kvids::kGrid.last;
// The static texts of the Set Channels dialog.
constexpr int IDC_SC_X_LABEL = kGridOwnIdFirst, IDC_SC_Y_LABEL = kGridOwnIdFirst + 1,
              IDC_SC_DATA_LABEL = kGridOwnIdFirst + 2;
static_assert(IDC_SC_DATA_LABEL <= kGridOwnIdLast);
