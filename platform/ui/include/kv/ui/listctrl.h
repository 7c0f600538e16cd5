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
constexpr UINT LVHT_NOWHERE = 1, LVHT_ONITEMICON = 2, LVHT_ONITEMLABEL = 4, LVHT_ONITEMSTATEICON = 8, LVHT_ONITEM = 14;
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

// The state image of a row (its check box: 1 unchecked, 2 checked) inside the item state.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i)
{
    return i << 12;
}

// Lists of LVS_OWNERDATA keep no rows: the owner says how many there are (SetItemCount) and is asked
// with LVN_GETDISPINFO for each cell shown, its text, image and check state (its state image); before
// painting it hears LVN_ODCACHEHINT with the rows about to be shown.
constexpr int LVN_ODCACHEHINT = -113;
constexpr DWORD LVSICF_NOINVALIDATEALL = 0x1, LVSICF_NOSCROLL = 0x2;
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};
struct NMLVCACHEHINT {
    NMHDR hdr;
    int iFrom = 0;
    int iTo = 0;
};

// The headings of a list: text, width, format and an image from the heading image list.
constexpr UINT HDI_WIDTH = 0x1, HDI_TEXT = 0x2, HDI_FORMAT = 0x4, HDI_LPARAM = 0x8, HDI_IMAGE = 0x20;
constexpr int HDF_LEFT = 0x0, HDF_RIGHT = 0x1, HDF_CENTER = 0x2, HDF_IMAGE = 0x800, HDF_BITMAP_ON_RIGHT = 0x1000,
              HDF_STRING = 0x4000;
struct HDITEM {
    UINT mask = 0;
    int cxy = 0;
    std::string pszText;
    int fmt = 0;
    LPARAM lParam = 0;
    int iImage = -1;
};

class CListCtrl;
class KV_EXPORT CHeaderCtrl {
public:
    explicit CHeaderCtrl(CListCtrl& list) : m_list(list) { }
    int GetItemCount() const;
    BOOL GetItem(int index, HDITEM* item) const;
    // FALSE for a heading that does not exist, or an image beyond the image list.
    BOOL SetItem(int index, HDITEM* item);
    CImageList* SetImageList(CImageList* images);
    CImageList* GetImageList() const { return m_images; }
    // A click on a heading that shows a check box (image 1, unchecked, or 2, checked, of an image list
    // of three or more) turns it over before the owner hears of the click.
    void KVTurnCheckOver(int index);

private:
    CListCtrl& m_list;
    CImageList* m_images = nullptr;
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
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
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
    // The number of rows of a list of LVS_OWNERDATA (other lists: only room for them).
    BOOL SetItemCount(int count);
    BOOL SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL);
    // Paints the rows again (an owner-data list asks for them anew).
    BOOL RedrawItems(int first, int last);
    BOOL Update(int item) { return RedrawItems(item, item); }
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
    CHeaderCtrl* GetHeaderCtrl() { return &m_header; }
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

    // Asks the owner of an owner-data list for a cell (mask: LVIF_TEXT, LVIF_IMAGE, LVIF_STATE).
    bool KVAskOwner(int item, int subItem, UINT mask, LVITEM& out) const;

private:
    DWORD m_exStyle = 0;
    CImageList* m_small = nullptr;
    CImageList* m_state = nullptr;
    CHeaderCtrl m_header{*this};
};
