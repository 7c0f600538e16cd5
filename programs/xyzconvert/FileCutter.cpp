/*
 * Lists the survey lines of an XYZ file and writes a reduced copy with selected lines and columns.
 * ScanLines records each line's name, header position and record count. WriteCut then passes
 * through the file once, using TakeLineAt at every header to decide whether the following block is
 * kept and AppendRecord to reduce its records. Lines are matched by the file line number of their
 * header, so the same numbering must hold for the scan and the cut.
 */
#include "FileCutter.h"

#include <algorithm>

namespace xyz {

// If the reader cannot be reopened, the list is left empty. Name and header number are copied
// before CountLineBlock is called, since it works on the running variables that the next turn of
// the loop uses.
void ScanLines(CXyzTextReader& reader, std::vector<CutterLine>& lines, const ScanProgress& progress)
{
    lines.clear();
    if (!reader.Reopen()) return;
    const std::int64_t length = reader.FileLength();
    reader.Rewind();
    std::int64_t counter = 0;
    std::string name;
    reader.FindNextLine(name, counter);
    std::int64_t total = 0;
    while (!reader.EndReached()) {
        CutterLine line;
        line.name = name;
        line.headerLine = counter;
        std::int64_t characters = 0;
        reader.CountLineBlock(counter, name, line.records, characters);
        total += characters;
        // The percentage is based on the characters counted so far: 500 of 2000 reports 25. A
        // length of zero reports 100 and avoids the division.
        if (progress)
            progress(length > 0 ? static_cast<float>(static_cast<double>(total) / static_cast<double>(length) * 100.0)
                                : 100.0f,
                     line.name);
        lines.push_back(std::move(line));
    }
}

// Each selection is used up when its header is reached. noneLeft is computed before that, so it is
// still false for the last selected line and becomes true only at the following header, after that
// line's block has been written.
bool TakeLineAt(std::vector<CutterLine>& lines, std::int64_t lineNumber, bool& noneLeft)
{
    noneLeft = std::none_of(lines.begin(), lines.end(), [](const CutterLine& l) { return l.selected; });
    for (auto& line : lines) {
        if (line.headerLine == lineNumber && line.selected) {
            line.selected = false;
            return true;
        }
    }
    return false;
}

// Scans the record once from left to right, so columns must be ascending. For "a b c" and columns
// 0 and 2 it appends "a", a tab, "c" and a tab. A column beyond the last word still gets its tab,
// which keeps the later fields in place.
void AppendRecord(std::string& out, std::string_view record, const std::vector<std::int64_t>& columns)
{
    auto separator = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    std::size_t at = 0;
    std::int64_t word = 0;
    std::string_view current;
    auto next = [&] {
        while (at < record.size() && separator(record[at])) ++at;
        const std::size_t start = at;
        while (at < record.size() && !separator(record[at])) ++at;
        current = record.substr(start, at - start);
        ++word;
    };
    // word counts the words taken so far; current is word number word - 1.
    for (std::int64_t column : columns) {
        while (word <= column && at < record.size()) next();
        if (word == column + 1) out.append(current);
        out += '\t';
    }
}

std::string BuildRecord(std::string_view record, const std::vector<std::int64_t>& columns)
{
    std::string out;
    AppendRecord(out, record, columns);
    return out;
}

namespace {
std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}
}  // namespace

CutResult WriteCut(CXyzTextReader& reader, XyzOutput& out, std::vector<CutterLine> lines, const CutSettings& settings,
                   const std::function<void(int)>& progress)
{
    CutResult result;
    // Also true for an empty selection list; records are then written unchanged, with their
    // original spacing.
    const bool allColumns = std::all_of(settings.columnSelected.begin(), settings.columnSelected.end(),
                                        [](bool s) { return s; });
    std::vector<std::int64_t> columns;
    for (std::size_t i = 0; i < settings.columnSelected.size(); ++i)
        if (settings.columnSelected[i]) columns.push_back(static_cast<std::int64_t>(i));

    // Starts true so that whatever precedes the first header is kept.
    bool takeLines = true;
    bool noneLeft = false;
    std::int64_t recordsInPart = 0;
    std::int64_t partNumber = 0;
    std::string pendingHeader;
    std::string output;
    // Only the PassOutcome part of the result is assigned.
    static_cast<PassOutcome&>(
        result) = WritePass(reader, out, progress, [&](const std::string& line, std::int64_t number) {
        const LineKind kind = Classify(line);
        if (kind == LineKind::Header) {
            takeLines = TakeLineAt(lines, number, noneLeft);
            pendingHeader = line;
            recordsInPart = 0;
            partNumber = 0;
            // Returning false ends the pass before this header is written.
            if (noneLeft) {
                result.stoppedEarly = true;
                return false;
            }
        }
        // Comments are kept even inside a block that is left out.
        if (!takeLines && kind != LineKind::Comment) return true;
        std::string_view written = line;
        if (number == settings.labelLine && !allColumns) {
            output = "/";
            AppendRecord(output, TrimLeading(line, "/ "), columns);
            written = output;
        } else if (kind == LineKind::Record) {
            if (!allColumns) {
                output.clear();
                AppendRecord(output, line, columns);
                written = output;
            }
            ++recordsInPart;
        }
        // The record that exceeds kPartRecords opens a new part: a header with "_1", then "_2" and
        // so on is written before it, and it counts as that part's first record. The first part
        // keeps the plain name.
        if (recordsInPart > kPartRecords) {
            ++partNumber;
            out.WriteLine(std::string(trimBlanks(pendingHeader)) + "_" + std::to_string(partNumber));
            recordsInPart = 1;
        }
        out.WriteLine(written);
        return true;
    });
    return result;
}

}  // namespace xyz
