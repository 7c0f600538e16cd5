/*
 * Shows a progress bar, with an optional message to its left, inside one pane of the main window's
 * status bar. Create finds that status bar, saves the pane's text and installs a filter that
 * follows size changes. Resize writes the message and computes the bar's place; changes of text or
 * size and the showing of a hidden bar all go through it. Clear hides the bar and gives the pane
 * its text back, but keeps the control, so the next SetPos or StepIt brings the bar up again.
 */
#include "kv/uikit/ProgressBar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QWidget>

#include "kv/ui/frame.h"
#include "kv/ui/resource.h"

BEGIN_MESSAGE_MAP(CProgressBar, CProgressCtrl)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CProgressBar::CProgressBar() = default;

CProgressBar::CProgressBar(const char* text, int sizePercent, int maxValue, BOOL smooth, int pane)
{
    Create(text, sizePercent, maxValue, smooth, pane);
}

CProgressBar::~CProgressBar()
{
    // Clear does nothing without a control, so the pane's text has to be restored before the
    // window is destroyed.
    Clear();
    if (hasControl()) DestroyWindow();
}

namespace {
// Places the bar anew whenever the status bar changes its size (the erase of the control's background does it
// where the system sends one).
class Follower : public QObject {
public:
    Follower(QObject* parent, CProgressBar* bar) : QObject(parent), m_bar(bar) { }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) m_bar->Resize();
        // The event is only observed; returning false lets the status bar handle it too.
        return false;
    }

private:
    CProgressBar* m_bar;
};

// Searches depth first and returns null when nothing matches. The control id is checked as well as
// the type, so a status bar with another id is passed over, though its children are still
// searched.
CStatusBar* findStatusBar(CWnd* wnd)
{
    for (CWnd* child : wnd->Children()) {
        if (auto* bar = dynamic_cast<CStatusBar*>(child);
            bar && bar->GetDlgCtrlID() == static_cast<int>(AFX_IDW_STATUS_BAR))
            return bar;
        if (CStatusBar* deeper = findStatusBar(child)) return deeper;
    }
    return nullptr;
}
// The status bar with its panes painted at once, as the native bar paints a pane's new text: the work that
// changes it gives the event loop no turn.
void paintNow(CStatusBar* bar)
{
    if (QWidget* w = bar->Widget(); w && w->isVisible())
        w->repaint();
    else
        bar->UpdateWindow();
}
}  // namespace

CStatusBar* CProgressBar::GetStatusBar()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd()) return nullptr;
    return findStatusBar(main);
}

BOOL CProgressBar::Create(const char* text, int sizePercent, int maxValue, BOOL smooth, int pane)
{
    CStatusBar* bar = GetStatusBar();
    if (!bar) return FALSE;
    CRect rect;
    bar->GetItemRect(pane, &rect);
    // One control per object: a control made before goes first.
    if (hasControl()) DestroyWindow();
    // Forgets where the former control stood; otherwise Resize could find the same rectangle and
    // leave the new control filling the whole pane.
    m_lastRect = CRect();
    if (!CProgressCtrl::Create(WS_CHILD | WS_VISIBLE | (smooth ? PBS_SMOOTH : 0), rect, bar, 1)) return FALSE;
    SetRange(0, maxValue, 1);
    SetStep(1);
    m_message = text ? text : "";
    m_size = sizePercent;
    m_pane = pane;
    // Must be read before the Resize below, which overwrites the pane with the message.
    m_savedText = bar->GetPaneText(pane);
    // The filter is a child of the progress bar's own widget, so Qt deletes it together with that
    // widget and drops it from the status bar's filters.
    if (QWidget* w = Widget(); w && bar->Widget()) bar->Widget()->installEventFilter(new Follower(w, this));
    Resize();
    return TRUE;
}

void CProgressBar::SetText(const char* text)
{
    m_message = text ? text : "";
    Resize();
}

BOOL CProgressBar::SetSize(int percent)
{
    m_size = percent;
    return Resize();
}

