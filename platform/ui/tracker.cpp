// The rectangle tracker: handles, hit tests, and drags as modal runs.
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>

#include "kv/sys/modal.h"
#include "kv/ui/app.h"
#include "kv/ui/tracker.h"
#include "ui_private.h"

CRectTracker::CRectTracker() = default;

CRectTracker::CRectTracker(const RECT* rect, UINT style) : m_nStyle(style)
{
    if (rect) m_rect = *rect;
}

CRectTracker::~CRectTracker() = default;

UINT CRectTracker::GetHandleMask() const
{
    // Corners always; side handles when the rectangle is big enough to hold them apart.
    UINT mask = 0x0F;
    CRect r = m_rect;
    r.NormalizeRect();
    // Bit h of the mask stands for handle h, so 0x50 is top and bottom and 0xA0 is right and left.
    // With a handle size of 8, a width of 24 shows no top and bottom handles and a width of 25
    // does.
    if (r.Width() > 3 * m_nHandleSize) mask |= 0x50;
    if (r.Height() > 3 * m_nHandleSize) mask |= 0xA0;
    return mask;
}

CRect CRectTracker::handleRect(int handle) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    const int s = m_nHandleSize;
    // The offset pushes a handle out by its own size on either side. With a right edge at 100 and
    // a size of 8, the right handles span 92 to 100 inside, or 100 to 108 outside.
    const int off = (m_nStyle & resizeOutside) ? -s : 0;
    int x = 0, y = 0;
    switch (handle) {
    case hitTopLeft:
        x = r.left + off;
        y = r.top + off;
        break;
    case hitTopRight:
        x = r.right - s - off;
        y = r.top + off;
        break;
    case hitBottomRight:
        x = r.right - s - off;
        y = r.bottom - s - off;
        break;
    case hitBottomLeft:
        x = r.left + off;
        y = r.bottom - s - off;
        break;
    case hitTop:
        x = r.left + (r.Width() - s) / 2;
        y = r.top + off;
        break;
    case hitRight:
        x = r.right - s - off;
        y = r.top + (r.Height() - s) / 2;
        break;
    case hitBottom:
        x = r.left + (r.Width() - s) / 2;
        y = r.bottom - s - off;
        break;
    case hitLeft:
        x = r.left + off;
        y = r.top + (r.Height() - s) / 2;
        break;
    default: return {};
    }
    return CRect(x, y, x + s, y + s);
}

void CRectTracker::GetTrueRect(RECT* rect) const
{
    if (!rect) return;
    CRect r = m_rect;
    r.NormalizeRect();
    // Handles drawn outside lie beyond the rectangle, and without this growth HitTest would reject
    // a point on them.
    if (m_nStyle & resizeOutside) r.InflateRect(m_nHandleSize, m_nHandleSize);
    *rect = r;
}

int CRectTracker::HitTest(CPoint p) const
{
    CRect whole;
    GetTrueRect(&whole);
    if (!whole.PtInRect(p)) return hitNothing;
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const UINT mask = GetHandleMask();
        // Handles go before the middle, and corners before sides, so a point on a corner handle is
        // taken as the corner even where a side handle overlaps it.
        for (int h = hitTopLeft; h <= hitLeft; ++h)
            if ((mask & (1u << h)) && handleRect(h).PtInRect(p)) return h;
    }
    return hitMiddle;
}

int CRectTracker::NormalizeHit(int hit) const
{
    // A rectangle turned inside out swaps its handles.
    if (hit < 0 || hit == hitMiddle) return hit;
    // HitTest sees the rectangle upright, while a drag changes the stored sides, so the hit must
    // name the stored corner. With both width and height negative, a hit on the top left goes 0 to
    // 1 to 2, the bottom right.
    static const int swapX[] = {1, 0, 3, 2, 4, 7, 6, 5};
    static const int swapY[] = {3, 2, 1, 0, 6, 5, 4, 7};
    if (m_rect.Width() < 0) hit = swapX[hit];
    if (m_rect.Height() < 0) hit = swapY[hit];
    return hit;
}

