// The map viewer's menus, toolbar, string table and pictures (image files in the program folder's
// "resources/zqgeomap").
#include <string>
#include <vector>

#include "ZQGeoMapIds.h"
#include "kv/sys/folders.h"
#include "kv/ui/bars.h"
#include "kv/ui/menu.h"
#include "kv/ui/resource.h"

namespace {
// Describes the menus, toolbar and strings as data and hands the picture files to the kv library.
// The menu, toolbar and string objects sit in an unnamed namespace and nothing else here refers to
// them, so they take effect through their constructors during static initialisation, while the
// pictures wait for a call of RegisterZQGeoMapPictures. Command ids tie the tables together:
// ID_DRAW_POINT, for instance, is a menu entry, a toolbar button and a string, so a new or changed
// command has to be carried through each table that shows it.
KVMenuItem sep()
{
    // An item with neither text nor command stands for the dividing line; the toolbar below writes
    // a gap as id 0 instead.
    return KVMenuItem{};
}

// An ampersand marks the letter that picks an entry from the keyboard. The part after a tab is
// only shown text: writing Ctrl+O here does not bind the key, so a new shortcut must also be
// changed where keys are handled. The two View entries use the plain numbers 59392 and 59393, so a
// search for ID_ names does not find them.
const KVMenuResource menu129(KVMenuTemplate{
    int(IDR_ZQGEOMAP),
    {
        {"&File",
         0,
         {{"&Open Raster\tCtrl+O", ID_OPEN_RASTER},
          {"Open &GeoMap", ID_OPEN_GEOMAP},
          {"&Save As Raster\tCtrl+S", ID_SAVE_AS_RASTER},
          {"Save &As GeoMap", ID_SAVE_AS_GEOMAP},
          sep(),
          {"&Print...\tCtrl+P", ID_FILE_PRINT_CMD},
          {"Print Pre&view", ID_FILE_PRINT_PREVIEW_CMD},
          {"P&rint Setup...", ID_FILE_PRINT_SETUP_CMD},
          sep(),
          {"Recent File", ID_RECENT_FIRST},
          {"E&xit", ID_EXIT},
          sep()}},
        {"Zoom",
         0,
         {{"Zoom &In", ID_ZOOM_IN},
          {"Zoom &Out", ID_ZOOM_OUT},
          {"Actual Szie", ID_ACTUAL_SIZE},
          {"&Gray Scale", ID_GRAY_SCALE},
          {"&Move", ID_IMAGE_MOVE}}},
        {"Draw &Tools",
         0,
         {{"&Line", ID_DRAW_LINE},
          {"&Point", ID_DRAW_POINT},
          {"&Annotation", ID_ANNOTATION},
          {"&Option", ID_DRAW_OPTION}}},
        {"Register Points",
         0,
         {{"Edit &Registered Point", ID_EDIT_POINTS},
          {"Clear &Registered Point", ID_CLEAR_POINTS},
          {"Shift &Coordinate", ID_SHIFT_COORDINATES}}},
        {"Image",
         0,
         {{"&Modify", ID_IMAGE_MODIFY}, {"&Register", ID_IMAGE_REGISTER}, {"Create New", ID_CREATE_NEW_IMAGE}}},
        {"&View", 0, {{"&Toolbar", 59392}, {"&Status Bar", 59393}}},
        {"&Help", 0, {{"&About ZQGeoMap...", ID_ABOUT}, {"Help", ID_HELP_TOPICS}}},
    }});

// The zoom drop-down (item 0) and the pop-up of a drawn object (item 1).
const KVMenuResource menu162(KVMenuTemplate{int(IDR_ZOOM_MENU),
                                            {
                                                {"Zoom",
                                                 0,
                                                 {{"10%", ID_ZOOM_10},
                                                  {"25%", ID_ZOOM_25},
                                                  {"50%", ID_ZOOM_50},
                                                  {"75%", ID_ZOOM_75},
                                                  {"100%", ID_ZOOM_100},
                                                  {"Actual Size", ID_ZOOM_ACTUAL},
                                                  {"150%", ID_ZOOM_150},
                                                  {"200%", ID_ZOOM_200},
                                                  {"400%", ID_ZOOM_400},
                                                  {"800%", ID_ZOOM_800},
                                                  {"1600%", ID_ZOOM_1600},
                                                  {"2400%", ID_ZOOM_2400},
                                                  {"3200%", ID_ZOOM_3200},
                                                  {"6400%", ID_ZOOM_6400},
                                                  {"Fit ClientRect", ID_FIT_CLIENT},
                                                  {"Fit Width", ID_FIT_WIDTH},
                                                  {"Fit Height", ID_FIT_HEIGHT}}},
                                                {"Object",
                                                 0,
                                                 {{"&Delete", ID_OBJECT_DELETE},
                                                  {"Draw &Option", ID_OBJECT_DRAW_OPTION},
                                                  {"&Annotation", ID_OBJECT_ANNOTATION},
                                                  {"Release Selection", ID_RELEASE_SELECTION}}},
                                            }});

// The second id names the bitmap strip that holds the 16 x 16 button pictures side by side. A 0 is
// a gap and uses no picture, so pictures go to the non-zero ids in order: ID_DRAW_POINT is the
// 13th of them and takes the pixels from 12 * 16 = 192 to 207. There are 26 such ids, which is
// where the strip's width of 26 * 16 in the picture table comes from. Adding, removing or moving a
// button means changing the strip and that width as well.
const KVToolBarResource imageToolBar({int(IDR_IMAGE_TOOLBAR),
                                      int(IDR_IMAGE_TOOLBAR),
                                      16,
                                      16,
                                      {ID_OPEN_RASTER,
                                       ID_OPEN_GEOMAP,
                                       ID_SAVE_AS_RASTER,
                                       ID_SAVE_AS_GEOMAP,
                                       0,
                                       ID_ZOOM_IN,
                                       ID_ZOOM_OUT,
                                       ID_ACTUAL_SIZE,
                                       0,
                                       ID_GRAY_SCALE,
                                       ID_IMAGE_MOVE,
                                       0,
                                       ID_ZOOM_VALUE,
                                       ID_ZOOM_SELECTION,
                                       0,
                                       ID_DRAW_LINE,
                                       ID_DRAW_POINT,
                                       ID_ANNOTATION,
                                       ID_DRAW_OPTION,
                                       0,
                                       ID_UNDO_DRAW,
                                       0,
                                       ID_EDIT_POINTS,
                                       ID_SHIFT_COORDINATES,
                                       ID_CLEAR_POINTS,
                                       0,
                                       ID_IMAGE_MODIFY,
                                       ID_IMAGE_REGISTER,
                                       ID_CREATE_NEW_IMAGE,
                                       0,
                                       ID_WIDTH_LABEL,
                                       ID_WIDTH_VALUE,
                                       ID_HEIGHT_LABEL,
                                       ID_HEIGHT_VALUE}});

// Command strings follow the MFC convention: the status bar text, a line break, then the tooltip.
// The string of IDR_ZQGEOMAP is a document template string, seven fields told apart only by their
// position, so its empty fields must stay. The trailing blanks of the X, Y and Z panes reserve
// room for the coordinates: 32 characters for X and Y, 22 for Z.
const KVStringResource strings({
    {IDR_ZQGEOMAP, "ZQGeoMap\n\nZQGeoMap\n\n\nZQGeoMap.Document\nZQGeoMap Document"},
    {AFX_IDS_APP_TITLE, "ZQGeoMap"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_PANE_X, "X:" + std::string(30, ' ')},
    {ID_PANE_Y, "Y:" + std::string(30, ' ')},
    {ID_PANE_Z, "Z:" + std::string(20, ' ')},
    {ID_OPEN_RASTER, "Open an existing document\nOpen a raster file"},
    {ID_OPEN_GEOMAP, "Open GeoMap\nOpen GeoMap"},
    {ID_SAVE_AS_RASTER, "Save a raster file\nSave a raster file"},
    {ID_SAVE_AS_GEOMAP, "Save a ZQGeomap file\nSave a ZQGeomap file"},
    {ID_RECENT_FIRST, "Open this document"},
    {ID_ZOOM_IN, "Zoom In\nZoom In"},
    {ID_ZOOM_OUT, "Zoom Out\nZoom Out"},
    {ID_ACTUAL_SIZE, "Actual Size\nActual Size"},
    {ID_GRAY_SCALE, "Gray Scale\nGray Scale"},
    {ID_IMAGE_MOVE, "Image Move\nImage Move"},
    {ID_DRAW_LINE, "Draw Line\nDraw Line"},
    {ID_DRAW_POINT, "Draw Point\nDraw Point"},
    {ID_ANNOTATION, "Annotation\nAnnotation"},
    {ID_DRAW_OPTION, "Draw Option\nDraw Option"},
    {ID_EDIT_POINTS, "Edit Registered Points\nEdit Registered Points"},
    {ID_CLEAR_POINTS, "Clear Registered Points\nClear Registered Points"},
    {ID_SHIFT_COORDINATES, "Shift Coordinates\nShift Coordinates"},
    {ID_IMAGE_MODIFY, "Image Modify\nImage Modify"},
    {ID_IMAGE_REGISTER, "Image Register\nImage Register"},
    {ID_CREATE_NEW_IMAGE, "Create New Image\nCreate New Image"},
    {ID_ZOOM_SELECTION, "Zoom value selection\nZoom value selection"},
    {ID_UNDO_DRAW, "Undo\nUndo"},
    {ID_WIDTH_VALUE, "Image Width Value\nImage Width Value"},
    {ID_HEIGHT_VALUE, "Image Height Value\nImage Height Value"},
    {ID_HELP_TOPICS, "Help\nHelp"},
});
}  // namespace

