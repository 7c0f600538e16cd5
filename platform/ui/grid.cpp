// The grid of cells: drawing only the visible cells, selection by mouse and keys, scrolling, column sizing
// and copying.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "kv/ui/app.h"
#include "kv/ui/clipboard.h"
#include "kv/ui/controls.h"
#include "kv/ui/grid.h"
#include "ui_private.h"

namespace {
using GridWidget = kvui::ScrollingWidget;
// Null when the control's widget is not a ScrollingWidget. The callers test for that before they
// touch the bars or the cursor.
GridWidget* gridOf(const CGridCtrl* g)
{
    return dynamic_cast<GridWidget*>(g->Widget());
}

constexpr int kTextMargin = 3;  // between a cell's edges and its text
constexpr int kBorderReach = 3;  // how far from a column border a press still grabs it

// The rows or columns shown: index, start and size in client pixels.
struct Span {
    long long index;
    int start, size;
};

// Both ranges include their last row and column. Cutting rows 3-5, columns 2-4 out of rows 0-9,
// columns 0-9 leaves rows 0-2 and rows 6-9 at full width, then columns 0-1 and columns 5-9 of rows
// 3-5. The pieces never overlap, and none is left when b covers a.
std::vector<CCellRange> subtract(const CCellRange& a, const CCellRange& b)
{
    // a without b, as up to four blocks.
    if (b.maxRow < a.minRow || b.minRow > a.maxRow || b.maxCol < a.minCol || b.minCol > a.maxCol) return {a};
    std::vector<CCellRange> out;
    if (a.minRow < b.minRow) out.emplace_back(a.minRow, a.minCol, b.minRow - 1, a.maxCol);
    if (a.maxRow > b.maxRow) out.emplace_back(b.maxRow + 1, a.minCol, a.maxRow, a.maxCol);
    // The side pieces take only the rows common to both ranges, because the pieces above and below
    // already have the full width.
    const int r1 = std::max(a.minRow, b.minRow), r2 = std::min(a.maxRow, b.maxRow);
    if (a.minCol < b.minCol) out.emplace_back(r1, a.minCol, r2, b.minCol - 1);
    if (a.maxCol > b.maxCol) out.emplace_back(r1, b.maxCol + 1, r2, a.maxCol);
    return out;
}

// Cuts each range of by away from what is left of block, so a block counts as covered even when
// several ranges share it: rows 0-3 are covered by rows 0-1 together with rows 2-3. An empty list
// covers nothing.
bool covered(const CCellRange& block, const std::vector<CCellRange>& by)
{
    std::vector<CCellRange> left{block}, next;
    for (const CCellRange& b : by) {
        next.clear();
        for (const CCellRange& piece : left)
            for (const CCellRange& rest : subtract(piece, b)) next.push_back(rest);
        left.swap(next);
        if (left.empty()) return true;
    }
    return left.empty();
}

// DT_VCENTER and DT_BOTTOM count only together with DT_SINGLELINE, as in Win32; text of several
// lines starts at the top. Without DT_NOPREFIX an ampersand marks the next letter as a mnemonic.
int qtTextFlags(UINT format)
{
    int flags = format & DT_CENTER ? Qt::AlignHCenter : format & DT_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= format & DT_VCENTER ? Qt::AlignVCenter : format & DT_BOTTOM ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    return flags;
}

QColor qcolor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Fonts of the cells, converted once per face while the cells keep using it.
class FontCache {
public:
    // Whether lf differs from the font of the last get.
    bool changed(const LOGFONT& lf) const { return !m_has || std::memcmp(&lf, &m_last, sizeof lf) != 0; }
    // The reference stays the same object, but its font is replaced by the next get with another
    // LOGFONT. The whole structure is compared byte by byte, so two equal faces with different
    // bytes behind the name's end merely cost one more conversion.
    const QFont& get(const LOGFONT& lf)
    {
        if (changed(lf)) {
            m_last = lf;
            m_font = kvui::QtFont(lf, 1.0);
            m_has = true;
        }
        return m_font;
    }

private:
    bool m_has = false;
    LOGFONT m_last;
    QFont m_font;
};

// Where the cells are drawn: straight on the pixels of a screen or memory DC in MM_TEXT, or through the DC's
// primitives for every other target (printers, recordings, scaled mappings).
class CellSink {
public:
    // Must be virtual: DrawCells deletes the sink through this base, and DCSink puts the DC's old
    // objects back in its destructor.
    virtual ~CellSink() = default;
    virtual void fill(const CRect& r, COLORREF c) = 0;
    // Both end points belong to the line. DrawCells passes the last pixel to be drawn, and each
    // sink adapts that to its own drawing call.
    virtual void line(int x1, int y1, int x2, int y2, COLORREF c) = 0;
    virtual void text(const std::string& s, const CRect& r, UINT format, COLORREF c, const LOGFONT& font) = 0;
    virtual void image(CImageList* list, int index, CPoint at) = 0;
    virtual void focus(const CRect& r) = 0;
};

class RasterSink : public CellSink {
public:
    explicit RasterSink(QPainter& p) : m_p(p) { }
    void fill(const CRect& r, COLORREF c) override { m_p.fillRect(r.left, r.top, r.Width(), r.Height(), qcolor(c)); }
    void line(int x1, int y1, int x2, int y2, COLORREF c) override
    {
        setPen(c);
        m_p.drawLine(x1, y1, x2, y2);
    }
    void text(const std::string& s, const CRect& r, UINT format, COLORREF c, const LOGFONT& lf) override
    {
        if (s.empty() || r.Width() <= 0) return;
        // The painter keeps its font from cell to cell, so it is set only on a change. The
        // question must come before get, which makes lf the last font.
        if (m_fonts.changed(lf)) m_p.setFont(m_fonts.get(lf));
        setPen(c);
        QString t = kvui::ToQ(s);
        // The text is shortened here before drawing, measured with the painter's current font, so
        // the font has to be set by now. When both flags are given, the ellipsis at the end wins
        // over the one in the middle.
        if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS))
            t = m_p.fontMetrics().elidedText(t, format & DT_END_ELLIPSIS ? Qt::ElideRight : Qt::ElideMiddle, r.Width());
        m_p.drawText(QRect(r.left, r.top, r.Width(), r.Height()), qtTextFlags(format), t);
    }
    void image(CImageList* list, int index, CPoint at) override
    {
        // The index goes straight into the image array without a check; DrawCells compares it with
        // the image count before calling.
        m_p.drawImage(QPoint(at.x, at.y), list->KVImages()->images[static_cast<std::size_t>(index)]);
    }
    void focus(const CRect& r) override
    {
        // The restore below brings back the pen that m_pen remembers. Without it setPen would take
        // the dotted pen for the cell color and skip setting it.
        m_p.save();
        m_p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        m_p.setBrush(Qt::NoBrush);
        // QPainter outlines a rectangle one pixel wider and higher than the size it is given,
        // hence the -1 to stay inside r.
        m_p.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
        m_p.restore();
    }

private:
    // Sets the pen only when the color differs from the last one. Starting m_pen at CLR_NONE makes
    // the first real color go through.
    void setPen(COLORREF c)
    {
        if (c != m_pen) {
            m_p.setPen(qcolor(c));
            m_pen = c;
        }
    }
    QPainter& m_p;
    FontCache m_fonts;
    COLORREF m_pen = CLR_NONE;
};

