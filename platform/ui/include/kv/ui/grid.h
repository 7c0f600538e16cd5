#pragma once
// The grid of cells. In virtual mode the owner supplies each cell's text, colours, font, image and state when
// the cell is painted, copied or sized (GVN_GETDISPINFO to the parent, or a callback); the grid keeps only
// sizes, selection and scrolling, so its row count may be in the millions. Without virtual mode the grid keeps
// the texts given with SetItemText. Fixed rows and columns head it; it draws itself through a CDC, the same
// way on screen and on paper.
//
// Notices to the parent (WM_NOTIFY, NM_GRIDVIEW with the cell):
//   GVN_SELCHANGING  a press or a key moves the focus, before the selection changes (a press on a column
//                    heading gives its fixed row, a press in the fixed column its fixed column);
//   GVN_SELCHANGED   after that selection change;
//   GVN_SELEXTEND    after those two when Shift or Ctrl was held and cells, rows or columns were selected, and
//                    for every cell a selecting drag enters;
//   NM_CLICK         on release over the pressed cell; NM_DBLCLK; NM_RCLICK (focus and selection stay);
//   GVN_GETDISPINFO  (GV_DISPINFO) per cell in virtual mode; the owner fills the item and returns 1, 0
//                    keeps the defaults.
// While a notice runs, GetAsyncKeyState(VK_SHIFT / VK_CONTROL) tells the keys of the input behind it.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kv/ui/dc.h"
#include "kv/ui/messages.h"
#include "kv/ui/wnd.h"

constexpr int GVN_SELCHANGING = LVN_ITEMCHANGING;  // -100
constexpr int GVN_SELCHANGED = LVN_ITEMCHANGED;  // -101
constexpr int GVN_SELEXTEND = LVN_BEGINDRAG;  // -109
constexpr int GVN_GETDISPINFO = -150;

constexpr UINT GVIF_TEXT = 0x1, GVIF_IMAGE = 0x2, GVIF_FORMAT = 0x4, GVIF_BKCLR = 0x8, GVIF_FGCLR = 0x10,
               GVIF_FONT = 0x20, GVIF_STATE = 0x40;
constexpr UINT GVIS_READONLY = 0x1;
// Grid lines.
constexpr int GVL_NONE = 0, GVL_HORZ = 1, GVL_VERT = 2, GVL_BOTH = 3;
// What automatic sizing measures: the fixed rows, the other rows, or both.
constexpr int GVS_DEFAULT = 0, GVS_HEADER = 1, GVS_DATA = 2, GVS_BOTH = 3;

struct CCellID {
    int row = -1, col = -1;
    CCellID() = default;
    CCellID(int r, int c) : row(r), col(c) { }
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& o) const { return row == o.row && col == o.col; }
    bool operator!=(const CCellID& o) const { return !(*this == o); }
};

struct CCellRange {
    int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    CCellRange() = default;
    CCellRange(int r1, int c1, int r2, int c2) : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) { }
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
    bool InRange(int row, int col) const
    {
        return IsValid() && row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }
    int GetMinRow() const { return minRow; }
    int GetMinCol() const { return minCol; }
    int GetMaxRow() const { return maxRow; }
    int GetMaxCol() const { return maxCol; }
    int GetRowSpan() const { return IsValid() ? maxRow - minRow + 1 : 0; }
    int GetColSpan() const { return IsValid() ? maxCol - minCol + 1 : 0; }
    bool operator==(const CCellRange& o) const
    {
        return minRow == o.minRow && minCol == o.minCol && maxRow == o.maxRow && maxCol == o.maxCol;
    }
};

// One cell as the owner describes it. Colours left at CLR_NONE take the grid's defaults.
struct GV_ITEM {
    int row = 0, col = 0;
    UINT mask = 0;
    UINT nState = 0;  // GVIS_READONLY
    UINT nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    std::string strText;
    COLORREF crFgClr = CLR_NONE, crBkClr = CLR_NONE;
    int iImage = -1;
    LOGFONT lfFont;
};
struct GV_DISPINFO {
    NMHDR hdr;
    GV_ITEM item;
};
struct NM_GRIDVIEW {
    NMHDR hdr;
    int iRow = -1;
    int iColumn = -1;
};

