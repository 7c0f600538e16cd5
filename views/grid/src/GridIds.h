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
// The Grid Settings dialog and its controls.
constexpr UINT IDD_GRID_SETTINGS = 22477;
constexpr int IDC_GS_METHOD = 3561, IDC_GS_ITERATIONS = 3562, IDC_GS_ITERATIONS_LABEL = 3563, IDC_GS_UMIN = 1024,
              IDC_GS_UMAX = 1025, IDC_GS_DU = 1026, IDC_GS_NU = 1027, IDC_GS_VMIN = 1028, IDC_GS_VMAX = 1029,
              IDC_GS_DV = 1030, IDC_GS_NV = 1031, IDC_GS_ANGLE = 1032, IDC_GS_GROUP = 1066, IDC_GS_RADIUS = 1080,
              IDC_GS_SLOW = 1081, IDC_GS_FAST = 1082, IDC_GS_DEFAULT = 13012, IDC_GS_BLANK = 15035,
              IDC_GS_DUPLICATES = 15036, IDC_GS_LINE_SPACING = 15111, IDC_GS_LOCATION_SPACING = 15112,
              IDC_GS_REF_X = 15136, IDC_GS_REF_Y = 15137;
// The Lat/Lon Settings dialog and its controls.
constexpr UINT IDD_LATLON_SETTINGS = 15091;
constexpr int IDC_LL_LON = 15124, IDC_LL_LAT = 15125, IDC_LL_LON_STEP = 15126, IDC_LL_LAT_STEP = 15127,
              IDC_LL_EAST_WEST = 15029, IDC_LL_HEMISPHERE = 15030, IDC_LL_ELLIPSOID = 15028, IDC_LL_ZONE = 15023,
              IDC_LL_FONT = 15128, IDC_LL_SWATCH = 15129;
// The icon of the Lat/Lon Settings font control.
constexpr UINT IDI_LATLON_FONT = 15042;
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

// The grid view: its menu of the toolbar drop-downs, the picture strip of that menu, the pointing button's
// pictures, the cursors of the tools.
constexpr UINT IDR_GRID_MENU = 15002, IDR_GRID_MENU_STRIP = 15003;
constexpr UINT IDB_GRID_POINTING = 15034, IDB_GRID_ZOOM_BOX = 15035, IDB_GRID_MOVE = 15036;
constexpr UINT IDC_GRID_MOVE = 15024, IDC_GRID_DISTANCE = 15078, IDC_GRID_ZOOM_BOX = 15079, IDC_GRID_ZOOM_IN = 15085,
               IDC_GRID_ZOOM_OUT = 15086;
// The commands of the drop-down menus and the others the view answers.
constexpr UINT ID_GRID_ZOOM_SELECTED = 32771, ID_GRID_HOME = 32772, ID_GRID_SHOW_LINES = 32775,
               ID_GRID_SHOW_COORD_GRID = 32776, ID_GRID_SHOW_GRID = 32777, ID_GRID_SHOW_SYMBOLS = 32780,
               ID_GRID_SHOW_LABELS = 32782, ID_GRID_SHOW_CONTOURS = 32784, ID_GRID_SHOW_LEGEND = 32788,
               ID_GRID_MOVE = 32792, ID_GRID_DISTANCE = 32795, ID_GRID_SHOW_FILLED = 32803,
               ID_GRID_DERIVATIVE_FFT = 32804, ID_GRID_SHOW_CUR_LOC = 32805;
// The Tools dialog asks the view to close it (it reaches the grid view only).
constexpr UINT UM_MODELESS_CLOSE = WM_USER + 10;

// The Tools dialog: its template, pin icons and tab control, the templates of its pages, the controls every page
// shares and the modal Legend Format dialog.
constexpr UINT IDD_GRID_TOOLS = 15006, IDI_TOOLS_PINNED = 166, IDI_TOOLS_UNPINNED = 167;
constexpr int IDC_TOOLS_TAB = 15011, IDC_TOOLS_DEFAULT = 3;
constexpr UINT IDD_LINES_PAGE = 15009, IDD_MESH_PAGE = 15010, IDD_MESH_GRID_PAGE = 15068, IDD_CONTOUR_PAGE = 15016,
               IDD_AXES_PAGE = 15008, IDD_MARGINS_PAGE = 15040, IDD_MAP_PAGE = 15059, IDD_LEGEND_PAGE = 15065,
               IDD_LEGEND_FORMAT = 15108;
constexpr int IDC_PAGE_APPLY = 15013, IDC_PAGE_INTERPOLATE = 15014;
// The icons of the pages' buttons.
constexpr UINT IDI_PAGE_APPLY = 15052, IDI_PAGE_INTERPOLATE = 15064, IDI_PAGE_CHANNELS = 15083,
               IDI_PAGE_LOAD_GRID = 15071, IDI_PAGE_SAVE_GRID = 15072, IDI_PAGE_LOAD_DIFFERENCE = 15074,
               IDI_MAP_LOAD = 15061, IDI_MAP_SAVE = 15104;
