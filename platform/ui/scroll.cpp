// Scroll bars: a window's own (WS_HSCROLL, WS_VSCROLL), the scroll bar control, and the capture release of
// sliders. Qt's bars move by themselves; these do not: each user action goes to the window as
// WM_HSCROLL/WM_VSCROLL and only the handler's SetScrollPos moves the thumb (the dragged thumb follows the
// mouse until it is let go).
#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "kv/ui/scrollbar.h"
#include "ui_private.h"

UINT kvui::ScrollCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return SB_ENDSCROLL;
    }
}

namespace {
int slot(int bar)
{
    return bar == SB_VERT ? 1 : 0;
}

// The bar a window's SB_ code names: its own bar, or the control's widget for SB_CTL.
QScrollBar* qtBar(const CWnd* wnd, int bar, KVWndPrivate* d)
{
    if (bar == SB_CTL) return qobject_cast<QScrollBar*>(wnd->Widget());
    return d->scrollBars[slot(bar)];
}

// Brings a Qt bar in line with the stored state, without a signal.
void sync(QScrollBar* q, KVWndPrivate* d, int s)
{
    if (!q) return;
    const QSignalBlocker block(q);
    const int page = d->scrollPage[s];
    const int top = std::max(d->scrollMin[s], d->scrollMax[s] - std::max(0, page - 1));
    q->setRange(d->scrollMin[s], top);
    q->setPageStep(std::max(1, page));
    if (!q->isSliderDown()) q->setValue(d->scrollPos[s]);
}

// Turns a Qt bar's actions into the window's scroll messages.
class BarWatcher : public QObject {
public:
    // target gets the messages; lParam is the control (null for a window's own bar).
    BarWatcher(QScrollBar* bar, CWnd* target, CWnd* control, KVWndPrivate* d, int s)
        : QObject(bar), m_bar(bar), m_target(target), m_control(control), m_d(d), m_slot(s)
    {
        const bool vertical = bar->orientation() == Qt::Vertical;
        m_message = vertical ? WM_VSCROLL : WM_HSCROLL;
        connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) { onAction(action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this] {
            const int at = m_d->scrollTrack[m_slot];
            send(SB_THUMBPOSITION, at);
            m_tracking = false;
            send(SB_ENDSCROLL, 0);
            sync(m_bar, m_d, m_slot);
        });
        bar->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A press on an arrow or the track ends with SB_ENDSCROLL when the button goes up.
        if (e->type() == QEvent::MouseButtonRelease && m_pressed && !m_tracking) {
            m_pressed = false;
            send(SB_ENDSCROLL, 0);
        }
        if (e->type() == QEvent::MouseButtonPress) m_pressed = true;
        return false;
    }

private:
    void onAction(int action)
    {
        const UINT code = kvui::ScrollCodeOf(action);
        if (code == SB_ENDSCROLL) return;
        if (code == SB_THUMBTRACK) {
            // The thumb follows the mouse; the window hears where it is.
            m_tracking = true;
            m_d->scrollTrack[m_slot] = m_bar->sliderPosition();
            send(code, m_bar->sliderPosition());
            return;
        }
        m_d->scrollTrack[m_slot] = m_d->scrollPos[m_slot];
        send(code, 0);
        // The thumb stays where the window put it (Qt would move it after this signal).
        m_bar->setSliderPosition(m_d->scrollPos[m_slot]);
        if (!m_pressed) send(SB_ENDSCROLL, 0);  // a key or wheel step: no button to wait for
    }
    void send(UINT code, int pos)
    {
        if (!m_target) return;
        m_target->SendMessage(m_message, MAKEWPARAM(WORD(code), WORD(pos)),
                              m_control ? reinterpret_cast<LPARAM>(m_control->GetSafeHwnd()) : 0);
    }
    QScrollBar* m_bar;
    CWnd* m_target;
    CWnd* m_control;
    KVWndPrivate* m_d;
    int m_slot;
    UINT m_message;
    bool m_pressed = false, m_tracking = false;
};

// Keeps a window's bars along its right and bottom edges.
class EdgeKeeper : public QObject {
public:
    EdgeKeeper(QWidget* w, KVWndPrivate* d) : QObject(w), m_d(d) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) place(static_cast<QWidget*>(o));
        return false;
    }
    void place(QWidget* w)
    {
        QScrollBar* h = m_d->scrollBars[0];
        QScrollBar* v = m_d->scrollBars[1];
        const int vw = v && !v->isHidden() ? v->sizeHint().width() : 0;
        const int hh = h && !h->isHidden() ? h->sizeHint().height() : 0;
        if (v) v->setGeometry(w->width() - vw, 0, vw, w->height() - hh);
        if (h) h->setGeometry(0, w->height() - hh, w->width() - vw, hh);
    }

private:
    KVWndPrivate* m_d;
};
}  // namespace

namespace {
KVWndPrivate* kvWndPrivate(const CWnd* wnd)
{
    return KVWndPrivate::Of(wnd);
}
}  // namespace