class KV_EXPORT CGridCtrl : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    using CellCallback = std::function<void(GV_DISPINFO& info)>;

    CGridCtrl();
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    // Virtual mode: cells come from the owner. Turning it on also turns the fixed row and fixed column
    // selection off.
    void SetVirtualMode(bool on);
    bool GetVirtualMode() const { return m_virtual; }
    // The source of the cells in virtual mode; without one the parent gets GVN_GETDISPINFO.
    void SetCallbackFunc(CellCallback callback) { m_callback = std::move(callback); }

    // ---- sizes. Each refuses (false, nothing changed) a count or an index beyond the grid.
    bool SetRowCount(long long rows);
    bool SetColumnCount(int columns);
    long long GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return static_cast<int>(m_colWidths.size()); }
    bool SetFixedRowCount(int rows);
    bool SetFixedColumnCount(int columns);
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedCols; }
    bool SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    void SetDefaultRowHeight(int height);
    int GetRowHeight() const { return m_rowHeight; }
    // Automatic sizing: the column's widest text (GVS_HEADER: of the fixed rows, GVS_DATA: of the others,
    // GVS_BOTH: of all; GVS_DEFAULT: the style set). In virtual mode only the rows shown are measured.
    void SetAutoSizeStyle(int style) { m_autoSizeStyle = style; }
    int GetAutoSizeStyle() const { return m_autoSizeStyle; }
    bool AutoSizeColumn(int column, int style = GVS_DEFAULT);
    void AutoSizeColumns(int style = GVS_DEFAULT);

    // ---- stored texts (without virtual mode)
    bool SetItemText(int row, int col, const std::string& text);
    // The text a cell shows (the owner is asked in virtual mode); empty outside the grid.
    std::string GetItemText(int row, int col);

    // ---- look
    void SetImageList(CImageList* images)
    {
        m_images = images;
        Invalidate();
    }
    CImageList* GetImageList() const { return m_images; }
    void SetCellFont(const LOGFONT& font)
    {
        m_font = font;
        Invalidate();
    }
    const LOGFONT& GetCellFont() const { return m_font; }
    void SetGridLines(int which)
    {
        m_gridLines = which;
        Invalidate();
    }
    void SetGridLines(bool on) { SetGridLines(on ? GVL_BOTH : GVL_NONE); }
    int GetGridLines() const { return m_gridLines; }
    // Default colours; a cell's own colours (GV_ITEM) go before them, the highlight before both.
    void SetFixedBkColor(COLORREF c)
    {
        m_fixedBk = c;
        Invalidate();
    }
    void SetFixedTextColor(COLORREF c)
    {
        m_fixedText = c;
        Invalidate();
    }
    void SetTextBkColor(COLORREF c)
    {
        m_textBk = c;
        Invalidate();
    }
    void SetTextColor(COLORREF c)
    {
        m_text = c;
        Invalidate();
    }
    void SetGridLineColor(COLORREF c)
    {
        m_lineColor = c;
        Invalidate();
    }
    void SetHighlightBkColor(COLORREF c)
    {
        m_highlightBk = c;
        Invalidate();
    }
    void SetHighlightTextColor(COLORREF c)
    {
        m_highlightText = c;
        Invalidate();
    }
    COLORREF GetFixedBkColor() const { return m_fixedBk; }
    COLORREF GetFixedTextColor() const { return m_fixedText; }
    COLORREF GetTextBkColor() const { return m_textBk; }
    COLORREF GetTextColor() const { return m_text; }
    COLORREF GetGridLineColor() const { return m_lineColor; }
    COLORREF GetHighlightBkColor() const { return m_highlightBk; }
    COLORREF GetHighlightTextColor() const { return m_highlightText; }

    // ---- selection and focus
    // A press in the fixed column selects rows, one in the fixed row columns.
    void SetFixedColumnSelection(bool on) { m_fixedColSelection = on; }
    void SetFixedRowSelection(bool on) { m_fixedRowSelection = on; }
    bool GetFixedColumnSelection() const { return m_fixedColSelection; }
    bool GetFixedRowSelection() const { return m_fixedRowSelection; }
    // Ranges made with Shift, a drag or Ctrl stay in one column (whole rows from the fixed column excepted).
    void SetSingleColSelection(bool on) { m_singleCol = on; }
    bool GetSingleColSelection() const { return m_singleCol; }
    // Whole rows are selected by a press, as in a list.
    void SetListMode(bool on) { m_listMode = on; }

    CCellID GetFocusCell() const { return m_focus; }
    // (-1, -1) clears the focus cell.
    bool SetFocusCell(int row, int col);
    bool SetFocusCell(CCellID cell) { return SetFocusCell(cell.row, cell.col); }
    CCellID GetSelectionAnchor() const { return m_anchor; }
    bool SetSelectionAnchor(int row, int col);
    // The bounds of the selected cells (invalid when none is).
    CCellRange GetSelectedRange() const;
    bool SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRedraw = false);
    bool SetSelectedRange(const CCellRange& range, bool forceRedraw = false);
    void ResetSelectedRange();
    void ClearSelection() { ResetSelectedRange(); }
    void SelectRows(int firstRow, int lastRow);
    void SelectColumns(int firstCol, int lastCol);
    void SelectAllCells();
    bool IsCellSelected(int row, int col) const;
    // The selected cells as text: the cells of each row of the selected range as shown, a tab between them,
    // a line feed between rows and none after the last; a cell of the range that is not selected is empty.
    std::string GetSelectionText();
    // Puts that text on the clipboard as CF_TEXT; false when nothing is selected or the clipboard is taken.
    bool CopySelection();

    // ---- scrolling and geometry
    long long GetTopRow() const { return m_topRow; }
    int GetLeftCol() const { return m_leftCol; }
    bool EnsureVisible(long long row, int col);
    bool EnsureVisible(CCellID cell) { return EnsureVisible(cell.row, cell.col); }
    void ScrollTo(long long topRow, int leftCol);
    // The cell under a client point (row or column -1 outside the cells).
    CCellID GetCellFromPt(CPoint point) const;
    bool GetCellRect(long long row, int col, RECT* rect) const;
    // The rows fully shown below the fixed rows.
    int GetVisibleNonFixedRowCount() const;

    // Draws the cells that fit in area of dc, starting at the given first scrolling row and column (the
    // grid's own painting and printing both come here).
    void DrawCells(CDC* dc, const CRect& area, long long topRow, int leftCol);
    // One cell as it is shown (the owner is asked in virtual mode).
    void GetCell(long long row, int col, GV_ITEM& item);

    // ---- handlers
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnSize(UINT type, int cx, int cy);

