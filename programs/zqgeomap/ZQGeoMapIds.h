#pragma once
// The map viewer's resource and command ids (the program's own numbers, 100 to 32819) and its user messages.
#include "kv/message.h"

// Resources.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDR_ZQGEOMAP = 129;  // menu, icon, title and document template
constexpr UINT IDR_IMAGE_TOOLBAR = 134;
constexpr UINT IDR_ZOOM_MENU = 162;
// Pictures: the toolbar's strip (134, one 16 x 16 image a button), the point button's symbols and the cursors.
constexpr UINT IDB_SYMBOL_FILLED_SQUARE = 154, IDB_SYMBOL_FILLED_ROMB = 155, IDB_SYMBOL_FILLED_CIRCLE = 156,
               IDB_SYMBOL_ROTATED_CROSS = 157, IDB_SYMBOL_CROSS = 158, IDB_SYMBOL_CIRCLE = 159, IDB_SYMBOL_ROMB = 160,
               IDB_SYMBOL_SQUARE = 161;
constexpr UINT IDC_ZOOM_IN_CURSOR = 165, IDC_ZOOM_OUT_CURSOR = 166, IDC_MAGNIFIER_CURSOR = 167, IDC_HAND_CURSOR = 168;
// The image of the Draw Point button in the toolbar's strip.
constexpr int kPointButtonImage = 12;

// Commands of the File menu.
constexpr UINT ID_OPEN_RASTER = 57601;  // the framework's Open
constexpr UINT ID_OPEN_GEOMAP = 32771;
constexpr UINT ID_SAVE_AS_RASTER = 32794;
constexpr UINT ID_SAVE_AS_GEOMAP = 32795;
constexpr UINT ID_HELP_TOPICS = 32818;
// The framework's.
constexpr UINT ID_FILE_PRINT_CMD = 57607, ID_FILE_PRINT_PREVIEW_CMD = 57609, ID_FILE_PRINT_SETUP_CMD = 57606;
constexpr UINT ID_RECENT_FIRST = 57616, ID_RECENT_LAST = 57631;
constexpr UINT ID_EXIT = 57665, ID_ABOUT = 57664;

// View commands.
constexpr UINT ID_ZOOM_IN = 15772, ID_ZOOM_OUT = 32773, ID_ACTUAL_SIZE = 32774, ID_GRAY_SCALE = 32782,
               ID_IMAGE_MOVE = 32777;
constexpr UINT ID_DRAW_LINE = 32778, ID_DRAW_POINT = 32779, ID_ANNOTATION = 32780, ID_DRAW_OPTION = 32781;
constexpr UINT ID_EDIT_POINTS = 32783, ID_SHIFT_COORDINATES = 32784, ID_CLEAR_POINTS = 32785;
constexpr UINT ID_IMAGE_MODIFY = 32786, ID_IMAGE_REGISTER = 32787, ID_CREATE_NEW_IMAGE = 32788;
constexpr UINT ID_UNDO_DRAW = 32793;
constexpr UINT ID_FIT_CLIENT = 32808, ID_FIT_WIDTH = 32812, ID_FIT_HEIGHT = 32813;
constexpr UINT ID_ZOOM_FORTH = 32775;
// The zoom presets (10% to 6400%, 800% and 100% out of the row) and the object pop-up's commands.
constexpr UINT ID_ZOOM_10 = 32796, ID_ZOOM_25 = 32797, ID_ZOOM_50 = 32798, ID_ZOOM_75 = 32799, ID_ZOOM_ACTUAL = 32800,
               ID_ZOOM_150 = 32801, ID_ZOOM_200 = 32802, ID_ZOOM_400 = 32803, ID_ZOOM_1600 = 32804,
               ID_ZOOM_2400 = 32805, ID_ZOOM_3200 = 32806, ID_ZOOM_6400 = 32807, ID_ZOOM_800 = 32809,
               ID_ZOOM_100 = 32814;
constexpr UINT ID_OBJECT_DELETE = 32815, ID_OBJECT_DRAW_OPTION = 32816, ID_OBJECT_ANNOTATION = 32817,
               ID_RELEASE_SELECTION = 32819;

// The toolbar's boxes (placeholders of the toolbar).
constexpr UINT ID_ZOOM_VALUE = 32810, ID_ZOOM_SELECTION = 32811;
constexpr UINT ID_WIDTH_LABEL = 32789, ID_WIDTH_VALUE = 32790, ID_HEIGHT_LABEL = 32791, ID_HEIGHT_VALUE = 32792;

// Status-bar panes.
constexpr UINT ID_PANE_X = 61446, ID_PANE_Y = 61447, ID_PANE_Z = 61448;

// The child frame tells the main frame that the map window closes (no parameters).
constexpr UINT UM_MAP_WINDOW_CLOSED = WM_USER + 20;
// The image toolbar tells the active view that Enter was pressed in its Width (lParam 1) or Height (2) box.
constexpr UINT UM_IMAGE_SIZE_EDITED = WM_USER + 100;

// Dialogs and their controls.
constexpr UINT IDD_EDIT_POINTS = 139;
constexpr UINT IDC_POINT_LIST = 1002, IDC_DELETE_POINT = 1003, IDC_SHOW_POINT = 1004;
constexpr UINT IDD_DRAW_STYLE = 143;
constexpr UINT IDC_LINE_STYLE = 1020, IDC_LINE_WIDTH = 1021, IDC_SYMBOL_SHAPE = 1023, IDC_SYMBOL_SIZE = 1024,
               IDC_SAMPLE = 1025, IDC_LINE_COLOR = 1026, IDC_SYMBOL_COLOR = 1027;
constexpr UINT IDD_ANNOTATION = 144;
constexpr UINT IDD_SHIFT_COORDINATES = 138;
constexpr UINT IDC_MIN_X = 1042, IDC_MIN_Y = 1043, IDC_MAX_X = 1044, IDC_MAX_Y = 1045, IDC_SHIFT_X = 1046,
               IDC_SHIFT_Y = 1047;
constexpr UINT IDD_REGISTER_POINT = 141;
constexpr UINT IDC_POLAR = 1005, IDC_USE_CM = 1006, IDC_USE_ZONE = 1007, IDC_CM = 1008, IDC_ZONE = 1009,
               IDC_ELLIPSOID = 1010, IDC_KIND_UTM = 1011, IDC_KIND_LONLAT = 1012, IDC_X = 1013, IDC_Y = 1014,
               IDC_LONGITUDE = 1015, IDC_LATITUDE = 1016, IDC_EAST_WEST = 1017, IDC_SOUTH_NORTH = 1018,
               IDC_CALCULATE = 1019;
constexpr UINT IDC_FONT = 1028, IDC_ANNOTATION_TEXT = 1041;
