// The grid of cells: drawing only the visible cells, selection, scrolling and the keyboard.
#include <QScrollBar>
#include <QSignalBlocker>

#include <cstring>

#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "kv/ui/grid.h"
#include "ui_private.h"

namespace {
using GridWidget = kvui::ScrollingWidget;
GridWidget* gridOf(const CGridCtrl* g)
{
    return dynamic_cast<GridWidget*>(g->Widget());
}
}  // namespace

kvui::ScrollingWidget::ScrollingWidget(QWidget* parent) : KVWidget(parent)
{
    horizontal = new QScrollBar(Qt::Horizontal, this);
    vertical = new QScrollBar(Qt::Vertical, this);
}

void kvui::ScrollingWidget::place()
{
    const int e = vertical->sizeHint().width();
    vertical->setGeometry(width() - e, 0, e, height() - e);
    horizontal->setGeometry(0, height() - e, width() - e, e);
}

void kvui::ScrollingWidget::resizeEvent(QResizeEvent* ev)
{
    KVWidget::resizeEvent(ev);
    place();
}

QSize kvui::ScrollingWidget::clientSize() const
{
    const int e = vertical->sizeHint().width();
    return QSize(std::max(0, width() - e), std::max(0, height() - e));
}

QWidget* kvui::MakeGridWidget(QWidget* parent)
{
    return new GridWidget(parent);
}

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_MOUSEWHEEL()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style)
{
    return KVCreateControl(*this, KVCtl::Grid, {}, style, rect, parent, id);
}

void CGridCtrl::KVWidgetReady()
{
    std::strcpy(m_font.lfFaceName, "MS Sans Serif");
    m_font.lfHeight = -11;
    if (m_colWidths.empty()) m_colWidths.assign(1, 64);
    if (GridWidget* g = gridOf(this)) {
        QObject::connect(g->vertical, &QScrollBar::valueChanged, g, [this](int v) {
            m_topRow = v;
            Invalidate();
        });
        QObject::connect(g->horizontal, &QScrollBar::valueChanged, g, [this](int v) {
            m_leftCol = v;
            Invalidate();
        });
        g->place();
    }
    updateScrollBars();
}

bool CGridCtrl::SetRowCount(long long rows)
{
    if (rows < 0) return false;
    m_rows = rows;
    if (m_fixedRows > rows) m_fixedRows = static_cast<int>(rows);
    m_topRow = std::min<long long>(m_topRow, std::max<long long>(0, rows - m_fixedRows - 1));
    if (m_focus.row >= rows) m_focus = {};
    if (m_selection.maxRow >= rows) m_selection = {};
    updateScrollBars();
    Invalidate();
    return true;
}

bool CGridCtrl::SetColumnCount(int columns)
{
    if (columns < 0) return false;
    m_colWidths.resize(static_cast<std::size_t>(columns), 64);
    if (m_fixedCols > columns) m_fixedCols = columns;
    updateScrollBars();
    Invalidate();
    return true;
}

bool CGridCtrl::SetFixedRowCount(int rows)
{
    if (rows < 0 || rows > m_rows) return false;
    m_fixedRows = rows;
    updateScrollBars();
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int columns)
{
    if (columns < 0 || columns > GetColumnCount()) return false;
    m_fixedCols = columns;
    updateScrollBars();
    return true;
}

bool CGridCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount() || width < 0) return false;
    m_colWidths[static_cast<std::size_t>(column)] = width;
    updateScrollBars();
    Invalidate();
    return true;
}

int CGridCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_colWidths[static_cast<std::size_t>(column)] : 0;
}

CRect CGridCtrl::cellArea() const
{
    CRect r;
    GetClientRect(&r);
    return r;
}

int CGridCtrl::GetVisibleNonFixedRowCount() const
{
    const CRect a = cellArea();
    return std::max(0, (a.Height() - m_fixedRows * m_rowHeight) / m_rowHeight);
}

