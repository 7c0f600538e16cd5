/*
 * Replaces the picture of every toolbar button that uses a given image index with a bitmap
 * resource in which one colour is transparent. The buttons are collected first, then picture and
 * mask are joined through a one-image list, and no button is touched until all of that has
 * succeeded.
 */
#include "kv/uikit/GridToolBar.h"

#include <vector>

#include "kv/ui/gdi.h"
#include "kv/ui/resource.h"

BEGIN_MESSAGE_MAP(CGridToolBar, CToolBar)
END_MESSAGE_MAP()

CGridToolBar::CGridToolBar() = default;
CGridToolBar::~CGridToolBar() = default;

BOOL CGridToolBar::ReplaceButtonImage(UINT bitmapId, int imageIndex, COLORREF transparent)
{
    if (!KVHasBitmap(static_cast<int>(bitmapId))) return FALSE;
    std::vector<int> buttons;
    for (int i = 0; i < GetCount(); ++i) {
        UINT id = 0, style = 0;
        int image = -1;
        GetButtonInfo(i, id, style, image);
        // In MFC a separator keeps its width in the image field, which could equal imageIndex by
        // chance.
        if (!(style & TBBS_SEPARATOR) && image == imageIndex) buttons.push_back(i);
    }
    CBitmap bitmap;
    if (buttons.empty() || !bitmap.LoadBitmap(bitmapId)) return FALSE;
    const CSize size = bitmap.GetSize();
    const std::size_t n = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
    std::vector<DWORD> pixels(n), maskPixels(n);
    bitmap.GetBitmapBits(static_cast<DWORD>(n * 4), pixels.data());
    // The mask is white exactly where the bitmap has the transparent colour; those pixels of the bitmap go black.
    const DWORD key = (GetRValue(transparent) << 16) | (GetGValue(transparent) << 8) | GetBValue(transparent);
    for (std::size_t k = 0; k < n; ++k) {
        // The top byte of the pixel is ignored. Pixels hold blue in the low byte where a COLORREF
        // holds red, so RGB(255, 0, 128) is looked for as 0xFF0080.
        const bool clear = (pixels[k] & 0xFFFFFF) == key;
        maskPixels[k] = clear ? 0xFFFFFF : 0;
        if (clear) pixels[k] = 0;
    }
    CBitmap picture, mask;
    picture.CreateBitmap(size.cx, size.cy, 1, 32, pixels.data());
    mask.CreateBitmap(size.cx, size.cy, 1, 32, maskPixels.data());
    CImageList images;
    CBitmap masked;
    if (!images.Create(size.cx, size.cy, ILC_COLOR32 | ILC_MASK, 1, 0) || images.Add(&picture, &mask) < 0 ||
        !images.GetImage(0, masked))
        return FALSE;
    for (int i : buttons) SetButtonImage(i, &masked);
    Invalidate();
    return TRUE;
}
