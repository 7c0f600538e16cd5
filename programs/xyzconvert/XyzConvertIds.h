#pragma once
// XyzConvert's resource, control and command ids. The dialogs, pictures and controls have their fixed numbers;
// the few controls nobody else names come from the program's range of the id ledger.
#include "kv/sys/types.h"
#include "kv/ui/id_ledger.h"

// Dialogs.
constexpr UINT IDD_XYZ_ABOUTBOX = 100;
constexpr UINT IDD_XYZCONVERT_DIALOG = 102;
constexpr UINT IDD_FILE_CUTTER = 103;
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
// Controls of the progress dialog and the About box (the program's own range).
constexpr int IDC_LOADING_BAR = kvids::kXyz.first, IDC_LOADING_NUMBER = kvids::kXyz.first + 1,
              IDC_ABOUT_ICON = kvids::kXyz.first + 2;
static_assert(IDC_ABOUT_ICON <= int(kvids::kXyz.last));

// Registers the program's pictures (once).
void XyzRegisterPictures();
