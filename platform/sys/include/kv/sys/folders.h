#pragma once
// The folders of the user and of the program.
#include <string>

#include "kv/export.h"

// The user's profile folder ($HOME; the password database's entry when HOME is unset).
KV_EXPORT std::string KVHomeFolder();
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
KV_EXPORT std::string KVDataHome();
// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
KV_EXPORT std::string KVConfigHome();
// The user's Kavrel folder ($XDG_DATA_HOME/Kavrel) and its "tmp" sub-folder. With create the folder is made
// (with its parents) when missing; an empty result means it could not be made (GetLastError has why).
KV_EXPORT std::string KVUserKavrelFolder(bool create = true);
KV_EXPORT std::string KVUserKavrelTempFolder(bool create = true);
// The running executable and the folder it lives in (the program folder, which also holds our libraries).
KV_EXPORT std::string KVProgramPath();
KV_EXPORT std::string KVProgramFolder();
// Path helpers: the folder part of a path (no trailing slash), the last component, and a join.
KV_EXPORT std::string KVFolderOf(const std::string& path);
KV_EXPORT std::string KVFileNameOf(const std::string& path);
KV_EXPORT std::string KVJoinPath(const std::string& folder, const std::string& name);
// Makes a folder with its parents; true when it exists afterwards.
KV_EXPORT bool KVMakeFolders(const std::string& path);
