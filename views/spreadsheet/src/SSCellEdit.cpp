// Editing a cell through the spreadsheet toolbar: the key filter of the Value Box, which lets through only what
// the current cell's channel can take, and the view's apply of the typed value over the current block, with its
// undo record.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/spreadsheet/SSToolBar.h"
#include "kv/ui/app.h"
#include "kv/ui/frame.h"
#include "kv/user_messages.h"

namespace {

// Carries a typed value from the toolbar's Value Box into the cells of the current block.
// PreTranslateMessage judges each key-down by the column's format and type and swallows those that
// do not fit; Enter posts UM_APPLY_CELL_VALUE to the active view. OnApplyCellValue then checks the
// whole text with IsValueTextAccepted, records the old cells for undo and has the document apply
// the text. The key filter looks at single keys only, so the check of the whole text is still
// needed.
bool digitKey(int k)
{
    return (k >= '0' && k <= '9') || (k >= VK_NUMPAD0 && k <= VK_NUMPAD9);
}

}  // namespace

// Only the kind of key is tested, digits and the slash of either key block, not its place in the
// date.
int CSSToolBar::CheckDateTemplate(const MSG* msg) const
{
    const int k = static_cast<int>(msg->wParam);
    return digitKey(k) || k == VK_OEM_2 || k == VK_DIVIDE;
}

int CSSToolBar::CheckTimeTemplate(const MSG* msg) const
{
    const int k = static_cast<int>(msg->wParam);
    // The colon shares its key with the semicolon, so Shift must be down; a negative key state
    // means it is.
    return digitKey(k) || (k == VK_OEM_1 && GetAsyncKeyState(VK_SHIFT) < 0);
}

BOOL CSSToolBar::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN) return CToolBar::PreTranslateMessage(msg);
    const int k = static_cast<int>(msg->wParam);
    if (k == VK_RETURN) {
        // Posted, not sent, so the view applies the value after this key message has been dealt
        // with. If a link from main frame to active view is missing, nothing is posted.
        if (CWnd* main = AfxGetMainWnd())
            if (auto* frame = dynamic_cast<CFrameWnd*>(main))
                if (CFrameWnd* active = frame->GetActiveFrame())
                    if (CView* view = active->GetActiveView()) view->PostMessage(UM_APPLY_CELL_VALUE, 0, 0);
        return CToolBar::PreTranslateMessage(msg);
    }
    if (k == VK_DELETE || k == VK_END || k == VK_HOME || k == VK_BACK || k == VK_LEFT || k == VK_RIGHT)
        return CToolBar::PreTranslateMessage(msg);
    if (!m_valueBox.GetSafeHwnd()) return CToolBar::PreTranslateMessage(msg);
    // A selection goes first, as the Delete key would take it.
    int start = 0, end = 0;
    m_valueBox.GetSel(start, end);
    if (start != end) {
        m_valueBox.ReplaceSel("");
        // The caret is read again because the removal moved it: with -12 wholly selected it is now
        // 0, so a new minus sign passes.
        m_valueBox.GetSel(start, end);
    }
    const std::string text = m_valueBox.GetWindowText();
    const int caret = start;
    bool passes = false;
    // Date and time formats are tested before the data type, so they decide whatever type the
    // column stores. For text, a width of 8 lets a key through at 7 characters and stops it at 8.
    if (m_displayFormat == DF_DATE) {
        passes = CheckDateTemplate(msg) != 0;
    } else if (m_displayFormat == DF_TIME) {
        passes = CheckTimeTemplate(msg) != 0;
    } else if (m_dataType == DT_TEXT) {
        passes = static_cast<int>(text.size()) < m_width;
    } else if (digitKey(k)) {
        passes = true;
    } else if (k == VK_OEM_MINUS || k == VK_SUBTRACT) {
        passes = caret == 0;
    } else if (m_dataType == DT_FLOAT || m_dataType == DT_DOUBLE) {
        passes = k == VK_OEM_PERIOD || k == VK_DECIMAL || k == VK_OEM_PLUS || k == VK_ADD ||
                 (m_displayFormat == DF_SCIENTIFIC && (k == 'E' || k == VK_DIVIDE));
    }
    // TRUE marks the message as handled, so a refused key never reaches the box as a character.
    return passes ? CToolBar::PreTranslateMessage(msg) : TRUE;
}

// The Value Box gets its own query to the command target, and the answer is then applied to its
// window.
void CSSToolBar::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    CToolBar::OnUpdateCmdUI(target, disableIfNoHandler);
    if (!m_valueBox.GetSafeHwnd()) return;
    CCmdUI ui;
    ui.m_nID = IDC_VALUE_BOX;
    ui.DoUpdate(target, false);
    m_valueBox.EnableWindow(ui.enabled);
}

// Column counts from 1. Text columns take anything, even nothing; other columns refuse blank text,
// and only plain number formats are parsed here.
int CKVSpreadSheetDoc::IsValueTextAccepted(const std::string& text, int column) const
{
    const DataType type = GetColumnDataType(column);
    if (type == DT_TEXT) return 1;
    std::size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    if (first == last) return 0;
    const DisplayFormat displayFormat = GetColumnDisplayFormat(column);
    if (displayFormat != DF_FIXED && displayFormat != DF_SCIENTIFIC && displayFormat != DF_NOT_GIVEN) return 1;
    const std::string number = text.substr(first, last - first);
    if (number.find('*') != std::string::npos) return 1;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // The number must use up the whole trimmed text and be finite: 1.5x and 1e999 are refused.
    return end == number.c_str() + number.size() && std::isfinite(value) ? 1 : 0;
}

LRESULT CKVSpreadSheetView::OnApplyCellValue(WPARAM, LPARAM)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!m_toolbar || !doc) return 0;
    if (doc->GetFileMode() == SVY_READ_ONLY) {
        AfxMessageBox("There is no active file opened in Read-Write Mode");
        return 0;
    }
    const std::string text = m_toolbar->GetValue();
    long current = 0, previous = 0;
    int position = 0;
    doc->GetCurrentPosition(current, previous, position);
    const int line = doc->GetCurrentProfile();
    // The block may have been marked in either direction: current 3 and previous 7 give 3 to 7,
    // both included, so five locations.
    const long lo = std::min(current, previous), hi = std::max(current, previous);
    if (lo < 0 || !doc->IsValueTextAccepted(text, position + 1)) {
        AfxMessageBox("Incorrect Value!");
        SyncToolbar();
        return 0;
    }
    std::vector<long> locations;
    for (long k = lo; k <= hi; ++k) locations.push_back(k);
    // The record is taken before the change and stays only when the value is accepted.
    CFileSession& s = *doc->GetSession();
    doc->RecordStoredTexts(line, position, lo, hi, locations);
    if (!doc->ApplyCellText(text)) {
        // The record just taken is the newest, one below the undo index; removing it keeps undo
        // from offering a change that did not happen.
        s.RemoveUndoInfo(s.GetUndoInfoIndex() - 1);
        AfxMessageBox("Incorrect Value!");
        SyncToolbar();
    }
    return 0;
}

void CKVSpreadSheetView::OnUpdateValueBox(CCmdUI* ui)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    // The same condition under which OnApplyCellValue goes on, so the box is disabled where an
    // entry would be refused as read-only.
    ui->Enable(doc && doc->GetFileMode() != SVY_READ_ONLY);
}
