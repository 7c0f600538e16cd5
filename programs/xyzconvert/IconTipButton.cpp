/*
 * Paints the button's face and shows a tip while the pointer is over it. An event filter on the
 * button's widget turns pointer moves into hit tests; the first one inside the window shows the
 * tip and takes the mouse capture, so that a later move outside still arrives and takes the tip
 * down. The tip is a child widget of the owner window's widget and merely shows a picture drawn
 * beforehand. m_tipShown guards both ShowTip and HideTip, so repeated calls do nothing. Painting a
 * pressed or disabled face also ends the tip, through a queued call.
 */
#include "IconTipButton.h"

#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "kv/ui/app.h"
#include "kv/ui/messages.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/system.h"

IconTipLayout LayOutIconTipFace(int W, int H, int top, int iw, int ih, int cx, int cy, bool hasIcon, bool iconAtRight,
                                bool captionEmpty, bool pressed)
{
    IconTipLayout l;
    if (captionEmpty) {
        // With no caption the icon is centred on the whole face and iconAtRight has no say.
        l.icon = {(W - iw) / 2, (H - ih) / 2};
    } else if (!hasIcon) {
        l.caption = {W / 2 - cx / 2, H / 2 - cy / 2};
    } else if (!iconAtRight) {
        // The caption is centred in the room the icon leaves. For a 120 x 34 face with top 0, a 32
        // x 32 icon and a 50 x 14 caption, the caption goes to x = 32 + 44 - 25 = 51, y = 17 - 7 =
        // 10, and the icon to 6, 1. With the icon at the right the caption's x is 19 and the
        // icon's 82.
        l.caption = {iw + (W - iw) / 2 - cx / 2, H / 2 - cy / 2};
        l.icon = {6, (H - top - ih + 1) / 2};
    } else {
        l.caption = {(W - iw) / 2 - cx / 2, H / 2 - cy / 2};
        l.icon = {W - iw - 6, (H - top - ih + 1) / 2};
    }
    if (pressed) {
        ++l.caption.x;
        ++l.caption.y;
        ++l.icon.x;
        ++l.icon.y;
    }
    return l;
}

RECT PlaceTip(POINT pointer, int tipWidth, int tipHeight, int parentRight)
{
    RECT r{pointer.x, pointer.y, pointer.x + tipWidth, pointer.y + tipHeight};
    // With the pointer at 780, a width of 60 and the parent's right edge at 800, the tip would end
    // at 840; the shift of 840 - 795 = 45 puts it at 735 to 795. A tip that ends exactly at 800
    // stays where it is.
    if (r.right > parentRight) {
        const int shift = r.right - (parentRight - 5);
        r.left -= shift;
        r.right -= shift;
    }
    return r;
}