COLORREF CProgressBar::SetBarColour(COLORREF colour)
{
    if (!hasControl()) return CLR_DEFAULT;
    const COLORREF old = m_barColour;
    m_barColour = colour;
    if (QWidget* w = Widget()) {
        // Works on a copy of the current palette, so the other colour roles keep their values.
        QPalette p = w->palette();
        p.setColor(QPalette::Highlight, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        w->setPalette(p);
    }
    return old;
}

COLORREF CProgressBar::SetBkColour(COLORREF colour)
{
    if (!hasControl()) return CLR_DEFAULT;
    const COLORREF old = m_bkColour;
    m_bkColour = colour;
    if (QWidget* w = Widget()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        w->setPalette(p);
    }
    return old;
}

BOOL CProgressBar::SetRange(int lower, int upper, int step)
{
    if (!hasControl()) return FALSE;
    SetRange32(lower, upper);
    CProgressCtrl::SetStep(step);
    return TRUE;
}

void CProgressBar::showBar()
{
    if (!IsWindowVisible()) {
        // Shown before Resize, because Resize writes the message only while the bar is visible.
        ShowWindow(SW_SHOW);
        Resize();
    }
}

// A native progress control paints its new position at once: the work that moves it gives the event loop no turn.
int CProgressBar::SetPos(int pos)
{
    if (!hasControl()) return 0;
    const bool hidden = !IsWindowVisible();
    showBar();
    const int old = CProgressCtrl::SetPos(pos);
    // old is the position before the move, so setting the same position again on a visible bar
    // costs no repaint.
    if (hidden || GetPos() != old) UpdateWindow();
    return old;
}

int CProgressBar::OffsetPos(int delta)
{
    if (!hasControl()) return 0;
    const bool hidden = !IsWindowVisible();
    showBar();
    const int old = CProgressCtrl::OffsetPos(delta);
    if (hidden || GetPos() != old) UpdateWindow();
    return old;
}

int CProgressBar::SetStep(int step)
{
    if (!hasControl()) return 0;
    showBar();
    return CProgressCtrl::SetStep(step);
}

int CProgressBar::StepIt()
{
    if (!hasControl()) return 0;
    showBar();
    const int old = CProgressCtrl::StepIt();
    UpdateWindow();
    return old;
}

void CProgressBar::Clear()
{
    if (!hasControl()) return;
    // Hidden before the text goes back: a Resize while the bar is visible would write the message
    // over it again.
    ShowWindow(SW_HIDE);
    // Pane 0 returns to the standard idle message, any other pane to the text saved by Create.
    const std::string text = m_pane != 0 ? m_savedText : KVLoadString(AFX_IDS_IDLEMESSAGE);
    if (CStatusBar* bar = GetStatusBar()) {
        bar->SetPaneText(m_pane, text, TRUE);
        paintNow(bar);
    }
}

// The bar starts after the message and a gap of four blanks, takes sizePercent of what is left,
// and loses a tenth of the height at top and bottom. A pane 200 wide and 20 high at (0, 0), a
// message of 60, a blank of 4 and 50 percent give left 76, right 200 - 62 = 138, top 2 and bottom
// 18.
CRect CProgressBar::BarRect(const RECT& pane, int messageWidth, int blankWidth, bool hasMessage, int sizePercent)
{
    CRect r(pane);
    if (hasMessage) r.left += messageWidth + 4 * blankWidth;
    r.right -= (100 - sizePercent) * (r.right - r.left) / 100;
    // A message wider than the pane leaves a bar of zero width, not a negative one.
    if (r.right < r.left) r.right = r.left;
    const int d = (r.bottom - r.top) / 10;
    r.top += d;
    r.bottom -= d;
    return r;
}

BOOL CProgressBar::Resize()
{
    if (!hasControl()) return FALSE;
    CStatusBar* bar = GetStatusBar();
    if (!bar) return FALSE;
    // After Clear the bar is hidden, so a size change moves it but leaves the restored pane text
    // alone.
    if (IsWindowVisible()) {
        bar->SetPaneText(m_pane, m_message, TRUE);
        paintNow(bar);
    }
    const QFontMetrics metrics(bar->Widget()->font());
    const int messageWidth = metrics.horizontalAdvance(QString::fromUtf8(m_message.c_str()));
    const int blankWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    CRect pane;
    bar->GetItemRect(m_pane, &pane);
    const CRect r = BarRect(pane, messageWidth, blankWidth, !m_message.empty(), m_size);
    // Moving only on a real change matters because the erase handler calls this too, and a move
    // with repaint can bring on another erase.
    if (r != m_lastRect) {
        MoveWindow(r, TRUE);
        m_lastRect = r;
    }
    return TRUE;
}

BOOL CProgressBar::OnEraseBkgnd(CDC* dc)
{
    Resize();
    return CProgressCtrl::OnEraseBkgnd(dc);
}
