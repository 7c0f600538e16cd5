#pragma once
// The scroll bar control: its parent gets WM_HSCROLL or WM_VSCROLL (lParam the bar) for a user's arrow, page
// and thumb, and sets the position itself, as with a window's own bars.
#include "kv/ui/wnd.h"

class KV_EXPORT CScrollBar : public CWnd {
public:
    // SBS_HORZ or SBS_VERT.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return CWnd::SetScrollPos(SB_CTL, pos, redraw); }
    int GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE)
    {
        CWnd::SetScrollRange(SB_CTL, minPos, maxPos, redraw);
    }
    void GetScrollRange(int* minPos, int* maxPos) const { CWnd::GetScrollRange(SB_CTL, minPos, maxPos); }
    BOOL SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
    int GetScrollLimit() const { return CWnd::GetScrollLimit(SB_CTL); }
};
