#pragma once
// The page layout of a printed spreadsheet, worked out without a printer: how many rows fit a page, how the
// channel columns fall onto pages across, where each column's right edge lies, and how many pages each line
// takes. All lengths are printer device units except the grid's column widths, which are grid pixels.
#include <vector>

#include "kv/export.h"

// What the layout is computed from.
struct KVSheetPrintInput {
    std::vector<int> columnWidths;  // grid pixels of column 0 (Index) .. the last channel column
    double scale = 1.0;  // printer units per grid pixel
    int lineHeight = 1;
    int pageWidth = 0, pageHeight = 0;
    int leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    int firstColumn = 1, lastColumn = 0;  // grid columns
    long firstRow = 1, lastRow = 0;  // 1-based locations (the current line)
    int linesMode = 1;  // 0 every line, 1 the current line
    std::vector<long> lineLocations;  // locations of every line (every-line mode)
};

// Where one page stands: its line, and its column page and row page within that line.
struct KVSheetPage {
    int line = -1;  // index into the input's lines (every-line mode), -1 for the current line
    int pageInLine = 0;  // 1-based
    int columnPage = 1;  // 1-based
    int rowPage = 0;  // 0-based
};

class KV_EXPORT KVSheetPrintLayout {
public:
    KVSheetPrintLayout() = default;
    explicit KVSheetPrintLayout(const KVSheetPrintInput& input);

    double scale = 1.0;
    int rowsPerPage = 1;
    int columnPages = 1;
    int pagesPerLine = 0;  // current-line mode
    int totalPages = 0;
    int indexRightEdge = 0;  // x of the right edge of the Index column
    std::vector<int> pageBounds;  // column page p (from 1) holds columns pageBounds[p-1]+1 .. pageBounds[p]
    std::vector<int> rightEdges;  // x of the right edge of each grid column
    std::vector<int> linePages;  // pages of each line (every-line mode)

    // The place of page (from 1) in the given sheet order (0 across, then down; 1 down, then across); false
    // for a page outside the print.
    bool Locate(int page, int sheetOrder, KVSheetPage& out) const;
    // The column and row page of a page within a line of pagesOfLine pages, hp column pages across.
    static void Position(int page, int hp, int pagesOfLine, int sheetOrder, int& columnPage, int& rowPage);

private:
    int m_linesMode = 1;
};
