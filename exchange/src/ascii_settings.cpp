/*
 * Works out from the preview lines how each column of a text file is to be imported, and lets a
 * caller change the result. Analyse counts the header rows, splits the lines after them, makes
 * default labels and has detect find a kind for each column; ApplyKinds then turns the kinds into
 * channel fields. The Choose methods write straight into the channel table, which the caller
 * supplies by pointer. previewRows holds views into the caller's preview lines, so those lines
 * must stay alive and unchanged while the settings are used. LabelsFromHeader can replace the
 * default labels with names from a header row.
 */
#include "kv/exchange/ascii_settings.h"

#include <algorithm>

#include "kv/core/KVDateTime.h"
#include "kv/core/helpers.h"
#include "kv/exchange/ascii_text.h"

namespace kvx {
namespace {
// A header row: trimmed, it is empty, begins with "/" or "\\", or holds "LINE" followed by a blank or a tab, in
// any case. Looked at in place: a line may be as long as the file.
bool isHeaderRow(std::string_view line)
{
    const std::string_view u = Trim(line);
    if (u.empty() || u.front() == '/' || u.front() == '\\') return true;
    const auto up = [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    for (std::size_t i = 0; i + 5 <= u.size(); ++i)
        if (up(u[i]) == 'L' && up(u[i + 1]) == 'I' && up(u[i + 2]) == 'N' && up(u[i + 3]) == 'E' &&
            (u[i + 4] == ' ' || u[i + 4] == '\t'))
            return true;
    return false;
}
std::string lastCharsStripped(std::string text)
{
    // Leading blanks, slashes and backslashes, and trailing white space.
    std::size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == '/' || text[b] == '\\')) ++b;
    text.erase(0, b);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
}  // namespace

// Filled once, on first use. The position in this list is the template number that ChooseDate
// stores in templateFormat. The array returned through numbers is not needed and is released here.
const std::vector<std::string>& CAsciiImportSettings::DateTemplates()
{
    static const std::vector<std::string> t = [] {
        std::vector<std::string> names;
        int* numbers = nullptr;
        CKVDateTime().GetImportDateTemplate(names, numbers);
        delete[] numbers;
        return names;
    }();
    return t;
}

const std::vector<std::string>& CAsciiImportSettings::TimeTemplates()
{
    static const std::vector<std::string> t = [] {
        std::vector<std::string> names;
        int* numbers = nullptr;
        CKVDateTime().GetImportTimeTemplate(names, numbers);
        delete[] numbers;
        return names;
    }();
    return t;
}

// Width 1 is the floor from which detect and ChooseText raise a text width. The template number -1
// is no position in either template list.
ImportChannel CAsciiImportSettings::DefaultEntry(const std::string& label)
{
    ImportChannel e;
    e.name = label;
    e.dataType = DT_FLOAT;
    e.recordType = RT_NUMERIC;
    e.width = 1;
    e.displayFormat = DF_FIXED;
    e.decimals = 2;
    e.templateFormat = -1;
    return e;
}

// Writes only the fields that a kind determines and leaves the others as they were. Short and long
// do not touch decimals, and CK_TEXT relies on the width that detect has already put in the entry.
// CK_NONE falls to the default and becomes a fixed-point float.
void CAsciiImportSettings::ApplyKind(ImportChannel& e, int kind)
{
    switch (kind) {
    case CK_DATE:
        e.dataType = DT_DOUBLE;
        e.displayFormat = DF_DATE;
        e.templateFormat = 0;
        break;
    case CK_TIME:
        e.dataType = DT_DOUBLE;
        e.displayFormat = DF_TIME;
        e.decimals = 3;
        e.templateFormat = 2;
        break;
    case CK_GEOGRAPHIC:
        e.dataType = DT_DOUBLE;
        e.displayFormat = DF_GEOGRAPHIC;
        e.decimals = 3;
        e.templateFormat = 0;
        break;
    case CK_SHORT:
        e.dataType = DT_SHORT;
        e.displayFormat = DF_FIXED;
        break;
    case CK_LONG:
        e.dataType = DT_LONG;
        e.displayFormat = DF_FIXED;
        break;
    case CK_SINGLE:
        e.dataType = DT_FLOAT;
        e.displayFormat = DF_FIXED;
        e.decimals = 4;
        break;
    case CK_DOUBLE:
        e.dataType = DT_DOUBLE;
        e.displayFormat = DF_FIXED;
        e.decimals = 6;
        break;
    case CK_SINGLE_EXP:
        e.dataType = DT_FLOAT;
        e.displayFormat = DF_SCIENTIFIC;
        e.decimals = 4;
        break;
    case CK_DOUBLE_EXP:
        e.dataType = DT_DOUBLE;
        e.displayFormat = DF_SCIENTIFIC;
        e.decimals = 4;
        break;
    case CK_TEXT: e.dataType = DT_TEXT; break;  // the width is the longest text seen
    default:
        e.dataType = DT_FLOAT;
        e.displayFormat = DF_FIXED;
        break;
    }
}

// The tokens are views into line, so line must outlive them. Empty fields between commas are kept
// so that later columns do not shift: "4,,7" gives "4", "" and "7". With csv a blank does not
// separate, so "a b,c" is two tokens.
std::vector<std::string_view> CAsciiImportSettings::tokensOf(std::string_view line) const
{
    std::vector<std::string_view> tokens;
    SplitTokens(line, csv ? std::string_view(",\n") : std::string_view(" ,\t\n"), tokens);
    return tokens;
}

// The row at rowsToSkip fixes columnCount; the other rows keep their own length and may be shorter
// or longer. If no row is left after skipping, the last preview line gives the count: with 5 of 5
// lines skipped, that is the fifth line.
void CAsciiImportSettings::splitPreview()
{
    const auto& lines = *previewLines;
    const std::size_t first = static_cast<std::size_t>(rowsToSkip);
    // The first row's tokens give the column count; a line is split once (preview lines may be very long).
    columnCount = lines.empty() || first < lines.size() ? 0
                                                        : static_cast<int>(tokensOf(lines[lines.size() - 1]).size());
    previewRows.clear();
    for (std::size_t i = first; i < lines.size(); ++i) {
        auto tokens = tokensOf(lines[i]);
        if (i == first) columnCount = static_cast<int>(tokens.size());
        for (auto& t : tokens) t = StripQuotes(t);
        previewRows.push_back(std::move(tokens));
    }
}

void CAsciiImportSettings::makeLabels()
{
    labels.clear();
    for (int j = 0; j < columnCount; ++j) labels.push_back("Ch" + std::to_string(j + 1));
}

// Rebuilds the channel table from defaults, so earlier column choices are lost, and labels must
// already hold columnCount names. Number, date, time and geographic findings go into kinds only
// and reach the channels through ApplyKinds.
void CAsciiImportSettings::detect()
{
    channels->clear();
    for (int j = 0; j < columnCount; ++j) channels->push_back(DefaultEntry(labels[static_cast<std::size_t>(j)]));
    kinds.assign(static_cast<std::size_t>(columnCount), CK_NONE);
    std::vector<bool> decided(static_cast<std::size_t>(columnCount), false);
    const auto& lines = *previewLines;
    for (std::size_t i = static_cast<std::size_t>(rowsToSkip); i < lines.size(); ++i) {
        const auto tokens = tokensOf(lines[i]);
        // Lines of one or two tokens have no say in the kinds. A preview made up only of such
        // lines leaves its columns at CK_NONE with the default float entry.
        if (tokens.size() <= 2) continue;
        const std::size_t n = std::min(tokens.size(), static_cast<std::size_t>(columnCount));
        for (std::size_t j = 0; j < n; ++j) {
            // The range test relies on the number kinds lying next to each other, from CK_SHORT to
            // CK_DOUBLE_EXP. A date, time or geographic column is settled by its first classified
            // token, whereas a number column goes on to WidenKind.
            const bool numeric = kinds[j] >= CK_SHORT && kinds[j] <= CK_DOUBLE_EXP;
            if (decided[j] && !numeric) continue;
            // Upper case as the rules see it; a token without small letters is that already (no copy of a token
            // that may be as long as the file).
            const std::string_view raw = tokens[j];
            const bool small = std::any_of(raw.begin(), raw.end(), [](char c) { return c >= 'a' && c <= 'z'; });
            const std::string upper = small ? Upper(raw) : std::string();
            const std::string_view t = small ? std::string_view(upper) : raw;
            // "40000" after "12" turns a short column into a long one, and "3.5" after "12" turns
            // it into single precision.
            if (decided[j]) {
                // A decided number column still widens to a type that holds every value of the preview.
                kinds[j] = WidenKind(kinds[j], t);
                continue;
            }
            const int kind = ClassifyToken(t);
            if (kind != CK_NONE) {
                kinds[j] = kind;
                decided[j] = true;
            } else if (t.find_first_not_of("0123456789.+-E") == std::string::npos || t == "*") {
                // a number that fits no kind, or a missing value: no decision
            } else {
                // Text does not mark the column as decided, so a later token that ClassifyToken
                // recognises still replaces the kind. The width follows the longest text without
                // its quotes: "AB" and then "ABCDE" give 5.
                auto& e = (*channels)[j];
                e.dataType = DT_TEXT;
                e.width = std::max(e.width, static_cast<int>(StripQuotes(t).size()));
                kinds[j] = CK_TEXT;
            }
        }
    }
}

// The order of the steps matters: splitPreview needs rowsToSkip, makeLabels needs the columnCount
// it sets, and detect needs both as well as the labels. A null previewLines is replaced by an
// empty list, so that the steps below can dereference it; without a channel table the analysis
// ends there.
void CAsciiImportSettings::Analyse()
{
    static const std::vector<std::string> none;
    if (!previewLines) previewLines = &none;
    if (!channels) return;
    headerLines.clear();
    rowsToSkip = 0;
    const auto& lines = *previewLines;
    // Only header rows ahead of the first data row count. Three header rows followed by data give
    // rowsToSkip 3, and a header row further down does not change that.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!isHeaderRow(lines[i])) {
            rowsToSkip = static_cast<int>(i);
            break;
        }
    }
    for (int i = 0; i < rowsToSkip; ++i) headerLines.push_back(lines[static_cast<std::size_t>(i)]);
    // A count of 0 has two causes: the first line is already data, or no line is. The second
    // search tells them apart.
    if (rowsToSkip == 0) {
        bool any = false;
        for (const auto& l : lines) {
            if (!isHeaderRow(l)) {
                any = true;
                break;
            }
        }
        if (!any) headerLines = lines;  // no data row: every line is a header line
    }
    splitPreview();
    makeLabels();
    detect();
    // These codes serve HeaderDelimiterText only; tokensOf splits the data rows by csv and does
    // not look at them.
    delimiters.clear();
    if (seaSpyMode == 1 || seaSpyMode == 2) {
        delimiters = {DL_BLANK};
    } else {
        delimiters.push_back(DL_COMMA);
        if (!csv) {
            delimiters.push_back(DL_BLANK);
            delimiters.push_back(DL_TAB);
        }
    }
}

