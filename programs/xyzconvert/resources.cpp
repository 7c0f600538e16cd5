// XyzConvert's dialogs, strings and pictures.
#include "XyzConvertIds.h"
#include "kv/sys/folders.h"
#include "kv/ui/listctrl.h"
#include "kv/ui/menu.h"
#include "kv/ui/resource.h"
#include "kv/ui/wnd.h"

namespace {
constexpr DWORD kReadOnlyEdit = WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;

const KVDialogResource mainDialog(KVDialogTemplate{
    int(IDD_XYZCONVERT_DIALOG),
    "XyzConvert",
    400,
    262,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {-1, KVCtl::Static, "Input File Name:", 7, 7, 100, 8, SS_LEFT},
        {IDC_INPUT_FILE, KVCtl::Edit, "", 7, 17, 330, 13, kReadOnlyEdit | WS_TABSTOP},
        {IDC_BROWSE, KVCtl::PushButton, "Browse", 343, 16, 50, 14, WS_TABSTOP},
        {-1, KVCtl::Static, "Header:", 7, 35, 100, 8, SS_LEFT},
        {IDC_HEADER_LIST, KVCtl::ListBox, "", 7, 45, 386, 52,
         LBS_NOTIFY | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | WS_BORDER},
        {-1, KVCtl::Static, "Data:", 7, 101, 100, 8, SS_LEFT},
        {IDC_DATA_LIST, KVCtl::ListView, "", 7, 111, 386, 90, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Load Labels From:", 7, 205, 92, 50, 0},
        {IDC_LABELS_FILE, KVCtl::PushButton, "File", 13, 222, 38, 14, WS_TABSTOP},
        {IDC_LABELS_HEADER, KVCtl::PushButton, "Header", 55, 222, 38, 14, WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Utilities:", 104, 205, 232, 50, 0},
        {IDC_FILE_CUTTER, KVCtl::PushButton, "File Cutter", 110, 215, 108, 18, BS_OWNERDRAW | WS_TABSTOP},
        {IDC_COLUMN_INTERPOLATION, KVCtl::PushButton, "Column Interpolation", 222, 215, 108, 18,
         BS_OWNERDRAW | WS_TABSTOP},
        {IDC_COORDINATE_ACCURACY, KVCtl::PushButton, "Coordinate &Accuracy", 110, 235, 108, 18,
         BS_OWNERDRAW | WS_TABSTOP},
        {IDC_COORDINATES_TRANSFORMATION, KVCtl::PushButton, "Coordinates Transformation", 222, 235, 108, 18,
         BS_OWNERDRAW | WS_TABSTOP},
        {IDOK, KVCtl::PushButton, "OK", 343, 205, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {IDCANCEL, KVCtl::PushButton, "Cancel", 343, 223, 50, 14, WS_TABSTOP},
        {int(ID_HELP), KVCtl::PushButton, "&Help", 343, 241, 50, 14, WS_TABSTOP},
    }});

const KVDialogResource cutterDialog(KVDialogTemplate{
    int(IDD_FILE_CUTTER),
    "FileCutter",
    448,
    252,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {-1, KVCtl::Static, "Available Lines:", 7, 7, 100, 8, SS_LEFT},
        {IDC_AVAILABLE_LIST, KVCtl::ListView, "", 7, 17, 150, 108,
         LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
        {IDC_MOVE_ONE, KVCtl::PushButton, ">", 165, 30, 30, 14, WS_TABSTOP},
        {IDC_MOVE_ALL, KVCtl::PushButton, ">>", 165, 50, 30, 14, WS_TABSTOP},
        {IDC_BACK_ONE, KVCtl::PushButton, "<", 165, 78, 30, 14, WS_TABSTOP},
        {IDC_BACK_ALL, KVCtl::PushButton, "<<", 165, 98, 30, 14, WS_TABSTOP},
        {-1, KVCtl::Static, "Selected Lines:", 203, 7, 100, 8, SS_LEFT},
        {IDC_SELECTED_LIST, KVCtl::ListView, "", 203, 17, 150, 108,
         LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Total Number of Lines:", 7, 133, 100, 8, SS_LEFT},
        {IDC_TOTAL_LINES, KVCtl::Edit, "", 110, 131, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Total Number of Locations:", 7, 148, 100, 8, SS_LEFT},
        {IDC_TOTAL_LOCATIONS, KVCtl::Edit, "", 110, 146, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Number of Selected Lines:", 203, 133, 100, 8, SS_LEFT},
        {IDC_SELECTED_LINES, KVCtl::Edit, "", 306, 131, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Number of Selected Locations:", 203, 148, 102, 8, SS_LEFT},
        {IDC_SELECTED_LOCATIONS, KVCtl::Edit, "", 306, 146, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Columns:", 7, 164, 100, 8, SS_LEFT},
        {IDC_COLUMNS_LIST, KVCtl::ListView, "", 7, 174, 346, 71, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_BROWSE_SAVE, KVCtl::PushButton, "Browse and SAVE", 361, 17, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 361, 53, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
    }});

constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kNumberEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;

const KVDialogResource interpolationDialog(KVDialogTemplate{
    int(IDD_COLUMN_INTERPOLATION),
    "Column Interpolation",
    418,
    150,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {-1, KVCtl::Static, "Select the columns which you want to interpolate:", 7, 7, 300, 8, SS_LEFT},
        {IDC_INTERP_COLUMNS, KVCtl::ListView, "", 7, 17, 316, 126, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_INTERP_SAVE, KVCtl::PushButton, "Browse and SAVE", 331, 17, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 331, 53, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
    }});

const KVDialogResource shiftDialog(KVDialogTemplate{
    int(IDD_SHIFT_COLUMN),
    "Shift Column Data",
    418,
    220,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {-1, KVCtl::Static, "Select Column to Shift Data", 7, 7, 300, 8, SS_LEFT},
        {IDC_SHIFT_COLUMNS, KVCtl::ListView, "", 7, 17, 316, 100, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_SHIFT_SETTINGS, KVCtl::ListView, "", 7, 123, 316, 90, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_SHIFT_SAVE, KVCtl::PushButton, "Browse and SAVE", 331, 17, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 331, 53, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
    }});

const KVDialogResource conversionDialog(KVDialogTemplate{
    int(IDD_COORD_CONVERSION),
    "Latitude/Longitude to UTM convertion",
    420,
    270,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {IDC_CONV_DATA, KVCtl::ListView, "", 7, 7, 406, 100, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_CONV_DIRECTION0, KVCtl::RadioButton, "Lat/Lon                             -->", 7, 116, 110, 10,
         BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_CONV_DIRECTION1, KVCtl::RadioButton, "", 7, 132, 12, 10, BS_AUTORADIOBUTTON},
        {IDC_CONV_TARGET, KVCtl::ComboBox, "", 120, 114, 110, 60, kList | WS_GROUP},
        {IDC_CONV_SOURCE, KVCtl::ComboBox, "", 21, 130, 104, 60, kList},
        {-1, KVCtl::Static, "-->        Lat/Lon", 128, 132, 102, 8, SS_LEFT},
        {IDC_CONV_SET_PROJECTION, KVCtl::PushButton, "Set Projection", 240, 114, 70, 14, WS_TABSTOP},
        {IDC_CONV_ZONE_STATUS, KVCtl::Static, "", 240, 134, 110, 8, SS_LEFT},
        {IDC_CONV_FIRST_LABEL, KVCtl::Static, "Longitude", 7, 152, 50, 8, SS_LEFT},
        {IDC_CONV_FIRST, KVCtl::ComboBox, "", 60, 150, 110, 100, kList},
        {IDC_CONV_EAST_WEST, KVCtl::ComboBox, "", 176, 150, 54, 60, kList},
        {IDC_CONV_SECOND_LABEL, KVCtl::Static, "Latitude", 7, 170, 50, 8, SS_LEFT},
        {IDC_CONV_SECOND, KVCtl::ComboBox, "", 60, 168, 110, 100, kList},
        {IDC_CONV_NORTH_SOUTH, KVCtl::ComboBox, "", 176, 168, 54, 60, kList},
        {-1, KVCtl::GroupBox, "", 7, 186, 130, 38, 0},
        {IDC_CONV_ADD, KVCtl::RadioButton, "Add Column", 13, 194, 100, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_CONV_REPLACE, KVCtl::RadioButton, "Replace Column", 13, 208, 100, 10, BS_AUTORADIOBUTTON},
        {-1, KVCtl::Static, "Ellipsoid Datum:", 145, 192, 60, 8, SS_LEFT | WS_GROUP},
        {IDC_CONV_ELLIPSOID, KVCtl::ComboBox, "", 207, 190, 90, 120, kList},
        {IDC_CONV_POLAR, KVCtl::CheckBox, "Polar Projection:", 145, 210, 80, 10,
         BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP},
        {IDC_CONV_CONVERT, KVCtl::PushButton, "Convert", 7, 232, 130, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDC_CONV_SAVE, KVCtl::PushButton, "Browse and SAVE", 319, 114, 94, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 319, 150, 94, 30, BS_OWNERDRAW | WS_TABSTOP},
    }});

const KVDialogResource
    lambertDialog(KVDialogTemplate{int(IDD_LAMBERT_DEFINITIONS),
                                   "Lambert Conformal Conic System Definitions",
                                   250,
                                   140,
                                   "MS Sans Serif",
                                   8,
                                   DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
                                   {
                                       {-1, KVCtl::Static, "Latitude of False Origin", 7, 9, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_ORIGIN_LAT, KVCtl::Edit, "", 110, 7, 70, 12, kNumberEdit},
                                       {IDC_LAMBERT_ORIGIN_LAT_SIDE, KVCtl::ComboBox, "", 186, 7, 56, 60, kList},
                                       {-1, KVCtl::Static, "Longitude of False Origin", 7, 27, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_ORIGIN_LON, KVCtl::Edit, "", 110, 25, 70, 12, kNumberEdit},
                                       {IDC_LAMBERT_ORIGIN_LON_SIDE, KVCtl::ComboBox, "", 186, 25, 56, 60, kList},
                                       {-1, KVCtl::Static, "Southern Parallel", 7, 45, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_SOUTHERN, KVCtl::Edit, "", 110, 43, 70, 12, kNumberEdit},
                                       {IDC_LAMBERT_SOUTHERN_SIDE, KVCtl::ComboBox, "", 186, 43, 56, 60, kList},
                                       {-1, KVCtl::Static, "Northern Parallel", 7, 63, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_NORTHERN, KVCtl::Edit, "", 110, 61, 70, 12, kNumberEdit},
                                       {IDC_LAMBERT_NORTHERN_SIDE, KVCtl::ComboBox, "", 186, 61, 56, 60, kList},
                                       {-1, KVCtl::Static, "False Northing (m)", 7, 81, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_FALSE_NORTHING, KVCtl::Edit, "", 110, 79, 70, 12, kNumberEdit},
                                       {-1, KVCtl::Static, "False Easting (m)", 7, 99, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_FALSE_EASTING, KVCtl::Edit, "", 110, 97, 70, 12, kNumberEdit},
                                       {IDOK, KVCtl::PushButton, "OK", 136, 119, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                                       {IDCANCEL, KVCtl::PushButton, "Cancel", 192, 119, 50, 14, WS_TABSTOP},
                                   }});

const KVDialogResource
    utmDialog(KVDialogTemplate{int(IDD_UTM_DEFINITIONS),
                               "UTM System Definitions",
                               200,
                               70,
                               "MS Sans Serif",
                               8,
                               DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
                               {
                                   {-1, KVCtl::Static, "Zone", 7, 9, 70, 8, SS_LEFT},
                                   {IDC_UTM_ZONE, KVCtl::Edit, "", 80, 7, 80, 12, kNumberEdit},
                                   {-1, KVCtl::Static, "Centarl Meridian", 7, 27, 70, 8, SS_LEFT},
                                   {IDC_UTM_MERIDIAN, KVCtl::Edit, "", 80, 25, 80, 12, kNumberEdit},
                                   {IDOK, KVCtl::PushButton, "OK", 56, 49, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                                   {IDCANCEL, KVCtl::PushButton, "Cancel", 112, 49, 50, 14, WS_TABSTOP},
                               }});

const KVMenuResource conversionPopup(
    KVMenuTemplate{int(IDR_CONV_POPUP),
                   {
                       {"PopUp", 0, {{"Latitude", ID_POPUP_LATITUDE}, {"Longitude", ID_POPUP_LONGITUDE}}},
                       {"PopUpXY", 0, {{"X", ID_POPUP_X}, {"Y", ID_POPUP_Y}}},
                   }});

const KVDialogResource
    loadingDialog(KVDialogTemplate{int(IDD_LOADING),
                                   "Loading...",
                                   160,
                                   40,
                                   "MS Sans Serif",
                                   8,
                                   DS_MODALFRAME | DS_CENTER,
                                   {
                                       {IDC_LOADING_BAR, KVCtl::Progress, "", 7, 7, 146, 10, 0},
                                       {IDC_LOADING_NUMBER, KVCtl::Static, "0", 60, 24, 24, 8, SS_RIGHT},
                                       {-1, KVCtl::Static, "%", 86, 24, 10, 8, SS_LEFT},
                                   }});

const KVDialogResource
    aboutDialog(KVDialogTemplate{int(IDD_XYZ_ABOUTBOX),
                                 "About XyzConvert",
                                 170,
                                 48,
                                 "MS Sans Serif",
                                 8,
                                 DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
                                 {
                                     {IDC_ABOUT_ICON, KVCtl::Static, "", 7, 7, 21, 20, SS_ICON},
                                     {-1, KVCtl::Static, "XyzConvert Version 1.0", 36, 12, 120, 8, SS_LEFT},
                                     {IDOK, KVCtl::PushButton, "OK", 113, 27, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                                 }});

const KVStringResource strings({
    {IDP_OLE_INIT_FAILED, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDS_ABOUTBOX, "&About XyzConvert..."},
    {AFX_IDS_APP_TITLE, "XyzConvert"},
});

}  // namespace

void XyzRegisterPictures()
{
    // The pictures lie in the program folder's "resources/XyzConvert".
    static const bool registered = [] {
        KVRegisterImageResources(KVJoinPath(KVJoinPath(KVProgramFolder(), "resources"), "XyzConvert"),
                                 {
                                     {IDR_XYZ_MAINFRAME, KVResourceKind::Icon, "icon-128.svg", 32, 32},
                                     {IDB_HEADING_CHECKS, KVResourceKind::Bitmap, "bitmap-129.svg", 48, 16},
                                     {IDI_FILE_CUTTER, KVResourceKind::Icon, "icon-131.svg", 32, 32},
                                     {IDI_SAVE, KVResourceKind::Icon, "icon-133.svg", 32, 32},
                                     {IDI_EXIT, KVResourceKind::Icon, "icon-134.svg", 32, 32},
                                     {IDI_COLUMN_INTERPOLATION, KVResourceKind::Icon, "icon-135.svg", 32, 32},
                                     {IDI_COORDINATE_ACCURACY, KVResourceKind::Icon, "icon-138.svg", 32, 32},
                                     {IDI_COORDINATES_TRANSFORMATION, KVResourceKind::Icon, "icon-139.svg", 32, 32},
                                 });
        return true;
    }();
    (void)registered;
}
