#pragma once
// What the file tools' dialogs share: the choice of an input survey file and of a result file, and their lists
// of two centred columns.
#include <string>

#include "kv/core/KVFileUtil.h"

class CWnd;
class CListCtrl;

namespace kvlineops {

// The open dialog of survey files (".kvt", ".svy"; the file must exist). False when cancelled.
bool ChooseSurveyFile(CWnd* parent, std::string& path);
// The Save As dialog of a result file; the chosen path gets the extension ".kvt" (in place of the one of its file
// name, or added). False, with an empty path, when cancelled.
bool ChooseResultFile(std::string& path);
// Opens a survey file for a tool: its header must read and its data section must hold every value the header
// announces (the core reads a file cut short as far as it goes; a tool would write the shortfall into its result).
// False, with the file closed, otherwise.
bool OpenWholeSurvey(CKVFileUtil& file, const std::string& path, SVYFileMode mode, HWND owner);
// Grid lines, whole-row selection and two centred columns of half the list's width each, less 2.
void SetupTwoColumnList(CListCtrl& list, const char* first, const char* second);

}  // namespace kvlineops
