/*
 * Keeps one page window per tab and shows the one whose tab is selected. m_pages, m_ids and
 * m_focus run in parallel, indexed by tab. A tab change comes as OnSelChanging, then OnSelChange,
 * which hide the old page and show the new one; SelectPage does the same from code, without the
 * activate and deactivate hooks. The pages go in DestroyPages, on WM_DESTROY or at the latest in
 * the destructor.
 */
#include "SheetTabCtrl.h"

#include <algorithm>

#include "kv/ui/messages.h"

// Tab-control styles of the placement.
constexpr DWORD kTabsBottom = 0x0002, kTabsVertical = 0x0080;  // TCS_BOTTOM, TCS_VERTICAL (TCS_RIGHT = TCS_BOTTOM)

// After WM_DESTROY this finds empty vectors and does nothing. Called from here, OnPageDestroy
// resolves to this class, so an override runs only if the pages were destroyed earlier.
CSheetTabCtrl::~CSheetTabCtrl()
{
    DestroyPages();
}

// Leaves a margin of 4 around the page. A 200 x 100 control with one row of 20 on top gives {4,
// 24, 196, 96}; with kTabsBottom it gives {4, 4, 196, 76}.
RECT CSheetTabCtrl::PageRect(int cx, int cy, int rows, int tabWidth, int tabHeight, DWORD style)
{
    if (style & kTabsVertical) {
        const int x = (style & kTabsBottom) ? 4 : 4 + rows * tabWidth;
        return {x, 4, x + cx - rows * tabWidth - 8, 4 + cy - 8};
    }
    const int y = (style & kTabsBottom) ? 4 : 4 + rows * tabHeight;
    return {4, y, 4 + cx - 8, y + cy - rows * tabHeight - 8};
}

void CSheetTabCtrl::placePage(CWnd* page) const
{
    if (!page || !page->GetSafeHwnd() || !GetSafeHwnd()) return;
    RECT client;
    GetClientRect(&client);
    const int cx = client.right - client.left, cy = client.bottom - client.top;
    if (cx <= 0 || cy <= 0) return;
    // One row of tabs whose height is what the control keeps above its page area.
    RECT area = client;
    AdjustRect(FALSE, &area);
    // PageRect adds the margin of 4 again, so it is taken off here: an area starting at 24 gives
    // th = 20 and a page top of 24.
    const int th = std::max(0, static_cast<int>(area.top - client.top) - 4);
    const RECT r = PageRect(cx, cy, 1, 0, th, GetStyle());
    page->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

int CSheetTabCtrl::AddPage(const char* title, int id, CWnd* page)
{
    const int index = InsertItem(GetItemCount(), title ? title : "");
    if (index < 0) return -1;
    if (!page) {
        DeleteItem(index);
        return -1;
    }
    m_pages.push_back({page, FALSE});
    m_ids.push_back(id);
    if (page->GetParent() != this && page->GetSafeHwnd()) page->SetParent(this);
    placePage(page);
    CWnd* focus = nullptr;
    // The hook runs before m_focus has its entry for this page, so it must not select the page.
    if (OnInitPage(index, id)) {
        const std::vector<CWnd*> children = page->Children();
        focus = children.empty() ? nullptr : children.front();
    } else {
        focus = CWnd::GetFocus();
    }
    m_focus.push_back(focus);
    return index;
}

CWnd* CSheetTabCtrl::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return m_pages[static_cast<std::size_t>(index)].page;
}

void CSheetTabCtrl::hideCurrent()
{
    const int current = GetCurSel();
    CWnd* page = GetPage(current);
    if (!page) return;
    if (CWnd* f = CWnd::GetFocus()) {
        // The focus is remembered only when it lies in the page or is the page itself, found by
        // climbing the parents.
        for (CWnd* w = f; w; w = w->GetParent())
            if (w == page) {
                m_focus[static_cast<std::size_t>(current)] = f;
                break;
            }
    }
    page->ShowWindow(SW_HIDE);
}

void CSheetTabCtrl::showCurrent()
{
    const int current = GetCurSel();
    CWnd* page = GetPage(current);
    if (!page) return;
    placePage(page);
    page->ShowWindow(SW_SHOW);
    if (CWnd* f = m_focus[static_cast<std::size_t>(current)]) f->SetFocus();
}

BOOL CSheetTabCtrl::SelectPage(int index)
{
    if (index < 0 || index >= GetItemCount() || index >= GetPageCount()) return FALSE;
    // hideCurrent and showCurrent both ask GetCurSel, so the selection has to change between them.
    hideCurrent();
    SetCurSel(index);
    showCurrent();
    return TRUE;
}

// At this point GetCurSel still gives the tab being left; OnSelChange then gets the new one.
void CSheetTabCtrl::OnSelChanging()
{
    const int current = GetCurSel();
    hideCurrent();
    if (current >= 0 && current < GetPageCount()) OnPageDeactivate(current, m_ids[static_cast<std::size_t>(current)]);
}

void CSheetTabCtrl::OnSelChange()
{
    const int current = GetCurSel();
    showCurrent();
    if (current >= 0 && current < GetPageCount()) OnPageActivate(current, m_ids[static_cast<std::size_t>(current)]);
}

void CSheetTabCtrl::DestroyPages()
{
    for (int i = GetPageCount() - 1; i >= 0; --i) {
        const Page p = m_pages[static_cast<std::size_t>(i)];
        OnPageDestroy(i, m_ids[static_cast<std::size_t>(i)]);
        if (p.page && p.page->GetSafeHwnd()) p.page->DestroyWindow();
        if (p.deleteOnDestroy) delete p.page;
    }
    // Cleared only after the loop, so that each OnPageDestroy can still look up its page by index.
    m_pages.clear();
    m_focus.clear();
    m_ids.clear();
}

LRESULT CSheetTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (CWnd* parent = GetParent()) return parent->SendMessage(message, wParam, lParam);
        return 0;
    case WM_NOTIFY:
        if (CWnd* parent = GetParent()) return parent->SendMessage(message, wParam, lParam);
        return 0;
    case WM_SETFOCUS: {
        const int current = GetCurSel();
        if (current >= 0 && current < GetPageCount())
            if (CWnd* f = m_focus[static_cast<std::size_t>(current)]) f->SetFocus();
        break;
    }
    case WM_DESTROY: DestroyPages(); break;
    default: break;
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}