BOOL CRectTracker::SetCursor(CWnd* wnd, UINT) const
{
    if (!wnd) return FALSE;
    POINT p;
    p.x = 0;
    p.y = 0;
    const QPoint at = wnd->Widget() ? wnd->Widget()->mapFromGlobal(QCursor::pos()) : QPoint();
    p.x = at.x();
    p.y = at.y();
    const int hit = NormalizeHit(HitTest(p));
    // A miss leaves the cursor alone and must not reach the table, which is indexed by the hit:
    // eight handles, then the middle.
    if (hit < 0) return FALSE;
    static const int cursors[] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                                  IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL};
    ::SetCursor(LoadCursor(nullptr, cursors[hit]));
    return TRUE;
}

void CRectTracker::Draw(CDC* dc) const
{
    if (!dc) return;
    CRect r = m_rect;
    r.NormalizeRect();
    CPen dotted(PS_DOT, 0, RGB(0, 0, 0)), solid(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(m_nStyle & dottedLine ? &dotted : &solid);
    // With the null brush the outline leaves the inside of the rectangle as it was, and the
    // transparent mode keeps the gaps of the dotted pen unfilled.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    if (m_nStyle & (solidLine | dottedLine)) dc->Rectangle(&r);
    if (m_nStyle & hatchedBorder) {
        CBrush hatch(HS_BDIAGONAL, RGB(0, 0, 0));
        CRect outer = r;
        outer.InflateRect(m_nHandleSize, m_nHandleSize);
        CRgn a, b, ring;
        a.CreateRectRgnIndirect(&outer);
        b.CreateRectRgnIndirect(&r);
        ring.CreateRectRgn(0, 0, 0, 0);
        ring.CombineRgn(&a, &b, RGN_DIFF);
        dc->FillRgn(&ring, &hatch);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const UINT mask = GetHandleMask();
        for (int h = hitTopLeft; h <= hitLeft; ++h)
            if (mask & (1u << h)) {
                const CRect hr = handleRect(h);
                dc->FillSolidRect(&hr, RGB(0, 0, 0));
            }
    }
    dc->SetBkMode(oldBk);
    // Both pens are locals, so the caller's pen has to be back in the context before they are
    // destroyed.
    dc->SelectObject(oldPen);
    if (auto* b = dynamic_cast<CBrush*>(oldBrush)) dc->SelectObject(b);
}

void CRectTracker::AdjustRect(int, RECT*)
{
}

void CRectTracker::OnChangedRect(const CRect&)
{
}

void CRectTracker::KVDragTo(CPoint p)
{
    if (m_dragHit == hitNothing) return;
    const CRect old = m_rect;
    // The offset runs from the point where the drag began and is applied to the starting
    // rectangle, so limits or adjustments made at one move do not build up over the next ones.
    const int dx = p.x - m_start.x, dy = p.y - m_start.y;
    CRect r = m_startRect;
    switch (m_dragHit) {
    case hitMiddle: r.OffsetRect(dx, dy); break;
    case hitTopLeft:
        r.left += dx;
        r.top += dy;
        break;
    case hitTopRight:
        r.right += dx;
        r.top += dy;
        break;
    case hitBottomRight:
        r.right += dx;
        r.bottom += dy;
        break;
    case hitBottomLeft:
        r.left += dx;
        r.bottom += dy;
        break;
    case hitTop: r.top += dy; break;
    case hitRight: r.right += dx; break;
    case hitBottom: r.bottom += dy; break;
    case hitLeft: r.left += dx; break;
    default: break;
    }
    if (!m_allowInvert) {
        // Sides do not cross; the rectangle keeps its least size.
        if (r.right - r.left < m_sizeMin.cx) {
            // The dragged side gives way and the opposite one stays. With sides at 0 and 50 and a
            // least width of 10, dragging the left side by 45 stops it at 40.
            if (m_dragHit == hitLeft || m_dragHit == hitTopLeft || m_dragHit == hitBottomLeft)
                r.left = r.right - m_sizeMin.cx;
            else
                r.right = r.left + m_sizeMin.cx;
        }
        if (r.bottom - r.top < m_sizeMin.cy) {
            if (m_dragHit == hitTop || m_dragHit == hitTopLeft || m_dragHit == hitTopRight)
                r.top = r.bottom - m_sizeMin.cy;
            else
                r.bottom = r.top + m_sizeMin.cy;
        }
    }
    // AdjustRect comes after the size limit and has the last word, as its result is stored
    // unchecked. OnChangedRect then runs with m_rect already new and gets the previous rectangle,
    // only when the two differ.
    AdjustRect(m_dragHit, &r);
    m_rect = r;
    if (!(m_rect == old)) {
        OnChangedRect(old);
        if (m_wnd) m_wnd->Invalidate();
    }
}

namespace {
// Follows the mouse on the window until its button is let go (or Escape).
class DragLoop : public QObject {
public:
    DragLoop(CRectTracker& t, QWidget* w) : m_t(t), m_w(w) { }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) {
            m_t.KVDragTo(CPoint(static_cast<QMouseEvent*>(e)->position().toPoint().x(),
                                static_cast<QMouseEvent*>(e)->position().toPoint().y()));
            return true;
        }
        // The release of any mouse button ends the drag and keeps the rectangle; only Escape marks
        // it cancelled.
        if (e->type() == QEvent::MouseButtonRelease) {
            loop.quit();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            cancelled = true;
            loop.quit();
            return true;
        }
        // Other events go on to the widget, so it can still repaint while the drag runs.
        return false;
    }
    QEventLoop loop;
    bool cancelled = false;

private:
    CRectTracker& m_t;
    QWidget* m_w;
};
}  // namespace

