// Printing the spreadsheet: the page layout (rows per page, column pages, pages of each line) and the pages
// themselves, ruled tables with the file and line names, the column headers and the Index column on every page.
#include <algorithm>
#include <cmath>
#include <string>

#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/spreadsheet/SSPrintLayout.h"
#include "kv/ui/gdi.h"
#include "kv/ui/view.h"

// ------------------------------------------------------------------------------------------------ layout

KVSheetPrintLayout::KVSheetPrintLayout(const KVSheetPrintInput& in) : scale(in.scale), m_linesMode(in.linesMode)
{
    // The floor of 1 keeps the next division from dividing by zero. With a page height of 1000,
    // margins of 100 and 100 and lines of 50, rowsPerPage is 800 / 50 - 2 = 14.
    const int lineHeight = std::max(in.lineHeight, 1);
    // At least one row a page, however large the margins.
    rowsPerPage = std::max(1, (in.pageHeight - in.topMargin - in.bottomMargin) / lineHeight - 2);

    const auto width = [&](int c) {
        return c >= 0 && c < static_cast<int>(in.columnWidths.size()) ? in.columnWidths[c] : 0;
    };
    // Right edge of the Index column, and the start of the data columns on every column page. A
    // left margin of 100, an Index width of 40 and a scale of 5 give 100 + 200 + 30 = 330.
    const int x0 = static_cast<int>(in.leftMargin + width(0) * in.scale + 30);
    indexRightEdge = x0;
    const int columns = std::max(static_cast<int>(in.columnWidths.size()), in.lastColumn + 1);
    // Sized to cover lastColumn as well as the known widths, so the loop can store an edge by
    // column number without a range check.
    rightEdges.assign(static_cast<std::size_t>(std::max(columns, 1)), x0);
    const int firstColumn = std::max(in.firstColumn, 1);
    // When the constructor is done, entry p - 1 is the column before the first one on column page
    // p and entry p is the last one on it, so there is one entry more than there are column pages.
    pageBounds = {firstColumn - 1};
    columnPages = 0;
    const int limit = in.pageWidth - in.rightMargin;
    int x = x0;
    // With x0 at 330, a limit of 1000 and three columns taking 330 each, the edges run 660, 990,
    // 1320. The third does not fit, so bound 2 is stored and that column's edge becomes 660 on the
    // next page.
    for (int c = firstColumn; c <= in.lastColumn; ++c) {
        x = static_cast<int>(x + width(c) * in.scale + 30);
        // A column that does not fit starts the next page, unless the page holds no column yet: a column
        // wider than the page then has a page of its own.
        if (x > limit && c - 1 > pageBounds.back()) {
            ++columnPages;
            pageBounds.push_back(c - 1);
            x = static_cast<int>(x0 + width(c) * in.scale + 30);
        }
        rightEdges[static_cast<std::size_t>(c)] = x;
    }
    ++columnPages;
    // Closes the last column page. When the column range is empty this bound equals the one before
    // it, which gives a page with the Index column alone.
    pageBounds.push_back(std::max(in.lastColumn, firstColumn - 1));

    if (in.linesMode == 1) {
        const long rows = std::max(0L, in.lastRow - in.firstRow + 1);
        // 45 rows at 20 a page need 45 / 20 + 1 = 3 row pages, and two column pages make that 6.
        // An empty range still takes one row page.
        pagesPerLine = static_cast<int>((rows / rowsPerPage + 1) * columnPages);
        totalPages = pagesPerLine;
    } else {
        linePages.clear();
        long long total = 0;
        for (long locations : in.lineLocations) {
            const int pages = static_cast<int>((std::max(0L, locations) / rowsPerPage + 1) * columnPages);
            linePages.push_back(pages);
            total += pages;
        }
        totalPages = static_cast<int>(std::min<long long>(total, 0x7FFFFFFF));
    }
}

// Turns a line's 1-based page number into a 1-based column page and a 0-based row page. Order 0
// goes across the column pages first, any other order goes down the rows first. With hp 2 and 6
// pages, page 4 is column page 2, row page 1 in order 0, and column page 2, row page 0 otherwise.
void KVSheetPrintLayout::Position(int page, int hp, int pagesOfLine, int sheetOrder, int& columnPage, int& rowPage)
{
    if (hp <= 1) {
        columnPage = 1;
        rowPage = page - 1;
    } else if (sheetOrder == 0) {
        columnPage = page % hp == 0 ? hp : page % hp;
        rowPage = (page - columnPage) / hp;
    } else {
        // pagesOfLine is a multiple of hp, so pagesOfLine / hp is the exact number of row pages
        // under each column page.
        columnPage = static_cast<int>(static_cast<long long>(page - 1) * hp / pagesOfLine + 1);
        rowPage = page - (pagesOfLine / hp) * (columnPage - 1) - 1;
    }
}

