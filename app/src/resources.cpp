// The main frame's resources: the menu for no document (128) and for open documents (129), the main toolbar
// (128), the strip that only gives menu items their pictures (139), the accelerator table, and the program's
// pictures, which are image files in the program folder's "resources" folder.
#include <string>

#include "MainFrm.h"
#include "app_resources.h"
#include "kv/sys/folders.h"
#include "kv/ui/accel.h"
#include "kv/ui/menu.h"
#include "kv/ui/resource.h"

// The lists are function-local statics, built on the first call, so the toolbar objects further
// down can call this while the program's static objects are still being built. The caller gets a
// reference that stays good until the program exits. An id other than 128 and 139 gets the shared
// empty list, which is static for the same reason: a reference to it is returned.
const std::vector<UINT>& KVToolBarButtons(UINT toolbar)
{
    static const std::vector<UINT> none;
    // 26 entries: 20 commands and 6 separators. A separator takes no picture, so places in the
    // strip count the commands alone: 2771 is entry 5 counted from 0 but picture 4, which starts
    // at pixel 4 x 16 = 64. Adding or dropping a command means changing the strip's picture at the
    // same place and its width in KVRegisterAppPictures.
    static const std::vector<UINT> main = {2825, 57601, 2784, 2783, 0, 2771, 2773, 2774, 0,    2780, 2781, 2782, 0,
                                           2843, 2844,  0,    2834, 0, 2805, 0,    2776, 2838, 2836, 2775, 2837, 2839};
    // No separators here, so entry and picture numbers agree: 57634 is entry 2 and its picture
    // starts at pixel 32. Ids that neither menu below uses, such as 2799 and 2811, still hold
    // their place in the strip; taking one out would give the commands after it the wrong
    // pictures.
    static const std::vector<UINT> images = {57607, 57635, 57634, 57637, 57643, 57650, 57651, 57670, 2798, 2799,
                                             57652, 2800,  2801,  2807,  2811,  2812,  2813,  2816,  2817, 2818,
                                             2820,  2819,  2822,  2827,  2826,  2828,  2823,  2830,  2831, 2832};
    return toolbar == 128 ? main : toolbar == 139 ? images : none;
}

// Also called while static objects are being built, by the accelerator resource below, so the
// table is a function-local static as well.
const std::vector<ACCEL>& KVMainFrameAccelerators()
{
    // FVIRTKEY is in all four, so the second field of an entry is a virtual-key code and not a
    // character. For letters that code equals the capital, hence 'N' and not 'n'.
    constexpr BYTE ctrl = FVIRTKEY | FCONTROL, shift = FVIRTKEY | FSHIFT, alt = FVIRTKEY | FALT, none = FVIRTKEY;
    // Four commands have two keys each: 57643, 57635, 57634 and 57637. The codes 0x2D and 0x75
    // stand twice and differ only in their modifiers, so it is the pair of modifiers and key that
    // has to be unique.
    static const std::vector<ACCEL> table = {
        {ctrl, 'N', 57600},
        {ctrl, 'O', 57601},
        {ctrl, 'S', 2784},
        {ctrl, 'P', 57607},
        {ctrl, 'Z', 57643},
        {ctrl, 'X', 57635},
        {ctrl, 'C', 57634},
        {ctrl, 'V', 57637},
        {alt, 0x08, 57643},
        {shift, 0x2E, 57635},
        {ctrl, 0x2D, 57634},
        {shift, 0x2D, 57637},
        {none, 0x75, 57680},
        {shift, 0x75, 57681},
        // Import File shows Ctrl+I beside it.
        {ctrl, 'I', 2772},
    };
    return table;
}