// Borrows the DC for as long as it lives: its own pen and font are selected while drawing, and the
// former ones return in the destructor. The DC must therefore outlive the sink.
class DCSink : public CellSink {
public:
    explicit DCSink(CDC* dc) : m_dc(dc)
    {
        m_oldPen = dc->SelectObject(&m_linePen);
        m_oldBkMode = dc->SetBkMode(TRANSPARENT);
        m_oldFont = dc->GetCurrentFont();
    }
    // This body runs before the members are destroyed, so the DC has let go of m_font and
    // m_linePen by the time they are deleted.
    ~DCSink() override
    {
        m_dc->SelectObject(m_oldFont);
        m_dc->SetBkMode(m_oldBkMode);
        m_dc->SelectObject(m_oldPen);
    }
    void fill(const CRect& r, COLORREF c) override { m_dc->FillSolidRect(&r, c); }
    void line(int x1, int y1, int x2, int y2, COLORREF c) override
    {
        // A pen must not be deleted while it is selected in a DC, so the old pen goes back in
        // first, and only then is the line pen rebuilt. Runs of lines in one color reuse the same
        // pen.
        if (c != m_lineColor) {
            m_dc->SelectObject(m_oldPen);
            m_linePen.DeleteObject();
            m_linePen.CreatePen(PS_SOLID, 0, c);
            m_dc->SelectObject(&m_linePen);
            m_lineColor = c;
        }
        m_dc->MoveTo(x1, y1);
        // LineTo leaves out its end point, so a line going right or down is told to go one unit
        // further: from (5,0) to (5,9) it runs LineTo(5,10), which draws 9 as well.
        m_dc->LineTo(x2 + (x2 > x1 ? 1 : 0), y2 + (y2 > y1 ? 1 : 0));
    }
    void text(const std::string& s, const CRect& r, UINT format, COLORREF c, const LOGFONT& lf) override
    {
        if (s.empty()) return;
        // The same order as for the pen: the old font is selected before m_font is deleted and
        // created anew. m_hasFont guards m_fontLog, which holds nothing meaningful before the
        // first text.
        if (!m_hasFont || std::memcmp(&lf, &m_fontLog, sizeof lf) != 0) {
            m_dc->SelectObject(m_oldFont);
            m_font.DeleteObject();
            m_font.CreateFontIndirect(&lf);
            m_dc->SelectObject(&m_font);
            m_fontLog = lf;
            m_hasFont = true;
        }
        m_dc->SetTextColor(c);
        CRect t = r;
        m_dc->DrawText(s, &t, format);
    }
    void image(CImageList* list, int index, CPoint at) override { m_dc->DrawImage(list, index, at, 0); }
    void focus(const CRect& r) override { m_dc->DrawFocusRect(&r); }

private:
    CDC* m_dc;
    CPen m_linePen{PS_SOLID, 0, RGB(0, 0, 0)};
    // Has to name the color m_linePen is created with, since line() keeps the pen as long as the
    // colors agree.
    COLORREF m_lineColor = RGB(0, 0, 0);
    CPen* m_oldPen;
    CFont* m_oldFont;
    int m_oldBkMode;
    CFont m_font;
    LOGFONT m_fontLog;
    bool m_hasFont = false;
};

// A painter straight on the DC's pixels, when it has them and draws in pixels.
bool rasterTarget(CDC* dc, QPainter*& borrowed, QImage*& image, QPoint& offset, QRect& clip)
{
    // The out parameters are written only once every test has passed, so on false the caller's
    // values are untouched. A null borrowed with a true result means that no painter is active and
    // the caller has to open its own on the image.
    CDC::Device* d = dc->KVDevice();
    if (!d || !d->image || (d->kind != CDC::Device::Image && d->kind != CDC::Device::Widget)) return false;
    if (dc->GetMapMode() != MM_TEXT || d->scale != 1.0) return false;
    RECT box;
    const int kind = dc->GetClipBox(&box);
    // The clip is handed back as one rectangle, which cannot describe a region made of several;
    // such a DC is drawn through its own primitives instead.
    if (kind == COMPLEXREGION) return false;
    borrowed = d->painter && d->painter->isActive() ? d->painter : nullptr;
    image = d->image;
    // What turns the DC's logical coordinates into pixels in MM_TEXT. With the viewport origin at
    // (10,0) and the window origin at (0,50) the offset is (10,-50), so logical (0,60) lands on
    // pixel (10,10). The clip box below stays in logical coordinates.
    offset = QPoint(dc->GetViewportOrg().x - dc->GetWindowOrg().x, dc->GetViewportOrg().y - dc->GetWindowOrg().y);
    clip = QRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
    return true;
}
}  // namespace

// Both bars are children of this widget, so Qt deletes them along with it.
kvui::ScrollingWidget::ScrollingWidget(QWidget* parent) : KVWidget(parent)
{
    horizontal = new QScrollBar(Qt::Horizontal, this);
    vertical = new QScrollBar(Qt::Vertical, this);
}

// Both bars take their thickness from the vertical bar's size hint, as clientSize does; the two
// must agree or cells would run under a bar. The square where the bars meet stays free.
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

// What is left for the cells beside the bars. It stops at zero when the widget is smaller than the
// bars themselves.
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
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_SIZE()
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl()
    : m_fixedBk(GetSysColor(COLOR_BTNFACE)),
      m_fixedText(GetSysColor(COLOR_WINDOWTEXT)),
      m_textBk(GetSysColor(COLOR_WINDOW)),
      m_text(GetSysColor(COLOR_WINDOWTEXT)),
      m_lineColor(RGB(192, 192, 192)),
      m_highlightBk(GetSysColor(COLOR_HIGHLIGHT)),
      m_highlightText(GetSysColor(COLOR_HIGHLIGHTTEXT))
{
    std::strcpy(m_font.lfFaceName, "MS Sans Serif");
    m_font.lfHeight = -11;
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style)
{
    return KVCreateControl(*this, KVCtl::Grid, {}, style, rect, parent, id);
}

