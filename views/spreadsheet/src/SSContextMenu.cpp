// The spreadsheet's context menus: a right-click on a column heading, on row headings or on cells moves the
// selection as the click asks, then opens the column, row or cells menu with the items that cannot run grayed.
#include <algorithm>
#include <memory>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/spreadsheet/KVSpreadSheet.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/clipboard.h"
#include "kv/ui/gdi.h"
#include "kv/ui/menu.h"
#include "kv/ui/resource.h"

namespace {

// OnGridRClick opens a popup by its place in this list, so the order Column, Row, Cells must agree
// with the SS_MENU_ values. Statistics has the same command in two popups, which is harmless
// because the items are changed in one popup at a time.
const KVMenuResource contextMenus(KVMenuTemplate{static_cast<int>(IDR_SS_CONTEXT_MENU),
                                                 {
                                                     {"Column",
                                                      0,
                                                      {{"Plot Channel", ID_SS_PLOT_CHANNEL},
                                                       {"Remove Channel from Plot", ID_SS_REMOVE_FROM_PLOT},
                                                       {},
                                                       {"Grid Channel", ID_SS_GRID_CHANNEL},
                                                       {},
                                                       {"Rename Channel", ID_SS_RENAME_CHANNEL},
                                                       {"Insert Channel", ID_SS_INSERT_CHANNEL},
                                                       {"Delete Channel", ID_SS_DELETE_CHANNEL},
                                                       {"Restore Channel", ID_SS_RESTORE_CHANNEL},
                                                       {},
                                                       {"Statistics", ID_SS_STATISTICS},
                                                       {"Processing",
                                                        0,
                                                        {{"Outlier Removal", ID_SS_OUTLIER_REMOVAL},
                                                         {"Sort all by channel", ID_SS_SORT},
                                                         {"Filters", ID_SS_FILTERS}}},
                                                       {},
                                                       {"Column Format", ID_SS_COLUMN_FORMAT}}},
                                                     {"Row",
                                                      0,
                                                      {{"Delete Point(s)", ID_SS_DELETE_POINTS},
                                                       {"Restore Point(s)", ID_SS_RESTORE_POINTS},
                                                       {},
                                                       {"Average Data", ID_SS_AVERAGE_DATA},
                                                       {"Insert Point", ID_SS_INSERT_POINT},
                                                       {"Insert Points", ID_SS_INSERT_POINTS}}},
                                                     {"Cells",
                                                      0,
                                                      {{"Statistics", ID_SS_STATISTICS},
                                                       {"Transform", ID_SS_TRANSFORM},
                                                       {"Set Dummy Value", ID_SS_SET_DUMMY},
                                                       {},
                                                       {"&Copy", ID_EDIT_COPY},
                                                       {"&Paste", ID_EDIT_PASTE}}},
                                                 }});

// Works by command id, so the place of an item in its menu may change freely.
void gray(CMenu& menu, UINT id)
{
    menu.EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
}

// The items' pictures: the images of the toolbar strip and of the menu strip, 16 x 15 pixels each, in the order
// of these commands (0: an image no menu item takes).
constexpr int kImageWidth = 16, kImageHeight = 15;
// The place in a list is the place in the strip, so the zeros must stay: Transform is entry 4 and
// its image starts at pixel 4 * 16 = 64.
const struct {
    UINT bitmap;
    std::vector<UINT> commands;
} kStrips[] = {
    {IDR_SPREADSHEET_TOOLBAR_BITMAP,
     {ID_EDIT_COPY, ID_EDIT_PASTE, 0, 0, ID_SS_TRANSFORM, ID_SS_COLUMN_FORMAT, ID_SS_STATISTICS, ID_SS_DELETE_CHANNELS,
      ID_SS_COLUMN_WIDTH}},
    {IDB_SS_MENU_IMAGES,
     {ID_SS_PLOT_CHANNEL, ID_SS_GRID_CHANNEL, ID_SS_RENAME_CHANNEL, ID_SS_STATISTICS, ID_SS_DELETE_POINTS,
      ID_SS_FILTERS, ID_SS_SORT, ID_SS_INSERT_POINT, ID_SS_INSERT_POINTS}},
};

// Gives the popup's items their pictures; pictures keeps them while the menu is up.
void setImages(CMenu& popup, std::vector<std::unique_ptr<CBitmap>>& pictures)
{
    // Both strips are tried on the popup, whichever one it is. Statistics is in both, so the
    // second strip's picture is the one that stays when both load.
    for (const auto& strip : kStrips) {
        CBitmap bitmap;
        if (!bitmap.LoadBitmap(strip.bitmap)) continue;
        const CSize size = bitmap.GetSize();
        // A strip lower than one image is passed over, since the copy below reads 15 rows of it.
        if (size.cx <= 0 || size.cy < kImageHeight) continue;
        std::vector<DWORD> bits(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
        bitmap.GetBitmapBits(static_cast<DWORD>(bits.size() * sizeof(DWORD)), bits.data());
        for (std::size_t k = 0; k < strip.commands.size(); ++k) {
            const long left = static_cast<long>(k) * kImageWidth;
            // An image that would run past the strip's right edge is left out: entry 4 needs a
            // strip at least 80 pixels wide.
            if (!strip.commands[k] || left + kImageWidth > size.cx) continue;
            std::vector<DWORD> image(kImageWidth * kImageHeight);
            for (int y = 0; y < kImageHeight; ++y) {
                // The pixels lie row after row over the full strip width: in a strip 144 wide, row
                // 2 of the image at 64 starts at 2 * 144 + 64 = 352.
                const auto row = bits.begin() + static_cast<std::ptrdiff_t>(y * size.cx + left);
                std::copy(row, row + kImageWidth, image.begin() + y * kImageWidth);
            }
            auto picture = std::make_unique<CBitmap>();
            picture->CreateBitmap(kImageWidth, kImageHeight, 1, 32, image.data());
            // The menu does not own the bitmap, so one in use is kept in pictures. If the popup
            // lacks the command the call fails, and the bitmap is freed at the end of the pass.
            if (popup.SetMenuItemBitmaps(strip.commands[k], MF_BYCOMMAND, picture.get()))
                pictures.push_back(std::move(picture));
        }
    }
}

}  // namespace

// Chooses the popup from the clicked cell and the selection, or -1 for no menu. It expects the
// range as it stands after OnGridRClick has moved the selection.
int CKVSpreadSheetView::ContextMenuFor(int row, int column, const CCellRange& range) const
{
    const CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc || row < 0 || column < 0) return -1;
    if (row == 0) return column >= 1 ? SS_MENU_COLUMN : -1;
    // With one channel, whole rows and plain cells can select the same single column, so the
    // clicked column decides instead of the range.
    if (doc->GetChannelNumber() == 1) return column >= 1 ? SS_MENU_CELLS : SS_MENU_ROW;
    if (range.GetMinCol() == range.GetMaxCol()) return SS_MENU_CELLS;
    // Whole rows: from the first channel (or the Index column before it) to the last.
    if (range.GetMinCol() <= 1 && range.GetMaxCol() == m_columnCount - 1) return SS_MENU_ROW;
    return -1;
}