void CAsciiImportSettings::ApplyKinds()
{
    if (!channels) return;
    const std::size_t n = std::min(channels->size(), kinds.size());
    for (std::size_t j = 0; j < n; ++j) ApplyKind((*channels)[j], kinds[j]);
}

// Covers a missing channel table as well as a bad index, so the Choose methods do nothing when
// called before there is a table.
bool CAsciiImportSettings::valid(int column) const
{
    return channels && column >= 0 && column < static_cast<int>(channels->size());
}

// Date, time and geographic columns are all stored as doubles, so only displayFormat tells them
// apart. The result -1 means there is no such column, whereas FC_SKIP is the answer for an
// existing one.
int CAsciiImportSettings::ChoiceOf(int column) const
{
    if (!valid(column)) return -1;
    const auto& e = (*channels)[static_cast<std::size_t>(column)];
    switch (e.dataType) {
    case DT_FLOAT: return FC_SINGLE;
    case DT_DOUBLE:
        if (e.displayFormat == DF_DATE) return FC_DATE;
        if (e.displayFormat == DF_TIME) return FC_TIME;
        if (e.displayFormat == DF_GEOGRAPHIC) return FC_GEOGRAPHIC;
        return FC_DOUBLE;
    case DT_LONG: return FC_LONG;
    case DT_TEXT: return FC_TEXT;
    case DT_SHORT: return FC_SHORT;
    default: return FC_SKIP;
    }
}