void CGridCtrl::KVWidgetReady()
{
    if (GridWidget* g = gridOf(this)) {
        // A bar's value counts scrolled-off rows, not row numbers: 0 shows the first row below the
        // fixed ones. Having g as the context object ends the connection with the widget.
        // updateScrollBars blocks these signals, so its own changes do not come back through here.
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

void CGridCtrl::SetVirtualMode(bool on)
{
    m_virtual = on;
    // Virtual mode switches selection by the fixed cells off, and leaving the mode does not switch
    // it on again. Texts set earlier stay in m_texts and show again once the mode is off.
    if (on) m_fixedColSelection = m_fixedRowSelection = false;
    Invalidate();
}

// ------------------------------------------------------------------------------------------------ sizes

bool CGridCtrl::SetRowCount(long long rows)
{
    // Cells and blocks keep their rows as int, hence the upper limit. Everything that refers to a
    // row is then brought into the new range: fixed rows, selection, focus, anchor, texts and
    // scroll position. A refused count changes nothing.
    if (rows < 0 || rows > INT_MAX) return false;
    m_rows = rows;
    if (m_fixedRows > rows) m_fixedRows = static_cast<int>(rows);
    const CCellRange all(0, 0, lastRow(), lastCol());
    std::vector<CCellRange> kept;
    // With 6 rows left, a block over rows 3-9 is cut to 3-5 and one over 7-9 is dropped. With no
    // rows left, maxRow is -1 and every block goes.
    for (const CCellRange& b : m_blocks)
        if (b.minRow <= all.maxRow) kept.emplace_back(b.minRow, b.minCol, std::min(b.maxRow, all.maxRow), b.maxCol);
    m_blocks.swap(kept);
    // Focus and anchor are cleared rather than moved to the nearest row, so the next key or press
    // starts afresh.
    if (m_focus.row >= rows) m_focus = {};
    if (m_anchor.row >= rows) m_anchor = {};
    for (auto it = m_texts.begin(); it != m_texts.end();)
        it = it->first.first >= rows ? m_texts.erase(it) : std::next(it);
    // maxTopRow depends on the row count and the fixed rows, so this has to come after both are
    // settled.
    m_topRow = std::min(m_topRow, maxTopRow());
    updateScrollBars();
    Invalidate();
    return true;
}

bool CGridCtrl::SetColumnCount(int columns)
{
    if (columns < 0) return false;
    // Columns that stay keep their widths, new ones get the default width. The rest trims
    // selection, focus, anchor, texts and scroll position as SetRowCount does for rows.
    m_colWidths.resize(static_cast<std::size_t>(columns), m_defaultWidth);
    if (m_fixedCols > columns) m_fixedCols = columns;
    std::vector<CCellRange> kept;
    for (const CCellRange& b : m_blocks)
        if (b.minCol < columns) kept.emplace_back(b.minRow, b.minCol, b.maxRow, std::min(b.maxCol, columns - 1));
    m_blocks.swap(kept);
    if (m_focus.col >= columns) m_focus = {};
    if (m_anchor.col >= columns) m_anchor = {};
    for (auto it = m_texts.begin(); it != m_texts.end();)
        it = it->first.second >= columns ? m_texts.erase(it) : std::next(it);
    m_leftCol = std::min(m_leftCol, maxLeftCol());
    updateScrollBars();
    Invalidate();
    return true;
}

bool CGridCtrl::SetFixedRowCount(int rows)
{
    if (rows < 0 || rows > m_rows) return false;
    m_fixedRows = rows;
    // More fixed rows leave fewer rows to scroll and less room for them, so the largest scroll
    // position has to be worked out again. Selection and focus stay as they are.
    m_topRow = std::min(m_topRow, maxTopRow());
    updateScrollBars();
    Invalidate();
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int columns)
{
    if (columns < 0 || columns > GetColumnCount()) return false;
    m_fixedCols = columns;
    m_leftCol = std::min(m_leftCol, maxLeftCol());
    updateScrollBars();
    Invalidate();
    return true;
}

bool CGridCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount() || width < 0) return false;
    // A width of 0 hides the column: DrawCells leaves it out, while borderAt still finds its
    // border so that it can be pulled open again. Narrower columns can let more of them fit at the
    // end, so the scroll position may have to move back.
    m_colWidths[static_cast<std::size_t>(column)] = width;
    m_leftCol = std::min(m_leftCol, maxLeftCol());
    updateScrollBars();
    Invalidate();
    return true;
}

int CGridCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_colWidths[static_cast<std::size_t>(column)] : 0;
}

void CGridCtrl::SetDefaultRowHeight(int height)
{
    // At least 1, because the row height is a divisor wherever pixels are turned into rows.
    m_rowHeight = std::max(1, height);
    m_topRow = std::min(m_topRow, maxTopRow());
    updateScrollBars();
    Invalidate();
}

int CGridCtrl::lastRow() const
{
    // -1 for a grid without rows. The cast loses nothing, since SetRowCount takes no more than
    // INT_MAX rows.
    return static_cast<int>(m_rows) - 1;
}

int CGridCtrl::lastCol() const
{
    return GetColumnCount() - 1;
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
    // Counts whole rows only. In a height of 210 with one fixed row and rows of 20 this is (210 -
    // 20) / 20 = 9; the half row at the bottom is not counted.
    return std::max(0, (a.Height() - m_fixedRows * m_rowHeight) / m_rowHeight);
}

long long CGridCtrl::maxTopRow() const
{
    const long long scrolling = std::max<long long>(0, m_rows - m_fixedRows);
    // The last page starts here: 100 rows with 1 fixed and 9 visible give 99 - 9 = 90, which shows
    // rows 91 to 99. A window too low for a single row still counts as showing one, so that the
    // last row can be reached.
    return std::max<long long>(0, scrolling - std::max(1, GetVisibleNonFixedRowCount()));
}

int CGridCtrl::maxLeftCol() const
{
    // The first column from which the rest fit beside the fixed columns.
    int room = cellArea().Width();
    for (int c = 0; c < m_fixedCols; ++c) room -= GetColumnWidth(c);
    // Starts past the end and walks back as long as columns fit. With a fixed column of 50, four
    // columns of 100 and 300 pixels, 250 remain, columns 4 and 3 fit and column 2 does not. So
    // left is 3 and the result is 3 - 1 = 2.
    int left = GetColumnCount();
    for (int c = GetColumnCount() - 1; c >= m_fixedCols; --c) {
        room -= GetColumnWidth(c);
        if (room < 0) break;
        left = c;
    }
    // When not even the last column fits, it may still stand first, hence the limit to the last
    // index. The result counts scrolled-off columns, so the fixed ones are taken away, and it is 0
    // when no column scrolls.
    return std::max(0, std::min(left, GetColumnCount() - 1) - m_fixedCols);
}

void CGridCtrl::updateScrollBars()
{
    GridWidget* g = gridOf(this);
    // The counts and sizes can be set before there is a widget; KVWidgetReady calls this again
    // once there is one.
    if (!g) return;
    const int page = std::max(1, GetVisibleNonFixedRowCount());
    // setRange and setValue would otherwise fire valueChanged, and its handlers would write a
    // value clamped halfway through back into m_topRow or m_leftCol. The range goes first because
    // setValue is limited to it.
    QSignalBlocker bv(g->vertical), bh(g->horizontal);
    g->vertical->setRange(0, static_cast<int>(std::min<long long>(maxTopRow(), INT_MAX)));
    g->vertical->setPageStep(page);
    g->vertical->setValue(static_cast<int>(std::min<long long>(m_topRow, INT_MAX)));
    g->horizontal->setRange(0, maxLeftCol());
    g->horizontal->setPageStep(1);
    g->horizontal->setValue(m_leftCol);
}

void CGridCtrl::ScrollTo(long long topRow, int leftCol)
{
    // Callers may ask for a position past either end, as the wheel and drags do; it is brought
    // into range here.
    m_topRow = std::clamp<long long>(topRow, 0, maxTopRow());
    m_leftCol = std::clamp(leftCol, 0, maxLeftCol());
    updateScrollBars();
    Invalidate();
}

bool CGridCtrl::EnsureVisible(long long row, int col)
{
    if (row < 0 || row >= m_rows || col < 0 || col >= GetColumnCount()) return false;
    long long top = m_topRow;
    int left = m_leftCol;
    const int page = std::max(1, GetVisibleNonFixedRowCount());
    // A fixed row is always in place and needs no scrolling. For the others the smallest move is
    // chosen: with 9 rows to a page, top 0 and one fixed row, row 12 is slot 11, so top becomes 11
    // - 9 + 1 = 3 and the row ends up last on the page.
    if (row >= m_fixedRows) {
        const long long slot = row - m_fixedRows;
        if (slot < top)
            top = slot;
        else if (slot >= top + page)
            top = slot - page + 1;
    }
    if (col >= m_fixedCols) {
        const int slot = col - m_fixedCols;
        if (slot < left) left = slot;
        // A column past the right edge: scroll until it ends inside the window (or stands first).
        int fixedWidth = 0;
        for (int c = 0; c < m_fixedCols; ++c) fixedWidth += GetColumnWidth(c);
        const int room = cellArea().Width() - fixedWidth;
        int width = 0;
        // The width from the first scrolled column shown up to col, from which columns are then
        // dropped on the left. With 250 pixels of room, columns of 100, left 0 and slot 3, the
        // width goes 400, 300, 200 and left ends at 2.
        for (int c = m_fixedCols + left; c <= col; ++c) width += GetColumnWidth(c);
        while (width > room && left < slot) width -= GetColumnWidth(m_fixedCols + left++);
    }
    if (top != m_topRow || left != m_leftCol) ScrollTo(top, left);
    return true;
}

