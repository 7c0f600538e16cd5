// The spreadsheet view over the grid of cells: creation and placement, cell texts and looks, the selection
// handlers that keep the grid and the session's position in step, and the messages of the session.
#include "kv/spreadsheet/KVSpreadSheetView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kv/core/KVDateTime.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/SSToolBar.h"
#include "kv/ui/app.h"
#include "kv/ui/view_host.h"
#include "kv/user_messages.h"

// Run-time creation by class needs a constructor without arguments, so set-up that depends on the
// document waits for OnInitialUpdate.
IMPLEMENT_DYNCREATE(CKVSpreadSheetView, CView)

BEGIN_MESSAGE_MAP(CKVSpreadSheetView, CView)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_NOTIFY(NM_CLICK, IDC_SPREADSHEET_GRID, &CKVSpreadSheetView::OnGridClick)
ON_NOTIFY(NM_RCLICK, IDC_SPREADSHEET_GRID, &CKVSpreadSheetView::OnGridRClick)
ON_NOTIFY(GVN_SELCHANGING, IDC_SPREADSHEET_GRID, &CKVSpreadSheetView::OnGridSelChanging)
ON_NOTIFY(GVN_SELEXTEND, IDC_SPREADSHEET_GRID, &CKVSpreadSheetView::OnGridSelExtend)
ON_MESSAGE(UM_SESSION_END, &CKVSpreadSheetView::OnSessionEnd)
ON_MESSAGE(UM_CHANNEL_RENAMED, &CKVSpreadSheetView::OnChannelRenamed)
ON_MESSAGE(UM_REFRESH_CHANNEL_DATA, &CKVSpreadSheetView::OnRefreshChannelData)
ON_MESSAGE(UM_REFRESH_CUR_LOC, &CKVSpreadSheetView::OnRefreshCurLoc)
ON_COMMAND(ID_SS_DELETE_CHANNELS, &CKVSpreadSheetView::OnDeleteChannels)
ON_COMMAND(ID_SS_OUTLIER_REMOVAL, &CKVSpreadSheetView::OnOutlierRemoval)
ON_COMMAND(ID_SS_COLUMN_WIDTH, &CKVSpreadSheetView::OnColumnWidth)
ON_COMMAND(ID_SS_COLUMN_FORMAT, &CKVSpreadSheetView::OnColumnFormat)
ON_COMMAND(ID_SS_STATISTICS, &CKVSpreadSheetView::OnStatistics)
ON_COMMAND(ID_SS_TRANSFORM, &CKVSpreadSheetView::OnTransform)
ON_MESSAGE(UM_DIALOG_CLOSED, &CKVSpreadSheetView::OnDialogClosed)
ON_MESSAGE(UM_UNDO, &CKVSpreadSheetView::OnUndo)
ON_MESSAGE(UM_APPLY_CELL_VALUE, &CKVSpreadSheetView::OnApplyCellValue)
ON_UPDATE_COMMAND_UI(IDC_VALUE_BOX, &CKVSpreadSheetView::OnUpdateValueBox)
ON_COMMAND(ID_EDIT_COPY, &CKVSpreadSheetView::OnEditCopy)
ON_COMMAND(ID_EDIT_PASTE, &CKVSpreadSheetView::OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CKVSpreadSheetView::OnUpdateEditPaste)
ON_COMMAND(ID_SS_PLOT_CHANNEL, &CKVSpreadSheetView::OnPlotChannel)
ON_COMMAND(ID_SS_REMOVE_FROM_PLOT, &CKVSpreadSheetView::OnRemoveChannelFromPlot)
ON_COMMAND(ID_SS_GRID_CHANNEL, &CKVSpreadSheetView::OnGridChannel)
ON_COMMAND(ID_SS_DELETE_CHANNEL, &CKVSpreadSheetView::OnDeleteChannel)
ON_COMMAND(ID_SS_RESTORE_CHANNEL, &CKVSpreadSheetView::OnRestoreChannel)
ON_COMMAND(ID_SS_DELETE_POINTS, &CKVSpreadSheetView::OnDeletePoints)
ON_COMMAND(ID_SS_RESTORE_POINTS, &CKVSpreadSheetView::OnRestorePoints)
ON_COMMAND(ID_SS_AVERAGE_DATA, &CKVSpreadSheetView::OnAverageData)
ON_COMMAND(ID_SS_INSERT_POINT, &CKVSpreadSheetView::OnInsertPoint)
ON_COMMAND(ID_SS_INSERT_POINTS, &CKVSpreadSheetView::OnInsertPoints)
ON_COMMAND(ID_SS_SET_DUMMY, &CKVSpreadSheetView::OnSetDummyValue)
ON_COMMAND(ID_SS_SORT, &CKVSpreadSheetView::OnSortAllByChannel)
ON_COMMAND(ID_SS_FILTERS, &CKVSpreadSheetView::OnFilters)
ON_UPDATE_COMMAND_UI(ID_SS_SORT, &CKVSpreadSheetView::OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(ID_SS_FILTERS, &CKVSpreadSheetView::OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(ID_SS_AVERAGE_DATA, &CKVSpreadSheetView::OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(ID_SS_INSERT_POINT, &CKVSpreadSheetView::OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(ID_SS_INSERT_POINTS, &CKVSpreadSheetView::OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(ID_SS_SET_DUMMY, &CKVSpreadSheetView::OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(ID_SS_TRANSFORM, &CKVSpreadSheetView::OnUpdateWhenWritable)
ON_COMMAND(ID_SS_RENAME_CHANNEL, &CKVSpreadSheetView::OnRenameChannel)
ON_COMMAND(ID_SS_INSERT_CHANNEL, &CKVSpreadSheetView::OnInsertChannel)
ON_UPDATE_COMMAND_UI(ID_SS_INSERT_CHANNEL, &CKVSpreadSheetView::OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(ID_SS_COLUMN_FORMAT, &CKVSpreadSheetView::OnUpdateColumnFormat)
ON_UPDATE_COMMAND_UI(ID_SS_STATISTICS, &CKVSpreadSheetView::OnUpdateStatistics)
ON_UPDATE_COMMAND_UI(ID_SS_COLUMN_WIDTH, &CKVSpreadSheetView::OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_SS_TEST_COMMAND, &CKVSpreadSheetView::OnUpdateAlways)
ON_COMMAND(ID_SS_PRINT_SELECTION, &CKVSpreadSheetView::OnPrintSelection)
ON_MESSAGE(UM_SHOW_TM_CALCULATOR, &CKVSpreadSheetView::OnShowTMCalculator)
END_MESSAGE_MAP()

namespace {

constexpr int kDeletedImage = 2, kGriddedImage = 1;

// GetAsyncKeyState sets the top bit of its 16-bit result while the key is down, which makes the
// value negative. This reads the keyboard at the moment of the call, not as it was when the
// message being handled was queued.
bool held(int key)
{
    return GetAsyncKeyState(key) < 0;
}

std::string printf1(const std::string& pattern, double value)
{
    // snprintf cuts a longer result at 127 characters, so a huge value or a large decimal count
    // cannot run past the buffer. The pattern must hold exactly one conversion for a double.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern.c_str(), value);
    return buffer;
}

std::string decimalsFormat(char conversion, int decimals)
{
    // Conversion 'f' with 3 decimals gives "%.3f", which prints 2.5 as 2.500. A negative count is
    // taken as 0.
    return "%." + std::to_string(std::max(decimals, 0)) + conversion;
}

// A float or double value as the channel's display format shows it.
std::string formatReal(double value, double missing, DisplayFormat displayFormat, int templateNumber, int decimals)
{
    // Near 1e30 neighbouring doubles lie far more than 1e-4 apart, so for that marker the test
    // amounts to equality. The caller must therefore pass the marker in the precision the value
    // was stored in.
    if (std::fabs(value - missing) < 1e-4) return "*";
    decimals = std::max(decimals, 0);
    std::string text;
    switch (displayFormat) {
    case DF_DATE: CKVDateTime().GetStringDate(value, templateNumber, text); return text;
    case DF_TIME: CKVDateTime().GetStringTime(value, templateNumber, decimals, text); return text;
    case DF_GEOGRAPHIC: CKVGeographic().GetString(value, templateNumber, decimals, text); return text;
    case DF_FIXED: return printf1(decimalsFormat('f', decimals), value);
    case DF_SCIENTIFIC: return printf1(decimalsFormat('e', decimals), value);
    default: return printf1("%f", value);
    }
}

}  // namespace

CKVSpreadSheetView::CKVSpreadSheetView() = default;
CKVSpreadSheetView::~CKVSpreadSheetView()
{
    DestroyToolDialogs();
}

// Returns null when there is no document or its session is no longer live, so callers test the
// result before use. The cast from m_pDocument serves calls that come before OnInitialUpdate has
// filled m_document.
CKVSpreadSheetDoc* CKVSpreadSheetView::GetDocument() const
{
    // Nothing is read through a document whose session has gone.
    CKVSpreadSheetDoc* doc = m_document ? m_document : dynamic_cast<CKVSpreadSheetDoc*>(m_pDocument);
    return doc && doc->HasLiveSession() ? doc : nullptr;
}

BOOL CKVSpreadSheetView::PreTranslateMessage(MSG* msg)
{
    return CView::PreTranslateMessage(msg);
}
void CKVSpreadSheetView::OnDraw(CDC* dc)
{
    // The grid covers the view on screen: only the printer is drawn on.
    if (dc && dc->IsPrinting()) PrintPage(dc);
}
BOOL CKVSpreadSheetView::OnEraseBkgnd(CDC*)
{
    return 0;
}

void CKVSpreadSheetView::OnSize(UINT, int, int)
{
    Default();
    // Size messages can arrive before OnInitialUpdate has made the grid, hence the test.
    // Afterwards the grid is kept as large as the client area.
    if (m_grid && m_grid->GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        m_grid->MoveWindow(client);
    }
}

// ------------------------------------------------------------------------------------------------ creation

void CKVSpreadSheetView::OnInitialUpdate()
{
    // The base call leads to OnUpdate while m_grid is still null, so that first update does no
    // grid work; createGrid does it below.
    CView::OnInitialUpdate();
    // Set before createGrid, because setCounts returns without doing anything when m_document is
    // null and the grid would stay without its rows and columns.
    m_document = dynamic_cast<CKVSpreadSheetDoc*>(m_pDocument);
    createGrid();
    CreateToolDialogs();
    if (m_document) m_document->SetTitle(m_document->GetFileName());
    placeFrame();
    m_leftMargin = m_rightMargin = m_topMargin = m_bottomMargin = 254;
}

// A placement taken from the view host wins, and the method ends there. Otherwise the frame is
// sized to its channels and shifted by 22 pixels right and down for each step of the active
// session index, so index 2 starts at (44, 44).
void CKVSpreadSheetView::placeFrame()
{
    CFrameWnd* frame = GetParentFrame();
    CViewHost* host = KVGetViewHost();
    if (!frame || !host || !m_document) return;
    if (host->TakePlacement(KVViewKind::SpreadSheet, *frame)) return;
    // The view's client as the frame's default size gives it: a frame not laid out yet holds a smaller view.
    CRect client, frameClient;
    GetClientRect(&client);
    frame->GetClientRect(&frameClient);
    if (client.Width() < frameClient.Width() && client.Height() < frameClient.Height()) client = frameClient;
    const int n = m_document->GetChannelNumber();
    const int at = 22 * CKVSpreadSheetDoc::GetActiveSessionIndex();
    // Allows 80 pixels a column, with one extra for the row numbers. With 5 channels in a client
    // 1000 wide, 480 is below 1000 and the frame becomes 500 wide; with 20 channels, 1680 does not
    // fit and the client's width is used.
    const int width = 80 * (n + 1) < client.Width() ? 80 * n + 100 : client.Width();
    frame->MoveWindow(at, at, width, client.Height());
}

void CKVSpreadSheetView::createGrid()
{
    CWaitCursor wait;
    // The grid is built once. A later call would skip to the colours and the selection below.
    if (!m_grid) {
        m_grid = std::make_unique<CGridCtrl>();
        CRect client;
        GetClientRect(&client);
        m_grid->Create(client, this, IDC_SPREADSHEET_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
        // In virtual mode the grid stores no cell contents: it asks for them with GVN_GETDISPINFO,
        // which OnNotify passes to FillCell. Column sizing asks the same way, so the document must
        // be able to answer by then.
        m_grid->SetVirtualMode(true);
        // The pictures first: the columns are sized with the header's channel icon.
        if (m_images.GetImageCount() == 0) m_images.Create(IDB_SPREADSHEET_IMAGES, 16, 0, RGB(255, 255, 255));
        m_grid->SetImageList(&m_images);
        m_grid->SetFixedColumnSelection(true);
        setCounts();
        m_grid->SetFixedRowCount(1);
        m_grid->SetFixedColumnCount(1);
        m_grid->SetSingleColSelection(true);
        m_grid->SetAutoSizeStyle(GVS_BOTH);
        // Column 0 holds the row numbers and keeps this width; sizing by content starts at column
        // 1.
        m_grid->SetColumnWidth(0, 40);
        for (int c = 1; c < m_grid->GetColumnCount(); ++c) sizeColumn(c);
    }
    m_grid->SetGridLineColor(RGB(0, 0, 0));
    m_grid->SetFixedBkColor(RGB(227, 227, 227));
    SelectCurrentCell();
    // Document locations and column indices start at 0, while row 0 and column 0 of the grid are
    // headers. Hence the + 1 here and wherever the two are converted.
    if (m_document)
        m_grid->SetSelectedRange(m_document->GetCurrentLocation() + 1, m_document->GetCurrentColumnIndex() + 1,
                                 m_document->GetCurrentLocation() + 1, m_document->GetCurrentColumnIndex() + 1);
}

// Copies the document's counts, headers included, into the members and the grid. FillCell checks
// rows against m_rowCount, so the members and the grid have to change together.
void CKVSpreadSheetView::setCounts()
{
    if (!m_grid || !m_document) return;
    m_columnCount = m_document->GetColumnCount();
    m_rowCount = m_document->GetRowCount();
    m_grid->SetRowCount(m_rowCount);
    const int before = m_grid->GetColumnCount();
    m_grid->SetColumnCount(m_columnCount);
    // Sizes just the columns added by this call, so widths the user has set on the others survive
    // an update. Growing from 4 columns to 6 sizes columns 4 and 5; on a new grid the loop starts
    // at 1 and leaves out the row numbers.
    for (int c = std::max(before, 1); c < m_columnCount; ++c) sizeColumn(c);
}

void CKVSpreadSheetView::sizeColumn(int column)
{
    // The grid's automatic sizing (header and the cells shown), then at least 80 pixels. The header is measured with
    // the channel icon it shows once its channel is gridded, so that the icon never cuts its text.
    m_sizingColumns = true;
    m_grid->AutoSizeColumn(column);
    m_sizingColumns = false;
    m_grid->SetColumnWidth(column, std::max(m_grid->GetColumnWidth(column), 80));
}

void CKVSpreadSheetView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    // The counts come first, since rows or columns may have been added or removed and
    // SelectCurrentCell needs a grid that already holds the target cell.
    if (GetDocument() && m_grid) {
        setCounts();
        SelectCurrentCell();
    }
    CView::OnUpdate(sender, hint, hintObject);
    if (m_grid) m_grid->Invalidate();
}

// ------------------------------------------------------------------------------------------------ texts

std::string CKVSpreadSheetView::GetColumnLetters(int column)
{
    // Column 1 is A, 26 is Z, 27 is AA. For column 28, p is 27, q is 1 and m is 1, which gives
    // "AB". Column 0, the row numbers, has no letters and gives an empty text.
    const int p = column - 1;
    if (p < 0) return {};
    const int q = p / 26, m = p % 26;
    std::string prefix;
    // From q = 27 on, the prefix itself takes two letters or more, so the method calls itself.
    // Column 703 has p = 702, q = 27 and m = 0: the prefix is the letters of column 27, "AA", and
    // the result is "AAA".
    if (q >= 27)
        prefix = GetColumnLetters(q);  // the letters of position q - 1
    else if (q >= 1)
        prefix = std::string(1, static_cast<char>('A' + q - 1));
    return prefix + static_cast<char>('A' + m);
}

int CKVSpreadSheetView::GetColumnIndexFromLetters(const std::string& letters)
{
    // Reads capital letters as base-26 digits from A = 1 to Z = 26 and returns a position counted
    // from 0. "AB" gives 1 * 26 + 2 = 28, less 1 is 27, one below the grid column that
    // GetColumnLetters takes. An empty text gives -1.
    if (letters.empty()) return -1;
    long long sum = 0;
    for (char ch : letters) sum = sum * 26 + (static_cast<unsigned char>(ch) - 64);
    return static_cast<int>(sum - 1);
}

// Shared by GetCellText and GetProfileCellText. Row and column are grid coordinates: row 0 gives
// the column headings, column 0 the row numbers, and the rest is read from the document and shown
// by data type. Without a live session the text is empty.
std::string CKVSpreadSheetView::cellText(int line, bool currentLine, long row, int column)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return {};
    if (row == 0) return column == 0 ? "N" : GetColumnLetters(column) + ": " + doc->GetColumnTitle(column);
    if (column == 0) return std::to_string(row);
    // A line of -1 stands for the current line, so the line argument is ignored when currentLine
    // is true.
    const KVCellValue v = doc->ReadCell(currentLine ? -1 : line, column, row);
    const DisplayFormat displayFormat = doc->GetColumnDisplayFormat(column);
    const int templateNumber = doc->GetColumnTemplate(column);
    const int decimals = doc->GetColumnDecimals(column);
    switch (v.type) {
    case DT_FLOAT:
        // The missing marker goes through float as well. A stored float 1e30 widened to double is
        // not equal to the double 1e30, so comparing with the latter would show the long number
        // instead of "*".
        return formatReal(static_cast<double>(v.f), static_cast<double>(static_cast<float>(1e30)), displayFormat,
                          templateNumber, decimals);
    case DT_DOUBLE: return formatReal(v.d, 1e30, displayFormat, templateNumber, decimals);
    case DT_INT:
    // Integer columns mark a missing value with the largest number of their type, 2147483647 here
    // and 32767 for short, and show it as "*" too.
    case DT_LONG: return v.l == 2147483647 ? "*" : std::to_string(v.l);
    case DT_SHORT: return v.i == 32767 ? "*" : std::to_string(v.i);
    case DT_TEXT: return v.s;
    default: return {};
    }
}

std::string CKVSpreadSheetView::GetCellText(long row, int column)
{
    return cellText(0, true, row, column);
}

std::string CKVSpreadSheetView::GetProfileCellText(int line, long row, int column)
{
    return cellText(line, false, row, column);
}

// Answers one grid request, for painting or for measuring. Each field that is set needs its bit in
// item.mask, or the grid would not take it. Later steps overwrite earlier ones, so the order
// decides which colour wins. Returns 0 with the item untouched when there is no live session or
// the row lies beyond m_rowCount.
LRESULT CKVSpreadSheetView::FillCell(GV_ITEM& item)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc || item.row >= m_rowCount) return 0;
    CViewHost* host = KVGetViewHost();
    const long cur = doc->GetCurrentLocation() + 1, prev = doc->GetPreviousLocation() + 1;
    const int cc = doc->GetCurrentColumnIndex() + 1;
    const int row = item.row, column = item.col;
    // The previous and current locations are the two ends of the selected block and may come in
    // either order. Previous 7 and current 3 give grid rows 4 to 8.
    const bool inBlock = row >= std::min(prev, cur) && row <= std::max(prev, cur);
    if (host) {
        item.lfFont = host->GetSpreadsheetFont();
        item.mask |= GVIF_FONT;
    }
    if ((column == 0 && inBlock) || (row == 0 && column == cc)) {
        item.crBkClr = m_blockColor;
        item.mask |= GVIF_BKCLR;
    }
    // Applies to data rows, when either the row's location or the whole column is deleted. Such
    // cells are read-only, and in column 0 the row also gets the deleted picture.
    if (row >= 1 && (doc->IsRowDeleted(row - 1) || doc->IsColumnDeleted(column))) {
        // A row number inside the selected block keeps the block colour set above, so the
        // selection stays visible over deleted rows.
        if (!(column == 0 && inBlock)) item.crBkClr = m_deletedColor;
        item.mask |= GVIF_BKCLR | GVIF_STATE;
        item.nState |= GVIS_READONLY;
        if (column == 0) {
            item.iImage = kDeletedImage;
            item.mask |= GVIF_IMAGE;
        }
    }
    if (host) {
        item.crFgClr = host->GetSpreadsheetFontColor();
        item.mask |= GVIF_FGCLR;
    }
    if (row == 0) {
        // A plotted channel's heading takes its curve's colour in place of the font colour set
        // just before. Curve 0 is left out; when a column belongs to several curves, the last one
        // found decides.
        for (int curve = 1; curve < doc->GetCurveNumber(); ++curve)
            if (doc->GetCurveColumnIndex(curve) + 1 == column) {
                item.crFgClr = doc->GetCurveColor(curve);
                item.mask |= GVIF_FGCLR;
            }
        if (column >= 1 && (m_sizingColumns || doc->GetGridColumnIndex() + 1 == column)) {
            item.iImage = kGriddedImage;
            item.mask |= GVIF_IMAGE;
        }
    }
    item.strText = GetCellText(row, column);
    item.mask |= GVIF_TEXT;
    return 1;
}

BOOL CKVSpreadSheetView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Requests for cell contents are caught here, ahead of the message map, and FillCell writes
    // its answer straight into the grid's own structure. Other notifications go on to the base
    // class and so to the map's handlers.
    if (hdr && hdr->idFrom == IDC_SPREADSHEET_GRID && hdr->code == static_cast<UINT>(GVN_GETDISPINFO)) {
        auto* info = reinterpret_cast<GV_DISPINFO*>(lParam);
        *result = FillCell(info->item);
        return TRUE;
    }
    return CView::OnNotify(wParam, lParam, result);
}

// ------------------------------------------------------------------------------------------------ toolbar

void CKVSpreadSheetView::SyncToolbar()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!m_toolbar || !doc) return;
    const long location = doc->GetCurrentLocation();
    const int column = doc->GetCurrentColumnIndex() + 1;
    const DisplayFormat displayFormat = doc->GetColumnDisplayFormat(column);
    std::string templateText;
    // Templates matter here just for dates and times; for the other formats the toolbar gets an
    // empty text.
    if (displayFormat == DF_DATE || displayFormat == DF_TIME)
        templateText = CKVDateTime().GetTemplateString(displayFormat, doc->GetColumnTemplate(column),
                                                       doc->GetColumnDecimals(column));
    // The reference combines the column letters with the row number: column 3 at location 9 shows
    // as C10.
    m_toolbar->SetCurCell(GetColumnLetters(column) + std::to_string(location + 1), doc->GetColumnDataType(column),
                          displayFormat, templateText, doc->GetColumnDecimals(column), doc->GetColumnWidth(column));
    m_toolbar->SetCurCellValue(GetCellText(location + 1, column));
}

// ------------------------------------------------------------------------------------------------ selection

void CKVSpreadSheetView::SelectCurrentCell()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    // Brings the grid into line with the document's position and selected rows, then refreshes the
    // toolbar. It reads the document without changing it, which lets OnUpdate call it on each
    // refresh.
    if (!doc || !m_grid) return;
    const long cur = doc->GetCurrentLocation() + 1, prev = doc->GetPreviousLocation() + 1;
    const int cc = doc->GetCurrentColumnIndex() + 1;
    // A column index of -1 means there is no current column, so the focus is removed from the
    // grid.
    if (cc == 0) {
        m_grid->SetFocusCell(-1, -1);
        SyncToolbar();
        return;
    }
    const std::vector<long> rows = doc->GetSession() ? doc->GetSession()->selectedRows : std::vector<long>();
    const long lo = std::min(prev, cur), hi = std::max(prev, cur);
    // Fewer than two picked rows: the selection is the block between the previous and current
    // locations in the current column.
    if (rows.size() < 2) {
        m_grid->SetFocusCell(static_cast<int>(cur), cc);
        // With Shift or Ctrl down the user is still building a selection in the grid, and setting
        // the range here would replace it.
        if (!held(VK_SHIFT) && !held(VK_CONTROL))
            m_grid->SetSelectedRange(static_cast<int>(lo), cc, static_cast<int>(hi), cc);
        // Normally the lower end of the block is scrolled into view; while an undo runs, the upper
        // end is.
        m_grid->EnsureVisible(m_undoRunning ? lo : hi, cc);
    } else {
        m_grid->ResetSelectedRange();
        // During an undo the picked rows are shown again as one range from the first to the last
        // entry, with the first scrolled into view.
        if (m_undoRunning) {
            m_grid->SetFocusCell(static_cast<int>(rows.back() + 1), cc);
            m_grid->SetSelectedRange(static_cast<int>(rows.front() + 1), cc, static_cast<int>(rows.back() + 1), cc);
            Invalidate();
            m_grid->EnsureVisible(rows.front() + 1, cc);
        } else {
            // The row below the last selected one, or the last row when that one is the last.
            const int below = static_cast<int>(std::min<long long>(rows.back() + 2, m_grid->GetRowCount() - 1));
            // The rows are locations, so + 2 is one row below: the last location 4 is grid row 5,
            // and below is 6. In a grid of 6 rows that is held at 5.
            m_grid->SetFocusCell(below, cc);
            m_grid->SetSelectedRange(below, cc, below, cc);
            Invalidate();
            m_grid->EnsureVisible(below, cc);
        }
    }
    m_currentColumn = cc;
    SyncToolbar();
}