namespace {
// Every move of the pointer over the button comes to it first as a hit test.
class HitTestFilter : public QObject {
public:
    HitTestFilter(CWnd* button, QObject* parent) : QObject(parent), m_button(button), m_alive(button->KVAdoptedAlive())
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter belongs to the widget, which can outlive the button object, so the shared
        // flag is read before m_button is used.
        if (!*m_alive) return false;
        QPoint screen;
        if (event->type() == QEvent::MouseMove)
            screen = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        else if (event->type() == QEvent::Enter)
            screen = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
        else
            return false;
        // The cast to 16 signed bits keeps positions left of or above the primary screen: -5 is
        // packed as 0xFFFB.
        m_button->SendMessage(WM_NCHITTEST, 0,
                              MAKELPARAM(WORD(std::int16_t(screen.x())), WORD(std::int16_t(screen.y()))));
        // False lets the widget handle the event as usual.
        return false;
    }

private:
    CWnd* m_button;
    std::shared_ptr<bool> m_alive;
};
// The tip's picture over the parent's client area.
class TipPicture : public QWidget {
public:
    TipPicture(QWidget* parent, QImage image) : QWidget(parent), m_image(std::move(image))
    {
        // The tip starts right at the pointer; if it took mouse events it would cut the button off
        // from the moves that hide it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};
}  // namespace

BEGIN_MESSAGE_MAP(CIconTipButton, CButton)
ON_WM_NCHITTEST()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CIconTipButton::CIconTipButton()
    : m_iconWidth(GetSystemMetrics(SM_CXICON)),
      m_iconHeight(GetSystemMetrics(SM_CYICON)),
      m_captionColor(GetSysColor(COLOR_BTNTEXT))
{
}

CIconTipButton::~CIconTipButton()
{
    // The picture is a child of the owner's widget, not of the button, so it would stay on screen,
    // and the capture with it, if the button went without this.
    if (m_tipShown) HideTip();
}

void CIconTipButton::KVWidgetReady()
{
    CButton::KVWidgetReady();
    if (QWidget* w = Widget()) {
        // Without tracking, Qt reports moves only while a mouse button is held down.
        w->setMouseTracking(true);
        w->installEventFilter(new HitTestFilter(this, w));
    }
}

int CIconTipButton::StripMnemonic(std::string& text)
{
    const std::size_t at = text.find('&');
    if (at == std::string::npos) return -1;
    // "E&xit" becomes "Exit" and gives 1, which is also the index of the marked letter in the
    // shortened text; DrawItem relies on that for the underline.
    text.erase(at, 1);
    return static_cast<int>(at);
}

bool CIconTipButton::ReflectDrawItem(CWnd* parent, DRAWITEMSTRUCT* item)
{
    if (!parent || !item) return false;
    // The cast also gives null when the dialog has no child of that id. False tells the caller
    // that the item is still undrawn.
    auto* button = dynamic_cast<CIconTipButton*>(parent->GetDlgItem(static_cast<int>(item->CtlID)));
    if (!button) return false;
    button->DrawItem(item);
    return true;
}

void CIconTipButton::RecreateFont()
{
    // The old font is released before m_font takes the new one. If creation fails, m_fontMade is
    // false and drawing falls back to the font already in the DC. Changed font fields take effect
    // only through this call.
    if (m_fontMade) m_font.DeleteObject();
    m_fontMade = m_font.CreateFont(m_fontHeight, m_fontWidth, 0, 0, m_fontWeight, m_italic, m_underline, m_strikeOut,
                                   m_charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   m_pitchAndFamily, m_faceName.c_str()) != FALSE;
}

void CIconTipButton::DrawItem(DRAWITEMSTRUCT* item)
{
    CDC* dc = item->pDC;
    const RECT rect = item->rcItem;
    const int W = rect.right, H = rect.bottom;
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    const bool focused = (item->itemState & ODS_FOCUS) != 0;
    CPen highlight(PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT));
    CPen darkShadow(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    // The tip is a widget beside the button: it goes once this paint is over, never in the middle of it.
    // A greyed button gets no pointer moves: it must not keep the pointer it holds while its tip shows.
    if ((pressed || disabled) && m_tipEnabled && m_tipShown) hideTipAfterPaint();

    const UINT frameState = DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    RECT frame = rect;
    dc->DrawFrameControl(&frame, DFC_BUTTON, frameState);

    std::string caption = GetWindowText();
    int mnemonic = -1;
    CSize extent(0, 0);
    CFont* oldFont = nullptr;
    if (!caption.empty()) {
        // Works on a local copy, so the window text keeps its "&" for the next paint.
        mnemonic = StripMnemonic(caption);
        // The font stays selected until the end, so the widths measured for the underline match
        // the drawn text.
        if (m_fontMade) oldFont = dc->SelectObject(&m_font);
        extent = dc->GetTextExtent(caption);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(m_captionColor);
    }
    const IconTipLayout l = LayOutIconTipFace(W, H, rect.top, m_iconWidth, m_iconHeight, extent.cx, extent.cy,
                                              m_iconId != 0, m_iconAtRight != FALSE, caption.empty(), pressed);
    HICON icon = m_iconId ? LoadIcon(nullptr, m_iconId) : nullptr;
    const CSize iconSize(m_iconWidth ? m_iconWidth : 32, m_iconHeight ? m_iconHeight : 32);
    // A greyed face uses DrawState for the caption too, since plain TextOut has no disabled look.
    if (disabled) {
        if (!caption.empty()) dc->DrawState(CPoint(l.caption), extent, caption, DST_TEXT | DSS_DISABLED, FALSE);
        if (icon) dc->DrawState(CPoint(l.icon), iconSize, icon, DST_ICON | DSS_DISABLED | DSS_MONO);
    } else {
        if (!caption.empty()) dc->TextOut(l.caption.x, l.caption.y, caption);
        if (icon)
            dc->DrawState(CPoint(l.icon.x + rect.left, l.icon.y + rect.top), iconSize, icon, DST_ICON | DSS_NORMAL);
    }

    if (focused) {
        CBrush shadow(GetSysColor(COLOR_3DDKSHADOW));
        dc->FrameRect(&rect, &shadow);
        RECT inner{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4};
        dc->DrawFocusRect(&inner);
    }
    if (pressed) {
        // One continuous path with a change of pen halfway: dark up the left side and along the
        // top, then light down the right side and back along the bottom, which makes the face look
        // sunken. The second half starts where the first ended, so the order of the calls matters.
        CPen* oldPen = dc->SelectObject(&darkShadow);
        dc->MoveTo(rect.left, rect.bottom - 1);
        dc->LineTo(rect.left, rect.top);
        dc->LineTo(rect.right - 1, rect.top);
        dc->SelectObject(&highlight);
        dc->LineTo(rect.right - 1, rect.bottom - 1);
        dc->LineTo(rect.left, rect.bottom - 1);
        dc->SelectObject(oldPen);
    }
    // An "&" at the very end marks no letter: "Exit&" gives position 4 for 4 characters, and
    // nothing is underlined.
    if (mnemonic >= 0 && !disabled && mnemonic < static_cast<int>(caption.size())) {
        // For "E&xit" the line starts after the width of "E" and is as wide as "x".
        const int before = dc->GetTextExtent(caption.substr(0, static_cast<std::size_t>(mnemonic))).cx;
        const int width = dc->GetTextExtent(caption.substr(static_cast<std::size_t>(mnemonic), 1)).cx;
        CPen underline(PS_SOLID, 1, m_captionColor);
        CPen* oldPen = dc->SelectObject(&underline);
        dc->MoveTo(l.caption.x + before, l.caption.y + extent.cy);
        dc->LineTo(l.caption.x + before + width, l.caption.y + extent.cy);
        dc->SelectObject(oldPen);
    }
    // The DC gets its earlier objects back, as it belongs to the caller.
    if (oldFont) dc->SelectObject(oldFont);
    if (oldBrush) dc->SelectObject(static_cast<CBrush*>(oldBrush));
}

CWnd* CIconTipButton::tipWindow() const
{
    // ShowTip, measureTip and drawTip all ask here, so the tip is measured, placed and hosted in
    // the same window.
    return GetOwner();
}

LRESULT CIconTipButton::OnNcHitTest(CPoint point)
{
    // As a shown tip blocks this branch, the tip stays where it first appeared and does not follow
    // the pointer.
    if (m_tipEnabled && !m_tipShown && IsWindowEnabled()) {
        RECT window;
        GetWindowRect(&window);
        if (point.x >= window.left && point.x < window.right && point.y >= window.top && point.y < window.bottom) {
            // Kept in screen coordinates and set before ShowTip, because drawTip places the tip by
            // it.
            m_pointer = point;
            ShowTip();
        }
    }
    return HTCLIENT;
}

void CIconTipButton::OnMouseMove(UINT flags, CPoint point)
{
    (void)flags;
    if (m_tipShown) {
        RECT client;
        GetClientRect(&client);
        // Moves from outside get here thanks to the capture, with client coordinates such as x =
        // -1. The right and bottom edges already count as outside, as in OnNcHitTest.
        if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom) {
            HideTip();
            if (GetCapture() == this) ReleaseCapture();
        }
    }
    Default();
}

