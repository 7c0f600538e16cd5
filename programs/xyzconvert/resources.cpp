// XyzConvert's dialogs, strings and pictures.
#include "XyzConvertIds.h"
#include "kv/sys/folders.h"
#include "kv/ui/listctrl.h"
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
    430,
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
        {-1, KVCtl::Static, "Number of Selected Locations:", 203, 148, 100, 8, SS_LEFT},
        {IDC_SELECTED_LOCATIONS, KVCtl::Edit, "", 306, 146, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Columns:", 7, 164, 100, 8, SS_LEFT},
        {IDC_COLUMNS_LIST, KVCtl::ListView, "", 7, 174, 346, 71, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_BROWSE_SAVE, KVCtl::PushButton, "Browse and SAVE", 361, 17, 62, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 361, 53, 62, 30, BS_OWNERDRAW | WS_TABSTOP},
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