// ------------------------------------------------------------------------------------------------ cells

void CGridCtrl::fillDefaults(GV_ITEM& item, long long row, int col) const
{
    // Every field is set again because callers reuse one item for many cells; anything left out
    // would carry over from the cell before. CLR_NONE stands for the grid's own color and image -1
    // for no image.
    item.row = static_cast<int>(row);
    item.col = col;
    item.mask = GVIF_TEXT | GVIF_FORMAT | GVIF_FGCLR | GVIF_BKCLR | GVIF_FONT | GVIF_IMAGE | GVIF_STATE;
    item.nState = 0;
    // A text wider than its cell ends in an ellipsis, never silently cut (a cut number reads as another).
    item.nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    item.strText.clear();
    item.crFgClr = item.crBkClr = CLR_NONE;
    item.iImage = -1;
    item.lfFont = m_font;
}

void CGridCtrl::fetch(GV_DISPINFO& info, long long row, int col)
{
    // The defaults go in first, so a source has to fill in only what differs. In virtual mode the
    // callback comes before the notification to the parent. The row and column are not checked
    // here, so callers have to pass an existing cell.
    fillDefaults(info.item, row, col);
    if (!m_virtual) {
        auto it = m_texts.find({static_cast<int>(row), col});
        if (it != m_texts.end()) info.item.strText = it->second;
    } else if (m_callback) {
        m_callback(info);
    } else if (KVNotifyParent(info.hdr, GVN_GETDISPINFO) == 0) {
        // The parent did not answer, so whatever it may have written into the item is thrown away.
        fillDefaults(info.item, row, col);
    }
}

void CGridCtrl::GetCell(long long row, int col, GV_ITEM& item)
{
    GV_DISPINFO info;
    fetch(info, row, col);
    item = std::move(info.item);
}

bool CGridCtrl::SetItemText(int row, int col, const std::string& text)
{
    if (row < 0 || row >= m_rows || col < 0 || col >= GetColumnCount()) return false;
    // An empty text is removed instead of stored, so m_texts holds only cells with text, and fetch
    // gives an empty string for the others. SetRowCount, SetColumnCount and AutoSizeColumn walk
    // this map.
    if (text.empty())
        m_texts.erase({row, col});
    else
        m_texts[{row, col}] = text;
    Invalidate();
    return true;
}

std::string CGridCtrl::GetItemText(int row, int col)
{
    if (row < 0 || row >= m_rows || col < 0 || col >= GetColumnCount()) return {};
    GV_ITEM item;
    GetCell(row, col, item);
    return std::move(item.strText);
}

// ----------------------------------------------------------------------------------------------- drawing

void CGridCtrl::DrawCells(CDC* dc, const CRect& area, long long topRow, int leftCol)
{
    // Area and scroll position come as arguments, so the grid can be drawn on other targets
    // without touching its own position. The visible rows and columns are collected first, then a
    // sink is chosen for the DC, then come the cells, the lines on top of them and last the empty
    // rest.
    if (!dc || area.IsRectEmpty()) return;
    const int h = m_rowHeight;
    std::vector<Span> rows, cols;
    int y = area.top;
    for (int r = 0; r < m_fixedRows && y < area.bottom; ++r, y += h) rows.push_back({r, y, h});
    // Continues at the y the fixed rows ended on, topRow rows further down the grid. The last row
    // collected may reach past the bottom of the area.
    for (long long r = m_fixedRows + std::max<long long>(0, topRow); r < m_rows && y < area.bottom; ++r, y += h)
        rows.push_back({r, y, h});
    int x = area.left, fixedRight = area.left;
    for (int c = 0; c < GetColumnCount() && x < area.right; ++c) {
        // Jumps over the columns scrolled off to the left: with 2 fixed columns and leftCol 3 the
        // loop visits 0, 1, 5, 6. The jump can pass the last column, so the count is tested again
        // right after it.
        if (c == m_fixedCols) c += std::max(0, leftCol);
        if (c >= GetColumnCount()) break;
        const int w = GetColumnWidth(c);
        if (w > 0) cols.push_back({c, x, w});
        x += w;
        if (c < m_fixedCols) fixedRight = std::min<int>(x, area.right);
    }
    const int right = std::min<int>(x, area.right), bottom = std::min<int>(y, area.bottom);

    QPainter* borrowed = nullptr;
    QImage* image = nullptr;
    QPoint offset;
    QRect clip;
    // Declared before the sink so that it is destroyed after it; RasterSink only holds a reference
    // to the painter.
    std::unique_ptr<QPainter> own;
    std::unique_ptr<CellSink> sink;
    if (rasterTarget(dc, borrowed, image, offset, clip)) {
        QPainter* p = borrowed;
        // A borrowed painter belongs to the DC, so its state is saved here and restored at the
        // end. One opened here needs neither.
        if (p)
            p->save();
        else {
            own = std::make_unique<QPainter>(image);
            p = own.get();
        }
        p->translate(offset);
        // The clip is in logical coordinates and is set after the translation, while the test
        // needs it in pixels. It is skipped when it would cut nothing. On a borrowed painter it
        // can only narrow the clip already there.
        if (!clip.translated(offset).contains(image->rect()))
            p->setClipRect(clip, borrowed ? Qt::IntersectClip : Qt::ReplaceClip);
        sink = std::make_unique<RasterSink>(*p);
    } else {
        sink = std::make_unique<DCSink>(dc);
    }

    GV_DISPINFO info;
    // Where the fixed rows end, as far as the area shows them. A low area may hold fewer rows than
    // m_fixedRows, hence the smaller of the two counts.
    const int fixedBottom = std::min(bottom,
                                     area.top + static_cast<int>(std::min<long long>(m_fixedRows, rows.size())) * h);
    for (const Span& r : rows) {
        for (const Span& c : cols) {
            const CRect cell(c.start, r.start, c.start + c.size, r.start + r.size);
            const bool fixed = r.index < m_fixedRows || c.index < m_fixedCols;
            // In virtual mode this asks the owner for each visible cell on every drawing, so the
            // owner's answer should be quick.
            fetch(info, r.index, static_cast<int>(c.index));
            const GV_ITEM& item = info.item;
            // Fixed cells are not highlighted, even where a block reaches over them.
            const bool selected = !fixed && IsCellSelected(static_cast<int>(r.index), static_cast<int>(c.index));
            // A color given by the item goes before the grid's own, and the highlight replaces
            // both.
            COLORREF bk = item.crBkClr != CLR_NONE ? item.crBkClr : fixed ? m_fixedBk : m_textBk;
            COLORREF fg = item.crFgClr != CLR_NONE ? item.crFgClr : fixed ? m_fixedText : m_text;
            if (selected) {
                bk = m_highlightBk;
                fg = m_highlightText;
            }
            sink->fill(cell, bk);
            // The extra pixel on the right and at the bottom is kept for the grid line. A cell 100
            // wide leaves 100 - 3 - 4 = 93 pixels for text; AutoSizeColumn adds the same 7 to what
            // it measures.
            CRect text(cell.left + kTextMargin, cell.top, cell.right - kTextMargin - 1, cell.bottom - 1);
            // The range test matters, as an index from the owner may not exist in the list. The
            // text then starts 2 pixels after the image.
            if (m_images && item.iImage >= 0 && item.iImage < m_images->GetImageCount()) {
                const CSize s = m_images->ImageSize();
                sink->image(m_images, item.iImage, CPoint(text.left, cell.top + (cell.Height() - s.cy) / 2));
                text.left += s.cx + 2;
            }
            sink->text(item.strText, text, item.nFormat, fg, item.lfFont);
            if (!fixed && m_focus.row == r.index && m_focus.col == c.index && !m_listMode) {
                CRect f = cell;
                f.DeflateRect(1, 1, 2, 2);
                sink->focus(f);
            }
        }
    }
    // The lines: always around the fixed cells, between the others as chosen.
    for (const Span& c : cols) {
        // The line takes the last pixel column inside the cell, which the cell's fill has painted
        // over; that is why the lines are drawn after all the cells.
        const int lx = c.start + c.size - 1;
        const bool fixedCol = c.index < m_fixedCols;
        const int to = (m_gridLines & GVL_VERT) || fixedCol ? bottom - 1 : fixedBottom - 1;
        // Without fixed rows and without vertical lines, to lies one above the area and nothing is
        // drawn.
        if (to >= area.top) sink->line(lx, area.top, lx, to, m_lineColor);
    }
    for (const Span& r : rows) {
        const int ly = r.start + r.size - 1;
        const bool fixedRow = r.index < m_fixedRows;
        const int to = (m_gridLines & GVL_HORZ) || fixedRow ? right - 1 : fixedRight - 1;
        if (to >= area.left) sink->line(area.left, ly, to, ly, m_lineColor);
    }
    // The rest of the area, past the last row and column.
    if (right < area.right) sink->fill(CRect(right, area.top, area.right, area.bottom), m_textBk);
    // Stops at right, as the strip beside the columns has already been filled down to the bottom.
    if (bottom < area.bottom) sink->fill(CRect(area.left, bottom, right, area.bottom), m_textBk);
    // The sink has to go first: a DCSink gives the DC its pen and font back here, and a RasterSink
    // must not be used once the painter's state is restored.
    sink.reset();
    if (borrowed) borrowed->restore();
}

