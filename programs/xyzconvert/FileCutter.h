#pragma once
// The File Cutter's work without its dialog: the counting pass over the survey lines, and the writer of the
// chosen lines and columns, long lines in parts of 32000 records.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "XyzOutput.h"
#include "XyzTextReader.h"

namespace xyz {

// Survey lines of more records than this are written in parts, each after a header of its own.
constexpr std::int64_t kPartRecords = 32000;

struct CutterLine {
    std::string name;
    std::int64_t records = 0;  // non-empty data records up to the next line header
    std::int64_t headerLine = 0;  // file line number of the header (the first line is 1)
    bool selected = false;
};

// Counts the survey lines of the whole file. progress hears the share of the file counted (a float percent)
// and the name of the line just counted.
using ScanProgress = std::function<void(float percent, const std::string& name)>;
void ScanLines(CXyzTextReader& reader, std::vector<CutterLine>& lines, const ScanProgress& progress = {});

// Finds the selected line whose header stands at lineNumber and clears its selection; noneLeft tells whether no
// line at all was selected at the call. True when one was found.
bool TakeLineAt(std::vector<CutterLine>& lines, std::int64_t lineNumber, bool& noneLeft);

// Appends the words of record (separated by blanks, tabs and line breaks) of the given columns in their order,
// each followed by a tab; a column the record does not reach gives an empty word.
void AppendRecord(std::string& out, std::string_view record, const std::vector<std::int64_t>& columns);
std::string BuildRecord(std::string_view record, const std::vector<std::int64_t>& columns);

struct CutSettings {
    std::vector<bool> columnSelected;  // one per column of the loaded file
    // File line number of the line the labels came from (-1: none); rewritten as the kept labels.
    std::int64_t labelLine = -1;
};

struct CutResult : PassOutcome {
    bool stoppedEarly = false;  // reading ended after the last chosen line
};

// Writes the chosen lines (selected in lines) and columns of the reader's file to out, which is open. progress
// hears the bar's value whenever it changes. The output is committed only when the pass went through.
CutResult WriteCut(CXyzTextReader& reader, XyzOutput& out, std::vector<CutterLine> lines, const CutSettings& settings,
                   const std::function<void(int)>& progress = {});

}  // namespace xyz