// Handles a finished click by its place: column heading, cell in the current column, cell in
// another column, or row number. A click on the top left corner does nothing.
void CKVSpreadSheetView::OnGridClick(NMHDR* hdr, LRESULT*)
{
    auto* nm = reinterpret_cast<NM_GRIDVIEW*>(hdr);
    CKVSpreadSheetDoc* doc = GetDocument();
    const int r = nm->iRow, c = nm->iColumn;
    if (!doc || !m_grid || (r <= 0 && c <= 0)) return;
    doc->SetCurrentColumn(c);
    if (r == 0) {
        // A second click in a row on the same heading selects the whole column, and so does a
        // first one while the statistics dialog is open. Otherwise a heading click selects the
        // cell of the current grid row in that column.
        if ((m_lastClickedRow == 0 && m_lastClickedColumn == c) || m_statisticsDialog) {
            m_grid->SetSelectedRange(1, c, static_cast<int>(m_rowCount - 1), c);
            Invalidate();
            doc->SetPreviousLocation(0);
            // With 101 grid rows there are 100 locations, 0 to 99, so the last one is m_rowCount -
            // 2.
            doc->SetCurrentLocation(m_rowCount - 2);
        } else {
            m_grid->SetSelectedRange(static_cast<int>(m_currentGridRow), c, static_cast<int>(m_currentGridRow), c);
            Invalidate();
        }
    } else if (c >= 1 && c == m_currentColumn) {
        if (doc->GetCurrentLocation() != r - 1) {
            // A drag within the column ends here too: the grid's range supplies both ends, so rows
            // 3 to 8 become previous location 2 and current location 7.
            const CCellRange range = m_grid->GetSelectedRange();
            doc->SetPreviousLocation(range.GetMinRow() - 1);
            doc->SetCurrentLocation(range.GetMaxRow() - 1);
        }
    } else if (c >= 1) {
        m_currentColumn = c;
        m_grid->ResetSelectedRange();
        // The anchor moves with the click, so that a later extension starts from this cell and not
        // from one in the column just left.
        m_grid->SetSelectionAnchor(r, c);
        m_grid->SetSelectedRange(r, c, r, c);
        m_grid->SetFocusCell(r, c);
    } else {
        // A click on a row number puts the focus in the current column of that row. It returns
        // before the last clicked cell is recorded, so it does not break a pair of clicks on a
        // heading.
        m_grid->SetFocusCell(r, doc->GetCurrentColumnIndex() + 1);
        return;
    }
    RefreshToolDialogs();
    m_lastClickedRow = r;
    m_lastClickedColumn = c;
}