// Finds what a printed page shows. out.line stays -1 in lines mode 1, and PrintPage then uses the
// current profile. A page outside 1 to totalPages gives false.
bool KVSheetPrintLayout::Locate(int page, int sheetOrder, KVSheetPage& out) const
{
    if (page < 1 || page > totalPages) return false;
    int pagesOfLine = pagesPerLine;
    out.line = -1;
    out.pageInLine = page;
    if (m_linesMode != 1) {
        int before = 0;
        for (std::size_t l = 0; l < linePages.size(); ++l) {
            if (before + linePages[l] >= page) {
                out.line = static_cast<int>(l);
                out.pageInLine = page - before;
                pagesOfLine = linePages[l];
                break;
            }
            before += linePages[l];
        }
        if (out.line < 0) return false;
    }
    Position(out.pageInLine, columnPages, pagesOfLine, sheetOrder, out.columnPage, out.rowPage);
    return true;
}

// ------------------------------------------------------------------------------------------------ the view

namespace {

constexpr BYTE kTrueTypePrecision = 4;  // OUT_TT_PRECIS
constexpr BYTE kProofQuality = 2;  // PROOF_QUALITY
constexpr int kPrintLimitPage = 20;

// The print font: bold Arial, 66 device units high (a 600 dpi printer makes it about 8 points).
void createPrintFont(CFont& font)
{
    font.CreateFont(66, 0, 0, 0, 600, FALSE, FALSE, FALSE, ANSI_CHARSET, kTrueTypePrecision, 0x20, kProofQuality, 0x26,
                    "Arial");
}

// The file's name after its last folder separator (the whole text when there is none).
std::string withoutFolder(const std::string& path)
{
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

BOOL CKVSpreadSheetView::OnPreparePrinting(CPrintInfo* info)
{
    // The print dialog offers pages 1 to 20 (its "All" prints every page); a preview shows every page.
    if (!info->m_bPreview) info->m_nToPage = kPrintLimitPage;
    return DoPreparePrinting(info);
}

// The RECT holds four margin widths counted from the printable area, not the corners of a
// rectangle.
RECT CKVSpreadSheetView::PrintMarginsOn(CDC* dc) const
{
    // Tenths of a millimetre from the paper's edge, less the edge the printer cannot print on.
    const int offsetX = dc->GetDeviceCaps(PHYSICALOFFSETX), offsetY = dc->GetDeviceCaps(PHYSICALOFFSETY);
    const int rightEdge = dc->GetDeviceCaps(PHYSICALWIDTH) - dc->GetDeviceCaps(HORZRES) - offsetX;
    const int bottomEdge = dc->GetDeviceCaps(PHYSICALHEIGHT) - dc->GetDeviceCaps(VERTRES) - offsetY;
    const auto units = [](int tenths, int dpi, int edge) {
        // An inch is 254 tenths of a millimetre: 200 tenths at 600 dpi are 472 units, and an
        // unprintable edge of 100 leaves 372. A margin smaller than that edge becomes 0.
        return std::max(0, static_cast<int>(std::lround(tenths * static_cast<double>(dpi) / 254.0)) - edge);
    };
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    return RECT{units(m_leftMargin, dpiX, offsetX), units(m_topMargin, dpiY, offsetY),
                units(m_rightMargin, dpiX, std::max(rightEdge, 0)),
                units(m_bottomMargin, dpiY, std::max(bottomEdge, 0))};
}

// Measures the print font on the printer, collects widths, margins and ranges, and builds
// m_printLayout, which PrintPage needs for every page. The row range stays in members because
// PrintPage reads it again.
void CKVSpreadSheetView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    KVSheetPrintInput in;
    const int channels = doc ? doc->GetChannelNumber() : 0;
    for (int c = 0; c <= channels; ++c) {
        const int grid = m_grid && c < m_grid->GetColumnCount() ? m_grid->GetColumnWidth(c) : -1;
        in.columnWidths.push_back(grid >= 0 ? grid : (c == 0 ? 40 : 80));
    }
    CFont font;
    createPrintFont(font);
    CFont* old = dc->SelectObject(&font);
    in.pageWidth = dc->GetDeviceCaps(HORZRES);
    in.pageHeight = dc->GetDeviceCaps(VERTRES);
    const CSize extent = dc->GetTextExtent("01234567891234");
    // 0.0125 is 1/80, so a column 80 wide in the grid prints as wide as these 14 digits: an extent
    // of 500 gives a scale of 6.25, and 80 * 6.25 = 500.
    in.scale = extent.cx * 0.0125;
    m_printTextHeight = extent.cy;
    m_printLineHeight = extent.cy + 16;
    in.lineHeight = m_printLineHeight;

    const int line = doc ? doc->GetCurrentProfile() : 0;
    if (m_printRowsMode == 0) {
        m_printFirstRow = 1;
        m_printLastRow = doc ? doc->GetProfileLocationNum(line) : 0;
    }
    if (m_printColumnsMode == 0) {
        m_printFirstColumn = 1;
        m_printLastColumn = channels;
    }
    const RECT margins = PrintMarginsOn(dc);
    in.leftMargin = margins.left;
    in.rightMargin = margins.right;
    in.topMargin = margins.top;
    in.bottomMargin = margins.bottom;
    in.firstColumn = m_printFirstColumn;
    in.lastColumn = std::min(m_printLastColumn, channels);
    in.firstRow = m_printFirstRow;
    in.lastRow = m_printLastRow;
    in.linesMode = m_printLinesMode;
    if (doc && m_printLinesMode == 0)
        for (int l = 0; l < doc->GetProfileCount(); ++l) in.lineLocations.push_back(doc->GetProfileLocationNum(l));
    m_printLayout = KVSheetPrintLayout(in);

    info->SetMaxPage(static_cast<UINT>(std::max(m_printLayout.totalPages, 1)));
    info->m_nCurPage = 1;
    dc->SelectObject(old);
    CView::OnBeginPrinting(dc, info);
}

void CKVSpreadSheetView::OnPrint(CDC* dc, CPrintInfo* info)
{
    // PrintPage gets only the DC, so the page number reaches it through this member, set before
    // the base class calls OnDraw.
    if (info->m_nCurPage <= info->GetMaxPage()) m_printCurrentPage = static_cast<int>(info->m_nCurPage);
    CView::OnPrint(dc, info);
}

void CKVSpreadSheetView::PrintPage(CDC* dc)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    KVSheetPage page;
    if (!doc || !m_printLayout.Locate(m_printCurrentPage, m_sheetOrder, page)) return;
    const KVSheetPrintLayout& layout = m_printLayout;
    const int line = page.line >= 0 ? page.line : doc->GetCurrentProfile();
    const long locations = doc->GetProfileLocationNum(line);
    long firstRow = m_printFirstRow, lastRow = m_printLastRow;
    // When all lines are printed the stored row range does not apply: each line runs from row 1 to
    // its own last location.
    if (page.line >= 0) {
        firstRow = 1;
        lastRow = locations;
    }
    // Never past the line's last location.
    lastRow = std::min(lastRow, locations);

