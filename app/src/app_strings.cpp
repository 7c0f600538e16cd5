/*
 * Looks up the program's texts by numeric id and splits command texts into prompt and tooltip. One
 * constant map holds the texts. KVAppString does the lookup, and KVAppPrompt and KVAppTip both
 * take its result and cut it at the first "\n". An id the map lacks therefore gives an empty text
 * from all three and no error.
 */
#include "app_strings.h"

#include <map>

namespace {
const std::map<UINT, std::string>& table()
{
    // Built on the first call and only read afterwards, so code that runs before main can already
    // ask for a text. The ids must differ: of two entries with one id the map keeps a single one.
    static const std::map<UINT, std::string> t = {
        {IDR_MAINFRAME, "Kavrel"},
        {AFX_IDS_APP_TITLE_ID, "Kavrel"},
        {AFX_IDS_IDLE_MESSAGE, "Ready"},
        {IDP_OLE_INIT_FAILED, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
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
    };
    return t;
}
}  // namespace

std::string KVAppString(UINT id)
{
    auto it = table().find(id);
    return it == table().end() ? std::string() : it->second;
}

// Without a "\n", find gives npos and substr takes the whole text: 2776 gives "Change Line
// Settings", and 2807, which has no second part, gives "Transverse Mercator Calculator".
std::string KVAppPrompt(UINT id)
{
    const std::string t = KVAppString(id);
    return t.substr(0, t.find('\n'));
}

std::string KVAppTip(UINT id)
{
    const std::string t = KVAppString(id);
    // A missing "\n" has to be caught here, since npos + 1 wraps to 0 and would return the prompt
    // as the tooltip. 2776 gives "Line Info", 2807 an empty text.
    const auto nl = t.find('\n');
    return nl == std::string::npos ? std::string() : t.substr(nl + 1);
}