// Runs while the selection moves, by mouse or key, and carries the move into the document. Column
// 0 works on whole rows, other columns on a block inside one column. Shift and Ctrl decide whether
// the earlier end of the block, or the rows picked before, are kept.
void CKVSpreadSheetView::OnGridSelChanging(NMHDR* hdr, LRESULT*)
{
    auto* nm = reinterpret_cast<NM_GRIDVIEW*>(hdr);
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc || !m_grid) return;
    int r = nm->iRow;
    const int c = nm->iColumn;
    const bool shift = held(VK_SHIFT), ctrl = held(VK_CONTROL);
    // Read before the document is changed below, because a move to a heading needs the old block
    // again in the new column.
    const long cur = doc->GetCurrentLocation() + 1, prev = doc->GetPreviousLocation() + 1;
    bool changed = false;
    if (c == 0) {
        m_rowSelectionMode = TRUE;
        if (!ctrl && !shift)
            doc->SelectSingleRow(r - 1);
        else if (shift)
            doc->ClearSelectedRows();
    } else {
        m_rowSelectionMode = FALSE;
        doc->ClearSelectedRows();
        m_grid->ResetSelectedRange();
        Invalidate();
    }
    if (c != m_currentColumn) {
        changed = true;
        m_grid->ResetSelectedRange();
        m_currentColumn = c;
        if (r == 0) {
            // A heading has no location of its own, so the block keeps its rows and just changes
            // column. From here on r is the current row, which lets the location code below run as
            // for a cell.
            r = static_cast<int>(cur);
            m_grid->SetSelectedRange(static_cast<int>(std::min(prev, cur)), c, static_cast<int>(std::max(prev, cur)),
                                     c);
            m_grid->SetFocusCell(static_cast<int>(cur), c);
        } else {
            m_grid->SetSelectedRange(r, c, r, c, true);
            m_grid->SetFocusCell(r, c);
        }
        doc->SetCurrentColumn(c);
    }
    if (r >= 1) {
        changed = true;
        // Without a modifier both ends move to the new row and the block is one cell. With Shift
        // alone the previous location stays, so from location 2 a Shift move to location 6 gives
        // the block 2 to 6.
        if (!ctrl && !shift) {
            doc->SetPreviousLocation(r - 1);
        } else if (ctrl && m_rowSelectionMode) {
            const std::vector<long>& rows = doc->GetSession()->selectedRows;
            // When a second row is about to be added, the row picked first is selected again
            // across the full width, since it would otherwise not show as part of the selection.
            // The list is read before AddSelectedRow changes it.
            if (rows.size() == 1) {
                const int e = static_cast<int>(rows.front());
                m_grid->SetSelectedRange(e + 1, 0, e + 1, m_columnCount - 1);
            }
            doc->AddSelectedRow(r - 1);
        } else if (ctrl) {
            doc->SetPreviousLocation(r - 1);
        }
        doc->SetCurrentLocation(r - 1);
    }
    m_currentGridRow = r;
    if (m_channelDeleteDialog) m_channelDeleteDialog->SendMessage(UM_SELECT_CHANNEL_ROW, static_cast<WPARAM>(c), 0);
    // The refresh comes back through OnUpdate to SelectCurrentCell, which resets the grid's
    // selection once two rows are picked. It is skipped under Ctrl so that the rows being gathered
    // stay selected.
    if (!ctrl) doc->UpdateAllViews(nullptr);
    if (changed) RefreshToolDialogs();
    // The reference and value boxes follow every move, by key (Ctrl+Home, Ctrl+End) as by mouse.
    SyncToolbar();
}