void CGridCtrl::updateScrollBars()
{
    GridWidget* g = gridOf(this);
    if (!g) return;
    const long long scrolling = std::max<long long>(0, m_rows - m_fixedRows);
    const int page = std::max(1, GetVisibleNonFixedRowCount());
    const long long maxTop = std::max<long long>(0, scrolling - page);
    QSignalBlocker bv(g->vertical), bh(g->horizontal);
    g->vertical->setRange(0, static_cast<int>(std::min<long long>(maxTop, INT32_MAX)));
    g->vertical->setPageStep(page);
    g->vertical->setValue(static_cast<int>(std::min<long long>(m_topRow, INT32_MAX)));
    const int cols = std::max(0, GetColumnCount() - m_fixedCols);
    g->horizontal->setRange(0, std::max(0, cols - 1));
    g->horizontal->setPageStep(1);
    g->horizontal->setValue(m_leftCol);
}

void CGridCtrl::GetCell(long long row, int col, GV_ITEM& item)
{
    item = GV_ITEM();
    item.row = static_cast<int>(row);
    item.col = col;
    item.mask = GVIF_TEXT | GVIF_FORMAT | GVIF_FGCLR | GVIF_BKCLR | GVIF_FONT | GVIF_IMAGE;
    item.lfFont = m_font;
    GV_DISPINFO info;
    info.item = item;
    info.hdr.hwndFrom = GetSafeHwnd();
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = GVN_GETDISPINFO;
    if (m_callback) m_callback(info);
    else KVNotifyParent(info.hdr, GVN_GETDISPINFO);
    item = info.item;
}

void CGridCtrl::DrawCells(CDC* dc, const CRect& area, long long topRow, int leftCol)
{
    if (!dc) return;
    CFont font;
    const COLORREF fixedBk = GetSysColor(COLOR_BTNFACE), line = RGB(192, 192, 192);
    CPen gridPen(PS_SOLID, 0, line);
    CPen* oldPen = dc->SelectObject(&gridPen);
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    // Rows: the fixed ones, then the scrolling ones from topRow while they fit.
    std::vector<long long> rows;
    for (int r = 0; r < m_fixedRows; ++r) rows.push_back(r);
    for (long long r = m_fixedRows + topRow; r < m_rows && static_cast<long long>(rows.size()) * m_rowHeight < area.Height(); ++r)
        rows.push_back(r);
    std::vector<int> cols;
    int width = 0;
    for (int c = 0; c < m_fixedCols; ++c) {
        cols.push_back(c);
        width += GetColumnWidth(c);
    }
    for (int c = m_fixedCols + leftCol; c < GetColumnCount() && width < area.Width(); ++c) {
        cols.push_back(c);
        width += GetColumnWidth(c);
    }
    int y = area.top;
    for (long long r : rows) {
        int x = area.left;
        for (int c : cols) {
            const int w = GetColumnWidth(c);
            const CRect cell(x, y, x + w, y + m_rowHeight);
            const bool fixed = r < m_fixedRows || c < m_fixedCols;
            GV_ITEM item;
            GetCell(r, c, item);
            const bool selected = !fixed && IsCellSelected(static_cast<int>(r), c);
            COLORREF bk = item.crBkClr != CLR_NONE ? item.crBkClr : fixed ? fixedBk : RGB(255, 255, 255);
            COLORREF fg = item.crFgClr != CLR_NONE ? item.crFgClr : RGB(0, 0, 0);
            if (selected) {
                bk = GetSysColor(COLOR_HIGHLIGHT);
                fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
            }
            dc->FillSolidRect(&cell, bk);
            if (m_gridLines || fixed) {
                dc->MoveTo(cell.right - 1, cell.top);
                dc->LineTo(cell.right - 1, cell.bottom - 1);
                dc->LineTo(cell.left - 1, cell.bottom - 1);
            }
            CRect text = cell;
            text.DeflateRect(2, 0);
            if (m_images && item.iImage >= 0 && item.iImage < m_images->GetImageCount()) {
                const CSize s = m_images->ImageSize();
                dc->DrawImage(m_images, item.iImage, CPoint(text.left, cell.top + (cell.Height() - s.cy) / 2), 0);
                text.left += s.cx + 2;
            }
            font.DeleteObject();
            font.CreateFontIndirect(&item.lfFont);
            CFont* oldFont = dc->SelectObject(&font);
            dc->SetTextColor(fg);
            dc->DrawText(item.strText, &text, item.nFormat);
            dc->SelectObject(oldFont);
            if (!fixed && m_focus.row == r && m_focus.col == c && !m_listMode) {
                CRect f = cell;
                f.DeflateRect(1, 1);
                dc->DrawFocusRect(&f);
            }
            x += w;
        }
        y += m_rowHeight;
    }
    dc->SetBkMode(oldBk);
    dc->SelectObject(oldPen);
}