// Rows too short for the column are passed over, so an index into the result is not a row number.
// The column must not be negative, which callers ensure through valid.
std::vector<std::string_view> CAsciiImportSettings::columnTokens(int column) const
{
    std::vector<std::string_view> out;
    for (const auto& row : previewRows)
        if (column < static_cast<int>(row.size())) out.push_back(row[static_cast<std::size_t>(column)]);
    return out;
}

// The width can only grow here: starting from 1, tokens of 2 and 5 characters give 5, but a width
// of 8 stays 8.
void CAsciiImportSettings::ChooseText(int column)
{
    if (!valid(column)) return;
    auto& e = (*channels)[static_cast<std::size_t>(column)];
    e.dataType = DT_TEXT;
    for (const auto& t : columnTokens(column)) e.width = std::max(e.width, static_cast<int>(t.size()));
    modified = 1;
}

// A width below 1 is refused, since ToTextElement would cut the text to nothing.
void CAsciiImportSettings::SetTextWidth(int column, int width)
{
    if (!valid(column) || width < 1) return;
    (*channels)[static_cast<std::size_t>(column)].width = width;
    modified = 1;
}

// An "E" after the first character counts as an exponent, so "1.5E3" selects scientific display
// with 3 decimals while "E12" does not. One such token is enough and ends the search.
void CAsciiImportSettings::ChooseFloat(int column, bool doublePrecision)
{
    if (!valid(column)) return;
    auto& e = (*channels)[static_cast<std::size_t>(column)];
    e.dataType = doublePrecision ? DT_DOUBLE : DT_FLOAT;
    bool exponent = false;
    const auto& lines = *previewLines;
    for (std::size_t i = static_cast<std::size_t>(rowsToSkip); i < lines.size() && !exponent; ++i) {
        const auto tokens = tokensOf(lines[i]);
        if (column < static_cast<int>(tokens.size())) {
            const std::string_view t = tokens[static_cast<std::size_t>(column)];
            exponent = t.size() > 1 && t.find('E', 1) != std::string::npos;
        }
    }
    e.displayFormat = exponent ? DF_SCIENTIFIC : DF_FIXED;
    e.decimals = exponent ? 3 : 6;
    modified = 1;
}