BOOL CRectTracker::track(CWnd* wnd, CPoint point, int hit, BOOL allowInvert)
{
    if (!wnd || hit == hitNothing) return FALSE;
    m_wnd = wnd;
    m_dragHit = hit;
    m_start = point;
    m_startRect = m_rect;
    m_allowInvert = allowInvert;
    KVModalRequest request;
    request.kind = "tracker";
    request.object = this;
    std::intptr_t answer = IDCANCEL;
    bool cancelled = false;
    // A hook that takes the request replaces the mouse loop, and it can move the rectangle through
    // KVDragTo, since the drag state is already set. The answer starts as IDCANCEL, so a hook that
    // leaves it untouched cancels the drag.
    if (KVAskModalHook(request, answer)) {
        cancelled = answer != IDOK;
    } else if (QWidget* w = wnd->Widget()) {
        DragLoop drag(*this, w);
        w->installEventFilter(&drag);
        // The grab keeps moves and the release coming when the pointer leaves the widget. The
        // filter is a local object, so both are undone before it goes out of scope.
        w->grabMouse();
        drag.loop.exec();
        w->releaseMouse();
        w->removeEventFilter(&drag);
        cancelled = drag.cancelled;
    }
    const CRect before = m_startRect;
    if (cancelled) m_rect = m_startRect;
    // With the hit cleared, a later call of KVDragTo does nothing.
    m_dragHit = hitNothing;
    m_wnd = nullptr;
    if (!allowInvert) m_rect.NormalizeRect();
    wnd->Invalidate();
    // A drag that was cancelled returns FALSE, and so does one that ends on the rectangle it
    // started with.
    return !cancelled && !(m_rect == before);
}

BOOL CRectTracker::Track(CWnd* wnd, CPoint point, BOOL allowInvert, CWnd*)
{
    return track(wnd, point, NormalizeHit(HitTest(point)), allowInvert);
}

BOOL CRectTracker::TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert)
{
    m_rect = CRect(point.x, point.y, point.x, point.y);
    const CSize keep = m_sizeMin;
    m_sizeMin = CSize(0, 0);
    // Inversion is allowed during the drag whatever the caller asked, so the band can grow up and
    // left. From (50, 50) to (20, 30) it is stored as 50, 50, 20, 30, and turned upright
    // afterwards to 20, 30, 50, 50 unless inversion was wanted.
    const BOOL moved = track(wnd, point, hitBottomRight, TRUE);
    m_sizeMin = keep;
    if (!allowInvert) m_rect.NormalizeRect();
    // A band without width or height, such as a plain click, counts as no selection.
    return moved && !m_rect.IsRectEmpty();
}
