/*
 * A resizable dialog whose controls follow its client area. AnchorControl ties each edge of a
 * control to a percentage of the client size plus a fixed pixel offset, and ArrangeLayout
 * recomputes the edges after a size change. Offsets are taken from the sizes at the time of the
 * call, so anchor a control once it exists and while the dialog still has its designed layout. The
 * dialog also draws a size grip and keeps its initial size as the minimum. It owns the anchor
 * records and frees them when the window or the object goes.
 */
#include "kv/uikit/SizingDialog.h"

#include <cctype>
#include <cstring>

#include "kv/ui/dc.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/system.h"

namespace {

// p percent of n, truncating toward zero as 32-bit integers do.
int percent(int n, int p)
{
    return (n * p) / 100;
}

CRect childRect(CWnd* dialog, CWnd* control)
{
    CRect r;
    control->GetWindowRect(&r);
    dialog->ScreenToClient(&r);
    return r;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSizingDialog, CDialog)
ON_WM_PAINT()
ON_WM_NCHITTEST()
ON_WM_GETMINMAXINFO()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSizingDialog::CSizingDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent),
      m_gripWidth(GetSystemMetrics(SM_CXVSCROLL)),
      m_gripHeight(GetSystemMetrics(SM_CYHSCROLL))
{
}

CSizingDialog::~CSizingDialog()
{
    RemoveAllAnchors();
}

BOOL CSizingDialog::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    UpdateGripRect();
    CRect w;
    GetWindowRect(&w);
    m_minTrackSize = CSize(w.Width(), w.Height());
    m_initialised = TRUE;
    return result;
}

void CSizingDialog::AnchorControl(HWND control, int x1, int y1, int x2, int y2)
{
    CWnd* wnd = CWnd::FromHandle(control);
    if (!wnd) return;
    char name[261] = {};
    GetClassName(control, name, sizeof name);
    // Windows class names ignore case, so the name is brought to upper case for the comparisons
    // below.
    for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    const DWORD style = wnd->GetStyle();
    // Zero in the low bits is a plain push button. Other kinds, group boxes among them, are
    // clipped so that they do not paint over siblings they overlap.
    if (std::strcmp(name, "BUTTON") == 0 && (style & 0x7) != 0) wnd->ModifyStyle(0, WS_CLIPSIBLINGS);
    auto* a = new Anchor{};
    a->control = control;
    a->listBox = std::strcmp(name, "LISTBOX") == 0;
    const DWORD type = style & SS_TYPEMASK;
    // Aligned text and centred content shift with the control's size, so copying the old pixels
    // would leave them wrong.
    a->repaint = std::strcmp(name, "STATIC") == 0 && (type <= SS_RIGHT || (style & SS_CENTERIMAGE) != 0);
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width(), ch = client.Height();
    const CRect r = childRect(this, wnd);
    // With -1 for both, all edges follow the first anchor point: the control moves but keeps its
    // size.
    if (x2 == -1 && y2 == -1) {
        x2 = x1;
        y2 = y1;
    }
    a->tlx = x1;
    a->tly = y1;
    a->brx = x2;
    a->bry = y2;
    // Each offset is the edge minus its anchor point. In a client 400 wide, a right edge at 390
    // anchored at 100 percent stores -10; at a width of 500 ArrangeLayout puts it at 490.
    a->left = r.left - percent(cw, x1);
    a->top = r.top - percent(ch, y1);
    a->right = r.right - percent(cw, x2);
    a->bottom = r.bottom - percent(ch, y2);
    m_anchors.push_back(a);
}

void CSizingDialog::ArrangeLayout()
{
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width(), ch = client.Height();
    HDWP moves = BeginDeferWindowPos(static_cast<int>(m_anchors.size()));
    for (const Anchor* a : m_anchors) {
        CWnd* wnd = CWnd::FromHandle(a->control);
        if (!wnd) continue;
        const CRect old = childRect(this, wnd);
        const CRect now(percent(cw, a->tlx) + a->left, percent(ch, a->tly) + a->top, percent(cw, a->brx) + a->right,
                        percent(ch, a->bry) + a->bottom);
        if (now == old) continue;
        auto moveNow = [&] {
            wnd->MoveWindow(now.left, now.top, now.Width(), now.Height(), FALSE);
            wnd->Invalidate();
            wnd->UpdateWindow();
        };
        if (a->listBox) {
            int low = 0, limit = 0;
            wnd->GetScrollRange(SB_HORZ, &low, &limit);
            // A list box scrolled close to its right end has to scroll back when it widens, so its
            // old pixels cannot be reused. With limit 100 and 30 pixels of growth, positions above
            // 70 are moved and repainted at once.
            if (limit > 0 && wnd->GetScrollPos(SB_HORZ) > limit - (now.Width() - old.Width())) {
                moveNow();
                continue;
            }
        }
        if (a->repaint) {
            moveNow();
            continue;
        }
        if (moves)
            moves = DeferWindowPos(moves, a->control, nullptr, now.left, now.top, now.Width(), now.Height(),
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Invalidated at the old place and again at the new one, so the former grip is erased as well.
    InvalidateRect(&m_gripRect);
    UpdateGripRect();
    InvalidateRect(&m_gripRect);
    if (moves) EndDeferWindowPos(moves);
}

void CSizingDialog::UpdateGripRect()
{
    CRect client;
    GetClientRect(&client);
    m_gripRect = client;
    m_gripRect.left = client.right - m_gripWidth;
    m_gripRect.top = client.bottom - m_gripHeight;
}

// Called from both OnDestroy and the destructor; emptying the list makes the second call harmless.
void CSizingDialog::RemoveAllAnchors()
{
    for (Anchor* a : m_anchors) delete a;
    m_anchors.clear();
}

void CSizingDialog::ShowSizeGrip(BOOL show)
{
    if ((show != FALSE) == (m_gripShown != FALSE)) return;
    m_gripShown = show;
    InvalidateRect(&m_gripRect, TRUE);
}

void CSizingDialog::OnPaint()
{
    CPaintDC dc(this);
    if (m_gripShown && !IsZoomed()) {
        CRect grip = m_gripRect;
        dc.DrawFrameControl(&grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}

LRESULT CSizingDialog::OnNcHitTest(CPoint screen)
{
    if (m_gripShown) {
        CPoint p = screen;
        ScreenToClient(&p);
        // The grip lies in the client area, so reporting the corner is what makes the system start
        // a diagonal resize there.
        if (m_gripRect.PtInRect(p)) return HTBOTTOMRIGHT;
    }
    return CDialog::OnNcHitTest(screen);
}

void CSizingDialog::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Windows can send this message before OnInitDialog has measured the window; until then the
    // system's own limits stand.
    if (!m_initialised) return;
    if (m_minTrackOn) {
        info->ptMinTrackSize.x = m_minTrackSize.cx;
        info->ptMinTrackSize.y = m_minTrackSize.cy;
    }
}

void CSizingDialog::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // These two kinds report that some other window was maximized or restored, so there is nothing
    // to lay out.
    if (type == SIZE_MAXSHOW || type == SIZE_MAXHIDE) return;
    ArrangeLayout();
}

void CSizingDialog::OnDestroy()
{
    CDialog::OnDestroy();
    RemoveAllAnchors();
}