// Follows a selection being dragged or extended. Within the column just the current location
// moves, and the previous one stays as the fixed end. Crossing into another data column starts a
// new one-cell selection there, as a block lies in a single column.
void CKVSpreadSheetView::OnGridSelExtend(NMHDR* hdr, LRESULT*)
{
    auto* nm = reinterpret_cast<NM_GRIDVIEW*>(hdr);
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc || !m_grid) return;
    const int r = nm->iRow, c = nm->iColumn;
    if (c != m_currentColumn && c >= 1) {
        m_grid->SetSelectionAnchor(r, c);
        m_grid->SetSelectedRange(r, c, r, c);
        m_currentColumn = c;
        m_grid->SetFocusCell(r, c);
        if (r >= 1) doc->SetCurrentLocation(r - 1);
        doc->SetCurrentColumn(c);
    } else {
        if (r >= 1) doc->SetCurrentLocation(r - 1);
        Invalidate(TRUE);
    }
    RefreshToolDialogs();
    SyncToolbar();
}

// The position counts channels from 0, so position 2 is grid column 3. The row stays at
// m_currentGridRow, and while Shift is held the previous location is kept as the other end of the
// block.
void CKVSpreadSheetView::SelectColumn(int position)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    const int c = position + 1;
    const int row = static_cast<int>(m_currentGridRow);
    if (!doc || !m_grid || (row < 1 && c < 1)) return;
    doc->SetCurrentColumn(c);
    m_grid->ResetSelectedRange();
    m_grid->SetSelectedRange(row, c, row, c);
    m_grid->SetFocusCell(row, c);
    if (row >= 1) {
        if (!held(VK_SHIFT)) doc->SetPreviousLocation(row - 1);
        doc->SetCurrentLocation(row - 1);
    }
    doc->UpdateAllViews(nullptr);
}

