#include "ToolDialog.h"

#include <vector>

#include "kv/ui/app.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/system.h"
#include "kv/user_messages.h"

namespace {

// A drawn stand-in when the library's icon files are not there: a pin head of the colour on white.
HICON drawnIcon(COLORREF colour)
{
    std::vector<std::uint8_t> bits(16 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool head = (x - 8) * (x - 8) + (y - 6) * (y - 6) <= 16, needle = x == 8 && y > 9;
            if (!head && !needle) continue;
            std::uint8_t* p = &bits[static_cast<std::size_t>((y * 16 + x) * 4)];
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

BEGIN_MESSAGE_MAP(CToolDialog, CDialog)
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CToolDialog::CToolDialog(UINT templateId, UINT pinnedIconId, UINT unpinnedIconId, CWnd* owner)
    : CDialog(templateId, nullptr), m_templateId(templateId), m_owner(owner)
{
    m_pinnedIcon = LoadIcon(nullptr, pinnedIconId);
    m_unpinnedIcon = LoadIcon(nullptr, unpinnedIconId);
    if (!m_pinnedIcon) m_ownIcons[0] = (m_pinnedIcon = drawnIcon(RGB(200, 0, 0))) != nullptr;
    if (!m_unpinnedIcon) m_ownIcons[1] = (m_unpinnedIcon = drawnIcon(RGB(0, 0, 200))) != nullptr;
}

CToolDialog::~CToolDialog()
{
    Destroy();
    if (m_ownIcons[0]) DestroyIcon(m_pinnedIcon);
    if (m_ownIcons[1]) DestroyIcon(m_unpinnedIcon);
}

void CToolDialog::setCaptionIcon()
{
    HICON icon = m_pinned ? m_pinnedIcon : m_unpinnedIcon;
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
}

BOOL CToolDialog::Show(BOOL pinned)
{
    if (!GetSafeHwnd() && !Create(m_templateId, nullptr)) return FALSE;
    m_pinned = pinned;
    setCaptionIcon();
    return TRUE;
}

BOOL CToolDialog::Destroy()
{
    if (GetSafeHwnd()) return DestroyWindow();
    return TRUE;
}

BOOL CToolDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setCaptionIcon();
    return TRUE;
}

void CToolDialog::OnOK()
{
    if (!m_owner) {
        CDialog::OnOK();
        return;
    }
    UpdateData(TRUE);
    m_owner->PostMessage(UM_DIALOG_CLOSED, 1, 0);
}

void CToolDialog::OnCancel()
{
    if (!m_owner) {
        CDialog::OnCancel();
        return;
    }
    m_owner->PostMessage(UM_DIALOG_CLOSED, 2, 0);
}

void CToolDialog::OnClose()
{
    OnCancel();
}

void CToolDialog::OnActivate(UINT state, CWnd*, BOOL)
{
    if (state != WA_INACTIVE || m_pinned || !m_owner) return;
    UpdateData(TRUE);
    m_owner->PostMessage(UM_DIALOG_CLOSED, 2, 0);
}

void CToolDialog::OnSysCommand(UINT id, LPARAM lParam)
{
    const UINT command = id & 0xFFF0;
    if (command == SC_MOUSEMENU || command == SC_DEFAULT) {
        m_pinned = !m_pinned;
        setCaptionIcon();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}