void CAsciiImportSettings::ChooseShort(int column)
{
    if (!valid(column)) return;
    (*channels)[static_cast<std::size_t>(column)].dataType = DT_SHORT;
    modified = 1;
}

void CAsciiImportSettings::ChooseLong(int column)
{
    if (!valid(column)) return;
    (*channels)[static_cast<std::size_t>(column)].dataType = DT_LONG;
    modified = 1;
}

// The entry stays in the table because the reader pairs channel i with token i; removing it would
// shift the columns behind it.
void CAsciiImportSettings::ChooseSkip(int column)
{
    if (!valid(column)) return;
    (*channels)[static_cast<std::size_t>(column)].dataType = kSkip;
    modified = 1;
}

// Compares the templates with the first data row only. One fits if it has the token's length and
// its first slash at the same index; having no slash in either also counts as equal. The first fit
// in list order wins. Without a fit the result is -1 and templateFormat keeps its old number,
// although the column is already set to a date.
int CAsciiImportSettings::ChooseDate(int column)
{
    if (!valid(column)) return -1;
    auto& e = (*channels)[static_cast<std::size_t>(column)];
    e.dataType = DT_DOUBLE;
    e.displayFormat = DF_DATE;
    modified = 1;
    if (previewRows.empty() || column >= static_cast<int>(previewRows[0].size())) return -1;
    const std::string_view t = previewRows[0][static_cast<std::size_t>(column)];
    const auto& templates = DateTemplates();
    for (std::size_t k = 0; k < templates.size(); ++k) {
        if (templates[k].size() == t.size() && templates[k].find('/') == t.find('/')) {
            e.templateFormat = static_cast<int>(k);
            return static_cast<int>(k);
        }
    }
    return -1;
}

