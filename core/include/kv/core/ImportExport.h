#pragma once
// The two entry points of the import and export library ("kv_razidi.dll"), which sessions load by name for one
// call each. The library defines them with C linkage under these names.
#include <string>

#include "kv/message.h"

class CKVFileUtil;

// Shows the import formats, reads the chosen input and writes a new survey file through fileAccess. Nonzero when
// a survey file was written, whose full path is then in *path; 0 when cancelled or failed (the library tells the
// user why).
using KVImportDataFileProc = int (*)(CKVFileUtil* fileAccess, std::string* path, HWND owner);
// Writes the open file of fileAccess in a format the user picks, proposing baseName (the file's name without
// extension). 0 on Cancel or failure; otherwise nonzero, with *lastSaveAsName the written file's path when the
// chosen format is the survey file, and empty for any other format.
using KVExportDataFileProc = int (*)(CKVFileUtil* fileAccess, std::string baseName, std::string* lastSaveAsName,
                                     HWND owner);

constexpr const char* KV_IMPORT_LIBRARY = "kv_razidi.dll";
constexpr const char* KV_IMPORT_ENTRY = "Import_Data_File";
constexpr const char* KV_EXPORT_ENTRY = "Export_Data_File";
