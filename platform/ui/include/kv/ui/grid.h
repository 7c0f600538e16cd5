#pragma once
// The grid of cells in virtual mode: the owner supplies each visible cell's text, colours, font and image
// when it is drawn (a callback, or GVN_GETDISPINFO to the parent); the grid keeps only sizes, selection
// and scrolling, so its row count may be in the millions. Fixed rows and columns head it; it draws itself
// through a CDC, the same way on screen and on paper.
#include <functional>
#include <string>
#include <vector>

#include "kv/ui/dc.h"
#include "kv/ui/wnd.h"

constexpr int GVN_GETDISPINFO = -150;
constexpr int GVN_SELCHANGING = -151;
constexpr int GVN_SELCHANGED = -152;
constexpr UINT GVIF_TEXT = 0x1, GVIF_IMAGE = 0x2, GVIF_FORMAT = 0x4, GVIF_BKCLR = 0x8, GVIF_FGCLR = 0x10,
               GVIF_FONT = 0x20;

struct CCellID {
    int row = -1, col = -1;
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& o) const { return row == o.row && col == o.col; }
};

struct CCellRange {
    int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
    bool InRange(int row, int col) const { return IsValid() && row >= minRow && row <= maxRow && col >= minCol && col <= maxCol; }
};

// One cell as the owner describes it.
struct GV_ITEM {
    int row = 0, col = 0;
    UINT mask = 0;
    std::string strText;
    UINT nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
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

    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    void SetVirtualMode(bool on) { m_virtual = on; }
    // The source of the cells; without one the parent gets GVN_GETDISPINFO.
    void SetCallbackFunc(CellCallback callback) { m_callback = std::move(callback); }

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
    void SetDefaultRowHeight(int height) { m_rowHeight = std::max(1, height); }
    int GetRowHeight() const { return m_rowHeight; }
    void SetImageList(CImageList* images) { m_images = images; }
    void SetCellFont(const LOGFONT& font) { m_font = font; }
    void SetGridLines(bool on) { m_gridLines = on; }
    // Whole rows are selected by a click, as in a list.
    void SetListMode(bool on) { m_listMode = on; }

    // ---- selection and focus
    CCellID GetFocusCell() const { return m_focus; }
    void SetFocusCell(int row, int col);
    CCellRange GetSelectedRange() const { return m_selection; }
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool notify = false);
    void SelectRows(int firstRow, int lastRow);
    void SelectColumns(int firstCol, int lastCol);
    void SelectAllCells();
    void ClearSelection();
    bool IsCellSelected(int row, int col) const { return m_selection.InRange(row, col); }

    // ---- scrolling and geometry
    long long GetTopRow() const { return m_topRow; }
    int GetLeftCol() const { return m_leftCol; }
    void EnsureVisible(long long row, int col);
    void ScrollTo(long long topRow, int leftCol);
    // The cell under a client point (row or column -1 outside the cells).
    CCellID GetCellFromPt(CPoint point) const;
    bool GetCellRect(long long row, int col, RECT* rect) const;
    // The rows fully shown below the fixed rows.
    int GetVisibleNonFixedRowCount() const;

    // Draws the cells that fit in area of dc, starting at the given first scrolling row and column (the
    // grid's own painting and printing both come here).
    void DrawCells(CDC* dc, const CRect& area, long long topRow, int leftCol);
    // Asks the owner for one cell.
    void GetCell(long long row, int col, GV_ITEM& item);

    // ---- handlers
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnSize(UINT type, int cx, int cy);

protected:
    void KVWidgetReady() override;

private:
    void notify(int code, int row, int col);
    void updateScrollBars();
    void clickAt(CPoint point, UINT flags, bool right);
    CRect cellArea() const;
    long long m_rows = 0;
    std::vector<int> m_colWidths;
    int m_fixedRows = 1, m_fixedCols = 1, m_rowHeight = 20;
    long long m_topRow = 0;
    int m_leftCol = 0;
    CCellID m_focus, m_anchor;
    CCellRange m_selection;
    CellCallback m_callback;
    bool m_virtual = true, m_gridLines = true, m_listMode = false;
    CImageList* m_images = nullptr;
    LOGFONT m_font;
};
