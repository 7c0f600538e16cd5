/*
 * Gives a floating dialog pin icons to show when its base class has come up without them, and at
 * destruction frees just the icons made here.
 */
#include "ToolDialog.h"

#include <vector>

#include "kv/ui/app.h"
#include "kv/ui/system.h"
#include "kv/user_messages.h"

namespace {

// A drawn stand-in when the library's icon files are not there: a pin head of the colour on white.
HICON drawnIcon(COLORREF colour)
{
    std::vector<std::uint8_t> bits(16 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The head is a disc of radius 4 round (8, 6), the needle column 8 from row 10 down to
            // 15; pixels outside both stay white.
            const bool head = (x - 8) * (x - 8) + (y - 6) * (y - 6) <= 16, needle = x == 8 && y > 9;
            if (!head && !needle) continue;
            std::uint8_t* p = &bits[static_cast<std::size_t>((y * 16 + x) * 4)];
            // A 32-bit bitmap stores blue first; the fourth byte keeps its 255.
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    CBitmap b;
    b.CreateBitmap(16, 16, 1, 32, bits.data());
    ICONINFO info;
    info.hbmColor = &b;
    return CreateIconIndirect(&info);
}

}  // namespace

CToolDialog::CToolDialog(UINT templateId, UINT pinnedIconId, UINT unpinnedIconId, CWnd* owner)
    : CFloatingDialog(templateId, pinnedIconId, unpinnedIconId, owner, UM_DIALOG_CLOSED, false)
{
    // The flag stays false if the drawing failed, so the destructor destroys only icons that exist
    // and belong to this object.
    if (!m_hIconPinned) m_ownIcons[0] = (m_hIconPinned = drawnIcon(RGB(200, 0, 0))) != nullptr;
    if (!m_hIconUnpinned) m_ownIcons[1] = (m_hIconUnpinned = drawnIcon(RGB(0, 0, 200))) != nullptr;
}

CToolDialog::~CToolDialog()
{
    // The window goes before the icons it may still be showing.
    Destroy();
    if (m_ownIcons[0]) DestroyIcon(m_hIconPinned);
    if (m_ownIcons[1]) DestroyIcon(m_hIconUnpinned);
}
