#pragma once
// The list view in report mode: columns, rows with item data, row images, selection, row check boxes, and
// cells that edit in place, show a drop-down list or a check box (the owner learns of their changes
// through the registered messages "WM_XLISTCTRL_EDIT_CHANGED", "WM_XLISTCTRL_COMBO_SELECTION" and
// "WM_XLISTCTRL_CHECKBOX_CLICKED", row in wParam, column in lParam).
#include <string>
#include <vector>

#include "kv/ui/controls.h"
#include "kv/ui/gdi.h"

constexpr int LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2;
constexpr int LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2;
constexpr int LVNI_ALL = 0, LVNI_FOCUSED = 1, LVNI_SELECTED = 2;
constexpr int LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2;
constexpr UINT LVHT_NOWHERE = 1, LVHT_ONITEMICON = 2, LVHT_ONITEMLABEL = 4, LVHT_ONITEMSTATEICON = 8,
               LVHT_ONITEM = 14;
constexpr DWORD LVS_EX_GRIDLINES = 0x1, LVS_EX_SUBITEMIMAGES = 0x2, LVS_EX_CHECKBOXES = 0x4,
                LVS_EX_FULLROWSELECT = 0x20;

struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = -1;
};

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0, stateMask = 0;
    std::string pszText;
    int iImage = 0;
    LPARAM lParam = 0;
};

// The registered notices of the editable cells.
KV_EXPORT UINT KVListEditChangedMessage();
KV_EXPORT UINT KVListComboSelectionMessage();
KV_EXPORT UINT KVListCheckboxClickedMessage();
#define WM_XLISTCTRL_EDIT_CHANGED KVListEditChangedMessage()
#define WM_XLISTCTRL_COMBO_SELECTION KVListComboSelectionMessage()
#define WM_XLISTCTRL_CHECKBOX_CLICKED KVListCheckboxClickedMessage()

class KV_EXPORT CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // ---- columns
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    std::string GetColumnHeading(int column) const;

    // ---- rows
    int InsertItem(int item, const std::string& text);
    int InsertItem(int item, const std::string& text, int image);
    int InsertItem(const LVITEM* item);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItem(int item, int subItem, UINT mask, const std::string& text, int image, UINT state, UINT stateMask,
                 LPARAM lParam);
    BOOL SetItem(const LVITEM* item);
    BOOL GetItem(LVITEM* item) const;
    int GetItemImage(int item) const;
    BOOL SetItemImage(int item, int image);

    // ---- state and selection
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    int SetSelectionMark(int item);
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    int GetNextItem(int start, int flags) const;
    std::vector<int> SelectedItems() const;
    BOOL EnsureVisible(int item, BOOL partialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL GetItemRect(int item, RECT* rect, UINT code) const;
    BOOL GetSubItemRect(int item, int subItem, int code, RECT& rect) const;
    int HitTest(LVHITTESTINFO* info) const;
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;

    // ---- looks
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const { return m_exStyle; }
    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;
    BOOL SetBkColor(COLORREF color);
    BOOL SetTextColor(COLORREF color);
    BOOL SetTextBkColor(COLORREF color);

    // ---- row check boxes (LVS_EX_CHECKBOXES)
    BOOL SetCheck(int item, BOOL check = TRUE);
    BOOL GetCheck(int item) const;

    // ---- cells of the editable kinds
    enum CellKind { Text, EditCell, ComboCell, CheckCell };
    void SetCellKind(int item, int subItem, CellKind kind);
    CellKind GetCellKind(int item, int subItem) const;
    // A drop-down cell's entries and its chosen one (the cell shows the chosen text).
    void SetComboList(int item, int subItem, const std::vector<std::string>& entries, int selected = -1);
    std::vector<std::string> GetComboList(int item, int subItem) const;
    int GetComboSelection(int item, int subItem) const;
    void SetCellCheck(int item, int subItem, int check);
    int GetCellCheck(int item, int subItem) const;
    void SetCellEnabled(int item, int subItem, bool enabled);
    bool IsCellEnabled(int item, int subItem) const;
    void SetCellBold(int item, int subItem, bool bold);
    void SetCellColors(int item, int subItem, COLORREF text, COLORREF background);
    // Opens the cell's editor, as a click on it does (an edit box or the drop-down list).
    bool StartCellEdit(int item, int subItem);
    // Ends an open editor: the cell takes its value, and the owner is told when it changed.
    void EndCellEdit(bool keep = true);
    CWnd* GetCellEditor() const;

    void KVWidgetReady() override;

private:
    DWORD m_exStyle = 0;
    CImageList* m_small = nullptr;
    CImageList* m_state = nullptr;
};
