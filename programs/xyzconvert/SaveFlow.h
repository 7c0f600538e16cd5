#pragma once
// The first steps of the tools' save flow: the output file chosen and checked before the writer starts.
#include <string>

class CWnd;

// Shows the save dialog with the proposed name; on OK the chosen path becomes outputName. On Cancel the flow
// stops when stopOnCancel is set, else it goes on with the name it had. Refuses the input file itself (by file
// identity) and asks before an existing file is replaced. True when the writer may start.
bool ChooseOutputFile(CWnd* parent, const std::string& input, const std::string& proposed, std::string& outputName,
                      bool stopOnCancel);

inline constexpr const char* kSameAsInputText =
    "The Output File Name is the same as Input File Name. Please select other name";
inline constexpr const char* kNoOutputText = "Select Output File Name first";
inline constexpr const char* kOutputNotOpenedText = "Output file could not be opened!";
