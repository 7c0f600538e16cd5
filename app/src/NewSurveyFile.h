#pragma once
// What the dialogs that write a new survey file from the open one (Break Lines, Merge Profiles) share: the
// file filter of their browsers, the ".kvt" a chosen name gets, and the refusal of the open file itself.
#include <string>

#include "kv/sys/types.h"

// The filter and the flags of the browsers for a new survey file.
extern const char* const kNewSurveyFilter;
extern const DWORD kNewSurveyBrowseFlags;

// The chosen path with ".kvt" appended when its file name (the last part of the path) has no dot.
std::string KVWithSurveyExtension(const std::string& path);
// The new file of a browser's chosen path: with ".kvt" appended as above; when that names a file already there,
// the user is asked whether to replace it, and No gives an empty name.
std::string KVChosenSurveyName(const std::string& path);
// Whether the two paths name one file: the same path once symlinks, "." and ".." are resolved, or the same file
// on disk (a hard link). An empty path names no file.
bool KVIsSameFile(const std::string& a, const std::string& b);
// Whether newFile may be written as a new file beside the open survey file surveyPath and its work copy
// workPath; otherwise shows "Please input a new KVT filename." and answers false (an empty newFile too).
bool KVAcceptNewSurveyName(const std::string& newFile, const std::string& surveyPath, const std::string& workPath);