void CGridCtrl::OnPaint()
{
    CPaintDC dc(this);
    DrawCells(&dc, cellArea(), m_topRow, m_leftCol);
}

CCellID CGridCtrl::GetCellFromPt(CPoint p) const
{
    CCellID id;
    const CRect a = cellArea();
    if (!a.PtInRect(p)) return id;
    const int rowSlot = (p.y - a.top) / m_rowHeight;
    long long row = rowSlot < m_fixedRows ? rowSlot : m_topRow + rowSlot;
    if (row < m_rows) id.row = static_cast<int>(row);
    int x = a.left;
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (c == m_fixedCols) c += m_leftCol;
        if (c >= GetColumnCount()) break;
        const int w = GetColumnWidth(c);
        if (p.x >= x && p.x < x + w) {
            id.col = c;
            break;
        }
        x += w;
    }
    return id;
}

bool CGridCtrl::GetCellRect(long long row, int col, RECT* rect) const
{
    if (!rect || row < 0 || row >= m_rows || col < 0 || col >= GetColumnCount()) return false;
    const CRect a = cellArea();
    long long slot = row < m_fixedRows ? row : row - m_topRow;
    if (row >= m_fixedRows && row < m_fixedRows + m_topRow) return false;
    int x = a.left;
    bool found = false;
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (c == m_fixedCols) c += m_leftCol;
        if (c >= GetColumnCount()) break;
        if (c == col) {
            found = true;
            break;
        }
        x += GetColumnWidth(c);
    }
    if (!found) return false;
    *rect = RECT{x, static_cast<LONG>(a.top + slot * m_rowHeight), x + GetColumnWidth(col),
                 static_cast<LONG>(a.top + (slot + 1) * m_rowHeight)};
    return true;
}

void CGridCtrl::notify(int code, int row, int col)
{
    NM_GRIDVIEW nm;
    nm.iRow = row;
    nm.iColumn = col;
    KVNotifyParent(nm.hdr, code);
}

void CGridCtrl::SetFocusCell(int row, int col)
{
    m_focus = CCellID{row, col};
    Invalidate();
}

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool doNotify)
{
    if (doNotify) notify(GVN_SELCHANGING, m_focus.row, m_focus.col);
    m_selection = CCellRange{std::min(minRow, maxRow), std::min(minCol, maxCol), std::max(minRow, maxRow),
                             std::max(minCol, maxCol)};
    Invalidate();
    if (doNotify) notify(GVN_SELCHANGED, m_focus.row, m_focus.col);
}

void CGridCtrl::SelectRows(int firstRow, int lastRow)
{
    SetSelectedRange(firstRow, m_fixedCols, lastRow, GetColumnCount() - 1, true);
}

void CGridCtrl::SelectColumns(int firstCol, int lastCol)
{
    SetSelectedRange(m_fixedRows, firstCol, static_cast<int>(std::min<long long>(m_rows - 1, INT32_MAX)), lastCol, true);
}

void CGridCtrl::SelectAllCells()
{
    SetSelectedRange(m_fixedRows, m_fixedCols, static_cast<int>(std::min<long long>(m_rows - 1, INT32_MAX)),
                     GetColumnCount() - 1, true);
}

void CGridCtrl::ClearSelection()
{
    m_selection = {};
    Invalidate();
}

void CGridCtrl::ScrollTo(long long topRow, int leftCol)
{
    const long long maxTop = std::max<long long>(0, m_rows - m_fixedRows - std::max(1, GetVisibleNonFixedRowCount()));
    m_topRow = std::clamp<long long>(topRow, 0, maxTop);
    m_leftCol = std::clamp(leftCol, 0, std::max(0, GetColumnCount() - m_fixedCols - 1));
    updateScrollBars();
    Invalidate();
}

