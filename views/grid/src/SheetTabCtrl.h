#pragma once
// The tab control of the Tools dialog: one page window per tab, placed in the area the tabs leave, shown when its
// tab is chosen. It remembers, per page, the control that last had the focus, and sends the commands and
// notifications that reach it on to its parent unchanged.
#include <vector>

#include "kv/ui/controls.h"

class CSheetTabCtrl : public CTabCtrl {
public:
    CSheetTabCtrl() = default;
    ~CSheetTabCtrl() override;

    // Adds a tab with the title at the end for the page (made a child of the control); the tab's index, or -1
    // when no tab was inserted (a null page takes the tab away again).
    int AddPage(const char* title, int id, CWnd* page);
    // Hides the current page and shows the page of index; FALSE for an index at or past the tab count.
    BOOL SelectPage(int index);
    CWnd* GetPage(int index) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }

    // Where a page goes in a control of client size cx x cy with r rows of tabs of th (tw) pixels.
    static RECT PageRect(int cx, int cy, int rows, int tabWidth, int tabHeight, DWORD style);

    // Hooks of the pages' life (nothing by default); OnInitPage's TRUE records the page's first child as its
    // focus window, FALSE the window that has the focus.
    virtual BOOL OnInitPage(int, int) { return TRUE; }
    virtual void OnPageActivate(int, int) { }
    virtual void OnPageDeactivate(int, int) { }
    virtual void OnPageDestroy(int, int) { }

    // The control's tab changes, which reach its parent (the parent calls these): TCN_SELCHANGING hides the
    // current page, TCN_SELCHANGE places, focuses and shows the new one.
    void OnSelChanging();
    void OnSelChange();
    // From the last page to the first: OnPageDestroy, the page window destroyed (and deleted when so recorded).
    void DestroyPages();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Page {
        CWnd* page;
        BOOL deleteOnDestroy;
    };

private:
    void placePage(CWnd* page) const;
    void hideCurrent();
    void showCurrent();
    std::vector<Page> m_pages;
    std::vector<CWnd*> m_focus;
    std::vector<int> m_ids;
};
