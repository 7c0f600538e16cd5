#pragma once
// The standard controls. Each is a thin window class over its Qt widget; the notifications reach the
// parent as WM_COMMAND (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE, LBN_SELCHANGE …) or WM_NOTIFY, and the
// slider and spin as WM_HSCROLL/WM_VSCROLL, as the framework's controls send them.
#include <string>
#include <vector>

#include "kv/ui/resource.h"
#include "kv/ui/wnd.h"

class CBitmap;

constexpr int CB_ERR = -1, LB_ERR = -1, CB_ERRSPACE = -2;
constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2;
// Control messages.
constexpr UINT BM_GETIMAGE = 0x00F6, BM_SETIMAGE = 0x00F7, LB_GETHORIZONTALEXTENT = 0x0193,
               LB_SETHORIZONTALEXTENT = 0x0194;
constexpr WPARAM IMAGE_BITMAP = 0, IMAGE_ICON = 1;

// Creates a control of a kind as a child of parent (the common part of every control's Create).
KV_EXPORT BOOL KVCreateControl(CWnd& control, KVCtl kind, const std::string& text, DWORD style, const RECT& rect,
                               CWnd* parent, UINT id);

class KV_EXPORT CStatic : public CWnd {
public:
    BOOL Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    // SS_BITMAP statics show a bitmap.
    void SetBitmap(CBitmap* bitmap);
    // SS_ICON statics show an icon (LoadIcon's, or one made); returns the one shown before.
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_icon; }

private:
    HICON m_icon = nullptr;
};

class KV_EXPORT CButton : public CWnd {
public:
    BOOL Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const { return m_style & BS_TYPEMASK; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    void SetBitmap(CBitmap* bitmap);
    // A push button or a push-like check box shows an icon (LoadIcon's, or one made): a BS_ICON button the icon
    // alone, another beside its text; null takes it away. Returns the one shown before. BM_SETIMAGE with
    // IMAGE_ICON does the same.
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_icon; }
    // A user's click: the parent gets BN_CLICKED (a disabled button does nothing).
    void Click();

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HICON m_icon = nullptr;
};

class KV_EXPORT CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void ReplaceSel(const std::string& text, BOOL canUndo = FALSE);
    void SetReadOnly(BOOL readOnly = TRUE);
    BOOL IsReadOnly() const;
    void LimitText(int maxChars = 0);
    int GetLineCount() const;
    int LineFromChar(int index = -1) const;
    // The caret as a character index.
    int CharFromPos(CPoint point) const;
    int GetCaretIndex() const;
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    BOOL Undo();
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
};

class KV_EXPORT CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, std::string& text) const;
    std::string GetLBText(int index) const;
    int GetLBTextLen(int index) const;
    int FindString(int startAfter, const std::string& prefix) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SelectString(int startAfter, const std::string& prefix);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    void LimitText(int maxChars);
};

class KV_EXPORT CListBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetText(int index, std::string& text) const;
    std::string GetText(int index) const;
    int GetTextLen(int index) const;
    int FindString(int startAfter, const std::string& prefix) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // Multiple selection.
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetSelItems(int maxItems, int* items) const;
    std::vector<int> GetSelItems() const;
    int SelItemRange(BOOL select, int first, int last);
    // The item with the focus rectangle (the caret), selected or not; LB_ERR when there is none.
    int GetCaretIndex() const;
    int SetCaretIndex(int index, BOOL scroll = TRUE);
    // The item's rectangle in the list's client area; LB_ERR for an index outside the list.
    int GetItemRect(int index, RECT* rect) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    // The width in pixels the list can be scrolled across: with one set, every entry's width counts and the
    // list scrolls sideways when an entry is wider than the box (a list without one never does).
    // LB_SETHORIZONTALEXTENT and LB_GETHORIZONTALEXTENT do the same.
    void SetHorizontalExtent(int extent);
    int GetHorizontalExtent() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class KV_EXPORT CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();

private:
    int m_step = 10;
};

constexpr UINT TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4, TB_THUMBTRACK = 5,
               TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

class KV_EXPORT CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
    void GetRange(int& minPos, int& maxPos) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    void SetTicFreq(int freq);
    int SetPageSize(int size);
    int SetLineSize(int size);
};

class KV_EXPORT CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    // A user's press of the up (delta +1) or down (-1) arrow.
    void Press(int delta);
};

class KV_EXPORT CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertItem(int index, const std::string& text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    // Selects without notifying, as the framework does.
    int SetCurSel(int index);
    std::string GetItemText(int index) const;
    // Converts between the control's window rectangle and the page area below the tabs.
    void AdjustRect(BOOL larger, RECT* rect) const;
    // A user's click on a tab: TCN_SELCHANGING (a nonzero answer keeps the old tab), then TCN_SELCHANGE.
    void ClickTab(int index);
};

// Tooltips of a window's controls.
class KV_EXPORT CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* control, const std::string& text);
    void UpdateTipText(const std::string& text, CWnd* control);
    std::string GetText(CWnd* control) const;
    void Activate(BOOL active);
    void RelayEvent(void*) { }

private:
    bool m_active = true;
};
