#pragma once
// The channel check list of the spreadsheet's channel dialogs: one row per channel with a check box in its first
// column, rows selected with Shift and Ctrl, and a click on the check box of a selected row giving every selected
// row the same check.
#include <string>
#include <vector>

#include "kv/ui/listctrl.h"

class CKVSpreadSheetView;

struct KV_EXPORT KVChannelCheckList {
    CListCtrl* list = nullptr;
    int currentRow = -1;
    BOOL shiftDown = FALSE, ctrlDown = FALSE;
    std::vector<int> multiSelection;
    // The display position of each row's channel when the rows are not every channel in order (else empty).
    std::vector<int> positions;

    // Makes the columns (the check column, "Index", and "Channel Name" with the rest of the list's width) and
    // the looks; rows come with AddRow.
    void Setup(CListCtrl* control, const std::string& checkHeading = "Select", int checkWidth = 70, int indexWidth = 70,
               int nameMargin = 145);
    void AddRow(int row, const std::string& name, BOOL checked);
    // The "Channel Name" column after a resize.
    void FitNameColumn();
    // A click on cell (item, subItem) (NM_CLICK; the check box of the row already turned over by the list).
    // view, when given and its spreadsheet shown, makes the current row's channel its current column.
    void OnClick(int item, int subItem, CKVSpreadSheetView* view, BOOL spreadsheetShown);
    // Deselects every row, then selects, focuses and shows row (which becomes the current row).
    void SelectOnly(int row);
    void Clear();
    int PositionOf(int row) const;
    BOOL IsChecked(int row) const;
    void SetChecked(int row, BOOL checked);

private:
    void collectSelection();
    int m_nameMargin = 145;
};
