#pragma once
// User folders, access checks and the Save As browser. The user's Kavrel folder lives in the user's data
// folder ($XDG_DATA_HOME/Kavrel), with a "tmp" sub-folder for work copies; access is asked for the effective
// user. All operations are static.
#include <string>

#include "kv/export.h"
#include "kv/sys/types.h"

// Answers of CUAC::GetUserAccess.
constexpr int UAC_FILE_WRITABLE = 0;  // the file exists and the user may write it
constexpr int UAC_FOLDER_WRITABLE = 1;  // no such file, and the user may create it in its folder
constexpr int UAC_FILE_NOT_WRITABLE = 2;  // the file exists and the user may not write it
constexpr int UAC_FOLDER_NOT_WRITABLE = 3;  // no such file, and the user may not create it in its folder
constexpr int UAC_NOT_FOUND = 4;  // neither the file nor its folder exists, or the path has no folder
constexpr int UAC_UNKNOWN = -1;  // the user's rights could not be determined

class KV_EXPORT CUAC {
public:
    virtual ~CUAC();

    // Always 1: the system has per-user folders and protected program folders.
    static int IsVistaOrLater();
    // 1 when the process runs as the administrator.
    static int IsAdmin();
    // One of the UAC_ codes above for path.
    static int GetUserAccess(std::string path);
    // The user's profile folder.
    static std::string GetUserDirectory();
    // The user's Kavrel folder (created when missing); 0 and an empty folder when it can be neither found nor
    // made.
    static int GetUserKavrelDirectory(std::string& folder);
    // Its "tmp" folder, made the same way.
    static int GetUserKavrelTempDirectory(std::string& folder);
    // A "Save As" dialog with the given flags and filter. When the user may not write the chosen place, offers the
    // personal folder and asks again. 1 and the chosen path, or 0 and an empty path when cancelled.
    static int BrowseFileToSave(DWORD flags, std::string filter, std::string& path);
    // The same with an initial file name, also giving the extension of the filter chosen in the dialog.
    static int BrowseFileToSaveGetExt(DWORD flags, std::string filter, std::string& path, std::string initialName,
                                      std::string& extension);
    // Asks "<name> already exists.\nDo you want to replace it?" when path exists: 1 to go on (no such file, or
    // Yes), 0 for No. The Save As browsers ask it for OFN_OVERWRITEPROMPT.
    static int ConfirmReplace(std::string path);
    // The extension (up to three characters) of the index-th filter of a "description|patterns|" text
    // (1 = the first); empty when there is none.
    static std::string GetExtention(std::string filter, int index);
};
