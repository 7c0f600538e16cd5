#pragma once
// What the file tools' dialogs share: the choice of an input survey file and of a result file, and their lists
// of two centred columns.
#include <cstddef>
#include <string>

#include "kv/core/KVFileUtil.h"

#include <initializer_list>

class CWnd;
class CListCtrl;

namespace kvlineops {

// The picture of the browse buttons (an open folder), one of the library's pictures in the program folder's
// "resources/LineOps".
constexpr unsigned IDI_BROWSE = 1001;
// The browse buttons of a dialog show that picture in place of their text.
void ShowBrowsePicture(CWnd& dialog, std::initializer_list<int> buttons);

// The open dialog of survey files (".kvt", ".svy"; the file must exist). False when cancelled.
bool ChooseSurveyFile(CWnd* parent, std::string& path);
// The Save As dialog of a result file; the chosen path gets the extension ".kvt" (in place of the one of its file
// name, or added). False, with an empty path, when cancelled.
bool ChooseResultFile(std::string& path);
// Opens a survey file for a tool: its header must read and its data section must hold every value the header
// announces (the core reads a file cut short as far as it goes; a tool would write the shortfall into its result).
// False, with the file closed, otherwise.
bool OpenWholeSurvey(CKVFileUtil& file, const std::string& path, SVYFileMode mode, HWND owner);
// The header sections of a result built in out (lines and channels added), then the start of its data; and the
// end of the data followed by closing the file. A file error is shown with its text; false then.
bool StartResultData(CKVFileUtil& out);
bool EndResultData(CKVFileUtil& out);
// True when both paths name one existing file (the same device and inode: links and different spellings of one
// path included), or when they are the same text.
bool SameFile(const std::string& a, const std::string& b);
// Moves a finished result file to the name the user chose, replacing that file in one step: flushed to disk and
// renamed, or across file systems a copy beside the target renamed over it, then the source removed. The result
// keeps the permissions of the file it replaces. On failure the target is as it was (an existing one kept), the
// source stays, and false comes back.
bool MoveResultFile(const std::string& from, const std::string& to);
// A new empty file of a unique name in the user's Kavrel "tmp" folder, for scratch data of one run; the caller
// removes it. False, with an empty path, when it cannot be made.
bool MakeScratchFile(std::string& path);
// Appends count computed values (missing 1e30) to the data section of out, each converted to the channel's
// DataType (see ValueConvert.h); a text channel takes nothing. False when the write failed (shown by the core).
bool AppendConverted(CKVFileUtil& out, int dataType, const double* values, std::size_t count);
// Writes count computed values, converted the same way, over the records of channel chan (a file index of out)
// from the first record of line (-1: of the whole channel) on. False when the write failed (shown by the core).
bool WriteConverted(CKVFileUtil& out, int chan, int line, const double* values, std::size_t count);
// The path up to the last "." of its file name (a dot in a folder's name does not count) with tail in place of
// the extension; without a "." in the file name the whole path with tail, or "" when orEmpty is set.
std::string WithNewTail(const std::string& path, const std::string& tail, bool orEmpty = false);
// Grid lines, whole-row selection and two centred columns of half the list's width each, less 2.
void SetupTwoColumnList(CListCtrl& list, const char* first, const char* second);

}  // namespace kvlineops
