#pragma once
// The push button of XyzConvert's dialogs: an owner-drawn button that paints its face with an icon and a caption,
// its disabled, pushed and focused states and the mnemonic's underline itself, and shows a light-yellow tip next
// to the pointer while the pointer is over it. The tip is drawn in the button's font on a picture of its own that
// lies over the parent's client area, above its controls, so the parent's pixels come back as they were when it
// goes. The dialog hands the button its WM_DRAWITEM (ReflectDrawItem).
#include <QPointer>
#include <QWidget>
#include <string>

#include "kv/ui/controls.h"
#include "kv/ui/dc.h"
#include "kv/ui/gdi.h"

// Where the caption and the icon of a face go (halves truncated toward zero).
struct IconTipLayout {
    POINT caption{0, 0};
    POINT icon{0, 0};
};
// W and H: the face's right and bottom; top: its top; iw, ih: the icon size; cx, cy: the caption's size.
// iconAtRight: the icon right of the caption; hasIcon: there is one; pressed: moved 1 pixel right and down.
IconTipLayout LayOutIconTipFace(int W, int H, int top, int iw, int ih, int cx, int cy, bool hasIcon, bool iconAtRight,
                                bool captionEmpty, bool pressed);
// The tip's rectangle in screen coordinates: tipWidth x tipHeight at the pointer, moved left so that it ends 5
// pixels inside the parent's right edge when it would reach beyond it.
RECT PlaceTip(POINT pointer, int tipWidth, int tipHeight, int parentRight);

class CIconTipButton : public CButton {
    DECLARE_MESSAGE_MAP()
public:
    CIconTipButton();
    ~CIconTipButton() override;

    // The room a caption needs beside an icon: 6 pixels before the icon, the rest around the caption.
    static constexpr int kCaptionMargin = 12;
    // Whether the caption of cx pixels stands whole between the icon and the right edge of a face W wide.
    static bool CaptionFits(int W, int iw, int cx, bool hasIcon)
    {
        return hasIcon ? W - iw - cx >= kCaptionMargin : W - cx >= 4;
    }
    // Removes the first "&" and answers its position, -1 when there is none.
    static int StripMnemonic(std::string& text);
    // Finds the dialog's child of the item's id; when it is one of these buttons it draws the item. True then.
    static bool ReflectDrawItem(CWnd* parent, DRAWITEMSTRUCT* item);

    void RecreateFont();
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    void ShowTip();
    void HideTip();
    bool TipShown() const { return m_tipShown != 0; }
    // The tip's rectangle in the parent's client coordinates while it is shown.
    const RECT& TipRect() const { return m_tipRect; }
    // The button's widget hears the pointer's moves (and passes them on as WM_NCHITTEST).
    void KVWidgetReady() override;

    BOOL m_iconAtRight = FALSE;
    int m_fontHeight = 0, m_fontWidth = 0, m_fontWeight = 0;
    BYTE m_italic = 0, m_underline = 0, m_strikeOut = 0, m_charSet = 0, m_pitchAndFamily = 0;
    int m_iconWidth, m_iconHeight;
    UINT m_iconId = 0;
    COLORREF m_captionColor;
    CFont m_font;
    bool m_fontMade = false;
    std::string m_faceName;
    BYTE m_tipEnabled = 0;
    BYTE m_tipShown = 0;
    std::string m_tipText;
    int m_tipWidth = 0, m_tipHeight = 0;

protected:
    LRESULT OnNcHitTest(CPoint point);
    void OnMouseMove(UINT flags, CPoint point);

private:
    void measureTip();
    void drawTip();
    void dropTipPicture();
    void hideTipAfterPaint();
    CWnd* tipWindow() const;
    POINT m_pointer{0, 0};
    RECT m_tipRect{0, 0, 0, 0};
    QPointer<QWidget> m_tip;
};
