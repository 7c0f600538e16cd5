/*
 * Switches a dialog between a full and a compact layout around a marker control. Controls that do
 * not overlap the marker are enabled only in the full layout, and the marker's right and bottom
 * edges give the compact client size. The resizing frame and size grip go and return with the
 * switch.
 */
#include "ExpandingDlg.h"

CExpandingDlg::CExpandingDlg(UINT templateId, CWnd* parent, int markerId, int toggleId)
    : CSizingDialog(templateId, parent), m_markerId(markerId), m_toggleId(toggleId)
{
}

CExpandingDlg::~CExpandingDlg() = default;

// Gives the dialog a client area of this size, its position kept (whatever the frame around it takes).
void CExpandingDlg::sizeClient(int width, int height)
{
    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    // With a 320 x 240 window, a 300 x 200 client area and 300 x 100 wanted, the window becomes
    // 320 x 140. The second pass corrects any difference left if the frame changed with the size.
    int cx = window.Width() + width - client.Width(), cy = window.Height() + height - client.Height();
    for (int pass = 0; pass < 2; ++pass) {
        SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(&client);
        if (client.Width() == width && client.Height() == height) return;
        cx += width - client.Width();
        cy += height - client.Height();
    }
}

BOOL CExpandingDlg::Expand(BOOL extended)
{
    extended = extended ? TRUE : FALSE;
    if (extended == m_extended) return TRUE;
    CWnd* marker = GetDlgItem(m_markerId);
    if (!GetDlgItem(m_toggleId) || !marker) return TRUE;
    CRect mark;
    marker->GetWindowRect(&mark);
    for (CWnd* child : Children()) {
        if (child == marker) continue;
        CRect r, common;
        child->GetWindowRect(&r);
        if (!common.IntersectRect(r, mark)) child->EnableWindow(extended);
    }
    if (!extended) {
        // Taken at the first collapse only; each later expansion returns to this size.
        if (!m_extendedSize) {
            CRect client;
            GetClientRect(&client);
            m_extendedSize = std::make_unique<std::pair<int, int>>(client.Width(), client.Height());
            marker->ShowWindow(SW_HIDE);
        }
        ModifyStyle(WS_THICKFRAME, 0);
        // The client area ends at the marker's right and bottom edges.
        ScreenToClient(&mark);
        sizeClient(mark.right, mark.bottom);
        ShowSizeGrip(FALSE);
    } else {
        if (m_extendedSize) sizeClient(m_extendedSize->first, m_extendedSize->second);
        ModifyStyle(0, WS_THICKFRAME);
        ShowSizeGrip(TRUE);
    }
    m_extended = extended;
    return TRUE;
}
