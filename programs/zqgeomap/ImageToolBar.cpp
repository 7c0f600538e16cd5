/*
 * Handles the toolbar's width, height and zoom boxes and swaps button pictures. Enter in the width
 * or height box posts a message to the active view, naming the box by 1 or 2. The setters fill and
 * enable the boxes, and the getters turn their text into an int, with 0 for an empty box.
 */
#include "ImageToolBar.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ZQGeoMapIds.h"
#include "kv/ui/app.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

BOOL CImageToolBar::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // A key-down message goes to the window with the focus.
        const CWnd* focus = CWnd::FromHandle(msg->hwnd);
        // Without a window the id is 0, and the key simply passes on to the base class.
        const int id = focus ? focus->GetDlgCtrlID() : 0;
        if (id == int(ID_WIDTH_VALUE) || id == int(ID_HEIGHT_VALUE)) {
            CWinApp* app = AfxGetApp();
            auto* frame = app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
            if (CView* view = frame ? frame->GetActiveView() : nullptr)
                view->PostMessage(UM_IMAGE_SIZE_EDITED, 0, id == int(ID_WIDTH_VALUE) ? 1 : 2);
        }
    }
    return CToolBar::PreTranslateMessage(msg);
}

BOOL CImageToolBar::ReplaceButtonImage(UINT bitmapId, int index, COLORREF transparent)
{
    CImageList* list = GetToolBarCtrl().GetImageList();
    if (!list || index < 0 || index >= list->GetImageCount()) return FALSE;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId)) return FALSE;
    BITMAP info{};
    bitmap.GetBitmap(&info);
    const int w = info.bmWidth, h = info.bmHeight;
    if (w <= 0 || h <= 0) return FALSE;
    // The mask is 1 where the bitmap has the transparent colour; there the bitmap is made black.
    std::vector<std::uint8_t> bits(std::size_t(w) * h * 4);
    // The pixels are handled as four bytes each, in the order blue, green, red, unused, so the
    // loaded bitmap must be 32 bits deep.
    bitmap.GetBitmapBits(DWORD(bits.size()), bits.data());
    // Rows of a one-bit bitmap are padded to 16 bits: a width of 20 takes 4 bytes.
    const std::size_t stride = ((std::size_t(w) + 15) / 16) * 2;
    std::vector<std::uint8_t> maskBits(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bits[(std::size_t(y) * w + x) * 4];
            if (RGB(p[2], p[1], p[0]) != transparent) continue;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1 of the row.
            maskBits[std::size_t(y) * stride + x / 8] |= std::uint8_t(0x80 >> (x % 8));
            p[0] = p[1] = p[2] = 0;
        }
    bitmap.SetBitmapBits(DWORD(bits.size()), bits.data());
    CBitmap mask;
    if (!mask.CreateBitmap(w, h, 1, 1, maskBits.data()) || !list->Replace(index, &bitmap, &mask)) return FALSE;
    GetToolBarCtrl().SetImageList(list);
    Invalidate();
    return TRUE;
}

namespace {
// An empty text means there is no value to edit, so the box and its caption, if it has one, are
// disabled.
void setBox(CEdit& box, CEdit* caption, const std::string& text)
{
    box.SetWindowText(text);
    box.EnableWindow(text.empty() ? FALSE : TRUE);
    if (caption) caption->EnableWindow(text.empty() ? FALSE : TRUE);
}
}  // namespace

void CImageToolBar::SetWidthText(const std::string& text)
{
    setBox(m_widthEdit, &m_widthLabel, text);
}

void CImageToolBar::SetHeightText(const std::string& text)
{
    setBox(m_heightEdit, &m_heightLabel, text);
}

void CImageToolBar::SetZoomText(const std::string& text)
{
    setBox(m_zoomEdit, nullptr, text);
}

int CImageToolBar::LeadingWholeNumber(const std::string& text)
{
    // As atoi reads it (blanks, a sign, digits), but a number beyond the int range ends at its limit.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps value from overflowing on long digit strings. One above the int
        // maximum is used so that, once negated, it is exactly the int minimum; a positive number
        // is clamped back to the maximum.
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max() + 1ll;
            break;
        }
    }
    if (negative) value = -value;
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int CImageToolBar::GetWidthValue() const
{
    return LeadingWholeNumber(m_widthEdit.GetWindowText());
}

int CImageToolBar::GetHeightValue() const
{
    return LeadingWholeNumber(m_heightEdit.GetWindowText());
}
