#pragma once
// XyzConvert's resource, control and command ids. The dialogs, pictures and controls have their fixed numbers;
// the few controls nobody else names come from the program's range of the id ledger.
#include "kv/sys/types.h"
#include "kv/ui/id_ledger.h"

// Dialogs.
constexpr UINT IDD_XYZ_ABOUTBOX = 100;
constexpr UINT IDD_XYZCONVERT_DIALOG = 102;
constexpr UINT IDD_FILE_CUTTER = 103;
constexpr UINT IDD_COLUMN_INTERPOLATION = 132;
constexpr UINT IDD_SHIFT_COLUMN = 136;
constexpr UINT IDD_COORD_CONVERSION = 140;
constexpr UINT IDD_LAMBERT_DEFINITIONS = 147;
constexpr UINT IDD_UTM_DEFINITIONS = 148;
constexpr UINT IDD_LOADING = 5118;

// Pictures.
constexpr UINT IDR_XYZ_MAINFRAME = 128;  // the program's icon
constexpr UINT IDB_HEADING_CHECKS = 129;  // the heading boxes: empty, unticked, ticked
constexpr UINT IDI_FILE_CUTTER = 131;
constexpr UINT IDI_SAVE = 133;
constexpr UINT IDI_EXIT = 134;
constexpr UINT IDI_COLUMN_INTERPOLATION = 135;
constexpr UINT IDI_COORDINATE_ACCURACY = 138;
constexpr UINT IDI_COORDINATES_TRANSFORMATION = 139;

// Strings.
constexpr UINT IDP_OLE_INIT_FAILED = 100;
constexpr UINT IDS_ABOUTBOX = 101;

// The system menu's About command.
constexpr UINT IDM_XYZ_ABOUTBOX = 16;
// The framework's help command.
constexpr UINT ID_HELP = 0xE146;

// Controls of the main dialog.
constexpr int IDC_INPUT_FILE = 1000, IDC_BROWSE = 1001, IDC_DATA_LIST = 1002, IDC_HEADER_LIST = 1003,
              IDC_LABELS_FILE = 1006, IDC_LABELS_HEADER = 1007, IDC_FILE_CUTTER = 1008, IDC_COLUMN_INTERPOLATION = 1009,
              IDC_COORDINATE_ACCURACY = 1010, IDC_COORDINATES_TRANSFORMATION = 1011;
// Controls of the File Cutter.
constexpr int IDC_AVAILABLE_LIST = 1002, IDC_SELECTED_LIST = 1003, IDC_MOVE_ONE = 1004, IDC_MOVE_ALL = 1005,
              IDC_BACK_ONE = 1006, IDC_BACK_ALL = 1007, IDC_BROWSE_SAVE = 1009, IDC_TOTAL_LINES = 1011,
              IDC_TOTAL_LOCATIONS = 1012, IDC_SELECTED_LINES = 1013, IDC_SELECTED_LOCATIONS = 1014,
              IDC_COLUMNS_LIST = 1015;
// Controls of Column Interpolation.
constexpr int IDC_INTERP_COLUMNS = 1002, IDC_INTERP_SAVE = 1009;
// Controls of Shift Column Data.
constexpr int IDC_SHIFT_COLUMNS = 1002, IDC_SHIFT_SAVE = 1015, IDC_SHIFT_SETTINGS = 1017;
// Controls of the coordinate conversion.
constexpr int IDC_CONV_DATA = 1002, IDC_CONV_SAVE = 1015, IDC_CONV_ADD = 1022, IDC_CONV_REPLACE = 1023,
              IDC_CONV_CONVERT = 1024, IDC_CONV_ELLIPSOID = 1025, IDC_CONV_NORTH_SOUTH = 1026,
              IDC_CONV_EAST_WEST = 1027, IDC_CONV_POLAR = 1028, IDC_CONV_ZONE_STATUS = 1029, IDC_CONV_DIRECTION0 = 1030,
              IDC_CONV_DIRECTION1 = 1031, IDC_CONV_TARGET = 1032, IDC_CONV_SOURCE = 1033, IDC_CONV_FIRST_LABEL = 1034,
              IDC_CONV_SECOND_LABEL = 1035, IDC_CONV_FIRST = 1036, IDC_CONV_SECOND = 1037,
              IDC_CONV_SET_PROJECTION = 1038;
// The preview's heading menu of the conversion and its commands.
constexpr UINT IDR_CONV_POPUP = 142;
constexpr UINT ID_POPUP_LATITUDE = 32771, ID_POPUP_LONGITUDE = 32772, ID_POPUP_X = 32773, ID_POPUP_Y = 32774;
// Controls of the Lambert parameters.
constexpr int IDC_LAMBERT_ORIGIN_LAT_SIDE = 1026, IDC_LAMBERT_ORIGIN_LON_SIDE = 1027, IDC_LAMBERT_SOUTHERN_SIDE = 1028,
              IDC_LAMBERT_NORTHERN_SIDE = 1029, IDC_LAMBERT_ORIGIN_LAT = 1036, IDC_LAMBERT_ORIGIN_LON = 1037,
              IDC_LAMBERT_SOUTHERN = 1038, IDC_LAMBERT_NORTHERN = 1039, IDC_LAMBERT_FALSE_NORTHING = 1040,
              IDC_LAMBERT_FALSE_EASTING = 1041;
// Controls of the UTM zone.
constexpr int IDC_UTM_ZONE = 1039, IDC_UTM_MERIDIAN = 1040;
// Controls of the progress dialog and the About box (the program's own range).
constexpr int IDC_LOADING_BAR = kvids::kXyz.first, IDC_LOADING_NUMBER = kvids::kXyz.first + 1,
              IDC_ABOUT_ICON = kvids::kXyz.first + 2;
static_assert(IDC_ABOUT_ICON <= int(kvids::kXyz.last));

// Registers the program's pictures (once).
void XyzRegisterPictures();
