// Copy and paste of the spreadsheet's cells through the clipboard's 8-bit text.
#include "kv/spreadsheet/SSClipboard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/app.h"
#include "kv/ui/clipboard.h"

namespace {

// Lines are split at the line feed, so text with CR LF endings leaves one return at the end, which
// is cut here. A return elsewhere in the line stays.
std::string_view withoutReturn(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

std::string_view trimmed(std::string_view text)
{
    // The casts matter: isspace is undefined for a negative char, which bytes above 127 can be.
    // Text of blanks alone ends with first equal to last and yields an empty view.
    std::size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// Whether a trimmed text is one finite number from end to end, as strtod reads it.
bool oneNumber(std::string_view text, double& value)
{
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // Reading part of the text is not enough: "12abc" stops at "a" and goes on to strtod, which
    // refuses it too. "inf" is read to its end but is not finite. The value may be overwritten
    // even when the result is false, so callers use it only on true.
    const auto read = std::from_chars(text.data(), end, value);
    if (read.ec == std::errc() && read.ptr == end) return std::isfinite(value);
    // What the quick reader does not take (a sign "+", hexadecimal, a value beyond the range) strtod decides.
    const std::string copy(text);
    // The view has no terminating null, so strtod needs the copy. "0x1F" becomes 31 here, while
    // "1e400" turns infinite and is refused.
    char* stop = nullptr;
    value = std::strtod(copy.c_str(), &stop);
    return stop == copy.c_str() + copy.size() && std::isfinite(value);
}

// Whether a channel's pasted cells are plain numbers (a float or double channel in fixed, scientific or no format).
bool takesNumbers(const CKVSpreadSheetDoc& doc, int column)
{
    const DataType type = doc.GetColumnDataType(column);
    const DisplayFormat format = doc.GetColumnDisplayFormat(column);
    return (type == DT_FLOAT || type == DT_DOUBLE) &&
           (format == DF_FIXED || format == DF_SCIENTIFIC || format == DF_NOT_GIVEN);
}

}  // namespace

// Lays the clipboard text out as columns of cells before anything is written. The cells are views
// into the given text, which must outlive the plan. Text without characters gives a plan with
// nothing in it.
KVPastePlan KVPlanPaste(std::string_view text, long first, long blockSize, long lineLocations, int position,
                        int channels)
{
    KVPastePlan plan;
    if (text.empty()) return plan;
    const std::size_t firstEnd = std::min(text.find('\n'), text.size());
    // The return has to go first, or it would hide a tab that ends the line.
    const std::string_view head = withoutReturn(text.substr(0, firstEnd));
    const long tabs = static_cast<long>(std::count(head.begin(), head.end(), '\t'));
    // The first line alone sets the width, and a closing tab starts no further cell: "a", tab,
    // "b", tab has two tabs and counts 1 + 2 - 1 = 2 cells.
    plan.cells = 1 + tabs - (!head.empty() && head.back() == '\t' ? 1 : 0);
    long feeds = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    // A final line feed closes the last line instead of opening another, so "1\n2\n" counts two
    // lines.
    if (text.back() == '\n') --feeds;
    plan.lines = 1 + feeds;
    plan.rows = std::max(plan.lines, blockSize);
    // Rows past the end of the survey line are dropped: 10 rows from location 95 of 100 write 5.
    // The columns are cut at the last channel in the same way.
    plan.written = std::max(0L, std::min(plan.rows, lineLocations - first));
    const long columns = std::max(0L, std::min<long>(plan.cells, channels - position));
    // Cells for which the text has nothing, in short lines or rows below the last one, stay empty
    // views.
    plan.table.assign(static_cast<std::size_t>(columns), std::vector<std::string_view>(plan.written));
    // Leaving here also guarantees a first row in each column, which the repeat of a single line
    // below relies on.
    if (columns == 0 || plan.written == 0) return plan;
    std::size_t at = 0;
    for (long row = 0; row < std::min(plan.lines, plan.written); ++row) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = withoutReturn(text.substr(at, end - at));
        at = end + 1;
        std::size_t cellStart = 0;
        for (long column = 0; column < columns && cellStart <= line.size(); ++column) {
            const std::size_t cellEnd = std::min(column == 0 ? line.find('\t') : line.find_first_of("\t,", cellStart),
                                                 line.size());
            plan.table[column][row] = line.substr(cellStart, cellEnd - cellStart);
            cellStart = cellEnd + 1;
        }
    }
    // One copied line fills the whole selected block, so a single value pasted over 20 rows is
    // written 20 times.
    if (plan.lines == 1)
        for (auto& column : plan.table) std::fill(column.begin() + 1, column.end(), column.front());
    return plan;
}

// Makes one pasted cell fit its channel and returns 1 when the text was accepted. Text channels
// keep the cell untouched, blanks included.
int CKVSpreadSheetDoc::ConvertPastedText(std::string& text, int column) const
{
    if (GetColumnDataType(column) == DT_TEXT) return 1;
    std::string converted(trimmed(text));
    // Set in advance, so each refusal below leaves the missing value in the cell. An empty cell
    // returns 0 and a typed "*" returns 1, yet both end as "*".
    text = "*";
    if (converted.empty() || converted == "*") return converted == "*";
    const DisplayFormat displayFormat = GetColumnDisplayFormat(column);
    if (displayFormat == DF_FIXED || displayFormat == DF_SCIENTIFIC || displayFormat == DF_NOT_GIVEN) {
        double value = 0;
        if (!oneNumber(converted, value)) return 0;
        text = converted;
        return 1;
    }
    // Other display formats have their own notation, so the document's cell check decides instead
    // of the number reader.
    if (!CheckCellText(converted, column)) return 0;
    text = converted;
    return 1;
}

void CKVSpreadSheetView::OnEditCopy()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc || !m_grid) return;
    // Cleared first, so the decimals of an earlier copy cannot reach a later paste.
    m_copiedDecimals = -1;
    const int column = doc->GetCurrentColumnIndex() + 1;
    const DataType type = doc->GetColumnDataType(column);
    if ((type == DT_FLOAT || type == DT_DOUBLE) && doc->GetColumnDecimals(column) > -1)
        m_copiedDecimals = doc->GetColumnDecimals(column);
    m_grid->CopySelection();
}

