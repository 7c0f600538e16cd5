// Copy and paste of the spreadsheet's cells through the clipboard's 8-bit text.
#include "kv/spreadsheet/SSClipboard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/app.h"
#include "kv/ui/clipboard.h"

namespace {

std::string_view withoutReturn(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

KVPastePlan KVPlanPaste(std::string_view text, long first, long blockSize, long lineLocations, int position,
                        int channels)
{
    KVPastePlan plan;
    if (text.empty()) return plan;
    const std::size_t firstEnd = std::min(text.find('\n'), text.size());
    const std::string_view head = withoutReturn(text.substr(0, firstEnd));
    const long tabs = static_cast<long>(std::count(head.begin(), head.end(), '\t'));
    plan.cells = 1 + tabs - (!head.empty() && head.back() == '\t' ? 1 : 0);
    long feeds = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    if (text.back() == '\n') --feeds;
    plan.lines = 1 + feeds;
    plan.rows = std::max(plan.lines, blockSize);
    plan.written = std::max(0L, std::min(plan.rows, lineLocations - first));
    const long columns = std::max(0L, std::min<long>(plan.cells, channels - position));
    plan.table.assign(static_cast<std::size_t>(columns), std::vector<std::string>(plan.written));
    if (columns == 0 || plan.written == 0) return plan;
    std::size_t at = 0;
    for (long row = 0; row < std::min(plan.lines, plan.written); ++row) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = withoutReturn(text.substr(at, end - at));
        at = end + 1;
        std::size_t cellStart = 0;
        for (long column = 0; column < columns && cellStart <= line.size(); ++column) {
            const std::size_t cellEnd =
                std::min(column == 0 ? line.find('\t') : line.find_first_of("\t,", cellStart), line.size());
            plan.table[column][row] = std::string(line.substr(cellStart, cellEnd - cellStart));
            cellStart = cellEnd + 1;
        }
    }
    if (plan.lines == 1)
        for (auto& column : plan.table) std::fill(column.begin() + 1, column.end(), column.front());
    return plan;
}

int CKVSpreadSheetDoc::ConvertPastedText(std::string& text, int column) const
{
    if (GetColumnDataType(column) == DT_TEXT) return 1;
    std::size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    const std::string trimmed = text.substr(first, last - first);
    text = "*";
    if (trimmed.empty() || trimmed == "*") return trimmed == "*";
    const DisplayFormat displayFormat = GetColumnDisplayFormat(column);
    if (displayFormat == DF_FIXED || displayFormat == DF_SCIENTIFIC || displayFormat == DF_NOT_GIVEN) {
        char* end = nullptr;
        const double value = std::strtod(trimmed.c_str(), &end);
        if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(value)) return 0;
        text = trimmed;
        return 1;
    }
    std::string converted = trimmed;
    if (!CheckCellText(converted, column)) return 0;
    text = converted;
    return 1;
}

void CKVSpreadSheetView::OnEditCopy()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc || !m_grid) return;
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
    const long current = doc->GetCurrentLocation(), previous = doc->GetPreviousLocation();
    const long lo = std::min(current, previous);
    const int position = doc->GetCurrentColumnIndex();
    if (lo < 0 || position < 0) return;
    KVPastePlan plan = KVPlanPaste(text, lo, std::labs(current - previous) + 1, doc->GetProfileLocationNum(line),
                                   position, doc->GetChannelNumber());
    if (plan.table.empty() || plan.written == 0) return;
    std::vector<long> locations(static_cast<std::size_t>(plan.written));
    for (long k = 0; k < plan.written; ++k) locations[k] = lo + k;
    std::vector<int> further;
    for (int j = 1; j < static_cast<int>(plan.table.size()); ++j) further.push_back(position + j);
    doc->RecordStoredTexts(line, position, previous, current, locations, further);
    for (int j = 0; j < static_cast<int>(plan.table.size()); ++j) {
        std::vector<std::string>& texts = plan.table[j];
        for (std::string& cell : texts) doc->ConvertPastedText(cell, position + j + 1);
        doc->RestoreStoredTexts(line, locations.data(), texts.data(), plan.written, position + j);
    }
    const int column = position + 1;
    const DataType type = doc->GetColumnDataType(column);
    if ((type == DT_FLOAT || type == DT_DOUBLE) && doc->GetColumnDecimals(column) == -1 && m_copiedDecimals != -1)
        doc->SetChannelNumDecPlaces(doc->GetFileChanIndex(position), m_copiedDecimals);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CKVSpreadSheetView::OnUpdateEditPaste(CCmdUI* ui)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    ui->Enable(IsClipboardFormatAvailable(CF_TEXT) && doc && doc->GetFileMode() != SVY_READ_ONLY);
}