void CGridCtrl::OnPaint()
{
    CPaintDC dc(this);
    DrawCells(&dc, cellArea(), m_topRow, m_leftCol);
}

BOOL CGridCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;  // the cells cover the window
}

// --------------------------------------------------------------------------------------------- geometry

CCellID CGridCtrl::GetCellFromPt(CPoint p) const
{
    // The inverse of the layout in DrawCells. With rows of 20, one fixed row and m_topRow 5, a y
    // of 45 is slot 2 and so row 7. The result is either a whole cell or an invalid one, never a
    // row without a column. A column of width 0 cannot be hit.
    CCellID id;
    const CRect a = cellArea();
    if (!a.PtInRect(p)) return id;
    const int rowSlot = (p.y - a.top) / m_rowHeight;
    const long long row = rowSlot < m_fixedRows ? rowSlot : m_topRow + rowSlot;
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
    if (row < m_rows && id.col >= 0)
        id.row = static_cast<int>(row);
    else
        id = {};
    return id;
}

bool CGridCtrl::GetCellRect(long long row, int col, RECT* rect) const
{
    if (!rect || row < 0 || row >= m_rows || col < 0 || col >= GetColumnCount()) return false;
    // Scrolled off above, between the fixed rows and the first one shown. Cells past the bottom or
    // right edge do get a rectangle, lying outside the client area. On false, rect is left
    // unchanged.
    if (row >= m_fixedRows && row < m_fixedRows + m_topRow) return false;
    if (col >= m_fixedCols && col < m_fixedCols + m_leftCol) return false;
    const CRect a = cellArea();
    const long long slot = row < m_fixedRows ? row : row - m_topRow;
    int x = a.left;
    for (int c = 0; c < col; ++c) {
        if (c == m_fixedCols) c += m_leftCol;
        if (c >= col) break;
        x += GetColumnWidth(c);
    }
    // Computed in long long because a far row times its height can exceed an int; such a cell is
    // refused on the next line.
    const long long top = a.top + slot * m_rowHeight;
    if (top > INT_MAX - m_rowHeight) return false;
    *rect = RECT{x, static_cast<LONG>(top), x + GetColumnWidth(col), static_cast<LONG>(top + m_rowHeight)};
    return true;
}