void CIconTipButton::ShowTip()
{
    CWnd* parent = tipWindow();
    // Without an owner m_tipShown stays 0, so the next hit test tries again.
    if (!parent || m_tipShown) return;
    SetCapture();
    // Measuring comes first because drawTip sizes its bitmap and rectangle by the result.
    measureTip();
    drawTip();
    m_tipShown = 1;
}

void CIconTipButton::measureTip()
{
    CWnd* parent = tipWindow();
    CDC* dc = parent->GetDC();
    // Measured in the button's font, the one it is drawn in.
    CFont* old = m_fontMade ? dc->SelectObject(&m_font) : nullptr;
    const CSize extent = dc->GetTextExtent(m_tipText);
    if (old) dc->SelectObject(old);
    parent->ReleaseDC(dc);
    // The text is centred, so the 4 extra pixels give 2 on each side: a text of 80 makes a tip of
    // 84.
    m_tipWidth = extent.cx + 4;
    m_tipHeight = extent.cy;
}

void CIconTipButton::drawTip()
{
    CWnd* parent = tipWindow();
    RECT window;
    parent->GetWindowRect(&window);
    RECT r = PlaceTip(m_pointer, m_tipWidth, m_tipHeight, window.right);
    // PlaceTip compares screen positions, but the tip is a child widget and needs client
    // coordinates, which TipRect also hands out.
    parent->ScreenToClient(&r);
    m_tipRect = r;

    // The tip drawn on a memory DC of its size.
    CClientDC screen(parent);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap picture;
    picture.CreateCompatibleBitmap(&screen, m_tipWidth, m_tipHeight);
    CBitmap* oldBitmap = memory.SelectObject(&picture);
    CBrush brush(RGB(255, 255, 225));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush* oldBrush = memory.SelectObject(&brush);
    CPen* oldPen = memory.SelectObject(&pen);
    RECT local{0, 0, m_tipWidth, m_tipHeight};
    memory.Rectangle(&local);
    CFont* oldFont = m_fontMade ? memory.SelectObject(&m_font) : nullptr;
    memory.SetBkMode(TRANSPARENT);
    // DT_NOPREFIX shows an "&" in the tip text as it is.
    memory.DrawText(m_tipText, &local, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) memory.SelectObject(oldFont);
    memory.SelectObject(oldBrush);
    memory.SelectObject(oldPen);
    // The bitmap leaves the DC before its bits are read.
    memory.SelectObject(oldBitmap);

    QImage image(m_tipWidth, m_tipHeight, QImage::Format_ARGB32);
    // Copies whole rows, which fits as long as the screen bitmap has 32 bits a pixel: a width of
    // 84 takes 336 bytes a row in both.
    picture.GetBitmapBits(static_cast<DWORD>(image.sizeInBytes()), image.bits());
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // GDI drawing does not set the alpha byte, and with alpha 0 the ARGB32 image would be
        // invisible. The background 0x00FFFFE1 becomes 0xFFFFFFE1.
        for (int x = 0; x < image.width(); ++x) line[x] |= 0xFF000000u;
    }
    // Takes away an earlier picture before m_tip is overwritten and the pointer to it lost.
    dropTipPicture();
    // The parent widget owns the picture; should it be destroyed first, the QPointer turns null by
    // itself.
    m_tip = new TipPicture(parent->Widget(), image);
    m_tip->setGeometry(r.left, r.top, m_tipWidth, m_tipHeight);
    m_tip->raise();
    m_tip->show();
}

void CIconTipButton::dropTipPicture()
{
    // Hidden at once, deleted by the event loop: a paint of the parent's children may be under way.
    if (QWidget* tip = m_tip) {
        tip->hide();
        tip->deleteLater();
    }
    m_tip = nullptr;
}

void CIconTipButton::hideTipAfterPaint()
{
    QWidget* w = Widget();
    // With no widget there is nothing to queue the call on, so the tip goes at once.
    if (!w) {
        HideTip();
        return;
    }
    // The queued call runs when the event loop gets control again, after the paint. Qt drops it if
    // w is destroyed before that, and the alive flag covers a button object that goes while its
    // widget remains. Several paints may queue several calls; those after the first find no tip
    // and return.
    QMetaObject::invokeMethod(
        w,
        [this, alive = KVAdoptedAlive()] {
            if (*alive) HideTip();
        },
        Qt::QueuedConnection);
}

void CIconTipButton::HideTip()
{
    if (!m_tipShown) return;
    dropTipPicture();
    m_tipShown = 0;
    // Releases the capture only if this button still holds it, so one taken by another window
    // meanwhile is left alone.
    if (GetCapture() == this) ReleaseCapture();
}
