/*
 * Applies the text rules of XYZ files: it sorts lines into kinds, cuts records and label lines
 * into fields, and turns numbers into text and back. Classify looks for upper-case words, so a
 * line must have gone through UpperCase first. SplitLine does the cutting for records and labels
 * alike, with FindSeparator choosing where each field ends. The only state kept between calls is
 * one C locale, made on first use.
 */
#include "XyzText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "kv/sys/file.h"

namespace xyz {

void UpperCase(std::string& line)
{
    for (char& c : line)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

LineKind Classify(std::string_view line)
{
    // Comments are tested first, so "/ LINE X Y" is a comment and does not start a survey line.
    if (IsComment(line)) return LineKind::Comment;
    if (line.find("LINE") != std::string_view::npos || line.find("TIE") != std::string_view::npos)
        return LineKind::Header;
    return LineKind::Record;
}

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
}  // namespace

std::string HeaderName(std::string_view header)
{
    std::string name;
    std::size_t i = 0;
    // Tabs count as blanks here, and a header of one word gives that word alone: "LINE  10 A"
    // gives "LINE10", "LINE" gives "LINE".
    for (int word = 0; word < 2; ++word) {
        while (i < header.size() && isBlank(header[i])) ++i;
        while (i < header.size() && !isBlank(header[i])) name += header[i++];
    }
    return name;
}

std::size_t FindSeparator(std::string_view rest)
{
    // The separators are tried by rank, not by position: in "1,2 3<tab>4" the tab wins and the
    // field is "1,2 3".
    for (char separator : {'\t', ' ', ','}) {
        const std::size_t at = rest.find(separator);
        if (at != std::string_view::npos) return at;
    }
    return std::string_view::npos;
}

std::string_view TrimLeading(std::string_view text, std::string_view set)
{
    const std::size_t first = text.find_first_not_of(set);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

void SplitLine(std::string_view record, std::int64_t count, std::vector<std::string>& fields)
{
    // Clears what the caller's vector held before, so it can be reused from record to record; a
    // negative count gives no fields.
    fields.assign(static_cast<std::size_t>(count > 0 ? count : 0), std::string{});
    std::string_view rest = record;
    for (auto& field : fields) {
        // Runs of blanks act as one separator because the extra ones are dropped here, but tabs
        // are not: "A<tab><tab>B" gives "A", "" and "B". "10  20,5" gives "10", "20" and "5".
        rest = TrimLeading(rest, "/ ");
        while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        if (rest.empty()) break;
        const std::size_t at = FindSeparator(rest);
        if (at == std::string_view::npos) {
            field.assign(rest);
            rest = {};
        } else {
            field.assign(rest.substr(0, at));
            // Removes the field and just one separator; further tabs or commas each end an empty
            // field.
            rest.remove_prefix(at + 1);
        }
    }
}

void AppendTabbed(std::string& out, const std::vector<std::string>& fields)
{
    for (const auto& field : fields) {
        out += field;
        out += '\t';
    }
}

std::int64_t CountTokens(std::string_view line)
{
    std::int64_t tokens = 0;
    bool inToken = false;
    for (char c : line) {
        // A run of separators counts once, unlike in SplitLine: "A<tab><tab>B" has two tokens but
        // splits into three fields.
        const bool separator = c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '#';
        if (!separator && !inToken) ++tokens;
        inToken = !separator;
    }
    return tokens == 0 ? 1 : tokens;
}

std::vector<std::string> LabelsFromLine(std::string_view line, std::int64_t count)
{
    std::vector<std::string> labels;
    SplitLine(TrimLeading(line, "/\\ "), count, labels);
    return labels;
}

std::string LabelOfLine(std::string_view line)
{
    return std::string(line.substr(0, line.find(':')));
}

bool ReadLabelFile(const std::string& path, std::vector<std::string>& labels)
{
    CStdioFile file;
    // Only a failed open answers false; a read that fails later still answers true with the labels
    // read so far.
    if (!file.Open(path, CFile::modeRead | CFile::typeText)) return false;
    try {
        std::string line;
        for (std::size_t i = 0; i < labels.size() && file.ReadString(line); ++i) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            labels[i] = LabelOfLine(line);
        }
    } catch (const CFileException&) {
        // A read failure ends the file: the labels read so far stay.
    }
    file.Abort();
    return true;
}

std::string ColumnHeading(std::int64_t index, const std::string& label)
{
    return std::to_string(index + 1) + ": " + label;
}

std::string MakeOutputName(const std::string& input, const std::string& suffix)
{
    const std::size_t dot = input.rfind('.');
    return (dot == std::string::npos ? std::string{} : input.substr(0, dot)) + suffix + ".xyz";
}

namespace {
locale_t cLocale()
{
    // Made once and kept for the program's life. With it the decimal sign is "." whatever locale
    // the process has set.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
}  // namespace

double LeadingNumber(const std::string& text)
{
    return strtod_l(text.c_str(), nullptr, cLocale());
}

bool WholeNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    value = strtod_l(begin, &end, cLocale());
    // strtod_l leaves end at the start when it finds no number. value is overwritten even when the
    // answer is false.
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // The comparison with the size rejects a text with a zero byte inside, where *end alone would
    // look like the end. isfinite rejects "inf", "nan" and overflow such as "1e400".
    return *end == '\0' && end == begin + text.size() && std::isfinite(value);
}

std::string FormatNumber(const char* format, double value)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, value);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof text) return text;
    // snprintf returns the full length even when it cuts the text: 1e100 in "%.2f" needs 104
    // characters, so 105 are reserved for the closing zero, which resize then drops.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, value);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

void AppendFixed(std::string& out, double value, int decimals, int width)
{
    char text[400];  // the longest double in fixed notation has 309 digits before the point
    const auto made = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // The text did not fit the buffer, as with several hundred decimals; printf's way can size its
    // own.
    if (made.ec != std::errc{}) {
        out += FormatNumber(("%" + std::to_string(width) + "." + std::to_string(decimals) + "f").c_str(), value);
        return;
    }
    const int length = static_cast<int>(made.ptr - text);
    // Pads on the left: 3.14159 with 2 decimals and width 8 gets four blanks before "3.14". A
    // longer text is never cut.
    if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(text, made.ptr);
}

std::string FormatFixed(double value, int decimals, int width)
{
    std::string out;
    AppendFixed(out, value, decimals, width);
    return out;
}

}  // namespace xyz