    CFont font;
    createPrintFont(font);
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CFont* oldFont = dc->SelectObject(&font);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));

    const std::string fileText = "KVT File name :  " + withoutFolder(doc->GetFileName());
    const std::string lineText = "Profile name     :  " + doc->GetProfileName(line);
    const int cp = page.columnPage, rp = page.rowPage;
    const int from = layout.pageBounds[static_cast<std::size_t>(cp - 1)];
    const int to = layout.pageBounds[static_cast<std::size_t>(cp)];
    const RECT margins = PrintMarginsOn(dc);
    const int xL = margins.left;
    const int xR = to > from ? layout.rightEdges[static_cast<std::size_t>(to)] : layout.indexRightEdge;
    const int lh = m_printLineHeight;
    const int top = margins.top;
    const auto y = [&](int r) {
        return top + r * lh;
    };
    const auto rule = [&](int x1, int y1, int x2, int y2) {
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    const auto rightAligned = [&](const std::string& text, int right, int topY) {
        const CSize size = dc->GetTextExtent(text);
        dc->TextOut(right - size.cx, topY, text);
    };

    int r = 0;
    bool closed = false;
    // Rows 0 and 1 hold the file and line names, row 2 the column headers, and row 3 onward the
    // data, at most rowsPerPage rows of it.
    for (; r <= layout.rowsPerPage + 2 && !closed; ++r) {
        if (r == 0) {
            rule(xL, y(0), xR, y(0));
            rule(xL, y(0), xL, y(1));
            rule(xR, y(0), xR, y(1));
            dc->TextOut(xL + 30, y(0) + 10, fileText);
            continue;
        }
        if (r == 1) {
            rule(xL, y(1), xR, y(1));
            rule(xL, y(1), xL, y(2));
            rule(xR, y(1), xR, y(2));
            dc->TextOut(xL + 30, y(1) + 10, lineText);
            rule(xL, y(2), xR, y(2));
            continue;
        }
        rule(xL, y(r), xR, y(r));
        rule(xL, y(r), xL, y(r + 1));
        // With 20 rows a page, row page 1 and firstRow 1, r = 3 gives 20 + 1 + 3 - 3 = 21. On the
        // header row n is one before the page's first row, so a range with no rows is closed right
        // under the header.
        const long n = static_cast<long>(layout.rowsPerPage) * rp + firstRow + r - 3;
        for (int k = 0; k <= to - from; ++k) {
            const int column = k == 0 ? 0 : from + k;
            const int edge = k == 0 ? layout.indexRightEdge : layout.rightEdges[static_cast<std::size_t>(column)];
            std::string text;
            if (r == 2)
                text = k == 0 ? std::string("Index") : doc->GetColumnName(column);
            else
                text = k == 0 ? std::to_string(n) : GetProfileCellText(line, n, column);
            rightAligned(text, edge - (k == 0 ? 5 : 10), y(r) + 8);
            rule(edge, y(r), edge, y(r + 1));
        }
        rule(xR, y(r), xR, y(r + 1));
        if (n >= lastRow) {
            rule(xL, y(r + 1), xR, y(r + 1));
            closed = true;
        }
    }
    // After a full page r is already one past the last row drawn, so y(r) is that row's lower
    // edge.
    if (!closed) rule(xL, y(r), xR, y(r));
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}