int CAsciiImportSettings::ChooseTime(int column)
{
    if (!valid(column)) return -1;
    auto& e = (*channels)[static_cast<std::size_t>(column)];
    e.dataType = DT_DOUBLE;
    e.displayFormat = DF_TIME;
    modified = 1;
    if (previewRows.empty() || column >= static_cast<int>(previewRows[0].size())) return -1;
    const std::string_view t = previewRows[0][static_cast<std::size_t>(column)];
    const auto& templates = TimeTemplates();
    for (std::size_t k = 0; k < templates.size(); ++k) {
        const std::string& m = templates[k];
        // A decimal point in both is enough, whatever the lengths, so the number of decimals need
        // not match the template. Otherwise length and first colon must agree: "10:15:30" needs a
        // template of 8 characters with its first colon at index 2.
        const bool bothPoints = m.find('.') != std::string::npos && t.find('.') != std::string::npos;
        if (bothPoints || (m.size() == t.size() && m.find(':') == t.find(':'))) {
            e.templateFormat = static_cast<int>(k);
            return static_cast<int>(k);
        }
    }
    return -1;
}

void CAsciiImportSettings::ChooseGeographic(int column)
{
    if (!valid(column)) return;
    auto& e = (*channels)[static_cast<std::size_t>(column)];
    e.dataType = DT_DOUBLE;
    e.displayFormat = DF_GEOGRAPHIC;
    e.templateFormat = 0;
    // The largest number of decimals in the preview is used, so that no value there is shown with
    // fewer than it was written with: 2, 4 and 2 give 4.
    int most = 0;
    CKVGeographic geo;
    for (const auto& t : columnTokens(column)) {
        double v = 0.0;
        int decimals = 0;
        geo.GetDoubleData(std::string(t), 0, v, decimals);
        most = std::max(most, decimals);
    }
    e.decimals = most;
    modified = 1;
}

void CAsciiImportSettings::SetTemplate(int column, int templateNumber)
{
    if (!valid(column)) return;
    (*channels)[static_cast<std::size_t>(column)].templateFormat = templateNumber;
}

// The label column is also taken out of the imported channels. Switching the label off only sets
// -1, which makes ImportWithSettings scan by keyword; the column stays skipped until another type
// is chosen for it.
void CAsciiImportSettings::SetLineLabel(int column, bool on)
{
    if (!on) {
        lineLabelColumn = -1;
        return;
    }
    if (!valid(column)) return;
    lineLabelColumn = column;
    ChooseSkip(column);
}