int CGridCtrl::borderAt(CPoint p) const
{
    const CRect a = cellArea();
    // Columns are sized in the heading only, so a press among the data never grabs a border, and
    // without fixed rows there is none to grab.
    if (m_fixedRows <= 0 || p.y < a.top || p.y >= a.top + m_fixedRows * m_rowHeight) return -1;
    int best = -1, bestDistance = kBorderReach + 1, x = a.left;
    for (int c = 0; c < GetColumnCount() && x <= a.right + kBorderReach; ++c) {
        if (c == m_fixedCols) c += m_leftCol;
        if (c >= GetColumnCount()) break;
        x += GetColumnWidth(c);
        const int d = std::abs(p.x - x);
        if (d <= bestDistance) {  // the later of two equal borders, so a column shrunk to nothing can be widened
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

// -------------------------------------------------------------------------------------------- selection

bool CGridCtrl::IsCellSelected(int row, int col) const
{
    // A plain search through the blocks, which may overlap; one hit is enough.
    for (const CCellRange& b : m_blocks)
        if (b.InRange(row, col)) return true;
    return false;
}

// The smallest range around all blocks, so it may hold cells that are not selected: blocks over
// rows 1-2, columns 1-2 and the cell (5,4) give rows 1-5, columns 1-4. Without blocks the result
// is invalid.
CCellRange CGridCtrl::GetSelectedRange() const
{
    CCellRange r;
    for (const CCellRange& b : m_blocks) {
        if (!r.IsValid())
            r = b;
        else
            r = CCellRange(std::min(r.minRow, b.minRow), std::min(r.minCol, b.minCol), std::max(r.maxRow, b.maxRow),
                           std::max(r.maxCol, b.maxCol));
    }
    return r;
}

// Every change of the selection by mouse, keys or calls ends here, apart from the trimming when
// the grid shrinks. It only repaints; telling the parent is left to the input handlers.
void CGridCtrl::setBlocks(std::vector<CCellRange> blocks)
{
    m_blocks = std::move(blocks);
    Invalidate();
}

bool CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool)
{
    // The corners may come in any order. A range that reaches outside the grid is refused as a
    // whole, and the selection before it stays.
    const CCellRange r(std::min(minRow, maxRow), std::min(minCol, maxCol), std::max(minRow, maxRow),
                       std::max(minCol, maxCol));
    if (!r.IsValid() || r.maxRow > lastRow() || r.maxCol > lastCol()) return false;
    setBlocks({r});
    return true;
}

bool CGridCtrl::SetSelectedRange(const CCellRange& range, bool forceRedraw)
{
    return SetSelectedRange(range.minRow, range.minCol, range.maxRow, range.maxCol, forceRedraw);
}

void CGridCtrl::ResetSelectedRange()
{
    setBlocks({});
}

void CGridCtrl::SelectRows(int firstRow, int lastRowToSelect)
{
    SetSelectedRange(firstRow, m_fixedCols, lastRowToSelect, lastCol());
}

void CGridCtrl::SelectColumns(int firstCol, int lastColToSelect)
{
    SetSelectedRange(m_fixedRows, firstCol, lastRow(), lastColToSelect);
}

void CGridCtrl::SelectAllCells()
{
    // When nothing scrolls, m_fixedRows or m_fixedCols lies past the last index, so the range is
    // refused and the selection stays as it was.
    SetSelectedRange(m_fixedRows, m_fixedCols, lastRow(), lastCol());
}

bool CGridCtrl::SetFocusCell(int row, int col)
{
    // The pair -1, -1 takes the focus away. Neither case scrolls, moves the anchor or changes the
    // selection.
    if (row == -1 && col == -1) {
        m_focus = {};
    } else {
        if (row < 0 || row > lastRow() || col < 0 || col > lastCol()) return false;
        m_focus = CCellID(row, col);
    }
    Invalidate();
    return true;
}

bool CGridCtrl::SetSelectionAnchor(int row, int col)
{
    if (row < 0 || row > lastRow() || col < 0 || col > lastCol()) return false;
    m_anchor = CCellID(row, col);
    return true;
}

CCellRange CGridCtrl::rectFrom(CCellID anchor, CCellID to) const
{
    // Without an anchor the range is the one cell. From anchor (2,3) to (6,5) it is rows 2-6,
    // columns 3-5, or column 3 alone when m_singleCol is set.
    if (!anchor.IsValid()) anchor = to;
    const int c1 = m_singleCol ? anchor.col : std::min(anchor.col, to.col);
    const int c2 = m_singleCol ? anchor.col : std::max(anchor.col, to.col);
    return CCellRange(std::min(anchor.row, to.row), c1, std::max(anchor.row, to.row), c2);
}

CCellRange CGridCtrl::rowsBlock(int r1, int r2) const
{
    // Fixed columns stay out of the block, as the fixed rows do in columnsBlock.
    return CCellRange(std::min(r1, r2), m_fixedCols, std::max(r1, r2), lastCol());
}

CCellRange CGridCtrl::columnsBlock(int c1, int c2) const
{
    return CCellRange(m_fixedRows, std::min(c1, c2), lastRow(), std::max(c1, c2));
}

void CGridCtrl::toggleBlock(const CCellRange& block)
{
    if (!block.IsValid()) return;
    std::vector<CCellRange> next;
    // Only a block selected in full is taken away: with rows 1-5 selected, toggling row 3 leaves
    // rows 1-2 and 4-5. A partly selected one is added whole. Blocks may then overlap, so removal
    // has to cut from each of them.
    if (covered(block, m_blocks)) {
        for (const CCellRange& b : m_blocks)
            for (const CCellRange& rest : subtract(b, block)) next.push_back(rest);
    } else {
        next = m_blocks;
        next.push_back(block);
    }
    setBlocks(std::move(next));
}

std::string CGridCtrl::GetSelectionText()
{
    const CCellRange r = GetSelectedRange();
    std::string out;
    if (!r.IsValid()) return out;
    GV_ITEM item;
    for (int row = r.minRow; row <= r.maxRow; ++row) {
        if (row > r.minRow) out += '\n';
        for (int col = r.minCol; col <= r.maxCol; ++col) {
            if (col > r.minCol) out += '\t';
            // An unselected cell within the range still gets its tab, so the columns line up when
            // pasted. With A at (1,1) and B at (2,2) selected, the text is A, tab, newline, tab,
            // B.
            if (!IsCellSelected(row, col)) continue;
            GetCell(row, col, item);
            out += item.strText;
        }
    }
    return out;
}

bool CGridCtrl::CopySelection()
{
    const CCellRange range = GetSelectedRange();
    if (!range.IsValid()) return false;
    std::unique_ptr<CWaitCursor> wait;
    // Multiplied as long long, since whole columns of a large grid would overflow an int.
    if (static_cast<long long>(range.GetRowSpan()) * range.GetColSpan() > 100000)
        wait = std::make_unique<CWaitCursor>();
    const std::string text = GetSelectionText();
    // One byte more for the terminating zero that CF_TEXT ends with.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!bytes) {
        if (block) GlobalFree(block);
        return false;
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(m_hWnd)) {
        GlobalFree(block);
        return false;
    }
    // Once SetClipboardData has taken the block it belongs to the clipboard and must not be freed;
    // on failure it is still ours. The clipboard is closed in both cases.
    const bool put = EmptyClipboard() && SetClipboardData(CF_TEXT, block);
    if (!put) GlobalFree(block);
    CloseClipboard();
    return put;
}

// ---------------------------------------------------------------------------------------------- sizing

bool CGridCtrl::AutoSizeColumn(int column, int style)
{
    if (column < 0 || column >= GetColumnCount()) return false;
    // The caller's style goes first, then the grid's own, and GVS_BOTH when neither says anything.
    if (style == GVS_DEFAULT) style = m_autoSizeStyle == GVS_DEFAULT ? GVS_BOTH : m_autoSizeStyle;
    FontCache fonts;
    double widest = 0;
    int imageWidth = 0;
    // Text and image widths are kept as separate maxima. A text of 80 in one cell and an image of
    // 16 in another give 80 + 18 + 7 = 105, so that texts beside images also fit.
    auto measure = [&](const GV_ITEM& item) {
        if (!item.strText.empty())
            widest = std::max(widest, QFontMetricsF(fonts.get(item.lfFont)).horizontalAdvance(kvui::ToQ(item.strText)));
        if (m_images && item.iImage >= 0 && item.iImage < m_images->GetImageCount())
            imageWidth = std::max(imageWidth, static_cast<int>(m_images->ImageSize().cx) + 2);
    };
    GV_ITEM item;
    if (m_virtual) {
        // Only the rows shown: the owner may have millions.
        std::vector<long long> rows;
        if (style & GVS_HEADER)
            for (int r = 0; r < m_fixedRows; ++r) rows.push_back(r);
        if (style & GVS_DATA) {
            const long long first = m_fixedRows + m_topRow;
            // Rounded up, unlike GetVisibleNonFixedRowCount, so that a row cut off at the bottom
            // is measured too: (210 - 20 + 19) / 20 = 10.
            const long long shown = (cellArea().Height() - m_fixedRows * m_rowHeight + m_rowHeight - 1) / m_rowHeight;
            for (long long r = first; r < m_rows && r < first + shown; ++r) rows.push_back(r);
        }
        for (long long r : rows) {
            GetCell(r, column, item);
            measure(item);
        }
    } else {
        // Only cells with a text are stored, so a column without any shrinks to the margins and
        // the line, 7 pixels.
        for (const auto& [cell, text] : m_texts) {
            if (cell.second != column) continue;
            const bool fixed = cell.first < m_fixedRows;
            if (!(style & (fixed ? GVS_HEADER : GVS_DATA))) continue;
            fillDefaults(item, cell.first, column);
            item.strText = text;
            measure(item);
        }
    }
    return SetColumnWidth(column, static_cast<int>(std::ceil(widest)) + imageWidth + 2 * kTextMargin + 1);
}

void CGridCtrl::AutoSizeColumns(int style)
{
    for (int c = 0; c < GetColumnCount(); ++c) AutoSizeColumn(c, style);
}

// ----------------------------------------------------------------------------------------------- input

void CGridCtrl::notify(int code, int row, int col)
{
    // The parent may change the grid or even destroy it during this call, so a handler that goes
    // on afterwards has to check first.
    NM_GRIDVIEW nm;
    nm.iRow = row;
    nm.iColumn = col;
    KVNotifyParent(nm.hdr, code);
}

void CGridCtrl::pressCell(CCellID cell, bool shift, bool ctrl)
{
    const bool fixedRow = cell.row < m_fixedRows, fixedCol = cell.col < m_fixedCols;
    // In list mode a press on any scrolling cell selects its row. If neither rows, columns nor
    // cells apply, as for a heading with its selection off, the selection stays and m_drag remains
    // None.
    const bool rows = (fixedCol && (m_fixedColSelection || m_listMode)) || (!fixedRow && !fixedCol && m_listMode);
    const bool columns = fixedRow && m_fixedRowSelection;
    // The blocks a following drag keeps beneath its own. Empty without Ctrl, so that the drag
    // replaces the old selection.
    m_baseBlocks.clear();
    m_dragCtrl = ctrl;
    if (rows) {
        // The focus stays in its column.
        const int col = m_focus.col >= m_fixedCols ? m_focus.col : m_fixedCols < GetColumnCount() ? m_fixedCols : -1;
        if (col >= 0) m_focus = CCellID(cell.row, col);
        // Taken before the press changes anything, so a drag after a Ctrl press adds its range to
        // the selection as it was before.
        if (ctrl) m_baseBlocks = m_blocks;
        // The anchor is not moved here, so further Shift presses all extend from the same row.
        if (shift && m_anchor.IsValid()) {
            std::vector<CCellRange> b = m_baseBlocks;
            b.push_back(rowsBlock(m_anchor.row, cell.row));
            setBlocks(std::move(b));
        } else {
            m_anchor = CCellID(cell.row, std::max(col, 0));
            if (ctrl)
                toggleBlock(rowsBlock(cell.row, cell.row));
            else
                setBlocks({rowsBlock(cell.row, cell.row)});
        }
        m_drag = Drag::Rows;
    } else if (columns) {
        const int row = m_focus.row >= m_fixedRows ? m_focus.row : m_fixedRows < m_rows ? m_fixedRows : -1;
        if (row >= 0) m_focus = CCellID(row, cell.col);
        if (ctrl) m_baseBlocks = m_blocks;
        if (shift && m_anchor.IsValid()) {
            std::vector<CCellRange> b = m_baseBlocks;
            b.push_back(columnsBlock(m_anchor.col, cell.col));
            setBlocks(std::move(b));
        } else {
            m_anchor = CCellID(std::max(row, 0), cell.col);
            if (ctrl)
                toggleBlock(columnsBlock(cell.col, cell.col));
            else
                setBlocks({columnsBlock(cell.col, cell.col)});
        }
        m_drag = Drag::Columns;
    } else if (!fixedRow && !fixedCol) {
        m_focus = cell;
        if (ctrl) {
            // A set in one column only, when the selection keeps to one.
            if (m_singleCol)
                for (const CCellRange& b : m_blocks)
                    if (b.minCol != cell.col || b.maxCol != cell.col) {
                        m_blocks.clear();
                        break;
                    }
            m_baseBlocks = m_blocks;
        }
        if (shift) {
            // An anchor may be missing or lie in fixed cells; a block of scrolling cells cannot
            // start there, so it starts at the pressed cell.
            if (!m_anchor.IsValid() || m_anchor.row < m_fixedRows || m_anchor.col < m_fixedCols) m_anchor = cell;
            std::vector<CCellRange> b = m_baseBlocks;
            b.push_back(rectFrom(m_anchor, cell));
            setBlocks(std::move(b));
        } else {
            m_anchor = cell;
            if (ctrl)
                toggleBlock(CCellRange(cell.row, cell.col, cell.row, cell.col));
            else
                setBlocks({CCellRange(cell.row, cell.col, cell.row, cell.col)});
        }
        m_drag = Drag::Cells;
    }
}

void CGridCtrl::dragTo(CCellID cell)
{
    // The selection is rebuilt from the kept blocks on each step instead of growing, so it shrinks
    // again when the drag turns back: anchored at row 3, a drag to 7 and back to 5 leaves rows
    // 3-5.
    std::vector<CCellRange> b = m_baseBlocks;
    CCellID told = cell;
    if (m_drag == Drag::Cells) {
        if (cell == m_lastDrag) return;
        m_focus = cell;
        b.push_back(rectFrom(m_anchor, cell));
    } else if (m_drag == Drag::Rows) {
        // Moves within the same row change nothing and send no notification. The parent is then
        // told the column that was pressed, not the one under the mouse.
        if (cell.row == m_lastDrag.row) return;
        if (m_focus.IsValid()) m_focus.row = cell.row;
        b.push_back(rowsBlock(m_anchor.row, cell.row));
        told.col = m_pressed.col;
    } else if (m_drag == Drag::Columns) {
        if (cell.col == m_lastDrag.col) return;
        if (m_focus.IsValid()) m_focus.col = cell.col;
        b.push_back(columnsBlock(m_anchor.col, cell.col));
        told.row = m_pressed.row;
    } else {
        return;
    }
    m_lastDrag = cell;
    setBlocks(std::move(b));
    // Comes last, when focus, blocks and m_lastDrag are already up to date, since the parent may
    // act on the grid from here.
    notify(GVN_SELEXTEND, told.row, told.col);
}

CCellID CGridCtrl::clampToCells(CPoint p) const
{
    // The shown cell nearest to a point, for drags that leave the cells.
    const CRect a = cellArea();
    CRect last;
    // One row more than fits whole, so that a row cut off at the bottom can be reached as well.
    const int lastShownRow = static_cast<int>(
        std::min<long long>(lastRow(), m_fixedRows + m_topRow + GetVisibleNonFixedRowCount()));
    int x = a.left;
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (c == m_fixedCols) c += m_leftCol;
        if (c >= GetColumnCount()) break;
        x += GetColumnWidth(c);
    }
    const int bottom = a.top + (lastShownRow - static_cast<int>(m_topRow) + 1) * m_rowHeight;
    // One less than the edge, as the edge itself is already outside. The inner max keeps the upper
    // limit from falling below the lower one, which std::clamp requires.
    p.x = std::clamp<int>(p.x, a.left, std::max<int>(a.left, std::min<int>(a.right, x) - 1));
    p.y = std::clamp<int>(p.y, a.top, std::max<int>(a.top, std::min<int>(a.bottom, bottom) - 1));
    CCellID id = GetCellFromPt(p);
    if (!id.IsValid()) return id;
    // Cells drags keep to the scrolling cells, row drags to rows, column drags to columns.
    if (m_drag != Drag::Columns && id.row < m_fixedRows)
        id.row = static_cast<int>(std::min<long long>(lastRow(), m_fixedRows + m_topRow));
    // A point over the fixed columns counts as the first scrolled column shown: column 5 with 1
    // fixed and m_leftCol 4.
    if (m_drag != Drag::Rows && id.col < m_fixedCols) id.col = std::min(lastCol(), m_fixedCols + m_leftCol);
    return id;
}

void CGridCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    SetFocus();
    m_pressed = {};
    m_drag = Drag::None;
    // Asked before the cell, because the strip around a border also belongs to heading cells.
    // Sizing selects nothing and notifies nobody.
    const int border = borderAt(point);
    if (border >= 0) {
        m_drag = Drag::Resize;
        m_resizeCol = border;
        m_resizeStartX = point.x;
        m_resizeStartWidth = GetColumnWidth(border);
        return;
    }
    const CCellID id = GetCellFromPt(point);
    if (!id.IsValid()) return;
    // Starting m_lastDrag here keeps small moves inside the pressed cell from counting as a drag.
    m_pressed = m_lastDrag = id;
    if (id.row < m_fixedRows && id.col < m_fixedCols) return;  // the corner
    const bool shift = flags & MK_SHIFT, ctrl = flags & MK_CONTROL;
    // Fetched before the first notification: if the parent destroys the grid, this local copy can
    // still be read, while the members cannot.
    auto alive = KVAdoptedAlive();
    notify(GVN_SELCHANGING, id.row, id.col);
    // The owner may have shrunk the grid meanwhile.
    if (!*alive || id.row > lastRow() || id.col > lastCol()) return;
    pressCell(id, shift, ctrl);
    notify(GVN_SELCHANGED, id.row, id.col);
    if (!*alive) return;
    // A heading or number press that selects nothing extends nothing either.
    if ((shift || ctrl) && m_drag != Drag::None) notify(GVN_SELEXTEND, id.row, id.col);
}

