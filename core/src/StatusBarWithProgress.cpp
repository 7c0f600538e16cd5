// A status bar with a progress control after the text of its first pane.
#include "kv/core/StatusBarWithProgress.h"

#include "kv/ui/dc.h"
#include "kv/ui/doc.h"

IMPLEMENT_DYNCREATE(CStatusBarWithProgress, CStatusBar)

BEGIN_MESSAGE_MAP(CStatusBarWithProgress, CStatusBar)
ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBarWithProgress::CStatusBarWithProgress(int width) : m_width(width), m_visible(FALSE)
{
}

CStatusBarWithProgress::~CStatusBarWithProgress() = default;

const char* CStatusBarWithProgress::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CStatusBarWithProgress);
}

BOOL CStatusBarWithProgress::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!CStatusBar::Create(parent, style, id)) return FALSE;
    // The position and height are provisional; placeProgress sets the real ones. The style has no
    // WS_VISIBLE, so the control stays hidden until ShowProgressBar.
    const CRect rect(0, 0, m_width, 10);
    m_progress.Create(WS_CHILD | PBS_SMOOTH, rect, this, IDC_PROGRESS);
    return TRUE;
}

// Puts the control 10 pixels after the text and leaves one pixel free above and below. A pane (0,
// 0, 400, 20) with text 60 wide and a width of 100 gives (70, 1, 170, 19). The right edge of the
// pane does not limit the result.
CRect CStatusBarWithProgress::ProgressPlacement(const CRect& pane, int textWidth, int width)
{
    const int left = pane.left + textWidth + 10;
    return CRect(left, pane.top + 1, left + width, pane.bottom - 1);
}

void CStatusBarWithProgress::placeProgress()
{
    if (!m_progress.GetSafeHwnd()) return;
    // The first pane spans the bar's height from its left edge.
    CRect pane;
    GetClientRect(&pane);
    int textWidth = 0;
    {
        CClientDC dc(this);
        // The text has to be measured in the bar's own font; the default font of a new DC would
        // give another width.
        CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
        textWidth = dc.GetTextExtent(GetPaneText(0)).cx;
        // The DC gets its former font back before it is released at the end of this block.
        if (old) dc.SelectObject(old);
    }
    const CRect r = ProgressPlacement(pane, textWidth, m_width);
    m_progress.SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CStatusBarWithProgress::ShowProgressBar(BOOL show)
{
    const BOOL previous = m_visible;
    show = show ? TRUE : FALSE;
    // The state is compared after show was reduced to TRUE or FALSE, so 5 counts as already shown
    // when m_visible is TRUE.
    if (show == m_visible || !m_progress.GetSafeHwnd()) return previous;
    m_visible = show;
    if (show) {
        // Placed anew on each showing, since text or width may have changed while the control was
        // hidden.
        placeProgress();
        m_progress.ShowWindow(SW_SHOWNA);
        // Paints at once instead of waiting for the message loop, which a long operation may keep
        // from running.
        UpdateWindow();
    } else {
        m_progress.ShowWindow(SW_HIDE);
    }
    return previous;
}

BOOL CStatusBarWithProgress::IsProgressBarVisible() const
{
    return m_visible;
}
void CStatusBarWithProgress::SetProgressBarWidth(int width)
{
    // Takes effect at the next placement, that is when the bar is resized or the control is shown
    // again.
    m_width = width;
}
void CStatusBarWithProgress::SetRange(int lower, int upper)
{
    m_progress.SetRange32(lower, upper);
}
int CStatusBarWithProgress::SetPos(int pos)
{
    return m_progress.SetPos(pos);
}
int CStatusBarWithProgress::OffsetPos(int pos)
{
    return m_progress.OffsetPos(pos);
}
int CStatusBarWithProgress::SetStep(int step)
{
    return m_progress.SetStep(step);
}
int CStatusBarWithProgress::StepIt()
{
    return m_progress.StepIt();
}

BOOL CStatusBarWithProgress::SetPaneText(int index, const char* text, BOOL update)
{
    return CStatusBar::SetPaneText(index, text ? text : "", update);
}

void CStatusBarWithProgress::OnSize(UINT type, int cx, int cy)
{
    CStatusBar::OnSize(type, cx, cy);
    if (m_visible) placeProgress();
}
