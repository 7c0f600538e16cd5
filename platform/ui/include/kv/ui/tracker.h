#pragma once
// A rectangle the user moves and sizes with the mouse (layout elements of a page): its handles, hit
// testing, cursors, and the tracking of a drag. A drag is a modal run: a test's responder moves the mouse
// through KVDragTo and ends it; a person drags on screen.
#include "kv/ui/dc.h"
#include "kv/ui/wnd.h"

class KV_EXPORT CRectTracker {
public:
    using KVModalBase = CRectTracker;
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32
    };
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8
    };

    CRectTracker();
    CRectTracker(const RECT* rect, UINT style);
    virtual ~CRectTracker();

    void Draw(CDC* dc) const;
    void GetTrueRect(RECT* rect) const;
    int HitTest(CPoint point) const;
    int NormalizeHit(int hit) const;
    // Sets the cursor for the part under the mouse; false when the mouse is outside the tracker.
    BOOL SetCursor(CWnd* wnd, UINT hitTest) const;
    // Drags from point (a handle sizes, the middle moves) until the button is let go; true when the
    // rectangle changed. Escape or a cancelled run restores it.
    BOOL Track(CWnd* wnd, CPoint point, BOOL allowInvert = FALSE, CWnd* clipTo = nullptr);
    // Drags out a new rectangle from point.
    BOOL TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert = TRUE);
    // Called as the rectangle changes during a drag.
    virtual void AdjustRect(int handle, RECT* rect);
    virtual void OnChangedRect(const CRect& oldRect);
    virtual UINT GetHandleMask() const;

    // During a drag: the mouse is at point (in the window's client coordinates).
    void KVDragTo(CPoint point);
    int KVDragHandle() const { return m_dragHit; }

    CRect m_rect;
    UINT m_nStyle = 0;
    int m_nHandleSize = 6;
    CSize m_sizeMin{4, 4};

private:
    BOOL track(CWnd* wnd, CPoint point, int hit, BOOL allowInvert);
    CRect handleRect(int handle) const;
    CWnd* m_wnd = nullptr;
    int m_dragHit = hitNothing;
    CPoint m_start;
    CRect m_startRect;
    bool m_allowInvert = false;
};