void CKVSpreadSheetView::OnGridRClick(NMHDR* hdr, LRESULT* result)
{
    const auto* nm = reinterpret_cast<NM_GRIDVIEW*>(hdr);
    if (result) *result = 0;
    CKVSpreadSheetDoc* doc = GetDocument();
    const int r = nm->iRow, c = nm->iColumn;
    // The corner cell belongs to neither a row nor a channel, so it opens nothing.
    if (!doc || !m_grid || r < 0 || c < 0 || (r == 0 && c == 0)) return;
    // Set before the menu is built, because the update handlers for Column Format and Statistics
    // read it.
    m_rowSelectionMode = c == 0;
    if (r == 0) {
        doc->SetCurrentColumn(c);
        // A heading is not a data cell, so the selection goes to the clicked column in the current
        // grid row.
        m_grid->SetSelectedRange(static_cast<int>(m_currentGridRow), c, static_cast<int>(m_currentGridRow), c);
        Invalidate(FALSE);
    }
    CCellRange range = m_grid->GetSelectedRange();
    // A click within the selected rows keeps them, so a menu command can act on several: with rows
    // 3 to 7 selected, row 5 leaves the selection and row 9 replaces it.
    if (c == 0 && r >= 1 &&
        (r < range.GetMinRow() || r > range.GetMaxRow() || range.GetMinCol() > 1 || range.GetMaxCol() < 1)) {
        // Both ends get the same location, which makes the block one row. Grid row r is location r
        // - 1, below the headings.
        doc->SetPreviousLocation(r - 1);
        doc->SetCurrentLocation(r - 1);
        doc->UpdateAllViews(nullptr);
        m_grid->SelectRows(r, r);
        // Read again, since the menu choice and the graying below must see the new selection.
        range = m_grid->GetSelectedRange();
    }
    // For cells likewise, a click outside the selection moves it to that one cell, and the
    // document's locations and column follow.
    if (r >= 1 && c >= 1 && !range.InRange(r, c)) {
        m_grid->SetSelectedRange(r, c, r, c, true);
        range = m_grid->GetSelectedRange();
        doc->SetPreviousLocation(r - 1);
        doc->SetCurrentLocation(r - 1);
        doc->SetCurrentColumn(c);
        m_currentGridRow = r;
        doc->UpdateAllViews(nullptr);
    }
    const int which = ContextMenuFor(r, c, range);
    if (which < 0) return;
    // Declared before the menu, so it is destroyed after it: the menu must not outlive the bitmaps
    // its items show.
    std::vector<std::unique_ptr<CBitmap>> pictures;
    CMenu menu;
    if (!menu.LoadMenu(IDR_SS_CONTEXT_MENU)) return;
    CMenu* popup = menu.GetSubMenu(which);
    if (!popup) return;
    // Comes after the selection has moved, because the row menu's undo record is taken from the
    // document's locations.
    PreparePopup(*popup, which, c, range);
    setImages(*popup, pictures);
    // The menu opens over the clicked cell. The items are grayed as above and no further: the chosen command
    // comes to the view's command table.
    CRect cell;
    m_grid->GetCellRect(r, c, &cell);
    // The middle of the cell: one from 100 to 160 across opens the menu at 130. TrackPopupMenu
    // takes screen positions, hence the conversion.
    CPoint at(cell.left + cell.Width() / 2, cell.top + cell.Height() / 2);
    m_grid->ClientToScreen(&at);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending it, and 0 when the menu
    // is dismissed.
    const UINT chosen = static_cast<UINT>(
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, nullptr));
    if (chosen) SendMessage(WM_COMMAND, chosen, 0);
}