protected:
    void KVWidgetReady() override;

private:
    enum class Drag { None, Cells, Rows, Columns, Resize };
    void notify(int code, int row, int col);
    void updateScrollBars();
    CRect cellArea() const;
    int lastRow() const;
    int lastCol() const;
    long long maxTopRow() const;
    int maxLeftCol() const;
    // The column whose right border lies under a point of the fixed rows, or -1.
    int borderAt(CPoint point) const;
    void fillDefaults(GV_ITEM& item, long long row, int col) const;
    // A cell as shown: the stored text, or what the owner answers.
    void fetch(GV_DISPINFO& info, long long row, int col);
    // Selection editing.
    CCellRange rectFrom(CCellID anchor, CCellID to) const;
    CCellRange rowsBlock(int r1, int r2) const;
    CCellRange columnsBlock(int c1, int c2) const;
    void setBlocks(std::vector<CCellRange> blocks);
    void toggleBlock(const CCellRange& block);
    void pressCell(CCellID cell, bool shift, bool ctrl);
    void dragTo(CCellID cell);
    CCellID clampToCells(CPoint point) const;

    long long m_rows = 0;
    std::vector<int> m_colWidths;
    int m_fixedRows = 0, m_fixedCols = 0, m_rowHeight = 20, m_defaultWidth = 64;
    long long m_topRow = 0;
    int m_leftCol = 0;
    CCellID m_focus, m_anchor;
    // The selection is a union of blocks; Ctrl toggles cut and add blocks.
    std::vector<CCellRange> m_blocks;
    std::vector<CCellRange> m_baseBlocks;  // the selection before a Ctrl press, that its drag adds to
    CellCallback m_callback;
    bool m_virtual = false, m_listMode = false, m_singleCol = false;
    bool m_fixedColSelection = true, m_fixedRowSelection = true;
    int m_gridLines = GVL_BOTH, m_autoSizeStyle = GVS_BOTH;
    COLORREF m_fixedBk, m_fixedText, m_textBk, m_text, m_lineColor, m_highlightBk, m_highlightText;
    CImageList* m_images = nullptr;
    LOGFONT m_font;
    std::map<std::pair<int, int>, std::string> m_texts;  // stored texts
    // Mouse state.
    Drag m_drag = Drag::None;
    CCellID m_pressed, m_lastDrag;
    int m_resizeCol = -1, m_resizeStartX = 0, m_resizeStartWidth = 0;
    bool m_dragCtrl = false;
};