void CGridCtrl::OnMouseMove(UINT flags, CPoint point)
{
    GridWidget* g = gridOf(this);
    if (m_drag == Drag::Resize) {
        // Worked out from the width at the press, not from the last move, so nothing adds up.
        // Pressed at x 200 with width 80, a move to 230 gives 110, and one to 100 gives 0 instead
        // of -20.
        SetColumnWidth(m_resizeCol, std::max(0, m_resizeStartWidth + point.x - m_resizeStartX));
        return;
    }
    if (m_drag != Drag::None && (flags & MK_LBUTTON)) {
        // Past an edge the cells scroll a row or a column at a time.
        const CRect a = cellArea();
        long long top = m_topRow;
        int left = m_leftCol;
        if (m_drag != Drag::Columns) {
            // One step for each mouse move. Going past the last position does no harm, since
            // ScrollTo limits it.
            if (point.y >= a.bottom)
                ++top;
            else if (point.y < a.top + m_fixedRows * m_rowHeight && top > 0)
                --top;
        }
        if (m_drag != Drag::Rows) {
            if (point.x >= a.right)
                ++left;
            else if (point.x < a.left && left > 0)
                --left;
        }
        // Scrolls before the point is turned into a cell, as clampToCells works with the new
        // position.
        if (top != m_topRow || left != m_leftCol) ScrollTo(top, left);
        const CCellID id = clampToCells(point);
        if (id.IsValid()) dragTo(id);
        return;
    }
    if (g && !(flags & MK_LBUTTON)) {
        const Qt::CursorShape shape = borderAt(point) >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor;
        if (g->cursor().shape() != shape) g->setCursor(shape);
    }
}

void CGridCtrl::OnLButtonUp(UINT, CPoint point)
{
    // The press is over before the parent hears of it, so m_drag and m_pressed are cleared first.
    // A click needs the release on the very cell that was pressed.
    const Drag drag = std::exchange(m_drag, Drag::None);
    const CCellID pressed = std::exchange(m_pressed, CCellID());
    if (drag == Drag::Resize) return;
    const CCellID id = GetCellFromPt(point);
    if (pressed.IsValid() && id == pressed) notify(NM_CLICK, id.row, id.col);
}

void CGridCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    // Cleared so that the release after the double click does not report another click.
    m_pressed = {};
    m_drag = Drag::None;
    const int border = borderAt(point);
    if (border >= 0) {
        AutoSizeColumn(border);
        return;
    }
    const CCellID id = GetCellFromPt(point);
    if (id.IsValid()) notify(NM_DBLCLK, id.row, id.col);
}

void CGridCtrl::OnRButtonDown(UINT, CPoint point)
{
    SetFocus();
    const CCellID id = GetCellFromPt(point);
    if (id.IsValid()) notify(NM_RCLICK, id.row, id.col);
}

void CGridCtrl::OnKeyDown(UINT key, UINT, UINT)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    const int firstRow = m_fixedRows, firstCol = m_fixedCols;
    // No scrolling cell to move to, so the key is passed on.
    if (firstRow > lastRow() || firstCol > lastCol()) {
        Default();
        return;
    }
    // Used as 0 or 1 below: without a usable focus, the first arrow key lands on the first
    // scrolling cell instead of moving on from it.
    const bool had = m_focus.IsValid() && m_focus.row >= firstRow && m_focus.col >= firstCol;
    long long row = had ? m_focus.row : firstRow;
    int col = had ? m_focus.col : firstCol;
    const int page = std::max(1, GetVisibleNonFixedRowCount());
    switch (key) {
    case VK_UP: row -= had; break;
    case VK_DOWN: row += had; break;
    case VK_LEFT: col -= had; break;
    case VK_RIGHT: col += had; break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_HOME:
        if (ctrl) row = firstRow;
        col = firstCol;
        break;
    case VK_END:
        if (ctrl) row = lastRow();
        col = lastCol();
        break;
    default: Default(); return;
    }
    // Brings moves past an end back to the last cell there. The row is a long long up to this
    // point, so adding a page cannot overflow.
    const CCellID to(static_cast<int>(std::clamp<long long>(row, firstRow, lastRow())),
                     std::clamp(col, firstCol, lastCol()));
    // At an edge the key changes nothing, so selection and parent are left alone.
    if (had && to == m_focus) return;
    auto alive = KVAdoptedAlive();
    notify(GVN_SELCHANGING, to.row, to.col);
    if (!*alive || to.row > lastRow() || to.col > lastCol()) return;
    m_focus = to;
    // With Shift the block always runs from the anchor, which stays put. Keys replace the whole
    // selection; Ctrl does not keep earlier blocks here.
    if (shift) {
        if (!m_anchor.IsValid()) m_anchor = to;
        if (m_listMode)
            setBlocks({rowsBlock(m_anchor.row, to.row)});
        else
            setBlocks({rectFrom(m_anchor, to)});
    } else {
        m_anchor = to;
        if (m_listMode)
            setBlocks({rowsBlock(to.row, to.row)});
        else
            setBlocks({CCellRange(to.row, to.col, to.row, to.col)});
    }
    EnsureVisible(to.row, to.col);
    notify(GVN_SELCHANGED, to.row, to.col);
    if (!*alive) return;
    if (shift || ctrl) notify(GVN_SELEXTEND, to.row, to.col);
}

BOOL CGridCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    // One notch is 120 and scrolls three rows; a delta of -240 moves six rows down. ScrollTo stops
    // it at the ends.
    ScrollTo(m_topRow - (delta / 120) * 3, m_leftCol);
    return TRUE;
}

void CGridCtrl::OnSize(UINT, int, int)
{
    // A larger window shows more rows and lowers the largest scroll position, so the grid moves
    // back rather than leave a gap below the last row.
    m_topRow = std::min(m_topRow, maxTopRow());
    m_leftCol = std::min(m_leftCol, maxLeftCol());
    updateScrollBars();
    Invalidate();
}