void CGridCtrl::EnsureVisible(long long row, int col)
{
    long long top = m_topRow;
    int left = m_leftCol;
    const int page = std::max(1, GetVisibleNonFixedRowCount());
    if (row >= m_fixedRows) {
        const long long slot = row - m_fixedRows;
        if (slot < top) top = slot;
        else if (slot >= top + page) top = slot - page + 1;
    }
    if (col >= m_fixedCols) {
        const int slot = col - m_fixedCols;
        if (slot < left) left = slot;
        // Columns to the right of the last whole one bring it to the left edge.
        int width = 0;
        for (int c = 0; c < m_fixedCols; ++c) width += GetColumnWidth(c);
        for (int c = m_fixedCols + left; c <= col; ++c) width += GetColumnWidth(c);
        if (width > cellArea().Width() && slot > left) left = slot;
    }
    if (top != m_topRow || left != m_leftCol) ScrollTo(top, left);
}

void CGridCtrl::clickAt(CPoint point, UINT flags, bool right)
{
    SetFocus();
    const CCellID id = GetCellFromPt(point);
    if (!id.IsValid()) return;
    const int lastRow = static_cast<int>(std::min<long long>(m_rows - 1, INT32_MAX));
    if (!right) {
        if (id.row < m_fixedRows && id.col >= m_fixedCols) {
            // A heading selects its column.
            m_focus = CCellID{m_fixedRows, id.col};
            SelectColumns(id.col, id.col);
        } else if (id.col < m_fixedCols && id.row >= m_fixedRows) {
            m_focus = CCellID{id.row, m_fixedCols};
            SelectRows(id.row, id.row);
        } else if (id.row >= m_fixedRows && id.col >= m_fixedCols) {
            if ((flags & MK_SHIFT) && m_anchor.IsValid()) {
                m_focus = id;
                if (m_listMode) SetSelectedRange(m_anchor.row, m_fixedCols, id.row, GetColumnCount() - 1, true);
                else SetSelectedRange(m_anchor.row, m_anchor.col, id.row, id.col, true);
            } else {
                m_focus = m_anchor = id;
                if (m_listMode) SelectRows(id.row, id.row);
                else SetSelectedRange(id.row, id.col, id.row, id.col, true);
            }
        }
        (void)lastRow;
    }
    notify(right ? NM_RCLICK : NM_CLICK, id.row, id.col);
}

void CGridCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    clickAt(point, flags, false);
}

void CGridCtrl::OnRButtonDown(UINT flags, CPoint point)
{
    clickAt(point, flags, true);
}

void CGridCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    const CCellID id = GetCellFromPt(point);
    if (id.IsValid()) notify(NM_DBLCLK, id.row, id.col);
}

void CGridCtrl::OnKeyDown(UINT key, UINT, UINT)
{
    if (!m_focus.IsValid()) {
        if (m_rows > m_fixedRows && GetColumnCount() > m_fixedCols) m_focus = m_anchor = CCellID{m_fixedRows, m_fixedCols};
        else return;
    }
    long long row = m_focus.row;
    int col = m_focus.col;
    const int page = std::max(1, GetVisibleNonFixedRowCount());
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_HOME: if (ctrl) row = m_fixedRows; col = m_fixedCols; break;
    case VK_END: if (ctrl) row = m_rows - 1; col = GetColumnCount() - 1; break;
    default: Default(); return;
    }
    row = std::clamp<long long>(row, m_fixedRows, std::max<long long>(m_fixedRows, m_rows - 1));
    col = std::clamp(col, m_fixedCols, std::max(m_fixedCols, GetColumnCount() - 1));
    m_focus = CCellID{static_cast<int>(row), col};
    if (shift && m_anchor.IsValid()) {
        SetSelectedRange(m_anchor.row, m_listMode ? m_fixedCols : m_anchor.col, m_focus.row,
                         m_listMode ? GetColumnCount() - 1 : col, true);
    } else {
        m_anchor = m_focus;
        if (m_listMode) SelectRows(m_focus.row, m_focus.row);
        else SetSelectedRange(m_focus.row, col, m_focus.row, col, true);
    }
    EnsureVisible(row, col);
}

BOOL CGridCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    ScrollTo(m_topRow - (delta / 120) * 3, m_leftCol);
    return TRUE;
}

void CGridCtrl::OnSize(UINT, int, int)
{
    updateScrollBars();
    Invalidate();
}
