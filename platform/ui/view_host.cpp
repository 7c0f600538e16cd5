/*
 * Holds the application's current view host and the work hosts share: finding the active session
 * and carrying window placement between frames. SavePlacement stores a frame's placement in the
 * slot for its view kind, and TakePlacement applies that slot to a new frame while ReopenPending()
 * holds.
 */
#include "kv/ui/view_host.h"

#include "kv/ui/app.h"
#include "kv/ui/frame.h"

namespace {
CViewHost* g_host = nullptr;
// The placement flag of a frame that is restored maximised.
constexpr UINT kRestoreToMaximized = 2;
}  // namespace

CViewHost::~CViewHost()
{
    // Only the registered host clears the pointer, so destroying an older host leaves its
    // successor registered.
    if (g_host == this) g_host = nullptr;
}

CFileSession* CViewHost::GetActiveSession() const
{
    const std::vector<CFileSession*>& sessions = GetSessionList();
    const int index = GetActiveIndex();
    return index >= 0 && index < static_cast<int>(sessions.size()) ? sessions[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

void CViewHost::SavePlacement(KVViewKind view, CFrameWnd& frame)
{
    WINDOWPLACEMENT& kept = PlacementSlot(view);
    frame.GetWindowPlacement(&kept);
    const bool maximised = frame.IsZoomed() || (kept.flags & kRestoreToMaximized) != 0 ||
                           kept.showCmd == SW_SHOWMAXIMIZED;
    if (!maximised) return;
    kept.flags &= ~kRestoreToMaximized;
    kept.showCmd = SW_SHOWNORMAL;
    RECT client{};
    if (CWnd* main = AfxGetMainWnd()) main->GetClientRect(&client);
    // A maximised frame is stored as a normal window that fills the main window's client width and
    // 92% of its height: 1000 pixels become 920.
    client.bottom = client.top + static_cast<LONG>((client.bottom - client.top) * 0.92);
    kept.rcNormalPosition = client;
}

bool CViewHost::TakePlacement(KVViewKind view, CFrameWnd& frame)
{
    // False tells the caller that the frame's placement was left alone.
    if (!ReopenPending()) return false;
    WINDOWPLACEMENT p = PlacementSlot(view);
    p.flags = 0;
    p.showCmd = SW_SHOWNORMAL;
    if (p.rcNormalPosition.top < 0) p.rcNormalPosition.top = 0;
    frame.SetWindowPlacement(&p);
    return true;
}

void KVSetViewHost(CViewHost* host)
{
    g_host = host;
}

CViewHost* KVGetViewHost()
{
    return g_host;
}