void CKVSpreadSheetView::RemoveFromPlotIfPlotted(int position)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    // The removal works on the current column, so the position is made current first. It remains
    // current afterwards, even when nothing was removed.
    doc->SetCurrentColumn(position + 1);
    if (doc->IsPlottedBeyondFirstCurve(position)) doc->RemoveCurrentColumnFromPlot();
}

void CKVSpreadSheetView::RefreshToolDialogs()
{
    RefreshStatistics();
    RefreshOutlierRemoval();
}

void CKVSpreadSheetView::ShowFormulaCalculator(int show)
{
    if (!m_formulaCalculator) return;
    m_formulaCalculator->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // The state is 0 while the calculator is shown and -1 while it is hidden; it is left alone if
    // the calculator has not been created.
    m_formulaCalculatorState = show ? 0 : -1;
}

// ------------------------------------------------------------------------------------------------ activation

void CKVSpreadSheetView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    if (activate) {
        // The frame becomes the active one first, so that the main frame finds this view's document active.
        auto* child = dynamic_cast<CMDIChildWnd*>(GetParentFrame());
        CMDIFrameWnd* main = child ? child->GetMDIFrame() : nullptr;
        if (main && main->MDIGetActive() != child) {
            main->MDIActivate(child);
            // MDIActivate activates the child's view in turn, so the work below has been done by
            // that inner call and must not run a second time.
            if (main->MDIGetActive() == child) return;
        }
        SyncToolbar();
        if (CViewHost* host = KVGetViewHost()) host->ViewActivated(KVViewKind::SpreadSheet);
    }
    CView::OnActivateView(activate, activateView, deactiveView);
}

