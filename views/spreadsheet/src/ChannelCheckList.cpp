/*
 * Runs a list of channel rows with check boxes inside a dialog that owns the list control. Setup
 * must come first, since rows and checks are reached through the pointer it stores; AddRow then
 * fills the list. Clicks arrive in OnClick after the list has turned the check over, and the set
 * kept in multiSelection decides whether that check spreads to other rows. currentRow follows
 * plain clicks and SelectOnly, and PositionOf turns it into a spreadsheet column.
 */
#include "ChannelCheckList.h"

#include <algorithm>
#include <cstdio>

#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/app.h"

namespace {

constexpr DWORD kListStyles = 0x221;  // grid lines, full-row selection, regional

// The high bit, and so a negative value, means the key is down at this moment.
bool held(int key)
{
    return GetAsyncKeyState(key) < 0;
}

}  // namespace

void KVChannelCheckList::Setup(CListCtrl* control, const std::string& checkHeading, int checkWidth, int indexWidth,
                               int nameMargin)
{
    list = control;
    m_nameMargin = nameMargin;
    list->SetExtendedStyle(kListStyles);
    CRect r;
    list->GetClientRect(&r);
    list->InsertColumn(0, checkHeading, LVCFMT_CENTER, checkWidth);
    list->InsertColumn(1, "Index", LVCFMT_CENTER, indexWidth);
    list->InsertColumn(2, "Channel Name", LVCFMT_CENTER, std::max(0, r.Width() - nameMargin));
    Clear();
}

void KVChannelCheckList::AddRow(int row, const std::string& name, BOOL checked)
{
    char index[24];
    std::snprintf(index, sizeof index, " %d", row + 1);
    list->InsertItem(row, "");
    list->SetItemText(row, 1, index);
    list->SetItemText(row, 2, name);
    list->SetCellKind(row, 0, CListCtrl::CheckCell);
    list->SetCellCheck(row, 0, checked ? 1 : 0);
    list->SetCellBold(row, 1, true);
    list->SetCellBold(row, 2, true);
}

void KVChannelCheckList::FitNameColumn()
{
    // A resize can arrive before Setup has stored the control. With a margin of 145, a client
    // width of 400 leaves 255 for the names, and a width of 100 gives 0 rather than a negative
    // one.
    if (!list || !list->GetSafeHwnd()) return;
    CRect r;
    list->GetClientRect(&r);
    list->SetColumnWidth(2, std::max(0, r.Width() - m_nameMargin));
}

BOOL KVChannelCheckList::IsChecked(int row) const
{
    return list->GetCellCheck(row, 0) != 0;
}
void KVChannelCheckList::SetChecked(int row, BOOL checked)
{
    list->SetCellCheck(row, 0, checked ? 1 : 0);
}

void KVChannelCheckList::Clear()
{
    shiftDown = ctrlDown = FALSE;
    multiSelection.clear();
}

// The rows now selected, in the list's order; each is taken out of the selection while it is collected and put
// back afterwards.
void KVChannelCheckList::collectSelection()
{
    multiSelection = list->SelectedItems();
    for (int row : multiSelection) list->SetItemState(row, 0, LVIS_SELECTED);
    for (int row : multiSelection) list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

void KVChannelCheckList::OnClick(int item, int subItem, CKVSpreadSheetView* view, BOOL spreadsheetShown)
{
    shiftDown = held(VK_SHIFT);
    ctrlDown = held(VK_CONTROL);
    const bool keys = shiftDown || ctrlDown;
    if (item < 0) {
        multiSelection.clear();
        currentRow = -1;
        return;
    }
    if (subItem != 0) {
        multiSelection.clear();
        if (!spreadsheetShown) return;
        // With Shift or Ctrl held the current row stays where it was, so extending the selection
        // does not move the spreadsheet's column.
        if (!keys) currentRow = item;
        if (currentRow >= 0 && view) view->SelectColumn(PositionOf(currentRow));
        if (keys) collectSelection();
        return;
    }
    const bool holds = std::find(multiSelection.begin(), multiSelection.end(), item) != multiSelection.end();
    if (!multiSelection.empty() && holds) {
        // The clicked box already shows its new state, which is the one copied to the whole set.
        const BOOL state = IsChecked(item);
        for (int row : multiSelection) {
            SetChecked(row, state);
            list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        }
        return;
    }
    if (!keys && multiSelection.empty()) {
        currentRow = item;
        return;
    }
    // A plain click on a box outside the set keeps the set selected and leaves the clicked row out
    // of it.
    if (!keys) {
        for (int row : multiSelection) list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        list->SetItemState(item, 0, LVIS_SELECTED);
        return;
    }
    collectSelection();
}

void KVChannelCheckList::SelectOnly(int row)
{
    for (int selected : list->SelectedItems()) list->SetItemState(selected, 0, LVIS_SELECTED);
    currentRow = row;
    list->SetItemState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    list->SetSelectionMark(row);
    list->SetFocus();
    list->EnsureVisible(row, FALSE);
}

// With positions {2, 5}, row 1 gives 5; with positions empty it gives 1. Row -1 comes back as -1.
int KVChannelCheckList::PositionOf(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < positions.size() ? positions[static_cast<std::size_t>(row)]
                                                                        : row;
}