void CKVSpreadSheetView::OnEditPaste()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc || !m_grid || !IsClipboardFormatAvailable(CF_TEXT)) return;
    if (doc->GetFileMode() == SVY_READ_ONLY) {
        AfxMessageBox("There is no active file opened in Read-Write Mode");
        return;
    }
    std::string text;
    if (!OpenClipboard(GetSafeHwnd())) return;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
            // The block may be larger than its text or lack a terminator, so the length search
            // stops at the block's size. The copy lets the clipboard be closed before the paste
            // starts.
            text.assign(bytes, strnlen(bytes, GlobalSize(block)));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    PasteText(text);
}

void CKVSpreadSheetView::PasteText(std::string_view text)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    const int line = doc->GetCurrentProfile();
    // The two locations may come in either order: current 12 and previous 8 give a block of 5 rows
    // from location 8.
    const long current = doc->GetCurrentLocation(), previous = doc->GetPreviousLocation();
    const long lo = std::min(current, previous);
    const int position = doc->GetCurrentColumnIndex();
    if (lo < 0 || position < 0) return;
    KVPastePlan plan = KVPlanPaste(text, lo, std::labs(current - previous) + 1, doc->GetProfileLocationNum(line),
                                   position, doc->GetChannelNumber());
    if (plan.table.empty() || plan.written == 0) return;
    std::vector<long> locations(static_cast<std::size_t>(plan.written));
    for (long k = 0; k < plan.written; ++k) locations[k] = lo + k;
    // The first channel is passed to the record by position, so this list holds just the channels
    // after it.
    std::vector<int> further;
    for (int j = 1; j < static_cast<int>(plan.table.size()); ++j) further.push_back(position + j);
    // Must precede the writes below, which replace the texts being recorded.
    doc->RecordStoredTexts(line, position, previous, current, locations, further);
    for (int j = 0; j < static_cast<int>(plan.table.size()); ++j) {
        const std::vector<std::string_view>& cells = plan.table[j];
        // The type and format calls take the column from 1, the writing calls take position + j
        // from 0.
        const int column = position + j + 1;
        if (takesNumbers(*doc, column)) {
            // Numbers go in as numbers, a cell that is none as the missing value.
            std::vector<double> values(cells.size(), KV_MISSING_DOUBLE);
            for (std::size_t k = 0; k < cells.size(); ++k) {
                const std::string_view cell = trimmed(cells[k]);
                double value = 0;
                if (cell != "*" && oneNumber(cell, value)) values[k] = value;
            }
            doc->WriteStoredNumbers(line, lo, values, position + j);
            continue;
        }
        // The cells are copied because the conversion rewrites them, while the plan holds views.
        // Refused cells are written as "*", so one bad cell does not stop the paste.
        std::vector<std::string> texts(cells.begin(), cells.end());
        for (std::string& cell : texts) doc->ConvertPastedText(cell, column);
        doc->RestoreStoredTexts(line, locations.data(), texts.data(), plan.written, position + j);
    }
    const int column = position + 1;
    const DataType type = doc->GetColumnDataType(column);
    // Copied decimals pass to the first pasted channel, and only if it is a float or double
    // channel that has none set.
    if ((type == DT_FLOAT || type == DT_DOUBLE) && doc->GetColumnDecimals(column) == -1 && m_copiedDecimals != -1)
        doc->SetChannelNumDecPlaces(doc->GetFileChanIndex(position), m_copiedDecimals);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CKVSpreadSheetView::OnUpdateEditPaste(CCmdUI* ui)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    // The same conditions under which OnEditPaste goes on to read the clipboard.
    ui->Enable(IsClipboardFormatAvailable(CF_TEXT) && doc && doc->GetFileMode() != SVY_READ_ONLY);
}