// Stands outside the unnamed namespace so that other sources can ask for the same path the
// registration uses. It starts from the program's folder, so the working directory does not
// matter.
std::string ZQGeoMapPictureFolder()
{
    return KVJoinPath(KVJoinPath(KVProgramFolder(), "resources"), "zqgeomap");
}

void RegisterZQGeoMapPictures()
{
    using K = KVResourceKind;
    // A row gives id, kind, file name, width and height; the cursors add their hot spot, the pixel
    // that counts as the mouse position, which has to move along if the drawing in the file moves.
    // The symbol bitmaps are 16 x 16 like the toolbar's buttons, because the point tool's button
    // takes on the picture of the chosen symbol.
    const std::vector<KVImageResource> table = {
        {IDR_ZQGEOMAP, K::Icon, "icon-129.svg", 32, 32},
        {IDR_IMAGE_TOOLBAR, K::Bitmap, "toolbar-134.svg", 26 * 16, 16},
        {IDB_SYMBOL_FILLED_SQUARE, K::Bitmap, "bitmap-154.svg", 16, 16},
        {IDB_SYMBOL_FILLED_ROMB, K::Bitmap, "bitmap-155.svg", 16, 16},
        {IDB_SYMBOL_FILLED_CIRCLE, K::Bitmap, "bitmap-156.svg", 16, 16},
        {IDB_SYMBOL_ROTATED_CROSS, K::Bitmap, "bitmap-157.svg", 16, 16},
        {IDB_SYMBOL_CROSS, K::Bitmap, "bitmap-158.svg", 16, 16},
        {IDB_SYMBOL_CIRCLE, K::Bitmap, "bitmap-159.svg", 16, 16},
        {IDB_SYMBOL_ROMB, K::Bitmap, "bitmap-160.svg", 16, 16},
        {IDB_SYMBOL_SQUARE, K::Bitmap, "bitmap-161.svg", 16, 16},
        {IDC_ZOOM_IN_CURSOR, K::Cursor, "cursor-165.svg", 32, 32, 12, 12},
        {IDC_ZOOM_OUT_CURSOR, K::Cursor, "cursor-166.svg", 32, 32, 12, 12},
        {IDC_MAGNIFIER_CURSOR, K::Cursor, "cursor-167.svg", 32, 32, 12, 12},
        {IDC_HAND_CURSOR, K::Cursor, "cursor-168.svg", 32, 32, 16, 18},
    };
    // The rows hold bare file names, so the folder has to go with them.
    KVRegisterImageResources(ZQGeoMapPictureFolder(), table);
}