// Expects a document, which OnGridRClick has checked. Items are removed or grayed on a menu loaded
// afresh for the click, so nothing has to be put back afterwards.
void CKVSpreadSheetView::PreparePopup(CMenu& popup, int which, int column, const CCellRange& range)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    const bool readOnly = doc->GetFileMode() == SVY_READ_ONLY;
    if (which == SS_MENU_COLUMN) {
        // Delete and Restore exclude each other, so the one that does not apply is removed. A
        // deleted channel also has its plotting, naming, insertion, statistics and format items
        // grayed.
        if (doc->IsColumnDeleted(column)) {
            popup.RemoveMenu(ID_SS_DELETE_CHANNEL, MF_BYCOMMAND);
            for (UINT id : {ID_SS_PLOT_CHANNEL, ID_SS_REMOVE_FROM_PLOT, ID_SS_GRID_CHANNEL, ID_SS_RENAME_CHANNEL,
                            ID_SS_INSERT_CHANNEL, ID_SS_STATISTICS, ID_SS_COLUMN_FORMAT})
                gray(popup, id);
        } else {
            popup.RemoveMenu(ID_SS_RESTORE_CHANNEL, MF_BYCOMMAND);
            // The plot test counts channels from 0, the grid column from 1.
            if (!doc->IsPlottedBeyondFirstCurve(column - 1)) gray(popup, ID_SS_REMOVE_FROM_PLOT);
            if (readOnly) gray(popup, ID_SS_INSERT_CHANNEL);
            if (doc->GetColumnDataType(column) == DT_TEXT) gray(popup, ID_SS_STATISTICS);
        }
        // Sort and Filters write the file.
        if (readOnly) {
            gray(popup, ID_SS_SORT);
            gray(popup, ID_SS_FILTERS);
        }
    } else if (which == SS_MENU_CELLS) {
        if (readOnly) {
            gray(popup, ID_SS_SET_DUMMY);
            gray(popup, ID_SS_TRANSFORM);
        }
        // Pasting needs both a writable file and text on the clipboard at the moment the menu
        // opens.
        if (readOnly || !IsClipboardFormatAvailable(CF_TEXT)) gray(popup, ID_EDIT_PASTE);
    } else {
        // Prepared while the menu opens, so OnDeletePoints records the selection as it was at the
        // click.
        PreparePointsRecord();
        const std::vector<long>& rows = doc->GetSession()->selectedRows;
        // Listed rows: Restore only when every one is deleted; a block: Delete only when none is.
        if (rows.size() >= 2) {
            bool allDeleted = true;
            for (long location : rows) allDeleted = allDeleted && doc->IsRowDeleted(location);
            // With one of three listed rows still undeleted, allDeleted is false, so Delete stays
            // and Restore is grayed.
            gray(popup, allDeleted ? ID_SS_DELETE_POINTS : ID_SS_RESTORE_POINTS);
        } else {
            bool anyDeleted = false;
            // The heading row is skipped by starting at 1 at the lowest, since row - 1 would
            // otherwise ask for location -1.
            for (int row = std::max(range.GetMinRow(), 1); row <= range.GetMaxRow(); ++row)
                anyDeleted = anyDeleted || doc->IsRowDeleted(row - 1);
            // One deleted row in the block is enough to leave Restore and gray Delete, the
            // opposite leaning to the listed rows above.
            gray(popup, anyDeleted ? ID_SS_DELETE_POINTS : ID_SS_RESTORE_POINTS);
        }
        // Averaging needs at least two rows: a range from row 4 to row 4 counts 1 and is grayed.
        if (range.GetMaxRow() - range.GetMinRow() + 1 < 2) gray(popup, ID_SS_AVERAGE_DATA);
        // Averaging and inserting points write the file.
        if (readOnly)
            for (UINT id : {ID_SS_AVERAGE_DATA, ID_SS_INSERT_POINT, ID_SS_INSERT_POINTS}) gray(popup, id);
    }
}