// ------------------------------------------------------------------------------------------------ messages

LRESULT CKVSpreadSheetView::OnSessionEnd(WPARAM, LPARAM)
{
    // The placement is saved while the frame still exists, since closing the document takes its
    // frames with it. m_document is used directly because GetDocument returns null once the
    // session is no longer live.
    CViewHost* host = KVGetViewHost();
    CFrameWnd* frame = GetParentFrame();
    if (host && frame) host->SavePlacement(KVViewKind::SpreadSheet, *frame);
    // The session is leaving the program's list as it says so: its document goes without asking it anything.
    if (m_document) m_document->CloseDocument();
    return 0;
}

LRESULT CKVSpreadSheetView::OnChannelRenamed(WPARAM, LPARAM)
{
    Invalidate(FALSE);
    if (m_grid) m_grid->Invalidate(FALSE);
    return 0;
}

LRESULT CKVSpreadSheetView::OnRefreshChannelData(WPARAM wParam, LPARAM)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return 0;
    if (wParam == 1) {
        // With 1 the message means that the session's place in the list has moved down by one, and
        // the data need no refresh. Other values mean changed data: the views and the tool dialogs
        // are read again.
        doc->SetSessionIndex(doc->GetSessionIndex() - 1);
    } else {
        doc->UpdateAllViews(nullptr);
        RefreshToolDialogs();
    }
    return 0;
}

LRESULT CKVSpreadSheetView::OnRefreshCurLoc(WPARAM, LPARAM)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return 0;
    // The position was changed elsewhere, so m_currentGridRow is brought up to date before the
    // views refresh; SelectColumn and heading clicks take their row from it.
    m_currentGridRow = doc->GetCurrentLocation() + 1;
    if (m_channelDeleteDialog)
        m_channelDeleteDialog->SendMessage(UM_SELECT_CHANNEL_ROW, static_cast<WPARAM>(doc->GetCurrentColumnIndex() + 1),
                                           0);
    doc->UpdateAllViews(nullptr);
    RefreshToolDialogs();
    return 0;
}