void kvui::AddWindowScrollBars(CWnd* wnd, DWORD style)
{
    QWidget* w = wnd->Widget();
    KVWndPrivate* d = kvWndPrivate(wnd);
    if (!w || !d || dynamic_cast<kvui::ScrollingWidget*>(w)) return;
    for (int s = 0; s < 2; ++s) {
        if (!(style & (s ? WS_VSCROLL : WS_HSCROLL)) || d->scrollBars[s]) continue;
        auto* bar = new QScrollBar(s ? Qt::Vertical : Qt::Horizontal, w);
        d->scrollBars[s] = bar;
        new BarWatcher(bar, wnd, nullptr, d, s);
        sync(bar, d, s);
        bar->show();
    }
    (new EdgeKeeper(w, d))->place(w);
}

QSize kvui::WindowScrollBarSpace(const CWnd* wnd)
{
    KVWndPrivate* d = kvWndPrivate(wnd);
    if (!d) return {};
    QScrollBar* h = d->scrollBars[0];
    QScrollBar* v = d->scrollBars[1];
    return QSize(v && !v->isHidden() ? v->sizeHint().width() : 0, h && !h->isHidden() ? h->sizeHint().height() : 0);
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (Widget()) return FALSE;
    auto* bar = new QScrollBar(style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent ? parent->Widget() : nullptr);
    KVAdopt(bar, parent, id, style | WS_CHILD, true);
    bar->setGeometry(rect.left, rect.top, std::max(0, int(rect.right - rect.left)),
                     std::max(0, int(rect.bottom - rect.top)));
    KVWndPrivate* d = kvWndPrivate(this);
    new BarWatcher(bar, parent, this, d, 0);
    sync(bar, d, 0);
    if (style & WS_DISABLED) bar->setEnabled(false);
    if (style & WS_VISIBLE) bar->show();
    return TRUE;
}

// ------------------------------------------------------------------------------------- window scrolling

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw)
{
    const int s = bar == SB_CTL ? 0 : slot(bar);
    const int old = d->scrollPos[s];
    d->scrollPos[s] = std::clamp(pos, d->scrollMin[s], std::max(d->scrollMin[s], GetScrollLimit(bar)));
    sync(qtBar(this, bar, d.get()), d.get(), s);
    if (redraw && bar != SB_CTL) Invalidate();
    return old;
}

int CWnd::GetScrollPos(int bar) const
{
    return d->scrollPos[bar == SB_CTL ? 0 : slot(bar)];
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw)
{
    const int s = bar == SB_CTL ? 0 : slot(bar);
    d->scrollMin[s] = minPos;
    d->scrollMax[s] = std::max(minPos, maxPos);
    SetScrollPos(bar, d->scrollPos[s], redraw);
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const
{
    const int s = bar == SB_CTL ? 0 : slot(bar);
    if (minPos) *minPos = d->scrollMin[s];
    if (maxPos) *maxPos = d->scrollMax[s];
}

BOOL CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!info) return FALSE;
    const int s = bar == SB_CTL ? 0 : slot(bar);
    if (info->fMask & SIF_RANGE) {
        d->scrollMin[s] = info->nMin;
        d->scrollMax[s] = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        d->scrollPage[s] = static_cast<int>(std::min<UINT>(info->nPage, UINT(d->scrollMax[s] - d->scrollMin[s] + 1)));
    SetScrollPos(bar, info->fMask & SIF_POS ? info->nPos : d->scrollPos[s], redraw);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const
{
    if (!info) return FALSE;
    const int s = bar == SB_CTL ? 0 : slot(bar);
    info->fMask = mask;
    if (mask & SIF_RANGE) {
        info->nMin = d->scrollMin[s];
        info->nMax = d->scrollMax[s];
    }
    if (mask & SIF_PAGE) info->nPage = static_cast<UINT>(d->scrollPage[s]);
    if (mask & SIF_POS) info->nPos = d->scrollPos[s];
    if (mask & SIF_TRACKPOS) info->nTrackPos = d->scrollTrack[s];
    return TRUE;
}

int CWnd::GetScrollLimit(int bar) const
{
    const int s = bar == SB_CTL ? 0 : slot(bar);
    return std::max(d->scrollMin[s], d->scrollMax[s] - std::max(0, d->scrollPage[s] - 1));
}

void CWnd::ShowScrollBar(int bar, BOOL show)
{
    for (int s = 0; s < 2; ++s)
        if ((bar == SB_BOTH || slot(bar) == s) && bar != SB_CTL && d->scrollBars[s]) d->scrollBars[s]->setVisible(show);
    if (bar == SB_CTL && Widget()) Widget()->setVisible(show);
    if (QWidget* w = Widget()) {
        QResizeEvent e(w->size(), w->size());
        QCoreApplication::sendEvent(w, &e);
    }
}

// ------------------------------------------------------------------------------------ capture release

namespace {
class CaptureRelease : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) m_down = true;
        if (e->type() == QEvent::MouseButtonRelease && m_down) {
            m_down = false;
            // After the slider's own last scroll message, which it sends once the value has settled.
            auto* w = static_cast<QWidget*>(o);
            QMetaObject::invokeMethod(
                w,
                [w] {
                    if (CWnd* c = CWnd::FromWidget(w)) {
                        NMHDR hdr;
                        c->KVNotifyParent(hdr, NM_RELEASEDCAPTURE);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_down = false;
};
}  // namespace

void kvui::NotifyCaptureRelease(QWidget* control)
{
    if (control) control->installEventFilter(new CaptureRelease(control));
}