namespace {

// Popups have id 0 too; the empty text and the lack of child items are what set a separator apart
// from them.
KVMenuItem sep()
{
    return KVMenuItem{"", 0};
}

// Both menus call this, so a command added here appears with and without open documents. The items
// are returned by value, and each menu template gets a list of its own.
std::vector<KVMenuItem> toolsPopups()
{
    return {
        {"Files", 0, {{"&Merge Files", 2798}, {"&Append Files", 2819}}},
        {"Coordinates", 0, {{"Transverse Mercator Calculator", 2807}, {"Shift Coordinates", 2816}}},
        {"Data Channels", 0, {{"Interpolate Channels", 2801}, {"Sort all by Channel", 2820}}},
        {"Lines", 0, {{"Break Lines", 2845}, {"Merge Lines", 2846}}},
    };
}

std::vector<KVMenuItem> helpPopup()
{
    return {{"Kavrel Help", 57670}, {"&About Kavrel...", 57664}, sep(), {"Check for Updates...", 2848}};
}

// Nothing refers to this object by name: building it before main is its whole effect, so it must
// not be removed as unused. An item with a child list is a popup and has id 0. The text after "\t"
// is only what the menu shows; the key itself works through the accelerator table, and the two
// must be changed together, as with Ctrl+O and 57601.
const KVMenuResource menu128(KVMenuTemplate{128,
                                            {
                                                {"&File",
                                                 0,
                                                 {{"&New File", 2825},
                                                  {"&Open File...\tCtrl+O", 57601},
                                                  {"&Import File\tCtrl+I", 2772},
                                                  sep(),
                                                  {"P&rint Setup...", 57606},
                                                  sep(),
                                                  {"Recent File", 57616},
                                                  sep(),
                                                  {"E&xit", 57665}}},
                                                {"&View", 0, {{"&Toolbar", 59392}, {"&Status Bar", 59393}}},
                                                {"&Tools", 0, toolsPopups()},
                                                {"&Help", 0, helpPopup()},
                                            }});

// Repeats the commands of menu 128 under the same ids, so one handler serves both, and adds those
// that need a document, such as 2797, 2784 and the Edit and Window popups. Tools and Help come
// from the shared functions, but File and View are written out twice: a change there has to be
// made in both menus.
const KVMenuResource menu129(
    KVMenuTemplate{129,
                   {
                       {"&File",
                        0,
                        {{"&New File", 2825},
                         {"&Open  File...\tCtrl+O", 57601},
                         {"&Close", 2797},
                         {"&Save File\tCtrl+S", 2784},
                         {"Save &As...", 2785},
                         sep(),
                         {"&Import File\tCtrl+I", 2772},
                         sep(),
                         {"&Print...\tCtrl+P", 57607},
                         {"Print Pre&view", 57609},
                         {"P&rint Setup...", 57606},
                         sep(),
                         {"&Print Selection Area", 2842},
                         {"File &Manager", 2783},
                         sep(),
                         {"Recent File", 57616},
                         {"E&xit", 57665},
                         sep()}},
                       {"&Edit",
                        0,
                        {{"&Undo\tCtrl+Z", 57643},
                         sep(),
                         {"Cu&t\tCtrl+X", 57635},
                         {"&Copy\tCtrl+C", 57634},
                         {"&Paste\tCtrl+V", 57637}}},
                       {"&View", 0, {{"&Toolbar", 59392}, {"&Status Bar", 59393}, sep(), {"Spreadsheet Font", 2818}}},
                       {"&Tools", 0, toolsPopups()},
                       {"&Window",
                        0,
                        {{"&New Window", 57648},
                         {"&Cascade", 57650},
                         {"Tile &Horizontally", 57651},
                         {"&Tile Vertically", 57652},
                         {"&Arrange Icons", 57649}}},
                       {"&Help", 0, helpPopup()},
                   }});

// The string table: the application title, the idle prompt, the widths of the status-bar panes (texts of
// blanks) and the prompts of the program's commands (status-bar prompt, then after "\n" the tooltip).
const KVStringResource strings({
    {128, "Kavrel"},
    {AFX_IDS_APP_TITLE, "Kavrel"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {100, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    // The information panes take their widths from these texts.
    {61446, std::string(44, ' ')},
    {61447, std::string(35, ' ')},
    {61448, std::string(35, ' ')},
    {61449, std::string(35, ' ')},
    {61450, std::string(39, ' ')},
    {2771, "Show Data in Spreadsheet\n Spreadsheet"},
    {2772, "Import File\nImport File"},
    {2773, "Plot the Data\n Plot the Data"},
    {2774, "KVGrid\nKVGrid"},
    {2775, "List of Lines\nList of Lines"},
    {2776, "Change Line Settings\nLine Info"},
    {2780, "Cut Line at Selected Point\nCut Line"},
    {2781, "Delete Current Line\nDelete Line"},
    {2782, "Delete Current Point(s)\nDelete Point(s)"},
    {2783, "File Manager\nFile Manager"},
    {2784, "Save the active KVT File\nSave"},
    {2785, "Save the active KVT file with a new name\nSave As"},
    {2796, "Export Data to file\nExport Data to file"},
    {2797, "Close the active KVT File\nClose"},
    {2798, "Merge Files\nMerge Files"},
    {2799, "Filters\nFilters"},
    {2800, "Stack Data\nStack Data"},
    {2804, "XYZ ASCII File Utilities\nXYZ ASCII File Utilities"},
    {2805, "Map Calibration\nMap Calibration"},
    {2807, "Transverse Mercator Calculator"},
    {2814, "XYZ File Utilities\nXYZ File Utilities"},
    {2816, "Shift Coordinates\nShift Coordinates"},
    {2819, "Append Files\nAppend Files"},
    {2822, "Drift Correction\nDrift Correction"},
    {2825, "Creates a new KVT-file\nNew KVT-File"},
    {2833, "Main Undo\nMain Undo"},
    {2834, "Undo\nUndo"},
    {2835, "Previous Line\nPrevious Line"},
    {2836, "Previous Line\nPrevious Line"},
    {2837, "Next Line\nNext Line"},
    {2838, "Frist Line\nFrist Line"},
    {2839, "Last Line\nLast Line"},
    {2843, "Insert Point\nInsert Point"},
    {2844, "Inert Points\nInsert Points"},
    {2845, "Break Lines\nBreak Lines"},
    {2846, "Merge Lines\nMerge Lines"},
});

// Ctrl+S saves the survey file (the command the File menu shows beside it); Ctrl+I has no entry.
const KVAcceleratorResource accelerators(KVAcceleratorTemplate{128, KVMainFrameAccelerators()});

// The bitmap id is not the toolbar id: 128 + 0x10000 = 65664, which keeps the strip apart from the
// icon registered under 128. The 16 x 15 is the size of one button's picture and must match the
// strip registered in KVRegisterAppPictures.
const KVToolBarResource toolbar128(KVToolBarTemplate{128, kMainToolBarBitmap, 16, 15, KVToolBarButtons(128), {}});
const KVToolBarResource toolbar139(KVToolBarTemplate{139, kMenuImagesBitmap, 16, 15, KVToolBarButtons(139), {}});

}  // namespace

// The strip widths follow from KVToolBarButtons: 20 commands without the separators give 16 x 20 =
// 320 pixels, and the 30 of toolbar 139 give 480. The ids are the constants of app_resources.h,
// which the toolbar templates above use as well, so a strip is found only while both sides name
// the same constant.
void KVRegisterAppPictures()
{
    // One file per id, at the size its users cut it by (the strips: 16 x 15 per button). The program's icon is named
    // for the program: the Updater's icon of the same id lies in the same folder.
    KVRegisterImageResources(KVJoinPath(KVProgramFolder(), "resources"),
                             {{IDR_MAINFRAME, KVResourceKind::Icon, "icon-128-kavrel.svg", 32, 32},
                              {kMainToolBarBitmap, KVResourceKind::Bitmap, "toolbar-128.svg", 16 * 20, 15},
                              {kMenuImagesBitmap, KVResourceKind::Bitmap, "toolbar-139.svg", 16 * 30, 15},
                              {kFileStateBitmap, KVResourceKind::Bitmap, "bitmap-136.svg", 48, 16},
                              {kLineStateBitmap, KVResourceKind::Bitmap, "bitmap-138.svg", 32, 16},
                              {kFileManagerIcon, KVResourceKind::Bitmap, "icon-141.svg", 32, 32},
                              {kSplashBitmap, KVResourceKind::Bitmap, "bitmap-142.svg", 524, 318},
                              {kAboutLogoBitmap, KVResourceKind::Bitmap, "bitmap-150.svg", 389, 184},
                              {kVersionLabelBitmap, KVResourceKind::Bitmap, "bitmap-155.svg", 110, 20}});
}