// Rows are limited to the preview: 50 with 40 lines becomes 40. Labels survive as long as the
// number of columns stays the same, so names taken from a header are not lost; otherwise they
// return to "Ch1", "Ch2" and so on.
void CAsciiImportSettings::ChangeRowsToSkip(int rows)
{
    if (!channels || !previewLines) return;
    const auto& lines = *previewLines;
    rows = std::clamp(rows, 0, static_cast<int>(lines.size()));
    if (rows != rowsToSkip) {
        rowsToSkip = rows;
        headerLines.assign(lines.begin(), lines.begin() + rows);
    }
    const int before = columnCount;
    splitPreview();
    if (columnCount != before) makeLabels();
    // A changed number of columns cannot keep the table of the old one.
    if (!modified || static_cast<int>(channels->size()) != columnCount) detect();
    ApplyKinds();
}

std::string CAsciiImportSettings::HeaderDelimiterText() const
{
    std::string s = "\n";
    for (int code : delimiters) {
        switch (code) {
        case DL_TAB: s += '\t'; break;
        case DL_BLANK: s += ' '; break;
        case DL_SEMICOLON: s += ';'; break;
        case DL_OTHER: s += otherDelimiter; break;
        case DL_COMMA: s += ','; break;
        default: break;
        }
    }
    return s;
}

// Replaces the whole list. otherDelimiter keeps its old character when other is false, but
// HeaderDelimiterText uses it only if DL_OTHER is listed.
void CAsciiImportSettings::SetDelimiters(bool tab, bool blank, bool semicolon, bool other, char otherChar, bool comma)
{
    delimiters.clear();
    if (comma) delimiters.push_back(DL_COMMA);
    if (tab) delimiters.push_back(DL_TAB);
    if (semicolon) delimiters.push_back(DL_SEMICOLON);
    if (blank) delimiters.push_back(DL_BLANK);
    if (other) {
        delimiters.push_back(DL_OTHER);
        otherDelimiter = otherChar;
    }
}

// Accepts a header only if it yields exactly one label for each column. If the whole row does not,
// the text after its first colon is tried: for three columns split at blanks, "Columns: X Y Z" has
// four tokens, but three remain after the colon.
bool CAsciiImportSettings::LabelsFromHeader(const std::string& header)
{
    std::string line = header;
    if (cg5) std::replace(line.begin(), line.end(), '-', ' ');
    line = lastCharsStripped(line);
    const std::string separators = HeaderDelimiterText();
    std::vector<std::string> tokens;
    GetTokens(line, tokens, separators);
    if (static_cast<int>(tokens.size()) != columnCount) {
        const auto colon = line.find(':');
        if (colon != std::string::npos) GetTokens(line.substr(colon + 1), tokens, separators);
    }
    // labels and channels are still untouched here, so a refused header leaves the earlier names
    // in force.
    if (static_cast<int>(tokens.size()) != columnCount) return false;
    for (auto& t : tokens) t = std::string(StripQuotes(t));
    labels = std::move(tokens);
    ApplyLabels();
    return true;
}

// Splits each label into name and units: "Depth:m" gives "Depth" and "m". The colon form is tried
// first, then a parenthesis. If the two lists differ in length, nothing is changed.
void CAsciiImportSettings::ApplyLabels()
{
    if (!channels || labels.size() != channels->size()) return;
    for (std::size_t j = 0; j < labels.size(); ++j) {
        auto& e = (*channels)[j];
        std::vector<std::string> parts;
        GetTokens(labels[j], parts, ":");
        if (parts.size() > 1) {
            e.name = parts[0];
            e.units = parts[1];
            continue;
        }
        // For "Mag(nT)" the name ends before the parenthesis and is "Mag". Without one, open is
        // npos and substr takes the whole label. Units are cleared first so that none remain from
        // an earlier label.
        const auto open = labels[j].find('(');
        e.name = labels[j].substr(0, open);
        e.units.clear();
        if (open != std::string::npos) {
            GetTokens(labels[j].substr(open + 1), parts, ")");
            if (parts.size() > 1) e.units = parts[0];
        }
    }
}

}  // namespace kvx
