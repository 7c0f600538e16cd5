#pragma once
// XYZ text files: one record per line, columns separated by tabs, blanks or commas, survey lines introduced by
// lines that name them ("LINE 10", "TIE 5"), comment lines ("/" or "\" in the first column) at the top that
// usually carry the column labels. The plain rules of that format, shared by the reader and every tool.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xyz {

enum class LineKind { Comment, Header, Record };

// Upper case of the ASCII letters only; every other byte stays as it is.
void UpperCase(std::string& line);
// The kind of an upper-cased line: a comment has "/" or "\" in its first column; any other line holding "LINE"
// or "TIE" anywhere starts a survey line; everything else, an empty line included, is a data record.
LineKind Classify(std::string_view line);
inline bool IsComment(std::string_view line)
{
    return !line.empty() && (line.front() == '/' || line.front() == '\\');
}
// The name of a survey line: the first two blank-separated words of its header joined ("LINE 10" -> "LINE10").
std::string HeaderName(std::string_view header);

// Where the next field ends in the remaining text: the first tab anywhere, else the first blank, else the first
// comma; npos when there is none (the whole text is the field).
std::size_t FindSeparator(std::string_view rest);
// Cuts a record into exactly count fields (the rest of the line after the last one dropped, fields the line
// does not reach empty). Leading "/" and blanks of each field are dropped, trailing blanks too.
void SplitLine(std::string_view record, std::int64_t count, std::vector<std::string>& fields);
// Appends each field followed by a tab, the record layout the tools write.
void AppendTabbed(std::string& out, const std::vector<std::string>& fields);
// The number of tokens of a line separated by blank, comma, tab, line feed or "#"; a line without one counts 1.
std::int64_t CountTokens(std::string_view line);
// Drops every leading character of the set.
std::string_view TrimLeading(std::string_view text, std::string_view set);

// The labels of a header line: leading "/", "\" and blanks dropped, then split as a record.
std::vector<std::string> LabelsFromLine(std::string_view line, std::int64_t count);
// The label of a label file's line: the text before its first ":", or the whole line.
std::string LabelOfLine(std::string_view line);
// Reads a label file (one label per line, in column order) into labels: lines beyond their number are ignored,
// labels beyond the file's end stay as they were. The case is kept. False when the file cannot be read.
bool ReadLabelFile(const std::string& path, std::vector<std::string>& labels);
// The heading of column index (from 0): "%d: %s" of its number from 1 and its label.
std::string ColumnHeading(std::int64_t index, const std::string& label);
// The number a text begins with, read as the C library reads it in the C locale (0 for a text that does not begin
// with one).
double LeadingNumber(const std::string& text);
// The number of a text that holds one number and nothing else (blanks around it allowed), finite; false for
// anything else ("", "*", "--5", "nan", "inf", "1e400", "5 m").
bool WholeNumber(const std::string& text, double& value);
// The text of a value in printf's format (one double), as the tools write their numbers.
std::string FormatNumber(const char* format, double value);
// The same text as "%<width>.<decimals>f" gives, made without printf (the tools' numbers, many per record).
void AppendFixed(std::string& out, double value, int decimals, int width = 0);
std::string FormatFixed(double value, int decimals, int width = 0);

// The input path up to its last ".", then suffix and ".xyz"; without a "." the suffix and ".xyz" alone.
std::string MakeOutputName(const std::string& input, const std::string& suffix);

}  // namespace xyz
